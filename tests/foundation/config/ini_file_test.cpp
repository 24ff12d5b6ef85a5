#include "foundation/config/ini_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

// A settings folder of its own for each test, entered as the working folder,
// so that the program-style path ".\system\test.ini" is used as the game does.
class IniFileTest : public ::testing::Test {
 protected:
  IniFileTest() : cwd(dir.path()) { std::filesystem::create_directories(dir.file("system")); }

  void writeFile(const std::string& text) { dir.write("system/test.ini", text); }
  std::string readFile() const { return dir.read("system/test.ini"); }
  bool fileExists(const char* rel) const { return std::filesystem::exists(dir.file(rel)); }

  std::string get(const char* section, const char* key, const char* def = "none") {
    char buf[256];
    gIni.getProfileString(section, key, def, buf, sizeof buf, kFile);
    return buf;
  }

  static constexpr const char* kFile = ".\\system\\test.ini";
  TempDir dir;
  ScopedCurrentFolder cwd;
};

TEST_F(IniFileTest, MissingFileSectionOrKeyLeavesEveryTypedValue) {
  struct Case {
    const char* text;  // null: no file at all
    const char* why;
  };
  const Case cases[] = {
      {nullptr, "no file"},
      {"[Other]\nnumber=5\nratio=9\nexact=9\nname=x\n", "no such section"},
      {"[Game]\nunrelated=1\n[Other]\nnumber=5\nratio=9\nexact=9\nname=x\n", "key only elsewhere"},
      {"[Game]\nnumber=\nratio=abc\nexact=--\nother=1\n", "values that do not convert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(dir.file("system/test.ini"));
    if (c.text) writeFile(c.text);
    CIniFile ini(kFile, "Game");
    int number = 42;
    float ratio = 0.123456789f;
    double exact = 0.1234567890123;
    char name[16] = "keep";
    ini.getInt("number", number);
    ini.getFloat("ratio", ratio);
    ini.getDouble("exact", exact);
    ini.getString("name", name, sizeof name);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(ratio, 0.123456789f);
    EXPECT_EQ(exact, 0.1234567890123);
    EXPECT_STREQ(name, "keep");
  }
}

TEST_F(IniFileTest, TypedValuesConvertLikeTheCLibrary) {
  writeFile("[S]\nc=1e3\nd=2.5x\n");
  CIniFile ini(kFile, "S");
  float c = 0, d = 0;
  ini.getFloat("c", c);
  ini.getFloat("d", d);
  EXPECT_EQ(c, 1000.0f);
  EXPECT_EQ(d, 2.5f);

  // Integers: the leading number; out of range saturates instead of wrapping.
  struct Case {
    const char* stored;
    int expected;
  };
  const Case cases[] = {
      {"12abc", 12},
      {" -7", -7},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    writeFile(std::string("[S]\nn=") + c.stored + "\n");
    int n = 5;
    ini.getInt("n", n);
    EXPECT_EQ(n, c.expected);
  }
}

TEST_F(IniFileTest, FloatsAreWrittenInShortestForm) {
  CIniFile ini(kFile, "S");
  ini.setFloat("tenth", 0.1f);
  ini.setFloat("small", 0.00001f);
  ini.setFloat("big", 1000000.0f);
  ini.setInt("neg", -5);
  ini.setDouble("half", 0.5);
  EXPECT_EQ(readFile(), "[S]\nhalf=0.5\nneg=-5\nbig=1e+06\nsmall=1e-05\ntenth=0.1\n");
}

TEST_F(IniFileTest, KeyIsSearchedOnlyInsideItsOwnSection) {
  writeFile("[Profile_0]\nname=Ann\n[Profile_1]\nname=Bob\nmoney=500\n");
  // Reading: Profile_0 has no money; Profile_1's is not taken.
  EXPECT_EQ(get("Profile_0", "money"), "none");
  EXPECT_EQ(get("Profile_1", "money"), "500");
  // Writing: the key is added to Profile_0, Profile_1 keeps its line.
  EXPECT_EQ(gIni.writeProfileString("Profile_0", "money", "20", kFile), 1);
  EXPECT_EQ(readFile(), "[Profile_0]\nmoney=20\nname=Ann\n[Profile_1]\nname=Bob\nmoney=500\n");
  EXPECT_EQ(get("Profile_1", "money"), "500");
}

TEST_F(IniFileTest, WritesPlaceLinesWhereTheFormatExpects) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      // first key of the first section, header on the first line
      {"[A]\nx=1\ny=2\n[B]\nx=3\n", "A", "x", "9", "[A]\nx=9\ny=2\n[B]\nx=3\n"},
      // a key in the middle of a later section
      {"[A]\nx=1\n[B]\nx=3\ny=4\n", "B", "x", "", "[A]\nx=1\n[B]\nx=\ny=4\n"},
      // a new key goes right after its section's header
      {"[A]\nx=1\n[B]\nx=3\n", "B", "z", "5", "[A]\nx=1\n[B]\nz=5\nx=3\n"},
      // a missing section is appended
      {"[A]\nx=1\n", "C", "k", "v", "[A]\nx=1\n[C]\nk=v\n"},
      // a last line without its line end is kept on its own line
      {"[A]\nx=1", "C", "k", "v", "[A]\nx=1\n[C]\nk=v\n"},
      {"[A]", "A", "k", "v", "[A]\nk=v\n"},
      {"[A]\nx=1", "A", "x", "2", "[A]\nx=2\n"},
      // CR LF lines are understood and the untouched ones kept as they were
      {"[A]\r\nx=1\r\ny=2\r\n", "A", "y", "3", "[A]\r\nx=1\r\ny=3\n"},
      {"[A]\r\nx=1\r\n", "A", "z", "3", "[A]\r\nz=3\nx=1\r\n"},
      // letter case counts
      {"[a]\nX=1\n", "a", "x", "2", "[a]\nx=2\nX=1\n"},
      // an empty file
      {"", "S", "k", "v", "[S]\nk=v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + " in " + c.before);
    writeFile(c.before);
    EXPECT_EQ(gIni.writeProfileString(c.section, c.key, c.value, kFile), 1);
    EXPECT_EQ(readFile(), c.after);
    EXPECT_EQ(get(c.section, c.key), c.value);
  }
}

TEST_F(IniFileTest, CrLfAndLfFilesReadTheSame) {
  for (const char* text : {"[G]\nw=640\nname=a b\n", "[G]\r\nw=640\r\nname=a b\r\n", "[G]\nw=640\nname=a b"}) {
    SCOPED_TRACE(text);
    writeFile(text);
    EXPECT_EQ(get("G", "w"), "640");
    EXPECT_EQ(get("G", "name"), "a b");
  }
}

TEST_F(IniFileTest, WritingTheStoredValueLeavesTheFileUntouched) {
  writeFile("[A]\r\nx=1\r\n");
  ASSERT_TRUE(plat::setFileTimes(kFile, 1000000, 1000000));
  EXPECT_EQ(gIni.writeProfileString("A", "x", "1", kFile), 1);
  plat::FileStat st;
  ASSERT_TRUE(plat::statFile(kFile, st));
  EXPECT_EQ(st.mtime, 1000000);
  EXPECT_EQ(readFile(), "[A]\r\nx=1\r\n");
  EXPECT_FALSE(fileExists("system/test.inx"));
}

TEST_F(IniFileTest, ANullValueRemovesOnlyThatKeyOfThatSection) {
  writeFile("[A]\r\nx=1\r\nsecret=hunter2\r\ny=2\r\n[B]\r\nsecret=keep\r\n");
  EXPECT_EQ(gIni.writeProfileString("A", "secret", nullptr, kFile), 1);
  EXPECT_EQ(readFile(), "[A]\r\nx=1\r\ny=2\r\n[B]\r\nsecret=keep\r\n");
  // Nothing to remove: the file stays as it is, and no file is made.
  EXPECT_EQ(gIni.writeProfileString("A", "secret", nullptr, kFile), 1);
  EXPECT_EQ(readFile(), "[A]\r\nx=1\r\ny=2\r\n[B]\r\nsecret=keep\r\n");
  EXPECT_EQ(gIni.writeProfileString("A", "secret", nullptr, ".\\system\\none.ini"), 1);
  EXPECT_FALSE(fileExists("system/none.ini"));
}

TEST_F(IniFileTest, FileIsReplacedWholeThroughTemporaryFile) {
  // The temporary file is the name with its last character replaced by "x";
  // a name that already ends in "x" (either case) gets one added instead.
  struct Case {
    const char* file;
    const char* temporary;
  };
  const Case cases[] = {
      {"system/test.ini", "system/test.inx"},
      {"system/prefs.inx", "system/prefs.inxx"},
      {"system/OPTIONS.INX", "system/OPTIONS.INXx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir.write(c.file, "[A]\nx=1\n");
    std::ifstream before(dir.file(c.file), std::ios::binary);  // held open
    dir.write(c.temporary, "stale leftover of an earlier crash");
    EXPECT_EQ(gIni.writeProfileString("A", "x", "2", c.file), 1);
    // The old file was never written in place: a reader that had it open
    // still sees the complete old text, and the new one arrived complete.
    std::string old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    EXPECT_EQ(old, "[A]\nx=1\n");
    EXPECT_EQ(dir.read(c.file), "[A]\nx=2\n");
    EXPECT_FALSE(fileExists(c.temporary)) << "the temporary became the file";
  }
}

TEST_F(IniFileTest, FileThatCannotBeCreatedReportsFailure) {
  EXPECT_EQ(gIni.writeProfileString("A", "x", "1", ".\\missing\\test.ini"), 0);
  EXPECT_FALSE(fileExists("missing"));
  EXPECT_EQ(gIni.writeProfileString("A", "x", "1", ""), 0);
}

TEST_F(IniFileTest, ValuesAndNamesCannotInjectLinesOrSections) {
  writeFile("[A]\nx=1\n[B]\ny=2\n");
  EXPECT_EQ(gIni.writeProfileString("A", "x", "evil\n[B]\r\ny=666\t\x7f", kFile), 1);
  EXPECT_EQ(readFile(), "[A]\nx=evil[B]y=666\n[B]\ny=2\n");
  EXPECT_EQ(get("B", "y"), "2");
  // Names holding control characters are refused and change nothing.
  EXPECT_EQ(gIni.writeProfileString("A", "k\n[B]\ny", "1", kFile), 0);
  EXPECT_EQ(gIni.writeProfileString("A]\n[B", "y", "1", kFile), 0);
  EXPECT_EQ(readFile(), "[A]\nx=evil[B]y=666\n[B]\ny=2\n");
}

TEST_F(IniFileTest, GetProfileStringRespectsTheBuffer) {
  writeFile("[A]\nlong=abcdefghij\n");
  char buf[6] = "xxxxx";
  // A default that does not fit leaves the buffer alone.
  EXPECT_EQ(gIni.getProfileString("A", "long", "123456", buf, sizeof buf, kFile), 0);
  EXPECT_STREQ(buf, "xxxxx");
  // A found value is cut to size - 1.
  EXPECT_EQ(gIni.getProfileString("A", "long", "", buf, sizeof buf, kFile), 5);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(gIni.getProfileString("A", "nope", "dflt", buf, sizeof buf, kFile), 4);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(gIni.getProfileInt("A", "nope", -3, kFile), -3);
  bool differs = false;
  EXPECT_TRUE(gIni.isProfileString(differs, "A", "long", kFile, "abcdefghij"));
  EXPECT_FALSE(differs);
  EXPECT_TRUE(gIni.isProfileString(differs, "A", "long", kFile, "abc"));
  EXPECT_TRUE(differs);
  EXPECT_FALSE(gIni.isProfileString(differs, "A", "short", kFile, "abc"));
}

TEST_F(IniFileTest, MalformedFilesAreReadAroundTheirDamage) {
  std::string huge(100000, 'q');
  std::string binary("\0\xff\x01[A\x00]\n=\n==\n", 13);
  std::string text = "[A]\nbefore=1\n" + huge + "\n" + "x=" + huge + "[B]\n" + binary + "\nafter=2\n";
  text += "[B]\nafter=3\n";
  writeFile(text);
  EXPECT_EQ(get("A", "before"), "1");
  EXPECT_EQ(get("A", "after"), "2");  // a line holding "[" inside is no header
  EXPECT_EQ(get("A", "x").size(), 255u);
  // the first "[B]" line opens B
  EXPECT_EQ(get("B", "after"), "3");
  // and writes keep every other byte
  EXPECT_EQ(gIni.writeProfileString("A", "before", "5", kFile), 1);
  std::string expected = text;
  expected.replace(expected.find("before=1"), 8, "before=5");
  EXPECT_EQ(readFile(), expected);
}

TEST(IniFileDeathTest, MissingFileNameOrSectionIsFatal) {
  struct Case {
    const char* file;
    const char* section;
    bool write;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "S", false, "CIniFile::getString - filename not set!"},
      {"x.ini", nullptr, false, "CIniFile::getString - section not set!"},
      {nullptr, "S", true, "CIniFile::setString - filename not set!"},
      {"x.ini", "", true, "CIniFile::setString - section not set!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EXIT(
        {
          CIniFile ini(c.file, c.section);
          int v = 0;
          if (c.write)
            ini.setInt("k", v);
          else
            ini.getInt("k", v);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

TEST(IniFileDeathTest, UnreadableIntegerIsFatal) {
  TempDir dir;
  dir.write("bad.ini", "[A]\nk=abc\n");
  std::string path = dir.file("bad.ini");
  EXPECT_EXIT(gIni.getProfileInt("A", "k", 1, path.c_str()), ::testing::ExitedWithCode(1),
              "Bad ini read!");
}

}  // namespace
