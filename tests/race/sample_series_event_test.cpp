// A series event entered from the career's series menu on the sample
// install (its series, roster and teams written by make_sample_race): the
// keys choose the series type, the sample series and its first event; the
// race on the sample level runs a few frames on the scripted clock with the
// player's lap done, then the result table shows and the profile has moved
// on to the next event.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "race/career_menus.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "one_profile.h"
#include "sample_race.h"
#include "gfx2d/draw2d.h"
#include "platform/platform.h"
#include "ui/component.h"
#include "ui/editor_tools.h"
#include "ui/font_fixture.h"
#include "ui/fonts.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

int gSeriesEventAfterHook = 0;

class SampleSeriesEvent : public SampleInstallSuite {
 protected:
  static void SetUpTestSuite() {
    SampleInstallSuite::SetUpTestSuite();
    const SRun run = runTool("make_sample_race", quoted(sInstall->path()));
    ASSERT_EQ(run.exitCode, 0) << "make_sample_race failed: " << run.output;
  }

  SampleSeriesEvent() : inDir(sInstall->path()) {
    openTestWindow();
    detectProcessor();
    gScreenBpp = 32;
    initVideo();
    EXPECT_EQ(setScreenResolution(640, 480, 32), 1);
    // A fresh default profile (the race object keeps the ones it holds) and
    // no event run yet.
    clearProfilesAndTrucks();
    gSeriesEventAfterHook = 0;
    startRaceWorld();
    // The dialogs' font: every character 10 wide, 18 high, its texts recorded.
    for (int c = 1; c < 256; ++c) {
      edFont.charWidth[c] = 10;
      edFont.charHeight[c] = 18;
    }
    edFont.height = edFont.maxHeight = 18;
    edFont.maxWidth = 10;
    queue = new RecordingQueue;
    edFont.setDelegate(queue);
    edFont.useDelegate = 1;
    savedFont = gEdFont;
    gEdFont = &edFont;
    CEditorTools::setFrameHook([this] { onDialogFrame(); });
    SCareerMenuHooks hooks;
    hooks.afterEvent = [] {
      ++gSeriesEventAfterHook;
      return 0;
    };
    setCareerMenuHooks(hooks);
  }
  ~SampleSeriesEvent() override {
    setCareerMenuHooks(SCareerMenuHooks());
    CEditorTools::setFrameHook({});
    while (CEditorTools::windowCount() > 0) CEditorTools::popWindow();
    gEdFont = savedFont;
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gKeyDown[keyEscape] = 0;
    stopRaceWorld();
    clearProfilesAndTrucks();
    kill2d();
  }

  // The player's career truck is the sample pickup; the sample level is the
  // track list (the archive that lists it is not mounted here), and the
  // series are read again to find their tracks in it. cup: the sample series.
  void enterTheSampleSeries(int& cup) {
    const int pickup = gRace.findTruck("sample.trk");
    ASSERT_GE(pickup, 0);
    ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
    gRace.setMyTruckType(0, 1);
    gRace.setMyCurrentTruck(0, 0);
    ASSERT_NO_FATAL_FAILURE(useSampleLevelAsOnlyTrack(1));
    gRace.loadSeries();
    ASSERT_EQ(gRace.countSeriesOfType(1), 1);
    cup = gRace.findSeriesOfType(1, 0);
    ASSERT_GE(gRace.series[cup].events[0].track, 0) << "the sample level is listed";
  }
  // The first event of the sample series chosen with the keys from the series
  // menu and run: the player's lap of 50 s is done at once, and the end timer
  // runs out three frames on; Escape then leaves the instant replay of the
  // finish, and Enter the result table. duringRace looks at the race's first frame.
  void runTheFirstEventFromTheMenu(std::function<void()> duringRace = {}) {
    gScript = SClockScript{};
    gScript.act = [duringRace](int read) {
      if (read < 2) return;
      if (gRaceEndCode == kRaceFinished) {
        gKeyDown[keyEscape] = 1;
        return;
      }
      CVehicle& mine = gSituation.vehicles[0];
      mine.laps = 1;
      mine.finished = 1;
      mine.fastestLap = mine.lapTimes[0] = 50.0f;
      if (read == 2) {
        if (duringRace) duringRace();
        gRaceEndTimer = 3 * (kTicksPerSecond60th / 18);  // three frames in 1/65536 s
        gRaceOverTimer = 0x7FFFFFFF;
      }
    };
    setRaceTickSource(scriptedTicks);

    pressDown();       // from "Training" to "Series"
    typeInto("\r");
    typeInto("\r");    // the sample series, preselected
    typeInto("\r");    // its description, read from the series folder
    typeInto("\r");    // its first event, the next one
    typeInto("\r");    // the result table, on the player's row
    seriesMenu();
    setRaceTickSource(nullptr);
  }

  // Characters typed into the next dialog frame, then two frames for the dialog to answer.
  void typeInto(const std::string& text) {
    steps.push_back([text] {
      for (char c : text) plat::postMessage(gMainWindow, plat::kMsgChar, uintptr_t(uint8_t(c)), 1);
    });
    steps.push_back([] {});
    steps.push_back([] {});
  }
  // The grey Down key pressed in the next dialog frame (as the window's key messages).
  void pressDown() {
    steps.push_back([] {
      const intptr_t key = intptr_t(1 | kScanDown << 16 | 1 << 24);
      plat::postMessage(gMainWindow, plat::kMsgKeyDown, 0, key);
      plat::postMessage(gMainWindow, plat::kMsgKeyUp, 0, key | intptr_t(3) << 30);
    });
  }
  bool wasDrawn(const std::string& text) const {
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text) return true;
    return false;
  }

  ScopedCurrentFolder inDir;
  CleanSituation clean;
  SavedRaceSelection selection;
  CBitFont edFont;
  RecordingQueue* queue = nullptr;  // owned by edFont
  CBitFont* savedFont = nullptr;
  std::deque<std::function<void()>> steps;
  int idleFrames = 0;

 private:
  void onDialogFrame() {
    if (!steps.empty()) {
      std::function<void()> step = std::move(steps.front());
      steps.pop_front();
      step();
    } else if (++idleFrames > 4 && !gQuitRequested) {
      gQuitRequested = 1;
      std::string seen;
      for (const RecordingQueue::Drawn& d : queue->drawn) seen += d.text + "|";
      ADD_FAILURE() << "a dialog was still open after its script: " << seen;
    }
  }
};

TEST_F(SampleSeriesEvent, TheFirstEventRunsFromTheMenuAndTheTableFollows) {
  int cup = -1;
  ASSERT_NO_FATAL_FAILURE(enterTheSampleSeries(cup));
  const int money = gRace.getMyMoney(0);
  runTheFirstEventFromTheMenu();

  EXPECT_FALSE(gQuitRequested);
  EXPECT_TRUE(wasDrawn("Select Race Option"));
  EXPECT_EQ(gSeriesEventAfterHook, 1);
  EXPECT_EQ(gRace.currentSeries, cup);
  EXPECT_EQ(gRace.currentEvent, 0);
  EXPECT_EQ(gRace.getMySeriesProgress(0, cup), 1) << "the second event is next";
  ASSERT_GE(gRace.driverCount, 1);
  EXPECT_EQ(gRace.drivers[0].lapsDone, 1);
  EXPECT_TRUE(wasDrawn("Results"));
  EXPECT_TRUE(wasDrawn("You win $" + std::to_string(gRace.getMySeriesMoney())));
  EXPECT_EQ(gRace.getMyMoney(0), money + gRace.getMySeriesMoney());
}


// A bomb left burning by a bomb tag race before (its holder, fuse and
// hand-over guard) is gone when the event starts, as in every race.
TEST_F(SampleSeriesEvent, TheEventStartsWithoutABomb) {
  int cup = -1;
  ASSERT_NO_FATAL_FAILURE(enterTheSampleSeries(cup));
  gRace.bombHolder = 1;
  gRace.bombFuse = 20 * 65536;
  gRace.bombGuard = 5 * 65536;
  int holder = -2, fuse = -1, guard = -1;
  runTheFirstEventFromTheMenu([&] {
    holder = gRace.bombHolder;
    fuse = gRace.bombFuse;
    guard = gRace.bombGuard;
  });
  EXPECT_FALSE(gQuitRequested);
  EXPECT_EQ(gSeriesEventAfterHook, 1) << "the event ran";
  EXPECT_EQ(holder, -1);
  EXPECT_EQ(fuse, 0);
  EXPECT_EQ(guard, 0);
  gRace.bombHolder = -1;
  gRace.bombFuse = gRace.bombGuard = 0;
}

// The best-lap file read at start holds laps of the sample level slower than
// the player's 50 s: the event's scoring flags the player's lap as a track
// record.
TEST_F(SampleSeriesEvent, ALapNoHeldLapOfTheTrackBeatsIsFlaggedATrackRecord) {
  int cup = -1;
  ASSERT_NO_FATAL_FAILURE(enterTheSampleSeries(cup));
  const std::string level = gRace.tracks[gRace.series[cup].events[0].track].fileName;
  auto clearBestLaps = [] {
    gRace.fastLapCount = 0;
    for (SFastLapRecord& lap : gRace.fastLaps) lap = SFastLapRecord{};
  };
  clearBestLaps();
  const std::filesystem::path file = sInstall->file("system/fastlaps.txt");
  ASSERT_FALSE(std::filesystem::exists(file));
  sInstall->write("system/fastlaps.txt", "version=1\ncount=2\n55.000000\n203360208\nEarlier\n" + level +
                                             "\n61.500000\n203360208\nEarlier\n" + level + "\n");
  const bool read = gRace.loadFastLaps();
  std::filesystem::remove(file);
  ASSERT_TRUE(read);
  ASSERT_EQ(gRace.fastLapCount, 2);
  runTheFirstEventFromTheMenu();
  clearBestLaps();

  EXPECT_FALSE(gQuitRequested);
  EXPECT_EQ(gSeriesEventAfterHook, 1);
  ASSERT_GE(gRace.driverCount, 2);
  EXPECT_EQ(gRace.drivers[0].lapsDone, 1);
  EXPECT_FLOAT_EQ(gRace.drivers[0].bestLap, 50.0f);
  EXPECT_EQ(gRace.drivers[0].trackRecord, 1);
  for (int n = 1; n < gRace.driverCount; ++n) EXPECT_EQ(gRace.drivers[n].trackRecord, 0) << "driver " << n;
}
}  // namespace

namespace {

// The sample series' instructions say how many races it holds and how many
// laps each runs, in the order of its events.
TEST_F(SampleSeriesEvent, TheSampleSeriesTextAgreesWithItsEvents) {
  const std::string events = sInstall->read("series/lakecup.ini"), text = sInstall->read("series/lakecup.txt");
  std::vector<int> laps;
  for (size_t at = events.find("\nlaps="); at != std::string::npos; at = events.find("\nlaps=", at + 1))
    laps.push_back(std::atoi(events.c_str() + at + 6));
  ASSERT_EQ(laps.size(), 2u) << events;
  const char* const counts[] = {"No", "One", "Two", "Three"};
  const char* const numbers[] = {"no", "one", "two", "three"};
  EXPECT_NE(text.find(std::string(counts[laps.size()]) + " races"), std::string::npos) << text;
  size_t at = 0;
  for (int n : laps) {
    ASSERT_TRUE(n >= 1 && n <= 3) << n;
    const std::string phrase = std::string("a ") + numbers[n] + "-lap";
    at = text.find(phrase, at);
    EXPECT_NE(at, std::string::npos) << "\"" << phrase << "\" in turn in: " << text;
    if (at == std::string::npos) break;
    at += phrase.size();
  }
}

}  // namespace
