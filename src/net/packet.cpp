/*
 * Carries packet records over UDP and packs and unpacks their contents. A small record leaves as
 * one datagram; a larger one is cut into chunks, the first sent at once and the rest queued with a
 * send time for processChunkQueue, which must therefore be called regularly. Incoming packets
 * enter through dispatchNetPacket, which hands chunks to receiveChunk; once a big packet is
 * complete it goes through dispatchNetPacket again to the registered handler. Outgoing and
 * received chunks share one queue, told apart by their received flag. Stream packets are opened
 * over a record's payload, filled by the write helpers, and finished before sending.
 */
#include "net/packet.h"

#include <cmath>
#include <cstring>

#include "foundation/io/byte_order.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "net/net_game.h"

// Entries 0 to gChunkCount - 1 are in use, in the order they were added, so index 0 is the oldest.
SBigPacketChunk gChunkQueue[kChunkQueueSize];
int gChunkCount = 0;
// It is raised before use, so the first big packet carries the number 2.
int32_t gBigPacketCounter = 1;

namespace {

constexpr int32_t kChunkSpacing = 6553;   // 0.1 s of network clock
constexpr float kChunkLifetime = 10.0f;   // seconds a received chunk waits for the rest
// The size shares its 16 bits with the last-chunk flag: a final chunk of 100 bytes is stored as
// 0x8064, and the mask gives back 0x64.
constexpr int kChunkSizeMask = 0xFFF;
// r * this is r as a percentage of the generator's range.
constexpr double kReliabilityScale = 0.0030518509;

// Chunk record fields.
int32_t chunkId(const uint8_t* chunk) { return int32_t(readLE32(chunk + 8)); }
// The offset counts from the packet's type byte, that is, from the start of its wire bytes and not
// of its record.
int chunkOffset(const uint8_t* chunk) { return readLE16(chunk + 12); }
// The last-chunk bit is still in this value; mask it before using it as a size.
int chunkSizeField(const uint8_t* chunk) { return readLE16(chunk + 14); }
const uint8_t* chunkData(const uint8_t* chunk) { return chunk + kChunkHeaderSize; }

// Sends `size` wire bytes (a record of length size + 4, at most 540) as one
// datagram: counted, and perhaps dropped on purpose.
void sendWhole(const IpAddrPort& to, const uint8_t* wire, int size) {
  gNetStats[kStatBytesSent] += size;
  gNetStats[kStatPacketsSent] += 1;
  if (networkReliability < 100.0f) {
    const int r = randomNumber();
    // With a reliability of 90, a draw of 30000 gives about 91.6 percent and the datagram is
    // dropped. At 100 or more no number is drawn.
    if (double(r) * kReliabilityScale > double(networkReliability)) return;
  }
  gUdpSocket.send(wire, size, &to);
}

void addChunk(const SBigPacketChunk& entry) {
  // A full queue gives up its oldest entry, whether it was waiting to be sent or to be put
  // together, so a big packet can lose a piece here.
  if (gChunkCount >= kChunkQueueSize) removeChunk(0);
  gChunkQueue[gChunkCount++] = entry;
}

// Removes every received chunk of one big packet.
void forgetBigPacket(int32_t id, const IpAddrPort& sender) {
  // Going backwards matters: removeChunk moves later entries down, and a forward loop would skip
  // the one that slides into the freed index.
  for (int i = gChunkCount - 1; i >= 0; --i) {
    const SBigPacketChunk& e = gChunkQueue[i];
    if (e.received && chunkId(e.packet) == id && e.address == sender) removeChunk(i);
  }
}

// The received chunk of that packet whose data begins at `expected`,
// looked for from index `from`; -1 when none has come.
int findChunk(int from, int32_t id, const IpAddrPort& sender, int expected) {
  // Both number and sender must match, because each sender counts its big packets on its own. If a
  // chunk came twice, the lowest index found is used.
  for (int k = from; k < gChunkCount; ++k) {
    const SBigPacketChunk& e = gChunkQueue[k];
    if (e.received && chunkOffset(e.packet) == expected && chunkId(e.packet) == id && e.address == sender) return k;
  }
  return -1;
}

void checkField(int offset, int size) {
  // Offsets below 4 belong to the length word, which is not in the wire array. The bound is the
  // record's room, not its current length: a 4-byte field may start at 4104 at the latest.
  if (offset < 4 || size < 0 || offset + size > 4 + kPacketRoom)
    FATAL_ERROR_IN(kNetGameErrorFile, "SNetPacket - field at %d (%d bytes) outside the record", offset, size);
}

}  // namespace

// ---------------------------------------------------------------- the record

const uint8_t* SNetPacket::at(int offset, int size) const {
  checkField(offset, size);
  // The wire array starts at record offset 4, so the first payload byte, at offset 8, is wire[4].
  return wire + (offset - 4);
}
uint8_t* SNetPacket::at(int offset, int size) {
  checkField(offset, size);
  return wire + (offset - 4);
}
uint8_t SNetPacket::u8(int offset) const { return *at(offset, 1); }
uint16_t SNetPacket::u16(int offset) const { return readLE16(at(offset, 2)); }
int32_t SNetPacket::i32(int offset) const { return int32_t(readLE32(at(offset, 4))); }
float SNetPacket::f32(int offset) const { return floatFromBits(readLE32(at(offset, 4))); }
void SNetPacket::put8(int offset, uint8_t value) { *at(offset, 1) = value; }
void SNetPacket::put16(int offset, uint16_t value) { writeLE16(at(offset, 2), value); }
void SNetPacket::put32(int offset, int32_t value) { writeLE32(at(offset, 4), uint32_t(value)); }
void SNetPacket::putFloat(int offset, float value) { writeLE32(at(offset, 4), bitsFromFloat(value)); }

// Clearing everything means padding and fields left unset go out as zeros. The put methods do not
// raise the length, so whoever fills the payload must also set it.
void SNetPacket::start(uint8_t packetType) {
  std::memset(wire, 0, sizeof wire);
  length = 8;
  wire[0] = packetType;
}

// ---------------------------------------------------------------- sending

void sendNetPacket(CNetGame&, const IpAddrPort& to, const SNetPacket& packet) {
  if (!gUdpSocket.isOpen()) return;
  // The length word itself is not sent. The largest record accepted is thus 4099 long, 4095 bytes
  // on the wire.
  const int wireSize = packet.length - 4;
  if (wireSize > kMaxWireSize || wireSize <= 0) return;
  if (packet.length <= kMaxWholeLength) {
    sendWhole(to, packet.wire, wireSize);
    return;
  }
  // A new number for each big packet lets the receiver keep the chunks of different packets apart.
  ++gBigPacketCounter;
  updateNetClock();
  int32_t t = gNetClock;
  SBigPacketChunk entry;
  entry.address = to;
  entry.received = 0;
  // A record of length 1300 has 1296 wire bytes and gives chunks at 0, 512 and 1024 with 512, 512
  // and 272 bytes. The last one's size field is 0x8110.
  for (int offset = 0; offset < wireSize; offset += kChunkDataSize) {
    const int size = wireSize - offset < kChunkDataSize ? wireSize - offset : kChunkDataSize;
    const bool last = offset + size == wireSize;
    uint8_t* chunk = entry.packet;
    std::memset(chunk, 0, sizeof entry.packet);
    writeLE32(chunk, uint32_t(kChunkHeaderSize + size));
    chunk[4] = kChunkType;
    writeLE32(chunk + 8, uint32_t(gBigPacketCounter));
    writeLE16(chunk + 12, uint16_t(offset));
    writeLE16(chunk + 14, uint16_t(size | (last ? kChunkLastBit : 0)));
    std::memcpy(chunk + kChunkHeaderSize, packet.wire + offset, size_t(size));
    if (offset == 0) {
      sendWhole(to, chunk + 4, kChunkHeaderSize - 4 + size);
    } else {
      // Each later chunk is due a tenth of a second after the one before it. The unsigned sum lets
      // the clock wrap without signed overflow.
      t = int32_t(uint32_t(t) + kChunkSpacing);
      entry.time = t;
      addChunk(entry);
    }
  }
}

// With -1 the packet goes to all connections but our own and those of kind 1. A single target is
// not checked for its kind, but naming ourselves or an index out of range is fatal.
void CNetGame::send(int connection, const SNetPacket& packet) {
  if (connection == -1) {
    for (int i = 0; i < connectionCount; ++i) {
      if (i == myConnection || connections[i].kind == 1) continue;
      sendNetPacket(*this, connections[i].address, packet);
    }
    return;
  }
  if (connection < 0 || connection >= connectionCount) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::send - invalid connection index");
  if (connection == myConnection) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::send - Sent packet of type %d to myself!", packet.type());
  sendNetPacket(*this, connections[connection].address, packet);
}

// ---------------------------------------------------------------- the chunk queue

void removeChunk(int index) {
  if (index < 0 || index >= gChunkCount) return;
  // The ranges overlap, hence memmove; for the last entry zero bytes are moved.
  std::memmove(&gChunkQueue[index], &gChunkQueue[index + 1], sizeof(SBigPacketChunk) * size_t(gChunkCount - index - 1));
  --gChunkCount;
}

void processChunkQueue() {
  updateNetClock();
  for (int i = 0; i < gChunkCount; ++i) {
    const SBigPacketChunk& e = gChunkQueue[i];
    // The difference is taken unsigned and read as signed, so it holds across a wrap of the clock:
    // a chunk due 100 ticks from now gives -100 and waits.
    if (e.received || int32_t(uint32_t(gNetClock) - uint32_t(e.time)) < 0) continue;
    // Address and record are copied first, because removeChunk overwrites the slot that e refers
    // to.
    const IpAddrPort to = e.address;
    uint8_t chunk[kChunkRecordSize];
    std::memcpy(chunk, e.packet, sizeof chunk);
    removeChunk(i);
    if (gUdpSocket.isOpen()) sendWhole(to, chunk + 4, int(readLE32(chunk)) - 4);
    break;
  }
  // Without this, chunks of a packet that lost a piece would stay until the queue filled up. Each
  // chunk's age counts from its own arrival.
  for (int i = gChunkCount - 1; i >= 0; --i) {
    const SBigPacketChunk& e = gChunkQueue[i];
    if (e.received && netClockDiff(e.time, gNetClock) > kChunkLifetime) removeChunk(i);
  }
}

// Queues the chunk, then tries to rebuild a packet from what has come so far. Chunks may arrive in
// any order, so any of them can be the one that completes it.
void receiveChunk(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int32_t time) {
  // A chunk must carry 1..512 bytes of data, all of them inside its datagram.
  const int dataSize = packet.length >= kChunkHeaderSize ? packet.u16(14) & kChunkSizeMask : 0;
  if (dataSize == 0 || dataSize > kChunkDataSize || kChunkHeaderSize + dataSize > packet.length) return;

  SBigPacketChunk entry;
  std::memset(entry.packet, 0, sizeof entry.packet);
  writeLE32(entry.packet, uint32_t(packet.length));
  std::memcpy(entry.packet + 4, packet.wire, size_t(kChunkHeaderSize - 4 + dataSize));
  entry.address = from;
  entry.received = 1;
  entry.time = time;
  addChunk(entry);

  SNetPacket rebuilt;
  // Each received chunk with offset 0 starts one attempt at its packet.
  for (int i = 0; i < gChunkCount; ++i) {
    const SBigPacketChunk& first = gChunkQueue[i];
    if (!first.received || chunkOffset(first.packet) != 0) continue;
    const int32_t id = chunkId(first.packet);
    // Number, sender and time are kept as copies, since the queue entries move when chunks are
    // removed.
    const IpAddrPort sender = first.address;
    const int32_t firstTime = first.time;

    rebuilt.length = 4;
    int expected = 0;
    bool complete = false;
    // The first search finds entry i itself; later ones start at 0, as the next piece may lie
    // anywhere. Sizes of 512, 512 and 272 move expected to 512, 1024 and 1296 and end with length
    // 1300. A gap gives -1. The loop must end because chunks without data were refused on arrival.
    for (int k = findChunk(i, id, sender, 0); k >= 0; k = findChunk(0, id, sender, expected)) {
      const int sizeField = chunkSizeField(gChunkQueue[k].packet);
      const int size = sizeField & kChunkSizeMask;
      if (expected + size > kMaxRebuiltSize) {
        // More than a packet can hold: the whole packet is dropped.
        forgetBigPacket(id, sender);
        return;
      }
      std::memcpy(rebuilt.wire + expected, chunkData(gChunkQueue[k].packet), size_t(size));
      rebuilt.length += size;
      expected += size;
      if (sizeField & kChunkLastBit) {
        complete = true;
        break;
      }
    }
    // An incomplete packet keeps its chunks queued, and the search goes on with the next packet.
    if (!complete) continue;
    // The buffer is shared by all attempts, so bytes from an earlier incomplete one could remain
    // behind the data.
    std::memset(rebuilt.wire + expected, 0, sizeof rebuilt.wire - size_t(expected));
    netLog("rx all of big packet %d", id);
    // A chunk never holds a chunk: a rebuilt one would be put together again
    // from the same pieces, without end.
    if (rebuilt.type() != kChunkType) dispatchNetPacket(game, sender, rebuilt, true, firstTime);
    forgetBigPacket(id, sender);
    return;
  }
}

void dispatchNetPacket(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, bool fromWire, int32_t time) {
  if (packet.type() == kChunkType) {
    // A chunk is word from its sender like any packet; the others are looked
    // up by the packet handler.
    const int sender = game.findConnection(from);
    // This keeps the connection's last-received time current while a big packet is still arriving
    // in pieces. Chunks from unknown senders are still queued.
    if (sender >= 0 && sender != game.myConnection) game.connections[sender].lastReceived = time;
    receiveChunk(game, from, packet, time);
    return;
  }
  // With no handler registered the packet is dropped.
  if (netGameHooks().handlePacket) netGameHooks().handlePacket(game, from, packet, fromWire, time);
}

// ---------------------------------------------------------------- stream packets

int streamPacketRoom(int packetType) {
  return packetType == kGarageStreamType ? kGarageStreamRoom : kStreamPacketRoom;
}

void openStreamPacket(SNetPacket& packet, uint8_t packetType, COutStreamMemory& stream) {
  // The packet must be started before the stream writes, because start clears the payload.
  packet.start(packetType);
  stream.open(packet.wire + 4, streamPacketRoom(packetType));
}

void openStreamPacketReader(const SNetPacket& packet, CInStreamMemory& stream) {
  const int size = packet.length - 8;
  if (size >= 0 && size <= streamPacketRoom(packet.type()))
    stream.open(packet.wire + 4, size);
  else
    stream.close();
}

void finishStreamPacket(SNetPacket& packet, COutStreamMemory& stream) {
  // The position is read before the stream is closed. With 20 bytes written the length is 28, of
  // which 24 go on the wire.
  packet.length = stream.tell() + 8;
  stream.close();
}

void sendStreamPacket(int connection, SNetPacket& packet, COutStreamMemory& stream) {
  finishStreamPacket(packet, stream);
  gNetGame.send(connection, packet);
}

// putChar reports success as 0, unlike write, which returns the number of bytes taken.
bool writeStreamByte(COutStream& stream, uint8_t value) { return stream.putChar(value) == 0; }

bool writeStream16(COutStream& stream, uint16_t value) {
  uint8_t b[2];
  writeLE16(b, value);
  return stream.write(b, 2) == 2;
}

bool writeStream32(COutStream& stream, int32_t value) {
  uint8_t b[4];
  writeLE32(b, uint32_t(value));
  return stream.write(b, 4) == 4;
}

// A null text is written as an empty one. A field of 8 takes at most 7 characters and the zero,
// and shorter texts are not padded.
bool writeStreamText(COutStream& stream, const char* text, int fieldSize) {
  if (fieldSize <= 0) return false;
  int length = 0;
  if (text)
    while (length < fieldSize - 1 && text[length]) ++length;
  if (length > 0 && stream.write(text, length) != length) return false;
  return stream.putChar(0) == 0;
}

namespace {

uint8_t byteOf(float value) {
  // Values are cut to 0..255 before the cast, since converting a float outside the range of the
  // type is undefined.
  const float v = std::floor(value);
  if (!(v >= 0.0f)) return 0;  // negative, or not a number
  return v >= 255.0f ? 255 : uint8_t(v);
}

}  // namespace

// The added half rounds to nearest: 0.5 becomes 128 and reads back as about 0.502, while 1.0 gives
// 255.5 and is stored as 255.
bool writeStreamUnitReal(COutStream& stream, float value) {
  return writeStreamByte(stream, byteOf(value * 255.0f + 0.5f));
}

bool writeStreamColour(COutStream& stream, float value) { return writeStreamByte(stream, byteOf(value + 0.5f)); }

bool writeStreamAddress(COutStream& stream, const SNetAddressEntry& entry) {
  uint8_t b[kNetAddressEntrySize];
  writeAddressEntry(entry, b);
  return stream.write(b, kNetAddressEntrySize) == kNetAddressEntrySize;
}

bool readStreamByte(CInStream& stream, uint8_t& value) {
  const int c = stream.getChar();
  value = c >= 0 ? uint8_t(c) : 0;
  return c >= 0;
}

bool readStream16(CInStream& stream, uint16_t& value) {
  uint8_t b[2];
  // A short read yields 0 rather than a value made from half the bytes.
  const bool ok = stream.read(b, 2) == 2;
  value = ok ? readLE16(b) : 0;
  return ok;
}

bool readStream32(CInStream& stream, int32_t& value) {
  uint8_t b[4];
  const bool ok = stream.read(b, 4) == 4;
  value = ok ? int32_t(readLE32(b)) : 0;
  return ok;
}

// With a field of 4 and the text "abcdef", four bytes are consumed, the field holds "abc" and the
// result is false; the stream then stands at "e".
bool readStreamText(CInStream& stream, char* field, int fieldSize) {
  if (!field || fieldSize <= 0) return false;
  for (int i = 0; i < fieldSize; ++i) {
    const int c = stream.getChar();
    if (c < 0) {
      field[i] = 0;
      return false;
    }
    field[i] = char(c);
    if (c == 0) return true;
  }
  field[fieldSize - 1] = 0;
  return false;
}

bool readStreamUnitReal(CInStream& stream, float& value) {
  uint8_t b;
  // readStreamByte sets b even when it fails, so the division below gives 0 then.
  const bool ok = readStreamByte(stream, b);
  value = float(b) / 255.0f;
  return ok;
}

bool readStreamColour(CInStream& stream, float& value) {
  uint8_t b;
  const bool ok = readStreamByte(stream, b);
  value = float(b) / 255.0f * 255.0f;
  return ok;
}

bool readStreamAddress(CInStream& stream, SNetAddressEntry& entry) {
  uint8_t b[kNetAddressEntrySize];
  const bool ok = stream.read(b, kNetAddressEntrySize) == kNetAddressEntrySize;
  entry = ok ? readAddressEntry(b) : SNetAddressEntry();
  return ok;
}
