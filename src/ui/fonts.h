// The on-screen fonts: one bitmap font chosen by the screen height, shared by
// every font role, and the system font that double-byte languages need.
#pragma once

class CBitFont;
class CWinFont;

// The on-screen font (created by initFonts, destroyed by freeFonts).
extern CBitFont* gSmallLCDFont;
// The font roles, all the on-screen font: the menus and the in-race display,
// further roles other modules read, and the editor toolkit's font.
extern CBitFont* gOSFont;
extern CBitFont* gOSFont2;
extern CBitFont* gOSFont3;
extern CBitFont* gOSFont4;
extern CBitFont* gEdFont;
// The system font of a double-byte language, owned by the on-screen font; null otherwise.
extern CWinFont* gMediumOSFont;

// Loads the on-screen font for the current screen height (and the system
// font when the message table is double-byte) / frees them and clears every
// font pointer. A screen height with no font of its own is a fatal error.
void initFonts();
void freeFonts();

// The menus' small font "ui_small.raw", which the front end loads: it draws
// each range of characters that many rows lower than the others.
struct SSmallFontOffset {
  int first, last, rows;
};
constexpr const char* kSmallFontFile = "ui_small.raw";
constexpr SSmallFontOffset kSmallFontOffsets[] = {{32, 126, 3}, {233, 255, 2}};

// The on-screen font file and settings for a screen height.
struct SScreenFontChoice {
  const char* file;
  int width, height, background;
  bool keepDefaults;  // the constructed space width, shadow and offsets stay
  int spaceWidth, shadowDx, shadowDy, yOffset;  // y offset of the characters 32..126
  bool opacityMapped;
};
// A height the table does not list gives the first row's choice and found false.
SScreenFontChoice screenFontChoice(int screenHeight, bool* found = nullptr);
