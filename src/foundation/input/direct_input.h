// The DirectInput interface of the controller model: finds the attached
// joysticks, builds a device for each with its axes, buttons and hats, sets
// them up for polling and reads their state once a frame.
#pragma once

#include <memory>
#include <string>

#include "foundation/input/joystick.h"
#include "platform/input.h"

// An axis and the offset of its value in the joystick state.
struct SDIAxis : Joystick::SAxis {
  SDIAxis(const char* elementName, int role, int stateOffset, bool fakeAxis = false);
  bool writeReport(COutStream* file) override;

  int offset;
  uint8_t fake;  // a Z axis made up for a device that has a slider but no Z
};

struct SDIButton : Joystick::SButton {
  SDIButton(const char* elementName, int stateOffset);
  int offset;  // 48 + the button's number
};

struct SDIHat : Joystick::SHat {
  SDIHat(const char* elementName, int stateOffset);
  int offset;  // 32 + 4 x the hat's number
};

// One attached joystick.
struct SDIDevice : Joystick::SDevice {
  SDIDevice(const char* productName, const plat::InputInstance& instanceId,
            std::unique_ptr<plat::InputDevice> inputDevice);
  ~SDIDevice() override;

  const char* getName() const override;  // the product name and the instance identity
  bool open() override;   // without a device handle every element stays disabled
  bool close() override;  // releases the device handle
  bool poll() override;   // reads the state into the elements

  int sliderCount = 0;
  int diButtonCount = 0;  // buttons read from the state, the first of the list
  std::unique_ptr<plat::InputDevice> device;
  plat::InputInstance instance;
  uint8_t found = 1;      // seen by the current enumeration
  std::string uniqueName;
};

// The interface named "DirectInput".
class CDIInterface : public Joystick::CJoyInterface {
 public:
  CDIInterface();
  ~CDIInterface() override;

  bool init() override;     // starts the input service, enumerates, opens every device
  bool release() override;  // closes every device, stops the input service
  bool enumerate(bool deleteMissing) override;
  // Adds the device unless one with the same instance is listed (that one is
  // then marked found and the new one refused).
  bool addUniqueDevice(SDIDevice* device);

  std::unique_ptr<plat::InputSystem> directInput;

 private:
  void setUpDevice(const plat::InputDeviceInfo& info);  // one device found by the enumeration
};
