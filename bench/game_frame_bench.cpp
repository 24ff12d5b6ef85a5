// The race frame on the sample level: µs per drawGameFrame of a paused frame
// (the reflection maps, the scene, the messages and the dressing, without
// the simulation step) with the OpenGL driver's polygon lists swapped for
// ones that only count what reaches them, and the same frame through the
// OpenGL driver in full; the truck showroom's frame through the OpenGL
// driver in both scenes beside it; and the load time of the sample level file and of
// the whole situation with its level.
//
// The sample install and level are written by their makers into a temporary
// folder first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/level_view.h"
#include "bench_support.h"
#include "foundation/config/settings.h"
#include "race/game_frame.h"
#include "world/level.h"
#include "race/race_loop.h"
#include "race/race_hooks.h"
#include "race/showroom.h"
#include "render/mini3d.h"
#include "world/situation.h"
#include "scene/view.h"

namespace {

bool openSampleRace() {
  static const bool open = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The install is the run's own: it goes when the program ends.
    const std::string game = writeSampleGame("dc_game_frame_bench_", DC_TOOLS_DIR,
                                             {"make_sample_install", "make_sample_level", "make_sample_truck"},
                                             DC_DRIVER_FOLDER "/fwrgl.so");
    if (game.empty() || chdir(game.c_str()) != 0) return false;
    SLevelViewOptions options;
    options.renderer = "fwrgl.so";
    options.situation = "sample.sit";
    std::string error;
    if (!openLevelView(options, error)) return std::fprintf(stderr, "%s\n", error.c_str()), false;
    truckReflectionFlag = 3;
    gLiveRaceFlag = 1;
    gFrameTime = 0;  // a paused frame: the drawing alone
    return true;
  }();
  return open;
}

void BM_GameFrameCounting(benchmark::State& state) {
  if (!openSampleRace()) return state.SkipWithError("the sample race did not open");
  const CCountingDriver counting(kCountPlainLists | kCountLitLists, true);
  const uint64_t before = allocationCount();
  for (auto _ : state) drawGameFrame(0.0f);
  const double n = double(state.iterations());
  state.counters["allocations/frame"] = benchmark::Counter(double(allocationCount() - before) / n);
  state.counters["triangles/frame"] = benchmark::Counter(double(gDrawCount.triangles) / n);
}
BENCHMARK(BM_GameFrameCounting)->Unit(benchmark::kMicrosecond);

void BM_GameFrameOpenGL(benchmark::State& state) {
  if (!openSampleRace()) return state.SkipWithError("the sample race did not open");
  for (auto _ : state) {
    drawGameFrame(0.0f);
    CMini3D::toggle();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameFrameOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// The truck showroom through the OpenGL driver in the same run as the race
// frame above: the player's truck at the origin with the camera circling it,
// over the mirror floor (scene 1, the truck drawn twice) and in the garage
// (scene 0), presented each time. It draws one truck and a room, so it
// should cost less than the race frame.
void BM_ShowroomFrameOpenGL(benchmark::State& state) {
  if (!openSampleRace()) return state.SkipWithError("the sample race did not open");
  SLevelViewOptions options;
  options.showroom = int(state.range(0));
  enterLevelViewShowroom(options.showroom);
  for (auto _ : state) {
    drawLevelViewFrame(options);
    CMini3D::toggle();
  }
  gShowroom->kill();
  gFrameTime = 0;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShowroomFrameOpenGL)->ArgName("scene")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLevelFile(benchmark::State& state) {
  if (!openSampleRace()) return state.SkipWithError("the sample race did not open");
  SLevelRecord level;
  for (auto _ : state) readLevel("sample.lvl", level);
}
BENCHMARK(BM_ReadLevelFile)->Unit(benchmark::kMicrosecond);

void BM_LoadSituation(benchmark::State& state) {
  if (!openSampleRace()) return state.SkipWithError("the sample race did not open");
  for (auto _ : state) gSituation.load("sample.sit", 1);
}
BENCHMARK(BM_LoadSituation)->Unit(benchmark::kMillisecond);

}  // namespace
