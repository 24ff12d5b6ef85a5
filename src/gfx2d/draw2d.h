// The software 2D layer: pixels, lines, rectangles and a small built-in font
// drawn into the current drawing target of the screen (gScreenRows at
// gScreenBpp of 8, 16 or 32 bits), clipped to the clip window.
//
// Colours are palette indices, turned into pixels through the colour tables
// of the palette lookup tables. The layer also owns the current palette, the
// quick colour map and the table of reciprocals, starts and stops the
// software screen, and flushes the keyboard.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/system/input_state.h"  // flushKeyboard
#include "gfx2d/draw2d_font.h"

// The folder the 2D layer reads its pictures from.
constexpr char kArtFolder[] = "art";

// Layer state.
extern uint8_t gPalette[256][3];  // current palette: red, green, blue, 0 to 255
extern int32_t gCurrentColor;     // index used by pixel, line and span drawing
extern int32_t gClipLeft, gClipTop, gClipRight, gClipBottom;  // clip window, inclusive
extern int32_t gClipWidth, gClipHeight;
// Projection of the clip window, 16.16 fixed point.
extern int32_t gProjScaleX, gProjCentreX, gProjScaleY, gProjCentreY;
extern uint8_t gQuickColorMap[32 * 32 * 32];  // [r / 8 * 1024 + g / 8 * 32 + b / 8]: nearest index
extern float gPaletteBrightness[256];         // brightness of each entry, for the quick map
// 0xFFFFFFFF / k (entry 0: 0xFFFFFFFF). Fixed when the program is built, so
// that the span fillers, which step their values by it, draw right whatever
// was started before them.
extern const std::array<uint32_t, 1920> gReciprocals;
extern int32_t gTextWrap;   // text wraps at the clip window's right edge
extern int32_t gTextColor;  // colour of transparent text

// Start-up: the first video mode, the VGA palette, the quick colour map.
void init2d();
// Shutdown (also on a fatal error): buffers, display and renderer driver.
void kill2d();

// Writes gCurrentColor at (x, y); no clipping (pixels off the drawing target are skipped).
void putPixel(int x, int y);
// A line in gCurrentColor from end to end, without clipping.
void drawLine(int x1, int y1, int x2, int y2);
// A line in gCurrentColor clipped to the clip window.
void drawClippedLine(int x1, int y1, int x2, int y2);
// A horizontal line from x1 to x2 in gCurrentColor, clipped.
void hLine(int x1, int y, int x2);
// A vertical line from y1 to y2 in gCurrentColor, clipped.
void vLine(int x, int y1, int y2);
// A pixel drawn only where its 32-bit depth is larger than the depth buffer's, which then takes it.
void putPixelZ(int x, int y, uint32_t z);
// A depth-tested line, the depth running from the first end to the second.
void drawLineZ(int x1, int y1, uint32_t z1, int x2, int y2, uint32_t z2);
// A point projected through the clip window's projection; drawn when z > 0 and |x|, |y| <= z.
void drawProjectedPoint(int32_t x, int32_t y, int32_t z);

// A filled rectangle in colour, clipped; gCurrentColor is kept.
void fillRect(int x1, int y1, int x2, int y2, int colour);
// A filled rectangle with a one-pixel border in a second colour.
void fillRectBordered(int x1, int y1, int x2, int y2, int colour, int borderColour);
// A rectangle's outline in gCurrentColor, clipped.
void drawRect(int x1, int y1, int x2, int y2);

// Sets the clip window and its projection values.
void setViewport(int left, int top, int right, int bottom);
// Lets the fixed-point module project into this layer's screen and clip
// window and open its 3D windows through setViewport (start-up calls it).
void connectFixedScreen();

// Text in the built-in font (11 rows high).
int textWidth(const char* text);  // sum of glyph width + 1 over characters 32 and above
int textWidthf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opaque glyphs; wraps when gTextWrap is set.
void drawText(const char* text, int x, int y);
void drawTextf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawTextRight(const char* text, int x, int y);  // last pixel column at x
void drawTextRightf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawTextCentered(const char* text, int x, int y);
void drawTextCenteredf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawTextBetween(const char* text, int left, int right, int y);  // centred between two columns
void drawTextBetweenf(int left, int right, int y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Glyph pixels in gTextColor, background untouched; wraps when gTextWrap is set.
void drawTextTransparent(const char* text, int x, int y);
void drawTextTransparentf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void drawTextTransparentRight(const char* text, int x, int y);
void drawTextTransparentRightf(int x, int y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void drawTextTransparentCentered(const char* text, int x, int y);
void drawTextTransparentCenteredf(int x, int y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void drawTextTransparentBetween(const char* text, int left, int right, int y);
void drawTextTransparentBetweenf(int left, int right, int y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Transparent glyphs in a colour, without line breaks or wrapping.
void drawTextColor(const char* text, int x, int y, int colour);
// One glyph: opaque (with its spacing column), transparent in a colour, or in
// two colours (ink 2, background 0; 8 and 16 bits). Each returns the advance,
// or 0 when the glyph does not fit in the clip window.
int drawGlyph(int character, int x, int y);
int drawGlyphTransparent(int character, int x, int y, int colour);
int drawGlyphTwoColor(int character, int x, int y);

// Text settings: wrapping at the clip window's right edge and the colour of transparent text.
void setTextWrap(int wrap);
void textWrapOn();
void textWrapOff();
int getTextWrap();
void setTextColor(int colour);
int getTextColor();
// Sets the text colour back to 248.
void resetTextColor();

// A one-line text input at (x, y) behind a prompt: Enter ends, Escape clears,
// Backspace deletes, characters 32 to 127 are added up to maxLength. Returns
// the length of the text in buffer (which holds maxLength + 1 bytes).
int inputLine(const char* prompt, int x, int y, char* buffer, int maxLength);

// The renderer driver's mode on (non-zero) or off.
void setAcceleration(int on);
// Makes the display again at the current size.
void recreateScreen();

// Points the layer at an outside buffer (rows stride bytes apart) instead of
// the screen, and back.
void mapFrameBuffer(void* buffer, int width, int height, int bitsPerPixel, int stride);
void unmapFrameBuffer();
// True while an outside buffer is mapped.
bool frameBufferMapped();

// The quick colour map for a palette file: read from "fog" (the palette's
// name with ".map"), else built from gPalette and written there.
void loadQuickColorMap(const char* paletteName);
// Builds gQuickColorMap (and gPaletteBrightness) from gPalette.
void buildQuickColorMap();

// The default 256-colour palette of the sample install.
void makeDefaultPalette(uint8_t palette[256][3]);
// Writes it as a 768-byte palette file (folder\name on disk); true on success.
bool writeDefaultPalette(const char* folder, const char* name);
