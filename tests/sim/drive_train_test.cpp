// The engine and drive line: automatic and manual gear changes with the
// staged start, the torque table, the drive-line inertia, the limiter, the
// snorkel cut, the drive of a wheel on the ground and in the air, the torque
// split between the axles and the two differentials.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "foundation/system/random_number.h"
#include "sim/drive_train.h"
#include "sim/sim_test_support.h"
#include "sim/truck_setup.h"
#include "sim/vehicle.h"
#include "support/math_expect.h"

namespace {

constexpr float kMph = 0.681818f;
constexpr float kDriveStep = 0.01f;
constexpr float kFinal = 5.86f;  // the default final drive with an axle ratio of 1

class DriveTrain : public SimScene {
 protected:
  DriveTrain() {
    gSituation.vehicleCount = 1;
    truck().setDefaults();
    truck().wPos = CVector(500, kFlatHeight + 5.0f, 500);
    truck().orientation = CMatrix();
    truck().xm.finalRatio = kFinal;
    for (float& t : truck().eng.torqueTable) t = 300.0f;  // a flat curve
    gSimList.dt = kDriveStep;
  }
  static CVehicle& truck() { return gSituation.vehicles[0]; }

  // Road speed (ft/s) at which the engine turns `rpm` in gear index `gear`,
  // with the rear left tyre's radius.
  static float roadSpeed(int gear, float rpm) {
    return 2.0f * kPi * truck().wheel(3).radius * rpm / (truck().xm.gear_ratio[gear] * 60.0f * kFinal);
  }
  static void allOnGround(int onGround) {
    for (tireStruct& t : truck().wheels()) t.on_gnd = onGround;
  }
  // No wheel spins (the engine target counts the mean spin).
  static void noSpin() {
    for (tireStruct& t : truck().wheels()) t.slipRatio = 0.0f;
  }
};

TEST_F(DriveTrain, TheAutomaticBoxShiftsAtItsShiftPointsOnlyBetweenFirstAndFifth) {
  struct Case {
    const char* why;
    int gear;
    float rpm;
    float speed;  // ft/s
    int maxGear;
    int expected;
  };
  // Shift road speeds of the default truck: up at 4500 rpm, down at 2000.
  const float upFirst = roadSpeed(4, 4500.0f), dnSecond = roadSpeed(5, 2000.0f);
  const Case cases[] = {
      {"1st at exactly the upshift rpm above the upshift speed", 4, 4500.0f, upFirst * 1.01f, 9, 5},
      {"1st just under the upshift rpm", 4, 4499.0f, upFirst * 1.01f, 9, 4},
      {"1st at the rpm but under the upshift speed", 4, 4500.0f, upFirst * 0.99f, 9, 4},
      {"4th up to 5th", 7, 5000.0f, roadSpeed(7, 4500.0f) * 1.01f, 9, 8},
      {"never up from 5th", 8, 8000.0f, roadSpeed(8, 4500.0f) * 1.5f, 9, 8},
      {"not beyond the truck's top gear", 7, 5000.0f, roadSpeed(7, 4500.0f) * 1.01f, 7, 7},
      {"2nd down to 1st under the downshift rpm and speed", 5, 1999.0f, dnSecond * 0.99f, 9, 4},
      {"2nd at the downshift rpm stays", 5, 2000.0f, dnSecond * 0.99f, 9, 5},
      {"2nd above the downshift speed stays", 5, 1999.0f, dnSecond * 1.01f, 9, 5},
      {"never down from 6th", 9, 1000.0f, 1.0f, 9, 9},
      {"never below 1st", 4, 900.0f, 0.5f, 9, 4},
      {"Neutral is left alone", 3, 6000.0f, 100.0f, 9, 3},
      {"Park is left alone", 1, 6000.0f, 100.0f, 9, 1},
      {"Reverse is left alone", 2, 900.0f, 0.0f, 9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    truck().ap.autoShift = 1;
    truck().xm.gear = c.gear;
    truck().xm.maxGear = c.maxGear;
    truck().eng.rpm = c.rpm;
    truck().simData->bvel = CVector(0, 0, c.speed);
    changeGear(truck());
    EXPECT_EQ(truck().xm.gear, c.expected);
  }
  EXPECT_NEAR(upFirst * kMph, 2 * kPi * 1.9f * 4500 / (4.01f * 60 * kFinal) * kMph, 1e-3f);
}

TEST_F(DriveTrain, ManualRequestsWalkDownToParkAndTheStagedStartSkipsReverse) {
  truck().ap.autoShift = 0;
  truck().xm.gear = 4;
  truck().eng.Throttle = 0.6f;
  const int downward[] = {3, 2, 1, 1};
  for (int expected : downward) {
    truck().faxle.brake_pct = truck().raxle.brake_pct = 0.0f;
    truck().xm.shiftRequest = -1;
    changeGear(truck());
    EXPECT_EQ(truck().xm.gear, expected);
    EXPECT_EQ(truck().xm.shiftRequest, 0);
  }
  // Park holds both axles' brakes; the throttle is remembered.
  EXPECT_EQ(truck().faxle.brake_pct, 1.0f);
  EXPECT_EQ(truck().raxle.brake_pct, 1.0f);
  EXPECT_EQ(truck().eng.last_throttle, 0.6f);

  struct Case {
    int race, staged, gear, request, expected;
  };
  const Case cases[] = {
      {1, 0, 1, 1, 3},  // before staging Park goes straight to Neutral
      {1, 2, 3, -1, 1}, // and Neutral straight back to Park
      {1, 3, 1, 1, 2},  // staged: one gear at a time
      {2, 0, 1, 1, 2},  // other races: one gear at a time
      {0, 0, 9, 1, 9},  // the top gear stays
      {0, 0, 5, 0, 5},  // no request, no change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.race << "/" << c.staged << "/" << c.gear << "/" << c.request);
    raceType = c.race;
    truck().staged = c.staged;
    truck().xm.gear = c.gear;
    truck().xm.shiftRequest = c.request;
    changeGear(truck());
    EXPECT_EQ(truck().xm.gear, c.expected);
  }
}

TEST_F(DriveTrain, GearIndexesStayInsideTheRatioTablesWhateverTheTruckDataHolds) {
  truck().ap.autoShift = 0;
  truck().xm.maxGear = 40;
  truck().xm.gear = 9;
  truck().xm.shiftRequest = 1;
  changeGear(truck());
  EXPECT_EQ(truck().xm.gear, 9);
  truck().xm.gear = 77;  // a broken state file
  changeGear(truck());
  EXPECT_LE(truck().xm.gear, 9);
  truck().xm.gear = -5;
  EXPECT_EQ(gearIndex(truck()), 0);
  updateEngineInertia(truck());  // reads ratio index 0 (no ratio): no fault
  EXPECT_TRUE(std::isfinite(truck().eng.effInertia));
  EXPECT_STREQ(gearName(1), "Park");
  EXPECT_STREQ(gearName(4), "1st");
  EXPECT_STREQ(gearName(9), "6th");
  EXPECT_STREQ(gearName(10), "");
}

TEST_F(DriveTrain, TheTorqueTableIsReadEvery500RpmAndStaysInsideItsEntries) {
  for (int i = 0; i < 23; ++i) truck().eng.torqueTable[i] = float(i * i);
  struct Case {
    float rpm, torque;
  };
  const Case cases[] = {
      {0.0f, 0.0f},
      {1000.0f, 4.0f},                             // an entry exactly
      {1250.0f, 4.0f + 0.5f * (9.0f - 4.0f)},      // half way from 1000 to 1500
      {10999.0f, 441.0f + 499.0f * 0.002f * 43.0f},  // the last pair
      {11000.0f, 484.0f},                          // index 22: its own value
      {50000.0f, 484.0f},                          // far beyond: still entry 22
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpm);
    EXPECT_NEAR(torqueFromTable(truck(), c.rpm), c.torque, 1e-3f);
  }
}

TEST_F(DriveTrain, TheDriveLineInertiaFollowsTheGear) {
  truck().xm.gear = 4;
  updateEngineInertia(truck());
  const float line = 0.8f * 4.01f * kFinal;
  EXPECT_NEAR(truck().eng.effInertia, (1.1f + 0.8f) * line * line + 1.2f * kFinal * kFinal + 11.0f, 0.01f);
  truck().xm.gear = 2;  // Reverse: the size of the ratio counts
  updateEngineInertia(truck());
  const float reverse = 0.8f * 2.2f * kFinal;
  EXPECT_NEAR(truck().eng.effInertia, (1.3f + 0.8f) * reverse * reverse + 1.2f * kFinal * kFinal + 11.0f, 0.01f);
}

TEST_F(DriveTrain, TheLimiterPutsTheEngineUnderTheRedlineAndCutsTorqueOnlyInTheGearsDirection) {
  allOnGround(1);
  truck().eng.Throttle = 1.0f;
  truck().eng.redline = 8500.0f;
  struct Case {
    const char* why;
    int gear;
    float speed;
    float torque;
  };
  const Case cases[] = {
      {"1st, moving forward", 4, 50.0f, 0.0f},
      {"Reverse, moving forward", 2, 50.0f, 300.0f},
      {"Reverse, moving backward", 2, -50.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    truck().xm.gear = c.gear;
    truck().eng.rpm = 9000.0f;
    truck().simData->bvel = CVector(0, 0, c.speed);
    driveWheel(truck(), truck().faxle, truck().faxle.rtire);
    EXPECT_EQ(truck().eng.rpm, 8250.0f);
    EXPECT_EQ(truck().eng.targetRpm, 8250.0f);
    EXPECT_EQ(truck().eng.torque, c.torque);
  }
}

TEST_F(DriveTrain, OnTheGroundTheEngineFollowsTheWheelsAndDrivesThroughTheSplitAndShares) {
  allOnGround(1);
  truck().xm.gear = 4;
  truck().eng.Throttle = 1.0f;
  truck().eng.rpm = 2000.0f;
  const float v = 30.0f;
  truck().simData->bvel = CVector(0, 0, v);
  const float r = truck().faxle.rtire.radius;
  const float base = v * 60.0f * 4.01f * kFinal / (r * 2.0f * kPi);
  splitAxleTorque(truck());
  truck().raxle.wheelShareLeft = 0.3f;
  truck().raxle.wheelShareRight = 0.7f;
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    truck().eng.freeRevRpm = 0.0f;
    noSpin();
    const float before = truck().eng.rpm;
    driveWheel(truck(), truck().axleOf(w), truck().wheel(w));
    EXPECT_NEAR(truck().eng.targetRpm, base, 0.05f);
    EXPECT_NEAR(truck().eng.rpm, before + (base - before) * kDriveStep, 0.01f);
    EXPECT_FLOAT_EQ(truck().eng.torque, 300.0f);
    const float d = 4.01f * kFinal * 300.0f / r;
    const float split = w < 2 ? 0.2f : 0.8f;
    const float share = w < 2 ? 0.5f : (w == 3 ? 0.3f : 0.7f);
    EXPECT_NEAR(truck().wheel(w).drive_force, d * split * share, 0.01f);
  }
  // With only the rear axle driven the front tyres get nothing, the rear half each.
  truck().driveMode = 0;
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    driveWheel(truck(), truck().axleOf(w), truck().wheel(w));
    const float d = 4.01f * kFinal * truck().eng.torque / r;
    EXPECT_NEAR(truck().wheel(w).drive_force, w < 2 ? 0.0f : d * 0.5f, 0.01f);
  }
}

TEST_F(DriveTrain, ParkAndNeutralRevFreelyAndAGearLetsTheFreeRevsDie) {
  allOnGround(1);
  truck().eng.Throttle = 1.0f;
  truck().eng.rpm = 800.0f;
  truck().simData->bvel = CVector();
  truck().xm.gear = 3;
  driveWheel(truck(), truck().faxle, truck().faxle.rtire);
  EXPECT_FLOAT_EQ(truck().eng.freeRevRpm, 850.0f);  // a tenth of the way to 8500
  EXPECT_FLOAT_EQ(truck().eng.targetRpm, 850.0f);
  EXPECT_EQ(truck().faxle.rtire.drive_force, 0.0f);  // no ratio, no drive
  truck().xm.gear = 4;
  driveWheel(truck(), truck().faxle, truck().faxle.rtire);
  EXPECT_FLOAT_EQ(truck().eng.freeRevRpm, 850.0f * 0.97f);
  // Standing still in gear with the throttle shut the target is idle.
  truck().eng.Throttle = 0.0f;
  truck().eng.freeRevRpm = 0.0f;
  noSpin();
  driveWheel(truck(), truck().faxle, truck().faxle.rtire);
  EXPECT_EQ(truck().eng.targetRpm, 800.0f);
}

TEST_F(DriveTrain, AWheelInTheAirSpinsUpTowardTheThrottleWithNoForce) {
  allOnGround(0);
  truck().xm.gear = 4;
  truck().eng.Throttle = 1.0f;
  truck().eng.rpm = 800.0f;
  truck().eng.torque = 200.0f;
  truck().simData->bvel = CVector();
  tireStruct& t = truck().raxle.ltire;
  t.bforce = CVector(1, 2, 3);
  noSpin();
  driveWheel(truck(), truck().raxle, t);
  EXPECT_EQ(t.bforce, CVector());
  // Target: the throttle's 8500, pulled down by 3200 rpm/s over the step.
  const float target = 8500.0f - 3200.0f * kDriveStep;
  EXPECT_NEAR(truck().eng.rpm, 800.0f + (target - 800.0f) * kDriveStep, 0.01f);
  EXPECT_NEAR(t.drive_force, 4.01f * kFinal * 200.0f / t.radius * 0.8f * 0.5f, 0.01f);
  EXPECT_NEAR(t.rotationrate, truck().eng.rpm * 2.0f * kPi / (4.01f * 60.0f * kFinal), 1e-3f);
  // In Neutral the wheel's spin dies away.
  truck().xm.gear = 3;
  const float spin = t.rotationrate;
  driveWheel(truck(), truck().raxle, t);
  EXPECT_NEAR(t.rotationrate, spin * 0.9f, 1e-4f);
  // The brake pulls the target down harder; the engine never turns below idle.
  truck().xm.gear = 4;
  truck().eng.Throttle = 0.0f;
  truck().eng.rpm = 800.0f;
  truck().raxle.brake_pct = 1.0f;
  noSpin();
  driveWheel(truck(), truck().raxle, t);
  EXPECT_EQ(truck().eng.rpm, 800.0f);
}

TEST_F(DriveTrain, UnderWaterTheSnorkelCutsTheTorqueOnFourStepsInFive) {
  allOnGround(1);
  truck().xm.gear = 4;
  truck().eng.Throttle = 1.0f;
  truck().simData->bvel = CVector(0, 0, 20);
  truck().snorkelPos = CVector(0, 3, 0);
  setWaterLevel(kFlatHeight + 9.0f, true);  // the intake at 108 ft, the water at 109
  EXPECT_NEAR(getSnorkelDepth(&truck()), -1.0f, 1e-4f);
  seedRandomNumbers(7);
  int cut = 0, kept = 0;
  constexpr int kSteps = 2000;
  for (int i = 0; i < kSteps; ++i) {
    truck().eng.rpm = 2000.0f;
    driveWheel(truck(), truck().faxle, truck().faxle.rtire);
    const float full = torqueFromTable(truck(), truck().eng.rpm);
    if (truck().eng.torque == 0.0f) ++cut;
    else if (std::fabs(truck().eng.torque - 0.3f * full) < 1e-3f) ++kept;
  }
  EXPECT_EQ(cut + kept, kSteps) << "every step is either cut or at 0.3";
  EXPECT_NEAR(double(cut) / kSteps, 0.8, 0.04);
  // Above the water the engine breathes.
  setWaterLevel(kFlatHeight + 7.0f, true);
  truck().eng.rpm = 2000.0f;
  driveWheel(truck(), truck().faxle, truck().faxle.rtire);
  EXPECT_FLOAT_EQ(truck().eng.torque, 300.0f);
}

TEST_F(DriveTrain, TheAxleSplitFollowsTheTruckDataUnlessAdaptiveOrStuck) {
  allOnGround(1);
  truck().drive_type = 1;
  truck().faxle.axleSplitAdjust = 0.4f;
  noSpin();
  splitAxleTorque(truck());
  EXPECT_FLOAT_EQ(truck().faxle.axleSplit, 0.2f);
  EXPECT_FLOAT_EQ(truck().raxle.axleSplit, 0.8f);
  EXPECT_EQ(truck().faxle.axleSplitAdjust, 0.0f);

  // Adaptive: the rear spins more, so each step moves a tenth to the front.
  truck().drive_type = 2;
  truck().raxle.rtire.slipRatio = truck().raxle.ltire.slipRatio = 50.0f;
  splitAxleTorque(truck());
  splitAxleTorque(truck());
  EXPECT_NEAR(truck().faxle.axleSplit, 0.4f, 1e-5f);
  EXPECT_NEAR(truck().raxle.axleSplit, 0.6f, 1e-5f);
  // Within 30 of each other the adjustments are dropped.
  truck().raxle.rtire.slipRatio = truck().raxle.ltire.slipRatio = 30.0f;
  splitAxleTorque(truck());
  EXPECT_FLOAT_EQ(truck().faxle.axleSplit, 0.2f);

  // A truck with an axle in the air that hardly moves is stuck: adaptive too.
  truck().drive_type = 1;
  truck().faxle.rtire.on_gnd = truck().faxle.ltire.on_gnd = 0;
  truck().simData->bvel = CVector(0, 0, 1.0f);
  truck().faxle.rtire.slipRatio = truck().faxle.ltire.slipRatio = 80.0f;
  truck().raxle.rtire.slipRatio = truck().raxle.ltire.slipRatio = 0.0f;
  splitAxleTorque(truck());
  EXPECT_NEAR(truck().faxle.axleSplit, 0.1f, 1e-5f);
  EXPECT_NEAR(truck().raxle.axleSplit, 0.9f, 1e-5f);
}

TEST_F(DriveTrain, TheDifferentialsShareTheAxleTorqueByForceOrBySpin) {
  struct Case {
    const char* why;
    int type;
    float left, right;          // shares before
    float forceL, forceR;       // longitudinal bforce
    float slipL, slipR;
    float expectLeft, expectRight;
  };
  const Case cases[] = {
      {"force balanced, equal forces keep the shares", 1, 0.3f, 0.7f, 100, 100, 0, 0, 0.3f, 0.7f},
      {"force balanced, the left pulls harder", 1, 0.5f, 0.5f, 200, 100, 0, 0, 0.5f - 100.0f / 300.0f,
       0.5f + 100.0f / 300.0f},
      {"force balanced, the right pulls harder", 1, 0.5f, 0.5f, 100, 300, 0, 0, 0.5f + 0.5f, 0.0f},
      {"force balanced, a wheel without pull", 1, 0.2f, 0.8f, 0, 300, 0, 0, 0.5f, 0.5f},
      {"spin limited, equal spin resets at once", 2, 0.2f, 0.8f, 0, 0, 10, 10, 0.5f, 0.5f},
      {"spin limited, the left spins", 2, 0.5f, 0.5f, 0, 0, 30, 10, 0.0f, 1.0f},
      {"spin limited, the right spins a little more", 2, 0.5f, 0.5f, 0, 0, 20, 30, 0.5f + 0.2f, 0.5f - 0.2f},
      {"open", 0, 0.1f, 0.9f, 100, 300, 50, 0, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    axleStruct axle;
    axle.slipDiffType = c.type;
    axle.wheelShareLeft = c.left;
    axle.wheelShareRight = c.right;
    axle.ltire.bforce.z = c.forceL;
    axle.rtire.bforce.z = c.forceR;
    axle.ltire.slipRatio = c.slipL;
    axle.rtire.slipRatio = c.slipR;
    updateDifferential(axle);
    EXPECT_NEAR(axle.wheelShareLeft, c.expectLeft, 1e-5f);
    EXPECT_NEAR(axle.wheelShareRight, c.expectRight, 1e-5f);
  }
}

}  // namespace

namespace {

// Full throttle from rest on flat mud with the automatic box: the truck
// shifts 1st to 5th at the shift road speeds and settles at the speed where
// the drive force meets rolling resistance and air drag. Mud (surface factor
// 0.5, shallow cut 0.8) keeps the default truck's wheels on the ground: on
// a grippier surface it would stand up on its rear wheels. The torque split
// follows the axle loads (0.62 front), so that no wheel slips at the end.
TEST_F(DriveTrain, FullThrottleFromRestShiftsUpToFifthAndReachesTheBalanceSpeed) {
  constexpr float kTorque = 850.0f;  // lb ft, the same at every speed
  constexpr float kFrameClock = 1092;  // 1/60 s
  setSurface(400);
  CVehicle& v = truck();
  for (float& t : v.eng.torqueTable) t = kTorque;
  v.faxle.torque_pct = 0.62f;
  v.raxle.torque_pct = 0.38f;
  v.eng.upshift_rpm = 3000.0f;
  v.eng.dnshift_rpm = 1500.0f;
  v.wPos = CVector(500, kFlatHeight + 6.0f, 500);
  v.isDynamic = 1;
  v.xm.gear = 4;
  v.ap.autoShift = 1;
  v.eng.Throttle = 1.0f;
  v.eng.rpm = 800.0f;
  raceStartTime = racetime = 1.0f;
  listOnly({&v});

  // Let it settle on its wheels with the throttle shut first.
  v.eng.Throttle = 0.0f;
  frames(int(2.0f / (kFrameClock / 65536.0f * 1.25f)), int32_t(kFrameClock));
  v.eng.Throttle = 1.0f;

  const float radius = v.wheel(3).radius;
  auto upshiftSpeed = [&](int gear) {
    return 2.0f * kPi * radius * v.eng.upshift_rpm / (v.xm.gear_ratio[gear] * 60.0f * kFinal);
  };
  int gear = v.xm.gear;
  int shifts = 0;
  const int count = int(90.0f / (kFrameClock / 65536.0f * 1.25f));
  for (int f = 0; f < count; ++f) {
    frames(1, int32_t(kFrameClock));
    ASSERT_LT(v.eng.rpm, v.eng.redline) << "the limiter keeps the engine under its redline";
    if (v.eng.targetRpm == v.eng.redline - 250.0f) {
      EXPECT_EQ(v.eng.rpm, v.eng.redline - 250.0f);
    }
    if (v.xm.gear == gear) continue;
    ASSERT_EQ(v.xm.gear, gear + 1) << "one gear up at a time, never down";
    const float expected = upshiftSpeed(gear);
    EXPECT_NEAR(v.simData->bvel.z, expected, expected * 0.05f) << "shift from gear index " << gear;
    gear = v.xm.gear;
    ++shifts;
  }
  EXPECT_EQ(gear, 8) << "5th, never 6th";
  EXPECT_EQ(shifts, 4);

  float capacity = 0.0f;
  for (const tireStruct& t : v.wheels()) capacity += t.max_force;
  const float drive = v.xm.gear_ratio[8] * kFinal * kTorque / radius;
  const float k = kAirDensity * v.refArea.z;
  const float balance = std::sqrt((drive - 0.02f * capacity) / (k * 0.5f * v.CD));
  EXPECT_NEAR(v.simData->bvel.z, balance, balance * 0.1f);
}

}  // namespace
