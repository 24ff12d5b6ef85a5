/*
 * Turns palette indices into pixels of the current screen depth, loads bitmaps and edge lists, and
 * draws lines over the picture already on the target. Anti-aliased lines take their colour from
 * the palette or from a picture, walk along the longer axis, and mix each pixel with what the
 * target holds. Plain lines go through the drawing layer with its current colour set for the call
 * and then restored. The hooks and the two line switches are shared state that lasts until set
 * again.
 */
#include "gfx2d/cockpit_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/source_modules.h"
#include "render/screen.h"
#include "render/texture_cache.h"

namespace {

constexpr int kEdgeColour = 251;
constexpr int kGaugeColour = 7;

SCockpitHooks gHooks;
int32_t gNoClip = 0;
int32_t gAntialias = 0;

// A shift count outside 0 to 31 is undefined in C++, so these two helpers answer 0 for it.
uint32_t cockpitShiftLeft(uint32_t v, int32_t s) { return s < 0 || s > 31 ? 0 : v << s; }
uint32_t cockpitShiftRight(uint32_t v, int32_t s) { return s < 0 || s > 31 ? 0 : v >> s; }
// A scale of 0 or less gives 0 instead of a division by zero.
uint32_t scaledDown(uint32_t component, int32_t scale) { return scale > 0 ? component / uint32_t(scale) : 0; }

// A channel of a screen pixel brought back to 8 bits: the channel moved to
// the bottom, multiplied by its scale, which also pushes the channels above
// it out of the byte.
uint32_t channelOf(uint32_t pixel, int32_t shift, int32_t scale) {
  // In a 5-6-5 layout, green has shift 5 and scale 4: 0xFFFF becomes 2047, then 8188, and the mask
  // leaves 252. Full green therefore reads back as 252, not 255.
  return (cockpitShiftRight(pixel, shift) * uint32_t(scale > 0 ? scale : 0)) & 0xFF;
}

// The reverse of channelOf: each 8-bit channel is divided by its scale and moved into place. With
// scale 8 and shift 11, red 255 becomes 31 and then 0xF800.
uint32_t packPixel(uint32_t r, uint32_t g, uint32_t b) {
  return cockpitShiftLeft(scaledDown(r, gRedScale), gRedShift) | cockpitShiftLeft(scaledDown(g, gGreenScale), gGreenShift) |
         cockpitShiftLeft(scaledDown(b, gBlueScale), gBlueShift);
}

// readTargetColour and writeTargetColour index the row without checks, so this test must pass
// before either is called. The bounds come before the row lookup because gScreenRows[y] is itself
// only valid within them.
bool onCockpitTarget(int x, int y) {
  return gScreenRows && x >= 0 && y >= 0 && x < gScreenWidth && y < gScreenHeight && y < gScreenRowCount &&
         gScreenRows[y];
}

// The clip window without its last column and row, as the anti-aliased
// pixels see it.
bool insideWindow(int x, int y) { return x >= gClipLeft && x < gClipRight && y >= gClipTop && y < gClipBottom; }

// The colour (red, green, blue) of the target's pixel at (x, y).
void readTargetColour(int x, int y, uint32_t rgb[3]) {
  const uint8_t* p = gScreenRows[y];
  if (gScreenBpp == 8) {
    const uint8_t* e = gPalette[p[x]];
    rgb[0] = e[0], rgb[1] = e[1], rgb[2] = e[2];
    return;
  }
  uint32_t pixel = 0;
  if (gScreenBpp == 16) {
    uint16_t v;
    std::memcpy(&v, p + size_t(x) * 2, 2);
    pixel = v;
  } else {
    std::memcpy(&pixel, p + size_t(x) * 4, 4);
  }
  rgb[0] = channelOf(pixel, gRedShift, gRedScale);
  rgb[1] = channelOf(pixel, gGreenShift, gGreenScale);
  rgb[2] = channelOf(pixel, gBlueShift, gBlueScale);
}

void writeTargetColour(int x, int y, const uint32_t rgb[3]) {
  uint8_t* p = gScreenRows[y];
  if (gScreenBpp == 8) {
    // Five bits per channel make the index, so white gives 31 * 1024 + 31 * 32 + 31 = 32767, the
    // largest one. Channels must not exceed 255.
    p[x] = gQuickColorMap[(rgb[0] >> 3) * 1024 + (rgb[1] >> 3) * 32 + (rgb[2] >> 3)];
  } else if (gScreenBpp == 16) {
    const uint16_t v = uint16_t(packPixel(rgb[0], rgb[1], rgb[2]));
    std::memcpy(p + size_t(x) * 2, &v, 2);
  } else if (gScreenBpp == 32) {
    const uint32_t v = packPixel(rgb[0], rgb[1], rgb[2]);
    std::memcpy(p + size_t(x) * 4, &v, 4);
  }
}

// The colour of an end of an edge line: interpolated per channel from the
// first end's colour to the second's along the major axis.
struct LineColour {
  int32_t rgb[3];   // 16.16
  int32_t step[3];  // per pixel along the major axis
};

// The Wu-style walk shared by the one-colour and the two-colour lines.
void antialiasedWalk(int x1, int y1, int x2, int y2, LineColour colour, bool testWindow) {
  const int dx = x2 - x1, dy = y2 - y1;
  // Walking the longer axis moves the other by at most one pixel per step, which leaves no gaps. A
  // tie counts as x-major.
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int steps = xMajor ? std::abs(dx) : std::abs(dy);
  const int major = xMajor ? (dx >= 0 ? 1 : -1) : (dy >= 0 ? 1 : -1);
  // The minor axis runs in 16.16 from the first end.
  const int64_t minorDelta = xMajor ? dy : dx;
  // The shift is done in 64 bits, and the quotient lies within -65536 to 65536. A line of a single
  // point has no steps, so the division is skipped and the loop runs once.
  const int32_t minorStep = steps ? int32_t((minorDelta << 16) / steps) : 0;
  // The cast to unsigned lets a negative coordinate be shifted. Only its low 16 bits survive, so
  // minor coordinates must lie within -32768 to 32767.
  int32_t minor = int32_t(uint32_t(xMajor ? y1 : x1) << 16);
  for (int i = 0; i <= steps; ++i) {
    const int along = (xMajor ? x1 : y1) + i * major;
    const int across = minor >> 16;
    // From (0, 0) to (4, 2) the minor step is 0x8000. At x = 1 the fraction is 128, so y = 0 gets
    // weight 127 and y = 1 gets 129; at x = 2 the weights are 255 for y = 1 and 1 for y = 2.
    const int f = (minor & 0xFFFF) >> 8;
    const uint8_t r = uint8_t(std::clamp(colour.rgb[0] >> 16, 0, 255));
    const uint8_t g = uint8_t(std::clamp(colour.rgb[1] >> 16, 0, 255));
    const uint8_t b = uint8_t(std::clamp(colour.rgb[2] >> 16, 0, 255));
    for (int k = 0; k < 2; ++k) {
      const int x = xMajor ? along : across + k;
      const int y = xMajor ? across + k : along;
      const int weight = k == 0 ? 255 - f : f + 1;
      // Skipping the window test does not let pixels leave the target, since blendCockpitPixel
      // checks that itself.
      if (testWindow && !insideWindow(x, y)) continue;
      blendCockpitPixel(x, y, r, g, b, weight);
    }
    minor = int32_t(uint32_t(minor) + uint32_t(minorStep));
    for (int c = 0; c < 3; ++c) colour.rgb[c] += colour.step[c];
  }
}

// The steps stay zero, so a walk with this colour is uniform until edgeColour fills them in. The
// index is masked to 0 to 255.
LineColour solidColour(int index) {
  LineColour c = {};
  for (int k = 0; k < 3; ++k) c.rgb[k] = int32_t(gPalette[index & 0xFF][k]) << 16;
  return c;
}

bool pictureIndex(const uint8_t* picture, int width, int height, int x, int y, int& out) {
  if (!picture || x < 0 || y < 0 || x >= width || y >= height) return false;
  out = picture[size_t(y) * size_t(width) + size_t(x)];
  return true;
}

// The colour of an edge from the picture's indices at its two ends; false
// when an end lies outside the picture.
bool edgeColour(const uint8_t* picture, int width, int height, int x1, int y1, int x2, int y2, LineColour& out) {
  int first = 0, second = 0;
  if (!pictureIndex(picture, width, height, x1, y1, first) || !pictureIndex(picture, width, height, x2, y2, second))
    return false;
  out = solidColour(first);
  const LineColour end = solidColour(second);
  // This must be the same step count that antialiasedWalk uses, or the colour would not arrive at
  // the second end with the line.
  const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  // The division truncates, so the last pixel can fall just short: 0 to 255 over 7 steps ends at
  // 254.
  for (int c = 0; c < 3; ++c) out.step[c] = steps ? (end.rgb[c] - out.rgb[c]) / steps : 0;
  return true;
}

// Reads exactly n bytes or fails with the reader's message.
bool readExactly(CInStreamFile& in, void* out, int32_t n) { return n == 0 || in.read(out, n) == n; }

}  // namespace

// ---------------------------------------------------------------- race hooks

void resetCockpit() {}

// The whole structure is replaced, so a hook left null in the new one is switched off.
void setCockpitHooks(const SCockpitHooks& hooks) { gHooks = hooks; }
const SCockpitHooks& cockpitHooks() { return gHooks; }

void drawTextGauges() {
  if (gScreenHeight >= 480) return;
  // The optional hooks are tested before they are called, and the setting is asked first so that
  // no readings are fetched for a line that will not be shown.
  if (!gHooks.dashSetting || !gHooks.playerGauges || gHooks.dashSetting() != 2) return;
  SGaugeReadings readings;
  if (!gHooks.playerGauges(readings)) return;
  char text[128];
  // Feet per second times 15 / 22 is miles per hour, so 88 shows as 60. The speed's sign is
  // dropped; reverse shows only in the gear number, where index 2 prints as -1.
  formatText(text, sizeof text, "%07.1f rpm   %05.1f mph   %d gear", double(readings.engineSpeed),
             std::fabs(double(readings.speed)) * 15.0 / 22.0, readings.gearIndex - 3);
  // Only the bitmap font draws the line: without it nothing is shown.
  if (!gHooks.printCentered) return;
  const int fontHeight = gHooks.fontHeight ? gHooks.fontHeight() : 0;
  gHooks.printCentered(text, gScreenWidth / 2, gScreenHeight - 2 * fontHeight, kGaugeColour);
}

// ---------------------------------------------------------------- span converters

void convertSpan8(void* destination, const uint8_t* indices, int count) {
  // A negative count would turn into a huge size_t, so it is stopped here; the loops in the other
  // converters simply do not run.
  if (count > 0) std::memcpy(destination, indices, size_t(count));
}

void convertSpan16(void* destination, const uint8_t* indices, int count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  // gTextureColors16 must already hold the wanted palette. Copying bytes lets the destination have
  // any alignment.
  for (int i = 0; i < count; ++i) std::memcpy(out + size_t(i) * 2, &gTextureColors16[indices[i]], 2);
}

void convertSpan32(void* destination, const uint8_t* indices, int count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  for (int i = 0; i < count; ++i) std::memcpy(out + size_t(i) * 4, &gTextureColors32[indices[i]], 4);
}

// The caller must test the result for null before calling it.
SpanConverter spanConverterFor(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: return convertSpan8;
    case 16: return convertSpan16;
    case 32: return convertSpan32;
    default: return nullptr;
  }
}

SpanConverter selectSpanConverter() { return spanConverterFor(gScreenBpp); }

void paletteToPixels32(const uint8_t* palette, uint32_t out[256]) {
  for (int i = 0; i < 256; ++i) {
    const uint32_t r = palette[i * 3], g = palette[i * 3 + 1], b = palette[i * 3 + 2];
    // Below 32 bits (255, 128, 0) becomes 0x00FF8000, and CAlphaBitmap::drawFullScreen relies on
    // that layout to get the channels back. The form follows the depth at the time of the call, so
    // tables must be rebuilt after a depth change.
    out[i] = gScreenBpp == 32 ? cockpitShiftLeft(r, gRedShift) | cockpitShiftLeft(g, gGreenShift) | cockpitShiftLeft(b, gBlueShift)
                              : r << 16 | g << 8 | b;
  }
}

void paletteToPixels16(const uint8_t* palette, uint16_t out[256]) {
  for (int i = 0; i < 256; ++i) out[i] = uint16_t(packPixel(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]));
}

// CAlphaBitmap::drawPart overwrites the same table, so it must be filled again before
// convertSpan32 if a picture was drawn in between.
void fillTextureColors32(const uint8_t* palette) { paletteToPixels32(palette, gTextureColors32); }

void fillTextureColors16(const uint8_t* palette) { paletteToPixels16(palette, gTextureColors16); }

// ---------------------------------------------------------------- bitmap files

uint8_t* loadBitmapFile(const char* name, uint8_t* buffer, uint32_t size) {
  CInStreamFile in;
  if (!in.openInDir(kArtFolder, name, true)) FATAL_ERROR_IN(kCockpitUtilsModule, "Unable to open bitmap file (%s).", name);
  // When buffer is null the caller owns the returned block and must release it with std::free.
  uint8_t* out = buffer;
  if (!out) {
    // malloc(0) may return null, which would look like a failed allocation, so at least one byte
    // is requested.
    out = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!out) FATAL_ERROR_IN(kCockpitUtilsModule, "Unable to allocate %u bytes for bitmap file (%s).", size, name);
  }
  // The size is checked before the cast, since a larger value would turn negative. Bytes in the
  // file beyond size are ignored.
  if (size > uint32_t(INT32_MAX) || !readExactly(in, out, int32_t(size)))
    FATAL_ERROR_IN(kCockpitUtilsModule, "Unable to read bitmap file (%s).", name);
  return out;
}

bool hasFileTag(const char* name, uint32_t value) {
  CInStreamFile in;
  // A missing file, like one shorter than four bytes, is an ordinary false here and not an error.
  if (!in.openInDir(kArtFolder, name, true)) return false;
  uint8_t tag[4];
  return readExactly(in, tag, 4) && readLE32(tag) == value;
}

// ---------------------------------------------------------------- edge lists

void readEdgeLists(const char* name, SEdgeList* lists, int count) {
  CInStreamFile in;
  if (!in.openInDir(kArtFolder, name, true)) FATAL_ERROR_IN(kCockpitUtilsModule, "Unable to open edge list file (%s).", name);
  uint8_t word[4];
  if (!readExactly(in, word, 4)) FATAL_ERROR_IN(kCockpitUtilsModule, "Unable to read number of edge lists (%s).", name);
  if (int32_t(readLE32(word)) != count || count < 0 || (count > 0 && !lists))
    FATAL_ERROR_IN(kCockpitUtilsModule, "Invalid number of edge lists in file (%s).", name);
  for (int i = 0; i < count; ++i) {
    if (!readExactly(in, word, 4)) FATAL_ERROR_IN(kCockpitUtilsModule, "Unable to read number of edges (%s).", name);
    const int32_t edges = int32_t(readLE32(word));
    // The count must be one the rest of the file can hold.
    const int64_t remaining = int64_t(in.size()) - in.tell();
    // The product needs 64 bits: 268,435,456 edges times 8 is already one more than an int32_t
    // holds. Checking before the vectors are made keeps a corrupt count from causing a huge
    // allocation.
    if (edges < 0 || int64_t(edges) * 8 > remaining) FATAL_ERROR_IN(kCockpitUtilsModule, "Unable to read edge list (%s).", name);
    std::vector<uint8_t> bytes(size_t(edges) * 8);
    if (!readExactly(in, bytes.data(), int32_t(bytes.size()))) FATAL_ERROR_IN(kCockpitUtilsModule, "Unable to read edge list (%s).", name);
    std::vector<SEdge> list(static_cast<size_t>(edges));
    for (int32_t k = 0; k < edges; ++k) {
      const uint8_t* p = bytes.data() + size_t(k) * 8;
      // The last word stays packed and SEdge splits it on use: 0x8005 is y2 5 with the flag set,
      // and 0x7FFF is y2 -1 without it.
      list[size_t(k)] = {int16_t(readLE16(p)), int16_t(readLE16(p + 2)), int16_t(readLE16(p + 4)), readLE16(p + 6)};
    }
    lists[i].edges = std::move(list);
  }
}

std::vector<SEdge> readEdgeList(const char* name) {
  SEdgeList list;
  readEdgeLists(name, &list, 1);
  // The member of a local structure is not moved out automatically, so without std::move the
  // vector would be copied.
  return std::move(list.edges);
}

void writeEdgeLists(const char* name, const SEdgeList* lists, int count) {
  if (!lists) FATAL_ERROR_IN(kCockpitUtilsModule, "Edge list array is empty!");
  COutStreamFile out;
  if (!out.openInDir(kArtFolder, name, "wt")) FATAL_ERROR_IN(kCockpitUtilsModule, "Could not create output file (%s).", name);
  streamPrintf(&out, "%d\n", count);
  for (int i = 0; i < count; ++i) {
    streamPrintf(&out, "%d\n", int(lists[i].edges.size()));
    for (const SEdge& e : lists[i].edges) streamPrintf(&out, "%3d %3d %3d %3d %d\n", e.x1, e.y1, e.x2, e.y2(), e.flag());
  }
  // Buffered output may only reach the disk on closing, so the result of close is checked too.
  if (!out.close()) FATAL_ERROR_IN(kCockpitUtilsModule, "Could not create output file (%s).", name);
}

void drawEdgeList(const SEdgeList& list, int a, int b) {
  // The window as far as it lies on the target.
  const int left = std::max(gClipLeft, 0), top = std::max(gClipTop, 0);
  const int right = std::min(gClipRight, gScreenWidth - 1);
  const int bottom = std::min({gClipBottom, gScreenHeight - 1, gScreenRowCount - 1});
  // std::clamp requires its lower bound not to exceed the upper one, so an empty window has to
  // return here.
  if (left > right || top > bottom) return;
  const int32_t saved = gCurrentColor;
  gCurrentColor = kEdgeColour;
  for (const SEdge& e : list.edges) {
    // Each end is clamped on its own, so an edge that crosses the border changes slope. One wholly
    // outside collapses onto it: with right = 639, x from 700 to 800 is drawn at column 639.
    drawLine(std::clamp(e.x1 + a, left, right), std::clamp(e.y1 + b, top, bottom), std::clamp(e.x2 + a, left, right),
             std::clamp(e.y2() + b, top, bottom));
  }
  gCurrentColor = saved;
}

void markEdgeList(const SEdgeList& list, uint8_t* buffer, int width, int height) {
  auto mark = [&](int x, int y, int edge) {
    if (!buffer || x < 0 || y < 0 || x >= width || y >= height) FATAL_ERROR_IN(kCockpitUtilsModule, "Edge out of range: edge %d", edge);
    buffer[size_t(y) * size_t(width) + size_t(x)] = kEdgeColour;
  };
  // Only the end points are marked, not the pixels between. Edges are checked as they are reached,
  // so those before a bad one are already in the buffer.
  for (size_t i = 0; i < list.edges.size(); ++i) {
    const SEdge& e = list.edges[i];
    mark(e.x1, e.y1, int(i));
    mark(e.x2, e.y2(), int(i));
  }
}

void blendCockpitPixel(int x, int y, uint8_t red, uint8_t green, uint8_t blue, int weight) {
  if (!onCockpitTarget(x, y)) return;
  // Above 256, the present colour's share would go negative and wrap as unsigned.
  weight = std::clamp(weight, 0, 256);
  uint32_t present[3];
  readTargetColour(x, y, present);
  const uint32_t wanted[3] = {red, green, blue};
  uint32_t mixed[3];
  // With 200 wanted over 100 at weight 64, the result is (200 * 64 + 100 * 192) >> 8 = 125. Weight
  // 256 replaces the colour entirely, and the result never exceeds 255.
  for (int c = 0; c < 3; ++c) mixed[c] = (wanted[c] * uint32_t(weight) + present[c] * uint32_t(256 - weight)) >> 8;
  writeTargetColour(x, y, mixed);
}

void drawAntialiasedLine(int x1, int y1, int x2, int y2, int colour) {
  // The window test is always on here; the no-clip switch affects only the edge functions.
  antialiasedWalk(x1, y1, x2, y2, solidColour(colour), true);
}

void drawCockpitLine(int x1, int y1, int x2, int y2, int colour) {
  if (gAntialias) {
    drawAntialiasedLine(x1, y1, x2, y2, colour);
    return;
  }
  // drawClippedLine takes no colour argument, so the shared current colour is set for the call and
  // put back for later drawing.
  const int32_t saved = gCurrentColor;
  gCurrentColor = colour & 0xFF;
  drawClippedLine(x1, y1, x2, y2);
  gCurrentColor = saved;
}

void drawAntialiasedEdge(int x1, int y1, int x2, int y2, const uint8_t* picture, int width, int height) {
  LineColour colour;
  if (edgeColour(picture, width, height, x1, y1, x2, y2, colour)) antialiasedWalk(x1, y1, x2, y2, colour, !gNoClip);
}

void drawAntialiasedEdgeList(const SEdgeList& list, int a, int b, const uint8_t* picture, int width, int height) {
  for (const SEdge& e : list.edges) {
    LineColour colour;
    if (edgeColour(picture, width, height, e.x1, e.y1, e.x2, e.y2(), colour))
      antialiasedWalk(e.x1 + a, e.y1 + b, e.x2 + a, e.y2() + b, colour, !gNoClip);
  }
}

// Both switches start at 0 and keep their value across calls, so code that changes one for a
// single drawing should read it first and put it back.
void setCockpitNoClip(int on) { gNoClip = on; }
int getCockpitNoClip() { return gNoClip; }
void setCockpitAntialias(int on) { gAntialias = on; }
int getCockpitAntialias() { return gAntialias; }
