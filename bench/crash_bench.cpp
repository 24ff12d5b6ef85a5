// The crash pass: µs per crash detection of the most sim-list entries it
// takes, 100, overlapping (ten trucks and dynamic boxes at one place) and
// spread over a square mile (no pair); µs per crash response by the kind of
// pair (a box landing on a crate, a truck pushing a barrel, a truck against
// a wall, a truck and an object apart, two trucks); and the truck-against-
// truck response against the triangle count of the struck body (12, 500,
// 2000). Every timed detection includes emptying the rows it fills, every
// timed response the restoring of the pair's positions and forces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "../tests/sim/truck_fixture.h"
#include "bench_support.h"
#include "render/simple_model.h"
#include "sim/crash.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "world/box.h"
#include "world/situation.h"

namespace {

const CVector kCentre(4000, 100, 4000);
constexpr int kTrucks = 10;

CBox* makeBox(const CVector& at, const CVector& half, float mass) {
  CBox* box = createBox("CCollide", 1);
  setBoxCorners(box->props->scrapePoints, -half, half);
  box->props->size = half * 2.0f;
  box->props->boundRadius = half.length();
  box->mass = mass;
  box->isDynamic = mass > 0.0f ? 1 : 0;
  box->wPos = at;
  if (mass > 0.0f) box->simData = gBoxProperties.allocSimData(0);
  return box;
}

// The standard truck of the tests in a vehicle slot.
CVehicle& makeTruck(int slot, const CVector& at, float mass) {
  CVehicle& v = gSituation.vehicles[slot];
  if (gSituation.vehicleCount <= slot) gSituation.vehicleCount = slot + 1;
  setUpTruck(v, at, mass);
  return v;
}

// An ellipsoid body of 2 x slices x stacks triangles, or a 12-triangle box
// for slices 0, about the size of the truck's body.
std::unique_ptr<CSimpleModel> makeBody(int slices, int stacks) {
  const CVector half(2.2f, 1.6f, 4.6f);
  if (slices == 0) return boxBody(-half, half);
  auto model = std::make_unique<CSimpleModel>();
  const int rings = stacks + 1;
  model->resize(rings * slices, 1, 2 * slices * stacks);
  SVertex* v = model->getVertexList(0);
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < slices; ++j) {
      const float theta = 3.14159265f * float(i) / float(stacks), phi = 6.2831853f * float(j) / float(slices);
      v[i * slices + j] = {half.x * std::sin(theta) * std::cos(phi), half.y * std::cos(theta),
                           half.z * std::sin(theta) * std::sin(phi), 0, 0, 0, 0, 0};
    }
  int f = 0;
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      const uint16_t a = uint16_t(i * slices + j), b = uint16_t(i * slices + (j + 1) % slices);
      const uint16_t c = uint16_t(a + slices), d = uint16_t(b + slices);
      const uint16_t tri[6] = {a, b, c, b, d, c};  // facing out
      for (uint16_t index : tri) model->faces[f++] = index;
    }
  model->geometryChanged();
  return model;
}

void clearRows(int count) { std::memset(gCrashArray, 0, sizeof(gCrashArray[0]) * size_t(count)); }

// ---------------------------------------------------------------- detection

// Ten trucks and dynamic boxes; within 4 ft of one place, or spread over
// 5280 ft each way.
void buildList(int count, bool spread) {
  static CBox* boxes[kMaxSimObjects] = {};
  uint32_t seed = 11;
  gSimList.count = 0;
  for (int i = 0; i < count; ++i) {
    const CVector offset = spread ? CVector(unitRandom(seed) * 5280, 0, unitRandom(seed) * 5280)
                                  : CVector(unitRandom(seed) * 4, unitRandom(seed) * 4, unitRandom(seed) * 4);
    if (i < kTrucks) {
      CVehicle& truck = makeTruck(i, kCentre + offset, 100.0f);
      gSimList.entries[gSimList.count++] = {kSimKindVehicle, &truck};
      continue;
    }
    if (!boxes[i]) boxes[i] = makeBox(kCentre, CVector(1, 1, 1), 5.0f);
    boxes[i]->wPos = kCentre + offset;
    gSimList.entries[gSimList.count++] = {kSimKindObject, boxes[i]};
  }
}

void BM_DetectCrashes(benchmark::State& state) {
  const int count = int(state.range(0));
  const bool spread = state.range(1) != 0;
  buildList(count, spread);
  clearRows(kCrashRows);
  for (auto _ : state) {
    clearRows(count);
    detectCrashes();
    benchmark::DoNotOptimize(gCrashArray[0][0]);
  }
  int pairs = 0;
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < kCrashRowSize && gCrashArray[i][j] != 0; ++j) ++pairs;
  clearRows(count);
  state.counters["pairs"] = pairs;
}
// The emptying of the rows alone, which every timed detection above includes.
void BM_ClearRows(benchmark::State& state) {
  for (auto _ : state) {
    clearRows(int(state.range(0)));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearRows)->Arg(100)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_DetectCrashes)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- responses

// What a response changes, kept to start every timed one alike.
struct SSaved {
  CBox* object;
  CVector position;
  simDataStruct data;
  void take(CBox* o) {
    object = o;
    position = o->wPos;
    data = *o->simData;
  }
  void restore() const {
    object->wPos = position;
    simDataScrape* records = object->simData->contactPoints;
    *object->simData = data;
    object->simData->contactPoints = records;
    const int count = boxCast<CVehicle>(object) ? kVehicleContactCount : kBoxContactCount;
    for (int i = 0; i < count; ++i) records[i].height = kNoContactHeight;
  }
};

enum EPair { kBoxOnCrate, kTruckPushesBarrel, kTruckAgainstWall, kTruckApart, kTruckOnTruck };

void BM_CrashResponse(benchmark::State& state) {
  const EPair pair = EPair(state.range(0));
  gBoxProperties.resetPool();  // every run makes its objects anew
  gSimList.dt = 1.25f / 60.0f;
  gSituation.vehicleCount = 0;
  CBox* a = nullptr;
  CBox* b = nullptr;
  std::unique_ptr<CSimpleModel> body;
  switch (pair) {
    case kBoxOnCrate:
      a = makeBox(kCentre, CVector(2, 1, 2), 0.0f);
      b = makeBox(kCentre + CVector(0.5f, 1.3f, 0.3f), CVector(0.5f, 0.5f, 0.5f), 3.0f);
      b->simData->wvel = CVector(0, -10, 0);
      break;
    case kTruckPushesBarrel:
    case kTruckAgainstWall:
    case kTruckApart: {
      CVehicle& truck = makeTruck(0, kCentre + CVector(0, 1, pair == kTruckApart ? -100.0f : -7.0f), 100.0f);
      truck.simData->wvel = truck.simData->bvel = CVector(0, 0, 20);
      a = makeBox(kCentre + CVector(0, 1, 0), CVector(4, 2, 2), pair == kTruckAgainstWall ? 0.0f : 10.0f);
      b = &truck;
      break;
    }
    case kTruckOnTruck: {
      body = makeBody(0, 0);
      CVehicle& slow = makeTruck(0, kCentre, 100.0f);
      slow.lowBodyPart = body.get();
      CVehicle& fast = makeTruck(1, kCentre + CVector(0, 0, -10.1f), 100.0f);
      fast.simData->wvel = CVector(0, 0, 30);
      a = &slow;
      b = &fast;
      break;
    }
  }
  gSimList.count = 0;
  gSimList.entries[gSimList.count++] = {boxCast<CVehicle>(a) ? kSimKindVehicle : kSimKindObject, a};
  gSimList.entries[gSimList.count++] = {boxCast<CVehicle>(b) ? kSimKindVehicle : kSimKindObject, b};
  SSaved savedA, savedB;
  savedA.take(a);
  savedB.take(b);
  for (auto _ : state) {
    savedA.restore();
    savedB.restore();
    crashResponse(1, 0);
    benchmark::DoNotOptimize(a->simData->extForce);
  }
  savedA.restore();
  savedB.restore();
  crashResponse(1, 0);
  state.counters["moved"] = (a->wPos - savedA.position).length() + (b->wPos - savedB.position).length();
  state.counters["force"] = a->simData->extForce.length() + b->simData->extForce.length();
}
BENCHMARK(BM_CrashResponse)
    ->ArgName("pair")
    ->Arg(kBoxOnCrate)
    ->Arg(kTruckPushesBarrel)
    ->Arg(kTruckAgainstWall)
    ->Arg(kTruckApart)
    ->Arg(kTruckOnTruck)
    ->Unit(benchmark::kMicrosecond);

// The restoring of a pair alone, which every timed response above includes.
void BM_RestorePair(benchmark::State& state) {
  CBox* a = makeBox(kCentre, CVector(2, 1, 2), 3.0f);
  CVehicle& truck = makeTruck(0, kCentre, 100.0f);
  SSaved savedA, savedB;
  savedA.take(a);
  savedB.take(&truck);
  for (auto _ : state) {
    savedA.restore();
    savedB.restore();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RestorePair)->Unit(benchmark::kMicrosecond);

// Two trucks, the faster one's front 0.5 ft into the slower one's body of
// 12, 500 or 2000 triangles.
void BM_TruckOnTruckByTriangles(benchmark::State& state) {
  const int triangles = int(state.range(0));
  auto body = triangles == 12 ? makeBody(0, 0) : triangles == 500 ? makeBody(25, 10) : makeBody(50, 20);
  gSimList.dt = 1.25f / 60.0f;
  gSituation.vehicleCount = 0;
  CVehicle& slow = makeTruck(0, kCentre, 100.0f);
  slow.lowBodyPart = body.get();
  CVehicle& fast = makeTruck(1, kCentre + CVector(0, 0, -10.1f), 100.0f);
  fast.simData->wvel = CVector(0, 0, 30);
  gSimList.count = 2;
  gSimList.entries[0] = {kSimKindVehicle, &slow};
  gSimList.entries[1] = {kSimKindVehicle, &fast};
  SSaved savedSlow, savedFast;
  savedSlow.take(&slow);
  savedFast.take(&fast);
  for (auto _ : state) {
    savedSlow.restore();
    savedFast.restore();
    crashResponse(1, 0);
    benchmark::DoNotOptimize(fast.wPos);
  }
  state.counters["triangles"] = body->faceCount;
  state.counters["pushed"] = (fast.wPos - savedFast.position).length();
}
BENCHMARK(BM_TruckOnTruckByTriangles)->Arg(12)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
