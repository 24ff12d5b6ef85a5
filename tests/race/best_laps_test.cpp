// The best-lap table: five laps a track, their ranking and their file; and
// the truck checksums read at most once a minute.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "race/race.h"
#include "support/temp_dir.h"

namespace {

// The record starts zeroed and the defaults are fixed, so two laps differ only in what a test
// passes. The names are copied without a length check and must fit the record's arrays.
SFastLapRecord fastLap(float time, const char* track, const char* player = "Ann", uint32_t date = 0x0C0E07EA) {
  SFastLapRecord lap = {};
  lap.time = time;
  lap.date = date;
  std::strcpy(lap.player, player);
  std::strcpy(lap.track, track);
  return lap;
}

// The table is part of the global gRace, so it is emptied before and after each test to keep laps
// from leaking into others.
class BestLaps : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    gRace.fastLapCount = 0;
    // Resetting the count is not enough: the file tests look at entries that a load did not fill
    // and expect them empty.
    for (SFastLapRecord& lap : gRace.fastLaps) lap = SFastLapRecord{};
  }
  // The held times of a track, fastest first.
  static std::string timesOf(const char* track) {
    SFastLapRecord out[5];
    const int n = gRace.getFastLapsForTrack(track, out, 5);
    std::string s;
    // The fraction is cut off, so a time of 60.5 would read "60"; tests that use this keep to
    // whole seconds.
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::to_string(int(out[i].time));
    return s;
  }
};

TEST_F(BestLaps, TheSameLapTwiceIsKeptOnce) {
  gRace.addFastLap(fastLap(61.0f, "dune.sit"));
  // Half a millisecond apart, with the track and player in another case, still counts as the same
  // lap. Only the date makes the next one different.
  gRace.addFastLap(fastLap(61.0005f, "DUNE.SIT", "ann"));
  EXPECT_EQ(gRace.fastLapCount, 1);
  gRace.addFastLap(fastLap(61.0f, "dune.sit", "Ann", 0x0C0F07EA));  // another day
  EXPECT_EQ(gRace.fastLapCount, 2);
  gRace.addFastLap(fastLap(0.0f, "dune.sit"));
  gRace.addFastLap(fastLap(50.0f, ""));
  EXPECT_EQ(gRace.fastLapCount, 2) << "no time or no track: ignored";
}

TEST_F(BestLaps, ASixthLapReplacesTheSlowestOnlyWhenFaster) {
  for (float t : {64.0f, 60.0f, 62.0f, 63.0f, 61.0f}) gRace.addFastLap(fastLap(t, "dune.sit"));
  // The slowest lap of the whole table, but on another track: it must neither use up one of
  // dune.sit's five places nor be the one replaced.
  gRace.addFastLap(fastLap(70.0f, "other.sit"));
  EXPECT_EQ(timesOf("dune.sit"), "60 61 62 63 64");
  gRace.addFastLap(fastLap(65.0f, "dune.sit"));
  EXPECT_EQ(timesOf("dune.sit"), "60 61 62 63 64");
  EXPECT_EQ(gRace.fastLapCount, 6);
  // 59 pushes out 64, the slowest of its track, in place, so the count stays at 5 + 1 = 6. The
  // track matches although its case differs.
  gRace.addFastLap(fastLap(59.0f, "Dune.sit"));
  EXPECT_EQ(timesOf("dune.sit"), "59 60 61 62 63");
  EXPECT_EQ(gRace.fastLapCount, 6);
  EXPECT_EQ(timesOf("other.sit"), "70");
}

TEST_F(BestLaps, RanksAmongTheFiveBest) {
  for (float t : {60.0f, 61.0f, 62.0f, 63.0f, 64.0f}) gRace.addFastLap(fastLap(t, "dune.sit"));
  SFastLapRecord five[5];
  ASSERT_EQ(gRace.getFastLapsForTrack("dune.sit", five, 5), 5);
  // The rank is one more than the number of strictly faster laps: 61 has only 60 ahead of it and
  // ranks 2, and a tie with the best ranks 1. 65 would be sixth, which gives 0, as do times that
  // are not above zero.
  const struct {
    float time;
    int rank;
  } cases[] = {{61.0f, 2}, {59.0f, 1}, {65.0f, 0}, {60.0f, 1}, {64.0f, 5}, {0.0f, 0}, {-3.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(fastLapRank(c.time, five, 5), c.rank);
  }
  SFastLapRecord two[5];
  ASSERT_EQ(gRace.getFastLapsForTrack("nowhere.sit", two, 5), 0);
  EXPECT_EQ(two[0].time, 0.0f) << "empty entries";
  EXPECT_EQ(fastLapRank(100.0f, two, 5), 1) << "empty entries are not faster";
}

TEST_F(BestLaps, AFullTableWithoutTheTrackDropsTheLap) {
  // Each track gets five laps of 60 to 64 seconds, so none replaces another while the table fills;
  // laps 15 to 19, for example, belong to t3.sit.
  for (int i = 0; i < kMaxFastLaps; ++i) {
    char track[32];
    std::snprintf(track, sizeof track, "t%d.sit", i / 5);
    gRace.addFastLap(fastLap(float(60 + i % 5), track));
  }
  ASSERT_EQ(gRace.fastLapCount, kMaxFastLaps);
  // Even the fastest time of all is dropped, because a lap can only take the place of one on its
  // own track. On t3.sit the same time replaces the 64.
  gRace.addFastLap(fastLap(10.0f, "new.sit"));
  EXPECT_EQ(gRace.fastLapCount, kMaxFastLaps);
  EXPECT_EQ(timesOf("new.sit"), "");
  gRace.addFastLap(fastLap(10.0f, "t3.sit"));
  EXPECT_EQ(timesOf("t3.sit"), "10 60 61 62 63");
}

TEST_F(BestLaps, TheFileKeepsTheTable) {
  TempDir dir;
  // The table's path is relative to the current folder, so the test works inside its own temporary
  // one.
  ScopedCurrentFolder inDir(dir.path());
  EXPECT_FALSE(gRace.loadFastLaps()) << "no file yet";
  gRace.addFastLap(fastLap(61.5f, "dune.sit", "Ann"));
  // A record is four lines: time, date, player and track. The empty player line must be kept as a
  // line, or the track would be read as the player.
  gRace.addFastLap(fastLap(70.25f, "other.sit", ""));  // a lap without a driver's name
  ASSERT_TRUE(gRace.saveFastLaps());
  // rfind with position 0 can only match at the very start, so this tests the file's first two
  // lines.
  EXPECT_EQ(dir.read("system/fastlaps.txt").rfind("version=1\ncount=2\n", 0), 0u);
  clear();
  ASSERT_TRUE(gRace.loadFastLaps());
  ASSERT_EQ(gRace.fastLapCount, 2);
  EXPECT_FLOAT_EQ(gRace.fastLaps[0].time, 61.5f);
  EXPECT_EQ(gRace.fastLaps[0].date, 0x0C0E07EAu);
  EXPECT_STREQ(gRace.fastLaps[0].player, "Ann");
  EXPECT_STREQ(gRace.fastLaps[1].player, "");
  EXPECT_STREQ(gRace.fastLaps[1].track, "other.sit");

  clear();
  // The count promises 900 records but the file ends after one; the load still succeeds and keeps
  // the record it found.
  dir.write("system/fastlaps.txt", "version=1\ncount=900\n60.5\n1\nBo\nx.sit\n");
  ASSERT_TRUE(gRace.loadFastLaps());
  EXPECT_EQ(gRace.fastLapCount, kMaxFastLaps) << "a count above the table is limited";
  EXPECT_STREQ(gRace.fastLaps[0].player, "Bo");
  clear();
  dir.write("system/fastlaps.txt", "version=2\ncount=3\n60.5\n1\nBo\nx.sit\n");
  ASSERT_TRUE(gRace.loadFastLaps());
  EXPECT_EQ(gRace.fastLapCount, 3) << "another version keeps only its count";
  EXPECT_STREQ(gRace.fastLaps[0].track, "");
}

// Each line of the file is read as its scan reads it: a number is read as
// far as its digits go and text after it is not looked at; the count goes
// straight into the table's count, and reading stops at the first record
// whose time or date is no number.
TEST_F(BestLaps, EachLineReadsAsItsScanReads) {
  TempDir dir;
  ScopedCurrentFolder inDir(dir.path());
  const struct Case {
    const char* file;
    int count;      // the table's count after the load
    // Smaller than count when reading stops early, because the count comes from the header and is
    // not corrected afterwards.
    int read;       // records read
  } cases[] = {
      {"version=1 \ncount=1 lap\n60.5 s\n1 day\nBo\nx.sit\n", 1, 1},
      {"version=1\ncount=2\n60.5\n1\nBo\nx.sit\nfast\n2\nCy\ny.sit\n", 2, 1},
      {"version=1\ncount=2\n60.5\n1\nBo\nx.sit\n61\nsoon\nCy\ny.sit\n", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    clear();
    dir.write("system/fastlaps.txt", c.file);
    ASSERT_TRUE(gRace.loadFastLaps());
    EXPECT_EQ(gRace.fastLapCount, c.count);
    EXPECT_FLOAT_EQ(gRace.fastLaps[0].time, 60.5f);
    EXPECT_EQ(gRace.fastLaps[0].date, 1u);
    EXPECT_STREQ(gRace.fastLaps[0].player, "Bo");
    EXPECT_STREQ(gRace.fastLaps[0].track, "x.sit");
    // The third case stops at the date, after a readable time of 61, so the check looks at the
    // player, which comes after both.
    if (c.read < 2) {
      EXPECT_STREQ(gRace.fastLaps[1].player, "") << "not read";
    }
  }
  clear();
}

TEST(TruckChecksum, ReadOnceAMinute) {
  TempDir dir;
  ScopedCurrentFolder inDir(dir.path());
  const int savedTrucks = gRace.truckCount;
  gRace.truckCount = 1;
  gRace.trucks[0] = STruckInfo{};
  std::strcpy(gRace.trucks[0].fileName, "hauler.trk");
  // This call has to come before the file is written: it shows that the 0 of a missing file is not
  // remembered as a result.
  EXPECT_EQ(gRace.getTruckChecksum(0), 0) << "no file";
  dir.write("truck/hauler.trk", "first contents");
  const int first = gRace.getTruckChecksum(0);
  EXPECT_NE(first, 0) << "a missing file is not cached";
  // Both contents are 14 characters long, so the final comparison also shows that the checksum
  // depends on the bytes and not just on the length.
  dir.write("truck/hauler.trk", "other contents");
  EXPECT_EQ(gRace.getTruckChecksum(0), first) << "the file is read once within 60 s";
  gRace.trucks[0].checksum = 0;  // what the minute's end does
  EXPECT_NE(gRace.getTruckChecksum(0), first);
  gRace.truckCount = savedTrucks;
}

}  // namespace
