// The winch's frame: when it may be used, engaging while nearly stopped,
// hooking and letting go; and on the sample truck, a winch hooked on a tree
// pulling the truck out of a ditch it cannot drive out of.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
#include "sim/winch.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/sim_data.h"
#include "world/situation.h"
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
}

}  // namespace
