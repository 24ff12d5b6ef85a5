// Raw keyboard and mouse state filled by the window procedure, the ring of
// typed characters, and the display names of key codes.
#pragma once

#include <cstdint>

constexpr int kKeyCodeCount = 600;  // scan codes, extended keys (+256) and mouse buttons
constexpr int kKeyMouseLeft = 512;
constexpr int kKeyMouseRight = 513;
constexpr int kKeyMouseMiddle = 524;

extern uint8_t gKeyDown[kKeyCodeCount];      // 1 while held
extern int32_t gKeyReleased[kKeyCodeCount];  // 1 when released since the last pump
extern int32_t gScanCodeMask;                // 0x7F folds extended keys, 0x1FF keeps them
extern int32_t gMouseX, gMouseY;             // pointer position in window pixels
extern uint8_t gMouseButtons;                // 1 left, 2 right, 4 middle
extern int32_t gKeyboardIdle, gMouseIdle;    // reset by every key / mouse message

// Key code of a key message's second parameter (masked scan code; 93 becomes 340).
int keyCodeFromMessage(intptr_t second);

// Clears gKeyDown and gKeyReleased.
void clearKeyTables();
// Clears gMouseButtons.
void clearMouseButtons();
// Moves the system pointer and sets gMouseX, gMouseY.
void setMousePosition(int x, int y);

// Empties the typed-character ring, the mouse buttons and the key tables,
// waits one clock tick and empties them again.
void flushKeyboard();

// The typed-character ring (holds at most 19 characters; a full ring drops its oldest).
void clearTypedKeys();
void pushTypedKey(int character);
bool isTypedKeyWaiting();
// The next typed character; presents frames while none waits; 0 when quitting.
int waitTypedKey();
// What waitTypedKey does while it waits: the display registers its frame
// present; without one it only pumps the window messages.
void setWaitFrameHook(void (*presentFrame)());
// The oldest typed character without waiting (0 when none).
int takeTypedKey();

// Display name of a key code: the system's name first, else the built-in one,
// else "(invalid key)".
const char* getKeyName(int code);
// The built-in name only (no system lookup).
const char* builtInKeyName(int code);
