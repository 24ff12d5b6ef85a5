/*
 * Keeps the state common to presence kits and supplies the kit that stands in when no service
 * exists. Callers reach a kit through presenceKit(), which falls back to the unavailable one while
 * none is registered. That kit allocates a connection, queues sign-ins and nick searches on it,
 * and answers them with a network error when process runs, so a request's callback does not run
 * inside the call that made it. Its connection memory comes from the registered allocator, or the
 * C heap without one. The current kit and allocator are plain globals with no locking.
 */
#include "platform/presence_kit.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header is what lets other files link to this one.
const char* const kPresenceUnavailableText = "No presence service is available";

// Every slot starts unresolved, so serviceAddress reports false until setServiceAddress has filled
// it.
PresenceKit::PresenceKit() {
  for (int i = 0; i < kPresenceServiceCount; ++i) {
    std::strcpy(mHosts[i], "localhost");
    mResolved[i] = false;
  }
}

const char* PresenceKit::serviceHost(int service) const {
  return service >= 0 && service < kPresenceServiceCount ? mHosts[service] : "";
}

void PresenceKit::setServiceHost(int service, const char* name) {
  if (service < 0 || service >= kPresenceServiceCount || !name) return;
  // Setting the same name again keeps the address already resolved for it; a different name falls
  // through and empties the slot.
  if (std::strcmp(mHosts[service], name) == 0) return;
  // strncpy writes no terminator when the name fills the space, so the last byte is set by hand.
  // With 128-byte slots, at most 127 characters are kept.
  std::strncpy(mHosts[service], name, sizeof mHosts[service] - 1);
  mHosts[service][sizeof mHosts[service] - 1] = 0;
  mResolved[service] = false;
}

// A false result leaves out untouched. Passing null for out just asks whether the address is
// known.
bool PresenceKit::serviceAddress(int service, NetAddress* out) const {
  if (service < 0 || service >= kPresenceServiceCount || !mResolved[service]) return false;
  if (out) *out = mAddresses[service];
  return true;
}

void PresenceKit::setServiceAddress(int service, const NetAddress& address) {
  if (service < 0 || service >= kPresenceServiceCount) return;
  mAddresses[service] = address;
  mResolved[service] = true;
}

// ---------------------------------------------------------------- memory

namespace {

// Null selects malloc, realloc and free in the three functions below.
const PresenceAllocator* gPresenceAllocator = nullptr;

}  // namespace

// Keeps the pointer, not a copy, so the table must outlive its use. Change it only while no block
// is outstanding, because a block has to go back to the allocator that supplied it.
void setPresenceAllocator(const PresenceAllocator* allocator) { gPresenceAllocator = allocator; }

void* presenceAllocate(size_t size, const char* file, int line) {
  return gPresenceAllocator ? gPresenceAllocator->allocate(size, file, line) : std::malloc(size);
}

void* presenceReallocate(void* block, size_t size, const char* file, int line) {
  return gPresenceAllocator ? gPresenceAllocator->reallocate(block, size, file, line) : std::realloc(block, size);
}

void presenceRelease(void* block, const char* file, int line) {
  if (gPresenceAllocator)
    gPresenceAllocator->release(block, file, line);
  else
    std::free(block);
}

// Null is copied as an empty text, so a null result means that allocation failed. The size
// includes the terminator: "abc" takes 4 bytes. The caller gives the copy back with
// presenceRelease.
char* presenceDuplicate(const char* text, const char* file, int line) {
  if (!text) text = "";
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(presenceAllocate(length + 1, file, line));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

// ---------------------------------------------------------------- the unavailable kit

namespace {

// The unavailable kit's connection: what the handle points to.
struct UnavailableConnection {
  // A sign-in or nick search waiting for the next process step.
  struct Pending {
    PresenceCallback done;
    void* param;
    bool nickSearch;
  };
  // Requests that can wait between two process calls; a fifth is refused with a memory error.
  static constexpr int kMaxPending = 4;
  Pending pending[kMaxPending];
  // The entries below this index are waiting, in the order they were made.
  int pendingCount;
};

// The handle is the address of the connection under an opaque type, so it must come from this
// kit's own initialize.
UnavailableConnection* unavailableData(PresenceConnection connection) {
  return reinterpret_cast<UnavailableConnection*>(connection);
}

class UnavailablePresenceKit final : public PresenceKit {
 public:
  int initialize(PresenceConnection* connection) override {
    if (!connection) return kPresenceParameterError;
    void* memory = presenceAllocate(sizeof(UnavailableConnection), __FILE__, __LINE__);
    if (!memory) return kPresenceMemoryError;
    *connection = reinterpret_cast<PresenceConnection>(new (memory) UnavailableConnection{});
    return kPresenceOk;
  }
  void destroy(PresenceConnection* connection) override {
    if (!connection || !*connection) return;
    // The object was built by placement new in allocator memory, so it is torn down in two steps:
    // destructor first, then release.
    unavailableData(*connection)->~UnavailableConnection();
    presenceRelease(*connection, __FILE__, __LINE__);
    *connection = nullptr;
  }
  int enable(PresenceConnection connection, int) override { return connection ? kPresenceOk : kPresenceParameterError; }
  // The kind is checked, but the callback is not kept: this kit has no errors, buddies or messages
  // to report through it.
  int setCallback(PresenceConnection connection, int kind, PresenceCallback, void*) override {
    return connection && kind >= 0 && kind < kPresenceCallbackKinds ? kPresenceOk : kPresenceParameterError;
  }
  int process(PresenceConnection connection) override {
    if (!connection) return kPresenceParameterError;
    // A callback may start another request or end the connection: the
    // requests due now are taken off first.
    UnavailableConnection& data = *unavailableData(connection);
    UnavailableConnection::Pending due[UnavailableConnection::kMaxPending];
    const int count = data.pendingCount;
    // The whole array is copied, but only the first count entries are used. Emptying the list
    // before the callbacks run leaves all four places free for requests they make, and those wait
    // for the next process call.
    std::memcpy(due, data.pending, sizeof due);
    data.pendingCount = 0;
    // From here on the loop reads its local copy and not data, since a callback may have destroyed
    // the connection.
    for (int i = 0; i < count; ++i) {
      if (due[i].nickSearch) {
        // The args live on the stack for the length of the call, so a callback must copy what it
        // wants to keep.
        const PresenceNicksArgs args{kPresenceNetworkError, 0, nullptr};
        due[i].done(connection, &args, due[i].param);
      } else {
        const PresenceConnectArgs args{kPresenceNetworkError, 0};
        due[i].done(connection, &args, due[i].param);
      }
    }
    return kPresenceOk;
  }
  int connect(PresenceConnection connection, const char*, const char*, const char*, int, int, PresenceCallback done,
              void* param) override {
    return queue(connection, done, param, false);
  }
  int connectNewUser(PresenceConnection connection, const char*, const char*, const char*, int, int,
                     PresenceCallback done, void* param) override {
    return queue(connection, done, param, false);
  }
  int searchNicks(PresenceConnection connection, const char*, const char*, int, PresenceCallback done,
                  void* param) override {
    return queue(connection, done, param, true);
  }
  // Waiting requests are dropped without their callbacks being run. The connection itself stays
  // usable until destroy.
  int disconnect(PresenceConnection connection) override {
    if (!connection) return kPresenceParameterError;
    unavailableData(connection)->pendingCount = 0;
    return kPresenceOk;
  }
  // Ids and profiles are the same number in this kit, so converting there and back with
  // idFromProfile returns the starting value.
  int profileFromId(PresenceConnection connection, int32_t id, int32_t* profile) override {
    if (!connection || !profile) return kPresenceParameterError;
    *profile = id;
    return kPresenceOk;
  }
  int idFromProfile(PresenceConnection connection, int32_t profile, int32_t* id) override {
    if (!connection || !id) return kPresenceParameterError;
    *id = profile;
    return kPresenceOk;
  }
  // Nothing below can reach a service.
  int getInfo(PresenceConnection, int32_t, PresenceCallback, void*) override { return kPresenceNetworkError; }
  int setInfoString(PresenceConnection, int, const char*) override { return kPresenceNetworkError; }
  int setInfoNumber(PresenceConnection, int, int32_t) override { return kPresenceNetworkError; }
  int setInfoMask(PresenceConnection, int32_t) override { return kPresenceNetworkError; }
  int sendBuddyRequest(PresenceConnection, int32_t, const char*) override { return kPresenceNetworkError; }
  int authorizeBuddyRequest(PresenceConnection, int32_t) override { return kPresenceNetworkError; }
  int denyBuddyRequest(PresenceConnection, int32_t) override { return kPresenceNetworkError; }
  int deleteBuddy(PresenceConnection, int32_t) override { return kPresenceNetworkError; }
  // The index is not written, so the caller has to check the result before using it; the same
  // holds for the status in buddyStatus.
  int buddyIndex(PresenceConnection, int32_t, int*) override { return kPresenceNetworkError; }
  int buddyStatus(PresenceConnection, int, PresenceBuddyStatus*) override { return kPresenceNetworkError; }
  int setStatus(PresenceConnection, int, const char*, const char*) override { return kPresenceNetworkError; }
  int sendBuddyMessage(PresenceConnection, int32_t, const char*) override { return kPresenceNetworkError; }
  const char* errorString(PresenceConnection) override { return kPresenceUnavailableText; }

 private:
  // Shared by connect, connectNewUser and searchNicks. A null callback is refused here because
  // process calls it unchecked. On any error nothing is queued and the callback will not run.
  static int queue(PresenceConnection connection, PresenceCallback done, void* param, bool nickSearch) {
    if (!connection || !done) return kPresenceParameterError;
    UnavailableConnection& data = *unavailableData(connection);
    if (data.pendingCount >= UnavailableConnection::kMaxPending) return kPresenceMemoryError;
    data.pending[data.pendingCount++] = {done, param, nickSearch};
    return kPresenceOk;
  }
};

// Not owned: whoever registers a kit keeps it alive while it is in use.
PresenceKit* gPresenceKit = nullptr;

}  // namespace

PresenceKit& unavailablePresenceKit() {
  // Built on the first call and kept until the program ends, so host names and addresses set on it
  // persist while another kit is in place.
  static UnavailablePresenceKit kit;
  return kit;
}

PresenceKit& presenceKit() { return gPresenceKit ? *gPresenceKit : unavailablePresenceKit(); }

// Connections belong to the kit that made them, so end them before switching; another kit cannot
// interpret their handles.
void setPresenceKit(PresenceKit* kit) { gPresenceKit = kit; }

}  // namespace plat
