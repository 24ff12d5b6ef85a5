// Garages and the meeting of the machines before a race: the 596-byte
// garage record every player carries (tuning, paint, tyres, parts), its
// compact stream form (type 49), the server's exchange that hands every
// player's garage to every other machine, the garage messages (types 48 to
// 51), and the per-race reset. CNetGame::syncPlayers (the five meeting
// points) is defined here too.
#pragma once

#include <cstdint>

#include "foundation/io/streams.h"
#include "net/net_game.h"

constexpr int kGarageTuningCount = 7;  // suspension travel, brake balance, torque split, springs, shocks, handling, transfer gear
constexpr int kGarageMaxParts = 126;
constexpr int kGaragePartNameSize = 32;
constexpr int kNetColourEntrySize = 56;
constexpr int kNetGarageLength = 608;  // type 48: length word, type, player index, the record

// A truck's colour entry as the garage carries it (56 bytes): hue,
// saturation and value, red, green and blue (0..255), the colour's name.
struct SNetColourEntry {
  float hsv[3] = {};
  float rgb[3] = {};
  char name[32] = {};
};

// The garage record, field by field.
struct SNetGarage {
  float tuning[kGarageTuningCount] = {};
  SNetColourEntry colour;
  int32_t tireCut = 0;  // 0 shallow, 1 medium, 2 deep, 3 studded
  int32_t partCount = 0;
  int32_t parts[kGarageMaxParts] = {};  // indices into the master part list
};

// The record to and from its 596 bytes (little-endian, field by field).
void writeGarageRecord(const SNetGarage& garage, uint8_t* out);
SNetGarage readGarageRecord(const uint8_t* in);
// The defaults: everything 0, the tuning values 0.5, tyre cut 1, no parts.
SNetGarage defaultGarage();
void clearGarageRecord(SNetPlayer& player);
// The rules a received record is held to: tuning values finite in 0..1,
// colour components finite in 0..255, tyre cut 0..3, 0..126 parts, each
// inside the master part list.
bool isValidGarage(const SNetGarage& garage);

// The type-49 stream: the tuning as unit reals, the colour components as
// bytes, the tyre cut, the part count and each part's name. The reader
// holds the tyre cut to 0..3 and the count to 0..126, and skips names the
// master part list does not know.
bool writeGarageStream(const SNetGarage& garage, COutStream& stream);
bool readGarageStream(CInStream& stream, SNetGarage& garage);

// A local player's garage from the race object (its tuning, its truck's
// paint, tyre cut and installed parts) into the player's record.
void fillLocalGarage(CNetGame& game, int player);
// A computer player's garage: the first player's with no parts, painted in
// one of its own truck's colours when that truck is known.
void fillBotGarage(CNetGame& game, int player);
// Sends the player's garage as a type-49 stream to the connection.
void sendGarageStream(CNetGame& game, int player, int connection);
// The server's garage exchange at the second meeting point; false when the
// wait was given up or the game was lost (the reason in `message`).
bool serverSyncGarageSettings(CNetGame& game, char* message, size_t size);
// The per-race state starts over: the garage flags here, the race
// exchange's values through the hook the race messages register.
void resetRaceState(CNetGame& game);

// The garage messages (types 48 to 51); the protocol's handler hands them on.
void handleGaragePacket(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, bool fromWire, int32_t time,
                        int sender);

// The exchange's bookkeeping, for tests: the server holds a player's
// garage; a connection confirmed a player's garage.
bool serverHasGarage(int player);
bool connectionHasGarage(int connection, int player);
