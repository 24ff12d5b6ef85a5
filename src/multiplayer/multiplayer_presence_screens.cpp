// The presence service's screens: the prompt (5), the new account (6), the
// own profile (7), the login (8) and the account's nicks (9).
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "race/race.h"
#include "ui/base_ui.h"

namespace {

// Runs the account forms as a chain: the prompt leads to login or to a new account, and login
// leads on to the choice of a nick. The forms load their fields from local player 0's profile,
// check them on submit, and store them back before starting a request on the shared network
// services. A request that fails to start posts its message and leaves the form as it is. One that
// starts sets a waiting flag and shows the please-wait popup; leaving a screen clears the flag and
// closes the popup.
const char* trPresence(const char* t) { return translateMessage(t); }

// Empty text posts nothing, so callers can hand over a message buffer that the network call left
// untouched.
void presencePost(uint32_t type, const char* text) {
  if (text && text[0]) gGameMessages.addMessage(type, text, nullptr);
}
void presenceGoTo(int screen) {
  if (gMultiUI) gMultiUI->gotoScreen(screen);
}
// Translates the text itself and passes it through "%s", so percent signs in a translation stay
// plain.
void presencePopup(const char* text) {
  if (gMultiUI) gMultiUI->showMessage("%s", trPresence(text));
}
// Expects text that is already translated, unlike presencePopup().
void presencePleaseWait(const char* text) {
  if (gMultiUI) gMultiUI->showPleaseWait(text);
}
void presenceClosePopup() {
  // The ordinary closePopupMenu() would enter the current screen again, so the quiet one is used.
  if (gMultiUI) gMultiUI->closePopupMenuQuietly();
}

// A field, its label on the field's line or above it, the texts.
void placePresenceField(CTextField3D& field, int x, int y, int w, int h) { field.setBounds(x, y, w, h); }
void placePresenceLabel(CComponentLabel3D& label, CTextField3D& field, const char* text, int x, int y, int w, int h) {
  label.setText(trPresence(text));
  label.setTarget(&field);
  label.setBounds(x, y, w, h);
}
// The presence password field holds 31 characters, as many as the profile
// keeps (a field of limit n holds n - 1): a stored password is never cut.
constexpr int kPresencePasswordLimit = 32;
// The account, login and profile forms' e-mail field holds 51 characters, so
// a stored e-mail of that length is shown and stored back whole.
constexpr int kPresenceEmailLimit = 52;
// A secret field: the stored text shown as asterisks until the first key clears it.
void fillPresencePassword(CTextField3D& field) {
  field.setEditMode(kEditHiddenUntilEdited);
  field.setTextAndLimit(gRace.getMyGameSpyPassword(0), kPresencePasswordLimit);
}
void placePresenceButton(CTextButton3D& button, const char* label, int hotKey, int x, int y, int w, int h) {
  button.setLabel(trPresence(label));
  button.setHotKey(hotKey);
  button.setBounds(x, y, w, h);
}
// Used before a complaint is shown, so the field at fault is ready for typing.
void focusPresenceField(CContainer& screen, CTextField3D& field) {
  screen.setFocus(&field);
  field.beginEditing();
}
// At least 1, so rows keep some distance and height when the font reports none.
int presenceLineHeight() {
  const int h = multiplayerFontHeight();
  return h > 0 ? h : 1;
}

}  // namespace

// ---------------------------------------------------------------- screen 5

void CGameSpyPromptScreen::setup() {
  // Must match the number of texts in drawItem() and of cases in activateItem().
  rowCount = 4;
  selection = 0;
  layout();
}

void CGameSpyPromptScreen::draw() {
  if (!visible) return;
  CMultiplayerMenuScreen::draw();
  drawPresenceLogo();
}

void CGameSpyPromptScreen::drawItem(int index, int y) {
  static const char* const kPromptRows[] = {"I already have a GameSpy account.", "Create a new GameSpy account and login",
                                            "Don't login to GameSpy right now.", "What's GameSpy?"};
  if (index >= 0 && index < 4) drawRowText(index, y, kPromptRows[index]);
}

// Rows 0 and 1 open the login and the new account, and row 3 shows help without leaving the
// screen.
void CGameSpyPromptScreen::activateItem() {
  if (!gMultiUI) return;
  switch (selection) {
    case 0:
      gMultiUI->gotoScreen(8);
      break;
    case 1:
      gMultiUI->gotoScreen(6);
      break;
    case 2:
      // Choosing not to log in also ends a present login. The next screen depends on the role: the
      // chat servers with a game in progress, else the chat room.
      multiplayerNet().gameSpyLogoff();
      gMultiUI->gotoScreen(gNetGame.role != 0 ? kScreenChatServers : kScreenChatRoom);
      break;
    case 3:
      gMultiUI->showHelp(nullptr);
      break;
    default:
      break;
  }
}

// Leaves without logging off, unlike the third row.
void CGameSpyPromptScreen::back() {
  if (gMultiUI) gMultiUI->gotoScreen(kScreenChatRoom);
}

// ---------------------------------------------------------------- screen 6

CCreateGameSpyAccountScreen::~CCreateGameSpyAccountScreen() { removeAll(); }

// Can run again: the children are added once, but the fields are refilled from the profile, so a
// new layout discards what was typed and ends the wait.
void CCreateGameSpyAccountScreen::layout() {
  if (count == 0) {
    add(&emailField);
    add(&emailLabel);
    add(&nickField);
    add(&nickLabel);
    add(&passwordField);
    add(&passwordLabel);
    add(&okButton);
    add(&cancelButton);
  }
  // With W = 800 and a line height of 20, the step g is 30 and the rows stand at 40, 70 and 100,
  // with the buttons at 130. Labels run from 100 to 300, where the fields begin.
  const int W = width, lineH = presenceLineHeight(), g = 3 * lineH / 2;
  const int fieldX = 3 * W / 8, labelX = W / 8;
  const int rowY[3] = {2 * lineH, 2 * lineH + g, 2 * lineH + 2 * g};
  placePresenceField(emailField, fieldX, rowY[0], W / 2, lineH);
  emailField.setTextAndLimit(gRace.getMyEmail(0), kPresenceEmailLimit);
  placePresenceLabel(emailLabel, emailField, "Email:", labelX, rowY[0], W / 4, lineH);
  placePresenceField(nickField, fieldX, rowY[1], W / 2, lineH);
  const SProfile& profile = gRace.currentProfile(0);
  // A default name is left out, so the player has to type a nickname. The limit of 31 leaves 30
  // characters.
  nickField.setTextAndLimit(profile.nameIsDefault ? "" : profile.name, 31);
  placePresenceLabel(nickLabel, nickField, "Nickname:", labelX, rowY[1], W / 4, lineH);
  placePresenceField(passwordField, fieldX, rowY[2], W / 2, lineH);
  fillPresencePassword(passwordField);
  placePresenceLabel(passwordLabel, passwordField, "Password:", labelX, rowY[2], W / 4, lineH);
  const int buttonY = 2 * lineH + 3 * g;
  placePresenceButton(okButton, "OK", kScanEnter, fieldX, buttonY, W / 5, g);
  okButton.isDefault = 1;
  // The right edge lines up with the fields' right edge at fieldX + W / 2.
  placePresenceButton(cancelButton, "Cancel", kScanEsc, fieldX + W / 2 - W / 5, buttonY, W / 5, g);
  pending = 0;
}

void CCreateGameSpyAccountScreen::draw() {
  if (!visible) return;
  CMultiplayerScreen::draw();
  drawPresenceLogo();
}

void CCreateGameSpyAccountScreen::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated) return;
  if (message.sender == &okButton)
    submit();
  else if (message.sender == &cancelButton)
    cancel();
}

void CCreateGameSpyAccountScreen::submit() {
  // All checks come before the first store, so a refused form leaves the profile unchanged. The
  // e-mail check is by length alone: "a@" is refused and "a@b" passes.
  if (std::strlen(emailField.getFieldText()) < 3) {
    focusPresenceField(*this, emailField);
    presencePopup("Please enter a valid email address");
    return;
  }
  if (!CRace::isValidPlayerName(nickField.getFieldText())) {
    focusPresenceField(*this, nickField);
    presencePopup("Please enter a valid nickname");
    return;
  }
  if (!passwordField.getFieldText()[0]) {
    focusPresenceField(*this, passwordField);
    presencePopup("Please enter a password");
    return;
  }
  // The request below takes none of these values as arguments, so they are stored in the profile
  // first. They stay stored even if the request fails to start.
  gRace.setMyEmail(0, emailField.getFieldText());
  gRace.setMyName(0, nickField.getFieldText());
  gRace.setMyGameSpyPassword(0, passwordField.getFieldText());
  char message[512];
  message[0] = 0;
  if (!multiplayerNet().startGameSpyNewUser(message, sizeof message)) {
    presencePost(kMessageNetState, message);
    return;
  }
  const char* wait = trPresence("Contacting GameSpy to create account...");
  presencePost(kMessageGeneral, wait);
  // Set only after the request has started; a failed start returns above and leaves the form
  // usable.
  pending = 1;
  presencePleaseWait(wait);
}

void CCreateGameSpyAccountScreen::cancel() {
  pending = 0;
  // The chat room is the target when one has a name; otherwise the player goes back to the prompt.
  presenceGoTo(multiplayerNet().getChatRoomName()[0] ? kScreenChatRoom : kScreenGameSpyPrompt);
  presenceClosePopup();
}

// ---------------------------------------------------------------- screen 7

namespace {

// The labels, the enum, the limits and the fields share one order, so a new row has to be added to
// all of them at the same place.
const char* const kProfileLabels[CGameSpyProfileInfoScreen::kRows] = {
    "Email:", "Nick:", "Password:", "First name:", "Last name:", "Home page:", "Sex (M/F):"};
enum { kProfileEmail, kProfileNick, kProfilePassword, kProfileFirst, kProfileLast, kProfileHome, kProfileSex };
// The fields' limits.
const int kProfileLimits[CGameSpyProfileInfoScreen::kRows] = {51, 31, kPresencePasswordLimit, 31, 31, 76, 2};

// Accepts a single letter in either case: "f" matches 'F', while an empty text or "Mx" matches
// nothing.
bool profileSexLetterIs(const char* text, char letter) {
  char c = text[0];
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return c == letter && text[1] == 0;
}

}  // namespace

CGameSpyProfileInfoScreen::~CGameSpyProfileInfoScreen() { removeAll(); }

// Shows blank fields, apart from the password, and asks the service for the profile;
// fillFromProfile() completes the form. The state is 2 while waiting, 1 after a failed request and
// 0 once the data is in. Keys and submission are held back until it is 0.
void CGameSpyProfileInfoScreen::layout() {
  if (count == 0) {
    for (int i = 0; i < kRows; ++i) {
      add(&labels[i]);
      add(&fields[i]);
    }
    add(&okButton);
    add(&cancelButton);
  }
  const int X = x, Y = y, W = width, lineH = presenceLineHeight(), s = 3 * lineH / 2;
  // Room for two wide letters, as this field takes a single character.
  const int sexWidth = 2 * (gBaseUI ? gBaseUI->getTextWidth("W") : lineH);
  for (int i = 0; i < kRows; ++i) {
    const int rowY = Y + i * s;
    fields[i].setBounds(X + W / 3, rowY, i == kProfileSex ? sexWidth : W / 2, lineH);
    placePresenceLabel(labels[i], fields[i], kProfileLabels[i], X, rowY, W / 3, lineH);
    if (i == kProfilePassword) {
      fillPresencePassword(fields[i]);
    } else {
      fields[i].setEditMode(kEditNormal);
      fields[i].setTextAndLimit("", kProfileLimits[i]);
    }
  }
  placePresenceButton(okButton, "OK", kScanEnter, X + W / 3, Y + 7 * s, W / 5, s);
  okButton.isDefault = 1;
  placePresenceButton(cancelButton, "Cancel", kScanEsc, X + W / 3 + W / 2 - W / 5, Y + 7 * s, W / 5, s);

  char message[512];
  message[0] = 0;
  // True means the request is under way, not that the data has come.
  if (multiplayerNet().requestMyGameSpyProfile(message, sizeof message)) {
    profileState = 2;
    presencePleaseWait(trPresence("Requesting your profile from GameSpy"));
  } else {
    presencePost(kMessageNetState, trPresence("Error requesting GameSpy profile information:"));
    presencePost(kMessageNetState, message);
    // The form stays locked, so an unfilled profile cannot be submitted over the real one.
    profileState = 1;
  }
}

// Completes the request begun in layout(): fills the form, unlocks it with state 0 and takes the
// popup away.
void CGameSpyProfileInfoScreen::fillFromProfile(const plat::PresenceProfileInfo& profile) {
  fields[kProfileEmail].setTextAndLimit(profile.email, kPresenceEmailLimit);
  fields[kProfileNick].setTextAndLimit(profile.nick, 31);
  // The password comes from the local profile, not from the received data.
  fillPresencePassword(fields[kProfilePassword]);
  fields[kProfileFirst].setTextAndLimit(profile.firstName, 31);
  fields[kProfileLast].setTextAndLimit(profile.lastName, 31);
  // The mask tells which optional items the profile holds; the home page and sex stay empty when
  // their bit is clear.
  fields[kProfileHome].setTextAndLimit(profile.itemMask & plat::kPresenceMaskHomePage ? profile.homePage : "", 76);
  const char* sex = "";
  if (profile.itemMask & plat::kPresenceMaskSex) {
    if (profile.sex == plat::kPresenceSexMale) sex = "M";
    else if (profile.sex == plat::kPresenceSexFemale) sex = "F";
  }
  fields[kProfileSex].setTextAndLimit(sex, 2);
  profileState = 0;
  presenceClosePopup();
}

void CGameSpyProfileInfoScreen::draw() {
  if (!visible) return;
  drawPresenceLogo();
  if (profileState == 2 && gBaseUI) {
    int sx = 0, sy = 0;
    localToScreen(sx, sy);
    gBaseUI->setTextWhite();
    gBaseUI->drawTextCentered(trPresence("Requesting profile from GameSpy..."), sx + width / 2,
                              sy + height - presenceLineHeight(), 1.0f);
  }
  CMultiplayerScreen::draw();
}

// The order of the tests matters: Esc leaves in any state, then all other keys are swallowed until
// the profile is in, and only then does Enter submit. The remaining keys go on to the fields.
int CGameSpyProfileInfoScreen::onKey(const SKeyEvent& event) {
  const int key = event.code & 0xFF;
  if (event.type == kKeyDown && key == kScanEsc) {
    back();
    return 1;
  }
  if (profileState != 0) return 1;
  if (event.type == kKeyDown && key == kScanEnter) {
    submit();
    return 1;
  }
  return CContainer::onKey(event);
}

void CGameSpyProfileInfoScreen::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated) return;
  if (message.sender == &okButton)
    submit();
  else if (message.sender == &cancelButton)
    back();
}

void CGameSpyProfileInfoScreen::back() {
  // Also ends a wait, so the state does not outlast the screen.
  profileState = 0;
  presenceGoTo(returnScreen);
  presenceClosePopup();
}

void CGameSpyProfileInfoScreen::submit() {
  // The OK button gets here without passing through onKey(), so the state is tested again.
  if (profileState != 0) return;
  // Starts zeroed, so items that are not filled in below are sent as empty.
  plat::PresenceProfileInfo profile{};
  // The copies use the sizes the fields were filled with, so a text that fitted its field is not
  // cut here.
  copyText(profile.email, kPresenceEmailLimit, fields[kProfileEmail].getFieldText());
  copyText(profile.nick, 31, fields[kProfileNick].getFieldText());
  copyText(profile.firstName, 31, fields[kProfileFirst].getFieldText());
  copyText(profile.lastName, 31, fields[kProfileLast].getFieldText());
  copyText(profile.homePage, 76, fields[kProfileHome].getFieldText());
  if (std::strlen(profile.email) < 3) {
    focusPresenceField(*this, fields[kProfileEmail]);
    presencePopup("Please enter a valid email address");
    return;
  }
  if (!CRace::isValidPlayerName(profile.nick)) {
    focusPresenceField(*this, fields[kProfileNick]);
    presencePopup("Please enter a valid nickname");
    return;
  }
  // Reached after both checks, so a refused form changes nothing in the local profile.
  gRace.setMyName(0, profile.nick);
  gRace.setMyEmail(0, profile.email);
  bool passwordChanged = false;
  const char* password = fields[kProfilePassword].getFieldText();
  // Compared before storing, because afterwards the two would be equal. The flag tells the service
  // call whether the password is to change as well.
  if (std::strcmp(password, gRace.getMyGameSpyPassword(0)) != 0) {
    gRace.setMyGameSpyPassword(0, password);
    passwordChanged = true;
  }
  const char* sex = fields[kProfileSex].getFieldText();
  profile.sex = profileSexLetterIs(sex, 'M')   ? plat::kPresenceSexMale
                : profileSexLetterIs(sex, 'F') ? plat::kPresenceSexFemale
                                                   : 1282;
  // Built from what was filled in: an empty home page, or a sex that is neither letter, leaves its
  // bit clear. fillFromProfile() reads the same bits on the way back.
  profile.itemMask = 0;
  if (profile.homePage[0]) profile.itemMask |= plat::kPresenceMaskHomePage;
  if (profile.sex == plat::kPresenceSexMale || profile.sex == plat::kPresenceSexFemale)
    profile.itemMask |= plat::kPresenceMaskSex;
  char message[512];
  message[0] = 0;
  // A failed start keeps the form open with its contents, so the player can try again.
  if (!multiplayerNet().setMyGameSpyProfile(profile, passwordChanged, message, sizeof message)) {
    presencePost(kMessageNetState, message);
    return;
  }
  presencePost(kMessageGeneral, trPresence("Submitted new profile data to GameSpy"));
  // Success goes on to nextScreen, while back() goes to returnScreen.
  presenceGoTo(nextScreen);
}

// ---------------------------------------------------------------- screen 8

CGameSpyLoginScreen::~CGameSpyLoginScreen() { removeAll(); }

// Refills the fields from the profile each time and clears the wait; the children are added once.
void CGameSpyLoginScreen::layout() {
  if (count == 0) {
    add(&emailField);
    add(&emailLabel);
    add(&passwordField);
    add(&passwordLabel);
    add(&loginButton);
    add(&backButton);
  }
  const int W = width, lineH = presenceLineHeight();
  // Labels stand one line above their fields. With W = 600 and a line height of 20, the fields are
  // at 50 and 110, their labels at 30 and 90, and the buttons at 160.
  const int c = W / 4, d = 5 * lineH / 2;
  placePresenceField(emailField, c, d, W / 2, lineH);
  emailField.setTextAndLimit(gRace.getMyEmail(0), kPresenceEmailLimit);
  placePresenceLabel(emailLabel, emailField, "Email:", c, d - lineH, W / 2, lineH);
  placePresenceField(passwordField, c, d + 3 * lineH, W / 2, lineH);
  fillPresencePassword(passwordField);
  placePresenceLabel(passwordLabel, passwordField, "Password:", c, d + 2 * lineH, W / 2, lineH);
  const int buttonY = 2 * d + 3 * lineH, buttonW = W / 6, buttonH = 3 * lineH / 2;
  placePresenceButton(loginButton, "Login", kScanEnter, c, buttonY, buttonW, buttonH);
  loginButton.isDefault = 1;
  placePresenceButton(backButton, "Back", kScanEsc, c + W / 2 - buttonW, buttonY, buttonW, buttonH);
  pending = 0;
}

void CGameSpyLoginScreen::draw() {
  if (!visible) return;
  CMultiplayerScreen::draw();
  drawPresenceLogo();
}

int CGameSpyLoginScreen::dispatchKey(const SKeyEvent& event) {
  if (!visible || !enabled) return 0;
  // Returns 1 to count the key as handled, so the form cannot be changed or sent twice during the
  // search. This holds for Esc too.
  if (pending) return 1;
  return CContainer::dispatchKey(event);
}

void CGameSpyLoginScreen::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated) return;
  if (message.sender == &loginButton)
    submit();
  else if (message.sender == &backButton)
    back();
}

void CGameSpyLoginScreen::submit() {
  // The same e-mail and password rules as for a new account, again before anything is stored.
  if (std::strlen(emailField.getFieldText()) < 3) {
    presencePopup("Please enter a valid email address");
    return;
  }
  if (!passwordField.getFieldText()[0]) {
    presencePopup("Please enter a password");
    return;
  }
  // The nick search takes no account details as arguments, so they go into the profile beforehand.
  gRace.setMyEmail(0, emailField.getFieldText());
  gRace.setMyGameSpyPassword(0, passwordField.getFieldText());
  char message[512];
  message[0] = 0;
  if (!multiplayerNet().startGameSpyNickSearch(message, sizeof message)) {
    presencePost(kMessageNetState, message);
    return;
  }
  const char* wait = trPresence("Getting nicknames in this account from GameSpy...");
  presencePost(kMessageGeneral, wait);
  pending = 1;
  presencePleaseWait(wait);
}

void CGameSpyLoginScreen::back() {
  // With a chat connection the player returns to the room, otherwise to the prompt.
  presenceGoTo(multiplayerNet().isChatConnected() ? kScreenChatRoom : kScreenGameSpyPrompt);
  presenceClosePopup();
  pending = 0;
}

// ---------------------------------------------------------------- screen 9

void CGameSpyChooseNickScreen::setup() {
  const SMultiplayerNetServices& net = multiplayerNet();
  rowCount = net.getGameSpyNickCount();
  // A negative count is treated as an empty list.
  if (rowCount < 0) rowCount = 0;
  selection = 0;
  // Without a local player there is no profile to read, so an empty name is compared instead.
  const char* mine = gRace.localPlayerCount > 0 ? gRace.currentProfile(0).name : "";
  for (int i = 0; i < rowCount; ++i) {
    // Preselects the nick that equals the player's name exactly, case included. The first match
    // wins, and row 0 stays selected if there is none.
    if (std::strcmp(net.getGameSpyNick(i), mine) == 0) {
      selection = i;
      break;
    }
  }
  pending = 0;
  layout();
}

int CGameSpyChooseNickScreen::dispatchKey(const SKeyEvent& event) {
  // While a login runs, a press of Esc still gets through so the player can leave; other keys
  // count as handled.
  if (pending && visible && enabled && !(event.type == kKeyDown && (event.code & 0xFF) == kScanEsc)) return 1;
  return CContainer::dispatchKey(event);
}

void CGameSpyChooseNickScreen::drawItem(int index, int y) {
  if (!gBaseUI) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  gBaseUI->setTextWhite();
  // The shadow is what marks the selected row, as all rows are white.
  gBaseUI->setTextShadow(index == selection ? 1 : 0);
  gBaseUI->drawText(multiplayerNet().getGameSpyNick(index), sx, y, 1.0f);
}

void CGameSpyChooseNickScreen::activateItem() {
  // The count is asked for again, so an empty list, or one that has shrunk since setup(), cannot
  // pass on a bad index.
  if (selection < 0 || selection >= multiplayerNet().getGameSpyNickCount()) return;
  char message[512];
  message[0] = 0;
  // The nick is passed by its place in the service's list, which is why the rows keep that list's
  // order.
  if (!multiplayerNet().startGameSpyLogin(selection, message, sizeof message)) {
    presencePost(kMessageNetState, message);
    return;
  }
  const char* wait = trPresence("Logging in to GameSpy...");
  presencePost(kMessageGeneral, wait);
  pending = 1;
  presencePleaseWait(wait);
}

void CGameSpyChooseNickScreen::back() {
  // One step back, to the login form, where another account can be entered.
  presenceGoTo(8);
  presenceClosePopup();
  pending = 0;
}
