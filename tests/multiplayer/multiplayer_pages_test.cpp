// The multiplayer front end's wait pages as the network game uses them:
// their texts and places, and when each ends the wait. A screen with a font
// of 6 x 10 pixels; Esc pressed as the key table's latch.
#include "multiplayer/multiplayer_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/system/input_state.h"
#include "net/net_game.h"
#include "race/race_loop.h"
#include "render/soft_frame_fixture.h"
#include "ui/fonts.h"
#include "ui/ui_fixture.h"

namespace {

// Checks the lines the wait pages last drew and the bool each draw call returns, true while the
// wait goes on and false once it ends. The fixture sets up a 640 x 480 frame, a fixed font and
// empty key tables; the tests then fill gNetGame directly, call a draw function and read its lines
// back by index. The pages work from globals such as gOSFont, gKeyDown, gNetGame and gRaceEndCode,
// so the teardown puts them back for the next test. The recorded lines belong to the latest page,
// so a text must be checked before another page is drawn.
std::string pageLine(int index) { return lastWaitPageLine(index); }

class WaitPages : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = std::make_unique<SoftFrame>(640, 480, 32);
    makeFixedFont(font, 5, 10);
    // The fixture's font is destroyed with the test, so the earlier pointer is kept for TearDown;
    // without that gOSFont would dangle.
    savedFont = gOSFont;
    gOSFont = &font;
    clearKeyTables();
  }
  void TearDown() override {
    // A cancel request left standing would end the waits of later tests.
    setWaitPagesCancelled(false);
    clearKeyTables();
    gOSFont = savedFont;
    gNetGame.playerCount = 0;
    gNetGame.connectionCount = 0;
    gNetGame.myConnection = -1;
    gRaceEndCode = 0;
    frame.reset();
  }
  // Sets only the latch, which a page that tests Esc consumes, so each expected end of a wait
  // needs its own press.
  static void pressEsc() { gKeyDown[1] = 1; }
  // Players named after their connections; kinds and sync codes per connection.
  static void makePlayers(int count, const uint8_t* kinds, const int* codes, const char* const* names) {
    CNetGame& game = gNetGame;
    game.connectionCount = count;
    for (int i = 0; i < count; ++i) {
      // The whole record is replaced first, so flags such as resultsAcked cannot carry over from
      // an earlier test.
      game.connections[i] = SNetConnection();
      game.connections[i].kind = kinds[i];
      game.connections[i].syncCode = codes ? codes[i] : 0;
      game.players[i] = SNetPlayer();
      std::strcpy(game.players[i].state.name, names[i]);
      // Player i sits on connection i, so one index serves both arrays in the tests.
      game.players[i].state.connection = uint8_t(i);
    }
    game.playerCount = count;
  }

  std::unique_ptr<SoftFrame> frame;
  CBitFont font;
  CBitFont* savedFont = nullptr;
};

TEST_F(WaitPages, TheDisconnectPagesCountDownAndEndPastTenSeconds) {
  struct Case {
    float seconds;
    const char* countdown;  // null: the page ends without drawing
  };
  // The number is 11 less the seconds with the fraction dropped: 3.2 leaves 7.8 and shows 7, 9.99
  // leaves 1.01 and shows 1. Exactly 10.0 still draws; 10.01 ends the page.
  const Case cases[] = {{0.0f, "Timeout in 11 seconds..."}, {3.2f, "Timeout in 7 seconds..."},
                        {9.99f, "Timeout in 1 seconds..."},  {10.0f, "Timeout in 1 seconds..."},
                        {10.01f, nullptr},                     {25.0f, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(drawDisconnectServerScreen(c.seconds), c.countdown != nullptr);
    if (!c.countdown) {
      // The case before drew two lines, so a count of 0 shows that an ending page also clears the
      // record.
      EXPECT_EQ(lastWaitPageLineCount(), 0);
      EXPECT_FALSE(drawDisconnectClientsScreen(c.seconds));
      continue;
    }
    ASSERT_EQ(lastWaitPageLineCount(), 2);
    EXPECT_EQ(pageLine(0), "Disconnecting from server.");
    EXPECT_EQ(pageLine(1), c.countdown);
    EXPECT_TRUE(drawDisconnectClientsScreen(c.seconds));
    EXPECT_EQ(pageLine(0), "Disconnecting from clients.");
    EXPECT_EQ(pageLine(1), c.countdown);
  }
  // Esc does not shorten them.
  pressEsc();
  EXPECT_TRUE(drawDisconnectServerScreen(1.0f));
  EXPECT_TRUE(drawDisconnectClientsScreen(1.0f));
}

TEST_F(WaitPages, TheClientsPageListsTheConnectionsStillThere) {
  const uint8_t kinds[] = {0, 0, 1, 0};
  const char* names[] = {"Me", "Bert", "Cleo", "Dave"};
  makePlayers(4, kinds, nullptr, names);
  // Connection 0 is this machine's own, so "Me" is not waited on; Cleo's kind 1 marks a dropped
  // connection and is left out too.
  gNetGame.myConnection = 0;
  ASSERT_TRUE(drawDisconnectClientsScreen(2.0f));
  ASSERT_EQ(lastWaitPageLineCount(), 5);
  EXPECT_EQ(pageLine(2), "Waiting on:");
  EXPECT_EQ(pageLine(3), "Bert");
  EXPECT_EQ(pageLine(4), "Dave");
}

TEST_F(WaitPages, EscOrATestsRequestEndsTheWaitsThatTestIt) {
  EXPECT_TRUE(drawSyncCodeWaitScreen(3));
  EXPECT_EQ(pageLine(0), "Waiting on sync code 3 from server...");
  pressEsc();
  EXPECT_FALSE(drawSyncCodeWaitScreen(3));
  // The press was consumed.
  EXPECT_TRUE(drawSyncCodeWaitScreen(3));
  // Each page must consume its own press, or the next page's first call would return false.
  for (bool (*page)() : {drawCollectScoresScreen, drawDistributeScoresScreen, drawWaitResultsScreen}) {
    EXPECT_TRUE(page());
    pressEsc();
    EXPECT_FALSE(page());
  }
  setWaitPagesCancelled(true);
  EXPECT_FALSE(drawSyncStageScreen(2));
  setWaitPagesCancelled(false);
  EXPECT_TRUE(drawSyncStageScreen(2));
}

// Before the results pages the keys are flushed and the front end's hook
// runs once; a wait page then sees no Esc pressed earlier.
int gResultsHookCalls = 0;
TEST_F(WaitPages, TheResultsPagesBeginWithFlushedKeysAndTheFrontEndsHook) {
  gResultsHookCalls = 0;
  setNetResultsPagesHook([] {
    ++gResultsHookCalls;
    return 0;
  });
  pressEsc();
  beginNetResultsPages();
  // Removed before the second beginNetResultsPages, so the count has to stay at 1.
  setNetResultsPagesHook(nullptr);
  EXPECT_EQ(gResultsHookCalls, 1);
  EXPECT_TRUE(drawWaitResultsScreen()) << "the Esc pressed before was flushed";
  beginNetResultsPages();  // without a hook
  EXPECT_EQ(gResultsHookCalls, 1);
}

TEST_F(WaitPages, WithoutAFontTheWaitGoesOnUndrawn) {
  gOSFont = nullptr;
  EXPECT_TRUE(drawSyncStageScreen(1));
  EXPECT_TRUE(drawCollectScoresScreen());
  EXPECT_EQ(lastWaitPageLineCount(), 0);
}

TEST_F(WaitPages, TheStagePageShowsEachPlayersConnectionState) {
  const uint8_t kinds[] = {0, 0, 1, 2, 0};
  // Against stage 3, codes 2 and 1 are still waiting and 4 is past it. For Cleo and Dave the
  // connection's kind decides the text, not their code 0.
  const int codes[] = {2, 1, 0, 0, 4};
  const char* names[] = {"Anna", "Bert", "Cleo", "Dave", "Emil"};
  makePlayers(5, kinds, codes, names);
  EXPECT_TRUE(drawSyncStageScreen(3));
  // The title, then a name and a state per player.
  ASSERT_EQ(lastWaitPageLineCount(), 11);
  EXPECT_EQ(pageLine(0), "Syncing stage 3.");
  const char* expected[] = {"Anna", "Waiting, stage 2", "Bert", "Waiting, stage 1", "Cleo", "Dropped",
                            "Dave", "Joined late",      "Emil", "OK, stage 4"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(pageLine(1 + i), expected[i]) << i;
}

TEST_F(WaitPages, TheScorePagesListOnlyPlayersStillAwaited) {
  const uint8_t kinds[] = {0, 0, 1, 0};
  const char* names[] = {"Host", "Bert", "Cleo", "Dave"};
  makePlayers(4, kinds, nullptr, names);
  // A nonzero status takes the host off the list of awaited players.
  gNetGame.players[0].scoreStatus = 1;
  gNetGame.players[1].scoreStatus = 0;
  gNetGame.players[2].scoreStatus = 0;  // dropped: never listed
  gNetGame.players[3].scoreStatus = 0;
  gRaceEndCode = kRaceFinished;
  ASSERT_TRUE(drawCollectScoresScreen());
  ASSERT_EQ(lastWaitPageLineCount(), 4);
  EXPECT_EQ(pageLine(0), "Collecting scores.");
  EXPECT_EQ(pageLine(1), "Waiting on these players:");
  EXPECT_EQ(pageLine(2), "Bert");
  EXPECT_EQ(pageLine(3), "Dave");

  // This page goes by the connection's acknowledgement, not by scoreStatus: Dave's status is still
  // 0, yet he leaves the list, and only Bert remains.
  gNetGame.connections[0].resultsAcked = 1;
  gNetGame.connections[3].resultsAcked = 1;
  ASSERT_TRUE(drawDistributeScoresScreen());
  ASSERT_EQ(lastWaitPageLineCount(), 3);
  EXPECT_EQ(pageLine(0), "Distributing scores.");
  EXPECT_EQ(pageLine(2), "Bert");

  struct Case {
    int endCode;
    const char* collect;
    const char* wait;
  };
  const Case cases[] = {
      {kRaceNotStarted, "Collecting scores.", "Waiting on results from server.  Press ESC to give up"},
      {kRaceFinished, "Collecting scores.", "Waiting on results from server.  Press ESC to give up"},
      {kRaceLeft, "Notifying clients.", "Please wait.  Press ESC to give up"},
      {kRaceHostEnded, "Notifying clients.", "Server terminated game early.  Returning to lobby.  Press ESC to give up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endCode);
    gRaceEndCode = c.endCode;
    // The return value is ignored, since only the title depends on the end code here.
    drawCollectScoresScreen();
    EXPECT_EQ(pageLine(0), c.collect);
    drawWaitResultsScreen();
    EXPECT_EQ(pageLine(0), c.wait);
  }
}

}  // namespace
