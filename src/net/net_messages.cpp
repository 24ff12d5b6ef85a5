/*
 * Turns player, game, late-settings and chat records into bytes and back, in two forms. The raw
 * form puts each field at a fixed offset and sends whole tables; the stream form writes fields one
 * after another and sends only the table entries in use. Raw readers copy what they find and leave
 * range checks to the isValid functions, while the stream readers for players, client state, game
 * and late settings check as they go. rawFromStreamPacket joins the two by reading a stream packet
 * and rebuilding it as a raw one. Each writer and its reader must keep the same offsets or field
 * order.
 */
#include "net/net_messages.h"

#include <cstring>

#include "foundation/io/byte_order.h"

namespace {

// A text field of `size` bytes, always ended within it.
void readTextField(const uint8_t* in, char* out, int size) {
  std::memcpy(out, in, size_t(size));
  out[size - 1] = 0;
}

// The text cut to size - 1 characters, the rest of the field zero.
void writeTextField(uint8_t* out, const char* text, int size) {
  // Cleared first, so nothing left over in the buffer goes out behind a short text. A null text
  // gives an all-zero field.
  std::memset(out, 0, size_t(size));
  if (!text) return;
  for (int i = 0; i < size - 1 && text[i]; ++i) out[i] = uint8_t(text[i]);
}

// Checks one player on its own; whether the connection exists in a given game is for the caller to
// compare with connectionCount. The local index is not checked for bots, and gridSlot may equal
// kNetMaxPlayersPerGame.
bool isValidPlayer(const SNetPlayerState& p) {
  if (p.connection > kMaxNetConnections - 1 || p.team > 1 || p.isBot > 1 || p.ready > 1) return false;
  if (!p.isBot && p.localIndex > 7) return false;
  return p.gridSlot <= kNetMaxPlayersPerGame;
}

// Raw fields start at byte 8 of a packet. The join accept puts its 4-byte index there first, which
// moves its settings block to 12.
constexpr int kSettingsOffset = 8;
constexpr int kAcceptSettingsOffset = 12;
// The address list runs from 52 to 232 here and from 8 to 188 in the late block, 180 bytes in
// both. kMaxNetConnections entries of kNetAddressEntrySize have to fit in that, or they would run
// into the players.
constexpr int kAddressListOffset = 52;  // within the settings block
constexpr int kPlayerListOffset = 232;
constexpr int kLateAddressOffset = 8;   // within the late block
constexpr int kLatePlayerOffset = 188;
// The name field, two single bytes and two spare bytes. Late player 2 starts at 188 + 2 * 24 = 236
// in the block, with its connection byte at 256.
constexpr int kLatePlayerSize = 24;

}  // namespace

// ---------------------------------------------------------------- shared records

void writePlayerState(const SNetPlayerState& s, uint8_t* out) {
  writeTextField(out, s.name, kNetNameSize);
  writeTextField(out + 20, s.truckName, kNetTruckNameSize);
  writeLE32(out + 52, uint32_t(s.truckChecksum));
  out[56] = s.truckType;
  out[57] = s.connection;
  out[58] = s.localIndex;
  out[59] = s.team;
  out[60] = s.isBot;
  out[61] = s.ready;
  out[62] = s.gridSlot;
  out[63] = s.problems;
}

// Copies the bytes without judging them; isValidPlayer is a separate step.
SNetPlayerState readPlayerState(const uint8_t* in) {
  SNetPlayerState s;
  readTextField(in, s.name, kNetNameSize);
  readTextField(in + 20, s.truckName, kNetTruckNameSize);
  s.truckChecksum = int32_t(readLE32(in + 52));
  s.truckType = in[56];
  s.connection = in[57];
  s.localIndex = in[58];
  s.team = in[59];
  s.isBot = in[60];
  s.ready = in[61];
  s.gridSlot = in[62];
  s.problems = in[63];
  return s;
}

void writeGameSettings(const SNetGameSettings& g, uint8_t* out) {
  // Clears what no field below covers, such as byte 51 between the last single byte and the
  // address list.
  std::memset(out, 0, kNetGameSettingsSize);
  writeLE32(out, uint32_t(g.serial));
  writeTextField(out + 4, g.trackName, kNetTruckNameSize);
  writeLE32(out + 36, uint32_t(g.trackChecksum));
  writeLE16(out + 40, g.laps);
  out[42] = g.playerCount;
  out[43] = g.connectionCount;
  out[44] = g.raceType;
  out[45] = g.weather;
  out[46] = g.timeOfDay;
  out[47] = g.teamMode;
  out[48] = g.maxPlayers;
  out[49] = g.vehicleCollisions;
  out[50] = g.allowedVehicleClasses;
  // All entries are written, used or not, so the block keeps one size and the player list stays at
  // its offset.
  for (int i = 0; i < kMaxNetConnections; ++i)
    writeAddressEntry(g.connections[i], out + kAddressListOffset + i * kNetAddressEntrySize);
  for (int i = 0; i < kNetMaxPlayersPerGame; ++i)
    writePlayerState(g.players[i], out + kPlayerListOffset + i * kNetPlayerStateSize);
}

// The mirror image of writeGameSettings. The counts are taken as they come and do not limit the
// loops, which run over the full fixed tables.
SNetGameSettings readGameSettings(const uint8_t* in) {
  SNetGameSettings g;
  g.serial = int32_t(readLE32(in));
  readTextField(in + 4, g.trackName, kNetTruckNameSize);
  g.trackChecksum = int32_t(readLE32(in + 36));
  g.laps = readLE16(in + 40);
  g.playerCount = in[42];
  g.connectionCount = in[43];
  g.raceType = in[44];
  g.weather = in[45];
  g.timeOfDay = in[46];
  g.teamMode = in[47];
  g.maxPlayers = in[48];
  g.vehicleCollisions = in[49];
  g.allowedVehicleClasses = in[50];
  for (int i = 0; i < kMaxNetConnections; ++i)
    g.connections[i] = readAddressEntry(in + kAddressListOffset + i * kNetAddressEntrySize);
  for (int i = 0; i < kNetMaxPlayersPerGame; ++i)
    g.players[i] = readPlayerState(in + kPlayerListOffset + i * kNetPlayerStateSize);
  return g;
}

// The counts are checked first because playerCount then bounds the loop over the players. Entries
// past playerCount are not looked at, so unused slots can hold anything.
bool isValidGameSettings(const SNetGameSettings& g) {
  if (g.laps < 1 || g.playerCount < 1 || g.playerCount > kNetMaxPlayersPerGame) return false;
  if (g.connectionCount < 1 || g.connectionCount > kMaxNetConnections) return false;
  if (g.raceType > 6 || g.weather > 3 || g.timeOfDay > 1 || g.teamMode > 2) return false;
  if (g.maxPlayers < 2 || g.vehicleCollisions > 1) return false;
  // A connection is an index, so it must lie below connectionCount: in a game with 3 connections,
  // 2 passes and 3 fails.
  for (int i = 0; i < g.playerCount; ++i)
    if (!isValidPlayer(g.players[i]) || g.players[i].connection >= g.connectionCount) return false;
  return true;
}

void writeLateSettings(const SNetLateSettings& l, uint8_t* out) {
  std::memset(out, 0, kNetLateSettingsSize);
  writeLE32(out, uint32_t(l.serial));
  out[4] = l.playerCount;
  out[5] = l.connectionCount;
  for (int i = 0; i < kMaxNetConnections; ++i) {
    // A late record has its own connection type, so address and kind go through a temporary entry
    // to share writeAddressEntry with the game settings.
    SNetAddressEntry e;
    e.address = l.connections[i].address;
    e.kind = l.connections[i].kind;
    writeAddressEntry(e, out + kLateAddressOffset + i * kNetAddressEntrySize);
  }
  for (int i = 0; i < kMaxNetPlayers; ++i) {
    uint8_t* p = out + kLatePlayerOffset + i * kLatePlayerSize;
    writeTextField(p, l.players[i].name, kNetNameSize);
    p[20] = l.players[i].connection;
    p[21] = l.players[i].localIndex;
  }
}

// Reads the full tables whatever the counts say; isValidLateSettings does the checking.
SNetLateSettings readLateSettings(const uint8_t* in) {
  SNetLateSettings l;
  l.serial = int32_t(readLE32(in));
  l.playerCount = in[4];
  l.connectionCount = in[5];
  for (int i = 0; i < kMaxNetConnections; ++i) {
    const SNetAddressEntry e = readAddressEntry(in + kLateAddressOffset + i * kNetAddressEntrySize);
    l.connections[i].address = e.address;
    l.connections[i].kind = e.kind;
  }
  for (int i = 0; i < kMaxNetPlayers; ++i) {
    const uint8_t* p = in + kLatePlayerOffset + i * kLatePlayerSize;
    readTextField(p, l.players[i].name, kNetNameSize);
    l.players[i].connection = p[20];
    l.players[i].localIndex = p[21];
  }
  return l;
}

// Asks for at least two players and two connections, where isValidGameSettings is content with one
// of each.
bool isValidLateSettings(const SNetLateSettings& l) {
  if (l.playerCount < 2 || l.playerCount > kMaxNetPlayers) return false;
  if (l.connectionCount < 2 || l.connectionCount > kMaxNetConnections) return false;
  for (int i = 0; i < l.playerCount; ++i)
    if (l.players[i].connection >= l.connectionCount) return false;
  return true;
}

// ---------------------------------------------------------------- raw packets

void buildValuePacket(SNetPacket& packet, uint8_t type, int32_t value) {
  packet.start(type);
  packet.length = kNetSmallLength;
  packet.put32(8, value);
}

// Both local player records go at fixed places from byte 12 on, however many are in use, and
// playerCount tells the reader how many count.
void buildClientState(SNetPacket& packet, const SNetClientState& state) {
  packet.start(kNetClientState);
  packet.length = kNetClientStateLength;
  packet.put8(8, state.trackStatus);
  packet.put8(9, uint8_t(state.playerCount));
  for (int i = 0; i < kNetMaxLocalPlayers; ++i)
    writePlayerState(state.players[i], packet.at(12 + i * kNetPlayerStateSize, kNetPlayerStateSize));
}

// Does no range checks, unlike readClientStateStream, so playerCount can be any byte value here.
SNetClientState readClientState(const SNetPacket& packet) {
  SNetClientState state;
  state.trackStatus = packet.u8(8);
  state.playerCount = packet.u8(9);
  for (int i = 0; i < kNetMaxLocalPlayers; ++i)
    state.players[i] = readPlayerState(packet.at(12 + i * kNetPlayerStateSize, kNetPlayerStateSize));
  return state;
}

void buildJoinRequest(SNetPacket& packet, const SNetJoinRequest& r) {
  packet.start(kNetJoinRequest);
  packet.length = kNetJoinRequestLength;
  // The address bytes are copied in the order they are stored, while the port goes through put16
  // like other numbers. Bytes 14 and 15 are skipped, which keeps the 32-bit values that follow on
  // multiples of four.
  std::memcpy(packet.at(8, 4), r.server.ip.bytes, 4);
  packet.put16(12, r.server.port);
  packet.put32(16, r.platform);
  packet.put32(20, r.protocol);
  packet.put32(24, r.passwordCheck);
  packet.put32(28, r.maxPlayers);
  packet.put32(32, r.partsChecksum);
  packet.put32(36, r.playerCount);
  for (int i = 0; i < kNetMaxLocalPlayers; ++i)
    writePlayerState(r.players[i], packet.at(40 + i * kNetPlayerStateSize, kNetPlayerStateSize));
}

// Has to use the same offsets as buildJoinRequest; the player records begin at 40, right after the
// count at 36.
SNetJoinRequest readJoinRequest(const SNetPacket& packet) {
  SNetJoinRequest r;
  std::memcpy(r.server.ip.bytes, packet.at(8, 4), 4);
  r.server.port = packet.u16(12);
  r.platform = packet.i32(16);
  r.protocol = packet.i32(20);
  r.passwordCheck = packet.i32(24);
  r.maxPlayers = packet.i32(28);
  r.partsChecksum = packet.i32(32);
  r.playerCount = packet.i32(36);
  for (int i = 0; i < kNetMaxLocalPlayers; ++i)
    r.players[i] = readPlayerState(packet.at(40 + i * kNetPlayerStateSize, kNetPlayerStateSize));
  return r;
}

void buildGameSettingsPacket(SNetPacket& packet, const SNetGameSettings& settings) {
  packet.start(kNetGameSettings);
  packet.length = kNetGameSettingsLength;
  writeGameSettings(settings, packet.at(kSettingsOffset, kNetGameSettingsSize));
}

void buildJoinAccept(SNetPacket& packet, int32_t index, const SNetGameSettings& settings) {
  packet.start(kNetJoinAccept);
  packet.length = kNetJoinAcceptLength;
  // The index sits ahead of the settings, so this block starts 4 bytes later than in a plain
  // game-settings packet and can't be read at the same offset.
  packet.put32(8, index);
  writeGameSettings(settings, packet.at(kAcceptSettingsOffset, kNetGameSettingsSize));
}

void buildJoinRefusal(SNetPacket& packet, int32_t reason, int32_t value) {
  packet.start(kNetJoinRefused);
  packet.length = kNetJoinRefusedLength;
  packet.put32(8, reason);
  packet.put32(12, value);
  // The sender's own protocol number goes out with each refusal, whatever the reason.
  packet.put32(16, kNetProtocolNumber);
}

void buildChatLine(SNetPacket& packet, const SNetChatLine& line) {
  packet.start(kNetChatLine);
  packet.length = kNetChatLineLength;
  packet.put32(8, line.id);
  packet.put32(12, line.kind);
  // The sender's field starts at 16 and the text at 36, which leaves 20 bytes for the name. Longer
  // texts are cut by writeTextField.
  writeTextField(packet.at(16, kNetNameSize), line.sender, kNetNameSize);
  writeTextField(packet.at(36, kNetChatTextSize), line.text, kNetChatTextSize);
}

SNetChatLine readChatLine(const SNetPacket& packet) {
  SNetChatLine line;
  line.id = packet.i32(8);
  line.kind = packet.i32(12);
  readTextField(packet.at(16, kNetNameSize), line.sender, kNetNameSize);
  readTextField(packet.at(36, kNetChatTextSize), line.text, kNetChatTextSize);
  return line;
}

void buildLateSettingsPacket(SNetPacket& packet, const SNetLateSettings& settings) {
  packet.start(kNetLateSettings);
  packet.length = kNetLateSettingsLength;
  writeLateSettings(settings, packet.at(8, kNetLateSettingsSize));
}

// ---------------------------------------------------------------- stream forms

bool writePlayerStream(COutStream& s, const SNetPlayerState& p) {
  return writeStreamText(s, p.name, kNetNameSize) && writeStreamText(s, p.truckName, kNetTruckNameSize) &&
         writeStream32(s, p.truckChecksum) && writeStreamByte(s, p.truckType) && writeStreamByte(s, p.problems) &&
         writeStreamByte(s, p.connection) && writeStreamByte(s, p.localIndex) && writeStreamByte(s, p.team) &&
         writeStreamByte(s, p.isBot) && writeStreamByte(s, p.ready) && writeStreamByte(s, p.gridSlot);
}

// Starts from a default player, so no old values survive in p. It returns false on a short stream
// as well as on values out of range, and p may then be partly filled.
bool readPlayerStream(CInStream& s, SNetPlayerState& p) {
  p = SNetPlayerState();
  const bool ok = readStreamText(s, p.name, kNetNameSize) && readStreamText(s, p.truckName, kNetTruckNameSize) &&
                  readStream32(s, p.truckChecksum) && readStreamByte(s, p.truckType) &&
                  readStreamByte(s, p.problems) && readStreamByte(s, p.connection) &&
                  readStreamByte(s, p.localIndex) && readStreamByte(s, p.team) && readStreamByte(s, p.isBot) &&
                  readStreamByte(s, p.ready) && readStreamByte(s, p.gridSlot);
  return ok && isValidPlayer(p);
}

bool writeClientStateStream(COutStream& s, const SNetClientState& state) {
  // The count is brought into 0..2 before it is sent and before it bounds the loop: -1 becomes 0
  // and 5 becomes 2.
  const int count = state.playerCount < 0 ? 0 : state.playerCount > 2 ? 2 : state.playerCount;
  if (!writeStreamByte(s, state.trackStatus) || !writeStreamByte(s, uint8_t(count))) return false;
  for (int i = 0; i < count; ++i)
    if (!writePlayerStream(s, state.players[i])) return false;
  return true;
}

bool readClientStateStream(CInStream& s, SNetClientState& state) {
  state = SNetClientState();
  uint8_t count = 0;
  if (!readStreamByte(s, state.trackStatus) || !readStreamByte(s, count)) return false;
  // The count is checked before it indexes state.players. Zero is refused too, so a client state
  // must carry at least one player.
  if (state.trackStatus > 2 || count < 1 || count > kNetMaxLocalPlayers) return false;
  state.playerCount = count;
  for (int i = 0; i < count; ++i)
    if (!readPlayerStream(s, state.players[i])) return false;
  return true;
}

bool writeGameSettingsStream(COutStream& s, const SNetGameSettings& g) {
  if (!writeStream32(s, g.serial) || !writeStreamText(s, g.trackName, kNetTruckNameSize) ||
      !writeStream32(s, g.trackChecksum) || !writeStream16(s, g.laps))
    return false;
  // The same order as bytes 42 to 50 of the raw block. The pointer table in readGameSettingsStream
  // must match it entry for entry.
  const uint8_t bytes[] = {g.playerCount, g.connectionCount,   g.raceType,          g.weather,
                           g.timeOfDay,   g.teamMode,          g.maxPlayers,        g.vehicleCollisions,
                           g.allowedVehicleClasses};
  for (uint8_t b : bytes)
    if (!writeStreamByte(s, b)) return false;
  // Only entries in use are sent, and the reader learns their number from the counts written
  // above. The second limit keeps the index inside the array.
  for (int i = 0; i < g.connectionCount && i < kMaxNetConnections; ++i)
    if (!writeStreamAddress(s, g.connections[i])) return false;
  for (int i = 0; i < g.playerCount && i < kNetMaxPlayersPerGame; ++i)
    if (!writePlayerStream(s, g.players[i])) return false;
  return true;
}

bool readGameSettingsStream(CInStream& s, SNetGameSettings& g) {
  g = SNetGameSettings();
  if (!readStream32(s, g.serial) || !readStreamText(s, g.trackName, kNetTruckNameSize) ||
      !readStream32(s, g.trackChecksum) || !readStream16(s, g.laps))
    return false;
  // Pointers to the fields let one loop read the single bytes in the order the writer sent them.
  uint8_t* bytes[] = {&g.playerCount, &g.connectionCount,   &g.raceType,          &g.weather,
                      &g.timeOfDay,   &g.teamMode,          &g.maxPlayers,        &g.vehicleCollisions,
                      &g.allowedVehicleClasses};
  for (uint8_t* b : bytes)
    if (!readStreamByte(s, *b)) return false;
  // The counts are checked before they size the reads below.
  if (g.playerCount < 1 || g.playerCount > kNetMaxPlayersPerGame) return false;
  if (g.connectionCount < 1 || g.connectionCount > kMaxNetConnections) return false;
  for (int i = 0; i < g.connectionCount; ++i)
    if (!readStreamAddress(s, g.connections[i])) return false;
  for (int i = 0; i < g.playerCount; ++i)
    if (!readPlayerStream(s, g.players[i])) return false;
  // readPlayerStream has checked each player alone; this adds what needs the whole record, such as
  // turning away a player on connection 2 when connectionCount is 2.
  return isValidGameSettings(g);
}

// Sends the serial, both counts, then the used addresses and the used players. The counts must
// come first, since the reader needs them to know where each list ends.
bool writeLateSettingsStream(COutStream& s, const SNetLateSettings& l) {
  if (!writeStream32(s, l.serial) || !writeStreamByte(s, l.playerCount) || !writeStreamByte(s, l.connectionCount))
    return false;
  for (int i = 0; i < l.connectionCount && i < kMaxNetConnections; ++i) {
    SNetAddressEntry e;
    e.address = l.connections[i].address;
    e.kind = l.connections[i].kind;
    if (!writeStreamAddress(s, e)) return false;
  }
  for (int i = 0; i < l.playerCount && i < kMaxNetPlayers; ++i)
    if (!writeStreamText(s, l.players[i].name, kNetNameSize) || !writeStreamByte(s, l.players[i].connection) ||
        !writeStreamByte(s, l.players[i].localIndex))
      return false;
  return true;
}

bool readLateSettingsStream(CInStream& s, SNetLateSettings& l) {
  l = SNetLateSettings();
  if (!readStream32(s, l.serial) || !readStreamByte(s, l.playerCount) || !readStreamByte(s, l.connectionCount))
    return false;
  // These limits repeat part of isValidLateSettings because the counts bound the two loops below,
  // before that check runs.
  if (l.playerCount < 2 || l.playerCount > kMaxNetPlayers) return false;
  if (l.connectionCount < 2 || l.connectionCount > kMaxNetConnections) return false;
  for (int i = 0; i < l.connectionCount; ++i) {
    SNetAddressEntry e;
    if (!readStreamAddress(s, e)) return false;
    l.connections[i].address = e.address;
    l.connections[i].kind = e.kind;
  }
  for (int i = 0; i < l.playerCount; ++i) {
    SNetLatePlayer& p = l.players[i];
    if (!readStreamText(s, p.name, kNetNameSize) || !readStreamByte(s, p.connection) ||
        !readStreamByte(s, p.localIndex) || p.connection > kMaxNetConnections - 1)
      return false;
  }
  // Compares each player's connection with the real connectionCount; the test inside the loop only
  // held it below kMaxNetConnections.
  return isValidLateSettings(l);
}

bool writeChatStream(COutStream& s, const SNetChatLine& line) {
  return writeStream32(s, line.id) && writeStream32(s, line.kind) && writeStreamText(s, line.sender, kNetNameSize) &&
         writeStreamText(s, line.text, kNetChatTextSize);
}

// Checks only that all four fields could be read. The meaning of kind and id is left to the
// caller.
bool readChatStream(CInStream& s, SNetChatLine& line) {
  line = SNetChatLine();
  return readStream32(s, line.id) && readStream32(s, line.kind) && readStreamText(s, line.sender, kNetNameSize) &&
         readStreamText(s, line.text, kNetChatTextSize);
}

// Each case reads the whole record before it builds anything, so raw is left untouched when this
// returns false. On success the raw packet has the fixed layout, with the unused table entries
// filled from default records.
bool rawFromStreamPacket(const SNetPacket& stream, SNetPacket& raw) {
  CInStreamMemory in;
  openStreamPacketReader(stream, in);
  switch (stream.type()) {
    case kNetClientStateStream: {
      SNetClientState state;
      if (!readClientStateStream(in, state)) return false;
      buildClientState(raw, state);
      return true;
    }
    case kNetGameSettingsStream: {
      SNetGameSettings settings;
      if (!readGameSettingsStream(in, settings)) return false;
      buildGameSettingsPacket(raw, settings);
      return true;
    }
    case kNetLateSettingsStream: {
      SNetLateSettings settings;
      if (!readLateSettingsStream(in, settings)) return false;
      buildLateSettingsPacket(raw, settings);
      return true;
    }
    case kNetChatStream: {
      SNetChatLine line;
      if (!readChatStream(in, line)) return false;
      buildChatLine(raw, line);
      return true;
    }
    // Any other type has no stream form handled here, and the caller gets false just as for a
    // record that could not be read.
    default:
      return false;
  }
}
