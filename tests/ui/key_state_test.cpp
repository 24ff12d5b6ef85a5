/*
 * Feeds key messages straight into the window procedure and checks what the object behind gKey
 * then reports. A key-down makes its code read as down, a key-up leaves it readable until the next
 * pumpMessages, and wasPressed takes the press away at once. Because the tests call windowProc
 * themselves, pumpMessages serves here as the boundary between frames. Tables and scan code mask
 * are global state, so the fixture clears the tables and sets the mask around each test.
 */
#include "ui/key_state.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "platform/platform.h"

namespace {

constexpr intptr_t kExtended = intptr_t(1) << 24;

// Key messages as the window procedure receives them: the scan code in bits
// 16..23, the extended-key bit 24.
intptr_t keyParameter(int scanCode, bool extended) { return (intptr_t(scanCode) << 16) | (extended ? kExtended : 0); }

class KeyTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::startWindowSystem());
    // The window is made once and kept: no test destroys it, so later tests in the same process
    // find gMainWindow set and reuse it.
    if (!gMainWindow) createGameWindow();
    ASSERT_NE(gMainWindow, nullptr);
    gAppActive = 1;
    gPauseWhenInactive = 0;
    clearKeyTables();
    // Mask 1 keeps extended codes apart from plain ones; a test that wants them folded switches
    // the mask itself.
    CKey::setKeyMask(1);
  }
  void TearDown() override {
    clearKeyTables();
    CKey::setKeyMask(0);
  }
  static void down(int scan, bool extended = false) {
    windowProc(gMainWindow, plat::kMsgKeyDown, 0, keyParameter(scan, extended));
  }
  static void up(int scan, bool extended = false) {
    windowProc(gMainWindow, plat::kMsgKeyUp, 0, keyParameter(scan, extended));
  }
};

TEST_F(KeyTable, APressReleasedBetweenFramesReadsDownForOneFrame) {
  // Both messages arrive within one message pump.
  down(0x1E);
  up(0x1E);
  EXPECT_EQ(gKey->isDown(0x1E), 1) << "the frame after the pump still sees the press";
  EXPECT_EQ(gKey->isDown(0x1E), 1) << "reading does not consume";
  pumpMessages();
  EXPECT_EQ(gKey->isDown(0x1E), 0) << "the next pump clears the released key";

  // A held key stays down across pumps until its release.
  down(0x30);
  pumpMessages();
  pumpMessages();
  EXPECT_EQ(gKey->isDown(0x30), 1);
  up(0x30);
  EXPECT_EQ(gKey->isDown(0x30), 1);
  pumpMessages();
  EXPECT_EQ(gKey->isDown(0x30), 0);
}

TEST_F(KeyTable, WasPressedConsumesThePressUntilTheNextKeyDown) {
  down(0x39);
  EXPECT_EQ(gKey->wasPressed(0x39), 1);
  EXPECT_EQ(gKey->wasPressed(0x39), 0);
  EXPECT_EQ(gKey->isDown(0x39), 0) << "consumed although still held";
  pumpMessages();
  EXPECT_EQ(gKey->isDown(0x39), 0) << "nothing sets it again but a key-down";
  down(0x39);
  EXPECT_EQ(gKey->wasPressed(0x39), 1);
}

TEST_F(KeyTable, TheKeyMaskFoldsOrKeepsTheExtendedKeys) {
  struct Case {
    int on;
    bool extended;
    int code;
    const char* why;
  } cases[] = {
      {0, true, 0x4D, "Right arrow folds onto keypad 6 under 0x7F"},
      {0, false, 0x4D, "keypad 6 under 0x7F"},
      {1, true, 0x14D, "Right arrow keeps its extended code under 0x1FF"},
      {1, false, 0x4D, "keypad 6 under 0x1FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    clearKeyTables();
    CKey::setKeyMask(c.on);
    EXPECT_EQ(gScanCodeMask, c.on ? 0x1FF : 0x7F);
    down(0x4D, c.extended);
    EXPECT_EQ(gKey->isDown(c.code), 1);
    // Flipping bit 0x100 gives the other variant of the same key, 0x4D against 0x14D, so the press
    // must land on exactly one of the two codes.
    EXPECT_EQ(gKey->isDown(c.code ^ 0x100), 0);
  }
}

TEST_F(KeyTable, NoKeyboardMessageReachesTheButtonOnlyCodes) {
  CKey::setKeyMask(1);
  // All 256 scan codes are sent plain and extended. Under 0x1FF they land on 0x00..0xFF and
  // 0x100..0x1FF, so the highest code a message can produce is one below 0x200, where the next
  // loop starts.
  for (int scan = 0; scan < 256; ++scan) {
    down(scan, false);
    down(scan, true);
  }
  for (int code = 0x200; code < 600; ++code) ASSERT_EQ(gKey->isDown(code), 0) << code;
  gKey->press(0x219);
  EXPECT_EQ(gKey->isDown(0x219), 1) << "only press (the controller mapping) sets them";
  gKey->release(0x219);
  EXPECT_EQ(gKey->isDown(0x219), 0);
}

TEST_F(KeyTable, ModifiersReadEitherSide) {
  struct Case {
    int code;
    int (CKey::*test)();
  } cases[] = {
      {0x1D, &CKey::isCtrlDown}, {0x11D, &CKey::isCtrlDown}, {0x2A, &CKey::isShiftDown},
      {0x36, &CKey::isShiftDown}, {0x38, &CKey::isAltDown},  {0x138, &CKey::isAltDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Without this the key pressed by the previous case would still count, and the check for 0
    // before the press would fail.
    clearKeyTables();
    EXPECT_EQ((gKey->*c.test)(), 0);
    gKey->press(c.code);
    EXPECT_EQ((gKey->*c.test)(), 1);
  }
}

// The key object reaches its readers through three virtual operations; it
// has no virtual destructor (the one object is never deleted through gKey).
TEST_F(KeyTable, TheKeyObjectHasThreeVirtualOperationsAndNoVirtualDestructor) {
  EXPECT_FALSE(std::has_virtual_destructor_v<CKey>);
  struct Fixed : CKey {
    int isDown(int code) override { return code + 1; }
    int wasPressed(int code) override { return code + 2; }
    void flushTyped() override { ++flushes; }
    int flushes = 0;
  } fixed;
  CKey* const saved = gKey;
  // Calls through the base pointer must reach the overrides: 0x39 comes back as 0x3A from isDown
  // and as 0x3B from wasPressed. The checks in between are non-fatal, so the line that restores
  // gKey runs even when one fails, and gKey does not keep pointing at this local object.
  gKey = &fixed;
  EXPECT_EQ(gKey->isDown(0x39), 0x3A);
  EXPECT_EQ(gKey->wasPressed(0x39), 0x3B);
  gKey->flushTyped();
  gKey = saved;
  EXPECT_EQ(fixed.flushes, 1);
}

TEST_F(KeyTable, FlushTypedEmptiesTheTypedCharacters) {
  windowProc(gMainWindow, plat::kMsgChar, 'q', 0);
  ASSERT_TRUE(isTypedKeyWaiting());
  gKey->flushTyped();
  EXPECT_FALSE(isTypedKeyWaiting());
}

}  // namespace
