// Writes the sample level into an install folder, entirely with the game's
// own writers: the situation "world\sample.sit" (and its mission form
// "world\sample_m.sit", and the bomb-tag and king-of-the-hill arenas on it,
// "world\sample_tag.sit" and "world\sample_hill.sit") and its light-level twin
// "customtracks\sample.lte", the level file "levels\sample.lvl", the terrain
// (heights with hills around a circuit and a lake basin in its infield,
// texture indices and the texture list) in "data", the ground colour map,
// ground, detail and object textures in "art", and the models of its world
// objects (checkpoints, a fence, barrels, a sign), the wildlife's bird and
// bomb tag's bomb in "models" (the bomb's fuse frames in "art"); the trees (the vegetation file "data\sample.veg" with a
// grove in the infield and woods on the hills, the tree model and the
// billboard pictures), the lake's water file "data\sample.wat" with its two
// textures, the sky boxes of every weather, the sun and the rain's pictures,
// the winch's aim marker, and the overview picture of the whole level; and
// the default art any level
// without its own falls back on (the "deftree" model and billboards, the
// "defscrub" atlas, the classic water's "WATERX" frames, the "def-" water
// textures and the fog lamps' beams).
//
//   make_sample_level <game folder> [--fuzz-seeds <folder>]
//
// With --fuzz-seeds the situation reader's fuzz seeds are written too: the
// situation text and its light-level form (without the terrain block); and
// beside that folder the level file reader's: the level file and a texture
// type list.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/io/byte_order.h"
#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"
#include "gfx2d/image_file.h"
#include "app/game_hooks.h"
#include "world/course.h"
#include "world/level.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "render/model_writer.h"
#include "render/texture_list.h"
#include "tool_options.h"
#include "world/backdrop.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/object_path.h"
#include "sim/vehicle.h"
#include "world/situation.h"
#include "race/situation_file.h"
#include "world/stadium.h"
#include "world/vegetation.h"
#include "scene/view.h"

namespace {

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265358979f;
constexpr float kCentre = 4096.0f;       // the circuit runs round the world's centre
constexpr float kHalfSide = 400.0f;      // half the side of the square circuit
constexpr float kGround = 20.0f;         // feet: the flat ground of the circuit
constexpr float kLakeRadius = 250.0f;
constexpr float kLakeDepth = 10.0f;
// The lake's water at 17 feet: a foot under the coarse background meshes of
// the flat ground (laid two feet under the surface), which the mirror draws,
// so that no view finds the water and the ground in one plane.
constexpr int kWaterHalfFeet = 34;
constexpr float kRawPerFoot = 32.0f;

// The ground textures, in texture-list order.
struct SGroundTexture {
  const char* name;
  int surface;     // surface code
  int vegetation;  // scrub level
  uint8_t red, green, blue;
};
const SGroundTexture kGroundTextures[] = {
    {"GRASS.RAW", 600, 2, 70, 120, 45},
    {"DIRT.RAW", 200, 0, 120, 90, 60},
    {"SAND.RAW", 500, 0, 200, 180, 130},
    {"MUD.RAW", 400, 0, 80, 65, 50},
};
enum { kGrass, kDirt, kSand, kMud };

uint32_t gSeed = 12345;
int noise(int range) {
  gSeed = gSeed * 1664525u + 1013904223u;
  return int((gSeed >> 16) % uint32_t(range));
}

bool fail(const std::string& what) {
  std::fprintf(stderr, "make_sample_level: %s\n", what.c_str());
  return false;
}

// ---------------------------------------------------------------- terrain

// How far outside the circuit's square a point lies (negative inside).
float outsideCircuit(float x, float z) {
  return std::max(std::fabs(x - kCentre), std::fabs(z - kCentre)) - kHalfSide;
}

float smoothStep(float edge0, float edge1, float v) {
  const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Terrain height in feet: flat around the circuit, rolling hills (periodic
// over the world) beyond it, and the lake basin in the infield.
float terrainHeight(float x, float z) {
  const float hills = 30.0f * (0.5f + 0.5f * std::sin(2.0f * kPi * 11.0f * x / kWorldSize) *
                                         std::cos(2.0f * kPi * 13.0f * z / kWorldSize));
  float h = kGround + hills * smoothStep(60.0f, 400.0f, outsideCircuit(x, z));
  const float r = std::hypot(x - kCentre, z - kCentre);
  if (r < kLakeRadius) h -= kLakeDepth * (1.0f - (r * r) / (kLakeRadius * kLakeRadius));
  return h;
}

int groundTexture(float x, float z) {
  const float h = terrainHeight(x, z);
  const float r = std::hypot(x - kCentre, z - kCentre);
  if (h < float(kWaterHalfFeet) / 2.0f) return kMud;
  if (r < kLakeRadius + 10.0f) return kSand;
  if (std::fabs(outsideCircuit(x, z)) < 30.0f) return kDirt;
  return kGrass;
}

void buildTerrain() {
  gGround->init();
  for (int z = 0; z < kGroundTiles; ++z)
    for (int x = 0; x < kGroundTiles; ++x) {
      const float wx = float(x) * kGroundTileSize, wz = float(z) * kGroundTileSize;
      SGroundTile& tile = gGround->tileAt(x, z);
      tile.heights[0] = uint16_t(std::lround(terrainHeight(wx, wz) * kRawPerFoot));
      tile.texture = uint16_t(groundTexture(wx, wz));
    }
  gSituation.version = kSituationVersion;
  gGround->refineHeights(kSituationVersion);
  CTextureList& list = gTextureList;
  list.count = int32_t(std::size(kGroundTextures));
  for (int i = 0; i < list.count; ++i) {
    list.entries[i] = SCompactTextureRef{};
    std::snprintf(list.entries[i].name, sizeof list.entries[i].name, "%s", kGroundTextures[i].name);
    list.surfaceTypes[i] = kGroundTextures[i].surface;
    list.scrubTypes[i] = uint8_t(kGroundTextures[i].vegetation);
  }
}

bool writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return fail("cannot write " + path.string());
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  return ok || fail("cannot write " + path.string());
}

bool writeTerrainFiles() {
  std::vector<uint8_t> heights(size_t(kGroundTiles) * kGroundTiles * 2), indices(heights.size());
  for (int i = 0; i < kGroundTiles * kGroundTiles; ++i) {
    writeLE16(&heights[size_t(i) * 2], gGround->tiles[i].heights[0]);
    writeLE16(&indices[size_t(i) * 2], gGround->tiles[i].texture);
  }
  if (!writeBytes("data/sample.raw", heights) || !writeBytes("data/sample.clr", indices)) return false;
  gTextureList.save("sample.tex");
  return true;
}

// ---------------------------------------------------------------- pictures

// A 64 x 64 palettised texture of one colour with a little grain.
// opacity below 255 gives the texture an opacity plane of that value (the
// detail texture lies over the ground's own as a faint grain).
bool writeTexture(const char* name, uint8_t red, uint8_t green, uint8_t blue, int grain, int opacity = 255) {
  CImageFile image;
  image.setFile("art", name);
  if (!image.create(64, 64, 8, opacity < 255)) return fail(std::string("cannot make ") + name);
  if (opacity < 255) std::memset(image.opacity, opacity, image.opacityBytesNeeded());
  for (int i = 0; i < 256; ++i) {
    const int shade = i * 2 * grain / 255 - grain;
    image.palette[i][0] = uint8_t(std::clamp(red + shade, 0, 255));
    image.palette[i][1] = uint8_t(std::clamp(green + shade, 0, 255));
    image.palette[i][2] = uint8_t(std::clamp(blue + shade, 0, 255));
  }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = uint8_t(noise(256));
  char error[256];
  return image.save(error, sizeof error) || fail(std::string(name) + ": " + error);
}

// The ground colour map: one pixel per tile, the colour of its texture
// (the lake's water where the ground lies below it).
bool writeColourMap() {
  CImageFile image;
  image.setFile("art", "DT_sample.TIF");
  if (!image.create(kGroundTiles, kGroundTiles, 32, 0)) return fail("cannot make the colour map");
  for (int z = 0; z < kGroundTiles; ++z)
    for (int x = 0; x < kGroundTiles; ++x) {
      const SGroundTexture& t = kGroundTextures[gGround->tileAt(x, z).texture];
      const uint32_t colour = t.surface == 400 ? 0xFF305878u : 0xFF000000u | t.red << 16 | t.green << 8 | t.blue;
      image.setPixel(x, z, colour);
    }
  char error[256];
  return image.save(error, sizeof error) || fail(std::string("DT_sample.TIF: ") + error);
}

// A 32-bit picture (".tif") made by a function of the pixel: 0xAARRGGBB.
template <class F>
bool writePicture(const char* name, int size, F colour) {
  CImageFile image;
  image.setFile("art", name);
  if (!image.create(size, size, 32, 1)) return fail(std::string("cannot make ") + name);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.setPixel(x, y, colour(x, y));
  char error[256];
  return image.save(error, sizeof error) || fail(std::string(name) + ": " + error);
}

// A 64 x 64 palettised picture whose palette runs from one colour (index 0)
// to another (index 255) and whose pixels a function of the pixel chooses.
template <class F>
bool writeShadedTexture(const char* name, const uint8_t from[3], const uint8_t to[3], F index) {
  CImageFile image;
  image.setFile("art", name);
  if (!image.create(64, 64, 8, 0)) return fail(std::string("cannot make ") + name);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) image.palette[i][c] = uint8_t(from[c] + (to[c] - from[c]) * i / 255);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = uint8_t(std::clamp(index(x, y), 0, 255));
  char error[256];
  return image.save(error, sizeof error) || fail(std::string(name) + ": " + error);
}

// A lamp's sprite: a round glow of the lamp's colour, brightest at the middle
// and fading to black at the rim, which the lamps' additive drawing leaves
// as it was, so no square edge shows round the light.
bool writeLampGlow(const char* name, uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t black[3] = {0, 0, 0}, colour[3] = {red, green, blue};
  return writeShadedTexture(name, black, colour, [](int x, int y) {
    const float f = std::clamp(1.0f - std::hypot(float(x) - 31.5f, float(y) - 31.5f) / 31.5f, 0.0f, 1.0f);
    return int(f * f * 255.0f);
  });
}

// The map picture of the minimap and the map page ("_M_sample.tif"): the
// ground colour map with the circuit's square drawn in a pale sand colour
// over it, and the compass frame drawn round the minimap ("COMPASS.TIF"): a
// white ring at the edge with a red mark at north, clear inside.
bool writeMapPictures() {
  CImageFile image;
  image.setFile("art", "_M_sample.tif");
  if (!image.create(kGroundTiles, kGroundTiles, 32, 0)) return fail("cannot make the map picture");
  const float feetPerPixel = kWorldSize / float(kGroundTiles);
  for (int z = 0; z < kGroundTiles; ++z)
    for (int x = 0; x < kGroundTiles; ++x) {
      const SGroundTexture& t = kGroundTextures[gGround->tileAt(x, z).texture];
      uint32_t colour = t.surface == 400 ? 0xFF305878u : 0xFF000000u | t.red << 16 | t.green << 8 | t.blue;
      const float fx = (float(x) + 0.5f) * feetPerPixel - kCentre, fz = (float(z) + 0.5f) * feetPerPixel - kCentre;
      const float edge = std::max(std::fabs(fx), std::fabs(fz));
      if (std::fabs(edge - kHalfSide) < feetPerPixel) colour = 0xFFE8D8A0u;
      image.setPixel(x, z, colour);
    }
  char error[256];
  if (!image.save(error, sizeof error)) return fail(std::string("_M_sample.tif: ") + error);
  return writePicture("COMPASS.TIF", 64, [](int x, int y) -> uint32_t {
    const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > 31.5f) return 0x00000000u;
    if (d > 28.0f) return std::fabs(dx) < 3.0f && dy < 0.0f ? 0xFFD02020u : 0xFFFFFFFFu;
    return 0x00000000u;
  });
}

// The overview picture of the whole level: one pixel per tile in the
// colour of its texture, as a 256 x 256 palettised picture.
bool writeOverview() {
  CImageFile image;
  image.setFile("art", "big_sample.raw");
  if (!image.create(kGroundTiles, kGroundTiles, 8, 0)) return fail("cannot make the overview picture");
  for (size_t i = 0; i < std::size(kGroundTextures); ++i) {
    image.palette[i][0] = kGroundTextures[i].red;
    image.palette[i][1] = kGroundTextures[i].green;
    image.palette[i][2] = kGroundTextures[i].blue;
  }
  for (int z = 0; z < kGroundTiles; ++z)
    for (int x = 0; x < kGroundTiles; ++x)
      image.pixels[size_t(z) * size_t(image.pitch) + size_t(x)] = uint8_t(gGround->tileAt(x, z).texture);
  char error[256];
  return image.save(error, sizeof error) || fail(std::string("big_sample.raw: ") + error);
}

// The track's picture on the race set-up ("sample.tif", 256 x 256,
// palettised): the ground round the circuit seen from above, 6 feet a
// pixel, each point in the colour of its ground texture shaded by its
// height, with the water of the lake and the circuit's dirt band.
bool writeTrackPicture() {
  constexpr int kSide = 256;
  constexpr float kFeetPerPixel = 6.0f;
  CImageFile image;
  image.setFile("art", "sample.tif");
  if (!image.create(kSide, kSide, 8, 0)) return fail("cannot make the track picture");
  // Eight shades of each ground texture, then the water.
  const int textures = int(std::size(kGroundTextures));
  for (int t = 0; t < textures && t < 31; ++t)
    for (int shade = 0; shade < 8; ++shade)
      for (int c = 0; c < 3; ++c) {
        const uint8_t base = c == 0 ? kGroundTextures[t].red : c == 1 ? kGroundTextures[t].green : kGroundTextures[t].blue;
        image.palette[t * 8 + shade][c] = uint8_t(std::min(255, int(base) * (6 + shade) / 10));
      }
  const int water = 255;
  image.palette[water][0] = 0x30, image.palette[water][1] = 0x58, image.palette[water][2] = 0x78;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float fx = kCentre + (float(x) - kSide / 2.0f) * kFeetPerPixel;
      const float fz = kCentre + (float(y) - kSide / 2.0f) * kFeetPerPixel;
      const float h = terrainHeight(fx, fz);
      int index = water;
      if (h >= float(kWaterHalfFeet) / 2.0f) {
        const int t = std::min(groundTexture(fx, fz), 30);
        // Slopes facing the light (from the north-west) are lighter.
        const float slope = terrainHeight(fx - kFeetPerPixel, fz - kFeetPerPixel) - h;
        index = t * 8 + std::clamp(4 + int(slope * 2.0f), 0, 7);
      }
      image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = uint8_t(index);
    }
  char error[256];
  return image.save(error, sizeof error) || fail(std::string("sample.tif: ") + error);
}

// The sky boxes: five pictures per weather and time (sides, then the top),
// the sides fading from the sky's colour above to a paler horizon.
bool writeSkies() {
  struct Sky {
    const char* prefix;
    uint8_t top[3], horizon[3];
  };
  const Sky skies[] = {{"jclear", {40, 90, 200}, {170, 200, 235}},
                       {"jdusk", {40, 30, 90}, {230, 130, 70}},
                       {"fmid", {150, 150, 155}, {200, 200, 200}},
                       {"dark", {50, 50, 60}, {110, 110, 115}}};
  for (const Sky& sky : skies)
    for (int face = 0; face < 5; ++face) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%d.raw", sky.prefix, face);
      const bool top = face == 4;
      if (!writeShadedTexture(name, sky.top, sky.horizon, [top](int, int y) { return top ? 0 : y * 255 / 63; }))
        return false;
    }
  return true;
}

// The far trees' billboards: four trees in a 2 x 2 atlas of 256 x 256, a
// brown trunk under a green crown, clear around them.
uint32_t treeAtlasTexel(int x, int y) {
  const int qx = x % 128, qy = y % 128, kind = (y / 128) * 2 + (x / 128 == (y / 128) ? 0 : 1);
  const bool trunk = qy >= 100 && std::abs(qx - 64) < 6;
  const int halfWidth = (qy - 4) * (44 + 4 * kind) / 100;
  const bool crown = qy >= 4 && qy < 104 && std::abs(qx - 64) <= halfWidth;
  if (crown) return 0xFF1E5A1Eu + uint32_t(kind * 0x000A0400);
  if (trunk) return 0xFF5A3C1Eu;
  return 0x00000000u;
}

// The sun, the rain's drop and splashes, and the tree billboards.
bool writeEffectPictures() {
  const uint8_t black[3] = {0, 0, 0}, sun[3] = {255, 250, 220}, grey[3] = {150, 160, 175}, white[3] = {235, 240, 250};
  auto disc = [](int x, int y) {
    const float d = std::hypot(float(x) - 31.5f, float(y) - 31.5f);
    return int(std::clamp((30.0f - d) * 32.0f, 0.0f, 255.0f));
  };
  bool ok = writeShadedTexture("suncram.raw", black, sun, disc) &&
            writeShadedTexture("RAINDRP1.RAW", grey, white, [](int x, int) { return x < 30 ? 255 : 0; }) &&
            writeShadedTexture("RAINSPLT.RAW", grey, white, disc) &&
            writeShadedTexture("RAINSPL2.RAW", grey, white, disc);
  ok = ok && writePicture("trees.tif", 256, treeAtlasTexel);
  return ok;
}

// The lake's configured water: its file and its two textures.
bool writeWater() {
  FILE* f = std::fopen("data/sample.wat", "wb");
  if (!f) return fail("cannot write data/sample.wat");
  const int written = std::fprintf(f,
                                   "VERSION\n1\nBUMPMAP BASE NAME\ndbmp\nCYCLE SPEED\n0.002\n0.001\nSCALE\n4.0\n4.0\n"
                                   "SPEC ALPHA\n0.5\n");
  const bool ok = std::fclose(f) == 0 && written > 0;
  if (!ok) return fail("cannot write data/sample.wat");
  // The bump frames "dbmp00.raw" .. "dbmp31.raw": ripples moving across.
  const uint8_t low[3] = {96, 96, 96}, high[3] = {160, 160, 160};
  for (int frame = 0; frame < 32; ++frame) {
    char name[16];
    std::snprintf(name, sizeof name, "dbmp%02d.raw", frame);
    const float phase = 2.0f * kPi * float(frame) / 32.0f;
    if (!writeShadedTexture(name, low, high, [phase](int x, int y) {
          return int(127.5f + 127.5f * std::sin(2.0f * kPi * float(x + y) / 32.0f + phase));
        }))
      return false;
  }
  return writePicture("sample-df.tif", 64, [](int x, int y) {
           return 0xFF000000u | uint32_t(40 + (x ^ y) % 8) << 16 | uint32_t(90 + (x * y) % 10) << 8 | 150u;
         }) &&
         writePicture("sample-dp.tif", 64, [](int x, int y) {
           return 0xFF000000u | uint32_t(60 + (x + y) % 6) << 16 | uint32_t(110 + x % 8) << 8 | 170u;
         });
}

// ---------------------------------------------------------------- models

SVertex vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  return SVertex{x, y, z, nx, ny, nz, u, v};
}

// A barrel: an eight-sided drum of radius 1 ft and height 3 ft about its centre.
SMeshDescription barrelMesh() {
  SMeshDescription mesh;
  mesh.name = "BARREL";
  mesh.texture = "BARREL.RAW";
  constexpr int kSides = 8;
  for (int i = 0; i <= kSides; ++i) {
    const float a = 2.0f * kPi * float(i) / kSides;
    const float c = std::cos(a), s = std::sin(a);
    mesh.vertices.push_back(vertex(c, -1.5f, s, c, 0, s, float(i) / kSides, 1));
    mesh.vertices.push_back(vertex(c, 1.5f, s, c, 0, s, float(i) / kSides, 0));
  }
  for (int i = 0; i < kSides; ++i) {
    const uint16_t b = uint16_t(i * 2);
    mesh.faces.insert(mesh.faces.end(), {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)});
  }
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap ? 1.5f : -1.5f, ny = cap ? 1.0f : -1.0f;
    const uint16_t first = uint16_t(mesh.vertices.size());
    for (int i = 0; i < kSides; ++i) {
      const float a = 2.0f * kPi * float(i) / kSides;
      mesh.vertices.push_back(vertex(std::cos(a), y, std::sin(a), 0, ny, 0, 0.5f + 0.5f * std::cos(a),
                                     0.5f + 0.5f * std::sin(a)));
    }
    for (int i = 1; i + 1 < kSides; ++i) {
      if (cap) mesh.faces.insert(mesh.faces.end(), {first, uint16_t(first + i + 1), uint16_t(first + i)});
      else mesh.faces.insert(mesh.faces.end(), {first, uint16_t(first + i), uint16_t(first + i + 1)});
    }
  }
  return mesh;
}

// A fence panel: a box 20 ft long (x), 4 ft high and half a foot thick.
SMeshDescription fenceMesh() {
  SMeshDescription mesh;
  mesh.name = "FENCE";
  mesh.texture = "FENCE.RAW";
  const float hx = 10.0f, hy = 2.0f, hz = 0.25f;
  struct Face {
    float n[3];
    float corners[4][3];
  };
  const Face faces[] = {
      {{0, 0, 1}, {{-hx, -hy, hz}, {hx, -hy, hz}, {hx, hy, hz}, {-hx, hy, hz}}},
      {{0, 0, -1}, {{hx, -hy, -hz}, {-hx, -hy, -hz}, {-hx, hy, -hz}, {hx, hy, -hz}}},
      {{1, 0, 0}, {{hx, -hy, hz}, {hx, -hy, -hz}, {hx, hy, -hz}, {hx, hy, hz}}},
      {{-1, 0, 0}, {{-hx, -hy, -hz}, {-hx, -hy, hz}, {-hx, hy, hz}, {-hx, hy, -hz}}},
      {{0, 1, 0}, {{-hx, hy, hz}, {hx, hy, hz}, {hx, hy, -hz}, {-hx, hy, -hz}}},
      {{0, -1, 0}, {{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz}}},
  };
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const Face& f : faces) {
    const uint16_t first = uint16_t(mesh.vertices.size());
    for (int k = 0; k < 4; ++k)
      mesh.vertices.push_back(
          vertex(f.corners[k][0], f.corners[k][1], f.corners[k][2], f.n[0], f.n[1], f.n[2], uv[k][0], uv[k][1]));
    mesh.faces.insert(mesh.faces.end(),
                      {first, uint16_t(first + 2), uint16_t(first + 1), first, uint16_t(first + 3), uint16_t(first + 2)});
  }
  return mesh;
}

// A tree: a square trunk 1 ft across and 3 ft high under an eight-sided
// cone of foliage 5 ft wide and 7 ft high (the vegetation file scales it).
SMeshDescription treeMesh() {
  SMeshDescription mesh;
  mesh.name = "TREE";
  mesh.texture = "LEAVES.RAW";
  constexpr int kSides = 8;
  const uint16_t apex = 0;
  mesh.vertices.push_back(vertex(0, 10, 0, 0, 1, 0, 0.5f, 0));
  for (int i = 0; i <= kSides; ++i) {
    const float a = 2.0f * kPi * float(i) / kSides;
    const float c = std::cos(a), s = std::sin(a);
    mesh.vertices.push_back(vertex(2.5f * c, 3, 2.5f * s, c * 0.9f, 0.45f, s * 0.9f, float(i) / kSides, 1));
  }
  for (int i = 0; i < kSides; ++i) mesh.faces.insert(mesh.faces.end(), {apex, uint16_t(i + 2), uint16_t(i + 1)});
  // The trunk's four sides.
  const float t = 0.5f;
  const float corners[4][2] = {{-t, -t}, {t, -t}, {t, t}, {-t, t}};
  for (int side = 0; side < 4; ++side) {
    const float* p = corners[side];
    const float* q = corners[(side + 1) % 4];
    const float nx = (p[0] + q[0]), nz = (p[1] + q[1]);
    const uint16_t first = uint16_t(mesh.vertices.size());
    mesh.vertices.push_back(vertex(p[0], 0, p[1], nx, 0, nz, 0.1f, 0.9f));
    mesh.vertices.push_back(vertex(q[0], 0, q[1], nx, 0, nz, 0.2f, 0.9f));
    mesh.vertices.push_back(vertex(q[0], 3, q[1], nx, 0, nz, 0.2f, 0.8f));
    mesh.vertices.push_back(vertex(p[0], 3, p[1], nx, 0, nz, 0.1f, 0.8f));
    mesh.faces.insert(mesh.faces.end(),
                      {first, uint16_t(first + 2), uint16_t(first + 1), first, uint16_t(first + 3), uint16_t(first + 2)});
  }
  return mesh;
}

// A bird: a slim body along z with two wings whose tips beat through eight
// frames, from raised to lowered and back (the wildlife steps the frames).
SMeshDescription birdMesh() {
  SMeshDescription mesh;
  mesh.name = "BIRD";
  mesh.texture = "BIRD.RAW";
  constexpr int kFrames = 8;
  mesh.frames = kFrames;
  for (int f = 0; f < kFrames; ++f) {
    const float tip = 1.2f * std::cos(2.0f * kPi * float(f) / kFrames);
    // Body: nose, tail, the two shoulders and the belly.
    mesh.vertices.push_back(vertex(0, 0, 1.2f, 0, 1, 0, 0.5f, 0));
    mesh.vertices.push_back(vertex(0, 0.1f, -1.0f, 0, 1, 0, 0.5f, 1));
    mesh.vertices.push_back(vertex(-0.3f, 0.1f, 0.2f, 0, 1, 0, 0.3f, 0.5f));
    mesh.vertices.push_back(vertex(0.3f, 0.1f, 0.2f, 0, 1, 0, 0.7f, 0.5f));
    mesh.vertices.push_back(vertex(0, -0.25f, 0.1f, 0, -1, 0, 0.5f, 0.5f));
    // Wing tips, left and right.
    mesh.vertices.push_back(vertex(-2.0f, tip, -0.1f, 0, 1, 0, 0, 0.6f));
    mesh.vertices.push_back(vertex(2.0f, tip, -0.1f, 0, 1, 0, 1, 0.6f));
  }
  const uint16_t faces[] = {0, 3, 2, 2, 3, 1, 0, 2, 4, 0, 4, 3, 2, 1, 4, 3, 4, 1,
                            // Each wing from both sides, so that it shows from below too.
                            2, 0, 5, 2, 5, 0, 3, 6, 0, 3, 0, 6};
  mesh.faces.assign(std::begin(faces), std::end(faces));
  return mesh;
}

// ---------------------------------------------------------------- effects

// A texture of 32-bit texels with alpha (".RAW" without a palette beside
// it), 64 x 64 unless said, made by a function of the pixel: 0xAARRGGBB.
template <class F>
bool writeRawPicture(const char* name, F colour, int size = 64) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const uint32_t c = colour(x, y);
      for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(c >> (8 * k)));
    }
  return writeBytes(fs::path("art") / name, bytes);
}

// Opacity of a soft disc of radius r round the picture's centre.
float softDisc(int x, int y, float r) {
  const float d = std::hypot(float(x) - 31.5f, float(y) - 31.5f);
  return std::clamp((r - d) / 8.0f, 0.0f, 1.0f);
}

// The scrub: four tufts of grass in a 2 x 2 atlas of 128 x 128, clear
// around them. The clear texels keep the tuft's colour, so that the smaller
// levels a renderer averages from the picture stay green, not darkened
// towards black. Each blade is three texels wide with a one-texel gap, and
// starts on an even column: a renderer that filters the picture and drops
// what is not nearly opaque (the scrub's alpha reference is 245) keeps the
// middle of each blade, and smaller levels that take their opacity from the
// top-left texel of each 2 x 2 block keep the whole tuft. One-texel blades
// would come out as hairlines or not at all there.
uint32_t scrubAtlasTexel(int x, int y) {
  const int qx = x % 64, qy = y % 64, kind = (y / 64) * 2 + x / 64;
  const int blade = (qx + 2 * kind) % 4;
  const bool tuft = qy > 8 && std::abs(qx - 32) < (qy - 8) * 3 / 5 && blade < 3;
  const uint32_t colour = uint32_t(50 + 10 * kind) << 16 | uint32_t(110 + 8 * kind) << 8 | 40u;
  return (tuft ? 0xFF000000u : 0u) | colour;
}

// The puffs' 16 frames (a soft cloud that loosens as it ages), the tyre
// tread, the water spray's 15 frames and the wake, the particles' composite
// picture and the two particle models, and the scrub atlas.
bool writeEffectTextures() {
  bool ok = true;
  for (int frame = 0; ok && frame < 16; ++frame) {
    char name[16];
    std::snprintf(name, sizeof name, "puff%02d.RAW", 2 * frame);
    const float radius = 22.0f + float(frame) * 0.5f;
    ok = writeRawPicture(name, [radius, frame](int x, int y) {
      const float lumps = 0.75f + 0.25f * std::sin(float(x) * 0.4f + float(frame)) * std::cos(float(y) * 0.35f);
      const uint32_t a = uint32_t(255.0f * softDisc(x, y, radius) * lumps);
      return a << 24 | 0xFFFFFFu;
    });
  }
  ok = ok && writeRawPicture("TREAD.RAW", [](int x, int y) -> uint32_t {
         const bool lug = (y / 8) % 2 == 0 ? x > 6 && x < 28 : x > 36 && x < 58;
         const bool edge = x < 3 || x > 60;
         return edge ? 0x00000000u : lug ? 0xFF201810u : 0xB0302820u;
       });
  for (int frame = 0; ok && frame < 15; ++frame) {
    char name[20];
    std::snprintf(name, sizeof name, "WTRSPT%04d.TIF", frame);
    ok = writePicture(name, 64, [frame](int x, int y) -> uint32_t {
      // A fan of water rising from the bottom edge, thinning as it ages.
      const float fx = (float(x) - 31.5f) / 32.0f, fy = 1.0f - float(y) / 63.0f;
      const float body = std::clamp(1.0f - std::fabs(fx) / (0.3f + 0.6f * fy), 0.0f, 1.0f);
      const float a = body * (1.0f - float(frame) / 16.0f) * (0.6f + 0.4f * std::sin(float(x * 7 + y * 3 + frame)));
      return uint32_t(std::clamp(a, 0.0f, 1.0f) * 255.0f) << 24 | 0xF0F8FFu;
    });
  }
  // The winch's aim marker: a ring with a cross through it, clear elsewhere
  // (the marker is tinted white or red when drawn).
  ok = ok && writePicture("WinchTarget.tif", 64, [](int x, int y) -> uint32_t {
         const float dx = float(x) - 31.5f, dy = float(y) - 31.5f, r = std::sqrt(dx * dx + dy * dy);
         const bool ring = r > 24.0f && r < 29.0f;
         const bool cross = (std::fabs(dx) < 1.5f || std::fabs(dy) < 1.5f) && r < 22.0f && r > 6.0f;
         return ring || cross ? 0xFFFFFFFFu : 0x00000000u;
       });
  ok = ok && writePicture("WAKE.TIF", 64, [](int x, int y) -> uint32_t {
         // Foam along the two outer edges, clear water between.
         const float edge = std::min(float(x), float(63 - x)) / 32.0f;
         const float foam = std::clamp(1.0f - edge * 2.5f, 0.0f, 1.0f) * (0.7f + 0.3f * std::sin(float(y) * 0.8f));
         return uint32_t(foam * 255.0f) << 24 | 0xFFFFFFu;
       });
  // The composite: earth and stone (left), grass and gravel (right half),
  // snow flakes in the strip at u 0.70 .. 0.83.
  ok = ok && writePicture("PTCLCOMP.TIF", 128, [](int x, int y) -> uint32_t {
         if (x >= 90 && x < 106 && y < 96) return softDisc((x - 90) * 4, (y % 32) * 2, 28.0f) > 0.0f ? 0xFFFFFFFFu : 0u;
         const uint32_t grain = uint32_t((x * 13 + y * 7) % 24);
         return x < 64 ? 0xFF000000u | (110u + grain) << 16 | (85u + grain) << 8 | (60u + grain)
                       : 0xFF000000u | (90u + grain) << 16 | (100u + grain) << 8 | (70u + grain);
       });
  ok = ok && writePicture("SCRUB.TIF", 128, scrubAtlasTexel);
  return ok || fail("cannot write the effect textures");
}

// The art a level without its own falls back on: the tree model and the
// far trees' atlas, the scrub atlas, the classic water's 32 frames, the
// configured water's two textures, and the fog lamps' beams (a round and a
// square lamp). The two 32-bit atlases are 256 x 256: a 32-bit raw picture
// of 128 x 128 has the length of a palettised one of 256 x 256, which a
// level with the default palette would read as such.
bool writeDefaultArt() {
  bool ok = writeModelFile("models/deftree.smf", writeMultiPartText({treeMesh()})) &&
            writeRawPicture("deftree4.raw", treeAtlasTexel, 256) &&
            writeRawPicture("defscrub.raw", [](int x, int y) { return scrubAtlasTexel(x / 2, y / 2); }, 256);
  // The classic water is drawn in the level's colour, so its frames are
  // pale ripples that drift across the picture from frame to frame.
  const uint8_t trough[3] = {170, 180, 190}, crest[3] = {250, 252, 255};
  for (int frame = 0; ok && frame < 32; ++frame) {
    char name[16];
    std::snprintf(name, sizeof name, "WATERX%02d.RAW", frame);
    const float phase = 2.0f * kPi * float(frame) / 32.0f;
    ok = writeShadedTexture(name, trough, crest, [phase](int x, int y) {
      const float a = 2.0f * kPi * float(x) / 64.0f, b = 2.0f * kPi * float(y) / 64.0f;
      return int(127.5f + 63.0f * std::sin(2.0f * a + b + phase) + 63.0f * std::sin(a - 3.0f * b - phase));
    });
  }
  ok = ok && writePicture("def-df.tif", 64, [](int x, int y) {
         return 0xFF000000u | uint32_t(45 + (x ^ y) % 8) << 16 | uint32_t(95 + (x * y) % 10) << 8 | 160u;
       }) && writePicture("def-dp.tif", 64, [](int x, int y) {
         return 0xFF000000u | uint32_t(60 + (x + y) % 6) << 16 | uint32_t(115 + x % 8) << 8 | 175u;
       });
  // A beam from the lamp at the bottom edge, widening and fading upwards:
  // narrow from a round lamp, broad from a square one.
  const uint8_t dark[3] = {0, 0, 0}, light[3] = {255, 250, 225};
  for (const auto& [name, spread] : {std::pair{"FogR.raw", 0.35f}, std::pair{"FogS.raw", 0.6f}})
    ok = ok && writeShadedTexture(name, dark, light, [spread = spread](int x, int y) {
           const float along = 1.0f - float(y) / 63.0f, across = std::fabs(float(x) - 31.5f) / 32.0f;
           const float width = 0.08f + spread * along;
           return int(255.0f * std::clamp(1.0f - across / width, 0.0f, 1.0f) * (1.0f - 0.7f * along));
         });
  return ok || fail("cannot write the default art");
}

// A particle: a lump of n sides round a centre, the texture's whole square
// over it (the draw maps it into the composite's sub-rectangle).
SMeshDescription particleMesh(int sides, float height) {
  SMeshDescription mesh;
  mesh.name = "PTCLE";
  mesh.texture = "PTCLCOMP.TIF";
  mesh.vertices.push_back(vertex(0, height, 0, 0, 1, 0, 0.5f, 0.0f));
  mesh.vertices.push_back(vertex(0, -height, 0, 0, -1, 0, 0.5f, 1.0f));
  for (int i = 0; i < sides; ++i) {
    const float a = 2.0f * kPi * float(i) / float(sides);
    mesh.vertices.push_back(vertex(std::cos(a), 0, std::sin(a), std::cos(a), 0, std::sin(a), float(i) / float(sides), 0.5f));
  }
  for (int i = 0; i < sides; ++i) {
    const uint16_t a = uint16_t(2 + i), b = uint16_t(2 + (i + 1) % sides);
    mesh.faces.insert(mesh.faces.end(), {0, b, a, 1, a, b});
  }
  return mesh;
}

// The boat that follows the lake's path: a hull 12 ft long under a cabin.
SMeshDescription boatMesh() {
  SMeshDescription mesh;
  mesh.name = "BOAT";
  mesh.texture = "BARREL.RAW";
  const float hull[8][3] = {{-3, 0, -6}, {3, 0, -6}, {3, 0, 4}, {0, 0, 7}, {-3, 0, 4}, {-2, -1.5f, -5}, {2, -1.5f, -5}, {0, -1.5f, 4}};
  for (const auto& p : hull) mesh.vertices.push_back(vertex(p[0], p[1], p[2], 0, 1, 0, (p[0] + 3) / 6, (p[2] + 6) / 13));
  const uint16_t faces[] = {0, 2, 1, 0, 4, 2, 4, 3, 2, 0, 1, 6, 0, 6, 5, 1, 2, 7, 1, 7, 6, 4, 0, 5, 4, 5, 7, 2, 3, 7, 3, 4, 7};
  mesh.faces.assign(std::begin(faces), std::end(faces));
  return mesh;
}

// Bomb tag's bomb: a round black lump 2.4 ft across.
SMeshDescription bombMesh() {
  SMeshDescription mesh = particleMesh(8, 1.2f);
  mesh.name = "BOMB";
  mesh.texture = "BOMB.RAW";
  for (auto& v : mesh.vertices) {
    v.x *= 1.2f;
    v.z *= 1.2f;
  }
  return mesh;
}

// The bomb's burning fuse in four frames: a spark at the centre whose
// bright core and glow change from frame to frame.
bool writeFuseTextures() {
  const uint8_t dark[3] = {40, 10, 0}, spark[3] = {255, 235, 120};
  bool ok = true;
  for (int frame = 0; ok && frame < 4; ++frame) {
    char name[16];
    std::snprintf(name, sizeof name, "FUSE%d.RAW", frame + 1);
    const float reach = 14.0f + 5.0f * float((frame * 3) % 4);
    ok = writeShadedTexture(name, dark, spark, [reach, frame](int x, int y) {
      const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
      const float ray = 0.5f + 0.5f * std::cos(6.0f * std::atan2(dy, dx) + float(frame));
      const float d = std::sqrt(dx * dx + dy * dy) / (reach * (0.6f + 0.4f * ray));
      return int(255.0f * std::clamp(1.0f - d, 0.0f, 1.0f));
    });
  }
  return ok || fail("cannot write the fuse textures");
}

// The trucks' environment map in a race at reflection level 2: soft white
// clouds on a pale sky.
bool writeCloudReflection() {
  const uint8_t sky[3] = {120, 160, 210}, cloud[3] = {245, 245, 250};
  return writeShadedTexture("CLOUDENV.RAW", sky, cloud, [](int x, int y) {
           const float a = 2.0f * kPi * float(x) / 64.0f, b = 2.0f * kPi * float(y) / 64.0f;
           const float c = 0.5f + 0.3f * std::sin(a + 0.5f * std::sin(b)) + 0.2f * std::sin(3.0f * b - a);
           return int(255.0f * std::clamp((c - 0.45f) * 2.0f, 0.0f, 1.0f));
         }) ||
         fail("cannot write the cloud reflection");
}

bool writeModels() {
  return (writeModelFile("models/barrel.smf", writeMultiPartText({barrelMesh()})) &&
          writeModelFile("models/fence.smf", writeMultiPartText({fenceMesh()})) &&
          writeModelFile("models/sign.smf", writeMultiPartText({fenceMesh()})) &&
          writeModelFile("models/tree.smf", writeMultiPartText({treeMesh()})) &&
          writeModelFile("models/bird.smf", writeMultiPartText({birdMesh()})) &&
          writeModelFile("models/ptcle1.smf", writeMultiPartText({particleMesh(4, 0.8f)})) &&
          writeModelFile("models/ptcle2.smf", writeMultiPartText({particleMesh(6, 0.5f)})) &&
          writeModelFile("models/boat.smf", writeMultiPartText({boatMesh()})) &&
          writeModelFile("models/bomb.smf", writeMultiPartText({bombMesh()}))) ||
         fail("cannot write the models");
}

float groundAt(float x, float z) { return gGround->groundHeight(CVector(x, 0.0f, z)); }

// ---------------------------------------------------------------- trees

// Where the trees stand: a grove in the infield between the lake and the
// first straight, and a wood on the hills south-west of the circuit.
struct SStand {
  float x0, z0, x1, z1;
  int count;
};
const SStand kStands[] = {{4160.0f, 3750.0f, 4460.0f, 3830.0f, 24}, {3300.0f, 3300.0f, 3560.0f, 3560.0f, 25}};

// The vegetation file: the tree model at four sizes, the billboard atlas,
// and the stands. A mesh's block keeps only the first half of the trees it
// lists, so every block lists its trees and then as many again.
bool writeVegetationFile() {
  resetTreeSettings();
  STreeSettings& s = gTreeSettings;
  const float sizes[kTreeKinds][2] = {{22, 40}, {18, 34}, {26, 46}, {20, 38}};
  for (int k = 0; k < kTreeKinds; ++k) {
    std::snprintf(s.modelNames[k], sizeof s.modelNames[k], "tree.smf");
    s.sizeX[k] = sizes[k][0];
    s.sizeY[k] = sizes[k][1];
    gTreeBiasY[k] = -1.0f;
  }
  std::snprintf(gFarTreeTextureName, sizeof gFarTreeTextureName, "trees.tif");
  std::snprintf(gScrubTextureName, sizeof gScrubTextureName, "SCRUB.TIF");
  s.scrubColor = 1.0f;  // the tufts in their own colours
  for (auto& row : gTreeGrids)
    for (STreeGrid& grid : row) grid.count = 0;
  for (const SStand& stand : kStands) {
    int placed = 0;
    for (int i = 0; placed < stand.count && i < stand.count * 4; ++i) {
      const float x = stand.x0 + float(noise(1000)) * (stand.x1 - stand.x0) / 1000.0f;
      const float z = stand.z0 + float(noise(1000)) * (stand.z1 - stand.z0) / 1000.0f;
      STreeGrid& grid = gTreeGrids[int(z / 512.0f)][int(x / 512.0f)];
      if (grid.count >= kMaxFileTrees) continue;
      grid.positions[grid.count] = CVector(x, groundAt(x, z), z);
      grid.headings[grid.count] = uint8_t(noise(256));
      ++grid.count;
      ++placed;
    }
  }
  for (auto& row : gTreeGrids)
    for (STreeGrid& grid : row) {
      const int kept = grid.count;
      for (int i = 0; i < kept; ++i) {
        grid.positions[kept + i] = grid.positions[i];
        grid.headings[kept + i] = grid.headings[i];
      }
      grid.count = kept * 2;
    }
  COutStreamMemory text;
  if (!gGround->writeVegetation(&text)) return fail("cannot write the vegetation file");
  return writeBytes("data/sample.veg", std::vector<uint8_t>(text.data(), text.data() + text.size()));
}

// ---------------------------------------------------------------- level file

bool writeLevelFile() {
  SLevelRecord level;
  level.kind = 1;
  std::snprintf(level.terrainName, sizeof level.terrainName, "sample.raw");
  std::snprintf(level.secondName, sizeof level.secondName, "none");
  std::snprintf(level.textureListName, sizeof level.textureListName, "sample.tex");
  std::snprintf(level.fourthName, sizeof level.fourthName, "none");
  std::snprintf(level.levelMusic, sizeof level.levelMusic, "sample.wav");
  level.waterHeight = kWaterHalfFeet;
  level.tideHeight = 0.5f;
  level.tidePeriod = 60;
  level.waterColour[0] = 48;
  level.waterColour[1] = 88;
  level.waterColour[2] = 120;
  level.waterColour[3] = 160;
  level.lightVector = CVector(-0.5f, -1.0f, 0.25f);
  std::snprintf(level.detailTexture, sizeof level.detailTexture, "DETAIL.RAW");
  std::snprintf(level.vegetationTexture, sizeof level.vegetationTexture, "SCRUB.TIF");
  return writeLevel("sample.lvl", level) || fail("cannot write levels/sample.lvl");
}

// ---------------------------------------------------------------- the situation

template <class T>
T* addObject(const char* className, const char* model, const CVector& position, float heading) {
  CBox* object = createBox(className, 0);
  object->setName(model);
  object->objectIndex = int16_t(gSituation.boxCount);
  object->wPos = position;
  object->wOrient = CVector(0.0f, heading, 0.0f);
  gSituation.boxes[gSituation.boxCount++] = object;
  return static_cast<T*>(object);
}

void buildSituation() {
  CSituation& s = gSituation;
  std::snprintf(gSituationLevelLine, sizeof gSituationLevelLine, "sample.lvl");
  std::snprintf(s.authorName, sizeof s.authorName, "Dunecrest tools");
  std::snprintf(s.description, sizeof s.description, "A square circuit round a lake, with hills beyond it.");
  std::snprintf(s.raceTrackName, sizeof s.raceTrackName, "Sample Lake");
  std::snprintf(s.trackLogo, sizeof s.trackLogo, "sample.bmp");
  raceType = 2;
  gCdTrack = 2;
  gAmbientSound = 1;
  gWeatherMask = 0x0F;
  gMainView.mode = 5;
  gMainView.distance = 6500;
  gMainView.zoom = 1.0f;

  // Eight grid places on the first straight, all facing along it (+x), so
  // that a full field of eight trucks can race: the first at x 3900 on the
  // straight's line, each next one 30 ft behind the one before it, in turn
  // 10 ft to its left and back on the line. The install's two trucks take
  // turns in them (a race gives each place its driver's truck).
  s.vehicleCount = kMaxDrivers;
  for (int i = 0; i < kMaxDrivers; ++i) {
    CVehicle& place = s.vehicles[i];
    place.objectIndex = int16_t(i);  // the section's number, as the reader gives it
    place.setName(i % 2 ? "hauler.trk" : "sample.trk");
    const float x = 3900.0f - 30.0f * float(i), z = kCentre - kHalfSide + (i % 2 ? 10.0f : 0.0f);
    place.wPos = CVector(x, groundAt(x, z) + 2.0f, z);
    place.wOrient = CVector(0.0f, kPi / 2.0f, 0.0f);
  }

  // The four sides in driving order: start, end, heading.
  struct Side {
    float x0, z0, x1, z1, heading;
  };
  const float lo = kCentre - kHalfSide, hi = kCentre + kHalfSide, gap = 50.0f;
  const Side sides[4] = {{lo + gap, lo, hi - gap, lo, kPi / 2.0f},
                         {hi, lo + gap, hi, hi - gap, 0.0f},
                         {hi - gap, hi, lo + gap, hi, -kPi / 2.0f},
                         {lo, hi - gap, lo, lo + gap, kPi}};

  // A checkpoint gate across the middle of each side.
  for (int i = 0; i < 4; ++i) {
    const Side& side = sides[i];
    const float x = (side.x0 + side.x1) / 2.0f, z = (side.z0 + side.z1) / 2.0f;
    CCheckpoint* gate = addObject<CCheckpoint>("CCheckpoint", nullptr, CVector(x, groundAt(x, z) + 15.0f, z),
                                               side.heading);
    gate->props->size = CVector(60.0f, 30.0f, 4.0f);
    std::snprintf(gate->name, sizeof gate->name, "CP%d", i + 1);
  }
  // A fence of three panels outside the first straight.
  for (int i = 0; i < 3; ++i) {
    const float x = kCentre - 20.0f + 20.0f * float(i), z = lo - 40.0f;
    addObject<CCollide>("CCollide", "fence.smf", CVector(x, groundAt(x, z) + 2.0f, z), 0.0f);
  }
  // Four barrels beside the second gate, loose (dynamic).
  for (int i = 0; i < 4; ++i) {
    const float x = hi + 40.0f + 3.0f * float(i % 2), z = kCentre - 10.0f + 3.0f * float(i / 2);
    CCollide* barrel = addObject<CCollide>("CCollide", "barrel.smf", CVector(x, groundAt(x, z) + 1.5f, z), 0.0f);
    barrel->mass = 10.0f;
    std::snprintf(barrel->props->soundEffectWavName, sizeof barrel->props->soundEffectWavName, "barrel.wav");
  }

  // A sign turned to the camera and a barrel that never collides, beyond the fence.
  // (The sign has a model of its own: a camera-facing object's set-up differs from a fence's.)
  addObject<CNonCollideFacing>("CNonCollideFacing", "sign.smf",
                               CVector(kCentre, groundAt(kCentre, lo - 70.0f) + 2.0f, lo - 70.0f), 0.0f);
  addObject<CNonCollide>("CNonCollide", "barrel.smf",
                         CVector(kCentre + 30.0f, groundAt(kCentre + 30.0f, lo - 40.0f) + 1.5f, lo - 40.0f), 0.0f);

  // Lamps: one over the fence, one at each corner of the circuit throwing a
  // cone down the next side, a spinning beacon that blinks twice a second on
  // the barrel that stands beyond the fence; on the first straight, in the
  // drivers' view from the grid on, an orange lamp that blinks over the first
  // gate and a searchlight beside the track that sweeps its cone round.
  gEnvLight.count = 8;
  envLightStruct& lamp = gEnvLight.lights[0];
  lamp = envLightStruct{};
  lamp.wPos = CVector(kCentre, groundAt(kCentre, lo - 45.0f) + 15.0f, lo - 45.0f);
  lamp.sourceRadius = 2.0f;
  lamp.intensity = 100;
  std::snprintf(lamp.sourceTexture.name, sizeof lamp.sourceTexture.name, "LAMP.RAW");
  for (int i = 0; i < 4; ++i) {
    envLightStruct& corner = gEnvLight.lights[1 + i];
    corner = envLightStruct{};
    const float x = sides[i].x0 - 40.0f * std::sin(sides[i].heading), z = sides[i].z0 - 40.0f * std::cos(sides[i].heading);
    corner.type = 1;
    corner.wPos = CVector(x, groundAt(x, z) + 20.0f, z);
    corner.initWOrient = CVector(0.35f, sides[i].heading, 0.0f);
    corner.sourceOrient = 1;
    corner.sourceRadius = 3.0f;
    corner.coneLength = 120.0f;
    corner.coneBaseRadius = 1.5f;
    corner.coneRimRadius = 25.0f;
    corner.intensity = 80;
    std::snprintf(corner.sourceTexture.name, sizeof corner.sourceTexture.name, "LAMP.RAW");
    std::snprintf(corner.coneTexture.name, sizeof corner.coneTexture.name, "LGTCONE.RAW");
  }
  envLightStruct& beacon = gEnvLight.lights[5];
  beacon = envLightStruct{};
  beacon.wPos = gSituation.boxes[gSituation.boxCount - 1]->wPos + CVector(0.0f, 2.5f, 0.0f);
  beacon.headingSpinSpeed = 3.0f;
  beacon.sourceRadius = 1.0f;
  beacon.intensity = 100;
  beacon.msOn = 250;
  beacon.msOff = 250;
  std::snprintf(beacon.sourceTexture.name, sizeof beacon.sourceTexture.name, "BEACON.RAW");
  envLightStruct& gateLamp = gEnvLight.lights[6];
  gateLamp = envLightStruct{};
  const float gateX = (sides[0].x0 + sides[0].x1) / 2.0f;
  gateLamp.wPos = CVector(gateX, groundAt(gateX, lo) + 33.0f, lo);
  gateLamp.sourceOrient = 1;  // turned to the camera
  gateLamp.sourceRadius = 3.0f;
  gateLamp.intensity = 100;
  gateLamp.msOn = 400;
  gateLamp.msOff = 400;
  std::snprintf(gateLamp.sourceTexture.name, sizeof gateLamp.sourceTexture.name, "BEACON.RAW");
  envLightStruct& searchlight = gEnvLight.lights[7];
  searchlight = envLightStruct{};
  const float searchX = gateX + 80.0f, searchZ = lo + 50.0f;
  searchlight.type = 1;
  searchlight.wPos = CVector(searchX, groundAt(searchX, searchZ) + 22.0f, searchZ);
  searchlight.initWOrient = CVector(0.45f, 0.0f, 0.0f);
  searchlight.headingSpinSpeed = 1.2f;
  searchlight.sourceRadius = 3.0f;
  searchlight.coneLength = 110.0f;
  searchlight.coneBaseRadius = 1.5f;
  searchlight.coneRimRadius = 18.0f;
  searchlight.intensity = 100;
  std::snprintf(searchlight.sourceTexture.name, sizeof searchlight.sourceTexture.name, "LAMP.RAW");
  std::snprintf(searchlight.coneTexture.name, sizeof searchlight.coneTexture.name, "LGTCONE.RAW");

  // The course: one straight per side.
  CCourse::clear();
  CCourse::segmentCount = 4;
  for (int i = 0; i < 4; ++i) {
    course& segment = CCourse::segments[i];
    segment.ctype = 1;
    segment.cspeed_type = 1;
    segment.cstart = CVector(sides[i].x0, kGround, sides[i].z0);
    segment.cend = CVector(sides[i].x1, kGround, sides[i].z1);
    segment.cdec_point = 20.0f;
    segment.cspeed = 60.0f;
    segment.cSpeedLimit = 0.0f;
    segment.cTrackWidth = 40.0f;
  }
  CCourse::buildCourse(0);
  CCourse::courseCount = 1;

  // A boat round the lake on a closed spline path at the water's level.
  gObjectPaths.reset();
  CNonCollide* boat = addObject<CNonCollide>("CNonCollide", "boat.smf",
                                             CVector(kCentre + 150.0f, kWaterHalfFeet / 2.0f + 0.5f, kCentre), 0.0f);
  // Its engine loops (an MP3 the install script encodes).
  std::snprintf(boat->props->continuousWavName, sizeof boat->props->continuousWavName, "boat.mp3");
  gObjectPaths.pathCount = 1;
  objPathStruct& path = gObjectPaths.paths[0];
  path.pointCount = 6;
  path.object = boat;
  for (int i = 0; i < path.pointCount; ++i) {
    const float a = 2.0f * kPi * float(i) / float(path.pointCount);
    objPointStruct& point = path.points[i];
    point.wPos = CVector(kCentre + 150.0f * std::cos(a), kWaterHalfFeet / 2.0f + 0.5f, kCentre + 150.0f * std::sin(a));
    point.vel = 15.0f;
    point.followTerrainFlag = 0;
  }
  CStadium::init();
  backdropType = 0;
  backdropCount = 0;
}

bool situationText(std::vector<uint8_t>& out);

// The two arenas of the network game on the sample level: "sample_tag.sit"
// for bomb tag (race type 5) and "sample_hill.sit" for king of the hill
// (race type 4), whose hill is the trigger box "HILL" round the first gate
// and whose outer zone "OUTZONE" takes in the hills round the first
// straight. Each keeps the circuit's grid, gates and course; the hill's
// zones are taken out again after it is written.
bool writeArenaSituations() {
  const int saved = raceType;
  char savedName[sizeof gSituation.raceTrackName];
  std::snprintf(savedName, sizeof savedName, "%s", gSituation.raceTrackName);
  raceType = kRaceTypeBombTag;
  std::snprintf(gSituation.raceTrackName, sizeof gSituation.raceTrackName, "Lake Bomb Tag");
  std::vector<uint8_t> tag;
  bool ok = situationText(tag) && writeBytes("world/sample_tag.sit", tag);

  raceType = kRaceTypeKing;
  std::snprintf(gSituation.raceTrackName, sizeof gSituation.raceTrackName, "Lake Hill");
  const float lo = kCentre - kHalfSide;
  struct Zone {
    const char* name;
    float side, height;
  } const zones[] = {{kHillZoneName, 120.0f, 60.0f}, {kOuterZoneName, 520.0f, 120.0f}};
  for (const Zone& z : zones) {
    CTriggerBox* box =
        addObject<CTriggerBox>("CTriggerBox", nullptr, CVector(kCentre, groundAt(kCentre, lo) + 15.0f, lo), 0.0f);
    box->props->size = CVector(z.side, z.height, z.side);
    std::snprintf(box->name, sizeof box->name, "%s", z.name);
  }
  std::vector<uint8_t> hill;
  ok = ok && situationText(hill) && writeBytes("world/sample_hill.sit", hill);
  for (int i = 0; i < 2; ++i) gSituation.removeObject(gSituation.boxCount - 1);
  raceType = saved;
  std::snprintf(gSituation.raceTrackName, sizeof gSituation.raceTrackName, "%s", savedName);
  return ok;
}

// The mission situation: the sample level as race type 6, with two named
// trigger boxes that its mission's script tests: MARKER on the last straight
// just past the fourth gate, where the way to the first gate turns off it,
// and SECRET on the way from the first gate to the second.
void buildMissionSituation() {
  raceType = 6;
  // Named as mission tracks are: the location and a number.
  std::snprintf(gSituation.raceTrackName, sizeof gSituation.raceTrackName, "Sample Lake1");
  const float lo = kCentre - kHalfSide;
  struct Trigger {
    const char* name;
    float x, z, side;
  } const triggers[] = {{"MARKER", lo + 40.0f, kCentre - 96.0f, 160.0f},
                        {"SECRET", kCentre + 200.0f, kCentre - 200.0f, 120.0f}};
  for (const Trigger& t : triggers) {
    CTriggerBox* box = addObject<CTriggerBox>("CTriggerBox", nullptr, CVector(t.x, groundAt(t.x, t.z) + 10.0f, t.z), 0.0f);
    box->props->size = CVector(t.side, 40.0f, t.side);
    std::snprintf(box->name, sizeof box->name, "%s", t.name);
  }
}

bool situationText(std::vector<uint8_t>& out) {
  COutStreamMemory memory;
  if (!writeSituation(&gSituation, &memory)) return fail("cannot write the situation");
  out.assign(memory.data(), memory.data() + memory.size());
  return true;
}

// The light level: "LTE 1", the base name, the situation and, when asked,
// the terrain block, LZW-compressed.
bool lightLevel(const std::vector<uint8_t>& situation, bool withTerrain, std::vector<uint8_t>& out) {
  COutStreamMemory plain;
  streamPrintf(&plain, "LTE %d\nsample\n", kLightLevelVersion);
  plain.write(situation.data(), int32_t(situation.size()));
  if (withTerrain && !gGround->writeTerrainBlock(&plain)) return fail("cannot write the terrain block");
  CInStreamMemory in;
  in.open(plain.data(), plain.size());
  COutStreamMemory packed;
  CLZWCompress codec(32768, 8);
  codec.reset();
  if (codec.process(in, packed) != CCodec::kCodecDone || codec.finish(packed) != CCodec::kCodecDone)
    return fail("cannot compress the light level");
  out.assign(packed.data(), packed.data() + packed.size());
  return true;
}

// The level file reader's seeds: the sample level's file as the program
// wrote it ("V" first) and a texture type list of the sample's textures ("T").
bool writeLevelSeeds(const fs::path& folder) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  FILE* f = std::fopen("levels/sample.lvl", "rb");
  if (!f) return fail("cannot read levels/sample.lvl");
  std::vector<uint8_t> level{'V'};
  for (int c; (c = std::fgetc(f)) != EOF;) level.push_back(uint8_t(c));
  std::fclose(f);
  std::string types = "T" + std::to_string(std::size(kGroundTextures)) + "\n";
  for (const SGroundTexture& t : kGroundTextures) types += std::string(t.name) + "," + std::to_string(t.surface) + "\n";
  return writeBytes(folder / "sample_lvl", level) &&
         writeBytes(folder / "sample_tty", std::vector<uint8_t>(types.begin(), types.end()));
}

bool writeSeeds(const fs::path& folder, const std::vector<uint8_t>& situation) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  std::vector<uint8_t> text{'T'};
  text.insert(text.end(), situation.begin(), situation.end());
  std::vector<uint8_t> compressed;
  if (!lightLevel(situation, false, compressed)) return false;
  std::vector<uint8_t> lte{'L'};
  lte.insert(lte.end(), compressed.begin(), compressed.end());
  if (!writeBytes(folder / "sample_sit", text) || !writeBytes(folder / "sample_lte", lte)) return false;
  return writeLevelSeeds(folder.parent_path() / "level_file_fuzz");
}

}  // namespace

int main(int argc, char** argv) {
  const char* seedsText = nullptr;
  std::vector<const char*> arguments;
  const int done = readToolArguments(argc, argv, "make_sample_level",
                                     "usage: make_sample_level [--fuzz-seeds <folder>] <game folder>\n",
                                     {{"--fuzz-seeds", &seedsText}}, arguments, 1, 1);
  if (done >= 0) return done;
  registerGameLibraryHooks();  // the game's libraries reach each other through their hooks
  const char* gameFolder = arguments[0];
  const fs::path seeds = seedsText ? fs::absolute(seedsText) : fs::path();
  std::error_code error;
  for (const char* folder : {"world", "levels", "data", "art", "models", "customtracks"})
    fs::create_directories(fs::path(gameFolder) / folder, error);
  fs::current_path(gameFolder, error);
  if (error) return fail(std::string("cannot enter ") + gameFolder), 1;

  buildTerrain();
  bool ok = writeTerrainFiles() && writeColourMap() && writeMapPictures() && writeOverview() && writeTrackPicture() && writeModels() && writeLevelFile() &&
            writeVegetationFile() && writeWater() && writeSkies() && writeEffectPictures() && writeEffectTextures() &&
            writeDefaultArt();
  for (const SGroundTexture& t : kGroundTextures) ok = ok && writeTexture(t.name, t.red, t.green, t.blue, 24);
  ok = ok && writeTexture("DETAIL.RAW", 128, 128, 128, 40, 24) && writeTexture("MGRASS1.RAW", 60, 110, 40, 30) &&
       writeTexture("BARREL.RAW", 150, 40, 30, 20) && writeTexture("FENCE.RAW", 140, 110, 70, 20) &&
       writeLampGlow("LAMP.RAW", 255, 240, 200) && writeTexture("LGTCONE.RAW", 200, 190, 150, 30) &&
       writeLampGlow("BEACON.RAW", 255, 140, 20) && writeTexture("LEAVES.RAW", 40, 95, 35, 20) &&
       writeTexture("BIRD.RAW", 45, 40, 40, 12) && writeTexture("BOMB.RAW", 30, 30, 34, 10) && writeFuseTextures() &&
       writeCloudReflection();
  if (!ok) return 1;

  gSituation.init();
  buildSituation();
  std::vector<uint8_t> situation, compressed;
  if (!situationText(situation) || !writeBytes("world/sample.sit", situation) ||
      !lightLevel(situation, true, compressed) || !writeBytes("customtracks/sample.lte", compressed))
    return 1;
  if (!seeds.empty() && !writeSeeds(seeds, situation)) return 1;
  if (!writeArenaSituations()) return 1;
  buildMissionSituation();
  std::vector<uint8_t> mission;
  if (!situationText(mission) || !writeBytes("world/sample_m.sit", mission)) return 1;
  std::printf("sample level written in %s\n", gameFolder);
  return 0;
}
