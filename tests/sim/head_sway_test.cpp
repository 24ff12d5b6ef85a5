// The driver's head sway: the jolt of a change of speed, the limits of the
// head's angles and the steering that turns it.
#include "sim/head_sway.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/vehicle.h"

namespace {

class HeadSway : public ::testing::Test {
 protected:
  HeadSway() { vehicle.setDefaults(); }

  // One step after the forward speed has gone from `from` to `to`.
  void stepWithSpeeds(float from, float to, float dt = 0.02f) {
    head().lastForwardSpeed = from;
    vehicle.simData->bvel = CVector(0, 0, to);
    head().update(&vehicle, dt);
  }
  headSwayStruct& head() { return vehicle.driverHead; }

  CVehicle vehicle;
};

TEST_F(HeadSway, StartsAtRestWithItsDefaults) {
  headSwayStruct h;
  EXPECT_EQ(h.angles, CVector());
  EXPECT_EQ(h.rates, CVector());
  EXPECT_FLOAT_EQ(h.weight, 20.0f * 32.174f);
  EXPECT_EQ(h.pitchMoment, 5.0f);
  EXPECT_EQ(h.rollDamping, 250.0f);
  h.angles = CVector(0.1f, 0.2f, 0.3f);
  h.rates = CVector(1, 2, 3);
  h.accelerations = CVector(4, 5, 6);
  h.setDefaults();
  EXPECT_EQ(h.angles, CVector(0.1f, 0.2f, 0.3f)) << "the defaults leave the angles";
  EXPECT_EQ(h.rates, CVector()) << "but the rates are among them";
  EXPECT_EQ(h.accelerations, CVector());
}

TEST_F(HeadSway, ASuddenStopTiltsTheHeadForwardWithAJoltThatIsCapped) {
  // A drop of 10 ft/s: jolt -0.01 x (-10)^3 = +10; the pitch acceleration is
  // 10 x (1 x 0.3333) / 5 and the angle moves by it times (dt / 2)^2.
  const float dt = 0.02f;
  stepWithSpeeds(30, 20, dt);
  const float h = dt / 2;
  EXPECT_NEAR(head().angles.x, 10.0f * 0.3333f / 5.0f * h * h, 1e-7f);
  EXPECT_GT(head().angles.x, 0.0f);
  EXPECT_EQ(head().lastForwardSpeed, 20.0f);
  // A drop of 50 ft/s gives the cap of 500.
  head() = headSwayStruct();
  stepWithSpeeds(60, 10, dt);
  EXPECT_NEAR(head().rates.x, 500.0f * 0.3333f / 5.0f * h, 1e-4f);
  EXPECT_NEAR(head().pitchTorque, 500.0f * 0.3333f, 1e-2f);
}

TEST_F(HeadSway, TheAnglesStayWithinTheirLimits) {
  struct Case {
    float from, to, steering, side;
  };
  const Case cases[] = {{100, 0, 0.6f, 500}, {0, 100, -0.6f, -500}, {50, 0, 0.2f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " steering " << c.steering);
    head() = headSwayStruct();
    vehicle.faxle.steering_angle = c.steering;
    vehicle.simData->bacc = CVector(c.side, 0, 0);
    for (int i = 0; i < 200; ++i) stepWithSpeeds(c.from, c.to, 0.1f);
    EXPECT_LE(head().angles.x, 0.4363f);
    EXPECT_GE(head().angles.x, -0.2618f);
    EXPECT_LE(std::fabs(head().angles.z), 0.4363f);
    EXPECT_FLOAT_EQ(head().angles.y, std::fabs(c.steering) > 0.4363f ? std::copysign(0.4363f, c.steering) : c.steering);
    const float cp = std::cos(head().angles.x);
    EXPECT_NEAR(head().tipOffset.y, cp, 1e-6f);
    EXPECT_NEAR(head().tipOffset.x, -cp * std::sin(head().angles.z), 1e-6f);
  }
}

TEST_F(HeadSway, TheHeadSinksWithTheSuspension) {
  head().initBPos = CVector(1, 3, 2);
  for (tireStruct& t : vehicle.wheels()) t.compression = 0.5f;
  stepWithSpeeds(0, 0);
  EXPECT_FLOAT_EQ(head().bPos.y, 3.0f - 0.03f * 0.5f);
  EXPECT_EQ(head().bPos.x, 1.0f);
  head().update(nullptr, 0.02f);  // nothing without a vehicle
  EXPECT_FLOAT_EQ(head().bPos.y, 3.0f - 0.03f * 0.5f);
}

}  // namespace
