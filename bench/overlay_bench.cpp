// The in-race display on the sample level with eight trucks: µs per
// COverlay::update and draw of one view (panel, gauges, finder arrow) through
// a driver that only counts what reaches it, beside the frame's scene
// gathering (the display list built and sorted) measured in the same run;
// and the allocations per frame, which must be 0.
//
// The sample install and level are written by their makers into a temporary
// folder first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/level_view.h"
#include "bench_support.h"
#include "race/overlay.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "scene/display_list.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "world/situation.h"

namespace {

bool openDisplayRace() {
  static const bool open = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string game = writeSampleGame("dc_overlay_bench_", DC_TOOLS_DIR,
                                             {"make_sample_install", "make_sample_level", "make_sample_truck"},
                                             DC_DRIVER_FOLDER "/fwrgl.so");
    if (game.empty() || chdir(game.c_str()) != 0) return false;
    SLevelViewOptions options;
    options.renderer = "fwrgl.so";
    std::string error;
    if (!openLevelView(options, error)) return std::fprintf(stderr, "%s\n", error.c_str()), false;
    // As the end of a race's loading: the fonts drawn through the renderer.
    initFonts();
    if (gOSFont) gOSFont->setAcceleration(1);
    gOverlay.init();
    // Eight trucks: the level's, and copies of the first in the other slots.
    for (int i = gSituation.vehicleCount; i < 8; ++i) {
      gSituation.vehicles[i].place = i + 1;
      gSituation.vehicles[i].wPos = gSituation.vehicles[0].wPos + CVector(float(i) * 20.0f, 0.0f, 0.0f);
    }
    gSituation.vehicleCount = 8;
    for (int i = 0; i < 8; ++i) gSituation.vehicles[i].localPlayer = i == 0 ? 0 : -1;
    gRace.driverCount = 8;
    if (gRace.localPlayerCount < 1) gRace.localPlayerCount = 1;
    gMainView.vehicle = &gSituation.vehicles[0];
    gOverlay.reset();
    gOverlay.loadTextures();
    return true;
  }();
  return open;
}

void BM_OverlayUpdateAndDraw(benchmark::State& state) {
  if (!openDisplayRace()) return state.SkipWithError("the sample race did not open");
  const CCountingDriver counting(kCountEveryList, true);
  const uint64_t before = allocationCount();
  for (auto _ : state) {
    gOverlay.update(1.0f / 60.0f);
    gOverlay.draw(0);
    if (gOSFont) gOSFont->flush();
  }
  const double n = double(state.iterations());
  state.counters["allocations/frame"] = benchmark::Counter(double(allocationCount() - before) / n);
  state.counters["triangles/frame"] = benchmark::Counter(double(gDrawCount.triangles) / n);
}
BENCHMARK(BM_OverlayUpdateAndDraw)->Unit(benchmark::kMicrosecond);

// The reference: the frame's gathering of the scene's objects.
void BM_SceneGathering(benchmark::State& state) {
  if (!openDisplayRace()) return state.SkipWithError("the sample race did not open");
  const CCountingDriver counting(kCountEveryList, true);
  for (auto _ : state) {
    gDisplayList.build();
    gDisplayList.sort();
  }
}
BENCHMARK(BM_SceneGathering)->Unit(benchmark::kMicrosecond);

}  // namespace
