// Speed of the lobby's messages: the game settings written as a type-43
// stream packet and read back into their record (against the plain record
// written and read field by field), and a lobby packet handled by a server
// (a client's state as its type-42 stream, and a settings acknowledgement)
// against reading the record alone. Also counts the allocations per packet
// (there must be none).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/game_hooks.h"
#include "bench_ratios.h"
#include "bench_support.h"
#include "net/host_lookup.h"
#include "net/net_messages.h"
#include "net/net_protocol.h"
#include "net/net_services.h"
#include "platform/platform.h"

namespace {

// Compares each way of handling a lobby message with a cheaper one doing part of the same work.
// The settings benchmarks all start from the record fullSettings() fills, so stream and plain
// record carry the same data. The dispatch and client-state runs share one lobby, set up on first
// use by SLobbyBench and never reset, with benchServices() answering for the local player, trucks
// and track. A truck's number is its position in this table, and the checksums elsewhere follow
// from it.
const char* kBenchTrucks[] = {"pickup.trk", "ranger.trk", "hauler.trk"};

SNetGameServices benchServices() {
  SNetGameServices s;
  s.localPlayerCount = [] { return 1; };
  s.localPlayerName = [](int) { return "Hostess"; };
  s.localPlayerTruck = [](int) { return 0; };
  s.truckCount = [] { return 3; };
  // Exact, case-sensitive match; a name outside the table gives -1.
  s.findTruck = [](const char* name) {
    for (int i = 0; i < 3; ++i)
      if (std::strcmp(kBenchTrucks[i], name) == 0) return i;
    return -1;
  };
  s.truckFileName = [](int t) { return t >= 0 && t < 3 ? kBenchTrucks[t] : ""; };
  s.truckClass = [](int t) { return t + 1; };
  // Truck 1, ranger.trk, gives 0x200. fullSettings() and the visitor in SLobbyBench write the same
  // values by hand, so a change here must be made there too.
  s.truckChecksum = [](int t) { return int32_t(0x100 * (t + 1)); };
  s.trackCount = [] { return 1; };
  s.currentTrack = [] { return 0; };
  s.trackFileName = [](int) { return "valley.sit"; };
  s.trackChecksum = [](int) { return int32_t(0x1111); };
  s.trackHasCourses = [](int) { return true; };
  return s;
}

// A full block: eight players on four connections.
SNetGameSettings fullSettings() {
  SNetGameSettings g;
  g.serial = 12;
  std::strcpy(g.trackName, "valley.sit");
  g.trackChecksum = 0x1111;
  g.laps = 3;
  // Both counts must agree with the loops below, which fill eight players and four connections.
  g.playerCount = 8;
  g.connectionCount = 4;
  g.raceType = 2;
  g.maxPlayers = 8;
  g.vehicleCollisions = 1;
  g.allowedVehicleClasses = 31;
  for (int i = 0; i < 4; ++i) {
    g.connections[i].address.set(IpAddr{{10, 0, 0, uint8_t(i + 1)}}, uint16_t(7647 + i));
    g.connections[i].maxPlayers = 8;
    g.connections[i].platform = 1;
  }
  for (int i = 0; i < 8; ++i) {
    SNetPlayerState& p = g.players[i];
    std::snprintf(p.name, sizeof p.name, "Player number %d", i);
    // Names and checksums cycle together through the three trucks: player 4 gets 4 % 3 = 1, so
    // ranger.trk and 0x200.
    std::strcpy(p.truckName, kBenchTrucks[i % 3]);
    p.truckChecksum = 0x100 * (i % 3 + 1);
    // Two players share each connection: player 5 is on connection 2 as its local player 1.
    p.connection = uint8_t(i / 2);
    p.localIndex = uint8_t(i % 2);
    p.gridSlot = uint8_t(i);
  }
  return g;
}

bool benchLoopback(char* buffer, int size) {
  std::strncpy(buffer, "127.0.0.1", size_t(size));
  return true;
}

// A server in its lobby with one client at an address nobody listens on, in
// a folder with a parts catalogue (its check value is read once a minute).
struct SLobbyBench {
  // Order matters: the folder must be current before getPartsChecksum() is asked, and services,
  // hooks and socket are in place before host(). A failed step aborts the program, as the
  // benchmarks could not run without the lobby.
  SLobbyBench() {
    const std::string folder = temporaryInstallFolder("net_lobby_bench");
    if (folder.empty() || !plat::makeFolder((folder + "/parts").c_str())) std::abort();
    if (FILE* parts = std::fopen((folder + "/parts/parts.txt").c_str(), "wb")) {
      std::fputs("a parts catalogue\n", parts);
      std::fclose(parts);
    }
    if (!plat::setCurrentFolder(folder.c_str())) std::abort();
    registerGameLibraryHooks();
    // Static because setHostResolver() gets its address, which has to stay valid after the
    // constructor returns.
    static SHostResolver resolver;
    resolver.localName = benchLoopback;
    setHostResolver(&resolver);
    setNetGameServices(benchServices());
    setNetGameHooks(netProtocolHooks());
    if (!gUdpSocket.createUdp() || !gUdpSocket.bind(0) || !gUdpSocket.setNonBlocking(0)) std::abort();
    resetNetClock();
    gNetGame.linkState = 2;
    char message[256];
    if (!gNetGame.host(kLanGame, message, sizeof message)) std::abort();
    client.set(IpAddr{{127, 0, 0, 2}}, 9);
    // The client is given the server's own parts check value, so the two agree. The returned index
    // ties the visitor to this connection.
    const int c = gNetGame.addConnection(client, 1, 8, getPartsChecksum());
    SNetPlayerState visitor;
    std::strcpy(visitor.name, "Visitor");
    std::strcpy(visitor.truckName, "ranger.trk");
    visitor.truckChecksum = 0x200;
    visitor.connection = uint8_t(c);
    gNetGame.addPlayer(visitor);
    gNetGame.gameSettingsChanged();

    SNetClientState state;
    state.playerCount = 1;
    state.players[0] = visitor;
    state.players[0].connection = 1;
    // Both packets are built once here, so the timed loops only handle them. Every pass after the
    // first repeats a message the server has already had.
    COutStreamMemory stream;
    openStreamPacket(clientState, kNetClientStateStream, stream);
    writeClientStateStream(stream, state);
    finishStreamPacket(clientState, stream);
    buildValuePacket(ack, kNetSettingsAck, 1);
  }
  IpAddrPort client;
  SNetPacket clientState, ack;
};

// Both users call this before their timed loop, so the setup is not measured.
SLobbyBench& lobbyBench() {
  static SLobbyBench b;
  return b;
}

void BM_SettingsStreamWrite(benchmark::State& state) {
  const SNetGameSettings settings = fullSettings();
  SNetPacket packet;
  uint64_t allocations = 0;
  for (auto _ : state) {
    // Counted around the packet work alone, which leaves out whatever the benchmark framework
    // allocates. The stream is made inside the span, so its own cost is included.
    const uint64_t before = allocationCount();
    COutStreamMemory stream;
    openStreamPacket(packet, kNetGameSettingsStream, stream);
    writeGameSettingsStream(stream, settings);
    // Comes after the settings are written and before packet.length is read.
    finishStreamPacket(packet, stream);
    allocations += allocationCount() - before;
    benchmark::DoNotOptimize(packet.length);
  }
  state.counters["bytes"] = benchmark::Counter(double(packet.length));
  // An average over all passes: a single allocation on the first of 1,000 passes shows as 0.001,
  // not as 0.
  state.counters["allocations/packet"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(BM_SettingsStreamWrite)->Unit(benchmark::kMicrosecond);

void BM_SettingsRecordWrite(benchmark::State& state) {
  const SNetGameSettings settings = fullSettings();
  SNetPacket packet;
  for (auto _ : state) {
    buildGameSettingsPacket(packet, settings);
    // Using a byte of the result keeps the compiler from dropping the build as unused work.
    benchmark::DoNotOptimize(packet.wire[4]);
  }
}
BENCHMARK(BM_SettingsRecordWrite)->Unit(benchmark::kMicrosecond);

// The stream is encoded once outside the loop. Each pass turns it back into a raw packet and then
// reads the fields just as BM_SettingsRecordRead does, so the difference between the two is the
// cost of decoding.
void BM_SettingsStreamRead(benchmark::State& state) {
  const SNetGameSettings settings = fullSettings();
  SNetPacket packet, raw;
  COutStreamMemory stream;
  openStreamPacket(packet, kNetGameSettingsStream, stream);
  writeGameSettingsStream(stream, settings);
  finishStreamPacket(packet, stream);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount();
    if (!rawFromStreamPacket(packet, raw)) state.SkipWithError("the stream did not decode");
    // The decoded packet has its record at offset 8, the same place as in a packet from
    // buildGameSettingsPacket().
    const SNetGameSettings back = readGameSettings(raw.at(8, kNetGameSettingsSize));
    allocations += allocationCount() - before;
    benchmark::DoNotOptimize(back.serial);
  }
  state.counters["allocations/packet"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(BM_SettingsStreamRead)->Unit(benchmark::kMicrosecond);

void BM_SettingsRecordRead(benchmark::State& state) {
  SNetPacket packet;
  buildGameSettingsPacket(packet, fullSettings());
  for (auto _ : state) {
    const SNetGameSettings back = readGameSettings(packet.at(8, kNetGameSettingsSize));
    benchmark::DoNotOptimize(back.serial);
  }
}
BENCHMARK(BM_SettingsRecordRead)->Unit(benchmark::kMicrosecond);

// A packet handed to the server's handler; `which` 0 the client's state, 1 an acknowledgement.
void BM_DispatchPacket(benchmark::State& state) {
  SLobbyBench& b = lobbyBench();
  // A reference, so the lobby's own packet is dispatched without a copy.
  SNetPacket& packet = state.range(0) == 0 ? b.clientState : b.ack;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount();
    dispatchNetPacket(gNetGame, b.client, packet, true, gNetClock);
    allocations += allocationCount() - before;
  }
  // The two connections are the host's and the client's. Had the client been dropped, the
  // remaining passes would have timed packets from an address without a connection, so the figure
  // is rejected.
  if (gNetGame.connectionCount != 2) state.SkipWithError("the client was dropped");
  state.counters["allocations/packet"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(BM_DispatchPacket)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Reading the client's state from its stream alone.
void BM_ReadClientState(benchmark::State& state) {
  SLobbyBench& b = lobbyBench();
  SNetPacket raw;
  for (auto _ : state) {
    rawFromStreamPacket(b.clientState, raw);
    const SNetClientState read = readClientState(raw);
    benchmark::DoNotOptimize(read.playerCount);
  }
}
BENCHMARK(BM_ReadClientState)->Unit(benchmark::kMicrosecond);

}  // namespace

// Each pair names the measured run first and its reference second. A name must include the run's
// argument, hence the "/0"; the acknowledgement run, "/1", has no reference.
DC_BENCHMARK_MAIN_WITH_REFERENCES(SBenchReference{"BM_SettingsStreamWrite", "BM_SettingsRecordWrite"},
                                  SBenchReference{"BM_SettingsStreamRead", "BM_SettingsRecordRead"},
                                  SBenchReference{"BM_DispatchPacket/0", "BM_ReadClientState"})
