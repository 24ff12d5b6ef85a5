// The shared popup menu's questions, the text-entry dialog and the
// operations of the multiplayer UI that start a connection, a game or a chat.
#include <cstdarg>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "ui/bit_font.h"
#include "ui/overlay_rect.h"

namespace {

// Asks the multiplayer UI's questions through two shared widgets, one popup menu and one
// text-entry dialog, and starts network operations. A menu question empties the popup, sets its
// title, adds entries whose values identify the answer, and shows it last. A text question resets
// the dialog, fills it and then opens it; the dialog records OK or Cancel in its result, which is
// read back with the text. The network operations hand over a message buffer and then either
// change screen or post the message.
const char* trPopup(const char* t) { return translateMessage(t); }

constexpr uint32_t kEntryPanel = 0xF21E2341u;
constexpr uint32_t kEntryBar = 0xB23C5587u;
constexpr int kMessageSize = 256;

int maxOf(int a, int b) { return a > b ? a : b; }

}  // namespace

// ---------------------------------------------------------------- CPopupText3D

CPopupText3D::CPopupText3D() {
  visible = 0;
  prompt.setTarget(&field);
}

// The children are members and are destroyed before the base container, so they are taken out of
// it here first.
CPopupText3D::~CPopupText3D() { removeAll(); }

// Returns the dialog to a known state and must come before the other setters, because it wipes the
// text, edit mode and line count they set. A result of -1 is also the cancelled value.
void CPopupText3D::reset() {
  result = -1;
  // Named through the base class because the dialog's own two-argument setText hides the inherited
  // one, which sets the title.
  CComponent::setText("");
  prompt.setText("");
  field.endEditing(nullptr);
  field.setText("");
  field.setEditMode(kEditNormal);
  field.setLineCount(1);
}

void CPopupText3D::setPrompt(const char* promptText) { prompt.setText(promptText); }

void CPopupText3D::setLineCount(int lines) { field.setLineCount(lines < 1 ? 1 : lines); }

// A limit of 256 therefore allows 255 characters. Null initial text counts as empty.
void CPopupText3D::setText(int maximumLength, const char* initialText) {
  // The maximum length is the field's limit: it holds one character less.
  field.setTextAndLimit(initialText ? initialText : "", maximumLength);
  field.resetCursor(field.limit);
}

void CPopupText3D::setEditMode(int mode) { field.setEditMode(mode); }

// Measures the title, prompt, limit and line count to size the dialog, so these must be set before
// the call. It can be called again for later questions.
void CPopupText3D::open() {
  // The children stay attached between openings, so they are added once.
  if (!mChildrenAdded) {
    add(&prompt);
    add(&field);
    add(&okButton);
    add(&cancelButton);
    mChildrenAdded = true;
  }
  // Zero means undecided, until a button sets 1 or -1.
  result = 0;
  const int W = multiplayerScreenWidth(), H = multiplayerScreenHeight();
  const int fh = multiplayerFontHeight(), sh = multiplayerSmallFontHeight();
  CBitFont* small = gBaseUI ? gBaseUI->smallFont : nullptr;
  CBitFont* main = gBaseUI ? gBaseUI->mainFont : nullptr;

  const char* ok = trPopup("OK");
  const char* cancel = trPopup("Cancel");
  // Both buttons take the wider label's width, so a long translation keeps them equal.
  const int buttonWidth = maxOf(CBaseUI::fontTextWidth(main, ok), CBaseUI::fontTextWidth(main, cancel)) + 20;
  const int buttonHeight = fh * 3 / 2;
  okButton.setLabel(ok);
  cancelButton.setLabel(cancel);
  okButton.setSize(buttonWidth, buttonHeight);
  cancelButton.setSize(buttonWidth, buttonHeight);
  okButton.isDefault = 1;
  cancelButton.setHotKey(kScanEsc);

  // At least 1, as the width calculation divides by it.
  const int lines = field.lineCount < 1 ? 1 : field.lineCount;
  const int maximumLength = field.limit;
  int w = W / 3;
  w = maxOf(w, CBaseUI::fontTextWidth(small, getText()));
  w = maxOf(w, CBaseUI::fontTextWidth(main, prompt.getText()));
  // Room for the longest text spread over the lines. On an 800-pixel screen with an "a" of 8
  // pixels, 256 characters on 4 lines ask for 512; on 1 line they ask for 2048, which the cap
  // below cuts to 600.
  w = maxOf(w, CBaseUI::fontTextWidth(main, "a") * maximumLength / lines);
  w = maxOf(w, okButton.width + cancelButton.width + 20);
  if (w > 3 * W / 4) w = 3 * W / 4;

  field.setSize(w, fh * lines);
  prompt.setSize(w, fh);
  const int marginX = W / 20, marginY = H / 20;
  prompt.setPosition(marginX, marginY + sh + marginY);
  field.setPosition(marginX, prompt.y + prompt.height);
  const int dialogW = w + 2 * marginX;
  const int dialogH = marginY + sh + prompt.height + field.height + buttonHeight + 2 * marginY + 10;
  // Two fifths of the free height go above the dialog: with H = 600 and a height of 200, 160 lie
  // above and 240 below.
  int px = (W - dialogW) / 2, py = (H - dialogH) * 2 / 5;
  // The position was worked out for the screen, while bounds are relative to the parent, so the
  // parent's origin is taken off.
  if (parent) {
    int ox = 0, oy = 0;
    parent->localToScreen(ox, oy);
    px -= ox, py -= oy;
  }
  setBounds(px, py, dialogW, dialogH);
  // Laid out from the right edge; OK is placed from Cancel's x, so Cancel comes first.
  cancelButton.setPosition(dialogW - marginX - cancelButton.width, field.y + field.height + 10);
  okButton.setPosition(cancelButton.x - 10 - okButton.width, cancelButton.y);

  show(1);
  setFocus(&field);
  field.requestFocus();
  // The focus has selected the given text: typing replaces it, End keeps it.
  field.beginEditing();
}

// Can be asked at any time: 0 while undecided, 1 for OK, -1 for Cancel. The text is copied
// whatever the result, cut to size - 1 and with the rest of the buffer zeroed. A null buffer asks
// for the result alone.
int CPopupText3D::getResult(char* buffer, size_t size) {
  if (buffer && size > 0) {
    std::memset(buffer, 0, size);
    const char* t = field.getFieldText();
    size_t n = std::strlen(t);
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, t, n);
  }
  return result;
}

void CPopupText3D::draw() {
  if (!visible) return;
  const int H = multiplayerScreenHeight();
  const int sh = multiplayerSmallFontHeight();
  int x0 = 0, y0 = 0;
  localToScreen(x0, y0);
  drawOverlayRect(x0, y0, x0 + width, y0 + height, kEntryPanel, CMini3D::next2DDepth());
  // Centres the bar in the margin that open() leaves between title and prompt. With H = 600 and a
  // small font of 12, that gap runs from 42 to 72 and the bar from 55 to 59.
  const int barY = y0 + sh + H / 20 + (H / 20 - 4) / 2;
  drawOverlayRect(x0, barY, x0 + width, barY + 4, kEntryBar, 0.0f);
  if (gBaseUI) {
    gBaseUI->setTextColor(50, 150, 170);
    gBaseUI->setTextShadow(1);
    gBaseUI->drawSmallText(getText(), x0 + prompt.x, y0 + (barY - y0) / 2 - sh / 2, 1.0f);
  }
  // Drawn last, so the children appear over the panel.
  CContainer::draw();
}

// Records the answer without hiding the dialog; closing it is left to whoever reads the result.
void CPopupText3D::onChildMessage(const SComponentMessage& message) {
  if (message.code == kMsgActivated && message.sender == &okButton) {
    result = 1;
    return;
  }
  if (message.code == kMsgActivated && message.sender == &cancelButton) result = -1;
}

// ---------------------------------------------------------------- the popup menu's questions

void CMultiplayerUI::showMessage(const char* format, ...) {
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  formatTextV(message, sizeof message, format, args);
  va_end(args);
  popupMenu.clear();
  popupMenu.setText(message);
  popupMenu.add(trPopup("OK"), 0);
  showPopupMenu();
}

// Layout measures the entries, so they must all be added by now. Clearing the key lock here means
// a caller that wants one sets it afterwards.
void CMultiplayerUI::showPopupMenu() {
  popupMenu.layout();
  popupMenu.show(1);
  popupKeyLock = 0.0f;
}

void CMultiplayerUI::showAlert() {
  showPopupMenu();
  // Must follow showPopupMenu(), which sets the lock to zero.
  popupKeyLock = 1.0f;
  gNetGame.setPlayerReady(0, false);
  activeDialog = 1;
}

// Besides hiding the menu, this enters the current screen again through gotoScreen().
void CMultiplayerUI::closePopupMenu() {
  popupMenu.hide();
  popupMenu.clear();
  gotoScreen(currentScreen);
  activeDialog = -1;
}

// The wait text and the blank line are separators, which leaves Cancel as the one entry with an
// answer. The wait text is added as given, so callers translate it first.
void CMultiplayerUI::showPleaseWait(const char* waitText) {
  popupMenu.clear();
  popupMenu.setText(trPopup("Please wait"));
  popupMenu.add(waitText, kPopupSeparator);
  popupMenu.add("", kPopupSeparator);
  popupMenu.add(trPopup("Cancel"), kPopupCancelled);
  showPopupMenu();
}

void CMultiplayerUI::confirmExit() {
  popupMenu.clear();
  popupMenu.setText(trPopup("Exit multiplayer?"));
  popupMenu.add(trPopup("Yes"), 312);
  popupMenu.add(trPopup("No"), kPopupCancelled);
  showPopupMenu();
}

void CMultiplayerUI::showChatPhraseMenu() {
  // Runs in parallel with the values below: entry 2 shows group 3 and answers 143. The values are
  // 42 apart, and the next step, 311, is the one given to "Custom".
  static const int kGroupOfEntry[6] = {0, 1, 3, 4, 5, 6};  // every group but "Requests"
  static const int kGroupValue[6] = {59, 101, 143, 185, 227, 269};
  popupMenu.clear();
  popupMenu.setText(trPopup("Send Chat"));
  for (int i = 0; i < 6; ++i) popupMenu.add(gChatPhraseGroups[kGroupOfEntry[i]].title, kGroupValue[i]);
  popupMenu.add(trPopup("Custom"), 311);
  popupMenu.add(trPopup("Cancel"), kPopupCancelled);
  showPopupMenu();
}

void CMultiplayerUI::showPreferences() {
  popupMenu.clear();
  popupMenu.setText(trPopup("Preferences"));
  // The entry shows the current state, and its value differs by state: 51 when on, 50 when off.
  // The tutorial entry works the same way with 53 and 52.
  if (gNetGame.postEnterLeaveMessages)
    popupMenu.add(trPopup("Enter/leave room messages are ON"), 51);
  else
    popupMenu.add(trPopup("Enter/leave room messages are OFF"), 50);
  popupMenu.add(trPopup("Select player/game list style"), 54);
  // The count is tested first, since without a local player there is no setting to ask for; the
  // entry then reads OFF.
  if (gRace.localPlayerCount > 0 && gRace.getMyNetworkTutorialsOn(0))
    popupMenu.add(trPopup("Tutorial screens are ON"), 53);
  else
    popupMenu.add(trPopup("Tutorial screens are OFF"), 52);
  popupMenu.add(trPopup("Close"), kPopupCancelled);
  showPopupMenu();
}

void CMultiplayerUI::showListLayoutMenu() {
  popupMenu.clear();
  popupMenu.setText(trPopup("Player/game list layout"));
  popupMenu.add(trPopup("Players grouped by game"), 55);
  popupMenu.add(trPopup("Games first, then players"), 56);
  popupMenu.add(trPopup("Players first, then games"), 57);
  popupMenu.add(trPopup("Back"), 49);
  const int style = gNetGame.chatClientListFormat;
  // The first three entries stand in the order of the style numbers, so the style doubles as the
  // row to select.
  if (style >= 0 && style <= 2) popupMenu.select(style);
  // Cancelling gives the same answer as "Back".
  popupMenu.cancelValue = 49;
  showPopupMenu();
}

void CMultiplayerUI::openTextEntry(const char* entryTitle, const char* promptText, const char* initialText,
                                   int maximumLength, int lines, int kind, int editMode) {
  // Reset comes first because it clears what follows, and open() comes last because it measures
  // it. The kind is kept so that the answer can be matched to its question.
  textEntry.reset();
  textEntry.CComponent::setText(entryTitle);
  textEntry.setPrompt(promptText);
  textEntry.setText(maximumLength, initialText);
  textEntry.setLineCount(lines);
  textEntry.setEditMode(editMode);
  textEntryKind = kind;
  textEntry.open();
}

void CMultiplayerUI::askNickname(int local) {
  gNicknamePlayer = local;
  const char* name = "";
  // A default name is not offered for editing; the field then starts empty. A limit of 20 leaves
  // 19 characters.
  if (local >= 0 && local < gRace.localPlayerCount && !gRace.currentProfile(local).nameIsDefault)
    name = gRace.currentProfile(local).name;
  openTextEntry(trPopup("Player nickname"), trPopup("Enter your nickname:"), name, 20, 1, 6, kEditNormal);
  // Player 0 becomes 1, since -1 marks no dialog and the number is shifted by one.
  activeDialog = local + 1;
}

void CMultiplayerUI::askTrackUrl() {
  openTextEntry(trPopup("Download track from web page"), trPopup("Enter address:"), "http://", 256, 1, 10, kEditNormal);
}

void CMultiplayerUI::askPrivateMessage() {
  char entryTitle[kMaxMessageLength + 32];  // a translation of any length, with the name
  formatText(entryTitle, sizeof entryTitle, translateFormat("Private message to %s"), gSelectedName);
  openTextEntry(entryTitle, trPopup("Enter message:"), "", 256, 4, 1, kEditNormal);
}

void CMultiplayerUI::askRoomMessage() {
  // Same size as the private message, 255 characters on 4 lines; kind 13 instead of 1 tells the
  // two apart.
  openTextEntry(trPopup("Send chat message to room"), trPopup("Enter message:"), "", 256, 4, 13, kEditNormal);
}

void CMultiplayerUI::askGamePassword(bool retry) {
  // The current password is a secret: shown hidden, and edited from where it ends.
  openTextEntry(retry ? trPopup("Incorrect game password") : trPopup("Password required to join game"),
                trPopup("Enter password:"), gNetGame.getGamePassword(), kGamePasswordChars + 1, 1, 9, kEditHidden);
}

// ---------------------------------------------------------------- connection, hosting, chat

void CMultiplayerUI::hostGame() {
  char message[1024];
  // Emptied first, so the buffer is a valid string even if nothing is written to it.
  message[0] = 0;
  if (gNetGame.host(gLanMode ? kLanGame : 2, message, sizeof message))
    gotoScreen(kScreenGameRoom);
  else
    gGameMessages.addMessage(kMessageNetState, message, nullptr);
}

void CMultiplayerUI::connectToInternet() {
  char message[kMessageSize];
  message[0] = 0;
  gNetGame.startConnect(message, sizeof message);
  // Success is read from the link state after the call; any state but 1 posts the message instead
  // of changing screen.
  if (gNetGame.linkState == 1)
    gotoScreen(kScreenConnecting);
  else
    gGameMessages.addMessage(kMessageNetState, message, nullptr);
}

void CMultiplayerUI::joinChatServer() {
  // The server as the list names it: its description, else its host name.
  const char* name = "";
  if (gSelectedChatServer >= 0 && gSelectedChatServer < gNetGame.chatServerCount &&
      gSelectedChatServer < kMaxChatServers) {
    const SNetChatServer& server = gNetGame.chatServers[gSelectedChatServer];
    name = server.displayName[0] ? server.displayName : server.hostName;
  }
  char message[kMessageSize];
  formatText(message, sizeof message, translateFormat("Logging in to %s..."), name);
  gGameMessages.addMessage(kMessageGeneral, message, nullptr);
  gotoScreen(13);
  multiplayerNet().connectChatServer(gSelectedChatServer);
}
