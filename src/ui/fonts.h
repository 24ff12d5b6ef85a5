// The game's fonts.
#pragma once

// Loads / frees the menu and display fonts.
void initFonts();
void freeFonts();
