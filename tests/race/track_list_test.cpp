/*
 * These tests check how track files are read, listed, refused and checksummed. Header tests build
 * situation text in memory and pass it to readTrackHeader, while folder tests write real files
 * into a temporary game folder and go through the global gRace. That object keeps its list,
 * current index and lite level cache between calls, so the fixture clears the list and index
 * around each test, and the tests that use the cache empty it themselves. Refusals are compared as
 * text, because a caller gets the cause back through the reason buffer.
 */
#include "race/track_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"
#include "net/net_game.h"
#include "race/race.h"
#include "support/temp_dir.h"
#include "support/scoped_message_table.h"

namespace {

// A situation header as the current writer lays it out (version 7), with the
// race type and the optional sections chosen by the case.
std::string header(int version, int type, const char* lengthLine = nullptr, bool cdTrack = true) {
  // The version line comes first and decides the layout of what follows: the author appears from
  // version 4, the description from version 5, and the older numbered filler lines below version
  // 5. A version 3 text therefore has both filler blocks and neither newer section.
  std::string s = "version\n" + std::to_string(version) + "\nsample.lvl\n";
  if (version >= 4) s += "authorName\nDunecrest tools\n";
  if (version >= 5) s += "detailed description\nA lake.\n";
  s += "!Race Track Name\nSample Lake\n";
  if (version < 5) s += "old1\nold2\nold3\nold4\n";
  s += "Track Logo .BMP file\nsample.bmp\n";
  if (version < 5) s += "o1\no2\no3\no4\no5\no6\no7\no8\n";
  s += "Track Race Type\n" + std::to_string(type) + "\n";
  // Both remaining sections are optional. Leaving one out has to leave its values at their
  // defaults, and the reader then meets the closing line where the section would have been.
  if (cdTrack) s += "@Redbook Audio Track\n2\n";
  if (lengthLine) s += std::string("!ambient sound,track length,weather mask\n") + lengthLine + "\n";
  return s + "vehicles and the rest\n";
}

// Holds what one header read gives back: the return value, the filled record, and the reason
// copied out of the reader's fixed buffer so that it outlives the call.
struct ReadResult {
  int ok;
  STrackInfo track;
  std::string reason;
};

// Reads a header from memory without opening a situation file. Course files are still looked up on
// disk under the current folder, which is how a TrackFolder test can influence the aiAllowed
// result.
ReadResult read(const std::string& text) {
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  ReadResult r{0, {}, ""};
  // The name has to be set before the read, since the course file lookup builds its path from it:
  // sample.sit leads to names such as ai_11sample.txt.
  std::strcpy(r.track.fileName, "sample.sit");
  char reason[kTrackReasonSize] = "";
  r.ok = readTrackHeader(&in, &r.track, reason, sizeof reason);
  r.reason = reason;
  return r;
}

// The circuit cases fit 15000 / length + 1, truncated and held to at most 20 laps. 6000 feet gives
// 2.5 + 1 = 3, 15000 gives 1 + 1 = 2, and 1 foot would give 15001 but stops at 20. A missing or
// zero length gives the same 3 laps as 6000 feet. The other race types take a fixed count that
// ignores the length, as the 30000 foot rally-free defaults of 1 and 5 show.
TEST(TrackHeader, DefaultLapsByLengthAndRaceType) {
  struct Case {
    const char* why;
    std::string text;
    int type, laps;
  } cases[] = {
      {"circuit of 6000 ft", header(7, 2, "1,6000,15"), 2, 3},
      {"circuit without a length section", header(7, 2), 2, 3},
      {"circuit of 15000 ft", header(7, 2, "1,15000.0,15"), 2, 2},
      {"circuit of 4000 ft: 3.75 + 1 truncated", header(7, 2, "1,4000,3"), 2, 4},
      {"a zero length keeps the default", header(7, 2, "1,0,3"), 2, 3},
      {"a tiny length stays within the lap slots", header(7, 2, "1,1,3"), 2, 20},
      {"rally", header(7, 3, "1,6000,15"), 3, 1},
      {"king of the hill", header(7, 4), 4, 5},
      {"bomb tag", header(7, 5), 5, 5},
      {"mission", header(7, 6), 6, 1},
      {"version 3 with its older lines", header(3, 2, "1,7500,1"), 2, 3},
      {"version 4", header(4, 3), 3, 1},
      {"no CD section", header(5, 2, "0,30000,0", false), 2, 1},
      {"version 2: no version line", "sample.lvl\n!Race Track Name\nOld\n1\n2\n3\n4\nlogo\nx\n1\n2\n3\n4\n5\n6\n7\n8\ntype\n4\n", 4, 5},
  };
  // The trace names the failing case. ASSERT_EQ ends the whole test on a refused header, because
  // the record's fields mean nothing after a failed read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ReadResult r = read(c.text);
    ASSERT_EQ(r.ok, 1) << r.reason;
    EXPECT_EQ(r.track.raceType, c.type);
    EXPECT_EQ(r.track.defaultLaps, c.laps);
  }
  const ReadResult named = read(header(7, 2));
  EXPECT_STREQ(named.track.displayName, "Sample Lake");
  EXPECT_EQ(named.track.situationVersion, 7);
  EXPECT_EQ(named.track.aiAllowed, 0) << "no computer-driver course files";
}

// Each number line is read as "%d" or "%d,%f,%d" reads it: a line with
// fewer values leaves the rest at their defaults, text after the last value
// is ignored.
TEST(TrackHeader, LinesWithFewerValuesOrTextAfterTheirLastValueLoad) {
  // Replaces the first match in a header. If header() stops writing the text searched for, find
  // returns npos and replace throws std::out_of_range, so the case fails instead of quietly
  // testing an unchanged header.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // A length that can't be read counts as 6000 feet, so "1" and "quiet" both give 3 laps. In
  // "1,4000 ft on the shore,3" the 4000 is taken before the stray text, giving 15000 / 4000 + 1 =
  // 4.75, cut to 4.
  struct Case {
    const char* why;
    std::string text;
    int version, type, laps;
  } cases[] = {
      {"a length section of one value: 6000 ft", header(7, 2, "1"), 7, 2, 3},
      {"a length section of none", header(7, 2, "quiet"), 7, 2, 3},
      {"text after the length", header(7, 2, "1,4000 ft on the shore,3"), 7, 2, 4},
      {"text after the version", replaced(header(7, 2), "version\n7\n", "version\n7 (current)\n"), 7, 2, 3},
      {"text after the race type", replaced(header(7, 2), "Type\n2\n", "Type\n3 rally\n"), 7, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ReadResult r = read(c.text);
    ASSERT_EQ(r.ok, 1) << r.reason;
    EXPECT_EQ(r.track.situationVersion, c.version);
    EXPECT_EQ(r.track.raceType, c.type);
    EXPECT_EQ(r.track.defaultLaps, c.laps);
  }
}

// Refusals come in different wordings. Types 0 and 1 are named in the message, but 7, one past the
// highest accepted type, counts as corruption. Versions above 7 are named as unsupported, while a
// written "2" is corrupt, because a version 2 file starts directly with its level line.
TEST(TrackHeader, RejectionTexts) {
  struct Case {
    const char* why;
    std::string text;
    const char* reason;
  } cases[] = {
      {"race type 1", header(7, 1), "Invalid track type 1"},
      {"race type 0", header(7, 0), "Invalid track type 0"},
      {"race type 7", header(7, 7), "File is corrupt"},
      {"version 8", header(8, 2), "Version 8 is unsupported"},
      {"version 10000000", header(10000000, 2), "Version 10000000 is unsupported"},
      {"version 2 written out", "version\n2\nsample.lvl\n", "File is corrupt"},
      {"unreadable version", "version\nseven\nsample.lvl\n", "File is corrupt"},
      {"no level line", "version\n7\nsample.txt\n", "File is corrupt"},
      {"empty file", "", "File is corrupt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ReadResult r = read(c.text);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.reason, c.reason);
  }
}

// The compressed lite level: "LTE %d", its header line, the situation, then
// filler that compresses badly, cut to the size asked for.
std::vector<uint8_t> liteLevel(int version, size_t size) {
  std::string plain = "LTE " + std::to_string(version) + "\nsample\n" + header(7, 2, "1,6000,15");
  // A fixed seed gives the same filler on every run. Twice the wanted size in random bytes keeps
  // the compressed result at least as long as the cut below needs.
  std::mt19937 random(7);
  while (plain.size() < size * 2) plain.push_back(char(random()));
  // Compresses the text in one pass from memory to memory. The EXPECT checks report a codec
  // failure in whichever test called this helper.
  CInStreamMemory in;
  in.open(plain.data(), int32_t(plain.size()));
  COutStreamMemory out;
  CLZWCompress codec(32768, 8);
  codec.reset();
  EXPECT_EQ(codec.process(in, out), CCodec::kCodecDone);
  EXPECT_EQ(codec.finish(out), CCodec::kCodecDone);
  std::vector<uint8_t> bytes(out.data(), out.data() + out.size());
  // resize would pad a result that is too short with zeros, so the length is checked first.
  // Cutting the stream is harmless to these tests, because the situation header sits at its very
  // start and is decoded before the cut is reached.
  EXPECT_GE(bytes.size(), size);
  bytes.resize(size);
  return bytes;
}

// Gives each test an empty game folder as the current folder, with world and customtracks inside
// it, since the track code opens its files by relative path.
class TrackFolder : public ::testing::Test {
 protected:
  // inDir is built from dir.path(), so dir must stay declared before it. Members are built in
  // declaration order and destroyed in reverse, which also ends the folder change before the
  // temporary folder goes.
  TrackFolder() : inDir(dir.path()) {
    std::filesystem::create_directories(dir.file("world"));
    std::filesystem::create_directories(dir.file("customtracks"));
    gRace.trackCount = 0;
    gRace.currentTrackIndex = -1;
  }
  ~TrackFolder() override {
    // Puts the default clock back, so that a scripted time set by one test can't decide when a
    // later test's checksum expires.
    setTrackClock(nullptr);
    gRace.trackCount = 0;
    gRace.currentTrackIndex = -1;
  }
  void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.write(name, std::string(bytes.begin(), bytes.end()));
  }
  TempDir dir;
  ScopedCurrentFolder inDir;
};

// The limit applies to the compressed file on disk: 98 * 1024 = 100352 bytes pass and one more is
// refused. Version 1 is the accepted one; 2 is reported by number, while 0 is treated as no lite
// level at all.
TEST_F(TrackFolder, LiteLevelSizeAndVersion) {
  struct Case {
    const char* why;
    int version;
    size_t size;
    const char* reason;  // null: accepted
  } cases[] = {
      {"exactly 100352 bytes", 1, 100352, nullptr},
      {"one byte over", 1, 100353, "File is too big"},
      {"version 2", 2, 4000, "big.lte is invalid version 2"},
      {"version 0", 0, 4000, "big.lte is not a valid LTE file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeBytes("customtracks/big.lte", liteLevel(c.version, c.size));
    char reason[kTrackReasonSize] = "";
    // A type of -1 leaves the kind of track to the file's extension, while 1 states a lite level
    // outright. The second add below uses 1 along with another slash and other letter case, and
    // still has to find the same record.
    const int added = gRace.addCustomTrack("customtracks\\big.lte", -1, reason, sizeof reason);
    if (!c.reason) {
      EXPECT_EQ(added, 1) << reason;
      ASSERT_EQ(gRace.trackCount, 1);
      EXPECT_EQ(gRace.tracks[0].custom, 1);
      EXPECT_EQ(gRace.tracks[0].aiAllowed, 0) << "never on a lite level";
      EXPECT_STREQ(gRace.tracks[0].displayName, "Sample Lake");
      // Adding the same path again reads it again into the same record.
      EXPECT_EQ(gRace.addCustomTrack("customtracks/BIG.LTE", 1, reason, sizeof reason), 1) << reason;
      EXPECT_EQ(gRace.trackCount, 1);
      // Empties the list so that the next case again starts with no record to match.
      gRace.trackCount = 0;
    } else {
      EXPECT_EQ(added, 0);
      EXPECT_EQ(reason, std::string("Can't use track 'customtracks\\big.lte': ") + c.reason);
      EXPECT_EQ(gRace.trackCount, 0) << "a failed track is removed";
    }
  }
}

// Computer drivers may race a circuit or a rally that has a course file of
// its own for any class and variant ("ai\class<c>\ai_<c><v><track>.txt");
// never an arena, a mission or a lite level, whatever course files lie there.
TEST_F(TrackFolder, ComputerDriversAreAllowedOnCircuitsAndRalliesWithACourseFile) {
  struct Case {
    const char* why;
    int type;
    const char* courseFile;  // null: none
    int allowed;
  } cases[] = {
      {"circuit with a class 1 course", 2, "ai/class1/ai_11sample.txt", 1},
      {"circuit with only a class 3 third variant", 2, "ai/class3/ai_33sample.txt", 1},
      {"rally with a class 2 course", 3, "ai/class2/ai_21sample.txt", 1},
      {"circuit without a course", 2, nullptr, 0},
      {"circuit with another track's course", 2, "ai/class1/ai_11other.txt", 0},
      {"king of the hill", 4, "ai/class1/ai_11sample.txt", 0},
      {"bomb tag", 5, "ai/class1/ai_11sample.txt", 0},
      {"mission", 6, "ai/class1/ai_11sample.txt", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Removes the previous case's course file, which would otherwise still allow computer drivers
    // in a case that expects none.
    std::filesystem::remove_all(dir.file("ai"));
    if (c.courseFile) dir.write(c.courseFile, "course\n");
    const ReadResult r = read(header(7, c.type));
    ASSERT_EQ(r.ok, 1) << r.reason;
    EXPECT_EQ(r.track.aiAllowed, c.allowed);
  }
  // A lite level of the same name as a course file.
  std::filesystem::remove_all(dir.file("ai"));
  // The lite level holds a type 2 circuit and this course file matches its name, so a circuit in a
  // situation file would qualify. The refusal can then come from nothing but its being a lite
  // level.
  dir.write("ai/class1/ai_11big.txt", "course\n");
  writeBytes("customtracks/big.lte", liteLevel(1, 4000));
  char reason[kTrackReasonSize] = "";
  ASSERT_EQ(gRace.addCustomTrack("customtracks\\big.lte", -1, reason, sizeof reason), 1) << reason;
  EXPECT_EQ(gRace.tracks[0].raceType, 2);
  EXPECT_EQ(gRace.tracks[0].aiAllowed, 0) << "never on a lite level";
}

// The lite level's refusals are shown through the message table; a lite
// level name that is no plain file name cannot be opened in its folder.
TEST_F(TrackFolder, LiteLevelRefusalsAreTranslatedAndNameTheirFolder) {
  const ScopedMessageTable table(std::vector<SMessagePair>{
      {"%s is not a valid LTE file", "%s : fichier LTE non valable"},
      {"%s is invalid version %d", "%s : version %d non valable"},
      {"Can't open %s\\%s", "Ouverture impossible : %s\\%s"},
      {"%s is too big! (max size is %d bytes)", "%s est trop grand (%d octets au plus)"}});
  struct Case {
    int version;
    const char* reason;
  } cases[] = {{0, "big.lte : fichier LTE non valable"}, {2, "big.lte : version 2 non valable"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    writeBytes("customtracks/big.lte", liteLevel(c.version, 4000));
    STrackInfo track{};
    std::strcpy(track.fileName, "big.lte");
    char reason[kTrackReasonSize] = "";
    // Calling readTrackFile directly gives the bare reason, without the "Can't use track" lead
    // that addCustomTrack puts before it.
    EXPECT_EQ(readTrackFile(&track, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, c.reason);
  }
  STrackInfo track{};
  std::strcpy(track.fileName, "..\\big.lte");
  char reason[kTrackReasonSize] = "";
  EXPECT_EQ(readTrackFile(&track, reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "Ouverture impossible : customtracks\\..\\big.lte");
  // The lite level cache's stops too.
  writeBytes("customtracks/huge.lte", std::vector<uint8_t>(100353, 1));
  // Clears the cached name so that the load has to go to the file instead of being satisfied by a
  // level from an earlier test.
  gRace.liteLevelName[0] = 0;
  // EXPECT_EXIT runs the call in a child process, so the exit doesn't end the test run and nothing
  // it changes reaches this one. The expected text is a regular expression matched against the
  // child's error output, which is why its brackets are escaped.
  EXPECT_EXIT(gRace.loadCurrentLiteLevelIntoMemory("huge.lte"), testing::ExitedWithCode(1),
              "huge.lte est trop grand \\(100352 octets au plus\\)");
}

// A track's file name comes from files and peers: one that is no plain file
// name is refused, even where it would reach a readable track outside its
// folder or in a folder below it.
TEST_F(TrackFolder, ATrackNameThatIsNoPlainFileNameIsRefused) {
  // Readable copies are placed exactly where the bad names would lead. Without them a refusal
  // could simply mean that the file was missing.
  const std::vector<uint8_t> lite = liteLevel(1, 3000);
  writeBytes("big.lte", lite);
  writeBytes("customtracks/sub/big.lte", lite);
  // A situation without a version line, complete up to its race type, so that nothing in its
  // contents gives a ground for refusal.
  const std::string old = "sample.lvl\n!Race Track Name\nOld\n1\n2\n3\n4\nlogo\nx\n1\n2\n3\n4\n5\n6\n7\n8\ntype\n2\n";
  dir.write("old.sit", old);
  dir.write("world/sub/old.sit", old);
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"..\\big.lte", "Can't open customtracks\\..\\big.lte"}, {"../big.lte", "Can't open customtracks\\../big.lte"},
      {"sub\\big.lte", "Can't open customtracks\\sub\\big.lte"}, {"sub/big.lte", "Can't open customtracks\\sub/big.lte"},
      {"..\\old.sit", "Can't find world\\..\\old.sit"},         {"sub/old.sit", "Can't find world\\sub/old.sit"},
  };
  // The extension picks the folder and the wording: .lte names report "Can't open" under
  // customtracks, .sit names "Can't find" under world. The name is repeated with its own slashes
  // unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    STrackInfo track{};
    std::strcpy(track.fileName, c.name);
    char reason[kTrackReasonSize] = "";
    EXPECT_EQ(readTrackFile(&track, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, c.reason);
  }
}

// None of these files exist, so the reasons show that type and path are judged before anything is
// opened. Type 1 requires customtracks\*.lte and type 2 customtracks\*.pod, and a type of 3 is
// refused even with a good path. Starting with the right folder isn't enough, as the path that
// climbs out with ".." shows.
TEST_F(TrackFolder, CustomTrackPathsAndTypesAreRefused) {
  struct Case {
    const char* path;
    int type;
    const char* reason;
  } cases[] = {
      {"customtracks\\x.txt", -1, "Can't determine track type from extension: '.txt'"},
      {"", -1, "Can't determine track type from extension: ''"},
      {"customtracks\\x.lte", 3, "Invalid track content type: 3"},
      {"world\\x.lte", 1, "Lite level files must be customtracks\\*.lte"},
      {"customtracks\\..\\..\\x.lte", -1, "Lite level files must be customtracks\\*.lte"},
      {"customtracks\\x.lte", 2, "Full pod level files must be customtracks\\*.pod"},
      {"truck\\x.pod", -1, "Full pod level files must be customtracks\\*.pod"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char reason[kTrackReasonSize] = "";
    EXPECT_EQ(gRace.addCustomTrack(c.path, c.type, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, c.reason);
  }
}

TEST_F(TrackFolder, TheListFileAddsItsTracksAndWarnsOfAnEmptyLine) {
  writeBytes("customtracks/one.lte", liteLevel(1, 3000));
  // The list stores bare file names without the folder. Adding a name that differs in letter case
  // still returns 1, though the file on disk stays as it was.
  EXPECT_EQ(gRace.addToTrackList("one.lte"), 1);
  EXPECT_EQ(gRace.addToTrackList("ONE.LTE"), 1);
  EXPECT_EQ(dir.read("customtracks/tracklist.txt"), "one.lte\n") << "a name already listed is not added twice";
  // The second line is blank. It must give a warning and not stop the load or cost the valid track
  // before it.
  dir.write("customtracks/tracklist.txt", "one.lte\n\n");
  // Both output streams are captured and joined, so the check doesn't depend on which one the
  // warning is written to.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  gRace.loadTrackList();
  const std::string shown = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(gRace.trackCount, 1);
  EXPECT_NE(shown.find("Can't determine track type from extension: ''"), std::string::npos) << shown;
}

TEST_F(TrackFolder, A201stTrackIsRefused) {
  writeBytes("customtracks/one.lte", liteLevel(1, 3000));
  // Fills the list by hand instead of loading 200 files. The slots get distinct names, none of
  // them one.lte, because a matching name would be read again into its record and never reach the
  // limit.
  gRace.trackCount = kMaxTracks;
  for (int i = 0; i < kMaxTracks; ++i) {
    gRace.tracks[i] = STrackInfo{};
    std::snprintf(gRace.tracks[i].fileName, sizeof gRace.tracks[i].fileName, "t%d.sit", i);
  }
  char reason[kTrackReasonSize] = "";
  EXPECT_EQ(gRace.addCustomTrack("customtracks\\one.lte", -1, reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "Can't add any more tracks.");
  EXPECT_EQ(gRace.trackCount, kMaxTracks);
}

TEST_F(TrackFolder, WorldListingStopsAt200AndLeavesOutLooseNewerSituations) {
  const std::string old = "sample.lvl\n!Race Track Name\nOld\n1\n2\n3\n4\nlogo\nx\n1\n2\n3\n4\n5\n6\n7\n8\ntype\n2\n";
  // Starting at 1000 keeps the names the same length, t1000.sit to t1200.sit. That makes 201
  // usable files, one more than the list can take.
  for (int i = 0; i < 201; ++i) dir.write("world/t" + std::to_string(1000 + i) + ".sit", old);
  dir.write("world/dorn.sit", old);
  // A version 7 situation outside a pod is skipped silently, while the older ones without a
  // version line are listed from loose files.
  dir.write("world/loose.sit", header(7, 2));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  gRace.loadWorldTracks();
  const std::string shown = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(gRace.trackCount, kMaxTracks);
  EXPECT_NE(shown.find("Maximum number of tracks exceeded - discarding extra tracks"), std::string::npos);
  EXPECT_EQ(gRace.findTrack("dorn.sit"), -1) << "the showroom scene is no track";
  EXPECT_EQ(gRace.findTrack("loose.sit"), -1);
  EXPECT_EQ(shown.find("loose.sit"), std::string::npos) << "left out without a message";
  // The fixture set the current index to -1; once tracks are listed, the first one is current.
  EXPECT_EQ(gRace.getCurrentTrack(), 0);
}

// A track's file name must fit its record's 32 bytes: a world track or a
// custom track of 32 characters or more is refused with the message that
// names it, one of 31 is listed.
TEST_F(TrackFolder, AFileNameOfThirtyTwoCharactersOrMoreIsRefused) {
  const std::string old = "sample.lvl\n!Race Track Name\nOld\n1\n2\n3\n4\nlogo\nx\n1\n2\n3\n4\n5\n6\n7\n8\ntype\n2\n";
  // With the four characters of the extension these names are 31 and 32 long. The terminating zero
  // brings them to 32 and 33 bytes, so the first exactly fills the field and the second overflows
  // it by one.
  const std::string fits = std::string(27, 'f') + ".sit", tooLong = std::string(28, 'l') + ".sit";
  dir.write("world/" + fits, old);
  dir.write("world/" + tooLong, old);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  gRace.loadWorldTracks();
  const std::string shown = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(gRace.trackCount, 1);
  EXPECT_EQ(gRace.findTrack(fits.c_str()), 0);
  EXPECT_NE(shown.find("Can't use track " + tooLong + ": File name too long"), std::string::npos) << shown;

  // Starts the custom track half with an empty list, so that the count and the index 0 checked
  // below belong to the lite level alone.
  gRace.trackCount = 0;
  const std::string liteFits = std::string(27, 'f') + ".lte", liteTooLong = std::string(28, 'l') + ".lte";
  writeBytes("customtracks/" + liteFits, liteLevel(1, 3000));
  writeBytes("customtracks/" + liteTooLong, liteLevel(1, 3000));
  char reason[kTrackReasonSize] = "";
  const std::string path = "customtracks\\" + liteTooLong;
  EXPECT_EQ(gRace.addCustomTrack(path.c_str(), -1, reason, sizeof reason), 0);
  EXPECT_EQ(reason, "Can't use track '" + path + "': File name too long");
  EXPECT_EQ(gRace.trackCount, 0);
  EXPECT_EQ(gRace.addCustomTrack(("customtracks\\" + liteFits).c_str(), -1, reason, sizeof reason), 1) << reason;
  EXPECT_EQ(gRace.findTrack(liteFits.c_str()), 0);
}

// The time, in seconds, that the checksum test moves by hand, which lets it cross the 60 second
// limit without waiting.
long gNow = 1000;
long scriptedNow() { return gNow; }

TEST_F(TrackFolder, ChecksumIsReusedWithinSixtySeconds) {
  // The level line alone is enough for this situation to be listed. The checksum also depends on
  // the level and terrain files written next, as changing one and removing the other shows.
  const std::string old = "sample.lvl\n";
  dir.write("world/sample.sit", old);
  dir.write("levels/sample.lvl", "level");
  dir.write("data/sample.raw", "terrain");
  gRace.loadWorldTracks();
  ASSERT_EQ(gRace.trackCount, 1);
  setTrackClock(scriptedNow);
  gNow = 1000;
  const int first = gRace.getTrackChecksum(0);
  EXPECT_NE(first, 0);
  // The terrain changes while the old checksum is still held, so an equal result at 1060 proves
  // reuse and not an equal computation. Exactly 60 seconds still counts as within the limit.
  dir.write("data/sample.raw", "terrain changed");
  gNow = 1060;
  EXPECT_EQ(gRace.getTrackChecksum(0), first) << "computed once within 60 s";
  // This is 121 seconds after the first computation and 61 after the reused call, so the value has
  // expired whichever of the two the limit is counted from.
  gNow = 1121;
  const int second = gRace.getTrackChecksum(0);
  EXPECT_NE(second, first) << "computed again after more than 60 s";
  std::filesystem::remove(dir.file("levels/sample.lvl"));
  // Another 79 seconds pass, so the missing file is noticed by a new computation. Before that, the
  // held value would still have been returned.
  gNow = 1200;
  EXPECT_EQ(gRace.getTrackChecksum(0), 0) << "a missing file";
}

TEST_F(TrackFolder, LiteLevelCacheLoadsOnceAndRefusesOversizedFiles) {
  writeBytes("customtracks/one.lte", liteLevel(1, 3000));
  gRace.liteLevelName[0] = 0;
  gRace.loadCurrentLiteLevelIntoMemory("one.lte");
  EXPECT_EQ(gRace.liteLevelSize, 3000);
  // With the file gone, a second read would fail, so the next call can succeed only from memory.
  // It also shows that the cached name is compared without regard to letter case.
  std::filesystem::remove(dir.file("customtracks/one.lte"));
  gRace.loadCurrentLiteLevelIntoMemory("ONE.LTE");  // cached: no read
  EXPECT_EXIT(gRace.loadCurrentLiteLevelIntoMemory("one.sit"), testing::ExitedWithCode(1), "is not a lite level");
  // The bytes are no lite level either, yet the message is about size, so the size limit is
  // applied before the contents are judged.
  writeBytes("customtracks/big.lte", std::vector<uint8_t>(100353, 1));
  EXPECT_EXIT(gRace.loadCurrentLiteLevelIntoMemory("big.lte"), testing::ExitedWithCode(1),
              "big.lte is too big! \\(max size is 100352 bytes\\)");
}

}  // namespace

#include "foundation/files/pod_manager.h"
#include "foundation/files/pod_writer.h"

namespace {

// Each custom track added tells the network game that the local settings
// changed, with or without a game: on a machine without one that rebuilds
// the offline player list, this machine's own connection first.
TEST_F(TrackFolder, AnAddedTrackTellsTheNetworkGameEvenWithoutAGame) {
  writeBytes("customtracks/one.lte", liteLevel(1, 3000));
  ASSERT_EQ(gNetGame.role, 0);
  ASSERT_EQ(gNetGame.state, 0);
  // These values differ from what a rebuild leaves, 1 connection with this machine at index 0, so
  // the change can be seen. They are set again before the refused add, which must leave them
  // untouched.
  gNetGame.connectionCount = 0;
  gNetGame.myConnection = -1;
  char reason[kTrackReasonSize] = "";
  ASSERT_EQ(gRace.addCustomTrack("customtracks\\one.lte", -1, reason, sizeof reason), 1) << reason;
  EXPECT_EQ(gNetGame.connectionCount, 1);
  EXPECT_EQ(gNetGame.myConnection, 0);
  // A refused track tells nothing.
  gNetGame.connectionCount = 0;
  gNetGame.myConnection = -1;
  // No two.lte was written, so this add fails at opening the file.
  EXPECT_EQ(gRace.addCustomTrack("customtracks\\two.lte", -1, reason, sizeof reason), 0);
  EXPECT_EQ(gNetGame.connectionCount, 0);
  EXPECT_EQ(gNetGame.myConnection, -1);
}

// When the pod cannot join the archive manager and the situation read
// instead is refused without a reason (a newer one lying loose), the reason
// is the track's with that empty reason; the mount failure is not shown.
TEST_F(TrackFolder, ATrackRefusedWithoutAReasonIsReportedWithItsEmptyReason) {
  std::string error;
  const std::string fill = dir.file("fill.pod");
  ASSERT_TRUE(writePodFile(fill.c_str(), SPodWriteOptions{}, {{"LEVELS\\FILL.LVL", {'l'}, 0}}, error)) << error;
  std::vector<std::string> mounted;
  // Mounts copies until the manager is full, counting from whatever was mounted already, so the
  // number of copies depends on the starting state. Their paths are kept so that exactly these are
  // dismounted later.
  for (int i = 0; gPod->count() < kMaxMountedPods; ++i) {
    const std::string copy = dir.file("fill" + std::to_string(i) + ".pod");
    std::filesystem::copy_file(fill, copy);
    ASSERT_EQ(gPod->mount(copy.c_str(), &error), 1) << error;
    mounted.push_back(copy);
  }
  const std::string sit = header(7, 2);
  // The same situation lies both loose in world and inside the pod. With no room for the pod, the
  // loose one is what gets read, and its version 7 is refused silently.
  dir.write("world/x.sit", sit);
  ASSERT_TRUE(writePodFile(dir.file("customtracks/x.pod").c_str(), SPodWriteOptions{},
                           {{"WORLD\\X.SIT", std::vector<uint8_t>(sit.begin(), sit.end()), 0}}, error))
      << error;
  char reason[kTrackReasonSize] = "";
  EXPECT_EQ(gRace.addCustomTrack("customtracks\\x.pod", -1, reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "Can't use track 'customtracks\\x.pod': ");
  EXPECT_EQ(gRace.trackCount, 0);
  // gPod is shared with the other tests, so the slots taken here are given back.
  for (const std::string& path : mounted) gPod->dismount(path.c_str());
}

TEST_F(TrackFolder, ACustomPodHoldingMoreThanItsLevelIsRefused) {
  const std::string sit = header(7, 2);
  struct Case {
    const char* why;
    std::vector<std::string> entries;
    const char* reason;
  } cases[] = {
      {"a truck file", {"WORLD\\X.SIT", "TRUCK\\SAMPLE.TRK"}, "TRUCK\\SAMPLE.TRK is not part of a level"},
      {"a script", {"WORLD\\X.SIT", "SCRIPTS\\START.TXT"}, "SCRIPTS\\START.TXT is not part of a level"},
      {"a file of the game's folder", {"WORLD\\X.SIT", "MSGLIST.TXT"}, "MSGLIST.TXT is not part of a level"},
      {"no situation", {"LEVELS\\X.LVL"}, "does not contain any .sit files in the world\\ directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<SPodSourceFile> files;
    // All entries get the same situation text as their bytes, even the truck and script files,
    // since the refusals turn on the names in the pod. Writing x.pod again replaces the previous
    // case's file.
    for (const std::string& e : c.entries) files.push_back({e, std::vector<uint8_t>(sit.begin(), sit.end()), 0});
    std::string error;
    ASSERT_TRUE(writePodFile(dir.file("customtracks/x.pod").c_str(), SPodWriteOptions{}, files, error)) << error;
    char reason[kTrackReasonSize] = "";
    EXPECT_EQ(gRace.addCustomTrack("customtracks\\x.pod", -1, reason, sizeof reason), 0);
    // Searches for the cause within the reason, as addCustomTrack puts the track's path before it.
    EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(gRace.trackCount, 0);
  }
}

}  // namespace
