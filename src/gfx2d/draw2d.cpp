/*
 * Draws pixels, lines, rectangles and text in software into the rows that gScreenRows points to,
 * turning palette indices into 8, 16 or 32-bit pixels on the way. The shapes read their colour
 * from the shared gCurrentColor, and the clipped routines take their limits from drawableClip,
 * which cuts the clip window down to the real target. init2d has to run first: it sets the video
 * mode, loads gPalette and then loads or builds the quick colour map from it. mapFrameBuffer swaps
 * the target for a caller's buffer until unmapFrameBuffer puts the old one back, so the same
 * routines serve both.
 */
#include "gfx2d/draw2d.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/files/file_layer.h"
#include "foundation/math/fixed_point.h"
#include "foundation/system/input_state.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "gfx2d/source_modules.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/screen.h"
#include "gfx2d/palette_tables.h"

uint8_t gPalette[256][3];
int32_t gCurrentColor = 0;
int32_t gClipLeft = 0, gClipTop = 0, gClipRight = 319, gClipBottom = 199;
int32_t gClipWidth = 320, gClipHeight = 200;
// While these are still zero, drawProjectedPoint puts each point it accepts at (0, 0); setViewport
// computes the working values.
int32_t gProjScaleX = 0, gProjCentreX = 0, gProjScaleY = 0, gProjCentreY = 0;
uint8_t gQuickColorMap[32 * 32 * 32];
float gPaletteBrightness[256];
constinit const std::array<uint32_t, 1920> gReciprocals = [] {
  std::array<uint32_t, 1920> table{};
  table[0] = 0xFFFFFFFFu;
  // Starts at 1 because entry 0 would divide by zero. Entry 3, for example, is 0x55555555.
  for (uint32_t k = 1; k < table.size(); ++k) table[k] = 0xFFFFFFFFu / k;
  return table;
}();
int32_t gTextWrap = 1;
int32_t gTextColor = 248;

namespace {

constexpr int kDefaultTextColor = 248;
constexpr int kTextBufferSize = 4096;
constexpr int kMaxMappedRows = 1440;
constexpr int kQuickMapBytes = 32 * 32 * 32;
// Scales the length of an RGB vector so that a grey keeps its own level: (90, 90, 90) has
// brightness 90, and white has 255.
constexpr float kBrightnessWeight = 0.57735027f;  // 1 / sqrt(3)

// The part of the clip window that lies on the drawing target: the clipped
// routines never write outside either.
struct ClipBox {
  // All four edges are inclusive, and the box is empty when left > right or top > bottom.
  int left, top, right, bottom;
};

ClipBox drawableClip() {
  // The row table and the screen height can differ, so the smaller one counts. A mapped buffer of
  // 100 rows has a table of 1440 entries, and its last drawable row is 99.
  const int rows = std::min(gScreenHeight, gScreenRowCount);
  return ClipBox{std::max(gClipLeft, 0), std::max(gClipTop, 0), std::min(gClipRight, gScreenWidth - 1),
                 std::min(gClipBottom, rows - 1)};
}

bool onTarget(int x, int y) {
  // The range tests come first because gScreenRows[y] may be read only for a y inside the table. A
  // null row counts as off the target.
  return x >= 0 && y >= 0 && x < gScreenWidth && y < gScreenHeight && y < gScreenRowCount && gScreenRows[y];
}

// Writes palette index colour at column x of a row of the drawing target.
inline void writePixel(uint8_t* row, int x, int colour) {
  // The mask keeps any colour value inside the 256-entry tables: 256 becomes 0 and -1 becomes 255.
  const int index = colour & 0xFF;
  switch (gScreenBpp) {
    case 8: row[x] = uint8_t(index); break;
    case 16: std::memcpy(row + size_t(x) * 2, &gColorTable16[index], 2); break;
    case 32: std::memcpy(row + size_t(x) * 4, &gColorTable32[index], 4); break;
    default: break;
  }
}

// Writes the value 0 (not a table entry) at column x.
inline void writeZeroPixel(uint8_t* row, int x) {
  const int bytes = gScreenBpp / 8;
  if (bytes > 0) std::memset(row + size_t(x) * bytes, 0, size_t(bytes));
}

void plot(int x, int y) {
  if (onTarget(x, y)) writePixel(gScreenRows[y], x, gCurrentColor);
}

void plotZ(int x, int y, uint32_t z) {
  if (!onTarget(x, y) || y >= gScreenRowCount || !gZRows[y]) return;
  // Depth cells are 4 bytes wide whatever gScreenBpp is, so the offset does not depend on the
  // pixel format.
  uint8_t* cell = gZRows[y] + size_t(x) * 4;
  uint32_t stored;
  std::memcpy(&stored, cell, 4);
  // An equal depth loses, so of two pixels at the same depth the one drawn first stays.
  if (z <= stored) return;
  std::memcpy(cell, &z, 4);
  writePixel(gScreenRows[y], x, gCurrentColor);
}

// The line stepping shared by the plain and the depth-tested line: calls
// step(x, y, i, count) for each of the count pixels from the upper end.
template <typename Step>
void walkLine(int x1, int y1, int x2, int y2, Step step) {
  // Only y is put in ascending order; x may still run either way, which is what sx is for.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dy = y2 - y1;
  const int dx = std::abs(x2 - x1);
  const int sx = x2 >= x1 ? 1 : -1;
  int x = x1, y = y1;
  if (dy < dx) {
    // e decides when the minor axis moves. For (0,0) to (4,2) it runs 0, 2, 0, 2, 0 and gives
    // (0,0), (1,0), (2,1), (3,1), (4,2). A flat line starts with e negative and never leaves its
    // row.
    int e = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i) {
      step(x, y, i, dx + 1);
      if (e > 0) {
        ++y;
        e += dy - dx;
      } else {
        e += dy;
      }
      x += sx;
    }
  } else {
    // The steep case with the axes exchanged: one pixel per row, and x moves when e is positive.
    // Both ends equal also come here and give a single pixel.
    int e = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i) {
      step(x, y, i, dy + 1);
      if (e > 0) {
        x += sx;
        e += dx - dy;
      } else {
        e += dx;
      }
      ++y;
    }
  }
}

// Glyph fit test: the whole cell inside the clip window.
bool glyphFits(int x, int y, int width, const ClipBox& c) {
  // The spacing column is not part of the test. With the right edge at 319, a glyph 8 wide still
  // fits at x = 312, since 312 + 8 - 1 = 319.
  return x >= c.left && y >= c.top && x + width - 1 <= c.right && y + kGlyphRows - 1 <= c.bottom;
}

enum class GlyphStyle { opaque, transparent };

// Text with line feeds and, when gTextWrap is set, wrapping at the clip
// window's right edge.
void drawTextRun(const char* text, int x, int y, GlyphStyle style, int colour) {
  if (!text) return;
  const ClipBox c = drawableClip();
  const int start = x;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\n') {
      y += kGlyphRows;
      x = start;
      if (y > c.bottom) return;
      continue;
    }
    // Control codes take no room. This test also has to precede the width lookup below, which
    // reads the glyph directly.
    if (*p < kGlyphFirst) continue;
    const int advance =
        style == GlyphStyle::opaque ? drawGlyph(*p, x, y) : drawGlyphTransparent(*p, x, y, colour);
    if (gTextWrap) {
      x += advance;
      // x already includes the spacing column here. With the right edge at 319, a glyph 8 wide
      // drawn at 311 moves x to 320, so the next character starts a new row at the original x.
      if (x > c.right) {
        y += kGlyphRows;
        if (y > c.bottom) return;
        x = start;
      }
    } else {
      // Without wrapping, x moves by the glyph's width even when the glyph was not drawn, so text
      // that begins left of the window still shows its later characters in their proper columns.
      x += builtInGlyph(*p)[0] + 1;
    }
  }
}

// The mapped outside buffer and the target it replaced.
struct Mapping {
  bool active = false;
  // Owns the row pointers but not the pixels. gScreenRows points into this storage while the
  // mapping is active, so it must not be resized or cleared before gScreenRows is put back.
  std::vector<uint8_t*> rows;
  uint8_t** savedRows = nullptr;
  int32_t savedRowCount = 0;
  int32_t savedWidth = 0, savedHeight = 0, savedBpp = 0;
  int32_t savedClip[4] = {};
};

Mapping gMapping;

float brightness(float r, float g, float b) { return kBrightnessWeight * std::sqrt(r * r + g * g + b * b); }

// The palette index among 10 to 229 nearest to (r, g, b); the first of equals wins.
int nearestIndex(int r, int g, int b) {
  // Compared with gPaletteBrightness below, which must already match gPalette; buildQuickColorMap
  // fills it before its first call here.
  const float w = brightness(float(r), float(g), float(b));
  int best = 10;
  float bestDistance = 0;
  for (int e = 10; e <= 229; ++e) {
    const float dr = float(r - gPalette[e][0]);
    const float dg = float(g - gPalette[e][1]);
    const float db = float(b - gPalette[e][2]);
    const float dw = w - gPaletteBrightness[e];
    // Squared channel errors weighted by how strongly the eye sees them, plus a brightness term. A
    // green error of 10 adds 59 through its channel, a blue one only 11.
    const float d = 0.3f * dr * dr + 0.59f * dg * dg + 0.11f * db * db + 0.15f * dw * dw;
    if (e == 10 || d < bestDistance) {
      best = e;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

// ---------------------------------------------------------------- start and stop

void init2d() {
  debugPrint("init2d {\n");
  gScreenBpp = 32;
  initVideo();
  setScreenResolution(640, 480, 32);

  CInStreamFile palette;
  if (!palette.openInDir("art", "vga.act", true)) FATAL_ERROR_IN(k2DLayerModule, "Unable to open VGA palette");
  // A file cut short is read as far as it goes; the entries it does not
  // reach keep what they held.
  palette.read(gPalette, sizeof gPalette);
  palette.close();

  // gPalette has to be loaded by now, because the map is built from it when no complete map file
  // is found.
  loadQuickColorMap("vga.act");
  setpal();
  debugPrint("} init2d\n");
}

void kill2d() {
  // Comes first so that gScreenRows no longer points into the mapping's table when the screen
  // buffers are freed. The test is needed because unmapFrameBuffer is fatal when nothing is
  // mapped.
  if (gMapping.active) unmapFrameBuffer();
  freeScreenBuffers();
  APIkill();
  releaseDirectDraw();
}

// ---------------------------------------------------------------- pixels and lines

void putPixel(int x, int y) { plot(x, y); }

void drawLine(int x1, int y1, int x2, int y2) {
  walkLine(x1, y1, x2, y2, [](int x, int y, int, int) { plot(x, y); });
}

void drawClippedLine(int x1, int y1, int x2, int y2) {
  const ClipBox c = drawableClip();
  if (c.left > c.right || c.top > c.bottom) return;
  // One bit per side the point lies beyond: 1 below, 2 above, 4 right, 8 left. Zero means inside,
  // so the loop ends when both ends have code 0.
  auto region = [&c](int64_t x, int64_t y) {
    int code = 0;
    if (y > c.bottom) code |= 1;
    if (y < c.top) code |= 2;
    if (x > c.right) code |= 4;
    if (x < c.left) code |= 8;
    return code;
  };
  // 64 bits, because a coordinate difference times 65536 soon exceeds 32 bits.
  int64_t ax = x1, ay = y1, bx = x2, by = y2;
  int codeA = region(ax, ay), codeB = region(bx, by);
  int moves = 0;
  while (codeA | codeB) {
    // A shared bit means both ends lie beyond the same edge, so nothing can be visible. Past this
    // test the ends lie on different sides of the chosen edge, so the divisors below cannot be
    // zero.
    if (codeA & codeB) return;
    if (++moves > 100) FATAL_ERROR_IN(k2DLayerModule, "2d line clipping exceeded max iterations");
    const bool first = codeA != 0;
    const int code = first ? codeA : codeB;
    // Isolates the lowest set bit, so an end beyond two edges is moved to one at a time: code 5
    // gives 1, the bottom edge first.
    const int edge = code & -code;
    int64_t x, y;
    // The crossing, with the slope in 16.16 fixed point.
    if (edge & 3) {
      y = (edge == 1) ? c.bottom : c.top;
      // With the window 0 to 319 by 0 to 199, a line from (0,0) to (400,200) has slope 2.0 here
      // and its end moves to (398,199). That is still too far right, so the next pass uses slope
      // 0.5 and ends at (319,159).
      const int64_t slope = ((bx - ax) * 65536) / (by - ay);
      x = ax + ((slope * (y - ay)) >> 16);
    } else {
      x = (edge == 4) ? c.right : c.left;
      const int64_t slope = ((by - ay) * 65536) / (bx - ax);
      y = ay + ((slope * (x - ax)) >> 16);
    }
    if (first) {
      ax = x;
      ay = y;
      codeA = region(ax, ay);
    } else {
      bx = x;
      by = y;
      codeB = region(bx, by);
    }
  }
  // The stepping restarts from the moved ends, so the pixels can differ slightly from those of the
  // unclipped line.
  drawLine(int(ax), int(ay), int(bx), int(by));
}

void hLine(int x1, int y, int x2) {
  const ClipBox c = drawableClip();
  if (y < c.top || y > c.bottom) return;
  x1 = std::max(x1, c.left);
  x2 = std::min(x2, c.right);
  const int count = x2 - x1 + 1;
  // Covers a line wholly outside the window as well as x1 > x2; the ends are not swapped, so a
  // reversed line draws nothing.
  if (count <= 0) return;
  uint8_t* row = gScreenRows[y];
  if (!row) return;
  const int index = gCurrentColor & 0xFF;
  switch (gScreenBpp) {
    case 8: std::memset(row + x1, index, size_t(count)); break;
    case 16:
      for (int x = x1; x <= x2; ++x) std::memcpy(row + size_t(x) * 2, &gColorTable16[index], 2);
      break;
    case 32:
      for (int x = x1; x <= x2; ++x) std::memcpy(row + size_t(x) * 4, &gColorTable32[index], 4);
      break;
    // Reached only when there is something to draw; a line clipped away returns earlier at any
    // depth.
    default: FATAL_ERROR_IN(k2DLayerModule, "hLine - invalid bitsPerPixel");
  }
}

void vLine(int x, int y1, int y2) {
  const ClipBox c = drawableClip();
  if (x < c.left || x > c.right) return;
  y1 = std::max(y1, c.top);
  y2 = std::min(y2, c.bottom);
  if (y2 - y1 + 1 <= 0) return;
  // Checked once before the loop, because writePixel silently ignores a depth it does not know.
  if (gScreenBpp != 8 && gScreenBpp != 16 && gScreenBpp != 32) FATAL_ERROR_IN(k2DLayerModule, "vLine - invalid bitsPerPixel");
  for (int y = y1; y <= y2; ++y)
    if (gScreenRows[y]) writePixel(gScreenRows[y], x, gCurrentColor);
}

void putPixelZ(int x, int y, uint32_t z) { plotZ(x, y, z); }

void drawLineZ(int x1, int y1, uint32_t z1, int x2, int y2, uint32_t z2) {
  // Ordered here so that each depth travels with its end. walkLine then finds nothing to swap, and
  // its i = 0 belongs to z1.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    std::swap(z1, z2);
  }
  walkLine(x1, y1, x2, y2, [z1, z2](int x, int y, int i, int count) {
    // Signed 64-bit steps let the depth fall as well as rise over the full unsigned range. From
    // 100 to 200 over 5 pixels, i = 1 gives 125. A single pixel takes z1, which avoids dividing by
    // zero.
    const int64_t z = count > 1 ? int64_t(z1) + (int64_t(z2) - int64_t(z1)) * i / (count - 1) : int64_t(z1);
    plotZ(x, y, uint32_t(z));
  });
}

void drawProjectedPoint(int32_t x, int32_t y, int32_t z) {
  // Widened before abs because the smallest 32-bit value has no positive counterpart. The limits
  // keep x / z and y / z within -1 to 1.
  if (z <= 0 || std::abs(int64_t(x)) > z || std::abs(int64_t(y)) > z) return;
  // In a 320 x 200 window at (0,0), x = z lands on column 319 and x = -z on column 1. The point is
  // then tested against the target, not against the clip window.
  const int64_t px = int64_t(x) * gProjScaleX / z + gProjCentreX;
  const int64_t py = int64_t(y) * gProjScaleY / z + gProjCentreY;
  plot(int(px >> 16), int(py >> 16));
}

// ---------------------------------------------------------------- rectangles and clip window

void fillRect(int x1, int y1, int x2, int y2, int colour) {
  const int saved = gCurrentColor;
  // hLine takes its colour from gCurrentColor, so the fill colour is lent to it and the caller's
  // colour put back afterwards.
  gCurrentColor = colour;
  const ClipBox c = drawableClip();
  // Rows are limited here so that a very tall rectangle does not loop over rows outside the
  // window; hLine limits the columns.
  for (int y = std::max(y1, c.top); y <= std::min(y2, c.bottom); ++y) hLine(x1, y, x2);
  gCurrentColor = saved;
}

// Expects x1 <= x2 and y1 <= y2. A reversed pair drops the two lines along that direction while
// the other two are still drawn.
void drawRect(int x1, int y1, int x2, int y2) {
  hLine(x1, y1, x2);
  hLine(x1, y2, x2);
  vLine(x1, y1, y2);
  vLine(x2, y1, y2);
}

void fillRectBordered(int x1, int y1, int x2, int y2, int colour, int borderColour) {
  fillRect(x1, y1, x2, y2, colour);
  const int saved = gCurrentColor;
  gCurrentColor = borderColour;
  // Drawn after the fill, so the border replaces the outermost pixels of the rectangle and does
  // not enlarge it.
  drawRect(x1, y1, x2, y2);
  gCurrentColor = saved;
}

// The window is stored as given, even where it exceeds the screen; drawableClip limits it at each
// drawing call.
void setViewport(int left, int top, int right, int bottom) {
  gClipLeft = left;
  gClipTop = top;
  gClipRight = right;
  gClipBottom = bottom;
  gClipWidth = right - left + 1;
  gClipHeight = bottom - top + 1;
  const int32_t halfWidth = int16_t(gClipWidth / 2);
  const int32_t halfHeight = int16_t(gClipHeight / 2);
  // One less than half keeps x = z inside the window: for 320 columns the scale is 159 and the
  // centre 160, reaching 319. The shift is done unsigned because the value may be negative.
  gProjScaleX = int32_t(uint32_t(halfWidth - 1) << 16);
  gProjCentreX = int32_t(uint32_t(gClipLeft + halfWidth) << 16);
  // Negative for any height of 4 or more, so a growing y goes up the screen: with 200 rows the
  // scale is -99 and the centre 100, which puts y = z on row 1 and y = -z on row 199.
  gProjScaleY = int32_t(uint32_t(1 - halfHeight) << 16);
  gProjCentreY = int32_t(uint32_t(gClipTop + halfHeight) << 16);
}

void connectFixedScreen() {
  // Addresses are handed over, not values, so later changes of window or target show through them.
  // The entries are matched by position, and here both scales come before both centres, unlike in
  // the declarations.
  setFixedScreen({&gScreenWidth, &gScreenHeight, &gClipLeft, &gClipTop, &gClipRight, &gClipBottom,
                  &gProjScaleX, &gProjScaleY, &gProjCentreX, &gProjCentreY, setViewport});
}

// ---------------------------------------------------------------- glyphs and text

int drawGlyph(int character, int x, int y) {
  // A glyph is its width in byte 0, followed by kGlyphRows rows of that many bytes, so pixel i of
  // row r is at 1 + r * w + i.
  const uint8_t* g = builtInGlyph(character);
  if (!g) return 0;
  const int w = g[0];
  const ClipBox c = drawableClip();
  if (!glyphFits(x, y, w, c)) return 0;
  // The spacing column follows the glyph even just outside the window; only
  // a column past the drawing target's last one is left out.
  const bool spacing = x + w < gScreenWidth;
  for (int r = 0; r < kGlyphRows; ++r) {
    uint8_t* row = gScreenRows[y + r];
    if (!row) continue;
    // The glyph's bytes are themselves palette indices, so its background is painted too, through
    // entry 0 of the colour table.
    for (int i = 0; i < w; ++i) writePixel(row, x + i, g[1 + r * w + i]);
    if (spacing) writeZeroPixel(row, x + w);
  }
  // The advance includes the spacing column, whether or not that column was written.
  return w + 1;
}

int drawGlyphTransparent(int character, int x, int y, int colour) {
  const uint8_t* g = builtInGlyph(character);
  if (!g) return 0;
  const int w = g[0];
  if (!glyphFits(x, y, w, drawableClip())) return 0;
  for (int r = 0; r < kGlyphRows; ++r) {
    uint8_t* row = gScreenRows[y + r];
    if (!row) continue;
    for (int i = 0; i < w; ++i)
      if (g[1 + r * w + i]) writePixel(row, x + i, colour);
  }
  return w + 1;
}

int drawGlyphTwoColor(int character, int x, int y) {
  const uint8_t* g = builtInGlyph(character);
  // At 32 bits nothing is drawn and the advance is 0, as for a character without a glyph.
  if (!g || (gScreenBpp != 8 && gScreenBpp != 16)) return 0;
  const int w = g[0];
  if (!glyphFits(x, y, w, drawableClip())) return 0;
  for (int r = 0; r < kGlyphRows; ++r) {
    uint8_t* row = gScreenRows[y + r];
    if (!row) continue;
    for (int i = 0; i < w; ++i) writePixel(row, x + i, g[1 + r * w + i] ? 2 : 0);
  }
  return w + 1;
}

int textWidth(const char* text) {
  int width = 0;
  if (!text) return 0;
  // Line feeds add nothing, so text of several lines measures as the sum of all of them. The total
  // includes the spacing column after the last glyph.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p >= kGlyphFirst) width += builtInGlyph(*p)[0] + 1;
  return width;
}

int textWidthf(const char* format, ...) {
  char text[kTextBufferSize];
  va_list args;
  va_start(args, format);
  formatTextV(text, sizeof text, format, args);
  va_end(args);
  return textWidth(text);
}

void drawText(const char* text, int x, int y) { drawTextRun(text, x, y, GlyphStyle::opaque, 0); }

// The + 2 discounts the final spacing column. Two glyphs 8 wide measure 18, so with x = 100 they
// start at 84 and the last one ends on column 100.
void drawTextRight(const char* text, int x, int y) { drawText(text, x - textWidth(text) + 2, y); }

// Centres the text without its final spacing column: a width of 18 at x = 100 starts at 92 and
// covers 92 to 108.
void drawTextCentered(const char* text, int x, int y) { drawText(text, x - (textWidth(text) - 1) / 2, y); }

void drawTextBetween(const char* text, int left, int right, int y) {
  // For columns 0 to 100 and a width of 18 this gives 42, so the text covers 42 to 58 with 42 free
  // columns on each side.
  drawText(text, (left + right - textWidth(text) + 2) / 2, y);
}

void drawTextTransparent(const char* text, int x, int y) {
  drawTextRun(text, x, y, GlyphStyle::transparent, gTextColor);
}

void drawTextTransparentRight(const char* text, int x, int y) {
  drawTextTransparent(text, x - textWidth(text) + 2, y);
}

void drawTextTransparentCentered(const char* text, int x, int y) {
  drawTextTransparent(text, x - (textWidth(text) - 1) / 2, y);
}

void drawTextTransparentBetween(const char* text, int left, int right, int y) {
  drawTextTransparent(text, (left + right - textWidth(text) + 2) / 2, y);
}

// The printf-style forms format into a 4096-byte text first.
#define DC_FORMAT_ARGS(text, format)               \
  char text[kTextBufferSize];                      \
  do {                                             \
    va_list args;                                  \
    va_start(args, format);                        \
    formatTextV(text, sizeof text, format, args);  \
    va_end(args);                                  \
  } while (0)

void drawTextf(int x, int y, const char* format, ...) {
  // A macro because va_start has to run in the function that received the arguments; it also
  // declares text in this scope.
  DC_FORMAT_ARGS(text, format);
  drawText(text, x, y);
}

void drawTextRightf(int x, int y, const char* format, ...) {
  DC_FORMAT_ARGS(text, format);
  drawTextRight(text, x, y);
}

void drawTextCenteredf(int x, int y, const char* format, ...) {
  DC_FORMAT_ARGS(text, format);
  drawTextCentered(text, x, y);
}

void drawTextBetweenf(int left, int right, int y, const char* format, ...) {
  DC_FORMAT_ARGS(text, format);
  drawTextBetween(text, left, right, y);
}

void drawTextTransparentf(int x, int y, const char* format, ...) {
  DC_FORMAT_ARGS(text, format);
  drawTextTransparent(text, x, y);
}

void drawTextTransparentRightf(int x, int y, const char* format, ...) {
  DC_FORMAT_ARGS(text, format);
  drawTextTransparentRight(text, x, y);
}

void drawTextTransparentCenteredf(int x, int y, const char* format, ...) {
  DC_FORMAT_ARGS(text, format);
  drawTextTransparentCentered(text, x, y);
}

void drawTextTransparentBetweenf(int left, int right, int y, const char* format, ...) {
  DC_FORMAT_ARGS(text, format);
  drawTextTransparentBetween(text, left, right, y);
}

#undef DC_FORMAT_ARGS

void drawTextColor(const char* text, int x, int y, int colour) {
  if (!text) return;
  // x moves by the returned advance, so a character without a glyph takes no room. gTextWrap and
  // gTextColor play no part.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    x += drawGlyphTransparent(*p, x, y, colour);
}

void setTextWrap(int wrap) { gTextWrap = wrap; }
void textWrapOn() { gTextWrap = 1; }
void textWrapOff() { gTextWrap = 0; }
int getTextWrap() { return gTextWrap; }
void setTextColor(int colour) { gTextColor = colour; }
int getTextColor() { return gTextColor; }
void resetTextColor() { gTextColor = kDefaultTextColor; }

int inputLine(const char* prompt, int x, int y, char* buffer, int maxLength) {
  if (!buffer || maxLength < 0) return 0;
  int length = 0;
  buffer[0] = 0;
  for (;;) {
    char line[kTextBufferSize];
    // The underscore serves as the cursor. The blanks after it are drawn opaque and paint over
    // what the longer line left behind after a Backspace.
    formatText(line, sizeof line, "%s%s_    ", prompt ? prompt : "", buffer);
    drawText(line, x, y);
    presentScreen();
    const int c = waitTypedKey();
    // Leaves before the buffer is touched, so the text typed so far is kept and returned even when
    // the program is quitting.
    if (c == 0 || c == '\r' || c == '\n') break;  // 0: the program is quitting
    if (c == 27) length = 0;
    else if (c == 8) length = std::max(length - 1, 0);
    else if (c >= 32 && c <= 127 && length < maxLength) buffer[length++] = char(c);
    // Ends the text after each key, whatever changed the length. With maxLength 3 the terminator
    // goes no further than buffer[3], so the buffer needs 4 bytes.
    buffer[length] = 0;
  }
  return length;
}

void setAcceleration(int on) {
  if (on) setAccelerationMode();
  else clearAccelerationMode();
}

void recreateScreen() {
  recreateDirectDraw();
  setScreenResolution(gScreenWidth, gScreenHeight, gScreenBpp);
}

// ---------------------------------------------------------------- outside buffers

void mapFrameBuffer(void* buffer, int width, int height, int bitsPerPixel, int stride) {
  // There is room for one saved target only; a second mapping would overwrite the screen's. All
  // the checks run before any state changes.
  if (gMapping.active) FATAL_ERROR_IN(k2DLayerModule, "mapFrameBuffer - already mapped!");
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32) FATAL_ERROR_IN(k2DLayerModule, "mapFrameBuffer - invalid bits/pixel");
  const int bytes = bitsPerPixel / 8;
  if (stride <= 0 || stride % bytes != 0) FATAL_ERROR_IN(k2DLayerModule, "mapFrameBuffer - invalid stride");
  // Computed in 64 bits so that a huge width cannot wrap past the test. A row of 100 pixels at 32
  // bits needs a stride of at least 400.
  if (width <= 0 || height <= 0 || int64_t(width) * bytes > stride) FATAL_ERROR_IN(k2DLayerModule, "mapFrameBuffer - invalid size");
  if (height > kMaxMappedRows) FATAL_ERROR_IN(k2DLayerModule, "mapFrameBuffer - ySize too big!");
  if (!buffer) FATAL_ERROR_IN(k2DLayerModule, "mapFrameBuffer - invalid buffer!");

  gMapping.active = true;
  gMapping.savedRows = gScreenRows;
  gMapping.savedRowCount = gScreenRowCount;
  gMapping.savedWidth = gScreenWidth;
  gMapping.savedHeight = gScreenHeight;
  gMapping.savedBpp = gScreenBpp;
  gMapping.savedClip[0] = gClipLeft;
  gMapping.savedClip[1] = gClipTop;
  gMapping.savedClip[2] = gClipRight;
  gMapping.savedClip[3] = gClipBottom;
  // Entries from height up stay null, which the drawing routines treat as rows to skip.
  gMapping.rows.assign(kMaxMappedRows, nullptr);
  for (int y = 0; y < height; ++y) gMapping.rows[size_t(y)] = static_cast<uint8_t*>(buffer) + size_t(y) * stride;

  // Taken after the table is filled, since assign may move its storage. The pixels stay the
  // caller's and must outlive the mapping.
  gScreenRows = gMapping.rows.data();
  gScreenRowCount = kMaxMappedRows;
  gScreenWidth = width;
  gScreenHeight = height;
  gScreenBpp = bitsPerPixel;
  setViewport(0, 0, width - 1, height - 1);
}

void unmapFrameBuffer() {
  if (!gMapping.active) FATAL_ERROR_IN(k2DLayerModule, "unmapFrameBuffer - frame buffer was not mapped!");
  gScreenRows = gMapping.savedRows;
  gScreenRowCount = gMapping.savedRowCount;
  gScreenWidth = gMapping.savedWidth;
  gScreenHeight = gMapping.savedHeight;
  gScreenBpp = gMapping.savedBpp;
  // Also recomputes the clip size and the projection from the saved edges, which is why those are
  // not saved themselves.
  setViewport(gMapping.savedClip[0], gMapping.savedClip[1], gMapping.savedClip[2], gMapping.savedClip[3]);
  // Must come last: it discards the saved values read above and the row table that gScreenRows
  // pointed to until then.
  gMapping = Mapping{};
}

bool frameBufferMapped() { return gMapping.active; }

// ---------------------------------------------------------------- quick colour map

void buildQuickColorMap() {
  for (int i = 0; i < 256; ++i)
    gPaletteBrightness[i] = brightness(float(gPalette[i][0]), float(gPalette[i][1]), float(gPalette[i][2]));
  // Each cell covers 8 levels per channel and is matched by its lowest corner. (100, 50, 200)
  // falls in cell 12 * 1024 + 6 * 32 + 25 = 12505, computed for (96, 48, 200).
  for (int r = 0; r < 256; r += 8)
    for (int g = 0; g < 256; g += 8)
      for (int b = 0; b < 256; b += 8) gQuickColorMap[(r / 8) * 1024 + (g / 8) * 32 + b / 8] = uint8_t(nearestIndex(r, g, b));
  // The search starts at entry 10 and could never return 0, so the darkest cell, 0 to 7 in each
  // channel, is set to index 0 by hand.
  gQuickColorMap[0] = 0;
}

void loadQuickColorMap(const char* paletteName) {
  std::string extension;
  splitPath(paletteName ? paletteName : "", nullptr, nullptr, nullptr, &extension);
  if (extension.empty()) FATAL_ERROR_IN(k2DLayerModule, "hose!");
  char mapName[kMaxPathLength];
  copyText(mapName, sizeof mapName, paletteName);
  changeExtension(mapName, ".map");

  CInStreamFile in;
  if (in.openInDir("fog", mapName, true)) {
    const int32_t got = in.read(gQuickColorMap, kQuickMapBytes);
    in.close();
    // The length is the only test; the contents are not compared with gPalette. This path does not
    // fill gPaletteBrightness. A short read has already overwritten part of the map, and the
    // rebuild below replaces all of it.
    if (got == kQuickMapBytes) return;
    debugPrintf("loadQuickColorMap - %s is too short, building it again\n", mapName);
  }

  buildQuickColorMap();
  COutStreamFile out;
  if (!out.openInDir("fog", mapName, "wb")) FATAL_ERROR_IN(k2DLayerModule, "Unable to write quick map!");
  // A map that cannot be written whole (a full disk) is still complete in
  // memory, so the program goes on. It only takes its name once complete
  // (the stream writes a temporary file first), so a failed write leaves no
  // short map behind, and the next start builds it again.
  bool written = out.write(gQuickColorMap, kQuickMapBytes) == kQuickMapBytes;
  // close comes first in the expression so that it runs even after a failed write.
  written = out.close() && written;
  if (!written) debugPrintf("loadQuickColorMap - could not store %s, using the map built in memory\n", mapName);
}

// ---------------------------------------------------------------- default palette

void makeDefaultPalette(uint8_t palette[256][3]) {
  // Entries 0 to 9. With the 216, 4, 18 and 8 that follow, all 256 entries are set.
  static const uint8_t kBase[10][3] = {
      {0, 0, 0},       {0, 0, 170},     {0, 170, 0},   {0, 170, 170}, {170, 0, 0},
      {170, 0, 170},   {170, 85, 0},    {170, 170, 170}, {85, 85, 85}, {85, 85, 255},
  };
  static const uint8_t kSand[4][3] = {{222, 190, 140}, {194, 154, 108}, {160, 120, 80}, {120, 86, 56}};
  static const uint8_t kSignal[8][3] = {
      {255, 255, 255}, {255, 255, 0}, {255, 0, 0},     {0, 255, 0},
      {255, 160, 0},   {120, 200, 255}, {255, 128, 192}, {255, 255, 255},
  };
  for (int i = 0; i < 10; ++i) std::memcpy(palette[i], kBase[i], 3);
  // 10 to 225: a 6 x 6 x 6 colour cube, red outermost.
  for (int i = 0; i < 216; ++i) {
    // i counts as 36 * red + 6 * green + blue, each 0 to 5, and 51 stretches 5 to 255. For i = 100
    // the digits are 2, 4, 4, so entry 110 is (102, 204, 204).
    palette[10 + i][0] = uint8_t((i / 36) * 51);
    palette[10 + i][1] = uint8_t(((i / 6) % 6) * 51);
    palette[10 + i][2] = uint8_t((i % 6) * 51);
  }
  for (int i = 0; i < 4; ++i) std::memcpy(palette[226 + i], kSand[i], 3);
  // 230 to 247: a grey ramp.
  for (int i = 0; i < 18; ++i) palette[230 + i][0] = palette[230 + i][1] = palette[230 + i][2] = uint8_t((i + 1) * 255 / 19);
  // 248 to 255: text and signal colours (248, the default text colour, and 255 are white).
  for (int i = 0; i < 8; ++i) std::memcpy(palette[248 + i], kSignal[i], 3);
}

bool writeDefaultPalette(const char* folder, const char* name) {
  uint8_t palette[256][3];
  makeDefaultPalette(palette);
  COutStreamFile out;
  if (!out.openInDir(folder, name, "wb")) return false;
  const bool written = out.write(palette, sizeof palette) == int32_t(sizeof palette);
  // The file is closed whether or not the write succeeded, and a failure of either gives false.
  return out.close() && written;
}
