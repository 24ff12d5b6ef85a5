#include "sim/sim_trees.h"

#include "foundation/system/fatal_error.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

constexpr float kHeadingStep = 0.0245437f;  // radians per heading unit (2 pi / 256)
constexpr int32_t kKnockLife = 327680;      // 5 s in 1/65536 s

void setTreeSlot(const SSimTree& tree, int position) {
  gGround->setMeshTreeSlot(tree.meshRow, tree.meshColumn, tree.treeIndex, position);
}

}  // namespace

void addSimTree(SSimList& list, CBox* treeBox, CVehicle* vehicle) {
  const CTreeCollisionBox* box = boxCast<CTreeCollisionBox>(treeBox);
  if (!box) FATAL_ERROR("Invalid object pointer");
  if (!vehicle) FATAL_ERROR("Invalid Vehicle pointer");
  if (list.treeCount >= kMaxSimTrees) FATAL_ERROR("Too many tree objects");
  const CVector knockVelocity = vehicle->simData->wvel;

  const int linked = gGround->getMeshTreeSlot(box->meshRow, box->meshColumn, box->treeIndex);
  if (linked != kStandingTree) {
    SSimTree* tree = getSimTree(list, linked);
    tree->state = 1;
    tree->knockVelocity = knockVelocity;
    return;
  }

  SSimTree* tree = nullptr;
  for (SSimTree& slot : list.trees)
    if (slot.inUse == 0) {
      tree = &slot;
      break;
    }
  if (!tree) FATAL_ERROR("No free slots");
  tree->inUse = 1;
  tree->meshColumn = box->meshColumn;
  tree->meshRow = box->meshRow;
  tree->treeIndex = box->treeIndex;
  const STreeGrid& grid = gGround->getMeshTreeGrid(box->meshRow, box->meshColumn);
  const CVector stored = grid.positions[box->treeIndex];
  tree->biasY = gGround->getTreeBase(box->treeIndex);
  tree->groundHeight = groundHeightAt(stored.z, stored.x);
  tree->pivotHeight = tree->groundHeight - stored.y;
  tree->position = stored;
  tree->position.y = stored.y + tree->biasY;
  tree->basePosition = tree->position;
  tree->angles = CVector(0.0f, float(grid.headings[box->treeIndex]) * kHeadingStep, 0.0f);
  tree->life = kKnockLife;
  tree->knockVelocity = knockVelocity;
  tree->state = 1;
  tree->halfWidth = box->props && box->props->scrapePoints ? box->props->scrapePoints[2].x : 0.0f;

  list.treeList[list.treeCount] = tree;
  setTreeSlot(*tree, list.treeCount);
  list.treeCount += 1;
}

SSimTree* getSimTree(SSimList& list, int i) {
  if (i < 0 || i >= list.treeCount) FATAL_ERROR("Invalid index");
  return list.treeList[i];
}

void releaseSimTree(SSimList& list, int i) {
  SSimTree* tree = getSimTree(list, i);
  tree->inUse = 0;
  setTreeSlot(*tree, kStandingTree);
  for (int j = i + 1; j < list.treeCount; ++j) {
    list.treeList[j - 1] = list.treeList[j];
    setTreeSlot(*list.treeList[j - 1], j - 1);
  }
  list.treeCount -= 1;
  list.treeList[list.treeCount] = nullptr;
}

void resetSimTrees(SSimList& list) {
  list.treeCount = 0;
  for (SSimTree& slot : list.trees) slot.inUse = 0;
}

// The knocked trees keep the pose of their knock until their sway is built on
// this pass.
void updateSimTrees(SSimList&) {}
