// The ray test against a world object's collision box: a line through an
// origin along a unit direction, both in the object's body axes, is tested
// against the six faces of the box spanned by the object's scrape points 1 to
// 8, and one crossed face is chosen as the contact face by the caller's rule.
//
// The corners are read face by face (a corner table that is not a perfect
// cuboid is tested with exactly the corners each face names):
//   1 x-y-z+   2 x+y-z+   3 x-y+z+   4 x+y+z+
//   5 x-y+z-   6 x+y+z-   7 x-y-z-   8 x+y-z-
// A crossing point must lie strictly inside the face's rectangle (an edge is
// outside); the whole line counts, whatever the sign of the distance. A line
// meets a box in at most two faces, so no face is tested once two crossings
// are counted.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"

constexpr float kRayFarDistance = 999999.0f;  // best distance before any face is chosen

// The state of one ray, reset by the caller before the ray (the crossing
// count may be carried on to a second test of the same ray).
struct SBoxRay {
  int32_t crossings = 0;                  // faces crossed so far
  float bestDistance = kRayFarDistance;   // distance to the chosen face
  CVector normal;                         // the chosen face's normal, zero while none is chosen
  float depth = -9999.0f;                 // the entering rule's penetration of the end point

  void reset() { *this = SBoxRay(); }
};

extern SBoxRay gBoxRay;  // the ray of the collision code, part of the shared work state

enum class EFaceRule {
  // A face the ray enters through ahead of the origin (distance above 0, at
  // most the best): its outward normal, and the depth of the end point past
  // the face, measured inwards (positive inside the box).
  kEntering,
  // The nearest face in either direction (|distance| at most the best): its
  // inward normal.
  kNearest,
  // As kNearest, but the normal is kept only when, turned by `levelTurn`
  // into the vehicle's axes, its vertical part exceeds 0.5 in size; a nearer
  // steep face thus hides a farther level one.
  kNearestLevel,
};

enum class EAxisOrder {
  kYZX,  // bottom, top, front, back, left, right (body points, object corners)
  kXYZ,  // left, right, bottom, top, front, back (tyres)
};

// The ray test. corners is the object's scrape point list (points 1..8 are
// read); endPoint is the point whose ray this is (the entering rule measures
// its depth); levelTurn is needed by kNearestLevel only. Ties go to the later
// face in the order.
void boxRayTest(const CVector* corners, const CVector& origin, const CVector& direction, const CVector& endPoint,
                EFaceRule rule, EAxisOrder order, SBoxRay& ray, const CMatrix* levelTurn = nullptr);

// The penetration of q past the face whose inward normal is given (body
// axes): positive when q lies beyond the face plane inside the box. The first
// non-zero component of the normal, x then y then z, picks the face; a zero
// normal gives -9999.
float faceDepth(const CVector* corners, const CVector& inwardNormal, const CVector& q);
