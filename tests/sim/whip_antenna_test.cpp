#include "sim/whip_antenna.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/vehicle.h"
#include "sim_test_support.h"

namespace {

// A vehicle carrying an antenna on its roof, at rest.
class WhipAntennaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    antenna.bPos = CVector(1.0f, 5.0f, -2.0f);
    truck.simData->bacc = CVector();
    truck.simData->bvel = CVector();
  }
  // n steps of dt with the body acceleration and velocity given.
  void run(int n, float dt, const CVector& acc, const CVector& vel = CVector()) {
    truck.simData->bacc = acc;
    truck.simData->bvel = vel;
    for (int i = 0; i < n; ++i) antenna.step(&truck, dt);
  }
  CVehicle truck;
  SWhipAntenna antenna;
};

TEST_F(WhipAntennaTest, StandsUprightAtRest) {
  run(10, 0.01f, CVector());
  for (int i = 0; i < kWhipAntennaPoints; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(antenna.points[i].x, 0.0f, 1e-6f);
    EXPECT_NEAR(antenna.points[i].y, float(i), 1e-5f);
    EXPECT_NEAR(antenna.points[i].z, 0.0f, 1e-6f);
  }
}

TEST_F(WhipAntennaTest, WithoutAMountItNeverMoves) {
  antenna.bPos.y = 0.0f;
  run(50, 0.01f, CVector(300.0f, 0.0f, -300.0f), CVector(40.0f, 0, 40.0f));
  EXPECT_EQ(antenna.angle.x, 0.0f);
  EXPECT_EQ(antenna.angle.z, 0.0f);
  antenna.bPos.y = 5.0f;
  antenna.step(nullptr, 0.01f);
  EXPECT_EQ(antenna.angle.x, 0.0f);
}

// One step from rest: acceleration = (a·L/2 + drag) / inertia, the rate that
// times dt, the angle the rate times dt again.
TEST_F(WhipAntennaTest, OneStepFromRestFollowsTheDrivingTerms) {
  struct Case {
    CVector acc, vel;
    float angleX, angleZ;
  } cases[] = {
      {{100, 0, 0}, {}, 200.0f / 4.0f * 1e-4f, 0.0f},
      {{0, 0, -60}, {}, 0.0f, -120.0f / 4.0f * 1e-4f},
      {{0, 0, 0}, {10, 0, 0}, 0.0025f * 4 * 100 / 4.0f * 1e-4f, 0.0f},     // sideways drag
      {{0, 0, 0}, {0, 0, -10}, 0.0f, -0.5f * 0.005f * 4 * 100 / 4.0f * 1e-4f},  // fore-and-aft drag, its sign
      {{1200, 0, 0}, {}, 1600.0f / 4.0f * 1e-4f, 0.0f},  // 1200 acts as 800
      {{-1000, 0, 0}, {}, -1600.0f / 4.0f * 1e-4f, 0.0f},
      {{999, 0, 0}, {}, 1998.0f / 4.0f * 1e-4f, 0.0f},  // below the cap: as given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.acc.x << "," << c.acc.z << " v " << c.vel.x << "," << c.vel.z);
    antenna = SWhipAntenna{};
    antenna.bPos.y = 5.0f;
    run(1, 0.01f, c.acc, c.vel);
    EXPECT_NEAR(antenna.angle.x, c.angleX, 1e-7f);
    EXPECT_NEAR(antenna.angle.z, c.angleZ, 1e-7f);
    EXPECT_NEAR(antenna.bend.x, 2.0f * antenna.angle.x / 4.0f, 1e-8f);
    EXPECT_EQ(antenna.bend.y, 0.0f);
  }
}

TEST_F(WhipAntennaTest, SettlesBackAfterAPush) {
  run(20, 0.01f, CVector(250.0f, 0.0f, -150.0f));
  ASSERT_GT(antenna.angle.x, 0.05f);  // pushed over to one side and backwards
  ASSERT_LT(antenna.angle.z, -0.02f);
  EXPECT_GT(antenna.points[4].x, 0.1f);
  float largest = 0.0f;
  bool crossed = false;
  for (int i = 0; i < 300; ++i) {
    run(1, 0.01f, CVector());
    largest = std::max(largest, std::fabs(antenna.angle.x));
    crossed |= antenna.angle.x < 0.0f;
  }
  EXPECT_TRUE(crossed);  // it swings through upright before it settles
  EXPECT_LE(largest, kWhipAntennaMaxSwing);
  EXPECT_NEAR(antenna.angle.x, 0.0f, 1e-3f);
  EXPECT_NEAR(antenna.angle.z, 0.0f, 1e-3f);
  EXPECT_NEAR(antenna.points[4].y, 4.0f, 1e-3f);
  EXPECT_NEAR(antenna.points[4].x, 0.0f, 1e-2f);
}

TEST_F(WhipAntennaTest, ASwingStopsAtFortyDegrees) {
  run(200, 0.01f, CVector(800.0f, 0.0f, -800.0f));
  EXPECT_FLOAT_EQ(antenna.angle.x, 0.698133f);
  EXPECT_FLOAT_EQ(antenna.angle.z, -0.698133f);
  // The tip bends further than the root: the segments turn 1.2 .. 1.8 times the bend.
  EXPECT_FLOAT_EQ(antenna.segmentAngles[0].z, -1.2f * antenna.bend.x);
  EXPECT_FLOAT_EQ(antenna.segmentAngles[3].z, -1.8f * antenna.bend.x);
  EXPECT_GT(antenna.points[4].x, antenna.points[2].x);
  EXPECT_LT(antenna.points[4].y, 4.0f);
}

TEST_F(WhipAntennaTest, DefaultsKeepTheMountAndTheMotion) {
  run(5, 0.01f, CVector(300.0f, 0, 0));
  const CVector angle = antenna.angle;
  antenna.length = 9.0f;
  antenna.stiffness = 1.0f;
  antenna.segmentCount = 2;
  antenna.setDefaults();
  EXPECT_EQ(antenna.length, 4.0f);
  EXPECT_EQ(antenna.stiffness, 500.0f);
  EXPECT_FLOAT_EQ(antenna.damping, std::sqrt(300.0f));
  EXPECT_EQ(antenna.segmentCount, kWhipAntennaPoints);
  EXPECT_EQ(antenna.bPos.y, 5.0f);
  EXPECT_EQ(antenna.angle.x, angle.x);
}

using VehicleAntenna = SimScene;

TEST_F(VehicleAntenna, SwaysInViewAndIsClearedOutOfView) {
  CVehicle truck;
  truck.wPos = CVector(500.0f, kFlatHeight + 3.0f, 500.0f);
  truck.whipAntenna.bPos = CVector(0.0f, 6.0f, 0.0f);
  truck.whipAntenna.angleRate.x = 2.0f;  // a push sideways; the step works out its own acceleration
  truck.visibleInView = 1;
  truck.simulate(0.01f);
  EXPECT_GT(truck.whipAntenna.angle.x, 0.0f);
  EXPECT_GT(truck.whipAntenna.points[4].y, 3.9f);
  truck.visibleInView = 0;
  const float angle = truck.whipAntenna.angle.x;
  truck.simulate(0.01f);
  EXPECT_EQ(truck.whipAntenna.angle.x, angle);  // out of view it stands still
  for (const CVector& p : truck.whipAntenna.points) EXPECT_EQ(p.y, 0.0f);
}

}  // namespace
