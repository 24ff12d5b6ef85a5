// The packed-bitmap widgets driven by scripted input, the faces and frames
// they draw in the 32-bit software frame, and face files that are refused.
#include "ui/packed_widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx2d/art_folder_fixture.h"
#include "render/texture_cache.h"
#include "widget_bench.h"

namespace {

// The screen colour the tests give palette index i.
uint32_t colourOf(int index) { return 0x00300000u + uint32_t(index); }

class PackedWidgets : public WidgetBench {
 protected:
  void SetUp() override {
    WidgetBench::SetUp();
    // Each palette index gets a screen colour of its own, so a pixel read back names the index
    // that drew it. Even index 0 gives 0x00300000, which differs from the 0 of a cleared frame.
    for (int i = 0; i < 256; ++i) gTextureColors32[i] = colourOf(i);
  }
  // Paints a component into a cleared frame.
  void paintAlone(CComponent& c) {
    frame->fill(0);
    c.paint();
  }
  // Whether the screen rectangle x0..x1, y0..y1 is all the colour of index.
  bool covered(int x0, int y0, int x1, int y1, int index) const {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (frame->pixel(x, y) != colourOf(index)) return false;
    return true;
  }
  ArtFolder art;
};

TEST_F(PackedWidgets, APackedButtonShowsTheFaceOfItsLook) {
  // Face f is a solid picture of index f + 1, so the colour on the screen tells which face was
  // chosen.
  for (int face = 0; face < kPackedButtonFaces; ++face)
    art.write("face" + std::to_string(face) + ".pbm", solidPBM(6, 4, uint8_t(face + 1)));
  CTextButton other;  // holds the focus at first
  other.setBounds(400, 400, 40, 20);
  CPackedButton button;
  button.setBounds(20, 30, 6, 4);
  for (int face = 0; face < kPackedButtonFaces; ++face)
    button.setFace(face, ("face" + std::to_string(face) + ".pbm").c_str());
  screen.add(&other);
  screen.add(&button);
  // The 6 x 4 face at (20, 30) fills columns 20..25 and rows 30..33. Column 26 and row 34 are the
  // first ones outside and must stay blank.
  auto expectFace = [&](int face, const char* when) {
    SCOPED_TRACE(when);
    paintAlone(button);
    EXPECT_TRUE(covered(20, 30, 25, 33, face + 1)) << "face " << face;
    EXPECT_EQ(frame->pixel(26, 30), 0u);
    EXPECT_EQ(frame->pixel(20, 34), 0u);
  };
  expectFace(kFaceNormal, "idle");
  mouseMove(22, 31);
  runFrame();
  expectFace(kFaceHover, "the pointer over it");
  mouseDown(22, 31);
  runFrame();
  expectFace(kFacePressed, "held down");
  EXPECT_TRUE(screen.heard.empty());
  mouseUp(22, 31);
  runFrame();
  ASSERT_EQ(screen.heard.size(), 1u) << "released over it";
  EXPECT_EQ(screen.heard[0].sender, &button);
  expectFace(kFaceHover, "released, the pointer still over it");
  // Hover hides the focused look, so the pointer has to leave before the focus gained by the press
  // can be seen.
  mouseMove(300, 300);
  runFrame();
  expectFace(kFaceFocused, "the press took the focus");
  keyPress(kScanSpace);
  runFrame();
  expectFace(kFacePressed, "the flash of a key press");
  // The activation is held back while the flash shows; these two frames give it time to end, and
  // the count of messages goes from 1 to 2.
  runFrame(0.2);
  runFrame(0.2);
  EXPECT_EQ(screen.heard.size(), 2u) << "activated after the flash";
  button.setEnabled(0);
  expectFace(kFaceDisabled, "disabled");
  button.setEnabled(1);
  button.mode = kToggleButton;
  button.checked = 1;
  expectFace(kFaceChecked, "a checked toggle");
  mouseMove(22, 31);
  runFrame();
  expectFace(kFaceCheckedHover, "a checked toggle under the pointer");
  // The button is still checked and under the pointer, yet with that face gone it shows
  // kFaceNormal and not the plain checked face.
  button.setFace(kFaceCheckedHover, "");
  EXPECT_EQ(button.getFace(kFaceCheckedHover), nullptr) << "an empty name frees the face";
  expectFace(kFaceNormal, "a look without its face shows the normal one");
  button.setFace(kFaceNormal, nullptr);
  paintAlone(button);
  EXPECT_EQ(frame->pixel(20, 30), 0u) << "no face, nothing drawn";
  button.setLabel("Go");
  EXPECT_STREQ(button.getLabel(), "Go");
  // The screen belongs to the fixture and outlives these local components, so they are taken out
  // before they go out of scope.
  screen.remove(&button);
  screen.remove(&other);
}

TEST_F(PackedWidgets, APackedButtonFaceSitsAtItsPlaceInTheParentCutByTheParent) {
  art.write("big.pbm", solidPBM(6, 4, 9));
  CContainer box;
  box.setBounds(100, 100, 10, 10);  // clip columns and rows 100..109
  CPackedButton small;              // smaller than its face
  small.setBounds(1, 2, 2, 2);
  small.setFace(kFaceNormal, "big.pbm");
  CPackedButton corner;
  // Its place on the screen is (107, 107), where the 6 x 4 face would reach column 112 and row
  // 110. The parent ends at 109, so 3 columns and 3 rows are left.
  corner.setBounds(7, 7, 6, 4);
  corner.setFace(kFaceNormal, "big.pbm");
  box.add(&small);
  box.add(&corner);
  screen.add(&box);
  paintAlone(small);
  EXPECT_TRUE(covered(101, 102, 106, 105, 9)) << "the whole face, not the button's 2 x 2";
  paintAlone(corner);
  EXPECT_TRUE(covered(107, 107, 109, 109, 9));
  EXPECT_EQ(frame->pixel(110, 107), 0u) << "cut at the parent's last column";
  EXPECT_EQ(frame->pixel(107, 110), 0u) << "and last row";
  screen.remove(&box);
}

class PBGButtonTest : public PackedWidgets {
 protected:
  void SetUp() override {
    PackedWidgets::SetUp();
    // State s: frame 0 of index 10 + s, the pressed frame of index 20 + s.
    for (int s = 0; s < 3; ++s)
      art.write("state" + std::to_string(s) + ".pbg",
                pbg({solidPBM(5, 5, uint8_t(10 + s)), solidPBM(5, 5, uint8_t(20 + s))}));
    art.write("single.pbg", pbg({solidPBM(5, 5, 30)}));
    button.setBounds(50, 60, 5, 5);
    for (int s = 0; s < 3; ++s) button.setStateSet(s, ("state" + std::to_string(s) + ".pbg").c_str());
    screen.add(&button);
  }
  void TearDown() override {
    // The button leaves the screen before the base class takes the bench down, the reverse of the
    // order in SetUp.
    screen.remove(&button);
    PackedWidgets::TearDown();
  }
  // Returns the palette index that fills the button's whole 5 x 5 area, or -1 when no single index
  // does, as when nothing was drawn. With the sets from SetUp one number gives both state and
  // frame: 21 would be state 1, pressed.
  int shown() {
    paintAlone(button);
    for (int index = 0; index < 256; ++index)
      if (covered(50, 60, 54, 64, index)) return index;
    return -1;
  }
  CPBGButton button;
};

TEST_F(PBGButtonTest, PressShowsThePressedFrameAndEachClickStepsTheState) {
  EXPECT_EQ(button.getStateCount(), 3);
  EXPECT_EQ(shown(), 10);
  mouseMove(52, 62);
  mouseDown(52, 62);
  runFrame();
  EXPECT_EQ(shown(), 20) << "pressed";
  mouseUp(52, 62);
  runFrame();
  EXPECT_EQ(button.getState(), 1);
  EXPECT_EQ(shown(), 11);
  ASSERT_EQ(screen.heard.size(), 1u);
  EXPECT_EQ(screen.heard[0].sender, &button);
  EXPECT_EQ(screen.heard[0].code, kMsgActivated);
  // The rows build on each other, starting from state 1: left gives 2, left again wraps to 0,
  // right gives 1 and middle gives 2. Every button steps forward; the right one does not step
  // back.
  struct Case {
    const char* what;
    int button;
    int state;
  } cases[] = {{"left", kMouseLeft, 2}, {"wraps at the count", kMouseLeft, 0}, {"right", kMouseRight, 1},
               {"middle", kMouseMiddle, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    advance(1.0);  // no double click
    click(52, 62, c.button);
    runFrame();
    EXPECT_EQ(button.getState(), c.state);
  }
  // A quick second click (a double click) steps again.
  advance(1.0);
  // Starting from state 2, the two clicks go to 0 and then to 1. If the double click were dropped
  // the state would be 0.
  click(52, 62);
  click(52, 62);
  runFrame();
  EXPECT_EQ(button.getState(), 1);
}

TEST_F(PBGButtonTest, ReleasingElsewhereClearsThePressWithoutAStep) {
  mouseMove(52, 62);
  mouseDown(52, 62);
  mouseMove(300, 300);
  runFrame();
  EXPECT_EQ(shown(), 20) << "still pressed off the button";
  mouseUp(300, 300);
  runFrame();
  EXPECT_EQ(button.isPressed(), 0);
  EXPECT_EQ(button.getState(), 0);
  EXPECT_TRUE(screen.heard.empty());
  EXPECT_EQ(shown(), 10);
  // A state whose set has one frame shows it pressed too.
  button.setStateSet(1, "single.pbg");
  button.setState(1);
  mouseMove(52, 62);
  mouseDown(52, 62);
  runFrame();
  EXPECT_EQ(shown(), 30);
  mouseUp(300, 300);
  runFrame();
  // Fewer states: a state beyond the count falls back to the first.
  button.setState(2);
  // With a count of 2 only states 0 and 1 exist, so the current state 2 is reset to 0. Asking for
  // 2 afterwards changes nothing.
  button.setStateCount(2);
  EXPECT_EQ(button.getState(), 0);
  button.setState(2);
  EXPECT_EQ(button.getState(), 0) << "a state beyond the count is ignored";
  button.setStateSet(0, "");
  EXPECT_EQ(shown(), -1) << "a freed set draws nothing";
}

TEST_F(PackedWidgets, ACheckBoxFlipsOnEachSingleClick) {
  art.write("check.pbg", pbg({solidPBM(4, 4, 40), solidPBM(4, 4, 41)}));
  CPBGCheckBox box;
  box.setBounds(80, 60, 4, 4);
  box.setFrames("check.pbg");
  screen.add(&box);
  paintAlone(box);
  EXPECT_TRUE(covered(80, 60, 83, 63, 40));
  // The rows share one box, so checked runs 1, 0, 1, 0 and the messages add up. In the last row
  // the second click of the pair neither flips the box nor sends a message, unlike the state
  // button, which steps on both.
  struct Case {
    const char* what;
    int button;
    int clicks;  // clicks in quick succession
    int checked;
    size_t heard;
  } cases[] = {
      {"left", kMouseLeft, 1, 1, 1},
      {"right", kMouseRight, 1, 0, 2},
      {"middle", kMouseMiddle, 1, 1, 3},
      {"a double click flips once", kMouseLeft, 2, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    advance(1.0);
    for (int i = 0; i < c.clicks; ++i) click(81, 61, c.button);
    runFrame();
    EXPECT_EQ(box.isChecked(), c.checked);
    EXPECT_EQ(screen.heard.size(), c.heard);
    paintAlone(box);
    EXPECT_TRUE(covered(80, 60, 83, 63, 40 + c.checked));
  }
  EXPECT_EQ(screen.heard.back().sender, &box);
  box.setEnabled(0);
  advance(1.0);
  click(81, 61);
  runFrame();
  EXPECT_EQ(box.isChecked(), 0) << "disabled";
  screen.remove(&box);
}

TEST_F(PackedWidgets, AControlStripFoldsBehindItsButton) {
  art.write("strip.pbm", solidPBM(200, 20, 50));
  art.write("open.pbg", pbg({solidPBM(16, 16, 51)}));
  art.write("shut.pbg", pbg({solidPBM(16, 16, 52)}));
  CControlStrip strip;
  strip.setBackground("strip.pbm");
  // State 0 of the fold button is the unfolded strip and state 1 the folded one, so the picture
  // follows the strip's own state.
  strip.getFoldButton().setSize(16, 16);
  strip.getFoldButton().setStateSet(0, "open.pbg");
  strip.getFoldButton().setStateSet(1, "shut.pbg");
  CComponent a, hidden, b, later;
  a.setSize(30, 10);
  // Its width of 40 would show up in the layout if a hidden control still took room: the strip
  // would be 141 wide instead of 101.
  hidden.setSize(40, 10);
  hidden.setVisible(0);
  b.setSize(50, 10);
  later.setSize(20, 10);
  strip.add(&a);
  strip.add(&hidden);
  strip.add(&b);
  // The width of 500 does not last: the strip works out its own from the start offset, the visible
  // controls and the fold button.
  strip.setBounds(10, 100, 500, 20);
  strip.setStartOffset(5);
  screen.add(&strip);

  struct Layout {
    int width, foldX;
    std::vector<std::pair<CComponent*, int>> shownAt;  // visible controls and their x
  };
  auto expectLayout = [&](const Layout& want) {
    EXPECT_EQ(strip.getWidth(), want.width);
    EXPECT_EQ(strip.getFoldButton().getX(), want.foldX);
    EXPECT_EQ(strip.getFoldButton().getY(), 2) << "centred on the height";
    for (CComponent* c : {&a, &hidden, &b, &later}) {
      // A control outside the strip has no place to check: later before it is added, a after it is
      // removed.
      if (strip.indexOf(c) < 0) continue;
      int x = -1;
      for (const auto& [shown, at] : want.shownAt)
        if (shown == c) x = at;
      EXPECT_EQ(c->isVisible() != 0, x >= 0);
      if (x >= 0) {
        // Controls are centred like the button: (20 - 10) / 2 = 5, against (20 - 16) / 2 = 2.
        EXPECT_EQ(c->getX(), x);
        EXPECT_EQ(c->getY(), 5);
      }
    }
    // The background fills the strip's width only; the fold button shows its state.
    paintAlone(strip);
    // Only rows 100 and 101 are compared, because the fold button starts at row 102 and covers
    // part of the background below. For a width of 101 the strip fills columns 10..110, and column
    // 111 must be blank.
    EXPECT_TRUE(covered(10, 100, 10 + want.width - 1, 101, 50));
    EXPECT_EQ(frame->pixel(10 + want.width, 100), 0u);
    EXPECT_TRUE(covered(10 + want.foldX, 102, 10 + want.foldX + 15, 117, strip.isExpanded() ? 51 : 52));
  };
  {
    SCOPED_TRACE("unfolded: the visible controls after the start offset, then the button");
    expectLayout({5 + 30 + 50 + 16, 85, {{&a, 5}, {&b, 35}}});
  }
  // The click goes to the middle of the button: strip at 10, button at 85 within it, and 8 more
  // for half its width.
  click(10 + 85 + 8, 110);
  runFrame();
  {
    SCOPED_TRACE("folded by a click on the button");
    EXPECT_FALSE(strip.isExpanded());
    ASSERT_EQ(screen.heard.size(), 1u) << "the owner hears the button";
    EXPECT_EQ(screen.heard[0].sender, &strip.getFoldButton());
    expectLayout({5 + 16, 5, {}});
  }
  strip.add(&later);
  {
    SCOPED_TRACE("a control added while folded stays hidden");
    expectLayout({5 + 16, 5, {}});
  }
  // The pause keeps this click from joining the series of the earlier one.
  advance(1.0);
  click(10 + 5 + 8, 110);
  runFrame();
  {
    SCOPED_TRACE("unfolded again: the control hidden by its owner stays hidden");
    EXPECT_TRUE(strip.isExpanded());
    // The added control follows b at 5 + 30 + 50 = 85 and pushes the button to 105, for a width of
    // 121.
    expectLayout({5 + 30 + 50 + 20 + 16, 105, {{&a, 5}, {&b, 35}, {&later, 85}}});
  }
  strip.remove(&a);
  {
    SCOPED_TRACE("a removed control leaves no gap");
    expectLayout({5 + 50 + 20 + 16, 75, {{&b, 5}, {&later, 55}}});
  }
  screen.remove(&strip);
}

TEST(PackedWidgetFiles, DamagedOrMissingFilesAreRefusedByName) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each child runs this test again from its start, so the files below are written in the child
  // too before its failing call is reached.
  ArtFolder art;
  art.write("set.pbg", pbg({solidPBM(2, 2, 1)}));
  art.write("face.pbm", solidPBM(2, 2, 1));
  std::vector<uint8_t> wrongRight = solidPBM(2, 2, 1);
  wrongRight[20] = 5;  // right is not width - 1
  art.write("wrong.pbm", wrongRight);
  // The set announces two pictures but lacks its last three bytes. The damage is met only while a
  // picture is being read, hence the read error below and not the report of corrupt data.
  std::vector<uint8_t> cut = pbg({solidPBM(2, 2, 1), solidPBM(2, 2, 2)});
  cut.resize(cut.size() - 3);
  art.write("cut.pbg", cut);
  art.write("empty.pbg", pbg({}, 0));
  CPackedButton button;
  CPBGButton states;
  CPBGCheckBox box;
  CControlStrip strip;
  // The expected text is a pattern matched against the error output, which is why the parentheses
  // further down are escaped. The failing calls run in the children only, so the objects here stay
  // as constructed.
  EXPECT_EXIT(button.setFace(0, "none.pbm"), ::testing::ExitedWithCode(1), "Unable to open PBM file none.pbm");
  EXPECT_EXIT(button.setFace(1, "set.pbg"), ::testing::ExitedWithCode(1), "Corrupt data detected reading PBM.");
  EXPECT_EXIT(strip.setBackground("wrong.pbm"), ::testing::ExitedWithCode(1), "Corrupt data detected reading PBM.");
  EXPECT_EXIT(states.setStateSet(0, "none.pbg"), ::testing::ExitedWithCode(1), "Unable to open PBG file none.pbg");
  EXPECT_EXIT(states.setStateSet(2, "face.pbm"), ::testing::ExitedWithCode(1), "Corrupt data detected reading PBG.");
  EXPECT_EXIT(box.setFrames("empty.pbg"), ::testing::ExitedWithCode(1), "Corrupt data detected reading PBG.");
  EXPECT_EXIT(box.setFrames("cut.pbg"), ::testing::ExitedWithCode(1), "IO error reading PBM \\(possibly corrupt file\\).");
  // Good files load; indices outside the tables are ignored.
  button.setFace(0, "face.pbm");
  button.setFace(7, "face.pbm");
  button.setFace(-1, "face.pbm");
  EXPECT_NE(button.getFace(0), nullptr);
  EXPECT_EQ(button.getFace(7), nullptr);
  // The count stays at 1 because index 5 is refused; in the button tests, loading sets 0 to 2 was
  // enough to raise it to 3.
  states.setStateSet(5, "set.pbg");
  EXPECT_EQ(states.getStateCount(), 1);
}

}  // namespace
