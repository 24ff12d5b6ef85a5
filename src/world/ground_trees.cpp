// The terrain's trees as the world keeps them: a grid of 16 x 16 meshes of
// up to 100 trees each, the tree settings, the four tree models and the
// access to each mesh's trees and their knocked-tree slots. A tree's kind is
// its index in its mesh modulo 4. The vegetation file, the generation, the
// set-up and the tree draw are the scene's (scene/tree_draw.cpp).
#include <cmath>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/model_3d.h"
#include "world/ground.h"
#include "world/vegetation.h"

STreeGrid gTreeGrids[kTreeMeshes][kTreeMeshes];
float gTreeBiasY[kTreeKinds] = {-28.0f, -28.0f, -28.0f, -28.0f};
STreeSettings gTreeSettings;

namespace {

constexpr float kMeshSize = 512.0f;

C3DModel gTreeModels[kTreeKinds];

// The accessors that take mesh indices get their mesh through this check, z first and then x, so a
// bad pair ends in a fatal error instead of touching memory outside the grid.
STreeGrid& meshAt(int mz, int mx) {
  if (mz < 0 || mz >= kTreeMeshes || mx < 0 || mx >= kTreeMeshes)
    FATAL_ERROR_IN(kGroundErrorFile, "Invalid mesh index");
  return gTreeGrids[mz][mx];
}

int checkedTree(const STreeGrid& grid, int index) {
  // The capacity is tested besides the count, so even a count above kMaxMeshTrees cannot let a
  // larger index through.
  if (index < 0 || index >= grid.count || index >= kMaxMeshTrees)
    FATAL_ERROR_IN(kGroundErrorFile, "Invalid list index");
  return index;
}

STreeSettings defaultSettings() {
  STreeSettings s{};
  for (int k = 0; k < kTreeKinds; ++k) {
    copyText(s.modelNames[k], sizeof s.modelNames[k], "deftree.smf");
    s.sizeX[k] = 80.0f;
    s.sizeY[k] = 128.0f;
    s.vegMinSize[k] = 2.0f;
    s.vegMaxSize[k] = 4.0f;
    s.vegBias[k] = 0.0f;
  }
  s.maxTrees = 20000;
  s.treeLine = 1000.0f;
  s.minDist2[0] = 400.0f;
  s.minDist2[1] = 1600.0f;
  s.minDist2[2] = 10000.0f;
  s.whackTrees = 0;
  s.vegiColorMin = 0.35f;
  s.vegiColorMax = 0.5f;
  s.scrubColor = 0.25f;
  return s;
}

// The constructor fills the settings during static initialization; gTreeSettings is defined higher
// up in the same unit, so it is already built by then.
struct SSettingsInit {
  SSettingsInit() { gTreeSettings = defaultSettings(); }
} gSettingsInit;

}  // namespace

void resetTreeSettings() {
  gTreeSettings = defaultSettings();
  for (float& b : gTreeBiasY) b = -28.0f;
  copyText(gFarTreeTextureName, sizeof gFarTreeTextureName, "deftree4.raw");
  copyText(gScrubTextureName, sizeof gScrubTextureName, "defscrub.raw");
}

// Only the parts are released. The model objects themselves are static, so pointers handed out by
// getTreeModel stay valid.
void freeTreeModels() {
  for (C3DModel& model : gTreeModels) model.freeParts();
}

// ---------------------------------------------------------------- mesh access

STreeGrid& CGround::getMeshTreeGrid(int mz, int mx) { return meshAt(mz, mx); }

int CGround::getMeshTreeSlot(int mz, int mx, int index) const {
  const STreeGrid& grid = meshAt(mz, mx);
  return grid.simSlots[checkedTree(grid, index)];
}

void CGround::setMeshTreeSlot(int mz, int mx, int index, int slot) {
  STreeGrid& grid = meshAt(mz, mx);
  // The slot is cut to its low eight bits before it is stored: 255 is kept, 256 becomes 0 and -1
  // becomes 255.
  grid.simSlots[checkedTree(grid, index)] = uint8_t(slot);
}

void CGround::getMeshIndices(const CVector& position, int* outZ, int* outX) const {
  const float fx = position.x / kMeshSize, fz = position.z / kMeshSize;
  // The range test comes before the conversion because turning a NaN or a huge float into an int
  // is undefined; such values become -1 and fail the check below. With x = 1300, fx is about 2.54
  // and the mesh index is 2.
  const int mx = std::isfinite(fx) && std::fabs(fx) < 1e6f ? int(fx) : -1;
  const int mz = std::isfinite(fz) && std::fabs(fz) < 1e6f ? int(fz) : -1;
  if (mx < 0 || mx >= kTreeMeshes || mz < 0 || mz >= kTreeMeshes)
    FATAL_ERROR_IN(kGroundErrorFile, "Invalid mesh index");
  if (outZ) *outZ = mz;
  if (outX) *outX = mx;
}

const CVector* CGround::getMeshTrees(int mz, int mx, int* outCount) {
  STreeGrid& grid = meshAt(mz, mx);
  if (outCount) *outCount = grid.count;
  // The pointer leads into the live grid, not to a copy, and only the first outCount entries are
  // trees.
  return grid.positions;
}

// The mask gives the kind modulo 4 without a range check, so a tree's index in its mesh can be
// passed as it is: index 7 gives kind 3. This works only while kTreeKinds is a power of two.
float CGround::getTreeBase(int kind) const { return gTreeBiasY[kind & (kTreeKinds - 1)]; }
float CGround::getTreeSizeX(int kind) const { return gTreeSettings.sizeX[kind & (kTreeKinds - 1)]; }
float CGround::getTreeSizeY(int kind) const { return gTreeSettings.sizeY[kind & (kTreeKinds - 1)]; }
C3DModel* CGround::getTreeModel(int kind) const { return &gTreeModels[kind & (kTreeKinds - 1)]; }
