#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

class HostPath : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("System/Stone.INI", "x");
    dir.write("Data/Levels/Track1.lvl", "y");
  }
  TempDir dir;
};

TEST_F(HostPath, TurnsBackslashesIntoSlashes) {
  EXPECT_EQ(plat::hostPath(".\\a\\b.txt"), "./a/b.txt");
  EXPECT_EQ(plat::hostPath("a\\\\b"), "a/b");
}

TEST_F(HostPath, FindsEveryComponentWhateverItsCase) {
  struct Case {
    const char* asked;
    const char* found;
  } cases[] = {
      {"\\system\\stone.ini", "/System/Stone.INI"},
      {"\\SYSTEM\\STONE.INI", "/System/Stone.INI"},
      {"\\data\\LEVELS\\track1.LVL", "/Data/Levels/Track1.lvl"},
      {"\\System\\Stone.INI", "/System/Stone.INI"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::hostPath((dir.path() + c.asked).c_str()), dir.path() + c.found) << c.asked;
  }
}

TEST_F(HostPath, KeepsMissingComponentsAsWrittenForCreation) {
  EXPECT_EQ(plat::hostPath((dir.path() + "\\system\\New.ini").c_str()), dir.path() + "/System/New.ini");
  EXPECT_EQ(plat::hostPath((dir.path() + "\\NewDir\\Sub\\f.txt").c_str()), dir.path() + "/NewDir/Sub/f.txt");
}

TEST_F(HostPath, WorksRelativeToTheWorkingFolder) {
  ScopedCurrentFolder cwd(dir.path());
  EXPECT_EQ(plat::hostPath(".\\system\\stone.ini"), "./System/Stone.INI");
  EXPECT_EQ(plat::hostPath("DATA\\levels"), "Data/Levels");
  FILE* f = plat::openFile("system\\STONE.ini", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
}

TEST(Wildcards, MatchWholeNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool ignoreCase;
    bool match;
  } cases[] = {
      {"*.tga", "a.TGA", true, true}, {"*.tga", "a.TGA", false, false}, {"a?c", "abc", false, true},
      {"a?c", "ac", false, false},    {"*", "", false, true},           {"*x*y", "axbxy", false, true},
      {"*.*", "noext", false, false}, {"tr*.lvl", "track.lvl", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::wildcardMatchName(c.pattern, c.name, c.ignoreCase), c.match) << c.pattern << " " << c.name;
}

TEST_F(HostPath, ListsAFolderCaseBlindAndSorted) {
  dir.write("Data/b.TXT", "");
  dir.write("Data/a.txt", "");
  dir.write("Data/c.dat", "");
  std::vector<plat::FolderEntry> entries;
  ASSERT_TRUE(plat::listFolder((dir.path() + "\\DATA\\*.txt").c_str(), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "a.txt");
  EXPECT_EQ(entries[1].name, "b.TXT");
  ASSERT_TRUE(plat::listFolder((dir.path() + "\\data\\*.*").c_str(), entries));
  EXPECT_EQ(entries.size(), 4u);  // Levels, a.txt, b.TXT, c.dat
}

// An install's folder of many files, last changed an hour ago as an
// installed game's folders are: the case-blind look-up reads it once for
// every file it finds there, and reads it again after any change.
class FolderListings : public ::testing::Test {
 protected:
  FolderListings() : cwd(dir.path()) {
    for (int i = 0; i < kFiles; ++i) dir.write("Art/Tex" + std::to_string(i) + ".TGA", "t");
    age("Art");
    age(".");
  }
  // Sets a folder's last change an hour back.
  void age(const std::string& folder) {
    std::filesystem::last_write_time(dir.file(folder), std::filesystem::file_time_type::clock::now() -
                                                           std::chrono::hours(1));
  }
  static constexpr int kFiles = 300;
  TempDir dir;
  ScopedCurrentFolder cwd;
};

TEST_F(FolderListings, EachFolderIsReadOnceForEveryFileInIt) {
  const uint64_t before = plat::folderReadCount();
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "tex" + std::to_string(i) + ".tga";
      ASSERT_EQ(plat::hostPath(("art\\" + name).c_str()), "Art/Tex" + std::to_string(i) + ".TGA");
    }
  EXPECT_EQ(plat::hostPath("art\\missing.tga"), "Art/missing.tga");
  EXPECT_LE(plat::folderReadCount() - before, 2u) << "the working folder and Art, once each";
}

// Every change through the layer is seen at the next look-up, even when the
// folder's last-change time reads as before (a change in the same tick of
// the file system's clock).
TEST_F(FolderListings, ChangesThroughTheLayerAreSeenAtOnce) {
  const auto changed = std::filesystem::last_write_time(dir.file("Art"));
  auto sameTick = [&] { std::filesystem::last_write_time(dir.file("Art"), changed); };
  ASSERT_EQ(plat::hostPath("art\\new.tga"), "Art/new.tga");

  FILE* f = plat::openFile("Art\\New.TGA", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  sameTick();
  EXPECT_EQ(plat::hostPath("art\\new.tga"), "Art/New.TGA") << "created";

  ASSERT_TRUE(plat::renameFile("art\\new.tga", "art\\Renamed.TGA"));
  sameTick();
  EXPECT_EQ(plat::hostPath("art\\new.tga"), "Art/new.tga") << "renamed away";
  EXPECT_EQ(plat::hostPath("art\\renamed.tga"), "Art/Renamed.TGA") << "renamed to";

  ASSERT_TRUE(plat::removeFile("art\\renamed.tga"));
  sameTick();
  EXPECT_EQ(plat::hostPath("art\\renamed.tga"), "Art/renamed.tga") << "removed";

  ASSERT_TRUE(plat::makeFolder("art\\Sub"));
  sameTick();
  EXPECT_EQ(plat::hostPath("art\\sub\\x.tga"), "Art/Sub/x.tga") << "a folder made";
  ASSERT_TRUE(plat::makeFolder("art\\Named\\"));
  sameTick();
  EXPECT_EQ(plat::hostPath("art\\named\\x.tga"), "Art/Named/x.tga") << "a folder made, named with its '\\'";

  // A rename into another folder: the listing of the folder it goes to is
  // read again as well as that of the folder it leaves.
  dir.write("Other/Kept.TGA", "k");
  age("Other");
  const auto otherChanged = std::filesystem::last_write_time(dir.file("Other"));
  EXPECT_EQ(plat::hostPath("other\\moved.tga"), "Other/moved.tga");
  f = plat::openFile("Art\\Moved.TGA", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  sameTick();
  ASSERT_TRUE(plat::renameFile("art\\moved.tga", "other\\Moved.TGA"));
  sameTick();
  std::filesystem::last_write_time(dir.file("Other"), otherChanged);
  EXPECT_EQ(plat::hostPath("other\\moved.tga"), "Other/Moved.TGA") << "renamed into another folder";
  EXPECT_EQ(plat::hostPath("art\\moved.tga"), "Art/moved.tga") << "gone from the first";

  // Opened for reading, a file changes nothing; appending may create it.
  f = plat::openFile("art\\Appended.TGA", "ab");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  sameTick();
  EXPECT_EQ(plat::hostPath("art\\appended.tga"), "Art/Appended.TGA") << "appended";
}

// Changes made beside the layer (another program, or a plain file write) are
// seen by the folder's last-change time, and a folder read in the same second
// as its last change is read again, as a change in the same tick would not show.
TEST_F(FolderListings, ChangesBesideTheLayerAreSeen) {
  ASSERT_EQ(plat::hostPath("art\\outside.tga"), "Art/outside.tga");
  std::ofstream(dir.file("Art/OUTSIDE.tga")) << "o";
  EXPECT_EQ(plat::hostPath("art\\outside.tga"), "Art/OUTSIDE.tga");

  // Read just after its change, then changed again within the same tick.
  dir.write("Fresh/a.txt", "a");
  const auto changed = std::filesystem::last_write_time(dir.file("Fresh"));
  ASSERT_EQ(plat::hostPath("fresh\\B.txt"), "Fresh/B.txt");
  dir.write("Fresh/b.TXT", "b");
  std::filesystem::last_write_time(dir.file("Fresh"), changed);
  EXPECT_EQ(plat::hostPath("fresh\\B.txt"), "Fresh/b.TXT");

  // Another working folder is another folder, whatever its name.
  TempDir other;
  other.write("Art/Other.TGA", "o");
  std::filesystem::last_write_time(other.file("Art"), std::filesystem::last_write_time(dir.file("Art")));
  ScopedCurrentFolder there(other.path());
  EXPECT_EQ(plat::hostPath("art\\other.tga"), "Art/Other.TGA");
  EXPECT_EQ(plat::hostPath("art\\tex1.tga"), "Art/tex1.tga");
}

TEST(AbsolutePath, FoldsDotsWithoutTouchingTheDisk) {
  std::string out;
  ASSERT_TRUE(plat::absolutePath("/a/b/../c/./d", out));
  EXPECT_EQ(out, "/a/c/d");
}

TEST(Libraries, LoadOnlyByAbsolutePath) {
  EXPECT_EQ(plat::loadLibrary("libc.so.6"), nullptr);
  EXPECT_EQ(plat::loadLibrary("./libc.so.6"), nullptr);
  EXPECT_EQ(plat::loadLibrary(nullptr), nullptr);
}

TEST(Mutexes, AreRecursiveAndTimed) {
  void* m = plat::createMutex();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(plat::isMutex(m));
  EXPECT_TRUE(plat::lockMutex(m));
  EXPECT_TRUE(plat::lockMutexFor(m, 0));  // the owner may lock again
  EXPECT_TRUE(plat::unlockMutex(m));
  EXPECT_TRUE(plat::unlockMutex(m));
  plat::closeMutex(m);
}

}  // namespace
