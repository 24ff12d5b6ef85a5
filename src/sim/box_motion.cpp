// The rigid-body step of the world objects (the bodies of box slots 17 to 29,
// all but the ground contact, which CBox reaches through the world's box
// motion hooks): a body-axis formulation in which forces and torques are
// summed in body axes, the new velocities come first and the position and
// orientation then move with them.
#include "sim/box_motion.h"

#include <algorithm>
#include <cmath>

#include "sim/ground_contact.h"
#include "sim/sim_guard.h"
#include "sim/sim_work.h"
#include "world/angle_helpers.h"
#include "world/box.h"
#include "world/race_state.h"

namespace {

constexpr float kRestForce = 5.0f;        // a pending force at least this long wakes an object
constexpr float kBoxRestSpeed = 1.0f;        // ft/s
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

void simulateBox(CBox& box, float dt) {
  simDataStruct* s = box.simData;
  if (!s || s == gBoxProperties.idleRecord()) return;  // the shared idle record never moves
  const bool rotating = s->rates.length() >= kRestRate;
  const bool moving = box.isDynamic == 1 && (s->extForce.length() >= kRestForce || s->wvel.length() >= kBoxRestSpeed);
  if (!rotating && !moving) return;
  // A step of no length changes nothing (and its contact forces would divide by it).
  if (!(dt > 0.0f)) return;

  const CVector size = box.props ? box.props->size : CVector();
  const float longest = std::max({std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)});
  const float shortest = std::min({std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)});
  const float k = longest > kSlenderRatio * shortest ? 0.5f : 1.0f;

  const SSimPose before = SSimPose::of(box);
  gSimOrient = box.orientation;
  box.computeForces();
  box.sumTorques();
  const float m = k * box.mass * kInertiaTwelfth;
  const float iz = m * (size.y * size.y + size.z * size.z);
  const float ix = m * (size.x * size.x + size.z * size.z);
  const float iy = m * (size.x * size.x + size.y * size.y);
  gSimInertia = {iz, ix, iy};
  box.angularAcceleration(iz, ix, iy);
  box.integrateAngularVelocity(dt);
  box.integratePosition(dt);
  box.integrateOrientation(dt);
  for (int i = 1; i <= kMaxBoxContactPoints; ++i) s->contactPoints[i].height = kNoContactHeight;
  stopIfNotFinite(box, before, "CBox::simulate");
}

void computeBoxForces(CBox& box) {
  const CVector size = box.props ? box.props->size : CVector();
  box.addGravity();
  box.addDrag(size.y * size.z, size.z * size.x, size.x * size.y, 1.0f, 1.0f, 1.0f);
  box.addAngularDrag(size.y * size.z, size.z * size.x, size.x * size.y);
  box.groundContact();
  box.sumForces();
}

void addBoxGravity(CBox& box) {
  gSimWeight = box.mass * kGravity;
  const CVector up(gSimOrient.m[1][0], gSimOrient.m[1][1], gSimOrient.m[1][2]);  // world y in body axes
  gSimForce = up * -gSimWeight;
}

// The coefficients are taken z axis second, x axis third, y axis first.
void addBoxDrag(CBox& box, float areaX, float areaY, float areaZ, float c1, float c2, float c3) {
  const CVector& v = box.simData->bvel;
  const CVector& zero = gZeroVector;
  const float fz = (zero.z + areaZ * kAirDensity) * axisDrag(v.z, c2);
  const float fx = (zero.x + areaX * kAirDensity) * axisDrag(v.x, c3);
  const float fy = (zero.y + areaY * kAirDensity) * axisDrag(v.y, c1);
  gSimAeroForce = CVector(-fx, -fy, -fz);
  gSimForce -= CVector(fx, fy, fz);
}

void addBoxAngularDrag(CBox& box, float area1, float area2, float) {
  const float q = std::max(kHalfAirDensity * box.simData->bvel.lengthSquared(), kMinDynamicPressure);
  const float sz = box.props ? box.props->size.z : 0.0f;
  const CVector& w = box.simData->rates;  // pitch rate q, yaw rate r, roll rate p
  gSimTorque.x = -w.x * area2 * sz * q;
  gSimTorque.z = -w.z * area1 * sz * q;
  gSimTorque.y = -w.y * area1 * sz * q;
}

void sumBoxForces(CBox& box) {
  gSimForce += box.simData->extForce + gSimContactForce.vector();
  const float length = gSimForce.length();
  if (length > kForceLimit) gSimForce *= kForceLimit / length;
  box.simData->extForce = gZeroVector;
}

void sumBoxTorques(CBox& box) { box.sumTorquesAbout(gZeroVector); }

void sumBoxTorquesAbout(CBox& box, const CVector& leverArm) {
  gSimTorque.add(box.simData->extTorque);
  gSimTorque.add(gSimContactTorque.vector());
  gSimTorque.add(cross(gSimAeroForce, leverArm));
  if (&box.simData->extTorque != &leverArm) box.simData->extTorque = leverArm;
}

void boxAngularAcceleration(CBox& box, float momentZ, float momentX, float momentY) {
  const CVector w = box.simData->rates;
  const CVector t = gSimTorque.vector();
  CVector a(eulerAcceleration(momentY, momentZ, momentX, w.y, w.z, t.x),
            eulerAcceleration(momentZ, momentX, momentY, w.z, w.x, t.y),
            eulerAcceleration(momentX, momentY, momentZ, w.x, w.y, t.z));
  a.x = std::clamp(a.x, -kRateDotLimit, kRateDotLimit);
  a.y = std::clamp(a.y, -kRateDotLimit, kRateDotLimit);
  a.z = std::clamp(a.z, -kRateDotLimit, kRateDotLimit);
  box.simData->rateDot = a;
  // Without a positive mass the force moves nothing.
  const CVector linear = box.mass > 0.0f ? gSimForce / box.mass : CVector();
  box.simData->bacc = linear - cross(w, box.simData->bvel);
}

void integrateBoxAngularVelocity(CBox& box, float dt) {
  CVector& w = box.simData->rates;
  w += box.simData->rateDot * dt;
  for (int axis = 0; axis < 3; ++axis)
    if (std::fabs(w[axis]) >= kRateLimit) w[axis] = w[axis] < 0.0f ? -kRateLimit : kRateLimit;
  box.simData->bvel += box.simData->bacc * dt;
}

void integrateBoxPosition(CBox& box, float dt) {
  simDataStruct& s = *box.simData;
  s.wvel = gSimOrient.multiply(s.bvel);
  const float speed = s.wvel.length();
  if (speed < kStopSpeed || (speed < kStopSpeedOnGround && gSimContactCount >= 3)) {
    s.bvel = s.wvel = s.rates = gZeroVector;
  }
  if (gVcrPlayback) return;  // the replay places the object
  box.wPos += s.wvel * dt;
}

void integrateBoxOrientation(CBox& box, float dt) {
  if (gVcrPlayback) {
    gSimOrient.setAngles(box.wOrient);
    box.orientation = gSimOrient;
    return;
  }
  float st = std::sin(box.wOrient.x), ct = std::cos(box.wOrient.x);
  float sf = std::sin(box.wOrient.z), cf = std::cos(box.wOrient.z);
  // Near the vertical the angles are integrated from zero as a small turn
  // after the saved orientation, and taken back out of the product.
  const bool nearVertical = box.wOrient.x > kNearVertical || box.wOrient.x < -kNearVertical;
  if (nearVertical) {
    gSimOrient2 = gSimOrient;
    box.wOrient = gZeroVector;
    st = 0.0f, ct = 1.0f, sf = 0.0f, cf = 1.0f;
  }
  const CVector& w = box.simData->rates;
  const float q = w.x, r = w.y, p = w.z;
  const float turn = q * sf + r * cf;
  box.wOrient.x += (q * cf - r * sf) * dt;
  box.wOrient.y += (turn / ct) * dt;
  box.wOrient.z += (p + turn * st / ct) * dt;
  box.wOrient = CVector(wrapAnglePi(box.wOrient.x), wrapAngle2Pi(box.wOrient.y), wrapAnglePi(box.wOrient.z));
  gSimOrient.setAngles(box.wOrient);

  if (nearVertical) {
    const CMatrix c = gSimOrient2 * gSimOrient;
    // Rounding may carry the sine a little past one.
    const float s = std::clamp(c.m[1][2], -1.0f, 1.0f);
    box.wOrient.x = std::asin(-s);
    if (s != 1.0f && s != -1.0f) {
      const float cosPitch = std::cos(box.wOrient.x);
      box.wOrient.y = atan2Safe(c.m[0][2] / cosPitch, c.m[2][2] / cosPitch);
      box.wOrient.z = atan2Safe(c.m[1][0] / cosPitch, c.m[1][1] / cosPitch);
    }
    box.wOrient = CVector(wrapAnglePi(box.wOrient.x), wrapAngle2Pi(box.wOrient.y), wrapAnglePi(box.wOrient.z));
    gSimOrient.setAngles(box.wOrient);
  }
  box.orientation = gSimOrient;
}

}  // namespace

const SBoxMotionHooks& boxMotionHooks() {
  static const SBoxMotionHooks kHooks = [] {
    SBoxMotionHooks h;
    h.simulate = simulateBox;
    h.computeForces = computeBoxForces;
    h.addGravity = addBoxGravity;
    h.addDrag = addBoxDrag;
    h.addAngularDrag = addBoxAngularDrag;
    h.groundContact = boxGroundContact;
    h.sumForces = sumBoxForces;
    h.sumTorques = sumBoxTorques;
    h.sumTorquesAbout = sumBoxTorquesAbout;
    h.angularAcceleration = boxAngularAcceleration;
    h.integrateAngularVelocity = integrateBoxAngularVelocity;
    h.integratePosition = integrateBoxPosition;
    h.integrateOrientation = integrateBoxOrientation;
    return h;
  }();
  return kHooks;
}
