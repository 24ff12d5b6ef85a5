// Buttons, text fields, scroll bars, the slider, the virtual keyboard and the
// base UI's helpers, driven by scripted input where the input matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "render/soft_frame_fixture.h"
#include "support/temp_dir.h"
#include "ui/editor_tools.h"
#include "ui/virtual_keyboard.h"
#include "ui/widgets.h"
#include "ui/widgets_3d.h"
#include "widget_bench.h"

namespace {

class Widgets : public WidgetBench {
 protected:
  // A three-line field being edited on the screen, holding "aaaa bbbb cccc"
  // one word a line ("aaaa " is 29 pixels and fills a line).
  void editThreeLines(CTextField3D& lines) {
    lines.setBounds(10, 100, 16 + 29, 60);
    lines.setLineCount(3);
    screen.add(&lines);
    lines.requestFocus();
    lines.setText("aaaa bbbb cccc");
    runFrame();
    ASSERT_EQ(lines.editing, 1);
  }
};

TEST_F(Widgets, AButtonActivatedByEnterReportsAfterItsFlash) {
  CTextButton button;
  button.setBounds(10, 10, 80, 30);
  screen.add(&button);
  button.requestFocus();
  keyPress(kScanEnter);
  runFrame();
  EXPECT_TRUE(screen.heard.empty());
  EXPECT_TRUE(button.isLit());
  double elapsed = 0;
  while (screen.heard.empty() && elapsed < 1.0) {
    runFrame(0.02);
    elapsed += 0.02;
  }
  ASSERT_EQ(screen.heard.size(), 1u);
  EXPECT_EQ(screen.heard[0].sender, &button);
  EXPECT_EQ(screen.heard[0].code, kMsgActivated);
  // The frame time of the frame before an update is what it counts down.
  EXPECT_GE(elapsed, 0.1);
  EXPECT_LE(elapsed, 0.1 + 2 * 0.02 + 1e-9);
}

TEST_F(Widgets, AMousePressActivatesOnReleaseOverTheButton) {
  CTextButton button;
  button.setBounds(100, 100, 80, 30);
  screen.add(&button);
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> path;  // moves while the button is held
    size_t messages;
  } cases[] = {
      {"released on it", {}, 1},
      {"moved off", {{300, 300}}, 0},
      {"moved off and back", {{300, 300}, {120, 110}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.heard.clear();
    mouseMove(110, 110);
    mouseDown(110, 110);
    runFrame();
    EXPECT_TRUE(button.isLit());
    int x = 110, y = 110;
    for (auto [px, py] : c.path) {
      mouseMove(px, py);
      x = px, y = py;
    }
    runFrame();
    EXPECT_TRUE(screen.heard.empty()) << "nothing before the release";
    mouseUp(x, y);
    runFrame();
    EXPECT_EQ(screen.heard.size(), c.messages);
    EXPECT_FALSE(button.isLit());
  }
}

TEST_F(Widgets, ADefaultButtonTakesEnterWhenTheKeyReachesIt) {
  CTextField field;
  CTextButton ok;
  field.setBounds(10, 10, 100, 20);
  ok.setBounds(10, 50, 80, 30);
  ok.isDefault = 1;
  ok.setHotKey(kScanEsc);
  screen.add(&field);
  screen.add(&ok);
  field.requestFocus();
  keyPress(kScanEnter);
  runFrame();
  runFrame(0.2);
  runFrame(0.2);
  ASSERT_EQ(screen.heard.size(), 1u);
  EXPECT_EQ(screen.heard[0].sender, &ok);
  keyPress(kScanEsc);
  runFrame();
  runFrame(0.2);
  runFrame(0.2);
  EXPECT_EQ(screen.heard.size(), 2u) << "the hot key";
  EXPECT_EQ(getFocusComponent(), &field);
}

class TextFieldInput : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    field.setBounds(10, 10, 200, 20);
    screen.add(&field);
    field.requestFocus();
    typeText("Dunecrest");
    runFrame();
  }
  std::string text() const { return field.getFieldText(); }
  CTextField field;
};

TEST_F(TextFieldInput, TypingInsertsAllowedCharactersAtTheCaret) {
  EXPECT_EQ(text(), "Dunecrest");
  EXPECT_EQ(field.cursor, 9);
  keyPress(kScanHome);
  typeText("The ");
  runFrame();
  EXPECT_EQ(text(), "The Dunecrest");
  field.setCharRangeAllowed('a', 'z', 0);
  typeText("x2");
  runFrame();
  EXPECT_EQ(text(), "The 2Dunecrest") << "letters are now refused, digits taken";
  field.setCharAllowed(0, 1);
  field.setCharAllowed(256, 1);
  EXPECT_FALSE(field.isCharAllowed(0));
  EXPECT_FALSE(field.isCharAllowed(256));
}

TEST_F(TextFieldInput, SelectionAndClipboard) {
  // Shift+Left twice selects "st"; Ctrl+C copies it, End, Ctrl+V pastes it.
  withModifier(42, {kScanLeft, kScanLeft});
  EXPECT_EQ(field.selectionStart(), 7);
  EXPECT_EQ(field.selectionEnd(), 9);
  withModifier(29, {kScanC});
  EXPECT_STREQ(CEditorTools::getClipboardText(), "st");
  keyPress(kScanEnd);
  runFrame();
  withModifier(29, {kScanV});
  EXPECT_EQ(text(), "Dunecrestst");
  // Shift+Delete on a selection cuts it.
  withModifier(42, {kScanHome});
  EXPECT_EQ(field.selectionStart(), 0);
  EXPECT_EQ(field.selectionEnd(), 11);
  withModifier(42, {kScanDelete});
  EXPECT_EQ(text(), "");
  EXPECT_STREQ(CEditorTools::getClipboardText(), "Dunecrestst");
  // Ctrl+X on a whole selection, Shift+Insert pastes.
  typeText("abc");
  runFrame();
  field.anchor = 0;
  withModifier(29, {kScanX});
  EXPECT_EQ(text(), "");
  withModifier(42, {kScanInsert});
  EXPECT_EQ(text(), "abc");
}

TEST_F(TextFieldInput, TheEndsOfThePrintableRangeAreTakenTypedAndPasted) {
  // Typed: the space (32) and the tilde (126) are in the set; 31 and 127 are not.
  keyPress(kScanEnd);
  typeText(" ~\x1f\x7f");
  runFrame();
  EXPECT_EQ(text(), "Dunecrest ~");
  EXPECT_TRUE(field.isCharAllowed(126));
  EXPECT_FALSE(field.isCharAllowed(127));
  // Pasted: the same range, whatever codes surround it.
  CEditorTools::setClipboardText("\x1f~ \x7f\t~");
  withModifier(29, {kScanV});
  EXPECT_EQ(text(), "Dunecrest ~~ ~");
}

TEST_F(TextFieldInput, DeleteAndBackspace) {
  keyPress(kScanHome);
  keyPress(kScanDelete);
  runFrame();
  EXPECT_EQ(text(), "unecrest") << "Delete without a selection takes the character at the caret";
  field.anchor = 2;
  field.cursor = 5;
  keyPress(kScanBackspace);
  runFrame();
  EXPECT_EQ(text(), "unecest") << "Backspace removes only the character before the caret";
  EXPECT_EQ(field.cursor, 4);
  EXPECT_EQ(field.anchor, 4);
}

TEST_F(TextFieldInput, HiddenUntilEditedClearsOnTheFirstEdit) {
  field.setEditMode(kEditHiddenUntilEdited);
  keyPress(kScanLeft);
  runFrame();
  EXPECT_EQ(text(), "");
  EXPECT_EQ(field.editMode, kEditHidden) << "what is typed in its place stays hidden";
  typeText("new");
  runFrame();
  EXPECT_EQ(text(), "new");
  field.setEditMode(kEditHidden);
  field.anchor = 0;
  withModifier(29, {kScanC});
  EXPECT_STREQ(CEditorTools::getClipboardText(), "") << "a hidden text is never copied";
}

// Copying or cutting a stored secret clears it like any other first edit; with
// nothing left to copy, the player's clipboard keeps what it held.
TEST_F(TextFieldInput, CopyingAHiddenUntilEditedTextClearsItAndLeavesTheClipboard) {
  struct Case {
    const char* what;
    int modifier;
    int key;
  } cases[] = {
      {"Ctrl+C", 29, kScanC},
      {"Ctrl+Insert", 29, kScanInsert},
      {"Ctrl+X", 29, kScanX},
      {"Shift+Delete", 42, kScanDelete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CEditorTools::setClipboardText("the player's text");
    field.setText("secret");
    field.setEditMode(kEditHiddenUntilEdited);
    field.anchor = 0;  // all of it selected
    withModifier(c.modifier, {c.key});
    EXPECT_EQ(text(), "");
    EXPECT_STREQ(CEditorTools::getClipboardText(), "the player's text");
  }
}

TEST(TextField, LimitsKeepTheTextInBounds) {
  struct Case {
    int limit;
    const char* text;
    const char* kept;
    int effectiveLimit;
  } cases[] = {{0, "abc", "", 0},  {1, "abc", "", 1}, {3, "abc", "ab", 3},
               {-5, "abc", "abc", 300}, {1000, "abc", "abc", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    CTextField field;
    field.setTextAndLimit(c.text, c.limit);
    EXPECT_STREQ(field.getFieldText(), c.kept);
    EXPECT_EQ(field.limit, c.effectiveLimit);
    field.insertChar('z');
    EXPECT_LE(field.length, field.limit > 0 ? field.limit - 1 : 0);
    field.resetCursor(c.limit);
    EXPECT_LE(field.length, field.limit > 0 ? field.limit - 1 : 0);
    EXPECT_EQ(field.getFieldText()[field.length], 0);
  }
  CTextField full;
  full.setTextAndLimit("abcd", 5);
  full.cursor = 1;
  full.insertChar('X');
  EXPECT_STREQ(full.getFieldText(), "aXbc") << "a full field pushes its last character out";
  full.cursor = 4;
  full.insertChar('Y');
  EXPECT_STREQ(full.getFieldText(), "aXbc") << "nothing goes in at the very end";
}

TEST(ScrollBar, GeometryFollowsTotalPageAndPosition) {
  struct Case {
    int w, h, arrows, total, page, position;
    int trackStart, trackEnd, thumbStart, thumbEnd, finalPosition;
  } cases[] = {
      {100, 20, 1, 100, 25, 0, 20, 80, 20, 40, 0},
      {100, 20, 1, 100, 25, 90, 20, 80, 60, 80, 75},
      {100, 20, 0, 100, 25, 0, 0, 100, 0, 25, 0},
      {20, 200, 1, 10, 20, 5, 20, 180, 20, 180, 0},
      {20, 30, 1, 100, 10, 50, 20, 10, 20, 20, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    CScrollBar bar;
    bar.setShowArrows(c.arrows);
    bar.setBounds(0, 0, c.w, c.h);
    bar.setTotal(c.total);
    bar.setPageSize(c.page);
    bar.setPosition(c.position);
    EXPECT_EQ(bar.trackStart, c.trackStart);
    EXPECT_EQ(bar.trackEnd, c.trackEnd);
    EXPECT_EQ(bar.thumbStart, c.thumbStart);
    EXPECT_EQ(bar.thumbEnd, c.thumbEnd);
    EXPECT_EQ(bar.position, c.finalPosition);
  }
}

TEST_F(Widgets, ScrollBarThumbDragsToThePosition) {
  CScrollBar bar;
  screen.add(&bar);
  bar.setBounds(100, 200, 100, 20);
  bar.setTotal(100);
  bar.setPageSize(25);
  EXPECT_EQ(bar.partAt(10, 10), kPartFirstArrow);
  EXPECT_EQ(bar.partAt(30, 10), kPartThumb);
  EXPECT_EQ(bar.partAt(60, 10), kPartTrackAfter);
  EXPECT_EQ(bar.partAt(90, 10), kPartSecondArrow);
  mouseMove(130, 210);
  mouseDown(130, 210);
  runFrame();
  EXPECT_EQ(bar.pressedPart, kPartThumb);
  // Thumb from 20 moved 20 pixels to 40 over a free run of 60 - 20 pixels: 20 x 75 / 40.
  mouseMove(150, 215);
  runFrame();
  EXPECT_EQ(bar.position, 37);
  EXPECT_EQ(bar.thumbStart, 20) << "the drag sets the position only; the owner's setter moves the thumb";
  ASSERT_FALSE(screen.heard.empty());
  EXPECT_EQ(screen.heard.back().sender, &bar);
  EXPECT_EQ(screen.heard.back().code, kMsgPositionChanged);
  mouseMove(199, 210);
  runFrame();
  EXPECT_EQ(bar.position, 75);
  EXPECT_EQ(bar.thumbStart, 20);
  mouseMove(40, 210);
  runFrame();
  EXPECT_EQ(bar.position, 0);
  mouseMove(130, 210);
  runFrame();
  EXPECT_EQ(bar.position, 0) << "back where it started: the position at the press";
  mouseUp(130, 210);
  runFrame();
  EXPECT_EQ(bar.pressedPart, kPartNone);
  bar.setPosition(75);
  EXPECT_EQ(bar.thumbStart, 60) << "20 + (60 - 20) x 75 / 75";
  bar.setPosition(0);
  EXPECT_EQ(bar.thumbStart, 20);
  bar.ensureVisible(60);
  EXPECT_EQ(bar.position, 36);
  EXPECT_EQ(bar.clampToView(10), 36);
  EXPECT_EQ(bar.clampToView(90), 60);
}

TEST(Slider3D, ValuesSnapToStepsInsideTheRange) {
  struct Case {
    float minimum, maximum, step, asked, expected;
  } cases[] = {
      {0, 1, 0.3f, 1.0f, 0.9f},   {0, 1, 0, 0.37f, 0.37f},  {0, 1, 0.05f, -2, 0},
      {0, 1, 0.4f, 1.0f, 0.8f},   // rounding up would pass the end
      {10, 20, 5, 18, 20},        {0, 1, 0.25f, 0.3f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    CSlider3D slider;
    slider.minimum = c.minimum;
    slider.maximum = c.maximum;
    slider.setStep(c.step);
    slider.setValue(c.asked);
    EXPECT_NEAR(slider.value, c.expected, 1e-5);
    EXPECT_GE(slider.value, c.minimum);
    EXPECT_LE(slider.value, c.maximum + 1e-6f);
  }
}

TEST_F(Widgets, SliderFollowsTheMouseAndStepsOnArrowsWhileSelected) {
  CSlider3D slider;
  slider.setBounds(100, 100, 200, 20);
  slider.setStep(0.1f);
  screen.add(&slider);
  mouseMove(140, 110);
  mouseDown(140, 110);
  runFrame();
  EXPECT_NEAR(slider.value, 0.2f, 1e-5);  // 40 of 200 pixels
  mouseMove(400, 110);                    // beyond the bar: a drag outside the slider is ignored
  runFrame();
  EXPECT_NEAR(slider.value, 0.2f, 1e-5);
  mouseMove(299, 110);
  runFrame();
  EXPECT_NEAR(slider.value, 1.0f, 1e-5);
  mouseUp(299, 110);
  slider.selected = 1;
  slider.locked = 1;
  EXPECT_EQ(slider.onKey(SKeyEvent{kKeyDown, kScanLeft, 0, 0}), 0);
  EXPECT_NEAR(slider.value, 0.9f, 1e-5) << "a locked slider still steps on arrows";
  mouseMove(120, 110);
  mouseDown(120, 110);
  runFrame();
  EXPECT_NEAR(slider.value, 0.9f, 1e-5) << "but ignores the mouse";
  mouseUp(120, 110);
  runFrame();
}

TEST_F(Widgets, TextField3DShowsHiddenTextAsAsterisksAndScrollsLines) {
  CTextField3D field;
  field.setBounds(10, 10, 66, 20);  // 11 characters of 6 pixels fit
  screen.add(&field);
  field.requestFocus();
  runFrame();
  EXPECT_EQ(field.editing, 1) << "a focused field edits: a keyboard is present";
  field.setText("abcdefghijklmnopqrstuvwxyz");
  field.cursor = field.length;
  runFrame();
  EXPECT_EQ(field.firstVisible, 26 - 11);
  keyPress(kScanHome);
  runFrame();  // the key arrives at the end of the frame, the next one draws it
  runFrame();
  EXPECT_EQ(field.firstVisible, 0) << "Home shows the start again";
  field.setEditMode(kEditHidden);
  field.setText("0123456789");
  runFrame();
  EXPECT_EQ(field.lastVisible - field.firstVisible, 10);

  CTextField3D lines;
  lines.setEditMode(kEditNormal);
  lines.setBounds(10, 100, 16 + 29, 60);  // "aaaa " (29 pixels) fills a line
  lines.setLineCount(3);
  screen.add(&lines);
  lines.requestFocus();
  lines.setText("aaaa bbbb cccc dddd eeee ffff");
  lines.cursor = 26;  // inside "ffff", the sixth line
  lines.anchor = 26;
  runFrame();
  EXPECT_EQ(lines.firstVisible, 3);
  EXPECT_EQ(lines.lastVisible, 5);
  keyPress(kScanUp);
  runFrame();
  EXPECT_EQ(lines.cursor, 21) << "the same column one line up";
  keyPress(kScanHome);
  runFrame();
  EXPECT_EQ(lines.cursor, 20);
  screen.remove(&lines);
  screen.remove(&field);
}

// The line keys of a multi-line field move the cursor and the selection and
// nothing else: the caret's blink goes on from where it was.
TEST_F(Widgets, TextField3DLineKeysLeaveTheCaretBlinking) {
  CTextField3D lines;
  editThreeLines(lines);
  if (HasFatalFailure()) return;
  struct Case {
    int key, cursorBefore, cursorAfter;
    const char* what;
  } cases[] = {
      {kScanHome, 7, 5, "Home"},
      {kScanEnd, 7, 10, "End"},
      {kScanUp, 7, 2, "Up"},
      {kScanDown, 7, 12, "Down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.cursor = lines.anchor = c.cursorBefore;
    runFrame(0.1875);  // a frame of 0x3000, which the next frame's update blinks for
    const int before = lines.blink;
    keyPress(c.key);
    runFrame();  // blinks on by 0x3000; the key arrives at its end
    EXPECT_EQ(lines.cursor, c.cursorAfter);
    EXPECT_EQ(lines.blink, (before + 0x3000) % 0x8000);
  }
  screen.remove(&lines);
}

// A bar too short for its two arrows has a thumb of no length between them,
// still drawn as a bevel box: its light top edge lies across the bar on the
// second arrow's first row, also while that arrow is pressed (and its own
// top edge dark).
TEST_F(Widgets, ScrollBar3DDrawsAThumbOfNoLengthBetweenItsArrows) {
  CScrollBar3D bar;
  bar.setBounds(100, 100, 10, 20);  // vertical; arrows of 10 leave no track
  bar.setTotal(10);
  bar.setPageSize(1);
  screen.add(&bar);
  runFrame();
  ASSERT_EQ(bar.thumbStart, 10);
  ASSERT_EQ(bar.thumbEnd, 10);
  mouseMove(105, 115);
  mouseDown(105, 115);  // on the second arrow
  runFrame();
  ASSERT_EQ(bar.hotPart, kPartSecondArrow);
  // The overlays' plain white texture, as the install's art folder holds it.
  TempDir dir;
  writeWhiteTexture(dir);
  ScopedCurrentFolder in(dir.path());
  detectProcessor();  // the span fillers the game's start-up chooses
  CMini3D::setViewport(0.0f, 0.0f, 640.0f, 480.0f);
  frame->fill(0);
  CMini3D::beginScene();
  bar.draw();
  CMini3D::endScene();
  // Within the software rasteriser's rounding of the colour.
  const auto near = [&](int x, int y, uint32_t rgb) {
    const uint32_t p = frame->pixel(x, y);
    for (int shift = 0; shift <= 16; shift += 8)
      if (std::abs(int((p >> shift) & 255) - int((rgb >> shift) & 255)) > 4) return false;
    return true;
  };
  for (int x = 100; x < 110; ++x) {
    EXPECT_TRUE(near(x, 110, 0xC0C0C0)) << "the thumb's top edge at column " << x;
    EXPECT_TRUE(near(x, 109, 0x404040)) << "its bottom edge, the first arrow's, at " << x;
  }
  mouseUp(105, 115);
  runFrame();
  screen.remove(&bar);
}

// On a line of a multi-line field the caret is drawn first and the part of
// the selection on that line over it: where the caret stands at the start of
// the selection, the selection's colour lies on top.
TEST_F(Widgets, TextField3DDrawsTheSelectionOverTheCaretOnALine) {
  CTextField3D lines;
  editThreeLines(lines);
  if (HasFatalFailure()) return;
  // From the end of the text back to the start of "bbbb", then one more with
  // Shift: the space after "aaaa" selected, the caret before it.
  for (int i = 0; i < 9; ++i) keyPress(kScanLeft);
  runFrame();
  withModifier(42, {kScanLeft});
  ASSERT_EQ(lines.cursor, 4);
  ASSERT_EQ(lines.anchor, 5);
  ASSERT_TRUE(lines.caretShown());
  TempDir dir;
  writeWhiteTexture(dir);
  ScopedCurrentFolder in(dir.path());
  detectProcessor();
  CMini3D::setViewport(0.0f, 0.0f, 640.0f, 480.0f);
  frame->fill(0);
  CMini3D::beginScene();
  lines.draw();
  CMini3D::endScene();
  // The caret's first column, over the space: white at alpha 0x7F on the
  // field's panel, then the selection's 0x91B4C8 at alpha 0x7F over that.
  const int row = 100 + (0 - lines.firstVisible) * CBaseUI::fontHeight(&mainFont);
  ASSERT_LE(lines.firstVisible, 0);
  const int caretX = 10 + mainFont.getTextWidth("aaaa");
  const uint32_t panel = frame->pixel(caretX + mainFont.getTextWidth(" ") + 1, row + 1);  // past the selection
  const uint32_t p = frame->pixel(caretX, row + 1);
  const double a = 127.0 / 255.0;
  const uint32_t selection = 0x91B4C8;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double under = 255.0 * a + double((panel >> shift) & 255) * (1 - a);
    const double want = double((selection >> shift) & 255) * a + under * (1 - a);
    EXPECT_NEAR(int((p >> shift) & 255), int(want + 0.5), 6) << "bits " << shift << " of " << std::hex << p;
  }
  screen.remove(&lines);
}

TEST_F(Widgets, TextField3DUpOnTheFirstLineAndDownOnTheLastKeepTheSelection) {
  CTextField3D lines;
  editThreeLines(lines);
  if (HasFatalFailure()) return;
  struct Case {
    int cursor, anchor, key;
    const char* what;
  } cases[] = {
      {2, 12, kScanUp, "Up on the first line"},
      {12, 1, kScanDown, "Down on the last line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.cursor = c.cursor;
    lines.anchor = c.anchor;
    EXPECT_EQ(lines.onKey(SKeyEvent{kKeyDown, c.key, 0, 0}), 1) << "the key is still handled";
    EXPECT_EQ(lines.cursor, c.cursor);
    EXPECT_EQ(lines.anchor, c.anchor) << "the selection stays";
  }
  lines.cursor = 12;
  lines.anchor = 12;
  EXPECT_EQ(lines.onKey(SKeyEvent{kKeyDown, kScanUp, 0, 0}), 1);
  EXPECT_EQ(lines.cursor, 7) << "the same column one line up";
  EXPECT_EQ(lines.anchor, 7) << "a move collapses the selection without Shift";
  screen.remove(&lines);
}

TEST(VirtualKeyboard, SelectionWalksKeysAndWraps) {
  CVirtualKeyboard keyboard;
  struct Case {
    int column, row, key, column2, row2;
  } cases[] = {
      {12, 0, kScanRight, 0, 1},  // from BackSpc to CAPS
      {2, 1, kScanUp, 0, 0},      // from a up onto Cancel
      {0, 0, kScanLeft, 14, 5},   // before the first key: the last cell
      {0, 5, kScanDown, 0, 0},
      {3, 0, kScanRight, 5, 0},   // OK is two cells wide
  };
  CTextField3D field;
  keyboard.field = &field;
  keyboard.visible = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    keyboard.column = c.column;
    keyboard.row = c.row;
    EXPECT_EQ(keyboard.onKey(SKeyEvent{kKeyDown, c.key, 0, 0}), 1);
    EXPECT_EQ(keyboard.column, c.column2);
    EXPECT_EQ(keyboard.row, c.row2);
  }
  keyboard.field = nullptr;
}

TEST_F(Widgets, VirtualKeyboardTypesShiftsAndCancels) {
  CVirtualKeyboard keyboard;
  ui->add(&keyboard);
  CTextField3D field;
  field.setBounds(10, 400, 200, 20);
  screen.add(&field);
  field.requestFocus();
  field.setText("old");
  keyboard.attach(&field);
  EXPECT_EQ(keyboard.y, 48) << "a field near the bottom puts the keyboard at the top";
  EXPECT_EQ(keyboard.x, (640 - 480) / 2);
  const auto press = [&](int column, int row) {
    keyboard.column = column;
    keyboard.row = row;
    keyboard.pressSelected();
  };
  press(0, 2);  // SHIFT
  press(2, 1);  // a
  press(3, 1);  // b
  press(0, 1);  // CAPS
  press(0, 2);  // SHIFT
  press(4, 1);  // c
  EXPECT_STREQ(field.getFieldText(), "oldAbc");
  field.setCharAllowed('d', 0);
  press(0, 1);  // CAPS off
  press(5, 1);  // d: sent, refused by the field
  press(12, 0);  // BackSpc
  EXPECT_STREQ(field.getFieldText(), "oldAb");
  EXPECT_EQ(keyboard.flashColumn, 12);
  press(0, 0);  // Cancel
  EXPECT_STREQ(field.getFieldText(), "old");
  EXPECT_EQ(keyboard.getField(), nullptr);
  EXPECT_EQ(keyboard.visible, 0);
  field.setBounds(10, 10, 200, 20);
  keyboard.attach(&field);
  EXPECT_EQ(keyboard.y, 480 - 48 - 192);
  runFrame();
  EXPECT_EQ(keyboard.getField(), nullptr) << "with a keyboard present it detaches itself";
  screen.remove(&field);
  ui->remove(&keyboard);
}

TEST(BaseUI, FrameTimeIsHeldToAQuarterSecond) {
  struct Case {
    int32_t last, now, expected;
  } cases[] = {{0, 18 * 1000, 1000}, {0, kTicksPerSecond, 0x4000}, {100, 50, 0}, {0, 17, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(frameTimeBetween(c.last, c.now), c.expected);
  }
}

TEST(BaseUI, UnitsTimesAndFittedTexts) {
  SUiServices services;
  services.conversionUnits = [](int) { return 1; };
  setUiServices(services);
  EXPECT_NEAR(CBaseUI::convertDistance(3281.0f), 1000.0f, 0.01f);
  EXPECT_STREQ(CBaseUI::getDistanceUnit(), "m");
  EXPECT_NEAR(CBaseUI::convertSpeed(100.0f), 109.728f, 0.001f);
  setUiServices(SUiServices());
  EXPECT_EQ(CBaseUI::convertDistance(3281.0f), 3281.0f);
  EXPECT_STREQ(CBaseUI::getSpeedUnit(), "mph");
  char out[64];
  CBaseUI::formatClockTime(out, sizeof out, 0, 5, 9);
  EXPECT_STREQ(out, "12:05:09 AM");
  CBaseUI::formatClockTime(out, sizeof out, 13, 0, 0);
  EXPECT_STREQ(out, "1:00:00 PM");
  CBaseUI::formatCalendarDate(out, sizeof out, 2004, 3, 7);
  EXPECT_STREQ(out, "Mar  7 2004");
  CBaseUI ui;
  CBitFont font;
  makeFixedFont(font);
  ui.mainFont = &font;
  EXPECT_EQ(gBaseUI, &ui);
  ui.fitText("Championship", out, sizeof out, 8 * 6 - 1);
  EXPECT_STREQ(out, "Champ...");
  char text[] = " \tSteer\nwith  the\r wheel \n";
  trimWhitespace(text);
  EXPECT_STREQ(text, "Steer with  the  wheel");
}

// ---------------------------------------------------------------- CSlider

// A slider 120 x 20 at (100, 200) over 0..10 with a 10-pixel thumb: the end
// buttons are 20 x 20, the track runs over local columns 20..99, and the
// thumb's left edge is 20 + 7 v (70 pixels of travel for 10 units).
class SliderTest : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    slider.setRange(10, 0);  // either order
    slider.setThumbSize(10);
    slider.setBounds(100, 200, 120, 20);
    screen.add(&slider);
  }
  void TearDown() override {
    screen.remove(&slider);
    Widgets::TearDown();
  }
  size_t changes() const {
    size_t n = 0;
    for (const SComponentMessage& m : screen.heard)
      if (m.sender == &slider && m.code == kMsgPositionChanged) ++n;
    return n;
  }
  CSlider slider;
};

TEST_F(SliderTest, ClicksBesideTheThumbAndOnTheEndButtonsStepTheValue) {
  EXPECT_EQ(slider.minimum, 0);
  EXPECT_EQ(slider.maximum, 10);
  EXPECT_EQ(slider.thumb.getX(), 20);
  slider.setStep(3);
  struct Case {
    const char* what;
    int localX;
    int value;
  } cases[] = {
      {"track right of the thumb", 60, 3},  {"again", 60, 6},
      {"now left of the thumb", 60, 3},     {"the right button", 110, 6},
      {"right button", 110, 9},             {"right button: held at the end", 110, 10},
      {"right button at the end", 110, 10}, {"the left button", 5, 7},
      {"track left of the thumb", 21, 4},   {"on the thumb", 20 + 7 * 4 + 5, 4},
  };
  size_t expectedChanges = 0;
  int value = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    advance(1.0);
    click(100 + c.localX, 210);
    runFrame();
    EXPECT_EQ(slider.getValue(), c.value);
    EXPECT_EQ(slider.thumb.getX(), 20 + 7 * c.value);
    if (c.value != value) ++expectedChanges;
    value = c.value;
    EXPECT_EQ(changes(), expectedChanges) << "the parent hears each change and only changes";
  }
  slider.setStep(0);
  advance(1.0);
  click(100 + 110, 210);
  runFrame();
  EXPECT_EQ(slider.getValue(), 5) << "a step of 0 steps by 1";
  slider.setRange(0, 2);
  EXPECT_EQ(slider.getValue(), 2) << "a narrower range holds the value";
}

TEST_F(SliderTest, DraggingTheThumbMovesItToTheNearestValue) {
  mouseMove(125, 210);
  mouseDown(125, 210);
  runFrame();
  struct Case {
    int pointerX;
    int value;
  } cases[] = {
      {125 + 35, 5},  // 35 of 70 pixels: half way
      {125 + 38, 5},  // 5.43 rounds down
      {125 + 39, 6},  // 5.57 rounds up
      {600, 10},      // past the end
      {0, 0},         // before the start
      {125 + 14, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointerX);
    mouseMove(c.pointerX, 210);
    runFrame();
    EXPECT_EQ(slider.getValue(), c.value);
    EXPECT_EQ(slider.thumb.getX(), 20 + 7 * c.value) << "the thumb snaps to the value";
  }
  mouseUp(125 + 14, 210);
  runFrame();
  mouseMove(170, 210);
  runFrame();
  EXPECT_EQ(slider.getValue(), 2) << "released: moving no longer drags";
  // The right button does not drag.
  mouseMove(20 + 7 * 2 + 105, 210);
  mouseDown(20 + 7 * 2 + 105, 210, kMouseRight);
  mouseMove(190, 210);
  runFrame();
  EXPECT_EQ(slider.getValue(), 2);
  mouseUp(190, 210, kMouseRight);
  runFrame();
}

TEST_F(SliderTest, TheTrackShowsTickMarksAcrossIt) {
  slider.setValue(10);  // the thumb over local columns 90..99
  slider.setTickSpacing(5, 1);
  frame->fill(0);
  slider.paint();
  const uint32_t dark = 0x00404040, light = 0x00C0C0C0;
  // A tick for v sits under the thumb's centre: column 20 + 7 v + 5.
  for (int x = 20; x < 90; ++x)
    for (int y = 0; y < 20; ++y) {
      const bool tick = (x - 25) % 7 == 0 && x >= 25;
      const bool major = tick && ((x - 25) / 7) % 5 == 0;
      const bool lit = major ? (y >= 1 && y <= 18) : tick && y >= 5 && y <= 14;
      ASSERT_EQ(frame->pixel(100 + x, 200 + y), lit ? light : dark) << x << "," << y;
    }
  // The thumb and the end buttons are text-button faces over the track.
  const uint32_t black = uint32_t(gPalette[0][0]) << 16 | uint32_t(gPalette[0][1]) << 8 | gPalette[0][2];
  EXPECT_EQ(frame->pixel(100 + 95, 201), black) << "the thumb's dark inner frame over the last tick";
  EXPECT_EQ(frame->pixel(101, 201), black);
  EXPECT_EQ(frame->pixel(100 + 119 - 1, 201), black);
  slider.setTickSpacing(0, 0);
  frame->fill(0);
  slider.paint();
  for (int x = 20; x < 90; ++x) ASSERT_EQ(frame->pixel(100 + x, 210), dark) << x;
}

// ---------------------------------------------------------------- CLabel

TEST(Label, RightAlignedWithAShadowCentredOnTheHeight) {
  TempDir dir;
  writeHandFont(dir, "HAND.RAW", false);
  CBitFont font;
  {
    ScopedCurrentFolder in(dir.path());
    font.loadRange("HAND.RAW", 32, 8, 'A', 255, 0);
  }
  SoftFrame frame(64, 32, 32);
  const uint32_t green = 0x0000FF00, white = 0x00FFFFFF, black = 0;
  frame.fill(green);
  CDrawSurface::setFont(&font);
  CLabel label("AB");
  label.setBounds(10, 4, 40, 15);
  label.paint();
  CDrawSurface::setFont(nullptr);
  std::set<std::pair<int, int>> whites, blacks;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = frame.pixel(x, y);
      if (p == white) whites.insert({x, y});
      else if (p == black) blacks.insert({x, y});
      else ASSERT_EQ(p, green) << x << "," << y;
    }
  ASSERT_FALSE(whites.empty());
  // "AB" is 6 wide and 5 high: it ends 7 columns short of the right edge
  // (column 40 - 1 - 7 = 32) and starts (15 - 5) / 2 = 5 rows down.
  int right = 0, top = 99;
  for (const auto& [x, y] : whites) right = std::max(right, x), top = std::min(top, y);
  EXPECT_EQ(right, 10 + 32);
  EXPECT_EQ(top, 4 + 5);
  // The black copy lies one pixel right and down, under the white one.
  std::set<std::pair<int, int>> shadow;
  for (const auto& [x, y] : whites)
    if (!whites.count({x + 1, y + 1})) shadow.insert({x + 1, y + 1});
  EXPECT_EQ(blacks, shadow);
  EXPECT_STREQ(label.getLabel(), "AB");
  EXPECT_STREQ(label.getText(), "Label");
  CLabel plain;
  EXPECT_STREQ(plain.getText(), "");
  // A label does not take the focus from the controls it names.
  CContainer box;
  CTextButton button;
  box.add(&plain);
  box.add(&button);
  EXPECT_EQ(box.getFocus(), &button);
}

}  // namespace
