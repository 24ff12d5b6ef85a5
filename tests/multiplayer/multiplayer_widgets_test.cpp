// The shared multiplayer widgets on the headless UI bench (640 x 480, a main
// font 6 pixels a character and 10 high, a small font 8 high): the popup
// menu's layout, keys and clicks, its limits; the icon cells; the icon
// button's turning ring.
#include <gtest/gtest.h>

#include <string>

#include "multiplayer/multiplayer_widgets.h"
#include "support/fixture_art.h"
#include "ui/ui_fixture.h"

namespace {

constexpr int kFontH = 10;
constexpr int kSmallH = 8;
constexpr int kPadX = 640 / 20, kPadY = 480 / 20;

class PopupMenuBench : public UiBench {
 protected:
  void SetUp() override {
    UiBench::SetUp();
    makeFixedFont(smallFont, 4, kSmallH);
    ui->smallFont = &smallFont;
    ui->add(&menu);
  }
  void TearDown() override {
    menu.clear();
    ui->remove(&menu);
    ui->smallFont = nullptr;
    UiBench::TearDown();
  }
  // The screen y of the middle of a row shown on the menu.
  int rowY(int row) const { return menu.y + kPadY + kSmallH + kFontH + (row - menu.firstVisible()) * kFontH + 5; }
  void openMenu() {
    menu.layout();
    menu.show(1);
  }

  CBitFont smallFont;
  CPopupMenu3D menu;
};

TEST_F(PopupMenuBench, TheWidestTextSetsTheWidthWithinThePlacement) {
  const std::string title = "A title much wider than any entry";
  menu.setText(title.c_str());
  menu.add("One", 1);
  menu.add("Two", 2);
  menu.layout();
  const int titleWidth = CBaseUI::fontTextWidth(&smallFont, title.c_str());
  EXPECT_GT(titleWidth, CBaseUI::fontTextWidth(&mainFont, "Two"));
  EXPECT_EQ(menu.width, titleWidth + 2 * kPadX);
  EXPECT_EQ(menu.padX, kPadX);
  EXPECT_EQ(menu.padY, kPadY);
  // Centred across the screen less its 8-pixel margin, a third of the way down.
  EXPECT_EQ(menu.x, (632 - menu.width) / 2);
  EXPECT_EQ(menu.height, 2 * kPadY + kSmallH + kFontH * 3);
  EXPECT_EQ(menu.y, (472 - menu.height) / 3);

  menu.setPlacement(100, 0, 300, 400);
  menu.layout();
  EXPECT_EQ(menu.width, 200);
  EXPECT_EQ(menu.x, 100);
}

TEST_F(PopupMenuBench, ATightPlacementShrinksThePageDownToOneRowWithAScrollBar) {
  struct Case {
    int bottom, page;
  };
  // Fixed part 2 * 24 + 8 = 56; a page of n rows needs 56 + 10 * (n + 1) below the bottom.
  const Case cases[] = {{400, 30}, {100, 3}, {97, 3}, {96, 2}, {95, 2}, {60, 1}, {20, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bottom);
    menu.clear();
    for (int i = 0; i < 30; ++i) menu.add("Entry", i);
    menu.setPlacement(0, 0, 632, c.bottom);
    menu.layout();
    EXPECT_EQ(menu.pageRows(), c.page);
    EXPECT_EQ(menu.height, 56 + kFontH * (c.page + 1));
    EXPECT_EQ(menu.scrollBar.visible, c.page < 30 ? 1 : 0);
    if (c.page < 30) {
      EXPECT_EQ(menu.scrollBar.width, kFontH);
      EXPECT_EQ(menu.scrollBar.height, c.page * kFontH);
      EXPECT_EQ(menu.width, CBaseUI::fontTextWidth(&mainFont, "Entry") + 2 * kPadX + kFontH);
    }
  }
}

TEST_F(PopupMenuBench, HomeAndEndSkipSeparatorsAndUpStopsAtTheFirstEntry) {
  menu.add("", kPopupSeparator);
  menu.add("First", 10);
  menu.add("", kPopupSeparator);
  menu.add("Last", 20);
  menu.add("", kPopupSeparator);
  openMenu();
  EXPECT_EQ(menu.selection, 1);  // the layout selects the first entry that can be chosen
  keyPress(kScanEnd | kExtendedKey);
  runFrame();
  EXPECT_EQ(menu.selection, 3);
  keyPress(kScanHome | kExtendedKey);
  runFrame();
  EXPECT_EQ(menu.selection, 1);
  keyPress(kScanUp | kExtendedKey);
  runFrame();
  EXPECT_EQ(menu.selection, 1);
  keyPress(kScanDown | kExtendedKey);
  runFrame();
  EXPECT_EQ(menu.selection, 3);
  EXPECT_EQ(menu.result, -1);
  keyPress(kScanEnter);
  runFrame();
  EXPECT_EQ(menu.result, 20);
}

TEST_F(PopupMenuBench, AClickChoosesAnEntryButNeverASeparator) {
  menu.setText("Question");
  menu.add("Yes", 7);
  menu.add("", kPopupSeparator);
  menu.add("No", kPopupCancelled);
  openMenu();
  click(menu.x + 40, rowY(1));
  runFrame();
  EXPECT_EQ(menu.result, -1);
  EXPECT_EQ(menu.selection, 0);
  runFrame(1.0);  // not a double click
  click(menu.x + 40, rowY(0));
  runFrame();
  EXPECT_EQ(menu.result, 7);
  // Outside the menu's width nothing happens.
  menu.result = -1;
  click(menu.x + menu.width + 5, rowY(2));
  runFrame();
  EXPECT_EQ(menu.result, -1);
}

// A row's index is its offset below the first row divided by the font
// height, cut towards zero: the fontH - 1 pixels just above the first row
// answer for it, the pixel above those for nothing.
TEST_F(PopupMenuBench, ThePixelsJustAboveTheFirstRowPickIt) {
  menu.setText("Question");
  menu.add("Yes", 7);
  menu.add("No", kPopupCancelled);
  openMenu();
  const int firstRowTop = menu.y + kPadY + kSmallH + kFontH;
  const struct {
    int dy;      // from the first row's top
    int result;  // after a single click
  } cases[] = {{0, 7}, {-1, 7}, {-(kFontH - 1), 7}, {-kFontH, -1}, {-(kFontH + 5), -1}, {kFontH, kPopupCancelled}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dy);
    menu.result = -1;
    menu.select(1);
    runFrame(1.0);  // apart from the last click
    click(menu.x + 40, firstRowTop + c.dy);
    runFrame();
    EXPECT_EQ(menu.result, c.result);
    EXPECT_EQ(menu.selection, c.result == 7 ? 0 : 1);
  }
  // A pointer moving there selects the first row too.
  menu.select(1);
  mouseMove(menu.x + 40, firstRowTop - 1);
  runFrame();
  EXPECT_EQ(menu.selection, 0);
}

TEST_F(PopupMenuBench, EscAnswersTheCancelValueAndClearRestoresIt) {
  menu.add("Back", 49);
  menu.cancelValue = 49;
  openMenu();
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(menu.result, 49);
  menu.clear();
  EXPECT_FALSE(menu.visible);
  EXPECT_EQ(menu.result, -1);
  EXPECT_EQ(menu.cancelValue, kPopupCancelled);
  openMenu();
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(menu.result, kPopupCancelled);
  // An empty menu answers the cancel value on Enter too.
  menu.result = -1;
  keyPress(kScanEnter);
  runFrame();
  EXPECT_EQ(menu.result, kPopupCancelled);
}

TEST_F(PopupMenuBench, AFullMenuIgnoresTheThousandAndFirstEntry) {
  for (int i = 0; i < kPopupMenuEntries; ++i) ASSERT_EQ(menu.add("Row", i), i);
  EXPECT_EQ(menu.add("One too many", 5000), 0);
  EXPECT_EQ(menu.getCount(), kPopupMenuEntries);
  EXPECT_EQ(menu.getEntryValue(0), 0);
  EXPECT_STREQ(menu.getEntryText(999), "Row");
  // Entries are copies: the caller's text may go.
  std::string text = "Transient";
  menu.clear();
  menu.add(text.c_str(), 1);
  text = "Changed";
  EXPECT_STREQ(menu.getEntryText(0), "Transient");
}

TEST_F(PopupMenuBench, OnlyTheChosenDevicesKeysAreHandledAfterSetInputDevice) {
  menu.add("A", 1);
  menu.add("B", 2);
  menu.layout();
  SKeyEvent down{kKeyDown, kScanDown, 1, 0};
  EXPECT_EQ(menu.onKey(down), 1);
  EXPECT_EQ(menu.selection, 1);
  menu.setInputDevice();
  down.code = kScanUp;
  EXPECT_EQ(menu.onKey(down), 0);
  EXPECT_EQ(menu.selection, 1);
  down.spare = 0;
  EXPECT_EQ(menu.onKey(down), 1);
  EXPECT_EQ(menu.selection, 0);
}

TEST(MultiIcons, TheDrawnSizeIsTheCellRoundedHalvesUp) {
  struct Case {
    float l, t, r, b;
    int w, h;
  };
  const Case cases[] = {{1, 1, 49, 49, 48, 48}, {84, 2, 122, 40, 38, 38}, {10, 0, 0.5f, 2.5f, 10, 3},
                        {0, 0, 17.49f, 17.5f, 17, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    SMultiIconEntry entry;
    initIconEntry(entry, c.l, c.t, c.r, c.b, nullptr, "A label that is much longer than sixty-three characters, so it is cut");
    EXPECT_EQ(entry.width, c.w);
    EXPECT_EQ(entry.height, c.h);
    EXPECT_EQ(std::string(entry.label).size(), 63u);
  }
}

TEST_F(PopupMenuBench, AHighlightedButtonsRingTurnsOneRadianASecond) {
  // The button's ring and the two faces of its disc.
  for (const char* name : {"art/button3.RAW", "art/lback.raw", "art/lfront.raw"})
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(install.dir.file(name), 64, 0x808080));
  CButton3D button;
  EXPECT_FALSE(button.isFocusable());
  SMultiIconEntry entry;
  initIconEntry(entry, 1, 1, 49, 49, nullptr, "Ready to race");
  button.setEntry(&entry);
  EXPECT_STREQ(button.getLabel(), "Ready to race");
  button.setBounds(100, 100, kButton3DSize, kButton3DSize);
  ui->add(&button);
  button.draw();
  EXPECT_FLOAT_EQ(button.ringAngle, 0.0f);  // not highlighted: no ring
  button.highlighted = 1;
  gFrameTime = 0x8000;  // half a second
  button.draw();
  EXPECT_NEAR(button.ringAngle, 0.5f, 1e-6f);
  button.draw();
  EXPECT_NEAR(button.ringAngle, 1.0f, 1e-6f);
  gFrameTime = 0;
  ui->remove(&button);
}

}  // namespace
