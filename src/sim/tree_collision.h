// The collision boxes of the terrain's trees. Trees are not world objects,
// yet vehicles must hit them: every frame proxy objects of class
// CTreeCollisionBox are placed at the trunks of the trees near each vehicle
// and the sim list takes them in, so that the crash passes treat them like any
// other object. Each of the four tree kinds has a trunk box derived once from
// its model when the terrain loads its trees.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CSituation;
class CTreeCollisionBox;
class CVehicle;

constexpr int kTreeCollisionBoxes = 128;  // boxes placed in one frame at most
constexpr int kTreeScrapePoints = 9;

// The trunk shape of a tree kind.
struct STreeShape {
  CVector minCorner, maxCorner;  // relative to the box centre
  CVector centreOffset;          // from the tree's base point to the box centre
  float radius;
  CVector scrape[kTreeScrapePoints];
};

// Derives the four shapes from the terrain's tree models (after they load).
void buildTreeCollisionShapes();
// Step 4 of the sim list: no box in use, then boxes for the trees within
// reach of each vehicle in index order (the short way round the world's
// edge), until 128 are placed; the sim list then takes in the boxes in use.
void placeTreeCollisionBoxes(CSituation& situation);
// Places the boxes for one mesh's trees near one vehicle.
void addTreeCollisionBoxes(CVehicle* vehicle, int treeCount, const CVector* positions, const uint8_t* headings,
                           int meshIndex);
// The trunk box corners and the centre offset of tree kind (kind & 3); the winch anchors to them.
void getTreeBoxCorners(CSituation* situation, int kind, CVector* outMin, CVector* outMax);
void getTreeBoxCentre(CSituation* situation, int kind, CVector* outCentre);

const STreeShape& treeShape(int kind);
float maxTreeRadius();
// The boxes in use this frame and box i of the pool.
int treeCollisionBoxesInUse();
CTreeCollisionBox* treeCollisionBox(int i);
