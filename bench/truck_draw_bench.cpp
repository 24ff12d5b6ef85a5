// The sample truck on the sample level.
//
// BM_TruckDraw: the cost of drawing one truck (its shadow, running gear,
// wheels, driver, body, highlight, axles, lenses and antenna) through the 3D
// front end into a driver that only counts the lists and triangles it
// receives: the world code's own cost per truck. The camera
// stands behind the truck at a distance that gives each detail level: the
// far form (only the low body parts), then body detail 0, 1 and 2; the
// counters give the levels chosen and what reached the driver.
//
// BM_TruckFrameOpenGL: whole frames of the sample level from the chase
// camera behind the sample truck, with its lights and the level's lamps,
// through the OpenGL driver at 640 x 480 (frames per second; on a machine
// without a GPU that is Mesa's llvmpipe), at Midday and at Dusk (lamp cones
// and the truck's lights on).
//
// The sample install, level and truck are written by their makers into a
// temporary folder first.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/level_view.h"
#include "bench_support.h"
#include "render/mini3d.h"
#include "sim/vehicle.h"
#include "world/situation.h"
#include "scene/truck_draw.h"
#include "scene/view.h"
#include "world/weather.h"

namespace {

// The chase camera behind the sample truck (its place as the level puts it).
SLevelViewOptions chaseView(int timeOfDay) {
  SLevelViewOptions options;
  options.renderer = "fwrgl.so";
  options.mode = kViewChaseNear;
  options.timeOfDay = timeOfDay;
  return options;
}

// The install, written once per program; false (with the reason printed)
// when the makers fail.
bool writeInstall() {
  static const bool written = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The install is the run's own: it goes when the program ends.
    const std::string game = writeSampleGame("dc_truck_bench_", DC_TOOLS_DIR,
                                             {"make_sample_install", "make_sample_level", "make_sample_truck"},
                                             DC_DRIVER_FOLDER "/fwrgl.so");
    return !game.empty() && chdir(game.c_str()) == 0;
  }();
  return written;
}

// The level open through the OpenGL driver at a time of day (reopened when
// the time changes); one frame drawn.
bool openLevel(int timeOfDay) {
  static int openTime = -1;
  if (openTime == timeOfDay) return true;
  if (!writeInstall()) return false;
  if (openTime >= 0) closeLevelView();
  openTime = -1;
  std::string error;
  if (!openLevelView(chaseView(timeOfDay), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    closeLevelView();
    return false;
  }
  drawLevelViewFrame(chaseView(timeOfDay));
  CMini3D::toggle();
  openTime = timeOfDay;
  return true;
}

// Distances (feet) behind the truck that give the far form and body detail 0, 1 and 2.
constexpr float kDetailDistance[4] = {300.0f, 120.0f, 60.0f, 25.0f};

void BM_TruckDraw(benchmark::State& state) {
  if (!openLevel(kTimeMidday)) return state.SkipWithError("the sample level did not open");
  CVehicle& truck = gSituation.vehicles[0];
  const CCountingDriver counting(kCountPlainLists | kCountLitLists | kCountProjectedLists);
  // Nobody watches the truck: the detail follows its size on screen alone.
  SViewState* const view = gCurrentView;
  CVehicle* const watched = gMainView.vehicle;
  gCurrentView = nullptr;
  gMainView.vehicle = nullptr;
  const float distance = kDetailDistance[state.range(0)];
  const float heading = truck.wOrient.y;
  const CVector back(std::sin(heading), 0.0f, std::cos(heading));
  CMini3D::setCameraPosition(truck.wPos - back * distance + CVector(0.0f, 6.0f, 0.0f));
  CMini3D::setCameraMatrix(CVector(0.05f, heading, 0.0f));
  const uint64_t before = allocationCount();
  for (auto _ : state) truck.draw();
  const double n = double(state.iterations());
  state.counters["allocations/draw"] = double(allocationCount() - before) / n;
  state.counters["lists/draw"] = double(gDrawCount.lists) / n;
  state.counters["triangles/draw"] = double(gDrawCount.triangles) / n;
  state.counters["far"] = gTruckPose.far;
  state.counters["bodyDetail"] = truck.bodyDetail;
  state.counters["wheelDetail"] = truck.wheelDetail;
  gCurrentView = view;
  gMainView.vehicle = watched;
}
BENCHMARK(BM_TruckDraw)->ArgName("level")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Whole frames from the chase camera, presented each time.
void BM_TruckFrameOpenGL(benchmark::State& state) {
  const int timeOfDay = int(state.range(0));
  if (!openLevel(timeOfDay)) return state.SkipWithError("the sample level did not open");
  const SLevelViewOptions options = chaseView(timeOfDay);
  for (auto _ : state) {
    drawLevelViewFrame(options);
    CMini3D::toggle();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TruckFrameOpenGL)->ArgName("dusk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
