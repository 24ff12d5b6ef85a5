// The computer drivers: their course files (reading, the unusable ones, the
// points a file may list, the variants' slots), the manager's level range
// from the player's results, the catch-up scale, the throttle, reversing,
// recovery, gate passing, rally indices and steering; and a race on the
// sample level where two trucks on autopilot drive three laps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/random_number.h"
#include "gfx2d/draw2d.h"
#include "platform/platform.h"
#include "race/ai_manager.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/sample_race.h"
#include "race/track_list.h"
#include "render/screen.h"
#include "scene/ai_life.h"
#include "scene/view.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "support/gl_driver.h"
#include "support/math_expect.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "world/ai_course.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// The text of a course file: the header lines, then `listed` points along +x
// spaced 10 ft, at the given speed.
std::string courseFileText(int version, int listed, float speed = 50.0f, const char* lapTime = "00m40s50ms") {
  std::string text;
  char line[512];
  std::snprintf(line, sizeof line,
                "File Version:     %d\nDriver Name:      Tester\nLap Time:         %s\nClass:            Class_1\n"
                "Tire Type:        1\nSuspension:       0.50\nAxle Ratio:       0.25\nBrake Balance:    0.60\n"
                "Torque Split:     0.40\nHandling:         1.00\nCheckpoint Count: 4\nPoint Count:      %d\n",
                version, lapTime, listed);
  text = line;
  for (int i = 0; i < listed; ++i) {
    std::snprintf(line, sizeof line, "%.2f, 0.00, 100.00\n%.2f\n1\n", 100.0 + 10.0 * i, double(speed));
    text += line;
  }
  return text;
}

// A closed course of n points on a circle of the given radius round (cx, cz), all at one speed.
void circleCourse(CAICourse& c, int n, float radius, float speed, float cx = 4000.0f, float cz = 4000.0f) {
  c.clear();
  c.pointCount = n;
  for (int i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * float(i) / float(n);
    c.points[i].position = CVector(cx + radius * std::sin(a), 0.0f, cz + radius * std::cos(a));
    c.points[i].speed = speed;
  }
  c.derivePoints();
}

void writeCourseFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The manager, the courses and the race state as a fresh race has them, the
// views looking away from everything (nothing is visible).
class ComputerDriver : public ::testing::Test {
 protected:
  ComputerDriver() {
    resetAI();
    raceType = 2;
    racetime = raceStartTime = 0.0f;
    gRace.raceRecord = 0;
    gRace.severalLocalPlayers = 0;
    gRace.seriesEventFlag = gRace.qualifier = 0;
    for (SViewState* view : {&gMainView, &gSecondView}) {
      view->position = CVector(0.0f, -5000.0f, 0.0f);
      view->angles = CVector(kPi / 2.0f, 0.0f, 0.0f);  // looking up into the sky
    }
  }
  ~ComputerDriver() override {
    resetAI();
    raceType = 2;
    racetime = raceStartTime = 0.0f;
    gRace.raceRecord = 0;
  }
  static void resetAI() {
    for (CAICourse& c : gAICourses.courses) c.clear();
    gAICourses.courseCount = 0;
    gAIManager = CAIManager{};
  }
  // A driver for vehicle slot i, on course 0, the vehicle at rest at a position.
  CVehicleAI& driverFor(int i, const CVector& position, float heading = 0.0f) {
    CVehicle& v = gSituation.vehicles[i];
    v.wPos = position;
    v.wOrient = CVector(0.0f, heading, 0.0f);
    v.orientation.setAngles(v.wOrient);
    v.truckLength = 15.0f;
    v.truckWidth = 6.0f;
    if (gSituation.vehicleCount <= i) gSituation.vehicleCount = i + 1;
    CVehicleAI& d = gAIManager.drivers[i];
    d = CVehicleAI{};
    d.vehicle = &v;
    d.course = &gAICourses.courses[0];
    d.startTimer = 0.0f;
    d.level = 1;
    if (gAIManager.driverCount <= i) gAIManager.driverCount = i + 1;
    return d;
  }

  CleanSituation clean;
};

// ---------------------------------------------------------------- course files

TEST_F(ComputerDriver, ACourseFileKeepsAllButItsLastFivePointsUpTo1844) {
  // A file of version 12 or later loads whatever its point count: five or
  // fewer listed leave a course with no usable points.
  struct Case {
    int listed, used;
    bool loaded;
  } const cases[] = {{0, 0, true},  {5, 0, true},    {6, 1, true},
                     {7, 2, true},  {100, 95, true}, {2000, 1844, true}};
  CAICourse& c = gAICourses.courses[0];
  for (const Case& k : cases) {
    SCOPED_TRACE(k.listed);
    const std::string text = courseFileText(12, k.listed);
    EXPECT_EQ(c.loadText(text.data(), text.size()), k.loaded);
    EXPECT_EQ(c.getPointCount(), k.used);
  }
  // The lines are not checked: a file of the version line alone is a course
  // with no points.
  const std::string versionOnly = "File Version: 12\n";
  EXPECT_TRUE(c.loadText(versionOnly.data(), versionOnly.size()));
  EXPECT_EQ(c.getPointCount(), 0);
}

TEST_F(ComputerDriver, TheHeaderAndThePointsDerivedFromTheFile) {
  CAICourse& c = gAICourses.courses[0];
  const std::string text = courseFileText(12, 10, 44.0f, "01m02s25ms");
  ASSERT_TRUE(c.loadText(text.data(), text.size()));
  EXPECT_STREQ(c.driverName, "Tester");
  EXPECT_FLOAT_EQ(c.lapTime, 62.025f);  // the third number is thousandths
  EXPECT_EQ(c.tireType, 1);
  EXPECT_FLOAT_EQ(c.axleRatio, 0.25f);
  EXPECT_FLOAT_EQ(c.brakeBalance, 0.6f);
  EXPECT_FLOAT_EQ(c.torqueSplit, 0.4f);
  EXPECT_EQ(c.getPointCount(), 5);
  const CAICoursePoint& p = c.points[1];
  EXPECT_FLOAT_EQ(p.speed, 44.0f);
  EXPECT_FLOAT_EQ(p.distanceToNext, 10.0f);
  EXPECT_FLOAT_EQ(p.direction.x, 1.0f);
  EXPECT_FLOAT_EQ(std::fabs(p.lateral.z), 1.0f);  // sideways to a line along x
  EXPECT_FLOAT_EQ(p.turnAngle, 0.0f);
  EXPECT_EQ(p.flags & 7, 1);  // straight
  // The last point closes the lap back to the first: a half turn.
  EXPECT_NEAR(c.points[4].turnAngle, 180.0f, 0.01f);
  EXPECT_FLOAT_EQ(c.points[0].turnAngle, 0.0f);
}

// Each header line is read as its scan reads it: a lap time that gives
// only its first parts counts the rest as 0, text after a value is ignored.
TEST_F(ComputerDriver, HeaderLinesWithFewerValuesOrTextAfterTheirLastValueLoad) {
  CAICourse& c = gAICourses.courses[0];
  const struct {
    const char* lapTime;
    float seconds;
  } cases[] = {{"01m30s", 90.0f}, {"02m", 120.0f}, {"00m40s50ms (best)", 40.05f}, {"none", 0.0f}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.lapTime);
    std::string text = courseFileText(12, 10, 44.0f, k.lapTime);
    text.replace(text.find("Tire Type:        1"), 19, "Tire Type:        2 (deep)");
    ASSERT_TRUE(c.loadText(text.data(), text.size()));
    EXPECT_FLOAT_EQ(c.lapTime, k.seconds);
    EXPECT_EQ(c.tireType, 2);
    EXPECT_EQ(c.getPointCount(), 5);
  }
}

// Each part of the lap time is scanned from at most two characters and the
// third is thousandths: a third part of three digits gives its first two.
TEST_F(ComputerDriver, EachPartOfTheLapTimeIsReadFromAtMostTwoCharacters) {
  CAICourse& c = gAICourses.courses[0];
  const struct {
    const char* lapTime;
    float seconds;
  } cases[] = {
      {"00m42s914ms", 42.091f}, {"00m42s91ms", 42.091f}, {"01m02s05ms", 62.005f},
      {"1m2s3ms", 62.003f},     {"123m45s67ms", 720.0f}, {"00m123s45ms", 12.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.lapTime);
    const std::string text = courseFileText(12, 10, 44.0f, k.lapTime);
    ASSERT_TRUE(c.loadText(text.data(), text.size()));
    EXPECT_FLOAT_EQ(c.lapTime, k.seconds);
    EXPECT_EQ(c.tireType, 1) << "the next line is read as its own";
  }
}

TEST_F(ComputerDriver, UnusableFilesAreNotLoaded) {
  CAICourse& c = gAICourses.courses[0];
  const std::string nan = "File Version: 12\nDriver Name: x\nLap Time: 00m01s000ms\nClass: x\nTire Type: 0\n"
                          "Suspension: 0\nAxle Ratio: 0\nBrake Balance: 0\nTorque Split: 0\nHandling: 0\n"
                          "Checkpoint Count: 0\nPoint Count: 8\n1, 2, 3\n4\n1\nnan, 0, 0\n4\n1\n";
  for (const std::string& text : {courseFileText(11, 50), nan, std::string()}) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_FALSE(c.loadText(text.data(), text.size()));
    EXPECT_EQ(c.getPointCount(), 0);
  }
}

// The file's name and its "Lap Time" line give the time in hundredths; the
// reader takes the third number as thousandths.
TEST_F(ComputerDriver, ASavedCourseGivesTheTimeOfItsNameInTheFile) {
  TempDir dir;
  ScopedCurrentFolder in(dir.path());
  CAICourse& c = gAICourses.courses[0];
  circleCourse(c, 40, 200.0f, 50.0f);
  c.lapTime = 83.456f;
  SAICourseRecording recording;
  recording.driverName = "Some Body";
  recording.className = "Class 1";
  char time[16] = "";
  ASSERT_TRUE(c.save(recording, "OVAL.SIT", time));
  EXPECT_STREQ(time, "01m23s45ms");  // the file's name keeps hundredths
  const std::filesystem::path saved = dir.file("ai/saved/OVAL_01m23s45ms.txt");
  ASSERT_TRUE(std::filesystem::exists(saved));
  std::string text;
  {
    FILE* f = std::fopen(saved.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(char(ch));
    std::fclose(f);
  }
  CAICourse& back = gAICourses.courses[1];
  // The file lists the course's 40 points, of which a reader keeps 35.
  EXPECT_NE(text.find("\nLap Time:         01m23s45ms\n"), std::string::npos) << text;
  ASSERT_TRUE(back.loadText(text.data(), text.size()));
  EXPECT_FLOAT_EQ(back.lapTime, 83.045f);
  EXPECT_STREQ(back.driverName, "Some_Body");
  EXPECT_EQ(back.getPointCount(), 35);
}

// The time text cuts the hundredths off; it never rounds up into the next
// second or minute.
TEST_F(ComputerDriver, TheLapTimeTextTruncatesToHundredths) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {0.0f, "00m00s00ms"},     {83.456f, "01m23s45ms"}, {59.999f, "00m59s99ms"},
      {119.996f, "01m59s99ms"}, {125.5f, "02m05s50ms"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.seconds);
    char text[16] = "";
    formatAILapTime(text, sizeof text, k.seconds);
    EXPECT_STREQ(text, k.text);
  }
}

TEST_F(ComputerDriver, VariantsFillTheSlotsInOrderForTheTrucksClassOnly) {
  TempDir dir;
  ScopedCurrentFolder in(dir.path());
  std::strcpy(gSituation.fileName, "OVAL.SIT");
  const std::string text = courseFileText(12, 20);
  writeCourseFile(dir.file("ai/class1/ai_11OVAL.txt"), text);
  writeCourseFile(dir.file("ai/class1/ai_13OVAL.txt"), courseFileText(12, 30));
  writeCourseFile(dir.file("ai/class2/ai_22OVAL.txt"), text);
  gAIManager.loadCourses();
  EXPECT_EQ(gAIManager.courseCount(), 2);
  EXPECT_EQ(gAIManager.variantsLoaded[0], 1);
  EXPECT_EQ(gAIManager.variantsLoaded[1], 3);  // variant 3 in course 1
  EXPECT_EQ(gAICourses.courses[1].getPointCount(), 25);
  EXPECT_EQ(gAIManager.countCourseFiles("OVAL.SIT"), 3);
  EXPECT_EQ(gAIManager.countCourseFiles(""), 0);

  // Only class-2 files, and a class-1 truck: nothing loads, nothing is driven.
  std::filesystem::remove_all(dir.file("ai/class1"));
  gAIManager.loadCourses();
  EXPECT_EQ(gAIManager.courseCount(), 0);
  EXPECT_EQ(gAIManager.isActive(), 0);
}

// A variant whose file lists five points or fewer still takes its slot and
// counts as loaded, so the drivers are set up; the drivers' own rule then
// stops the program on the empty course.
TEST_F(ComputerDriver, AVariantWithNoUsablePointsStillCountsAsLoaded) {
  TempDir dir;
  ScopedCurrentFolder in(dir.path());
  std::strcpy(gSituation.fileName, "OVAL.SIT");
  writeCourseFile(dir.file("ai/class1/ai_11OVAL.txt"), courseFileText(12, 4));
  writeCourseFile(dir.file("ai/class1/ai_12OVAL.txt"), courseFileText(12, 30));
  gAIManager.loadCourses();
  ASSERT_EQ(gAIManager.courseCount(), 2);
  EXPECT_EQ(gAIManager.variantsLoaded[0], 1);
  EXPECT_EQ(gAIManager.variantsLoaded[1], 2);  // variant 2 in course 1, not course 0
  EXPECT_EQ(gAICourses.courses[0].getPointCount(), 0);
  EXPECT_EQ(gAICourses.courses[1].getPointCount(), 25);
  EXPECT_EQ(gAIManager.isActive(), 1);
}

// ---------------------------------------------------------------- the manager

TEST_F(ComputerDriver, TheLevelRangeFollowsThePlayersLastResults) {
  struct Case {
    std::vector<int> places;  // newest first
    int aiMin, aiMax, start;
  } const cases[] = {
      {{1, 1, 2}, 4, 4, 4},        // average 1.33: level 4 only
      {{7, 6, 8}, 1, 2, 1},        // average 7: 1..2 from 1
      {{3}, 1, 1, 2},              // fewer than two results
      {{}, 1, 1, 2},
      {{1, 6, 6}, 1, 4, 1},        // a win, few places 2..5: the range stays
      {{3, 3, 4}, 1, 1, 1},        // never won
      {{1, 3, 4, 6, 7, 2}, 1, 1, 1},  // places 2..5 number 3 >= 6 / 3
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.places));
    gRace.raceRecord = 0;
    for (size_t n = 0; n < k.places.size(); ++n) gRace.raceRecord |= k.places[n] << (4 * n);
    gAIManager.setLevelRange();
    EXPECT_EQ(gAIManager.aiMin, k.aiMin);
    EXPECT_EQ(gAIManager.aiMax, k.aiMax);
    EXPECT_EQ(gAIManager.startLevel, k.start);
  }
}

TEST_F(ComputerDriver, AVehicleNotOnAutopilotIsNeverDriven) {
  circleCourse(gAICourses.courses[0], 50, 300.0f, 50.0f);
  gAICourses.courseCount = 1;
  CVehicleAI& d = driverFor(0, CVector(4000.0f, 0.0f, 4300.0f));
  CVehicle& v = *d.vehicle;
  v.ap.autopilot = 0;
  v.eng.Throttle = 0.3f;
  v.faxle.steering_angle = 0.1f;
  gSimList.count = 1;
  gSimList.entries[0] = {kSimKindVehicle, &v};
  racetime = 10.0f;
  raceStartTime = 1.0f;
  for (int i = 0; i < 10; ++i) aiDriveVehicleHook(&v, 0.05f);
  EXPECT_FLOAT_EQ(v.eng.Throttle, 0.3f);
  EXPECT_FLOAT_EQ(v.faxle.steering_angle, 0.1f);
  v.ap.autopilot = 1;
  aiDriveVehicleHook(&v, 0.05f);
  EXPECT_NE(v.eng.Throttle, 0.3f);
}

// ---------------------------------------------------------------- speed

TEST_F(ComputerDriver, TheCatchUpScaleFollowsTheHumansDistance) {
  circleCourse(gAICourses.courses[0], 50, 3000.0f, 60.0f);
  gAICourses.courseCount = 1;
  racetime = 10.0f;
  raceStartTime = 1.0f;
  constexpr float L = 15.0f;
  struct Case {
    int level;
    float distance;    // feet from the human, along x
    bool humanAhead;
    float scale;
  } const cases[] = {
      {1, 5 * L, true, 0.9f},   {1, 10 * L, true, 1.25f}, {1, 12 * L, true, 1.25f}, {1, 20 * L, false, 0.5f},
      {1, 40 * L, false, 0.5f}, {2, 5 * L, false, 1.0f},  {3, 10 * L, true, 1.35f}, {4, 20 * L, false, 0.8f},
      {4, 7.5f * L, true, 1.3f}, {2, 2 * L, false, 1.0f}, {2, 2 * L, true, 1.1f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "level " << k.level << " at " << k.distance / L << " L");
    CVehicleAI& human = driverFor(0, CVector(5000.0f, 0.0f, 5000.0f));
    human.vehicle->ap.autopilot = 0;
    CVehicleAI& d = driverFor(1, CVector(5000.0f + k.distance, 0.0f, 5000.0f));
    d.vehicle->ap.autopilot = 1;
    human.vehicle->place = k.humanAhead ? 1 : 2;
    d.vehicle->place = k.humanAhead ? 2 : 1;
    d.level = k.level;
    d.targetSpeed = 60.0f;
    d.stepTime = 0.01f;
    const float aim = d.catchUpSpeed(1000.0f);  // long enough for the scale to get there
    EXPECT_NEAR(d.speedScale, k.scale, 1e-5f);
    EXPECT_NEAR(aim, std::max(25.0f, 60.0f * k.scale), 1e-3f);
    EXPECT_FLOAT_EQ(d.vehicle->torqueFactor, std::max(1.0f, k.scale));
  }
}

TEST_F(ComputerDriver, TheScaleMovesAtMostATenthASecondAndIsOneWhenFinished) {
  circleCourse(gAICourses.courses[0], 50, 3000.0f, 60.0f);
  gAICourses.courseCount = 1;
  racetime = 10.0f;
  raceStartTime = 1.0f;
  CVehicleAI& human = driverFor(0, CVector(5000.0f, 0.0f, 5000.0f));
  human.vehicle->ap.autopilot = 0;
  human.vehicle->place = 1;
  CVehicleAI& d = driverFor(1, CVector(5000.0f + 300.0f, 0.0f, 5000.0f));
  d.vehicle->ap.autopilot = 1;
  d.vehicle->place = 2;
  d.targetSpeed = 60.0f;
  float last = d.lastSpeedScale;
  for (int step = 0; step < 100; ++step) {
    d.catchUpSpeed(0.1f);
    EXPECT_LE(std::fabs(d.speedScale - last), 0.1f * 0.1f + 1e-6f);
    last = d.speedScale;
  }
  EXPECT_NEAR(d.speedScale, 1.25f, 1e-5f);
  d.vehicle->finished = 1;
  d.catchUpSpeed(0.1f);
  EXPECT_FLOAT_EQ(d.speedScale, 1.0f);
  // Before the race clock runs the aim is 0.
  racetime = raceStartTime = 0.0f;
  EXPECT_FLOAT_EQ(d.catchUpSpeed(0.1f), 0.0f);
}

TEST_F(ComputerDriver, AJumpPointKeepsTheThrottleFullUntilItIsReached) {
  circleCourse(gAICourses.courses[0], 50, 300.0f, 50.0f);
  CVehicleAI& d = driverFor(0, CVector(4000.0f, 0.0f, 4300.0f));
  d.pointIndex = 5;
  d.lookAheadIndex = 9;
  d.lookAheadPoint = gAICourses.courses[0].points[9];
  d.lookAheadPoint.heightAboveGround = 8.0f;
  d.vehicle->eng.Throttle = 0.2f;
  d.setThrottle(0.0f, 0.01f);
  EXPECT_EQ(d.fullThrottleUntil, 9);
  EXPECT_FLOAT_EQ(d.vehicle->eng.Throttle, 1.0f);
  // Once there, the throttle follows the demand again.
  d.pointIndex = 9;
  d.lookAheadPoint.heightAboveGround = 1.0f;
  d.setThrottle(0.0f, 1.0f);
  EXPECT_FLOAT_EQ(d.vehicle->eng.Throttle, 0.0f);
}

// Near the end of a lap the look-ahead runs on past the lap line: its index
// counts on (point 0 of the next lap is index 50 of a 50-point course), so
// the target is still the midpoint of that point and the next, and a jump
// just after the line keeps the throttle full from before the line.
TEST_F(ComputerDriver, TheLookAheadCountsOnPastTheLapLine) {
  CAICourse& c = gAICourses.courses[0];
  circleCourse(c, 50, 300.0f, 50.0f);
  c.points[0].heightAboveGround = 8.0f;  // a jump just past the line
  CVehicleAI& d = driverFor(0, c.points[48].position);
  d.pointIndex = 48;
  d.lookAheadPoint = c.points[48];
  d.vehicle->simData->bvel = CVector();  // at rest: the look-ahead is its 20 ft least
  d.updateLookAhead(1.0f);
  EXPECT_FLOAT_EQ(d.lookAheadDistance, 20.0f);
  EXPECT_EQ(d.lookAheadIndex, 50) << "at least pointIndex + 2, counted on past the last point";
  const CVector mid = (c.points[0].position + c.points[1].position) * 0.5f;
  expectNear(d.courseTarget, mid, 1e-3f);

  d.vehicle->eng.Throttle = 0.2f;
  d.setThrottle(0.0f, 0.01f);
  EXPECT_EQ(d.fullThrottleUntil, 50);
  EXPECT_FLOAT_EQ(d.vehicle->eng.Throttle, 1.0f) << "full throttle up to the jump after the line";
}

TEST_F(ComputerDriver, AStuckTruckAtFullThrottleBacksUpForAboutASecond) {
  circleCourse(gAICourses.courses[0], 50, 300.0f, 50.0f);
  CVehicleAI& d = driverFor(0, CVector(4000.0f, 0.0f, 4300.0f));
  CVehicle& v = *d.vehicle;
  v.eng.Throttle = 1.0f;
  v.xm.gear = 4;
  const float dt = 0.05f;
  float reversedAt = -1.0f, forwardAt = -1.0f;
  for (int step = 1; step <= 100 && forwardAt < 0.0f; ++step) {
    d.controlSpeed(dt);
    if (d.reversing && reversedAt < 0.0f) {
      reversedAt = step * dt;
      EXPECT_EQ(v.xm.gear, 2);
    }
    if (reversedAt >= 0.0f && !d.reversing) forwardAt = step * dt;
  }
  ASSERT_GE(reversedAt, 0.0f);
  ASSERT_GE(forwardAt, 0.0f);
  EXPECT_NEAR(forwardAt - reversedAt, 1.0f, 0.11f);
  EXPECT_EQ(v.xm.gear, 4);
  EXPECT_FLOAT_EQ(d.reverseTimer, 4.0f);
}

// ---------------------------------------------------------------- course following and recovery

TEST_F(ComputerDriver, TenUnseenSecondsWithoutProgressPutTheTruckOnItsPoint) {
  circleCourse(gAICourses.courses[0], 50, 300.0f, 50.0f);
  CVehicleAI& d = driverFor(0, CVector(4100.0f, 3.0f, 4100.0f));
  d.pointIndex = 7;
  for (int step = 0; step < 20; ++step) d.checkUnstick(0.5f);  // 10 s: not yet past
  EXPECT_EQ(d.unsticks, 0);
  d.checkUnstick(0.5f);
  EXPECT_EQ(d.unsticks, 1);
  EXPECT_FLOAT_EQ(d.pointTimer, 0.0f);
  const CVector at = gAICourses.courses[0].points[7].position;
  EXPECT_FLOAT_EQ(d.vehicle->wPos.x, at.x);
  EXPECT_FLOAT_EQ(d.vehicle->wPos.y, at.y + 10.0f);
  EXPECT_FLOAT_EQ(d.vehicle->wPos.z, at.z);
  EXPECT_FLOAT_EQ(d.vehicle->simData->bvel.z, 25.0f);  // half the next point's speed

  // Seen by the camera, the truck stays where it is.
  CVehicleAI& seen = driverFor(1, CVector(4100.0f, 3.0f, 4100.0f));
  gMainView.position = CVector(4100.0f, 3.0f, 4000.0f);
  gMainView.angles = CVector();
  for (int step = 0; step < 30; ++step) seen.checkUnstick(0.5f);
  EXPECT_EQ(seen.unsticks, 0);
}

// An upturned truck at rest near the ground is set upright, 7 ft higher,
// heading for the course target; a target straight above it gives heading 0.
TEST_F(ComputerDriver, AnUpturnedTruckIsRightedFacingTheCourseTarget) {
  circleCourse(gAICourses.courses[0], 50, 300.0f, 50.0f);
  const CVector at(4100.0f, 3.0f, 4100.0f);
  const struct {
    const char* what;
    CVector offset;
    float heading;
  } cases[] = {
      {"ahead along z", CVector(0.0f, 0.0f, 100.0f), 0.0f},
      {"to the side along x", CVector(100.0f, 0.0f, 0.0f), kPi / 2.0f},
      {"behind", CVector(0.0f, 0.0f, -100.0f), kPi},
      {"straight above", CVector(0.0f, 40.0f, 0.0f), 0.0f},
  };
  auto upturn = [](CVehicle& v) {
    v.wOrient = CVector(0.0f, 1.0f, kPi);
    v.orientation.setAngles(v.wOrient);
    for (int w = 0; w < 4; ++w) v.wheel(w).on_gnd = 0;
    v.simData->wvel = v.simData->bvel = v.simData->rates = CVector();
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CVehicleAI& d = driverFor(0, at);
    CVehicle& v = *d.vehicle;
    upturn(v);
    d.courseTarget = at + k.offset;
    d.reverseTimer = 2.0f;
    d.recoverFlip();
    EXPECT_NEAR(v.wOrient.y, k.heading, 1e-6f);
    EXPECT_EQ(v.wOrient.x, 0.0f);
    EXPECT_EQ(v.wOrient.z, 0.0f);
    EXPECT_FLOAT_EQ(v.wPos.y, at.y + 7.0f);
    EXPECT_EQ(d.reverseTimer, 0.0f);
  }
  // Set up and upturned before its first look-ahead, the driver's target is
  // where the truck stands.
  CVehicleAI& d = driverFor(0, at);
  d.init(d.vehicle);
  upturn(*d.vehicle);
  d.recoverFlip();
  EXPECT_EQ(d.vehicle->wOrient.y, 0.0f);
}

TEST_F(ComputerDriver, AGateLineIsPassedOnItAndAfterIt) {
  // Points along +x; the gate of point 1 is the line x = 110.
  CAICourse& c = gAICourses.courses[0];
  const std::string text = courseFileText(12, 30);
  ASSERT_TRUE(c.loadText(text.data(), text.size()));
  struct Case {
    float x;
    int index;
  } const cases[] = {{105.0f, 0}, {110.0f, 1}, {112.0f, 1}, {125.0f, 2}, {141.0f, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    CVehicleAI& d = driverFor(0, CVector(k.x, 0.0f, 100.0f));
    d.pointIndex = 0;
    d.findNextCoursePoint();
    EXPECT_EQ(d.pointIndex, k.index);
  }
}

TEST_F(ComputerDriver, RallyIndicesNeverWrap) {
  CAICourse& c = gAICourses.courses[0];
  circleCourse(c, 20, 300.0f, 50.0f);
  CVehicleAI& d = driverFor(0, CVector(4000.0f, 0.0f, 4300.0f));
  raceType = 3;
  d.setPointIndex(25);
  EXPECT_EQ(d.pointIndex, 19);
  EXPECT_EQ(c.getPointPtr(-3), &c.points[0]);
  EXPECT_EQ(c.getPointPtr(40), &c.points[19]);
  raceType = 2;
  EXPECT_EQ(c.getPointPtr(-3), &c.points[17]);
  EXPECT_EQ(c.getPointPtr(41), &c.points[1]);
  d.setPointIndex(20);  // past the last point: round to the start
  EXPECT_EQ(d.pointIndex, 0);
}

TEST_F(ComputerDriver, ATargetBehindGivesFullLock) {
  circleCourse(gAICourses.courses[0], 50, 300.0f, 50.0f);
  CVehicleAI& d = driverFor(0, CVector(4000.0f, 0.0f, 4300.0f), kPi / 2.0f);  // facing +x
  d.vehicle->steering_scaler = 0.5f;
  d.applySteering(5.0f, 0.1f);
  EXPECT_FLOAT_EQ(d.vehicle->faxle.steering_angle, 0.45f);
  EXPECT_FLOAT_EQ(d.vehicle->raxle.steering_angle, -0.225f);
  d.applySteering(-1.0f, 0.1f);
  EXPECT_FLOAT_EQ(d.vehicle->faxle.steering_angle, -0.45f);
  // Held straight for the first 2 s of the first lap.
  d.startTimer = 2.0f;
  d.applySteering(1.0f, 0.1f);
  EXPECT_FLOAT_EQ(d.vehicle->faxle.steering_angle, 0.0f);
}

// The truck's length and width for the steering rules are those its wheels
// and body give (13 ft by 7.6 ft here), not the sizes its file states (15
// by 6): an object ahead within six lengths is swerved by half the width
// plus a quarter of its own x and z sizes; one farther is left alone.
TEST_F(ComputerDriver, SwervingUsesTheTrucksLengthAndWidthFromItsWheelsAndBody) {
  circleCourse(gAICourses.courses[0], 50, 300.0f, 50.0f);
  const struct {
    float ahead;  // ft from the truck to the object, straight in front
    bool swerves;
  } cases[] = {{40.0f, true}, {77.0f, true}, {85.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ahead);
    CleanSituation::clear();
    CVehicleAI& d = driverFor(0, CVector(4000.0f, 0.0f, 4300.0f));  // facing +z
    CVehicle& v = *d.vehicle;
    std::strcpy(v.driverName, "Tester");
    v.truckLength = 15.0f;  // the file's sizes
    v.truckWidth = 6.0f;
    // Wheels 6.6 ft apart on 1 ft wide tyres of radius 1.5, axles at +-5 ft: 13 ft long, 7.6 ft wide.
    for (tireStruct* t : {&v.faxle.rtire, &v.faxle.ltire, &v.raxle.rtire, &v.raxle.ltire}) {
      t->radius = 1.5f;
      t->width = 1.0f;
    }
    v.faxle.rtire.static_bpos = CVector(3.3f, 0.0f, 5.0f);
    v.raxle.rtire.static_bpos = CVector(3.3f, 0.0f, -5.0f);
    // The body's corners: front left and right, rear left and right.
    v.ownScrapePoints[1] = CVector(-3.0f, 0.0f, 7.0f);
    v.ownScrapePoints[2] = CVector(3.0f, 0.0f, 7.0f);
    v.ownScrapePoints[11] = CVector(-3.0f, 0.0f, -7.0f);
    v.ownScrapePoints[12] = CVector(3.0f, 0.0f, -7.0f);
    CCollide* rock = addBox<CCollide>("CCollide", v.wPos + CVector(0.0f, 0.0f, c.ahead));
    rock->props->size = CVector(3.0f, 2.0f, 5.0f);
    d.status[0] = 0;
    d.steer(0.05f);
    const std::string status = d.status;
    if (!c.swerves) {
      EXPECT_EQ(status, "");
      continue;
    }
    const std::string prefix = "Tester swerving for object in front ";
    ASSERT_EQ(status.compare(0, prefix.size(), prefix), 0) << status;
    EXPECT_NEAR(std::stod(status.substr(prefix.size())), 7.6 * 0.5 + (3.0 + 5.0) * 0.25, 1e-4) << status;
  }
}

TEST_F(ComputerDriver, ACourseWithoutPointsStopsTheProgram) {
  CVehicleAI& d = driverFor(0, CVector(4000.0f, 0.0f, 4300.0f));
  EXPECT_EXIT(d.findNextCoursePoint(), ::testing::ExitedWithCode(1), "Potential infinite loop");
}

TEST_F(ComputerDriver, WithoutACornerTheCornerIsALapAway) {
  CAICourse& c = gAICourses.courses[0];
  c.clear();
  c.pointCount = 10;
  for (int i = 0; i < 10; ++i) c.points[i].position = CVector(100.0f + 10.0f * float(i), 0.0f, 100.0f);
  c.derivePoints();
  for (int i = 0; i < 10; ++i) c.points[i].turnAngle = 0.0f;  // even the closing turn
  CVehicleAI& d = driverFor(0, CVector(100.0f, 0.0f, 100.0f));
  d.findCornerDistance();
  EXPECT_FLOAT_EQ(d.cornerDistance, 9.0f * 10.0f + 90.0f);
  c.points[4].turnAngle = 30.0f;
  d.findCornerDistance();
  EXPECT_FLOAT_EQ(d.cornerDistance, 40.0f);
}

TEST_F(ComputerDriver, TheStateNames) {
  EXPECT_STREQ(aiStateName(0), "Following course");
  EXPECT_STREQ(aiStateName(9), "Returning to checkpoint");
  EXPECT_STREQ(aiStateName(10), "NADA");
  EXPECT_STREQ(aiStateName(-1), "NADA");
}

// ---------------------------------------------------------------- a race

class ComputerDriverRace : public SampleInstallSuite {
 protected:
  static void SetUpTestSuite() {
    SampleInstallSuite::SetUpTestSuite();
    const SRun run = runTool("make_ai_course", quoted(sInstall->path()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  ComputerDriverRace() : inDir(sInstall->path()) {
    openTestWindow();
    gScreenBpp = 32;
    initVideo();
    EXPECT_EQ(setScreenResolution(640, 480, 32), 1);
    startRaceWorld();
  }
  ~ComputerDriverRace() override {
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gFrameTime = 0;
    stopRaceWorld();
    leaveUndrawnFrames();
    kill2d();
    // The courses stay loaded after a race (the next race's flocks are placed
    // along them before its own are loaded): later cases start without them,
    // as in a fresh program.
    for (CAICourse& c : gAICourses.courses) c.clear();
    gAICourses.courseCount = 0;
  }
  ScopedCurrentFolder inDir;
  CleanSituation clean;
  SavedRaceSelection selection;
};

// Two trucks on autopilot, three laps of the sample circuit: every gate in
// turn, every lap within 1.5 times the course file's lap time, never put
// back on the course, and the speed scale inside its level's range, moving
// at most a tenth a second.
TEST_F(ComputerDriverRace, TwoTrucksOnAutopilotDriveThreeLapsThroughEveryGate) {
  ASSERT_NO_FATAL_FAILURE(useSampleLevelAsOnlyTrack(3));
  gComputerDrivers = 1;
  const int wildlife = gAILife.isEnabled();
  gAILife.setEnabled(0);
  drawNoFrames();

  constexpr int kFrameLimit = 200 * 60;
  struct STrack {
    int lastGate = 0, gatesPassed = 0, laps = 0, lastFrameTime = 0, finished = 0;
    float lastScale = 1.0f;
  } seen[2];
  int driven = 0;
  float fileLap = 0.0f;
  gScript = SClockScript{};
  gScript.act = [&](int read) {
    if (read == 1) return;
    if (gPlayerVehicle) gPlayerVehicle->ap.autopilot = 1;
    fileLap = gAICourses.courseCount > 0 ? gAICourses.courses[0].lapTime : 0.0f;
    driven = gAIManager.driverCount;
    bool done = true;
    for (int i = 0; i < gAIManager.driverCount && i < 2; ++i) {
      const CVehicleAI& d = gAIManager.drivers[i];
      const CVehicle& v = *d.vehicle;
      STrack& s = seen[i];
      if (v.nextcheckpoint != s.lastGate) {
        EXPECT_EQ(v.nextcheckpoint, (s.lastGate + 1) % checkpointCount) << "driver " << i;
        s.lastGate = v.nextcheckpoint;
        ++s.gatesPassed;
      }
      static const float kLow[] = {0.5f, 0.5f, 0.6f, 0.7f, 0.8f}, kHigh[] = {1.25f, 1.25f, 1.3f, 1.35f, 1.4f};
      const int level = std::clamp(int(d.level), 0, 4);
      if (!v.finished) {
        EXPECT_GE(d.speedScale, kLow[level] * 0.95f - 1e-4f);
        EXPECT_LE(d.speedScale, kHigh[level] * 1.1f + 1e-4f);
      }
      // A tenth a second at most over the frame just simulated.
      const float frame = std::max(float(gFrameTime), float(s.lastFrameTime)) * kFrameUnit * gSimTimeScale;
      if (!v.finished) {
        EXPECT_LE(std::fabs(d.lastSpeedScale - s.lastScale), 0.1f * frame + 1e-5f) << "frame " << frame;
      }
      s.lastFrameTime = gFrameTime;
      s.lastScale = d.lastSpeedScale;
      EXPECT_EQ(d.warps + d.unsticks, 0);
      s.laps = v.laps;
      s.finished = v.finished;
      done = done && v.laps >= 3;
    }
    if ((done && gAIManager.driverCount == 2) || read > kFrameLimit) gQuitRequested = 1;
  };
  seedRandomNumbers(1);
  setRaceTickSource(scriptedTicks);
  gRace.runSingleRace();
  setRaceTickSource(nullptr);
  gAILife.setEnabled(wildlife);

  EXPECT_EQ(driven, 2);
  ASSERT_GT(fileLap, 10.0f);
  EXPECT_LT(gScript.reads, int(3.0f * 1.5f * fileLap * 60.0f) + 6 * 60) << "three laps took too long";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].laps, 3);
    EXPECT_EQ(seen[i].finished, 1) << "the race hears of every lap and posts the finish";
    EXPECT_GE(seen[i].gatesPassed, 3 * checkpointCount - 1);
  }
}

}  // namespace
