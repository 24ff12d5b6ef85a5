// The software 2D layer.
#pragma once

// Starts the 2D layer: palette, colour maps and the first video mode.
void init2d();
// Shuts the 2D layer and the display down.
void kill2d();
// Clears the keyboard, mouse and typed-character state.
void flushKeyboard();
