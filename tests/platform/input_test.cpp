/*
 * Drives the input layer through virtual joysticks, whose axes, buttons and hats the tests move,
 * and through a force device that records its calls. A test plugs in a stick, enumerates to learn
 * its identity, opens it by that identity, acquires it, and then polls before reading the state.
 * Objects are addressed by their byte offset in the joystick state: axes from 0 in steps of 4,
 * hats from 32, buttons from 48 at one byte each. Faults, virtual devices and the force log are
 * reached through free functions and outlive a single object, so the fixtures reset the faults and
 * the log around tests.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/virtual_joystick.h"

namespace {

using plat::InputObjectKind;

// Returns a copy of the first entry with exactly this name, so the result stays valid when the
// list was a temporary. Where two devices share a name the second cannot be reached this way.
std::optional<plat::InputDeviceInfo> findByName(const std::vector<plat::InputDeviceInfo>& list,
                                               const std::string& name) {
  for (const plat::InputDeviceInfo& d : list)
    if (d.productName == name) return d;
  return std::nullopt;
}

// Each test gets an input system of its own. Devices opened as locals in a test are destroyed
// before it, since the fixture outlives the test body.
class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    system = plat::InputSystem::create();
    ASSERT_NE(system, nullptr);
  }
  // Removes a fault that a test armed but never used up, which would otherwise hit the next test.
  void TearDown() override { plat::injectInputFault(plat::InputFault::none); }

  // Each call enumerates anew, which is also how newly plugged devices become known. It reports
  // failure through EXPECT because it returns a value, and then hands back whatever the list
  // holds.
  std::vector<plat::InputDeviceInfo> enumerate(bool forceOnly = false) {
    std::vector<plat::InputDeviceInfo> list;
    EXPECT_TRUE(system->enumerate(list, forceOnly));
    return list;
  }

  // Opens the device of that name, acquired.
  std::unique_ptr<plat::InputDevice> open(const char* name) {
    std::optional<plat::InputDeviceInfo> info = findByName(enumerate(), name);
    // A missing device gives null and no failure here, so callers have to check the pointer before
    // use.
    if (!info) return nullptr;
    auto device = system->openDevice(info->instance);
    if (device) {
      EXPECT_TRUE(device->acquire());
    }
    return device;
  }

  // The order is fixed: poll fetches fresh values from the device, and state then hands them out.
  // The device must have been acquired.
  plat::JoystickState read(plat::InputDevice& device) {
    plat::JoystickState state;
    EXPECT_TRUE(device.poll());
    EXPECT_TRUE(device.state(state));
    return state;
  }

  std::unique_ptr<plat::InputSystem> system;
};

TEST_F(Input, EnumeratesAVirtualJoystickWithItsObjects) {
  // Plugged in before the enumeration, so that the list can contain it. The numbers are axes,
  // buttons and hats, as the counts checked below show.
  ScopedVirtualJoystick joystick(stick("Test Stick", 3, 4, 1));
  ASSERT_GE(joystick.id, 0);
  std::optional<plat::InputDeviceInfo> info = findByName(enumerate(), "Test Stick");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->type, plat::kInputDeviceJoystick);
  EXPECT_EQ(info->axisCount, 3);
  EXPECT_EQ(info->buttonCount, 4);
  EXPECT_EQ(info->povCount, 1);

  auto device = system->openDevice(info->instance);
  ASSERT_NE(device, nullptr);
  std::vector<plat::InputObject> objects;
  ASSERT_TRUE(device->objects(objects));
  struct Expected {
    InputObjectKind kind;
    int offset;
    const char* name;
  } expected[] = {
      {InputObjectKind::xAxis, 0, "X Axis"},       {InputObjectKind::yAxis, 4, "Y Axis"},
      {InputObjectKind::zAxis, 8, "Z Axis"},       {InputObjectKind::pov, 32, "Hat Switch"},
      {InputObjectKind::button, 48, "Button 1"},   {InputObjectKind::button, 49, "Button 2"},
      {InputObjectKind::button, 50, "Button 3"},   {InputObjectKind::button, 51, "Button 4"},
  };
  // An ASSERT, because the loop below indexes both arrays by the same counter.
  ASSERT_EQ(objects.size(), std::size(expected));
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(objects[i].kind, expected[i].kind) << i;
    EXPECT_EQ(objects[i].offset, expected[i].offset) << i;
    EXPECT_EQ(objects[i].name, expected[i].name) << i;
  }
  // Starts at -1, a value outside the expected range, so that the checks prove both numbers were
  // written.
  int32_t min = -1, max = -1;
  // Ranges are asked by offset: 8 is the Z axis, the third of 4 bytes each.
  EXPECT_TRUE(device->range(8, min, max));
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 65535);
  EXPECT_FALSE(device->range(12, min, max)) << "no rotation axis";
  EXPECT_FALSE(device->range(48, min, max)) << "a button has no range";
  std::string name;
  EXPECT_TRUE(device->objectName(32, name));
  EXPECT_EQ(name, "Hat Switch");
  // The four buttons take offsets 48 to 51, so 52 would be a fifth one.
  EXPECT_FALSE(device->objectName(52, name));
}

TEST_F(Input, StateHoldsAxesPointsOfViewAndButtonsAtTheirOffsets) {
  ScopedVirtualJoystick joystick(stick("State Stick", 2, 3, 1));
  auto device = open("State Stick");
  ASSERT_NE(device, nullptr);

  plat::JoystickState s = read(*device);
  // Virtual axes run from -32768 to 32767 and are read as 0 to 65535, that is, shifted by 32768. A
  // resting axis at 0 thus reads 32768.
  EXPECT_EQ(s.axis[0], 32768) << "a centred axis";
  EXPECT_EQ(s.pov[0], plat::kPovCentred);
  EXPECT_EQ(s.pov[1], plat::kPovCentred) << "a hat the device does not have";

  plat::setVirtualAxis(joystick.id, 0, -32768);
  plat::setVirtualAxis(joystick.id, 1, 32767);
  plat::setVirtualButton(joystick.id, 2, true);
  // Directions are reported in hundredths of a degree, clockwise from up, so 45 becomes 4500. The
  // -1 lets go of the hat.
  struct {
    int degrees;
    uint32_t pov;
  } hats[] = {{0, 0}, {45, 4500}, {90, 9000}, {135, 13500}, {180, 18000}, {225, 22500}, {270, 27000}, {315, 31500}, {-1, plat::kPovCentred}};
  for (const auto& h : hats) {
    plat::setVirtualHat(joystick.id, 0, h.degrees);
    s = read(*device);
    EXPECT_EQ(s.pov[0], h.pov) << h.degrees;
  }
  // These checks use the state from the last pass of the loop. The axes and the button were set
  // before it and have kept their values while the hat moved.
  EXPECT_EQ(s.axis[0], 0);
  EXPECT_EQ(s.axis[1], 65535);
  EXPECT_EQ(s.button[0], 0);
  EXPECT_NE(s.button[2], 0);

  // Reading is tied to being acquired: after this call the same open device refuses to give its
  // state.
  device->unacquire();
  EXPECT_FALSE(device->state(s)) << "the state of a device not acquired";
}

// The dead zone is given in parts of 10000 and set per axis. With 1000 the zone reaches about 3277
// to either side of the centre, so 3000 falls inside and 4000 outside.
TEST_F(Input, DeadZoneReadsAsCentre) {
  ScopedVirtualJoystick joystick(stick("Dead Zone Stick", 2, 1, 0));
  auto device = open("Dead Zone Stick");
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->setDeadZone(0, 1000));  // a tenth of each half
  EXPECT_FALSE(device->setDeadZone(0, 10001));
  EXPECT_FALSE(device->setDeadZone(48, 0)) << "a button has no dead zone";
  plat::setVirtualAxis(joystick.id, 0, 3000);
  plat::setVirtualAxis(joystick.id, 1, 3000);
  plat::JoystickState s = read(*device);
  // Inside the zone the value is the middle of the range, 65535 / 2 = 32767, which is one less
  // than what an axis at rest reads without a zone.
  EXPECT_EQ(s.axis[0], 32767);
  EXPECT_EQ(s.axis[1], 35768) << "no dead zone on Y";
  plat::setVirtualAxis(joystick.id, 0, 4000);
  // Outside the zone the value is not stretched to fill the range: 4000 + 32768 = 36768, the same
  // as with no zone.
  EXPECT_EQ(read(*device).axis[0], 36768);
}

TEST_F(Input, GameControllerIsLaidOutAsSticksTriggersButtonsAndPad) {
  plat::VirtualJoystick pad;
  pad.name = "Test Pad";
  pad.gameController = true;
  ScopedVirtualJoystick joystick(pad);
  auto device = open("Test Pad");
  ASSERT_NE(device, nullptr);
  std::vector<plat::InputObject> objects;
  ASSERT_TRUE(device->objects(objects));
  std::vector<std::string> names;
  for (const plat::InputObject& o : objects) names.push_back(o.name);
  // The order is part of the check: six axes, eleven buttons, then the pad as one hat. The four
  // directions of the pad do not appear as buttons.
  const std::vector<std::string> expected = {"Left Stick X", "Left Stick Y", "Left Trigger", "Right Stick X",
                                             "Right Stick Y", "Right Trigger", "A", "B", "X", "Y", "Back",
                                             "Guide", "Start", "Left Stick", "Right Stick", "Left Shoulder",
                                             "Right Shoulder", "D-Pad"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(objects[2].offset, 8) << "left trigger as Z";
  EXPECT_EQ(objects[5].offset, 24) << "right trigger as the first slider";

  plat::JoystickState s = read(*device);
  // Triggers run backwards: 65535 when released and 0 when fully pressed. Offset 8 is the third
  // axis, hence index 2.
  EXPECT_EQ(s.axis[2], 65535) << "a released trigger reads like a released pedal";
  plat::setVirtualAxis(joystick.id, 4, 32767);  // left trigger fully pressed
  plat::setVirtualButton(joystick.id, 0, true);  // A
  // Virtual buttons 11 and 14 are pad directions. They end up in the hat value, where up (0) and
  // right (9000) together give 4500.
  plat::setVirtualButton(joystick.id, 11, true);  // pad up
  plat::setVirtualButton(joystick.id, 14, true);  // pad right
  s = read(*device);
  EXPECT_EQ(s.axis[2], 0);
  EXPECT_NE(s.button[0], 0);
  EXPECT_EQ(s.pov[0], 4500u) << "up and right together";
}

// Follows one open device through unplugging and replugging. Its object is kept all the time, and
// once the stick is back and enumerated, acquiring it again is enough to read.
TEST_F(Input, HotPluggedDevicesComeAndGoAtTheNextEnumeration) {
  EXPECT_FALSE(findByName(enumerate(), "Late Stick"));
  ScopedVirtualJoystick joystick(stick("Late Stick", 2, 2, 0));
  std::optional<plat::InputDeviceInfo> info = findByName(enumerate(), "Late Stick");
  ASSERT_TRUE(info);
  // Kept as a copy, because info is assigned again after the stick returns and the two identities
  // are compared then.
  plat::InputInstance instance = info->instance;
  auto device = system->openDevice(instance);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->acquire());
  EXPECT_TRUE(device->poll());

  joystick.detach();
  // The enumeration after the change is what makes the system notice it, both here and after
  // plugging in again.
  EXPECT_FALSE(findByName(enumerate(), "Late Stick"));
  plat::JoystickState s;
  EXPECT_FALSE(device->poll()) << "an unplugged device cannot be read";
  EXPECT_FALSE(device->state(s));
  EXPECT_FALSE(device->acquire());

  // Plugged back in: the same identity, and the opened device reads again.
  ScopedVirtualJoystick again(stick("Late Stick", 2, 2, 0));
  info = findByName(enumerate(), "Late Stick");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->instance, instance);
  // The new virtual stick is driven by its own id, while the reading goes through the device
  // opened before the unplugging.
  plat::setVirtualAxis(again.id, 1, 32767);
  ASSERT_TRUE(device->acquire());
  EXPECT_EQ(read(*device).axis[1], 65535);
}

TEST_F(Input, IdenticalDevicesHaveTheirOwnIdentity) {
  ScopedVirtualJoystick first(stick("Twin Stick", 2, 2, 0));
  ScopedVirtualJoystick second(stick("Twin Stick", 2, 2, 0));
  std::vector<plat::InputDeviceInfo> twins;
  // Collects by hand because findByName would stop at the first twin.
  for (const plat::InputDeviceInfo& d : enumerate())
    if (d.productName == "Twin Stick") twins.push_back(d);
  ASSERT_EQ(twins.size(), 2u);
  EXPECT_FALSE(twins[0].instance == twins[1].instance);
}

// The kind decides the place in the state, not the position among the axes. The third axis is
// declared a slider, so it lands at offset 24, which is index 24 / 4 = 6, while the virtual stick
// still moves it as axis 2.
TEST_F(Input, VirtualAxisKindsAreHonoured) {
  plat::VirtualJoystick v = stick("Throttle Stick", 3, 8, 0);
  v.axisKinds = {InputObjectKind::xAxis, InputObjectKind::yAxis, InputObjectKind::slider};
  ScopedVirtualJoystick joystick(v);
  auto device = open("Throttle Stick");
  ASSERT_NE(device, nullptr);
  std::vector<plat::InputObject> objects;
  ASSERT_TRUE(device->objects(objects));
  ASSERT_GE(objects.size(), 3u);
  EXPECT_EQ(objects[2].kind, InputObjectKind::slider);
  EXPECT_EQ(objects[2].offset, 24);
  EXPECT_EQ(objects[2].name, "Slider");
  plat::setVirtualAxis(joystick.id, 2, 32767);
  EXPECT_EQ(read(*device).axis[6], 65535);
}

// A fault hits the next call of its kind and is used up by it. Each pair of calls shows this: the
// first fails, and the same call repeated succeeds.
TEST_F(Input, InjectedFaultsFailOnce) {
  ScopedVirtualJoystick joystick(stick("Faulty Stick", 2, 2, 0));
  std::optional<plat::InputDeviceInfo> info = findByName(enumerate(), "Faulty Stick");
  ASSERT_TRUE(info);
  plat::injectInputFault(plat::InputFault::openDevice);
  EXPECT_EQ(system->openDevice(info->instance), nullptr);
  auto device = system->openDevice(info->instance);
  ASSERT_NE(device, nullptr);
  plat::injectInputFault(plat::InputFault::acquire);
  EXPECT_FALSE(device->acquire());
  EXPECT_TRUE(device->acquire());
  std::vector<plat::InputObject> objects;
  plat::injectInputFault(plat::InputFault::objects);
  EXPECT_FALSE(device->objects(objects));
  EXPECT_TRUE(device->objects(objects));
  plat::injectInputFault(plat::InputFault::poll);
  EXPECT_FALSE(device->poll());
  EXPECT_TRUE(device->poll());
}

// Both ways of opening must give null for an identity that belongs to no listed device.
TEST_F(Input, AnUnknownIdentityOpensNothing) {
  plat::InputInstance nobody;
  nobody.data1 = 0xDEADBEEF;
  EXPECT_EQ(system->openDevice(nobody), nullptr);
  EXPECT_EQ(system->openForceDevice(nobody), nullptr);
}

// ---------------------------------------------------------------- the recording force device

class RecordingForce : public Input {
 protected:
  void SetUp() override {
    Input::SetUp();
    plat::useRecordingForceDevice(true);
    plat::clearRecordedForceCalls();
  }
  void TearDown() override {
    // The device goes first, while recording is still on and the input system that opened it still
    // exists. The log is cleared after that, so nothing from this test remains in it.
    device.reset();
    plat::useRecordingForceDevice(false);
    plat::clearRecordedForceCalls();
    Input::TearDown();
  }

  // Enumerating for force devices only must give just the recorder. A failed ASSERT leaves this
  // helper but not the calling test.
  void openRecorder() {
    std::vector<plat::InputDeviceInfo> list = enumerate(true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].forceFeedback);
    device = system->openForceDevice(list[0].instance);
    ASSERT_NE(device, nullptr);
  }

  std::unique_ptr<plat::ForceDevice> device;
};

TEST_F(RecordingForce, IsTheOnlyForceDeviceAndLogsEveryCall) {
  ScopedVirtualJoystick joystick(stick("Plain Stick", 2, 2, 0));
  openRecorder();
  EXPECT_TRUE(findByName(enumerate(false), "Plain Stick")) << "joysticks are still listed for reading";

  ASSERT_TRUE(device->acquire());
  plat::EffectParameters p;
  p.kind = plat::EffectKind::damper;
  p.conditionCount = 2;
  p.condition[0].positiveCoefficient = 5000;
  // A copy of the parameters as they were at creation, since p is changed below. The log has to
  // hold these earlier values for the create call.
  const plat::EffectParameters created = p;
  int effect = device->createEffect(p);
  // Handles are positive; 0 means that creation failed.
  ASSERT_GT(effect, 0);
  EXPECT_EQ(device->effectStatus(effect), 0) << "created but not started";
  EXPECT_TRUE(device->startEffect(effect, 1));
  EXPECT_EQ(device->effectStatus(effect), 1);
  p.condition[0].positiveCoefficient = 7000;
  EXPECT_TRUE(device->setEffectParameters(effect, p, plat::kEffectParamTypeSpecific));
  // Plays the part of an effect that ends by itself. It changes the status reported below but adds
  // no entry to the log.
  plat::setRecordedEffectPlaying(effect, false);
  EXPECT_EQ(device->effectStatus(effect), 0);
  EXPECT_TRUE(device->stopEffect(effect));
  // From here on the handle is unknown. The two calls that follow are refused and leave no entry,
  // which is why the expected list goes from release straight to reset.
  device->releaseEffect(effect);
  EXPECT_EQ(device->effectStatus(effect), -1) << "a released effect is unknown";
  EXPECT_FALSE(device->startEffect(effect, 1));
  EXPECT_TRUE(device->resetEffects());

  const std::vector<plat::ForceCall>& calls = plat::recordedForceCalls();
  std::vector<plat::ForceCall::Kind> kinds;
  for (const plat::ForceCall& c : calls) kinds.push_back(c.kind);
  using K = plat::ForceCall;
  // Positions matter for the checks below: entry 1 is the create call, entry 3 the start and entry
  // 5 the update.
  const std::vector<plat::ForceCall::Kind> expected = {K::acquire, K::create, K::status, K::start,  K::status,
                                                        K::update,  K::status, K::stop,   K::release, K::reset};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(calls[1].parameters, created);
  EXPECT_EQ(calls[5].parameters.condition[0].positiveCoefficient, 7000);
  EXPECT_EQ(calls[5].what, plat::kEffectParamTypeSpecific);
  EXPECT_EQ(calls[3].iterations, 1);
}

TEST_F(RecordingForce, InjectedFaultsRefuseOnce) {
  openRecorder();
  plat::injectForceFault(plat::ForceFault::acquire);
  EXPECT_FALSE(device->acquire());
  EXPECT_TRUE(device->acquire());
  plat::EffectParameters p;
  // A refused creation returns 0 and not a negative number, and the next attempt gives a usable
  // handle.
  plat::injectForceFault(plat::ForceFault::create);
  EXPECT_EQ(device->createEffect(p), 0);
  int effect = device->createEffect(p);
  ASSERT_GT(effect, 0);
  plat::injectForceFault(plat::ForceFault::start);
  EXPECT_FALSE(device->startEffect(effect, 1));
  EXPECT_TRUE(device->startEffect(effect, 1));
}

TEST_F(RecordingForce, OffFindsOnlyRealForceDevices) {
  // Undoes what SetUp switched on. The list may hold force devices of the machine or be empty, so
  // the test only demands that a stick without force feedback is absent.
  plat::useRecordingForceDevice(false);
  ScopedVirtualJoystick joystick(stick("No Motor Stick", 2, 2, 0));
  for (const plat::InputDeviceInfo& d : enumerate(true)) EXPECT_NE(d.productName, "No Motor Stick");
}

}  // namespace
