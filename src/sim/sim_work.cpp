/*
 * Holds the working values that the simulation's routines share, and a few small vector and
 * rotation helpers. There is a single copy of each value, not one per object, so it lasts only
 * until the next write.
 */
#include "sim/sim_work.h"

#include <cmath>

#include "world/sim_data.h"

CMatrix gSimOrient;
CMatrix gSimOrient2;
CVector gSimForce;
float gSimWeight = 0.0f;
CVector gSimAeroForce;
SSimTorque gSimTorque;
SSimContactForce gSimContactForce;
SSimTorque gSimContactTorque;
SSimInertia gSimInertia;
int32_t gSimContactCount = 0;
CVector gSimVecA, gSimVecB;
float gSimTyreCapacity = 0.0f;
float gSimTyreLateral = 0.0f;
float gSimTyreLongitudinal = 0.0f;
float gSimTmp = 0.0f, gSimTmp2 = 0.0f;

CVector gSimPoints[kMaxSimPoints];
int32_t gSimContactIndex[kMaxContactList] = {};
CVector gSimBodyVel;
CVector gSimRates;
CVector gSimNormal;
float gSimStopForce = 0.0f;
float gSimFriction = 1.0f;
CVector gSimSlipDir;
CVector gSimWeightVector;
CVector gSimGravityForce;

CVector gSimGroundPoint;
uint32_t gSimSurfaceCode = 0;
float gSimImmersion = 0.0f;
float gSimMediumDensity = kAirDensity;

CMatrix gSimOrient3;
int32_t gCollideMode = 2;
float gCollideMass = 0.0f;
int32_t gCollideProbeOnly = 0;
int32_t gCollideSeparated = 0;
CVector gCollideForceA, gCollideTorqueA;
CVector gCollideForceB, gCollideTorqueB;
float gProbeDepth = kNoContactHeight;
CVector gProbePoint;
float gWheelSide = -1.0f;
int32_t gWheelContactIndex = 13;
CVector gTyrePoint;

CVector normalize(const CVector& v) {
  const float length = v.length();
  // The negated test also catches a NaN length. Such vectors yield straight up, so the result
  // still has length 1.
  if (!(length > 0.0f) || !std::isfinite(length)) return {0.0f, 1.0f, 0.0f};
  return v / length;
}

// The operand order sets the sign: w comes first, then the offset r.
CVector pointVelocity(const CVector& v, const CVector& r, const CVector& w) { return v + cross(w, r); }

// The order of the arguments does not matter: 5 and 3 give 4, as do 3 and 5. Equal lengths give 0.
float legOfRightTriangle(float a, float b) {
  const float hi = a > b ? a : b;
  const float lo = a > b ? b : a;
  const float square = hi * hi - lo * lo;
  return square > 0.0f ? std::sqrt(square) : 0.0f;
}

float eulerAcceleration(float momentA, float momentB, float moment, float rateA, float rateB, float torque) {
  if (!(moment > 0.0f)) return 0.0f;
  // Moments 3, 1 and 2 with rates 2 and 0.5 and torque 4 give 1 + 2 = 3.
  return ((momentA - momentB) / moment) * rateA * rateB + torque / moment;
}
