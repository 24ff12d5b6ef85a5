#include "sim/sim_trees.h"

#include <gtest/gtest.h>

#include <memory>

#include "sim_test_support.h"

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
