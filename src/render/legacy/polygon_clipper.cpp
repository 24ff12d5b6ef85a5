/*
 * Cuts polygons of camera-space vertices down to the view volume before they are drawn. The
 * outside flags of the vertices settle the simple cases; otherwise copies of the vertices move
 * back and forth between two local buffers, one plane per pass, and the result lands in
 * gClippedVertices. The draw entries hand that array to the rasteriser at once, because the next
 * clip overwrites it. A return of 0 alone does not mean there is something to draw: gClippedCount
 * must also be at least 3.
 */
#include "render/legacy/polygon_clipper.h"

#include <algorithm>
#include <limits>

#include "foundation/system/fatal_error.h"
#include "render/driver_binding.h"
#include "render/source_modules.h"

SFixedVertex gClippedVertices[kClippedVertexCapacity];
int32_t gClippedCount = 0;
int32_t gClippingNeeded = 0;

namespace {

constexpr int32_t kNoFarClip = std::numeric_limits<int32_t>::max();
int32_t gFarClip = kNoFarClip;

constexpr EClipPlane kSidePlanes[] = {EClipPlane::kXEqualsZ, EClipPlane::kXEqualsMinusZ, EClipPlane::kYEqualsZ,
                                      EClipPlane::kYEqualsMinusZ};

// Signed distance inside the plane (positive inside).
int64_t distance(const SFixedVertex& v, EClipPlane plane) {
  // The distances are not divided by the length of the plane's normal: intersectClipPlane takes a
  // ratio of two of them, so the factor cancels. They are 64-bit because z - x of two 32-bit
  // values can need 33 bits.
  switch (plane) {
    case EClipPlane::kXEqualsZ: return int64_t(v.z) - v.x;
    case EClipPlane::kXEqualsMinusZ: return int64_t(v.x) + v.z;
    case EClipPlane::kYEqualsZ: return int64_t(v.z) - v.y;
    case EClipPlane::kYEqualsMinusZ: return int64_t(v.y) + v.z;
    case EClipPlane::kFar: return int64_t(gFarClip) - v.z;
  }
  return 0;
}

bool isOutside(const SFixedVertex& v) { return uint32_t(v.screenX) & kClipOutside; }

// A polygon being clipped, and how its passes run.
struct ClipPolygon {
  SFixedVertex v[kClippedVertexCapacity];
  int count = 0;
};

struct Clipper {
  bool rgb;          // carries green and blue
  // Changes where the output starts, not its cyclic order: a triangle 0, 1, 2 wholly inside leaves
  // a pass as 2, 0, 1 when set and as 0, 1, 2 when clear, so the winding survives either way.
  bool lastFirst;    // each pass starts with the edge from the last vertex to the first
  // Runs on through all the passes, as clipWith makes one Clipper per polygon.
  int newVertices = 0;

  void emit(ClipPolygon& out, const SFixedVertex& v) {
    if (out.count >= kClippedVertexCapacity)
      FATAL_ERROR_IN(rgb ? kClipperRGBModule : kClipperModule, "Ran out of clipped verts!");
    out.v[out.count++] = v;
  }
  void emitNew(ClipPolygon& out, const SFixedVertex& inside, const SFixedVertex& outside, EClipPlane plane) {
    // The intensity clipper has a pool of new records for each polygon.
    if (!rgb && ++newVertices > kClipperNewVertices) FATAL_ERROR_IN(kClipperModule, "Ran out of clipped verts!");
    emit(out, intersectClipPlane(inside, outside, plane, rgb));
  }
  // Walks the edges, writing each inside start vertex and then the crossing point if the ends lie
  // on different sides. With A and B inside and C outside, edges AB, BC, CA give A, B, a point on
  // BC, a point on CA. The crossing is computed from the inside end whatever the edge's direction,
  // so two polygons sharing an edge get the same point. in and out must be different buffers.
  void pass(const ClipPolygon& in, ClipPolygon& out, EClipPlane plane) {
    out.count = 0;
    for (int i = 0; i < in.count; ++i) {
      const int p = lastFirst ? (i + in.count - 1) % in.count : i;
      const int c = lastFirst ? i : (i + 1) % in.count;
      const SFixedVertex& prev = in.v[p];
      const SFixedVertex& cur = in.v[c];
      const bool prevIn = insideClipPlane(prev, plane), curIn = insideClipPlane(cur, plane);
      if (prevIn) emit(out, prev);
      if (prevIn != curIn) emitNew(out, prevIn ? prev : cur, prevIn ? cur : prev, plane);
    }
  }
};

// The trivial cases; true when they settled the polygon (result in *result).
bool trivialCase(const SFixedVertex* const* v, int count, bool rgb, int* result) {
  bool allOutside = true, anyOutside = false;
  uint32_t common = 0xFF;
  for (int i = 0; i < count; ++i) {
    const bool outside = isOutside(*v[i]);
    allOutside = allOutside && outside;
    anyOutside = anyOutside || outside;
    common &= uint32_t(v[i]->screenX) & 0xFF;
  }
  gClippedCount = 0;
  // A bit left in common is a flag shared by every vertex: low bytes 5, 1 and 3 leave 1. The test
  // needs allOutside too, because the low byte of an inside vertex is part of its screen position.
  if (allOutside && common != 0) {
    *result = 1;
    return true;
  }
  if (anyOutside) return false;
  if (gDriverActive) {
    SFixedVertex copies[kMaxLegacyPolygonVertices];
    for (int i = 0; i < count; ++i) copies[i] = *v[i];
    if (isCulledPolygon(copies, count)) {
      *result = 1;
      return true;
    }
    FATAL_ERROR_IN(rgb ? kClipperRGBModule : kClipperModule, "Old APIdrawPolygon2 called");
  }
  // Wholly inside: the records keep their screen positions, so no new projection is needed.
  for (int i = 0; i < count; ++i) gClippedVertices[i] = *v[i];
  gClippedCount = count;
  *result = 0;
  return true;
}

int clipWith(int count, const int32_t* indices, bool rgb) {
  gClippedCount = 0;
  if (!indices || count < 1 || count > kMaxLegacyPolygonVertices) return 1;
  const SFixedVertex* slots[kMaxLegacyPolygonVertices];
  for (int i = 0; i < count; ++i) {
    // One bad slot refuses the whole polygon, with the output count already at 0.
    if (indices[i] < 0 || indices[i] >= kFixedVertexCount) return 1;
    slots[i] = &gFixedVertices[indices[i]];
  }
  int result = 1;
  if (trivialCase(slots, count, rgb, &result)) return result;

  Clipper clipper{rgb, !rgb};
  ClipPolygon a, b;
  for (int i = 0; i < count; ++i) a.v[i] = *slots[i];
  a.count = count;
  ClipPolygon* in = &a;
  ClipPolygon* out = &b;
  for (EClipPlane plane : kSidePlanes) {
    // Fewer than three vertices enclose no area, so the remaining planes are skipped and the small
    // count is passed on.
    if (in->count < 3) break;
    clipper.pass(*in, *out, plane);
    std::swap(in, out);
  }
  if (gFarClip != kNoFarClip && in->count >= 3) {
    int32_t farthest = std::numeric_limits<int32_t>::min();
    for (int i = 0; i < in->count; ++i) farthest = std::max(farthest, in->v[i].z);
    // Equality counts because a vertex on the plane is outside: with the far plane at 1000, a
    // farthest z of 999 skips the pass and 1000 runs it.
    if (farthest >= gFarClip) {
      clipper.pass(*in, *out, EClipPlane::kFar);
      std::swap(in, out);
    }
  }
  // Rounding can leave a new vertex a unit beyond a side plane: it is pulled back.
  for (int i = 0; i < in->count; ++i) {
    SFixedVertex& v = in->v[i];
    // A point at the eye has no direction to project; (0, 0, 1) lands on the projection centre.
    if (v.z == 0) {
      v.x = 0, v.y = 0, v.z = 1;
      continue;
    }
    // Ordering the bounds keeps std::clamp valid for a negative z as well.
    const int32_t low = std::min(v.z, -v.z), high = std::max(v.z, -v.z);
    const int32_t x = std::clamp(v.x, low, high);
    if (x != v.x)
      v.x = x;
    else
      v.y = std::clamp(v.y, low, high);
  }
  std::copy(in->v, in->v + in->count, gClippedVertices);
  gClippedCount = in->count;
  return 0;
}

}  // namespace

bool insideClipPlane(const SFixedVertex& v, EClipPlane plane) { return distance(v, plane) > 0; }

SFixedVertex intersectClipPlane(const SFixedVertex& inside, const SFixedVertex& outside, EClipPlane plane, bool rgb) {
  // The inside end has dI > 0 and the outside end dO <= 0, so span is positive. From x = 0 to x =
  // 300 at z = 100, plane x = z gives dI = 100, dO = -200, span = 300 and t one third of 2^31. An
  // outside end exactly on the plane makes dI equal span; t then stops at 2^31 - 1, the largest
  // value that fits.
  const int64_t dI = distance(inside, plane), dO = distance(outside, plane);
  const int64_t span = dI - dO;
  int32_t t;
  if (dI >= span)
    t = std::numeric_limits<int32_t>::max();
  else if (dI <= -span)
    t = std::numeric_limits<int32_t>::min();
  else
    t = int32_t((dI << 31) / span);
  auto lerp = [t](int32_t a, int32_t b) {
    return int32_t(a + int64_t((__int128(int64_t(b) - a) * t) >> 31));
  };
  SFixedVertex v = inside;
  v.z = lerp(inside.z, outside.z);
  v.x = lerp(inside.x, outside.x);
  v.y = lerp(inside.y, outside.y);
  // The shift in lerp rounds down, so the example above yields x = 99; copying z puts the vertex
  // exactly on the plane.
  switch (plane) {
    case EClipPlane::kXEqualsZ: v.x = v.z; break;
    case EClipPlane::kXEqualsMinusZ: v.x = -v.z; break;
    case EClipPlane::kYEqualsZ: v.y = v.z; break;
    case EClipPlane::kYEqualsMinusZ: v.y = -v.z; break;
    case EClipPlane::kFar: break;
  }
  v.u = lerp(inside.u, outside.u);
  v.v = lerp(inside.v, outside.v);
  v.red = lerp(inside.red, outside.red);
  if (rgb) {
    v.green = lerp(inside.green, outside.green);
    v.blue = lerp(inside.blue, outside.blue);
  }
  v.colour = lerp(inside.colour, outside.colour);
  v.screenX = kVertexUnprojected;
  return v;
}

int clipPolygon(int count, const int32_t* indices) { return clipWith(count, indices, false); }
int clipPolygonRGB(int count, const int32_t* indices) { return clipWith(count, indices, true); }

void drawClippedPolygon(int count, const int32_t* indices) {
  if (!gClippingNeeded) {
    rasteriseIndexedPolygon(indices, count);
    return;
  }
  if (clipPolygon(count, indices) == 0 && gClippedCount >= 3) rasterisePolygon(gClippedVertices, gClippedCount);
}

void drawClippedPolygonRGB(int count, const int32_t* indices) {
  if (!gClippingNeeded) {
    rasteriseIndexedPolygonRGB(indices, count);
    return;
  }
  if (clipPolygonRGB(count, indices) == 0 && gClippedCount >= 3) rasterisePolygonRGB(gClippedVertices, gClippedCount);
}

void setFarClip(int32_t z) { gFarClip = z == 0 ? kNoFarClip : z; }
int32_t getFarClip() { return gFarClip; }
