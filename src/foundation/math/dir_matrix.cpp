/*
 * Converts between angle vectors, directions and 3x3 matrices, and supplies the matrix algebra
 * around them. getAngles reads back the elements that setAngles writes, so the two must change
 * together. invert combines determinant, adjugate and scaled.
 */
#include "foundation/math/dir_matrix.h"

#include <cmath>
#include <utility>

#include "foundation/system/fatal_error.h"

void CMatrix::setAngles(const CVector& angles) {
  const float sx = std::sin(angles.x), cx = std::cos(angles.x);
  const float sy = std::sin(angles.y), cy = std::cos(angles.y);
  const float sz = std::sin(angles.z), cz = std::cos(angles.z);
  m[0][0] = cy * cz + sy * sx * sz;
  m[0][1] = sy * sx * cz - cy * sz;
  m[0][2] = sy * cx;
  m[1][0] = cx * sz;
  m[1][1] = cx * cz;
  m[1][2] = -sx;
  m[2][0] = cy * sx * sz - sy * cz;
  m[2][1] = cy * sx * cz + sy * sz;
  m[2][2] = cy * cx;
}

// Heading and roll each come from two elements that share the factor cos(pitch), which atan2
// cancels while it is positive. At the poles only heading minus roll (pitch +pi/2) or heading plus
// roll (pitch -pi/2) can be recovered, and it is returned as heading.
CVector CMatrix::getAngles() const {
  const float v = -m[1][2];  // sine of the pitch
  float pitch;
  // Rounding can push the sine slightly past 1, where asin would give NaN.
  if (v <= -1.0f) {
    pitch = -kHalfPi;
  } else if (v >= 1.0f) {
    pitch = kHalfPi;
  } else {
    pitch = std::asin(v);
    if (std::sqrt(1.0f - v * v) > 0.0f)
      return {pitch, std::atan2(m[0][2], m[2][2]), std::atan2(m[1][0], m[1][1])};
  }
  // Looking straight up or down: the roll folds into the heading.
  return {pitch, std::atan2(-m[2][0], m[0][0]), 0.0f};
}

void CMatrix::setIdentity() { *this = CMatrix{}; }

float CMatrix::determinant() const {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

CMatrix CMatrix::adjugate() const {
  const auto& a = m;
  CMatrix r;
  r.m[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  r.m[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
  r.m[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  r.m[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  r.m[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  r.m[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
  r.m[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  r.m[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  r.m[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  return r;
}

CMatrix CMatrix::scaled(float k) const {
  CMatrix r = *this;
  for (auto& row : r.m)
    for (float& e : row) e *= k;
  return r;
}

// The source name that the matrix module's fatal report gives.
constexpr const char kDirMatrixModule[] = "core/dirmat";

void CMatrix::invert() {
  const float det = determinant();
  // Only an exact zero is caught; a nearly singular matrix goes on and gets very large elements.
  if (det == 0.0f) FATAL_ERROR_IN(kDirMatrixModule, "CMatrix::invert - Singular matrix");
  *this = adjugate().scaled(1.0f / det);
}

void CMatrix::transpose() {
  std::swap(m[0][1], m[1][0]);
  std::swap(m[0][2], m[2][0]);
  std::swap(m[1][2], m[2][1]);
}

void CMatrix::setSkew(const CVector& v) {
  m[0][0] = 0.0f;
  m[0][1] = -v.z;
  m[0][2] = v.y;
  m[1][0] = v.z;
  m[1][1] = 0.0f;
  m[1][2] = -v.x;
  m[2][0] = -v.y;
  m[2][1] = v.x;
  m[2][2] = 0.0f;
}

// The margin of 0.01 lets ordinary rounding drift in a rotation pass.
bool CMatrix::isOutOfRange() const {
  for (const auto& row : m)
    for (float e : row)
      if (e > 1.01f || e < -1.01f) return true;
  return false;
}

CVector vectorToAngles(const CVector& dir) {
  if (dir.x == 0.0f && dir.z == 0.0f) return {dir.y > 0.0f ? -kHalfPi : kHalfPi, 0.0f, 0.0f};
  // The pitch is negated because a positive pitch lowers the forward direction: dir (0, 1, 1)
  // gives pitch -pi/4 and heading 0.
  return {-std::atan2(dir.y, std::sqrt(dir.x * dir.x + dir.z * dir.z)), std::atan2(dir.x, dir.z),
          0.0f};
}
