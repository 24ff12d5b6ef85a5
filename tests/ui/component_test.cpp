// Components and containers: focus messages and navigation, hit testing,
// sizing, the child list, and child messages bubbling to the parent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/screen.h"
#include "ui/component.h"
#include "ui/desktop.h"

namespace {

// A component that records the focus messages it receives.
class Probe : public CComponent {
 public:
  // With a null log the probe is a silent child. The log is only borrowed, so it has to outlive
  // every message the probe can receive; the tests declare it ahead of their probes.
  explicit Probe(std::vector<std::string>* log = nullptr, const char* name = "") : log(log), name(name) {}
  void onFocusChange(const SComponentMessage& m) override {
    // One entry per message: "field+" for a gained focus, "field-" for any other code. A test can
    // thus compare order and receivers in a single vector.
    if (log) log->push_back(name + (m.code == kMsgFocusGained ? std::string("+") : std::string("-")));
  }
  std::vector<std::string>* log;
  std::string name;
};

// Component sizing depends on the global screen size, so the fixture pins it to 640 x 480 and puts
// the old values back, keeping the other tests in the binary unaffected. The two aliases below
// share it and only give the tests separate suite names.
class ScreenSize : public ::testing::Test {
 protected:
  void SetUp() override {
    savedW = gScreenWidth, savedH = gScreenHeight;
    gScreenWidth = 640, gScreenHeight = 480;
  }
  void TearDown() override { gScreenWidth = savedW, gScreenHeight = savedH; }
  int savedW = 0, savedH = 0;
};

using Component = ScreenSize;
using Container = ScreenSize;

SKeyEvent key(int code, int modifiers = 0) { return SKeyEvent{kKeyDown, code, 0, modifiers}; }

TEST_F(Container, FirstFocusableChildTakesTheFocusWithAGainedMessage) {
  std::vector<std::string> log;
  CContainer box;
  Probe label(&log, "label"), field(&log, "field");
  // Cleared before add(), because add() itself hands the focus to the first child that can take
  // it. The label is therefore skipped and leaves no entry in the log.
  label.focusable = 0;
  box.add(&label);
  EXPECT_EQ(box.getFocus(), nullptr);
  box.add(&field);
  EXPECT_EQ(box.getFocus(), &field);
  EXPECT_EQ(log, (std::vector<std::string>{"field+"}));
  box.add(&field);  // twice: one entry, same place
  EXPECT_EQ(box.getChildCount(), 2);
  EXPECT_EQ(box.indexOf(&field), 1);
  // A null child is ignored: the count stays at 2.
  box.add(nullptr);
  EXPECT_EQ(box.getChildCount(), 2);
  EXPECT_EQ(field.getParent(), &box);
}

TEST_F(Container, TabAndShiftTabWalkTheQualifyingChildrenInIndexOrder) {
  CContainer box;
  Probe a, b, hidden, disabled, c;
  for (Probe* p : {&a, &b, &hidden, &disabled, &c}) {
    // Not focusable while being added, so that no add() gives the focus away and the walk starts
    // from a container without any. The flag is read again at each key, which is why it can be set
    // afterwards.
    p->focusable = 0;
    box.add(p);
    p->focusable = 1;
  }
  hidden.visible = 0;
  disabled.enabled = 0;
  ASSERT_EQ(box.getFocus(), nullptr);
  // Without a focus, Tab takes a, then b, then passes over hidden and disabled to c, and wraps to
  // a. Shift+Tab from a wraps back to c, then goes to b; either Shift key will do.
  struct Step {
    SKeyEvent event;
    CComponent* expected;
  } steps[] = {
      {key(kScanTab), &a},  {key(kScanTab), &b},  {key(kScanTab), &c},
      {key(kScanTab), &a},  {key(kScanTab, kModLeftShift), &c}, {key(kScanTab, kModRightShift), &b},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(box.onKey(s.event), 1);
    EXPECT_EQ(box.getFocus(), s.expected);
  }
  CContainer other;
  Probe x, y;
  x.focusable = y.focusable = 0;
  other.add(&x);
  other.add(&y);
  x.focusable = y.focusable = 1;
  EXPECT_EQ(other.onKey(key(kScanTab, kModLeftShift)), 1);
  EXPECT_EQ(other.getFocus(), &y) << "Shift+Tab without focus takes the last qualifying child";
  EXPECT_EQ(box.onKey(key(kScanTab, kModLeftCtrl)), 0) << "Ctrl+Tab is not the container's";
  EXPECT_EQ(box.onKey(SKeyEvent{kKeyUp, kScanTab, 0, 0}), 0);
  EXPECT_EQ(box.onKey(key(kScanEnter)), 0);
}

TEST_F(Container, TabOnTheOnlyQualifyingChildSendsNoMessage) {
  std::vector<std::string> log;
  CContainer box;
  Probe only(&log, "only");
  box.add(&only);
  // Drops the "only+" that add() caused, so that anything found later comes from the Tab key.
  log.clear();
  EXPECT_EQ(box.onKey(key(kScanTab)), 1);
  EXPECT_EQ(box.getFocus(), &only);
  EXPECT_TRUE(log.empty());
}

TEST_F(Container, ArrowKeysMoveToTheNearestChildInThatDirection) {
  // A grid of buttons:   a(0,0)   b(100,0)
  //                      c(0,50)  d(100,50)      e(300,20) off to the right
  CContainer box;
  box.setBounds(0, 0, 400, 200);
  Probe a, b, c, d, e;
  const int places[5][2] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}, {300, 20}};
  Probe* all[5] = {&a, &b, &c, &d, &e};
  for (int i = 0; i < 5; ++i) {
    box.add(all[i]);
    all[i]->setBounds(places[i][0], places[i][1], 60, 30);
  }
  ASSERT_EQ(box.getFocus(), &a);
  // Right from b picks e, since d has the same x as b and does not lie to the right. Left from e
  // has b and d at x 100 to choose from: b is 20 away vertically and d is 30, so b wins.
  struct Step {
    int code;
    CComponent* expected;
  } steps[] = {{kScanRight, &b}, {kScanDown, &d}, {kScanLeft, &c}, {kScanUp, &a},
               {kScanUp, &a},  // nothing above: unchanged, still handled
               {kScanRight, &b}, {kScanRight, &e}, {kScanLeft, &b}};
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(box.onKey(key(s.code)), 1);
    EXPECT_EQ(box.getFocus(), s.expected);
  }
}

// A focus-lost handler that moves the focus itself.
class Mover : public CComponent {
 public:
  void onFocusChange(const SComponentMessage& m) override {
    // Writes the parent's focus field directly instead of calling setFocus(), so the handler
    // starts no second change of focus inside the running one. The cast requires the parent to be
    // a CContainer.
    if (m.code == kMsgFocusLost) static_cast<CContainer*>(parent)->focus = target;
  }
  CComponent* target = nullptr;
};

TEST_F(Container, AFocusLostHandlerDecidesWhoGainsTheFocus) {
  std::vector<std::string> log;
  CContainer box;
  Mover first;
  Probe asked(&log, "asked"), other(&log, "other");
  box.add(&first);
  box.add(&asked);
  box.add(&other);
  first.target = &other;
  // The first child holds the focus from its add(). Its lost message redirects the focus to other,
  // and setFocus() then sends the gained message to whoever is in the field, so asked hears
  // nothing.
  box.setFocus(&asked);
  EXPECT_EQ(box.getFocus(), &other);
  EXPECT_EQ(log, (std::vector<std::string>{"other+"}));
  box.setFocus(&first);
  first.target = nullptr;
  log.clear();
  box.setFocus(&asked);
  EXPECT_EQ(box.getFocus(), nullptr);
  EXPECT_TRUE(log.empty()) << "a handler that clears the focus stops the gained message";
}

TEST_F(Container, HitTestingFindsTheFrontmostVisibleChild) {
  CContainer outer, inner;
  Probe back, front, hidden;
  outer.setBounds(10, 10, 300, 200);
  outer.add(&inner);
  inner.setBounds(50, 50, 100, 100);
  // The child added first is in front: front has the lower index and wins where it overlaps back.
  inner.add(&front);
  inner.add(&back);
  inner.add(&hidden);
  front.setBounds(0, 0, 40, 40);
  back.setBounds(20, 20, 40, 40);
  hidden.setBounds(70, 70, 20, 20);
  hidden.visible = 0;
  // Points are relative to outer. (75,75) is (25,25) in inner, inside both probes; (125,125) is
  // (75,75), where only the hidden probe lies, so inner itself is hit. x 300 is one past the last
  // column of a width of 300.
  struct Case {
    int x, y;
    CComponent* expected;
  } cases[] = {{55, 55, &front}, {95, 95, &back},   {75, 75, &front}, {125, 125, &inner},
               {5, 5, &outer},   {300, 10, nullptr}, {-1, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(outer.componentAt(c.x, c.y), c.expected);
  }
  // Screen coordinates go through the surfaces' origins.
  EXPECT_EQ(outer.componentAtScreen(10 + 50 + 45, 10 + 50 + 45), &back);
  // Origins add up along the parents: 10 + 50 + 0 here, and 10 + 50 + 20 for back.
  EXPECT_EQ(front.originX, 60);
  EXPECT_EQ(back.originY, 80);
}

TEST_F(Container, KeepInsideHoldsTheRectangleInsideItsParent) {
  CContainer parent, child;
  parent.setBounds(0, 0, 200, 100);
  parent.add(&child);
  child.setKeepInside(1);
  // The position stays and the size gives way: 150 + 100 passes 200, leaving a width of 50, and 80
  // + 50 passes 100, leaving a height of 20.
  child.setBounds(150, 80, 100, 50);
  EXPECT_EQ(child.x, 150);
  EXPECT_EQ(child.y, 80);
  EXPECT_EQ(child.width, 50);
  EXPECT_EQ(child.height, 20);
  // Past the left edge the part outside is cut off: x becomes 0 and the width 30 - 5 = 25, so the
  // right edge does not move.
  child.setBounds(-5, -5, 30, 30);
  EXPECT_EQ(child.x, 0);
  EXPECT_EQ(child.width, 25);
}

TEST_F(Container, SizesStayBetweenTheMinimumAndTheMaximum) {
  CContainer box;
  // The limits before any are set: a width of 3 is raised to 10, and a height of 2000 is cut to
  // the 480 of the screen.
  box.setBounds(0, 0, 3, 2000);
  EXPECT_EQ(box.width, 10);
  EXPECT_EQ(box.height, 480);
  // A minimum of 0 still leaves a width of 1. A maximum of 100 lets the width reach 99, and one of
  // 5000 is bound by the screen, ending at a height of 478.
  box.setMinSize(0, 40);
  box.setMaxSize(100, 5000);
  box.setBounds(0, 0, 0, 300);
  EXPECT_EQ(box.width, 1);
  EXPECT_EQ(box.height, 300);
  box.setBounds(0, 0, 500, 900);
  EXPECT_EQ(box.width, 99);
  EXPECT_EQ(box.height, 478);
}

TEST_F(Container, RemovingTheFocusedChildClearsTheFocusSilently) {
  std::vector<std::string> log;
  CContainer box;
  Probe a(&log, "a"), b(&log, "b"), c(&log, "c");
  box.add(&a);
  box.add(&b);
  box.add(&c);
  box.setFocus(&b);
  log.clear();
  box.remove(&b);
  EXPECT_EQ(box.getFocus(), nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(b.getParent(), nullptr);
  EXPECT_EQ(box.getChild(0), &a);
  EXPECT_EQ(box.getChild(1), &c);
  {
    // The inner scope destroys the child while the box is still alive.
    Probe temporary;
    box.add(&temporary);
    EXPECT_EQ(box.getChildCount(), 3);
  }
  EXPECT_EQ(box.getChildCount(), 2) << "a destroyed child leaves its parent";
}

// Every level of a deep tree is focused from the top down: each container
// first holds a decoy that took the focus when it was added, and the
// request hands every level's focus to the child on the way to the leaf.
TEST_F(Container, RequestFocusReachesTheTopOfADeepTree) {
  constexpr int kLevels = 300;
  std::vector<std::unique_ptr<CContainer>> levels;
  // Declared after the containers, as is the leaf, so the children are destroyed while their
  // parents still exist.
  std::vector<std::unique_ptr<Probe>> decoys;
  for (int i = 0; i < kLevels; ++i) {
    levels.push_back(std::make_unique<CContainer>());
    decoys.push_back(std::make_unique<Probe>());
    levels.back()->add(decoys.back().get());
    if (i > 0) levels[i - 1]->add(levels.back().get());
  }
  Probe leaf;
  levels.back()->add(&leaf);
  // Makes sure each level starts on its decoy; otherwise the checks after the request could pass
  // without it having done anything.
  for (int i = 0; i < kLevels; ++i) ASSERT_EQ(levels[i]->getFocus(), decoys[i].get()) << i;
  leaf.requestFocus();
  EXPECT_EQ(levels.back()->getFocus(), &leaf);
  for (int i = 0; i + 1 < kLevels; ++i) EXPECT_EQ(levels[i]->getFocus(), levels[i + 1].get()) << "level " << i;
}

TEST_F(Container, AHundredAndFirstChildIsFatal) {
  // The statement runs in a child process, so its exit with code 1 does not end the test run. The
  // message is matched against what that process writes to stderr.
  EXPECT_EXIT(
      {
        CContainer box;
        static Probe children[101];
        for (Probe& p : children) box.add(&p);
      },
      ::testing::ExitedWithCode(1), "Too many max children!");
}

// A container that records the child messages reaching it.
class Listener : public CContainer {
 public:
  // Keeps a copy and does not call the base handler, so a message goes no further up than this
  // container.
  void onChildMessage(const SComponentMessage& m) override { heard.push_back(m); }
  std::vector<SComponentMessage> heard;
};

TEST_F(Container, ChildMessagesBubbleUpUnchanged) {
  Listener top;
  CContainer middle;
  Probe leaf;
  top.add(&middle);
  middle.add(&leaf);
  SComponentMessage m;
  initComponentMessage(m, &leaf, kMsgActivated);
  // Handed to the middle container as if the leaf had just sent it. Its own handler passes it to
  // the parent, and the sender remains the leaf rather than becoming the container that forwarded
  // it.
  middle.onChildMessage(m);
  ASSERT_EQ(top.heard.size(), 1u);
  EXPECT_EQ(top.heard[0].sender, &leaf);
  EXPECT_EQ(top.heard[0].code, kMsgActivated);
}

TEST_F(Component, TextIsCopiedAndEmptyTextFreesIt) {
  CComponent c;
  EXPECT_STREQ(c.getText(), "");
  // A writable array, so the source can be changed after the call; had only the pointer been kept,
  // the text would now read "Xareer".
  char source[] = "Career";
  c.setText(source);
  source[0] = 'X';
  EXPECT_STREQ(c.getText(), "Career");
  c.setText("");
  // Empty text is held as a null pointer, which getText() still reports as "", so callers of
  // getText() need no null check here.
  EXPECT_EQ(c.text, nullptr);
  EXPECT_STREQ(c.getText(), "");
}

TEST(MouseEventTests, EachTestReadsItsKindAndButton) {
  SMouseEvent e;
  // The closing 2 makes this click a double one, and a double click does not count as a plain
  // click as well.
  initMouseEvent(e, nullptr, kMouseClick, 0, kMouseLeft, 0, 0, 2);
  EXPECT_TRUE(isDoubleClick(e));
  EXPECT_TRUE(isLeftDoubleClick(e));
  EXPECT_FALSE(isClick(e));
  EXPECT_FALSE(isRightDoubleClick(e));
  initMouseEvent(e, nullptr, kMouseDrag, 0, kMouseRight, 0, 0, 0);
  EXPECT_TRUE(isDrag(e));
  EXPECT_TRUE(isRightDrag(e));
  EXPECT_FALSE(isLeftDrag(e));
  initMouseEvent(e, nullptr, kMouseMove, 0, 0, 0, 0, 0);
  EXPECT_TRUE(isMouseMove(e));
  EXPECT_FALSE(isAnyButton(e));
  EXPECT_FALSE(isButtonDown(e));
}

}  // namespace
