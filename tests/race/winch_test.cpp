// The winch's frame: when it may be used, engaging while nearly stopped,
// hooking and letting go; and on the sample truck, a winch hooked on a tree
// pulling the truck out of a ditch it cannot drive out of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/system/clock.h"
#include "foundation/system/input_state.h"
#include "race/game_message.h"
#include "render/model_3d.h"
#include "render/simple_model.h"
#include "scene/display_list.h"
#include "race/mission.h"
#include "race/race.h"
#include "render/mini3d_internal.h"
#include "sample_truck_install.h"
#include "sim/simulation.h"
#include "sim/truck_setup.h"
#include "sim/vehicle.h"
#include "render/texture_list.h"
#include "sim/winch.h"
#include "sound/sfx.h"
#include "sound/sound_fixtures.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/sim_data.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"
#include "world/world_test_support.h"

namespace {

std::string lastWinchMessage() {
  const int n = gGameMessages.getCount();
  return n > 0 ? std::string(gGameMessages.getMessage(n - 1)->text) : std::string();
}

class WinchFrame : public ::testing::Test {
 protected:
  WinchFrame() : clean() {
    gGameMessages.clear();
    gWinch = CWinch();
    gSituation.vehicleCount = 1;
    CVehicle& v = truck();
    v.setDefaults();
    v.winchType = 8;
    v.xm.gear = 5;
    gRace.roaming = 1;
    gRace.localPlayerCount = 1;
    gMissionManager.active = 0;
    gMouseX = gMouseY = -10;  // outside the view: the aim finds nothing
  }
  ~WinchFrame() override {
    gMouseX = gMouseY = 0;
    gWinch = CWinch();
    gRace.roaming = 0;
    gRace.localPlayerCount = 0;
    gSituation.vehicleCount = 0;
    gGameMessages.clear();
  }
  static CVehicle& truck() { return gSituation.vehicles[0]; }
  CleanSituation clean;  // first: the fixture's vehicle goes into a clean situation
  static void press() {
    truck().secondKey = 1;
    gWinch.update();
  }
};

TEST_F(WinchFrame, EngagesOnlyWhereAndWhenItMay) {
  const struct {
    const char* what;
    int winchType, roaming, mission;
    float forward;  // ft/s
    int state;
    const char* message;
  } cases[] = {
      {"roaming, standing", 8, 1, 0, 0.0f, kWinchAiming, ""},
      {"in a mission", 8, 0, 1, 0.0f, kWinchAiming, ""},
      {"exactly 7 ft/s forward", 8, 1, 0, 7.0f, kWinchAiming, ""},
      {"exactly 7 ft/s backward", 8, 1, 0, -7.0f, kWinchAiming, ""},
      {"just above 7 ft/s", 8, 1, 0, 7.01f, kWinchIdle, "You cannot engage the winch until you stop"},
      {"a truck without a winch part", -1, 1, 0, 0.0f, kWinchIdle, ""},
      {"a race that is neither roaming nor a mission", 8, 0, 0, 0.0f, kWinchIdle, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gWinch = CWinch();
    gGameMessages.clear();
    truck().winchType = c.winchType;
    truck().xm.gear = 5;
    truck().simData->bvel = CVector(0, 0, c.forward);
    gRace.roaming = c.roaming;
    gMissionManager.active = c.mission;
    press();
    EXPECT_EQ(gWinch.state, c.state);
    EXPECT_EQ(lastWinchMessage(), c.message);
    if (c.state == kWinchAiming) {
      EXPECT_EQ(truck().xm.gear, 1) << "the truck stands in P while aiming";
      EXPECT_EQ(gWinch.savedGear, 5);
    } else {
      EXPECT_EQ(truck().xm.gear, 5);
    }
  }
}

// A fixed post in the display list: a wall 10 ft square across the z axis.
class WinchAim : public WinchFrame {
 protected:
  WinchAim() {
    gGround->init();  // flat at height 0
    model.addPart("WALL");
    CSimpleModel& part = *model.parts[0];
    part.resize(4, 1, 2);
    SVertex* v = part.getVertexList(0);
    v[0] = {-5, -5, 0, 0, 0, -1, 0, 0};
    v[1] = {-5, 5, 0, 0, 0, -1, 0, 1};
    v[2] = {5, 5, 0, 0, 0, -1, 1, 1};
    v[3] = {5, -5, 0, 0, 0, -1, 1, 0};
    const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) part.faces[i] = faces[i];
    part.geometryChanged();
    model.computeBounds();
    post = addBox<CCollide>("CCollide", CVector(0, 6, 30));
    post->props->model = &model;
    gDisplayList.count = 1;
    gDisplayList.entries[0].object = post;
    truck().wPos = CVector(0, 3, 0);  // facing +z, the cable exit at the centre
    truck().orientation = CMatrix();
    gWinch.maxLength = 50.0f;
  }
  ~WinchAim() override {
    gDisplayList.count = 0;
    gDisplayList.entries[0].object = nullptr;
    CleanSituation::clear();
    gGround->kill();
  }
  // Aims from `eye` at a point.
  static void aimAt(const CVector& eye, const CVector& point) { gWinch.aimAlong(eye, (point - eye) * 2.0f); }
  C3DModel model;
  CCollide* post = nullptr;
};

TEST_F(WinchAim, AnchorsOnAFixedObjectInFrontOfTheTruckWithinTheCable) {
  const struct {
    const char* what;
    CVector postAt, eye, target;
    bool anchored;
  } cases[] = {
      {"straight ahead", CVector(0, 6, 30), CVector(0, 6, -10), CVector(0, 6, 30), true},
      {"at exactly the cable's length", CVector(0, 3, 50), CVector(0, 3, 20), CVector(0, 3, 50), true},
      {"just beyond it", CVector(0, 3, 50.01f), CVector(0, 3, 20), CVector(0, 3, 50.01f), false},
      {"beside the nose, 95 degrees round", CVector(30 * std::sin(1.658f), 3, 30 * std::cos(1.658f)),
       CVector(0, 3, -40), CVector(30 * std::sin(1.658f), 3, 30 * std::cos(1.658f)), true},
      {"behind the nose, 101 degrees round", CVector(30 * std::sin(1.763f), 3, 30 * std::cos(1.763f)),
       CVector(0, 3, -60), CVector(30 * std::sin(1.763f), 3, 30 * std::cos(1.763f)), false},
      {"under the terrain", CVector(0, -4, 30), CVector(0, -2, 10), CVector(0, -2, 30), false},
      {"missing it", CVector(0, 6, 30), CVector(0, 6, -10), CVector(20, 6, 30), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    post->wPos = c.postAt;
    aimAt(c.eye, c.target);
    EXPECT_EQ(gWinch.anchor, c.anchored ? post : nullptr);
    if (c.anchored) {
      EXPECT_NEAR((gWinch.anchorPoint - c.target).length(), 0.0f, 1e-3f);
      EXPECT_NEAR(gWinch.anchorLocal.length(), (c.target - c.postAt).length(), 1e-3f);
    }
  }
  // A moving object (with mass) is no anchor.
  post->wPos = CVector(0, 6, 30);
  post->mass = 5.0f;
  aimAt(CVector(0, 6, -10), CVector(0, 6, 30));
  EXPECT_EQ(gWinch.anchor, nullptr);
}

TEST_F(WinchAim, HooksWhatIsUnderTheMarkerAndLetsGoOnTheNextPress) {
  truck().simData->bvel = CVector();
  press();
  ASSERT_EQ(gWinch.state, kWinchAiming);
  // Nothing under the marker (the mouse outside any viewport): back to idle,
  // the gear as it was.
  press();
  EXPECT_EQ(gWinch.state, kWinchIdle);
  EXPECT_EQ(lastWinchMessage(), "You cannot winch from that point");
  EXPECT_EQ(truck().xm.gear, 5);

  // Hooked on the post, the cable follows the truck; the next press lets go.
  truck().ap.autoShift = 1;
  press();
  ASSERT_EQ(gWinch.state, kWinchAiming);
  aimAt(CVector(0, 6, -10), CVector(0, 6, 30));
  ASSERT_EQ(gWinch.anchor, post);
  gWinch.state = kWinchEngaged;  // as the press under the marker does
  gWinch.engagedObject = gWinch.anchor;
  gWinch.update();
  EXPECT_EQ(gWinch.state, kWinchEngaged);
  EXPECT_NEAR(gWinch.cableLength, (CVector(0, 6, 30) - gWinch.exitPoint()).length(), 1e-3f);
  EXPECT_NEAR(gWinch.cable.length, gWinch.cableLength, 1e-6f);
  press();
  EXPECT_EQ(gWinch.state, kWinchIdle);
  EXPECT_EQ(gWinch.engagedObject, nullptr);
  EXPECT_EQ(lastWinchMessage(), "Winch disengaged");
  EXPECT_EQ(truck().xm.gear, 4) << "first gear with the automatic gearbox";
}

TEST_F(WinchFrame, ABrokenCableOrAnAnchorFarAwayFailsTheWinch) {
  CBox post;
  for (int broken : {1, 0}) {
    SCOPED_TRACE(broken ? "broken" : "500 ft apart");
    gGameMessages.clear();
    gWinch.state = kWinchEngaged;
    gWinch.engagedObject = &post;
    gWinch.cable.broken = broken;
    gWinch.mountWorld = CVector(0, 0, 0);
    gWinch.anchorPoint = broken ? CVector(0, 0, 40) : CVector(0, 0, 500.5f);
    gWinch.update();
    EXPECT_EQ(gWinch.state, kWinchIdle);
    EXPECT_EQ(gWinch.cable.broken, 0);
    EXPECT_EQ(lastWinchMessage(), "Winch failed");
  }
  // 500 ft apart on each axis is still held.
  gWinch.state = kWinchEngaged;
  gWinch.mountWorld = CVector(0, 0, 0);
  gWinch.anchorPoint = CVector(500, 0, -500);
  gGameMessages.clear();
  gWinch.update();
  EXPECT_EQ(gWinch.state, kWinchEngaged);
  EXPECT_EQ(gGameMessages.getCount(), 0);

  // The winch key pressed in the frame the cable fails: the idle winch takes
  // the press and starts a new aim at once.
  gGameMessages.clear();
  gWinch.cable.broken = 1;
  truck().simData->bvel = CVector();
  truck().xm.gear = 5;
  press();
  EXPECT_EQ(lastWinchMessage(), "Winch failed");
  EXPECT_EQ(gWinch.state, kWinchAiming);
  EXPECT_EQ(truck().xm.gear, 1);
  EXPECT_EQ(gWinch.savedGear, 5);
}

// The player's own path to a hook-up: the winch key with the mouse pointer
// on the post, in a 640 x 480 view from behind the truck down the z axis.
TEST_F(WinchAim, TheWinchKeyAimsAtOnceAndHooksTheObjectUnderThePointer) {
  mini3d::resetModuleState();
  CMini3D::setViewport(0, 0, 639, 479);
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraPosition(CVector(0, 6, -10));
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  gMouseX = 320;
  gMouseY = 240;  // the middle of the view: the post's face
  truck().simData->bvel = CVector();
  truck().ap.autoShift = 0;

  press();
  EXPECT_EQ(gWinch.state, kWinchAiming);
  EXPECT_EQ(gWinch.aimX, 320);
  EXPECT_EQ(gWinch.aimY, 240);
  EXPECT_EQ(gWinch.anchor, post) << "the marker shows the post from the frame of the press";

  press();
  EXPECT_EQ(gWinch.state, kWinchEngaged);
  EXPECT_EQ(gWinch.engagedObject, post);
  EXPECT_EQ(lastWinchMessage(), "Winch engaged");
  EXPECT_EQ(truck().xm.gear, 5) << "the gear kept while aiming";
  EXPECT_NEAR(gWinch.anchorPoint.z, 30.0f, 1e-3f) << "on the post's face";
  EXPECT_NEAR(gWinch.anchorPoint.y, 6.0f, 1e-3f);
  EXPECT_NEAR(gWinch.cableLength, (gWinch.anchorPoint - gWinch.exitPoint()).length(), 1e-3f);
  EXPECT_NEAR(gWinch.cable.length, gWinch.cableLength, 1e-6f);
  mini3d::resetModuleState();
}

// The winch's sounds heard through the recording device: a hooked truck on
// its own, roaming.
class WinchSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    useRecordingDevice();
    for (const char* name : {"wench-lock1.wav", "wench-load.wav", "wench-pull-out.wav", "cable-break.wav"})
      writeWav16(name, std::vector<int16_t>(22050, 100));
    CleanSituation::clear();
    gGameMessages.clear();
    gWinch = CWinch();
    gSituation.vehicleCount = 1;
    gSituation.vehicles[0].setDefaults();
    gSituation.vehicles[0].winchType = 8;
    gRace.roaming = 1;
    gRace.localPlayerCount = 1;
    gMissionManager.active = 0;
  }
  void TearDown() override {
    killAllSfx();
    gWinch = CWinch();
    gRace.roaming = 0;
    gRace.localPlayerCount = 0;
    gGameMessages.clear();
    CleanSituation::clear();
    SoundTest::TearDown();
  }
  CBox post;
};

// A cable that snaps on too steep a slope while the drum reels in: the reel
// sound stops and the snap is heard; the winch fails on its next frame and
// its lock sound starts while the snap plays out.
TEST_F(WinchSounds, TheSnapPlaysOutWhenTheFailedWinchLocksItsDrum) {
  gWinch.state = kWinchEngaged;
  gWinch.engagedObject = &post;
  gWinch.mountWorld = CVector(0, 0, 0);
  gWinch.anchorPoint = CVector(0, 0, 40);
  CWinchCable& cable = gWinch.cable;
  cable.direction = CVector(0, 0, 1);
  cable.length = cable.lastLength = 30.0f;
  cable.maxLength = 50.0f;
  cable.breakForce = 2500.0f;                  // "Winch9"
  cable.gravityForce = CVector(0, 0, -2600);  // the slope pulls harder than the rated pull
  cable.setReelInput(1);
  ASSERT_STREQ(lastStartedSfx().name, "wench-load.wav");
  const SfxHandle reelSound = lastStartedSfx().handle;
  ASSERT_EQ(isSfxPlaying(reelSound), 1);

  cable.step();
  ASSERT_EQ(cable.broken, 1);
  ASSERT_STREQ(lastStartedSfx().name, "cable-break.wav");
  const SfxHandle snap = lastStartedSfx().handle;
  ASSERT_EQ(isSfxPlaying(snap), 1);
  EXPECT_EQ(isSfxPlaying(reelSound), 0) << "the reel sound stops at the snap";

  gWinch.update();
  EXPECT_EQ(gWinch.state, kWinchIdle);
  EXPECT_EQ(lastWinchMessage(), "Winch failed");
  EXPECT_EQ(cable.reel, 0);
  EXPECT_STREQ(lastStartedSfx().name, "wench-lock1.wav");
  EXPECT_EQ(isSfxPlaying(lastStartedSfx().handle), 1);
  EXPECT_EQ(isSfxPlaying(snap), 1) << "the snap plays out";
}

}  // namespace

// ---------------------------------------------------------------- out of a ditch

// A muddy ditch across the z axis on flat ground 100 ft up: 11 ft deep at
// z 992, its banks rising over one 32 ft tile each; rain on the mud. The
// sample truck stands at the bottom facing the far bank, a tree on the
// level ground beyond it.
class WinchDitch : public CSampleTruckInstall {
 protected:
  static constexpr float kTop = 100.0f, kFloor = 89.0f, kTruckZ = 990.0f, kTreeZ = 1040.0f;
  static constexpr int kRawPerFoot = 32;
  WinchDitch() {
    gGround->init();
    setCorners([](int, int z) { return int((z == 31 ? kFloor : kTop) * kRawPerFoot); }, 7);
    gTextureList.count = 1;
    gTextureList.surfaceTypes[0] = 800;
    for (int z = 0; z < kGroundTiles; ++z)
      for (int x = 0; x < kGroundTiles; ++x) gGround->tileAt(x, z).texture = 0;
    gWeather.type = 3;
    setWaterLevel(0.0f, true);
    raceStartTime = 1.0f;
    gSituation.vehicleCount = 1;
    CVehicle& v = truck();
    v.setName("sample.trk");
    const int winch = gRace.findPart("Winch9");
    EXPECT_GE(winch, 0);
    setupTruck(&v, &winch, 1);
    gPlayerVehicle = &v;
    gSimList.count = 1;
    gSimList.entries[0] = {kSimKindVehicle, &v};
    gRace.roaming = 1;
    gRace.localPlayerCount = 1;
  }
  ~WinchDitch() override {
    gWinch = CWinch();
    gRace.roaming = 0;
    gRace.localPlayerCount = 0;
    raceStartTime = 0.0f;
    gWeather.type = 0;
    gTextureList.count = 0;
    gSimList.count = 0;
    gPlayerVehicle = nullptr;
    gFrameTime = 0;
    gGround->kill();
  }
  static CVehicle& truck() { return gSituation.vehicles[0]; }
  // The truck on the ditch's floor, at rest, in first gear, facing the far bank.
  static void placeOnTheFloor() {
    CVehicle& v = truck();
    v.wPos = CVector(1000.0f, kFloor + 4.0f, kTruckZ);
    v.wOrient = CVector();
    v.orientation.setAngles(v.wOrient);
    v.simData->wvel = v.simData->bvel = v.simData->rates = CVector();
    v.control = 1;
    v.ap.autopilot = 0;
    v.ap.autoShift = 1;
    v.xm.gear = 4;
    v.eng.Throttle = 0.0f;
    for (int frame = 0; frame < 60; ++frame) step();  // settles on its springs
  }
  static void step() {
    gFrameTime = 65536 / 30;
    simulateFrame(gSimList);
  }
  // Out: the whole truck past the far bank's edge (z 1024), on the level.
  static bool outOfTheDitch() { return truck().wPos.z > 1030.0f && truck().wPos.y > kTop; }
};

TEST_F(WinchDitch, TheWinchOnATreePullsTheTruckOutOfADitchItCannotDriveOutOf) {
  ASSERT_EQ(truck().winchType, 8) << "the Winch9 part fitted";
  gWinch.setup();
  EXPECT_EQ(gWinch.cable.breakForce, 2500.0f);
  EXPECT_GT(gWinch.mountPoint.z, 8.0f) << "the cable leaves at the winch drum in front of the bumper";

  // Full throttle for 20 s: the wheels spin on the muddy bank.
  placeOnTheFloor();
  float furthest = truck().wPos.z;
  for (int frame = 0; frame < 600; ++frame) {
    truck().eng.Throttle = 1.0f;
    step();
    furthest = std::max(furthest, truck().wPos.z);
  }
  EXPECT_FALSE(outOfTheDitch()) << "at " << truck().wPos.z << ", " << truck().wPos.y;
  EXPECT_LT(furthest, 1000.0f) << "the front wheels no further than the foot of the bank";

  // Hooked on the tree and reeled in with the up-shift key held.
  placeOnTheFloor();
  CTreeCollisionBox tree;
  tree.wPos = CVector(1000.0f, kTop + 3.0f, kTreeZ);
  gWinch.setup();
  // As a press with the tree under the marker leaves it.
  gWinch.state = kWinchEngaged;
  gWinch.engagedObject = &tree;
  gWinch.anchorPoint = tree.wPos;
  gWinch.followTruck();
  EXPECT_LT(gWinch.cableLength, 50.0f) << "within the cable";
  const float startZ = truck().wPos.z;
  int frames = 0;
  for (; frames < 900 && !outOfTheDitch(); ++frames) {
    truck().xm.shiftRequest = 1;  // the up-shift key held: the drum reels in
    step();
    gWinch.update();
    ASSERT_EQ(gWinch.state, kWinchEngaged) << "frame " << frames << ": " << lastWinchMessage();
    EXPECT_EQ(truck().xm.gear, 4) << "the gearbox never sees the held key";
  }
  EXPECT_TRUE(outOfTheDitch()) << "at " << truck().wPos.z << ", " << truck().wPos.y;
  EXPECT_EQ(gWinch.cable.broken, 0);
  // The drum draws the truck at up to 7 mph (the simulation runs at its time scale).
  const float seconds = float(frames) / 30.0f * gSimTimeScale;
  EXPECT_LE((truck().wPos.z - startZ) / seconds, 10.27f);
}
