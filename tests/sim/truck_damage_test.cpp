// The damage zones of a truck: the level an impact gives, levels that only
// rise, zones outside 1..12, and a missing vehicle.
#include "sim/truck_damage.h"

#include <gtest/gtest.h>

#include "sim/vehicle.h"

namespace {

using ::testing::ExitedWithCode;

TEST(TruckDamage, AnImpactRaisesItsZoneByTheStrengthThresholds) {
  struct Case {
    float strength;
    int level;
  };
  const Case cases[] = {{55000.0f, 0}, {55000.1f, 1}, {80000.0f, 1}, {80000.5f, 2}, {110000.0f, 2}, {110001.0f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    CVehicle truck;
    applyTruckDamage(&truck, 5, c.strength);
    EXPECT_EQ(getZoneDamage(truck.damageCode, 5), c.level);
    EXPECT_EQ(truck.damageCode & ~(3u << 8), 0u) << "only zone 5";
  }
}

TEST(TruckDamage, LevelsOnlyRiseAndZonesOutsideTheBodyAreIgnored) {
  CVehicle truck;
  applyTruckDamage(&truck, 12, 90000.0f);
  EXPECT_EQ(getZoneDamage(truck.damageCode, 12), 2);
  applyTruckDamage(&truck, 12, 60000.0f);
  EXPECT_EQ(getZoneDamage(truck.damageCode, 12), 2) << "a weaker impact changes nothing";
  applyTruckDamage(&truck, 12, 200000.0f);
  EXPECT_EQ(getZoneDamage(truck.damageCode, 12), 3);
  const uint32_t code = truck.damageCode;
  applyTruckDamage(&truck, 0, 200000.0f);
  applyTruckDamage(&truck, 13, 200000.0f);
  EXPECT_EQ(truck.damageCode, code);
  EXPECT_EQ(truck.damageCode >> 24, 0u);
  EXPECT_EQ(getZoneDamage(code, 13), 0);
}

TEST(TruckDamageDeathTest, AMissingVehicleIsFatal) {
  EXPECT_EXIT(applyTruckDamage(nullptr, 1, 1e6f), ExitedWithCode(1), "Null vehicle pointer!");
}

}  // namespace
