#include "scene/ai_life.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scene/draw_recorder.h"
#include "foundation/system/random_number.h"
#include "world/ai_course.h"
#include "render/model_3d.h"
#include "sim/vehicle.h"
#include "world/water.h"
#include "world/world_test_support.h"
#include "support/math_expect.h"

namespace {


float unit(int number) { return float(number) / 32767.0f; }

// Flat ground at height 0, no water, three checkpoints and no computer
// course; one truck of the situation at rest far away with a simulation
// record of its own.
class Wildlife : public ::testing::Test {
 protected:
  Wildlife() {
    gGround->init();
    CleanSituation::clear();
    setWaterLevel(0.0f, true);
    checkpointCount = 3;
    for (int i = 0; i < 3; ++i) gSituation.checkpoints[i].wPos = CVector(1000.0f + 100.0f * i, 0.0f, 2000.0f);
    gAICourses.courseCount = 0;
    gSituation.vehicleCount = 1;
    truck().simData = &truckData;
    truck().wPos = CVector(6000, 0, 6000);
    seedRandomNumbers(7);
  }
  ~Wildlife() override {
    truck().simData = gBoxProperties.idleRecord();
    gAICourses.courseCount = 0;
    gAICourses.courses[0].pointCount = 0;
    gAILife.releaseModel();
    gAILife.setEnabled(1);
    for (CBoidGroup& flock : gAILife.groups) flock.drawn = 0;
    setWaterLevel(84.0f, true);
    CleanSituation::clear();
    gGround->kill();
  }

  static CVehicle& truck() { return gSituation.vehicles[0]; }

  // A flock whose birds fly level far apart, away from the target's pull:
  // each bird sits on the target, has the flock's velocity and no mates in
  // reach, so only the corrections under test change its velocity.
  static CBoidGroup& quietFlock() {
    CBoidGroup& flock = gAILife.groups[0];
    flock.target = CVector(4000, 30, 4000);
    flock.simData->wvel = CVector();
    for (int i = 0; i < kBoidsPerGroup; ++i) {
      CBoid& bird = flock.boids[i];
      bird = CBoid();
      bird.setGroup(&flock);
      bird.position = flock.target + CVector(0, 0, 30.0f * float(i));
      bird.radius = 3.0f;
    }
    return flock;
  }

  simDataStruct truckData;
};

// ---------------------------------------------------------------- set-up and modes

TEST_F(Wildlife, SetupAimsAtACheckpointAndScattersTheBirdsAroundIt) {
  // The numbers the set-up must draw, in order: the mode and its time, then
  // the checkpoint.
  seedRandomNumbers(11);
  const int mode = randomNumber() % 5;
  const float modeTime = 60.0f + unit(randomNumber()) * 60.0f;
  const int gate = randomNumber() % 3;
  seedRandomNumbers(11);
  CBoidGroup& flock = gAILife.groups[0];
  flock.setup();
  EXPECT_EQ(flock.mode, mode);
  EXPECT_FLOAT_EQ(flock.modeTime, modeTime);
  EXPECT_EQ(flock.segmentTime, 0.0f);
  const CVector expected = gSituation.checkpoints[gate].wPos + CVector(0, 20, 0);
  EXPECT_EQ(flock.target, expected);
  EXPECT_EQ(flock.simData->contactPoints, flock.simData->scrape);
  for (const CBoid& bird : flock.boids) {
    EXPECT_EQ(bird.group, &flock);
    for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::fabs(bird.position[axis] - expected[axis]), 40.0f);
    EXPECT_GE(bird.radius, 3.0f);
    EXPECT_LE(bird.radius, 23.0f);
    EXPECT_EQ(bird.flapPhase, std::floor(bird.flapPhase));
    EXPECT_LT(bird.flapPhase, 8.0f);
    EXPECT_EQ(bird.landed, 0);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(bird.velocity[axis], 0.0f);
      EXPECT_LE(bird.velocity[axis], 20.0f);
    }
  }
}

TEST_F(Wildlife, SetupTakesACoursePointWhenTheCourseHasPoints) {
  CAICourse& course = gAICourses.courses[0];
  gAICourses.courseCount = 1;
  course.pointCount = 10;
  for (int i = 0; i < 10; ++i) course.points[i].position = CVector(100.0f * i, 5.0f, 300.0f);
  seedRandomNumbers(3);
  randomNumber();
  randomNumber();
  const int index = randomNumber() % 10;
  seedRandomNumbers(3);
  CBoidGroup& flock = gAILife.groups[1];
  flock.setup();
  EXPECT_EQ(flock.courseIndex, index);
  EXPECT_EQ(flock.target, CVector(100.0f * index, 25.0f, 300.0f));
}

TEST_F(Wildlife, SetupWithoutCourseOrCheckpointsAimsAtTheOrigin) {
  checkpointCount = 0;
  CBoidGroup& flock = gAILife.groups[2];
  flock.setup();
  EXPECT_EQ(flock.target, CVector());  // no 20 ft lift
}

TEST_F(Wildlife, FlockModesMoveTheTarget) {
  CAICourse& course = gAICourses.courses[0];
  gAICourses.courseCount = 1;
  course.pointCount = 5;
  for (int i = 0; i < 5; ++i) {
    course.points[i].position = CVector(500.0f + 100.0f * i, 40.0f, 500.0f);
    course.points[i].distanceToNext = 100.0f;
  }
  struct Case {
    int mode;
    int nextIndex;
  };
  for (const Case c : {Case{kFlockForward, 3}, Case{kFlockBackward, 1}}) {
    SCOPED_TRACE(c.mode);
    CBoidGroup& flock = quietFlock();
    flock.drawn = 1;
    flock.mode = c.mode;
    flock.modeTime = 100.0f;
    flock.segmentTime = 0.0f;
    flock.courseIndex = 2;
    flock.simulate(0.1f);
    EXPECT_GE(flock.flockSpeed, 20.0f);
    EXPECT_LE(flock.flockSpeed, 39.0f);
    EXPECT_FLOAT_EQ(flock.segmentTime, 100.0f / flock.flockSpeed);
    EXPECT_EQ(flock.courseIndex, c.nextIndex);
    EXPECT_EQ(flock.target, course.points[c.nextIndex].position);
    // Within the segment the target stays.
    flock.simulate(0.1f);
    EXPECT_EQ(flock.courseIndex, c.nextIndex);
  }
  // Descending: the target comes down onto the ground (flat at 0 here).
  CBoidGroup& flock = quietFlock();
  flock.drawn = 1;
  flock.mode = kFlockDescend;
  flock.modeTime = 100.0f;
  flock.simulate(0.1f);
  EXPECT_EQ(flock.target.y, 0.0f);
  EXPECT_EQ(flock.flockSpeed, 0.0f);
}

TEST_F(Wildlife, WithoutCoursePointsAFollowingFlockDrawsANewModeEveryStep) {
  CBoidGroup& flock = quietFlock();
  flock.drawn = 1;
  flock.mode = kFlockForward;
  flock.modeTime = 100.0f;
  flock.simulate(0.1f);
  EXPECT_GE(flock.modeTime, 60.0f);  // drawn afresh
  EXPECT_LE(flock.modeTime, 120.0f);
  EXPECT_NE(flock.modeTime, 100.0f - 0.1f);
}

// ---------------------------------------------------------------- stepping

TEST_F(Wildlife, NoStepOnALevelWithTwoCheckpointsOrFewer) {
  checkpointCount = 2;
  CBoidGroup& flock = quietFlock();
  flock.drawn = 1;
  const CVector before = flock.boids[0].position;
  gAILife.simulate(1.0f);
  EXPECT_EQ(flock.boids[0].position, before);
  EXPECT_EQ(flock.timeAccumulator, 0.0f);
}

TEST_F(Wildlife, AFlockNeverDrawnGathersTimeTillAStepOfAtLeastAFractionOfASecond) {
  CBoidGroup& flock = quietFlock();
  flock.drawn = 0;
  flock.mode = kFlockHold;
  flock.modeTime = 100.0f;
  flock.boids[0].position.y = 35.0f;  // altitude 35: inside the band
  flock.boids[0].velocity = CVector(0, 0, 2);
  flock.simData->wvel = CVector(0, 0, 2);
  flock.simulate(0.1f);
  EXPECT_FLOAT_EQ(flock.timeAccumulator, 0.1f);
  EXPECT_FLOAT_EQ(flock.modeTime, 100.0f);
  flock.simulate(0.06f);
  EXPECT_EQ(flock.timeAccumulator, 0.0f);
  EXPECT_NEAR(flock.modeTime, 100.0f - 0.16f, 1e-4f);
  EXPECT_NEAR(flock.boids[0].position.z, 4000.0f + 2.0f * 0.16f, 0.01f);
}

TEST_F(Wildlife, TheFlockCentreVelocityAndExtentFollowTheBirds) {
  CBoidGroup& flock = quietFlock();
  flock.drawn = 1;
  flock.mode = kFlockHold;
  flock.modeTime = 100.0f;
  for (int i = 0; i < kBoidsPerGroup; ++i) {
    flock.boids[i].position = CVector(4000.0f + 2.0f * i, 40.0f, 4000.0f);
    flock.boids[i].velocity = CVector(float(i), 0, 0);
  }
  flock.simulate(0.01f);
  EXPECT_NEAR(flock.wPos.x, 4007.0f, 1e-3f);  // mean of 4000, 4002 .. 4014
  EXPECT_NEAR(flock.simData->wvel.x, 3.5f, 1e-5f);
  EXPECT_NEAR(flock.props->size.x, 14.0f, 1e-3f);
  EXPECT_EQ(flock.props->size.y, 0.0f);
}

// The corrections of a flying bird: 20 ft/s² up below 10 ft, down above 48
// ft, and back towards the target beyond 64 ft from it in x or z.
TEST_F(Wildlife, CorrectionsKeepAFlyingBirdInItsBox) {
  struct Case {
    const char* name;
    CVector offset;  // from the target; the target stands 30 ft above the ground
    CVector change;  // expected velocity change after 0.1 s
  };
  const float t = 0.1f, s = 20.0f * t;
  const Case cases[] = {
      {"low", CVector(0, -25, 0), CVector(0, 25 * 0.3f * t + s, 0)},
      {"high", CVector(0, 25, 0), CVector(0, -25 * 0.3f * t - s, 0)},
      {"east", CVector(70, 0, 0), CVector(-70 * 0.3f * t - s, 0, 0)},
      {"west", CVector(-70, 0, 0), CVector(70 * 0.3f * t + s, 0, 0)},
      {"north", CVector(0, 0, 70), CVector(0, 0, -70 * 0.3f * t - s)},
      {"inside", CVector(30, 0, 30), CVector(-30 * 0.3f * t, 0, -30 * 0.3f * t)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBoidGroup& flock = quietFlock();
    CBoid& bird = flock.boids[0];
    bird.position = flock.target + c.offset;
    bird.simulate(t);
    EXPECT_NEAR(bird.velocity.x, c.change.x, 1e-4f);
    EXPECT_NEAR(bird.velocity.y, c.change.y, 1e-4f);
    EXPECT_NEAR(bird.velocity.z, c.change.z, 1e-4f);
    EXPECT_NEAR(bird.altitude, bird.position.y, 1e-4f);  // flat ground at 0
  }
}

TEST_F(Wildlife, VelocityComponentsAreLimitedTo24) {
  CBoidGroup& flock = quietFlock();
  CBoid& bird = flock.boids[0];
  bird.velocity = CVector(30, -40, 24);
  flock.simData->wvel = bird.velocity;
  bird.simulate(0.01f);
  EXPECT_EQ(bird.velocity, CVector(24, -24, 24));
  EXPECT_FLOAT_EQ(bird.position.x, flock.target.x + 24.0f * 0.01f);
  EXPECT_FLOAT_EQ(bird.position.y, flock.target.y - 24.0f * 0.01f);
}

// ---------------------------------------------------------------- landing and take-off

TEST_F(Wildlife, ABirdBelowItsFloorLandsAndRestsAtMostTwelveSeconds) {
  CBoidGroup& flock = quietFlock();
  CBoid& bird = flock.boids[0];
  bird.position = CVector(4000, 0.5f, 4000);
  bird.velocity = CVector(0, -24, 0);
  flock.simData->wvel = bird.velocity;
  bird.simulate(0.1f);
  ASSERT_EQ(bird.landed, 1);
  EXPECT_FLOAT_EQ(bird.position.y, 0.1f);
  EXPECT_EQ(bird.velocity, CVector());
  EXPECT_EQ(bird.bodyVelocity, CVector());
  EXPECT_EQ(bird.flapPhase, 0.0f);
  EXPECT_GE(bird.groundTime, 0.0f);
  EXPECT_LE(bird.groundTime, 12.0f);
  // Pitched 0.4 pi up from the flat ground's normal (straight up, -pi/2).
  EXPECT_NEAR(bird.angles.x, -kPi / 2 + 0.4f * kPi, 1e-4f);

  // It stays while its time lasts and leaves when it is over.
  int steps = 0;
  while (bird.landed && steps < 200) {
    bird.simulate(0.1f);
    ++steps;
  }
  EXPECT_EQ(bird.landed, 0);
  EXPECT_LE(steps, 122);
  EXPECT_EQ(bird.groundTime, 0.0f);
  EXPECT_EQ(bird.bodyVelocity, CVector(0, 2, 0));
  const CVector up = bird.orientation.multiply(CVector(0, 2, 0));
  EXPECT_EQ(bird.velocity, up);
}

TEST_F(Wildlife, OverWaterTheFloorIsTheSurfaceButTheBirdSitsOnTheGround) {
  setWaterLevel(6.0f, true);
  CBoidGroup& flock = quietFlock();
  CBoid& bird = flock.boids[0];
  bird.position = CVector(4000, 7.0f, 4000);
  bird.simulate(0.01f);
  EXPECT_FLOAT_EQ(bird.floorHeight, 6.0f);
  EXPECT_NEAR(bird.altitude, 1.0f, 0.01f);
  EXPECT_EQ(bird.landed, 0);
  bird.position.y = 5.9f;
  bird.simulate(0.01f);
  EXPECT_EQ(bird.landed, 1);
  EXPECT_FLOAT_EQ(bird.position.y, 0.1f);
}

// A truck startles a sitting bird within twice its forward speed, at least
// 5 ft: at rest within 5 ft, at 30 ft/s within 60 ft.
TEST_F(Wildlife, ATruckNearBySendsASittingBirdUp) {
  struct Case {
    float speed;
    float distance;
    bool startled;
  };
  const Case cases[] = {{0, 4.9f, true}, {0, 5.1f, false}, {30, 59.0f, true}, {30, 61.0f, false}, {-30, 59.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " ft/s at " << c.distance << " ft");
    CBoidGroup& flock = quietFlock();
    CBoid& bird = flock.boids[0];
    bird.position = CVector(4000, 5, 4000);
    bird.setLanded(1);
    bird.groundTime = 10.0f;
    truckData.bvel = CVector(0, 0, c.speed);
    truck().wPos = bird.position + CVector(c.distance, 0, 0);
    bird.simulate(0.1f);
    EXPECT_EQ(bird.landed, c.startled ? 0 : 1);
    if (!c.startled) {
      EXPECT_NEAR(bird.groundTime, 9.9f, 1e-5f);
    }
  }
}

TEST_F(Wildlife, AvoidancePushesFromNearTrucksElseFromFlockMates) {
  CBoidGroup& flock = quietFlock();
  CBoid& bird = flock.boids[0];
  bird.radius = 5.0f;
  flock.boids[1].position = bird.position + CVector(3, 0, 0);  // a mate in reach
  flock.boids[2].position = bird.position + CVector(0, 0, 6);  // out of reach
  EXPECT_EQ(CBoid::avoidance(flock, bird), CVector(-3, 0, 0));
  truck().wPos = bird.position + CVector(0, 4, 0);              // at rest, within 5 ft
  EXPECT_EQ(CBoid::avoidance(flock, bird), CVector(0, -4, 0));  // the mates no longer count
}

// A truck just across the world's edge is beside the bird, not a world away:
// a truck at rest reaches 5 ft the short way round.
TEST_F(Wildlife, ATruckAcrossTheWorldsEdgeStartlesAndPushesABirdBesideIt) {
  struct Case {
    const char* what;
    float birdX, truckX;
    bool near;
    float push;  // the avoidance's x: bird minus truck, the short way
  };
  const Case cases[] = {
      {"bird before x 0, truck before the far edge", -2.0f, 8188.0f, true, 2.0f},
      {"bird beyond the far edge, truck past x 0", 8193.0f, 2.0f, true, -1.0f},
      {"bird at x 1, truck before the far edge", 1.0f, 8189.0f, true, 4.0f},
      {"10 ft apart across the edge", -2.0f, 8180.0f, false, 0.0f},
  };
  truckData.bvel = CVector();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBoidGroup& flock = quietFlock();
    CBoid& bird = flock.boids[0];
    bird.position = CVector(c.birdX, 30, 100);
    truck().wPos = CVector(c.truckX, 30, 100);
    expectNear(CBoid::avoidance(flock, bird), CVector(c.push, 0, 0), 1e-3f);

    bird.setLanded(1);
    bird.groundTime = 6.0f;
    truck().wPos.y = bird.position.y;
    bird.simulate(0.1f);
    EXPECT_EQ(bird.landed, c.near ? 0 : 1);
    EXPECT_NEAR(bird.groundTime, c.near ? -0.1f : 5.9f, 1e-5f);
    if (c.near) {
      EXPECT_EQ(bird.bodyVelocity, CVector(0, 2, 0));
    }
  }
}

// A flock's target just across the world's edge pulls its birds the short
// way round, and the box round the target is measured the same way: 0.3 of
// the offset in ft/s² for a tenth of a second, and 20 ft/s² more towards the
// target from beyond 64 ft.
TEST_F(Wildlife, AFlockTargetAcrossTheWorldsEdgePullsTheShortWay) {
  struct Case {
    const char* what;
    CVector target, bird;
    CVector velocity;
  };
  const Case cases[] = {
      {"ahead across the edge", CVector(20, 30, 100), CVector(8180, 30, 100), CVector(0.96f, 0, 0)},
      {"ahead across the edge on z", CVector(100, 30, 20), CVector(100, 30, 8180), CVector(0, 0, 0.96f)},
      {"beyond the box across the edge", CVector(100, 30, 100), CVector(8150, 30, 100), CVector(6.26f, 0, 0)},
      {"on the same side", CVector(8212, 30, 100), CVector(8180, 30, 100), CVector(0.96f, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBoidGroup& flock = quietFlock();
    flock.target = c.target;
    CBoid& bird = flock.boids[0];
    bird.position = c.bird;
    bird.simulate(0.1f);
    expectNear(bird.velocity, c.velocity, 1e-4f);
  }
}

// A scripted run: a flock comes down in the descending mode and its birds
// land; a truck driving past sends the sitting birds up again.
TEST_F(Wildlife, ADescendingFlockLandsAndBurstsUpWhenATruckPasses) {
  CBoidGroup& flock = gAILife.groups[0];
  seedRandomNumbers(1234);
  flock.setup();
  flock.drawn = 1;
  flock.mode = kFlockDescend;
  flock.modeTime = 1000.0f;
  // Step until a bird sits with time to spare, then bring the truck over it.
  const CBoid* sitting = nullptr;
  int landings = 0;
  for (int frame = 0; frame < 30 * 120 && !sitting; ++frame) {
    int before[kBoidsPerGroup];
    for (int i = 0; i < kBoidsPerGroup; ++i) before[i] = flock.boids[i].landed;
    flock.simulate(1.0f / 30.0f);
    for (int i = 0; i < kBoidsPerGroup; ++i) {
      const CBoid& bird = flock.boids[i];
      landings += bird.landed && !before[i];
      if (bird.landed) {
        EXPECT_LE(bird.groundTime, 12.0f);
      }
      if (bird.landed && bird.groundTime > 0.5f) sitting = &bird;
    }
  }
  ASSERT_NE(sitting, nullptr) << landings << " landings";
  truckData.bvel = CVector(0, 0, 40);  // reach 80 ft
  truck().wPos = sitting->position + CVector(20, 0, 0);
  flock.simulate(1.0f / 30.0f);
  EXPECT_EQ(sitting->landed, 0);
  EXPECT_GT(sitting->velocity.y, 0.0f);
}

// ---------------------------------------------------------------- wings

TEST_F(Wildlife, WingsBeatInLevelFlightAndHoldInADive) {
  gAILife.birdModel = squareModel(1.0f, 0.0f, 8).release();
  struct Case {
    const char* name;
    CVector velocity;
    float altitude;
    float phaseChange;
  };
  const float t = 0.01f;
  const Case cases[] = {
      {"level", CVector(0, 0, 20), 30.0f, 2.0f * 8 * t},  // climbing band, a = 0
      {"dive", CVector(0, -20, 5), 30.0f, 0.0f},          // pitch well below: glides
      // Low: a = 1 - altitude / 7 with the altitude after the move (3.5 - 0.2).
      {"dive low", CVector(0, -20, 5), 3.5f, (2.0f + 10.0f * (1.0f - 3.3f / 7.0f)) * 8 * t},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBoidGroup& flock = quietFlock();
    CBoid& bird = flock.boids[0];
    bird.position.y = c.altitude;
    flock.target.y = c.altitude;
    bird.velocity = c.velocity;
    flock.simData->wvel = c.velocity;
    bird.flapUp = 1;
    bird.flapPhase = 2.0f;
    bird.simulate(t);
    EXPECT_NEAR(bird.flapPhase - 2.0f, c.phaseChange, 1e-3f);
  }
}

// ---------------------------------------------------------------- drawing

class WildlifeDraw : public WorldDrawTest {
 protected:
  WildlifeDraw() {
    checkpointCount = 3;
    gAILife.birdModel = squareModel(1.0f, 0.0f, 8).release();
    for (CBoidGroup& flock : gAILife.groups) {
      flock.drawn = 0;
      for (CBoid& bird : flock.boids) {
        bird = CBoid();
        bird.position = CVector(0, 0, -100);  // behind the camera
      }
    }
  }
  ~WildlifeDraw() override {
    gAILife.releaseModel();
    checkpointCount = 0;
  }
};

TEST_F(WildlifeDraw, NearBirdsInViewAreDrawnFarOnesAreNot) {
  CBoid* birds = gAILife.groups[0].boids;
  birds[0].position = CVector(0, 0, 50);   // 3 / 50 x 240: 14 pixels
  birds[1].position = CVector(0, 0, 400);  // 1.8 pixels: too small
  birds[2].position = CVector(0, 0, 60);
  gAILife.draw();
  EXPECT_EQ(gDrawnLists.size(), 2u);
  for (const CBoidGroup& flock : gAILife.groups) EXPECT_EQ(flock.drawn, 1);
}

// A bird just across the world's edge from the camera is drawn beside it.
TEST_F(WildlifeDraw, ABirdAcrossTheWorldsEdgeFromTheCameraIsDrawn) {
  CMini3D::setCameraPosition(CVector(8185, 30, 100));
  CMini3D::setCameraMatrix(CVector(0, 3.14159265f / 2.0f, 0));  // looking along +x
  for (CBoidGroup& flock : gAILife.groups)
    for (CBoid& bird : flock.boids) bird.position = CVector(8000, 30, 100);  // behind the camera
  struct Case {
    const char* what;
    float x;  // 5 to 12 ft ahead of the camera
  };
  for (const Case& c : {Case{"across the edge", 5.0f}, Case{"drifted beyond the far edge", 8197.0f},
                        Case{"on the camera's side", 8190.0f}}) {
    SCOPED_TRACE(c.what);
    gAILife.groups[0].boids[0].position = CVector(c.x, 30, 100);
    gDrawnLists.clear();
    gAILife.draw();
    EXPECT_EQ(gDrawnLists.size(), 1u);
  }
}

TEST_F(WildlifeDraw, NothingOnALevelWithTwoCheckpointsOrWithWildlifeOff) {
  gAILife.groups[0].boids[0].position = CVector(0, 0, 50);
  checkpointCount = 2;
  gAILife.draw();
  EXPECT_TRUE(gDrawnLists.empty());
  checkpointCount = 3;
  gAILife.setEnabled(0);
  gAILife.draw();
  EXPECT_TRUE(gDrawnLists.empty());
  gAILife.setEnabled(1);
  gAILife.draw();
  EXPECT_EQ(gDrawnLists.size(), 1u);
}

TEST(WildlifeSetup, ASecondSetupWithTheModelStillLoadedIsFatal) {
  EXPECT_EXIT(
      {
        gAILife.birdModel = new C3DModel();
        gAILife.setup();
      },
      testing::ExitedWithCode(1), "CAILife::setup - Bird model already allocated\n\nFile: ailife\nLine: 1248");
}

}  // namespace
