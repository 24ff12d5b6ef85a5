// The tyre forces: the grip table, the cornering curve, the effective
// cornering coefficients, the suspension load, the brake, rolling, drive and
// stopping forces within the friction limit, the slip angle, the wheel spin,
// the sums in the ground plane and the wheel rolled from the body contact.
#include "sim/tyres.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/sim_test_support.h"
#include "sim/vehicle.h"

namespace {

constexpr float kTyreStep = 0.05f;

class Tyres : public SimScene {
 protected:
  Tyres() {
    CVehicle& v = defaultTruckAt(CVector(500, kFlatHeight + 5.0f, 500));
    v.mass = v.totalWeight() / 32.174f;
    gSimList.dt = kTyreStep;
    gSimWeight = v.totalWeight();
  }
  static CVehicle& truck() { return gSituation.vehicles[0]; }

  // A tyre on level ground with the given capacity, its contact point moving
  // at `ground` (x across, z along), the body at `bodySpeed` forward.
  static tireStruct& groundTyre(float capacity, const CVector& ground, float bodySpeed) {
    CVehicle& v = truck();
    tireStruct& t = v.faxle.rtire;
    t.on_gnd = 1;
    t.surfnormal = CVector(0, 1, 0);
    t.max_force = capacity;
    t.maxCF = 1.0f;
    t.bvel = ground;
    t.slipRatio = 0.0f;
    v.simData->bvel = CVector(0, 0, bodySpeed);
    gSimTyreCapacity = 4.0f * capacity;
    return t;
  }
};

TEST_F(Tyres, EachSurfaceGripsEachTyreCutByTheTable) {
  struct Case {
    int surface, cut;
    float grip;
  };
  const Case cases[] = {
      {800, 3, 1.0f},  {800, 0, 0.6f},  {100, 0, 1.0f},   {100, 1, 0.9f},  {100, 3, 0.7f},
      {200, 1, 1.0f},  {300, 2, 1.0f},  {1000, 3, 0.6f},  {1200, 2, 1.0f}, {900, 0, 0.6f},
      {1300, 0, 1.0f}, {1300, 3, 1.0f}, {800, 7, 0.123f},  // a cut outside 0..3 leaves the value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.surface << " cut " << c.cut);
    setSurface(c.surface);
    tireStruct t;
    t.tireCut = c.cut;
    t.maxCF = 0.123f;
    tyreSurfaceGrip(t, CVector(300, -50, 400));  // queried above the point, whatever its height
    EXPECT_FLOAT_EQ(t.maxCF, c.grip);
  }
}

TEST_F(Tyres, TheCorneringCurveIsOddAndLinearBetweenItsPoints) {
  struct Case {
    float slip, coefficient;
  };
  const Case cases[] = {
      {0.0f, 0.0f},      {0.0873f, -0.5f}, {0.2f, -0.8292f}, {-0.2f, 0.8292f}, {0.4f, -1.0f},    {1.5708f, -0.95f},
      {-1.5707f, 0.95f}, {2.0f, -0.9690f}, {3.0f, -0.6868f}, {3.1416f, 0.0f},  {-3.1416f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slip);
    EXPECT_NEAR(corneringFromSlipAngle(c.slip), c.coefficient, 1e-3f);
  }
  // 0.2 rad lies between -0.8 at 0.1745 and -0.9 at 0.2618.
  EXPECT_NEAR(corneringFromSlipAngle(0.2f), -0.8f - 0.1f * (0.2f - 0.1745f) / (0.2618f - 0.1745f), 1e-5f);
}

TEST_F(Tyres, CorneringCoefficientsFollowSteeringYawBrakesAndTheHandBrake) {
  struct Case {
    const char* name;
    float steering, speed, yaw, frontBrake, rearBrake, balance;
    int handBrake;
    float grip;         // tireGripFactor
    float front, rear;  // expected CF over initCF
  };
  const Case cases[] = {
      {"straight", 0.001f, 40, 0, 0, 0, 0.5f, 0, 0.9f, 0.9f, 0.9f},
      {"steering, slow", 0.2f, 20, 0.5f, 0, 0, 0.5f, 0, 0.9f, 0.9f, 0.9f},
      {"steering, fast, no spin", 0.2f, 40, 0.2f, 0, 0, 0.5f, 0, 0.9f, 0.9f, 1.0f},
      {"steering, fast, spinning", 0.2f, 40, 0.5f, 0, 0, 0.5f, 0, 0.9f, 0.9f, 0.25f / 0.45f},
      {"spinning against the steering", -0.2f, 40, 0.5f, 0, 0, 0.5f, 0, 1.0f, 1.0f, 1.0f},
      {"front brake, balance to the rear", 0.0f, 40, 0, 0.5f, 0.5f, 0.25f, 0, 1.0f, 0.75f, 1.0f},
      {"front brake, balance to the front", 0.0f, 40, 0, 0.5f, 0.5f, 0.75f, 0, 1.0f, 1.0f, 0.75f},
      {"light brake", 0.0f, 40, 0, 0.3f, 0.3f, 0.25f, 0, 1.0f, 1.0f, 1.0f},
      {"hand brake", 0.0f, 40, 0, 0, 1.0f, 0.5f, 1, 1.0f, 1.0f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVehicle& v = truck();
    v.faxle.steering_angle = c.steering;
    v.simData->bvel = CVector(0, 0, c.speed);
    v.simData->rates = CVector(0, c.yaw, 0);
    v.faxle.brake_pct = c.frontBrake;
    v.raxle.brake_pct = c.rearBrake;
    v.brakeBalance = c.balance;
    v.ebrakeFlag = c.handBrake;
    v.tireGripFactor = c.grip;
    setEffectiveCornering(v);
    const float init = v.faxle.rtire.initCF;
    for (int w = 0; w < 4; ++w) EXPECT_NEAR(v.wheel(w).CF, init * (w < 2 ? c.front : c.rear), 1e-5f) << w;
  }
  // The hand brake's tenth does not depend on the weather.
  gSimGrip = 0.8f;
  setEffectiveCornering(truck());
  EXPECT_NEAR(truck().raxle.ltire.CF, 0.1f * truck().raxle.ltire.initCF, 1e-6f);
}

TEST_F(Tyres, TheSuspensionLoadGivesTheFrictionCapacity) {
  CVehicle& v = truck();
  axleStruct& a = v.faxle;
  tireStruct& t = a.rtire;
  a.spring_rate = 1000.0f;
  a.damping_cf = 100.0f;
  t.compression = 1.0f;
  t.damping_velocity = -0.5f;  // compressing at half a foot a second
  t.CF = 1.75f;
  t.tireCut = 1;  // medium
  t.ipos = CVector(4, -5, 5);
  struct Case {
    const char* name;
    int surface, weather;
    int onGround;
    CVector normal;
    float maxCF;     // CF x surface factor x weather grip x table
    float capacity;  // maxCF x load along the normal
  };
  const Case cases[] = {
      {"cement", 100, 0, 1, CVector(0, 1, 0), 1.75f * 0.9f, 1.75f * 0.9f * 1000},
      {"cement in rain", 100, 3, 1, CVector(0, 1, 0), 1.75f * 0.8f * 0.9f, 1.75f * 0.8f * 0.9f * 1000},
      {"ice on a slope", 800, 0, 1, CVector(0.6f, 0.8f, 0), 1.75f * 0.3f * 0.8f, 1.75f * 0.3f * 0.8f * 800},
      {"in the air", 100, 0, 0, CVector(0, 1, 0), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setSurface(c.surface);
    gSimGrip = c.weather == 3 ? 0.8f : 1.0f;
    t.on_gnd = c.onGround;
    t.surfnormal = c.normal;
    t.maxCF = -1;
    updateSuspensionLoad(v, a, t);
    EXPECT_NEAR(t.maxCF, c.maxCF, 1e-5f);
    EXPECT_NEAR(t.max_force, c.capacity, 1e-2f);
    // The spring, plus the damper against the compression.
    EXPECT_NEAR(t.spring_force, 1000.0f + 0.5f * 100.0f, 1e-3f);
  }
  // Extending fast, the damper cannot pull: the force stops at 0.
  t.damping_velocity = 20.0f;
  updateSuspensionLoad(v, a, t);
  EXPECT_EQ(t.spring_force, 0.0f);
}

TEST_F(Tyres, TheSlipAngleTakesAtLeastTenFeetASecondForward) {
  struct Case {
    CVector ground;
    float slip;
  };
  const Case cases[] = {
      {CVector(3, 0, 5), std::atan2(3.0f, 10.0f)},
      {CVector(3, 0, 30), std::atan2(3.0f, 30.0f)},
      {CVector(3, 0, -5), std::atan2(3.0f, -10.0f)},
      {CVector(-3, 0, 0), std::atan2(-3.0f, 10.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ground.z);
    CVehicle& v = truck();
    tireStruct& t = groundTyre(1000.0f, c.ground, 30.0f);
    t.bforce = CVector();
    lateralTyreForce(v, v.faxle, t);
    EXPECT_NEAR(t.slip_angle, c.slip, 1e-6f);
    EXPECT_NEAR(t.corneringCF, corneringFromSlipAngle(c.slip), 1e-6f);
    // Above 10 mph the force is the capacity times the curve, against the slide.
    EXPECT_NEAR(t.bforce.x, 1000.0f * t.corneringCF, 1e-2f);
    EXPECT_LT(t.bforce.x * c.ground.x, 0.0f);
  }
  // A tyre in the air carries nothing.
  tireStruct& t = truck().faxle.ltire;
  t.on_gnd = 0;
  t.bforce = CVector(1, 2, 3);
  lateralTyreForce(truck(), truck().faxle, t);
  EXPECT_EQ(t.bforce, CVector());
}

TEST_F(Tyres, SteeringTurnsTheTyreForcesWithTheWheel) {
  CVehicle& v = truck();
  v.faxle.steering_angle = 0.3f;
  tireStruct& t = groundTyre(1000.0f, CVector(0, 0, 30), 30.0f);
  longitudinalTyreForce(v, v.faxle, t, 500.0f);
  // The wheel rolls along its own heading at 30 cos 0.3 and slides across at -30 sin 0.3.
  EXPECT_NEAR(t.gvel.z, 30 * std::cos(0.3f), 1e-4f);
  EXPECT_NEAR(t.gvel.x, -30 * std::sin(0.3f), 1e-4f);
  const float f = 500.0f - 0.02f * 1000.0f;
  EXPECT_NEAR(t.bforce.x, f * std::sin(0.3f), 1e-2f);
  EXPECT_NEAR(t.bforce.z, f * std::cos(0.3f), 1e-2f);
  lateralTyreForce(v, v.faxle, t);
  const float lateral = 1000.0f * corneringFromSlipAngle(std::atan2(t.gvel.x, t.gvel.z));
  EXPECT_NEAR(t.bforce.x, f * std::sin(0.3f) + lateral * std::cos(0.3f), 1e-2f);
  EXPECT_NEAR(t.bforce.z, f * std::cos(0.3f) - lateral * std::sin(0.3f), 1e-2f);
}

TEST_F(Tyres, BrakeAndDriveStayWithinTheFrictionLimit) {
  struct Case {
    const char* name;
    float brake, drive, along;
    bool pushed;  // an external force acts on the body
    float force;
  };
  const Case cases[] = {
      {"rolling", 0, 0, 30, false, -20},
      {"driving", 0, 500, 30, false, 480},
      {"driving beyond the limit", 0, 900, 30, false, 800},
      {"half brake", 0.5f, 0, 30, false, -420},
      {"full brake", 1, 0, 30, false, -800},
      {"full brake while pushed", 1, 0, 30, true, -820},
      {"full brake backward", 1, 0, -30, false, 800},
      {"brake against the drive", 1, 900, 30, false, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVehicle& v = truck();
    v.faxle.brake_pct = c.brake;
    v.max_brake_force_pct = 1.0f;
    v.simData->extForce = c.pushed ? CVector(0, 0, 100) : CVector();
    tireStruct& t = groundTyre(1000.0f, CVector(0, 0, c.along), 30.0f);
    t.slipRatio = 2.0f;
    t.theta = 3.1f;
    longitudinalTyreForce(v, v.faxle, t, c.drive);
    EXPECT_NEAR(t.bforce.z, c.force, 1e-2f);
    EXPECT_EQ(t.bforce.x, 0.0f);
    // The wheel turns with the ground plus its spin.
    EXPECT_NEAR(t.rotationrate, c.along / t.radius + 0.3f * 2.0f, 1e-4f);
    EXPECT_GE(t.theta, -3.14159275f);
    EXPECT_LE(t.theta, 3.14159275f);
  }
}

TEST_F(Tyres, AtLowSpeedATyreStopsItsWheelWithinTheStepAndHoldsOnASlope) {
  CVehicle& v = truck();
  const float share = 0.25f;  // each of four equal tyres
  struct Case {
    const char* name;
    float brake, along;
    float force;
  };
  const float stop = 0.05f / kTyreStep * v.mass * share;  // the force that stops 0.05 ft/s within the step
  const Case cases[] = {
      {"creeping, no brake: rolling force", 0, 0.05f, -20},
      {"creeping, full brake: only the stopping force", 1, 0.05f, -stop},
      {"creeping backward, full brake", 1, -0.05f, stop},
      {"still", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v.faxle.brake_pct = c.brake;
    tireStruct& t = groundTyre(1000.0f, CVector(0, 0, c.along), c.along);
    longitudinalTyreForce(v, v.faxle, t, 0.0f);
    EXPECT_NEAR(t.bforce.z, c.force, 1e-2f);
  }
  // Standing on a slope (nose 0.1 rad up): the tyre takes its share of the
  // weight's pull down the slope, as far as the brake reaches.
  v.orientation.setAngles(CVector(-0.1f, 0, 0));
  gSimOrient = v.orientation;
  v.faxle.brake_pct = 1.0f;
  tireStruct& t = groundTyre(1000.0f, CVector(), 0.0f);
  t.surfnormal = v.orientation.multiply(CVector(0, 1, 0));  // the ground follows the body
  longitudinalTyreForce(v, v.faxle, t, 0.0f);
  EXPECT_NEAR(t.bforce.z, gSimWeight * std::sin(0.1f) * share, 1.0f);
  lateralTyreForce(v, v.faxle, t);
  EXPECT_NEAR(t.bforce.x, 0.0f, 1e-2f);
}

TEST_F(Tyres, WheelSpinGrowsWithExcessDriveAndDiesAwayWithout) {
  struct Case {
    const char* name;
    float slip, drive, inertia;
    int onGround;
    float after;
  };
  // critlFx = 2 x (0.84 - 0.002 x 0) x maxCF 1 x capacity 1000 = 1680.
  const float grown = 0.05f * 1000.0f * 330.0f / 1000.0f * 0.7f;  // excess 1000 for a step, then the 0.7
  const Case cases[] = {
      {"no excess", 0.95f, 0, 100, 1, 0.0f},  // 0.95 x 0.99 x 0.7 = 0.658: below 1
      {"no excess, fast spin", 50, 0, 100, 1, 50 * 0.99f * 0.7f},
      {"excess drive", 0, 2680, 1000, 1, grown},
      {"excess braking drive is halved", 0, -5360, 1000, 1, grown},
      {"capped", 0, 2680, 100, 1, 100},
      {"off the ground a tenth of the traction", 0, 1168, 1000, 0, 0.05f * 1000.0f * 330.0f / 1000.0f * 0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVehicle& v = truck();
    v.eng.effInertia = c.inertia;
    tireStruct& t = groundTyre(1000.0f, CVector(), 0.0f);
    t.on_gnd = c.onGround;
    t.slipRatio = c.slip;
    t.drive_force = c.drive;
    updateWheelSpin(v, t);
    EXPECT_NEAR(t.critlFx, c.onGround ? 1680.0f : 168.0f, 1e-2f);
    EXPECT_NEAR(t.slipRatio, c.after, 1e-3f);
  }
}

TEST_F(Tyres, TheSumsPutTheTyreForcesInTheGroundPlaneAndTheSpringsAlongItsNormal) {
  CVehicle& v = truck();
  // The body pitched nose down on its springs over level ground.
  v.orientation.setAngles(CVector(0.1f, 0.3f, 0));
  gSimOrient = v.orientation;
  const CVector up(0, 1, 0);
  for (int w = 0; w < 4; ++w) {
    tireStruct& t = v.wheel(w);
    t.surfnormal = up;
    t.spring_force = 1000.0f;
    computeSlopeFrame(t);
    t.bforce = CVector(100.0f * float(w + 1), 0, -500);
  }
  sumTyreForces(v);
  float lateral = 0.0f, longitudinal = 0.0f;
  CVector total;
  for (int w = 0; w < 4; ++w) {
    const CVector world = v.orientation.multiply(v.wheel(w).bforce);
    total += world;
    lateral += v.wheel(w).bforce.x;
    longitudinal += v.wheel(w).bforce.z;
  }
  // Only the springs push up: the friction forces run along the ground.
  // Each spring pushes along the ground normal with its force along the
  // body's up axis: 1000 cos 0.1.
  EXPECT_NEAR(total.y, 4 * 1000.0f * std::cos(0.1f), 0.5f);
  EXPECT_NEAR(gSimTyreLateral, lateral, 1e-3f);
  EXPECT_NEAR(gSimTyreLongitudinal, longitudinal, 1e-3f);
  // Level: the forces are kept and the springs add straight up.
  v.orientation = CMatrix();
  gSimOrient = v.orientation;
  for (tireStruct& t : v.wheels()) {
    computeSlopeFrame(t);
    t.bforce = CVector(100, 0, -500);
  }
  sumTyreForces(v);
  EXPECT_EQ(v.wheel(2).bforce, CVector(100, 1000, -500));
  EXPECT_FLOAT_EQ(gSimTyreLateral, 400.0f);
  EXPECT_FLOAT_EQ(gSimTyreLongitudinal, -2000.0f);
}

TEST_F(Tyres, AWheelTouchingInTheBodyContactRollsWithTheBody) {
  CVehicle& v = truck();
  v.simData->bvel = CVector(0, 0, 10);
  v.simData->rates = CVector(0.2f, 0.1f, 0);
  v.ownContacts[14].point = CVector(-4, -5, 5.67f);
  tireStruct& t = v.faxle.ltire;
  t.theta = 3.0f;
  rollWheelFromGround(v, 14);
  const float forward = 10 + (-5) * 0.2f - (-4) * 0.1f;
  EXPECT_NEAR(t.rotationrate, forward / 1.9f, 1e-5f);
  EXPECT_NEAR(t.theta, 3.0f + forward / 1.9f * kTyreStep - 2 * 3.14159265f, 1e-4f);
  // A hull point is no wheel.
  const float before = v.faxle.rtire.rotationrate;
  rollWheelFromGround(v, 12);
  EXPECT_EQ(v.faxle.rtire.rotationrate, before);
}

}  // namespace
