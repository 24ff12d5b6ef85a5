// The menus' list: rows, selection, keys, the pointer, layout and placement,
// the texts it draws (through a font whose texts are recorded, 10 pixels a
// character), the scrolling text box and the column text.
#include "frontend/component_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/font_fixture.h"
#include "ui/ui_fixture.h"

namespace {

// The font's delegate writes down each text with its place and colour, so the tests compare
// recorded draws and no pixels. The list is a plain member that takes part in the ui's frames once
// added; tests may also call its update(), draw() and onKey() directly.
class ListBench : public UiBench {
 protected:
  void SetUp() override {
    UiBench::SetUp();
    // The font takes ownership of the queue; the pointer kept here is only for reading and is
    // never deleted by the bench.
    queue = new RecordingQueue;
    mainFont.setDelegate(queue);
    mainFont.useDelegate = 1;
    // The row heights and text positions expected below are built from this height, so it is set
    // before any layout runs.
    mainFont.height = kLineHeight;
    ui->smallFont = &mainFont;
    ui->add(&list);
    list.font = &mainFont;
  }
  void TearDown() override {
    // The list is a member and not a heap object, so it leaves the ui before the base class takes
    // the bench down.
    ui->remove(&list);
    ui->smallFont = nullptr;  // the bench owns the font
    UiBench::TearDown();
  }

  // Row 0 to row 9 have titles of 5 characters (50 pixels), row 10 and up 6 characters (60
  // pixels); the widths expected in the tests follow from this. The item data stays empty.
  void addRows(int n) {
    for (int i = 0; i < n; ++i) list.addPlainItem(("Row " + std::to_string(i)).c_str(), "");
  }
  // Hands one key-down straight to the list, past the ui's own dispatch, and sends no key-up.
  void key(int scanCode) {
    SKeyEvent e;
    initKeyEvent(e);
    e.type = kKeyDown;
    e.code = scanCode;
    list.onKey(e);
  }
  // The texts drawn in a colour (0xRRGGBB; the drop shadows are black).
  std::vector<RecordingQueue::Drawn> drawnIn(uint32_t rgb) const {
    std::vector<RecordingQueue::Drawn> out;
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if ((d.colour & 0xFFFFFF) == rgb) out.push_back(d);
    return out;
  }
  // Null when the text was not drawn, so callers assert on the result first. Use it before the
  // next draw(), which empties the record.
  const RecordingQueue::Drawn* drawnText(const std::string& text) const { return queue->coloured(text); }
  // The record is emptied first, so a text left from an earlier draw cannot satisfy a later
  // lookup.
  void draw() {
    queue->drawn.clear();
    list.draw();
  }

  static constexpr int kLineHeight = 18;
  static constexpr int kCharWidth = 10;  // the recording font's
  RecordingQueue* queue = nullptr;       // owned by the font
  CComponentList list;
};

// Selection 0 names no row here, so code that indexes the rows by the selection has to look at the
// row count first.
TEST_F(ListBench, AnEmptyListSelectsRowZeroDrawsNothingAndIgnoresTheKeys) {
  list.update();
  EXPECT_EQ(list.getRowCount(), 0);
  EXPECT_EQ(list.selection, 0);
  for (int code : {kScanUp, kScanDown, kScanHome, kScanEnd, kScanPageDown, kScanPageUp}) {
    key(code);
    EXPECT_EQ(list.selection, 0) << "key " << code;
  }
  draw();
  EXPECT_TRUE(queue->drawn.empty());
  EXPECT_EQ(list.scrollBar.visible, 0);
}

// Rows, the scrolling text box and the column text are components as any
// other: tab stops. The list's first row holds the list's focus from its
// construction, and Tab moves it on to the next row; the selection stays.
TEST_F(ListBench, RowsAndTextBoxesAreTabStopsLikeEveryComponent) {
  addRows(3);
  EXPECT_EQ(list.getFocus(), &list.rows[0]);
  key(kScanTab);
  EXPECT_EQ(list.getFocus(), &list.rows[1]);
  EXPECT_EQ(list.selection, 0);
  CScrollingTextBox box;
  CColumnText columns;
  EXPECT_EQ(box.isFocusable(), 1);
  EXPECT_EQ(columns.isFocusable(), 1);
}

TEST_F(ListBench, TheNinetyNinthRowIsTakenAndTheHundredthIgnored) {
  addRows(98);
  list.addPlainItem("ninety-ninth", "99");
  EXPECT_EQ(list.getRowCount(), 99);
  list.addPlainItem("hundredth", "100");
  // addItemFrom is the second way to add a row and must keep the same limit. The null source
  // checked below shows that the refused item did not overwrite the link of the last row, index
  // 98.
  CListItem item;
  item.setTitle("from the catalogue");
  list.addItemFrom(item);
  EXPECT_EQ(list.getRowCount(), 99);
  EXPECT_STREQ(list.rows[98].title, "ninety-ninth");
  EXPECT_EQ(list.rows[98].source, nullptr);
  EXPECT_STREQ(list.getItemData(98), "99");
  EXPECT_STREQ(list.getItemData(99), "") << "a row that does not exist";
}

// A page key moves by one row less than the page, 6 for a page of 7, so one row of the old page
// stays in view. The result is clamped: 17 + 6 = 23 becomes 19, and 3 - 6 = -3 becomes 0.
TEST_F(ListBench, KeysMoveTheSelectionWithoutWrapping) {
  addRows(20);
  list.setVisibleRows(7);
  list.update();
  ASSERT_EQ(list.getPageRows(), 7);
  struct Case {
    int from, key, to;
  } cases[] = {
      {0, kScanUp, 0},     {19, kScanDown, 19}, {0, kScanPageDown, 6}, {17, kScanPageDown, 19}, {10, kScanPageUp, 4},
      {3, kScanPageUp, 0}, {12, kScanHome, 0},  {5, kScanEnd, 19},     {4, kScanDown, 5},       {4, kScanUp, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << c.key);
    list.setSelection(c.from);
    key(c.key);
    EXPECT_EQ(list.selection, c.to);
    // Together the two checks say first <= selection < first + page, whichever direction the key
    // moved it.
    EXPECT_LE(list.getFirstVisibleRow(), c.to);
    EXPECT_GT(list.getFirstVisibleRow() + list.getPageRows(), c.to) << "the selection is scrolled into view";
  }
}

TEST_F(ListBench, SelectionIsClampedAndBringsTheRowsDescription) {
  list.addItem("one", "first help", "", 1, "");
  list.addItem("two", "second help", "", 1, "");
  // Two rows, so 7 is clamped to 1; -3 below becomes 0. Each change also has to bring the matching
  // help text into the description box.
  list.setSelection(7);
  EXPECT_EQ(list.selection, 1);
  EXPECT_STREQ(list.descriptionBox.text, "second help");
  list.setSelection(-3);
  EXPECT_EQ(list.selection, 0);
  EXPECT_STREQ(list.descriptionBox.text, "first help");
  list.enableItem(5, 0);  // outside the rows: nothing
  list.setItemName(5, "x");
  list.enableItem(1, 0);
  EXPECT_EQ(list.rows[1].enabled, 0);
}

TEST_F(ListBench, EveryPlacementPutsTheListWhereItsRuleSays) {
  addRows(4);  // titles of 5 characters: 50 pixels; rows 18 + 4 high
  // Width and height are read only after update(), which does the layout.
  list.update();
  // With w = 50 and h = 88, placement 1 gives x = 320 - 25 = 295 and y = 240 - 44 = 196, and
  // placement 8 gives x = 558 and y = 282.
  const int w = list.getWidth(), h = list.getHeight();
  ASSERT_EQ(w, 50);
  ASSERT_EQ(h, 4 * (kLineHeight + 4));
  struct Case {
    int placement, x, y;
  } cases[] = {
      {0, 320 - w / 2, 80}, {1, 320 - w / 2, 240 - h / 2}, {2, 320 - w / 2, 416 - h / 2}, {3, 32, 400 - h},
      {4, 32, 80},          {5, 32, 240 - h / 2},          {7, 176 - w / 2, 80},          {8, 608 - w, 370 - h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    list.setPlacement(c.placement);
    // The round before left an offset of 48, which would shift this placement too.
    list.setYOffset(0);
    list.update();
    EXPECT_EQ(list.getX(), c.x);
    EXPECT_EQ(list.getY(), c.y);
    list.setYOffsetUp(48);
    list.update();
    EXPECT_EQ(list.getY(), c.y - 48) << "the y offset moves it";
  }
}

TEST_F(ListBench, AHeaderOfThreeLinesKeepsACentredListBelowIt) {
  addRows(2);
  list.setPlacement(1);
  list.setHeaderText("first line\nsecond line\nthird line");
  list.update();
  // Two rows of 22 make h = 44, so the centred y is 218. The header needs only (3 + 2) x 18 + 64 =
  // 154, which is above that, and the list does not move.
  EXPECT_EQ(list.getY(), 240 - list.getHeight() / 2) << "a short header leaves the list centred";
  constexpr int kTall = 40;
  mainFont.height = kTall;
  list.update();
  // Now h = 88 would centre the list at 196, but the header needs 5 x 40 + 64 = 264. The larger of
  // the two wins.
  EXPECT_EQ(list.getY(), 5 * kTall + 64) << "(lines + 2) x height + 64 lies below 240 - h / 2";
  draw();
  // The header, white and centred on 320, a line apart from y - 4 lines.
  const RecordingQueue::Drawn* first = drawnText("first line");
  const RecordingQueue::Drawn* third = drawnText("third line");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  // The first line is at 264 - 160 = 104 and the third at 264 - 80 = 184. The third ends at 224,
  // which leaves one free line of 40 above the list.
  EXPECT_EQ(first->y, list.getY() - 4 * kTall);
  EXPECT_EQ(third->y, list.getY() - 2 * kTall);
  EXPECT_EQ(first->x, 320 - 10 * kCharWidth / 2);
  EXPECT_EQ(first->colour & 0xFFFFFF, 0xFFFFFFu);
}

// A header's blank lines take their lines: a message lays out room with them
// (the conflict question keeps the room of its scrolling names so).
TEST_F(ListBench, AHeadersBlankLinesTakeTheirLines) {
  addRows(2);
  list.setPlacement(1);
  list.setHeaderText("first line\n\n\n\nlast line");
  constexpr int kTall = 40;
  mainFont.height = kTall;
  list.update();
  // 7 x 40 + 64 = 344. The first line is at 344 - 240 = 104, the same height as with three lines:
  // a longer header pushes the list down and does not grow upwards.
  EXPECT_EQ(list.getY(), 7 * kTall + 64) << "five lines: (5 + 2) x height + 64";
  draw();
  const RecordingQueue::Drawn* first = drawnText("first line");
  const RecordingQueue::Drawn* last = drawnText("last line");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(first->y, list.getY() - 6 * kTall);
  EXPECT_EQ(last->y, list.getY() - 2 * kTall) << "three blank lines between them";
}

TEST_F(ListBench, RowColoursFollowSelectionEnabledAndPulse) {
  list.addPlainItem("enabled", "");
  list.addItem("disabled", "", "", 0, "");
  list.addPlainItem("plain", "");
  list.update();
  // The products are cut and not rounded: 155 x 0.5 = 77.5 gives 77 (0x4D), and 255 x 0.5 gives
  // 127 (0x7F). In a disabled selected row the pulse scales only the first part of green and blue;
  // the added 20 and 80 stay constant.
  struct Case {
    int selected;
    float pulse;
    int plain;
    const char* row;
    uint32_t rgb;
  } cases[] = {
      {0, 1.0f, 0, "enabled", 0xC89B42},   // 200, 155, 66
      {0, 0.5f, 0, "enabled", 0x644D21},   // (200, 155, 66) x 0.5
      {0, 0.5f, 0, "plain", 0xFFFFFF},     // not selected: full white
      {0, 0.5f, 0, "disabled", 0x808080},  // disabled, not selected: grey 128
      {1, 1.0f, 0, "disabled", 0xC8B478},  // 200, 160 + 20, 40 + 80
      {1, 0.5f, 0, "disabled", 0x646464},  // 100, 80 + 20, 20 + 80
      {0, 0.5f, 1, "enabled", 0x7F7F7F},   // plain highlight: white x 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " selected " << c.selected << " pulse " << c.pulse);
    list.setSelection(c.selected);
    // The pulse is written after the selection, and draw() here runs no update, so the row is
    // drawn with exactly the brightness of the case.
    list.pulse = c.pulse;
    list.plainHighlight = c.plain;
    draw();
    const RecordingQueue::Drawn* d = drawnText(c.row);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->colour & 0xFFFFFF, c.rgb);
  }
}

TEST_F(ListBench, TabPiecesFillTwoLinesLeftAndRight) {
  list.setLinesPerRow(2);
  list.addPlainItem("Track (a.rpl)\t01:02.345\tDriver\tTruck", "a.rpl");
  list.addPlainItem("next", "");
  // The second row takes the selection, so the row under test is drawn at full brightness whatever
  // the pulse is.
  list.setSelection(1);
  list.update();
  draw();
  // Right-aligned texts end in the column of their x: they start width - 1 to its left.
  const int x = list.originX, x2 = list.originX + list.getWidth() + 1, top = list.originY;
  const struct {
    const char* text;
    int x, y;
  } expected[] = {
      {"Track (a.rpl)", x, top},
      {"01:02.345", x2 - kLineHeight - 9 * kCharWidth, top},
      {"  Driver", x, top + kLineHeight},
      {"Truck", x2 - kLineHeight - 5 * kCharWidth, top + kLineHeight},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.text);
    const RecordingQueue::Drawn* d = drawnText(e.text);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, e.x);
    EXPECT_EQ(d->y, e.y);
  }
  // 2 x 18 + 4 = 40: the spacing is added once for a row, not once for each of its lines.
  EXPECT_EQ(list.rowHeight, 2 * kLineHeight + 4);
}

// A centred row draws every TAB piece of its title, each centred on the
// row's middle on the row's line, however many pieces there are.
TEST_F(ListBench, ACentredRowDrawsEveryTabPieceOnItsMiddle) {
  for (const int alignment : {0, 1}) {
    SCOPED_TRACE(alignment);
    list.clear();
    // The font is given again after clear(), so that the new row is measured and recorded through
    // the recording font.
    list.font = &mainFont;
    list.addPlainItem("a\tb\tc\td\te\tf", "");
    list.titleAlignment = alignment;
    list.update();
    list.pulse = 1.0f;  // the selected row at full brightness
    draw();
    const int x = list.originX, x2 = list.originX + list.getWidth(), top = list.originY;
    // Each piece is one character of 10 pixels, so all six start at middle - 5 and lie on top of
    // each other. Both alignments, 0 and 1, have to give this.
    const int middle = x + (x2 - x) / 2;
    for (const char* piece : {"a", "b", "c", "d", "e", "f"}) {
      SCOPED_TRACE(piece);
      const RecordingQueue::Drawn* d = drawnText(piece);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->x, middle - kCharWidth / 2);
      EXPECT_EQ(d->y, top);
    }
  }
}

TEST_F(ListBench, NumberedRowsCarryTheirPlaceAndLongTitlesAreCut) {
  addRows(12);
  list.numbered = 1;
  list.update();
  draw();
  // The number is the row index plus one, padded to the digits of the row count, so index 2 of 12
  // rows reads " 3".
  EXPECT_NE(drawnText(" 3 Row 2"), nullptr) << "two digits for 12 rows";
  EXPECT_NE(drawnText("12 Row 11"), nullptr);

  list.clear();
  list.font = &mainFont;
  list.addItem("A title far wider than its column", "", "name", 1, "");
  list.update();
  // Column and pulse are set between update() and draw(), so the draw works with exactly these
  // values.
  list.titleColumnX = 100;  // ten characters
  list.pulse = 1.0f;        // the selected row at full brightness
  draw();
  bool cut = false;
  // The black shadows are left out. The dots count towards the width, so in a column of 100 pixels
  // at most 7 characters of the title remain before them.
  for (const RecordingQueue::Drawn& d : queue->drawn)
    if ((d.colour & 0xFFFFFF) != 0 && d.text.size() >= 3 && d.text.compare(d.text.size() - 3, 3, "...") == 0) {
      cut = true;
      EXPECT_LE(int(d.text.size()) * kCharWidth, 100) << d.text;
    }
  EXPECT_TRUE(cut);
  const RecordingQueue::Drawn* name = drawnText("name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->x, list.originX + 100) << "the name starts at the name column";
}

TEST_F(ListBench, HoveringOverARowSelectsItWithoutChoosingIt) {
  addRows(8);
  list.setPlacement(4);
  // Position and row height come from the layout, so a frame has to run before the mouse position
  // is worked out from them.
  runFrame();  // the layout
  // The middle of row 4: 4 x 22 + 11 = 99 pixels below the top of the list.
  const int rowY = list.getY() + 4 * list.rowHeight + list.rowHeight / 2;
  mouseMove(list.getX() + 5, rowY);
  runFrame(0.05);
  EXPECT_EQ(list.selection, 4);
  mouseMove(list.getX() + 5, list.getY() + list.getHeight() + 30);
  runFrame(0.05);
  EXPECT_EQ(list.selection, 4) << "below the rows the selection stays";
}

TEST_F(ListBench, ScrollBarShowsOnlyWhenRowsDoNotFitAndWidensTheList) {
  addRows(30);
  list.update();
  // 304 / 22 gives 13 whole rows; the 18 pixels left over show no part of a further row.
  EXPECT_EQ(list.getPageRows(), (320 - 2 * 8) / (kLineHeight + 4)) << "the rows that fit in 320 less the insets";
  draw();
  EXPECT_EQ(list.scrollBar.visible, 1);
  // "Row 10" and later titles are 60 pixels wide, so the list becomes 60 + 64 = 124 wide.
  EXPECT_EQ(list.getWidth(), 60 + 2 * 32) << "widest title plus twice the column gap";
  // 40 rows are asked for and 30 exist. With all of them on the page there is nothing to scroll,
  // and the bar goes away.
  list.setVisibleRows(40);
  list.update();
  EXPECT_EQ(list.getPageRows(), 30) << "never more than the rows";
  draw();
  EXPECT_EQ(list.scrollBar.visible, 0);
}

// A self-sizing list fits its rows in 320 pixels less its two vertical
// insets (8 each by default), framed or not.
TEST_F(ListBench, ASelfSizingPageFitsIn320PixelsLessTheInsets) {
  // 30 rows are more than any case can show, so the page is limited by the height alone.
  addRows(30);
  struct Case {
    const char* what;
    int linesPerRow, spacing, insetY, rows;
  } cases[] = {
      {"one line, spacing 4", 1, 4, 8, 304 / 22},   // 13, where 320 alone would fit 14
      {"one line, spacing 2", 1, 2, 8, 304 / 20},   // 15, not 16
      {"two lines, spacing 4", 2, 4, 8, 304 / 40},  // 7, not 8
      {"no insets", 1, 4, 0, 320 / 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.setLinesPerRow(c.linesPerRow);
    list.rowSpacing = c.spacing;
    list.insetY = c.insetY;
    list.update();
    EXPECT_EQ(list.getPageRows(), c.rows);
    // The height is a whole number of rows, such as 13 x 22 = 286 in the first case, not the 304
    // pixels available.
    EXPECT_EQ(list.getHeight(), c.rows * list.rowHeight);
  }
}

TEST_F(ListBench, SortingOrdersRowsByTitleBytes) {
  // Title and data are equal in each row, so a sort that moved only one of them would show.
  // Capitals have lower byte values than small letters, which puts "Gamma" before "alpha".
  for (const char* t : {"beta", "Alpha", "alpha", "Gamma"}) list.addPlainItem(t, t);
  // Index 1 is "Alpha" before the sort and index 0 after it; its disabled state has to travel
  // along.
  list.enableItem(1, 0);
  list.sortByTitle();
  const char* order[] = {"Alpha", "Gamma", "alpha", "beta"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(list.rows[i].title, order[i]);
    EXPECT_STREQ(list.rows[i].data, order[i]) << "the whole row moves";
  }
  EXPECT_EQ(list.rows[0].enabled, 0) << "the disabled row went with its title";
}

TEST_F(ListBench, TheTickerRisesAndStartsAgainFromTheBottom) {
  CScrollingTextBox box;
  box.setBounds(0, 100, 640, 100);
  box.setText("only line");
  // lineH = 18 - 3; speed 7 x (2 - 1) = 7 pixels a second.
  gFrameTime = 65536;  // one second
  queue->drawn.clear();
  box.draw();
  ASSERT_FLOAT_EQ(box.scroll, 7.0f);
  const RecordingQueue::Drawn* d = drawnText("only line");
  ASSERT_NE(d, nullptr);
  // The text enters at the bottom edge, 100 + 100 = 200: one line of 15 above it, less the 7
  // pixels risen, gives 178.
  EXPECT_EQ(d->y, 200 - 15 - 7);
  // Once the line has risen out of the top, the text starts again.
  box.scroll = 101.0f;
  box.draw();
  EXPECT_EQ(box.scroll, 0.0f);
  // The frame time is a global and would keep the clock running for tests that come later.
  gFrameTime = 0;
}

TEST_F(ListBench, ColumnTextWidensItsColumnsAndDrawsThemSideBySide) {
  CColumnText columns;
  columns.setFont(&mainFont);
  columns.setBounds(100, 50, 10, 10);
  columns.setColors(0xFF102030, 0x80FFFFFF);
  columns.addRow("Laps", "3");
  columns.addRow("Weather", "Clear");
  // A column is as wide as its widest text plus 16, here 86 and 66 pixels, although the bounds
  // given were only 10 wide.
  EXPECT_EQ(columns.columnWidth[0], 7 * kCharWidth + 16);
  EXPECT_EQ(columns.columnWidth[1], 5 * kCharWidth + 16);
  // 2 + 20 = 22 rows are offered and 16 kept; the surplus is dropped without an error.
  for (int i = 0; i < 20; ++i) columns.addRow("x", "y");
  EXPECT_EQ(columns.rowCount, 16);
  queue->drawn.clear();
  columns.draw();
  const RecordingQueue::Drawn* weather = drawnText("Weather");
  const RecordingQueue::Drawn* clear = drawnText("Clear");
  ASSERT_NE(weather, nullptr);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(weather->x, 100);
  EXPECT_EQ(weather->y, 50 + kLineHeight);
  EXPECT_EQ(clear->x, 100 + columns.columnWidth[0]);
  EXPECT_EQ(weather->colour & 0xFFFFFF, 0x102030u);
  // 100 + 86 + 66 = 252: the right end of a column is the left x plus all widths up to and
  // including it.
  EXPECT_EQ(columns.getColumnRight(1), 100 + columns.columnWidth[0] + columns.columnWidth[1]);
  // Placement 0 centres the columns on 320 and ignores the x of the bounds: 320 - 152 / 2 = 244.
  columns.placement = 0;
  queue->drawn.clear();
  columns.draw();
  EXPECT_EQ(drawnText("Weather")->x, 320 - (columns.columnWidth[0] + columns.columnWidth[1]) / 2);
}

}  // namespace
