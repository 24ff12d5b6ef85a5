// Scripted input through the window's own messages, delivered by UI frames:
// mouse targets and event order, click series, modality, keyboard routing
// with Num Lock and an inactive window, and components that leave the tree
// while the desktop still names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/popup.h"
#include "ui/widgets.h"
#include "ui_fixture.h"

namespace {

// Records the mouse events aimed at it and the keys it is offered.
class Recorder : public CComponent {
 public:
  Recorder(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
  void onMouse(const SMouseEvent& e) override {
    if (e.target != this) return;
    static const char* const kKinds[] = {"click", "down", "up", "drag", "enter", "leave", "move"};
    for (int bit = 0; bit < 7; ++bit)
      if (e.kind == 1 << bit) log->push_back(name + ":" + kKinds[bit] + (e.kind == kMouseClick ? std::to_string(e.clickCount) : ""));
  }
  int onKey(const SKeyEvent& e) override {
    keys.push_back(e);
    return 0;
  }
  std::vector<std::string>* log;
  std::string name;
  std::vector<SKeyEvent> keys;
};

// A container that records its children's messages.
class Screen : public CContainer {
 public:
  void onChildMessage(const SComponentMessage& m) override { heard.push_back(m.sender); }
  std::vector<CComponent*> heard;
};

class InputRouting : public UiBench {
 protected:
  void SetUp() override {
    UiBench::SetUp();
    a.setBounds(100, 100, 50, 20);
    b.setBounds(200, 100, 50, 20);
    ui->add(&a);
    ui->add(&b);
  }
  std::vector<std::string> log;
  Recorder a{&log, "a"}, b{&log, "b"};
};

TEST_F(InputRouting, MovingFromOneComponentToAnotherSendsLeaveEnterMove) {
  mouseMove(110, 110);
  runFrame();
  log.clear();
  mouseMove(210, 105);
  runFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:leave", "b:enter", "b:move"}));
  EXPECT_EQ(getComponentUnderPointer(), &b);
}

TEST_F(InputRouting, ClicksReachTheComponentUnderThePointer) {
  click(225, 110);
  runFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"b:enter", "b:move", "b:down", "b:up", "b:click1"}));
  log.clear();
  click(5, 5);  // the base UI, not a or b
  runFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"b:leave"}));
}

TEST_F(InputRouting, AClickSeriesWithinThreeTenthsOfASecondCounts) {
  struct Case {
    double gap;
    int secondButton;
    const char* secondClick;
  } cases[] = {
      {0.3, kMouseLeft, "a:click2"},
      {0.31, kMouseLeft, "a:click1"},
      {0.1, kMouseRight, "a:click1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    advance(1.0);  // a fresh series
    click(110, 110);
    runFrame();
    log.clear();
    advance(c.gap);
    click(110, 110, c.secondButton);
    runFrame();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.secondClick);
  }
  advance(1.0);
  std::vector<std::string> counts;
  for (int i = 0; i < 4; ++i) {
    log.clear();
    click(110, 110);
    runFrame(0.1);
    counts.push_back(log.back());
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"a:click1", "a:click2", "a:click3", "a:click4"}));
}

// The UI clock is a 32-bit sum of clock units: it passes 2^31 after about
// thirty minutes and wraps. Differences are taken in the same 32 bits.
TEST(UiClock, TheTimeBetweenTwoReadingsIsTakenAcrossTheWrap) {
  struct Case {
    int32_t a, b;
    double units;  // b - a
  } cases[] = {
      {1000, 1000 + kTicksPerSecond / 2, kTicksPerSecond / 2},
      {1000 + kTicksPerSecond / 2, 1000, -kTicksPerSecond / 2},
      {INT32_MAX - 99, INT32_MIN + 100, 200},
      {INT32_MIN + 100, INT32_MAX - 99, -200},
      {-100, 100, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " to " << c.b);
    EXPECT_FLOAT_EQ(ticksBetween(c.a, c.b), float(c.units / kTicksPerSecond));
  }
}

TEST_F(InputRouting, AClickSeriesGoesOnWhileTheClockPassesTwoToTheThirtyFirst) {
  advance(1.0);  // a fresh series
  // Bring the UI clock to 0.05 s before it passes 2^31, in steps it takes.
  uint32_t left = uint32_t(INT32_MAX - kTicksPerSecond / 20) - uint32_t(getUIClock());
  while (left) {
    const uint32_t step = std::min(left, 1u << 30);
    now += step;
    advanceTicksTo(now);
    getUIClock();
    left -= step;
  }
  click(110, 110);
  runFrame();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "a:click1");
  log.clear();
  click(110, 110);
  runFrame(0.1);
  ASSERT_LT(getUIClock(), 0) << "the second click comes after the sum passed 2^31";
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "a:click2");
}

TEST_F(InputRouting, ReleasingAwayFromThePressedComponentIsNoClick) {
  mouseMove(110, 110);
  mouseDown(110, 110);
  mouseMove(400, 300);
  mouseUp(400, 300);
  runFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:move", "a:down", "a:leave", "a:drag"}));
  EXPECT_EQ(getPressedComponent(kMouseLeft), nullptr);
}

TEST_F(InputRouting, KeysFollowNumLockAndTheWindowsActivity) {
  ui->setFocus(&a);
  CKey::overrideToggles(0, 1);
  keyDown(72);                 // keypad 8: its character speaks for it
  typeChar('8');
  keyUp(72);
  keyDown(72 | kExtendedKey);  // the separate Up arrow
  runFrame();
  ASSERT_EQ(a.keys.size(), 2u);
  EXPECT_EQ(a.keys[0].type, kKeyChar);
  EXPECT_EQ(a.keys[0].code, '8');
  EXPECT_EQ(a.keys[1].type, kKeyDown);
  EXPECT_EQ(a.keys[1].code, 72);
  EXPECT_TRUE(a.keys[1].modifiers & kModNumLock);
  a.keys.clear();
  gAppActive = 0;
  keyDown(30);
  typeChar('a');
  keyUp(30);
  runFrame();
  gAppActive = 1;
  ASSERT_EQ(a.keys.size(), 1u) << "only the key-up goes through while inactive";
  EXPECT_EQ(a.keys[0].type, kKeyUp);
  EXPECT_EQ(a.keys[0].code, 30);
}

// The same, the window made inactive the way the window system does it: its
// activation message, not the flag set by hand.
TEST_F(InputRouting, AfterTheWindowLosesTheActivationOnlyKeyUpsGoThrough) {
  const int kept = gAppActive;
  ui->setFocus(&a);
  post(plat::kMsgActivateApp, 1, 0);
  post(plat::kMsgActivateApp, 0, 0);
  keyDown(30);
  typeChar('a');
  keyUp(30);
  runFrame();
  EXPECT_EQ(gAppActive, 0);
  ASSERT_EQ(a.keys.size(), 1u);
  EXPECT_EQ(a.keys[0].type, kKeyUp);
  EXPECT_EQ(a.keys[0].code, 30);
  a.keys.clear();
  post(plat::kMsgActivateApp, 1, 0);
  keyDown(31);
  runFrame();
  ASSERT_EQ(a.keys.size(), 1u) << "active again";
  EXPECT_EQ(a.keys[0].type, kKeyDown);
  EXPECT_EQ(a.keys[0].code, 31);
  gAppActive = kept;
}

TEST_F(InputRouting, ShiftTabAndArrowsMoveTheFocusThroughTheWindow) {
  Recorder c{&log, "c"};
  c.setBounds(100, 200, 50, 20);
  ui->add(&c);
  ui->setFocus(&a);
  keyPress(kScanDown);
  runFrame();
  EXPECT_EQ(ui->getFocus(), &c);
  keyDown(42);
  runFrame();
  keyPress(kScanTab);
  runFrame();
  EXPECT_EQ(ui->getFocus(), &b) << "Shift+Tab goes back one";
  keyUp(42);
  runFrame();
  runFrame();
  keyPress(kScanTab);
  runFrame();
  EXPECT_EQ(ui->getFocus(), &c);
  EXPECT_EQ(getFocusComponent(), &c);
}

TEST_F(InputRouting, AModalPopupTakesAllInputUntilItCloses) {
  Screen screen;
  screen.setBounds(0, 0, 640, 480);
  CTextButton outside;
  outside.setBounds(20, 20, 80, 30);
  screen.add(&outside);
  ui->add(&screen);
  CPopupThingy popup;
  CTextButton first, second;
  popup.add(&first);
  popup.add(&second);
  popup.setBounds(300, 300, 200, 100);
  first.setBounds(10, 10, 80, 30);
  second.setBounds(100, 10, 80, 30);
  popup.visible = 0;
  screen.add(&popup);
  outside.requestFocus();
  ASSERT_EQ(getFocusComponent(), &outside);

  popup.show(1);
  EXPECT_EQ(getModalComponent(), &popup);
  EXPECT_EQ(getFocusComponent(), &first);
  click(40, 30);  // on the outside button
  runFrame(0.2);
  runFrame(0.2);
  EXPECT_TRUE(screen.heard.empty());
  keyPress(kScanTab);
  runFrame();
  EXPECT_EQ(getFocusComponent(), &second) << "Tab walks inside the popup";
  keyPress(kScanTab);
  runFrame();
  EXPECT_EQ(getFocusComponent(), &first);
  click(310 + 40, 310 + 15);
  runFrame();
  EXPECT_EQ(screen.heard, (std::vector<CComponent*>{&first}));

  popup.hide();
  EXPECT_EQ(getModalComponent(), &gDesktop);
  EXPECT_EQ(getFocusComponent(), &outside) << "the focus comes back";

  // Shown again while it is up (a second message), the popup still gives the
  // focus back to where it was before it first came, not to its own button.
  popup.show(1);
  ASSERT_EQ(getFocusComponent(), &first);
  popup.show(1);
  popup.hide();
  EXPECT_EQ(getModalComponent(), &gDesktop);
  EXPECT_EQ(getFocusComponent(), &outside) << "the focus comes back after a second show";
  screen.heard.clear();
  click(40, 30);
  runFrame();
  EXPECT_EQ(screen.heard, (std::vector<CComponent*>{&outside}));
  ui->remove(&screen);
}

TEST_F(InputRouting, ComponentsThatGoAreForgotten) {
  {
    CTextButton held;
    held.setBounds(300, 300, 50, 20);
    ui->add(&held);
    held.setToolTip("Press me");
    mouseMove(310, 310);
    mouseDown(310, 310);
    runFrame();
    EXPECT_EQ(getPressedComponent(kMouseLeft), &held);
    EXPECT_EQ(getComponentUnderPointer(), &held);
    EXPECT_EQ(gToolTips.getCount(), 1);
  }
  EXPECT_EQ(getPressedComponent(kMouseLeft), nullptr);
  EXPECT_EQ(getComponentUnderPointer(), nullptr);
  EXPECT_EQ(gToolTips.getCount(), 0);
  mouseMove(320, 310);
  mouseUp(320, 310);
  runFrame();  // nothing left to reach: no event may touch the old button

  // A popup whose remembered focus leaves the tree gives back nothing.
  CPopupThingy popup;
  popup.setBounds(0, 0, 100, 100);
  ui->add(&popup);
  {
    CTextButton focused;
    ui->add(&focused);
    focused.requestFocus();
    popup.show(1);
    EXPECT_EQ(popup.previousFocus.get(), &focused);
  }
  EXPECT_EQ(popup.previousFocus.get(), nullptr);
  popup.hide();
  EXPECT_EQ(getModalComponent(), &gDesktop);
  // A modal component that is destroyed hands modality back.
  {
    CPopupThingy modal;
    ui->add(&modal);
    modal.show(1);
    EXPECT_EQ(getModalComponent(), &modal);
  }
  EXPECT_EQ(getModalComponent(), &gDesktop);
}

TEST_F(InputRouting, ATooltipShowsAfterHoveringHalfASecond) {
  a.setToolTip("A tip that is longer than thirty-one characters");
  EXPECT_STREQ(gToolTips.find(&a)->text, "A tip that is longer than thirt");
  for (int i = 0; i < 5; ++i) {
    mouseMove(110 + i, 110);
    runFrame(0.15);
    gToolTips.draw();
  }
  ASSERT_NE(gToolTips.getCurrent(), nullptr);
  EXPECT_GT(gToolTips.getCurrent()->hoverTime, 0.5f);
  EXPECT_EQ(gToolTips.tipX, 110 + 4) << "placed at the pointer of the frame in which it showed";
  EXPECT_EQ(gToolTips.tipY, 110 + 12);
  b.setToolTip("B");
  ui->remove(&a);
  EXPECT_EQ(gToolTips.getCurrent(), nullptr) << "the removed component's tip is forgotten";
  EXPECT_EQ(gToolTips.getCount(), 1);
  EXPECT_EQ(gToolTips.entries[0].component, &b);
  ui->add(&a);
}

}  // namespace
