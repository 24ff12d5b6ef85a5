/*
 * Checks the binding tables of the global controller manager against devices built element by
 * element. addPad makes a device and hands it to the test interface, upon which the manager binds
 * its elements to role, button and hat slots. The tests then rebind, learn, hold, disable or
 * remove elements and look at the slots and at the counters in gBindings. Since the manager and
 * gBindings outlive a test, the fixture detaches its interface and resets them. The last test uses
 * managers of its own to check the settings file name.
 */
#include "foundation/input/controller_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/input/control_records.h"

namespace {

using namespace Joystick;

// An interface whose devices the test builds element by element.
class TestInterface : public CJoyInterface {
 public:
  TestInterface() : CJoyInterface("Test") {}
};

// Borrowed pointers to a device and its elements. They are good as long as the device lives, so
// they must not be followed after removeDevice with true as its second argument.
struct Pad {
  SDevice* device = nullptr;
  std::vector<SAxis*> axes;
  std::vector<SButton*> buttons;
  SHat* hat = nullptr;
};

class Manager : public ::testing::Test {
 protected:
  // Registered before any device exists, so that devices added to face later reach the manager and
  // are bound at once.
  Manager() { gControllerManager.addInterface(&face); }
  ~Manager() override {
    // face dies with the fixture, so the global manager has to forget it before that.
    gControllerManager.removeInterface(&face);
    gBindings = SBindings();
    std::memset(gControlRecords, 0, sizeof gControlRecords);
  }

  // A device with the given axis roles, buttons and hats, opened and added.
  Pad addPad(const char* name, std::vector<int> roles, int buttons, bool hat) {
    Pad pad;
    pad.device = new SDevice(name);
    // The index is not checked, so a pad can have at most eight roles. A role of 0 makes an axis
    // without a role.
    static const char* const kAxisNames[] = {"X", "Y", "Z", "RX", "RY", "RZ", "S0", "S1"};
    for (size_t i = 0; i < roles.size(); ++i) {
      pad.axes.push_back(new SAxis(kAxisNames[i], roles[i]));
      pad.device->addAxis(pad.axes.back());
    }
    for (int i = 0; i < buttons; ++i) {
      pad.buttons.push_back(new SButton(("B" + std::to_string(i)).c_str()));
      pad.device->addButton(pad.buttons.back());
    }
    if (hat) {
      pad.hat = new SHat("POV");
      pad.device->addHat(pad.hat);
    }
    // The device is complete and open before it is added, since adding it triggers the automatic
    // assignment that the tests look at next.
    pad.device->open();
    face.addDevice(pad.device);
    return pad;
  }

  TestInterface face;
  CManager& m = gControllerManager;
};

TEST_F(Manager, AutoAssignBindsByRoleAndStopsAtTheFirstAxisWithoutAFreeSlot) {
  Pad pad = addPad("Pad", {kRoleX, kRoleY, 0, kRoleRudder}, 3, true);
  EXPECT_EQ(m.getAxisForRole(kRoleX), pad.axes[0]);
  EXPECT_EQ(m.getAxisForRole(kRoleY), pad.axes[1]);
  // The rudder axis comes fourth, after the axis with role 0, so the assignment never gets to it
  // although its slot is free.
  EXPECT_EQ(m.getAxisForRole(kRoleRudder), nullptr) << "the axis without a role ended the assignment";
  EXPECT_EQ(m.getHatBinding(0), pad.hat);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.getButtonForFunction(i), pad.buttons[i]) << i;
  EXPECT_EQ(m.getButtonForFunction(3), nullptr) << "direction buttons are not assigned";
  EXPECT_EQ(gBindings.axisPresent[0], 2);
  EXPECT_EQ(gBindings.hatPresent, 1);

  // Assigning again counts the same axes once.
  m.autoAssign();
  EXPECT_EQ(gBindings.axisPresent[0], 2);
  EXPECT_EQ(m.boundAxisCount(), 2);
  EXPECT_EQ(m.boundButtonCount(), 3);
  EXPECT_TRUE(m.hasHat());
}

TEST_F(Manager, AutomaticButtonBindingTakesAFreeSlotThenTheOldest) {
  // There are 32 slots for 34 buttons, so buttons 32 and 33 start unbound and serve as newcomers
  // below.
  Pad pad = addPad("Pad", {}, 34, false);
  EXPECT_EQ(m.boundButtonCount(), 32);
  EXPECT_EQ(m.bindButton(-1, pad.buttons[5]), 5) << "already bound: its own slot";
  m.clearButtonFunction(7);
  EXPECT_EQ(m.bindButton(-1, pad.buttons[32]), 7) << "the free slot";
  // With no slot free, the oldest binding is pushed out. Button 0 loses slot 0 here, and when it
  // is bound again it takes slot 1, the next oldest, from button 1.
  EXPECT_EQ(m.bindButton(-1, pad.buttons[33]), 0) << "slot 0 was bound longest ago";
  EXPECT_EQ(m.bindButton(-1, pad.buttons[0]), 1) << "then slot 1";
  // An explicit slot has to lie in 0..31: 32 is refused with -1, while 31 is accepted.
  EXPECT_EQ(m.bindButton(32, pad.buttons[1]), -1);
  EXPECT_EQ(m.bindButton(31, pad.buttons[1]), 31);
}

TEST_F(Manager, HatAndItsDirectionButtonsExcludeEachOther) {
  Pad pad = addPad("Pad", {}, 1, true);
  // A hat also offers its directions as buttons. If both were bound, one push would arrive twice,
  // as a hat code and as a button.
  SPOVButton* down = pad.hat->povButtons[4];
  EXPECT_EQ(m.bindButton(3, down), 3);
  EXPECT_EQ(m.getHatBinding(0), nullptr) << "binding a direction button unbinds the hat";
  EXPECT_EQ(gBindings.hatPresent, 0);
  EXPECT_EQ(m.bindHat(-1, pad.hat), 0);
  EXPECT_EQ(gBindings.hatPresent, 1);
  EXPECT_EQ(m.getButtonForFunction(3), nullptr) << "binding the hat empties its direction buttons' slots";
  EXPECT_EQ(m.getButtonForFunction(0), pad.buttons[0]);
  EXPECT_EQ(m.bindHat(-1, pad.hat), 0) << "already bound";
  EXPECT_EQ(gBindings.hatPresent, 1) << "an automatic binding of the bound hat counts nothing";
  // There is a single hat slot, 0. A refused index leaves both the binding and the counter as they
  // were.
  EXPECT_EQ(m.bindHat(1, pad.hat), -1);
  EXPECT_EQ(gBindings.hatPresent, 1);
  // Binding to slot 0 always counts, like every binding of an element.
  EXPECT_EQ(m.bindHat(0, pad.hat), 0);
  EXPECT_EQ(gBindings.hatPresent, 2);
  EXPECT_FALSE(m.clearHat(1));
  EXPECT_TRUE(m.clearHat(0));
  EXPECT_EQ(m.getHatBinding(0), nullptr);
  EXPECT_EQ(gBindings.hatPresent, 1);
  EXPECT_TRUE(m.clearHat(0)) << "nothing bound";
  EXPECT_EQ(gBindings.hatPresent, 1);
}

TEST_F(Manager, HoldingAllFreezesEveryElementUntilTheLastRelease) {
  Pad pad = addPad("Pad", {kRoleX}, 1, true);
  // These values are in place before the hold, so they are what the elements go on reporting while
  // held.
  pad.axes[0]->setValue(1000);
  pad.buttons[0]->setValue(1);
  pad.hat->setValue(90);
  EXPECT_EQ(m.holdNesting, 0);
  m.holdAll(true);
  // Holds nest: two of them need two releases, and the first release must not let the new values
  // through.
  m.holdAll(true);
  EXPECT_EQ(m.holdNesting, 2);
  pad.axes[0]->setValue(60000);
  pad.buttons[0]->setValue(0);
  pad.hat->setValue(270);
  m.holdAll(false);
  EXPECT_EQ(m.holdNesting, 1);
  EXPECT_EQ(pad.axes[0]->reported(), 1000) << "still held once";
  EXPECT_EQ(pad.buttons[0]->reported(), 1);
  EXPECT_EQ(pad.hat->reported(), 90);
  m.holdAll(false);
  EXPECT_EQ(m.holdNesting, 0);
  // Values set during the hold are not lost; the latest one shows as soon as the last hold ends.
  EXPECT_EQ(pad.axes[0]->reported(), 60000);
  EXPECT_EQ(pad.buttons[0]->reported(), 0);
  EXPECT_EQ(pad.hat->reported(), 270);
  // A release without a hold changes nothing, like an element's own.
  m.holdAll(false);
  EXPECT_EQ(m.holdNesting, 0);
  m.holdAll(true);
  EXPECT_EQ(m.holdNesting, 1);
  pad.axes[0]->setValue(5000);
  EXPECT_EQ(pad.axes[0]->reported(), 60000) << "one hold freezes again";
  m.holdAll(false);
}

TEST_F(Manager, SeparateBrakeNeedsAThrottleAxisOtherThanY) {
  Pad pad = addPad("Pad", {kRoleX, kRoleY, kRoleThrottle}, 0, false);
  EXPECT_EQ(gBindings.separateBrake, 1);
  // The result is the slot, not the role key: kRoleThrottle belongs to slot 2. The Y axis now
  // fills slots 1 and 2, so the brake is no longer separate.
  EXPECT_EQ(m.bindAxis(kRoleThrottle, pad.axes[1]), 2);
  EXPECT_EQ(gBindings.separateBrake, 0) << "the Y axis itself";
  EXPECT_TRUE(m.clearAxisRole(kRoleThrottle));
  EXPECT_EQ(gBindings.separateBrake, 0);
  // Role keys are distinct from slot numbers, so 3 is refused although a slot 3 exists. Clearing
  // an empty slot still succeeds; an unknown key does not.
  EXPECT_EQ(m.bindAxis(3, pad.axes[2]), -1) << "3 is no role key";
  EXPECT_FALSE(m.clearAxisRole(16));
  EXPECT_TRUE(m.clearAxisRole(kRoleRudder)) << "an empty slot";
}

TEST_F(Manager, ElementNamesShowTheDeviceOnlyWithTwoDevicesOrMore) {
  Pad pad = addPad("Pad", {kRoleX}, 1, false);
  char name[64];
  m.getElementName(pad.axes[0], name, sizeof name);
  EXPECT_STREQ(name, "X");
  // The second device makes the names ambiguous, so from here on the device is appended. Its empty
  // name shows as "undefined".
  Pad wheel = addPad("", {kRoleX}, 1, false);
  m.getElementName(pad.axes[0], name, sizeof name);
  EXPECT_STREQ(name, "X (Pad)");
  m.getElementName(wheel.buttons[0], name, sizeof name);
  EXPECT_STREQ(name, "B0 (undefined)");
  // A button that belongs to no device gives "unknown" for the device, and its own empty name
  // gives "undefined".
  SButton loose("");
  m.getElementName(&loose, name, sizeof name);
  EXPECT_STREQ(name, "undefined (unknown)");
  // The size includes the terminator: 4 bytes hold "X (" and a zero, so the name is cut instead of
  // overrunning the buffer.
  m.getElementName(pad.axes[0], name, 4);
  EXPECT_STREQ(name, "X (");
}

TEST_F(Manager, PollWritesTheSharedControlValues) {
  Pad pad = addPad("Pad", {kRoleX, kRoleY}, 3, true);
  pad.axes[0]->setValue(1000);
  pad.buttons[2]->setValue(1);
  // Exact multiples of 45 degrees give a code and the diagonals count as up or down. Other angles,
  // such as 10, read as none, like the centred -1.
  struct Case {
    int degrees;
    int code;
  } cases[] = {{315, kHatUp}, {0, kHatUp},     {45, kHatUp},    {90, kHatRight}, {135, kHatDown},
               {180, kHatDown}, {225, kHatDown}, {270, kHatLeft}, {10, kHatNone},  {-1, kHatNone}};
  for (const Case& c : cases) {
    pad.hat->setValue(c.degrees);
    EXPECT_TRUE(m.poll());
    EXPECT_EQ(gBindings.hatCode, c.code) << c.degrees;
  }
  EXPECT_EQ(gBindings.axisValue[0], 1000);
  EXPECT_EQ(gBindings.axisValue[1], 0) << "never read";
  EXPECT_EQ(gBindings.axisValue[2], 0) << "unbound";
  // Button 2 sits in slot 2 and sets bit 2: 1 << 2 = 4.
  EXPECT_EQ(gBindings.buttonMask, 4u);
}

TEST_F(Manager, LearningBindsWhatMoved) {
  Pad pad = addPad("Pad", {kRoleX, 0, 0}, 2, true);
  EXPECT_FALSE(m.learnAxis(kRoleRudder)) << "nothing moved";
  pad.axes[2]->setValue(32767);
  // A quarter of 65535 is about 16384, so a move of 16000 is too small to count as meant. The next
  // value makes it 32768 from the start and is detected.
  pad.axes[2]->setValue(32767 + 16000);  // less than a quarter of the range
  EXPECT_FALSE(m.learnAxis(kRoleRudder));
  pad.axes[2]->setValue(65535);
  int index = -1;
  EXPECT_EQ(m.detectAxis(&index), pad.axes[2]);
  EXPECT_EQ(index, 2);
  // After a detection the axis gets a new starting value before the long move down to 0 that
  // learnAxis has to notice.
  pad.axes[2]->setValue(65535 - 1);
  pad.axes[2]->setValue(0);
  EXPECT_TRUE(m.learnAxis(kRoleRudder));
  EXPECT_EQ(m.getAxisForRole(kRoleRudder), pad.axes[2]);
  EXPECT_FALSE(m.learnAxis(5));

  m.clearButtonFunction(0);
  // Both slots are emptied. Were button 1 still in slot 1, an automatic binding would return that
  // slot and not the first free one.
  m.clearButtonFunction(1);
  pad.buttons[1]->setValue(1);
  EXPECT_TRUE(m.learnButton());
  EXPECT_EQ(m.getButtonForFunction(0), pad.buttons[1]);
  EXPECT_EQ(pad.buttons[1]->reported(), 0) << "reset: the press is not seen again";
  EXPECT_FALSE(m.learnButton());

  m.clearHat(0);
  EXPECT_EQ(gBindings.hatPresent, 0);
  // learnHat binds like any other binding, so hatPresent goes from 0 back to 1.
  pad.hat->setValue(90);
  EXPECT_TRUE(m.learnHat());
  EXPECT_EQ(m.getHatBinding(0), pad.hat);
  EXPECT_EQ(gBindings.hatPresent, 1);
}

TEST_F(Manager, LearningAnAxisForAnUnknownRolePollsAndBindsNothing) {
  Pad pad = addPad("Pad", {kRoleX, 0}, 0, false);
  // This first poll fixes a value other than 1000, so the 1000 found later must come from the poll
  // inside learnAxis, which runs even though role 3 is then refused.
  m.poll();
  EXPECT_NE(gBindings.axisValue[0], 1000);
  pad.axes[0]->setValue(1000);
  pad.axes[1]->setValue(65535);  // moved by more than a quarter of its range
  EXPECT_FALSE(m.learnAxis(3));
  EXPECT_EQ(gBindings.axisValue[0], 1000) << "the detection polled the controllers";
  EXPECT_EQ(m.boundAxisCount(), 1);
  EXPECT_EQ(m.getAxisForRole(kRoleX), pad.axes[0]);
}

TEST_F(Manager, DisabledElementsAreNeitherAssignedNorLearned) {
  Pad pad = addPad("Pad", {kRoleX, kRoleY}, 2, false);
  // Disabling alone is not checked here; autoAssign is what drops the disabled elements. Button 1
  // does not move down into the freed slot 0.
  pad.axes[0]->disable();
  pad.buttons[0]->disable();
  m.autoAssign();
  EXPECT_EQ(m.getAxisForRole(kRoleX), nullptr);
  EXPECT_EQ(m.getButtonForFunction(0), nullptr) << "the disabled button left its slot";
  EXPECT_EQ(m.getButtonForFunction(1), pad.buttons[1]) << "the others keep theirs";
  pad.buttons[0]->setValue(1);
  EXPECT_EQ(m.detectButton(), nullptr);
}

TEST_F(Manager, RemovingADeviceDropsItsBindings) {
  Pad first = addPad("First", {kRoleX}, 1, false);
  Pad second = addPad("Second", {kRoleX}, 1, false);
  EXPECT_EQ(m.getAxisForRole(kRoleX), first.axes[0]);
  EXPECT_EQ(m.deviceCount(), 2);
  // The X role passes to the second device's axis, but buttons are not shuffled: slot 0 becomes
  // empty and the second device's button stays in slot 1.
  EXPECT_TRUE(face.removeDevice(first.device, true));
  EXPECT_EQ(m.getAxisForRole(kRoleX), second.axes[0]);
  EXPECT_EQ(m.getButtonForFunction(0), nullptr);
  EXPECT_EQ(m.getButtonForFunction(1), second.buttons[0]);
  EXPECT_EQ(m.deviceCount(), 1);
  EXPECT_EQ(m.getDevice(0), second.device);

  // Removed without being deleted, a device stays listed but dormant.
  EXPECT_TRUE(face.removeDevice(second.device, false));
  EXPECT_EQ(m.getAxisForRole(kRoleX), nullptr);
  EXPECT_EQ(second.device->joyInterface, nullptr);
  EXPECT_TRUE(face.contains(second.device));
}

TEST_F(Manager, ElementLookUpRunsAcrossDevices) {
  Pad first = addPad("First", {kRoleX, kRoleY}, 2, true);
  Pad second = addPad("Second", {kRoleX}, 1, false);
  EXPECT_EQ(m.axisCount(), 3);
  EXPECT_EQ(m.getAxis(2), second.axes[0]);
  EXPECT_EQ(m.getAxis(3), nullptr);
  // The eight directions of the first hat count as buttons and follow its two own ones at 2..9, so
  // the second device's button has index 10.
  EXPECT_EQ(m.buttonCount(), 2 + 8 + 1);
  EXPECT_EQ(m.getButton(10), second.buttons[0]);
  EXPECT_EQ(m.getHat(0), first.hat);
  EXPECT_EQ(m.getInterface(1), &face);
}

TEST(ControllerFileName, OnlyPlainNamesInTheProgramsFolderAreTaken) {
  Joystick::CManager manager;
  struct Case {
    const char* given;
    const char* kept;
  } cases[] = {
      // A name that is not a plain file name is ignored: the previous one stays.
      {"pads.txt", "pads.txt"},        {"..", "start.txt"},           {".", "start.txt"},
      {"../stone.ini", "start.txt"},   {"sub/pads.txt", "start.txt"}, {"..\\pads.txt", "start.txt"},
      {"C:pads.txt", "start.txt"},     {"/etc/passwd", "start.txt"},  {"my..pads", "my..pads"},
  };
  char name[64];
  for (const Case& c : cases) {
    // A known name is set before each case, so a refused name shows as "start.txt" and not as the
    // result of the case before.
    manager.setFileName("start.txt");
    manager.setFileName(c.given);
    manager.getFileName(name, sizeof name);
    EXPECT_STREQ(name, c.kept) << c.given;
  }
  // The last case left "my..pads" in place, and neither an empty string nor a null pointer may
  // replace it.
  manager.setFileName("");
  manager.setFileName(nullptr);
  manager.getFileName(name, sizeof name);
  EXPECT_STREQ(name, "my..pads") << "an empty name is ignored";

  // Copying a manager carries the file name over.
  Joystick::CManager copy(manager);
  copy.getFileName(name, sizeof name);
  EXPECT_STREQ(name, "my..pads");
  EXPECT_EQ(copy.deviceCount(), 0);
}

}  // namespace
