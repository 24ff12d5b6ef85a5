// The truck motion step: the time per CVehicle::simulate of a default truck in
// the air high above rolling terrain (gravity at 1.75 g, the force totals, the
// angular accelerations, the integration and the wheel probes), and the
// allocations a step makes (0).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_support.h"
#include "sim/sim_data.h"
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

}  // namespace
