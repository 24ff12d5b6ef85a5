// The front end's loop: the actions it runs between two menu objects (with a
// runner that records them), leaving, the best laps it records, the menu
// music it starts and the best-lap table it reads once and writes after
// every action.
#include "frontend/front_end_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/frontend_support.h"
#include "race/hot_lap.h"
#include "world/weather.h"

namespace {

// Each test drives the loop one pass at a time and looks at what the pass left behind. SetUp
// builds a menu object and empties gRunnerCalls, the list in which the recording runner notes the
// steps it is asked for. A test then sets the globals that an action reads, calls passIn and
// checks the recorded calls, gResumeState and whether gSingleUI still exists. A pass that ran an
// action leaves no menu object, so openMenus has to come before the next pass.
class FrontEndLoop : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    openMenus();
    gRunnerCalls.clear();
  }
  // The menus reach a state; one pass of the loop follows.
  bool passIn(int state) {
    gCurrentState = state;
    return runFrontEndPass();
  }
};

// Each case starts from the same race object, mode and team, applies its own globals, runs one
// pass and compares the recorded steps. Cases share one fixture, so whatever a case changes
// outside those resets is still there for the next one.
TEST_F(FrontEndLoop, EveryActionRunsItsStepsBetweenTwoMenuObjects) {
  // A replay file that ends after its header: refused as damaged.
  sFixture->write("replay/good.rpl",
                  "version\n7\ntrackName\nDune Loop\ndriverName\nTester\ntruckName\nHauler\ntime\n61.5\n"
                  "numberOfLaps\n3\n");
  // A hot lap that ends after its header: refused as damaged too.
  sFixture->write("hotlap/ghost.hot",
                  "version\n7\ntrackName\nDune Loop\ndriverName\nTester\ntruckName\nHauler\ntime\n61.5\n"
                  "numberOfLaps\n1\n");
  struct Case {
    const char* name;
    int state;
    std::function<void()> prepare;
    std::vector<std::string> calls;  // empty: no action
    // Runs after the pass and before the menus are reopened, so it still sees the resume state
    // that the action chose.
    std::function<void()> check;
  };
  const Case cases[] = {
      {"single race", 189, nullptr, {"runSingleRace"}, nullptr},
      {"free roam", 191, nullptr, {"runSingleRace"}, [] { EXPECT_EQ(gRace.roaming, 0) << "cleared again"; }},
      {"qualifier", 207, [] { gChosenTeam = 2; }, {"runQualifier 2"},
       [] {
         // Three laps here against one in the next case: the race type of the current track
         // decides the qualifier's length.
         EXPECT_EQ(gRace.getLapCount(), 3);
         EXPECT_EQ(gComputerDrivers, 3);
       }},
      {"rally qualifier", 207, [] { gRace.tracks[0].raceType = 3; }, {"runQualifier 0"},
       [] { EXPECT_EQ(gRace.getLapCount(), 1); }},
      {"mission", 203, nullptr, {"runMission"}, nullptr},
      {"new hot lap", 176, [] {
         // The loop below does not reset this choice, so every state 176 case sets its own: 0
         // drives without a ghost, 1 loads the named file first, and 2 starts nothing.
         gHotLapGhostRace = 0;
         gWeather.type = 2;
       },
       {"timeTrial"}, [] { EXPECT_EQ(gWeather.type, 0) << "clear weather for a hot lap"; }},
      {"hot lap against a ghost cut short", 176, [] {
         gHotLapGhostRace = 1;
         std::strcpy(gHotLapFileName, "ghost.hot");
       },
       {}, [] { EXPECT_EQ(gResumeState, 178) << "\"Unable to load hot lap.\" follows"; }},
      {"missing ghost", 176, [] {
         gHotLapGhostRace = 1;
         std::strcpy(gHotLapFileName, "gone.hot");
       },
       {}, [] { EXPECT_EQ(gResumeState, 178) << "\"Unable to load hot lap.\" follows"; }},
      {"hot-lap choice of neither kind", 176, [] { gHotLapGhostRace = 2; }, {}, nullptr},
      {"viewing a hot lap cut short", 177, [] { std::strcpy(gHotLapFileName, "ghost.hot"); }, {},
       [] { EXPECT_EQ(gResumeState, 178) << "\"Unable to load hot lap.\" follows"; }},
      {"viewing a missing hot lap", 177, [] { std::strcpy(gHotLapFileName, "gone.hot"); }, {},
       [] { EXPECT_EQ(gResumeState, 178); }},
      {"series event", 51, [] { gComputerDrivers = 1; }, {"runSeriesEvent"},
       [] { EXPECT_EQ(gComputerDrivers, 3); }},
      {"multiplayer", kStateMultiplayer, [] { gReturnedFromMultiplayer = 0; }, {"multiplayerGame"},
       [] { EXPECT_EQ(gReturnedFromMultiplayer, 1); }},
      {"replay file cut short", kStatePlayReplay, [] {
         std::strcpy(gReplayFileName, "good.rpl");
         gResumeState = kStateReplayList;
       },
       {}, [] { EXPECT_EQ(gResumeState, kStateReplayFailed) << "\"Unable to load replay.\" follows"; }},
      {"missing replay file", kStatePlayReplay, [] {
         std::strcpy(gReplayFileName, "gone.rpl");
         gResumeState = kStateReplayList;
       },
       {}, [] { EXPECT_EQ(gResumeState, kStateReplayFailed) << "\"Unable to load replay.\" follows"; }},
      {"instant replay of a quick race", 39, [] { gGameMode = kModeQuickRace; }, {"playReplay"}, nullptr},
      {"instant replay of a versus race", 39, [] { gGameMode = kModeVersus; }, {"playReplay"}, nullptr},
      {"instant replay of a career race", 39, [] { gGameMode = kModeCareer; }, {"playReplay"}, nullptr},
      {"instant replay of a hot lap", 39, [] { gGameMode = kModeTimeAttack; }, {"playHotLap"}, nullptr},
      {"instant replay in free roam", 39, [] { gGameMode = kModeFreeRoam; }, {}, nullptr},
      {"instant replay in the main menu", 39, [] { gGameMode = kModeMainMenu; }, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The defaults go in before prepare, so that a case can override them. The rally case, for
    // example, sets no team and therefore expects "runQualifier 0", although the case before it
    // chose team 2.
    prepareRaceObject();
    gGameMode = kModeMainMenu;
    gChosenTeam = 0;
    gRunnerCalls.clear();
    if (c.prepare) c.prepare();
    ASSERT_TRUE(passIn(c.state));
    EXPECT_EQ(gRunnerCalls, c.calls);
    // A std::string, because comparing the const char* with a literal would compare addresses and
    // not text.
    const std::string name = c.name;
    // A failed load records no runner call, yet the menu object was already gone when the load was
    // tried. Such cases cannot be told from idle ones by their empty call list, so they are named
    // here, and a new failing case has to be added. For the remaining cases with no calls, such as
    // the instant replay in free roam, the menu object must survive the pass.
    const bool acted = !c.calls.empty() || name == "missing replay file" || name == "replay file cut short" ||
                       name == "missing ghost" || name == "viewing a missing hot lap" ||
                       name == "hot lap against a ghost cut short" || name == "viewing a hot lap cut short";
    EXPECT_EQ(gSingleUI == nullptr, acted) << "an action runs without the menu object";
    if (c.check) c.check();
    if (!gSingleUI) {
      // Set only after the check has read it; otherwise the menus would reopen in the state the
      // last action left, such as 178 after a failed load.
      gResumeState = kStateMainMenu;
      openMenus();
      EXPECT_EQ(gCurrentState, kStateMainMenu) << "the menus come back in the resume state";
    }
  }
}

// A stored hot lap that the hot-lap loader would stop the program on (older
// than version 3, or without its start locations) is listed by its header
// alone; chosen, it opens "Unable to load hot lap." and the program, with
// the career progress not yet saved, goes on.
TEST_F(FrontEndLoop, AStoredHotLapTheLoaderWouldStopOnIsNotLoaded) {
  // The version line is kept out of this shared part because it comes first in the file and
  // differs: 2 is below the oldest version accepted, while 5 passes and the file then ends where
  // the start locations should follow.
  const std::string header = "trackName\nDune Loop\ndriverName\nTester\ntruckName\nHauler\ntime\n61.5\nnumberOfLaps\n1\n";
  sFixture->write("hotlap/old.hot", "version\n2\n" + header + "extra\n0\n");
  sFixture->write("hotlap/nostarts.hot", "version\n5\n" + header +
                                             "situation\ntrack.sit\nbestTime\n61.5\ntruck\nhauler.trk\n"
                                             "driverName\nTester\nbufferCount\n0\nOriginal object locations\n");
  for (const char* file : {"old.hot", "nostarts.hot"})
    for (int state : {176, 177}) {
      SCOPED_TRACE(std::string(file) + " " + std::to_string(state));
      prepareRaceObject();
      gGameMode = kModeMainMenu;
      gRunnerCalls.clear();
      // Makes state 176 load the named file, as 177 does for viewing, so both routes meet the same
      // bad file.
      gHotLapGhostRace = 1;
      std::strcpy(gHotLapFileName, file);
      ASSERT_TRUE(passIn(state));
      EXPECT_TRUE(gRunnerCalls.empty());
      EXPECT_EQ(gResumeState, 178) << "\"Unable to load hot lap.\" follows";
      gResumeState = kStateMainMenu;
      openMenus();
    }
  gHotLapGhostRace = 0;
}

TEST_F(FrontEndLoop, StatesFiveAndSevenOnlyRebuildTheMenus) {
  for (int state : {5, 7}) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(passIn(state));
    EXPECT_EQ(gSingleUI, nullptr);
    EXPECT_TRUE(gRunnerCalls.empty());
    // Without a new menu object, the null check for state 7 would pass merely because state 5 had
    // removed it.
    openMenus();
  }
}

TEST_F(FrontEndLoop, LeavingOnStateEightOrTheProgramsQuit) {
  EXPECT_FALSE(passIn(kStateLeave));
  EXPECT_EQ(gSingleUI, nullptr);
  openMenus();
  // The state asks to stay in the main menu, so only the quit flag can make this pass return
  // false.
  gQuitRequested = 1;
  EXPECT_FALSE(passIn(kStateMainMenu));
  EXPECT_EQ(gSingleUI, nullptr);
  gQuitRequested = 0;
}

TEST_F(FrontEndLoop, TheBestLapOfTheRaceIsRecordedWithTodaysDate) {
  // A fixed date makes the packed value predictable: month 12 is 0x0C, day 14 is 0x0E and year
  // 2026 is 0x07EA, which gives 0x0C0E07EA.
  setTodaySource([](int& year, int& month, int& day) {
    year = 2026;
    month = 12;
    day = 14;
  });
  gRace.driverCount = 2;
  gRace.drivers[0] = SDriverInfo{};
  // The local player sits in the second slot, so the lap is found only if drivers are matched by
  // localPlayer and not by index.
  gRace.drivers[0].localPlayer = -1;
  gRace.drivers[1] = SDriverInfo{};
  gRace.drivers[1].localPlayer = 0;
  gRace.drivers[1].bestLap = 61.25f;
  recordBestLap(0);
  ASSERT_EQ(gRace.fastLapCount, 1);
  const SFastLapRecord& lap = gRace.fastLaps[0];
  EXPECT_EQ(lap.time, 61.25f);
  EXPECT_EQ(lap.date, 0x0C0E07EAu) << "14 December 2026";
  EXPECT_STREQ(lap.player, "Tester");
  EXPECT_STREQ(lap.track, "dune.sit") << "under the current track's file name";
  // Found by the file name the career's scoring looks up, whatever the language names the track.
  std::strcpy(gRace.tracks[0].displayName, "Boucle des Dunes");
  SFastLapRecord best[5];
  EXPECT_EQ(gRace.getFastLapsForTrack(gRace.tracks[0].fileName, best, 5), 1);
  EXPECT_EQ(best[0].time, 61.25f);
  std::strcpy(gRace.tracks[0].displayName, kFixtureTrack);
  gRace.drivers[1].bestLap = 0.0f;
  recordBestLap(0);
  EXPECT_EQ(gRace.fastLapCount, 1) << "no lap time, nothing recorded";
  recordBestLap(1);
  EXPECT_EQ(gRace.fastLapCount, 1) << "no driver of that player";
  setTodaySource(nullptr);
}

TEST_F(FrontEndLoop, TheMenuMusicFollowsTheResumeState) {
  const struct {
    int resume;
    const char* music;
  } cases[] = {{48, "ui-3.wav"}, {38, "ui-2.wav"}, {37, "ui-2.wav"}, {20, "ui-1.wav"}, {15, "ui-1.wav"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resume);
    // The music is chosen when the menu object is created, so the old one has to go and the resume
    // state has to be set before createSingleUI.
    destroySingleUI();
    EXPECT_FALSE(gSound.isMenuMusicOn()) << "no menu music while the menus are away";
    gResumeState = c.resume;
    createSingleUI();
    EXPECT_STREQ(gSound.menuMusic(), c.music);
    EXPECT_TRUE(gSound.isMenuMusicOn());
  }
  bool cached = false;
  for (const SfxSample& entry : gSampleCache) cached = cached || std::string(entry.name) == "burst.wav";
  EXPECT_TRUE(cached) << "the select sound is loaded with the menus";
}

TEST_F(FrontEndLoop, TheBestLapTableIsReadOnceAndWrittenAroundEveryAction) {
  // SetUp has already opened the menus once, which accounts for the one load. The counts then run
  // 1 save after the pass and 2 after reopening, with the load count still at 1.
  EXPECT_EQ(gRace.fastLapLoads, 1) << "read by the first menu object";
  EXPECT_EQ(gRace.fastLapSaves, 0);
  ASSERT_TRUE(passIn(189));
  EXPECT_EQ(gRace.fastLapSaves, 1) << "written as the menus go";
  openMenus();
  EXPECT_EQ(gRace.fastLapLoads, 1);
  EXPECT_EQ(gRace.fastLapSaves, 2) << "and when they come back after the action";
}

}  // namespace
