#include "race/game_message.h"

#include <gtest/gtest.h>

#include <string>

#include "race/race_loop.h"
#include "render/screen.h"
#include "ui/bit_font.h"
#include "ui/font_fixture.h"

namespace {

using ::testing::ExitedWithCode;

// The list is shared module state: every test starts and ends with it empty,
// no menu open and no display font.
class GameMessages : public ::testing::Test {
 protected:
  GameMessages() { reset(); }
  ~GameMessages() override { reset(); }
  static void reset() {
    gGameMessages.clear();
    gGameMessages.setDisplay(0, 0, nullptr, 0);
    gInGameMenuMode = 0;
  }
  static std::string text(int i) { return gGameMessages.getMessage(i)->text; }
};

TEST_F(GameMessages, TheFiveHundredAndFirstDropsTheOldest) {
  for (int i = 0; i <= kMaxGameMessages; ++i) gGameMessages.addMessage(1, std::to_string(i).c_str(), nullptr);
  EXPECT_EQ(gGameMessages.getCount(), 500);
  EXPECT_EQ(text(0), "1");
  EXPECT_EQ(text(499), "500");
}

TEST_F(GameMessages, PostedTextAndSender) {
  const std::string long300(300, 'x');
  struct Case {
    const char* text;
    const char* sender;
    std::string expected;
  } cases[] = {
      {"hello", "Bob", "Bob> hello"},
      {"hello", "", "hello"},          // an empty sender gives the plain text
      {"hello", nullptr, "hello"},
      {nullptr, "Bob", "Bob> "},       // an absent text counts as empty
      {nullptr, nullptr, ""},
      {long300.c_str(), nullptr, std::string(255, 'x')},
      {long300.c_str(), "Bob", "Bob> " + std::string(250, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.substr(0, 20));
    gGameMessages.clear();
    EXPECT_EQ(gGameMessages.addMessage(8, c.text, c.sender), 1);
    ASSERT_EQ(gGameMessages.getCount(), 1);
    EXPECT_EQ(text(0), c.expected);
    EXPECT_EQ(gGameMessages.getMessage(0)->age, 0.0f);
  }
}

TEST_F(GameMessages, ColourFollowsTheType) {
  struct Case {
    uint32_t type;
    int r, g, b;
  } cases[] = {
      {1, 180, 180, 180},  {2, 170, 70, 50},   {4, 220, 220, 220},  {8, 45, 145, 62},
      {16, 30, 180, 180},  {32, 30, 180, 180}, {64, 180, 180, 30},  {128, 180, 180, 180},
      {256, 180, 180, 180}, {512, 30, 180, 180}, {1024, 30, 180, 180}, {2048, 50, 200, 50},
      {4096, 50, 200, 50}, {8192, 50, 200, 50}, {3, 180, 180, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    gGameMessages.addMessage(c.type, "x", nullptr);
    const SGameMessage* m = gGameMessages.getMessage(gGameMessages.getCount() - 1);
    EXPECT_EQ(m->type, c.type);
    EXPECT_EQ(m->red, c.r);
    EXPECT_EQ(m->green, c.g);
    EXPECT_EQ(m->blue, c.b);
  }
}

TEST_F(GameMessages, DeletingMovesTheLaterOnesDown) {
  for (const char* t : {"a", "b", "c"}) gGameMessages.addMessage(1, t, nullptr);
  gGameMessages.deleteMessage(1);
  ASSERT_EQ(gGameMessages.getCount(), 2);
  EXPECT_EQ(text(0), "a");
  EXPECT_EQ(text(1), "c");
}

TEST_F(GameMessages, TheRaceMaskHidesChatRoomLines) {
  gGameMessages.setDisplay(600, kRaceMessageMask, nullptr, 0);
  const uint32_t types[] = {1, 4, 256, 8, 16, 32, 64, 2, 2048};
  for (uint32_t type : types) gGameMessages.addMessage(type, std::to_string(type).c_str(), nullptr);
  EXPECT_EQ(gGameMessages.getCount(), 9);  // stored, every one
  const std::string shown[] = {"1", "256", "64", "2", "2048"};
  ASSERT_EQ(gGameMessages.getFilteredCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(gGameMessages.getFilteredMessage(i)->text, shown[i]);
  // A new post is listed at once.
  gGameMessages.addMessage(128, "new", nullptr);
  ASSERT_EQ(gGameMessages.getFilteredCount(), 6);
  EXPECT_STREQ(gGameMessages.getFilteredMessage(5)->text, "new");
}

TEST_F(GameMessages, FadeByTypeAndAge) {
  struct Case {
    uint32_t type;
    float age, opacity;
  } cases[] = {
      {256, 0.0f, 1.0f}, {256, 1.0f, 1.0f}, {256, 2.5f, 0.5f}, {256, 4.0f, 0.0f}, {256, 6.0f, -2.0f / 3.0f},
      {1, 0.0f, 1.0f},   {1, 5.0f, 1.0f},   {1, 6.0f, 0.5f},   {1, 7.0f, 0.0f},   {64, 6.5f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " at " << c.age);
    SGameMessage m{};
    m.type = c.type;
    m.age = c.age;
    EXPECT_NEAR(messageOpacity(m), c.opacity, 1e-6f);
  }
}

TEST_F(GameMessages, MessagesAgeOnlyWhileNoMenuIsOpen) {
  gGameMessages.addMessage(1, "a", nullptr);
  struct Case {
    int menu;
    float expectedAge;
  } cases[] = {{0, 0.5f}, {1, 0.0f}, {6, 0.0f}, {2, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    gGameMessages.getMessage(0)->age = 0.0f;
    gInGameMenuMode = c.menu;
    gGameMessages.update(0.25f);
    gGameMessages.ageMessages(0.25f);
    EXPECT_FLOAT_EQ(gGameMessages.getMessage(0)->age, c.expectedAge);
  }
}

// ---------------------------------------------------------------- wrapping

// A font with metrics only: every character 5 pixels wide with 1 between,
// so n characters are 6 n - 1 pixels wide.
class WrappedMessages : public GameMessages {
 protected:
  WrappedMessages() {
    for (int c = 1; c < 256; ++c) font.charWidth[c] = 5;
    font.height = 10;
    font.charSpacing = 1;
  }
  static int widthOf(int characters) { return 6 * characters - 1; }

  std::vector<std::string> wrap(const std::string& text, int width, int indent = 0) {
    gGameMessages.setDisplay(width, kRaceMessageMask, &font, indent);
    gGameMessages.addMessage(1, text.c_str(), nullptr);
    SGameMessage* m = gGameMessages.getMessage(gGameMessages.getCount() - 1);
    const char* lines[kMaxMessageLines];
    const int n = gGameMessages.wrapMessage(m, lines);
    EXPECT_EQ(m->lineCount, n);
    return std::vector<std::string>(lines, lines + n);
  }

  CBitFont font;
};

TEST_F(WrappedMessages, LinesBreakAtNewlinesAndSpaces) {
  ASSERT_EQ(font.getTextWidth("abcde"), widthOf(5));
  using Lines = std::vector<std::string>;
  EXPECT_EQ(wrap("first\nsecond part", widthOf(40)), (Lines{"first", "second part"}));
  EXPECT_EQ(wrap("the quick brown fox", widthOf(10)), (Lines{"the quick", "brown fox"}));
  EXPECT_EQ(wrap("  padded  ", widthOf(40)), (Lines{"padded"}));
  EXPECT_EQ(wrap("abcdefghijkl", widthOf(5)), (Lines{"abcde", "fghij", "kl"}));  // no space: inside the word
  // Continuation lines are narrower by the indent.
  EXPECT_EQ(wrap("aaaa bbbb cccc", widthOf(9), widthOf(5) + 1), (Lines{"aaaa bbbb", "cccc"}));
  EXPECT_EQ(wrap("aaaa bbbb cccc", widthOf(9), 0), (Lines{"aaaa bbbb", "cccc"}));
  EXPECT_EQ(wrap("aaaa bbbb cc dd", widthOf(9), widthOf(5) + 1), (Lines{"aaaa bbbb", "cc", "dd"}));
}

TEST_F(WrappedMessages, AtMostTenLinesAndAlwaysOne) {
  std::string many;
  for (int i = 0; i < 15; ++i) many += "line\n";
  EXPECT_EQ(wrap(many, widthOf(40)).size(), 10u);
  const auto empty = wrap("", widthOf(40));
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0], "");
  // Without a font a message is one empty line.
  gGameMessages.setDisplay(100, kRaceMessageMask, nullptr, 0);
  const char* lines[kMaxMessageLines];
  EXPECT_EQ(gGameMessages.wrapMessage(gGameMessages.getMessage(0), lines), 1);
  EXPECT_STREQ(lines[0], "");
  // A width too narrow for one character still moves through the text.
  EXPECT_EQ(wrap("abc", 2), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(WrappedMessages, FilteringWrapsEveryListedMessage) {
  gGameMessages.setDisplay(widthOf(5), kRaceMessageMask, &font, 0);
  gGameMessages.addMessage(1, "abcde fghij klmno", nullptr);
  gGameMessages.addMessage(4, "abcde fghij", nullptr);
  ASSERT_EQ(gGameMessages.getFilteredCount(), 1);
  EXPECT_EQ(gGameMessages.getMessage(0)->lineCount, 3);
  EXPECT_EQ(gGameMessages.getMessage(1)->lineCount, 0);  // not shown, not wrapped
}

// ---------------------------------------------------------------- drawing

// A font whose tallest glyph is 13 rows while its H is 10 rows high, drawing
// through a queue that records where each text goes.
class DrawnMessages : public GameMessages {
 protected:
  DrawnMessages() {
    queue = new RecordingQueue;  // owned by the font
    font.setDelegate(queue);
    font.useDelegate = 1;
    font.height = 13;
    font.charHeight[uint8_t('H')] = 10;
    font.charHeight[uint8_t('h')] = 12;
    keptWidth = gScreenWidth;
    keptHeight = gScreenHeight;
    keptBpp = gScreenBpp;
    gScreenBpp = 32;  // the recorded colours are true colours
  }
  ~DrawnMessages() override {
    gScreenWidth = keptWidth;
    gScreenHeight = keptHeight;
    gScreenBpp = keptBpp;
  }
  // The row the message colour's copy of a text was drawn at; -1 when none was.
  int rowOf(const char* text) const {
    const RecordingQueue::Drawn* d = queue->coloured(text);
    return d ? d->y : -1;
  }
  CBitFont font;
  RecordingQueue* queue = nullptr;
  int keptWidth = 0, keptHeight = 0, keptBpp = 0;
};

// The newest message's last line sits on the start line; every line above
// it, of the same message or an older one, one line height of the font (its
// tallest glyph) higher.
TEST_F(DrawnMessages, EachLineStandsOneLineHeightAboveTheNext) {
  const struct {
    int width, height;
    int start;  // the start line
  } screens[] = {
      {640, 480, 480 / 2 - 16},
      {400, 300, 300 - 6 * 12},  // narrower than 600: six heights of h above the bottom
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.width);
    gScreenWidth = screen.width;
    gScreenHeight = screen.height;
    gGameMessages.clear();
    gGameMessages.setDisplay(screen.width - 40, kRaceMessageMask, &font, 0);
    gGameMessages.addMessage(1, "one\ntwo", nullptr);
    gGameMessages.addMessage(1, "three", nullptr);
    queue->drawn.clear();
    gGameMessages.draw();
    EXPECT_EQ(rowOf("three"), screen.start);
    EXPECT_EQ(rowOf("two"), screen.start - 13);
    EXPECT_EQ(rowOf("one"), screen.start - 26);
  }
}

// ---------------------------------------------------------------- bad indexes

TEST_F(GameMessages, BadIndexesAreFatal) {
  gGameMessages.addMessage(1, "a", nullptr);
  gGameMessages.addMessage(4, "b", nullptr);
  gGameMessages.setDisplay(100, kRaceMessageMask, nullptr, 0);
  EXPECT_EXIT(gGameMessages.getMessage(-1), ExitedWithCode(1), "CGameMessage::getMessage - invalid index");
  EXPECT_EXIT(gGameMessages.getMessage(2), ExitedWithCode(1), "CGameMessage::getMessage - invalid index");
  EXPECT_EXIT(gGameMessages.deleteMessage(2), ExitedWithCode(1), "CGameMessage::deleteMessage - invalid index");
  EXPECT_EXIT(gGameMessages.deleteMessage(-1), ExitedWithCode(1), "CGameMessage::deleteMessage - invalid index");
  // Only one of the two is shown, so filtered index 1 is outside.
  EXPECT_EXIT(gGameMessages.getFilteredMessage(1), ExitedWithCode(1), "CGameMessage::getMessage - invalid index");
}

}  // namespace
