// Plane mapping and triangle models.
#include "render/triangle_model.h"

#include <cmath>

#include "foundation/system/fatal_error.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/source_modules.h"
#include "render/texture_cache.h"

namespace {

// Opacity 0..255 of texel x, y of the current texture.
int currentTexelOpacity(int x, int y, int useTexels) {
  // With no current texture, or a palette texture without an opacity plane, the texel counts as
  // fully opaque.
  if (!gTextureTexels) return 255;
  const size_t at = size_t(y) * size_t(gTextureSize) + size_t(x);
  if (gTextureIsBgra) return gTextureTexels[at * 4 + 3];
  if (useTexels) return gTextureTexels[at] != 0 ? 255 : 0;  // palette index 0 is the clear colour
  return gTextureOpacity ? gTextureOpacity[at] : 255;
}

}  // namespace

// Least-squares fit of value = dot(gradient, p) + offset over points in the plane with normal n.
// Each point is reduced to its products with two in-plane directions u and v, which need not be
// unit length because the solved factors absorb their scale. A null points or values array counts
// as no points, and either output may be null.
void fitPlaneMapping(int count, const CVector* points, const float* values, const CVector& n, CVector* gradient,
                     float* offset) {
  // Two in-plane directions from a vector that is not along the normal.
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  CVector a;
  if (ax >= ay && ax >= az)
    a = {n.y, -n.x, n.z};
  else if (ay >= ax && ay >= az)
    a = {-n.y, n.x, n.z};
  else
    a = {-n.z, n.y, n.x};
  const CVector u = cross(n, a);
  const CVector v = cross(n, u);

  double s = 0, t = 0, w = 0, ss = 0, tt = 0, st = 0, sw = 0, tw = 0;
  const int total = count > 0 && points && values ? count : 0;
  for (int i = 0; i < total; ++i) {
    const double si = dot(u, points[i]), ti = dot(v, points[i]), wi = values[i];
    s += si, t += ti, w += wi;
    ss += si * si, tt += ti * ti, st += si * ti;
    sw += si * wi, tw += ti * wi;
  }
  // Normal equations of value = A s + B t + C, solved by Cramer's rule.
  const double N = total;
  auto det3 = [](double a1, double b1, double c1, double a2, double b2, double c2, double a3, double b3, double c3) {
    return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2);
  };
  const double det = det3(ss, st, s, st, tt, t, s, t, N);
  // A singular system, as from no points at all, has no unique slope: the mapping becomes constant
  // at the mean value, or 0 without points.
  if (det == 0.0) {
    if (gradient) *gradient = CVector{};
    if (offset) *offset = total ? static_cast<float>(w / N) : 0.0f;
    return;
  }
  const double A = det3(sw, st, s, tw, tt, t, w, t, N) / det;
  const double B = det3(ss, sw, s, st, tw, t, s, w, N) / det;
  const double C = det3(ss, st, sw, st, tt, tw, s, t, w) / det;
  if (gradient) *gradient = u * static_cast<float>(A) + v * static_cast<float>(B);
  if (offset) *offset = static_cast<float>(C);
}

// The normal is the negated cross product of the first two edges, so corner order decides which
// way the triangle faces: (0,0,0), (1,0,0), (0,1,0) gives (0,0,-1). Points p of the plane satisfy
// dot(normal, p) + offset = 0.
void STriangle::setup(const CVector& c0, const CVector& c1, const CVector& c2) {
  corners[0] = c0;
  corners[1] = c1;
  corners[2] = c2;
  const CVector product = -cross(c1 - c0, c2 - c1);
  float length = product.length();
  // Corners without area leave a zero normal instead of a division by zero; intersectSegment then
  // finds d = 0 and reports a miss.
  if (length == 0.0f) length = 1.0f;
  normal = product / length;
  offset = -dot(normal, c0);
  const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  if (ax > ay && ax > az)
    majorAxis = 0;
  else if (ay > ax && ay > az)
    majorAxis = 1;
  else
    majorAxis = 2;
}

// Returns the fraction of the segment at the hit, 0 to 1, or -1 for a miss, which leaves point
// untouched.
float STriangle::intersectSegment(const CVector& start, const CVector& end, CVector* point) const {
  const CVector delta = end - start;
  const float d = dot(normal, delta);
  const float e = -(dot(normal, start) + offset);
  // Only a segment running along the normal can hit, so the triangle is one-sided. With d = 4 and
  // e = 1 the plane is met at t = 0.25; e < 0 means the start is already past it, e > d that the
  // end falls short. The test on d also keeps the division below from a zero divisor.
  if (!(d > 0.0f) || e < 0.0f || e > d) return -1.0f;
  const float t = e / d;
  const CVector p = start + delta * t;

  // Inside test in the plane without the major axis: p on the same side of all three edges.
  const int i = majorAxis == 0 ? 1 : 0;
  const int j = majorAxis == 2 ? 1 : 2;
  float sign = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const CVector& a = corners[k];
    const CVector& b = corners[(k + 1) % 3];
    const float side = (b[i] - a[i]) * (p[j] - a[j]) - (b[j] - a[j]) * (p[i] - a[i]);
    // A point exactly on an edge line agrees with either side, so edges count as inside.
    if (side == 0.0f) continue;
    if (sign == 0.0f)
      sign = side;
    else if ((side > 0.0f) != (sign > 0.0f))
      return -1.0f;
  }
  if (point) *point = p;
  return t;
}

void CTriangleModel::addTriangle(const CVector& c0, const CVector& c1, const CVector& c2) {
  STriangle triangle;
  triangle.setup(c0, c1, c2);
  triangles.push_back(triangle);
}

// Splits along the diagonal c0 to c2; both halves keep the quad's corner order, so a flat convex
// quad faces one way.
void CTriangleModel::addQuad(const CVector& c0, const CVector& c1, const CVector& c2, const CVector& c3) {
  addTriangle(c0, c1, c2);
  addTriangle(c0, c2, c3);
}

float CTriangleModel::intersectSegment(const CVector& start, const CVector& end, CVector* point,
                                       int* triangle) const {
  float result = -1.0f;
  if (triangle) *triangle = -1;
  for (int k = 0; k < count(); ++k) {
    CVector p;
    const float t = triangles[k].intersectSegment(start, end, &p);
    if (t < 0.0f) continue;
    result = t;
    if (point) *point = p;
    if (triangle) *triangle = k;
  }
  return result;
}

// Returns 1 once at least one triangle was made, else 0. Triangles are numbered through the parts
// in order, and getTriangleUVs repeats this walk, so both must skip the same parts.
int CTriangleModel::setup(C3DModel* source) {
  clear();
  if (!source) return 0;
  for (int p = 0; p < source->partCount; ++p) {
    const CSimpleModel* part = source->parts[p];
    if (!part || !part->vertices || !part->faces) continue;
    for (int f = 0; f < part->faceCount; ++f) {
      const uint16_t* face = part->faces + f * 3;
      if (face[0] >= part->vertexCount || face[1] >= part->vertexCount || face[2] >= part->vertexCount)
        FATAL_ERROR_IN(kTriangleModule, "CTriangleModel::setup - Face unbalance!");
      const SVertex* v = part->vertices;
      auto at = [&](int k) { return CVector{v[face[k]].x, v[face[k]].y, v[face[k]].z}; };
      // Corners are stored in reverse face order, which sets the facing; getTriangleUVs reverses
      // its coordinates to match.
      addTriangle(at(2), at(1), at(0));
    }
  }
  if (triangles.empty()) return 0;
  // Only the pointer is kept, and getTriangleUVs reads the parts through it later, so the source
  // must outlive this use.
  model = source;
  uvsKnown = 1;
  return 1;
}

// Also selects the part's texture on stage 0, which segmentOpacity relies on when it samples. With
// parts of 10 and 8 faces, triangle 12 is face 2 of the second part. A number beyond the last
// face, or no model, is fatal.
void CTriangleModel::getTriangleUVs(int triangle, float u[3], float v[3]) {
  int first = 0;
  for (int p = 0; model && triangle >= 0 && p < model->partCount; ++p) {
    CSimpleModel* part = model->parts[p];
    if (!part || !part->vertices || !part->faces) continue;
    if (triangle < first + part->faceCount) {
      CMini3D::selectTexture(part->getTexture(), 0);
      const uint16_t* face = part->faces + (triangle - first) * 3;
      for (int k = 0; k < 3; ++k) {
        u[k] = part->vertices[face[2 - k]].u;
        v[k] = part->vertices[face[2 - k]].v;
      }
      return;
    }
    first += part->faceCount;
  }
  FATAL_ERROR_IN(kTriangleModule, "CTriangleModel::getTriangleUVs - Face unbalance!");
}

// With stopAtOpaque, returns 1 at the first hit on a fully opaque texel and otherwise 0, ignoring
// partial opacity. Without it, adds up the opacity of every triangle hit, so the result can exceed
// 1: opacities 255 and 51 give 1.2.
float CTriangleModel::segmentOpacity(const CVector& start, const CVector& end, int stopAtOpaque) {
  if (!uvsKnown) return 0.0f;
  float sum = 0.0f;
  for (int k = 0; k < count(); ++k) {
    CVector p;
    const STriangle& t = triangles[k];
    if (t.intersectSegment(start, end, &p) < 0.0f) continue;
    float us[3], vs[3];
    getTriangleUVs(k, us, vs);
    CVector gu, gv;
    float cu = 0.0f, cv = 0.0f;
    // Three corners settle the three unknowns, so the fit reproduces the corner coordinates and
    // interpolates between them at p.
    fitPlaneMapping(3, t.corners, us, t.normal, &gu, &cu);
    fitPlaneMapping(3, t.corners, vs, t.normal, &gv, &cv);
    const int size = gTextureSize > 0 ? gTextureSize : 1;
    const float fx = (dot(gu, p) + cu) * float(size), fy = (dot(gv, p) + cv) * float(size);
    // Coordinates outside the texture are clamped to its border texels, not wrapped: at size 256,
    // u = 0.5 gives column 128 and u = 1.3 gives 255.
    const int x = fx > 0.0f ? (fx < float(size - 1) ? int(fx) : size - 1) : 0;
    const int y = fy > 0.0f ? (fy < float(size - 1) ? int(fy) : size - 1) : 0;
    const int opacity = currentTexelOpacity(x, y, useTexels);
    if (stopAtOpaque) {
      if (opacity >= 255) return 1.0f;
    } else {
      sum += float(opacity) / 255.0f;
    }
  }
  return stopAtOpaque ? 0.0f : sum;
}
