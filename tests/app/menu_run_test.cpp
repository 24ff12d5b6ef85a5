// The game's own run over the sample install, its start-up, the launcher,
// the single-player menus and its shutdown, with the player scripted: keys
// and clicks posted as the window's messages once each screen has settled,
// on a clock that moves a thirtieth of a second a frame. The menus leave on
// "Yes" to the exit question, or when the window is closed; either way the
// shutdown writes the settings file. Each run is a child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/game_hooks.h"
#include "app/startup.h"
#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "frontend/front_end_state.h"
#include "frontend/game_menu.h"
#include "frontend/setup_screen.h"
#include "frontend/single_ui.h"
#include "platform/platform.h"
#include "race/race.h"
#include "race/game_menus.h"
#include "race/key_bindings.h"
#include "race/race_loop.h"
#include "sim/vehicle.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "support/run_tool.h"
#include "support/sample_menus.h"
#include "support/temp_dir.h"
#include "render/driver_binding.h"
#include "ui/editor_tools.h"
#include "ui/key_state.h"
#include "ui/ui_services.h"

namespace fs = std::filesystem;

namespace {

// One step of the player: in a state, once the screen has settled, a check
// (an empty text when it holds) and what the player does.
struct SMenuStep {
  int state;
  std::function<std::string()> check;
  std::function<void()> act;
};

std::vector<SMenuStep> gSteps;
size_t gNextStep = 0;
int gFrames = 0;
uint64_t gClock = 0;
void (*gServeSound)() = nullptr;

void post(uint32_t message, uintptr_t first, intptr_t second) { plat::postMessage(gMainWindow, message, first, second); }
void press(int scanCode, bool extended = false) {
  const intptr_t param = intptr_t(1 | scanCode << 16 | (extended ? 1 << 24 : 0));
  post(plat::kMsgKeyDown, 0, param);
  post(plat::kMsgKeyUp, 0, param | intptr_t(3) << 30);
}
void clickRow(int row) {
  const CComponentList& list = gSingleUI->list;
  const int x = list.originX + 8, y = list.originY + row * list.rowHeight + list.rowHeight / 2;
  const intptr_t at = intptr_t(uint32_t(y) << 16 | uint32_t(x));
  post(plat::kMsgMouseMove, 0, at);
  post(plat::kMsgLButtonDown, 0, at);
  post(plat::kMsgLButtonUp, 0, at);
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "menu run: %s (state %d, frame %d, step %zu)\n", why.c_str(), gCurrentState, gFrames, gNextStep);
  std::fflush(stderr);
  std::_Exit(3);
}

// After every UI frame: the clock moves on, and a settled screen gets the next step.
void scriptStep() {
  if (gServeSound) gServeSound();
  gClock += kTicksPerSecond / 30;
  advanceTicksTo(gClock);
  if (++gFrames > 3000) fail("the script did not finish");
  CSinglePlayerUI* ui = gSingleUI;
  if (!ui || ui->fadeActive || ui->rebuildPending || ui->fadeTime > 0.0f || gNextStep >= gSteps.size()) return;
  const SMenuStep& step = gSteps[gNextStep];
  if (gCurrentState != step.state) fail("the screen is not state " + std::to_string(step.state));
  if (step.check) {
    const std::string problem = step.check();
    if (!problem.empty()) fail(problem);
  }
  ++gNextStep;
  step.act();
}

// The race's clock while the menus are scripted: a quarter of a second a
// frame (the longest frame the race counts; the race's clock runs at
// kTicksPerSecond like the program's), so that a lap takes a few hundred
// drawn frames; the player's truck is in the hands of its computer driver.
// From frame `gQuitAfter` (when set) the player leaves the race as by the
// keys: Esc, "Quit", "Yes".
constexpr int32_t kRaceFrameTicks = kTicksPerSecond / 4;
int32_t gRaceTicks = 0;
int gRaceFrames = 0;
int gQuitAfter = 0;
// Run on every race frame when set (the frame's number).
std::function<void(int)> gRaceFrameCheck;
int inGameMenuLine(const char* start) {
  for (int i = 0; i < gInGameMenuLineCount; ++i)
    if (std::strncmp(gInGameMenuLines[i], start, std::strlen(start)) == 0) return i;
  return -1;
}
void leaveTheRace(int frame) {
  if (frame == gQuitAfter) {
    gKeyDown[keyEscape] = 1;
  } else if (frame == gQuitAfter + 2) {
    if (gInGameMenuMode != kMenuPause) fail("Esc did not pause the race");
    gInGameMenuSelection = inGameMenuLine("Quit");
    gKeyDown[kScanEnter] = 1;
  } else if (frame == gQuitAfter + 3) {
    if (gInGameMenuMode != kMenuQuitQuestion) fail("no quit question");
    gInGameMenuSelection = inGameMenuLine("Yes");
    gKeyDown[kScanEnter] = 1;
  } else if (frame == gQuitAfter + 10) {
    fail("the race went on after \"Yes\"");
  }
}
int32_t autopilotTicks() {
  if (++gRaceFrames > 4 * 300) fail("the race did not end");
  // The instant replay after the race: leave it with Escape.
  if (gVcrActive && gKey) gKey->press(keyEscape);
  if (gPlayerVehicle) {
    gPlayerVehicle->ap.autopilot = 1;
    gPlayerVehicle->ap.autoShift = 1;
  }
  if (gQuitAfter > 0 && gRaceFrames >= gQuitAfter) leaveTheRace(gRaceFrames);
  if (gRaceFrameCheck) gRaceFrameCheck(gRaceFrames);
  gRaceTicks += kRaceFrameTicks;
  // The program's held clock moves with the race.
  gClock += kRaceFrameTicks;
  advanceTicksTo(gClock);
  return gRaceTicks;
}

// Runs the game from the install folder as its entry does, with the steps.
// `beforeMenus` runs once the start-up is done, just before the setup list.
[[noreturn]] void runScriptedGame(const std::string& folder, std::vector<SMenuStep> steps,
                                  const std::function<void()>& beforeMenus = {}) {
  plat::setCurrentFolder(folder.c_str());
  setRaceTickSource(autopilotTicks);
  gSteps = std::move(steps);
  registerGameHooks();
  if (!plat::startWindowSystem()) fail("no window system");
  createGameWindow();
  gAppActive = 1;
  gPauseWhenInactive = 0;
  registerFatalCleanup();
  char program[] = "dunecrest";
  char* argv[] = {program, nullptr};
  gameMain(1, argv);
  resetTicks(kTicksPerSecond, 0);
  holdTicks(true);
  SUiServices services = uiServices();
  gServeSound = services.serveMenuSound;
  services.serveMenuSound = scriptStep;
  setUiServices(services);
  // Without a real display (and no dialog script) the setup list takes its
  // default, "Run dunecrest".
  if (beforeMenus) beforeMenus();
  runGameMenu();
  if (gNextStep != gSteps.size()) fail("the menus left before the script ended");
  shutdownGame();
  std::fflush(nullptr);
  std::_Exit(0);
}

std::string expectSelection(int row) {
  return gSingleUI->list.selection == row ? "" : "row " + std::to_string(row) + " is not preselected";
}

class MenuRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    // What the menus read (the level, trucks and race of the sample are not needed here).
    const SRun run = runTool("make_sample_install", quoted(sInstall->path()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string menus = writeSampleMenus(sInstall->path());
    ASSERT_EQ(menus, "");
    // A player who has named his profile: the menus open on the title.
    sInstall->write("system/stone.ini", sInstall->read("system/stone.ini") +
                                            "[Players]\nprofileCount=1\ncurrentProfile=0\n[Profile_0]\nname=Tester\n");
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }
  void SetUp() override {
    fs::copy(sInstall->path(), game.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_EQ(game.read("system/stone.ini").find("[Network]"), std::string::npos);
    GTEST_FLAG_SET(death_test_style, "fast");
  }
  // The shutdown wrote the settings file: the network section is new in it.
  void expectSettingsWritten() {
    const std::string settings = game.read("system/stone.ini");
    EXPECT_NE(settings.find("[Network]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("lanPortNumber="), std::string::npos);
  }

  inline static TempDir* sInstall = nullptr;
  TempDir game;
};

TEST_F(MenuRun, TitleMainMenuReplayAndTheExitQuestion) {
  const std::string folder = game.path();
  EXPECT_EXIT(runScriptedGame(folder,
                              {
                                  {kStateTitle, nullptr, [] { press(28); }},  // Enter
                                  {kStateMainMenu, [] { return expectSelection(0); }, [] { clickRow(5); }},  // Replay
                                  {kStateNoReplays,
                                   [] {
                                     return std::string(gSingleUI->list.headerText) == "No replay files found."
                                                ? ""
                                                : "no message";
                                   },
                                   [] { press(28); }},  // Ok
                                  {kStateMainMenu, [] { return expectSelection(5); }, [] { press(1); }},  // Esc
                                  {kStateExitQuestion, [] { return expectSelection(0); },
                                   [] {
                                     press(80, true);  // Down to "No"
                                     press(28);
                                   }},
                                  {kStateMainMenu, [] { return expectSelection(9); }, [] { press(1); }},  // Exit
                                  {kStateExitQuestion, nullptr, [] { press(28); }},  // "Yes"
                              }),
              ::testing::ExitedWithCode(0), "");
  expectSettingsWritten();
}

TEST_F(MenuRun, ClosingTheWindowLeavesTheMenusToo) {
  const std::string folder = game.path();
  EXPECT_EXIT(runScriptedGame(folder, {{kStateTitle, nullptr, [] { post(plat::kMsgClose, 0, 0); }}}),
              ::testing::ExitedWithCode(0), "");
  expectSettingsWritten();
}

// ---------------------------------------------------------------- options kept in the settings file

// Clicks the row of the list titled so (it must be on screen).
void clickRowTitled(const char* title) {
  const CComponentList& list = gSingleUI->list;
  for (int r = 0; r < list.getRowCount(); ++r) {
    const CListItem& row = list.rows[r];
    const char* text = row.source && row.source->title[0] ? row.source->title : row.title;
    if (std::strcmp(text, title) == 0) return clickRow(r - list.getFirstVisibleRow());
  }
  fail(std::string("no row ") + title);
}

// The value of a key in the settings file of the running game, -1 when absent.
int storedSetting(const char* key) {
  std::FILE* file = std::fopen("system/stone.ini", "rb");
  if (!file) return -1;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  const std::string line = std::string("\n") + key + "=";
  const size_t at = text.find(line);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + line.size());
}

TEST_F(MenuRun, AGraphicsOptionIsWrittenWhenTheOptionsAreLeft) {
  const std::string folder = game.path();
  ASSERT_EQ(game.read("system/stone.ini").find("tireTrackFlag="), std::string::npos);
  // Tyre tracks are on until changed; the flipped flag is in the file once the options are left.
  EXPECT_EXIT(runScriptedGame(folder,
                              {
                                  {kStateTitle, nullptr, [] { press(28); }},
                                  {kStateMainMenu, nullptr, [] { clickRowTitled("Options"); }},
                                  {112, [] { return expectSelection(0); }, [] { clickRowTitled("Graphics"); }},
                                  {119, nullptr, [] { clickRowTitled("Tire Tracks"); }},
                                  {119, [] { return tireTrackFlag == 0 ? std::string() : std::string("not flipped"); },
                                   [] { press(1); }},
                                  {112, [] { return expectSelection(3); }, [] { press(1); }},
                                  {kStateMainMenu,
                                   [] {
                                     return storedSetting("tireTrackFlag") == 0 ? expectSelection(8)
                                                                                : std::string("not written");
                                   },
                                   [] { press(1); }},
                                  {kStateExitQuestion, nullptr, [] { press(28); }},
                              }),
              ::testing::ExitedWithCode(0), "");
  EXPECT_NE(game.read("system/stone.ini").find("tireTrackFlag=0"), std::string::npos);
}

// An install whose only profile carries its generated name opens on the
// name entry; the name typed there is the profile the shutdown writes.
TEST_F(MenuRun, AFreshInstallAsksForTheProfileNameFirst) {
  const std::string players = "[Players]\nprofileCount=1\ncurrentProfile=0\n[Profile_0]\nname=Tester\n";
  std::string settings = game.read("system/stone.ini");
  ASSERT_NE(settings.find(players), std::string::npos);
  settings.erase(settings.find(players), players.size());
  game.write("system/stone.ini", settings);
  const std::string folder = game.path();
  EXPECT_EXIT(runScriptedGame(folder,
                              {
                                  {148,
                                   [] {
                                     return std::string(gSingleUI->textField.getFieldText()) == "Player 1"
                                                ? ""
                                                : "the name entry does not hold the generated name";
                                   },
                                   [] {
                                     for (char c : std::string("Zed")) post(plat::kMsgChar, uintptr_t(c), 1);
                                     press(28);
                                   }},
                                  {150,
                                   [] {
                                     return std::string(gSingleUI->list.headerText) ==
                                                    "You just created the new profile Zed!"
                                                ? ""
                                                : std::string("no message: ") + gSingleUI->list.headerText;
                                   },
                                   [] { press(28); }},  // Ok
                                  {kStateTitle, nullptr, [] { press(1); }},
                                  {kStateExitQuestion, nullptr, [] { press(28); }},  // "Yes"
                              }),
              ::testing::ExitedWithCode(0), "");
  const std::string written = game.read("system/stone.ini");
  EXPECT_NE(written.find("profileCount=1\n"), std::string::npos) << written;
  EXPECT_NE(written.find("name=Zed\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("name=Player 1"), std::string::npos);
}

// A new profile made from the profiles menu and a graphics option flipped
// afterwards both reach the settings file.
TEST_F(MenuRun, ANewProfileAndAnOptionAreKeptTogether) {
  const std::string folder = game.path();
  EXPECT_EXIT(runScriptedGame(folder,
                              {
                                  {kStateTitle, nullptr, [] { press(28); }},
                                  {kStateMainMenu, nullptr, [] { clickRowTitled("Profiles"); }},
                                  {136, nullptr, [] { clickRowTitled("New Profile"); }},
                                  {148, nullptr,
                                   [] {
                                     for (char c : std::string("Dune")) post(plat::kMsgChar, uintptr_t(c), 1);
                                     press(28);
                                   }},
                                  {150,
                                   [] {
                                     return std::string(gSingleUI->list.headerText) ==
                                                    "You just created the new profile Dune!"
                                                ? ""
                                                : std::string("no message: ") + gSingleUI->list.headerText;
                                   },
                                   [] { press(28); }},
                                  {136, nullptr, [] { press(1); }},
                                  {kStateMainMenu, nullptr, [] { clickRowTitled("Options"); }},
                                  {112, nullptr, [] { clickRowTitled("Graphics"); }},
                                  {119, nullptr, [] { clickRowTitled("Tire Tracks"); }},
                                  {119, [] { return tireTrackFlag == 0 ? std::string() : std::string("not flipped"); },
                                   [] { press(1); }},
                                  {112, nullptr, [] { press(1); }},
                                  {kStateMainMenu, nullptr, [] { press(1); }},
                                  {kStateExitQuestion, nullptr, [] { press(28); }},
                              }),
              ::testing::ExitedWithCode(0), "");
  const std::string written = game.read("system/stone.ini");
  EXPECT_NE(written.find("profileCount=2\n"), std::string::npos) << written;
  EXPECT_NE(written.find("name=Dune\n"), std::string::npos) << written;
  EXPECT_NE(written.find("tireTrackFlag=0"), std::string::npos) << written;
}

// The setup list with a player at it: "Renderer" steps from OpenGL to
// "Direct3D8 (Slower)", "Run dunecrest" opens the title through fwrdx8; the
// choice and mipMapFlag 0 are kept for the next start.
#ifdef DC_DRIVER_FOLDER
TEST_F(MenuRun, TheSetupListChoosesDirect3D8AndRunsTheGameThroughIt) {
  const std::string folder = game.path();
  EXPECT_EXIT(
      {
        setProgramFolder(DC_DRIVER_FOLDER);
        static std::deque<std::function<void()>> dialog;
        const auto enter = [] { post(plat::kMsgChar, uintptr_t('\r'), 1); };
        for (int i = 0; i < 6; ++i) dialog.push_back([] { press(72, true); });  // up to "Renderer"
        dialog.push_back(enter);
        dialog.push_back([] {});
        dialog.push_back([] {});
        dialog.push_back([] {
          if (std::string(rendererDLLPath) != "fwrdx8.dll" || !gDriverBound)
            fail("Direct3D 8 was not bound: " + std::string(rendererDLLPath) + ", bound " + std::to_string(gDriverBound) +
                 ", useDirect3D " + std::to_string(useDirect3D));
          char text[256];
          setupRowText(2, getRendererChoice(), text, sizeof text);
          if (std::string(text) != "Renderer\tDirect3D8 (Slower)") fail("the row reads " + std::string(text));
        });
        for (int i = 0; i < 6; ++i) dialog.push_back([] { press(80, true); });  // down to "Run dunecrest"
        dialog.push_back(enter);
        const auto scriptTheSetupList = [] {
          CEditorTools::setFrameHook([] {
            if (dialog.empty()) return;
            std::function<void()> step = std::move(dialog.front());
            dialog.pop_front();
            step();
          });
        };
        runScriptedGame(folder, {{kStateTitle,
                                  [] {
                                    if (!gDriverActive || std::string(knownDriverFile(rendererDLLPath)) != "fwrdx8.so")
                                      return std::string("the title is not drawn through fwrdx8");
                                    return std::string();
                                  },
                                  [] { post(plat::kMsgClose, 0, 0); }}},
                        scriptTheSetupList);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string settings = game.read("system/stone.ini");
  EXPECT_NE(settings.find("rendererDLLPath=fwrdx8.dll"), std::string::npos) << settings;
  EXPECT_NE(settings.find("useDirect3D=1"), std::string::npos);
  EXPECT_NE(game.read("system/render.ini").find("mipMapFlag=0"), std::string::npos);
}
#endif

// ---------------------------------------------------------------- a quick race through the menus

std::string expectRows(int count) {
  return gSingleUI->list.getRowCount() >= count ? "" : "fewer than " + std::to_string(count) + " rows";
}

class QuickRaceRun : public MenuRun {
 protected:
  static void SetUpTestSuite() {
    sRace = new TempDir;
    setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);  // a log asked for is kept
    for (const char* tool : {"make_sample_install", "make_sample_level", "make_sample_truck", "make_sample_race",
                             "make_ai_course"}) {
      const SRun run = runTool(tool, quoted(sRace->path()));
      ASSERT_EQ(run.exitCode, 0) << tool << ": " << run.output;
    }
    ASSERT_EQ(writeSampleMenus(sRace->path()), "");
    sRace->write("system/stone.ini", sRace->read("system/stone.ini") +
                                         "[Players]\nprofileCount=1\ncurrentProfile=0\n[Profile_0]\nname=Tester\n");
  }
  static void TearDownTestSuite() {
    delete sRace;
    sRace = nullptr;
    unsetenv("DUNECREST_DEBUG_LOG");
  }
  void SetUp() override {
    fs::copy(sRace->path(), game.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    GTEST_FLAG_SET(death_test_style, "fast");
  }
  // Title, Quick Race, one lap, the second class-1 truck, Go Race; then `after`.
  static std::vector<SMenuStep> toTheRace(std::vector<SMenuStep> after) {
    std::vector<SMenuStep> steps = {
        {kStateTitle, nullptr, [] { press(28); }},
        {kStateMainMenu, [] { return expectSelection(0); }, [] { press(28); }},  // Quick Race
        {21, [] { return expectRows(6); },
         [] {
           for (int i = 0; i < 5; ++i) press(80, true);  // Down to "Laps"
         }},
        {21, [] { return expectSelection(5); },
         [] {
           for (int i = 0; i < 20; ++i) press(75, true);  // Left to one lap
         }},
        {21, [] { return gSingleUI->lapsSlider.value == 1.0f ? "" : "the laps are not 1"; }, [] { clickRow(0); }},
        {25, [] { return expectSelection(0); }, [] { clickRow(1); }},  // Vehicle Selection
        {26, [] { return expectSelection(0); }, [] { press(28); }},   // Class 1
        {27, [] { return expectRows(2); }, [] { clickRow(1); }},      // the second truck
        {25, [] { return expectSelection(1); }, [] { clickRow(0); }},  // Go Race
    };
    steps.insert(steps.end(), after.begin(), after.end());
    return steps;
  }
  // The local player's driver of the race just run.
  static const SDriverInfo* myDriver() {
    const int d = gRace.findLocalPlayerDriver(0);
    return d >= 0 && d < gRace.driverCount ? &gRace.drivers[d] : nullptr;
  }

  inline static TempDir* sRace = nullptr;
};

TEST_F(QuickRaceRun, APlayerRacesTheComputerDriversAndSeesTheResults) {
  const std::string folder = game.path();
  EXPECT_EXIT(
      runScriptedGame(folder, toTheRace({
                                  {37,
                                   [] {
                                     const SDriverInfo* me = myDriver();
                                     if (!me) return std::string("no driver of the player");
                                     if (gRace.driverCount < 2) return std::string("no computer driver raced");
                                     if (gRace.getLapCount() != 1) return std::string("not one lap");
                                     if (!(me->raceTime > 0.0f) || me->place < 1) return std::string("not finished");
                                     if (std::string(gRace.trucks[gRace.getMyTruck(0)].fileName) !=
                                         std::string(gRace.trucks[1].fileName))
                                       return std::string("not the second truck");
                                     return std::string();
                                   },
                                   [] { press(28); }},
                                  // The front end rebuilt after the race: the first row.
                                  {38, [] { return expectSelection(0); }, [] { clickRow(2); }},  // Best Lap Times
                                  {47,
                                   [] {
                                     SFastLapRecord laps[5];
                                     const STrackInfo* track = gRace.currentTrackInfo();
                                     const int n = track ? gRace.getFastLapsForTrack(track->displayName, laps, 5) : 0;
                                     return n >= 1 && laps[0].time > 0.0f ? "" : "the lap is not listed";
                                   },
                                   [] { press(1); }},
                                  {38, [] { return expectSelection(2); }, [] { clickRow(5); }},  // Exit
                                  {21, nullptr, [] { press(1); }},
                                  {kStateMainMenu, nullptr, [] { press(1); }},
                                  {kStateExitQuestion, nullptr, [] { press(28); }},
                              })),
      ::testing::ExitedWithCode(0), "");
}

TEST_F(QuickRaceRun, LeavingTheRaceShowsDNF) {
  const std::string folder = game.path();
  gQuitAfter = 16;  // four seconds in: still in the start countdown or just after
  EXPECT_EXIT(runScriptedGame(folder, toTheRace({
                                          {37,
                                           [] {
                                             const SDriverInfo* me = myDriver();
                                             if (!me) return std::string("no driver of the player");
                                             return me->raceTime > 0.0f ? std::string("finished") : std::string();
                                           },
                                           [] { press(28); }},
                                          {38, nullptr, [] { clickRow(5); }},
                                          {21, nullptr, [] { press(1); }},
                                          {kStateMainMenu, nullptr, [] { press(1); }},
                                          {kStateExitQuestion, nullptr, [] { press(28); }},
                                      })),
              ::testing::ExitedWithCode(0), "");
}

// The player binds the horn to H on the driving controls (H was Rescue's
// key), races, and H sounds the horn; the binding is in the settings file.
TEST_F(QuickRaceRun, AKeyBoundOnTheDrivingControlsDrivesTheNextRace) {
  const std::string folder = game.path();
  gRaceFrameCheck = [](int frame) {
    constexpr int kH = 0x23;
    if (frame == 12) gKeyDown[kH] = 1;
    if (frame == 14) {
      if (!gPlayerVehicle || !gPlayerVehicle->hornOn) fail("H did not sound the horn");
      gKeyDown[kH] = 0;
    }
    if (frame == 16 && gPlayerVehicle && gPlayerVehicle->hornOn) fail("the horn went on after H");
  };
  std::vector<SMenuStep> steps = {
      {kStateTitle, nullptr, [] { press(28); }},
      {kStateMainMenu, nullptr, [] { clickRowTitled("Options"); }},
      {112, nullptr, [] { clickRowTitled("Controller Setup"); }},
      {120, nullptr, [] { clickRow(1); }},  // Driving Controls
      {121, nullptr, [] { clickRow(4); }},  // Horn
      {122, [] { return std::string(gSingleUI->list.headerText) == "Assign input" ? "" : "no prompt"; },
       [] { post(plat::kMsgKeyDown, 0, intptr_t(1 | 0x23 << 16)); }},  // H held down
      {122, nullptr, [] {}},  // the key arrives with this frame's messages
      {121,
       [] {
         if (keyHorn != 0x23) return std::string("Horn is not H");
         if (keyHelicopter != 599) return std::string("Rescue kept H");
         if (std::string(CSinglePlayerUI::keyLabel(keyHorn)) != "H") return std::string("the row does not show H");
         return expectSelection(4);
       },
       [] {
         post(plat::kMsgKeyUp, 0, intptr_t(1 | 0x23 << 16 | 3 << 30));
         press(1);
       }},
      {120, nullptr, [] { press(1); }},
      {112, nullptr, [] { press(1); }},
      {kStateMainMenu, nullptr, [] { clickRowTitled("Quick Race"); }},
      {21, nullptr,
       [] {
         for (int i = 0; i < 5; ++i) press(80, true);  // Down to "Laps"
       }},
      {21, nullptr,
       [] {
         for (int i = 0; i < 20; ++i) press(75, true);  // one lap
       }},
      {21, nullptr, [] { clickRow(0); }},
      {25, nullptr, [] { clickRow(0); }},  // Go Race
      {37, nullptr, [] { press(28); }},
      {38, nullptr, [] { clickRow(5); }},  // Exit
      {21, nullptr, [] { press(1); }},
      {kStateMainMenu, nullptr, [] { press(1); }},
      {kStateExitQuestion, nullptr, [] { press(28); }},
  };
  EXPECT_EXIT(runScriptedGame(folder, steps), ::testing::ExitedWithCode(0), "");
  const std::string settings = game.read("system/stone.ini");
  EXPECT_NE(settings.find("keyHorn=35"), std::string::npos);
  EXPECT_NE(settings.find("keyHelicopter=599"), std::string::npos);
}

// ---------------------------------------------------------------- a racing team's qualifier

// A career player with the sample Chevrolet hauler, whom the first racing
// team (Lakeside Racing, a Chevrolet team) has noticed: Team, the team,
// "Prepare for Qualifier", "Run Qualifier"; the qualifier runs with the
// computer drivers parked out of the way, so that the player wins it, and its
// result offers the membership, which he takes. The title opens the
// career's racing menu (state 98) at once: the career menu before it is
// built elsewhere.
TEST_F(QuickRaceRun, AQualifierWonOffersTheTeamsMembership) {
  const std::string folder = game.path();
  gQuitAfter = 0;  // the player races to the end
  // The computer drivers are parked 100 ft above their places on the grid
  // for the whole race, out of the player's way.
  gRaceFrameCheck = [](int frame) {
    static CVector parked[kMaxVehicles];
    for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      if (v.control != 0 || !v.simData) continue;
      if (frame <= 1) parked[i] = v.wPos + CVector(0.0f, 100.0f, 0.0f);
      v.wPos = parked[i];
      v.simData->wvel = v.simData->bvel = v.simData->rates = CVector(0.0f, 0.0f, 0.0f);
    }
  };
  // On the title: the hauler as the current career truck, no team, a
  // standing of 0.3 with Lakeside Racing; then the racing menu.
  const auto toTheRacingMenu = [] {
    const int hauler = gRace.findTruck("hauler.trk");
    if (hauler < 0 || gRace.teamCount < 2) fail("no sample hauler or racing teams");
    if (gRace.getMyTruckCount(0, 1) == 0 && gRace.giveTruck(0, hauler, 0) != 0) fail("the hauler was not given");
    gRace.setMyTruckType(0, 1);
    gRace.setMyCurrentTruck(0, 0);
    gRace.setMyTeam(0, 0);
    gRace.setMyTeamRating(0, 1, 0.3f);
    gGameMode = kModeCareer;
    gSingleUI->changeState(98);
  };
  const std::vector<SMenuStep> steps = {
      {kStateTitle, nullptr, toTheRacingMenu},
      {98, nullptr, [] { clickRowTitled("Team"); }},
      {208,
       [] {
         const std::string name = gSingleUI->list.rows[0].name;
         return std::string(gSingleUI->list.rows[0].title) == "Lakeside Racing" && name.size() > 4 &&
                        name.substr(name.size() - 4) == "Open"
                    ? ""
                    : "the first team is not open: " + name;
       },
       [] { clickRow(0); }},
      {212, nullptr, [] { clickRowTitled("Prepare for Qualifier"); }},
      {213, [] { return expectSelection(0); }, [] { clickRowTitled("Run Qualifier"); }},
      {214,
       [] {
         if (gRace.driverCount < 2) return std::string("no computer driver raced");
         const int me = gRace.findLocalPlayerDriver(0);
         if (me < 0 || gRace.drivers[me].place != 1 || !(gRace.drivers[me].raceTime > 0.0f))
           return "the player did not win the qualifier: place " +
                  std::to_string(me >= 0 ? gRace.drivers[me].place : -1) + ", time " +
                  std::to_string(me >= 0 ? gRace.drivers[me].raceTime : 0.0f) + ", race frames " +
                  std::to_string(gRaceFrames);
         const std::string header = gSingleUI->list.headerText;
         if (header.rfind("Congratulations!! You have been offered a racing position with Lakeside Racing.", 0) != 0)
           return "no offer: " + header;
         return expectRows(2);
       },
       [] { clickRowTitled("Join the Team"); }},
      {208,
       [] {
         if (gRace.getMyTeam(0) != 1) return std::string("not a member");
         const std::string name = gSingleUI->list.rows[0].name;
         return name.size() > 6 && name.substr(name.size() - 6) == "Member" ? "" : "the row reads " + name;
       },
       [] { post(plat::kMsgClose, 0, 0); }},
  };
  EXPECT_EXIT(runScriptedGame(folder, steps), ::testing::ExitedWithCode(0), "");
  gRaceFrameCheck = nullptr;
}

}  // namespace
