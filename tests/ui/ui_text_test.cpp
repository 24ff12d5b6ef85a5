// The texts of the base UI and of the 3D-drawn widgets: where each alignment
// puts a text, the drop shadow that the next text alone gets, and the colours
// that buttons and labels choose from their state. The bench's main font
// hands its texts to a recording queue (10 pixels a character), so each
// drawn text is seen with its position and colour; the frame is 32 bits.
#include <gtest/gtest.h>

#include <string>

#include "font_fixture.h"
#include "ui/widgets_3d.h"
#include "ui_fixture.h"

namespace {

constexpr uint32_t rgb(int red, int green, int blue) { return uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue); }

class UiText : public UiBench {
 protected:
  void SetUp() override {
    UiBench::SetUp();
    queue = new RecordingQueue;  // owned by the font
    mainFont.setDelegate(queue);
    mainFont.useDelegate = 1;
  }
  // The texts drawn by `draw`, in order.
  template <typename Draw>
  std::vector<RecordingQueue::Drawn> drawn(Draw draw) {
    queue->drawn.clear();
    draw();
    return queue->drawn;
  }
  static void expectText(const RecordingQueue::Drawn& got, const char* text, int x, int y, uint32_t colour) {
    EXPECT_EQ(got.text, text);
    EXPECT_EQ(got.x, x);
    EXPECT_EQ(got.y, y);
    EXPECT_EQ(got.colour & 0xFFFFFF, colour) << std::hex << got.colour;
  }

  RecordingQueue* queue = nullptr;
};

TEST_F(UiText, EachAlignmentPlacesTheTextAndOnlyTheNextTextHasAShadow) {
  ui->setTextColor(200, 100, 50);
  struct SCase {
    const char* what;
    void (CBaseUI::*draw)(const char*, int, int, float);
    int x;  // where "abcd" (40 pixels) starts when drawn at 100
  };
  const SCase cases[] = {
      {"left", &CBaseUI::drawText, 100},
      {"right: ends at x", &CBaseUI::drawTextRight, 100 - 40 + 1},
      {"centred", &CBaseUI::drawTextCentered, 100 - 20},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RecordingQueue::Drawn> got = drawn([&] { (ui.get()->*c.draw)("abcd", 100, 50, 1.0f); });
    ASSERT_EQ(got.size(), 1u);
    expectText(got[0], "abcd", c.x, 50, rgb(200, 100, 50));

    ui->setTextShadow(1);
    got = drawn([&] { (ui.get()->*c.draw)("abcd", 100, 50, 1.0f); });
    ASSERT_EQ(got.size(), 2u);
    expectText(got[0], "abcd", c.x + 2, 52, rgb(0, 0, 0));  // the shadow first, 2 pixels down and right
    expectText(got[1], "abcd", c.x, 50, rgb(200, 100, 50));

    got = drawn([&] { (ui.get()->*c.draw)("abcd", 100, 50, 1.0f); });
    EXPECT_EQ(got.size(), 1u) << "the shadow is for one text only";
  }
  // An empty text draws nothing, but it was the text the shadow was for:
  // the next one has none.
  ui->setTextShadow(1);
  EXPECT_TRUE(drawn([&] { ui->drawText("", 10, 10, 1.0f); }).empty());
  EXPECT_EQ(drawn([&] { ui->drawText("x", 10, 10, 1.0f); }).size(), 1u);
}

TEST_F(UiText, AButtonsLabelColourFollowsItsState) {
  CTextButton3D focused, other;
  ui->add(&focused);  // the first focusable child: the input focus
  ui->add(&other);
  focused.setLabel("Go");
  focused.setBounds(100, 40, 120, 30);
  other.setLabel("Back");
  other.setBounds(100, 80, 120, 30);
  ASSERT_EQ(getFocusComponent(), &focused);
  // Centred across the button, its top half a font height (10) above the middle.
  const int x = (2 * 100 + 120) / 2 - 20 / 2, y = (2 * 80 + 30 - 10) / 2;

  std::vector<RecordingQueue::Drawn> got = drawn([&] { other.draw(); });
  ASSERT_EQ(got.size(), 1u);
  expectText(got[0], "Back", (2 * 100 + 120) / 2 - 40 / 2, y, rgb(0, 0, 0));

  // The input focus pulses between 70 and 170 with a bluish tint, over a shadow.
  got = drawn([&] { focused.draw(); });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].colour & 0xFFFFFF, rgb(0, 0, 0));
  const uint32_t c = got[1].colour;
  const int level = int(c >> 16 & 255);
  EXPECT_GE(level, 70);
  EXPECT_LE(level, 170);
  EXPECT_EQ(int(c >> 8 & 255), level);
  EXPECT_EQ(int(c & 255), level / 2 + 130);

  // Highlighted: white over a shadow.
  other.highlight = 1;
  got = drawn([&] { other.draw(); });
  ASSERT_EQ(got.size(), 2u);
  expectText(got[1], "Back", (2 * 100 + 120) / 2 - 40 / 2, y, rgb(255, 255, 255));
  other.highlight = 0;

  // Lit (pressed by its key): the text moves one pixel right and down.
  other.press();
  got = drawn([&] { other.draw(); });
  ASSERT_EQ(got.size(), 1u);
  expectText(got[0], "Back", (2 * 100 + 120) / 2 - 40 / 2 + 1, y + 1, rgb(0, 0, 0));
  other.flash = 0.0f;

  // Disabled: grey without a shadow, even with the focus.
  focused.setEnabled(0);
  got = drawn([&] { focused.draw(); });
  ASSERT_EQ(got.size(), 1u);
  expectText(got[0], "Go", x, (2 * 40 + 30 - 10) / 2, rgb(70, 70, 70));

  ui->remove(&other);
  ui->remove(&focused);
}

// The focus pulse is a counter that the frame time feeds once a frame: over
// nine hours of 1/4 s frames it passes 2^31 and goes on pulsing. Each frame
// moves it a quarter of the 512-step cycle, so the level repeats every four
// frames and two frames apart the two folded steps add up to 256.
TEST_F(UiText, TheFocusPulseKeepsPulsingAfterNineHours) {
  CTextButton3D focused;
  ui->add(&focused);
  focused.setLabel("Go");
  focused.setBounds(10, 10, 20, 12);
  ASSERT_EQ(getFocusComponent(), &focused);
  const auto level = [&] {
    queue->drawn.clear();
    focused.draw();
    EXPECT_EQ(queue->drawn.size(), 2u);
    return queue->drawn.empty() ? -1 : int(queue->drawn.back().colour >> 16 & 255);
  };
  gFrameTime = 0x4000;
  const int frames = int((1u << 31) / 0x4000u) + 8;
  int last[4] = {-1, -1, -1, -1};
  for (int i = 0; i < frames; ++i) {
    ++gFrameNumber;
    const int l = level();
    ASSERT_GE(l, 70) << "frame " << i;
    ASSERT_LE(l, 170) << "frame " << i;
    if (i >= 4) {
      ASSERT_EQ(l, last[i % 4]) << "frame " << i;
    }
    last[i % 4] = l;
  }
  // Folded steps f and 256 - f show as levels f x 100 / 255 + 70 each,
  // rounded down: together 239 or 240.
  EXPECT_GE(last[0] + last[2], 239);
  EXPECT_LE(last[0] + last[2], 240);
  gFrameTime = 0;
  ui->remove(&focused);
}

TEST_F(UiText, ALabelLightsUpWhileItsComponentHasTheFocus) {
  CTextButton3D first, second;
  CComponentLabel3D label;
  ui->add(&first);
  ui->add(&second);
  ui->add(&label);
  label.setText("Name");
  label.setBounds(30, 60, 80, 20);
  label.setTarget(&second);
  EXPECT_EQ(label.focusable, 0);

  std::vector<RecordingQueue::Drawn> got = drawn([&] { label.draw(); });
  ASSERT_EQ(got.size(), 1u);
  expectText(got[0], "Name", 30, 60, rgb(180, 180, 180));

  second.requestFocus();
  got = drawn([&] { label.draw(); });
  ASSERT_EQ(got.size(), 2u);
  expectText(got[0], "Name", 32, 62, rgb(0, 0, 0));
  expectText(got[1], "Name", 30, 60, rgb(255, 255, 255));

  ui->remove(&label);
  ui->remove(&second);
  ui->remove(&first);
}

// A multi-line field shows the rows from the first visible line to the last,
// one font height apart; a new field scrolled to its cursor's line therefore
// shows that line on its bottom row, the rows above it empty until the text
// grows into them.
TEST_F(UiText, AMultiLineFieldShowsItsCursorsLineOnItsBottomRowUntilTheTextFillsIt) {
  const int h = CBaseUI::fontHeight(&mainFont);
  ASSERT_GT(h, 0);
  CTextField3D field;
  ui->add(&field);
  field.setBounds(20, 40, 400, 3 * h);
  field.setLineCount(3);
  field.setText("abc");
  field.cursor = 0;
  field.anchor = 0;
  std::vector<RecordingQueue::Drawn> got = drawn([&] { field.draw(); });
  EXPECT_EQ(field.firstVisible, 0 - 3 + 1);
  EXPECT_EQ(field.lastVisible, 0);
  const RecordingQueue::Drawn* line = queue->coloured("abc");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->x, 20);
  EXPECT_EQ(line->y, 40 + 2 * h) << "the cursor's line 0 on the third row";
  EXPECT_EQ(got.size(), 1u) << "no line stands before the first";
  ui->remove(&field);
}

}  // namespace
