// The controller screens' small operations over the controller manager: the
// names of what is bound, and learning an axis, the hat or a button for one
// of the game's controller functions (the key bindings, 0..45; the last,
// keyNone's, means none).
#pragma once

// The display name of the axis bound to the role (1 steering, 2 brake, 4
// throttle), or "".
void getAxisNameForRole(char* out, int outSize, int role);
// The display name of the first button bound to the function, or "".
void getButtonNameForFunction(char* out, int outSize, int function);
// Binds an axis that moved to the role; 1 when one was bound.
int learnAxisForRole(int role);
// Binds a hat that moved; 1 when one was bound.
int learnHat();
// Every button of the function gets no function and is unbound.
void clearButtonsForFunction(int function);
// A button just pressed takes the function, which leaves its other buttons
// unless `onlyButton` is false; 1 when one was pressed.
int learnButtonForFunction(int function, bool onlyButton = true);
