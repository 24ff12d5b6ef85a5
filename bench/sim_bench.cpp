// The simulation frame: µs per simulateFrame of a fixed scene (one vehicle,
// 50 dynamic boxes landing and sliding on rolling terrain of four surfaces,
// 64 knocked-tree slots in use) for frames of 1, 2 and 4 sub-steps, the cost
// per object and sub-step, and the allocations a frame makes; the same scene
// once every box has come to rest. Every timed frame starts from the same
// moment of the landing (the copy back is timed on its own).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "foundation/system/clock.h"
#include "world/sim_data.h"
#include "sim/sim_trees.h"
#include "sim/simulation.h"
#include "world/ground.h"
#include "sim/vehicle.h"
#include "world/situation.h"

namespace {

constexpr int kBoxes = 50;
constexpr int kTrees = 64;
constexpr int kLandingFrames = 22;  // frames of 1/60 s from the drop to the moment every frame starts from
const CVector kCentre(4000, 0, 4000);

struct SBoxStart {
  CBox* box;
  CVector position, angles;
  CMatrix orientation;
  simDataStruct data;
};

struct SScene {
  std::vector<SBoxStart> boxes;
  int landed = 0;  // boxes touching the ground at the moment frames start from
  int moving = 0;
  std::vector<CTreeCollisionBox*> trees;
};

SScene& scene() {
  static SScene s = [] {
    SScene made;
    prepareRollingTerrain();
    gSituation.reset(0);
    gSituation.init();
    uint32_t seed = 5;

    gSituation.vehicleCount = 1;
    CVehicle& vehicle = gSituation.vehicles[0];
    vehicle.setDefaults();
    vehicle.wPos = kCentre + CVector(0, gGround->groundHeight(kCentre) + 2.0f, 0);
    vehicle.props->boundRadius = 8.0f;
    for (int i = 1; i <= 16; ++i)
      vehicle.ownScrapePoints[i] =
          CVector(unitRandom(seed) * 6 - 3, unitRandom(seed) * 3 - 2.5f, unitRandom(seed) * 12 - 6);
    for (int w = 0; w < 4; ++w) {
      vehicle.wheel(w).ipos = CVector(w & 1 ? -3.0f : 3.0f, -1.0f, w < 2 ? 5.0f : -5.0f);
      vehicle.wheel(w).radius = 1.6f;
    }
    vehicle.simData->wvel = CVector(20, 0, 10);

    for (int i = 0; i < kBoxes; ++i) {
      CBox* box = createBox("CCollide", 1);
      box->props->size = CVector(2 + unitRandom(seed) * 4, 1 + unitRandom(seed) * 2, 2 + unitRandom(seed) * 4);
      const CVector h = box->props->size * 0.5f;
      const float xs[4] = {-h.x, h.x, h.x, -h.x}, zs[4] = {-h.z, -h.z, h.z, h.z};
      for (int c = 0; c < 4; ++c) {
        box->props->scrape[1 + c] = CVector(xs[c], -h.y, zs[c]);
        box->props->scrape[5 + c] = CVector(xs[c], h.y, zs[c]);
      }
      box->props->boundRadius = h.length();
      box->mass = 2 + unitRandom(seed) * 20;
      box->isDynamic = 1;
      const CVector at = kCentre + CVector(float(i % 10) * 8 - 40, 0, float(i / 10) * 8 - 20);
      box->wPos = at + CVector(0, gGround->groundHeight(at) + h.y + unitRandom(seed) * 3, 0);
      box->wOrient = CVector(unitRandom(seed) * 0.6f - 0.3f, unitRandom(seed) * 6.28f, unitRandom(seed) * 0.6f - 0.3f);
      box->orientation.setAngles(box->wOrient);
      box->simData = gBoxProperties.allocSimData(0);
      box->simData->wvel = CVector(unitRandom(seed) * 16 - 8, -2, unitRandom(seed) * 16 - 8);
      box->simData->bvel = box->orientation.multiplyTransposed(box->simData->wvel);
      box->simData->rates = CVector(unitRandom(seed) - 0.5f, unitRandom(seed) - 0.5f, unitRandom(seed) - 0.5f);
      box->objectIndex = int16_t(gSituation.boxCount);
      gSituation.boxes[gSituation.boxCount++] = box;
      made.boxes.push_back({box, box->wPos, box->wOrient, box->orientation, *box->simData});
    }

    // 64 knocked trees of one mesh.
    STreeGrid& grid = gGround->getMeshTreeGrid(7, 7);
    grid.count = kTrees;
    resetSimTrees(gSimList);
    for (int i = 0; i < kTrees; ++i) {
      grid.positions[i] = CVector(3584.0f + 7.0f * float(i), 240.0f, 3600.0f + 3.0f * float(i));
      grid.headings[i] = uint8_t(i * 4);
      grid.simSlots[i] = kStandingTree;
      auto* tree = new CTreeCollisionBox(1);
      tree->meshRow = tree->meshColumn = 7;
      tree->treeIndex = i;
      addSimTree(gSimList, tree, &vehicle);
      made.trees.push_back(tree);
    }

    // Drop the boxes, and keep the moment most of them are landing.
    gSimList.count = 0;
    CSituation::addToSimList(kSimKindVehicle, &vehicle);
    for (SBoxStart& b : made.boxes) CSituation::addToSimList(kSimKindObject, b.box);
    gFrameTime = 1092;
    for (int f = 0; f < kLandingFrames; ++f) simulateFrame(gSimList);
    for (SBoxStart& b : made.boxes) {
      b = {b.box, b.box->wPos, b.box->wOrient, b.box->orientation, *b.box->simData};
      made.landed += b.data.groundContacts > 0;
      made.moving += b.data.wvel.lengthSquared() > 0.0f;
    }
    return made;
  }();
  return s;
}

void restart(SScene& s) {
  for (SBoxStart& b : s.boxes) {
    b.box->wPos = b.position;
    b.box->wOrient = b.angles;
    b.box->orientation = b.orientation;
    simDataScrape* records = b.box->simData->contactPoints;
    *b.box->simData = b.data;
    b.box->simData->contactPoints = records;
  }
}

// The frame clock that gives 1, 2 or 4 sub-steps at the time scale 1.25.
int32_t clockFor(int steps) { return steps == 1 ? 1092 : steps == 2 ? 7864 : 16384; }

void BM_SimulateFrame(benchmark::State& state) {
  SScene& s = scene();
  const int steps = int(state.range(0));
  gFrameTime = clockFor(steps);
  uint64_t allocations = 0;
  for (auto _ : state) {
    restart(s);
    const uint64_t before = allocationCount();
    simulateFrame(gSimList);
    allocations += allocationCount() - before;
  }
  const double objectSteps = double(state.iterations()) * double(gSimList.count) * steps;
  state.counters["allocations/frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
  state.counters["object-step"] =
      benchmark::Counter(objectSteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["landed"] = s.landed;
  state.counters["moving"] = s.moving;
}
BENCHMARK(BM_SimulateFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The copy back to the landing moment that every timed frame above includes.
void BM_RestartScene(benchmark::State& state) {
  SScene& s = scene();
  for (auto _ : state) {
    restart(s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RestartScene)->Unit(benchmark::kMicrosecond);

void BM_SimulateFrameAtRest(benchmark::State& state) {
  SScene& s = scene();
  restart(s);
  gFrameTime = clockFor(4);
  for (int i = 0; i < 400; ++i) simulateFrame(gSimList);  // let every box come to rest
  int resting = 0;
  for (SBoxStart& b : s.boxes) resting += b.box->simData->wvel.lengthSquared() == 0.0f;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount();
    simulateFrame(gSimList);
    allocations += allocationCount() - before;
  }
  state.counters["resting"] = resting;
  state.counters["allocations/frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(BM_SimulateFrameAtRest)->Unit(benchmark::kMicrosecond);

}  // namespace
