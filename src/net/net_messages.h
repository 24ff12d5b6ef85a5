// The messages of the game protocol: the type numbers and lengths, the
// records several messages share (a player, the game settings, the late
// settings, a chat line), each written and read field by field at its
// packet offsets, and the compact stream forms of types 42, 43, 44 and 47
// with the rules their readers hold them to.
#pragma once

#include <cstdint>

#include "foundation/io/streams.h"
#include "net/net_records.h"
#include "net/packet.h"

constexpr int32_t kNetProtocolNumber = 19;
constexpr int32_t kNetThisPlatform = 1;
constexpr int kNetMaxPlayersPerGame = 8;   // players the settings block carries
constexpr int kNetMaxLocalPlayers = 2;     // players one machine's packets carry

// Message types.
enum : uint8_t {
  kNetClientState = 1,
  kNetJoinRequest = 2,
  kNetGameSettings = 3,
  kNetJoinAccept = 4,
  kNetJoinRefused = 5,
  kNetPingRequest = 6,
  kNetPingReply = 7,
  kNetChatLine = 8,
  kNetChatAck = 9,
  kNetSyncRequest = 10,
  kNetSyncReply = 11,
  kNetSettingsAck = 12,
  kNetDisconnect = 13,
  kNetReservedNotice = 18,
  kNetServerClosing = 21,
  kNetLateSettings = 40,
  kNetClientStateStream = 42,
  kNetGameSettingsStream = 43,
  kNetLateSettingsStream = 44,
  kNetGamePing = 45,
  kNetChatStream = 47,
  kNetLastMessageType = 51,
};

// Record lengths (the length word included).
constexpr int kNetClientStateLength = 140;
constexpr int kNetJoinRequestLength = 168;
constexpr int kNetGameSettingsLength = 752;
constexpr int kNetJoinAcceptLength = 756;
constexpr int kNetJoinRefusedLength = 20;
constexpr int kNetSmallLength = 12;  // one word of payload: pings, acks, sync, disconnect
constexpr int kNetChatLineLength = 292;
constexpr int kNetLateSettingsLength = 556;
constexpr int kNetServerClosingLength = 8;

// Join refusals (type 5) and disconnect reasons (type 13).
enum : int32_t {
  kJoinNotServer = 3,
  kJoinNoRoom = 4,
  kJoinLateNotAllowed = 5,
  kJoinWrongProtocol = 6,
  kJoinWrongPassword = 7,
};
enum : int32_t {
  kDisconnectRejected = 1,
  kDisconnectKicked = 2,
  kDisconnectAcknowledged = 3,
  kDisconnectLeaving = 4,
};

// ---------------------------------------------------------------- shared records

constexpr int kNetPlayerStateSize = 64;
// The 64 bytes of a player; the reader ends each text in its last byte.
void writePlayerState(const SNetPlayerState& state, uint8_t* out);
SNetPlayerState readPlayerState(const uint8_t* in);

// The game settings (744 bytes).
struct SNetGameSettings {
  int32_t serial = 0;
  char trackName[kNetTruckNameSize] = {};
  int32_t trackChecksum = 0;
  uint16_t laps = 0;
  uint8_t playerCount = 0;
  uint8_t connectionCount = 0;
  uint8_t raceType = 0;
  uint8_t weather = 0;
  uint8_t timeOfDay = 0;
  uint8_t teamMode = 0;  // 0 off, 1 players choose, 2 the server chooses
  uint8_t maxPlayers = 0;
  uint8_t vehicleCollisions = 0;
  uint8_t allowedVehicleClasses = 0;
  SNetAddressEntry connections[kMaxNetConnections];
  SNetPlayerState players[kNetMaxPlayersPerGame];  // `connection` indexes `connections`
};
constexpr int kNetGameSettingsSize = 744;
void writeGameSettings(const SNetGameSettings& settings, uint8_t* out);
SNetGameSettings readGameSettings(const uint8_t* in);
// The rules a receiver holds a settings block to: laps at least 1, 1..8
// players, 1..15 connections, race type 0..6, weather 0..3, time of day
// 0..1, team mode 0..2, at least 2 most players, collisions 0..1, and every
// player as the player stream rules say, on a listed connection.
bool isValidGameSettings(const SNetGameSettings& settings);

// One player of the late settings.
struct SNetLatePlayer {
  char name[kNetNameSize] = {};
  uint8_t connection = 0;
  uint8_t localIndex = 0;
};
// The settings a game in progress sends (548 bytes): the connections and who
// plays on which.
struct SNetLateSettings {
  int32_t serial = 0;
  uint8_t playerCount = 0;
  uint8_t connectionCount = 0;
  SNetAddressEntry connections[kMaxNetConnections];  // address, port and kind only
  SNetLatePlayer players[kMaxNetPlayers];
};
constexpr int kNetLateSettingsSize = 548;
void writeLateSettings(const SNetLateSettings& settings, uint8_t* out);
SNetLateSettings readLateSettings(const uint8_t* in);
// 2..15 players and connections, each player on a listed connection.
bool isValidLateSettings(const SNetLateSettings& settings);

constexpr int kNetChatTextSize = 256;
// A chat line (type 8 and its stream form 47).
struct SNetChatLine {
  int32_t id = 0;
  int32_t kind = 0;  // the type bit of the on-screen message list
  char sender[kNetNameSize] = {};
  char text[kNetChatTextSize] = {};
};

// What a client tells the server of itself (type 1 and its stream form 42).
struct SNetClientState {
  uint8_t trackStatus = 0;  // 0 has the server's track, 1 has none, 2 another version
  int32_t playerCount = 0;
  SNetPlayerState players[kNetMaxLocalPlayers];
};

// A join request (type 2).
struct SNetJoinRequest {
  IpAddrPort server;  // the server as the client addresses it
  int32_t platform = kNetThisPlatform;
  int32_t protocol = kNetProtocolNumber;
  int32_t passwordCheck = 0;
  int32_t maxPlayers = kNetMaxPlayersPerGame;
  int32_t partsChecksum = 0;
  int32_t playerCount = 0;
  SNetPlayerState players[kNetMaxLocalPlayers];
};

// ---------------------------------------------------------------- raw packets

// A packet of one 32-bit value at offset 8 (types 6, 7, 9..13, 45).
void buildValuePacket(SNetPacket& packet, uint8_t type, int32_t value);
void buildClientState(SNetPacket& packet, const SNetClientState& state);
SNetClientState readClientState(const SNetPacket& packet);
void buildJoinRequest(SNetPacket& packet, const SNetJoinRequest& request);
SNetJoinRequest readJoinRequest(const SNetPacket& packet);
void buildGameSettingsPacket(SNetPacket& packet, const SNetGameSettings& settings);
// The receiver's index in the block's connection list (-1 absent), then the block.
void buildJoinAccept(SNetPacket& packet, int32_t index, const SNetGameSettings& settings);
void buildJoinRefusal(SNetPacket& packet, int32_t reason, int32_t value);
void buildChatLine(SNetPacket& packet, const SNetChatLine& line);
SNetChatLine readChatLine(const SNetPacket& packet);
void buildLateSettingsPacket(SNetPacket& packet, const SNetLateSettings& settings);

// ---------------------------------------------------------------- stream forms

// Each writer returns false when the stream took less than asked; each
// reader false when the stream ended early or a rule failed.
bool writePlayerStream(COutStream& stream, const SNetPlayerState& player);
bool readPlayerStream(CInStream& stream, SNetPlayerState& player);
bool writeClientStateStream(COutStream& stream, const SNetClientState& state);
bool readClientStateStream(CInStream& stream, SNetClientState& state);
bool writeGameSettingsStream(COutStream& stream, const SNetGameSettings& settings);
bool readGameSettingsStream(CInStream& stream, SNetGameSettings& settings);
bool writeLateSettingsStream(COutStream& stream, const SNetLateSettings& settings);
bool readLateSettingsStream(CInStream& stream, SNetLateSettings& settings);
bool writeChatStream(COutStream& stream, const SNetChatLine& line);
bool readChatStream(CInStream& stream, SNetChatLine& line);

// A received stream packet of type 42, 43, 44 or 47 as the record of its raw
// type (1, 3, 40, 8); false when the stream does not decode.
bool rawFromStreamPacket(const SNetPacket& stream, SNetPacket& raw);
