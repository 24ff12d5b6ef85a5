// The race set-up of the race object. This is its least form: the driver
// list and the grid are not built yet, so the situation's trucks race where
// the level placed them; vehicle 0 is the local player's, the others are
// computer driven.
#include "race/race.h"

#include "world/situation.h"
#include "world/visual_setup.h"

void CRace::setupTrucks() {
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& vehicle = gSituation.vehicles[i];
    if (vehicle.props && vehicle.props->staticName[0]) setupTruck(&vehicle);
    vehicle.localPlayer = i == 0 ? 0 : -1;
    vehicle.control = i == 0 ? 1 : 0;
    vehicle.finished = 0;
    vehicle.finishCameraTimer = 0.0f;
  }
}
