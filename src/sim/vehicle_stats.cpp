#include "sim/vehicle_stats.h"

#include <cmath>

#include "sim/simulation.h"
#include "sim/vehicle.h"

SVehicleStats gVehicleStats[kStatsVehicleSlots];

namespace {
SVehicleStats* statsOf(const CVehicle* vehicle) {
  if (!vehicle || vehicle->objectIndex < 0 || vehicle->objectIndex >= kStatsVehicleSlots) return nullptr;
  return &gVehicleStats[vehicle->objectIndex];
}
}  // namespace

void clearVehicleStats(const CVehicle* vehicle) {
  if (SVehicleStats* stats = statsOf(vehicle)) *stats = SVehicleStats{};
}

void updateVehicleStats(const CVehicle* vehicle, float dt) {
  SVehicleStats* stats = statsOf(vehicle);
  if (!stats || !isRaceStarted()) return;
  stats->timeDriven += dt;
  const float speed = vehicle->simData ? std::fabs(vehicle->simData->bvel.z) : 0.0f;
  if (speed > stats->topSpeed) stats->topSpeed = speed;
}
