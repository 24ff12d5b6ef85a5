/*
 * Checks how values set on a test-built stick become the per-player records in gControlRecords.
 * readControls takes the values of the bound elements through gBindings, getAxisValue normalises
 * an axis by slot and mode, and the outcome lands in a record whose header must have been filled
 * first. The manager, bindings, records and idle timers are globals, so the fixture sets them up
 * before a test and clears them after it. Input resets the idle time of a joystick's record, while
 * a keyboard's record keeps running.
 */
#include "foundation/input/control_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/input/controller_manager.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"

namespace {

using namespace Joystick;

class RecordsTestInterface : public CJoyInterface {
 public:
  RecordsTestInterface() : CJoyInterface("Test") {}
};

// A stick with X, Y, a pedal (role 4, one-sided as sliders are), two buttons
// and a hat, bound automatically; player 0's record is a joystick's.
class ControlRecords : public ::testing::Test {
 protected:
  // The device gets its elements and is opened before face takes it, because the bindings the
  // tests rely on are made from what the device holds by then.
  ControlRecords() {
    gControllerManager.addInterface(&face);
    device = new SDevice("Stick");
    x = new SAxis("X", kRoleX);
    y = new SAxis("Y", kRoleY);
    device->addAxis(x);
    device->addAxis(y);
    for (int i = 0; i < 2; ++i) {
      buttons[i] = new SButton(i ? "B1" : "B0");
      device->addButton(buttons[i]);
    }
    hat = new SHat("POV");
    device->addHat(hat);
    device->open();
    face.addDevice(device);
    // This has to follow addDevice: the present flags and counts in the header are taken from the
    // bindings, and readControls skips a record whose ready flag is still 0.
    fillControlRecordHeader(kControllerJoystick);
    x->setValue(32767);  // both sticks centred
    y->setValue(32767);
  }
  // face is a member and is about to be destroyed, so the global manager must let go of it first.
  // The bindings, records and timers outlive the fixture and would otherwise leak into the next
  // test.
  ~ControlRecords() override {
    gControllerManager.removeInterface(&face);
    gBindings = SBindings();
    std::memset(gControlRecords, 0, sizeof gControlRecords);
    resetIdleTimers();
  }

  // A pedal bound to the throttle role: centre at its minimum, reversed.
  SAxis* addPedal() {
    SAxis* pedal = new SAxis("Pedal", kRoleThrottle);
    // A centre equal to the minimum makes the axis one-sided: its whole travel 0..65535 maps onto
    // 0..1 in mode 2, instead of half of it.
    pedal->setCenter(0);
    pedal->swap = 1;
    device->addAxis(pedal);
    gControllerManager.bindAxis(kRoleThrottle, pedal);
    return pedal;
  }

  // Raw readings straight into the shared values.
  float axisAt(int slot, int mode, int raw) {
    // Slot 7 in the cases below lies outside axisValue, so the write is skipped while getAxisValue
    // still gets the bad slot and has to answer 0.
    if (slot >= 0 && slot < kAxisRoleCount) gBindings.axisValue[slot] = raw;
    return getAxisValue(slot, mode);
  }

  RecordsTestInterface face;
  SDevice* device;
  SAxis* x;
  SAxis* y;
  SButton* buttons[2];
  SHat* hat;
  // Bound to the global record of player 0, so it shows every update without being fetched again.
  SControlRecord& record = gControlRecords[0];
};

TEST_F(ControlRecords, HeaderComesFromTheBindings) {
  EXPECT_EQ(record.type, kControllerJoystick);
  EXPECT_EQ(record.ready, 1);
  EXPECT_EQ(record.xPresent, 1);
  EXPECT_EQ(record.yPresent, 1);
  EXPECT_EQ(record.throttlePresent, 0);
  EXPECT_EQ(record.buttonCount, 2);
  EXPECT_EQ(record.hatCount, 1);
  // Clearing a binding does not touch the record by itself; the count drops from 2 to 1 when the
  // header is filled again.
  gControllerManager.clearButtonFunction(1);
  fillControlRecordHeader(kControllerWheel);
  EXPECT_EQ(record.type, kControllerWheel);
  EXPECT_EQ(record.buttonCount, 1);
}

TEST_F(ControlRecords, AxisValuesAreNormalisedPerMode) {
  // Mode 0 reads signed, mode 1 the half above the centre and mode 2 the half below it. For
  // example raw 49151 is 16384 above the centre 32767, and 16384 / 32768 gives 0.5.
  struct Case {
    int slot, mode, raw;
    float value;
  } cases[] = {
      {0, 0, 32767, 0.0f},  {1, 1, 32767, 0.0f},  {1, 2, 32767, 0.0f},     // centred
      {1, 1, 0, 0.0f},      {1, 2, 0, 1.0f},                                // Y at its minimum
      {1, 1, 65535, 1.0f},  {1, 2, 65535, 0.0f},                            // Y at its maximum
      {0, 0, 0, -1.0f},     {0, 0, 65535, 1.0f},  {0, 0, 49151, 0.5f},
      {3, 0, 65535, 0.0f},                                                  // nothing bound
      {7, 0, 65535, 0.0f},                                                  // no such slot
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(axisAt(c.slot, c.mode, c.raw), c.value) << c.slot << " " << c.raw;
}

TEST_F(ControlRecords, AValueBeyondTheCalibrationExtendsItAndReadsOne) {
  // Raw 62000 exceeds the maximum of 60000, so the read raises the maximum to 62000 and the value
  // becomes exactly 1. The minimum is lowered in the same way.
  x->setMax(60000);
  EXPECT_FLOAT_EQ(axisAt(0, 0, 62000), 1.0f);
  EXPECT_EQ(x->max, 62000);
  x->setMin(10000);
  EXPECT_FLOAT_EQ(axisAt(0, 0, 5000), -1.0f);
  EXPECT_EQ(x->min, 5000);
  // A calibrated range 16384..49152 around the centre maps onto -1..1.
  x->setMin(16384);
  // With 49150 both halves are 16383 long. Raw 40958 is 8191 above the centre, and 8191 / 16383 is
  // just under 0.5, hence the tolerance.
  x->setMax(49150);
  EXPECT_FLOAT_EQ(axisAt(0, 0, 16384), -1.0f);
  EXPECT_FLOAT_EQ(axisAt(0, 0, 49150), 1.0f);
  EXPECT_NEAR(axisAt(0, 0, 40958), 0.5f, 1e-4);
}

TEST_F(ControlRecords, OneSidedAxisReadsAcrossItsTravel) {
  // axisAt stores its value past the point where the reversal applies, so raw 65535 reads 1 here,
  // although the same value given to the pedal's setValue reads as released.
  addPedal();
  EXPECT_FLOAT_EQ(axisAt(2, 2, 0), 0.0f);
  EXPECT_FLOAT_EQ(axisAt(2, 2, 65535), 1.0f);
  EXPECT_NEAR(axisAt(2, 2, 32767), 0.5f, 1e-4);
  // Read signed, it runs -1..1 around its middle.
  EXPECT_FLOAT_EQ(axisAt(2, 0, 0), -1.0f);
  EXPECT_FLOAT_EQ(axisAt(2, 0, 65535), 1.0f);
  EXPECT_NEAR(axisAt(2, 0, 32767), 0.0f, 1e-4);
}

TEST_F(ControlRecords, WithAPedalTheYAxisNoLongerBrakes) {
  SAxis* pedal = addPedal();
  EXPECT_EQ(gBindings.separateBrake, 1);
  // Without null zones, small deflections are not flattened to 0 and the expected values follow
  // from the raw ones alone.
  x->nullZone = y->nullZone = pedal->nullZone = 0.0f;
  // Raw 0 on Y reads 1 in mode 2, so a Y axis that still took part would show up in brake or
  // accelerate.
  y->setValue(0);
  pedal->setValue(65535);  // released: reversed to 0
  readControls(0);
  EXPECT_FLOAT_EQ(record.brake, 0.0f);
  EXPECT_FLOAT_EQ(record.accelerate, 0.0f);
  pedal->setValue(0);  // pressed to the floor
  readControls(0);
  EXPECT_FLOAT_EQ(record.brake, 1.0f);
  // Reversed, this is 65535 - 32768 = 32767, or 0.49999 of the travel.
  pedal->setValue(32768);
  readControls(0);
  EXPECT_NEAR(record.brake, 0.5f, 1e-4);
}

TEST_F(ControlRecords, ButtonValuesFollowPressAndRelease) {
  buttons[1]->setValue(1);
  readControls(0);
  EXPECT_EQ(record.buttonValue[1], 1);
  EXPECT_EQ(record.currentButton[1], 1);
  EXPECT_EQ(record.previousButton[1], 0);
  // buttonValue is an edge that its reader clears, while currentButton holds the state. If a held
  // button set it again, one press would count once per frame.
  record.buttonValue[1] = 0;  // the race code takes the press
  readControls(0);
  EXPECT_EQ(record.buttonValue[1], 0) << "still held: no new edge";
  EXPECT_EQ(record.previousButton[1], 1);
  buttons[1]->setValue(0);
  // Set by hand to stand for a press nobody took, so the 0 below can come only from the release.
  record.buttonValue[1] = 1;
  readControls(0);
  EXPECT_EQ(record.buttonValue[1], 0) << "released on this frame";
}

TEST_F(ControlRecords, HatDiagonalsReadAsUpOrDownAndKeepTheIdleTimerAtZero) {
  struct Case {
    int degrees, padX, padY;
  } cases[] = {{0, 0, -1},  {45, 0, -1}, {90, 1, 0},  {135, 0, 1}, {180, 0, 1},
               {225, 0, 1}, {270, -1, 0}, {315, 0, -1}, {-1, 0, 0}};
  for (const Case& c : cases) {
    hat->setValue(c.degrees);
    // The timer is advanced before the read, so an idle time of 0 afterwards proves that the hat
    // itself reset it. In the last case the hat is centred and the 2.0 remains.
    advanceIdleTimers(2.0f);
    readControls(0);
    EXPECT_EQ(record.currentPadX, c.padX) << c.degrees;
    EXPECT_EQ(record.currentPadY, c.padY) << c.degrees;
    if (c.degrees >= 0) {
      EXPECT_EQ(record.idleTime, 0.0f) << c.degrees;
    }
  }
  EXPECT_EQ(record.idleTime, 2.0f) << "centred: the timer runs";
  hat->setValue(90);
  readControls(0);
  EXPECT_EQ(record.padX, 1);
  hat->setValue(-1);
  readControls(0);
  EXPECT_EQ(record.padX, 0) << "the pad follows each change";
  EXPECT_EQ(record.previousPadX, 1);
}

TEST_F(ControlRecords, IdleTimerRunsUntilAStickMovesPastATenth) {
  x->nullZone = 0.0f;
  readControls(0);
  advanceIdleTimers(1.5f);
  // 3000 / 32768 is about 0.092 and leaves the timer running; 4000 / 32768 below is about 0.122
  // and resets it.
  x->setValue(32767 + 3000);  // under a tenth
  readControls(0);
  EXPECT_EQ(record.idleTime, 1.5f);
  x->setValue(32767 + 4000);
  readControls(0);
  EXPECT_EQ(record.idleTime, 0.0f);
}

TEST_F(ControlRecords, KeyboardAndEmptyRecordsAreNotUpdated) {
  gControlRecords[1].type = kControllerKeyboard;
  gControlRecords[1].ready = 1;
  gControlRecords[2].type = kControllerNone;
  advanceIdleTimers(1.0f);
  advanceIdleTimers(2.5f);
  EXPECT_EQ(gControlRecords[1].idleTime, 3.5f) << "a keyboard's idle time is the total";
  EXPECT_EQ(gControlRecords[2].idleTime, 0.0f) << "a record without a type does not run";
  // Record 2 stands at 0 but has no type, so it is left out of the minimum; counting it would make
  // the result 0.
  EXPECT_EQ(getMinIdleTime(), 3.5f);
  buttons[0]->setValue(1);
  pollControllers();
  // pollControllers has already put the press into the shared values, so the zero below shows that
  // the keyboard record refuses them.
  updateControlState(1);
  EXPECT_EQ(gControlRecords[1].currentButton[0], 0);
  EXPECT_EQ(gControlRecords[1].idleTime, 3.5f);

  clearControlRecord(0);
  EXPECT_EQ(record.type, kControllerJoystick) << "clearing keeps the type";
  EXPECT_EQ(record.ready, 0);
  // Button 0 is still held from above; what keeps it out of the record is the cleared ready flag.
  readControls(0);
  EXPECT_EQ(record.currentButton[0], 0) << "a record without its header is not updated";
  // A player number outside the table must be ignored, not used as an index; the test passes by
  // getting through both calls.
  readControls(9);  // no such player
  clearControlRecord(-1);
}

TEST_F(ControlRecords, UpdateControllersAdvancesByTheFrameTime) {
  int32_t saved = gFrameTime;
  // Frame time is 16.16 fixed point: 0x4000 / 0x10000 = 0.25. It is a global, so the old value is
  // put back.
  gFrameTime = 0x4000;
  updateControllers();
  gFrameTime = saved;
  EXPECT_EQ(record.idleTime, 0.25f);
}

// The player's own record with the keyboard chosen, as the controller
// screens and the settings give it: the frames leave it alone and its idle
// time is the time run since the totals started.
TEST_F(ControlRecords, ThePlayersKeyboardRecordRunsOnTheTotal) {
  // The constructor already filled a joystick header, so the totals start afresh before the record
  // changes type. Two frames of 0x8000, 0.5 each, then make 1.0.
  resetIdleTimers();
  fillControlRecordHeader(kControllerKeyboard);
  ASSERT_EQ(record.type, kControllerKeyboard);
  int32_t saved = gFrameTime;
  gFrameTime = 0x8000;
  buttons[0]->setValue(1);
  x->setValue(65535);
  updateControllers();
  updateControllers();
  gFrameTime = saved;
  EXPECT_EQ(record.currentButton[0], 0);
  EXPECT_EQ(record.steer, 0.0f);
  EXPECT_EQ(record.idleTime, 1.0f) << "input does not reset a keyboard's idle time";
  EXPECT_EQ(getMinIdleTime(), 1.0f);
}

TEST_F(ControlRecords, ResetStatesRecalibratesFromTheValuesSeen) {
  x->setValue(40000);
  // The range collapses to the present value, 40000..40000, and grows from there as readings fall
  // outside it. The stick has to travel its full range before the values mean anything again.
  resetControlStates(0);
  EXPECT_EQ(x->min, 40000);
  EXPECT_EQ(x->max, 40000);
  EXPECT_EQ(x->center, 0);
  gBindings.axisValue[0] = 60000;
  getAxisValue(0, 0);
  EXPECT_EQ(x->max, 60000);
  EXPECT_EQ(x->min, 40000);
}

TEST_F(ControlRecords, ReportNamesEveryRecordAndBinding) {
  COutStreamMemory out;
  ASSERT_TRUE(writeControlRecordReport(&out));
  // The length is passed along because the stream's bytes are not taken to end in a zero.
  std::string text(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(text.rfind(std::string(56, '=') + "\nCompatibility Settings\n\ngController Information\n", 0), 0u);
  EXPECT_NE(text.find("  Type:  1           Ready:      yes   Idle Timer:  0.000000\n"), std::string::npos);
  EXPECT_NE(text.find("  Role:  1    Axis:  X\n"), std::string::npos);
  EXPECT_NE(text.find("  Role:  8    Axis:  unknown\n"), std::string::npos);
  EXPECT_NE(text.find("  Hat #0:  POV\n"), std::string::npos);
  EXPECT_NE(text.find("  Button #1:   B1\n"), std::string::npos);
  EXPECT_NE(text.find("  Button #10:  unknown\n"), std::string::npos);
  EXPECT_NE(text.find("    Button #15=0      Button #31=0\n"), std::string::npos);
}

}  // namespace
