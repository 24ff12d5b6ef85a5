/*
 * Drives asynchronous requests and direct lookups against a scripted resolver, so that timing and
 * failure are under the test's control. A request goes from the test thread to a worker thread,
 * which calls the scripted functions; the test waits for the worker to end and then reads the
 * outcome with getResult. Both threads share one Script, whose gate holds a lookup inside the
 * resolver while the test cancels, replaces, queues or shuts down. The remaining tests check how
 * an answer is copied into an entry, how the local host is found, and the system's own resolver.
 */
#include "net/host_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

plat::NetAddress addr(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  plat::NetAddress n;
  n.bytes[0] = a;
  n.bytes[1] = b;
  n.bytes[2] = c;
  n.bytes[3] = d;
  return n;
}

// A resolver whose answers, delays and failures the test writes. Each name
// "host<n>" resolves to 10.0.0.n; "fail" does not resolve; while the gate is
// closed every lookup waits at it.
struct Script {
  std::atomic<int> calls{0};
  std::atomic<bool> gateOpen{true};
  std::atomic<int> waiting{0};   // lookups at the gate
  std::atomic<int> finished{0};  // lookups that returned
  std::atomic<int> delayMs{0};
  // Guards the two vectors below, which the worker thread appends to; the counters and the gate
  // are atomic because both threads poll them without this lock.
  std::mutex lock;
  std::vector<std::string> order;        // names in the order they were asked
  std::vector<int> callsOnThread;        // how many lookups its thread had made, per call
};
// The resolver functions get no context argument, so they find the running test's script here. It
// is null outside the fixture, where they must not be called.
Script* gScript = nullptr;

bool scriptedByName(const char* name, plat::HostAnswer& out) {
  // Starts at zero in each new thread, so the recorded numbers tell threads apart: 1, 2, 3, 1
  // means three lookups on one thread and a fourth on another.
  static thread_local int callsHere = 0;
  Script& s = *gScript;
  ++s.calls;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.order.push_back(name);
    s.callsOnThread.push_back(++callsHere);
  }
  // Raised before the gate is tested and after the call is recorded, so a test that sees it knows
  // the lookup is inside the resolver and no longer queued.
  ++s.waiting;
  while (!s.gateOpen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (s.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
  --s.waiting;
  bool ok = false;
  out = plat::HostAnswer();
  if (std::strncmp(name, "host", 4) == 0) {
    out.name = std::string(name) + ".example";
    out.addresses.push_back(addr(10, 0, 0, uint8_t(std::atoi(name + 4))));
    ok = true;
  } else if (std::strcmp(name, "ipv6only") == 0) {
    out.name = name;
    // This answer reports success and even carries an address, but its type and 16-byte length are
    // not those of IPv4. The failure the test expects must therefore come from the check of the
    // answer.
    out.addressType = 10;
    out.addressLength = 16;
    out.addresses.push_back(addr(1, 2, 3, 4));
    ok = true;
  }
  ++s.finished;
  return ok;
}

bool scriptedByAddress(const IpAddr& a, plat::HostAnswer& out) {
  ++gScript->calls;
  out = plat::HostAnswer();
  if (a.bytes[0] != 10) return false;
  out.name = "ten.example";
  out.addresses.push_back(addr(a.bytes[0], a.bytes[1], a.bytes[2], a.bytes[3]));
  return true;
}

class HostLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    gScript = &script;
    SHostResolver r;
    r.byName = scriptedByName;
    r.byAddress = scriptedByAddress;
    setHostResolver(&r);
    createDnsMutex();
  }
  void TearDown() override {
    // The gate opens first, because shutdownDns waits for a lookup in flight and would hang on a
    // closed one. The script pointer goes last, since such a lookup still uses it.
    script.gateOpen = true;
    shutdownDns();
    setHostResolver(nullptr);
    gScript = nullptr;
  }
  // Waits (a real wait, bounded) until the worker has ended.
  static bool workerEnded() {
    // State 0 means that no worker is running. The 5000 sleeps of a millisecond turn a stuck
    // worker into a failed assertion instead of a hung test.
    for (int i = 0; i < 5000 && dnsThreadState() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return dnsThreadState() == 0;
  }
  bool lookupsWaiting(int n) {
    for (int i = 0; i < 5000 && script.waiting < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return script.waiting >= n;
  }
  Script script;
};

TEST_F(HostLookup, ADottedNameIsDoneWithoutAskingTheResolver) {
  CGetHostInfo request;
  request.lookupName("10.1.2.3");
  ASSERT_TRUE(workerEnded());
  SHostEntry entry;
  EXPECT_EQ(request.getResult(entry), CGetHostInfo::kDone);
  EXPECT_STREQ(entry.name, "10.1.2.3");
  EXPECT_EQ(entry.addressCount, 1);
  EXPECT_EQ(entry.addresses[0], (IpAddr{{10, 1, 2, 3}}));
  EXPECT_EQ(script.calls, 0);
}

// A name that only begins with an address is a name: the resolver is asked.
TEST_F(HostLookup, ANameThatBeginsWithAnAddressGoesToTheResolver) {
  SHostEntry entry;
  EXPECT_FALSE(lookupHostByName("10.1.2.3.example", entry));
  EXPECT_EQ(script.calls, 1);
  EXPECT_EQ(entry.addressCount, 0);
  // The whole string is an address this time, so the call count stays at 1.
  EXPECT_TRUE(lookupHostByName("10.1.2.3", entry));
  EXPECT_EQ(script.calls, 1);
  EXPECT_EQ(entry.addresses[0], (IpAddr{{10, 1, 2, 3}}));
}

TEST_F(HostLookup, NamesResolveOrFailAndAnAnswerWithoutIpv4Fails) {
  struct Case {
    const char* name;
    int32_t state;
  } cases[] = {{"host7", CGetHostInfo::kDone}, {"fail", CGetHostInfo::kFailed}, {"ipv6only", CGetHostInfo::kFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGetHostInfo request;
    request.lookupName(c.name);
    ASSERT_TRUE(workerEnded());
    SHostEntry entry;
    // The pattern ensures that zeros found afterwards were written by getResult and were not there
    // before the call.
    std::memset(static_cast<void*>(&entry), 0x55, sizeof entry);
    EXPECT_EQ(request.getResult(entry), c.state);
    if (c.state == CGetHostInfo::kDone) {
      EXPECT_STREQ(entry.name, "host7.example");
      EXPECT_EQ(entry.addresses[0], (IpAddr{{10, 0, 0, 7}}));
    } else {
      EXPECT_EQ(entry.addressCount, 0) << "a failed request hands out zeros";
      EXPECT_EQ(entry.name[0], 0);
    }
  }
}

TEST_F(HostLookup, ALookupByAddressAsksTheResolverForTheName) {
  CGetHostInfo request;
  request.lookupAddr(IpAddr{{10, 9, 8, 7}});
  ASSERT_TRUE(workerEnded());
  SHostEntry entry;
  EXPECT_EQ(request.getResult(entry), CGetHostInfo::kDone);
  EXPECT_STREQ(entry.name, "ten.example");
  request.lookupAddr(IpAddr{{11, 0, 0, 1}});
  ASSERT_TRUE(workerEnded());
  EXPECT_EQ(request.getResult(entry), CGetHostInfo::kFailed);
}

TEST_F(HostLookup, ARequestCancelledOrDestroyedMidLookupStaysIdleAndItsAnswerIsDropped) {
  script.gateOpen = false;
  CGetHostInfo cancelled;
  cancelled.lookupName("host1");
  // Makes sure that the cancel hits a lookup already in the resolver, not one still in the queue.
  ASSERT_TRUE(lookupsWaiting(1));
  SHostEntry entry;
  EXPECT_EQ(cancelled.getResult(entry), CGetHostInfo::kPending);
  cancelled.cancel();
  EXPECT_EQ(cancelled.getResult(entry), CGetHostInfo::kIdle);

  auto destroyed = std::make_unique<CGetHostInfo>();
  // The single worker is held on host1, so this request waits in the queue until the gate opens.
  destroyed->lookupName("host2");
  script.gateOpen = true;
  // The worker is answering host1 (dropped) and then host2; the request goes
  // while its lookup may be under way. The sanitizer sees any later touch.
  while (script.finished < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  destroyed.reset();
  ASSERT_TRUE(workerEnded());
  EXPECT_EQ(cancelled.getResult(entry), CGetHostInfo::kIdle);
  EXPECT_EQ(entry.addressCount, 0);
}

TEST_F(HostLookup, ASecondLookupCancelsTheFirst) {
  script.gateOpen = false;
  CGetHostInfo request;
  request.lookupName("host1");
  ASSERT_TRUE(lookupsWaiting(1));
  request.lookupName("host2");
  script.gateOpen = true;
  ASSERT_TRUE(workerEnded());
  SHostEntry entry;
  EXPECT_EQ(request.getResult(entry), CGetHostInfo::kDone);
  EXPECT_EQ(entry.addresses[0], (IpAddr{{10, 0, 0, 2}})) << "only the second answer arrives";
  // Two calls show that the first lookup did run to its end; its answer was dropped, not its
  // question.
  EXPECT_EQ(script.calls, 2);
}

TEST_F(HostLookup, RequestsAreAnsweredInStartOrderByOneThreadThatThenEnds) {
  script.gateOpen = false;
  CGetHostInfo requests[3];
  const char* names[3] = {"host1", "host2", "host3"};
  // With the gate closed the worker cannot finish between two starts, so all three requests are
  // bound to meet the same thread.
  for (int i = 0; i < 3; ++i) requests[i].lookupName(names[i]);
  ASSERT_TRUE(lookupsWaiting(1));
  script.gateOpen = true;
  ASSERT_TRUE(workerEnded());
  for (int i = 0; i < 3; ++i) {
    SHostEntry entry;
    EXPECT_EQ(requests[i].getResult(entry), CGetHostInfo::kDone) << i;
    EXPECT_EQ(entry.addresses[0].bytes[3], i + 1);
  }
  CGetHostInfo later;
  later.lookupName("host4");
  ASSERT_TRUE(workerEnded());
  std::lock_guard<std::mutex> guard(script.lock);
  EXPECT_EQ(script.order, (std::vector<std::string>{"host1", "host2", "host3", "host4"}));
  // One thread made the first three lookups; the later one ran on a new thread.
  EXPECT_EQ(script.callsOnThread, (std::vector<int>{1, 2, 3, 1}));
}

TEST_F(HostLookup, ShutdownWaitsForTheLookupInFlightAndCancelsTheQueue) {
  script.gateOpen = false;
  CGetHostInfo inFlight, queued;
  inFlight.lookupName("host1");
  ASSERT_TRUE(lookupsWaiting(1));
  queued.lookupName("host2");
  // Read after the gate, so it keeps the lookup in flight for another 20 ms once the gate opens,
  // and a shutdown that did not wait would return too early.
  script.delayMs = 20;
  // The gate needs a second thread, as shutdownDns blocks this one until the held lookup ends.
  std::thread opener([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    script.gateOpen = true;
  });
  shutdownDns();
  EXPECT_EQ(script.finished, 1) << "returned only after the lookup in flight ended";
  EXPECT_EQ(dnsThreadState(), 0);
  SHostEntry entry;
  // Even the lookup that completed ends idle: shutdown cancels its request along with the queued
  // one.
  EXPECT_EQ(inFlight.getResult(entry), CGetHostInfo::kIdle);
  EXPECT_EQ(queued.getResult(entry), CGetHostInfo::kIdle);
  EXPECT_EQ(script.calls, 1) << "the queued request was never asked";
  opener.join();
}

TEST(HostEntry, KeepsTwelveDistinctAddressesAndFourDistinctAliasesOtherThanTheName) {
  plat::HostAnswer answer;
  answer.name = "www.example";
  answer.aliases = {"www.example", "a", "a", "b", "c", "www.example", "d", "e"};
  for (int i = 1; i <= 14; ++i) answer.addresses.push_back(addr(10, 0, 0, uint8_t(i <= 2 ? 1 : i)));
  SHostEntry entry;
  ASSERT_TRUE(copyHostEntry(&answer, entry));
  EXPECT_STREQ(entry.name, "www.example");
  ASSERT_EQ(entry.aliasCount, 4);
  EXPECT_STREQ(entry.aliases[0], "a");
  EXPECT_STREQ(entry.aliases[1], "b");
  EXPECT_STREQ(entry.aliases[2], "c");
  EXPECT_STREQ(entry.aliases[3], "d");
  ASSERT_EQ(entry.addressCount, 12);
  // 10.0.0.1 twice, then 3..14: the first twelve distinct are 1 and 3..13.
  EXPECT_EQ(entry.addresses[0].bytes[3], 1);
  for (int i = 1; i < 12; ++i) EXPECT_EQ(entry.addresses[i].bytes[3], i + 2) << i;

  answer.name = std::string(300, 'n');
  answer.aliases = {std::string(200, 'x')};
  ASSERT_TRUE(copyHostEntry(&answer, entry));
  EXPECT_EQ(std::strlen(entry.name), 127u);
  EXPECT_EQ(std::strlen(entry.aliases[0]), 127u);

  // The entry still held twelve addresses from the copy before, so the zero count shows that a
  // null answer clears it.
  EXPECT_FALSE(copyHostEntry(nullptr, entry));
  EXPECT_EQ(entry.addressCount, 0);
}

TEST(HostEntry, TheLocalHostIsLookedUpByItsName) {
  SHostResolver r;
  r.localName = [](char* buffer, int size) {
    std::strncpy(buffer, "127.0.0.1", size_t(size));
    return true;
  };
  setHostResolver(&r);
  SHostEntry entry;
  EXPECT_TRUE(getLocalHostInfo(entry));
  EXPECT_EQ(entry.addresses[0], (IpAddr{{127, 0, 0, 1}}));
  r.localName = [](char*, int) { return false; };
  setHostResolver(&r);
  EXPECT_FALSE(getLocalHostInfo(entry));
  // Takes the scripted resolver out again, so that later tests such as SystemResolver reach the
  // system's.
  setHostResolver(nullptr);
}

TEST(SystemResolver, ResolvesTheLoopbackNameAndANumericAddress) {
  SHostEntry entry;
  EXPECT_TRUE(lookupHostByName("localhost", entry));
  ASSERT_GT(entry.addressCount, 0);
  EXPECT_EQ(entry.addresses[0].bytes[0], 127);
  plat::HostAnswer answer;
  EXPECT_TRUE(plat::resolveHostName("127.0.0.1", answer));
  // System resolvers such as getaddrinfo can list one address several times, once per socket type;
  // the count checks that such repeats do not come through.
  ASSERT_EQ(answer.addresses.size(), 1u) << "one answer per address";
  EXPECT_EQ(answer.addresses[0].bytes[0], 127);
  EXPECT_FALSE(plat::resolveHostName("", answer));
}

}  // namespace
