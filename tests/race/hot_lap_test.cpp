// Hot laps: the best lap cut out of the ring into the ghost, the ghost
// driven lap after lap, and the hot-lap file.
#include "race/hot_lap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "race/lap_through_gate.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "sim/parts_catalogue.h"
#include "sim/race_progress.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "support/math_expect.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// A time trial of the player (slot 0) and the ghost truck (slot 1).
class HotLapGhost : public ::testing::Test {
 protected:
  // Builds a running race with recording on and playback off. The hot lap is reset before
  // recording starts and it is activated, and the race start time is set last to a non-zero value,
  // because at 0 the ghost counts as waiting for the start and would not move.
  void SetUp() override {
    gSituation.vehicleCount = 2;
    gPlayerVehicle = &gSituation.vehicles[0];
    gPlayerVehicle->isDynamic = 1;
    gPlayerVehicle->control = 1;
    gSituation.vehicles[1].control = 3;
    gRaceRunning = 1;
    gReplayRecording = 1;
    gReplayState = 0;
    keptLocalPlayers = gRace.localPlayerCount;  // one local player records; given back after
    gRace.localPlayerCount = 1;
    gHotLap.reset();
    gHotLap.showGhost = 1;
    gHotLap.startRecording(nullptr);
    gHotLap.activate();
    raceStartTime = 1.0f;
  }
  // Undoes SetUp in the shared globals. The hot lap is deactivated before it is reset, and the
  // frame time and race start time go back to 0 so that a later test does not begin in the middle
  // of a race.
  void TearDown() override {
    gHotLap.deactivate();
    gHotLap.reset();
    gReplayRecording = 0;
    gRaceRunning = 0;
    gFrameTime = 0;
    raceStartTime = 0.0f;
    gHotLap.demoRecordCount = gHotLap.demoRecordPtr = 0;
    gRace.localPlayerCount = keptLocalPlayers;
  }
  int keptLocalPlayers = 0;
  // Records `samples` samples of the player (half a second apart) moving along x.
  void drive(int samples, float startX) {
    // Times are fixed point with 0x10000 to the second, so 0x8000 is half a second and each
    // record() call below yields one sample. At 10 units per sample the truck covers 20 units a
    // second.
    gFrameTime = 0x8000;
    for (int n = 0; n < samples; ++n) {
      gPlayerVehicle->wPos = CVector(startX + float(n) * 10.0f, 2.0f, 0.0f);
      gHotLap.record();
    }
  }
  // The lap ends as the race ends one (its time written by the race's own
  // checkpoint code).
  void finishLap(float time) {
    // The lap time must be written before the hot lap is stepped. The step passes zero seconds, so
    // the ghost's own clock still stands at the start of the lap when a test begins to step it.
    completeLapThroughTheGate(*gPlayerVehicle, time);
    gHotLap.step(0.0f);
  }
  // As a member it is constructed before SetUp runs and destroyed after TearDown, so it encloses
  // everything the fixture does to gSituation.
  CleanSituation clean;
};

TEST_F(HotLapGhost, TheFirstLapBecomesTheGhostAndASlowerOneLeavesIt) {
  // 9999.9 is what reset() leaves when there is no best lap, so any ordinary first lap beats it.
  EXPECT_FLOAT_EQ(gHotLap.bestTime, 9999.9f);
  drive(10, 0.0f);
  finishLap(80.0f);
  EXPECT_FLOAT_EQ(gHotLap.bestTime, 80.0f);
  EXPECT_EQ(gHotLap.newBest, 1);
  ASSERT_EQ(gHotLap.ghostCount, 10);
  EXPECT_EQ(gHotLap.ghost[0].time, 0) << "times counted from the lap's first sample";
  // Ten samples span nine intervals of half a second, so the last one stands at 4.5 seconds.
  EXPECT_EQ(gHotLap.ghost[9].time, 9 * 0x8000);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gHotLap.ghost[i].index, 1) << "the ghost drives slot 1";
  // The slower lap starts at x 1000, so if its samples replaced or mixed with the ghost, the count
  // or the first position would show it.
  drive(12, 1000.0f);
  finishLap(85.0f);
  EXPECT_FLOAT_EQ(gHotLap.bestTime, 80.0f);
  EXPECT_EQ(gHotLap.ghostCount, 10);
  EXPECT_FLOAT_EQ(gHotLap.ghost[0].position.x, 0.0f);
  // Five samples are fewer than either earlier lap left, so a ghost count of 5 also proves that
  // the 12 samples of the lap before were cut off and nothing of the old ghost remains.
  drive(5, 2000.0f);
  finishLap(70.0f);
  EXPECT_EQ(gHotLap.ghostCount, 5) << "only the faster lap's samples";
  EXPECT_FLOAT_EQ(gHotLap.ghost[0].position.x, 2000.0f);
}

// Zero is below the 9999.9 of an empty record, so a plain "faster than" comparison would accept
// it. Four samples are recorded first, so the ghost stays empty because of the time and not for
// want of samples.
TEST_F(HotLapGhost, ALapTimeOfZeroIsNeverBest) {
  drive(4, 0.0f);
  finishLap(0.0f);
  EXPECT_FLOAT_EQ(gHotLap.bestTime, 9999.9f);
  EXPECT_EQ(gHotLap.ghostCount, 0);
  EXPECT_EQ(gHotLap.newBest, 0);
}

TEST_F(HotLapGhost, ALapOfMoreThan720SamplesKeepsItsFirst720) {
  drive(800, 0.0f);
  finishLap(400.0f);
  ASSERT_EQ(gHotLap.ghostCount, kGhostEntries);
  // Samples lie 10 apart from x 0, so entry 719 at 7190 means the first 720 were kept. Had the
  // last 720 of the 800 been kept, it would be 7990.
  EXPECT_FLOAT_EQ(gHotLap.ghost[719].position.x, 7190.0f);
}

TEST_F(HotLapGhost, TheGhostDrivesItsLapAgainAfterLSeconds) {
  drive(3, 0.0f);  // x 0, 10, 20 over one second
  finishLap(60.0f);
  ASSERT_EQ(gHotLap.ghostCount, 3);
  CVehicle& ghost = gSituation.vehicles[1];
  // The ghost moves by the seconds given to step(), not by this frame time: the first step of 0.25
  // s takes it to x 5 at 20 units a second.
  gFrameTime = 1092;
  struct Step {
    float dt, x;
  };
  // The ghost's clock adds up over the steps and positions are interpolated between samples. The
  // sums are 0.25, 0.75, 1.1 and 1.4 s; the lap lasts 1 s, so the last two wrap to 0.1 and 0.4 s,
  // giving x 2 and 8.
  const Step steps[] = {{0.25f, 5.0f}, {0.5f, 15.0f}, {0.35f, 2.0f} /* 1.1 s: the lap again */, {0.3f, 8.0f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    gHotLap.step(s.dt);
    EXPECT_NEAR(ghost.wPos.x, s.x, 1e-3f);
  }
  raceStartTime = 0.0f;  // before the start the ghost waits at its lap's start
  gHotLap.step(0.5f);
  EXPECT_FLOAT_EQ(gHotLap.ghostTime, 0.0f);
  EXPECT_NEAR(ghost.wPos.x, 0.0f, 1e-3f);
}

// A ghost needs at least two samples to have a stretch to drive along. The truck is put at 9,9,9
// before each step, so a ghost that was merely left alone would fail the check, and the tolerance
// of 0 demands the exact origin.
TEST_F(HotLapGhost, AHiddenOrTooShortGhostIsParkedAtTheOrigin) {
  CVehicle& ghost = gSituation.vehicles[1];
  drive(1, 50.0f);
  finishLap(30.0f);
  ASSERT_EQ(gHotLap.ghostCount, 1);
  ghost.wPos = CVector(9, 9, 9);
  gHotLap.step(0.1f);
  expectNear(ghost.wPos, CVector(), 0.0f);
  drive(3, 0.0f);
  // 20 s beats the 30 s of the first lap, so a ghost of three samples takes over. It is long
  // enough to drive, which leaves showGhost as the sole reason for parking it below.
  finishLap(20.0f);
  ASSERT_EQ(gHotLap.ghostCount, 3);
  gHotLap.showGhost = 0;
  ghost.wPos = CVector(9, 9, 9);
  gHotLap.step(0.1f);
  expectNear(ghost.wPos, CVector(), 0.0f);
}

// ---------------------------------------------------------------- files

std::string hotLapText(int version, const std::string& afterDriver, int ghostCount, const std::string& entries,
                       const std::string& tail = "Original object locations\n1\n1,2,3,0,0,0\n") {
  // Builds the file as key lines, each followed by its value. afterDriver carries the colour and
  // parts block that the tests add from version 6 on. ghostCount is written as given and not
  // counted from the entries, so a test can claim any number. The best time and driver repeat
  // values of the header, so a test that edits the text must search for the key as well.
  std::string s = "version\n" + std::to_string(version) + "\n";
  s += "trackName\nDune Loop\ndriverName\nAnn\ntruckName\nHauler\ntime\n61.5\nnumberOfLaps\n20\n";
  if (version == 3) s += "extra\n1\nskipped\n";
  s += "situation\ntrack.sit\nbestTime\n61.5\ntruck\nhauler.trk\ndriverName\nAnn\n" + afterDriver;
  s += "bufferCount\n" + std::to_string(ghostCount) + "\n" + entries + tail;
  return s;
}

// Each sample takes eight lines: kind and time, position, angles, vehicle index, and four more
// values. The second stands at 32768, half a second after the first. The index is 0 in both,
// although a ghost that has been read is expected to have index 1.
const char* const kTwoGhostEntries =
    "0,0\n1,2,3\n0,0,0\n0\n0\n0,0,0,1\n4\n0\n0,32768\n11,2,3\n0,0,0\n0\n0\n0,0,0,1\n4\n0\n";

bool readHotLapText(const std::string& text, bool apply) {
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  return gHotLap.readHotLap(&in, apply);
}

class HotLapFile : public ::testing::Test {
 protected:
  // Lists one truck, two parts and no track, with driver 0 owning part 0, SKID. A test that wants
  // the ghost taken over must list track.sit itself, since a file for an unlisted track leaves no
  // ghost.
  void SetUp() override {
    savedTrucks = gRace.truckCount;
    savedTracks = gRace.trackCount;
    savedParts = gPartsCatalogue.partCount;
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "hauler.trk");
    gRace.trackCount = 0;
    gPartsCatalogue.partCount = 2;
    std::strcpy(gPartsCatalogue.parts[0].code, "SKID");
    std::strcpy(gPartsCatalogue.parts[1].code, "WINCH");
    gRace.drivers[0] = SDriverInfo{};
    gRace.drivers[0].partCount = 1;
    gRace.drivers[0].parts[0] = 0;
    gHotLap.reset();
    // No player's truck, and none kept from a race an earlier suite ran.
    gPlayerVehicle = nullptr;
    gHotLap.vehicleCount = 0;
  }
  void TearDown() override {
    gRace.truckCount = savedTrucks;
    gRace.trackCount = savedTracks;
    gPartsCatalogue.partCount = savedParts;
    // Reading a file sets these globals, which stand outside gHotLap, so they are cleared on their
    // own.
    gGhostFileVersion = 0;
    gGhostColourFromFile = 0;
    gHotLap.reset();
  }
  int savedTrucks = 0, savedTracks = 0, savedParts = 0;
};

TEST_F(HotLapFile, VersionFiveTakesDriverZerosPartsAndSixItsOwn) {
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo{};
  std::strcpy(gRace.tracks[0].fileName, "track.sit");
  ASSERT_TRUE(readHotLapText(hotLapText(5, "", 2, kTwoGhostEntries), true));
  EXPECT_EQ(gGhostFileVersion, 5);
  EXPECT_EQ(gGhostColourFromFile, 0);
  // A version 5 file has no parts block, so the choice falls back to the parts of driver 0. Parts
  // are held as catalogue indexes, hence 0 for SKID.
  gHotLap.chooseGhostParts();
  ASSERT_EQ(gGhostPartCount, 1);
  EXPECT_EQ(gGhostParts[0], 0) << "driver 0's SKID";

  // The file claims two parts, but its codes are looked up in the catalogue: WINCH becomes index 1
  // and NOPE has no match, so the count drops to 1.
  ASSERT_TRUE(readHotLapText(hotLapText(6, "currentColor\n3\npartCount\n2\nWINCH\nNOPE\n", 2, kTwoGhostEntries), true));
  EXPECT_EQ(gGhostFileVersion, 6);
  EXPECT_EQ(gGhostColourFromFile, 1);
  EXPECT_EQ(gGhostColour, 3);
  gHotLap.chooseGhostParts();
  ASSERT_EQ(gGhostPartCount, 1) << "the unknown code is dropped";
  EXPECT_EQ(gGhostParts[0], 1) << "its own WINCH";
  EXPECT_STREQ(gHotLap.ghostTruckName, "hauler.trk");
  EXPECT_STREQ(gHotLap.ghostDriverName, "Ann");
}

TEST_F(HotLapFile, AnUnlistedTrackClearsTheGhostAndIsNeverLoaded) {
  // An unlisted track is not an error: the read returns true, but it leaves an empty ghost, the
  // 9999.9 of no best lap and no level name. The same text is read again below with the track
  // listed, and then everything is taken over.
  ASSERT_TRUE(readHotLapText(hotLapText(7, "currentColor\n0\npartCount\n0\n", 2, kTwoGhostEntries), true));
  EXPECT_EQ(gHotLap.ghostCount, 0);
  EXPECT_FLOAT_EQ(gHotLap.bestTime, 9999.9f);
  EXPECT_STREQ(gHotLap.demoLevel, "");
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo{};
  std::strcpy(gRace.tracks[0].fileName, "track.sit");
  ASSERT_TRUE(readHotLapText(hotLapText(7, "currentColor\n0\npartCount\n0\n", 2, kTwoGhostEntries), true));
  EXPECT_EQ(gHotLap.ghostCount, 2);
  EXPECT_FLOAT_EQ(gHotLap.bestTime, 61.5f);
  EXPECT_EQ(gRace.currentTrackIndex, 0);
  EXPECT_FLOAT_EQ(gHotLap.ghost[1].position.x, 11.0f);
  // The text says index 0 for this sample; the reader puts the ghost in slot 1 whatever the file
  // holds.
  EXPECT_EQ(gHotLap.ghost[1].index, 1);
}

TEST_F(HotLapFile, FilesPastTheLimitsAreRefused) {
  std::string many;
  // One sample more than the 720 the ghost can hold, and all of them are really present, so the
  // text does not simply end too early.
  for (int i = 0; i < 721; ++i) many += "0,0\n1,2,3\n0,0,0\n0\n0\n0,0,0,1\n4\n0\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"721 ghost samples", hotLapText(7, "currentColor\n0\npartCount\n0\n", 721, many)},
      {"127 parts", hotLapText(7, "currentColor\n0\npartCount\n127\n", 2, kTwoGhostEntries)},
      {"an object entry", hotLapText(7, "currentColor\n0\npartCount\n0\n", 1, "1,0\n1,2,3\n0,0,0\n0\n")},
      {"3001 start locations",
       hotLapText(7, "currentColor\n0\npartCount\n0\n", 2, kTwoGhostEntries, "Original object locations\n3001\n")},
      {"an unlisted truck",
       [] {
         std::string s = hotLapText(7, "currentColor\n0\npartCount\n0\n", 2, kTwoGhostEntries);
         // The search is case sensitive, so it passes over the header's "Hauler" and finds the
         // ghost's truck file, whose name is 10 characters long. The new name is not in the truck
         // list, which is what refuses the file.
         s.replace(s.find("hauler.trk"), 10, "..\\x.trk");
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(readHotLapText(c.text, false));
  }
  // The same text without any of the changes is accepted, so each refusal above comes from the one
  // thing altered in that case.
  EXPECT_TRUE(readHotLapText(hotLapText(7, "currentColor\n0\npartCount\n0\n", 2, kTwoGhostEntries), false));
}

// A ghost sample or start location farther than eight worlds from the origin,
// or turned by angles that are not finite, damages the file: the ghost in
// hand stays.
TEST_F(HotLapFile, PlacesBeyondTheWorldsReachAreDamage) {
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo{};
  std::strcpy(gRace.tracks[0].fileName, "track.sit");
  const std::string whole = hotLapText(7, "currentColor\n0\npartCount\n0\n", 2, kTwoGhostEntries);
  struct Case {
    const char* name;
    const char* line;
    const char* replacement;
  };
  // 1e30 and 70000 are finite but too far out, while 1e39 exceeds the largest float, about 3.4e38,
  // and so cannot be held as a finite one. The sample cases alter the second sample, so a sound
  // one has already been read when the damage is met.
  const Case cases[] = {
      {"a ghost sample's x", "11,2,3\n", "1e30,2,3\n"},
      {"a ghost sample's height", "11,2,3\n", "11,70000,3\n"},
      {"a ghost sample's angle", "11,2,3\n0,0,0\n", "11,2,3\n0,0,1e39\n"},
      {"a start location", "1,2,3,0,0,0\n", "1,2,-1e39,0,0,0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = whole;
    const size_t at = text.find(c.line);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(c.line), c.replacement);
    gHotLap.ghostCount = 0;
    ::testing::internal::CaptureStderr();
    // apply is true here, so a count still at 0 afterwards shows that a damaged file hands over
    // nothing, not even its sound first sample.
    EXPECT_FALSE(readHotLapText(text, true));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("The hot lap file is damaged"), std::string::npos) << printed;
    EXPECT_EQ(gHotLap.ghostCount, 0);
  }
  ASSERT_TRUE(readHotLapText(whole, true));
  EXPECT_EQ(gHotLap.ghostCount, 2);
}

// The best time is read as the C scan reads a number: "inf" and a
// hexadecimal number are times; "nan" is none, and a best time that no lap
// could beat damages the file.
TEST_F(HotLapFile, TheBestTimeIsReadAsTheScanReadsANumber) {
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo{};
  std::strcpy(gRace.tracks[0].fileName, "track.sit");
  const std::string whole = hotLapText(7, "currentColor\n0\npartCount\n0\n", 2, kTwoGhostEntries);
  // The hexadecimal case is the same 61.5: 0x1.ec is 1.921875, and p5 multiplies it by 32.
  // Infinity passes because any finite lap time beats it, whereas no comparison with a NaN is ever
  // true.
  struct Case {
    const char* best;
    bool ok;
    float value;
  } cases[] = {
      {"61.5", true, 61.5f}, {"0x1.ecp5", true, 61.5f}, {"inf", true, HUGE_VALF}, {"Infinity", true, HUGE_VALF},
      {"nan", false, 0.0f},  {"-NaN", false, 0.0f},     {"lap", false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best);
    std::string text = whole;
    const std::string line = "bestTime\n61.5\n";
    // Key and value are replaced together because the header has a "time" line with 61.5 too;
    // searching for the number alone would change that one.
    text.replace(text.find(line), line.size(), std::string("bestTime\n") + c.best + "\n");
    gHotLap.reset();
    gHotLap.ghostCount = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(readHotLapText(text, true), c.ok);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (c.ok) {
      EXPECT_EQ(gHotLap.bestTime, c.value);
      EXPECT_EQ(gHotLap.ghostCount, 2);
    } else {
      EXPECT_NE(printed.find("The hot lap file is damaged"), std::string::npos) << printed;
      EXPECT_EQ(gHotLap.ghostCount, 0);
    }
  }
}

// Round trip through memory: write, reset, read back. The reset between the two makes sure the
// values checked come from the text and are not left over. 42.25 and 7.5 are exact in binary, so
// printing them as decimals loses nothing.
TEST_F(HotLapFile, AWrittenHotLapReadsBack) {
  gHotLap.ghostCount = 2;
  for (int i = 0; i < 2; ++i) {
    gHotLap.ghost[i] = SReplayEntry{};
    gHotLap.ghost[i].time = i * 0x8000;
    gHotLap.ghost[i].index = 1;
    gHotLap.ghost[i].position = CVector(float(i) * 7.5f, 1, 2);
  }
  gHotLap.bestTime = 42.25f;
  std::strcpy(gHotLap.demoLevel, "track.sit");
  COutStreamMemory out;
  gHotLap.write(&out);
  const std::string text(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  // rfind with position 0 can match only at the very start, so this checks that the text begins
  // with version 7.
  EXPECT_EQ(text.rfind("version\n7\n", 0), 0u);
  gHotLap.reset();
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo{};
  std::strcpy(gRace.tracks[0].fileName, "track.sit");
  gRace.truckCount = 0;  // the writer names no truck without a player
  ASSERT_TRUE(readHotLapText(text, true));
  EXPECT_FLOAT_EQ(gHotLap.bestTime, 42.25f);
  ASSERT_EQ(gHotLap.ghostCount, 2);
  EXPECT_FLOAT_EQ(gHotLap.ghost[1].position.x, 7.5f);
  EXPECT_EQ(gHotLap.ghost[1].time, 0x8000);
}

// After the header each value of a hot-lap file stands after its key line:
// the scene, the best time, the kept truck, its driver and colour, driver
// 0's parts by code, the ghost samples and the start locations.
TEST_F(HotLapFile, EachValueStandsAfterItsKeyLine) {
  // The fixture does not keep driverCount, so this test saves it and puts it back itself.
  const int savedDrivers = gRace.driverCount;
  gRace.driverCount = 1;
  gHotLap.vehicleCount = 1;
  gHotLap.vehicles[0] = SReplayVehicle{};
  std::strcpy(gHotLap.vehicles[0].truckName, "hauler.trk");
  std::strcpy(gHotLap.vehicles[0].driverName, "Ann");
  gHotLap.vehicles[0].colour = 2;
  gHotLap.ghostCount = 1;
  gHotLap.ghost[0] = SReplayEntry{};
  gHotLap.ghost[0].index = 1;
  gHotLap.bestTime = 42.25f;
  std::strcpy(gHotLap.demoLevel, "track.sit");
  COutStreamMemory out;
  gHotLap.write(&out);
  const std::string text(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  // Compared character by character, so key order, line breaks and the six decimals of the best
  // time all count. The colour 2 comes from the kept vehicle and SKID from driver 0's part. The
  // expected text stops at the key of the start locations, leaving their number open.
  const std::string body =
      "situation\ntrack.sit\nbestTime\n42.250000\ntruck\nhauler.trk\ndriverName\nAnn\ncurrentColor\n2\n"
      "partCount\n1\nSKID\nbufferCount\n1\n0,0\n0,0,0\n0,0,0\n1\n0\n0,0,0,0\n0\n0\nOriginal object locations\n";
  EXPECT_NE(text.find("\nnumberOfLaps\n"), std::string::npos);
  const size_t at = text.find("situation\n");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(at, body.size()), body);
  gRace.driverCount = savedDrivers;
  gHotLap.vehicleCount = 0;
}

TEST(HotLapFileDeathTest, OldFilesStopTheProgram) {
  // EXPECT_EXIT runs the block in a child process, so the globals changed inside it, such as
  // truckCount below, stay unchanged for other tests. Should the read return, exit(0) ends the
  // child with the wrong code and the test fails.
  EXPECT_EXIT(
      {
        readHotLapText(hotLapText(2, "", 0, ""), true);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "CHotLap::load - Version less than 3 not supported anymore");
  EXPECT_EXIT(
      {
        gRace.truckCount = 0;
        readHotLapText(hotLapText(5, "", 0, "", "Original object locations\n"), true);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "CHotLap::load - File too old.  Erase it");
}

}  // namespace
