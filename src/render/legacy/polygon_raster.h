// The legacy renderer's scan conversion: a convex polygon of projected
// vertex records of the fixed-point module (from the vertex list by index,
// or from the clippers' output array) becomes a table of SScanEdge records,
// and the legacy renderer's current span routine (gSpanRoutine) fills each
// scan line between the two active edges. The intensity versions carry one
// intensity per vertex (its red word); the colour versions red, green and
// blue. With a renderer driver active they stop with a fatal error.
//
// Each edge interpolates the screen x, u, v, the intensity (and green and
// blue), the vertex colour value (in the fog field) and the depth prepared
// for the shading type of the polygon (gSpanShadingType):
//   1     the inverse depth (0x7FFFFFFF for z < 16); with linear depth 0x7FFFFFFF - z
//   2, 5  u and v scaled by m / z and the depth m x 2^24 / z, m the polygon's smallest z
//   3     b = 0x7FFFFFFF / (z >> 4) (0x7FFFFFFF up to z = 256): u, v times b >> 8, depth b
//   6     the inverse depth (0x7FFFFFFF for z = 0)
//   0, 4  the camera z
// Main thread only; the edge table is module state.
#pragma once

#include <cstdint>

#include "foundation/math/fixed_point.h"
#include "render/pixel_routines.h"

constexpr int32_t kLegacyRowLimit = 1440;
// The most vertices of a polygon the legacy renderer draws (and edges of the table).
constexpr int kMaxLegacyPolygonVertices = 32;

// Polygons in an array of vertex records (the clippers' output): vertices
// whose screen x is kVertexUnprojected are projected first.
void rasterisePolygon(const SFixedVertex* vertices, int count);
void rasterisePolygonRGB(const SFixedVertex* vertices, int count);
// Polygons of vertex-list slots. The intensity form prepares no depth: type
// 1 takes the inverse depth (or 0x7FFFFFFF - z with linear depth) and every
// other type the camera z, with u and v as they stand.
void rasteriseIndexedPolygon(const int32_t* indices, int count);
void rasteriseIndexedPolygonRGB(const int32_t* indices, int count);

// Screen-space winding of a, b, c: the cross terms (b - a).x (c - b).y and
// (b - a).y (c - b).x; front-facing when the first is larger in winding mode
// 1, when the second is larger otherwise.
int isFrontFacing(const SFixedVertex& a, const SFixedVertex& b, const SFixedVertex& c);
// True when the polygon is dropped by the winding mode: every fan triangle
// (0, i, i + 1) back-facing. Mode 0 drops nothing.
bool isCulledPolygon(const SFixedVertex* vertices, int count);

// Scan conversion stops at this row (exclusive).
void setRowLimit(int row);
void resetRowLimit();
// 0: no screen-space culling (and the legacy renderer's plane test culls);
// 1: one winding is front-facing; any other value: the opposite winding.
void setCullWinding(int mode);
int getCullWinding();
// Depth of shading type 1 linear in z (0x7FFFFFFF - z) instead of the inverse depth.
void setLinearDepth(int on);
int getLinearDepth();

// Depth preparation of vertex copies for a shading type (the table above):
// u and v of the records may change; the depth goes to depths.
void prepareDepth(SFixedVertex* vertices, int32_t* depths, int count, int shadingType);

// Polygons handed to the span routine, plus the triangles refused while a driver was active.
int32_t getRasterisedPolygonCount();
