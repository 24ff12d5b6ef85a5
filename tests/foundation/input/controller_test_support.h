// Shared by the controller tests: virtual joysticks that live for a test, and
// a fixture that runs the controller manager in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/input/control_records.h"
#include "foundation/input/controller_manager.h"
#include "platform/input.h"
#include "support/temp_dir.h"
#include "support/virtual_joystick.h"

namespace controller_test {

// The controller manager in a temporary working folder, released (which
// writes "control.txt" there) and reset after the test.
class ControllerFixture : public ::testing::Test {
 protected:
  ControllerFixture() : cwd(dir.path()) {
    savedType = controllerType;
    controllerType = kControllerJoystick;
    gControllerManager.setFileName("control.txt");
  }
  ~ControllerFixture() override {
    releaseControllers();
    controllerType = savedType;
    gControllerManager.pendingBindings.clear();
    for (Joystick::CJoyInterface* i = gControllerManager.interfaces; i; i = i->next) i->forgetKeptBlocks();
    Joystick::gBindings = Joystick::SBindings();
    std::memset(gControlRecords, 0, sizeof gControlRecords);
    plat::injectInputFault(plat::InputFault::none);
  }

  // The first device whose product name is given.
  static Joystick::SDevice* device(const char* productName) {
    for (int i = 0; Joystick::SDevice* d = gControllerManager.getDevice(i); ++i)
      if (d->name == productName) return d;
    return nullptr;
  }
  template <class T>
  static T* named(T* head, const char* name) {
    for (T* e = head; e; e = Joystick::nextOf(e))
      if (std::strcmp(e->getName(), name) == 0) return e;
    return nullptr;
  }
  static Joystick::SAxis* axis(const char* productName, const char* name) {
    Joystick::SDevice* d = device(productName);
    return d ? named(d->axes, name) : nullptr;
  }
  static Joystick::SButton* button(const char* productName, const char* name) {
    Joystick::SDevice* d = device(productName);
    return d ? named(d->buttons, name) : nullptr;
  }

  std::string file() const { return dir.read("control.txt"); }
  void writeFile(const std::string& text) const { dir.write("control.txt", text); }

  TempDir dir;
  ScopedCurrentFolder cwd;
  int savedType = 4;
};

}  // namespace controller_test
