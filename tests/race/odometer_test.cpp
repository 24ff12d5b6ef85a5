// The profile's odometer keeps the small distance of every frame however
// many miles the truck has done.
#include <gtest/gtest.h>

#include <memory>

#include "race/one_profile.h"
#include "race/race.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "sim/vehicle_stats.h"
#include "support/temp_dir.h"

namespace {

TEST(Odometer, AFramesFewFeetCountOnAWellTravelledTruck) {
  TempDir dir;
  ScopedCurrentFolder inDir(dir.path());
  clearProfilesAndTrucks();
  gRace.init();
  gRace.setMileageFrozen(0);
  auto v = std::make_unique<CVehicle>();
  v->setDefaults();
  clearVehicleStats(v.get());
  v->localPlayer = 0;
  v->xm.gear = 4;  // first gear
  v->xm.gear_ratio[4] = 4.0f;
  v->simData->bvel = CVector(0.0f, 0.0f, 10.0f);  // 10 ft/s ahead
  raceStartTime = 1.0f;                           // the race runs

  const struct {
    double start;  // miles
    int frames;    // of 1/100 s: 0.1 ft each
  } cases[] = {{10.0, 100}, {3000.0, 100}, {250000.0, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    gRace.setMyOdometer(0, c.start);
    for (int i = 0; i < c.frames; ++i) updateVehicleStats(v.get(), 0.01f);
    EXPECT_NEAR(gRace.getMyOdometer(0) - c.start, c.frames * 0.1 / 5280.0, 1e-7);
  }
  raceStartTime = 0.0f;
  clearProfilesAndTrucks();
}

}  // namespace
