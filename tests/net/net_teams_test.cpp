// Teams and the starting grid of a hosted game's lobby.
#include "net_protocol_support.h"

namespace nettest {
namespace {

class NetGridTest : public NetProtocolTest {
 protected:
  // The host's player and two computer players, drivers 0, 1 and 2 of the last race.
  void hostThree() {
    host();
    gNetGame.addBot("BotRacer 1");
    gNetGame.addBot("BotRacer 2");
    ASSERT_EQ(gNetGame.playerCount, 3);
    for (int i = 0; i < 3; ++i) gNetGame.players[i].driverIndex = i;
  }
  std::vector<int> slots() const {
    std::vector<int> out;
    for (int i = 0; i < gNetGame.playerCount; ++i) out.push_back(gNetGame.players[i].state.gridSlot);
    return out;
  }
};

TEST_F(NetGridTest, FinishPositionRulesPutPlayersWithoutAPlaceLast) {
  hostThree();
  fake().places = {2, 0, 1};  // the second player has no place
  struct SCase {
    int rule;
    std::vector<int> slots;
  } cases[] = {{0, {1, 2, 0}}, {1, {0, 2, 1}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.rule);
    gNetGame.gridOrder = c.rule;
    computeGridOrder(gNetGame);
    EXPECT_EQ(slots(), c.slots);
  }
}

TEST_F(NetGridTest, RandomRuleGivesAPermutation) {
  hostThree();
  gNetGame.gridOrder = 2;
  for (int draw = 0; draw < 10; ++draw) {
    computeGridOrder(gNetGame);
    std::vector<int> s = slots();
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, (std::vector<int>{0, 1, 2}));
  }
  EXPECT_STREQ(gridOrderName(0), "Finish position");
  EXPECT_STREQ(gridOrderName(2), "Random");
  EXPECT_STREQ(gridOrderName(7), "???");
}

TEST_F(NetGridTest, RandomTeamsSplitThePlayers) {
  hostThree();
  gNetGame.addBot("BotRacer 3");
  gNetGame.setTeamMode(1);
  EXPECT_EQ(gNetGame.getTeamMode(), 1);
  int blue = 0;
  for (int i = 0; i < gNetGame.playerCount; ++i) blue += gNetGame.players[i].state.team;
  EXPECT_EQ(blue, 2);
  EXPECT_EQ(gLocalChoices[0].team, gNetGame.players[0].state.team);
  EXPECT_STREQ(teamName(1), "Blue");
  EXPECT_STREQ(teamName(0), "Red");
}

TEST_F(NetGridTest, TeamCallsOfTheWrongRoleAreFatal) {
  EXPECT_EXIT(gNetGame.setTeamMode(1), testing::ExitedWithCode(1), "can only do this if server");
  EXPECT_EXIT(gNetGame.setMyTeam(0, 1), testing::ExitedWithCode(1), "only a client should call this function");
}

}  // namespace
}  // namespace nettest
