// The performance test's read-outs: the quarter-mile timer's splits and
// braking values, its R keys, the skidpad a truck stands on, the engine
// line, and the program's entries that do nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "race/perf_test.h"
#include "race/race_loop.h"
#include "render/screen.h"
#include "scene/view.h"
#include "ui/editor_fixture.h"
#include "sim/vehicle.h"
#include "ui/key_state.h"
#include "world/sim_data.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
// The speed in feet per second that shows as mph (mph = ft/s x 15/22).
float feetPerSecond(float mph) { return mph * 22.0f / 15.0f; }

// The first vehicle standing at z 1000 on a race that runs, its timed
// stretch begun (next checkpoint 1), the timer set up by a first call.
class DragTimer : public ::testing::Test {
 protected:
  DragTimer() {
    gSituation.vehicleCount = 1;
    v().wPos = CVector(100.0f, 5.0f, 1000.0f);
    v().wOrient = CVector(0.0f, 0.5f, 0.0f);
    v().nextcheckpoint = 1;
    v().laps = 0;
    gRaceRunning = 1;
    requestDragTimerReset();
    setSpeed(0.0f);
    updateDragTimer(v(), 0.0f);
  }
  ~DragTimer() override {
    gRaceRunning = 0;
    for (int key : {0x13, 0x1D, 0x2A}) gKey->release(key);
    requestDragTimerReset();
  }
  static CVehicle& v() { return gSituation.vehicles[0]; }
  static void setSpeed(float mph) {
    ASSERT_NE(v().simData, nullptr);
    v().simData->bvel = CVector(0.0f, 0.0f, feetPerSecond(mph));
  }
  // One frame at a speed, the truck moving on by dz.
  static void step(float mph, float dz = 0.0f) {
    setSpeed(mph);
    v().wPos.z += dz;
    updateDragTimer(v(), kDt);
  }
  CleanSituation clean;
};

TEST_F(DragTimer, FirstCallSetsTheStartLineJustBehindTheTruck) {
  EXPECT_FLOAT_EQ(gDragTimer.startZ, 999.7f);
  EXPECT_FLOAT_EQ(v().wPos.z, 999.7f);
  EXPECT_FLOAT_EQ(gDragTimer.storedPosition.z, 999.7f);
  EXPECT_EQ(gDragTimer.elapsed, 0.0f);
}

// The split of a speed counts at that speed or above; the time and
// distance are those of the frame in which it first counted.
TEST_F(DragTimer, SplitCountsAtExactlyItsSpeed) {
  step(29.9f, 10.0f);
  EXPECT_EQ(gDragTimer.splitCounters[0], 0);
  step(30.0f, 10.0f);
  EXPECT_EQ(gDragTimer.splitCounters[0], 1);
  EXPECT_NEAR(gDragTimer.splitTimes[0], 2.0f * kDt, 1e-6f);
  EXPECT_NEAR(gDragTimer.splitDistances[0], 20.0f, 1e-3f) << "from the start line, where the truck was put";
  step(60.0f, 10.0f);
  EXPECT_EQ(gDragTimer.splitCounters[3], 1) << "60 mph exactly";
  EXPECT_EQ(gDragTimer.splitCounters[4], 0);
  EXPECT_EQ(gDragTimer.splitCounters[0], 2);
  step(55.0f, 10.0f);
  // The fixed splits keep their time and distance.
  EXPECT_NEAR(gDragTimer.splitTimes[0], 2.0f * kDt, 1e-6f);
  EXPECT_NEAR(gDragTimer.splitTimes[3], 3.0f * kDt, 1e-6f);
  EXPECT_NEAR(gDragTimer.splitDistances[3], 30.0f, 1e-3f);
  EXPECT_NEAR(gDragTimer.markSpeed, 55.0f, 1e-3f);
  EXPECT_NEAR(gDragTimer.elapsed, 4.0f * kDt, 1e-6f);
  // Past the mark (next checkpoint no longer 1) the clock stops.
  v().nextcheckpoint = 2;
  step(70.0f, 10.0f);
  EXPECT_NEAR(gDragTimer.elapsed, 4.0f * kDt, 1e-6f);
  EXPECT_EQ(gDragTimer.splitCounters[4], 0);
}

TEST_F(DragTimer, BrakingFromSixtyStartsOnlyBelowIt) {
  step(60.0f, 5.0f);
  step(60.0f, 5.0f);
  EXPECT_EQ(gDragTimer.brakeTimes[0], 0.0f) << "at 60 the braking has not begun";
  EXPECT_FALSE(gDragTimer.brakeStartSet[0]);
  step(59.0f, 5.0f);
  const float brakeStart = v().wPos.z;
  EXPECT_TRUE(gDragTimer.brakeStartSet[0]);
  EXPECT_FLOAT_EQ(gDragTimer.brakeStartZ[0], brakeStart);
  EXPECT_NEAR(gDragTimer.brakeTimes[0], kDt, 1e-6f);
  EXPECT_FALSE(gDragTimer.brakeStartSet[1]) << "80 was never reached";
  step(20.0f, 4.0f);
  step(0.0f, 1.0f);  // stopped: the braking distance is taken
  EXPECT_EQ(gDragTimer.stopCounter, 1);
  EXPECT_NEAR(gDragTimer.brakeDistances[0], 5.0f, 1e-3f);
  EXPECT_NEAR(gDragTimer.brakeTimes[0], 2.0f * kDt, 1e-6f);
  step(0.0f, 3.0f);  // standing on: nothing more counts
  EXPECT_EQ(gDragTimer.stopCounter, 2);
  EXPECT_NEAR(gDragTimer.brakeDistances[0], 5.0f, 1e-3f);
  EXPECT_NEAR(gDragTimer.brakeTimes[0], 2.0f * kDt, 1e-6f);
}

TEST_F(DragTimer, ShiftRStoresCtrlRReturnsAndRRestartsWhereItStands) {
  v().wPos = CVector(50.0f, 6.0f, 1200.0f);
  v().wOrient = CVector(0.1f, 1.0f, 0.2f);
  gKey->press(0x2A);
  gKey->press(0x13);
  step(40.0f);
  gKey->release(0x2A);
  EXPECT_EQ(gKey->isDown(0x13), 0) << "the press is consumed";
  v().wPos = CVector(80.0f, 7.0f, 1500.0f);
  v().wOrient = CVector(0.0f, 2.0f, 0.0f);
  gKey->press(0x1D);
  gKey->press(0x13);
  step(40.0f);
  gKey->release(0x1D);
  EXPECT_FLOAT_EQ(v().wPos.x, 50.0f);
  EXPECT_FLOAT_EQ(v().wPos.y, 6.0f);
  EXPECT_FLOAT_EQ(v().wPos.z, 1200.0f);
  EXPECT_FLOAT_EQ(v().wOrient.x, 0.1f);
  EXPECT_FLOAT_EQ(v().wOrient.y, 1.0f);
  EXPECT_FLOAT_EQ(v().wOrient.z, 0.2f);
  CMatrix expected;
  expected.setAngles(CVector(0.1f, 1.0f, 0.2f));
  EXPECT_EQ(v().orientation, expected);
  // Plain R: the timing starts again from where the truck stands.
  EXPECT_GT(gDragTimer.elapsed, 0.0f);
  v().laps = 2;
  gKey->press(0x13);
  setSpeed(0.0f);
  updateDragTimer(v(), kDt);
  EXPECT_FLOAT_EQ(gDragTimer.startZ, 1200.0f);
  EXPECT_FLOAT_EQ(v().wPos.z, 1200.0f) << "the truck stays";
  EXPECT_EQ(v().laps, 0);
  EXPECT_EQ(v().nextcheckpoint, 0);
  EXPECT_EQ(gDragTimer.elapsed, 0.0f);
  EXPECT_EQ(gDragTimer.splitCounters[0], 0);
  EXPECT_EQ(gDragTimer.splitCounters[1], 0);
}

TEST(Skidpad, PadByDistanceFromEachCentre) {
  const struct {
    float toA, toB;
    int pad;
  } kCases[] = {{159.0f, 300.0f, 1}, {170.0f, 200.0f, 2}, {0.0f, 448.0f, 1}, {160.0f, 224.0f, 0},
                {230.0f, 223.9f, 2}, {500.0f, 600.0f, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.toA << " ft from A, " << c.toB << " from B");
    EXPECT_EQ(skidpadFor(c.toA, c.toB), c.pad);
  }
}

// A truck's place on the ground: the pad and its radius from that pad's centre.
TEST(Skidpad, TruckOnAPadAndItsRadius) {
  CleanSituation clean;
  CVehicle& v = gSituation.vehicles[0];
  const struct {
    float x, z;
    int pad;
    float radius;
  } kCases[] = {{3808.0f + 159.0f, 4352.0f, 1, 159.0f}, {3808.0f, 4800.0f + 100.0f, 2, 100.0f},
                {3808.0f + 120.0f, 4800.0f - 160.0f, 2, 200.0f}, {3808.0f, 4352.0f - 160.0f, 0, 0.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.z);
    v.wPos = CVector(c.x, 0.0f, c.z);
    float radius = -1.0f;
    EXPECT_EQ(skidpadAt(v, &radius), c.pad);
    if (c.pad != 0) {
      EXPECT_NEAR(radius, c.radius, 0.01f);
    }
  }
}

TEST(EngineReadout, RpmSpeedAndGearLessThree) {
  CleanSituation clean;
  CVehicle& v = gSituation.vehicles[0];
  ASSERT_NE(v.simData, nullptr);
  const struct {
    float rpm, feetPerSecond;
    int gear;
    const char* text;
  } kCases[] = {
      {3250.25f, 88.0f, 6, "03250.2 rpm   060.0 mph   3 gear"},
      {800.0f, 0.0f, 3, "00800.0 rpm   000.0 mph   0 gear"},
      {1500.0f, -22.0f, 2, "01500.0 rpm   015.0 mph   -1 gear"},
      {900.0f, 0.0f, 1, "00900.0 rpm   000.0 mph   -2 gear"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    v.eng.rpm = c.rpm;
    v.simData->bvel = CVector(0.0f, 0.0f, c.feetPerSecond);
    v.xm.gear = c.gear;
    char text[96];
    formatEngineLine(v, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  v.simData->bvel = CVector();
}

// The read-outs drawn in the recording font (10 pixels a character, lines
// 18 high) on the 640 x 480 frame, for the main view's vehicle.
class PerfReadouts : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    savedFont = gOSFont;
    gOSFont = &edFont;
    gSituation.vehicleCount = 1;
    gMainView.vehicle = &gSituation.vehicles[0];
    requestDragTimerReset();
  }
  void TearDown() override {
    gPerfReadouts = 0;
    gMainView.vehicle = nullptr;
    gOSFont = savedFont;
    requestDragTimerReset();
    EditorBench::TearDown();
  }
  CBitFont* savedFont = nullptr;
  CleanSituation clean;
};

TEST_F(PerfReadouts, EachDrawsOnlyWhenAskedFor) {
  CVehicle& v = gSituation.vehicles[0];
  v.wPos = CVector(3808.0f + 100.0f, 0.0f, 4352.0f);  // on pad A
  v.eng.rpm = 2000.0f;
  v.xm.gear = 4;
  drawPerfReadouts();
  EXPECT_TRUE(queue->drawn.empty()) << "off unless asked for";

  gPerfReadouts = kPerfEngine;
  drawPerfReadouts();
  const RecordingQueue::Drawn engine = firstDrawn("02000.0 rpm   000.0 mph   1 gear");
  ASSERT_NE(engine.x, -1);
  EXPECT_EQ(engine.x + int(engine.text.size()) * 10 / 2, 320) << "centred";
  EXPECT_EQ(firstDrawn("Skidpad").x, -1);
  EXPECT_EQ(firstDrawn("1/4 Mile").x, -1);
  queue->drawn.clear();

  gPerfReadouts = kPerfSkidpad;
  drawPerfReadouts();
  // Labels from x0 = (640 - width of "Lat Accel " - width of "000.00 ft") / 2.
  const int x0 = (640 - 100 - 90) / 2;
  const RecordingQueue::Drawn pad = firstDrawn("Skidpad");
  EXPECT_EQ(pad.x, x0);
  EXPECT_EQ(firstDrawn("Radius").x, x0);
  EXPECT_EQ(firstDrawn("Lat Accel").x, x0);
  EXPECT_NE(firstDrawn("200").x, -1) << "pad A";
  EXPECT_NE(firstDrawn("100.00").x, -1) << "the radius";
  EXPECT_EQ(firstDrawn(" g").x, x0 + 190);
  queue->drawn.clear();

  gPerfReadouts = kPerfDragTimer;
  drawPerfReadouts();
  for (const char* label : {"1/4 Mile", "0-30", "0-60", "0-100", "60-0", "80-0"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(firstDrawn(label).x, 6);
  }
  EXPECT_EQ(firstDrawn("0-30").y - firstDrawn("1/4 Mile").y, 18) << "one line apart";
  EXPECT_EQ(firstDrawn("80-0").y - firstDrawn("1/4 Mile").y, 10 * 18);
  for (const char* help : {"Reset timers", "Reset position", "Store position", "Ctrl+R", "Shift+R", "wPos", "sPos"}) {
    SCOPED_TRACE(help);
    EXPECT_NE(firstDrawn(help).x, -1);
  }
}

// The drag timer's lines are the height of the glyph '0' apart; the skidpad
// panel and the engine line are placed by the font's line height.
TEST_F(PerfReadouts, TheSkidpadAndEngineLinesStandOnTheFontsLineHeight) {
  edFont.charHeight[int('0')] = 14;  // the line height stays 18
  CVehicle& v = gSituation.vehicles[0];
  v.wPos = CVector(3808.0f + 100.0f, 0.0f, 4352.0f);  // on pad A
  v.eng.rpm = 2000.0f;
  v.xm.gear = 4;
  gPerfReadouts = kPerfSkidpad | kPerfEngine | kPerfDragTimer;
  drawPerfReadouts();
  EXPECT_EQ(firstDrawn("Skidpad").y, 480 - 8 * 18);
  EXPECT_EQ(firstDrawn("Radius").y, 480 - 7 * 18);
  EXPECT_EQ(firstDrawn("Lat Accel").y, 480 - 6 * 18);
  EXPECT_EQ(firstDrawn("02000.0 rpm   000.0 mph   1 gear").y, 480 - 2 * 18) << "two font lines above the bottom";
  EXPECT_EQ(firstDrawn("0-30").y - firstDrawn("1/4 Mile").y, 14) << "the drag timer's lines: the height of '0'";
}

TEST(PerfTestEntries, DoNothingAndReportInactive) {
  EXPECT_EQ(perfTestInit(), 1);
  EXPECT_EQ(perfTestIsActive(1), 0);
  perfTestReset(18);
  perfTestKill(0);
  EXPECT_EQ(gPerfReadouts, 0) << "the read-outs are off unless asked for";
}

}  // namespace
