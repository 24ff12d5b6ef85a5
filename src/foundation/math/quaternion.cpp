/*
 * Converts rotations between quaternions, transform matrices, angle vectors and axis-angle pairs,
 * and combines and blends them. Blending two transforms goes through the quaternion form: both
 * rotation parts are converted, mixed by slerpQuaternions and written back beside a linearly
 * blended translation. The functions share no state. The matrix writer divides out the length of
 * its quaternion; the conversions to angles and to axis-angle assume unit length and do not check
 * it.
 */
#include "foundation/math/quaternion.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318531f;

CQuaternion conjugate(const CQuaternion& q) { return {q.w, -q.x, -q.y, -q.z}; }

// Hamilton product p⊗q.
CQuaternion hamilton(const CQuaternion& p, const CQuaternion& q) {
  return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
          p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
          p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
          p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

CQuaternion axisQuaternion(float angle, float ax, float ay, float az) {
  const float s = std::sin(angle * 0.5f);
  return {std::cos(angle * 0.5f), s * ax, s * ay, s * az};
}

}  // namespace

float quaternionDot(const CQuaternion& a, const CQuaternion& b) {
  return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

CQuaternion quaternionFromXform(const CXform& x) {
  const auto& r = x.m;
  const float trace = r[0][0] + r[1][1] + r[2][2];
  CQuaternion q;
  // A positive trace means w is above one half, so dividing by s = 2w is well conditioned.
  // Otherwise the largest diagonal entry selects the largest of x, y and z, and for a pure
  // rotation s is then at least 1. A half turn about x has the diagonal (1, -1, -1): trace -1, s =
  // 2, k = 0.25, giving x = 1 and w = 0.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    const float k = 0.5f / s;
    q.w = 0.5f * s;
    q.x = (r[2][1] - r[1][2]) * k;
    q.y = (r[0][2] - r[2][0]) * k;
    q.z = (r[1][0] - r[0][1]) * k;
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    const float s = std::sqrt(r[0][0] - (r[1][1] + r[2][2]) + 1.0f);
    const float k = 0.5f / s;
    q.x = 0.5f * s;
    q.w = (r[2][1] - r[1][2]) * k;
    q.y = (r[0][1] + r[1][0]) * k;
    q.z = (r[0][2] + r[2][0]) * k;
  } else if (r[1][1] > r[2][2]) {
    const float s = std::sqrt(r[1][1] - (r[0][0] + r[2][2]) + 1.0f);
    const float k = 0.5f / s;
    q.y = 0.5f * s;
    q.w = (r[0][2] - r[2][0]) * k;
    q.x = (r[0][1] + r[1][0]) * k;
    q.z = (r[1][2] + r[2][1]) * k;
  } else {
    const float s = std::sqrt(r[2][2] - (r[0][0] + r[1][1]) + 1.0f);
    const float k = 0.5f / s;
    q.z = 0.5f * s;
    q.w = (r[1][0] - r[0][1]) * k;
    q.x = (r[0][2] + r[2][0]) * k;
    q.y = (r[1][2] + r[2][1]) * k;
  }
  return q;
}

void quaternionToXform(const CQuaternion& q, CXform& x) {
  // Dividing by the squared length cancels the scale of q: (2, 0, 0, 0) gives n = 0.5 and the
  // identity. q must not be zero, or n becomes infinite.
  const float n = 2.0f / quaternionDot(q, q);
  const float xx = q.x * q.x * n, yy = q.y * q.y * n, zz = q.z * q.z * n;
  const float xy = q.x * q.y * n, xz = q.x * q.z * n, yz = q.y * q.z * n;
  const float wx = q.w * q.x * n, wy = q.w * q.y * n, wz = q.w * q.z * n;
  x.m[0][0] = 1.0f - (yy + zz);
  x.m[0][1] = xy - wz;
  x.m[0][2] = xz + wy;
  x.m[1][0] = xy + wz;
  x.m[1][1] = 1.0f - (xx + zz);
  x.m[1][2] = yz - wx;
  x.m[2][0] = xz - wy;
  x.m[2][1] = yz + wx;
  x.m[2][2] = 1.0f - (xx + yy);
}

CXform quaternionToRotationXform(const CQuaternion& q) {
  CXform x;
  quaternionToXform(q, x);
  return x;
}

CXform interpolateXforms(const CXform& a, const CXform& b, float t) {
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  // The translation goes in first because quaternionToXform then fills only the rotation part.
  // Strictly between the ends the result is a pure rotation, so any scale in a or b survives only
  // at t <= 0 or t >= 1.
  CXform r = translationXform(getXformTranslation(a) * (1.0f - t) + getXformTranslation(b) * t);
  quaternionToXform(slerpQuaternions(quaternionFromXform(a), quaternionFromXform(b), t), r);
  return r;
}

CQuaternion quaternionFromAngles(const CVector& angles) {
  const float sx = std::sin(angles.x * 0.5f), cx = std::cos(angles.x * 0.5f);
  const float sy = std::sin(angles.y * 0.5f), cy = std::cos(angles.y * 0.5f);
  const float sz = std::sin(angles.z * 0.5f), cz = std::cos(angles.z * 0.5f);
  return {cz * cx * cy + sz * sx * sy, sx * cz * cy + sy * cx * sz, sy * cz * cx - sx * cy * sz,
          sz * cx * cy - sy * cz * sx};
}

CVector quaternionToAngles(const CQuaternion& q) {
  const float v = 2.0f * (q.w * q.x - q.y * q.z);  // sine of the pitch
  // Near the poles both arguments of the usual heading and roll arctangents approach zero, so
  // heading is taken from other matrix entries with roll fixed at 0. The branch also keeps a v
  // rounded past 1 out of asin.
  if (v < -0.99999f || v > 0.99999f)
    return {v < 0.0f ? -kHalfPi : kHalfPi,
            std::atan2(q.w * q.y - q.x * q.z, 0.5f - q.y * q.y - q.z * q.z), 0.0f};
  return {std::asin(v), std::atan2(q.w * q.y + q.x * q.z, 0.5f - q.x * q.x - q.y * q.y),
          std::atan2(q.x * q.y + q.w * q.z, 0.5f - q.x * q.x - q.z * q.z)};
}

CQuaternion inverseQuaternionFromAngles(const CVector& angles) {
  return conjugate(quaternionFromAngles(angles));
}

CVector inverseQuaternionToAngles(const CQuaternion& q) { return quaternionToAngles(conjugate(q)); }

void setIdentityQuaternion(CQuaternion& q) { q = CQuaternion{}; }

// The identity becomes (-1, 0, 0, 0), for which quaternionToAxisAngle reports a full turn instead
// of zero.
CQuaternion inverseQuaternion(const CQuaternion& q) { return {-q.w, q.x, q.y, q.z}; }

CQuaternion multiplyQuaternions(const CQuaternion& a, const CQuaternion& b) {
  return hamilton(b, a);
}

void concatQuaternion(CQuaternion& q, const CQuaternion& b) { q = multiplyQuaternions(q, b); }

CQuaternion quaternionRotationX(float angle) { return axisQuaternion(angle, 1.0f, 0.0f, 0.0f); }
CQuaternion quaternionRotationY(float angle) { return axisQuaternion(angle, 0.0f, 1.0f, 0.0f); }
CQuaternion quaternionRotationZ(float angle) { return axisQuaternion(angle, 0.0f, 0.0f, 1.0f); }

CQuaternion quaternionFromAxisAngle(float angle, const CVector& axis) {
  return axisQuaternion(angle, axis.x, axis.y, axis.z);
}

void quaternionToAxisAngle(const CQuaternion& q, float* angle, CVector* axis) {
  // The comparisons keep a w rounded slightly past 1 or -1 out of acos, which would return
  // not-a-number.
  if (angle) *angle = q.w <= -1.0f ? kTwoPi : q.w >= 1.0f ? 0.0f : 2.0f * std::acos(q.w);
  if (axis) {
    // The squared sine of the half angle; at zero there is no defined axis, and the zero vector is
    // returned.
    const float s2 = 1.0f - q.w * q.w;
    *axis = s2 <= 0.0f ? CVector{} : CVector{q.x, q.y, q.z} / std::sqrt(s2);
  }
}

CQuaternion slerpQuaternions(const CQuaternion& a, const CQuaternion& b, float t) {
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  CQuaternion to = b;
  float c = quaternionDot(a, b);
  // q and -q are the same rotation, so a negative dot means the other sign of b is nearer: -0.8
  // becomes 0.8.
  if (c < 0.0f) {
    to = {-b.w, -b.x, -b.y, -b.z};
    c = -c;
  }
  float wa, wb;
  // Also keeps the division below away from a vanishing sine, and a dot rounded above 1 out of the
  // square root.
  if (c > 0.99999f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    // Each weight from its own sine, so that it keeps its precision when it
    // is tiny (t near 0 or 1).
    const float s = std::sqrt(1.0f - c * c);
    const float omega = std::atan2(s, c);
    const float sinOmega = std::sin(omega);
    wa = std::sin((1.0f - t) * omega) / sinOmega;
    wb = std::sin(t * omega) / sinOmega;
  }
  return {wa * a.w + wb * to.w, wa * a.x + wb * to.x, wa * a.y + wb * to.y, wa * a.z + wb * to.z};
}
