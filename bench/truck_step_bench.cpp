// A truck's sub-step on the ground of the sample level: µs per truck per
// sub-step of the whole simulation step (the truck's motion step with its
// wheel geometry, tyre forces and contact probes, the crash passes and the
// ground contact pass with the axle solve), for 1, 2, 4 and 8 default trucks
// rolling at 40 ft/s down the first straight on their springs, and the
// allocations a sub-step makes (there must be none). Each iteration runs 60
// sub-steps of 1/48 s from the same settled start; the copy back is not timed.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "foundation/system/random_number.h"
#include "platform/platform.h"
#include "race/race.h"
#include "sim/sim_data.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

constexpr float kStep = 1.0f / 48.0f;  // a 1/60 s frame at the game's time scale of 1.25
constexpr int kStepsPerRun = 60;
constexpr int kMaxTrucks = 8;
constexpr float kSpeed = 40.0f;                // ft/s forward
const CVector kStart(3900.0f, 0.0f, 3696.0f);  // the first straight of the sample course, running along +x

struct STruckStart {
  CVector position, angles;
  CMatrix orientation;
  simDataStruct data;
  SVehicleRecords records;
};

// Once per program: the sample level written into a temporary folder by its
// maker beside this program, and loaded. False when that fails.
bool loadSampleLevel() {
  static const bool loaded = [] {
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
    const std::string folder = temporaryInstallFolder("dc_truck_step_bench_");
    if (folder.empty()) return false;
    const std::string self = plat::executablePath();
    const std::string tools = self.substr(0, self.find_last_of('/'));
    const std::string command = "'" + tools + "/make_sample_level' '" + folder + "' > /dev/null";
    if (std::system(command.c_str()) != 0 || chdir(folder.c_str()) != 0)
      return std::fprintf(stderr, "make_sample_level failed\n"), false;
    gGround->init();
    gRace.init();
    gSituation.init();
    gWeather.setWeather(0);
    gSituation.load("sample.sit", 1);
    return true;
  }();
  return loaded;
}

// The trucks of a run: `count` default trucks in lanes 12 ft apart, settled
// on their springs and then set rolling; their starting state. (The sample
// truck's wheels reach no lower than its hull, so it would rest on its body.)
STruckStart* placeTrucks(int count) {
  static STruckStart starts[kMaxTrucks];
  gSituation.vehicleCount = count;
  gSimList.count = 0;
  for (int i = 0; i < count; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    v.setDefaults();
    const CVector at = kStart + CVector(0.0f, 0.0f, 12.0f * float(i) - 42.0f);
    v.wPos = at + CVector(0.0f, gGround->groundHeight(at) + 6.0f, 0.0f);
    v.wOrient = CVector(0.0f, 1.5707964f, 0.0f);
    v.orientation.setAngles(v.wOrient);
    v.isDynamic = 1;
    v.control = 0;
    v.place = i + 1;
    v.simData->bvel = v.simData->wvel = v.simData->rates = CVector();
    gSimList.entries[gSimList.count++] = {kSimKindVehicle, &v};
  }
  gSimList.dt = kStep;
  gSimTimeScale = 1.25f;
  seedRandomNumbers(1);
  for (int step = 0; step < 240; ++step) simulateStep(gSimList);  // five seconds to settle
  for (int i = 0; i < count; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    v.simData->bvel = CVector(0.0f, 0.0f, kSpeed);
    v.simData->wvel = v.orientation.multiply(v.simData->bvel);
    starts[i] = {v.wPos, v.wOrient, v.orientation, *v.simData, v};
  }
  return starts;
}

void restore(const STruckStart* starts, int count) {
  for (int i = 0; i < count; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    static_cast<SVehicleRecords&>(v) = starts[i].records;
    v.pointAtOwnRecords();
    v.wPos = starts[i].position;
    v.wOrient = starts[i].angles;
    v.orientation = starts[i].orientation;
    *v.simData = starts[i].data;
    v.simData->contactPoints = v.ownContacts;
  }
  seedRandomNumbers(1);
}

void BM_TruckSubStepOnTheSampleLevel(benchmark::State& state) {
  if (!loadSampleLevel()) return state.SkipWithError("the sample level did not load");
  const int count = int(state.range(0));
  const STruckStart* starts = placeTrucks(count);
  int onGround = 0;  // wheels on the ground at the start: the trucks roll, they do not fall
  for (int i = 0; i < count; ++i)
    for (const tireStruct& t : gSituation.vehicles[i].wheels()) onGround += t.on_gnd != 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount();
    for (int step = 0; step < kStepsPerRun; ++step) simulateStep(gSimList);
    allocations += allocationCount() - before;
    state.PauseTiming();
    restore(starts, count);
    state.ResumeTiming();
  }
  const double subSteps = double(state.iterations()) * kStepsPerRun;
  state.SetItemsProcessed(int64_t(subSteps) * count);
  state.counters["us/truck/sub-step"] =
      benchmark::Counter(subSteps * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations/sub-step"] = benchmark::Counter(double(allocations) / subSteps);
  state.counters["wheels on the ground"] = benchmark::Counter(double(onGround) / count);
}
BENCHMARK(BM_TruckSubStepOnTheSampleLevel)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

}  // namespace
