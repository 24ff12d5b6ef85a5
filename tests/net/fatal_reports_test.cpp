// The fatal reports of the network modules name the module they come from
// ("File: netgame"), not the C++ file that holds the check: the network game,
// the addresses and sockets, the host lookups and the track transfers. The
// test program's operator new can be told to refuse the next request of this
// thread, so that the reports of memory and mutexes that cannot be had are
// raised.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "net/host_lookup.h"
#include "net/net_game.h"
#include "net/net_protocol.h"
#include "net/packet.h"
#include "net/socket.h"
#include "support/fatal_reports.h"

namespace {

thread_local bool tRefuseNextNetObject = false;  // the next `new` of one object
thread_local bool tRefuseNextNetTable = false;   // the next `new (std::nothrow) T[n]`

}  // namespace

void* operator new(std::size_t size) {
  if (tRefuseNextNetObject) {
    tRefuseNextNetObject = false;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (tRefuseNextNetTable) {
    tRefuseNextNetTable = false;
    return nullptr;
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

TEST(NetFatalReportsDeathTest, EachReportNamesItsModule) {
  // The lookup mutex is made once per process: each case runs in a fresh one.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  expectEachReportNamesItsModule({
      {"netgame", "CNetGame::removeConnection - invalid index", [] { gNetGame.removeConnection(-1); }},
      {"netgame", "removeChatOut - invalid index", [] { removeChatOut(0); }},
      {"netgame", "SNetPacket - field at 4106 \\(4 bytes\\) outside the record",
       [] {
         SNetPacket packet;
         packet.put32(4106, 1);
       }},
      {"fwrsock", "Invalid IP values: 1, 2, 300, 4",
       [] {
         IpAddr address;
         address.fromBytes(1, 2, 300, 4);
       }},
      {"fwrsock", "Invalid dotted decimal string: 1.2.3",
       [] {
         IpAddr address;
         address.fromDotted("1.2.3");
       }},
      {"fwrdns", "Can't create mutex",
       [] {
         tRefuseNextNetObject = true;
         createDnsMutex();
       }},
      {"netxfer", "Out of memory",
       [] {
         tRefuseNextNetTable = true;
         gNetGame.initTrackTransfers();
       }},
  });
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
