/*
 * Tests the typed-character ring, the key name table and the flush that clears all input. The
 * input state is global and outlives each test, so tests empty it or set what they need first.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/system/clock.h"
#include "foundation/system/input_state.h"

namespace {

TEST(TypedKeys, RingKeepsTheLast19Characters) {
  clearTypedKeys();
  for (int i = 0; i < 25; ++i) pushTypedKey('a' + i);
  std::string got;
  while (isTypedKeyWaiting()) got += char(takeTypedKey());
  // Of the 25 characters a to y, the first six are overwritten, and the remaining 19 come out
  // oldest first.
  EXPECT_EQ(got, "ghijklmnopqrstuvwxy");
}

TEST(TypedKeys, TakeFromEmptyRingGivesZero) {
  clearTypedKeys();
  EXPECT_FALSE(isTypedKeyWaiting());
  EXPECT_EQ(takeTypedKey(), 0);
  pushTypedKey(200);
  EXPECT_EQ(takeTypedKey(), 200);  // characters above 127 come back unsigned
}

TEST(KeyNames, BuiltInTable) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {
      {1, "Esc"},       {2, "1"},           {13, "="},         {16, "Q"},
      {27, "]"},        {30, "A"},          {41, "`"},         {44, "Z"},
      {53, "/"},        {59, "F1"},         {68, "F10"},       {87, "F11"},
      {284, "NumPadEnter"}, {285, "RightCtrl"}, {312, "RightAlt"}, {339, "Del"},
      {512, "Left Mouse Button"}, {513, "Right Mouse Button"}, {43, "(invalid key)"},
      {524, "(invalid key)"}, {599, "(invalid key)"}, {-1, "(invalid key)"},
  };
  // Codes in gaps of the table and outside its range, -1 included, give a fixed text rather than
  // null.
  for (const Case& c : cases) EXPECT_STREQ(builtInKeyName(c.code), c.name) << c.code;
}

TEST(KeyNames, MouseCodesNeverAskTheSystem) {
  EXPECT_STREQ(getKeyName(512), "Left Mouse Button");
  EXPECT_STREQ(getKeyName(524), "(invalid key)");
  // Only required to be non-empty, as the exact text is not fixed here.
  EXPECT_STRNE(getKeyName(30), "");
}

TEST(InputState, FlushDoesNotWaitForAHeldClock) {
  // A held clock never reaches the next tick: the flush must not wait for it.
  holdTicks(true);
  pushTypedKey('a');
  flushKeyboard();
  EXPECT_FALSE(isTypedKeyWaiting());
  // The hold is global too, so it is released for the tests that follow.
  holdTicks(false);
}

TEST(InputState, FlushEmptiesKeysMouseAndTypedCharacters) {
  pushTypedKey('a');
  gKeyDown[30] = 1;
  gKeyReleased[30] = 1;
  gMouseButtons = 3;
  flushKeyboard();
  EXPECT_FALSE(isTypedKeyWaiting());
  EXPECT_EQ(gKeyDown[30], 0);
  EXPECT_EQ(gKeyReleased[30], 0);
  EXPECT_EQ(gMouseButtons, 0);
}

}  // namespace
