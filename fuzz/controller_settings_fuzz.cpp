// Fuzz target for the controller settings file: the input is the text of a
// "control.txt", read into a controller model with one attached device
// ("Fuzz Pad": two axes, three buttons, a hat) and written again. Besides not
// crashing, what was written must read back and write out unchanged: the
// calibration, the bindings and the kept blocks of absent devices survive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/input/controller_manager.h"
#include "foundation/input/controller_settings.h"
#include "fuzz_folder.h"

namespace {

// The process works in a folder of its own, left (and removed) at exit.
// The model: one device in the manager's own interface, built once.
void setUp() {
  static const CFuzzWorkingFolder folder("controller_fuzz");
  static bool built = false;
  if (built) return;
  built = true;
  auto* device = new Joystick::SDevice("Fuzz Pad");
  device->addAxis(new Joystick::SAxis("X Axis", Joystick::kRoleX));
  device->addAxis(new Joystick::SAxis("Y Axis", Joystick::kRoleY));
  for (const char* name : {"Button 1", "Button 2", "Button 3"}) device->addButton(new Joystick::SButton(name));
  device->addHat(new Joystick::SHat("Hat Switch"));
  device->open();
  gControllerManager.interfaces->addDevice(device);
  gControllerManager.setFileName("control.txt");
  gControllerManager.initialised = 1;
}

std::string readAll() {
  std::ifstream in("control.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  {
    std::ofstream out("control.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  gControllerManager.autoAssign();
  readControllerSettingsFile();
  if (!writeControllerSettingsFile()) std::abort();
  std::string first = readAll();
  if (first.rfind("Begin Controller Settings\nVersion: 65536\n", 0) != 0) std::abort();

  gControllerManager.autoAssign();
  if (!readControllerSettingsFile()) std::abort();
  if (!writeControllerSettingsFile()) std::abort();
  if (readAll() != first) std::abort();
  return 0;
}
