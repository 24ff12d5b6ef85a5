#include "foundation/config/ini_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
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

// A save that fails after its temporary file was written (here the file's
// name is taken by a folder just before the temporary takes it) reports the
// failure and leaves no temporary file behind.
std::string gFolderInTheWay;
void putFolderInTheWay(EReplaceStep step) {
  if (step != EReplaceStep::kClosed || gFolderInTheWay.empty()) return;
  std::filesystem::remove(gFolderInTheWay);
  std::filesystem::create_directories(gFolderInTheWay + "/inside");
}

TEST_F(IniFileTest, AFailedSaveLeavesNoTemporaryFile) {
  writeFile("[A]\nx=1\n");
  gFolderInTheWay = dir.file("system/test.ini");
  setReplaceStepHook(putFolderInTheWay);
  const int single = gIni.writeProfileString("A", "x", "2", kFile);
  setReplaceStepHook(nullptr);
  EXPECT_EQ(single, 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("system/test.ini")));
  EXPECT_FALSE(fileExists("system/test.inx")) << "the temporary file of the failed save";

  // The same through an update of several values.
  std::filesystem::remove_all(dir.file("system/test.ini"));
  writeFile("[A]\nx=1\n");
  CIniFile ini(kFile, "A");
  ini.beginUpdate();
  ini.setString("x", "3");
  ini.setString("y", "4");
  setReplaceStepHook(putFolderInTheWay);
  const int update = ini.endUpdate();
  setReplaceStepHook(nullptr);
  gFolderInTheWay.clear();
  EXPECT_EQ(update, 0);
  EXPECT_FALSE(fileExists("system/test.inx")) << "the temporary file of the failed update";
}

// "[]" opens the section whose name is empty: its keys are its own, not the
// section's before it, and it is found and written as any other.
TEST_F(IniFileTest, AnEmptySectionNameIsASection) {
  writeFile("[A]\nk=1\n[]\nk=2\n");
  EXPECT_EQ(get("", "k"), "2");
  EXPECT_EQ(get("A", "k"), "1");
  EXPECT_EQ(gIni.writeProfileString("", "k", "3", kFile), 1);
  EXPECT_EQ(readFile(), "[A]\nk=1\n[]\nk=3\n");
  // A file of that section alone holds settings.
  writeFile("[]\nk=2\n");
  CIniFile ini(kFile, "");
  EXPECT_TRUE(ini.holdsSections());
  writeFile("k=2\n[\n");
  EXPECT_FALSE(ini.holdsSections()) << "no line opens a section";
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

// ---------------------------------------------------------------- updates: a save of many keys written once


// The disk format's write of one value, line by line as the format describes
// it: the key is looked for in its section (from the first "[section]" line
// to the next line that begins with "["); a found line is replaced by
// "key=value", a missing key goes right after the section's header, a missing
// section is appended with its header; no value removes the key's line; a
// key that holds the value already leaves the text as it is.
struct SLine {
  std::string raw;  // with its line feed; the last line may have none
  std::string content() const {
    std::string c = raw;
    if (!c.empty() && c.back() == '\n') c.pop_back();
    if (!c.empty() && c.back() == '\r') c.pop_back();
    return c;
  }
};

std::vector<SLine> linesOf(const std::string& text) {
  std::vector<SLine> lines;
  for (size_t pos = 0; pos < text.size();) {
    const size_t lf = text.find('\n', pos);
    const size_t end = lf == std::string::npos ? text.size() : lf + 1;
    lines.push_back({text.substr(pos, end - pos)});
    pos = end;
  }
  return lines;
}

// The header's line and the key's line (-1 when not there).
void locate(const std::vector<SLine>& lines, const std::string& section, const std::string& key, int& header,
            int& found) {
  header = found = -1;
  for (size_t i = 0; i < lines.size() && header < 0; ++i)
    if (lines[i].content() == "[" + section + "]") header = int(i);
  if (header < 0) return;
  for (size_t i = size_t(header) + 1; i < lines.size(); ++i) {
    const std::string c = lines[i].content();
    if (!c.empty() && c[0] == '[') return;
    const size_t eq = c.find('=');
    if (eq != std::string::npos && c.substr(0, eq) == key) {
      found = int(i);
      return;
    }
  }
}

std::string formatWrite(const std::string& text, const std::string& section, const std::string& key,
                        const std::optional<std::string>& value) {
  std::vector<SLine> lines = linesOf(text);
  int header, found;
  locate(lines, section, key, header, found);
  if (!value) {
    if (found >= 0) lines.erase(lines.begin() + found);
  } else if (found >= 0) {
    const std::string stored = lines[size_t(found)].content();
    if (stored.substr(stored.find('=') + 1) != *value) lines[size_t(found)].raw = key + "=" + *value + "\n";
  } else if (header >= 0) {
    if (lines[size_t(header)].raw.back() != '\n') lines[size_t(header)].raw += '\n';
    lines.insert(lines.begin() + header + 1, {key + "=" + *value + "\n"});
  } else {
    if (!lines.empty() && lines.back().raw.back() != '\n') lines.back().raw += '\n';
    lines.push_back({"[" + section + "]\n"});
    lines.push_back({key + "=" + *value + "\n"});
  }
  std::string out;
  for (const SLine& l : lines) out += l.raw;
  return out;
}

std::optional<std::string> formatRead(const std::string& text, const std::string& section, const std::string& key) {
  const std::vector<SLine> lines = linesOf(text);
  int header, found;
  locate(lines, section, key, header, found);
  if (found < 0) return std::nullopt;
  const std::string c = lines[size_t(found)].content();
  return c.substr(c.find('=') + 1);
}

int gReplaceSteps = 0;
void countReplaceSteps(EReplaceStep step) { gReplaceSteps += step == EReplaceStep::kReplaced; }

class IniUpdate : public ::testing::Test {
 protected:
  IniUpdate() : cwd(dir.path()) { setReplaceStepHook(countReplaceSteps); }
  ~IniUpdate() override { setReplaceStepHook(nullptr); }
  TempDir dir;
  ScopedCurrentFolder cwd;
};

// Random files of awkward lines (repeated sections and keys, CR LF, lines
// without "=", a key holding "=", a last line without its line end) and
// random writes and removals: the update, the single writes and the format
// agree on every read and on the bytes of the file.
TEST_F(IniUpdate, ManyWritesGiveTheBytesOfTheSameWritesOneByOne) {
  const std::vector<std::string> pieces = {"[A]\n", "[B]\n", "[A]\r\n", "[C\n", "k=1\n", "k=2\r\n", "j=\n",
                                           "a=b=c\n", "plain\n", "\n", "x=9\n", "[]\n", "=e\n", "k=3"};
  const std::vector<std::string> sections = {"A", "B", "C", "D"};
  const std::vector<std::string> keys = {"k", "j", "a", "x", "", "new", "a=b"};
  std::mt19937 random(20240611u);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (int n = int(random() % 14); n > 0; --n) text += pick(pieces);
    dir.write("batch.ini", text);
    dir.write("single.ini", text);
    std::string expected = text;
    CIniFile batch("batch.ini");
    batch.beginUpdate();
    for (int op = 0; op < 24; ++op) {
      const std::string section = pick(sections), key = pick(keys);
      SCOPED_TRACE("round " + std::to_string(round) + " op " + std::to_string(op) + " [" + section + "] " + key +
                   " in\n" + expected);
      std::optional<std::string> value;
      if (random() % 4) value = std::to_string(random() % 3);
      batch.setSection(section.c_str());
      expected = formatWrite(expected, section, key, value);
      EXPECT_EQ(batch.setString(key.c_str(), value ? value->c_str() : nullptr), 1);
      EXPECT_EQ(gIni.writeProfileString(section.c_str(), key.c_str(), value ? value->c_str() : nullptr, "single.ini"),
                1);
      ASSERT_EQ(dir.read("single.ini"), expected);
      const std::string probe = pick(keys);
      char got[64] = "<none>";
      batch.getString(probe.c_str(), got, sizeof got);
      EXPECT_EQ(std::string(got), formatRead(expected, section, probe).value_or("<none>")) << probe;
    }
    EXPECT_EQ(dir.read("batch.ini"), text) << "nothing is written before the update ends";
    gReplaceSteps = 0;
    EXPECT_EQ(batch.endUpdate(), 1);
    EXPECT_EQ(dir.read("batch.ini"), expected);
    EXPECT_LE(gReplaceSteps, 1) << "the file is replaced once";
  }
}

TEST_F(IniUpdate, NestedUpdatesWriteOnceAtTheOutermostEnd) {
  dir.write("s.ini", "[A]\nk=1\n");
  CIniFile ini("s.ini", "A");
  gReplaceSteps = 0;
  ini.beginUpdate();
  ini.setInt("k", 2);
  ini.beginUpdate();
  ini.setInt("j", 3);
  EXPECT_EQ(ini.endUpdate(), 1);
  EXPECT_EQ(dir.read("s.ini"), "[A]\nk=1\n");
  int j = 0;
  ini.getInt("j", j);
  EXPECT_EQ(j, 3) << "reads see the writes of the update";
  EXPECT_EQ(ini.endUpdate(), 1);
  EXPECT_EQ(dir.read("s.ini"), "[A]\nj=3\nk=2\n");
  EXPECT_EQ(gReplaceSteps, 1);

  // Nothing changed: the file is not written at all.
  ini.beginUpdate();
  ini.setInt("k", 2);
  EXPECT_EQ(ini.endUpdate(), 1);
  EXPECT_EQ(gReplaceSteps, 1);
  // A file that was not there is made by the update.
  CIniFile fresh("new.ini", "S");
  fresh.beginUpdate();
  fresh.setString("v", "x");
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.ini")));
  EXPECT_EQ(fresh.endUpdate(), 1);
  EXPECT_EQ(dir.read("new.ini"), "[S]\nv=x\n");
}

TEST_F(IniUpdate, AnUpdateThatCannotWriteLeavesTheFileAsItWas) {
  // A file in a folder that is not there cannot be made.
  CIniFile nowhere("missing/s.ini", "S");
  nowhere.beginUpdate();
  nowhere.setString("v", "x");
  EXPECT_EQ(nowhere.endUpdate(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

  // A refused key makes the whole update report failure; the rest is written.
  dir.write("s.ini", "[S]\nv=1\n");
  CIniFile ini("s.ini", "S");
  ini.beginUpdate();
  EXPECT_EQ(ini.setString("[T]", "x"), 0);
  EXPECT_EQ(ini.setString("v", "2"), 1);
  EXPECT_EQ(ini.endUpdate(), 0);
  EXPECT_EQ(dir.read("s.ini"), "[S]\nv=2\n");

  // A file kept from writing is left alone, by an update and by a single write.
  ini.setWritable(false);
  ini.beginUpdate();
  EXPECT_EQ(ini.setString("v", "3"), 0);
  EXPECT_EQ(ini.endUpdate(), 0);
  EXPECT_EQ(ini.setString("v", "4"), 0);
  EXPECT_EQ(dir.read("s.ini"), "[S]\nv=2\n");
}

}  // namespace
