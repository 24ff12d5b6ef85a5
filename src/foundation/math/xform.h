// The rigid 3x4 transform: a rotation (possibly scaled) and a translation.
//
// Same conventions as dir_matrix.h: column vectors, angle vectors
// (pitch, heading, roll) meaning Ry(heading)·Rx(pitch)·Rz(roll). A point p
// is transformed to R·p + t.
#pragma once

#include "foundation/math/dir_matrix.h"
#include "foundation/math/float4.h"
#include "foundation/math/vector.h"

// Twelve floats, three rows of four: r00 r01 r02 tx / r10 r11 r12 ty /
// r20 r21 r22 tz. m[i][0..2] is row i of R in CMatrix layout, m[i][3] is
// component i of t. A new transform is the identity.
struct CXform {
  float m[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};

  bool operator==(const CXform&) const = default;
};
static_assert(sizeof(CXform) == 48, "CXform is twelve packed floats");

// ---------------------------------------------------------------- applying

// R·v, no translation.
inline CVector rotateVector(const CXform& x, const CVector& v) {
  return {x.m[0][0] * v.x + x.m[0][1] * v.y + x.m[0][2] * v.z,
          x.m[1][0] * v.x + x.m[1][1] * v.y + x.m[1][2] * v.z,
          x.m[2][0] * v.x + x.m[2][1] * v.y + x.m[2][2] * v.z};
}
// R·p + t.
inline CVector transformPoint(const CVector& p, const CXform& x) {
  return rotateVector(x, p) + CVector{x.m[0][3], x.m[1][3], x.m[2][3]};
}
// p = R·p + t.
inline void transformPointInPlace(CVector& p, const CXform& x) { p = transformPoint(p, x); }

// ---------------------------------------------------------------- composing

// A first, then B: R = R_B·R_A, t = R_B·t_A + t_B.
inline CXform multiplyXforms(const CXform& a, const CXform& b) {
  // Row by row: r_i = b_i0·a_0 + b_i1·a_1 + b_i2·a_2 + (0, 0, 0, t_Bi), with
  // a's rows four wide (the translation column rides along).
  const float4 a0 = load4(a.m[0]), a1 = load4(a.m[1]), a2 = load4(a.m[2]);
  CXform r;
  for (int i = 0; i < 3; ++i) {
    const float4 t = {0.0f, 0.0f, 0.0f, b.m[i][3]};
    store4(r.m[i], splat4(b.m[i][0]) * a0 + splat4(b.m[i][1]) * a1 + splat4(b.m[i][2]) * a2 + t);
  }
  return r;
}
void concatXform(CXform& x, const CXform& b);  // x = multiplyXforms(x, b)

// The exact inverse (adjugate of R / determinant, t' = -(R'·t)); an exactly
// singular R is a fatal error.
CXform inverse(const CXform& x);
void invertXform(CXform& x);  // x = inverse(x)
double xformDeterminant(const CXform& x);
bool isXformMirrored(const CXform& x);  // determinant below zero

// ---------------------------------------------------------------- building

void setIdentityXform(CXform& x);    // identity rotation, zero translation
void setIdentityRotation(CXform& x); // identity rotation, translation kept
void clearTranslation(CXform& x);    // zero translation, rotation kept
// Object to world: R = setAngles(angles), t = position.
CXform xformFromAngles(const CVector& position, const CVector& angles);
CXform xformFromMatrix(const CVector& position, const CMatrix& rotation);
// World to object: R = the transpose of setAngles(angles), t = -(R·position).
CXform worldToLocalFromAngles(const CVector& position, const CVector& angles);
CXform worldToLocalFromMatrix(const CVector& position, const CMatrix& rotation);
CXform rotationXformX(float angle);
CXform rotationXformY(float angle);
CXform rotationXformZ(float angle);
CXform translationXform(const CVector& t);
CXform uniformScaleXform(float s);
CXform scaleXform(const CVector& s);
// Reflection across the plane x = d (y = d, z = d).
CXform mirrorXformX(float d);
CXform mirrorXformY(float d);
CXform mirrorXformZ(float d);
// Reflection across the plane n·p = d.
CXform planeReflectionXform(const CVector& n, float d);

// ---------------------------------------------------------------- reading

// The angles of R after normalising its rows (rows may carry a scale).
CVector getXformAngles(const CXform& x);
// The angles of the object whose world-to-object transform x is.
CVector getInverseXformAngles(const CXform& x);
CVector getXformTranslation(const CXform& x);         // t
CVector getInverseXformTranslation(const CXform& x);  // t of inverse(x): the object's position
CMatrix xformRotation(const CXform& x);               // R as a CMatrix

// ---------------------------------------------------------------- repairing

// Each row of R whose squared length is positive and not exactly 1 becomes unit length.
void normalizeXformRows(CXform& x);
// With the rows normalised, the sum of the squared dot products of the three row pairs.
float xformOrthoError(const CXform& x);
// Makes R orthonormal again after drift (ten symmetric steps in double
// precision); with keepLengths the rows keep their lengths. t is untouched.
void orthonormalizeXform(CXform& x, bool keepLengths);
