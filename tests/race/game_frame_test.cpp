#include "race/game_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "gfx2d/draw2d.h"
#include "foundation/config/settings.h"
#include "foundation/system/input_state.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "race/in_play.h"
#include "race/key_bindings.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "race/scene_textures.h"
#include "render/driver_binding.h"
#include "render/mini3d_recording_driver.h"
#include "render/model_3d.h"
#include "render/screen.h"
#include "render/texture_list.h"
#include "world/sim_data.h"
#include "sim/simulation.h"
#include "ui/desktop.h"
#include "ui/fonts.h"
#include "ui/key_state.h"
#include "world/ground.h"
#include "scene/mirror.h"
#include "scene/truck_draw.h"
#include "scene/truck_extras.h"
#include "world/situation.h"
#include "scene/view.h"
#include "world/weather.h"
#include "world/world_test_support.h"
#include "support/scoped_message_table.h"
#include "support/temp_dir.h"
#include "ui/font_fixture.h"

namespace {

std::vector<int> gMapsRendered;  // the render-target index of each map, in order

// Vehicles on a flat world drawn through a recording driver that also
// records its render-to-texture calls.
class FrameDrawing : public Mini3DTest {
 protected:
  void SetUp() override {
    Mini3DTest::SetUp();
    CMini3D::init();
    gGround->init();
    // The level's texture list, as a loaded terrain has it: every tile's texture is its first.
    savedTextures = gTextureList.count;
    gTextureList.count = 1;
    gWeather.init();
    gRace.init();
    installDriver(kRecordPolyList | kRecordState);
    gDriverTable.APIDLLbeginRenderToTexture = [](int32_t index) -> int32_t {
      gMapsRendered.push_back(index);
      return 1;
    };
    gDriverTable.APIDLLendRenderToTexture = []() -> int32_t { return 1; };
    // The frame's brackets, clears and texture selections succeed.
    SDriverTable& t = gDriverTable;
    t.APIDLLbeginScene = t.APIDLLendScene = t.APIDLLclear = t.APIDLLclearZBuffer = t.APIDLLtoggle =
        []() -> int32_t { return 1; };
    t.APIDLLlockFrame = t.APIDLLunlockFrame = []() -> int32_t { return 0; };
    t.APIDLLselectTexture = t.APIDLLupdateTexture = [](const STextureRef*, int32_t, const uint8_t*, const uint8_t*,
                                                       const uint8_t*, int32_t) -> int32_t { return 1; };
    t.APIDLLgetTextureInfo = [](int32_t) -> int32_t { return 0; };
    gMapsRendered.clear();
    standardView();
    initViewState(gMainView);
    gCurrentView = &gMainView;
    gMainView.mode = kViewChaseNear;
    gMainView.position = CVector(0.0f, 10.0f, 0.0f);
    truckReflectionFlag = 3;
    gLiveRaceFlag = 1;
    gReplayState = 0;
  }
  void TearDown() override {
    truckReflectionFlag = 1;
    gLiveRaceFlag = 0;
    gMainView.vehicle = nullptr;
    gWeather.kill();
    gTextureList.count = savedTextures;
    gGround->kill();
    CMini3D::kill();
    Mini3DTest::TearDown();
  }
  int savedTextures = 0;
  // n visible trucks at 100, 200, ... ft along x from the camera.
  void trucks(int n) {
    gSituation.vehicleCount = n;
    for (int i = 0; i < n; ++i) {
      gSituation.vehicles[i].wPos = CVector(100.0f * float(i + 1), 0.0f, 0.0f);
      gSituation.vehicles[i].visibleInView = 1;
      gSituation.vehicles[i].reflectionMap = 7;
    }
  }
  static int map(int i) { return gSituation.vehicles[i].reflectionMap; }

  CleanSituation clean;
};

TEST_F(FrameDrawing, OneMapATruckUpToThreeAndTheFarthestShareTheLast) {
  struct Case {
    int trucks, maps;
    std::vector<int> indices;
  } cases[] = {
      {1, 1, {0}},
      {2, 2, {0, 1}},
      {5, 3, {0, 1, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trucks);
    gMapsRendered.clear();
    trucks(c.trucks);
    EXPECT_EQ(renderTruckReflectionMaps(), c.maps);
    EXPECT_EQ(int(gMapsRendered.size()), c.maps);
    for (int i = 0; i < c.trucks; ++i) EXPECT_EQ(map(i), c.indices[size_t(i)]) << "truck " << i;
  }
  EXPECT_EQ(gMainView.mode, kViewChaseNear) << "the view's mode comes back";
  EXPECT_EQ(gBigObjectVis, 32.0f);
  EXPECT_EQ(gRenderingToTexture, 0);
}

TEST_F(FrameDrawing, MapsGoNearestFirstAndTrucksAtOneDistanceKeepTheirOrder) {
  trucks(4);
  const float along[4] = {300.0f, 100.0f, 200.0f, 100.0f};
  for (int i = 0; i < 4; ++i) gSituation.vehicles[i].wPos = CVector(along[i], 10.0f, 0.0f);
  EXPECT_EQ(renderTruckReflectionMaps(), 3);
  EXPECT_EQ(map(1), 0) << "the first of the two nearest";
  EXPECT_EQ(map(3), 1) << "the second of the two nearest";
  EXPECT_EQ(map(2), 2);
  EXPECT_EQ(map(0), 2) << "the farthest shares the last map";
}

TEST_F(FrameDrawing, TheViewsOwnTruckTakesTheFirstMapExceptFromTheCockpit) {
  trucks(5);
  gMainView.vehicle = &gSituation.vehicles[4];  // the farthest
  renderTruckReflectionMaps();
  EXPECT_EQ(map(4), 0) << "chase view: its own truck first";
  EXPECT_EQ(map(0), 1);
  EXPECT_EQ(map(1), 2);
  EXPECT_EQ(map(2), 2);
  trucks(5);  // the first map's display list marks what it drew
  gMainView.mode = kViewCockpit;
  renderTruckReflectionMaps();
  EXPECT_EQ(map(0), 0) << "from the cockpit by distance like the others";
  EXPECT_EQ(map(4), 2);
}

TEST_F(FrameDrawing, NoMapsFromSkyCamOrWithoutTheSettingAndInvisibleTrucksFallBackToTheView) {
  trucks(3);
  gMainView.mode = kViewSkyCam;
  EXPECT_EQ(renderTruckReflectionMaps(), 0);
  EXPECT_TRUE(gMapsRendered.empty());
  EXPECT_EQ(map(0), 7) << "every truck keeps its map index";
  gMainView.mode = kViewChaseNear;
  truckReflectionFlag = 2;
  EXPECT_EQ(renderTruckReflectionMaps(), 0);
  truckReflectionFlag = 3;
  gLiveRaceFlag = 0;
  EXPECT_EQ(renderTruckReflectionMaps(), 0) << "neither a race nor a replay";
  gReplayState = 1;
  EXPECT_EQ(renderTruckReflectionMaps(), 3);
  gReplayState = 0;
  gLiveRaceFlag = 1;

  for (int i = 0; i < 3; ++i) gSituation.vehicles[i].visibleInView = 0;
  gMainView.vehicle = &gSituation.vehicles[1];
  EXPECT_EQ(renderTruckReflectionMaps(), 1);
  EXPECT_EQ(map(1), 0);
  EXPECT_EQ(map(0), 0) << "the others take the last map";
}

std::vector<int> gReflectionsSelected;  // the render texture of each truck's reflection pass

// At the highest reflection level each truck's reflection pass shows the map
// the frame rendered for it: the watched truck (chase view) its first map,
// the next nearest trucks the next maps, and the trucks left without one the
// last map. The index in the situation plays no part.
TEST_F(FrameDrawing, EachTruckReflectsTheMapTheFrameRenderedForIt) {
  trucks(5);
  gMainView.vehicle = &gSituation.vehicles[2];
  ASSERT_EQ(renderTruckReflectionMaps(), 3);

  auto body = std::make_unique<C3DModel>();
  body->addPart("BODY");
  CSimpleModel& part = *body->parts[0];
  part.resize(3, 1, 1);
  SVertex* p = part.getVertexList(0);
  p[0] = {-3, 2, -8, 0, 1, 0, 0, 0};
  p[1] = {-3, 2, 8, 0, 1, 0, 0, 1};
  p[2] = {3, 2, 8, 0, 1, 0, 1, 1};
  for (int i = 0; i < 3; ++i) part.faces[i] = uint16_t(i);
  part.geometryChanged();
  body->computeBounds();
  gDriverTable.APIDLLselectRenderTexture = [](int32_t index) -> int32_t {
    gReflectionsSelected.push_back(index);
    return 1;
  };
  const struct Case {
    int truck, map;
  } cases[] = {{2, 0}, {0, 1}, {1, 2}, {3, 2}, {4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "truck " << c.truck);
    CVehicle& v = gSituation.vehicles[c.truck];
    gReflectionsSelected.clear();
    gTruckPose = STruckPose{};
    gTruckPose.body = body.get();
    CMini3D::setPosition(v.wPos);
    CMini3D::pushRotation(v.wOrient, CVector());
    drawTruck(&v);
    CMini3D::popMatrix();
    EXPECT_EQ(gReflectionsSelected, std::vector<int>{c.map});
  }
  gTruckPose = STruckPose{};
}

// ---------------------------------------------------------------- the frame

class GameFrame : public FrameDrawing {
 protected:
  void SetUp() override {
    FrameDrawing::SetUp();
    trucks(1);
    v = &gSituation.vehicles[0];
    gPlayerVehicle = v;
    v->control = 1;
    v->orientation.setAngles(v->wOrient);
    setViewVehicle(gMainView, v);
    setViewMode(gMainView, kViewChaseNear);
    gGameMessages.clear();
    clearKeyTables();
    raceType = 2;
    racetime = 0.0f;
    gRaceRunning = 1;
    gInGameMenuMode = 0;
    gNormalDisplay = 1;
    gDebugReadout = 0;
    clearFrameRateHistory();
  }
  void TearDown() override {
    clearKeyTables();
    raceType = 0;
    racetime = raceStartTime = 0.0f;
    gRaceRunning = 0;
    gFrameTime = 0;
    gNormalDisplay = 1;
    gDebugReadout = 0;
    FrameDrawing::TearDown();
  }
  CVehicle* v = nullptr;
};

TEST_F(GameFrame, APausedFrameDrawsButNeitherSimulatesNorReadsTheControls) {
  gFrameTime = 0;
  gKey->press(keyAccelerate);
  drawGameFrame(0.0f);
  EXPECT_EQ(racetime, 0.0f);
  EXPECT_EQ(v->eng.Throttle, 0.0f);
  EXPECT_GT(gRecorder.calls.size(), 0u) << "the scene was drawn";
  gFrameTime = 1024;
  drawGameFrame(1.0f / 64.0f);
  EXPECT_GT(racetime, 0.0f);
  EXPECT_GT(v->eng.Throttle, 0.0f);
}

// The driver frame the screen shows, lent through the row table while locked.
constexpr int kShotWidth = 4, kShotHeight = 3;
std::vector<uint32_t> gShotDriverPixels, gShotSoftwarePixels;
std::vector<uint8_t*> gShotDriverRows, gShotSoftwareRows;

// No race runs (a replay played from the front end): the screenshot key dumps
// the picture on the screen, the driver's frame, in both displays.
TEST_F(GameFrame, TheScreenshotKeyDumpsTheDriversFrameLockedAroundTheDump) {
  TempDir dir;
  ScopedCurrentFolder in(dir.path());
  const int32_t keptWidth = gScreenWidth, keptHeight = gScreenHeight, keptBpp = gScreenBpp, keptDepth = gDriverDepth;
  const int32_t keptShifts[6] = {gRedShift, gGreenShift, gBlueShift, gRedScale, gGreenScale, gBlueScale};
  uint8_t** const keptRows = gScreenRows;
  gShotDriverPixels.assign(kShotWidth * kShotHeight, 0x00112233u);
  gShotSoftwarePixels.assign(kShotWidth * kShotHeight, 0u);  // what the software frame last held
  gShotDriverRows.clear();
  gShotSoftwareRows.clear();
  for (int y = 0; y < kShotHeight; ++y) {
    gShotDriverRows.push_back(reinterpret_cast<uint8_t*>(&gShotDriverPixels[size_t(y * kShotWidth)]));
    gShotSoftwareRows.push_back(reinterpret_cast<uint8_t*>(&gShotSoftwarePixels[size_t(y * kShotWidth)]));
  }
  gScreenRows = gShotSoftwareRows.data();
  gScreenWidth = kShotWidth, gScreenHeight = kShotHeight, gScreenBpp = gDriverDepth = 32;
  gRedShift = 16, gGreenShift = 8, gBlueShift = 0, gRedScale = gGreenScale = gBlueScale = 1;
  gDriverTable.APIDLLlockFrame = []() -> int32_t {
    gScreenRows = gShotDriverRows.data();
    gRecorder.calls.push_back("lock");
    return 1;
  };
  gDriverTable.APIDLLunlockFrame = []() -> int32_t {
    gScreenRows = gShotSoftwareRows.data();
    gRecorder.calls.push_back("unlock");
    return 1;
  };
  gRaceRunning = 0;
  for (int display : {1, 0}) {
    SCOPED_TRACE(display == 1 ? "the normal display" : "the debug display");
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(e.path());
    gNormalDisplay = display;
    gDriverActive = 1;
    gKey->press(5);  // the 4 key
    drawGameFrame(0.0f);
    std::vector<std::string> shots;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) shots.push_back(e.path().filename().string());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].rfind("vel", 0), 0u) << shots[0];
    EXPECT_EQ(shots[0].substr(shots[0].size() - 4), ".RAW") << shots[0];
    std::string expected;
    for (int i = 0; i < kShotWidth * kShotHeight; ++i) expected += "\x11\x22\x33";
    EXPECT_EQ(dir.read(shots[0]), expected) << "the driver's frame, not the software frame";
    EXPECT_EQ(gDriverActive, 1) << "unlocked again";
    EXPECT_EQ(gScreenRows, gShotSoftwareRows.data());
    clearKeyTables();
  }
  gScreenRows = keptRows;
  gScreenWidth = keptWidth, gScreenHeight = keptHeight, gScreenBpp = keptBpp, gDriverDepth = keptDepth;
  gRedShift = keptShifts[0], gGreenShift = keptShifts[1], gBlueShift = keptShifts[2];
  gRedScale = keptShifts[3], gGreenScale = keptShifts[4], gBlueScale = keptShifts[5];
}

TEST_F(GameFrame, LeavingTheNormalDisplayPostsTheAverageFrameRate) {
  gDriverActive = 0;  // the software frame: nothing to lock
  gNormalDisplay = 0;  // a report of what earlier frames counted starts the count afresh
  drawGameFrame(0.0f);
  gGameMessages.clear();
  gNormalDisplay = 1;
  gDriverActive = 1;
  gFrameTime = 1024;  // 64 frames a second
  for (int i = 0; i < 120; ++i) drawGameFrame(1.0f / 64.0f);
  EXPECT_EQ(gGameMessages.getCount(), 0);
  gNormalDisplay = 0;
  gDriverActive = 0;  // the software frame: nothing to lock
  drawGameFrame(1.0f / 64.0f);
  ASSERT_EQ(gGameMessages.getCount(), 1);
  EXPECT_STREQ(gGameMessages.getMessage(0)->text, "fps : 64.000000");
  EXPECT_EQ(gGameMessages.getMessage(0)->type, 256u);
  drawGameFrame(1.0f / 64.0f);
  EXPECT_EQ(gGameMessages.getCount(), 1) << "one report";
}

// A driver that lends no frame for the software drawing (the OpenGL driver):
// the debug display goes on without it and posts its frame-rate report.
TEST_F(GameFrame, UnderADriverThatLendsNoFrameTheDebugDisplayStillReportsTheFrameRate) {
  gDriverActive = 0;
  gNormalDisplay = 0;  // a report of what earlier frames counted starts the count afresh
  drawGameFrame(0.0f);
  gGameMessages.clear();
  gDriverActive = 1;  // the fixture's driver refuses every lock
  gNormalDisplay = 1;
  gFrameTime = 2048;  // 32 frames a second
  for (int i = 0; i < 10; ++i) drawGameFrame(1.0f / 32.0f);
  gNormalDisplay = 0;
  drawGameFrame(1.0f / 32.0f);
  ASSERT_EQ(gGameMessages.getCount(), 1);
  EXPECT_STREQ(gGameMessages.getMessage(0)->text, "fps : 32.000000");
  EXPECT_EQ(gDriverActive, 1);
}

// What reaches the driver during a frame: every viewport and the colour of
// every screen-space quad (name boxes, bands, rectangles).
struct SFrameRecord {
  std::vector<std::array<float, 4>> viewports;
  struct SQuad {
    uint32_t colour;
    float left, top, right, bottom;
    float u, v;  // texture coordinates of the bottom right corner
  };
  std::vector<SQuad> quads;
};
SFrameRecord gFrame;

class GameFrameDressing : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    gFrame = SFrameRecord{};
    gDriverTable.APIDLLsetViewport = [](float x1, float y1, float x2, float y2, float, float) -> int32_t {
      gFrame.viewports.push_back({x1, y1, x2, y2});
      return 1;
    };
    gDriverTable.APIDLLpolyListD3DTL = [](const SD3DTLVertex* v, int32_t n, const uint16_t*, int32_t,
                                          uint32_t) -> int32_t {
      if (n == 4)
        gFrame.quads.push_back({v[0].diffuse, std::min(v[0].sx, v[2].sx), std::min(v[0].sy, v[2].sy),
                                std::max(v[0].sx, v[2].sx), std::max(v[0].sy, v[2].sy), v[2].u, v[2].v});
      return 1;
    };
  }
  void TearDown() override {
    gScreenWidth = mKeptWidth;
    gScreenHeight = mKeptHeight;
    gShowNames = 0;
    gRace.roaming = 0;
    gReplayState = 0;
    rearViewFlag = 0;
    gMirror->disable(0);
    GameFrame::TearDown();
  }
  // The frame drawn for a 640 x 480 driver mode (nothing is drawn into the
  // software screen's buffers), the player's truck in the middle of the world.
  void raceScreen() {
    gScreenWidth = 640;
    gScreenHeight = 480;
    v->wPos = CVector(4096.0f, 0.0f, 4096.0f);
    setViewVehicle(gMainView, v);
    setViewMode(gMainView, kViewChaseNear);
  }
  // Translucent black boxes narrower than the screen: the name tags.
  static std::vector<SFrameRecord::SQuad> nameBoxes() {
    std::vector<SFrameRecord::SQuad> boxes;
    for (const auto& q : gFrame.quads)
      if (q.colour == 0x80000000u && q.right - q.left < float(gScreenWidth) / 2.0f) boxes.push_back(q);
    return boxes;
  }
  int32_t mKeptWidth = gScreenWidth, mKeptHeight = gScreenHeight;
};

// The player's truck with three computer drivers round it: one 40 ft
// ahead, one 600 ft ahead (too far for a name) and one behind the camera.
TEST_F(GameFrameDressing, DriverNamesOverOtherTrucksDuringALiveRaceOnly) {
  struct Case {
    const char* why;
    int showNames, roaming, replayState;
    size_t tags;
  } cases[] = {
      {"names on: only the truck ahead within reach", 1, 0, 0, 1},
      {"names off", 0, 0, 0, 0},
      {"roaming the terrain", 1, 1, 0, 0},
      {"a replay plays", 1, 0, 1, 0},
  };
  raceScreen();
  gSituation.vehicleCount = 4;
  const float ahead[4] = {0.0f, 40.0f, 600.0f, -100.0f};
  for (int i = 1; i < 4; ++i) {
    CVehicle& other = gSituation.vehicles[i];
    other.wPos = v->wPos + CVector(0.0f, 0.0f, ahead[i]);
    other.control = 0;
    std::snprintf(other.driverName, sizeof other.driverName, "Driver %d", i);
  }
  std::snprintf(v->driverName, sizeof v->driverName, "Me");
  gFrameTime = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gShowNames = c.showNames;
    gRace.roaming = c.roaming;
    gReplayState = c.replayState;
    gFrame = SFrameRecord{};
    drawGameFrame(0.0f);
    const auto boxes = nameBoxes();
    ASSERT_EQ(boxes.size(), c.tags);
    if (c.tags == 1) {
      // Straight ahead of the chase camera: centred across the screen, and
      // the player's own truck, nearer still, has none.
      EXPECT_NEAR((boxes[0].left + boxes[0].right) / 2.0f, float(gScreenWidth) / 2.0f, 2.0f);
      EXPECT_LT(boxes[0].bottom, float(gScreenHeight) / 2.0f + 20.0f);
    }
  }
}

std::vector<int> gTagListSizes;  // the vertex count of each screen-space list

// A name tag writes its name in the in-race font and draws that font's
// queued glyphs then; glyphs waiting in another font stay queued for that
// font's own turn.
TEST_F(GameFrameDressing, ANameTagDrawsTheInRaceFontsQueueOnly) {
  TempDir dir;
  writeHandFont(dir, "HAND.RAW", false);
  CBitFont inRace, other;
  {
    ScopedCurrentFolder in(dir.path());
    inRace.load("HAND.RAW", 32, 8, 0);
    other.load("HAND.RAW", 32, 8, 0);
  }
  inRace.setAcceleration(1);
  other.setAcceleration(1);
  CBitFont* const kept = gOSFont;
  gOSFont = &inRace;
  gOverlay.reset();  // as the race's start leaves the in-race display
  raceScreen();
  gSituation.vehicleCount = 2;
  CVehicle& ahead = gSituation.vehicles[1];
  ahead.wPos = v->wPos + CVector(0.0f, 0.0f, 40.0f);
  ahead.control = 0;
  std::snprintf(ahead.driverName, sizeof ahead.driverName, "ABBA");
  gFrameTime = 0;
  drawGameFrame(0.0f);  // the race view's camera
  other.drawString("BAD", 10, 10, 1, 0);
  const int waiting = other.vertexCount;
  ASSERT_GT(waiting, 0);
  gFrame = SFrameRecord{};
  const auto keptList = gDriverTable.APIDLLpolyListD3DTL;
  static const auto recordQuads = keptList;
  gTagListSizes.clear();
  gDriverTable.APIDLLpolyListD3DTL = [](const SD3DTLVertex* v, int32_t n, const uint16_t* i, int32_t t,
                                        uint32_t flags) -> int32_t {
    gTagListSizes.push_back(n);
    return recordQuads(v, n, i, t, flags);
  };
  drawVehicleNameTag(&ahead);
  gDriverTable.APIDLLpolyListD3DTL = keptList;
  ASSERT_EQ(nameBoxes().size(), 1u) << "the tag is drawn";
  EXPECT_EQ(gTagListSizes, (std::vector<int>{4, 16})) << "the box, then the name's four glyphs";
  EXPECT_EQ(inRace.vertexCount, 0) << "the name's glyphs drawn with the tag";
  EXPECT_EQ(other.vertexCount, waiting) << "the other font's glyphs still wait";
  other.flush();
  gOSFont = kept;
}

TEST_F(GameFrameDressing, TheMirrorInsetIsDrawnDuringTheRaceButNotDuringAReplay) {
  raceScreen();
  rearViewFlag = 1;
  bigVisFlag = 1;
  v->localPlayer = 0;
  gFrameTime = 0;
  // The inset at 640 x 480 spans 209..431 x 40..97; its scene fills it within
  // the frame, pixels 210..430 x 41..96 (the driver takes the far corner).
  const std::array<float, 4> inset = {210.0f, 41.0f, 431.0f, 97.0f};
  auto insetDrawn = [&] {
    return std::find(gFrame.viewports.begin(), gFrame.viewports.end(), inset) != gFrame.viewports.end();
  };
  drawGameFrame(0.0f);
  EXPECT_FALSE(insetDrawn()) << "the mirror is off";
  gMirror->enable(0);
  gFrame = SFrameRecord{};
  drawGameFrame(0.0f);
  EXPECT_TRUE(insetDrawn());
  gReplayState = 1;
  gFrame = SFrameRecord{};
  drawGameFrame(0.0f);
  EXPECT_FALSE(insetDrawn()) << "a replay has no mirror";
}

// Over a replay in the viewer: two translucent black bands, the top and
// bottom 64/480 of the screen across its whole width; over the automatic
// demo playback: the logo quad from (32, 32) to (232, 159) showing the top
// 65 % of its picture.
TEST_F(GameFrameDressing, ReplaysGetTheirBandsAndTheDemoPlaybackItsLogo) {
  raceScreen();
  gFrameTime = 0;
  auto bands = [] {
    int n = 0;
    for (const auto& q : gFrame.quads)
      if (q.colour == 0x80000000u && q.left == 0.0f && q.right == 639.0f &&
          ((q.top == 0.0f && q.bottom == 64.0f) || (q.top == 479.0f - 64.0f && q.bottom == 479.0f)))
        ++n;
    return n;
  };
  auto logos = [] {
    int n = 0;
    for (const auto& q : gFrame.quads)
      n += q.left == 32.0f && q.top == 32.0f && q.right == 232.0f && q.bottom == 159.0f && q.u == 1.0f &&
           q.v == 0.65f;
    return n;
  };
  struct Case {
    int replayState, bands, logos;
  } cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replayState);
    gReplayState = c.replayState;
    gFrame = SFrameRecord{};
    drawGameFrame(0.0f);
    EXPECT_EQ(bands(), c.bands);
    EXPECT_EQ(logos(), c.logos);
  }
}

// During a playback the frame's screen layers are drawn with the default
// camera (at the origin, unturned); a live race keeps the view's camera.
TEST_F(GameFrameDressing, APlaybackDrawsItsScreenLayersWithTheDefaultCamera) {
  raceScreen();
  gFrameTime = 0;
  struct Case {
    int replayState;
    bool defaultCamera;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replayState);
    gReplayState = c.replayState;
    drawGameFrame(0.0f);
    const CVector position = CMini3D::getCameraPosition(), angles = CMini3D::getCameraAngles();
    if (c.defaultCamera) {
      EXPECT_EQ(position.x, 0.0f);
      EXPECT_EQ(position.y, 0.0f);
      EXPECT_EQ(position.z, 0.0f);
      EXPECT_EQ(angles.x, 0.0f);
      EXPECT_EQ(angles.y, 0.0f);
      EXPECT_EQ(angles.z, 0.0f);
    } else {
      EXPECT_GT((position - v->wPos).length(), 1.0f) << "the chase camera stands off the truck";
      EXPECT_NEAR(position.z, v->wPos.z, 200.0f);
    }
  }
}

// The "Replay" caption over a replay, drawn after the viewer's controls,
// and the frame-rate report pass through the message table.
TEST_F(GameFrameDressing, TheReplayCaptionAndTheFrameRateReportAreTranslated) {
  TempDir dir;  // the table's file is written there
  std::optional<ScopedMessageTable> table;
  {
    ScopedCurrentFolder in(dir.path());
    table.emplace(std::vector<SMessagePair>{{"Replay", "Wiederholung"}, {"fps : %f", "Bilder je Sekunde : %f"}});
  }
  raceScreen();
  CBitFont font;
  auto* queue = new RecordingQueue;  // owned by the font
  font.setDelegate(queue);
  font.useDelegate = 1;
  CBitFont* const kept = gOSFont;
  gOSFont = &font;
  gReplayState = 1;
  gFrameTime = 0;
  // The caption shows for half of every second: in two of four quarter-second frames.
  int captions = 0;
  for (int frame = 0; frame < 4; ++frame) {
    queue->drawn.clear();
    drawGameFrame(0.25f);
    const auto& texts = queue->drawn;
    auto at = [&](const char* text) {
      for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].text == text) return int(i);
      return -1;
    };
    EXPECT_EQ(at("Replay"), -1);
    if (at("Wiederholung") < 0) continue;
    ++captions;
    EXPECT_LT(at("Press ESC to continue"), at("Wiederholung")) << "the caption comes after the viewer's controls";
    EXPECT_GE(at("Press ESC to continue"), 0);
  }
  EXPECT_EQ(captions, 2);
  gOSFont = kept;
  gReplayState = 0;

  gDriverActive = 0;
  gNormalDisplay = 0;
  drawGameFrame(0.0f);
  gGameMessages.clear();
  gNormalDisplay = 1;
  gFrameTime = 1024;
  for (int i = 0; i < 4; ++i) drawGameFrame(1.0f / 64.0f);
  gNormalDisplay = 0;
  drawGameFrame(1.0f / 64.0f);
  ASSERT_EQ(gGameMessages.getCount(), 1);
  EXPECT_STREQ(gGameMessages.getMessage(0)->text, "Bilder je Sekunde : 64.000000");
}

// A component over the race that counts how it is drawn.
struct SCountingComponent : CComponent {
  int draws = 0, paints = 0;
  void draw() override { ++draws; }
  void paint() override { ++paints; }
};

TEST_F(GameFrameDressing, TheDesktopsComponentsAreDrawnOverTheRaceAndPaintedInTheDebugDisplay) {
  SCountingComponent component;
  gDesktop.add(&component);
  gFrameTime = 0;
  drawGameFrame(0.0f);
  EXPECT_EQ(component.draws, 1);
  EXPECT_EQ(component.paints, 0) << "the normal display paints nothing";
  gReplayState = 1;
  drawGameFrame(0.0f);
  EXPECT_EQ(component.draws, 1) << "not over a replay";
  gReplayState = 0;
  gNormalDisplay = 0;
  gDriverActive = 0;  // the software frame: nothing to lock
  drawGameFrame(0.0f);
  EXPECT_EQ(component.paints, 1);
  gDesktop.remove(&component);
}

// A component that keeps the 2D clip window it is painted in.
struct SClipRecordingComponent : CComponent {
  std::array<int32_t, 4> clip{};
  void paint() override { clip = {gClipLeft, gClipTop, gClipRight, gClipBottom}; }
};

// The debug display is painted in the clip window the screen has, whether
// into the locked frame or, under a driver that lends none, into a layer.
TEST_F(GameFrameDressing, TheDebugDisplayIsPaintedInTheScreensClipWindowWithOrWithoutAFrame) {
  SClipRecordingComponent component;
  gDesktop.add(&component);
  gFrameTime = 0;
  gNormalDisplay = 0;
  const std::array<int32_t, 4> window = {16, 24, 300, 200};
  const std::array<int32_t, 4> whole = {gClipLeft, gClipTop, gClipRight, gClipBottom};
  for (const int driver : {0, 1}) {
    SCOPED_TRACE(driver);
    gDriverActive = driver;  // 1: the fixture's driver refuses every lock
    ::setViewport(window[0], window[1], window[2], window[3]);
    component.clip = {};
    drawGameFrame(0.0f);
    EXPECT_EQ(component.clip, window);
    EXPECT_EQ((std::array<int32_t, 4>{gClipLeft, gClipTop, gClipRight, gClipBottom}), window);
  }
  ::setViewport(whole[0], whole[1], whole[2], whole[3]);
  gDesktop.remove(&component);
}

TEST_F(GameFrameDressing, EachFrameCountsOnlyItsOwnDraws) {
  gFrameTime = 0;
  drawGameFrame(0.0f);  // the camera settles
  CMini3D::statListDraws = 1000000;
  CMini3D::statTriangles = 1000000;
  drawGameFrame(0.0f);
  const int32_t draws = CMini3D::statListDraws, triangles = CMini3D::statTriangles;
  EXPECT_LT(draws, 1000000);
  EXPECT_LT(triangles, 1000000);
  drawGameFrame(0.0f);
  EXPECT_EQ(CMini3D::statListDraws, draws) << "the same frame again counts the same";
  EXPECT_EQ(CMini3D::statTriangles, triangles);
}

TEST(DebugReadout, TheAverageCoversTheLastTwentyFrameRates) {
  clearFrameRateHistory();
  float rates[kFrameRateRingSize];
  gFrameTime = 0;
  drawDebugReadout();
  ASSERT_EQ(frameRateHistory(rates), 1);
  EXPECT_EQ(rates[0], 0.0f) << "a paused frame's rate is 0";
  clearFrameRateHistory();
  for (int i = 1; i <= 25; ++i) {
    gFrameTime = 65536 / i;
    drawDebugReadout();
    if (i == 5) {
      ASSERT_EQ(frameRateHistory(rates), 5);
      EXPECT_NEAR(rates[0], 1.0f, 1e-5f);
    }
  }
  ASSERT_EQ(frameRateHistory(rates), 20);
  EXPECT_NEAR(rates[0], 65536.0f / float(65536 / 6), 1e-4f) << "frames 6 to 25";
  EXPECT_NEAR(rates[19], 65536.0f / float(65536 / 25), 1e-4f);
  gFrameTime = 0;
}

TEST(FinishCamera, FollowsTheRaceOnceTheVehicleHasFinished) {
  CleanSituation clean;
  gRace.init();
  SViewState view;
  initViewState(view);
  gSituation.vehicleCount = 3;
  CVehicle* v = gSituation.vehicles;
  gPlayerVehicle = &v[0];
  view.mode = kViewChaseNear;
  setFinishCamera(&view, &v[0]);
  EXPECT_EQ(view.mode, kViewChaseNear) << "not finished: untouched";

  v[0].finished = 1;
  setFinishCamera(&view, &v[0]);
  EXPECT_EQ(view.mode, kViewRaceCam);
  EXPECT_EQ(view.vehicle, &v[0]) << "a single-player race follows the player";

  gNetGame.role = 1;
  const int laps = gRace.getLapCount();
  // One place each, as the race gives them: the finished truck first.
  v[0].laps = laps;
  v[0].place = 1;
  v[1].laps = laps - 1;
  v[1].place = 3;
  v[2].laps = laps - 1;
  v[2].place = 2;
  setFinishCamera(&view, &v[0]);
  EXPECT_EQ(view.vehicle, &v[2]) << "the later one still racing in a better place";
  v[1].place = 2;
  v[2].place = 3;
  setFinishCamera(&view, &v[0]);
  EXPECT_EQ(view.vehicle, &v[1]) << "the first one still racing";
  v[1].laps = v[2].laps = laps;
  setFinishCamera(&view, &v[0]);
  EXPECT_EQ(view.vehicle, &v[0]) << "every one finished";
  gNetGame.role = 0;
}

}  // namespace
