// Fuzz target for the settings file as the start-up reads it: the input is
// the text of ".\system\stone.ini". Besides not crashing, every value the
// reader keeps must be one the program allows (finite floats, numbers within
// their ranges), and writing the settings back must work.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/game_hooks.h"
#include "foundation/config/settings.h"
#include "foundation/input/controller_manager.h"
#include "race/key_bindings.h"

namespace {

// A working folder of this process's own, removed when the process exits.
struct FuzzFolder {
  FuzzFolder() {
    std::random_device random;
    folder = std::filesystem::temp_directory_path() / ("settings_fuzz_" + std::to_string(random()));
    std::filesystem::create_directories(folder / "system");
    if (chdir(folder.c_str()) != 0) std::abort();
    registerGameHooks();
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

void check(bool allowed) {
  if (!allowed) std::abort();
}

bool within(float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzFolder folder;
  {
    std::ofstream out("system/stone.ini", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  readSettings();
  check(within(gBigGroundVis, 24.0f, 80.0f));
  check(within(gBigObjectVis, 24.0f, 80.0f));
  check(detailLevel >= 0 && detailLevel <= 2);
  check(gameBPP == 8 || gameBPP == 16 || gameBPP == 32);
  check(airShadowFlag >= 0 && airShadowFlag <= 2);
  check(truckReflectionFlag >= 0 && truckReflectionFlag <= 3);
  check(controllerType >= 1 && controllerType <= 4);
  check(within(steeringResponse, 0.0f, 2.0f));
  // The key table has 600 entries, the binding list 46, and the controls divide by 1 - nullZone / 65536.
  for (int i = 0; i < gKeyBindings.count; ++i) {
    check(*gKeyBindings.keys[i] >= 0 && *gKeyBindings.keys[i] < kKeyBindingCodeLimit);
    check(gKeyBindings.defaults[i] >= 0 && gKeyBindings.defaults[i] < kKeyBindingCodeLimit);
  }
  for (int i = 0; i < kButtonFunctionCount; ++i) {
    check(buttonFunction[i] >= 0 && buttonFunction[i] < kButtonFunctionLimit);
    check(defButtonFunction[i] >= 0 && defButtonFunction[i] < kButtonFunctionLimit);
  }
  check(nullZone >= 0 && nullZone < kNullZoneLimit);
  writeSettings();
  return 0;
}
