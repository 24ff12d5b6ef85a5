// The scene effects at full pools, through a driver that only counts what it
// receives: µs per update and per
// draw of each effect, with the allocations each makes per frame (none is
// the aim).
//
// Smoke: 200 puffs. Skid: ten trucks skidding on four wheels, every ring
// full. Ripple: ten trucks in water, ten full wakes and the 512 sprays.
// Particles: 300 particles in flight and 100 leaves. Scrub: 400 tiles of the
// densest scrub, and the crush under ten trucks. Paths: 20 paths of 50
// spline points following the terrain. Trees: 128 knocked trees swaying.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench_support.h"
#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "foundation/system/random_number.h"
#include "race/race_hooks.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/simple_model.h"
#include "render/texture_list.h"
#include "sim/sim_trees.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/ground.h"
#include "scene/ground_draw_internal.h"
#include "world/object_path.h"
#include "scene/particle.h"
#include "scene/ripple.h"
#include "scene/scrub.h"
#include "world/situation.h"
#include "scene/skid.h"
#include "scene/smoke.h"
#include "world/water.h"
#include "scene/world_effects.h"

namespace {

// The step of one 60 Hz frame, about 0.0167 s. Effects that take a time argument receive it
// directly, and prepare() also stores it in gSimList.dt, so the two must stay equal for the
// benchmarks to describe the same frame.
constexpr float kFrame = 1.0f / 60.0f;
const CVector kCentre(4000, 0, 4000);

float groundAt(const CVector& p) { return gGround->groundHeight(p); }

// The driver, the camera 60 feet behind and above the centre looking at it,
// and the effects' blocks.
void prepare() {
  prepareRollingTerrain();
  // The library may call a benchmark function several times while it settles the iteration count,
  // and every benchmark comes through here, so the three init calls are held to one run per
  // process. Everything after them is set again on each call.
  static bool started = false;
  if (!started) {
    started = true;
    initSmoke();
    initSkidMarks();
    initRipples();
  }
  installCountingDriver(kCountLitLists);
  CMini3D::setViewport(0, 0, 639, 479);
  CMini3D::setZoom(1.0f);
  CMini3D::setNearFar(1.0f, 8192.0f);
  CMini3D::setCameraPosition(kCentre + CVector(0, groundAt(kCentre) + 40, -60));
  CMini3D::setCameraMatrix(CVector(0.5f, 0, 0));
  CMini3D::setPosition(CVector());
  smokeEffectFlag = tireTrackFlag = 1;
  gWorldActive = 1;
  gSimList.dt = kFrame;
  // The same seed before each benchmark makes its setup start from the same random sequence,
  // whichever benchmarks ran earlier.
  seedRandomNumbers(1);
  gDrawCount = SDrawCount{};
}

// Call this last, after the timed loop: it divides by the finished iteration count and then
// removes the driver that prepare() installed. allocationsBefore has to be read after the setup,
// or the setup's allocations would be spread over the frames. The draw counts run from the last
// time gDrawCount was zeroed.
void finish(benchmark::State& state, uint64_t allocationsBefore) {
  state.counters["allocations/frame"] =
      double(allocationCount() - allocationsBefore) / double(state.iterations());
  state.counters["lists/draw"] = double(gDrawCount.lists) / double(state.iterations());
  state.counters["triangles/draw"] = double(gDrawCount.triangles) / double(state.iterations());
  removeCountingDriver();
}

// Ten trucks round the centre, moving forward at 40 ft/s, wheels on the ground.
void placeTrucks(float waterDepth) {
  gSituation.reset(0);
  gSituation.init();
  gSituation.vehicleCount = 10;
  // A depth of zero sets the level to 0. Otherwise the level is measured from the ground at the
  // centre only, so on rolling terrain the depth under each truck differs.
  setWaterLevel(waterDepth > 0.0f ? groundAt(kCentre) + waterDepth : 0.0f, true);
  for (int i = 0; i < 10; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    v.objectIndex = int16_t(i);
    // Two rows of five, 12 ft apart across and 20 ft apart along z. Truck 7, for example, has 7 %
    // 5 = 2 and 7 / 5 = 1, so it stands at x + 0, z + 20.
    v.wPos = kCentre + CVector(float(i % 5) * 12.0f - 24.0f, 0, float(i / 5) * 20.0f);
    v.wPos.y = groundAt(v.wPos) + 1.5f;
    v.visibleInView = 1;
    v.simData->bvel = CVector(0, 0, 40);
    v.simData->wvel = CVector(0, 0, 40);
    v.props->maxCorner = CVector(3, 2, 8);
    v.props->minCorner = CVector(-3, -1, -8);
    for (int w = 0; w < 4; ++w) {
      SWheelRecord& r = v.wheelRecords[w];
      // Even wheels are at +2.5 in x and odd ones at -2.5; wheels 0 and 1 are at +5 in z, 2 and 3
      // at -5. The height stays 0 until the contact point is known.
      r.offset = CVector(w % 2 == 0 ? 2.5f : -2.5f, 0, w < 2 ? 5.0f : -5.0f);
      r.radius = 1.5f;
      r.skidding = 1;
      r.skid = 1.0f;
      r.display[0] = v.wPos + r.offset;
      r.display[0].y = groundAt(r.display[0]);
      // The contact is dropped to the ground first, and only then is the offset's height worked
      // out, so that the wheel's centre sits one radius above its contact. The copy into t.ipos
      // below depends on this being done.
      r.offset.y = r.display[0].y + r.radius - v.wPos.y;
      // The previous contact lies 0.7 ft back, close to the 40 / 60 = 0.67 ft that a truck covers
      // in a frame.
      r.display[1] = r.display[0] - CVector(0, 0, 0.7f);
      tireStruct& t = v.wheel(w);
      t.ipos = r.offset;
      t.radius = r.radius;
      t.width = 1.0f;
      t.on_gnd = 1;
      t.terrainType = 200u << 16;
      t.rotationrate = 20.0f;
      t.slipRatio = 40.0f;
      t.bvel = CVector(12, 0, 40);
      t.oldpos = r.display[1];
    }
  }
}

// Moves every truck on by a frame at 40 ft/s, its wheels' contacts with it.
void moveTrucks() {
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    v.wPos.z += 40.0f * kFrame;
    // Going back 80 ft keeps the trucks near the camera however many iterations run. A full lap
    // takes about 120 frames.
    if (v.wPos.z > kCentre.z + 60.0f) v.wPos.z -= 80.0f;
    for (SWheelRecord& r : v.wheelRecords) {
      // The old contact has to be saved before the next line overwrites it. The new one keeps the
      // height found by placeTrucks(), so no ground lookup enters the timed loops.
      r.display[1] = r.display[0];
      r.display[0] = CVector(v.wPos.x + r.offset.x, r.display[0].y, v.wPos.z + r.offset.z);
    }
  }
}

void fillPuffs() {
  clearSmokePuffs();
  for (int i = 0; i < kMaxSmokePuffs; ++i) {
    // Rows of 20, 3 ft apart, with 4 ft between rows. Puff 37 is in column 17 of row 1, at x + 21,
    // z + 4.
    CVector p = kCentre + CVector(float(i % 20) * 3.0f - 30.0f, 0, float(i / 20) * 4.0f);
    p.y = groundAt(p) + 1.0f;
    spawnSmokePuff(&gSmokePuffs, p, 200u << 16);
    // Indexing by i counts on the i-th spawn into the cleared pool landing in slot i.
    gSmokePuffs.puffs[i].rate = 0.0f;  // they stay alive through the run
    gSmokePuffs.puffs[i].age = float(i % 16);
    gSmokePuffs.puffs[i].frame = i % 16;
  }
}

void SmokeUpdate(benchmark::State& state) {
  prepare();
  // The water level is global and the ripple benchmarks raise it, so it is put back here instead
  // of being left to the order of the run.
  setWaterLevel(0.0f, true);
  fillPuffs();
  const uint64_t before = allocationCount();
  for (auto _ : state) updateSmokePuffs(&gSmokePuffs, kFrame);
  finish(state, before);
  // Read after the loop, so a count below the full pool shows that puffs died during the
  // measurement.
  state.counters["puffs"] = smokePuffsInUse();
}
BENCHMARK(SmokeUpdate)->Unit(benchmark::kMicrosecond);

void SmokeDraw(benchmark::State& state) {
  prepare();
  setWaterLevel(0.0f, true);
  fillPuffs();
  const uint64_t before = allocationCount();
  for (auto _ : state) drawSmokePuffs(&gSmokePuffs);
  finish(state, before);
  state.counters["puffs"] = smokePuffsInUse();
}
BENCHMARK(SmokeDraw)->Unit(benchmark::kMicrosecond);

// Ten trucks skidding long enough to have filled every ring.
void fillSkids() {
  placeTrucks(0.0f);
  gSkid = CSkid{};
  // 200 frames carry each truck about 133 ft, which includes at least one jump back in
  // moveTrucks().
  for (int i = 0; i < 200; ++i) {
    moveTrucks();
    gSkid.update();
  }
}

void SkidUpdate(benchmark::State& state) {
  prepare();
  fillSkids();
  const uint64_t before = allocationCount();
  for (auto _ : state) {
    // The move is inside the timed loop, so its small cost is part of the reported time; without
    // it the contacts would stand still.
    moveTrucks();
    gSkid.update();
  }
  finish(state, before);
}
BENCHMARK(SkidUpdate)->Unit(benchmark::kMicrosecond);

void SkidDraw(benchmark::State& state) {
  prepare();
  fillSkids();
  const uint64_t before = allocationCount();
  for (auto _ : state) gSkid.draw();
  finish(state, before);
}
BENCHMARK(SkidDraw)->Unit(benchmark::kMicrosecond);

void fillRipples() {
  placeTrucks(2.0f);
  gRipple.clear();
  gRipple.spawnTimer = 0.0f;
  // One second of driving, to build up the wakes before the sprays are added.
  for (int i = 0; i < 60; ++i) {
    moveTrucks();
    gRipple.update(kFrame);
  }
  // Every spray slot alive, spread before the camera.
  for (int i = 0; i < kMaxWaterSprays; ++i) {
    // Rows of 32, 2 ft apart, with 3 ft between rows. The last two arguments run through all four
    // zero and nonzero pairs in every four sprays.
    gRipple.addSpray(kCentre + CVector(float(i % 32) * 2.0f - 32.0f, 0, float(i / 32) * 3.0f), CMatrix(), 20.0f,
                     i & 1, i & 2);
    gRipple.sprays[i].rate = 0.0f;  // alive through the run
  }
}

void RippleUpdate(benchmark::State& state) {
  prepare();
  fillRipples();
  const uint64_t before = allocationCount();
  for (auto _ : state) {
    moveTrucks();
    gRipple.update(kFrame);
  }
  finish(state, before);
  state.counters["sprays"] = gRipple.spraysInUse();
}
BENCHMARK(RippleUpdate)->Unit(benchmark::kMicrosecond);

void RippleDraw(benchmark::State& state) {
  prepare();
  fillRipples();
  const uint64_t before = allocationCount();
  for (auto _ : state) gRipple.draw();
  finish(state, before);
  state.counters["sprays"] = gRipple.spraysInUse();
}
BENCHMARK(RippleDraw)->Unit(benchmark::kMicrosecond);

// A particle model: a lump of eight triangles.
C3DModel* particleModel() {
  auto* m = new C3DModel;
  m->addPart("PTCLE");
  CSimpleModel& part = *m->parts[0];
  // Sizes the part for 6 vertices, one vertex list and 8 faces, so it must come before the
  // vertices and the 24 face indices are written.
  part.resize(6, 1, 8);
  SVertex* v = part.getVertexList(0);
  const float p[6][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) v[i] = SVertex{p[i][0], p[i][1], p[i][2], 0, 1, 0, 0.5f, 0.5f};
  // The first four triangles share vertex 0, the top, and the last four share vertex 1, the
  // bottom; the other four vertices form the ring between them.
  const uint16_t faces[24] = {0, 3, 2, 0, 4, 3, 0, 5, 4, 0, 2, 5, 1, 2, 3, 1, 3, 4, 1, 4, 5, 1, 5, 2};
  std::memcpy(part.faces, faces, sizeof faces);
  part.geometryChanged();
  m->computeBounds();
  return m;
}

void fillParticles() {
  CParticleManager& m = *gParticles;
  // The setup runs again on each call of a benchmark, so the manager is emptied before its models
  // and vertex buffer are replaced. They are then filled in by hand, with small generated models.
  m.kill();
  m.initialised = 1;
  m.models[0] = particleModel();
  m.models[1] = particleModel();
  m.vertices = CMini3D::alloc32(kParticleVertices);
  m.leaves = SLeafList{};
  for (int i = 0; i < kMaxParticles; ++i) {
    CVector p = kCentre + CVector(float(i % 20) * 2.0f - 20.0f, 0, float(i / 20) * 2.0f);
    p.y = groundAt(p);
    m.spawnParticle(0.05f, i % 5, p, CVector(0, 30, 2));
  }
  for (int i = 0; i < kMaxLeaves; ++i) {
    CVector p = kCentre + CVector(float(i % 10) * 2.0f - 10.0f, 0, float(i / 10) * 2.0f);
    p.y = groundAt(p) + 200.0f;
    throwLeaf(&m.leaves, p, kLeafKind, 0.0f);
  }
}

void ParticleUpdate(benchmark::State& state) {
  prepare();
  fillParticles();
  CParticleManager& m = *gParticles;
  const uint64_t before = allocationCount();
  for (auto _ : state) {
    // The particles fly again each frame so that none of them rests.
    for (CParticle& p : m.particles) {
      // Restoring state and age is timed along with the update. The leaves are not restored, so
      // their counter tells how many were left at the end.
      p.state = 1;
      p.age = 0.05f;
    }
    m.update(kFrame);
  }
  finish(state, before);
  state.counters["leaves"] = m.leaves.count;
}
BENCHMARK(ParticleUpdate)->Unit(benchmark::kMicrosecond);

void ParticleDraw(benchmark::State& state) {
  prepare();
  fillParticles();
  const uint64_t before = allocationCount();
  for (auto _ : state) gParticles->draw();
  finish(state, before);
}
BENCHMARK(ParticleDraw)->Unit(benchmark::kMicrosecond);

// 400 tiles of vegetation level 3, dense: 32 points each.
void listScrubTiles() {
  // Works together with texture 0 given to each tile below: that is the index whose scrub type is
  // set to 3.
  gTextureList.scrubTypes[0] = 3;
  gDenseScrub = 1;
  const int cx = int(kCentre.x / 32), cz = int(kCentre.z / 32);
  int n = 0;
  for (int dz = 0; dz < 20; ++dz)
    for (int dx = -10; dx < 10; ++dx) {
      // The slot wraps the tile's coordinates into a 32 by 32 cache. Tile (115, 125) gives 29 * 32
      // + 19 = 947. The block is 20 tiles each way, less than 32, so no two of its tiles share a
      // slot.
      const int tx = cx + dx, tz = cz + dz, slot = (tz & 31) * 32 + (tx & 31);
      gGround->tileAt(tx, tz).texture = 0;
      // Row in the upper bits, column in the low byte: tile (115, 125) becomes 125 * 256 + 115 =
      // 32115. The columns here run from 115 to 134, so they fit in the byte. The cache key on the
      // next line is the same number.
      gTileList[n++] = uint32_t(tz) << 8 | uint32_t(tx);
      gGroundCaches.tileKeys[slot] = tx + tz * 256;
      const CVector corner(float(tx * 32), groundAt(CVector(float(tx * 32), 0, float(tz * 32))), float(tz * 32));
      *static_cast<SVertex*>(gGroundCaches.tileVertices[slot]) = SVertex{corner.x, corner.y, corner.z, 0, 1, 0, 0, 0};
    }
  gTerrainFrame.tilesListed = n;
}

void ScrubDraw(benchmark::State& state) {
  prepare();
  setWaterLevel(0.0f, true);
  listScrubTiles();
  gGround->drawScrub();  // fills the heights once, as the first frame over the tiles does
  // Zeroed again so that the warm-up draw does not count towards the lists and triangles per draw.
  gDrawCount = SDrawCount{};
  const uint64_t before = allocationCount();
  for (auto _ : state) gGround->drawScrub();
  finish(state, before);
  // The flag is global and prepare() does not reset it, so each benchmark that lists the tiles has
  // to clear it.
  gDenseScrub = 0;
}
BENCHMARK(ScrubDraw)->Unit(benchmark::kMicrosecond);

void ScrubCrush(benchmark::State& state) {
  prepare();
  placeTrucks(0.0f);
  listScrubTiles();
  gGround->drawScrub();
  gDrawCount = SDrawCount{};
  const uint64_t before = allocationCount();
  // The trucks are not moved between iterations, so each one crushes under the same ten places.
  for (auto _ : state) gGround->crushVegetation();
  finish(state, before);
  gDenseScrub = 0;
}
BENCHMARK(ScrubCrush)->Unit(benchmark::kMicrosecond);

void PathUpdate(benchmark::State& state) {
  prepare();
  gSituation.reset(0);
  gSituation.init();
  gObjectPaths.reset();
  gObjectPaths.pathCount = kMaxObjectPaths;
  // Static, so that repeated calls of the benchmark reuse the same boxes and do not create new
  // ones each time.
  static CBox* objects[kMaxObjectPaths] = {};
  for (int k = 0; k < kMaxObjectPaths; ++k) {
    if (!objects[k]) {
      objects[k] = createBox("CNonCollide", 1);
      objects[k]->props->minCorner = CVector(-2, -1, -4);
    }
    objPathStruct& path = gObjectPaths.paths[k];
    path.pointCount = kMaxPathPoints;
    path.object = objects[k];
    for (int i = 0; i < kMaxPathPoints; ++i) {
      // Spreads the points evenly over a full circle of radius 300. With 50 points they are 7.2
      // degrees, or about 38 ft, apart, and each path is shifted 20 ft in x from the one before.
      const float a = 6.2831853f * float(i) / float(kMaxPathPoints);
      objPointStruct& p = path.points[i];
      p.wPos = kCentre + CVector(300.0f * std::cos(a) + float(k) * 20.0f, 0, 300.0f * std::sin(a));
      p.vel = 30.0f;
    }
  }
  // Measured as the path reader measures: through the section's text.
  COutStreamMemory out;
  writePaths(&gObjectPaths, &out);
  CInStreamMemory in;
  in.open(out.data(), out.size());
  char error[128];
  readPaths(&gObjectPaths, &in, error, sizeof error);
  // The pointers are set again after the read, so that the timed updates work on the boxes made
  // above.
  for (int k = 0; k < kMaxObjectPaths; ++k) gObjectPaths.paths[k].object = objects[k];
  const uint64_t before = allocationCount();
  for (auto _ : state) gObjectPaths.update(kFrame);
  finish(state, before);
}
BENCHMARK(PathUpdate)->Unit(benchmark::kMicrosecond);

void TreeSway(benchmark::State& state) {
  prepare();
  const uint64_t before = allocationCount();
  int64_t released = 0;
  for (auto _ : state) {
    // Swaying changes the trees, so each iteration starts from fresh ones with the clock stopped.
    // The allocation counter does not stop with the clock and covers this setup too.
    state.PauseTiming();
    // 128 fresh knocks, each a slot of its own in the active list.
    gSimList.treeCount = kMaxSimTrees;
    for (int i = 0; i < kMaxSimTrees; ++i) {
      SSimTree& t = gSimList.trees[i];
      t = SSimTree{};
      t.inUse = 1;
      t.meshRow = 8;
      t.meshColumn = 8;
      // Even trees start in state 2 and odd ones in state 1, so both are measured in equal number.
      t.state = i % 2 ? 1 : 2;
      t.tilt = 0.1f;
      t.knockVelocity = CVector(30, 0, 20);
      t.pivotHeight = -5.0f;
      t.life = 1 << 20;
      gSimList.treeList[i] = &t;
    }
    state.ResumeTiming();
    for (int i = 0; i < kMaxSimTrees; ++i) released += swaySimTree(gSimList, gSimList.treeList[i]);
  }
  finish(state, before);
  state.counters["released/frame"] = double(released) / double(state.iterations());
  // Empties the shared list, so that code run later does not find these trees in it.
  gSimList.treeCount = 0;
}
BENCHMARK(TreeSway)->Unit(benchmark::kMicrosecond);

}  // namespace
