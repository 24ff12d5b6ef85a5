// The event script's run: µs per CEventScript::run of a 128-line script
// whose lines all test meta-functions (re-scanned from their text every
// frame: laps, checkpoints, drive modes, object contact, water level,
// chance), a quarter of them true and raising a flag, with the flag update
// of the frame; against the frame's simulation of the same scene (one
// vehicle on rolling terrain, one frame of four sub-steps) measured in the
// same run. The aim is a run under 100 µs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_ratios.h"
#include "bench_support.h"
#include "foundation/io/streams.h"
#include "race/event_script.h"
#include "race/mission.h"
#include "race/race_loop.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

const CVector kScriptCentre(4000, 0, 4000);

struct SScriptScene {
  CVehicle* vehicle = nullptr;
  CVector start;
};

SScriptScene& scriptScene() {
  static SScriptScene s = [] {
    SScriptScene made;
    prepareRollingTerrain();
    gSituation.reset(0);
    gSituation.init();
    gSituation.vehicleCount = 1;
    CVehicle& vehicle = gSituation.vehicles[0];
    vehicle.setDefaults();
    vehicle.wPos = kScriptCentre + CVector(0, gGround->groundHeight(kScriptCentre) + 2.0f, 0);
    vehicle.props->boundRadius = 8.0f;
    for (int w = 0; w < 4; ++w) {
      vehicle.wheel(w).ipos = CVector(w & 1 ? -3.0f : 3.0f, -1.0f, w < 2 ? 5.0f : -5.0f);
      vehicle.wheel(w).radius = 1.6f;
    }
    vehicle.laps = 1;
    made.vehicle = &vehicle;
    made.start = vehicle.wPos;

    CBox* marker = createBox("CTriggerBox", 1);
    marker->wPos = vehicle.wPos + CVector(30, 0, 0);
    marker->props->minCorner = CVector(-10, -10, -10);
    marker->props->maxCorner = CVector(10, 10, 10);
    marker->props->boundRadius = 18.0f;
    std::strcpy(static_cast<CTriggerBox*>(marker)->name, "MARKER");
    marker->objectIndex = int16_t(gSituation.boxCount);
    gSituation.boxes[gSituation.boxCount++] = marker;
    checkpointCount = 4;

    static const char* const kConditions[] = {
        "reachedLap(VEHICLE1, 2) & !f%d",                   // true
        "objectsIntersect(MARKER, VEHICLE1) | chance(0)",   // false, both evaluated
        "vehicleIn4WDLow(VEHICLE1) & reachedCheckpoint(VEHICLE1, 3)",
        "waterLevelInRange(5000, 6000) | (vehicleIn4WDHigh(VEHICLE1) & fourWheelsOffGroundXTimes(3))",
    };
    std::string text = "// 128 lines of meta-function conditions\n";
    char line[256];
    for (int i = 0; i < kMaxScriptLines; ++i) {
      const int flag = i % 32;
      std::snprintf(line, sizeof line, kConditions[i % 4], flag);
      text += std::string(line) + " -> raise(f" + std::to_string(flag) + ", once)\n";
    }
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    char error[kEventErrorSize] = "";
    if (gEventScript.parse(&in, error, sizeof error) != 0 || gEventScript.resolveLabels(error, sizeof error) >= 0)
      std::fprintf(stderr, "event_script_bench: %s\n", error);
    return made;
  }();
  return s;
}

void BM_EventScriptRun(benchmark::State& state) {
  scriptScene();
  gEventManager.clearFlags();
  int failures = 0;
  for (auto _ : state) {
    failures += gEventScript.run() ? 1 : 0;
    gEventManager.updateFlags(1.0f / 60.0f);
  }
  state.counters["lines"] = gEventScript.count;
  state.counters["failed runs"] = failures;
}
BENCHMARK(BM_EventScriptRun)->Unit(benchmark::kMicrosecond);

void BM_SimulateVehicleFrame(benchmark::State& state) {
  SScriptScene& s = scriptScene();
  gFrameTime = 16384;  // four sub-steps
  gSimList.count = 0;
  CSituation::addToSimList(kSimKindVehicle, s.vehicle);
  for (auto _ : state) {
    s.vehicle->wPos = s.start;
    s.vehicle->simData->wvel = CVector(20, 0, 10);
    simulateFrame(gSimList);
  }
}
BENCHMARK(BM_SimulateVehicleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES(SBenchReference{"BM_EventScriptRun", "BM_SimulateVehicleFrame"})
