/*
 * Builds the joystick device list from an enumeration and copies each device's state into its
 * elements. init starts the input service and enumerates; enumerate clears the found marks, sets
 * up or recognises each reported device, takes out those left unmarked and then adds made-up Z
 * axes. An element is tied to its data by a byte offset into the joystick state, chosen at set-up
 * and used again for its range, name and polled value. Each SDIDevice owns its handle, and a null
 * handle means closed: poll then fails and open disables the elements.
 */
#include "foundation/input/direct_input.h"

#include <vector>

#include "foundation/input/controller_manager.h"
#include "foundation/config/message_table.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"

using plat::InputObjectKind;

namespace {

// The range and centre of an axis at a state offset.
void setUpRange(plat::InputDevice* device, SDIAxis* axis) {
  // These defaults serve when there is no handle or the range query fails.
  int32_t min = 0, max = 65535;
  if (device) {
    device->setDeadZone(axis->offset, 0);
    if (!device->range(axis->offset, min, max)) {
      // Set again so that nothing a failed query wrote is used.
      min = 0;
      max = 65535;
    }
  }
  axis->setMin(min);
  axis->setMax(max);
  bool oneSided = axis->offset == plat::kStateAxisZ || axis->offset == plat::kStateSlider0 ||
                  axis->offset == plat::kStateSlider1;
  // A one-sided axis rests at 0, the others halfway: 0 to 65535 gives 32767, -1000 to 1000 gives
  // 0. The difference is taken in 64 bits because max - min can exceed the int range.
  axis->setCenter(oneSided ? 0 : static_cast<int>(min + (int64_t(max) - min) / 2));
}

}  // namespace

// ---------------------------------------------------------------- elements

SDIAxis::SDIAxis(const char* elementName, int role, int stateOffset, bool fakeAxis)
    : SAxis(elementName, role), offset(stateOffset), fake(fakeAxis ? 1 : 0) {}

// The fake mark is attempted even after an earlier write failed, but the result stays false.
bool SDIAxis::writeReport(COutStream* file) {
  bool ok = SAxis::writeReport(file) && streamPrintf(file, "  DI Field:     %d\n", offset) >= 0;
  if (fake) ok = streamPrintf(file, "                ***Fake Z-Axis\n") >= 0 && ok;
  return ok;
}

SDIButton::SDIButton(const char* elementName, int stateOffset) : SButton(elementName), offset(stateOffset) {}

SDIHat::SDIHat(const char* elementName, int stateOffset) : SHat(elementName), offset(stateOffset) {}

// ---------------------------------------------------------------- SDIDevice

SDIDevice::SDIDevice(const char* productName, const plat::InputInstance& instanceId,
                     std::unique_ptr<plat::InputDevice> inputDevice)
    : SDevice(productName), device(std::move(inputDevice)), instance(instanceId) {
  const plat::InputInstance& g = instance;
  // The identity tells two joysticks of the same model apart, which the product name alone cannot.
  uniqueName = formatString("%s (%X-%X-%X-%X-%X-%X-%X-%X-%X-%X-%X)", name.c_str(), g.data1, g.data2, g.data3,
                            g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                            g.data4[7]);
}

SDIDevice::~SDIDevice() {
  if (device) device->unacquire();
  device.reset();
}

const char* SDIDevice::getName() const { return uniqueName.c_str(); }

// Returns true even without a handle; the elements are then disabled instead.
bool SDIDevice::open() {
  SDevice::open();
  if (!device) disableAll();
  return true;
}

bool SDIDevice::close() {
  if (device) device->unacquire();
  device.reset();
  disableAll();
  return true;
}

bool SDIDevice::poll() {
  if (!device) return false;
  plat::JoystickState state;
  // On failure nothing is written, so the elements keep the values of the last good poll.
  if (!device->poll() || !device->state(state)) return false;

  for (Joystick::SAxis* a = axes; a; a = Joystick::nextOf(a)) {
    auto* axis = dynamic_cast<SDIAxis*>(a);
    if (!axis) continue;
    int at = axis->offset;
    // Each axis takes four bytes of the state, so offset 8 reads axis[2]. An offset outside the
    // axes or not a multiple of 4 reads as 0.
    axis->setValue(at >= 0 && at <= plat::kStateSlider1 && at % 4 == 0 ? state.axis[at / 4] : 0);
  }
  for (Joystick::SHat* h = hats; h; h = Joystick::nextOf(h)) {
    auto* hat = dynamic_cast<SDIHat*>(h);
    if (!hat) continue;
    int k = (hat->offset - plat::kStatePov0) / 4;
    if (k < 0 || k >= plat::kMaxInputPovs) continue;
    uint32_t pov = state.pov[k];
    // The state gives hundredths of a degree and the element whole degrees: 9000 becomes 90. A low
    // half of 0xFFFF means the hat is centred, passed on as -1.
    hat->setValue((pov & 0xFFFF) == 0xFFFF ? -1 : static_cast<int>(pov / 100));
  }
  int n = 0;
  // n also advances over entries that are skipped, so the loop covers the first diButtonCount
  // places of the list and leaves later buttons alone.
  for (Joystick::SButton* b = buttons; b && n < diButtonCount; b = Joystick::nextOf(b), ++n) {
    auto* button = dynamic_cast<SDIButton*>(b);
    if (!button) continue;
    int k = button->offset - plat::kStateButton0;
    button->setValue(k >= 0 && k < plat::kMaxInputButtons && state.button[k] ? 1 : 0);
  }
  return true;
}

// ---------------------------------------------------------------- CDIInterface

CDIInterface::CDIInterface() : CJoyInterface("DirectInput") {}

CDIInterface::~CDIInterface() { CDIInterface::release(); }

// Releasing first makes a repeated init start afresh. The base init runs after the enumeration
// because it needs the devices listed, and a failed enumeration does not make init fail.
bool CDIInterface::init() {
  release();
  directInput = plat::InputSystem::create();
  if (!directInput) return false;
  enumerate(true);
  CJoyInterface::init();
  return true;
}

// The base releases the devices before the service that opened their handles goes away.
bool CDIInterface::release() {
  CJoyInterface::release();
  directInput.reset();
  return true;
}

// On true the list holds the device; on false the caller still owns it and must delete it, as
// setUpDevice does.
bool CDIInterface::addUniqueDevice(SDIDevice* device) {
  for (Joystick::SDevice* d = devices; d; d = d->next) {
    auto* known = dynamic_cast<SDIDevice*>(d);
    if (!known || !(known->instance == device->instance)) continue;
    known->found = 1;
    if (!known->joyInterface) {
      // A device removed earlier without being deleted is back.
      known->joyInterface = this;
      known->open();
      if (manager) manager->autoAssign();
    }
    return false;
  }
  return addDevice(device);
}

bool CDIInterface::enumerate(bool deleteMissing) {
  for (Joystick::SDevice* d = devices; d; d = d->next)
    if (auto* di = dynamic_cast<SDIDevice*>(d)) di->found = 0;
  if (!directInput) return false;

  std::vector<plat::InputDeviceInfo> found;
  // A failed enumeration returns before the removal step, so it does not drop the listed devices.
  if (!directInput->enumerate(found)) return false;
  for (const plat::InputDeviceInfo& info : found) setUpDevice(info);

  for (Joystick::SDevice* d = devices; d;) {
    // Read before the removal, which may delete d.
    Joystick::SDevice* following = d->next;
    auto* di = dynamic_cast<SDIDevice*>(d);
    // When missing devices are kept, only those still attached to the interface are removed, so
    // none is removed twice. With deleteMissing, devices detached earlier are deleted too.
    if (di && !di->found && (deleteMissing || di->joyInterface)) removeDevice(di, deleteMissing);
    d = following;
  }

  // A device with a slider but no Z axis gets a made-up Z axis before the slider.
  for (Joystick::SDevice* d = devices; d; d = d->next) {
    auto* di = dynamic_cast<SDIDevice*>(d);
    if (!di || !di->enabled) continue;
    SDIAxis* slider = nullptr;
    bool hasZ = false;
    for (Joystick::SAxis* a = di->axes; a; a = Joystick::nextOf(a)) {
      auto* axis = dynamic_cast<SDIAxis*>(a);
      if (!axis) continue;
      if (axis->offset == plat::kStateSlider0 && !slider) slider = axis;
      // A made-up axis from an earlier enumeration has this offset as well, so a device never gets
      // a second one.
      if (axis->offset == plat::kStateAxisZ) hasZ = true;
    }
    if (!slider || hasZ) continue;
    auto* fake = new SDIAxis(translateMessage("Z Axis"), Joystick::kRoleThrottle, plat::kStateAxisZ, true);
    di->insertAxisBefore(fake, slider);
    setUpRange(di->device.get(), fake);
    fake->swap = 1;
  }
  return true;
}

// One device of the enumeration. A device whose set-up fails after it was
// added is taken out again, so nothing polls it through a closed handle.
void CDIInterface::setUpDevice(const plat::InputDeviceInfo& info) {
  std::unique_ptr<plat::InputDevice> handle = directInput->openDevice(info.instance);
  if (!handle) return;
  plat::InputDeviceInfo caps;
  // The checks use what the opened handle reports. A device with too many buttons is refused whole
  // rather than cut short.
  if (!handle->info(caps) || caps.type != plat::kInputDeviceJoystick || caps.buttonCount > plat::kMaxInputButtons)
    return;

  // The handle moves into the device here, so later code must go through device->device. A new
  // device starts marked found and so survives the removal step in enumerate.
  auto* device = new SDIDevice(caps.productName.c_str(), info.instance, std::move(handle));
  if (!addUniqueDevice(device)) {
    // Also closes the second handle just opened to a joystick already listed.
    delete device;
    return;
  }

  std::vector<plat::InputObject> objects;
  if (!device->device->objects(objects)) {
    removeDevice(device, true);
    return;
  }

  // The elements of each object, by kind.
  struct AxisKind {
    InputObjectKind kind;
    const char* name;
    int role;
    int offset;
    bool swap;
  };
  // The state offset follows from the object's kind, not from its place in the enumeration.
  static const AxisKind kAxes[] = {
      {InputObjectKind::xAxis, "X Axis", Joystick::kRoleX, plat::kStateAxisX, false},
      {InputObjectKind::yAxis, "Y Axis", Joystick::kRoleY, plat::kStateAxisY, false},
      {InputObjectKind::zAxis, "Z Axis", Joystick::kRoleThrottle, plat::kStateAxisZ, true},
      {InputObjectKind::rxAxis, "RX Axis", 0, plat::kStateAxisRx, false},
      {InputObjectKind::ryAxis, "RY Axis", 0, plat::kStateAxisRy, false},
      {InputObjectKind::rzAxis, "RZ Axis", Joystick::kRoleRudder, plat::kStateAxisRz, false},
  };
  int hatNumber = 0;
  for (const plat::InputObject& object : objects) {
    if (object.kind == InputObjectKind::slider) {
      // The state has two slider places, so further sliders are ignored. Only slider 0 gets the
      // throttle role.
      if (device->sliderCount >= 2) continue;
      int number = device->sliderCount++;
      std::string name = formatString("%s %d", translateMessage("Slider"), number);
      auto* axis = new SDIAxis(name.c_str(), number == 0 ? Joystick::kRoleThrottle : 0,
                               plat::kStateSlider0 + 4 * number);
      axis->swap = 1;
      device->addAxis(axis);
    } else if (object.kind == InputObjectKind::pov) {
      if (hatNumber >= plat::kMaxInputPovs) continue;
      std::string name = formatString("%s %d", translateMessage("POV Hat"), hatNumber);
      // Hats are numbered as they come: the third is number 2, at offset 32 + 4 * 2 = 40.
      device->addHat(new SDIHat(name.c_str(), plat::kStatePov0 + 4 * hatNumber));
      ++hatNumber;
    } else if (object.kind == InputObjectKind::button) {
      if (device->diButtonCount >= plat::kMaxInputButtons) continue;
      std::string name = formatString("%s %d", translateMessage("Button"), device->diButtonCount);
      // Buttons take one byte each, so button 5 has offset 53. The count is raised only after both
      // name and offset have used it.
      device->addButton(new SDIButton(name.c_str(), plat::kStateButton0 + device->diButtonCount));
      ++device->diButtonCount;
    } else {
      for (const AxisKind& k : kAxes) {
        if (k.kind != object.kind) continue;
        auto* axis = new SDIAxis(translateMessage(k.name), k.role, k.offset);
        axis->swap = k.swap ? 1 : 0;
        device->addAxis(axis);
      }
    }
  }

  plat::InputDevice* handleOf = device->device.get();
  std::string objectName;
  for (Joystick::SAxis* a = device->axes; a; a = Joystick::nextOf(a)) {
    auto* axis = static_cast<SDIAxis*>(a);
    setUpRange(handleOf, axis);
    // The device's own name replaces the general one. An axis without a name is disabled, while
    // hats and buttons below just keep their general names.
    if (handleOf->objectName(axis->offset, objectName)) axis->setName(objectName.c_str());
    else axis->disable();
  }
  for (Joystick::SHat* h = device->hats; h; h = Joystick::nextOf(h)) {
    auto* hat = static_cast<SDIHat*>(h);
    if (handleOf->objectName(hat->offset, objectName)) hat->setName(objectName.c_str());
  }
  for (Joystick::SButton* b = device->buttons; b; b = Joystick::nextOf(b)) {
    auto* button = static_cast<SDIButton*>(b);
    if (handleOf->objectName(button->offset, objectName)) button->setName(objectName.c_str());
  }

  // Acquired last, once ranges and names are done; a device that cannot be acquired is removed and
  // deleted.
  if (!handleOf->acquire()) removeDevice(device, true);
}
