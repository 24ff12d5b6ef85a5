#include "race/race_hooks.h"

#include "foundation/system/text_format.h"
#include "race/event_script.h"
#include "race/game_message.h"
#include "race/level_indicator.h"
#include "net/net_game.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/scene_textures.h"
#include "sim/sim_hooks.h"
#include "sim/vehicle.h"
#include "world/level.h"
#include "world/situation.h"
#include "scene/view.h"

int32_t gLeaderFinished = 0;

int isTimeLimitedRaceType(int type) {
  if (type == 4 || type == 5) return 1;
  return type == 6 && gMissionManager.active && gMissionManager.getTimeLimit() > 0 ? 1 : 0;
}

namespace {

// A finished local player's truck is driven home by the autopilot.
void handToAutopilot(CVehicle& v) {
  if (v.control != 1) return;
  v.ap.autoShift = 1;
  v.ap.autopilot = 1;
}

}  // namespace

void announceRaceFinish(CVehicle* vehicle) {
  constexpr int kCircuit = 2, kRally = 3;
  constexpr int kRaceMessage = 256;
  constexpr int kRaceCam = 9;
  constexpr int32_t kEndDelay = 0x30000;  // 3 s
  if (!vehicle || (raceType != kCircuit && raceType != kRally)) return;
  CVehicle& v = *vehicle;
  v.finishCameraTimer = 5.0f;
  if (gReplayState != 0) return;
  const char* name = v.driverName[0] ? v.driverName : "A truck";
  char text[kGameMessageSize];
  if (gLeaderFinished) {
    // A later finisher.
    handToAutopilot(v);
    if (!v.finished) {
      v.finished = 1;
      static const char* const kPlaces[] = {"2nd", "3rd", "4th", "5th", "6th", "7th", "8th"};
      if (gNetGame.isActive())
        formatText(text, sizeof text, "%s has finished the race.", name);
      else if (v.place >= 2 && v.place <= 8)
        formatText(text, sizeof text, "%s has finished in %s place.", name, kPlaces[v.place - 2]);
      else
        formatText(text, sizeof text, "%s", name);
      if (!gRace.qualifier) gGameMessages.addMessage(kRaceMessage, text, nullptr);
    }
    if (gPlayerVehicle) setFinishCamera(&gMainView, gPlayerVehicle);
    for (int i = 0; i < gSituation.vehicleCount; ++i)
      if (gSituation.vehicles[i].localPlayer == 1) setFinishCamera(&gSecondView, &gSituation.vehicles[i]);
  } else if (v.laps == gRace.getLapCount()) {
    // The winner.
    gRaceEndTimer = 0;
    gLeaderFinished = 1;
    v.finished = 1;
    handToAutopilot(v);
    formatText(text, sizeof text, "%s has finished in 1st place.", name);
    gGameMessages.addMessage(kRaceMessage, text, nullptr);
    if (v.localPlayer == 0) gMainView.mode = kRaceCam;
    if (v.localPlayer == 1) gSecondView.mode = kRaceCam;
  }
  if (!gLeaderFinished) return;
  // Once every driver at the keys is home the race ends a little later.
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    const CVehicle& other = gSituation.vehicles[i];
    if (other.control != 0 && other.control != 3 && !other.finished) return;
  }
  gRaceEndTimer = kEndDelay;
}

void aiFrameHook(float) {}

int perfTestInit() { return 1; }
void perfTestKill() {}
void perfTestReset() {}
void aiResetHook() {}
void sceneResetHook() {}
void gameUiHook() {}

namespace {

// A time-limited race lasts the running mission's limit, else the race's.
bool raceTimeLimit(int64_t& seconds) {
  if (!isTimeLimitedRaceType(raceType)) return false;
  seconds = gMissionManager.active ? int64_t(gMissionManager.getTimeLimit()) * 60 : gRaceTimeLimit;
  return true;
}

void afterSituationReset(int) {
  aiResetHook();
  gEventScript.clear();
}

const SSituationListener kSituationListener = [] {
  SSituationListener l;
  l.afterReset = afterSituationReset;
  return l;
}();

}  // namespace

void registerRaceHooks() {
  SSimRaceHooks sim;
  sim.readControls = readControllerInput;
  sim.computerDrivers = aiFrameHook;
  sim.raceTimeLimit = raceTimeLimit;
  sim.lapCompleted = announceRaceFinish;
  setSimRaceHooks(sim);
  setLoadingStepHook([](const char* stepName) { gLevelIndicator.step(stepName); });
  addSituationListener(&kSituationListener);
}
