/*
 * Builds, grows and queries axis-aligned boxes, and finds where a moving point first meets one.
 * The functions share no state and mostly treat each axis by itself. The default empty box has min
 * above max, so growing it by a first point or box simply yields that point or box.
 */
#include "foundation/math/bounding_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

float intersectSegmentBox(const SBoundingBox& box, const CVector& start, const CVector& delta,
                          CVector* normal) {
  // Candidate plane per axis: the fraction at which start + f·delta reaches
  // the near face, or -1 when start already lies within the slab.
  float fraction[3];
  float side[3];
  for (int a = 0; a < 3; ++a) {
    fraction[a] = -1.0f;
    side[a] = 0.0f;
    if (start[a] < box.min[a]) {
      const float distance = box.min[a] - start[a];
      // Also rejects motion away from the box or none at all, since distance is positive; the
      // divisor below is therefore positive too. With min 10, start 4 and delta 8 the distance is
      // 6 and the fraction 0.75.
      if (distance > delta[a]) return kBoxFar;
      fraction[a] = distance / delta[a];
      side[a] = -1.0f;
    } else if (start[a] > box.max[a]) {
      const float distance = box.max[a] - start[a];
      if (distance < delta[a]) return kBoxFar;
      fraction[a] = distance / delta[a];
      side[a] = 1.0f;
    }
  }

  // The point is in the box only once it has entered every slab, so the latest entry decides. On a
  // tie the lower axis wins.
  int best = -1;
  for (int a = 0; a < 3; ++a)
    if (side[a] != 0.0f && (best < 0 || fraction[a] > fraction[best])) best = a;

  if (best < 0) {  // inside on every axis
    if (normal) {
      const float len = delta.length();
      *normal = len > 0.0f ? -delta / len : CVector{};
    }
    return 0.0f;
  }

  const float f = fraction[best];
  for (int a = 0; a < 3; ++a) {
    // The hit axis is skipped because rounding could put the point just off its own face.
    if (a == best) continue;
    const float at = start[a] + f * delta[a];
    if (at < box.min[a] || at > box.max[a]) return kBoxFar;
  }
  if (normal) {
    *normal = CVector{};
    (*normal)[best] = side[best];
  }
  return f;
}

void setEmptyBox(SBoundingBox& box) { box = SBoundingBox{}; }

bool isBoxEmpty(const SBoundingBox& box) {
  // The comparison is strict, so a box holding a single point is not empty.
  return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

void extendBoxByPoint(SBoundingBox& box, const CVector& p) {
  for (int a = 0; a < 3; ++a) {
    box.min[a] = std::min(box.min[a], p[a]);
    box.max[a] = std::max(box.max[a], p[a]);
  }
}

void unionBoxes(SBoundingBox& box, const SBoundingBox& other) {
  for (int a = 0; a < 3; ++a) {
    box.min[a] = std::min(box.min[a], other.min[a]);
    box.max[a] = std::max(box.max[a], other.max[a]);
  }
}

void boxFromPoints(SBoundingBox& box, int count, const CVector* points) {
  if (count < 1) {
    setEmptyBox(box);
    return;
  }
  box.min = box.max = points[0];
  for (int i = 1; i < count; ++i) extendBoxByPoint(box, points[i]);
}

CVector getBoxCorner(const SBoundingBox& box, int i) {
  return {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
          (i & 4) ? box.max.z : box.min.z};
}

void sortBoxCorners(SBoundingBox& box) {
  for (int a = 0; a < 3; ++a)
    if (box.min[a] > box.max[a]) std::swap(box.min[a], box.max[a]);
}

bool boxesOverlap(const SBoundingBox& a, const SBoundingBox& b) {
  for (int k = 0; k < 3; ++k)
    if (a.min[k] > b.max[k] || a.max[k] < b.min[k]) return false;
  return true;
}

CVector clampPointToBox(const SBoundingBox& box, const CVector& p) {
  CVector c = p;
  // On an axis with min above max the result is max.
  for (int a = 0; a < 3; ++a) c[a] = std::min(std::max(c[a], box.min[a]), box.max[a]);
  return c;
}

bool boxTouchesSphere(const SBoundingBox& box, const CVector& centre, float radius) {
  // Compares squares to avoid a root. A sphere that just reaches the box counts as touching.
  return distanceSquared(centre, clampPointToBox(box, centre)) <= radius * radius;
}

float boxOriginRadius(const SBoundingBox& box) {
  float sum = 0.0f;
  for (int a = 0; a < 3; ++a) {
    // The farther face on each axis gives the farthest corner without trying all eight.
    const float far = std::max(std::fabs(box.min[a]), std::fabs(box.max[a]));
    sum += far * far;
  }
  return std::sqrt(sum);
}

float boxHalfDiagonal(const SBoundingBox& box) { return 0.5f * (box.max - box.min).length(); }
