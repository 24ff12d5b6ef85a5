#include "scene/truck_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "foundation/io/streams.h"
#include "sim/truck_file.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "scene/display_list.h"
#include "scene/mirror.h"
#include "scene/truck_extras.h"
#include "scene/truck_shadow.h"
#include "scene/view.h"
#include "world/weather.h"
#include "world/world_test_support.h"

namespace {

// A camera at (4000, 10, 4000) looking along +z, zoom 1 on a 640 x 480 view:
// a sphere of radius r at distance d ahead projects to r / d x 240 pixels.
class TruckDraw : public ::testing::Test {
 protected:
  TruckDraw() {
    gGround->init();
    CleanSituation::clear();
    gSituation.vehicleCount = 1;
    truckDetailFlag = 1;
    gMainView.vehicle = nullptr;
    gCurrentView = nullptr;
  }
  ~TruckDraw() override {
    truckDetailFlag = 1;
    gMainView.vehicle = nullptr;
    gCurrentView = &gMainView;
    CleanSituation::clear();
    gGround->kill();
  }
  CVehicle& truck() { return gSituation.vehicles[0]; }

  // Places the truck d feet ahead of the camera and pushes its transform.
  void lookAtTruckFrom(float d) {
    CMini3D::setViewport(0, 0, 639, 479);
    CMini3D::setZoom(1.0f);
    CMini3D::setNearFar(1.0f, 20000.0f);
    CMini3D::setCameraPosition(CVector(4000, 10, 4000));
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    truck().wPos = CVector(4000, 10, 4000 + d);
    CMini3D::setPosition(truck().wPos);
    CMini3D::pushRotation(truck().wOrient, CVector());
  }
};

TEST_F(TruckDraw, DetailFollowsProjectedSize) {
  struct Case {
    const char* what;
    float distance;
    bool watchedByFirstView, currentTarget;
    int detailFlag;
    int body, wheels, far;
  };
  // r16 = 3840 / d and r3 = 720 / d pixels.
  const Case cases[] = {
      {"far below 25 pixels", 200, false, false, 1, 0, 0, 1},
      {"middle distance: r16 76.8, r3 14.4", 50, false, false, 1, 1, 1, 0},
      {"near, wheels by angle (seen end on), not the target", 20, false, false, 1, 2, 1, 0},
      {"close, r3 above 50 but not the view's target", 10, false, false, 1, 2, 1, 0},
      {"close and the current view's target", 10, false, true, 1, 2, 2, 0},
      {"first view's truck has its radii doubled", 100, true, false, 1, 1, 1, 0},
      {"detail switch off keeps the least body", 10, false, true, 0, 0, 1, 0},
  };
  SViewState view{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    truckDetailFlag = c.detailFlag;
    gMainView.vehicle = c.watchedByFirstView ? &truck() : nullptr;
    view.vehicle = c.currentTarget ? &truck() : nullptr;
    gCurrentView = &view;
    lookAtTruckFrom(c.distance);
    selectTruckDetail(&truck());
    CMini3D::popMatrix();
    EXPECT_EQ(truck().bodyDetail, c.body);
    EXPECT_EQ(truck().wheelDetail, c.wheels);
    EXPECT_EQ(gTruckPose.far, c.far);
  }
}

TEST_F(TruckDraw, MemoryRenderingTakesTheLeastDetail) {
  lookAtTruckFrom(5);
  CMini3D::memoryTargetActive = 1;
  selectTruckDetail(&truck());
  CMini3D::memoryTargetActive = 0;
  CMini3D::popMatrix();
  EXPECT_EQ(truck().bodyDetail, 0);
  EXPECT_EQ(truck().wheelDetail, 0);
  EXPECT_EQ(gTruckPose.far, 1);
  EXPECT_EQ(gTruckPose.bodyDetailed, 0);
}

// A known suspension state: front axle rolled 0.1 rad at height 1.2 and
// steered 0.2 rad, rear rolled -0.05 rad at 1.0; wheels 1 ft wide, 3 ft
// either side, at z 5 and -4.
class WheelPose : public TruckDraw {
 protected:
  WheelPose() {
    CVehicle& v = truck();
    const float x[4] = {3, -3, 3, -3}, z[4] = {5, 5, -4, -4};
    for (int i = 0; i < 4; ++i) {
      v.wheel(i).static_bpos = CVector(x[i], 1.2f, z[i]);
      v.staticZ[i] = z[i];  // as the truck file's reader copies it
      v.wheel(i).width = 1.0f;
      v.wheel(i).theta = 0.3f * float(i + 1);
    }
    v.faxle.angle = 0.1f;
    v.faxle.pivotY = 1.2f;
    v.faxle.steering_angle = 0.2f;
    v.raxle.angle = -0.05f;
    v.raxle.pivotY = 1.0f;
    v.tireModelScale = 1.05f;
  }
};

TEST_F(WheelPose, WheelsFollowAxleRollAndSteering) {
  CVehicle& v = truck();
  v.bodyDetail = 2;
  v.wheelDetail = 2;
  prepareTruckPose(&v, 1);
  const float dz = 0.5f * std::sin(0.2f), dx = 0.5f * (1.0f - std::cos(0.2f));
  const float c = std::cos(0.1f), s = std::sin(0.1f);
  const CVector expected[4] = {{3 * c - dx, 3 * s + 1.2f, 5 - dz},
                               {-3 * c + dx, -3 * s + 1.2f, 5 + dz},
                               {3 * std::cos(-0.05f), 3 * std::sin(-0.05f) + 1.0f, -4},
                               {-3 * std::cos(-0.05f), -3 * std::sin(-0.05f) + 1.0f, -4}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(gTruckPose.wheelPosition[i].x, expected[i].x, 1e-5f);
    EXPECT_NEAR(gTruckPose.wheelPosition[i].y, expected[i].y, 1e-5f);
    EXPECT_NEAR(gTruckPose.wheelPosition[i].z, expected[i].z, 1e-5f);
    EXPECT_FLOAT_EQ(gTruckPose.wheelAngles[i].x, 0.3f * float(i + 1));
    EXPECT_FLOAT_EQ(gTruckPose.wheelAngles[i].y, i < 2 ? 0.2f : 0.0f);
    EXPECT_FLOAT_EQ(gTruckPose.wheelAngles[i].z, i < 2 ? 0.1f : -0.05f);
  }
  EXPECT_FLOAT_EQ(gTruckPose.axlePosition[0].z, 5.0f);
  EXPECT_FLOAT_EQ(gTruckPose.axlePosition[1].y, 1.0f);
}

// An old truck file whose wheels lie more than 11.6 ft apart has them pulled
// in for the simulation; they are drawn, with their axles, where the file
// places them.
TEST_F(WheelPose, AnOldFilesWheelsAreDrawnWhereTheFilePlacesThem) {
  std::string text = "TRUCK FILE 2\nOld Timer\nmodel\nold.smf\ntire\nwh\naxle\nA2.BIN\nshock\nNULL.RAW\nbar\nB2.RAW\n"
                     "ab\n1,2,3\nds\n4,5,6\n";
  const float place[12] = {3, -3, 3, -3, 1, 1, 1, 1, 7, 7, -7, -7};  // x, y, z of the four wheels
  for (float p : place) text += "w\n" + std::to_string(p) + "\n";
  for (int p = 0; p < 12; ++p) text += "sc\n1,1,1\n";
  // The file read by the game's reader into a vehicle of its own; the drawn
  // truck takes the wheels' places the reader gave.
  CVehicle read;
  read.setName("old.trk");
  read.setDefaults();
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  char reason[256] = "";
  ASSERT_TRUE(tryReadTruckFile(&read, &in, reason, sizeof reason)) << reason;
  ASSERT_FLOAT_EQ(read.faxle.rtire.static_bpos.z, 5.8f) << "pulled in by half of 14 - 11.6";
  CVehicle& v = truck();
  for (int w = 0; w < 4; ++w) {
    v.wheel(w).static_bpos = read.wheel(w).static_bpos;
    v.staticZ[w] = read.staticZ[w];
  }
  v.bodyDetail = v.wheelDetail = 2;
  v.faxle.angle = v.raxle.angle = v.faxle.steering_angle = 0.0f;
  prepareTruckPose(&v, 1);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(gTruckPose.wheelPosition[i].z, i < 2 ? 7.0f : -7.0f) << i;
  EXPECT_FLOAT_EQ(gTruckPose.axlePosition[0].z, 7.0f);
  EXPECT_FLOAT_EQ(gTruckPose.axlePosition[1].z, -7.0f);
}

TEST_F(WheelPose, LeastDetailScalesRollAndDropsSteering) {
  CVehicle& v = truck();
  v.bodyDetail = 0;
  v.wheelDetail = 0;
  prepareTruckPose(&v, 1);
  const float c = 1.05f * std::cos(0.1f), s = 1.05f * std::sin(0.1f);
  EXPECT_NEAR(gTruckPose.wheelPosition[0].x, 3 * c, 1e-5f);
  EXPECT_NEAR(gTruckPose.wheelPosition[0].y, 3 * s + 1.2f, 1e-5f);
  EXPECT_NEAR(gTruckPose.wheelPosition[0].z, 5.0f, 1e-5f);
  EXPECT_EQ(gTruckPose.wheelAngles[1].x, 0.0f);
  EXPECT_EQ(gTruckPose.wheelAngles[1].y, 0.0f);
}

TEST_F(WheelPose, DirtBySurfaceUnderEachWheel) {
  CVehicle& v = truck();
  v.bodyDetail = v.wheelDetail = 2;
  gFrameTime = 65536;  // one second
  for (tireStruct& t : v.wheels()) t.rotationrate = 10.0f;
  v.wheel(0).terrainType = 200u << 16;  // dirt: +|10 x 60| x 0.0005 = 0.3
  v.wheel(1).terrainType = 300u << 16;  // water: clean at once
  v.wheel(1).tireDirt = 0.4f;
  v.wheel(2).terrainType = 100u << 16;  // cement washes: -600 x 0.00005
  v.wheel(2).tireDirt = 0.2f;
  v.wheel(3).terrainType = 200u << 16;
  v.wheel(3).tireDirt = 0.45f;  // capped at 0.5
  prepareTruckPose(&v, 1);
  EXPECT_NEAR(v.wheel(0).tireDirt, 0.3f, 1e-6f);
  EXPECT_EQ(v.wheel(1).tireDirt, 0.0f);
  EXPECT_NEAR(v.wheel(2).tireDirt, 0.17f, 1e-6f);
  EXPECT_EQ(v.wheel(3).tireDirt, 0.5f);
  v.control = 3;  // a ghost keeps none
  prepareTruckPose(&v, 1);
  for (const tireStruct& t : v.wheels()) EXPECT_EQ(t.tireDirt, 0.0f);
  gFrameTime = 0;
}

// The silhouette of a box-shaped truck (6 ft wide, 16 ft long) seen from
// above at K = 8 pixels per foot on the 256 image, halved to 128: 24 x 64
// texels of black, centred, and clear elsewhere.
TEST_F(TruckDraw, ShadowSilhouetteOfABoxTruck) {
  std::vector<uint8_t*> rows(256, nullptr);
  uint8_t** savedRows = gScreenRows;
  const int savedCount = gScreenRowCount;
  gScreenRows = rows.data();
  gScreenRowCount = 256;
  const int savedShadows = airShadowFlag;
  airShadowFlag = 1;
  CVehicle& v = truck();
  v.wPos = CVector(4000, 20, 4000);
  auto model = std::make_unique<C3DModel>();
  model->addPart("BODYL");
  CSimpleModel& part = *model->parts[0];
  part.resize(4, 1, 2);
  SVertex* p = part.getVertexList(0);
  p[0] = {-3, 2, -8, 0, 1, 0, 0, 0};
  p[1] = {-3, 2, 8, 0, 1, 0, 0, 1};
  p[2] = {3, 2, 8, 0, 1, 0, 1, 1};
  p[3] = {3, 2, -8, 0, 1, 0, 1, 0};
  const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) part.faces[i] = faces[i];
  part.geometryChanged();
  model->computeBounds();
  // The truck's body for the shadow's rendering only: the test keeps the model.
  v.truckModels[0] = model.get();
  v.lowBodyPart = model->parts[0];
  cacheTruckShadows();
  v.truckModels[0] = nullptr;
  v.lowBodyPart = nullptr;
  gScreenRows = savedRows;
  gScreenRowCount = savedCount;
  airShadowFlag = savedShadows;
  const uint32_t* image = cachedShadowImage(0);
  ASSERT_NE(image, nullptr);
  int dark = 0, minX = 128, maxX = -1, minY = 128, maxY = -1;
  for (int y = 0; y < kShadowTextureSize; ++y)
    for (int x = 0; x < kShadowTextureSize; ++x) {
      if ((image[y * kShadowTextureSize + x] >> 24) < 0x80) continue;
      ++dark;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  // 6 ft x 8 / 2 = 24 texels across, 16 ft x 8 / 2 = 64 along, one texel of edge either way.
  EXPECT_NEAR(maxX - minX + 1, 24, 2);
  EXPECT_NEAR(maxY - minY + 1, 64, 2);
  EXPECT_NEAR((minX + maxX) / 2.0, 63.5, 1.5);
  EXPECT_NEAR((minY + maxY) / 2.0, 63.5, 1.5);
  EXPECT_NEAR(dark, 24 * 64, 24 * 2 + 64 * 2 + 4);
}

// A near truck whose body dirt texture is named draws its body once more for
// the dirt, a hot-lap ghost too: the ghost's dirt stays at 0, so its pass
// goes out at opacity 0.
TEST_F(TruckDraw, TheBodyDirtPassDrawsForAGhostAsForARacingTruck) {
  static std::vector<float> opacities;
  auto model = std::make_unique<C3DModel>();
  model->addPart("BODY");
  CSimpleModel& part = *model->parts[0];
  part.resize(3, 1, 1);
  SVertex* p = part.getVertexList(0);
  p[0] = {-3, 2, -8, 0, 1, 0, 0, 0};
  p[1] = {-3, 2, 8, 0, 1, 0, 0, 1};
  p[2] = {3, 2, 8, 0, 1, 0, 1, 1};
  const uint16_t faces[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) part.faces[i] = faces[i];
  part.geometryChanged();
  model->computeBounds();
  const int savedReflection = truckReflectionFlag;
  truckReflectionFlag = 0;
  gDriverTable.APIDLLpolyList = [](const SVertex*, int32_t, const uint16_t*, int32_t, uint32_t) -> int32_t {
    opacities.push_back(CMini3D::opacity);
    return 1;
  };
  gDriverActive = 1;
  CVehicle& v = truck();
  std::snprintf(v.bodyDirtTexture.name, sizeof v.bodyDirtTexture.name, "%s", "BODYDIRT.RAW");
  struct Case {
    const char* what;
    int control;
    float dirt;
  } cases[] = {{"racing truck", 0, 0.4f}, {"ghost", 3, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lookAtTruckFrom(30.0f);
    v.control = c.control;
    v.dirtiness = c.dirt;
    gTruckPose = STruckPose{};
    gTruckPose.body = model.get();
    opacities.clear();
    CMini3D::setOpacity(1.0f);
    drawTruck(&v);
    CMini3D::popMatrix();
    // The body, then the same triangle again for the dirt at the dirt's opacity.
    ASSERT_EQ(opacities.size(), 2u);
    EXPECT_FLOAT_EQ(opacities[1], c.dirt);
  }
  gDriverTable = SDriverTable{};
  gDriverActive = 0;
  truckReflectionFlag = savedReflection;
}

// Flat shadows have silhouettes "TRUCK0SH.RAW" to "TRUCK7SH.RAW" for the
// first eight vehicles only: of ten trucks the last two get none, cast no
// flat shadow and so are never marked for a refresh.
TEST_F(TruckDraw, FlatShadowsHaveSilhouettesForTheFirstEightVehiclesOnly) {
  std::vector<uint8_t*> rows(256, nullptr);
  uint8_t** savedRows = gScreenRows;
  const int savedCount = gScreenRowCount;
  gScreenRows = rows.data();
  gScreenRowCount = 256;
  const int savedShadows = airShadowFlag;
  airShadowFlag = 1;
  gSituation.vehicleCount = 10;
  for (int i = 0; i < 10; ++i) {
    gSituation.vehicles[i].wPos = CVector(4000.0f + 30.0f * float(i), 20, 4000);
    gSituation.vehicles[i].objectIndex = int16_t(i);  // numbered as the situation's reader numbers them
  }
  cacheTruckShadows();
  gScreenRows = savedRows;
  gScreenRowCount = savedCount;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(cachedShadowImage(i) != nullptr, i < 8) << "vehicle " << i;

  for (int i : {0, 7, 8, 9}) {
    SCOPED_TRACE(testing::Message() << "vehicle " << i);
    CVehicle& v = gSituation.vehicles[i];
    lookAtTruckFrom(20.0f);
    CMini3D::popMatrix();
    v.wPos = v.drawPosition = CVector(4000, 10, 4020);  // 20 ft ahead, well above 16 pixels
    v.visibleInView = 1;
    v.shadowDrawn = 1;
    drawTruckShadow(&v);
    EXPECT_EQ(v.shadowDrawn, i < 8 ? 1 : 0);
    markTruckShadows();
    EXPECT_EQ(shadowRefreshMark(i), i < 8 ? 1 : 0);
  }
  renderTruckShadows();  // clears the marks
  airShadowFlag = savedShadows;
}

// The silhouette cache leaves the 3D front end as its last truck's picture
// set it: zoom 8 and the camera 100 ft above that truck, looking straight
// down; whoever draws next sets its own camera.
TEST_F(TruckDraw, TheSilhouetteCacheLeavesTheCameraOverTheLastTruck) {
  std::vector<uint8_t*> rows(256, nullptr);
  uint8_t** savedRows = gScreenRows;
  const int savedCount = gScreenRowCount;
  gScreenRows = rows.data();
  gScreenRowCount = 256;
  const int savedShadows = airShadowFlag;
  airShadowFlag = 1;
  lookAtTruckFrom(30.0f);
  CMini3D::popMatrix();
  CMini3D::setZoom(1.0f);
  gSituation.vehicleCount = 2;
  gSituation.vehicles[0].wPos = CVector(4000, 20, 4000);
  gSituation.vehicles[1].wPos = CVector(4100, 30, 4200);
  cacheTruckShadows();
  const CVector camera = CMini3D::getCameraPosition();
  EXPECT_FLOAT_EQ(camera.x, 4100.0f);
  EXPECT_FLOAT_EQ(camera.y, 130.0f);
  EXPECT_FLOAT_EQ(camera.z, 4200.0f);
  const CVector angles = CMini3D::getCameraAngles();
  const CVector down = vectorToAngles(CVector(0.0f, -1.0f, 0.0f));
  EXPECT_FLOAT_EQ(angles.x, down.x);
  EXPECT_FLOAT_EQ(angles.y, down.y);
  EXPECT_FLOAT_EQ(angles.z, down.z);
  CMini3D::setZoom(8.0f);
  const float eight = CMini3D::getZoomScaled();
  CMini3D::setZoom(1.0f);
  const float one = CMini3D::getZoomScaled();
  ASSERT_NE(eight, one);
  cacheTruckShadows();  // once more, the zoom at 1 before it
  EXPECT_FLOAT_EQ(CMini3D::getZoomScaled(), eight);
  gScreenRows = savedRows;
  gScreenRowCount = savedCount;
  airShadowFlag = savedShadows;
}

// The projected shadows kept from a renderer that has render textures, under
// one that has none (no driver here): no shadow, no refresh, and play goes on.
TEST_F(TruckDraw, ProjectedShadowsWithoutRenderTexturesAreSkipped) {
  const int savedShadows = airShadowFlag;
  airShadowFlag = 2;
  CVehicle& v = truck();
  v.visibleInView = 1;
  v.shadowDrawn = 1;
  markTruckShadows();
  ASSERT_EQ(shadowRefreshMark(0), 1);
  renderTruckShadows();
  EXPECT_EQ(shadowRefreshMark(0), 0);
  blankTruckShadows();
  lookAtTruckFrom(20.0f);
  drawTruckShadow(&v);
  CMini3D::popMatrix();
  EXPECT_EQ(v.shadowDrawn, 0);
  airShadowFlag = savedShadows;
}

// A truck that a file put far beyond the world (a replay of 1e30 feet)
// finds the tiles under its shadow without turning its place into a number
// out of range.
TEST_F(TruckDraw, AShadowFarBeyondTheWorldIsStillDrawn) {
  const int savedShadows = airShadowFlag;
  airShadowFlag = 1;
  CVehicle& v = truck();
  for (const CVector& far : {CVector(1e30f, 20.0f, -1e30f), CVector(3e38f, 1e30f, 4000.0f)}) {
    SCOPED_TRACE(testing::Message() << far.x << "," << far.y << "," << far.z);
    lookAtTruckFrom(20.0f);
    v.wPos = v.drawPosition = far;
    v.shadowDrawn = 0;
    drawTruckShadow(&v);
    CMini3D::popMatrix();
    EXPECT_EQ(v.shadowDrawn, 1);
  }
  airShadowFlag = savedShadows;
}

TEST(TruckShadowImage, DownsamplingTruncatesEachChannel) {
  std::vector<uint32_t> in(size_t(kShadowCacheSize) * kShadowCacheSize, 0), out(size_t(kShadowTextureSize) * kShadowTextureSize);
  // One block: a, b above, c, d below.
  in[0] = 0xFF000000u;
  in[1] = 0xFF000003u;
  in[kShadowCacheSize] = 0x01FF0000u;
  in[kShadowCacheSize + 1] = 0x0000FF00u;
  downsampleShadowImage(out.data(), in.data());
  // Per channel: ((c/2 + d/2) / 2) + ((a/2 + b/2) / 2), each halving truncating.
  const auto mix = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return (c / 2 + d / 2) / 2 + (a / 2 + b / 2) / 2; };
  const uint32_t expected = mix(0xFF, 0xFF, 0x01, 0x00) << 24 | mix(0, 0, 0xFF, 0) << 16 | mix(0, 0, 0, 0xFF) << 8 |
                            mix(0, 3, 0, 0);
  EXPECT_EQ(out[0], expected);
  EXPECT_EQ(out[1], 0u);
}

TEST(TruckExtras, SteeringFrames) {
  const struct {
    float angle, frame;
  } cases[] = {{0.0f, 0.0f}, {0.45f, 18.0f}, {1.0f, 18.0f}, {-0.45f, 37.0f}, {-2.0f, 37.0f}, {0.225f, 9.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_FLOAT_EQ(steeringFrame(c.angle), c.frame);
  }
}

TEST(TruckExtras, LensesStopAtTheBlockCapacity) {
  CSimpleModel lens;
  lens.resize(60, 1, 20);
  for (int i = 0; i < 60; ++i) lens.getVertexList(0)[i] = SVertex{float(i), 0, 0, 0, 0, 1, 0, 0};
  for (int i = 0; i < 60; ++i) lens.faces[i] = uint16_t(i);
  const uint32_t colour = 0xFFFF0000u;
  EXPECT_FALSE(addLightLens(&lens, &colour, CVector()));  // no block before start-up
  initVisuals();
  EXPECT_TRUE(addLightLens(&lens, &colour, CVector(0, 0, 1)));
  EXPECT_TRUE(addLightLens(&lens, &colour, CVector()));
  EXPECT_TRUE(addLightLens(&lens, &colour, CVector()));
  EXPECT_EQ(gVisualVertices.vertexCount, 180);
  // A fourth would need 240 of the 200 vertices: left out whole.
  EXPECT_FALSE(addLightLens(&lens, &colour, CVector()));
  EXPECT_EQ(gVisualVertices.vertexCount, 180);
  EXPECT_EQ(gVisualVertices.indexCount, 180);
  EXPECT_EQ(gVisualVertices.indices[60], 60);  // the second lens's indices follow the first
  EXPECT_FLOAT_EQ(gVisualVertices.vertices[5].z, 1.0f);
  EXPECT_EQ(gVisualVertices.vertices[5].color, colour);
  EXPECT_FALSE(addLightLens(&lens, nullptr, CVector()));  // no light record
  EXPECT_FALSE(addLightLens(nullptr, &colour, CVector()));
  killVisuals();
}


// The lenses drawn are the truck's own lens parts of its most detailed model,
// moved off the body when the models were set up, whatever level the body
// is drawn at; over the least detailed body the headlight lenses stand 0.02
// further out to each side and 0.1 further forward.
TEST_F(TruckDraw, LensesComeFromTheMostDetailedModelAtEveryBodyDetail) {
  // A model of the given parts, each a 1 x 0.5 square facing forward whose
  // left edge stands at its x.
  const auto modelOf = [](std::initializer_list<std::pair<const char*, float>> parts) {
    auto* model = new C3DModel;
    for (const auto& [name, x] : parts) {
      CSimpleModel& part = *model->parts[model->addPart(name)];
      part.resize(4, 1, 2);
      SVertex* p = part.getVertexList(0);
      p[0] = {x, 3.0f, 7.0f, 0, 0, 1, 0, 0};
      p[1] = {x + 1.0f, 3.0f, 7.0f, 0, 0, 1, 1, 0};
      p[2] = {x + 1.0f, 3.5f, 7.0f, 0, 0, 1, 1, 1};
      p[3] = {x, 3.5f, 7.0f, 0, 0, 1, 0, 1};
      const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
      for (int i = 0; i < 6; ++i) part.faces[i] = faces[i];
      part.geometryChanged();
    }
    model->computeBounds();
    return model;
  };
  static std::vector<SLitVertex> drawn;
  static int lists;
  gDriverTable.APIDLLpolyListD3DL = [](const SLitVertex* v, int32_t n, const uint16_t*, int32_t, uint32_t) -> int32_t {
    drawn.insert(drawn.end(), v, v + n);
    ++lists;
    return 1;
  };
  gDriverActive = 1;
  initVisuals();
  struct Case {
    const char* what;
    int bodyDetail;
    bool lensesAtTheTop;  // the most detailed model has its headlight lenses
    float outward, forward;  // the headlight lenses' offset beyond the set-up's
  };
  const Case cases[] = {
      {"least detail", 0, true, 0.02f, 0.1f},
      {"middle detail, whose model has lenses of its own", 1, true, 0.0f, 0.0f},
      {"most detail", 2, true, 0.0f, 0.0f},
      {"no lenses in the most detailed model", 1, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVehicle& v = truck();
    freeTruckModels(&v);
    v.truckModels[2] = c.lensesAtTheTop ? modelOf({{"BODY", -3.0f}, {"LIGHTHL", -2.6f}, {"LIGHTHR", 1.6f}})
                                        : modelOf({{"BODY", -3.0f}});
    v.truckModels[1] = modelOf({{"BODY", -3.0f}, {"LIGHTHL", -9.0f}, {"LIGHTHR", 8.0f}});
    v.truckModels[0] = modelOf({{"BODYL", -3.0f}});
    v.loadedDetailMask = 7;
    v.numberOfLights = 2;
    v.lights[0] = truckLightStruct{};
    v.lights[0].type = kTruckLightHead;
    v.lights[0].designPos = CVector(-2, 3, 7);
    v.lights[1] = v.lights[0];
    v.lights[1].designPos = CVector(2, 3, 7);
    findTruckParts(&v);
    placeLightLenses(&v);
    v.lights[0].color = 0xFF112233u;
    v.lights[1].color = 0xFF445566u;
    v.bodyDetail = c.bodyDetail;
    gTruckPose = STruckPose{};
    gTruckPose.body = v.truckModels[c.bodyDetail];
    lookAtTruckFrom(30.0f);
    drawn.clear();
    lists = 0;
    drawTruckLights(&v);
    CMini3D::popMatrix();
    if (!c.lensesAtTheTop) {
      EXPECT_EQ(lists, 0);
      continue;
    }
    // LIGHTHL twice, then LIGHTHR twice, in their records' colours.
    ASSERT_EQ(lists, 1);
    ASSERT_EQ(drawn.size(), 16u);
    for (int k = 0; k < 16; ++k) {
      SCOPED_TRACE(k);
      const bool left = k < 8;
      const float side = left ? -1.0f : 1.0f;
      const float edge = (left ? -2.6f : 1.6f) + ((k & 3) == 1 || (k & 3) == 2 ? 1.0f : 0.0f);
      EXPECT_NEAR(drawn[size_t(k)].x, edge + side * (0.02f + c.outward), 1e-5f);
      EXPECT_NEAR(drawn[size_t(k)].y, (k & 3) < 2 ? 3.0f : 3.5f, 1e-5f);
      EXPECT_NEAR(drawn[size_t(k)].z, 7.0f + 0.04f + c.forward, 1e-5f);
      EXPECT_EQ(drawn[size_t(k)].color, left ? 0xFF112233u : 0xFF445566u);
    }
  }
  freeTruckModels(&truck());
  killVisuals();
  gDriverTable = SDriverTable{};
  gDriverActive = 0;
}
}  // namespace

// Flat shadows on objects: each object that takes the shadow is drawn with
// the clipping its display entry gives it, whatever the terrain tiles left.
struct SReceiverDraw {
  float y, z;
  int clipping;
};
std::vector<SReceiverDraw> gShadowDraws;

int32_t recordShadowDraw(const SLitVertex* v, int32_t n, const uint16_t*, int32_t, uint32_t) {
  if (n == 4) gShadowDraws.push_back({v[0].y, v[0].z, CMini3D::getClipping()});
  return 1;
}

TEST_F(TruckDraw, ShadowsOnObjectsTakeTheClippingOfTheirDisplayEntries) {
  const int savedShadows = airShadowFlag;
  airShadowFlag = 1;
  lookAtTruckFrom(20.0f);
  CMini3D::popMatrix();
  CVehicle& v = truck();
  v.drawPosition = v.wPos;
  v.visibleInView = 1;

  // Two flat slabs, below the truck and within its reach, told apart by the
  // height of their tops: one round the camera (its box crosses the near
  // plane), one well ahead of it.
  auto nearModel = squareModel(1.0f, 4.0f), farModel = squareModel(1.0f, 3.0f);
  auto slab = [](const CVector& at, C3DModel* model, float half) {
    auto* o = addBox<CNonCollideFacing>("CNonCollideFacing", at, 30.0f);
    o->props->model = model;
    o->props->minCorner = CVector(-half, -half, -half);
    o->props->maxCorner = CVector(half, half, half);
    o->props->size = CVector(2 * half, 2.0f, 2 * half);
    o->drawPosition = at;
    o->castShadowOnMe = 1;
    return o;
  };
  auto* around = slab(CVector(4000, 8, 4000), nearModel.get(), 5.0f);
  auto* ahead = slab(CVector(4000, 0, 4040), farModel.get(), 1.0f);
  gSituation.buildSelfShadowingObjects();
  ASSERT_EQ(gSituation.selfShadowingCount, 2);
  const int savedBigVis = bigVisFlag;
  const float savedObjectVis = gBigObjectVis;
  bigVisFlag = 1;
  gBigObjectVis = 1000.0f / 32.0f;
  CMini3D::setPosition(CVector());
  gDisplayList.beginFrame();
  ASSERT_EQ(gDisplayList.add(around), 1);
  ASSERT_EQ(gDisplayList.add(ahead), 1);
  ASSERT_EQ(gDisplayList.entries[0].clip, 1);
  ASSERT_EQ(gDisplayList.entries[1].clip, 0);

  gDriverTable.APIDLLpolyListD3DL = recordShadowDraw;
  gDriverActive = 1;
  gShadowDraws.clear();
  for (int before : {0, 1}) {
    SCOPED_TRACE(before ? "clipping on before the shadow" : "clipping off before the shadow");
    gShadowDraws.clear();
    if (before) CMini3D::enableClipping();
    else CMini3D::disableClipping();
    drawTruckShadow(&v);
    EXPECT_EQ(v.shadowDrawn, 1);
    int seenAround = 0, seenAhead = 0;
    for (const SReceiverDraw& d : gShadowDraws) {
      const bool isAround = std::fabs(d.y - 4.0f) < 0.01f, isAhead = std::fabs(d.y - 3.0f) < 0.01f;
      if (!isAround && !isAhead) continue;  // terrain tiles
      if (isAround) {
        ++seenAround;
        EXPECT_NE(d.clipping, 0) << "the object round the camera";
      } else {
        ++seenAhead;
        EXPECT_EQ(d.clipping, 0) << "the object ahead";
      }
    }
    EXPECT_EQ(seenAround, 1);
    EXPECT_EQ(seenAhead, 1);
  }
  gDriverTable = SDriverTable{};
  gDriverActive = 0;
  CMini3D::disableClipping();
  gDisplayList.beginFrame();
  around->props->model = nullptr;
  ahead->props->model = nullptr;
  bigVisFlag = savedBigVis;
  gBigObjectVis = savedObjectVis;
  airShadowFlag = savedShadows;
}

// Flat shadows on and objects listed up to 1000 ft, for the cases that put a
// shadow on an object; the settings are given back after.
struct ObjectShadowSettings {
  ObjectShadowSettings() {
    airShadowFlag = 1;
    bigVisFlag = 1;
    gBigObjectVis = 1000.0f / 32.0f;
  }
  ~ObjectShadowSettings() {
    airShadowFlag = shadows;
    bigVisFlag = bigVis;
    gBigObjectVis = objectVis;
  }
  const int shadows = airShadowFlag;
  const int bigVis = bigVisFlag;
  const float objectVis = gBigObjectVis;
};

// A flat shadow on an object is placed as on the terrain: each vertex's
// coordinates come from its place relative to the truck, both where the
// display list draws them. Near the world's edge the list draws the truck and
// a slab under it one world width over; the slab still takes the silhouette
// at the same coordinates.
std::vector<SLitVertex> gReceiverVertices;

int32_t recordReceiverVertices(const SLitVertex* v, int32_t n, const uint16_t*, int32_t, uint32_t) {
  if (n == 4) gReceiverVertices.assign(v, v + n);
  return 1;
}

TEST_F(TruckDraw, AShadowOnAnObjectAcrossTheWorldsEdgeTakesTheSameCoordinates) {
  const ObjectShadowSettings settings;
  CMini3D::setViewport(0, 0, 639, 479);
  CMini3D::setZoom(1.0f);
  CMini3D::setNearFar(1.0f, 20000.0f);

  // The truck, heading 0, 10 ft above a slab (a square of 4 ft a side each
  // way, 2 ft up) whose middle lies 5 ft off along x.
  CVehicle& v = truck();
  v.wPos = CVector(15, 110, 100);
  v.wOrient = CVector(0, 0, 0);
  v.visibleInView = 1;
  auto model = squareModel(4.0f, 2.0f);
  auto* slab = addBox<CNonCollideFacing>("CNonCollideFacing", CVector(20, 100, 100), 30.0f);
  slab->props->model = model.get();
  slab->props->minCorner = CVector(-4, -1, -4);
  slab->props->maxCorner = CVector(4, 3, 4);
  slab->props->size = CVector(8, 4, 8);
  slab->castShadowOnMe = 1;
  gSituation.buildSelfShadowingObjects();
  ASSERT_EQ(gSituation.selfShadowingCount, 1);

  // u = 0.5 + 8 (p . c0) / 256, v = 0.5 - 8 (p . c1) / 256, with p the
  // vertex's place in the world less the truck's and c0, c1 the first two
  // columns of the silhouette's frame (pitch -pi/2, the truck's heading).
  CMatrix frame;
  frame.setAngles(CVector(-1.5707964f, 0.0f, 0.0f));
  const CVector c0(frame.m[0][0], frame.m[1][0], frame.m[2][0]);
  const CVector c1(frame.m[0][1], frame.m[1][1], frame.m[2][1]);
  const SVertex* corners = model->parts[0]->vertices;

  gDriverTable.APIDLLpolyListD3DL = recordReceiverVertices;
  gDriverActive = 1;
  struct Case {
    const char* name;
    float shift;       // where the display list draws both: one world width over, or not
    float truckShift;  // the truck's own position: driven once across the edge, or not
  };
  for (const Case& c : {Case{"inside the world", 0.0f, 0.0f}, Case{"drawn across the world's edge", kWorldSize, 0.0f},
                        Case{"the truck driven across the world's edge", kWorldSize, kWorldSize}}) {
    SCOPED_TRACE(c.name);
    v.wPos = CVector(15 + c.truckShift, 110, 100);
    // The camera 25 ft beyond the truck along x and 20 ft above it, looking at it.
    const CVector camera(40.0f + c.shift, 130.0f, 100.0f);
    v.drawPosition = CVector(15 + c.shift, 110, 100);
    slab->drawPosition = slab->wPos + CVector(c.shift, 0, 0);
    CMini3D::setCameraPosition(camera);
    CMini3D::setCameraMatrix(vectorToAngles(v.drawPosition - camera));
    CMini3D::setPosition(CVector());
    gDisplayList.beginFrame();
    ASSERT_EQ(gDisplayList.add(slab), 1);
    gReceiverVertices.clear();
    drawTruckShadow(&v);
    EXPECT_EQ(v.shadowDrawn, 1);
    ASSERT_EQ(gReceiverVertices.size(), 4u) << "the slab takes the shadow";
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const CVector p = CVector(corners[k].x, corners[k].y, corners[k].z) + slab->drawPosition - v.drawPosition;
      EXPECT_NEAR(gReceiverVertices[size_t(k)].u, 0.5f + 8.0f * dot(p, c0) / 256.0f, 1e-4f);
      EXPECT_NEAR(gReceiverVertices[size_t(k)].v, 0.5f - 8.0f * dot(p, c1) / 256.0f, 1e-4f);
      EXPECT_EQ(gReceiverVertices[size_t(k)].color, 0x70FFFFFFu);
    }
  }
  gDriverTable = SDriverTable{};
  gDriverActive = 0;
  CMini3D::disableClipping();
  gDisplayList.beginFrame();
  slab->props->model = nullptr;
}

// The projected shadow's texture matrix takes a world point to the shadow
// camera 100 ft up the light from the truck, zoom 8. It falls on the ground
// and objects where they are drawn, so it is built from where the truck is
// drawn: a truck driven across the world's edge (its own position one world
// width on) still has the points straight down the light from it on the
// camera's axis.
TEST_F(TruckDraw, TheProjectedShadowIsCastFromWhereTheTruckIsDrawn) {
  const CVector lightBefore = gWeather.getLightDirection();
  gWeather.setLightDirection(CVector(0.3f, -0.8f, 0.5f));
  const CVector light = gWeather.getLightDirection();
  CVehicle& v = truck();
  struct Case {
    const char* name;
    CVector own, drawn;  // the truck's own position and where the display list draws it
  };
  const Case cases[] = {
      {"inside the world", CVector(15, 110, 100), CVector(15, 110, 100)},
      {"driven once across the edge along x", CVector(15 + kWorldSize, 110, 100), CVector(15, 110, 100)},
      {"driven once across the edge along z", CVector(15, 110, 100 + kWorldSize), CVector(15, 110, 100)},
      {"driven back across x = 0", CVector(15 - kWorldSize, 110, 8100 - kWorldSize), CVector(15, 110, 8100)},
      {"drawn across the edge next to the camera", CVector(15, 110, 100), CVector(15 + kWorldSize, 110, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v.wPos = c.own;
    v.drawPosition = c.drawn;
    float m[16];
    getShadowTextureMatrix(&v, m);
    // A point d ft down the light from the drawn truck lies on the camera's
    // axis, 100 + d ft from its eye: (0, 0, 8 (100 + d)) as a row vector [p, 1] m.
    for (float d : {0.0f, 50.0f}) {
      SCOPED_TRACE(d);
      const CVector p = c.drawn + light * d;
      float out[3];
      for (int col = 0; col < 3; ++col) out[col] = p.x * m[col] + p.y * m[4 + col] + p.z * m[8 + col] + m[12 + col];
      EXPECT_NEAR(out[0], 0.0f, 0.05f);
      EXPECT_NEAR(out[1], 0.0f, 0.05f);
      EXPECT_NEAR(out[2], 8.0f * (100.0f + d), 0.05f);
    }
  }
  gWeather.setLightDirection(lightBefore);
}

// With the software renderer the terrain tiles leave out their triangles
// beyond the silhouette, but an object taking the shadow is drawn whole, as
// one pre-lit list: a slab 25 ft ahead of the truck, wholly beyond the
// silhouette's 16 ft, still hands over its two triangles.
TEST_F(TruckDraw, ASoftwareShadowOnAnObjectIsDrawnWholeBeyondTheSilhouette) {
  const ObjectShadowSettings settings;
  lookAtTruckFrom(20.0f);
  CMini3D::popMatrix();
  CVehicle& v = truck();
  v.drawPosition = v.wPos;
  auto model = squareModel(1.0f, 3.0f);
  auto* slab = addBox<CNonCollideFacing>("CNonCollideFacing", CVector(4000, 8, 4045), 30.0f);
  slab->props->model = model.get();
  slab->props->minCorner = CVector(-1, -1, -1);
  slab->props->maxCorner = CVector(1, 1, 1);
  slab->props->size = CVector(2, 2, 2);
  slab->drawPosition = slab->wPos;

  auto trianglesDrawn = [&](int takesShadow) {
    slab->castShadowOnMe = uint8_t(takesShadow);
    gSituation.buildSelfShadowingObjects();
    CMini3D::setPosition(CVector());
    gDisplayList.beginFrame();
    EXPECT_EQ(gDisplayList.add(slab), 1);
    const int before = CMini3D::statTriangles;
    drawTruckShadow(&v);
    EXPECT_EQ(v.shadowDrawn, 1);
    return CMini3D::statTriangles - before;
  };
  ASSERT_EQ(gDriverActive, 0);
  const int withoutSlab = trianglesDrawn(0);
  EXPECT_EQ(trianglesDrawn(1) - withoutSlab, 2);

  CMini3D::disableClipping();
  gDisplayList.beginFrame();
  slab->props->model = nullptr;
}
