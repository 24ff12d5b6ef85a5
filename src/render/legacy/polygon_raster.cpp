/*
 * Turns convex polygons into horizontal spans, filled by the current span routine. The entry
 * points check their input and work on copies, since projection and depth preparation rewrite
 * vertex fields. The copies then pass through culling, the driver check, depth preparation and the
 * edge table, and scan walks down the rows with two active edges. The table is rebuilt for each
 * polygon, while the winding, row limit and linear depth settings stay until changed.
 */
#include "render/legacy/polygon_raster.h"

#include <algorithm>
#include <limits>

#include "foundation/system/fatal_error.h"
#include "gfx2d/draw2d.h"
#include "render/driver_binding.h"
#include "render/source_modules.h"

namespace {

// Serves both as the numerator of the inverse depth, which grows as z shrinks, and as its ceiling
// when z is too small to divide by.
constexpr int32_t kNearest = 0x7FFFFFFF;

int32_t gRowLimit = kLegacyRowLimit;
int32_t gWinding = 0;
int32_t gLinear = 0;
int32_t gPolygonCount = 0;

// The edge table of the polygon being drawn.
struct EdgeTable {
  SScanEdge edges[kMaxLegacyPolygonVertices];
  // Marks edges the scan has finished with, so that edgeStartingAt passes over them.
  bool retired[kMaxLegacyPolygonVertices];
  int count = 0;
  // The row bounds start at opposite extremes so that the first edge added can replace them.
  int32_t lowestRow = kLegacyRowLimit;
  int32_t highestRow = 0;
};
EdgeTable gTable;

enum class Form { kArray, kIndexedIntensity, kIndexedColour };

// Screen position and inverse depth of a vertex a clipper made.
void project(SFixedVertex& v) {
  const int32_t z = v.z != 0 ? v.z : 1;
  v.invZ = kNearest / z;
  // The product is widened to 64 bits before the division. A vertex on the plane x = z comes out
  // at gProjCentreX + gProjScaleX.
  v.screenX = int32_t(int64_t(v.x) * gProjScaleX / z + gProjCentreX);
  v.screenY = int32_t(int64_t(v.y) * gProjScaleY / z + gProjCentreY);
}

// Start and step of one attribute along an edge from U (upper) to L.
void interpolate(int32_t& start, int32_t& step, int64_t upper, int64_t lower, uint32_t reciprocal, int32_t fraction) {
  // reciprocal is about 2^32 / height with height in 16.16, so the result is the change per row.
  // Over 4 rows it is 16383, and a difference of 40.0 (2621440) gives 655320, just under 10.0 per
  // row.
  step = int32_t(((lower - upper) * int64_t(reciprocal)) >> 16);
  // Moves the value from the vertex down to the end of its first row.
  start = int32_t(upper + ((int64_t(fraction) * step) >> 16));
}

// Adds the edge from p to q; nothing when both ends lie on one row.
void addEdge(const SFixedVertex& p, int32_t pDepth, const SFixedVertex& q, int32_t qDepth, bool rgb) {
  // Such an edge crosses no row boundary: y = 10.2 and y = 10.9 are both row 10. Skipping it also
  // guarantees a positive height below.
  if ((p.screenY >> 16) == (q.screenY >> 16) || gTable.count >= kMaxLegacyPolygonVertices) return;
  const bool pUpper = p.screenY < q.screenY;
  const SFixedVertex& u = pUpper ? p : q;
  const SFixedVertex& l = pUpper ? q : p;
  const int32_t uDepth = pUpper ? pDepth : qDepth, lDepth = pUpper ? qDepth : pDepth;
  const int64_t height = int64_t(l.screenY) - u.screenY;
  // Ends less than one row apart, such as 10.9 and 11.3, cover a single row; a reciprocal of 0
  // keeps their attributes constant at the upper end's values.
  const uint32_t r = height > 0xFFFF ? uint32_t(0xFFFFFFFFu / uint64_t(height)) : 0;
  // The part of a row left below the upper end: y = 10.25 gives about 0.75.
  const int32_t f = 0xFFFF - (u.screenY & 0xFFFF);

  SScanEdge& e = gTable.edges[gTable.count];
  e = SScanEdge{};
  e.firstRow = u.screenY >> 16;
  e.endRow = l.screenY >> 16;
  interpolate(e.x, e.xStep, u.screenX, l.screenX, r, f);
  interpolate(e.u, e.uStep, u.u, l.u, r, f);
  interpolate(e.v, e.vStep, u.v, l.v, r, f);
  interpolate(e.red, e.redStep, u.red, l.red, r, f);
  interpolate(e.fog, e.fogStep, u.colour, l.colour, r, f);
  interpolate(e.z, e.zStep, uDepth, lDepth, r, f);
  if (rgb) {
    interpolate(e.green, e.greenStep, u.green, l.green, r, f);
    interpolate(e.blue, e.blueStep, u.blue, l.blue, r, f);
  }
  gTable.retired[gTable.count] = false;
  gTable.lowestRow = std::min(gTable.lowestRow, e.firstRow);
  gTable.highestRow = std::max(gTable.highestRow, e.endRow);
  ++gTable.count;
}

// An edge that starts at row and is neither retired nor the other active one; -1 when none.
int edgeStartingAt(int32_t row, int other) {
  for (int i = 0; i < gTable.count; ++i)
    if (i != other && !gTable.retired[i] && gTable.edges[i].firstRow == row) return i;
  return -1;
}

void scan() {
  // The two edges are taken in table order and not sorted by x, so left and right name the two
  // active sides rather than screen positions.
  int left = edgeStartingAt(gTable.lowestRow, -1);
  if (left < 0) return;
  int right = edgeStartingAt(gTable.lowestRow, left);
  if (right < 0) return;
  for (int32_t y = gTable.lowestRow; y < gRowLimit; ++y) {
    for (int* active : {&left, &right}) {
      // endRow is exclusive. An edge over rows 10 to 13 has endRow 14; at y = 14 it is retired and
      // the edge with firstRow 14 takes over. Neighbouring edges share a vertex, so the rows
      // match. When none starts there, the polygon is finished.
      if (gTable.edges[*active].endRow > y) continue;
      gTable.retired[*active] = true;
      *active = edgeStartingAt(y, *active == left ? right : left);
      if (*active < 0) return;
    }
    callSpanRoutine(y, gTable.edges[left], gTable.edges[right]);
    // The edges move on after the span, since their starting values already belong to the first
    // row.
    advanceScanEdge(gTable.edges[left]);
    advanceScanEdge(gTable.edges[right]);
  }
}

// The shared path: copies (already projected), culling, the driver check,
// the depth, the edges and the scan.
void rasterise(SFixedVertex* v, int count, bool rgb, Form form) {
  // Culling comes before the driver check, so a culled polygon is dropped quietly even while a
  // driver is active.
  if (isCulledPolygon(v, count)) return;
  if (gDriverActive) {
    gPolygonCount += count - 2;
    const char* module = rgb ? kPolygonRGBModule : kPolygonModule;
    if (form == Form::kArray)
      FATAL_ERROR_IN(module, "Old APIdrawPolygon called");
    else
      FATAL_ERROR_IN(module, "Old APIdrawPolygon2 called");
  }
  int32_t depths[kMaxLegacyPolygonVertices];
  // This form uses the invZ stored in the record and leaves u and v untouched.
  if (form == Form::kIndexedIntensity) {
    for (int i = 0; i < count; ++i)
      depths[i] = gSpanShadingType != 1 ? v[i].z : gLinear ? kNearest - v[i].z : v[i].invZ;
  } else {
    // Must run before the edges are built, because it may rescale the u and v they interpolate.
    prepareDepth(v, depths, count, gSpanShadingType);
  }
  gTable.count = 0;
  gTable.lowestRow = kLegacyRowLimit;
  gTable.highestRow = 0;
  for (int i = 0; i < count; ++i) {
    const int next = i + 1 < count ? i + 1 : 0;
    addEdge(v[i], depths[i], v[next], depths[next], rgb);
  }
  ++gPolygonCount;
  scan();
}

void rasteriseArray(const SFixedVertex* vertices, int count, bool rgb) {
  if (!vertices || count < 3 || count > kMaxLegacyPolygonVertices) return;
  SFixedVertex copies[kMaxLegacyPolygonVertices];
  for (int i = 0; i < count; ++i) {
    copies[i] = vertices[i];
    // Other vertices already hold valid screen positions and keep them.
    if (copies[i].screenX == kVertexUnprojected) project(copies[i]);
  }
  rasterise(copies, count, rgb, Form::kArray);
}

void rasteriseIndexed(const int32_t* indices, int count, bool rgb) {
  if (!indices || count < 3 || count > kMaxLegacyPolygonVertices) return;
  SFixedVertex copies[kMaxLegacyPolygonVertices];
  for (int i = 0; i < count; ++i) {
    if (indices[i] < 0 || indices[i] >= kFixedVertexCount) return;
    copies[i] = gFixedVertices[indices[i]];
  }
  rasterise(copies, count, rgb, rgb ? Form::kIndexedColour : Form::kIndexedIntensity);
}

}  // namespace

void rasterisePolygon(const SFixedVertex* vertices, int count) { rasteriseArray(vertices, count, false); }
void rasterisePolygonRGB(const SFixedVertex* vertices, int count) { rasteriseArray(vertices, count, true); }
void rasteriseIndexedPolygon(const int32_t* indices, int count) { rasteriseIndexed(indices, count, false); }
void rasteriseIndexedPolygonRGB(const int32_t* indices, int count) { rasteriseIndexed(indices, count, true); }

int isFrontFacing(const SFixedVertex& a, const SFixedVertex& b, const SFixedVertex& c) {
  // For a = (0, 0), b = (10, 0), c = (10, 10) the terms are 100 and 0, so the triangle is
  // front-facing in mode 1. Equal terms, as for points on one line, are front-facing in no mode.
  const int64_t first = (int64_t(b.screenX) - a.screenX) * (int64_t(c.screenY) - b.screenY);
  const int64_t second = (int64_t(b.screenY) - a.screenY) * (int64_t(c.screenX) - b.screenX);
  return gWinding == 1 ? first > second : second > first;
}

bool isCulledPolygon(const SFixedVertex* v, int count) {
  if (gWinding == 0 || count < 3) return false;
  for (int i = 1; i + 1 < count; ++i)
    if (isFrontFacing(v[0], v[i], v[i + 1])) return false;
  return true;
}

void prepareDepth(SFixedVertex* v, int32_t* depths, int count, int shadingType) {
  switch (shadingType) {
    case 1:
      for (int i = 0; i < count; ++i) {
        const int32_t z = v[i].z;
        if (gLinear)
          depths[i] = z == 0 ? kNearest : kNearest - z;
        else
          depths[i] = z >= 16 ? kNearest / z : kNearest;
      }
      break;
    case 2:
    case 5: {
      // With m = 100, a vertex at z = 400 gets a quarter of its u and v and depth 4194304, a
      // quarter of 2^24. Dividing the interpolated u by the interpolated depth then cancels m / z,
      // which gives perspective-correct texture coordinates.
      int32_t m = std::numeric_limits<int32_t>::max();
      for (int i = 0; i < count; ++i) m = std::min(m, v[i].z);
      for (int i = 0; i < count; ++i) {
        const int32_t z = v[i].z;
        if (z == 0) {
          depths[i] = kNearest;
          continue;
        }
        v[i].u = int32_t(int64_t(v[i].u) * m / z);
        v[i].v = int32_t(int64_t(v[i].v) * m / z);
        depths[i] = int32_t((int64_t(m) << 24) / z);
      }
      break;
    }
    case 3:
      for (int i = 0; i < count; ++i) {
        const int32_t z = v[i].z;
        // The limit of 256 keeps the divisor at 16 or more; z = 4096 gives 0x7FFFFFFF / 256 =
        // 8388607.
        const int32_t b = z <= 256 ? kNearest : kNearest / (z >> 4);
        v[i].u = fixedMul(b, v[i].u >> 8);
        v[i].v = fixedMul(b, v[i].v >> 8);
        depths[i] = b;
      }
      break;
    case 6:
      for (int i = 0; i < count; ++i) depths[i] = v[i].z == 0 ? kNearest : kNearest / v[i].z;
      break;
    default:
      for (int i = 0; i < count; ++i) depths[i] = v[i].z;
      break;
  }
}

// Read by scan for each row, so it applies from the next polygon drawn.
void setRowLimit(int row) { gRowLimit = row; }
void resetRowLimit() { gRowLimit = kLegacyRowLimit; }
void setCullWinding(int mode) { gWinding = mode; }
int getCullWinding() { return gWinding; }
void setLinearDepth(int on) { gLinear = on; }
int getLinearDepth() { return gLinear; }
int32_t getRasterisedPolygonCount() { return gPolygonCount; }
