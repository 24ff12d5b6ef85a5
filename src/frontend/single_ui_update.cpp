// The menu object's work of every frame: the rebuild behind a finished
// fade, and what the current screen applies from its controls (laps and
// drivers, tuning, volumes, visibility, controller assignment and
// calibration, sensitivity, forces, opponent difficulty).
#include <cmath>

#include "foundation/system/clock.h"
#include "foundation/config/settings.h"
#include "foundation/input/controller_manager.h"
#include "foundation/input/truck_force.h"
#include "foundation/system/input_state.h"
#include "frontend/controller_wrappers.h"
#include "frontend/front_end_state.h"
#include "frontend/memory_locations.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "sound/sfx.h"
#include "sound/sound.h"

namespace {

constexpr int kRallyRaceType = 3;

// A slider's value as a fraction of its range.
float fraction(const CSlider3D& slider) {
  const float range = slider.maximum - slider.minimum;
  return range != 0.0f ? slider.value / range : 0.0f;
}

float clampTo(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

bool isRallyTrack(const CSinglePlayerUI& ui) {
  return ui.chosenTrack >= 0 && ui.chosenTrack < gRace.trackCount &&
         gRace.tracks[ui.chosenTrack].raceType == kRallyRaceType;
}

// The screen an assignment screen returns to once an input is bound.
int assignmentReturn(int state) { return state == 124 ? 123 : state == 126 ? 125 : 121; }

}  // namespace

void CSinglePlayerUI::update() {
  if (gGameMode == kModeCareer && gRace.localPlayerCount > 0) gRace.setMyTruckType(localPlayer, 1);
  if (rebuildPending) changeState(requestedState);
  gSound.resumeMenuBGM();
  if (const StateStep frame = stateEntry(gCurrentState).frame) frame(*this);
  CBaseUI::update();
}

// ---------------------------------------------------------------- the states' frames

void frameRaceSetup(CSinglePlayerUI& ui) {
  gRace.setLapCount(int(ui.lapsSlider.value));
  gComputerDrivers = int(ui.driversSlider.value);
  // A rally runs one lap: the slider is held at 1 (and allows 2 at most).
  if (isRallyTrack(ui) && !ui.randomRace) {
    ui.lapsSlider.maximum = 2.0f;
    ui.lapsSlider.setValue(1.0f);
  } else {
    ui.lapsSlider.maximum = 20.0f;
  }
}

void frameVehicleSettings(CSinglePlayerUI& ui) {
  const int p = ui.localPlayer;
  if (gRace.myTruckHasRaceSprings(p)) gRace.setMySprings(p, fraction(ui.springsSlider));
  if (gRace.myTruckHasRaceGearbox(p)) gRace.setMyTransferGear(p, fraction(ui.axleRatioSlider));
  if (gRace.myTruckHasBrakeBiasController(p)) gRace.setMyBrakeBalance(p, fraction(ui.brakeBalanceSlider));
  if (gRace.myTruckHasRaceTransferCase(p)) gRace.setMyTorqueSplit(p, fraction(ui.torqueSplitSlider));
  gRace.setMyHandling(p, fraction(ui.handlingSlider));
}

void frameGarageMenu(CSinglePlayerUI& ui) {
  if (!ui.washRequested) return;
  gRace.setMyDirtiness(ui.localPlayer, 0.0f);
  ui.washRequested = 0;
}

void frameSoundOptions(CSinglePlayerUI& ui) {
  const float before = getSfxChannelVol(0);
  const float effects = fraction(ui.effectsVolumeSlider) * 0.2f;
  setSfxChannelVol(0, effects);
  setSfxChannelVol(1, fraction(ui.musicVolumeSlider) * 1.0f);
  // The click at the new level tells the player how loud the effects are.
  if (std::fabs(effects - before) > 0.001f) playSelectSound();
}

void frameGraphicsOptions(CSinglePlayerUI& ui) {
  if (!bigVisFlag) return;
  const float ground = clampTo(ui.groundVisSlider.value, 24.0f, 80.0f);
  float object = clampTo(ui.objectVisSlider.value, 24.0f, 80.0f);
  if (object > ground) {
    object = ground;
    ui.objectVisSlider.setValue(object);
  }
  gBigGroundVis = ground;
  gBigObjectVis = object;
}

void framePollControllers(CSinglePlayerUI&) { gControllerManager.poll(); }

void frameAssignControl(CSinglePlayerUI& ui) {
  const float dt = frameSeconds();
  const int f = ui.assignFunction;
  const int back = assignmentReturn(gCurrentState);

  // A key of the keyboard binds at once on the keyboard's screens.
  if (gCurrentState != 127 && f >= 0 && f < kKeyBindingCount) {
    const int key = CSinglePlayerUI::keyToAssign();
    if (key >= 0) {
      CSinglePlayerUI::assignKey(gKeyBindings.keys[f], key);
      ui.changeState(back);
      return;
    }
  }

  ui.assignPollTime += dt;
  if (ui.assignPollTime < 0.25f) return;
  ui.assignPollTime = 0.0f;
  if (f < 0 || f >= kKeyBindingCount - 1) {
    if (learnHat()) ui.changeState(121);
    return;
  }
  int role = 0;
  if (f == kFnTurnLeft || f == kFnTurnRight) role = Joystick::kRoleX;
  if (f == kFnAccelerate) role = Joystick::kRoleThrottle;
  if (f == kFnBrake) role = Joystick::kRoleY;
  if (role) {
    if (learnAxisForRole(role)) {
      if (role == Joystick::kRoleX) {
        clearButtonsForFunction(kFnTurnLeft);
        clearButtonsForFunction(kFnTurnRight);
      } else {
        clearButtonsForFunction(f);
      }
      ui.changeState(121);
    } else if (learnButtonForFunction(f, false)) {  // joins the function's other buttons
      gControllerManager.clearAxisRole(role);
      ui.changeState(121);
    }
    return;
  }
  if (learnButtonForFunction(f)) ui.changeState(back);
}

void frameSensitivity(CSinglePlayerUI& ui) { steeringResponse = clampTo(fraction(ui.sensitivitySlider) * 2.0f, 0, 2); }

void frameForceFeedback(CSinglePlayerUI& ui) {
  gTruckForce.setStrength(fraction(ui.forceStrengthSlider));
  gTruckForce.setSpringStrength(fraction(ui.springStrengthSlider));
}

void frameCalibration(CSinglePlayerUI& ui) {
  ui.calibrationTimer -= frameSeconds();
  if (ui.calibrationTimer > 0.0f) {
    ui.calibrationButtonsHeld = -1;  // buttons are watched only once the fade is over
    return;
  }
  // The buttons of the first controller held now, a bit each.
  int held = 0;
  if (const Joystick::SDevice* device = gControllerManager.getDevice(0)) {
    int bit = 0;
    for (const Joystick::SButton* b = device->buttons; b && bit < 32; b = static_cast<const Joystick::SButton*>(b->next), ++bit)
      if (b->reported()) held |= 1 << bit;
  }
  // Step 1 takes any button held once the fade is over.
  if (gCurrentState == 131) {
    if (held != 0) ui.changeState(132);
    return;
  }
  // Step 2 waits until every button is up (0), then takes the next press.
  if (held == 0)
    ui.calibrationButtonsHeld = 0;
  else if (ui.calibrationButtonsHeld == 0)
    ui.changeState(120);
}

void frameOpponentDifficulty(CSinglePlayerUI& ui) {
  int level = int(ui.difficultySlider.value);
  level = level < 1 ? 1 : level > 4 ? 4 : level;
  gRace.setMyAIDifficulty(0, level);
}

void frameMemoryLocations(CSinglePlayerUI&) { pollMemoryLocations(); }

void frameStartPrompt(CSinglePlayerUI&) {
  gRace.setLapCount(3);
  gComputerDrivers = 3;
}
