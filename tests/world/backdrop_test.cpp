#include "world/backdrop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/io/streams.h"

namespace {

// Reads a section from text; the error, or "" when it was read.
std::string readSection(const std::string& text) {
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  char error[256] = "";
  return readBackdrop(&in, error, sizeof error) ? "" : error;
}

std::string writeSection() {
  COutStreamMemory out;
  EXPECT_TRUE(writeBackdrop(&out));
  return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
}

TEST(Backdrop, TheTypeIsAlwaysZeroAndTheNamesAreKept) {
  ASSERT_EQ(readSection("backdropType,backdropCount\n3,2\nbackdropModelName\nhills.smf\nsky.smf\n"), "");
  EXPECT_EQ(backdropType, 0);
  EXPECT_EQ(backdropCount, 2);
  EXPECT_STREQ(backdropModelName[0], "hills.smf");
  EXPECT_STREQ(backdropModelName[1], "sky.smf");
}

TEST(Backdrop, NoSectionEmptiesTheTable) {
  ASSERT_EQ(readSection("x\n1,1\nx\nhills.smf\n"), "");
  char error[64] = "";
  EXPECT_TRUE(readBackdrop(nullptr, error, sizeof error));
  EXPECT_EQ(backdropCount, 0);
  EXPECT_EQ(backdropType, 0);
  EXPECT_EQ(writeSection(), "backdropType,backdropCount\n0,0\nbackdropModelName\n");
}

TEST(Backdrop, RoundTripsThroughTheWriter) {
  const std::string section =
      "backdropType,backdropCount\n0,5\nbackdropModelName\na.smf\nbb.smf\nmountains_far_0.smf\nd\ne.smf\n";
  ASSERT_EQ(readSection(section), "");
  EXPECT_EQ(backdropCount, 5);
  EXPECT_STREQ(backdropModelName[2], "mountains_far_0.smf");  // 19 characters: the longest that fits
  EXPECT_EQ(writeSection(), section);
  ASSERT_EQ(readSection(writeSection()), "");
  EXPECT_EQ(backdropCount, 5);
  EXPECT_STREQ(backdropModelName[4], "e.smf");
}

TEST(Backdrop, MalformedSectionsAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"six names", "l\n0,6\nl\na\nb\nc\nd\ne\nf\n", "Too many backdrop model names: 6 (at most 5)"},
      {"a huge count", "l\n0,2000000000\nl\na\n", "Too many backdrop model names: 2000000000 (at most 5)"},
      {"a name of 20 characters", "l\n0,1\nl\nmountains_far_01.smf\n",
       "Backdrop model name longer than 19 characters: mountains_far_01.smf"},
      {"a very long name", "l\n0,1\nl\n" + std::string(400, 'x') + "\n", "Backdrop model name longer than 19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(readSection(c.text).find(c.error), std::string::npos) << readSection(c.text);
  }
}

// Each line is read as its scan reads it: what a line does not give keeps
// its start value (no names, empty names), text after the last value is
// ignored, and a section cut short keeps what it gave.
TEST(Backdrop, LinesAreReadAsTheirScansReadThem) {
  struct Case {
    const char* name;
    std::string text;
    int count;
    const char* names[3];
  };
  const Case cases[] = {
      {"the type alone", "l\n3\nl\n", 0, {}},
      {"no numbers", "l\nzero,one\nl\n", 0, {}},
      {"a negative count", "l\n0,-1\nl\n", -1, {}},  // kept as given: it names nothing
      {"no value line", "l\n", 0, {}},
      {"text after the count", "l\n0,2 two hills\nl\na.smf\nb.smf\n", 2, {"a.smf", "b.smf"}},
      {"text after a name", "l\n0,1\nl\nhills.smf // the far hills\n", 1, {"hills.smf"}},
      {"an empty name line", "l\n0,2\nl\n\nb.smf\n", 2, {"", "b.smf"}},
      {"fewer names than counted", "l\n0,3\nl\na\nb\n", 3, {"a", "b", ""}},
      {"no name label", "l\n0,1\n", 1, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& name : backdropModelName) std::strcpy(name, "old");
    ASSERT_EQ(readSection(c.text), "");
    EXPECT_EQ(backdropType, 0);
    ASSERT_EQ(backdropCount, c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_STREQ(backdropModelName[i], c.names[i]) << i;
  }
  backdropCount = 0;
}

// The reader stores the count the section gives and the writer writes the
// held count back, a count below zero with no names after it.
TEST(Backdrop, ACountBelowZeroIsKeptAndWrittenBack) {
  ASSERT_EQ(readSection("backdropType,backdropCount\n1,-2\nbackdropModelName\n"), "");
  EXPECT_EQ(backdropCount, -2);
  EXPECT_EQ(backdropType, 0);
  EXPECT_EQ(writeSection(), "backdropType,backdropCount\n0,-2\nbackdropModelName\n");
  ASSERT_EQ(readSection(writeSection()), "");
  EXPECT_EQ(backdropCount, -2);
  backdropCount = 0;
}

}  // namespace
