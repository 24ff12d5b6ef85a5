/*
 * Checks an INI store held in memory by feeding it whole texts and reading back values or the
 * edited text. The calls go setText, then setSection, then a getter or setter, because both act on
 * the section chosen last. A getter that finds nothing leaves the caller's variable untouched, so
 * the tests preset it with a value that cannot pass for a result.
 */
#include "foundation/config/memory_ini.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a fresh store for each look-up, so no case sees another's text or section. The preset
// "none" comes back when getString finds nothing, which keeps a missing key apart from "k=", whose
// value is the empty string.
std::string lookUp(const char* text, const char* section, const char* key) {
  CMemoryIni ini;
  ini.setText(text);
  ini.setSection(section);
  char buf[64] = "none";
  ini.getString(key, buf, sizeof buf);
  return buf;
}

TEST(MemoryIni, FindsValuesTheLooseWay) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      // names differ only in case, blanks around "=", CR LF line ends
      {"[gRaPhics]\r\n  Width \t =  640 x 480 \r\n", "Graphics", "width", "640 x 480"},
      {"\n\n  [Event01]  \n\n track=hill.lvl\n", "EVENT01", "Track", "hill.lvl"},
      // inner white space becomes blanks
      {"[S]\nname=a\tb\n", "S", "name", "a b"},
      {"[S]\nk=\n", "S", "k", ""},
      // the first matching line wins
      {"[S]\nk=1\nk=2\n", "S", "k", "1"},
      // a section ends at the next line that begins with "["
      {"[A]\nx=1\n[B]\ny=2\n", "A", "y", "none"},
      {"[A]\nx=1\n [junk\ny=2\n", "A", "y", "none"},
      {"[A]\nx=1\n[B]\ny=2\n", "B", "y", "2"},
      // only whole keys match; a line without "=" holds no value
      {"[S]\nkey2=1\nkey 1\n", "S", "key", "none"},
      {"[S]\n=1\n", "S", "", "none"},
      {"[S]", "S", "k", "none"},
      {"", "S", "k", "none"},
      {"k=1\n", "", "k", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lookUp(c.text, c.section, c.key), c.expected);
  }
}

TEST(MemoryIni, LongLinesAreCutAndValuesFitTheBuffer) {
  // The key's line is 2 + 600 = 602 characters and is cut to 511, which leaves 511 - 2 = 509 for
  // the value. The cut-off rest must not swallow the line after it, so "next" is read as well.
  std::string longValue(600, 'v');
  std::string text = "[S]\nk=" + longValue + "\nnext=1\n";
  CMemoryIni ini;
  ini.setText(text.c_str());
  ini.setSection("S");
  char big[1024] = "";
  ini.getString("k", big, sizeof big);
  EXPECT_EQ(std::string(big), std::string(509, 'v'));  // a line is at most 511 characters
  char small[8] = "";
  ini.getString("k", small, sizeof small);
  EXPECT_STREQ(small, "vvvvvvv");
  int next = 0;
  ini.getInt("next", next);
  EXPECT_EQ(next, 1);
}

// Compares the text that setString leaves behind. A replaced line takes the caller's spelling of
// the key, as "x = 1" becomes "X=9", and ends in a bare LF even where the lines around it use CR
// LF. A last line without a line end gets one before anything is added after it.
TEST(MemoryIni, SetStringEditsTheText) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      // the key's line and the blank lines after it are replaced
      {"[A]\nx = 1\n\n\n[B]\nx=2\n", "a", "X", "9", "[A]\nX=9\n[B]\nx=2\n"},
      {"[A]\r\nx=1\r\ny=2\r\n", "A", "x", "3", "[A]\r\nx=3\ny=2\r\n"},
      {"[A]\nx=1", "A", "x", "2", "[A]\nx=2\n"},
      // a new key goes before the next section header
      {"[A]\nx=1\n\n[B]\nx=2\n", "A", "y", "5", "[A]\nx=1\n\ny=5\n[B]\nx=2\n"},
      // or at the end of the text
      {"[A]\nx=1\n", "A", "y", "5", "[A]\nx=1\ny=5\n"},
      {"[A]\nx=1", "A", "y", "5", "[A]\nx=1\ny=5\n"},
      // a missing section is appended
      {"[A]\nx=1\n", "C", "k", "v", "[A]\nx=1\n[C]\nk=v\n"},
      {"[A]\nx=1", "C", "k", "v", "[A]\nx=1\n[C]\nk=v\n"},
      {"", "C", "k", "v", "[C]\nk=v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    CMemoryIni ini;
    ini.setText(c.before);
    ini.setSection(c.section);
    EXPECT_EQ(ini.setString(c.key, c.value), 1);
    EXPECT_STREQ(ini.getText(), c.after);
    char buf[16] = "none";
    ini.getString(c.key, buf, sizeof buf);
    EXPECT_STREQ(buf, c.value);
  }
}

// Editing one section, adding another and replacing the text keep every
// section's values found.
TEST(MemoryIni, EditsKeepEverySectionFound) {
  CMemoryIni ini;
  ini.setText("[A]\nx=1\n[B]\ny=2\n");
  // Changes the store's current section as a side effect, which is why setSection comes again
  // before each setString below.
  auto value = [&ini](const char* section, const char* key) {
    ini.setSection(section);
    char buf[16] = "none";
    ini.getString(key, buf, sizeof buf);
    return std::string(buf);
  };
  // Looks section B up before the edit in front of it, so a place remembered from here would be
  // wrong afterwards.
  EXPECT_EQ(value("B", "y"), "2");
  ini.setSection("A");
  ASSERT_EQ(ini.setString("longer", "a value that moves section B down"), 1);
  EXPECT_EQ(value("B", "y"), "2");
  EXPECT_EQ(value("A", "x"), "1");
  ini.setSection("C");
  ASSERT_EQ(ini.setString("z", "3"), 1);
  EXPECT_EQ(value("C", "z"), "3");
  ini.setSection("C");
  ASSERT_EQ(ini.setString("w", "4"), 1);
  EXPECT_EQ(value("C", "w"), "4");
  EXPECT_EQ(value("B", "y"), "2");
  ini.setText("[B]\ny=5\n[A]\nx=6\n");
  EXPECT_EQ(value("B", "y"), "5");
  EXPECT_EQ(value("A", "x"), "6");
  EXPECT_EQ(value("C", "z"), "none");
}

TEST(MemoryIni, SetStringCannotInjectLinesOrSections) {
  CMemoryIni ini;
  ini.setText("[A]\nx=1\n[B]\ny=2\n");
  ini.setSection("A");
  // Line breaks are dropped from a value and the rest is kept, so "[B]" lands inside x's line,
  // where it cannot begin a section. Keys and section names with line breaks are refused instead:
  // setString returns 0 and the text stays as it was.
  EXPECT_EQ(ini.setString("x", "1\n[B]\ny=666\r"), 1);
  EXPECT_STREQ(ini.getText(), "[A]\nx=1[B]y=666\n[B]\ny=2\n");
  EXPECT_EQ(ini.setString("z\n[B]\ny", "666"), 0);
  ini.setSection("A]\n[B");
  EXPECT_EQ(ini.setString("y", "666"), 0);
  EXPECT_STREQ(ini.getText(), "[A]\nx=1[B]y=666\n[B]\ny=2\n");
  ini.setSection("B");
  int y = 0;
  ini.getInt("y", y);
  EXPECT_EQ(y, 2);
}

TEST(MemoryIni, TypedAccessAndEmptyText) {
  CMemoryIni ini;
  EXPECT_EQ(ini.getText(), nullptr);
  EXPECT_FALSE(ini.hasSection("Series"));
  ini.setSection("Series");
  int purse = 7;
  ini.getInt("purse", purse);
  EXPECT_EQ(purse, 7);
  // There is no text yet, so the first write makes the section header along with the key.
  ini.setInt("purse", 1500);
  ini.setFloat("ratio", 0.25f);
  EXPECT_STREQ(ini.getText(), "[Series]\npurse=1500\nratio=0.25\n");
  EXPECT_TRUE(ini.hasSection("SERIES"));
  float ratio = 0;
  ini.getFloat("ratio", ratio);
  ini.getInt("purse", purse);
  // 0.25 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(ratio, 0.25f);
  EXPECT_EQ(purse, 1500);
  ini.setText(nullptr);
  EXPECT_EQ(ini.getText(), nullptr);
}

}  // namespace
