// The settings of the terrain's vegetation (trees and scrub), one set per
// level from its vegetation file, and the trees drawn as models this frame.
// The terrain (ground.h) keeps them; the scene reads, writes, generates and
// draws them (scene/tree_draw.cpp).
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "world/ground.h"

constexpr int kTreeModelNameSize = 256;   // near model names: at most 255 characters
constexpr int kMaxDrawnTrees = 1000;      // trees drawn as models in one frame
constexpr int kVegetationFileVersion = 6; // the version the writer writes
constexpr int kMaxFileTrees = 25;         // trees of a mesh kept from a vegetation file

// Tree and scrub settings (the kinds' base offsets are gTreeBiasY, the far
// tree texture gFarTreeTextureName, the scrub texture gScrubTextureName).
struct STreeSettings {
  char modelNames[kTreeKinds][kTreeModelNameSize];
  float sizeX[kTreeKinds];   // width: the model is scaled to it in x and z
  float sizeY[kTreeKinds];   // height of the model
  int32_t maxTrees;          // placement attempts of generateTrees
  float treeLine;            // no tree is generated at or above this height
  float minDist2[3];         // squared spacing by vegetation level 3, 2, 1 (dense, medium, sparse)
  int32_t whackTrees;        // kept with the file
  float vegMinSize[kTreeKinds], vegMaxSize[kTreeKinds], vegBias[kTreeKinds];  // scrub kinds
  float vegiColorMin, vegiColorMax;  // tree brightness range
  float scrubColor;
};
extern STreeSettings gTreeSettings;
// The settings of a level without a vegetation file read yet.
void resetTreeSettings();
// Frees the four tree models (the terrain's kill).
void freeTreeModels();

// One tree drawn as a model this frame.
struct SDrawnTree {
  CVector position;  // stored position with the kind's base offset added
  float opacity;     // 0..1
  int32_t kind;
  uint8_t heading;   // 1/256 of a turn
  uint8_t simSlot;   // knocked-tree slot, kStandingTree while it stands
};
