/*
 * Draws spans, lines, circles, boxes, polygons and text into the screen's rows, shifted by a
 * surface's origin and cut to its clip rectangle. Shapes come down to plotScreen or span, and both
 * end in writeSpan, where pixel depth and darkening are applied; text, packed bitmaps and cockpit
 * lines go to other drawing code, with the clip handed along. Colour, font and dash settings live
 * in gState, shared by all surfaces, so a setter affects whatever is drawn next on any of them. A
 * surface takes the screen size when it is set up, so the video mode has to be known by then.
 */
#include "ui/draw_surface.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/cockpit_utils.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/packed_bitmap.h"
#include "render/screen.h"
#include "foundation/system/clock.h"
#include "ui/bit_font.h"

// Compared by advanceDash to move the dashes once per frame; while it keeps its value, the dashes
// stand still.
uint32_t gFrameNumber = 0;

namespace {

// One dash pattern's phase and the time gathered toward its next step.
struct SDashPhase {
  // Position in the pattern in pixels, kept from 0 to twice the dash length.
  float phase = 0.0f;
  float accumulator = 0.0f;
  // Starts unlike gFrameNumber's initial 0, so the first use already counts as a new frame.
  uint32_t frame = 0xFFFFFFFFu;  // frame of the last advance
};

// The state all surfaces share.
struct SSurfaceState {
  uint32_t pixel = 0;        // the colour as a screen pixel
  int32_t colourIndex = 0;   // its palette index
  // While set, writeSpan dims the pixels already on the screen and ignores the colour above, which
  // keeps its earlier value.
  bool darken = false;
  int32_t darkenShift = 0;
  uint32_t darkenMask = 0;   // the channels' mask, doubled into the upper half
  CBitFont* font = nullptr;
  int32_t dashLength = 1;
  float dashStep = 0.1f;
  // Lines and boxes advance separately; dashed and dotted boxes share the second phase.
  SDashPhase line, box;
};
SSurfaceState gState;

// C++ leaves a shift by a negative amount or by 32 and more undefined, so those give 0.
uint32_t shiftLeft(uint32_t v, int32_t s) { return s >= 0 && s < 32 ? v << s : 0; }

void checkDepth(const char* message) {
  if (gScreenBpp != 8 && gScreenBpp != 16 && gScreenBpp != 32) FATAL_ERROR("%s", message);
}

// At 16 bits a channel is divided by its scale to fit its few bits, so a scale of 8 turns 255 into
// 31; the lower limit of 1 prevents a division by zero. Other depths keep all eight bits.
uint32_t packed(int red, int green, int blue) {
  const uint32_t r = uint32_t(std::clamp(red, 0, 255)), g = uint32_t(std::clamp(green, 0, 255)),
                 b = uint32_t(std::clamp(blue, 0, 255));
  if (gScreenBpp == 16)
    return shiftLeft(r / uint32_t(std::max(gRedScale, 1)), gRedShift) |
           shiftLeft(g / uint32_t(std::max(gGreenScale, 1)), gGreenShift) |
           shiftLeft(b / uint32_t(std::max(gBlueScale, 1)), gBlueShift);
  return shiftLeft(r, gRedShift) | shiftLeft(g, gGreenShift) | shiftLeft(b, gBlueShift);
}

// Writes the current colour (or darkens) count pixels of a row from column x.
void writeSpan(uint8_t* row, int x, int count) {
  // Nothing is clipped here: callers must pass a column and count that lie inside the row.
  switch (gScreenBpp) {
    case 8:
      // An 8-bit pixel is a palette index, which a shift cannot darken, so darkening leaves the
      // row as it is.
      if (!gState.darken) std::memset(row + x, int(gState.pixel & 0xFF), size_t(count));
      return;
    case 16: {
      uint8_t* p = row + size_t(x) * 2;
      for (int i = 0; i < count; ++i, p += 2) {
        uint16_t v = uint16_t(gState.pixel);
        if (gState.darken) {
          std::memcpy(&v, p, 2);
          v = uint16_t((v >> gState.darkenShift) & gState.darkenMask);
        }
        std::memcpy(p, &v, 2);
      }
      return;
    }
    case 32: {
      uint8_t* p = row + size_t(x) * 4;
      for (int i = 0; i < count; ++i, p += 4) {
        uint32_t v = gState.pixel;
        if (gState.darken) {
          std::memcpy(&v, p, 4);
          // The shift pushes low bits of one channel into the next, and the mask removes them.
          // With 8-bit channels and a shift of 1, 0xFF8040 becomes 0x7FC020 and, masked with
          // 0x7F7F7F, 0x7F4020: each channel halved.
          v = (v >> gState.darkenShift) & gState.darkenMask;
        }
        std::memcpy(p, &v, 4);
      }
      return;
    }
    default: FATAL_ERROR("Invalid bitsPerPixel!");
  }
}

// The row of the drawing target at y, or null when there is none.
uint8_t* targetRow(int y) {
  // The row table has its own length, so y is tested against that as well as against the screen
  // height.
  if (!gScreenRows || y < 0 || y >= gScreenHeight || y >= gScreenRowCount) return nullptr;
  return gScreenRows[y];
}

void advanceDash(SDashPhase& d) {
  // Only the first user in a frame advances the phase; later ones in that frame draw with the same
  // phase.
  if (d.frame == gFrameNumber) return;
  d.frame = gFrameNumber;
  d.accumulator += frameSeconds();
  if (d.accumulator > gState.dashStep) {
    // With a step of 0.1 s, 0.25 s gathered moves the phase on by 2.5. A step of 0 or less sets a
    // value past the limit, which the next line turns into 0, so the pattern rests at its start.
    d.phase = gState.dashStep > 0.0f ? d.phase + d.accumulator / gState.dashStep : 2.0f * float(gState.dashLength) + 1.0f;
    if (d.phase > 2.0f * float(gState.dashLength)) d.phase = 0.0f;
    d.accumulator = 0.0f;
  }
}

bool dashOn(int m) {
  // With a length of 4, counts 0 to 3 are drawn and 4 to 7 left out. The absolute value is there
  // because dashed lines may count below zero; the length is held at 1 or more by setDashLength,
  // so the period is never 0.
  const int period = 2 * gState.dashLength;
  return std::abs(m) % period < gState.dashLength;
}

// Rounds down where plain division would round toward zero: -1 gives -1, not 0. Clipped ends
// therefore round the same way on both sides of zero.
int64_t floorDiv65536(int64_t v) { return v >= 0 ? v / 65536 : -((-v + 65535) / 65536); }

// The 2D layer's clip window set to a surface's clip rectangle for the
// lifetime of the object, and put back afterwards.
class ScopedClipWindow {
 public:
  explicit ScopedClipWindow(const CDrawSurface& s)
      : mSaved{gClipLeft, gClipTop, gClipRight, gClipBottom, gClipWidth, gClipHeight} {
    gClipLeft = s.clipX0, gClipTop = s.clipY0, gClipRight = s.clipX1, gClipBottom = s.clipY1;
    // The clip edges are inclusive, hence the 1: columns 10 to 19 are 10 wide.
    gClipWidth = s.clipX1 - s.clipX0 + 1, gClipHeight = s.clipY1 - s.clipY0 + 1;
  }
  ~ScopedClipWindow() {
    gClipLeft = mSaved[0], gClipTop = mSaved[1], gClipRight = mSaved[2], gClipBottom = mSaved[3];
    gClipWidth = mSaved[4], gClipHeight = mSaved[5];
  }
  // A copy would put the saved window back a second time, at the end of its own lifetime.
  ScopedClipWindow(const ScopedClipWindow&) = delete;
  ScopedClipWindow& operator=(const ScopedClipWindow&) = delete;

 private:
  const int32_t mSaved[6];
};

}  // namespace

// ---------------------------------------------------------------- set-up

CDrawSurface::CDrawSurface() { init(0, 0, gScreenWidth - 1, gScreenHeight - 1, nullptr); }

CDrawSurface::CDrawSurface(int x, int y, int w, int h, const CDrawSurface* parent) { init(x, y, w, h, parent); }

// The origin may lie outside the parent, while the clip may not. A 60-wide child at x = -20 in a
// parent whose origin and clip start at 100 gets origin 80 and clips from 100 to 139, if the
// parent reaches that far. The parent is read only here, so changing it later does not move the
// child.
void CDrawSurface::init(int x, int y, int w, int h, const CDrawSurface* parent) {
  width = w;
  height = h;
  originX = x;
  originY = y;
  if (parent) {
    originX = x + parent->originX;
    originY = y + parent->originY;
  }
  clipX0 = originX;
  clipY0 = originY;
  clipX1 = originX + w - 1;
  clipY1 = originY + h - 1;
  // The parent's clip was already cut by its own parent, so nesting can only narrow the area.
  // Without any overlap the right edge ends up left of the left edge, or the bottom above the top,
  // and drawing finds nothing to do.
  if (parent) {
    clipX0 = std::max(clipX0, parent->clipX0);
    clipY0 = std::max(clipY0, parent->clipY0);
    clipX1 = std::min(clipX1, parent->clipX1);
    clipY1 = std::min(clipY1, parent->clipY1);
  }
  clipX0 = std::max(clipX0, 0);
  clipY0 = std::max(clipY0, 0);
  clipX1 = std::min(clipX1, gScreenWidth - 1);
  clipY1 = std::min(clipY1, gScreenHeight - 1);
}

// ---------------------------------------------------------------- colour and font

void CDrawSurface::setColor(int index) {
  checkDepth("Invalid bitsPerPixel in CDrawSurface::setColor");
  // A negative index asks for darkening instead of a colour: -1 halves what is on the screen, -2
  // quarters it.
  if (index < 0) {
    const int n = std::min(-index, 31);
    gState.darken = true;
    gState.darkenShift = n;
    gState.colourIndex = 0;
    // Holds the largest value each channel can have after the shift. With a scale of 8 and a shift
    // of 1, that is 31 >> 1 = 15, placed at the channel's position.
    uint32_t mask = 0;
    mask |= shiftLeft((255u / uint32_t(std::max(gRedScale, 1))) >> n, gRedShift);
    mask |= shiftLeft((255u / uint32_t(std::max(gGreenScale, 1))) >> n, gGreenShift);
    mask |= shiftLeft((255u / uint32_t(std::max(gBlueScale, 1))) >> n, gBlueShift);
    if (gScreenBpp == 16) mask = (mask & 0xFFFF) | (mask & 0xFFFF) << 16;
    gState.darkenMask = mask;
    return;
  }
  gState.darken = false;
  gState.colourIndex = index & 255;
  const uint8_t* rgb = gPalette[index & 255];
  gState.pixel = gScreenBpp == 8 ? uint32_t(index & 255) : packed(rgb[0], rgb[1], rgb[2]);
}

void CDrawSurface::setColor(int red, int green, int blue) {
  checkDepth("Invalid bitsPerPixel in CDrawSurface::setColor");
  gState.darken = false;
  const int r = std::clamp(red, 0, 255), g = std::clamp(green, 0, 255), b = std::clamp(blue, 0, 255);
  // Five bits of each channel form a 15-bit table index: pure red gives 31 << 10 = 31744. The
  // palette index is kept at every depth because cockpit lines and text without a font are drawn
  // with it.
  gState.colourIndex = gQuickColorMap[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
  gState.pixel = gScreenBpp == 8 ? uint32_t(gState.colourIndex) : packed(r, g, b);
}

void CDrawSurface::setBlack() { setColor(0, 0, 0); }
void CDrawSurface::setWhite() { setColor(255, 255, 255); }
void CDrawSurface::setRed() { setColor(255, 0, 0); }
void CDrawSurface::setGreen() { setColor(0, 255, 0); }
void CDrawSurface::setBlue() { setColor(0, 0, 255); }
void CDrawSurface::setYellow() { setColor(255, 255, 0); }
void CDrawSurface::setMagenta() { setColor(255, 0, 255); }
void CDrawSurface::setCyan() { setColor(0, 255, 255); }
void CDrawSurface::setDarkGray() { setColor(64, 64, 64); }
void CDrawSurface::setGray() { setColor(128, 128, 128); }
void CDrawSurface::setLightGray() { setColor(192, 192, 192); }

void CDrawSurface::setFont(CBitFont* font) { gState.font = font; }
CBitFont* CDrawSurface::getFont() { return gState.font; }
// A dash shorter than one pixel would divide by zero; it is one pixel.
void CDrawSurface::setDashLength(int length) { gState.dashLength = std::max(length, 1); }
int CDrawSurface::getDashLength() { return gState.dashLength; }
void CDrawSurface::setDashStep(float seconds) { gState.dashStep = seconds; }
float CDrawSurface::getDashStep() { return gState.dashStep; }
uint32_t CDrawSurface::getPixelValue() { return gState.pixel; }
int CDrawSurface::getColorIndex() { return gState.colourIndex; }

// ---------------------------------------------------------------- pixels and spans

void CDrawSurface::plotScreen(int x, int y) const {
  // The clip was cut to the screen size at set-up. The width is tested again because the present
  // one may be smaller, and targetRow does the same for y.
  if (x < clipX0 || x > clipX1 || y < clipY0 || y > clipY1 || x >= gScreenWidth) return;
  if (uint8_t* row = targetRow(y)) writeSpan(row, x, 1);
}

// Takes screen coordinates and knows nothing of the clip rectangle; callers cut the span to it
// first. Only the screen's own edges are enforced here.
void CDrawSurface::span(int x0, int x1, int y) const {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, gScreenWidth - 1);
  if (x1 < x0) return;
  if (uint8_t* row = targetRow(y)) writeSpan(row, x0, x1 - x0 + 1);
}

void CDrawSurface::putPixel(int x, int y) const { plotScreen(x + originX, y + originY); }

// The ends must come in order, left then right: a reversed pair counts as empty and draws nothing.
// drawVLine and fillBox expect the same.
void CDrawSurface::drawHLine(int x0, int y, int x1) const {
  y += originY;
  if (y < clipY0 || y > clipY1) return;
  x0 = std::max(x0 + originX, clipX0);
  x1 = std::min(x1 + originX, clipX1);
  if (x1 < x0) return;
  span(x0, x1, y);
}

void CDrawSurface::drawVLine(int x, int y0, int y1) const {
  x += originX;
  if (x < clipX0 || x > clipX1) return;
  y0 = std::max(y0 + originY, clipY0);
  y1 = std::min(y1 + originY, clipY1);
  for (int y = y0; y <= y1; ++y) span(x, x, y);
}

void CDrawSurface::fillBox(int x0, int y0, int x1, int y1) const {
  x0 = std::max(x0 + originX, clipX0);
  y0 = std::max(y0 + originY, clipY0);
  x1 = std::min(x1 + originX, clipX1);
  y1 = std::min(y1 + originY, clipY1);
  if (x1 < x0) return;
  for (int y = y0; y <= y1; ++y) span(x0, x1, y);
}

void CDrawSurface::fill() const { fillBox(0, 0, width - 1, height - 1); }

// ---------------------------------------------------------------- lines

namespace {

// Clips a line in screen coordinates to the rectangle; false when nothing is left.
bool clipLine(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1, const CDrawSurface& s) {
  // Each bit says the point lies beyond one side. If both ends share a bit, the whole line is
  // outside that side; if neither has one, the line is fully inside.
  const auto outcode = [&](int64_t x, int64_t y) {
    return (y > s.clipY1 ? 1 : 0) | (y < s.clipY0 ? 2 : 0) | (x > s.clipX1 ? 4 : 0) | (x < s.clipX0 ? 8 : 0);
  };
  int c0 = outcode(x0, y0), c1 = outcode(x1, y1);
  for (int round = 0;; ++round) {
    // Each round moves one end onto a side of the rectangle, so a few are normally enough; the
    // count stops a line that never settles.
    if (round >= 100) FATAL_ERROR("2d line clipping exceeded max iterations");
    if (!(c0 | c1)) return true;
    if (c0 & c1) return false;
    const bool first = c0 != 0;
    const int code = first ? c0 : c1;
    int64_t x, y;
    // The division below cannot be by zero: this end is beyond the top or bottom and the other is
    // not beyond that same side, so their rows differ. The same holds for columns in the other
    // branch.
    if (code & 3) {
      const int64_t c = (code & 1) ? s.clipY1 : s.clipY0;
      // The fraction of the way from the first end, in 1/65536. For (0, -10) to (100, 10) and a
      // top edge at 0 it is 10 * 65536 / 20 = 32768, which puts x at 50.
      const int64_t d = ((c - y0) * 65536) / (y1 - y0);
      x = x0 + floorDiv65536(d * (x1 - x0));
      y = c;
    } else {
      const int64_t c = (code & 4) ? s.clipX1 : s.clipX0;
      const int64_t d = ((c - x0) * 65536) / (x1 - x0);
      y = y0 + floorDiv65536(d * (y1 - y0));
      x = c;
    }
    if (first) {
      x0 = x, y0 = y;
      c0 = outcode(x0, y0);
    } else {
      x1 = x, y1 = y;
      c1 = outcode(x1, y1);
    }
  }
}

}  // namespace

void CDrawSurface::drawLine(int ax, int ay, int bx, int by) const {
  int64_t x0 = int64_t(ax) + originX, y0 = int64_t(ay) + originY, x1 = int64_t(bx) + originX, y1 = int64_t(by) + originY;
  if (!clipLine(x0, y0, x1, y1, *this)) return;
  // Ordered from top to bottom, so y only ever steps down and sx alone carries the sideways
  // direction.
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int dy = int(y1 - y0), dx = int(std::abs(x1 - x0)), sx = x1 >= x0 ? 1 : -1;
  int x = int(x0), y = int(y0);
  // Steps along the longer axis, while the error term decides when the shorter one moves. For dx =
  // 4 and dy = 2 it starts at 0 and plots (0,0), (1,0), (2,1), (3,1), (4,2).
  if (dx > dy) {
    int e = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i) {
      plotScreen(x, y);
      if (e > 0) ++y, e -= dx;
      x += sx;
      e += dy;
    }
  } else {
    int e = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i) {
      plotScreen(x, y);
      if (e > 0) x += sx, e -= dy;
      ++y;
      e += dx;
    }
  }
}

void CDrawSurface::drawDashedLine(int ax, int ay, int bx, int by) const {
  // Comes before the clip test, so the pattern keeps moving even while the line is out of sight.
  advanceDash(gState.line);
  int64_t x0 = int64_t(ax) + originX, y0 = int64_t(ay) + originY, x1 = int64_t(bx) + originX, y1 = int64_t(by) + originY;
  if (!clipLine(x0, y0, x1, y1, *this)) return;
  // The walk below runs from top to bottom, but the dashes should travel from the first end to the
  // second. Counting down from the first end does that; when the ends are swapped the walk starts
  // at the second end, and counting up gives the same motion.
  const int direction = y0 > y1 ? 1 : -1;  // +1 when the first end lies below the second
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int dy = int(y1 - y0), dx = int(std::abs(x1 - x0)), sx = x1 >= x0 ? 1 : -1;
  int x = int(x0), y = int(y0);
  int m = int(gState.line.phase);
  const auto plot = [&] {
    if (dashOn(m)) plotScreen(x, y);
    // Counts pixels that are not drawn too, as the gaps depend on it.
    m += direction;
  };
  if (dx > dy) {
    int e = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i) {
      plot();
      if (e > 0) ++y, e -= dx;
      x += sx;
      e += dy;
    }
  } else {
    int e = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i) {
      plot();
      if (e > 0) x += sx, e -= dy;
      ++y;
      e += dx;
    }
  }
}

void CDrawSurface::drawPoly(int count, const int32_t* points) const {
  if (count < 1 || !points) return;
  // One point closes on itself: a line from the point to itself, one pixel.
  for (int i = 0; i < count; ++i) {
    // The remainder closes the outline: three points give the edges 0-1, 1-2 and 2-0.
    const int j = (i + 1) % count;
    drawLine(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1]);
  }
}

// ---------------------------------------------------------------- packed bitmaps and cockpit lines

void CDrawSurface::drawPackedBitmap(int x, int y, const CPackedBitmap& bitmap) const {
  if (clipX0 > clipX1 || clipY0 > clipY1) return;
  // The position is moved to screen coordinates because the clip edges passed with it are already
  // in them.
  bitmap.drawInside(x + originX, y + originY, clipX0, clipY0, clipX1, clipY1);
}

void CDrawSurface::drawCockpitLine(int x0, int y0, int x1, int y1) const {
  if (clipX0 > clipX1 || clipY0 > clipY1) return;
  // This drawing call takes no clip of its own, so the surface's rectangle is lent to the 2D layer
  // for its duration.
  const ScopedClipWindow window(*this);
  // The antialias setting is shared with other cockpit drawing, so it is forced to 1 for this line
  // only and then put back.
  const int antialias = getCockpitAntialias();
  setCockpitAntialias(1);
  ::drawCockpitLine(x0 + originX, y0 + originY, x1 + originX, y1 + originY, gState.colourIndex);
  setCockpitAntialias(antialias);
}

// ---------------------------------------------------------------- circles

void CDrawSurface::drawCircle(int cx, int cy, int r) const {
  if (r <= 0) return;
  // Walks one eighth of the circle from its bottom point and mirrors each step eight ways; d
  // decides whether y moves inwards. A radius of 5 gives (0,5), (1,5), (2,5), (3,4), (4,3), and
  // stops there because x has reached y.
  int x = 0, y = r, d = 1 - r;
  for (;;) {
    putPixel(cx + x, cy + y);
    putPixel(cx - x, cy + y);
    putPixel(cx + x, cy - y);
    putPixel(cx - x, cy - y);
    putPixel(cx + y, cy + x);
    putPixel(cx - y, cy + x);
    putPixel(cx + y, cy - x);
    putPixel(cx - y, cy - x);
    if (x >= y) break;
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * x + 5 - 2 * y;
      --y;
    }
    ++x;
  }
}

// These four take a corner of the square around the circle instead of its centre: here x and y are
// the top left, and the circle reaches to x + 2r and y + 2r.
void CDrawSurface::drawCircleTL(int x, int y, int r) const { drawCircle(x + r, y + r, r); }
void CDrawSurface::drawCircleTR(int x, int y, int r) const { drawCircle(x - r, y + r, r); }
void CDrawSurface::drawCircleBL(int x, int y, int r) const { drawCircle(x + r, y - r, r); }
void CDrawSurface::drawCircleBR(int x, int y, int r) const { drawCircle(x - r, y - r, r); }

// ---------------------------------------------------------------- boxes

void CDrawSurface::drawBox(int x0, int y0, int x1, int y1) const {
  drawHLine(x0, y0, x1);
  drawHLine(x0, y1, x1);
  drawVLine(x0, y0, y1);
  drawVLine(x1, y0, y1);
}

void CDrawSurface::dashedBox(int x0, int y0, int x1, int y1) const {
  advanceDash(gState.box);
  int c = int(gState.box.phase);
  // The counter moves on for every border pixel, including those putPixel clips away, so the
  // dashes keep their places when part of the box is hidden.
  walkBoxBorder(x0, y0, x1, y1, [&](int x, int y) {
    if (dashOn(c)) putPixel(x, y);
    ++c;
  });
}

void CDrawSurface::drawDashedBox(int x0, int y0, int x1, int y1) const { dashedBox(x0, y0, x1, y1); }

void CDrawSurface::drawDottedBox(int x0, int y0, int x1, int y1) const {
  const int length = gState.dashLength;
  const float step = gState.dashStep;
  // A length of 1 draws every other border pixel. With a step of 0, an advance that has gathered
  // time returns the box phase to 0 instead of moving it. Both settings are shared, so they are
  // put back after the box.
  gState.dashLength = 1;
  gState.dashStep = 0.0f;
  dashedBox(x0, y0, x1, y1);
  gState.dashLength = length;
  gState.dashStep = step;
}

void CDrawSurface::drawFrame() const { drawBox(0, 0, width - 1, height - 1); }
void CDrawSurface::drawDottedFrame() const { drawDottedBox(0, 0, width - 1, height - 1); }
void CDrawSurface::drawDashedFrame() const { drawDashedBox(0, 0, width - 1, height - 1); }

namespace {

struct Box {
  int x0, y0, x1, y1;
};
// An even size has no middle pixel, so its extra one goes to the left or top: around 10, a width
// of 4 covers 8 to 11 and a width of 5 covers 8 to 12.
Box centredBox(int cx, int cy, int w, int h) {
  return Box{cx - w / 2, cy - h / 2, cx + w / 2 - (w % 2 == 0 ? 1 : 0), cy + h / 2 - (h % 2 == 0 ? 1 : 0)};
}
// Centres a box in an inclusive range: a width of 4 in 0 to 9 starts at 3 and ends at 6, leaving
// three pixels on each side. Both x limits come before the y limits, unlike in drawBox.
Box boxInside(int x0, int x1, int y0, int y1, int w, int h) {
  const int left = (x0 + x1 - w + 1) / 2, top = (y0 + y1 - h + 1) / 2;
  return Box{left, top, left + w - 1, top + h - 1};
}

}  // namespace

void CDrawSurface::drawBoxAt(int cx, int cy, int w, int h) const {
  const Box b = centredBox(cx, cy, w, h);
  drawBox(b.x0, b.y0, b.x1, b.y1);
}
void CDrawSurface::drawDottedBoxAt(int cx, int cy, int w, int h) const {
  const Box b = centredBox(cx, cy, w, h);
  drawDottedBox(b.x0, b.y0, b.x1, b.y1);
}
void CDrawSurface::drawDashedBoxAt(int cx, int cy, int w, int h) const {
  const Box b = centredBox(cx, cy, w, h);
  drawDashedBox(b.x0, b.y0, b.x1, b.y1);
}
void CDrawSurface::drawBoxIn(int x0, int x1, int y0, int y1, int w, int h) const {
  const Box b = boxInside(x0, x1, y0, y1, w, h);
  drawBox(b.x0, b.y0, b.x1, b.y1);
}
void CDrawSurface::drawDottedBoxIn(int x0, int x1, int y0, int y1, int w, int h) const {
  const Box b = boxInside(x0, x1, y0, y1, w, h);
  drawDottedBox(b.x0, b.y0, b.x1, b.y1);
}
void CDrawSurface::drawDashedBoxIn(int x0, int x1, int y0, int y1, int w, int h) const {
  const Box b = boxInside(x0, x1, y0, y1, w, h);
  drawDashedBox(b.x0, b.y0, b.x1, b.y1);
}

// ---------------------------------------------------------------- polygons

void CDrawSurface::fillPoly(int count, const int32_t* points) const {
  // Scan-line fill: the edges are collected and sorted by top row, then each row is filled between
  // pairs of the edges that cross it.
  if (count < 3 || !points) return;
  struct Edge {
    int64_t top, bottom;
    int64_t x;      // 16.16 at the current row
    int64_t slope;  // 16.16 per row
  };
  Edge edges[kMaxPolyEdges];
  int edgeCount = 0;
  for (int i = 0; i < count; ++i) {
    const int prev = i == 0 ? count - 1 : i - 1;
    int64_t xa = int64_t(points[2 * prev]) + originX, ya = int64_t(points[2 * prev + 1]) + originY;
    int64_t xb = int64_t(points[2 * i]) + originX, yb = int64_t(points[2 * i + 1]) + originY;
    // A horizontal edge has no single crossing with a row; the edges next to it already bound the
    // fill there.
    if (ya == yb) continue;
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    // Edges wholly above or below the clip are left out before the limit is checked, so only those
    // that can matter use up places. Edges to the left or right must stay, since they still pair
    // up with others.
    if (yb < clipY0 || ya > clipY1) continue;
    if (edgeCount == kMaxPolyEdges) FATAL_ERROR("CDrawSurface::fillPoly - too many edges!");
    Edge& e = edges[edgeCount++];
    e.top = ya;
    e.bottom = yb;
    e.x = xa * 65536;
    // The sideways move per row: from (10, 0) to (20, 4) it is 10 * 65536 / 4 = 163840, or 2.5
    // pixels.
    e.slope = ((xb - xa) * 65536) / (yb - ya);
    // Jumps straight to the first visible row, moving x by all the skipped rows at once, so a
    // polygon starting far above the clip costs no extra rows.
    if (e.top < clipY0) {
      e.x += e.slope * (clipY0 - e.top);
      e.top = clipY0;
    }
    if (e.bottom > clipY1) e.bottom = clipY1;
  }
  if (edgeCount < 2) return;
  // The loop below takes edges from the front only, so they have to be in order of their top rows.
  for (int i = 0; i < edgeCount; ++i)
    for (int j = 0; j + 1 < edgeCount - i; ++j)
      if (edges[j].top > edges[j + 1].top) std::swap(edges[j], edges[j + 1]);

  Edge* active[kMaxPolyEdges];
  int activeCount = 0, next = 0;
  int64_t y = edges[0].top;
  while (next < edgeCount || activeCount > 0) {
    while (next < edgeCount && edges[next].top <= y) active[activeCount++] = &edges[next++];
    // Sorted again on each row, because edges may cross and new ones join at the end of the list.
    for (int i = 0; i < activeCount; ++i)
      for (int j = 0; j + 1 < activeCount - i; ++j)
        if (active[j]->x > active[j + 1]->x) std::swap(active[j], active[j + 1]);
    // Filling from the first crossing to the second, the third to the fourth and so on leaves
    // areas enclosed twice empty, as the even-odd rule does.
    for (int i = 0; i + 1 < activeCount; i += 2) {
      // The edges are in screen coordinates: the span is clipped here.
      if (y < clipY0 || y > clipY1) continue;
      // The shift rounds down to whole pixels, and both ends belong to the span.
      const int64_t left = std::max<int64_t>(active[i]->x >> 16, clipX0);
      const int64_t right = std::min<int64_t>(active[i + 1]->x >> 16, clipX1);
      if (left <= right) span(int(left), int(right), int(y));
    }
    ++y;
    int kept = 0;
    // An edge leaves on reaching its bottom row: one from row 0 to 4 takes part in rows 0 to 3,
    // and an edge starting at row 4 takes over without the shared corner counting twice. The edges
    // that stay move to their x for the new row.
    for (int i = 0; i < activeCount; ++i)
      if (y < active[i]->bottom) {
        active[i]->x += active[i]->slope;
        active[kept++] = active[i];
      }
    activeCount = kept;
  }
}

// ---------------------------------------------------------------- text

void CDrawSurface::drawText(const char* text, int x0, int x1, int y0, int y1, int alignment) const {
  // Alignment 0 starts at (x0, y0), 1 ends at x0, 2 centres on x0, 3 centres on y0 and 4 does
  // both; 5 centres between x0 and x1, 6 between y0 and y1, and 7 between both pairs. Any other
  // value draws nothing.
  if (!text || alignment < 0 || alignment > 7) return;
  x0 += originX, x1 += originX, y0 += originY, y1 += originY;
  // Lasts to the end of the method, so both the font and the built-in text are drawn under the
  // surface's clip.
  const ScopedClipWindow window(*this);
  // The font takes the surface's colour even when nothing of the text can
  // show: a later colour -3 glyph draws in it.
  if (gState.font) CBitFont::setSurfaceColor(gState.pixel);
  if (clipX0 <= clipX1 && clipY0 <= clipY1) {
    if (CBitFont* font = gState.font) {
      const int h = font->getHeight(), w = font->getTextWidth(text);
      int x = x0, y = y0;
      switch (alignment) {
        // The last column falls on x0 itself: text 30 wide at 100 starts at 71.
        case 1: x = x0 - w + 1; break;
        case 2: x = x0 - w / 2; break;
        case 3: y = y0 - h / 2; break;
        case 4: x = x0 - w / 2, y = y0 - h / 2; break;
        // Rounds as boxInside does, so text and a box centred in the same range line up.
        case 5: x = (x0 + x1 - w + 1) / 2; break;
        case 6: y = (y0 + y1 - h + 1) / 2; break;
        case 7: x = (x0 + x1 - w + 1) / 2, y = (y0 + y1 - h + 1) / 2; break;
        default: break;
      }
      font->drawString(text, x, y, kFontSurfaceColor, kFontNoShadow);
    } else {
      // The built-in text reads its colour and wrapping from globals, so both are saved, set for
      // this one call and put back. It takes a palette index, not the screen pixel.
      const int colour = gTextColor, wrap = gTextWrap;
      gTextColor = gState.colourIndex;
      gTextWrap = 0;
      switch (alignment) {
        case 0: drawTextTransparent(text, x0, y0); break;
        case 1: drawTextTransparentRight(text, x0, y0); break;
        case 2: drawTextTransparentCentered(text, x0, y0); break;
        // The built-in text is treated as 10 rows high: half of that is taken off to centre on a
        // row, and all of it when centring between two.
        case 3: drawTextTransparent(text, x0, y0 - 5); break;
        case 4: drawTextTransparentCentered(text, x0, y0 - 5); break;
        case 5: drawTextTransparentBetween(text, x0, x1, y0); break;
        case 6: drawTextTransparent(text, x0, (y0 + y1 - 10) / 2); break;
        case 7: drawTextTransparentBetween(text, x0, x1, (y0 + y1 - 10) / 2); break;
        default: break;
      }
      gTextColor = colour;
      gTextWrap = wrap;
    }
  }
}

// A macro because va_start has to stand in the variadic function itself, and because the buffer
// must still exist when drawText reads it. The buffer's size is passed on as the limit for the
// formatted text.
#define SURFACE_FORMAT(buffer, format)                  \
  char buffer[kSurfacePrintBufferSize];                 \
  do {                                                  \
    va_list args;                                       \
    va_start(args, format);                             \
    formatTextV(buffer, sizeof buffer, format, args);   \
    va_end(args);                                       \
  } while (0)

// From here on each variant only picks an alignment for drawText. Those placed at a single point
// pass the same x or y twice, as only alignments 5 to 7 read the second value.
void CDrawSurface::print(const char* text, int x, int y) const { drawText(text, x, x, y, y, 0); }
void CDrawSurface::print(int x, int y, const char* text) const { drawText(text, x, x, y, y, 0); }
void CDrawSurface::printf(int x, int y, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, x, x, y, y, 0);
}
void CDrawSurface::printRight(const char* text, int x, int y) const { drawText(text, x, x, y, y, 1); }
void CDrawSurface::printRight(int x, int y, const char* text) const { drawText(text, x, x, y, y, 1); }
void CDrawSurface::printRightf(int x, int y, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, x, x, y, y, 1);
}
void CDrawSurface::printCentered(const char* text, int x, int y) const { drawText(text, x, x, y, y, 2); }
void CDrawSurface::printCentered(int x, int y, const char* text) const { drawText(text, x, x, y, y, 2); }
void CDrawSurface::printCenteredf(int x, int y, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, x, x, y, y, 2);
}
void CDrawSurface::printMiddle(const char* text, int x, int y) const { drawText(text, x, x, y, y, 3); }
void CDrawSurface::printMiddle(int x, int y, const char* text) const { drawText(text, x, x, y, y, 3); }
void CDrawSurface::printMiddlef(int x, int y, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, x, x, y, y, 3);
}
void CDrawSurface::printCenteredMiddle(const char* text, int x, int y) const { drawText(text, x, x, y, y, 4); }
void CDrawSurface::printCenteredMiddle(int x, int y, const char* text) const { drawText(text, x, x, y, y, 4); }
void CDrawSurface::printCenteredMiddlef(int x, int y, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, x, x, y, y, 4);
}
void CDrawSurface::printBetween(const char* text, int x0, int x1, int y) const { drawText(text, x0, x1, y, y, 5); }
void CDrawSurface::printBetween(int x0, int x1, int y, const char* text) const { drawText(text, x0, x1, y, y, 5); }
void CDrawSurface::printBetweenf(int x0, int x1, int y, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, x0, x1, y, y, 5);
}
void CDrawSurface::printMiddleBetween(const char* text, int x, int y0, int y1) const {
  drawText(text, x, x, y0, y1, 6);
}
void CDrawSurface::printMiddleBetween(int x, int y0, int y1, const char* text) const {
  drawText(text, x, x, y0, y1, 6);
}
void CDrawSurface::printMiddleBetweenf(int x, int y0, int y1, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, x, x, y0, y1, 6);
}
// The limits go in as both x values, then both y values, the order drawText expects.
void CDrawSurface::printInBox(const char* text, int x0, int x1, int y0, int y1) const {
  drawText(text, x0, x1, y0, y1, 7);
}
void CDrawSurface::printInBox(int x0, int x1, int y0, int y1, const char* text) const {
  drawText(text, x0, x1, y0, y1, 7);
}
void CDrawSurface::printInBoxf(int x0, int x1, int y0, int y1, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, x0, x1, y0, y1, 7);
}
// The whole-surface variants use 0 to width - 1 or height - 1; drawText adds the origin, so the
// text is centred in the surface even where part of it is clipped.
void CDrawSurface::printCenteredLine(const char* text, int y) const { drawText(text, 0, width - 1, y, y, 5); }
void CDrawSurface::printCenteredLine(int y, const char* text) const { drawText(text, 0, width - 1, y, y, 5); }
void CDrawSurface::printCenteredLinef(int y, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, 0, width - 1, y, y, 5);
}
void CDrawSurface::printMiddleLine(const char* text, int x) const { drawText(text, x, x, 0, height - 1, 6); }
void CDrawSurface::printMiddleLine(int x, const char* text) const { drawText(text, x, x, 0, height - 1, 6); }
void CDrawSurface::printMiddleLinef(int x, const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, x, x, 0, height - 1, 6);
}
void CDrawSurface::printInSurface(const char* text) const { drawText(text, 0, width - 1, 0, height - 1, 7); }
void CDrawSurface::printInSurfacef(const char* format, ...) const {
  SURFACE_FORMAT(text, format);
  drawText(text, 0, width - 1, 0, height - 1, 7);
}

#undef SURFACE_FORMAT

// ---------------------------------------------------------------- metrics

int CDrawSurface::getCharWidth(int ch) {
  if (gState.font) return gState.font->getCharWidth(ch);
  // The built-in font is measured through strings, so the character is wrapped in one; the same
  // one pixel is taken off as in getTextWidth.
  const char text[2] = {char(ch), 0};
  return textWidth(text) - 1;
}

int CDrawSurface::getFontHeight() { return gState.font ? gState.font->getHeight() : 11; }

int CDrawSurface::getTextWidth(const char* text) {
  if (gState.font) return gState.font->getTextWidth(text);
  return textWidth(text ? text : "") - 1;
}

// ---------------------------------------------------------------- self-test

void CDrawSurface::drawTest(CBitFont* font) {
  // The layout is laid out for at least 640 x 480; on a smaller screen nothing is drawn and no
  // setting is touched.
  if (gScreenWidth < 640 || gScreenHeight < 480) return;
  CBitFont* savedFont = gState.font;
  const CDrawSurface screen;
  // An odd size gives the frame a true middle pixel at (100, 50), which the circles use as their
  // centre.
  const CDrawSurface centre((gScreenWidth - 201) / 2, (gScreenHeight - 101) / 2, 201, 101, &screen);
  // The two children overhang on purpose to show nested clipping: the first loses its 20 leftmost
  // columns, the second its top 10 rows and the columns past 200.
  const CDrawSurface left(-20, 20, 60, 40, &centre);
  const CDrawSurface right(160, -10, 60, 40, &centre);
  setWhite();
  centre.drawFrame();
  centre.drawBox(10, 10, 190, 90);
  setYellow();
  centre.drawCircle(100, 50, 100);
  centre.drawCircle(100, 50, 50);
  centre.drawCircleTL(0, 0, 50);
  centre.drawCircleTR(200, 0, 50);
  centre.drawCircleBL(0, 100, 50);
  centre.drawCircleBR(200, 100, 50);
  // The first pass uses the built-in text, the second the given font, 40 rows lower; with no font
  // given, both use the built-in one.
  for (int pass = 0; pass < 2; ++pass) {
    setFont(pass == 0 ? nullptr : font);
    if (font) font->setPartialClip(pass);
    setCyan();
    centre.print(-10, 5 + 40 * pass, "Hello");
    centre.print(180, 15 + 40 * pass, "Hello\nworld\n...");
  }
  setRed();
  left.fill();
  setBlue();
  right.fill();
  // One line in every alignment, with a marker pixel where it should start.
  for (int row = 0; row < 2; ++row) {
    const CDrawSurface below((gScreenWidth - 201) / 2, (gScreenHeight + 101) / 2 + 4 + row * 110, 201, 101, &screen);
    setFont(row == 0 ? nullptr : font);
    setWhite();
    below.drawFrame();
    for (int a = 0; a < 8; ++a) {
      setGreen();
      // Both y limits are the same row, so alignments 6 and 7 centre on it, and only 5 and 7 make
      // use of the 200.
      below.drawText("Align", 100, 200, 6 + a * 12, 6 + a * 12, a);
      setRed();
      below.putPixel(100, 6 + a * 12);
    }
  }
  setColor(4);
  centre.drawDottedFrame();
  // The font and its partial clipping are put back for later drawing, while the colour stays at
  // index 4.
  if (font) font->setPartialClip(0);
  setFont(savedFont);
}
