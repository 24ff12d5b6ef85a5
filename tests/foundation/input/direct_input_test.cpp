/*
 * Runs the controller manager against virtual joysticks, from enumeration to player 0's control
 * record. A test plugs in a stick, calls initControllers to find it and assign its axes and
 * buttons, moves its controls, then calls updateControllers so that the new positions reach
 * gControlRecords[0]. The manager and the records are globals, so the fixture releases and resets
 * them after a test. The stick is a local of the test body and is gone before that release.
 */
#include "foundation/input/direct_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller_test_support.h"
#include "foundation/input/control_records.h"
#include "foundation/input/controller_manager.h"
#include "support/scoped_message_table.h"

namespace {

using namespace controller_test;
using Joystick::kRoleRudder;
using Joystick::kRoleThrottle;
using Joystick::kRoleX;
using Joystick::kRoleY;

using DirectInput = ControllerFixture;

struct AxisExpectation {
  const char* name;
  int role;
  // Position of the axis value in the polled device state, in bytes: X, Y and Z lie at 0, 4 and 8,
  // a slider at 24.
  int offset;
  int swap;
  int center;
  bool fake;
};

// Compares the axes in list order. The downcast to SDIAxis is unchecked, so pass a device that
// DirectInput enumeration made. A size mismatch leaves this helper before the loop can index too
// far, but the calling test goes on.
void expectAxes(Joystick::SDevice* device, const std::vector<AxisExpectation>& expected) {
  std::vector<SDIAxis*> axes;
  for (Joystick::SAxis* a = device->axes; a; a = Joystick::nextOf(a)) axes.push_back(static_cast<SDIAxis*>(a));
  ASSERT_EQ(axes.size(), expected.size());
  for (size_t i = 0; i < axes.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(axes[i]->getName(), expected[i].name);
    EXPECT_EQ(axes[i]->defaultRole, expected[i].role);
    EXPECT_EQ(axes[i]->offset, expected[i].offset);
    EXPECT_EQ(axes[i]->swap, expected[i].swap);
    EXPECT_EQ(axes[i]->center, expected[i].center);
    EXPECT_EQ(axes[i]->min, 0);
    EXPECT_EQ(axes[i]->max, 65535);
    EXPECT_EQ(axes[i]->fake, expected[i].fake ? 1 : 0);
    EXPECT_EQ(axes[i]->enabled, 1);
  }
}

TEST_F(DirectInput, EnumeratesAVirtualJoystickWithItsAxesButtonsAndHats) {
  ScopedVirtualJoystick joystick(stick("Test Stick", 3, 4, 1));
  EXPECT_TRUE(initControllers());
  Joystick::SDevice* d = device("Test Stick");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::string(d->getName()).rfind("Test Stick (", 0), 0u) << d->getName();
  EXPECT_EQ(d->getName()[std::strlen(d->getName()) - 1], ')');
  // X and Y rest in the middle, 65535 / 2 rounded down to 32767. The throttle rests at one end
  // instead, with centre 0 and its direction swapped.
  expectAxes(d, {{"X Axis", kRoleX, 0, 0, 32767, false},
                 {"Y Axis", kRoleY, 4, 0, 32767, false},
                 {"Z Axis", kRoleThrottle, 8, 1, 0, false}});
  ASSERT_EQ(d->hatCount, 1);
  EXPECT_STREQ(d->hats->getName(), "Hat Switch");
  EXPECT_EQ(static_cast<SDIHat*>(d->hats)->offset, 32);
  // The four real buttons come first, then the eight made for the hat, clockwise from up.
  // diButtonCount and the record's buttonCount stay at 4 because they leave the hat's buttons out.
  std::vector<std::string> buttons;
  for (Joystick::SButton* b = d->buttons; b; b = Joystick::nextOf(b)) buttons.push_back(b->getName());
  const std::vector<std::string> expected = {
      "Button 1",   "Button 2",           "Button 3",        "Button 4",           "Hat Switch Up",
      "Hat Switch Up Right", "Hat Switch Right", "Hat Switch Down Right", "Hat Switch Down",
      "Hat Switch Down Left", "Hat Switch Left", "Hat Switch Up Left"};
  EXPECT_EQ(buttons, expected);
  EXPECT_EQ(static_cast<SDIDevice*>(d)->diButtonCount, 4);

  // Automatic assignment and player 0's record.
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleX), d->axes);
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleThrottle), axis("Test Stick", "Z Axis"));
  EXPECT_EQ(gControllerManager.getHatBinding(0), d->hats);
  EXPECT_EQ(gControllerManager.boundButtonCount(), 4);
  EXPECT_EQ(gControlRecords[0].ready, 1);
  EXPECT_EQ(gControlRecords[0].type, kControllerJoystick);
  EXPECT_EQ(gControlRecords[0].xPresent, 1);
  EXPECT_EQ(gControlRecords[0].buttonCount, 4);
}

TEST_F(DirectInput, PollingReadsTheDeviceIntoTheRecord) {
  ScopedVirtualJoystick joystick(stick("Read Stick", 2, 3, 1));
  ASSERT_TRUE(initControllers());
  // The virtual stick takes signed positions, while the axes report 0 to 65535. X at 32767 becomes
  // 65535 and steers fully to 1.0; Y at -32768 gives full brake and no acceleration.
  joystick.axis(0, 32767);
  joystick.axis(1, -32768);
  joystick.button(2, true);
  joystick.hat(0, 45);
  updateControllers();
  const SControlRecord& r = gControlRecords[0];
  EXPECT_FLOAT_EQ(r.steer, 1.0f);
  EXPECT_FLOAT_EQ(r.accelerate, 0.0f);
  EXPECT_FLOAT_EQ(r.brake, 1.0f) << "Y at its minimum brakes";
  EXPECT_EQ(r.currentButton[2], 1);
  EXPECT_EQ(r.currentPadY, -1) << "45 degrees reads as up";
  Joystick::SHat* hat = device("Read Stick")->hats;
  EXPECT_EQ(hat->reported(), 45);
  // The direction buttons lie 45 degrees apart starting at up, so 45 / 45 gives index 1, Up Right,
  // and the other seven must stay at 0.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(hat->povButtons[i]->reported(), i == 1 ? 1 : 0) << i;
  joystick.hat(0, -1);
  updateControllers();
  EXPECT_EQ(hat->reported(), -1);
}

// A device with a slider but no Z axis gets an extra Z axis. Both have the throttle role by
// default, and automatic assignment takes the added one, which comes first in the list.
TEST_F(DirectInput, ASliderWithoutAZAxisGetsAMadeUpZAxisBeforeIt) {
  plat::VirtualJoystick v = stick("Throttle Stick", 3, 8, 0);
  v.axisKinds = {plat::InputObjectKind::xAxis, plat::InputObjectKind::yAxis, plat::InputObjectKind::slider};
  ScopedVirtualJoystick joystick(v);
  ASSERT_TRUE(initControllers());
  Joystick::SDevice* d = device("Throttle Stick");
  ASSERT_NE(d, nullptr);
  expectAxes(d, {{"X Axis", kRoleX, 0, 0, 32767, false},
                 {"Y Axis", kRoleY, 4, 0, 32767, false},
                 {"Z Axis", kRoleThrottle, 8, 1, 0, true},
                 {"Slider", kRoleThrottle, 24, 1, 0, false}});
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleThrottle), axis("Throttle Stick", "Z Axis"));
  EXPECT_EQ(d->buttonCount, 8);
  EXPECT_STREQ(d->buttons->getName(), "Button 1");

  // Enumerating again makes no second one.
  gControllerManager.rescanDevices(true);
  // Still X, Y, the added Z and the slider. A rescan has to recognise its own addition, or the
  // list would grow with repeated rescans.
  EXPECT_EQ(d->axisCount, 4);
}

// The made-up axis takes its name from the message table.
TEST_F(DirectInput, TheMadeUpZAxisIsNamedThroughTheMessageTable) {
  ScopedMessageTable table(std::vector<SMessagePair>{{"Z Axis", "Achse Z"}});
  plat::VirtualJoystick v = stick("Throttle Stick", 3, 8, 0);
  v.axisKinds = {plat::InputObjectKind::xAxis, plat::InputObjectKind::yAxis, plat::InputObjectKind::slider};
  ScopedVirtualJoystick joystick(v);
  ASSERT_TRUE(initControllers());
  Joystick::SAxis* made = axis("Throttle Stick", "Achse Z");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<SDIAxis*>(made)->fake, 1);
}

TEST_F(DirectInput, EnumeratingAgainKeepsTheDeviceAndItsCalibration) {
  ScopedVirtualJoystick joystick(stick("Kept Stick", 2, 2, 0));
  ASSERT_TRUE(initControllers());
  Joystick::SDevice* d = device("Kept Stick");
  ASSERT_NE(d, nullptr);
  // Enumeration sets the minimum to 0, so 1234 shows that the rescan left the axis alone and did
  // not set it up afresh.
  d->axes->setMin(1234);
  gControllerManager.rescanDevices(true);
  EXPECT_EQ(gControllerManager.deviceCount(), 1);
  EXPECT_EQ(device("Kept Stick"), d);
  EXPECT_EQ(d->axes->min, 1234);

  // A controller plugged in later appears; one unplugged goes.
  ScopedVirtualJoystick late(stick("Late Stick", 2, 2, 0));
  gControllerManager.rescanDevices(true);
  EXPECT_NE(device("Late Stick"), nullptr);
  joystick.detach();
  gControllerManager.rescanDevices(true);
  EXPECT_EQ(device("Kept Stick"), nullptr);
  EXPECT_EQ(gControllerManager.deviceCount(), 1);
  EXPECT_TRUE(pollControllers());
}

// Tries a failure at three stages of set-up. The joystick exists before the fault is set, so the
// failure falls in initControllers, and the device must then get neither a list entry nor an axis
// role. Releasing inside the loop gives the next fault a fresh start.
TEST_F(DirectInput, ADeviceWhoseSetUpFailsIsLeftOut) {
  for (plat::InputFault fault : {plat::InputFault::openDevice, plat::InputFault::objects, plat::InputFault::acquire}) {
    SCOPED_TRACE(static_cast<int>(fault));
    ScopedVirtualJoystick joystick(stick("Failing Stick", 2, 2, 0));
    plat::injectInputFault(fault);
    initControllers();
    EXPECT_EQ(device("Failing Stick"), nullptr);
    EXPECT_EQ(gControllerManager.getAxisForRole(kRoleX), nullptr);
    updateControllers();  // nothing left to poll through a closed handle
    releaseControllers();
  }
}

// The stick moves from one end to the other, but the second read fails. Axis and record must both
// stay at the first reading, 65535 and 1.0.
TEST_F(DirectInput, AnUnreadableDeviceKeepsItsLastValues) {
  ScopedVirtualJoystick joystick(stick("Shaky Stick", 2, 2, 0));
  ASSERT_TRUE(initControllers());
  joystick.axis(0, 32767);
  updateControllers();
  joystick.axis(0, -32768);
  plat::injectInputFault(plat::InputFault::state);
  updateControllers();
  EXPECT_EQ(axis("Shaky Stick", "X Axis")->reported(), 65535);
  EXPECT_FLOAT_EQ(gControlRecords[0].steer, 1.0f);
}

TEST_F(DirectInput, ALearnedAxisDrivesTheControlRecord) {
  ScopedVirtualJoystick joystick(stick("Learn Stick", 4, 2, 0));
  ASSERT_TRUE(initControllers());
  // Empties the role that initControllers filled, so whatever holds it later can only come from
  // learnAxis.
  EXPECT_TRUE(gControllerManager.clearAxisRole(kRoleX));
  EXPECT_FALSE(gControllerManager.learnAxis(kRoleX)) << "nothing moved";

  joystick.axis(3, 32767);  // the rotation axis pushed all the way
  ASSERT_TRUE(gControllerManager.learnAxis(kRoleX));
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleX), axis("Learn Stick", "X Rotation"));

  updateControllers();
  EXPECT_FLOAT_EQ(gControlRecords[0].steer, 1.0f);
  joystick.axis(3, -32768);
  updateControllers();
  EXPECT_FLOAT_EQ(gControlRecords[0].steer, -1.0f);
  joystick.axis(3, 0);
  joystick.axis(0, 32767);  // the old X axis no longer steers
  updateControllers();
  EXPECT_FLOAT_EQ(gControlRecords[0].steer, 0.0f);
}

TEST_F(DirectInput, ALearnedButtonTakesAFunction) {
  ScopedVirtualJoystick joystick(stick("Button Stick", 2, 3, 0));
  ASSERT_TRUE(initControllers());
  // learnButton takes no function number; here it fills slot 0, which this call empties. Slot 2 is
  // emptied too, so that Button 3 drives nothing but its learned slot.
  gControllerManager.clearButtonFunction(0);
  gControllerManager.clearButtonFunction(2);  // Button 3's own slot
  joystick.button(2, true);
  ASSERT_TRUE(gControllerManager.learnButton());
  EXPECT_EQ(gControllerManager.getButtonForFunction(0), button("Button Stick", "Button 3"));
  updateControllers();
  EXPECT_EQ(gControlRecords[0].currentButton[0], 0) << "the learning press is not seen again";
  // The release needs an update of its own. Without it the manager would see one unbroken press,
  // which it has been ignoring since learning.
  joystick.button(2, false);
  updateControllers();
  joystick.button(2, true);
  updateControllers();
  EXPECT_EQ(gControlRecords[0].currentButton[0], 1);
  EXPECT_EQ(gControlRecords[0].currentButton[2], 0);
}

// The left trigger takes the throttle role and works the brake. Axis 4 is that trigger in the
// virtual pad's numbering.
TEST_F(DirectInput, AGameControllerIsAJoystickWithNamedObjects) {
  plat::VirtualJoystick pad;
  pad.name = "Test Pad";
  pad.gameController = true;
  ScopedVirtualJoystick joystick(pad);
  ASSERT_TRUE(initControllers());
  ASSERT_NE(device("Test Pad"), nullptr);
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleX), axis("Test Pad", "Left Stick X"));
  EXPECT_EQ(gControllerManager.getAxisForRole(kRoleThrottle), axis("Test Pad", "Left Trigger"));
  EXPECT_EQ(gControllerManager.getButtonForFunction(0), button("Test Pad", "A"));
  updateControllers();
  EXPECT_FLOAT_EQ(gControlRecords[0].brake, 0.0f) << "a released trigger does not brake";
  joystick.axis(4, 32767);
  updateControllers();
  EXPECT_FLOAT_EQ(gControlRecords[0].brake, 1.0f);
}

}  // namespace
