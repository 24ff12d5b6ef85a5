// Host-name lookups. The system's resolver blocks for seconds, so requests
// queue behind one mutex and one worker thread answers them in start order;
// the main thread polls each request once per frame. The worker lives only
// while requests wait. The synchronous lookups it runs are here too.
#pragma once

#include <cstdint>

#include "net/socket.h"

// The module the host lookups' fatal reports name.
constexpr const char* kHostLookupErrorFile = "support/fwrdns";

namespace plat {
struct HostAnswer;
}

constexpr int kHostNameSize = 128;
constexpr int kHostAliases = 4;
constexpr int kHostAddresses = 12;

// The answer of a lookup (fixed size, copied by value).
struct SHostEntry {
  char name[kHostNameSize];                  // official name
  int32_t aliasCount;                        // 0..4
  char aliases[kHostAliases][kHostNameSize];
  int32_t addressCount;                      // 0..12
  IpAddr addresses[kHostAddresses];          // in the resolver's order, each once
};

// Zeroes an entry.
void clearHostEntry(SHostEntry& entry);

// One lookup request, owned by its caller and reusable; it may be destroyed
// at any time (a lookup under way is cancelled and its answer dropped).
class CGetHostInfo {
 public:
  enum : int32_t { kIdle = 0, kPending = 1, kDone = 2, kFailed = -1 };

  CGetHostInfo();
  ~CGetHostInfo();
  CGetHostInfo(const CGetHostInfo&) = delete;
  CGetHostInfo& operator=(const CGetHostInfo&) = delete;

  // Cancels any lookup of this request and starts one of the name (at most
  // 255 characters).
  void lookupName(const char* hostName);
  // Cancels any lookup of this request and starts one of the address.
  void lookupAddr(const IpAddr& hostAddress);
  // The state (kIdle, kPending, kDone, kFailed); the entry when done, zeros
  // otherwise. A pending request first yields the processor once.
  int32_t getResult(SHostEntry& out);
  // Takes the request off the queue; it is idle afterwards.
  void cancel();

  char name[256];      // the name to resolve; empty for a lookup by address
  IpAddr address;      // the address to resolve when the name is empty
  SHostEntry result;   // filled when the lookup succeeded
  int32_t state;       // guarded by the lookup mutex
  CGetHostInfo* next;  // link in the queue

 private:
  void startThread();
};

// The synchronous lookups (they block).
// Copies a resolver's answer: name, up to 4 distinct aliases other than the
// name, up to 12 distinct IPv4 addresses. True when an address was kept.
bool copyHostEntry(const plat::HostAnswer* answer, SHostEntry& out);
// A dotted address is taken as it stands without asking the resolver.
bool lookupHostByName(const char* hostName, SHostEntry& out);
bool lookupHostByAddr(const IpAddr& hostAddress, SHostEntry& out);
// This machine's own entry, through its host name.
bool getLocalHostInfo(SHostEntry& out);

// Creates the lookup mutex once (fatal "Can't create mutex" on failure).
void createDnsMutex();
// Cancels every queued request and waits until the worker has ended.
void shutdownDns();

// Where the lookups go: the system's resolver by default. Tests put a
// scripted one in place; a null entry (or a null table) means the system's.
struct SHostResolver {
  bool (*byName)(const char* hostName, plat::HostAnswer& out) = nullptr;
  bool (*byAddress)(const IpAddr& hostAddress, plat::HostAnswer& out) = nullptr;
  bool (*localName)(char* buffer, int size) = nullptr;
};
void setHostResolver(const SHostResolver* resolver);

// 0 no worker, 1 starting, 2 running, -1 ending.
int dnsThreadState();
