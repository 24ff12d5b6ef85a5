#include "scene/running_gear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/model_writer.h"
#include "scene/draw_recorder.h"
#include "sim/vehicle.h"
#include "world/model_manager.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// A truck whose right tyres rest 3 ft out at 1.2 ft, 1 ft wide, the front
// axle at z 5 and the rear at z -5; its running gear batch is allocated.
class RunningGearTest : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    initRunningGearVisuals();
    for (int w = 0; w < 4; ++w) {
      truck.wheel(w).static_bpos = CVector(w % 2 ? -3.0f : 3.0f, 1.2f, w < 2 ? 5.0f : -5.0f);
      truck.staticZ[w] = truck.wheel(w).static_bpos.z;  // as the truck file's reader copies it
      truck.wheel(w).width = 1.0f;
    }
    truck.raxle.pivotY = 1.4f;
    std::strcpy(truck.shockTexture.name, "shock.raw");
  }
  void TearDown() override {
    freeRunningGearVisuals();
    WorldDrawTest::TearDown();
  }
  void setTypes(int frontSusp, int rearSusp, int frontSpring, int rearSpring) {
    truck.frontSuspType = frontSusp;
    truck.rearSuspType = rearSusp;
    truck.frontSuspSpringType = frontSpring;
    truck.rearSuspSpringType = rearSpring;
  }
  const CVector& point(int i) const { return gRunningGear.points[i]; }
  CVehicle truck;
};

void expectPoint(const CVector& actual, const CVector& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(RunningGearLength, ApproximateSquareRootIsExactAtOneAndCloseElsewhere) {
  EXPECT_EQ(approximateLength(1.0f), 1.0f);
  for (float q : {0.25f, 2.0f, 4.0f, 10.0f, 100.0f, 12345.0f}) {
    SCOPED_TRACE(q);
    EXPECT_NEAR(approximateLength(q) / std::sqrt(q), 1.0f, 0.07f);
  }
  const float zero = approximateLength(0.0f);
  EXPECT_GT(zero, 0.0f);
  EXPECT_LT(zero, 1e-15f);
}

// Roll 0.1 rad on the front axle, -0.2 on the rear: every point from the
// axle pose, the tyre (L = 3 - 0.5 = 2.5, H = 1.2 + 0.8 = 2.0) and the
// fixed mounts.
TEST_F(RunningGearTest, FirstFormPointsFollowTheAxleRoll) {
  setTypes(0, 0, 2, 2);
  const float c = std::cos(0.1f), s = std::sin(0.1f);
  const float cr = std::cos(-0.2f), sr = std::sin(-0.2f);
  const CVector front(0.0f, 1.5f, 5.0f), rear(0.0f, 1.6f, -5.0f);
  buildRunningGearPoints(&truck, front, c, s, rear, cr, sr);
  const float l = 2.5f;
  struct Case {
    int index;
    CVector expected;
  } cases[] = {
      {0, {l * c, 1.5f + l * s, 5.0f}},
      {1, {-l * c, 1.5f - l * s, 5.0f}},
      {2, {1.0f, 2.0f, 5.0f}},
      {3, {-1.0f, 2.0f, 5.0f}},
      {5, {l * c, 1.5f + l * s - 0.15f, 5.15f}},
      {11, {-l * c, 1.5f - l * s + 0.15f, 4.85f}},
      {14, {1.0f, 2.48f, 5.32f}},
      {17, {-1.0f, 1.968f, 5.32f}},
      {20, {1.7f * c + 0.07f * s, 1.5f + 1.7f * s + 0.07f * c, 4.85f}},
      {21, {-(1.7f * c + 0.07f * s), 1.5f - 1.7f * s + 0.07f * c, 4.85f}},
      {22, {1.4f, 1.0f, 5.0f}},
      {23, {-1.4f, 1.0f, 5.0f}},
      // Leaf springs: x 1.58 / -1.58 / 1.22 / -1.22, heights 0.4, 0.6Y, Y along z.
      {28, {1.58f, 0.4f, 3.3f}},
      {29, {1.58f, 0.6f * (1.5f + 1.4f * s - 0.12f * c), 4.15f}},
      {30, {1.58f, 1.5f + 1.4f * s - 0.12f * c, 5.0f}},
      {35, {-1.58f, 1.5f - 1.4f * s - 0.12f * c, 5.0f}},
      {42, {1.22f, 0.4f, 6.7f}},
      {47, {-1.22f, 0.4f, 6.7f}},
      // The rear axle from 48, its shocks 0.15 behind and upper mounts 0.6 further.
      {48, {l * cr, 1.6f + l * sr, -5.0f}},
      {68, {1.7f * cr + 0.07f * sr, 1.6f + 1.7f * sr + 0.07f * cr, -4.85f}},
      {70, {1.4f, 1.0f, -4.4f}},
      {78, {1.58f, 1.6f + 1.4f * sr - 0.12f * cr, -5.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    expectPoint(point(k.index), k.expected);
  }
}

TEST_F(RunningGearTest, SolidAxlesSetOnlyTheShockMounts) {
  setTypes(1, 1, 0, 0);
  for (CVector& p : gRunningGear.points) p = CVector(-7.0f, -7.0f, -7.0f);
  buildRunningGearPoints(&truck, CVector(0, 1.5f, 5), 1.0f, 0.0f, CVector(0, 1.5f, -5), 1.0f, 0.0f);
  for (int i : {0, 1, 2, 19, 28, 47, 48, 67}) {
    SCOPED_TRACE(i);
    expectPoint(point(i), CVector(-7.0f, -7.0f, -7.0f));
  }
  expectPoint(point(20), CVector(1.7f, 1.57f, 4.85f));
  expectPoint(point(71), CVector(-1.4f, 1.0f, -4.4f));
}

TEST_F(RunningGearTest, SecondFormPointsForATallBody) {
  truck.axlebarOffset = CVector(-0.8f, 1.1f, 0.5f);
  auto body = squareModel(2.0f, 8.0f);
  CSimpleModel* part = body->parts[0];
  part->boundsMin = CVector(-2, 0, -2);
  part->boundsMax = CVector(2, 8, 2);
  truck.lowBodyPart = part;
  const float c = std::cos(0.1f), s = std::sin(0.1f);
  buildRunningGearPointsV2(&truck, CVector(0, 1.5f, 5), c, s, CVector(0, 1.6f, -5), 1.0f, 0.0f);
  const float l2 = 2.0f, m = 2.5f - 0.38f + 0.1f;
  expectPoint(point(0), CVector(l2 * c + 0.1f * s, 1.5f + l2 * s - 0.1f * c, 4.69f));
  expectPoint(point(2), CVector(-0.7f, 1.15f, 0.5f));  // bx moved 0.1 towards the middle
  expectPoint(point(3), CVector(0.7f, 1.15f, 0.5f));
  expectPoint(point(6), CVector(m - 0.25f, 1.2f + 1.16f, 5.2f));
  expectPoint(point(12), CVector(l2, 1.6f - 0.1f, -4.69f));
  expectPoint(point(15), point(3));
  expectPoint(point(19), CVector(m - 0.25f, 1.7f + 0.66f, -4.8f));
  expectPoint(point(22), CVector(-(m - 0.25f), 1.7f + 0.66f, -5.2f));
  truck.lowBodyPart = nullptr;
}

// What the first form draws for each combination (struts 4 vertices and 6
// indices, leaf-spring quads 8 and 12, all in one list).
TEST_F(RunningGearTest, FirstFormDrawsTheStrutsOfEachSuspension) {
  struct Case {
    int frontSusp, rearSusp, frontSpring, rearSpring;
    int struts, quads;
  } cases[] = {
      {1, 1, 0, 0, 4 + 1, 0},           // four shocks and the drive shaft to the solid rear axle
      {0, 1, 0, 0, 10 + 4 + 1, 0},      // front arms and their edges
      {1, 0, 0, 0, 10 + 4, 0},          // rear arms; no shaft ribbon
      {0, 0, 2, 2, 20 + 4, 16},         // the largest pass
      {1, 1, 2, 0, 4 + 1, 8},
  };
  CMini3D::setCameraPosition(CVector(12.0f, 4.0f, 20.0f));
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.frontSusp << k.rearSusp << k.frontSpring << k.rearSpring);
    setTypes(k.frontSusp, k.rearSusp, k.frontSpring, k.rearSpring);
    gDrawnLists.clear();
    buildRunningGearPoints(&truck, CVector(0, 1.5f, 5), 1.0f, 0.0f, CVector(0, 1.5f, -5), 1.0f, 0.0f);
    drawRunningGear(&truck);
    ASSERT_EQ(gDrawnLists.size(), 1u);
    EXPECT_EQ(gDrawnLists[0].vertexCount(), 4 * k.struts + 8 * k.quads);
    EXPECT_EQ(gDrawnLists[0].triangles(), 2 * k.struts + 4 * k.quads);
  }
  EXPECT_LE(4 * 24 + 8 * 16, kRunningGearVertices);
}

TEST_F(RunningGearTest, TheRearShaftRibbonRunsFromTheFrameToTheSolidAxle) {
  setTypes(1, 1, 0, 0);
  CMini3D::setCameraPosition(CVector(12.0f, 4.0f, 20.0f));
  buildRunningGearPoints(&truck, CVector(0, 1.5f, 5), 1.0f, 0.0f, CVector(0, 1.5f, -5), 1.0f, 0.0f);
  drawRunningGear(&truck);
  expectPoint(point(0), CVector(0.0f, 0.2f, 1.0f));
  expectPoint(point(1), CVector(0.0f, 1.4f, -4.8f));
  const SDrawnList& list = gDrawnLists.at(0);
  const SVertex* shaft = &list.vertices[list.vertices.size() - 4];
  // Mode 1 drops z: the ribbon lies across the line of sight in the x-y plane.
  EXPECT_NEAR((shaft[0].x + shaft[1].x) / 2, 0.0f, 1e-5f);
  EXPECT_NEAR((shaft[0].y + shaft[1].y) / 2, 0.2f, 1e-5f);
  EXPECT_EQ(shaft[0].z, 1.0f);
  EXPECT_NEAR(shaft[2].z, -4.8f, 1e-5f);
  // Texture set 5: the bottom-right quarter.
  EXPECT_FLOAT_EQ(shaft[0].u, 33.0f / 64.0f);
  EXPECT_FLOAT_EQ(shaft[2].v, 63.0f / 64.0f);
}

// A strut is a ribbon of the half width turned to the camera: its two
// vertices at a point lie 2w apart, across the view direction.
TEST_F(RunningGearTest, AStrutFacesTheCamera) {
  struct Case {
    int mode;
    CVector camera;
    CVector across;  // the direction of the ribbon's width
  } cases[] = {
      {0, {5.0f, 1.0f, 10.0f}, {0, 1, 0}},   // looking along z: the width is vertical
      {0, {5.0f, 11.0f, 0.0f}, {0, 0, 1}},   // looking down: the width runs along z
      {1, {0.0f, 11.0f, 0.0f}, {1, 0, 0}},  // mode 1 drops z: seen from above, the width runs along x
      {2, {10.0f, 1.0f, 0.0f}, {0, 0, 1}},
  };
  gRunningGear.points[0] = CVector(0.0f, 1.0f, 0.0f);
  gRunningGear.points[1] = CVector(0.0f, 1.0f, -3.0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    CMini3D::setCameraPosition(k.camera);
    CMini3D::setPosition(CVector());
    gRunningGear.vertexCount = gRunningGear.indexCount = 0;
    gRunningGear.halfWidth = 0.25f;
    gRunningGear.mode = k.mode;
    addStrut(0, 1);
    ASSERT_EQ(gRunningGear.vertexCount, 4);
    const SVertex& a = gRunningGear.batch[0];
    const SVertex& b = gRunningGear.batch[1];
    const CVector w(a.x - b.x, a.y - b.y, a.z - b.z);
    EXPECT_NEAR(w.length(), 0.5f, 0.5f * 0.07f);
    EXPECT_NEAR(std::fabs(w.x * k.across.x + w.y * k.across.y + w.z * k.across.z), w.length(), 1e-4f);
    const uint16_t expected[6] = {0, 3, 2, 0, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gRunningGear.indices[i], expected[i]);
  }
  // The camera on the strut's first point (in the mode's plane): no width.
  CMini3D::setCameraPosition(CVector(7.0f, 1.0f, 0.0f));
  CMini3D::setPosition(CVector());
  gRunningGear.vertexCount = gRunningGear.indexCount = 0;
  gRunningGear.mode = 0;
  addStrut(0, 1);
  EXPECT_EQ(gRunningGear.batch[0].y, gRunningGear.batch[1].y);
  EXPECT_EQ(gRunningGear.batch[0].z, gRunningGear.batch[1].z);
}

TEST_F(RunningGearTest, SecondFormDrawsBarsAndPairedShocksOnlyWithABarTexture) {
  truck.axlebarOffset = CVector(0.8f, 1.1f, 0.5f);
  CMini3D::setCameraPosition(CVector(12.0f, 4.0f, 20.0f));
  buildRunningGearPointsV2(&truck, CVector(0, 1.5f, 5), 1.0f, 0.0f, CVector(0, 1.5f, -5), 1.0f, 0.0f);
  drawRunningGearV2(&truck);
  EXPECT_TRUE(gDrawnLists.empty());
  std::strcpy(truck.barTexture.name, "bars.raw");
  drawRunningGearV2(&truck);
  ASSERT_EQ(gDrawnLists.size(), 2u);
  EXPECT_EQ(gDrawnLists[0].vertexCount(), 16);
  EXPECT_EQ(gDrawnLists[1].vertexCount(), 32);
  EXPECT_FLOAT_EQ(gDrawnLists[0].vertices[0].u, 1.0f / 64.0f);  // set 0: the whole texture
  EXPECT_FLOAT_EQ(gDrawnLists[0].vertices[2].v, 63.0f / 64.0f);
}

TEST_F(RunningGearTest, AxleBlocksAndTheRaceTruckBlock) {
  truck.truckWidth = 8.0f;
  truck.truckLength = 14.0f;
  struct Case {
    int frontSusp, rearSusp;
    const char* truckClass;
    const char* barTexture;
    int boxes;
  } cases[] = {
      {0, 0, "PICKUP", "", 2}, {0, 1, "", "", 1},        {1, 1, "", "", 0},
      {1, 1, "Race", "", 1},   {1, 1, "pro raCEr", "", 1}, {0, 0, "RACE", "bars.raw", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.frontSusp << k.rearSusp << " " << k.truckClass << " " << k.barTexture);
    setTypes(k.frontSusp, k.rearSusp, 0, 0);
    std::strcpy(truck.truckClass, k.truckClass);
    std::strcpy(truck.barTexture.name, k.barTexture);
    gDrawnLists.clear();
    drawAxleBoxes(&truck, CVector(0, 1.5f, 5), CVector(0, 1.5f, -5));
    if (k.boxes == 0) {
      EXPECT_TRUE(gDrawnLists.empty());
      continue;
    }
    ASSERT_EQ(gDrawnLists.size(), 1u);
    EXPECT_EQ(gDrawnLists[0].vertexCount(), 24 * k.boxes);
    EXPECT_EQ(gDrawnLists[0].triangles(), 12 * k.boxes);
  }
}

TEST_F(RunningGearTest, AnAxleBlockSpansFrameAndAxle) {
  setTypes(0, 1, 0, 0);
  truck.truckClass[0] = 0;
  drawAxleBoxes(&truck, CVector(0, 1.5f, 5), CVector(0, 1.5f, -5));
  const SDrawnList& list = gDrawnLists.at(0);
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    const SVertex& v = list.vertices[size_t(i)];
    const int k = i & 7;
    const bool top = k & 2;
    EXPECT_FLOAT_EQ(v.x, (k & 1 ? 1.0f : -1.0f) * (top ? 1.4f : 1.0f));
    EXPECT_FLOAT_EQ(v.y, top ? 0.5f : 1.2f + 0.8f - 0.2f);
    EXPECT_FLOAT_EQ(v.z, 5.0f + (k & 4 ? 1.0f : -1.0f) * (top ? 0.65f : 0.5f));
    const float normal[3] = {v.nx, v.ny, v.nz};
    const int axis = i / 8;
    EXPECT_EQ(normal[axis], (k >> axis & 1) ? 1.0f : -1.0f);
    EXPECT_FLOAT_EQ(v.u, 1.0f / 64.0f);
  }
}

TEST_F(RunningGearTest, TheRaceTruckBlockIsAClosedBox) {
  setTypes(1, 1, 0, 0);
  std::strcpy(truck.truckClass, "RACE");
  truck.truckWidth = 8.0f;
  truck.truckLength = 14.0f;
  drawAxleBoxes(&truck, CVector(0, 1.5f, 5), CVector(0, 1.5f, -5));
  const SDrawnList& list = gDrawnLists.at(0);
  // X = 4 - 1.4, Z = 7 - 1.2: bottom at y 0.3 from -Z to Z - 0.2, top at 1.4 wider by 0.4.
  const SVertex& bottom = list.vertices[0];
  const SVertex& top = list.vertices[7];
  EXPECT_FLOAT_EQ(bottom.x, -2.6f);
  EXPECT_FLOAT_EQ(bottom.y, 0.3f);
  EXPECT_FLOAT_EQ(bottom.z, -5.8f);
  EXPECT_FLOAT_EQ(top.x, 3.0f);
  EXPECT_FLOAT_EQ(top.y, 1.4f);
  EXPECT_FLOAT_EQ(top.z, 5.9f);
  // Every triangle of the block winds the same way about its outward normal.
  int positive = 0, negative = 0;
  for (size_t t = 0; t < list.indices.size(); t += 3) {
    const SVertex& a = list.vertices[list.indices[t]];
    const SVertex& b = list.vertices[list.indices[t + 1]];
    const SVertex& c = list.vertices[list.indices[t + 2]];
    const CVector n = cross(CVector(b.x - a.x, b.y - a.y, b.z - a.z), CVector(c.x - a.x, c.y - a.y, c.z - a.z));
    const float along = n.x * a.nx + n.y * a.ny + n.z * a.nz;
    positive += along > 0.0f;
    negative += along < 0.0f;
  }
  EXPECT_TRUE((positive == 12 && negative == 0) || (negative == 12 && positive == 0)) << positive << " " << negative;
}

TEST_F(RunningGearTest, TheDriveShaftIsStretchedToTheAxle) {
  auto shaft = squareModel(0.2f, 0.0f);
  shaft->parts[0]->getVertexList(0)[1].z = 1.0f;  // 1.2 ft long before stretching
  shaft->parts[0]->geometryChanged();
  shaft->computeBounds();
  gRunningGear.driveShaft = shaft.get();
  truck.driveshaftPos = CVector(0.0f, 1.0f, 0.0f);
  struct Case {
    float axleHeight;
    int side;
    float length;
  } cases[] = {{4.0f, 1, std::sqrt(9.0f + 25.0f)}, {1.0f, -1, 5.0f}, {-2.0f, -1, std::sqrt(9.0f + 25.0f)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    axleStruct axle;
    axle.pivotY = k.axleHeight;
    drawDriveShaft(&truck, &axle, k.side);
    EXPECT_NEAR(shaft->boundsMax.z - shaft->boundsMin.z, k.length, 1e-4f);
  }
  // A shaft of no length is drawn 1 ft long.
  truck.wheel(0).static_bpos.z = truck.staticZ[0] = 0.0f;
  axleStruct level;
  level.pivotY = 1.0f;
  drawDriveShaft(&truck, &level, 1);
  EXPECT_NEAR(shaft->boundsMax.z - shaft->boundsMin.z, 1.0f, 1e-4f);
  EXPECT_FALSE(gDrawnLists.empty());
  gRunningGear.driveShaft = nullptr;
  gDrawnLists.clear();
  drawDriveShaft(&truck, &level, 1);
  EXPECT_TRUE(gDrawnLists.empty());
}

// A truck file of format version 2 takes its drive shafts from
// "models\drvshaft.bin": an install without that file stops with the model
// reader's report; with it, the shafts are that model.
TEST_F(RunningGearTest, AVersionTwoTruckLoadsTheShaftModelOfItsGeneration) {
  TempDir dir;
  ScopedCurrentFolder inDir(dir.path());
  CleanSituation situation;
  createModelCaches();
  gSituation.vehicleCount = 1;
  gSituation.vehicles[0].truckVersion = 2;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(loadRunningGearModels(), ::testing::ExitedWithCode(1), "Unable to get file size: drvshaft.bin");
  SBinModel shaft;
  shaft.positions = {0, 0, 0, 0, 0, 256};
  const std::vector<uint8_t> bytes = writeBinaryModel(shaft);
  dir.write("models/drvshaft.bin", std::string(bytes.begin(), bytes.end()));
  gRunningGear.driveShaft = nullptr;
  loadRunningGearModels();
  ASSERT_NE(gRunningGear.driveShaft, nullptr);
  EXPECT_EQ(gRunningGear.driveShaft, getObjectModel("drvshaft.bin"));
  gRunningGear.driveShaft = nullptr;
}

}  // namespace
