/*
 * Draws tagged model records by pushing their contents through state shared with the transform,
 * clipping and span modules. renderModelStream hands each record to runRecord, which measures it
 * first and then either changes state (vertex slots, eye, colour, texture, alpha) or parses a
 * polygon. A parsed polygon passes the back-face test, and drawPolygon then sets the span globals
 * just before calling a clipper. Order in the stream matters, because a polygon sees whatever the
 * records before it left in the slots and globals. Translucent polygons can instead be copied into
 * a list between beginDeferredPolygons and flushDeferredPolygons.
 */
#include "render/legacy/legacy_renderer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "foundation/io/byte_order.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "gfx2d/draw2d.h"
#include "render/driver_binding.h"
#include "render/legacy/fixed_lighting.h"
#include "render/pixel_routines.h"
#include "render/screen.h"
#include "render/source_modules.h"
#include "render/texture_cache.h"

namespace {

// Palette indices of the stream's colour numbers.
constexpr uint8_t kColourMap[kLegacyColourMapSize] = {255, 248, 2, 4, 1, 3, 5, 6, 7, 249, 250, 251, 230, 245, 0, 253, 0};
// The first slot past those the stream may address (0 .. 97), so projecting a line's ends into 98
// and 99 cannot overwrite a model vertex.
constexpr int kFirstScratchSlot = 98;
// In the 8.8 form setLegacyAlphaLevel takes: 65280 >> 8 gives level 255.
constexpr int32_t kFullAlphaValue = 255 << 8;
constexpr int kAnimationNameSize = 32;

SLegacyRendererHooks gHooks;
SLegacyRendererState gState;
// Kept apart from gState.streamColour, whose packing depends on the screen's depth and shifts, so
// the palette lookup need not unpack it.
int gStreamRgb[3] = {};  // the 24-bit colour of the last colour record that carried one

// Everything a waiting polygon needs is held by value, since later records overwrite the slots and
// change the current texture, alpha level and blend type before the flush.
struct SDeferredPolygon {
  int32_t count;
  SFixedVertex vertices[4];
  STextureRef texture;
  int32_t alphaLevel;
  int32_t blendType;
  int32_t nearestZ;
};
std::vector<SDeferredPolygon> gDeferred;

// Goes through readLE32 at a byte offset, so the result does not depend on the host's byte order;
// i counts words from the record's opcode, which is word 0.
int32_t word(const uint8_t* record, size_t i) { return int32_t(readLE32(record + 4 * i)); }
void setWord(uint8_t* record, size_t i, int32_t value) { writeLE32(record + 4 * i, uint32_t(value)); }

// ---------------------------------------------------------------- colours

int nearestIndex(int r, int g, int b) { return gQuickColorMap[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)]; }

// The current colour of the 2D layer from the stream colour.
void applyStreamColour() {
  if (gState.streamColourIsRgb) {
    gCurrentColor = nearestIndex(gStreamRgb[0], gStreamRgb[1], gStreamRgb[2]);
  } else if (gState.streamColour < 0) {
    // A negative number is the negated palette index: -5 selects entry 5. Negating in unsigned
    // arithmetic avoids signed overflow.
    gCurrentColor = int32_t(0u - uint32_t(gState.streamColour));
  } else if (gState.streamColour < kLegacyColourMapSize) {
    gCurrentColor = kColourMap[gState.streamColour];
  }
  // A number beyond the map leaves the current colour as it is.
}

// Flat-lit untextured polygons: the grey of a negative stream colour, else white.
void applyFlatColour() {
  // The low byte of the negated number is the grey: -200 gives (200, 200, 200), looked up at 25 *
  // 1024 + 25 * 32 + 25 = 26425 in the colour map.
  if (!gState.streamColourIsRgb && gState.streamColour < 0) {
    const int grey = int((0u - uint32_t(gState.streamColour)) & 0xFF);
    gCurrentColor = nearestIndex(grey, grey, grey);
  } else {
    gCurrentColor = nearestIndex(255, 255, 255);
  }
}

// The top two bits choose the form. Binary 10 marks a 24-bit colour with red lowest: 0x80332211
// gives r 0x11, g 0x22, b 0x33. Anything else is a colour number, and small negative ones such as
// -5 (0xFFFFFFFB) stay numbers because bit 30 is set too.
void colourRecord(int32_t value) {
  const uint32_t v = uint32_t(value);
  if ((v & 0x80000000u) && !(v & 0x40000000u)) {
    const uint32_t r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
    gStreamRgb[0] = int(r), gStreamRgb[1] = int(g), gStreamRgb[2] = int(b);
    // Shifting a 32-bit value by a negative amount or by more than 31 is undefined in C++, so a
    // channel with such a shift contributes 0.
    auto at = [](uint32_t c, int32_t shift) { return shift < 0 || shift > 31 ? 0u : c << shift; };
    gState.streamColour = int32_t(gScreenBpp == 32 ? at(r, gRedShift) | at(g, gGreenShift) | at(b, gBlueShift)
                                                   : r << 16 | g << 8 | b);
    gState.streamColourIsRgb = 1;
  } else {
    gState.streamColour = value;
    gState.streamColourIsRgb = 0;
  }
}

// ---------------------------------------------------------------- polygon records

struct Polygon {
  int32_t count = 0;
  SFixedVector normal;
  int32_t distance = 0;
  int32_t indices[kMaxLegacyPolygonVertices] = {};
  int32_t u[kMaxLegacyPolygonVertices] = {}, v[kMaxLegacyPolygonVertices] = {};
  bool mapped = false;
  // False does not make the record malformed: its size is still valid, so the walk steps over it
  // and goes on.
  bool drawable = false;  // a corner count the renderer draws, every slot in the list
};

// Decides both the bytes per corner and where the slots lie. kMappedSlotsOnly has the 12-byte
// corners of a mapped record but reads only n consecutive slots after the head, so the vertices
// keep the u and v they already had.
enum class Layout { kPlane, kMapped, kMappedSlotsOnly };

// The record's size for its layout, or 0 when its count is negative or it
// runs past the stream.
size_t polygonSize(const uint8_t* record, size_t available, Layout layout) {
  // The head is six words, so the count may be read only once 24 bytes are known to be there.
  if (available < 24) return 0;
  const int32_t n = word(record, 1);
  if (n < 0) return 0;
  // Computed in 64 bits so that a huge count cannot wrap to a small size. With n = 4 a plane
  // record takes 24 + 16 = 40 bytes and a mapped one 24 + 48 = 72.
  const uint64_t size = 24 + uint64_t(n) * (layout == Layout::kPlane ? 4 : 12);
  return size <= available ? size_t(size) : 0;
}

// Expects a record that polygonSize has accepted, which guarantees a count of at least 0 and
// corner data inside the stream.
Polygon parsePolygon(const uint8_t* record, Layout layout) {
  Polygon p;
  p.count = word(record, 1);
  p.normal = {word(record, 2), word(record, 3), word(record, 4)};
  p.distance = word(record, 5);
  p.mapped = layout == Layout::kMapped;
  p.drawable = p.count <= kMaxLegacyPolygonVertices;
  // Must come before the loop, as the corner arrays hold only kMaxLegacyPolygonVertices entries.
  if (!p.drawable) return p;
  for (int i = 0; i < p.count; ++i) {
    // Plane records and the slots-only mapped record list the slots first.
    const size_t at = layout == Layout::kMapped ? 6 + 3 * size_t(i) : 6 + size_t(i);
    p.indices[i] = word(record, at);
    if (layout == Layout::kMapped) p.u[i] = word(record, at + 1), p.v[i] = word(record, at + 2);
    // Any slot outside the list rules out the whole polygon, since the indices are later used on
    // gFixedVertices unchecked.
    if (p.indices[i] < 0 || p.indices[i] >= kLegacyVertexSlots) p.drawable = false;
  }
  return p;
}

// Passes a polygon when the eye lies strictly on the front side of its plane, n . eye > distance.
// The products are not shifted back, so distance is compared at their raw scale: normal (0, 0, -2)
// and eye (0, 0, -10) give 20, which passes with distance 5 and fails with 20. The eye must
// already be set by the origin and scale records.
bool passesBackFaceTest(const Polygon& p) {
  ++gState.polygonTests;
  // A nonzero cull winding lets every polygon through here; the test has been counted by then.
  if (getCullWinding() != 0) return true;
  const SFixedVector& n = p.normal;
  // An all-zero plane has no facing, and the strict comparison below would reject it (0 < 0), so
  // it is accepted explicitly.
  if (n.x == 0 && n.y == 0 && n.z == 0 && p.distance == 0) return true;
  const int64_t eye = int64_t(n.x) * gFixedEye.x + int64_t(n.y) * gFixedEye.y + int64_t(n.z) * gFixedEye.z;
  return int64_t(p.distance) < eye;
}

// Asked again for each polygon drawn, so a change of screen depth or MMX use takes effect at the
// next one. Any depth other than 32 gets the 16-bit routine.
SpanRoutine legacySpanRoutine() {
  if (gMmxAvailable) return gScreenBpp == 32 ? fillSpanLegacy32 : fillSpanLegacy16;
  return gScreenBpp == 32 ? fillSpanPlain32 : fillSpanPlain16;
}

// Writes into the shared slots, not a copy: a later plane polygon using the same slots is drawn
// with these coordinates.
void storeTextureCoordinates(const Polygon& p) {
  for (int i = 0; i < p.count; ++i) {
    gFixedVertices[p.indices[i]].u = p.u[i];
    gFixedVertices[p.indices[i]].v = p.v[i];
  }
}

// Selects the clipper entry: one intensity per vertex, or separate red, green and blue.
enum class Path { kIntensity, kColour };

// Filled by position in the opcode tables below, as {flags, type, flatLight, path, flatColour}, so
// reordering the fields would silently change what the opcodes draw.
struct Drawing {
  uint32_t flags;
  int type;
  bool flatLight = false;
  Path path = Path::kIntensity;
  bool flatColour = false;  // the colour of flat-lit untextured polygons
};

// The span globals, flat colour, flat intensity and texture coordinates all have to be in place
// before the clipper call, which takes only the count and slots. Callers must have checked
// p.drawable.
void drawPolygon(const Polygon& p, const Drawing& d) {
  gSpanRoutine = legacySpanRoutine();
  gSpanFlags = d.flags;
  gSpanShadingType = d.type;
  if (d.flatColour) applyFlatColour();
  // One shade from the polygon's own normal serves the whole face, in place of the shades of its
  // vertices.
  if (d.flatLight) gLegacyIntensity = lightVertex(p.normal);
  if (p.mapped) storeTextureCoordinates(p);
  if (d.path == Path::kIntensity)
    drawClippedPolygon(p.count, p.indices);
  else
    drawClippedPolygonRGB(p.count, p.indices);
}

// Changes only the parsed copy, so it has to run before drawPolygon stores the coordinates in the
// slots. The stream keeps its own values.
void limitTextureCoordinates(Polygon& p, int32_t low, int32_t high) {
  for (int i = 0; i < p.count; ++i) {
    p.u[i] = std::clamp(p.u[i], low, high);
    p.v[i] = std::clamp(p.v[i], low, high);
  }
}

// The limits of opcodes 51 and 56: a wider margin for small textures.
void limitForTextureSize(Polygon& p) {
  // In 16.16 the first range runs from 1.0 to just under 255.0, the second from 4.0 to just under
  // 252.0.
  if (gTextureSize > 64)
    limitTextureCoordinates(p, 0x10000, 0xFEFFFF);
  else
    limitTextureCoordinates(p, 0x40000, 0xFBFFFF);
}

// Queues the polygon while deferring, or draws it at once when deferral is off, the list is full,
// or it has more corners than an entry's four. The coordinates are stored first because both ways
// read them from the slots.
void translucentPolygon(const Polygon& p) {
  if (p.mapped) storeTextureCoordinates(p);
  if (gState.deferring && int(gDeferred.size()) < kLegacyDeferredPolygons && p.count <= 4) {
    SDeferredPolygon entry = {};
    entry.count = p.count;
    entry.nearestZ = std::numeric_limits<int32_t>::max();
    for (int i = 0; i < p.count; ++i) {
      entry.vertices[i] = gFixedVertices[p.indices[i]];
      // The smallest corner z becomes the sort key: corners at 500, 300 and 900 give 300.
      entry.nearestZ = std::min(entry.nearestZ, entry.vertices[i].z);
    }
    entry.texture = getCurrentTexture(0);
    entry.alphaLevel = gLegacyAlphaLevel;
    entry.blendType = gSpanBlendType;
    gDeferred.push_back(entry);
    return;
  }
  // Drawn at once, the corners' colour values (the alpha level of flag
  // 0x100) are inverted as the deferred drawing inverts them, so that the
  // polygon looks the same whether it waited or not.
  bool seen[kLegacyVertexSlots] = {};
  // XOR with 0xFFFF undoes itself, so the second call restores the slots for other polygons that
  // share them. The seen table makes a slot listed twice flip once; two flips would cancel and
  // leave it unchanged.
  auto invert = [&] {
    std::fill(std::begin(seen), std::end(seen), false);
    for (int i = 0; i < p.count; ++i)
      if (!seen[p.indices[i]]) {
        seen[p.indices[i]] = true;
        gFixedVertices[p.indices[i]].colour ^= 0xFFFF;
      }
  };
  invert();
  drawPolygon(p, {0x1E7, 1});
  invert();
}

// The drawing of each polygon opcode.
void polygonOpcode(int32_t op, Polygon& p) {
  // Comes before the switch, so a rejected polygon also skips the alpha changes that opcodes 15,
  // 48 and 51 make.
  if (!p.drawable || !passesBackFaceTest(p)) return;
  const bool intensity = gState.intensityMode != 0;
  // Opcodes that may take either path add bit 0x200 exactly when they use the colour path, so flag
  // and clipper entry have to change together.
  const Path either = intensity ? Path::kIntensity : Path::kColour;
  const uint32_t colourBit = intensity ? 0 : 0x200;
  // Bit 0x20 is added only below full alpha: opcode 17 draws with 0x13 at level 255 and with 0x33
  // at 128.
  const uint32_t translucent = gLegacyAlphaLevel < 255 ? 0x20 : 0;
  const bool flat = true;
  switch (op) {
    case 5: drawPolygon(p, {0x10, 0, flat, Path::kIntensity, true}); break;
    case 6: drawPolygon(p, {0x04 | colourBit, 0, false, either}); break;
    case 7: drawPolygon(p, {0x01, 0, flat}); break;
    case 8: drawPolygon(p, {0x05, 4}); break;
    case 14: drawPolygon(p, {0x01, 2, flat}); break;
    case 15:
      // Stays in force after this polygon: later records that look at the alpha level see 255
      // until another one sets it.
      setLegacyAlphaLevel(kFullAlphaValue);
      drawPolygon(p, {0x03, 0});
      break;
    case 17:
      if (gDriverActive)
        limitTextureCoordinates(p, 0x20000, 0xFDFFFF);
      else
        limitTextureCoordinates(p, 0x10000, 0xFEFFFF);
      drawPolygon(p, {0x13 | translucent, 0, flat});
      break;
    case 21: case 50: drawPolygon(p, {0x01, 2}); break;
    case 24: case 26: drawPolygon(p, {0xD9, 1, flat}); break;
    case 25: drawPolygon(p, {0xD0, 1, flat, Path::kIntensity, true}); break;
    case 27: drawPolygon(p, {0xC4, 1}); break;
    case 30: drawPolygon(p, {0x01, 0, flat}); break;
    case 33: drawPolygon(p, {0x23, 0}); break;
    case 34: case 35: drawPolygon(p, {0xD1, 3, flat}); break;
    case 36: drawPolygon(p, {0x0D | colourBit, intensity ? 4 : 0, false, either}); break;
    case 37: drawPolygon(p, {0x0D | colourBit, 5, false, either}); break;
    case 39: drawPolygon(p, {0x05, 5}); break;
    case 41: case 42: drawPolygon(p, {0xC5, 1}); break;
    case 43: case 47: drawPolygon(p, {0x81, 1}); break;
    case 44: drawPolygon(p, {0x85, 1}); break;
    case 45: case 46: drawPolygon(p, {0x01, 0}); break;
    case 48:
      setLegacyAlphaLevel(kFullAlphaValue);
      drawPolygon(p, {0xC3, 1, flat});
      break;
    case 49: drawPolygon(p, {0xC1, 1, flat}); break;
    case 51:
      setLegacyAlphaLevel(kFullAlphaValue);
      limitForTextureSize(p);
      drawPolygon(p, {0xC3, 1});
      break;
    case 52: drawPolygon(p, {0xC1, 1}); break;
    case 54: drawPolygon(p, {0x10, 0, flat, Path::kIntensity, true}); break;
    case 55: drawPolygon(p, {0xC3 | translucent, 1, flat}); break;
    case 56:
      limitForTextureSize(p);
      drawPolygon(p, {0xD3 | translucent, 1, flat});
      break;
    case 57: drawPolygon(p, {0x1F3, 1, flat}); break;
    case 58:
    case 59: {
      // Opcode 59 keeps type 5 on both paths, while 58 uses type 4 with intensity and falls back
      // to 0 on the colour path. Both branches below apply this rule.
      const int type = op == 58 ? 4 : 5;
      if (gDriverActive) {
        drawPolygon(p, {0x8D | colourBit, intensity || op == 59 ? type : 0, false, either});
      } else {
        // A depth-only pass, then the drawing of opcode 36 or 37.
        drawPolygon(p, {0x80, 1});
        drawPolygon(p, {0x0D | colourBit, op == 58 && !intensity ? 0 : type, false, either});
      }
      break;
    }
    case 60: drawPolygon(p, {0x163, 1, flat}); break;
    case 62: drawPolygon(p, {0x13 | translucent, 0, flat}); break;
    case 63: drawPolygon(p, {0x67 | colourBit, 1, flat, either}); break;
    case 65: case 66: translucentPolygon(p); break;
    default: break;
  }
}

// Must match the real record format of each opcode. A wrong entry changes the size by 8 bytes per
// corner, and the walk would then read its next opcode from the middle of a record.
Layout polygonLayout(int32_t op) {
  switch (op) {
    case 14: case 17: case 24: case 30: case 34: case 41: case 51: case 52: case 56: case 62: case 65:
      return Layout::kMapped;
    case 66:
      return Layout::kMappedSlotsOnly;
    default:
      return Layout::kPlane;
  }
}

// Kept in step with the cases of polygonOpcode. An opcode listed here but not there would be
// measured and stepped over without being drawn.
bool isPolygonOpcode(int32_t op) {
  switch (op) {
    case 5: case 6: case 7: case 8: case 14: case 15: case 17: case 21: case 24: case 25: case 26: case 27:
    case 30: case 33: case 34: case 35: case 36: case 37: case 39: case 41: case 42: case 43: case 44: case 45:
    case 46: case 47: case 48: case 49: case 50: case 51: case 52: case 54: case 55: case 56: case 57: case 58:
    case 59: case 60: case 62: case 63: case 65: case 66:
      return true;
    default:
      return false;
  }
}

// With the polygon opcodes and the cases of runRecord, this list accounts for every number from 1
// to 66.
bool isReservedOpcode(int32_t op) {
  switch (op) {
    case 9: case 11: case 12: case 16: case 18: case 19: case 23: case 28: case 32: case 40: case 53: case 64:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- other records

// A record of a fixed head of words and m items of itemWords after it (m at
// word countWord), or 0 when it does not fit.
size_t listSize(const uint8_t* record, size_t available, size_t headWords, size_t countWord, size_t itemBytes) {
  // The head has to fit before the count inside it is read. For opcode 4 with m = 5 the total is
  // 12 + 5 * 8 = 52 bytes.
  if (available < headWords * 4) return 0;
  const int32_t m = word(record, countWord);
  if (m < 0) return 0;
  const uint64_t size = headWords * 4 + uint64_t(m) * itemBytes;
  return size <= available ? size_t(size) : 0;
}

// Slots first .. first + m - 1 that exist, each with its item index.
template <typename Store>
void forEachSlot(const uint8_t* record, Store store) {
  const int32_t first = word(record, 1), m = word(record, 2);
  for (int32_t i = 0; i < m; ++i) {
    // 64-bit, as first + i could overflow 32 bits. The item index advances even for a skipped
    // slot, so data stays paired: with first = -1, item 0 is dropped and item 1 goes to slot 0.
    const int64_t slot = int64_t(first) + i;
    if (slot >= 0 && slot < kLegacyVertexSlots) store(gFixedVertices[slot], size_t(i));
  }
}

// Transforms the positions into the slots and clears their colour, so records that supply vertex
// attributes belong after it. The clipping flag is then set from this record's vertices alone,
// replacing the previous value.
void vertexRecord(const uint8_t* record) {
  const int32_t first = word(record, 1), m = word(record, 2);
  bool allInside = true;
  for (int32_t i = 0; i < m; ++i) {
    const int64_t slot = int64_t(first) + i;
    if (slot < 0 || slot >= kLegacyVertexSlots) continue;
    SFixedVertex& v = gFixedVertices[slot];
    const size_t at = 3 + 3 * size_t(i);
    transformVertexFixed(v, SFixedVector{word(record, at), word(record, at + 1), word(record, at + 2)});
    v.colour = 0;
    // screenX does double duty: with the kClipOutside bit it carries a clip code, otherwise the
    // projected x.
    if (uint32_t(v.screenX) & kClipOutside) allInside = false;
  }
  gClippingNeeded = allInside ? 0 : 1;
}

// Keeps the low 21 bits and sign-extends them, giving -1048576 .. 1048575. Hence 1048575 stays as
// it is and 1048576 becomes -1048576.
int32_t cut21(int32_t value) { return int32_t(uint32_t(value) << 11) >> 11; }

// Sets the eye relative to the model, camera minus origin, which the back-face tests of the
// following polygons use. It therefore has to precede both the scale record and the polygons.
void originRecord(const uint8_t* record) {
  if (gHooks.raceLoopActive && gHooks.raceLoopActive())
    FATAL_ERROR_IN(kLegacyRendererModule, "DON'T FREAKING USE OLD CODE!");
  gState.origin = {word(record, 1), word(record, 2), word(record, 3)};
  const SFixedVector& p = gCameraFixedPos;
  // Subtracts in unsigned arithmetic so that distant positions wrap instead of overflowing, then
  // cuts the result to 21 bits.
  auto minus = [](int32_t a, int32_t b) { return cut21(int32_t(uint32_t(a) - uint32_t(b))); };
  gFixedEye = {minus(p.x, gState.origin.x), minus(p.y, gState.origin.y), minus(p.z, gState.origin.z)};
}

void textureRecord(uint8_t* record) {
  SCompactTextureRef ref = {};
  ref.kind = kTextureRefKind;
  ref.handle = word(record, 1);
  // Copies one byte less than the field holds; ref was zeroed, so the name stays terminated even
  // if the record's text fills it.
  std::memcpy(ref.name, record + 8, sizeof ref.name - 1);
  loadTexture(ref, 0);
  // The handle held by ref after the load goes back into the stream, so the next walk of the same
  // model starts from it. This is why the stream must be writable.
  setWord(record, 1, ref.handle);
}

// The animation state lives in the record itself: word 2 the frame count, 3 the current frame, 4
// the period, 5 the accumulated time, with 32-byte names from byte 28. Each walk adds the frame
// time, so a model drawn twice in a frame advances twice.
void animatedTextureRecord(uint8_t* record) {
  const int32_t frames = word(record, 2), period = word(record, 4);
  if (frames <= 0) return;
  const int32_t elapsed = gHooks.frameTime ? gHooks.frameTime() : 0;
  const int32_t accumulated = int32_t(uint32_t(word(record, 5)) + uint32_t(elapsed));
  setWord(record, 5, accumulated);
  int32_t current = word(record, 3);
  if (period > 0) {
    // Whole periods elapsed, modulo the frame count: 50000 accumulated with a period of 8192 gives
    // 6, and with 4 frames 6 % 4 = 2. Unsigned arithmetic keeps the frame in range when the sum
    // wraps past the sign bit.
    const int32_t frame = int32_t((uint32_t(accumulated) / uint32_t(period)) % uint32_t(frames));
    if (frame != current) {
      current = frame;
      setWord(record, 3, current);
      setWord(record, 1, 1);
    }
  }
  // With a period of 0 or less the frame comes straight from the stream, so it is checked before
  // it picks a name; outside the list no texture is loaded.
  if (current < 0 || current >= frames) return;
  STextureRef ref = {};
  ref.kind = kTextureRefKind;
  std::memcpy(ref.name, record + 28 + size_t(current) * kAnimationNameSize, kAnimationNameSize);
  // A name may fill all 32 bytes without a terminator, so one is placed after them.
  ref.name[kAnimationNameSize] = 0;
  loadTexture(ref, 0);
}

// Joins consecutive slots: three slots make two lines, and fewer than two draw nothing.
void lineRecord(const uint8_t* record) {
  applyStreamColour();
  const int32_t n = word(record, 1);
  for (int32_t k = 0; k + 1 < n; ++k) drawStreamLine(word(record, 2 + size_t(k)), word(record, 3 + size_t(k)));
}

// Runs one record; its size, or 0 to end the walk.
size_t runRecord(int32_t op, uint8_t* record, size_t available) {
  // Tested before anything is measured, so a reserved opcode is fatal even when too few bytes
  // follow it.
  if (isReservedOpcode(op)) FATAL_ERROR_IN(kLegacyRendererModule, "Bad QVTL struct");
  if (isPolygonOpcode(op)) {
    const Layout layout = polygonLayout(op);
    const size_t size = polygonSize(record, available, layout);
    if (size == 0) return 0;
    Polygon p = parsePolygon(record, layout);
    polygonOpcode(op, p);
    // Returned whether or not the polygon was drawn, because 0 would end the walk.
    return size;
  }
  switch (op) {
    case 1:
      if (available < 16) return 0;
      originRecord(record);
      return 16;
    case 2: {
      const size_t size = listSize(record, available, 3, 2, 12);
      if (size) vertexRecord(record);
      return size;
    }
    case 3: {
      const size_t size = listSize(record, available, 3, 2, 12);
      if (size)
        forEachSlot(record, [&](SFixedVertex& v, size_t i) {
          // Each shade replaces the vertex's earlier intensity. The three normal words of item i
          // start at word 3 + 3i, after the opcode, first slot and count.
          lightVertex(v, SFixedVector{word(record, 3 + 3 * i), word(record, 4 + 3 * i), word(record, 5 + 3 * i)});
        });
      return size;
    }
    case 4: {
      const size_t size = listSize(record, available, 3, 2, 8);
      if (size)
        forEachSlot(record, [&](SFixedVertex& v, size_t i) {
          v.u = word(record, 3 + 2 * i);
          v.v = word(record, 4 + 2 * i);
        });
      return size;
    }
    case 31: {
      const size_t size = listSize(record, available, 3, 2, 4);
      // Sets u alone from whole numbers, moving each to the integer part of 16.16 (64 becomes
      // 0x400000); v keeps its value.
      if (size)
        forEachSlot(record, [&](SFixedVertex& v, size_t i) { v.u = int32_t(uint32_t(word(record, 3 + i)) << 16); });
      return size;
    }
    case 10:
      if (available < 8) return 0;
      colourRecord(word(record, 1));
      return 8;
    case 13:
      if (available < 24) return 0;
      textureRecord(record);
      return 24;
    case 20:
      if (available < 8) return 0;
      // Scales the eye the origin record set, bringing it to the model's units for the back-face
      // test. The factor is applied to the current eye, so a second scale record multiplies on top
      // of the first.
      gFixedEye = {fixedMul(gFixedEye.x, word(record, 1)), fixedMul(gFixedEye.y, word(record, 1)),
                   fixedMul(gFixedEye.z, word(record, 1))};
      return 8;
    case 22: {
      const size_t size = listSize(record, available, 2, 1, 4);
      if (size) lineRecord(record);
      return size;
    }
    case 29: {
      const size_t size = listSize(record, available, 7, 2, kAnimationNameSize);
      if (size) animatedTextureRecord(record);
      return size;
    }
    case 38:
      FATAL_ERROR_IN(kLegacyRendererModule, "QVTL_KEYSCRIPT not supported");
    case 61:
      if (available < 8) return 0;
      setLegacyAlphaLevel(word(record, 1));
      return 8;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- lines

uint32_t clipCodeOf(const SFixedVertex& v) {
  // Widened so that -z is defined even for the lowest 32-bit value. A point on a side plane counts
  // as inside: x = 3, z = 3 sets no side bit, while x = 5, z = 3 sets kClipXAboveZ.
  const int64_t z = v.z;
  uint32_t code = 0;
  if (v.x > z) code |= kClipXAboveZ;
  if (v.x < -z) code |= kClipXBelowNegZ;
  if (v.y > z) code |= kClipYAboveZ;
  if (v.y < -z) code |= kClipYBelowNegZ;
  if (z <= 0) code |= kClipBehind;
  return code;
}

// Only a vertex marked outside has a code here; for others the low byte of screenX is part of a
// coordinate and must not be read as one.
uint32_t storedCode(const SFixedVertex& v) {
  return (uint32_t(v.screenX) & kClipOutside) ? uint32_t(v.screenX) & 0xFF : 0;
}

// Clips both ends of a line into the view volume and projects them into the
// scratch slots; false when the line is not seen.
bool prepareLine(int i, int j) {
  if (i < 0 || j < 0 || i >= kLegacyVertexSlots || j >= kLegacyVertexSlots) return false;
  // Works on copies, so cutting the line leaves the model's vertices intact for later records.
  SFixedVertex a = gFixedVertices[i], b = gFixedVertices[j];
  constexpr uint32_t kSides = kClipXAboveZ | kClipXBelowNegZ | kClipYAboveZ | kClipYBelowNegZ;
  // Both ends beyond the same side plane means no part can be visible. The behind bit is masked
  // out and left to the final check.
  if (storedCode(a) & storedCode(b) & kSides) return false;
  constexpr EClipPlane kPlanes[] = {EClipPlane::kXEqualsZ, EClipPlane::kXEqualsMinusZ, EClipPlane::kYEqualsZ,
                                    EClipPlane::kYEqualsMinusZ};
  // An end is cut against a plane only when the other end is inside it. The first round may move
  // the second end after the first was tried, so a second round gives both another chance.
  for (int round = 0; round < 2; ++round)
    for (SFixedVertex* end : {&a, &b}) {
      const SFixedVertex& other = end == &a ? b : a;
      for (EClipPlane plane : kPlanes)
        if (clipCodeOf(*end) != 0 && !insideClipPlane(*end, plane) && insideClipPlane(other, plane))
          *end = intersectClipPlane(other, *end, plane, false);
    }
  // An end still outside after both rounds drops the line, which keeps a z of 0 or less away from
  // the projection.
  if (clipCodeOf(a) != 0 || clipCodeOf(b) != 0) return false;
  gFixedVertices[kFirstScratchSlot] = a;
  gFixedVertices[kFirstScratchSlot + 1] = b;
  projectVertex(kFirstScratchSlot);
  projectVertex(kFirstScratchSlot + 1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- entries

void setLegacyRendererHooks(const SLegacyRendererHooks& hooks) { gHooks = hooks; }
const SLegacyRendererHooks& legacyRendererHooks() { return gHooks; }

void renderModelStream(uint8_t* stream, size_t size) {
  if (!stream) return;
  size_t at = 0;
  // The subtraction cannot wrap, because runRecord returns no size larger than the bytes left.
  // Fewer than four remaining bytes cannot hold an opcode and end the walk.
  while (size - at >= 4) {
    const int32_t op = word(stream + at, 0);
    if (op <= 0 || op > 66) break;
    const size_t used = runRecord(op, stream + at, size - at);
    if (used == 0) break;
    at += used;
  }
  // Restores clipping for polygons drawn outside the walk, since the last vertex record may have
  // switched it off.
  gClippingNeeded = 1;
}

// Discards anything still queued. The space for the full limit is reserved at once, so the list
// does not reallocate while models are walked.
void beginDeferredPolygons() {
  gDeferred.clear();
  gDeferred.reserve(kLegacyDeferredPolygons);
  gState.deferring = 1;
}

// Draws the queue and overwrites slots 0 .. 3 with the entries' corners, so a model's vertices
// must not be expected to survive it. The alpha level is left at that of the last entry drawn,
// while the blend type returns to 0.
void flushDeferredPolygons() {
  if (!gState.deferring) return;
  // Descending by nearest z, so 900 is drawn before 300; the stable sort keeps polygons of equal
  // depth in stream order.
  std::stable_sort(gDeferred.begin(), gDeferred.end(),
                   [](const SDeferredPolygon& a, const SDeferredPolygon& b) { return a.nearestZ > b.nearestZ; });
  const int32_t indices[4] = {0, 1, 2, 3};
  for (SDeferredPolygon& entry : gDeferred) {
    gSpanRoutine = legacySpanRoutine();
    gSpanShadingType = 1;
    gSpanFlags = 0x1E7;
    for (int k = 0; k < entry.count; ++k) {
      gFixedVertices[k] = entry.vertices[k];
      // Not undone afterwards: the slots hold only temporary copies here, unlike in the immediate
      // drawing.
      gFixedVertices[k].colour ^= 0xFFFF;
    }
    // An entry saved without a texture name leaves the current texture in place.
    if (entry.texture.name[0]) loadTexture(entry.texture, 0);
    gSpanBlendType = entry.blendType;
    gLegacyAlphaLevel = entry.alphaLevel;
    drawClippedPolygon(entry.count, indices);
  }
  gDeferred.clear();
  gState.deferring = 0;
  gSpanBlendType = 0;
}

int getDeferredPolygonCount() { return int(gDeferred.size()); }

// Any bit of 0xC0 selects type 1 unless perspective is on: flags 0x81 give type 1 and 0x05 give
// type 0. Bit 0x10 also asks for the flat light of the polygon's normal.
void drawFlaggedPolygon(const uint8_t* record, size_t size, uint32_t flags, int perspective) {
  if (!record || polygonSize(record, size, Layout::kPlane) == 0) return;
  const Polygon p = parsePolygon(record, Layout::kPlane);
  if (!p.drawable || !passesBackFaceTest(p)) return;
  const int type = perspective ? 5 : (flags & 0xC0) ? 1 : 0;
  drawPolygon(p, {flags, type, (flags & 0x10) != 0, gState.intensityMode ? Path::kIntensity : Path::kColour});
}

void drawFlaggedPolygonUV(const uint8_t* record, size_t size, uint32_t flags, int perspective) {
  if (!record || polygonSize(record, size, Layout::kMapped) == 0) return;
  Polygon p = parsePolygon(record, Layout::kMapped);
  if (!p.drawable) return;
  // Done before the back-face test, so the slots receive u and v even when the polygon is culled.
  // Clearing mapped then keeps drawPolygon from storing them again.
  storeTextureCoordinates(p);
  p.mapped = false;
  if (!passesBackFaceTest(p)) return;
  const int type = perspective ? 5 : (flags & 0xC0) ? 1 : 0;
  drawPolygon(p, {flags, type, (flags & 0x10) != 0, gState.intensityMode ? Path::kIntensity : Path::kColour});
}

// Returns the record's size even when the polygon is culled or not drawable, so a caller can step
// on; 0 means that the record itself could not be read.
size_t runLegacyHandler(ELegacyHandler handler, const uint8_t* record, size_t size) {
  if (!record) return 0;
  if (handler == ELegacyHandler::kPolylineZ) {
    const size_t used = listSize(record, size, 2, 1, 4);
    if (used == 0) return 0;
    applyStreamColour();
    const int32_t n = word(record, 1);
    for (int32_t k = 0; k + 1 < n; ++k) drawStreamLineZ(word(record, 2 + size_t(k)), word(record, 3 + size_t(k)));
    return used;
  }
  const bool mapped = handler == ELegacyHandler::kMappedFlatUnculled;
  const Layout layout = mapped ? Layout::kMapped : Layout::kPlane;
  const size_t used = polygonSize(record, size, layout);
  if (used == 0) return 0;
  const Polygon p = parsePolygon(record, layout);
  if (!p.drawable) return used;
  if (!mapped && !passesBackFaceTest(p)) return used;
  const bool flat = true;
  switch (handler) {
    case ELegacyHandler::kPlaneFogType3: drawPolygon(p, {0x09, 3}); break;
    case ELegacyHandler::kPlaneType3: drawPolygon(p, {0x01, 3}); break;
    case ELegacyHandler::kPlaneFogType2: drawPolygon(p, {0x09, 2}); break;
    case ELegacyHandler::kPlaneFlatType0: drawPolygon(p, {0x01, 0, flat}); break;
    case ELegacyHandler::kPlaneFlatType2: drawPolygon(p, {0x01, 2, flat}); break;
    case ELegacyHandler::kPlaneFogFlatType2: drawPolygon(p, {0x09, 2, flat}); break;
    case ELegacyHandler::kMappedFlatUnculled: drawPolygon(p, {0x01, 0, flat}); break;
    default: break;
  }
  return used;
}

// Uses gCurrentColor as it stands, so a caller wanting the stream colour applies it first, as
// lineRecord does. Shifting by 16 drops the fraction: 0x00A08000 (160.5) becomes pixel 160.
void drawStreamLine(int i, int j) {
  if (!prepareLine(i, j)) return;
  const SFixedVertex& a = gFixedVertices[kFirstScratchSlot];
  const SFixedVertex& b = gFixedVertices[kFirstScratchSlot + 1];
  drawClippedLine(a.screenX >> 16, a.screenY >> 16, b.screenX >> 16, b.screenY >> 16);
}

void drawStreamLineZ(int i, int j) {
  if (!prepareLine(i, j)) return;
  const SFixedVertex& a = gFixedVertices[kFirstScratchSlot];
  const SFixedVertex& b = gFixedVertices[kFirstScratchSlot + 1];
  drawLineZ(a.screenX >> 16, a.screenY >> 16, uint32_t(a.z), b.screenX >> 16, b.screenY >> 16, uint32_t(b.z));
}

void setLegacyBlendType(int type) { gSpanBlendType = type; }

// Also derives the two greys: 0x8000 gives level 128, greyLevel 0x808080 and inverseGrey 0x7F7F7F.
void setLegacyAlphaLevel(int32_t value) {
  const int32_t a = std::clamp(value >> 8, 0, 255);
  gLegacyAlphaLevel = a;
  gState.greyLevel = a * 0x010101;
  gState.inverseGrey = gState.greyLevel ^ 0xFFFFFF;
}

// Takes the level as it is, without the 8.8 shift or the limit, and leaves greyLevel and
// inverseGrey unchanged.
void setLegacyOpacity(int32_t level) { gLegacyAlphaLevel = level; }

void setLegacyIntensityMode(int on) { gState.intensityMode = on; }

const SLegacyRendererState& legacyRendererState() { return gState; }

// Polygons still queued are dropped undrawn. The hooks, alpha level and blend type are not part of
// gState and keep their values.
void resetLegacyRenderer() {
  gState = SLegacyRendererState{};
  gState.intensityMode = 1;
  gDeferred.clear();
  gClippingNeeded = 0;
}

int legacyColourIndex(int number) {
  return number >= 0 && number < kLegacyColourMapSize ? kColourMap[number] : -1;
}
