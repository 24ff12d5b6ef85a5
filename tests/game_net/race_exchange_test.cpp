// The race messages and the race exchange: the real network game on
// loopback with the race exchange's hooks, scripted peers as the other
// machines, the situation's vehicles as the race's trucks, a held clock.
#include "game_net/race_exchange.h"

#include <cmath>

#include "net/net_protocol_support.h"
#include "platform/platform.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace nettest {
namespace {

// What the race object was asked.
struct SRaceCalls {
  int endRaceLoop = -1;
  float endCountdown = -1.0f;
  int passedTo = -100;
  int explodedAt = -100;
  int bombHolder = -1;
  int32_t fuse = 0;
  std::vector<int> scoresSet;
  SNetScore scores[8];
};
SRaceCalls& race() {
  static SRaceCalls calls;
  return calls;
}

SNetRaceHooks fakeRaceHooks() {
  SNetRaceHooks h;
  h.driverCount = [] { return 3; };
  h.getScore = [](int d, SNetScore& s) { s = race().scores[d]; };
  h.setScore = [](int d, const SNetScore& s) {
    race().scoresSet.push_back(d);
    race().scores[d] = s;
  };
  h.endRaceLoop = [](int code) { race().endRaceLoop = code; };
  h.raceEndCode = [] { return 2; };
  h.setRaceEndCountdown = [](float seconds) { race().endCountdown = seconds; };
  h.bombHolder = [] { return race().bombHolder; };
  h.bombFuse = [] { return race().fuse; };
  h.setBombFuse = [](int32_t units) { race().fuse = units; };
  h.explodeBomb = [](int victim, int) { race().explodedAt = victim; };
  h.passBomb = [](int to, bool) {
    race().passedTo = to;
    race().bombHolder = to;
  };
  return h;
}

constexpr int32_t kSixtieth = 65536 / 60;

class RaceExchangeTest : public NetProtocolTest {
 protected:
  void SetUp() override {
    NetProtocolTest::SetUp();
    SNetGameHooks hooks = netProtocolHooks();
    addRaceExchangeHooks(hooks);
    setNetGameHooks(hooks);
    race() = SRaceCalls();
    setNetRaceHooks(fakeRaceHooks());
    savedRaceType = raceType;
    raceType = 2;
    racetime = raceStartTime = 0.0f;
    gStartCountdown = 7.0f;
    gFrameTime = kSixtieth;
    gRaceEndTimer = 0;
    checkpointCount = 0;
    gSituation.vehicleCount = 3;
    for (int i = 0; i < 3; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      v.wPos = v.wOrient = CVector();
      v.netPositionCorrection = v.netOrientationCorrection = CVector();
      v.raceCheckpoint = 0;
      v.control = 2;
      v.ap.autopilot = 0;
      v.lightsMode = 0;
      v.hornOn = 0;
    }
  }
  void TearDown() override {
    gSituation.vehicleCount = 0;
    raceType = savedRaceType;
    racetime = raceStartTime = 0.0f;
    gStartCountdown = 3.0f;
    setNetRaceHooks(SNetRaceHooks());
    NetProtocolTest::TearDown();
  }
  // This machine hosts a race with the peers as clients (players 1, 2, ...).
  void hostRace(std::vector<ScriptedPeer*> clients) {
    host();
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    for (size_t i = 0; i < clients.size(); ++i) acceptClient(*clients[i], names[i]);
    startRace();
  }
  // This machine races as a client of the peer: player 0 is the server's,
  // player 1 this machine's.
  void joinRace(ScriptedPeer& server) {
    joinPeer(server);
    ASSERT_EQ(gNetGame.playerCount, 2);
    ASSERT_EQ(gNetGame.players[1].state.connection, gNetGame.myConnection);
    startRace();
  }
  // The race's timers as the synchronisation at its start leaves them (the
  // clock starts afresh with each test: the last test's send times go too).
  static void startRace() {
    gNetGame.state = 5;
    resetRaceExchange(gNetGame);
    netGameHooks().syncStarted(gNetGame);
  }
  // Race frames of 1/60 s on the held clock.
  void frames(int count) {
    char message[256];
    for (int i = 0; i < count; ++i) {
      clock.addSeconds(1.0 / 60.0);
      gNetGame.updateRace(message, sizeof message);
    }
  }
  static SNetPacket vehicleState(int index, int32_t sequence, const CVector& position,
                                 const CVector& velocity = CVector()) {
    SNetPacket p;
    p.start(15);
    p.length = 52;
    p.putFloat(8, position.x);
    p.putFloat(12, position.y);
    p.putFloat(16, position.z);
    p.putFloat(20, velocity.x);
    p.putFloat(24, velocity.y);
    p.putFloat(28, velocity.z);
    p.put8(33, 64);  // a quarter turn of heading
    p.put8(36, 255);
    p.put8(39, uint8_t(index));
    p.put32(44, sequence);
    p.put8(48, 3 | (1 << 4));
    return p;
  }
  int32_t savedRaceType = 0;
};

// ---------------------------------------------------------------- quantising

TEST(RaceQuantising, AnglesTakeAByteOfATurnAndPedalsOf255) {
  const float pi = 3.14159265f;
  struct SCase {
    float angle;
    int byte;
  } cases[] = {{0.0f, 0}, {pi / 2, 64}, {pi, 128}, {-pi / 2, 192}, {2 * pi - 0.001f, 255}, {4 * pi + pi / 2, 64}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(angleToByte(c.angle), c.byte);
  }
  EXPECT_FLOAT_EQ(byteToAngle(64), pi / 2);
  EXPECT_EQ(pedalToByte(1.0f), 255);
  EXPECT_EQ(pedalToByte(0.5f), 127);
  EXPECT_EQ(pedalToByte(-1.0f), 0);
  EXPECT_EQ(pedalToByte(std::nanf("")), 0);
}

// ---------------------------------------------------------------- vehicle states

TEST_F(RaceExchangeTest, FarStateMovesTheVehicleNearOneIsBlendedOverHalfASecond) {
  ScriptedPeer server(game);
  joinRace(server);
  CVehicle& remote = gSituation.vehicles[0];
  server.send(vehicleState(0, 1, CVector(150, 0, 0), CVector(0, 0, 30)));
  poll(0.02);
  EXPECT_FLOAT_EQ(remote.wPos.x, 150.0f);
  EXPECT_NEAR(remote.wOrient.y, 3.14159265f / 2, 1e-5f);
  EXPECT_FLOAT_EQ(remote.eng.Throttle, 1.0f);
  EXPECT_EQ(remote.lightsMode, 2);
  EXPECT_EQ(remote.hornOn, 1);
  EXPECT_FLOAT_EQ(gVehicleSmoothing[0].timeLeft, 0.0f);

  server.send(vehicleState(0, 2, CVector(200, 0, 0)));
  poll(0.02);
  EXPECT_FLOAT_EQ(remote.wPos.x, 150.0f);  // only a target
  EXPECT_FLOAT_EQ(gVehicleSmoothing[0].positionCorrection.x, 50.0f);
  EXPECT_FLOAT_EQ(gVehicleSmoothing[0].timeLeft, 0.5f);
  raceStartTime = racetime = 1.0f;  // the race clock runs
  frames(1);
  EXPECT_NEAR(remote.netPositionCorrection.x, 50.0f * (float(kSixtieth) / 65536.0f) / 0.5f, 1e-3f);
  frames(30);
  EXPECT_FLOAT_EQ(gVehicleSmoothing[0].timeLeft, 0.0f);
}

TEST_F(RaceExchangeTest, RepeatedSequenceNumberIsRejected) {
  ScriptedPeer server(game);
  joinRace(server);
  server.send(vehicleState(0, 7, CVector(150, 0, 0)));
  poll(0.02);
  server.send(vehicleState(0, 7, CVector(500, 0, 0)));
  server.send(vehicleState(0, 6, CVector(700, 0, 0)));
  poll(0.02);
  EXPECT_FLOAT_EQ(gSituation.vehicles[0].wPos.x, 150.0f);
}

// A state is taken only from the machine that drives the vehicle, with a
// finite position and velocity, for a vehicle of the level.
TEST_F(RaceExchangeTest, VehicleStatesFromTheWrongSenderOrNotFiniteAreIgnored) {
  ScriptedPeer alpha(game), beta(game);
  hostRace({&alpha, &beta});
  struct SCase {
    const char* what;
    ScriptedPeer* from;
    int index;
    CVector position;
    CVector velocity;
    bool taken;
  };
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const SCase cases[] = {
      {"another client's vehicle", &beta, 1, CVector(300, 0, 0), CVector(), false},
      {"position not a number", &alpha, 1, CVector(nan, 0, 0), CVector(), false},
      {"velocity infinite", &alpha, 1, CVector(300, 0, 0), CVector(inf, 0, 0), false},
      {"the server's own vehicle", &alpha, 0, CVector(300, 0, 0), CVector(), false},
      {"beyond the level's vehicles", &alpha, 3, CVector(300, 0, 0), CVector(), false},
      {"its own vehicle", &alpha, 1, CVector(300, 0, 0), CVector(), true},
  };
  int32_t sequence = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; ++i) gSituation.vehicles[i].wPos = CVector();
    c.from->send(vehicleState(c.index, ++sequence, c.position, c.velocity));
    poll(0.02);
    const int shown = c.index < 3 ? c.index : 1;
    EXPECT_EQ(gSituation.vehicles[shown].wPos.x == 300.0f, c.taken);
    EXPECT_TRUE(std::isfinite(gSituation.vehicles[shown].wPos.x));
  }
}

TEST_F(RaceExchangeTest, AboutFourStatesASecondPerVehicleAndConnection) {
  ScriptedPeer alpha(game);
  hostRace({&alpha});
  gSituation.vehicles[0].control = 1;
  frames(600);
  alpha.collect();
  int states = 0;
  for (const SReceived& r : alpha.take(15)) states += r.packet.u8(39) == 0 ? 1 : 0;
  EXPECT_NEAR(states, 40, 4);
  EXPECT_TRUE(alpha.take(15).empty());
}

// The states above are filled by hand; this one is the driving machine's own:
// what its writer puts in the packet is what the other machine's vehicle takes.
TEST_F(RaceExchangeTest, AStateTheDriverWritesIsTheStateTheOtherMachineShows) {
  simDataStruct* const keptSimData = gSituation.vehicles[0].simData;
  SNetPacket written;
  {
    ScriptedPeer alpha(game);
    hostRace({&alpha});
    CVehicle& mine = gSituation.vehicles[0];
    mine.wPos = CVector(150.0f, 2.5f, -40.0f);
    mine.wOrient = CVector(0.0f, 3.14159265f / 2, 0.0f);
    mine.simData = &mine.ownSimData;
    mine.ownSimData.bvel = CVector(0.0f, 0.0f, 30.0f);
    mine.eng.Throttle = 1.0f;
    mine.faxle.brake_pct = 0.0f;
    mine.xm.gear = 3;
    mine.lightsMode = 2;
    mine.hornOn = 1;
    for (int i = 0; i < 600; ++i) {
      frames(1);
      alpha.collect();
      std::vector<SReceived> states = alpha.take(15);
      if (!states.empty()) {
        written = states[0].packet;
        break;
      }
    }
    ASSERT_EQ(written.type(), 15);
    gNetGame.leaveGame(false);
  }
  for (int i = 0; i < 3; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    v.wPos = v.wOrient = CVector();
    v.lightsMode = v.hornOn = 0;
    v.eng.Throttle = 0.0f;
    v.xm.gear = 1;
  }
  ScriptedPeer server(game);
  joinRace(server);
  server.send(written);
  poll(0.02);
  const CVehicle& shown = gSituation.vehicles[0];
  EXPECT_FLOAT_EQ(shown.wPos.x, 150.0f);
  EXPECT_FLOAT_EQ(shown.wPos.y, 2.5f);
  EXPECT_FLOAT_EQ(shown.wPos.z, -40.0f);
  EXPECT_NEAR(shown.wOrient.y, 3.14159265f / 2, 1e-5f);
  EXPECT_FLOAT_EQ(shown.ownSimData.bvel.z, 30.0f);
  EXPECT_FLOAT_EQ(shown.eng.Throttle, 1.0f);
  EXPECT_EQ(shown.xm.gear, 3);
  EXPECT_EQ(shown.lightsMode, 2);
  EXPECT_EQ(shown.hornOn, 1);
  gSituation.vehicles[0].simData = keptSimData;
}

TEST_F(RaceExchangeTest, DroppedClientsVehicleIsDrivenAndSentByTheServer) {
  ScriptedPeer alpha(game), beta(game);
  hostRace({&alpha, &beta});
  gNetGame.connections[1].kind = 1;  // Alpha's connection dropped
  frames(60);
  EXPECT_EQ(gSituation.vehicles[1].control, 0);
  EXPECT_EQ(gSituation.vehicles[1].ap.autopilot, 1);
  beta.collect();
  int alphasVehicle = 0;
  for (const SReceived& r : beta.take(15)) alphasVehicle += r.packet.u8(39) == 1 ? 1 : 0;
  EXPECT_GE(alphasVehicle, 2);
  alpha.collect();
  EXPECT_TRUE(alpha.take(15).empty());
}

// ---------------------------------------------------------------- progress

TEST_F(RaceExchangeTest, ProgressBacksOffUntilAcknowledgedAndIsRefreshedAfterTwentySeconds) {
  ScriptedPeer alpha(game);
  hostRace({&alpha});
  raceProgressChanged(gNetGame);
  std::vector<uint64_t> times;
  for (int f = 0; f < 60 * 11; ++f) {
    frames(1);
    alpha.collect(clock.now);
    for (const SReceived& r : alpha.take(27)) times.push_back(r.ticks);
  }
  ASSERT_GE(times.size(), 6u);
  double interval = 0.5;
  for (size_t i = 1; i < times.size(); ++i) {
    SCOPED_TRACE(i);
    interval = std::min(interval * 1.5, 3.0);
    const double gap = double(times[i] - times[i - 1]) / double(kTicksPerSecond);
    // Each send is dated up to a quarter second back.
    EXPECT_GE(gap, interval - 0.25 - 0.02);
    EXPECT_LE(gap, interval + 0.02);
  }
  alpha.sendValue(30, gProgressSerial);
  frames(2);
  EXPECT_FLOAT_EQ(gNetGame.connections[1].progressInterval, 0.5f);
  alpha.clear();
  frames(60 * 8);  // 19 s since the change: nothing new
  alpha.collect();
  EXPECT_TRUE(alpha.take(27).empty());
  frames(60 * 2);
  alpha.collect();
  const std::vector<SReceived> refreshed = alpha.take(27);
  ASSERT_FALSE(refreshed.empty());
  EXPECT_EQ(refreshed[0].packet.i32(8), 2);
}

TEST_F(RaceExchangeTest, OlderProgressIsAcknowledgedAndChangesNothing) {
  ScriptedPeer server(game);
  joinRace(server);
  gSituation.vehicles[0].raceCheckpoint = 3;
  gSituation.vehicles[1].raceCheckpoint = 4;
  const auto progress = [&](int32_t serial, uint16_t a, uint16_t b) {
    SNetPacket p;
    p.start(27);
    p.length = 32;
    p.put32(8, serial);
    p.put32(12, 2);
    p.put16(16, a);
    p.put16(18, b);
    server.send(p);
    poll(0.02);
    server.collect();
  };
  progress(5, 3, 4);
  EXPECT_EQ(gNetGame.players[0].progress, 3);
  std::vector<SReceived> acks = server.take(30);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].packet.i32(8), 5);
  progress(4, 9, 9);
  EXPECT_EQ(gNetGame.players[0].progress, 3);
  EXPECT_EQ(gNetGame.players[1].progress, 4);
  acks = server.take(30);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].packet.i32(8), 5);
  // The server thinks this machine's player is behind: a checkpoint report instead of an ack.
  progress(6, 3, 2);
  EXPECT_TRUE(server.take(30).empty());
  const std::vector<SReceived> reports = server.take(26);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].packet.u16(8), 1);
  EXPECT_EQ(reports[0].packet.u16(10), 4);
}

// A truck another machine drives is stepped over its checkpoints by the
// network: on a client by the server's progress, on the server by its
// driver's checkpoint report. Each checkpoint it is stepped over takes the
// race time of the step as its split, as a crossing seen here would, so the
// display's gap against it is a gap between two split times.
TEST_F(RaceExchangeTest, ATruckSteppedByTheNetworkTakesTheRaceTimeAsItsSplit) {
  checkpointCount = 3;
  raceStartTime = 0.5f;
  for (int i = 0; i < 3; ++i) gSituation.vehicles[i].resetRaceState();
  // Network frames until the truck has passed that many checkpoints.
  const auto pollUntilPassed = [this](const CVehicle& v, int count) {
    for (int i = 0; i < 2000 && v.raceCheckpoint < count; ++i) {
      poll(0.001);
      plat::sleepMilliseconds(1);
    }
    ASSERT_EQ(v.raceCheckpoint, count);
  };
  {
    SCOPED_TRACE("client: the server's progress");
    ScriptedPeer server(game);
    joinRace(server);
    const auto progress = [&](int32_t serial, uint16_t serversTruck) {
      SNetPacket p;
      p.start(27);
      p.length = 32;
      p.put32(8, serial);
      p.put32(12, 2);
      p.put16(16, serversTruck);
      p.put16(18, 0);
      server.send(p);
      pollUntilPassed(gSituation.vehicles[0], serversTruck);
    };
    racetime = 10.351f;  // 9.851 s into the race
    progress(1, 1);
    const CVehicle& v = gSituation.vehicles[0];
    EXPECT_EQ(v.nextcheckpoint, 1);
    EXPECT_NEAR(v.checkpointTimes[0][0], 9.851f, 1e-4f);
    // Two more at once complete the lap: the first takes the time since the
    // last split, the second none; the lap's time is their sum.
    racetime = 20.351f;
    progress(2, 3);
    EXPECT_EQ(v.laps, 1);
    EXPECT_EQ(v.nextcheckpoint, 0);
    EXPECT_NEAR(v.checkpointTimes[0][1], 10.0f, 1e-4f);
    EXPECT_EQ(v.checkpointTimes[0][2], 0.0f);
    EXPECT_NEAR(v.lapTimes[0], 19.851f, 1e-4f);
    EXPECT_NEAR(v.fastestLap, 19.851f, 1e-4f);
    EXPECT_EQ(gSituation.vehicles[1].checkpointTimes[0][0], 0.0f) << "this machine's own truck is not stepped";
    gNetGame.leaveGame(false);
  }
  for (int i = 0; i < 3; ++i) gSituation.vehicles[i].resetRaceState();
  {
    SCOPED_TRACE("server: the client's checkpoint report");
    ScriptedPeer alpha(game);
    hostRace({&alpha});
    racetime = 6.255f;  // 5.755 s into the race
    SNetPacket report;
    report.start(26);
    report.length = 12;
    report.put16(8, 1);
    report.put16(10, 1);
    alpha.send(report);
    const CVehicle& v = gSituation.vehicles[1];
    pollUntilPassed(v, 1);
    EXPECT_EQ(v.nextcheckpoint, 1);
    EXPECT_NEAR(v.checkpointTimes[0][0], 5.755f, 1e-4f);
    gNetGame.leaveGame(false);
  }
  for (int i = 0; i < 3; ++i) gSituation.vehicles[i].resetRaceState();
  checkpointCount = 0;
}

TEST_F(RaceExchangeTest, KingOfTheHillTimeLosesHalfThePing) {
  ScriptedPeer server(game);
  joinRace(server);
  raceType = 4;
  raceStartTime = racetime = 1.0f;
  gNetGame.connections[gNetGame.serverConnection].ping = 0.5f;
  gNetGame.connections[gNetGame.serverConnection].lastPingReply = gNetClock;
  SNetPacket p;
  p.start(28);
  p.length = 16;
  p.put32(8, 1);
  p.put32(12, 10 * 65536);
  server.send(p);
  poll(0.02);
  EXPECT_EQ(gRaceEndTimer, 10 * 65536 - 16384);
  server.collect();
  EXPECT_EQ(server.take(30).size(), 1u);
}

TEST_F(RaceExchangeTest, OnlyRacesDecidedByLapsEndFiveSecondsAfterEveryoneFinished) {
  // A level without checkpoints has nothing to finish: its race never ends so.
  struct SCase {
    int type;
    int checkpoints;
    bool ends;
  } cases[] = {{2, 4, true}, {3, 4, true}, {4, 4, false}, {5, 4, false}, {2, 0, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.checkpoints);
    ScriptedPeer alpha(game);
    hostRace({&alpha});
    race().endCountdown = -1.0f;
    raceType = c.type;
    checkpointCount = c.checkpoints;
    lapCount = 2;
    gSituation.vehicles[0].raceCheckpoint = 8;
    gNetGame.players[1].progress = 8;
    frames(2);
    EXPECT_EQ(race().endCountdown, c.ends ? 5.0f : -1.0f);
    EXPECT_EQ(gAllFinished, c.ends ? 1 : 0);
    gNetGame.leaveGame(false);
  }
  checkpointCount = 0;
  lapCount = 3;
}

// ---------------------------------------------------------------- countdown, scores, the bomb

TEST_F(RaceExchangeTest, CountdownReplyMatchesTheServersStart) {
  ScriptedPeer server(game);
  joinRace(server);
  racetime = 3.0f;
  const auto reply = [&](float remaining) {
    SNetPacket p;
    p.start(33);
    p.length = 16;
    p.put32(8, netClockAgo(0.6f));  // 0.6 s there and back
    p.putFloat(12, remaining);
    server.send(p);
    poll(0.01);
  };
  reply(2.0f);
  EXPECT_FALSE(isRaceStarted());
  EXPECT_NEAR(racetime, 7.0f - (2.0f - 0.3f), 0.02f);
  reply(0.2f);
  EXPECT_TRUE(isRaceStarted());
  server.collect();
  EXPECT_EQ(server.take(14).size(), 1u);  // this machine's GO
}

TEST_F(RaceExchangeTest, ScoreRequestWhileRacingEndsTheLoopUnanswered) {
  ScriptedPeer server(game);
  joinRace(server);
  SNetPacket request;
  request.start(22);
  request.length = 12;
  request.put8(8, 2);
  server.send(request);
  poll(0.02);
  EXPECT_EQ(race().endRaceLoop, 2);
  server.collect();
  EXPECT_TRUE(server.take(23).empty());
  gNetGame.state = 7;
  race().scores[1].laps = 3;
  race().scores[1].raceTime = 95.5f;
  server.send(request);
  poll(0.02);
  server.collect();
  const std::vector<SReceived> replies = server.take(23);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].packet.i32(8), 1);
  const SNetScore sent = readScoreRecord(replies[0].packet.at(12, kNetScoreRecordSize));
  EXPECT_EQ(sent.laps, 3);
  EXPECT_FLOAT_EQ(sent.raceTime, 95.5f);
}

// The request's end code goes to the race loop as the server sent it, the
// codes the loop never ends with included: the race loop decides.
TEST_F(RaceExchangeTest, ScoreRequestHandsTheRaceLoopTheServersCodeAsSent) {
  ScriptedPeer server(game);
  joinRace(server);
  for (const int code : {0, 1, 4, 6, 255}) {
    SCOPED_TRACE(code);
    race().endRaceLoop = -1;
    SNetPacket request;
    request.start(22);
    request.length = 12;
    request.put8(8, uint8_t(code));
    server.send(request);
    poll(0.02);
    EXPECT_EQ(race().endRaceLoop, code);
  }
  server.collect();
  EXPECT_TRUE(server.take(23).empty());
}

TEST_F(RaceExchangeTest, BombPassToADroppedPlayerIsAbandoned) {
  ScriptedPeer server(game), gone(game);
  joinRace(server);
  const int c = gNetGame.addConnection(gone.address(), 1, 8, 0);
  gNetGame.connections[c].kind = 1;
  SNetPlayerState s = peerPlayer("Gone", "ranger.trk", 0x200);
  s.connection = uint8_t(c);
  const int target = gNetGame.addPlayer(s);
  race().bombHolder = 1;
  gBombPassTarget = target;
  sendBombPass(gNetGame);
  EXPECT_EQ(gBombPassTarget, -1);
  gBombPassTarget = 0;
  sendBombPass(gNetGame);
  EXPECT_EQ(gBombPassTarget, 0);
  server.collect();
  const std::vector<SReceived> passes = server.take(31);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].packet.i32(8), 0);
}

// The server's side of the bomb: the race object passes it and every client
// hears of it with the next progress serial.
TEST_F(RaceExchangeTest, ServerPassesTheBombAndTellsTheClients) {
  ScriptedPeer alpha(game), beta(game);
  hostRace({&alpha, &beta});
  raceType = 5;
  race().bombHolder = 0;
  frames(2);
  alpha.clear();
  beta.clear();
  const int32_t serial = gProgressSerial;
  passTheBomb(gNetGame, 2, 0);
  EXPECT_EQ(race().passedTo, 2);
  EXPECT_EQ(gProgressSerial, serial + 1);
  EXPECT_EQ(gBombPassTarget, -1);  // only a client keeps a pass to send
  frames(2);
  for (ScriptedPeer* peer : {&alpha, &beta}) {
    peer->collect();
    const std::vector<SReceived> progress = peer->take(29);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].packet.i32(8), serial + 1);
    EXPECT_EQ(int16_t(progress[0].packet.u16(20)), 2);
  }
}

// A client asks the server to pass the bomb its player holds (type 31): the
// target comes from the network and must name a player of the race.
TEST_F(RaceExchangeTest, BombPassRequestsAreTakenOnlyForAPlayerOfTheRace) {
  ScriptedPeer alpha(game), beta(game);
  hostRace({&alpha, &beta});  // players 0 (here), 1 Alpha, 2 Beta
  raceType = 5;
  struct SCase {
    const char* what;
    ScriptedPeer* from;
    int32_t target;
    int passedTo;  // -100: refused
  };
  const SCase cases[] = {
      {"to the server's player", &alpha, 0, 0},
      {"to the last player", &alpha, 2, 2},
      {"one past the last player", &alpha, 3, -100},
      {"below the first player", &alpha, -1, -100},
      {"far past the players", &alpha, 0x7FFFFFFF, -100},
      {"far below the players", &alpha, int32_t(0x80000000u), -100},
      {"from a machine without the bomb", &beta, 0, -100},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    race().bombHolder = 1;
    race().passedTo = -100;
    const int32_t serial = gProgressSerial;
    SNetPacket pass;
    pass.start(31);
    pass.length = 12;
    pass.put32(8, c.target);
    c.from->send(pass);
    poll(0.02);
    EXPECT_EQ(race().passedTo, c.passedTo);
    EXPECT_EQ(gProgressSerial, c.passedTo == -100 ? serial : serial + 1);
  }
}

// ---------------------------------------------------------------- the results round

// The server's results round with two clients: one answers and acknowledges
// (only the second request and the second results it gets, as if the first
// were lost), the other's connection has dropped. The pages are the round's
// frames; each moves the clock on and lets the clients answer.
struct SResultsRound {
  ScriptedPeer* answering = nullptr;
  ScriptedPeer* dropped = nullptr;
  int answeringPlayer = -1;
  int requests = 0, results = 0, droppedPackets = 0;
  int pages = 0;
  HeldClock* clock = nullptr;
};
SResultsRound* gRound = nullptr;

bool resultsRoundPage() {
  SResultsRound& r = *gRound;
  if (++r.pages > 400) return false;  // 20 s: the round waits for something that never comes
  r.clock->addSeconds(0.05);
  r.dropped->collect();
  r.droppedPackets += int(r.dropped->inbox.size());
  r.dropped->inbox.clear();
  r.answering->collect();
  for (const SReceived& request : r.answering->take(22)) {
    (void)request;
    if (++r.requests < 2) continue;
    SNetScore score;
    score.laps = 3;
    score.raceTime = 101.5f;
    SNetPacket reply;
    reply.start(23);
    reply.length = 100;
    reply.put32(8, 1);
    writeScoreRecord(score, reply.at(12, kNetScoreRecordSize));
    r.answering->send(reply);
  }
  for (const SReceived& results : r.answering->take(24)) {
    EXPECT_EQ(results.packet.i32(8), 3);
    EXPECT_EQ(
        readScoreRecord(results.packet.at(12 + kNetScoreRecordSize * r.answeringPlayer, kNetScoreRecordSize)).laps, 3);
    if (++r.results < 2) continue;
    SNetPacket ack;
    ack.start(25);
    r.answering->send(ack);
  }
  return true;
}

TEST_F(RaceExchangeTest, ServerWaitsForEveryScoreAndEveryAcknowledgementButTheDroppedOnes) {
  struct SCase {
    const char* what;
    int droppedPlayer;  // 1 or 2; the other client answers
  };
  const SCase cases[] = {{"the last player answers", 1}, {"the last player has dropped", 2}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPeer alpha(game), beta(game);
    hostRace({&alpha, &beta});
    ASSERT_EQ(gNetGame.playerCount, 3);
    race().scoresSet.clear();
    for (SNetScore& s : race().scores) s = SNetScore();
    race().scores[0].laps = 3;
    const int answeringPlayer = 3 - c.droppedPlayer;
    gNetGame.connections[gNetGame.players[c.droppedPlayer].state.connection].kind = 1;
    alpha.clear();  // what the joins sent
    beta.clear();
    SResultsRound round;
    round.answering = answeringPlayer == 1 ? &alpha : &beta;
    round.dropped = answeringPlayer == 1 ? &beta : &alpha;
    round.answeringPlayer = answeringPlayer;
    round.clock = &clock;
    gRound = &round;
    SNetRaceHooks hooks = fakeRaceHooks();
    hooks.collectScoresPage = resultsRoundPage;
    hooks.distributeScoresPage = resultsRoundPage;
    setNetRaceHooks(hooks);

    EXPECT_TRUE(exchangeRaceResults(gNetGame));
    gRound = nullptr;
    EXPECT_EQ(gNetGame.state, 7);
    // The answering client's score came in on its second request.
    EXPECT_EQ(round.requests, 2);
    EXPECT_EQ(race().scoresSet, std::vector<int>{answeringPlayer});
    EXPECT_EQ(race().scores[answeringPlayer].laps, 3);
    EXPECT_FLOAT_EQ(race().scores[answeringPlayer].raceTime, 101.5f);
    // The results went out until acknowledged, and the round ended then.
    EXPECT_EQ(round.results, 2);
    EXPECT_EQ(gNetGame.connections[gNetGame.players[answeringPlayer].state.connection].resultsAcked, 1);
    // Nothing goes to the dropped machine, and nothing is waited for from it.
    EXPECT_EQ(round.droppedPackets, 0);
    EXPECT_EQ(gNetGame.players[c.droppedPlayer].scoreStatus, -1);
    setNetRaceHooks(fakeRaceHooks());
    gNetGame.leaveGame(false);
  }
}

// Counts from a packet are bounded by the records it holds and the race's players.
TEST_F(RaceExchangeTest, CountsFromPacketsAreBounded) {
  {
    SCOPED_TRACE("score reply for local player 7 of a two-record reply");
    ScriptedPeer alpha(game);
    hostRace({&alpha});
    gNetGame.players[1].state.localIndex = 7;
    gNetGame.state = 6;
    SNetPacket reply;
    reply.start(23);
    reply.length = 100;
    reply.put32(8, 8);
    alpha.send(reply);
    poll(0.02);
    EXPECT_EQ(gNetGame.players[1].scoreStatus, -1);
    EXPECT_TRUE(race().scoresSet.empty());
    gNetGame.leaveGame(false);
  }
  {
    SCOPED_TRACE("results claiming 40 records");
    ScriptedPeer server(game);
    joinRace(server);
    gNetGame.state = 7;
    gResultsReceived = 0;
    SNetPacket results;
    results.start(24);
    results.length = 364;
    results.put32(8, 40);
    server.send(results);
    poll(0.02);
    EXPECT_EQ(race().scoresSet.size(), 3u);  // the race's drivers
    EXPECT_EQ(gResultsReceived, 1);
    gNetGame.leaveGame(false);
  }
  {
    SCOPED_TRACE("progress claiming 200 players, a bomb holder out of range");
    ScriptedPeer server(game);
    joinRace(server);
    SNetPacket p;
    p.start(27);
    p.length = 32;
    p.put32(8, 1);
    p.put32(12, 200);
    server.send(p);
    raceType = 5;
    SNetPacket bomb;
    bomb.start(29);
    bomb.length = 24;
    bomb.put32(8, 2);
    bomb.put16(20, 9);
    bomb.put16(22, uint16_t(-1));
    server.send(bomb);
    poll(0.02);
    EXPECT_EQ(race().passedTo, -100);
    EXPECT_EQ(race().explodedAt, -100);
    gNetGame.leaveGame(false);
  }
}

// ---------------------------------------------------------------- statistics

TEST_F(RaceExchangeTest, StatisticsShowZerosAndOmitTheRatesUntilCounted) {
  resetNetStats();
  SNetStatsLine lines[12];
  int n = netStatsLines(lines, 12);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(lines[0].text, "Total:");
  EXPECT_EQ(lines[0].k, 10);
  EXPECT_STREQ(lines[1].text, "SX: 0 pkts, 0 b + 0 UDP = 0");
  EXPECT_EQ(lines[1].x, 20);
  EXPECT_STREQ(lines[2].text, "RX: 0 pkt, 0 b + 0 UDP = 0");
  gNetStats[kStatPacketsSent] = 4;
  gNetStats[kStatBytesSent] = 200;
  gNetStats[kStatOverlayA] = 2;
  n = netStatsLines(lines, 12);
  ASSERT_EQ(n, 6);
  EXPECT_STREQ(lines[1].text, "SX: 4 pkts, 200 b + 128 UDP = 328");
  EXPECT_STREQ(lines[3].text, "Per frame:");
  EXPECT_STREQ(lines[4].text, "SX: 2.00 pkts, 100.00 b + 64.00 UDP = 164.00");
  gNetStats[kStatOverlayB] = 2 * 65536;
  n = netStatsLines(lines, 12);
  ASSERT_EQ(n, 9);
  EXPECT_STREQ(lines[6].text, "Per second:");
  EXPECT_EQ(lines[7].k, 3);
  resetNetStats();
}

}  // namespace
}  // namespace nettest
