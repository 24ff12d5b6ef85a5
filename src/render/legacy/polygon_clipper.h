// The legacy renderer's polygon clipping in camera space: a polygon of
// vertex-list slots is clipped against the side planes x = z, x = -z, y = z,
// y = -z and, when one is set, the far plane z = far, and what is left goes
// to the rasterisers. The intensity clipper carries one intensity per vertex
// (the red word), the colour clipper red, green and blue; both carry u, v
// and the colour value. A vertex on a plane counts as outside it; new
// vertices are marked kVertexUnprojected for the rasteriser to project.
// Main thread only; the output array is module state.
#pragma once

#include <cstdint>

#include "foundation/math/fixed_point.h"
#include "render/legacy/polygon_raster.h"

// New vertices the intensity clipper may make for one polygon; one more is
// the fatal error "Ran out of clipped verts!".
constexpr int kClipperNewVertices = 12;
// The output array: the largest polygon and every vertex the clipping can add.
constexpr int kClippedVertexCapacity = kMaxLegacyPolygonVertices + kClipperNewVertices;
extern SFixedVertex gClippedVertices[kClippedVertexCapacity];
extern int32_t gClippedCount;

// Set by the legacy renderer when a vertex of its last vertex record lay
// outside the view volume; the drawing entries clip only while it is set.
extern int32_t gClippingNeeded;

// Clips the polygon of the given slots into gClippedVertices: 1 when it was
// rejected (wholly beyond one plane, or refused) or dealt with, 0 when the
// output holds it (its count may be below 3, which the caller ignores).
int clipPolygon(int count, const int32_t* indices);
// The same with the colour clipper's passes; nothing in the program uses it alone.
int clipPolygonRGB(int count, const int32_t* indices);
// Draws the polygon of the given slots: straight to the indexed rasteriser
// while gClippingNeeded is clear, else clipped to the array rasteriser.
void drawClippedPolygon(int count, const int32_t* indices);
void drawClippedPolygonRGB(int count, const int32_t* indices);

// The far clip distance (camera z); 0 means none (kept as the largest value).
void setFarClip(int32_t z);
int32_t getFarClip();

// The clipping planes, in pass order.
enum class EClipPlane { kXEqualsZ, kXEqualsMinusZ, kYEqualsZ, kYEqualsMinusZ, kFar };
// True when v lies strictly inside the plane.
bool insideClipPlane(const SFixedVertex& v, EClipPlane plane);
// The point where the edge from an inside vertex to an outside one crosses
// the plane: t = d(inside) x 2^31 / (d(inside) - d(outside)) in fixed point,
// every carried attribute moved by t; rgb carries green and blue too.
SFixedVertex intersectClipPlane(const SFixedVertex& inside, const SFixedVertex& outside, EClipPlane plane, bool rgb);
