/*
 * Carries players' garages (tuning, colour, tire cut, parts) between server and clients before a
 * race, and holds the players at numbered meeting points. A garage rests in the player slot as a
 * fixed-size record and is sent as a stream, which is turned back into a record on arrival so both
 * forms meet the same checks. At code 2 the server asks clients for their garages, then hands them
 * round until they are acknowledged. The waiting loops poll the network and test flags that the
 * packet handlers set; those handlers ignore garages unless the state is 4, so syncPlayers sets it
 * first.
 */
#include "net/net_garage.h"

#include <cmath>
#include <cstring>

#include "foundation/io/byte_order.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/net_protocol.h"
#include "net/net_services.h"

namespace {

// Byte offsets inside the record. The colour entry starts at 28, so its rgb begins at 28 + 12 = 40
// and its name at 28 + 24 = 52, which leaves 32 bytes before the tire cut at 84.
constexpr int kGarageColourOffset = 28;
constexpr int kGarageTireCutOffset = 84;
constexpr int kGaragePartCountOffset = 88;
constexpr int kGaragePartsOffset = 92;
constexpr int kGarageColourRgbOffset = 12;  // within the colour entry
constexpr int kGarageColourNameOffset = 24;

constexpr float kGarageStartInterval = 0.25f;  // the meeting points' first resend interval
constexpr float kGarageIntervalGrowth = 1.3f;
constexpr float kGarageIntervalCap = 2.0f;
constexpr float kSyncPingInterval = 4.0f;
// Bounds for the resend interval that the garage exchange derives from a client's ping.
constexpr float kGarageMinInterval = 0.2f;
constexpr float kGarageMaxInterval = 2.0f;

// The server's garage exchange: who holds whose garage.
bool gHaveGarage[kMaxNetPlayers];
// Indexed by connection, then player: set once that connection has acknowledged that player's
// garage, which stops further sends of it.
bool gGarageReceived[kMaxNetConnections][kMaxNetPlayers];
// One timer per connection, shared by garage requests and hand-outs, so both are held to the same
// pace.
int32_t gGarageLastSent[kMaxNetConnections];

void clearGarageFlags() {
  std::memset(gHaveGarage, 0, sizeof gHaveGarage);
  std::memset(gGarageReceived, 0, sizeof gGarageReceived);
}

bool unitValue(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }
bool colourValue(float v) { return std::isfinite(v) && v >= 0.0f && v <= 255.0f; }

void sendValueTo(CNetGame& game, const IpAddrPort& to, uint8_t type, int32_t value) {
  SNetPacket packet;
  buildValuePacket(packet, type, value);
  sendNetPacket(game, to, packet);
}

// Answers by address, because the sender may have no connection index.
void garageGetLost(CNetGame& game, const IpAddrPort& to) { sendDisconnectPacket(game, to, kDisconnectRejected); }

// The sender >= 0 test keeps an unknown sender of -1 from matching a serverConnection that is
// itself negative.
bool garageFromMyServer(const CNetGame& game, int sender) {
  return game.role == 2 && sender >= 0 && sender == game.serverConnection;
}

// A type-48 record, received or rebuilt from a stream.
void onGarageRecord(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int sender) {
  if (game.state != 4) {
    netLog("RX player garage, but not in sync state - ignoring");
    return;
  }
  // The player index sits at byte 8 of the packet and the record follows from byte 12.
  const int32_t player = packet.i32(8);
  if (player < 0 || player >= game.playerCount) {
    netLog("RX player garage, but invalid player index - ignoring");
    return;
  }
  const SNetGarage garage = readGarageRecord(packet.at(12, kGarageRecordSize));
  if (game.role == 1) {
    // The negative test must come first, since sender then indexes the connections.
    if (sender < 0 || game.connections[sender].kind != 0) {
      netLog("RX player garage, but not from a connected client - get lost");
      garageGetLost(game, from);
      return;
    }
    // A client may set garages only for players on its own connection; otherwise it could
    // overwrite another player's.
    if (game.players[player].state.connection != sender) {
      netLog("RX player garage, but they don't control this player - ignoring");
      return;
    }
    if (!isValidGarage(garage)) {
      netLog("RX player garage, but the record is malformed - ignoring");
      return;
    }
    netLog("rx garage data for player %d from cxn %d", int(player), sender);
    // Storing goes through the writer instead of copying the received bytes, so unused bytes are
    // zeroed and the colour name is terminated. The flag follows once the record is in place.
    writeGarageRecord(garage, game.players[player].garage);
    gHaveGarage[player] = true;
  } else if (game.role == 2) {
    if (!garageFromMyServer(game, sender)) {
      netLog("RX player garage, but not from my server - get lost");
      garageGetLost(game, from);
      return;
    }
    if (!isValidGarage(garage)) {
      netLog("RX player garage, but the record is malformed - ignoring");
      return;
    }
    writeGarageRecord(garage, game.players[player].garage);
    // The acknowledgement goes out for repeats too. If one is lost, the server sends the garage
    // again and this answers again.
    sendValueTo(game, from, 51, player);
    netLog("rx garage data for player %d from the server, sending ack", int(player));
  } else {
    netLog("RX player garage, but not in a game - get lost");
    garageGetLost(game, from);
  }
}

}  // namespace

// ---------------------------------------------------------------- the record

void writeGarageRecord(const SNetGarage& g, uint8_t* out) {
  // Clearing first gives bytes that no field covers a fixed value.
  std::memset(out, 0, kGarageRecordSize);
  // Floats travel as their bit patterns in little-endian order, so the values survive exactly
  // whatever the host's byte order.
  for (int i = 0; i < kGarageTuningCount; ++i) writeLE32(out + 4 * i, bitsFromFloat(g.tuning[i]));
  uint8_t* colour = out + kGarageColourOffset;
  for (int i = 0; i < 3; ++i) {
    writeLE32(colour + 4 * i, bitsFromFloat(g.colour.hsv[i]));
    writeLE32(colour + kGarageColourRgbOffset + 4 * i, bitsFromFloat(g.colour.rgb[i]));
  }
  std::memcpy(colour + kGarageColourNameOffset, g.colour.name, sizeof g.colour.name);
  // Forces a terminator even when the name fills its whole field; the reader does the same for
  // names from outside.
  colour[kGarageColourNameOffset + sizeof g.colour.name - 1] = 0;
  writeLE32(out + kGarageTireCutOffset, uint32_t(g.tireCut));
  writeLE32(out + kGaragePartCountOffset, uint32_t(g.partCount));
  // Writes every slot, also those past partCount; readers must go by the count.
  for (int i = 0; i < kGarageMaxParts; ++i) writeLE32(out + kGaragePartsOffset + 4 * i, uint32_t(g.parts[i]));
}

SNetGarage readGarageRecord(const uint8_t* in) {
  SNetGarage g;
  for (int i = 0; i < kGarageTuningCount; ++i) g.tuning[i] = floatFromBits(readLE32(in + 4 * i));
  const uint8_t* colour = in + kGarageColourOffset;
  for (int i = 0; i < 3; ++i) {
    g.colour.hsv[i] = floatFromBits(readLE32(colour + 4 * i));
    g.colour.rgb[i] = floatFromBits(readLE32(colour + kGarageColourRgbOffset + 4 * i));
  }
  std::memcpy(g.colour.name, colour + kGarageColourNameOffset, sizeof g.colour.name);
  g.colour.name[sizeof g.colour.name - 1] = 0;
  g.tireCut = int32_t(readLE32(in + kGarageTireCutOffset));
  g.partCount = int32_t(readLE32(in + kGaragePartCountOffset));
  for (int i = 0; i < kGarageMaxParts; ++i) g.parts[i] = int32_t(readLE32(in + kGaragePartsOffset + 4 * i));
  return g;
}

// The neutral starting point for the fill functions: middle tuning and tire cut 1, with the other
// fields as SNetGarage sets them up.
SNetGarage defaultGarage() {
  SNetGarage g;
  for (float& t : g.tuning) t = 0.5f;
  g.tireCut = 1;
  return g;
}

void clearGarageRecord(SNetPlayer& player) { writeGarageRecord(defaultGarage(), player.garage); }

// Gate for records from the network before they are stored. Range ends are allowed, while NaN and
// infinities fail.
bool isValidGarage(const SNetGarage& g) {
  for (float t : g.tuning)
    if (!unitValue(t)) return false;
  for (float c : g.colour.rgb)
    if (!colourValue(c)) return false;
  if (g.tireCut < 0 || g.tireCut > 3) return false;
  if (g.partCount < 0 || g.partCount > kGarageMaxParts) return false;
  // Part numbers are indices into this machine's own part list, so the upper limit comes from the
  // services. Slots past partCount are not looked at.
  const int known = netServices().partCount();
  for (int i = 0; i < g.partCount; ++i)
    if (g.parts[i] < 0 || g.parts[i] >= known) return false;
  return true;
}

// ---------------------------------------------------------------- the stream form

bool writeGarageStream(const SNetGarage& g, COutStream& stream) {
  // The write stands left of && so that it still runs after an earlier failure; with ok first,
  // later fields would be skipped.
  bool ok = true;
  for (float t : g.tuning) ok = writeStreamUnitReal(stream, t) && ok;
  for (float c : g.colour.rgb) ok = writeStreamColour(stream, c) && ok;
  ok = writeStreamByte(stream, uint8_t(g.tireCut)) && ok;
  // Clamps to the range readGarageStream accepts: -1 is sent as 0, and anything above
  // kGarageMaxParts as kGarageMaxParts.
  const int count = g.partCount < 0 ? 0 : g.partCount > kGarageMaxParts ? kGarageMaxParts : g.partCount;
  ok = writeStream32(stream, count) && ok;
  // Parts go by name, because the receiver looks up its own index for them.
  for (int i = 0; i < count; ++i) ok = writeStreamText(stream, netServices().partName(g.parts[i]), kGaragePartNameSize) && ok;
  return ok;
}

// Must read the fields in the order writeGarageStream writes them. The stream holds no hsv or
// colour name, so those stay as a fresh SNetGarage has them. On false, g may be partly filled.
bool readGarageStream(CInStream& stream, SNetGarage& g) {
  g = SNetGarage();
  for (float& t : g.tuning)
    if (!readStreamUnitReal(stream, t)) return false;
  for (float& c : g.colour.rgb)
    if (!readStreamColour(stream, c)) return false;
  uint8_t cut = 0;
  if (!readStreamByte(stream, cut) || cut > 3) return false;
  g.tireCut = cut;
  int32_t count = 0;
  if (!readStream32(stream, count) || count < 0 || count > kGarageMaxParts) return false;
  for (int i = 0; i < count; ++i) {
    char name[kGaragePartNameSize];
    if (!readStreamText(stream, name, sizeof name)) return false;
    const int part = netServices().findPart(name);
    // A name without a valid local index is dropped but has still been read, so the next one lines
    // up. Kept parts close up: of three names with the second unknown, the first and third land in
    // slots 0 and 1 and partCount is 2.
    if (part >= 0 && part < netServices().partCount()) g.parts[g.partCount++] = part;
  }
  return true;
}

// ---------------------------------------------------------------- filling and sending

void fillLocalGarage(CNetGame& game, int player) {
  if (player < 0 || player >= game.playerCount) return;
  const SNetPlayerState& p = game.players[player].state;
  // Only human players on this machine have a local garage to copy.
  if (p.connection != game.myConnection || p.isBot) return;
  if (p.localIndex >= netServices().localPlayerCount()) return;
  SNetGarage g = defaultGarage();
  // If the services supply no garage, the stored record is left as it was.
  if (netServices().localGarage(p.localIndex, g)) writeGarageRecord(g, game.players[player].garage);
}

// Gives a bot player 0's tuning and tire cut without the parts, plus a random colour of its own
// truck. Player 0's record is used as it stands, so syncPlayers fills the local garages before the
// server exchange calls this.
void fillBotGarage(CNetGame& game, int player) {
  if (player < 0 || player >= game.playerCount) return;
  SNetGarage g = defaultGarage();
  if (game.playerCount > 0) {
    g = readGarageRecord(game.players[0].garage);
    g.partCount = 0;
  }
  const SNetGameServices& s = netServices();
  const int truck = s.findTruck(game.players[player].state.truckName);
  if (truck >= 0) {
    const int colours = s.truckColourCount(truck);
    // The count test also guards the modulo against zero. With no truck or no colours, player 0's
    // colour remains.
    if (colours > 0) s.truckColour(truck, randomNumber() % colours, g.colour);
  }
  writeGarageRecord(g, game.players[player].garage);
}

// A bad index is fatal here, so callers taking one from a packet must check it first. The index
// leads the stream as a single byte, which handleGaragePacket reads before the garage.
void sendGarageStream(CNetGame& game, int player, int connection) {
  if (player < 0 || player >= game.playerCount) FATAL_ERROR_IN(kNetGameErrorFile, "sendGarageStream - invalid player index");
  netLog("TX garage packet for player %d to cxn %d", player, connection);
  SNetPacket packet;
  COutStreamMemory stream;
  openStreamPacket(packet, kGarageStreamType, stream);
  writeStreamByte(stream, uint8_t(player));
  writeGarageStream(readGarageRecord(game.players[player].garage), stream);
  sendStreamPacket(connection, packet, stream);
}

// Forgets which garages were received and acknowledged, so a new meeting point starts with none
// counted.
void resetRaceState(CNetGame& game) {
  clearGarageFlags();
  if (netGameHooks().resetRaceTimers) netGameHooks().resetRaceTimers(game);
}

bool serverHasGarage(int player) { return player >= 0 && player < kMaxNetPlayers && gHaveGarage[player]; }
bool connectionHasGarage(int connection, int player) {
  return connection >= 0 && connection < kMaxNetConnections && player >= 0 && player < kMaxNetPlayers &&
         gGarageReceived[connection][player];
}

// ---------------------------------------------------------------- the server's exchange

bool serverSyncGarageSettings(CNetGame& game, char* message, size_t size) {
  const SNetGameServices& s = netServices();
  netLog("serverSyncGarageSettings starting");
  updateNetClock();
  clearGarageFlags();
  // Backdates the timers well beyond the longest interval, so the first pass sends at once.
  for (int32_t& t : gGarageLastSent) t = netClockAgo(300.0f);
  for (int i = 0; i < game.playerCount; ++i)
    if (game.players[i].state.isBot) fillBotGarage(game, i);
  const int syncCount = game.garageSyncCount < game.playerCount ? game.garageSyncCount : game.playerCount;
  for (;;) {
    updateNetClock();
    for (int i = 0; i < game.playerCount; ++i) {
      const SNetPlayerState& p = game.players[i].state;
      // Counts as present the garages nobody will be asked for: late players, the server's own,
      // and those whose connection is not a live client. Repeated on each pass, so a client that
      // drops out during the wait does not hold up the rest.
      if (i >= syncCount || p.connection == game.myConnection || p.connection >= game.connectionCount ||
          game.connections[p.connection].kind != 0)
        gHaveGarage[i] = true;
    }
    bool done = true;
    for (int c = 0; c < game.connectionCount; ++c) {
      const SNetConnection& connection = game.connections[c];
      if (c == game.myConnection || connection.kind != 0) continue;
      // Waits twice the ping, within limits: a ping of 0.05 gives 0.1, raised to 0.2; 0.4 gives
      // 0.8; a negative ping gives 2.0.
      float interval = connection.ping < 0.0f ? kGarageMaxInterval : connection.ping * 2.0f;
      if (interval < kGarageMinInterval) interval = kGarageMinInterval;
      if (interval > kGarageMaxInterval) interval = kGarageMaxInterval;
      const bool due = netClockDiff(gGarageLastSent[c], gNetClock) > interval;
      bool missing = false;
      for (int i = 0; i < syncCount; ++i) {
        // Asks for all of this client's outstanding garages in one pass, as due was worked out
        // before the loop.
        if (game.players[i].state.connection != c || gHaveGarage[i]) continue;
        missing = true;
        if (due) {
          SNetPacket request;
          buildValuePacket(request, 50, i);
          game.send(c, request);
          netLog("sx garage request for player %d, cxn %d", i, c);
        }
      }
      if (missing) {
        done = false;
        if (due) gGarageLastSent[c] = gNetClock;
        // A client gets nothing handed out until its own garages are in.
        continue;
      }
      // The hand-out covers every player, also those who joined after the launch.
      for (int i = 0; i < game.playerCount; ++i) {
        if (game.players[i].state.connection == c || gGarageReceived[c][i]) continue;
        done = false;
        if (gHaveGarage[i] && due) {
          sendGarageStream(game, i, c);
          gGarageLastSent[c] = gNetClock;
        }
        // Stops at the first unacknowledged garage, so one is in progress per client. With an
        // interval of 0.2, three garages take at least 0.4 from first send to last, however
        // quickly the acknowledgements return.
        break;
      }
    }
    if (done) {
      netLog("garage settings synced OK");
      return true;
    }
    if (!s.syncStagePage(2)) {
      // Giving up a wait leaves the game, as at every meeting point.
      game.leaveGame(true);
      return false;
    }
    pollNetwork(game);
    if (!checkInternetConnection(game, message, size)) return false;
    if (takeKickText(game, message, size)) return false;
    // Polling can change the role, and the exchange makes sense only while this is still the
    // server.
    if (game.role != 1) return false;
  }
}

// ---------------------------------------------------------------- the meeting points

bool CNetGame::syncPlayers(int code, char* message, int size) {
  const SNetGameServices& s = netServices();
  // A negative size becomes zero room, so the message buffer is then left alone.
  const size_t room = size > 0 ? size_t(size) : 0;
  if (code <= 0) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::syncPlayers - don't use 0!");
  if (message && room) message[0] = 0;
  if (isLinkLost(*this, message, room)) return false;
  if (takeKickText(*this, message, room)) return false;
  if (netGameHooks().cancelTrackTransfers) netGameHooks().cancelTrackTransfers();
  // Runs before the role test, so local garages are refreshed outside network games too.
  for (int i = 0; i < playerCount; ++i) {
    const SNetPlayerState& p = players[i].state;
    if (p.connection == myConnection && !p.isBot && p.localIndex < s.localPlayerCount()) fillLocalGarage(*this, i);
  }
  if (role != 0) {
    netLog("CNetGame::sync(%d)", code);
    // Must precede the waits: garage records, requests and acknowledgements are ignored in any
    // other state.
    state = 4;
    updateNetClock();
    if (netGameHooks().chatStatusChanged) netGameHooks().chatStatusChanged(*this, true);
    resetRaceState(*this);
    if (myConnection >= 0 && myConnection < connectionCount) connections[myConnection].syncCode = code;
    if (netGameHooks().syncStarted) netGameHooks().syncStarted(*this);
    if (role == 1) {
      s.flushKeys();
      // Garages are settled before the general wait for code 2 begins.
      if (code == 2 && !serverSyncGarageSettings(*this, message, room)) {
        s.flushKeys();
        return false;
      }
      float interval = kGarageStartInterval;
      // Backdated past the interval, so the first request goes out in the first pass that has to
      // wait.
      int32_t lastSent = netClockAgo(30.0f);
      for (;;) {
        bool synced = true;
        for (int c = 0; c < connectionCount; ++c) {
          if (connections[c].kind == 2) connections[c].syncCode = code;
          // A client already at a later code counts as arrived: one at 3 satisfies a wait for 2.
          if (connections[c].kind == 0 && connections[c].syncCode < code) synced = false;
        }
        if (synced) break;
        if (!s.syncStagePage(code)) {
          s.flushKeys();
          leaveGame(true);
          return false;
        }
        pollNetwork(*this);
        if (!checkInternetConnection(*this, message, room) || takeKickText(*this, message, room) || role != 1) {
          s.flushKeys();
          return false;
        }
        if (netClockDiff(lastSent, gNetClock) > interval) {
          for (int c = 0; c < connectionCount; ++c) {
            if (connections[c].kind == 1) continue;
            if (connections[c].kind == 0 && connections[c].syncCode < code) {
              netLog("tx sync request packet to connection %d, sp=%d", c, code);
              SNetPacket request;
              buildValuePacket(request, kNetSyncRequest, code);
              send(c, request);
            } else {
              // Connections not being asked still get their ping refreshed during the wait.
              updatePing(c, kSyncPingInterval);
            }
          }
          // Resends slow down from 0.25 to 0.325, then 0.4225, and reach the cap of 2.0 after
          // eight steps.
          interval *= kGarageIntervalGrowth;
          if (interval > kGarageIntervalCap) interval = kGarageIntervalCap;
          lastSent = gNetClock;
        }
      }
      netLog("All connections synced to code %d", code);
      s.flushKeys();
    } else if (role == 2) {
      // From code 5 on, a client passes straight through without waiting for the server.
      if (code < 5) {
        s.flushKeys();
        // The counter is not changed in this loop; it has to rise while the network is polled.
        while (gSyncRequestAcked < code) {
          if (!s.syncWaitPage(code)) {
            s.flushKeys();
            leaveGame(true);
            return false;
          }
          pollNetwork(*this);
          if (!checkInternetConnection(*this, message, room) || takeKickText(*this, message, room) || role != 2) {
            s.flushKeys();
            return false;
          }
        }
        s.flushKeys();
      }
    } else {
      FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::syncPlayers - invalid mode");
    }
  }
  // Code 5 ends the sync state, after which late garage packets are ignored. Lower codes leave the
  // state at 4.
  if (code == 5 && state == 4) state = 5;
  resetNetStats();
  return true;
}

// ---------------------------------------------------------------- the messages

void handleGaragePacket(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, bool, int32_t, int sender) {
  switch (packet.type()) {
    case 48:
      onGarageRecord(game, from, packet, sender);
      return;
    case kGarageStreamType: {
      CInStreamMemory stream;
      openStreamPacketReader(packet, stream);
      uint8_t player = 0;
      SNetGarage garage;
      if (!readStreamByte(stream, player) || !readGarageStream(stream, garage)) {
        netLog("RX garage stream that does not decode - dropped");
        return;
      }
      // Repacks the decoded stream as a type-48 packet, so sender, ownership and range checks live
      // in onGarageRecord alone.
      SNetPacket raw;
      raw.start(48);
      raw.length = kNetGarageLength;
      raw.put32(8, player);
      writeGarageRecord(garage, raw.at(12, kGarageRecordSize));
      onGarageRecord(game, from, raw, sender);
      return;
    }
    // The server asks for one player's garage; the reply is a stream, not a raw record.
    case 50: {
      if (!garageFromMyServer(game, sender)) {
        netLog("RX player garage request, but not from my server - get lost");
        garageGetLost(game, from);
        return;
      }
      if (game.state != 4) {
        netLog("RX player garage request, but not in sync mode - ignoring");
        return;
      }
      // Reads a single byte, so the index cannot be negative and only the upper limit needs a
      // test.
      const int player = packet.u8(8);
      if (player >= game.playerCount) {
        netLog("RX player garage request, but invalid player index - ignoring");
        return;
      }
      netLog("RX player garage request from server for player %d", player);
      sendGarageStream(game, player, game.serverConnection);
      return;
    }
    case 51: {
      if (game.role != 1 || sender < 0) {
        netLog("RX player garage ack, but not from a client - get lost");
        garageGetLost(game, from);
        return;
      }
      if (game.state != 4) {
        netLog("RX player garage ack, but not in sync mode - ignoring");
        return;
      }
      const int player = packet.u8(8);
      if (player >= game.playerCount) {
        netLog("RX player garage ack, but invalid player index - ignoring");
        return;
      }
      // Lets the server's loop move on to this client's next garage. A repeated acknowledgement
      // changes nothing.
      gGarageReceived[sender][player] = true;
      return;
    }
    default:
      return;
  }
}
