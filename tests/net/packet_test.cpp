/*
 * Checks how packets are cut into datagrams, rebuilt on arrival and read as streams, mostly over
 * real loopback sockets. Outgoing records go through sendNetPacket and are collected by a Peer.
 * Incoming chunks are built by hand, sent to the game socket, taken in by pollNetwork and end up
 * in the caught() list. Chunks waiting to leave and chunks waiting for their partners are both
 * counted in gChunkCount. The clock is held, so nothing falls due or expires until a test advances
 * it and polls.
 */
#include "net/packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/io/byte_order.h"
#include "foundation/system/random_number.h"
#include "net/net_game.h"
#include "net_test_support.h"

namespace {

using nettest::caught;
using nettest::Peer;

// A record of the length whose wire bytes count up from the type.
SNetPacket recordOf(int length, uint8_t type = 8) {
  SNetPacket p;
  p.start(type);
  p.length = length;
  // The length includes a four-byte length word that is not sent, so a record of 540 has 536 wire
  // bytes. Counting starts at 1 to leave the type byte from start() in place.
  for (int i = 1; i < length - 4; ++i) p.wire[i] = uint8_t(i * 13 + 1);
  return p;
}

std::vector<uint8_t> wireOf(const SNetPacket& p) { return std::vector<uint8_t>(p.wire, p.wire + p.length - 4); }

// A chunk datagram as a sender puts it on the wire (from the type byte on):
// type 41, padding, id, offset, size with the last bit, data.
std::vector<uint8_t> chunkDatagram(int32_t id, int offset, const std::vector<uint8_t>& data, bool last,
                                   int sizeField = -1) {
  // The header takes 12 bytes: type at 0, padding to 4, id at 4, offset at 8 and size at 10.
  std::vector<uint8_t> d(12 + data.size(), 0);
  d[0] = 41;
  writeLE32(&d[4], uint32_t(id));
  writeLE16(&d[8], uint16_t(offset));
  // The top bit marks the last chunk, so 25 final bytes give 0x8019. A sizeField of 0 or more
  // replaces the whole field, last bit included, which lets a test state a size that doesn't match
  // the data.
  writeLE16(&d[10], uint16_t(sizeField >= 0 ? sizeField : int(data.size()) | (last ? 0x8000 : 0)));
  std::copy(data.begin(), data.end(), d.begin() + 12);
  return d;
}

// The wire bytes of a big packet of `size` bytes and type `type`.
std::vector<uint8_t> bigWire(int size, uint8_t type, uint8_t seed) {
  // Here the size counts wire bytes alone, so the handler reports a length 4 higher. Different
  // seeds let a test tell two packets' contents apart.
  std::vector<uint8_t> w(size_t(size), 0);
  for (int i = 0; i < size; ++i) w[i] = uint8_t(i * 31 + seed);
  w[0] = type;
  return w;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t count) {
  // There is no bounds check: from + count must stay within v.
  return std::vector<uint8_t>(v.begin() + from, v.begin() + from + count);
}

class Framing : public nettest::NetLoopback {
 protected:
  void SetUp() override {
    nettest::NetLoopback::SetUp();
    // NetLoopback doesn't touch the connection table, so it is emptied here before each test and
    // again afterwards.
    gNetGame.connectionCount = 0;
    gNetGame.myConnection = -1;
  }
  void TearDown() override {
    gNetGame.connectionCount = 0;
    gNetGame.myConnection = -1;
    nettest::NetLoopback::TearDown();
  }
  Peer peer;
};

// ---------------------------------------------------------------- sending

TEST_F(Framing, ARecordOf540GoesWholeAnd541InChunksOf512And25ATenthOfASecondApart) {
  const SNetPacket whole = recordOf(540);
  sendNetPacket(gNetGame, peer.address, whole);
  auto got = peer.takeAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], wireOf(whole)) << "536 bytes from the type on";
  EXPECT_EQ(gNetStats[kStatBytesSent], 536);
  EXPECT_EQ(gNetStats[kStatPacketsSent], 1);

  // 541 leaves 537 wire bytes, one more than goes whole, and they split into 512 and 25.
  const SNetPacket big = recordOf(541);
  sendNetPacket(gNetGame, peer.address, big);
  got = peer.takeAll();
  ASSERT_EQ(got.size(), 1u) << "only the first chunk leaves at once";
  const std::vector<uint8_t> wire = wireOf(big);
  // SetUp puts gBigPacketCounter at 1 and it is advanced before use, hence number 2.
  EXPECT_EQ(got[0], chunkDatagram(2, 0, slice(wire, 0, 512), false)) << "the first big packet is number 2";

  pollFor(0.05);
  EXPECT_TRUE(peer.takeAll().empty()) << "not before a tenth of a second";
  pollFor(0.05);
  got = peer.takeAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], chunkDatagram(2, 512, slice(wire, 512, 25), true));
  EXPECT_EQ(got[0].size(), 12u + 25u);
  EXPECT_EQ(gChunkCount, 0);
  EXPECT_EQ(gNetStats[kStatPacketsSent], 3);
  // The chunk headers count as sent bytes: 12 + 512 = 524 and 12 + 25 = 37.
  EXPECT_EQ(gNetStats[kStatBytesSent], 536 + 524 + 37);
}

TEST_F(Framing, ChunksLeaveOnePerFrameAndAWireSizeOf4096IsNeverSent) {
  // 4100 less the length word is 4096 wire bytes. The packet is dropped whole: no datagram, no
  // count and nothing queued.
  sendNetPacket(gNetGame, peer.address, recordOf(4100));
  EXPECT_TRUE(peer.takeAll().empty());
  EXPECT_EQ(gNetStats[kStatPacketsSent], 0);
  EXPECT_EQ(gChunkCount, 0);

  const SNetPacket largest = recordOf(4099);  // 4095 wire bytes: eight chunks
  sendNetPacket(gNetGame, peer.address, largest);
  // 4095 is seven chunks of 512 and one of 511. The first leaves at once and seven wait.
  EXPECT_EQ(gChunkCount, 7);
  std::vector<uint8_t> rebuilt;
  // Dropping the 12 header bytes and joining the rest in order of arrival also proves that the
  // chunks leave in order.
  for (const auto& d : peer.takeAll()) rebuilt.insert(rebuilt.end(), d.begin() + 12, d.end());
  for (int frame = 0; frame < 20; ++frame) {
    // A quarter of a second would cover two of the tenth-second gaps, yet a frame may send one
    // chunk at most. Twenty frames are more than the seven chunks need.
    clock.addSeconds(0.25);  // slow frames: still one chunk each
    pollNetwork(gNetGame);
    const auto got = peer.takeAll();
    ASSERT_LE(got.size(), 1u);
    for (const auto& d : got) rebuilt.insert(rebuilt.end(), d.begin() + 12, d.end());
  }
  EXPECT_EQ(rebuilt, wireOf(largest));

  gUdpSocket.close();
  sendNetPacket(gNetGame, peer.address, recordOf(20));
  EXPECT_EQ(gNetStats[kStatPacketsSent], 8) << "nothing counted while the socket is closed";
}

TEST_F(Framing, AReliabilityOf50DropsAboutHalfTheSmallPacketsAndTheFirstChunksWhileCountingThemAll) {
  networkReliability = 50.0f;
  seedRandomNumbers(4242);
  // Which of the draws keep their packet, as the setting reads them.
  std::vector<bool> kept;
  // Takes the draws in advance. Reseeding with the same number makes the sender repeat them, so
  // kept[i] foretells the fate of packet i as long as each send draws exactly once.
  for (int i = 0; i < 300; ++i) kept.push_back(randomNumber() * 0.0030518509 <= 50.0);
  seedRandomNumbers(4242);
  int expected = 0;
  for (int i = 0; i < 200; ++i) {
    SNetPacket p = recordOf(12, 6);
    p.put32(8, i);
    sendNetPacket(gNetGame, peer.address, p);
    if (kept[i]) ++expected;
  }
  const auto got = peer.takeAll();
  EXPECT_EQ(int(got.size()), expected);
  EXPECT_GT(expected, 70);
  EXPECT_LT(expected, 130);
  EXPECT_EQ(gNetStats[kStatPacketsSent], 200);
  // A record of 12 has 8 wire bytes, and the dropped packets are counted like the others.
  EXPECT_EQ(gNetStats[kStatBytesSent], 200 * 8);
  // A big packet's first chunk draws too.
  sendNetPacket(gNetGame, peer.address, recordOf(600));
  // The 200 small packets used draws 0 to 199, so draw 200 decides on this chunk.
  EXPECT_EQ(peer.takeAll().size(), kept[200] ? 1u : 0u);
}

TEST_F(Framing, SendingToAllSkipsThisMachineAndDroppedConnections) {
  Peer second, dropped;
  CNetGame& g = gNetGame;
  g.connectionCount = 4;
  g.myConnection = 1;
  g.connections[0].address = peer.address;
  g.connections[1].address = game;
  g.connections[2].address = dropped.address;
  // Kind 1 is what makes a send to all pass over a connection. Kind 2, on the last entry, still
  // gets its copy.
  g.connections[2].kind = 1;
  g.connections[3].address = second.address;
  g.connections[3].kind = 2;
  const SNetPacket p = recordOf(40, 6);
  g.send(-1, p);
  EXPECT_EQ(peer.takeAll().size(), 1u);
  EXPECT_EQ(second.takeAll().size(), 1u);
  EXPECT_TRUE(dropped.takeAll().empty());
  g.send(3, p);
  EXPECT_EQ(second.takeAll().size(), 1u);
  // Without this poll a datagram sent to the game socket would still lie there unread, and the
  // empty list would prove nothing.
  pollNetwork(g);
  EXPECT_TRUE(caught().empty()) << "nothing was sent to this machine";
  g.connections[2].kind = 0;
}

TEST(FramingDeathTest, SendingOutsideTheTableOrToThisMachineIsFatal) {
  CNetGame g;
  g.connectionCount = 2;
  g.myConnection = 1;
  SNetPacket p;
  p.start(6);
  p.length = 12;
  EXPECT_EXIT(g.send(2, p), ::testing::ExitedWithCode(1), "CNetGame::send - invalid connection index");
  // -1 means all connections, so -2 is the first negative index that is refused.
  EXPECT_EXIT(g.send(-2, p), ::testing::ExitedWithCode(1), "CNetGame::send - invalid connection index");
  EXPECT_EXIT(g.send(1, p), ::testing::ExitedWithCode(1), "CNetGame::send - Sent packet of type 6 to myself!");
  EXPECT_EXIT(p.put32(4106, 1), ::testing::ExitedWithCode(1), "outside the record");
}

// ---------------------------------------------------------------- reassembly

TEST_F(Framing, ChunksArrivingTwoThreeOneAreHandedOnOnceWhenTheFirstComes) {
  // Cut at 512 and 1024 into 512, 512 and 176 bytes. The last bit on the third chunk gives the
  // end, but the packet can't be handed on until offset 0 arrives.
  const std::vector<uint8_t> wire = bigWire(1200, 3, 5);
  peer.sendTo(game, chunkDatagram(77, 512, slice(wire, 512, 512), false));
  pollFor(0.05);
  peer.sendTo(game, chunkDatagram(77, 1024, slice(wire, 1024, 176), true));
  pollFor(0.05);
  EXPECT_TRUE(caught().empty());
  EXPECT_EQ(gChunkCount, 2);
  peer.sendTo(game, chunkDatagram(77, 0, slice(wire, 0, 512), false));
  clock.addSeconds(0.05);
  pollNetwork(gNetGame);
  // Read straight after the poll that took in the chunk at offset 0, before the clock moves again.
  const int32_t arrival = gNetClock;
  ASSERT_EQ(caught().size(), 1u);
  const nettest::SCaught& c = caught()[0];
  EXPECT_EQ(c.length, 1204);
  EXPECT_EQ(c.record, wire);
  EXPECT_EQ(c.from, peer.address);
  EXPECT_TRUE(c.fromWire);
  EXPECT_EQ(c.time, arrival) << "the time of the first chunk";
  EXPECT_EQ(gChunkCount, 0) << "its chunks are gone";
  pollFor(0.5);
  EXPECT_EQ(caught().size(), 1u);
}

TEST_F(Framing, DuplicatedChunksAreHarmless) {
  const std::vector<uint8_t> wire = bigWire(700, 3, 9);
  const auto first = chunkDatagram(5, 0, slice(wire, 0, 512), false);
  const auto second = chunkDatagram(5, 512, slice(wire, 512, 188), true);
  // The third datagram completes the packet, and no copy of the first chunk stays behind. The
  // fourth then has no start to join, so it waits alone.
  for (const auto& d : {first, first, second, second}) {
    peer.sendTo(game, d);
    pollFor(0.05);
  }
  ASSERT_EQ(caught().size(), 1u);
  EXPECT_EQ(caught()[0].record, wire);
  EXPECT_EQ(gChunkCount, 1) << "the late copy waits";
  pollFor(11, 0.5);
  EXPECT_EQ(gChunkCount, 0) << "and is forgotten after 10 seconds";
  EXPECT_EQ(caught().size(), 1u);
}

TEST_F(Framing, OneNumberFromTwoSendersMakesTwoPackets) {
  Peer other;
  const std::vector<uint8_t> a = bigWire(600, 3, 1), b = bigWire(900, 40, 2);
  // Both senders use number 9, and these two pieces would fit together: 512 bytes of a and 388 of
  // b make 900. Nothing may be handed on, because chunks are matched by sender as well as by
  // number.
  peer.sendTo(game, chunkDatagram(9, 0, slice(a, 0, 512), false));
  other.sendTo(game, chunkDatagram(9, 512, slice(b, 512, 388), true));
  pollFor(0.05);
  other.sendTo(game, chunkDatagram(9, 0, slice(b, 0, 512), false));
  pollFor(0.05);
  ASSERT_EQ(caught().size(), 1u);
  EXPECT_EQ(caught()[0].from, other.address);
  EXPECT_EQ(caught()[0].record, b);
  peer.sendTo(game, chunkDatagram(9, 512, slice(a, 512, 88), true));
  pollFor(0.05);
  ASSERT_EQ(caught().size(), 2u);
  EXPECT_EQ(caught()[1].from, peer.address);
  EXPECT_EQ(caught()[1].record, a);
}

TEST_F(Framing, AnIncompletePacketIsForgottenTenSecondsAfterItsChunksCame) {
  const std::vector<uint8_t> wire = bigWire(800, 3, 4);
  peer.sendTo(game, chunkDatagram(11, 512, slice(wire, 512, 288), true));
  // This makes twenty half-second frames. The chunk is taken in on the first, so it is about 9.55
  // seconds old when its partner arrives.
  pollFor(9.9, 0.5);
  peer.sendTo(game, chunkDatagram(11, 0, slice(wire, 0, 512), false));
  pollFor(0.05);
  EXPECT_EQ(caught().size(), 1u) << "9.9 seconds is still in time";

  caught().clear();
  peer.sendTo(game, chunkDatagram(12, 512, slice(wire, 512, 288), true));
  // By the last of these 22 frames the chunk is 10.5 seconds old and has been discarded, so the
  // start sent next finds no partner.
  pollFor(11, 0.5);
  EXPECT_EQ(gChunkCount, 0);
  peer.sendTo(game, chunkDatagram(12, 0, slice(wire, 0, 512), false));
  pollFor(0.05);
  EXPECT_TRUE(caught().empty());
}

TEST_F(Framing, AFullQueueDropsItsOldestEntry) {
  const std::vector<uint8_t> wire = bigWire(600, 3, 4);
  peer.sendTo(game, chunkDatagram(1, 512, slice(wire, 512, 88), true));
  // These have numbers of their own and no start, so none completes and frees its place. With the
  // chunk of packet 1 that makes one more than the queue holds.
  for (int i = 0; i < kChunkQueueSize; ++i) peer.sendTo(game, chunkDatagram(100 + i, 512, {1, 2, 3}, true));
  pollNetwork(gNetGame);
  EXPECT_EQ(gChunkCount, kChunkQueueSize);
  peer.sendTo(game, chunkDatagram(1, 0, slice(wire, 0, 512), false));
  pollNetwork(gNetGame);
  EXPECT_TRUE(caught().empty()) << "the packet's last chunk was pushed out";
}

TEST_F(Framing, MalformedChunksAreDroppedOnArrival) {
  struct Case {
    const char* label;
    std::vector<uint8_t> datagram;
  };
  const std::vector<uint8_t> data(512, 0x5A);
  std::vector<uint8_t> shortOne = chunkDatagram(3, 0, data, false);
  // 100 bytes less the 12 of the header leave the 88.
  shortOne.resize(100);  // says 512 bytes, carries 88
  const Case cases[] = {
      {"a lone type byte", {41}},
      {"a header without data", chunkDatagram(3, 0, {}, false)},
      {"size 0 at the start", chunkDatagram(3, 0, {1, 2}, false, 0)},
      {"size above 512", chunkDatagram(3, 0, data, false, 600)},
      {"more data than the datagram holds", shortOne},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    peer.sendTo(game, c.datagram);
    pollNetwork(gNetGame);  // returns: nothing loops on the chunk
    // A count of 0 right after the poll shows that the chunk was refused on arrival and did not
    // wait to expire.
    EXPECT_EQ(gChunkCount, 0);
    EXPECT_TRUE(caught().empty());
  }
}

TEST_F(Framing, APacketThatWouldOutgrowItsRecordIsDropped) {
  const std::vector<uint8_t> data(512, 0x33);
  // Nine full chunks make 4608 bytes, more than the 4100 a record has room for.
  for (int offset = 0; offset <= 4096; offset += 512) {
    peer.sendTo(game, chunkDatagram(21, offset, data, offset == 4096));
    pollNetwork(gNetGame);
  }
  EXPECT_TRUE(caught().empty());
  EXPECT_EQ(gChunkCount, 0) << "its chunks went with it";
  // 4100 bytes fit exactly.
  for (int offset = 0; offset < 4100; offset += 512) {
    // Eight chunks of 512 reach 4096 and the ninth carries the last 4. Receiving thus allows
    // slightly more than the 4095 wire bytes that sendNetPacket will send.
    const int size = 4100 - offset < 512 ? 4100 - offset : 512;
    peer.sendTo(game, chunkDatagram(22, offset, slice(data, 0, size_t(size)), offset + size == 4100));
    pollNetwork(gNetGame);
  }
  ASSERT_EQ(caught().size(), 1u);
  EXPECT_EQ(caught()[0].length, 4104);
}

TEST_F(Framing, ABigPacketSentHereIsRebuiltThere) {
  // This machine sends to itself through the loopback: the chunks leave over
  // frames and come back together.
  SNetPacket p = recordOf(3000, 49);
  // 2996 wire bytes make six chunks. One leaves now and five follow a tenth of a second apart, so
  // one second of frames is enough. Sending by address may target this machine, whereas
  // CNetGame::send with its own index is fatal.
  sendNetPacket(gNetGame, game, p);
  pollFor(1.0);
  ASSERT_EQ(caught().size(), 1u);
  EXPECT_EQ(caught()[0].length, 3000);
  EXPECT_EQ(caught()[0].record, wireOf(p));
  EXPECT_EQ(gChunkCount, 0);
}

// ---------------------------------------------------------------- stream packets

TEST_F(Framing, AStreamPacketCarriesEveryEncodingToItsConnection) {
  gNetGame.connectionCount = 2;
  // The game's own address is entry 1, so this machine must claim entry 0, or the send to
  // connection 1 would be refused as one to itself.
  gNetGame.myConnection = 0;
  gNetGame.connections[0].address = peer.address;
  gNetGame.connections[1].address = game;
  SNetPacket p;
  COutStreamMemory out;
  openStreamPacket(p, 47, out);
  SNetAddressEntry entry;
  entry.address = IpAddrPort{{{10, 1, 2, 3}}, 7647};
  entry.kind = 2;
  entry.trackStatus = 1;
  entry.platform = 1;
  entry.maxPlayers = 8;
  EXPECT_TRUE(writeStreamByte(out, 200));
  EXPECT_TRUE(writeStream16(out, 0xBEEF));
  EXPECT_TRUE(writeStream32(out, -5));
  EXPECT_TRUE(writeStreamText(out, "Dunes and more dunes", 8));
  EXPECT_TRUE(writeStreamUnitReal(out, 0.5f));
  EXPECT_TRUE(writeStreamUnitReal(out, 1.7f));
  EXPECT_TRUE(writeStreamColour(out, 100.4f));
  EXPECT_TRUE(writeStreamColour(out, -3.0f));
  EXPECT_TRUE(writeStreamAddress(out, entry));
  sendStreamPacket(1, p, out);
  // 8 bytes stand before the stream: the length word, the type and its padding. The text takes its
  // full field of 8, and each unit real and colour takes one byte.
  EXPECT_EQ(p.length, 8 + 1 + 2 + 4 + 8 + 2 + 2 + 12);

  pollNetwork(gNetGame);
  ASSERT_EQ(caught().size(), 1u);
  SNetPacket in;
  // The caught record starts at the type byte, so the length is put back separately before the
  // reader is opened.
  in.length = caught()[0].length;
  std::memcpy(in.wire, caught()[0].record.data(), caught()[0].record.size());
  EXPECT_EQ(in.type(), 47);
  CInStreamMemory reader;
  openStreamPacketReader(in, reader);
  uint8_t b;
  uint16_t w;
  int32_t d;
  char text[8];
  float unit1, unit2, colour1, colour2;
  SNetAddressEntry back;
  EXPECT_TRUE(readStreamByte(reader, b));
  EXPECT_TRUE(readStream16(reader, w));
  EXPECT_TRUE(readStream32(reader, d));
  EXPECT_TRUE(readStreamText(reader, text, sizeof text));
  EXPECT_TRUE(readStreamUnitReal(reader, unit1));
  EXPECT_TRUE(readStreamUnitReal(reader, unit2));
  EXPECT_TRUE(readStreamColour(reader, colour1));
  EXPECT_TRUE(readStreamColour(reader, colour2));
  EXPECT_TRUE(readStreamAddress(reader, back));
  EXPECT_FALSE(readStreamByte(reader, b)) << "the stream ends there";
  // The failed read has overwritten the 200 that was read into b earlier.
  EXPECT_EQ(b, 0);
  EXPECT_EQ(w, 0xBEEF);
  EXPECT_EQ(d, -5);
  // Seven characters and the ending zero fill the field of 8.
  EXPECT_STREQ(text, "Dunes a");
  EXPECT_FLOAT_EQ(unit1, 128.0f / 255.0f);  // floor(0.5 * 255 + 0.5)
  EXPECT_FLOAT_EQ(unit2, 1.0f);
  EXPECT_FLOAT_EQ(colour1, 100.0f);
  EXPECT_FLOAT_EQ(colour2, 0.0f);
  EXPECT_EQ(back.address, entry.address);
  EXPECT_EQ(back.kind, 2);
  EXPECT_EQ(back.trackStatus, 1);
  EXPECT_EQ(back.platform, 1);
  EXPECT_EQ(back.maxPlayers, 8);
  // The address entry's wire form.
  const uint8_t* e = in.at(8 + 19, 12);
  // The port is stored low byte first: 7647 is 0x1DDF, so DF comes before 1D.
  const uint8_t wantEntry[12] = {10, 1, 2, 3, 0xDF, 0x1D, 0, 0, 2, 1, 1, 8};
  EXPECT_EQ(std::memcmp(e, wantEntry, 12), 0);
}

TEST(StreamPacket, AStreamBeyondItsRoomReadsAsAFailingStreamExceptTheGarageStreamsLargerRoom) {
  struct Case {
    uint8_t type;
    int length;
    bool readable;
  } cases[] = {
      {47, 1032, true},  {47, 1033, false}, {49, 1033, true}, {49, 4104, true},
      {49, 4105, false}, {43, 7, false},    {43, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " of " + std::to_string(c.length));
    SNetPacket p;
    p.start(c.type);
    p.length = c.length;
    // Wire byte 4 is record offset 8, the first byte of the stream.
    p.wire[4] = 1;
    CInStreamMemory reader;
    openStreamPacketReader(p, reader);
    uint8_t b = 9;
    // A length of exactly 8 is a valid but empty stream: the reader opens and the first read
    // fails.
    EXPECT_EQ(readStreamByte(reader, b), c.readable && c.length > 8);
    EXPECT_EQ(reader.isOpen(), c.readable);
  }
}

TEST(StreamPacket, TextReadsStopAtTheirFieldAndStreamsStopAtTheirRoom) {
  const uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e'};
  CInStreamMemory in;
  in.open(bytes, sizeof bytes);
  char field[4];
  EXPECT_FALSE(readStreamText(in, field, sizeof field)) << "no end within 4 bytes";
  // The field is ended with a zero even when the read fails, so it can still be used as a string.
  EXPECT_EQ(field[3], 0);
  in.open(bytes, 2);
  EXPECT_FALSE(readStreamText(in, field, sizeof field)) << "the stream ended";
  EXPECT_STREQ(field, "ab");

  SNetPacket p;
  COutStreamMemory out;
  openStreamPacket(p, 47, out);
  // 256 values of 4 bytes fill the 1024 exactly. The next byte is refused and the position stays
  // where it was.
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(writeStream32(out, i));
  EXPECT_FALSE(writeStreamByte(out, 1)) << "1024 bytes is the room";
  EXPECT_EQ(out.tell(), 1024);
}

}  // namespace
