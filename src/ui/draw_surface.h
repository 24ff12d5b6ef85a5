// The drawing surface: a rectangle of the screen that 2D code draws into,
// with an origin and a clip rectangle. Every operation takes coordinates
// relative to the origin and drops pixels outside the clip rectangle; pixels
// go straight into the drawing target (gScreenRows) at 8, 16 or 32 bits.
// The colour, the darken mode, the font and the dash pattern are shared by
// all surfaces. It is the base of every UI component. Main thread only.
#pragma once

#include <cstdint>

class CBitFont;
class CPackedBitmap;

// Frames counted by the frame loops (the UI frame and the race loop); the
// dash patterns advance at most once per frame.
extern uint32_t gFrameNumber;

// Visits the border of a box clockwise, each position once, after ordering
// the corners: the top edge x0..x1 - 1 at y0, the right edge y0..y1 - 1 at
// x1, the bottom edge x1 down to x0 + 1 at y1, the left edge y1 down to
// y0 + 1 at x0. The walk of the dashed and dotted boxes.
template <typename Visit>
void walkBoxBorder(int x0, int y0, int x1, int y1, Visit visit) {
  if (x0 > x1) {
    const int t = x0;
    x0 = x1;
    x1 = t;
  }
  if (y0 > y1) {
    const int t = y0;
    y0 = y1;
    y1 = t;
  }
  for (int x = x0; x <= x1 - 1; ++x) visit(x, y0);
  for (int y = y0; y <= y1 - 1; ++y) visit(x1, y);
  for (int x = x1; x >= x0 + 1; --x) visit(x, y1);
  for (int y = y1; y >= y0 + 1; --y) visit(x0, y);
}

constexpr int kMaxPolyEdges = 40;           // edges of one fillPoly
constexpr int kSurfacePrintBufferSize = 4096;  // texts of the printf forms (longer ones are cut)

class CDrawSurface {
 public:
  // The whole screen less its last column and row.
  CDrawSurface();
  CDrawSurface(int x, int y, int width, int height, const CDrawSurface* parent);
  // Places the surface at (x, y) of the parent (or of the screen) and clips
  // it to the parent's clip rectangle and the screen.
  void init(int x, int y, int width, int height, const CDrawSurface* parent);

  // ---- shared colour, font and dash settings
  // A palette index; -n switches darken mode on with shift n (1..31).
  static void setColor(int index);
  static void setColor(int red, int green, int blue);
  static void setBlack();
  static void setWhite();
  static void setRed();
  static void setGreen();
  static void setBlue();
  static void setYellow();
  static void setMagenta();
  static void setCyan();
  static void setDarkGray();
  static void setGray();
  static void setLightGray();
  static void setFont(CBitFont* font);  // null: the 2D layer's built-in text
  static CBitFont* getFont();
  static void setDashLength(int length);
  static int getDashLength();
  static void setDashStep(float seconds);
  static float getDashStep();
  static uint32_t getPixelValue();  // the current colour as a screen pixel
  static int getColorIndex();

  // ---- drawing; boxes are inclusive corners (x0, y0, x1, y1)
  void putPixel(int x, int y) const;
  void drawHLine(int x0, int y, int x1) const;
  void drawVLine(int x, int y0, int y1) const;
  void drawLine(int x0, int y0, int x1, int y1) const;
  void drawDashedLine(int x0, int y0, int x1, int y1) const;
  void drawCircle(int centreX, int centreY, int radius) const;
  // The circle whose bounding square has the named corner at (x, y).
  void drawCircleTL(int x, int y, int radius) const;
  void drawCircleTR(int x, int y, int radius) const;
  void drawCircleBL(int x, int y, int radius) const;
  void drawCircleBR(int x, int y, int radius) const;
  void drawBox(int x0, int y0, int x1, int y1) const;
  void drawDottedBox(int x0, int y0, int x1, int y1) const;
  void drawDashedBox(int x0, int y0, int x1, int y1) const;
  void drawFrame() const;  // the whole surface
  void drawDottedFrame() const;
  void drawDashedFrame() const;
  // A w x h box centred on (cx, cy).
  void drawBoxAt(int cx, int cy, int w, int h) const;
  void drawDottedBoxAt(int cx, int cy, int w, int h) const;
  void drawDashedBoxAt(int cx, int cy, int w, int h) const;
  // A w x h box centred in the box x0..x1, y0..y1.
  void drawBoxIn(int x0, int x1, int y0, int y1, int w, int h) const;
  void drawDottedBoxIn(int x0, int x1, int y0, int y1, int w, int h) const;
  void drawDashedBoxIn(int x0, int x1, int y0, int y1, int w, int h) const;
  void fillBox(int x0, int y0, int x1, int y1) const;
  void fill() const;
  // Even-odd fill of a polygon of count (x, y) pairs.
  void fillPoly(int count, const int32_t* points) const;
  // The closed outline of a polygon.
  void drawPoly(int count, const int32_t* points) const;
  // A packed bitmap with its top-left corner at (x, y), clipped to the clip rectangle.
  void drawPackedBitmap(int x, int y, const CPackedBitmap& bitmap) const;
  // A line through the cockpit's line routine in the current colour index,
  // anti-aliased, within the clip rectangle less its last column and row.
  void drawCockpitLine(int x0, int y0, int x1, int y1) const;

  // ---- text in the current font and colour
  // The core: alignment 0 left at (x0, y0), 1 ending at x0, 2 centred on x0,
  // 3 left at x0 centred on y0, 4 centred on (x0, y0), 5 centred between x0
  // and x1, 6 centred between y0 and y1, 7 centred in the box.
  void drawText(const char* text, int x0, int x1, int y0, int y1, int alignment) const;
  void print(const char* text, int x, int y) const;
  void print(int x, int y, const char* text) const;
  void printf(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));
  void printRight(const char* text, int x, int y) const;
  void printRight(int x, int y, const char* text) const;
  void printRightf(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));
  void printCentered(const char* text, int x, int y) const;
  void printCentered(int x, int y, const char* text) const;
  void printCenteredf(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));
  void printMiddle(const char* text, int x, int y) const;
  void printMiddle(int x, int y, const char* text) const;
  void printMiddlef(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));
  void printCenteredMiddle(const char* text, int x, int y) const;
  void printCenteredMiddle(int x, int y, const char* text) const;
  void printCenteredMiddlef(int x, int y, const char* format, ...) const __attribute__((format(printf, 4, 5)));
  void printBetween(const char* text, int x0, int x1, int y) const;
  void printBetween(int x0, int x1, int y, const char* text) const;
  void printBetweenf(int x0, int x1, int y, const char* format, ...) const __attribute__((format(printf, 5, 6)));
  void printMiddleBetween(const char* text, int x, int y0, int y1) const;
  void printMiddleBetween(int x, int y0, int y1, const char* text) const;
  void printMiddleBetweenf(int x, int y0, int y1, const char* format, ...) const
      __attribute__((format(printf, 5, 6)));
  void printInBox(const char* text, int x0, int x1, int y0, int y1) const;
  void printInBox(int x0, int x1, int y0, int y1, const char* text) const;
  void printInBoxf(int x0, int x1, int y0, int y1, const char* format, ...) const
      __attribute__((format(printf, 6, 7)));
  void printCenteredLine(const char* text, int y) const;
  void printCenteredLine(int y, const char* text) const;
  void printCenteredLinef(int y, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void printMiddleLine(const char* text, int x) const;
  void printMiddleLine(int x, const char* text) const;
  void printMiddleLinef(int x, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void printInSurface(const char* text) const;
  void printInSurfacef(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  // ---- metrics of the current font (or of the built-in text)
  static int getCharWidth(int ch);
  static int getFontHeight();
  static int getTextWidth(const char* text);

  // A drawing self-test in the middle of the screen (640 x 480 and larger).
  static void drawTest(CBitFont* font);

  int32_t width, height;
  int32_t originX, originY;
  int32_t clipX0, clipY0;
  int32_t clipX1, clipY1;

 private:
  void span(int x0, int x1, int y) const;  // screen coordinates, already clipped
  void plotScreen(int x, int y) const;     // screen coordinates, clip tested
  void dashedBox(int x0, int y0, int x1, int y1) const;
};
