// Vehicle statistics gathered while a race runs: time, distance, average and
// top speed, air time, the longest jump, time at full throttle and at full
// brake, and the distance at the first completed lap. For the local player
// the odometer and the dirt level go back into the profile.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;

// One vehicle's record (a member of CVehicle); feet, seconds.
struct SVehicleStats {
  float sampleCount = 0.0f;  // updates counted
  float speedSum = 0.0f;     // of the absolute forward speed
  CVector takeoffPos;        // where the current flight began
  CVector landingPos;        // the last landing
  float distance = 0.0f;
  int32_t lapsSeen = 0;      // laps at the previous update
  float longestAirTime = 0.0f;
  float airTime = 0.0f;      // of the current flight
  float longestJump = 0.0f;  // horizontal, under 4000 ft
  float topSpeed = 0.0f;     // forward; driving backwards does not count
  float fullBrakeTime = 0.0f;
  float fullThrottleTime = 0.0f;
  float firstLapDistance = 0.0f;
  float statsTime = 0.0f;
  int32_t justReset = 0;     // the helicopter key moved the vehicle: its fall does not count
};

// What the statistics ask of the race object (registered by it): the race's
// lap count, whether the profile's mileage is frozen, and the local
// player's odometer (miles) and dirt level.
struct SStatsProfileHooks {
  int (*lapCount)() = nullptr;
  int (*mileageFrozen)() = nullptr;
  double (*getOdometer)(int player) = nullptr;
  void (*setOdometer)(int player, double miles) = nullptr;
  void (*setDirtiness)(int player, float dirt) = nullptr;
};
void setStatsProfileHooks(const SStatsProfileHooks& hooks);

// Zeroes the record (race start).
void clearVehicleStats(CVehicle* vehicle);
// One update of dt seconds (once per frame of the race loop).
void updateVehicleStats(CVehicle* vehicle, float dt);
int isOnGround(const CVehicle* vehicle);
int wheelsOnGround(const CVehicle* vehicle);
// Completed lap times over laps (their sum for one lap or none).
float getAverageLapTime(const CVehicle* vehicle);
// statsTime before the vehicle finished; the sum of its lap times after.
float getVehicleRaceTime(const CVehicle* vehicle);
float getFullBrakeShare(const CVehicle* vehicle);
float getFullThrottleShare(const CVehicle* vehicle);
float getAverageSpeed(const CVehicle* vehicle);
int getLapsRemaining(const CVehicle* vehicle);
float getLastLapTime(const CVehicle* vehicle);
// The split times of the current lap so far.
float getCurrentLapTime(const CVehicle* vehicle);

// The statistics' hooks, which do nothing: the scene loading calls the
// first, the start-up and shutdown sequences the second. How often each was
// called since start; they keep nothing else.
void statsLoadHook();
void resetStats();
struct SStatsHookCalls {
  int32_t load = 0, reset = 0;
};
extern SStatsHookCalls gStatsHookCalls;
