// Angle and smoothing helpers of the vehicle dynamics, courses, cameras and
// computer drivers (radians, seconds).
#pragma once

#include "foundation/math/vector.h"

constexpr float kSimPi = 3.14159265358979f;
constexpr float kSimTwoPi = 6.28318530717959f;

// The angle wrapped into [-pi, pi]; a non-finite angle gives 0.
float wrapAnglePi(float angle);
// The angle wrapped into [0, 2pi); a non-finite angle gives 0.
float wrapAngle2Pi(float angle);
// Each of three angles wrapped into [0, 2pi).
CVector wrapAngles2Pi(const CVector& angles);
// atan2(y, x) with fixed results on the axes: (0, x >= 0) 0, (0, x < 0) pi, (y, 0) +-pi/2.
float atan2Safe(float y, float x);
// The value moved toward the target: target + (value - target) x k x dt while
// k > 0 and k x dt < 1 (k x dt is the part of the difference that remains); else the value.
float smoothValue(float value, float k, float target, float dt);
// The same on angles the shorter way round; the result is always in [0, 2pi).
float smoothAngle(float angle, float k, float target, float dt);
// A uniform value in [-1, 1] from the program's generator: (n / 32767 - 0.5) x 2.
float randomFloat();
