// Geometric queries of the 3D front end against the current camera and
// transform: where a point lands on the screen and whether it is in view,
// how large a sphere appears, which world direction lies under a screen
// position, and the ray tests the models use (a ray against one triangle,
// a segment against an axis-aligned box). No state of their own.
//
// Points are in the current object's coordinates; with the stack at its base
// and CMini3D::setPosition(0, 0, 0) they are world points.
#pragma once

#include <cmath>

#include "drivers/common/driver_interface.h"
#include "foundation/math/vector.h"

// The distance of "no hit".
constexpr float kNoHit = 1.0e30f;

// What rayTriangle reports of a hit.
struct SRayHit {
  float point[3];
  float normal[3];  // unit face normal
  float u, v;       // texture coordinates at the hit
};

// ---- projection and visibility
// The per-vertex step of the draw lists for one point.
void projectPoint(const CVector& point, STLVertex& work);
// Side bits 1 (x > |z|), 2 (x < -|z|), 4 (y > |z|), 8 (y < -|z|) and 16 when
// z < near; orthographic: the sides against the half viewport, 16 when z < 1.
int clipCode(const CVector& point);
// clipCode, getDepth and projectedRadius for many points in a row: the current transform and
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
// The side bits, 16 when z <= near and 32 when z >= the fog end.
int fullClipCode(const CVector& point);
// Camera z of a point.
float getDepth(const CVector& point);
// Size on a 480-line screen of a sphere at point (the object's origin when null).
float projectedRadius(float radius, const CVector* point);
int isSphereVisible(const CVector& centre, float radius);
int isSphereVisibleFar(const CVector& centre, float radius);
// 0 when the box lies outside one plane of the view; passes the guard-band
// bits to an active driver's clipping switch.
int boxVisibility(const CVector& minimum, const CVector& maximum);
// 16 when the point is at or behind the eye.
int isBehind(const CVector& point);
CVector transformDirection(const CVector& direction);

// ---- screen to world
// Unit world direction under a screen position (zero when degenerate).
CVector screenToRay(float screenX, float screenY);
CVector screenToWorld(float screenX, float screenY);
CVector unproject(float screenX, float screenY, float depth);
CVector cameraToWorld(const CVector& cameraPoint);
CVector cameraToWorldDirection(const CVector& cameraDirection);

// ---- intersections (all in one space of the caller's choosing)
// Distance along direction (in its lengths) to the front face of a, b, c,
// kNoHit when missed or at or beyond maximum; hit may be null.
float rayTriangle(const CVector& origin, const CVector& direction, const SVertex& a, const SVertex& b,
                  const SVertex& c, SRayHit* hit, float maximum);
// Fraction of segment at which origin + t x segment enters the box: 0 from
// inside (normal opposite to the segment), kNoHit when it misses.
float segmentBox(const CVector& origin, const CVector& segment, const CVector& minimum, const CVector& maximum,
                 CVector* normal);
