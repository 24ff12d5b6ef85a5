// The protocol's records at their offsets, their stream forms, and the rules
// a stream reader holds each field to.
#include "net/net_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/io/byte_order.h"

namespace {

// These tests hold the network records to their byte layout, send them through their stream forms
// and check which values the readers refuse. This function builds a settings record that keeps the
// rules; the layout test compares its bytes, and the refusal test changes one field of a fresh
// copy at a time. streamTrip writes a record to memory and reads it back, while sameSettings
// compares two records by their raw bytes. The last tests cover text fields that fill their space
// and the turning of stream packets into raw ones.
SNetGameSettings sampleSettings() {
  SNetGameSettings g;
  // The four bytes differ, so a wrong byte order or a shifted field shows up in the comparison.
  // The lap count 0x0203 and the port 0x1234 serve in the same way.
  g.serial = 0x01020304;
  std::strcpy(g.trackName, "valley.sit");
  g.trackChecksum = int32_t(0xCAFEBABE);
  g.laps = 0x0203;
  g.playerCount = 2;
  g.connectionCount = 2;
  g.raceType = 3;
  g.weather = 2;
  g.timeOfDay = 1;
  g.teamMode = 2;
  g.maxPlayers = 6;
  g.vehicleCollisions = 1;
  g.allowedVehicleClasses = 7;
  g.connections[0].address.set(IpAddr{{10, 0, 0, 1}}, 7647);
  g.connections[0].maxPlayers = 8;
  g.connections[0].platform = 1;
  g.connections[1].address.set(IpAddr{{10, 0, 0, 2}}, 0x1234);
  g.connections[1].kind = 2;
  g.connections[1].trackStatus = 1;
  g.connections[1].platform = 1;
  g.connections[1].maxPlayers = 4;
  std::strcpy(g.players[0].name, "Hostess");
  std::strcpy(g.players[0].truckName, "pickup.trk");
  g.players[0].truckChecksum = 0x100;
  g.players[0].ready = 1;
  std::strcpy(g.players[1].name, "BotRacer 1");
  std::strcpy(g.players[1].truckName, "hauler.trk");
  // A local number of 255 passes because this player is a bot; a human's may be 7 at most, as the
  // refusal cases show.
  g.players[1].localIndex = 255;
  g.players[1].isBot = 1;
  g.players[1].team = 1;
  g.players[1].gridSlot = 1;
  g.players[1].connection = 1;
  g.players[1].problems = 0x84;
  return g;
}

// Compares the raw forms and not the structs, so padding between the fields cannot make equal
// records differ.
bool sameSettings(const SNetGameSettings& a, const SNetGameSettings& b) {
  uint8_t x[kNetGameSettingsSize], y[kNetGameSettingsSize];
  writeGameSettings(a, x);
  writeGameSettings(b, y);
  return std::memcmp(x, y, sizeof x) == 0;
}

// Writes with the writer into a stream and reads it back with the reader.
template <typename Record>
bool streamTrip(const std::function<bool(COutStream&)>& write, bool (*read)(CInStream&, Record&), Record& out) {
  uint8_t buffer[2048];
  COutStreamMemory o;
  o.open(buffer, sizeof buffer);
  // A false result can come from the writer or from the reader; a test that expects a refusal
  // accepts either.
  if (!write(o)) return false;
  // The size is taken while the stream is still open. The reader gets exactly the bytes written,
  // so one that asks for more than the writer gave runs into the end.
  const int32_t size = o.tell();
  o.close();
  CInStreamMemory in;
  in.open(buffer, size);
  return read(in, out);
}

// Walks the raw block by fixed offsets: the serial at 0, the track name at 4, its check value at
// 36 and the laps at 40. The address entries start at 52 and take 12 bytes each, which leaves room
// for fifteen before the players at 232, who take 64 bytes each. Looking at the second entry and
// the second player tests the spacing as well as the start.
TEST(NetRecords, TheSettingsBlockLiesAtItsOffsets) {
  const SNetGameSettings g = sampleSettings();
  uint8_t raw[kNetGameSettingsSize];
  writeGameSettings(g, raw);
  EXPECT_EQ(readLE32(raw), 0x01020304u);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 4), "valley.sit");
  EXPECT_EQ(readLE32(raw + 36), 0xCAFEBABEu);
  EXPECT_EQ(readLE16(raw + 40), 0x0203);
  // Ten single bytes from 42 up to the address entries at 52: the player and connection counts,
  // race type 3, weather 2, time of day 1, team mode 2, most players 6, collisions 1, vehicle
  // classes 7 and a closing zero.
  const uint8_t bytes[] = {2, 2, 3, 2, 1, 2, 6, 1, 7, 0};
  EXPECT_EQ(std::memcmp(raw + 42, bytes, sizeof bytes), 0);
  // The second address entry: address, port, two zero bytes, kind, track status, platform, most players.
  const uint8_t entry[] = {10, 0, 0, 2, 0x34, 0x12, 0, 0, 2, 1, 1, 4};
  EXPECT_EQ(std::memcmp(raw + 52 + 12, entry, sizeof entry), 0);
  // The second player from 232 + 64: name, truck, check value, then the eight bytes.
  const uint8_t* p = raw + 232 + 64;
  EXPECT_STREQ(reinterpret_cast<const char*>(p), "BotRacer 1");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 20), "hauler.trk");
  // The eight bytes from 56 complete the 64 of a player. The third is the bot's local number 255
  // and the last its problems, 0x84.
  const uint8_t tail[] = {0, 1, 255, 1, 1, 0, 1, 0x84};
  EXPECT_EQ(std::memcmp(p + 56, tail, sizeof tail), 0);
  EXPECT_TRUE(sameSettings(readGameSettings(raw), g));

  SNetGameSettings back;
  ASSERT_TRUE(streamTrip<SNetGameSettings>([&](COutStream& s) { return writeGameSettingsStream(s, g); },
                                           readGameSettingsStream, back));
  EXPECT_TRUE(sameSettings(back, g));
}

TEST(NetRecords, ASettingsStreamBreakingAReaderRuleIsRefused) {
  struct Case {
    const char* what;
    std::function<void(SNetGameSettings&)> change;
    bool accepted;
  };
  // Neighbouring cases mark a limit from both sides: race type 6 passes and 7 does not, local
  // number 7 passes and 8 does not, grid slot 8 passes and 9 does not. The sample lists two
  // connections, numbers 0 and 1, so a player on connection 2 is refused although the number
  // itself would be possible in a longer list.
  const Case cases[] = {
      {"as written", [](SNetGameSettings&) {}, true},
      {"no laps", [](SNetGameSettings& g) { g.laps = 0; }, false},
      {"one lap", [](SNetGameSettings& g) { g.laps = 1; }, true},
      {"no player", [](SNetGameSettings& g) { g.playerCount = 0; }, false},
      {"nine players", [](SNetGameSettings& g) { g.playerCount = 9; }, false},
      {"no connection", [](SNetGameSettings& g) { g.connectionCount = 0; }, false},
      {"sixteen connections", [](SNetGameSettings& g) { g.connectionCount = 16; }, false},
      {"race type 6", [](SNetGameSettings& g) { g.raceType = 6; }, true},
      {"race type 7", [](SNetGameSettings& g) { g.raceType = 7; }, false},
      {"weather 4", [](SNetGameSettings& g) { g.weather = 4; }, false},
      {"time of day 2", [](SNetGameSettings& g) { g.timeOfDay = 2; }, false},
      {"team mode 3", [](SNetGameSettings& g) { g.teamMode = 3; }, false},
      {"one most player", [](SNetGameSettings& g) { g.maxPlayers = 1; }, false},
      {"collisions 2", [](SNetGameSettings& g) { g.vehicleCollisions = 2; }, false},
      {"player on connection 15", [](SNetGameSettings& g) { g.players[0].connection = 15; }, false},
      {"player on an unlisted connection", [](SNetGameSettings& g) { g.players[0].connection = 2; }, false},
      {"team 2", [](SNetGameSettings& g) { g.players[0].team = 2; }, false},
      {"bot flag 2", [](SNetGameSettings& g) { g.players[0].isBot = 2; }, false},
      {"human local number 8", [](SNetGameSettings& g) { g.players[0].localIndex = 8; }, false},
      {"human local number 7", [](SNetGameSettings& g) { g.players[0].localIndex = 7; }, true},
      {"ready 2", [](SNetGameSettings& g) { g.players[0].ready = 2; }, false},
      {"grid slot 8", [](SNetGameSettings& g) { g.players[0].gridSlot = 8; }, true},
      {"grid slot 9", [](SNetGameSettings& g) { g.players[0].gridSlot = 9; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh sample for each case, so that one broken field cannot hide the effect of the next.
    SNetGameSettings g = sampleSettings();
    c.change(g);
    SNetGameSettings back;
    EXPECT_EQ(streamTrip<SNetGameSettings>([&](COutStream& s) { return writeGameSettingsStream(s, g); },
                                           readGameSettingsStream, back),
              c.accepted);
    EXPECT_EQ(isValidGameSettings(g), c.accepted) << "the record form is held to the same rules";
  }
  // A stream that ends early.
  const SNetGameSettings g = sampleSettings();
  uint8_t buffer[1024];
  COutStreamMemory o;
  o.open(buffer, sizeof buffer);
  ASSERT_TRUE(writeGameSettingsStream(o, g));
  const int32_t full = o.tell();
  // The cuts run from an empty stream to one that lacks just its last byte, so the reader has to
  // notice the end wherever it comes and may not accept a partly filled record.
  for (int32_t cut : {0, 4, 40, full - 1}) {
    CInStreamMemory in;
    in.open(buffer, cut);
    SNetGameSettings back;
    EXPECT_FALSE(readGameSettingsStream(in, back)) << cut;
  }
}

TEST(NetRecords, TheClientStateLateSettingsAndChatStreamsKeepTheirRules) {
  SNetClientState state;
  state.trackStatus = 2;
  state.playerCount = 1;
  std::strcpy(state.players[0].name, "Visitor");
  SNetClientState back;
  EXPECT_TRUE(streamTrip<SNetClientState>([&](COutStream& s) { return writeClientStateStream(s, state); },
                                          readClientStateStream, back));
  EXPECT_STREQ(back.players[0].name, "Visitor");
  EXPECT_EQ(back.trackStatus, 2);
  // Track status 2 was accepted just above, so 3 is the first value past the limit; 200 tries one
  // far beyond it.
  for (int bad : {3, 200}) {
    state.trackStatus = uint8_t(bad);
    EXPECT_FALSE(streamTrip<SNetClientState>([&](COutStream& s) { return writeClientStateStream(s, state); },
                                             readClientStateStream, back))
        << bad;
  }
  for (uint8_t count : {0, 3}) {
    // Written by hand and not by the writer: a track status of 0, which is allowed, then the
    // player count under test.
    const uint8_t bytes[] = {0, count};
    CInStreamMemory in;
    in.open(bytes, sizeof bytes);
    EXPECT_FALSE(readClientStateStream(in, back)) << int(count);
  }

  // Late settings need at least two players and two connections, so this is the smallest record
  // that passes. The second player's connection 1 is allowed because the list has entries 0 and 1.
  SNetLateSettings late;
  late.serial = 9;
  late.playerCount = 2;
  late.connectionCount = 2;
  late.players[1].connection = 1;
  std::strcpy(late.players[1].name, "Visitor");
  SNetLateSettings lateBack;
  EXPECT_TRUE(streamTrip<SNetLateSettings>([&](COutStream& s) { return writeLateSettingsStream(s, late); },
                                           readLateSettingsStream, lateBack));
  EXPECT_STREQ(lateBack.players[1].name, "Visitor");
  struct LateCase {
    const char* what;
    std::function<void(SNetLateSettings&)> change;
  };
  const LateCase lateCases[] = {
      {"one player", [](SNetLateSettings& l) { l.playerCount = 1; }},
      {"sixteen players", [](SNetLateSettings& l) { l.playerCount = 16; }},
      {"one connection", [](SNetLateSettings& l) { l.connectionCount = 1; }},
      {"connection byte 15", [](SNetLateSettings& l) { l.players[0].connection = 15; }},
      {"an unlisted connection", [](SNetLateSettings& l) { l.players[0].connection = 2; }},
  };
  for (const LateCase& c : lateCases) {
    SCOPED_TRACE(c.what);
    // Each case changes its own copy, which keeps the accepted record whole for the next one.
    SNetLateSettings changed = late;
    c.change(changed);
    EXPECT_FALSE(streamTrip<SNetLateSettings>([&](COutStream& s) { return writeLateSettingsStream(s, changed); },
                                              readLateSettingsStream, lateBack));
  }

  // A chat text or sender without its end within the field is refused.
  SNetChatLine line;
  line.id = 5;
  line.kind = 64;
  std::strcpy(line.sender, "Visitor");
  std::strcpy(line.text, "hello");
  SNetChatLine chatBack;
  EXPECT_TRUE(streamTrip<SNetChatLine>([&](COutStream& s) { return writeChatStream(s, line); }, readChatStream,
                                       chatBack));
  EXPECT_STREQ(chatBack.text, "hello");
  // The lengths equal the full fields, 256 bytes for the text and 20 for the sender, so no byte is
  // left for the terminator.
  const std::string longText(256, 'x'), longName(20, 'y');
  for (const std::string* unended : {&longText, &longName}) {
    // Eight zero bytes stand before the sender. In each pass one field is the unended one, picked
    // by comparing pointers, and the other is a short text with its terminator, so the refusal can
    // be laid to a single field.
    std::string bytes(8, '\0');
    bytes += unended == &longName ? longName : std::string("Visitor") + '\0';
    bytes += unended == &longText ? longText : std::string("hi") + '\0';
    CInStreamMemory in;
    in.open(bytes.data(), int32_t(bytes.size()));
    EXPECT_FALSE(readChatStream(in, chatBack)) << (unended == &longText ? "text" : "sender");
  }
}

// The raw form treats a full field differently from the stream form: it is cut and not refused.
// Twenty bytes of 'n' read as 19 characters and 256 bytes of 't' as 255, the last byte giving way
// to the terminator.
TEST(NetRecords, ATextFieldOfARawRecordEndsInItsLastByte) {
  SNetPacket packet;
  packet.start(kNetChatLine);
  packet.length = kNetChatLineLength;
  std::memset(packet.at(16, 20), 'n', 20);
  std::memset(packet.at(36, 256), 't', 256);
  const SNetChatLine line = readChatLine(packet);
  EXPECT_EQ(std::strlen(line.sender), 19u);
  EXPECT_EQ(std::strlen(line.text), 255u);

  // With no zero byte anywhere in the record, each name has to end inside its own field and not
  // run on into the next: 19 characters for the player, 31 for the truck.
  uint8_t raw[kNetPlayerStateSize];
  std::memset(raw, 'a', sizeof raw);
  const SNetPlayerState state = readPlayerState(raw);
  EXPECT_EQ(std::strlen(state.name), 19u);
  EXPECT_EQ(std::strlen(state.truckName), 31u);
}

// A stream packet is as long as its contents, but the raw packet made from it has the fixed length
// of its type. The chat line "hi" still becomes 292 bytes, which is the text's offset 36 plus its
// 256 bytes.
TEST(NetRecords, EachStreamTypeTurnsBackIntoTheRecordOfItsRawType) {
  struct Case {
    uint8_t stream, raw;
    int length;
    std::function<bool(COutStream&)> write;
  };
  const SNetGameSettings settings = sampleSettings();
  SNetClientState state;
  // The counts are set to values the stream readers accept; a client state with no players, for
  // example, would be refused.
  state.playerCount = 1;
  SNetLateSettings late;
  late.playerCount = 2;
  late.connectionCount = 2;
  SNetChatLine line;
  std::strcpy(line.text, "hi");
  const Case cases[] = {
      {kNetClientStateStream, kNetClientState, 140, [&](COutStream& s) { return writeClientStateStream(s, state); }},
      {kNetGameSettingsStream, kNetGameSettings, 752,
       [&](COutStream& s) { return writeGameSettingsStream(s, settings); }},
      {kNetLateSettingsStream, kNetLateSettings, 556, [&](COutStream& s) { return writeLateSettingsStream(s, late); }},
      {kNetChatStream, kNetChatLine, 292, [&](COutStream& s) { return writeChatStream(s, line); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.stream));
    SNetPacket stream, raw;
    COutStreamMemory o;
    openStreamPacket(stream, c.stream, o);
    ASSERT_TRUE(c.write(o));
    // The stream counts from behind the packet's eight-byte header, so those bytes are added to
    // get the packet's length. It has to be set before the conversion, which works from the packet
    // alone.
    stream.length = o.tell() + 8;
    o.close();
    ASSERT_TRUE(rawFromStreamPacket(stream, raw));
    EXPECT_EQ(raw.type(), c.raw);
    EXPECT_EQ(raw.length, c.length);
  }
}

}  // namespace
