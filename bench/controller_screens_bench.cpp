// The controller screens and the setup screen: µs per frame of an
// assign-input screen polling four virtual controllers for the binding
// being assigned (the quarter-second poll forced every frame, no input
// found), and µs to list 500 custom-track archives of "customtracks".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/game_hooks.h"
#include "bench_support.h"
#include "foundation/input/controller_manager.h"
#include "foundation/system/entry_point.h"
#include "frontend/front_end_state.h"
#include "frontend/setup_screen.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "race/key_bindings.h"

namespace {

// Four virtual sticks attached and the controller manager started, once.
bool attachControllers() {
  static const bool ready = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    registerGameLibraryHooks();
    if (!plat::startWindowSystem()) return false;
    const std::string folder = temporaryInstallFolder("dc_controller_bench_");
    if (folder.empty() || chdir(folder.c_str()) != 0) return false;
    for (int i = 0; i < 4; ++i) {
      plat::VirtualJoystick stick;
      static const char* const kNames[] = {"Bench Stick 1", "Bench Stick 2", "Bench Stick 3", "Bench Stick 4"};
      stick.name = kNames[i];
      stick.axes = 4;
      stick.buttons = 12;
      stick.hats = 1;
      if (plat::attachVirtualJoystick(stick) < 0) return false;
    }
    return initControllers() && gControllerManager.deviceCount() >= 4;
  }();
  return ready;
}

void BM_AssignInputFrameFourControllers(benchmark::State& state) {
  if (!attachControllers()) {
    state.SkipWithError("no virtual controllers");
    return;
  }
  // Never destroyed: the menu object's end gives the fonts and the screen
  // back, which this program never took.
  static CSinglePlayerUI* const menu = new CSinglePlayerUI;
  CSinglePlayerUI& ui = *menu;
  gCurrentState = 122;
  ui.assignFunction = kFnHorn;
  for (auto _ : state) {
    ui.assignPollTime = 0.25f;  // the controllers are polled this frame
    frameAssignControl(ui);
  }
  benchmark::DoNotOptimize(gCurrentState);
}
BENCHMARK(BM_AssignInputFrameFourControllers)->Unit(benchmark::kMicrosecond);

void BM_ListFiveHundredCustomTracks(benchmark::State& state) {
  static const bool written = [] {
    const std::string folder = temporaryInstallFolder("dc_custom_tracks_bench_");
    if (folder.empty() || chdir(folder.c_str()) != 0 || !plat::makeFolder("customtracks")) return false;
    for (int i = 0; i < 500; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "customtracks/track%03d.pod", 499 - i);
      FILE* f = std::fopen(name, "wb");
      if (!f) return false;
      std::fclose(f);
    }
    return true;
  }();
  if (!written) {
    state.SkipWithError("cannot write the archives");
    return;
  }
  size_t found = 0;
  for (auto _ : state) found = listCustomTrackFiles().size();
  if (found != 500) state.SkipWithError("not every archive was listed");
}
BENCHMARK(BM_ListFiveHundredCustomTracks)->Unit(benchmark::kMicrosecond);

}  // namespace
