/*
 * Holds the keyboard and mouse state: tables indexed by key code, the mouse position and buttons,
 * and a ring of typed characters. pushTypedKey fills the ring, and takeTypedKey and waitTypedKey
 * empty it in the order of typing. flushKeyboard discards all pending input except the mouse
 * position. The key-name functions use the same key codes as the tables.
 */
#include "foundation/system/input_state.h"

#include <cstring>

#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "foundation/system/clock.h"
#include "platform/platform.h"

uint8_t gKeyDown[kKeyCodeCount];
int32_t gKeyReleased[kKeyCodeCount];
int32_t gScanCodeMask = 0x7F;
int32_t gMouseX = 0, gMouseY = 0;
uint8_t gMouseButtons = 0;
int32_t gKeyboardIdle = 0, gMouseIdle = 0;

namespace {

// Equal indexes mean an empty ring, so the 20 slots hold at most 19 characters.
constexpr int kRingSize = 20;
char gRing[kRingSize];
int gRingWrite = 0;
int gRingRead = 0;

}  // namespace

int keyCodeFromMessage(intptr_t second) {
  // A Windows key message carries the scan code from bit 16 up and the extended-key flag in bit
  // 24, which lands on 256 after the shift. The mask decides whether it survives: an extended
  // Enter gives 28 with 0x7F, but 284 with 0x1FF.
  int code = int((uint64_t(second) >> 16) & uint32_t(gScanCodeMask));
  if (code == 93) code = 340;
  // Out-of-range codes become 0, so the result can index the key tables without a further check.
  if (code < 0 || code >= kKeyCodeCount) code = 0;
  return code;
}

void clearKeyTables() {
  std::memset(gKeyDown, 0, sizeof gKeyDown);
  std::memset(gKeyReleased, 0, sizeof gKeyReleased);
}

void clearMouseButtons() { gMouseButtons = 0; }

void setMousePosition(int x, int y) {
  plat::setCursorPosition(x, y);
  gMouseX = x;
  gMouseY = y;
}

void clearTypedKeys() { gRingWrite = gRingRead = 0; }

void pushTypedKey(int character) {
  gRing[gRingWrite] = char(character);
  gRingWrite = (gRingWrite + 1) % kRingSize;
  // When the ring is full the oldest character is dropped. Starting from empty, the 20th push
  // brings the write index back to 0, the read index moves to 1, and the latest 19 remain.
  if (gRingWrite == gRingRead) gRingRead = (gRingRead + 1) % kRingSize;
}

bool isTypedKeyWaiting() { return gRingWrite != gRingRead; }

int takeTypedKey() {
  if (!isTypedKeyWaiting()) return 0;
  // Read as unsigned so that characters above 127 do not come back negative; 0 stands for nothing
  // waiting.
  int c = static_cast<unsigned char>(gRing[gRingRead]);
  gRingRead = (gRingRead + 1) % kRingSize;
  return c;
}

namespace {
void (*gWaitFrame)() = nullptr;
}  // namespace

void setWaitFrameHook(void (*presentFrame)()) { gWaitFrame = presentFrame; }

// A waiting key is returned even after a quit request; only an empty ring gives 0 then. With a
// frame hook set, this loop does not pump messages itself, so the hook must get them handled or
// neither a key nor a quit would end the wait.
int waitTypedKey() {
  while (!isTypedKeyWaiting()) {
    if (gQuitRequested) return 0;
    if (gWaitFrame)
      gWaitFrame();
    else
      pumpMessages();
  }
  return takeTypedKey();
}

void flushKeyboard() {
  const auto clearAll = [] {
    clearTypedKeys();
    clearMouseButtons();
    clearKeyTables();
  };
  clearAll();
  // A held clock (a test's) never reaches the next tick: nothing to wait for.
  if (ticksHeld()) return;
  // Waits for the upper 16 bits of the tick count to change, which takes at most 65536 ticks: from
  // 0x2FFF0 only 16 are left.
  const uint32_t tick = uint32_t(getTicks()) >> 16;
  while ((uint32_t(getTicks()) >> 16) == tick) {
    clearTypedKeys();
    plat::sleepMilliseconds(1);
  }
  // The loop drops typed characters only, so key and button states set during the wait are cleared
  // here.
  clearAll();
}

// Each row is indexed from its first code, so 18 gives kRow2[2], "E". Many codes from 284 to 339
// are a base code plus 256 for the extended key: 71 is NumPad7 and 327 is Home. Codes 512 and 513
// are the mouse buttons.
const char* builtInKeyName(int code) {
  static const char* const kRow1[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "="};
  static const char* const kRow2[] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]"};
  static const char* const kRow3[] = {"A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "`"};
  static const char* const kRow4[] = {"Z", "X", "C", "V", "B", "N", "M", ",", ".", "/"};
  static const char* const kFKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
  if (code >= 2 && code <= 13) return kRow1[code - 2];
  if (code >= 16 && code <= 27) return kRow2[code - 16];
  if (code >= 30 && code <= 41) return kRow3[code - 30];
  if (code >= 44 && code <= 53) return kRow4[code - 44];
  if (code >= 59 && code <= 68) return kFKeys[code - 59];
  switch (code) {
    case 1: return "Esc";
    case 14: return "BackSpace";
    case 15: return "Tab";
    case 28: return "Enter";
    case 29: return "LeftCtrl";
    case 42: return "LeftShift";
    case 54: return "RightShift";
    case 55: return "NumPad*";
    case 56: return "LeftAlt";
    case 57: return "Space";
    case 58: return "CapsLock";
    case 69: return "Pause";
    case 70: return "ScrollLock";
    case 71: return "NumPad7";
    case 72: return "NumPad8";
    case 73: return "NumPad9";
    case 74: return "NumPad-";
    case 75: return "NumPad4";
    case 76: return "NumPad5";
    case 77: return "NumPad6";
    case 78: return "NumPad+";
    case 79: return "NumPad1";
    case 80: return "NumPad2";
    case 81: return "NumPad3";
    case 82: return "NumPad0";
    case 83: return "NumPad.";
    case 87: return "F11";
    case 88: return "F12";
    case 284: return "NumPadEnter";
    case 285: return "RightCtrl";
    case 309: return "NumPad/";
    case 312: return "RightAlt";
    case 325: return "NumLock";
    case 327: return "Home";
    case 328: return "Up";
    case 329: return "PgUp";
    case 331: return "Left";
    case 333: return "Right";
    case 335: return "End";
    case 336: return "Down";
    case 337: return "PgDn";
    case 338: return "Ins";
    case 339: return "Del";
    case 512: return "Left Mouse Button";
    case 513: return "Right Mouse Button";
    default: return "(invalid key)";
  }
}

// The platform's name comes first; the built-in table serves when that is empty or the code lies
// outside 0 to 511, as for the mouse buttons. A platform name sits in a static buffer that the
// next call may overwrite, so copy it to keep it.
const char* getKeyName(int code) {
  static char name[200];
  if (code >= 0 && code < 512) {
    std::string system = plat::keyName(code & 0x1FF);
    if (!system.empty()) {
      copyText(name, sizeof name, system.c_str());
      return name;
    }
  }
  return builtInKeyName(code);
}
