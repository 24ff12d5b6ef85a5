/*
 * Turns throttle, gear and wheel slip into engine speed, torque and a drive force for each wheel.
 * driveWheel is the entry for a wheel: it takes the ground or the air path, and both advance the
 * same engine record, so the order of the wheel calls matters. The ground path looks up the
 * torque, and the air path reuses the torque it finds there. splitAxleTorque and
 * updateDifferential leave their shares in the axle records, where shareOfDrive reads them, so
 * they must run before the wheels that should feel them. changeGear settles the gear that selects
 * every ratio used here.
 */
#include "sim/drive_train.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/system/random_number.h"
#include "world/race_state.h"
#include "world/angle_helpers.h"
#include "world/sim_data.h"
#include "sim/truck_setup.h"
#include "sim/tyres.h"
#include "sim/vehicle.h"
#include "world/water.h"

namespace {

constexpr float kMphPerFps = 0.681818f;
constexpr int kTopGearIndex = kGearCount - 1;        // 9, sixth gear
constexpr int kLastAutoUpshiftGear = 7;              // an automatic box shifts up from 1st..4th
constexpr int kLastAutoDownshiftGear = 8;            // and down from 2nd..5th
constexpr int kStagedStartRace = 1;
constexpr int kStagedCount = 3;                      // crossings before the staged start lets go of Park
constexpr int kRearOnlyDrive = 0;                    // driveMode: only the rear axle is driven
constexpr int kAdaptiveSplit = 2;                    // drive_type: adaptive split between the axles
constexpr float kStuckSpeed = 2.0f;                  // ft/s
constexpr float kSplitSlipBand = 30.0f;              // slip difference the split tolerates
constexpr float kSplitStep = 0.1f;
constexpr float kLimiterDrop = 250.0f;               // rpm under the redline the limiter leaves
constexpr float kLimiterTarget = 100000.0f;          // added to the redline as the target above it
constexpr float kSnorkelKeep = 0.3f;                 // torque kept on one step in five under water
constexpr float kFreeRevRate = 0.1f;
constexpr float kFreeRevDecay = 0.97f;
constexpr float kSpinRpm = 0.25f;                    // rpm per unit of slip, before the ratios
constexpr float kSpinDown = 3200.0f;                 // rpm/s a free wheel loses, plus the brake's
constexpr float kBrakeSpinDown = 16000.0f;
constexpr float kIdleSpinDecay = 0.9f;
constexpr float kTableStep = 0.002f;                 // table index per rpm (one entry per 500 rpm)
constexpr int kLastTableIndex = kTorqueTableSize - 1;
constexpr float kForceBalance = 1.01f;
constexpr float kSlipBalance = 5.0f;

const char* const kGearNames[kGearCount] = {"", "Park", "Reverse", "Neutral", "1st", "2nd", "3rd", "4th", "5th", "6th"};

bool parkOrNeutral(int gear) { return gear == kParkGear || gear == kNeutralGear; }

// Averages all four wheels, driven or not, so with rear-only drive a spinning rear axle counts for
// half.
float meanSlip(const CVehicle& v) {
  float s = 0.0f;
  for (const tireStruct& t : v.wheels()) s += t.slipRatio;
  return s * 0.25f;
}

// The road speed (mph) at which the engine turns `rpm` in the current gear; 0 without a ratio.
float roadSpeedAt(const CVehicle& v, float rpm, float ratio) {
  const float divisor = ratio * 60.0f * v.xm.finalRatio;
  if (divisor == 0.0f) return 0.0f;
  // The inverse of wheelRpm, but in mph: ratio 2, final ratio 4, radius 1.25 ft and 4800 rpm give
  // 10 wheel turns a second, 78.5 ft/s, about 53.5 mph.
  return kSimTwoPi * v.wheel(3).radius * rpm / divisor * kMphPerFps;
}

// rpm of the engine for a wheel turning at `speed` ft/s at the rim.
float wheelRpm(float speed, float ratio, float finalRatio, float radius) {
  if (!(radius > 0.0f)) return 0.0f;
  return speed * 60.0f * ratio * finalRatio / (radius * kSimTwoPi);
}

// The drive force D of this tyre from the engine torque, shared out.
float shareOfDrive(const CVehicle& v, const axleStruct& axle, const tireStruct& tyre, float drive, bool airborne) {
  // The axle and the tyre are told apart by address, so callers must pass references to the
  // vehicle's own members; a copy would count as the rear axle or the right tyre.
  const bool front = &axle == &v.faxle;
  if (v.driveMode == kRearOnlyDrive) return front ? 0.0f : drive * 0.5f;
  // Off the ground the fixed torque_pct counts, halved per wheel; the adaptive split and the
  // differential shares are ignored.
  if (airborne) return drive * axle.torque_pct * 0.5f;
  return drive * axle.axleSplit * (&tyre == &axle.ltire ? axle.wheelShareLeft : axle.wheelShareRight);
}

// The force before sharing: torque 300, ratio 2, final ratio 4 and radius 1.25 give 1920. The sign
// of the ratio sets its direction.
float driveForce(const CVehicle& v, const tireStruct& tyre, float ratio) {
  if (!(tyre.radius > 0.0f)) return 0.0f;
  return ratio * v.xm.finalRatio * v.eng.torque / tyre.radius;
}

void driveWheelInAir(CVehicle& v, axleStruct& axle, tireStruct& tyre, float dt) {
  engineStruct& eng = v.eng;
  const int gear = gearIndex(v);
  const float ratio = v.xm.gear_ratio[gear], finalRatio = v.xm.finalRatio;
  tyre.bforce = CVector();
  float target = std::fabs(meanSlip(v) * kSpinRpm * 60.0f * ratio * finalRatio / kSimTwoPi) +
                 wheelRpm(v.simData->bvel.z, ratio, finalRatio, tyre.radius);
  target = std::max(target, eng.Throttle * eng.redline);
  if (target > eng.redline) target = eng.redline - kLimiterDrop;
  // With dt 0.01 a free wheel takes 32 rpm off the target, a fully braked one 192; the next line
  // stops at zero so that the pull never reverses the target.
  const float pull = (axle.brake_pct * kBrakeSpinDown + kSpinDown) * dt;
  target = target > 0.0f ? std::max(target - pull, 0.0f) : std::min(target + pull, 0.0f);

  updateEngineInertia(v);
  tyre.drive_force = shareOfDrive(v, axle, tyre, driveForce(v, tyre, ratio), true);
  updateWheelSpin(v, tyre);

  // Closes the fraction dt of the gap per call: a gap of 1000 rpm at dt 0.01 moves the engine by
  // 10.
  eng.rpm = std::max(eng.rpm + (target - eng.rpm) * dt, kIdleRpm);
  const float divisor = ratio * 60.0f * finalRatio;
  // The exact comparison works because the max above returns kIdleRpm itself whenever the floor
  // holds. At idle or without a ratio the wheel coasts down instead of following the engine.
  if (ratio == 0.0f || eng.rpm == kIdleRpm || divisor == 0.0f)
    tyre.rotationrate *= kIdleSpinDecay;
  else
    tyre.rotationrate = eng.rpm * kSimTwoPi / divisor;
  tyre.theta = wrapAnglePi(tyre.theta + tyre.rotationrate * dt);
}

void driveWheelOnGround(CVehicle& v, axleStruct& axle, tireStruct& tyre, float dt) {
  engineStruct& eng = v.eng;
  const int gear = gearIndex(v);
  const float ratio = v.xm.gear_ratio[gear], finalRatio = v.xm.finalRatio;
  const float speed = v.simData->bvel.z;
  const bool free = parkOrNeutral(v.xm.gear);

  // Free revs build by a tenth of the gap per call, from 0 towards 6000 as 600, then 1140. In gear
  // they fade by 3 percent per call, so engaging a gear does not drop the engine speed at once.
  if (free)
    eng.freeRevRpm += (eng.Throttle * eng.redline - eng.freeRevRpm) * kFreeRevRate;
  else
    eng.freeRevRpm *= kFreeRevDecay;
  float base = 0.0f;
  if (!free)
    base = wheelRpm(speed, ratio, finalRatio, tyre.radius) + meanSlip(v) * kSpinRpm * 60.0f * ratio * finalRatio / kSimTwoPi;
  // The absolute value lets reverse gear raise the engine speed too; in Park and Neutral base is 0
  // and only the free revs count.
  float target = std::max(std::fabs(base + eng.freeRevRpm), kIdleRpm);
  // The huge target drives the engine through the redline into the limiter below. With redline
  // 6000, 5800 rpm and dt 0.01 the target is 106000, the speed jumps to 6802 and the limiter sets
  // 5750.
  if (target > eng.redline) target = eng.redline + kLimiterTarget;

  eng.rpm += (target - eng.rpm) * dt;
  eng.targetRpm = target;
  if (eng.rpm < eng.redline) {
    eng.torque = torqueFromTable(v, eng.rpm) * eng.Throttle * v.torqueFactor;
  } else {
    // The limiter: back under the redline, and no torque while the truck
    // moves the way the gear drives it.
    eng.rpm = eng.targetRpm = eng.redline - kLimiterDrop;
    eng.torque = speed * ratio > 0.0f ? 0.0f : torqueFromTable(v, eng.rpm) * eng.Throttle * v.torqueFactor;
  }
  // Drawn anew on every wheel call: one call in five keeps 30 percent of the torque and the others
  // none, about 6 percent on average for evenly spread numbers.
  if (getSnorkelDepth(&v) < 0.0f) eng.torque = randomNumber() % 5 == 0 ? eng.torque * kSnorkelKeep : 0.0f;

  updateEngineInertia(v);
  const float drive = shareOfDrive(v, axle, tyre, driveForce(v, tyre, ratio), false);
  tyre.drive_force = drive;
  updateWheelSpin(v, tyre);
  longitudinalTyreForce(v, axle, tyre, drive);
}

}  // namespace

// Only limits the index that is read and leaves the stored gear alone, while changeGear writes its
// limited gear back.
int gearIndex(const CVehicle& vehicle) { return std::clamp(int(vehicle.xm.gear), 0, kTopGearIndex); }

const char* gearName(int gear) { return gear >= kParkGear && gear <= kTopGearIndex ? kGearNames[gear] : ""; }

// An automatic shift needs both the engine speed and the road speed past the threshold, because
// wheel slip alone can raise the engine speed. Both road speeds use the ratio of the gear held on
// entry. An automatic box never leaves Park, Reverse or Neutral by itself.
void changeGear(CVehicle& vehicle) {
  transmissionStruct& xm = vehicle.xm;
  engineStruct& eng = vehicle.eng;
  // Whatever the truck data holds, the gear stays inside the ratio tables.
  const int top = std::clamp(int(xm.maxGear), kParkGear, kTopGearIndex);
  xm.gear = std::clamp(int(xm.gear), kParkGear, kTopGearIndex);
  const float ratio = xm.gear_ratio[xm.gear];
  const float speed = vehicle.simData->bvel.z * kMphPerFps;
  const bool automatic = vehicle.ap.autoShift != 0;
  const bool staging = raceType == kStagedStartRace && vehicle.staged < kStagedCount;

  const bool upWanted =
      xm.gear >= kFirstGear && xm.gear <= kLastAutoUpshiftGear && speed > roadSpeedAt(vehicle, eng.upshift_rpm, ratio);
  const bool downWanted = xm.gear >= kFirstGear + 1 && xm.gear <= kLastAutoDownshiftGear &&
                          speed < roadSpeedAt(vehicle, eng.dnshift_rpm, ratio);

  const bool up = automatic ? eng.rpm >= eng.upshift_rpm && upWanted && xm.gear > kNeutralGear && xm.gear < top
                            : xm.shiftRequest > 0 && xm.gear < top;
  // During staging a shift steps over Reverse: Park 1 goes straight to Neutral 3, and the
  // downshift below goes from 3 back to 1.
  if (up) xm.gear += staging && xm.gear == kParkGear ? 2 : 1;
  const bool down = automatic ? eng.rpm < eng.dnshift_rpm && downWanted && xm.gear > kFirstGear
                              : xm.shiftRequest < 0 && xm.gear > kParkGear;
  if (down) xm.gear -= staging && xm.gear == kNeutralGear ? 2 : 1;

  // Cleared even when the automatic box ignored it, so a request cannot fire in a later step. Its
  // size does not matter: one request moves one step.
  xm.shiftRequest = 0;
  if (xm.gear == kParkGear) vehicle.faxle.brake_pct = vehicle.raxle.brake_pct = 1.0f;
  eng.last_throttle = eng.Throttle;
}

void splitAxleTorque(CVehicle& vehicle) {
  axleStruct& front = vehicle.faxle;
  axleStruct& rear = vehicle.raxle;
  const bool frontUp = !front.rtire.on_gnd && !front.ltire.on_gnd;
  const bool rearUp = !rear.rtire.on_gnd && !rear.ltire.on_gnd;
  const bool stuck = (frontUp || rearUp) && vehicle.simData->bvel.z < kStuckSpeed;
  if (vehicle.drive_type != kAdaptiveSplit && !stuck) {
    // Clearing the adjustment here makes a later adaptive phase start again from torque_pct.
    for (axleStruct* a : {&front, &rear}) {
      a->axleSplit = a->torque_pct;
      a->axleSplitAdjust = 0.0f;
    }
    return;
  }
  const float frontSlip = (front.rtire.slipRatio + front.ltire.slipRatio) * 0.5f;
  const float rearSlip = (rear.rtire.slipRatio + rear.ltire.slipRatio) * 0.5f;
  if (std::fabs(frontSlip - rearSlip) <= kSplitSlipBand) {
    front.axleSplitAdjust = rear.axleSplitAdjust = 0.0f;
  } else if (rearSlip > frontSlip && front.axleSplit < 1.0f && rear.axleSplit > 0.0f) {
    // The adjustment builds up over calls, away from the axle that slips more: shares of 0.4 and
    // 0.6 become 0.7 and 0.3 after three calls. Equal and opposite steps keep the sum of the two
    // shares.
    front.axleSplitAdjust += kSplitStep;
    rear.axleSplitAdjust -= kSplitStep;
  } else if (frontSlip > rearSlip && front.axleSplit > 0.0f && rear.axleSplit < 1.0f) {
    front.axleSplitAdjust -= kSplitStep;
    rear.axleSplitAdjust += kSplitStep;
  }
  front.axleSplit = front.torque_pct + front.axleSplitAdjust;
  rear.axleSplit = rear.torque_pct + rear.axleSplitAdjust;
}

void updateEngineInertia(CVehicle& vehicle) {
  const int gear = gearIndex(vehicle);
  const float ratio = vehicle.xm.gear_ratio[gear], finalRatio = vehicle.xm.finalRatio;
  const float line = 0.8f * std::fabs(ratio) * finalRatio;
  vehicle.eng.effInertia = (vehicle.xm.gearInertia[gear] + 0.8f) * line * line + 1.2f * finalRatio * finalRatio + 11.0f;
}

float torqueFromTable(const CVehicle& vehicle, float rpm) {
  const float* table = vehicle.eng.torqueTable;
  // Whatever the speed, the index stays inside the table's 23 entries.
  const float scaled = rpm * kTableStep;
  // The limits are tested before the conversion, so a huge or NaN speed still yields a valid
  // index.
  const int i = !(scaled > 0.0f) ? 0 : scaled >= float(kLastTableIndex) ? kLastTableIndex : int(scaled);
  if (i == kLastTableIndex) return table[kLastTableIndex];
  // At 1750 rpm i is 3 and the result lies halfway between entries 3 and 4.
  return table[i] + (rpm - 500.0f * float(i)) * kTableStep * (table[i + 1] - table[i]);
}

// The shares carry over between calls and always sum to 1, so a lasting difference keeps shifting
// torque to the wheel with less force (type 1) or less slip (type 2).
void updateDifferential(axleStruct& axle) {
  float& left = axle.wheelShareLeft;
  float& right = axle.wheelShareRight;
  if (axle.slipDiffType == 1) {
    const float fl = axle.ltire.bforce.z, fr = axle.rtire.bforce.z;
    if (fl <= 0.0f || fr <= 0.0f) {
      left = right = 0.5f;
    } else if (fl > kForceBalance * fr) {
      // Forces 150 and 100 move the left share from 0.5 to 0.3, and the same forces next call to
      // 0.1. Within one percent of each other neither branch runs and the shares stay.
      left = std::clamp(left - (fl - fr) / (fl + fr), 0.0f, 1.0f);
      right = 1.0f - left;
    } else if (fr > kForceBalance * fl) {
      right = std::clamp(right - (fr - fl) / (fr + fl), 0.0f, 1.0f);
      left = 1.0f - right;
    }
  } else if (axle.slipDiffType == 2) {
    const float sl = axle.ltire.slipRatio, sr = axle.rtire.slipRatio;
    if (sl - sr > kSlipBalance) {
      // Slips 15 and 9 differ by more than 5, so the left share drops by 6/24, from 0.5 to 0.25.
      // Inside the band the shares return to even, unlike type 1.
      left = std::clamp(left - (sl - sr) / (sl + sr), 0.0f, 1.0f);
      right = 1.0f - left;
    } else if (sr - sl > kSlipBalance) {
      right = std::clamp(right - (sr - sl) / (sr + sl), 0.0f, 1.0f);
      left = 1.0f - right;
    } else {
      left = right = 0.5f;
    }
  } else {
    left = right = 0.5f;
  }
}

// Chosen per wheel, so one truck can take both paths in the same step.
void driveWheel(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre) {
  if (tyre.on_gnd)
    driveWheelOnGround(vehicle, axle, tyre, gSimList.dt);
  else
    driveWheelInAir(vehicle, axle, tyre, gSimList.dt);
}

