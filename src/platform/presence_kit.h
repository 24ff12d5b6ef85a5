// The presence client: accounts with nicks, profiles, buddies, buddy
// messages, and the status and location that buddies see. The game talks to
// a presence service only through this interface. No presence service exists
// for this game, so the kit in place is the unavailable one: it accepts a
// connection, and every sign-in or nick search it is given ends on its next
// process step with a communication error and its own text; nothing is sent
// anywhere. Tests put a scripted kit in place (setPresenceKit).
//
// Every result is a code: 0 success, 1 out of memory, 2 a bad parameter,
// 3 a network error, 4 a server error. Callbacks run inside `process`, on the
// thread that calls it. A kit takes its memory through the allocator the game
// registers (setPresenceAllocator): blocks aligned to 8 bytes, so nothing a
// kit keeps may need more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace plat {

// One connection to the service (opaque, owned by the kit), null for none.
struct PresenceConnectionData;
using PresenceConnection = PresenceConnectionData*;

enum : int {
  kPresenceOk = 0,
  kPresenceMemoryError = 1,
  kPresenceParameterError = 2,
  kPresenceNetworkError = 3,
  kPresenceServerError = 4,
};

// The callback kinds a connection has.
enum : int {
  kPresenceErrorCallback = 0,
  kPresenceBuddyRequestCallback = 1,
  kPresenceBuddyStatusCallback = 2,
  kPresenceBuddyMessageCallback = 3,
  kPresenceCallbackKinds = 4,
};

// The two services a kit talks to.
enum : int { kPresenceConnectionManager = 0, kPresenceSearchManager = 1, kPresenceServiceCount = 2 };

// The option the game enables on each connection: buddy messages and status
// arrive through the callbacks.
constexpr int kPresenceInfoCaching = 256;

// Items of the own profile.
enum : int {
  kPresenceItemNick = 1792,
  kPresenceItemEmail = 1793,
  kPresenceItemPassword = 1794,
  kPresenceItemFirstName = 1795,
  kPresenceItemLastName = 1796,
  kPresenceItemHomePage = 1798,
  kPresenceItemShortTextA = 1799,
  kPresenceItemShortTextB = 1800,
  kPresenceItemSex = 1802,
};
// Bits of PresenceProfileInfo::itemMask and of the visibility mask.
enum : int32_t {
  kPresenceMaskHomePage = 1,
  kPresenceMaskShortTextA = 2,
  kPresenceMaskShortTextB = 4,
  kPresenceMaskSex = 16,
  kPresenceMaskAll = 255,
};
enum : int32_t { kPresenceSexMale = 1280, kPresenceSexFemale = 1281 };

constexpr int kPresenceNickSize = 32;
constexpr int kPresenceEmailSize = 64;
constexpr int kPresenceNameSize = 32;
constexpr int kPresenceHomePageSize = 128;
constexpr int kPresenceShortTextSize = 16;
constexpr int kPresenceStatusTextSize = 256;

// A profile's information. A record whose nick is empty holds nothing yet.
struct PresenceProfileInfo {
  int32_t result;  // of the request that brought it
  int32_t profile;
  char nick[kPresenceNickSize];
  char email[kPresenceEmailSize];
  char firstName[kPresenceNameSize];
  char lastName[kPresenceNameSize];
  char homePage[kPresenceHomePageSize];
  int32_t icqNumber;  // -1 none
  char shortTextA[kPresenceShortTextSize];
  char shortTextB[kPresenceShortTextSize];
  int32_t sex;       // kPresenceSexMale, kPresenceSexFemale or another value
  int32_t itemMask;  // kPresenceMask... bits of the items that are set
};

// A buddy's status: 0 offline, other values online (2 and 3 playing).
struct PresenceBuddyStatus {
  int32_t status;
  char statusText[kPresenceStatusTextSize];
  char location[kPresenceStatusTextSize];
};

// What each callback is given (through `args`).
struct PresenceErrorArgs {  // kind 0
  int32_t result;
  int32_t errorCode;
  const char* errorString;  // may be null
  int32_t fatal;
};
struct PresenceBuddyRequestArgs {  // kind 1
  int32_t profile;
  const char* reason;
};
struct PresenceBuddyStatusArgs {  // kind 2
  int32_t profile;
};
struct PresenceBuddyMessageArgs {  // kind 3
  int32_t profile;
  const char* message;
};
struct PresenceConnectArgs {  // the end of a connect
  int32_t result;
  int32_t profile;
};
struct PresenceNicksArgs {  // the end of a nick search
  int32_t result;
  int32_t nickCount;
  const char* const* nicks;
};
// A profile request's answer has a PresenceProfileInfo as its args.

using PresenceCallback = void (*)(PresenceConnection connection, const void* args, void* param);

class PresenceKit {
 public:
  PresenceKit();
  virtual ~PresenceKit() = default;

  // ---- the connection
  virtual int initialize(PresenceConnection* connection) = 0;
  // Destroys the connection and sets it to null.
  virtual void destroy(PresenceConnection* connection) = 0;
  virtual int enable(PresenceConnection connection, int option) = 0;
  virtual int setCallback(PresenceConnection connection, int kind, PresenceCallback callback, void* param) = 0;
  // Does the connection's work; callbacks run from here.
  virtual int process(PresenceConnection connection) = 0;
  // Signs in with an existing account or as a new one; `done` gets
  // PresenceConnectArgs.
  virtual int connect(PresenceConnection connection, const char* nick, const char* email, const char* password,
                      int firewall, int blocking, PresenceCallback done, void* param) = 0;
  virtual int connectNewUser(PresenceConnection connection, const char* nick, const char* email,
                             const char* password, int firewall, int blocking, PresenceCallback done,
                             void* param) = 0;
  // The nicks of an account; `done` gets PresenceNicksArgs.
  virtual int searchNicks(PresenceConnection connection, const char* email, const char* password, int blocking,
                          PresenceCallback done, void* param) = 0;
  virtual int disconnect(PresenceConnection connection) = 0;

  // ---- profiles
  virtual int profileFromId(PresenceConnection connection, int32_t id, int32_t* profile) = 0;
  virtual int idFromProfile(PresenceConnection connection, int32_t profile, int32_t* id) = 0;
  // A profile's information; `done` gets a PresenceProfileInfo.
  virtual int getInfo(PresenceConnection connection, int32_t profile, PresenceCallback done, void* param) = 0;
  virtual int setInfoString(PresenceConnection connection, int item, const char* value) = 0;
  virtual int setInfoNumber(PresenceConnection connection, int item, int32_t value) = 0;
  virtual int setInfoMask(PresenceConnection connection, int32_t mask) = 0;

  // ---- buddies
  virtual int sendBuddyRequest(PresenceConnection connection, int32_t profile, const char* reason) = 0;
  virtual int authorizeBuddyRequest(PresenceConnection connection, int32_t profile) = 0;
  virtual int denyBuddyRequest(PresenceConnection connection, int32_t profile) = 0;
  virtual int deleteBuddy(PresenceConnection connection, int32_t profile) = 0;
  virtual int buddyIndex(PresenceConnection connection, int32_t profile, int* index) = 0;
  virtual int buddyStatus(PresenceConnection connection, int index, PresenceBuddyStatus* status) = 0;
  virtual int setStatus(PresenceConnection connection, int status, const char* statusText,
                        const char* location) = 0;
  virtual int sendBuddyMessage(PresenceConnection connection, int32_t profile, const char* text) = 0;

  // The connection's last error text (never null).
  virtual const char* errorString(PresenceConnection connection) = 0;

  // ---- the services' host names and resolved addresses. The kit never
  // resolves a name itself: the game fills the address slot. A new name
  // empties the slot.
  const char* serviceHost(int service) const;
  void setServiceHost(int service, const char* name);
  bool serviceAddress(int service, NetAddress* out) const;
  void setServiceAddress(int service, const NetAddress& address);

 private:
  char mHosts[kPresenceServiceCount][128];
  NetAddress mAddresses[kPresenceServiceCount];
  bool mResolved[kPresenceServiceCount];
};

// The kit in use; setPresenceKit(nullptr) puts the unavailable kit back.
PresenceKit& presenceKit();
void setPresenceKit(PresenceKit* kit);
// The unavailable kit and its error text.
PresenceKit& unavailablePresenceKit();
extern const char* const kPresenceUnavailableText;

// Where kits take their memory; without a registered allocator, the C heap.
struct PresenceAllocator {
  void* (*allocate)(size_t size, const char* file, int line);
  void* (*reallocate)(void* block, size_t size, const char* file, int line);
  void (*release)(void* block, const char* file, int line);
};
void setPresenceAllocator(const PresenceAllocator* allocator);
void* presenceAllocate(size_t size, const char* file, int line);
void* presenceReallocate(void* block, size_t size, const char* file, int line);
void presenceRelease(void* block, const char* file, int line);
// A copy of the text in the kit's memory.
char* presenceDuplicate(const char* text, const char* file, int line);

}  // namespace plat
