// The software triangle rasteriser: fills projected triangles and convex
// polygons into the screen's software frame and depth buffers when no
// renderer driver is active (its entries, CMini3D::rasteriseTriangle,
// rasterisePolygon and clipRasterisePolygon, are declared in mini3d.h; this
// header holds the steps they share). It sets up the edges of a primitive as
// SScanEdge records, walks them scan line by scan line and hands each span
// to a span filler (pixel_routines.h), chosen by gScreenBpp and the
// processor.
//
// Input vertices are work vertices of the 3D front end (the 64-byte STLVertex
// record: camera-space x, y, z, reciprocal depth, clip code, screen x and y,
// u, v, blue, green, red, alpha 0..1, fog 0..1). The span state of
// pixel_routines.h is set by the caller.
#pragma once

#include <cstdint>

#include "drivers/common/driver_interface.h"
#include "render/pixel_routines.h"

// Culling modes: 0 drops a primitive whose screen winding gives A <= B, 1
// drops A >= B, 2 keeps both (A, B as in cullsPrimitive).
enum : int32_t { kCullModeA = 0, kCullModeB = 1, kCullNone = 2 };

// The view the polygon clipper projects with: the half width and half height
// of the viewport, its centre, the near distance and whether the view is
// orthographic (then the side planes are x = +-halfWidth, y = +-halfHeight).
struct SRasterView {
  float halfWidth, halfHeight;
  float centreX, centreY;
  float nearZ;
  int32_t orthographic;
};

// The edge table of the current primitive.
constexpr int kMaxRasterEdges = 16;  // polygons with more vertices are cut to this many
struct SEdgeTable {
  SScanEdge edges[kMaxRasterEdges];
  int32_t count;
  int32_t lowestRow;   // starts at 1440
  int32_t highestRow;  // starts at 0
};

// 1 when the culling mode drops the primitive with screen positions p0, p1, p2:
// A = (p1.x - p0.x)(p2.y - p1.y), B = (p1.y - p0.y)(p2.x - p1.x).
int cullsPrimitive(const STLVertex& p0, const STLVertex& p1, const STLVertex& p2, int cullingMode);

// The clipper itself: clips count vertices (at most 8) successively against
// x = z, x = -z, y = z, y = -z and z = near (orthographic: the half sizes),
// interpolating position, u, v, colours, alpha and fog; writes at most
// kMaxClippedVertices into out and returns their number (0 when fewer than 3 remain).
constexpr int kMaxClippedVertices = 16;
int clipPolygonToView(const STLVertex* vertices, int count, STLVertex* out, const SRasterView& view);
// Reciprocal depth and screen position of a camera-space vertex.
void projectVertex(STLVertex& vertex, const SRasterView& view);

// Edge set-up and the scan loop, for tests and the other rasterisers.
void resetEdgeTable(SEdgeTable& table);
// Adds the side from p to q (nothing when both ends truncate to one row).
void addEdge(SEdgeTable& table, const STLVertex& p, const STLVertex& q);
// Walks the table from its lowest to its highest row through the span filler.
void scanEdges(SEdgeTable& table, SpanRoutine filler);
// The edge of the table with the given first row other than the excluded one, or null.
SScanEdge* findEdgeStartingAt(SEdgeTable& table, int row, const SScanEdge* excluded);
// The span filler the rasteriser uses for the current depth and processor.
SpanRoutine currentSpanFiller();
