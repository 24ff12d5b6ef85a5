// The garage set-up files: µs to save the served player's set-up (the eight
// lines through a temporary file that takes the name at close) and to load
// one back into the profile and the sliders, each held against the same
// eight lines written and read back with plain C stdio in the same folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/game_hooks.h"
#include "bench_ratios.h"
#include "bench_support.h"
#include "frontend/profile_screens.h"
#include "frontend/single_ui.h"
#include "race/race.h"

namespace {

// A race object with one profile and a menu object for its sliders, in a
// folder of its own.
CSinglePlayerUI* garageBench() {
  static CSinglePlayerUI* ui = [] {
    registerGameLibraryHooks();
    const std::string folder = temporaryInstallFolder("dc_garage_bench_");
    if (folder.empty() || chdir(folder.c_str()) != 0) return static_cast<CSinglePlayerUI*>(nullptr);
    std::error_code error;
    std::filesystem::create_directories("garage", error);
    gRace.profileCount = 1;
    gRace.initProfileRecord(1, gRace.profiles[0]);
    std::strcpy(gRace.profiles[0].name, "Bench");
    gRace.localPlayerCount = 1;
    gRace.localPlayerProfile = 0;
    gRace.profiles[0].handling = 0.35f;
    return new CSinglePlayerUI;
  }();
  return ui;
}

void BM_SaveGarageSettings(benchmark::State& state) {
  CSinglePlayerUI* ui = garageBench();
  if (!ui) return state.SkipWithError("no bench folder");
  for (auto _ : state)
    if (!saveGarageSettings(*ui, "bench.stp")) return state.SkipWithError("not saved");
}
BENCHMARK(BM_SaveGarageSettings)->Unit(benchmark::kMicrosecond);

void BM_LoadGarageSettings(benchmark::State& state) {
  CSinglePlayerUI* ui = garageBench();
  if (!ui || !saveGarageSettings(*ui, "bench.stp")) return state.SkipWithError("no set-up to load");
  for (auto _ : state)
    if (!loadGarageSettings(*ui, "bench.stp")) return state.SkipWithError("not loaded");
}
BENCHMARK(BM_LoadGarageSettings)->Unit(benchmark::kMicrosecond);

// The reference: the same lines with stdio, straight into the file.
void BM_StdioWriteEightLines(benchmark::State& state) {
  if (!garageBench()) return state.SkipWithError("no bench folder");
  for (auto _ : state) {
    FILE* f = std::fopen("garage/plain.stp", "w");
    if (!f) return state.SkipWithError("not written");
    std::fprintf(f, "version=1\ntireType=%d\ntransmission=%d\nsuspension=%d\naxleRatio=%d\nbrakeBalance=%d\n"
                    "torqueSplit=%d\nhandlingBalance=%d\n",
                 1, 1, 50, 50, 50, 50, 35);
    std::fclose(f);
  }
}
BENCHMARK(BM_StdioWriteEightLines)->Unit(benchmark::kMicrosecond);

void BM_StdioReadEightLines(benchmark::State& state) {
  if (!garageBench()) return state.SkipWithError("no bench folder");
  int v[8] = {};
  for (auto _ : state) {
    FILE* f = std::fopen("garage/plain.stp", "r");
    if (!f) return state.SkipWithError("not read");
    const int n = std::fscanf(f, "version=%d\ntireType=%d\ntransmission=%d\nsuspension=%d\naxleRatio=%d\n"
                                 "brakeBalance=%d\ntorqueSplit=%d\nhandlingBalance=%d\n",
                              &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_StdioReadEightLines)->Unit(benchmark::kMicrosecond);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_SaveGarageSettings", "BM_StdioWriteEightLines"},
                                  {"BM_LoadGarageSettings", "BM_StdioReadEightLines"})
