// What the 3D front end's geometric queries share with their callers (the
// queries themselves, where a point lands on the screen and whether it is in
// view, how large a sphere appears, which world direction lies under a screen
// position, a ray against one triangle and a segment against an axis-aligned
// box, are CMini3D members, declared in mini3d.h): the distance of "no hit",
// the hit record, and a view for testing many points in a row.
//
// Points are in the current object's coordinates; with the stack at its base
// and CMini3D::setPosition(0, 0, 0) they are world points.
#pragma once

#include <cmath>

#include "drivers/common/driver_interface.h"
#include "foundation/math/vector.h"

// The distance of "no hit".
constexpr float kNoHit = 1.0e30f;

// What CMini3D::rayTriangle reports of a hit.
struct SRayHit {
  float point[3];
  float normal[3];  // unit face normal
  float u, v;       // texture coordinates at the hit
};

// CMini3D::clipCode, getDepth and projectedRadius for many points in a row: the current transform and
// camera are read once, when the view is made (remake it after they change),
// and each point gives exactly what the functions give.
class CClipView {
 public:
  CClipView();
  CVector toCamera(const CVector& v) const {
    const float d[3] = {v.x - T[0], v.y - T[1], v.z - T[2]};
    return {d[0] * R[0] + d[1] * R[3] + d[2] * R[6], d[0] * R[1] + d[1] * R[4] + d[2] * R[7],
            d[0] * R[2] + d[1] * R[5] + d[2] * R[8]};
  }
  int clipCode(const CVector& point) const {
    const CVector c = toCamera(point);
    const float sideX = orthographic ? halfWidth : std::fabs(c.z);
    const float sideY = orthographic ? halfHeight : sideX;
    int code = 0;
    if (c.x > sideX) code |= 1;
    if (c.x < -sideX) code |= 2;
    if (c.y > sideY) code |= 4;
    if (c.y < -sideY) code |= 8;
    if (orthographic ? c.z < 1.0f : c.z < nearZ) code |= 16;
    return code;
  }
  float depth(const CVector& point) const { return toCamera(point).z; }
  float projectedRadius(float radius, const CVector& point) const {
    const float z = depth(point);
    if (z >= 1.0f) return radius / z * 240.0f * zoom;
    return screenHeight;
  }

 private:
  float R[9], T[3];
  float nearZ, halfWidth, halfHeight;
  float zoom, screenHeight;
  bool orthographic;
};
