// The vehicle slots in the suites of the simulation and above: every slot
// made as the simulation built it, for CleanSituation.
#pragma once

#include "sim/vehicle.h"
#include "world/situation.h"
#include "world/world_test_support.h"

inline void renewVehicleSlotsAsBuilt() {
  static const CVehicle fresh;
  for (CVehicle& v : gSituation.vehicles) copyVehicle(&v, &fresh, 0);
}
