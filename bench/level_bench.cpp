// The world draw of the sample level: µs per terrain draw with a warm mesh
// cache and with the camera crossing a tile each frame, per tree draw and per
// water draw (all against a driver table that only counts what reaches it,
// with the allocations each draw makes), and the whole frame of the level
// through the OpenGL driver at 640 x 480 (frames per second; on a machine
// without a GPU that is Mesa's llvmpipe).
//
// The sample install, level and truck are written by their makers into a temporary
// folder first; the camera stands south of the infield grove looking north
// over it to the lake.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/level_view.h"
#include "bench_support.h"
#include "render/mini3d.h"
#include "world/ground.h"
#include "scene/ground_draw_internal.h"
#include "scene/view.h"

namespace {

SLevelViewOptions groveCamera() {
  SLevelViewOptions options;
  options.renderer = "fwrgl.so";
  options.placeCamera = true;
  options.cameraPosition = CVector(4300.0f, 60.0f, 3550.0f);
  options.cameraAngles = CVector(12.0f * 3.14159265f / 180.0f, 0.0f, 0.0f);
  return options;
}

// Once per program: the install, the level open through the OpenGL driver,
// one frame drawn. False (with the reason printed) when that is not possible.
bool openSampleLevel() {
  static const bool open = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The install is the run's own: it goes when the program ends.
    const std::string game = writeSampleGame("dc_level_bench_", DC_TOOLS_DIR,
                                             {"make_sample_install", "make_sample_level", "make_sample_truck"},
                                             DC_DRIVER_FOLDER "/fwrgl.so");
    if (game.empty() || chdir(game.c_str()) != 0) return false;
    std::string error;
    if (!openLevelView(groveCamera(), error)) return std::fprintf(stderr, "%s\n", error.c_str()), false;
    drawLevelViewFrame(groveCamera());
    CMini3D::toggle();
    return true;
  }();
  return open;
}

void report(benchmark::State& state, uint64_t allocations) {
  const double n = double(state.iterations());
  state.counters["allocations/draw"] = benchmark::Counter(double(allocations) / n);
  state.counters["lists/draw"] = benchmark::Counter(double(gDrawCount.lists) / n);
  state.counters["triangles/draw"] = benchmark::Counter(double(gDrawCount.triangles) / n);
}

// The camera of the grove view moved along x by dx feet.
void placeCamera(float dx) {
  SLevelViewOptions options = groveCamera();
  CMini3D::setCameraPosition(options.cameraPosition + CVector(dx, 0.0f, 0.0f));
  CMini3D::setCameraMatrix(options.cameraAngles);
}

void BM_TerrainDraw(benchmark::State& state) {
  if (!openSampleLevel()) return state.SkipWithError("the sample level did not open");
  const bool crossing = state.range(0) != 0;
  const CCountingDriver counting(kCountPlainLists | kCountLitLists);  // the pass by itself
  placeCamera(0.0f);
  gGround->drawTerrain();
  uint64_t allocations = 0;
  int frame = 0;
  int64_t built = 0;
  for (auto _ : state) {
    // Crossing: the camera moves a whole tile each frame, back and forth.
    if (crossing) placeCamera((++frame & 1) ? 32.0f : 0.0f);
    const uint64_t before = allocationCount();
    gGround->drawTerrain();
    allocations += allocationCount() - before;
    built += gTerrainFrame.meshesBuilt;
  }
  report(state, allocations);
  state.counters["meshes built/draw"] = benchmark::Counter(double(built) / double(state.iterations()));
  state.counters["tiles"] = gTerrainFrame.tilesListed;
  placeCamera(0.0f);
}
BENCHMARK(BM_TerrainDraw)->ArgName("crossing")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TreeDraw(benchmark::State& state) {
  if (!openSampleLevel()) return state.SkipWithError("the sample level did not open");
  const CCountingDriver counting(kCountPlainLists | kCountLitLists);  // the pass by itself
  placeCamera(0.0f);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount();
    gGround->drawTrees(0);
    allocations += allocationCount() - before;
  }
  report(state, allocations);
  state.counters["tree models"] = gGround->getDrawnTreeCount();
}
BENCHMARK(BM_TreeDraw)->Unit(benchmark::kMicrosecond);

void BM_WaterDraw(benchmark::State& state) {
  if (!openSampleLevel()) return state.SkipWithError("the sample level did not open");
  const CCountingDriver counting(kCountPlainLists | kCountLitLists);  // the pass by itself
  placeCamera(0.0f);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount();
    gGround->drawWater();
    allocations += allocationCount() - before;
  }
  report(state, allocations);
}
BENCHMARK(BM_WaterDraw)->Unit(benchmark::kMicrosecond);

// The whole world frame through the OpenGL driver, presented each time.
void BM_LevelFrameOpenGL(benchmark::State& state) {
  if (!openSampleLevel()) return state.SkipWithError("the sample level did not open");
  const SLevelViewOptions options = groveCamera();
  for (auto _ : state) {
    drawLevelViewFrame(options);
    CMini3D::toggle();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LevelFrameOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
