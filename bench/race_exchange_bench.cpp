// The network race's cost per frame: a server racing eight trucks (its own
// and seven computer players) with seven clients, each on a loopback port
// that only takes datagrams in (a sink). Times one CNetGame::updateRace
// frame of 1/60 s on a held clock, and counts the UDP bytes each connection
// gets a second; the vehicle states alone come to about 4 x 48 per truck.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/game_hooks.h"
#include "bench_support.h"
#include "foundation/system/clock.h"
#include "game_net/race_exchange.h"
#include "net/host_lookup.h"
#include "net/net_protocol.h"
#include "net/net_services.h"
#include "sim/vehicle.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

constexpr int kRaceBenchClients = 7;
constexpr int kRaceBenchTrucks = 8;

bool raceBenchLoopback(char* buffer, int size) {
  std::strncpy(buffer, "127.0.0.1", size_t(size));
  return true;
}

struct SRaceExchangeBench {
  SRaceExchangeBench() {
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    registerGameLibraryHooks();
    static SHostResolver resolver;
    resolver.localName = raceBenchLoopback;
    setHostResolver(&resolver);
    SNetGameServices s;
    s.localPlayerCount = [] { return 1; };
    s.localPlayerName = [](int) { return "Hostess"; };
    setNetGameServices(s);
    SNetGameHooks hooks = netProtocolHooks();
    addRaceExchangeHooks(hooks);
    setNetGameHooks(hooks);
    if (!gUdpSocket.createUdp() || !gUdpSocket.bind(0) || !gUdpSocket.setNonBlocking(0)) std::abort();
    if (!sink.createUdp() || !sink.bind(0) || !sink.setNonBlocking(0)) std::abort();
    IpAddrPort sinkAddress;
    if (!sink.getLocalAddress(sinkAddress)) std::abort();
    resetNetClock();
    gNetGame.linkState = 2;
    char message[256];
    if (!gNetGame.host(kLanGame, message, sizeof message)) std::abort();
    for (int c = 0; c < kRaceBenchClients; ++c) {
      // Each client a distinct address: the sink's port on 127.0.0.x.
      IpAddrPort address;
      address.set(IpAddr{{127, 0, 0, 1}}, sinkAddress.port);
      if (c > 0) address.set(IpAddr{{127, 0, 0, uint8_t(c + 1)}}, sinkAddress.port);
      gNetGame.addConnection(address, 1, 8, 0);
    }
    for (int b = 1; b < kRaceBenchTrucks; ++b) gNetGame.addBot("BotRacer");
    gNetGame.state = 5;
    raceType = 2;
    gSituation.vehicleCount = kRaceBenchTrucks;
    for (int i = 0; i < kRaceBenchTrucks; ++i) gSituation.vehicles[i].wPos = CVector(float(i) * 30.0f, 0, 0);
    resetRaceExchange(gNetGame);
  }
  // Takes in what the clients were sent; the clients count as heard from
  // (silent ones are dropped after 30 s) and as having acknowledged the
  // settings and the progress, as live clients do.
  void drain() {
    uint8_t buffer[2048];
    IpAddrPort from;
    while (sink.receive(buffer, sizeof buffer, &from) > 0) {
    }
    for (int c = 0; c < gNetGame.connectionCount; ++c) {
      gNetGame.connections[c].lastReceived = gNetClock;
      gNetGame.connections[c].settingsAcked = gSettingsSerial;
      gNetGame.connections[c].progressAcked = gProgressSerial;
    }
  }
  Socket sink;
  uint64_t ticks = 0;
};

SRaceExchangeBench& raceBench() {
  static SRaceExchangeBench b;
  return b;
}

void BM_UpdateRaceFrame(benchmark::State& state) {
  SRaceExchangeBench& b = raceBench();
  resetNetStats();
  gFrameTime = 65536 / 60;
  int64_t frames = 0;
  char message[256];
  for (auto _ : state) {
    b.ticks += kTicksPerSecond / 60;
    advanceTicksTo(b.ticks);
    gNetGame.updateRace(message, sizeof message);
    if (++frames % 60 == 0) {
      state.PauseTiming();
      b.drain();
      state.ResumeTiming();
    }
  }
  const double seconds = double(frames) / 60.0;
  state.counters["UDP bytes/s per connection"] =
      benchmark::Counter(double(gNetStats[kStatBytesSent]) / seconds / kRaceBenchClients);
  state.counters["vehicle-state bytes/s expected"] = benchmark::Counter(4.0 * 48.0 * kRaceBenchTrucks);
}
BENCHMARK(BM_UpdateRaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
