// Shared pieces of the network tests: a held clock, loopback peers, a packet
// catcher in place of the protocol's handler, and the game socket on loopback.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/system/clock.h"
#include "net/host_lookup.h"
#include "net/net_game.h"
#include "net/packet.h"
#include "net/socket.h"
#include "platform/platform.h"

namespace nettest {

inline IpAddr loopback() { return IpAddr{{127, 0, 0, 1}}; }

// The system clock held: it moves only when the test says so.
class HeldClock {
 public:
  HeldClock() {
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
  }
  ~HeldClock() {
    holdTicks(false);
    initTimer();
  }
  // The system clock at `ticks` units (1/1,179,648 s) from the start.
  void setTicks(uint64_t ticks) {
    now = ticks;
    advanceTicksTo(ticks);
  }
  void addSeconds(double seconds) { setTicks(now + uint64_t(seconds * kTicksPerSecond + 0.5)); }
  uint64_t now = 0;
};

// A loopback UDP socket on a port of the system's choice.
struct Peer {
  Peer() {
    EXPECT_TRUE(socket.createUdp());
    EXPECT_TRUE(socket.bind(0));
    EXPECT_TRUE(socket.setNonBlocking(0));
    IpAddrPort local;
    EXPECT_TRUE(socket.getLocalAddress(local));
    address.set(loopback(), local.port);
  }
  void sendTo(const IpAddrPort& to, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(socket.send(bytes.data(), int(bytes.size()), &to), int(bytes.size()));
  }
  // Every datagram waiting, in arrival order.
  std::vector<std::vector<uint8_t>> takeAll() {
    std::vector<std::vector<uint8_t>> all;
    uint8_t buffer[8192];
    IpAddrPort from;
    for (int n; (n = socket.receive(buffer, sizeof buffer, &from)) > 0;) all.emplace_back(buffer, buffer + n);
    return all;
  }
  Socket socket;
  IpAddrPort address;
};

// A port that was free a moment ago.
inline uint16_t freePort() {
  Socket probe;
  probe.createUdp();
  probe.bind(0);
  IpAddrPort local;
  probe.getLocalAddress(local);
  return local.port;
}

// What the protocol's handler was given.
struct SCaught {
  IpAddrPort from;
  std::vector<uint8_t> record;  // length word and the rest, as the record holds them
  int32_t length = 0;
  bool fromWire = false;
  int32_t time = 0;
};
inline std::vector<SCaught>& caught() {
  static std::vector<SCaught> list;
  return list;
}
inline void catchPacket(CNetGame&, const IpAddrPort& from, SNetPacket& packet, bool fromWire, int32_t time) {
  SCaught c;
  c.from = from;
  c.length = packet.length;
  const int wireBytes = packet.length - 4 < 0 ? 0 : packet.length - 4 > kPacketRoom ? kPacketRoom : packet.length - 4;
  c.record.assign(packet.wire, packet.wire + wireBytes);
  c.fromWire = fromWire;
  c.time = time;
  caught().push_back(c);
}

inline bool localIsLoopback(char* buffer, int size) {
  std::strncpy(buffer, "127.0.0.1", size_t(size));
  return true;
}

// The game socket open on a loopback port, the clock held, the handler
// catching packets; everything the tests change is put back.
class NetLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    SHostResolver resolver;
    resolver.localName = localIsLoopback;
    setHostResolver(&resolver);
    SNetGameHooks hooks;
    hooks.handlePacket = catchPacket;
    setNetGameHooks(hooks);
    caught().clear();
    gChunkCount = 0;
    gBigPacketCounter = 1;
    networkReliability = 100.0f;
    resetNetStats();
    resetNetClock();
    ASSERT_TRUE(gUdpSocket.createUdp());
    ASSERT_TRUE(gUdpSocket.bind(0));
    ASSERT_TRUE(gUdpSocket.setNonBlocking(0));
    IpAddrPort local;
    ASSERT_TRUE(gUdpSocket.getLocalAddress(local));
    game.set(loopback(), local.port);
  }
  void TearDown() override {
    gUdpSocket.close();
    gChunkCount = 0;
    networkReliability = 100.0f;
    setNetGameHooks(SNetGameHooks());
    setHostResolver(nullptr);
    caught().clear();
  }
  // Polls as the frames do, each frame `step` seconds after the last.
  void pollFor(double seconds, double step = 0.05) {
    for (double t = 0; t < seconds - 1e-9; t += step) {
      clock.addSeconds(step);
      pollNetwork(gNetGame);
    }
  }

  HeldClock clock;
  IpAddrPort game;  // where the game socket listens
};

}  // namespace nettest
