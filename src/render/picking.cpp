// Picking and ray tests of the 3D front end.
#include "render/picking.h"

#include <cmath>
#include <cstring>

#include "foundation/math/bounding_box.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"

using namespace mini3d;

namespace {

// A point of the current object in camera space: (v - T) x R.
CVector toCamera(const CVector& v) {
  // T is subtracted before the rotation, so it is the camera's place in the object's own
  // coordinates, not an offset in camera space.
  const SViewTransform& r = *gCurrent;
  const float d[3] = {v.x - r.T[0], v.y - r.T[1], v.z - r.T[2]};
  return {d[0] * r.R[0] + d[1] * r.R[3] + d[2] * r.R[6], d[0] * r.R[1] + d[1] * r.R[4] + d[2] * r.R[7],
          d[0] * r.R[2] + d[1] * r.R[5] + d[2] * r.R[8]};
}

// A row vector times the inverse camera rotation.
CVector timesInverse(const CVector& v) {
  // This undoes the camera's rotation only, not the current object's transform, so results built
  // on it are in world coordinates.
  const float* m = gCamera.inverse;
  return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
          v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

// The side bits of a camera point.
int sideBits(const CVector& c) {
  int code = 0;
  if (gCamera.orthographic) {
    const float hw = gViewport.halfWidth, hh = -gViewport.negHalfHeight;
    if (c.x > hw) code |= 1;
    if (c.x < -hw) code |= 2;
    if (c.y > hh) code |= 4;
    if (c.y < -hh) code |= 8;
    return code;
  }
  // The absolute depth keeps the side bits meaningful behind the camera: with z = -2 and x = 0,
  // comparing against plain z would set both left and right bits at once.
  const float az = std::fabs(c.z);
  if (c.x > az) code |= 1;
  if (c.x < -az) code |= 2;
  if (c.y > az) code |= 4;
  if (c.y < -az) code |= 8;
  return code;
}

// Screen position to the camera-plane coordinates a, b at depth 1.
void screenToPlane(float sx, float sy, float* a, float* b) {
  // The vertical divisor is the negated half height, so b grows up the screen while sy grows down.
  // With centre 320 and half width 320, sx = 480 gives a = 0.5.
  const float hw = gViewport.halfWidth, nhh = gViewport.negHalfHeight;
  *a = hw != 0.0f ? (sx - gViewport.centreX) / hw : 0.0f;
  *b = nhh != 0.0f ? (sy - gViewport.centreY) / nhh : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- projection and visibility

void CMini3D::projectPoint(const CVector& point, STLVertex& work) { CMini3D::transformVertex(point, work); }

int CMini3D::clipCode(const CVector& point) {
  const CVector c = toCamera(point);
  int code = sideBits(c);
  if (gCamera.orthographic ? c.z < 1.0f : c.z < gCamera.nearZ) code |= 16;
  return code;
}

// Unlike clipCode, a point exactly on the near plane counts as outside, nearZ applies in
// orthographic views too, and bit 32 marks depths at or past the fog end.
int CMini3D::fullClipCode(const CVector& point) {
  const CVector c = toCamera(point);
  int code = sideBits(c);
  if (c.z <= gCamera.nearZ) code |= 16;
  if (c.z >= gState.fogEnd) code |= 32;
  return code;
}

CClipView::CClipView()
    : nearZ(gCamera.nearZ),
      halfWidth(gViewport.halfWidth),
      halfHeight(-gViewport.negHalfHeight),
      zoom(gCamera.zoom),
      screenHeight(gViewport.bottom - gViewport.top),
      orthographic(gCamera.orthographic != 0) {
  std::memcpy(R, gCurrent->R, sizeof R);
  std::memcpy(T, gCurrent->T, sizeof T);
}

float CMini3D::getDepth(const CVector& point) { return toCamera(point).z; }

float CMini3D::projectedRadius(float radius, const CVector* point) {
  // A null point stands for the object's origin.
  const float z = toCamera(point ? *point : CVector{}).z;
  // Radius 2 at depth 10 and zoom 1 gives 48. Depths below 1 take the full screen height instead,
  // which keeps the quotient from blowing up or turning negative.
  if (z >= 1.0f) return radius / z * 240.0f * gCamera.zoom;
  return gViewport.bottom - gViewport.top;
}

int CMini3D::isSphereVisible(const CVector& centre, float radius) {
  const CVector c = toCamera(centre);
  // The side planes x = z and y = z stand at 45 degrees, so a sphere touches them when x - z
  // equals its radius times about 1.414. At zoom 1, radius 10 centred at (24, 0, 10) still passes:
  // 24 - 14.14 is below 10.
  const float r = radius * 1.414f * gCamera.zoom;
  return c.z + r >= 0.0f && c.x - r <= c.z && c.x + r >= -c.z && c.y - r <= c.z && c.y + r >= -c.z ? 1 : 0;
}

int CMini3D::isSphereVisibleFar(const CVector& centre, float radius) {
  const CVector c = toCamera(centre);
  const float r = radius * 1.414f * gCamera.zoom;
  return isSphereVisible(centre, radius) && c.z - r <= gState.fogEnd ? 1 : 0;
}

int CMini3D::boxVisibility(const CVector& minimum, const CVector& maximum) {
  const float* m = gCurrent->M;
  // A bit survives the AND over the corners only if all eight lie outside the same plane. A box
  // that misses the view without that is still reported visible.
  int allOutside = 0x1F;
  int guardBits = 0;
  for (int i = 0; i < 8; ++i) {
    // The low three bits of i choose the corner: i = 5 takes maximum x, minimum y and maximum z.
    const CVector v{(i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y,
                    (i & 4) ? maximum.z : minimum.z};
    const float x = v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12];
    const float y = v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13];
    const float z = v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14];
    const float az = std::fabs(z);
    int code = 0;
    if (x > az) code |= 1;
    if (x < -az) code |= 2;
    if (y > az) code |= 4;
    if (y < -az) code |= 8;
    if (z < gCamera.nearZ) code |= 16;
    allOutside &= code;
    // About one sixth: a side needs clipping only when a corner lies beyond roughly six times the
    // view's extent. At z = 1, x = 5 sets a side bit in code but none in guardBits.
    const float gx = x * 0.166f, gy = y * 0.166f;
    if (gx > az) guardBits |= 1;
    if (gx < -az) guardBits |= 2;
    if (gy > az) guardBits |= 4;
    if (gy < -az) guardBits |= 8;
    if (z < gCamera.nearZ) guardBits |= 16;
  }
  // Return before the driver call, so a rejected box leaves the clipping state as it was.
  if (allOutside) return 0;
  if (driverHas(gDriverTable.APIDLLenableClipping)) gDriverTable.APIDLLenableClipping(guardBits);
  return 1;
}

int CMini3D::isBehind(const CVector& point) { return toCamera(point).z <= 0.0f ? 16 : 0; }

// The translation in m[12] to m[14] is left out, since a direction has no position. The result is
// not normalised.
CVector CMini3D::transformDirection(const CVector& d) {
  const float* m = gCurrent->M;
  return {d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
          d.x * m[2] + d.y * m[6] + d.z * m[10]};
}

// ---------------------------------------------------------------- screen to world

CVector CMini3D::screenToRay(float screenX, float screenY) {
  float a, b;
  screenToPlane(screenX, screenY, &a, &b);
  const CVector d = timesInverse({a, b, 1.0f});
  const float length = d.length();
  return length > 0.0f ? d / length : CVector{};
}

CVector CMini3D::screenToWorld(float screenX, float screenY) {
  float a, b;
  screenToPlane(screenX, screenY, &a, &b);
  return timesInverse({a, b, 1.0f}) + gCamera.position;
}

CVector CMini3D::unproject(float screenX, float screenY, float depth) {
  float a, b;
  screenToPlane(screenX, screenY, &a, &b);
  // a and b are offsets per unit of depth, hence the scaling: a = 0.5 at depth 10 lies 5 to the
  // side. Depth 1 gives the same point as screenToWorld.
  return timesInverse({a * depth, b * depth, depth}) + gCamera.position;
}

CVector CMini3D::cameraToWorld(const CVector& cameraPoint) { return timesInverse(cameraPoint) + gCamera.position; }

CVector CMini3D::cameraToWorldDirection(const CVector& cameraDirection) { return timesInverse(cameraDirection); }

// ---------------------------------------------------------------- intersections

float CMini3D::rayTriangle(const CVector& o, const CVector& d, const SVertex& va, const SVertex& vb, const SVertex& vc,
                           SRayHit* hit, float maximum) {
  // The direction need not be a unit vector; the returned distance and maximum both count in
  // lengths of d.
  const CVector a{va.x, va.y, va.z}, b{vb.x, vb.y, vb.z}, c{vc.x, vc.y, vc.z};
  const CVector e1 = b - a, e2 = c - a;
  const CVector n = cross(e1, e2);
  const float r = dot(d, n);
  if (!(r < 0.0f)) return kNoHit;  // along or behind the face (or not a number)
  const float e = dot(n, a - o);
  // A positive e puts the origin behind the face. Past this test e and r are not positive, so t
  // cannot be negative.
  if (e > 0.0f) return kNoHit;
  // Rejects t >= maximum before dividing; the comparison is turned round because r is negative.
  // With r = -2, maximum = 5 and e = -12, -10 >= -12 rejects what would be t = 6.
  if (r * maximum >= e) return kNoHit;
  const float t = e / r;
  const CVector p = o + d * t;

  // Solve in the plane that drops the normal's largest axis.
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // Dropping the largest axis keeps the flattened triangle as wide as possible and det away from
  // zero. A normal of (1, 5, 2) drops y and leaves i = 0, j = 2.
  int drop;
  if (ax > ay)
    drop = az < ax ? 0 : 2;
  else
    drop = az < ay ? 1 : 2;
  const int i = drop == 0 ? 1 : 0;
  const int j = drop == 2 ? 1 : 2;
  const CVector q = p - a;
  const float det = e1[i] * e2[j] - e1[j] * e2[i];
  if (det == 0.0f) return kNoHit;
  // Cramer's rule for q = beta x e1 + gamma x e2 in the two kept axes.
  const float beta = (q[i] * e2[j] - q[j] * e2[i]) / det;
  const float gamma = (e1[i] * q[j] - e1[j] * q[i]) / det;
  const float alpha = 1.0f - beta - gamma;
  // Edges and corners count as hits, so a ray through a shared edge can hit both triangles. The
  // negated comparisons also reject values that are not numbers.
  if (!(beta >= 0.0f) || !(gamma >= 0.0f) || !(alpha >= 0.0f)) return kNoHit;

  // The record is optional and stays untouched on a miss.
  if (hit) {
    hit->point[0] = p.x;
    hit->point[1] = p.y;
    hit->point[2] = p.z;
    const float lengthSquared = n.lengthSquared();
    // The squared length of a tiny triangle's normal can underflow to zero; the normal is then
    // passed on unscaled instead of divided by zero.
    const CVector unit = lengthSquared > 0.0f ? n / std::sqrt(lengthSquared) : n;
    hit->normal[0] = unit.x;
    hit->normal[1] = unit.y;
    hit->normal[2] = unit.z;
    // Each corner weighted by its own barycentric weight, so that u, v match the point.
    hit->u = alpha * va.u + beta * vb.u + gamma * vc.u;
    hit->v = alpha * va.v + beta * vb.v + gamma * vc.v;
  }
  return t;
}

float CMini3D::segmentBox(const CVector& origin, const CVector& segment, const CVector& minimum, const CVector& maximum,
                          CVector* normal) {
  SBoundingBox box;
  box.min = minimum;
  box.max = maximum;
  const float t = intersectSegmentBox(box, origin, segment, normal);
  // Translates the box test's own miss value, so callers compare against kNoHit as they do for
  // rayTriangle.
  return t == kBoxFar ? kNoHit : t;
}
