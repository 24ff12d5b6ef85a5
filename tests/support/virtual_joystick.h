// Virtual joysticks for controller tests: attached for the life of the
// object, with axes, buttons and hats that the test moves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/input.h"

class ScopedVirtualJoystick {
 public:
  explicit ScopedVirtualJoystick(const plat::VirtualJoystick& description)
      : id(plat::attachVirtualJoystick(description)) {
    EXPECT_GE(id, 0) << description.name;
  }
  ~ScopedVirtualJoystick() { detach(); }
  ScopedVirtualJoystick(const ScopedVirtualJoystick&) = delete;
  ScopedVirtualJoystick& operator=(const ScopedVirtualJoystick&) = delete;

  void detach() {
    if (id >= 0) plat::detachVirtualJoystick(id);
    id = -1;
  }
  void axis(int index, int16_t value) const { plat::setVirtualAxis(id, index, value); }
  void button(int index, bool down) const { plat::setVirtualButton(id, index, down); }
  void hat(int index, int degrees) const { plat::setVirtualHat(id, index, degrees); }

  int id;
};

// The description of a joystick with the given name and element counts.
inline plat::VirtualJoystick stick(const char* name, int axes, int buttons, int hats) {
  plat::VirtualJoystick v;
  v.name = name;
  v.axes = axes;
  v.buttons = buttons;
  v.hats = hats;
  return v;
}
