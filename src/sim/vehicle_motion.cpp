// One motion step of a truck: forces summed in body axes about the centre of
// gravity, explicit Euler on the rates and the body velocity, then position
// and orientation. Single precision throughout, over the shared work state
// (sim_work.h), one vehicle at a time.
#include <algorithm>
#include <cmath>

#include "foundation/system/entry_point.h"
#include "net/net_game.h"
#include "world/course.h"
#include "world/race_state.h"
#include "world/angle_helpers.h"
#include "sim/body_contact.h"
#include "sim/drive_train.h"
#include "sim/sim_guard.h"
#include "sim/sim_hooks.h"
#include "sim/sim_work.h"
#include "sim/simulation.h"
#include "sim/tyres.h"
#include "sim/vehicle.h"
#include "sim/wheels.h"
#include "world/situation.h"

namespace {

constexpr float kAirborneGravity = 56.3045f;  // 1.75 g: a truck in the air falls faster than it weighs
constexpr float kForceLimit = 500000.0f;      // lb
constexpr float kRateDotLimit = 13.0f;        // rad/s²
constexpr float kCatchUpRange = 1000.0f;      // ft
constexpr float kCatchUpPerFoot = 0.00005f;
constexpr float kRestSpeed = 0.1f;            // ft/s
constexpr float kRestSpeedOnGround = 0.5f;    // ft/s, with more than two contact points
constexpr float kNearVertical = 1.05f;        // rad of pitch beyond which the angles are re-extracted
constexpr int kLowRange = 2;
constexpr int kGhostControl = 3;
constexpr int kPlayerControl = 1;

bool anyTyreOnGround(const CVehicle& v) {
  for (int i = 0; i < 4; ++i)
    if (v.wheel(i).on_gnd) return true;
  return false;
}

bool finiteTorque() { return isFinite(gSimTorque.vector()); }

// The vehicle one place ahead of this one among the sim list's vehicles after the first entry.
const CVehicle* vehicleAhead(const CVehicle& v) {
  for (int i = 1; i < gSimList.count; ++i) {
    const SSimEntry& entry = gSimList.entries[i];
    if (entry.kind != kSimKindVehicle || !entry.object) continue;
    const CVehicle* other = boxCast<CVehicle>(static_cast<const CBox*>(entry.object));
    if (other && other != &v && other->place == v.place - 1) return other;
  }
  return nullptr;
}

void rebuild(CVehicle& v) {
  v.wOrient = CVector(wrapAnglePi(v.wOrient.x), wrapAngle2Pi(v.wOrient.y), wrapAnglePi(v.wOrient.z));
  gSimOrient.setAngles(v.wOrient);
}

}  // namespace

void CVehicle::simulate(float dt) {
  if (isDynamic != 1) return;
  CCourse::selectForVehicle(this);
  gSimOrient = orientation;
  if (ebrakeFlag == 1) raxle.brake_pct = 1.0f;
  setEffectiveCornering(*this);
  if (heliTimer > 0.0f) {
    liftByHelicopter(*this, dt);
    return;
  }
  updateWheelGeometry();
  xm.finalRatio = xm.final_drive * xm.axle_ratio;
  if (driveMode == kLowRange) xm.finalRatio *= xm.xfrLowRatio;
  changeGear(*this);

  const SSimPose before = SSimPose::of(*this);
  computeForces();
  sumTorques();
  bodyAngularAcceleration();
  if (!isFinite(gSimForce) || !finiteTorque() || !isFinite(simData->bvel) || !isFinite(simData->rates)) {
    // A force or velocity that is no number would carry the truck anywhere:
    // it stays where it is, stopped, and is not integrated.
    simDataStruct& s = *simData;
    wPos = before.position;
    wOrient = before.angles;
    orientation = before.orientation;
    s.wvel = s.bvel = s.rates = s.bacc = s.rateDot = s.extForce = s.extTorque = CVector();
    if (!haltedByNonFinite)
      debugPrintf("CVehicle::simulate - non-finite force or velocity of vehicle %d %s: stopped\n", int(objectIndex),
                  props->staticName);
    haltedByNonFinite = 1;
    return;
  }
  integrateAngularVelocity(dt);
  integratePosition(dt);
  integrateOrientation(dt);
  if (!stopIfNotFinite(*this, before, "CVehicle::simulate")) {
    haltedByNonFinite = 1;
    return;
  }
  haltedByNonFinite = 0;

  updateWheelGeometry();
  updateContactProbes(*this);
  if (visibleInView) {
    driverHead.update(this, dt);
    whipAntenna.step(this, dt);
  } else {
    // Out of view the head rests and the antenna is not drawn; its swing stands still.
    driverHead.angles = CVector();
    whipAntenna.clearPoints();
  }
  if (isRaceStarted() && simRaceHooks().driveVehicle) simRaceHooks().driveVehicle(this, dt);
}

void CVehicle::computeForces() {
  addGravity();
  addDrag(refArea.x, refArea.y, refArea.z, CL, CD, CY);
  computeTyreForces(*this);
  addAngularDrag(refArea.x, refArea.y, refArea.z);
  groundContact();
  sumForces();
  applyWinchCoupling(*this);
}

void CVehicle::addGravity() {
  const float w = totalWeight();
  gSimWeight = w;
  mass = w / (anyTyreOnGround(*this) ? kGravity : kAirborneGravity);
  const CVector up(gSimOrient.m[1][0], gSimOrient.m[1][1], gSimOrient.m[1][2]);  // world y in body axes
  gSimGravityForce = up * -w;
  gSimForce = gSimGravityForce;
}

void CVehicle::sumForces() {
  const CVector contact = gSimContactForce.vector();
  gSimForce += simData->extForce + contact;
  lastExternalForce = simData->extForce;
  lastContactForce = contact;
  float lift = 0.0f;
  for (int i = 0; i < 4; ++i) lift += wheel(i).bforce.y;
  gSimForce += CVector(gSimTyreLateral, lift, gSimTyreLongitudinal);
  const float length = gSimForce.length();
  if (length > kForceLimit) gSimForce *= kForceLimit / length;
  simData->extForce = CVector();
}

void CVehicle::sumTorques() { sumTorquesAbout(cgPos); }

void CVehicle::sumTorquesAbout(const CVector& c) {
  CVector t = gSimTorque.vector();  // the damping torque
  t += gSimContactTorque.vector() + simData->extTorque;
  t += cross(gSimAeroForce, c);  // the drag acts at the body origin
  for (int i = 0; i < 4; ++i) {
    const tireStruct& tyre = wheel(i);
    const CVector r = tyre.bpos - c;
    const CVector& f = tyre.bforce;
    t.x += r.y * f.z - r.z * f.y;
    t.y += r.z * f.x - r.x * f.z;
    // The lateral force rolls the body as if it acted below the centre of
    // gravity by the axle's height difference, whichever side the axle is on.
    t.z += r.x * f.y + f.x * std::fabs(axleOf(i).pivotY - c.y);
  }
  gSimTorque = {};
  gSimTorque.add(t);
  simData->extTorque = CVector();
}

void CVehicle::bodyAngularAcceleration() {
  simDataStruct& s = *simData;
  const float q = s.rates.x, r = s.rates.y, p = s.rates.z;
  const CVector t = gSimTorque.vector();
  const float qDot = eulerAcceleration(izz, ixx, iyy, r, p, t.x);
  const float pDot = eulerAcceleration(iyy, izz, ixx, q, r, t.z);
  const float rDot = eulerAcceleration(ixx, iyy, izz, p, q, t.y);
  s.rateDot = CVector(std::clamp(qDot, -kRateDotLimit, kRateDotLimit), std::clamp(rDot, -kRateDotLimit, kRateDotLimit),
                      std::clamp(pDot, -kRateDotLimit, kRateDotLimit));
  // A truck without weight (never set up) is moved by no force.
  const CVector linear = mass > 0.0f ? gSimForce / mass : CVector();
  s.bacc = linear - cross(s.rates, s.bvel);
  aiAccel = s.bacc.z;
}

void CVehicle::integrateAngularVelocity(float dt) {
  simDataStruct& s = *simData;
  s.rates += s.rateDot * dt;
  s.bvel += s.bacc * dt;
}

void CVehicle::integratePosition(float dt) {
  simDataStruct& s = *simData;
  CVector velocity = s.bvel;
  if (courseLevel != 2 && place == gSituation.vehicleCount) {
    // The last-placed truck gains up to 5 % on the one ahead of it.
    if (const CVehicle* ahead = vehicleAhead(*this)) {
      const float d = std::min((ahead->wPos - wPos).length(), kCatchUpRange);
      velocity *= 1.0f + kCatchUpPerFoot * d;
    }
  }
  s.wvel = gSimOrient.multiply(velocity);
  for (tireStruct& t : wheels()) t.last_ipos = wPos;  // the wheel refresh adds each offset
  // One recovery a step at most: the rest check below may call it again.
  bool recovered = false;
  if (control == kPlayerControl) {
    watchForStuck(*this, dt);
    recovered = stuckRecovery(*this);
  }
  if (gNetGame.isActive()) {
    wPos += netPositionCorrection;
    netPositionCorrection = CVector();
  }
  const float speed = s.wvel.length();
  if (speed < kRestSpeed || (speed < kRestSpeedOnGround && gSimContactCount > 2)) {
    s.bvel = s.wvel = s.rates = CVector();
    if (control == kPlayerControl && !recovered) stuckRecovery(*this);
  }
  if (gVcrActive || control == kGhostControl) return;
  wPos += s.wvel * dt;
}

void CVehicle::integrateOrientation(float dt) {
  if (gVcrActive || control == kGhostControl) {
    gSimOrient.setAngles(wOrient);
    orientation = gSimOrient;
    return;
  }
  const bool reExtract = wOrient.x > kNearVertical || wOrient.x < -kNearVertical;
  if (reExtract) {
    gSimOrient2 = gSimOrient;
    wOrient = CVector();
  }
  if (gNetGame.isActive()) {
    wOrient += netOrientationCorrection;
    netOrientationCorrection = CVector();
  }
  const CVector& w = simData->rates;
  const float q = w.x, r = w.y, p = w.z;
  const float sr = std::sin(wOrient.z), cr = std::cos(wOrient.z);
  const float turn = q * sr + r * cr;
  const float pitch = wOrient.x;
  wOrient.x += (q * cr - r * sr) * dt;
  wOrient.z += (p + std::tan(pitch) * turn) * dt;
  wOrient.y += (turn / std::cos(pitch)) * dt;
  rebuild(*this);

  if (reExtract) {
    const CMatrix m = gSimOrient2 * gSimOrient;
    // The matrix keeps minus the sine of the pitch in [1][2]; rounding may
    // carry it a little past one.
    const float s = std::clamp(m.m[1][2], -1.0f, 1.0f);
    wOrient.x = std::asin(-s);
    if (s != 1.0f && s != -1.0f) {
      const float c = std::cos(wOrient.x);
      wOrient.y = atan2Safe(m.m[0][2] / c, m.m[2][2] / c);
      wOrient.z = atan2Safe(m.m[1][0] / c, m.m[1][1] / c);
    }
    rebuild(*this);
  }
  orientation = gSimOrient;
}

