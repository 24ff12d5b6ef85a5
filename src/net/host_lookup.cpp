/*
 * Resolves host names and addresses, either at once in the calling thread or through a queue that
 * one worker thread drains. Both routes end in lookupHostByName or lookupHostByAddr, which call a
 * replaceable resolver function and condense its answer into an SHostEntry. A queued request is
 * linked in by startThread, copied out by dnsThreadProc, and given its result and final state
 * under the mutex, where getResult reads them. The queue links the callers' own objects, so a
 * request has to leave it before its memory goes away; the destructor sees to that.
 */
#include "net/host_lookup.h"

#include <atomic>
#include <cstring>

#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

namespace {

using ByName = bool (*)(const char*, plat::HostAnswer&);
using ByAddress = bool (*)(const IpAddr&, plat::HostAnswer&);
using LocalName = bool (*)(char*, int);

bool systemByName(const char* hostName, plat::HostAnswer& out) { return plat::resolveHostName(hostName, out); }

bool systemByAddress(const IpAddr& hostAddress, plat::HostAnswer& out) {
  plat::NetAddress address;
  std::memcpy(address.bytes, hostAddress.bytes, 4);
  return plat::resolveHostAddress(address, out);
}

bool systemLocalName(char* buffer, int size) { return plat::localHostName(buffer, size); }

// Atomic because the worker loads these while another thread may be in setHostResolver. A lookup
// under way keeps the function it has already loaded.
std::atomic<ByName> gByName{systemByName};
std::atomic<ByAddress> gByAddress{systemByAddress};
std::atomic<LocalName> gLocalName{systemLocalName};

// The lookup mutex guards the queue, the request being served and every
// request's state and result. The worker never holds it while it resolves.
void* gDnsMutex = nullptr;
CGetHostInfo* gQueue = nullptr;   // pending requests in start order, through next
CGetHostInfo* gServed = nullptr;  // the request the worker resolves; cleared by a cancel
std::atomic<int> gThreadState{0};  // 0 none, 1 starting, 2 running, -1 ending

// Unlinks a request and forgets it as the served one. The caller holds the
// mutex (when one exists).
void unlinkRequest(CGetHostInfo* request) {
  if (gServed == request) gServed = nullptr;
  // Walking the links instead of the nodes spares a special case for the head. With A, B, C queued
  // and B removed, link ends as the address of A's next, which then points to C. A request that is
  // not queued falls through unharmed.
  for (CGetHostInfo** link = &gQueue; *link; link = &(*link)->next) {
    if (*link == request) {
      *link = request->next;
      break;
    }
  }
  request->next = nullptr;
}

unsigned dnsThreadProc(void*) {
  int starting = 1;
  gThreadState.compare_exchange_strong(starting, 2);
  char name[256];
  IpAddr address;
  SHostEntry entry;
  while (gThreadState.load() > 1) {
    if (!lockMutexTimeout(gDnsMutex, 0.05)) {
      sleepSeconds(0);
      continue;
    }
    gServed = nullptr;
    if (!gQueue) {
      // Set while the mutex is still held, so a caller that queues a request right afterwards sees
      // -1, waits for 0 and starts a new worker. Without it that request could sit in the queue
      // with nobody to serve it.
      gThreadState = -1;
      unlockMutex(gDnsMutex);
      gThreadState = 0;
      return 0;
    }
    gServed = gQueue;
    // The worker resolves from its own copies, since the request may be cancelled, reused or
    // destroyed once the mutex is released.
    copyText(name, sizeof name, gServed->name);
    address = gServed->address;
    unlockMutex(gDnsMutex);

    bool found;
    if (name[0]) {
      debugPrint(formatString("DNS: %s\n", name).c_str());
      found = lookupHostByName(name, entry);
      char answer[kIpTextSize] = "(FAILED)";
      if (found) entry.addresses[0].format(answer, sizeof answer);
      debugPrint(formatString("DNS: %s  ->  %s\n", name, answer).c_str());
    } else {
      found = lookupHostByAddr(address, entry);
    }

    lockMutex(gDnsMutex);
    // gServed is read again under the mutex. A cancel during the resolve has made it null, so the
    // late answer is dropped even if the same request was queued anew in the meantime.
    if (CGetHostInfo* request = gServed) {
      if (found) {
        request->result = entry;
        request->state = CGetHostInfo::kDone;
      } else {
        request->state = CGetHostInfo::kFailed;
      }
      unlinkRequest(request);
    }
    unlockMutex(gDnsMutex);
  }
  return 0;
}

}  // namespace

void clearHostEntry(SHostEntry& entry) { entry = SHostEntry{}; }

// ---------------------------------------------------------------- synchronous lookups

bool copyHostEntry(const plat::HostAnswer* answer, SHostEntry& out) {
  clearHostEntry(out);
  if (!answer) return false;
  copyText(out.name, sizeof out.name, answer->name.c_str());
  for (const std::string& alias : answer->aliases) {
    if (out.aliasCount >= kHostAliases) break;
    // The alias is first cut to size in the next free slot and then compared, so two long aliases
    // that become equal count once. For the name "a" and aliases "b", "a", "b", "c", the slots end
    // as "b", "c" with a count of 2.
    char* slot = out.aliases[out.aliasCount];
    copyText(slot, kHostNameSize, alias.c_str());
    bool keep = std::strcmp(slot, out.name) != 0;
    for (int i = 0; keep && i < out.aliasCount; ++i) keep = std::strcmp(slot, out.aliases[i]) != 0;
    if (keep)
      ++out.aliasCount;
    else
      std::memset(slot, 0, kHostNameSize);
  }
  if (answer->addressType == plat::kAddressFamilyInet && answer->addressLength == 4) {
    for (const plat::NetAddress& a : answer->addresses) {
      if (out.addressCount >= kHostAddresses) break;
      IpAddr address;
      std::memcpy(address.bytes, a.bytes, 4);
      bool kept = false;
      for (int i = 0; i < out.addressCount && !kept; ++i) kept = out.addresses[i] == address;
      if (!kept) out.addresses[out.addressCount++] = address;
    }
  }
  // An answer without a usable address counts as a failure, even though the name and aliases have
  // been filled in.
  return out.addressCount > 0;
}

bool lookupHostByName(const char* hostName, SHostEntry& out) {
  IpAddr dotted;
  if (hostName && dotted.parseWhole(hostName)) {
    clearHostEntry(out);
    copyText(out.name, sizeof out.name, hostName);
    out.addressCount = 1;
    out.addresses[0] = dotted;
    return true;
  }
  if (!hostName || !*hostName) {
    clearHostEntry(out);
    return false;
  }
  plat::HostAnswer answer;
  const bool found = gByName.load()(hostName, answer);
  return copyHostEntry(found ? &answer : nullptr, out);
}

bool lookupHostByAddr(const IpAddr& hostAddress, SHostEntry& out) {
  plat::HostAnswer answer;
  const bool found = gByAddress.load()(hostAddress, answer);
  return copyHostEntry(found ? &answer : nullptr, out);
}

bool getLocalHostInfo(SHostEntry& out) {
  clearHostEntry(out);
  char hostName[256] = {0};
  if (!gLocalName.load()(hostName, sizeof hostName)) return false;
  hostName[sizeof hostName - 1] = 0;
  return lookupHostByName(hostName, out);
}

void setHostResolver(const SHostResolver* resolver) {
  gByName = resolver && resolver->byName ? resolver->byName : systemByName;
  gByAddress = resolver && resolver->byAddress ? resolver->byAddress : systemByAddress;
  gLocalName = resolver && resolver->localName ? resolver->localName : systemLocalName;
}

// ---------------------------------------------------------------- module life

void createDnsMutex() {
  if (gDnsMutex) return;
  gDnsMutex = createMutex();
  if (!gDnsMutex) FATAL_ERROR_IN(kHostLookupErrorFile, "Can't create mutex");
}

void shutdownDns() {
  if (gDnsMutex) {
    lockMutex(gDnsMutex);
    while (CGetHostInfo* request = gQueue) {
      unlinkRequest(request);
      request->state = CGetHostInfo::kIdle;
    }
    // With the queue empty and nothing served, the worker drops its current answer and ends. The
    // wait that follows can therefore last as long as one blocking resolve.
    gServed = nullptr;
    unlockMutex(gDnsMutex);
  }
  while (gThreadState.load() != 0) sleepSeconds(0);
}

int dnsThreadState() { return gThreadState.load(); }

// ---------------------------------------------------------------- requests

CGetHostInfo::CGetHostInfo() : state(kIdle), next(nullptr) {
  name[0] = 0;
  clearHostEntry(result);
}

CGetHostInfo::~CGetHostInfo() { cancel(); }

void CGetHostInfo::lookupName(const char* hostName) {
  // Off the queue, the request is out of the worker's reach, so the name can be rewritten without
  // the mutex.
  cancel();
  copyText(name, sizeof name, hostName ? hostName : "");
  startThread();
}

void CGetHostInfo::lookupAddr(const IpAddr& hostAddress) {
  cancel();
  name[0] = 0;
  address = hostAddress;
  startThread();
}

int32_t CGetHostInfo::getResult(SHostEntry& out) {
  lockMutex(gDnsMutex);
  const bool pending = state == kPending;
  // Released before yielding so that the worker can store its answer; the state is then read
  // afresh.
  unlockMutex(gDnsMutex);
  if (pending) sleepSeconds(0);
  lockMutex(gDnsMutex);
  const int32_t now = state;
  if (now == kDone)
    out = result;
  else
    clearHostEntry(out);
  unlockMutex(gDnsMutex);
  return now;
}

void CGetHostInfo::cancel() {
  lockMutex(gDnsMutex);
  unlinkRequest(this);
  state = kIdle;
  unlockMutex(gDnsMutex);
}

void CGetHostInfo::startThread() {
  createDnsMutex();
  clearHostEntry(result);
  // Held through the waits below. That cannot deadlock, because the worker goes from -1 to 0 and
  // from 1 to 2 without the mutex.
  lockMutex(gDnsMutex);
  state = kPending;
  next = nullptr;
  CGetHostInfo** link = &gQueue;
  while (*link) link = &(*link)->next;
  *link = this;
  while (gThreadState.load() != 0 && gThreadState.load() != 2) sleepSeconds(0);
  // State 2 needs no new thread: the worker must take the mutex before it can find the queue
  // empty, and by then this request is in it.
  if (gThreadState.load() == 0) {
    gThreadState = 1;
    void* thread = createThread(dnsThreadProc, nullptr);
    if (thread) {
      while (gThreadState.load() == 1) sleepSeconds(0);
      closeSystemHandle(thread);
    } else {
      // No worker can answer: the request fails rather than waiting forever.
      gThreadState = 0;
      unlinkRequest(this);
      state = kFailed;
    }
  }
  unlockMutex(gDnsMutex);
}
