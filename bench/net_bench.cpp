// Speed of the network poll: datagrams waiting on the game socket taken in by
// pollNetwork (each received, counted and handed to the protocol's handler),
// against a bare recvfrom loop over the same datagrams in the same run. Also
// counts the allocations per packet (there must be none).
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench_ratios.h"
#include "bench_support.h"
#include "net/net_game.h"
#include "net/packet.h"
#include "net/socket.h"

namespace {

// Keep this a multiple of kBatch: the loops send whole batches (here five), while the counters
// divide by this number.
constexpr int kDatagrams = 1000;
constexpr int kBatch = 200;  // what the socket's receive buffer surely holds at once

// Counts the datagrams that reached the handler, so that lost ones show up in the results.
int64_t gHandled = 0;
// Does next to nothing with the packet, so the time measured is that of polling and dispatch.
void countPacket(CNetGame&, const IpAddrPort&, SNetPacket&, bool, int32_t) { ++gHandled; }

// The receiving game socket, a sender and one datagram, shared by both benchmarks so that they
// read the same traffic from the same socket. Any failed socket call aborts, as there would be
// nothing to measure.
struct SNetBench {
  SNetBench() {
    SNetGameHooks hooks;
    hooks.handlePacket = countPacket;
    setNetGameHooks(hooks);
    if (!gUdpSocket.createUdp() || !gUdpSocket.bind(0) || !gUdpSocket.setNonBlocking(0)) std::abort();
    // Asks for 4 MiB; a batch carries only 200 * 48 = 9600 bytes of payload, with the system's
    // overhead on top.
    gUdpSocket.setBufferSizes(1 << 22, 0);
    IpAddrPort local;
    if (!gUdpSocket.getLocalAddress(local)) std::abort();
    // Port 0 in bind let the system choose, so the port is read back before the sender can aim at
    // it over loopback.
    game.set(IpAddr{{127, 0, 0, 1}}, local.port);
    if (!sender.createUdp() || !sender.bind(0)) std::abort();
    // A vehicle-state packet: 52 bytes, 48 on the wire.
    datagram.assign(48, 0);
    datagram[0] = 15;
    for (size_t i = 4; i < datagram.size(); ++i) datagram[i] = uint8_t(i * 11);
    resetNetClock();
  }
  // Send results are not checked here; a datagram that goes missing lowers the handled counter
  // below 1.
  void queue(int count) {
    for (int i = 0; i < count; ++i) sender.send(datagram.data(), int(datagram.size()), &game);
  }
  IpAddrPort game;
  Socket sender;
  std::vector<uint8_t> datagram;
};

SNetBench& bench() {
  static SNetBench b;
  return b;
}

void BM_PollNetwork(benchmark::State& state) {
  SNetBench& b = bench();
  gHandled = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    for (int done = 0; done < kDatagrams; done += kBatch) {
      // Sending is kept out of the timing, so only the receiving side is measured.
      state.PauseTiming();
      b.queue(kBatch);
      state.ResumeTiming();
      const uint64_t before = allocationCount();
      // One call has to take in the whole batch; anything it left would wait for the next one.
      pollNetwork(gNetGame);
      allocations += allocationCount() - before;
    }
  }
  const double packets = double(state.iterations()) * kDatagrams;
  state.SetItemsProcessed(int64_t(packets));
  state.counters["handled"] = benchmark::Counter(double(gHandled) / packets);
  state.counters["allocations/packet"] = benchmark::Counter(double(allocations) / packets);
  // A rate inverted is time per datagram, in seconds: 1000 datagrams in 2 ms give 0.000002.
  state.counters["us/datagram"] =
      benchmark::Counter(packets, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PollNetwork)->Unit(benchmark::kMicrosecond);

void BM_RecvfromLoop(benchmark::State& state) {
  SNetBench& b = bench();
  int64_t received = 0;
  uint8_t buffer[kMaxReceiveSize];
  for (auto _ : state) {
    for (int done = 0; done < kDatagrams; done += kBatch) {
      state.PauseTiming();
      b.queue(kBatch);
      state.ResumeTiming();
      for (;;) {
        sockaddr_storage from;
        socklen_t fromSize = sizeof from;
        // Reads the same socket directly, without the address conversion, counting and dispatch of
        // pollNetwork.
        const ssize_t n = ::recvfrom(gUdpSocket.handle, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        // The drained socket returns an error instead of waiting, which ends the batch.
        if (n <= 0) break;
        ++received;
        benchmark::DoNotOptimize(buffer);
      }
    }
  }
  const double packets = double(state.iterations()) * kDatagrams;
  state.SetItemsProcessed(int64_t(packets));
  state.counters["handled"] = benchmark::Counter(double(received) / packets);
  state.counters["us/datagram"] =
      benchmark::Counter(packets, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecvfromLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES(SBenchReference{"BM_PollNetwork", "BM_RecvfromLoop"})
