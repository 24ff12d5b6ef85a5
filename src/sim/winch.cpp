/*
 * Turns the reel state and the truck's motion into a cable force and torque, and keeps the reel's
 * sounds in step with it. applyReelInput() sets the drum, followTruck() measures the cable's
 * direction and length, and stepCable() works from those values, so they must be current before it
 * runs. Everything acts on the vehicle in slot 0, and the functions that need it do nothing when
 * there is none.
 */
#include "sim/winch.h"

#include <algorithm>
#include <cmath>

#include "render/model_3d.h"
#include "render/simple_model.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "world/box_properties.h"
#include "world/situation.h"

CWinch gWinch;

namespace {

constexpr SWinchModel kWinchModels[kWinchModelCount] = {
    {"Winch1", 12000.0f, 125.0f}, {"Winch2", 9500.0f, 125.0f}, {"Winch3", 9000.0f, 100.0f},
    {"Winch4", 8000.0f, 150.0f},  {"Winch5", 8000.0f, 100.0f}, {"Winch6", 6000.0f, 80.0f},
    {"Winch7", 6000.0f, 50.0f},   {"Winch8", 3500.0f, 60.0f},  {"Winch9", 2500.0f, 50.0f},
    {"Winch10", 3500.0f, 60.0f},  {"Winch11", 2500.0f, 50.0f}, {"Winch12", 5700.0f, 80.0f},
};

constexpr float kDefaultCableLength = 200.0f;
constexpr float kFullPull = 10000.0f;  // lb at 1 ft/s short of the drum's speed

// A winch sound at the winch's truck (none without one).
uint32_t startWinchSound(const char* name, bool loop) {
  CVehicle* v = CWinch::vehicle();
  if (!v) return 0;
  pushSfxOptions();
  setNextSfxPosPtrFloat(&v->wPos.x);
  if (loop) setNextSfxFlag(kSfxLoop);
  const uint32_t handle = startSfx(name);
  popSfxOptions();
  return handle;
}

void stopWinchSound(uint32_t& handle) {
  if (handle) killSfx(handle);
  handle = 0;
}

}  // namespace

const SWinchModel* winchModel(int winchType) {
  return winchType >= 0 && winchType < kWinchModelCount ? &kWinchModels[winchType] : nullptr;
}

// ---------------------------------------------------------------- the cable

void CWinchCable::setReel(int newReel) {
  // Asking for the current state again must change nothing, or a held key would restart the sound
  // and a repeated lock would move lockedLength.
  if (newReel == reel) return;
  stopWinchSound(sound);
  if (newReel == 0) sound = startWinchSound("wench-lock1.wav", false);
  else if (newReel > 0) sound = startWinchSound("wench-load.wav", true);
  else sound = startWinchSound("wench-pull-out.wav", true);
  reel = newReel;
  reelInStarted = 0;
  if (reel == 0) lockedLength = length;
  else if (reel > 0) reelInStarted = 1;
}

// A reversal passes through the lock: with the reel at 1, an input of -1 first locks it, and the
// next call with -1 starts paying out.
void CWinchCable::setReelInput(int input) {
  if (input != 1 && input != -1) input = 0;
  if (reel == 0) {
    if (input != 0) setReel(input);
  } else if (input != reel) {
    setReel(0);
  }
}

void CWinchCable::breakCable() {
  if (broken) return;
  broken = 1;
  stopWinchSound(sound);
  // Not the drum's sound: the next reel change leaves the snap playing.
  startWinchSound("cable-break.wav", false);
}

void CWinchCable::reset() {
  active = 0;
  force = torque = forceInput = CVector();
  // This comes before the lines below because it may store the current length in lockedLength and
  // a new handle in sound, which are both cleared here.
  setReel(0);
  broken = 0;
  lockedLength = 0.0f;
  begun = 0;
  sound = 0;  // the lock sound plays out
}

void CWinchCable::step() {
  // reset() left lockedLength at 0, so the first step takes the present length instead; otherwise
  // a 50 ft cable would count as stretched by 50 ft and snap at once.
  if (!begun) {
    begun = 1;
    if (reel == 0) lockedLength = length;
  }
  active = 0;
  // Locking at a limit makes the current length the locked one, so the stretch test that follows
  // sees no stretch in this step.
  if (reel > 0 && length < minLength) setReel(0);
  else if (reel < 0 && length > maxLength) setReel(0);
  // A snapped cable still pulls until the winch's next frame lets go of it.
  if (reel == 0 && length - lockedLength > slack) breakCable();
  if (reel > 0) {
    // On the first step of reeling in, lastLength still dates from before the drum started, so the
    // comparison waits one step.
    if (reelInStarted) reelInStarted = 0;
    else if (length > lastLength) setReel(0);  // the truck gets away while the drum pulls
  }
  lastLength = length;

  const float toward = dot(direction, velocity);
  const float pull = float(reel) * reelSpeed;
  // On this return force and torque keep their earlier values; active, still 0, tells the caller
  // not to apply them.
  if (!(pull > toward)) return;  // a slack cable pushes nothing
  force = -gravityForce;         // the cable holds the truck against sliding down a slope
  forceMagnitude = force.length();
  // The test comes before the drum's pull is added, so just the slope-holding part counts against
  // breakForce.
  if (breakForce != 0.0f && forceMagnitude > breakForce) breakCable();
  active = 1;
  // Reeling in at 10.27 ft/s with the truck closing at 10 leaves 0.27, about 2,700 lb; from 1 ft/s
  // short the pull stays at 10,000. A locked drum has a pull speed of 0, so it resists a truck
  // rolling away.
  force += direction * (kFullPull * std::clamp(pull - toward, -1.0f, 1.0f));
  torque = cross(leverArm, force);
}

// ---------------------------------------------------------------- the winch

CVehicle* CWinch::vehicle() { return gSituation.vehicleCount > 0 ? &gSituation.vehicles[0] : nullptr; }

void CWinch::setup() {
  anchor = engagedObject = nullptr;
  state = kWinchIdle;
  CVehicle* v = vehicle();
  if (v && v->winchType >= 0) {
    if (C3DModel* model = getTruckModel(v, 2)) {
      for (int i = 0; i < model->partCount && i < kMaxModelParts; ++i) {
        if (!model->parts[i] || !sameBoxName(model->partNames[i], "WINCH")) continue;
        // The bounds start inside out, so that the part's own extent replaces them.
        CVector lo(99999.0f, 99999.0f, 99999.0f), hi(-99999.0f, -99999.0f, -99999.0f);
        model->parts[i]->computeBounds(lo, hi);
        // The exit lies 70% across the part's width, 20% up its height and on its front face: x
        // from -1 to 1 and y from 2 to 3 give 0.4 and 2.2.
        mountPoint = CVector(0.5f * (lo.x + hi.x) + 0.2f * (hi.x - lo.x), 0.5f * (lo.y + hi.y) - 0.3f * (hi.y - lo.y),
                             hi.z);
        break;
      }
    }
  }
  maxLength = cable.maxLength = kDefaultCableLength;
  minLength = cable.minLength = 0.0f;
  cable.reset();
  if (v) {
    if (const SWinchModel* model = winchModel(v->winchType)) {
      maxLength = cable.maxLength = model->cableLength;
      cable.breakForce = model->ratedPull;
    }
  }
}

void CWinch::applyReelInput() {
  if (state != kWinchEngaged) return;
  CVehicle* v = vehicle();
  if (!v) return;
  const int request = v->xm.shiftRequest;
  cable.setReelInput(request == 1 || request == -1 ? request : 0);
  // Since the request is used up here, it must be made anew before each call; a call that finds 0
  // locks a running drum.
  v->xm.shiftRequest = 0;  // the gearbox does not see it
}

CVector CWinch::exitPoint() const {
  const CVehicle* v = vehicle();
  return v ? v->orientation.multiply(mountPoint) + v->wPos : mountPoint;
}

void CWinch::followTruck() {
  const CVehicle* v = vehicle();
  if (!v) return;
  mountWorld = exitPoint();
  const CVector span = anchorPoint - mountWorld;
  const float distance = span.length();
  cableDir = distance > 0.0f ? span * (1.0f / distance) : CVector();
  cableDirBody = v->orientation.multiplyTransposed(cableDir);
  // The direction is not scaled back to unit length, so a steep cable pulls less: at 60 degrees to
  // the body's horizontal plane its length is 0.5 and the drum gives at most 5,000 lb. The cable
  // length stays the full distance.
  cable.direction = CVector(cableDirBody.x, 0.0f, cableDirBody.z);
  cableLength = cable.length = distance;
}

void CWinch::stepCable() {
  // Resetting on every step while unhooked also clears broken and begun, so the next hook-up
  // starts with a whole cable and a fresh locked length.
  if (state == kWinchEngaged) cable.step();
  else cable.reset();
}
