// The tree meshes of the terrain: which trees stand in each 512-foot mesh and
// the knocked-tree slot each one is linked to.
#include "foundation/system/fatal_error.h"
#include "world/ground.h"

STreeGrid gTreeGrids[kTreeMeshes][kTreeMeshes];
float gTreeBiasY[kTreeKinds] = {-28.0f, -28.0f, -28.0f, -28.0f};

namespace {

STreeGrid& meshAt(int mz, int mx) {
  if (mz < 0 || mz >= kTreeMeshes || mx < 0 || mx >= kTreeMeshes) FATAL_ERROR("Invalid mesh index");
  return gTreeGrids[mz][mx];
}

int checkedTree(const STreeGrid& grid, int index) {
  if (index < 0 || index >= grid.count || index >= kMaxMeshTrees) FATAL_ERROR("Invalid list index");
  return index;
}

}  // namespace

STreeGrid& CGround::getMeshTreeGrid(int mz, int mx) { return meshAt(mz, mx); }

int CGround::getMeshTreeSlot(int mz, int mx, int index) const {
  const STreeGrid& grid = meshAt(mz, mx);
  return grid.simSlots[checkedTree(grid, index)];
}

void CGround::setMeshTreeSlot(int mz, int mx, int index, int slot) {
  STreeGrid& grid = meshAt(mz, mx);
  grid.simSlots[checkedTree(grid, index)] = uint8_t(slot);
}

float CGround::getTreeBase(int kind) const { return gTreeBiasY[kind & (kTreeKinds - 1)]; }
