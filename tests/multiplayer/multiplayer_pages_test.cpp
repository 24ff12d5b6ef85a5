// The multiplayer front end's wait pages as the network game uses them:
// their texts, and when each ends the wait.
#include "multiplayer/multiplayer_pages.h"
#include "multiplayer/multiplayer_game.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/system/input_state.h"
#include "net/net_game.h"

namespace {

std::string pageLine(int index) { return lastWaitPageLine(index); }

class WaitPages : public ::testing::Test {
 protected:
  void TearDown() override {
    setWaitPagesCancelled(false);
    gKeyDown[1] = 0;
    gNetGame.playerCount = 0;
    gNetGame.connectionCount = 0;
  }
};

TEST_F(WaitPages, TheLeavePagesCountDownAndEndAfterTenSeconds) {
  struct Case {
    float seconds;
    const char* countdown;
    bool goesOn;
  };
  const Case cases[] = {{0.0f, "Timeout in 10 seconds...", true},
                        {3.2f, "Timeout in 7 seconds...", true},
                        {10.0f, "Timeout in 0 seconds...", true},
                        {10.01f, "Timeout in 0 seconds...", false},
                        {25.0f, "Timeout in 0 seconds...", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(drawLeaveServerScreen(c.seconds), c.goesOn);
    ASSERT_EQ(lastWaitPageLineCount(), 2);
    EXPECT_EQ(pageLine(0), "Disconnecting from server.");
    EXPECT_EQ(pageLine(1), c.countdown);
    EXPECT_EQ(drawLeaveClientsScreen(c.seconds), c.goesOn);
    EXPECT_EQ(pageLine(0), "Disconnecting from clients.");
  }
}

TEST_F(WaitPages, EscOrATestsRequestEndsEveryWait) {
  EXPECT_TRUE(drawSyncWaitScreen(3));
  EXPECT_EQ(pageLine(0), "Waiting on sync code 3 from server...");
  gKeyDown[1] = 1;  // Esc held
  EXPECT_FALSE(drawSyncWaitScreen(3));
  EXPECT_FALSE(drawLeaveServerScreen(1.0f));
  gKeyDown[1] = 0;
  setWaitPagesCancelled(true);
  EXPECT_FALSE(drawSyncStageScreen(2));
  EXPECT_FALSE(drawLeaveClientsScreen(1.0f));
  setWaitPagesCancelled(false);
  EXPECT_TRUE(drawSyncStageScreen(2));
  multiplayerGame();  // returns at once
}

TEST_F(WaitPages, TheStagePageShowsEachPlayersState) {
  CNetGame& game = gNetGame;
  game.connectionCount = 4;
  const uint8_t kinds[] = {0, 0, 1, 2};
  const int codes[] = {2, 1, 0, 0};
  const char* names[] = {"Anna", "Bert", "Cleo", "Dave"};
  for (int i = 0; i < 4; ++i) {
    game.connections[i].kind = kinds[i];
    game.connections[i].syncCode = codes[i];
    game.players[i] = SNetPlayer();
    std::strcpy(game.players[i].state.name, names[i]);
    game.players[i].state.connection = uint8_t(i);
  }
  game.playerCount = 4;
  EXPECT_TRUE(drawSyncStageScreen(2));
  ASSERT_EQ(lastWaitPageLineCount(), 5);
  EXPECT_EQ(pageLine(0), "Syncing stage 2.");
  EXPECT_EQ(pageLine(1), "Anna: OK, stage 2");
  EXPECT_EQ(pageLine(2), "Bert: Waiting, stage 1");
  EXPECT_EQ(pageLine(3), "Cleo: Dropped");
  EXPECT_EQ(pageLine(4), "Dave: Joined late");
}

}  // namespace
