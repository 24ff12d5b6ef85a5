// Pixel routines: the frame and depth-buffer clears and the span fillers that
// the software rasterisers call once per scan line. They draw into the
// screen's software frame (gScreenRows at 8, 16 or 32 bits per pixel) and
// its depth buffer (gZRows: one signed 32-bit depth a pixel, larger nearer,
// 0 when cleared), texturing from the current-texture globals of the texture
// cache. Main thread only; the fillers are not reentrant.
#pragma once

#include <cstdint>

// An edge of a projected polygon as the rasterisers hand it to a span
// filler: twenty 32-bit words. Values are fixed point; each has its change
// per scan line.
struct SScanEdge {
  int32_t firstRow;          // first scan line the edge covers
  int32_t endRow;            // scan line at which the edge ends (exclusive)
  int32_t x, xStep;          // 16.16 pixels
  int32_t red, redStep;      // intensity 16.16, below 0x10000
  int32_t u, uStep;          // 8.24 fraction of the texture width (0x1000000 = one width)
  int32_t v, vStep;          // 8.24 fraction of the texture height
  int32_t z, zStep;          // depth as stored in the depth buffer (nearest 2^31)
  int32_t fog, fogStep;      // fog amount 0 .. 0xFFFF
  int32_t green, greenStep;  // as red
  int32_t blue, blueStep;    // as red
  int32_t alpha, alphaStep;  // alpha scale 0 .. 0xFFFF
};
static_assert(sizeof(SScanEdge) == 80);

// Moves every value of an edge on by its step: the edge one scan line lower.
inline void advanceScanEdge(SScanEdge& e) {
  auto add = [](int32_t& value, int32_t step) { value = int32_t(uint32_t(value) + uint32_t(step)); };
  add(e.x, e.xStep);
  add(e.red, e.redStep);
  add(e.u, e.uStep);
  add(e.v, e.vStep);
  add(e.z, e.zStep);
  add(e.fog, e.fogStep);
  add(e.green, e.greenStep);
  add(e.blue, e.blueStep);
  add(e.alpha, e.alphaStep);
}

// Polygon flags the fillers read (the bits of the driver interface's polygon flag word).
enum : uint32_t {
  kSpanTextured = 0x001,       // sample the current texture
  kSpanBlend = 0x002,          // blended surface
  kSpanOneIntensity = 0x004,   // legacy fillers: one intensity in the red field
  kSpanFog = 0x008,            // fog
  kSpanFlatIntensity = 0x010,  // legacy fillers: the flat intensity of gLegacyIntensity
  kSpanAlpha = 0x020,          // opacity from the texture and the alpha field
  kSpanDepthTest = 0x040,      // skip pixels farther than the depth buffer
  kSpanDepthWrite = 0x080,     // store depth
  kSpanFogAlpha = 0x100,       // legacy fillers: the alpha level runs in the fog field
  kSpanShaded = 0x200,         // shade by the three intensities
};

// Span state, set by the 3D front end before it draws (and by the legacy
// renderer per polygon).
extern uint32_t gSpanFlags;       // polygon flags of the current polygon
extern int32_t gSpanShadingType;  // 0 from the 3D front end; 5 divides u and v by z per edge
extern int32_t gSpanBlendType;    // 0 .. 3: how an alpha pixel meets the frame
extern uint32_t gSpanFogColor;    // fog colour as a screen pixel at 32 bpp, else 0x00RRGGBB
// Levels of the legacy renderer: the alpha level (0 .. 255) and the flat
// intensity (0x100 is black, each 16 above it one step of 255 brighter).
extern int32_t gLegacyAlphaLevel;
extern int32_t gLegacyIntensity;

// (The whole-frame clear, clearScreen, is the screen module's.)
// Clears the depth buffer on the rows of the clip window.
void clearZBufferRows();
// Clears the clip window of the frame to 0; the colour is not used.
void clearWindow(int colour);
// Clears the depth buffer inside a window (inclusive bounds, clipped to the screen).
void clearWindowZBuffer(int left, int right, int top, int bottom);

// Span fillers: fill scan line row between two edges given in either order,
// from the left edge's x (inclusive) to the right edge's x (exclusive), both
// truncated. The caller keeps the span on the screen; a span that is not is
// cut to it.
// The full path: texture, shading, fog, alpha blending and depth, at 32 and 16 bpp.
void fillSpan32(int row, const SScanEdge& a, const SScanEdge& b);
void fillSpan16(int row, const SScanEdge& a, const SScanEdge& b);
// The plain path: unshaded palette texture or the current colour as a pixel;
// transparent, blended and 32-bit-texel surfaces go to the full path.
void fillSpanPlain32(int row, const SScanEdge& a, const SScanEdge& b);
void fillSpanPlain16(int row, const SScanEdge& a, const SScanEdge& b);
// The legacy renderer's fillers (palette textures, the legacy shading flags).
void fillSpanLegacy32(int row, const SScanEdge& a, const SScanEdge& b);
void fillSpanLegacy16(int row, const SScanEdge& a, const SScanEdge& b);

// A span filler, and the legacy renderer's current one.
using SpanRoutine = void (*)(int row, const SScanEdge& a, const SScanEdge& b);
extern SpanRoutine gSpanRoutine;
// Calls gSpanRoutine (nothing while none is set).
void callSpanRoutine(int row, const SScanEdge& a, const SScanEdge& b);

// Blend count palettised pixels (colours from gTextureColors32) with their
// opacities, scaled by amount (0 .. 0xFFFF), into a 32-bit or 16-bit row.
void blendSpan32(uint32_t* row, const uint8_t* indices, const uint8_t* opacities, int32_t amount, int count);
void blendSpan16(uint16_t* row, const uint8_t* indices, const uint8_t* opacities, int32_t amount, int count);
