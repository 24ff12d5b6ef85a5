/*
 * Drives the vehicle statistics one update at a time and checks the totals and the getters that
 * read them. The fixture gives each test a default vehicle with cleared statistics, its wheels on
 * the ground and a started race. The lap count, mileage freeze and odometer come from hooks that
 * read and write two namespace variables. Start time and hooks are global state, so TearDown puts
 * both back for the tests that follow.
 */
#include "sim/vehicle_stats.h"

#include <gtest/gtest.h>

#include <memory>

#include "sim/simulation.h"
#include "sim/vehicle.h"

namespace {

// The hook lambdas capture nothing, so the values they serve live at namespace scope and SetUp
// must reset them.
double gOdometer = 0.0;
int gFrozen = 0;

class VehicleStats : public ::testing::Test {
 protected:
  void SetUp() override {
    v = std::make_unique<CVehicle>();
    v->setDefaults();
    clearVehicleStats(v.get());
    raceStartTime = 1.0f;  // the race runs
    gOdometer = 0.0f;
    gFrozen = 0;
    SStatsProfileHooks hooks;
    hooks.lapCount = []() { return 5; };
    hooks.mileageFrozen = []() { return gFrozen; };
    hooks.getOdometer = [](int) { return gOdometer; };
    hooks.setOdometer = [](int, double miles) { gOdometer = miles; };
    setStatsProfileHooks(hooks);
    ground(true);
  }
  void TearDown() override {
    raceStartTime = 0.0f;
    setStatsProfileHooks({});
  }
  void ground(bool on) {
    for (tireStruct& t : v->wheels()) t.on_gnd = on ? 1 : 0;
  }
  void speed(float forward) { v->simData->bvel = CVector(0.0f, 0.0f, forward); }
  // Seconds of flight in steps of 0.1 s moving x feet, then a landing step.
  void fly(float seconds, float feet) {
    ground(false);
    // Adding 0.5 rounds to the nearest step, so 2 s gives 20 steps and 120 ft becomes 6 ft a step.
    // Each update runs before its move: the first one sees the take-off point, and the full
    // distance is visible only to the landing update.
    const int steps = int(seconds * 10.0f + 0.5f);
    for (int i = 0; i < steps; ++i) {
      updateVehicleStats(v.get(), 0.1f);
      v->wPos.x += feet / float(steps);
    }
    ground(true);
    updateVehicleStats(v.get(), 0.1f);
  }
  std::unique_ptr<CVehicle> v;
};

TEST_F(VehicleStats, NothingBeforeTheStart) {
  raceStartTime = 0.0f;
  speed(50.0f);
  updateVehicleStats(v.get(), 1.0f);
  EXPECT_EQ(v->stats.sampleCount, 0.0f);
  EXPECT_EQ(v->stats.distance, 0.0f);
  // With no samples gathered the averages must come back as 0, not as a division by zero.
  EXPECT_EQ(getFullThrottleShare(v.get()), 0.0f);
  EXPECT_EQ(getAverageSpeed(v.get()), 0.0f);
}

TEST_F(VehicleStats, AirTimeAndJumps) {
  v->wPos = CVector(0.0f, 10.0f, 0.0f);
  fly(2.0f, 120.0f);
  EXPECT_NEAR(v->stats.longestAirTime, 2.0f, 1e-4f);
  EXPECT_NEAR(v->stats.longestJump, 120.0f, 1e-3f);
  // The two records are independent: this flight is shorter in time but longer in distance, so
  // only the jump changes.
  fly(1.0f, 200.0f);
  EXPECT_NEAR(v->stats.longestAirTime, 2.0f, 1e-4f);  // the longer flight stays
  EXPECT_NEAR(v->stats.longestJump, 200.0f, 1e-3f);
  // A "jump" of 5000 ft is a teleport: not counted.
  fly(0.5f, 5000.0f);
  EXPECT_NEAR(v->stats.longestJump, 200.0f, 1e-3f);
  // A fall after the helicopter key counts nothing.
  v->stats.justReset = 1;
  fly(3.0f, 300.0f);
  EXPECT_NEAR(v->stats.longestAirTime, 2.0f, 1e-4f);
  EXPECT_NEAR(v->stats.longestJump, 200.0f, 1e-3f);
  EXPECT_EQ(v->stats.justReset, 0);  // cleared on the ground
}

TEST_F(VehicleStats, SpeedDistanceAndPedals) {
  speed(-20.0f);  // reversing
  v->eng.Throttle = 0.95f;
  v->raxle.brake_pct = 0.92f;
  updateVehicleStats(v.get(), 0.5f);
  EXPECT_EQ(v->stats.topSpeed, 0.0f);
  // Distance grows by the size of the speed, 20 x 0.5 = 10 ft even in reverse, while top speed
  // takes forward motion only.
  EXPECT_FLOAT_EQ(v->stats.distance, 10.0f);
  speed(40.0f);
  v->eng.Throttle = 0.5f;
  v->raxle.brake_pct = 0.0f;
  updateVehicleStats(v.get(), 0.5f);
  EXPECT_EQ(v->stats.topSpeed, 40.0f);
  EXPECT_FLOAT_EQ(v->stats.distance, 30.0f);
  EXPECT_FLOAT_EQ(getAverageSpeed(v.get()), 30.0f);
  // Pedals at 0.95 and 0.92 count as fully pressed and 0.5 does not, so one of two samples gives
  // 0.5.
  EXPECT_FLOAT_EQ(getFullThrottleShare(v.get()), 0.5f);
  EXPECT_FLOAT_EQ(getFullBrakeShare(v.get()), 0.5f);
}

TEST_F(VehicleStats, OdometerByGearAndFreeze) {
  v->localPlayer = 0;
  // 52.8 ft/s for one second is 52.8 / 5280 = 0.01 mile. Only a gear with a positive ratio adds
  // it, and the freeze flag stops even that.
  speed(52.8f);
  struct Case {
    int gear;
    float ratio;
    int frozen;
    float miles;  // added by one second
  };
  const Case cases[] = {{4, 4.0f, 0, 0.01f}, {3, 0.0f, 0, 0.0f}, {2, -2.2f, 0, 0.0f}, {1, 0.0f, 0, 0.0f},
                        {5, 2.0f, 1, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gear);
    gOdometer = 0.0f;
    gFrozen = c.frozen;
    v->xm.gear = c.gear;
    v->xm.gear_ratio[c.gear] = c.ratio;
    updateVehicleStats(v.get(), 1.0f);
    EXPECT_NEAR(gOdometer, c.miles, 1e-6f);
  }
  // Only the local player's truck counts.
  v->localPlayer = -1;
  gOdometer = 0.0f;
  gFrozen = 0;
  // Gear 4 still has its ratio of 4 from the first case, so only the player index can keep the
  // odometer at zero.
  v->xm.gear = 4;
  updateVehicleStats(v.get(), 1.0f);
  EXPECT_EQ(gOdometer, 0.0f);
}

TEST_F(VehicleStats, Laps) {
  struct Case {
    int laps;
    float times[3];
    float average;
  };
  const Case cases[] = {{3, {60, 62, 64}, 62.0f}, {1, {60, 0, 0}, 60.0f}, {0, {0, 0, 0}, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.laps);
    v->laps = c.laps;
    for (int i = 0; i < 3; ++i) v->lapTimes[i] = c.times[i];
    EXPECT_FLOAT_EQ(getAverageLapTime(v.get()), c.average);
    EXPECT_EQ(getLapsRemaining(v.get()), 5 - c.laps);
    EXPECT_EQ(getLastLapTime(v.get()), c.laps ? c.times[c.laps - 1] : 0.0f);
  }
  // The distance at the first completed lap, kept after the finish.
  v->laps = 0;
  clearVehicleStats(v.get());
  speed(10.0f);
  updateVehicleStats(v.get(), 1.0f);
  // The step that first sees the completed lap stores the distance gathered before it: 10 ft, not
  // 20.
  v->laps = 1;
  updateVehicleStats(v.get(), 1.0f);
  EXPECT_FLOAT_EQ(v->stats.firstLapDistance, 10.0f);
  updateVehicleStats(v.get(), 1.0f);
  EXPECT_FLOAT_EQ(v->stats.firstLapDistance, 10.0f);
  // Finished: the race time is the lap times' sum, and nothing else is gathered.
  v->finished = 1;
  v->lapTimes[0] = 70.0f;
  const float distance = v->stats.distance;
  updateVehicleStats(v.get(), 1.0f);
  EXPECT_EQ(v->stats.distance, distance);
  EXPECT_EQ(getVehicleRaceTime(v.get()), 70.0f);
  // The current lap's split times.
  v->laps = 1;
  // The next checkpoint's index is also the number of splits passed, so 10 + 12 counts and the 99
  // beyond it does not.
  v->nextcheckpoint = 2;
  v->checkpointTimes[1][0] = 10.0f, v->checkpointTimes[1][1] = 12.0f, v->checkpointTimes[1][2] = 99.0f;
  EXPECT_FLOAT_EQ(getCurrentLapTime(v.get()), 22.0f);
}

}  // namespace
