// Teams and the starting grid of a hosted game's lobby.
#include "net_protocol_support.h"

namespace nettest {
namespace {

// Each case acts on the global gNetGame: hostThree fills its player table, a rule or mode is
// applied, and slots or the players' state shows the outcome.
class NetGridTest : public NetProtocolTest {
 protected:
  // The host's player and two computer players, drivers 0, 1 and 2 of the last race.
  void hostThree() {
    host();
    gNetGame.addBot("BotRacer 1");
    gNetGame.addBot("BotRacer 2");
    // A failed ASSERT leaves hostThree but not the test that called it.
    ASSERT_EQ(gNetGame.playerCount, 3);
    for (int i = 0; i < 3; ++i) gNetGame.players[i].driverIndex = i;
  }
  // The result is indexed by player: {1, 2, 0} puts player 0 in slot 1, player 1 in slot 2 and
  // player 2 in front.
  std::vector<int> slots() const {
    std::vector<int> out;
    for (int i = 0; i < gNetGame.playerCount; ++i) out.push_back(gNetGame.players[i].state.gridSlot);
    return out;
  }
};

TEST_F(NetGridTest, FinishPositionRulesPutPlayersWithoutAPlaceLast) {
  hostThree();
  // Indexed by driver, with 0 for no place: driver 2 won and driver 0 came second. Rule 0 gives
  // the winner slot 0, hence {1, 2, 0}. Rule 1 reverses the two who finished, hence {0, 2, 1}.
  // Driver 1 gets slot 2 both times.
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
  // The order itself can't be predicted, so each draw is sorted and must hold every slot once.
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
  // A team is 0 or 1, so the sum counts the blue players, two of the four.
  for (int i = 0; i < gNetGame.playerCount; ++i) blue += gNetGame.players[i].state.team;
  EXPECT_EQ(blue, 2);
  EXPECT_EQ(gLocalChoices[0].team, gNetGame.players[0].state.team);
  EXPECT_STREQ(teamName(1), "Blue");
  EXPECT_STREQ(teamName(0), "Red");
}

TEST_F(NetGridTest, AJoiningPlayerEvensTheTeamsAndKeepsTheServersChoiceWhileTheServerDecides) {
  host();
  gNetGame.setTeamMode(1);
  // The host may land on either team, so the computer player is expected on the opposite one, 1 -
  // hostTeam.
  const int hostTeam = gNetGame.players[0].state.team;
  gNetGame.addBot("BotRacer 1");
  ScriptedPeer first(game), second(game);
  acceptClient(first, "First");  // one on each team: the first joins the red one
  acceptClient(second, "Second");
  auto teamOf = [](const char* name) {
    for (int i = 0; i < gNetGame.playerCount; ++i)
      if (std::strcmp(gNetGame.players[i].state.name, name) == 0) return int(gNetGame.players[i].state.team);
    // -1 matches neither team, so a player who never got into the table fails the expectations.
    return -1;
  };
  EXPECT_EQ(teamOf("BotRacer 1"), 1 - hostTeam);
  EXPECT_EQ(teamOf("First"), 0);
  EXPECT_EQ(teamOf("Second"), 1) << "two on the red team, one on the blue";

  // The first client's state puts its player on the blue team.
  auto chooseBlue = [&] {
    SNetClientState state;
    state.playerCount = 1;
    state.players[0] = peerPlayer("First", "ranger.trk", 0x200);
    state.players[0].team = 1;
    first.sendStream(kNetClientStateStream, [&](COutStream& s) { writeClientStateStream(s, state); });
    poll(0.05);
  };
  gNetGame.setServerControlledTeams(1);
  chooseBlue();
  EXPECT_EQ(teamOf("First"), 0) << "the server decides";
  gNetGame.setServerControlledTeams(0);
  // The same state is sent again because the first one was not applied. Between the two sends just
  // the setting differs.
  chooseBlue();
  EXPECT_EQ(teamOf("First"), 1) << "the players choose";
}

// This test neither hosts nor joins. EXPECT_EXIT runs each call in a child process, so the exit
// doesn't end the test run.
TEST_F(NetGridTest, TeamCallsOfTheWrongRoleAreFatal) {
  EXPECT_EXIT(gNetGame.setTeamMode(1), testing::ExitedWithCode(1), "can only do this if server");
  EXPECT_EXIT(gNetGame.setMyTeam(0, 1), testing::ExitedWithCode(1), "only a client should call this function");
}

}  // namespace
}  // namespace nettest
