// The display list: which world objects and vehicles are drawn this frame,
// in which order and how faded.
//
// Static scenery is sorted once per level into a 32 x 32 grid of 256-foot
// cells, so that a frame visits only the cells around the camera; moving
// objects and trains are tested every frame. Each candidate goes through its
// own addToDisplayList (slot 2), which calls add: add culls by distance,
// projected size and the view volume, records a fade and a copy of the 3D
// front end's transform, and keeps at most 400 entries. The list is then
// sorted far to near, trees and models with alpha parts last, and drawn.
// One global list exists; each drawn view runs build, sort and draw.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "render/mini3d.h"

class CBox;

constexpr int kDisplayListSize = 400;
constexpr int kDisplayGridSize = 32;            // cells each way
constexpr float kDisplayCellSize = 256.0f;      // feet
constexpr int kMaxMovingObjects = 3000;
constexpr float kAlphaSortOffset = -10000.0f;   // per tree or alpha part: drawn after the rest

// Results of add.
enum : int { kDisplayOutside = 0, kDisplayAdded = 1, kDisplayRejected = 2 };

// One object of this frame's list.
struct SDisplayEntry {
  CBox* object;
  float depth;              // sort key: camera depth plus reach, less the alpha offsets
  int32_t clip;             // 1 when the box reaches over the near plane: drawn with clipping
  SViewTransform transform; // the 3D front end's transform when the object was added
  float fade;               // 0 .. 1
};

class CDisplayList {
 public:
  // At level set-up: static objects into the grid, moving ones and trains
  // into the moving list.
  void buildGrid();
  // Starts a frame: empties the list and takes the camera and view range.
  void beginFrame();
  // Per drawn view, in this order.
  void build();
  void sort();
  void draw();
  // Culls the object at its drawPosition and enters it: kDisplayAdded,
  // kDisplayOutside (out of the view volume) or kDisplayRejected (too far,
  // too small, or the list full).
  int add(CBox* object);
  // The index of the object's entry (first in entry order), or -1; when
  // found the 3D front end's clipping follows the entry's clip flag.
  int findEntry(const CBox* object);
  // Removes an object that leaves the situation from the grid and the
  // moving list; a list that holds it this frame is emptied.
  void forget(const CBox* object);

  int32_t count = 0;
  SDisplayEntry* order[kDisplayListSize] = {};
  SDisplayEntry entries[kDisplayListSize] = {};
  // The entry being drawn: the draw operations of boxes and vehicles read these.
  const SViewTransform* currentTransform = nullptr;
  float currentFade = 1.0f;

  // Static objects: the head of each cell's chain (through gridNext).
  CBox* grid[kDisplayGridSize][kDisplayGridSize] = {};
  int32_t movingCount = 0;
  CBox* movingObjects[kMaxMovingObjects] = {};

  // This frame's camera and ranges (feet).
  CVector camera;
  float viewRange = 0.0f;
  float viewRangeSquared = 0.0f;
  float fogEnd = 0.0f;
  float fadeEnd = 0.0f;
};

extern CDisplayList gDisplayList;
