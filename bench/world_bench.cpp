// The terrain queries and the per-frame sim list: ns per height, normal and
// surface query over positions spread over three world widths (so most of
// them wrap), ns per height-and-normal with 0, 16 and 128 complex objects
// gathered around the point, and the sim-list build with 10 vehicles and
// 3000 objects, counting the allocations it makes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "render/model_3d.h"
#include "world/ground.h"
#include "sim/vehicle.h"
#include "world/situation.h"

namespace {

constexpr int kBatch = 4096;

// Built once from a fixed seed, so the three query benchmarks visit the same points in the same
// order. A draw of 0.5 gives 0.5 * 24576 - 8192 = 4096 for x or z.
const std::vector<CVector>& positions() {
  static const std::vector<CVector> list = [] {
    std::vector<CVector> p;
    uint32_t seed = 99;
    for (int i = 0; i < kBatch; ++i)
      p.push_back({unitRandom(seed) * 3 * 8192 - 8192, unitRandom(seed) * 1000, unitRandom(seed) * 3 * 8192 - 8192});
    return p;
  }();
  return list;
}

void BM_GroundHeight(benchmark::State& state) {
  prepareRollingTerrain();
  const auto& p = positions();
  for (auto _ : state)
    for (const CVector& v : p) benchmark::DoNotOptimize(gGround->groundHeight(v));
  // One iteration is a full batch, so the item count is scaled by 4096 to make the reported rate
  // one per query.
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_GroundHeight);

void BM_GroundNormal(benchmark::State& state) {
  prepareRollingTerrain();
  const auto& p = positions();
  for (auto _ : state)
    for (const CVector& v : p) benchmark::DoNotOptimize(gGround->groundNormal(v));
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_GroundNormal);

void BM_SurfaceProperties(benchmark::State& state) {
  prepareRollingTerrain();
  const auto& p = positions();
  for (auto _ : state)
    for (const CVector& v : p) benchmark::DoNotOptimize(gGround->surfaceProperties(v));
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SurfaceProperties);

// A model of one part: a 12 x 12 platform of two triangles, 3 feet up.
C3DModel& platform() {
  // One model, made on first use and kept for the whole program; every object of the benchmark
  // below points at it.
  static C3DModel* model = [] {
    auto* m = new C3DModel;
    m->addPart("TOP");
    CSimpleModel& part = *m->parts[0];
    part.resize(4, 1, 2);
    SVertex* v = part.getVertexList(0);
    v[0] = {-6, 3, -6, 0, 1, 0, 0, 0};
    v[1] = {-6, 3, 6, 0, 1, 0, 0, 1};
    v[2] = {6, 3, 6, 0, 1, 0, 1, 1};
    v[3] = {6, 3, -6, 0, 1, 0, 1, 0};
    // Two triangles sharing the diagonal from corner 0 to corner 2. The vertices and faces are all
    // written before geometryChanged and computeBounds are called, so both work from the finished
    // shape.
    const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) part.faces[i] = faces[i];
    part.geometryChanged();
    m->computeBounds();
    return m;
  }();
  return *model;
}

// Called before and after the benchmarks that add boxes, so that objects from one run do not count
// in the next.
void clearSituation() {
  gSituation.reset(0);
  gSituation.init();
}

void BM_HeightAndNormalWithObjects(benchmark::State& state) {
  prepareRollingTerrain();
  clearSituation();
  uint32_t seed = 7;
  const CVector centre(4000, 0, 4000);
  for (int i = 0; i < state.range(0); ++i) {
    CBox* object = createBox("CCollide", 1);
    auto* c = static_cast<CCollide*>(object);
    c->wPos = centre + CVector(unitRandom(seed) * 40 - 20, gGround->groundHeight(centre), unitRandom(seed) * 40 - 20);
    c->props->model = &platform();
    // The platform's corners lie 6 ft out along x and z, sqrt(72) or about 8.49 ft from its centre
    // in plan, which 8.5 just covers.
    c->props->boundRadius = 8.5f;
    c->collisionType = 2;
    // Taken before boxCount goes up, so the index equals the slot the object is stored in on the
    // next line.
    c->objectIndex = int16_t(gSituation.boxCount);
    gSituation.boxes[gSituation.boxCount++] = object;
  }
  // Built once all the objects are in place; one added or moved later would not be in this grid.
  gSituation.buildCollisionGrid();
  // The query points are made ahead of the timed loop, within 15 ft of the centre along x and z,
  // so they fall among the objects, which spread to 20 ft.
  std::vector<CVector> points;
  for (int i = 0; i < 256; ++i) {
    CVector p = centre + CVector(unitRandom(seed) * 30 - 15, 0, unitRandom(seed) * 30 - 15);
    p.y = gGround->groundHeight(p) + 2.0f;
    points.push_back(p);
  }
  CVector normal;
  float height;
  for (auto _ : state)
    for (const CVector& p : points) {
      gGround->groundHeightAndNormal(p, &normal, &height, 1);
      benchmark::DoNotOptimize(height);
    }
  state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
  // The boxes share the one static platform, which the next argument's run uses again, so they let
  // go of it before the situation is reset.
  for (int i = 0; i < gSituation.boxCount; ++i) gSituation.boxes[i]->props->model = nullptr;
  clearSituation();
}
BENCHMARK(BM_HeightAndNormalWithObjects)->Arg(0)->Arg(16)->Arg(128);

void BM_BuildSimList(benchmark::State& state) {
  prepareRollingTerrain();
  clearSituation();
  uint32_t seed = 11;
  gSituation.vehicleCount = 10;
  for (int i = 0; i < 10; ++i) {
    gSituation.vehicles[i].wPos = CVector(unitRandom(seed) * 8192, 0, unitRandom(seed) * 8192);
    gSituation.vehicles[i].props->boundRadius = 6.0f;
  }
  for (int i = 0; i < kMaxBoxes; ++i) {
    CBox* object = createBox("CCollide", 1);
    // One in a hundred objects lies by a vehicle, so that some borrow a record.
    const CVector& near = gSituation.vehicles[(i / 100) % 10].wPos;
    object->wPos = i % 100 == 0 ? near + CVector(unitRandom(seed) * 20 - 10, 0, unitRandom(seed) * 20 - 10)
                               : CVector(unitRandom(seed) * 8192, 0, unitRandom(seed) * 8192);
    object->props->boundRadius = 2.0f;
    object->isDynamic = 1;
    object->objectIndex = int16_t(gSituation.boxCount);
    gSituation.boxes[gSituation.boxCount++] = object;
  }
  gSituation.buildPhysicsCandidates();
  // One build ahead of the loop, so the allocation count covers repeated builds and not the first
  // one.
  gSituation.buildSimList();
  uint64_t allocations = 0;
  int frame = 0;
  for (auto _ : state) {
    // Half the vehicles move back and forth so that records are lent and given back.
    const float step = (++frame & 1) ? 30.0f : -30.0f;
    // Frame 1 adds 30 ft and frame 2 takes it off again, so these five vehicles switch between two
    // places and do not drift, however many iterations run.
    for (int i = 0; i < 5; ++i) gSituation.vehicles[i].wPos.x += step;
    // The count is read right around the build, so only allocations made by buildSimList are added
    // up.
    const uint64_t before = allocationCount();
    gSituation.buildSimList();
    allocations += allocationCount() - before;
    benchmark::DoNotOptimize(gSimList.count);
  }
  state.counters["allocations/frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
  // The size of the last list built, not an average over the frames.
  state.counters["entries"] = gSimList.count;
  clearSituation();
}
BENCHMARK(BM_BuildSimList)->Unit(benchmark::kMicrosecond);

}  // namespace
