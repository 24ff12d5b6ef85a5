// The presence account screens (6-9) on the multiplayer UI bench, with the
// presence entries of the network services wired to the network game's
// presence glue as the program wires them, over the scripted presence kit
// (success and failure paths) and over the game's own unavailable kit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "multiplayer_presence_support.h"
#include "multiplayer_support.h"

namespace {

// SetUp stores this text in the race object, and the tests compare form fields, the kit's received
// passwords and the stored value with it, so a prefilled password can be told from a typed one.
constexpr const char* kStoredPresencePassword = "dune-S3cret";

// The chat answers installed below capture nothing and read these globals when called, so a test
// can move the player into a room after the services are in place. They outlive a fixture, which
// is why SetUp resets both.
bool gPresenceInRoom = false;
bool gPresenceChatConnected = false;

// The presence entries as the program has them; the chat says whether the
// player is in a room.
void installPresenceScreenServices() {
  // This starts from a default record, whereas installScriptedPresence extends the services
  // already in place. The presence entries and the two chat answers below are therefore all that
  // it fills in.
  SMultiplayerNetServices s;
  addPresenceServices(s);
  s.isChatConnected = [] { return gPresenceChatConnected; };
  s.getChatRoomName = [] { return gPresenceInRoom ? "Dunes" : ""; };
  setMultiplayerNetServices(s);
}

// Fixture that joins the UI bench to the scripted kit. A test scripts the kit's results, drives a
// screen's submit or activateItem, and lets frames run until the glue has delivered the answer; it
// then checks the screen, the posted messages and the calls the kit recorded.
class PresenceScreens : public MultiplayerBench {
 protected:
  void SetUp() override {
    MultiplayerBench::SetUp();
    installScriptedPresence(kit);
    gRace.setMyEmail(0, "racer@example.test");
    gRace.setMyGameSpyPassword(0, kStoredPresencePassword);
    gPresenceInRoom = false;
    gPresenceChatConnected = false;
    // Comes after installScriptedPresence because that also sets the multiplayer services; the
    // record in force afterwards must be the one carrying the chat answers.
    installPresenceScreenServices();
  }
  void TearDown() override {
    // The UI goes first, while the services its screens use are still in place. The presence is
    // removed next: that logs off through the scripted kit and then drops the platform's pointer
    // to it, which has to happen before the kit member is destroyed.
    destroyUI();
    removeScriptedPresence();
    gRace.setMyEmail(0, "");
    gRace.setMyGameSpyPassword(0, "");
    // Tests rename the local profile, either directly or by logging in with a chosen nick, and the
    // race object is global. The name and its default flag are put back so that the next test
    // starts as "Tester".
    std::strcpy(gRace.profiles[0].name, "Tester");
    gRace.profiles[0].nameIsDefault = 0;
    MultiplayerBench::TearDown();
  }

  // Frames (with a moment of real time for the host lookup's worker) until
  // `done` holds; false when it never does.
  template <typename Done>
  bool runFramesUntil(Done done, int frames = 3000) {
    // The condition is checked before each frame, so one that already holds costs no frame. With
    // the default of 3000 frames and a 1 ms sleep in each, a condition that never holds gives up
    // after about three seconds at the least.
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      runFrame(0.02);
      plat::sleepMilliseconds(1);
    }
    // The last frame may be the one that fulfilled the condition, so it is asked once more.
    return done();
  }
  // Searches the whole message log, old entries included, and wants both the type and the exact
  // text. A test that expects the same text again must clear the log first, or an earlier message
  // would satisfy it.
  static bool posted(const char* text, uint32_t type) {
    for (int i = 0; i < gGameMessages.getCount(); ++i) {
      const SGameMessage* m = gGameMessages.getMessage(i);
      if (m->type == type && std::strcmp(m->text, text) == 0) return true;
    }
    return false;
  }
  // A hidden popup yields an empty string, so a title left over from an earlier popup is not
  // mistaken for a visible one.
  static std::string popupTitle() { return gMultiUI->popupMenu.visible ? gMultiUI->popupMenu.getText() : ""; }
  // Passes the field's own limit back in, so filling a field from a test leaves its length limit
  // as the form set it.
  static void setField(CTextField3D& field, const char* text) { field.setTextAndLimit(text, field.limit); }
  // A kit profile of the player's own account.
  plat::PresenceProfileInfo& ownProfile() {
    // Returns a reference to the kit's own entry, so edits made through it later shape the next
    // profile reply. The id is that of kScriptedOwnProfile, under which the kit connects. Each
    // call rebuilds the entry, which undoes changes from an earlier case.
    plat::PresenceProfileInfo& p = kit.profiles[4242];
    p = ScriptedPresenceKit::makeProfile(4242, "Tester");
    copyText(p.email, sizeof p.email, "racer@example.test");
    copyText(p.firstName, sizeof p.firstName, "Sandy");
    copyText(p.lastName, sizeof p.lastName, "Rider");
    copyText(p.homePage, sizeof p.homePage, "http://dunes.test");
    p.sex = plat::kPresenceSexFemale;
    p.itemMask = plat::kPresenceMaskHomePage | plat::kPresenceMaskSex;
    return p;
  }
  // A failed ASSERT inside the helper returns from the helper alone. Callers in test bodies wrap
  // this in ASSERT_NO_FATAL_FAILURE so that the test stops too.
  void logIn() { logInScriptedPresence(); }

  // A member, so each test gets a fresh script and call log. The platform holds its address
  // between SetUp and TearDown.
  ScriptedPresenceKit kit;
};

// ---------------------------------------------------------------- screen 6

TEST_F(PresenceScreens, AccountFormStartsFilledAndItsDefaultNameIsLeftOut) {
  gRace.profiles[0].nameIsDefault = 1;
  std::strcpy(gRace.profiles[0].name, "Player 1");
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  // Entry 1 of the prompt opens the account form, screen 6; the login test uses entry 0 to reach
  // screen 8.
  u.gameSpyPrompt.selection = 1;
  u.gameSpyPrompt.activateItem();
  ASSERT_EQ(u.currentScreen, 6);
  CCreateGameSpyAccountScreen& form = u.createAccount;
  EXPECT_STREQ(form.emailField.getFieldText(), "racer@example.test");
  EXPECT_STREQ(form.nickField.getFieldText(), "") << "the generated name is not offered";
  EXPECT_STREQ(form.passwordField.getFieldText(), kStoredPresencePassword);
  // In this mode the stored password sits in the field without being shown, and the first typed
  // key replaces it.
  EXPECT_EQ(form.passwordField.editMode, kEditHiddenUntilEdited);
  // Geometry: fields at 3W/8, W/2 wide, 3 lineH / 2 apart from 2 lineH down.
  const int W = form.width, lineH = multiplayerFontHeight(), g = 3 * lineH / 2;
  // Worked example: with W = 800 and lineH = 20, g is 30. The fields start at x = 300 and are 400
  // wide; the e-mail is at y = 40, the password two steps lower at 100 and OK at 130. The products
  // are formed before the integer division, so the expected values must keep that order to round
  // alike.
  EXPECT_EQ(form.emailField.x, 3 * W / 8);
  EXPECT_EQ(form.emailField.y, 2 * lineH);
  EXPECT_EQ(form.passwordField.y, 2 * lineH + 2 * g);
  EXPECT_EQ(form.emailField.width, W / 2);
  EXPECT_EQ(form.nickLabel.x, W / 8);
  EXPECT_EQ(form.okButton.y, 2 * lineH + 3 * g);
  EXPECT_EQ(form.cancelButton.x + form.cancelButton.width, form.passwordField.x + form.passwordField.width);
  EXPECT_EQ(form.getChild(0), &form.emailField);
  EXPECT_EQ(form.getChild(7), &form.cancelButton);
  // The named player's name is offered.
  gRace.profiles[0].nameIsDefault = 0;
  std::strcpy(gRace.profiles[0].name, "Tester");
  // The form is filled when its screen is entered, so the changed name shows only after leaving
  // and coming back.
  u.gotoScreen(kScreenGameSpyPrompt);
  u.gotoScreen(6);
  EXPECT_STREQ(form.nickField.getFieldText(), "Tester");
}

// The checks run in the order e-mail, nick, password, and the first that fails picks the popup and
// the focused field. The limit for the e-mail is its length alone: "ab" is refused, while "abc"
// passes without an @.
TEST_F(PresenceScreens, FormsRefuseShortEmailsBadNicksAndEmptyPasswordsBeforeSendingAnything) {
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  struct Case {
    const char* email;
    const char* nick;
    const char* password;
    const char* popup;  // "" when the request starts
    // The row that is accepted has -1 here; it is never used as an index, because the focus is
    // compared only in the branch with a popup.
    int focused;        // 0 e-mail, 1 nick, 2 password
  } cases[] = {
      {"ab", "Tester", "pw", "Please enter a valid email address", 0},
      {"", "Tester", "pw", "Please enter a valid email address", 0},
      {"abc", "", "pw", "Please enter a valid nickname", 1},
      {"abc", "Tester", "", "Please enter a password", 2},
      {"abc", "Tester", "pw", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.email) + "/" + c.nick + "/" + c.password);
    // Logging off comes before the clear, so calls the kit may record for it do not spoil the
    // check that nothing was sent.
    gNetGame.gameSpyLogoff();
    kit.calls.clear();
    u.gotoScreen(kScreenGameSpyPrompt);
    u.gotoScreen(6);
    CCreateGameSpyAccountScreen& form = u.createAccount;
    setField(form.emailField, c.email);
    setField(form.nickField, c.nick);
    // The field was prefilled in its hidden mode. It is switched to normal editing before the text
    // is set, so that the row's password, even an empty one, stands in place of the stored one.
    form.passwordField.setEditMode(kEditNormal);
    setField(form.passwordField, c.password);
    form.submit();
    if (c.popup[0]) {
      EXPECT_EQ(popupTitle(), c.popup);
      CComponent* fields[] = {&form.emailField, &form.nickField, &form.passwordField};
      // The focus moves to the field that failed, so the player can correct it at once.
      EXPECT_EQ(form.focus, fields[c.focused]);
      EXPECT_EQ(form.pending, 0);
      EXPECT_TRUE(kit.calls.empty()) << "nothing was sent";
    } else {
      EXPECT_EQ(form.pending, 1);
      EXPECT_EQ(popupTitle(), "Please wait");
      EXPECT_TRUE(posted("Contacting GameSpy to create account...", kMessageGeneral));
      // The glue's services read the e-mail and password from the race object, so submitting the
      // form has to store them there for the request to carry the new values.
      EXPECT_STREQ(gRace.getMyEmail(0), "abc");
      EXPECT_STREQ(gRace.getMyGameSpyPassword(0), "pw");
      // The request reaches the kit some frames after submit, since the host lookup has to finish
      // first; checking the call at once would find none.
      ASSERT_TRUE(runFramesUntil([&] { return kit.countCalls("newuser") > 0; }));
      EXPECT_EQ(kit.passwords.back(), "pw");
      u.closePopupMenuQuietly();
    }
  }
  // The login form: the same e-mail and password checks.
  for (const Case& c : {cases[0], cases[3], cases[4]}) {
    SCOPED_TRACE(std::string("login ") + c.email + "/" + c.password);
    gNetGame.gameSpyLogoff();
    kit.calls.clear();
    u.gotoScreen(kScreenGameSpyPrompt);
    u.gotoScreen(8);
    CGameSpyLoginScreen& login = u.gameSpyLogin;
    setField(login.emailField, c.email);
    login.passwordField.setEditMode(kEditNormal);
    setField(login.passwordField, c.password);
    login.submit();
    if (c.popup[0]) {
      EXPECT_EQ(popupTitle(), c.popup);
      EXPECT_EQ(login.pending, 0);
      EXPECT_TRUE(kit.calls.empty());
    } else {
      EXPECT_EQ(login.pending, 1);
      EXPECT_TRUE(posted("Getting nicknames in this account from GameSpy...", kMessageGeneral));
      u.closePopupMenuQuietly();
    }
  }
}

// The first key replaces the whole prefilled text and the following ones append: "x" gives "x",
// then "yz" gives "xyz". The race object keeps the old password meanwhile, so leaving the form
// unsent changes nothing.
TEST_F(PresenceScreens, APrefilledPasswordIsClearedByTheFirstKey) {
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  u.gotoScreen(8);
  CTextField3D& field = u.gameSpyLogin.passwordField;
  ASSERT_STREQ(field.getFieldText(), kStoredPresencePassword);
  u.gameSpyLogin.setFocus(&field);
  field.beginEditing();
  // Typed characters take effect when a frame runs, hence the runFrame before each look at the
  // field.
  typeChar('x');
  runFrame();
  EXPECT_STREQ(field.getFieldText(), "x");
  typeText("yz");
  runFrame();
  EXPECT_STREQ(field.getFieldText(), "xyz") << "only the first key clears";
  // The stored password is unchanged until the form is sent.
  EXPECT_STREQ(gRace.getMyGameSpyPassword(0), kStoredPresencePassword);
}

// The stored presence password may hold 31 characters (the settings file's
// limit); each form's password field holds it whole, and Login keeps it.
TEST_F(PresenceScreens, AThirtyOneCharacterPasswordIsHeldWholeAndLoginKeepsIt) {
  const std::string stored(31, 'p');
  gRace.setMyGameSpyPassword(0, stored.c_str());
  // Proves that the race object itself holds all 31 characters; otherwise a cut made there could
  // be blamed on the form.
  ASSERT_EQ(std::string(gRace.getMyGameSpyPassword(0)), stored);
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  u.gotoScreen(6);
  CTextField3D& field = u.createAccount.passwordField;
  EXPECT_EQ(std::string(field.getFieldText()), stored);
  // A typed one is cut at 31 characters.
  u.createAccount.setFocus(&field);
  field.beginEditing();
  // The first q clears the 31 stored characters, the field then fills to 31, and the remaining
  // nine keys are dropped.
  typeText(std::string(40, 'q').c_str());
  runFrame();
  EXPECT_EQ(std::string(field.getFieldText()), std::string(31, 'q'));
  // The account form was not submitted, so the typed text is discarded and the login form is
  // filled from the stored password again.
  u.gotoScreen(8);
  EXPECT_EQ(std::string(u.gameSpyLogin.passwordField.getFieldText()), stored);
  u.gameSpyLogin.submit();
  EXPECT_EQ(std::string(gRace.getMyGameSpyPassword(0)), stored);
}

// The account and login forms take an e-mail of up to 51 characters: a
// stored one of that length is shown whole and sent back whole.
TEST_F(PresenceScreens, AFiftyOneCharacterEmailIsHeldWholeAndTheFormsStoreItUncut) {
  // 45 letters plus the six characters of "@b.com" make exactly 51, the longest e-mail the forms
  // accept.
  const std::string stored = std::string(45, 'a') + "@b.com";
  ASSERT_EQ(stored.size(), 51u);
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  // The same steps run on both forms. The table holds the form as a CContainer, which is enough
  // for setFocus; submit is called on the concrete screens instead.
  const struct {
    int screen;
    CContainer* form;
    CTextField3D* field;
  } cases[] = {{6, &u.createAccount, &u.createAccount.emailField}, {8, &u.gameSpyLogin, &u.gameSpyLogin.emailField}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    gNetGame.gameSpyLogoff();
    gRace.setMyEmail(0, stored.c_str());
    ASSERT_EQ(std::string(gRace.getMyEmail(0)), stored);
    u.gotoScreen(kScreenGameSpyPrompt);
    u.gotoScreen(c.screen);
    ASSERT_EQ(u.currentScreen, c.screen);
    EXPECT_EQ(std::string(c.field->getFieldText()), stored);
    if (c.screen == 6)
      u.createAccount.submit();
    else
      u.gameSpyLogin.submit();
    // A shorter limit in the field would cut the address on entry, and submit would then overwrite
    // the stored one with the cut text.
    EXPECT_EQ(std::string(gRace.getMyEmail(0)), stored) << "sent back uncut";
    u.closePopupMenuQuietly();
    // A typed one is cut at 51 characters.
    u.gotoScreen(kScreenGameSpyPrompt);
    u.gotoScreen(c.screen);
    c.form->setFocus(c.field);
    c.field->beginEditing();
    // Emptied so that the count starts from zero: of the 60 typed characters 51 stay and nine are
    // dropped.
    c.field->setTextAndLimit("", c.field->limit);
    typeText(std::string(60, 'e').c_str());
    runFrame();
    EXPECT_EQ(std::string(c.field->getFieldText()), std::string(51, 'e'));
  }
  // The profile form holds it as the account's profile record brings it and
  // stores it back uncut.
  SCOPED_TRACE(7);
  // The stored address is emptied first, so the final comparison can succeed only if the profile
  // form's submit wrote it back.
  gRace.setMyEmail(0, "");
  plat::PresenceProfileInfo profile{};
  copyText(profile.email, sizeof profile.email, stored.c_str());
  copyText(profile.nick, sizeof profile.nick, "Tester");
  u.profileInfo.fillFromProfile(profile);
  EXPECT_EQ(std::string(u.profileInfo.fields[0].getFieldText()), stored);
  // The record was handed to the form directly, without a request, so the state is set by hand to
  // the value the form has once a profile has arrived.
  u.profileInfo.profileState = 0;
  u.profileInfo.submit();
  EXPECT_EQ(std::string(gRace.getMyEmail(0)), stored) << "stored back uncut";
  u.closePopupMenuQuietly();
}

// A password typed in place of the stored one is shown as asterisks, never
// as typed.
TEST_F(PresenceScreens, APasswordTypedInPlaceOfTheStoredOneStaysHidden) {
  // The recording queue keeps the texts that are drawn, so the test judges what appears on the
  // screen and not just the field's contents.
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  const struct {
    int screen;
    CContainer* form;
    CTextField3D* field;
  } cases[] = {{6, &u.createAccount, &u.createAccount.passwordField},
               {8, &u.gameSpyLogin, &u.gameSpyLogin.passwordField}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    u.gotoScreen(kScreenGameSpyPrompt);
    u.gotoScreen(c.screen);
    ASSERT_EQ(u.currentScreen, c.screen);
    c.form->setFocus(c.field);
    c.field->beginEditing();
    typeText("xyz");
    runFrame();
    EXPECT_STREQ(c.field->getFieldText(), "xyz");
    // The first frame takes the keys and may still draw an earlier state. Clearing the record and
    // running a second frame leaves only texts drawn with all three characters in the field.
    queue->drawn.clear();
    runFrame();  // drawn with what was typed
    // Editing must not drop the field into normal mode, as that would show the characters. The
    // drawn text is then one asterisk for each typed character.
    EXPECT_NE(c.field->editMode, kEditNormal);
    EXPECT_NE(queue->coloured("***"), nullptr);
    EXPECT_EQ(queue->coloured("xyz"), nullptr);
  }
}

// Follows the whole chain: the form submits, the kit creates the account, screen 7 opens and
// requests the profile, and the reply fills its fields. The room answer decides where the profile
// form leads afterwards.
TEST_F(PresenceScreens, CreatingAnAccountLeadsToTheProfileFormReturningToTheRoomOrTheCommunity) {
  ownProfile();
  for (bool inRoom : {false, true}) {
    SCOPED_TRACE(inRoom ? "in a room" : "no room");
    gPresenceInRoom = inRoom;
    gGameMessages.clear();
    CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
    u.gotoScreen(6);
    u.createAccount.submit();
    ASSERT_EQ(u.createAccount.pending, 1);
    ASSERT_TRUE(runFramesUntil([&] { return u.currentScreen != 6; }));
    EXPECT_TRUE(posted("Account created OK.", kMessageGeneral));
    EXPECT_EQ(kit.lastCall("newuser"), "newuser Tester racer@example.test 1 0");
    ASSERT_EQ(u.currentScreen, 7);
    const int back = inRoom ? kScreenChatRoom : kScreenBuddies;
    // Cancel and OK both lead to the same place here: the chat room when the player is in one,
    // otherwise the community screen.
    EXPECT_EQ(u.profileInfo.returnScreen, back);
    EXPECT_EQ(u.profileInfo.nextScreen, back);
    // The profile arrives (here within the same frame) and fills the form.
    ASSERT_TRUE(runFramesUntil([&] { return u.profileInfo.profileState == 0; }));
    EXPECT_FALSE(u.popupMenu.visible);
    EXPECT_STREQ(u.profileInfo.fields[0].getFieldText(), "racer@example.test");
    EXPECT_STREQ(u.profileInfo.fields[1].getFieldText(), "Tester");
    EXPECT_STREQ(u.profileInfo.fields[3].getFieldText(), "Sandy");
    EXPECT_STREQ(u.profileInfo.fields[5].getFieldText(), "http://dunes.test");
    EXPECT_STREQ(u.profileInfo.fields[6].getFieldText(), "F");
    // The new account leaves the player logged in, so each pass takes down its screens and logs
    // off before the next one creates an account afresh.
    destroyUI();
    gNetGame.gameSpyLogoff();
  }
}

TEST_F(PresenceScreens, ACancelledAccountRequestGoesBackToTheRoomOrThePrompt) {
  // So many steps are needed that the request cannot finish while the test runs, which keeps it
  // pending until it is cancelled.
  kit.completionSteps = 1000000;
  for (bool inRoom : {false, true}) {
    SCOPED_TRACE(inRoom);
    gPresenceInRoom = inRoom;
    CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
    u.gotoScreen(6);
    u.createAccount.submit();
    ASSERT_EQ(u.createAccount.pending, 1);
    runFrame();
    // The command is passed straight to the UI, as if the waiting popup had been cancelled.
    // Outside a room this returns to the prompt, unlike a successful creation, which goes on
    // towards the community.
    u.actOnCommand(kPopupCancelled);
    EXPECT_EQ(u.createAccount.pending, 0);
    EXPECT_EQ(u.currentScreen, inRoom ? kScreenChatRoom : kScreenGameSpyPrompt);
    EXPECT_FALSE(u.popupMenu.visible);
    destroyUI();
    gNetGame.gameSpyLogoff();
  }
}

// Each stage scripts one failing result and checks the text and the destination: a failed creation
// stays on the form, a failed nick search returns to the prompt, and a failed login returns to the
// login form. A result is set back to kPresenceOk where a later stage has to get past it.
TEST_F(PresenceScreens, FailuresPostTheirTextAndLeaveForTheScreenTheUpdateNames) {
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  // The account request fails later: the text, and the form stays.
  kit.connectResult = plat::kPresenceServerError;
  kit.error = "That e-mail has an account";
  u.gotoScreen(6);
  u.createAccount.submit();
  ASSERT_TRUE(runFramesUntil([&] { return u.createAccount.pending == 0; }));
  EXPECT_TRUE(posted("That e-mail has an account", kMessageNetState));
  EXPECT_EQ(u.currentScreen, 6);
  EXPECT_FALSE(u.popupMenu.visible);
  // A request the kit refuses at the start: its text, no popup, not pending.
  kit.initializeResult = plat::kPresenceMemoryError;
  // posted looks through the whole log, so it is emptied before the next failure is examined.
  gGameMessages.clear();
  u.gotoScreen(kScreenGameSpyPrompt);
  u.gotoScreen(6);
  u.createAccount.submit();
  // No frame has run since submit: a request refused at the start is settled inside the call, and
  // the waiting popup must not stay open.
  EXPECT_EQ(u.createAccount.pending, 0);
  EXPECT_FALSE(u.popupMenu.visible);
  EXPECT_TRUE(posted("Out of memory", kMessageNetState));
  kit.initializeResult = plat::kPresenceOk;
  // A failed nick search: the text, and the prompt.
  kit.nicksResult = plat::kPresenceNetworkError;
  kit.error = "No such account";
  u.gotoScreen(kScreenGameSpyPrompt);
  u.gotoScreen(8);
  u.gameSpyLogin.submit();
  ASSERT_TRUE(runFramesUntil([&] { return u.gameSpyLogin.pending == 0; }));
  EXPECT_TRUE(posted("No such account", kMessageNetState));
  EXPECT_EQ(u.currentScreen, kScreenGameSpyPrompt);
  // A failed login: the text, and the login form.
  kit.nicksResult = plat::kPresenceOk;
  // The search now has to succeed with a nick in its answer, because the login being tested starts
  // from a row of screen 9.
  kit.nicks = {"Tester"};
  kit.connectResult = plat::kPresenceServerError;
  kit.error = "Bad password";
  u.gotoScreen(8);
  u.gameSpyLogin.submit();
  ASSERT_TRUE(runFramesUntil([&] { return u.currentScreen == 9; }));
  u.chooseNick.activateItem();
  ASSERT_EQ(u.chooseNick.pending, 1);
  ASSERT_TRUE(runFramesUntil([&] { return u.chooseNick.pending == 0; }));
  EXPECT_TRUE(posted("Bad password", kMessageNetState));
  EXPECT_EQ(u.currentScreen, 8);
  // The log was last cleared before the refused request, so this covers the failed login in full.
  EXPECT_FALSE(posted("Logged in to GameSpy OK.", kMessageGeneral));
}

// ---------------------------------------------------------------- screens 8 and 9

TEST_F(PresenceScreens, LoginListsTheNicksWithTheExactMatchChosenAndLogsInToTheCommunity) {
  // The chosen row is the nick that equals the local name "Tester" with its case respected. In the
  // first list "tester" at 1 is passed over for 2; where there is no exact match the choice falls
  // back to row 0.
  struct Case {
    std::vector<std::string> nicks;
    int selected;
  } cases[] = {{{"Alpha", "tester", "Tester", "Zed"}, 2}, {{"Alpha", "tester"}, 0}, {{"Tester"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nicks.size());
    kit.nicks = c.nicks;
    gGameMessages.clear();
    CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
    u.gameSpyPrompt.selection = 0;
    u.gameSpyPrompt.activateItem();
    ASSERT_EQ(u.currentScreen, 8);
    EXPECT_STREQ(u.gameSpyLogin.emailField.getFieldText(), "racer@example.test");
    u.gameSpyLogin.submit();
    ASSERT_TRUE(runFramesUntil([&] { return u.currentScreen != 8; }));
    EXPECT_TRUE(posted("Nick list retrieved OK.", kMessageGeneral));
    ASSERT_EQ(u.currentScreen, 9);
    // The nick search carries the stored password, although the field kept it hidden and nobody
    // typed it.
    EXPECT_EQ(kit.passwords.back(), kStoredPresencePassword);
    EXPECT_EQ(u.chooseNick.rowCount, int(c.nicks.size()));
    EXPECT_EQ(u.chooseNick.selection, c.selected);
    // Enter logs in with the chosen nick; the local profile takes its name.
    keyPress(kScanEnter);
    runFrame();
    EXPECT_TRUE(posted("Logging in to GameSpy...", kMessageGeneral));
    ASSERT_TRUE(runFramesUntil([&] { return u.currentScreen != 9; }));
    EXPECT_TRUE(posted("Logged in to GameSpy OK.", kMessageGeneral));
    EXPECT_EQ(u.currentScreen, kScreenBuddies);
    EXPECT_TRUE(gNetGame.isGameSpyLoggedIn());
    // Logging in renames the local profile to the chosen nick, so the second case ends with
    // "Alpha".
    EXPECT_STREQ(gRace.currentProfile(0).name, c.nicks[c.selected].c_str());
    EXPECT_EQ(kit.lastCall("connect "), "connect " + c.nicks[c.selected] + " racer@example.test 1 0");
    destroyUI();
    gNetGame.gameSpyLogoff();
    // Puts the name back after the login renamed it, so that the next list is again matched
    // against "Tester".
    std::strcpy(gRace.profiles[0].name, "Tester");
    kit.passwords.clear();
  }
}

TEST_F(PresenceScreens, WhileTheLoginIsPendingOnlyEscReachesTheNickList) {
  kit.nicks = {"Alpha", "Tester"};
  // One step lets the nick search finish; the count is raised afterwards so that the login that
  // follows stays pending.
  kit.completionSteps = 1;
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  u.gotoScreen(8);
  u.gameSpyLogin.submit();
  ASSERT_TRUE(runFramesUntil([&] { return u.currentScreen == 9; }));
  kit.completionSteps = 1000000;
  u.chooseNick.activateItem();
  ASSERT_EQ(u.chooseNick.pending, 1);
  u.closePopupMenuQuietly();  // the keys go to the screen itself
  SKeyEvent down{};
  down.type = kKeyDown;
  down.code = kScanUp;
  // A result of 1 means the key was taken. The selection started at 1, the exact match "Tester",
  // so an Up that got through would have moved it to "Alpha" at 0.
  EXPECT_EQ(u.chooseNick.dispatchKey(down), 1);
  EXPECT_EQ(u.chooseNick.selection, 1) << "swallowed";
  down.code = kScanEsc;
  u.chooseNick.dispatchKey(down);
  // Esc abandons the pending login and returns to the login form; the pending mark must be cleared
  // too, or the list would go on swallowing keys.
  EXPECT_EQ(u.currentScreen, 8);
  EXPECT_EQ(u.chooseNick.pending, 0);
  // The login form swallows every key while its search is pending.
  u.gameSpyLogin.pending = 1;
  keyPress(kScanEsc);
  for (int i = 0; i < 5; ++i) runFrame();  // a pressed button acts after its flash
  EXPECT_EQ(u.currentScreen, 8);
  u.gameSpyLogin.pending = 0;
  keyPress(kScanEsc);
  for (int i = 0; i < 5; ++i) runFrame();  // a pressed button acts after its flash
  EXPECT_EQ(u.currentScreen, kScreenGameSpyPrompt) << "Back: not connected to a chat server";
}

// ---------------------------------------------------------------- screen 7

TEST_F(PresenceScreens, TheProfileFormShowsSexAndHomePageOnlyWithTheirMaskBits) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  plat::PresenceProfileInfo& p = ownProfile();
  gPresenceInRoom = true;
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  // A value is shown only when its mask bit is set: the female code without the sex bit leaves the
  // field empty, and so does the missing home page bit although the record has an address. The
  // code 1282 shows nothing even with the sex bit set.
  struct Case {
    int32_t sex;
    int32_t mask;
    const char* shownSex;
    const char* shownHome;
  } cases[] = {
      {plat::kPresenceSexMale, plat::kPresenceMaskSex, "M", ""},
      {plat::kPresenceSexFemale, plat::kPresenceMaskSex | plat::kPresenceMaskHomePage, "F", "http://dunes.test"},
      {1282, plat::kPresenceMaskSex, "", ""},
      {plat::kPresenceSexFemale, plat::kPresenceMaskHomePage, "", "http://dunes.test"},
  };
  for (const Case& c : cases) {
    // The trace number merely tells the cases apart in a failure report.
    SCOPED_TRACE(c.sex * 100 + c.mask);
    p.sex = c.sex;
    p.itemMask = c.mask;
    u.gotoScreen(kScreenBuddies);
    u.actOnCommand(13);  // "Edit GameSpy profile"
    ASSERT_EQ(u.currentScreen, 7);
    EXPECT_EQ(u.profileInfo.nextScreen, kScreenBuddies);
    EXPECT_EQ(u.profileInfo.returnScreen, kScreenBuddies);
    ASSERT_TRUE(runFramesUntil([&] { return u.profileInfo.profileState == 0; }));
    EXPECT_STREQ(u.profileInfo.fields[6].getFieldText(), c.shownSex);
    EXPECT_STREQ(u.profileInfo.fields[5].getFieldText(), c.shownHome);
    // The password comes from the race object; the profile record is not its source.
    EXPECT_STREQ(u.profileInfo.fields[2].getFieldText(), kStoredPresencePassword);
    EXPECT_EQ(u.profileInfo.fields[2].editMode, kEditHiddenUntilEdited);
  }
}

// What the form sends: the record the services were given.
plat::PresenceProfileInfo gSentProfile;
// The replacement service below captures nothing, so it leaves what it was given in these globals
// for the test to read.
bool gSentPasswordChanged = false;
int gProfileSends = 0;

TEST_F(PresenceScreens, TheProfileFormSendsSexAndItsMaskAndOnlyAChangedPassword) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  ownProfile();
  // Copies the services in force and replaces a single entry, so the profile request still goes
  // through the glue and the kit while the sending is intercepted.
  SMultiplayerNetServices s = multiplayerNet();
  s.setMyGameSpyProfile = [](const plat::PresenceProfileInfo& p, bool changed, char*, size_t) {
    gSentProfile = p;
    gSentPasswordChanged = changed;
    ++gProfileSends;
    return true;
  };
  setMultiplayerNetServices(s);
  gPresenceInRoom = true;
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  // The mask is derived from the text: M or F in either case sets the sex bit, and a home page
  // that is not empty sets its own. "X" with "x" therefore gives the code 1282 and the home page
  // bit alone, and two empty fields give a mask of 0.
  struct Case {
    const char* sex;
    const char* home;
    int32_t code;
    int32_t mask;
  } cases[] = {
      {"M", "", plat::kPresenceSexMale, plat::kPresenceMaskSex},
      {"m", "http://a.test", plat::kPresenceSexMale, plat::kPresenceMaskSex | plat::kPresenceMaskHomePage},
      {"f", "", plat::kPresenceSexFemale, plat::kPresenceMaskSex},
      {"F", "x", plat::kPresenceSexFemale, plat::kPresenceMaskSex | plat::kPresenceMaskHomePage},
      {"X", "x", 1282, plat::kPresenceMaskHomePage},
      {"", "", 1282, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sex) + "|" + c.home);
    u.gotoScreen(kScreenChatRoom);
    u.actOnCommand(13);  // "Edit GameSpy profile" in the room's menu
    ASSERT_TRUE(runFramesUntil([&] { return u.profileInfo.profileState == 0; }));
    setField(u.profileInfo.fields[6], c.sex);
    setField(u.profileInfo.fields[5], c.home);
    // Reset just before submit, so the count of 1 shows that this submit sent exactly once and
    // that the recorded profile belongs to it.
    gProfileSends = 0;
    u.profileInfo.submit();
    ASSERT_EQ(gProfileSends, 1);
    EXPECT_EQ(gSentProfile.sex, c.code);
    EXPECT_EQ(gSentProfile.itemMask, c.mask);
    // The prefilled password was not edited, so it must not be reported as a new one.
    EXPECT_FALSE(gSentPasswordChanged);
    EXPECT_STREQ(gSentProfile.nick, "Tester");
    EXPECT_TRUE(posted("Submitted new profile data to GameSpy", kMessageGeneral));
    EXPECT_EQ(u.currentScreen, kScreenChatRoom) << "nextScreen: the room it was entered from";
  }
  // A new password is stored and marked; the long fields are cut.
  u.gotoScreen(7);
  ASSERT_TRUE(runFramesUntil([&] { return u.profileInfo.profileState == 0; }));
  // Leaving the hidden mode and setting another text stands for the player typing a new password,
  // which has to be stored and flagged as changed.
  u.profileInfo.fields[2].setEditMode(kEditNormal);
  setField(u.profileInfo.fields[2], "new-Pass");
  setField(u.profileInfo.fields[1], "Renamed");
  std::string longHome(80, 'h');
  // The limit is raised to 300 so that all 80 characters enter the field; the cut to 75 then
  // happens when the form builds the record.
  u.profileInfo.fields[5].setTextAndLimit(longHome.c_str(), 300);
  u.profileInfo.submit();
  EXPECT_TRUE(gSentPasswordChanged);
  EXPECT_STREQ(gRace.getMyGameSpyPassword(0), "new-Pass");
  // The nick of the form also becomes the local profile's name, as it does at login.
  EXPECT_STREQ(gRace.currentProfile(0).name, "Renamed");
  EXPECT_EQ(std::strlen(gSentProfile.homePage), 75u);
  // Checks refuse before anything is stored or sent.
  u.gotoScreen(7);
  ASSERT_TRUE(runFramesUntil([&] { return u.profileInfo.profileState == 0; }));
  setField(u.profileInfo.fields[0], "ab");
  // Cleared so that a count of 0 after the refused submit proves the check came before the
  // sending.
  gProfileSends = 0;
  u.profileInfo.submit();
  EXPECT_EQ(gProfileSends, 0);
  EXPECT_EQ(popupTitle(), "Please enter a valid email address");
  EXPECT_EQ(u.profileInfo.focus, &u.profileInfo.fields[0]);
  EXPECT_EQ(u.currentScreen, 7);
  u.closePopupMenuQuietly();
  setField(u.profileInfo.fields[0], "abc");
  setField(u.profileInfo.fields[1], "");
  u.profileInfo.submit();
  EXPECT_EQ(gProfileSends, 0);
  EXPECT_EQ(popupTitle(), "Please enter a valid nickname");
  EXPECT_EQ(u.profileInfo.focus, &u.profileInfo.fields[1]);
}

TEST_F(PresenceScreens, TheProfileFormSendsItsChangesThroughTheKit) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  ownProfile();
  gPresenceInRoom = true;
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  u.actOnCommand(13);
  ASSERT_TRUE(runFramesUntil([&] { return u.profileInfo.profileState == 0; }));
  setField(u.profileInfo.fields[4], "Rover");
  setField(u.profileInfo.fields[6], "m");
  // Marks the end of the log, because the login and the profile request have already recorded
  // calls; the comparison then sees only what submit caused.
  const size_t before = kit.calls.size();
  u.profileInfo.submit();
  const std::vector<std::string> sent(kit.calls.begin() + long(before), kit.calls.end());
  // The two edited fields are sent in turn and the mask follows them. Fields left as they arrived
  // produce no call, so an extra or reordered call fails the comparison.
  EXPECT_EQ(sent, (std::vector<std::string>{"setinfo 1796 Rover", "setinfo 1802 #1280", "mask 249"}));
  EXPECT_EQ(u.currentScreen, kScreenChatRoom);
  // A refusal: the kit's text, and the form stays.
  kit.operationResult = plat::kPresenceServerError;
  kit.error = "Profile locked";
  u.actOnCommand(13);
  ASSERT_TRUE(runFramesUntil([&] { return u.profileInfo.profileState == 0; }));
  // The text must differ from the profile just received, since unchanged fields are not sent and
  // the kit would have nothing to refuse.
  setField(u.profileInfo.fields[4], "Rambler");
  u.profileInfo.submit();
  EXPECT_TRUE(posted("Profile locked", kMessageNetState));
  EXPECT_EQ(u.currentScreen, 7);
}

TEST_F(PresenceScreens, TheProfileFormReturnsWhenceItCameOnCancelEscAndAFailedRequest) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  ownProfile();
  gPresenceInRoom = true;
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  // Cancel and Esc.
  for (int key : {0, int(kScanEsc)}) {
    SCOPED_TRACE(key);
    u.gotoScreen(kScreenChatRoom);
    u.gotoScreen(7);
    ASSERT_TRUE(runFramesUntil([&] { return u.profileInfo.profileState == 0; }));
    // A key of 0 stands for the Cancel button, whose activation message is handed straight to the
    // form. Esc goes through the keyboard instead and gets a few frames to take effect.
    if (key) {
      keyPress(key);
      for (int i = 0; i < 5; ++i) runFrame();
    } else {
      SComponentMessage m{};
      m.code = kMsgActivated;
      m.sender = &u.profileInfo.cancelButton;
      u.profileInfo.onChildMessage(m);
    }
    EXPECT_EQ(u.currentScreen, kScreenChatRoom);
  }
  // Cancelling the "Please wait" popup of the request.
  kit.profileSteps = 1000000;
  u.gotoScreen(7);
  // State 2 means the request is under way. Cancelling its popup has to bring the state back to 0
  // as well as leave the screen.
  ASSERT_EQ(u.profileInfo.profileState, 2);
  u.actOnCommand(kPopupCancelled);
  EXPECT_EQ(u.currentScreen, kScreenChatRoom);
  EXPECT_EQ(u.profileInfo.profileState, 0);
  // The request refused at once.
  kit.getInfoResult = plat::kPresenceParameterError;
  kit.error = "";
  gGameMessages.clear();
  u.gotoScreen(7);
  // State 1 marks a request that was refused at once. The form does not leave while it is still
  // being entered; the next frame takes the player back.
  EXPECT_EQ(u.profileInfo.profileState, 1);
  EXPECT_TRUE(posted("Error requesting GameSpy profile information:", kMessageNetState));
  runFrame();
  EXPECT_EQ(u.currentScreen, kScreenChatRoom);
}

// The service answers the profile request with a failure: the player goes
// back whence the form was opened and is told why.
TEST_F(PresenceScreens, AProfileReplyThatFailsReturnsWithTheReasonPosted) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  kit.error = "";  // the service gives no text of its own
  const struct {
    int result;
    const char* text;
  } cases[] = {
      {plat::kPresenceNetworkError, "Error communicating with GameSpy"},
      {plat::kPresenceMemoryError, "Out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A failed reply may end the login, and the next case needs one before the form can ask for a
    // profile, so it logs in again where necessary.
    if (!gNetGame.isGameSpyLoggedIn()) {
      ASSERT_NO_FATAL_FAILURE(logIn());
    }
    // The entry is rebuilt and then given the failing result, so the request itself starts
    // normally and the failure arrives with the reply.
    ownProfile().result = c.result;
    gPresenceInRoom = true;
    gGameMessages.clear();
    CMultiplayerUI& u = buildUI(kScreenChatRoom);
    u.gotoScreen(7);
    ASSERT_EQ(u.profileInfo.profileState, 2);
    ASSERT_TRUE(u.popupMenu.visible);
    ASSERT_TRUE(runFramesUntil([&] { return u.currentScreen != 7; }));
    EXPECT_EQ(u.currentScreen, kScreenChatRoom);
    EXPECT_FALSE(u.popupMenu.visible);
    ASSERT_GT(gGameMessages.getCount(), 0);
    // The last message is examined, so the reason has to be the newest thing the player is told
    // and not merely somewhere in the log.
    const SGameMessage* newest = gGameMessages.getMessage(gGameMessages.getCount() - 1);
    EXPECT_EQ(newest->type, uint32_t(kMessageNetState));
    EXPECT_STREQ(newest->text, c.text);
    destroyUI();
  }
}

TEST_F(PresenceScreens, WhileTheProfileIsRequestedItsLineIsCentredOneLineAboveTheScreensBottom) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  ownProfile();
  gPresenceInRoom = true;
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  // Set after the login, which needs its own answers; the profile request then stays open, and its
  // line goes on being drawn while it is measured.
  kit.profileSteps = 1000000;
  u.gotoScreen(7);
  ASSERT_EQ(u.profileInfo.profileState, 2);
  expectCentredOneLineAboveTheBottom(*queue, u.profileInfo, "Requesting profile from GameSpy...");
}

// ---------------------------------------------------------------- the unavailable kit

TEST_F(PresenceScreens, WithTheUnavailableKitEachScreenShowsItsFailurePath) {
  // A null kit puts the game's own unavailable one in force, replacing what SetUp installed while
  // the glue and services stay as they were.
  plat::setPresenceKit(nullptr);
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  // The account form: the kit's text, and the form stays.
  u.gotoScreen(6);
  u.createAccount.submit();
  ASSERT_TRUE(runFramesUntil([&] { return u.createAccount.pending == 0; }));
  EXPECT_TRUE(posted(plat::kPresenceUnavailableText, kMessageNetState));
  EXPECT_EQ(u.currentScreen, 6);
  EXPECT_FALSE(posted("Account created OK.", kMessageGeneral));
  // The login: the kit's text, and the prompt.
  gGameMessages.clear();
  u.gotoScreen(8);
  u.gameSpyLogin.submit();
  ASSERT_TRUE(runFramesUntil([&] { return u.gameSpyLogin.pending == 0; }));
  EXPECT_TRUE(posted(plat::kPresenceUnavailableText, kMessageNetState));
  EXPECT_EQ(u.currentScreen, kScreenGameSpyPrompt);
  // The nick list has nothing to choose.
  u.gotoScreen(9);
  EXPECT_EQ(u.chooseNick.rowCount, 0);
  // Activating an empty list must do nothing; a pending mark here would wait for a login that was
  // never started.
  u.chooseNick.activateItem();
  EXPECT_EQ(u.chooseNick.pending, 0);
  // The profile form: the request's error, then back where it came from.
  gGameMessages.clear();
  gPresenceInRoom = true;
  u.gotoScreen(kScreenChatRoom);
  u.gotoScreen(7);
  EXPECT_TRUE(posted("Error requesting GameSpy profile information:", kMessageNetState));
  // Two messages are expected, the general line and the glue's own reason, because no login
  // succeeded earlier in this test.
  EXPECT_TRUE(posted("Not logged in to GameSpy", kMessageNetState));
  runFrame();
  EXPECT_EQ(u.currentScreen, kScreenChatRoom);
  // The community screen leads to the prompt; no buddy alert is raised.
  u.gotoScreen(kScreenBuddies);
  EXPECT_EQ(u.currentScreen, kScreenGameSpyPrompt);
  u.gotoScreen(kScreenChatRoom);
  for (int i = 0; i < 5; ++i) runFrame();
  EXPECT_FALSE(u.popupMenu.visible);
  EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
}

// ---------------------------------------------------------------- screen 22

TEST(BuddyStatusIcon, TheIconAndTintFollowTheStatusAndTheLocation) {
  const struct {
    int32_t status;
    const char* location;
    int icon;
    uint32_t argb;
  } cases[] = {
      {0, "", 11, 0xC8646464u},
      {1, "", 12, 0xC8FFFFFFu},
      {2, "dunecrest://x", 9, 0xC8FFFFFFu},
      {2, "othergame://x", 12, 0xC8FFFFFFu},
      {3, "dunecrest://10.0.0.1/?type=game", 9, 0xC8FFFFFFu},
      {3, "Dunecrest://x", 12, 0xC8FFFFFFu},
      {1, "dunecrest://x", 12, 0xC8FFFFFFu},
      {4, "", 10, 0xC8FFFFFFu},
      {5, "", 12, 0xC8AAAAAAu},
      {9, "", 12, 0xC8FFFFFFu},
      {-1, "", 12, 0xC8FFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.location);
    // Both start with values that no case expects, so an output the function failed to write would
    // show up.
    int icon = -1;
    uint32_t argb = 0;
    buddyStatusIcon(c.status, c.location, icon, argb);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(argb, c.argb);
  }
}

// Adds a finished login and a room to the base fixture, since the community screen sends a player
// who is not logged in to the prompt.
class BuddyScreen : public PresenceScreens {
 protected:
  void SetUp() override {
    PresenceScreens::SetUp();
    gPresenceInRoom = true;
    gPresenceChatConnected = true;
    // If this login fails fatally inside SetUp, the test framework skips the test body.
    logIn();
  }
  std::vector<int> rows() {
    // The rows are rebuilt on each call, so a change to the nick count or the buddy table shows
    // without a frame. Values from 0 up are indexes into the buddy table; negative ones are
    // commands, headings and separators.
    gMultiUI->buddies.buildRows();
    return std::vector<int>(gMultiUI->buddies.rows, gMultiUI->buddies.rows + gMultiUI->buddies.rowCount);
  }
  std::string text(int row) {
    char buffer[256];
    // The text is copied into the returned string before the local buffer goes out of scope.
    return gMultiUI->buddies.rowText(row, buffer, sizeof buffer);
  }
  static std::string menuEntries() {
    std::string out;
    const CPopupMenu3D& m = gMultiUI->popupMenu;
    // Writes each entry as text, equals sign, command value and semicolon, such as
    // "Yes=20;No=-2;", so one comparison covers the wording, the order and the commands.
    for (int i = 0; i < m.getCount(); ++i) out += std::string(m.getEntryText(i)) + "=" + std::to_string(m.getEntryValue(i)) + ";";
    return out;
  }
  void addBuddies(int count, SScriptedBuddy buddy = {1, "", ""}) {
    std::vector<SScriptedBuddy> list(size_t(count), buddy);
    addScriptedBuddies(kit, list.data(), count);
  }
};

TEST_F(BuddyScreen, FromTheAccountScreensContinueComesFirstAndBackLeadsToTheRoom) {
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  // Arriving from an account form adds the "Continue..." row, yet the return screen is still the
  // room and not that form. Activating the row goes to the room, which sets up the next pass.
  for (int from : {6, 8, 9}) {
    SCOPED_TRACE(from);
    u.gotoScreen(from);
    u.gotoScreen(kScreenBuddies);
    ASSERT_EQ(u.currentScreen, kScreenBuddies);
    EXPECT_EQ(u.buddies.returnScreen, kScreenChatRoom);
    EXPECT_EQ(rows(), (std::vector<int>{-2, -3, -4, -5, -6}));
    EXPECT_EQ(text(0), "Continue...");
    EXPECT_EQ(text(4), "Your buddy list is empty");
    u.buddies.selection = 0;
    u.buddies.activateItem();
    EXPECT_EQ(u.currentScreen, kScreenChatRoom);
  }
  // From the room: no "Continue...", and Esc goes back there.
  u.gotoScreen(kScreenBuddies);
  EXPECT_EQ(rows(), (std::vector<int>{-3, -4, -5, -6}));
  EXPECT_EQ(text(0), "Edit GameSpy profile");
  EXPECT_EQ(text(1), "Logoff gamespy");
  EXPECT_FALSE(u.buddies.isSelectable(2));
  EXPECT_FALSE(u.buddies.isSelectable(3));
  runFrame();
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(u.currentScreen, kScreenChatRoom);
  // From the game list: back there.
  u.gotoScreen(kScreenGameList);
  u.gotoScreen(kScreenBuddies);
  EXPECT_EQ(u.buddies.returnScreen, kScreenGameList);
  EXPECT_EQ(u.buddies.fromAccountScreens, 0);
}

TEST_F(BuddyScreen, TheDeleteRowNeedsTwoNicksAndItsQuestionStartsOnNo) {
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  u.gotoScreen(kScreenBuddies);
  // The count is set directly in place of a nick search. It is a global, so the end of the test
  // puts it back to 0.
  gGameSpyNickCount = 1;
  EXPECT_EQ(rows(), (std::vector<int>{-3, -4, -5, -6}));
  gGameSpyNickCount = 2;
  ASSERT_EQ(rows(), (std::vector<int>{-3, -4, -7, -5, -6}));
  EXPECT_EQ(text(2), "Delete current profile 'Tester'");
  u.buddies.selection = 2;
  u.buddies.activateItem();
  EXPECT_EQ(popupTitle(), "Really delete this GameSpy profile?");
  EXPECT_EQ(menuEntries(), "Yes=20;No=-2;");
  // The selection starts on entry 1, "No", so a hasty Enter does not delete the profile.
  EXPECT_EQ(u.popupMenu.selection, 1);
  // The kit cannot delete a profile: "Yes" reports that, nothing is claimed done.
  u.closePopupMenuQuietly();
  u.actOnCommand(20);
  EXPECT_TRUE(posted("Deleting a GameSpy profile is not available", kMessageNetState));
  gGameSpyNickCount = 0;
}

TEST_F(BuddyScreen, TheListEndsAtAHundredRows) {
  addBuddies(150);
  ASSERT_EQ(gNetGame.getBuddyCount(), 150);
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  u.gotoScreen(kScreenBuddies);
  const std::vector<int> r = rows();
  // Five rows come before the buddies, so 95 of the 150 fit and the last index is 94. With
  // "Continue..." there are six, 94 buddies fit and the last index is 93.
  ASSERT_EQ(r.size(), 100u);
  EXPECT_EQ(std::vector<int>(r.begin(), r.begin() + 6), (std::vector<int>{-3, -4, -5, -6, -5, 0}));
  EXPECT_EQ(r.back(), 94);
  EXPECT_EQ(text(3), "Your buddy list:  (Select a buddy for options)");
  EXPECT_EQ(text(5), "") << "a buddy's row has no command text";
  // From the account screens the first row is "Continue...", one buddy fewer.
  u.gotoScreen(8);
  u.gotoScreen(kScreenBuddies);
  EXPECT_EQ(rows().back(), 93);
  for (int i = 0; i < 3; ++i) runFrame();  // drawn with the rows every frame
  EXPECT_EQ(u.buddies.rowCount, 100);
}

TEST_F(BuddyScreen, ABuddysPopupSendsAMessageShowsTheProfileOrRemovesTheBuddy) {
  const SScriptedBuddy buddies[] = {{1, "", ""}, {2, "Racing", "dunecrest://10.0.0.9/?type=game"}};
  addScriptedBuddies(kit, buddies, 2);
  ASSERT_EQ(gNetGame.getBuddyCount(), 2);
  // A long nick keeps 19 characters for the popup's commands.
  copyText(gBuddies[1].info.nick, sizeof gBuddies[1].info.nick, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  u.gotoScreen(kScreenBuddies);
  ASSERT_EQ(rows(), (std::vector<int>{-3, -4, -5, -6, -5, 0, 1}));
  EXPECT_FALSE(u.buddies.isSelectable(4));
  // Rows 0 to 4 are commands, headings and separators, so row 6 is buddy 1, whose profile is 1002.
  u.buddies.selection = 6;
  u.buddies.activateItem();
  EXPECT_EQ(gSelectedProfileId, 1002);
  // The name kept for the commands ends after 19 characters, at S, while the popup shows the full
  // nick of 26.
  EXPECT_STREQ(gSelectedName, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(popupTitle(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(menuEntries(),
            "Send instant message to ABCDEFGHIJKLMNOPQRSTUVWXYZ=28;Show ABCDEFGHIJKLMNOPQRSTUVWXYZ's profile=32;"
            "Remove ABCDEFGHIJKLMNOPQRSTUVWXYZ from my buddy list=15;Cancel=-2;");
  u.closePopupMenuQuietly();
  // 28: the message entry, then the message to the buddy.
  u.actOnCommand(28);
  EXPECT_EQ(u.textEntryKind, 2);
  u.actOnTextEntry(2, "see you on the dunes");
  EXPECT_EQ(kit.lastCall("message"), "message 1002 see you on the dunes");
  // 32: the profile asked for; the community again.
  u.buddies.selection = 5;
  u.buddies.activateItem();
  EXPECT_EQ(gSelectedProfileId, 1001);
  u.closePopupMenuQuietly();
  // The buddies' profiles were already requested when their statuses arrived, so the command is
  // judged by the increase and not by the total.
  const int asked = kit.countCalls("getinfo 1001");
  u.actOnCommand(32);
  EXPECT_EQ(kit.countCalls("getinfo 1001"), asked + 1);
  EXPECT_EQ(u.currentScreen, kScreenBuddies);
  // 15: removed.
  u.actOnCommand(15);
  // The command acts on the selection kept from the popup, which is still the first buddy with
  // profile 1001.
  EXPECT_TRUE(posted("Removed Buddy1 from your buddy list.", kMessageGeneral));
  EXPECT_EQ(kit.countCalls("delete 1001"), 1);
  // The table closes up after the removal, so the remaining buddy is now index 0.
  EXPECT_EQ(rows(), (std::vector<int>{-3, -4, -5, -6, -5, 0}));
}

TEST_F(BuddyScreen, LoggingOffLeavesAndTheNextVisitMeetsThePrompt) {
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  u.gotoScreen(kScreenBuddies);
  // "Edit GameSpy profile": the form returns here after OK.
  rows();
  // The rows were rebuilt just before, since no frame has run to do it and activateItem looks the
  // selection up in them.
  u.buddies.selection = 0;
  u.buddies.activateItem();
  EXPECT_EQ(u.currentScreen, 7);
  EXPECT_EQ(u.profileInfo.nextScreen, kScreenBuddies);
  u.gotoScreen(kScreenChatRoom);
  u.gotoScreen(kScreenBuddies);
  rows();
  u.buddies.selection = 1;
  u.buddies.activateItem();
  EXPECT_TRUE(posted("Logged off GameSpy", kMessageGeneral));
  // Logging off from the list leaves for the screen the player came from; a later visit finds no
  // login and is led to the prompt instead.
  EXPECT_EQ(u.currentScreen, kScreenChatRoom);
  EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
  u.gotoScreen(kScreenBuddies);
  EXPECT_EQ(u.currentScreen, kScreenGameSpyPrompt);
}

}  // namespace
