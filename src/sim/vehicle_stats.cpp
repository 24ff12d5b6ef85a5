/*
 * Accumulates driving figures for a vehicle once per update and derives averages and shares from
 * them on request. updateVehicleStats does the gathering: it samples speed, tracks each flight
 * from take-off to landing, and passes mileage and dirt to the profile through the registered
 * hooks. Gathering waits for the race to start and stops once the vehicle has finished; from then
 * on race time comes from the lap times instead of statsTime. Hooks may be unset, and each is
 * tested before it is called.
 */
#include "sim/vehicle_stats.h"

#include <algorithm>
#include <cmath>

#include "sim/simulation.h"
#include "sim/vehicle.h"

namespace {

SStatsProfileHooks gHooks;

constexpr float kFullPedal = 0.92f;
constexpr float kTeleportJump = 4000.0f;  // feet: a longer "jump" is a reposition
constexpr float kFeetPerMile = 5280.0f;

float forwardSpeed(const CVehicle* v) { return v->simData ? v->simData->bvel.z : 0.0f; }

float lapTimeSum(const CVehicle* v) {
  float sum = 0.0f;
  for (int i = 0; i < v->laps && i < kMaxRaceLaps; ++i) sum += v->lapTimes[i];
  return sum;
}

void noteFirstLap(SVehicleStats& s) {
  // Zero means not yet recorded. Distance only grows, so the minimum keeps the first value: 5000
  // at lap one stays 5000 when lap two calls with 10000.
  s.firstLapDistance = s.firstLapDistance <= 0.0f ? s.distance : std::min(s.firstLapDistance, s.distance);
}

}  // namespace

void setStatsProfileHooks(const SStatsProfileHooks& hooks) { gHooks = hooks; }

void clearVehicleStats(CVehicle* vehicle) {
  if (vehicle) vehicle->stats = SVehicleStats{};
}

int wheelsOnGround(const CVehicle* v) {
  int n = 0;
  // on_gnd may be -1 as well as 1, so it is tested for non-zero, not summed.
  for (const tireStruct& t : v->wheels()) n += t.on_gnd != 0;
  return n;
}

int isOnGround(const CVehicle* v) { return wheelsOnGround(v) > 0 ? 1 : 0; }

void updateVehicleStats(CVehicle* v, float dt) {
  if (!v) return;
  SVehicleStats& s = v->stats;
  if (v->finished) {
    noteFirstLap(s);
    return;
  }
  if (!isRaceStarted()) return;
  const bool lapDone = v->laps != s.lapsSeen;
  s.lapsSeen = v->laps;
  const float speed = forwardSpeed(v);
  s.sampleCount += 1.0f;
  s.topSpeed = std::max(s.topSpeed, speed);
  s.statsTime += dt;
  s.speedSum += std::fabs(speed);

  const bool ground = isOnGround(v) != 0;
  // After a reset in the air the flight restarts here, and no air time builds up until the wheels
  // have touched ground.
  if (!ground && s.justReset) {
    s.airTime = 0.0f;
    s.takeoffPos = s.landingPos = v->wPos;
  }
  if (ground || s.justReset) {
    if (ground) s.justReset = 0;
    if (s.airTime > 0.0f) {
      s.landingPos = v->wPos;
      // Dropping the heights makes the jump horizontal: from (0, 10, 0) to (30, 2, 40) it is 50
      // feet.
      s.takeoffPos.y = s.landingPos.y = 0.0f;
      const float jump = (s.landingPos - s.takeoffPos).length();
      if (jump < kTeleportJump) s.longestJump = std::max(s.longestJump, jump);
    }
    s.longestAirTime = std::max(s.longestAirTime, s.airTime);
    s.airTime = 0.0f;
  } else {
    // Zero air time marks the first update of a flight, the only one that sets the take-off point.
    if (s.airTime <= 0.0f) s.takeoffPos = v->wPos;
    s.airTime += dt;
  }
  if (lapDone) noteFirstLap(s);
  s.distance += std::fabs(speed * dt);

  const bool frozen = gHooks.mileageFrozen && gHooks.mileageFrozen();
  if (v->localPlayer >= 0 && !frozen) {
    // The clamp protects the table index. Only a gear with a positive ratio adds mileage, whereas
    // s.distance grows in any gear.
    const int gear = std::clamp(v->xm.gear, 0, kGearCount - 1);
    if (v->xm.gear_ratio[gear] > 0.0f && gHooks.getOdometer && gHooks.setOdometer)
      gHooks.setOdometer(v->localPlayer,
                         gHooks.getOdometer(v->localPlayer) + double(std::fabs(speed * dt)) / kFeetPerMile);
  }
  if (!s.justReset) {
    if (v->eng.Throttle >= kFullPedal) s.fullThrottleTime += dt;
    // One axle at full brake is enough, so the ebrakeFlag case in simulate, which sets the rear
    // axle to 1, counts too.
    if (v->faxle.brake_pct >= kFullPedal || v->raxle.brake_pct >= kFullPedal) s.fullBrakeTime += dt;
  }
  if (v->localPlayer >= 0 && !frozen && gHooks.setDirtiness) gHooks.setDirtiness(v->localPlayer, v->dirtiness);
}

float getAverageLapTime(const CVehicle* v) {
  const float sum = lapTimeSum(v);
  return v->laps > 1 ? sum / float(v->laps) : sum;
}

float getVehicleRaceTime(const CVehicle* v) { return v->finished ? lapTimeSum(v) : v->stats.statsTime; }

float getFullBrakeShare(const CVehicle* v) {
  const float t = getVehicleRaceTime(v);
  return t > 0.0f ? v->stats.fullBrakeTime / t : 0.0f;
}

float getFullThrottleShare(const CVehicle* v) {
  const float t = getVehicleRaceTime(v);
  return t > 0.0f ? v->stats.fullThrottleTime / t : 0.0f;
}

float getAverageSpeed(const CVehicle* v) {
  return v->stats.sampleCount > 0.0f ? v->stats.speedSum / v->stats.sampleCount : 0.0f;
}

// Without a lapCount hook the total is 0, so the result is zero or negative.
int getLapsRemaining(const CVehicle* v) { return (gHooks.lapCount ? gHooks.lapCount() : 0) - v->laps; }

float getLastLapTime(const CVehicle* v) {
  return v->laps >= 1 && v->laps <= kMaxRaceLaps ? v->lapTimes[v->laps - 1] : 0.0f;
}

// laps doubles as the index of the running lap; with nextcheckpoint 2, its splits 0 and 1 are
// summed.
float getCurrentLapTime(const CVehicle* v) {
  if (v->laps < 0 || v->laps >= kMaxRaceLaps) return 0.0f;
  float sum = 0.0f;
  for (int i = 0; i < v->nextcheckpoint && i < kMaxLapCheckpoints; ++i) sum += v->checkpointTimes[v->laps][i];
  return sum;
}

SStatsHookCalls gStatsHookCalls;

void statsLoadHook() { ++gStatsHookCalls.load; }
void resetStats() { ++gStatsHookCalls.reset; }
