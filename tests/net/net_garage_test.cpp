// The meeting points of a network race and the garage exchange: the real
// network game on loopback against scripted clients and a scripted server,
// on a held clock that only the wait pages move.
#include <cmath>

#include "net_protocol_support.h"

namespace nettest {
namespace {

// A garage with recognisable values.
SNetGarage sampleGarage(float first, int tireCut, std::vector<int> parts = {}) {
  SNetGarage g = defaultGarage();
  for (int i = 0; i < kGarageTuningCount; ++i) g.tuning[i] = first + 0.05f * float(i);
  g.colour.rgb[0] = 200.0f;
  g.colour.rgb[1] = 100.0f;
  g.colour.rgb[2] = 50.0f;
  g.tireCut = tireCut;
  g.partCount = int(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) g.parts[i] = parts[i];
  return g;
}

// A client machine as a script: it answers meeting requests with the point
// it has reached, garage requests with its own garage, and acknowledges
// the garages the server hands it, each as the test allows.
struct SScriptedClient {
  explicit SScriptedClient(const IpAddrPort& game) : peer(game) {}
  ScriptedPeer peer;
  bool answerSync = true;
  bool answerGarage = true;
  bool ackGarage = true;
  int syncCode = 0;  // the point this client reached; it follows every request when answering
  SNetGarage own;    // its player's garage (the player index the server asks for)
  std::map<int, SNetGarage> garages;  // the garages the server handed it, by player
  std::vector<uint64_t> syncRequestTicks;

  void step(uint64_t ticks) {
    peer.collect(ticks);
    for (const SReceived& r : peer.take(kNetSyncRequest)) {
      syncRequestTicks.push_back(r.ticks);
      if (!answerSync) continue;
      syncCode = r.packet.i32(8);
      peer.sendValue(kNetSyncReply, syncCode);
    }
    for (const SReceived& r : peer.take(50)) {
      if (!answerGarage) continue;
      const int player = r.packet.u8(8);
      peer.sendStream(kGarageStreamType, [&](COutStream& stream) {
        writeStreamByte(stream, uint8_t(player));
        writeGarageStream(own, stream);
      });
    }
    for (const SReceived& r : peer.take(kGarageStreamType)) {
      CInStreamMemory stream;
      openStreamPacketReader(r.packet, stream);
      uint8_t player = 0;
      SNetGarage g;
      if (!readStreamByte(stream, player) || !readGarageStream(stream, g)) continue;
      garages[player] = g;
      if (ackGarage) peer.sendValue(51, player);
    }
  }
};

class NetSyncTest : public NetProtocolTest {
 protected:
  void SetUp() override {
    NetProtocolTest::SetUp();
    fake().parts = {"bullbar", "snorkel", "winch"};
    fake().colours = {{{10, 20, 30}}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{90, 90, 90}}};
  }
  void TearDown() override {
    fake().syncPage = nullptr;
    NetProtocolTest::TearDown();
  }
  // Wait pages of `step` seconds each that run the clients' scripts, ended
  // (false) once `limit` seconds were waited in all.
  void scriptPages(std::vector<SScriptedClient*> clients, double step = 0.02, double limit = 20.0) {
    pagesShown = 0;
    waited = 0.0;
    fake().syncPage = [this, clients, step, limit](int) {
      ++pagesShown;
      clock.addSeconds(step);
      waited += step;
      for (SScriptedClient* c : clients) c->step(clock.now);
      return waited < limit;
    };
  }
  void hostWithTwo(SScriptedClient& a, SScriptedClient& b) {
    host();
    acceptClient(a.peer, "Alpha");
    acceptClient(b.peer, "Beta");
    ASSERT_EQ(gNetGame.playerCount, 3);
    gNetGame.garageSyncCount = gNetGame.playerCount;
  }
  int pagesShown = 0;
  double waited = 0.0;
  char message[256] = {};
};

TEST_F(NetSyncTest, ServerPassesTheFivePointsWithTwoClients) {
  SScriptedClient alpha(game), beta(game);
  alpha.own = sampleGarage(0.1f, 2, {2});
  beta.own = sampleGarage(0.6f, 3, {0, 1});
  hostWithTwo(alpha, beta);
  scriptPages({&alpha, &beta});
  for (int code = 1; code <= 5; ++code) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(gNetGame.syncPlayers(code, message, sizeof message)) << message;
    EXPECT_EQ(gNetGame.state, code == 5 ? 5 : 4);
    EXPECT_EQ(alpha.syncCode, code);
    EXPECT_EQ(beta.syncCode, code);
    EXPECT_GE(gNetGame.connections[1].syncCode, code);
    EXPECT_GE(gNetGame.connections[2].syncCode, code);
  }
  // The second point handed each client the other client's garage and the host's.
  ASSERT_EQ(alpha.garages.count(2), 1u);
  ASSERT_EQ(beta.garages.count(1), 1u);
  EXPECT_EQ(alpha.garages.count(0), 1u);
  EXPECT_EQ(beta.garages.count(0), 1u);
  EXPECT_EQ(alpha.garages[2].tireCut, 3);
  EXPECT_EQ(alpha.garages[2].partCount, 2);
  EXPECT_NEAR(alpha.garages[2].tuning[0], 0.6f, 1.0f / 255.0f);
  EXPECT_EQ(beta.garages[1].parts[0], 2);
  // The server keeps each client's garage in its player record.
  const SNetGarage kept = readGarageRecord(gNetGame.players[2].garage);
  EXPECT_EQ(kept.tireCut, 3);
  EXPECT_NEAR(kept.tuning[6], 0.9f, 1.0f / 255.0f);
}

TEST_F(NetSyncTest, GarageExchangeEndsOnlyWhenEachClientConfirmedTheOther) {
  SScriptedClient alpha(game), beta(game);
  alpha.own = sampleGarage(0.2f, 0);
  beta.own = sampleGarage(0.3f, 1);
  beta.ackGarage = false;  // Beta never confirms what it is given
  hostWithTwo(alpha, beta);
  scriptPages({&alpha, &beta}, 0.02, 6.0);
  ASSERT_TRUE(gNetGame.syncPlayers(1, message, sizeof message));
  // What the server holds while it waits (giving up clears it).
  bool held[4] = {};
  const std::function<bool(int)> script = fake().syncPage;
  fake().syncPage = [&](int code) {
    held[0] = serverHasGarage(1) && serverHasGarage(2);
    held[1] = connectionHasGarage(1, 0) && connectionHasGarage(1, 2);
    held[2] = connectionHasGarage(2, 0);
    held[3] = connectionHasGarage(2, 1);
    return script(code);
  };
  EXPECT_FALSE(gNetGame.syncPlayers(2, message, sizeof message));  // given up after 6 s
  EXPECT_TRUE(held[0]);
  EXPECT_TRUE(held[1]);
  EXPECT_FALSE(held[2]);
  EXPECT_FALSE(held[3]);
  EXPECT_EQ(alpha.garages.size(), 2u);
  EXPECT_EQ(beta.garages.count(0), 1u);  // the first garage it lacks, sent again and again
  EXPECT_EQ(gNetGame.role, 0);           // giving up left the game
}

TEST_F(NetSyncTest, GarageHandOutIncludesPlayersWhoJoinedAfterTheLaunch) {
  SScriptedClient alpha(game), beta(game), late(game);
  alpha.own = sampleGarage(0.2f, 0);
  beta.own = sampleGarage(0.3f, 1);
  hostWithTwo(alpha, beta);  // the launch counted three players
  acceptClient(late.peer, "Gamma");
  ASSERT_EQ(gNetGame.playerCount, 4);
  ASSERT_EQ(gNetGame.garageSyncCount, 3);
  gNetGame.connections[3].kind = 2;  // joined after the launch
  late.answerSync = false;
  late.answerGarage = false;
  scriptPages({&alpha, &beta, &late}, 0.02, 10.0);
  ASSERT_TRUE(gNetGame.syncPlayers(1, message, sizeof message)) << message;
  ASSERT_TRUE(gNetGame.syncPlayers(2, message, sizeof message)) << message;
  // The late player's garage is never asked for, yet each client is handed
  // it and the exchange waits for both confirmations.
  EXPECT_TRUE(late.garages.empty());
  for (int c = 1; c <= 2; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(connectionHasGarage(c, 3));
  }
  EXPECT_EQ(alpha.garages.count(3), 1u);
  EXPECT_EQ(beta.garages.count(3), 1u);
}

TEST_F(NetSyncTest, MeetingLoopPingsThisMachinesOwnConnection) {
  SScriptedClient alpha(game);
  host();
  acceptClient(alpha.peer, "Alpha");
  const int own = gNetGame.myConnection;
  ASSERT_GE(own, 0);
  ASSERT_LT(gNetGame.connections[own].ping, 0.0f);  // a fresh connection's ping is unknown
  scriptPages({&alpha});
  ASSERT_TRUE(gNetGame.syncPlayers(1, message, sizeof message)) << message;
  EXPECT_GT(pagesShown, 0);
  // The own connection is already at the point, so the sending round pings it: 0.
  EXPECT_EQ(gNetGame.connections[own].ping, 0.0f);
}

TEST_F(NetSyncTest, LateJoinerCountsAsSynced) {
  SScriptedClient alpha(game), late(game);
  hostWithTwo(alpha, late);
  gNetGame.connections[2].kind = 2;  // joined late: it never answers
  late.answerSync = false;
  scriptPages({&alpha, &late}, 0.02, 5.0);
  for (int code = 1; code <= 3; ++code) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(gNetGame.syncPlayers(code, message, sizeof message)) << message;
    EXPECT_EQ(gNetGame.connections[2].syncCode, code);
  }
  EXPECT_TRUE(late.syncRequestTicks.empty());
}

TEST_F(NetSyncTest, RequestIntervalGrowsByThirtyPercentUpToTwoSeconds) {
  SScriptedClient alpha(game), silent(game);
  hostWithTwo(alpha, silent);
  silent.answerSync = false;
  scriptPages({&alpha, &silent}, 0.02, 10.5);
  EXPECT_FALSE(gNetGame.syncPlayers(1, message, sizeof message));
  const std::vector<uint64_t>& t = silent.syncRequestTicks;
  ASSERT_GE(t.size(), 10u);
  // The first request goes at once; the interval (0.25 s) grows with each.
  double expected = 0.25 * 1.3;
  for (size_t i = 1; i < t.size(); ++i) {
    SCOPED_TRACE(i);
    const double gap = double(t[i] - t[i - 1]) / double(kTicksPerSecond);
    EXPECT_NEAR(gap, expected, 0.03);
    expected = std::min(expected * 1.3, 2.0);
  }
  EXPECT_NEAR(double(t.back() - t[t.size() - 2]) / double(kTicksPerSecond), 2.0, 0.03);
}

TEST_F(NetSyncTest, TheRaceStartAnnouncesTheChatStatusAtOnce) {
  SScriptedClient alpha(game), beta(game);
  hostWithTwo(alpha, beta);
  scriptPages({&alpha, &beta});
  recordChatStatus();
  ASSERT_TRUE(gNetGame.syncPlayers(1, message, sizeof message)) << message;
  ASSERT_FALSE(chatStatusCalls().empty());
  EXPECT_TRUE(chatStatusCalls().front()) << "the first meeting point starts the race";
}

TEST_F(NetSyncTest, ClientInStateFourReachesTheFifthPointAtOnce) {
  ScriptedPeer server(game);
  joinPeer(server);
  gNetGame.state = 4;
  int pages = 0;
  fake().syncPage = [&pages](int) { return ++pages, false; };
  EXPECT_TRUE(gNetGame.syncPlayers(5, message, sizeof message));
  EXPECT_EQ(gNetGame.state, 5);
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(gNetGame.connections[gNetGame.myConnection].syncCode, 5);
}

TEST_F(NetSyncTest, ClientGivingUpTheWaitLeavesWithNotice) {
  ScriptedPeer server(game);
  joinPeer(server);
  fake().syncPage = [](int) { return false; };
  EXPECT_FALSE(gNetGame.syncPlayers(1, message, sizeof message));
  EXPECT_STREQ(message, "");
  EXPECT_EQ(gNetGame.role, 0);
  server.collect();
  const std::vector<SReceived> notices = server.take(kNetDisconnect);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices[0].packet.i32(8), kDisconnectLeaving);
}

TEST_F(NetSyncTest, ClientWaitsForTheRequestAndAnswersWithItsPoint) {
  ScriptedPeer server(game);
  joinPeer(server);
  std::vector<int32_t> replies;
  int pages = 0;
  fake().syncPage = [&](int) {
    clock.addSeconds(0.05);
    if (++pages == 3) server.sendValue(kNetSyncRequest, 3);
    server.collect();
    for (const SReceived& r : server.take(kNetSyncReply)) replies.push_back(r.packet.i32(8));
    return pages < 100;
  };
  gNetGame.state = 4;
  EXPECT_TRUE(gNetGame.syncPlayers(3, message, sizeof message));
  EXPECT_GE(pages, 3);
  EXPECT_LT(pages, 100);
  server.collect();
  for (const SReceived& r : server.take(kNetSyncReply)) replies.push_back(r.packet.i32(8));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], 3);
}

// A server that ends the game with a bare acknowledgement (reason 3) leaves
// no kick text behind: the wait for a game no longer there ends at once.
TEST_F(NetSyncTest, ClientWhoseGameEndsWithoutATextStopsWaiting) {
  ScriptedPeer server(game);
  joinPeer(server);
  int pages = 0;
  fake().syncPage = [&](int) {
    clock.addSeconds(0.05);
    if (++pages == 3) server.sendValue(kNetDisconnect, kDisconnectAcknowledged);
    return pages < 100;
  };
  gNetGame.state = 4;
  EXPECT_FALSE(gNetGame.syncPlayers(2, message, sizeof message));
  EXPECT_EQ(gNetGame.role, 0);
  EXPECT_LT(pages, 10) << "the wait ends with the game";
}

// ---------------------------------------------------------------- the record

TEST_F(NetSyncTest, BotGarageTakesTheFirstPlayersTuningAndItsOwnTrucksColour) {
  host();
  gNetGame.players[0].state.isBot = 0;
  writeGarageRecord(sampleGarage(0.15f, 3, {0, 2}), gNetGame.players[0].garage);
  gNetGame.addBot("BotRacer 1");
  ASSERT_EQ(gNetGame.playerCount, 2);
  std::strcpy(gNetGame.players[1].state.truckName, "ranger.trk");
  for (int draw = 0; draw < 8; ++draw) {
    SCOPED_TRACE(draw);
    fillBotGarage(gNetGame, 1);
    const SNetGarage bot = readGarageRecord(gNetGame.players[1].garage);
    for (int i = 0; i < kGarageTuningCount; ++i) EXPECT_FLOAT_EQ(bot.tuning[i], 0.15f + 0.05f * float(i));
    EXPECT_EQ(bot.tireCut, 3);
    EXPECT_EQ(bot.partCount, 0);
    const float r = bot.colour.rgb[0];
    EXPECT_TRUE(r == 1.0f || r == 4.0f || r == 7.0f) << r;
    EXPECT_FLOAT_EQ(bot.colour.rgb[1], r + 1.0f);
  }
}

TEST_F(NetSyncTest, GarageStreamCarriesUnitRealsAsBytesAndSkipsUnknownParts) {
  SNetGarage g = sampleGarage(0.5f, 2, {0, 1, 2});
  g.tuning[0] = 0.5f;
  uint8_t buffer[512] = {};
  COutStreamMemory out;
  out.open(buffer, sizeof buffer);
  ASSERT_TRUE(writeGarageStream(g, out));
  EXPECT_EQ(buffer[0], 128);  // 0.5 of 255, rounded
  const int32_t size = out.tell();
  out.close();
  fake().parts[1] = "exhaust";  // this machine does not know "snorkel"
  CInStreamMemory in;
  in.open(buffer, size);
  SNetGarage back;
  ASSERT_TRUE(readGarageStream(in, back));
  EXPECT_FLOAT_EQ(back.tuning[0], 128.0f / 255.0f);
  EXPECT_EQ(back.tireCut, 2);
  ASSERT_EQ(back.partCount, 2);
  EXPECT_EQ(back.parts[0], 0);
  EXPECT_EQ(back.parts[1], 2);
  EXPECT_FLOAT_EQ(back.colour.rgb[0], 200.0f);
}

TEST_F(NetSyncTest, DefaultsAndTheRecordsOffsets) {
  uint8_t bytes[kGarageRecordSize];
  writeGarageRecord(defaultGarage(), bytes);
  EXPECT_EQ(floatFromBits(readLE32(bytes + 0)), 0.5f);
  EXPECT_EQ(floatFromBits(readLE32(bytes + 24)), 0.5f);
  EXPECT_EQ(readLE32(bytes + 84), 1u);  // tyre cut
  EXPECT_EQ(readLE32(bytes + 88), 0u);  // parts
  SNetGarage g = sampleGarage(0.0f, 3, {2});
  writeGarageRecord(g, bytes);
  EXPECT_EQ(floatFromBits(readLE32(bytes + 28 + 12)), 200.0f);  // red
  EXPECT_EQ(floatFromBits(readLE32(bytes + 28 + 20)), 50.0f);   // blue
  EXPECT_EQ(readLE32(bytes + 92), 2u);
}

// A client's raw garage record (type 48) as the server receives it at the
// second meeting point: taken only when it keeps every rule.
TEST_F(NetSyncTest, RawGarageRecordsBreakingTheRulesAreIgnored) {
  struct SCase {
    const char* what;
    void (*spoil)(SNetGarage&);
    bool taken;
  };
  const SCase cases[] = {
      {"sound", [](SNetGarage&) {}, true},
      {"part count 127", [](SNetGarage& g) { g.partCount = 127; }, false},
      {"negative part count", [](SNetGarage& g) { g.partCount = -1; }, false},
      {"part outside the list", [](SNetGarage& g) { g.parts[0] = 3; }, false},
      {"negative part", [](SNetGarage& g) { g.parts[0] = -5; }, false},
      {"tuning above 1", [](SNetGarage& g) { g.tuning[3] = 1.5f; }, false},
      {"tuning not a number", [](SNetGarage& g) { g.tuning[0] = std::nanf(""); }, false},
      {"tyre cut 4", [](SNetGarage& g) { g.tireCut = 4; }, false},
  };
  ScriptedPeer client(game);
  host();
  acceptClient(client);
  gNetGame.state = 4;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    writeGarageRecord(defaultGarage(), gNetGame.players[1].garage);
    SNetGarage g = sampleGarage(0.25f, 2, {1});
    c.spoil(g);
    SNetPacket packet;
    packet.start(48);
    packet.length = kNetGarageLength;
    packet.put32(8, 1);
    writeGarageRecord(g, packet.at(12, kGarageRecordSize));
    client.send(packet);
    poll(0.1);
    const SNetGarage kept = readGarageRecord(gNetGame.players[1].garage);
    EXPECT_EQ(kept.tireCut == 2, c.taken);
  }
}

TEST_F(NetSyncTest, GarageMessagesFromTheWrongMachineOrStateAreIgnored) {
  ScriptedPeer client(game), stranger(game);
  host();
  acceptClient(client);
  const auto sendGarage = [&](ScriptedPeer& from, int player) {
    SNetPacket packet;
    packet.start(48);
    packet.length = kNetGarageLength;
    packet.put32(8, player);
    writeGarageRecord(sampleGarage(0.25f, 2), packet.at(12, kGarageRecordSize));
    from.send(packet);
    poll(0.1);
  };
  sendGarage(client, 1);  // lobby: not in sync state
  EXPECT_EQ(readGarageRecord(gNetGame.players[1].garage).tireCut, 1);
  gNetGame.state = 4;
  sendGarage(client, 0);  // the host's player: not the sender's
  EXPECT_EQ(readGarageRecord(gNetGame.players[0].garage).tireCut, 1);
  sendGarage(client, 9);  // no such player
  sendGarage(stranger, 1);  // not a client: told to get lost
  EXPECT_EQ(readGarageRecord(gNetGame.players[1].garage).tireCut, 1);
  stranger.collect();
  EXPECT_EQ(stranger.take(kNetDisconnect).size(), 1u);
  sendGarage(client, 1);
  EXPECT_EQ(readGarageRecord(gNetGame.players[1].garage).tireCut, 2);
}

}  // namespace
}  // namespace nettest
