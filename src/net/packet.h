// The packet record of the game protocol, its sending (whole, or in chunks of
// type 41 spread over frames), the reassembly of chunks at the receiver, and
// the stream packets whose payload is written in a compact form.
#pragma once

#include <cstdint>

#include "foundation/io/streams.h"
#include "net/socket.h"

class CNetGame;

// A packet record: `length` counts the whole record, this word included; the
// rest (type, 3 padding bytes, payload from record offset 8) is what goes on
// the wire, `length` - 4 bytes of it. Fields are read and written one by one,
// little-endian, at their record offsets.
constexpr int kPacketRoom = 4104;          // bytes after the length word
constexpr int kMaxReceiveSize = 4103;      // the longest datagram taken in; longer ones are cut
constexpr int kMaxRebuiltSize = 4100;      // the most a rebuilt big packet holds after its length word
constexpr int kMaxWireSize = 4095;         // longer records are never sent
constexpr int kMaxWholeLength = 540;       // longer records go out in chunks
constexpr int kChunkType = 41;
constexpr int kChunkHeaderSize = 16;       // record bytes before a chunk's data
constexpr int kChunkDataSize = 512;        // the most data a chunk carries
constexpr int kChunkRecordSize = kChunkHeaderSize + kChunkDataSize;
constexpr int kChunkLastBit = 0x8000;      // in a chunk's size: it ends its packet
constexpr int kChunkQueueSize = 40;

struct SNetPacket {
  int32_t length = 0;
  uint8_t wire[kPacketRoom] = {};  // the record from offset 4

  uint8_t type() const { return wire[0]; }
  void setType(uint8_t t) { wire[0] = t; }
  // Fields at record offsets (4 and up); an offset outside the record's room
  // is a fatal error.
  uint8_t u8(int offset) const;
  uint16_t u16(int offset) const;
  int32_t i32(int offset) const;
  float f32(int offset) const;
  void put8(int offset, uint8_t value);
  void put16(int offset, uint16_t value);
  void put32(int offset, int32_t value);
  void putFloat(int offset, float value);
  uint8_t* at(int offset, int size);  // the bytes of a field, checked as above
  const uint8_t* at(int offset, int size) const;
  // An empty record of the type: length 8, payload zeroed up to its room.
  void start(uint8_t packetType);
};

// Sends to any address (search pings, refusals, chat servers, unknown
// senders). Records of wire size 4096 or more, and any send while the game
// socket is closed, are dropped. Small records may be dropped on purpose by
// the networkReliability setting (they still count as sent).
void sendNetPacket(CNetGame& game, const IpAddrPort& to, const SNetPacket& packet);

// One entry of the chunk queue (outgoing chunks and received ones alike).
struct SBigPacketChunk {
  uint8_t packet[kChunkRecordSize];  // the chunk record, length word first
  IpAddrPort address;                // destination, or sender
  uint8_t received;                  // 0 waiting to be sent, 1 waiting to be put together
  int32_t time;                      // network clock: when to send it, or when it came
};
extern SBigPacketChunk gChunkQueue[kChunkQueueSize];
extern int gChunkCount;
extern int32_t gBigPacketCounter;  // the number of the last big packet split (starts at 1)

// Sends the first outgoing chunk whose time has come (one per call) and
// forgets received chunks older than 10 seconds. The end of every poll.
void processChunkQueue();
// Removes one entry, the later ones moving down.
void removeChunk(int index);
// Puts a received type-41 packet into the queue and dispatches the big packet
// it completes, if any.
void receiveChunk(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int32_t time);

// Handles one received packet: chunks are put together here; every other
// packet (and every rebuilt one) goes to the packet handler the protocol
// registers (SNetGameHooks::handlePacket). `fromWire` is set for packets from
// the socket and rebuilt big packets.
void dispatchNetPacket(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, bool fromWire, int32_t time);

// ---------------------------------------------------------------- stream packets

constexpr int kStreamPacketRoom = 1024;
constexpr int kGarageStreamType = 49;
constexpr int kGarageStreamRoom = 4096;

// The stream room of a type: 4096 for the garage stream, 1024 for the others.
int streamPacketRoom(int packetType);
// Starts a stream packet of the type and opens the stream over its payload.
void openStreamPacket(SNetPacket& packet, uint8_t packetType, COutStreamMemory& stream);
// Opens the stream over a received stream packet's payload when its size
// (length - 8) lies within the type's room; otherwise the stream is closed and
// every read fails.
void openStreamPacketReader(const SNetPacket& packet, CInStreamMemory& stream);
// Finishes the packet (length = stream position + 8), closes the stream and
// sends it to the connection, or with -1 to every other connection.
// Sets the packet's length from what the stream holds and closes the stream.
void finishStreamPacket(SNetPacket& packet, COutStreamMemory& stream);
void sendStreamPacket(int connection, SNetPacket& packet, COutStreamMemory& stream);

struct SNetAddressEntry;

// The compact encodings. Writers return false when the stream took less than
// asked; readers return false when the stream ended or failed (the output is
// then 0 or empty).
bool writeStreamByte(COutStream& stream, uint8_t value);
bool writeStream16(COutStream& stream, uint16_t value);
bool writeStream32(COutStream& stream, int32_t value);
// The text (cut to fieldSize - 1 characters) and its terminating zero.
bool writeStreamText(COutStream& stream, const char* text, int fieldSize);
bool writeStreamUnitReal(COutStream& stream, float value);  // 0..1 in one byte
bool writeStreamColour(COutStream& stream, float value);    // 0..255 in one byte
bool writeStreamAddress(COutStream& stream, const SNetAddressEntry& entry);
bool readStreamByte(CInStream& stream, uint8_t& value);
bool readStream16(CInStream& stream, uint16_t& value);
bool readStream32(CInStream& stream, int32_t& value);
// Stores at most fieldSize bytes, the zero included; fails when no zero came
// within them or the stream ended (the field then ends where it was cut).
bool readStreamText(CInStream& stream, char* field, int fieldSize);
bool readStreamUnitReal(CInStream& stream, float& value);
bool readStreamColour(CInStream& stream, float& value);
bool readStreamAddress(CInStream& stream, SNetAddressEntry& entry);
