#include "ui/key_state.h"

#include <cctype>

#include "foundation/system/input_state.h"
#include "platform/platform.h"

namespace {
CKey gKeyObject;
int gCapsOverride = -1;
int gNumOverride = -1;

// Codes outside the table read as released and are never written.
bool inTable(int code) { return code >= 0 && code < kKeyCodeCount; }
}  // namespace

CKey* gKey = &gKeyObject;

int CKey::isDown(int code) { return inTable(code) && gKeyDown[code] ? 1 : 0; }

int CKey::wasPressed(int code) {
  if (!inTable(code)) return 0;
  const int flag = gKeyDown[code] ? 1 : 0;
  gKeyDown[code] = 0;
  return flag;
}

void CKey::flushTyped() { clearTypedKeys(); }

void CKey::press(int code) {
  if (inTable(code)) gKeyDown[code] = 1;
}

void CKey::release(int code) {
  if (inTable(code)) gKeyDown[code] = 0;
}

int CKey::isShiftDown() { return gKeyDown[0x2A] || gKeyDown[0x36] ? 1 : 0; }

int CKey::isCtrlDown() { return gKeyDown[0x1D] || gKeyDown[0x11D] ? 1 : 0; }

int CKey::isAltDown() { return gKeyDown[0x38] || gKeyDown[0x138] ? 1 : 0; }

int CKey::isCapsLockOn() {
  if (gCapsOverride >= 0) return gCapsOverride;
  return plat::capsLockOn() ? 1 : 0;
}

int CKey::isNumLockOn() {
  if (gNumOverride >= 0) return gNumOverride;
  return plat::numLockOn() ? 1 : 0;
}

int CKey::getChar() { return waitTypedKey() & 0xFF; }

int CKey::getCharUpper() { return std::toupper(getChar()) & 0xFF; }

void CKey::overrideToggles(int capsLock, int numLock) {
  gCapsOverride = capsLock;
  gNumOverride = numLock;
}

void CKey::setKeyMask(int on) { gScanCodeMask = on ? 0x1FF : 0x7F; }
