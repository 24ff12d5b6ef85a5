// One motion step of a truck: gravity in the air and on the ground, the
// force and angular-acceleration limits, the rest rule, the last-placed
// truck's catch-up, the re-extraction of the angles near the vertical, the
// trucks that are placed from outside, and the stop on a non-finite state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/sim_test_support.h"
#include "world/angle_helpers.h"
#include "sim/vehicle.h"

namespace {

constexpr float kDefaultWeight = 4000.0f;  // dry 3000 and two axles of 500, no fuel

class VehicleMotion : public SimScene {
 protected:
  VehicleMotion() {
    gSituation.vehicleCount = 2;
    for (CVehicle* v : {&truck(), &other()}) {
      v->setDefaults();
      v->wPos = CVector(500, 300, 500);  // 200 ft above the flat ground
      v->wOrient = CVector();
      v->orientation = CMatrix();
      v->isDynamic = 1;
      v->place = 1;
      for (tireStruct& t : v->wheels()) t.on_gnd = 0;
    }
    other().wPos = CVector(1000, 300, 1000);
    listOnly({&truck(), &other()});
    gSimList.dt = kStep;
  }

  static CVehicle& truck() { return gSituation.vehicles[0]; }
  static CVehicle& other() { return gSituation.vehicles[1]; }
  static simDataStruct& data() { return *truck().simData; }

  // The force and torque slots of one step, as simulate runs them.
  static void forcesOnly() {
    gSimOrient = truck().orientation;
    truck().computeForces();
    truck().sumTorques();
    truck().bodyAngularAcceleration();
  }

  static constexpr float kStep = 0.01f;
};

TEST_F(VehicleMotion, ATruckInTheAirFallsAtOneAndThreeQuarterGWhileItStillWeighsItsWeight) {
  struct Case {
    int wheelOnGround;  // -1 none
    float fall;         // ft/s²
  };
  const Case cases[] = {{-1, 1.75f * 32.174f}, {2, 32.174f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wheelOnGround);
    for (tireStruct& t : truck().wheels()) t.on_gnd = 0;
    if (c.wheelOnGround >= 0) truck().wheel(c.wheelOnGround).on_gnd = 1;
    data().bvel = data().rates = CVector();
    truck().simulate(kStep);
    EXPECT_NEAR(-data().bacc.y, c.fall, c.fall * 0.05f);
    EXPECT_NEAR(data().bvel.y, -c.fall * kStep, c.fall * kStep * 0.05f);
    EXPECT_FLOAT_EQ(gSimWeight, kDefaultWeight);
    EXPECT_FLOAT_EQ(gSimForce.y, -kDefaultWeight) << "the weight force is W either way";
  }
  EXPECT_NEAR(56.30f, 1.75f * 32.174f, 0.01f);
}

TEST_F(VehicleMotion, AForceTotalAboveHalfAMillionPoundsIsScaledToItInTheSameDirection) {
  // With the weight of 4000 lb downward the total is (360000, 0, 480000): 600000 lb.
  data().extForce = CVector(360000, kDefaultWeight, 480000);
  forcesOnly();
  EXPECT_NEAR(gSimForce.length(), 500000.0f, 0.5f);
  EXPECT_NEAR(gSimForce.x, 300000.0f, 0.5f);
  EXPECT_NEAR(gSimForce.y, 0.0f, 0.5f);
  EXPECT_NEAR(gSimForce.z, 400000.0f, 0.5f);
  EXPECT_EQ(data().extForce, CVector()) << "the external force is used up";
  EXPECT_EQ(truck().lastExternalForce, CVector(360000, kDefaultWeight, 480000));
  // Below the limit nothing is scaled.
  data().extForce = CVector(1000, 0, 0);
  forcesOnly();
  EXPECT_FLOAT_EQ(gSimForce.x, 1000.0f);
  EXPECT_FLOAT_EQ(gSimForce.y, -kDefaultWeight);
}

TEST_F(VehicleMotion, AngularAccelerationsStopAtThirteenRadiansPerSecondSquared) {
  // Roll, pitch and yaw inertias 2500, 2500, 3750; the external torque is
  // pitch (x), yaw (y), roll (z).
  struct Case {
    CVector torque;
    CVector rateDot;  // q_dot, r_dot, p_dot
  };
  const Case cases[] = {
      {{0, 0, 20 * 2500.0f}, {0, 0, 13}},      // a roll torque for 20 rad/s²
      {{0, 0, -20 * 2500.0f}, {0, 0, -13}},
      {{5 * 2500.0f, 0, 0}, {5, 0, 0}},        // 5 rad/s² of pitch passes
      {{0, 14 * 3750.0f, 0}, {0, 13, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.torque.x << "," << c.torque.y << "," << c.torque.z);
    data().rates = CVector();
    data().extTorque = c.torque;
    forcesOnly();
    EXPECT_NEAR(data().rateDot.x, c.rateDot.x, 1e-5f);
    EXPECT_NEAR(data().rateDot.y, c.rateDot.y, 1e-5f);
    EXPECT_NEAR(data().rateDot.z, c.rateDot.z, 1e-5f);
    EXPECT_EQ(data().extTorque, CVector());
  }
}

TEST_F(VehicleMotion, TheTorquesActAboutTheCentreOfGravity) {
  // A tyre force acting at the body origin turns the body about cgPos = (0, 0.5, 2).
  tireStruct& t = truck().wheel(0);
  t.bpos = CVector();
  t.bforce = CVector(0, 1000, 0);
  gSimOrient = truck().orientation;
  gSimTorque = {};
  gSimContactTorque = {};
  gSimAeroForce = CVector();
  truck().sumTorques();
  // r = (0, -0.5, -2): pitch r.y F.z - r.z F.y = 2000, roll r.x F.y = 0.
  EXPECT_FLOAT_EQ(gSimTorque.x, 2000.0f);
  EXPECT_FLOAT_EQ(gSimTorque.z, 0.0f);
  // A side force rolls the body as if it acted |pivotY - cg.y| = 4.5 ft below it, on either side.
  t.bforce = CVector(100, 0, 0);
  truck().faxle.pivotY = 5.0f;
  gSimTorque = {};
  truck().sumTorques();
  EXPECT_FLOAT_EQ(gSimTorque.z, 450.0f);
  EXPECT_FLOAT_EQ(gSimTorque.y, -200.0f);  // yaw r.z F.x - r.x F.z
}

TEST_F(VehicleMotion, ASlowTruckStopsOnlyWithMoreThanTwoPointsInContact) {
  struct Case {
    float speed;
    int contacts;
    bool stops;
  };
  const Case cases[] = {{0.3f, 3, true}, {0.3f, 2, false}, {0.05f, 0, true}, {0.6f, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " ft/s with " << c.contacts << " points");
    truck().wPos = CVector(500, 300, 500);
    data().bvel = CVector(0, 0, c.speed);
    data().rates = CVector(0, 0.2f, 0);
    gSimOrient = truck().orientation;
    gSimContactCount = c.contacts;
    truck().integratePosition(1.0f);
    EXPECT_EQ(data().bvel == CVector(), c.stops);
    EXPECT_EQ(data().rates == CVector(), c.stops);
    EXPECT_NEAR(truck().wPos.z, 500.0f + (c.stops ? 0.0f : c.speed), 1e-4f);
  }
}

TEST_F(VehicleMotion, TheLastPlacedTruckGainsUpToFivePercentOnTheOneAhead) {
  struct Case {
    float behind;  // ft
    int level;
    float factor;
  };
  const Case cases[] = {{2000, 0, 1.05f}, {500, 1, 1.025f}, {2000, 2, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.behind << " ft behind at course level " << c.level);
    truck().place = 2;
    other().place = 1;
    truck().courseLevel = c.level;
    truck().wPos = CVector(500, 300, 500);
    other().wPos = CVector(500, 300, 500 + c.behind);
    data().bvel = CVector(0, 0, 20);
    gSimOrient = truck().orientation;
    gSimContactCount = 0;
    truck().integratePosition(0.1f);
    EXPECT_NEAR(truck().wPos.z - 500.0f, 2.0f * c.factor, 1e-3f);
    EXPECT_EQ(data().bvel, CVector(0, 0, 20)) << "the stored velocity is unchanged";
  }
  // The leader is not pushed.
  other().wPos = CVector(500, 300, 500 + 2000);
  other().simData->bvel = CVector(0, 0, 20);
  gSimOrient = other().orientation;
  other().integratePosition(0.1f);
  EXPECT_NEAR(other().wPos.z, 2502.0f, 1e-3f);
}

TEST_F(VehicleMotion, NearTheVerticalTheAnglesComeBackConsistentWithTheMatrix) {
  const CVector start(1.1f, 0.5f, 0.2f);
  const CVector rates(0.3f, 0.2f, 0.1f);  // q, r, p
  const float dt = 0.02f;
  truck().wOrient = start;
  truck().orientation.setAngles(start);
  gSimOrient = truck().orientation;
  data().rates = rates;
  truck().integrateOrientation(dt);
  // From zero angles the step is a small turn by the body rates after the old orientation.
  CMatrix turn;
  turn.setAngles(CVector(rates.x * dt, rates.y * dt, rates.z * dt));
  const CMatrix expected = [&] {
    CMatrix before;
    before.setAngles(start);
    return before * turn;
  }();
  CMatrix rebuilt;
  rebuilt.setAngles(truck().wOrient);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(testing::Message() << "[" << i << "][" << j << "]");
      EXPECT_NEAR(truck().orientation.m[i][j], expected.m[i][j], 1e-5f);
      EXPECT_NEAR(rebuilt.m[i][j], truck().orientation.m[i][j], 1e-6f);
    }
  }
  EXPECT_NEAR(truck().wOrient.x, 1.1f, 0.02f) << "the pitch keeps its sign";
  EXPECT_GE(truck().wOrient.y, 0.0f);
  EXPECT_LT(truck().wOrient.y, kSimTwoPi);
}

TEST_F(VehicleMotion, ATruckPlacedFromOutsideKeepsItsPositionAndAngles) {
  struct Case {
    int control;
    int vcr;
  };
  const Case cases[] = {{3, 0}, {0, 1}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.control << " replay viewer " << c.vcr);
    truck().control = c.control;
    gVcrActive = c.vcr;
    truck().wPos = CVector(500, 300, 500);
    truck().wOrient = CVector(0.1f, 0.2f, 0.3f);
    truck().orientation = CMatrix();  // stale: the step rebuilds it
    data().bvel = CVector(3, 4, 50);
    data().rates = CVector(1, 1, 1);
    truck().simulate(kStep);
    EXPECT_EQ(truck().wPos, CVector(500, 300, 500));
    EXPECT_EQ(truck().wOrient, CVector(0.1f, 0.2f, 0.3f));
    CMatrix expected;
    expected.setAngles(CVector(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(truck().orientation, expected);
  }
  gVcrActive = 0;
  truck().control = 0;
}

TEST_F(VehicleMotion, ANonFiniteForceStopsTheTruckWhereItIsAndSaysSoOnce) {
  data().bvel = CVector(0, 0, 30);
  truck().wOrient = CVector(0.1f, 0.2f, 0.3f);
  truck().orientation.setAngles(truck().wOrient);
  const CMatrix orientation = truck().orientation;
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    data().extForce = CVector(std::nanf(""), 0, 0);
    testing::internal::CaptureStderr();
    truck().simulate(kStep);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output.find("non-finite") != std::string::npos, step == 0) << output;
    EXPECT_EQ(truck().wPos, CVector(500, 300, 500));
    EXPECT_EQ(truck().orientation, orientation);
    EXPECT_EQ(data().bvel, CVector());
    EXPECT_EQ(data().wvel, CVector());
    EXPECT_EQ(data().extForce, CVector());
  }
  // A finite step moves it again, and a later fault is reported again.
  truck().simulate(kStep);
  EXPECT_LT(truck().wPos.y, 300.0f);
  EXPECT_EQ(truck().haltedByNonFinite, 0);
  data().bvel = CVector(INFINITY, 0, 0);
  testing::internal::CaptureStderr();
  truck().simulate(kStep);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("non-finite"), std::string::npos);
  EXPECT_TRUE(isFinite(truck().wPos));
}

TEST_F(VehicleMotion, OnlyAnActiveTruckMovesAndTheHelicopterTakesOverTheStep) {
  data().bvel = CVector(0, 0, 30);
  truck().isDynamic = 0;
  truck().simulate(kStep);
  EXPECT_EQ(truck().wPos, CVector(500, 300, 500));
  truck().isDynamic = 1;
  // The lift places the truck over the ground by its own values alone (here
  // no drift, and coming down from the height it has).
  truck().heliTimer = 1.0f;
  truck().heliPos = CVector(0, 200, 0);
  truck().simulate(kStep);
  EXPECT_EQ(truck().wPos.x, 500.0f);
  EXPECT_EQ(truck().wPos.z, 500.0f);
  EXPECT_NEAR(truck().wPos.y, kFlatHeight + 200.0f - 5.0f * kStep, 1e-3f);
  EXPECT_FLOAT_EQ(truck().heliTimer, 1.0f - kStep);
  truck().wPos = CVector(500, 300, 500);
  truck().heliTimer = 0.0f;
  truck().simulate(kStep);
  EXPECT_NEAR(truck().wPos.z, 500.0f + 30.0f * kStep, 1e-3f);
}

TEST_F(VehicleMotion, TheHandBrakeAndTheLowRangeSetTheirValuesForTheStep) {
  truck().ebrakeFlag = 1;
  truck().driveMode = 2;
  truck().simulate(kStep);
  EXPECT_EQ(truck().raxle.brake_pct, 1.0f);
  EXPECT_FLOAT_EQ(truck().xm.finalRatio, 5.86f * 2.72f);
  truck().driveMode = 1;
  truck().simulate(kStep);
  EXPECT_FLOAT_EQ(truck().xm.finalRatio, 5.86f);
}

TEST_F(VehicleMotion, TheHeadSwaysOnlyWhileTheTruckIsVisible) {
  truck().faxle.steering_angle = 0.3f;
  truck().visibleInView = 1;
  truck().simulate(kStep);
  EXPECT_FLOAT_EQ(truck().driverHead.angles.y, 0.3f);
  truck().visibleInView = 0;
  truck().whipAntenna.points[2] = CVector(1, 2, 3);
  truck().simulate(kStep);
  EXPECT_EQ(truck().driverHead.angles, CVector());
  EXPECT_EQ(truck().whipAntenna.points[2], CVector());
}

}  // namespace
