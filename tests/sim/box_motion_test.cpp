// The rigid-body step of world objects, slot by slot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim_test_support.h"
#include "support/math_expect.h"

namespace {

// Exercises the motion step of a simulated box, both whole through simulate and one stage at a
// time. The stages hand their results on through globals such as gSimForce, gSimTorque and
// gSimOrient and through the object's simData, so a test seeds those stores, calls a stage and
// reads them back. Forces and torques are gathered first, then turned into accelerations, rates,
// velocity, position and angles. Cases in a loop share one box and the same globals, so whatever a
// case does not set carries over from the one before. The last test replaces the force stages with
// recorders to fix their order.
constexpr float kRho = 0.002377f;

class BoxMotion : public SimScene {
 protected:
  // Later expectations depend on these values: start position (100, 500, 100), extents 4 x 2 x 6
  // and mass 10.
  BoxMotion() : box(addDynamicBox(CVector(100, 500, 100), CVector(4, 2, 6), 10.0f)) {
    gSimList.dt = 0.05f;
    // Stages called on their own read the global gSimOrient, so it needs a known value before a
    // test turns it.
    gSimOrient = CMatrix();
  }
  simDataStruct& data() { return *box->simData; }
  // True when the object's step ran: it clears the contact depths it used.
  bool stepped(float dt = 0.05f) {
    // A marker that differs from kNoContactHeight: a step that runs overwrites it, a skipped one
    // leaves 0.125 in place.
    data().contactPoints[1].height = 0.125f;
    box->simulate(dt);
    return data().contactPoints[1].height == kNoContactHeight;
  }

  CBox* box;
};

// For a dynamic object one cause is enough: speed from 1, rotation from 0.005 or pending force
// from 5, the limits themselves included. For a static one, the cases show rotation waking it
// while a speed of 5 and a force of 50 do not.
TEST_F(BoxMotion, ObjectsAtRestAreNotStepped) {
  struct Case {
    uint8_t dynamic;
    CVector wvel, rates, extForce;
    bool stepped;
  };
  const Case cases[] = {
      {1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
      {1, {0.99f, 0, 0}, {0, 0, 0.004f}, {0, 0, 0}, false},
      {1, {0.99f, 0, 0}, {0, 0, 0.005f}, {0, 0, 0}, true},
      {1, {0, 0.6f, 0.8f}, {0, 0, 0}, {0, 0, 0}, true},  // |wvel| = 1
      {1, {0, 0, 0}, {0, 0, 0}, {3, 0, 4}, true},        // a pending force of 5
      {1, {0, 0, 0}, {0, 0, 0}, {0, 4.99f, 0}, false},
      {0, {0, 0, 5}, {0, 0, 0}, {0, 50, 0}, false},  // a static object moving without rotation
      {0, {0, 0, 0}, {0, 0.005f, 0}, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.dynamic) << " wvel " << c.wvel.length() << " rates " << c.rates.length()
                                    << " force " << c.extForce.length());
    box->isDynamic = c.dynamic;
    data().wvel = c.wvel;
    // A case that ran leaves its own velocities in the shared box, so the inputs are written again
    // for the next one.
    data().bvel = CVector();
    data().rates = c.rates;
    data().extForce = c.extForce;
    const CVector before = box->wPos;
    EXPECT_EQ(stepped(), c.stepped);
    if (!c.stepped) {
      EXPECT_EQ(box->wPos, before);
    }
  }
}

TEST_F(BoxMotion, AStepOfNoLengthChangesNothing) {
  // Speed 5, rate 0.5 and force 1000 are well above the resting limits, so the step length alone
  // must hold the box still.
  data().wvel = data().bvel = CVector(3, -4, 0);
  data().rates = CVector(0.5f, 0, 0);
  data().extForce = CVector(0, 1000, 0);
  const SBoxState before = SBoxState::of(*box);
  // NaN compares false with everything, so a guard written as dt <= 0 would let it through.
  for (float dt : {0.0f, -0.02f, std::nanf("")}) {
    SCOPED_TRACE(dt);
    box->simulate(dt);
    EXPECT_TRUE(SBoxState::of(*box) == before);
  }
}

TEST_F(BoxMotion, SlenderObjectsTurnWithHalfTheirInertia) {
  struct Case {
    CVector size;
    float k;
  };
  // The cases fit one rule: halve when the longest extent, by magnitude, is more than ten times
  // the shortest. 20 to 1 halves but exactly 10 to 1 does not, -30 counts as 30, {0,1,1} halves
  // because 1 > 0, and all zeros does not because 0 > 0 is false.
  const Case cases[] = {
      {{20, 1, 1}, 0.5f}, {{10, 1, 1}, 1.0f}, {{1, -30, 2}, 0.5f}, {{0, 1, 1}, 0.5f}, {{0, 0, 0}, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << "," << c.size.y << "," << c.size.z);
    box->props->size = c.size;
    data().rates = CVector(0, 0.1f, 0);
    // A skipped step would leave gSimInertia from the previous case, so the checks below mean
    // nothing unless this one ran.
    ASSERT_TRUE(stepped());
    // 0.083333 is the 1/12 of a solid box's moment, m/12 (a² + b²). For {20,1,1} with mass 10 and
    // k 0.5, m is about 0.417, giving 0.83 for z and 167.1 for x and y.
    const float m = c.k * box->mass * 0.083333f;
    const CVector s = c.size;
    EXPECT_FLOAT_EQ(gSimInertia.z, m * (s.y * s.y + s.z * s.z));
    EXPECT_FLOAT_EQ(gSimInertia.x, m * (s.x * s.x + s.z * s.z));
    EXPECT_FLOAT_EQ(gSimInertia.y, m * (s.x * s.x + s.y * s.y));
  }
}

TEST_F(BoxMotion, GravityIsTheWeightAlongWorldDownInBodyAxes) {
  for (float pitch : {0.0f, 0.5f, -1.0f}) {
    SCOPED_TRACE(pitch);
    gSimOrient.setAngles(CVector(pitch, 0.7f, 0.0f));
    // gSimForce is not cleared between pitches, so this passes because addGravity stores the
    // weight instead of adding to it. It therefore has to run before the stages that add to the
    // force.
    box->addGravity();
    EXPECT_FLOAT_EQ(gSimWeight, 10.0f * kG);
    // Turning the body-axis force back to world axes must give straight down whatever the
    // attitude.
    expectNear(gSimOrient.multiply(gSimForce), CVector(0, -10.0f * kG, 0), 1e-3f);
  }
}

TEST_F(BoxMotion, DragOpposesEachAxisVelocityWithItsOwnCoefficient) {
  data().bvel = CVector(10, -20, 30);
  // A non-zero start shows that drag is added to the force already gathered, while gSimAeroForce
  // holds the drag alone.
  gSimForce = CVector(1, 2, 3);
  // The z axis takes the second coefficient, x the third and y the first.
  box->addDrag(2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
  const float fx = 2.0f * kRho * 0.5f * 100.0f * 7.0f;
  // Squaring drops the sign, so it is put back from the velocity: -20 gives fy of about -7.13, and
  // the drag on y is +7.13.
  const float fy = -3.0f * kRho * 0.5f * 400.0f * 5.0f;
  const float fz = 4.0f * kRho * 0.5f * 900.0f * 6.0f;
  expectNear(gSimAeroForce, CVector(-fx, -fy, -fz), 1e-4f);
  expectNear(gSimForce, CVector(1 - fx, 2 - fy, 3 - fz), 1e-4f);
}

TEST_F(BoxMotion, RotationIsDampedAtLeastAsAtOneHundredFeetASecond) {
  struct Case {
    CVector bvel;
    float pressure;
  };
  // The pressure is 0.0011885 v² with v no lower than 100: speeds 0 and 50 both give 11.885, while
  // (0,120,160) has length 200 and gives 47.54.
  const Case cases[] = {{{0, 0, 0}, 11.885f}, {{0, 0, 50}, 11.885f}, {{0, 120, 160}, 0.0011885f * 40000.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bvel.length());
    box->props->size = CVector(4, 2, 6);
    data().bvel = c.bvel;
    data().rates = CVector(1.0f, -2.0f, 3.0f);  // pitch q, yaw r, roll p
    // The torque is not cleared between cases and still matches exactly, so this stage overwrites
    // gSimTorque. Torque put there earlier would be lost.
    box->addAngularDrag(5.0f, 7.0f, 1000.0f);
    // The damping opposes the rate and scales with the z extent, 6. At the floor pressure a pitch
    // rate of 1 gives -7 * 6 * 11.885, about -499.
    EXPECT_FLOAT_EQ(gSimTorque.x, -1.0f * 7.0f * 6.0f * c.pressure);
    EXPECT_FLOAT_EQ(gSimTorque.y, 2.0f * 5.0f * 6.0f * c.pressure);
    EXPECT_FLOAT_EQ(gSimTorque.z, -3.0f * 5.0f * 6.0f * c.pressure);
  }
}

TEST_F(BoxMotion, TheTotalForceIsLimitedKeepingItsDirection) {
  struct Case {
    CVector force, external;
    CVector total;
  };
  // The limit applies to the sum, not to its parts: (600000, 800000, 0) has length 1000000 and is
  // halved to length 500000. Limiting the two forces separately would lose the 3:4 direction.
  const Case cases[] = {
      {{600000, 0, 0}, {0, 800000, 0}, {300000, 400000, 0}},  // twice the limit
      {{0, -3000, 0}, {100, 0, 0}, {100, -3000, 0}},
  };
  for (const Case& c : cases) {
    gSimForce = c.force;
    gSimContactForce = {};
    data().extForce = c.external;
    box->sumForces();
    expectNear(gSimForce, c.total, 0.05f);
    // Summing uses up the external force, so a push acts for one step unless it is applied again.
    EXPECT_EQ(data().extForce, CVector());
  }
  // The contact force is added from its own store.
  gSimForce = CVector();
  data().extForce = CVector();
  gSimContactForce = {};
  gSimContactForce.add(CVector(1, 2, 3));
  box->sumForces();
  EXPECT_EQ(gSimForce, CVector(1, 2, 3));
}

TEST_F(BoxMotion, TorquesSumAboutTheLeverArmAndTheExternalTorqueIsTaken) {
  gSimTorque = {};
  gSimTorque.add(CVector(1, 1, 1));
  gSimContactTorque = {};
  gSimContactTorque.add(CVector(0, 0, 2));
  data().extTorque = CVector(10, 20, 30);
  gSimAeroForce = CVector(0, 0, 10);
  const CVector arm(1, 0, 0);
  box->sumTorquesAbout(arm);
  // Per axis, the stored, contact, external and aerodynamic parts are 1+0+10+0, 1+0+20+10 and
  // 1+2+30+0.
  EXPECT_EQ(gSimTorque.vector(), CVector(11, 21 + 10, 33));  // aero (0,0,10) x (1,0,0) = (0,10,0)
  // The arm itself is written into extTorque after the sum, so the pending torque becomes zero
  // just when the arm is zero.
  EXPECT_EQ(data().extTorque, arm);
  // A box's own sum is about the zero arm: no aerodynamic moment.
  gSimTorque = {};
  data().extTorque = CVector(1, 2, 3);
  box->sumTorques();
  // The contact torque of 2 is still in its store, which makes z 3 + 2. The aerodynamic force is
  // still set too, but a zero arm gives it no moment.
  EXPECT_EQ(gSimTorque.vector(), CVector(1, 2, 5));
  EXPECT_EQ(data().extTorque, CVector());
}

TEST_F(BoxMotion, AngularAccelerationsFollowEulerAndAreClamped) {
  // Moments: about z 2, about x 4, about y 8.
  data().rates = CVector(0.5f, -1.0f, 2.0f);
  data().bvel = CVector(3, 0, 0);
  gSimTorque = {};
  gSimTorque.add(CVector(4, -8, 10));
  gSimForce = CVector(0, -50, 20);
  // The moments are passed in the order z, x, y. With these inputs rateDot comes to (-2, -1.25,
  // 6): on x, 1.5 * (-1 * 2) + 1.
  box->angularAcceleration(2.0f, 4.0f, 8.0f);
  const CVector w = data().rates;
  EXPECT_FLOAT_EQ(data().rateDot.x, ((8.0f - 2.0f) / 4.0f) * w.y * w.z + 4.0f / 4.0f);
  EXPECT_FLOAT_EQ(data().rateDot.y, ((2.0f - 4.0f) / 8.0f) * w.z * w.x - 8.0f / 8.0f);
  EXPECT_FLOAT_EQ(data().rateDot.z, ((4.0f - 8.0f) / 2.0f) * w.x * w.y + 10.0f / 2.0f);
  // Body axes turn with the object, so w x v is taken off force over mass: (0,-5,2) - (0,6,3) =
  // (0,-11,-1).
  expectNear(data().bacc, CVector(0, -5, 2) - cross(w, CVector(3, 0, 0)), 1e-5f);

  struct Case {
    float torque, stored;
  };
  const Case cases[] = {{-40.0f, -25.0f}, {40.0f, 25.0f}, {-24.0f, -24.0f}};
  for (const Case& c : cases) {
    // With no rotation and unit moments the acceleration equals the torque, so the limit of 25 per
    // axis shows directly.
    data().rates = CVector();
    gSimTorque = {};
    gSimTorque.add(CVector(c.torque, c.torque, c.torque));
    box->angularAcceleration(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(data().rateDot, CVector(c.stored, c.stored, c.stored));
  }
}

TEST_F(BoxMotion, AnObjectWithoutMassOrMomentsDoesNotAccelerate) {
  box->mass = 0.0f;
  data().rates = CVector(1, 1, 1);
  gSimTorque = {};
  gSimTorque.add(CVector(5, 5, 5));
  gSimForce = CVector(0, 100, 0);
  // Zero mass and moments must not be divided by: force and torque drop out and just the
  // turning-axes term is left in bacc.
  box->angularAcceleration(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(data().rateDot, CVector());
  EXPECT_EQ(data().bacc, CVector() - cross(data().rates, data().bvel));
}

TEST_F(BoxMotion, RatesAreLimitedToTenRadiansASecond) {
  data().rates = CVector(12.0f, -10.0f, 9.5f);
  data().rateDot = CVector(0, 0, 10);
  data().bacc = CVector(1, 2, 3);
  data().bvel = CVector(0, 0, 1);
  // The limit is applied after the rate is advanced: 9.5 + 10 * 0.1 = 10.5 becomes 10. The body
  // velocity gains bacc * dt without such a limit here.
  box->integrateAngularVelocity(0.1f);
  EXPECT_EQ(data().rates, CVector(10.0f, -10.0f, 10.0f));
  expectNear(data().bvel, CVector(0.1f, 0.2f, 1.3f), 1e-6f);
}

TEST_F(BoxMotion, SlowObjectsStopAndFasterOnesMove) {
  struct Case {
    CVector bvel;
    int contacts;
    bool stops;
  };
  // With three or more contacts the box stops below a speed of 2, and 2.0 itself still moves. With
  // fewer, the stopping speed is far lower, between 0.09 and 0.11 in the free cases.
  const Case cases[] = {
      {{1.5f, 0, 0}, 3, true},  {{1.5f, 0, 0}, 2, false}, {{0, 0, 1.99f}, 4, true},
      {{0, 2.0f, 0}, 4, false}, {{0.09f, 0, 0}, 0, true}, {{0.11f, 0, 0}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bvel.length() << " with " << c.contacts);
    gSimOrient.setAngles(CVector(0, 1.5707964f, 0));  // heading +x: body z is world x
    data().bvel = c.bvel;
    data().rates = CVector(0.1f, 0, 0);
    gSimContactCount = c.contacts;
    const CVector start(100, 500, 100);
    box->wPos = start;
    box->integratePosition(0.5f);
    // The world velocity is an output, derived from bvel through gSimOrient, and the position then
    // advances by it. A body velocity used unturned would fail here.
    const CVector world = gSimOrient.multiply(c.bvel);
    if (c.stops) {
      EXPECT_EQ(data().wvel, CVector());
      EXPECT_EQ(data().bvel, CVector());
      EXPECT_EQ(data().rates, CVector());
      EXPECT_EQ(box->wPos, start);
    } else {
      expectNear(data().wvel, world, 1e-6f);
      expectNear(box->wPos, start + world * 0.5f, 1e-4f);
    }
  }
}

TEST_F(BoxMotion, TheReplayPlacesObjectsWhileItPlaysBack) {
  gVcrPlayback = 1;
  // Outside playback this velocity would carry the box 3 units in 0.1 s.
  data().bvel = CVector(0, 0, 30);
  data().rates = CVector(1, 1, 1);
  box->wOrient = CVector(0.1f, 0.2f, 0.3f);
  const CVector start = box->wPos;
  box->integratePosition(0.1f);
  box->integrateOrientation(0.1f);
  EXPECT_EQ(box->wPos, start);
  EXPECT_EQ(box->wOrient, CVector(0.1f, 0.2f, 0.3f));
  // The matrix is still rebuilt from wOrient during playback, so it follows the angles that the
  // replay supplies.
  CMatrix expected;
  expected.setAngles(CVector(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(box->orientation, expected);
}

TEST_F(BoxMotion, AnglesFollowTheBodyRates) {
  const float pitch = 0.2f, heading = 1.0f, bank = 0.3f;
  box->wOrient = CVector(pitch, heading, bank);
  // The step starts from gSimOrient, so it must describe the same attitude as wOrient before the
  // call.
  gSimOrient.setAngles(box->wOrient);
  const float q = 0.5f, r = 0.4f, p = 0.1f, dt = 0.01f;
  data().rates = CVector(q, r, p);
  box->integrateOrientation(dt);
  // The part of the body rates that turns the heading, about 0.53 here. Dividing it by cos(pitch)
  // grows without bound towards the vertical, the attitude the next test passes through.
  const float turn = q * std::sin(bank) + r * std::cos(bank);
  expectNear(box->wOrient,
             CVector(pitch + (q * std::cos(bank) - r * std::sin(bank)) * dt, heading + turn / std::cos(pitch) * dt,
                     bank + (p + turn * std::tan(pitch)) * dt),
             1e-6f);
  CMatrix expected;
  expected.setAngles(box->wOrient);
  EXPECT_EQ(box->orientation, expected);
  // Angles wrap: heading into [0, 2 pi), pitch and bank into [-pi, pi].
  struct Case {
    CVector angles, rates, wrapped;
  };
  // 6.28 + 0.01 wraps to about 0.0068, and a bank of 3.15 to about -3.133. In the last case
  // cos(bank) is near -1, so a positive yaw rate takes the heading from 0.005 down to -0.005,
  // which wraps to 6.278.
  const Case cases[] = {
      {{0.0f, 6.28f, 0.0f}, {0, 1, 0}, {0.0f, 6.29f - 6.2831853f, 0.0f}},
      {{0.0f, 1.0f, 3.14f}, {0, 0, 1}, {0.0f, 1.0f, 3.15f - 6.2831853f}},
      {{0.0f, 0.005f, -3.14f},
       {0, 1, -1},
       {0.0f, 6.2831853f - 0.005f, 6.2831853f - 3.15f}},  // upside down: yaw turns back
  };
  for (const Case& c : cases) {
    box->wOrient = c.angles;
    gSimOrient.setAngles(box->wOrient);
    data().rates = c.rates;
    box->integrateOrientation(0.01f);
    expectNear(box->wOrient, c.wrapped, 1e-4f);
  }
}

TEST_F(BoxMotion, PitchingThroughTheVerticalKeepsTheOrientationContinuous) {
  // A steady pitch rate from 1.2 rad through 90 degrees and beyond: each step
  // turns the body by q dt about its own x axis.
  box->wOrient = CVector(1.2f, 0.4f, 0.0f);
  box->orientation.setAngles(box->wOrient);
  const float q = 1.0f, dt = 0.01f;
  CMatrix step;
  step.setAngles(CVector(q * dt, 0, 0));
  CMatrix expected = box->orientation;
  bool passedVertical = false;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    data().rates = CVector(q, 0, 0);
    gSimOrient = box->orientation;
    box->integrateOrientation(dt);
    // Multiplying on the right turns about the body's own x axis; on the left it would turn about
    // the world's.
    expected = expected * step;
    expectNear(box->orientation, expected, 2e-4f);
    CMatrix fromAngles;
    fromAngles.setAngles(box->wOrient);
    // Angles may jump at the vertical though the attitude does not, so the matrices built from
    // them are compared instead.
    expectNear(fromAngles, box->orientation, 1e-6f);
    // Proves that the loop really reached the vertical; otherwise the checks above could pass
    // without meeting the hard case.
    passedVertical = passedVertical || expected.m[1][2] < -0.999f;
  }
  EXPECT_TRUE(passedVertical);
  EXPECT_LT(box->orientation.m[1][1], -0.99f);  // 3.2 rad of pitch: upside down
  // At rest near the vertical the orientation stays where it is.
  box->wOrient = CVector(-1.3f, 2.0f, 0.5f);
  box->orientation.setAngles(box->wOrient);
  const CMatrix still = box->orientation;
  data().rates = CVector();
  gSimOrient = box->orientation;
  box->integrateOrientation(dt);
  expectNear(box->orientation, still, 1e-5f);
}

TEST_F(BoxMotion, AFreeObjectFallsUnderGravityAndDrag) {
  // The speed of 2 also keeps the box above the resting limit, so the step runs.
  data().wvel = data().bvel = CVector(0, -2, 0);
  box->simulate(0.05f);
  // Drag of the falling box: ½ ρ v² over its top (sx sz = 24 ft²).
  const float drag = 24.0f * kRho * 0.5f * 4.0f;
  const float vy = -2.0f + (-10.0f * kG + drag) / 10.0f * 0.05f;
  EXPECT_NEAR(data().wvel.y, vy, 1e-5f);
  // The position advances with the velocity already updated in this step, not with the old -2.
  EXPECT_NEAR(box->wPos.y, 500.0f + vy * 0.05f, 1e-4f);
  EXPECT_EQ(box->wPos.x, 100.0f);
  EXPECT_EQ(data().rates, CVector());
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(data().contactPoints[i].height, kNoContactHeight);
}

TEST_F(BoxMotion, EveryStepLeavesTheEightContactPointsWithoutContact) {
  // Whether or not the object's type lists scrape points, its records are
  // cleared for the next step's ground contact.
  for (bool scrapeList : {true, false}) {
    SCOPED_TRACE(scrapeList ? "with a scrape list" : "without one");
    // The list stays null afterwards, so the pass that needs it has to come first.
    if (!scrapeList) box->props->scrapePoints = nullptr;
    for (int i = 1; i <= 8; ++i) data().contactPoints[i].height = 0.5f * float(i);
    data().wvel = data().bvel = CVector(0, -2, 0);
    box->simulate(0.05f);
    // The literal pins the value of the empty marker itself, which a comparison with
    // kNoContactHeight would not.
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(data().contactPoints[i].height, -9999.0f) << i;
  }
}

TEST_F(BoxMotion, ANonFiniteStateStopsTheObjectWhereItWas) {
  data().wvel = data().bvel = CVector(0, -5, 0);
  // One NaN force spreads into velocity and position. The step still runs because the speed of 5
  // is enough to wake the box.
  data().extForce = CVector(std::nanf(""), 0, 0);
  box->wOrient = CVector(0.1f, 0.2f, 0.3f);
  box->orientation.setAngles(box->wOrient);
  const CVector position = box->wPos;
  const CMatrix orientation = box->orientation;
  testing::internal::CaptureStderr();
  box->simulate(0.05f);
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("non-finite"), std::string::npos) << output;
  EXPECT_EQ(box->wPos, position);
  EXPECT_EQ(box->wOrient, CVector(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(box->orientation, orientation);
  EXPECT_EQ(data().wvel, CVector());
  EXPECT_EQ(data().rates, CVector());
  // If the NaN stayed pending, it would spoil the next step as well.
  EXPECT_EQ(data().extForce, CVector());
  // It rests from then on.
  EXPECT_FALSE(stepped());
}

TEST(BoxForces, RunTheForceSlotsInOrder) {
  // A class that records the order of the pipeline's calls.
  class CRecorder : public CCollide {
   public:
    using CCollide::CCollide;
    void addGravity() override { calls += "g"; }
    void addDrag(float ax, float ay, float az, float cx, float cy, float cz) override {
      calls += "d";
      areas = CVector(ax, ay, az);
      coefficients = CVector(cx, cy, cz);
    }
    void addAngularDrag(float, float, float) override { calls += "a"; }
    void groundContact() override { calls += "c"; }
    void sumForces() override { calls += "s"; }
    void sumTorquesAbout(const CVector& arm) override {
      calls += "t";
      // Compares addresses, not values, so passing a different zero vector would fail.
      zeroArm = &arm == &gZeroVector;
    }
    std::string calls;
    CVector areas, coefficients;
    bool zeroArm = false;
  };
  CRecorder object(1);
  object.props->size = CVector(2, 3, 4);
  object.computeForces();
  object.sumTorques();
  // Gravity stores the force that drag adds to, angular drag stores the torque, and the sums come
  // last, once contact has been handled.
  EXPECT_EQ(object.calls, "gdacst");
  // The area facing an axis is the product of the other two extents: 3*4, 2*4 and 2*3.
  EXPECT_EQ(object.areas, CVector(12, 8, 6));
  EXPECT_EQ(object.coefficients, CVector(1, 1, 1));
  EXPECT_TRUE(object.zeroArm);
}

}  // namespace
