#include "race/race_hooks.h"

#include <utility>

#include "foundation/config/message_table.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "game_sound/race_sounds.h"
#include "race/ai_manager.h"
#include "race/event_script.h"
#include "race/hot_lap.h"
#include "race/overlay.h"
#include "race/game_message.h"
#include "race/level_indicator.h"
#include "net/net_game.h"
#include "race/mission.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/scene_textures.h"
#include "sim/sim_hooks.h"
#include "sim/vehicle.h"
#include "world/level.h"
#include "world/situation.h"
#include "world/weather.h"
#include "scene/ai_life.h"
#include "scene/particle.h"
#include "scene/view.h"
#include "sound/sound.h"

int32_t gLeaderFinished = 0;

int isTimeLimitedRaceType(int type) {
  if (type == 4 || type == 5) return 1;
  return type == 6 && gMissionManager.active && gMissionManager.getTimeLimit() > 0 ? 1 : 0;
}

namespace {

constexpr int kRaceMessage = 256;

// A finished local player's truck is driven home by the autopilot.
void handToAutopilot(CVehicle& v) {
  if (v.control != 1) return;
  v.ap.autoShift = 1;
  v.ap.autopilot = 1;
}

// Whatever followed a vehicle slot follows the slot it moved to.
void followMovedVehicle(CVehicle* from, CVehicle* to) {
  if (gPlayerVehicle == from) gPlayerVehicle = to;
  if (gViewVehicle == from) gViewVehicle = to;
  for (SViewState* view : {&gMainView, &gSecondView})
    if (view->vehicle == from) setViewVehicle(*view, to);
}

// A qualifier drops the last vehicle when the next-to-last one completes a
// lap: the vehicle of the last slot moves into the dropped one's slot (with
// its truck models and its driver record) and the race has one vehicle
// less. The vehicle that completed the lap is returned where it now is.
CVehicle* eliminateLastVehicle(CVehicle* vehicle) {
  const int count = gSituation.vehicleCount;
  CVehicle* leader = nullptr;
  CVehicle* loser = nullptr;
  for (int i = 0; i < count; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    if (v.place == 1) leader = &v;
    if (v.place == count) loser = &v;
  }
  if (!leader || !loser) {
    debugPrint("No leaders or losers!?\n");
    return vehicle;
  }
  if (vehicle->place != count - 1) return vehicle;

  char text[kGameMessageSize];
  formatText(text, sizeof text, translateFormat("%s has been eliminated."), loser->driverName);
  gGameMessages.addMessage(kRaceMessage, text, nullptr);
  CVehicle* player = gPlayerVehicle;
  if (loser == player) {
    gRaceEndTimer = 0;
    gLeaderFinished = 1;
    player->finished = 1;
  } else {
    CVehicle* last = &gSituation.vehicles[count - 1];
    if (loser != last) {
      const int slot = int(loser - gSituation.vehicles);
      for (int l = 0; l < kTruckDetailLevels; ++l) std::swap(loser->truckModels[l], last->truckModels[l]);
      copyVehicle(loser, last, 0);  // the moved truck keeps its own object number
      loser->driverIndex = slot;
      if (slot < kMaxDrivers && count - 1 < kMaxDrivers) std::swap(gRace.drivers[slot], gRace.drivers[count - 1]);
      followMovedVehicle(last, loser);
      if (vehicle == last) vehicle = loser;
      player = gPlayerVehicle;
    }
    gSituation.vehicleCount = count - 1;
  }
  if (gSituation.vehicleCount <= 1) {
    gLeaderFinished = 1;
    gRaceEndTimer = 0;
    if (player) player->finished = 1;
  }
  return vehicle;
}

}  // namespace

void announceRaceFinish(CVehicle* vehicle) {
  constexpr int kCircuit = 2, kRally = 3;
  constexpr int kRaceCam = 9;
  constexpr int32_t kEndDelay = 0x30000;  // 3 s
  if (!vehicle || (raceType != kCircuit && raceType != kRally)) return;
  if (gRace.qualifier) vehicle = eliminateLastVehicle(vehicle);
  CVehicle& v = *vehicle;
  v.finishCameraTimer = 5.0f;
  if (gReplayState != 0) return;
  const char* name = v.driverName;
  char text[kGameMessageSize];
  if (gLeaderFinished) {
    // A later finisher.
    handToAutopilot(v);
    if (!v.finished) {
      v.finished = 1;
      static const char* const kPlaces[] = {" has finished in 2nd place.", " has finished in 3rd place.",
                                            " has finished in 4th place.", " has finished in 5th place.",
                                            " has finished in 6th place.", " has finished in 7th place.",
                                            " has finished in 8th place."};
      const char* how = "";
      if (gNetGame.isActive()) how = translateMessage(" has finished the race.");
      else if (v.place >= 2 && v.place <= 8) how = translateMessage(kPlaces[v.place - 2]);
      formatText(text, sizeof text, "%s%s", name, how);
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
    if (gHotLap.ghostActive) {
      char best[kTimeTextSize];
      COverlay::printTimeFast(v.fastestLap, best, 0);
      formatText(text, sizeof text, "%s%s", translateMessage("Hotlaps finished.  Best time: "), best);
    } else {
      formatText(text, sizeof text, "%s%s", name, translateMessage(" has finished in 1st place."));
    }
    gGameMessages.addMessage(kRaceMessage, text, nullptr);
    // The winner's local player watches the winner (whatever truck the view
    // was turned to) in RaceCam, started in its own parameters.
    SViewState* view = v.localPlayer == 0 ? &gMainView : v.localPlayer == 1 ? &gSecondView : nullptr;
    if (view) {
      setViewVehicle(*view, &v);
      view->mode = kRaceCam;
      initViewMode(*view);
    }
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

void aiResetHook() {}
void sceneResetHook() {}
void gameUiHook() {}

namespace {

// A time-limited race lasts the running mission's limit, else the one its
// runner set (its laps in minutes): the race start sets the race-end timer
// from it.
bool raceTimeLimit(int64_t& seconds) {
  if (!isTimeLimitedRaceType(raceType)) return false;
  seconds = gMissionManager.active ? int64_t(gMissionManager.getTimeLimit()) * 60 : gRace.raceTimeLimit;
  return true;
}

void afterSituationReset(int keepObjects) {
  aiResetHook();
  gEventScript.clear();
  gEventManager.clearFlags();
  // A level that goes with its objects (a load, the shutdown) takes the
  // mission's level state with it, so each run of a mission starts afresh;
  // a reset that keeps the objects keeps the run's objectives, secrets and
  // rewards for the results screens after the race.
  if (!keepObjects) gMissionManager.resetLevelState();
}

const SSituationListener kSituationListener = [] {
  SSituationListener l;
  l.afterReset = afterSituationReset;
  return l;
}();

// The view a listener of the race sounds hears through: 2 the second, else the main.
const SViewState& soundView(int view) { return view == 2 ? gSecondView : gMainView; }

}  // namespace

void registerRaceHooks() {
  SSimRaceHooks sim;
  sim.readControls = readControllerInput;
  sim.computerDrivers = aiFrameHook;
  sim.driveVehicle = aiDriveVehicleHook;
  sim.raceTimeLimit = raceTimeLimit;
  sim.lapCompleted = announceRaceFinish;
  setSimRaceHooks(sim);
  setLoadingStepHook([](const char* stepName) { gLevelIndicator.step(stepName); });
  addSituationListener(&kSituationListener);

  SGameSoundHooks sounds;
  sounds.viewCamera = [](int view, SListenerCamera& out) {
    const SViewState& state = soundView(view);
    out.mode = state.mode;
    out.position = state.position;
    out.velocity = state.velocity;
    out.angles = state.angles;
    out.vehicle = state.vehicle;
    return view == 1 || view == 2;
  };
  sounds.splitScreen = [] { return gRace.severalLocalPlayers; };
  // The rain and thunder are heard at the listener's camera, whatever camera
  // the frame's drawing (the rear-view mirror's) left in the 3D front end.
  sounds.startWeatherSounds = [] { gWeather.updateSounds(soundView(gListenerView).position.y); };
  sounds.stopWeatherSounds = [] { gWeather.stopSounds(); };
  sounds.flock = [](int index, CVector& position, CVector& velocity) {
    const CBoidGroup* flock = gAILife.getGroup(index);
    if (!flock) return false;
    position = flock->wPos;
    velocity = flock->simData ? flock->simData->wvel : CVector{};
    // A flock flies while the wildlife is on and it has been drawn on this level.
    return gAILife.isEnabled() != 0 && flock->isDrawn() != 0;
  };
  sounds.particle = [](int index, CVector& position, int& kind) {
    if (!gParticles || index < 0 || index >= kMaxParticles) return false;
    position = gParticles->particles[index].position;
    kind = gParticles->particles[index].kind;
    return true;
  };
  sounds.missionActive = [] { return int(gMissionManager.active); };
  setGameSoundHooks(sounds);
  SRaceSoundHooks race;
  race.raceRunning = [] { return int(gRaceRunning); };
  race.levelName = [] { return static_cast<const char*>(gSituation.baseName); };
  race.preload = preloadRaceSamples;
  race.startRace = startRaceSounds;
  race.vehicleHeard = isVehicleSfxInUse;
  race.updateRace = updateRaceSounds;
  race.endFrame = storePreviousRaceSoundFrame;
  race.stopRace = clearVehicleSfx;
  setRaceSoundHooks(race);
}
