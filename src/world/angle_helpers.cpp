/*
 * Wraps angles into one turn and eases values toward a target; smoothAngle uses both wraps.
 */
#include "world/angle_helpers.h"

#include <cmath>

#include "foundation/system/random_number.h"

float wrapAngle2Pi(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  double a = std::fmod(double(angle), double(kSimTwoPi));
  if (a < 0.0) a += kSimTwoPi;
  const float wrapped = float(a);
  // A tiny negative angle plus 2pi can round up to 2pi as a float; 0 keeps the range half-open.
  return wrapped >= kSimTwoPi ? 0.0f : wrapped;
}

float wrapAnglePi(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  if (angle >= -kSimPi && angle <= kSimPi) return angle;
  const float a = wrapAngle2Pi(angle);
  return a > kSimPi ? a - kSimTwoPi : a;
}

CVector wrapAngles2Pi(const CVector& angles) {
  return {wrapAngle2Pi(angles.x), wrapAngle2Pi(angles.y), wrapAngle2Pi(angles.z)};
}

float atan2Safe(float y, float x) {
  if (y == 0.0f) return x < 0.0f ? kSimPi : 0.0f;
  if (x == 0.0f) return y < 0.0f ? -kSimPi / 2.0f : kSimPi / 2.0f;
  return std::atan2(y, x);
}

float smoothValue(float value, float k, float target, float dt) {
  // With k 5 and dt 0.1 half the difference remains: 10 toward 20 gives 15.
  const float remain = k * dt;
  if (k > 0.0f && remain < 1.0f) return target + (value - target) * remain;
  return value;
}

float smoothAngle(float angle, float k, float target, float dt) {
  const float remain = k * dt;
  // From 0.1 toward 6.2 the difference -6.1 wraps to about 0.18, the short way.
  if (k > 0.0f && remain < 1.0f) angle = target + wrapAnglePi(angle - target) * remain;
  return wrapAngle2Pi(angle);
}

float randomFloat() { return (float(randomNumber()) / float(kRandomNumberMax) - 0.5f) * 2.0f; }
