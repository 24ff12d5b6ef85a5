// Cockpit utilities: the span converters that turn runs of 8-bit palette
// indices into screen pixels, the screen colours of a palette, the raw
// bitmap file loader, edge lists with plain and anti-aliased line drawing,
// and the two hooks the race frame calls (the cockpit reset and the debug
// gauge line of small screens). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// ---------------------------------------------------------------- race hooks

// Called by the start-up, shutdown and situation-loading sequences; the
// cockpit keeps no state between races, so there is nothing to reset.
void resetCockpit();

// What the gauge line shows of the local player's truck.
struct SGaugeReadings {
  float engineSpeed = 0.0f;  // revolutions per minute
  float speed = 0.0f;        // feet per second, signed
  int32_t gearIndex = 3;     // 3 is neutral; the line shows gearIndex - 3
};

// How the gauge line reaches the race code and the bitmap font above it.
// Without dashSetting, playerGauges or printCentered the line is never drawn
// (printCentered draws nothing while there is no bitmap font).
struct SCockpitHooks {
  int (*dashSetting)() = nullptr;                     // the local player's dashboard setting
  bool (*playerGauges)(SGaugeReadings& out) = nullptr;  // false when there is no player truck
  void (*printCentered)(const char* text, int x, int y, int colour) = nullptr;
  int (*fontHeight)() = nullptr;
};
void setCockpitHooks(const SCockpitHooks& hooks);
const SCockpitHooks& cockpitHooks();

// The text gauges of screens below 480 lines when the dashboard setting is 2:
// "%07.1f rpm   %05.1f mph   %d gear" centred at (width / 2, height - 2 x
// the font height) in colour 7. The race frame calls it every frame.
void drawTextGauges();

// ---------------------------------------------------------------- span converters

// Writes count pixels of the drawing target's depth from count palette indices.
using SpanConverter = void (*)(void* destination, const uint8_t* indices, int count);
void convertSpan8(void* destination, const uint8_t* indices, int count);   // the indices themselves
void convertSpan16(void* destination, const uint8_t* indices, int count);  // through gTextureColors16
void convertSpan32(void* destination, const uint8_t* indices, int count);  // through gTextureColors32
// The converter for gScreenBpp (8, 16 or 32), or for the given depth; null for any other.
SpanConverter selectSpanConverter();
SpanConverter spanConverterFor(int bitsPerPixel);

// Screen colours of a 768-byte palette (red, green, blue per entry): at 32
// bits per pixel red << gRedShift | green << gGreenShift | blue << gBlueShift,
// else 0x00RRGGBB; and 16-bit pixels, each channel divided by its scale and
// shifted into place.
void paletteToPixels32(const uint8_t* palette, uint32_t out[256]);
void paletteToPixels16(const uint8_t* palette, uint16_t out[256]);
// The same into gTextureColors32 / gTextureColors16.
void fillTextureColors32(const uint8_t* palette);
void fillTextureColors16(const uint8_t* palette);

// ---------------------------------------------------------------- bitmap files

// Reads size bytes of the file name in "art" into buffer, or into a block
// allocated with std::malloc when buffer is null; returns the buffer. A
// missing, short or unreadable file is fatal.
uint8_t* loadBitmapFile(const char* name, uint8_t* buffer, uint32_t size);
// True when the first four bytes of the file name in "art" are value (little-endian).
bool hasFileTag(const char* name, uint32_t value);

// ---------------------------------------------------------------- edge lists

// An edge: four signed 16-bit words; bit 15 of the last is a flag and its
// low 15 bits, sign-extended, are y2.
struct SEdge {
  int16_t x1 = 0, y1 = 0, x2 = 0;
  uint16_t y2Flag = 0;

  int y2() const { return int16_t(uint16_t(y2Flag << 1)) >> 1; }
  int flag() const { return y2Flag >> 15; }
  static uint16_t packY2(int y2, int flag) { return uint16_t((uint16_t(y2) & 0x7FFF) | (flag ? 0x8000 : 0)); }
};
struct SEdgeList {
  std::vector<SEdge> edges;
};

// Reads count edge lists from the binary file name in "art": a 32-bit number
// of lists (which must equal count), then per list a 32-bit edge count and
// that many 8-byte edges. Every failure is fatal.
void readEdgeLists(const char* name, SEdgeList* lists, int count);
// The one list of a file holding a single list.
std::vector<SEdge> readEdgeList(const char* name);
// Writes count lists as text to name in "art": the list count, then per list
// its edge count and one "%3d %3d %3d %3d %d" line per edge (x1 y1 x2 y2 flag).
void writeEdgeLists(const char* name, const SEdgeList* lists, int count);

// Each edge moved by (a, b) as a line in colour 251, both ends clamped into the clip window.
void drawEdgeList(const SEdgeList& list, int a, int b);
// Sets both end points of each edge to 251 in a width x height byte buffer;
// an end outside the buffer is fatal.
void markEdgeList(const SEdgeList& list, uint8_t* buffer, int width, int height);

// Anti-aliased lines: a 16.16 accumulator steps the minor axis, and each
// step mixes two neighbouring pixels with the weights 255 - (f >> 8) and
// (f >> 8) + 1 (out of 256) of the accumulator's fraction f. Pixels keep off
// the clip window's last column and last row (and off the target always).
// One palette colour:
void drawAntialiasedLine(int x1, int y1, int x2, int y2, int colour);
// The colour running from the picture's index at the first end to its index
// at the second (a width x height picture of palette indices); nothing is
// drawn when an end lies outside the picture.
void drawAntialiasedEdge(int x1, int y1, int x2, int y2, const uint8_t* picture, int width, int height);
// Every edge of a list moved by (a, b), coloured from the picture at its unmoved ends.
void drawAntialiasedEdgeList(const SEdgeList& list, int a, int b, const uint8_t* picture, int width,
                             int height);
// The cockpit's line in a palette colour within the clip window: anti-aliased
// (as drawAntialiasedLine) while the anti-aliasing switch is on, else a plain
// clipped line.
void drawCockpitLine(int x1, int y1, int x2, int y2, int colour);
// One pixel of colour mixed into the drawing target with weight (0 .. 256).
void blendCockpitPixel(int x, int y, uint8_t red, uint8_t green, uint8_t blue, int weight);

// The two switches: when the no-clip switch is set, anti-aliased edges skip
// the clip-window test; the anti-aliasing switch chooses drawCockpitLine's
// form (the drawing surface's cockpit line turns it on for its call).
void setCockpitNoClip(int on);
int getCockpitNoClip();
void setCockpitAntialias(int on);
int getCockpitAntialias();
