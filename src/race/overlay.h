// The in-race display object. Beside the display itself it is the
// program's small 2D toolbox over the 3D front end, called by every screen:
// filled and translucent rectangles, text in the in-race font with a
// current colour and an opacity, and times written as minutes, seconds and
// milliseconds. Main thread only; nothing here allocates.
#pragma once

#include <cstdint>

class CBitFont;

constexpr int kTimeTextSize = 16;  // the time formats write at most this many characters with the end

class COverlay {
 public:
  // Loads the overlay models and reserves the vertex blocks / frees them.
  void init();
  void kill();
  // Race start: the in-race font's metrics, display mode 1. The text is
  // written in the on-screen font of the moment (the end of loading makes
  // the fonts again).
  void reset();
  // Once per race frame.
  void update(float dt);

  // ---- rectangles
  // Fills x1..x2, y1..y2 with a 0xAARRGGBB colour at the depth (0 or less:
  // the next 2D depth); blended when the alpha is below 255.
  void drawRect(int x1, int y1, int x2, int y2, uint32_t colour, float depth);
  // A band across the top / bottom of the screen, h pixels high.
  void drawTopBand(int h, uint32_t colour);
  void drawBottomBand(int h, uint32_t colour);
  // Opacity at time t of something shown for p seconds that fades in and
  // out over f seconds (0..1).
  static float fadeAlpha(float t, float p, float f);

  // ---- text in the current colour, at the given opacity (0..1)
  void print(const char* text, int x, int y, float opacity);          // top-left at (x, y)
  void printRight(const char* text, int x, int y, float opacity);     // ending at x
  void printCentered(const char* text, int x, int y, float opacity);  // centred on x
  void drawText(const char* text, int x, int y, float opacity);       // centred on x, its middle at y
  int getTextWidth(const char* text) const;  // of the widest line
  int getLineHeight() const { return lineHeight; }
  int getCharWidth() const { return charWidth; }

  // ---- the text colour
  void setColor(int r, int g, int b) { red = r, green = g, blue = b; }
  void setBlack() { setColor(0, 0, 0); }
  void setWhite() { setColor(255, 255, 255); }
  void setRed() { setColor(255, 0, 0); }
  void setGreen() { setColor(0, 255, 0); }
  void setBlue() { setColor(0, 0, 255); }
  void setYellow() { setColor(255, 255, 0); }
  void setCyan() { setColor(0, 255, 255); }
  void setDisplayMode(int mode) { displayMode = mode; }

  // ---- times (float seconds) into a buffer of at least kTimeTextSize
  // "MM:SS.mmm"; with signedTime a non-zero time gets "+" or "-" first.
  static void printTime(float seconds, char* buffer, int signedTime);
  // The same, written digit by digit; a field too narrow for its value
  // shows "!" characters.
  static void printTimeFast(float seconds, char* buffer, int signedTime);
  // Under a minute "<sign>S.mmm", else "<sign>S seconds" with at most 999;
  // the sign is a blank, or with signedTime "+" / "-" (a blank for 0).
  static void printSeconds(float seconds, char* buffer, int signedTime);

  int red = 255, green = 255, blue = 255;  // the text colour
  int lineHeight = 0;  // the in-race font's largest glyph height and width
  int charWidth = 0;
  int displayMode = 1;  // 0..3
  float displayClock = 0.0f;  // seconds of race shown since the reset

 private:
  static CBitFont* font();
  void* mVertices = nullptr;
};
extern COverlay gOverlay;

// Width characters of v's decimal digits, most significant first, after
// width - digits fill characters, and a NUL; width "!" characters when the
// digits do not fit (or v is negative). The buffer holds width + 1.
void formatDigits(char* buffer, int v, int width, char fill);
