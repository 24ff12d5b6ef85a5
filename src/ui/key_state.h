// The keyboard-state object that the UI, the race and the editor toolkit
// ask: which keys are held, the modifier keys, the system's toggle keys and
// the next typed character. It answers from the latched key table the
// window procedure fills (input_state.h): an entry reads 1 from the key's
// press until the message pump after its release, and a reader may clear it
// to consume the press. Codes run 0..599: scan codes, +256 for the extended
// (grey) keys while the key mask keeps them, and from 512 up codes that only
// a controller button mapped to a binding sets.
#pragma once

// Three virtual operations and no virtual destructor: the one object lives
// for the whole run and is never deleted through a pointer to this class.
class CKey {
 public:
  // The table entry of the code (0 or 1); no side effect.
  virtual int isDown(int code);
  // The table entry of the code, which is then cleared (the press is consumed).
  virtual int wasPressed(int code);
  // Empties the typed-character ring.
  virtual void flushTyped();

  // The next typed character (0..255), presenting frames while none waits;
  // 0 when the program is quitting. The upper-case form maps it with toupper.
  int getChar();
  int getCharUpper();
  // Sets / clears the entry (the replay controls feed keys this way).
  void press(int code);
  void release(int code);
  int isShiftDown();  // left (0x2A) or right (0x36) Shift held
  int isCtrlDown();   // left (0x1D) or right (0x11D) Control held
  int isAltDown();    // left (0x38) or right (0x138) Alt held
  // The system's toggle state of Caps Lock / Num Lock.
  int isCapsLockOn();
  int isNumLockOn();
  // On: key codes keep the extended keys (mask 0x1FF); off: they fold onto
  // the plain keys (mask 0x7F), so the arrows read as the keypad.
  static void setKeyMask(int on);

  // Tests: fixed toggle states in place of the system's (-1: the system's).
  static void overrideToggles(int capsLock, int numLock);
};

// The program's keyboard-state object.
extern CKey* gKey;
