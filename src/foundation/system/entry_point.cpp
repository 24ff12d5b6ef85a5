/*
 * Connects the game to the platform layer: process start, the main window, message handling, and
 * thin wrappers for threads, libraries and sleeping. prepareProcess runs first, recording the
 * arguments, folders and memory figures and creating the window. After that pumpMessages drives
 * windowProc, which turns messages into the shared key, mouse, activity and quit state. Registered
 * hooks see each main-window message before the built-in handling does.
 */
#include "foundation/system/entry_point.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"

plat::WindowHandle gMainWindow = nullptr;
int gQuitRequested = 0;
// -1 until the first activation message, then 1 for active and 0 for inactive.
int gAppActive = -1;
int gPauseWhenInactive = 1;
int gArgc = 0;
// One slot more than the 128 arguments prepareProcess allows, for the closing null pointer.
char* gArgv[129];
int64_t gTotalPhysicalMemory = 0;
int64_t gAvailablePageFile = 0;
int32_t gVersion = 0;
SMciNotification MciNotification = {0, 0, 0};

namespace {

constexpr const char kWindowModule[] = "wincore/winrun";  // the source name fatal reports give
constexpr int kMaxHooks = 3;
WindowsMessageHook gHooks[kMaxHooks];
int gHookCount = 0;

// The pointers in gArgv lead into this buffer, so it must keep its contents once it has been
// split.
char gCommandLine[256];
char gStartFolder[256];
char gProgramFolder[256];

constexpr uintptr_t kScreenSaveCommand = 0xF140;
constexpr uintptr_t kMonitorPowerCommand = 0xF170;

SDisplayHooks gDisplay;

void repaintDisplay() {
  if (gDisplay.repaint) gDisplay.repaint();
}

}  // namespace

const char* getProgramFolder() { return gProgramFolder; }
void setProgramFolder(const char* folder) { copyText(gProgramFolder, sizeof gProgramFolder, folder); }
const char* getStartFolder() { return gStartFolder; }

// Splits in place: separators are overwritten with zeros and argv points into line, which must
// outlive it. Quotes have no special meaning, and tokens beyond maxArgs are dropped.
int splitCommandLine(char* line, char** argv, int maxArgs) {
  int argc = 0;
  // Unsigned bytes make characters from 128 up count as text; as negative chars they would pass
  // for separators.
  unsigned char* p = reinterpret_cast<unsigned char*>(line);
  while (*p) {
    while (*p && *p <= 32) ++p;  // runs of spaces and control bytes between tokens
    if (!*p) break;
    if (argc >= maxArgs) break;
    argv[argc++] = reinterpret_cast<char*>(p);
    while (*p > 32) ++p;
    // Steps past the separator only if there is one, so the scan does not run beyond the end of
    // the line.
    if (*p) *p++ = 0;
  }
  return argc;
}

void addWindowsMessageHook(WindowsMessageHook hook) {
  if (gHookCount >= kMaxHooks) FATAL_ERROR_IN(kWindowModule, "addWindowsMessageHook - too many!");
  gHooks[gHookCount++] = hook;
}

void clearWindowsMessageHooks() { gHookCount = 0; }

namespace {

void setMouseFromMessage(intptr_t second) {
  // The cast through int16_t keeps the sign, so a position left of or above the window stays
  // negative: 0xFFFF becomes -1.
  gMouseX = int32_t(int16_t(second & 0xFFFF));
  gMouseY = int32_t(int16_t((second >> 16) & 0xFFFF));
  gMouseIdle = 0;
}

void mouseButton(int bit, int keyCode, bool down, intptr_t second) {
  setMouseFromMessage(second);
  if (down) {
    gMouseButtons |= uint8_t(bit);
    gKeyDown[keyCode] = 1;
  } else {
    gMouseButtons &= uint8_t(~bit);
    // gKeyDown is left set until the next pumpMessages, so a click that starts and ends within one
    // pump can still be seen. gMouseButtons, in contrast, changes at once.
    gKeyReleased[keyCode] = 1;
  }
}

}  // namespace

void setDisplayHooks(const SDisplayHooks& hooks) { gDisplay = hooks; }
const SDisplayHooks& displayHooks() { return gDisplay; }

intptr_t windowProc(plat::WindowHandle window, uint32_t message, uintptr_t first, intptr_t second) {
  // Also covers messages that arrive before createGameWindow has stored the handle.
  if (window != gMainWindow) return plat::defaultWindowProcedure(window, message, first, second);
  // Hooks run in the order they were added; the first to return nonzero ends the handling, and
  // neither later hooks nor the default procedure see the message.
  for (int i = 0; i < gHookCount; ++i)
    if (gHooks[i](window, message, first, second)) return 0;

  switch (message) {
    case plat::kMsgDestroy:
      plat::postQuitMessage(0);
      gQuitRequested = 1;
      break;
    case plat::kMsgPaint:
      repaintDisplay();
      break;
    case plat::kMsgActivateApp: {
      int previous = gAppActive;
      gAppActive = first ? 1 : 0;
      // A repeated message with the same state must not restore or minimize the display a second
      // time.
      if (gAppActive == previous) break;
      if (gAppActive) {
        if (gDisplay.restore) gDisplay.restore();
        // Keys may have changed while the game was inactive. The very first activation, coming
        // from -1, has nothing to discard.
        if (previous != -1) flushKeyboard();
      } else {
        if (gDisplay.minimize) gDisplay.minimize();
      }
      break;
    }
    case plat::kMsgSetCursor:
      plat::showCursor(false);
      // Returning here keeps the default handling from setting a cursor again.
      return 1;
    case plat::kMsgDisplayChange:
      return 0;
    case plat::kMsgKeyDown:
    case plat::kMsgSysKeyDown: {
      int code = keyCodeFromMessage(second);
      gKeyDown[code] = 1;
      gKeyboardIdle = 0;
      if (code == 62) return 0;  // F4: Alt+F4 never reaches the default handling
      break;
    }
    case plat::kMsgKeyUp:
    case plat::kMsgSysKeyUp: {
      int code = keyCodeFromMessage(second);
      gKeyReleased[code] = 1;
      // Releasing either of these two codes releases both, so neither can stay down after the
      // other's release.
      if (code == 42 || code == 54) gKeyReleased[42] = gKeyReleased[54] = 1;
      gKeyboardIdle = 0;
      break;
    }
    case plat::kMsgChar:
      if (first & 0xFF) pushTypedKey(int(first & 0xFF));
      break;
    case plat::kMsgSysCommand:
      // Answering 0 without the default handling keeps the screen saver and monitor power-down
      // from starting.
      if (first == kScreenSaveCommand || first == kMonitorPowerCommand) return 0;
      break;
    case plat::kMsgMouseMove:
      setMouseFromMessage(second);
      return 0;
    case plat::kMsgLButtonDown: mouseButton(1, kKeyMouseLeft, true, second); return 0;
    case plat::kMsgRButtonDown: mouseButton(2, kKeyMouseRight, true, second); return 0;
    case plat::kMsgMButtonDown: mouseButton(4, kKeyMouseMiddle, true, second); return 0;
    case plat::kMsgLButtonUp: mouseButton(1, kKeyMouseLeft, false, second); return 0;
    case plat::kMsgRButtonUp: mouseButton(2, kKeyMouseRight, false, second); return 0;
    case plat::kMsgMButtonUp: mouseButton(4, kKeyMouseMiddle, false, second); return 0;
    case plat::kMsgQueryNewPalette:
      repaintDisplay();
      break;
    case plat::kMsgPaletteChanged:
      // A palette change made by this window itself is ignored; repainting for it could trigger
      // the next change.
      if (reinterpret_cast<plat::WindowHandle>(first) != gMainWindow) repaintDisplay();
      break;
    case plat::kMsgMediaNotify:
      // There is one slot, so a new notification overwrites one that has not been read yet.
      MciNotification.pending = 1;
      MciNotification.code = int32_t(first);
      MciNotification.deviceId = int32_t(second);
      break;
    default:
      break;
  }
  return plat::defaultWindowProcedure(window, message, first, second);
}

void pumpMessages() {
  // Releases from the previous pump take effect here, before new messages arrive. A key pressed
  // and released within one pump therefore reads as down until the next call.
  for (int i = 0; i < kKeyCodeCount; ++i) {
    if (gKeyReleased[i] == 1) gKeyDown[i] = 0;
    gKeyReleased[i] = 0;
  }
  for (;;) {
    plat::Message msg;
    while (plat::peekMessage(msg)) plat::dispatchMessage(msg);
    // -1 counts as active, so start-up does not wait for an activation message. At 0 the loop
    // keeps the caller here, pumping every 20 ms, until the game is active again or quitting; with
    // gPauseWhenInactive off it returns after one sleep.
    if (gAppActive != 0 || gQuitRequested) return;
    plat::sleepMilliseconds(20);
    if (!gPauseWhenInactive) return;
  }
}

void createGameWindow() {
  if (!plat::startWindowSystem()) plat::exitProcess(1);
  gMainWindow = plat::createWindow("Dunecrest2", windowProc);
  if (!gMainWindow) plat::exitProcess(1);
}

bool destroyGameWindow() {
  if (!gMainWindow) return false;
  // The handle is cleared only afterwards, so a destroy message delivered during this call still
  // passes the window check in windowProc.
  plat::destroyWindow(gMainWindow);
  gMainWindow = nullptr;
  return true;
}

// ---------------------------------------------------------------- wrappers

void* createMutex() { return plat::createMutex(); }
bool lockMutex(void* mutex) { return mutex && plat::lockMutex(mutex); }

bool lockMutexTimeout(void* mutex, double seconds) {
  if (!mutex) return false;
  double ms = seconds * 1000.0;
  // Limits are applied before the cast, since a double outside the uint32_t range has no defined
  // conversion. 0.25 s gives 250; fractions of a millisecond are cut off, so 0.0005 s gives 0.
  uint32_t wait = ms <= 0 ? 0u : ms >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(ms);
  return plat::lockMutexFor(mutex, wait);
}

bool unlockMutex(void* mutex) { return mutex && plat::unlockMutex(mutex); }

void* createThread(unsigned (*routine)(void*), void* parameter) {
  return plat::createThread(routine, parameter);
}

void setThreadPriorityLevel(void* thread, int level) {
  // Levels outside 0 to 3 fall back to 1.
  plat::setThreadPriority(thread, level >= 0 && level <= 3 ? level : 1);
}

void closeSystemHandle(void* handle) {
  if (!handle) return;
  // Whatever is not a mutex is closed as a thread, so only handles from createMutex or
  // createThread belong here.
  if (plat::isMutex(handle))
    plat::closeMutex(handle);
  else
    plat::closeThread(handle);
}

void sleepSeconds(double seconds) {
  if (seconds <= 0) {
    plat::yieldThread();
    return;
  }
  // Rounded up, unlike the mutex wait, so a short positive time such as 0.0001 s still sleeps 1
  // ms.
  double ms = std::ceil(seconds * 1000.0);
  plat::sleepMilliseconds(ms >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(ms));
}

void getComputerAndUserName(char* buffer512) {
  // The caller must supply all 512 bytes: the user name fills the first 256 and the computer name
  // the second, each with its terminator.
  std::memset(buffer512, 0, 512);
  std::string user = plat::userName();
  std::string computer = plat::computerName();
  if (computer.empty()) {
    const char* env = plat::environment("COMPUTERNAME");
    computer = env ? env : "";
  }
  if (user.empty()) {
    const char* env = plat::environment("USERNAME");
    user = env ? env : "";
  }
  copyText(buffer512, 256, user.c_str());
  copyText(buffer512 + 256, 256, computer.c_str());
}

void debugPrint(const char* text) { plat::debugOutput(text); }

void debugPrintf(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  formatTextV(buf, sizeof buf, format, args);
  va_end(args);
  plat::debugOutput(buf);
}

bool isDebuggerAttached() { return plat::debuggerAttached(); }

void* loadDynamicLibrary(const char* fileName) { return plat::loadLibrary(fileName); }
void* getLibraryFunction(void* library, const char* name) { return plat::libraryFunction(library, name); }
void freeDynamicLibrary(void* library) { plat::freeLibrary(library); }

int playMovie(const char* folder, const char* fileName) {
  char path[80];
  formatText(path, sizeof path, "%s\\%s", folder ? folder : "", fileName ? fileName : "");
  FILE* f = plat::openFile(path, "rb");
  if (!f) return 0;
  std::fclose(f);
  // No movie player exists on this system: nothing is shown.
  return 0;
}

// ---------------------------------------------------------------- entry

bool prepareProcess(int argc, char** argv) {
  // Taken before anything else, so a second instance returns false without creating a window or
  // changing folders.
  if (!plat::acquireInstanceLock("dunecrest2")) return false;

  std::srand(plat::millisecondsNow());
  seedRandomNumbers(plat::millisecondsNow());

  // The command line as one text, split the way the game always has.
  gCommandLine[0] = 0;
  // Joining with spaces and splitting again breaks an argument that contains a space into several:
  // "a b" arrives as two.
  for (int i = 0; i < argc; ++i) {
    if (i) appendText(gCommandLine, sizeof gCommandLine, " ");
    appendText(gCommandLine, sizeof gCommandLine, argv[i]);
  }
  gArgc = splitCommandLine(gCommandLine, gArgv, 128);
  gArgv[gArgc] = nullptr;

  // Must be recorded before setCurrentFolder below changes the answer.
  copyText(gStartFolder, sizeof gStartFolder, plat::currentFolder().c_str());
  std::string exe = plat::executablePath();
  size_t cut = exe.find_last_of('/');
  // "/opt/game/run" gives "/opt/game"; a path without a slash gives the current folder.
  copyText(gProgramFolder, sizeof gProgramFolder, cut == std::string::npos ? "." : exe.substr(0, cut).c_str());
  plat::setCurrentFolder(gProgramFolder);

  plat::installTerminationHandler();
  createGameWindow();

  plat::MemoryStatus mem;
  // If the query fails, both figures stay 0, which composeMemoryWarnings treats as low.
  if (plat::memoryStatus(mem)) {
    gTotalPhysicalMemory = int64_t(mem.totalPhysical);
    // Like the page-file figure of the original platform: memory that can still be committed.
    gAvailablePageFile = int64_t(mem.availablePhysical + mem.availableSwap);
  }
  return true;
}
