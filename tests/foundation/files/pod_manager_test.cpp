/*
 * Exercises CPod, the list of mounted archives, and CTruckPod, which fills that list from pod.ini
 * and the language setting. The tests build small archives in a temporary folder, mount them, and
 * then check list order, lookups, searches, dependency ordering and error texts. List order is
 * what most checks turn on, because the first archive holding a name answers for it. gPod,
 * gLanguage, the lookup hooks and the current folder are shared by the whole process, so scope
 * guards set them and put them back. Fatal paths run inside EXPECT_EXIT, while mountAll and
 * tryOrderByDependencies return similar failures as text.
 */
#include "foundation/files/pod_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/config/language.h"
#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "pod_test_support.h"
#include "support/temp_dir.h"

using podtest::asString;
using podtest::file;
using podtest::image;

namespace {

// Points gPod at another manager for one test.
class ScopedPodManager {
 public:
  // The manager is borrowed, not owned. Declare the guard after the manager it points at, so that
  // gPod is switched back before that manager is destroyed.
  explicit ScopedPodManager(CPod* pod) : mSaved(gPod) { gPod = pod; }
  ~ScopedPodManager() { gPod = mSaved; }

 private:
  CPod* mSaved;
};

// Registers lookup hooks for one test, in the given order.
class ScopedHooks {
 public:
  // Registration order is lookup priority: the hook added first is asked first, and a later one
  // answers only for what the earlier ones did not find.
  explicit ScopedHooks(std::vector<GetFileInfoHook> hooks) : mHooks(std::move(hooks)) {
    for (GetFileInfoHook h : mHooks) addGetFileInfoHook(h);
  }
  // The hook list outlives the test, so a hook left registered would go on answering lookups in
  // the tests that follow.
  ~ScopedHooks() {
    for (GetFileInfoHook h : mHooks) removeGetFileInfoHook(h);
  }

 private:
  std::vector<GetFileInfoHook> mHooks;
};

// Sets gLanguage for one test.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(const char* code) {
    // The save has to come before the overwrite, since both go through the same global buffer.
    copyText(mSaved, sizeof mSaved, gLanguage);
    copyText(gLanguage, sizeof gLanguage, code);
  }
  ~ScopedLanguage() { copyText(gLanguage, sizeof gLanguage, mSaved); }

 private:
  // Room for six characters and the terminating zero, which the longest settings used here, such
  // as "../GER", fill exactly.
  char mSaved[7];
};

// Fixture with an empty manager and a folder of its own for each test. Tests mount into pods
// directly, while those for CTruckPod create a separate manager and use pods only for plain
// archive lists.
class PodManagerTest : public ::testing::Test {
 protected:
  // Writes an archive into the test folder and returns its path.
  std::string archive(const std::string& name, const std::vector<SPodSourceFile>& files,
                      const SPodWriteOptions& options = SPodWriteOptions()) {
    // Writing a name again replaces the archive on disk but does not touch a manager that has it
    // mounted; the remount test depends on this.
    dir.write(name, asString(image(300, files, options)));
    return dir.file(name);
  }
  // Names of the mounted archives' files, in list order.
  std::vector<std::string> order(const CPod& pods) {
    std::vector<std::string> names;
    for (int i = 0; i < pods.count(); ++i) {
      std::string path = pods.archive(i)->path();
      // A path with no separator gives npos, and npos + 1 wraps to 0, so the whole string is kept.
      // CTruckPod needs this when it mounts by bare names such as "first.pod".
      names.push_back(path.substr(path.find_last_of("/\\") + 1));
    }
    return names;
  }
  // Opens through the registered lookup hooks, so the result depends on which hooks are active, on
  // their order and on gPod. A name that cannot be opened comes back as the marker text "<not
  // found>", which keeps it distinct from an empty file.
  std::string contentOf(const char* folder, const char* name) {
    CInStreamFile in;
    if (!in.openInDir(folder, name, true)) return "<not found>";
    std::string out(size_t(in.size()), '\0');
    if (in.size() > 0) {
      EXPECT_EQ(in.read(out.data(), in.size()), in.size());
    }
    // Once size() bytes are read the stream must report its end, even if the archive has another
    // entry's data right behind this one.
    EXPECT_EQ(in.getChar(), kStreamEnd);
    return out;
  }

  // Members are destroyed in reverse order, so pods goes before the folder that holds its
  // archives.
  TempDir dir;
  CPod pods;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(PodManagerTest, FilesAreFoundAndOpenedThroughTheLookupHooks) {
  // The lookups below use relative names such as "data", so the test folder has to be the current
  // one.
  ScopedCurrentFolder here(dir.path());
  ASSERT_EQ(pods.mount(archive("game.pod", {file("DATA\\ALPHA.INI", "from the archive"), file("PAD.BIN", "....")}).c_str()), 1);
  dir.write("data/alpha.ini", "from the disk");
  dir.write("data/loose.txt", "only on disk");
  ScopedPodManager manager(&pods);

  {
    // With the archive hook first, data/alpha.ini is served from game.pod although a disk file of
    // that name exists; loose.txt is in no archive and falls through to the disk hook.
    ScopedHooks hooks({getArchiveFileInfo, getDiskFileInfo});
    SFileInfo info;
    copyText(info.name, sizeof info.name, "Data\\Alpha.ini");
    ASSERT_EQ(getFileInfo(&info), 1);
    EXPECT_EQ(info.inArchive, 1);
    // The size tells the two sources apart: "from the archive" has 16 characters, "from the disk"
    // has 13.
    EXPECT_EQ(info.size, 16);
    EXPECT_EQ(getFileSize("data", "ALPHA.INI"), 16);
    EXPECT_EQ(contentOf("data", "alpha.ini"), "from the archive");
    EXPECT_EQ(contentOf("data", "loose.txt"), "only on disk");
    EXPECT_EQ(contentOf("data", "none.txt"), "<not found>");

    // A C stream opened for reading stands at the entry's data.
    FILE* f = openFile("DATA", "ALPHA.INI", "rb");
    ASSERT_NE(f, nullptr);
    // One byte more than is read, and zeroed, so the 16 characters end up as a terminated string
    // for the comparison.
    char text[17] = {};
    EXPECT_EQ(std::fread(text, 1, 16, f), 16u);
    std::fclose(f);
    EXPECT_STREQ(text, "from the archive");
  }
  {
    // The same files with the priority reversed: the disk copy of alpha.ini now wins, and pad.bin,
    // absent from the disk, is still reached in the archive.
    ScopedHooks hooks({getDiskFileInfo, getArchiveFileInfo});
    EXPECT_EQ(contentOf("data", "alpha.ini"), "from the disk");
    EXPECT_EQ(contentOf(nullptr, "pad.bin"), "....");
  }
}

TEST_F(PodManagerTest, ArchivesAreAskedInMountOrder) {
  // SHARED.TXT is entry 0 of one.pod and entry 1 of two.pod. The lookup must return the one in the
  // earlier archive, wherever the entry stands inside it.
  ASSERT_EQ(pods.mount(archive("one.pod", {file("SHARED.TXT", "one"), file("A.TXT", "a")}).c_str()), 1);
  ASSERT_EQ(pods.mount(archive("two.pod", {file("B.TXT", "b"), file("SHARED.TXT", "two")}).c_str()), 1);

  SFileInfo info;
  copyText(info.name, sizeof info.name, "shared.txt");
  ASSERT_EQ(pods.find(&info), 1);
  EXPECT_STREQ(info.physicalPath, pods.archive(0)->path());
  copyText(info.name, sizeof info.name, "b.txt");
  ASSERT_EQ(pods.find(&info), 1);
  EXPECT_STREQ(info.physicalPath, pods.archive(1)->path());
  copyText(info.name, sizeof info.name, "c.txt");
  EXPECT_EQ(pods.find(&info), 0);

  int index = -1;
  EXPECT_EQ(pods.findArchive(nullptr, "B.TXT", &index), pods.archive(1));
  // The index counts entries within the returned archive, not archives: B.TXT is entry 0 of
  // two.pod, which itself is archive 1.
  EXPECT_EQ(index, 0);
  // The folder is part of the name looked up, so an entry stored without one does not match.
  EXPECT_EQ(pods.findArchive("nowhere", "B.TXT", &index), nullptr);

  // With no manager set, the hook has to answer "not found" instead of using gPod.
  ScopedPodManager none(nullptr);
  EXPECT_EQ(getArchiveFileInfo(&info), 0);
}

TEST_F(PodManagerTest, MountingTheSameArchiveTwiceKeepsOneCopyAtTheEnd) {
  const std::string a = archive("a.pod", {file("A", "1")});
  ASSERT_EQ(pods.mount(a.c_str()), 1);
  ASSERT_EQ(pods.mount(archive("b.pod", {file("B", "2")}).c_str()), 1);
  // The list goes from a, b to b, a. The move matters to lookups, because b.pod is now asked
  // before a.pod.
  ASSERT_EQ(pods.mount(a.c_str()), 1);
  EXPECT_EQ(order(pods), (Names{"b.pod", "a.pod"}));

  // A failing mount reports and changes nothing.
  std::string error;
  dir.write("bad.pod", "POD3 too short");
  EXPECT_EQ(pods.mount(dir.file("bad.pod").c_str(), &error), 0);
  EXPECT_EQ(error, "I/O Error accessing file, or file is corrupt");
  EXPECT_EQ(order(pods), (Names{"b.pod", "a.pod"}));
}

TEST_F(PodManagerTest, DismountingKeepsTheOrderOfTheOthers) {
  for (const char* name : {"a.pod", "b.pod", "c.pod"})
    ASSERT_EQ(pods.mount(archive(name, {file(name, "x")}).c_str()), 1);
  pods.dismount(dir.file("B.POD").c_str());  // the same disk file in another case
  EXPECT_EQ(order(pods), (Names{"a.pod", "c.pod"}));
  // A path that is not mounted is ignored, unlike an index out of range in dismountPod, which ends
  // the process.
  pods.dismount(dir.file("missing.pod").c_str());
  EXPECT_EQ(order(pods), (Names{"a.pod", "c.pod"}));
  // Takes a list position, not a path: position 0 is a.pod at this point, and the archives behind
  // it move up.
  pods.dismountPod(0);
  EXPECT_EQ(order(pods), (Names{"c.pod"}));
  pods.close();
  EXPECT_EQ(pods.count(), 0);
}

TEST_F(PodManagerTest, TheHundredthArchiveMountsTheNextDoesNot) {
  for (int i = 0; i < kMaxMountedPods; ++i) {
    // Each archive needs its own name, because mounting a path already in the list moves it and
    // would not raise the count.
    std::string name = formatString("p%03d.pod", i);
    ASSERT_EQ(pods.mount(archive(name, {file(name, "x")}).c_str()), 1) << i;
  }
  std::string error;
  EXPECT_EQ(pods.mount(archive("extra.pod", {file("E", "x")}).c_str(), &error), 0);
  EXPECT_EQ(error, "Too many PODs already mounted");
  EXPECT_EQ(pods.count(), kMaxMountedPods);
  // Mounting one of them again still works: it moves to the end.
  ASSERT_EQ(pods.mount(dir.file("p000.pod").c_str()), 1);
  // Mounting a listed archive again must not be refused as one too many, since the count stays at
  // the limit.
  EXPECT_EQ(order(pods).back(), "p000.pod");
}

TEST_F(PodManagerTest, WildcardSearchWalksPatternsArchivesAndEntries) {
  ASSERT_EQ(pods.mount(archive("one.pod", {file("DATA\\A.TXT", "a"), file("DATA\\B.INI", "bb"), file("README.TXT", "r")})
                           .c_str()),
            1);
  ASSERT_EQ(pods.mount(archive("two.pod", {file("DATA\\C.TXT", "ccc"), file("X.INI", "x")}).c_str()), 1);

  // Runs a search to its end and returns the names in the order found. SPodSearch holds the
  // position between calls, so findNext has to get the same object that findFirst filled.
  auto search = [&](const char* list) {
    Names found;
    SPodSearch s;
    for (bool more = pods.findFirst(list, &s); more; more = pods.findNext(&s)) {
      found.push_back(s.info.name);
      EXPECT_EQ(s.info.inArchive, 1);
    }
    // A finished search leaves the name empty, also when findFirst itself found nothing.
    EXPECT_STREQ(s.info.name, "");
    return found;
  };
  // Matching ignores case, but names come back as stored. Patterns are the outer loop and archives
  // the inner one: in the next check DATA\C.TXT from the second archive precedes DATA\B.INI from
  // the first, and X.INI is left out because it is not in the data folder.
  EXPECT_EQ(search("data\\*.txt"), (Names{"DATA\\A.TXT", "DATA\\C.TXT"}));
  // An item after "," lies in the folder of its group.
  EXPECT_EQ(search("data\\*.txt,*.ini"), (Names{"DATA\\A.TXT", "DATA\\C.TXT", "DATA\\B.INI"}));
  // A ";" starts a new group without the earlier folder. "*" also runs across a backslash, so
  // "*.ini" matches DATA\B.INI, and "?" stands for the R of README.TXT.
  EXPECT_EQ(search("*.ini;?EADME.*"), (Names{"DATA\\B.INI", "X.INI", "README.TXT"}));
  EXPECT_EQ(search("*.none"), Names{});
  EXPECT_EQ(search(""), Names{});

  SPodSearch s;
  ASSERT_TRUE(pods.findFirst("data\\c.txt", &s));
  EXPECT_EQ(s.info.size, 3);
  EXPECT_STREQ(s.info.physicalPath, pods.archive(1)->path());
}

TEST_F(PodManagerTest, ListsEachNameWithASuffixOnce) {
  ASSERT_EQ(pods.mount(archive("one.pod", {file("TRUCKS\\RAM.TRK", "1"), file("README.TXT", "r")}).c_str()), 1);
  // Four stored names end in .trk, but only two rows result: RAM.TRK repeats one from the first
  // archive, and lower.trk does not match the upper-cased suffix.
  ASSERT_EQ(pods.mount(archive("two.pod", {file("TRUCKS\\RAM.TRK", "2"), file("LONGNAME.TRK", "3"),
                                           file("lower.trk", "4")})
                           .c_str()),
            1);
  char table[4][8];
  // The filler makes a missing terminator visible, because a row that was not closed with a zero
  // would run on into "#" characters.
  std::memset(table, '#', sizeof table);
  // The suffix is upper-cased; names are compared as stored.
  int n = pods.listFilesWithSuffix(".trk", &table[0][0], 4, 8);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(table[0], "TRUCKS\\");  // cut to the width minus one
  EXPECT_STREQ(table[1], "LONGNAM");
  // Two names match, but the row limit of 1 also caps the returned count, so the caller's table is
  // not overrun.
  EXPECT_EQ(pods.listFilesWithSuffix(".TRK", &table[0][0], 1, 8), 1);
}

TEST_F(PodManagerTest, RemountReadsEachArchiveAgainInPlace) {
  ASSERT_EQ(pods.mount(archive("a.pod", {file("A", "1")}).c_str()), 1);
  ASSERT_EQ(pods.mount(archive("b.pod", {file("B", "2")}).c_str()), 1);
  // Replaces the file beneath a mounted archive. NEW exists only in the second version, so finding
  // it proves that remount read the directory again.
  archive("a.pod", {file("A", "1"), file("NEW", "3")});
  pods.remount();
  EXPECT_EQ(order(pods), (Names{"a.pod", "b.pod"}));
  EXPECT_GE(pods.archive(0)->lookup("new"), 0);
}

TEST_F(PodManagerTest, OrdersArchivesByTheirDependencies) {
  // Builds write options from an order value, where lower sorts earlier, and a list of
  // dependencies on other archives.
  auto withDeps = [](int32_t second, std::vector<SPodDependency> deps) {
    SPodWriteOptions o;
    o.secondOrder = second;
    o.dependencies = std::move(deps);
    return o;
  };
  ASSERT_EQ(pods.mount(archive("base.pod", {file("A", "1")}, withDeps(10, {})).c_str()), 1);
  // The dependency matches base.pod although it gives another folder and other capitals. As used
  // here, 1 in the second field makes the named archive required, and -1 in the third puts it
  // ahead of the archive that names it.
  ASSERT_EQ(pods.mount(archive("addon.pod", {file("B", "1")}, withDeps(5, {{"c:\\any\\BASE.POD", 1, -1}})).c_str()), 1);
  ASSERT_EQ(pods.mount(archive("orphan.pod", {file("C", "1")}, withDeps(1, {{"missing.pod", 1, 0}})).c_str()), 1);
  ASSERT_EQ(pods.mount(archive("needsorphan.pod", {file("D", "1")}, withDeps(1, {{"orphan", 1, 0}})).c_str()), 1);
  // The 1 in the third field puts late.pod ahead of addon.pod. The entry for gone.pod has 0 in the
  // second field, so its absence does not drop late.pod.
  ASSERT_EQ(pods.mount(archive("late.pod", {file("E", "1")}, withDeps(20, {{"addon.pod", 0, 1}, {"gone.pod", 0, -1}}))
                           .c_str()),
            1);
  // By value the order is addon (5), base (10), late (20). addon has to wait for both others,
  // which gives base, late, addon. The two archives with unmet requirements leave the list, so
  // three of five remain.
  pods.orderByDependencies();
  // orphan needs a missing archive, needsorphan needs orphan; the order
  // values give addon, base, late; base must precede addon, late must too.
  EXPECT_EQ(order(pods), (Names{"base.pod", "late.pod", "addon.pod"}));
}

TEST_F(PodManagerTest, EqualOrderValuesKeepTheMountOrder) {
  // The names are deliberately out of alphabetical order, so sorting ties by name would show up as
  // a, b, c.
  for (const char* name : {"c.pod", "a.pod", "b.pod"})
    ASSERT_EQ(pods.mount(archive(name, {file(name, "x")}).c_str()), 1);
  pods.orderByDependencies();
  EXPECT_EQ(order(pods), (Names{"c.pod", "a.pod", "b.pod"}));
}

TEST_F(PodManagerTest, TruckPodMountsTheLanguageArchiveFirst) {
  ScopedCurrentFolder here(dir.path());
  ScopedLanguage language("GER");
  archive("GERtxt.pod", {file("MSGLIST.TXT", "german"), file("HELP.TXT", "hilfe")});
  archive("first.pod", {file("MSGLIST.TXT", "english"), file("LEVEL.DAT", "level")});
  archive("second.pod", {file("TRUCK.TRK", "truck")});
  // The first line is the number of archives, followed by one name per line. Both kinds of line
  // ending have to be accepted, hence the mix.
  dir.write("pod.ini", "2\nfirst.pod\r\nsecond.pod\n");

  CTruckPod game;
  CPod::init(&game);
  // The language archive stands ahead of the listed ones, so its MSGLIST.TXT hides the one in
  // first.pod, while LEVEL.DAT is still found there.
  EXPECT_EQ(order(game), (Names{"GERtxt.pod", "first.pod", "second.pod"}));
  SFileInfo info;
  copyText(info.name, sizeof info.name, "msglist.txt");
  ASSERT_EQ(game.find(&info), 1);
  EXPECT_STREQ(info.physicalPath, game.archive(0)->path());

  // A started manager is not started again.
  CPod::init(&game);
  EXPECT_EQ(game.count(), 3);
}

TEST_F(PodManagerTest, TruckPodWithAnEmptyListMountsOnlyTheLanguageArchive) {
  ScopedCurrentFolder here(dir.path());
  archive("FREtxt.pod", {file("MSGLIST.TXT", "french")});
  // A count of 0 is a valid list, not a read error.
  dir.write("pod.ini", "0\n");
  {
    ScopedLanguage language("FRE");
    CTruckPod game;
    game.init();
    EXPECT_EQ(order(game), (Names{"FREtxt.pod"}));
  }
  {
    ScopedLanguage language("");
    CTruckPod game;
    game.init();
    EXPECT_EQ(game.count(), 0);
  }
}

// A language archive that cannot be mounted stops the start, as a listed
// archive does; the language setting is left as it is.
TEST_F(PodManagerTest, TruckPodStopsWhenTheLanguageArchiveCannotBeMounted) {
  ScopedCurrentFolder here(dir.path());
  dir.write("pod.ini", "1\ngame.pod\n");
  archive("game.pod", {file("LEVEL.DAT", "level")});
  archive("ENGtxt.pod", {file("MSGLIST.TXT", "english")});
  dir.write("FREtxt.pod", "not an archive at all");
  struct SCase {
    const char* language;
    bool englishArchive;  // an English archive is on disk
    const char* message;
  };
  // The "fre" row expects FREtxt.pod in the message, so the table's capitals go into the file
  // name, while gLanguage itself must still read "fre" afterwards.
  const SCase cases[] = {
      {"ITA", true, "Error mounting ITAtxt.pod: File not found"},
      {"fre", true, "Error mounting FREtxt.pod: I/O Error accessing file, or file is corrupt"},
      {"ENG", false, "Error mounting ENGtxt.pod: File not found"},
      // A code the table does not know names its archive all the same.
      {"XYZ", true, "Error mounting XYZtxt.pod: File not found"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.language);
    // The rows share one folder, so each has to create or remove the English archive itself
    // instead of relying on what the previous row left.
    if (c.englishArchive)
      archive("ENGtxt.pod", {file("MSGLIST.TXT", "english")});
    else
      std::remove(dir.file("ENGtxt.pod").c_str());
    ScopedLanguage language(c.language);
    // The statement runs in a child process, so the exit leaves this process and its manager
    // untouched. The expected text is a regular expression matched against the child's error
    // output.
    EXPECT_EXIT(
        {
          CTruckPod game;
          CPod::init(&game);
        },
        ::testing::ExitedWithCode(1), c.message);
    // Same failure without the exit: mountAll returns false and hands back the message.
    CTruckPod game;
    std::string error;
    EXPECT_FALSE(game.mountAll(error));
    EXPECT_EQ(error, c.message);
    // game.pod is listed and valid, yet nothing is mounted, because the language archive comes
    // before pod.ini is read.
    EXPECT_EQ(game.count(), 0) << "the list is not read";
    EXPECT_STREQ(gLanguage, c.language) << "the setting is kept";
  }

  // No language: no language archive, even with the English one on disk
  // (a marker file or the setup screen chooses a language).
  for (bool englishArchive : {true, false}) {
    SCOPED_TRACE(englishArchive ? "English archive on disk" : "no English archive");
    if (englishArchive)
      archive("ENGtxt.pod", {file("MSGLIST.TXT", "english")});
    else
      std::remove(dir.file("ENGtxt.pod").c_str());
    ScopedLanguage language("");
    CTruckPod game;
    std::string error;
    ASSERT_TRUE(game.mountAll(error)) << error;
    EXPECT_EQ(order(game), (Names{"game.pod"}));
  }
}

// Any code of letters and digits names its archive; one the table knows takes
// the table's capitals.
TEST_F(PodManagerTest, TruckPodMountsTheArchiveAPlainCodeNames) {
  ScopedCurrentFolder here(dir.path());
  dir.write("pod.ini", "1\ngame.pod\n");
  archive("game.pod", {file("MSGLIST.TXT", "english")});
  archive("XYZtxt.pod", {file("MSGLIST.TXT", "xyz")});
  archive("ab12txt.pod", {file("MSGLIST.TXT", "ab12")});
  archive("GERtxt.pod", {file("MSGLIST.TXT", "deutsch")});
  struct SCase {
    const char* language;
    const char* archive;
    const char* content;
  };
  // "ab12" is used exactly as written, while "ger" is known to the table and opens GERtxt.pod.
  for (const SCase& c : {SCase{"XYZ", "XYZtxt.pod", "xyz"}, SCase{"ab12", "ab12txt.pod", "ab12"},
                         SCase{"ger", "GERtxt.pod", "deutsch"}}) {
    SCOPED_TRACE(c.language);
    ScopedLanguage language(c.language);
    CTruckPod game;
    // contentOf reaches the archives through the hook, and the hook through gPod, so both guards
    // are needed. Declared after game, they are undone before it is destroyed.
    ScopedPodManager manager(&game);
    ScopedHooks hooks({getArchiveFileInfo});
    std::string error;
    ASSERT_TRUE(game.mountAll(error)) << error;
    EXPECT_EQ(order(game), (Names{c.archive, "game.pod"}));
    EXPECT_EQ(contentOf(nullptr, "msglist.txt"), c.content);
    EXPECT_STREQ(gLanguage, c.language);
  }
}

// A language setting that is no plain code would make the archive's name a
// path: it opens nothing and stops the start like an archive that fails.
TEST_F(PodManagerTest, TruckPodFormsNoPathFromALanguageSetting) {
  // The game runs one folder down; a valid archive lies where "../GER" would
  // lead.
  archive("GERtxt.pod", {file("MSGLIST.TXT", "outside")});
  dir.write("game/pod.ini", "0\n");
  // A valid archive lies exactly where "b/c" plus "txt.pod" would lead, so a failure here cannot
  // be put down to a missing file.
  dir.write("game/b/ctxt.pod", asString(image(300, {file("MSGLIST.TXT", "inside")})));
  ScopedCurrentFolder here(dir.file("game"));
  for (const char* code : {"../GER", "..\\GER", "b/c", "b\\c", "/GER"}) {
    SCOPED_TRACE(code);
    ScopedLanguage language(code);
    CTruckPod game;
    std::string error;
    EXPECT_FALSE(game.mountAll(error));
    // rfind with position 0 tests for a prefix. The setting must appear unchanged in the message,
    // as in "Error mounting b/ctxt.pod: ", while the reason after it is left open.
    EXPECT_EQ(error.rfind(std::string("Error mounting ") + code + "txt.pod: ", 0), 0u) << error;
    EXPECT_EQ(game.count(), 0);
    EXPECT_EXIT(
        {
          CTruckPod stopped;
          CPod::init(&stopped);
        },
        ::testing::ExitedWithCode(1), "Error mounting ");
  }
}

TEST_F(PodManagerTest, TruckPodTakesTheLanguageOfAMarkerFileAndConsumesIt) {
  ScopedCurrentFolder here(dir.path());
  dir.write("pod.ini", "1\ngame.pod\n");
  archive("game.pod", {file("HELP.TXT", "help"), file("MSGLIST.TXT", "english")});
  archive("GERtxt.pod", {file("MSGLIST.TXT", "deutsch")});
  // Only the file's name matters, as it has no content: ger.lan selects GER, in capitals.
  dir.write("ger.lan", "");
  // mountAll overwrites gLanguage in this test, and the guard undoes that change too when the test
  // ends.
  ScopedLanguage language("");
  CTruckPod game;
  ScopedPodManager manager(&game);
  ScopedHooks hooks({getArchiveFileInfo});
  std::string error;
  ASSERT_TRUE(game.mountAll(error)) << error;
  EXPECT_STREQ(gLanguage, "GER");
  EXPECT_EQ(order(game), (Names{"GERtxt.pod", "game.pod"}));
  EXPECT_EQ(contentOf(nullptr, "msglist.txt"), "deutsch") << "the language archive is asked first";
  EXPECT_EQ(contentOf(nullptr, "help.txt"), "help");
  plat::FileStat stat;
  EXPECT_FALSE(plat::statFile("ger.lan", stat)) << "the marker is consumed";
}

TEST_F(PodManagerTest, TruckPodStartFailuresAreFatal) {
  ScopedCurrentFolder here(dir.path());
  ScopedLanguage language("");
  archive("ok.pod", {file("A", "1")});
  struct SCase {
    const char* podIni;  // null: no pod.ini at all
    const char* language;
    const char* message;
  };
  // One archive more than the limit: m000.pod to m099.pod fill the list, so m100.pod is the one
  // named in the error.
  std::string many = "101\n";
  for (int i = 0; i < 101; ++i) {
    std::string name = formatString("m%03d.pod", i);
    archive(name, {file(name, "x")});
    many += name + "\n";
  }
  // The third row promises three names but lists two, and the fourth has no number where the count
  // belongs; both are reported as a read error, not as a failed mount.
  const SCase cases[] = {
      {nullptr, "", "Right now, you need a POD.INI file\\."},
      {"1\nmissing.pod\n", "", "Error mounting missing.pod: File not found"},
      {"3\nok.pod\nok.pod\n", "", "Error reading POD.INI"},
      {"lots\n", "", "Error reading POD.INI"},
      {many.c_str(), "", "Error mounting m100.pod: Too many PODs already mounted"},
  };
  for (const SCase& c : cases) {
    if (c.podIni)
      dir.write("pod.ini", c.podIni);
    else
      std::remove(dir.file("pod.ini").c_str());
    ScopedLanguage caseLanguage(c.language);
    // Each start runs in a child process, so one fatal row does not keep the next from being
    // tried.
    EXPECT_EXIT(
        {
          CTruckPod game;
          game.init();
        },
        ::testing::ExitedWithCode(1), c.message)
        << (c.podIni ? c.podIni : "(none)");
  }
}

TEST_F(PodManagerTest, TheStartsWithoutStopReportWhatWouldStop) {
  ScopedCurrentFolder here(dir.path());
  ScopedLanguage language("");
  archive("ok.pod", {file("A", "1")});
  dir.write("pod.ini", "2\nok.pod\nmissing.pod\n");
  CTruckPod game;
  std::string error;
  EXPECT_FALSE(game.mountAll(error));
  EXPECT_EQ(error, "Error mounting missing.pod: File not found");
  // A failed start is not rolled back. A caller that goes on after false has to reckon with a
  // partly filled list.
  EXPECT_EQ(order(game), (Names{"ok.pod"})) << "what was mounted before stays";

  // A cycle leaves every archive listed once, in order-value order.
  auto rule = [](const char* other, int32_t second) {
    SPodWriteOptions o;
    o.secondOrder = second;
    o.dependencies = {{other, 0, -1}};
    return o;
  };
  ASSERT_EQ(pods.mount(archive("x.pod", {file("X", "1")}, rule("y.pod", 2)).c_str()), 1);
  ASSERT_EQ(pods.mount(archive("y.pod", {file("Y", "1")}, rule("x.pod", 1)).c_str()), 1);
  ASSERT_EQ(pods.mount(archive("z.pod", {file("Z", "1")}, rule("none.pod", 0)).c_str()), 1);
  // x and y each ask for the other to come first. The call reports failure but still reorders the
  // list by value: z (0), y (1), x (2), where the mount order was x, y, z.
  EXPECT_FALSE(pods.tryOrderByDependencies(error));
  EXPECT_EQ(error, "Circular POD mount order dependency detected.");
  EXPECT_EQ(order(pods), (Names{"z.pod", "y.pod", "x.pod"}));
}

TEST_F(PodManagerTest, ManagerMisuseIsFatal) {
  EXPECT_EXIT(CPod::init(nullptr), ::testing::ExitedWithCode(1), "CPod::init - No .POD to init!");
  // Nothing is mounted yet, so even index 0 is out of range.
  EXPECT_EXIT(pods.dismountPod(0), ::testing::ExitedWithCode(1), "CPod::dismountPod - invalid index");

  ASSERT_EQ(pods.mount(archive("a.pod", {file("A", "1")}).c_str()), 1);
  std::remove(dir.file("a.pod").c_str());
  // The failure happens in the child process, so here a.pod is still listed, which is why it has
  // to be dismounted before the ordering check below.
  EXPECT_EXIT(pods.remount(), ::testing::ExitedWithCode(1), "Can't re-mount .*a.pod: File not found");

  // The options come from a lambda called on the spot. x.pod and y.pod each put the other first,
  // which closes the cycle.
  ASSERT_EQ(pods.mount(archive("x.pod", {file("X", "1")}, [] {
                         SPodWriteOptions o;
                         o.dependencies = {{"y.pod", 0, -1}};
                         return o;
                       }()).c_str()),
            1);
  ASSERT_EQ(pods.mount(archive("y.pod", {file("Y", "1")}, [] {
                         SPodWriteOptions o;
                         o.dependencies = {{"x.pod", 0, -1}};
                         return o;
                       }()).c_str()),
            1);
  pods.dismountPod(0);  // a.pod, whose file is gone
  // The fatal variant ends the process with the same text that tryOrderByDependencies hands back.
  EXPECT_EXIT(pods.orderByDependencies(), ::testing::ExitedWithCode(1),
              "Circular POD mount order dependency detected\\.");
}
