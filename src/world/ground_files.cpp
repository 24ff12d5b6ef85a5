// The terrain files of a level, the light level's terrain block and the
// refinement of the height samples.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/texture_list.h"
#include "ui/editor_tools.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

// Fills the tile records either from the level's separate files or from one block in a stream, and
// can write that block back. Both ways in store the corner height of every tile, load the texture
// list, check the texture indices against it, refine the heights, empty the tile-mesh keys and
// finally tell the terrain draw. The situation's version has to be set beforehand, since it picks
// the kind of refinement and, for the files, whether orientation flags survive. The try functions
// return false with a message and their plain counterparts make that fatal, while a bad texture
// index is merely replaced and counted.
constexpr const char* kData = "data";
constexpr size_t kNameSize = 80;  // derived file names

// A cubic spline can overshoot its samples near a cliff. Unclamped, a result of -40 would turn
// into 65496 in 16 bits and raise a spike out of a valley floor.
uint16_t clampRefined(int value) { return static_cast<uint16_t>(std::clamp(value, 0, kMaxRefinedHeight)); }

// The name with the text after its first "." replaced by extension; false
// (with the message) when there is no "." or the result does not fit.
bool firstDotName(char (&out)[kNameSize], const char* name, const char* extension, const char* noDot,
                  char* error, size_t errorSize) {
  const char* dot = std::strchr(name, '.');
  if (!dot) {
    copyText(error, errorSize, noDot);
    return false;
  }
  // The stem keeps its dot, so extensions are passed without one: "alps.raw" with "clr" has a stem
  // of 5 characters and gives "alps.clr".
  const size_t stem = size_t(dot - name) + 1;
  // The >= leaves room for the terminating zero, so the longest accepted result has 79 characters.
  if (stem + std::strlen(extension) >= kNameSize) {
    formatText(error, errorSize, "CGround::load - Terrain name too long: %s", name);
    return false;
  }
  std::memcpy(out, name, stem);
  // memcpy brings no terminator, and the append needs one to find the end of the stem.
  out[stem] = 0;
  appendText(out, kNameSize, extension);
  return true;
}

// The file name part of a terrain name (no folder, no extension). As for
// the derived names above, the extension starts at the first ".":
// "level.old.raw" gives "level".
std::string terrainStem(const char* name) {
  std::string stem;
  splitPath(name, nullptr, nullptr, &stem, nullptr);
  // Without a dot, find gives npos and substr keeps the whole stem. Names built from this stem
  // (".tex", ".rtd") lose the terrain's folder, whereas firstDotName keeps whatever stands before
  // the dot.
  return stem.substr(0, stem.find('.'));
}

// The first size bytes of a file; false when it is missing or shorter. A
// longer file's surplus is not used.
bool readLeadingBytes(const char* name, size_t size, std::vector<uint8_t>& out) {
  return readWholeFile(kData, name, out) && out.size() >= size;
}

// Reads exactly size bytes from a stream.
bool readExact(CInStream* stream, void* buffer, int32_t size) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    // One read may deliver less than was asked for, so the loop goes on until the size is met;
    // zero or a negative count means the data ended early.
    const int32_t n = stream->read(p, size);
    if (n <= 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

}  // namespace

// Without a list the count is 0, which makes every texture index invalid.
int CGround::textureCount() const { return textureList ? textureList->count : 0; }

// ---------------------------------------------------------------- refinement

void CGround::refineHeights(int situationVersion) {
  // tileAt masks the indices, so x - 1 at column 0 reads column 255 and the refined surface joins
  // up across the world's edges.
  auto corner = [this](int x, int z) -> int { return tileAt(x, z).heights[0]; };
  if (situationVersion >= 3) {
    for (int z = 0; z < depth; ++z) {
      for (int x = 0; x < width; ++x) {
        SGroundTile& t = tileAt(x, z);
        // First pass: samples 1 to 3 run along x and samples 4, 8 and 12 along z. Both use corner
        // heights alone, so the order of the tiles does not matter here.
        for (int k = 0; k < 3; ++k) {
          const SSplineWeights& w = gGroundSplineWeights[k];
          t.heights[1 + k] = clampRefined(splineInt(w, corner(x - 1, z), corner(x, z), corner(x + 1, z), corner(x + 2, z)));
          t.heights[4 * (1 + k)] =
              clampRefined(splineInt(w, corner(x, z - 1), corner(x, z), corner(x, z + 1), corner(x, z + 2)));
        }
      }
    }
    // The second pass needs its own loop: it fills the inside of each tile from column 0 of the
    // tiles at x - 1, x + 1 and x + 2, which must all hold their new samples by then.
    for (int z = 0; z < depth; ++z) {
      for (int x = 0; x < width; ++x) {
        SGroundTile& t = tileAt(x, z);
        for (int row = 4; row <= 12; row += 4) {
          const int p0 = tileAt(x - 1, z).heights[row], p1 = t.heights[row];
          const int p2 = tileAt(x + 1, z).heights[row], p3 = tileAt(x + 2, z).heights[row];
          for (int k = 0; k < 3; ++k) t.heights[row + 1 + k] = clampRefined(splineInt(gGroundSplineWeights[k], p0, p1, p2, p3));
        }
      }
    }
    return;
  }
  // Planar: each tile from its own four corners, split by the diagonal of
  // its checkerboard colour.
  auto s = [](int d) { return d / 4; };
  for (int z = 0; z < depth; ++z) {
    for (int x = 0; x < width; ++x) {
      const int h00 = corner(x, z), h10 = corner(x + 1, z), h01 = corner(x, z + 1), h11 = corner(x + 1, z + 1);
      const bool sameParity = ((x ^ z) & 1) == 0;
      SGroundTile& t = tileAt(x, z);
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
          // Word 0 is the input and neighbouring tiles read it too. The formula would not always
          // return it: with h00 = 110 and h10 = 100 it gives 100 + 4 * 2 = 108.
          if (i == 0 && j == 0) continue;
          int h;
          // Each of the four formulas starts at its triangle's right-angled corner and steps along
          // the two tile edges that meet there. With h00 = 0, h10 = 40 and h11 = 80, sample i = 1,
          // j = 2 of an even tile is 40 + 2 * -10 + 1 * 10 = 30.
          if (sameParity)
            h = j >= i ? h10 + (4 - j) * s(h00 - h10) + i * s(h11 - h10) : h01 + j * s(h11 - h01) + (4 - i) * s(h00 - h01);
          else
            h = j + i <= 4 ? h00 + j * s(h10 - h00) + i * s(h01 - h00)
                           : h11 + (4 - j) * s(h01 - h11) + (4 - i) * s(h10 - h11);
          t.heights[i * 4 + j] = clampRefined(h);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- level files

bool CGround::readTextureIndices(const char* terrainName, char* error, size_t errorSize) {
  char name[kNameSize];
  if (!firstDotName(name, terrainName, "clr", "eopen - ext not found!", error, errorSize)) return false;
  const size_t tileCount = size_t(width) * size_t(depth);
  std::vector<uint8_t> data;
  if (!readWholeFile(kData, name, data)) {
    copyText(error, errorSize, "CGround::load - Can't open clr file");
    return false;
  }
  if (data.size() < tileCount * 2) {
    formatText(error, errorSize, "CGround::load - %s is %d bytes, not %d", name, int(data.size()), int(tileCount * 2));
    return false;
  }
  const int count = textureCount();
  // With flags kept, 0x3005 is stored whole; from version 3 on it becomes 5. The range check looks
  // at the low 12 bits in both cases.
  const bool keepFlags = gSituation.version <= 2;
  int invalid = 0;
  for (size_t i = 0; i < tileCount; ++i) {
    const uint16_t v = readLE16(&data[i * 2]);
    if ((v & 0xFFF) >= count) {
      // The replacement is plain texture 0, and the entry's flags go with it.
      tiles[i].texture = 0;
      ++invalid;
    } else {
      tiles[i].texture = keepFlags ? v : uint16_t(v & 0xFFF);
    }
  }
  if (invalid) CEditorTools::errorBox("%d invalid ground indices detected and replaced", invalid);
  return true;
}

void CGround::readShadowEntries(const char* terrainName) {
  const size_t tileCount = size_t(width) * size_t(depth);
  // Clearing comes first so that each early return below leaves a terrain without shadow textures
  // instead of the previous level's entries.
  for (size_t i = 0; i < tileCount; ++i) tiles[i].shadowTexture = kNoShadowTexture;
  if (!groundShadowFlag || gWeather.type == kWeatherDenseFog || gWeather.type == kWeatherRain) return;
  char name[kNameSize];
  char unused[128];
  std::vector<uint8_t> data;
  // A missing file, or one too short for every tile, means no shadow.
  if (!firstDotName(name, terrainName, "sdw", "eopen - ext not found!", unused, sizeof unused) ||
      !readLeadingBytes(name, tileCount * 2, data))
    return;
  const int count = textureCount();
  int invalid = 0;
  for (size_t i = 0; i < tileCount; ++i) {
    const uint16_t v = readLE16(&data[i * 2]);
    // The whole word is compared here, with no flag bits masked off, so the two special markers
    // have to be let through by name.
    if (v >= count && v != kNoShadowTexture && v != kDarkenedTile) {
      tiles[i].shadowTexture = kNoShadowTexture;
      ++invalid;
    } else {
      tiles[i].shadowTexture = v;
    }
  }
  if (invalid) CEditorTools::errorBox("%d invalid ground shadow indices detected and removed", invalid);
}

void CGround::readShadowBits(const char* stem) {
  std::vector<uint8_t> data;
  const std::string name = std::string(stem) + ".rtd";
  // The map is global and outlives a level, so a missing or short file must clear it. Unlike the
  // shadow entries, these bits are read whatever the weather or the shadow flag.
  if (readLeadingBytes(name.c_str(), kShadowMapBytes, data)) std::memcpy(gGroundShadowMap, data.data(), kShadowMapBytes);
  else std::memset(gGroundShadowMap, 0, sizeof gGroundShadowMap);
}

namespace {

// The terrain draw follows the new heights (its background meshes).
void terrainLoaded() {
  // The hook is optional: with no scene registered, loading simply ends without it.
  if (terrainDrawHooks().terrainLoaded) terrainDrawHooks().terrainLoaded();
}

void emptyCaches(bool scrubToo) {
  for (int i = 0; i < kGroundCacheSlots; ++i) {
    // A key left in place would let the draw go on using a mesh built from the old tiles.
    gGroundCaches.tileKeys[i] = -1;
    if (scrubToo) gGroundCaches.scrubKeys[i] = -1;
  }
}

}  // namespace

bool CGround::tryLoad(const char* terrainName, char* error, size_t errorSize) {
  // The first load also creates the tiles and takes the texture list that is used further down.
  if (!tiles) init();
  const size_t tileCount = size_t(width) * size_t(depth);
  char name[kNameSize];
  if (!firstDotName(name, terrainName, "raw", "eopen - ext not found!", error, errorSize)) return false;
  std::vector<uint8_t> data;
  if (!readWholeFile(kData, name, data)) {
    copyText(error, errorSize, "CGround::load - Can't open raw file");
    return false;
  }
  // Only an exact 131072 bytes counts as 16-bit samples.
  if (data.size() == tileCount * 2) {
    for (size_t i = 0; i < tileCount; ++i) tiles[i].heights[0] = readLE16(&data[i * 2]);
  } else if (data.size() >= tileCount) {
    // Any other size holds one byte per tile; a surplus is not used.
    for (size_t i = 0; i < tileCount; ++i) tiles[i].heights[0] = uint16_t(data[i] * 64);
  } else {
    formatText(error, errorSize, "CGround::load - %s is %d bytes, not %d or %d", name, int(data.size()),
               int(tileCount * 2), int(tileCount));
    return false;
  }

  const std::string stem = terrainStem(terrainName);
  // The list has to be loaded before the indices and shadow entries, as both are checked against
  // its count.
  textureList->load((stem + ".tex").c_str());
  if (!readTextureIndices(terrainName, error, errorSize)) return false;
  readShadowEntries(terrainName);
  refineHeights(gSituation.version);
  emptyCaches(true);
  readShadowBits(stem.c_str());
  copyText(gGroundBaseName, sizeof gGroundBaseName, stem.c_str());
  terrainLoaded();
  return true;
}

void CGround::load(const char* terrainName) {
  char error[256];
  // A null name is treated as an empty one, which has no dot and so ends in the fatal report.
  if (!tryLoad(terrainName ? terrainName : "", error, sizeof error)) FATAL_ERROR_IN(kGroundErrorFile, "%s", error);
}

// ---------------------------------------------------------------- light-level block

bool CGround::tryReadTerrainBlock(CInStream* stream, char* error, size_t errorSize) {
  if (!tiles) init();
  const size_t tileCount = size_t(width) * size_t(depth);
  // The block opens with the lowest and highest height as little-endian 32-bit numbers, followed
  // by three runs of one byte per tile: scaled height, texture index low byte, texture index high
  // bits.
  uint8_t extremes[8];
  std::vector<uint8_t> bytes(tileCount);
  if (!readExact(stream, extremes, 8) || !readExact(stream, bytes.data(), int32_t(tileCount))) {
    copyText(error, errorSize, "CGround::readTerrainBlock - The level's terrain block ends early");
    return false;
  }
  // 64-bit arithmetic keeps the scaling from overflowing, whatever extremes the stream holds.
  const int64_t low = int32_t(readLE32(extremes)), high = int32_t(readLE32(extremes + 4));
  for (size_t i = 0; i < tileCount; ++i) {
    const int64_t b = bytes[i];
    // Multiplying before dividing keeps the precision: between 1000 and 3000, byte 128 gives 1000
    // + 256000 / 255 = 2003. On flat terrain byte 255 gives the height itself and any smaller byte
    // one less.
    const int64_t h = low == high ? low - 1 + b / 255 : low + (high - low) * b / 255;
    tiles[i].heights[0] = static_cast<uint16_t>(std::clamp<int64_t>(h, 0, 0xFFFF));
  }

  // The block carries no texture names; they come from the list named after the situation.
  textureList->load((std::string(gSituation.baseName) + ".tex").c_str());
  std::vector<uint8_t> highBits(tileCount);
  if (!readExact(stream, bytes.data(), int32_t(tileCount)) || !readExact(stream, highBits.data(), int32_t(tileCount))) {
    copyText(error, errorSize, "CGround::readTerrainBlock - The level's terrain block ends early");
    return false;
  }
  const int count = textureCount();
  int invalid = 0;
  for (size_t i = 0; i < tileCount; ++i) {
    // Just four high bits are used, so orientation flags are dropped: 0x2C with 0x31 gives 0x12C,
    // or 300.
    const int index = bytes[i] | (highBits[i] & 0x0F) << 8;
    if (index >= count) ++invalid;
    tiles[i].texture = uint16_t(index >= count ? 0 : index);
    tiles[i].shadowTexture = kNoShadowTexture;
  }
  if (invalid) CEditorTools::errorBox("%d invalid ground indices detected and replaced", invalid);
  refineHeights(gSituation.version);
  emptyCaches(false);
  // The block has no shadow data, so the bits of an earlier level must not remain.
  std::memset(gGroundShadowMap, 0, sizeof gGroundShadowMap);
  terrainLoaded();
  return true;
}

void CGround::readTerrainBlock(CInStream* stream) {
  char error[256];
  if (!tryReadTerrainBlock(stream, error, sizeof error)) FATAL_ERROR_IN(kGroundErrorFile, "%s", error);
}

bool CGround::writeTerrainBlock(COutStream* stream) const {
  const size_t tileCount = size_t(width) * size_t(depth);
  int low = 0xFFFF, high = 0;
  for (size_t i = 0; i < tileCount; ++i) {
    low = std::min<int>(low, tiles[i].heights[0]);
    high = std::max<int>(high, tiles[i].heights[0]);
  }
  // Only corner heights are stored; the reader works out the other fifteen samples again.
  std::vector<uint8_t> out(8 + tileCount * 3);
  writeLE32(&out[0], uint32_t(low));
  writeLE32(&out[4], uint32_t(high));
  uint8_t* p = &out[8];
  // Flat terrain is written as 255, which avoids a division by zero and reads back as the exact
  // height. Otherwise the extremes return exactly and heights between them at or a little below
  // their value: 2003 between 1000 and 3000 becomes byte 127 and returns as 1996.
  for (size_t i = 0; i < tileCount; ++i)
    p[i] = high == low ? 255 : uint8_t((tiles[i].heights[0] - low) * 255 / (high - low));
  for (size_t i = 0; i < tileCount; ++i) p[tileCount + i] = uint8_t(tiles[i].texture & 0xFF);
  // The upper four bits of this byte may hold orientation flags, which tryReadTerrainBlock masks
  // off.
  for (size_t i = 0; i < tileCount; ++i) p[2 * tileCount + i] = uint8_t(tiles[i].texture >> 8);
  return stream->write(out.data(), int32_t(out.size())) == int32_t(out.size());
}
