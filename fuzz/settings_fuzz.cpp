// Fuzz target for the settings as the start-up reads them: the input is the
// text of ".\system\stone.ini", held in memory (the disk file's own parser
// has its fuzz target in ini_fuzz). Besides not crashing, every value the
// reader keeps must be one the program allows (finite floats, numbers within
// their ranges), and the settings written back must read back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "app/game_hooks.h"
#include "foundation/config/memory_ini.h"
#include "foundation/config/settings.h"
#include "foundation/input/controller_manager.h"
#include "race/key_bindings.h"

namespace {

bool within(float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; }

void checkAllowed() {
  fuzzCheck(within(gBigGroundVis, 24.0f, 80.0f));
  fuzzCheck(within(gBigObjectVis, 24.0f, 80.0f));
  fuzzCheck(detailLevel >= 0 && detailLevel <= 2);
  fuzzCheck(gameBPP == 8 || gameBPP == 16 || gameBPP == 32);
  fuzzCheck(airShadowFlag >= 0 && airShadowFlag <= 2);
  fuzzCheck(truckReflectionFlag >= 0 && truckReflectionFlag <= 3);
  fuzzCheck(controllerType >= 1 && controllerType <= 4);
  fuzzCheck(within(steeringResponse, 0.0f, 2.0f));
  // The key table has 600 entries, the binding list 46, and the controls divide by 1 - nullZone / 65536.
  for (int i = 0; i < gKeyBindings.count; ++i) {
    fuzzCheck(*gKeyBindings.keys[i] >= 0 && *gKeyBindings.keys[i] < kKeyBindingCodeLimit);
    fuzzCheck(gKeyBindings.defaults[i] >= 0 && gKeyBindings.defaults[i] < kKeyBindingCodeLimit);
  }
  for (int i = 0; i < kButtonFunctionCount; ++i) {
    fuzzCheck(buttonFunction[i] >= 0 && buttonFunction[i] < kButtonFunctionLimit);
    fuzzCheck(defButtonFunction[i] >= 0 && defButtonFunction[i] < kButtonFunctionLimit);
  }
  fuzzCheck(nullZone >= 0 && nullZone < kNullZoneLimit);
}

}  // namespace

// The values the checks look at, to compare a reading with the next.
std::string snapshot() {
  std::string s = std::to_string(gBigGroundVis) + " " + std::to_string(gBigObjectVis) + " " +
                  std::to_string(detailLevel) + " " + std::to_string(gameBPP) + " " + std::to_string(controllerType) +
                  " " + std::to_string(steeringResponse) + " " + std::to_string(nullZone) + ":";
  for (int i = 0; i < gKeyBindings.count; ++i) s += " " + std::to_string(*gKeyBindings.keys[i]);
  for (int i = 0; i < kButtonFunctionCount; ++i) s += " " + std::to_string(buttonFunction[i]);
  return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool hooked = (setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0), registerGameHooks(), true);
  (void)hooked;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;  // the settings file is text
  CMemoryIni ini;
  ini.setText(text.c_str());
  readSettings(ini);
  checkAllowed();
  const std::string kept = snapshot();
  // Written over the same text and read again, the settings are what was kept.
  CMemoryIni out;
  out.setText(text.c_str());
  writeSettings(out);
  readSettings(out);
  fuzzCheck(snapshot() == kept);
  return 0;
}
