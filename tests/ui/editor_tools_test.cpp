// The editor toolkit's window stack, boxes, pointer and small utilities,
// driven by scripted input through the dialogs' own frame loops.
#include "ui/editor_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "foundation/system/clock.h"
#include "gfx2d/draw2d.h"
#include "render/mini3d.h"
#include "support/scoped_message_table.h"
#include "ui/str_list.h"

namespace {

// Adds whole-frame checks to the bench: a known pattern is painted before a window opens and
// compared afterwards, and the border rows are found by colour. Its placeOf hides the bench's for
// the tests here and returns the first drawing of a text, not the last; the bench's own clickItem
// still uses the bench's version.
class EditorTools : public EditorBench {
 protected:
  // Fills the frame with a pattern nothing in a window would draw.
  void fillPattern() {
    // The mask keeps each channel at 63 or below, so no pattern pixel can pass for the border's
    // grey, which has 192 in each. The largest sum, 10700 (0x29CC) at (639, 479), becomes 0x290C.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) setPixel(x, y, uint32_t(x * 7 + y * 13) & 0x3F3F3F);
  }
  // Writes the four bytes of a pixel straight into the row, past any clip or viewport. Nothing
  // checks x and y, so they must lie inside the 640 x 480 frame.
  void setPixel(int x, int y, uint32_t value) { std::memcpy(gScreenRows[y] + x * 4, &value, 4); }
  bool framePatternIntact() {
    // Compares exactly, without the tolerance of pixelIs: a background put back with one channel
    // off by 1 counts as damaged.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (frame->pixel(x, y) != (uint32_t(x * 7 + y * 13) & 0x3F3F3F)) return false;
    return true;
  }
  // The first row from the top of column x in the window border's grey.
  int firstBorderRow(int x) {
    // The result depends on the column: x must cross the window, and nothing else in that grey may
    // be above it. Without a match the answer is -1.
    for (int y = 0; y < 480; ++y)
      if (pixelIs(x, y, 0xC0C0C0)) return y;
    return -1;
  }
  // Scans upwards from the bottom row, so it meets the outer edge of the lower border first and
  // never looks at the content between the borders.
  int lastBorderRow(int x) {
    for (int y = 479; y >= 0; --y)
      if (pixelIs(x, y, 0xC0C0C0)) return y;
    return -1;
  }
  // Where a text was drawn in the editor font (its top-left), or (-1, -1).
  std::pair<int, int> placeOf(const std::string& text) {
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text) return {d.x, d.y};
    return {-1, -1};
  }
};

TEST_F(EditorTools, ClosingAWindowPutsTheScreenBackAndTheViewState) {
  fillPattern();
  // Both views get unusual values, so the checks after closing can tell a view that was restored
  // from one merely reset to the full screen.
  CMini3D::setViewport(10.0f, 20.0f, 300.0f, 200.0f);
  setViewport(5, 6, 400, 300);
  const int32_t projection[4] = {gProjScaleX, gProjCentreX, gProjScaleY, gProjCentreY};

  // The size given is that of the content area, not of the whole window. The edges read back below
  // are inclusive, hence the + 1 when they are compared with 200 and 100.
  CEditorTools::openWindow(200, 100, "A window", 0);
  EXPECT_EQ(CEditorTools::windowCount(), 1);
  CEditorTools::paintWindow();
  EXPECT_FALSE(framePatternIntact()) << "the window was drawn over the pattern";
  int left, top, right, bottom;
  CEditorTools::getContentArea(&left, &top, &right, &bottom);
  EXPECT_EQ(right - left + 1, 200);
  EXPECT_EQ(bottom - top + 1, 100);
  EXPECT_EQ(gClipLeft, left) << "text is clipped to the content area";
  EXPECT_EQ(gClipBottom, bottom);

  CEditorTools::closeWindow();
  EXPECT_EQ(CEditorTools::windowCount(), 0);
  EXPECT_TRUE(framePatternIntact());
  float v[4];
  CMini3D::getViewport(&v[0], &v[1], &v[2], &v[3]);
  EXPECT_EQ(v[0], 10.0f);
  EXPECT_EQ(v[3], 200.0f);
  EXPECT_EQ(gClipLeft, 5);
  EXPECT_EQ(gClipBottom, 300);
  EXPECT_EQ(gProjScaleX, projection[0]);
  EXPECT_EQ(gProjCentreY, projection[3]);
}

TEST_F(EditorTools, ALongTitleWrapsAndTheWindowGrowsEvenlyAboveAndBelow) {
  // 40 characters of 10 pixels do not fit the 200 - 2 m pixels of the title line.
  const char* shortTitle = "Short";
  const char* longTitle = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";
  auto measure = [&](const char* title, int* topRow, int* bottomRow, int* contentTop) {
    // The frame is cleared to black first, so the border rows found below belong to this window
    // and not to the one measured before it.
    CMini3D::setColorARGB(0xFF000000);
    CMini3D::fillRect(0, 0, 639, 479);
    CEditorTools::pushWindow(220, 190, 420, 290, title, kEdNoBackground);
    CEditorTools::paintWindow();
    // Must be asked while the window is still on the stack, so before popWindow. Null is passed
    // for the edges that are not wanted.
    CEditorTools::getContentArea(nullptr, contentTop, nullptr, nullptr);
    *topRow = firstBorderRow(225);
    *bottomRow = lastBorderRow(225);
    CEditorTools::popWindow();
  };
  int shortTop, shortBottom, shortContent, longTop, longBottom, longContent;
  measure(shortTitle, &shortTop, &shortBottom, &shortContent);
  measure(longTitle, &longTop, &longBottom, &longContent);
  // One more line of 18 pixels and the font's line gap (2): the band grows
  // by 22, half of it above the window and half below.
  ASSERT_EQ(edFont.lineGap, 2);
  // Rows count downwards. The top border moves up, so its difference is short minus long; the
  // bottom border and the top of the content move down, so theirs are long minus short.
  EXPECT_EQ(shortTop - longTop, 11);
  EXPECT_EQ(longBottom - shortBottom, 11);
  EXPECT_EQ(longContent - shortContent, 11);
  // The title breaks at its middle space into two lines of 19 characters, 190 pixels each, and
  // each line is recorded as a text of its own.
  EXPECT_TRUE(wasDrawn("aaaa bbbb cccc dddd"));
  EXPECT_TRUE(wasDrawn("eeee ffff gggg hhhh"));
}

TEST_F(EditorTools, MisuseOfTheWindowStackIsFatal) {
  struct SCase {
    const char* what;
    // A plain function pointer, so the cases cannot capture anything; they reach the toolkit
    // through its static functions and globals.
    void (*run)();
    // A regular expression matched against the child's error output, which is why the parentheses
    // in some messages are escaped.
    const char* message;
  };
  const SCase cases[] = {
      {"sixth window",
       [] {
         // Six pushes must end the process, so at most five windows can be open at once.
         for (int i = 0; i < 6; ++i) CEditorTools::pushWindow(100, 100, 200, 200, "w", kEdNoBackground);
       },
       "Can't open another window!"},
      {"pop", [] { CEditorTools::popWindow(); }, "CEditorTools::popWindow\\(\\) called but no window was opened!"},
      {"paint", [] { CEditorTools::paintWindow(); }, "CEditorTools::paintWindow\\(\\) called but no window was opened!"},
      {"background", [] { CEditorTools::paintWindowBackground(); },
       "paintWindowBackground called but no window was opened!"},
      // Closing puts the background back first, so that is what finds no window.
      {"close", [] { CEditorTools::closeWindow(); }, "paintWindowBackground called but no window was opened!"},
      {"progress", [] { CEditorTools::updatePercentageWindow(1, 2, nullptr); },
       "CEditorTools::updatePercentageWindow - no window open!"},
      {"no font",
       [] {
         gEdFont = nullptr;
         CEditorTools::messageBox("hello");
       },
       "gEdFont must be set by the application."},
      {"pointer type", [] { CEditorTools::setMousePointerType(3, 0, 0); },
       "CEditorTools::setMousePointerType - invalid type!"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The call runs in a child process that must exit with code 1. Windows it pushed or a font
    // pointer it cleared are gone with the child, so the cases cannot disturb each other.
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(EditorTools, AMessageBoxEndsOnTheFirstKeyWhichTheCallerNeverSees) {
  // The key is queued before the call because the box does not return until it is answered. The
  // step runs as the first frame is about to be presented, and the box ends before presenting a
  // second, so frames stays at 1.
  type("x");
  CEditorTools::warningBox("Disk %s is full", "C:");
  EXPECT_EQ(frames, 1);
  EXPECT_FALSE(isTypedKeyWaiting());
  EXPECT_TRUE(wasDrawn("Warning"));
  EXPECT_TRUE(wasDrawn("Disk C: is full"));
  EXPECT_TRUE(wasDrawn("OK"));
  EXPECT_EQ(CEditorTools::windowCount(), 0);
}

TEST_F(EditorTools, AMessageBoxEndsWhenOKIsClicked) {
  // The first frame shows where OK is; the click comes after it.
  std::pair<int, int> ok;
  // Runs inside errorBox, once OK has been drawn and recorded. The steps hold ok by reference,
  // which works because they are used up before the box returns.
  then([&] {
    ok = placeOf("OK");
    mouseMove(ok.first + 5, ok.second + 5);
    mouseDown(ok.first + 5, ok.second + 5);
  });
  then([&] { mouseUp(ok.first + 5, ok.second + 5); });
  // The percent sign is in the argument, not in the format: a second formatting pass would take "%
  // s" for a conversion and spoil the text.
  CEditorTools::errorBox("%s", "100% sure");
  EXPECT_NE(ok.first, -1);
  // An overrun would mean that the bench had to quit the box because the click did not close it.
  EXPECT_FALSE(scriptOverrun);
  EXPECT_EQ(CEditorTools::windowCount(), 0);
}

// A title or a box text of several lines is centred as one block: every
// line starts at the column that centres the widest.
TEST_F(EditorTools, ATextOfSeveralLinesIsCentredAsOneBlock) {
  const struct {
    const char* what;
    const char* typed;
    std::function<void()> show;
  } cases[] = {
      {"the text of a message box", "x", [] { CEditorTools::messageBox("%s", "A\nWWWW"); }},
      {"the title of a question", "n", [] { CEditorTools::askYesNo("%s", "A\nWWWW"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // placeOf returns the first match, so without this the second case would find the "A" and
    // "WWWW" of the first.
    queue->drawn.clear();
    type(c.typed);
    c.show();
    const std::pair<int, int> shortLine = placeOf("A"), wideLine = placeOf("WWWW");
    ASSERT_NE(shortLine.first, -1);
    ASSERT_NE(wideLine.first, -1);
    // The lines are 10 and 40 pixels wide. Centred one by one, "A" would start 15 pixels to the
    // right of "WWWW".
    EXPECT_EQ(shortLine.first, wideLine.first);
    EXPECT_EQ(wideLine.second - shortLine.second, edFont.getHeight() + edFont.lineGap);
  }
}

TEST_F(EditorTools, AFormatFromOutsideIsOnlyEverAnArgument) {
  type("x");
  // If the expanded text were used as a format again, %s and %n would read arguments that do not
  // exist, and %n would write through one.
  CEditorTools::messageBox("%s", "%s%n%d");
  EXPECT_TRUE(wasDrawn("%s%n%d"));
}

TEST_F(EditorTools, ButtonBoxesAnswerHotKeysEnterEscapeAndTab) {
  struct SCase {
    const char* what;
    std::vector<const char*> input;  // typed texts, or "<tab>" / "<shift-tab>"
    int answer;
  };
  const SCase cases[] = {
      {"hot key Y", {"y"}, 0},
      {"hot key N", {"N"}, 1},
      {"Escape", {"\x1b"}, -1},
      {"Enter on the first button", {"\r"}, 0},
      {"Tab then Enter", {"<tab>", "\r"}, 1},
      {"Tab twice wraps", {"<tab>", "<tab>", "\r"}, 0},
      {"Shift+Tab goes back to the last", {"<shift-tab>", "\r"}, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole script is queued before the box opens, one entry after another, so a Tab has moved
    // the focus by the frame in which Enter arrives.
    for (const char* in : c.input) {
      const std::string text = in;
      if (text == "<tab>") {
        press(kScanTab);
      } else if (text == "<shift-tab>") {
        // Shift must already be down when Tab is pressed, and it is released in a step of its own
        // before Enter is typed.
        then([] {
          keyDown(kScanShift);
          keyPress(kScanTab);
        });
        then([] { keyUp(kScanShift); });
      } else {
        type(in);
      }
    }
    // The list is built anew for each case because the box strips the ^ marks from the list it is
    // given; a reused one would have lost its hot keys.
    CStrList labels;
    labels.add("^Yes");
    labels.add("^No");
    EXPECT_EQ(CEditorTools::chooseButton("Save the replay?", &labels, 0), c.answer);
    EXPECT_STREQ(labels.get(0), "Yes") << "the hot-key marks leave the caller's labels";
    EXPECT_STREQ(labels.get(1), "No");
    EXPECT_EQ(CEditorTools::windowCount(), 0);
  }
}

TEST_F(EditorTools, YesNoQuestionsAndTheirClickedButtons) {
  type("n");
  // askYesNo answers 1 for yes and 0 for no, unlike chooseButton, whose answer is the index of the
  // label, so that Yes would be 0.
  EXPECT_EQ(CEditorTools::askYesNo("Overwrite %s?", "a.rpl"), 0);
  EXPECT_TRUE(wasDrawn("Overwrite a.rpl?"));
  type("a");
  EXPECT_EQ(CEditorTools::askYesNoAllCancel("Overwrite?"), 2);
  type("\x1b");
  EXPECT_EQ(CEditorTools::askYesNoAllCancel("Overwrite?"), -1);

  // A stacked button clicked with the mouse.
  std::pair<int, int> second;
  then([&] {
    second = placeOf("Second");
    mouseMove(second.first + 3, second.second + 3);
    mouseDown(second.first + 3, second.second + 3);
  });
  then([&] { mouseUp(second.first + 3, second.second + 3); });
  CStrList labels;
  labels.add("First");
  labels.add("Second");
  labels.add("Third");
  EXPECT_EQ(CEditorTools::chooseButton("Which?", &labels, 1), 1);
  // No input is queued here: a missing list must give -1 at once, since a box that opened would
  // stay until the bench reported an overrun.
  EXPECT_EQ(CEditorTools::chooseButton("Nothing to choose", nullptr, 0), -1);
}

// The boxes' titles and button labels are shown as they are, whatever the
// message table holds for them; the hot keys stay those of the labels.
TEST_F(EditorTools, BoxTitlesAndButtonLabelsAreShownAsTheyAre) {
  // The keys carry their ^ marks, as the labels do before the box strips them. Were "^Yes"
  // translated to "^Ja", its hot key would be J and the "y" typed below would go unanswered.
  const ScopedMessageTable table(std::vector<SMessagePair>{{"Message", "Nachricht"},
                                                           {"Warning", "Warnung"},
                                                           {"Error", "Fehler"},
                                                           {"Status", "Zustand"},
                                                           {"OK", "Gut"},
                                                           {"^Yes", "^Ja"},
                                                           {"^No", "^Nein"},
                                                           {"Yes to ^All", "Ja zu ^allen"},
                                                           {"^Cancel", "^Abbruch"}});
  struct SCase {
    const char* what;
    const char* typed;
    std::function<int()> show;
    int answer;
    std::vector<std::string> shown;
  };
  const SCase cases[] = {
      {"message", " ", [] { CEditorTools::messageBox("m"); return 0; }, 0, {"Message", "OK"}},
      {"warning", " ", [] { CEditorTools::warningBox("w"); return 0; }, 0, {"Warning", "OK"}},
      {"error", " ", [] { CEditorTools::errorBox("e"); return 0; }, 0, {"Error", "OK"}},
      {"status", nullptr, [] { CEditorTools::showStatus("s"); return 0; }, 0, {"Status"}},
      {"yes or no", "y", [] { return CEditorTools::askYesNo("Go?"); }, 1, {"Yes", "No"}},
      {"yes, all, no or cancel", "a", [] { return CEditorTools::askYesNoAllCancel("Go?"); }, 2,
       {"Yes", "Yes to All", "No", "Cancel"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Labels such as "OK" and "Yes" recur between cases, so an earlier drawing would otherwise
    // satisfy the checks below.
    queue->drawn.clear();
    // The status case has nothing to type, because showStatus returns without waiting for input.
    if (c.typed) type(c.typed);
    EXPECT_EQ(c.show(), c.answer);
    for (const std::string& text : c.shown) EXPECT_TRUE(wasDrawn(text)) << text;
    for (const char* translation : {"Nachricht", "Warnung", "Fehler", "Zustand", "Gut", "Ja", "Nein", "Ja zu allen", "Abbruch"})
      EXPECT_FALSE(wasDrawn(translation)) << translation;
  }
}

// A box measures its buttons by a button labelled "Cancel" as it is: a
// translation of "Cancel" leaves the window as wide as without one.
TEST_F(EditorTools, ATranslatedCancelLeavesTheBoxesWidths) {
  // The window's left edge on the screen's middle row, while it is shown.
  const auto leftEdge = [this](const std::function<void()>& show) {
    // Filled in by the step below, which runs while show() has the box on the screen. It stays -1
    // if the row holds no border grey.
    int edge = -1;
    then([&] {
      for (int x = 0; x < 640 && edge < 0; ++x)
        if (pixelIs(x, 240, 0xC0C0C0)) edge = x;
      // Escape is posted only after the scan and closes both kinds of box, so one helper serves
      // for either.
      typeText("\x1b");
    });
    show();
    return edge;
  };
  const std::function<void()> boxes[] = {
      [] { CEditorTools::messageBox("x"); },
      [] { CEditorTools::askYesNo("x"); },
  };
  for (const std::function<void()>& show : boxes) {
    const int plain = leftEdge(show);
    int translated = -1;
    {
      // The translation has 31 characters against the 6 of "Cancel", 310 pixels against 60 in the
      // bench's font, so a box measured by it would start further left.
      const ScopedMessageTable table(std::vector<SMessagePair>{{"Cancel", "Abbrechen und zurueck zum Spiel"}});
      translated = leftEdge(show);
    }
    ASSERT_GT(plain, 0);
    EXPECT_EQ(translated, plain);
  }
}

TEST_F(EditorTools, QuittingEndsADialogWithItsCancelAnswer) {
  // No key is typed, so the -1 can only come from the quit flag raised during the first frame.
  then([] { gQuitRequested = 1; });
  CStrList labels;
  labels.add("^Yes");
  EXPECT_EQ(CEditorTools::chooseButton("Go on?", &labels, 0), -1);
  gQuitRequested = 0;
}

TEST_F(EditorTools, WithoutADisplayBoxesPrintAndTakeTheirDefault) {
  // With the frame hook gone the bench no longer stands in for a display, so the calls below must
  // return without any scripted answer.
  CEditorTools::setFrameHook({});
  ::testing::internal::CaptureStderr();
  CEditorTools::warningBox("Low on %s", "memory");
  CStrList labels;
  labels.add("^Yes");
  labels.add("^No");
  const int answer = CEditorTools::chooseButton("Really?", &labels, 0);
  CEditorTools::showStatus("Loading %d", 3);
  char text[16] = "old";
  const int prompted = CEditorTools::promptString("Name", text, sizeof text, 1);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, 0) << "the focused button, as Enter would choose";
  EXPECT_EQ(prompted, 0) << "a prompt nobody can answer is cancelled";
  EXPECT_STREQ(text, "old");
  EXPECT_NE(printed.find("Warning: Low on memory"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Really?"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Status: Loading 3"), std::string::npos) << printed;
  EXPECT_EQ(frames, 0);
}

TEST_F(EditorTools, ThePointerCyclesItsColourEveryEighteenthOfASecond) {
  gMouseX = 100;
  gMouseY = 100;
  // Four colours and then the first again: a full cycle takes 4/18 of a second.
  const uint32_t expected[5] = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF00FF, 0x000000};
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    // Repainting in a colour outside the cycle wipes the last cross, so the pixels beside the new
    // one can be told from it.
    CMini3D::setColorARGB(0xFF123456);
    CMini3D::fillRect(90, 90, 110, 110);
    CEditorTools::drawPointer();
    EXPECT_TRUE(pixelIs(100, 100, expected[step]));
    // The 9 x 9 cross: four pixels each way, not five.
    EXPECT_TRUE(pixelIs(104, 100, expected[step]));
    EXPECT_TRUE(pixelIs(100, 96, expected[step]));
    EXPECT_TRUE(pixelIs(105, 100, 0x123456));
    EXPECT_TRUE(pixelIs(101, 101, 0x123456));
    // Moves the bench's clock on by exactly one colour step; no real time has to pass.
    advance(1.0 / 18.0);
  }
}

TEST_F(EditorTools, PointerShapesTakeTheirDefaultSizes) {
  // A size of 0 asks for the default, which is worked out below.
  CEditorTools::setMousePointerType(kEdPointerDiagonal, 0, 0);
  gMouseX = 200;
  gMouseY = 200;
  CMini3D::setColorARGB(0xFF123456);
  CMini3D::fillRect(180, 180, 220, 220);
  CEditorTools::drawPointer();
  // Height 11; width 11 * 640 * 3 / 480 / 4 = 11: five pixels along each diagonal.
  EXPECT_FALSE(pixelIs(205, 205, 0x123456));
  EXPECT_TRUE(pixelIs(206, 206, 0x123456));
  // The pixel beside the centre stays untouched, so the shape has diagonals only and no level arm.
  EXPECT_TRUE(pixelIs(201, 200, 0x123456));
  // The pointer type outlasts the test, so the 9 x 9 cross that the colour test measures is put
  // back.
  CEditorTools::setMousePointerType(kEdPointerCross, 9, 9);
}

TEST_F(EditorTools, DottedRectanglesLightEveryOtherPositionFromTheSecond) {
  CMini3D::setColorARGB(0xFF000000);
  CMini3D::fillRect(0, 0, 100, 100);
  // The dots take the current colour, so white is set again after the black fill.
  CMini3D::setColorARGB(0xFFFFFFFF);
  CEditorTools::drawDottedRect(10, 10, 20, 15, 1);
  EXPECT_TRUE(pixelIs(10, 10, 0)) << "counter 1: 1 mod 2 is not below 1";
  EXPECT_TRUE(pixelIs(11, 10, 0xFFFFFF));
  EXPECT_TRUE(pixelIs(12, 10, 0));
  // The right edge continues the count: (20, 10) is position 11.
  EXPECT_TRUE(pixelIs(20, 10, 0));
  // Position 12 of the count that began at the top left corner: 12 mod 2 is 0, which is below 1,
  // so it is lit.
  EXPECT_TRUE(pixelIs(20, 11, 0xFFFFFF));
  CMini3D::setColorARGB(0xFF000000);
  CMini3D::fillRect(0, 0, 100, 100);
  CMini3D::setColorARGB(0xFFFFFFFF);
  CEditorTools::drawDottedRect(10, 10, 30, 15, 2);
  // Dash 2: counter mod 4 below 2 is lit: counters 1, 4, 5 and 8 of the first eight.
  const int lit[8] = {1, 0, 0, 1, 1, 0, 0, 1};
  // Index i is counter i + 1: i = 3 is counter 4, and 4 mod 4 is 0, so it is lit; i = 1 is counter
  // 2, which is not below 2.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pixelIs(10 + i, 10, 0xFFFFFF), lit[i] != 0) << i;
}

TEST_F(EditorTools, TheClipboardKeepsTheLastText) {
  // The result counts the terminator: 6 characters and 1 make 7. Null is stored as an empty text,
  // so only its terminator counts.
  EXPECT_EQ(CEditorTools::setClipboardText("copied"), 7);
  EXPECT_STREQ(CEditorTools::getClipboardText(), "copied");
  EXPECT_EQ(CEditorTools::setClipboardText(nullptr), 1);
  EXPECT_STREQ(CEditorTools::getClipboardText(), "");
}

// Without the window system there is no clipboard to take the text: the copy
// is refused with 0. (The bench, like the game, has it started; the child
// process stops it.)
TEST_F(EditorTools, WithoutAWindowSystemTheClipboardRefusesTheCopy) {
  // The exit code carries the result: 0 for a refusal, otherwise 10 plus what the call returned,
  // so a copy that wrongly succeeded shows up as a code of its own.
  EXPECT_EXIT(
      {
        plat::stopWindowSystem();
        const int copied = CEditorTools::setClipboardText("abc");
        std::exit(copied == 0 ? 0 : 10 + copied);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(EditorTools, StatusWindowsStayOnTheScreenUntilTheNextFrame) {
  fillPattern();
  // Needs no script: the status window is opened, presented and closed within the call.
  CEditorTools::showStatus("Saving %s", "replay");
  EXPECT_EQ(frames, 1) << "drawn and presented once";
  EXPECT_TRUE(wasDrawn("Saving replay"));
  EXPECT_TRUE(wasDrawn("Status"));
  EXPECT_EQ(CEditorTools::windowCount(), 0);
  EXPECT_TRUE(framePatternIntact()) << "the frame being drawn is the screen as it was";
}

TEST_F(EditorTools, HeapReportsSayWhatIsInUse) {
  char report[100];
  CEditorTools::getHeapReport(report, sizeof report);
  // rfind from position 0 can match only at the start, so this asks whether the report begins with
  // "Blocks: ".
  EXPECT_EQ(std::string(report).rfind("Blocks: ", 0), 0u) << report;
  EXPECT_NE(std::string(report).find(" Total: "), std::string::npos) << report;
}

TEST_F(EditorTools, SplitAtTabGivesTheFirstFieldAndTheRest) {
  char first[8];
  // Only the first tab splits: later ones stay in the rest, which can be split again. A text
  // without a tab gives null for the rest.
  const char* rest = splitAtTab("name\tTXT\t12", first, sizeof first);
  EXPECT_STREQ(first, "name");
  EXPECT_STREQ(rest, "TXT\t12");
  EXPECT_EQ(splitAtTab("lonely", first, sizeof first), nullptr);
  EXPECT_STREQ(first, "lonely");
  // The 8 bytes hold 7 characters and the terminator, so the field ends after "a long ".
  splitAtTab("a long first field\tx", first, sizeof first);
  EXPECT_STREQ(first, "a long ") << "cut to the buffer";
}

TEST_F(EditorTools, NavigationKeysAreTheGreyKeysOrTheKeypadWithoutNumLock) {
  struct SCase {
    int code;
    int numLock;
    bool pressed;
  };
  // Plain 72 is the keypad key, which counts as Up only while Num Lock is off; the extended code
  // counts either way.
  const SCase cases[] = {{kGreyUp, 1, true}, {kGreyUp, 0, true}, {72, 0, true}, {72, 1, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.code);
    CKey::overrideToggles(0, c.numLock);
    clearKeyTables();
    // Extended keys are kept in the upper half of the key table, at 256 plus the low byte of their
    // code.
    gKeyDown[c.code & kExtendedKey ? 256 + (c.code & 0xFF) : c.code] = 1;
    EXPECT_EQ(isNavKeyPressed(72), c.pressed);
    // Asking consumes the press, so a caller must keep the first answer if it needs it twice.
    EXPECT_EQ(isNavKeyPressed(72), false) << "the flags are cleared";
  }
  CKey::overrideToggles(0, 0);
}

}  // namespace
