/*
 * Cuts a frame's scaled time into equal sub-steps and, in each, moves the objects of the sim list
 * before the crash and ground-contact passes look at them. simulateFrame settles the step length
 * and the rain grip once per frame and hands the length to simulateStep through list.dt.
 * raceStartTime doubles as the race state: zero means not started, which holds the vehicles at the
 * line until simulateStep calls startRace.
 */
#include "sim/simulation.h"

#include <cstdint>

#include "foundation/system/clock.h"
#include "net/net_game.h"
#include "sim/sim_hooks.h"
#include "world/race_state.h"
#include "sim/crash.h"
#include "sim/ground_pass.h"
#include "sim/race_progress.h"
#include "world/sim_data.h"
#include "sim/sim_guard.h"
#include "sim/sim_trees.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "sim/winch.h"
#include "world/situation.h"
#include "world/weather.h"

float gSimTimeScale = 1.25f;
float gSimGrip = 1.0f;
float racetime = 0.0f;
float raceStartTime = 0.0f;
int32_t bonusLapFlag = 1;

namespace {

constexpr float kMaxSubStep = 0.1f;            // seconds
constexpr int kRainWeather = 3;
constexpr float kRainGrip = 0.8f;
constexpr int32_t kFirstForwardGear = 4;
constexpr int32_t kStartLineGear = 1;

bool gStarted = false;

}  // namespace

void initSimulation() {
  truckStartupHook();
  gSituation.init();
  gStarted = true;
}

void killSimulation() {
  releaseTruckModels();
  gSituation.kill();
  gStarted = false;
}

bool simulationStarted() { return gStarted; }

void simulateFrame(SSimList& list) {
  list.dt = frameSeconds();
  list.dt = list.dt * gSimTimeScale;
  // A frame clock that runs backwards (or a scale that is not a number) simulates no time.
  if (!(list.dt > 0.0f)) list.dt = 0.0f;
  gSimGrip = gWeather.type == kRainWeather ? kRainGrip : 1.0f;
  int steps = 1;
  if (list.dt > kMaxSubStep) {
    // Adding one keeps a sub-step from exceeding 0.1 s: 0.25 s gives int(2.5) + 1 = 3 steps of
    // about 0.083 s.
    steps = int(list.dt * 10.0f) + 1;
    list.dt = list.dt / float(steps);
  }
  gWinch.applyReelInput();
  const SSimRaceHooks& race = simRaceHooks();
  for (int i = 0; i < steps; ++i) {
    if (race.readControls) race.readControls();
    simulateStep(list);
    if (race.computerDrivers) race.computerDrivers(list.dt);
  }
  updateSimTrees(list);
}

void simulateStep(SSimList& list) {
  if (!isRaceStarted()) {
    if (racetime > gStartCountdown) {
      startRace();
    } else {
      for (int i = 0; i < gSituation.vehicleCount; ++i) {
        // Written again in each sub-step before the start, so a gear change made while waiting
        // does not last.
        gSituation.vehicles[i].xm.gear = kStartLineGear;
        gSituation.vehicles[i].raceCheckpoint = 0;
      }
    }
  }
  updateRaceProgress(list);
  for (int i = 0; i < list.count; ++i) {
    const SSimEntry& entry = list.entries[i];
    if (!entry.object) continue;
    if (entry.kind == kSimKindObject) {
      entry.object->simulate(list.dt);
    } else if (entry.kind == kSimKindVehicle) {
      // A truck whose step leaves its force, velocity or position non-finite
      // is stopped where the step found it, and never integrated from there.
      const SSimPose before = SSimPose::of(*entry.object);
      entry.object->simulate(list.dt);
      stopIfNotFinite(*entry.object, before, "simulateStep");
    }
  }
  // Runs after the loop, when the entries have made their moves for this sub-step.
  detectCrashes();
  resolveCrashes();
  groundContactPass();
}

int isRaceStarted() { return raceStartTime != 0.0f ? 1 : 0; }

void startRace() {
  if (isRaceStarted()) return;
  gNetGame.sendGoPacket();
  int64_t seconds = 0;
  if (simRaceHooks().raceTimeLimit && simRaceHooks().raceTimeLimit(seconds)) {
    // 65536 units make a second, so an int32_t ends just short of 32768 s. The product is formed
    // in 64 bits and clamped: 40000 s stores INT32_MAX, a negative limit stores 0.
    const int64_t units = seconds * 65536;
    gRaceEndTimer = int32_t(units > INT32_MAX ? INT32_MAX : units < 0 ? 0 : units);
  }
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& vehicle = gSituation.vehicles[i];
    vehicle.xm.gear = kFirstForwardGear;
    if (vehicle.control != 0) continue;
    vehicle.ap.autoShift = 1;
    if (gNetGame.isActive() || gReplayState == 0) vehicle.ap.autopilot = 1;
  }
  // racetime must not be zero here, or isRaceStarted would still answer 0.
  raceStartTime = racetime;
  bonusLapFlag = 1;
}

void resetRaceClock() {
  racetime = raceStartTime = 0.0f;
  bonusLapFlag = 0;
  for (CVehicle& vehicle : gSituation.vehicles) vehicle.resetRaceState();
}
