// The rigid-body step of the world objects (box slots 17 to 29, all but the
// ground contact): a body-axis formulation in which forces and torques are
// summed in body axes, the new velocities come first and the position and
// orientation then move with them.
#include <algorithm>
#include <cmath>

#include "race/race_hooks.h"
#include "sim/angle_helpers.h"
#include "sim/sim_guard.h"
#include "sim/sim_work.h"
#include "world/box.h"

namespace {

constexpr float kRestForce = 5.0f;        // a pending force at least this long wakes an object
constexpr float kRestSpeed = 1.0f;        // ft/s
constexpr float kRestRate = 0.005f;       // rad/s
constexpr float kSlenderRatio = 10.0f;    // longest over shortest side above which inertia halves
constexpr float kForceLimit = 500000.0f;  // lbf
constexpr float kRateDotLimit = 25.0f;    // rad/s²
constexpr float kRateLimit = 10.0f;       // rad/s
constexpr float kHalfAirDensity = 0.0011885f;
constexpr float kMinDynamicPressure = 11.885f;  // the pressure at 100 ft/s
constexpr float kStopSpeed = 0.1f;              // ft/s: below it an object stops
constexpr float kStopSpeedOnGround = 2.0f;      // ... and below this while three points touch
constexpr float kNearVertical = 1.05f;          // pitch (rad) beyond which the angles are re-derived

// Drag of one axis: half of v·|v| times the coefficient.
float axisDrag(float v, float coefficient) {
  const float d = 0.5f * v * v * coefficient;
  return v < 0.0f ? -d : d;
}

}  // namespace

void CBox::simulate(float dt) {
  simDataStruct* s = simData;
  if (!s || s == gBoxProperties.idleRecord()) return;  // the shared idle record never moves
  const bool rotating = s->rates.length() >= kRestRate;
  const bool moving = isDynamic == 1 && (s->extForce.length() >= kRestForce || s->wvel.length() >= kRestSpeed);
  if (!rotating && !moving) return;
  // A step of no length changes nothing (and its contact forces would divide by it).
  if (!(dt > 0.0f)) return;

  const CVector size = props ? props->size : CVector();
  const float longest = std::max({std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)});
  const float shortest = std::min({std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)});
  const float k = longest > kSlenderRatio * shortest ? 0.5f : 1.0f;

  const SSimPose before = SSimPose::of(*this);
  gSimOrient = orientation;
  computeForces();
  sumTorques();
  const float m = k * mass * kInertiaTwelfth;
  const float iz = m * (size.y * size.y + size.z * size.z);
  const float ix = m * (size.x * size.x + size.z * size.z);
  const float iy = m * (size.x * size.x + size.y * size.y);
  gSimInertia = {iz, ix, iy};
  angularAcceleration(iz, ix, iy);
  integrateAngularVelocity(dt);
  integratePosition(dt);
  integrateOrientation(dt);
  if (props && props->scrapePoints)
    for (int i = 1; i <= kMaxBoxContactPoints; ++i) s->contactPoints[i].height = kNoContactHeight;
  stopIfNotFinite(*this, before, "CBox::simulate");
}

void CBox::computeForces() {
  const CVector size = props ? props->size : CVector();
  addGravity();
  addDrag(size.y * size.z, size.z * size.x, size.x * size.y, 1.0f, 1.0f, 1.0f);
  addAngularDrag(size.y * size.z, size.z * size.x, size.x * size.y);
  groundContact();
  sumForces();
}

void CBox::addGravity() {
  gSimWeight = mass * kGravity;
  const CVector up(gSimOrient.m[1][0], gSimOrient.m[1][1], gSimOrient.m[1][2]);  // world y in body axes
  gSimForce = up * -gSimWeight;
}

// The coefficients are taken z axis second, x axis third, y axis first.
void CBox::addDrag(float areaX, float areaY, float areaZ, float c1, float c2, float c3) {
  const CVector& v = simData->bvel;
  const CVector& zero = gZeroVector;
  const float fz = (zero.z + areaZ * kAirDensity) * axisDrag(v.z, c2);
  const float fx = (zero.x + areaX * kAirDensity) * axisDrag(v.x, c3);
  const float fy = (zero.y + areaY * kAirDensity) * axisDrag(v.y, c1);
  gSimAeroForce = CVector(-fx, -fy, -fz);
  gSimForce -= CVector(fx, fy, fz);
}

void CBox::addAngularDrag(float area1, float area2, float) {
  const float q = std::max(kHalfAirDensity * simData->bvel.lengthSquared(), kMinDynamicPressure);
  const float sz = props ? props->size.z : 0.0f;
  const CVector& w = simData->rates;  // pitch rate q, yaw rate r, roll rate p
  gSimTorque.x = -w.x * area2 * sz * q;
  gSimTorque.z = -w.z * area1 * sz * q;
  gSimTorque.y = -w.y * area1 * sz * q;
}

void CBox::sumForces() {
  gSimForce += simData->extForce + gSimContactForce.vector();
  const float length = gSimForce.length();
  if (length > kForceLimit) gSimForce *= kForceLimit / length;
  simData->extForce = gZeroVector;
}

void CBox::sumTorques() { sumTorquesAbout(gZeroVector); }

void CBox::sumTorquesAbout(const CVector& leverArm) {
  gSimTorque.add(simData->extTorque);
  gSimTorque.add(gSimContactTorque.vector());
  gSimTorque.add(cross(gSimAeroForce, leverArm));
  if (&simData->extTorque != &leverArm) simData->extTorque = leverArm;
}

void CBox::angularAcceleration(float momentZ, float momentX, float momentY) {
  const CVector w = simData->rates;
  const CVector t = gSimTorque.vector();
  CVector a(eulerAcceleration(momentY, momentZ, momentX, w.y, w.z, t.x),
            eulerAcceleration(momentZ, momentX, momentY, w.z, w.x, t.y),
            eulerAcceleration(momentX, momentY, momentZ, w.x, w.y, t.z));
  a.x = std::clamp(a.x, -kRateDotLimit, kRateDotLimit);
  a.y = std::clamp(a.y, -kRateDotLimit, kRateDotLimit);
  a.z = std::clamp(a.z, -kRateDotLimit, kRateDotLimit);
  simData->rateDot = a;
  // Without a positive mass the force moves nothing.
  const CVector linear = mass > 0.0f ? gSimForce / mass : CVector();
  simData->bacc = linear - cross(w, simData->bvel);
}

void CBox::integrateAngularVelocity(float dt) {
  CVector& w = simData->rates;
  w += simData->rateDot * dt;
  for (int axis = 0; axis < 3; ++axis)
    if (std::fabs(w[axis]) >= kRateLimit) w[axis] = w[axis] < 0.0f ? -kRateLimit : kRateLimit;
  simData->bvel += simData->bacc * dt;
}

void CBox::integratePosition(float dt) {
  simDataStruct& s = *simData;
  s.wvel = gSimOrient.multiply(s.bvel);
  const float speed = s.wvel.length();
  if (speed < kStopSpeed || (speed < kStopSpeedOnGround && gSimContactCount >= 3)) {
    s.bvel = s.wvel = s.rates = gZeroVector;
  }
  if (gVcrPlayback) return;  // the replay places the object
  wPos += s.wvel * dt;
}

void CBox::integrateOrientation(float dt) {
  if (gVcrPlayback) {
    gSimOrient.setAngles(wOrient);
    orientation = gSimOrient;
    return;
  }
  float st = std::sin(wOrient.x), ct = std::cos(wOrient.x);
  float sf = std::sin(wOrient.z), cf = std::cos(wOrient.z);
  // Near the vertical the angles are integrated from zero as a small turn
  // after the saved orientation, and taken back out of the product.
  const bool nearVertical = wOrient.x > kNearVertical || wOrient.x < -kNearVertical;
  if (nearVertical) {
    gSimOrient2 = gSimOrient;
    wOrient = gZeroVector;
    st = 0.0f, ct = 1.0f, sf = 0.0f, cf = 1.0f;
  }
  const CVector& w = simData->rates;
  const float q = w.x, r = w.y, p = w.z;
  const float turn = q * sf + r * cf;
  wOrient.x += (q * cf - r * sf) * dt;
  wOrient.y += (turn / ct) * dt;
  wOrient.z += (p + turn * st / ct) * dt;
  wOrient = CVector(wrapAnglePi(wOrient.x), wrapAngle2Pi(wOrient.y), wrapAnglePi(wOrient.z));
  gSimOrient.setAngles(wOrient);

  if (nearVertical) {
    const CMatrix c = gSimOrient2 * gSimOrient;
    // Rounding may carry the sine a little past one.
    const float s = std::clamp(c.m[1][2], -1.0f, 1.0f);
    wOrient.x = std::asin(-s);
    if (s != 1.0f && s != -1.0f) {
      const float cosPitch = std::cos(wOrient.x);
      wOrient.y = atan2Safe(c.m[0][2] / cosPitch, c.m[2][2] / cosPitch);
      wOrient.z = atan2Safe(c.m[1][0] / cosPitch, c.m[1][1] / cosPitch);
    }
    wOrient = CVector(wrapAnglePi(wOrient.x), wrapAngle2Pi(wOrient.y), wrapAnglePi(wOrient.z));
    gSimOrient.setAngles(wOrient);
  }
  orientation = gSimOrient;
}
