#include "ui/key_state.h"

#include <cctype>

#include "foundation/system/input_state.h"
#include "platform/platform.h"

namespace {
CKey gKeyObject;
int gCapsOverride = -1;
int gNumOverride = -1;
}  // namespace

CKey* gKey = &gKeyObject;

int CKey::isDown(int code) {
  if (code < 0 || code >= kKeyCodeCount) return 0;
  return gKeyDown[code];
}

int CKey::wasPressed(int code) {
  if (code < 0 || code >= kKeyCodeCount) return 0;
  const int flag = gKeyDown[code] ? 1 : 0;
  gKeyDown[code] = 0;
  return flag;
}

int CKey::isShiftDown() { return gKeyDown[42] || gKeyDown[54] ? 1 : 0; }

int CKey::isCtrlDown() { return gKeyDown[29] || gKeyDown[285] ? 1 : 0; }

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
