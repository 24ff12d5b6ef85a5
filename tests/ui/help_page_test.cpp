// Help pages: each tag's effect on the laid-out runs, wrapping at the page
// width, the platform filter, comments, and faults that become error lines.
// The fonts measure every character 5 pixels (normal, 10 high) or 7 pixels
// (big, 20 high) wide with one pixel of spacing, so a text of n characters is
// 6n - 1 (normal) or 8n - 1 (big) pixels wide.
#include <gtest/gtest.h>

#include <string>

#include "support/scoped_message_table.h"
#include "support/temp_dir.h"
#include "ui/bit_font.h"
#include "ui/help_page.h"
#include "ui_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kHead = 0xFF1EC8C8;
constexpr uint32_t kNormal = 0xFFC8C8C8;

int normalWidth(const std::string& text) { return text.empty() ? 0 : 6 * int(text.size()) - 1; }

struct LaidRun {
  std::string text;
  int x, y;
  uint32_t colour;
  bool big;
};

class HelpPage : public ::testing::Test {
 protected:
  void SetUp() override {
    makeFixedFont(normal, 5, 10);
    makeFixedFont(big, 7, 20);
  }
  // Lays out the source lines on a page of the given width.
  std::vector<LaidRun> layout(const std::vector<std::string>& lines, int width = 200) {
    page.clear();
    page.setFonts(&normal, &big);
    page.reset(width);
    copyText(page.fileName, sizeof page.fileName, "test.txt");
    page.lineNumber = 0;
    for (const std::string& line : lines) {
      ++page.lineNumber;
      page.parseLine(line.c_str());
    }
    page.flushPendingText();
    return runs();
  }
  std::vector<LaidRun> runs() const {
    std::vector<LaidRun> out;
    for (int i = 0; i < page.itemCount; ++i) {
      const SHelpItem& item = page.items[i];
      out.push_back({item.text, item.x, item.y, item.colour, item.font == &big});
    }
    return out;
  }
  void expectRuns(const std::vector<LaidRun>& got, const std::vector<LaidRun>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i) + " \"" + got[i].text + "\"");
      EXPECT_EQ(got[i].text, expected[i].text);
      EXPECT_EQ(got[i].x, expected[i].x);
      EXPECT_EQ(got[i].y, expected[i].y);
      EXPECT_EQ(got[i].colour, expected[i].colour);
      EXPECT_EQ(got[i].big, expected[i].big);
    }
  }

  CBitFont normal, big;
  CHelpPage page;
};

TEST_F(HelpPage, SourceLinesContinueTheLineAndBreakOnlyAtBrAndWraps) {
  expectRuns(layout({"First words", "go on.", "<br>New line"}),
             {{"First words go on.", 0, 0, kWhite, false}, {"New line", 0, 10, kWhite, false}});
}

TEST_F(HelpPage, WordsWrapAtThePageWidth) {
  // "aaaa bbbb" is 53 pixels; with " cccc" it would be 83, past 60.
  expectRuns(layout({"aaaa bbbb cccc dd"}, 60),
             {{"aaaa bbbb", 0, 0, kWhite, false}, {"cccc dd", 0, 10, kWhite, false}});
}

TEST_F(HelpPage, HeadingsSubheadingsAndNormalTextSetFontAndColour) {
  // After the heading's run x has advanced by "Title" and one space in the big font.
  const int afterTitle = 8 * 5 - 1 + 7;
  expectRuns(layout({"<head>Title<subhead>Sub<normal>Body"}),
             {{"Title", 0, 0, kHead, true},
              {"Sub", afterTitle, 0, kHead, false},
              {"Body", afterTitle + normalWidth("Sub") + 5, 0, kNormal, false}});
  expectRuns(layout({"<font=big>Big<br><font = normal>Small"}),
             {{"Big", 0, 0, kWhite, true}, {"Small", 0, 20, kWhite, false}});
}

TEST_F(HelpPage, IndentTakesEffectAtTheNextLine) {
  expectRuns(layout({"one <indent 4>two<br>three<br><indent 0>four"}),
             {{"one", 0, 0, kWhite, false},
              {"two", normalWidth("one") + 5, 0, kWhite, false},
              {"three", 20, 10, kWhite, false},
              {"four", 20, 20, kWhite, false}});
}

// The indent is the tag's number of 5-pixel steps, whatever the number: a
// negative one starts the next lines left of the page's edge, and one beyond
// the page leaves no room for a word (which becomes the unwrappable error).
TEST_F(HelpPage, IndentIsFivePixelsAStepWhateverTheNumber) {
  expectRuns(layout({"<indent -2>one<br>two"}), {{"one", 0, 0, kWhite, false}, {"two", -10, 10, kWhite, false}});
  const std::vector<LaidRun> beyond = layout({"one <indent 50><br>two"}, 200);
  ASSERT_EQ(beyond.size(), 1u) << "a line 250 pixels in has no room on a 200-pixel page";
  EXPECT_EQ(beyond[0].text, "one");
  EXPECT_EQ(page.indent, 250);
}

// In a help file, a font tag naming neither font stops the program, naming
// the value, the file and the line.
TEST_F(HelpPage, AFontOtherThanNormalOrBigInAHelpFileIsFatal) {
  TempDir dir;
  dir.write("help/fonts.txt", "a\nb <font=huge> c\n");
  ScopedCurrentFolder in(dir.path());
  page.setFonts(&normal, &big);
  EXPECT_EXIT(page.open("fonts.txt", 300), ::testing::ExitedWithCode(1), "Invalid font huge in fonts.txt line 2");
}

TEST_F(HelpPage, ASentenceEndIsFollowedByTwoSpacesWhateverTheSource) {
  for (const char* source : {"End. Next", "End.  Next", "End.   Next"}) {
    SCOPED_TRACE(source);
    expectRuns(layout({source}), {{"End.  Next", 0, 0, kWhite, false}});
  }
  expectRuns(layout({"Why? \"Quoted.\" Then! x"}), {{"Why?  \"Quoted.\"  Then!  x", 0, 0, kWhite, false}});
}

TEST_F(HelpPage, AColourChangeInMidLineStartsARunAtTheAdvancedX) {
  const std::vector<LaidRun> got = layout({"red <color=255,0,0>alert <color = 1 , 2, 3>x"});
  ASSERT_GE(got.size(), 3u);
  expectRuns({got[0], got[1]}, {{"red", 0, 0, kWhite, false},
                                {"alert", normalWidth("red") + 5, 0, 0xFFFF0000, false}});
  // "color = 1 , 2, 3": the pattern wants the comma straight after the number,
  // so the tag is no colour tag: an error line, and the colour stays.
  std::string rest;
  for (size_t i = 2; i < got.size(); ++i) {
    rest += (rest.empty() ? "" : " ") + got[i].text;
    EXPECT_EQ(got[i].colour, 0xFFFF0000u);
  }
  EXPECT_EQ(rest, "!Invalid tag 'color = 1 , 2, 3'!  in test.txt line 1 x");
}

// Tags with values are read as their scans read them: text after the last
// value is ignored.
TEST_F(HelpPage, TagValuesAreReadAsTheirScansReadThem) {
  struct Case {
    const char* line;
    uint32_t colour;
    int x;      // of the word "w", which the indent tag moves to the next line
    bool big;
  } cases[] = {
      {"<color=10,20,30>w", 0xFF0A141E, 0, false},
      {"<color=10,20,30 dark blue>w", 0xFF0A141E, 0, false},
      {"<font=big please>w", kWhite, 0, true},
      {"<indent 2 steps><br>w", kWhite, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<LaidRun> got = layout({c.line});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "w");
    EXPECT_EQ(got[0].colour, c.colour);
    EXPECT_EQ(got[0].x, c.x);
    EXPECT_EQ(got[0].big, c.big);
  }
  // A colour tag without a number is no colour tag.
  EXPECT_EQ(layout({"<color=red>w"})[0].text.rfind("!Invalid tag 'color=red'", 0), 0u);
}

TEST_F(HelpPage, TagsAndTheirValues) {
  struct Case {
    const char* line;
    const char* title;
    int tutorial;
    const char* firstRun;
  } cases[] = {
      {"<title=Controls>", "Controls", 0, nullptr},
      {"<title = Controls>", "Controls", 0, nullptr},
      {"<title=  Two words >", "Two words", 0, nullptr},
      {"<tutorial>", "", 1, nullptr},
      {"Press <ok>", "", 0, "Press ENTER"},
      {"Press <BACK> or <cancel>", "", 0, "Press ESC or ESC"},
      {"<help> <cycle>", "", 0, "F1 CTRL+TAB"},
      {"<BR>x", "", 0, "x"},
      {"<COLOR=255,0,0>x", "", 0, "!Invalid tag 'COLOR=255,0,0'!  in test.txt line 1 x"},
      {"<blink>x", "", 0, "!Invalid tag 'blink'!  in test.txt line 1 x"},
      // A colour tag needs all three components.
      {"<color=255>x", "", 0, "!Invalid tag 'color=255'!  in test.txt line 1 x"},
      {"<color=10,20>x", "", 0, "!Invalid tag 'color=10,20'!  in test.txt line 1 x"},
      {"<color=10,20,>x", "", 0, "!Invalid tag 'color=10,20,'!  in test.txt line 1 x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A wide page keeps each case on one run (at most 63 characters).
    layout({c.line}, 1000);
    EXPECT_STREQ(page.title, c.title);
    EXPECT_EQ(page.tutorial, c.tutorial);
    if (!c.firstRun) {
      EXPECT_EQ(page.itemCount, 0);
      continue;
    }
    std::string all;
    for (const LaidRun& r : runs()) all += (all.empty() ? "" : " ") + r.text;
    EXPECT_EQ(all, c.firstRun);
  }
  layout({"<BR>x"});
  EXPECT_EQ(runs()[0].y, 10);
}

TEST_F(HelpPage, ThePlatformFilterSkipsTextForOtherMachines) {
  expectRuns(layout({"a <platform=ps2>b <font=big> c", "<platform = xbox,PC>d <platform=all>e"}),
             {{"a", 0, 0, kWhite, false}, {"d", normalWidth("a") + 5, 0, kWhite, false},
              {"e", normalWidth("a") + 5 + normalWidth("d") + 5, 0, kWhite, false}});
}

TEST_F(HelpPage, FaultsBecomeErrorLinesAndDropTheRestOfTheLine) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"a <br", "!Markup tag spans multiple lines at test.txt line 1"},
      {"a > b", "!Mismatched end-of-tag marker in test.txt line 1"},
      // Text laid out line by line (a chat server's message of the day).
      {"a <font=huge> b", "!Invalid font huge in test.txt line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string all;
    for (const LaidRun& r : layout({c.line}, 1000)) all += (all.empty() ? "" : " ") + r.text;
    EXPECT_EQ(all.rfind("a", 0), 0u);
    EXPECT_NE(all.find(c.error), std::string::npos) << all;
  }
  // A word wider than the page.
  const std::vector<LaidRun> wide = layout({"x", std::string(40, 'w') + " lost"}, 100);
  ASSERT_GE(wide.size(), 2u);
  EXPECT_EQ(wide[0].text, "x");
  EXPECT_EQ(wide[1].y, 10);
  std::string rest;
  for (size_t i = 1; i < wide.size(); ++i) rest += wide[i].text + " ";
  EXPECT_EQ(rest.rfind("!Unwrappable", 0), 0u) << rest;
  EXPECT_EQ(rest.find("lost"), std::string::npos);
}

// A key name that a tag inserts is a word like any other: when it does not
// fit even at the start of a line, the error line takes its place and the
// rest of the source line is dropped.
TEST_F(HelpPage, AKeyNameThatCannotBePlacedDropsTheRestOfTheLine) {
  struct Case {
    const char* line;
    int width;  // narrower than the key name, wider than "a" (5 pixels)
  } cases[] = {
      {"<ok> a", 25},      // "ENTER": 29 pixels
      {"<back> a", 15},    // "ESC": 17
      {"<cancel> a", 15},  //
      {"<help> a", 8},     // "F1": 11
      {"<cycle> a", 40},   // "CTRL+TAB": 47
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The error line's own first word is wider than the page too, so nothing
    // at all is laid out; the next source line is laid out again.
    EXPECT_TRUE(layout({c.line}, c.width).empty());
    const std::vector<LaidRun> next = layout({c.line, "a"}, c.width);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].text, "a");
  }

  // A translated key name longer than a run may be (63 characters) on a wide
  // page: the error line shows, and nothing after the tag.
  ScopedMessageTable longNames({{"ENTER", std::string(70, 'E')}});
  std::string all;
  for (const LaidRun& r : layout({"Press <ok> to go on", "<br>next"}, 1000)) all += r.text + "|";
  EXPECT_EQ(all, "Press|!Unwrappable malicous text found at test.txt line 1|next|");
}

TEST_F(HelpPage, ErrorLinesThatAreFaultyThemselvesEndTheLine) {
  // The file name reappears in every error line: here it is itself an
  // unterminated tag, an unwrappable word and a stray '>'.
  const std::string names[] = {"bad<name", std::string(300, 'n'), "x>y"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 20));
    page.clear();
    page.setFonts(&normal, &big);
    page.reset(100);
    copyText(page.fileName, sizeof page.fileName, name.c_str());
    page.parseLine("<unknown> > <open");
    page.parseLine(std::string(50, 'q').c_str());
    page.flushPendingText();
    EXPECT_LT(page.itemCount, 50);
  }
}

// An error line is laid out as mark-up, so a fault inside it shows its own
// error line: the unknown tag "a<b" holds a tag that never ends.
TEST_F(HelpPage, AnErrorLineThatIsFaultyShowsItsOwnErrorLine) {
  TempDir dir;
  dir.write("help/f", "<a<b>\n");
  ScopedCurrentFolder in(dir.path());
  page.setFonts(&normal, &big);
  page.open("f", 600);
  const std::vector<LaidRun> got = runs();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "!Invalid tag 'a");
  EXPECT_EQ(got[1].text, "!Markup tag spans multiple lines at f line 1");
  EXPECT_EQ(got[1].y, 0) << "the nested error continues the line";
}

TEST_F(HelpPage, FilesAreReadFromTheHelpFolderWithComments) {
  TempDir dir;
  dir.write("help/keys.txt",
            "<title=Keys>  // the page title\r\n"
            "Steer with the // arrows are not shown\n"
            "wheel.\n"
            "<br>  <tutorial>\n");
  ScopedCurrentFolder in(dir.path());
  page.setFonts(&normal, &big);
  page.open("keys.txt", 300);
  EXPECT_STREQ(page.title, "Keys");
  EXPECT_EQ(page.tutorial, 1);
  EXPECT_EQ(page.lineNumber, 4);
  const std::vector<LaidRun> got = runs();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "Steer with the wheel.");
  EXPECT_EQ(page.contentHeight(), 30);

  page.open("missing.txt", 300);
  EXPECT_STREQ(page.title, "No Help Available");
  ASSERT_EQ(page.itemCount, 1);
  EXPECT_STREQ(page.items[0].text, "Can't open help file missing.txt");
  EXPECT_EQ(page.items[0].colour, 0xFF823232u);
  page.clear();
  EXPECT_EQ(page.itemCount, 0);
  EXPECT_STREQ(page.title, "");
}

}  // namespace
