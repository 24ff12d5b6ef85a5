// The display list and the situation loader: µs to build and sort the list
// of one view over 3000 objects (2800 static spread over the world, 200
// moving), the same with more than 400 candidates in view (the list fills
// up), and µs to load the sample level from its situation file and from its
// light level, with the level set-up (level file, terrain, models, lists).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/config/settings.h"
#include "platform/platform.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "scene/display_list.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

namespace fs = std::filesystem;

float unit(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return float(seed >> 8) / float(1 << 24);
}

void lookFrom(const CVector& camera, float heading) {
  CMini3D::setViewport(0, 0, 639, 479);
  CMini3D::setZoom(1.0f);
  CMini3D::setNearFar(1.0f, 20000.0f);
  CMini3D::setCameraPosition(camera);
  CMini3D::setCameraMatrix(CVector(0, heading, 0));
}

// 3000 objects: `statics` static ones, the rest moving; `nearby` of them
// (static first) packed in the 60-degree wedge ahead of a camera at the
// world's centre looking along +z, the others anywhere in the world.
void startWorld() {
  static bool started = false;
  if (started) return;
  started = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);  // the loading steps' trace
  gGround->init();
  gSituation.init();
}

void makeObjects(int statics, int nearby) {
  startWorld();
  gSituation.reset(0);
  uint32_t seed = 7;
  for (int i = 0; i < kMaxBoxes; ++i) {
    CBox* o = createBox("CCollide", 0);
    o->setName("thing.smf");  // one shared set: 10 feet of reach, a box of 10 feet
    o->props->boundRadius = 10.0f;
    o->props->minCorner = CVector(-5, -5, -5);
    o->props->maxCorner = CVector(5, 5, 5);
    o->mass = i < statics ? 0.0f : 10.0f;
    if (i < nearby) {
      const float z = 50.0f + 900.0f * unit(seed);
      o->wPos = CVector(4096.0f + (unit(seed) - 0.5f) * z, 10.0f, 4096.0f + z);
    } else {
      o->wPos = CVector(unit(seed) * kWorldSize, 10.0f, unit(seed) * kWorldSize);
    }
    o->objectIndex = int16_t(i);
    gSituation.boxes[gSituation.boxCount++] = o;
  }
  bigVisFlag = 1;
  gBigObjectVis = 32.0f;  // a view range of 1024 feet
  gDisplayList.buildGrid();
  lookFrom(CVector(4096, 12, 4096), 0.0f);
}

void runBuildAndSort(benchmark::State& state) {
  int entries = 0;
  for (auto _ : state) {
    gDisplayList.build();
    gDisplayList.sort();
    entries = gDisplayList.count;
    benchmark::DoNotOptimize(gDisplayList.order[0]);
  }
  state.counters["entries"] = entries;
}

void BM_DisplayListScatteredObjects(benchmark::State& state) {
  makeObjects(2800, 0);
  runBuildAndSort(state);
}
BENCHMARK(BM_DisplayListScatteredObjects)->Unit(benchmark::kMicrosecond);

void BM_DisplayListMoreThanFourHundredInView(benchmark::State& state) {
  makeObjects(2800, 1200);
  runBuildAndSort(state);
}
BENCHMARK(BM_DisplayListMoreThanFourHundredInView)->Unit(benchmark::kMicrosecond);

// The sample level, written once by its maker (beside this program) into a
// temporary install that the process then runs in.
bool enterSampleInstall() {
  static int ready = -1;
  if (ready >= 0) return ready == 1;
  const fs::path folder = fs::temp_directory_path() / ("dc_situation_bench_" + std::to_string(std::rand()));
  const std::string self = plat::executablePath();
  const std::string tool = self.substr(0, self.find_last_of('/')) + "/make_sample_level";
  const std::string command = tool + " '" + folder.string() + "' >/dev/null";
  ready = std::system(command.c_str()) == 0 ? 1 : 0;
  if (ready) fs::current_path(folder);
  gRace.init();
  return ready == 1;
}

void loadSample(benchmark::State& state, const char* name) {
  if (!enterSampleInstall()) {
    state.SkipWithError("make_sample_level failed");
    return;
  }
  startWorld();
  for (auto _ : state) gSituation.load(name, 1);
  state.counters["objects"] = gSituation.boxCount;
}

void BM_LoadSampleSituation(benchmark::State& state) { loadSample(state, "sample.sit"); }
BENCHMARK(BM_LoadSampleSituation)->Unit(benchmark::kMicrosecond);

void BM_LoadSampleLightLevel(benchmark::State& state) { loadSample(state, "sample.lte"); }
BENCHMARK(BM_LoadSampleLightLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
