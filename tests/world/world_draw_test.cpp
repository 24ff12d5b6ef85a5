// The world's draw passes and what they derive: the terrain draw against a
// recording driver (texture runs, batches within their limits, the mesh
// cache), the weather's fog tables, the tide, the camera modes' placement
// with the world's wrap and the ground clearance, and the vegetation file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "render/mini3d_recording_driver.h"
#include "render/texture_list.h"
#include "sim/vehicle.h"
#include "world/ground_draw_internal.h"
#include "world/vegetation.h"
#include "world/view.h"
#include "world/water.h"
#include "world/weather.h"
#include "world_test_support.h"

namespace {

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

TEST_F(TerrainDraw, BlimpCamDrawsNoTile) {
  gMainView.mode = kViewBlimpCam;
  gGround->drawTerrain();
  EXPECT_EQ(gTerrainFrame.tilesListed, 0);
  EXPECT_EQ(gTerrainFrame.meshesBuilt, 0);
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

TEST(Weather, ALevelLightStraightDownBecomesTheDefault) {
  gWeather.setLightDirection(CVector(0, 5, 0));
  const CVector d = gWeather.getLightDirection();
  EXPECT_NEAR(d.x, 0.70710677f, 1e-6f);
  EXPECT_NEAR(d.y, -0.70710677f, 1e-6f);
  EXPECT_NEAR(d.z, 0.0f, 1e-6f);
  // Any other direction is raised to 45 degrees.
  gWeather.setLightDirection(CVector(3, 0, 4));
  const CVector e = gWeather.getLightDirection();
  EXPECT_NEAR(e.y, -0.70710677f, 1e-6f);
  EXPECT_NEAR(e.x, 0.6f * 0.70710677f, 1e-6f);
  gWeather.setDefaultLightDirection();
}

// ---------------------------------------------------------------- water

TEST(Water, TheTideSwingsHalfItsHeightEitherWayOverItsPeriod) {
  resetWater();
  setWaterLevel(84.0f, true);
  setWaterTideHeight(0.5f);
  setWaterTidePeriod(8);
  const int32_t step = 65536 / 32;  // frames of 1/32 s
  float low = 84.0f, high = 84.0f;
  for (int i = 0; i < 8 * 32; ++i) {
    advanceTide(step);
    low = std::min(low, getWaterLevel());
    high = std::max(high, getWaterLevel());
  }
  EXPECT_NEAR(high, 84.25f, 0.01f);
  EXPECT_NEAR(low, 83.75f, 0.01f);
  EXPECT_NEAR(getWaterLevel(), 84.0f, 0.01f);  // back after one period
  resetWater();
}

TEST(Water, ValuesAreStoredAsTheirFilesAndScriptsExpect) {
  resetWater();
  setWaterOpacity(300);
  EXPECT_EQ(getWaterOpacity(), 44);
  setWaterTidePeriod(0);
  EXPECT_EQ(getWaterTidePeriod(), 1);
  setWaterLevel(84.5f, true);
  EXPECT_EQ(getWaterHeight(1), 21632);
  resetWater();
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

// ---------------------------------------------------------------- vegetation file

class VegetationFile : public ::testing::Test {
 protected:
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
  for (const char* model : {"..\\models\\pine.smf", "/etc/passwd", "a/b.smf"}) {
    SCOPED_TRACE(model);
    EXPECT_NE(read(version3(2, model)), "");
  }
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

}  // namespace
