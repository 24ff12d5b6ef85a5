// The base of the single-player and multiplayer front ends: each front end is
// one CBaseUI-derived object holding its screens as children. The base gives
// the UI fonts and text colour, text drawing, unit conversion, time and date
// texts and key names, and runs one UI frame (runFrame): update, draw through
// the 3D front end, flush the queued text, present (which delivers the
// frame's input, desktop.h) and measure the frame time (gFrameTime, kept by
// the clock because the controllers read it too). Also the two drawing
// routines every menu uses: drawSprite and drawWaveBar.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/system/clock.h"
#include "ui/component.h"

class CBitFont;
class CVehicle;
struct STextureRef;

class CBaseUI : public CContainer {
 public:
  CBaseUI();
  ~CBaseUI() override;

  // Deletes smallFont and forgets the main font.
  void releaseFonts();

  // Text at (x, y): x is the right edge, the centre or the left edge, y the
  // top; opacity 0..1. Main font / small font / a given font.
  void drawTextRight(const char* text, int x, int y, float opacity);
  void drawTextCentered(const char* text, int x, int y, float opacity);
  void drawText(const char* text, int x, int y, float opacity);
  void drawSmallTextRight(const char* text, int x, int y, float opacity);
  void drawSmallTextCentered(const char* text, int x, int y, float opacity);
  void drawSmallText(const char* text, int x, int y, float opacity);
  void drawFontTextRight(CBitFont* font, const char* text, int x, int y, float opacity);
  void drawFontTextCentered(CBitFont* font, const char* text, int x, int y, float opacity);
  void drawFontText(CBitFont* font, const char* text, int x, int y, float opacity);

  // Metrics.
  int getFontHeight() const { return fontHeight(mainFont); }
  int getSmallFontHeight() const { return fontHeight(smallFont); }
  int getCharWidth(int character) const;
  int getTextWidth(const char* text) const { return fontTextWidth(mainFont, text); }
  int getSmallTextWidth(const char* text) const { return fontTextWidth(smallFont, text); }
  static int fontHeight(const CBitFont* font);
  static int fontTextWidth(const CBitFont* font, const char* text);

  // Text colour and the one-shot drop shadow.
  void setTextColor(int red, int green, int blue);
  void setTextWhite() { setTextColor(255, 255, 255); }
  void setTextRed() { setTextColor(255, 0, 0); }
  void setTextYellow() { setTextColor(255, 255, 0); }
  void setTextBlack() { setTextColor(0, 0, 0); }
  void setTextGreen() { setTextColor(0, 255, 0); }
  void setTextBlue() { setTextColor(0, 0, 255); }
  void setTextCyan() { setTextColor(0, 255, 255); }
  void setTextShadow(int flag) { shadowOnce = flag; }

  // Draws the queued glyphs of both fonts.
  void flushText();
  // The text cut with "..." to the width (fitTextToWidth); the result's width.
  int fitText(const char* text, char* out, size_t outSize, int width) const;
  int fitSmallText(const char* text, char* out, size_t outSize, int width) const;

  // "h:mm:ss AM" of the local time / "Mon dd yyyy" of the local date.
  static void printTime(char* out, size_t outSize);
  static void formatDate(char* out, size_t outSize);
  // The same texts for a given time and date (month 1..12).
  static void formatClockTime(char* out, size_t outSize, int hour, int minute, int second);
  static void formatCalendarDate(char* out, size_t outSize, int year, int month, int day);

  // Translated key names: "ENTER", "ESC", "F1".
  static const char* getEnterKeyName();
  static const char* getEscKeyName();
  static const char* getHelpKeyName();

  // The local player's units: metric when the display-units setting is non-zero.
  static bool isMetric();
  static const char* getSpeedUnit();     // "kmph" or "mph"
  static const char* getDistanceUnit();  // "m" or "ft"
  static float convertSpeed(float feetPerSecond);
  static float convertDistance(float feet);

  // Whether a physical keyboard is present (always here, so the virtual keyboard stays hidden).
  static int hasKeyboard() { return 1; }

  // Rebuilds the fonts and empties the texture caches for the current mode / back.
  void setResolution();
  void restoreResolution();

  // One UI frame.
  void runFrame();

  CBitFont* smallFont = nullptr;  // owned; "ui_small.raw", loaded by the front end
  CBitFont* mainFont = nullptr;   // not owned; the on-screen font
  int32_t activeDialog = -1;  // the open question a front end waits on, -1 none
  int32_t gameHookFlag = 0;  // while set runFrame calls the game's UI hook
  int32_t textRed = 255, textGreen = 255, textBlue = 255;
  int32_t shadowOnce = 0;

 private:
  void drawAligned(CBitFont* font, const char* text, int x, int y, float opacity, int alignment);
};

// The current front end, or null (during races).
extern CBaseUI* gBaseUI;

// Starts the next frame-time measurement now.
void resetFrameTimer();
// The frame time of a frame that ended at `now` after one that ended at
// `last` (ticks): 1/65536 s, 0..0x4000.
int32_t frameTimeBetween(int32_t last, int32_t now);

// The wave bar's three phases (radians) and their per-frame advance.
extern float gWavePhase[3];
void advanceWavePhases();
// A horizontal band x1..x2 between y1 and y2, shaded along its length
// (animated: a moving wave); 0xAARRGGBB colour.
void drawWaveBar(int x1, int y1, int x2, int y2, uint32_t colour, int animated);

// The record drawSprite reads.
struct spriteStruct {
  float x, y;            // top-left corner, screen pixels
  float width, height;
  float uLeft, vTop, uRight, vBottom;  // texture rectangle, texels
  float textureSize;     // texels across the texture
  STextureRef* texture;
  float depth;           // written by drawSprite
  float angle;           // radians about the centre; 0 none
  uint32_t colour;       // 0xAARRGGBB
};
// A textured, tinted, rotatable screen quad.
void drawSprite(spriteStruct& sprite);

// Removes leading and trailing white space and turns the rest into spaces.
void trimWhitespace(char* text);

// The beta-test hooks of the race loop: nothing is done; never enabled.
void betaTestUpdate(CVehicle* vehicle);
int betaTestEnabled();
