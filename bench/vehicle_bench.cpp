// The truck motion step: the time per CVehicle::simulate of a default truck in
// the air high above rolling terrain (gravity at 1.75 g, the force totals, the
// angular accelerations, the integration and the wheel probes), and the
// allocations a step makes (0). Then whole simulation frames of 1, 2, 4 and 8
// trucks driving at full throttle on that terrain, at the frame clocks of
// 1/60 s and a quarter second: simulated seconds per wall second, and the
// allocations a frame makes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"
#include "foundation/system/clock.h"
#include "world/sim_data.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

const CVector kCentre(4000, 0, 4000);
constexpr float kStep = 1.0f / 60.0f;
constexpr int kStepsPerRun = 60;

CVehicle& airborneTruck() {
  static CVehicle& truck = [] () -> CVehicle& {
    prepareRollingTerrain();
    gSituation.reset(0);
    gSituation.init();
    gSituation.vehicleCount = 1;
    CVehicle& v = gSituation.vehicles[0];
    v.setDefaults();
    v.setName("bench.trk");
    v.isDynamic = 1;
    v.place = 1;
    v.wPos = kCentre + CVector(0, gGround->groundHeight(kCentre) + 300.0f, 0);
    v.wOrient = CVector(0.2f, 1.0f, -0.1f);
    v.orientation.setAngles(v.wOrient);
    v.simData->bvel = CVector(2, -5, 60);
    v.simData->rates = CVector(0.3f, 0.1f, -0.2f);
    for (tireStruct& t : v.wheels()) t.on_gnd = 0;
    gSimList.count = 1;
    gSimList.entries[0] = {kSimKindVehicle, &v};
    gSimList.dt = kStep;
    return v;
  }();
  return truck;
}

// One second of fall (60 steps) per iteration, started each time from the same state;
// the time per step is the iteration's time over 60 (items are steps).
void BM_AirborneTruckFall(benchmark::State& state) {
  CVehicle& truck = airborneTruck();
  const CVector position = truck.wPos, angles = truck.wOrient;
  const CMatrix orientation = truck.orientation;
  const simDataStruct data = *truck.simData;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount();
    for (int i = 0; i < kStepsPerRun; ++i) truck.simulate(kStep);
    allocations += allocationCount() - before;
    state.PauseTiming();
    truck.wPos = position;
    truck.wOrient = angles;
    truck.orientation = orientation;
    *truck.simData = data;
    truck.simData->contactPoints = truck.ownContacts;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kStepsPerRun);
  state.counters["allocations/step"] = benchmark::Counter(double(allocations) / (double(state.iterations()) * kStepsPerRun));
}
BENCHMARK(BM_AirborneTruckFall);

// ---------------------------------------------------------------- the fleet

constexpr int kMaxFleet = 8;

struct SFleetStart {
  CVector position, angles;
  CMatrix orientation;
  simDataStruct data;
  SVehicleRecords records;
};

SFleetStart gFleetStart[kMaxFleet];

// N default trucks standing in a row on the terrain, released from a foot
// above it, in first gear with the automatic box and the throttle open.
void setUpFleet(int count) {
  static bool once = [] {
    prepareRollingTerrain();
    return true;
  }();
  (void)once;
  gSituation.reset(0);
  gSituation.init();
  gSituation.vehicleCount = count;
  gSimList.count = 0;
  raceStartTime = 1.0f;
  racetime = 1.0f;
  for (int i = 0; i < count; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    v.setDefaults();
    v.isDynamic = 1;
    v.control = 0;
    v.place = i + 1;
    v.courseLevel = 2;
    for (float& t : v.eng.torqueTable) t = 400.0f;
    v.xm.gear = 4;
    v.ap.autoShift = 1;
    v.eng.Throttle = 1.0f;
    v.eng.rpm = 800.0f;
    const CVector at = kCentre + CVector(float(i) * 30.0f, 0, 0);
    v.wPos = at + CVector(0, gGround->groundHeight(at) + 5.0f, 0);
    v.wOrient = CVector();
    v.orientation.setAngles(v.wOrient);
    CSituation::addToSimList(kSimKindVehicle, &v);
    gFleetStart[i] = {v.wPos, v.wOrient, v.orientation, *v.simData, v};
  }
}

void restartFleet(int count) {
  for (int i = 0; i < count; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    static_cast<SVehicleRecords&>(v) = gFleetStart[i].records;
    v.pointAtOwnRecords();
    v.wPos = gFleetStart[i].position;
    v.wOrient = gFleetStart[i].angles;
    v.orientation = gFleetStart[i].orientation;
    *v.simData = gFleetStart[i].data;
    v.simData->contactPoints = v.ownContacts;
  }
}

// One iteration: five simulated seconds from the same start (the reset is not timed).
void BM_TruckFleet(benchmark::State& state) {
  const int count = int(state.range(0));
  const int32_t clock = int32_t(state.range(1));
  setUpFleet(count);
  const float frameSeconds = float(clock) / 65536.0f * gSimTimeScale;
  const int frames = int(5.0f / frameSeconds + 0.5f);
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    restartFleet(count);
    state.ResumeTiming();
    gFrameTime = clock;
    const uint64_t before = allocationCount();
    for (int f = 0; f < frames; ++f) simulateFrame(gSimList);
    allocations += allocationCount() - before;
  }
  const double simulated = double(frames) * double(frameSeconds) * double(state.iterations());
  state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["allocations/frame"] = benchmark::Counter(double(allocations) / (double(frames) * double(state.iterations())));
  state.counters["top_gear"] = double(gSituation.vehicles[0].xm.gear);
}
// Trucks 1, 2, 4, 8 at the frame clocks of 1/60 s (1092) and a quarter second (16384).
BENCHMARK(BM_TruckFleet)->ArgsProduct({{1, 2, 4, 8}, {1092, 16384}})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
