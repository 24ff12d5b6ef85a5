// The 3x3 direction (rotation) matrix and the angle convention.
//
// Vectors are column vectors: M·v = (row0·v, row1·v, row2·v). The columns of
// a rotation are the object's local axes in world co-ordinates: column 0 its
// side (+x), column 1 its up (+y), column 2 its forward direction (+z).
//
// An angle vector (x = pitch, y = heading, z = roll, radians) stands for
// R = Ry(heading)·Rx(pitch)·Rz(roll), every elementary rotation right-handed:
// a point is rolled first, then pitched, then turned to its heading. A
// heading of 0 looks along +z, +pi/2 along +x; a positive pitch lowers the
// forward direction.
#pragma once

#include "foundation/math/float4.h"
#include "foundation/math/vector.h"

// Nine floats, row by row (36 bytes). A new matrix is the identity.
struct CMatrix {
  float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

  // The rotation Ry(heading)·Rx(pitch)·Rz(roll) of an angle vector.
  void setAngles(const CVector& angles);
  // The angles of a rotation; the inverse of setAngles for pitch in
  // (-pi/2, pi/2). At a pitch of +-pi/2 the roll is 0 and the rest is heading.
  CVector getAngles() const;
  // M·v: local to world direction.
  CVector multiply(const CVector& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  // Mᵀ·v: world to local direction of a rotation.
  CVector multiplyTransposed(const CVector& v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
  }
  void setIdentity();
  // General inverse in place (adjugate / determinant); an exactly singular
  // matrix is a fatal error.
  void invert();
  void transpose();
  // The cross-product matrix of v: setSkew(a)·b = a × b.
  void setSkew(const CVector& v);
  // True when any element lies outside [-1.01, 1.01] (sanity test of a rotation).
  bool isOutOfRange() const;
  // Determinant (expanded along row 0).
  float determinant() const;
  // The transposed cofactors: adjugate()·M = determinant()·I.
  CMatrix adjugate() const;
  // Every element times k.
  CMatrix scaled(float k) const;

  bool operator==(const CMatrix&) const = default;
};
static_assert(sizeof(CMatrix) == 36, "CMatrix is nine packed floats");

// The matrix product A·B (apply B first, then A).
inline CMatrix operator*(const CMatrix& a, const CMatrix& b) {
  // Row by row: r_i = a_i0·b_0 + a_i1·b_1 + a_i2·b_2, three lanes of four.
  const float4 b0 = load3(b.m[0]), b1 = load3(b.m[1]), b2 = load3(b.m[2]);
  CMatrix r;
  for (int i = 0; i < 3; ++i) {
    const float4 row = splat4(a.m[i][0]) * b0 + splat4(a.m[i][1]) * b1 + splat4(a.m[i][2]) * b2;
    r.m[i][0] = row[0];
    r.m[i][1] = row[1];
    r.m[i][2] = row[2];
  }
  return r;
}

// Pitch and heading that turn +z onto dir (any length); roll 0. A vertical
// or zero dir gives heading 0 and pitch -pi/2 (up) or +pi/2 (down or zero).
CVector vectorToAngles(const CVector& dir);

// pi/2 as the float the angle routines report at the poles.
constexpr float kHalfPi = 1.57079637f;
