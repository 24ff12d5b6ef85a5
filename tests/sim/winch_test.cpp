// The winch's cable: its reel, limits, breaking and the force it puts on the
// truck; the winch's set-up from the winch models and its frame's reel input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sim/vehicle.h"
#include "sim/winch.h"
#include "sound/sfx.h"
#include "world/situation.h"

namespace {

constexpr float kSevenMph = 10.266667f;

class WinchCable : public ::testing::Test {
 protected:
  WinchCable() {
    gSituation.vehicleCount = 1;  // the winch's truck: the sounds play at it
    gSituation.vehicles[0].setDefaults();
    cable.direction = CVector(0, 0, 1);  // the anchor straight ahead
    cable.length = 30.0f;
    cable.maxLength = 50.0f;
  }
  ~WinchCable() override { gSituation.vehicleCount = 0; }
  // One step with the truck moving at `toward` ft/s toward the anchor.
  void stepAt(float toward) {
    cable.velocity = cable.direction * toward;
    cable.step();
  }
  static std::string lastSound() { return lastStartedSfx().name; }
  CWinchCable cable;
};

TEST_F(WinchCable, PullsAsTheTruckFallsBehindTheDrum) {
  const struct {
    const char* what;
    int reel;
    float toward;  // ft/s toward the anchor
    int active;
    float pull;    // lb along the cable
  } cases[] = {
      {"locked, rolling toward the anchor: slack", 0, 2.0f, 0, 0.0f},
      {"locked, standing: slack", 0, 0.0f, 0, 0.0f},
      {"locked, rolling away at 0.5 ft/s", 0, -0.5f, 1, 5000.0f},
      {"locked, rolling away at 1 ft/s", 0, -1.0f, 1, 10000.0f},
      {"locked, rolling away at 3 ft/s: no more than the full pull", 0, -3.0f, 1, 10000.0f},
      {"reeling in from standing", 1, 0.0f, 1, 10000.0f},
      {"reeling in, 0.25 ft/s short of 7 mph", 1, kSevenMph - 0.25f, 1, 2500.0f},
      {"reeling in at 7 mph: the drum no longer pulls", 1, kSevenMph, 0, 0.0f},
      {"paying out faster than the truck follows", -1, -12.0f, 1, 10000.0f},
      {"paying out with the truck rolling away as fast", -1, -kSevenMph, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cable.reset();
    cable.reel = c.reel;
    cable.lastLength = cable.length;
    cable.begun = 1;
    cable.lockedLength = cable.length;
    stepAt(c.toward);
    EXPECT_EQ(cable.active, c.active);
    EXPECT_EQ(cable.broken, 0);
    if (c.active) {
      EXPECT_NEAR(cable.force.z, c.pull, 1.0f);
    }
  }
}

TEST_F(WinchCable, HoldsTheSlopeAndTurnsTheTruckAboutItsLeverArm) {
  cable.direction = CVector(1, 0, 0);
  cable.gravityForce = CVector(0, 0, -800);  // the slope pulls the truck backward
  cable.reset();
  stepAt(-1.0f);
  ASSERT_EQ(cable.active, 1);
  EXPECT_NEAR(cable.force.x, 10000.0f, 0.5f);
  EXPECT_NEAR(cable.force.z, 800.0f, 0.01f) << "the slope's pull held";
  EXPECT_NEAR(cable.forceMagnitude, 800.0f, 0.01f);
  // (0, 0, 5) x (10000, 0, 800)
  EXPECT_NEAR(cable.torque.x, 0.0f, 0.01f);
  EXPECT_NEAR(cable.torque.y, 50000.0f, 5.0f);
  EXPECT_NEAR(cable.torque.z, 0.0f, 0.01f);
}

TEST_F(WinchCable, BreaksOnTooSteepASlopeButNeverUnderThePullAlone) {
  // A slope pulling harder than the rated pull snaps the cable; the step
  // that snapped it still pulls (the slope held plus the drum's pull), and
  // so do the steps after it until the winch's frame lets go. The break
  // sound plays once.
  const struct {
    const char* what;
    CVector gravity;  // body axes, vertical part 0
    float toward;
    int broken;
    CVector force;    // of each step, the first one's and the next one's
  } cases[] = {
      {"flat ground, full 10000 lb pull", CVector(), -5.0f, 0, CVector(0, 0, 10000)},
      {"a slope whose pull is the rated 2500 lb", CVector(0, 0, -2500), -1.0f, 0, CVector(0, 0, 12500)},
      {"a slope pulling 2600 lb", CVector(0, 0, -2600), -1.0f, 1, CVector(0, 0, 12600)},
      {"a side slope pulling 2000 by 1800 lb", CVector(2000, 0, -1800), -0.5f, 1, CVector(-2000, 0, 6800)},
      {"a steep slope while the cable is slack", CVector(0, 0, -6000), 1.0f, 0, CVector()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cable.reset();
    cable.breakForce = 2500.0f;  // "Winch9"
    cable.gravityForce = c.gravity;
    const uint32_t asks = lastStartedSfx().asks;
    stepAt(c.toward);
    EXPECT_EQ(cable.broken, c.broken);
    const bool pulls = c.toward < 0.0f;
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(step);
      EXPECT_EQ(cable.active, pulls ? 1 : 0);
      if (pulls) {
        EXPECT_NEAR(cable.force.x, c.force.x, 0.5f);
        EXPECT_NEAR(cable.force.z, c.force.z, 0.5f);
      }
      if (c.broken) {
        EXPECT_EQ(lastSound(), "cable-break.wav");
        EXPECT_EQ(lastStartedSfx().asks, asks + 1) << "the break sound plays once";
      } else {
        EXPECT_TRUE(lastStartedSfx().asks == asks || lastSound() != "cable-break.wav");
      }
      stepAt(c.toward);
    }
  }
}

TEST_F(WinchCable, ALockedCableSnapsWhenStretchedPastItsSlack) {
  cable.reset();
  stepAt(0.0f);  // the first step of the hook-up takes the locked length
  EXPECT_EQ(cable.lockedLength, 30.0f);
  cable.length = 32.0f;
  stepAt(0.0f);
  EXPECT_EQ(cable.broken, 0) << "2 ft of stretch is tolerated";
  cable.length = 32.01f;
  stepAt(0.0f);
  EXPECT_EQ(cable.broken, 1);
  EXPECT_EQ(cable.active, 0) << "standing: the snapped cable is slack";
  // Rolling away from the anchor the snapped cable still pulls this step.
  stepAt(-1.0f);
  EXPECT_EQ(cable.broken, 1);
  EXPECT_EQ(cable.active, 1);
  EXPECT_NEAR(cable.force.z, 10000.0f, 0.5f);
  cable.forceInput = CVector(300, 0, 400);
  cable.reset();
  EXPECT_EQ(cable.active, 0);
  EXPECT_EQ(cable.force, CVector());
  EXPECT_EQ(cable.forceInput, CVector()) << "the force input is zeroed too";
  EXPECT_EQ(cable.broken, 0);
  EXPECT_EQ(cable.begun, 0);
  EXPECT_EQ(cable.lockedLength, 0.0f);
}

TEST_F(WinchCable, TheReelRunsOnlyWhileAShiftKeyIsHeld) {
  const struct {
    int from, input, to;
  } cases[] = {{0, 1, 1}, {0, -1, -1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {1, -1, 0},
               {-1, -1, -1}, {-1, 0, 0}, {-1, 1, 0}, {0, 7, 0}, {1, 7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " then " + std::to_string(c.input));
    cable.reset();
    cable.setReel(c.from);
    cable.setReelInput(c.input);
    EXPECT_EQ(cable.reel, c.to);
  }
  // Each change plays its sound; locking takes the length.
  cable.reset();
  cable.setReelInput(1);
  EXPECT_EQ(lastSound(), "wench-load.wav");
  EXPECT_EQ(lastStartedSfx().options.flags & kSfxLoop, kSfxLoop);
  EXPECT_EQ(cable.reelInStarted, 1);
  cable.length = 21.0f;
  cable.setReelInput(0);
  EXPECT_EQ(lastSound(), "wench-lock1.wav");
  EXPECT_EQ(cable.lockedLength, 21.0f);
  cable.setReelInput(-1);
  EXPECT_EQ(lastSound(), "wench-pull-out.wav");
}

TEST_F(WinchCable, TheDrumStopsAtTheCablesEndsAndWhenTheTruckGetsAway) {
  // Paying out stops beyond the cable's length.
  cable.reset();
  cable.setReel(-1);
  cable.length = 50.0f;
  stepAt(-1.0f);
  EXPECT_EQ(cable.reel, -1);
  cable.length = 50.5f;
  stepAt(-1.0f);
  EXPECT_EQ(cable.reel, 0);
  // Reeling in stops below the shortest length.
  cable.reset();
  cable.minLength = 3.0f;
  cable.length = 2.9f;
  cable.setReel(1);
  stepAt(0.0f);
  EXPECT_EQ(cable.reel, 0);
  // Reeling in: the first step after it began skips the growth test; a
  // later step that finds the cable longer locks it.
  cable.reset();
  cable.minLength = 0.0f;
  cable.length = 30.0f;
  cable.lastLength = 20.0f;
  cable.setReel(1);
  stepAt(0.0f);
  EXPECT_EQ(cable.reel, 1);
  cable.length = 29.5f;
  stepAt(0.0f);
  EXPECT_EQ(cable.reel, 1);
  cable.length = 29.6f;
  stepAt(0.0f);
  EXPECT_EQ(cable.reel, 0);
}

// ---------------------------------------------------------------- the winch

class Winch : public ::testing::Test {
 protected:
  Winch() {
    gSituation.vehicleCount = 1;
    gSituation.vehicles[0].setDefaults();
    gWinch = CWinch();
  }
  ~Winch() override {
    gWinch = CWinch();
    gSituation.vehicleCount = 0;
  }
};

TEST_F(Winch, TakesItsCableFromTheWinchModel) {
  const struct {
    int type;
    float length, breakForce;
  } cases[] = {{-1, 200.0f, 0.0f}, {0, 125.0f, 12000.0f}, {8, 50.0f, 2500.0f}, {11, 80.0f, 5700.0f}, {12, 200.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    gWinch = CWinch();
    CVehicle& v = gSituation.vehicles[0];
    v.winchType = c.type;
    v.truckModelBaseName[0] = 0;  // no model: the cable exit stays where it was
    gWinch.mountPoint = CVector(1, 2, 3);
    gWinch.state = kWinchEngaged;
    gWinch.anchor = gWinch.engagedObject = reinterpret_cast<CBox*>(&v);
    gWinch.setup();
    EXPECT_EQ(gWinch.state, kWinchIdle);
    EXPECT_EQ(gWinch.anchor, nullptr);
    EXPECT_EQ(gWinch.engagedObject, nullptr);
    EXPECT_EQ(gWinch.maxLength, c.length);
    EXPECT_EQ(gWinch.cable.maxLength, c.length);
    EXPECT_EQ(gWinch.cable.breakForce, c.breakForce);
    EXPECT_EQ(gWinch.minLength, 0.0f);
    EXPECT_EQ(gWinch.mountPoint, CVector(1, 2, 3));
  }
  EXPECT_STREQ(winchModel(8)->name, "Winch9");
  EXPECT_EQ(winchModel(-1), nullptr);
  EXPECT_EQ(winchModel(12), nullptr);
}

TEST_F(Winch, FollowsTheTruckWithTheCableLevelInItsAxes) {
  CVehicle& v = gSituation.vehicles[0];
  v.wPos = CVector(100, 10, 100);
  v.wOrient = CVector(0, kPi / 2.0f, 0);  // facing +x
  v.orientation.setAngles(v.wOrient);
  gWinch.mountPoint = CVector(0, 0, 8);   // 8 ft ahead of the centre
  gWinch.anchorPoint = CVector(138, 20, 100);
  gWinch.followTruck();
  EXPECT_NEAR(gWinch.mountWorld.x, 108.0f, 1e-3f);
  EXPECT_NEAR(gWinch.cableLength, std::sqrt(30.0f * 30.0f + 10.0f * 10.0f), 1e-3f);
  EXPECT_NEAR(gWinch.cable.length, gWinch.cableLength, 1e-6f);
  EXPECT_NEAR(gWinch.cableDirBody.z, 30.0f / gWinch.cableLength, 1e-4f) << "ahead of the truck in its axes";
  EXPECT_EQ(gWinch.cable.direction.y, 0.0f);
  EXPECT_NEAR(gWinch.cable.direction.z, gWinch.cableDirBody.z, 1e-6f);
  // A cable exit at the anchor: no direction.
  gWinch.anchorPoint = gWinch.mountWorld;
  gWinch.followTruck();
  EXPECT_EQ(gWinch.cableDir, CVector());
}

}  // namespace
