/*
 * Finds where a line crosses the six faces of a box by solving for each face's plane and checking
 * the crossing against that face's rectangle, with constant tables in place of separate code per
 * face. The choice so far lives in the ray record passed in, so a call without a reset continues
 * the earlier search. The depth helper at the end uses no ray record and needs just a normal.
 */
#include "sim/box_ray.h"

#include <cmath>

#include "world/sim_data.h"

SBoxRay gBoxRay;

namespace {

// One face: the axis it is constant on, the corner that gives its plane, the
// corners that bound its rectangle on the two other axes (low, high) and the
// sign of its outward normal along its axis.
struct SBoxFace {
  int axis;
  int planeCorner;
  int u, uLow, uHigh;
  int v, vLow, vHigh;
  float outward;
};

constexpr int kX = 0, kY = 1, kZ = 2;
// Read kBottom as y fixed at corner 1, x running from corner 1 to 2 and z from corner 7 to 1. The
// low corner must hold the smaller coordinate, or no crossing can pass the rectangle test.
constexpr SBoxFace kBottom{kY, 1, kX, 1, 2, kZ, 7, 1, -1.0f};
constexpr SBoxFace kTop{kY, 3, kX, 3, 4, kZ, 5, 3, 1.0f};
constexpr SBoxFace kFront{kZ, 1, kX, 1, 2, kY, 1, 3, 1.0f};
constexpr SBoxFace kBack{kZ, 7, kX, 7, 8, kY, 7, 5, -1.0f};
constexpr SBoxFace kLeft{kX, 1, kY, 1, 3, kZ, 7, 1, -1.0f};
constexpr SBoxFace kRight{kX, 2, kY, 2, 4, kZ, 8, 2, 1.0f};

constexpr SBoxFace kOrderYZX[6] = {kBottom, kTop, kFront, kBack, kLeft, kRight};
constexpr SBoxFace kOrderXYZ[6] = {kLeft, kRight, kBottom, kTop, kFront, kBack};

CVector axisVector(int axis, float value) {
  CVector v;
  v[axis] = value;
  return v;
}

// The depth of q past a face, inwards.
float depthPast(const CVector* corners, const SBoxFace& face, const CVector& q) {
  const float plane = corners[face.planeCorner][face.axis];
  return face.outward > 0.0f ? plane - q[face.axis] : q[face.axis] - plane;
}

}  // namespace

void boxRayTest(const CVector* corners, const CVector& origin, const CVector& direction, const CVector& endPoint,
                EFaceRule rule, EAxisOrder order, SBoxRay& ray, const CMatrix* levelTurn) {
  const SBoxFace* faces = order == EAxisOrder::kYZX ? kOrderYZX : kOrderXYZ;
  for (int f = 0; f < 6; ++f) {
    if (ray.crossings >= 2) return;
    const SBoxFace& face = faces[f];
    const float along = direction[face.axis];
    if (along == 0.0f) continue;  // parallel to the face
    // With the plane at 2, the origin at 5 and a direction component of -0.5, t is 6; a negative t
    // lies behind the origin.
    const float t = (corners[face.planeCorner][face.axis] - origin[face.axis]) / along;
    const float u = origin[face.u] + t * direction[face.u];
    const float v = origin[face.v] + t * direction[face.v];
    // Written as a negated test so that a NaN coordinate counts as a miss.
    if (!(u > corners[face.uLow][face.u] && u < corners[face.uHigh][face.u] && v > corners[face.vLow][face.v] &&
          v < corners[face.vHigh][face.v]))
      continue;
    // Counted before the rule decides, so a refused crossing still uses up one of the two.
    ray.crossings += 1;
    switch (rule) {
      case EFaceRule::kEntering:
        // Entering means moving against the face's outward normal.
        if (t > 0.0f && t <= ray.bestDistance && along * face.outward < 0.0f) {
          ray.normal = axisVector(face.axis, face.outward);
          ray.bestDistance = t;
          ray.depth = depthPast(corners, face, endPoint);
        }
        break;
      case EFaceRule::kNearest:
        if (std::fabs(t) <= ray.bestDistance) {
          ray.normal = axisVector(face.axis, -face.outward);
          ray.bestDistance = std::fabs(t);
        }
        break;
      case EFaceRule::kNearestLevel:
        if (std::fabs(t) <= ray.bestDistance) {
          const CVector inward = axisVector(face.axis, -face.outward);
          // Cleared first so that a farther face's normal cannot survive beside the new distance.
          ray.normal = CVector();
          if (levelTurn && std::fabs(levelTurn->multiply(inward).y) > 0.5f) ray.normal = inward;
          ray.bestDistance = std::fabs(t);
        }
        break;
    }
  }
}

// The other axes are not checked, so a point beside the box can also give a positive depth.
float faceDepth(const CVector* corners, const CVector& n, const CVector& q) {
  if (n.x > 0.0f) return q.x - corners[1].x;
  if (n.x < 0.0f) return corners[2].x - q.x;
  if (n.y > 0.0f) return q.y - corners[1].y;
  if (n.y < 0.0f) return corners[3].y - q.y;
  if (n.z > 0.0f) return q.z - corners[7].z;
  if (n.z < 0.0f) return corners[1].z - q.z;
  return kNoContactHeight;
}
