// The per-frame race exchange: vehicle states out, progress and checkpoints
// kept in step, the bomb passed, the start countdown matched, the blending
// of remote vehicles' corrections, and the collection of scores after the
// race.
#include "game_net/race_exchange.h"

#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/io/byte_order.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/net_garage.h"
#include "net/net_messages.h"
#include "net/net_protocol.h"
#include "net/net_services.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/race_state.h"
#include "world/situation.h"

// The host's version number of the race progress. raceProgressChanged raises it, and a connection
// is up to date once its progressAcked equals it.
int32_t gProgressSerial = 0;
int32_t gLastProgressChange = 0;
// Holds the time of the last send shifted by a random jitter; the sending interval is added when
// it is compared, not when it is stored.
int32_t gNextVehicleSend[kNetSmoothedVehicles][kNetSendConnections];
int32_t gLastCheckpointSent[kNetSmoothedVehicles];
// The player a client wants to pass the bomb to, or -1 for none. While set, updateRace keeps
// resending the request.
int32_t gBombPassTarget = -1;
int32_t gLastBombPassSent = 0;
int32_t gBlownPlayer = -1;
// The progress serial at the moment of the explosion. Connections that have acknowledged a later
// one no longer need to be told of it.
int32_t gBlownSerial = 0;
// Lets the closing countdown start only once in a race; resetRaceExchange clears it.
int32_t gAllFinished = 0;
int32_t gLastStartSync = 0;
int32_t gResultsReceived = 0;
VehicleSmoothing gVehicleSmoothing[kNetSmoothedVehicles];

namespace {

// The way to the race's bomb and countdown, which this code does not touch directly. It is to be
// set before a race runs.
SNetRaceHooks gRaceHooks;

constexpr float kVehicleSendInterval = 0.25f;
constexpr int32_t kVehicleSendJitter = 8192;    // ±1/8 s of the network clock
constexpr float kProgressFirstInterval = 0.5f;
constexpr float kProgressGrowth = 1.5f;
constexpr float kProgressMaxInterval = 3.0f;
constexpr float kProgressRefresh = 20.0f;
constexpr float kCheckpointResend = 1.0f;
constexpr float kBombPassResend = 0.2f;
constexpr float kStartSyncInterval = 1.5f;
constexpr float kRacePingInterval = 7.0f;
constexpr float kAllFinishedCountdown = 5.0f;
constexpr int kMaxProgressPlayers = 8;
constexpr int kStatOverheadPerPacket = 32;  // UDP and IP header bytes of a datagram

bool isScoredRace() { return isScoredRaceType(raceType) != 0; }

// Checks the index against both the vehicles in use and the size of the array, and gives null
// outside them.
CVehicle* vehicleOf(int index) {
  if (index < 0 || index >= gSituation.vehicleCount || index >= kMaxVehicles) return nullptr;
  return &gSituation.vehicles[index];
}

int vehicleIndexOf(const CVehicle* vehicle) {
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i)
    if (&gSituation.vehicles[i] == vehicle) return i;
  return -1;
}

// A player and the vehicle with the same index belong together. A player without a vehicle counts
// as having passed no checkpoints.
int checkpointsOf(int player) {
  const CVehicle* v = vehicleOf(player);
  return v ? v->raceCheckpoint : 0;
}

}  // namespace

void setNetRaceHooks(const SNetRaceHooks& hooks) { gRaceHooks = hooks; }
const SNetRaceHooks& netRaceHooks() { return gRaceHooks; }

// ---------------------------------------------------------------- records

void writeScoreRecord(const SNetScore& score, uint8_t* out) {
  writeLE32(out, uint32_t(score.laps));
  writeLE32(out + 4, bitsFromFloat(score.raceTime));
  for (int i = 0; i < 9; ++i) writeLE32(out + 8 + 4 * i, bitsFromFloat(score.values[i]));
}

SNetScore readScoreRecord(const uint8_t* in) {
  SNetScore score;
  score.laps = int32_t(readLE32(in));
  score.raceTime = floatFromBits(readLE32(in + 4));
  for (int i = 0; i < 9; ++i) score.values[i] = floatFromBits(readLE32(in + 8 + 4 * i));
  return score;
}

// Maps a full turn onto 256 steps of about 1.4 degrees. The mask wraps negative angles: -1 radian
// gives -40 after truncation and so 216, which byteToAngle turns into 5.30, the same direction to
// within a step. Infinite or undefined angles become 0.
uint8_t angleToByte(float angle) {
  if (!std::isfinite(angle)) return 0;
  return uint8_t(int32_t(angle * (128.0f / kPi)) & 0xFF);
}

float byteToAngle(uint8_t value) { return float(value) * (kPi / 128.0f); }

uint8_t pedalToByte(float value) {
  // Written as a negated comparison so that an undefined value also gives 0. Inside the range the
  // fraction is dropped: 0.5 becomes 127.
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return uint8_t(value * 255.0f);
}

// ---------------------------------------------------------------- the per-race reset

void resetRaceExchange(CNetGame& game) {
  updateNetClock();
  gProgressSerial = 0;
  // Ten seconds ago leaves another ten before the 20-second refresh in updateRace, unless a real
  // change comes first.
  gLastProgressChange = netClockAgo(10.0f);
  for (int i = 0; i < game.playerCount; ++i) game.players[i].progress = checkpointsOf(i);
  for (int c = 0; c < kMaxNetConnections; ++c) {
    SNetConnection& connection = game.connections[c];
    connection.progressInterval = kProgressFirstInterval;
    // Far enough back to exceed the longest resend interval, so the first change goes out without
    // waiting. Until then nothing is sent, since progressAcked and the serial are both 0.
    connection.lastProgressSent = netClockAgo(10.0f);
    connection.progressAcked = 0;
  }
  for (int32_t& t : gLastCheckpointSent) t = netClockAgo(10.0f);
  gBombPassTarget = -1;
  gBlownPlayer = -1;
  for (VehicleSmoothing& s : gVehicleSmoothing) s = VehicleSmoothing();
  // A random starting point keeps clients that start together from sending their clock packets in
  // the same frame. The unsigned arithmetic lets the clock wrap without signed overflow.
  gLastStartSync = int32_t(uint32_t(gNetClock) - uint32_t(randomNumber()));
  gAllFinished = 0;
}

// ---------------------------------------------------------------- sending

void checkSendVehicle(CNetGame& game, CVehicle* vehicle) {
  if (!vehicle) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::checkSendVehicle - invalid vehicle pointer!");
  const int index = vehicleIndexOf(vehicle);
  // A vehicle outside the situation, or beyond the size of the timing tables, is not sent.
  if (index < 0 || index >= kNetSmoothedVehicles) return;
  for (int c = 0; c < game.connectionCount && c < kNetSendConnections; ++c) {
    if (c == game.myConnection || game.connections[c].kind != 0) continue;
    // The signed difference is needed because the jitter can place the stored time in the future.
    if (netClockSignedDiff(gNextVehicleSend[index][c], gNetClock) < kVehicleSendInterval) continue;
    const CVehicle& v = *vehicle;
    // A vehicle without simulation data is sent with zero velocity.
    const CVector velocity = v.simData ? v.simData->bvel : CVector();
    SNetPacket packet;
    packet.start(15);
    packet.length = 52;
    packet.putFloat(8, v.wPos.x);
    packet.putFloat(12, v.wPos.y);
    packet.putFloat(16, v.wPos.z);
    packet.putFloat(20, velocity.x);
    packet.putFloat(24, velocity.y);
    packet.putFloat(28, velocity.z);
    packet.put8(32, angleToByte(v.wOrient.x));
    packet.put8(33, angleToByte(v.wOrient.y));
    packet.put8(34, angleToByte(v.wOrient.z));
    packet.put8(35, angleToByte(v.faxle.steering_angle));
    packet.put8(36, pedalToByte(v.eng.Throttle));
    packet.put8(37, pedalToByte(v.faxle.brake_pct));
    packet.put8(38, uint8_t(v.xm.gear));
    packet.put8(39, uint8_t(index));
    if (isScoredRace()) packet.putFloat(40, v.lapTimes[0]);
    // The number is counted per vehicle across all connections, so one receiver can see gaps in
    // it, but later states have higher numbers.
    packet.put32(44, ++gVehicleSmoothing[index].sequence);
    const int mode = v.lightsMode >= 0 && v.lightsMode <= 2 ? v.lightsMode : 0;
    // The low half holds the lights mode plus one and the high half the horn: mode 2 with the horn
    // at 1 gives 3 + 16 = 19. Modes outside 0 to 2 are sent as mode 0.
    packet.put8(48, uint8_t((mode + 1) | ((v.hornOn & 0x0F) << 4)));
    game.send(c, packet);
    // The jitter runs from -8192 to 8191, an eighth of a second either way, so sends fall 0.125 to
    // 0.375 seconds apart and different vehicles do not stay in step.
    const int32_t jitter = int32_t(randomNumber() % (2 * kVehicleSendJitter)) - kVehicleSendJitter;
    gNextVehicleSend[index][c] = int32_t(uint32_t(gNetClock) + uint32_t(jitter));
  }
}

// Marks the progress as changed on the host; no packet leaves here. The raised serial no longer
// equals the connections' progressAcked, and updateRace sends to each of them until it does.
// Without a network game it does nothing, and on a client it is a fatal error.
void raceProgressChanged(CNetGame& game) {
  if (game.role == 2) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::raceProgressChanged - I'm a client");
  if (game.role == 0) return;
  netLog("Sending race progress packets:");
  for (int i = 0; i < game.playerCount; ++i) netLog("  player %d finished %d", i, int(game.players[i].progress));
  ++gProgressSerial;
  gLastProgressChange = gNetClock;
  if (netGameHooks().chatStatusChanged) netGameHooks().chatStatusChanged(game, false);
}

void sendRaceProgressPacket(CNetGame& game, int connection) {
  if (game.role != 1) FATAL_ERROR_IN(kNetGameErrorFile, "CNetwork::sendRaceProgressPacket - should only call this when I'm the server");
  if (connection < 0 || connection >= game.connectionCount) return;
  SNetConnection& c = game.connections[connection];
  SNetPacket packet;
  // The race type selects the packet: type 5 carries the end timer and the bomb, type 4 the end
  // timer alone, and the others the players' checkpoint counts. All three begin with the serial.
  if (raceType == 5) {
    packet.start(29);
    packet.length = 24;
    packet.put32(8, gProgressSerial);
    packet.put32(12, gRaceEndTimer);
    packet.put32(16, gRaceHooks.bombFuse());
    packet.put16(20, uint16_t(int16_t(gRaceHooks.bombHolder())));
    // If the bomb blew at serial 12, a client that has acknowledged no more than 12 is told who
    // was blown up, and one that has acknowledged 13 gets -1. This keeps an explosion from being
    // reported again in later packets.
    const int blown = c.progressAcked > gBlownSerial ? -1 : gBlownPlayer;
    packet.put16(22, uint16_t(int16_t(blown)));
  } else if (raceType == 4) {
    packet.start(28);
    packet.length = 16;
    packet.put32(8, gProgressSerial);
    packet.put32(12, gRaceEndTimer);
  } else {
    packet.start(27);
    packet.length = 32;
    packet.put32(8, gProgressSerial);
    // The packet's fixed 32 bytes have room for eight counts of two bytes after the first 16,
    // hence the cap.
    const int count = game.playerCount < kMaxProgressPlayers ? game.playerCount : kMaxProgressPlayers;
    packet.put32(12, count);
    for (int i = 0; i < count; ++i) packet.put16(16 + 2 * i, uint16_t(game.players[i].progress));
  }
  game.send(connection, packet);
  // Dated back by up to a quarter of a second, so that resends to several clients drift apart.
  c.lastProgressSent = int32_t(uint32_t(gNetClock) - uint32_t(randomNumber() % 16384));
  // Unanswered packets are repeated less and less often: 0.5 seconds grows to 0.75, 1.13, 1.69 and
  // 2.53, then stays at 3. updateRace sets it back to 0.5 once the client has caught up.
  c.progressInterval *= kProgressGrowth;
  if (c.progressInterval > kProgressMaxInterval) c.progressInterval = kProgressMaxInterval;
}

// Reports a local player's checkpoint count from a client to the server. The player's own progress
// entry is not changed here; updateRace repeats the report each second while that entry and the
// vehicle disagree.
void sendCheckpointPacket(CNetGame& game, int player) {
  if (game.role != 2 || game.serverConnection < 0)
    FATAL_ERROR_IN(kNetGameErrorFile, "CNetwork::sendCheckpointPacket - should only call this when I'm the client");
  if (player < 0 || player >= game.playerCount) FATAL_ERROR_IN(kNetGameErrorFile, "CNetwork::sendCheckpointPacket - invalid player index");
  if (game.players[player].state.connection != game.myConnection)
    FATAL_ERROR_IN(kNetGameErrorFile, "CNetwork::sendCheckpointPacket - not a local player");
  const int count = checkpointsOf(player);
  SNetPacket packet;
  packet.start(26);
  packet.length = 12;
  packet.put16(8, uint16_t(player));
  packet.put16(10, uint16_t(count));
  game.send(game.serverConnection, packet);
  netLog("Sending checkpoint packet (finished %d)", count);
  if (player < kNetSmoothedVehicles) gLastCheckpointSent[player] = gNetClock;
}

// ---------------------------------------------------------------- the bomb

int pickBombHolder(CNetGame& game) {
  const int holder = gRaceHooks.bombHolder();
  for (int draw = 0; draw < 100 && game.playerCount > 0; ++draw) {
    const int p = randomNumber() % game.playerCount;
    if (p == holder) continue;
    const int c = game.players[p].state.connection;
    if (c < game.connectionCount && game.connections[c].kind == 1) continue;
    return p;
  }
  return 0;
}

void blowTheBomb(CNetGame& game, int player) {
  netLog("CNetGame::blowTheBomb(%d)", player);
  if (game.role != 1) return;
  // Player and serial are noted before the hook and raceProgressChanged run, because the packets
  // that report the explosion must carry a serial above gBlownSerial.
  gBlownPlayer = player;
  gBlownSerial = gProgressSerial;
  const int next = pickBombHolder(game);
  gRaceHooks.explodeBomb(player, next);  // which passes the bomb on with a new fuse
  raceProgressChanged(game);
}

void passTheBomb(CNetGame& game, int to, int from, bool newFuse) {
  (void)from;
  netLog("CNetGame::passTheBomb(%d)", to);
  if (game.role == 1) {
    gRaceHooks.passBomb(to, newFuse);
    raceProgressChanged(game);
  } else if (game.role == 2) {
    // A client only asks: the target is kept and the request repeated until the bomb's holder is
    // seen to be that player.
    gBombPassTarget = to;
    sendBombPass(game);
  }
}

// Sends the request, or drops it once it is pointless: when the target already holds the bomb, is
// no longer a valid player, sits on a connection of kind 1, or the race state has changed.
// Clearing the target is what stops the resends in updateRace.
void sendBombPass(CNetGame& game) {
  const int target = gBombPassTarget;
  const bool valid = game.role == 2 && game.state == 5 && target >= 0 && target < game.playerCount &&
                     game.players[target].state.connection < game.connectionCount &&
                     game.connections[game.players[target].state.connection].kind != 1 &&
                     gRaceHooks.bombHolder() != target && game.serverConnection >= 0;
  if (!valid) {
    gBombPassTarget = -1;
    return;
  }
  SNetPacket packet;
  packet.start(31);
  packet.length = 12;
  packet.put32(8, target);
  game.send(game.serverConnection, packet);
  gLastBombPassSent = gNetClock;
}

// ---------------------------------------------------------------- the frame

bool CNetGame::updateRace(char* message, int size) {
  const size_t room = size > 0 ? size_t(size) : 0;
  if (message && room) message[0] = 0;
  // Frames and frame time are summed here, and netStatsLines divides the traffic by them.
  gNetStats[kStatOverlayA] += 1;
  gNetStats[kStatOverlayB] += gFrameTime;
  // False tells the caller that the game cannot go on, with the reason in message. The test is
  // made before and after polling, since the packets handled in between can bring a kick or the
  // loss of the link.
  if (isLinkLost(*this, message, room) || takeKickText(*this, message, room)) return false;
  if (role == 0) return true;
  pollNetwork(*this);
  if (!checkInternetConnection(*this, message, room) || takeKickText(*this, message, room)) return false;
  // Asked again because the role may have changed during the poll.
  if (role == 0) return true;

  updateNetClock();
  const int players = playerCount;
  if (role == 1) {
    for (int i = 0; i < players; ++i) {
      const SNetPlayerState& p = this->players[i].state;
      // The host reads its own players' counts straight from their vehicles; clients report theirs
      // by checkpoint packets.
      if (p.connection == myConnection) this->players[i].progress = checkpointsOf(i);
      if (p.connection < connectionCount && connections[p.connection].kind == 1) {
        if (CVehicle* v = vehicleOf(i)) {
          // Vehicles of players on a connection of kind 1 are handed to the autopilot, so they do
          // not stand in the way without a driver.
          v->control = 0;
          v->ap.autoShift = 1;
          v->ap.autopilot = 1;
        }
      }
    }
  }
  // Races decided by laps end five seconds after every human has finished.
  if (!gAllFinished && !netServices().isTimeLimitedRaceType(raceType)) {
    // With 3 laps of 8 checkpoints a player has finished at 24. Bots and players on a connection
    // of kind 1 are not waited for. A track without checkpoints would need 0, which everyone has,
    // hence the test for a positive number below.
    const int needed = raceLapCount() * checkpointCount;
    bool all = true;
    for (int i = 0; i < players && all; ++i) {
      const SNetPlayerState& p = this->players[i].state;
      if (p.isBot || (p.connection < connectionCount && connections[p.connection].kind == 1)) continue;
      all = this->players[i].progress >= needed;
    }
    if (all && needed > 0) {
      gAllFinished = 1;
      netLog("All trucks finished - ending game in 5 seconds");
      gRaceHooks.setRaceEndCountdown(kAllFinishedCountdown);
    }
  }
  for (int c = 0; c < connectionCount; ++c) updatePing(c, kRacePingInterval);
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i)
    if (isVehicleMine(i)) checkSendVehicle(*this, &gSituation.vehicles[i]);

  if (role == 1) {
    // After 20 seconds without a change the serial is raised anyway, which makes every client due
    // for a fresh packet and corrects timers that have drifted.
    if (netClockDiff(gLastProgressChange, gNetClock) > kProgressRefresh) raceProgressChanged(*this);
    for (int c = 0; c < connectionCount; ++c) {
      if (c == myConnection) continue;
      SNetConnection& connection = connections[c];
      if (connection.progressAcked == gProgressSerial) {
        // The client has caught up, so the next change starts again with the short interval.
        connection.progressInterval = kProgressFirstInterval;
      } else if (connection.kind != 1 &&
                 netClockDiff(connection.lastProgressSent, gNetClock) > connection.progressInterval) {
        sendRaceProgressPacket(*this, c);
      }
    }
  } else if (role == 2 && serverConnection >= 0) {
    for (int i = 0; i < players && i < kNetSmoothedVehicles; ++i) {
      if (this->players[i].state.connection != myConnection || this->players[i].state.isBot) continue;
      // Equal counts mean that nothing is left to report. A difference is sent at once if the last
      // report is over a second old, and then repeated each second.
      if (this->players[i].progress == checkpointsOf(i)) continue;
      if (netClockDiff(gLastCheckpointSent[i], gNetClock) > kCheckpointResend) sendCheckpointPacket(*this, i);
    }
  }
  if (gBombPassTarget >= 0 && netClockDiff(gLastBombPassSent, gNetClock) > kBombPassResend) sendBombPass(*this);

  // Remote vehicles: the corrections of their last states, a share each frame.
  const float frame = float(gFrameTime) * kFrameUnit;
  for (int i = 0; i < kNetSmoothedVehicles; ++i) {
    VehicleSmoothing& s = gVehicleSmoothing[i];
    if (s.timeLeft <= 0.0f) continue;
    if (s.timeLeft > frame) {
      s.timeLeft -= frame;
      CVehicle* v = vehicleOf(i);
      if (v && isRaceStarted() && s.totalTime > 0.0f) {
        // The share is the part of the blending time that this frame covers: with 0.3 seconds in
        // total and a frame of 0.02, a fifteenth of the correction is applied. The values are set
        // anew each frame, not added up, and only once the race has started.
        const float share = frame / s.totalTime;
        v->netPositionCorrection = s.positionCorrection * share;
        v->netOrientationCorrection = s.angleCorrection * share;
      }
    } else {
      s.timeLeft = 0.0f;
    }
  }
  // Until the start, a client sends its clock to the server every 1.5 seconds so that the
  // countdowns can be matched.
  if (role == 2 && serverConnection >= 0 && !isRaceStarted() &&
      netClockDiff(gLastStartSync, gNetClock) > kStartSyncInterval) {
    SNetPacket packet;
    buildValuePacket(packet, 32, gNetClock);
    send(serverConnection, packet);
    gLastStartSync = gNetClock;
  }
  if (role == 1) {
    // The host's own connection counts as having the current settings, as it needs no packet from
    // itself.
    if (myConnection >= 0) connections[myConnection].settingsAcked = gSettingsSerial;
    resendRaceSettings();
  }
  return true;
}

// ---------------------------------------------------------------- the statistics overlay

int netStatsLines(SNetStatsLine* lines, int capacity) {
  int n = 0;
  auto add = [&](int x, int k, const char* text) {
    if (n >= capacity) return;
    copyText(lines[n].text, sizeof lines[n].text, text);
    lines[n].x = x;
    lines[n].k = k;
    ++n;
  };
  const int32_t sent = gNetStats[kStatPacketsSent], sentBytes = gNetStats[kStatBytesSent];
  const int32_t got = gNetStats[kStatPacketsReceived], gotBytes = gNetStats[kStatBytesReceived];
  const int32_t frames = gNetStats[kStatOverlayA];
  const float seconds = float(gNetStats[kStatOverlayB]) * kFrameUnit;
  char text[96];
  add(0, 10, translateMessage("Total:"));
  // Headers are charged per packet: 100 packets with 5000 bytes show 3200 of UDP and 8200 in all.
  formatText(text, sizeof text, "SX: %d pkts, %d b + %d UDP = %d", sent, sentBytes, sent * kStatOverheadPerPacket,
             sentBytes + sent * kStatOverheadPerPacket);
  add(20, 9, text);
  formatText(text, sizeof text, "RX: %d pkt, %d b + %d UDP = %d", got, gotBytes, got * kStatOverheadPerPacket,
             gotBytes + got * kStatOverheadPerPacket);
  add(20, 8, text);
  // Adds one heading and its two rows with the totals divided by the given amount, which must not
  // be zero; both calls below test for that first.
  auto shares = [&](int headK, const char* head, float by) {
    add(0, headK, translateMessage(head));
    const float ps = float(sent) / by, bs = float(sentBytes) / by, pr = float(got) / by, br = float(gotBytes) / by;
    formatText(text, sizeof text, "SX: %.2f pkts, %.2f b + %.2f UDP = %.2f", double(ps), double(bs),
               double(ps * kStatOverheadPerPacket), double(bs + ps * kStatOverheadPerPacket));
    add(20, headK - 1, text);
    formatText(text, sizeof text, "RX: %.2f pkts, %.2f b + %.2f UDP = %.2f", double(pr), double(br),
               double(pr * kStatOverheadPerPacket), double(br + pr * kStatOverheadPerPacket));
    add(20, headK - 2, text);
  };
  if (frames > 0) shares(7, "Per frame:", float(frames));
  if (seconds > 0.0f) shares(4, "Per second:", seconds);
  return n;
}
