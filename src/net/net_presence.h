// The presence service's glue around the presence kit: the connection and
// the state of the running sign-in flow, the buddy table, the buddy requests
// waiting for the player's answer, the buddy messages waiting for their
// sender's profile, and the status and location last published. The
// operations are CNetGame's (net_game.h); the kit's callbacks and the module
// state are here. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/presence_kit.h"

class CNetGame;
class CGetHostInfo;
struct SNetGameHooks;

constexpr int kMaxGameSpyNicks = 30;
constexpr int kMaxBuddies = 200;
constexpr int kMaxBuddyRequests = 3;
constexpr int kMaxBuddyMessages = 5;
constexpr int kBuddyTextSize = 1024;
constexpr int kGameSpyErrorSize = 512;
constexpr float kBuddyRequestTimeout = 60.0f;  // seconds a request may wait for its profile
constexpr uint32_t kPresenceMsgType = 2048;     // message-list type of presence events

struct SGameSpyBuddy {
  plat::PresenceProfileInfo info;  // nick empty until the profile arrived
  int32_t profileId;
  int32_t status;  // the last status value, 0 offline
};

struct SGameSpyBuddyRequest {
  plat::PresenceProfileInfo info;
  int32_t profileId;
  char reason[kBuddyTextSize];
  int32_t time;  // arrival, network clock
};

struct SGameSpyBuddyMessage {
  int32_t profileId;
  char text[kBuddyTextSize];
};

struct SPublishedStatus {
  int32_t status;
  char text[256];
  char location[256];
};

extern plat::PresenceConnection gGameSpyConnection;
// The running flow: -2 resolving the host, 0 waiting for the kit, 1 done, -1 failed.
extern int32_t gGameSpyState;
extern int32_t gGameSpyProfileId;
extern int32_t gGameSpyProfile;  // the kit's value for gGameSpyProfileId; not 0 while logged in
extern char gGameSpyError[kGameSpyErrorSize];
extern int32_t gGameSpyNickCount;
extern char gGameSpyNicks[kMaxGameSpyNicks][32];
extern int32_t gGameSpyLogoffPending;
extern plat::PresenceProfileInfo gMyGameSpyInfo;
extern SPublishedStatus gPublishedStatus;
extern int32_t gBuddyCount;
extern SGameSpyBuddy gBuddies[kMaxBuddies];
extern int32_t gBuddyRequestCount;
extern SGameSpyBuddyRequest gBuddyRequests[kMaxBuddyRequests];
extern int32_t gBuddyMessageCount;
extern SGameSpyBuddyMessage gBuddyMessages[kMaxBuddyMessages];
extern CGetHostInfo gGameSpyHostLookup;

// Prepares the connection: fresh logs off first; otherwise a logged-in
// connection is kept. False with the result text.
bool initGameSpy(CNetGame& game, char* message, size_t size, bool fresh);
// A kit result's text: the kit's own string when a connection exists.
void gameSpyResultText(int result, char* message, size_t size);
// Starts the lookup of a service host.
void startGameSpyHostLookup(const char* hostName);
// Polls it: 0 pending, 1 the first address went into the kit's slot of the
// service, -1 failed ("DNS error resolving %s" in `message`).
int pollGameSpyHostLookup(int service, const char* hostName, char* message, size_t size);
// Table searches: the index or -1.
int findBuddyRequest(int32_t profileId);
int findBuddy(int32_t profileId);
// Appends a buddy (its status 0): the index, -1 when the table is full.
int addBuddy(CNetGame& game, int32_t profileId);
// Posts "%s is now %s" for a buddy.
void postBuddyStatus(CNetGame& game, int index);
// Always true.
bool gameSpyTrue();

// The kit's callbacks (`param` is the CNetGame).
void gameSpyErrorCallback(plat::PresenceConnection connection, const void* args, void* param);
void gameSpyBuddyRequestCallback(plat::PresenceConnection connection, const void* args, void* param);
void gameSpyBuddyStatusCallback(plat::PresenceConnection connection, const void* args, void* param);
void gameSpyBuddyMessageCallback(plat::PresenceConnection connection, const void* args, void* param);
void gameSpyConnectCallback(plat::PresenceConnection connection, const void* args, void* param);
void gameSpyNicksCallback(plat::PresenceConnection connection, const void* args, void* param);
void gameSpyProfileCallback(plat::PresenceConnection connection, const void* args, void* param);

// The presence entries of the hooks table (the frame's poll, publishing,
// log-off when going offline); the kit's memory goes to the presence arena.
void addPresenceHooks(SNetGameHooks& hooks);
