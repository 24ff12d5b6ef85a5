/*
 * Turns the motion of the player's truck into values for five force-feedback effects and passes
 * them to the current force device. The update method drives it: it checks the conditions, creates
 * missing effects through start, tallies the four wheels with addWheel, then lets addImpact and
 * addGround fill current before send hands it on. An impact replaces the ground's forces until its
 * countdown runs out. The steps share their results through members, so their order matters:
 * addGround needs the wheel tallies, and send needs the finished values.
 */
#include "foundation/input/truck_force.h"

#include <cmath>

#include "foundation/input/control_records.h"
#include "foundation/input/controller_manager.h"
#include "foundation/input/force_feedback.h"
#include "foundation/system/random_number.h"
#include "race/race_hooks.h"
#include "sim/vehicle.h"
#include "ui/base_ui.h"
#include "world/water.h"
#include "world/weather.h"

CTruckForce gTruckForce;

namespace {

constexpr int32_t kCrashTime = 19660;   // 0.3 s
constexpr int32_t kUpdateTime = 6553;   // 0.1 s
constexpr int kSnow = 4;

// Surface codes the forces know by value.
constexpr int kDirt = 200;
constexpr int kWater = 300;
constexpr int kGravel = 700;
constexpr int kWood = 1100;
constexpr int kRock = 1200;
constexpr int kWater2 = 1300;
constexpr int kTrainTrack = 1400;

double randomUnit() { return randomNumber() / double(kRandomNumberMax); }

// The value, its sign flipped with a chance of one half.
double randomSign(double v) { return randomNumber() > 16383 ? -v : v; }

CForceJoystick& forceDevice() { return CForceJoystick::current(); }

}  // namespace

// gPlayerTruck is tested before its ffHold is read, so the order of the terms matters.
bool CTruckForce::conditionsHold() {
  return gLiveRaceFlag && !gRaceModeFlag && gSceneRunningFlag && gPlayerTruck && !(gPlayerTruck->ffHold > 0.0f) &&
         gControlRecords[0].type != kControllerKeyboard && gReplayState == 0 && Joystick::gBindings.axisPresent[0] >= 2;
}

bool CTruckForce::init() {
  if (!initialised) initialised = forceDevice().init();
  return initialised;
}

// Both results are stored before they are combined, so the device is released even when the reset
// fails.
bool CTruckForce::release() {
  bool resetDone = reset();
  bool released = forceDevice().release();
  initialised = false;
  return resetDone && released;
}

bool CTruckForce::start() {
  reset();
  if (!initialised || !conditionsHold()) return false;
  active = true;
  if (!enabled) return false;
  CForceJoystick& device = forceDevice();
  handles[0] = device.createConstantForce(0.0f, 0.0f);
  handles[1] = device.createSpring(0.0f, 0.0f, 0.0f, 0.0f);
  handles[2] = device.createDamper(0.0f, 0.0f);
  handles[3] = device.createFriction(0.0f, 0.0f);
  handles[4] = device.createPeriodic(0, 0.0f, 0.0f, 0.0f);
  current = SForceValues();
  previous = SForceValues();
  updateCountdown = 0;
  effectsCreated = true;
  return true;
}

// When the device refuses, the handles and effectsCreated are kept, so the next reset tries again.
bool CTruckForce::reset() {
  active = false;
  crashX = crashY = 0.0f;
  crashCountdown = 0;
  if (!effectsCreated) return true;
  if (!forceDevice().reset()) return false;
  for (int& h : handles) h = 0;
  effectsCreated = false;
  return true;
}

void CTruckForce::setEnabled(int flag) {
  enabled = flag;
  if (flag && active) {
    start();
  } else {
    // reset clears active, so it is put back: switching off here does not withdraw the race's
    // request.
    bool wasActive = active;
    reset();
    active = wasActive;
  }
}

void CTruckForce::setStrength(float value) {
  if (value == strength) return;
  strength = value;
  if (effectsCreated) update();
}

void CTruckForce::setSpringStrength(float value) {
  if (value == springStrength) return;
  springStrength = value;
  if (effectsCreated) update();
}

// ---------------------------------------------------------------- the frame's update

// One wheel's water, grip and surface.
void CTruckForce::addWheel(int wheel) {
  const CVehicle& truck = *gPlayerTruck;
  const tireStruct& tire = truck.tire[wheel];
  // A wheel in the air takes a water code, so the branch below tests whether it hangs in water.
  int code = kWater2;
  if (tire.on_gnd) {
    ++wheelsTouching;
    code = static_cast<int>(tire.terrainType >> 16);
  }
  double v = 0.0;
  int weight = 1;
  if (code == kWater2 || code == kWater) {
    if (gWeather.type == kSnow) return;
    double depth = getWaterHeight() / 256.0 - (double(truck.wPos.y) + tire.ipos.y - tire.radius);
    if (tire.htUnderSurf > depth) depth = tire.htUnderSurf;
    if (!(depth > 0.0)) return;
    // With a radius of 1.5 and a depth of 0.6, v is 0.4 + 0.1 = 0.5 and the wheel adds 0.125 to
    // the damper.
    v = std::fmin(depth / tire.radius + 0.1, 1.0);
    current.damper += static_cast<float>(0.25 * v);
  } else {
    // The square keeps its sign and a shortfall counts double: grip 1.7 gives v = 0.25, but grip
    // 0.7 gives -0.5, then -1, and v = -1.
    double g = tire.grip - 1.2;
    if (g < 0.0) g *= 2.0;
    v = g * std::fabs(g);
    gripSum += tire.grip;
    weight = code == kWood ? 30 : code == kTrainTrack ? 40 : 1;
  }
  // Wheels on the same code share an entry. Four wheels need at most four, which fits the arrays
  // as long as update zeroes surfaceCount before each pass.
  int entry = 0;
  while (entry < surfaceCount && surfaceCode[entry] != code) ++entry;
  if (entry == surfaceCount) {
    surfaceCode[surfaceCount] = code;
    surfaceWeight[surfaceCount++] = 0;
  }
  surfaceWeight[entry] += weight;
  current.friction += static_cast<float>(0.25 * v);
}

// Crashes and landings: a short constant push, renewed by a harder one.
void CTruckForce::addImpact() {
  const CVehicle& truck = *gPlayerTruck;
  int32_t t = gFrameTime;
  // No time passed: the per-step push of the stack-cancel vector counts nothing.
  double rate = t > 0 ? 65536.0 / t : 0.0;
  double ix = (double(truck.ffCrash.x) + truck.ffGround.x) / 12000.0 + truck.ffStackCancel.x * rate / 80.0;
  double iy = (double(truck.ffCrash.y) + truck.ffGround.y) / 12000.0 + truck.ffStackCancel.y * rate / 80.0;
  double iz = (double(truck.ffCrash.z) + truck.ffGround.z) / 12000.0 + truck.ffStackCancel.z * rate / 80.0;
  // The vertical part lengthens the horizontal push by |iy|: (0.3, 0.4) with iy = 0.5 has h = 0.5
  // and k = 2, and becomes (0.6, 0.8). A purely vertical hit has no direction to stretch and goes
  // to iz.
  double h = std::sqrt(ix * ix + iz * iz);
  if (h != 0.0) {
    double k = 1.0 + std::fabs(iy) / h;
    ix *= k;
    iz *= k;
  } else {
    iz = std::fabs(iy);
  }
  if (gControlRecords[0].type == kControllerWheel) ix = ix < 0.0 ? ix - std::fabs(iz) : ix + std::fabs(iz);

  bool begin = false;
  if (crashCountdown > 0) {
    // A push that beats the running one on either axis replaces it; a weaker one lets the time run
    // on, so a steady contact does not restart the pulse each frame.
    if (std::fabs(ix) > std::fabs(crashX) || std::fabs(iz) > std::fabs(crashY)) begin = true;
    else crashCountdown -= t;
  } else {
    begin = ix != 0.0 || iz != 0.0;
  }
  if (!begin) return;
  crashX = static_cast<float>(ix);
  crashY = static_cast<float>(iz);
  crashCountdown = kCrashTime;
  double m = std::sqrt(ix * ix + iz * iz);
  // Weak pushes are shorter: m = 0.1 lasts 0.7 x 0.3 s = 0.21 s. At m = 0.4 the factor reaches 1,
  // so the length has no jump.
  if (m < 0.4) crashCountdown = static_cast<int32_t>((m + 0.6) * kCrashTime);
}

// The weight, the centring spring and the vibration of the ground.
void CTruckForce::addGround() {
  const CVehicle& truck = *gPlayerTruck;
  bool wheelMode = gControlRecords[0].type == kControllerWheel;
  // The weight, at most 1 with four wheels down, is turned into body axes: on level ground x and z
  // are zero, and a tilt gives them a share.
  CVector w = truck.orientation.multiplyTransposed(CVector(0.0f, -0.25f * wheelsTouching, 0.0f));
  current.forceX += w.x * std::fabs(w.x) * 2.0f;
  current.forceY += w.z * std::fabs(w.z) * 1.7f;

  double vx = truck.simData->bvel.x, vz = truck.simData->bvel.z;
  double speed = std::sqrt(5.0 * vx * vx + vz * vz);
  // A grip sum of 4 at speed 100 gives 0.8 - 0.3 = 0.5, squared to 0.25. Negative values must be
  // kept out, since the square would make them a force.
  double spring = speed * gripSum / 500.0 - 0.3;
  if (spring >= 0.0) current.springCoefficient = static_cast<float>(strength * spring * spring);

  // surfaceCount can be 0 with wheels touching, because addWheel returns early for water under
  // snow or without depth.
  if (!(speed > 0.1) || surfaceCount == 0) return;
  int dominant = 0;
  for (int i = 1; i < surfaceCount; ++i)
    if (surfaceWeight[i] > surfaceWeight[dominant]) dominant = i;

  double frequency = 0.0, cap = 20.0, bx = 0.0, by = 0.0;
  auto wobble = [&](double scale, double base, bool squared) {
    double r = randomUnit();
    double x = randomSign((squared ? r * r : r) * scale + base);
    double y = 0.0;
    if (!wheelMode) {
      r = randomUnit();
      y = randomSign((squared ? r * r : r) * scale + base);
    }
    bx = x;
    by = y;
  };
  switch (surfaceCode[dominant]) {
    case kDirt: frequency = 0.6; cap = 7; wobble(0.2, 0.03, true); break;
    case kGravel: frequency = 1.1; cap = 12; wobble(0.4, 0.05, true); break;
    case kRock: frequency = 0.9; cap = 10; wobble(0.5, 0.0, true); break;
    case kWood:
      frequency = 1.6;
      cap = 15;
      (wheelMode ? bx : by) = 0.3;
      break;
    case kTrainTrack:
      frequency = 1.0;
      cap = 20;
      (wheelMode ? bx : by) = 0.7;
      break;
    case kWater: case 400: case 500: case 800: case 900: case kWater2: break;
    default: frequency = 0.85; cap = 9; wobble(0.09, 0.03, false); break;
  }
  // Below speed 4 the amplitude fades in: speed 2 gives half of strength. The factor belongs here
  // because update scales only forceX and forceY.
  double s = speed < 4.0 ? speed * 0.25 * strength : strength;
  current.vibrationX = static_cast<float>(bx * s);
  current.vibrationY = static_cast<float>(by * s);
  current.vibrationFrequency = static_cast<float>(std::fmin(frequency * speed * 0.125, cap));
}

// One of the five effects, in turn.
void CTruckForce::send() {
  CForceJoystick& device = forceDevice();
  const SForceValues& c = current;
  // Effects 1 to 4 are each refreshed on every fifth call, with the values of that moment.
  switch (nextEffect) {
    case 0: device.modifyConstantForce(handles[0], c.forceX, c.forceY); break;
    case 1: device.modifySpring(handles[1], 0.0f, c.springCoefficient, 0.0f, c.springCoefficient); break;
    case 2: device.modifyDamper(handles[2], c.damper, 0.0f); break;
    case 3: device.modifyFriction(handles[3], c.friction, 0.0f); break;
    default: device.modifyPeriodic(handles[4], c.vibrationX, c.vibrationY, c.vibrationFrequency); break;
  }
  const CVehicle& truck = *gPlayerTruck;
  const CVector vectors[3] = {truck.ffCrash, truck.ffGround, truck.ffStackCancel};
  bool quiet = true;
  for (const CVector& v : vectors) quiet = quiet && v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
  if (nextEffect != 0 && quiet) device.modifyConstantForce(handles[0], c.forceX, c.forceY);
  nextEffect = (nextEffect + 1) % 5;
}

bool CTruckForce::update() {
  current = SForceValues();
  if (!enabled || !conditionsHold()) {
    reset();
    return false;
  }
  if (!effectsCreated && !start()) return false;

  updateCountdown = kUpdateTime;
  wheelsTouching = 0;
  gripSum = 0.0f;
  surfaceCount = 0;
  for (int wheel = 0; wheel < 4; ++wheel) addWheel(wheel);

  addImpact();
  // During a pulse addGround is skipped, so spring and vibration stay 0, while the wheels'
  // friction and damping still apply.
  if (crashCountdown > 0) {
    current.forceX += crashX;
    current.forceY += crashY;
  } else if (wheelsTouching > 0) {
    addGround();
  }
  current.forceX *= strength;
  current.forceY *= strength;

  send();
  previous = current;
  return true;
}

bool startTruckForce() { return gTruckForce.start(); }

bool updateTruckForce() { return gTruckForce.update(); }
