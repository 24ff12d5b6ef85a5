// Headless races on the sample level, run by the race object's single-race
// runner and the race loop's own frame step on a clock that moves 1/60 s a
// frame: race seconds per wall second ("race_s_per_s", the aim is at least
// 200) with 1, 2 and 8 trucks. In the first run of each the frames are drawn
// into the counting driver, so the scene is still gathered, culled and
// handed on each frame; the second draws nothing at all (the renderer that
// draws nothing, whose frames are not gathered): what the race costs besides
// the drawing.
//
// Every truck is driven by its computer driver, the player's on autopilot,
// along the course file that make_ai_course writes for the sample level.
// One iteration is one whole race of one lap, timed from the end of loading
// to its last frame: it ends at the finish, held until the last truck is
// home ("laps/truck" counts the laps each truck completed, "races finished"
// the races that ended so). The instant replay the race offers afterwards is
// left at once, and neither it, the load nor the teardown is timed; a race
// still running after 5 minutes of race time is stopped and the run fails.
//
// The sample install is written by its makers into a temporary folder, and
// its situation is given eight grid places before it is packed again.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tool_startup.h"
#include "bench_support.h"
#include "foundation/config/settings.h"
#include "foundation/files/pod_writer.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "race/ai_manager.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "render/driver_binding.h"
#include "render/no_driver.h"
#include "sim/vehicle.h"
#include "ui/key_state.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTrucks = 8;
constexpr int32_t kTicksPerFrame = 19661;  // 1/60 s of the tick count (18 x 65536 a second)
constexpr int kFramesPerSecond = 60;
constexpr int kFrameLimit = 300 * kFramesPerSecond;  // a race that has not ended after 5 minutes is stopped
constexpr float kGridRowGap = 30.0f;  // feet between grid places along the straight
constexpr float kGridLaneGap = 10.0f;  // feet between the two lanes of the grid
// The back place, where the race puts the player's truck, lies this far to
// the other side of the front lane, so that the truck passes the ones that
// stand on the grid instead of pushing them down the straight.
constexpr float kBackLaneGap = 25.0f;

// ---------------------------------------------------------------- the install

// The sample situation with eight grid places: the two it has, then six more
// behind them on the first straight, each with the second place's truck (the
// last in a lane of its own, see above); written back and packed into the
// sample's archive again.
bool widenGrid() {
  gGround->init();
  std::vector<uint8_t> widened;
  const bool written = rewriteSituation("world/sample.sit", "world/sample.sit", [] {
    if (gSituation.vehicleCount < 2) return std::fprintf(stderr, "the sample situation has no second grid place\n"), false;
    const CVehicle& front = gSituation.vehicles[0];
    const CVehicle& second = gSituation.vehicles[1];
    const CVector along(std::sin(front.wOrient.y), 0.0f, std::cos(front.wOrient.y));
    const CVector across(along.z, 0.0f, -along.x);
    const CVector toSecond = second.wPos - front.wPos;
    const float laneSide = toSecond.x * across.x + toSecond.z * across.z < 0.0f ? -1.0f : 1.0f;
    for (int i = gSituation.vehicleCount; i < kTrucks; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      v.setName(second.props->staticName);
      v.objectIndex = int16_t(i);
      const float lateral = i == kTrucks - 1 ? -laneSide * kBackLaneGap : laneSide * kGridLaneGap * float(i % 2);
      v.wPos = front.wPos - along * (kGridRowGap * float(i)) + across * lateral;
      v.wPos.y = second.wPos.y;
      v.wOrient = front.wOrient;
    }
    gSituation.vehicleCount = kTrucks;
    return true;
  }, &widened);
  if (!written) return false;
  SPodWriteOptions options;
  options.comment = "Dunecrest 2 sample track, eight grid places";
  std::string error;
  if (!writePodFile("sample.pod", options, {{"WORLD\\SAMPLE.SIT", widened, 0}}, error))
    return std::fprintf(stderr, "cannot pack the widened situation: %s\n", error.c_str()), false;
  return true;
}

// Once per program: the install written and entered, the game started up as
// the headless race command starts it (see the helpers). False (the reason printed) when that fails.
bool startGame() {
  static const bool started = [] {
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);  // the loading steps' trace
    const std::string game = writeSampleGame(
        "dc_race_bench_", DC_TOOLS_DIR,
        {"make_sample_install", "make_sample_level", "make_sample_truck", "make_sample_race", "make_ai_course"},
        nullptr);
    if (game.empty() || chdir(game.c_str()) != 0 || !widenGrid() || !startHeadlessGame()) return false;
    if (!gRace.currentTrackInfo()) return std::fprintf(stderr, "the install lists no track\n"), false;
    return true;
  }();
  return started;
}

// ---------------------------------------------------------------- one race

struct SRaceWatch {
  int reads = 0;
  int32_t ticks = 0;
  int trucks = 0;  // trucks in the race, seen on the first frame
  int laps = 0;    // laps the trucks completed, seen on the last frame
  int driven = 0;  // trucks with a computer driver
  bool everyTruckHome = false;  // on the last frame
  Clock::time_point start, last;
  uint64_t allocationsAtStart = 0, allocationsAtLast = 0;
} gWatch;

// Read 1 ends the load; every later read of the race ends a frame. The
// instant replay after the race is left at its first frame, with Escape as
// the player leaves it.
int32_t raceTicks() {
  gWatch.ticks += kTicksPerFrame;
  if (gVcrActive) {
    gKey->press(keyEscape);
    return gWatch.ticks;
  }
  const Clock::time_point now = Clock::now();
  ++gWatch.reads;
  if (gWatch.reads == 1) {
    gWatch.start = now;
    gWatch.allocationsAtStart = allocationCount();
    gWatch.trucks = gSituation.vehicleCount;
  }
  gWatch.last = now;
  gWatch.allocationsAtLast = allocationCount();
  if (gWatch.reads > kFrameLimit) gQuitRequested = 1;
  if (gPlayerVehicle) {
    gPlayerVehicle->ap.autopilot = 1;
    gPlayerVehicle->ap.autoShift = 1;
  }
  holdRaceEndForEveryTruck();
  gWatch.laps = 0;
  gWatch.everyTruckHome = gSituation.vehicleCount > 0;
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    gWatch.laps += gSituation.vehicles[i].laps;
    gWatch.everyTruckHome = gWatch.everyTruckHome && gSituation.vehicles[i].finished;
  }
  gWatch.driven = gAIManager.driverCount;
  return gWatch.ticks;
}

void BM_HeadlessRace(benchmark::State& state) {
  if (!startGame()) return state.SkipWithError("the sample install could not be made ready");
  const int wanted = int(state.range(0));
  const bool drawn = state.range(1) == 1;
  double simulated = 0.0, wall = 0.0, frames = 0.0, allocations = 0.0;
  int64_t finished = 0, trucks = 0, triangles = 0, laps = 0, driven = 0;
  setRaceTickSource(raceTicks);
  for (auto _ : state) {
    gRace.setLapCount(1);
    gComputerDrivers = wanted - 1;  // the setting the race takes its field from
    gRace.markLocalPlayerTrucks();
    if (drawn) {
      installCountingDriver(kCountEveryList);
    } else {
      bindNoDriver();
      APIsetVideoMode(640, 480, 32);
    }
    gWatch = SRaceWatch{};
    gRace.runSingleRace();
    if (drawn) {
      triangles += gDrawCount.triangles;
      removeCountingDriver();
    } else {
      APIrestoreVideoMode();
      APIkill();
      useDirect3D = 0;
    }
    laps += gWatch.laps;
    driven = gWatch.driven;
    gQuitRequested = 0;
    const double seconds = std::chrono::duration<double>(gWatch.last - gWatch.start).count();
    state.SetIterationTime(seconds);
    wall += seconds;
    frames += double(gWatch.reads - 1);
    simulated += double(gWatch.reads - 1) / kFramesPerSecond;
    allocations += double(gWatch.allocationsAtLast - gWatch.allocationsAtStart);
    finished += gRaceEndCode == kRaceFinished && gWatch.everyTruckHome;
    trucks = gWatch.trucks;
  }
  setRaceTickSource(nullptr);
  const double races = double(state.iterations());
  state.counters["race_s_per_s"] = simulated / wall;
  state.counters["frames/race"] = frames / races;
  state.counters["us/frame"] = wall * 1e6 / frames;
  state.counters["allocations/frame"] = allocations / frames;
  state.counters["triangles/frame"] = double(triangles) / frames;
  state.counters["trucks"] = double(trucks);
  state.counters["laps/truck"] = trucks > 0 ? double(laps) / double(trucks) / races : 0.0;
  state.counters["races finished"] = double(finished);
  state.counters["drivers"] = double(driven);
  if (trucks != wanted) state.SkipWithError("the race did not put the trucks asked for on the grid");
  else if (finished != state.iterations()) state.SkipWithError("a race did not end at the finish");
}
BENCHMARK(BM_HeadlessRace)
    ->ArgNames({"trucks", "drawn"})
    ->ArgsProduct({{1, 2, 8}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
