// The single-player main menu: µs per UI frame (update, backdrop, veil,
// list, heading, profile block, BACK button, pointer, present) through the
// game's software renderer and through a recording driver that takes every
// call and draws nothing, each against a frame that only clears and presents
// on the same renderer in the same run; and a whole screen change (the fade
// out, the rebuild at black, the fade in). Allocations per frame and per
// change are counted: there should be none. The rebuild of the track list
// (every track slot) and of the vehicle list (214 trucks) at full black is
// timed against the main menu's rebuild; so are the sound and graphics
// screens', and a frame of the sound screen and one of the Mission Results
// during their cash count against one of the main menu.
//
// The menus' sample data (the install, its pictures, font and models) is
// written by their makers into a temporary folder first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/tool_startup.h"
#include "bench_ratios.h"
#include "bench_support.h"
#include "foundation/system/clock.h"
#include "frontend/front_end_loop.h"
#include "frontend/front_end_state.h"
#include "frontend/single_ui.h"
#include "race/mission.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "ui/desktop.h"
#include "ui/fonts.h"

namespace {

// The menus up on the main menu, once per program.
bool openMainMenu() {
  static const bool open = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string game =
        writeSampleGame("dc_menu_bench_", DC_TOOLS_DIR, {"make_sample_install", "make_sample_menus"}, nullptr);
    if (game.empty()) return false;
    const std::string tools = DC_TOOLS_DIR;
    std::string command = shellQuoted(tools + "/make_font") + " -size 12 -opacity 'DejaVu Sans' " +
                          shellQuoted(game + "/art") + " ui_small.raw >/dev/null && mkdir -p " +
                          shellQuoted(game + "/models");
    for (const char* model : {"logo", "flag4"})
      command += " && " + shellQuoted(tools + "/make_model") + " " +
                 shellQuoted(std::string(DC_MENU_MODELS) + "/" + model + ".mesh") + " " +
                 shellQuoted(game + "/models/" + model + ".smf");
    if (std::system(command.c_str()) != 0 || chdir(game.c_str()) != 0) return false;
    SToolStartup startup;
    std::string error;
    if (!startToolGame(startup, error)) return std::fprintf(stderr, "%s\n", error.c_str()), false;
    initFonts();
    initDesktop();
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    resetFrontEndState();
    gResumeState = kStateMainMenu;
    createSingleUI();
    for (int i = 0; i < 60; ++i) {
      nextBenchFrameClock();
      gSingleUI->runFrame();
    }
    return gCurrentState == kStateMainMenu;
  }();
  return open;
}

void mainMenuFrames(benchmark::State& state) {
  const uint64_t before = allocationCount();
  for (auto _ : state) {
    nextBenchFrameClock();
    gSingleUI->runFrame();
  }
  state.counters["allocations/frame"] = benchmark::Counter(double(allocationCount() - before) / double(state.iterations()));
}

void clearAndPresentFrames(benchmark::State& state) {
  for (auto _ : state) {
    nextBenchFrameClock();
    CMini3D::beginScene();
    CMini3D::clear();
    CMini3D::clearZBuffer();
    CMini3D::endScene();
    CMini3D::toggle();
  }
}

void BM_MainMenuFrameSoftware(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  mainMenuFrames(state);
}
BENCHMARK(BM_MainMenuFrameSoftware)->Unit(benchmark::kMicrosecond);

void BM_ClearAndPresentSoftware(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  clearAndPresentFrames(state);
}
BENCHMARK(BM_ClearAndPresentSoftware)->Unit(benchmark::kMicrosecond);

void BM_MainMenuFrameRecordingDriver(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  const CCountingDriver counting(kCountEveryList);
  mainMenuFrames(state);
  state.counters["triangles/frame"] = benchmark::Counter(double(gDrawCount.triangles) / double(state.iterations()));
}
BENCHMARK(BM_MainMenuFrameRecordingDriver)->Unit(benchmark::kMicrosecond);

void BM_ClearAndPresentRecordingDriver(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  const CCountingDriver counting(kCountEveryList);
  clearAndPresentFrames(state);
}
BENCHMARK(BM_ClearAndPresentRecordingDriver)->Unit(benchmark::kMicrosecond);

// One screen change: asked for, faded out, built at black, faded in again.
void BM_ScreenChange(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  const CCountingDriver counting(kCountEveryList);
  const uint64_t before = allocationCount();
  int frames = 0;
  for (auto _ : state) {
    gSingleUI->changeState(kStateMainMenu);
    do {
      nextBenchFrameClock();
      gSingleUI->runFrame();
      ++frames;
    } while (gSingleUI->fadeActive || gSingleUI->rebuildPending);
  }
  const double n = double(state.iterations());
  state.counters["allocations/change"] = benchmark::Counter(double(allocationCount() - before) / n);
  state.counters["frames/change"] = benchmark::Counter(double(frames) / n);
}
BENCHMARK(BM_ScreenChange)->Unit(benchmark::kMicrosecond);

// ---- rebuilding the race set-up's lists, hidden behind the fade at black

// A full race object: every track slot (circuits and rallies) and 214 trucks of class 1.
void fillRaceLists() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  gRace.trackCount = kMaxTracks;
  for (int i = 0; i < kMaxTracks; ++i) {
    gRace.tracks[i] = STrackInfo{};
    std::snprintf(gRace.tracks[i].fileName, sizeof gRace.tracks[i].fileName, "track%03d.sit", (i * 37) % kMaxTracks);
    std::snprintf(gRace.tracks[i].displayName, sizeof gRace.tracks[i].displayName, "Track %03d", (i * 37) % kMaxTracks);
    gRace.tracks[i].raceType = 2 + i % 2;
  }
  gRace.truckCount = kMaxTrucks;
  for (int i = 0; i < kMaxTrucks; ++i) {
    gRace.trucks[i] = STruckInfo{};
    std::snprintf(gRace.trucks[i].fileName, sizeof gRace.trucks[i].fileName, "truck%03d.trk", (i * 53) % kMaxTrucks);
    std::snprintf(gRace.trucks[i].name, sizeof gRace.trucks[i].name, "Model %03d", (i * 53) % kMaxTrucks);
    gRace.trucks[i].quickClass = 1;
    gRace.trucks[i].colourCount = 1;
  }
  gRace.setCurrentTrack(5);
  gRace.setMyTruck(0, 7);
}

// Shows a state at once, coming from `from`: built now, no fade.
void showStateAtOnce(int from, int target) {
  gCurrentState = from;
  gSingleUI->rebuildPending = 1;
  gSingleUI->changeState(target);
  gSingleUI->fadeActive = 0;
  gSingleUI->fadeTime = 0.0f;
}

// Back on the main menu, after a benchmark of another screen.
void backToMainMenu() {
  gGameMode = kModeMainMenu;
  showStateAtOnce(kStateMainMenu, kStateMainMenu);
}

// Builds a state at once (as at full black), coming from `from`.
void rebuildState(benchmark::State& state, int from, int target) {
  const uint64_t before = allocationCount();
  for (auto _ : state) {
    gCurrentState = from;
    gSingleUI->rebuildPending = 1;
    gSingleUI->changeState(target);
  }
  state.counters["allocations/rebuild"] = benchmark::Counter(double(allocationCount() - before) / double(state.iterations()));
  state.counters["rows"] = double(gSingleUI->list.getRowCount());
  gCurrentState = kStateMainMenu;
  gSingleUI->fadeActive = 0;
  gSingleUI->fadeTime = 0.0f;
}

void BM_MainMenuRebuild(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  rebuildState(state, kStateMainMenu, kStateMainMenu);
}
BENCHMARK(BM_MainMenuRebuild)->Unit(benchmark::kMicrosecond);

void BM_TrackListRebuild(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  fillRaceLists();
  gGameMode = kModeQuickRace;
  rebuildState(state, 21, 22);
}
BENCHMARK(BM_TrackListRebuild)->Unit(benchmark::kMicrosecond);

void BM_VehicleListRebuild(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  fillRaceLists();
  gGameMode = kModeQuickRace;
  gTruckClassChoice = 1;
  rebuildState(state, 26, 27);
}
BENCHMARK(BM_VehicleListRebuild)->Unit(benchmark::kMicrosecond);

// ---- the options screens: the sound and graphics screens built at black,
// and the sound screen's frames (its value texts are written every frame)

void BM_SoundScreenRebuild(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  gGameMode = kModeOptions;
  rebuildState(state, 112, 114);
}
BENCHMARK(BM_SoundScreenRebuild)->Unit(benchmark::kMicrosecond);

void BM_GraphicsScreenRebuild(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  gGameMode = kModeOptions;
  rebuildState(state, 112, 119);
}
BENCHMARK(BM_GraphicsScreenRebuild)->Unit(benchmark::kMicrosecond);

void BM_SoundScreenFrameRecordingDriver(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  const CCountingDriver counting(kCountEveryList);
  gGameMode = kModeOptions;
  showStateAtOnce(112, 114);
  for (int i = 0; i < 10; ++i) {
    nextBenchFrameClock();
    gSingleUI->runFrame();
  }
  mainMenuFrames(state);
  backToMainMenu();
}
BENCHMARK(BM_SoundScreenFrameRecordingDriver)->Unit(benchmark::kMicrosecond);

// ---- the Mission Results while the cash reward is counted over

// A frame of the Mission Results in the middle of the cash count: the
// results' lines, the pulse on "Cash Rewards" and the count's two columns
// (the career's status line is left out: the bench's install has no truck
// for a career). A large reward keeps the count going; should it end, it
// starts again mid-count.
void BM_MissionResultsCountFrameRecordingDriver(benchmark::State& state) {
  if (!openMainMenu()) return state.SkipWithError("the menus did not open");
  const CCountingDriver counting(kCountEveryList);
  gMissionManager.missionCount = 1;
  SMissionInfo& mission = gMissionManager.missions[0];
  std::snprintf(mission.completionText, sizeof mission.completionText, "The convoy reached the camp in time.");
  mission.objectiveCount = 1;
  mission.objectives[0].completed = mission.objectives[0].shown = 1;
  gMissionManager.setCurrentMission(0);
  gMissionManager.rewardMoney = 2000000;
  gMissionManager.secretTotal = 3;
  gMissionManager.secretsFound = 1;
  gCareerContext = 3;
  showStateAtOnce(203, 204);
  const auto midCount = [] {
    gMissionAwardStep = 1;
    gSingleUI->missionAwardDone = 0;
    gSingleUI->missionAwardTimer = 2.0f;
  };
  midCount();
  const uint64_t before = allocationCount();
  for (auto _ : state) {
    if (gMissionAwardStep != 1 || gSingleUI->missionAwardTimer > 60.0f) midCount();
    nextBenchFrameClock();
    gSingleUI->runFrame();
  }
  state.counters["allocations/frame"] = benchmark::Counter(double(allocationCount() - before) / double(state.iterations()));
  gMissionManager.missionCount = 0;
  backToMainMenu();
}
BENCHMARK(BM_MissionResultsCountFrameRecordingDriver)->Unit(benchmark::kMicrosecond);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_SoundScreenRebuild", "BM_MainMenuRebuild"},
                                  {"BM_GraphicsScreenRebuild", "BM_MainMenuRebuild"},
                                  {"BM_SoundScreenFrameRecordingDriver", "BM_MainMenuFrameRecordingDriver"},
                                  {"BM_MissionResultsCountFrameRecordingDriver", "BM_MainMenuFrameRecordingDriver"},
                                  {"BM_MainMenuFrameSoftware", "BM_ClearAndPresentSoftware"},
                                  {"BM_MainMenuFrameRecordingDriver", "BM_ClearAndPresentRecordingDriver"},
                                  {"BM_TrackListRebuild", "BM_MainMenuRebuild"},
                                  {"BM_VehicleListRebuild", "BM_MainMenuRebuild"})
