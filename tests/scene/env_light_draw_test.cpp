#include "scene/env_light_draw.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/config/ini_file.h"
#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/random_number.h"
#include "render/texture_list.h"
#include "scene/display_list.h"
#include "scene/draw_recorder.h"
#include "scene/world_scene.h"
#include "sim/vehicle.h"
#include "world/env_light.h"
#include "world/weather.h"
#include "world/world_test_support.h"
#include "support/math_expect.h"
#include "support/temp_dir.h"
#include "world/ground.h"
#include "world/water.h"

namespace {

constexpr float kTwoPi = 2.0f * kPi;

TEST(EnvLightFade, FallsWithDepthButNotBelowAFifth) {
  EXPECT_FLOAT_EQ(lightFade(5.0f, 1000.0f), 0.995f);
  EXPECT_FLOAT_EQ(lightFade(950.0f, 1000.0f), 0.2f);
  EXPECT_FLOAT_EQ(lightFade(500.0f, 1000.0f), 0.5f);
}

TEST(TruckLightStrength, EachTypeGlowsForItsOwnReason) {
  CVehicle truck;
  truck.xm.gear_ratio[2] = -3.5f;  // reverse
  truck.xm.gear_ratio[4] = 3.0f;
  struct Case {
    int type;
    int lightSwitch;
    float brake;
    int brakeMode;
    int gear;
    float x;
    bool ownView;
    float strength;
  } cases[] = {
      {0, 2, 0, 0, 4, 1, false, 1.0f},     {0, 1, 0, 0, 4, 1, false, 0.0f},  {0, 2, 0, 0, 4, 1, true, 0.0f},
      {3, 2, 0, 0, 4, 1, false, 1.0f},     {1, 0, 0.5f, 0, 4, 0, false, 1.0f}, {1, 0, 0.5f, 1, 4, 0, false, 0.0f},
      {1, 0, 0.5f, 1, 4, -1, false, 0.5f}, {1, 0, 1.0f, 1, 4, 1, false, 1.0f}, {1, 0, 1.0f, 0, 4, 1, true, 0.0f},
      {2, 1, 0, 0, 4, 1, false, 1.0f},     {2, 0, 0, 0, 4, 1, false, 0.0f},  {5, 0, 0, 0, 2, 0, false, 1.0f},
      {5, 2, 0, 0, 4, 0, false, 0.0f},     {4, 2, 0, 0, 4, 0, false, 1.0f},  {4, 1, 0, 0, 4, 0, false, 0.0f},
      {7, 2, 0, 0, 4, 0, true, 1.0f},      {-1, 0, 0, 0, 4, 0, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " switch " << c.lightSwitch << " brake " << c.brake
                                    << " gear " << c.gear << " own " << c.ownView);
    truck.lightsMode = c.lightSwitch;
    truck.faxle.brake_pct = c.brake;
    truck.brakeLightMode = c.brakeMode;
    truck.xm.gear = c.gear;
    truckLightStruct light;
    light.type = c.type;
    light.pos.x = c.x;
    EXPECT_EQ(truckLightStrength(&truck, light, c.ownView), c.strength);
  }
}

// The train lights glow in every lighting mode but the unlit one.
TEST(TruckLightStrength, TrainLightsGlowWhileTheWeatherLightsTheScene) {
  truckLightStruct light;
  light.type = -1;
  const int saved = gWeather.lightingMode;
  for (int mode : {1, 2, 0}) {
    gWeather.lightingMode = mode;
    EXPECT_EQ(truckLightStrength(nullptr, light, false), mode != 0 ? 1.0f : 0.0f) << "lighting mode " << mode;
  }
  gWeather.lightingMode = saved;
  // The weather's own setter lights the scene at either time of day.
  for (int time : {kTimeMidday, kTimeDusk}) {
    gWeather.lightingMode = 0;
    gWeather.setTimeOfDay(time);
    EXPECT_EQ(truckLightStrength(nullptr, light, false), 1.0f) << "time " << time;
  }
  gWeather.setTimeOfDay(kTimeMidday);
  gWeather.lightingMode = saved;
}

// The camera at the origin looking along +z, the terrain's view range 20
// tiles of 32 feet (640 ft), no fog; the far-visibility switch on, as the
// installed settings hold it; one level light 100 ft ahead turned to the
// camera.
class EnvLightDrawTest : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    savedTiles = gGround->visibleTilesX;
    savedBigVis = bigVisFlag;
    savedGroundVis = gBigGroundVis;
    gGround->visibleTilesX = 20;
    bigVisFlag = 1;
    gBigGroundVis = 80.0f;
    gWeather.timeOfDay = kTimeMidday;
    gWeather.lightingMode = 1;
    headlightFlag = 1;
    gFrameTime = 0;
    gEnvLight.init();
    gEnvLight.count = 1;
    envLightStruct& l = gEnvLight.lights[0];
    l = envLightStruct{};
    l.wPos = CVector(0, 0, 100);
    l.angles = l.initWOrient = CVector(0, kPi, 0);
    l.orientation.setAngles(l.angles);
    l.sourceRadius = 2.0f;
    std::strcpy(l.sourceTexture.name, "LAMP.RAW");
    l.isOn = 1;
  }
  void TearDown() override {
    gEnvLight.count = 0;
    gEnvLight.kill();
    gFrameTime = 0;
    gWeather.timeOfDay = kTimeMidday;
    gGround->visibleTilesX = savedTiles;
    bigVisFlag = savedBigVis;
    gBigGroundVis = savedGroundVis;
    WorldDrawTest::TearDown();
  }
  envLightStruct& light() { return gEnvLight.lights[0]; }
  // Truck 0 alone at a place, in view and unturned, its one lamp of the type
  // (the rest of the lamp to be filled in); no level light.
  static truckLightStruct& oneLampTruck(const CVector& at, int type) {
    gEnvLight.count = 0;
    gSituation.vehicleCount = 1;
    CVehicle& truck = gSituation.vehicles[0];
    truck.wPos = at;
    truck.orientation = CMatrix();
    truck.visibleInView = 1;
    truck.numberOfLights = 1;
    truckLightStruct& lamp = truck.lights[0];
    lamp = truckLightStruct{};
    lamp.type = type;
    return lamp;
  }
  // The alpha of each list drawn by one light draw.
  std::vector<int> drawAlphas() {
    gDrawnLists.clear();
    gEnvLight.draw();
    std::vector<int> alphas;
    for (const SDrawnList& l : gDrawnLists) alphas.push_back(l.litVertices.empty() ? -1 : int(l.litVertices[0].color >> 24));
    return alphas;
  }
  CleanSituation situation;
  int savedTiles = 0, savedBigVis = 0;
  float savedGroundVis = 0.0f;
};

TEST_F(EnvLightDrawTest, ASpriteGlowsByDepthAndFacing) {
  // Fade 1 - 100/640, facing 1: alpha trunc(0.84375 x 255).
  EXPECT_EQ(drawAlphas(), std::vector<int>{215});
  ASSERT_EQ(gDrawnLists[0].vertexCount(), 4);
  EXPECT_TRUE(gDrawnLists[0].flags & kPolyAlphaBlend);
  EXPECT_FALSE(gDrawnLists[0].flags & kPolyDepthWrite);
  EXPECT_FLOAT_EQ(gDrawnLists[0].litVertices[0].u, 0.03125f);
  EXPECT_FLOAT_EQ(gDrawnLists[0].litVertices[2].v, 0.96875f);
  light().wPos.z = 620.0f;  // far: the fade stops at 0.2
  EXPECT_EQ(drawAlphas(), std::vector<int>{51});
  light().wPos.z = 0.5f;  // nearer than 1 ft: nothing
  EXPECT_TRUE(drawAlphas().empty());
}

// The fade runs over the terrain's visible tiles times the tile size, what
// ever the far-visibility switch and the far-ground distance say.
TEST_F(EnvLightDrawTest, ALampFadesOverTheTerrainsVisibleTiles) {
  struct Case {
    int bigVis;
    float groundVis;
    int tiles;
    float depth;
    int alpha;
  } cases[] = {
      {1, 80.0f, 20, 320.0f, 127},  // 1 - 320/640
      {0, 80.0f, 20, 320.0f, 127},
      {1, 24.0f, 20, 320.0f, 127},
      {1, 80.0f, 23, 320.0f, 144},  // 1 - 320/736
      {1, 80.0f, 23, 640.0f, 51},   // past 0.8 of the range: a fifth
      {0, 40.0f, 40, 320.0f, 191},  // 1 - 320/1280
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bigVisFlag " << c.bigVis << ", gBigGroundVis " << c.groundVis << ", "
                                    << c.tiles << " tiles, " << c.depth << " ft");
    bigVisFlag = c.bigVis;
    gBigGroundVis = c.groundVis;
    gGround->visibleTilesX = c.tiles;
    light().wPos.z = c.depth;
    EXPECT_EQ(drawAlphas(), std::vector<int>{c.alpha});
  }
}

// A headlight 100 ft ahead facing the camera fades by the same range.
TEST_F(EnvLightDrawTest, AHeadlightFadesOverTheTerrainsVisibleTiles) {
  truckLightStruct& lamp = oneLampTruck(CVector(0, 0, 106), kTruckLightHead);
  CVehicle& truck = gSituation.vehicles[0];
  truck.lightsMode = 2;
  lamp.pos = CVector(0, 0, -6);
  lamp.heading = kPi;
  lamp.bitmapRadius = 0.5f;
  std::strcpy(lamp.sourceBitmap.name, "HEAD.RAW");
  for (int tiles : {20, 23}) {
    SCOPED_TRACE(tiles);
    gGround->visibleTilesX = tiles;
    const std::vector<int> alphas = drawAlphas();
    ASSERT_FALSE(alphas.empty());
    EXPECT_EQ(alphas[0], int((1.0f - 100.0f / (float(tiles) * 32.0f)) * 255.0f));
  }
  truck.numberOfLights = 0;
  gSituation.vehicleCount = 0;
}

TEST_F(EnvLightDrawTest, FacingDependsOnTheSourceOrientation) {
  struct Case {
    int orient;
    float heading;
    std::vector<int> alphas;
  } cases[] = {
      {0, 0.0f, {}},      // aligned, facing away: no sprite
      {0, kPi, {215}},
      {1, 0.0f, {215}},   // turned about the vertical to the camera
      {2, 0.0f, {215}},   // always faces the camera at full brightness
      {2, 1.0f, {215}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orient << " " << c.heading);
    light().sourceOrient = c.orient;
    light().angles = CVector(0, c.heading, 0);
    EXPECT_EQ(drawAlphas(), c.alphas);
    EXPECT_FLOAT_EQ(light().angles.y, c.heading);  // its own heading is kept
  }
}

TEST_F(EnvLightDrawTest, ALightBlinksWithTheRaceClock) {
  light().msOn = 500;
  light().msOff = 500;
  gFrameTime = 65536 / 4;
  const bool lit[] = {true, false, false, true, true, false, false};  // at 0.25, 0.5, ... s
  for (bool expected : lit) {
    gEnvLight.update();
    SCOPED_TRACE(gEnvLight.clock);
    EXPECT_EQ(!drawAlphas().empty(), expected);
  }
  light().isOn = 0;  // switched off by the script
  gEnvLight.clock = 0;
  EXPECT_TRUE(drawAlphas().empty());
}

TEST_F(EnvLightDrawTest, ConesOnlyAtDusk) {
  light().coneLength = 50.0f;
  light().coneRimRadius = 10.0f;
  light().coneBaseRadius = 2.0f;
  std::strcpy(light().coneTexture.name, "CONE.RAW");
  EXPECT_EQ(drawAlphas().size(), 1u);
  gWeather.timeOfDay = kTimeDusk;
  // The base ring at 0.04 of the sprite's light, the rim clear; 8 segments, both faces.
  EXPECT_EQ(drawAlphas(), (std::vector<int>{215, 8}));
  const SDrawnList& cone = gDrawnLists[1];
  EXPECT_EQ(cone.vertexCount(), 16);
  EXPECT_EQ(cone.triangles(), 32);
  EXPECT_EQ(cone.litVertices[8].color >> 24, 0u);
  // Both rings are white: the rim fades by its alpha alone, not by turning dark.
  EXPECT_EQ(cone.litVertices[0].color & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(cone.litVertices[8].color & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(cone.litVertices[0].x, -2.0f);  // first angle pi for an even count
  EXPECT_FLOAT_EQ(cone.litVertices[8].x, -10.0f);
}

// A level light's cone takes its texture offset u0 from the program's own
// 15-bit generator, drawn anew each frame: u0 = random / 32767, within 0..1,
// and segment i starts at u0 + i/8 on the base and on the rim.
TEST_F(EnvLightDrawTest, AConesTextureOffsetIsTheNextFifteenBitNumberOverItsTop) {
  light().coneLength = 50.0f;
  light().coneRimRadius = 10.0f;
  light().coneBaseRadius = 2.0f;
  std::strcpy(light().coneTexture.name, "CONE.RAW");
  gWeather.timeOfDay = kTimeDusk;
  for (uint32_t seed : {1u, 7u, 4242u, 99991u}) {
    SCOPED_TRACE(seed);
    seedRandomNumbers(seed);
    const int r = randomNumber();
    seedRandomNumbers(seed);
    ASSERT_EQ(drawAlphas().size(), 2u);
    const SDrawnList& cone = gDrawnLists[1];
    ASSERT_EQ(cone.vertexCount(), 16);
    const float u0 = float(r) / 32767.0f;
    EXPECT_GE(cone.litVertices[0].u, 0.0f);
    EXPECT_LE(cone.litVertices[0].u, 1.0f);
    EXPECT_FLOAT_EQ(cone.litVertices[0].u, u0);
    EXPECT_FLOAT_EQ(cone.litVertices[8].u, u0);
    EXPECT_FLOAT_EQ(cone.litVertices[3].u, u0 + 3.0f / 8.0f);
  }
  seedRandomNumbers(1);
}

// The cone is drawn with wrapping texture addressing, and the light draw
// leaves it so: what it puts back afterwards is the blending, the depth mode
// and the clipping only.
TEST_F(EnvLightDrawTest, AConeLeavesTextureAddressingWrapping) {
  static int clampU, clampV;
  gDriverTable.APIDLLsetTextureClamp = [](int32_t u, int32_t v, int32_t) -> int32_t {
    clampU = u;
    clampV = v;
    return 1;
  };
  light().coneLength = 10.0f;
  light().coneRimRadius = 2.0f;
  light().coneBaseRadius = 1.0f;
  std::strcpy(light().coneTexture.name, "CONE.RAW");
  gWeather.timeOfDay = kTimeDusk;
  CMini3D::setTextureClamp(1, 1, 0);
  ASSERT_EQ(drawAlphas().size(), 2u);  // the sprite and the cone
  EXPECT_EQ(clampU, 0);
  EXPECT_EQ(clampV, 0);
}

TEST_F(EnvLightDrawTest, LevelLightsSpinAboutTheirVerticalAxis) {
  light().angles = CVector(0, 0, 0);
  light().orientation.setAngles(light().angles);
  light().headingSpinSpeed = 1.0f;
  gFrameTime = 65536 / 4;
  for (int i = 0; i < 12; ++i) gEnvLight.update();  // 3 seconds
  const CVector forward = light().orientation.multiply(CVector(0, 0, 1));
  EXPECT_NEAR(forward.x, std::sin(3.0f), 1e-4f);
  EXPECT_NEAR(forward.z, std::cos(3.0f), 1e-4f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  // Only positive speeds spin.
  light().headingSpinSpeed = -1.0f;
  const CVector before = light().angles;
  gEnvLight.update();
  EXPECT_EQ(light().angles.y, before.y);
}

TEST_F(EnvLightDrawTest, VehicleLightsSpinBothWaysWrappedToATurn) {
  gSituation.vehicleCount = 1;
  CVehicle& truck = gSituation.vehicles[0];
  truck.numberOfLights = 2;
  truck.lights[0].heading = 0.5f;
  truck.lights[0].headingSpinSpeed = -1.0f;
  truck.lights[1].heading = 6.0f;
  truck.lights[1].headingSpinSpeed = 2.0f;
  gFrameTime = 65536 / 4;
  for (int i = 0; i < 4; ++i) gEnvLight.update();
  EXPECT_NEAR(truck.lights[0].heading, kTwoPi - 0.5f, 1e-4f);
  EXPECT_NEAR(truck.lights[1].heading, 8.0f - kTwoPi, 1e-4f);
  truck.numberOfLights = 0;
  gSituation.vehicleCount = 0;
}

// A truck 50 ft ahead braking, its brake lamp turned to its side: seen from
// behind it keeps 0.7 of its facing brightness.
TEST_F(EnvLightDrawTest, ABrakeLightSeenFromTheSideKeepsMostOfItsGlow) {
  truckLightStruct& lamp = oneLampTruck(CVector(0, 0, 50), kTruckLightBrake);
  CVehicle& truck = gSituation.vehicles[0];
  truck.faxle.brake_pct = 1.0f;
  lamp.pos = CVector(0, 1, -6);
  lamp.heading = kPi / 2;
  lamp.bitmapRadius = 0.5f;
  std::strcpy(lamp.sourceBitmap.name, "BRAKE.RAW");
  // Depth 44: fade 1 - 44/640; facing 0 raised to 0.7.
  EXPECT_EQ(drawAlphas(), std::vector<int>{int(0.93125f * 0.7f * 255.0f)});
  EXPECT_EQ(lamp.color >> 24, uint32_t(0.93125f * 0.7f * 255.0f));
  EXPECT_EQ(lamp.color & 0xFFFFFFu, 0xFFFFFFu);
  // Out of the display list a light without a cone is not drawn.
  truck.visibleInView = 0;
  EXPECT_TRUE(drawAlphas().empty());
  // More lights than a truck holds are not read past the table.
  truck.visibleInView = 1;
  truck.numberOfLights = 1000;
  drawAlphas();
  truck.numberOfLights = 0;
  gSituation.vehicleCount = 0;
}

// The colour a light leaves for its truck's lens follows the light: once the
// light stops glowing its lens is dark again.
TEST_F(EnvLightDrawTest, ALensGoesDarkWhenItsLightStopsGlowing) {
  struct Case {
    const char* what;
    int type;
    float x;  // the lamp's side position
    void (*lit)(CVehicle&);
    void (*unlit)(CVehicle&);
  } cases[] = {
      {"centre brake light, brake released", kTruckLightBrake, 0.0f,
       [](CVehicle& t) { t.faxle.brake_pct = 1.0f; }, [](CVehicle& t) { t.faxle.brake_pct = 0.0f; }},
      {"reverse light, out of reverse", kTruckLightReverse, 0.5f,
       [](CVehicle& t) {
         t.xm.gear = 0;
         t.xm.gear_ratio[0] = -3.0f;
       },
       [](CVehicle& t) { t.xm.gear_ratio[0] = 3.0f; }},
      {"tail light, lights switched off", kTruckLightTail, 0.5f, [](CVehicle& t) { t.lightsMode = 1; },
       [](CVehicle& t) { t.lightsMode = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    truckLightStruct& lamp = oneLampTruck(CVector(0, 0, 50), c.type);
    CVehicle& truck = gSituation.vehicles[0];
    lamp.pos = CVector(c.x, 1, -6);
    lamp.heading = kPi;  // facing the camera behind the truck
    c.lit(truck);
    drawAlphas();
    EXPECT_GT(lamp.color >> 24, 0u);
    c.unlit(truck);
    drawAlphas();
    EXPECT_EQ(lamp.color >> 24, 0u);
    truck.numberOfLights = 0;
    gSituation.vehicleCount = 0;
  }
}

TEST_F(EnvLightDrawTest, AHeadlightDrawsItsFlareToo) {
  truckLightStruct& lamp = oneLampTruck(CVector(0, 0, 50), kTruckLightHead);
  CVehicle& truck = gSituation.vehicles[0];
  truck.lightsMode = 2;
  lamp.pos = CVector(-1, 1, -6);
  lamp.heading = kPi;  // facing the camera behind the truck
  lamp.bitmapRadius = 0.5f;
  std::strcpy(lamp.sourceBitmap.name, "HEAD.RAW");
  const std::vector<int> alphas = drawAlphas();
  ASSERT_EQ(alphas.size(), 2u);  // the glow, then the flare
  EXPECT_NEAR(alphas[0], alphas[1], 2);  // facing almost 1: the flare about as bright as the glow
  EXPECT_EQ(gDrawnLists[1].litVertices[0].color & 0xFFFFFFu, 0xFFC0B4u);  // the headlight's warm colour
  truck.highDrivingLights = 1;
  drawAlphas();
  EXPECT_EQ(gDrawnLists[1].litVertices[0].color & 0xFFFFFFu, 0xC0C0FFu);
  truck.numberOfLights = 0;
  gSituation.vehicleCount = 0;
}

// One lit list as the driver is handed it, with the object-to-camera matrix
// it is drawn with.
struct SPlacedList {
  std::vector<SLitVertex> vertices;
  float M[16];
};
std::vector<SPlacedList> gPlacedLists;

int32_t placeLitList(const SLitVertex* v, int32_t n, const uint16_t*, int32_t, uint32_t) {
  SPlacedList list;
  list.vertices.assign(v, v + n);
  std::memcpy(list.M, CMini3D::currentTransform().M, sizeof list.M);
  gPlacedLists.push_back(list);
  return 1;
}

// A vertex of a placed list in camera space (x right, y up, z ahead).
CVector inCamera(const SPlacedList& list, int k) {
  const SLitVertex& v = list.vertices[size_t(k)];
  const float* M = list.M;
  return {v.x * M[0] + v.y * M[4] + v.z * M[8] + M[12], v.x * M[1] + v.y * M[5] + v.z * M[9] + M[13],
          v.x * M[2] + v.y * M[6] + v.z * M[10] + M[14]};
}

// The flare of a headlight faces the camera, stands 1.7 ft in front of the
// lamp, and leans by the lamp's elevation seen from the camera: its top
// edge turns from the screen's level by that angle, up when the lamp stands
// above the camera and down when below, however the truck is turned.
TEST_F(EnvLightDrawTest, AHeadlightsFlareFacesTheCameraAndLeansByTheLampsElevation) {
  struct Case {
    float truckHeading;
    CVector lamp;  // in the truck's frame
  } cases[] = {
      {0.0f, CVector(-1, 6, -6)},
      {0.0f, CVector(1, -4, -6)},
      {0.4f, CVector(-1, 6, -6)},
      {0.0f, CVector(0, 0, -6)},  // level with the camera: no lean
  };
  gDriverTable.APIDLLpolyListD3DL = placeLitList;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.truckHeading << ", lamp " << c.lamp.x << "," << c.lamp.y);
    truckLightStruct& lamp = oneLampTruck(CVector(0, 0, 50), kTruckLightHead);
    CVehicle& truck = gSituation.vehicles[0];
    truck.wOrient = CVector(0, c.truckHeading, 0);
    truck.orientation.setAngles(truck.wOrient);
    truck.lightsMode = 2;
    lamp.pos = c.lamp;
    lamp.heading = kPi;
    lamp.bitmapRadius = 0.5f;
    std::strcpy(lamp.sourceBitmap.name, "HEAD.RAW");
    gPlacedLists.clear();
    gEnvLight.draw();
    ASSERT_EQ(gPlacedLists.size(), 2u) << "the glow, then the flare";
    const SPlacedList& flare = gPlacedLists[1];
    ASSERT_EQ(flare.vertices.size(), 4u);
    const CVector lampSeen = CVector(0, 0, 50) + truck.orientation.multiply(c.lamp);  // the camera is at the origin
    const float elevation = std::atan2(lampSeen.y, std::hypot(lampSeen.x, lampSeen.z));
    CVector corners[4], centre;
    for (int k = 0; k < 4; ++k) {
      corners[k] = inCamera(flare, k);
      centre = centre + corners[k] * 0.25f;
    }
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(corners[k].z, corners[0].z, 1e-3f) << "corner " << k;
    expectNear(centre, lampSeen - lampSeen * (1.7f / lampSeen.length()), 1e-3f);
    // Corners (h, h) and (-h, h): the flare's top edge, drawn right to left.
    const CVector top = corners[0] - corners[1];
    EXPECT_NEAR(std::atan2(top.y, -top.x), elevation, 1e-3f);
  }
  gSituation.vehicles[0].numberOfLights = 0;
  gSituation.vehicleCount = 0;
}

// A headlight's flare takes the corners and texture coordinates of its glow
// picture: mirrored left to right for a headlight on the truck's right
// (x above 0), as drawn for one on the left; the second headlight's picture
// is never mirrored.
TEST_F(EnvLightDrawTest, AFlareIsMirroredWithItsHeadlightsGlow) {
  struct Case {
    const char* what;
    int type;
    float x;
    float u0, u1;  // vertex 0 and 1 of the glow and the flare
  } cases[] = {
      {"headlight on the right", kTruckLightHead, 1.0f, 0.96875f, 0.03125f},
      {"headlight on the left", kTruckLightHead, -1.0f, 0.03125f, 0.96875f},
      {"second headlight on the right", kTruckLightHead2, 1.0f, 0.03125f, 0.96875f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    truckLightStruct& lamp = oneLampTruck(CVector(0, 0, 50), c.type);
    gSituation.vehicles[0].lightsMode = 2;
    lamp.pos = CVector(c.x, 1, -6);
    lamp.heading = kPi;  // facing the camera behind the truck
    lamp.bitmapRadius = 0.5f;
    std::strcpy(lamp.sourceBitmap.name, "HEAD.RAW");
    ASSERT_EQ(drawAlphas().size(), 2u) << "the glow, then the flare";
    for (const SDrawnList& list : gDrawnLists) {
      ASSERT_EQ(list.litVertices.size(), 4u);
      EXPECT_FLOAT_EQ(list.litVertices[0].u, c.u0);
      EXPECT_FLOAT_EQ(list.litVertices[1].u, c.u1);
      EXPECT_FLOAT_EQ(list.litVertices[2].u, c.u1);
      EXPECT_FLOAT_EQ(list.litVertices[3].u, c.u0);
    }
  }
  gSituation.vehicles[0].numberOfLights = 0;
  gSituation.vehicleCount = 0;
}

// Clipping after the lights at dusk: a level light ends with clipping off;
// a truck's headlight leaves it as its cone set it (on), and one without a
// cone as it found it.
TEST_F(EnvLightDrawTest, OnlyALevelLightEndsWithClippingOff) {
  gWeather.timeOfDay = kTimeDusk;
  struct Case {
    const char* what;
    bool truckLight, cone, clippingBefore, clippingAfter;
  } cases[] = {
      {"level light with a cone", false, true, true, false},
      {"level light without a cone", false, false, true, false},
      {"headlight with a cone", true, true, false, true},
      {"headlight without a cone", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.truckLight) {
      truckLightStruct& lamp = oneLampTruck(CVector(0, 0, 50), kTruckLightHead);
      gSituation.vehicles[0].lightsMode = 2;
      lamp.pos = CVector(-1, 1, 6);  // shining away from the camera, down the truck's +z
      lamp.bitmapRadius = 0.5f;
      std::strcpy(lamp.sourceBitmap.name, "HEAD.RAW");
      if (c.cone) {
        lamp.coneLength = 50.0f;
        lamp.coneRimRadius = 10.0f;
        lamp.coneBaseRadius = 2.0f;
        std::strcpy(lamp.coneTexture.name, "CONE.RAW");
      }
    } else {
      gSituation.vehicleCount = 0;
      gEnvLight.count = 1;
      light().coneLength = c.cone ? 50.0f : 0.0f;
      light().coneRimRadius = 10.0f;
      light().coneBaseRadius = 2.0f;
      std::strcpy(light().coneTexture.name, "CONE.RAW");
    }
    if (c.clippingBefore) CMini3D::enableClipping();
    else CMini3D::disableClipping();
    const size_t lists = drawAlphas().size();
    EXPECT_EQ(lists, c.cone ? (c.truckLight ? 1u : 2u) : (c.truckLight ? 0u : 1u)) << "the lamp's pictures drawn";
    EXPECT_EQ(CMini3D::getClipping() != 0, c.clippingAfter);
  }
  gSituation.vehicles[0].numberOfLights = 0;
  gSituation.vehicleCount = 0;
  CMini3D::disableClipping();
}

// A truck that a file put far beyond the world, the camera following it:
// its headlight cone at dusk is drawn without its place turned into a number
// out of range (the cone's texture offset comes from it).
TEST_F(EnvLightDrawTest, AHeadlightConeFarBeyondTheWorldIsDrawn) {
  gWeather.timeOfDay = kTimeDusk;
  const CVector far(1e30f, 0.0f, 1e30f);
  CMini3D::setCameraPosition(far);
  truckLightStruct& lamp = oneLampTruck(far, kTruckLightHead);
  CVehicle& truck = gSituation.vehicles[0];
  truck.drawPosition = far;
  truck.lightsMode = 2;
  lamp.pos = CVector(-1, 1, 6);
  lamp.coneLength = 50.0f;
  lamp.coneRimRadius = 10.0f;
  lamp.coneBaseRadius = 2.0f;
  std::strcpy(lamp.coneTexture.name, "CONE.RAW");
  EXPECT_EQ(drawAlphas().size(), 1u) << "the cone alone: no glow picture, and it faces away";
  truck.numberOfLights = 0;
  gSituation.vehicleCount = 0;
}

// A headlight cone's texture offset comes from the truck's own place in the
// world, whichever side of the world's edge the camera sees it on:
// u0 = (trunc((x + y + z of the truck + x + y + z of the camera's direction
// in the truck's frame) x 493) AND 0xFFFF) / 65535. The camera at
// (10, 20, 100) looks along +z at an unturned truck, so its direction there
// is (0, 0, 1); a truck at x 8190 is drawn at x -2, just across the edge.
TEST_F(EnvLightDrawTest, AConesTextureOffsetComesFromTheTrucksPlaceInTheWorld) {
  gWeather.timeOfDay = kTimeDusk;
  const struct Case {
    const char* what;
    float x, drawnX;
  } cases[] = {{"across the world's edge", 8190.0f, -2.0f}, {"on the camera's side", 20.0f, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CVector camera(10.0f, 20.0f, 100.0f);
    CMini3D::setCameraPosition(camera);
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    truckLightStruct& lamp = oneLampTruck(CVector(c.x, 10.0f, 100.0f), kTruckLightHead);
    CVehicle& truck = gSituation.vehicles[0];
    truck.lightsMode = 2;
    truck.coneDetail = 1;  // 8 segments
    lamp.pos = CVector(-1, 1, 6);
    lamp.coneLength = 50.0f;
    lamp.coneRimRadius = 10.0f;
    lamp.coneBaseRadius = 2.0f;
    std::strcpy(lamp.coneTexture.name, "CONE.RAW");
    // The frame's display list places the truck next to the camera.
    gDisplayList.build();
    ASSERT_FLOAT_EQ(truck.drawPosition.x, c.drawnX);
    drawAlphas();
    const SDrawnList* cone = nullptr;
    for (const SDrawnList& list : gDrawnLists)
      if (list.vertexCount() == 16) cone = &list;
    ASSERT_NE(cone, nullptr) << "the cone of 8 segments";
    const double sum = double(c.x) + 10.0 + 100.0 + 0.0 + 0.0 + 1.0;
    const float u0 = float(int64_t(sum * 493.0) & 0xFFFF) / 65535.0f;
    EXPECT_NEAR(cone->litVertices[0].u, u0, 1e-6f);
    EXPECT_NEAR(cone->litVertices[8].u, u0, 1e-6f);
    truck.numberOfLights = 0;
    gSituation.vehicleCount = 0;
  }
}

// The world scene as the race frame draws it, at dusk in clear weather,
// with the settings as the installed game holds them (read by the game's
// settings reader): the terrain draw narrows the terrain's window to its
// 23 tiles when the far-visibility switch is on, and a lamp 320 ft ahead
// fades over those 736 ft, seen through the clear weather's fog, which runs
// from the camera to the far-ground distance (80 tiles, 2560 ft).
class EnvLightInTheWorldScene : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    saved = {bigVisFlag, gGround->visibleTilesX};
    savedGroundVis = gBigGroundVis;
    gDriverTable.APIDLLsetFog = [](float, float, float, float, float) -> int32_t { return 1; };
    CMini3D::init();
    gGround->init();
    setWaterLevel(0.0f, true);
    gSituation.version = 3;
    gTextureList.count = 1;
    for (int z = 0; z < kGroundTiles; ++z)
      for (int x = 0; x < kGroundTiles; ++x)
        for (uint16_t& h : gGround->tileAt(x, z).heights) h = 20 * 32;
    gGround->setVisibleTiles(20);
    gWeather.init();
    gWeather.setWeather(kWeatherClear);
    gWeather.setTimeOfDay(kTimeDusk);
    headlightFlag = 1;
    gEnvLight.init();
    gEnvLight.count = 1;
    envLightStruct& l = gEnvLight.lights[0];
    l = envLightStruct{};
    l.wPos = CVector(4100, 50, 4320);
    l.sourceOrient = 2;  // always full facing
    l.sourceRadius = 2.5f;
    std::strcpy(l.sourceTexture.name, "LAMP.RAW");
    l.isOn = 1;
    CMini3D::setCameraPosition(CVector(4100, 50, 4000));
    CMini3D::setCameraMatrix(CVector());
  }
  void TearDown() override {
    gEnvLight.count = 0;
    gEnvLight.kill();
    gWeather.setTimeOfDay(kTimeMidday);
    gWeather.kill();
    gTextureList.count = 0;
    gGround->kill();
    bigVisFlag = saved[0];
    gGround->visibleTilesX = saved[1];
    gBigGroundVis = savedGroundVis;
    CMini3D::disableFog();
    CMini3D::kill();
    WorldDrawTest::TearDown();
  }
  std::array<int, 2> saved{};
  float savedGroundVis = 0.0f;
  CleanSituation situation;
};

TEST_F(EnvLightInTheWorldScene, ALampAtDuskFadesOverTheTerrainsVisibleTiles) {
  TempDir install;
  install.write("system/stone.ini", "[Graphics]\nvisibleTiles=20\nbigVisFlag=1\ngBigGroundVis=80\n");
  {
    ScopedCurrentFolder in(install.path());
    CIniFile settings(".\\system\\stone.ini");
    readSettings(settings);
  }
  ASSERT_EQ(bigVisFlag, 1);
  gDrawnLists.clear();
  drawWorldScene(1);
  EXPECT_EQ(gGround->visibleTilesX, 23);
  const SDrawnList* glow = nullptr;
  for (const SDrawnList& l : gDrawnLists)
    if (l.litVertices.size() == 4 && l.litVertices[0].x == 2.5f && l.litVertices[0].y == 2.5f) glow = &l;
  ASSERT_NE(glow, nullptr) << "the lamp's glow";
  // Visibility 1 - 320/2560, fade 1 - 320/736, facing 1.
  EXPECT_EQ(int(glow->litVertices[0].color >> 24), int(0.875f * (1.0f - 320.0f / 736.0f) * 255.0f));
}

// The sky and the sun's glare of the same scene, Clear at Midday with the
// lens flare setting on and the sun low ahead of the camera (30 ft above the
// flat ground, looking along +z). The sky switches clipping on and leaves it
// on for what follows; the glare changes no clipping.
class SkyAndSunGlare : public EnvLightInTheWorldScene {
 protected:
  void SetUp() override {
    EnvLightInTheWorldScene::SetUp();
    savedFlare = lensFlareFlag;
    lensFlareFlag = 1;
    gWeather.setTimeOfDay(kTimeMidday);
    gWeather.setLightDirection(CVector(0.0f, -0.2f, -1.0f));
    gFrameTime = 65536 / 4;
  }
  void TearDown() override {
    gFrameTime = 0;
    lensFlareFlag = savedFlare;
    gWeather.setDefaultLightDirection();
    EnvLightInTheWorldScene::TearDown();
  }
  // The glare's fan: 64 triangles of three pre-lit vertices each.
  static bool glareDrawn() {
    for (const SDrawnList& l : gDrawnLists)
      if (l.litVertices.size() == 192 && l.triangles() == 64) return true;
    return false;
  }
  int savedFlare = 0;
};

TEST_F(SkyAndSunGlare, TheSkyLeavesClippingOnAndTheGlareLeavesItAsItFinds) {
  CMini3D::disableClipping();
  gWeather.draw();
  EXPECT_NE(CMini3D::getClipping(), 0) << "the sky's clipping stays on";
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "clipping on" : "clipping off");
    if (on) CMini3D::enableClipping();
    else CMini3D::disableClipping();
    gDrawnLists.clear();
    gWeather.drawSunGlare();
    ASSERT_TRUE(glareDrawn());
    EXPECT_EQ(CMini3D::getClipping() != 0, on);
  }
}

using EnvLightDeathTest = EnvLightDrawTest;

TEST_F(EnvLightDeathTest, AVehicleLightWithoutItsVehicleStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  truckLightStruct lamp;
  lamp.type = kTruckLightHead;
  EXPECT_EXIT(gEnvLight.drawTruckLight(nullptr, lamp, 8, false), testing::ExitedWithCode(1), "NULL v!");
}

}  // namespace
