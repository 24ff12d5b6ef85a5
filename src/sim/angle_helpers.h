// Angle and value helpers of the vehicle dynamics (radians, seconds).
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
// atan2(y, x), exact on the axes.
float safeAtan2(float y, float x);
// previous + (goal - previous) x rate x dt while 0 < rate x dt < 1, else the goal.
float approachValue(float goal, float rate, float previous, float dt);
// previous turned toward goal by rate x dt of the shorter way round, in
// [0, 2pi); the goal itself when rate x dt is not in (0, 1).
float smoothAngle(float goal, float rate, float previous, float dt);
