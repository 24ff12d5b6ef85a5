// The multiplayer UI object: its set-up (geometry, icons, phrases, laps),
// screen switching with its redirects and tutorials, the chat line and hot
// keys, the popups and the text entry, and the per-frame events (entry
// kinds, commands, polling and alerts) with the chat, presence and transfer
// services replaced by recording stand-ins.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "multiplayer/multiplayer_support.h"
#include "foundation/config/message_table.h"
#include "net/net_protocol.h"
#include "race/category_names.h"
#include "support/scoped_message_table.h"
#include "platform/system_font.h"
#include "ui/queued_font.h"

namespace {

// What the stand-in chat, presence and transfer services saw and answer.
struct SNetRecord {
  bool chatConnected = false;
  bool flooding = false;
  bool operatorGranted = false;
  bool loggedIn = false;
  std::string roomName;
  std::vector<std::string> roomMessages;
  std::vector<std::string> privateMessages;
  std::vector<int> kicks;  // ban minutes
  std::string operLogin;
  int buddyRequests = 0;   // pending requests to report
  int buddyAnswers = 0;
  int transferState = 0;   // 0 no transfer
  int transferSize = 0;
  std::string transferText = "Track transfer offer";
  int cancelledTransfers = 0;
};
SNetRecord gRecord;

void installRecordingServices() {
  gRecord = SNetRecord();
  SMultiplayerNetServices s;
  s.isChatConnected = [] { return gRecord.chatConnected; };
  s.isChatFlooding = [] { return gRecord.flooding; };
  s.getChatRoomName = [] { return gRecord.roomName.c_str(); };
  s.sendRoomMessage = [](const char* text) { gRecord.roomMessages.push_back(text); };
  s.sendPrivateMessage = [](const char* nick, const char*, const char* text) {
    gRecord.privateMessages.push_back(std::string(nick) + ":" + text);
  };
  s.isIrcOperator = [] { return gRecord.operatorGranted; };
  s.ircOperLogin = [](const char* name, const char* password) {
    gRecord.operLogin = std::string(name) + "/" + password;
  };
  s.findChatClient = [](const char* nick) { return std::string(nick) == "Pest" ? 0 : -1; };
  s.kickChatUser = [](int, int minutes) { gRecord.kicks.push_back(minutes); };
  s.isGameSpyLoggedIn = [] { return gRecord.loggedIn; };
  s.getBuddyRequest = [](SBuddyRequest& r) {
    if (gRecord.buddyRequests <= 0) return false;
    std::strcpy(r.nick, "Pal");
    std::strcpy(r.email, "pal@example.org");
    r.profileId = 77;
    return true;
  };
  s.answerBuddyRequest = [](int profile, bool) {
    if (profile == 77) --gRecord.buddyRequests, ++gRecord.buddyAnswers;
  };
  s.getTrackTransferCount = [] { return gRecord.transferState ? 1 : 0; };
  s.getTrackTransferInfo = [](int index, SMultiTransferInfo& info) {
    if (index != 0 || !gRecord.transferState) return false;
    info.id = 5;
    info.state = gRecord.transferState;
    info.size = gRecord.transferSize;
    std::strcpy(info.fileName, "dunes.lte");
    std::strcpy(info.otherName, "Host");
    copyText(info.text, sizeof info.text, gRecord.transferText.c_str());
    return true;
  };
  s.cancelTrackTransfer = [](int id) {
    if (id == 5) gRecord.transferState = 0, ++gRecord.cancelledTransfers;
  };
  setMultiplayerNetServices(s);
}

class MultiplayerUI : public MultiplayerBench {
 protected:
  void SetUp() override {
    MultiplayerBench::SetUp();
    installRecordingServices();
  }
  void TearDown() override {
    gSelectedNick[0] = gSelectedName[0] = 0;
    gServerTrackName[0] = 0;
    gMissingTrackName[0] = 0;
    gNetGame.state = 0;
    gNetGame.myConnection = -1;
    gNetGame.connectionCount = 0;
    gNetGame.setGamePassword("");
    MultiplayerBench::TearDown();
  }
  // The newest message on the list, "" when none.
  static std::string lastMessage() {
    const int n = gGameMessages.getCount();
    return n > 0 ? gGameMessages.getMessage(n - 1)->text : "";
  }
  // Answers the open text entry with the text and OK, as the player would.
  void answerEntry(const char* text) {
    ui().textEntry.field.setText(text);
    ui().textEntry.result = 1;
    runFrame();
  }
};

// ---------------------------------------------------------------- setup

TEST_F(MultiplayerUI, SetupLaysTheScreensOutForTheScreenAndFont) {
  CMultiplayerUI& u = buildUI();
  EXPECT_EQ(u.getFontHeight(), 16);
  EXPECT_EQ(u.tabBar.x, 383);
  EXPECT_EQ(u.tabBar.y, 8);
  EXPECT_EQ(u.tabBar.width, 249);
  EXPECT_EQ(u.tabBar.height, 24);
  struct Case {
    int screen, height;
  };
  const Case cases[] = {{20, 440}, {21, 440}, {14, 440}, {18, 440}, {2, 360},  {9, 360},  {15, 360},
                        {26, 360}, {1, 296},  {4, 296},  {12, 296}, {19, 296}, {27, 296}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const CMultiplayerScreen* s = u.screenObject(c.screen);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, 8);
    EXPECT_EQ(s->y, 32);
    EXPECT_EQ(s->width, 624);
    EXPECT_EQ(s->height, c.height);
  }
  EXPECT_EQ(gDesktop.getChildCount(), 1);
  EXPECT_EQ(gDesktop.getChild(0), &u);
  EXPECT_EQ(gBaseUI != nullptr, true);
}

TEST_F(MultiplayerUI, ASecondSetupRebuildsIconsAndPhrasesWithoutDuplicates) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    buildUI();
    ASSERT_NE(gMultiIcons, nullptr);
    EXPECT_STREQ(gMultiIcons->entries[0].label, "Exit Multiplayer");
    EXPECT_STREQ(gMultiIcons->entries[25].label, tireCutDisplayName(0));
    EXPECT_EQ(std::string(gMultiIcons->entries[84].label), std::string(raceClassName(1)) + ": allowed");
    EXPECT_EQ(std::string(gMultiIcons->entries[93].label), std::string(truckSourceName(2)) + ": not allowed");
    // Sheet A, column 3, row 0: texels (151, 1)-(199, 49), drawn 48 x 48.
    EXPECT_FLOAT_EQ(gMultiIcons->entries[5].cellLeft, 151.0f);
    EXPECT_FLOAT_EQ(gMultiIcons->entries[5].cellBottom, 49.0f);
    EXPECT_EQ(gMultiIcons->entries[5].width, 48);
    EXPECT_EQ(gMultiIcons->plain[0].width, 17);
    EXPECT_EQ(gMultiIcons->plain[21].width, 64);
    const int counts[kChatPhraseGroups] = {9, 9, 15, 9, 7, 5, 11};
    for (int g = 0; g < kChatPhraseGroups; ++g) EXPECT_EQ(gChatPhraseGroups[g].count, counts[g]) << g;
    EXPECT_STREQ(gChatPhraseGroups[6].phrase[10], "Maybe");
    destroyUI();
    EXPECT_EQ(gMultiIcons, nullptr);
  }
}

TEST_F(MultiplayerUI, ADoubleByteLanguageGivesTheSmallFontAWindowsFontForTheUIsLife) {
  gMessageFileDoubleByte = 1;
  CMultiplayerUI& u = buildUI();
  ASSERT_NE(u.smallFont, nullptr);
  EXPECT_EQ(u.smallFont->useDelegate, 1);
  EXPECT_NE(u.smallFont->delegate, nullptr);
  destroyUI();  // the font goes once, with the small font
  gMessageFileDoubleByte = 0;
  buildUI();
  EXPECT_EQ(ui().smallFont->useDelegate, 0);
}

// The Windows font of a double-byte language takes the face its message
// file names (read by the game's own loader), not a face of its own.
TEST_F(MultiplayerUI, TheSmallFontsWindowsFontIsTheFaceTheMessageFileNames) {
  char savedFace[sizeof gMessageFontName];
  std::memcpy(savedFace, gMessageFontName, sizeof savedFace);
  {
    TempDir dir;
    dir.write("msglist.txt",
              "Dunecrest message file\n0\nDouble-byte characters\n1\nFont for double-byte text\n\"DejaVu Sans Mono\"\n");
    ScopedCurrentFolder in(dir.path());
    loadMessageFile(".\\msglist.txt");
  }
  ASSERT_EQ(gMessageFileDoubleByte, 1);
  CMultiplayerUI& u = buildUI();
  ASSERT_NE(u.smallFont, nullptr);
  const CWinFont* face = dynamic_cast<const CWinFont*>(u.smallFont->delegate);
  ASSERT_NE(face, nullptr);
  const std::string file = plat::systemFontFile(face->font);
  EXPECT_NE(file.find("DejaVuSansMono"), std::string::npos) << file;
  destroyUI();
  freeMessageFile();
  gMessageFileDoubleByte = 0;
  std::memcpy(gMessageFontName, savedFace, sizeof savedFace);
}

TEST_F(MultiplayerUI, TheLapCountIsClampedToOneToTwenty) {
  const int cases[][2] = {{0, 1}, {25, 20}, {7, 7}, {20, 20}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    lapCount = c[0];
    buildUI();
    EXPECT_EQ(lapCount, c[1]);
    destroyUI();
  }
}

TEST_F(MultiplayerUI, AFullPhraseGroupIsFatal) {
  SChatPhraseGroup group;
  group.title = "General";
  for (int i = 0; i < kChatPhrasesPerGroup; ++i) addChatPhrase(group, "Hi");
  EXPECT_EXIT(addChatPhrase(group, "One more"), ::testing::ExitedWithCode(1), "chat group General full adding One more");
}

// ---------------------------------------------------------------- switching

TEST_F(MultiplayerUI, RedirectsKeepThePlayerOnAScreenThatFitsTheNetworkState) {
  CMultiplayerUI& u = buildUI();
  struct Case {
    int lan;
    int role;
    bool loggedIn, chat;
    const char* room;
    int asked, shown;
  };
  const Case cases[] = {
      {0, 0, false, false, "", 20, 23},  // no game
      {0, 1, false, false, "", 20, 20},
      {0, 0, false, false, "", 22, 5},   // not logged in: the presence prompt
      {1, 0, false, false, "", 22, 23},  // which on a LAN means the game room, and without a game the list
      {1, 1, false, false, "", 22, 20},
      {0, 0, true, false, "", 22, 22},
      {0, 0, false, false, "", 15, 12},  // no chat
      {1, 0, false, false, "", 12, 23},
      {1, 0, false, false, "", 10, 23},
      {0, 0, false, true, "", 18, 15},  // no room
      {0, 0, false, true, "Lobby", 18, 18},
      {0, 0, false, false, "", 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    gLanMode = c.lan;
    gNetGame.role = c.role;
    gRecord.loggedIn = c.loggedIn;
    gRecord.chatConnected = c.chat;
    gRecord.roomName = c.room;
    u.gotoScreen(c.asked);
    EXPECT_EQ(u.currentScreen, c.shown);
    for (int s = 1; s <= 27; ++s) EXPECT_EQ(u.screenObject(s)->visible, s == c.shown ? 1 : 0) << s;
  }
  EXPECT_STREQ(u.title, "Multiplayer");
  EXPECT_STREQ(u.helpFile, "multiui_laninternetselect.txt");
  gRecord.chatConnected = true;
  gRecord.roomName = "Lobby";
  u.gotoScreen(18);
  EXPECT_STREQ(u.title, "Lobby");
  u.gotoScreen(21);
  EXPECT_STREQ(u.title, "");
  EXPECT_STREQ(u.helpFile, "multiui_stats.txt");
}

TEST_F(MultiplayerUI, TheSameScreenKeepsThePopupAndHelpAnotherClosesThem) {
  CMultiplayerUI& u = buildUI(0);
  gRace.profiles[0].networkTutorialsOn = 0;
  u.gotoScreen(4);
  u.confirmExit();
  u.showHelp(nullptr);
  EXPECT_TRUE(u.popupMenu.visible);
  EXPECT_TRUE(u.helpWindow.visible);
  u.gotoScreen(4);
  EXPECT_TRUE(u.popupMenu.visible);
  EXPECT_TRUE(u.helpWindow.visible);
  u.gotoScreen(23);
  EXPECT_FALSE(u.popupMenu.visible);
  EXPECT_FALSE(u.helpWindow.visible);
}

TEST_F(MultiplayerUI, ATutorialIsOfferedOncePerRunAndNeverWithTheSettingOff) {
  CMultiplayerUI& u = buildUI(0);
  gRace.profiles[0].networkTutorialsOn = 0;
  u.gotoScreen(4);
  EXPECT_FALSE(u.helpWindow.visible);
  u.gotoScreen(23);
  gRace.profiles[0].networkTutorialsOn = 1;
  u.gotoScreen(4);
  EXPECT_TRUE(u.helpWindow.visible);
  u.gotoScreen(23);
  EXPECT_FALSE(u.helpWindow.visible);
  u.gotoScreen(4);
  EXPECT_FALSE(u.helpWindow.visible);
  // F1 opens the screen's help; on a screen without one nothing opens.
  keyPress(59);
  runFrame();
  EXPECT_TRUE(u.helpWindow.visible);
  u.gotoScreen(1);
  keyPress(59);
  runFrame();
  EXPECT_FALSE(u.helpWindow.visible);
}

// ---------------------------------------------------------------- keys

TEST_F(MultiplayerUI, TypingOnTheStatisticsScreenStartsAChatLineAndEscClearsIt) {
  CMultiplayerUI& u = buildUI(21);
  EXPECT_FALSE(u.chatLine.visible);
  typeText("hi");
  runFrame();
  EXPECT_TRUE(u.chatLine.visible);
  EXPECT_STREQ(u.chatLine.getFieldText(), "hi");
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(u.chatLine.length, 0);
  EXPECT_EQ(u.currentScreen, 21);
  // Esc on an empty chat line reaches the screen: back to the game room,
  // which without a game is the game list.
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(u.currentScreen, 23);
  // On other screens typed keys go to the screen.
  typeText("x");
  runFrame();
  EXPECT_FALSE(u.chatLine.visible);
}

// A key passed on with the chat line disabled for it gets the line's enabled
// flag back afterwards, also when the key changed the screen; the layout of
// the next update then sets it for the screen shown.
TEST_F(MultiplayerUI, TheChatLinesEnabledFlagIsRestoredAfterAKeyPassedOn) {
  CMultiplayerUI& u = buildUI(21);
  runFrame();
  ASSERT_EQ(u.chatLine.enabled, 1);
  ASSERT_EQ(u.chatLine.length, 0);
  const SKeyEvent esc{kKeyDown, kScanEsc, 0, 0};
  u.dispatchKey(esc);
  EXPECT_EQ(u.currentScreen, 23) << "Esc on the empty line went back";
  EXPECT_EQ(u.chatLine.enabled, 1);
  runFrame();
  EXPECT_EQ(u.chatLine.enabled, 0) << "the game list has no chat line";
  EXPECT_FALSE(u.chatLine.visible);
}

TEST_F(MultiplayerUI, EnterSendsTheChatLineUnlessFloodLimited) {
  gRecord.chatConnected = true;
  gRecord.roomName = "Lobby";
  CMultiplayerUI& u = buildUI(18);
  gRecord.flooding = true;
  typeText("hello");
  runFrame();
  keyPress(kScanEnter);
  runFrame();
  EXPECT_TRUE(gRecord.roomMessages.empty());
  EXPECT_STREQ(u.chatLine.getFieldText(), "hello");
  gRecord.flooding = false;
  keyPress(kScanEnter);
  runFrame();
  ASSERT_EQ(gRecord.roomMessages.size(), 1u);
  EXPECT_EQ(gRecord.roomMessages[0], "hello");
  EXPECT_EQ(u.chatLine.length, 0);
}

TEST_F(MultiplayerUI, KeysAreIgnoredForOneSecondAfterAnAlert) {
  CMultiplayerUI& u = buildUI();
  u.confirmExit();
  u.showAlert();
  EXPECT_EQ(u.activeDialog, 1);
  keyPress(kScanEsc);
  runFrame(0.3);
  EXPECT_TRUE(u.popupMenu.visible);
  EXPECT_EQ(u.popupMenu.result, -1);
  for (int i = 0; i < 4; ++i) runFrame(0.3);
  EXPECT_FLOAT_EQ(u.popupKeyLock, 0.0f);
  keyPress(kScanEsc);
  runFrame();
  runFrame();
  EXPECT_FALSE(u.popupMenu.visible);
  EXPECT_EQ(u.activeDialog, -1);
  EXPECT_EQ(u.currentScreen, 4);
}

TEST_F(MultiplayerUI, OperatorKeysNeedAChatServerAndCtrlRTheStaffPrefix) {
  CMultiplayerUI& u = buildUI();
  const SKeyEvent ctrlO{kKeyDown, 24, 0, kModLeftCtrl}, ctrlR{kKeyDown, 19, 0, kModLeftCtrl};
  EXPECT_EQ(u.onKey(ctrlO), 0);  // no chat server
  gRecord.chatConnected = true;
  gRecord.operatorGranted = true;
  EXPECT_EQ(u.onKey(ctrlR), 0);  // "Tester" lacks the prefix
  EXPECT_FALSE(u.textEntry.visible);
  std::strcpy(gRace.profiles[0].name, "klm_Boss");
  EXPECT_EQ(u.onKey(ctrlR), 1);
  EXPECT_EQ(u.textEntryKind, 12);
  EXPECT_EQ(u.textEntry.field.editMode, kEditNormal);
  EXPECT_EQ(u.onKey(ctrlO), 1);
  EXPECT_EQ(u.textEntryKind, 11);
  EXPECT_EQ(u.textEntry.field.editMode, kEditHidden);  // a password is never shown as typed
  answerEntry("secret");
  EXPECT_EQ(gRecord.operLogin, "_klm_Boss/secret");
  EXPECT_FALSE(u.textEntry.visible);
  EXPECT_EQ(u.textEntryKind, 0);
}

// ---------------------------------------------------------------- popups and entries

TEST_F(MultiplayerUI, TheEntryDialogIsWideEnoughForItsTextUpToThreeQuartersOfTheScreen) {
  CMultiplayerUI& u = buildUI();
  const int a = CBaseUI::fontTextWidth(&screenFont, "a");
  struct Case {
    int length, lines, width;
  };
  const Case cases[] = {{256, 4, 480}, {256, 8, 32 * a}, {20, 1, 640 / 3}, {300, 1, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    u.openTextEntry("Title", "Prompt:", "", c.length, c.lines, 1, kEditNormal);
    EXPECT_EQ(u.textEntry.field.width, c.width);
    EXPECT_EQ(u.textEntry.field.height, 16 * c.lines);
    EXPECT_EQ(u.textEntry.width, c.width + 2 * 32);
  }
  EXPECT_GE(32 * a, 640 / 3);
}

// An entry's maximum length is its field's limit, which keeps one place for
// the end of the text: a nickname asked "at most 20" holds 19 characters, as
// a profile name does; the limit never exceeds 300.
TEST_F(MultiplayerUI, AnEntryHoldsOneCharacterLessThanItsMaximumLength) {
  CMultiplayerUI& u = buildUI();
  const std::string longText(400, 'n');
  struct Case {
    int maximumLength;
    size_t kept;
  };
  const Case cases[] = {{20, 19}, {12, 11}, {48, 47}, {256, 255}, {300, 299}, {400, 299}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximumLength);
    u.openTextEntry("Title", "Prompt:", longText.c_str(), c.maximumLength, 1, 1, kEditNormal);
    EXPECT_EQ(std::strlen(u.textEntry.field.getFieldText()), c.kept) << "the initial text is cut";
    u.textEntry.field.setText("");
    u.textEntry.field.beginEditing();
    typeText(longText.c_str());
    runFrame();
    EXPECT_EQ(std::strlen(u.textEntry.field.getFieldText()), c.kept) << "the typed text stops";
  }

  // The nickname entry, as the game opens it.
  u.askNickname(0);
  u.textEntry.field.setText("");
  u.textEntry.field.beginEditing();
  typeText("abcdefghijklmnopqrstuvwxy");
  runFrame();
  EXPECT_STREQ(u.textEntry.field.getFieldText(), "abcdefghijklmnopqrs");
}

TEST_F(MultiplayerUI, SecretsAreNeverShownAsTyped) {
  CMultiplayerUI& u = buildUI();
  gNetGame.setGamePassword("opensesame12");
  u.askGamePassword(false);
  EXPECT_EQ(u.textEntryKind, 9);
  EXPECT_EQ(u.textEntry.field.editMode, kEditHidden);
  // The network game keeps 11 characters: the entry takes no more.
  EXPECT_EQ(u.textEntry.field.limit, 12);
  EXPECT_STREQ(u.textEntry.getText(), "Password required to join game");
  u.askGamePassword(true);
  EXPECT_STREQ(u.textEntry.getText(), "Incorrect game password");
  EXPECT_EQ(u.textEntry.field.editMode, kEditHidden);
  u.actOnCommand(29);
  EXPECT_EQ(u.textEntryKind, 5);
  EXPECT_EQ(u.textEntry.field.editMode, kEditHidden);
}

// The join entry holds the current game password to be edited: what the
// player types goes on after it, hidden as it is, and OK stores the whole.
// An entry opens with its given text selected: what the player types
// replaces it (a retried password is not appended to the refused one).
TEST_F(MultiplayerUI, TheGamePasswordEntryOpensWithTheCurrentPasswordSelected) {
  CMultiplayerUI& u = buildUI();
  gNetGame.setGamePassword("abc");
  u.askGamePassword(true);
  ASSERT_TRUE(u.textEntry.visible);
  EXPECT_STREQ(u.textEntry.field.getFieldText(), "abc");
  EXPECT_EQ(u.textEntry.field.anchor, 0);
  EXPECT_EQ(u.textEntry.field.cursor, 3);
  typeText("d");
  runFrame();
  EXPECT_STREQ(u.textEntry.field.getFieldText(), "d");
  EXPECT_EQ(u.textEntry.field.editMode, kEditHidden) << "still hidden while edited";
  keyPress(kScanEnter);
  for (int i = 0; i < 50 && u.textEntry.visible; ++i) runFrame(0.06);  // the OK button's press flash, then the answer
  EXPECT_FALSE(u.textEntry.visible);
  EXPECT_STREQ(gNetGame.getGamePassword(), "d");
}

TEST_F(MultiplayerUI, ANicknameTypedOverTheGivenNameReplacesIt) {
  CMultiplayerUI& u = buildUI();
  u.askNickname(0);
  ASSERT_TRUE(u.textEntry.visible);
  EXPECT_STREQ(u.textEntry.field.getFieldText(), "Tester");
  EXPECT_EQ(u.textEntry.field.anchor, 0);
  EXPECT_EQ(u.textEntry.field.cursor, 6);
  typeText("Bob");
  runFrame();
  EXPECT_STREQ(u.textEntry.field.getFieldText(), "Bob");
}

TEST_F(MultiplayerUI, ANicknameEntryStartsEmptyForAGeneratedName) {
  CMultiplayerUI& u = buildUI();
  u.askNickname(0);
  EXPECT_STREQ(u.textEntry.field.getFieldText(), "Tester");
  EXPECT_EQ(u.activeDialog, 1);
  gRace.profiles[0].nameIsDefault = 1;
  u.askNickname(0);
  EXPECT_STREQ(u.textEntry.field.getFieldText(), "");
  answerEntry("?");  // not a valid name
  EXPECT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Please enter a valid driver nick.");
}

TEST_F(MultiplayerUI, EnterAnswersTheEntryAndEscCancelsIt) {
  static std::string downloaded;
  downloaded.clear();
  SMultiplayerNetServices s = multiplayerNet();
  s.downloadTrackFromUrl = [](const char* url, char*, size_t) {
    downloaded = url;
    return true;
  };
  setMultiplayerNetServices(s);
  CMultiplayerUI& u = buildUI();
  u.askTrackUrl();
  EXPECT_EQ(u.textEntryKind, 10);
  EXPECT_STREQ(u.textEntry.field.getFieldText(), "http://");
  // A full address typed (or pasted) over the selected "http://" replaces it.
  typeText("http://tracks.example/a.lte");
  runFrame();
  keyPress(kScanEnter);
  for (int i = 0; i < 3; ++i) runFrame(0.06);  // the OK button's press flash, then the answer
  EXPECT_EQ(downloaded, "http://tracks.example/a.lte");
  EXPECT_FALSE(u.textEntry.visible);
  EXPECT_EQ(u.textEntryKind, 0);
  EXPECT_EQ(lastMessage(), "Downloading http://tracks.example/a.lte...");
  u.askPrivateMessage();
  typeText("never sent");
  runFrame();
  keyPress(kScanEsc);
  for (int i = 0; i < 3; ++i) runFrame(0.06);
  EXPECT_FALSE(u.textEntry.visible);
  EXPECT_EQ(u.textEntryKind, 0);
  EXPECT_TRUE(gRecord.privateMessages.empty());
  EXPECT_EQ(u.activeDialog, -1);
}

// The private message entry's title is built whole in a translation of any
// length: the player's name at its end is kept.
TEST_F(MultiplayerUI, APrivateMessageTitleKeepsALongTranslationWhole) {
  const std::string words(300, 'w');
  const ScopedMessageTable table(std::vector<SMessagePair>{{"Private message to %s", words + " %s"}});
  CMultiplayerUI& u = buildUI();
  std::snprintf(gSelectedName, sizeof gSelectedName, "%s", "Bob");
  u.askPrivateMessage();
  EXPECT_EQ(std::string(u.textEntry.getText()), words + " Bob");
  gSelectedName[0] = 0;
}

TEST_F(MultiplayerUI, AMessageIsCutTo255Characters) {
  CMultiplayerUI& u = buildUI();
  const std::string longText(400, 'x');
  u.showMessage("%s", longText.c_str());
  EXPECT_EQ(std::string(u.popupMenu.getText()), std::string(255, 'x'));
  EXPECT_EQ(u.popupMenu.getEntryValue(0), 0);
}

TEST_F(MultiplayerUI, ABanMustBeBetweenOneAndFortyThreeTwentyMinutes) {
  CMultiplayerUI& u = buildUI();
  std::strcpy(gSelectedNick, "Pest");
  std::strcpy(gSelectedName, "Pest");
  // The text is read as a decimal number: what follows the number is passed over.
  const char* refused[] = {"", "abc", "0", "5000", "-3", "x12", "99999999999999999999"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    u.actOnCommand(9);
    ASSERT_EQ(u.textEntryKind, 14);
    EXPECT_STREQ(u.textEntry.field.getFieldText(), "20");
    answerEntry(text);
    EXPECT_EQ(lastMessage(), "Please enter a number between 1 and 4320");
  }
  EXPECT_TRUE(gRecord.kicks.empty());
  const struct {
    const char* text;
    int minutes;
  } accepted[] = {{"4320", 4320}, {"12x", 12}, {" 60 minutes", 60}, {"1", 1}};
  for (const auto& a : accepted) {
    SCOPED_TRACE(a.text);
    gRecord.kicks.clear();
    u.actOnCommand(9);
    answerEntry(a.text);
    ASSERT_EQ(gRecord.kicks.size(), 1u);
    EXPECT_EQ(gRecord.kicks[0], a.minutes);
  }
}

// The ban's entry title and refusal in the loaded language; a translated
// format asking for other values than the English one is not used.
TEST_F(MultiplayerUI, TheBanTextsAreTranslatedWhenTheyAskForTheSameValues) {
  CMultiplayerUI& u = buildUI();
  std::strcpy(gSelectedNick, "Pest");
  std::strcpy(gSelectedName, "Pest");
  const struct {
    const char* title;    // the translation of "Ban %s from the room"
    const char* refusal;  // the translation of "Please enter a number between 1 and %d"
    const char* shownTitle;
    const char* shownRefusal;
  } cases[] = {{"Bannir %s du salon", "Un nombre de 1 a %d, svp", "Bannir Pest du salon", "Un nombre de 1 a 4320, svp"},
               {"Bannir %d du salon", "Un nombre de 1 a %s, svp", "Ban Pest from the room",
                "Please enter a number between 1 and 4320"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const ScopedMessageTable table(
        {{"Ban %s from the room", c.title}, {"Please enter a number between 1 and %d", c.refusal}});
    u.actOnCommand(9);
    ASSERT_EQ(u.textEntryKind, 14);
    EXPECT_STREQ(u.textEntry.getText(), c.shownTitle);
    answerEntry("0");
    EXPECT_EQ(lastMessage(), c.shownRefusal);
  }
  EXPECT_TRUE(gRecord.kicks.empty());
}

TEST_F(MultiplayerUI, TheListLayoutPopupGoesBackToPreferencesOnEsc) {
  CMultiplayerUI& u = buildUI();
  gNetGame.chatClientListFormat = 2;
  u.actOnCommand(54);
  EXPECT_EQ(u.popupMenu.selection, 2);
  EXPECT_EQ(u.popupMenu.cancelValue, 49);
  u.popupMenu.result = u.popupMenu.cancelValue;
  runFrame();
  EXPECT_STREQ(u.popupMenu.getText(), "Preferences");
  EXPECT_EQ(u.popupMenu.getEntryValue(0), 51);  // enter/leave messages are on
  u.popupMenu.result = 51;
  runFrame();
  EXPECT_EQ(gNetGame.postEnterLeaveMessages, 0);
  EXPECT_EQ(u.popupMenu.getEntryValue(0), 50);
  gNetGame.postEnterLeaveMessages = 1;
}

// ---------------------------------------------------------------- events

TEST_F(MultiplayerUI, ExitAsksAndYesLeaves) {
  CMultiplayerUI& u = buildUI();
  keyPress(kScanEsc);
  runFrame();
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Exit multiplayer?");
  EXPECT_EQ(u.popupMenu.selection, 0);
  keyPress(kScanEnter);  // "Yes" is selected first
  runFrame();
  EXPECT_EQ(u.popupMenu.result, 312);
  runFrame();
  EXPECT_EQ(u.currentScreen, kScreenLeave);
}

TEST_F(MultiplayerUI, APhraseBeyondItsGroupSendsNothing) {
  CMultiplayerUI& u = buildUI();
  u.actOnCommand(70);  // "General" has 9 phrases: 60..68
  u.actOnCommand(69);
  EXPECT_TRUE(gRecord.roomMessages.empty());
  u.actOnCommand(60);
  ASSERT_EQ(gRecord.roomMessages.size(), 1u);
  EXPECT_EQ(gRecord.roomMessages[0], "This game rocks!");
  gRecord.flooding = true;
  u.actOnCommand(61);
  EXPECT_EQ(gRecord.roomMessages.size(), 1u);
  gRecord.flooding = false;
  std::strcpy(gSelectedNick, "Pal");
  u.actOnCommand(270);  // "Yes/No": "Yes" privately
  ASSERT_EQ(gRecord.privateMessages.size(), 1u);
  EXPECT_EQ(gRecord.privateMessages[0], "Pal:Yes");
}

TEST_F(MultiplayerUI, TwoAlertsDueTogetherOpenOneAfterTheOther) {
  CMultiplayerUI& u = buildUI(21);
  gRecord.buddyRequests = 1;
  gRecord.transferState = 2;
  gRecord.transferSize = 2500;
  runFrame();
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Pal wants to be your buddy");
  EXPECT_EQ(u.popupKeyLock, 1.0f);
  u.popupMenu.result = 17;  // the mouse answers at once
  runFrame();
  EXPECT_EQ(gRecord.buddyAnswers, 1);
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Track transfer offer");
  EXPECT_STREQ(u.popupMenu.getEntryText(0), "OK, receive dunes.lte from Host");
  EXPECT_STREQ(u.popupMenu.getEntryText(3), "(Size of dunes.lte is 2.5k)");
  EXPECT_EQ(gSelectedTransferId, 5);
  u.popupMenu.result = 23;
  runFrame();
  EXPECT_EQ(gRecord.cancelledTransfers, 1);
  EXPECT_FALSE(u.popupMenu.visible);
}

TEST_F(MultiplayerUI, TheMissingTrackAlertIsRaisedOncePerTrackAndNeverOnALan) {
  gNetGame.role = 2;
  gNetGame.connectionCount = 1;
  gNetGame.myConnection = 0;
  gNetGame.connections[0] = SNetConnection();
  gNetGame.connections[0].trackStatus = 1;
  std::strcpy(gServerTrackName, "faraway.lte");
  gLanMode = 1;
  CMultiplayerUI& u = buildUI(20);
  runFrame();
  EXPECT_FALSE(u.popupMenu.visible);
  gLanMode = 0;
  runFrame();
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Missing track file");
  EXPECT_STREQ(u.popupMenu.getEntryText(0), "You do not have the track file faraway.lte.");
  u.popupMenu.result = kPopupCancelled;  // "Do nothing right now"
  runFrame();
  runFrame();
  EXPECT_FALSE(u.popupMenu.visible);
  std::strcpy(gServerTrackName, "another.lte");
  runFrame();
  EXPECT_TRUE(u.popupMenu.visible);
}

// The alert step runs only in a frame whose screen allows alerts: a transfer
// that ended is posted and removed there, and the missing track's name is
// forgotten there, not on the disconnected screen (which allows none).
TEST_F(MultiplayerUI, EndedTransfersAndTheMissingTrackWaitForAFrameThatAllowsAlerts) {
  gNetGame.role = 1;  // the host: no track is missing for it
  std::strcpy(gMissingTrackName, "faraway.lte");
  gRecord.transferState = 4;
  CMultiplayerUI& u = buildUI(kScreenDisconnected);
  const int messages = gGameMessages.getCount();
  runFrame();
  runFrame();
  EXPECT_EQ(gRecord.cancelledTransfers, 0);
  EXPECT_EQ(gGameMessages.getCount(), messages);
  EXPECT_STREQ(gMissingTrackName, "faraway.lte");
  u.gotoScreen(kScreenStatistics);
  runFrame();
  EXPECT_EQ(gRecord.cancelledTransfers, 1);
  EXPECT_EQ(lastMessage(), "Track transfer offer");
  EXPECT_STREQ(gMissingTrackName, "");
  EXPECT_FALSE(u.popupMenu.visible);
}

TEST_F(MultiplayerUI, ARaceStartingRunsTheRaceWhateverPopupIsOpen) {
  gNetGame.role = 1;
  CMultiplayerUI& u = buildUI(20);
  u.confirmExit();
  gNetGame.state = 4;  // the lobby answers 5: the race starts
  runFrame();
  EXPECT_EQ(u.currentScreen, kScreenRace);
}

TEST_F(MultiplayerUI, CancellingTheRoomPasswordReturnsToTheRoomList) {
  gRecord.chatConnected = true;
  SMultiplayerNetServices s = multiplayerNet();
  s.updateChatRoomJoin = [](char* m, size_t n) {
    copyText(m, n, "Password needed");
    return 4;
  };
  setMultiplayerNetServices(s);
  CMultiplayerUI& u = buildUI(17);
  runFrame();
  ASSERT_TRUE(u.textEntry.visible);
  EXPECT_EQ(u.textEntryKind, 3);
  EXPECT_EQ(u.textEntry.field.editMode, kEditHidden);
  EXPECT_EQ(u.chatRooms.roomPasswordAsked, 1);
  u.textEntry.result = -1;
  runFrame();
  EXPECT_EQ(u.currentScreen, 15);
  EXPECT_EQ(u.chatRooms.roomPasswordAsked, 0);
}

// The network game's text is posted even when it came back empty, on every
// row that posts it unconditionally; only the lobby check ("when it returns
// one") and a finished transfer ("when not empty") pass an empty text over.
TEST_F(MultiplayerUI, AnEmptyTextFromTheNetworkGameIsStillPostedWhereTheRowPostsIt) {
  static int joinAnswer;
  gRecord.chatConnected = true;
  gRecord.roomName = "Dunes";
  SMultiplayerNetServices s = multiplayerNet();
  s.updateChatRoomJoin = [](char* m, size_t n) {
    if (n) m[0] = 0;
    return joinAnswer;
  };
  setMultiplayerNetServices(s);
  const struct {
    const char* name;
    int screen;
    int joinAnswer;     // the room join's answer on screen 17
    int transferState;  // 0 no transfer
    int posted;         // empty type-2 lines expected
    int screenAfter;
  } cases[] = {
      // A chat server refusing the join with an empty trailing text.
      {"join refused", kScreenJoiningRoom, 6, 0, 1, kScreenChatRooms},
      {"transfer failed", kScreenStatistics, 0, 5, 1, kScreenStatistics},
      {"transfer refused", kScreenStatistics, 0, 6, 1, kScreenStatistics},
      {"transfer cancelled", kScreenStatistics, 0, 7, 1, kScreenStatistics},
      // Kept: a finished transfer and the lobby check post only a text.
      {"transfer finished", kScreenStatistics, 0, 4, 0, kScreenStatistics},
      {"lobby check", kScreenStatistics, 0, 0, 0, kScreenStatistics},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    joinAnswer = c.joinAnswer;
    gRecord.transferState = c.transferState;
    gRecord.transferText = "";
    gGameMessages.clear();
    CMultiplayerUI& u = buildUI(c.screen);
    runFrame();
    EXPECT_EQ(u.currentScreen, c.screenAfter);
    EXPECT_EQ(gGameMessages.getCount(), c.posted);
    for (int i = 0; i < gGameMessages.getCount(); ++i) {
      EXPECT_EQ(gGameMessages.getMessage(i)->type, uint32_t(kMessageNetState));
      EXPECT_STREQ(gGameMessages.getMessage(i)->text, "");
    }
    if (c.transferState) {
      EXPECT_EQ(gRecord.transferState, 0);  // removed either way
    }
    destroyUI();
  }
}

}  // namespace
