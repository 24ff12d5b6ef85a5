// The legacy software renderer: an interpreter that walks a model's tagged
// record stream (little-endian 32-bit words, each record starting with its
// opcode, opcode 0 ending the stream; the records of the tagged binary model
// files) and draws each record into the software frame with the fixed-point
// module's transform, the vertex lighting, the polygon clippers and the
// rasterisers. Models are normally drawn by the 3D front end; this older path
// is kept beside it.
//
// Records: vertex positions, normals and texture coordinates into vertex
// slots 0 .. 97 (opcodes 2, 3, 4, 31), the model origin and scale (1, 20),
// colour, texture and alpha-level records (10, 13, 29, 61), lines (22) and
// polygons: plane polygons (opcode, n, nx, ny, nz, d, then n slot indices:
// 24 + 4n bytes) and mapped polygons (opcode, n, nx, ny, nz, d, then n
// triples of slot, u, v: 24 + 12n bytes), each drawn with the polygon flags
// and shading type of its opcode.
//
// Every record must lie wholly inside the stream and every slot index in
// 0 .. 97: a record that runs past the end ends the walk, a polygon or line
// with a slot outside the list (or more than kMaxLegacyPolygonVertices
// corners) is not drawn, and vertex records store only the slots that exist.
// Reserved opcodes are fatal ("Bad QVTL struct"), as are key scripts
// ("QVTL_KEYSCRIPT not supported") and origin records while the race loop
// runs ("DON'T FREAKING USE OLD CODE!"). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/fixed_point.h"
#include "render/legacy/polygon_clipper.h"
#include "render/legacy/polygon_raster.h"

constexpr int kLegacyVertexSlots = 98;       // slots the stream may address
constexpr int kLegacyDeferredPolygons = 2500;
constexpr int kLegacyColourMapSize = 17;

// What the renderer reads of the game above it: the race loop's flag and the
// UI frame time (1/65536 s) that animates textures. Unset hooks read 0.
struct SLegacyRendererHooks {
  int (*raceLoopActive)() = nullptr;
  int32_t (*frameTime)() = nullptr;
};
void setLegacyRendererHooks(const SLegacyRendererHooks& hooks);
const SLegacyRendererHooks& legacyRendererHooks();

// Interprets a stream of size bytes (updated in place by the animated-texture
// and texture records); a null stream does nothing.
void renderModelStream(uint8_t* stream, size_t size);

// Translucent polygons (opcodes 65 and 66) are collected from here on (at
// most kLegacyDeferredPolygons of up to four corners) ...
void beginDeferredPolygons();
// ... and drawn farthest first (by their nearest corner) by this, which ends the deferral.
void flushDeferredPolygons();
int getDeferredPolygonCount();

// One plane or mapped polygon record (of size bytes) drawn with the given
// flags after the back-face test: shading type 5 with perspective, else 1
// when the flags test or write depth, else 0.
void drawFlaggedPolygon(const uint8_t* record, size_t size, uint32_t flags, int perspective);
void drawFlaggedPolygonUV(const uint8_t* record, size_t size, uint32_t flags, int perspective);

// The handlers of the same record family that no opcode of the walk
// selects: a caller that holds such a record draws it through
// runLegacyHandler. The plane-polygon handlers make the back-face test
// first; the mapped one stores u and v and draws without it; the polyline
// (n, then n slot indices, as opcode 22) joins consecutive slots with
// depth-tested lines in the stream colour. Polygons take the intensity path.
enum class ELegacyHandler {
  kPlaneFogType3,       // plane polygon: flags 0x09, shading type 3
  kPlaneType3,          // plane polygon: 0x01, type 3
  kPlaneFogType2,       // plane polygon: 0x09, type 2
  kPlaneFlatType0,      // plane polygon: 0x01, type 0, flat light
  kPlaneFlatType2,      // plane polygon: 0x01, type 2, flat light
  kPlaneFogFlatType2,   // plane polygon: 0x09, type 2, flat light
  kMappedFlatUnculled,  // mapped polygon: 0x01, type 0, flat light, no back-face test
  kPolylineZ,           // n - 1 depth-tested lines
};
// Runs one record (of size bytes) through a handler; the record's size, or
// 0 when it runs past size or holds a negative count (nothing drawn).
size_t runLegacyHandler(ELegacyHandler handler, const uint8_t* record, size_t size);

// A clipped line between two vertex slots in the current colour, plain or
// tested against the depth buffer with the ends' camera z.
void drawStreamLine(int i, int j);
void drawStreamLineZ(int i, int j);

// State setters: the blend type of translucent polygons; the alpha level
// from a 8.8 value (value >> 8, limited to 0 .. 255); the linear depth of
// shading type 1 (polygon_raster.h); the opacity level the 3D front end also sets.
void setLegacyBlendType(int type);
void setLegacyAlphaLevel(int32_t value);
void setLegacyOpacity(int32_t level);
// The 2D layer's intensity mode: polygons that may take either path draw
// with one intensity per vertex while it is on (the start), with red,
// green and blue while it is off.
void setLegacyIntensityMode(int on);

// Renderer state, for inspection.
struct SLegacyRendererState {
  SFixedVector origin;             // the last origin record
  int32_t streamColour = 0;        // the last colour record's value (or its 24-bit colour)
  int32_t streamColourIsRgb = 0;   // the colour record carried a 24-bit colour
  int32_t polygonTests = 0;        // back-face tests made
  int32_t greyLevel = 0;           // alpha level x 0x010101
  int32_t inverseGrey = 0;         // greyLevel XOR 0xFFFFFF
  int32_t intensityMode = 1;
  int32_t deferring = 0;
};
const SLegacyRendererState& legacyRendererState();
// Back to the start state (deferral off, counters 0, colour 0, intensity mode on).
void resetLegacyRenderer();

// The palette index of a stream colour number (0 .. 16), or -1 outside the map.
int legacyColourIndex(int number);
