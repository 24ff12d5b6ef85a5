// The floating-point 3D vector and the bit-pattern square roots.
//
// Units are feet for positions and radians for angles. y is the vertical
// axis; an angle vector holds x = pitch, y = heading, z = roll (see
// dir_matrix.h for the rotation it stands for).
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/io/byte_order.h"

// ---------------------------------------------------------------- approximate roots

// Bit patterns behind the approximate roots: 1.0f, half of it, and their sum.
constexpr float kPi = 3.14159265358979f;  // pi in single precision

constexpr uint32_t kFloatOneBits = 0x3F800000u;
constexpr uint32_t kApproxSqrtBias = kFloatOneBits >> 1;                   // 0x1FC00000
constexpr uint32_t kApproxInvSqrtBias = kFloatOneBits + kApproxSqrtBias;  // 0x5F400000

// Square root of a positive float from its bits alone, with no refinement:
// exact for even powers of two (4 -> 2), within about 6% elsewhere (2 -> 1.5).
inline float approxSqrt(float x) {
  return floatFromBits((bitsFromFloat(x) >> 1) + kApproxSqrtBias);
}
// Reciprocal square root of a positive float from its bits alone (4 -> 0.5).
inline float approxInvSqrt(float x) {
  return floatFromBits(kApproxInvSqrtBias - (bitsFromFloat(x) >> 1));
}

// The bit pattern of a float read as a signed integer, and an integer's bits
// read as a float.
inline int32_t floatBitsToInt(float value) { return static_cast<int32_t>(bitsFromFloat(value)); }
inline float intBitsToFloat(int32_t bits) { return floatFromBits(static_cast<uint32_t>(bits)); }

// Square root of the float the pointer designates, worked in extended
// precision and rounded to single precision. The sign is not checked: a
// negative value gives a not-a-number.
inline float floatSqrt(const float* value) { return static_cast<float>(std::sqrt(static_cast<long double>(*value))); }

// ---------------------------------------------------------------- CVector

// Three floats x, y, z and nothing else: 12 bytes in memory and in files.
struct CVector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr CVector() = default;
  constexpr CVector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  // The vector times a scalar; the sum of two vectors.
  constexpr CVector scale(float s) const { return {x * s, y * s, z * s}; }
  constexpr CVector add(const CVector& v) const { return {x + v.x, y + v.y, z + v.z}; }

  constexpr CVector operator+(const CVector& v) const { return add(v); }
  constexpr CVector operator-(const CVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
  constexpr CVector operator-() const { return {-x, -y, -z}; }
  constexpr CVector operator*(float s) const { return scale(s); }
  // Division multiplies by the reciprocal.
  constexpr CVector operator/(float s) const { return *this * (1.0f / s); }
  CVector& operator+=(const CVector& v) { return *this = *this + v; }
  CVector& operator-=(const CVector& v) { return *this = *this - v; }
  CVector& operator*=(float s) { return *this = *this * s; }
  CVector& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const CVector&) const = default;
  // Component by axis number: 0 = x, 1 = y, 2 = z.
  constexpr float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
  constexpr float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }

  constexpr float lengthSquared() const { return x * x + y * y + z * z; }
  float length() const { return std::sqrt(lengthSquared()); }
  // approxSqrt of the squared length: cheap, within about 6%.
  float approxLength() const { return approxSqrt(lengthSquared()); }
};
static_assert(sizeof(CVector) == 12, "CVector is three packed floats");

inline constexpr CVector operator*(float s, const CVector& v) { return v * s; }
// All three components finite (no infinity, no NaN).
inline bool isFinite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline constexpr float dot(const CVector& a, const CVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline constexpr CVector cross(const CVector& a, const CVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline constexpr float distanceSquared(const CVector& a, const CVector& b) {
  return (a - b).lengthSquared();
}

// The shared origin / no-offset / no-velocity vector; never written. Callers
// may compare addresses against it.
extern const CVector gZeroVector;
