// The display's wheel records (CSituation::wheelRecordUpdate, the scene's).
#include <gtest/gtest.h>

#include "sim/vehicle.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// Checks that one update either moves a wheel record's second display entry into the first or
// resets the first to a default vector, depending on three conditions.
class WheelRecords : public ::testing::Test {
 protected:
  // The test sets this global directly, so it is cleared before another test runs.
  ~WheelRecords() override { gWorldActive = 0; }
  CleanSituation clean;
};

TEST_F(WheelRecords, KeepTheirContactWhileTheWorldRuns) {
  gSituation.vehicleCount = 1;
  gPlayerVehicle = &gSituation.vehicles[0];
  struct Case {
    float heli;
    int inUse;
    int active;
    bool kept;
  };
  // Each later row changes one condition from the first, so a failure singles out that condition.
  const Case cases[] = {{0, 1, 1, true}, {2.5f, 1, 1, false}, {0, 0, 1, false}, {0, 1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heli << " " << c.inUse << " " << c.active);
    SWheelRecord record;
    // Distinct values tell a shift, (2, 2, 2), from an untouched entry, (1, 1, 1).
    record.display[0] = CVector(1, 1, 1);
    record.display[1] = CVector(2, 2, 2);
    record.inUse = c.inUse;
    gPlayerVehicle->heliTimer = c.heli;
    gWorldActive = c.active;
    CSituation::wheelRecordUpdate(&gSituation.vehicles[0], &record);
    EXPECT_EQ(record.display[0], c.kept ? CVector(2, 2, 2) : CVector());
  }
}

}  // namespace
