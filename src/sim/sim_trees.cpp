/*
 * Takes knocked trees out of their terrain mesh, sways them and gives them back once upright. A
 * knock fills a slot in list.trees and appends its pointer to treeList; the mesh then stores that
 * list position in place of kStandingTree. The mesh entry and the list position must always change
 * together, because the next knock of the same tree finds its slot through the mesh. The per-frame
 * pass sways each listed tree and releases those that have come to rest.
 */
#include "sim/sim_trees.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/dir_matrix.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"
#include "sim/simulation.h"

namespace {

constexpr float kHeadingStep = 0.0245437f;  // radians per heading unit (2 pi / 256)
constexpr int32_t kKnockLife = 327680;      // 5 s in 1/65536 s

void setTreeSlot(const SSimTree& tree, int position) {
  gGround->setMeshTreeSlot(tree.meshRow, tree.meshColumn, tree.treeIndex, position);
}

}  // namespace

void addSimTree(SSimList& list, CBox* treeBox, CVehicle* vehicle) {
  const CTreeCollisionBox* box = boxCast<CTreeCollisionBox>(treeBox);
  if (!box) FATAL_ERROR_IN(kSimErrorFile, "Invalid object pointer");
  if (!vehicle) FATAL_ERROR_IN(kSimErrorFile, "Invalid Vehicle pointer");
  if (list.treeCount >= kMaxSimTrees) FATAL_ERROR_IN(kSimErrorFile, "Too many tree objects");
  const CVector knockVelocity = vehicle->simData->wvel;

  const int linked = gGround->getMeshTreeSlot(box->meshRow, box->meshColumn, box->treeIndex);
  // The tree is already listed: its base position, angles and tilt stay, so the new lean starts
  // from the present one.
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
  if (!tree) FATAL_ERROR_IN(kSimErrorFile, "No free slots");
  tree->inUse = 1;
  tree->meshColumn = box->meshColumn;
  tree->meshRow = box->meshRow;
  tree->treeIndex = box->treeIndex;
  const STreeGrid& grid = gGround->getMeshTreeGrid(box->meshRow, box->meshColumn);
  const CVector stored = grid.positions[box->treeIndex];
  tree->biasY = gGround->getTreeBase(box->treeIndex);
  tree->groundHeight = groundHeightAt(stored.z, stored.x);
  // Measured from the stored height, before biasY is added: how far the ground lies above the
  // stored point.
  tree->pivotHeight = tree->groundHeight - stored.y;
  tree->position = stored;
  tree->position.y = stored.y + tree->biasY;
  tree->basePosition = tree->position;
  // A stored heading of 64 gives about 1.5708 radians, a quarter turn.
  tree->angles = CVector(0.0f, float(grid.headings[box->treeIndex]) * kHeadingStep, 0.0f);
  tree->life = kKnockLife;
  tree->knockVelocity = knockVelocity;
  tree->state = 1;
  // Without scrape points the width counts as 0, which lets the tree lean the furthest.
  tree->halfWidth = box->props && box->props->scrapePoints ? box->props->scrapePoints[2].x : 0.0f;

  list.treeList[list.treeCount] = tree;
  // Must come before the count grows: the old count is the position just filled.
  setTreeSlot(*tree, list.treeCount);
  list.treeCount += 1;
}

SSimTree* getSimTree(SSimList& list, int i) {
  if (i < 0 || i >= list.treeCount) FATAL_ERROR_IN(kSimErrorFile, "Invalid index");
  return list.treeList[i];
}

void releaseSimTree(SSimList& list, int i) {
  SSimTree* tree = getSimTree(list, i);
  tree->inUse = 0;
  setTreeSlot(*tree, kStandingTree);
  // Releasing position 1 of 4 moves entries 2 and 3 to 1 and 2. Only pointers move; the slots stay
  // where they are.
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

namespace {

constexpr float kFullLeanSpeed = 44.0f;  // ft/s of knock for the full lean
constexpr float kStiffWidth = 3.0f;      // half-width at which a tree no longer leans
constexpr float kFullLean = 0.174533f;   // 10 degrees
constexpr float kLeanRate = 7.0f;        // 1/s, taking up the lean
constexpr float kSpringRate = 3.0f;      // 1/s, springing back
constexpr float kUpright = 0.0174533f;   // 1 degree

// previous moved towards goal at rate over dt; the goal itself when rate x dt reaches 1.
float approachTilt(float goal, float rate, float previous, float dt) {
  // A larger step would overshoot: from 10 degrees towards 0 at rate 3, a dt of 0.5 would give -5.
  return rate * dt < 1.0f && rate > 0.0f ? previous + (goal - previous) * rate * dt : goal;
}

}  // namespace

int swaySimTree(SSimList& list, SSimTree* tree) {
  const float s = std::min(tree->knockVelocity.length() / kFullLeanSpeed, 1.0f);
  const float w = std::min(tree->halfWidth / kStiffWidth, 1.0f);
  float target = 0.0f, rate = kSpringRate;
  if (tree->state == 1) {
    // A knock at 22 ft/s on a half-width of 1.5 gives 10 x 0.5 x 0.5 = 2.5 degrees.
    target = kFullLean * s * (1.0f - w);
    rate = kLeanRate;
    // The lean is aimed for in one update per knock; from the next one the target is 0.
    tree->state = 2;
  }
  tree->tilt = approachTilt(target, rate, tree->tilt, list.dt);
  const float heading = vectorToAngles(tree->knockVelocity).y;
  // Splits the tilt between the tree's own axes, so that it follows the knock whatever way the
  // tree faces: equal headings put it all in x, a quarter turn between them all in z.
  const float a = tree->angles.y - heading;
  tree->angles.x = std::cos(a) * tree->tilt;
  tree->angles.z = std::sin(a) * tree->tilt;
  CMatrix r;
  r.setAngles(tree->angles);
  const CVector pivot = r.multiply(CVector(0.0f, tree->pivotHeight, 0.0f));
  // Worked from basePosition each time, so offsets do not add up over the frames. With no tilt the
  // pivot is (0, pivotHeight, 0) and the offset is zero.
  tree->position = tree->basePosition + CVector(pivot.x, tree->pivotHeight - pivot.y, pivot.z);
  return tree->state == 2 && tree->tilt < kUpright ? 1 : 0;
}

void updateSimTrees(SSimList& list) {
  int i = 0;
  while (i < list.treeCount) {
    SSimTree* tree = list.treeList[i];
    tree->life -= gFrameTime;
    // After a release, i stays: the following tree has moved into this position and still needs
    // its update.
    if (swaySimTree(list, tree)) releaseSimTree(list, i);
    else i += 1;
  }
}
