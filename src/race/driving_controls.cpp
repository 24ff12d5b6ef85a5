#include "race/driving_controls.h"
#include "race/hot_lap.h"

#include <algorithm>
#include <cmath>

#include "foundation/input/control_records.h"
#include "foundation/input/controller_manager.h"
#include "race/key_bindings.h"
#include "world/level.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "sim/winch.h"
#include "ui/key_state.h"
#include "world/situation.h"
#include "scene/view.h"

namespace {

constexpr int kLeftCtrl = 0x1D;
constexpr int32_t kGearPark = 1, kGearReverse = 2, kGearNeutral = 3, kGearFirst = 4;
constexpr float kAutoReverseBrake = 0.25f;  // brake level held before autoshift reverses
constexpr float kCreepSpeed = 1.0f;         // ft/s: at or below it the truck counts as stopped
constexpr float kHelicopterDelay = 5.0f;    // seconds after the start
constexpr float kHelicopterHeight = 10.0f;  // feet above the ground
constexpr float kBehindCheckpoint = -32.0f;  // feet along the checkpoint's forward axis

float gLastBrakeLevel = 0.0f;      // the keyboard brake level of the last frame, 0 with the key up
float gPreviousExponent = 0.0f;    // the steering exponent of the last keyboard frame

float forwardSpeed(const CVehicle* v) { return v->simData ? v->simData->bvel.z : 0.0f; }

void setBrakes(CVehicle* v, float level) { v->faxle.brake_pct = v->raxle.brake_pct = level; }
float rampUp(float value, float rate) { return std::min(1.0f, value + rate); }
float rampDown(float value, float rate) { return std::max(0.0f, value - rate); }

// The front angle from the driver's linear input u (-1..1 of full lock) on
// the curve of exponent k; the rear wheels counter-steer by the scaler.
void setSteering(CVehicle* v, float u, float k) {
  const float magnitude = kFullLock * std::pow(std::min(std::fabs(u), 1.0f), k);
  v->faxle.steering_angle = u < 0.0f ? -magnitude : magnitude;
  v->raxle.steering_angle = -(v->faxle.steering_angle * v->steering_scaler);
}

// Brake as a plain pedal: the brakes rise, the throttle drops.
void brakePedalDown(CVehicle* v, float up) {
  setBrakes(v, rampUp(v->faxle.brake_pct, up));
  v->eng.Throttle = 0.0f;
  gLastBrakeLevel = v->faxle.brake_pct;
}

void keyboardPedals(CVehicle* v, float up, float down) {
  const bool accelerate = gKey->isDown(keyAccelerate);
  const bool brake = gKey->isDown(keyBrake);
  if (!v->ap.autoShift) {
    if (accelerate) {
      v->eng.Throttle = rampUp(v->eng.Throttle, up);
      setBrakes(v, 0.0f);
    } else {
      v->eng.Throttle = rampDown(v->eng.Throttle, down);
    }
    if (brake) {
      brakePedalDown(v, up);
    } else {
      setBrakes(v, rampDown(v->faxle.brake_pct, down));
      gLastBrakeLevel = 0.0f;
    }
    return;
  }
  if (accelerate) {
    if (v->xm.gear == kGearReverse) v->xm.gear = kGearFirst;
    v->eng.Throttle = rampUp(v->eng.Throttle, up);
    setBrakes(v, 0.0f);
  } else if (v->xm.gear != kGearReverse && v->eng.Throttle != 0.0f) {
    v->eng.Throttle = rampDown(v->eng.Throttle, down);
  }
  if (brake) {
    if (v->xm.gear == kGearPark || forwardSpeed(v) > kCreepSpeed || gLastBrakeLevel <= kAutoReverseBrake) {
      brakePedalDown(v, up);
    } else {
      // Stopped (or rolling back) with the brake held: reverse while it is held.
      v->xm.gear = kGearReverse;
      v->eng.Throttle = rampUp(v->eng.Throttle, up);
      setBrakes(v, 0.0f);
    }
  } else {
    if (v->faxle.brake_pct != 0.0f) setBrakes(v, rampDown(v->faxle.brake_pct, down));
    gLastBrakeLevel = 0.0f;
    if (v->xm.gear == kGearReverse) v->eng.Throttle = rampDown(v->eng.Throttle, down);
  }
}

void keyboardSteering(CVehicle* v, float rate) {
  // Back from the curve to the linear input of the last frame.
  const float angle = v->faxle.steering_angle;
  float s = 0.0f;
  if (gPreviousExponent > 0.0f) {
    s = kFullLock * std::pow(std::min(std::fabs(angle) / kFullLock, 1.0f), 1.0f / gPreviousExponent);
  } else if (std::fabs(angle) >= kFullLock) {
    s = kFullLock;  // (x)^(1/0): only full lock survives
  }
  if (angle < 0.0f) s = -s;

  if (gKey->isDown(keyTurnLeft)) s = std::max(-kFullLock, s - rate);
  else if (s < 0.0f) s = std::min(0.0f, s + 4.0f * rate);
  if (gKey->isDown(keyTurnRight)) s = std::min(kFullLock, s + rate);
  else if (s > 0.0f) s = std::max(0.0f, s - 4.0f * rate);

  const float k = steeringExponent(forwardSpeed(v));
  gPreviousExponent = k;
  setSteering(v, s / kFullLock, k);
}

void shifting(CVehicle* v) {
  const bool held = gWinch.state == kWinchEngaged;
  const bool ctrl = gKey->isDown(kLeftCtrl) != 0;
  const int down = held ? gKey->isDown(keyDownShift) : gKey->wasPressed(keyDownShift);
  const int up = held ? gKey->isDown(keyUpShift) : gKey->wasPressed(keyUpShift);
  if (down && !ctrl) v->xm.shiftRequest = -1;
  if (up) v->xm.shiftRequest = 1;
}

bool gearButtonHeld() {
  for (int slot = 0; slot < kButtonFunctionCount; ++slot) {
    const int f = buttonFunction[slot];
    if (f < kFnShiftToGearP || f > kFnShiftToGear6) continue;
    const Joystick::SButton* button = gControllerManager.getButtonForFunction(slot);
    if (button && button->reported()) return true;
  }
  return false;
}

void gearKeys(CVehicle* v) {
  int* const gearKeys[] = {&keyShiftToGearP, &keyShiftToGearR, &keyShiftToGearN, &keyShiftToGear1, &keyShiftToGear2,
                           &keyShiftToGear3, &keyShiftToGear4, &keyShiftToGear5, &keyShiftToGear6};
  int target = 0;
  if (!gKey->isDown(kLeftCtrl)) {
    for (int i = 0; i < 9; ++i)
      if (gKey->wasPressed(*gearKeys[i])) target = i + 1;
  }
  if (target) {
    if (target <= v->xm.maxGear) v->xm.gear = target;
  } else if (useRSShifter && !gearButtonHeld()) {
    v->xm.gear = kGearNeutral;
  }
}

bool helicopterAllowed(const CVehicle* v) {
  if (v->finished || gReplayState == 2) return false;
  if (raceType == kRaceTypeStaged || isScoredRaceType(raceType)) return false;
  return isRaceStarted() && racetime - raceStartTime >= kHelicopterDelay;
}

// The look-back key holds the rear view of the vehicle's own view.
void lookBack(CVehicle* v) {
  SViewState& view = v->localPlayer == 1 ? gSecondView : gMainView;
  if (gKey->isDown(keyLookBack)) {
    view.mode = kViewLookBack;
    initViewMode(view);
  } else if (view.mode == kViewLookBack) {
    const int previous = getLastOutsideMode(view);
    if (previous >= 0) {
      view.mode = previous;
      initViewMode(view);
    }
  }
}

// Nearest-to-zero by z, then stretched back to full range.
float deadZone(float value, float z) {
  const float magnitude = std::max(0.0f, std::fabs(value) - z) / (1.0f - z);
  return value < 0.0f ? -magnitude : magnitude;
}

// Functions whose buttons act while held (the rest deliver one press); the
// shift buttons too while the winch is engaged.
bool isHeldFunction(int f, bool winchEngaged) {
  switch (f) {
    case kFnEBrake: case kFnTurnLeft: case kFnTurnRight: case kFnAccelerate: case kFnBrake: case kFnHorn:
    case kFnLookBack:
      return true;
    case kFnUpShift: case kFnDownShift:
      return winchEngaged;
    default:
      return false;
  }
}

}  // namespace

float steeringExponent(float speed) {
  const float c = std::clamp(std::fabs(speed) / 40.0f, 1.0f, 1.1f);
  return c * (steeringResponse * 0.25f + 1.0f);
}

void resetDrivingControlState() {
  gLastBrakeLevel = 0.0f;
  gPreviousExponent = 0.0f;
}

void resetVehicleToCourse(CVehicle* v) {
  const bool useCheckpoint = !gRace.roaming && raceType != kRaceTypeMission && checkpointCount > 0 &&
                             (raceType != kRaceTypeRally || v->raceCheckpoint > 0);
  if (useCheckpoint) {
    int index = v->nextcheckpoint - 1;
    if (index < 0 || index >= checkpointCount) index = checkpointCount - 1;
    const CCheckpoint& checkpoint = gSituation.checkpoints[index];
    v->wPos = checkpoint.wPos + checkpoint.orientation.multiply(CVector(0.0f, 0.0f, kBehindCheckpoint));
    v->wOrient = checkpoint.wOrient;
  } else {
    // Where the level placed the race's first vehicle.
    v->wPos = gRace.startPosition;
    v->wOrient = gRace.startOrientation;
    // The truck's last safe place of the recording, when it has one.
    gHotLap.findRecoveryPosition(v, v->wPos, v->wOrient);
  }
  v->orientation.setAngles(v->wOrient);
  if (v->simData) {
    v->simData->wvel = CVector();
    v->simData->bvel = CVector();
    v->simData->rates = CVector();
  }
  v->xm.gear = kGearFirst;
  v->xm.shiftRequest = 0;
  v->wPos.y = groundHeightAt(v->wPos.z, v->wPos.x) + kHelicopterHeight;
  // The statistics do not count the fall that follows as air time.
  v->stats.justReset = 1;
}

void readKeyboardDriving(CVehicle* v) {
  if (!v || gInGameMenuMode != 0) return;
  // Half the frame time in seconds, as the frame clock's fixed point gives it.
  const float d = float((int64_t(gFrameTime) * 0x7FFF) >> 16) / 65536.0f;
  if (!v->ap.autopilot) {
    keyboardPedals(v, 3.5f * d, 8.0f * d);
    keyboardSteering(v, d);
  }
  v->ebrakeFlag = gKey->isDown(keyEBrake);
  if (gKey->wasPressed(keyDriveMode)) {
    v->driveMode = (v->driveMode + 1) % 3;
    if (v->drive_type == 0) v->driveMode = 0;
  }
  shifting(v);
  gearKeys(v);
  v->hornOn = uint8_t(gKey->isDown(keyHorn));
  if (gKey->wasPressed(keyHelicopter) && helicopterAllowed(v)) resetVehicleToCourse(v);
  v->secondKey = uint8_t(gKey->wasPressed(keyWinch));
  lookBack(v);
}

void readControllerInput() {
  CVehicle* v = gPlayerVehicle;
  const int firstType = gControlRecords[0].type;
  if (!v || firstType == kControllerNone || firstType == kControllerKeyboard || v->ap.autopilot) return;
  updateControllers();
  SControlRecord* record = nullptr;
  for (SControlRecord& r : gControlRecords)
    if (!record && r.type >= kControllerJoystick && r.type <= kControllerWheel) record = &r;
  if (!record) return;
  const bool digital = record->type == kControllerDigitalPad;
  if (digital)
    for (int code : {keyTurnLeft, keyTurnRight, keyBrake, keyAccelerate}) gKey->release(code);

  const bool winchEngaged = gWinch.state == kWinchEngaged;
  const int buttons = std::min(record->buttonCount, kButtonFunctionCount);
  for (int i = 0; i < buttons; ++i) {
    const int f = buttonFunction[i];
    const int value = record->buttonValue[i];
    const int code = keyForFunction(f);
    if (code < 0) continue;
    if (isHeldFunction(f, winchEngaged)) {
      if (value) gKey->press(code);
      else gKey->release(code);
    } else {
      if (value) gKey->press(code);
      record->buttonValue[i] = 0;  // one press, delivered once
    }
  }

  const float z = float(nullZone) / 65536.0f;
  const float x = deadZone(record->steer, z);
  const float b = record->brake > 0.0f ? deadZone(record->brake, z) : 0.0f;
  const float t = record->accelerate > 0.0f ? deadZone(record->accelerate, z) : 0.0f;

  if (digital) {
    if (x < -0.5f) gKey->press(keyTurnLeft);
    if (x > 0.5f) gKey->press(keyTurnRight);
    if (t > 0.0f) gKey->press(keyAccelerate);
    if (b > 0.0f) gKey->press(keyBrake);
    return;
  }
  if (x != 0.0f) setSteering(v, std::copysign(std::min(std::fabs(x) * 1.11f, 1.0f), x), steeringExponent(forwardSpeed(v)));
  if (t > 0.0f || b > 0.0f) {
    v->eng.Throttle = 0.0f;
    setBrakes(v, 0.0f);
  }
  if (b > 0.0f) {
    if (v->ap.autoShift && v->xm.gear != kGearPark && b > kAutoReverseBrake && forwardSpeed(v) <= kCreepSpeed) {
      v->xm.gear = kGearReverse;
      v->eng.Throttle = b;
      return;
    }
    setBrakes(v, b);
  }
  if (t > 0.0f) {
    if (v->ap.autoShift && v->xm.gear == kGearReverse) v->xm.gear = kGearFirst;
    v->eng.Throttle = t;
  }
}
