// A truck's sub-step on the ground of the sample level: µs per truck per
// sub-step of the whole simulation step (the truck's motion step with its
// wheel geometry, tyre forces and contact probes, the crash passes and the
// ground contact pass with the axle solve), for 1, 2, 4 and 8 default trucks
// rolling at 40 ft/s down the first straight on their springs, and the
// allocations a sub-step makes (there must be none). Each iteration runs 60
// sub-steps of 1/48 s from the same settled start; the copy back is not timed.
//
// The same among 0, 500 and 3000 world objects beside the course (loose
// barrels, fence panels and up to 96 complex-collision barrels), with 1 and 8
// trucks, each sub-step preceded by the frame's sim list as the race builds
// it: the cost the objects add through the sim list's candidate scan, the
// crash passes and the ground probes' complex-collision tests.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "foundation/system/random_number.h"
#include "platform/platform.h"
#include "race/race.h"
#include "world/sim_data.h"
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
// maker beside this program. False when that fails.
bool writeSampleLevel() {
  static const bool written = [] {
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
    const std::string self = plat::executablePath();
    const std::string game =
        writeSampleGame("dc_truck_step_bench_", self.substr(0, self.find_last_of('/')).c_str(), {"make_sample_level"},
                        nullptr);
    if (game.empty() || chdir(game.c_str()) != 0) return false;
    gGround->init();
    gRace.init();
    gSituation.init();
    gWeather.setWeather(0);
    return true;
  }();
  return written;
}

// The named situation of the sample level loaded (again only when another
// one was loaded last).
bool loadSituation(const std::string& name) {
  static std::string loaded;
  if (!writeSampleLevel()) return false;
  if (loaded != name) gSituation.load(name.c_str(), 1);
  loaded = name;
  return true;
}

bool loadSampleLevel() { return loadSituation("sample.sit"); }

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

// ---------------------------------------------------------------- world objects beside the course

// The sample course: a square of 800 ft sides round the world's centre,
// driven from the first straight (z = 3696, along +x) anticlockwise seen from above.
constexpr float kCourseCentre = 4096.0f;
constexpr float kCourseHalfSide = 400.0f;
// Objects stand 50 to 110 ft off the course line, either side: clear of the
// trucks' lanes (42 ft either side at most), within the reach of their queries.
constexpr float kNearest = 50.0f;
constexpr float kFarthest = 110.0f;
// Every tenth object is a complex-collision one, up to this many: the
// collision grid takes at most 128 within two cells (512 ft) of a point, and
// the whole course lies within that.
constexpr int kMostComplexObjects = 96;

// The point `distance` feet round the course from its first corner, and the
// heading of the side it lies on.
void coursePoint(float distance, CVector& point, float& heading) {
  const float lo = kCourseCentre - kCourseHalfSide, hi = kCourseCentre + kCourseHalfSide, side = 2.0f * kCourseHalfSide;
  const int n = int(distance / side) % 4;
  const float t = distance - side * float(int(distance / side));
  const CVector corners[4] = {CVector(lo, 0.0f, lo), CVector(hi, 0.0f, lo), CVector(hi, 0.0f, hi), CVector(lo, 0.0f, hi)};
  const CVector directions[4] = {CVector(1, 0, 0), CVector(0, 0, 1), CVector(-1, 0, 0), CVector(0, 0, -1)};
  point = corners[n] + directions[n] * t;
  heading = std::atan2(directions[n].x, directions[n].z);
}

// "world/objects<N>.sit": the sample situation with N more objects spread
// evenly round the course, alternately on either side: loose barrels
// (dynamic), fence panels along the course (static) and, every tenth,
// barrels that take part in complex collision (the ground probes and the
// obstacle rays test them). As many as the situation holds.
bool writeObjectSituation(int count, const std::string& name) {
  const std::string target = "world/" + name;
  return rewriteSituation("world/sample.sit", target.c_str(), [count] {
    uint32_t seed = 11;
    const int added = std::min(count, kMaxBoxes - gSituation.boxCount);
    int complexObjects = 0;
    for (int i = 0; i < added; ++i) {
      CVector point;
      float heading = 0.0f;
      coursePoint((float(i) + 0.5f) / float(added) * 8.0f * kCourseHalfSide, point, heading);
      const CVector outward(-std::cos(heading), 0.0f, std::sin(heading));
      const float offset = (i % 2 ? 1.0f : -1.0f) * (kNearest + unitRandom(seed) * (kFarthest - kNearest));
      CVector at = point + outward * offset;
      const bool complexObject = i % 10 == 0 && complexObjects < kMostComplexObjects;
      const bool fence = !complexObject && i % 2 == 1;
      auto* object = static_cast<CCollide*>(createBox("CCollide", 0));
      object->setName(fence ? "fence.smf" : "barrel.smf");
      object->objectIndex = int16_t(gSituation.boxCount);
      at.y = gGround->groundHeight(at) + (fence ? 2.0f : 1.5f);
      object->wPos = at;
      object->wOrient = CVector(0.0f, fence ? heading + 1.5707964f : 0.0f, 0.0f);
      if (complexObject) {
        object->collisionType = 1;
        ++complexObjects;
      } else if (!fence) {
        object->mass = 10.0f;
        object->isDynamic = 1;
      }
      gSituation.boxes[gSituation.boxCount++] = object;
    }
    return true;
  });
}

bool loadObjectSituation(int count) {
  if (!loadSampleLevel()) return false;  // the ground the objects stand on
  static int written[3] = {-1, -1, -1};
  const std::string name = "objects" + std::to_string(count) + ".sit";
  int* slot = std::find(std::begin(written), std::end(written), count);
  if (slot == std::end(written)) {
    slot = std::find(std::begin(written), std::end(written), -1);
    if (slot == std::end(written) || !writeObjectSituation(count, name)) return false;
    *slot = count;
  }
  return loadSituation(name);
}

// As above, each sub-step preceded by the frame's sim list (the trucks, the
// objects near them and the trees they may knock), as the race builds it once
// a frame; at 60 frames a second a frame is one sub-step.
void BM_TruckSubStepAmongObjects(benchmark::State& state) {
  const int objects = int(state.range(0));
  const int count = int(state.range(1));
  if (!loadObjectSituation(objects)) return state.SkipWithError("the situation with its objects did not load");
  const int levelObjects = gSituation.boxCount;
  const STruckStart* starts = placeTrucks(count);
  gSituation.findNearCollisionObjects(kStart);
  const int complexNear = gSituation.nearCollisionCount;
  uint64_t allocations = 0;
  int64_t listed = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount();
    for (int step = 0; step < kStepsPerRun; ++step) {
      gSituation.buildSimList();
      gSimList.dt = kStep;
      listed += gSimList.count - count;
      simulateStep(gSimList);
    }
    allocations += allocationCount() - before;
    state.PauseTiming();
    restore(starts, count);
    state.ResumeTiming();
  }
  const double subSteps = double(state.iterations()) * kStepsPerRun;
  state.counters["us/truck/sub-step"] =
      benchmark::Counter(subSteps * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations/sub-step"] = benchmark::Counter(double(allocations) / subSteps);
  state.counters["world objects"] = levelObjects;
  state.counters["complex near"] = complexNear;
  state.counters["listed/sub-step"] = double(listed) / subSteps;
}
BENCHMARK(BM_TruckSubStepAmongObjects)
    ->ArgNames({"objects", "trucks"})
    ->ArgsProduct({{0, 500, 3000}, {1, 8}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
