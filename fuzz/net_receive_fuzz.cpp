// Fuzz target for the receive path of the game socket and the putting
// together of big packets: the input is a run of datagrams, each sent over
// the loopback from one of three senders a little time after the one before
// (byte 0: sender, byte 1: tenths of a second to wait, bytes 2-3: length,
// then the bytes), and the network poll takes them in. Nothing may crash or
// hang; every packet handed on must fit its record and never be a chunk; the
// chunk queue never holds more than its 40 entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/system/clock.h"
#include "net/net_game.h"
#include "net/packet.h"
#include "net/socket.h"

namespace {

constexpr int kSenders = 3;

struct SLoopback {
  SLoopback() {
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    SNetGameHooks hooks;
    hooks.handlePacket = check;
    setNetGameHooks(hooks);
    if (!gUdpSocket.createUdp() || !gUdpSocket.bind(0) || !gUdpSocket.setNonBlocking(0)) std::abort();
    IpAddrPort local;
    if (!gUdpSocket.getLocalAddress(local)) std::abort();
    game.set(IpAddr{{127, 0, 0, 1}}, local.port);
    for (Socket& s : senders)
      if (!s.createUdp() || !s.bind(0)) std::abort();
    resetNetClock();
  }

  static void check(CNetGame&, const IpAddrPort&, SNetPacket& packet, bool fromWire, int32_t) {
    if (!fromWire || packet.length < 4 || packet.length > 4 + kMaxReceiveSize) std::abort();
    if (packet.type() == kChunkType) std::abort();
    // Every byte of the record is there to be read.
    volatile uint8_t sum = 0;
    for (int i = 0; i < packet.length - 4; ++i) sum = uint8_t(sum + packet.wire[i]);
    (void)sum;
  }

  IpAddrPort game;
  Socket senders[kSenders];
  uint64_t ticks = 0;
};

SLoopback& loopback() {
  static SLoopback l;
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SLoopback& l = loopback();
  gChunkCount = 0;
  size_t at = 0;
  while (at + 4 <= size) {
    const int sender = data[at] % kSenders;
    const int tenths = data[at + 1] % 32;
    size_t length = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
    at += 4;
    if (length > size - at) length = size - at;
    if (length > 0) l.senders[sender].send(data + at, int(length), &l.game);
    at += length;
    l.ticks += uint64_t(tenths) * (kTicksPerSecond / 10);
    advanceTicksTo(l.ticks);
    pollNetwork(gNetGame);
    if (gChunkCount < 0 || gChunkCount > kChunkQueueSize) std::abort();
  }
  return 0;
}
