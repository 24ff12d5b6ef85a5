// The text console: its grid of characters, wrapping and scrolling, its log
// "console.txt" and its drawing.
#include "ui/console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor_fixture.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"

namespace {

namespace fs = std::filesystem;

// Row r of the grid as text (up to its first zero).
std::string rowText(const CConsole& console, int r) {
  const char* row = console.row(r);
  size_t n = 0;
  while (n < size_t(kConsoleMaxColumns) && row[n]) ++n;
  return std::string(row, n);
}

// The bench runs every test in its own folder, where "console.txt" is written.
class Console : public EditorBench {
 protected:
  bool logExists() const { return fs::exists(dir.file("console.txt")); }
};

TEST_F(Console, LinesWrapAtTheColumnCountAndScrollBelowTheLastRow) {
  struct SCase {
    const char* what;
    int columns, rows;
    std::string printed;
    std::vector<std::string> expected;  // the rows from the top
    int cursorRow, cursorColumn;
  };
  const SCase cases[] = {
      {"the 41st character of 40 goes to the next row", 40, 32, std::string(40, 'a') + "b",
       {std::string(40, 'a'), "b", ""}, 1, 1},
      {"exactly a row full moves the cursor to the next row", 4, 3, "abcd", {"abcd", ""}, 1, 0},
      {"a line feed starts the next row", 10, 3, "ab\ncd", {"ab", "cd", ""}, 1, 2},
      {"a line below the last scrolls up", 10, 3, "1\n2\n3\n4", {"2", "3", "4"}, 2, 1},
      {"a full last row scrolls too", 2, 2, "abcdef", {"ef", ""}, 1, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CConsole console(c.columns, c.rows, 1, 1);
    console.printf("%s", c.printed.c_str());
    for (size_t r = 0; r < c.expected.size(); ++r) EXPECT_EQ(rowText(console, int(r)), c.expected[r]) << "row " << r;
    EXPECT_EQ(console.cursorRow, c.cursorRow);
    EXPECT_EQ(console.cursorColumn, c.cursorColumn);
  }
}

TEST_F(Console, ThirtyThreeLinesOnThirtyTwoRowsLeaveTheLastThirtyTwo) {
  CConsole console(40, 32, 1, 1);
  for (int i = 1; i <= 33; ++i) console.printf("line %d\n", i);
  // The 33rd line feed scrolled once more: lines 3..33 and the empty row of the cursor.
  EXPECT_EQ(rowText(console, 0), "line 3");
  EXPECT_EQ(rowText(console, 30), "line 33");
  EXPECT_EQ(rowText(console, 31), "");
  // Without the closing line feed the first line alone scrolls away.
  CConsole other(40, 32, 1, 1);
  for (int i = 1; i <= 33; ++i) other.printf(i < 33 ? "line %d\n" : "line %d", i);
  EXPECT_EQ(rowText(other, 0), "line 2");
  EXPECT_EQ(rowText(other, 31), "line 33");
}

TEST_F(Console, AZeroIsStoredWithoutMovingAndPrintfTerminatesAtTheCursor) {
  CConsole console(10, 2, 1, 1);
  console.printf("abcdef");
  console.cursorColumn = 2;
  console.putChar('X');
  EXPECT_EQ(rowText(console, 0), "abXdef");
  console.putChar(0);
  EXPECT_EQ(console.cursorColumn, 3);
  EXPECT_EQ(rowText(console, 0), "abX");
  console.printf("%s", "");
  EXPECT_EQ(rowText(console, 0), "abX");
}

TEST_F(Console, TheSizeIsKeptInsideTheGridAndThePositionOnTheScreen) {
  CConsole console(200, 0, -5, 0);
  EXPECT_EQ(console.columns, kConsoleMaxColumns);
  EXPECT_EQ(console.rows, 1);
  EXPECT_EQ(console.x, 1);
  EXPECT_EQ(console.y, 1);
  // The global console.
  ASSERT_NE(gConsole, nullptr);
  EXPECT_EQ(gConsole->columns, 40);
  EXPECT_EQ(gConsole->rows, 32);
  EXPECT_EQ(gConsole->x, 1);
  EXPECT_EQ(gConsole->y, 1);
  EXPECT_EQ(gConsole->logFlag, 0);
}

TEST_F(Console, TheLogGetsEveryPrintedTextWhileItsFlagIsSet) {
  dir.write("console.txt", "the last run\n");
  CConsole console(40, 32, 1, 1);
  EXPECT_FALSE(logExists()) << "a new console deletes the last log";

  console.printf("not logged\n");
  EXPECT_FALSE(logExists());

  console.logFlag = 1;
  console.printf("speed %d km/h\n", 42);
  // A text that holds a format directive is only ever an argument.
  console.printf("%s", "100%s done\n");
  EXPECT_EQ(dir.read("console.txt"), "speed 42 km/h\n100%s done\n");

  console.clear();
  EXPECT_FALSE(logExists()) << "clearing deletes the log";
  EXPECT_EQ(rowText(console, 0), "");
  EXPECT_EQ(console.cursorRow, 0);
  EXPECT_EQ(console.cursorColumn, 0);
}

TEST_F(Console, ALongTextIsCutToTheBuffer) {
  CConsole console(80, 50, 1, 1);
  console.logFlag = 1;
  const std::string longText(3 * kConsolePrintSize, 'x');
  console.printf("%s", longText.c_str());
  EXPECT_EQ(dir.read("console.txt"), std::string(kConsolePrintSize - 1, 'x'));
}

TEST_F(Console, DrawingPutsEachCharacterInItsFontCell) {
  CConsole console(40, 32, 5, 7);
  console.font = &edFont;
  console.printf("AB\n C");
  queue->drawn.clear();
  console.draw();
  flushAllFonts();
  // Cells are as wide as "W" (10) and as high as the font's line (18); spaces
  // are characters too, zeros are not drawn.
  struct SCell {
    const char* text;
    int x, y;
  };
  const SCell cells[] = {{"A", 5, 7}, {"B", 15, 7}, {" ", 5, 25}, {"C", 15, 25}};
  ASSERT_EQ(queue->drawn.size(), std::size(cells));
  for (size_t i = 0; i < std::size(cells); ++i) {
    SCOPED_TRACE(cells[i].text);
    EXPECT_EQ(queue->drawn[i].text, cells[i].text);
    EXPECT_EQ(queue->drawn[i].x, cells[i].x);
    EXPECT_EQ(queue->drawn[i].y, cells[i].y);
    EXPECT_EQ(queue->drawn[i].colour & 0xFFFFFF, 0x808080u);
  }
}

// Without a font the console draws each character with the software 2D
// layer's built-in glyphs: the glyph's ink in colour index 248 from the top
// left of its 7 x 11 cell, the rest of the cell left as it was.
TEST_F(Console, WithoutAFontEachCharacterIsDrawnInItsSevenByElevenCellInColour248) {
  CConsole console(40, 32, 1, 1);
  console.printf("Hi\n W");
  constexpr uint32_t kUntouched = 0x00123456;
  frame->fill(kUntouched);
  console.draw();
  const uint32_t ink = gColorTable32[248];
  ASSERT_NE(ink, kUntouched);
  const struct {
    char character;
    int column, row;
  } cells[] = {{'H', 0, 0}, {'i', 1, 0}, {'W', 1, 1}};
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell.character);
    const uint8_t* glyph = builtInGlyph(cell.character);
    ASSERT_NE(glyph, nullptr);
    const int w = glyph[0], left = 1 + 7 * cell.column, top = 1 + 11 * cell.row;
    int inked = 0;
    for (int r = 0; r < 11; ++r)
      for (int k = 0; k < 7; ++k) {
        const bool on = k < w && glyph[1 + r * w + k] != 0;
        inked += on ? 1 : 0;
        EXPECT_EQ(frame->pixel(left + k, top + r), on ? ink : kUntouched) << "column " << k << ", row " << r;
      }
    EXPECT_GT(inked, 0);
  }
  // The blank of the second row's first cell draws nothing.
  for (int r = 0; r < 11; ++r)
    for (int k = 0; k < 7; ++k) EXPECT_EQ(frame->pixel(1 + k, 12 + r), kUntouched);
}

}  // namespace
