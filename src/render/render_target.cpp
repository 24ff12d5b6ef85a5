// Render targets, cube maps, optimised meshes, stencil, the shadow
// projection and memory targets of the 3D front end.
#include "render/render_target.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/system/fatal_error.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/screen.h"
#include "render/soft_raster.h"
#include "render/source_modules.h"

using namespace mini3d;

// Covers drawing that does not go to the screen in the usual way: driver render textures and cube
// maps, optimised meshes, the shadow projection, and bitmaps in memory. A memory target swaps the
// screen's row pointers for rows of the caller's bitmap, and mesh draws are then projected, culled
// and filled in black by a small rasteriser here until the rows are put back. Begin and end calls
// must therefore pair up, and only one target can be active at a time. The shadow projection is
// stored when set and used later to give transformed vertices their projected texture coordinates.
int32_t gCubeMapRendering = 0;

namespace {

// Rows and 16.16 positions far outside any bitmap are held at these limits
// (small enough that a row's x, start plus rows times step, fits 64 bits).
constexpr double kRowLimit = 1 << 20;
// Rows within 2^20 of zero differ by at most 2^21. Times a step of 2^40 that is 2^61, which leaves
// room below the 2^63 limit of the sum.
constexpr double kFixedLimit = double(int64_t(1) << 40);

// Starts as the identity. Points are row vectors, so the translation sits in elements 12 to 14.
float gShadowProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The number of saved rows doubles as the bitmap's height; beginMemoryTargetDraw reads it to limit
// the rows.
struct SMemoryTarget {
  std::vector<uint8_t*> savedRows;
  int width = 0;
  int bitsPerPixel = 32;
};
SMemoryTarget gTarget;

CVector normalised(const CVector& v) {
  const float squared = v.lengthSquared();
  const float length = floatSqrt(&squared);
  // A vector of length zero is returned as it is, which avoids a division by zero.
  return length > 0.0f ? v / length : v;
}

int beginMemoryTarget(int width, int height, uint8_t* pixels, int bytesPerPixel, int orthographic) {
  // Refusals come before any state is touched. The height may not exceed the screen's row table,
  // because the bitmap's rows are written into that table.
  if (CMini3D::memoryTargetActive || !pixels || width <= 0 || height <= 0 || height > gScreenRowCount) return 0;
  gCamera.orthographic = orthographic;
  CMini3D::memoryTargetActive = 1;
  CMini3D::setViewport(0.0f, 0.0f, float(width - 1), float(height - 1));
  // The screen's rows must be saved before the loop below overwrites them; endMemoryTarget copies
  // them back.
  gTarget.savedRows.assign(gScreenRows, gScreenRows + height);
  gTarget.bitsPerPixel = bytesPerPixel * 8;
  gTarget.width = width;
  // The bitmap's rows are packed without padding. The caller keeps the memory and must not release
  // it before the target is ended.
  for (int y = 0; y < height; ++y) gScreenRows[y] = pixels + size_t(y) * width * bytesPerPixel;
  return 1;
}

// One byte scaled by a fraction of 256, truncated.
inline uint8_t scaled(uint8_t byte, int numerator) { return static_cast<uint8_t>(byte * numerator / 256); }

// Scales the colour bytes of a 32-bit pixel by colour / 256 and its alpha by 255 / 256.
void shadeEdgePixel(uint8_t* p, int colour) {
  p[0] = scaled(p[0], colour);
  p[1] = scaled(p[1], colour);
  p[2] = scaled(p[2], colour);
  p[3] = scaled(p[3], 255);
}

// The bottom row is exclusive. left and right bound a span's ends, while rightPixel decides
// whether the pixel at its right end may be shaded.
struct SSpanLimits {
  int topRow, bottomRow;
  int64_t left, right;  // 16.16
  int rightPixel;
};

void fillSpan(int row, int64_t a, int64_t b, const SSpanLimits& limits) {
  // The long edge of a triangle can lie on either side, so the ends may arrive in either order.
  if (a > b) std::swap(a, b);
  if (a < limits.left) a = limits.left;
  if (b > limits.right) b = limits.right;
  // A span wholly beyond one side draws nothing; one of no width still
  // scales the pixels at its edges.
  if (a > b) return;
  uint8_t* line = gScreenRows[row];
  if (gTarget.bitsPerPixel == 8) {
    // Bitmaps with one byte per pixel have hard edges: whole pixels are set to 0 and none is
    // shaded.
    for (int64_t x = a >> 16; x < (b >> 16); ++x) line[x] = 0;
    return;
  }
  const int64_t s = a >> 8, e = b >> 8;  // 24.8
  // The pixel left of the span is darkened by the fraction of its start. A start of 10.5 gives s =
  // 2688, so pixel 9 is scaled by 128 / 256 and black begins at pixel 10. The test makes sure that
  // there is a pixel to the left.
  if (s >= 256) shadeEdgePixel(line + ((s >> 8) - 1) * 4, int(s & 255));
  for (int64_t x = s >> 8; x < (e >> 8); ++x) {
    const uint32_t black = 0xFF000000u;
    // The row is a byte pointer, so the 32-bit value is copied rather than written through a cast
    // pointer.
    std::memcpy(line + x * 4, &black, 4);
  }
  // An end of 20.25 gives e = 5184: black stops after pixel 19, and pixel 20 is scaled by 255 - 64
  // = 191. The further the span reaches into a pixel, the darker that pixel gets.
  if ((e >> 8) < limits.rightPixel) shadeEdgePixel(line + (e >> 8) * 4, int(255 - (e & 255)));
}

// One side p -> q (p the upper end) in x only, set up as the software
// rasteriser sets up its edges: rows from p's row to q's row (truncated, q's
// row excluded), x in 16.16 starting at the bottom of the first row (plus
// half a pixel) and stepping once per row.
struct SEdge {
  int firstRow, endRow;
  int64_t x, step;
};

// The value is limited before the cast, since converting a double outside the range of int is
// undefined. Truncation goes toward zero, so -0.5 becomes row 0.
int truncatedRow(double y) { return static_cast<int>(std::fmax(-kRowLimit, std::fmin(kRowLimit, std::trunc(y)))); }

int64_t heldFixed(double value) {
  // Written as a negation so that a value that is not a number ends at the lower limit instead of
  // reaching the cast.
  if (!(value > -kFixedLimit)) return int64_t(-kFixedLimit);
  if (!(value < kFixedLimit)) return int64_t(kFixedLimit);
  return static_cast<int64_t>(value);
}

SEdge makeEdge(const STLVertex& p, const STLVertex& q) {
  SEdge e;
  const double y0 = p.sy, y1 = q.sy, x0 = p.sx, x1 = q.sx;
  e.firstRow = truncatedRow(y0);
  e.endRow = truncatedRow(y1);
  const double dy = y1 - y0;
  // An edge less than one row high crosses at most one row boundary, so it needs no step and gets
  // 0. This also avoids dividing by a tiny or zero height.
  const double inverse = dy >= 1.0 ? 1.0 / dy : 0.0;
  // An edge shorter than a row takes its x at the bottom of its row too.
  const double g = (double(e.firstRow) + 1.0 - y0) * (dy >= 1.0 ? inverse : dy > 0.0 ? 1.0 / dy : 0.0);
  // For an edge from (10, 2.25) to (20, 7.25) the rows are 2 to 6 and g is 0.75 x 0.2 = 0.15. x
  // starts at 11.5 plus half a pixel, 12.0, and steps 2 pixels per row.
  e.x = heldFixed((x0 + (x1 - x0) * g) * 65536.0) + 0x8000;
  e.step = heldFixed((x1 - x0) * inverse * 65536.0);
  return e;
}

// Computes x for a row directly, so a triangle that starts above the bitmap can begin at the first
// visible row without stepping there.
int64_t edgeX(const SEdge& e, int row) { return e.x + int64_t(row - e.firstRow) * e.step; }

void fillTriangle(const STLVertex& a, const STLVertex& b, const STLVertex& c, const SSpanLimits& limits) {
  const STLVertex* v[3] = {&a, &b, &c};
  // Three compare-and-swap steps sort the corners from top to bottom, as makeEdge expects the
  // upper end first.
  if (v[0]->sy > v[1]->sy) std::swap(v[0], v[1]);
  if (v[1]->sy > v[2]->sy) std::swap(v[1], v[2]);
  if (v[0]->sy > v[1]->sy) std::swap(v[0], v[1]);
  // The long edge spans all the rows; the other two share the opposite side and meet at the middle
  // corner.
  const SEdge longEdge = makeEdge(*v[0], *v[2]);
  const SEdge upper = makeEdge(*v[0], *v[1]);
  const SEdge lower = makeEdge(*v[1], *v[2]);
  int first = longEdge.firstRow > limits.topRow ? longEdge.firstRow : limits.topRow;
  int end = longEdge.endRow < limits.bottomRow ? longEdge.endRow : limits.bottomRow;
  for (int row = first; row < end; ++row) {
    // With a flat top, the upper edge has no rows and the lower one serves from the start. The end
    // row is excluded, so triangles stacked on a common horizontal edge do not both fill it.
    const SEdge& shortEdge = row < upper.endRow ? upper : lower;
    fillSpan(row, edgeX(longEdge, row), edgeX(shortEdge, row), limits);
  }
}

// The viewport's corner coordinates within the screen's limits.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// ---------------------------------------------------------------- render textures and cube maps

// 0 when the driver cannot render to a texture (the OpenGL driver has no entry
// for it, and no driver may be bound). The shadow and reflection settings that
// ask for render textures are kept when the player changes renderer, so a
// driver without them must not end the program at the next race.
int CMini3D::beginRenderToTexture(int index) {
  if (!gDriverTable.APIDLLbeginRenderToTexture) return 0;
  return gDriverTable.APIDLLbeginRenderToTexture(index);
}

void CMini3D::endRenderToTexture() {
  if (gDriverTable.APIDLLendRenderToTexture) gDriverTable.APIDLLendRenderToTexture();
}

int CMini3D::selectRenderTexture(int index) {
  return gDriverTable.APIDLLselectRenderTexture ? gDriverTable.APIDLLselectRenderTexture(index) : 0;
}

void CMini3D::beginCubeMapRender(int cube, int face) {
  if (gDriverTable.APIDLLbeginCubeMapRender) gDriverTable.APIDLLbeginCubeMapRender(cube, face);
  // Set even when the driver has no entry, so the flag tells that a cube map pass is under way,
  // not that the driver is drawing one.
  gCubeMapRendering = 1;
}

void CMini3D::endCubeMapRender() {
  if (gDriverTable.APIDLLendCubeMapRender) gDriverTable.APIDLLendCubeMapRender();
  gCubeMapRendering = 0;
}

void CMini3D::selectCubeTexture(int cube, int slot) {
  if (gDriverTable.APIDLLselectCubeTexture) gDriverTable.APIDLLselectCubeTexture(cube, slot);
}

// ---------------------------------------------------------------- optimised meshes

int CMini3D::renderOptimizedMesh(int32_t* handle, int32_t* uploadState, const SVertex* vertices, int vertexCount,
                                 const uint16_t* indices, int triangleCount, const SUVBasisVectors* basis) {
  // A memory target comes first, because the driver cannot draw into the caller's bitmap.
  if (CMini3D::memoryTargetActive) return memoryTargetPolyList(vertices, vertexCount, indices, triangleCount);
  // Without an uploaded mesh or a driver entry the same triangles go through the ordinary list
  // path. The basis vectors are not passed on there.
  if (!handle || *handle == 0 || !driverHas(gDriverTable.APIDLLrenderOptimizedMesh))
    return CMini3D::polyList(vertices, vertexCount, indices, triangleCount);
  ++CMini3D::statListDraws;
  CMini3D::statVertices += vertexCount;
  CMini3D::statTriangles += triangleCount;
  // The transform and lights must be sent before the draw, as the driver receives untransformed
  // vertices.
  CMini3D::sendTransform();
  const uint32_t flags = CMini3D::polygonFlags();
  CMini3D::updateDynamicLights(0);
  return gDriverTable.APIDLLrenderOptimizedMesh(handle, uploadState, vertices, vertexCount, indices, triangleCount,
                                                basis, flags);
}

void CMini3D::triangleBasis(CVector* u, CVector* v, const SVertex& a, const SVertex& b, const SVertex& c) {
  const float du1 = b.u - a.u, dv1 = b.v - a.v, du2 = c.u - a.u, dv2 = c.v - a.v;
  // Solves p1 = du1 x U + dv1 x V and p2 = du2 x U + dv2 x V for the directions in which u and v
  // grow. The determinant is near zero when the texture coordinates lie on one line, and then
  // there is no solution to divide out.
  const float det = du1 * dv2 - du2 * dv1;
  const CVector p1{b.x - a.x, b.y - a.y, b.z - a.z}, p2{c.x - a.x, c.y - a.y, c.z - a.z};
  CVector du, dv;
  if (std::fabs(det) > 1e-20f) {
    for (int k = 0; k < 3; ++k) {
      // With uv (0,0), (1,0), (0,1) at the points (0,0,0), (2,0,0), (0,3,0), det is 1 and the
      // directions are (2,0,0) and (0,3,0), which normalise to the x and y axes.
      du[k] = (p1[k] * dv2 - p2[k] * dv1) / det;
      dv[k] = (du1 * p2[k] - du2 * p1[k]) / det;
    }
  }
  if (u) *u = normalised(du);
  if (v) *v = normalised(dv);
}

int CMini3D::computeUVBasisVectors(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                                   SUVBasisVectors* basis) {
  // basis must have room for vertexCount entries. Returns 0 when nothing was written, otherwise
  // the vertex count.
  if (!basis || !vertices || vertexCount <= 0) return 0;
  std::vector<CVector> us(static_cast<size_t>(vertexCount)), vs(static_cast<size_t>(vertexCount));
  for (int t = 0; indices && t < triangleCount; ++t) {
    const uint16_t* tri = indices + t * 3;
    // A triangle that names a vertex outside the array is skipped whole; the others still count.
    if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) continue;
    CVector u, v;
    triangleBasis(&u, &v, vertices[tri[0]], vertices[tri[1]], vertices[tri[2]]);
    for (int k = 0; k < 3; ++k) {
      // The directions added are already unit length, so a small triangle weighs as much as a
      // large one at a shared vertex.
      us[tri[k]] += u;
      vs[tri[k]] += v;
    }
  }
  for (int i = 0; i < vertexCount; ++i) {
    CVector u = normalised(us[i]), v = normalised(vs[i]);
    CVector n{vertices[i].nx, vertices[i].ny, vertices[i].nz};
    // Where the texture is mirrored, the normal is flipped to match the turn from u to v. The
    // cross products below then keep both directions pointing the way the texture runs.
    if (dot(n, cross(u, v)) < 0.0f) n = -n;
    // The direction that leans less into the normal is kept, apart from its part along the normal.
    // The other is rebuilt from it, so the pair ends up perpendicular to the normal and to each
    // other.
    if (std::fabs(dot(v, n)) > std::fabs(dot(u, n))) {
      v = cross(n, u);
      u = cross(v, n);
    } else {
      u = cross(v, n);
      v = cross(n, u);
    }
    u = normalised(u);
    v = normalised(v);
    for (int k = 0; k < 3; ++k) {
      basis[i].uDirection[k] = u[k];
      basis[i].vDirection[k] = v[k];
    }
  }
  return vertexCount;
}

// ---------------------------------------------------------------- stencil

// The stencil switches reach a bound driver whether its frame is active or not.
int CMini3D::setStencilEnable(int on) {
  return gDriverTable.APIDLLsetStencilEnable ? gDriverTable.APIDLLsetStencilEnable(on) : 0;
}

int CMini3D::setStencilPass(int type) {
  return gDriverTable.APIDLLsetStencilPass ? gDriverTable.APIDLLsetStencilPass(type) : 0;
}

int CMini3D::setStencilFunc(int function) {
  return gDriverTable.APIDLLsetStencilFunc ? gDriverTable.APIDLLsetStencilFunc(function) : 0;
}

// ---------------------------------------------------------------- projected shadow texture

void CMini3D::setShadowProjection(const float* worldToLight, float nearZ, float farZ) {
  if (!worldToLight) return;
  CMini3D::sendTransform();
  CMini3D::updateDynamicLights(1);
  // The object's matrix is read only after the transform and light calls above, so those calls
  // must stay first.
  const float* w = gLights.objectToWorld;
  float product[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      // Object-to-world comes first because points are row vectors. The product takes the current
      // object straight to light space, so it has to be set again when the object's transform
      // changes.
      for (int k = 0; k < 4; ++k) sum += w[i * 4 + k] * worldToLight[k * 4 + j];
      product[i * 4 + j] = sum;
    }
  std::memcpy(gShadowProjection, product, sizeof product);
  // A bound driver gets the projection whether its frame is active or not.
  if (gDriverTable.APIDLLsetTransformW2L) gDriverTable.APIDLLsetTransformW2L(gShadowProjection, nearZ, farZ);
}

// The pointer stays the same for the whole run, but the contents change with each new projection.
const float* getShadowProjection() { return gShadowProjection; }

bool invertMatrix4(const float* in, float* out) {
  // Cofactors of the transposed matrix (the adjugate), from the 2 x 2 minors.
  double m[16];
  // The sums of triple products are formed in double, which limits the loss when large terms
  // cancel.
  for (int i = 0; i < 16; ++i) m[i] = in[i];
  double a[16];
  a[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] -
         m[13] * m[7] * m[10];
  a[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] +
         m[12] * m[7] * m[10];
  a[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] -
         m[12] * m[7] * m[9];
  a[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] +
          m[12] * m[6] * m[9];
  a[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] +
         m[13] * m[3] * m[10];
  a[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] -
         m[12] * m[3] * m[10];
  a[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] +
         m[12] * m[3] * m[9];
  a[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] -
          m[12] * m[2] * m[9];
  a[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
         m[13] * m[3] * m[6];
  a[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] +
         m[12] * m[3] * m[6];
  a[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] -
          m[12] * m[3] * m[5];
  a[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] +
          m[12] * m[2] * m[5];
  a[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
         m[9] * m[3] * m[6];
  a[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
         m[8] * m[3] * m[6];
  a[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
          m[8] * m[3] * m[5];
  a[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
          m[8] * m[2] * m[5];
  // The first row times the first column of the adjugate gives the determinant. For a diagonal of
  // 2, 2, 2, 1, a[0] is 4 and det is 8, so the inverse starts with 0.5.
  const double det = m[0] * a[0] + m[1] * a[4] + m[2] * a[8] + m[3] * a[12];
  if (det == 0.0 || !std::isfinite(det)) return false;
  // The result is built apart and copied only on success. out stays untouched on failure, and in
  // and out may be the same array.
  float result[16];
  for (int i = 0; i < 16; ++i) {
    result[i] = float(a[i] / det);
    if (!std::isfinite(result[i])) return false;
  }
  std::memcpy(out, result, sizeof result);
  return true;
}

void generateProjectedTexture(STLVertex* work, int count) {
  // The object-to-camera transform of the current record: c = p x R + (-T x R).
  const float* R = gCurrent->R;
  const float* T = gCurrent->T;
  const float objectToCamera[16] = {R[0], R[1], R[2], 0, R[3], R[4], R[5], 0, R[6], R[7], R[8], 0,
                                    -(T[0] * R[0] + T[1] * R[3] + T[2] * R[6]),
                                    -(T[0] * R[1] + T[1] * R[4] + T[2] * R[7]),
                                    -(T[0] * R[2] + T[1] * R[5] + T[2] * R[8]),
                                    1};
  float cameraToObject[16];
  // When the transform has no inverse, the vertices keep the texture coordinates they had.
  if (!invertMatrix4(objectToCamera, cameraToObject)) return;
  // Camera to texture space in one matrix: cameraToObject x the shadow projection.
  float toTexture[16];
  // The vertices are already in camera space while the projection starts from object space, so the
  // path leads back through the object. Joining the matrices once leaves a single transform per
  // vertex.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += cameraToObject[i * 4 + k] * gShadowProjection[k * 4 + j];
      toTexture[i * 4 + j] = sum;
    }
  const float* m = toTexture;
  for (int i = 0; i < count; ++i) {
    STLVertex& w = work[i];
    const float x = w.x, y = w.y, z = w.z;
    w.u = x * m[0] + y * m[4] + z * m[8] + m[12];
    w.v = x * m[1] + y * m[5] + z * m[9] + m[13];
    // The third column supplies the value stored with u and v for the projective texture. The
    // fourth column is not evaluated.
    w.projectiveW = x * m[2] + y * m[6] + z * m[10] + m[14];
  }
}

// ---------------------------------------------------------------- memory targets

int CMini3D::beginMemoryTarget32(int width, int height, uint32_t* pixels, int orthographic) {
  return beginMemoryTarget(width, height, reinterpret_cast<uint8_t*>(pixels), 4, orthographic);
}

int CMini3D::beginMemoryTarget8(int width, int height, uint8_t* pixels, int orthographic) {
  return beginMemoryTarget(width, height, pixels, 1, orthographic);
}

void CMini3D::endMemoryTarget() {
  // Without an active target there are no rows to put back, so an extra call leaves the row table
  // alone.
  if (CMini3D::memoryTargetActive)
    std::copy(gTarget.savedRows.begin(), gTarget.savedRows.end(), gScreenRows);
  gTarget.savedRows.clear();
  CMini3D::memoryTargetActive = 0;
  // The projection returns to perspective here, whatever it was before the target began.
  gCamera.orthographic = 0;
}

namespace {

// Statistics, the vertex limit and the span limits of a memory-target draw.
bool beginMemoryTargetDraw(const void* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                           SSpanLimits& limits) {
  if (!CMini3D::memoryTargetActive || !vertices || !indices || vertexCount <= 0 || triangleCount <= 0) return false;
  ++CMini3D::statListDraws;
  CMini3D::statVertices += vertexCount;
  CMini3D::statTriangles += triangleCount;
  // The list limit of ordinary draws holds here too, and the message names that function.
  if (vertexCount > kMaxListVertices)
    FATAL_ERROR_IN(kMini3DModule, "CMini3D::polyList - Too many verticies : %d", vertexCount);

  const int rows = static_cast<int>(gTarget.savedRows.size());
  // The viewport is checked for finite values first, since casting infinity or a value that is not
  // a number to an integer is undefined.
  limits.topRow = static_cast<int>(finiteOr(gViewport.top, 0.0f));
  limits.bottomRow = static_cast<int>(finiteOr(gViewport.bottom, 0.0f));
  limits.left = static_cast<int64_t>(finiteOr(gViewport.left, 0.0f) * 65536.0f);
  limits.right = static_cast<int64_t>(finiteOr(gViewport.right, 0.0f) * 65536.0f);
  limits.rightPixel = static_cast<int>(finiteOr(gViewport.right, 0.0f));
  // Never outside the bitmap, whatever the viewport says.
  if (limits.topRow < 0) limits.topRow = 0;
  if (limits.bottomRow > rows) limits.bottomRow = rows;
  if (limits.left < 0) limits.left = 0;
  if (limits.rightPixel > gTarget.width - 1) limits.rightPixel = gTarget.width - 1;
  // For a width of 64 the right limit is 63.0. The black run stops before that pixel, and with
  // rightPixel at 63 the edge shading also stays inside the row.
  if (limits.right > int64_t(gTarget.width - 1) << 16) limits.right = int64_t(gTarget.width - 1) << 16;
  return true;
}

// Fills the culled triangles of projected vertices (screen x and y set).
void fillTriangles(const std::vector<STLVertex>& projected, const uint16_t* indices, int triangleCount,
                   const SSpanLimits& limits) {
  const int vertexCount = static_cast<int>(projected.size());
  for (int t = 0; t < triangleCount; ++t) {
    const uint16_t* tri = indices + t * 3;
    // A triangle with an index beyond the projected vertices is skipped, and the rest of the list
    // is still drawn.
    if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) continue;
    const STLVertex &a = projected[tri[0]], &b = projected[tri[1]], &c = projected[tri[2]];
    if (cullsPrimitive(a, b, c, CMini3D::cullingMode)) continue;
    fillTriangle(a, b, c, limits);
  }
}

}  // namespace

int memoryTargetPolyList(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount) {
  SSpanLimits limits;
  // The draw is counted in the statistics as soon as this succeeds, even if a vertex is rejected
  // below.
  if (!beginMemoryTargetDraw(vertices, vertexCount, indices, triangleCount, limits)) return 0;
  const SViewTransform& r = *gCurrent;
  const float hw = gViewport.halfWidth, nhh = gViewport.negHalfHeight;
  std::vector<STLVertex> projected(static_cast<size_t>(vertexCount));
  // All vertices are projected before the first triangle is filled, so a return of 0 from this
  // loop leaves the bitmap unchanged.
  for (int i = 0; i < vertexCount; ++i) {
    const float d[3] = {vertices[i].x - r.T[0], vertices[i].y - r.T[1], vertices[i].z - r.T[2]};
    const float x = d[0] * r.R[0] + d[1] * r.R[3] + d[2] * r.R[6];
    const float y = d[0] * r.R[1] + d[1] * r.R[4] + d[2] * r.R[7];
    STLVertex& w = projected[i];
    w = STLVertex{};
    if (gCamera.orthographic) {
      // One unit of the model is one pixel here. y is subtracted because rows count downward.
      w.sx = x + gViewport.centreX;
      w.sy = gViewport.centreY - y;
    } else {
      const float z = d[0] * r.R[2] + d[1] * r.R[5] + d[2] * r.R[8];
      // There is no clipping at the near side: one vertex at a depth of 1 or less rejects the
      // whole list. The negated test rejects values that are not numbers as well.
      if (!(z > 1.0f)) return 0;
      w.sx = x * hw / z + gViewport.centreX;
      // The half height is negative, which turns the upward y axis into downward rows.
      w.sy = y * nhh / z + gViewport.centreY;
    }
    if (!std::isfinite(w.sx) || !std::isfinite(w.sy)) return 0;
  }
  fillTriangles(projected, indices, triangleCount, limits);
  return 1;
}

int memoryTargetPolyListTL(const SD3DTLVertex* vertices, int vertexCount, const uint16_t* indices,
                           int triangleCount) {
  SSpanLimits limits;
  if (!beginMemoryTargetDraw(vertices, vertexCount, indices, triangleCount, limits)) return 0;
  std::vector<STLVertex> projected(static_cast<size_t>(vertexCount));
  for (int i = 0; i < vertexCount; ++i) {
    STLVertex& w = projected[i];
    w = STLVertex{};
    // These vertices are already in screen coordinates. Only x and y are taken, as the fill is
    // black and uses neither colour nor depth.
    w.sx = vertices[i].sx;
    w.sy = vertices[i].sy;
    if (!std::isfinite(w.sx) || !std::isfinite(w.sy)) return 0;
  }
  fillTriangles(projected, indices, triangleCount, limits);
  return 1;
}
