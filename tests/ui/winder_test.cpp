// The movable window: its layout, dragging by the title bar, its title-bar
// buttons and their tooltips, and what it draws in the software frame.
#include "ui/winder.h"

#include <gtest/gtest.h>

#include <memory>

#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "widget_bench.h"

namespace {

constexpr uint32_t kDarkGrey = 0x00404040, kLightGrey = 0x00C0C0C0, kGrey = 0x00808080, kRed = 0x00FF0000;

uint32_t paletteColour(int index) {
  return uint32_t(gPalette[index][0]) << 16 | uint32_t(gPalette[index][1]) << 8 | gPalette[index][2];
}

// A window 200 x 120 at (100, 50) with the borders of 4 it is built with:
// the title bar over local rows 4..19, the status bar over rows 100..115,
// the close button at column 182 and the three others 14 columns apart to
// its left, all 12 x 12 at row 6.
class WinderTest : public WidgetBench {
 protected:
  // The window is made after the bench has emptied the tooltip list.
  void SetUp() override {
    WidgetBench::SetUp();
    made = std::make_unique<CWinder>();
    winder = made.get();
    winder->setBounds(100, 50, 200, 120);
    winder->setTitle("Tools");
    winder->setStatus("Ready");
    screen.add(winder);
  }
  void TearDown() override {
    made.reset();
    WidgetBench::TearDown();
  }
  std::unique_ptr<CWinder> made;
  CWinder* winder = nullptr;
};

TEST_F(WinderTest, LayoutPlacesTheBarsContainersAndButtons) {
  struct Case {
    const char* what;
    const CComponent* c;
    int x, y, w, h;
  } cases[] = {
      {"client", &winder->client, 4, 20, 192, 80},   {"status bar", &winder->statusBar, 4, 100, 192, 16},
      {"close", &winder->closeButton, 182, 6, 12, 12}, {"first", &winder->buttons[0], 140, 6, 12, 12},
      {"second", &winder->buttons[1], 154, 6, 12, 12}, {"third", &winder->buttons[2], 168, 6, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.c->getX(), c.x);
    EXPECT_EQ(c.c->getY(), c.y);
    EXPECT_EQ(c.c->getWidth(), c.w);
    EXPECT_EQ(c.c->getHeight(), c.h);
  }
  winder->setBorders(2, 6, 8, -3);
  EXPECT_EQ(winder->borderBottom, 0);
  EXPECT_EQ(winder->client.getX(), 2);
  EXPECT_EQ(winder->client.getY(), 22);
  EXPECT_EQ(winder->client.getHeight(), 120 - 16 - 22);
  EXPECT_EQ(winder->closeButton.getX(), 200 - 8 - 2 - 12);
  EXPECT_EQ(winder->closeButton.getY(), 8);
}

TEST_F(WinderTest, TheTitleBarDragsTheWindowWithTheLeftButton) {
  mouseMove(150, 60);  // local (50, 10): on the title bar
  mouseDown(150, 60);
  mouseMove(170, 90);
  runFrame();
  EXPECT_EQ(winder->getX(), 120);
  EXPECT_EQ(winder->getY(), 80);
  EXPECT_EQ(winder->client.originX, 124) << "the children move with it";
  mouseMove(140, 65);
  runFrame();
  EXPECT_EQ(winder->getX(), 90);
  EXPECT_EQ(winder->getY(), 55);
  mouseUp(140, 65);
  mouseMove(300, 300);
  runFrame();
  EXPECT_EQ(winder->getX(), 90) << "released: the window stays";
  struct Case {
    const char* what;
    int localX, localY, button;
  } cases[] = {
      {"the right button on the title bar", 50, 10, kMouseRight},
      {"the left border", 1, 50, kMouseLeft},
      {"the client area", 50, 50, kMouseLeft},
      {"the status bar", 50, 105, kMouseLeft},
      {"a title-bar button", 145, 10, kMouseLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int x0 = winder->getX() + c.localX, y0 = winder->getY() + c.localY;
    mouseMove(x0, y0);
    mouseDown(x0, y0, c.button);
    mouseMove(x0 + 30, y0 + 20);
    runFrame();
    mouseUp(x0 + 30, y0 + 20, c.button);
    runFrame();
    EXPECT_EQ(winder->getX(), 90);
    EXPECT_EQ(winder->getY(), 55);
  }
}

TEST_F(WinderTest, TheCloseButtonHidesTheWindowAndTheOthersGoToItsOwner) {
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    advance(1.0);
    click(100 + 140 + 14 * i + 5, 50 + 10);
    runFrame();
    ASSERT_EQ(screen.heard.size(), size_t(i + 1));
    EXPECT_EQ(screen.heard.back().sender, &winder->buttons[i]);
    EXPECT_TRUE(winder->isVisible());
  }
  advance(1.0);
  click(100 + 182 + 5, 50 + 10);
  runFrame();
  ASSERT_EQ(screen.heard.size(), 4u);
  EXPECT_EQ(screen.heard.back().sender, &winder->closeButton);
  EXPECT_FALSE(winder->isVisible());
}

TEST_F(WinderTest, EachTitleBarButtonHasAnEmptyTooltip) {
  EXPECT_EQ(gToolTips.getCount(), 4);
  for (const CComponent* c : {static_cast<const CComponent*>(&winder->closeButton),
                              static_cast<const CComponent*>(&winder->buttons[0]),
                              static_cast<const CComponent*>(&winder->buttons[1]),
                              static_cast<const CComponent*>(&winder->buttons[2])}) {
    const CToolTips::SEntry* entry = gToolTips.find(c);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->text, "");
  }
  {
    CWinder second;
    EXPECT_EQ(gToolTips.getCount(), 8);
  }
  EXPECT_EQ(gToolTips.getCount(), 4) << "a window that goes takes its tooltips with it";
}

TEST_F(WinderTest, ItDrawsAFramedWindowWithItsBarsAndButtonFaces) {
  frame->fill(0);
  winder->paint();
  auto at = [&](int lx, int ly) { return frame->pixel(100 + lx, 50 + ly); };
  EXPECT_EQ(at(0, 0), kDarkGrey) << "the frame";
  EXPECT_EQ(at(199, 119), kDarkGrey);
  EXPECT_EQ(at(1, 1), kLightGrey) << "the border";
  EXPECT_EQ(at(2, 60), kLightGrey);
  EXPECT_EQ(at(4, 4), 0x00000080u) << "the title bar: dark blue";
  EXPECT_EQ(at(195, 19), 0x00000080u);
  EXPECT_EQ(at(4, 100), kLightGrey) << "the status bar: light grey";
  // The texts lie on their bars, from 4 pixels in, in the built-in text
  // (11 rows) centred on the bar: rows (4 + 19 - 10) / 2 = 6 .. 16 of the title.
  // The built-in text is drawn in the palette entry nearest the colour.
  const uint32_t white = gColorTable32[gQuickColorMap[0x7FFF]], black = gColorTable32[gQuickColorMap[0]];
  ASSERT_NE(white, 0x00000080u);
  ASSERT_NE(black, kLightGrey);
  int titleInk = 0, statusInk = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      if (y >= 4 && y < 20 && x < 140 && at(x, y) == white) {  // left of the title-bar buttons
        ++titleInk;
        ASSERT_TRUE(x >= 8 && y >= 6 && y <= 16) << x << "," << y;
      }
      if (y >= 100 && y < 116 && at(x, y) == black) {
        ++statusInk;
        ASSERT_TRUE(x >= 8 && y >= 102 && y <= 112) << x << "," << y;
      }
    }
  EXPECT_GT(titleInk, 0);
  EXPECT_GT(statusInk, 0);

  // The close button's cross and the other buttons' bar, inside the face's
  // white inner box (palette 255 along column and row 3).
  auto button = [&](int left, int bx, int by) { return at(left + bx, 6 + by); };
  const uint32_t ink = paletteColour(0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(button(182, i + 4, i + 4), ink) << "the cross";
    EXPECT_EQ(button(182, 7 - i, i + 4), ink);
  }
  EXPECT_EQ(button(182, 5, 4), kLightGrey) << "between the arms";
  EXPECT_EQ(button(182, 3, 3), paletteColour(255));
  for (int x = 4; x <= 7; ++x)
    for (int y = 4; y <= 8; ++y) {
      const bool bar = y == 5 || y == 6;
      ASSERT_EQ(button(140, x, y), bar ? ink : kLightGrey) << x << "," << y;
    }
}

TEST_F(WinderTest, ButtonGlyphsMoveAndChangeColourWhenLitOrDisabled) {
  // Held down with the pointer on it, the close button is lit: a red cross
  // one pixel right and down.
  mouseMove(100 + 182 + 5, 56 + 5);
  mouseDown(100 + 182 + 5, 56 + 5);
  runFrame();
  ASSERT_TRUE(winder->closeButton.isLit());
  frame->fill(0);
  winder->closeButton.paint();
  auto at = [&](const CComponent& c, int bx, int by) { return frame->pixel(c.originX + bx, c.originY + by); };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(at(winder->closeButton, i + 5, i + 5), kRed);
    EXPECT_EQ(at(winder->closeButton, 8 - i, i + 5), kRed);
  }
  mouseMove(300, 300);
  mouseUp(300, 300);
  runFrame();
  EXPECT_TRUE(winder->isVisible()) << "released off the button";
  // Disabled: the bar in grey, shifted the same way.
  winder->buttons[1].setEnabled(0);
  frame->fill(0);
  winder->buttons[1].paint();
  for (int x = 5; x <= 8; ++x) {
    EXPECT_EQ(at(winder->buttons[1], x, 6), kGrey);
    EXPECT_EQ(at(winder->buttons[1], x, 7), kGrey);
  }
  EXPECT_NE(at(winder->buttons[1], 4, 5), kGrey);
}

}  // namespace
