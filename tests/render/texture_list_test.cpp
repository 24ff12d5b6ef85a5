// Texture lists: both file formats, the shadow entries, selection by
// index, writing and reading back, and malformed files.
#include "render/texture_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/config/settings.h"
#include "render/driver_binding.h"
#include "support/fixture_art.h"
#include "support/temp_dir.h"

namespace {

// Checks what a texture list holds after reading a level's text file, what it writes back, and how
// bad input ends the program. Each test gets a new list on a running texture cache, inside a
// temporary folder that is made current. load() writes its text under data/ there and has the list
// read it by bare name, so several loads into one list can show whether anything is left from the
// one before. The global shadow flag decides whether shadow entries are read, so it is put back
// after each test.
class TextureList : public ::testing::Test {
 protected:
  TextureList() : folder(dir.path()) {}

  void SetUp() override {
    savedShadowFlag = groundShadowFlag;
    gDriverActive = 0;
    initTexture(kTextureCacheSlots);
    list = new CTextureList;
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the list goes while the texture cache it was
    // made under is still up.
    delete list;
    killTexture();
    groundShadowFlag = savedShadowFlag;
  }

  void load(const std::string& text) {
    dir.write("data/level.txt", text);
    list->load("level.txt");
  }

  // Must stay declared before folder: members are initialised in this order, and the constructor
  // passes dir.path() to folder. They are destroyed in reverse, so the folder scope ends before
  // the directory object does.
  TempDir dir;
  ScopedCurrentFolder folder;
  CTextureList* list = nullptr;
  int savedShadowFlag = 1;
};

using TextureListDeathTest = TextureList;

// Two ordinary entries come first and the one shadow entry last. An entry line gives surface type,
// scrub type and name, in that order.
const char kVersion1[] =
    "Version\n1\ntextureCount,shadowTextureCount\n2,1\n200,1,GRASS.RAW\n1200,0,ROCK.RAW\n200,0,SHADOW.RAW\n";

TEST_F(TextureList, VersionOneReadsSurfaceScrubAndNameWithShadowsWhenSwitchedOn) {
  groundShadowFlag = 1;
  load(kVersion1);
  ASSERT_EQ(list->count, 3);
  const struct {
    const char* name;
    int surface, scrub;
  } expected[] = {{"GRASS.RAW", 200, 1}, {"ROCK.RAW", 1200, 0}, {"SHADOW.RAW", 200, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(list->entries[i].name, expected[i].name);
    EXPECT_EQ(list->entries[i].handle, 0);
    EXPECT_EQ(list->surfaceTypes[i], expected[i].surface);
    EXPECT_EQ(list->scrubTypes[i], expected[i].scrub);
  }

  // With the flag off only the 2 ordinary entries count. Slot 2 held surface 200 from the load
  // above, so reading 0 there proves the reset.
  groundShadowFlag = 0;
  load(kVersion1);
  EXPECT_EQ(list->count, 2);
  EXPECT_EQ(list->surfaceTypes[2], 0);  // cleared before reading
}

TEST_F(TextureList, OldFormatUpperCasesNamesAndTakesTheNumberAfterTheComma) {
  groundShadowFlag = 1;
  // No "Version" line marks the old format, so the counts stand on the first line. The lines end
  // in CR LF, and the CR must not end up in a name. The second entry has no number, which leaves
  // its surface type at 0.
  load("2,1\r\ngrass.raw,1200\r\nrock.raw\r\nshade.raw,300\r\n");
  ASSERT_EQ(list->count, 3);
  EXPECT_STREQ(list->entries[0].name, "GRASS.RAW");
  EXPECT_EQ(list->surfaceTypes[0], 1200);
  EXPECT_STREQ(list->entries[1].name, "ROCK.RAW");
  EXPECT_EQ(list->surfaceTypes[1], 0);
  EXPECT_EQ(list->scrubTypes[0], 0);
  EXPECT_STREQ(list->entries[2].name, "SHADE.RAW");
}

TEST_F(TextureList, WrittenListsReadBackTheSame) {
  groundShadowFlag = 1;
  load(kVersion1);
  // Cells name entry 2 as their shadow layer (several times) and carry the markers.
  const uint16_t secondTextures[] = {2, 2, 0x8000, 0x4000, 2, 7};
  // The result must say "2,1" again: entry 2 is named three times but counts as one shadow
  // texture. The markers 0x8000 and 0x4000 have zero low bits yet must not turn entry 0 into a
  // shadow, and 7 lies beyond the three entries and adds nothing.
  list->save("copy.txt", secondTextures);
  EXPECT_EQ(dir.read("data/copy.txt"), kVersion1);

  // A second list is used so that values still held by the first cannot hide a field that was not
  // written or read.
  CTextureList* again = new CTextureList;
  again->load("copy.txt");
  ASSERT_EQ(again->count, list->count);
  for (int i = 0; i < list->count; ++i) {
    EXPECT_STREQ(again->entries[i].name, list->entries[i].name);
    EXPECT_EQ(again->surfaceTypes[i], list->surfaceTypes[i]);
    EXPECT_EQ(again->scrubTypes[i], list->scrubTypes[i]);
  }
  delete again;

  // Without cells naming a shadow texture every entry is an ordinary one.
  list->save("plain.txt");
  EXPECT_NE(dir.read("data/plain.txt").find("\n3,0\n"), std::string::npos);
}

TEST_F(TextureList, AScrubTypeKeepsItsLowByteAndIsNotJudgedHere) {
  // The terrain's scrub pass is the one that refuses a level above 3, when it
  // meets it on a drawn tile; the list only stores what the file says.
  groundShadowFlag = 1;
  load("Version\n1\ntextureCount,shadowTextureCount\n4,0\n200,4,A.RAW\n300,259,B.RAW\n400,-1,C.RAW\n"
       "500,7,D.RAW\n");
  ASSERT_EQ(list->count, 4);
  // The stored value is the number modulo 256: 259 - 256 = 3, and -1 becomes 255. 4 and 7 pass
  // unchanged although they are above 3.
  const int expected[] = {4, 3, 255, 7};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->scrubTypes[i], expected[i]) << "entry " << i;
  EXPECT_EQ(list->surfaceTypes[1], 300);
  EXPECT_STREQ(list->entries[3].name, "D.RAW");
}

TEST_F(TextureList, SelectUsesTheLowTwelveBits) {
  // Selecting needs real pictures under art/, unlike loading a list, which the other tests do
  // without them.
  for (const char* name : {"art/GRASS.RAW", "art/ROCK.RAW", "art/SHADOW.RAW"})
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file(name), 64, 0x808080));
  load(kVersion1);
  // 4097 & 0xFFF = 1, so the higher bit is dropped before the index is checked against the count
  // of 3.
  list->select(4096 + 1);
  EXPECT_STREQ(getCurrentTexture(0).name, "ROCK.RAW");
  // The last entry ends up current, and entry 0 is cached although it was not selected by itself.
  list->selectAll();
  EXPECT_STREQ(getCurrentTexture(0).name, "SHADOW.RAW");
  EXPECT_EQ(isTextureCached(list->entries[0]), 1);
  list->modify(0);
  EXPECT_STREQ(getCurrentTexture(0).name, "GRASS.RAW");
}

// Each line is read as its scan reads it: text after the last value is
// ignored, and what a line does not give stays 0 (an entry without a name
// names no texture).
TEST_F(TextureList, LinesReadAsTheirScansRead) {
  groundShadowFlag = 1;
  struct Entry {
    const char* name;
    int surface, scrub;
  };
  struct Case {
    const char* what;
    const char* file;
    int count;
    Entry first;
  } const cases[] = {
      {"text after each value",
       "Version\n1 (one)\nlabel\n1,0 entries\n200,1,GRASS.RAW is grass\n",
       1,
       {"GRASS.RAW", 200, 1}},
      {"one count: no shadow textures", "Version\n1\nlabel\n1\n200,1,GRASS.RAW\n", 1, {"GRASS.RAW", 200, 1}},
      {"no counts: no entries", "Version\n1\nlabel\nnone\n", 0, {"", 0, 0}},
      {"old format, one count", "1\ngrass.raw,200\n", 1, {"GRASS.RAW", 200, 0}},
      {"an entry of one number", "Version\n1\nlabel\n1,0\n200\n", 1, {"", 200, 0}},
      {"an entry without its scrub type", "Version\n1\nlabel\n1,0\n200,A.RAW\n", 1, {"", 200, 0}},
      {"an entry without a name", "Version\n1\nlabel\n1,0\n200,2\n", 1, {"", 200, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(kVersion1);  // a name left from the list before must not stay
    load(c.file);
    ASSERT_EQ(list->count, c.count);
    // With no entries there is no first one to compare; the count is the whole check.
    if (c.count == 0) continue;
    EXPECT_STREQ(list->entries[0].name, c.first.name);
    EXPECT_EQ(list->surfaceTypes[0], c.first.surface);
    EXPECT_EQ(list->scrubTypes[0], c.first.scrub);
  }
}

TEST_F(TextureListDeathTest, BadFilesAndIndicesStopWithAClearMessage) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"Version\n2\nlabel\n1,0\n", "Bad version : 2"},
      {"Version\nnone\nlabel\n1,0\n", "CTextureList::load - Bad version : 0"},  // the version stays 0
      {"Version\n", "Unexpected end of file"},
      {"Version\n1\nlabel\n3,0\n200,0,A.RAW\n", "Unexpected end of file"},
      {"Version\n1\nlabel\n-1,0\n", "Bad counts"},
      {"Version\n1\nlabel\n1000,1000\n", "Too many textures"},
      {"2000,0\n", "Bad counts"},
      {"Version\n1\nlabel\n1,0\n200,0,ANAMEOFSIXTEEN01.RAW\n", "Texture name too long"},
      {"1,0\nfifteencharsxxxlonger,100\n", "Texture name too long"},
  };
  groundShadowFlag = 1;
  for (const Case& c : cases) {
    // Two limits show in the table: 2000 is refused as a single count, while 1000 and 1000 pass
    // that check and fail on their sum. The long names have 20 and 21 characters. A promise of 3
    // entries with 1 line present must stop at the end of the file.
    dir.write("data/bad.txt", c.file);
    // The load runs in a child process, so its exit leaves this process and its list untouched for
    // the next case. The message is matched as a pattern anywhere in the error output.
    EXPECT_EXIT(list->load("bad.txt"), ::testing::ExitedWithCode(1), c.message) << c.file;
  }
  EXPECT_EXIT(list->load("missing.txt"), ::testing::ExitedWithCode(1), "CTextureList::load - Bad filename : missing.txt");
  load(kVersion1);
  // Indices 0 to 2 are valid here, so 3 is the first one refused. 4095 is the largest value that
  // twelve bits can hold.
  EXPECT_EXIT(list->select(3), ::testing::ExitedWithCode(1), "CTextureList::select - invalid index 3, count = 3");
  EXPECT_EXIT(list->modify(4095), ::testing::ExitedWithCode(1), "CTextureList::modify - invalid index 4095, count = 3");
}

}  // namespace
