// Axis-aligned bounding boxes and the moving-point test.
#pragma once

#include "foundation/math/vector.h"

// The value of "no box" and of "no contact".
constexpr float kBoxFar = 1e37f;

// Six floats: min x, min y, min z, max x, max y, max z. A new box is empty.
struct SBoundingBox {
  CVector min{kBoxFar, kBoxFar, kBoxFar};
  CVector max{-kBoxFar, -kBoxFar, -kBoxFar};
};
static_assert(sizeof(SBoundingBox) == 24, "SBoundingBox is six packed floats");

// Fraction f of delta at which the point start + f·delta first touches the
// box: 0 when start is inside, kBoxFar when it does not touch it within the
// step. When normal is given it receives the outward normal of the face hit
// (for a start inside: the reversed, normalised motion). Callers treat a
// result outside [0, 1] as no contact.
float intersectSegmentBox(const SBoundingBox& box, const CVector& start, const CVector& delta,
                          CVector* normal);

void setEmptyBox(SBoundingBox& box);                        // every min 1e37, every max -1e37
bool isBoxEmpty(const SBoundingBox& box);                   // min > max on any axis
void extendBoxByPoint(SBoundingBox& box, const CVector& p); // grown to hold p
void unionBoxes(SBoundingBox& box, const SBoundingBox& other);
// min = max = points[0], then each further point extends the box (count >= 1).
void boxFromPoints(SBoundingBox& box, int count, const CVector* points);
// Corner i: bit 0 selects max x, bit 1 max y, bit 2 max z.
CVector getBoxCorner(const SBoundingBox& box, int i);
// Swaps min and max on each axis where min > max.
void sortBoxCorners(SBoundingBox& box);
// False when the boxes are apart on some axis; touching boxes overlap.
bool boxesOverlap(const SBoundingBox& a, const SBoundingBox& b);
CVector clampPointToBox(const SBoundingBox& box, const CVector& p);
bool boxTouchesSphere(const SBoundingBox& box, const CVector& centre, float radius);
// Distance from the origin to the farthest corner.
float boxOriginRadius(const SBoundingBox& box);
// Half the length of the diagonal.
float boxHalfDiagonal(const SBoundingBox& box);
