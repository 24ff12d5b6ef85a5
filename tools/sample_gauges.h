// The in-race display's art for the sample install, drawn by code: the
// sixteen tachometer pictures (a speedometer dial and a half-round
// tachometer matched to each redline's needle table, in miles or
// kilometres an hour), the drive indicator, the glyph sheet of the digital
// gauges, the gauge needle and the two finder arrows with their textures.
// Text is drawn with a small built-in 5 x 7 dot font.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx2d/image_file.h"
#include "render/model_writer.h"

namespace sample_gauges {

constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------- the dot font

struct SDotGlyph {
  char c;
  const char* rows[7];
};
constexpr SDotGlyph kDotFont[] = {
    {'0', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
};

// Whether the dot at column x, row y of a character is set.
inline bool dotSet(char c, int x, int y) {
  if (x < 0 || x >= 5 || y < 0 || y >= 7) return false;
  for (const SDotGlyph& g : kDotFont)
    if (g.c == c) return g.rows[y][x] == '#';
  return false;
}

// Whether the point (x, y) lies on the text drawn with its centre at (cx,
// cy), each dot `dot` units square (characters 6 dots apart).
inline bool onText(const char* text, float cx, float cy, float dot, float x, float y) {
  const int n = int(std::strlen(text));
  const float width = (6.0f * float(n) - 1.0f) * dot, height = 7.0f * dot;
  const float fx = (x - (cx - width / 2.0f)) / dot, fy = (y - (cy - height / 2.0f)) / dot;
  if (fx < 0.0f || fy < 0.0f) return false;
  const int column = int(fx), row = int(fy);
  const int index = column / 6;
  if (index >= n) return false;
  return dotSet(text[index], column % 6, row);
}

// ---------------------------------------------------------------- pictures

inline bool writePicture(const std::string& path, int size, const std::function<uint32_t(int, int)>& colour) {
  CImageFile image;
  image.setPath(path.c_str());
  if (!image.create(size, size, 32, 1)) return false;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.setPixel(x, y, colour(x, y));
  char error[256] = "";
  if (image.save(error, sizeof error)) return true;
  std::fprintf(stderr, "%s: %s\n", path.c_str(), error);
  return false;
}

// The needle tables and redlines of the sixteen pictures (as the display picks them).
struct STachArt {
  int redline;
  float needle[12];
};
constexpr STachArt kTachArt[] = {
    {5501, {0, .17f, .34f, .53f, .71f, .884f, .98f, .98f, .98f, .98f, .98f, .98f}},
    {5600, {0, .155f, .315f, .495f, .66f, .8f, .96f, .98f, .98f, .98f, .98f, .98f}},
    {5700, {0, .155f, .315f, .48f, .66f, .8f, .96f, .98f, .98f, .98f, .98f, .98f}},
    {5900, {0, .155f, .315f, .48f, .66f, .81f, .96f, .98f, .98f, .98f, .98f, .98f}},
    {6400, {0, .13f, .26f, .39f, .53f, .67f, .8f, .92f, .98f, .98f, .98f, .98f}},
    {6800, {0, .115f, .24f, .375f, .52f, .66f, .79f, .91f, .98f, .98f, .98f, .98f}},
    {7200, {0, .08f, .19f, .31f, .432f, .553f, .678f, .79f, .91f, .98f, .98f, .98f}},
    {7800, {0, .065f, .16f, .26f, .37f, .478f, .588f, .691f, .79f, .89f, .98f, .98f}},
};

// The direction (x right, y down) a needle of the cluster points at angle t.
inline void needleDirection(float t, float& dx, float& dy) {
  dx = std::sin(t);
  dy = std::cos(t);
}

// Distance of p from the needle ray at angle t from the pivot: along it and across it.
inline void rayDistances(float px, float py, float t, float& along, float& across) {
  float dx, dy;
  needleDirection(t, dx, dy);
  along = px * dx + py * dy;
  across = std::fabs(px * dy - py * dx);
}

// One tachometer picture: the 256 x 256 texture spans the cluster's quad,
// 2.68 x 2 cluster sizes (size 80), in screen units round the centre.
inline uint32_t tachometerPixel(const STachArt& art, bool metric, int tx, int ty) {
  const float sx = -134.9f + (float(tx) + 0.5f) / 256.0f * 214.4f;
  const float sy = -80.5f + (float(ty) + 0.5f) / 256.0f * 160.0f;
  const uint32_t face = 0xE0181A20u, ring = 0xFFB8BCC4u, tick = 0xFFF0F0F0u, red = 0xFFE03020u;
  uint32_t colour = 0;
  // The speedometer: a full dial round (-56, 0); 0.1 half turn per 10 mph or 15 km/h.
  {
    const float px = sx + 56.0f, py = sy;
    const float d = std::sqrt(px * px + py * py);
    if (d < 77.0f) colour = d > 74.0f ? ring : face;
    const float top = metric ? 170.0f / 150.0f : 1.7f;
    for (int k = 0; float(k) * 0.1f <= top + 1e-4f; ++k) {
      const float f = float(k) * 0.1f;
      float along, across;
      rayDistances(px, py, (-0.2f - f) * kPi, along, across);
      const bool major = k % 2 == 0;
      if (along > (major ? 60.0f : 65.0f) && along < 72.0f && across < (major ? 1.3f : 0.8f)) colour = tick;
      if (major) {
        char label[16];
        std::snprintf(label, sizeof label, "%d", metric ? k * 15 : k * 10);
        float dx, dy;
        needleDirection((-0.2f - f) * kPi, dx, dy);
        if (onText(label, 49.0f * dx, 49.0f * dy, 1.25f, px, py)) colour = tick;
      }
    }
    if (onText(metric ? "KM/H" : "MPH", 0.0f, 26.0f, 1.25f, px, py)) colour = tick;
    if (d < 5.0f) colour = ring;
  }
  // The tachometer: a half dial round (25, 0) from straight up (0 rpm) down the right side.
  {
    const float px = sx - 25.0f, py = sy;
    const float d = std::sqrt(px * px + py * py);
    if (d < 54.0f && px > -3.0f) colour = d > 51.5f ? ring : face;
    float redFrom = 0.98f;
    {
      const float n = float(art.redline);
      const int i = std::min(int(n) / 1000, 10);
      redFrom = art.needle[i] + (n - 1000.0f * float(i)) / 1000.0f * (art.needle[i + 1] - art.needle[i]);
    }
    if (d > 45.0f && d < 50.0f && px > -3.0f) {
      // Position along the dial of this pixel: the angle from straight up, clockwise, in half turns.
      const float f = std::atan2(px, -py) / kPi - 0.02f;
      if (f >= redFrom && f <= 0.985f) colour = red;
    }
    for (int k = 0; k < 12; ++k) {
      if (k > 0 && art.needle[k - 1] >= 0.98f) break;
      float along, across;
      rayDistances(px, py, (-1.02f - art.needle[k]) * kPi, along, across);
      if (along > 46.0f && along < 52.0f && across < 1.2f) colour = tick;
      char label[16];
      std::snprintf(label, sizeof label, "%d", k);
      float dx, dy;
      needleDirection((-1.02f - art.needle[k]) * kPi, dx, dy);
      // The last thousands crowd the bottom of the dial: only their ticks.
      if (art.needle[k] < 0.9f && onText(label, 40.0f * dx, 40.0f * dy, 1.0f, px, py)) colour = tick;
    }
    // The window the gear glyph shows through (the display draws the glyph
    // at (37, -15) from the cluster's centre, 20 units square), framed.
    const float gx = sx - 37.0f, gy = sy + 15.0f;
    if (gx >= -2.0f && gx < 22.0f && gy >= -2.0f && gy < 22.0f)
      colour = gx >= 0.0f && gx < 20.0f && gy >= 0.0f && gy < 20.0f ? 0x60000000u : ring;
    if (d < 4.0f) colour = ring;
  }
  return colour;
}

inline bool writeTachometers(const std::string& art) {
  for (const STachArt& t : kTachArt)
    for (bool metric : {false, true}) {
      char name[32];
      std::snprintf(name, sizeof name, "%c-%d.tif", metric ? 'k' : 't', t.redline);
      if (!writePicture(art + "/" + name, 256, [&](int x, int y) { return tachometerPixel(t, metric, x, y); }))
        return false;
    }
  return true;
}

// The drive indicator: "4WD" across the top band, "LO" left and "HI" right
// in the middle band, lit in green.
inline bool writeDriveIndicator(const std::string& art) {
  return writePicture(art + "/drvind.tif", 64, [](int x, int y) -> uint32_t {
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const uint32_t lit = 0xFF40FF60u, back = 0xC0101410u;
    if (onText("4WD", 32.0f, 11.0f, 2.6f, px, py)) return lit;
    if (onText("LO", 12.5f, 32.0f, 1.6f, px, py)) return lit;
    if (onText("HI", 51.5f, 32.0f, 1.6f, px, py)) return lit;
    return back;
  });
}

// The glyph sheet: 8 x 8 cells of 32 x 32; the digits at codes 48..57, the
// gears at 16 (R), 17 (P), 18 (N) and 19..24 (1st to 6th), and the double
// cells 33 (km/h), 35 (mph) and 37 (rpm).
inline bool writeGlyphSheet(const std::string& art) {
  struct SCell {
    int code;
    const char* text;
    bool wide;
  };
  std::vector<SCell> cells;
  static const char* const kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (int d = 0; d < 10; ++d) cells.push_back({48 + d, kDigits[d], false});
  cells.push_back({16, "R", false});
  cells.push_back({17, "P", false});
  cells.push_back({18, "N", false});
  for (int g = 1; g <= 6; ++g) cells.push_back({18 + g, kDigits[g], false});
  cells.push_back({33, "KM/H", true});
  cells.push_back({35, "MPH", true});
  cells.push_back({37, "RPM", true});
  return writePicture(art + "/transmph.tif", 256, [&](int x, int y) -> uint32_t {
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    for (const SCell& c : cells) {
      const float left = float(c.code % 8) * 32.0f, top = float(c.code / 8) * 32.0f;
      const float width = c.wide ? 64.0f : 32.0f;
      if (px < left || px >= left + width || py < top || py >= top + 32.0f) continue;
      const float dot = c.wide ? 2.4f : 3.8f;
      return onText(c.text, left + width / 2.0f, top + 16.0f, dot, px, py) ? 0xFFFFFFFFu : 0x00000000u;
    }
    return 0;
  });
}

inline bool writeSolidTexture(const std::string& path, uint32_t colour) {
  return writePicture(path, 32, [colour](int, int) { return colour; });
}

// ---------------------------------------------------------------- models

inline SVertex modelVertex(float x, float y, float z, float u, float v) { return SVertex{x, y, z, 0, 0, -1, u, v}; }

// Both windings of a triangle: the gauges and arrows are seen from either side.
inline void addTwoSided(SMeshDescription& mesh, int a, int b, int c) {
  mesh.faces.insert(mesh.faces.end(), {uint16_t(a), uint16_t(b), uint16_t(c), uint16_t(a), uint16_t(c), uint16_t(b)});
}

// The gauge needle: a tapered blade along +y from its hub.
inline SMeshDescription needleMesh() {
  SMeshDescription mesh;
  mesh.name = "NEEDLE";
  mesh.texture = "needle.tif";
  mesh.vertices = {modelVertex(-2.2f, -8.0f, 0, 0, 1), modelVertex(2.2f, -8.0f, 0, 1, 1),
                   modelVertex(0.8f, 60.0f, 0, 1, 0), modelVertex(-0.8f, 60.0f, 0, 0, 0)};
  addTwoSided(mesh, 0, 1, 2);
  addTwoSided(mesh, 0, 2, 3);
  return mesh;
}

// A finder arrow: a flat slab pointing along +z, 1 unit long.
inline SMeshDescription arrowMesh(const char* texture) {
  SMeshDescription mesh;
  mesh.name = "ARROW";
  mesh.texture = texture;
  const float outline[7][2] = {{0.0f, 0.5f},     {0.32f, 0.1f},   {0.12f, 0.1f}, {0.12f, -0.5f},
                               {-0.12f, -0.5f}, {-0.12f, 0.1f}, {-0.32f, 0.1f}};
  // Pitched 40 degrees nose up: the display shows it above the eye, and so
  // it reads as pointing ahead rather than toward the viewer.
  const float c = std::cos(40.0f * kPi / 180.0f), s = std::sin(40.0f * kPi / 180.0f);
  for (float y : {0.06f, -0.06f})
    for (const auto& p : outline)
      mesh.vertices.push_back(modelVertex(p[0], y * c + p[1] * s, p[1] * c - y * s, 0.5f + p[0], 0.5f - p[1]));
  // Top and bottom: the head and the shaft.
  for (int side = 0; side < 2; ++side) {
    const int o = side * 7;
    addTwoSided(mesh, o + 0, o + 1, o + 6);
    addTwoSided(mesh, o + 2, o + 3, o + 4);
    addTwoSided(mesh, o + 2, o + 4, o + 5);
  }
  // The edges.
  for (int i = 0; i < 7; ++i) {
    const int j = (i + 1) % 7;
    addTwoSided(mesh, i, j, j + 7);
    addTwoSided(mesh, i, j + 7, i + 7);
  }
  return mesh;
}

inline bool writeText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

// Everything above into the install's "art" and "models" folders.
inline bool writeGaugeArt(const std::string& game) {
  const std::string art = game + "/art", models = game + "/models";
  return writeTachometers(art) && writeDriveIndicator(art) && writeGlyphSheet(art) &&
         writeSolidTexture(art + "/needle.tif", 0xFFFF5A1Eu) && writeSolidTexture(art + "/arrowr.tif", 0xFFE02418u) &&
         writeSolidTexture(art + "/arrowg.tif", 0xFF20D040u) &&
         writeText(models + "/needle.smf", writeMultiPartText({needleMesh()})) &&
         writeText(models + "/arrowr.smf", writeMultiPartText({arrowMesh("arrowr.tif")})) &&
         writeText(models + "/arrowg.smf", writeMultiPartText({arrowMesh("arrowg.tif")}));
}

}  // namespace sample_gauges
