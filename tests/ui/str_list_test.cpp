// String lists: editing, order, columns, and the listings of archives and disk.
#include "ui/str_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../foundation/files/pod_test_support.h"
#include "foundation/files/pod_manager.h"
#include "support/temp_dir.h"
#include "ui/editor_tools.h"

namespace {

// Exercises CStrList in two groups. The plain tests edit a local list and compare its whole
// contents, copied into strings by this helper so that a mismatch prints every text. The Listings
// tests point gPod at an archive of their own, with disk files beside it whose names partly clash,
// and check how the listing calls merge, filter, sort and de-duplicate the two sources. Misuse is
// run in a child process, since it ends the program.
std::vector<std::string> items(const CStrList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.getCount(); ++i) out.push_back(list.get(i));
  return out;
}

using Texts = std::vector<std::string>;

TEST(StrList, InsertsRemovesAndReplaces) {
  CStrList list;
  list.add("b");
  list.insert(0, "a");
  list.insert(2, "d");  // at the count: appended
  list.insert(2, "c");
  list.add(nullptr);
  EXPECT_EQ(items(list), (Texts{"a", "b", "c", "d", ""}));
  // Index 4 is the empty text stored for the null pointer. The range after it includes both ends,
  // so remove(1, 2) takes "b" and "c".
  list.removeAt(4);
  list.remove(1, 2);
  EXPECT_EQ(items(list), (Texts{"a", "d"}));
  list.set(1, "z");
  list.set(0, nullptr);
  EXPECT_EQ(items(list), (Texts{"", "z"}));
  list.remove(0, list.getCount() - 1);
  EXPECT_EQ(list.getCount(), 0);

  // Growing past many slots keeps every text.
  for (int i = 0; i < 100; ++i) list.addf("item %03d", i);
  ASSERT_EQ(list.getCount(), 100);
  EXPECT_STREQ(list.get(57), "item 057");

  // The copy is made before the clear and read after it, so it has to hold texts of its own.
  const CStrList copy(list);
  list.clear();
  EXPECT_EQ(copy.getCount(), 100);
  EXPECT_STREQ(copy.get(99), "item 099");
}

TEST(StrList, SortsAndFindsWithoutRegardToCase) {
  CStrList list;
  for (const char* t : {"b", "A", "c"}) list.add(t);
  list.sortAll();
  EXPECT_EQ(items(list), (Texts{"A", "b", "c"}));
  list.add("_x");  // '_' lies between the capitals and the small letters: folded, before them
  list.sortAll();
  // The order shows which way case is folded: as a small letter 'A' is 97, above '_' at 95.
  // Folding to capitals would put '_' behind all three letters.
  EXPECT_EQ(items(list), (Texts{"_x", "A", "b", "c"}));
  EXPECT_EQ(list.find("B"), 2);
  EXPECT_EQ(list.find("d"), -1);
  list.swap(0, 3);
  EXPECT_EQ(items(list), (Texts{"c", "A", "b", "_x"}));
  // Sorts positions 1 to 2, both included. "c" and "_x" are out of order at the ends and must stay
  // there, which a sort of the whole list would not allow.
  list.sort(1, 2);
  EXPECT_EQ(items(list), (Texts{"c", "A", "b", "_x"}));
  // The test passes if this call returns. An inverted range is harmless here, while remove(2, 1)
  // is fatal in MisuseIsFatal.
  list.sort(3, 1);  // first >= last: nothing
}

TEST(StrList, ColumnsAreTabSeparatedFields) {
  CStrList list;
  list.add("NOTES\tTXT\t12\tdate\tgame.pod");
  list.add("README");
  char field[8];
  list.getColumn(0, field, sizeof field, 1);
  EXPECT_STREQ(field, "TXT");
  list.getColumn(0, field, sizeof field, 4);
  EXPECT_STREQ(field, "game.po") << "cut to the buffer";
  // The row has no tab, so column 1 is empty. The buffer still holds "game.po" from the call
  // before and has to be overwritten.
  list.getColumn(1, field, sizeof field, 1);
  EXPECT_STREQ(field, "");
  list.getColumn(0, field, sizeof field, 0);
  EXPECT_STREQ(field, "NOTES");
  // Both sides are compared up to their first tab: "notes" matches "NOTES" although the second
  // columns differ. The whole column must match, so "note" finds nothing below.
  EXPECT_EQ(list.findFirstColumn("notes\tdoc"), 0);
  EXPECT_EQ(list.findFirstColumn("readme"), 1);
  EXPECT_EQ(list.findFirstColumn("note"), -1);
}

TEST(StrList, TheClipboardGetsEveryItemOnItsOwnLine) {
  CStrList list;
  list.add("one");
  list.add("two\tcolumns");
  list.copyToClipboard();
  EXPECT_STREQ(CEditorTools::getClipboardText(), "one\ntwo\tcolumns\n");
}

TEST(StrList, MisuseIsFatal) {
  struct SCase {
    const char* what;
    void (*run)(CStrList&);
    const char* message;
  };
  // The cases assume the three texts added in the loop, so index 3 is the first one out of range.
  // A count of 0 is also below three, yet expects its own message rather than the one about
  // shrinking.
  const SCase cases[] = {
      {"insert past the count", [](CStrList& l) { l.insert(l.getCount() + 1, "x"); }, "CStrList::insert - invalid index"},
      {"insert before 0", [](CStrList& l) { l.insert(-1, "x"); }, "CStrList::insert - invalid index"},
      {"remove 2..1", [](CStrList& l) { l.remove(2, 1); }, "CStrList::remove - invalid range"},
      {"remove past the end", [](CStrList& l) { l.remove(0, 3); }, "CStrList::remove - invalid range"},
      {"sort past the end", [](CStrList& l) { l.sort(0, 3); }, "CStrList::sort - invalid range!"},
      {"swap", [](CStrList& l) { l.swap(0, 3); }, "CStrList::swap - invalid indices"},
      {"set", [](CStrList& l) { l.set(3, "x"); }, "CStrList::set - invalid index"},
      {"shrink", [](CStrList& l) { l.allocate(2); }, "CStrList::allocate - Can't shrink list!"},
      {"allocate 0", [](CStrList& l) { l.allocate(0); }, "CStrList::allocate - invalid count: 0"},
      {"addf too long", [](CStrList& l) { l.addf("%1024s", "x"); }, "CStrList::addf - too long!"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CStrList list;
    for (const char* t : {"a", "b", "c"}) list.add(t);
    // The call runs in a child process that must exit with code 1 and print the message. The list
    // in this process stays as it was.
    EXPECT_EXIT(c.run(list), ::testing::ExitedWithCode(1), c.message);
  }
  CStrList list;
  // The width pads "x" with 1022 spaces; with the terminator that makes 1024 bytes. One character
  // more is the fatal case in the table above.
  list.addf("%1023s", "x");  // the longest text addf takes
  EXPECT_EQ(std::string(list.get(0)).size(), 1023u);
}

// Archives mounted in gPod and files on disk, in a folder of the test's own.
class Listings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = gPod;
    gPod = &pods;
    // Must come before the archive is mounted and the listings run, because both use relative
    // names.
    here = std::make_unique<ScopedCurrentFolder>(dir.path());
    podtest::writeArchive(dir, "game.pod", 300,
                          {podtest::file("DATA\\ALPHA.TXT", "archived alpha", 1000000000),
                           podtest::file("DATA\\BETA.TXT", "archived beta", 1000000000),
                           podtest::file("DATA\\GAMMA.INI", "ini", 1000000000),
                           podtest::file("OTHER\\DELTA.TXT", "elsewhere", 1000000000)});
    ASSERT_EQ(pods.mount("game.pod"), 1);
    // Clashes with the archive's BETA.TXT except for case, so the listings have to recognise the
    // two as one file.
    dir.write("data/beta.txt", "the disk's beta");
    dir.write("data/zeta.txt", "only on disk");
    dir.write("data/readme", "no extension");
    dir.write("data/sub/deep.txt", "below");
    dir.write("data/sub/deeper/deepest.TXT", "further below");
    dir.write("data/folder.txt/inside.txt", "a folder named like a file");
  }
  void TearDown() override {
    here.reset();
    pods.close();
    // The pods object dies with the fixture, so gPod must not go on pointing at it.
    gPod = saved;
  }

  TempDir dir;
  CPod pods;
  CPod* saved = nullptr;
  std::unique_ptr<ScopedCurrentFolder> here;
};

TEST_F(Listings, FileNamesMergeArchivesAndDiskOnce) {
  CStrList list;
  list.addFileNames("DATA", "*.TXT");
  EXPECT_EQ(items(list), (Texts{"ALPHA.TXT", "BETA.TXT", "zeta.txt"}))
      << "archived names first; the disk's beta is the archive's; folders are no files";
  CStrList all;
  // With no folder given, the pattern carries it. The names still come back without the folder,
  // and "*" also takes "readme", which has no extension.
  all.addFileNames(nullptr, "data\\*");
  EXPECT_EQ(items(all), (Texts{"ALPHA.TXT", "BETA.TXT", "GAMMA.INI", "readme", "zeta.txt"}));
}

TEST_F(Listings, FileEntriesAreSortedByNameWithTheArchiveAsSource) {
  CStrList list;
  list.addFileEntries("data", "*.txt");
  ASSERT_EQ(list.getCount(), 3);
  char field[64];
  const char* names[3] = {"ALPHA", "BETA", "ZETA"};
  // Lengths of the contents written in SetUp: "archived beta" has 13 characters and the disk's
  // version 15, so 13 shows that the archive's file was listed.
  const char* sizes[3] = {"14", "13", "12"};
  const char* sources[3] = {"GAME.POD", "GAME.POD", ""};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    list.getColumn(i, field, sizeof field, 0);
    EXPECT_STREQ(field, names[i]);
    list.getColumn(i, field, sizeof field, 1);
    EXPECT_STREQ(field, "TXT");
    list.getColumn(i, field, sizeof field, 2);
    EXPECT_STREQ(field, sizes[i]);
    list.getColumn(i, field, sizeof field, 4);
    EXPECT_STREQ(field, sources[i]);
    list.getColumn(i, field, sizeof field, 3);
    // "%m/%d/%y %I:%M:%S %p": 08/30/01 02:13:20 AM, say.
    ASSERT_EQ(std::string(field).size(), 20u) << field;
    // The checks cover the shape of the date, not its value: 8 characters of date, 8 of time, 2
    // for the half of the day and 2 spaces make 20. The length is asserted first because
    // substr(18) throws on a text shorter than 18.
    EXPECT_EQ(field[2], '/');
    EXPECT_EQ(field[5], '/');
    EXPECT_TRUE(std::string(field).substr(18) == "AM" || std::string(field).substr(18) == "PM") << field;
  }
  // A second listing adds nothing it already holds.
  list.addFileEntries("DATA", "*.TXT");
  // Folder and pattern differ from the first call in case alone, so the duplicate check must
  // ignore case.
  EXPECT_EQ(list.getCount(), 3);
}

TEST_F(Listings, RecursiveAndMatchingPathListings) {
  CStrList below;
  below.addFilesRecursive("data", "*.txt");
  below.sortAll();
  // Paths are relative to the starting folder. The archive plays no part: ALPHA.TXT is missing,
  // and "beta.txt" has the disk's spelling.
  EXPECT_EQ(items(below), (Texts{"beta.txt", "folder.txt\\inside.txt", "sub\\deep.txt", "sub\\deeper\\deepest.TXT",
                                 "zeta.txt"}));
  CStrList paths;
  // The folder comes from the first argument and the pattern from the second; "whatever.doc" and
  // the "x" folder are both dropped.
  paths.addMatchingPaths("data\\whatever.doc", "x\\*.TXT");
  paths.sortAll();
  EXPECT_EQ(items(paths), (Texts{"data\\beta.txt", "data\\zeta.txt"})) << "files only, from the path's folder";
}

}  // namespace
