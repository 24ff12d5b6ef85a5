// The server search on the local network and the messages around it: the
// 88-byte server information a server sends, the list of servers found with
// their pings, and the receive handling of the search requests and answers
// (types 19, 20, 21), of the chat servers' ping answers (type 35) and of the
// track transfer requests and offers (types 36..39, 46). The search's
// operations are CNetGame's (openServerSearch ... getServerSearchInfo).
#pragma once

#include <cstdint>

#include "net/packet.h"
#include "net/socket.h"

class CNetGame;

constexpr int kServerInfoSize = 88;
constexpr int kServerSearchInfoSize = 100;  // info, address, ping
constexpr int kMaxServerSearchEntries = 256;

// Message types of this module.
enum : uint8_t {
  kNetServerSearch = 19,
  kNetServerInfo = 20,
  kNetChatServerPing = 34,
  kNetChatServerAnswer = 35,
  kNetTrackOffer = 36,
  kNetTrackRequest = 46,
};
constexpr int kNetServerSearchLength = 12;
constexpr int kNetServerInfoLength = 100;
constexpr int kNetChatServerPingLength = 16;
constexpr int kNetChatServerAnswerLength = 24;

// What a server tells a searcher of its game.
struct SServerInfo {
  char hostName[48] = {};   // the host's first player
  char trackName[32] = {};  // the current track's file name, "" none
  uint8_t platform = 1;
  uint8_t raceType = 0;
  uint8_t laps = 0;         // getRaceProgressInfo
  uint8_t progress = 0;
  uint8_t players = 0;      // humans on connections that are not dropped
  uint8_t maxPlayers = 0;
  uint8_t teamMode = 0;
  uint8_t hasPassword = 0;
};
// Field by field; the reader ends each text within its field.
void writeServerInfo(const SServerInfo& info, uint8_t* out);
SServerInfo readServerInfo(const uint8_t* in);

// One server found.
struct SServerSearchEntry {
  SServerInfo info;
  IpAddrPort address;          // the sender of its answers
  float ping = -1.0f;          // seconds, -1 unknown
  int32_t source = 1;          // 1 found on the LAN (no other source exists)
  int32_t lastDirectSearch = 0;  // network clock times
  int32_t lastSeen = 0;
  int32_t lastPing = 0;
  int32_t lastPingReply = 0;
};

// What the front end reads of an entry.
struct SServerSearchInfo {
  SServerInfo info;
  IpAddrPort address;
  float ping = -1.0f;
};

// The race's laps (minutes of a time-limited race type) and, once the game
// is past its lobby, the laps done by the leader or the minutes elapsed,
// else -1; kept within 0..laps.
void getRaceProgressInfo(int& laps, int& progress);
// This game as a server describes it.
void getServerInfo(CNetGame& game, SServerInfo& info);

// The search list. addServerSearchEntry grows it by one entry (ping -1, its
// times 300 s in the past) and gives its index, -1 when the list is full.
int addServerSearchEntry();
int findServerSearchEntry(const IpAddrPort& address);
void removeServerSearchEntry(int index);
SServerSearchEntry* serverSearchEntry(int index);  // null outside the list

// The handlers (the sender, the packet, the time it came).
void receiveServerSearch(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet);
void receiveServerInfo(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int32_t time);
void receiveServerClosing(CNetGame& game, const IpAddrPort& from);
void receiveChatServerAnswer(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int32_t time);
// A ping reply (type 7): every entry of the sender takes the round trip.
void serverSearchPingReplied(const IpAddrPort& from, float ping, int32_t time);
// Offers and the reserved transfer types: nothing is done with them.
void ignoreTransferPacket(const SNetPacket& packet);
