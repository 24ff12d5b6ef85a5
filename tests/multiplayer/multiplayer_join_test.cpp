// The joining screen's polling against the real network game on loopback:
// a scripted server refuses the join for each of its reasons (3 to 7) or
// accepts it, and the front end posts what happened and moves on: back to
// the screen the join started from, to the game password question, or into
// the game room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "multiplayer/multiplayer_support.h"
#include "net/net_protocol_support.h"
#include "net/net_search.h"

namespace {

using nettest::ScriptedPeer;

class MultiplayerJoin : public MultiplayerBench {
 protected:
  void SetUp() override {
    MultiplayerBench::SetUp();
    resolver.localName = nettest::localIsLoopback;
    setHostResolver(&resolver);
    nettest::fake().reset();
    nettest::fake().localNames = {"Hostess"};
    nettest::fake().localTrucks = {0};
    nettest::fake().trucks = {{"pickup.trk", "Pickup", 1, 0x100}};
    setNetGameServices(nettest::fakeServices());
    setNetGameHooks(netProtocolHooks());
    resetNetClock();
    gNetGame.leaveGame(false);
    gNetGame.setGamePassword(nullptr);
    ASSERT_TRUE(gUdpSocket.createUdp());
    ASSERT_TRUE(gUdpSocket.bind(0));
    ASSERT_TRUE(gUdpSocket.setNonBlocking(0));
    IpAddrPort local;
    ASSERT_TRUE(gUdpSocket.getLocalAddress(local));
    game.set(nettest::loopback(), local.port);
    gLocalAddr = game;
    gNetGame.linkState = 2;
  }
  void TearDown() override {
    destroyUI();
    gNetGame.leaveGame(false);
    gNetGame.linkState = 0;
    gNetGame.setGamePassword(nullptr);
    gUdpSocket.close();
    gLocalAddr = IpAddrPort{IpAddr{}, 7647};
    setNetGameHooks(SNetGameHooks());
    setNetGameServices(SNetGameServices());
    setHostResolver(nullptr);
    nettest::fake().reset();
    MultiplayerBench::TearDown();
  }
  // The game list, then the join of the peer's game (command 2) as the list does it.
  void startJoin(ScriptedPeer& server) {
    CMultiplayerUI& u = buildUI(kScreenGameList);
    gJoinAddress = server.address();
    gSelectedNick[0] = 0;
    u.actOnCommand(2);
    ASSERT_EQ(u.currentScreen, kScreenJoiningGame);
    runFrame(0.02);
  }
  static bool posted(const char* text) {
    for (int i = 0; i < gGameMessages.getCount(); ++i)
      if (std::string(gGameMessages.getMessage(i)->text) == text) return true;
    return false;
  }

  SHostResolver resolver;
  IpAddrPort game;
};

TEST_F(MultiplayerJoin, EachRefusalIsPostedAndLeadsBack) {
  struct Case {
    int reason;
    const char* text;
    int entryKind;  // the password question, 0 none
  };
  const Case cases[] = {{kJoinNotServer, "Can't join this game - there is not a game hosted anymore", 0},
                        {kJoinNoRoom, "Can't join this game - the game is full", 0},
                        {kJoinLateNotAllowed, "Can't join this game - the game has already started", 0},
                        {kJoinWrongProtocol, "Can't join this game - game protocol mismatch", 0},
                        {kJoinWrongPassword, "Can't join this game - password required", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScriptedPeer server(game);
    ASSERT_NO_FATAL_FAILURE(startJoin(server));
    SNetPacket refusal;
    buildJoinRefusal(refusal, c.reason, currentGamePasswordCheck());
    server.send(refusal);
    runFrame(0.02);
    runFrame(0.02);
    CMultiplayerUI& u = ui();
    EXPECT_TRUE(posted(c.text));
    EXPECT_EQ(u.currentScreen, kScreenGameList);
    EXPECT_EQ(u.textEntry.visible != 0, c.entryKind != 0);
    EXPECT_EQ(u.textEntryKind, c.entryKind);
    destroyUI();
    gGameMessages.clear();
  }
}

// The link lost while the join waits: the network game's own text is posted,
// no refusal with it, and the screen goes back to where the join began.
TEST_F(MultiplayerJoin, ALostLinkPostsItsTextAloneAndLeadsBack) {
  ScriptedPeer server(game);
  ASSERT_NO_FATAL_FAILURE(startJoin(server));
  ASSERT_EQ(ui().currentScreen, kScreenJoiningGame);
  gGameMessages.clear();
  gNetGame.linkState = 0;
  runFrame(0.02);
  std::vector<std::string> texts;
  for (int i = 0; i < gGameMessages.getCount(); ++i) texts.push_back(gGameMessages.getMessage(i)->text);
  EXPECT_EQ(texts, std::vector<std::string>{"Disconnected from Internet"});
  EXPECT_EQ(ui().currentScreen, kScreenGameList);
  EXPECT_EQ(gNetGame.role, 0);
}

TEST_F(MultiplayerJoin, AWrongPasswordAsksAgainAndTheAnswerJoinsAgain) {
  gNetGame.setGamePassword("letmein");
  ScriptedPeer server(game);
  ASSERT_NO_FATAL_FAILURE(startJoin(server));
  SNetPacket refusal;
  buildJoinRefusal(refusal, kJoinWrongPassword, currentGamePasswordCheck());
  server.send(refusal);
  runFrame(0.02);
  runFrame(0.02);
  CMultiplayerUI& u = ui();
  EXPECT_TRUE(posted("Can't join this game - incorrect password"));
  ASSERT_TRUE(u.textEntry.visible);
  EXPECT_STREQ(u.textEntry.getText(), "Incorrect game password");
  EXPECT_EQ(u.textEntry.field.editMode, kEditHidden);
  u.textEntry.field.setText("opensesame");
  u.textEntry.result = 1;
  runFrame(0.02);
  EXPECT_STREQ(gNetGame.getGamePassword(), "opensesame");
  EXPECT_EQ(u.currentScreen, kScreenJoiningGame);
  server.collect();
  EXPECT_FALSE(server.take(kNetJoinRequest).empty()) << "the join is asked again";
}

TEST_F(MultiplayerJoin, ATypedAddressJoinsAndEscOnTheWaitAbandonsTheJoin) {
  ScriptedPeer server(game);
  char typed[kIpPortTextSize];
  formatIpPort(server.address(), typed, sizeof typed);
  CMultiplayerUI& u = buildUI(kScreenGameList);
  std::strcpy(gSelectedNick, "Someone");
  u.gotoScreen(11);
  typeText(typed);
  runFrame(0.02);
  ASSERT_STREQ(u.directJoin.addressField.getFieldText(), typed);
  keyPress(kScanEnter);  // OK is the default button
  for (int i = 0; i < 3 && u.currentScreen == 11; ++i) runFrame(0.06);
  EXPECT_EQ(u.currentScreen, kScreenJoiningGame);
  EXPECT_EQ(gJoinAddress, server.address());
  EXPECT_STREQ(gSelectedNick, "") << "no knock for a typed address";
  EXPECT_EQ(gNetGame.role, 2);
  server.collect();
  EXPECT_FALSE(server.take(kNetJoinRequest).empty()) << "the join is asked";
  // Esc on the wait: posted, the join given up, and on towards the chat room
  // (without a chat server, the chat server list).
  keyPress(kScanEsc);
  runFrame(0.02);
  EXPECT_TRUE(posted("Canceled attempt to join game."));
  EXPECT_EQ(gNetGame.role, 0);
  EXPECT_EQ(u.currentScreen, kScreenChatServers);
}

TEST_F(MultiplayerJoin, AFullGameOfTheLanListCanStillBeChosen) {
  ScriptedPeer server(game);
  CMultiplayerUI& u = buildUI(kScreenGameList);
  gLanMode = 1;
  const int index = addServerSearchEntry();
  SServerSearchEntry& found = *serverSearchEntry(index);
  std::strcpy(found.info.hostName, "Hostess");
  found.info.players = found.info.maxPlayers = 4;
  found.address = server.address();
  std::strcpy(gSelectedNick, "stale");
  u.gameList.buildRows();
  ASSERT_EQ(u.gameList.rowCount, 3);
  u.gameList.selection = 2;
  u.gameList.activateItem();
  EXPECT_EQ(u.currentScreen, kScreenJoiningGame);
  EXPECT_EQ(gJoinAddress, server.address());
  EXPECT_STREQ(gSelectedNick, "");
  runFrame(0.02);
  server.collect();
  EXPECT_FALSE(server.take(kNetJoinRequest).empty()) << "the host decides";
  gNetGame.closeServerSearch();
  gLanMode = 0;
}

}  // namespace
