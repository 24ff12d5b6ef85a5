// The chat screens: the server list, the message of the day, the room list,
// a new room, the room's user list, the chat room screen and the tab bar,
// on the multiplayer UI bench with the chat entries of the network services
// recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_client_list.h"
#include "multiplayer_support.h"
#include "net/net_chat_rooms.h"
#include "net/net_irc.h"
#include "support/scoped_message_table.h"
#include "ui/key_state.h"

namespace {

// What the chat entries of the fake services were asked.
struct SChatCallRecord {
  bool connected = true;
  bool presence = false;
  int roomListPending = 0;  // 0 idle, 1 requested, 2 receiving
  int roomListRequests = 0;
  int disconnects = 0;
  int leaves = 0;
  int connectedServer = -1;
  std::string joinedRoom;
  std::string joinedKey;
};
SChatCallRecord gChatCalls;

void installChatServices() {
  gChatCalls = SChatCallRecord();
  SMultiplayerNetServices s;
  s.isChatConnected = [] { return gChatCalls.connected; };
  s.getChatRoomName = [] { return "Dunes"; };
  s.getChatRoomTopic = [] { return "Sand and more sand"; };
  s.isGameSpyLoggedIn = [] { return gChatCalls.presence; };
  s.isRoomListPending = [] { return gChatCalls.roomListPending; };
  s.requestRoomList = [] { ++gChatCalls.roomListRequests; };
  s.disconnectChat = [] { ++gChatCalls.disconnects; };
  s.leaveChatRoom = [] { ++gChatCalls.leaves; };
  s.connectChatServer = [](int server) { gChatCalls.connectedServer = server; };
  s.updateChatConnect = [](char* m, size_t n) {
    if (n) m[0] = 0;
    return 0;
  };
  s.joinChatRoom = [](const char* room, const char* key) {
    gChatCalls.joinedRoom = room;
    gChatCalls.joinedKey = key ? key : "";
  };
  s.updateChatRoomJoin = [](char* m, size_t n) {
    if (n) m[0] = 0;
    return 0;
  };
  s.getMyChatClientIndex = [] { return gNetGame.getMyChatClientIndex(); };
  setMultiplayerNetServices(s);
}

void clearChatTables() {
  gNetGame.chatServerCount = 0;
  gNetGame.chatRoomCount = 0;
  gNetGame.chatClientCount = 0;
  gNetGame.chatClientListFormat = 0;
  for (SNetChatClient& c : gNetGame.chatClients) c = SNetChatClient{};
  gMyChatClient = -1;
  gWhoState = 0;
  gIsIrcOperator = 0;
}

class ChatScreens : public MultiplayerBench {
 protected:
  void SetUp() override {
    MultiplayerBench::SetUp();
    resetChatModule();
    clearChatTables();
    installChatServices();
  }
  void TearDown() override {
    resetChatModule();
    clearChatTables();
    gNetGame.role = 0;
    gSelectedNick[0] = gSelectedName[0] = 0;
    gJoinRoomName[0] = 0;
    gSelectedChatServer = -1;
    std::strcpy(gRace.profiles[0].name, "Tester");
    MultiplayerBench::TearDown();
  }
  static std::string lastMessage() {
    const int n = gGameMessages.getCount();
    return n > 0 ? gGameMessages.getMessage(n - 1)->text : "";
  }
  // A chat server: answered or not, with its round trip.
  static void addServer(const char* host, const char* description, bool answered, float ping = 0.1f) {
    SNetChatServer& s = gNetGame.chatServers[gNetGame.chatServerCount++];
    s = SNetChatServer();
    copyText(s.hostName, sizeof s.hostName, host);
    copyText(s.displayName, sizeof s.displayName, description);
    s.address.set(10, 0, 0, 1);
    s.ping = ping;
    s.reportedValue = 3;
    s.publicAddress.port = answered ? 7000 : 0;
  }
  // A user of the room; host is the index of the game the user is in (-1 none).
  static int addUser(const char* name, int host = -1, uint8_t flags = 0, float ping = 0.1f, int profile = 0) {
    const int i = gNetGame.chatClientCount++;
    SNetChatClient& c = gNetGame.chatClients[i];
    c = SNetChatClient{};
    copyText(c.nick, sizeof c.nick, name);
    copyText(c.name, sizeof c.name, name);
    c.hostIndex = host;
    c.flags = flags;
    c.ping = ping;
    c.profileId = profile;
    c.playerCount = 1;
    c.maxPlayers = 8;
    c.raceProgress = -1;
    if (flags & kChatUserMe) gMyChatClient = i;
    return i;
  }
  static std::string menuEntries() {
    std::string out;
    const CPopupMenu3D& m = gMultiUI->popupMenu;
    for (int i = 0; i < m.getCount(); ++i) {
      out += m.getEntryText(i);
      out += "=" + std::to_string(m.getEntryValue(i)) + ";";
    }
    return out;
  }
};

// ---------------------------------------------------------------- screen 12

TEST(ChatServerPing, ColoursAndTextsFollowTheRoundTrip) {
  const struct {
    bool answered;
    int found;
    float seconds;
    const char* text;
    uint32_t colour;
  } cases[] = {
      {true, 2, 0.999f, "999ms", 0x14B414},
      {true, 2, 1.0f, "1000ms", 0xA0A01E},
      {true, 2, 1.999f, "1999ms", 0xA0A01E},
      {true, 2, 2.0f, "2000ms", 0xB41E1E},
      {true, 2, 150.0f, "150000ms", 0xB41E1E},
      {true, 2, 600.0f, "600000ms", 0xB41E1E},
      {true, 2, -1.0f, "??ms", 0x8C1414},
      {true, 2, std::numeric_limits<float>::quiet_NaN(), "??ms", 0x8C1414},
      {true, 2, std::numeric_limits<float>::infinity(), "??ms", 0x8C1414},
      {false, 0, 0.1f, "Cannot find server", 0x808080},
      {false, 1, 0.1f, "Finding...", 0x808080},
      {false, 2, 0.1f, "Contacting...", 0x808080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SChatServerPingLook look;
    describeChatServerPing(c.answered, c.found, c.seconds, look);
    EXPECT_STREQ(look.text, c.text);
    EXPECT_EQ(look.colour, c.colour);
  }
}

TEST(ChatServerPing, TheRoundTripTextsAreTranslated) {
  const ScopedMessageTable table({{"??ms", "?? ms!"}, {"%dms", "%d millis"}, {"%.0fms", "%.0f millis"}});
  // A round trip too long for an int has its own format.
  const struct {
    float seconds;
    const char* text;
  } cases[] = {{-1.0f, "?? ms!"}, {0.25f, "250 millis"}, {1.5f, "1500 millis"}, {3.0e6f, "3000000000 millis"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SChatServerPingLook look;
    describeChatServerPing(true, 2, c.seconds, look);
    EXPECT_STREQ(look.text, c.text);
  }
}

// The ping column keeps a translation whole, up to the longest one the
// message table takes: the lookup states and the round trip with its number.
TEST(ChatServerPing, ALongTranslationOfARoundTripOrALookupIsKeptWhole) {
  const std::string longest(kMaxMessageLength - 2, 'm');  // with "%d", the longest translation
  const struct {
    const char* key;
    std::string translation;
    bool answered;
    int found;
    float seconds;
    std::string text;
  } cases[] = {
      {"Cannot find server", "Der Servername wurde nicht gefunden", false, 0, -1.0f,
       "Der Servername wurde nicht gefunden"},
      {"Finding...", "Der Name des Servers wird gerade nachgeschlagen...", false, 1, -1.0f,
       "Der Name des Servers wird gerade nachgeschlagen..."},
      {"Contacting...", "Der Server wird gerade kontaktiert, bitte warten...", false, 2, -1.0f,
       "Der Server wird gerade kontaktiert, bitte warten..."},
      {"??ms", "Die Antwortzeit des Servers ist noch unbekannt", true, 2, -1.0f,
       "Die Antwortzeit des Servers ist noch unbekannt"},
      {"%dms", "%d Millisekunden Antwortzeit vom Server", true, 2, 0.25f, "250 Millisekunden Antwortzeit vom Server"},
      {"%dms", "%d" + longest, true, 2, 1.5f, "1500" + longest},
      {"%.0fms", "%.0f Millisekunden Antwortzeit vom Server", true, 2, 3.0e6f,
       "3000000000 Millisekunden Antwortzeit vom Server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    const ScopedMessageTable table(std::vector<SMessagePair>{{c.key, c.translation}});
    SChatServerPingLook look;
    describeChatServerPing(c.answered, c.found, c.seconds, look);
    EXPECT_EQ(std::string(look.text), c.text);
  }
}

TEST_F(ChatScreens, OnlyAnAnsweredServerCanBeChosenAndWithoutPresenceTheNicknameComesFirst) {
  gSelectedChatServer = -1;
  addServer("irc.one", "", false);
  addServer("irc.two", "Second", true);
  CMultiplayerUI& u = buildUI(kScreenChatServers);
  runFrame();
  ASSERT_EQ(u.currentScreen, kScreenChatServers);
  EXPECT_EQ(u.chatServers.rowCount, 2);
  u.chatServers.selection = 0;
  u.chatServers.activateItem();
  EXPECT_FALSE(u.textEntry.visible);
  EXPECT_EQ(gSelectedChatServer, -1);
  EXPECT_EQ(u.currentScreen, kScreenChatServers);

  u.chatServers.selection = 1;
  u.chatServers.activateItem();
  EXPECT_EQ(gSelectedChatServer, 1);
  EXPECT_TRUE(u.textEntry.visible);
  EXPECT_EQ(u.textEntryKind, 7);
  EXPECT_EQ(gChatCalls.connectedServer, -1);
}

// A server is named by its description, or its host name when that is
// empty, at the screen's left: a long description is shown whole.
TEST_F(ChatScreens, AServersNameIsItsWholeDescriptionOrItsHostName) {
  const std::string longDescription(60, 'W');
  addServer("irc.one", longDescription.c_str(), true);
  addServer("irc.two", "", true);
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatServers);
  runFrame();
  ASSERT_EQ(u.currentScreen, kScreenChatServers);
  queue->drawn.clear();
  runFrame();
  int sx = 0, sy = 0;
  u.chatServers.localToScreen(sx, sy);
  for (const std::string& name : {longDescription, std::string("irc.two")}) {
    SCOPED_TRACE(name);
    const RecordingQueue::Drawn* d = queue->coloured(name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, sx);
  }
}

// The players column: the count through its format, "?" for a count the
// server did not give; both through the message table.
TEST_F(ChatScreens, TheServersPlayerCountAndItsUnknownMarkAreTranslated) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"?", "inconnu"}, {"%d", "%d joueurs"}});
  addServer("irc.one", "One", true);
  addServer("irc.two", "Two", true);
  gNetGame.chatServers[1].reportedValue = -1;
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatServers);
  runFrame();
  ASSERT_EQ(u.currentScreen, kScreenChatServers);
  queue->drawn.clear();
  runFrame();
  EXPECT_NE(queue->coloured("3 joueurs"), nullptr);
  EXPECT_NE(queue->coloured("inconnu"), nullptr);
  EXPECT_EQ(queue->coloured("?"), nullptr);
}

// Logging in names the server as the list does: by its description, or by
// its host name when the master list gave it none.
TEST_F(ChatScreens, LoggingInNamesTheServerByItsDescriptionOrItsHostName) {
  const struct {
    const char* description;
    const char* posted;
  } cases[] = {{"Main Server", "Logging in to Main Server..."}, {"", "Logging in to chat.example.net..."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.posted);
    gNetGame.chatServerCount = 0;
    addServer("chat.example.net", c.description, true);
    CMultiplayerUI& u = buildUI(kScreenChatServers);
    gSelectedChatServer = 0;
    u.joinChatServer();
    EXPECT_EQ(lastMessage(), c.posted);
    EXPECT_EQ(u.currentScreen, 13);
    destroyUI();
  }
}

TEST_F(ChatScreens, WithPresenceTheServerIsJoinedAtOnceAndEscThereCancels) {
  gChatCalls.presence = true;
  addServer("irc.one", "One", true);
  CMultiplayerUI& u = buildUI(kScreenChatServers);
  keyPress(kScanEnter);
  runFrame();
  EXPECT_EQ(u.currentScreen, 13);
  EXPECT_EQ(gChatCalls.connectedServer, 0);
  EXPECT_NE(lastMessage().find("Logging in to One..."), std::string::npos);
  const int before = gChatCalls.disconnects;
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(u.currentScreen, kScreenChatServers);
  EXPECT_GT(gChatCalls.disconnects, before);
  bool posted = false;
  for (int i = 0; i < gGameMessages.getCount(); ++i)
    posted |= std::string(gGameMessages.getMessage(i)->text) == "Canceled attempt to join chat server.";
  EXPECT_TRUE(posted);
}

// ---------------------------------------------------------------- screen 5

TEST_F(ChatScreens, GoingOnWithoutPresenceLeadsToTheRoomOrWhileInAGameToTheServers) {
  CMultiplayerUI& u = buildUI(kScreenGameSpyPrompt);
  EXPECT_EQ(u.gameSpyPrompt.rowCount, 4);
  const struct {
    int role;
    bool inRoom;
    int screen;
  } cases[] = {{0, true, kScreenChatRoom}, {0, false, kScreenChatRooms}, {2, true, kScreenChatServers}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    SMultiplayerNetServices s = multiplayerNet();
    s.getChatRoomName = c.inRoom ? +[] { return "Dunes"; } : +[] { return ""; };
    setMultiplayerNetServices(s);
    gNetGame.role = c.role;
    u.gotoScreen(kScreenGameSpyPrompt);
    u.gameSpyPrompt.selection = 2;
    u.gameSpyPrompt.activateItem();
    EXPECT_EQ(u.currentScreen, c.screen);
  }
  gNetGame.role = 0;
  u.gotoScreen(kScreenGameSpyPrompt);
  u.gameSpyPrompt.selection = 0;
  u.gameSpyPrompt.activateItem();
  EXPECT_EQ(u.currentScreen, 8);
}

// ---------------------------------------------------------------- screen 14

TEST_F(ChatScreens, TheMessageOfTheDayIsLaidOutAgainWhenALineArrivesAndScrollsSmoothly) {
  CMultiplayerUI& u = buildUI(14);
  runFrame();
  EXPECT_EQ(u.motd.shownLineCount, 0);
  EXPECT_EQ(u.motd.scrollBar.total, 0);
  char line[160];
  for (int i = 0; i < 60; ++i) {
    formatText(line, sizeof line, ":irc.test 372 Tester :- Line %02d of the day, long enough to fill more than a row "
               "of the page", i);
    handleIrcLine(gNetGame, line);
  }
  runFrame(0.0);
  EXPECT_EQ(u.motd.shownLineCount, 60);
  const int total = u.motd.scrollBar.total;
  EXPECT_GT(total, u.motd.scrollBar.page + 600 * 100);
  EXPECT_EQ(u.motd.scrollBar.page, (u.motd.textBottom - u.motd.textTop) * 100);
  formatText(line, sizeof line, ":irc.test 372 Tester :- <font = huge> and a stray > and <bogus>");
  handleIrcLine(gNetGame, line);
  runFrame(0.0);
  EXPECT_EQ(u.motd.shownLineCount, 61);
  EXPECT_GT(u.motd.scrollBar.total, total);

  // Down held for a second: 100 pixels; Page Down for a second: 400 more.
  keyDown(kScanDown);
  runFrame(0.0);
  const int start = u.motd.scrollBar.position;
  // A frame's update moves by the time the frame before it took.
  for (int i = 0; i < 25; ++i) runFrame(0.04);
  runFrame(0.0);
  EXPECT_NEAR(u.motd.scrollBar.position - start, 10000, 100);
  keyUp(kScanDown);
  keyDown(kScanPageDown);
  runFrame(0.0);
  const int middle = u.motd.scrollBar.position;
  for (int i = 0; i < 5; ++i) runFrame(0.2);
  runFrame(0.0);
  EXPECT_NEAR(u.motd.scrollBar.position - middle, 40000, 100);
  keyUp(kScanPageDown);
  runFrame(0.0);
  // Esc reaches OK: on to the room list.
  keyPress(kScanEsc);
  for (int i = 0; i < 5; ++i) runFrame();
  EXPECT_EQ(u.currentScreen, kScreenChatRooms);
}

// ---------------------------------------------------------------- screens 15 and 16


TEST_F(ChatScreens, WhileTheRoomListIsRequestedItsLineIsCentredOneLineAboveTheScreensBottom) {
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatRooms);
  gChatCalls.roomListPending = 1;
  expectCentredOneLineAboveTheBottom(*queue, u.chatRooms, "Requesting list of rooms...");
  gChatCalls.roomListPending = 2;
  expectCentredOneLineAboveTheBottom(*queue, u.chatRooms, "Receiving list of rooms...");
  gChatCalls.roomListPending = 0;
}

// Through the IRC client: the list's first reply says it is being received,
// its last one ends the line.
TEST_F(ChatScreens, TheRoomListLineFollowsTheChatClientsReplies) {
  SMultiplayerNetServices s = multiplayerNet();
  addChatClientServices(s);
  s.isChatConnected = [] { return true; };
  s.requestRoomList = [] {};
  setMultiplayerNetServices(s);
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatRooms);
  char start[] = ":srv 321 AKAAAAABBNNP Channel :Users Name";
  handleIrcLine(gNetGame, start);
  expectCentredOneLineAboveTheBottom(*queue, u.chatRooms, "Receiving list of rooms...");
  char end[] = ":srv 323 AKAAAAABBNNP :End of /LIST";
  handleIrcLine(gNetGame, end);
  queue->drawn.clear();
  runFrame();
  EXPECT_EQ(queue->coloured("Receiving list of rooms..."), nullptr);
  EXPECT_EQ(queue->coloured("Requesting list of rooms..."), nullptr);
}

TEST_F(ChatScreens, TheRoomListAlwaysHasItsTwoCommandRowsAndF5WaitsForAPendingList) {
  CMultiplayerUI& u = buildUI(kScreenChatRooms);
  EXPECT_EQ(gChatCalls.roomListRequests, 1);  // asked on entry
  runFrame();
  EXPECT_EQ(u.chatRooms.rowCount, 2);
  gChatCalls.roomListPending = true;
  keyPress(63);
  runFrame();
  EXPECT_EQ(gChatCalls.roomListRequests, 1);
  u.chatRooms.selection = 1;
  u.chatRooms.activateItem();
  EXPECT_EQ(gChatCalls.roomListRequests, 1);
  gChatCalls.roomListPending = false;
  keyPress(63);
  runFrame();
  EXPECT_EQ(gChatCalls.roomListRequests, 2);

  gNetGame.chatRoomCount = 1;
  std::strcpy(gNetGame.chatRooms[0].name, "Dunes");
  gNetGame.chatRooms[0].topic[0] = 0;
  gNetGame.chatRooms[0].userCount = 4;
  runFrame();
  EXPECT_EQ(u.chatRooms.rowCount, 3);
  u.chatRooms.selection = 2;
  u.chatRooms.activateItem();
  EXPECT_EQ(u.currentScreen, kScreenJoiningRoom);
  EXPECT_STREQ(gJoinRoomName, "Dunes");
  EXPECT_EQ(gChatCalls.joinedRoom, "Dunes");
  EXPECT_EQ(lastMessage(), "Joining room Dunes...");
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(u.currentScreen, kScreenChatRooms);

  // Esc on the list leaves the chat server.
  const int before = gChatCalls.disconnects;
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(u.currentScreen, kScreenChatServers);
  EXPECT_GT(gChatCalls.disconnects, before);
}

// A room's user count is shown through its format in the message table.
TEST_F(ChatScreens, ARoomsUserCountIsATranslatedFormat) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"%d", "%d joueurs"}});
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatRooms);
  gNetGame.chatRoomCount = 1;
  std::strcpy(gNetGame.chatRooms[0].name, "Dunes");
  gNetGame.chatRooms[0].topic[0] = 0;
  gNetGame.chatRooms[0].userCount = 4;
  runFrame();
  ASSERT_EQ(u.chatRooms.rowCount, 3);
  queue->drawn.clear();
  runFrame();
  EXPECT_NE(queue->coloured("4 joueurs"), nullptr);
  gNetGame.chatRoomCount = 0;
}

// A server's player count, its unknown mark and a room's user count are
// drawn whole, right-aligned 3 pixels left of the scroll bar, however long
// their translation.
TEST_F(ChatScreens, ALongTranslationOfAPlayerOrUserCountIsShownWhole) {
  const std::string words(67, 'u');
  const struct {
    int screen;
    std::vector<SMessagePair> messages;
    int count;
    std::string shown;
  } cases[] = {
      {kScreenChatServers, {{"?", "keine Angabe vom Server"}}, -1, "keine Angabe vom Server"},
      {kScreenChatServers, {{"%d", "%d Spieler online"}}, 7, "7 Spieler online"},
      {kScreenChatServers, {}, 7, "7"},
      {kScreenChatRooms, {{"%d", "%d " + words}}, 3, "3 " + words},
      {kScreenChatRooms, {}, 3, "3"},
  };
  addServer("irc.one", "One", true);
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatServers);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const ScopedMessageTable table(c.messages);
    gNetGame.chatServers[0].reportedValue = c.count;
    gNetGame.chatRoomCount = 1;
    std::strcpy(gNetGame.chatRooms[0].name, "Dunes");
    gNetGame.chatRooms[0].topic[0] = 0;
    gNetGame.chatRooms[0].userCount = c.count;
    if (u.currentScreen != c.screen) u.gotoScreen(c.screen);
    runFrame();
    ASSERT_EQ(u.currentScreen, c.screen);
    queue->drawn.clear();
    runFrame();
    const CMultiplayerMenuScreen& screen =
        c.screen == kScreenChatServers ? static_cast<const CMultiplayerMenuScreen&>(u.chatServers) : u.chatRooms;
    int sx = 0, sy = 0;
    screen.localToScreen(sx, sy);
    const RecordingQueue::Drawn* d = queue->coloured(c.shown);
    ASSERT_NE(d, nullptr);
    // Right-aligned: the text starts at x - width + 1 (10 pixels a character).
    EXPECT_EQ(d->x, sx + screen.scrollBar.x - 3 - int(c.shown.size()) * 10 + 1);
  }
  gNetGame.chatRoomCount = 0;
}

TEST_F(ChatScreens, ARoomNameMustNotBeEmptyOrStartOrEndWithABlank) {
  CMultiplayerUI& u = buildUI(16);
  runFrame();
  EXPECT_TRUE(u.createRoom.nameField.hasFocus());
  // A pasted name may hold what the field lets nobody type.
  for (const char* bad : {"", " Dunes", "Dunes ", "a,#b", "Dunes#2", "x:y"}) {
    SCOPED_TRACE(std::string("'") + bad + "'");
    u.createRoom.nameField.setText(bad);
    u.createRoom.submit();
    EXPECT_EQ(u.currentScreen, 16);
    EXPECT_TRUE(u.popupMenu.visible);
    EXPECT_EQ(std::string(u.popupMenu.getText()), "Please enter a valid room name.");
    u.closePopupMenuQuietly();
    setModalComponent(nullptr);
    EXPECT_TRUE(u.createRoom.nameField.hasFocus());
  }
  // Only letters, digits, "_", "-", "(", ")" and the blank can be typed; 16 at most.
  u.createRoom.nameField.setText("");
  u.createRoom.setFocus(&u.createRoom.nameField);
  u.createRoom.nameField.beginEditing();
  typeText("My.room#(1)_x-y!zzzzzzzzzzzzz");
  runFrame();
  // The field holds what a room's name may hold: 15 characters.
  EXPECT_STREQ(u.createRoom.nameField.getFieldText(), "Myroom(1)_x-yzz");
  // The description takes any character typed, accented letters too; the
  // name only its own.
  u.createRoom.setFocus(&u.createRoom.descriptionField);
  u.createRoom.descriptionField.beginEditing();
  typeText("Caf\xE9 f\xFCr alle");
  runFrame();
  EXPECT_STREQ(u.createRoom.descriptionField.getFieldText(), "Caf\xE9 f\xFCr alle");
  u.createRoom.nameField.setText("Ab");
  u.createRoom.setFocus(&u.createRoom.nameField);
  u.createRoom.nameField.beginEditing();
  u.createRoom.nameField.cursor = u.createRoom.nameField.anchor = 2;
  typeText("\xE9");
  runFrame();
  EXPECT_STREQ(u.createRoom.nameField.getFieldText(), "Ab") << "no accented letter in a name";
  u.createRoom.nameField.setText("Myroom(1)_x-yzz");
  u.createRoom.descriptionField.setText("Fast trucks only");
  u.createRoom.submit();
  EXPECT_EQ(u.currentScreen, kScreenJoiningRoom);
  EXPECT_EQ(lastMessage(), "Entering room Myroom(1)_x-yzz...");
  EXPECT_STREQ(gChatPendingTopic, "Fast trucks only");
}

// Through the keys: a refused name leaves the name field with the focus, so
// once the message is closed the player types the name again at once.
TEST_F(ChatScreens, AfterARefusedRoomNameTheNameFieldTakesTheTypingAgain) {
  CMultiplayerUI& u = buildUI(kScreenChatRooms);
  runFrame();
  keyPress(kScanEnter);  // <Create a new room>
  runFrame();
  ASSERT_EQ(u.currentScreen, 16);
  typeText(" Dunes");
  keyPress(kScanEnter);
  for (int i = 0; i < 5 && !u.popupMenu.visible; ++i) runFrame();
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_EQ(std::string(u.popupMenu.getText()), "Please enter a valid room name.");
  EXPECT_EQ(u.currentScreen, 16);
  keyPress(kScanEnter);  // OK
  for (int i = 0; i < 5 && u.popupMenu.visible; ++i) runFrame();
  ASSERT_FALSE(u.popupMenu.visible);
  runFrame();
  EXPECT_TRUE(u.createRoom.nameField.hasFocus());
  for (int i = 0; i < 6; ++i) keyPress(kScanBackspace);
  typeText("Dunes");
  keyPress(kScanEnter);
  for (int i = 0; i < 5 && u.currentScreen == 16; ++i) runFrame();
  EXPECT_EQ(u.currentScreen, kScreenJoiningRoom);
  EXPECT_EQ(lastMessage(), "Entering room Dunes...");
}

// A new room whose name the server holds as a locked room asks for the
// password; the password goes with the name just typed, not with a room
// chosen from the list before.
TEST_F(ChatScreens, APasswordAskedForANewRoomGoesWithItsName) {
  // The server's first answer after `answers` is reset asks for the password.
  static int answers;
  answers = 1;
  SMultiplayerNetServices s = multiplayerNet();
  s.updateChatRoomJoin = [](char* m, size_t n) {
    if (answers++ > 0) return 0;
    copyText(m, n, "You must enter a password to join 'Locked'");
    return 4;
  };
  setMultiplayerNetServices(s);
  gNetGame.chatRoomCount = 1;
  std::strcpy(gNetGame.chatRooms[0].name, "Dunes");
  gNetGame.chatRooms[0].topic[0] = 0;
  gNetGame.chatRooms[0].userCount = 2;
  CMultiplayerUI& u = buildUI(kScreenChatRooms);
  runFrame();
  // Dunes chosen first, and its join given up.
  u.chatRooms.selection = 2;
  u.chatRooms.activateItem();
  ASSERT_STREQ(gJoinRoomName, "Dunes");
  keyPress(kScanEsc);
  runFrame();
  ASSERT_EQ(u.currentScreen, kScreenChatRooms);
  answers = 0;
  u.chatRooms.selection = 0;
  u.chatRooms.activateItem();
  runFrame();
  ASSERT_EQ(u.currentScreen, 16);
  typeText("Locked");
  keyPress(kScanEnter);
  for (int i = 0; i < 5 && !u.textEntry.visible; ++i) runFrame();
  ASSERT_TRUE(u.textEntry.visible);
  EXPECT_EQ(u.textEntryKind, 3);
  typeText("sesame");
  keyPress(kScanEnter);
  for (int i = 0; i < 5 && u.textEntry.visible; ++i) runFrame();
  EXPECT_EQ(gChatCalls.joinedRoom, "Locked");
  EXPECT_EQ(gChatCalls.joinedKey, "sesame");
  EXPECT_EQ(u.currentScreen, kScreenJoiningRoom);
}

// ---------------------------------------------------------------- the user list

TEST(PingMeter, SegmentsFollowTheRoundTrip) {
  const struct {
    float seconds;
    int lit;
    uint32_t colour;
  } cases[] = {{0.0f, 4, 0xFF32FF33}, {0.150f, 4, 0xFF32FF33}, {0.151f, 3, 0xFF32CC00}, {0.300f, 3, 0xFF32CC00},
               {0.301f, 2, 0xFFFFCC00}, {0.500f, 2, 0xFFFFCC00}, {0.501f, 1, 0xFFCC0000}, {1.0e30f, 1, 0xFFCC0000},
               {-1.0f, 0, 0xFF404040},  {std::numeric_limits<float>::quiet_NaN(), 0, 0xFF404040}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const SPingMeter m = pingMeterFor(c.seconds);
    EXPECT_EQ(m.lit, c.lit);
    EXPECT_EQ(m.colour, c.colour);
  }
}

TEST_F(ChatScreens, TheGroupedStyleListsAHostTwiceAQuarterLineApartAndCountsEveryUserButLoneAdministrators) {
  // Alice hosts Bob; Admin (alone) and Root (in Alice's game) are administrators; Carol is in no game.
  const int alice = addUser("Alice", 0, kChatUserMe);
  addUser("Bob", alice);
  addUser("Admin", -1, kChatUserAdmin);
  addUser("Root", alice, kChatUserAdmin);
  addUser("Carol");
  CMultiplayerUI& u = buildUI(0);
  CClientListPane& list = u.chatRoom.userList;
  list.buildRows();
  const int lineH = 16;
  ASSERT_EQ(list.rowCount, 6);
  EXPECT_EQ(list.rows[0].kind, 0);
  EXPECT_EQ(list.rows[0].user, alice);
  EXPECT_EQ(list.rows[0].gap, 1);
  EXPECT_EQ(list.rows[0].y, lineH / 3);
  EXPECT_EQ(list.rows[1].kind, 1);
  EXPECT_EQ(list.rows[1].user, alice);
  EXPECT_EQ(list.rows[1].y, list.rows[0].y + lineH + lineH / 4);
  EXPECT_EQ(list.rows[0].groupSize, 3);
  EXPECT_EQ(list.gameCount, 1);
  // Alice, Bob, Root in the game; Carol alone; the lone administrator is left out.
  EXPECT_EQ(list.playerCount, 4);
  EXPECT_EQ(list.rows[4].user, 2);
  EXPECT_EQ(list.rows[4].gap, 1);

  gNetGame.chatClientListFormat = 1;  // games first, then every user
  list.buildRows();
  EXPECT_EQ(list.rowCount, 6);
  EXPECT_EQ(list.rows[0].gap, 0);
  EXPECT_EQ(list.rows[1].gap, 1);
  EXPECT_EQ(list.playerCount, 3);
  gNetGame.chatClientListFormat = 2;  // users first, then the games
  list.buildRows();
  EXPECT_EQ(list.rows[0].kind, 1);
  EXPECT_EQ(list.rows[5].kind, 0);
  EXPECT_EQ(list.rows[5].gap, 1);
}

// The header's player count is the room's users but the administrators
// listed on their own, whatever the list style: a host counts as a player
// once, though the grouped style lists it twice.
TEST_F(ChatScreens, TheHeadersPlayerCountIsTheSameInEveryStyle) {
  const int alice = addUser("Alice");
  gNetGame.chatClients[alice].hostIndex = alice;
  addUser("Bob", alice);
  const int dave = addUser("Dave");
  gNetGame.chatClients[dave].hostIndex = dave;
  addUser("Carol");
  CMultiplayerUI& u = buildUI(0);
  CClientListPane& list = u.chatRoom.userList;
  for (int style = 0; style < 3; ++style) {
    SCOPED_TRACE(style);
    gNetGame.chatClientListFormat = style;
    list.buildRows();
    EXPECT_EQ(list.playerCount, 4);
    EXPECT_EQ(list.gameCount, 2);
  }
  // Three players each hosting alone are three players, not none.
  gNetGame.chatClientCount = 3;  // Alice, Bob, Dave
  gNetGame.chatClients[1].hostIndex = 1;
  gNetGame.chatClientListFormat = 0;
  list.buildRows();
  EXPECT_EQ(list.playerCount, 3);
  EXPECT_EQ(list.gameCount, 3);
}

// A game's row names its host through "%s's game", cut only by the width
// the row leaves it: with the pane as wide as the widest screen mode gives
// it (a third of 4096), a long translation is drawn whole.
TEST_F(ChatScreens, AGameRowKeepsALongTranslationWholeWhenThePaneHoldsIt) {
  const std::string words(100, 'g');
  const ScopedMessageTable table(std::vector<SMessagePair>{{"%s's game", words + " %s"}});
  const int alice = addUser("Alice");
  gNetGame.chatClients[alice].hostIndex = alice;
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  runFrame();
  ASSERT_EQ(u.currentScreen, kScreenChatRoom);
  CClientListPane& list = u.chatRoom.userList;
  list.setBounds(list.x, list.y, 4096 / 3, list.height);
  queue->drawn.clear();
  runFrame();
  EXPECT_NE(queue->coloured(words + " Alice"), nullptr);
}

TEST_F(ChatScreens, TheSelectionFollowsItsUserAfterAReorder) {
  addUser("Alice");
  addUser("Bob");
  addUser("Carol");
  CMultiplayerUI& u = buildUI(0);
  CClientListPane& list = u.chatRoom.userList;
  list.buildRows();
  list.selection = 1;  // Bob
  std::swap(gNetGame.chatClients[0], gNetGame.chatClients[1]);
  std::swap(gNetGame.chatClients[1], gNetGame.chatClients[2]);  // Bob, Carol, Alice
  list.buildRows();
  EXPECT_EQ(list.rows[list.selection].user, 0);
  EXPECT_STREQ(gNetGame.chatClients[list.rows[list.selection].user].nick, "Bob");
}

// Every text of the chat room is shown in the loaded language: the room's
// topic, the game rows' player counts and the brackets around operators'
// and administrators' names.
TEST_F(ChatScreens, TheRoomsTopicAndTheUserListsMarksAreShownTranslated) {
  const ScopedMessageTable table({{"Sand and more sand", "Sable et encore du sable"},
                                  {"%d/%d", "%d von %d"},
                                  {"[%s]", "(%s)"},
                                  {"<%s>", "{%s}"}});
  addUser("Bob", -1, kChatUserOperator);
  addUser("Ann", -1, kChatUserAdmin);
  const int carol = addUser("Carol");
  gNetGame.chatClients[carol].hostIndex = carol;
  gNetGame.chatClients[carol].playerCount = 3;
  gNetGame.chatClientListFormat = 2;  // users first, then the games
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  runFrame();
  ASSERT_EQ(u.currentScreen, kScreenChatRoom);
  queue->drawn.clear();
  runFrame();
  for (const char* shown : {"Sable et encore du sable", "3 von 8", "(Bob)", "{Ann}"}) {
    SCOPED_TRACE(shown);
    EXPECT_NE(queue->coloured(shown), nullptr);
  }
  for (const char* english : {"Sand and more sand", "3/8", "[Bob]", "<Ann>"}) {
    SCOPED_TRACE(english);
    EXPECT_EQ(queue->coloured(english), nullptr);
  }
}

TEST_F(ChatScreens, TwoHundredUsersHostingTwoHundredGamesFillTheFourHundredRows) {
  for (int i = 0; i < kMaxChatClients; ++i) addUser("U", i);
  CMultiplayerUI& u = buildUI(0);
  CClientListPane& list = u.chatRoom.userList;
  for (int style = 0; style < 3; ++style) {
    SCOPED_TRACE(style);
    gNetGame.chatClientListFormat = style;
    list.buildRows();
    EXPECT_EQ(list.rowCount, kClientListRows);
    EXPECT_EQ(list.gameCount, kMaxChatClients);
  }
}

TEST_F(ChatScreens, EachRowKindOpensItsOwnMenu) {
  const int me = addUser("Me", -1, kChatUserMe, 0.0f, 5);
  addUser("Admin", -1, kChatUserAdmin);
  const int other = addUser("Other", -1, 0, 0.1f, 9);
  const int op = addUser("Op", -1, kChatUserOperator | kChatUserBuddy, 0.1f, 10);
  const int host = addUser("Host", -1);
  gNetGame.chatClients[host].hostIndex = host;
  gNetGame.chatClients[host].passworded = 1;
  gNetGame.chatClientListFormat = 2;  // users in table order from row 0
  CMultiplayerUI& u = buildUI(0);
  CClientListPane& list = u.chatRoom.userList;
  list.buildRows();
  auto menuFor = [&](int row) {
    u.closePopupMenuQuietly();
    setModalComponent(nullptr);
    list.selection = row;
    list.openRowMenu();
    return menuEntries();
  };
  EXPECT_EQ(menuFor(1), "Private message=25;Cancel=-2;");
  EXPECT_STREQ(gSelectedNick, "Admin");
  EXPECT_EQ(std::string(u.popupMenu.getText()), "Admin is an Administrator");
  EXPECT_EQ(menuFor(2),
            "Send private message=25;Ignore=26;=-1;Look at Other's GameSpy profile=12;"
            "Request permission to add Other to my buddy list=14;Cancel=-2;");
  EXPECT_EQ(gSelectedProfileId, 9);
  // As a room operator, the operator entries; a buddy is offered removal.
  gNetGame.chatClients[me].flags |= kChatUserOperator;
  EXPECT_EQ(menuFor(3),
            "Send private message=25;Ignore=26;=-1;Look at Op's GameSpy profile=12;"
            "Remove Op from my buddy list=15;=-1;Revoke operator priviledges=7;Kick from the room=8;"
            "Kick and ban from the room=9;Cancel=-2;");
  gNetGame.chatClients[me].flags &= uint8_t(~kChatUserOperator);
  gNetGame.chatClients[me].profileId = 0;
  EXPECT_EQ(menuFor(2), "Send private message=25;Ignore=26;Cancel=-2;");
  // The password-protected game asks for its password (31).
  EXPECT_EQ(menuFor(5), "Yes=31;No=-2;");
  EXPECT_EQ(std::string(u.popupMenu.getText()), "Join Host's game?");
  // Already in a game: a message instead, and the selection stays.
  gNetGame.role = 2;
  menuFor(5);
  EXPECT_EQ(list.selection, 5);
  EXPECT_EQ(std::string(u.popupMenu.getText()), "Can't join - you're already in a game");
  gNetGame.role = 0;
  (void)other;
  (void)op;
}

// The menu on the player's own row is the network menu, about the player's
// own game and account: it leaves no user chosen, not even the one chosen
// before, so what it offers reaches nobody else and nothing goes to the
// player as if to another user.
// What "Resign operator privileges" and a canned phrase asked of the network.
struct SOwnMenuRecord {
  std::string sent;
  std::string operatorChanges;  // "index:on;" per call
};
SOwnMenuRecord gOwnMenu;

void installOwnMenuServices() {
  gOwnMenu = SOwnMenuRecord();
  SMultiplayerNetServices s = multiplayerNet();
  s.findChatClient = [](const char* nick) { return gNetGame.findChatClient(nick); };
  s.setChatOperator = [](int client, bool on) {
    gOwnMenu.operatorChanges += std::to_string(client) + ":" + (on ? "on" : "off") + ";";
  };
  s.sendRoomMessage = [](const char* text) { gOwnMenu.sent += std::string("room: ") + text + ";"; };
  s.sendPrivateMessage = [](const char* nick, const char*, const char* text) {
    gOwnMenu.sent += std::string(nick) + ": " + text + ";";
  };
  setMultiplayerNetServices(s);
}

TEST_F(ChatScreens, ThePlayersOwnRowChoosesNoUserAndItsResignTakesThePlayersOwnStatus) {
  installOwnMenuServices();
  addUser("Bob", -1, kChatUserOperator);
  const int me = addUser("Me", -1, kChatUserMe | kChatUserOperator);
  gNetGame.chatClientListFormat = 2;  // users in table order from row 0
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  runFrame();
  CClientListPane& list = u.chatRoom.userList;
  ASSERT_EQ(list.rowCount, 2);
  auto clickRow = [&](int row) {
    int lx = 0, ly = 0;
    list.localToScreen(lx, ly);
    click(lx + 40, ly + 16 + list.rows[row].y - list.scrollBar.position + 4);
    runFrame(1.0);  // apart from any click before
    EXPECT_EQ(list.selection, row);
    EXPECT_TRUE(u.popupMenu.visible);
  };
  clickRow(0);  // Bob first
  EXPECT_STREQ(gSelectedNick, "Bob");
  keyPress(kScanEsc);
  runFrame();
  runFrame();
  ASSERT_FALSE(u.popupMenu.visible);

  clickRow(1);
  EXPECT_EQ(menuEntries(),
            "Host game=4;Browse detailed game list=3;=-1;Change my nickname=24;Create GameSpy account=21;"
            "Logon GameSpy account=18;=-1;Change room description=30;Change room password=29;"
            "Resign operator privileges=7;=-1;Preferences=49;Cancel=-2;");
  EXPECT_STREQ(gSelectedNick, "");
  EXPECT_STREQ(gSelectedName, "");
  // "Resign operator privileges" takes the player's own operator status,
  // never Bob's, the user chosen before.
  keyPress(kScanEnd);
  keyPress(kScanUp);
  keyPress(kScanUp);
  runFrame();
  ASSERT_EQ(u.popupMenu.selection, 9);
  keyPress(kScanEnter);
  runFrame();
  runFrame();
  EXPECT_FALSE(u.popupMenu.visible);
  EXPECT_EQ(gOwnMenu.operatorChanges, std::to_string(me) + ":off;");
  EXPECT_STREQ(gSelectedNick, "");

  // After Cancel a canned phrase goes to the room.
  clickRow(1);
  keyPress(kScanEsc);
  runFrame();
  runFrame();
  ASSERT_FALSE(u.popupMenu.visible);
  ASSERT_GT(gChatPhraseGroups[0].count, 0);
  u.actOnCommand(60);  // the first "General" phrase
  EXPECT_EQ(gOwnMenu.sent, std::string("room: ") + gChatPhraseGroups[0].phrase[0] + ";");
}

TEST_F(ChatScreens, ResignFromTheOptionsButtonTakesThePlayersOwnStatusAndPhrasesStillGoToTheRoom) {
  installOwnMenuServices();
  addUser("Bob", -1, kChatUserOperator);
  const int me = addUser("Me", -1, kChatUserMe | kChatUserOperator);
  gNetGame.chatClientListFormat = 2;  // users in table order from row 0
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  runFrame();
  // Bob's row chosen first, then the Options button.
  CClientListPane& list = u.chatRoom.userList;
  ASSERT_EQ(list.rowCount, 2);
  int lx = 0, ly = 0;
  list.localToScreen(lx, ly);
  click(lx + 40, ly + 16 + list.rows[0].y - list.scrollBar.position + 4);
  runFrame(1.0);
  ASSERT_STREQ(gSelectedNick, "Bob");
  keyPress(kScanEsc);
  runFrame();
  runFrame();
  ASSERT_FALSE(u.popupMenu.visible);

  CTextButton3D& options = u.chatRoom.optionsButton;
  int bx = 0, by = 0;
  options.localToScreen(bx, by);
  click(bx + options.width / 2, by + options.height / 2);
  runFrame(1.0);
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "You are not in a game");
  EXPECT_STREQ(gSelectedNick, "");
  int resign = -1;
  for (int i = 0; i < u.popupMenu.getCount(); ++i)
    if (u.popupMenu.getEntryValue(i) == 7) resign = i;
  ASSERT_EQ(resign, 9);
  EXPECT_STREQ(u.popupMenu.getEntryText(resign), "Resign operator privileges");
  keyPress(kScanEnd);  // Cancel, then up to Resign over the separators
  keyPress(kScanUp);
  keyPress(kScanUp);
  runFrame();
  ASSERT_EQ(u.popupMenu.selection, resign);
  keyPress(kScanEnter);
  runFrame();
  runFrame();
  EXPECT_FALSE(u.popupMenu.visible);
  EXPECT_EQ(gOwnMenu.operatorChanges, std::to_string(me) + ":off;");
  EXPECT_STREQ(gSelectedNick, "");
  ASSERT_GT(gChatPhraseGroups[0].count, 0);
  u.actOnCommand(60);
  EXPECT_EQ(gOwnMenu.sent, std::string("room: ") + gChatPhraseGroups[0].phrase[0] + ";");
}

TEST_F(ChatScreens, TheStaffShortcutNeedsOperatorStatusAndThePrefixAtTheStart) {
  addUser("Me", -1, kChatUserMe);
  addUser("Rude");
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  CClientListPane& list = u.chatRoom.userList;
  runFrame();
  int lx = 0, ly = 0;
  list.localToScreen(lx, ly);
  const int rowY = ly + 16 + list.rows[1].y - list.scrollBar.position + 4;
  const struct {
    int oper;
    const char* profile;
    bool kicked;
  } cases[] = {{1, "klm_Staff", true}, {1, "Staff_KLM_", false}, {0, "KLM_Staff", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    gIsIrcOperator = c.oper;
    std::strcpy(gRace.profiles[0].name, c.profile);
    gSelectedNick[0] = 0;
    SMouseEvent e;
    int ox = 0, oy = 0;
    list.parent->localToScreen(ox, oy);
    initMouseEvent(e, &list, kMouseDrag, 0, kMouseRight, lx + 40 - ox, rowY - oy, 0);
    list.onMouse(e);
    EXPECT_EQ(list.selection, 1);
    EXPECT_EQ(std::string(gSelectedNick) == "Rude", c.kicked);
  }
}

// ---------------------------------------------------------------- the chat room and the tabs

TEST_F(ChatScreens, ANarrowRoomGivesTheUserListItsLeastWidth) {
  CMultiplayerUI& u = buildUI(0);
  u.chatRoom.setBounds(8, 32, 600, 400);
  u.chatRoom.layout();
  EXPECT_EQ(u.chatRoom.userList.width, 220);
  EXPECT_EQ(u.chatRoom.userList.x, 600 - 220);
  EXPECT_EQ(u.chatRoom.hostButton.x, 600 - 220);
  EXPECT_EQ(u.chatRoom.hostButton.height, 20);  // five quarter lines
  EXPECT_EQ(u.chatRoom.userList.y, 20 + 4);
  EXPECT_EQ(u.chatRoom.userList.height, 400 - 16 - 20 - 4);
}

TEST_F(ChatScreens, EscOffersTheOnlyOperatorsLeaveAndHostAndJoinWaitWhileInAGame) {
  const int me = addUser("Me", -1, kChatUserMe | kChatUserOperator);
  addUser("Other");
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  runFrame();
  EXPECT_EQ(u.chatRoom.hostButton.enabled, 1);
  const struct {
    int role;
    bool onlyOperator;
    const char* title;
    const char* first;
    int value;
  } cases[] = {
      {0, true, "Leave the room?", "Yes", 11},
      {0, false, "Leave the room?", "Yes", 10},
      {1, false, "You are hosting a game", "Terminate game and leave the room", 10},
      {2, true, "You are joined in a game", "Quit game and leave the room", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    gNetGame.role = c.role;
    gNetGame.chatClients[1].flags = c.onlyOperator ? 0 : kChatUserOperator;
    u.closePopupMenuQuietly();
    setModalComponent(nullptr);
    runFrame();
    EXPECT_EQ(u.chatRoom.hostButton.enabled, c.role == 0 ? 1 : 0);
    EXPECT_EQ(u.chatRoom.joinButton.enabled, c.role == 0 ? 1 : 0);
    keyPress(kScanEsc);
    runFrame();
    ASSERT_TRUE(u.popupMenu.visible);
    EXPECT_EQ(std::string(u.popupMenu.getText()), c.title);
    EXPECT_STREQ(u.popupMenu.getEntryText(0), c.first);
    EXPECT_EQ(u.popupMenu.getEntryValue(0), c.value);
  }
  gNetGame.role = 0;
  (void)me;
}

TEST_F(ChatScreens, TabMovesBetweenAnEmptyChatLineAndTheUserList) {
  addUser("Me", -1, kChatUserMe);
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  runFrame();
  SKeyEvent tab{};
  tab.type = kKeyDown;
  tab.code = kScanTab;
  u.chatLine.visible = 1;
  u.setFocus(&u.chatRoom);
  u.chatRoom.setFocus(&u.chatRoom.userList);
  EXPECT_EQ(u.chatRoom.onKey(tab), 1);
  EXPECT_TRUE(u.chatLine.hasFocus());
  EXPECT_EQ(u.chatLine.editing, 1);
  EXPECT_EQ(u.chatRoom.onKey(tab), 1);
  EXPECT_TRUE(u.chatRoom.userList.hasFocus());
  // With text being typed the chat line keeps the key; Ctrl+Tab is the tab bar's.
  u.setFocus(&u.chatLine);
  u.chatLine.beginEditing();
  u.chatLine.setText("hi");
  EXPECT_EQ(u.chatRoom.onKey(tab), 0);
  EXPECT_TRUE(u.chatLine.hasFocus());
  tab.modifiers = kModLeftCtrl;
  u.chatLine.setText("");
  EXPECT_EQ(u.chatRoom.onKey(tab), 0);
}

// Typing opens the chat line; Enter sends it and Esc clears it, and either way
// the line hides: the arrows then belong to the user list again.
TEST_F(ChatScreens, OnceTheChatLineIsSentOrClearedTheArrowsMoveTheUserList) {
  static std::string sent;
  sent.clear();
  SMultiplayerNetServices s = multiplayerNet();
  s.sendRoomMessage = [](const char* text) { sent += std::string(text) + ";"; };
  setMultiplayerNetServices(s);
  addUser("Me", -1, kChatUserMe);
  addUser("Bob");
  addUser("Carol");
  addUser("Dave");
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  runFrame();
  CClientListPane& list = u.chatRoom.userList;
  ASSERT_GE(list.rowCount, 4);
  const struct {
    int key;
    const char* sent;
  } cases[] = {{kScanEnter, "hi;"}, {kScanEsc, "hi;"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    typeText("hi");
    runFrame();
    ASSERT_TRUE(u.chatLine.visible);
    ASSERT_TRUE(u.chatLine.hasFocus());
    keyPress(c.key);
    runFrame();
    runFrame();
    EXPECT_FALSE(u.chatLine.visible);
    EXPECT_EQ(sent, c.sent);
    EXPECT_FALSE(u.popupMenu.visible);
    const int start = list.selection;
    keyPress(kScanDown);
    runFrame();
    EXPECT_EQ(list.selection, start + 1);
    keyPress(kScanDown);
    runFrame();
    EXPECT_EQ(list.selection, start + 2);
    keyPress(kScanUp);
    runFrame();
    EXPECT_EQ(list.selection, start + 1);
    keyPress(kScanHome);
    runFrame();
    EXPECT_EQ(list.selection, 0);
  }
}

// Only the current tab's label has the drop shadow, even when that label is
// translated to nothing.
TEST_F(ChatScreens, OnlyTheCurrentTabsLabelIsShadowedEvenWhenItIsEmpty) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"Chat", ""}});
  RecordingQueue* queue = recordScreenTexts();
  CMultiplayerUI& u = buildUI(kScreenChatRoom);
  runFrame();
  ASSERT_EQ(u.tabBar.currentTab, 0);
  queue->drawn.clear();
  runFrame();
  for (const char* label : {"Race", "GSpy", "File"}) {
    SCOPED_TRACE(label);
    int drawn = 0;
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == label) ++drawn;
    EXPECT_EQ(drawn, 1) << "drawn once, without a shadow pass";
  }
}

TEST_F(ChatScreens, TheTabBarShowsOnTheInternetScreensAndCtrlTabWraps) {
  CMultiplayerUI& u = buildUI(0);
  struct {
    int screen;
    int tab;
  } const table[] = {{10, 0}, {12, 0}, {15, 0}, {18, 0}, {20, 1}, {21, 1}, {23, 1}, {5, 2}, {22, 2}, {24, 3}};
  for (const auto& t : table) {
    SCOPED_TRACE(t.screen);
    u.currentScreen = t.screen;
    u.tabBar.sync();
    EXPECT_EQ(u.tabBar.currentTab, t.tab);
    EXPECT_EQ(u.tabBar.visible, 1);
  }
  for (int hidden : {3, 4, 6, 7, 8, 9, 11, 13, 14, 16, 17, 19, 25, 26, 27}) {
    SCOPED_TRACE(hidden);
    u.currentScreen = hidden;
    u.tabBar.sync();
    EXPECT_EQ(u.tabBar.currentTab, -1);
    EXPECT_EQ(u.tabBar.visible, 0);
  }
  gLanMode = 1;
  u.currentScreen = kScreenGameRoom;
  u.tabBar.sync();
  EXPECT_EQ(u.tabBar.visible, 0);
  EXPECT_EQ(u.tabBar.tabs[0].enabled, 0);
  EXPECT_EQ(u.tabBar.tabs[1].enabled, 1);
  gLanMode = 0;
  u.tabBar.sync();
  // Spans: four tabs 4 pixels apart over the bar.
  EXPECT_EQ(u.tabBar.tabs[0].left, u.tabBar.x);
  EXPECT_EQ(u.tabBar.tabs[3].right, u.tabBar.x + u.tabBar.width);

  u.currentScreen = 24;
  u.tabBar.sync();
  u.tabBar.nextTab(1);
  EXPECT_EQ(u.tabBar.currentTab, 0);
  u.tabBar.nextTab(-1);
  EXPECT_EQ(u.tabBar.currentTab, 3);
  EXPECT_EQ(u.currentScreen, 24);
}

}  // namespace
