// Plane mapping and triangle models. fitPlaneMapping finds, by least
// squares, how a value given at a few points varies across a plane (the
// texture coordinates of a planar patch). A CTriangleModel is a flat list of
// triangle records with segment tests against them.
#pragma once

#include <vector>

#include "foundation/math/vector.h"

class C3DModel;

// Finds the gradient g (in the plane of normal) and offset c so that
// values[i] is approximated by g . points[i] + c in the least-squares sense.
// When the points do not span the plane, g is zero and c the mean value.
void fitPlaneMapping(int count, const CVector* points, const float* values, const CVector& normal,
                     CVector* gradient, float* offset);

// One triangle: its corners and plane. Points p of the plane satisfy
// normal . p + offset = 0.
struct STriangle {
  CVector corners[3];
  CVector normal;  // -(c1 - c0) x (c2 - c1), unit (a zero product stays zero)
  float offset;
  int majorAxis;  // 0 when |normal.x| is strictly the largest, 1 when |normal.y| is, else 2

  void setup(const CVector& c0, const CVector& c1, const CVector& c2);
  // Parameter t in 0..1 where the segment crosses the triangle from the back
  // of its normal to the front, with the point; negative for no crossing.
  float intersectSegment(const CVector& start, const CVector& end, CVector* point) const;
};

class CTriangleModel {
 public:
  // One triangle for every face of the first frame of every part (corners
  // in the order 2, 1, 0); 0 for no model or no faces. A face naming a
  // vertex past its part's is fatal.
  int setup(C3DModel* model);
  // Selects the owning part's texture (stage 0) and gives the triangle's
  // corners' u, v in the triangle's corner order.
  void getTriangleUVs(int triangle, float u[3], float v[3]);
  // Opacity along the segment through the model's textures: for each
  // triangle crossed, the texel under the crossing (clamped to the texture)
  // found by a plane mapping of its corners' u and v. stopAtOpaque 1: 1 at
  // the first fully opaque texel, else 0; otherwise the sum of the
  // opacities (each 0..1).
  float segmentOpacity(const CVector& start, const CVector& end, int stopAtOpaque);

  void clear() {
    triangles.clear();
    model = nullptr;
    uvsKnown = 0;
  }
  void addTriangle(const CVector& c0, const CVector& c1, const CVector& c2);
  // Two triangles: c0, c1, c2 and c0, c2, c3.
  void addQuad(const CVector& c0, const CVector& c1, const CVector& c2, const CVector& c3);
  int count() const { return static_cast<int>(triangles.size()); }

  // Tests every triangle and keeps the last hit: its t (negative for none),
  // point and triangle number (-1 for none).
  float intersectSegment(const CVector& start, const CVector& end, CVector* point, int* triangle) const;

  std::vector<STriangle> triangles;
  int uvsKnown = 0;           // the triangles come from a model's faces
  C3DModel* model = nullptr;  // the source of the faces
  int useTexels = 0;          // opacity from the texture's texels instead of its opacity plane
};
