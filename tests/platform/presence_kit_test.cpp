/*
 * Checks the kit that answers when no presence service is in place: requests are accepted, then
 * completed with a network error by process(). The callbacks append to one static list and the
 * allocator keeps static counts, which the tests read back to see what completed, in what order,
 * and which blocks are still held. SetUp() clears both, so each test counts from zero.
 */
#include "platform/presence_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// live rises with an allocation and falls when a non-null block is freed; a resize changes neither
// count.
struct KitAllocations {
  int live = 0;
  int total = 0;
};
// A function static, because the allocator's lambdas capture nothing and need one place to reach
// the counts.
KitAllocations& kitAllocations() {
  static KitAllocations counts;
  return counts;
}

const plat::PresenceAllocator kCountingAllocator{
    [](size_t size, const char*, int) -> void* {
      ++kitAllocations().live;
      ++kitAllocations().total;
      return std::malloc(size);
    },
    [](void* block, size_t size, const char*, int) -> void* { return std::realloc(block, size); },
    [](void* block, const char*, int) {
      // Freeing null is allowed, as with std::free, and must not lower the count.
      if (block) --kitAllocations().live;
      std::free(block);
    }};

struct Completion {
  std::string kind;
  int result;
};
std::vector<Completion>& completions() {
  static std::vector<Completion> list;
  return list;
}

void connectDone(plat::PresenceConnection, const void* args, void*) {
  completions().push_back({"connect", static_cast<const plat::PresenceConnectArgs*>(args)->result});
}
// The nick count goes into the kind, so one string comparison checks both which callback ran and
// how many nicks it was given.
void nicksDone(plat::PresenceConnection, const void* args, void*) {
  const auto* a = static_cast<const plat::PresenceNicksArgs*>(args);
  completions().push_back({"nicks " + std::to_string(a->nickCount), a->result});
}
// Never reads its arguments, so it can be set for every callback kind. If it ran, its entry would
// upset the expected count of three.
void profileDone(plat::PresenceConnection, const void*, void*) { completions().push_back({"profile", 0}); }

class UnavailablePresenceKit : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::setPresenceKit(nullptr);
    plat::setPresenceAllocator(&kCountingAllocator);
    kitAllocations() = KitAllocations();
    completions().clear();
  }
  // A connection's memory comes from the counting allocator, so a test destroys its connection
  // before this takes the allocator away.
  void TearDown() override { plat::setPresenceAllocator(nullptr); }
  plat::PresenceKit& kit = plat::presenceKit();
};

TEST_F(UnavailablePresenceKit, IsTheKitInPlace) { EXPECT_EQ(&plat::presenceKit(), &plat::unavailablePresenceKit()); }

TEST_F(UnavailablePresenceKit, SignInsAndNickSearchesFailOnTheNextProcessStep) {
  plat::PresenceConnection connection = nullptr;
  ASSERT_EQ(kit.initialize(&connection), plat::kPresenceOk);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(kitAllocations().live, 1);  // the connection lives in the game's memory
  EXPECT_EQ(kit.enable(connection, plat::kPresenceInfoCaching), plat::kPresenceOk);
  for (int kind = 0; kind < plat::kPresenceCallbackKinds; ++kind)
    EXPECT_EQ(kit.setCallback(connection, kind, profileDone, nullptr), plat::kPresenceOk);
  // Success here means only that the request was taken; its failure arrives through the callback.
  EXPECT_EQ(kit.connect(connection, "Racer", "r@example.test", "pw", 1, 0, connectDone, nullptr), plat::kPresenceOk);
  EXPECT_EQ(kit.connectNewUser(connection, "Racer", "r@example.test", "pw", 1, 0, connectDone, nullptr),
            plat::kPresenceOk);
  EXPECT_EQ(kit.searchNicks(connection, "r@example.test", "pw", 0, nicksDone, nullptr), plat::kPresenceOk);
  // No callback may run from inside the request itself.
  EXPECT_TRUE(completions().empty());
  EXPECT_EQ(kit.process(connection), plat::kPresenceOk);
  ASSERT_EQ(completions().size(), 3u);
  // Completions keep the order of the requests: entry 0 is connect, entry 1 connectNewUser (also
  // logged as "connect") and entry 2 the nick search.
  EXPECT_EQ(completions()[0].kind, "connect");
  EXPECT_EQ(completions()[2].kind, "nicks 0");
  for (const Completion& c : completions()) EXPECT_EQ(c.result, plat::kPresenceNetworkError);
  EXPECT_STREQ(kit.errorString(connection), "No presence service is available");
  kit.process(connection);
  EXPECT_EQ(completions().size(), 3u);  // each completes once

  // Nothing else reaches a service.
  int32_t value = 0;
  // Needs no service: the id is handed back as the profile, 77 for 77.
  EXPECT_EQ(kit.profileFromId(connection, 77, &value), plat::kPresenceOk);
  EXPECT_EQ(value, 77);
  // Unlike the sign-ins, these fail in the call itself and queue nothing, so the process step
  // below leaves the list at three.
  EXPECT_EQ(kit.getInfo(connection, 77, profileDone, nullptr), plat::kPresenceNetworkError);
  EXPECT_EQ(kit.setStatus(connection, 1, "", "dunecrest://"), plat::kPresenceNetworkError);
  EXPECT_EQ(kit.sendBuddyMessage(connection, 77, "hi"), plat::kPresenceNetworkError);
  kit.process(connection);
  EXPECT_EQ(completions().size(), 3u);

  kit.destroy(&connection);
  EXPECT_EQ(connection, nullptr);
  EXPECT_EQ(kitAllocations().live, 0);
}

TEST_F(UnavailablePresenceKit, KeepsTheServiceHostsAndTheirAddresses) {
  plat::PresenceKit& k = plat::unavailablePresenceKit();
  k.setServiceHost(plat::kPresenceSearchManager, "localhost");
  // Reads the connection manager, not the service just set; this test never names a host for it.
  EXPECT_STREQ(k.serviceHost(plat::kPresenceConnectionManager), "localhost");
  plat::NetAddress address;
  address.bytes[0] = 127;
  address.bytes[3] = 1;
  k.setServiceAddress(plat::kPresenceSearchManager, address);
  plat::NetAddress out;
  ASSERT_TRUE(k.serviceAddress(plat::kPresenceSearchManager, &out));
  EXPECT_EQ(out.bytes[3], 1);
  k.setServiceHost(plat::kPresenceSearchManager, "localhost");  // the same name keeps the address
  // A null output only asks whether an address is held.
  EXPECT_TRUE(k.serviceAddress(plat::kPresenceSearchManager, nullptr));
  // An address belongs to the host name it was set under, so a different name drops it.
  k.setServiceHost(plat::kPresenceSearchManager, "search.example.test");
  EXPECT_FALSE(k.serviceAddress(plat::kPresenceSearchManager, nullptr));
  k.setServiceHost(plat::kPresenceSearchManager, "localhost");
  EXPECT_FALSE(k.serviceAddress(5, nullptr));
  EXPECT_STREQ(k.serviceHost(-1), "");
}

}  // namespace
