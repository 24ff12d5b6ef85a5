// Race progress: a truck driven through three gates (split, lap and total
// times, the second lap, race types), the network's step through a gate, the
// standings with ties, bonus laps, numbers from files outside the tables, and
// the course: re-placing a truck that left it, moving on at an end line, the
// time estimate and the computer drivers' speed.
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "sim/race_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "collide_test_support.h"
#include "world/ai_course.h"
#include "world/course.h"
#include "sim/sim_hooks.h"
#include "sim_test_support.h"
#include "support/math_expect.h"

namespace {

constexpr float kProgressStep = 0.05f;
constexpr float kSpeed = 50.0f;

class RaceProgress : public SimScene {
 protected:
  RaceProgress() {
    raceType = 2;
    lapCount = 3;
    gSimTimeScale = 1.0f;  // the race clock then runs at the sub-step
    gSimList.dt = kProgressStep;
    CCourse::clear();
    gAICourses.courseCount = 0;
  }
  ~RaceProgress() override {
    lapCount = 3;
    CCourse::clear();
    gAICourses.courseCount = 0;
  }

  // Three gates across +z at 1100, 1200, 1300: 20 ft wide, 10 high, 2 deep
  // as placed; the widened copies three times as wide and twice as high.
  static void placeGates() {
    checkpointCount = 3;
    for (int i = 0; i < 3; ++i) {
      for (CCheckpoint* gate : {&gSituation.checkpoints[i], &gSituation.wideCheckpoints[i]}) {
        const float widen = gate == &gSituation.checkpoints[i] ? 1.0f : 3.0f;
        const CVector lo(-10 * widen, -5 * (widen > 1 ? 2.0f : 1.0f), -1), hi(-lo.x, -lo.y, 1);
        gate->wPos = CVector(1000, 101, 1100 + 100.0f * float(i));
        gate->orientation = CMatrix();
        gate->props->scrapePoints = gate->props->scrape;
        setBoxCorners(gate->props->scrapePoints, lo, hi);
        gate->props->boundRadius = reachOf(lo, hi);
      }
    }
  }

  CVehicle& driver(int slot, float z) {
    CVehicle& truck = addTruck(slot, CVector(1000 + 40.0f * float(slot), 101, z), 100.0f);
    truck.simData->wvel = truck.simData->bvel = CVector(0, 0, kSpeed);
    return truck;
  }

  // Sub-steps of race progress with the truck moved on by its speed before each.
  static void drive(CVehicle& truck, int steps) {
    for (int k = 0; k < steps; ++k) {
      updateRaceProgress(gSimList);
      truck.wPos.z += kSpeed * kProgressStep;
    }
  }
};

TEST_F(RaceProgress, ALapThroughThreeGatesRecordsItsSplitsBackDatedToTheCrossings) {
  placeGates();
  CVehicle& truck = driver(0, 1000);
  listOnly({&truck});
  // The truck's front (6 ft ahead) meets the gates' back faces (1099, 1199,
  // 1299) at 1.86 s, 3.86 s and 5.86 s.
  drive(truck, 80);  // 4 s: through two gates
  EXPECT_EQ(truck.nextcheckpoint, 2);
  EXPECT_EQ(truck.raceCheckpoint, 2);
  EXPECT_EQ(truck.staged, 2);
  EXPECT_NEAR(truck.checkpointTimes[0][0], 1.86f, 1e-3f);
  EXPECT_NEAR(truck.checkpointTimes[0][1], 2.0f, 1e-3f);
  EXPECT_EQ(truck.laps, 0);
  drive(truck, 45);  // to 6.25 s
  EXPECT_EQ(truck.laps, 1);
  EXPECT_EQ(truck.nextcheckpoint, 0);
  EXPECT_EQ(truck.raceCheckpoint, 3);
  EXPECT_NEAR(truck.checkpointTimes[0][2], 2.0f, 1e-3f);
  EXPECT_NEAR(truck.lapTimes[0], 5.86f, 2e-3f);
  EXPECT_NEAR(truck.totalracetime, 5.86f, 2e-3f);
  EXPECT_FLOAT_EQ(truck.fastestLap, truck.lapTimes[0]);
  EXPECT_NEAR(racetime, 125 * kProgressStep, 1e-4f);

  // The second lap from the start line again: its splits count from the
  // end of the first.
  truck.wPos.z = 1000;
  drive(truck, 125);
  EXPECT_EQ(truck.laps, 2);
  EXPECT_NEAR(truck.checkpointTimes[1][0], 6.25f - 5.86f + 1.86f, 2e-3f);
  EXPECT_NEAR(truck.lapTimes[1], 6.25f, 2e-3f);
  EXPECT_NEAR(truck.totalracetime, 6.25f + 5.86f, 3e-3f);
  EXPECT_NEAR(truck.fastestLap, 5.86f, 2e-3f);  // the first stays the fastest
  EXPECT_EQ(truck.staged, 6);
}

TEST_F(RaceProgress, RaceTypesDecideTheGatesAndTheClock) {
  struct Case {
    int type;
    float startTime;
    bool narrowGateMissed;  // the truck passes outside the gate as placed, inside the widened one
    bool counted;
    float split;
  };
  const Case cases[] = {
      {2, 1.0f, false, true, 1.86f - 1.0f},  // timed from the race start
      {1, 1.0f, false, true, 1.86f},         // timed from the situation's start
      {2, 0.0f, true, false, 0.0f},          // must pass the gate as placed too
      {1, 0.0f, true, false, 0.0f},          // only the gates as placed
      {4, 0.0f, false, false, 0.0f},         // scored: no gates
      {5, 0.0f, false, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.narrowGateMissed);
    CleanSituation::clear();
    resetState();
    gSimTimeScale = 1.0f;
    gSimList.dt = kProgressStep;
    raceType = c.type;
    raceStartTime = c.startTime;
    placeGates();
    CVehicle& truck = driver(0, 1000);
    if (c.narrowGateMissed) truck.wPos.x = 1000 + 15;  // beside the placed gate, within the wide one
    listOnly({&truck});
    drive(truck, 40);
    EXPECT_EQ(truck.nextcheckpoint, c.counted ? 1 : 0);
    EXPECT_NEAR(truck.checkpointTimes[0][0], c.split, 1e-3f);
  }
}

TEST_F(RaceProgress, NothingIsTimedWhileAReplayPlaysUnderTheVcr) {
  placeGates();
  CVehicle& truck = driver(0, 1000);
  listOnly({&truck});
  gVcrPlayback = 1;
  drive(truck, 40);
  EXPECT_EQ(truck.nextcheckpoint, 0);
  EXPECT_EQ(truck.staged, 0);
}

// A truck another machine drives is stepped through its next gate when the
// network says so: the split is what the race clock gives now, less the lap's
// earlier splits and the laps already done, and never below 0 (a step that
// comes before the start, or behind the times this machine already took).
TEST_F(RaceProgress, ANetworkStepTakesItsSplitFromTheClockAndNeverBelowZero) {
  placeGates();
  struct Case {
    const char* what;
    int type;
    float clock, start;
    int laps, next;
    float earlier, total;  // the lap's split before this gate, the laps done
    float split;
  };
  const Case cases[] = {
      {"the first gate, 6 s after the start", 2, 10, 4, 0, 0, 0, 0, 6},
      {"the second gate, 5 s of it taken", 2, 10, 4, 0, 1, 5, 0, 1},
      {"the second lap, 4 s of it done", 2, 10, 4, 1, 0, 0, 4, 2},
      {"a staged race counts from 0", 1, 10, 4, 0, 0, 0, 0, 10},
      {"before the start", 2, 3, 4, 0, 0, 0, 0, 0},
      {"behind the lap's earlier split", 2, 10, 4, 0, 1, 8, 0, 0},
      {"behind the laps already done", 2, 10, 4, 1, 0, 0, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVehicle& truck = driver(0, 1000);
    raceType = c.type;
    racetime = c.clock;
    raceStartTime = c.start;
    truck.laps = c.laps;
    truck.nextcheckpoint = c.next;
    truck.totalracetime = c.total;
    for (float* lap : truck.checkpointTimes) std::fill(lap, lap + kMaxLapCheckpoints, 0.0f);
    if (c.next > 0) truck.checkpointTimes[c.laps][0] = c.earlier;
    stepCheckpointNow(&truck);
    EXPECT_FLOAT_EQ(truck.checkpointTimes[c.laps][c.next], c.split);
    EXPECT_EQ(truck.nextcheckpoint, c.next + 1);
  }
}

TEST_F(RaceProgress, ATruckThatHasDoneTheLapsTestsNoMoreGates) {
  placeGates();
  CVehicle& truck = driver(0, 1000);
  truck.laps = 3;
  listOnly({&truck});
  drive(truck, 40);
  EXPECT_EQ(truck.nextcheckpoint, 0);
  EXPECT_EQ(truck.staged, 0);
}

// Gates are tested while a truck's laps differ from the race's lap count, so
// a truck credited with more laps than the race has (a lap count lowered under
// it, laps from the network) still has its gates timed.
TEST_F(RaceProgress, ATruckWithMoreLapsThanTheRaceStillHasItsGatesTimed) {
  placeGates();
  CVehicle& truck = driver(0, 1000);
  truck.laps = 4;
  listOnly({&truck});
  drive(truck, 40);  // 2 s: through the first gate at 1.86 s
  EXPECT_EQ(truck.nextcheckpoint, 1);
  EXPECT_EQ(truck.staged, 1);
  EXPECT_NEAR(truck.checkpointTimes[4][0], 1.86f, 1e-3f);
}

TEST_F(RaceProgress, NumbersFromFilesOutsideTheTablesRecordNoTime) {
  placeGates();
  struct Case {
    const char* what;
    int laps, nextcheckpoint, gates;
    int nextAfter, lapsAfter;
  };
  const Case cases[] = {
      {"a checkpoint past the gates", 0, 40, 3, 40, 0},  // no gate to test
      {"a negative checkpoint", 0, -2, 3, -2, 0},
      {"a lap past the tables", 25, 0, 3, 1, 25},       // counted, not timed
      {"a negative lap", -1, 0, 3, 1, -1},
      {"no gates", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lapCount = 30;
    checkpointCount = c.gates;
    CVehicle& truck = driver(0, 1000);
    truck.laps = c.laps;
    truck.nextcheckpoint = c.nextcheckpoint;
    listOnly({&truck});
    drive(truck, 40);
    EXPECT_EQ(truck.nextcheckpoint, c.nextAfter);
    EXPECT_EQ(truck.laps, c.lapsAfter);
    for (const auto& lap : truck.checkpointTimes)
      for (float split : lap) EXPECT_EQ(split, 0.0f);
  }
  // Advancing from a checkpoint number past the lap's last completes the lap.
  checkpointCount = 3;
  CVehicle& truck = driver(0, 1000);
  truck.nextcheckpoint = 7;
  advanceCheckpoint(&truck);
  EXPECT_EQ(truck.nextcheckpoint, 0);
  EXPECT_EQ(truck.laps, 1);
}

// ---------------------------------------------------------------- standings

struct SStanding {
  int laps, progress, segments;
  float fraction, total, score;
};

void setStanding(CVehicle& v, const SStanding& s) {
  v.laps = s.laps;
  v.raceCheckpoint = s.progress;
  v.segments = s.segments;
  v.segmentFraction = s.fraction;
  v.totalracetime = s.total;
  v.lapTimes[0] = s.score;
}

TEST_F(RaceProgress, StandingsOrderByLapsProgressAndFractionAndKeepTiesInOrder) {
  struct Case {
    const char* what;
    int type;
    SStanding a, b, c;
    int positions[3];
  };
  const Case cases[] = {
      {"more laps first", 2, {1, 3, 5, 0.1f, 0, 0}, {2, 6, 9, 0.1f, 0, 0}, {0, 2, 3, 0.9f, 0, 0}, {2, 1, 3}},
      {"then progress", 2, {1, 4, 5, 0, 0, 0}, {1, 5, 5, 0, 0, 0}, {1, 3, 9, 0, 0, 0}, {2, 1, 3}},
      {"then course points", 2, {1, 4, 5, 0, 0, 0}, {1, 4, 7, 0, 0, 0}, {1, 4, 6, 0, 0, 0}, {3, 1, 2}},
      {"then the fraction", 2, {1, 4, 5, 0.3f, 0, 0}, {1, 4, 5, 0.7f, 0, 0}, {1, 4, 5, 0.5f, 0, 0}, {3, 1, 2}},
      {"ties keep the situation's order", 2, {1, 4, 5, 0.5f, 0, 0}, {1, 4, 5, 0.5f, 0, 0}, {1, 4, 5, 0.5f, 0, 0},
       {1, 2, 3}},
      {"finished: the shorter total", 2, {3, 9, 30, 0, 100, 0}, {3, 7, 20, 0, 90, 0}, {2, 8, 25, 0, 0, 0}, {2, 1, 3}},
      {"finished with equal totals", 2, {3, 9, 30, 0, 90, 0}, {3, 7, 20, 0, 90, 0}, {3, 9, 31, 0, 80, 0}, {2, 3, 1}},
      {"king of the hill: by score", 4, {3, 9, 30, 0, 0, 10}, {0, 0, 0, 0, 0, 40}, {1, 1, 1, 0, 0, 25}, {3, 1, 2}},
      {"bomb tag: equal scores in order", 5, {0, 0, 0, 0, 0, 5}, {9, 9, 9, 0, 0, 5}, {0, 0, 0, 0, 0, 7}, {2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    raceType = c.type;
    lapCount = 3;
    CVehicle* trucks[3] = {&driver(0, 1000), &driver(1, 1000), &driver(2, 1000)};
    setStanding(*trucks[0], c.a);
    setStanding(*trucks[1], c.b);
    setStanding(*trucks[2], c.c);
    updateStandings();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(trucks[i]->place, c.positions[i]) << i;
  }
}

TEST_F(RaceProgress, ALeaderWhoKeepsTheLeadForAWholeLapEarnsABonusLap) {
  checkpointCount = 1;  // every gate completes a lap
  CVehicle& a = driver(0, 1000);
  CVehicle& b = driver(1, 1000);
  bonusLapFlag = 1;  // set by the race start
  a.raceCheckpoint = 1;
  updateStandings();
  ASSERT_EQ(a.place, 1);
  advanceCheckpoint(&a);  // the leader's lap since the start
  EXPECT_EQ(a.bonusLaps, 1);
  EXPECT_EQ(bonusLapFlag, 1);
  advanceCheckpoint(&a);  // and again
  EXPECT_EQ(a.bonusLaps, 2);

  // b takes the lead: the bonus lap is over; b's next lap only starts one.
  b.laps = 3;
  updateStandings();
  EXPECT_EQ(b.place, 1);
  EXPECT_EQ(bonusLapFlag, 0);
  advanceCheckpoint(&b);
  EXPECT_EQ(b.bonusLaps, 0);
  EXPECT_EQ(bonusLapFlag, 1);
  updateStandings();
  advanceCheckpoint(&b);
  EXPECT_EQ(b.bonusLaps, 1);
  // A lap by a truck that does not lead changes nothing.
  advanceCheckpoint(&a);
  EXPECT_EQ(a.bonusLaps, 2);
}

TEST_F(RaceProgress, EveryCompletedLapIsReportedToTheRace) {
  // The race posts the finish (race_hooks.h); here a recorder stands in for it.
  static std::vector<std::pair<CVehicle*, int>> reported;
  reported.clear();
  SSimRaceHooks hooks;
  hooks.lapCompleted = [](CVehicle* vehicle) { reported.emplace_back(vehicle, vehicle->laps); };
  setSimRaceHooks(hooks);
  checkpointCount = 1;
  lapCount = 2;
  CVehicle& a = driver(0, 1000);
  advanceCheckpoint(&a);
  advanceCheckpoint(&a);
  setSimRaceHooks(SSimRaceHooks{});
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], std::make_pair(&a, 1));
  EXPECT_EQ(reported[1], std::make_pair(&a, 2));
}

// ---------------------------------------------------------------- the course

// A square loop of four 300-ft straights joined by arcs of radius 50:
// 1 up x = 0, 2 the arc round (50, 350), 3 along z = 400, 4 round (350, 350),
// 5 down x = 400, 6 round (350, 50), 7 along z = 0, 8 round (50, 50), the last.
// The computer drivers' course has a point at each corner.
class CourseProgress : public RaceProgress {
 protected:
  CourseProgress() {
    courseStruct& c = CCourse::courses[0];
    c.c1Count = 8;
    const float y = kFlatHeight;
    straight(c.records[1], CVector(0, y, 50), CVector(0, y, 350));
    arc(c.records[2], CVector(50, y, 350), -kPi / 2, 0);
    straight(c.records[3], CVector(50, y, 400), CVector(350, y, 400));
    arc(c.records[4], CVector(350, y, 350), 0, kPi / 2);
    straight(c.records[5], CVector(400, y, 350), CVector(400, y, 50));
    arc(c.records[6], CVector(350, y, 50), kPi / 2, kPi);
    straight(c.records[7], CVector(350, y, 0), CVector(50, y, 0));
    arc(c.records[8], CVector(50, y, 50), kPi, 3 * kPi / 2);
    c.records[8].lastentry = 1;
    CCourse::courseCount = 1;
    CAICourse& ai = gAICourses.courses[0];
    ai.pointCount = 4;
    ai.points[0].position = CVector(15, y, 385);
    ai.points[1].position = CVector(385, y, 385);
    ai.points[2].position = CVector(385, y, 15);
    ai.points[3].position = CVector(15, y, 15);
    gAICourses.courseCount = 1;
  }
  static void straight(course& r, const CVector& from, const CVector& to) {
    r = course{};
    r.ctype = 1;
    r.cstart = from;
    r.cend = to;
    r.cdec_point = 20.0f;
    r.cspeed = 30.0f;
  }
  static void arc(course& r, const CVector& centre, float from, float to) {
    r = course{};
    r.ctype = 2;
    r.cstart = centre;
    r.cend = CVector(from, to, 50.0f);
    r.cdec_point = 10.0f;
    r.cspeed = 20.0f;
  }
  CVehicle& truckAt(float x, float z) {
    CVehicle& truck = driver(0, z);
    truck.wPos = CVector(x, kFlatHeight, z);
    truck.ap.cnumber = 1;
    CCourse::selectForVehicle(&truck);
    return truck;
  }
};

TEST_F(CourseProgress, ATruckFarFromItsCoursePointIsPlacedAtTheNearestPointOfTheDriversCourse) {
  // 380 ft beside the first straight, near the third corner: the drivers'
  // point 3 (number 3) gives course point 6, the arc, along which the truck is
  // 0.45 of the way (its front 6 ft further).
  CVehicle& truck = truckAt(380, 30);
  truck.segments = 10;
  syncCoursePosition(&truck);
  EXPECT_EQ(truck.ap.cnumber, 6);
  EXPECT_EQ(truck.segments, 15);
  EXPECT_EQ(truck.ap.courseToFollow, 0);
  const float a = kPi - std::atan2(30.0f, -20.0f);  // from the truck's heading to the arc's end
  EXPECT_NEAR(truck.segmentFraction, 1.0f - (a * 50.0f - 6.0f) / (kPi / 2 * 50.0f), 1e-4f);

  // Near its course point nothing changes.
  truck.wPos = CVector(100, kFlatHeight, 60);  // 100 ft beside straight 7
  truck.ap.cnumber = 7;
  syncCoursePosition(&truck);
  EXPECT_EQ(truck.ap.cnumber, 7);
  EXPECT_EQ(truck.segments, 15);

  // Not with race type 1, nor without the drivers' course.
  truck.wPos = CVector(380, kFlatHeight, 30);
  truck.ap.cnumber = 1;
  raceType = 1;
  syncCoursePosition(&truck);
  EXPECT_EQ(truck.ap.cnumber, 1);
  raceType = 2;
  gAICourses.courseCount = 0;
  syncCoursePosition(&truck);
  EXPECT_EQ(truck.ap.cnumber, 1);
}

TEST_F(CourseProgress, PastTheNearestPointTheNextCoursePointIsTaken) {
  // Beyond the end of the third corner's arc: the fraction is above 1.
  CVehicle& truck = truckAt(330, 30);
  syncCoursePosition(&truck);
  EXPECT_EQ(truck.ap.cnumber, 7);
  EXPECT_EQ(truck.segments, 6);
}

TEST_F(CourseProgress, ATruckMovesOnWithinTheEndDistanceOfTheEndLine) {
  struct Case {
    const char* what;
    int from;
    CVector at;
    bool reversed;
    int to;
  };
  const Case cases[] = {
      {"15 ft short of a straight's end line", 1, {0, 0, 335}, false, 2},
      {"30 ft short of it", 1, {0, 0, 320}, false, 1},
      {"5 ft beside an arc's end line", 2, {45, 0, 380}, false, 3},
      {"an arc's end line behind the centre", 2, {45, 0, 340}, false, 2},
      {"the last point back to the first", 8, {20, 0, 45}, false, 1},
      {"a reversed course runs down", 1, {0, 0, 65}, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    courseStruct& course0 = CCourse::courses[0];
    course0.course_direction = c.reversed ? 1 : 0;
    CVehicle& truck = truckAt(c.at.x, c.at.z);
    truck.ap.cnumber = c.from;
    truck.ap.course_control = 5;
    truck.segments = 3;
    advanceCoursePoint(&truck);
    EXPECT_EQ(truck.ap.cnumber, c.to);
    EXPECT_EQ(truck.segments, c.to != c.from ? 4 : 3);
    EXPECT_EQ(truck.ap.course_control, c.to != c.from ? 0 : 5);
    course0.course_direction = 0;
  }
}

TEST_F(CourseProgress, TheTimeEstimateAcceleratesThenBrakesToTheTargetSpeed) {
  // 100 ft (less the end distance of 20) to the end of straight 1 at 20 ft/s,
  // 10 ft/s² up and 20 down to 30 ft/s at the end.
  CVehicle& truck = truckAt(0, 350 - 120);
  truck.wPos.y = 500;  // measured on the ground under the truck
  for (tireStruct& t : truck.wheels()) t.gvel = CVector(0, 0, 20);
  truck.aiAccel = 10;
  truck.aiDecel = 20;
  const float x = (2 * 20 * 100.0f + 900 - 400) / (2 * 30.0f);
  const float vp = std::sqrt(2 * 10 * x + 400);
  EXPECT_NEAR(timeToCoursePointEnd(&truck), (vp - 20) / 10 + (vp - 30) / 20, 1e-4f);
  // Braking slower than 0.1 is taken as 0.1 and kept.
  truck.aiDecel = 0.05f;
  timeToCoursePointEnd(&truck);
  EXPECT_FLOAT_EQ(truck.aiDecel, 0.1f);
  // On an arc: the angle left times the radius over the speed.
  truck.ap.cnumber = 2;
  truck.wPos = CVector(50 - 50, kFlatHeight, 350);  // at the arc's start
  EXPECT_NEAR(timeToCoursePointEnd(&truck), (kPi / 2) * 50 / 20, 1e-4f);
  for (tireStruct& t : truck.wheels()) t.gvel = CVector(0, 0, -3);
  EXPECT_NEAR(timeToCoursePointEnd(&truck), (kPi / 2) * 50 / 0.1f, 1e-1f);
}

TEST_F(CourseProgress, TheTwoLeadingComputerDriversEaseOffWhileThePlayerTrails) {
  struct Case {
    int level, position, playerPosition;
    float speed;
    float factor;
  };
  const Case cases[] = {
      {1, 1, 2, 30.83f, 0.75f - 0.4f},  // trunc(5 x 0.83) / 10
      {1, 2, 3, 30.83f, 0.75f - 0.2f},  // trunc(2.5 x 0.83) / 10
      {0, 1, 2, 30.5f, 0.5f - 0.2f},
      {2, 1, 2, 30.83f, 1.0f},          // the hardest level never eases off
      {1, 3, 4, 30.83f, 0.75f},
      {1, 2, 1, 30.83f, 0.75f},         // the player leads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.position << " " << c.playerPosition);
    CVehicle& player = addTruck(1, CVector(0, kFlatHeight, 0), 100.0f);
    player.place = c.playerPosition;
    gPlayerVehicle = &player;
    CVehicle& truck = truckAt(0, 100);  // on straight 1, far from its end
    truck.courseLevel = c.level;
    truck.place = c.position;
    truck.simData->bvel = CVector(0, 0, c.speed);
    advanceCoursePoint(&truck);
    EXPECT_NEAR(truck.ap.courseSpeedFactor, c.factor, 1e-5f);
  }
}

TEST_F(CourseProgress, ACoursePointFromAFileIsKeptWithinTheCourse) {
  CVehicle& truck = truckAt(0, 100);
  truck.ap.cnumber = 500;
  listOnly({&truck});
  updateRaceProgress(gSimList);
  EXPECT_GE(truck.ap.cnumber, 1);
  EXPECT_LE(truck.ap.cnumber, 8);
  truck.ap.courseToFollow = 9;  // taken as course 0
  truck.ap.cnumber = -4;
  updateRaceProgress(gSimList);
  EXPECT_GE(truck.ap.cnumber, 1);
  EXPECT_LE(truck.ap.cnumber, 8);
}

TEST_F(CourseProgress, EverySubStepTheFractionAlongTheCoursePointIsKept) {
  // Halfway up straight 1 (its front 6 ft further, at the slowest level's factor 0.5).
  CVehicle& truck = truckAt(0, 200);
  listOnly({&truck});
  updateRaceProgress(gSimList);
  EXPECT_EQ(truck.ap.cnumber, 1);
  EXPECT_NEAR(truck.segmentFraction, 1.0f - (150.0f - 6.0f / 0.5f) / 300.0f, 1e-4f);
  // The time estimate is smoothed into segmentTime by 0.75 per second.
  const float estimate = timeToCoursePointEnd(&truck);
  truck.segmentTime = 0.0f;
  updateRaceProgress(gSimList);
  EXPECT_NEAR(truck.segmentTime, estimate * 0.75f * kProgressStep, 1e-4f);
}

TEST(Course, AVehiclesCourseIsCurrentOtherNumbersTakeTheFirst) {
  CCourse::clear();
  CCourse::courses[2].c1Count = 6;
  CVehicle vehicle;
  for (const int number : {2, 4, 0, 5, -1, 99}) {
    SCOPED_TRACE(number);
    vehicle.ap.courseToFollow = number;
    CCourse::selectForVehicle(&vehicle);
    EXPECT_EQ(&CCourse::current(), &CCourse::courses[number >= 0 && number < kMaxCourses ? number : 0]);
  }
  CCourse::clear();
  EXPECT_EQ(CCourse::courses[2].c1Count, 0);
  EXPECT_EQ(&CCourse::current(), &CCourse::courses[0]);
}

}  // namespace
