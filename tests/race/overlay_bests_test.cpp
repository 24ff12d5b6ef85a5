// The best-of searches over the race's drivers: one table of drivers made
// here, the vehicles' finished flags set beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "race/overlay.h"
#include "race/race.h"
#include "world/situation.h"

namespace {

using FindBest = void (*)(char*, int, float&);

// Ties a search to the driver field it ranks, so a test can fill that field and check the result
// without naming either.
struct SBestQuery {
  const char* what;
  FindBest find;
  float none;  // the value when nobody qualifies
  float SDriverInfo::*field;
};

// The order is part of the tests: expected[] below is matched to this table by position, and other
// tests pick rows by index (0, 1, 2, 3 and 5). A new row belongs at the end, with an entry added
// to expected[].
const SBestQuery kBestQueries[] = {
    {"total time", COverlay::findBestTotalTime, 0.0f, &SDriverInfo::raceTime},
    {"best lap", COverlay::findBestLapTime, 0.0f, &SDriverInfo::bestLap},
    {"average lap", COverlay::findBestAverageLapTime, 0.0f, &SDriverInfo::averageLap},
    {"hang time", COverlay::findLongestHangTime, -1.0f, &SDriverInfo::hangTime},
    {"jump", COverlay::findLongestJump, -1.0f, &SDriverInfo::jumpLength},
    {"top speed", COverlay::findTopSpeed, -1.0f, &SDriverInfo::topSpeed},
    {"average speed", COverlay::findBestAverageSpeed, -1.0f, &SDriverInfo::averageSpeed},
    {"brake", COverlay::findBrakeUsage, -1.0f, &SDriverInfo::fullBrakeShare},
    {"throttle", COverlay::findThrottleUsage, -1.0f, &SDriverInfo::fullThrottleShare},
    {"lap distance", COverlay::findLapDistance, -1.0f, &SDriverInfo::shortestLapDistance},
};

class OverlayBests : public ::testing::Test {
 protected:
  void SetUp() override { clear(4); }
  void TearDown() override { clear(0); }
  // Wipes all kMaxDrivers slots, not just the first count, because the race and situation are
  // globals and a leftover finished flag would add a candidate. Names count from 1, so slot 0 is
  // "Driver 1".
  static void clear(int count) {
    gRace.driverCount = count;
    for (int i = 0; i < kMaxDrivers; ++i) {
      std::memset(&gRace.drivers[i], 0, sizeof gRace.drivers[i]);
      std::snprintf(gRace.drivers[i].name, sizeof gRace.drivers[i].name, "Driver %d", i + 1);
      CSituation::vehicles[i].finished = 0;
    }
  }
  // Driver i with one value for every statistic.
  static void set(int i, float value, bool finished) {
    for (const SBestQuery& q : kBestQueries) gRace.drivers[i].*q.field = value;
    CSituation::vehicles[i].finished = finished ? 1 : 0;
  }
  static std::string run(const SBestQuery& q, float& value) {
    // The preset text shows up in the comparison if a search leaves the buffer unwritten.
    char name[32] = "unset";
    q.find(name, sizeof name, value);
    return name;
  }
};

TEST_F(OverlayBests, WithoutAFinisherEverySearchGivesDnf) {
  set(0, 12.5f, false);
  set(1, 7.0f, false);
  for (const SBestQuery& q : kBestQueries) {
    SCOPED_TRACE(q.what);
    // 99 differs from both none values (0 and -1), so the check passes only if the search writes
    // its result.
    float value = 99.0f;
    EXPECT_EQ(run(q, value), "DNF");
    EXPECT_EQ(value, q.none);
  }
}

TEST_F(OverlayBests, EachSearchNamesItsBestFinisher) {
  // Finishers 1 (value 20), 2 (10), 4 (30); driver 3 (5) did not finish.
  set(0, 20.0f, true);
  set(1, 10.0f, true);
  set(2, 5.0f, false);
  set(3, 30.0f, true);
  struct Expect {
    const char* name;
    float value;
  };
  // Smallest wins for the lap and total times, brake and lap distance; largest wins for the rest.
  // Average lap goes 20, then 10, then 5 from driver 3, who counts although unfinished because a
  // finisher is already held.
  const Expect expected[] = {{"Driver 2", 10.0f}, {"Driver 2", 10.0f}, {"Driver 3", 5.0f} /* average lap: below */,
                             {"Driver 4", 30.0f}, {"Driver 4", 30.0f}, {"Driver 4", 30.0f},
                             {"Driver 4", 30.0f}, {"Driver 2", 10.0f}, {"Driver 4", 30.0f},
                             {"Driver 2", 10.0f}};
  for (size_t i = 0; i < std::size(kBestQueries); ++i) {
    SCOPED_TRACE(kBestQueries[i].what);
    float value = 0.0f;
    EXPECT_EQ(run(kBestQueries[i], value), expected[i].name);
    EXPECT_EQ(value, expected[i].value);
  }
}

TEST_F(OverlayBests, AZeroTimeNeverWinsAndTiesKeepTheEarlierDriver) {
  set(0, 0.0f, true);
  set(1, 40.0f, true);
  set(2, 40.0f, true);
  // Slot 0's zero is passed over, slot 1's 40 is taken, and slot 2's equal 40 does not replace it.
  float value = 0.0f;
  EXPECT_EQ(run(kBestQueries[0], value), "Driver 2");
  EXPECT_EQ(value, 40.0f);
  EXPECT_EQ(run(kBestQueries[1], value), "Driver 2");
  // Equal top speeds: the earlier slot.
  gRace.drivers[0].topSpeed = 50.0f;
  gRace.drivers[1].topSpeed = 80.0f;
  gRace.drivers[2].topSpeed = 80.0f;
  EXPECT_EQ(run(kBestQueries[5], value), "Driver 2");
  EXPECT_EQ(value, 80.0f);
  // The largest-value searches take the first finisher whatever its value.
  gRace.driverCount = 1;
  // -3 lies below the -1 that means nobody qualified, so a search that merely compared against -1
  // would wrongly give DNF here.
  gRace.drivers[0].hangTime = -3.0f;
  EXPECT_EQ(run(kBestQueries[3], value), "Driver 1");
  EXPECT_EQ(value, -3.0f);
}

TEST_F(OverlayBests, AverageLapTakesAnUnfinishedDriversBetterValueOnceAFinisherIsHeld) {
  // An unfinished driver before any finisher is passed over.
  gRace.drivers[0].averageLap = 20.0f;
  gRace.drivers[1].averageLap = 50.0f;
  CSituation::vehicles[1].finished = 1;
  gRace.drivers[2].averageLap = 45.0f;  // not finished, smaller: replaces
  gRace.drivers[3].averageLap = 0.0f;   // zero: never
  // Traced: slot 0 is skipped, slot 1 is held with 50, slot 2 replaces it with 45, and slot 3's
  // zero is ignored.
  float value = 0.0f;
  EXPECT_EQ(run(kBestQueries[2], value), "Driver 3");
  EXPECT_EQ(value, 45.0f);
}

TEST_F(OverlayBests, ValuesThatAreNotNumbersNeverWinAndTheListIsBounded) {
  set(0, NAN, true);
  set(1, INFINITY, true);
  // Both drivers are finishers, so only their values can rule them out; a plain largest-value
  // comparison would let infinity win.
  for (const SBestQuery& q : kBestQueries) {
    SCOPED_TRACE(q.what);
    float value = 5.0f;
    EXPECT_EQ(run(q, value), "DNF");
    EXPECT_EQ(value, q.none);
  }
  set(2, 3.0f, true);
  gRace.driverCount = 1000;  // only the race's slots are read
  float value = 0.0f;
  EXPECT_EQ(run(kBestQueries[5], value), "Driver 3");
  // A short buffer is cut, not overrun.
  char name[4];
  // Four bytes hold three characters and the terminating zero.
  COverlay::findTopSpeed(name, sizeof name, value);
  EXPECT_STREQ(name, "Dri");
}

}  // namespace
