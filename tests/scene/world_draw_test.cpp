// The world's draw passes and what they derive: the terrain draw against a
// recording driver (texture runs, batches within their limits, the mesh
// cache), the weather's fog tables, the tide, the camera modes' placement
// with the world's wrap and the ground clearance, and the vegetation file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "render/mini3d_recording_driver.h"
#include "render/model_writer.h"
#include "world/course.h"
#include "render/texture_cache.h"
#include "render/texture_list.h"
#include "sim/vehicle.h"
#include "scene/ground_draw_internal.h"
#include "world/vegetation.h"
#include "scene/view.h"
#include "support/scoped_message_table.h"
#include "support/fixture_art.h"
#include "support/temp_dir.h"
#include "world/race_state.h"
#include "world/water.h"
#include "world/weather.h"
#include "world/world_test_support.h"

namespace {

// A folder to run in whose "models" holds a small tree model (one triangle
// 4 ft wide and 6 ft high) under each name the trees are set up with.
class TreeModelFolder {
 public:
  explicit TreeModelFolder(std::initializer_list<const char*> names) : inDir(dir.path()) {
    SMeshDescription mesh;
    mesh.vertices = {{-2, 0, 0, 0, 0, 1, 0, 1}, {2, 0, 0, 0, 0, 1, 1, 1}, {0, 6, 0, 0, 0, 1, 0.5f, 0}};
    mesh.faces = {0, 1, 2};
    for (const char* name : names) dir.write(std::string("models/") + name, writeMultiPartText({mesh}));
    // The models' texture and the pictures of the far trees and the scrub.
    for (const char* name : {"art/BBWHITE.RAW", "art/deftree4.raw", "art/defscrub.raw"})
      writeFlatPicture(dir.file(name), 64, 0x608040);
  }

 private:
  TempDir dir;
  ScopedCurrentFolder inDir;
};

TEST(TerrainDrawLife, TheTerrainsStartReservesTheDrawsBlocks) {
  gGround->init();
  for (void* block : gGroundCaches.blocks) EXPECT_NE(block, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(gGroundCaches.tileVertices[2]) - static_cast<uint8_t*>(gGroundCaches.blocks[3]),
            2 * 25 * 32);
  gGround->kill();
  for (void* block : gGroundCaches.blocks) EXPECT_EQ(block, nullptr);
  EXPECT_EQ(gGroundCaches.tileVertices[2], nullptr);
}

// ---------------------------------------------------------------- terrain draw

// Flat terrain at 20 ft whose tiles take one of three textures in bands of
// eight columns, seen by a camera 30 ft up looking along +z with the
// followed vehicle under it.
class TerrainDraw : public Mini3DTest {
 protected:
  void SetUp() override {
    Mini3DTest::SetUp();
    gGround->init();
    setWaterLevel(0.0f, true);
    gSituation.version = 3;
    gTextureList.count = 3;
    for (int z = 0; z < kGroundTiles; ++z)
      for (int x = 0; x < kGroundTiles; ++x) {
        SGroundTile& t = gGround->tileAt(x, z);
        for (uint16_t& h : t.heights) h = 20 * 32;
        t.texture = uint16_t((x / 8) % 3);
      }
    installDriver(kRecordPolyList | kRecordState);
    standardView();
    CMini3D::setNearFar(1.0f, 8192.0f);
    initViewState(gMainView);
    gMainView.mode = kViewChaseNear;
    gMainView.vehicle = &gSituation.vehicles[0];
    gCurrentView = &gMainView;
    place(CVector(4100.0f, 50.0f, 4000.0f));
  }
  void TearDown() override {
    gCurrentView = &gMainView;
    gMainView.vehicle = nullptr;
    gTextureList.count = 0;
    gGround->kill();
    Mini3DTest::TearDown();
  }
  static void place(const CVector& camera) {
    gSituation.vehicles[0].wPos = CVector(camera.x, 20.0f, camera.z);
    CMini3D::setCameraPosition(camera);
    CMini3D::setCameraMatrix(CVector(0.2f, 0.0f, 0.0f));
  }
  static int lists() { return gRecorder.count("APIDLLpolyList"); }
};

TEST_F(TerrainDraw, DrawsEachTextureOnceInBatchesThatStayWithinTheirLimits) {
  const int saved = bigVisFlag;
  bigVisFlag = 0;
  gGround->drawTerrain();
  bigVisFlag = saved;
  const int tiles = gTerrainFrame.tilesListed;
  ASSERT_GT(tiles, 100);
  EXPECT_GT(gTerrainFrame.nearTiles, 0);
  // Three textures in view: at least one list each, and no more lists than
  // the texture runs plus the batches their triangles need.
  const int maxTriangles = tiles * kCacheTriangles;
  EXPECT_GE(lists(), 3);
  EXPECT_LE(lists(), 3 + maxTriangles / (kTerrainBatchLimit - kCacheTriangles) + 1);
  EXPECT_LT(gRecorder.largestList, kTerrainBatchLimit);
  EXPECT_EQ(gRecorder.indexOutside, 0);
  // The list runs from the highest key (drawn texture, then row and column) down, each tile once.
  for (int i = 1; i < tiles; ++i) EXPECT_GT(gTileList[i - 1], gTileList[i]) << "entry " << i;
}

TEST_F(TerrainDraw, TheSecondFrameFromTheSameCameraBuildsNoMesh) {
  // A window narrower than the cache's 32 x 32 slots, so no two tiles in
  // view share a slot.
  const int saved = bigVisFlag;
  bigVisFlag = 0;
  gGround->setVisibleTiles(10);
  gGround->drawTerrain();
  EXPECT_GT(gTerrainFrame.meshesBuilt, 0);
  const int first = lists();
  gRecorder = SDriverRecorder{};
  gGround->drawTerrain();
  EXPECT_EQ(gTerrainFrame.meshesBuilt, 0);
  EXPECT_EQ(lists(), first);
  // Moving the vehicle on by one tile rebuilds only the tiles whose level
  // of detail changed and their neighbours, not the whole window.
  place(CVector(4132.0f, 50.0f, 4000.0f));
  gGround->drawTerrain();
  EXPECT_GT(gTerrainFrame.meshesBuilt, 0);
  EXPECT_LT(gTerrainFrame.meshesBuilt, gTerrainFrame.tilesListed / 2);
  bigVisFlag = saved;
}

TEST_F(TerrainDraw, TheCachedMeshOfATileComesOutAsBuilt) {
  gGround->drawTerrain();
  const int vx = int(4100.0f / 32.0f), vz = int(4000.0f / 32.0f);
  SVertex vertices[kCacheVertices];
  uint16_t indices[kCacheTriangles * 3];
  int vertexCount = 0, triangleCount = 0;
  ASSERT_EQ(gGround->getCachedTileMesh(vx, vz + 2, vertices, &vertexCount, indices, &triangleCount), 1);
  // A near tile: 5 x 5 vertices 8 ft apart at the terrain's height, 32 triangles.
  EXPECT_EQ(vertexCount, 25);
  EXPECT_EQ(triangleCount, 32);
  EXPECT_FLOAT_EQ(vertices[0].x, float(vx * 32));
  EXPECT_FLOAT_EQ(vertices[24].z, float((vz + 2) * 32 + 32));
  for (const SVertex& v : vertices) EXPECT_FLOAT_EQ(v.y, 20.0f);
  for (int i = 0; i < triangleCount * 3; ++i) EXPECT_LT(indices[i], vertexCount);
  // A tile far behind the camera was never built.
  EXPECT_EQ(gGround->getCachedTileMesh(vx, vz - 60, vertices, &vertexCount, indices, &triangleCount), 0);
}

// The draw selects each run's texture from the level's texture list, which
// stops the program for an index the list does not hold.
TEST_F(TerrainDraw, ATileWhoseTextureTheListDoesNotHoldStopsTheDraw) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int z = 120; z < 150; ++z)
    for (int x = 110; x < 150; ++x) {
      gGround->tileAt(x, z).texture = 5;
      gGround->tileAt(x, z).shadowTexture = kNoShadowTexture;
    }
  EXPECT_EXIT(gGround->drawTerrain(), testing::ExitedWithCode(1),
              "CTextureList::select - invalid index 5, count = 3");
}

// A level whose texture list names no texture: loading puts texture 0 on
// every tile (and says so); drawing it stops the program.
TEST_F(TerrainDraw, ALevelWithAnEmptyTextureListStopsWhenDrawn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TerrainFolder folder;
  folder.writeTextureList("level.tex", {});
  folder.write("level.raw", tileWords([](int, int) { return 20 * 32; }));
  folder.write("level.clr", tileWords([](int x, int) { return x % 3; }));
  char error[256] = "";
  ASSERT_TRUE(gGround->tryLoad("level.raw", error, sizeof error)) << error;
  ASSERT_EQ(gTextureList.count, 0);
  EXPECT_EXIT(gGround->drawTerrain(), testing::ExitedWithCode(1),
              "CTextureList::select - invalid index 0, count = 0");
}

TEST_F(TerrainDraw, BlimpCamDrawsNoTile) {
  gMainView.mode = kViewBlimpCam;
  gGround->drawTerrain();
  EXPECT_EQ(gTerrainFrame.tilesListed, 0);
  EXPECT_EQ(gTerrainFrame.meshesBuilt, 0);
}

// A driver that keeps no record (so the test can count the draw's own
// allocations): list calls, the largest list, indices outside their list.
struct SCountingDriver {
  int lists = 0, largest = 0, outside = 0;
};
SCountingDriver gCounting;
void countList(int32_t n, const uint16_t* idx, int32_t t) {
  ++gCounting.lists;
  gCounting.largest = std::max({gCounting.largest, int(n), int(t)});
  for (int i = 0; i < t * 3; ++i) gCounting.outside += idx[i] >= n;
}
int32_t countPolyList(const SVertex*, int32_t n, const uint16_t* idx, int32_t t, uint32_t) {
  countList(n, idx, t);
  return 1;
}
int32_t countPolyListD3DL(const SLitVertex*, int32_t n, const uint16_t* idx, int32_t t, uint32_t) {
  countList(n, idx, t);
  return 1;
}

// Allocations seen through the sanitizer's allocator hooks, when the test
// runs under a sanitizer.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*)) __attribute__((weak));
std::atomic<bool> gCountAllocations{false};
std::atomic<int> gAllocations{0};
void onAllocation(const volatile void*, size_t) {
  if (gCountAllocations) ++gAllocations;
}
void onFree(const volatile void*) {}

TEST_F(TerrainDraw, AWarmFrameAndATileCrossingAllocateNothingAndKeepTheirBatches) {
  if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "allocations are counted under a sanitizer";
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree) != 0;
  ASSERT_TRUE(hooked);
  gDriverTable = SDriverTable{};
  gDriverTable.APIDLLpolyList = countPolyList;
  gDriverTable.APIDLLpolyListD3DL = countPolyListD3DL;
  gDriverActive = 1;
  gCounting = SCountingDriver{};
  gGround->drawTerrain();  // the first frame builds the cache
  gAllocations = 0;
  gCountAllocations = true;
  gGround->drawTerrain();
  const int warm = gAllocations;
  for (int step = 1; step <= 4; ++step) {  // across four tiles
    place(CVector(4100.0f + 32.0f * float(step), 50.0f, 4000.0f + 16.0f * float(step)));
    gGround->drawTerrain();
  }
  gCountAllocations = false;
  EXPECT_EQ(warm, 0);
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_GT(gTerrainFrame.meshesBuilt, 0);
  EXPECT_GT(gCounting.lists, 0);
  EXPECT_LT(gCounting.largest, kTerrainBatchLimit);
  EXPECT_EQ(gCounting.outside, 0);
}

TEST_F(TerrainDraw, TheWidestViewStaysWithinTheTileListAndTheClipGrid) {
  // The largest window the draw accepts, looking straight down from high up
  // at every heading and from every corner of the world.
  const int savedBigVis = bigVisFlag;
  bigVisFlag = 0;  // the background pass would narrow the window
  gGround->setVisibleTiles(1000);
  for (const CVector& camera : {CVector(1.0f, 3000.0f, 1.0f), CVector(8190.0f, 3000.0f, 8190.0f),
                                CVector(4096.0f, 25.0f, 8191.0f)})
    for (float heading : {0.0f, 0.8f, 2.4f, 4.0f}) {
      SCOPED_TRACE(std::to_string(camera.x) + "/" + std::to_string(heading));
      gRecorder = SDriverRecorder{};
      gSituation.vehicles[0].wPos = CVector(camera.x, 20.0f, camera.z);
      CMini3D::setCameraPosition(camera);
      CMini3D::setCameraMatrix(CVector(camera.y > 100.0f ? 1.5f : 0.1f, heading, 0.0f));
      gGround->drawTerrain();
      EXPECT_LE(gTerrainFrame.tilesListed, kMaxTileList);
      EXPECT_LE(gTerrainFrame.nearTiles, kMaxNearTiles);
      EXPECT_LT(gRecorder.largestList, kTerrainBatchLimit);
      EXPECT_EQ(gRecorder.indexOutside, 0);
    }
  bigVisFlag = savedBigVis;
}

// A camera that follows a truck to a place no file may give (a replay of
// 1e30 feet, say) finds nothing of the world to draw there, and the draw
// passes turn none of its coordinates into a number out of range.
TEST_F(TerrainDraw, ACameraFarBeyondTheWorldDrawsNoTree) {
  const uint8_t savedClassic = gGround->classicWater;
  const int savedBump = useBumpMappedWater;
  gGround->classicWater = 0;  // the configured water: its specular sheet fades with the camera's height
  useBumpMappedWater = 1;
  setWaterLevel(17.0f, true);
  const int savedVehicles = gSituation.vehicleCount;
  gSituation.vehicleCount = 1;  // the followed truck, under the camera
  for (const CVector& camera : {CVector(1e30f, 1e30f, -1e30f), CVector(4100.0f, 3e38f, 4000.0f),
                                CVector(-3e38f, 50.0f, 3e38f)}) {
    SCOPED_TRACE(testing::Message() << camera.x << "," << camera.y << "," << camera.z);
    place(camera);
    gGround->drawTerrain();
    gGround->drawWater();
    gGround->drawNearby(0);
    gGround->drawTrees(0);
    gGround->crushVegetation();
    EXPECT_EQ(gGround->getDrawnTreeCount(), 0);
  }
  gSituation.vehicleCount = savedVehicles;
  setWaterLevel(0.0f, true);
  gGround->classicWater = savedClassic;
  useBumpMappedWater = savedBump;
}

// Trees 460 ft ahead of a level camera fade in (alpha 95 of 255) and go to
// the second batch: a fading quad is dropped, with its tree, only when more
// than 496 vertices already wait there. So 125 of 130 such trees are drawn
// (500 vertices), each with its near model listed; the last five are not.
TEST_F(TerrainDraw, AFadingBillboardIsDroppedOnlyWhenMoreThan496VerticesWait) {
  const TreeModelFolder models{"deftree.smf"};
  initTexture(64);
  resetTreeSettings();
  CMini3D::setCameraMatrix(CVector(0.0f, 0.0f, 0.0f));
  const int savedBigVis = bigVisFlag;
  bigVisFlag = 0;
  auto fill = [](STreeGrid& grid, int count, float x0, float step) {
    grid.count = count;
    for (int i = 0; i < count; ++i) {
      grid.positions[i] = CVector(x0 + step * float(i), 20.0f, 4460.0f);
      grid.headings[i] = 0;
    }
  };
  fill(gTreeGrids[8][8], 100, 4100.0f, 2.0f);  // x 4100..4298
  fill(gTreeGrids[8][7], 30, 4090.0f, -2.0f);  // x 4032..4090
  gGround->setupTrees();
  gRecorder = SDriverRecorder{};
  gGround->drawTrees(0);
  EXPECT_EQ(gRecorder.lastListVertexCount, 500) << "the fading batch, drawn last";
  EXPECT_EQ(gRecorder.lastListTriangles, 250);
  EXPECT_EQ(gGround->getDrawnTreeCount(), 125) << "a dropped quad takes its tree's near model with it";
  gTreeGrids[8][8].count = gTreeGrids[8][7].count = 0;
  gGround->setupTrees();
  bigVisFlag = savedBigVis;
  killTexture();
}

// The configured water's draw moves the tide by the frame time over the
// tide period in every view of a race frame, the mirror's too; its
// animation (a frame per 3100/65536 s) only once a frame, in the main view;
// outside race frames the tide stands.
TEST_F(TerrainDraw, TheTideRunsInEveryViewOfARaceFrameTheAnimationOnceAFrame) {
  struct Case {
    int32_t realTime, secondaryView;
    int32_t tidePhase, animationFrame;
  } cases[] = {
      {1, 0, 4096 / 4, 1},
      {1, 1, 4096 / 4, 0},
      {0, 0, 0, 1},
      {0, 1, 0, 0},
  };
  const uint8_t savedClassic = gGround->classicWater;
  gGround->classicWater = 0;
  gFrameTime = 4096;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "race frame " << c.realTime << ", secondary view " << c.secondaryView);
    resetWater();
    setWaterLevel(17.0f, true);
    setWaterTidePeriod(4);
    gRealTimeFlag = c.realTime;
    gDrawingSecondaryView = c.secondaryView;
    gGround->drawWater();
    EXPECT_EQ(waterMotion().tidePhase, c.tidePhase);
    EXPECT_EQ(waterMotion().frame, c.animationFrame);
    EXPECT_EQ(getWaterLevel() > 17.0f, c.tidePhase > 0) << "the tide rises from its base level";
  }
  gRealTimeFlag = 0;
  gDrawingSecondaryView = 0;
  gFrameTime = 0;
  resetWater();
  setWaterLevel(0.0f, true);
  gGround->classicWater = savedClassic;
}

// The level of detail of a tile comes from its distance in tiles from the
// followed vehicle, taken the short way round the world: near (2) below 5
// tiles, middle (1) below 10, far (0) beyond; an old situation draws every
// tile far.
TEST_F(TerrainDraw, ATilesLevelOfDetailIsItsDistanceFromTheFollowedVehicle) {
  struct Case {
    const char* what;
    float cameraX;
    int version, vehicleX, vehicleZ, tileX, tileZ, lod;
  } cases[] = {
      {"(3, 3) tiles away", 4100.0f, 3, 125, 132, 128, 135, 2},
      {"(4, 3): 25 is not below 25", 4100.0f, 3, 124, 132, 128, 135, 1},
      {"9 tiles away", 4100.0f, 3, 119, 135, 128, 135, 1},
      {"10 tiles away", 4100.0f, 3, 118, 135, 128, 135, 0},
      {"vehicle on tile 255, tile 1: 2 tiles", 48.0f, 3, 255, 135, 1, 135, 2},
      {"situation version 2", 4100.0f, 2, 125, 132, 128, 135, 0},
  };
  const int32_t savedVersion = gSituation.version;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSituation.version = c.version;
    place(CVector(c.cameraX, 50.0f, 4000.0f));
    gSituation.vehicles[0].wPos = CVector(float(c.vehicleX) * 32.0f + 16.0f, 20.0f, float(c.vehicleZ) * 32.0f + 16.0f);
    gGround->tileAt(c.tileX, c.tileZ).lod = 7;
    gGround->drawTerrain();
    EXPECT_EQ(gGround->tileAt(c.tileX, c.tileZ).lod, c.lod);
    if (c.version < 3) {
      EXPECT_EQ(gTerrainFrame.nearTiles, 0);
    }
  }
  gSituation.version = savedVersion;
}

// The texture clamps a terrain draw leaves with the driver, in call order.
std::vector<std::array<int32_t, 3>> gClampCalls;
int32_t recordClamp(int32_t u, int32_t v, int32_t slot) {
  gClampCalls.push_back({u, v, slot});
  return 1;
}

// The detail pass runs whenever the driver, the setting, a detail texture
// and the camera allow it, also for an old situation whose tiles are all
// far (so it draws no tile): the texture wrapping it turns on is what the
// passes after the terrain find.
TEST_F(TerrainDraw, TheDetailPassSetsWrappingForEverySituationVersion) {
  struct Case {
    const char* what;
    int version, detail, mode;
    std::vector<std::array<int32_t, 3>> clamps;
  } cases[] = {
      {"version 3", 3, 1, kViewChaseNear, {{1, 1, 0}, {0, 0, 0}}},
      {"version 2", 2, 1, kViewChaseNear, {{1, 1, 0}, {0, 0, 0}}},
      {"version 1", 1, 1, kViewChaseNear, {{1, 1, 0}, {0, 0, 0}}},
      {"version 2 without the detail setting", 2, 0, kViewChaseNear, {{1, 1, 0}}},
      {"version 2 from Sky Cam", 2, 1, kViewSkyCam, {{1, 1, 0}}},
  };
  const int32_t savedVersion = gSituation.version;
  const int savedDetail = drawDetailTexture;
  gDriverTable.APIDLLsetTextureClamp = recordClamp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSituation.version = c.version;
    drawDetailTexture = c.detail;
    gMainView.mode = c.mode;
    gClampCalls.clear();
    gGround->drawTerrain();
    EXPECT_EQ(gClampCalls, c.clamps);
    if (c.version < 3) {
      EXPECT_EQ(gTerrainFrame.nearTiles, 0);
    }
  }
  gSituation.version = savedVersion;
  drawDetailTexture = savedDetail;
  gMainView.mode = kViewChaseNear;
}

// A shared edge is split alike from both sides: a far tile next to a middle
// one adds the edge's midpoint, a middle tile next to a near one its two
// quarter points; a near tile is the same 5 x 5 mesh whatever its neighbours.
TEST_F(TerrainDraw, ATileMeshSplitsTheEdgesItSharesWithFinerTiles) {
  const int vx = 128, vz = 143;  // the followed vehicle, 18 tiles ahead of the camera
  gSituation.vehicles[0].wPos = CVector(float(vx) * 32.0f + 16.0f, 20.0f, float(vz) * 32.0f + 16.0f);
  gGround->drawTerrain();
  struct Case {
    const char* what;
    int tileX, tileZ, vertices, triangles;
  } cases[] = {
      {"far, its high-x neighbour middle", vx - 10, vz, 6, 5},
      {"middle, its high-x neighbour near", vx - 5, vz, 11, 10},
      {"near", vx, vz, 25, 32},
      {"far among far tiles", vx, vz - 11, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SVertex vertices[kCacheVertices];
    uint16_t indices[kCacheTriangles * 3];
    int vertexCount = 0, triangleCount = 0;
    ASSERT_EQ(gGround->getCachedTileMesh(c.tileX, c.tileZ, vertices, &vertexCount, indices, &triangleCount), 1);
    EXPECT_EQ(vertexCount, c.vertices);
    EXPECT_EQ(triangleCount, c.triangles);
    for (int i = 0; i < triangleCount * 3; ++i) EXPECT_LT(indices[i], vertexCount);
  }
  // The far tile's extra vertices: the centre, then the midpoint of its high-x edge.
  SVertex far[kCacheVertices];
  int n = 0, t = 0;
  uint16_t indices[kCacheTriangles * 3];
  ASSERT_EQ(gGround->getCachedTileMesh(vx - 10, vz, far, &n, indices, &t), 1);
  EXPECT_FLOAT_EQ(far[4].x, float(vx - 10) * 32.0f + 16.0f);
  EXPECT_FLOAT_EQ(far[4].z, float(vz) * 32.0f + 16.0f);
  EXPECT_FLOAT_EQ(far[5].x, float(vx - 10) * 32.0f + 32.0f);
  EXPECT_FLOAT_EQ(far[5].z, float(vz) * 32.0f + 16.0f);
}


// Situations of versions 1 and 2 place each tile's texture by its corners in
// texels of a 256-texel side: barely inset when the selected texture is 256
// texels wide, otherwise 2 texels (version 1) or 8 texels (version 2) in from
// every edge, whatever the texture's real side.
TEST_F(TerrainDraw, OlderSituationsInsetTheTileCornersByTheSelectedTexturesSide) {
  TempDir dir;
  ScopedCurrentFolder inDir(dir.path());
  writeFlatPicture(dir.file("art/TILE64.RAW"), 64, 0x806040);
  writeFlatPicture(dir.file("art/TILE256.RAW"), 256, 0x806040);
  initTexture(64);
  struct Case {
    const char* texture;
    int version, side;
    float lo, hi;
  } cases[] = {
      {"TILE64.RAW", 1, 64, 2.0f / 256.0f, 254.0f / 256.0f},
      {"TILE64.RAW", 2, 64, 8.0f / 256.0f, 248.0f / 256.0f},
      {"TILE256.RAW", 1, 256, 0.025f / 256.0f, 255.975f / 256.0f},
      {"TILE256.RAW", 2, 256, 0.025f / 256.0f, 255.975f / 256.0f},
  };
  const int32_t savedVersion = gSituation.version;
  // The detail pass, which selects its own texture after the tiles, is off:
  // the selected texture's side read below is the tiles'.
  const int savedDetail = drawDetailTexture;
  drawDetailTexture = 0;
  const int tx = 128, tz = 133;  // a far tile ahead of the camera
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.texture) + " version " + std::to_string(c.version));
    gTextureList.count = 1;
    gTextureList.entries[0] = SCompactTextureRef{};
    gTextureList.entries[0].kind = kTextureRefKind;
    std::snprintf(gTextureList.entries[0].name, sizeof gTextureList.entries[0].name, "%s", c.texture);
    for (int z = 0; z < kGroundTiles; ++z)
      for (int x = 0; x < kGroundTiles; ++x) gGround->tileAt(x, z).texture = 0;
    gSituation.version = c.version;
    std::fill(std::begin(gGroundCaches.tileKeys), std::end(gGroundCaches.tileKeys), -1);
    gGround->drawTerrain();
    ASSERT_EQ(gTextureSize, c.side);
    SVertex vertices[kCacheVertices];
    uint16_t indices[kCacheTriangles * 3];
    int vertexCount = 0, triangleCount = 0;
    ASSERT_EQ(gGround->getCachedTileMesh(tx, tz, vertices, &vertexCount, indices, &triangleCount), 1);
    const float x0 = float(tx * 32), z0 = float(tz * 32);
    struct Corner {
      float x, z, u, v;
    } corners[] = {{x0, z0, c.lo, c.hi}, {x0 + 32, z0, c.hi, c.hi}, {x0, z0 + 32, c.lo, c.lo},
                   {x0 + 32, z0 + 32, c.hi, c.lo}};
    for (const Corner& k : corners) {
      const SVertex* found = nullptr;
      for (int i = 0; i < vertexCount; ++i)
        if (vertices[i].x == k.x && vertices[i].z == k.z) found = &vertices[i];
      ASSERT_NE(found, nullptr) << k.x << "," << k.z;
      EXPECT_NEAR(found->u, k.u, 1e-6f) << k.x << "," << k.z;
      EXPECT_NEAR(found->v, k.v, 1e-6f) << k.x << "," << k.z;
    }
  }
  killTexture();
  gTextureList.entries[0] = SCompactTextureRef{};
  gSituation.version = savedVersion;
  drawDetailTexture = savedDetail;
}
// Under water a terrain vertex is lit more dimly the deeper it lies: its
// lighting normal shrinks by a fiftieth a foot, to nothing at 50 feet.
TEST_F(TerrainDraw, TheGroundUnderWaterDarkensWithItsDepth) {
  std::memset(gGroundShadowMap, 0, sizeof gGroundShadowMap);
  const int vx = int(4100.0f / 32.0f), vz = int(4000.0f / 32.0f) + 2;
  for (const auto& [level, length] : {std::pair{0.0f, 1.0f}, {30.0f, 0.8f}, {80.0f, 0.0f}}) {
    SCOPED_TRACE(level);
    setWaterLevel(level, true);
    for (int& key : gGroundCaches.tileKeys) key = -1;
    gGround->drawTerrain();
    SVertex vertices[kCacheVertices];
    uint16_t indices[kCacheTriangles * 3];
    int vertexCount = 0, triangleCount = 0;
    ASSERT_EQ(gGround->getCachedTileMesh(vx, vz, vertices, &vertexCount, indices, &triangleCount), 1);
    EXPECT_NEAR(CVector(vertices[12].nx, vertices[12].ny, vertices[12].nz).length(), length, 1e-5f);
  }
  setWaterLevel(0.0f, true);
}

// Seen from under the classic water, the whole view is tinted: a screen-sized
// quad in the water's colour at alpha 63 reaches the driver, over everything
// the scene holds however near the camera (the quad itself lies a few feet
// out, so a depth test would leave a hood or the running gear seen from under
// the truck untinted), and writes no depth.
TEST_F(TerrainDraw, UnderTheClassicWaterTheWholeViewIsTinted) {
  const uint8_t savedClassic = gGround->classicWater;
  gGround->classicWater = 1;
  installDriver(kRecordPolyList | kRecordTransformed | kRecordState);
  setWaterLevel(60.0f, true);  // the camera is 50 ft up
  gGround->drawWater();
  const SRecordedList* tint = nullptr;
  for (const SRecordedList& list : gRecorder.transformedLists)
    if (!list.vertices.empty() && std::fabs(list.vertices[0].a - 63.0f / 255.0f) < 1e-4f) tint = &list;
  ASSERT_NE(tint, nullptr) << "no tint reached the driver";
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  for (const STLVertex& v : tint->vertices) {
    left = std::min(left, v.sx);
    right = std::max(right, v.sx);
    top = std::min(top, v.sy);
    bottom = std::max(bottom, v.sy);
    EXPECT_GT(v.z, 0.0f);
  }
  EXPECT_NEAR(left, 0.0f, 0.5f);
  EXPECT_NEAR(top, 0.0f, 0.5f);
  EXPECT_NEAR(right, 639.0f, 0.5f);
  EXPECT_NEAR(bottom, 479.0f, 0.5f);
  EXPECT_EQ(tint->flags & (kPolyDepthTest | kPolyDepthWrite), 0u);
  // Above the water nothing is tinted.
  gRecorder = SDriverRecorder{};
  setWaterLevel(40.0f, true);
  gGround->drawWater();
  for (const SRecordedList& list : gRecorder.transformedLists) {
    if (!list.vertices.empty()) {
      EXPECT_GT(std::fabs(list.vertices[0].a - 63.0f / 255.0f), 1e-4f);
    }
  }
  setWaterLevel(0.0f, true);
  gGround->classicWater = savedClassic;
}

// What a tree's depth in front of the camera makes of it: its near model
// alone close by; between 448 and 480 feet a billboard fading in over the
// model too; between 480 and 512 an opaque billboard over a model fading
// out; beyond 512 the billboard alone.
namespace treefade {
struct SSeen {
  std::vector<int> billboardAlphas;  // per pre-lit list, of its first vertex
  std::vector<float> modelOpacities;  // the opacity in force for each lit list
};
SSeen gSeen;
int32_t litList(const SVertex* v, int32_t n, const uint16_t* idx, int32_t t, uint32_t flags) {
  gSeen.modelOpacities.push_back(gRecorder.lightConstants[3]);
  return recording::polyList(v, n, idx, t, flags);
}
int32_t preLitList(const SLitVertex* v, int32_t n, const uint16_t*, int32_t, uint32_t) {
  if (n > 0) gSeen.billboardAlphas.push_back(int(v[0].color >> 24));
  return 1;
}
}  // namespace treefade

TEST_F(TerrainDraw, TreesCrossFadeFromModelsToBillboardsBetween448And512Feet) {
  const TreeModelFolder models{"deftree.smf"};
  initTexture(64);
  resetTreeSettings();
  CMini3D::setCameraMatrix(CVector(0.0f, 0.0f, 0.0f));  // level, along +z from z = 4000
  const int savedBigVis = bigVisFlag;
  bigVisFlag = 0;
  gDriverTable.APIDLLpolyList = treefade::litList;
  gDriverTable.APIDLLpolyListD3DL = treefade::preLitList;
  struct Case {
    float depth;
    std::vector<int> billboardAlphas;
    std::vector<float> modelOpacities;
  } cases[] = {
      {300.0f, {}, {1.0f}},
      {460.0f, {95}, {1.0f}},
      {500.0f, {255}, {0.375f}},
      {520.0f, {255}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    STreeGrid& grid = gTreeGrids[8][8];
    grid.count = 1;
    grid.positions[0] = CVector(4100.0f, 20.0f, 4000.0f + c.depth);
    grid.headings[0] = 0;
    gGround->setupTrees();
    treefade::gSeen = {};
    gGround->drawTrees(0);
    EXPECT_EQ(treefade::gSeen.billboardAlphas, c.billboardAlphas);
    ASSERT_EQ(treefade::gSeen.modelOpacities.size(), c.modelOpacities.size());
    for (size_t i = 0; i < c.modelOpacities.size(); ++i)
      EXPECT_NEAR(treefade::gSeen.modelOpacities[i], c.modelOpacities[i], 1.0f / 255.0f);
    EXPECT_EQ(gGround->getDrawnTreeCount(), int(c.modelOpacities.size()));
  }
  gTreeGrids[8][8].count = 0;
  gGround->setupTrees();
  bigVisFlag = savedBigVis;
  killTexture();
}

// A mesh just across the world's edge from the camera is drawn beside it, and
// so are its trees, standing or knocked: a knocked tree is placed at its slot's
// place carried across the edge with its mesh, not a world away from the camera.
TEST_F(TerrainDraw, ATreeAcrossTheWorldsEdgeIsDrawnBesideTheCameraStandingOrKnocked) {
  const TreeModelFolder models{"deftree.smf"};
  initTexture(64);
  resetTreeSettings();
  CMini3D::setCameraPosition(CVector(8180.0f, 40.0f, 4000.0f));
  CMini3D::setCameraMatrix(CVector(0.0f, kPi / 2.0f, 0.0f));  // level, along +x
  const int savedBigVis = bigVisFlag;
  bigVisFlag = 0;
  gDriverTable.APIDLLpolyList = treefade::litList;
  gDriverTable.APIDLLpolyListD3DL = treefade::preLitList;
  struct Case {
    const char* name;
    bool knocked;
  } cases[] = {{"standing", false}, {"knocked", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    STreeGrid& grid = gTreeGrids[7][0];
    grid.count = 1;
    grid.positions[0] = CVector(5.0f, 20.0f, 4000.0f);  // 17 ft ahead, across the edge
    grid.headings[0] = 0;
    gGround->setupTrees();
    gSimList.treeCount = 0;
    if (c.knocked) {
      SSimTree& tree = gSimList.trees[0];
      tree = SSimTree{};
      tree.inUse = 1;
      tree.meshRow = 7;
      tree.meshColumn = 0;
      tree.treeIndex = 0;
      tree.position = CVector(5.0f, -8.0f, 4000.0f);
      tree.angles = CVector(0.0f, 0.0f, 0.0f);
      gSimList.treeList[0] = &tree;
      gSimList.treeCount = 1;
      gGround->setMeshTreeSlot(7, 0, 0, 0);
    }
    treefade::gSeen = {};
    gGround->drawTrees(0);
    ASSERT_EQ(treefade::gSeen.modelOpacities.size(), 1u);
    EXPECT_NEAR(treefade::gSeen.modelOpacities[0], 1.0f, 1.0f / 255.0f);
    EXPECT_TRUE(treefade::gSeen.billboardAlphas.empty());
  }
  gSimList.treeCount = 0;
  gSimList.treeList[0] = nullptr;
  gSimList.trees[0] = SSimTree{};
  gTreeGrids[7][0].count = 0;
  gGround->setupTrees();
  bigVisFlag = savedBigVis;
  killTexture();
}

// The water's style comes from the level's files, as a race loads them: the
// level's own "%s.wat" or else "default.wat" makes the configured water,
// with the file's bump name and cycle speeds and its offsets started at 0;
// without either the water is the classic one.
TEST_F(TerrainDraw, TheWaterFilesOfTheLevelChooseTheWatersStyle) {
  const std::string wat = "VERSION\n1\nBUMPMAP BASE NAME\nripl\nCYCLE SPEED\n0.25\n0.5\nSCALE\n4\n4\nSPEC ALPHA\n0.5\n";
  struct Case {
    const char* file;  // written into "data", or none
    uint8_t classic;
  } cases[] = {{"lake.wat", 0}, {"default.wat", 0}, {nullptr, 1}};
  const uint8_t savedClassic = gGround->classicWater;
  copyText(gSituation.baseName, sizeof gSituation.baseName, "lake");
  setWaterLevel(17.0f, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no water file");
    TerrainFolder folder;
    if (c.file) folder.write(c.file, wat);
    gGround->classicWater = uint8_t(1 - c.classic);
    gGround->waterOffsetU = gGround->waterOffsetV = 0.7f;
    gGround->loadWaterTextures();
    EXPECT_EQ(gGround->classicWater, c.classic);
    if (c.classic) continue;
    EXPECT_STREQ(gGround->waterBumpName, "ripl");
    EXPECT_FLOAT_EQ(gGround->waterCycleSpeedU, 0.25f);
    EXPECT_FLOAT_EQ(gGround->waterCycleSpeedV, 0.5f);
    EXPECT_FLOAT_EQ(gGround->waterOffsetU, 0.0f);
    EXPECT_FLOAT_EQ(gGround->waterOffsetV, 0.0f);
  }
  gSituation.baseName[0] = 0;
  setWaterLevel(0.0f, true);
  gGround->classicWater = savedClassic;
}

// The bump-mapped water of a level at the given height, the settings it
// changes put back afterwards; each case writes its "art" pictures into a
// fresh folder and checks which of them the water takes.
class BumpMappedWater {
 public:
  explicit BumpMappedWater(float level) : savedBump(useBumpMappedWater), savedClassic(gGround->classicWater) {
    useBumpMappedWater = 1;
    setWaterLevel(level, true);
  }
  ~BumpMappedWater() {
    gSituation.baseName[0] = 0;
    setWaterLevel(0.0f, true);
    gGround->classicWater = savedClassic;
    useBumpMappedWater = savedBump;
  }
  // The default pictures ("def-" textures and "dbmp" frames) and extra ones,
  // written as flat pictures into the folder's "art".
  static void writeArt(TerrainFolder& folder, const std::vector<std::string>& extra) {
    std::vector<std::string> pictures = {"def-df.tif", "def-dp.tif"};
    for (int i = 0; i < 32; ++i) pictures.push_back(formatString("dbmp%02d.raw", i));
    pictures.insert(pictures.end(), extra.begin(), extra.end());
    for (const std::string& name : pictures) writeFlatPicture(folder.dir.file("art/" + name), 64, 0x305878);
  }
  static bool cached(const char* name) {
    STextureRef ref = {kTextureRefKind, 0, ""};
    copyText(ref.name, sizeof ref.name, name);
    return isTextureCached(ref) != 0;
  }

 private:
  int savedBump;
  uint8_t savedClassic;
};

// The configured water's textures: the level's own "%s-df.tif" and
// "%s-dp.tif" and the frames of the water file's bump name when they are in
// "art", also where the names pass 15 characters (a texture reference holds
// 63); otherwise the "def-" textures and the "dbmp" frames.
TEST_F(TerrainDraw, TheConfiguredWaterTakesTheLevelsOwnTexturesWhenTheyAreThere) {
  const std::string level56(56, 'w'), level57(57, 'w');
  const std::string diffuse56 = level56 + "-df.tif", second56 = level56 + "-dp.tif";
  struct Case {
    const char* why;
    const char* level;
    const char* bump;
    bool ownFiles;
    const char *diffuse, *second, *firstFrame, *lastFrame;
  } cases[] = {
      {"short names", "lake", "ripl", true, "lake-df.tif", "lake-dp.tif", "ripl00.raw", "ripl31.raw"},
      {"names of 16 to 18 characters", "riverbend12", "lakeripple", true, "riverbend12-df.tif",
       "riverbend12-dp.tif", "lakeripple00.raw", "lakeripple31.raw"},
      {"none of its own", "riverbend12", "lakeripple", false, "def-df.tif", "def-dp.tif", "dbmp00.raw",
       "dbmp31.raw"},
      {"\"%s-df.tif\" of 63 characters", level56.c_str(), "ripl", true, diffuse56.c_str(), second56.c_str(),
       "ripl00.raw", "ripl31.raw"},
      {"\"%s-df.tif\" of 64 characters: more than a reference holds", level57.c_str(), "ripl", true, "def-df.tif",
       "def-dp.tif", "ripl00.raw", "ripl31.raw"},
  };
  BumpMappedWater water(17.0f);
  const auto cached = BumpMappedWater::cached;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    initTexture(128);
    TerrainFolder folder;
    folder.write(std::string(c.level) + ".wat", std::string("VERSION\n1\nBUMPMAP BASE NAME\n") + c.bump +
                                                     "\nCYCLE SPEED\n0.25\n0.5\nSCALE\n4\n4\nSPEC ALPHA\n0.5\n");
    std::vector<std::string> own;
    if (c.ownFiles) {
      own.push_back(std::string(c.level) + "-df.tif");
      own.push_back(std::string(c.level) + "-dp.tif");
      for (int i = 0; i < 32; ++i) own.push_back(formatString("%s%02d.raw", c.bump, i));
    }
    BumpMappedWater::writeArt(folder, own);
    copyText(gSituation.baseName, sizeof gSituation.baseName, c.level);
    gGround->loadWaterTextures();
    EXPECT_EQ(gGround->classicWater, 0);
    for (const char* name : {c.diffuse, c.second, c.firstFrame, c.lastFrame}) EXPECT_TRUE(cached(name)) << name;
    for (const char* name : {"def-df.tif", "def-dp.tif", "dbmp00.raw"}) {
      if (std::strcmp(name, c.diffuse) && std::strcmp(name, c.second) && std::strcmp(name, c.firstFrame)) {
        EXPECT_FALSE(cached(name)) << name;
      }
    }
    killTexture();
  }
}

// A water file whose bump line is blank names the frames "00.raw" to
// "31.raw": they are used when "00.raw" is in "art", else the "dbmp" frames.
TEST_F(TerrainDraw, ABlankBumpNameUsesTheBareFramesWhenTheyExist) {
  struct Case {
    const char* why;
    bool bareFrames;
    std::vector<const char*> frames;  // frames 0, 9, 10 and 31
  } cases[] = {
      {"bare frames exist", true, {"00.raw", "09.raw", "10.raw", "31.raw"}},
      {"no bare frames", false, {"dbmp00.raw", "dbmp09.raw", "dbmp10.raw", "dbmp31.raw"}},
  };
  BumpMappedWater water(84.0f);
  const auto cached = BumpMappedWater::cached;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    initTexture(128);
    TerrainFolder folder;
    folder.write("pond.wat", "VERSION\n1\nBUMPMAP BASE NAME\n\nCYCLE SPEED\n0\n0\nSCALE\n1\n1\nSPEC ALPHA\n0\n");
    std::vector<std::string> bare;
    if (c.bareFrames)
      for (int i = 0; i < 32; ++i) bare.push_back(formatString("%02d.raw", i));
    BumpMappedWater::writeArt(folder, bare);
    copyText(gSituation.baseName, sizeof gSituation.baseName, "pond");
    gGround->loadWaterTextures();
    EXPECT_EQ(gGround->classicWater, 0);
    for (const char* name : c.frames) EXPECT_TRUE(cached(name)) << name;
    if (c.bareFrames) {
      EXPECT_FALSE(cached("dbmp00.raw"));
    }
    killTexture();
  }
}

// ---------------------------------------------------------------- weather

TEST(Weather, FogColourByWeatherAndTimeOfDay) {
  struct Case {
    int weather, time;
    int r, g, b;
  };
  const Case cases[] = {{0, 0, 90, 90, 90}, {1, 0, 90, 90, 90}, {2, 0, 90, 90, 90}, {3, 0, 46, 46, 48},
                        {0, 1, 35, 35, 35}, {1, 1, 35, 35, 35}, {2, 1, 34, 34, 34}, {3, 1, 18, 18, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.weather) + "/" + std::to_string(c.time));
    gWeather.setWeather(c.weather);
    gWeather.setTimeOfDay(c.time);
    gWeather.setFogColorFromWeather();
    EXPECT_EQ(gWeather.fogRed(), c.r);
    EXPECT_EQ(gWeather.fogGreen(), c.g);
    EXPECT_EQ(gWeather.fogBlue(), c.b);
  }
  gWeather.setWeather(0);
  gWeather.setTimeOfDay(0);
}

// The fog's start and end in feet from the view range D in tiles (the far
// ground setting when the far-visibility switch is on, else the terrain's
// visible tiles), with the camera above the water or below it.
TEST(Weather, FogRangeByWeatherAndViewRange) {
  const int savedTiles = gGround->visibleTilesX, savedBig = bigVisFlag;
  const float savedFar = gBigGroundVis;
  setWaterLevel(0.0f, true);
  gWeather.setTimeOfDay(kTimeMidday);
  struct Case {
    int weather, tiles, big;
    float cameraY, start, end;
  };
  const Case cases[] = {
      {kWeatherClear, 23, 0, 10, 0.5f * 23 * 32, 0.707f * 23 * 32},  // D 23: the short clear range
      {kWeatherClear, 24, 0, 10, 0.2f * 24 * 32, 1.2f * 24 * 32},    // above 23 it reaches further
      {kWeatherClear, 24, 1, 10, 0.0f, 80 * 32},                     // far visibility: D is 80, 0 to 1.0
      {kWeatherFoggy, 24, 0, 10, 0.0f, 320},
      {kWeatherFoggy, 24, 1, 10, 0.0f, 320},
      {kWeatherDenseFog, 30, 0, 10, 0.0f, 160},
      {kWeatherRain, 24, 0, 10, 0.0f, 0.707f * 24 * 32},
      {kWeatherRain, 24, 0, -5, 0.0f, 0.05f * 24 * 32},   // under water: 0 to 0.05
      {kWeatherClear, 24, 1, -5, 0.0f, 0.05f * 80 * 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weather " << c.weather << ", " << c.tiles << " tiles, far " << c.big
                                    << ", camera at " << c.cameraY);
    gWeather.setWeather(c.weather);
    gGround->visibleTilesX = c.tiles;
    bigVisFlag = c.big;
    gBigGroundVis = 80.0f;
    CMini3D::setCameraPosition(CVector(0, c.cameraY, 0));
    CMini3D::setCameraMatrix(CVector());
    CMini3D::setPosition(CVector());
    gWeather.updateFogColor();
    EXPECT_NEAR(CMini3D::getFogEnd(), c.end, 0.01f);
    // Halfway between the start and the end the fog is half thick.
    const float middle = (c.start + c.end) / 2.0f;
    EXPECT_NEAR(CMini3D::fogFactor(CVector(0, c.cameraY, middle)), 0.5f, 1e-3f);
  }
  gWeather.setWeather(kWeatherClear);
  gGround->visibleTilesX = savedTiles;
  bigVisFlag = savedBig;
  gBigGroundVis = savedFar;
}

// ---------------------------------------------------------------- views

class Views : public ::testing::Test {
 protected:
  Views() {
    gGround->init();
    setWaterLevel(0.0f, true);
    CleanSituation::clear();
    gSituation.vehicleCount = 1;
    initViewState(gMainView);
  }
  ~Views() override {
    CVehicle& v = gSituation.vehicles[0];
    v.wOrient = CVector();
    v.orientation.setIdentity();
    v.driverHead.initBPos = CVector();
    initViewState(gMainView);
    CleanSituation::clear();
    gGround->kill();
  }
  static void flatGround(float feet) {
    for (int z = 0; z < kGroundTiles; ++z)
      for (int x = 0; x < kGroundTiles; ++x)
        for (uint16_t& h : gGround->tileAt(x, z).heights) h = uint16_t(feet * 32.0f);
  }
};

TEST_F(Views, ModesOutsideTheCycleComeBackIntoIt) {
  struct Case {
    int asked, got;
  };
  for (const Case& c : {Case{-1, kViewLookBack}, Case{14, kViewHood}, Case{40, kViewHood}, Case{5, 5}}) {
    SCOPED_TRACE(c.asked);
    setViewMode(gMainView, c.asked);
    EXPECT_EQ(gMainView.mode, c.got);
  }
  setViewMode(gMainView, kViewLookBack);
  nextViewMode(gMainView);
  EXPECT_EQ(gMainView.mode, kViewHood);
  prevViewMode(gMainView);
  EXPECT_EQ(gMainView.mode, kViewLookBack);
}

// Cockpit rides in the local player's truck, except in a replay, where it
// stays with the truck being watched; with no local truck it takes the first.
TEST_F(Views, CockpitTakesTheLocalPlayersTruckOutsideAReplay) {
  struct Case {
    const char* what;
    int replayState, player, watched, got;  // player -1: no local truck
  };
  const Case cases[] = {
      {"live race", 0, 1, 2, 1},
      {"live race without a local truck", 0, -1, 2, 0},
      {"replay playing", 1, 1, 2, 2},
      {"hot-lap playback", 2, -1, 2, 2},
  };
  const int32_t savedReplay = gReplayState;
  CVehicle* const savedPlayer = gPlayerVehicle;
  gSituation.vehicleCount = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gReplayState = c.replayState;
    gPlayerVehicle = c.player < 0 ? nullptr : &gSituation.vehicles[c.player];
    setViewVehicle(gMainView, &gSituation.vehicles[c.watched]);
    setViewMode(gMainView, kViewCockpit);
    EXPECT_EQ(gMainView.vehicleIndex, c.got);
    EXPECT_EQ(gMainView.vehicle, &gSituation.vehicles[c.got]);
  }
  gReplayState = savedReplay;
  gPlayerVehicle = savedPlayer;
}

// The view names the in-game menu shows come through the language's message table.
TEST(ViewNames, AreTranslated) {
  const ScopedMessageTable table(std::vector<SMessagePair>{{"Chase Far", "Poursuite lointaine"}});
  EXPECT_STREQ(getViewName(6), "Poursuite lointaine");
  EXPECT_STREQ(getViewName(0), "Hood") << "no translation: the English name";
}

// A mode outside the table stops the program; its report names the view module.
TEST(ViewsDeathTest, AModeOutsideTheTableIsFatal) {
  for (int mode : {14, 19, -1}) {
    SCOPED_TRACE(mode);
    EXPECT_EXIT(
        {
          gMainView.mode = mode;
          updateView(gMainView, 0.0f, 0.0f, 639.0f, 479.0f);
        },
        testing::ExitedWithCode(1), "Bad view mode!\n\nFile: view\n");
    EXPECT_EXIT(getViewName(mode), testing::ExitedWithCode(1), "Can't get view name!\n\nFile: view\n");
  }
}

// A new race's first update starts without smoothing, but the chase camera
// swings on from where it points and the inertia camera keeps its pull.
TEST_F(Views, TheHistoryResetForgetsTheLastUpdateOnly) {
  gMainView.lastMode = 5;
  gMainView.lastVehicleIndex = 0;
  gMainView.lastOutsideMode = 5;
  gMainView.displacement = CVector(1, 2, 3);
  gMainView.velocity = CVector(4, 5, 6);
  gMainView.panHeading = 12000;
  gMainView.lastPanHeading = 11800;
  gMainView.inertiaPull = 0.4f;
  resetViewHistory(gMainView);
  EXPECT_EQ(gMainView.lastMode, -1);
  EXPECT_EQ(gMainView.lastVehicleIndex, -1);
  EXPECT_EQ(gMainView.lastOutsideMode, -1);
  EXPECT_EQ(gMainView.displacement, CVector());
  EXPECT_EQ(gMainView.velocity, CVector());
  EXPECT_EQ(gMainView.panHeading, 12000);
  EXPECT_EQ(gMainView.lastPanHeading, 11800);
  EXPECT_FLOAT_EQ(gMainView.inertiaPull, 0.4f);
}

TEST_F(Views, BlimpCamStandsAboveTheVehicleAndWrapsIntoTheWorld) {
  flatGround(10.0f);
  CVehicle& v = gSituation.vehicles[0];
  v.wPos = CVector(-510.0f, 20.0f, 1000.0f);
  setViewVehicle(gMainView, &v);
  gMainView.mode = kViewBlimpCam;  // outside the key cycle: setViewMode would refuse it
  initViewMode(gMainView);
  updateView(gMainView, 0, 0, 639, 479);
  // (x + 500, y + 500, z - 500): x = -10 is moved to 8182.
  EXPECT_FLOAT_EQ(gMainView.position.x, 8182.0f);
  EXPECT_FLOAT_EQ(gMainView.position.y, 520.0f);
  EXPECT_FLOAT_EQ(gMainView.position.z, 500.0f);
  EXPECT_NEAR(gMainView.angles.x, 3.14159265f / 4.0f, 1e-6f);
  EXPECT_NEAR(gMainView.angles.y, -3.14159265f / 4.0f, 1e-6f);
  // The first update after the change has no motion.
  EXPECT_FLOAT_EQ(gMainView.displacement.x, 0.0f);
  EXPECT_FLOAT_EQ(gMainView.velocity.y, 0.0f);
}

TEST_F(Views, TheCameraStaysTwoFeetAboveTheGround) {
  flatGround(30.0f);
  CVehicle& v = gSituation.vehicles[0];
  v.wPos = CVector(1000.0f, 10.0f, 1000.0f);  // sunk into the ground
  v.driverHead.initBPos = CVector(0.0f, 1.0f, 0.0f);
  setViewVehicle(gMainView, &v);
  setViewMode(gMainView, kViewHood);
  updateView(gMainView, 0, 0, 639, 479);
  EXPECT_FLOAT_EQ(gMainView.position.y, 32.0f);
  // Hood: 2.9 ft ahead of the eye point, 2/3 ft above it.
  EXPECT_FLOAT_EQ(gMainView.position.x, 1000.0f);
  EXPECT_NEAR(gMainView.position.z, 1002.9f, 1e-3f);
  v.wPos.y = 40.0f;
  updateView(gMainView, 0, 0, 639, 479);
  EXPECT_NEAR(gMainView.position.y, 40.0f + 1.0f + 0.6666667f, 1e-4f);
}

// A vehicle at (1000, 40, 1000) turned a quarter round (facing +x), its eye
// point at (-1, 2, 0.5) in its body axes: a body point (a, b, c) lies at
// (1000 + c, 40 + b, 1000 - a) in the world.
TEST_F(Views, InteriorAndChaseCamerasOfATurnedVehicle) {
  flatGround(10.0f);
  const float quarter = 3.14159265f / 2.0f;
  CVehicle& v = gSituation.vehicles[0];
  v.wPos = CVector(1000.0f, 40.0f, 1000.0f);
  v.wOrient = CVector(0.0f, quarter, 0.0f);
  v.orientation.setAngles(v.wOrient);
  v.driverHead.initBPos = CVector(-1.0f, 2.0f, 0.5f);
  setViewVehicle(gMainView, &v);
  const int savedPan = gViewPan;
  gViewPan = 0;
  struct Case {
    int mode;
    CVector position;
    float heading;
  };
  // Chase Far, plain: 8191/256 ft from the pivot at a pitch of 2048 units
  // (pi/16) behind the vehicle, then 3 ft on along the camera's axis.
  const float sp = 12785.0f, cp = 64275.0f;  // trunc(sin, cos of pi/16 x 65535)
  const float back = float((int64_t((int64_t(8191) * 65535) >> 16) * int64_t(cp)) >> 16) / 256.0f;
  const float up = float((int64_t(8191) * int64_t(sp)) >> 16) / 256.0f;
  const Case cases[] = {
      {kViewHood, CVector(1003.4f, 42.6666667f, 1000.0f), quarter},
      {kViewCockpit, CVector(1000.5f, 42.6666667f, 1001.0f), quarter},
      {kViewLookBack, CVector(988.5f, 42.75f, 1000.0f), quarter + 3.14159265f},
      {kViewSuspensionFront, CVector(1000.0f, 40.0f, 1005.0f), quarter},
      {kViewChaseFar,
       CVector(1000.0f - back + 3.0f * std::cos(3.14159265f / 16.0f), 40.0f + up - 3.0f * std::sin(3.14159265f / 16.0f),
               1000.0f),
       quarter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    setViewMode(gMainView, c.mode);
    updateView(gMainView, 0, 0, 639, 479);
    EXPECT_NEAR(gMainView.position.x, c.position.x, 2e-3f);
    EXPECT_NEAR(gMainView.position.y, c.position.y, 2e-3f);
    EXPECT_NEAR(gMainView.position.z, c.position.z, 2e-3f);
    EXPECT_NEAR(gMainView.angles.y, c.heading, 1e-3f);
  }
  gViewPan = savedPan;
}

// The camera's motion over one update is taken the short way round the
// wrapping world: a truck crossing x = 8192 moves its camera 1 ft, not 8191.
TEST_F(Views, AMoveAcrossTheWorldsEdgeIsMeasuredTheShortWay) {
  flatGround(0.0f);
  CVehicle& v = gSituation.vehicles[0];
  v.wOrient = CVector();
  v.orientation.setIdentity();
  v.driverHead.initBPos = CVector(0.0f, 1.0f, 0.0f);
  setViewVehicle(gMainView, &v);
  const int32_t savedFrameTime = gFrameTime;
  const int savedPan = gViewPan;
  gFrameTime = 4096;
  gViewPan = 0;
  struct Case {
    const char* what;
    int mode;
    float fromX, toX, step;
  };
  const Case cases[] = {
      {"hood across the edge", kViewHood, 8191.5f, 0.5f, 1.0f},
      {"hood back across the edge", kViewHood, 0.5f, 8191.5f, -1.0f},
      {"chase far across the edge", kViewChaseFar, 8191.5f, 0.5f, 1.0f},
      {"hood inside the world", kViewHood, 100.0f, 101.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setViewMode(gMainView, c.mode);
    v.wPos = CVector(c.fromX, 10.0f, 100.0f);
    updateView(gMainView, 0, 0, 639, 479);
    v.wPos = CVector(c.toX, 10.0f, 100.0f);
    updateView(gMainView, 0, 0, 639, 479);
    EXPECT_NEAR(gMainView.displacement.x, c.step, 1e-3f);
    EXPECT_NEAR(gMainView.displacement.y, 0.0f, 1e-3f);
    EXPECT_NEAR(gMainView.displacement.z, 0.0f, 1e-3f);
    // 1 ft in 4096/65536 s: 16 ft/s.
    EXPECT_NEAR(gMainView.velocity.x, c.step * 16.0f, 1e-2f);
    EXPECT_NEAR(gMainView.velocity.z, 0.0f, 1e-2f);
  }
  gFrameTime = savedFrameTime;
  gViewPan = savedPan;
}

// RaceCam over flat ground at 10 ft along course 0: straight 1 from
// (1000, 1000) to (1000, 1200) (200 ft), straight 3 from (1000, 1400) to
// (1500, 1400) (500 ft), straight 5 from (3000, 1000) to (3000, 1200); the
// even records are the arcs between them.
class RaceCam : public Views {
 protected:
  RaceCam() {
    flatGround(10.0f);
    CCourse::clear();
    courseStruct& c = CCourse::courses[0];
    c.c1Count = 6;
    const CVector ends[3][2] = {{CVector(1000, 0, 1000), CVector(1000, 0, 1200)},
                                {CVector(1000, 0, 1400), CVector(1500, 0, 1400)},
                                {CVector(3000, 0, 1000), CVector(3000, 0, 1200)}};
    for (int k = 0; k < 3; ++k) {
      c.records[2 * k + 1].ctype = kStraightRecord;
      c.records[2 * k + 1].cstart = ends[k][0];
      c.records[2 * k + 1].cend = ends[k][1];
      c.records[2 * k + 2].ctype = kArcRecord;
    }
    c.records[6].lastentry = 1;
    CCourse::centre = CVector(1000.0f, 0.0f, 1000.0f);
    savedBigVis = bigVisFlag;
    savedObjectVis = gBigObjectVis;
    bigVisFlag = 1;
    gBigObjectVis = 32.0f;
    gSituation.vehicleCount = 1;
    setViewVehicle(gMainView, &vehicle());
    setViewMode(gMainView, kViewRaceCam);
  }
  ~RaceCam() override {
    CCourse::clear();
    CCourse::centre = CVector();
    bigVisFlag = savedBigVis;
    gBigObjectVis = savedObjectVis;
    gRaceCamStraight = 0;
    gRaceCamAltShot = 0;
  }
  static CVehicle& vehicle() { return gSituation.vehicles[0]; }
  // One update with the vehicle at a course point and place; the shot flag
  // as it will be after the cut to a new straight.
  static void shoot(int cnumber, const CVector& at, int altShot = 0) {
    vehicle().wPos = at;
    vehicle().ap.cnumber = cnumber;
    vehicle().ap.courseToFollow = 0;
    gRaceCamStraight = -1;
    gRaceCamAltShot = altShot ^ 1;
    updateView(gMainView, 0, 0, 639, 479);
  }
  // The camera looks from its place at the vehicle.
  static void expectAimedAtVehicle() {
    const CVector d = gMainView.position - vehicle().wPos;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    EXPECT_NEAR(std::sin(gMainView.angles.y), -d.x / h, 1e-3f);
    EXPECT_NEAR(std::cos(gMainView.angles.y), -d.z / h, 1e-3f);
    EXPECT_NEAR(gMainView.angles.x, std::atan2(d.y, h), 1e-3f);
  }
  int savedBigVis = 0;
  float savedObjectVis = 0.0f;
};

TEST_F(RaceCam, StandsAQuarterOrHalfWayAlongTheNextStraight) {
  struct Case {
    const char* what;
    int cnumber;
    CVector vehicle;
    int straight;
    float x, z;
  };
  const Case cases[] = {
      {"on straight 1, near its start", 1, CVector(1000, 12, 1010), 1, 1000, 1050},
      {"short straight: never the midpoint", 1, CVector(1000, 12, 1150), 1, 1000, 1050},
      {"on an arc: the straight after it", 2, CVector(1050, 12, 1400), 3, 1125, 1400},
      {"long straight, nearer its midpoint", 2, CVector(1300, 12, 1400), 3, 1250, 1400},
      {"last record: round to the first straight", 6, CVector(1000, 12, 1010), 1, 1000, 1050},
      {"point beyond the course: from record 1", 40, CVector(1000, 12, 1010), 1, 1000, 1050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shoot(c.cnumber, c.vehicle);
    EXPECT_EQ(gMainView.mode, kViewRaceCam);
    EXPECT_EQ(gRaceCamStraight, c.straight);
    EXPECT_EQ(gRaceCamAltShot, 0);
    EXPECT_NEAR(gMainView.position.x, c.x, 1e-3f);
    EXPECT_NEAR(gMainView.position.z, c.z, 1e-3f);
    // 14 ft above the highest ground along the straight.
    EXPECT_NEAR(gMainView.position.y, 24.0f, 1e-3f);
    expectAimedAtVehicle();
    const CVector d = gMainView.position - c.vehicle;
    EXPECT_NEAR(gMainView.zoom, std::clamp(std::sqrt(d.x * d.x + d.z * d.z) / 10.0f, 2.0f, 64.0f), 1e-4f);
  }
  // The same straight again keeps the shot; another one toggles it.
  shoot(1, CVector(1000, 12, 1010));
  updateView(gMainView, 0, 0, 639, 479);
  EXPECT_EQ(gRaceCamAltShot, 0);
  vehicle().ap.cnumber = 3;
  updateView(gMainView, 0, 0, 639, 479);
  EXPECT_EQ(gRaceCamAltShot, 1);
  EXPECT_FLOAT_EQ(gMainView.zoom, 2.0f);
}

TEST_F(RaceCam, ACutToAnotherStraightIsNoCameraMotion) {
  const int32_t savedFrameTime = gFrameTime;
  gFrameTime = 2048;
  shoot(1, CVector(1000, 12, 1010));
  updateView(gMainView, 0, 0, 639, 479);
  vehicle().ap.cnumber = 3;
  updateView(gMainView, 0, 0, 639, 479);
  EXPECT_NEAR(gMainView.position.x, 1125.0f, 1e-3f);
  EXPECT_FLOAT_EQ(gMainView.displacement.length(), 0.0f);
  EXPECT_FLOAT_EQ(gMainView.velocity.length(), 0.0f);
  gFrameTime = savedFrameTime;
}

// A truck just across the world's edge from the straight is framed from
// nearby: the offsets are taken the short way round.
TEST_F(RaceCam, FramesATruckAcrossTheWorldsEdgeFromNearby) {
  struct Case {
    const char* what;
    float startX, endX;
    float cameraX;  // a quarter along, or the midpoint of a straight above 320 ft
  };
  const Case cases[] = {
      {"short straight before the edge", 8100.0f, 8180.0f, 8120.0f},
      {"long straight across the edge, truck nearer its midpoint", 7900.0f, 8300.0f, 8100.0f},
      // A straight across the edge as a course file stores it: a coordinate
      // below 0 is read a world on, so the start lies near 8192, the end near 0.
      {"short straight across the edge, read from x -50 to 100", 8142.0f, 100.0f, 8179.5f},
      {"the same straight stored beyond the edge", 8142.0f, 8292.0f, 8179.5f},
      {"long straight across the edge, read from x -292 to 108", 7900.0f, 108.0f, 8100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    courseStruct& course = CCourse::courses[0];
    course.records[1].cstart = CVector(c.startX, 0, 100);
    course.records[1].cend = CVector(c.endX, 0, 100);
    shoot(1, CVector(20, 20, 100));
    EXPECT_EQ(gRaceCamStraight, 1);
    EXPECT_NEAR(gMainView.position.x, c.cameraX, 1e-2f);
    EXPECT_NEAR(gMainView.position.y, 24.0f, 1e-3f);
    EXPECT_NEAR(gMainView.position.z, 100.0f, 1e-3f);
    // The truck lies (8192 - cameraX + 20) ft on along +x: the camera looks
    // along +x (a quarter turn), down 4 ft over that distance.
    const float h = 8192.0f - c.cameraX + 20.0f;
    EXPECT_NEAR(gMainView.angles.y, 3.14159265f / 2.0f, 1e-3f);
    EXPECT_NEAR(gMainView.angles.x, std::atan2(4.0f, h), 1e-3f);
    EXPECT_NEAR(gMainView.zoom, h / 10.0f, 1e-3f);
  }
}

TEST_F(RaceCam, ClearsTheHighestGroundAlongTheStraight) {
  // A hill of 50 ft under the far end of straight 1, none under the camera.
  for (int z = 34; z <= 39; ++z)
    for (int x = 29; x <= 33; ++x)
      for (uint16_t& h : gGround->tileAt(x, z).heights) h = 50 * 32;
  shoot(1, CVector(1000, 12, 1010));
  EXPECT_NEAR(gMainView.position.z, 1050.0f, 1e-3f);
  EXPECT_NEAR(gMainView.position.y, 64.0f, 1e-3f);
  expectAimedAtVehicle();
}

TEST_F(RaceCam, AFarStraightBringsTheCameraWithinTheVisibilityLimit) {
  struct Case {
    const char* what;
    int bigVis, altShot;
    float limit, zoom;
  };
  // The camera would stand at (3000, 24, 1050), 2000.6 ft off horizontally.
  const Case cases[] = {{"near shot", 1, 0, 576.0f, 64.0f},
                        {"far shot", 1, 1, 1024.0f, 2.0f},
                        {"no far visibility: the far depth", 0, 0, 8160.0f, 64.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bigVisFlag = c.bigVis;
    const CVector at(1000, 12, 1000);
    shoot(5, at, c.altShot);
    const CVector full = CVector(3000, 24, 1050) - at;
    const float h = std::sqrt(full.x * full.x + full.z * full.z);
    const float scale = std::min(1.0f, c.limit / h);
    EXPECT_NEAR(gMainView.position.x, at.x + full.x * scale, 1e-2f);
    EXPECT_NEAR(gMainView.position.y, at.y + full.y * scale, 1e-3f);
    EXPECT_NEAR(gMainView.position.z, at.z + full.z * scale, 1e-2f);
    EXPECT_FLOAT_EQ(gMainView.zoom, c.zoom);
    // Turned to the vehicle; the pitch takes the height as limited over the
    // horizontal distance as it was before the limit.
    const CVector d = gMainView.position - at;
    const float now = std::sqrt(d.x * d.x + d.z * d.z);
    EXPECT_NEAR(std::sin(gMainView.angles.y), -d.x / now, 1e-3f);
    EXPECT_NEAR(std::cos(gMainView.angles.y), -d.z / now, 1e-3f);
    EXPECT_NEAR(gMainView.angles.x, std::atan2(full.y * scale, h), 1e-4f);
  }
}

TEST_F(RaceCam, ACourseWithoutAStraightOrWithTheViewBlockedGivesTheHighShot) {
  const CVector at(1000, 12, 960);
  // From 1000 ft above the course centre, at most 100 ft from the vehicle.
  const CVector d = CVector(1000, 1000, 1000) - at;
  const CVector high = at + d * (100.0f / d.length());
  {
    SCOPED_TRACE("a wall of 100 ft between the straight and the vehicle");
    for (int x = 28; x <= 34; ++x)
      for (uint16_t& h : gGround->tileAt(x, 31).heights) h = 100 * 32;
    shoot(1, at);
    EXPECT_NEAR(gMainView.position.x, high.x, 1e-3f);
    EXPECT_NEAR(gMainView.position.y, high.y, 1e-3f);
    EXPECT_NEAR(gMainView.position.z, high.z, 1e-3f);
    flatGround(10.0f);
  }
  {
    SCOPED_TRACE("arcs only: one pass over the course, then the high shot");
    for (int r = 1; r <= 6; ++r) CCourse::courses[0].records[r].ctype = kArcRecord;
    for (int cnumber : {1, 4, 6}) {
      shoot(cnumber, at);
      EXPECT_EQ(gRaceCamStraight, -1);
      EXPECT_NEAR(gMainView.position.x, high.x, 1e-3f);
      EXPECT_NEAR(gMainView.position.y, high.y, 1e-3f);
      EXPECT_NEAR(gMainView.position.z, high.z, 1e-3f);
      // Looking down at the vehicle, the pitch held to 67.5 degrees.
      EXPECT_NEAR(gMainView.angles.x, std::min(std::atan2(high.y - at.y, high.z - at.z), 1.1780972f), 1e-3f);
    }
  }
}

// The high shot's zoom goes by the horizontal distance to the point above
// the course centre, not by the 100 ft the camera is brought in to.
TEST_F(RaceCam, TheHighShotZoomsByTheDistanceToTheCourseCentre) {
  struct Case {
    const char* what;
    CVector centre;
    float zoom;
    CVector seen;  // the centre as the vehicle sees it: the short way round the world's edge
  };
  const Case cases[] = {
      {"40 ft off", CVector(1000, 0, 1000), 4.0f, CVector(1000, 0, 1000)},
      {"500 ft off", CVector(1500, 0, 960), 50.0f, CVector(1500, 0, 960)},
      {"2000 ft off: held to 64", CVector(3000, 0, 960), 64.0f, CVector(3000, 0, 960)},
      {"10 ft off: held to 2", CVector(1010, 0, 960), 2.0f, CVector(1010, 0, 960)},
      {"1500 ft off the short way round the world's edge: held to 64", CVector(7692, 0, 960), 64.0f,
       CVector(-500, 0, 960)},
  };
  const CVector at(1000, 12, 960);
  // A wall of 100 ft between straight 1's camera and the vehicle.
  for (int x = 28; x <= 34; ++x)
    for (uint16_t& h : gGround->tileAt(x, 31).heights) h = 100 * 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCourse::centre = c.centre;
    shoot(1, at);
    ASSERT_EQ(gRaceCamAltShot, 0);
    const CVector d = c.seen + CVector(0, 1000, 0) - at;
    const CVector high = at + d * (100.0f / d.length());
    EXPECT_NEAR(gMainView.position.x, high.x, 1e-3f);
    EXPECT_NEAR(gMainView.position.y, high.y, 1e-3f);
    EXPECT_NEAR(gMainView.position.z, high.z, 1e-3f);
    EXPECT_NEAR(gMainView.zoom, c.zoom, 1e-3f);
  }
}

TEST_F(RaceCam, ACourseOfFewerThanTwoPointsTurnsTheViewIntoCockpit) {
  CCourse::courses[0].c1Count = 1;
  vehicle().driverHead.initBPos = CVector(0.0f, 1.0f, 0.0f);
  shoot(1, CVector(500, 12, 500));
  EXPECT_EQ(gMainView.mode, kViewCockpit);
  EXPECT_NEAR(gMainView.position.x, 500.0f, 1e-4f);
  EXPECT_NEAR(gMainView.position.y, 12.0f + 1.0f + 0.6666667f, 1e-4f);
}

// ---------------------------------------------------------------- vegetation file

class VegetationFile : public ::testing::Test {
 protected:
  // The tree models the files below name.
  const TreeModelFolder models{"deftree.smf", "pine.smf", "oak.smf"};

  VegetationFile() {
    gGround->init();
    setWaterLevel(0.0f, true);
    resetTreeSettings();
  }
  ~VegetationFile() override {
    resetTreeSettings();
    gGround->kill();
  }
  // A version-3 file whose mesh (0, 0) lists count trees.
  static std::string version3(int count, const char* model = "pine.smf") {
    std::string text = "Version\n3\nmaxTrees\n100\ntreeModel\n" + std::string(model) +
                       "\ntreeTex\ntrees.tif\ntreeLine\n500\ntreeMinDist2 Dense\n400\ntreeMinDist2 Medium\n1600\n"
                       "treeMinDist2 Sparse\n10000\ntreeSizeX,treeSizeY,treeBiasY\n20,40,-2\nwhackTrees\n0\n";
    for (int mesh = 0; mesh < 256; ++mesh) {
      const int n = mesh == 0 ? count : 0;
      text += "treeGrid\n" + std::to_string(n) + "\n";
      for (int i = 0; i < n; ++i) text += std::to_string(10 + i) + ",5," + std::to_string(20 + i) + ",300\n";
    }
    return text;
  }
  static std::string read(const std::string& text) {
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    char error[256] = "";
    return gGround->tryReadVegetation(&in, error, sizeof error) ? "" : error;
  }
  // The file as the writer writes it.
  static std::string written() {
    COutStreamMemory out;
    EXPECT_TRUE(gGround->writeVegetation(&out));
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  }
  // The text with the line after a label replaced.
  static std::string with(const std::string& text, const std::string& label, const std::string& value) {
    std::string s = text;
    const size_t at = s.find(label + "\n");
    EXPECT_NE(at, std::string::npos) << label;
    const size_t start = at + label.size() + 1;
    return s.replace(start, s.find('\n', start) - start, value);
  }
};

TEST_F(VegetationFile, ABlockKeepsTheFirstHalfOfItsTreesAndNoMoreThan25) {
  struct Case {
    int listed, kept;
  };
  for (const Case& c : {Case{60, 25}, Case{9, 4}, Case{100, 25}, Case{130, 25}}) {
    SCOPED_TRACE(c.listed);
    ASSERT_EQ(read(version3(c.listed)), "");
    const STreeGrid& grid = gGround->getMeshTreeGrid(0, 0);
    ASSERT_EQ(grid.count, c.kept);
    // The trees as written: position, and the heading's low byte.
    EXPECT_FLOAT_EQ(grid.positions[3].x, 13.0f);
    EXPECT_FLOAT_EQ(grid.positions[3].z, 23.0f);
    EXPECT_EQ(grid.headings[3], 300 & 255);
    EXPECT_EQ(gTreeBiasY[3], -2.0f);
  }
}

TEST_F(VegetationFile, NamesThatAreNoPlainFileNamesAreRefused) {
  // A name that fits its 255 characters but not a path in "models" could
  // never be opened: it is refused with the rest, not taken to stop the game
  // when the trees are set up.
  const std::string tooLongForAPath = std::string(250, 'E') + ".smf";
  for (const char* model : {"..\\models\\pine.smf", "/etc/passwd", "a/b.smf", tooLongForAPath.c_str()}) {
    SCOPED_TRACE(model);
    EXPECT_NE(read(version3(2, model)), "");
  }
}

// The game installed deep in the file system: a model name whose path in
// "models" fits the lookup's 255 characters only without the install folder
// in front could never be opened there; it is refused with the vegetation
// file instead of stopping the level when the trees are set up. The longest
// name that does fit is taken and its model loads.
TEST_F(VegetationFile, ANameTooLongToBeReachedFromTheInstallFolderIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir root;
  std::string install = root.path();
  while (install.size() < 200) install += "/" + std::string(30, 'd');
  const size_t longest = size_t(kMaxPathLength - 1) - install.size() - std::strlen("/models/");
  const std::string fits = std::string(longest - 4, 'f') + ".smf";
  const std::string tooLong = std::string(longest - 3, 'g') + ".smf";
  SMeshDescription mesh;
  mesh.vertices = {{-2, 0, 0, 0, 0, 1, 0, 1}, {2, 0, 0, 0, 0, 1, 1, 1}, {0, 6, 0, 0, 0, 1, 0.5f, 0}};
  mesh.faces = {0, 1, 2};
  for (const std::string& name : {fits, tooLong})
    root.write(install.substr(root.path().size() + 1) + "/models/" + name, writeMultiPartText({mesh}));
  ScopedCurrentFolder in(install);
  EXPECT_EQ(read(version3(2, fits.c_str())), "");
  EXPECT_STREQ(gTreeSettings.modelNames[0], fits.c_str());
  EXPECT_EXIT(
      {
        std::fprintf(stderr, "%s\n", read(version3(2, tooLong.c_str())).c_str());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "refused tree model name g");
}

TEST_F(VegetationFile, WrittenTreesReadBack) {
  ASSERT_EQ(read(version3(40)), "");
  COutStreamMemory out;
  ASSERT_TRUE(gGround->writeVegetation(&out));
  const std::string text(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  EXPECT_EQ(text.rfind("Version\n6\nmaxTrees\n100\ntreeModel\npine.smf\npine.smf\n", 0), 0u) << text.substr(0, 80);
  resetTreeSettings();
  ASSERT_EQ(read(text), "");
  // Written with its 20 trees, the block keeps the first 10 of them.
  EXPECT_EQ(gGround->getMeshTreeGrid(0, 0).count, 10);
  EXPECT_FLOAT_EQ(gGround->getMeshTreeGrid(0, 0).positions[9].x, 19.0f);
}

// Numbers that are not finite, or lie where no tree or colour can be, refuse
// the file: the settings read before stay, and the message names the file.
TEST_F(VegetationFile, NumbersOutsideTheirRangeAreRefused) {
  ASSERT_EQ(read(version3(4)), "");
  const std::string text = written();
  auto with = [&text](const std::string& label, const std::string& value) {
    return VegetationFile::with(text, label, value);
  };
  struct Case {
    const char* label;
    const char* value;
    const char* refusal;
  };
  const Case cases[] = {
      {"treeSizeX,treeSizeY,treeBiasY", "nan,inf,-1e38", "treeSizeX nan is not a finite number"},
      {"treeSizeX,treeSizeY,treeBiasY", "20,inf,-2", "treeSizeY inf is not a finite number"},
      {"treeSizeX,treeSizeY,treeBiasY", "20,40,-inf", "treeBiasY -inf is not a finite number"},
      {"treeLine", "nan", "treeLine nan is not a finite number"},
      {"treeMinDist2 Sparse", "-inf", "treeMinDist2 Sparse -inf is not a finite number"},
      {"vegMinSize,vegMaxSize,vegBias", "2,nan,0", "vegMaxSize nan"},
      {"vegiColorMin,vegiColorMax,scrubColor", "-inf,0.5,0.25", "vegiColorMin -inf"},
      {"vegiColorMin,vegiColorMax,scrubColor", "0.35,nan,0.25", "vegiColorMax nan"},
      {"treeGrid\n2", "1e38,5,20,44", "tree 0: 1e+38 is no place in the world"},
      {"treeGrid\n2", "10,nan,20,44", "tree 0: nan is no place in the world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.value);
    const std::string error = read(with(c.label, c.value));
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    EXPECT_EQ(gTreeSettings.sizeX[0], 20.0f);
    EXPECT_EQ(gTreeSettings.scrubColor, 0.25f);
  }
  // The edges of the ranges are taken.
  ASSERT_EQ(read(with("vegiColorMin,vegiColorMax,scrubColor", "0,1,1")), "");
  EXPECT_EQ(gTreeSettings.vegiColorMax, 1.0f);
  ASSERT_EQ(read(with("treeSizeX,treeSizeY,treeBiasY", "8192,0,-8192")), "");
  EXPECT_EQ(gTreeSettings.sizeX[0], 8192.0f);
  ASSERT_EQ(read(with("maxTrees", "1000000")), "");
  EXPECT_EQ(gTreeSettings.maxTrees, 1000000);

  // Reading in play reports the file by name and generates the trees.
  const std::string bad = with("treeSizeX,treeSizeY,treeBiasY", "nan,inf,-1e38");
  CInStreamMemory in;
  in.open(bad.data(), int32_t(bad.size()));
  ::testing::internal::CaptureStderr();
  gGround->readVegetation(&in, "data\\grove.veg");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Vegetation file data\\grove.veg: line "), std::string::npos) << printed;
  EXPECT_NE(printed.find("treeSizeX nan"), std::string::npos) << printed;
}

// Shades beyond 0..1, tree sizes and base offsets of any finite value and
// any count of placement attempts are values of the file like any other: the
// file's trees are kept.
TEST_F(VegetationFile, ShadesSizesAndAttemptCountsOutsideTheUsualRangesAreRead) {
  std::string six;
  {
    ASSERT_EQ(read(version3(4)), "");
    six = written();
  }
  struct Case {
    const char* label;
    const char* value;
    void (*check)();
  };
  const Case cases[] = {
      {"vegiColorMin,vegiColorMax,scrubColor", "0.35,1.5,0.25", [] { EXPECT_EQ(gTreeSettings.vegiColorMax, 1.5f); }},
      {"vegiColorMin,vegiColorMax,scrubColor", "-0.5,0.5,1e38",
       [] {
         EXPECT_EQ(gTreeSettings.vegiColorMin, -0.5f);
         EXPECT_EQ(gTreeSettings.scrubColor, 1e38f);
       }},
      {"maxTrees", "2000000", [] { EXPECT_EQ(gTreeSettings.maxTrees, 2000000); }},
      {"maxTrees", "-1", [] { EXPECT_EQ(gTreeSettings.maxTrees, -1); }},
      {"treeSizeX,treeSizeY,treeBiasY", "9000,40,-2", [] { EXPECT_EQ(gTreeSettings.sizeX[0], 9000.0f); }},
      {"treeSizeX,treeSizeY,treeBiasY", "20,12000,-9000",
       [] {
         EXPECT_EQ(gTreeSettings.sizeY[0], 12000.0f);
         EXPECT_EQ(gTreeBiasY[0], -9000.0f);
       }},
      {"treeSizeX,treeSizeY,treeBiasY", "-1,40,9000", [] { EXPECT_EQ(gTreeSettings.sizeX[0], -1.0f); }},
      {"treeSizeX,treeSizeY,treeBiasY", "1e38,1e38,-2", [] { EXPECT_EQ(gTreeSettings.sizeX[0], 1e38f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.value);
    ASSERT_EQ(read(with(six, c.label, c.value)), "");
    c.check();
    // The written file lists the two trees kept before; the first half of
    // them stays, where it is listed.
    const STreeGrid& grid = gGround->getMeshTreeGrid(0, 0);
    ASSERT_EQ(grid.count, 1);
    EXPECT_FLOAT_EQ(grid.positions[0].x, 10.0f);
    EXPECT_FLOAT_EQ(grid.positions[0].z, 20.0f);
  }
}

// A file before version 3 lists no trees: they are generated with maxTrees
// placement attempts, each of which draws its x and z from the random
// numbers. With a tree line below the ground every attempt stops there, so a
// count of n moves the sequence on by 2n numbers, however large n is.
TEST_F(VegetationFile, GenerationMakesAsManyAttemptsAsTheFileAsks) {
  const auto generated = [](int attempts) {
    return "Version\n1\nmaxTrees\n" + std::to_string(attempts) +
           "\ntreeModel\npine.smf\ntreeTex\ntrees.tif\ntreeLine\n-1\ntreeMinDist2 Dense\n400\n"
           "treeSizeX,treeSizeY,treeBiasY\n20,40,-2\nwhackTrees\n0\n";
  };
  // The number the sequence gives after reading a file of `attempts` and
  // then drawing `more`.
  const auto nextAfter = [&](int attempts, long long more) {
    seedRandomNumbers(12345);
    EXPECT_EQ(read(generated(attempts)), "");
    for (long long i = 0; i < more; ++i) randomNumber();
    return randomNumber();
  };
  for (const int n : {3, 1000000, 1000001}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(nextAfter(n, 0), nextAfter(0, 2LL * n));
    EXPECT_EQ(gGround->getMeshTreeGrid(0, 0).count, 0) << "no tree below the tree line";
  }
}

// Every value line is read as its scan reads it: a value the line does not
// give keeps the one read before, and text after the last value is ignored.
TEST_F(VegetationFile, LinesAreReadAsTheirScansReadThem) {
  ASSERT_EQ(read(version3(4)), "");
  const std::string text = written();
  struct Case {
    const char* label;
    const char* value;
    void (*expect)();
  };
  const Case cases[] = {
      {"maxTrees", "250 attempts", [] { EXPECT_EQ(gTreeSettings.maxTrees, 250); }},
      {"maxTrees", "many", [] { EXPECT_EQ(gTreeSettings.maxTrees, 100); }},
      {"treeModel", "", [] { EXPECT_STREQ(gTreeSettings.modelNames[0], "pine.smf"); }},
      {"treeModel", "oak.smf the near oak", [] { EXPECT_STREQ(gTreeSettings.modelNames[0], "oak.smf"); }},
      {"treeTex", "", [] { EXPECT_STREQ(gFarTreeTextureName, "trees.tif"); }},
      {"treeLine", "650 feet", [] { EXPECT_EQ(gTreeSettings.treeLine, 650.0f); }},
      {"treeLine", "high", [] { EXPECT_EQ(gTreeSettings.treeLine, 500.0f); }},
      {"treeSizeX,treeSizeY,treeBiasY", "25",
       [] {
         EXPECT_EQ(gTreeSettings.sizeX[0], 25.0f);
         EXPECT_EQ(gTreeSettings.sizeY[0], 40.0f);
         EXPECT_EQ(gTreeBiasY[0], -2.0f);
       }},
      {"treeSizeX,treeSizeY,treeBiasY", "25,45,-3 tall", [] { EXPECT_EQ(gTreeBiasY[0], -3.0f); }},
      {"whackTrees", "", [] { EXPECT_EQ(gTreeSettings.whackTrees, 0); }},
      {"vegiColorMin,vegiColorMax,scrubColor", "0.3",
       [] {
         EXPECT_EQ(gTreeSettings.vegiColorMin, 0.3f);
         EXPECT_EQ(gTreeSettings.vegiColorMax, 0.5f);
       }},
      {"treeGrid\n2", "10,5",
       [] {
         const STreeGrid& grid = gGround->getMeshTreeGrid(0, 0);
         EXPECT_EQ(grid.count, 1);
         EXPECT_EQ(grid.positions[0].z, 0.0f);
         EXPECT_EQ(grid.headings[0], 0);
         EXPECT_EQ(grid.positions[1].z, 21.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + ": " + c.value);
    resetTreeSettings();
    ASSERT_EQ(read(version3(4)), "");
    ASSERT_EQ(read(with(text, c.label, c.value)), "");
    c.expect();
  }
  // The version and a block's tree count must be there.
  EXPECT_NE(read(with(text, "Version", "six")).find("no version"), std::string::npos);
  EXPECT_NE(read(with(text, "treeGrid", "two")).find("bad tree count"), std::string::npos);
}

TEST_F(VegetationFile, SurplusTreeLinesAreSkippedSoTheNextBlockReadsRight) {
  // Mesh (0, 0) lists 130 trees, beyond the 100 a mesh holds; mesh (0, 1)
  // follows with its own 6.
  std::string text = version3(130);
  const std::string empty = "treeGrid\n0\n";
  const size_t second = text.find(empty, text.find("treeGrid\n130\n") + 1);
  ASSERT_NE(second, std::string::npos);
  text.replace(second, empty.size(), "treeGrid\n6\n1000,7,30,1\n1001,7,31,2\n1002,7,32,3\n1003,7,33,4\n1004,7,34,5\n"
                                     "1005,7,35,6\n");
  ASSERT_EQ(read(text), "");
  EXPECT_EQ(gGround->getMeshTreeGrid(0, 0).count, 25);
  const STreeGrid& next = gGround->getMeshTreeGrid(0, 1);
  ASSERT_EQ(next.count, 3);
  EXPECT_FLOAT_EQ(next.positions[2].x, 1002.0f);
  EXPECT_EQ(next.headings[2], 3);
  // A count far beyond its lines ends the file early: an error, not a hang.
  // The last block claims two thousand million trees and lists 101.
  std::string endless = version3(0);
  std::string claim = "treeGrid\n2000000000\n";
  for (int i = 0; i < 101; ++i) claim += "1,2,3,4\n";
  endless.replace(endless.rfind(empty), empty.size(), claim);
  EXPECT_NE(read(endless), "");
}

// The version only chooses the layout: each step that came with a later
// version is read from that version on. A newer version is read in the
// newest layout; one below 1 in the first, whose trees are generated.
TEST_F(VegetationFile, AnyVersionIsReadInTheLayoutItChooses) {
  ASSERT_EQ(read(version3(8)), "");
  const std::string six = written();  // mesh (0, 0) lists its 4 kept trees
  for (const char* version : {"7", "100"}) {
    SCOPED_TRACE(version);
    resetTreeSettings();
    ASSERT_EQ(read(with(six, "Version", version)), "");
    const STreeGrid& grid = gGround->getMeshTreeGrid(0, 0);
    ASSERT_EQ(grid.count, 2);
    EXPECT_FLOAT_EQ(grid.positions[0].x, 10.0f);
    EXPECT_FLOAT_EQ(grid.positions[1].z, 21.0f);
    EXPECT_STREQ(gTreeSettings.modelNames[0], "pine.smf");
  }
  // The first layout: no medium or sparse distances, no tree blocks; the
  // trees are generated with the file's attempt count.
  const auto first = [](const char* version) {
    return "Version\n" + std::string(version) +
           "\nmaxTrees\n5\ntreeModel\noak.smf\ntreeTex\ntrees.tif\ntreeLine\n-1\ntreeMinDist2 Dense\n400\n"
           "treeSizeX,treeSizeY,treeBiasY\n20,40,-2\nwhackTrees\n0\n";
  };
  const auto nextAfterReading = [&](const char* version) {
    seedRandomNumbers(777);
    EXPECT_EQ(read(first(version)), "") << version;
    return randomNumber();
  };
  const int afterVersion1 = nextAfterReading("1");
  for (const char* version : {"0", "-3"}) {
    SCOPED_TRACE(version);
    resetTreeSettings();
    EXPECT_EQ(nextAfterReading(version), afterVersion1);
    EXPECT_EQ(gTreeSettings.maxTrees, 5);
    EXPECT_STREQ(gTreeSettings.modelNames[3], "oak.smf");
    EXPECT_EQ(gTreeSettings.minDist2[1], 0.0f);
    EXPECT_EQ(gTreeSettings.vegiColorMax, 0.5f);
  }
}

// A listed tree is kept where the file puts it, however far off: it is
// never drawn there, and the rest of the file's trees stay. Only a place no
// number of cells can reach is refused (NumbersOutsideTheirRangeAreRefused).
TEST_F(VegetationFile, TreesListedFarOutsideTheWorldAreKept) {
  ASSERT_EQ(read(version3(4)), "");
  const std::string text = written();
  struct Case {
    const char* line;
    float x, y, z;
  };
  const Case cases[] = {
      {"70000,5,20,44", 70000.0f, 5.0f, 20.0f},
      {"10,-200000,-1e9,44", 10.0f, -200000.0f, -1e9f},
      {"-65537,1e6,20,44", -65537.0f, 1e6f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    resetTreeSettings();
    ASSERT_EQ(read(with(text, "treeGrid\n2", c.line)), "");
    const STreeGrid& grid = gGround->getMeshTreeGrid(0, 0);
    ASSERT_EQ(grid.count, 1);
    EXPECT_EQ(grid.positions[0].x, c.x);
    EXPECT_EQ(grid.positions[0].y, c.y);
    EXPECT_EQ(grid.positions[0].z, c.z);
    EXPECT_EQ(grid.headings[0], 44);
  }
}

// A block with a negative count lists no tree line: the next block follows
// at once, and the mesh holds no tree.
TEST_F(VegetationFile, ANegativeTreeCountReadsNoLines) {
  std::string text = version3(0);
  const std::string empty = "treeGrid\n0\n";
  text.replace(text.find(empty), empty.size(), "treeGrid\n-4\n");
  const size_t second = text.find(empty);
  text.replace(second, empty.size(), "treeGrid\n2\n600,7,30,9\n601,7,31,10\n");
  ASSERT_EQ(read(text), "");
  EXPECT_EQ(gGround->getMeshTreeGrid(0, 0).count, 0);
  const STreeGrid& next = gGround->getMeshTreeGrid(0, 1);
  ASSERT_EQ(next.count, 1);
  EXPECT_FLOAT_EQ(next.positions[0].x, 600.0f);
  EXPECT_EQ(next.headings[0], 9);
  // Written back, the mesh lists no tree.
  EXPECT_NE(written().find("treeGrid\n0\ntreeGrid\n1\n600,7,30,9\n"), std::string::npos);
}

// The far tree and scrub texture names hold what a texture reference holds:
// 63 characters.
TEST_F(VegetationFile, TextureNamesUpTo63CharactersAreRead) {
  ASSERT_EQ(read(version3(4)), "");
  const std::string text = written();
  const std::string longest = std::string(59, 's') + ".raw";
  ASSERT_EQ(read(with(with(text, "treeTex", "abcdefghijklmnop.raw"), "grassTexture", longest)), "");
  EXPECT_STREQ(gFarTreeTextureName, "abcdefghijklmnop.raw");
  EXPECT_STREQ(gScrubTextureName, longest.c_str());
  EXPECT_EQ(gGround->getMeshTreeGrid(0, 0).count, 1);
  // A name the reference cannot hold is refused with the file.
  const std::string error = read(with(text, "treeTex", "t" + longest));
  EXPECT_NE(error.find("refused texture name"), std::string::npos) << error;
  EXPECT_STREQ(gFarTreeTextureName, "abcdefghijklmnop.raw");
}

// Generated trees keep 20 ft clear of every world object, also of the part of
// an object that reaches across the world's edge: a long wall standing 7 ft
// inside the far edge covers the first 23 ft on the near side as well.
TEST_F(TerrainDraw, GeneratedTreesKeepClearOfAnObjectAcrossTheWorldsEdge) {
  CleanSituation situation;
  const STreeSettings savedSettings = gTreeSettings;
  CTextureList* const savedList = gGround->textureList;
  gGround->textureList = &gTextureList;
  for (int t = 0; t < 3; ++t) gTextureList.scrubTypes[t] = 3;  // dense everywhere
  gTreeSettings.maxTrees = 200000;
  gTreeSettings.treeLine = 1000.0f;
  gTreeSettings.minDist2[0] = 400.0f;
  auto* wall = addBox<CNonCollide>("CNonCollide", CVector(8185.0f, 20.0f, 4096.0f));
  wall->props->minCorner = CVector(-10, 0, -500);
  wall->props->maxCorner = CVector(10, 10, 500);
  seedRandomNumbers(5);
  gGround->generateTrees();

  // The widened wall: x' within 30 ft and z' within 520 ft of its middle.
  int nearSide = 0, farSide = 0, beside = 0;
  for (auto& row : gTreeGrids)
    for (STreeGrid& grid : row)
      for (int i = 0; i < grid.count; ++i) {
        const CVector& p = grid.positions[i];
        if (p.z <= 3576.0f || p.z >= 4616.0f) continue;
        if (p.x < 23.0f) ++nearSide;
        else if (p.x > 8155.0f) ++farSide;
        else if (p.x < 200.0f) ++beside;
      }
  EXPECT_EQ(nearSide, 0) << "trees in the wall's strip across the edge";
  EXPECT_EQ(farSide, 0) << "trees in the wall";
  EXPECT_GT(beside, 0) << "generation reaches the ground beside the strip";

  for (auto& row : gTreeGrids)
    for (STreeGrid& grid : row) grid.count = 0;
  for (int t = 0; t < 3; ++t) gTextureList.scrubTypes[t] = 0;
  gGround->textureList = savedList;
  gTreeSettings = savedSettings;
}

}  // namespace
