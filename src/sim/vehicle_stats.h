// Vehicle statistics gathered during a race. This is their least form: the
// driven time and top speed of each vehicle slot; the full statistics come
// with their issue.
#pragma once

#include <cstdint>

class CVehicle;

constexpr int kStatsVehicleSlots = 10;

struct SVehicleStats {
  float timeDriven = 0.0f;  // seconds since the start
  float topSpeed = 0.0f;    // ft/s
};

extern SVehicleStats gVehicleStats[kStatsVehicleSlots];  // by vehicle number

// Clears the vehicle's record (race start).
void clearVehicleStats(const CVehicle* vehicle);
// Once per frame: nothing is gathered before the race has started.
void updateVehicleStats(const CVehicle* vehicle, float dt);
