// The career garage and the dealer, behind the fade between two screens: µs
// for the owned-truck records of eight trucks (each loads its truck file
// and applies its installed parts) and for the dealer's model list over a
// full truck list of 214 entries; both are expected within one frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/game_hooks.h"
#include "bench_support.h"
#include "frontend/garage_screens.h"
#include "frontend/single_ui.h"
#include "race/race.h"

namespace {

// The sample trucks' install, the hauler's file copied to fill the truck
// list, a profile with eight career trucks, and a menu object.
CSinglePlayerUI* garageBenchUI() {
  static CSinglePlayerUI* ui = [] {
    registerGameLibraryHooks();
    const std::string game = writeSampleGame("dc_garage_screens_bench_", DC_TOOLS_DIR,
                                             {"make_sample_install", "make_sample_truck"}, nullptr);
    if (game.empty()) return static_cast<CSinglePlayerUI*>(nullptr);
    std::ifstream in(game + "/truck/hauler.trk", std::ios::binary);
    std::stringstream truck;
    truck << in.rdbuf();
    for (int i = 2; i < kMaxTrucks; ++i)
      std::ofstream(game + "/truck/t" + std::to_string(1000 + i) + ".trk", std::ios::binary) << truck.str();
    if (chdir(game.c_str()) != 0) return static_cast<CSinglePlayerUI*>(nullptr);
    if (!startHeadlessGame()) return static_cast<CSinglePlayerUI*>(nullptr);
    for (int i = 0; i < kMaxCareerTrucks; ++i) gRace.giveTruck(0, i % gRace.truckCount, 0);
    gRace.setMyTruckType(0, 1);
    return new CSinglePlayerUI;
  }();
  return ui;
}

void BM_RefreshOwnedTrucks(benchmark::State& state) {
  CSinglePlayerUI* ui = garageBenchUI();
  if (!ui || gRace.getMyTruckCount(0, 3) != kMaxCareerTrucks) return state.SkipWithError("no garage of eight");
  for (auto _ : state) {
    refreshOwnedTrucks(*ui);
    benchmark::DoNotOptimize(ui->ownedTrucks[7].maxHP);
  }
}
BENCHMARK(BM_RefreshOwnedTrucks)->Unit(benchmark::kMicrosecond);

void BM_DealerModelList(benchmark::State& state) {
  CSinglePlayerUI* ui = garageBenchUI();
  if (!ui || gRace.truckCount != kMaxTrucks) return state.SkipWithError("no full truck list");
  const int make = gRace.trucks[gRace.findTruck("hauler.trk")].make;
  for (auto _ : state) {
    ui->list.clear();
    listDealerModels(*ui, make);
  }
  state.counters["rows"] = ui->list.getRowCount();
}
BENCHMARK(BM_DealerModelList)->Unit(benchmark::kMicrosecond);

}  // namespace
