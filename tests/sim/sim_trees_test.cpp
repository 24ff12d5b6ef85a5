#include "sim/sim_trees.h"

#include <gtest/gtest.h>

#include <memory>

#include "sim_test_support.h"
#include "support/math_expect.h"

namespace {

using ::testing::ExitedWithCode;

constexpr int kRow = 3, kColumn = 5;  // the mesh of the test trees

class KnockedTrees : public SimScene {
 protected:
  KnockedTrees() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    STreeGrid& grid = gGround->getMeshTreeGrid(kRow, kColumn);
    grid = STreeGrid{};
    grid.count = 6;
    for (int i = 0; i < grid.count; ++i) {
      grid.positions[i] = CVector(2560.0f + 10.0f * float(i), 95.0f + float(i), 1536.0f + 5.0f * float(i));
      grid.headings[i] = uint8_t(32 * i);
      grid.simSlots[i] = kStandingTree;
    }
    for (int i = 0; i < 6; ++i) {
      boxes[i] = std::make_unique<CTreeCollisionBox>(1);
      boxes[i]->meshRow = kRow;
      boxes[i]->meshColumn = kColumn;
      boxes[i]->treeIndex = i;
      boxes[i]->props->scrape[2] = CVector(0.5f + float(i), 0, 0);
    }
    vehicle.simData->wvel = CVector(30, 0, 40);
  }
  ~KnockedTrees() override {
    gGround->getMeshTreeGrid(kRow, kColumn) = STreeGrid{};
    for (float& bias : gTreeBiasY) bias = -28.0f;
  }
  void knock(int tree, const CVector& velocity = CVector(30, 0, 40)) {
    vehicle.simData->wvel = velocity;
    addSimTree(gSimList, boxes[tree].get(), &vehicle);
  }
  static int slotOf(int tree) { return gGround->getMeshTreeSlot(kRow, kColumn, tree); }
  static int indexOf(const SSimTree* slot) { return int(slot - gSimList.trees); }

  std::unique_ptr<CTreeCollisionBox> boxes[6];
  CVehicle vehicle;
};

TEST_F(KnockedTrees, AKnockTakesTheFirstFreeSlotAndTheTreesPlace) {
  gTreeBiasY[1] = -20.0f;
  gSimList.trees[1].tilt = 0.0f;
  knock(0);
  knock(1, CVector(-3, 1, 2));
  ASSERT_EQ(gSimList.treeCount, 2);
  const SSimTree& tree = *getSimTree(gSimList, 1);
  EXPECT_EQ(indexOf(&tree), 1);
  EXPECT_EQ(tree.inUse, 1);
  EXPECT_EQ(tree.meshRow, kRow);
  EXPECT_EQ(tree.meshColumn, kColumn);
  EXPECT_EQ(tree.treeIndex, 1);
  // Drawn at its stored position raised by its kind's base offset.
  EXPECT_EQ(tree.position, CVector(2570.0f, 96.0f - 20.0f, 1541.0f));
  EXPECT_EQ(tree.basePosition, tree.position);
  EXPECT_EQ(tree.biasY, -20.0f);
  EXPECT_EQ(tree.groundHeight, kFlatHeight);
  EXPECT_EQ(tree.pivotHeight, kFlatHeight - 96.0f);
  EXPECT_FLOAT_EQ(tree.angles.y, 32.0f * 0.0245437f);
  EXPECT_EQ(tree.angles.x, 0.0f);
  EXPECT_EQ(tree.angles.z, 0.0f);
  EXPECT_EQ(tree.knockVelocity, CVector(-3, 1, 2));
  EXPECT_EQ(tree.life, 327680);
  EXPECT_EQ(tree.state, 1);
  EXPECT_EQ(tree.halfWidth, 1.5f);
  EXPECT_EQ(getSimTree(gSimList, 0)->biasY, -28.0f);
  EXPECT_EQ(slotOf(0), 0);
  EXPECT_EQ(slotOf(1), 1);
  EXPECT_EQ(slotOf(2), kStandingTree);
}

TEST_F(KnockedTrees, KnockingAKnockedTreeOnlyRenewsItsState) {
  knock(0);
  SSimTree* tree = getSimTree(gSimList, 0);
  tree->state = 2;
  tree->tilt = 0.1f;
  tree->position.x += 3.0f;
  const SSimTree before = *tree;
  knock(0, CVector(0, 0, -60));
  EXPECT_EQ(gSimList.treeCount, 1);
  EXPECT_EQ(tree->state, 1);
  EXPECT_EQ(tree->knockVelocity, CVector(0, 0, -60));
  EXPECT_EQ(tree->position, before.position);
  EXPECT_EQ(tree->tilt, before.tilt);
  EXPECT_EQ(tree->life, before.life);
}

TEST_F(KnockedTrees, ReleasingATreeClosesTheGapAndTheSlotBytesFollow) {
  knock(0);
  knock(1);
  knock(2);
  SSimTree* second = getSimTree(gSimList, 1);
  SSimTree* third = getSimTree(gSimList, 2);
  releaseSimTree(gSimList, 0);
  ASSERT_EQ(gSimList.treeCount, 2);
  EXPECT_EQ(gSimList.trees[0].inUse, 0);
  EXPECT_EQ(slotOf(0), kStandingTree);
  EXPECT_EQ(getSimTree(gSimList, 0), second);
  EXPECT_EQ(getSimTree(gSimList, 1), third);
  EXPECT_EQ(slotOf(1), 0);
  EXPECT_EQ(slotOf(2), 1);
  // A new knock of the third tree renews the slot now at position 1.
  third->state = 2;
  knock(2, CVector(1, 2, 3));
  EXPECT_EQ(gSimList.treeCount, 2);
  EXPECT_EQ(third->state, 1);
  EXPECT_EQ(third->knockVelocity, CVector(1, 2, 3));
  // The freed slot is the first free one again; its old lean stays.
  gSimList.trees[0].tilt = 0.5f;
  knock(4);
  ASSERT_EQ(gSimList.treeCount, 3);
  EXPECT_EQ(getSimTree(gSimList, 2), &gSimList.trees[0]);
  EXPECT_EQ(gSimList.trees[0].treeIndex, 4);
  EXPECT_EQ(gSimList.trees[0].tilt, 0.5f);
  EXPECT_EQ(slotOf(4), 2);
  // Releasing the middle entry moves only the one after it.
  releaseSimTree(gSimList, 1);
  EXPECT_EQ(getSimTree(gSimList, 0), second);
  EXPECT_EQ(getSimTree(gSimList, 1), &gSimList.trees[0]);
  EXPECT_EQ(slotOf(1), 0);
  EXPECT_EQ(slotOf(2), kStandingTree);
  EXPECT_EQ(slotOf(4), 1);
}

TEST_F(KnockedTrees, BeforeARaceEverySlotIsFree) {
  knock(0);
  knock(3);
  resetSimTrees(gSimList);
  EXPECT_EQ(gSimList.treeCount, 0);
  for (const SSimTree& slot : gSimList.trees) EXPECT_EQ(slot.inUse, 0);
  EXPECT_EXIT(getSimTree(gSimList, 0), ExitedWithCode(1), "Invalid index");
}

TEST_F(KnockedTrees, BadKnocksAndIndicesEndTheProgram) {
  knock(0);
  CCollide notATree(1);
  EXPECT_EXIT(addSimTree(gSimList, &notATree, &vehicle), ExitedWithCode(1), "Invalid object pointer");
  EXPECT_EXIT(addSimTree(gSimList, nullptr, &vehicle), ExitedWithCode(1), "Invalid object pointer");
  EXPECT_EXIT(addSimTree(gSimList, boxes[1].get(), nullptr), ExitedWithCode(1), "Invalid Vehicle pointer");
  for (int i : {-1, 1, 200}) {
    SCOPED_TRACE(i);
    EXPECT_EXIT(getSimTree(gSimList, i), ExitedWithCode(1), "Invalid index");
    EXPECT_EXIT(releaseSimTree(gSimList, i), ExitedWithCode(1), "Invalid index");
  }
  // Every slot taken though the list is short: no free slot.
  for (SSimTree& slot : gSimList.trees) slot.inUse = 1;
  EXPECT_EXIT(knock(2), ExitedWithCode(1), "No free slots");
  // With 128 active trees even a knock of one of them is fatal.
  gSimList.treeCount = kMaxSimTrees;
  EXPECT_EXIT(knock(0), ExitedWithCode(1), "Too many tree objects");
}

TEST_F(KnockedTrees, TheTreeMeshesCheckTheirIndices) {
  EXPECT_EQ(gGround->getMeshCount(), 16);
  EXPECT_EQ(gGround->getTreeBase(5), gTreeBiasY[1]);
  for (int row : {-1, 16}) EXPECT_EXIT(gGround->getMeshTreeGrid(row, 0), ExitedWithCode(1), "Invalid mesh index");
  EXPECT_EXIT(gGround->getMeshTreeSlot(0, 16, 0), ExitedWithCode(1), "Invalid mesh index");
  EXPECT_EXIT(gGround->getMeshTreeSlot(kRow, kColumn, 6), ExitedWithCode(1), "Invalid list index");
  EXPECT_EXIT(gGround->setMeshTreeSlot(kRow, kColumn, -1, 0), ExitedWithCode(1), "Invalid list index");
}

}  // namespace

namespace {

constexpr float kFullLean = 0.174533f;  // 10 degrees

class SwayingTrees : public KnockedTrees {
 protected:
  SwayingTrees() { gSimList.dt = 0.1f; }
  ~SwayingTrees() override {
    gSimList.dt = 0.0f;
    gFrameTime = 0;
  }
  // A knocked tree of the given half-width, struck at the given velocity.
  SSimTree* knocked(int tree, float halfWidth, const CVector& velocity) {
    knock(tree, velocity);
    SSimTree* slot = getSimTree(gSimList, gSimList.treeCount - 1);
    slot->halfWidth = halfWidth;
    slot->tilt = 0.0f;  // a reused slot keeps the lean it had
    return slot;
  }
};

TEST_F(SwayingTrees, AKnockLeansTheTreeTowardsItsTargetAtItsRate) {
  struct Case {
    float speed, halfWidth, dt, expected;
  };
  // Target: 10 degrees x min(speed / 44, 1) x (1 - min(halfWidth / 3, 1)); the
  // first update takes rate 7 x dt of it, or all of it when that reaches 1.
  const Case cases[] = {{44.0f, 0.0f, 0.1f, 0.7f * kFullLean},
                        {88.0f, 0.0f, 0.1f, 0.7f * kFullLean},
                        {22.0f, 0.0f, 0.1f, 0.7f * kFullLean * 0.5f},
                        {44.0f, 1.5f, 0.1f, 0.7f * kFullLean * 0.5f},
                        {44.0f, 0.0f, 0.2f, kFullLean},
                        {44.0f, 0.0f, 1.0f / 7.0f, kFullLean}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " ft/s, half-width " << c.halfWidth << ", dt " << c.dt);
    resetSimTrees(gSimList);
    for (int i = 0; i < 6; ++i) gGround->setMeshTreeSlot(kRow, kColumn, i, kStandingTree);
    gSimList.dt = c.dt;
    SSimTree* tree = knocked(0, c.halfWidth, CVector(c.speed, 0, 0));
    tree->tilt = 0.0f;
    EXPECT_EQ(swaySimTree(gSimList, tree), 0);
    EXPECT_NEAR(tree->tilt, c.expected, 1e-6f);
    EXPECT_EQ(tree->state, 2);
  }
}

TEST_F(SwayingTrees, TheLeanSplitsByTheKnocksHeadingAndMovesTheTreeAboutItsPivot) {
  SSimTree* tree = knocked(0, 0.0f, CVector(0, 0, 44));  // a knock along +z: heading 0
  tree->tilt = 0.0f;
  tree->angles.y = 0.0f;
  tree->pivotHeight = -10.0f;
  swaySimTree(gSimList, tree);
  const float lean = 0.7f * kFullLean;
  // Heading difference 0: all of the lean goes to pitch.
  EXPECT_NEAR(tree->angles.x, lean, 1e-6f);
  EXPECT_NEAR(tree->angles.z, 0.0f, 1e-6f);
  // Turned about the point 10 ft below the stored base, it sits as R x (0, -10, 0) says.
  CMatrix r;
  r.setAngles(tree->angles);
  const CVector pivot = r.multiply(CVector(0, -10, 0));
  expectNear(tree->position, tree->basePosition + CVector(pivot.x, -10.0f - pivot.y, pivot.z), 1e-4f);
  // A quarter turn between the tree and the knock moves the lean to bank.
  tree->state = 1;
  tree->tilt = 0.0f;
  tree->angles = CVector(0, 3.14159265f / 2.0f, 0);
  swaySimTree(gSimList, tree);
  EXPECT_NEAR(tree->angles.x, 0.0f, 1e-6f);
  EXPECT_NEAR(tree->angles.z, lean, 1e-6f);
}

TEST_F(SwayingTrees, ATreeSpringsBackAndIsReleasedOnceUnderOneDegree) {
  SSimTree* tree = knocked(0, 0.0f, CVector(44, 0, 0));
  tree->tilt = 0.0f;
  gFrameTime = 6553;  // a tenth of a second
  const int32_t life = tree->life;
  updateSimTrees(gSimList);
  EXPECT_EQ(tree->life, life - 6553);
  ASSERT_EQ(gSimList.treeCount, 1);
  float last = tree->tilt;
  int updates = 1;
  // Rate 3 over 0.1 s keeps 0.7 of the lean each update.
  while (gSimList.treeCount == 1 && updates < 100) {
    updateSimTrees(gSimList);
    ++updates;
    if (gSimList.treeCount == 1) {
      EXPECT_NEAR(tree->tilt, last * 0.7f, 1e-6f);
      EXPECT_GE(tree->tilt, 0.0174533f);
      last = tree->tilt;
    }
  }
  EXPECT_EQ(gSimList.treeCount, 0);
  EXPECT_EQ(slotOf(0), kStandingTree);
  // 7 degrees x 0.7^k first drops under one degree at k = 6 (0.82 degrees).
  EXPECT_EQ(updates, 7);
}

TEST_F(SwayingTrees, AWideTrunkDoesNotLeanAndIsReleasedAtOnce) {
  knocked(0, 3.0f, CVector(60, 0, 0));
  knocked(1, 0.0f, CVector(60, 0, 0));
  knocked(2, 5.0f, CVector(60, 0, 0));
  SSimTree* thin = getSimTree(gSimList, 1);
  thin->tilt = 0.0f;
  updateSimTrees(gSimList);
  // Both wide trees go; the thin one that moved into the first place is not skipped.
  ASSERT_EQ(gSimList.treeCount, 1);
  EXPECT_EQ(getSimTree(gSimList, 0), thin);
  EXPECT_EQ(thin->state, 2);
  EXPECT_NEAR(thin->tilt, 0.7f * kFullLean, 1e-6f);
  EXPECT_EQ(slotOf(0), kStandingTree);
  EXPECT_EQ(slotOf(1), 0);
  EXPECT_EQ(slotOf(2), kStandingTree);
}

}  // namespace
