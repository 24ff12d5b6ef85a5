/*
 * Wraps angles into one turn and eases values toward goals; smoothAngle uses both wraps to cross
 * zero the short way.
 */
#include "sim/angle_helpers.h"

#include <cmath>

float wrapAngle2Pi(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  double a = std::fmod(double(angle), double(kSimTwoPi));
  if (a < 0.0) a += kSimTwoPi;
  const float wrapped = float(a);
  // A tiny negative such as -1e-9 rounds up to kSimTwoPi as a float, so it becomes 0.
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

float safeAtan2(float y, float x) {
  // A y of -0 with negative x gives pi, where atan2 gives -pi.
  if (y == 0.0f) return x < 0.0f ? kSimPi : 0.0f;
  if (x == 0.0f) return y < 0.0f ? -kSimPi / 2.0f : kSimPi / 2.0f;
  return std::atan2(y, x);
}

float approachValue(float goal, float rate, float previous, float dt) {
  const float k = rate * dt;
  if (k < 1.0f && rate > 0.0f) return previous + (goal - previous) * k;
  return goal;
}

float smoothAngle(float goal, float rate, float previous, float dt) {
  const float k = rate * dt;
  // With k 0.5, 6.2 toward 0.1 turns by half of 0.183 and wraps to about 0.008.
  if (k < 1.0f && rate > 0.0f) return wrapAngle2Pi(previous + k * wrapAnglePi(goal - previous));
  return wrapAngle2Pi(goal);
}
