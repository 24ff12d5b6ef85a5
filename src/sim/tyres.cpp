/*
 * Turns suspension travel, brakes, steering and drive into one force per tyre on the truck body,
 * once per motion step. setEffectiveCornering prepares CF; computeTyreForces then finds each
 * tyre's load and friction capacity, runs the drive line, adds cornering and sums the result.
 * bforce carries the work between these steps: the longitudinal step sets it, the lateral step
 * adds to it, and sumTyreForces turns it by the slope and adds the suspension. Vehicle-wide values
 * travel in the shared gSim variables, so two vehicles cannot be computed at the same time.
 */
#include "sim/tyres.h"

#include <algorithm>
#include <cmath>

#include "world/angle_helpers.h"
#include "sim/ground_pass.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "sim/drive_train.h"
#include "sim/wheels.h"
#include "world/ground.h"

CVector gTyreLongTangent{0.0f, 0.0f, 1.0f}, gTyreLatTangent{1.0f, 0.0f, 0.0f};
int32_t gTyreForceDebugMode = 0;

namespace {

// 3600 / 5280, so 30 ft/s is about 20.5 mph.
constexpr float kMphPerFps = 0.681818f;
constexpr float kStraightSteering = 0.0025f;  // rad: the front tyres grip like the rear ones
constexpr float kFastCornering = 20.0f;       // mph
constexpr float kSpinningYawRate = 0.35f;     // rad/s
constexpr float kRearGripSteering = 0.45f;    // rad of steering at which the spinning rear loses all grip
constexpr float kBrakeLock = 0.3f;            // brake from which the braking axle loses grip
constexpr float kHandBrakeGrip = 0.1f;
constexpr float kBrakeShare = 0.8f;  // of the friction capacity the full brake gives
constexpr float kRollingShare = 0.02f;
constexpr float kFrictionLimit = 0.8f;    // of the friction capacity that brake and drive together may use
constexpr float kLowSpeed = 14.67f;       // ft/s (10 mph): below it the tyres can hold the truck still
constexpr float kSpinFromSlip = 0.3f;     // rad/s of wheel spin per unit of slipRatio
constexpr float kSlipMinForward = 10.0f;  // ft/s: the least forward speed a slip angle is taken at
constexpr float kSurfaceQueryHeight = 10000.0f;

// Surface grip by type for the cuts shallow, medium, deep, studded.
struct SSurfaceGripRow {
  int surfaceType;
  float cut[4];
};
constexpr SSurfaceGripRow kSurfaceGrip[] = {
    {100, {1.0f, 0.9f, 0.8f, 0.7f}},  {200, {0.9f, 1.0f, 0.9f, 0.8f}},  {300, {0.7f, 0.9f, 1.0f, 0.8f}},
    {400, {0.8f, 0.9f, 1.0f, 0.9f}},  {500, {0.8f, 0.9f, 1.0f, 0.9f}},  {600, {0.9f, 1.0f, 0.9f, 0.9f}},
    {700, {0.8f, 0.9f, 1.0f, 0.9f}},  {800, {0.6f, 0.8f, 0.8f, 1.0f}},  {900, {0.6f, 0.8f, 0.9f, 1.0f}},
    {1000, {0.9f, 1.0f, 0.9f, 0.6f}}, {1100, {0.9f, 1.0f, 0.9f, 0.8f}}, {1200, {0.8f, 0.9f, 1.0f, 0.7f}},
};

// The cornering curve for positive slip angles; the negative side mirrors it
// (with its quarter-turn point at 1.5707).
constexpr int kCurvePoints = 13;
// The angles must rise strictly, since corneringFromSlipAngle takes the first segment whose end is
// not below the angle and divides by its length. kCurveValue pairs with this table by index.
constexpr float kCurveAngle[kCurvePoints] = {0.0f,    0.0873f, 0.1745f, 0.2618f, 0.3491f, 0.4363f, 1.5708f,
                                             2.7053f, 2.7925f, 2.9248f, 2.9671f, 3.0543f, 3.1416f};
constexpr int kQuarterTurnPoint = 6;
constexpr float kCurveAngleNegative = 1.5707f;
constexpr float kCurveValue[kCurvePoints] = {0.0f,  -0.5f, -0.8f, -0.9f, -1.0f, -1.0f, -0.95f,
                                             -1.0f, -1.0f, -0.9f, -0.8f, -0.5f, 0.0f};

// The part of the whole friction capacity that this tyre carries.
float capacityShare(const tireStruct& tyre) {
  // A tyre with max_force 3000 out of a total of 12000 carries 0.25. The total is 0 when no tyre
  // has any capacity, and the fallback of 1 then avoids the division.
  return gSimTyreCapacity != 0.0f ? tyre.max_force / gSimTyreCapacity : 1.0f;
}

// At low speed a tyre may hold the truck still: a force no stronger than the
// one that stops the contact point's motion `speed` within the step, plus
// the tyre's share of the slope's pull `slope` (world tangent).
float holdAtLowSpeed(const CVehicle& vehicle, const tireStruct& tyre, float force, float speed, const CVector& slope) {
  const float dt = gSimList.dt;
  const float share = capacityShare(tyre);
  const float g = dot(slope, CVector(0.0f, gSimWeight, 0.0f)) * share;
  // The force that stops this tyre's share of the mass in one step: 2 ft/s at dt 0.02, mass 100
  // and share 0.25 gives -2500. On level ground a brake force of -4000 is then cut to -2500, so
  // braking cannot throw the truck backwards.
  const float s = dt > 0.0f ? -speed / dt * vehicle.mass * share : 0.0f;
  const float c = s + g;
  if (s < 0.0f) return std::max(force, c);
  if (s > 0.0f) return std::min(force, c);
  // With no motion along this direction, a force at least as strong as the slope's pull is
  // replaced by exactly that pull, so a braked truck stays put on a hill. A weaker force passes
  // unchanged.
  if (force != 0.0f && std::fabs(c) <= std::fabs(force)) return c;
  return force;
}

// The rear counts as spinning when the yaw rate and the steering have the same sign and the yaw is
// fast enough. Steering of 0.15 rad then leaves (0.45 - 0.15) / 0.45, two thirds of initCF.
float rearCorneringAfterSpin(const CVehicle& v, const tireStruct& t) {
  const float steering = v.faxle.steering_angle;
  const float yaw = v.simData->rates.y;
  const bool spinning = (yaw > kSpinningYawRate && steering > 0.0f) || (yaw < -kSpinningYawRate && steering < 0.0f);
  return spinning ? t.initCF * (kRearGripSteering - std::fabs(steering)) / kRearGripSteering : t.initCF;
}

}  // namespace

// The rules run in order of rising priority: each later one that applies writes CF afresh from
// initCF instead of scaling what is there. The hand brake comes last and so decides the rear tyres
// whatever the steering and brakes did.
void setEffectiveCornering(CVehicle& v) {
  for (tireStruct& t : v.wheels()) t.CF = t.initCF * v.tireGripFactor;
  const float steering = v.faxle.steering_angle;
  if (steering >= -kStraightSteering && steering <= kStraightSteering) {
    v.faxle.rtire.CF = v.raxle.rtire.CF;
    v.faxle.ltire.CF = v.raxle.ltire.CF;
  } else if (v.simData->bvel.z * kMphPerFps > kFastCornering) {
    for (tireStruct* t : {&v.raxle.rtire, &v.raxle.ltire}) t->CF = rearCorneringAfterSpin(v, *t);
  }
  // The front axle's brake opens this rule for either axle, and the balance picks which one loses
  // grip. Balance 0.25 with a front brake of 0.8 leaves the front 1 - 0.5 * 0.8 = 0.6 of initCF;
  // balance 0.75 does the same to the rear, and exactly 0.5 takes nothing off.
  if (v.faxle.brake_pct > kBrakeLock) {
    if (v.brakeBalance < 0.5f) {
      for (tireStruct* t : {&v.faxle.rtire, &v.faxle.ltire})
        t->CF = t->initCF * (1.0f - (1.0f - v.brakeBalance / 0.5f) * v.faxle.brake_pct);
    } else {
      for (tireStruct* t : {&v.raxle.rtire, &v.raxle.ltire})
        t->CF = t->initCF * (1.0f - (v.brakeBalance - 0.5f) * 2.0f * v.raxle.brake_pct);
    }
  }
  if (v.ebrakeFlag == 1)
    for (tireStruct* t : {&v.raxle.rtire, &v.raxle.ltire}) t->CF = kHandBrakeGrip * t->initCF;
}

float surfaceGripFactor(int surfaceType, int cut) {
  for (const SSurfaceGripRow& row : kSurfaceGrip)
    if (row.surfaceType == surfaceType) return cut >= 0 && cut < 4 ? row.cut[cut] : 1.0f;
  return 1.0f;
}

void tyreSurfaceGrip(tireStruct& tyre, const CVector& worldPoint) {
  if (tyre.tireCut < 0 || tyre.tireCut > 3) return;
  const uint32_t code = gGround->surfaceProperties(CVector(worldPoint.x, kSurfaceQueryHeight, worldPoint.z));
  // The surface type sits in the high 16 bits, so a code of 0x640000 looks up type 100.
  tyre.maxCF = surfaceGripFactor(int(code >> 16), tyre.tireCut);
}

// The capacity is taken from the undamped spring force, before damping is subtracted at the end.
// On the ground, the load is that force, acting along the body's up axis, projected on the ground
// normal.
void updateSuspensionLoad(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre) {
  tyre.spring_force = tyre.compression * axle.spring_rate;
  if (tyre.on_gnd) {
    const float load = dot(gSimOrient.multiply(CVector(0.0f, tyre.spring_force, 0.0f)), tyre.surfnormal);
    const CVector contact = tyre.ipos + vehicle.wPos;
    tyreSurfaceGrip(tyre, contact);
    setSurfaceFriction(contact);
    // maxCF holds only the surface's grip factor until this line and the complete friction
    // coefficient after it, so the grip lookup must come first. CF 1.75, friction and weather grip
    // 1 and a factor of 0.9 give 1.575, hence a max_force of 3150 for a load of 2000.
    tyre.maxCF = tyre.CF * gSimFriction * gSimGrip * tyre.maxCF;
    tyre.max_force = tyre.maxCF * load;
  } else {
    tyre.max_force = 0.0f;
  }
  // The floor at 0 keeps a fast rebound from making the spring pull the body down to the ground.
  tyre.spring_force = std::max(tyre.spring_force - tyre.damping_velocity * axle.damping_cf, 0.0f);
}

void computeSlopeFrame(tireStruct& tyre) {
  // The transposed matrix brings the world normal into body axes, so both angles are relative to
  // the truck, not to the horizon. A level truck on flat ground gets (0, 1, 0) and both angles 0.
  const CVector n = gSimOrient.multiplyTransposed(tyre.surfnormal);
  tyre.longang = atan2Safe(n.z, n.y);
  tyre.latang = atan2Safe(n.x, n.y);
  gTyreLongTangent = gSimOrient.multiply(CVector(n.x, -n.z, n.y));
  gTyreLatTangent = gSimOrient.multiply(CVector(n.y, -n.x, n.z));
}

void groundVelocity(tireStruct& tyre, float steering) {
  const float a = std::cos(tyre.latang) * tyre.bvel.x - std::sin(tyre.latang) * tyre.bvel.y;
  const float b = std::cos(tyre.longang) * tyre.bvel.z - std::sin(tyre.longang) * tyre.bvel.y;
  const float c = std::cos(steering), s = std::sin(steering);
  tyre.gvel.x = a * c - b * s;
  tyre.gvel.z = a * s + b * c;
}

void longitudinalTyreForce(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre, float drive) {
  // Every wheel sees its axle's stored steering angle, braking or not.
  const float steering = axle.steering_angle;
  computeSlopeFrame(tyre);
  groundVelocity(tyre, steering);
  // Full brake at a max_brake_force_pct of 1 asks for 0.82 of max_force; with no brake, the
  // rolling share of 0.02 remains.
  float brake = (axle.brake_pct * vehicle.max_brake_force_pct * kBrakeShare + kRollingShare) * tyre.max_force;
  if (tyre.gvel.z > 0.0f) brake = -brake;
  if (vehicle.simData->bvel.length() < kLowSpeed)
    brake = holdAtLowSpeed(vehicle, tyre, brake, tyre.gvel.z, gTyreLongTangent);

  // Brake and drive together stay within the friction limit; pulling back
  // is limited only while nothing else pushes the body.
  const float limit = kFrictionLimit * tyre.max_force;
  // With max_force 3000 the limit is 2400. A rolling force of -60 and a drive of 3000 make 2940,
  // so the drive drops by 540 to 2460 and the sum is 2400.
  if (brake + drive > limit)
    drive -= brake + drive - limit;
  else if (brake + drive < -limit && vehicle.simData->extForce == CVector())
    drive += -limit - (brake + drive);

  const float force = brake + drive;
  tyre.bforce = CVector(force * std::sin(steering), 0.0f, force * std::cos(steering));
  const float dt = gSimList.dt;
  // Wheel spin is added on top of plain rolling: 30 ft/s on a radius of 1.9 gives 15.8 rad/s, and
  // a slipRatio of 10 adds 3 more.
  tyre.rotationrate = (tyre.radius > 0.0f ? tyre.gvel.z / tyre.radius : 0.0f) + kSpinFromSlip * tyre.slipRatio;
  tyre.theta = wrapAnglePi(tyre.theta + tyre.rotationrate * dt);
}

float corneringFromSlipAngle(float slipAngle) {
  const bool negative = slipAngle < 0.0f;
  const auto angleAt = [negative](int i) {
    return i == kQuarterTurnPoint && negative ? kCurveAngleNegative : kCurveAngle[i];
  };
  const float x = std::fabs(slipAngle);
  float value = 0.0f;
  for (int i = 1; i < kCurvePoints; ++i) {
    const float x0 = angleAt(i - 1), x1 = angleAt(i);
    if (x > x1) continue;
    // The coefficient opposes the slide, so a positive slip gives a negative value. For -0.1 rad,
    // the segment from 0.0873 to 0.1745 gives about -0.544, which the return turns into +0.544. An
    // angle beyond the last point keeps the value 0.
    value = kCurveValue[i - 1] + (x - x0) / (x1 - x0) * (kCurveValue[i] - kCurveValue[i - 1]);
    break;
  }
  return negative ? -value : value;
}

void lateralTyreForce(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre) {
  if (!tyre.on_gnd) {
    tyre.bforce = CVector();
    return;
  }
  const float steering = axle.steering_angle;
  computeSlopeFrame(tyre);
  groundVelocity(tyre, steering);
  float forward = tyre.gvel.z;
  // Near standstill a tiny sideways drift would otherwise read as a huge slip angle. 1 ft/s across
  // and 0.5 ahead counts as atan2(1, 10), about 0.1 rad, instead of 1.1.
  if (std::fabs(forward) <= kSlipMinForward) forward = forward < 0.0f ? -kSlipMinForward : kSlipMinForward;
  tyre.slip_angle = std::atan2(tyre.gvel.x, forward);
  tyre.corneringCF = corneringFromSlipAngle(tyre.slip_angle);
  const float slope = dot(gTyreLatTangent, CVector(0.0f, gSimWeight, 0.0f)) * capacityShare(tyre);
  float lateral = slope + tyre.max_force * tyre.corneringCF;
  if (vehicle.simData->bvel.length() < kLowSpeed) {
    lateral = std::clamp(lateral, -tyre.max_force, tyre.max_force);
    lateral = holdAtLowSpeed(vehicle, tyre, lateral, tyre.gvel.x, gTyreLatTangent);
  }
  // Undoes the steering turn of groundVelocity, back to body axes. It adds to bforce, so the
  // longitudinal force must already be there.
  tyre.bforce.x += lateral * std::cos(steering);
  tyre.bforce.z -= lateral * std::sin(steering);
}

// Run once per step, after all lateral forces: it replaces bforce by its turned form, and a second
// run would turn it and add the suspension again.
void sumTyreForces(CVehicle& vehicle) {
  const CMatrix& m = gSimOrient;
  float lateral = 0.0f, longitudinal = 0.0f;
  for (tireStruct& t : vehicle.wheels()) {
    // Into the ground plane: along the same tangents that gvel was measured
    // on, so that a body pitched or rolled on its springs is neither lifted
    // nor pressed down by its own tyre forces.
    const CVector f = t.bforce;
    CVector turned(f.x * std::cos(t.latang), -(f.z * std::sin(t.longang) + f.x * std::sin(t.latang)),
                   f.z * std::cos(t.longang));
    const CVector& n = t.surfnormal;
    const CVector spring = m.multiply(CVector(0.0f, t.spring_force * n.y, 0.0f));
    turned += m.multiplyTransposed(n * dot(spring, n));
    t.bforce = turned;
    lateral += turned.x;
    longitudinal += turned.z;
  }
  gSimTyreLateral = lateral;
  gSimTyreLongitudinal = longitudinal;
}

void updateWheelSpin(CVehicle& vehicle, tireStruct& tyre) {
  const float speed = vehicle.simData->bvel.length();
  // The drive force the tyre takes before it starts to spin, falling with speed: at 20 ft/s the
  // factor is 2 * (0.84 - 0.04) = 1.6.
  tyre.critlFx = 2.0f * (0.84f - 0.002f * speed) * tyre.maxCF * tyre.max_force;
  if (!tyre.on_gnd) tyre.critlFx *= 0.1f;
  float drive = tyre.drive_force;
  if (drive < 0.0f) drive *= 0.5f;
  if (std::fabs(drive) <= tyre.critlFx) {
    tyre.slipRatio *= 0.99f;
  } else if (vehicle.eng.effInertia > 0.0f) {
    const float k = tyre.slipRatio <= 50.0f ? 330.0f : 230.0f;
    tyre.slipRatio +=
        gSimList.dt * ((std::fabs(drive) - tyre.critlFx) + 0.001f * tyre.slipRatio) * k / vehicle.eng.effInertia;
  }
  if (tyre.slipRatio > 100.0f) {
    tyre.slipRatio = 100.0f;
  } else if (tyre.slipRatio < 0.9f) {
    tyre.slipRatio = 0.0f;
  } else {
    // This decay follows any growth above, so a slipRatio of 10 with grip regained goes to 9.9 and
    // then 6.93. Results under 1 become 0, so a wheel at rest starts to spin only if one step
    // lifts it to about 1.43.
    tyre.slipRatio *= 0.7f;
    if (tyre.slipRatio < 1.0f) tyre.slipRatio = 0.0f;
  }
}

void rollWheelFromGround(CVehicle& vehicle, int record) {
  if (record < kFirstWheelRecord || record >= kFirstWheelRecord + 4) return;
  tireStruct& t = vehicle.wheel(record - kFirstWheelRecord);
  const simDataStruct& s = *vehicle.simData;
  const CVector& p = s.contactPoints[record].point;
  // The forward part of the body's velocity plus its rotation about the contact point's arm. At 20
  // ft/s with a yaw of 0.5 rad/s, a wheel at x = 4 moves at 18 ft/s.
  const float forward = s.bvel.z + p.y * s.rates.x - p.x * s.rates.y;
  t.rotationrate = t.radius > 0.0f ? forward / t.radius : 0.0f;
  t.theta = wrapAnglePi(t.theta + t.rotationrate * gSimList.dt);
}

void computeTyreForces(CVehicle& vehicle) {
  gSimWeight = vehicle.totalWeight();
  for (int i = 0; i < 4; ++i) updateSuspensionLoad(vehicle, vehicle.axleOf(i), vehicle.wheel(i));
  // Summed before the drive because holdAtLowSpeed divides by it, and again afterwards so that the
  // lateral shares use max_force as the drive steps left it.
  const auto totalCapacity = [&vehicle] {
    float total = 0.0f;
    for (const tireStruct& t : vehicle.wheels()) total += t.max_force;
    gSimTyreCapacity = total;
  };
  totalCapacity();
  splitAxleTorque(vehicle);
  for (axleStruct* axle : {&vehicle.faxle, &vehicle.raxle}) {
    driveWheel(vehicle, *axle, axle->rtire);
    driveWheel(vehicle, *axle, axle->ltire);
    updateDifferential(*axle);
  }
  totalCapacity();
  for (int i = 0; i < 4; ++i) lateralTyreForce(vehicle, vehicle.axleOf(i), vehicle.wheel(i));
  sumTyreForces(vehicle);
}
