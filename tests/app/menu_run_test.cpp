// The game's own run over the sample install, its start-up, the launcher,
// the single-player menus and its shutdown, with the player scripted: keys
// and clicks posted as the window's messages once each screen has settled,
// on a clock that moves a thirtieth of a second a frame. The menus leave on
// "Yes" to the exit question, or when the window is closed; either way the
// shutdown writes the settings file. Each run is a child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_hooks.h"
#include "app/startup.h"
#include "app/tool_startup.h"
#include "foundation/config/ini_file.h"
#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/random_number.h"
#include "frontend/front_end_state.h"
#include "frontend/game_menu.h"
#include "frontend/setup_screen.h"
#include "frontend/single_ui.h"
#include "platform/platform.h"
#include "race/race.h"
#include "race/game_menus.h"
#include "race/key_bindings.h"
#include "race/mission.h"
#include "race/perf_test.h"
#include "race/race_loop.h"
#include "scene/view.h"
#include "sim/vehicle_stats.h"
#include "sim/vehicle.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/weather.h"
#include "support/desktop_picture.h"
#include "support/picture.h"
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
// A mission's run: the player's truck is driven by the tools' scripted
// player toward its gates, and the mission-completed menu is answered "Quit".
bool gMissionDriving = false;
// Run on every race frame when set (the frame's number).
std::function<void(int)> gRaceFrameCheck;
// While set, the replay viewer is not left at once: the frame check leaves it.
bool gWatchReplay = false;
// While set, leaving the race writes the frame of the pause menu to "pause.pic".
bool gPausePicture = false;
std::string writePausePicture();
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
    if (gPausePicture) {
      const std::string problem = writePausePicture();
      if (!problem.empty()) fail(problem);
    }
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
  // The instant replay after the race: leave it with Escape (unless a test watches it).
  if (gVcrActive && gKey && !gWatchReplay) gKey->press(keyEscape);
  if (gMissionDriving) {
    if (gInGameMenuMode == kMenuMissionCompleted) {
      gInGameMenuSelection = inGameMenuLine("Quit");
      if (gKey) gKey->press(kScanEnter);
    } else {
      driveScriptedPlayer();
    }
  } else if (gPlayerVehicle) {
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
  const int32_t statsStarts = gStatsHookCalls.reset;
  gameMain(1, argv);
  if (gStatsHookCalls.reset != statsStarts + 1) fail("the start-up did not call the statistics' hook");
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
  // The menus draw no race frame: the one call to the performance test's
  // end is the shutdown's.
  const int32_t perfKills = gPerfTestEntryCalls.kill;
  const int32_t statsResets = gStatsHookCalls.reset;
  shutdownGame();
  if (gPerfTestEntryCalls.kill != perfKills + 1) fail("the shutdown did not end the performance test");
  if (gStatsHookCalls.reset != statsResets + 1) fail("the shutdown did not call the statistics' hook");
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

// A settings file damaged while the game was away: the game tells the
// player, keeps the file as it was beside the new one, loads what can be
// read and invents no profile; the menus work and the shutdown writes anew.
TEST_F(MenuRun, ADamagedSettingsFileIsReportedAndKept) {
  const std::string players = "[Players]\nprofileCount=1\ncurrentProfile=0\n[Profile_0]\nname=Tester\n";
  std::string settings = game.read("system/stone.ini");
  ASSERT_NE(settings.find(players), std::string::npos);
  settings.erase(settings.find(players));
  // Two profiles as the game saves them: Tester, current, with money, and Second.
  const auto keptRace = std::make_unique<CRace>(gRace);
  gRace.profileCount = 2;
  gRace.initProfileRecord(1, gRace.profiles[0]);
  gRace.initProfileRecord(2, gRace.profiles[1]);
  std::strcpy(gRace.profiles[0].name, "Tester");
  std::strcpy(gRace.profiles[1].name, "Second");
  gRace.localPlayerCount = 1;
  gRace.localPlayerProfile = 0;
  gRace.setMyMoney(0, 43210);
  game.write("system/stone.ini", settings);
  const std::string file = game.file("system/stone.ini");
  CIniFile written(file.c_str(), "Players");
  gRace.writeProfiles(written);
  gRace = *keptRace;
  const std::string whole = game.read("system/stone.ini");
  std::string badByte = whole;
  badByte.replace(badByte.find("[Players]"), 9, "[Pl@yers]");
  const std::string cut = whole.substr(0, whole.find("name=Second") + 7);
  std::string noise(3000, 0);
  uint32_t x = 777;
  for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);

  // A profile of the generated name opens on the name entry; a named one on the title.
  const std::vector<SMenuStep> nameEntry = {
      {148, nullptr,
       [] {
         for (char c : std::string("Zed")) post(plat::kMsgChar, uintptr_t(c), 1);
         press(28);
       }},
      {150, nullptr, [] { press(28); }},
      {kStateTitle, nullptr, [] { press(1); }},
      {kStateExitQuestion, nullptr, [] { press(28); }},
  };
  const std::vector<SMenuStep> title = {
      {kStateTitle, [] { return std::string(gRace.currentProfile(0).name) == "Tester" ? "" : "not Tester's profile"; },
       [] { press(1); }},
      {kStateExitQuestion, nullptr, [] { press(28); }},
  };
  struct Case {
    const char* damage;
    std::string text;
    const char* told;
    const std::vector<SMenuStep>* steps;
  };
  const Case cases[] = {
      {"a bad byte in the list's header", badByte, "Its list of profiles cannot be read", &nameEntry},
      {"a file cut inside the second profile", cut, "Profile_1 is missing or cut short and was not loaded", &title},
      {"random bytes", noise, "It holds no settings", &nameEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    std::filesystem::remove(game.file("system/stone.ini.bad"));
    game.write("system/stone.ini", c.text);
    const std::string folder = game.path();
    const std::vector<SMenuStep> steps = *c.steps;
    EXPECT_EXIT(runScriptedGame(folder, steps), ::testing::ExitedWithCode(0),
                std::string("The settings file .*stone.ini is damaged.*") + c.told +
                    ".*It is kept as .*stone.ini.bad, and the game writes new settings in its place");
    EXPECT_EQ(game.read("system/stone.ini.bad"), c.text);
    expectSettingsWritten();
  }
  // Tester's career is what the file still held.
  const std::string after = game.file("system/stone.ini");
  game.write("system/stone.ini", cut);
  CIniFile reread(after.c_str(), "Players");
  gRace.readProfiles(reread);
  EXPECT_EQ(gRace.profileCount, 1);
  EXPECT_STREQ(gRace.currentProfile(0).name, "Tester");
  EXPECT_EQ(gRace.getMyMoney(0), 43210);
  gRace = *keptRace;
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
    // Each run scripts its race afresh.
    gQuitAfter = 0;
    gRaceFrameCheck = nullptr;
    gMissionDriving = false;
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
                                     const int n = track ? gRace.getFastLapsForTrack(track->fileName, laps, 5) : 0;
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

// ---------------------------------------------------------------- a race from the menus through every renderer

// A picture written to `name` in the game folder (width, height, then
// 0x00RRGGBB words row by row) and read back by the test.
std::string writePictureFile(const char* name, const SPicture& p) {
  std::FILE* file = std::fopen(name, "wb");
  if (!file) return std::string("cannot write ") + name;
  const int32_t size[2] = {p.width, p.height};
  bool written = std::fwrite(size, sizeof size, 1, file) == 1 &&
                 std::fwrite(p.pixels.data(), 4, p.pixels.size(), file) == p.pixels.size();
  written = std::fclose(file) == 0 && written;
  return written ? "" : std::string("cannot write ") + name;
}

SPicture readPictureFile(const TempDir& game, const char* name) {
  const std::string bytes = game.read(name);
  SPicture p;
  int32_t size[2] = {};
  if (bytes.size() < sizeof size) return p;
  std::memcpy(size, bytes.data(), sizeof size);
  if (size[0] <= 0 || size[1] <= 0 || bytes.size() != sizeof size + size_t(size[0]) * size_t(size[1]) * 4) return p;
  p.width = size[0];
  p.height = size[1];
  p.pixels.resize(size_t(p.width) * size_t(p.height));
  std::memcpy(p.pixels.data(), bytes.data() + sizeof size, p.pixels.size() * 4);
  for (uint32_t& c : p.pixels) c &= 0xFFFFFF;
  return p;
}

// The main menu as the player sees it: drawn once more with the pointer in
// the bottom right corner and the selection at full brightness, so that two
// visits draw the same picture.
std::string writeMainMenuPicture(const char* name) {
  gMouseX = 600;
  gMouseY = 440;
  gSingleUI->list.pulse = 1.0f;
  return writePictureFile(name, drawDesktopPicture());
}

// The race frame presented last: the software renderer's screen, or the
// driver's frame read back.
SPicture presentedRaceFrame() {
  if (!gDriverActive) return readSoftwarePicture(gScreenWidth, gScreenHeight);
  SPicture p;
  if (!plat::readGLFrame(p.pixels, p.width, p.height)) return SPicture();
  for (uint32_t& c : p.pixels) c &= 0xFFFFFF;
  return p;
}

std::string writePausePicture() { return writePictureFile("pause.pic", presentedRaceFrame()); }

// The light (text) pixels of the in-race menu's box in the middle of a
// 640 x 480 frame: rows inside the box whatever the font's line height, so
// that no sky or sun beside a shorter box counts.
int pauseMenuLight(const SPicture& p) {
  int n = 0;
  for (int y = 80; y < 300 && y < p.height; ++y)
    for (int x = 205; x < 435 && x < p.width; ++x) {
      const Rgb c = p.at(x, y);
      n += std::min({c.r, c.g, c.b}) >= 192 ? 1 : 0;
    }
  return n;
}

// What the replay viewer's captions show over their bands: the light
// (text) pixels of the bottom band (the truck's name, "Press ESC to
// continue") and of the top band left of the buttons ("Replay", the time),
// and how dark the bottom band leaves the scene: the mean brightness of its
// outer columns (beside the watched truck, without the text) over that of
// the rows just above it.
struct SReplayCaptions {
  int bottomLight = 0, topLight = 0;
  double bottomShade = 0.0;
};
SReplayCaptions measureReplayCaptions(const SPicture& p) {
  SReplayCaptions m;
  const int band = p.height * 64 / 480;
  const int buttonsLeft = p.width - 12 * (p.height < 480 ? 16 : 32);
  const auto light = [](const Rgb& c) { return std::min({c.r, c.g, c.b}) >= 192; };
  const auto outer = [&p](int x) { return x < p.width / 4 || x >= p.width * 3 / 4; };
  double inBand = 0.0, above = 0.0;
  int inBandCount = 0, aboveCount = 0;
  for (int y = p.height - band; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = p.at(x, y);
      if (light(c)) {
        ++m.bottomLight;
      } else if (outer(x)) {
        inBand += (c.r + c.g + c.b) / 3.0;
        ++inBandCount;
      }
    }
  for (int y = p.height - band - 24; y < p.height - band - 4; ++y)
    for (int x = 0; x < p.width; ++x)
      if (outer(x)) {
        const Rgb c = p.at(x, y);
        above += (c.r + c.g + c.b) / 3.0;
        ++aboveCount;
      }
  for (int y = 0; y < band; ++y)
    for (int x = 0; x < buttonsLeft - 4; ++x) m.topLight += light(p.at(x, y)) ? 1 : 0;
  if (inBandCount > 0 && aboveCount > 0 && above > 0.0) m.bottomShade = (inBand / inBandCount) / (above / aboveCount);
  return m;
}

// The renderer setting of the run: stone.ini's [Graphics] keys.
void chooseRenderer(const TempDir& game, const char* dll) {
  std::string settings = game.read("system/stone.ini");
  const std::string section = "[Graphics]\n";
  const size_t at = settings.find(section);
  ASSERT_NE(at, std::string::npos);
  settings.insert(at + section.size(), dll ? std::string("useDirect3D=1\nrendererDLLPath=") + dll + "\n"
                                           : std::string("useDirect3D=0\n"));
  game.write("system/stone.ini", settings);
}

#ifdef DC_DRIVER_FOLDER
// A suite of its own over the quick races' install, so that it runs beside them.
class QuickRaceThroughEveryRenderer : public QuickRaceRun {};

// Through the software renderer and each of the three drivers: the title,
// the main menu, Quick Race with seven computer drivers, "Continue", "Go
// Race"; a few seconds in, the player leaves the race (Esc, "Quit", "Yes"),
// sees the results, watches the replay ("View Replay") up to a frame with
// trees in view, and goes back to the main menu. The replay's captions and
// bands over the scene look as the software renderer draws them, whatever
// the scene's tree pass left behind; the race's drawing leaves nothing
// behind that the menus see: the main menu after the race is the picture it
// was before.

TEST_F(QuickRaceThroughEveryRenderer, RacesWatchesTheReplayAndComesBackToTheSameMainMenu) {
  struct Case {
    const char* dll;       // nullptr: the software renderer
    const char* library;   // the driver the menus must be drawn through
  } cases[] = {
      {nullptr, nullptr},
      {"fwrgl.dll", "fwrgl.so"},
      {"fwrdx8.dll", "fwrdx8.so"},
      {"fwrdx8tl.dll", "fwrdx8tl.so"},
  };
  SReplayCaptions software;  // the first case's
  int softwarePauseLight = 0;
  for (const Case& c : cases) {
    const char* renderer = c.dll ? c.dll : "software";
    SCOPED_TRACE(renderer);
    TempDir install;
    fs::copy(sRace->path(), install.path(), fs::copy_options::recursive);
    chooseRenderer(install, c.dll);
    if (HasFatalFailure()) return;
    gQuitAfter = 16;
    gPausePicture = true;
    static const char* sLibrary;
    sLibrary = c.library;
    const auto drawnThroughTheRenderer = [] {
      if (!sLibrary) return gDriverActive ? std::string("a driver is bound") : std::string();
      if (!gDriverActive || std::string(knownDriverFile(rendererDLLPath)) != sLibrary)
        return std::string("the menus are not drawn through ") + sLibrary;
      return std::string();
    };
    const std::string folder = install.path();
    EXPECT_EXIT(
        {
          setProgramFolder(DC_DRIVER_FOLDER);
          runScriptedGame(folder, {
                                      {kStateTitle, drawnThroughTheRenderer, [] { press(28); }},
                                      {kStateMainMenu,
                                       [] {
                                         const std::string problem = expectSelection(0);
                                         return problem.empty() ? writeMainMenuPicture("before.pic") : problem;
                                       },
                                       [] { press(28); }},  // Quick Race
                                      {21, [] { return expectSelection(0); },
                                       [] {
                                         // A full grid: seven on the set-up's slider, which the
                                         // set-up's frame hands on to the race.
                                         gSingleUI->driversSlider.setValue(7.0f);
                                         press(28);  // Continue
                                       }},
                                      {25, [] { return expectSelection(0); }, [] { press(28); }},  // Go Race
                                      {37,
                                       [] {
                                         const SDriverInfo* me = myDriver();
                                         if (!me) return std::string("no driver of the player");
                                         if (gRace.driverCount != 8)
                                           return "not seven computer drivers: " + std::to_string(gRace.driverCount - 1);
                                         return me->raceTime > 0.0f ? std::string("finished") : std::string();
                                       },
                                       [] { press(28); }},
                                      {38, [] { return expectSelection(0); },
                                       [] {
                                         // "View Replay", watched until a frame with trees in view.
                                         gQuitAfter = 0;
                                         gWatchReplay = true;
                                         gRaceFrameCheck = [](int) {
                                           if (!gWatchReplay || !gVcrActive || gReplayState != 1) return;
                                           static int sFramesWithoutTrees = 0;
                                           if (!gGround || gGround->getDrawnTreeCount() == 0) {
                                             if (++sFramesWithoutTrees > 200) fail("no trees in view in the replay");
                                             return;
                                           }
                                           const std::string problem = writePictureFile("replay.pic", presentedRaceFrame());
                                           if (!problem.empty()) fail(problem);
                                           gWatchReplay = false;  // the next frame leaves with Escape
                                         };
                                         for (int i = 0; i < 3; ++i) press(80, true);
                                         press(28);
                                       }},
                                      {38,
                                       [] {
                                         if (gWatchReplay) return std::string("the replay was not watched");
                                         return expectSelection(3);
                                       },
                                       [] {
                                         gRaceFrameCheck = nullptr;
                                         for (int i = 0; i < 2; ++i) press(80, true);  // Down to "Exit"
                                         press(28);
                                       }},
                                      {21, drawnThroughTheRenderer, [] { press(1); }},
                                      {kStateMainMenu,
                                       [] {
                                         const std::string problem = expectSelection(0);
                                         return problem.empty() ? writeMainMenuPicture("after.pic") : problem;
                                       },
                                       [] { press(1); }},
                                      {kStateExitQuestion, nullptr, [] { press(28); }},  // "Yes"
                                  });
        },
        ::testing::ExitedWithCode(0), "");
    gPausePicture = false;
    const SPicture before = readPictureFile(install, "before.pic"), after = readPictureFile(install, "after.pic");
    ASSERT_EQ(before.width, 640);
    ASSERT_EQ(before.height, 480);
    ASSERT_EQ(after.width, 640);
    ASSERT_EQ(after.height, 480);
    if (const char* pictures = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(pictures) + "/main_menu_" + (c.dll ? c.library : "software");
      savePicture(before, (name + "_before_race.tga").c_str());
      savePicture(after, (name + "_after_race.tga").c_str());
    }
    const SPictureDifference d = comparePictures(before, after, 24, 12);
    for (int channel = 0; channel < 3; ++channel) EXPECT_LT(d.meanDifference[channel], 4.0) << "channel " << channel;
    EXPECT_GE(d.shareClose, 0.97);
    EXPECT_GE(d.shareBlocksClose, 0.9);

    const SPicture replay = readPictureFile(install, "replay.pic");
    ASSERT_GT(replay.width, 0) << "no replay frame";
    if (const char* pictures = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(pictures) + "/replay_" + (c.dll ? c.library : "software") + ".tga";
      savePicture(replay, name.c_str());
    }
    const SPicture pause = readPictureFile(install, "pause.pic");
    ASSERT_EQ(pause.width, 640) << "no pause menu frame";
    ASSERT_EQ(pause.height, 480);
    if (const char* pictures = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(pictures) + "/pause_" + (c.dll ? c.library : "software") + ".tga";
      savePicture(pause, name.c_str());
    }
    const SReplayCaptions captions = measureReplayCaptions(replay);
    const int pauseLight = pauseMenuLight(pause);
    std::printf("%s: replay captions: %d light pixels at the bottom, %d at the top, bottom band shade %.2f; "
                "pause menu: %d light pixels\n",
                renderer, captions.bottomLight, captions.topLight, captions.bottomShade, pauseLight);
    if (!c.dll) {
      software = captions;
      softwarePauseLight = pauseLight;
      // The captions and the menu's lines are there to compare with.
      EXPECT_GT(software.bottomLight, 100);
      EXPECT_GT(software.topLight, 20);
      EXPECT_GT(softwarePauseLight, 500);
      EXPECT_LT(software.bottomShade, 0.75);  // the translucent black band over the scene
      continue;
    }
    // The in-race menu's lines over the scene, whole.
    EXPECT_NEAR(pauseLight, softwarePauseLight, softwarePauseLight / 3);
    // The same texts, whole, over the same dark bands: the light pixels
    // within a fifth of the software renderer's, the band as dark.
    EXPECT_NEAR(captions.bottomLight, software.bottomLight, software.bottomLight / 5 + 10);
    EXPECT_NEAR(captions.topLight, software.topLight, software.topLight / 5 + 10);
    EXPECT_NEAR(captions.bottomShade, software.bottomShade, 0.15);
  }
}
#endif

// A profile whose stored truck type or views the game has no use for
// reaches the menus and races with the defaults in their place.
TEST_F(QuickRaceRun, AProfileWithValuesOutOfRangeStartsAndRaces) {
  using SKeys = std::vector<std::pair<const char*, const char*>>;
  const struct {
    const char* why;
    SKeys keys;
  } cases[] = {
      // The profile owns a career truck, so that its truck type is asked for.
      {"no such truck type", {{"careerTruckCount", "1"}, {"crt_0_Name", "hauler.trk"}, {"curTruckType", "3"}}},
      {"no such view", {{"view1", "14"}, {"view2", "14"}, {"view3", "14"}, {"lastView", "0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::copy(sRace->path(), game.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string file = game.file("system/stone.ini");
    CIniFile profile(file.c_str(), "Profile_0");
    for (const auto& [key, value] : c.keys) ASSERT_EQ(profile.setString(key, value), 1);
    const std::string folder = game.path();
    gQuitAfter = 16;
    gRaceFrameCheck = [](int frame) {
      if (frame == 1 && gMainView.mode != kViewCockpit) fail("the race does not start in the first slot's default view");
    };
    EXPECT_EXIT(runScriptedGame(folder, toTheRace({
                                            {37, nullptr, [] { press(28); }},
                                            {38, nullptr, [] { clickRow(5); }},
                                            {21, nullptr, [] { press(1); }},
                                            {kStateMainMenu, nullptr, [] { press(1); }},
                                            {kStateExitQuestion, nullptr, [] { press(28); }},
                                        })),
                ::testing::ExitedWithCode(0), "");
  }
}

// A new career: the player buys the sample hauler from the dealer, enters
// the first event of the sample series and races it against the computer
// drivers; the results, the series statistics and "Next Event" follow, and
// the event list then opens the second event.
std::string expectOpenRows(std::vector<int> open) {
  const CComponentList& list = gSingleUI->list;
  for (int r = 0; r < list.getRowCount(); ++r) {
    const bool expected = std::find(open.begin(), open.end(), r) != open.end();
    if (list.rows[r].isEnabled() != expected) return "row " + std::to_string(r) + (expected ? " is closed" : " is open");
  }
  return open.empty() ? "" : expectSelection(open[0]);
}
std::string expectHeading(const char* heading) {
  return std::string(gSingleUI->screenHeading) == heading ? "" : std::string("the heading is ") + gSingleUI->screenHeading;
}

TEST_F(QuickRaceRun, ACareerPlayerBuysATruckAndRacesTheFirstSeriesEvent) {
  const std::string folder = game.path();
  std::vector<SMenuStep> steps = {
      {kStateTitle, nullptr, [] { press(28); }},
      {kStateMainMenu, nullptr, [] { clickRowTitled("Career"); }},
      {48, [] { return expectSelection(0); }, [] { clickRowTitled("Shopping"); }},
      {74, nullptr, [] { clickRowTitled("Buy Vehicle"); }},
      {72, nullptr, [] { clickRowTitled("Chevrolet"); }},
      {75, [] { return expectRows(1); }, [] { press(28); }},
      {76, nullptr, [] { clickRowTitled("Purchase Vehicle"); }},
      {89, [] { return expectSelection(0); }, [] { press(28); }},  // Yes
      {90,
       [] {
         if (gRace.getMyTruckCount(0, 1) != 1) return std::string("no career truck bought");
         return std::string(gRace.trucks[gRace.getMyTruck(0)].fileName) == "hauler.trk" ? std::string()
                                                                                        : std::string("not the hauler");
       },
       [] { press(28); }},
      {74, nullptr, [] { press(1); }},
      {48, [] { return expectSelection(1); }, [] { clickRowTitled("Racing"); }},
      {98, [] { return expectSelection(0); }, [] { press(28); }},  // Series
      {101,
       [] {
         const std::string title = gSingleUI->list.rows[0].title;
         return title == "Lake Cup" ? expectOpenRows({0}) : "the first series is " + title;
       },
       [] { press(28); }},
      {103, [] { return expectOpenRows({0}); }, [] { press(28); }},  // the open event
      // The grid and the computer drivers from a fixed start of the random numbers: the same race each run.
      {25, nullptr,
       [] {
         seedRandomNumbers(1);
         clickRowTitled("Go Race");
       }},
      {37,
       [] {
         const SDriverInfo* me = myDriver();
         if (!me) return std::string("no driver of the player");
         if (gRace.driverCount < 2) return std::string("no computer driver raced");
         if (!(me->raceTime > 0.0f) || me->place < 1) return std::string("not finished");
         if (gRace.getMySeriesProgress(0, 0) != 1) return std::string("the series did not move on");
         return expectHeading("Race Results");
       },
       [] { clickRowTitled("Series Statistics"); }},
      {110, [] { return expectHeading("Series Statistics"); }, [] { press(28); }},
      {37, [] { return expectSelection(2); }, [] { clickRowTitled("Series Options"); }},
      {38,
       [] {
         const CListItem& row = gSingleUI->list.rows[0];
         const std::string title = row.source ? row.source->title : row.title;
         return title == "Next Event" ? expectSelection(0) : "the first row is " + title;
       },
       [] { press(28); }},
      {103, [] { return expectOpenRows({1}); }, [] { press(1); }},
      {101, nullptr, [] { press(1); }},
      {98, nullptr, [] { press(1); }},
      {48, nullptr, [] { press(1); }},
      {49, nullptr, [] { press(28); }},  // Yes
      {kStateMainMenu, nullptr, [] { press(1); }},
      {kStateExitQuestion, nullptr, [] { press(28); }},
  };
  EXPECT_EXIT(runScriptedGame(folder, steps), ::testing::ExitedWithCode(0), "");
  // "Next Event" put back the quick race's computer drivers, five while its
  // set-up was never left: the next run's quick race starts with them.
  EXPECT_NE(game.read("system/stone.ini").find("gComputerDrivers=5\n"), std::string::npos);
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

// ---------------------------------------------------------------- the parts shop and the garage's parts

// The list's row titled so, -1 when there is none.
int rowTitled(const char* title) {
  const CComponentList& list = gSingleUI->list;
  for (int r = 0; r < list.getRowCount(); ++r) {
    const CListItem& row = list.rows[r];
    const char* text = row.source && row.source->title[0] ? row.source->title : row.title;
    if (std::strcmp(text, title) == 0) return r;
  }
  return -1;
}
// The right-hand text of the row titled so ("(no row)" when there is none).
std::string rowName(const char* title) {
  const int r = rowTitled(title);
  return r < 0 ? "(no row)" : gSingleUI->list.rows[r].name;
}
// The installed flag of the current truck's first entry of a part (-1: not owned).
int partInstalled(const char* code) {
  const int part = gRace.findPart(code);
  for (int n = 0; n < gRace.getMyPartCount(0); ++n)
    if (gRace.getMyPart(0, n).part == part) return gRace.getMyPart(0, n).installed;
  return -1;
}
// The horsepower the vehicle statistics show for the current truck.
float shownHorsepower() { return gSingleUI->ownedTrucks[gRace.getMyCurrentTruck(0, 3)].maxHP; }
float gHorsepowerWithout = 0.0f;

// "" when it holds, else what went wrong.
std::string unless(bool holds, const char* what) { return holds ? std::string() : std::string(what); }

// Before the menus: a career player with the sample hauler and $10,000,
// who starts at the shopping menu.
void startAtTheShopWithTheHauler() {
  const int hauler = gRace.findTruck("hauler.trk");
  if (hauler < 0) fail("no sample hauler");
  if (gRace.giveTruck(0, hauler, 0) != 0) fail("no career truck");
  gRace.setMyTruckType(0, 1);
  gRace.setMyCurrentTruck(0, 0);
  gRace.setMyMoney(0, 10000);
  gGameMode = kModeCareer;
  gCareerContext = 1;
  gResumeState = 74;
}

// A career player with the sample hauler and $10,000 at the shopping menu
// buys a turbocharger and installs it at once; in the garage he switches it
// off and on again, and the vehicle statistics show the horsepower without
// and with it. (The garage menu opens the install and statistics screens as
// its rows do.)
TEST_F(QuickRaceRun, ACareerTruckGetsAPartBoughtInstalledAndSwitchedOffAndOn) {
  const std::string folder = game.path();
  const std::vector<SMenuStep> steps = {
      {74, [] { return expectRows(2); }, [] { clickRow(1); }},  // Buy Part
      {77, nullptr, [] { clickRowTitled("Engine"); }},
      {79, [] { return unless(rowName("Turbocharger") == "$2,500", "no turbocharger for $2,500"); },
       [] { clickRowTitled("Turbocharger"); }},
      {93,
       [] {
         return unless(std::string(gSingleUI->list.headerText) == "Are you sure you want to buy the Turbocharger for $2,500?",
                      "no purchase question");
       },
       [] { press(28); }},  // Yes
      {95, [] { return unless(gRace.getMyMoney(0) == 7500 && partInstalled("Turbocharger") == 0, "not bought"); },
       [] { press(28); }},
      {96, nullptr, [] { press(28); }},  // install now: Yes
      {79, [] { return unless(partInstalled("Turbocharger") == 1 && rowName("Turbocharger") == "Own", "not installed"); },
       [] { gSingleUI->changeState(56); }},  // the garage's Install/Remove Parts
      {56, nullptr, [] { clickRowTitled("Engine"); }},
      {57, [] { return unless(rowName("Turbocharger") == "On", "the turbocharger is not on"); },
       [] { clickRowTitled("Turbocharger"); }},
      {57, [] { return unless(rowName("Turbocharger") == "Off" && partInstalled("Turbocharger") == 0, "not switched off"); },
       [] { gSingleUI->changeState(62); }},  // Vehicle Statistics
      {62, [] { return std::string(); },
       [] {
         gHorsepowerWithout = shownHorsepower();
         gSingleUI->changeState(56);
       }},
      {56, nullptr, [] { clickRowTitled("Engine"); }},
      {57, nullptr, [] { clickRowTitled("Turbocharger"); }},
      {57, [] { return unless(rowName("Turbocharger") == "On" && partInstalled("Turbocharger") == 1, "not switched on"); },
       [] { gSingleUI->changeState(62); }},
      {62,
       [] {
         const float without = gHorsepowerWithout, with = shownHorsepower();
         return unless(without > 0.0f && with > without,
                      ("the horsepower " + std::to_string(without) + " without and " + std::to_string(with) +
                       " with the turbocharger")
                          .c_str());
       },
       [] { post(plat::kMsgClose, 0, 0); }},
  };
  EXPECT_EXIT(runScriptedGame(folder, steps, startAtTheShopWithTheHauler), ::testing::ExitedWithCode(0), "");
}

// A part drawn on the truck (the hauler's skid plates) is bought from its
// list like any other: the list is built while the showroom still shows the
// truck, and the player's click comes after the list's own backdrop has put
// the showroom's display off.
TEST_F(QuickRaceRun, APartDrawnOnTheTruckIsBoughtFromTheShop) {
  const std::string folder = game.path();
  const std::vector<SMenuStep> steps = {
      {74, nullptr, [] { clickRowTitled("Buy Part"); }},
      {77, nullptr, [] { clickRowTitled("Chassis"); }},
      {79, [] { return unless(rowName("Skid plates") == "$400", "no skid plates for $400"); },
       [] { clickRowTitled("Skid plates"); }},
      {93,
       [] {
         return unless(std::string(gSingleUI->list.headerText) == "Are you sure you want to buy the Skid plates for $400?",
                      "no purchase question");
       },
       [] { press(28); }},  // Yes
      {95, [] { return unless(gRace.getMyMoney(0) == 9600 && partInstalled("Skidplates") == 0, "not bought"); },
       [] { post(plat::kMsgClose, 0, 0); }},
  };
  EXPECT_EXIT(runScriptedGame(folder, steps, startAtTheShopWithTheHauler), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- a mission through the menus

// The rows of the list, by their titles.
std::string expectTitles(const std::vector<std::string>& titles) {
  const CComponentList& list = gSingleUI->list;
  std::string shown;
  bool same = list.getRowCount() == int(titles.size());
  for (int r = 0; r < list.getRowCount(); ++r) {
    const CListItem& row = list.rows[r];
    const std::string text = row.source && row.source->title[0] ? row.source->title : row.title;
    shown += "\"" + text + "\" ";
    same = same && r < int(titles.size()) && text == titles[r];
  }
  return same ? "" : "the rows are " + shown;
}

int gMoneyBefore = 0;

// The way to the sample mission's preparation: the title, Career, the
// missions list (asked for directly, a career player owning the sample's
// first truck; his money is kept in gMoneyBefore), the sample mission
// (gates.msn, the manager's first: "Alaska : Village Rescue") and "Prepare
// for Mission"; the steps after it follow.
std::vector<SMenuStep> stepsToTheSampleMission(std::vector<SMenuStep> after) {
  std::vector<SMenuStep> steps = {
      {kStateTitle, nullptr, [] { press(28); }},
      {kStateMainMenu, nullptr, [] { clickRowTitled("Career"); }},
      {48, nullptr,
       [] {
         if (gRace.getMyTruckCount(0, 1) == 0 && gRace.giveTruck(0, 0, 0) != 0) fail("no truck for the career");
         gGameMode = kModeCareer;
         gMoneyBefore = gRace.getMyMoney(0);
         gSingleUI->changeState(200);
       }},
      {200, [] { return expectTitles({"Alaska : Village Rescue"}); }, [] { press(28); }},
      {201,
       [] {
         if (gCurrentMission != gMissionManager.findMission("gates.msn")) return std::string("not the sample mission");
         return expectTitles({"Prepare for Mission", "Enlarge Map"});
       },
       [] { press(28); }},
  };
  steps.insert(steps.end(), after.begin(), after.end());
  return steps;
}

// Career, then Missions (the career menu's row, asked for directly here),
// the sample mission (gates.msn, the manager's first: "Alaska : Village
// Rescue"), "Prepare for Mission", "Start Mission": the mission runs and is
// completed; on the results "Save Results", "Continue" through the awards
// listing while the money counts up, "Return to Mission Listings": the
// $5,000 reward is paid once and the second mission is listed; the third,
// which asks for the career's Lake Cup, is listed once that is completed.
TEST_F(QuickRaceRun, APlayerPlaysTheSampleMissionAndCollectsItsRewardsOnce) {
  const std::string folder = game.path();
  gMissionDriving = true;
  const std::vector<SMenuStep> steps = stepsToTheSampleMission({
      {206, [] { return expectTitles({"Start Mission", "Vehicle Settings", "Change Vehicle"}); }, [] { press(28); }},
      {204,
       [] {
         if (!gMissionManager.allObjectivesMet()) return std::string("the mission was not completed");
         if (gMissionManager.rewardMoney != 5000) return std::string("not the mission's reward");
         if (gRace.getMyMoney(0) != gMoneyBefore) return std::string("paid before the results were saved");
         return expectTitles({"Save Results", "Retry Mission"});
       },
       [] { press(28); }},
      // A key is taken at the end of a frame, after its drawing: the
      // listing shows the choice a frame later.
      {204, [] { return expectTitles({"Continue", "Skip Awards Listing"}); }, [] { press(28); }},
      {204, [] { return gSingleUI->missionAwardDone ? "" : "the count was not completed"; }, [] {}},
      {204,
       [] {
         if (gMissionAwardStep != 1) return std::string("the count is over before its time");
         if (gShownMoney != gMoneyBefore + 5000)
           return "the header shows " + std::to_string(gShownMoney) + ", not " + std::to_string(gMoneyBefore + 5000);
         return std::string();
       },
       [] { press(28); }},
      {204, [] { return gMissionAwardStep == 2 ? "" : "\"Continue\" did not move on"; }, [] {}},
      {204, [] { return gMissionAwardStep == 3 ? "" : "the part step lasted more than a frame"; }, [] {}},
      {204,
       [] {
         if (gMissionAwardStep != 4) return std::string("not the missions step");
         return expectTitles({"Return to Mission Listings"});
       },
       [] { press(28); }},
      // The second mission is listed; the third asks for the Lake Cup, which
      // the player has not completed: it is listed once he has.
      {200,
       [] {
         if (gRace.getMyMoney(0) != gMoneyBefore + 5000) return std::string("the reward was not paid once");
         if (!gRace.getMyMissionCompleted(0, gMissionManager.findMission("gates.msn")))
           return std::string("the mission is not completed");
         return expectTitles({"Alaska : Pipline Inspector"});
       },
       [] {
         for (int s = 0; s < gRace.seriesCount; ++s)
           if (std::strcmp(gRace.series[s].displayName, "Lake Cup") == 0) gRace.setMySeriesCompleted(0, s, 1);
         gSingleUI->changeState(200);
       }},
      {200,
       [] {
         if (gMissionManager.findMission("gates3.msn") != 2) return std::string("not the third mission");
         return expectTitles({"Alaska : Pipline Inspector", "Alaska : Oil Spills"});
       },
       [] { gSingleUI->changeState(kStateMainMenu); }},
      {kStateMainMenu, nullptr, [] { press(1); }},
      {kStateExitQuestion, nullptr, [] { press(28); }},
  });
  EXPECT_EXIT(runScriptedGame(folder, steps), ::testing::ExitedWithCode(0), "");
  const std::string settings = game.read("system/stone.ini");
  EXPECT_NE(settings.find("Mission_0=gates\n"), std::string::npos);
}

// The sample mission completed, then "Retry Mission" instead of saving: the
// second run starts from no objective met, no secret found and no reward
// listed, and is completed again with the same reward.
TEST_F(QuickRaceRun, ARetriedMissionStartsAfreshAndIsCompletedAgain) {
  const std::string folder = game.path();
  gMissionDriving = true;
  const auto completed = [] {
    if (!gMissionManager.allObjectivesMet()) return std::string("the mission was not completed");
    if (gMissionManager.rewardMoney != 5000) return "the reward listed is " + std::to_string(gMissionManager.rewardMoney);
    if (gMissionManager.secretsFound != 1) return "secrets found: " + std::to_string(gMissionManager.secretsFound);
    return expectTitles({"Save Results", "Retry Mission"});
  };
  const std::vector<SMenuStep> steps = stepsToTheSampleMission({
      {206, nullptr, [] { press(28); }},
      {204, completed, [] { clickRowTitled("Retry Mission"); }},
      {201,
       [] {
         // Between the runs the first run's results are still those shown.
         return gMissionManager.allObjectivesMet() ? std::string() : std::string("the results went before the retry");
       },
       [] { press(28); }},
      {206, nullptr, [] { press(28); }},
      {204, completed, [] { gSingleUI->changeState(kStateMainMenu); }},
      {kStateMainMenu, nullptr, [] { press(1); }},
      {kStateExitQuestion, nullptr, [] { press(28); }},
  });
  EXPECT_EXIT(runScriptedGame(folder, steps), ::testing::ExitedWithCode(0), "");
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
         // The qualifier's three computer drivers race, and it runs a lap for each.
         if (gRace.driverCount != 4) return "the qualifier had " + std::to_string(gRace.driverCount) + " drivers";
         const int me = gRace.findLocalPlayerDriver(0);
         if (me >= 0 && gRace.drivers[me].lapsDone != 3)
           return "the player drove " + std::to_string(gRace.drivers[me].lapsDone) + " laps";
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

// ---------------------------------------------------------------- the race set-up's computer drivers

// Title, Quick Race, the "Computer Drivers" slider moved to `drivers` with
// the arrow keys, Continue, Go Race; then `after`.
std::vector<SMenuStep> toARaceWithComputerDrivers(int drivers, std::vector<SMenuStep> after) {
  static int sWanted = 0;
  sWanted = drivers;
  std::vector<SMenuStep> steps = {
      {kStateTitle, nullptr, [] { press(28); }},
      {kStateMainMenu, nullptr, [] { press(28); }},  // Quick Race
      {21, [] { return rowTitled("Computer Drivers") > 0 ? "" : std::string("no \"Computer Drivers\" row"); },
       [] {
         for (int i = 0; i < rowTitled("Computer Drivers"); ++i) press(80, true);  // Down to it
       }},
      {21, [] { return expectSelection(rowTitled("Computer Drivers")); },
       [] {
         for (int i = 0; i < 10; ++i) press(75, true);  // Left to none
         for (int i = 0; i < sWanted; ++i) press(77, true);  // Right, one a driver
       }},
      {21,
       [] {
         return gSingleUI->driversSlider.value == float(sWanted)
                    ? ""
                    : "the slider shows " + std::to_string(gSingleUI->driversSlider.value);
       },
       [] { clickRow(0); }},  // Continue
      {25, [] { return expectSelection(0); }, [] { clickRowTitled("Go Race"); }},
  };
  steps.insert(steps.end(), after.begin(), after.end());
  return steps;
}
// After the results: the end-of-race menu's Exit, the set-up, the main menu, "Yes".
const std::vector<SMenuStep> kLeaveAfterTheResults = {
    {38, nullptr, [] { clickRowTitled("Exit"); }},
    {21, nullptr, [] { press(1); }},
    {kStateMainMenu, nullptr, [] { press(1); }},
    {kStateExitQuestion, nullptr, [] { press(28); }},
};

// The trucks on the grid at the race's first frame: how many, how many the
// computer drives, and the smallest distance between two of them (ft).
struct SGridSeen {
  int trucks = 0, computerDriven = 0;
  float closest = 0.0f;
};
SGridSeen gGridSeen;
void seeTheGrid() {
  gGridSeen = SGridSeen{};
  gGridSeen.trucks = gSituation.vehicleCount;
  gGridSeen.closest = 1e30f;
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    const CVehicle& v = gSituation.vehicles[i];
    gGridSeen.computerDriven += v.control == 0;
    for (int j = 0; j < i; ++j) {
      const CVector d = v.wPos - gSituation.vehicles[j].wPos;
      gGridSeen.closest = std::min(gGridSeen.closest, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
  }
}

// Seven computer drivers chosen on the set-up screen all race: eight trucks
// stand on the grid, each in a place of its own, and the results list eight.
TEST_F(QuickRaceRun, SevenComputerDriversChosenPutEightTrucksOnTheGrid) {
  const std::string folder = game.path();
  gQuitAfter = 16;
  gRaceFrameCheck = [](int frame) {
    if (frame == 1) seeTheGrid();
  };
  std::vector<SMenuStep> steps =
      toARaceWithComputerDrivers(7, {{37,
                                      [] {
                                        if (gGridSeen.trucks != 8 || gGridSeen.computerDriven != 7)
                                          return std::to_string(gGridSeen.trucks) + " trucks on the grid, " +
                                                 std::to_string(gGridSeen.computerDriven) + " computer driven";
                                        if (!(gGridSeen.closest > 3.0f))
                                          return "two trucks share a grid place: " + std::to_string(gGridSeen.closest);
                                        if (gRace.driverCount != 8)
                                          return "the results list " + std::to_string(gRace.driverCount);
                                        return std::string();
                                      },
                                      [] { press(28); }}});
  steps.insert(steps.end(), kLeaveAfterTheResults.begin(), kLeaveAfterTheResults.end());
  EXPECT_EXIT(runScriptedGame(folder, steps), ::testing::ExitedWithCode(0), "");
  gRaceFrameCheck = nullptr;
}

// A player who leaves a quick race while second of two, his truck still on
// the grid and the computer driver ahead on the course, is placed first:
// neither finished, so neither has a race time to rank by, and the drivers
// keep the order of their slots (the player's is the first); his times read
// DNF.
int gPlaceWhenLeaving[2] = {};
TEST_F(QuickRaceRun, APlayerLeavingSecondOfTwoKeepsTheFirstSlotsPlace) {
  const std::string folder = game.path();
  gQuitAfter = 120;  // thirty seconds: the computer driver is well away
  gPlaceWhenLeaving[0] = gPlaceWhenLeaving[1] = 0;
  gRaceFrameCheck = [](int frame) {
    if (gPlayerVehicle) gPlayerVehicle->ap.autopilot = 0;  // nobody at the player's keys
    if (frame == gQuitAfter - 1 && gSituation.vehicleCount == 2) {
      const int me = gRace.findLocalPlayerDriver(0);
      gPlaceWhenLeaving[0] = gSituation.vehicles[me].place;
      gPlaceWhenLeaving[1] = gSituation.vehicles[1 - me].place;
    }
  };
  std::vector<SMenuStep> steps = toARaceWithComputerDrivers(
      1, {{37,
           [] {
             if (gPlaceWhenLeaving[0] != 2 || gPlaceWhenLeaving[1] != 1)
               return "places when leaving: player " + std::to_string(gPlaceWhenLeaving[0]) + ", computer " +
                      std::to_string(gPlaceWhenLeaving[1]);
             const SDriverInfo* me = myDriver();
             if (!me || gRace.driverCount != 2) return std::string("not a race of two");
             const SDriverInfo& other = gRace.drivers[me == &gRace.drivers[0] ? 1 : 0];
             if (me->raceTime != 0.0f || other.raceTime != 0.0f) return std::string("someone finished");
             if (me->place != 1 || other.place != 2)
               return "places " + std::to_string(me->place) + " and " + std::to_string(other.place);
             return std::string();
           },
           [] { press(28); }}});
  steps.insert(steps.end(), kLeaveAfterTheResults.begin(), kLeaveAfterTheResults.end());
  EXPECT_EXIT(runScriptedGame(folder, steps), ::testing::ExitedWithCode(0), "");
  gRaceFrameCheck = nullptr;
}

// ---------------------------------------------------------------- a career event's pre-race screen

// The rows of the column text (label and value), in order.
std::vector<std::pair<std::string, std::string>> columnRows() {
  const CColumnText& c = gSingleUI->columnText;
  std::vector<std::pair<std::string, std::string>> rows;
  for (int r = 0; r < c.rowCount; ++r) rows.emplace_back(c.cells[2 * r].text, c.cells[2 * r + 1].text);
  return rows;
}

// The quick race was set up for three laps in the rain at dusk; the first
// event of the sample's "Lake Cup" runs one lap of the sample level, clear,
// at midday. Its pre-race screen names the event and shows its conditions.
TEST_F(QuickRaceRun, ACareerEventsPreRaceScreenShowsTheEventsTrackConditionsAndLaps) {
  const std::string folder = game.path();
  const std::vector<SMenuStep> steps = {
      {kStateTitle, nullptr,
       [] {
         const int hauler = gRace.findTruck("hauler.trk");
         if (hauler < 0) fail("no sample hauler");
         if (gRace.getMyTruckCount(0, 1) == 0 && gRace.giveTruck(0, hauler, 0) != 0) fail("the hauler was not given");
         gRace.setMyTruckType(0, 1);
         gRace.setMyCurrentTruck(0, 0);
         gGameMode = kModeCareer;
         gSingleUI->changeState(98);
       }},
      {98, [] { return expectSelection(0); }, [] { press(28); }},  // Series
      {101, [] { return std::string(gSingleUI->list.rows[0].title) == "Lake Cup" ? "" : "not the Lake Cup"; },
       [] { press(28); }},
      {103, [] { return expectSelection(0); }, [] { press(28); }},  // the first event
      {25,
       [] {
         const int track = gRace.findTrack("sample.sit");
         if (track < 0) return std::string("no sample level");
         const std::vector<std::pair<std::string, std::string>> expected = {{"Event", "Lake Cup"},
                                                                            {"Track", gRace.tracks[track].displayName},
                                                                            {"Weather", "Clear"},
                                                                            {"Time of Day", "Midday"},
                                                                            {"Laps", "1"}};
         const auto shown = columnRows();
         if (shown == expected) return std::string();
         std::string rows;
         for (const auto& [label, value] : shown) rows += "\"" + label + "\": \"" + value + "\" ";
         return "the event block reads " + rows;
       },
       [] { post(plat::kMsgClose, 0, 0); }},
  };
  EXPECT_EXIT(runScriptedGame(folder, steps,
                              [] {
                                // The quick race's choices, which the career event must not show.
                                gRace.setLapCount(3);
                                gWeather.setWeather(3);
                                gWeather.setTimeOfDay(1);
                              }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
