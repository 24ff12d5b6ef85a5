// The receiving side of the race messages: each type is taken only from
// the sender, role and state it belongs to and otherwise ignored without an
// answer; counts a packet gives are bounded by the records it holds.
#include <cmath>
#include <cstring>

#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "game_net/race_exchange.h"
#include "gfx2d/draw2d.h"
#include "net/net_garage.h"
#include "net/net_messages.h"
#include "net/net_services.h"
#include "render/screen.h"
#include "sim/race_progress.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "world/angle_helpers.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

// Compared with a squared distance, so 10000 stands for 100 squared; a vehicle off by exactly 100
// is still blended, since the test is strictly greater.
constexpr float kSnapDistanceSquared = 10000.0f;  // 100 ft
constexpr float kBlendSeconds = 0.5f;
// Two 44-byte records from offset 12 on fill the reply exactly: 12 + 2 * 44 = 100, the length
// onScoreRequest sets.
constexpr int kScoreReplyRecords = 2;
// Eight records end at 12 + 8 * 44 = 364, the length of the type 24 packet that
// exchangeRaceResults builds.
constexpr int kResultRecords = 8;
// Type 27 holds two-byte counts from offset 16 on, so eight of them end at byte 31.
constexpr int kProgressRecords = 8;
constexpr int kStatsColour = 255;

// The sender >= 0 test matters because serverConnection can be negative too, and two negative
// values could otherwise compare equal.
bool raceFromMyServer(const CNetGame& game, int sender) {
  return game.role == 2 && sender >= 0 && sender == game.serverConnection;
}

// The range tests come before the index into connections. Kind 0 is required; kind 1 marks a
// dropped connection.
bool connectedSender(const CNetGame& game, int sender) {
  return sender >= 0 && sender < game.connectionCount && sender != game.myConnection &&
         game.connections[sender].kind == 0;
}

bool finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The machine that sends a player's vehicle: its own, or the server for a
// computer player or one whose connection dropped.
bool sendsVehicle(const CNetGame& game, int sender, int player) {
  const SNetPlayerState& p = game.players[player].state;
  if (p.connection == sender) return true;
  if (game.role != 2 || sender != game.serverConnection) return false;
  return p.isBot || (p.connection < game.connectionCount && game.connections[p.connection].kind == 1);
}

// Steps the vehicle forward one checkpoint at a time until it reaches count: from 3 to 5 takes two
// steps. It does not move a vehicle back, so a count at or below the present one changes nothing.
void stepToProgress(int player, int count) {
  if (player < 0 || player >= gSituation.vehicleCount || player >= kMaxVehicles) return;
  CVehicle& v = gSituation.vehicles[player];
  // The count comes from a packet and can be as high as 65535, so the guard limits the work done
  // in one call.
  for (int guard = 0; v.raceCheckpoint < count && guard < 4096; ++guard) {
    const int before = v.raceCheckpoint;
    stepCheckpointNow(&v);
    // When a step leaves the checkpoint where it was, further steps would only spin until the
    // guard runs out.
    if (v.raceCheckpoint == before) break;
  }
}

// Acknowledges the highest serial taken so far, not that of the packet being answered, so a late
// old packet still gets the newest serial as its answer.
void sendProgressAck(CNetGame& game, const IpAddrPort& to) {
  SNetPacket ack;
  buildValuePacket(ack, 30, gProgressSerial);
  sendNetPacket(game, to, ack);
}

// Half the ping in units of 1/65536 s, as an estimate of the one-way trip: a ping of 0.1 s gives
// 3276.8 units, or 0.05 s. Without a server connection or a measured ping it is 0, and timers are
// taken as sent.
float pingShare(const CNetGame& game) {
  if (game.serverConnection < 0 || game.serverConnection >= game.connectionCount) return 0.0f;
  const float ping = game.connections[game.serverConnection].ping;
  return ping >= 0.0f ? ping * 32768.0f : 0.0f;
}

// Takes the travel time off a received timer and stops at 0: 65536 less 3276.8 gives 62259 after
// truncation.
int32_t lessPing(int32_t value, float share) {
  const float v = float(value) - share;
  return v > 0.0f ? int32_t(v) : 0;
}

void logScore(const char* head, int index, const SNetScore& s) {
  netLog(head, index);
  netLog("    laps: %d", int(s.laps));
  netLog("    raceTime: %f", double(s.raceTime));
}

// Type 15.
void onVehicleState(CNetGame& game, const SNetPacket& packet, int sender) {
  if (!connectedSender(game, sender) || game.state != 5) return;
  const int index = packet.u8(39);
  // The index byte is used on the vehicles, the players and the smoothing slots, so it must be
  // within the bounds of each.
  if (index >= gSituation.vehicleCount || index >= kMaxVehicles || index >= game.playerCount ||
      index >= kNetSmoothedVehicles)
    return;
  // A vehicle driven here is not overwritten from the network, and others are taken only from the
  // machine that may send them.
  if (game.isVehicleMine(index) || !sendsVehicle(game, sender, index)) return;
  const CVector position(packet.f32(8), packet.f32(12), packet.f32(16));
  const CVector velocity(packet.f32(20), packet.f32(24), packet.f32(28));
  // A NaN distance would compare false with the snap limit below and so end up in the blend.
  if (!finite(position) || !finite(velocity)) return;
  VehicleSmoothing& s = gVehicleSmoothing[index];
  const int32_t sequence = packet.i32(44);
  // An equal sequence is refused as well, so a duplicate cannot restart the blend.
  if (sequence <= s.sequence) {
    netLog("Rejecting out-of-order position packet from connection %d", sender);
    return;
  }
  CVehicle& v = gSituation.vehicles[index];
  v.ownSimData.bvel = velocity;
  if (v.simData) v.simData->bvel = velocity;
  const float brake = float(packet.u8(37)) / 255.0f;
  v.faxle.brake_pct = v.raxle.brake_pct = brake;
  v.eng.Throttle = float(packet.u8(36)) / 255.0f;
  v.faxle.steering_angle = byteToAngle(packet.u8(35));
  v.xm.gear = packet.u8(38);
  const CVector angles(wrapAnglePi(byteToAngle(packet.u8(32))), wrapAnglePi(byteToAngle(packet.u8(33))),
                       byteToAngle(packet.u8(34)));
  if (distanceSquared(v.wPos, position) > kSnapDistanceSquared) {
    v.wPos = position;
    v.wOrient = angles;
    v.orientation.setAngles(v.wOrient);
    // Ends a blend still in progress, whose correction was worked out from the place the vehicle
    // has just left.
    s.timeLeft = 0.0f;
  } else {
    s.targetPosition = position;
    // The vehicle is not moved here; only the way still to go is stored, measured from where it
    // stands now. A blend already running is replaced, not added to.
    s.positionCorrection = position - v.wPos;
    s.targetAngles = angles;
    // Wrapping each difference turns the vehicle the short way round: from 3.0 to -3.0 radians the
    // plain difference is -6.0, the wrapped one about 0.28.
    s.angleCorrection = CVector(wrapAnglePi(angles.x - v.wOrient.x), wrapAnglePi(angles.y - v.wOrient.y),
                                wrapAnglePi(angles.z - v.wOrient.z));
    s.timeLeft = s.totalTime = kBlendSeconds;
  }
  s.sequence = sequence;
  if (isScoredRaceType(raceType)) v.lapTimes[0] = packet.f32(40);
  // The low four bits hold the lights mode plus one, the high four the horn: 0x13 sets lights mode
  // 2 and horn 1. A low part outside 1 to 3 leaves the lights as they are.
  const int mode = packet.u8(48) & 0x0F;
  if (mode >= 1 && mode <= 3) v.lightsMode = mode - 1;
  v.hornOn = uint8_t(packet.u8(48) >> 4);
}

// Type 22 (client).
void onScoreRequest(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  netLog("RX clientscorerequest");
  SNetPacket answer;
  answer.start(23);
  answer.length = 100;
  // The count stays -1 unless this machine is in state 7 and the request came from its server;
  // onScoreReply then finds no valid record.
  answer.put32(8, -1);
  if (raceFromMyServer(game, sender) && game.myConnection >= 0) {
    if (game.state == 5) {
      netLog("Received request for score while I'm still in the game - exiting game loop");
      // No answer goes out here, since a count of -1 would settle these players as invalid on the
      // server. It repeats its request, which can be answered once exchangeRaceResults has set
      // state 7.
      netRaceHooks().endRaceLoop(packet.u8(8));
      return;
    }
    if (game.state == 7) {
      int count = 0;
      for (int i = 0; i < game.playerCount && count < kScoreReplyRecords; ++i) {
        // Records are packed in player order, computer players left out. The server picks them by
        // localIndex, so both orders must agree.
        if (game.players[i].state.connection != game.myConnection || game.players[i].state.isBot) continue;
        SNetScore score;
        // A player without a driver still takes up a record, all zero, so that the records after
        // it keep their positions.
        if (i < netRaceHooks().driverCount()) netRaceHooks().getScore(i, score);
        netLog("Sending score[%d]:", i);
        netLog("  laps: %d", int(score.laps));
        netLog("  raceTime: %f", double(score.raceTime));
        writeScoreRecord(score, answer.at(12 + kNetScoreRecordSize * count, kNetScoreRecordSize));
        ++count;
      }
      answer.put32(8, count);
    }
  }
  sendNetPacket(game, from, answer);
}

// Type 23 (server).
void onScoreReply(CNetGame& game, const SNetPacket& packet, int sender) {
  const int32_t count = packet.i32(8);
  netLog("rx ClientScoreReply, localPlayerCount=%d", int(count));
  if (game.role != 1 || game.state != 6 || !connectedSender(game, sender)) return;
  // A negative count becomes -1, below any index from 0 up, so each awaited player of that sender
  // goes to the invalid branch.
  const int records = count < 0 ? -1 : count > kScoreReplyRecords ? kScoreReplyRecords : count;
  for (int i = 0; i < game.playerCount; ++i) {
    SNetPlayer& p = game.players[i];
    // Only players still awaited are touched, so the first reply decides and repeated ones change
    // nothing.
    if (p.state.connection != sender || p.scoreStatus != 0) continue;
    if (p.state.localIndex < records && i < netRaceHooks().driverCount()) {
      const SNetScore score = readScoreRecord(packet.at(12 + kNetScoreRecordSize * p.state.localIndex, kNetScoreRecordSize));
      netRaceHooks().setScore(i, score);
      p.scoreStatus = 1;
      logScore("  score[%d]:", i, score);
    } else {
      netLog("  score[%d] (invalid)", i);
      // Like 1, this ends the wait for the player in exchangeRaceResults, which looks only for 0.
      p.scoreStatus = -1;
      if (i < netRaceHooks().driverCount()) netRaceHooks().clearResult(i);
    }
  }
}

// Type 24 (client).
void onRaceResults(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  netLog("rx race results");
  SNetPacket ack;
  ack.start(25);
  // The acknowledgement goes out before any check, so a repeat sent because an earlier one got
  // lost is answered too; the server keeps sending until it has one.
  sendNetPacket(game, from, ack);
  if (game.role != 2 || game.state != 7 || gResultsReceived || !raceFromMyServer(game, sender)) return;
  int count = packet.i32(8);
  const int drivers = netRaceHooks().driverCount();
  if (count > kResultRecords) count = kResultRecords;
  if (count > drivers) count = drivers;
  for (int i = 0; i < count; ++i) {
    const SNetScore score = readScoreRecord(packet.at(12 + kNetScoreRecordSize * i, kNetScoreRecordSize));
    netRaceHooks().setScore(i, score);
    logScore("  score[%d]:", i, score);
  }
  // Set after the scores are stored, because it ends the client's wait loop; it also makes later
  // copies be ignored.
  gResultsReceived = 1;
}

// Type 26 (server).
void onCheckpoint(CNetGame& game, const SNetPacket& packet, int sender) {
  const int player = packet.u16(8);
  const int count = packet.u16(10);
  netLog("RX Checkpoint: player %d, finished %d", player, count);
  if (game.role != 1 || game.state != 5 || !connectedSender(game, sender)) return;
  if (player >= game.playerCount || game.players[player].state.connection != sender) return;
  // Progress only rises. A repeated 5 when 5 is already stored makes no new serial; the sender is
  // just sent the server's progress again.
  if (count > game.players[player].progress) {
    game.players[player].progress = count;
    stepToProgress(player, count);
    raceProgressChanged(game);
  } else {
    sendRaceProgressPacket(game, sender);
  }
}

// Types 27, 28, 29 (client).
void onProgress(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  if (!raceFromMyServer(game, sender)) return;
  const int32_t serial = packet.i32(8);
  // The old serial is kept for the tests below, while the new one is stored first so that the
  // acknowledgements carry it.
  const int32_t before = gProgressSerial;
  if (serial > gProgressSerial) gProgressSerial = serial;
  const bool racing = game.state == 5;
  switch (packet.type()) {
    case 27: {
      const int32_t count = packet.i32(12);
      if (count != game.playerCount)
        netLog("RX race progress with mispatched count %d, expecting %d", int(count), game.playerCount);
      // An equal serial is let through here, unlike in types 28 and 29, since the server may
      // resend its progress without a new serial in answer to a checkpoint.
      if (!racing || serial < before) {
        sendProgressAck(game, from);
        return;
      }
      int listed = count < 0 ? 0 : count > kProgressRecords ? kProgressRecords : count;
      if (listed > game.playerCount) listed = game.playerCount;
      for (int i = 0; i < listed; ++i) {
        const int value = packet.u16(16 + 2 * i);
        game.players[i].progress = value;
        // Vehicles of this machine are not stepped to the server's count; a difference there is
        // reported back below.
        if (game.players[i].state.connection != game.myConnection) stepToProgress(i, value);
      }
      bool differs = false;
      for (int i = 0; i < game.playerCount && i < kNetSmoothedVehicles; ++i) {
        if (game.players[i].state.connection != game.myConnection || game.players[i].state.isBot) continue;
        if (i >= gSituation.vehicleCount || gSituation.vehicles[i].raceCheckpoint == game.players[i].progress) continue;
        differs = true;
        sendCheckpointPacket(game, i);
      }
      // While a local player's count differs from the server's, a checkpoint packet goes out in
      // place of the acknowledgement.
      if (!differs) sendProgressAck(game, from);
      return;
    }
    case 28:
      sendProgressAck(game, from);
      // A repeated or older packet would put the timer back to a value already counted down from.
      if (racing && serial > before) gRaceEndTimer = lessPing(packet.i32(12), pingShare(game));
      return;
    case 29: {
      sendProgressAck(game, from);
      if (!racing || serial <= before) return;
      // The sign is restored so that 0xFFFF reads as -1, meaning no player.
      const int holder = int16_t(packet.u16(20));
      const int blown = int16_t(packet.u16(22));
      const bool holderValid = holder >= 0 && holder < game.playerCount;
      if (blown >= 0 && blown < game.playerCount) {
        netLog("Blowing bomb on %s", game.players[blown].state.name);
        netRaceHooks().explodeBomb(blown, holderValid ? holder : -1);
      }
      if (holderValid) {
        netLog("Passing bomb to %s", game.players[holder].state.name);
        netRaceHooks().passBomb(holder, false);
      }
      const float share = pingShare(game);
      // Set after explodeBomb and passBomb, so the server's fuse stands whatever those calls did
      // to it.
      netRaceHooks().setBombFuse(lessPing(packet.i32(16), share));
      gRaceEndTimer = lessPing(packet.i32(12), share);
      // A pending pass is kept only while the server names a holder on this machine.
      if (!holderValid || game.players[holder].state.connection != game.myConnection) gBombPassTarget = -1;
      return;
    }
    default:
      return;
  }
}

}  // namespace

void handleRaceMessage(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, int sender, int32_t time) {
  switch (packet.type()) {
    case 14:
      if (game.role == 2 && sender >= 0 && game.state == 5 && !isRaceStarted()) {
        netLog("Recived GO packet and I haven't started the race.  Starting the race now!");
        startRace();
      }
      return;
    case 15:
      onVehicleState(game, packet, sender);
      return;
    case 22:
      onScoreRequest(game, from, packet, sender);
      return;
    case 23:
      onScoreReply(game, packet, sender);
      return;
    case 24:
      onRaceResults(game, from, packet, sender);
      return;
    case 25:
      // Taken only in state 7, which the server enters after clearing the flags and collecting the
      // scores.
      if (game.role == 1 && game.state == 7 && sender >= 0 && sender < game.connectionCount)
        game.connections[sender].resultsAcked = 1;
      return;
    case 26:
      onCheckpoint(game, packet, sender);
      return;
    case 27:
    case 28:
    case 29:
      onProgress(game, from, packet, sender);
      return;
    case 30: {
      const int32_t serial = packet.i32(8);
      netLog("RX RaceProgressAck from cxn %d id %d", sender, int(serial));
      if (!connectedSender(game, sender)) return;
      // Acknowledgements can arrive out of order, so the highest serial is kept.
      if (serial > game.connections[sender].progressAcked) game.connections[sender].progressAcked = serial;
      return;
    }
    case 31: {
      if (game.role != 1 || game.state != 5 || !connectedSender(game, sender)) return;
      const int holder = netRaceHooks().bombHolder();
      const int target = packet.i32(8);
      // Only the machine of the present holder may pass the bomb on.
      if (holder < 0 || holder >= game.playerCount || game.players[holder].state.connection != sender) return;
      if (target < 0 || target >= game.playerCount) return;
      const int c = game.players[target].state.connection;
      // A target whose connection is gone cannot take the bomb; the sender gets the server's
      // progress instead and the holder stays.
      if (c >= game.connectionCount || game.connections[c].kind != 0) {
        sendRaceProgressPacket(game, sender);
        return;
      }
      netRaceHooks().passBomb(target, false);
      raceProgressChanged(game);
      return;
    }
    case 32: {
      if (game.role != 1 || game.state < 4 || sender < 0) return;
      // Once the race has started this comes to 0; before that, a countdown of 5 with racetime at
      // 2 leaves 3.
      float left = gStartCountdown - (isRaceStarted() ? gStartCountdown : racetime);
      if (left < 0.0f) left = 0.0f;
      SNetPacket reply;
      reply.start(33);
      reply.length = 16;
      // The client's own clock value goes back unchanged, so it can measure the round trip without
      // comparing clocks.
      reply.put32(8, packet.i32(8));
      reply.putFloat(12, left);
      sendNetPacket(game, from, reply);
      return;
    }
    case 33: {
      if (game.role != 2 || game.state < 4 || sender < 0 || isRaceStarted()) return;
      const float remaining = packet.f32(12);
      if (!std::isfinite(remaining)) return;
      // Half the round trip has passed since the server answered: 3.0 s left and a round trip of
      // 0.2 s give 2.9, so with a countdown of 5 racetime becomes 2.1.
      const float estimate = remaining - 0.5f * netClockDiff(packet.i32(8), time);
      if (estimate <= 0.0f)
        startRace();
      else
        racetime = gStartCountdown - estimate;
      return;
    }
    default:
      return;
  }
}

void drawNetStats() {
  CBitFont* font = gOSFont;
  const int h = gScreenHeight;
  if (!font || h <= 0) return;
  int line = font->getCharHeight('W');
  if (line <= 0) line = font->getHeight();
  fillRect(0, h - 10 * line, gScreenWidth - 1, h - 1, 0);
  SNetStatsLine lines[12];
  const int n = netStatsLines(lines, 12);
  // Line k starts k line heights above the bottom edge, so k = 1 is the lowest.
  for (int i = 0; i < n; ++i) font->print(lines[i].x, h - lines[i].k * line, kStatsColour, kFontNoShadow, lines[i].text);
}
