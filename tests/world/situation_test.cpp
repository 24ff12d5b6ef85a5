/*
 * Checks the global situation: finding and removing objects, the lists derived from them, the
 * collision grid and its near query, linked objects, trains and resets. Tests add boxes, set their
 * fields, and then call the build methods, which sort the boxes into lists and grid cells for the
 * later queries and updates. Objects stay in the order they were added, and several checks rely on
 * that order. Since the situation, ground, lights and checkpoint count are globals shared by the
 * tests, the fixture sets up the ground first and clears up after each test.
 */
#include "world/situation.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "support/math_expect.h"
#include "ui/base_ui.h"
#include "world/env_light.h"
#include "world/world_test_support.h"

namespace {

using ::testing::ExitedWithCode;

class Situation : public ::testing::Test {
 protected:
  Situation() {
    gGround->init();
    detailLevel = 2;
  }
  ~Situation() override {
    // These globals outlive the fixture, so a value left by one test would be seen by the next. A
    // light count left above zero, for example, would give buildChildLists old lights to look at.
    gWorldActive = 0;
    gReplayState = 0;
    gFrameTime = 0;
    gEnvLight.count = 0;
    CleanSituation::clear();
    gGround->kill();
  }

  // As a member it is built before the constructor's body runs and destroyed after the
  // destructor's body.
  CleanSituation clean;
};

TEST_F(Situation, ObjectsAreFoundByNameWithoutRegardToCase) {
  addBox<CGroundBox>("CGroundBox", CVector());
  auto* gate = addBox<CCollisionBox>("CCollisionBox", CVector());
  copyText(gate->name, sizeof gate->name, "Gate1");
  EXPECT_EQ(gSituation.findObjectByName("GATE1"), gate);
  // The whole name has to match: the beginning of Gate1 is not enough.
  EXPECT_EQ(gSituation.findObjectByName("gate"), nullptr);
}

TEST_F(Situation, TheHeightHelperTakesZFirst) {
  // Heights rise by 32 raw units, one foot, per corner along x, and every odd z row lies 100 feet
  // higher. The two axes therefore differ, and swapped arguments give another height.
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
  // The bush differs from the rock only in this type, so type 1 is what keeps it out of the
  // physics candidates.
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
  // Having a parent keeps the lid from being a link root, but it remains a physics candidate.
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
  // The model belongs to this test and is gone before the fixture clears the boxes, so the pointer
  // is dropped first.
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
  // A cell is 256 feet wide, 32 to a side: x 300 / 256 gives column 1 and z 600 / 256 gives row 2.
  // The grid is indexed by row first, so this cell is collisionGrid[2][1].
  CCollide* a = place(CVector(300, 0, 600));
  CCollide* b = place(CVector(500, 0, 700));  // same cell (1, 2) as a
  place(CVector(300, 0, 600), 0);              // no collision type
  CCollide* moving = place(CVector(300, 0, 600));
  // A mass makes the object movable, and the grid takes only static ones, so it must not appear
  // between a and b.
  moving->mass = 1.0f;
  CCollide* edge = place(CVector(8100, 0, 10));  // cell (31, 0)
  // Wrapping adds or takes away 8192: x -10 becomes 8182, column 31, and z 8200 becomes 8, row 0.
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
  // Row 0 is visited before row 2, so the pair at the world's edge comes ahead of a and b.
  EXPECT_EQ(gSituation.nearCollisionObjects[0], edge);
  EXPECT_EQ(gSituation.nearCollisionObjects[1], outside);
  EXPECT_EQ(gSituation.nearCollisionObjects[2], a);
  gSituation.findNearCollisionObjects(CVector(-7900, 0, 500));  // x 292: columns -1..3
  EXPECT_EQ(gSituation.nearCollisionCount, 4);
  // Column and row 15 reach only from 13 to 17, where nothing stands.
  gSituation.findNearCollisionObjects(CVector(4000, 0, 4000));
  EXPECT_EQ(gSituation.nearCollisionCount, 0);

  // A second query from the same cell after the grid changed sees the
  // change: an object removed, then one more in the grid.
  gSituation.findNearCollisionObjects(CVector(300, 0, 600));
  EXPECT_EQ(gSituation.nearCollisionCount, 4);  // a, b, edge and outside
  gSituation.removeObjectByPointer(b);
  // This position is still in cell (1, 2), so an answer kept from the query before would show b
  // again. There is no rebuild in between: the removal itself has to take b out of its cell's
  // chain.
  gSituation.findNearCollisionObjects(CVector(310, 0, 610));
  ASSERT_EQ(gSituation.nearCollisionCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(gSituation.nearCollisionObjects[i], b);
  CCollide* late = place(CVector(320, 0, 620));
  gSituation.buildCollisionGrid();
  gSituation.findNearCollisionObjects(CVector(310, 0, 610));
  ASSERT_EQ(gSituation.nearCollisionCount, 4);
  // The rebuild keeps file order within a cell, so the newest object comes last, after edge,
  // outside and a.
  EXPECT_EQ(gSituation.nearCollisionObjects[3], late);
  // The cells hold plain pointers to this test's objects, so they are emptied before those objects
  // go away.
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
  // In this style the child process runs the test again from its start, so it builds its own
  // objects and grid before reaching the failing call.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // x 520 is column 2, so the query covers columns 0 to 4 and meets all 129 objects, one more than
  // the list takes.
  EXPECT_EXIT(gSituation.findNearCollisionObjects(CVector(520, 0, 10)), ExitedWithCode(1),
              "Too many complex collision objects");
  for (auto& row : gSituation.collisionGrid)
    for (CCollide*& head : row) head = nullptr;
}

TEST_F(Situation, AParentTakesEightChildrenAndWarnsAboutMore) {
  auto* parent = addBox<CCollide>("CCollide", CVector());
  parent->mass = 5.0f;
  // The parent is box 0 and the children are boxes 1 to 9, so the eighth child, the last one kept,
  // is box 8.
  for (int i = 0; i < 9; ++i) addBox<CCollide>("CCollide", CVector(float(i), 0, 0))->parent = parent;
  gEnvLight.count = 1;
  gEnvLight.lights[0].parent = parent;
  // The ninth child brings only a warning on stderr, not an exit, so the output is captured to be
  // checked.
  testing::internal::CaptureStderr();
  gSituation.buildChildLists();
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find("Too many child boxes"), std::string::npos);
  EXPECT_EQ(parent->childBoxCount, 8);
  EXPECT_EQ(parent->childBoxes[7], gSituation.boxes[8]);
  EXPECT_EQ(parent->childLightCount, 1);
  EXPECT_EQ(parent->childLights[0], &gEnvLight.lights[0]);
  // The light outlives the boxes in a global array, so it must not keep pointing at the parent.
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
  // Offsets have to be taken while the objects stand in their starting places. The hook is then
  // (0, 20, 10) from the crane and the wagon (0, 0, -30) from the train, and the update adds these
  // to the moved parents: z 600 - 30 puts the wagon at 570.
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
  // Bit 1 of the flags means nothing close ahead and bit 2 nothing close behind, so a train
  // running alone has 3. Here a loses bit 1 to b, and b loses bit 2 to a. The third train is 150
  // feet from b, beyond the 120-foot reach.
  gSituation.setTrainDirections();
  EXPECT_EQ(a->trainFlags, 2);  // something ahead
  EXPECT_EQ(b->trainFlags, 1);  // something behind
  EXPECT_EQ(c->trainFlags, 3);
}

// Two trains running along +x; the world is 8192 feet square and wraps, so a
// pair either side of the edge is only the short way apart.
TEST_F(Situation, TrainsAcrossTheWorldsEdgeSeeEachOtherTheShortWay) {
  struct Case {
    const char* name;
    CVector a, b;
    int flagsA, flagsB;
  };
  // Across the edge, x 8170 to 30 is 8192 - 8170 + 30 = 52 feet, the same gap as in the first
  // case. In the last case 8000 to 200 is 392 feet, out of reach, so both trains keep 3.
  const Case cases[] = {
      {"side by side", {100, 0, 100}, {152, 0, 100}, 2, 1},
      {"across the edge", {8170, 0, 100}, {30, 0, 100}, 2, 1},
      {"b across the edge behind a", {30, 0, 100}, {8170, 0, 100}, 1, 2},
      // 62 feet apart beside each other: not ahead, so each counts the other as behind
      {"side by side across the z edge", {100, 0, 8150}, {100, 0, 20}, 1, 1},
      {"out of reach across the edge", {8000, 0, 100}, {200, 0, 100}, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes of earlier cases stay in the situation, but starting the train list again keeps them
    // out of this case.
    gSituation.trainCount = 0;
    auto* a = addBox<CTrain>("CTrain", c.a);
    auto* b = addBox<CTrain>("CTrain", c.b);
    for (CTrain* t : {a, b}) {
      t->trainVelocity = CVector(10, 0, 0);
      gSituation.trains[gSituation.trainCount++] = t;
    }
    gSituation.setTrainDirections();
    EXPECT_EQ(a->trainFlags, c.flagsA);
    EXPECT_EQ(b->trainFlags, c.flagsB);
  }
}

TEST_F(Situation, ResettingForgetsTheLevelsGatesGridAndObjects) {
  auto model = squareModel(1, 1);
  auto* gate = addBox<CCheckpoint>("CCheckpoint", CVector(10, 0, 10));
  auto* rock = addBox<CCollide>("CCollide", CVector(10, 0, 10));
  rock->props->model = model.get();
  rock->collisionType = 2;
  gSituation.checkpoints[0] = *gate;
  // Points the stored checkpoint at the scrape array of its own properties, whatever the
  // assignment left there.
  gSituation.checkpoints[0].props->scrapePoints = gSituation.checkpoints[0].props->scrape;
  checkpointCount = 1;
  gSituation.buildCollisionGrid();
  gSituation.buildPhysicsCandidates();
  gSituation.findNearCollisionObjects(CVector(10, 0, 10));
  ASSERT_EQ(gSituation.nearCollisionCount, 1);

  // With 1 the boxes and checkpoints survive; with 0 they go too, along with the lists and the
  // grid built from them.
  gSituation.reset(1);  // the objects stay
  EXPECT_EQ(gSituation.boxCount, 2);
  EXPECT_EQ(checkpointCount, 1);
  gSituation.reset(0);
  EXPECT_EQ(gSituation.boxCount, 0);
  EXPECT_EQ(gSituation.boxes[0], nullptr);
  EXPECT_EQ(checkpointCount, 0);
  EXPECT_EQ(gSituation.physicsCandidates, nullptr);
  EXPECT_EQ(gSituation.nearCollisionCount, 0);
  // Asking from the same cell as before the reset shows that neither the grid nor the last answer
  // still holds the rock.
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
  // Removing box 0 moves b to index 0 and c to index 1. The checkpoint list closes up as well, so
  // its first entry is now the one made from b and must carry b's new index.
  gSituation.removeObject(0);
  EXPECT_EQ(gSituation.boxCount, 2);
  EXPECT_EQ(gSituation.boxes[0], b);
  EXPECT_EQ(b->objectIndex, 0);
  EXPECT_EQ(c->objectIndex, 1);
  EXPECT_EQ(checkpointCount, 1);
  EXPECT_EQ(gSituation.checkpoints[0].objectIndex, 0);
  gSituation.removeObjectByPointer(b);
  // The child outlives its parent, so its pointer has to be cleared when b goes.
  EXPECT_EQ(c->parent, nullptr);
  EXPECT_EQ(checkpointCount, 0);
  // Only c was ever a physics candidate, so it is still listed after both checkpoints are gone.
  EXPECT_EQ(gSituation.physicsCandidateCount, 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(gSituation.removeObject(5), ExitedWithCode(1), "Invalid object index!");
  // This object was never added to the situation, so the search for its pointer finds nothing and
  // the program exits.
  CCollide stranger(1);
  EXPECT_EXIT(gSituation.removeObjectByPointer(&stranger), ExitedWithCode(1), "Invalid object pointer!");
}

}  // namespace
