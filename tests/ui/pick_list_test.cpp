// The pick list: its flags kept in step with the items, and the modal loop
// answering scripted keys and clicks.
#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "foundation/system/input_state.h"
#include "support/scoped_message_table.h"

namespace {

class PickList : public EditorBench {
 protected:
};

std::vector<int> enables(const CPickList& list) {
  std::vector<int> out;
  for (int i = 0; i < list.getCount(); ++i) out.push_back(list.isItemEnabled(i));
  return out;
}

TEST_F(PickList, FlagsAndHotKeysMoveWithTheirItems) {
  CPickList list;
  for (const char* t : {"a", "b", "c"}) list.add(t);
  list.enableItem(2, 0);
  list.insert(0, "front");  // the disabled last item moves past the flag array's old end
  EXPECT_EQ(enables(list), (std::vector<int>{1, 1, 1, 0}));
  list.insert(3, "before c");
  EXPECT_EQ(enables(list), (std::vector<int>{1, 1, 1, 1, 0}));
  list.setItemHotKey(1, 'A');
  list.remove(0, 0);
  EXPECT_EQ(list.getItemHotKey(0), 'A');
  EXPECT_EQ(enables(list), (std::vector<int>{1, 1, 1, 0}));
  list.swap(0, 3);
  EXPECT_STREQ(list.get(0), "c");
  EXPECT_EQ(enables(list), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(list.getItemHotKey(3), 'A');
  EXPECT_EQ(list.getItemHotKey(0), -1);
  list.sortAll();  // a bubble sort through swap, carrying the flags
  EXPECT_STREQ(list.get(0), "a");
  EXPECT_EQ(list.getItemHotKey(0), 'A');
  EXPECT_STREQ(list.get(3), "c");
  EXPECT_EQ(list.isItemEnabled(3), 0);
  EXPECT_EQ(list.enableItem(3, 7), 1);
  EXPECT_EQ(list.isItemEnabled(3), 1);
  list.clear();
  list.add("fresh");
  EXPECT_EQ(list.isItemEnabled(0), 1);
  EXPECT_EQ(list.getItemHotKey(0), -1);
}

TEST_F(PickList, MisuseIsFatal) {
  struct SCase {
    const char* what;
    void (*run)(CPickList&);
    const char* message;
  };
  const SCase cases[] = {
      {"enable", [](CPickList& l) { l.enableItem(1, 0); }, "CPickList::enableItem - invalid index"},
      {"enabled", [](CPickList& l) { l.isItemEnabled(-1); }, "CPickList::isItemEnabled - invalid index"},
      {"hot key", [](CPickList& l) { l.setItemHotKey(1, 'x'); }, "CPickList::setItemHotKey - invalid index"},
      {"get hot key", [](CPickList& l) { l.getItemHotKey(5); }, "CPickList::getItemHotKey - invalid index"},
      {"OK label", [](CPickList& l) { l.setOkButtonText(std::string(100, 'o').c_str()); },
       "CPickList::setOkButtonText - too long!"},
      {"Cancel label", [](CPickList& l) { l.setCancelButtonText(std::string(120, 'c').c_str()); },
       "CPickList::setCancelButtonText - too long!"},
      {"17 columns",
       [](CPickList& l) {
         std::string item = "0";
         for (int i = 1; i < 17; ++i) item += "\t" + std::to_string(i);
         l.add(item.c_str());
         l.pick("Columns", 0, 0);
       },
       "Too many picklist columns!"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CPickList list;
    list.add("only");
    EXPECT_EXIT(c.run(list), ::testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(PickList, OneItemWithoutButtonsAnswersEnterAndEscape) {
  CPickList list;
  list.add("only");
  list.setOkButtonText(nullptr);
  list.setCancelButtonText(nullptr);
  type("\r");
  EXPECT_EQ(list.pick("One", 0, 0), 0);
  press(kScanEsc);
  EXPECT_EQ(list.pick("One", 0, 0), -1);
  EXPECT_FALSE(wasDrawn("OK"));
  EXPECT_EQ(CEditorTools::windowCount(), 0);
  CPickList empty;
  EXPECT_EQ(empty.pick("Nothing", 0, 0), -1);
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(PickList, TypeAheadFindsTheFirstItemNotBelowTheTypedText) {
  CPickList list;
  for (const char* t : {"Zulu", "alpha", "Sierra", "sea", "Second", "Beta"}) list.add(t);
  list.sortAll();  // alpha, Beta, sea, Second, Sierra, Zulu
  struct SCase {
    const char* typed;  // one frame each
    int chosen;
  };
  const SCase cases[] = {
      {"s", 2},        // sea
      {"se", 2},       // "se" is not above "sea"
      {"sec", 3},      // Second
      {"si", 4},       // Sierra
      {"z", 5},
      {"zz", 6 - 1},   // past every item: the last
      {"b", 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.typed);
    for (const char* p = c.typed; *p; ++p) then([ch = *p] { typeChar(ch); });
    type("\r");
    EXPECT_EQ(list.pick("Sorted", 0, 0), c.chosen);
  }
  // Backspace empties the typed text: "s", then back to "a".
  type("s");
  type("\b");
  type("a");
  type("\r");
  EXPECT_EQ(list.pick("Sorted", 4, 0), 0);
  // Typed in one frame: a text past every item, more of it, then Enter take the last item.
  type("zz9\r");
  EXPECT_EQ(list.pick("Sorted", 0, 0), 5);
}

TEST_F(PickList, ArrowsPagesHomeAndEndMoveTheHighlight) {
  CPickList list;
  for (int i = 0; i < 100; ++i) list.addf("Item %02d", i);
  list.setColumns(1);  // one column of 21 rows: (480 - 4 x 18) / 19
  struct SCase {
    const char* what;
    std::vector<int> keys;
    int start;
    int chosen;
  };
  const SCase cases[] = {
      {"down", {kGreyDown, kGreyDown}, 0, 2},
      {"up stops at the first", {kGreyUp, kGreyUp}, 1, 0},
      {"page down twice", {kGreyPageDown, kGreyPageDown}, 0, 42},
      {"page up", {kGreyPageUp}, 50, 29},
      {"end", {kGreyEnd}, 3, 99},
      {"home", {kGreyHome}, 60, 0},
      {"keypad down without Num Lock", {kScanDown}, 5, 6},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int key : c.keys) press(key);
    type("\r");
    EXPECT_EQ(list.pick("Many", c.start, 0), c.chosen);
    EXPECT_TRUE(wasDrawn(formatString("Item %02d", c.chosen))) << "the chosen item is on the page";
  }
  // Left and right move by a cell column's rows.
  CPickList wide;
  for (int i = 0; i < 30; ++i) wide.addf("W%02d", i);
  press(kGreyRight);
  type("\r");
  const int right = wide.pick("Wide", 0, 0);
  EXPECT_GT(right, 1) << "one cell column to the right";
  press(kGreyLeft);
  type("\r");
  EXPECT_EQ(wide.pick("Wide", right, 0), 0);
}

TEST_F(PickList, ADoubleClickChoosesASlowOneOnlyMovesTheHighlight) {
  CPickList list;
  for (const char* t : {"Alpine", "Badlands", "Canyon", "Dunes"}) list.add(t);
  idle();
  clickItem("Canyon");
  then([this] { advance(0.1); });
  clickItem("Canyon");
  EXPECT_EQ(list.pick("Tracks", 0, 0), 2);

  idle();
  clickItem("Badlands");
  then([this] { advance(0.3); });
  clickItem("Badlands");
  idle(2);
  then([this] {
    // Not chosen (the chosen colour is bright green), but highlighted.
    const std::pair<int, int> at = placeOf("Badlands");
    EXPECT_TRUE(pixelIs(at.first - 4, at.second + 2, 0x008000));
    keyPress(kScanEsc);
  });
  EXPECT_EQ(list.pick("Tracks", 0, 0), -1);
}

TEST_F(PickList, ButtonsTabAndADisabledItem) {
  CPickList list;
  for (const char* t : {"Easy", "Hard", "Expert"}) list.add(t);
  list.enableItem(2, 0);
  // Enter, OK and a double click leave a disabled item unchosen.
  type("\r");
  idle();
  clickItem("OK");
  idle();
  clickItem("Expert");
  clickItem("Expert");
  idle();
  press(kScanEsc);
  EXPECT_EQ(list.pick("Level", 2, 0), -1);

  // OK accepts the highlighted enabled item; Cancel cancels.
  idle();
  clickItem("OK");
  EXPECT_EQ(list.pick("Level", 1, 0), 1);
  idle();
  clickItem("Cancel");
  EXPECT_EQ(list.pick("Level", 1, 0), -1);

  // The click left the focus on Cancel, and the list picked again keeps it:
  // Enter cancels at once.
  type("\r");
  EXPECT_EQ(list.pick("Level", 0, 0), -1);
  // Tab twice from Cancel: the list, then OK, where Enter accepts.
  press(kScanTab);
  press(kScanTab);
  type("\r");
  EXPECT_EQ(list.pick("Level", 0, 0), 0) << "Enter on OK accepts";
  // One Tab from OK reaches Cancel.
  press(kScanTab);
  type("\r");
  EXPECT_EQ(list.pick("Level", 0, 0), -1);
}

TEST_F(PickList, AListPickedAgainKeepsTheFocusOnOk) {
  CPickList list;
  for (const char* t : {"Alpine", "Badlands", "Canyon"}) list.add(t);
  idle();
  clickItem("OK");
  EXPECT_EQ(list.pick("Tracks", 0, 0), 0);
  // OK still has the focus: a typed letter does not search the list, and
  // Enter takes the highlighted item.
  type("c");
  type("\r");
  EXPECT_EQ(list.pick("Tracks", 0, 0), 0);
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(PickList, AButtonHeldFromBesideTheBarTakesItsArrow) {
  CPickList list;
  for (int i = 0; i < 100; ++i) list.addf("Item %02d", i);
  list.setColumns(1);
  idle();
  then([&] {
    ASSERT_EQ(list.scrollMode, 1);
    // Pressed in the gap between the list and the buttons: on no item and no widget.
    const int x = list.scrollBar.x0 - 20, y = list.scrollBar.y1 + 1;
    mouseMove(x, y);
    mouseDown(x, y);
  });
  then([&] {
    EXPECT_EQ(list.scrollBar.position, 0);
    // Held, the pointer moves onto the forward arrow at the bar's bottom.
    mouseMove((list.scrollBar.x0 + list.scrollBar.x1) / 2, list.scrollBar.y1 - 2);
  });
  then([&] {
    EXPECT_EQ(list.scrollBar.position, 1) << "one step forward at once";
    EXPECT_EQ(list.top, 1);
    mouseUp(gMouseX, gMouseY);
    keyPress(kScanEsc);
  });
  EXPECT_EQ(list.pick("Many", 0, 0), -1);
}

TEST_F(PickList, AHorizontalBarIsTwelvePixelsHighAt640x480) {
  // 300 items of 40 pixels: ten cell columns of 21 rows cannot hold them.
  CPickList list;
  for (int i = 0; i < 300; ++i) list.addf("I%03d", i);
  press(kScanEsc);
  EXPECT_EQ(list.pick("Many", 0, 0), -1);
  ASSERT_EQ(list.scrollMode, 2);
  EXPECT_EQ(list.scrollBar.horizontal, 1);
  EXPECT_EQ(list.scrollBar.y1 - list.scrollBar.y0, 12) << "(640 / 48) x 480 / 640 x 4 / 3";
}

// The line between cell columns runs from the content's top to the button
// row, through the gap above a horizontal bar (which is drawn over it).
TEST_F(PickList, ColumnLinesRunToTheButtonRowPastAHorizontalBar) {
  CPickList list;
  for (int i = 0; i < 300; ++i) list.addf("I%03d", i);
  idle();
  then([&] {
    ASSERT_EQ(list.scrollMode, 2);
    // The second cell column's first item is drawn textInset (8) right of its line.
    int lineX = -1;
    const std::pair<int, int> first = placeOf("I000");
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text.size() == 4 && d.text[0] == 'I' && d.x > first.first && (lineX < 0 || d.x - 8 < lineX))
        lineX = d.x - 8;
    ASSERT_GT(lineX, 0);
    const int barTop = list.scrollBar.y0;
    for (int y = first.second; y < barTop; ++y)
      EXPECT_TRUE(pixelIs(lineX, y, 0xC0C0C0)) << "row " << y << " above the bar";
    EXPECT_FALSE(pixelIs(lineX, list.okButton.y0 - 1, 0xC0C0C0)) << "the line stops at the button row";
    keyPress(kScanEsc);
  });
  EXPECT_EQ(list.pick("Many", 0, 0), -1);
}

// The lines between cell columns are drawn after the cells: the current
// item's fill and dotted frame in the second cell column leave the line whole.
TEST_F(PickList, ColumnLinesRunOverTheCurrentItemsCell) {
  CPickList list;
  for (int i = 0; i < 300; ++i) list.addf("I%03d", i);
  then([&] {
    ASSERT_EQ(list.scrollMode, 2);
    const std::pair<int, int> first = placeOf("I000"), current = placeOf("I025");
    ASSERT_GT(current.first, first.first) << "item 25 stands in a later cell column";
    const int lineX = current.first - 8;  // the text starts textInset (8) right of its cell's line
    for (int y = current.second; y < current.second + list.rowHeight; ++y)
      EXPECT_TRUE(pixelIs(lineX, y, 0xC0C0C0)) << "row " << y << " of the current item's cell";
    EXPECT_FALSE(pixelIs(lineX + 1, current.second + 2, 0xC0C0C0)) << "the cell beside the line is filled";
    keyPress(kScanEsc);
  });
  EXPECT_EQ(list.pick("Many", 25, 0), -1);
}

// The buttons are as wide as a button labelled "Cancel", whatever the
// message table makes of the labels.
TEST_F(PickList, ButtonsAreAsWideAsAnUntranslatedCancel) {
  const auto okCentre = [this](const char* label) {
    CPickList list;
    list.add("A WIDE ITEM THAT SETS THE WIDTH OF THE WINDOW");
    idle();
    press(kScanEsc);
    list.pick("Files", 0, 0);
    const std::pair<int, int> at = placeOf(label);
    return at.first < 0 ? -1 : at.first + 10 * int(std::string(label).size()) / 2;
  };
  const int plain = okCentre("OK");
  int translated = -1;
  {
    const ScopedMessageTable table(std::vector<SMessagePair>{{"OK", "Gut"}, {"Cancel", "Nee"}});
    translated = okCentre("Gut");
  }
  ASSERT_NE(plain, -1);
  EXPECT_EQ(translated, plain) << "OK sits one untranslated Cancel button and a margin left of Cancel";
}

TEST_F(PickList, ADraggedThumbKeepsThePointerOnTheBar) {
  CPickList list;
  for (int i = 0; i < 100; ++i) list.addf("Item %02d", i);
  list.setColumns(1);
  int pressX = 0, pressY = 0;
  idle();
  then([&] {
    ASSERT_EQ(list.scrollMode, 1);
    pressX = (list.scrollBar.x0 + list.scrollBar.x1) / 2;
    pressY = list.scrollBar.thumbStart + 2;
    mouseMove(pressX, pressY);
    mouseDown(pressX, pressY);
  });
  // Dragged down 10 pixels while the pointer strays 40 pixels off the bar.
  then([&] { mouseMove(pressX + 40, pressY + 10); });
  then([&] {
    EXPECT_EQ(gMouseX, pressX) << "back at the press point across the bar";
    EXPECT_EQ(gMouseY, pressY + 10);
    // The thumb moved 10 pixels: position = 10 x (total - page) / (track - thumb).
    const CEdScrollBar& bar = list.scrollBar;
    EXPECT_EQ(bar.position, 10 * (bar.total - bar.page) / ((bar.trackEnd - bar.trackStart) - (bar.thumbEnd - bar.thumbStart)));
    mouseUp(pressX, pressY + 10);
    keyPress(kScanEsc);
  });
  EXPECT_EQ(list.pick("Many", 0, 0), -1);
}

// The arrow boxes at either end of a bar are squares of its thickness: the
// track starts right after the back arrow's square.
TEST_F(PickList, TheTrackStartsAfterTheBackArrowsSquare) {
  struct SCase {
    const char* what;
    int x0, y0, x1, y1;  // inclusive corners
    int trackStart, trackEnd;
  };
  const SCase cases[] = {
      {"a 20 x 100 vertical bar", 0, 0, 19, 99, 20, 81},
      {"a 100 x 20 horizontal bar", 0, 0, 99, 19, 20, 81},
      {"a 12 wide bar away from the corner", 10, 5, 21, 60, 17, 50},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CEdScrollBar bar;
    bar.setPosition(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(bar.trackStart, c.trackStart);
    EXPECT_EQ(bar.trackEnd, c.trackEnd);
  }

  // A list scrolled to its end: a press on the back arrow's last row steps
  // back one item (a press in the track would page back).
  CPickList list;
  for (int i = 0; i < 100; ++i) list.addf("Item %02d", i);
  list.setColumns(1);
  int before = 0, pressX = 0, pressY = 0;
  idle();
  press(kGreyEnd);
  then([&] {
    const CEdScrollBar& bar = list.scrollBar;
    ASSERT_EQ(list.scrollMode, 1);
    before = bar.position;
    ASSERT_GT(before, 1);
    pressX = (bar.x0 + bar.x1) / 2;
    pressY = bar.y0 + (bar.x1 - bar.x0) - 1;
    mouseMove(pressX, pressY);
    mouseDown(pressX, pressY);
  });
  then([&] {
    EXPECT_EQ(list.scrollBar.position, before - 1);
    mouseUp(pressX, pressY);
    keyPress(kScanEsc);
  });
  EXPECT_EQ(list.pick("Many", 0, 0), -1);
}

TEST_F(PickList, ColumnsOfFieldsAreAligned) {
  CPickList list;
  list.add("NOTES\tTXT\t120");
  list.add("A\tDOC\t7");
  idle();
  press(kScanEsc);
  list.pick("Files", 0, 0);
  int notes = -1, txt = -1, doc = -1, a = -1;
  for (const RecordingQueue::Drawn& d : queue->drawn) {
    if (d.text == "NOTES") notes = d.x;
    if (d.text == "TXT") txt = d.x;
    if (d.text == "DOC") doc = d.x;
    if (d.text == "A") a = d.x;
  }
  EXPECT_EQ(notes, a);
  EXPECT_EQ(txt, doc) << "each field starts after the widest of the column before";
  EXPECT_EQ(txt - notes, 50 + 640 / 40) << "NOTES is 50 pixels wide, and W / 40 is added";
}

TEST_F(PickList, WithoutADisplayThePreselectionIsTheAnswer) {
  CEditorTools::setFrameHook({});
  CPickList list;
  for (const char* t : {"a", "b", "c"}) list.add(t);
  EXPECT_EQ(list.pick("Headless", 2, 0), 2);
  EXPECT_EQ(list.pick("Headless", -1, 0), -1);
  list.enableItem(1, 0);
  EXPECT_EQ(list.pick("Headless", 1, 0), -1);
  EXPECT_EQ(frames, 0);
}

}  // namespace
