/*
 * Exercises file look-up and the path helpers, largely on real files in a temporary current
 * folder. getFileInfo asks the registered hooks in order until one returns 1 and says where the
 * bytes lie, or asks the disk when no hook is registered; the reading calls then open that
 * stretch. Hooks and the path-join routine are process-wide, so tests have to take them back.
 * Later parts cover splitting and joining paths, path lists, folders, the file finder, copying and
 * wildcards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A stand-in for the archive manager's hook: one archive file on disk that
// holds named stretches of bytes.
struct SFakeEntry {
  // Compared byte for byte with the name asked for, so it needs backslashes and the exact case.
  std::string name;
  int32_t offset;
  int32_t size;
};
std::string gFakeArchive;
std::vector<SFakeEntry> gFakeEntries;

// Fills in where the entry lies inside the archive and returns 1, or returns 0 so that the next
// hook is asked. The two times differ here, while a record from the disk has both the same.
int fakeArchiveHook(SFileInfo* info) {
  for (const SFakeEntry& e : gFakeEntries) {
    if (e.name == info->name) {
      std::snprintf(info->physicalPath, sizeof info->physicalPath, "%s", gFakeArchive.c_str());
      info->offset = e.offset;
      info->size = e.size;
      info->inArchive = 1;
      info->time = 1000;
      info->secondTime = 2000;
      return 1;
    }
  }
  return 0;
}

// Records the order in which the hooks are called. Each recorder returns 0, so the search goes on
// to the next one.
std::vector<int> gHookCalls;
int recordingHookA(SFileInfo*) { gHookCalls.push_back(1); return 0; }
int recordingHookB(SFileInfo*) { gHookCalls.push_back(2); return 0; }
int recordingHookC(SFileInfo*) { gHookCalls.push_back(3); return 0; }

// Needs the limit because a C stream opened on an archive entry does not stop at the entry's end:
// it would run on into the bytes that follow.
std::string readAll(FILE* f, size_t limit) {
  std::string s(limit, '\0');
  size_t n = std::fread(s.data(), 1, limit, f);
  s.resize(n);
  return s;
}

// Runs each test in a fresh folder and unregisters the hooks it added.
class FileLayer : public ::testing::Test {
 protected:
  FileLayer() : mFolder(mTemp.path()) {}
  ~FileLayer() override {
    for (GetFileInfoHook h : mHooks) removeGetFileInfoHook(h);
    gFakeEntries.clear();
    gHookCalls.clear();
  }
  // Tests register through this helper so that the destructor can unregister; a hook added
  // directly would stay for the tests that follow.
  void addHook(GetFileInfoHook h) {
    addGetFileInfoHook(h);
    mHooks.push_back(h);
  }
  // An archive file "pods/fake.pod" with a header before the entry's bytes
  // and more bytes after it.
  void makeArchive(const std::string& name, const std::string& payload) {
    // The 5000 bytes must match the offset recorded below. A wrong offset shows up as "H" in the
    // result, and reading past the entry as "T". Each call writes the archive anew while
    // gFakeEntries grows, so an entry from an earlier call would point into the new file.
    std::string header(5000, 'H');
    mTemp.write("pods/fake.pod", header + payload + std::string(3000, 'T'));
    gFakeArchive = mTemp.file("pods/fake.pod");
    gFakeEntries.push_back({name, 5000, static_cast<int32_t>(payload.size())});
  }

  TempDir mTemp;
  ScopedCurrentFolder mFolder;
  std::vector<GetFileInfoHook> mHooks;
};

TEST_F(FileLayer, FindsDiskFilesWhateverTheCaseOfTheirFolders) {
  mTemp.write("Data/Levels/Track1.LVL", "twelve bytes");
  for (const char* asked : {".\\data\\levels\\track1.lvl", "DATA\\LEVELS\\TRACK1.LVL",
                            "Data\\Levels\\Track1.LVL", "data/levels/Track1.lvl"}) {
    SCOPED_TRACE(asked);
    SFileInfo info;
    std::snprintf(info.name, sizeof info.name, "%s", asked);
    ASSERT_EQ(getFileInfo(&info), 1);
    EXPECT_EQ(info.size, 12);
    EXPECT_EQ(info.offset, 0);
    EXPECT_EQ(info.inArchive, 0);
    EXPECT_EQ(info.time, info.secondTime);
    EXPECT_EQ(info.physicalPath[0], '/') << "the physical path is absolute";
    std::vector<uint8_t> bytes;
    // A null folder means that the name is a whole path of its own.
    ASSERT_TRUE(readWholeFile(nullptr, asked, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "twelve bytes");
  }
  EXPECT_EQ(getFileSize("DATA\\levels", "TRACK1.lvl"), 12);
}

TEST_F(FileLayer, DiskLookupRefusesWhatIsNoFile) {
  mTemp.write("folder/inside.txt", "x");
  SFileInfo info;
  EXPECT_EQ(getDiskFileInfo(&info), 0) << "empty name";
  EXPECT_EQ(getDiskFileInfo(nullptr), 0);
  std::snprintf(info.name, sizeof info.name, "missing.txt");
  EXPECT_EQ(getDiskFileInfo(&info), 0);
  std::snprintf(info.name, sizeof info.name, "folder");
  EXPECT_EQ(getDiskFileInfo(&info), 0) << "a folder is not a file";
  // A missing file has size -1 but time 0, so it is the size that tells it from an empty file.
  EXPECT_EQ(getFileSize("folder", "nothing.txt"), -1);
  EXPECT_EQ(getFileTime("folder", "nothing.txt"), 0);
  EXPECT_EQ(openFile("folder", "nothing.txt", "rb"), nullptr);
  // Starts filled, to show that a failed read empties the vector.
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_FALSE(readWholeFile("folder", "nothing.txt", bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(FileLayer, ArchiveHookFirstReadsTheArchivedCopy) {
  mTemp.write("data/shared.txt", "from the disk");
  makeArchive("data\\shared.txt", "from the archive");
  // The order of registration is the order of asking, so the archive's copy hides the one on disk.
  addHook(fakeArchiveHook);
  addHook(getDiskFileInfo);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readWholeFile("data", "shared.txt", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from the archive");
  EXPECT_EQ(getFileSize("data", "shared.txt"), 16);

  // A C stream opened for reading stands at the entry's data.
  FILE* f = openFile("data", "shared.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readAll(f, 16), "from the archive");
  std::fclose(f);

  // An input stream sees the entry alone: its size, and the end after it
  // although the archive goes on.
  CInStreamFile in;
  ASSERT_EQ(in.openInDir("data", "shared.txt", true), 1);
  EXPECT_EQ(in.size(), 16);
  // Zero-filled, so the 16 bytes read end as a C string. The read asks for 64 and gets only what
  // the entry holds; once at the end, read returns kStreamEnd and not 0.
  char buffer[64] = {};
  EXPECT_EQ(in.read(buffer, sizeof buffer), 16);
  EXPECT_STREQ(buffer, "from the archive");
  EXPECT_EQ(in.getChar(), kStreamEnd);
  EXPECT_EQ(in.read(buffer, 1), kStreamEnd);

  // Files only on disk are still found after the archive.
  mTemp.write("data/only.txt", "disk only");
  EXPECT_EQ(getFileSize("data", "only.txt"), 9);
}

TEST_F(FileLayer, DiskHookFirstReadsTheLooseCopy) {
  mTemp.write("data/shared.txt", "from the disk");
  makeArchive("data\\shared.txt", "from the archive");
  addHook(getDiskFileInfo);
  addHook(fakeArchiveHook);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readWholeFile("data", "shared.txt", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from the disk");

  // With the loose copy gone the archive answers.
  ASSERT_TRUE(deleteFile("data\\shared.txt"));
  ASSERT_TRUE(readWholeFile("data", "shared.txt", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from the archive");
}

TEST_F(FileLayer, RemovingTheFirstOfThreeHooksKeepsTheOrderOfTheOthers) {
  addHook(recordingHookA);
  addHook(recordingHookB);
  addHook(recordingHookC);
  removeGetFileInfoHook(recordingHookA);
  removeGetFileInfoHook(fakeArchiveHook);  // unknown: nothing changes
  SFileInfo info;
  std::snprintf(info.name, sizeof info.name, "anything");
  EXPECT_EQ(getFileInfo(&info), 0);
  // The outer parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // in the braces.
  EXPECT_EQ(gHookCalls, (std::vector<int>{2, 3}));
}

TEST_F(FileLayer, WithNoHooksTheDiskIsAsked) {
  mTemp.write("plain.txt", "abc");
  EXPECT_EQ(getFileSize(nullptr, "plain.txt"), 3);
  EXPECT_EQ(getFileSize("", "plain.txt"), 3);
}

using FileLayerDeathTest = FileLayer;

TEST_F(FileLayerDeathTest, ASixthHookIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Registers directly and not through addHook, because this happens in the child process; the
  // parent has nothing to unregister.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 6; ++i) addGetFileInfoHook(recordingHookA);
      },
      ::testing::ExitedWithCode(1), "addGetFileInfoHook - too many!");
}

TEST_F(FileLayer, FiveHooksAreAllowed) {
  // The same hook may be registered more than once and is then called once for each registration,
  // so five calls are recorded.
  for (int i = 0; i < 5; ++i) addHook(recordingHookA);
  SFileInfo info;
  std::snprintf(info.name, sizeof info.name, "x");
  getFileInfo(&info);
  EXPECT_EQ(gHookCalls.size(), 5u);
}

TEST_F(FileLayer, OpeningForWritingCreatesTheMissingFolders) {
  FILE* f = openFile("saves\\Profiles\\deep", "player.txt", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("hello", f);
  std::fclose(f);
  EXPECT_EQ(mTemp.read("saves/Profiles/deep/player.txt"), "hello");

  // Existing folders are reused whatever the case they are named in.
  f = openFile("SAVES\\profiles\\DEEP", "second.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(mTemp.file("saves/Profiles/deep/second.txt")));

}

TEST_F(FileLayer, AppendingOpensOnlyAFileTheLookUpKnows) {
  // Only "w" modes create: an append to an unknown file finds nothing and
  // makes no folder.
  for (const char* mode : {"a", "ab", "AB", "a+", "at"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(openFile("logs", "run.log", mode), nullptr);
    EXPECT_FALSE(fs::exists(mTemp.file("logs")));
  }

  // A known loose file is appended to.
  mTemp.write("logs/run.log", "first\n");
  FILE* f = openFile("LOGS", "run.log", "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("second\n", f);
  std::fclose(f);
  EXPECT_EQ(mTemp.read("logs/run.log"), "first\nsecond\n");

  // Through the hooks: with the disk hook first the loose copy is found.
  makeArchive("data\\shared.txt", "from the archive");
  mTemp.write("data/shared.txt", "loose");
  addHook(getDiskFileInfo);
  addHook(fakeArchiveHook);
  f = openFile("data", "shared.txt", "a");
  ASSERT_NE(f, nullptr);
  std::fputs("+", f);
  std::fclose(f);
  EXPECT_EQ(mTemp.read("data/shared.txt"), "loose+");
}

TEST_F(FileLayer, AnArchivedFileIsNeverOpenedForChanging) {
  makeArchive("data\\shared.txt", "from the archive");
  const std::string archive = mTemp.read("pods/fake.pod");
  addHook(fakeArchiveHook);
  for (const char* mode : {"a", "ab", "r+", "rb+", "a+b"}) {
    SCOPED_TRACE(mode);
    FILE* f = openFile("data", "shared.txt", mode);
    EXPECT_EQ(f, nullptr) << "its bytes belong to the archive";
    // Runs only if the check above has failed; the write then shows in the comparison of the
    // archive below.
    if (f) {
      std::fputs("damage", f);
      std::fclose(f);
    }
  }
  EXPECT_EQ(mTemp.read("pods/fake.pod"), archive);
  EXPECT_FALSE(fs::exists(mTemp.file("data/shared.txt")));
  FILE* f = openFile("data", "shared.txt", "rb");
  ASSERT_NE(f, nullptr) << "reading it still works";
  EXPECT_EQ(readAll(f, 16), "from the archive");
  std::fclose(f);
}

TEST_F(FileLayer, WritersGoToTheDiskEvenWhenAnArchiveHoldsTheName) {
  makeArchive("data\\shared.txt", "from the archive");
  addHook(fakeArchiveHook);
  // A "w" mode does not follow the hook's answer: the loose file is made and the entry's bytes
  // stay as they were.
  FILE* f = openFile("data", "shared.txt", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(mTemp.read("data/shared.txt"), "new");
  EXPECT_EQ(mTemp.read("pods/fake.pod").substr(5000, 16), "from the archive");
}

TEST_F(FileLayer, APathTooLongToJoinFindsNothingRatherThanAnotherFile) {
  // Cut to 255 characters, "<folder>\\abcdXYZ" would name "<folder>\\abcd".
  std::string folder(250, 'f');
  makeArchive(folder + "\\abcd", "archived");
  addHook(fakeArchiveHook);
  mTemp.write(folder + "/abcd", "on disk");
  // 250 + 1 + 4 = 255 characters is the longest path that fits. The size 8 belongs to "archived",
  // so the hook answered and not the disk, whose file has 7 bytes. With "abcdXYZ" the path would
  // need 258.
  EXPECT_EQ(getFileSize(folder.c_str(), "abcd"), 8);
  EXPECT_EQ(getFileSize(folder.c_str(), "abcdXYZ"), -1);
  EXPECT_EQ(openFile(folder.c_str(), "abcdXYZ", "rb"), nullptr);
  CInStreamFile in;
  EXPECT_EQ(in.openInDir(folder.c_str(), "abcdXYZ", true), 0);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(readWholeFile(folder.c_str(), "abcdXYZ", bytes));

  EXPECT_EQ(openFile(folder.c_str(), "abcdXYZ", "wb"), nullptr);
  COutStreamFile out;
  EXPECT_FALSE(out.openInDir(folder.c_str(), "abcdXYZ", "wb"));
  EXPECT_EQ(mTemp.read(folder + "/abcd"), "on disk") << "not overwritten";

  char joined[kMaxPathLength];
  EXPECT_FALSE(joinPathFits(joined, folder.c_str(), "abcdXYZ"));
  // A path that does not fit leaves an empty string, not a cut one; joinPath, by contrast, cuts.
  EXPECT_STREQ(joined, "");
  EXPECT_TRUE(joinPathFits(joined, folder.c_str(), "abcd"));
}

TEST_F(FileLayer, JoinPathUsesTheCurrentRoutine) {
  char out[16];
  joinPath(out, "data", "file.txt");
  EXPECT_STREQ(out, "data\\file.txt");
  joinPath(out, nullptr, "file.txt");
  EXPECT_STREQ(out, "file.txt");
  joinPath(out, "", "file.txt");
  EXPECT_STREQ(out, "file.txt");
  joinPath(out, "a-long-folder-name", "file.txt");
  EXPECT_EQ(std::strlen(out), 15u) << "cut to the buffer";

  setPathJoinHook([](char* o, size_t size, const char* folder, const char* name) {
    std::snprintf(o, size, "%s/%s", folder ? folder : "", name);
  });
  joinPath(out, "a", "b");
  EXPECT_STREQ(out, "a/b");
  // Null brings the default routine back; without this call the "/" form would remain in force for
  // later tests.
  setPathJoinHook(nullptr);
  joinPath(out, "a", "b");
  EXPECT_STREQ(out, "a\\b");
}

TEST(FilePaths, SplitPathGivesTheCLibraryParts) {
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* ext;
  };
  // The drive keeps its colon, the folder its last separator and the extension its dot, so the
  // four parts put together give the path again. Only the last dot of the name counts:
  // "file.tar.gz" splits into "file.tar" and ".gz", and dots in folder names are passed over.
  const Case cases[] = {
      {"c:\\data\\track.lvl", "c:", "\\data\\", "track", ".lvl"},
      {"data/sub/file.tar.gz", "", "data/sub/", "file.tar", ".gz"},
      {"name", "", "", "name", ""},
      {".\\system\\stone.ini", "", ".\\system\\", "stone", ".ini"},
      {"d:noslash.txt", "d:", "", "noslash", ".txt"},
      {"folder.with.dots\\plain", "", "folder.with.dots\\", "plain", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string drive, folder, name, ext;
    splitPath(c.path, &drive, &folder, &name, &ext);
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ext, c.ext);
  }
  splitPath("c:\\x\\y.z", nullptr, nullptr, nullptr, nullptr);  // every output optional
}

TEST(FilePaths, MakePathAndExtensions) {
  char out[64];
  // makePath adds the colon, separator or dot that a part lacks and does not double one that is
  // there: "c" becomes "c:" and "data\" stays. Null and empty parts are left out.
  makePath(out, "c", "\\data", "track", "lvl");
  EXPECT_STREQ(out, "c:\\data\\track.lvl");
  makePath(out, "", "data\\", "track", ".lvl");
  EXPECT_STREQ(out, "data\\track.lvl");
  makePath(out, nullptr, nullptr, "track", nullptr);
  EXPECT_STREQ(out, "track");

  // changeExtension works in the array itself. The dot in "folder.v2" comes before the separator
  // and so starts no extension.
  char path[32] = "folder.v2\\image.tga";
  changeExtension(path, "bmp");
  EXPECT_STREQ(path, "folder.v2\\image.bmp");
  changeExtension(path, ".pcx");
  EXPECT_STREQ(path, "folder.v2\\image.pcx");
  changeExtension(path, nullptr);
  EXPECT_STREQ(path, "folder.v2\\image");
  removeExtension(path);
  EXPECT_STREQ(path, "folder.v2\\image") << "no extension: the folder's dot stays";
  char tight[8] = "abc.d";
  changeExtension(tight, "longext");
  EXPECT_STREQ(tight, "abc.lon") << "cut to the buffer";

  EXPECT_EQ(compareExtensions(".TGA", "tga"), 0);
  EXPECT_EQ(compareExtensions("tga", ".Tga"), 0);
  EXPECT_NE(compareExtensions("tga", "tif"), 0);
  EXPECT_NE(compareExtensions("..tga", "tga"), 0) << "only one dot is ignored";

  std::string drive, folder;
  getFolderOfPath("c:\\data\\file.txt", &drive, &folder);
  EXPECT_EQ(drive, "c:");
  EXPECT_EQ(folder, "\\data\\");
  // folder still holds "\data\" from the call before, so the empty result shows that the output is
  // overwritten.
  getFolderOfPath("file.txt", &drive, &folder);
  EXPECT_EQ(folder, "");
}

TEST(FilePaths, ResolvePathAgainstABase) {
  struct Case {
    const char* base;
    const char* path;
    const char* expected;
  };
  // The base gives up its last part and lends the rest: "sub\*.dat" goes behind "c:\data\". A path
  // that starts with one backslash takes only the drive, and one with its own drive or a leading
  // double backslash ignores the base.
  const Case cases[] = {
      {"c:\\data\\*.*", "*.dat", "c:\\data\\*.dat"},
      {"c:\\data\\*.*", "sub\\*.dat", "c:\\data\\sub\\*.dat"},
      {"c:\\data\\*.*", "\\other\\*.dat", "c:\\other\\*.dat"},
      {"c:\\data\\*.*", "d:\\x\\*.txt", "d:\\x\\*.txt"},
      {"c:\\data\\*.*", "\\\\server\\share\\a.txt", "\\\\server\\share\\a.txt"},
      {"", "plain.txt", "plain.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char out[kMaxPathLength];
    resolvePath(c.base, c.path, out);
    EXPECT_STREQ(out, c.expected);
  }
}

TEST(FilePaths, PathListItemsResolveWithinTheirGroup) {
  // A comma keeps an item in the group of the one before, so "*.dat" takes its folder from
  // "c:\data\*.*". Blanks around items are trimmed, and the empty items after ";;" are neither
  // returned nor counted, which leaves three.
  const char* list = " c:\\data\\*.* , *.dat ;d:\\other\\*.txt;; ";
  char out[kMaxPathLength];
  ASSERT_TRUE(getPathListItem(list, 0, out));
  EXPECT_STREQ(out, "c:\\data\\*.*");
  ASSERT_TRUE(getPathListItem(list, 1, out));
  EXPECT_STREQ(out, "c:\\data\\*.dat");
  ASSERT_TRUE(getPathListItem(list, 2, out));
  EXPECT_STREQ(out, "d:\\other\\*.txt");
  EXPECT_FALSE(getPathListItem(list, 3, out));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(countPathListItems(list), 3);

  ASSERT_TRUE(getPathListItem("c:\\data\\*.*,\\other\\*.x", 1, out));
  EXPECT_STREQ(out, "c:\\other\\*.x");

  // A semicolon starts a new group: its relative item has no base folder.
  ASSERT_TRUE(getPathListItem("c:\\data\\*.*;*.dat", 1, out));
  EXPECT_STREQ(out, "*.dat");
}

TEST(FilePaths, NextPathListItemReportsItsSeparator) {
  char item[8];
  char separator = 'x';
  const char* p = nextPathListItem("  a b ;c,", item, sizeof item, &separator);
  EXPECT_STREQ(item, "a b");
  EXPECT_EQ(separator, ';');
  p = nextPathListItem(p, item, sizeof item, &separator);
  EXPECT_STREQ(item, "c");
  EXPECT_EQ(separator, ',');
  // The comma after "c" still promises another item, so the walk goes on; the next call gives an
  // empty item, separator 0 and a null pointer to say that the text is used up.
  ASSERT_NE(p, nullptr);
  p = nextPathListItem(p, item, sizeof item, &separator);
  EXPECT_STREQ(item, "");
  EXPECT_EQ(separator, 0);
  EXPECT_EQ(p, nullptr);
  nextPathListItem("a-very-long-item", item, sizeof item, nullptr);
  EXPECT_STREQ(item, "a-very-") << "cut to the buffer";
}

TEST_F(FileLayer, MakeFullPathAndFolders) {
  char out[kMaxPathLength];
  ASSERT_TRUE(makeFullPath(out, "sub\\file.txt"));
  // canonical() resolves symbolic links in the temporary path, as the current folder may be
  // reported in its resolved form.
  EXPECT_EQ(std::string(out), fs::canonical(mTemp.path()).string() + "/sub/file.txt");

  std::string longPath(300, 'a');
  // The cut text stays in the buffer, so callers have to look at the result before using the path.
  EXPECT_FALSE(makeFullPath(out, longPath.c_str()));
  EXPECT_EQ(std::strlen(out), 255u);

  EXPECT_TRUE(createFolders("one\\two\\three"));
  EXPECT_TRUE(fs::is_directory(mTemp.file("one/two/three")));
  EXPECT_FALSE(createFolders("one\\two\\three")) << "the last folder exists already";
  EXPECT_TRUE(createFolders("ONE\\TWO\\four"));
  EXPECT_TRUE(fs::is_directory(mTemp.file("one/two/four")));
}

TEST_F(FileLayer, FileFinderWalksThePatternList) {
  mTemp.write("Replay/a.rpl", "1");
  mTemp.write("Replay/B.RPL", "22");
  mTemp.write("Replay/c.txt", "333");
  mTemp.write("hotlap/lap.hot", "4444");
  fs::create_directories(mTemp.file("Replay/folder.rpl"));

  CFileFinder finder;
  std::vector<std::string> names;
  std::set<std::string> folders;
  // find starts the search and gives the first match; open moves on through the matches and then
  // to the next pattern. The middle pattern matches nothing and is passed over without ending the
  // search.
  for (bool more = finder.find("replay\\*.rpl; nothing\\*.x ;hotlap\\*.hot"); more;
       more = finder.open()) {
    names.push_back(finder.name);
    if (finder.attributes & CFileFinder::kFolder) folders.insert(finder.name);
    // Every file carries the archive attribute; a folder does not.
    EXPECT_EQ((finder.attributes & CFileFinder::kArchive) != 0,
              (finder.attributes & CFileFinder::kFolder) == 0)
        << finder.name;
    if (std::string(finder.name) == "lap.hot") {
      EXPECT_EQ(finder.size, 4);
    }
    EXPECT_GT(finder.time, 0);
  }
  // Within a pattern the names come sorted with capitals first, so "B.RPL" precedes "a.rpl"; the
  // patterns keep the order of the list. "c.txt" matches none of them.
  EXPECT_EQ(names, (std::vector<std::string>{"B.RPL", "a.rpl", "folder.rpl", "lap.hot"}));
  EXPECT_EQ(folders, (std::set<std::string>{"folder.rpl"}));
  EXPECT_EQ(finder.itemIndex, -1) << "an exhausted search is closed";

  EXPECT_FALSE(finder.find("nowhere\\*.*"));
}

TEST_F(FileLayerDeathTest, FileFinderStepWithoutASearchIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CFileFinder finder;
  EXPECT_EXIT(finder.open(), ::testing::ExitedWithCode(1),
              "CFileFinder::open - search not opened!");
}

TEST_F(FileLayer, CopyingKeepsTheTimeAndReportsFailures) {
  mTemp.write("source.bin", std::string(300000, 'q'));
  // A time far in the past shows that the copy takes over the source's time and not the moment of
  // copying.
  ASSERT_TRUE(setFileTime("source.bin", 1000000000));
  std::string error = "stale";
  EXPECT_EQ(copyFileIfExists("source.bin", "copy.bin", &error), 1);
  EXPECT_EQ(error, "");
  EXPECT_EQ(mTemp.read("copy.bin"), std::string(300000, 'q'));
  plat::FileStat st;
  ASSERT_TRUE(plat::statFile("copy.bin", st));
  EXPECT_EQ(st.mtime, 1000000000);

  // The results tell the outcomes apart: 1 copied, 2 already up to date, -1 source not found or
  // opened, -2 target not created, -3 source not read whole.
  EXPECT_EQ(updateFile("source.bin", "copy.bin", &error), 2) << "already up to date";
  mTemp.write("copy.bin", "different");
  EXPECT_EQ(updateFile("source.bin", "copy.bin", &error), 1);
  EXPECT_EQ(mTemp.read("copy.bin").size(), 300000u);

  EXPECT_EQ(copyFileIfExists("absent.bin", "x.bin", &error), -1);
  EXPECT_EQ(error, "absent.bin does not exist");
  EXPECT_EQ(updateFile("absent.bin", "x.bin", nullptr), -1);

  EXPECT_EQ(copyFileIfExists("source.bin", "no\\such\\folder\\x.bin", &error), -2);
  EXPECT_EQ(error, "Error creating no\\such\\folder\\x.bin");

  // A record longer than its file cannot be read whole: the copy is removed.
  SFileInfo info;
  std::snprintf(info.name, sizeof info.name, "source.bin");
  ASSERT_EQ(getDiskFileInfo(&info), 1);
  // The record now asks for 300010 bytes from a file of 300000.
  info.size += 10;
  EXPECT_EQ(copyFile(&info, "short.bin", &error), -3);
  EXPECT_EQ(error, "Error reading source.bin");
  EXPECT_FALSE(fs::exists(mTemp.file("short.bin")));
}

TEST_F(FileLayer, CopyingOpensTheRecordsNameNotItsPhysicalFile) {
  // The record's physical file and offset point into an archive; the copy
  // reads the file the record names, the record's size of it.
  makeArchive("data\\inside.txt", "archived bytes");
  addHook(fakeArchiveHook);
  SFileInfo info;
  std::snprintf(info.name, sizeof info.name, "data\\inside.txt");
  ASSERT_EQ(getFileInfo(&info), 1);
  ASSERT_EQ(info.inArchive, 1);
  std::string error;
  EXPECT_EQ(copyFile(&info, "out.txt", &error), -1) << "no such file on disk";
  EXPECT_EQ(error, "Error opening data\\inside.txt");
  EXPECT_FALSE(fs::exists(mTemp.file("out.txt")));

  // The record still says offset 5000 and size 14. The copy uses the size but not the offset, and
  // it finds the file although its name differs in case.
  mTemp.write("Data/Inside.TXT", "loose bytes of the named file");
  EXPECT_EQ(copyFile(&info, "out.txt", &error), 1);
  EXPECT_EQ(mTemp.read("out.txt"), "loose bytes of") << "14 bytes, from the start";
}

TEST(Wildcard, PatternsMatchWholeNamesWithOptionalCaseFolding) {
  struct SCase {
    const char* pattern;
    const char* name;
    int caseSensitive;
    int match;
  };
  // A "?" takes exactly one character, so "a?c" refuses "ac", while "*" may take none. In "*a*b"
  // against "xxaxxb" both stars take "xx"; with a "c" behind, the "b" no longer ends the name and
  // the match fails.
  const SCase cases[] = {
      {"*.TXT", "a.txt", 0, 1},     {"*.TXT", "a.txt", 1, 0},  {"a?c", "ac", 0, 0},
      {"a?c", "abc", 1, 1},         {"*", "", 0, 1},           {"", "", 0, 1},
      {"", "a", 0, 0},              {"*a*b", "xxaxxb", 0, 1},  {"*a*b", "xxaxxbc", 0, 0},
      {"DATA\\*.INI", "data\\alpha.ini", 0, 1}, {"?", "", 0, 0}, {"**", "abc", 1, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(wildcardMatch(c.pattern, c.name, c.caseSensitive), c.match);
  }
  // A null pattern or name counts as an empty string.
  EXPECT_EQ(wildcardMatch(nullptr, "", 0), 1);
  EXPECT_EQ(wildcardMatch("*", nullptr, 0), 1);
}

}  // namespace
