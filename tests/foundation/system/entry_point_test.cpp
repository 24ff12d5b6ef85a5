/*
 * Exercises command line splitting, the window procedure with its input tables, and thin wrappers
 * for mutexes, threads and names. Messages reach windowProc either by a direct call or by being
 * posted and then fetched by pumpMessages. A key release is only noted at first; the next pump
 * applies it before it handles new messages. The window, key tables, hooks and activity flag are
 * global, so the fixture resets them before each test, and tests that end in a quit request run in
 * a child process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"

namespace {

std::vector<std::string> split(const char* text) {
  char buf[256];
  std::strncpy(buf, text, sizeof buf - 1);
  // strncpy writes no terminator when the text fills the buffer.
  buf[255] = 0;
  char* argv[128];
  int argc = splitCommandLine(buf, argv, 128);
  // Copies the arguments into strings, because buf and argv end with this function.
  return std::vector<std::string>(argv, argv + argc);
}

TEST(CommandLine, SplitsAtSpacesAndControlBytesWithoutQuoting) {
  // Quote marks are ordinary characters, so a quoted path with a space still splits in two. In the
  // tab case the literal is broken after \x01 because the c of ctl is a hex digit and would
  // otherwise join the escape.
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"dunecrest.exe  -server", {"dunecrest.exe", "-server"}},
      {"C:\\Program Files\\dc.exe -client 1.2.3.4", {"C:\\Program", "Files\\dc.exe", "-client", "1.2.3.4"}},
      {"  lead\ttab\x01" "ctl  ", {"lead", "tab", "ctl"}},
      {"\"quoted arg\"", {"\"quoted", "arg\""}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.line), c.args) << c.line;
}

TEST(CommandLine, StopsAtTheTableSize) {
  char buf[] = "a b c d e";
  char* argv[3];
  // The table is full after c, so d and e are dropped and the count stays within the table.
  EXPECT_EQ(splitCommandLine(buf, argv, 3), 3);
  EXPECT_STREQ(argv[2], "c");
}

// Key messages as the window system delivers them: scan code in bits 16-23,
// extended flag in bit 24.
intptr_t keyParam(int scan, bool extended = false) {
  // Bit 0 is a repeat count of 1. Scan code 30 (0x1E) gives 0x001E0001, and the extended flag
  // makes it 0x011E0001.
  return intptr_t(1 | (scan << 16) | (extended ? 1 << 24 : 0));
}

class WindowProc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::startWindowSystem());
    // The window is created once per process and reused by later tests.
    if (!gMainWindow) createGameWindow();
    clearKeyTables();
    clearTypedKeys();
    clearWindowsMessageHooks();
    gScanCodeMask = 0x7F;
    // Neither active nor inactive, so the first activation message counts as a change.
    gAppActive = -1;
    // Drain whatever the window system queued at creation.
    pumpMessages();
    // The drained messages may have touched the tables again.
    clearKeyTables();
  }
};

TEST_F(WindowProc, KeyPressedAndReleasedBetweenPumpsStaysDownUntilTheNextPump) {
  windowProc(gMainWindow, plat::kMsgKeyDown, 0, keyParam(30));
  windowProc(gMainWindow, plat::kMsgKeyUp, 0, keyParam(30));
  // The release is noted but the key still reads as down, so a tap shorter than one frame is not
  // missed by code that looks only at gKeyDown.
  EXPECT_EQ(gKeyDown[30], 1);
  EXPECT_EQ(gKeyReleased[30], 1);
  pumpMessages();
  EXPECT_EQ(gKeyDown[30], 0);
  EXPECT_EQ(gKeyReleased[30], 0);
}

TEST_F(WindowProc, PostedKeyMessagesReachTheTablesThroughThePump) {
  plat::postMessage(gMainWindow, plat::kMsgKeyDown, 0, keyParam(57));
  pumpMessages();
  EXPECT_EQ(gKeyDown[57], 1);
  plat::postMessage(gMainWindow, plat::kMsgKeyUp, 0, keyParam(57));
  pumpMessages();  // released during this pump: still seen as down
  // The pump applied old releases before it fetched this one, so the key stays down for one more
  // round.
  EXPECT_EQ(gKeyDown[57], 1);
  pumpMessages();
  EXPECT_EQ(gKeyDown[57], 0);
}

TEST_F(WindowProc, ReleasingEitherShiftReleasesBoth) {
  // 42 and 54 are the left and right Shift. Releasing one marks both as released, so neither can
  // stay stuck down.
  for (int released : {42, 54}) {
    clearKeyTables();
    windowProc(gMainWindow, plat::kMsgKeyDown, 0, keyParam(42));
    windowProc(gMainWindow, plat::kMsgKeyDown, 0, keyParam(54));
    windowProc(gMainWindow, plat::kMsgKeyUp, 0, keyParam(released));
    EXPECT_EQ(gKeyReleased[42], 1) << released;
    EXPECT_EQ(gKeyReleased[54], 1) << released;
    pumpMessages();
    EXPECT_EQ(gKeyDown[42], 0) << released;
    EXPECT_EQ(gKeyDown[54], 0) << released;
  }
}

TEST_F(WindowProc, ScanCodeMaskFoldsOrKeepsExtendedKeys) {
  // An extended key is 0x100 plus its scan code: 0x11D, or 285. Mask 0x7F cuts that to 29, the
  // left Ctrl's entry, while 0x1FF keeps the two keys apart.
  gScanCodeMask = 0x7F;
  windowProc(gMainWindow, plat::kMsgKeyDown, 0, keyParam(0x1D, true));  // right Ctrl
  EXPECT_EQ(gKeyDown[29], 1);
  EXPECT_EQ(gKeyDown[285], 0);
  clearKeyTables();
  gScanCodeMask = 0x1FF;
  windowProc(gMainWindow, plat::kMsgKeyDown, 0, keyParam(0x1D, true));
  EXPECT_EQ(gKeyDown[285], 1);
  EXPECT_EQ(gKeyDown[29], 0);
  gScanCodeMask = 0x7F;
  clearKeyTables();
  // Index 340 is more than mask 0x7F can produce, so this scan code must be remapped apart from
  // the masking.
  windowProc(gMainWindow, plat::kMsgKeyDown, 0, keyParam(93));
  EXPECT_EQ(gKeyDown[340], 1);
}

TEST_F(WindowProc, AltF4NeverClosesTheWindow) {
  // 62 is F4, and bit 29 says that Alt is held.
  intptr_t altF4 = keyParam(62) | (intptr_t(1) << 29);
  EXPECT_EQ(windowProc(gMainWindow, plat::kMsgSysKeyDown, 0, altF4), 0);
  // A close request raised by the key would only take effect in the pump, so the flag is checked
  // after it.
  pumpMessages();
  EXPECT_EQ(gQuitRequested, 0);
}

TEST_F(WindowProc, MouseMessagesSetPositionButtonsAndKeyCodes) {
  // The low 16 bits hold x, the next 16 hold y.
  intptr_t at = intptr_t((20 << 16) | 10);
  windowProc(gMainWindow, plat::kMsgRButtonDown, 0, at);
  EXPECT_EQ(gMouseX, 10);
  EXPECT_EQ(gMouseY, 20);
  EXPECT_EQ(gMouseButtons, 2);
  EXPECT_EQ(gKeyDown[kKeyMouseRight], 1);
  windowProc(gMainWindow, plat::kMsgRButtonUp, 0, at);
  EXPECT_EQ(gMouseButtons, 0);
  // The button mask drops at once, while the key table follows the same delayed release as the
  // keyboard.
  EXPECT_EQ(gKeyReleased[kKeyMouseRight], 1);
}

TEST_F(WindowProc, CharactersGoToTheRingAndSystemCommandsAreSwallowed) {
  windowProc(gMainWindow, plat::kMsgChar, 'q', 0);
  windowProc(gMainWindow, plat::kMsgChar, 0x100, 0);  // low byte zero: ignored
  ASSERT_TRUE(isTypedKeyWaiting());
  EXPECT_EQ(takeTypedKey(), 'q');
  // Only one of the two messages left a character, so taking q empties the ring.
  EXPECT_FALSE(isTypedKeyWaiting());
  EXPECT_EQ(windowProc(gMainWindow, plat::kMsgSysCommand, 0xF140, 0), 0);
  EXPECT_EQ(windowProc(gMainWindow, plat::kMsgSetCursor, 0, 0), 1);
}

// The window system's activation messages are what set the activity flag the
// input routing and the screen read (their tests set the flag directly).
int gRestores = 0, gMinimizes = 0;

TEST_F(WindowProc, ActivationMessagesSetTheActivityFlagAndTheVideoState) {
  const SDisplayHooks kept = displayHooks();
  SDisplayHooks hooks;
  hooks.restore = [] { ++gRestores; };
  hooks.minimize = [] { ++gMinimizes; };
  setDisplayHooks(hooks);
  holdTicks(true);  // the keyboard flush does not wait for the next tick
  gRestores = gMinimizes = 0;
  // The steps build on each other and the counts are running totals. Only a change of state calls
  // a hook, and only going from inactive to active clears the keyboard; the first activation
  // starts from -1 and keeps it.
  struct Step {
    const char* what;
    uintptr_t active;
    int flag, restores, minimizes;
    bool keysFlushed;
  } steps[] = {
      {"first activation: from unknown, the keys stay", 1, 1, 1, 0, false},
      {"again active: nothing changes", 1, 1, 1, 0, false},
      {"deactivated", 0, 0, 1, 1, false},
      {"again inactive: nothing changes", 0, 0, 1, 1, false},
      {"reactivated: the keyboard is cleared", 1, 1, 2, 1, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // A held key and a waiting character are set up before each message, so that a flush, or its
    // absence, shows.
    windowProc(gMainWindow, plat::kMsgKeyDown, 0, keyParam(30));
    windowProc(gMainWindow, plat::kMsgChar, 'a', 0);
    windowProc(gMainWindow, plat::kMsgActivateApp, s.active, 0);
    EXPECT_EQ(gAppActive, s.flag);
    EXPECT_EQ(gRestores, s.restores);
    EXPECT_EQ(gMinimizes, s.minimizes);
    EXPECT_EQ(gKeyDown[30], s.keysFlushed ? 0 : 1);
    EXPECT_EQ(isTypedKeyWaiting(), !s.keysFlushed);
    clearKeyTables();
    clearTypedKeys();
  }
  holdTicks(false);
  setDisplayHooks(kept);
  gAppActive = -1;
}

int gHookCalls = 0;
int consumingHook(plat::WindowHandle, uint32_t message, uintptr_t, intptr_t) {
  ++gHookCalls;
  // Nonzero ends the handling of the message: the character never reaches the ring, while the key
  // message passes on to the tables.
  return message == plat::kMsgChar;
}

TEST_F(WindowProc, HooksSeeMessagesFirstAndMayConsumeThem) {
  gHookCalls = 0;
  addWindowsMessageHook(consumingHook);
  windowProc(gMainWindow, plat::kMsgChar, 'z', 0);
  EXPECT_FALSE(isTypedKeyWaiting());
  windowProc(gMainWindow, plat::kMsgKeyDown, 0, keyParam(31));
  EXPECT_EQ(gKeyDown[31], 1);
  EXPECT_EQ(gHookCalls, 2);
  clearWindowsMessageHooks();
}

int noHook(plat::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST(WindowHooksDeathTest, AFourthHookIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  clearWindowsMessageHooks();
  // Three hooks fill the table. The fourth is added only in the child, so this process just has
  // its three to clear.
  for (int i = 0; i < 3; ++i) addWindowsMessageHook(noHook);
  EXPECT_EXIT(addWindowsMessageHook(noHook), ::testing::ExitedWithCode(1), "addWindowsMessageHook - too many!");
  clearWindowsMessageHooks();
}

TEST(Wrappers, MutexWaitsAndNullHandles) {
  EXPECT_FALSE(lockMutex(nullptr));
  EXPECT_FALSE(lockMutexTimeout(nullptr, 1.0));
  EXPECT_FALSE(unlockMutex(nullptr));
  closeSystemHandle(nullptr);
  void* m = createMutex();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(lockMutexTimeout(m, 0.0005));  // cut to 0 ms, still obtained when free
  EXPECT_TRUE(unlockMutex(m));
  closeSystemHandle(m);
}

// Takes the mutex before raising the flag, so whoever sees the flag knows that the mutex is held.
unsigned holdMutex(void* p) {
  auto* state = static_cast<std::pair<void*, int>*>(p);
  lockMutex(state->first);
  state->second = 1;
  sleepSeconds(0.3);
  unlockMutex(state->first);
  return 0;
}

TEST(Wrappers, TimedLockFailsWhileAnotherThreadHoldsTheMutex) {
  std::pair<void*, int> state{createMutex(), 0};
  void* t = createThread(holdMutex, &state);
  ASSERT_NE(t, nullptr);
  while (!__atomic_load_n(&state.second, __ATOMIC_SEQ_CST)) sleepSeconds(0.001);
  // The holder keeps the mutex for 0.3 s: a wait of 10 ms must fail, and one of 5 s succeeds once
  // it is released.
  EXPECT_FALSE(lockMutexTimeout(state.first, 0.01));
  EXPECT_TRUE(lockMutexTimeout(state.first, 5.0));
  unlockMutex(state.first);
  closeSystemHandle(t);
  closeSystemHandle(state.first);
}

TEST(Wrappers, ComputerAndUserNameFillTheirHalves) {
  char buf[512];
  // The filler leaves no zero bytes behind, so each half has to receive its own terminator.
  std::memset(buf, 'x', sizeof buf);
  getComputerAndUserName(buf);
  EXPECT_LT(std::strlen(buf), 256u);
  EXPECT_LT(std::strlen(buf + 256), 256u);
  EXPECT_GT(std::strlen(buf + 256), 0u);
}

TEST(Movie, NoFileMeansNoMovie) { EXPECT_EQ(playMovie("video", "missing.bik"), 0); }

}  // namespace

namespace {

// Closing the window cannot be undone, so it happens in a child process.
TEST_F(WindowProc, WaitingForAKeyEndsWithZeroWhenTheWindowCloses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        plat::postMessage(gMainWindow, plat::kMsgClose, 0, 0);
        int key = waitTypedKey();
        std::exit(key == 0 && gQuitRequested == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowProc, WaitingForAKeyReturnsTheTypedCharacter) {
  plat::postMessage(gMainWindow, plat::kMsgChar, 'k', 0);
  // Nothing pumps the message beforehand, so the wait has to run the message pump itself.
  EXPECT_EQ(waitTypedKey(), 'k');
}

TEST_F(WindowProc, AltF4ThroughTheDefaultHandlingWouldClose) {
  // The window system itself treats Alt+F4 as a close request; the game's
  // procedure keeps it from getting there (see AltF4NeverClosesTheWindow).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Shows that AltF4NeverClosesTheWindow tests something real: the same message given to the
  // default procedure does lead to a quit.
  EXPECT_EXIT(
      {
        intptr_t altF4 = keyParam(62) | (intptr_t(1) << 29);
        plat::defaultWindowProcedure(gMainWindow, plat::kMsgSysKeyDown, 0, altF4);
        pumpMessages();
        std::exit(gQuitRequested == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
