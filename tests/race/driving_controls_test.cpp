/*
 * Drives one truck through scripted key presses and controller records and checks the pedals,
 * steering, gears, view and position that result. The fixture points the global game state at
 * vehicle 0 and fixes the frame time, so the ramps advance by a step that can be computed.
 * Controller input goes through readControllerInput, which turns buttons into key states or writes
 * axes to the truck; readKeyboardDriving then acts on the keys. The helicopter tests reuse the
 * fixture with a running race and check where the truck is put and what its statistics record.
 */
#include "race/driving_controls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/input/control_records.h"
#include "foundation/input/controller_manager.h"
#include "foundation/system/input_state.h"
#include "race/key_bindings.h"
#include "world/level.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "sim/vehicle_stats.h"
#include "sim/winch.h"
#include "ui/key_state.h"
#include "world/ground.h"
#include "world/situation.h"
#include "scene/view.h"
#include "world/world_test_support.h"

namespace {

constexpr int32_t kFrame64th = 1024;  // 1/64 s in 1/65536 s
constexpr int kLeftCtrl = 0x1D;

// The player's truck at rest, keyboard only, on a scripted key table and
// frame clock of 1/64 s frames.
class DrivingControls : public ::testing::Test {
 protected:
  // The clean member is constructed before this body and destroyed after the destructor's body, so
  // whatever it does to the situation happens before vehicle 0 is set up here. The control state
  // is reset as well because the steering ramp carries on from one frame to the next.
  DrivingControls() {
    gGround->init();
    gRace.init();
    v = &gSituation.vehicles[0];
    gSituation.vehicleCount = 1;
    gPlayerVehicle = v;
    v->control = 1;
    v->localPlayer = 0;
    // Gears are indices, not gear numbers: 2 is reverse, 3 neutral, 4 first, 5 second. The truck
    // therefore starts in first, and maxGear is the highest index allowed.
    v->xm.maxGear = 8;
    v->xm.gear = 4;
    v->steering_scaler = 0.5f;
    v->drive_type = 1;
    gMainView.vehicle = v;
    gMainView.mode = kViewChaseNear;
    clearKeyTables();
    resetDrivingControlState();
    steeringResponse = 0.0f;  // a linear steering curve at low speed
    gFrameTime = kFrame64th;
    gInGameMenuMode = 0;
    useRSShifter = 0;
    nullZone = 0;
    gControlRecords[0] = SControlRecord{};
    gControlRecords[0].type = kControllerKeyboard;
    raceType = kRaceTypeCircuit;
    gReplayState = 0;
    racetime = 0.0f;
    raceStartTime = 0.0f;
    checkpointCount = 0;
    gWinch.state = kWinchIdle;
  }
  // These are process-wide globals that would carry over into the next test. The button bindings
  // are copied back from the defaults because the controller test rebinds some of them.
  ~DrivingControls() override {
    clearKeyTables();
    gFrameTime = 0;
    steeringResponse = 1.0f;
    useRSShifter = 0;
    nullZone = 0;
    for (SControlRecord& r : gControlRecords) r = SControlRecord{};
    gControlRecords[0].type = kControllerKeyboard;
    raceType = 0;
    racetime = raceStartTime = 0.0f;
    checkpointCount = 0;
    for (int i = 0; i < kButtonFunctionCount; ++i) buttonFunction[i] = defButtonFunction[i];
    gMainView.vehicle = nullptr;
    gGround->kill();
  }

  // Frames of keyboard driving with the key held (or none).
  void frames(int n, int key = -1) {
    // The key is pressed again before each read and released after it, so even a key that the
    // reader consumes acts in each of the n frames. With key -1 nothing is pressed, which lets the
    // ramps run back. Keys that a test pressed itself stay as they are.
    for (int i = 0; i < n; ++i) {
      if (key >= 0) gKey->press(key);
      readKeyboardDriving(v);
      if (key >= 0) gKey->release(key);
    }
  }

  CleanSituation clean;
  CVehicle* v = nullptr;
};

// Half the frame time in seconds as the frame clock's fixed point gives it:
// (1024 x 0x7FFF) >> 16 = 511 units of 1/65536 s.
constexpr float kD = 511.0f / 65536.0f;

TEST_F(DrivingControls, ThrottleRampsUpInAboutAFourSeventhsSecondAndDownInAQuarter) {
  // Up at 3.5 d a frame: 1.75 a second, so 1/1.75 s = 36.6 frames of 1/64 s.
  frames(36, keyAccelerate);
  // 36 frames give 126 kD, about 0.982. The 37th would give 1.0097 and is held at 1, which is why
  // the next comparison can be exact.
  EXPECT_NEAR(v->eng.Throttle, 36 * 3.5f * kD, 1e-5f);
  EXPECT_LT(v->eng.Throttle, 1.0f);
  frames(1, keyAccelerate);
  EXPECT_EQ(v->eng.Throttle, 1.0f);
  // Down at 8 d a frame: 4 a second, a quarter second (16 frames and the last unit's rounding).
  frames(15);
  // Each frame takes off 8 kD, about 0.0624, so 15 frames leave 0.064 and 16 still leave 0.002.
  // The 17th stops at exactly 0 instead of going negative.
  EXPECT_GT(v->eng.Throttle, 0.0f);
  frames(2);
  EXPECT_EQ(v->eng.Throttle, 0.0f);
}

TEST_F(DrivingControls, BrakeKeySetsBothAxlesAndDropsTheThrottle) {
  v->eng.Throttle = 0.8f;
  frames(4, keyBrake);
  // The release ramp alone would take about 0.25 off in four frames and leave 0.55, so zero shows
  // that the brake key cuts the throttle instead of letting it fade.
  EXPECT_EQ(v->eng.Throttle, 0.0f);
  EXPECT_NEAR(v->faxle.brake_pct, 4 * 3.5f * kD, 1e-5f);
  EXPECT_EQ(v->raxle.brake_pct, v->faxle.brake_pct);
  frames(1, keyAccelerate);
  EXPECT_EQ(v->faxle.brake_pct, 0.0f) << "the accelerator releases the brakes";
  EXPECT_EQ(v->raxle.brake_pct, 0.0f);
}

TEST_F(DrivingControls, AutoshiftBrakeWhileStoppedReversesThenAcceleratorSelectsFirst) {
  v->ap.autoShift = 1;
  int frame = 0;
  float lastBrake = 0.0f;
  // The change to reverse looks at the brake level left by the frame before, so that level is
  // saved before each frame is run. A frame adds about 0.0273: nine give 0.246, ten give 0.273,
  // and the eleventh selects reverse. The limit of 100 ends the loop if the gear never changes.
  while (v->xm.gear != 2 && frame < 100) {
    lastBrake = v->faxle.brake_pct;
    frames(1, keyBrake);
    ++frame;
  }
  ASSERT_EQ(v->xm.gear, 2) << "reverse";
  EXPECT_GT(lastBrake, 0.25f) << "the brake level had passed 0.25";
  EXPECT_LE(lastBrake - 3.5f * kD, 0.25f) << "one frame earlier it had not";
  // The frame that selects reverse already uses the brake key as throttle: the brakes are off and
  // the first throttle step is taken, so the truck does not push against its own brakes.
  EXPECT_EQ(v->faxle.brake_pct, 0.0f);
  EXPECT_NEAR(v->eng.Throttle, 3.5f * kD, 1e-6f);
  frames(3, keyBrake);
  EXPECT_EQ(v->xm.gear, 2);
  EXPECT_NEAR(v->eng.Throttle, 4 * 3.5f * kD, 1e-5f) << "keeps reversing while held";
  frames(1, keyAccelerate);
  EXPECT_EQ(v->xm.gear, 4) << "first gear";

  // Moving forward faster than 1 ft/s the brake only brakes.
  v->xm.gear = 4;
  v->simData->bvel.z = 20.0f;
  // 20 frames bring the brake to about 0.546, far past the 0.25 that reverses a stopped truck, so
  // it is the speed alone that keeps first gear in.
  frames(20, keyBrake);
  EXPECT_EQ(v->xm.gear, 4);
  EXPECT_GT(v->faxle.brake_pct, 0.5f);
}

TEST_F(DrivingControls, KeyboardSteeringReachesFullLockInNineTenthsAndReturnsFourTimesFaster) {
  // d a frame: 0.45 rad after 0.9 s (57.7 frames of 1/64 s).
  frames(57, keyTurnRight);
  // 57 steps give 0.4444 rad and a 58th would give 0.4522, which is cut to 0.45. The fixture's
  // response of 0 makes the exponent 1 at rest, so the wheel angle equals the ramp value.
  EXPECT_NEAR(v->faxle.steering_angle, 57 * kD, 1e-4f);
  EXPECT_LT(v->faxle.steering_angle, 0.45f);
  frames(1, keyTurnRight);
  EXPECT_FLOAT_EQ(v->faxle.steering_angle, 0.45f);
  EXPECT_FLOAT_EQ(v->raxle.steering_angle, -0.45f * 0.5f) << "the rear counter-steers by the scaler";
  frames(5, keyTurnRight);
  EXPECT_FLOAT_EQ(v->faxle.steering_angle, 0.45f) << "no further than full lock";
  // Back at 4 d a frame: a quarter of the time.
  frames(14);
  // The return step is 4 kD, about 0.0312. 14 frames take 0.4366 off 0.45, and the fifteenth stops
  // at 0 rather than swinging past the centre.
  EXPECT_GT(v->faxle.steering_angle, 0.0f);
  frames(1);
  EXPECT_EQ(v->faxle.steering_angle, 0.0f);
  frames(20, keyTurnLeft);
  EXPECT_NEAR(v->faxle.steering_angle, -20 * kD, 1e-4f);
}

TEST_F(DrivingControls, TheSteeringCurveFollowsTheResponseAndTheSpeed) {
  // The exponent is (response x 0.25 + 1) times a speed factor of |speed| / 40, held between 1.0
  // and 1.1. At speed 80 the quotient is 2 and is cut to 1.1, and driving backwards gives the same
  // value as forwards.
  struct Case {
    float response, speed, k;
  } cases[] = {
      {2.0f, 0.0f, 1.5f},     // (2 x 0.25 + 1) x 1.0
      {2.0f, 42.0f, 1.575f},  // speed factor 42 / 40
      {0.0f, 80.0f, 1.1f},    // the speed factor stops at 1.1
      {0.0f, -80.0f, 1.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    steeringResponse = c.response;
    EXPECT_FLOAT_EQ(steeringExponent(c.speed), c.k);
  }
  // Half of full lock held: the wheel angle is 0.45 x 0.5^1.5.
  steeringResponse = 2.0f;
  frames(29, keyTurnRight);  // 29 d = 0.2261
  const float s = 29 * kD;
  // s / 0.45 is about 0.5025, so the wheels stand at about 0.160 rad while the ramp stands at
  // 0.226. The next frame must take the ramp to 0.234 and the wheels to 0.169; continuing from the
  // curved 0.160 would give only about 0.103.
  EXPECT_NEAR(v->faxle.steering_angle, 0.45f * std::pow(s / 0.45f, 1.5f), 1e-5f);
  frames(1, keyTurnRight);
  EXPECT_NEAR(v->faxle.steering_angle, 0.45f * std::pow((s + kD) / 0.45f, 1.5f), 1e-5f)
      << "the ramp goes on from the linear value, not from the curved angle";
}

TEST_F(DrivingControls, GearKeysShiftKeysAndTheSequentialShifter) {
  // Index 6 is third gear, so the request for index 7 is refused, yet its press is used up and
  // cannot take effect in a later frame.
  v->xm.maxGear = 6;
  gKey->press(keyShiftToGear4);  // index 7, above the truck's gears
  readKeyboardDriving(v);
  EXPECT_EQ(v->xm.gear, 4);
  EXPECT_EQ(gKey->isDown(keyShiftToGear4), 0) << "consumed";
  gKey->press(keyShiftToGearR);
  gKey->press(keyShiftToGear2);
  readKeyboardDriving(v);
  EXPECT_EQ(v->xm.gear, 5) << "the last one in binding order wins";
  gKey->press(kLeftCtrl);
  gKey->press(keyShiftToGearN);
  readKeyboardDriving(v);
  EXPECT_EQ(v->xm.gear, 5) << "ignored while left Ctrl is held";
  gKey->release(kLeftCtrl);

  gKey->press(keyUpShift);
  readKeyboardDriving(v);
  EXPECT_EQ(v->xm.shiftRequest, 1);
  EXPECT_EQ(gKey->isDown(keyUpShift), 0) << "one request per press";
  gKey->press(keyDownShift);
  readKeyboardDriving(v);
  EXPECT_EQ(v->xm.shiftRequest, -1);
  gKey->press(keyDownShift);
  gKey->press(keyUpShift);
  readKeyboardDriving(v);
  EXPECT_EQ(v->xm.shiftRequest, 1) << "up-shift wins";
  gWinch.state = kWinchEngaged;
  gKey->press(keyDownShift);
  readKeyboardDriving(v);
  EXPECT_EQ(gKey->isDown(keyDownShift), 1) << "while winching the shift keys act while held";

  useRSShifter = 1;
  for (int frame = 0; frame < 3; ++frame) {
    // The gear is set back to third before each read, so neutral has to come from that very read
    // and cannot be left over from the first.
    v->xm.gear = 6;
    readKeyboardDriving(v);
    EXPECT_EQ(v->xm.gear, 3) << "neutral with no gear button held, every frame";
  }
}

TEST_F(DrivingControls, DriveModeHornEBrakeAndWinchPress) {
  gKey->press(keyDriveMode);
  readKeyboardDriving(v);
  EXPECT_EQ(v->driveMode, 1);
  gKey->press(keyDriveMode);
  readKeyboardDriving(v);
  gKey->press(keyDriveMode);
  readKeyboardDriving(v);
  EXPECT_EQ(v->driveMode, 0) << "0, 1, 2, 0";
  v->drive_type = 0;
  gKey->press(keyDriveMode);
  readKeyboardDriving(v);
  EXPECT_EQ(v->driveMode, 0) << "two-wheel drive stays in mode 0";

  gKey->press(keyHorn);
  gKey->press(keyEBrake);
  gKey->press(keyWinch);
  readKeyboardDriving(v);
  EXPECT_EQ(v->hornOn, 1);
  EXPECT_EQ(v->ebrakeFlag, 1);
  EXPECT_EQ(v->secondKey, 1);
  // A second read with no new presses separates held keys from one-shot keys: whatever the first
  // read consumed is gone from the key table.
  readKeyboardDriving(v);
  EXPECT_EQ(v->hornOn, 1) << "the horn follows the held key";
  EXPECT_EQ(v->secondKey, 0) << "the winch press is consumed";
}

TEST_F(DrivingControls, LookBackHoldsTheRearViewAndRestoresTheLastMode) {
  gMainView.lastOutsideMode = kViewChaseNear;
  gKey->press(keyLookBack);
  // The view changes in the frame that sees the key down and changes back in the first frame that
  // sees it up, so a read is needed after the release too.
  readKeyboardDriving(v);
  EXPECT_EQ(gMainView.mode, kViewLookBack);
  gKey->release(keyLookBack);
  readKeyboardDriving(v);
  EXPECT_EQ(gMainView.mode, kViewChaseNear);
}

TEST_F(DrivingControls, NothingWhileAMenuIsOpenAndNoPedalsOnAutopilot) {
  gInGameMenuMode = 3;
  frames(10, keyAccelerate);
  EXPECT_EQ(v->eng.Throttle, 0.0f);
  gInGameMenuMode = 0;
  v->ap.autopilot = 1;
  // Ten frames of accelerator would add about 0.273 and the release ramp would take off 0.062 a
  // frame, so exactly 0.3 shows that neither ramp ran.
  v->eng.Throttle = 0.3f;
  gKey->press(keyHorn);
  frames(10, keyAccelerate);
  EXPECT_EQ(v->eng.Throttle, 0.3f);
  EXPECT_EQ(v->hornOn, 1) << "the horn still works";
}

// ---------------------------------------------------------------- the helicopter

class Helicopter : public DrivingControls {
 protected:
  // Runs after the base constructor and replaces the idle race set up there. Exactly 5 s have
  // passed since the start, which is enough for the key to work. Pitch, speeds, gear and shift
  // request begin away from their reset values, so a reset shows.
  Helicopter() {
    raceStartTime = 2.0f;
    racetime = raceStartTime + 5.0f;
    // Three checkpoints along x, each facing +x (heading pi/2).
    checkpointCount = 3;
    for (int i = 0; i < 3; ++i) {
      CCheckpoint& c = gSituation.checkpoints[i];
      c.wPos = CVector(1000.0f + 500.0f * i, 50.0f, 2000.0f);
      c.wOrient = CVector(0.0f, 1.5707964f, 0.0f);
      c.orientation.setAngles(c.wOrient);
    }
    gRace.startPosition = CVector(100.0f, 0.0f, 200.0f);
    gRace.startOrientation = CVector(0.0f, 0.25f, 0.0f);
    v->wPos = CVector(3000.0f, 80.0f, 3000.0f);
    v->wOrient = CVector(0.3f, 0.2f, 0.1f);
    v->nextcheckpoint = 2;
    v->raceCheckpoint = 5;
    v->simData->wvel = CVector(5.0f, 6.0f, 7.0f);
    v->simData->bvel = CVector(1.0f, 2.0f, 3.0f);
    v->simData->rates = CVector(0.5f, 0.5f, 0.5f);
    v->xm.gear = 7;
    v->xm.shiftRequest = 1;
    clearVehicleStats(v);
  }
  // Only x and z are compared, and exactly, because the position is either untouched or rewritten.
  // No checkpoint and no start position used here lies at 3000, 3000.
  bool moved() const { return v->wPos.x != 3000.0f || v->wPos.z != 3000.0f; }
  void helicopter() {
    gKey->press(keyHelicopter);
    readKeyboardDriving(v);
  }
};

TEST_F(Helicopter, RefusedEarlyInArenasAfterTheFinishAndInTheDemo) {
  // Each case breaks one condition, and the loop then restores a state in which the key works.
  // "Before the start" relies on raceStartTime being 0: racetime is still 7, so the 5 s rule alone
  // would let it pass, and zero has to count as not started.
  struct Case {
    const char* why;
    void (*set)(CVehicle*);
  } cases[] = {
      {"4.9 s after the start", [](CVehicle*) { racetime = raceStartTime + 4.9f; }},
      {"before the start", [](CVehicle*) { raceStartTime = 0.0f; }},
      {"king of the hill", [](CVehicle*) { raceType = kRaceTypeKing; }},
      {"bomb tag", [](CVehicle*) { raceType = kRaceTypeBombTag; }},
      {"the staged start", [](CVehicle*) { raceType = kRaceTypeStaged; }},
      {"finished", [](CVehicle* v) { v->finished = 1; }},
      {"the demo", [](CVehicle*) { gReplayState = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c.set(v);
    helicopter();
    EXPECT_FALSE(moved());
    EXPECT_EQ(v->stats.justReset, 0);
    EXPECT_EQ(gKey->isDown(keyHelicopter), 0) << "the press is consumed anyway";
    raceType = kRaceTypeCircuit;
    raceStartTime = 2.0f;
    racetime = raceStartTime + 5.0f;
    v->finished = 0;
    gReplayState = 0;
  }
}

TEST_F(Helicopter, PutsTheTruck32FeetBehindThePreviousCheckpoint10FeetUpStillInFirst) {
  helicopter();
  // nextcheckpoint is 2, so the previous checkpoint is index 1 at x 1500 and the truck lands at x
  // 1468.
  const CCheckpoint& c = gSituation.checkpoints[1];
  // Facing +x, 32 ft behind is 32 ft less x.
  EXPECT_NEAR(v->wPos.x, c.wPos.x - 32.0f, 1e-3f);
  EXPECT_NEAR(v->wPos.z, c.wPos.z, 1e-3f);
  // groundHeightAt takes z before x. The height comes from the ground under the new place, not
  // from the checkpoint's own y of 50.
  EXPECT_FLOAT_EQ(v->wPos.y, groundHeightAt(v->wPos.z, v->wPos.x) + 10.0f);
  EXPECT_EQ(v->wOrient.y, c.wOrient.y);
  EXPECT_EQ(v->wOrient.x, 0.0f);
  EXPECT_EQ(v->simData->wvel.x, 0.0f);
  EXPECT_EQ(v->simData->bvel.z, 0.0f);
  EXPECT_EQ(v->simData->rates.y, 0.0f);
  EXPECT_EQ(v->xm.gear, 4);
  EXPECT_EQ(v->xm.shiftRequest, 0);
  EXPECT_EQ(v->stats.justReset, 1) << "the fall that follows is not air time";

  // The index before 0 wraps to 2, at x 2000, which puts the truck at x 1968.
  v->nextcheckpoint = 0;
  helicopter();
  EXPECT_NEAR(v->wPos.x, gSituation.checkpoints[2].wPos.x - 32.0f, 1e-3f) << "before checkpoint 0 lies the last";
}

TEST_F(Helicopter, WithoutACheckpointToGoBackToTheStartPlacement) {
  struct Case {
    const char* why;
    void (*set)(CVehicle*);
  } cases[] = {
      {"a course without checkpoints", [](CVehicle*) { checkpointCount = 0; }},
      {"a mission", [](CVehicle*) { raceType = kRaceTypeMission; }},
      {"free roaming", [](CVehicle*) { gRace.roaming = 1; }},
      {"a rally before the first checkpoint", [](CVehicle* v) {
         raceType = kRaceTypeRally;
         v->raceCheckpoint = 0;
         v->nextcheckpoint = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The previous case left the truck at the start placement, so without this line the checks
    // below would pass even if the key did nothing.
    v->wPos = CVector(3000.0f, 80.0f, 3000.0f);
    c.set(v);
    helicopter();
    EXPECT_FLOAT_EQ(v->wPos.x, 100.0f);
    EXPECT_FLOAT_EQ(v->wPos.z, 200.0f);
    EXPECT_FLOAT_EQ(v->wPos.y, groundHeightAt(200.0f, 100.0f) + 10.0f);
    EXPECT_FLOAT_EQ(v->wOrient.y, 0.25f);
    // raceCheckpoint and nextcheckpoint are not restored here. The rally case zeroes both, so a
    // case added after it would begin with no checkpoint passed.
    raceType = kRaceTypeCircuit;
    checkpointCount = 3;
    gRace.roaming = 0;
  }
}

// The statistics take the key's reset: the fall that follows is neither air
// time nor full-throttle time, and once the truck stands on its wheels they
// count again.
TEST_F(Helicopter, TheFallAfterTheKeyCountsNoAirTimeAndNoFullThrottle) {
  // No simulation step runs in this test, so the wheel contacts are set by hand between the calls
  // to updateVehicleStats.
  auto wheelsDown = [this](bool down) {
    for (tireStruct& t : v->wheels()) t.on_gnd = down ? 1 : 0;
  };
  wheelsDown(true);
  updateVehicleStats(v, 0.1f);
  helicopter();
  ASSERT_TRUE(moved());
  wheelsDown(false);
  v->eng.Throttle = 1.0f;
  for (int i = 0; i < 20; ++i) updateVehicleStats(v, 0.1f);  // two seconds falling at full throttle
  EXPECT_EQ(v->stats.airTime, 0.0f);
  EXPECT_EQ(v->stats.fullThrottleTime, 0.0f);
  wheelsDown(true);
  // The landing step clears the reset mark and is itself counted: the throttle is still 1 from the
  // fall, so 0.1 s of full throttle is recorded at once.
  updateVehicleStats(v, 0.1f);
  EXPECT_EQ(v->stats.longestAirTime, 0.0f) << "no hang time from the key";
  EXPECT_EQ(v->stats.longestJump, 0.0f);
  EXPECT_EQ(v->stats.justReset, 0) << "cleared on the ground";
  EXPECT_NEAR(v->stats.fullThrottleTime, 0.1f, 1e-6f) << "counted again once down";
  // A real jump still counts.
  wheelsDown(false);
  // Ten steps of 0.1 s in the air make the 1.0 s that longestAirTime shows after the landing step.
  for (int i = 0; i < 10; ++i) updateVehicleStats(v, 0.1f);
  wheelsDown(true);
  updateVehicleStats(v, 0.1f);
  EXPECT_NEAR(v->stats.longestAirTime, 1.0f, 1e-5f);
}

TEST_F(Helicopter, AControllerButtonGivesOneResetPerPress) {
  SControlRecord& r = gControlRecords[0];
  r.type = kControllerJoystick;
  r.buttonCount = 8;
  ASSERT_EQ(buttonFunction[5], kFnHelicopter);
  r.buttonValue[5] = 1;
  // Several controller reads can come before one keyboard read. The first turns the button into a
  // key press and clears its value, and the press has to outlast the other three until
  // readKeyboardDriving uses it.
  for (int subStep = 0; subStep < 4; ++subStep) readControllerInput();
  readKeyboardDriving(v);
  EXPECT_TRUE(moved());
  // The truck is moved back so that a second reset would show up in moved().
  v->wPos = CVector(3000.0f, 80.0f, 3000.0f);
  for (int subStep = 0; subStep < 4; ++subStep) readControllerInput();
  readKeyboardDriving(v);
  EXPECT_FALSE(moved()) << "the button was delivered once";
}

// ---------------------------------------------------------------- the controller

TEST_F(DrivingControls, ControllerButtonsHoldOrPressTheirBindings) {
  SControlRecord& r = gControlRecords[0];
  r.type = kControllerWheel;
  r.buttonCount = 40;  // more than the 32 slots: only 32 are read
  buttonFunction[0] = kFnAccelerate;
  buttonFunction[1] = kFnShiftToGearP + 5;  // third gear, a button-only code
  buttonFunction[2] = kFnUpShift;
  r.buttonValue[0] = 1;
  r.buttonValue[1] = 1;
  r.buttonValue[2] = 1;
  readControllerInput();
  EXPECT_EQ(gKey->isDown(keyAccelerate), 1);
  EXPECT_EQ(gKey->isDown(keyShiftToGear3), 1) << "0x219 set by its button";
  EXPECT_EQ(gKey->isDown(keyUpShift), 1);
  EXPECT_EQ(r.buttonValue[0], 1) << "a held function keeps its value";
  EXPECT_EQ(r.buttonValue[1], 0) << "a press is delivered once";
  EXPECT_EQ(r.buttonValue[2], 0);
  r.buttonValue[0] = 0;
  readControllerInput();
  EXPECT_EQ(gKey->isDown(keyAccelerate), 0) << "released with its button";
  // The third gear press came from the first controller read and its button value is already
  // cleared, so the key state must have lasted through the second read to get here.
  readKeyboardDriving(v);
  EXPECT_EQ(v->xm.gear, 6) << "the button-only gear binding reached the gear keys";

  // Nothing on autopilot, or with the keyboard as the first controller.
  clearKeyTables();
  // The button stays at 1 for both reads, so the key stays up because of the autopilot or the
  // controller type and not for want of input.
  r.buttonValue[0] = 1;
  v->ap.autopilot = 1;
  readControllerInput();
  EXPECT_EQ(gKey->isDown(keyAccelerate), 0);
  v->ap.autopilot = 0;
  r.type = kControllerKeyboard;
  readControllerInput();
  EXPECT_EQ(gKey->isDown(keyAccelerate), 0);
}

TEST_F(DrivingControls, AnalogAxesPassTheNullZoneOntoThePedalsAndSteering) {
  SControlRecord& r = gControlRecords[0];
  r.type = kControllerJoystick;
  // The zone is counted in 1/65536 of the travel, so 16384 is 0.25. Beyond it an axis is rescaled
  // as (|x| - 0.25) / 0.75, which makes the output start from 0 at the edge of the zone instead of
  // jumping.
  nullZone = 16384;  // a quarter of the travel
  // Keyboard steering first; a centred stick (inside the zone) leaves it.
  frames(10, keyTurnRight);
  const float keyboardAngle = v->faxle.steering_angle;
  r.steer = 0.2f;
  readControllerInput();
  EXPECT_EQ(v->faxle.steering_angle, keyboardAngle);

  // The gain of 1.11 brings full lock before the end of the travel: a rescaled 0.901 is enough,
  // which is a stick position of about 0.926.
  struct Case {
    float steer;
    float angle;
  } cases[] = {
      {0.625f, 0.45f * 0.5f * 1.11f},  // (0.625 - 0.25) / 0.75 = 0.5, times 1.11, k = 1
      {-1.0f, -0.45f},
      {0.95f, 0.45f},  // 0.9333 x 1.11 stops at 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steer);
    r.steer = c.steer;
    readControllerInput();
    EXPECT_NEAR(v->faxle.steering_angle, c.angle, 1e-5f);
    EXPECT_NEAR(v->raxle.steering_angle, -c.angle * 0.5f, 1e-5f);
  }

  r.steer = 0.0f;
  r.accelerate = 1.0f;
  // An axis sets the pedal directly, so one read gives full throttle where the key needs 37
  // frames.
  readControllerInput();
  EXPECT_FLOAT_EQ(v->eng.Throttle, 1.0f);
  r.accelerate = 0.0f;
  r.brake = 0.625f;
  readControllerInput();
  EXPECT_FLOAT_EQ(v->faxle.brake_pct, 0.5f);
  EXPECT_FLOAT_EQ(v->raxle.brake_pct, 0.5f);
  EXPECT_EQ(v->eng.Throttle, 0.0f);

  // Autoshift: a firm brake while stopped reverses with the brake as throttle.
  v->ap.autoShift = 1;
  // The axes are unchanged since the last read, with the brake still at 0.5 after rescaling; only
  // autoShift is new.
  readControllerInput();
  EXPECT_EQ(v->xm.gear, 2);
  EXPECT_FLOAT_EQ(v->eng.Throttle, 0.5f);
  EXPECT_EQ(v->faxle.brake_pct, 0.0f);
  r.brake = 0.0f;
  r.accelerate = 0.5f;
  // The accelerator at 0.5 rescales to 0.25 / 0.75, one third. It also selects first gear again,
  // as the accelerator key does.
  readControllerInput();
  EXPECT_EQ(v->xm.gear, 4);
  EXPECT_NEAR(v->eng.Throttle, 1.0f / 3.0f, 1e-6f);
}

TEST_F(DrivingControls, ADigitalPadDrivesThroughTheKeyRamps) {
  SControlRecord& r = gControlRecords[0];
  r.type = kControllerDigitalPad;
  gKey->press(keyBrake);
  r.steer = -1.0f;
  r.accelerate = 1.0f;
  // The pad's axes become key states instead of pedal values, so a full deflection moves the
  // throttle by just one ramp step of 3.5 kD, and the steering by one of kD, in the keyboard read
  // that follows.
  readControllerInput();
  EXPECT_EQ(gKey->isDown(keyTurnLeft), 1);
  EXPECT_EQ(gKey->isDown(keyTurnRight), 0);
  EXPECT_EQ(gKey->isDown(keyAccelerate), 1);
  EXPECT_EQ(gKey->isDown(keyBrake), 0) << "the pad's keys are cleared first";
  EXPECT_EQ(v->eng.Throttle, 0.0f) << "the keyboard routine ramps them";
  readKeyboardDriving(v);
  EXPECT_NEAR(v->eng.Throttle, 3.5f * kD, 1e-6f);
  EXPECT_NEAR(v->faxle.steering_angle, -kD, 1e-6f);
}

}  // namespace
