// Connections and players: kicks and their repeated notices, silent peers,
// a lost server, pings, disconnect reasons, leaving with notice, the
// settings' rules and the tables' limits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "net_protocol_support.h"
#include "support/scoped_message_table.h"

namespace {

using nettest::NetProtocolTest;
using nettest::ScriptedPeer;
using nettest::SReceived;

// The fixture times disconnect notices by running the game in small frames on a held clock while a
// scripted peer listens. Because the test moves the clock itself, half a minute of silence passes
// without real waiting and the intervals can be checked to about a frame.
class NetKicks : public NetProtocolTest {
 protected:
  // The times (seconds from now) of the disconnect notices that reach the
  // peer over `seconds` of frames, with the reason each carried.
  std::vector<double> noticeTimes(ScriptedPeer& peer, double seconds, std::vector<int>* reasons = nullptr,
                                  const std::function<void(double, int)>& eachFrame = nullptr) {
    std::vector<double> times;
    const double step = 0.01;
    for (double t = 0; t < seconds; t += step) {
      // The peer is read before the clock moves, so a notice sent before this call is timed at
      // exactly 0.
      peer.collect();
      for (const SReceived& r : peer.take(kNetDisconnect)) {
        times.push_back(t);
        if (reasons) reasons->push_back(r.packet.i32(8));
      }
      // The callback gets the number of notices so far and runs ahead of the poll, so whatever it
      // sends can be handled in the same frame.
      if (eachFrame) eachFrame(t, int(times.size()));
      clock.addSeconds(step);
      pollNetwork(gNetGame);
    }
    return times;
  }
};

TEST_F(NetKicks, AKickedClientIsToldAtOnceThenTenTimesInAllEachWaitLongerUpToFiveSeconds) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  gNetGame.kickPlayer(1);
  EXPECT_EQ(gNetGame.connectionCount, 1) << "the client disappears at once";
  EXPECT_EQ(nettest::fake().postedCount("Kicked Visitor from the game."), 1);
  std::vector<int> reasons;
  const std::vector<double> times = noticeTimes(client, 15.0, &reasons);
  ASSERT_EQ(times.size(), 10u);
  EXPECT_EQ(times[0], 0.0);
  double interval = 0.3;
  for (size_t i = 1; i < times.size(); ++i) {
    // The wait grows before it is used, so the first gap is 0.39 s, then 0.507 s, up to about 3.18
    // s for the ninth. The tenth notice comes near 12.5 s, before the five-second cap is reached.
    interval = std::min(interval * 1.3, 5.0);
    // The tolerance is one frame of 0.01 s and a little rounding, since a notice can leave only
    // when a frame runs.
    EXPECT_NEAR(times[i] - times[i - 1], interval, 0.011) << i;
  }
  for (int reason : reasons) EXPECT_EQ(reason, kDisconnectKicked);
  // An eleventh notice would be due some 4.1 s after the tenth, near 16.6 s and past the 15 s
  // watched, so it is this empty table that shows the series has ended.
  EXPECT_EQ(gKickNoticeCount, 0);
}

// The kick's line is the plain text whatever the message table holds; only
// the removal of a single player goes through the table.
TEST_F(NetKicks, TheKickLineIsNotTranslated) {
  // The entry matches the kick's format string exactly, so a lookup would find it and the posted
  // line would change.
  ScopedMessageTable table(std::vector<SMessagePair>{{"Kicked %s from the game.", "%s a ete expulse."}});
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  gNetGame.kickPlayer(1);
  EXPECT_EQ(nettest::fake().postedCount("Kicked Visitor from the game."), 1);
  EXPECT_EQ(nettest::fake().postedCount("expulse"), 0);
}

TEST_F(NetKicks, TheClientsOwnDisconnectStopsTheNotices) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  gNetGame.kickPlayer(1);
  bool answered = false;
  const std::vector<double> times = noticeTimes(client, 8.0, nullptr, [&](double, int count) {
    // The third notice comes about 0.9 s after the first. The flag keeps the client to a single
    // answer should the count stay at three for more than one frame.
    if (count == 3 && !answered) {
      client.sendValue(kNetDisconnect, kDisconnectLeaving);
      answered = true;
    }
  });
  // Left running, the series alone would bring eight notices within these 8 s, the eighth near 6.9
  // s.
  EXPECT_EQ(times.size(), 4u) << "three notices and the answer to the client's own";
  EXPECT_EQ(gKickNoticeCount, 0);
}

TEST_F(NetKicks, ASilentClientIsDroppedAfterThirtySeconds) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  // Kept before the silence starts, because the connection is gone by the time its age is
  // measured.
  const int32_t heard = gNetGame.connections[1].lastReceived;
  float droppedAt = -1;
  for (double t = 0; t < 32.0 && droppedAt < 0; t += 0.25) {
    clock.addSeconds(0.25);
    pollNetwork(gNetGame);
    // The age is taken from the moment the client was last heard, not from the loop's start, as
    // the thirty seconds began while it was being accepted.
    if (gNetGame.connectionCount == 1) droppedAt = netClockDiff(heard, gNetClock);
  }
  // Seconds since the client was last heard.
  EXPECT_GE(droppedAt, 30.0f);
  // The drop is noticed only by a poll, and those are 0.25 s apart, so it may come up to one step
  // late.
  EXPECT_LT(droppedAt, 30.26f);
  int lines = 0;
  for (const nettest::SPosted& p : nettest::fake().posted)
    if (p.text == "Lost connection with Visitor.") {
      ++lines;
      EXPECT_EQ(p.type, 1024u);
    }
  EXPECT_EQ(lines, 1);
  client.collect();
  EXPECT_FALSE(client.take(kNetGamePing).empty()) << "the server pinged it meanwhile";
  EXPECT_TRUE(client.take(kNetDisconnect).empty()) << "a lost peer is not told";
}

TEST_F(NetKicks, AClientThatHearsNothingFromItsServerForThirtySecondsLeaves) {
  ScriptedPeer server(game);
  joinPeer(server);
  // `updateLobby` returns 4 while the lobby goes on, so the loop ends at the first other value, or
  // after 32 s if none comes.
  int result = 4;
  double leftAt = -1;
  char message[256] = "";
  for (double t = 0; t < 32.0 && leftAt < 0; t += 0.25) {
    clock.addSeconds(0.25);
    result = gNetGame.updateLobby(message, sizeof message);
    // The clock was moved before the call, so the step just taken belongs to the elapsed time.
    if (result != 4) leftAt = t + 0.25;
  }
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(message, "You have lost connection with the game server.");
  EXPECT_GT(leftAt, 30.0);
  EXPECT_LE(leftAt, 30.6);
  EXPECT_EQ(gNetGame.role, 0);
}

TEST_F(NetKicks, TheServersDisconnectLeavesTheGameWithItsReason) {
  struct Case {
    int reason;
    const char* text;  // null: none
    bool answered;
  };
  // A kick and a server that leaves are answered with an acknowledgement; a rejection shows its
  // text but gets no answer. An acknowledgement must not be answered either, or two machines could
  // go on acknowledging each other without end.
  const Case cases[] = {
      {kDisconnectKicked, "You have been kicked from the game", true},
      {kDisconnectLeaving, "The server has terminated the game", true},
      {kDisconnectRejected, "You have been disconnected due to a network error", false},
      {kDisconnectAcknowledged, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    gNetGame.leaveGame(false);
    ScriptedPeer server(game);
    joinPeer(server);
    server.sendValue(kNetDisconnect, c.reason);
    char message[256] = "";
    const int result = gNetGame.updateLobby(message, sizeof message);
    EXPECT_EQ(gNetGame.role, 0);
    // An acknowledgement ends the game without a message: the role is already 0, yet this call
    // still returns 4 and leaves the text empty.
    EXPECT_EQ(result, c.text ? 0 : 4);
    EXPECT_STREQ(message, c.text ? c.text : "");
    server.collect();
    const std::vector<SReceived> answers = server.take(kNetDisconnect);
    ASSERT_EQ(answers.size(), c.answered ? 1u : 0u);
    if (c.answered) {
      EXPECT_EQ(answers[0].packet.i32(8), kDisconnectAcknowledged);
    }
  }
}

TEST_F(NetKicks, PingsAreMeasuredAndAReplyOlderThanEightSecondsMakesThePingUnknown) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  SNetConnection& c = gNetGame.connections[1];
  struct Case {
    float interval;
    float replyAge;
    bool sent;
    float ping;
  };
  // A request goes out once the reply is `interval` old; past eight seconds
  // the ping is unknown whatever the interval (the watch over the
  // connections asks every 15 seconds).
  const Case cases[] = {
      {2.0f, 1.0f, false, 0.5f}, {2.0f, 7.0f, true, 0.5f},   {2.0f, 9.0f, true, -1.0f},
      {15.0f, 7.0f, false, 0.5f}, {15.0f, 9.0f, false, -1.0f}, {15.0f, 16.0f, true, -1.0f},
  };
  for (const Case k : cases) {
    SCOPED_TRACE(testing::Message() << "interval " << k.interval << ", reply " << k.replyAge << " s old");
    client.clear();
    c.ping = 0.5f;
    c.lastPingReply = netClockAgo(k.replyAge);
    // A request one second old is clear of the 0.4 s minimum between requests, so only the reply's
    // age decides these cases.
    c.lastPingSent = netClockAgo(1.0f);
    gNetGame.updatePing(1, k.interval);
    EXPECT_FLOAT_EQ(c.ping, k.ping);
    client.collect();
    EXPECT_EQ(client.take(kNetGamePing).size(), k.sent ? 1u : 0u);
  }
  // An unknown ping is asked for at the next call, once 0.4 s have passed
  // since the last request.
  client.clear();
  // The last case sent a request just now, so 0.3 s is too soon; the further 0.11 s brings it to
  // 0.41 s. The reply is far beyond eight seconds old, so the ping stays unknown throughout.
  clock.addSeconds(0.3);
  updateNetClock();
  gNetGame.updatePing(1, 15.0f);
  client.collect();
  EXPECT_EQ(client.take(kNetGamePing).size(), 0u);
  clock.addSeconds(0.11);
  updateNetClock();
  gNetGame.updatePing(1, 15.0f);
  client.collect();
  EXPECT_EQ(client.take(kNetGamePing).size(), 1u);
  // The echo of a request sent 0.25 s ago gives the round trip; an older echo is stale.
  client.clear();
  c.ping = -1.0f;
  // A ping request carries the sender's clock value and the reply returns it, so the round trip is
  // the present time less the echoed value.
  const int32_t sent = netClockAgo(0.25f);
  client.sendValue(kNetPingReply, sent);
  poll(0.01);
  // The frame of 0.01 s that the poll adds turns 0.25 s into 0.26 s.
  EXPECT_NEAR(c.ping, 0.26, 0.011);
  const float measured = c.ping;
  client.sendValue(kNetPingReply, netClockAgo(3.0f));
  poll(0.01);
  EXPECT_FLOAT_EQ(c.ping, measured) << "a reply older than the last one is ignored";
  // Anyone's ping request is answered with its own value.
  ScriptedPeer stranger(game);
  // This peer was never accepted as a client, so the answer doesn't depend on a connection.
  stranger.sendValue(kNetPingRequest, 12345);
  poll(0.01);
  stranger.collect();
  const std::vector<SReceived> replies = stranger.take(kNetPingReply);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].packet.i32(8), 12345);
}

// Outside the lobby's and the race's frames only the per-frame watch over
// the connections measures a client: it asks once the last reply is 15
// seconds old, but a reply more than eight seconds old already leaves the
// ping unknown, and an unknown ping is asked for at once.
TEST_F(NetKicks, TheServersWatchForgetsAReplyEightSecondsOldAndAsksAgain) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  const SNetConnection& c = gNetGame.connections[1];
  std::vector<double> asked;        // when the client got a ping request
  std::vector<double> forgotten;    // when the ping turned unknown again
  bool known = false;
  const double step = 0.05;
  for (double t = 0; t < 20.0; t += step) {
    clock.addSeconds(step);
    pollNetwork(gNetGame);
    client.collect();
    for (const SReceived& r : client.take(kNetGamePing)) {
      asked.push_back(t);
      // This reply is sent after the frame's poll, so it can change the ping only from the next
      // frame on.
      client.sendValue(kNetPingReply, r.packet.i32(8));  // answered at once
    }
    // Only the change from known to unknown counts; the unknown ping before the first reply is not
    // a forgotten one.
    if (known && c.ping < 0.0f) forgotten.push_back(t);
    known = c.ping >= 0.0f;
  }
  ASSERT_EQ(gNetGame.connectionCount, 2) << "the client answers and stays";
  EXPECT_EQ(c.kind, 0);
  // With a new request about every eight seconds, 20 s holds requests near 0, 8 and 16 s, and the
  // ping is forgotten near 8 and 16 s.
  ASSERT_GE(asked.size(), 3u);
  ASSERT_GE(forgotten.size(), 2u);
  for (size_t i = 1; i < asked.size(); ++i) {
    SCOPED_TRACE(i);
    // The reply's time is stamped up to 1/8 s early; a frame is 0.05 s.
    EXPECT_GT(asked[i] - asked[i - 1], 8.0 - 0.13);
    // Two frames of slack here and one for the forgetting below: the ping turns unknown first, and
    // the request may follow a frame later.
    EXPECT_LT(asked[i] - asked[i - 1], 8.0 + 0.11);
  }
  // A ping can be forgotten only after a request made it known, so entry i of both lists belongs
  // to the same round and `asked[i]` exists.
  for (size_t i = 0; i < forgotten.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(forgotten[i] - asked[i], 8.0 - 0.13);
    EXPECT_LT(forgotten[i] - asked[i], 8.0 + 0.06);
  }
}

TEST_F(NetKicks, LeavingAsServerWithTwoSilentClientsGivesUpAfterTenSeconds) {
  host();
  ScriptedPeer a(game), b(game);
  acceptClient(a, "Anna");
  acceptClient(b, "Bert");
  const uint64_t before = clock.now;
  gNetGame.leaveGame(true);
  // The wait takes place inside `leaveGame`, so its length is read from the held clock's ticks on
  // either side of the call.
  const double waited = double(clock.now - before) / kTicksPerSecond;
  EXPECT_GT(waited, 10.0);
  // Both clients stay silent, yet the limit is ten seconds for the two together, not ten for each.
  EXPECT_LT(waited, 10.5);
  EXPECT_EQ(gNetGame.role, 0);
  EXPECT_EQ(gNetGame.connectionCount, 1) << "only this machine's own connection, rebuilt";
  EXPECT_EQ(nettest::fake().postedCount("Disconnecting from clients..."), 1);
  EXPECT_EQ(nettest::fake().postedCount("Network game terminated."), 1);
  for (ScriptedPeer* peer : {&a, &b}) {
    peer->collect();
    const std::vector<SReceived> notices = peer->take(kNetDisconnect);
    // Notices are repeated during the wait, since a single one could be lost on the way.
    EXPECT_GE(notices.size(), 5u);
    for (const SReceived& n : notices) EXPECT_EQ(n.packet.i32(8), kDisconnectLeaving);
  }
}

TEST_F(NetKicks, LeavingAsClientEndsWithTheServersAnswerOrAfterTenSeconds) {
  ScriptedPeer server(game);
  joinPeer(server);
  server.sendValue(kNetDisconnect, kDisconnectAcknowledged);  // the answer already waits
  gNetGame.leaveGame(true);
  // With the answer already in the socket, the wait ends almost at once instead of running its ten
  // seconds.
  EXPECT_LE(nettest::fake().pageCalls, 1);
  EXPECT_EQ(nettest::fake().postedCount("You have disconnected from the game."), 1);
  server.collect();
  std::vector<SReceived> notices = server.take(kNetDisconnect);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].packet.i32(8), kDisconnectLeaving);

  joinPeer(server);
  nettest::fake().pageCalls = 0;
  const uint64_t before = clock.now;
  gNetGame.leaveGame(true);
  const double waited = double(clock.now - before) / kTicksPerSecond;
  EXPECT_GT(waited, 10.0);
  EXPECT_LT(waited, 10.5);
  EXPECT_EQ(gNetGame.role, 0);
  server.collect();
  notices = server.take(kNetDisconnect);
  EXPECT_GE(notices.size(), 5u);
  // At most twelve notices in ten seconds puts the average gap at around 0.9 s or more.
  EXPECT_LE(notices.size(), 12u) << "the notices grow apart";
}

// ---------------------------------------------------------------- rules and limits

TEST_F(NetProtocolTest, AllowedClassesKeepTheirLowFiveBitsOrAllOfThem) {
  struct Case {
    int bits, expected;
  };
  // When the bit worth 16 is set the result is all five bits, so 16 and 17 both give 31. Otherwise
  // only the low five remain: 37 is 32 + 5 and gives 5.
  for (const Case c : {Case{16, 31}, Case{17, 31}, Case{37, 5}, Case{5, 5}, Case{0, 0}, Case{31, 31}}) {
    SCOPED_TRACE(c.bits);
    gNetGame.setAllowedVehicleClasses(c.bits);
    EXPECT_EQ(gNetGame.getAllowedVehicleClasses(), c.expected);
  }
}

TEST_F(NetProtocolTest, VehicleClassBitsComeFromTheTruckTypeOrTheTrucksClass) {
  struct Case {
    const char* truck;
    int type, bit;
  };
  // With type 0 the bit comes from the truck file: 1, 2 or 4, and 0 for a truck that isn't found.
  // Types 1 and 2 give 8 and 16 whatever the truck, and type 3 gives none.
  const Case cases[] = {{"pickup.trk", 0, 1}, {"ranger.trk", 0, 2}, {"hauler.trk", 0, 4}, {"nothing.trk", 0, 0},
                        {"pickup.trk", 1, 8}, {"pickup.trk", 2, 16}, {"pickup.trk", 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.truck);
    SNetPlayerState p = nettest::peerPlayer("A", c.truck, 0);
    p.truckType = uint8_t(c.type);
    EXPECT_EQ(vehicleClassBit(p), c.bit);
  }
  // A bot must drive a class-3 truck while career trucks are allowed.
  allowedVehicleClasses = 8 | 1;
  SNetPlayerState bot = nettest::peerPlayer("Bot", "pickup.trk", 0x100);
  bot.isBot = 1;
  bot.connection = 0;
  // The pickup's bit, 1, lies within the allowed 8 | 1 and is still a problem, while the hauler's
  // 4 lies outside and is not. The bot rule therefore isn't the plain test against the allowed
  // bits.
  EXPECT_EQ(computePlayerProblems(bot) & 1, 1);
  std::strcpy(bot.truckName, "hauler.trk");
  EXPECT_EQ(computePlayerProblems(bot) & 1, 0);
}

TEST_F(NetProtocolTest, QuittingTheFirstOfTwoLocalPlayersRenumbersTheSecondWithItsChoices) {
  nettest::fake().localNames = {"Hostess", "Second"};
  nettest::fake().localTrucks = {0, 1};
  gNetGame.buildLocalPlayerList();
  ASSERT_EQ(gNetGame.playerCount, 2);
  // The choices sit in a table beside the players, by local index, so they have to move together
  // with the player they belong to.
  gLocalChoices[1] = SNetLocalChoice{1, 1};
  gNetGame.removePlayer(0);
  ASSERT_EQ(gNetGame.playerCount, 1);
  EXPECT_STREQ(gNetGame.players[0].state.name, "Second");
  EXPECT_EQ(gNetGame.players[0].state.localIndex, 0);
  EXPECT_EQ(gLocalChoices[0].ready, 1);
  EXPECT_EQ(gLocalChoices[0].team, 1);
  // The vacated place is cleared, or the next second player would start out ready.
  EXPECT_EQ(gLocalChoices[1].ready, 0);
}

TEST_F(NetProtocolTest, TheKickMenuListsRemoteConnectionsAndBotsByName) {
  host();
  ScriptedPeer a(game), b(game);
  acceptClient(a, "Anna");
  gNetGame.addBot("BotRacer 1");
  SNetKickEntry entries[8];
  const int count = gNetGame.getPlayerList(entries, 8);
  // Three players are in the game, but the host's own connection is not offered, which leaves
  // Anna's connection and the bot.
  ASSERT_EQ(count, 2);
  char name[64];
  EXPECT_EQ(entries[0].type, 1);
  gNetGame.getKickName(entries[0], name, sizeof name);
  EXPECT_STREQ(name, "Anna");
  EXPECT_EQ(entries[1].type, 2);
  gNetGame.getKickName(entries[1], name, sizeof name);
  EXPECT_STREQ(name, "BotRacer 1");
  // A bot has no connection of its own, so this entry must remove one player and leave the
  // connections alone.
  gNetGame.kick(entries[1]);
  EXPECT_EQ(nettest::fake().postedCount("Removed BotRacer 1 from the game"), 1);
  EXPECT_EQ(gNetGame.playerCount, 2);
  EXPECT_EQ(gNetGame.connectionCount, 2) << "a bot's removal leaves the server's own connection";
  EXPECT_TRUE(gNetGame.isVehicleMine(0));
  EXPECT_FALSE(gNetGame.isVehicleMine(1));
}

TEST_F(NetProtocolTest, TheConnectStatusFollowsTheConnectStep) {
  struct Case {
    int step;
    const char* status;
  };
  const Case cases[] = {{0, "Connecting to Internet..."}, {4, "Connecting to Internet..."},
                        {5, "Contacting the master server..."}, {6, "Connecting..."}, {-1, "Connecting..."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    gNetGame.connectStep = c.step;
    // Both buffers start with old text, so an empty detail shows that it was written and not
    // merely left untouched.
    char status[64] = "old", detail[64] = "old";
    gNetGame.getConnectStatusText(status, sizeof status, detail, sizeof detail);
    EXPECT_STREQ(status, c.status);
    EXPECT_STREQ(detail, "") << "no master list's status without its module";
  }
  // The game object is global and outlives this test, so the step is put back for the tests that
  // follow.
  gNetGame.connectStep = 0;
}

using NetProtocolDeathTest = NetProtocolTest;

TEST_F(NetProtocolDeathTest, TheTablesLimitsAndMisplacedCallsAreFatal) {
  // Each exit check below runs its statement in a child process, so the tables it fills vanish
  // with that process and the next check again starts from this freshly hosted game.
  host();
  // The host already holds one place, so adding as many connections as the table has places must
  // overflow it. The addresses differ in their last byte to stay clear of the duplicate check.
  EXPECT_EXIT(
      {
        for (int i = 1; i <= kMaxNetConnections; ++i)
          gNetGame.addConnection(IpAddrPort{IpAddr{{10, 0, 0, uint8_t(i)}}, 1}, 1, 8, 0);
      },
      testing::ExitedWithCode(1), "CNetGame::addConnection - too many!");
  // `game` is this machine's own address, which hosting has already entered as a connection.
  EXPECT_EXIT(gNetGame.addConnection(game, 1, 8, 0), testing::ExitedWithCode(1), "CNetGame::addConnection - duplicate!");
  EXPECT_EXIT(
      {
        for (int i = 0; i < kMaxNetPlayers; ++i) gNetGame.addPlayer(nettest::peerPlayer("P", "pickup.trk", 0, 0));
      },
      testing::ExitedWithCode(1), "CNetGame::addPlayer - too many players!");
  EXPECT_EXIT(gNetGame.removeConnection(gNetGame.myConnection), testing::ExitedWithCode(1),
              "CNetGame::removeConnection - removing local connection!");
  EXPECT_EXIT(gNetGame.host(kLanGame, nullptr, 0), testing::ExitedWithCode(1), "CNetGame::host - already in a game!");
  // The game is hosting here, so it is not in a client's lobby.
  EXPECT_EXIT(gNetGame.sendMyStateChanged(), testing::ExitedWithCode(1),
              "CNetGame::sendMyStateChanged - should only call this in client lobby mode");
  SNetPlayerState state;
  // There is one local player, at index 0, so 1 is the first index out of range.
  EXPECT_EXIT(getLocalNetPlayerState(state, 1), testing::ExitedWithCode(1),
              "getLocalNetPlayerState - invalid local player index");
}

}  // namespace
