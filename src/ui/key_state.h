// The keyboard-state object that the UI, the race and the editor toolkit
// ask: which keys are held, the modifier keys, the system's toggle keys and
// the next typed character. It answers from the key tables the window
// procedure fills (input_state.h). Scan codes above 255 name the extended
// (grey) keys: scan code + 256, so 285 is right Control and 312 right Alt.
#pragma once

class CKey {
 public:
  virtual ~CKey() = default;
  // Non-zero while the key with that code (0..599) is held.
  virtual int isDown(int code);
  // The key-state flag of that code (0 or 1); the flag is cleared.
  virtual int wasPressed(int code);
  int isShiftDown();  // left (42) or right (54) Shift held
  int isCtrlDown();   // left (29) or right (285) Control held
  // The system's toggle state of Caps Lock / Num Lock.
  int isCapsLockOn();
  int isNumLockOn();
  // The next typed character (0..255), presenting frames while none waits;
  // 0 when the program is quitting. The upper-case form maps it with toupper.
  int getChar();
  int getCharUpper();
  // On: key codes keep the extended keys (scan code + 256); off: they fold
  // onto the plain keys.
  static void setKeyMask(int on);

  // Tests: fixed toggle states in place of the system's (-1: the system's).
  static void overrideToggles(int capsLock, int numLock);
};

// The program's keyboard-state object.
extern CKey* gKey;
