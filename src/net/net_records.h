// The records the network game keeps in its tables: connections, players,
// chat servers and chat users, and a connection as packets carry it. The
// operations on them belong to the protocol's modules.
#pragma once

#include <cstdint>

#include "net/socket.h"

constexpr int kMaxNetConnections = 15;
constexpr int kMaxNetPlayers = 15;
constexpr int kMaxChatServers = 32;
constexpr int kMaxChatClients = 200;
constexpr int kMaxChatRooms = 200;

// One peer machine of a game, this machine included.
struct SNetConnection {
  IpAddrPort address;          // the peer's UDP address, unique within the table
  uint8_t kind = 0;            // 0 connected, 1 dropped, 2 joined late
  uint8_t trackStatus = 0;     // 0 has the server's track, 1 has not, 2 another version
  uint8_t platform = 0;        // the peer's platform code (1 for this program)
  uint8_t maxPlayers = 0;      // the most players the peer's program supports
  int32_t syncCode = 0;        // the last synchronisation point the peer reached
  float ping = -1.0f;          // round trip in seconds, -1 unknown
  int32_t lastPingSent = 0;    // network clock times
  int32_t lastPingReply = 0;
  int32_t lastReceived = 0;
  int32_t settingsAcked = 0;   // the highest game-settings serial the peer acknowledged
  int32_t lastSettingsSent = 0;
  int32_t resultsAcked = 0;    // 1 when the peer acknowledged the race results
  int32_t lastStateSent = 0;   // on this machine's own connection: its last state packet
  int32_t progressAcked = 0;   // the last race-progress serial the peer acknowledged
  int32_t lastProgressSent = 0;
  float progressInterval = 0;  // seconds before race progress goes again
  int32_t partsChecksum = 0;   // the peer's parts-catalogue checksum
};

constexpr int kNetNameSize = 20;
constexpr int kNetTruckNameSize = 32;

// What travels of a player (64 bytes on the wire).
struct SNetPlayerState {
  char name[kNetNameSize] = {};
  char truckName[kNetTruckNameSize] = {};
  int32_t truckChecksum = 0;
  uint8_t truckType = 0;
  uint8_t connection = 0;  // index of the player's connection
  uint8_t localIndex = 0;  // number on its machine; 255 for a computer player
  uint8_t team = 0;        // 0 red, 1 blue
  uint8_t isBot = 0;
  uint8_t ready = 0;
  uint8_t gridSlot = 0;
  uint8_t problems = 0;
};

constexpr int kGarageRecordSize = 596;

// One player of a game: local, remote or computer-driven.
struct SNetPlayer {
  SNetPlayerState state;
  int32_t driverIndex = -1;  // entry in the race's driver results
  int32_t scoreStatus = 0;   // while scores are collected: 0 awaited, 1 received, -1 not expected
  int32_t progress = 0;      // checkpoints passed in the current race
  uint8_t garage[kGarageRecordSize] = {};  // the garage set-up, in its wire form
};

constexpr int kChatServerTextSize = 64;

// One chat server of the master-server list.
struct SNetChatServer {
  char hostName[kChatServerTextSize] = {};
  char displayName[kChatServerTextSize] = {};
  IpAddr address;             // 0.0.0.0 not looked up, 0.0.0.1 pending, 0.0.0.2 failed
  uint16_t ircPort = 0;
  float ping = -1.0f;         // seconds, -1 unknown
  int32_t reportedValue = 0;  // from the server's ping answer
  int32_t pingPort = 0;       // UDP port of the server's ping service
  int32_t lastReply = 0;      // network clock
  int32_t lastPing = 0;       // network clock
  float pingInterval = 0;     // the least time between pings, seconds
  IpAddrPort publicAddress;   // this machine as the server saw it; port 0 unknown
};

// One user of the current chat room.
struct SNetChatClient {
  char nick[13];
  char name[20];
  IpAddrPort address;
  int32_t profileId;
  int32_t hostIndex;
  uint8_t flags;
  uint8_t whoFlags;
  char hostNick[13];
  float ping;
  int32_t nextPing;
  int32_t lastPingReply;
  float pingInterval;
  int32_t raceLength;
  int32_t raceProgress;
  char trackName[32];
  int32_t raceType;
  int32_t teamMode;
  int32_t passworded;
  int32_t playerCount;
  int32_t maxPlayers;
};

// One room of the chat server's room list.
struct SNetChatRoom {
  char name[16];   // the display name, at most 15 characters
  char topic[48];  // at most 47 characters
  int32_t userCount;
};

// A connection as the game settings carry it (12 bytes on the wire).
struct SNetAddressEntry {
  IpAddrPort address;
  uint8_t kind = 0;
  uint8_t trackStatus = 0;
  uint8_t platform = 0;
  uint8_t maxPlayers = 0;
};
constexpr int kNetAddressEntrySize = 12;
// Field by field, little-endian: address, port, 2 zero bytes, kind,
// track status, platform, most players.
void writeAddressEntry(const SNetAddressEntry& entry, uint8_t* out);
SNetAddressEntry readAddressEntry(const uint8_t* in);
