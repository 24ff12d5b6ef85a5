// State and drawing helpers shared by the editor toolkit's files (windows and
// boxes, widgets, pick lists, prompts, file pickers).
#pragma once

#include <cstdint>

#include "ui/editor_tools.h"

class CBitFont;

namespace edtools {

constexpr int kMaxWindows = 5;
constexpr int kTitleSize = 400;

// One open window of the stack.
struct SWindow {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rectangle, x1 and y1 exclusive
  int band = 0;                        // height of the title band
  int32_t savedClip[4] = {};           // the 2D layer's clip window before the window opened
  float savedViewport[4] = {};         // the 3D viewport before the window opened
  int32_t savedProjection[6] = {};     // the 2D layer's projection values (scale, centre, and extents)
  char title[kTitleSize] = {};         // word-wrapped, lines joined by '\n'
  uint8_t* background = nullptr;       // copy of the whole frame taken at opening, or none
  int backgroundBpp = 0;
  int flags = 0;
  int bgX = 0, bgY = 0, bgWidth = 0, bgHeight = 0;  // the saved area (the whole screen)
  int32_t startTime = 0;                            // progress window
  int lastPercent = -1;
  int32_t lastDrawTime = 0;
};

extern SWindow gWindows[kMaxWindows];
extern int gWindowCount;
extern int gCellWidth;   // the editor font's widest glyph
extern int gLineHeight;  // the editor font's height of 'j'
extern const void* gCaptured;       // the widget that holds the mouse, or null
extern int gLeftWasDown;            // the left button's state at the end of the last dialog frame
extern int32_t gLastClickTime;      // double clicks of the pick list
extern int gLastClickItem;

// Checks gEdFont (fatal without one), refreshes the cell width and line
// height, and returns the font.
CBitFont& font();
// Screen size and the margins m = W / 128 and v = H / 96.
int screenW();
int screenH();
int marginX();
int marginY();
// The top window (fatal with the given text when none is open).
SWindow& topWindow(const char* fatalText);
// The content area of the top window, inclusive.
void contentArea(int* left, int* top, int* right, int* bottom);

// Overlay drawing in an ARGB colour.
void fill(int x0, int y0, int x1, int y1, uint32_t colour);
void hline(int x0, int y, int x1, uint32_t colour);
void vline(int x, int y0, int y1, uint32_t colour);
void outline(int x0, int y0, int x1, int y1, uint32_t colour);
// Text in the editor font in an ARGB colour: left-aligned / centred between x0
// and x1 (several lines as one block, each starting where the widest starts).
int print(int x, int y, uint32_t colour, const char* line);
void printBetween(int x0, int x1, int y, uint32_t colour, const char* lines);
int measureWidth(const char* line);
int measureHeight(const char* line);

// Dialog frames. While interactive() is false (no display and no scripted
// input) a dialog does not run its loop: it prints and takes its default.
bool interactive();
// The program is quitting: every dialog loop ends with its cancel result.
bool quitting();
// The window procedure's key mask for a dialog's run (511 keeps the extended
// keys apart); returns the mask it replaced.
int setDialogKeyMask();
void restoreKeyMask(int mask);
// The start of a dialog: clears the keyboard and notes the mouse button.
void clearKeyboard();
// Lends the renderer's frame to the drawing of one frame.
void beginFrame();
// Takes the frame back, reports the whole screen as changed when asked,
// flushes the fonts and presents (which delivers the next input).
void endFrame(bool wholeScreenChanged);
// Whether the left mouse button is down, and whether it went down since the last frame.
bool leftDown();
bool leftPressedNow();

// Copies the software frame into the renderer's frame (a renderer driver is active).
void copyFrameToRenderer();
// Copies the renderer's frame into the software frame (a renderer driver is active).
void copyRendererToFrame();

}  // namespace edtools
