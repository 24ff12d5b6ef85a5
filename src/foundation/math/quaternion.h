// The rotation quaternion and the transform operations built on it.
//
// ⊗ below is the Hamilton product, so the rotation of p⊗q is R(p)·R(q).
// The rotation of a unit quaternion, in the conventions of dir_matrix.h:
//   r00 = 1 - 2(y² + z²)  r01 = 2(xy - wz)      r02 = 2(xz + wy)
//   r10 = 2(xy + wz)      r11 = 1 - 2(x² + z²)  r12 = 2(yz - wx)
//   r20 = 2(xz - wy)      r21 = 2(yz + wx)      r22 = 1 - 2(x² + y²)
#pragma once

#include "foundation/math/vector.h"
#include "foundation/math/xform.h"

// Four floats w, x, y, z in this order; w is the scalar part. A new
// quaternion is the identity rotation.
struct CQuaternion {
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  bool operator==(const CQuaternion&) const = default;
};
static_assert(sizeof(CQuaternion) == 16, "CQuaternion is four packed floats");

// Four-component dot product.
float quaternionDot(const CQuaternion& a, const CQuaternion& b);

// ---------------------------------------------------------------- transforms

// The quaternion of the rotation part of x (largest-component method).
CQuaternion quaternionFromXform(const CXform& x);
// Writes the rotation of q into the rotation part of x; t untouched. A
// quaternion of any non-zero length still yields a pure rotation.
void quaternionToXform(const CQuaternion& q, CXform& x);
// The rotation of q with zero translation.
CXform quaternionToRotationXform(const CQuaternion& q);
// Blends two transforms: rotations by slerpQuaternions, translations
// linearly. t <= 0 gives a, t >= 1 gives b.
CXform interpolateXforms(const CXform& a, const CXform& b, float t);

// ---------------------------------------------------------------- angles

// The quaternion of Ry(heading)·Rx(pitch)·Rz(roll): q_heading⊗q_pitch⊗q_roll.
CQuaternion quaternionFromAngles(const CVector& angles);
// The angles of the rotation of q (roll 0 at the poles).
CVector quaternionToAngles(const CQuaternion& q);
CQuaternion inverseQuaternionFromAngles(const CVector& angles);  // conjugate of the former
CVector inverseQuaternionToAngles(const CQuaternion& q);         // angles of the conjugate

// ---------------------------------------------------------------- building and combining

void setIdentityQuaternion(CQuaternion& q);  // (1, 0, 0, 0)
// (-w, x, y, z): the same rotation as the conjugate.
CQuaternion inverseQuaternion(const CQuaternion& q);
// b⊗a: the rotation a followed by b.
CQuaternion multiplyQuaternions(const CQuaternion& a, const CQuaternion& b);
void concatQuaternion(CQuaternion& q, const CQuaternion& b);  // q = multiplyQuaternions(q, b)
CQuaternion quaternionRotationX(float angle);
CQuaternion quaternionRotationY(float angle);
CQuaternion quaternionRotationZ(float angle);
// (cos(angle/2), sin(angle/2)·axis) for a unit axis.
CQuaternion quaternionFromAxisAngle(float angle, const CVector& axis);
// Angle and unit axis of q; either output may be null.
void quaternionToAxisAngle(const CQuaternion& q, float* angle, CVector* axis);

// Spherical interpolation along the shorter arc; t <= 0 gives a, t >= 1 gives
// b. Nearly equal inputs (dot above 0.99999) are blended linearly and not
// renormalised.
CQuaternion slerpQuaternions(const CQuaternion& a, const CQuaternion& b, float t);
