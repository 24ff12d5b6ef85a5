/*
 * Checks the whole life of a mission: reading its pair of text files, deciding whether it is
 * available, running its objectives and clock, paying rewards, and keeping completions in the
 * profiles. Helper functions build valid .msn and .loc texts from a few fields, and the fixture
 * writes them into a temporary install before loadMissions() reads them. After that, tests find
 * missions by file name, set the current one and drive it through the event manager's commands,
 * just as a script would. The mission manager, race and profiles are globals, reset before and
 * after each test.
 */
#include "race/mission.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/config/memory_ini.h"
#include "foundation/system/random_number.h"
#include "race/event_script.h"
#include "race/game_menus.h"
#include "race/in_play.h"
#include "race/one_profile.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "sim/vehicle.h"
#include "support/temp_dir.h"
#include "ui/console.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// The defaults describe a mission that loads and is available at once: its track is the one the
// fixture lists, it starts unlocked and requires no other mission. Tests change just the fields
// they are about.
struct SMsn {
  std::string track = "lake.sit";
  std::vector<std::string> required;
  std::vector<std::string> series = {"Some Series"};
  std::string weather = "Clear", timeOfDay = "Midday";
  int unlocked = 1, minutes = 5, version = 2;
};

// Writes each value under its key line, lists with their count first. The time limit belongs to
// version 2 and is left out for version 1.
std::string msnText(const SMsn& m) {
  std::string s = "version\n" + std::to_string(m.version) + "\nunused and track\n0\n" + m.track + "\n";
  s += "required missions\n" + std::to_string(m.required.size()) + "\n";
  for (const std::string& r : m.required) s += r + "\n";
  s += "required series\n" + std::to_string(m.series.size()) + "\n";
  for (const std::string& r : m.series) s += r + "\n";
  s += "weather\n" + m.weather + "\ntime of day\n" + m.timeOfDay +
       "\ninitially unlocked\n" + std::to_string(m.unlocked) + "\n";
  if (m.version >= 2) s += "time limit\n" + std::to_string(m.minutes) + "\n";
  return s;
}

// The title has blanks at both ends and the description runs over two lines, so that trimming and
// joining are exercised by every mission built here.
std::string locText(const std::vector<std::string>& objectives, int version = 1) {
  std::string s = "version\n" + std::to_string(version) + "\ntitle\n  Lake   run \n\ndetailedDescription\n"
                  "Drive round\nthe lake.\ncompletionText\nWell done.\nobjectiveCount\n" +
                  std::to_string(objectives.size()) + "\nobjectiveDescription1\n";
  // The key of the first objective is already in the text, so each pass writes the key of the next
  // one, and none follows the last. An empty list still yields a count of 0 and a lone key.
  for (size_t i = 0; i < objectives.size(); ++i) {
    s += objectives[i] + "\n";
    if (i + 1 < objectives.size()) s += "objectiveDescription" + std::to_string(i + 2) + "\n";
  }
  return s;
}

// A temporary install with a "missions" folder, one listed track
// ("lake.sit") and one default profile as local player 0.
class Missions : public ::testing::Test {
 protected:
  // dir is declared before inDir, so the folder exists when it becomes the current one. The
  // manager is replaced by a new object, as missions loaded by an earlier test would otherwise
  // still be listed.
  Missions() : inDir(dir.path()) {
    gMissionManager = CMissionManager{};
    startOneDefaultProfile();
    gRace.trackCount = 1;
    gRace.tracks[0] = STrackInfo{};
    std::strcpy(gRace.tracks[0].fileName, "lake.sit");
    gAllMissionsAvailable = 0;
  }
  // Also stops the clock and closes the in-game menu, which the completion test leaves open.
  ~Missions() override {
    gMissionManager = CMissionManager{};
    gAllMissionsAvailable = 0;
    gRace.trackCount = 0;
    gRace.seriesCount = 0;
    clearProfilesAndTrucks();
    gFrameTime = 0;
    gRaceEndTimer = 0;
    triggerInGameMenu(kMenuNone);
  }
  // Both files are written, since a mission without its .loc file is skipped by loading.
  void add(const std::string& stem, const SMsn& m, const std::vector<std::string>& objectives = {"Go."}) const {
    dir.write("missions/" + stem + ".msn", msnText(m));
    dir.write("missions/" + stem + ".loc", locText(objectives));
  }
  // The one truck model a reward can give: "hauler.trk" at 15000.
  static STruckInfo& haulerModel(int colours) {
    // The model is reset in slot 0 with the count at 1, so it is the only truck known. The
    // reference returned lets a test fill in the paints.
    gRace.truckCount = 1;
    STruckInfo& model = gRace.trucks[0];
    model = STruckInfo{};
    std::strcpy(model.fileName, "hauler.trk");
    model.price = 15000;
    model.colourCount = colours;
    return model;
  }

  TempDir dir;
  ScopedCurrentFolder inDir;
  CleanSituation clean;
};

TEST_F(Missions, LoadsTheDataAndTextFiles) {
  SMsn m;
  m.weather = "Random";
  m.minutes = 12;
  add("lake", m, {"Pass the four\n   checkpoints.", "Reach the marker."});
  SMsn lost;
  lost.track = "gone.sit";
  // LAKE.MSN has to match lake.msn in spite of its case; nobody.msn names no mission and must not
  // stop the loading.
  lost.required = {"LAKE.MSN", "nobody.msn"};
  lost.version = 1;
  add("lost", lost);
  gMissionManager.loadMissions();
  ASSERT_EQ(gMissionManager.missionCount, 2);
  // Tests look indices up by name, so they do not depend on the order in which the files are
  // found.
  const int lake = gMissionManager.findMission("Lake.msn"), other = gMissionManager.findMission("lost.MSN");
  ASSERT_GE(lake, 0);
  ASSERT_GE(other, 0);
  const SMissionInfo& a = gMissionManager.getMission(lake);
  EXPECT_EQ(a.track, 0);
  EXPECT_STREQ(a.weather, "Random");
  EXPECT_STREQ(a.timeOfDay, "Midday");
  EXPECT_EQ(a.timeLimit, 12);
  EXPECT_EQ(a.initiallyUnlocked, 1);
  EXPECT_STREQ(a.title, "Lake   run") << "lines trimmed at their ends, empty ones skipped";
  EXPECT_STREQ(a.description, "Drive round the lake.") << "lines joined by one blank";
  EXPECT_STREQ(a.completionText, "Well done.");
  ASSERT_EQ(a.objectiveCount, 2);
  EXPECT_STREQ(a.objectives[0].text, "Pass the four checkpoints.");
  EXPECT_STREQ(a.objectives[1].text, "Reach the marker.");
  // At the start only the first objective is shown to the player.
  EXPECT_EQ(a.objectives[0].shown, 1);
  EXPECT_EQ(a.objectives[1].shown, 0);
  const SMissionInfo& b = gMissionManager.getMission(other);
  EXPECT_EQ(b.track, -1) << "its track is not listed";
  EXPECT_EQ(b.timeLimit, 0) << "version 1 has no time limit";
  EXPECT_EQ(b.requiredMissions[lake], 1);
  EXPECT_EQ(gMissionManager.findMission("nobody.msn"), -1);
}

TEST_F(Missions, AMissionWithoutItsTextFileIsSkippedAndThe33rdIsFatal) {
  dir.write("missions/orphan.msn", msnText(SMsn{}));
  add("one", SMsn{});
  gMissionManager.loadMissions();
  EXPECT_EQ(gMissionManager.missionCount, 1);
  EXPECT_EQ(gMissionManager.findMission("orphan.msn"), -1);
  // With the mission "one" these make 33; the orphan is skipped and does not count. The second
  // loadMissions() starts its list afresh, or the number in the message would be 34.
  for (int i = 0; i < 32; ++i) add("m" + std::to_string(i), SMsn{});
  EXPECT_EXIT(gMissionManager.loadMissions(), ::testing::ExitedWithCode(1), "Too many missions: 33");
}

TEST_F(Missions, BadFilesAreFatal) {
  struct Case {
    const char* why;
    std::string msn, loc;
    const char* message;
  } cases[] = {
      {"data version 3", msnText([] {
         SMsn m;
         m.version = 3;
         return m;
       }()),
       locText({"Go."}),
       "Invalid mission data file version: 3, current version is 2"},
      {"text version 2", msnText(SMsn{}), locText({"Go."}, 2), "Invalid mission text file version: 2, current version is 1"},
      {"no objectives", msnText(SMsn{}), locText({}), "Invalid mission objective count: 0"},
      {"eleven objectives", msnText(SMsn{}), locText(std::vector<std::string>(11, "Go.")),
       "Too many mission objectives: 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The same two files are rewritten for each case, and one thing is wrong in each. The exit
    // happens in a child process, so the loop can go on.
    dir.write("missions/bad.msn", c.msn);
    dir.write("missions/bad.loc", c.loc);
    EXPECT_EXIT(gMissionManager.loadMissions(), ::testing::ExitedWithCode(1), c.message);
  }
}

// Every number is read as "%d\n" reads it: text after the number is
// ignored, a line without one gives the value 0, and the blank lines that
// follow a number are read with it (the key line after them is the next
// line skipped).
TEST_F(Missions, NumberLinesAreReadAsTheScanReadsThem) {
  // The prerequisite that both cases name; it has to load for its flag to be found.
  add("first", SMsn{});
  const struct {
    const char* name;
    std::string msn, loc;
  } cases[] = {
      {"text after the number, no number",
       "version\n2 (current)\nunused and track\nnone\nlake.sit\nrequired missions\n1 mission\nfirst.msn\n"
       "required series\nnone\nweather\nRain\ntime of day\nDusk\ninitially unlocked\n1 yes\ntime limit\n7 minutes\n",
       "version\n1 of the text\ntitle\nLake\ndetailedDescription\nRound.\ncompletionText\nDone.\nobjectiveCount\n"
       "2 objectives\nobjectiveDescription1\nGo.\nobjectiveDescription2\nStop.\n"},
      {"blank lines after a number",
       "version\n2\n\n\nunused and track\n0\n\nlake.sit\nrequired missions\n1\n\nfirst.msn\n"
       "required series\n0\n \nweather\nRain\ntime of day\nDusk\ninitially unlocked\n1\n\ntime limit\n7\n",
       "version\n1\n\ntitle\nLake\ndetailedDescription\nRound.\ncompletionText\nDone.\nobjectiveCount\n"
       "2\n\nobjectiveDescription1\nGo.\nobjectiveDescription2\nStop.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("missions/second.msn", c.msn);
    dir.write("missions/second.loc", c.loc);
    // Loading again replaces the missions of the previous case, so each pass reads the new text of
    // second.msn.
    gMissionManager.loadMissions();
    const int index = gMissionManager.findMission("second.msn");
    ASSERT_GE(index, 0);
    const SMissionInfo& m = gMissionManager.getMission(index);
    EXPECT_EQ(m.track, 0);
    EXPECT_EQ(m.requiredMissions[gMissionManager.findMission("first.msn")], 1);
    // In the first case the series count is the word "none". It must read as 0 and take no further
    // line, or the weather would be looked for in the wrong place.
    EXPECT_STREQ(m.weather, "Rain") << "the series count is 0 and the weather follows";
    EXPECT_STREQ(m.timeOfDay, "Dusk");
    EXPECT_EQ(m.initiallyUnlocked, 1);
    EXPECT_EQ(m.timeLimit, 7);
    EXPECT_STREQ(m.title, "Lake");
    ASSERT_EQ(m.objectiveCount, 2);
    EXPECT_STREQ(m.objectives[0].text, "Go.");
    EXPECT_STREQ(m.objectives[1].text, "Stop.");
  }
}

// The global console's text, its rows one after the other.
std::string consoleText() {
  std::string text;
  // strnlen stops at the row's width, in case a row has no terminator within it. Rows are joined
  // without a separator, so a message that wraps to the next row can still be found whole.
  for (int r = 0; r < gConsole->rows; ++r) text.append(gConsole->row(r), strnlen(gConsole->row(r), size_t(gConsole->columns)));
  return text;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Resumes one character after each hit, so overlapping matches count too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A text line of more than 1022 characters and a paragraph longer than its
// field are reported on the console, naming the file and the line; the
// paragraph's report comes once however many lines follow.
TEST_F(Missions, TextOverflowsAreWrittenToTheConsole) {
  const struct {
    const char* name;
    std::string title;  // the title paragraph; its first line is line 4 of the file
    size_t lineReports, paragraphReports;
    const char* paragraphLine;
  } cases[] = {
      {"one line of 1100 characters", std::string(1100, 'x'), 1, 1, "line 4"},
      {"three lines of 100 characters", std::string(100, 'a') + "\n" + std::string(100, 'b') + "\n" + std::string(100, 'c'), 0,
       1, "line 5"},
      {"a title that fits", std::string(127, 't'), 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that reports from the previous one are not counted.
    gConsole->clear();
    dir.write("missions/long.msn", msnText(SMsn{}));
    dir.write("missions/long.loc", "version\n1\ntitle\n" + c.title +
                                       "\ndetailedDescription\nRound.\ncompletionText\nDone.\nobjectiveCount\n1\n"
                                       "objectiveDescription1\nGo.\n");
    gMissionManager.loadMissions();
    ASSERT_EQ(gMissionManager.missionCount, 1);
    const std::string shown = consoleText();
    EXPECT_EQ(occurrences(shown, "Mission text line overflow: long.loc, line 4"), c.lineReports) << shown;
    EXPECT_EQ(occurrences(shown, "Mission text paragraph overflow:"), c.paragraphReports) << shown;
    if (c.paragraphReports) {
      // The count above allows one report of any kind of line; this one checks that it names the
      // right line.
      EXPECT_EQ(occurrences(shown, std::string("Mission text paragraph overflow: long.loc, ") + c.paragraphLine), 1u) << shown;
    }
    // Holds for all three cases: a title that is too long is cut to the field's 127 characters,
    // not dropped.
    EXPECT_EQ(std::strlen(gMissionManager.getMission(0).title), 127u);
  }
  gConsole->clear();
}

TEST_F(Missions, AvailabilityFollowsUnlockingPrerequisitesAndCompletion) {
  SMsn first;
  add("first", first);
  SMsn second;
  second.unlocked = 0;
  second.required = {"first.msn"};
  add("second", second);
  SMsn nowhere;
  nowhere.track = "gone.sit";
  add("nowhere", nowhere);
  gMissionManager.loadMissions();
  // The conditions are met one at a time, to show that each blocks the mission by itself: second
  // is first locked, then unlocked with its prerequisite open, then free.
  const int a = gMissionManager.findMission("first.msn"), b = gMissionManager.findMission("second.msn");
  const SMissionInfo& ma = gMissionManager.getMission(a);
  const SMissionInfo& mb = gMissionManager.getMission(b);
  const SMissionInfo& mn = gMissionManager.getMission(gMissionManager.findMission("nowhere.msn"));
  EXPECT_EQ(gMissionManager.isMissionAvailable(mn), 1) << "its track, not listed, plays no part in the availability";
  EXPECT_EQ(gMissionManager.isMissionAvailable(ma), 1);
  EXPECT_EQ(gMissionManager.isMissionAvailable(mb), 0) << "locked";
  gRace.setMyMissionUnlocked(0, b, 1);
  EXPECT_EQ(gMissionManager.isMissionAvailable(mb), 0) << "the first mission is not completed";
  gRace.setMyMissionCompleted(0, a, 1);
  EXPECT_EQ(gMissionManager.isMissionAvailable(mb), 1);
  EXPECT_EQ(gMissionManager.isMissionAvailable(ma), 0) << "completed";
  // The flag overrides the completion that has just closed the first mission.
  gAllMissionsAvailable = 1;
  EXPECT_EQ(gMissionManager.isMissionAvailable(ma), 1) << "the all-missions code offers it again";
  gMissionManager.setCurrentMission(gMissionManager.findMission("nowhere.msn"));
  // An unlisted track leaves the mission's track at -1. It may be offered, but running it returns
  // 0 and leaves the manager inactive.
  EXPECT_EQ(gMissionManager.runMission(), 0) << "the manager runs no race on no track";
  EXPECT_EQ(gMissionManager.active, 0);
}

TEST_F(Missions, ARequiredCareerSeriesIsMatchedByNameAndKeepsTheMissionClosedUntilCompleted) {
  // The series have to be in place before loadMissions(), which turns the names in the file into
  // flags by series index.
  gRace.seriesCount = 3;
  const char* names[] = {"Desert Run", "Lake Cup", "Hill Climb"};
  for (int s = 0; s < 3; ++s) {
    gRace.series[s] = SSeriesInfo{};
    std::strcpy(gRace.series[s].displayName, names[s]);
  }
  SMsn m;
  // The first name differs in case, the third has blanks around it, and both must match, at
  // indices 1 and 2. The second matches no series and sets no flag, so it cannot keep the mission
  // closed.
  m.series = {"lake CUP", "Nobody's Series", "  Hill Climb  "};
  add("lake", m);
  SMsn free;
  free.series = {};
  add("free", free);
  gMissionManager.loadMissions();
  const SMissionInfo& lake = gMissionManager.getMission(gMissionManager.findMission("lake.msn"));
  EXPECT_EQ(lake.requiredSeries[0], 0);
  EXPECT_EQ(lake.requiredSeries[1], 1) << "matched without regard to case";
  EXPECT_EQ(lake.requiredSeries[2], 1);
  for (int s = 3; s < kMissionSeriesFlags; ++s) EXPECT_EQ(lake.requiredSeries[s], 0) << s;
  EXPECT_EQ(gMissionManager.isMissionAvailable(gMissionManager.getMission(gMissionManager.findMission("free.msn"))), 1);
  // Every flagged series has to be completed: with only Lake Cup done the mission stays closed.
  EXPECT_EQ(gMissionManager.isMissionAvailable(lake), 0) << "neither series is completed";
  gRace.setMySeriesCompleted(0, 1, 1);
  EXPECT_EQ(gMissionManager.isMissionAvailable(lake), 0) << "Hill Climb is not completed";
  gRace.setMySeriesCompleted(0, 2, 1);
  EXPECT_EQ(gMissionManager.isMissionAvailable(lake), 1);
  gRace.setMySeriesCompleted(0, 1, 0);
  gRace.setMySeriesCompleted(0, 2, 0);
}

TEST_F(Missions, CheckCompletionListsWhatItUnlocksAndLeavesTheStoredState) {
  add("first", SMsn{}, {"A.", "B."});
  SMsn second;
  second.required = {"first.msn"};
  add("second", second);
  gMissionManager.loadMissions();
  const int a = gMissionManager.findMission("first.msn"), b = gMissionManager.findMission("second.msn");
  gMissionManager.setCurrentMission(a);
  int list[kMaxMissionCount] = {};
  // Starts at -1, so that a result of 0 shows the count was really written.
  int count = -1;
  gMissionManager.checkCompletion(list, count);
  EXPECT_EQ(count, 0) << "objectives still open";
  // Marks every slot of the array, including those beyond the mission's two objectives.
  for (SMissionObjective& o : gMissionManager.getCurrentMission().objectives) o.completed = 1;
  gMissionManager.checkCompletion(list, count);
  // The second mission requires the first, which the check treats as completed for the purpose of
  // the list. The profile itself is not changed by asking.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0], b);
  EXPECT_EQ(gRace.getMyMissionCompleted(0, a), 0) << "the stored completion is left as it was";
}

TEST_F(Missions, TheLastObjectiveStopsTheClockAndTheMenuOpensTenSecondsLater) {
  add("one", SMsn{});
  gMissionManager.loadMissions();
  gMissionManager.setCurrentMission(0);
  gMissionManager.active = 1;
  // Times are in units of 65536 to the second, so this is two minutes.
  gRaceEndTimer = 120 * 65536;
  gFrameTime = 65536 / 60;  // 1092: a 60th of a second
  gSituation.vehicleCount = 1;
  for (tireStruct& w : gSituation.vehicles[0].wheels()) w.on_gnd = 1;
  gMissionManager.update();
  EXPECT_EQ(gMissionManager.groundContactFrames, 1) << "all four wheels touched";
  // One wheel off the ground is enough: the frame counter must stay at 1.
  gSituation.vehicles[0].wheel(2).on_gnd = 0;
  gMissionManager.update();
  EXPECT_EQ(gMissionManager.groundContactFrames, 1);

  // Objectives are numbered from 1 in script commands, and this mission has just the one, so the
  // command completes it.
  ASSERT_TRUE(gEventManager.runCommand("completedObjective(1)", 0));
  EXPECT_EQ(gRaceEndTimer, 0) << "stopped at once";
  int frames = 0;
  // The limit of 2000 frames ends the loop if the menu does not open; the count below then fails
  // instead of the test hanging.
  while (gInGameMenuMode != kMenuMissionCompleted && frames < 2000) {
    gMissionManager.update();
    ++frames;
  }
  // 655360 / 1092 = 600.1: 601 frames run the delay out, the next opens the menu.
  EXPECT_EQ(frames, 602);
  // A further update must leave the menu open.
  gMissionManager.update();
  EXPECT_EQ(gInGameMenuMode, kMenuMissionCompleted);
}

TEST_F(Missions, RewardsPayMoneyTrucksAndUnlocks) {
  add("first", SMsn{});
  SMsn second;
  second.unlocked = 0;
  add("second", second);
  gMissionManager.loadMissions();
  haulerModel(1);
  // A known starting sum: 1000 + 2500 gives the 3500 expected after the first grant.
  gRace.setMyMoney(0, 1000);
  const int a = gMissionManager.findMission("first.msn"), b = gMissionManager.findMission("second.msn");
  gMissionManager.setCurrentMission(a);
  // The commands only collect the rewards for the current mission; the profile changes when
  // grantRewards() is called.
  ASSERT_TRUE(gEventManager.runCommands("giveMoney(2500); giveTruck(hauler.trk, 0); unlockMission(second.msn)", 0))
      << gEventManager.getError();
  gMissionManager.grantRewards();
  EXPECT_EQ(gRace.getMyMoney(0), 3500);
  EXPECT_EQ(gRace.getMyTruckCount(0, 1), 1) << "the truck is given";
  EXPECT_EQ(gRace.getMyMissionUnlocked(0, b), 1);
  EXPECT_EQ(gRace.getMyMissionCompleted(0, a), 1);
  gMissionManager.grantRewards();  // the same truck again: owned, so paid at its sale value
  EXPECT_EQ(gRace.getMyTruckCount(0, 1), 1);
  // The second grant pays the collected 2500 again and adds the truck's sale value, while the
  // number of trucks stays at 1.
  EXPECT_EQ(gRace.getMyMoney(0), 3500 + 2500 + gRace.getTruckSaleValue(0));
}

TEST_F(Missions, ARewardTruckValueThatNamesNoPaintStillGivesTheTruck) {
  add("first", SMsn{});
  gMissionManager.loadMissions();
  // Paint 1 gets a red of 200 and paint 0 stays as cleared, so the two paints differ.
  haulerModel(2).colours[1].rgb[0] = 200;
  gMissionManager.setCurrentMission(gMissionManager.findMission("first.msn"));
  // A script may give the truck's worth as its value: the model has no paint 15000.
  ASSERT_TRUE(gEventManager.runCommands("giveTruck(hauler.trk, 15000)", 0)) << gEventManager.getError();
  gMissionManager.grantRewards();
  ASSERT_EQ(gRace.getMyTruckCount(0, 1), 1) << "the truck is given";
  EXPECT_EQ(gRace.getMyTruck(0, 0, 1), 0);
}

// The value picks the model's paint; any value past the last paint (the first
// one past it included) gives the truck in its paint nearest the current truck's.
TEST_F(Missions, ARewardTruckValueGivesThatPaintOrTheNearestOne) {
  add("first", SMsn{});
  gMissionManager.loadMissions();
  const int mission = gMissionManager.findMission("first.msn");
  // The model's paints are red 10, 20 and 30; the current truck's red 12 is
  // nearest paint 0.
  constexpr float kCurrentRed = 12.0f, kNearestRed = 10.0f;
  // Values count paints from 0, so 1 is red 20 and 2 is red 30. From 3 on, and for -1, the nearest
  // paint is used: red 12 is 2 away from 10, 8 from 20 and 18 from 30.
  const struct {
    int value;
    float red;  // the given truck's paint
  } cases[] = {{1, 20.0f}, {2, 30.0f}, {3, kNearestRed}, {4, kNearestRed}, {15000, kNearestRed}, {-1, kNearestRed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // A new profile for each case, because a truck already owned would be paid out instead of
    // given.
    startOneDefaultProfile();
    STruckInfo& model = haulerModel(3);
    for (int i = 0; i < 3; ++i) model.colours[i].rgb[0] = 10.0f * float(i + 1);
    // Set after the profile is renewed, as that replaces the current truck.
    gRace.myTruck(0).colour.rgb[0] = kCurrentRed;
    gMissionManager.setCurrentMission(mission);
    // Starts the level afresh, so that rewards from the previous case are not carried into this
    // one.
    gMissionManager.resetLevelState();
    const std::string command = "giveTruck(hauler.trk, " + std::to_string(c.value) + ")";
    ASSERT_TRUE(gEventManager.runCommands(command.c_str(), 0)) << gEventManager.getError();
    gMissionManager.grantRewards();
    const SProfile& profile = gRace.profiles[gRace.localPlayerProfile];
    ASSERT_EQ(profile.careerCount, 1) << "the truck is given";
    EXPECT_FLOAT_EQ(profile.careerTrucks[0].colour.rgb[0], c.red);
  }
}

TEST_F(Missions, ResetLevelStateStartsTheLevelAfresh) {
  add("one", SMsn{}, {"A.", "B."});
  gMissionManager.loadMissions();
  gMissionManager.setCurrentMission(0);
  SMissionInfo& m = gMissionManager.getCurrentMission();
  // Both objectives are put in the state opposite to a fresh start, the second shown and the first
  // completed, so a reset that forgets either field is noticed.
  m.objectives[1].shown = m.objectives[0].completed = 1;
  gMissionManager.rewardMoney = 5;
  gMissionManager.secretTotal = 2;
  gMissionManager.completionDelay = 9;
  gRace.setMyOdometer(0, 42.0f);
  gMissionManager.resetLevelState();
  EXPECT_EQ(m.objectives[0].shown, 1);
  EXPECT_EQ(m.objectives[0].completed, 0);
  EXPECT_EQ(m.objectives[1].shown, 0);
  EXPECT_EQ(gMissionManager.rewardMoney, 0);
  EXPECT_EQ(gMissionManager.secretTotal, 0);
  EXPECT_EQ(gMissionManager.completionDelay, 0);
  // The odometer is not reset but noted, so that the distance driven in the level can be measured
  // from 42.
  EXPECT_DOUBLE_EQ(gMissionManager.startOdometer, 42.0);
  EXPECT_EQ(gMissionManager.hasWinch, 0);
}

TEST_F(Missions, ProfilesKeepCompletedAndUnlockedMissionsByName) {
  add("first", SMsn{});
  SMsn locked;
  locked.unlocked = 0;
  add("second", locked);
  gMissionManager.loadMissions();
  const int a = gMissionManager.findMission("first.msn"), b = gMissionManager.findMission("second.msn");
  gRace.setMyMissionCompleted(0, a, 1);
  gRace.setMyMissionUnlocked(0, a, 1);  // unlocked by its own definition: not written
  gRace.setMyMissionUnlocked(0, b, 1);
  CMemoryIni out;
  // The section has to be the same when the text is read back below.
  out.setSection("Players");
  gRace.writeProfiles(out);
  const std::string text = out.getText() ? out.getText() : "";
  // Each list holds one name, without the .msn ending. Storing names rather than indices keeps a
  // profile valid when the set of missions changes.
  EXPECT_NE(text.find("missionCount=1"), std::string::npos) << text;
  EXPECT_NE(text.find("Mission_0=first"), std::string::npos) << text;
  EXPECT_NE(text.find("missionULCount=1"), std::string::npos) << text;
  EXPECT_NE(text.find("MissionUL_0=second"), std::string::npos) << text;

  // Read back; a name that no loaded mission has is skipped.
  std::string again = text;
  // Adds a second completed mission that is not loaded. The lengths 15 and 14 are those of the
  // strings replaced, and the count has to grow to 2 for the extra name to be read at all.
  again.replace(again.find("Mission_0=first"), 15, "Mission_0=first\nMission_1=gone");
  again.replace(again.find("missionCount=1"), 14, "missionCount=2");
  // A new profile, checked to have no completion, shows that the values further down come from the
  // text and not from memory.
  startOneDefaultProfile();
  EXPECT_EQ(gRace.getMyMissionCompleted(0, a), 0);
  CMemoryIni in;
  in.setText(again.c_str());
  in.setSection("Players");
  gRace.readProfiles(in);
  EXPECT_EQ(gRace.getMyMissionCompleted(0, a), 1);
  EXPECT_EQ(gRace.getMyMissionCompleted(0, b), 0);
  EXPECT_EQ(gRace.getMyMissionUnlocked(0, b), 1);
  // The first mission's unlocking was not written, so it is not set after reading; its own
  // definition makes it available anyway.
  EXPECT_EQ(gRace.getMyMissionUnlocked(0, a), 0);
}

TEST_F(Missions, RandomWeatherIsNeverSnow) {
  // A fixed seed makes the 2000 draws the same on every run.
  seedRandomNumbers(7);
  std::set<int> weathers, times;
  for (int i = 0; i < 2000; ++i) {
    weathers.insert(missionWeatherIndex("random"));
    times.insert(missionTimeOfDayIndex("RANDOM"));
  }
  // Comparing whole sets checks two things: no index outside 0 to 3 was drawn, and each of the
  // four did occur. Snow, index 4, can still be asked for by name.
  EXPECT_EQ(weathers, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(times, (std::set<int>{0, 1}));
  EXPECT_EQ(missionWeatherIndex("Snow"), 4);
  EXPECT_EQ(missionWeatherIndex("Dense Fog"), 2);
  EXPECT_EQ(missionTimeOfDayIndex("Dusk"), 1);
  // A name that is not recognised falls back to index 0.
  EXPECT_EQ(missionTimeOfDayIndex("nonsense"), 0);
}

}  // namespace
