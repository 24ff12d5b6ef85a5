#include <gtest/gtest.h>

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
