// The cost of the flocking birds and of the rear-view mirror, drawn into a
// recording driver of the benchmark's own that only counts what it
// receives: the world code's own cost.
//
// FlockStep: one race frame (1/30 s) of the four flocks of eight birds over
// rolling terrain, with ten trucks about, in each flock mode (argument).
// FlockDraw: the 32 birds of an 8-frame bird model in view.
// MirrorDraw: one frame of the rear-view mirror over the rolling terrain
// with ten trucks in the situation.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"
#include "foundation/config/settings.h"
#include "foundation/system/random_number.h"
#include "race/race_hooks.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/screen.h"
#include "render/simple_model.h"
#include "sim/vehicle.h"
#include "scene/ai_life.h"
#include "world/ground.h"
#include "scene/mirror.h"
#include "world/situation.h"
#include "scene/view.h"

namespace {

void installDriver() {
  installCountingDriver();
  CMini3D::init();
  CMini3D::setViewport(0, 0, 639, 479);
  CMini3D::setZoom(1.0f);
  CMini3D::setNearFar(1.0f, 8192.0f);
  gDrawCount = SDrawCount{};
}

void removeDriver() {
  CMini3D::kill();
  removeCountingDriver();
}

void report(benchmark::State& state) {
  state.counters["lists/draw"] = double(gDrawCount.lists) / double(state.iterations());
  state.counters["triangles/draw"] = double(gDrawCount.triangles) / double(state.iterations());
}

// A bird of 7 vertices and 10 triangles in 8 frames, as the sample's.
C3DModel* makeBirdModel() {
  auto* model = new C3DModel();
  model->addPart("BIRD");
  CSimpleModel& part = *model->parts[0];
  part.resize(7, 8, 10);
  for (int f = 0; f < 8; ++f) {
    SVertex* v = part.getVertexList(f);
    const float tip = float(f - 4) * 0.3f;
    const float p[7][3] = {{0, 0, 1.2f},      {0, 0.1f, -1},    {-0.3f, 0.1f, 0.2f}, {0.3f, 0.1f, 0.2f},
                           {0, -0.25f, 0.1f}, {-2, tip, -0.1f}, {2, tip, -0.1f}};
    for (int i = 0; i < 7; ++i) v[i] = SVertex{p[i][0], p[i][1], p[i][2], 0, 1, 0, 0.5f, 0.5f};
  }
  const uint16_t faces[30] = {0, 3, 2, 2, 3, 1, 0, 2, 4, 0, 4, 3, 2, 1, 4, 3, 4, 1, 2, 0, 5, 2, 5, 0, 3, 6, 0, 3, 0, 6};
  for (int i = 0; i < 30; ++i) part.faces[i] = faces[i];
  part.geometryChanged();
  model->computeBounds();
  return model;
}

// Ten trucks spread round the flocks' area; three checkpoints.
void prepareLevel() {
  prepareRollingTerrain();
  checkpointCount = 3;
  for (int i = 0; i < 3; ++i) gSituation.checkpoints[i].wPos = CVector(4000.0f + 60.0f * i, 0, 4000.0f);
  gSituation.vehicleCount = kMaxVehicles;
  for (int v = 0; v < kMaxVehicles; ++v) {
    CVehicle& truck = gSituation.vehicles[v];
    truck.wPos = CVector(3950.0f + 15.0f * v, 0.0f, 3990.0f + 5.0f * v);
    truck.wPos.y = gGround->groundHeight(truck.wPos) + 2.0f;
    truck.orientation.setAngles(CVector(0, 0.3f * v, 0));
    truck.localPlayer = v == 0 ? 0 : -1;
  }
}

void leaveLevel() {
  gSituation.vehicleCount = 0;
  checkpointCount = 0;
}

void FlockStep(benchmark::State& state) {
  prepareLevel();
  seedRandomNumbers(1);
  gAILife.birdModel = makeBirdModel();
  for (CBoidGroup& flock : gAILife.groups) flock.setup();
  for (CBoidGroup& flock : gAILife.groups) {
    flock.drawn = 1;
    flock.mode = int(state.range(0));
    flock.modeTime = 1.0e9f;
  }
  for (auto _ : state) gAILife.simulate(1.0f / 30.0f);
  gAILife.releaseModel();
  leaveLevel();
}
BENCHMARK(FlockStep)->DenseRange(2, 4);

void FlockDraw(benchmark::State& state) {
  installDriver();
  gAILife.birdModel = makeBirdModel();
  checkpointCount = 3;
  CMini3D::setCameraPosition(CVector(0, 0, 0));
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  for (int g = 0; g < kBoidGroupCount; ++g)
    for (int b = 0; b < kBoidsPerGroup; ++b) {
      CBoid& bird = gAILife.groups[g].boids[b];
      bird.position = CVector(float(b) * 6.0f - 21.0f, float(g) * 6.0f - 9.0f, 60.0f);
      bird.setAngles(CVector(0, 0.5f * b, 0));
      bird.flapPhase = float(b);
    }
  for (auto _ : state) gAILife.draw();
  report(state);
  gAILife.releaseModel();
  checkpointCount = 0;
  removeDriver();
}
BENCHMARK(FlockDraw);

void MirrorDraw(benchmark::State& state) {
  installDriver();
  prepareLevel();
  gScreenWidth = 640;
  gScreenHeight = 480;
  rearViewFlag = 1;
  bigVisFlag = 1;
  gMirror->enable(0);
  initViewState(gMainView);
  gCurrentView = &gMainView;
  for (auto _ : state) drawMirrors(gMirror);
  report(state);
  gCurrentView = nullptr;
  gMirror->disable(0);
  leaveLevel();
  removeDriver();
}
BENCHMARK(MirrorDraw);

}  // namespace
