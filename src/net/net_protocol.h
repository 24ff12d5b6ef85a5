// The game protocol's module state and its free operations: the lobby
// settings as distributed, the local players' choices, the join result, the
// disconnect retry list, the outgoing chat list and the chat history, the
// records that describe the game and a player to the other machines, the
// player checks, and the handler of every received message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/net_game.h"

// ---------------------------------------------------------------- lobby settings

extern int32_t gSettingsSerial;         // the current settings' serial (a client: the one it applied)
extern int32_t gTeamMode;               // teams on
extern int32_t gServerTeams;            // with teams on: the server decides them
extern char gServerTrackName[kNetTruckNameSize];
extern int32_t gMissingServerTrack;     // this client has no track of that name
extern int32_t gServerTrackChecksum;
extern int32_t gDistributedMaxPlayers;  // the most players as last distributed
extern int32_t gStateUnconfirmed;       // this client's state is not yet in the server's settings

// The ready flag and team each local player chose, by local number.
struct SNetLocalChoice {
  int32_t ready = 0;
  int32_t team = 0;
};
extern SNetLocalChoice gLocalChoices[kNetMaxLocalPlayers];

// 0 while joining, 1 accepted, 2 the connection was lost, 3..7 a refusal.
extern int32_t gJoinResult;
// The highest synchronisation request this client acknowledged.
extern int32_t gSyncRequestAcked;

// ---------------------------------------------------------------- the disconnect retry list

// An address that still gets disconnect notices.
struct SKick {
  IpAddrPort address;
  int32_t sendCount = 0;
  int32_t lastSent = 0;  // network clock
  float interval = 0;    // seconds until the next notice
};
constexpr int kMaxKicks = 20;
extern SKick gKickNotices[kMaxKicks];
extern int gKickNoticeCount;
int findKick(const IpAddrPort& address);
void removeKick(int index);
// Adds the address (dropping the oldest of 20) or refreshes it: no notice
// sent yet, the last one 5 s ago, 0.3 s until the next.
void addKick(const IpAddrPort& address);
// Sends a type-13 disconnect with the reason; a listed address counts the
// notice (the 10th ends its entry) and waits 1.3 times longer, at most 5 s.
void sendDisconnectPacket(CNetGame& game, const IpAddrPort& address, int reason);

// ---------------------------------------------------------------- chat

constexpr int kMaxChatOut = 10;
// One outgoing chat line, resent to each connection until acknowledged.
struct SChatOut {
  int32_t queued = 0;  // network clock
  int32_t id = 0;
  char sender[kNetNameSize] = {};
  uint8_t delivered[kMaxNetConnections] = {};
  int32_t lastSent[kMaxNetConnections] = {};
  char text[kNetChatTextSize] = {};
  int32_t messageType = 0;
};
extern SChatOut gChatOut[kMaxChatOut];
extern int gChatOutCount;
extern int32_t gChatLineCounter;  // the last line id used
void removeChatOut(int index);
void clearChatOut();

// The chat lines already shown: sender address and line id, 50 at most.
constexpr int kChatHistorySize = 50;
void clearChatHistory();
// True when the line was shown before; otherwise it is entered (the oldest
// dropping out) and false.
bool checkChatHistory(const IpAddrPort& sender, int32_t id);

// ---------------------------------------------------------------- records and checks

// The game as the settings block describes it (the server's view).
void getGameSettings(SNetGameSettings& block);
// A local player as the protocol carries it; a bad index is fatal.
void getLocalNetPlayerState(SNetPlayerState& state, int local);
void fillLateSettings(SNetLateSettings& record);
// The problem bits of a player: 1 class not allowed, 2 truck unknown, 4 truck
// check value differs (humans), 8 parts check value differs, 0x80 with any of
// them unless every class is allowed (bit 16).
uint8_t computePlayerProblems(const SNetPlayerState& player);
int vehicleClassBit(const SNetPlayerState& player);
int truckClassBit(int truck);  // class 1 → 1, 2 → 2, 3 → 4, else 0
// The first "BotRacer %d" no player has.
void makeBotName(CNetGame& game, char* name, size_t size);
// 1 without a track; on the server 0; on a client 1 while the server's track
// is missing, else 0 (same check value) or 2.
int computeTrackStatus(CNetGame& game);
// Humans before bots; humans by connection, then local number.
int playerCmpFunc(const SNetPlayerState& a, const SNetPlayerState& b);
// The check value of a game password (0 for none).
int32_t gamePasswordCheck(const char* text);
int32_t currentGamePasswordCheck();
// Tells the chat and presence services that the game's state changed: the
// chat status is broadcast (at once with `forceStatus`) and the presence
// location published.
void notifyChatAndPresence(CNetGame& game, bool forceStatus = false);

// ---------------------------------------------------------------- the handlers

// Handles one received message (everything but chunks).
void handleGamePacket(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, bool fromWire, int32_t time);
// The protocol's entries of the hooks table: the connection checks, the
// handler, the chat resend, the chat's start and the idle state.
SNetGameHooks netProtocolHooks();
// The protocol's idle state (leaving a game): join result, sync, serial, teams.
void resetProtocolState();
