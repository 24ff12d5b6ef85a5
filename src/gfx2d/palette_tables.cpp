/*
 * Turns the current palette into ready-made pixels for 16-bit and 32-bit screens, and dumps the
 * screen to disk as raw 24-bit rows. The table builders read gPalette and the screen module's
 * shift, scale and loss values, so their results go stale when one of those changes. A 16-bit
 * build also derives the masks and shifts that widen a pixel into bytes and fold it back. The
 * dumps go the other way and take the channels out of gScreenRows with the same shifts and scales.
 */
#include "gfx2d/palette_tables.h"

#include <string>
#include <vector>

#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "render/screen.h"
#include "gfx2d/draw2d.h"

uint16_t gColorTable16[256];
uint32_t gColorTable32[256];
uint64_t gPixelUnpackMask[3];
uint64_t gPixelShift[3];
uint64_t gPixelPackMask[3];

namespace {

// Shifts that stay defined for any colour-format value (a channel lost
// entirely has a loss of 32).
uint32_t shiftLeft(uint32_t v, int32_t s) { return s < 0 || s > 31 ? 0 : v << s; }
uint32_t shiftRight(uint32_t v, int32_t s) { return s < 0 || s > 31 ? 0 : v >> s; }

// A channel brought down to the screen's precision; a scale of 0 (a channel
// the format does not have) gives 0.
uint32_t scaled(uint32_t component, int32_t scale) { return scale > 0 ? component / uint32_t(scale) : 0; }

// The name with ".RAW" in place of its extension; false when it has none.
bool rawDumpName(const char* name, std::string& out) {
  std::string extension;
  splitPath(name ? name : "", nullptr, nullptr, nullptr, &extension);
  if (extension.empty()) return false;
  // changeExtension edits the path in place, so the caller's name is copied first.
  char path[kMaxPathLength];
  copyText(path, sizeof path, name);
  changeExtension(path, ".RAW");
  out = path;
  return true;
}

// One byte of a dumped channel: the channel moved to the top of the byte.
uint8_t dumpChannel(uint32_t pixel, int32_t shift, int32_t scale) {
  // The mask drops the bits of higher channels. In a 5-6-5 pixel with green at shift 5 and scale
  // 4, the shift leaves red above green's six bits, and times 4 moves red to bit 8 and up.
  return uint8_t((shiftRight(pixel, shift) * uint32_t(scale)) & 0xFF);
}

void saveScreenRawAt(const char* name, int bytesPerPixel, const char* who) {
  std::string path;
  if (!rawDumpName(name, path)) FATAL_ERROR("%s - No ext found", who);
  COutStreamFile out;
  if (!out.open(path.c_str(), "wb")) FATAL_ERROR("%s - Unable to open output", who);
  // A negative width counts as 0, because its conversion to size_t would ask for a huge buffer.
  std::vector<uint8_t> row(size_t(gScreenWidth > 0 ? gScreenWidth : 0) * 3);
  bool ok = true;
  for (int y = 0; y < gScreenHeight && ok; ++y) {
    const uint8_t* src = gScreenRows[y];
    // A missing row ends the dump with ok still true, so the rows written so far stay and no
    // message is printed.
    if (!src) break;
    for (int x = 0; x < gScreenWidth; ++x) {
      const uint8_t* p = src + size_t(x) * bytesPerPixel;
      uint32_t pixel = bytesPerPixel == 2 ? uint32_t(p[0] | (p[1] << 8))
                                          : uint32_t(p[0]) | (uint32_t(p[1]) << 8) |
                                                (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
      row[size_t(x) * 3 + 0] = dumpChannel(pixel, gRedShift, gRedScale);
      row[size_t(x) * 3 + 1] = dumpChannel(pixel, gGreenShift, gGreenScale);
      row[size_t(x) * 3 + 2] = dumpChannel(pixel, gBlueShift, gBlueScale);
    }
    ok = out.write(row.data(), int32_t(row.size())) == int32_t(row.size());
  }
  // close stands first so that it also runs after a failed write, and its own failure counts too.
  ok = out.close() && ok;
  if (!ok) debugPrintf("%s - Unable to write %s\n", who, path.c_str());
}

int32_t gSnapshotCounter = 0;  // snapshots written in this run

}  // namespace

void buildColorTable16() {
  for (int i = 0; i < 256; ++i) {
    uint32_t r = gPalette[i][0], g = gPalette[i][1], b = gPalette[i][2];
    // With red at shift 11 and scale 8, a red of 255 becomes 31 and lands as 0xF800.
    gColorTable16[i] = uint16_t(shiftLeft(scaled(r, gRedScale), gRedShift) |
                                shiftLeft(scaled(g, gGreenScale), gGreenShift) |
                                shiftLeft(scaled(b, gBlueScale), gBlueShift));
  }
  // In 5-6-5 the losses are 3, 2 and 3, which gives 0xF800, 0x07E0 and 0x001F.
  gPixelUnpackMask[0] = shiftLeft(shiftRight(255, gRedLoss), gRedShift);
  gPixelUnpackMask[1] = shiftLeft(shiftRight(255, gGreenLoss), gGreenShift);
  gPixelUnpackMask[2] = shiftLeft(shiftRight(255, gBlueLoss), gBlueShift);
  // The sums suit a pixel with blue lowest, then green, then red. In 5-6-5 they are 8, 5 and 3,
  // and red's bits 11 to 15 move to 19 to 23, the top of the third byte.
  gPixelShift[0] = uint32_t(gRedLoss + gGreenLoss + gBlueLoss);
  gPixelShift[1] = uint32_t(gGreenLoss + gBlueLoss);
  gPixelShift[2] = uint32_t(gBlueLoss);
  // In 5-6-5 these come to 0xF80000, 0xFC00 and 0xF8, the places the shifts above move the
  // channels to.
  gPixelPackMask[0] = uint64_t(shiftLeft(shiftRight(255, gRedLoss), gRedLoss)) << 16;
  gPixelPackMask[1] = uint64_t(shiftLeft(shiftRight(255, gGreenLoss), gGreenLoss)) << 8;
  gPixelPackMask[2] = shiftLeft(shiftRight(255, gBlueLoss), gBlueLoss);
}

void buildColorTable32() {
  for (int i = 0; i < 256; ++i) {
    uint32_t r = gPalette[i][0], g = gPalette[i][1], b = gPalette[i][2];
    // The channels go in with their full eight bits, so no scale is applied here as it is for
    // 16-bit pixels.
    gColorTable32[i] = gScreenBpp == 32
                           ? shiftLeft(r, gRedShift) | shiftLeft(g, gGreenShift) | shiftLeft(b, gBlueShift)
                           : (r << 16) | (g << 8) | b;
  }
}

void rebuildPixelLookupTables() {
  if (gScreenBpp == 16) buildColorTable16();
  else if (gScreenBpp == 32) buildColorTable32();
}

void saveScreenRaw(const char* name) {
  if (gScreenBpp == 16) saveScreenRaw16(name);
  else if (gScreenBpp == 32) saveScreenRaw32(name);
}

void saveScreenRaw16(const char* name) { saveScreenRawAt(name, 2, "saveScreenRaw16"); }

void saveScreenRaw32(const char* name) { saveScreenRawAt(name, 4, "saveScreenRaw32"); }

void saveSnapshot() {
  char digits[32];
  // The last four digits are kept: 7 gives "00007" and then "0007". From 10000 on the names
  // repeat, so 10001 gives "0001" again. The counter also advances at depths where nothing is
  // written.
  size_t n = formatText(digits, sizeof digits, "0000%d", ++gSnapshotCounter);
  char name[64];
  formatText(name, sizeof name, "vel%s.pcx", digits + (n >= 4 ? n - 4 : 0));
  saveScreenRaw(name);
}
