#include "world/situation.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "race/game_message.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "sim/simulation.h"
#include "sound/sfx.h"
#include "support/math_expect.h"
#include "ui/base_ui.h"
#include "world/env_light.h"
#include "world_test_support.h"

namespace {

using ::testing::ExitedWithCode;

class Situation : public ::testing::Test {
 protected:
  Situation() {
    gGround->init();
    gRace.init();
    detailLevel = 2;
  }
  ~Situation() override {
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

TEST_F(Situation, TheSimListTakesVehiclesThenObjectsWithinReach) {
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

TEST_F(Situation, ARestingObjectOutOfReachGivesItsRecordBack) {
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

TEST_F(Situation, VehiclesAreWrappedIntoTheWorldFirst) {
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

TEST_F(Situation, TheSimListHoldsAHundredAndThirtyEight) {
  placeVehicles(10);
  for (int i = 0; i < 128; ++i) addBox<CCollide>("CCollide", CVector(float(i % 10) * 100.0f, 0, 0));
  gSituation.buildPhysicsCandidates();
  gSituation.buildSimList();
  EXPECT_EQ(gSimList.count, 138);
  addBox<CCollide>("CCollide", CVector(0, 0, 0));
  gSituation.buildPhysicsCandidates();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(gSituation.buildSimList(), ExitedWithCode(1), "CSituation::addToSimList - Too many sim objects");
}

TEST_F(Situation, TrainsRunOnlyInARunningLiveRace) {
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

TEST_F(Situation, TheTreasureIsCollectedOnceWithinTenFeet) {
  placeVehicles(1);
  gPlayerVehicle = &gSituation.vehicles[0];
  copyText(gSituation.fileName, sizeof gSituation.fileName, "canyon.sit");
  auto* chest = addBox<CTreasure>("CTreasure", CVector(0, 6, 8.01f));  // 10.0006 feet away
  gSituation.treasure = chest;
  gRace.setMyMoney(0, 1000);
  gGameMessages.clear();
  gSituation.updateObjects(0.1f);
  EXPECT_EQ(gSituation.treasure, chest);
  chest->wPos = CVector(0, 6, 7.99f);
  seedRandomNumbers(77);
  const int expected = 100 + randomNumber() % 2401;
  seedRandomNumbers(77);
  gSituation.updateObjects(0.1f);
  EXPECT_EQ(gSituation.treasure, nullptr);
  EXPECT_EQ(chest->wPos, CVector());
  EXPECT_EQ(gRace.getMyMoney(0), 1000 + expected);
  EXPECT_TRUE(gRace.getMyTreasureFound(0, "CANYON.SIT"));
  ASSERT_EQ(gGameMessages.getCount(), 1);
  EXPECT_EQ(gGameMessages.getMessage(0)->type, 1u);
  EXPECT_NE(std::string(gGameMessages.getMessage(0)->text).find(std::to_string(expected)), std::string::npos);
  EXPECT_STREQ(lastStartedSfx().name, "cash1.wav");
  EXPECT_EQ(lastStartedSfx().options.volume, 2.0f);
  EXPECT_EQ(lastStartedSfx().options.flags, 1);
  // Once: the vehicle at the origin finds nothing more.
  gPlayerVehicle->wPos = CVector();
  gSituation.updateObjects(0.1f);
  EXPECT_EQ(gRace.getMyMoney(0), 1000 + expected);
}

TEST_F(Situation, ObjectsAreFoundByNameWithoutRegardToCase) {
  addBox<CGroundBox>("CGroundBox", CVector());
  auto* gate = addBox<CCollisionBox>("CCollisionBox", CVector());
  copyText(gate->name, sizeof gate->name, "Gate1");
  EXPECT_EQ(gSituation.findObjectByName("GATE1"), gate);
  EXPECT_EQ(gSituation.findObjectByName("gate"), nullptr);
}

TEST_F(Situation, TheHeightHelperTakesZFirst) {
  setCorners([](int x, int z) { return 32 * x + 3200 * (z & 1); }, 1);
  EXPECT_EQ(groundHeightAt(100, 200), gGround->groundHeight(CVector(200, 0, 100)));
  EXPECT_EQ(terrainHeightAt(100, 200), groundHeightAt(100, 200));
  EXPECT_NE(groundHeightAt(100, 200), groundHeightAt(200, 100));
  EXPECT_EQ(groundNormalAt(40, 70), gGround->groundNormal(CVector(70, 0, 40)));
}

TEST_F(Situation, DerivedListsSelectTheirObjects) {
  auto model = squareModel(1, 1, 3);
  auto* rock = addBox<CCollide>("CCollide", CVector());
  auto* bush = addBox<CCollide>("CCollide", CVector());
  bush->collisionType = 1;
  addBox<CTree>("CTree", CVector());
  addBox<CNonCollide>("CNonCollide", CVector());
  addBox<CCheckpoint>("CCheckpoint", CVector());
  addBox<CTriggerBox>("CTriggerBox", CVector());
  auto* far = addBox<CGroundBox>("CGroundBox", CVector());
  far->priority = 3;
  auto* crate = addBox<CCollisionBox>("CCollisionBox", CVector());
  crate->mass = 2.0f;
  auto* lid = addBox<CCollisionBox>("CCollisionBox", CVector());
  lid->parent = crate;
  auto* mill = addBox<CNonCollideFacing>("CNonCollideFacing", CVector());
  mill->props->model = model.get();
  mill->castShadowOnMe = 1;

  gSituation.buildPhysicsCandidates();
  gSituation.buildChildLists();
  gSituation.buildLinkRoots();
  gSituation.buildAnimatedObjects();
  gSituation.buildSelfShadowingObjects();
  ASSERT_EQ(gSituation.physicsCandidateCount, 3);
  EXPECT_EQ(gSituation.physicsCandidates[0], rock);
  EXPECT_EQ(gSituation.physicsCandidates[1], crate);
  EXPECT_EQ(gSituation.physicsCandidates[2], lid);
  ASSERT_EQ(gSituation.linkRootCount, 1);
  EXPECT_EQ(gSituation.linkRoots[0], crate);
  ASSERT_EQ(gSituation.animatedObjectCount, 1);
  EXPECT_EQ(gSituation.animatedObjects[0], mill);
  ASSERT_EQ(gSituation.selfShadowingCount, 1);
  EXPECT_EQ(gSituation.selfShadowingObjects[0], mill);
  // A list with nothing in it has no array.
  mill->castShadowOnMe = 0;
  gSituation.buildSelfShadowingObjects();
  EXPECT_EQ(gSituation.selfShadowingCount, 0);
  EXPECT_EQ(gSituation.selfShadowingObjects, nullptr);
  mill->props->model = nullptr;
}

TEST_F(Situation, TheCollisionGridKeepsStaticModelledObjectsInFileOrder) {
  auto model = squareModel(1, 1);
  auto place = [&](const CVector& p, int type = 2) {
    auto* o = addBox<CCollide>("CCollide", p);
    o->props->model = model.get();
    o->collisionType = type;
    return o;
  };
  CCollide* a = place(CVector(300, 0, 600));
  CCollide* b = place(CVector(500, 0, 700));  // same cell (1, 2) as a
  place(CVector(300, 0, 600), 0);              // no collision type
  CCollide* moving = place(CVector(300, 0, 600));
  moving->mass = 1.0f;
  CCollide* edge = place(CVector(8100, 0, 10));  // cell (31, 0)
  CCollide* outside = place(CVector(-10, 0, 8200));  // wrapped: cell (31, 0)
  gSituation.buildCollisionGrid();
  EXPECT_EQ(gSituation.collisionGrid[2][1], a);
  EXPECT_EQ(a->collisionNext, b);
  EXPECT_EQ(b->collisionNext, nullptr);
  EXPECT_EQ(gSituation.collisionGrid[0][31], edge);
  EXPECT_EQ(edge->collisionNext, outside);

  // The query wraps: from (10, 10) the rows and columns -2..2 are 30, 31, 0, 1, 2.
  gSituation.findNearCollisionObjects(CVector(10, 0, 10));
  ASSERT_EQ(gSituation.nearCollisionCount, 4);
  EXPECT_EQ(gSituation.nearCollisionObjects[0], edge);
  EXPECT_EQ(gSituation.nearCollisionObjects[1], outside);
  EXPECT_EQ(gSituation.nearCollisionObjects[2], a);
  gSituation.findNearCollisionObjects(CVector(-7900, 0, 500));  // x 292: columns -1..3
  EXPECT_EQ(gSituation.nearCollisionCount, 4);
  gSituation.findNearCollisionObjects(CVector(4000, 0, 4000));
  EXPECT_EQ(gSituation.nearCollisionCount, 0);

  // A second query from the same cell after the grid changed sees the
  // change: an object removed, then one more in the grid.
  gSituation.findNearCollisionObjects(CVector(300, 0, 600));
  EXPECT_EQ(gSituation.nearCollisionCount, 4);  // a, b, edge and outside
  gSituation.removeObjectByPointer(b);
  gSituation.findNearCollisionObjects(CVector(310, 0, 610));
  ASSERT_EQ(gSituation.nearCollisionCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(gSituation.nearCollisionObjects[i], b);
  CCollide* late = place(CVector(320, 0, 620));
  gSituation.buildCollisionGrid();
  gSituation.findNearCollisionObjects(CVector(310, 0, 610));
  ASSERT_EQ(gSituation.nearCollisionCount, 4);
  EXPECT_EQ(gSituation.nearCollisionObjects[3], late);
  for (auto& row : gSituation.collisionGrid)
    for (CCollide*& head : row) head = nullptr;
}

TEST_F(Situation, TheNearQueryStopsAtAHundredAndTwentyEight) {
  auto model = squareModel(1, 1);
  for (int i = 0; i < 129; ++i) {
    auto* o = addBox<CCollide>("CCollide", CVector(float(i % 5) * 256.0f + 10.0f, 0, 10));
    o->props->model = model.get();
    o->collisionType = 2;
  }
  gSituation.buildCollisionGrid();
  // 26, 26, 26, 26 and 25 objects in columns 0 to 4.
  gSituation.findNearCollisionObjects(CVector(260, 0, 10));  // columns 31..3
  EXPECT_EQ(gSituation.nearCollisionCount, 104);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(gSituation.findNearCollisionObjects(CVector(520, 0, 10)), ExitedWithCode(1),
              "Too many complex collision objects");
  for (auto& row : gSituation.collisionGrid)
    for (CCollide*& head : row) head = nullptr;
}

TEST_F(Situation, AParentTakesEightChildrenAndWarnsAboutMore) {
  auto* parent = addBox<CCollide>("CCollide", CVector());
  parent->mass = 5.0f;
  for (int i = 0; i < 9; ++i) addBox<CCollide>("CCollide", CVector(float(i), 0, 0))->parent = parent;
  gEnvLight.count = 1;
  gEnvLight.lights[0].parent = parent;
  testing::internal::CaptureStderr();
  gSituation.buildChildLists();
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find("Too many child boxes"), std::string::npos);
  EXPECT_EQ(parent->childBoxCount, 8);
  EXPECT_EQ(parent->childBoxes[7], gSituation.boxes[8]);
  EXPECT_EQ(parent->childLightCount, 1);
  EXPECT_EQ(parent->childLights[0], &gEnvLight.lights[0]);
  gEnvLight.lights[0].parent = nullptr;
}

TEST_F(Situation, LinkedObjectsFollowTheirRootsAndTrains) {
  auto* crane = addBox<CCollide>("CCollide", CVector(100, 0, 100));
  crane->mass = 4.0f;
  auto* hook = addBox<CCollide>("CCollide", CVector(100, 20, 110));
  hook->parent = crane;
  auto* train = addBox<CTrain>("CTrain", CVector(500, 0, 500));
  auto* wagon = addBox<CCollide>("CCollide", CVector(500, 0, 470));
  wagon->parent = train;
  gSituation.trains[gSituation.trainCount++] = train;
  for (int i = 0; i < gSituation.boxCount; ++i)
    if (auto* l = boxCast<CLinkableBox>(gSituation.boxes[i])) l->computeLinkOffset();
  gSituation.buildChildLists();
  gSituation.buildLinkRoots();
  crane->wPos = CVector(200, 0, 100);
  train->wPos = CVector(500, 0, 600);
  gSituation.updateLinkedObjects();
  expectNear(hook->wPos, CVector(200, 20, 110), 1e-3f);
  expectNear(wagon->wPos, CVector(500, 0, 570), 1e-3f);
}

TEST_F(Situation, TrainsKnowWhetherOthersRunCloseAheadOrBehind) {
  auto* a = addBox<CTrain>("CTrain", CVector(0, 0, 0));
  auto* b = addBox<CTrain>("CTrain", CVector(0, 0, 100));   // ahead of a, within 120 feet
  auto* c = addBox<CTrain>("CTrain", CVector(0, 0, 250));   // alone
  for (CTrain* t : {a, b, c}) {
    t->trainVelocity = CVector(0, 0, 30);
    gSituation.trains[gSituation.trainCount++] = t;
  }
  gSituation.setTrainDirections();
  EXPECT_EQ(a->trainFlags, 2);  // something ahead
  EXPECT_EQ(b->trainFlags, 1);  // something behind
  EXPECT_EQ(c->trainFlags, 3);
}

TEST_F(Situation, WheelRecordsKeepTheirContactWhileTheWorldRuns) {
  placeVehicles(1);
  gPlayerVehicle = &gSituation.vehicles[0];
  struct Case {
    float heli;
    int inUse;
    int active;
    bool kept;
  };
  const Case cases[] = {{0, 1, 1, true}, {2.5f, 1, 1, false}, {0, 0, 1, false}, {0, 1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heli << " " << c.inUse << " " << c.active);
    SWheelRecord record;
    record.display[0] = CVector(1, 1, 1);
    record.display[1] = CVector(2, 2, 2);
    record.inUse = c.inUse;
    gPlayerVehicle->heliTimer = c.heli;
    gWorldActive = c.active;
    CSituation::wheelRecordUpdate(&gSituation.vehicles[0], &record);
    EXPECT_EQ(record.display[0], c.kept ? CVector(2, 2, 2) : CVector());
  }
}

TEST_F(Situation, ResettingForgetsTheLevelsGatesGridAndObjects) {
  auto model = squareModel(1, 1);
  auto* gate = addBox<CCheckpoint>("CCheckpoint", CVector(10, 0, 10));
  auto* rock = addBox<CCollide>("CCollide", CVector(10, 0, 10));
  rock->props->model = model.get();
  rock->collisionType = 2;
  gSituation.checkpoints[0] = *gate;
  gSituation.checkpoints[0].props->scrapePoints = gSituation.checkpoints[0].props->scrape;
  checkpointCount = 1;
  gSituation.buildCollisionGrid();
  gSituation.buildPhysicsCandidates();
  gSituation.findNearCollisionObjects(CVector(10, 0, 10));
  ASSERT_EQ(gSituation.nearCollisionCount, 1);

  gSituation.reset(1);  // the objects stay
  EXPECT_EQ(gSituation.boxCount, 2);
  EXPECT_EQ(checkpointCount, 1);
  gSituation.reset(0);
  EXPECT_EQ(gSituation.boxCount, 0);
  EXPECT_EQ(gSituation.boxes[0], nullptr);
  EXPECT_EQ(checkpointCount, 0);
  EXPECT_EQ(gSituation.physicsCandidates, nullptr);
  EXPECT_EQ(gSituation.nearCollisionCount, 0);
  gSituation.findNearCollisionObjects(CVector(10, 0, 10));
  EXPECT_EQ(gSituation.nearCollisionCount, 0);
  EXPECT_EQ(gBoxProperties.anonymousCount, 0);
}

TEST_F(Situation, RemovingAnObjectRenumbersTheRestAndDropsItsReferences) {
  auto* a = addBox<CCheckpoint>("CCheckpoint", CVector());
  auto* b = addBox<CCheckpoint>("CCheckpoint", CVector());
  auto* c = addBox<CCollide>("CCollide", CVector());
  c->parent = b;
  gSituation.checkpoints[0] = *a;
  gSituation.checkpoints[1] = *b;
  for (int i = 0; i < 2; ++i) gSituation.checkpoints[i].props->scrapePoints = gSituation.checkpoints[i].props->scrape;
  checkpointCount = 2;
  gSituation.buildPhysicsCandidates();
  gSituation.removeObject(0);
  EXPECT_EQ(gSituation.boxCount, 2);
  EXPECT_EQ(gSituation.boxes[0], b);
  EXPECT_EQ(b->objectIndex, 0);
  EXPECT_EQ(c->objectIndex, 1);
  EXPECT_EQ(checkpointCount, 1);
  EXPECT_EQ(gSituation.checkpoints[0].objectIndex, 0);
  gSituation.removeObjectByPointer(b);
  EXPECT_EQ(c->parent, nullptr);
  EXPECT_EQ(checkpointCount, 0);
  EXPECT_EQ(gSituation.physicsCandidateCount, 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(gSituation.removeObject(5), ExitedWithCode(1), "Invalid object index!");
  CCollide stranger(1);
  EXPECT_EXIT(gSituation.removeObjectByPointer(&stranger), ExitedWithCode(1), "Invalid object pointer!");
}

}  // namespace
