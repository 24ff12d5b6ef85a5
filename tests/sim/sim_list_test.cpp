// The sim list of a frame: the vehicles, then the objects within their
// reach, the tree collision boxes and the trains (CSituation::buildSimList).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/env_light.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {


class SimList : public ::testing::Test {
 protected:
  SimList() {
    gGround->init();
    detailLevel = 2;
  }
  ~SimList() override {
    gWorldActive = 0;
    raceStartTime = 0.0f;
    gReplayState = 0;
    gFrameTime = 0;
    gEnvLight.count = 0;
    CleanSituation::clear();
    gGround->kill();
  }

  // Places n vehicles at the given x (z 0), each of reach radius 2.
  static void placeVehicles(int n, float x = 0.0f) {
    gSituation.vehicleCount = n;
    for (int i = 0; i < n; ++i) {
      gSituation.vehicles[i].wPos = CVector(x + 100.0f * float(i), 0.0f, 0.0f);
      gSituation.vehicles[i].props->boundRadius = 2.0f;
    }
  }

  CleanSituation clean;
};

TEST_F(SimList, TheSimListTakesVehiclesThenObjectsWithinReach) {
  placeVehicles(2, 1000.0f);  // vehicles at x 1000 and 1100
  // reach = 10 + 3 + 2 = 15 on x and on z; y is not compared.
  struct Case {
    CVector position;
    bool listed;
    const char* why;
  };
  const Case cases[] = {
      {{1015, 0, 15}, true, "exactly at the reach on x and z"},
      {{1015.01f, 0, 0}, false, "just beyond on x"},
      {{1000, 0, -15.01f}, false, "just beyond on z"},
      {{1000, 500, 0}, true, "far above"},
      {{1090, 0, 0}, true, "near the second vehicle"},
  };
  for (const Case& c : cases) addBox<CCollide>("CCollide", c.position, 3.0f);
  gSituation.buildPhysicsCandidates();
  gSituation.buildSimList();
  ASSERT_GE(gSimList.count, 2);
  EXPECT_EQ(gSimList.entries[0].kind, kSimKindVehicle);
  EXPECT_EQ(gSimList.entries[0].object, &gSituation.vehicles[0]);
  EXPECT_EQ(gSimList.entries[1].object, &gSituation.vehicles[1]);
  std::set<CBox*> listed;
  for (int i = 2; i < gSimList.count; ++i) {
    EXPECT_EQ(gSimList.entries[i].kind, kSimKindObject);
    listed.insert(gSimList.entries[i].object);
  }
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(cases[i].why);
    CBox* object = gSituation.boxes[i];
    EXPECT_EQ(listed.count(object) == 1, cases[i].listed);
    EXPECT_EQ(object->simData != gBoxProperties.idleRecord(), cases[i].listed);
  }
}

TEST_F(SimList, ARestingObjectOutOfReachGivesItsRecordBack) {
  placeVehicles(1);
  auto* crate = addBox<CCollide>("CCollide", CVector(5, 0, 0), 1.0f);
  crate->isDynamic = 1;
  gSituation.buildPhysicsCandidates();
  gSituation.buildSimList();
  simDataStruct* own = crate->simData;
  ASSERT_NE(own, gBoxProperties.idleRecord());
  own->wvel = CVector(0.05f, 0, 0.05f);  // squared speed 0.005: resting
  own->rates = CVector(1, 1, 1);
  crate->wPos = CVector(500, 0, 0);
  gSituation.buildSimList();
  EXPECT_EQ(crate->simData, gBoxProperties.idleRecord());
  EXPECT_EQ(gSimList.count, 1);
  // Back in reach it gets a cleared record.
  crate->wPos = CVector(5, 0, 0);
  gSituation.buildSimList();
  ASSERT_NE(crate->simData, gBoxProperties.idleRecord());
  EXPECT_EQ(crate->simData->rates, CVector());
  // A moving dynamic object stays listed however far it is.
  crate->simData->wvel = CVector(0.1f, 0, 0.1f);  // squared speed 0.02
  crate->wPos = CVector(4000, 0, 4000);
  gSituation.buildSimList();
  EXPECT_EQ(gSimList.count, 2);
}

TEST_F(SimList, VehiclesAreWrappedIntoTheWorldFirst) {
  placeVehicles(3);
  gSituation.vehicles[0].wPos = CVector(-0.5f, 3, 8192.5f);
  gSituation.vehicles[1].wPos = CVector(-20000.0f, 0, 1e30f);
  gSituation.vehicles[2].wPos = CVector(NAN, 0, 100);
  gSituation.buildSimList();
  EXPECT_EQ(gSituation.vehicles[0].wPos, CVector(8191.5f, 3, 0.5f));
  EXPECT_NEAR(gSituation.vehicles[1].wPos.x, 4576.0f, 1e-3f);  // -20000 + 3 x 8192
  EXPECT_GE(gSituation.vehicles[1].wPos.z, 0.0f);
  EXPECT_LT(gSituation.vehicles[1].wPos.z, 8192.0f);
  EXPECT_EQ(gSituation.vehicles[2].wPos.x, 0.0f);
}

TEST_F(SimList, ObjectsAcrossTheWorldsEdgeAreWithinReachTheShortWayRound) {
  // The world wraps at 8192 ft; reach = 10 + 3 + 2 = 15 on x and on z.
  placeVehicles(1);
  gSituation.vehicles[0].wPos = CVector(2.0f, 0.0f, 8190.0f);
  struct Case {
    CVector position;
    bool listed;
    const char* why;
  };
  const Case cases[] = {
      {{8189, 0, 8190}, true, "5 ft away across x = 0"},
      {{2, 0, 3}, true, "5 ft away across z = 8192"},
      {{8180, 0, 5}, true, "across both edges, 14 and 7 ft"},
      {{8178.99f, 0, 8190}, false, "15.01 ft away across x = 0"},
      {{4098, 0, 8190}, false, "half a world away"},
  };
  for (const Case& c : cases) addBox<CCollide>("CCollide", c.position, 3.0f);
  gSituation.buildPhysicsCandidates();
  gSituation.buildSimList();
  std::set<CBox*> listed;
  for (int i = 1; i < gSimList.count; ++i) listed.insert(gSimList.entries[i].object);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(cases[i].why);
    EXPECT_EQ(listed.count(gSituation.boxes[i]) == 1, cases[i].listed);
  }
}

TEST_F(SimList, AFullListKeepsTheVehiclesAndTheNearestObjectsAndSaysSo) {
  // Ten vehicles 100 ft apart and 133 objects within their reach: object i
  // stands i / 10 x 0.1 ft from vehicle i % 10, so the five placed last are
  // the farthest. The list has room for 128 of them.
  placeVehicles(10);
  constexpr int kObjects = 133;
  for (int i = 0; i < kObjects; ++i)
    addBox<CCollide>("CCollide", CVector(float(i % 10) * 100.0f + float(i / 10) * 0.1f, 0, 0), 1.0f);
  // One of those left off had a record of its own (it moved last frame):
  // the record goes back, as for an object out of reach.
  CBox* farthest = gSituation.boxes[kObjects - 1];
  gSituation.buildPhysicsCandidates();
  farthest->simData = gBoxProperties.allocSimData(0);
  testing::internal::CaptureStderr();
  gSituation.buildSimList();
  gSituation.buildSimList();  // the same crowd again: said once
  const std::string said = testing::internal::GetCapturedStderr();

  ASSERT_EQ(gSimList.count, kMaxSimObjects);
  for (int v = 0; v < 10; ++v) EXPECT_EQ(gSimList.entries[v].object, &gSituation.vehicles[v]) << v;
  std::set<CBox*> listed;
  for (int i = 10; i < gSimList.count; ++i) listed.insert(gSimList.entries[i].object);
  for (int i = 0; i < kObjects; ++i) {
    SCOPED_TRACE(i);
    const bool kept = i < 128;
    CBox* object = gSituation.boxes[i];
    EXPECT_EQ(listed.count(object) == 1, kept);
    EXPECT_EQ(object->simData != gBoxProperties.idleRecord(), kept);
  }
  // Listed in their own order.
  EXPECT_EQ(gSimList.entries[10].object, gSituation.boxes[0]);
  EXPECT_EQ(gSimList.entries[137].object, gSituation.boxes[127]);
  EXPECT_NE(said.find("the sim list is full: 5 objects left off this frame"), std::string::npos) << said;
  EXPECT_EQ(said.find("left off", said.find("left off") + 1), std::string::npos) << said;

  // When the crowd thins the list takes everyone again.
  gSituation.boxes[0]->wPos = CVector(5000, 0, 5000);
  gSituation.boxes[1]->wPos = CVector(5000, 0, 5000);
  gSituation.boxes[2]->wPos = CVector(5000, 0, 5000);
  gSituation.boxes[3]->wPos = CVector(5000, 0, 5000);
  gSituation.boxes[4]->wPos = CVector(5000, 0, 5000);
  testing::internal::CaptureStderr();
  gSituation.buildSimList();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("has room again"), std::string::npos);
  EXPECT_EQ(gSimList.count, kMaxSimObjects);
  EXPECT_NE(farthest->simData, gBoxProperties.idleRecord());
  gSituation.buildSimList();  // (the next test starts with room)
}

TEST_F(SimList, AnObjectsEqualDistanceToTheCutGoesByListOrder) {
  // 128 places left for 130 objects, all 1 ft from their vehicle: the first 128 in list order.
  placeVehicles(10);
  for (int i = 0; i < 130; ++i) addBox<CCollide>("CCollide", CVector(float(i % 10) * 100.0f + 1.0f, 0, 0), 1.0f);
  gSituation.buildPhysicsCandidates();
  testing::internal::CaptureStderr();
  gSituation.buildSimList();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(gSimList.count, kMaxSimObjects);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(gSimList.entries[10 + i].object, gSituation.boxes[i]) << i;
  for (int i = 0; i < 130; ++i) {
    gSituation.boxes[i]->wPos = CVector(5000, 0, 5000);
  }
  testing::internal::CaptureStderr();
  gSituation.buildSimList();
  testing::internal::GetCapturedStderr();
}

TEST_F(SimList, TrainsRunOnlyInARunningLiveRace) {
  setCorners([](int, int) { return 3200; }, 3);  // flat ground 100 feet up
  auto* train = addBox<CTrain>("CTrain", CVector(100, 50, 8190));
  train->trainVelocity = CVector(40, 0, 20);
  train->props->size = CVector(10, 12, 30);
  gSituation.trains[gSituation.trainCount++] = train;
  gFrameTime = 16384;  // a quarter of a second
  struct Case {
    int active;
    float start;
    int replay;
    bool moves;
  };
  const Case cases[] = {
      {1, 1.0f, 0, true}, {0, 1.0f, 0, false}, {1, 0.0f, 0, false}, {1, 1.0f, 1, false}, {1, 1.0f, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.active << " " << c.start << " " << c.replay);
    train->wPos = CVector(100, 50, 8190);
    gWorldActive = c.active;
    raceStartTime = c.start;
    gReplayState = c.replay;
    gSituation.version = 3;
    gSituation.buildSimList();
    EXPECT_EQ(train->wPos, c.moves ? CVector(110, 50, 3) : CVector(100, 50, 8190));  // z wraps past 8192
  }
  // An older situation keeps its trains on the ground: height + half the train's height.
  gSituation.version = 2;
  gWorldActive = 1;
  raceStartTime = 1.0f;
  gReplayState = 0;
  gSituation.buildSimList();
  EXPECT_FLOAT_EQ(train->wPos.y, 106.0f);
  EXPECT_EQ(gSimList.count, 0);  // trains are not simulated
}

}  // namespace
