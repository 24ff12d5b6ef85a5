/*
 * Tests joystick elements, devices and their saved settings without real hardware. A raw value
 * enters an element through setValue and comes out of reported after the null zone, swap,
 * calibration or hold has been applied. A device keeps its axes, buttons and hats in linked lists,
 * and opening it makes direction buttons for its hats. Settings are written as text blocks and
 * read back into elements matched by name.
 */
#include "foundation/input/joystick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/io/streams.h"

namespace {

using namespace Joystick;

// ---------------------------------------------------------------- elements

TEST(JoystickAxis, NullZoneReadsAsCentreAroundTheCentre) {
  // The default null zone reaches 1638 steps to either side of 32767, so 31129 to 34405 read as
  // the centre. One step further out the raw value comes through unchanged, without rescaling.
  struct Case {
    int raw;
    int reads;
  } cases[] = {
      {31128, 31128}, {31129, 32767}, {32000, 32767}, {32767, 32767},
      {34405, 32767}, {34406, 34406}, {0, 0},         {65535, 65535},
  };
  for (const Case& c : cases) {
    SAxis axis("X");
    axis.setValue(c.raw);
    EXPECT_EQ(axis.reported(), c.reads) << c.raw;
  }
}

TEST(JoystickAxis, SwapReversesTheRange) {
  SAxis axis("Z");
  axis.swap = 1;
  // With a null zone, values near the middle would read as the centre and hide the plain reversal,
  // such as 1000 to 64535.
  axis.nullZone = 0.0f;
  for (int raw : {0, 1000, 40000, 65535}) {
    axis.setValue(raw);
    EXPECT_EQ(axis.reported(), 65535 - raw) << raw;
  }
}

TEST(JoystickAxis, ZonesLimitTheCalibrationAndSelfCalibrationGrowsIt) {
  SAxis axis("X");
  // The zones are set first because setMin and setMax apply them: 5 is raised to 100 and 65000
  // lowered to 60000. Self-calibration instead widens the range whenever a raw value falls outside
  // it.
  axis.minZone = 100;
  axis.maxZone = 60000;
  axis.setMin(5);
  axis.setMax(65000);
  EXPECT_EQ(axis.min, 100);
  EXPECT_EQ(axis.max, 60000);

  SAxis self("Y");
  self.setMin(20000);
  self.setMax(40000);
  self.autoCalibrate = 1;
  self.setValue(10000);
  self.setValue(50000);
  EXPECT_EQ(self.min, 10000);
  EXPECT_EQ(self.max, 50000);
}

TEST(JoystickAxis, ExtremeCalibrationDoesNotOverflow) {
  SAxis axis("X");
  axis.swap = 1;
  axis.setMin(2147483647);
  axis.setMax(-2147483647);
  // -2147483647 - 65535 does not fit in an int, so the subtraction needs a wider type before the
  // result is limited to the lowest int.
  axis.setValue(65535);  // max - value lies below the int range
  EXPECT_EQ(axis.reported(), -2147483647 - 1) << "held to the int range";
}

TEST(JoystickButton, HeldThroughAResetReadsZeroUntilPressedAgain) {
  SButton button("Fire");
  button.setValue(1);
  button.reset();
  EXPECT_EQ(button.reported(), 0);
  button.setValue(1);  // still held
  EXPECT_EQ(button.reported(), 0);
  button.setValue(0);  // released
  EXPECT_EQ(button.reported(), 0);
  button.setValue(1);  // pressed again
  EXPECT_EQ(button.reported(), 1);
}

TEST(JoystickElement, HoldFreezesTheReportedValueUntilTheLastPop) {
  SButton button("Fire");
  // Holds are counted, so two need two releases. Meanwhile state follows the input and reported
  // stays at its old value, which is why the press appears as soon as the last hold ends.
  button.hold(true);
  button.hold(true);
  button.setValue(1);
  EXPECT_EQ(button.state, 1);
  EXPECT_EQ(button.reported(), 0);
  button.hold(false);
  EXPECT_EQ(button.reported(), 0);
  button.hold(false);
  EXPECT_EQ(button.reported(), 1);
  button.hold(false);  // never below zero
  EXPECT_EQ(button.holdCount, 0);
}

// A device with one hat and its direction buttons.
struct HatDevice {
  // The elements are added before open, which appends the hat's eight buttons after those already
  // present. Trigger therefore stays first in the list.
  HatDevice() {
    hat = new SHat("POV");
    device.addHat(hat);
    device.addButton(new SButton("Trigger"));
    device.open();
  }
  std::vector<int> directions() const {
    std::vector<int> values;
    for (int i = 0; i < hat->povButtonCount; ++i) values.push_back(hat->povButtons[i]->reported());
    return values;
  }
  SDevice device{"Stick"};
  SHat* hat;
};

TEST(JoystickHat, OpeningMakesEightNamedDirectionButtons) {
  HatDevice d;
  EXPECT_EQ(d.hat->povButtonCount, 8);
  EXPECT_EQ(d.device.buttonCount, 9);
  std::vector<std::string> names;
  for (SButton* b = d.device.buttons; b; b = nextOf(b)) names.push_back(b->getName());
  const std::vector<std::string> expected = {"Trigger",  "POV Up",   "POV Up Right",  "POV Right", "POV Down Right",
                                             "POV Down", "POV Down Left", "POV Left", "POV Up Left"};
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(d.hat->povButtons[0]->isPOVButton());
  EXPECT_FALSE(d.device.buttons->isPOVButton());
  d.device.open();
  EXPECT_EQ(d.device.buttonCount, 9) << "opened twice, made once";

  // Renaming a hat must rename its existing direction buttons too. Index 4 is 180 degrees, Down.
  d.hat->setName("Hat");
  EXPECT_STREQ(d.hat->povButtons[4]->getName(), "Hat Down");
}

TEST(JoystickHat, AngleSetsOnlyItsDirectionButton) {
  HatDevice d;
  // 135 / 45 is index 3, Down Right. An angle between the eight directions, such as 10, presses
  // none, and neither does -1, the hat at rest.
  d.hat->setValue(135);
  EXPECT_EQ(d.directions(), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0}));
  d.hat->setValue(10);
  EXPECT_EQ(d.directions(), (std::vector<int>(8, 0)));
  d.hat->setValue(-1);
  EXPECT_EQ(d.directions(), (std::vector<int>(8, 0)));
  EXPECT_EQ(d.hat->reported(), -1);
}

// ---------------------------------------------------------------- devices

TEST(JoystickDevice, InsertsAndRemovesElementsKeepingTheCounts) {
  SDevice device("Pad");
  auto* x = new SAxis("X");
  auto* z = new SAxis("Z");
  auto* slider = new SAxis("Slider");
  EXPECT_TRUE(device.addAxis(x));
  EXPECT_TRUE(device.addAxis(slider));
  EXPECT_TRUE(device.insertAxisBefore(z, slider));
  auto* rz = new SAxis("RZ");
  EXPECT_TRUE(device.insertAxisAfter(rz, slider));
  SAxis stranger("Stranger");
  auto* orphan = new SAxis("Orphan");
  EXPECT_FALSE(device.insertAxisBefore(orphan, &stranger)) << "the reference is not in the list";
  // A refused insert leaves the axis with the caller, as removeAxis does below with z, so the test
  // deletes both itself.
  delete orphan;

  std::vector<std::string> names;
  for (SAxis* a = device.axes; a; a = nextOf(a)) names.push_back(a->getName());
  EXPECT_EQ(names, (std::vector<std::string>{"X", "Z", "Slider", "RZ"}));
  EXPECT_EQ(device.axisCount, 4);
  EXPECT_EQ(z->device, &device);

  EXPECT_TRUE(device.removeAxis(z));
  EXPECT_EQ(device.axisCount, 3);
  EXPECT_EQ(z->device, nullptr);
  EXPECT_FALSE(device.removeAxis(z));
  delete z;

  device.close();
  EXPECT_EQ(x->enabled, 0);
  device.open();
  EXPECT_EQ(x->enabled, 1);
  device.removeAll();
  EXPECT_EQ(device.axisCount, 0);
  EXPECT_EQ(device.axes, nullptr);
}

// ---------------------------------------------------------------- settings blocks

std::string written(SDevice& device) {
  COutStreamMemory out;
  EXPECT_TRUE(device.writeSettings(&out));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

TEST(JoystickSettings, DeviceBlockRoundTripsCalibration) {
  SDevice device("Wheel");
  auto* axis = new SAxis("X");
  device.addAxis(axis);
  device.addButton(new SButton("Horn"));
  axis->setMin(100);
  axis->setMax(60000);
  axis->setCenter(30000);
  axis->nullZone = 0.125f;
  axis->minZone = 50;
  axis->swap = 1;
  std::string text = written(device);
  EXPECT_EQ(text,
            "*** Begin Device\nName: Wheel\nVersion: 65536\n\n"
            "*** Begin Axis\nName: X\nVersion: 65536\nmin: 100\nmax: 60000\ncenter: 30000\n"
            "nullzone: 0.125000\nminzone: 50\nmaxzone: 65535\nswap: 1\n--- End Axis (X)\n\n"
            "*** Begin Button\nName: Horn\nVersion: 65536\nmin: 0\nmax: 1\ncenter: 0\n--- End Button (Horn)\n\n"
            "--- End Device (Wheel)\n\n");

  // This device has no Horn button, so the reader also has to get past a block without a matching
  // element and still succeed.
  SDevice fresh("Wheel");
  auto* freshAxis = new SAxis("X");
  fresh.addAxis(freshAxis);
  CInStreamMemory in;
  // The reader starts after the name and version lines.
  std::string body = text.substr(text.find("\n\n") + 2);
  in.open(body.data(), static_cast<int32_t>(body.size()));
  EXPECT_TRUE(fresh.readSettings(&in));
  EXPECT_EQ(freshAxis->min, 100);
  EXPECT_EQ(freshAxis->max, 60000);
  EXPECT_EQ(freshAxis->center, 30000);
  EXPECT_EQ(freshAxis->nullZone, 0.125f);
  EXPECT_EQ(freshAxis->minZone, 50);
  EXPECT_EQ(freshAxis->swap, 1);
}

// "lots" is not a number, so reading of X stops there: min is already 7, while max and center keep
// their defaults. The block for an axis the device lacks is passed over, and the read as a whole
// still succeeds.
TEST(JoystickSettings, ABadValueLineEndsTheElementKeepingTheRest) {
  SDevice device("Pad");
  auto* axis = new SAxis("X");
  device.addAxis(axis);
  const std::string body =
      "*** Begin Axis\nName: X\nVersion: 65536\nmin: 7\nmax: lots\ncenter: 9\n--- End Axis (X)\n"
      "*** Begin Axis\nName: Missing\nVersion: 65536\nmin: 1\n--- End Axis (Missing)\n"
      "--- End Device (Pad)\n";
  CInStreamMemory in;
  in.open(body.data(), static_cast<int32_t>(body.size()));
  EXPECT_TRUE(device.readSettings(&in));
  EXPECT_EQ(axis->min, 7);
  EXPECT_EQ(axis->max, 65535) << "kept";
  EXPECT_EQ(axis->center, 32767) << "never reached";
}

// Any non-zero swap is stored as 1, here from -12. The axis block has no end line of its own; the
// device's end line closes both.
TEST(JoystickSettings, SwapIsOneForAnyNonZeroNumber) {
  SDevice device("Pad");
  auto* axis = new SAxis("X");
  device.addAxis(axis);
  const std::string body =
      "*** Begin Axis\nName: X\nVersion: 65536\nmin: 0\nmax: 65535\ncenter: 32767\nnullzone: 0.5\n"
      "minzone: 0\nmaxzone: 65535\nswap: -12\n--- End Device\n";
  CInStreamMemory in;
  in.open(body.data(), static_cast<int32_t>(body.size()));
  EXPECT_TRUE(device.readSettings(&in));
  EXPECT_EQ(axis->swap, 1);
  EXPECT_EQ(axis->nullZone, 0.5f);
}

}  // namespace
