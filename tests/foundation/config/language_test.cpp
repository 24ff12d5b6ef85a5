#include "foundation/config/language.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/system/text_format.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

bool onDisk(const char* name) {
  plat::FileStat stat;
  return plat::statFile(name, stat);
}

TEST(LanguageTable, CodesNamesAndIndices) {
  struct SCase {
    int index;
    const char* code;
    const char* name;
  };
  const SCase cases[] = {
      {0, "BAS", "Basque"},   {7, "ENG", "English"},  {9, "FRE", "French"},   {10, "GER", "German"},
      {15, "JPN", "Japanese"}, {21, "SLO", "Slovak"}, {22, "SLV", "Slovenian"}, {26, "TUR", "Turkish"},
      // Outside the table: English.
      {-1, "ENG", "English"}, {27, "ENG", "English"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_STREQ(languageCode(c.index), c.code);
    EXPECT_STREQ(languageName(c.index), c.name);
  }
  EXPECT_EQ(languageIndex("ger"), 10);
  EXPECT_EQ(languageIndex("Tur"), 26);
  EXPECT_EQ(languageIndex("BAS"), 0);
  for (const char* unknown : {"", "XYZ", "GERM", "GE", "../GER"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(languageIndex(unknown), kEnglishLanguage);
    EXPECT_FALSE(isKnownLanguage(unknown));
  }
  EXPECT_EQ(languageIndex(nullptr), kEnglishLanguage);
  EXPECT_TRUE(isKnownLanguage("swe"));
}

// Every code of letters and digits names its archive, the table's codes in the
// table's capitals; a code holding anything else would name a path and names
// nothing.
TEST(LanguageTable, PlainCodesNameAnArchive) {
  struct SCase {
    const char* code;
    const char* archive;  // null: no name
  };
  const SCase cases[] = {
      {"ger", "GERtxt.pod"}, {"Tur", "TURtxt.pod"}, {"XYZ", "XYZtxt.pod"}, {"ab12", "ab12txt.pod"},
      {"ABCDEF", "ABCDEFtxt.pod"},
      {"", nullptr},         {"../GER", nullptr},  {"GER/..", nullptr},   {"G\\R", nullptr},
      {"/GER", nullptr},     {"c:GER", nullptr},   {"G\xc3\xa9R", nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.code);
    char name[32] = "stale";
    EXPECT_EQ(languageArchiveName(c.code, name, sizeof name), c.archive != nullptr);
    EXPECT_STREQ(name, c.archive ? c.archive : "");
  }
  char name[32];
  EXPECT_FALSE(languageArchiveName(nullptr, name, sizeof name));
}

TEST(LanguageMarker, TheFirstMarkerInTableOrderWinsAndOnlyItIsDeleted) {
  TempDir dir;
  ScopedCurrentFolder here(dir.path());
  dir.write("GER.LAN", "");
  dir.write("FRE.LAN", "");
  char language[7] = "";
  pickLanguageFromMarker(language, sizeof language);
  EXPECT_STREQ(language, "FRE");
  EXPECT_FALSE(onDisk("FRE.LAN"));
  EXPECT_TRUE(onDisk("GER.LAN"));

  // A set language leaves the markers alone.
  char set[7] = "ITA";
  pickLanguageFromMarker(set, sizeof set);
  EXPECT_STREQ(set, "ITA");
  EXPECT_TRUE(onDisk("GER.LAN"));

  // A marker in any letter case is found; a folder of that name is no marker.
  std::remove(dir.file("GER.LAN").c_str());
  plat::makeFolder("DUT.LAN");
  dir.write("swe.lan", "");
  char lower[7] = "";
  pickLanguageFromMarker(lower, sizeof lower);
  EXPECT_STREQ(lower, "SWE");
  EXPECT_FALSE(onDisk("swe.lan"));

  char none[7] = "";
  pickLanguageFromMarker(none, sizeof none);
  EXPECT_STREQ(none, "");
}

}  // namespace
