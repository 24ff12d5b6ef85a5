// The chat's rooms and users: joining, creating and leaving rooms (a PART
// waits 5 s in a leave slot), the room list, topic, key and operators, the
// users of the current room with the status strings they announce, the
// address nicks, the pings of the chat servers and of the room's users. The
// operations on the game's tables are CNetGame's (net_game.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/socket.h"

class CNetGame;

constexpr int kChatLeaveSlots = 8;
constexpr int kChatRoomNameSize = 16;   // display names of 1..15 characters
constexpr int kChatChannelSize = kChatRoomNameSize + 1;  // '#' and the whole display name
constexpr int kChatTopicSize = 48;
constexpr int kChatKeySize = 12;
constexpr int kChatStatusSize = 256;
constexpr float kChatLeaveDelay = 5.0f;
constexpr float kChatStatusInterval = 1.0f;  // the least time between two status lines
constexpr float kChatUserPingMax = 120.0f;

// Flags of SNetChatClient.
enum : uint8_t {
  kChatUserOperator = 1,
  kChatUserAdmin = 2,
  kChatUserMe = 4,
  kChatUserBuddy = 8,
  kChatUserIrcOperator = 16,
};

// A room being left: its PART goes when the delay has run out.
struct SChatLeaveSlot {
  int8_t active = 0;
  int32_t delay = 0;  // 1/65536 s
  char text[1024] = {};
};

extern char gChatRoomName[kChatRoomNameSize];
extern char gChatChannel[kChatChannelSize];
extern char gChatTopic[kChatTopicSize];
extern char gChatKey[kChatKeySize];
extern char gChatPendingTopic[kChatTopicSize];
extern int32_t gChatJoinState;  // 0 joining, 1 joined, 3 full, 4 key, 5 banned, 6 refused
extern char gChatJoinError[256];
extern SChatLeaveSlot gChatLeaveSlots[kChatLeaveSlots];
extern int32_t gRoomListState;  // 0 idle, 1 requested, 2 receiving
extern int32_t gRoomListTime;
extern int32_t gWhoState;       // 0 idle, 1 requested, 2 receiving
extern int32_t gWhoTime;
extern int32_t gMyChatClient;
extern char gChatGameHost[16];
extern char gLastSentStatus[kChatStatusSize];
extern int32_t gStatusDirty;
extern int32_t gLastStatusTime;

// The nick of an IRC prefix or parameter: 0 invalid, 1 a nick, 2 a nick
// with the operator mark '@'.
int extractNick(const char* text, char* out);
// The address and port written as 12 capital letters 'A'..'P'.
void encodeAddressNick(char* out, const IpAddrPort& address);
bool decodeAddressNick(const char* text, IpAddrPort& out);
// '#' and the display name with each blank as the byte 0xFF (bounded).
void chatChannelName(const char* displayName, char* out, size_t size);

void removeChatClient(CNetGame& game, int index);
void userLeft(CNetGame& game, const char* prefix, const char* room, const char* format);
void updateGameHostField(CNetGame& game);
int findChatClientByAddress(const CNetGame& game, const IpAddrPort& address);
void pingChatUsers(CNetGame& game);
void recordChatUserPing(CNetGame& game, int index, int32_t sendTime);
// The room list's entry of a 322 reply (channel, user count text, topic).
void addChatRoomListEntry(CNetGame& game, const char* channel, const char* users, const char* topic);
// After a poll: the list sorted and the host links resolved.
void sortChatClients(CNetGame& game);
void resolveChatHostLinks(CNetGame& game);
// The leave slots' delays run down by the frame time; due PARTs are sent.
void serveChatLeaveSlots(int32_t frameTime);
// Every room value back to its start.
void resetChatRooms();
