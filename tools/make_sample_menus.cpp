// Paints the pictures of the single-player menus into the "art" folder of
// an install: the backdrops of every game mode and part category, the
// controller configuration pages, the title's overlays and logo, the
// veil's white, the career icons, the pointer, the icon and maker sheets,
// the missing-track picture, the mission maps, the ten racing teams'
// pictures and the faces of the sample's computer drivers. Everything is drawn here and written with the game's image
// writer (palettised pictures, with an opacity plane where the picture has
// holes).
//
//   make_sample_menus <game folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/garage_screens.h"
#include "frontend/team_screens.h"
#include "gfx2d/image_file.h"
#include "platform/platform.h"
#include "platform/system_font.h"
#include "race/category_names.h"
#include "sample_drivers.h"
#include "tool_options.h"
#include "ui/font_writer.h"

namespace {

constexpr double kPi = 3.14159265358979;
constexpr const char* kFace = "DejaVu Sans";

// A palettised picture with an optional opacity plane.
struct SArt {
  int width = 0, height = 0;
  std::vector<uint8_t> index;    // width x height palette entries
  std::vector<uint8_t> opacity;  // width x height, 255 opaque; empty for an opaque picture
  uint8_t palette[256][3] = {};

  SArt(int w, int h, bool withOpacity) : width(w), height(h), index(size_t(w) * h, 0) {
    if (withOpacity) opacity.assign(size_t(w) * h, 0);
  }
  void set(int x, int y, int i) {
    if (x >= 0 && y >= 0 && x < width && y < height) index[size_t(y) * width + x] = uint8_t(i);
  }
  void cover(int x, int y, int i, int alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const size_t k = size_t(y) * width + x;
    index[k] = uint8_t(i);
    if (!opacity.empty()) opacity[k] = uint8_t(std::max<int>(opacity[k], alpha));
  }
  void colour(int i, double r, double g, double b) {
    palette[i][0] = uint8_t(std::lround(std::clamp(r, 0.0, 255.0)));
    palette[i][1] = uint8_t(std::lround(std::clamp(g, 0.0, 255.0)));
    palette[i][2] = uint8_t(std::lround(std::clamp(b, 0.0, 255.0)));
  }
};

bool save(const std::string& path, const SArt& art) {
  CImageFile image;
  image.setPath(path.c_str());
  if (!image.create(art.width, art.height, 8, art.opacity.empty() ? 0 : 1)) return false;
  for (int y = 0; y < art.height; ++y) {
    std::memcpy(image.pixels + size_t(y) * image.pitch, &art.index[size_t(y) * art.width], size_t(art.width));
    if (!art.opacity.empty())
      std::memcpy(image.opacity + size_t(y) * image.opacityPitch, &art.opacity[size_t(y) * art.width],
                  size_t(art.width));
  }
  std::memcpy(image.palette, art.palette, sizeof art.palette);
  char error[256] = "";
  if (!image.save(error, sizeof error)) {
    std::fprintf(stderr, "make_sample_menus: %s: %s\n", path.c_str(), error);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- text

// Coverage of a text in the face at a character height: width x height bytes.
struct SMask {
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;
  int at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? coverage[size_t(y) * width + x] : 0;
  }
};

// The face's glyphs 32..126 at a character height, made once per height.
struct SGlyphs {
  std::vector<SFontGlyphCell> cells;
  int cellHeight = 0;
};
const SGlyphs& glyphsAt(int size) {
  static std::map<int, SGlyphs> made;
  auto found = made.find(size);
  if (found != made.end()) return found->second;
  SGlyphs& g = made[size];
  if (plat::SystemFont* font = openMakerFace(kFace, size)) {
    std::string error;
    if (!cellsFromSystemFont(font, 32, 126, g.cells, g.cellHeight, error)) g.cells.clear();
    plat::closeSystemFont(font);
  }
  return g;
}

SMask textMask(const std::string& text, int size) {
  SMask mask;
  const SGlyphs& g = glyphsAt(size);
  if (g.cells.empty()) return mask;
  const auto cellOf = [&](char c) -> const SFontGlyphCell& {
    const int code = c >= 32 && c <= 126 ? c : '?';
    return g.cells[size_t(code - 32)];
  };
  const int cellHeight = g.cellHeight;
  const int gap = std::max(1, size / 12);
  for (char c : text) mask.width += (c == ' ' ? size / 3 : cellOf(c).width) + gap;
  mask.height = cellHeight;
  mask.coverage.assign(size_t(mask.width) * mask.height, 0);
  int x = 0;
  for (char c : text) {
    if (c == ' ') {
      x += size / 3 + gap;
      continue;
    }
    const SFontGlyphCell& cell = cellOf(c);
    for (int y = 0; y < cellHeight; ++y)
      for (int i = 0; i < cell.width; ++i) mask.coverage[size_t(y) * mask.width + x + i] = cell.coverage[size_t(y) * cell.width + i];
    x += cell.width + gap;
  }
  return mask;
}

// The largest text of the face no wider than width, from size down.
SMask fittedText(const std::string& text, int size, int width) {
  for (; size > 6; size -= 2) {
    SMask m = textMask(text, size);
    if (m.width > 0 && m.width <= width) return m;
  }
  return textMask(text, size);
}

// Paints a mask with its top-left at (x, y) in palette entry i (where covered more than half).
void stamp(SArt& art, const SMask& m, int x, int y, int i) {
  for (int v = 0; v < m.height; ++v)
    for (int u = 0; u < m.width; ++u)
      if (m.at(u, v) > 127) art.cover(x + u, y + v, i, m.at(u, v));
}

// ---------------------------------------------------------------- shapes

// Coverage (0..255) of a polygon over one pixel, by 4 x 4 samples.
int polygonCoverage(const std::vector<double>& xy, int px, int py) {
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const double x = px + (sx + 0.5) / 4.0, y = py + (sy + 0.5) / 4.0;
      bool in = false;
      const size_t n = xy.size() / 2;
      for (size_t a = 0, b = n - 1; a < n; b = a++) {
        const double ax = xy[a * 2], ay = xy[a * 2 + 1], bx = xy[b * 2], by = xy[b * 2 + 1];
        if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) in = !in;
      }
      inside += in;
    }
  return inside * 255 / 16;
}

void fillPolygon(SArt& art, const std::vector<double>& xy, int i) {
  double x0 = art.width, y0 = art.height, x1 = 0, y1 = 0;
  for (size_t k = 0; k + 1 < xy.size(); k += 2) {
    x0 = std::min(x0, xy[k]), x1 = std::max(x1, xy[k]);
    y0 = std::min(y0, xy[k + 1]), y1 = std::max(y1, xy[k + 1]);
  }
  const int left = std::max(0, int(x0) - 1), right = std::min(art.width, int(x1) + 2);
  const int top = std::max(0, int(y0) - 1), bottom = std::min(art.height, int(y1) + 2);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const int c = polygonCoverage(xy, x, y);
      if (c > 0) art.cover(x, y, i, c);
    }
}

void fillCircle(SArt& art, double cx, double cy, double r, int i) {
  const int left = std::max(0, int(cx - r) - 2), right = std::min(art.width, int(cx + r) + 3);
  const int top = std::max(0, int(cy - r) - 2), bottom = std::min(art.height, int(cy + r) + 3);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d < r + 0.5) art.cover(x, y, i, d < r - 0.5 ? 255 : int((r + 0.5 - d) * 255));
    }
}

void fillRect(SArt& art, int x0, int y0, int x1, int y1, int i) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) art.cover(x, y, i, 255);
}

// ---------------------------------------------------------------- the pictures

// A dusk sky over dune ridges, its light turned round the colour wheel by
// `hue` (0..1), with a caption faint in the sand at the bottom right. The
// frames' status texts (the profile, or the career's money and truck) lie
// over the picture from y 408 of the screen down: a dark band there keeps
// their grey readable, and the caption stands just above it.
SArt backdrop(double hue, const std::string& caption) {
  constexpr int kSide = 512, kSandLevels = 62;
  constexpr int kBandTop = 408 * kSide / 480;
  SArt art(kSide, kSide, false);
  const double warm = 0.6 + 0.4 * std::sin(2 * kPi * hue);
  for (int i = 1; i < 128; ++i) {  // sky: deep blue at the top to the horizon's glow
    const double t = double(i) / 127.0;
    art.colour(i, 25 + 190 * t * warm, 30 + 110 * t + 40 * std::sin(2 * kPi * (hue + 0.33)) * t,
               80 + 70 * (1 - t) + 40 * std::sin(2 * kPi * (hue + 0.66)) * t);
  }
  for (int i = 0; i < kSandLevels; ++i) {  // sand, lit to shaded, and the same in the band, darker
    const double t = double(i) / (kSandLevels - 1);
    const double r = 225 - 150 * t, g = 175 - 115 * t + 20 * std::cos(2 * kPi * hue), b = 105 - 75 * t;
    art.colour(128 + i, r, g, b);
    art.colour(128 + kSandLevels + i, r * 0.3, g * 0.3, b * 0.3);
  }
  constexpr int kCaption = 128 + 2 * kSandLevels;
  art.colour(kCaption, 240, 210, 160);
  const double phase = hue * 17.0;
  for (int x = 0; x < kSide; ++x) {
    const double ridge = 300 + 40 * std::sin(x * 0.014 + phase) + 22 * std::sin(x * 0.037 + 2.0 * phase);
    for (int y = 0; y < kSide; ++y) {
      int index;
      if (y < ridge) {
        index = 1 + int(126.0 * y / ridge);
      } else {
        const double slope = std::cos(x * 0.014 + phase) * 0.5 + 0.5;
        const int level = int(std::clamp(slope * 60.0 + (y - ridge) * 0.3, 0.0, 122.0)) / 2;
        index = 128 + (y >= kBandTop ? kSandLevels : 0) + level;
      }
      art.set(x, y, index);
    }
  }
  if (!caption.empty()) {
    const SMask m = fittedText(caption, 56, 440);
    stamp(art, m, kSide - 24 - m.width, kBandTop - 6 - m.height, kCaption);
  }
  return art;
}

// A controller diagram: a pad's outline, its sticks and buttons, on blue.
SArt configurationPage(int page) {
  SArt art(512, 512, false);
  for (int i = 0; i < 128; ++i) art.colour(i, 10 + i * 0.2, 20 + i * 0.3, 60 + i * 0.6);
  art.colour(200, 210, 210, 220);
  art.colour(201, 235, 170, 40);
  art.colour(202, 60, 70, 90);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) art.set(x, y, 40 + (y * 80) / 512);
  fillPolygon(art, {96, 190, 416, 190, 460, 330, 400, 380, 330, 320, 182, 320, 112, 380, 52, 330}, 202);
  fillCircle(art, 190, 255, 26, 200);
  fillCircle(art, 322, 255, 26, 200);
  for (int b = 0; b < 4; ++b) fillCircle(art, 380 + 28 * std::cos(b * kPi / 2), 230 + 28 * std::sin(b * kPi / 2), 10, 201);
  const SMask m = fittedText("Controller " + std::to_string(page), 40, 400);
  stamp(art, m, (512 - m.width) / 2, 80, 200);
  return art;
}

// Grey levels: brightest at the edges (the rim) / horizontal waves.
SArt rim() {
  SArt art(256, 256, false);
  for (int i = 0; i < 256; ++i) art.colour(i, i, i, i);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double d = std::hypot((x - 127.5) / 127.5, (y - 127.5) / 127.5) / std::sqrt(2.0);
      art.set(x, y, int(std::clamp(std::pow(d, 1.6) * 320.0, 0.0, 255.0)));
    }
  return art;
}

SArt waves() {
  SArt art(256, 256, false);
  for (int i = 0; i < 256; ++i) art.colour(i, i, i, i);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double w = std::sin((y + 10 * std::sin(x * 2 * kPi / 256.0)) * 2 * kPi / 32.0);
      art.set(x, y, int(128 + 110 * w * (0.5 + 0.5 * std::cos(y * kPi / 256.0))));
    }
  return art;
}

// The title's logo: the name over a large "2", amber to red, with a dark rim.
SArt logo() {
  SArt art(256, 256, true);
  art.colour(0, 20, 12, 8);
  for (int i = 1; i < 200; ++i) {
    const double t = double(i) / 199.0;
    art.colour(i, 255, 220 - 150 * t, 60 - 40 * t);
  }
  const SMask name = fittedText("DUNECREST", 40, 236);
  const SMask two = textMask("2", 120);
  const int nameX = (256 - name.width) / 2, nameY = 70;
  const int twoX = (256 - two.width) / 2, twoY = nameY + name.height - 8;
  // The dark rim first: everything within two pixels of the letters.
  for (const auto& [m, ox, oy] : {std::tuple{&name, nameX, nameY}, std::tuple{&two, twoX, twoY}})
    for (int y = -3; y < m->height + 3; ++y)
      for (int x = -3; x < m->width + 3; ++x) {
        int best = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) best = std::max(best, m->at(x + dx, y + dy));
        if (best > 0) art.cover(ox + x, oy + y, 0, std::min(255, best * 2));
      }
  for (const auto& [m, ox, oy] : {std::tuple{&name, nameX, nameY}, std::tuple{&two, twoX, twoY}})
    for (int y = 0; y < m->height; ++y)
      for (int x = 0; x < m->width; ++x)
        if (m->at(x, y) > 100) art.set(ox + x, oy + y, 1 + std::clamp((oy + y) * 199 / 256, 0, 198));
  return art;
}

// White shapes on transparency (the frames tint them). The career status
// block draws each icon 90 x 90 at y 390, beside its two text lines from
// y 416: the shapes keep to the picture's rows 40 to 90 (about y 418 to 453
// on the screen), clear of what the screens place above y 416 (the
// description boxes, the dealer's sheet) and of the BACK button at y 456.
constexpr double kIconTop = 40.0, kIconBottom = 90.0;

SArt cashIcon() {
  SArt art(128, 128, true);
  art.colour(1, 255, 255, 255);
  const double r = (kIconBottom - kIconTop) / 2.0, cy = kIconTop + r;
  fillCircle(art, 64, cy, r, 1);
  // The dollar sign cut out of the disc.
  const SMask dollar = textMask("$", int(r * 1.6));
  for (int y = 0; y < dollar.height; ++y)
    for (int x = 0; x < dollar.width; ++x)
      if (dollar.at(x, y) > 127) {
        const int px = 64 - dollar.width / 2 + x, py = int(cy) - dollar.height / 2 + y;
        if (px >= 0 && py >= 0 && px < 128 && py < 128) art.opacity[size_t(py) * 128 + px] = 0;
      }
  return art;
}

SArt truckIcon() {
  SArt art(128, 128, true);
  art.colour(1, 255, 255, 255);
  // A pickup drawn 110 x 74 (wheels included) from (10, 30), fitted into the rows.
  const double scale = (kIconBottom - kIconTop) / 74.0;
  const auto fit = [&](std::vector<double> xy) {
    for (size_t k = 0; k + 1 < xy.size(); k += 2) {
      xy[k] = 64.0 + (xy[k] - 65.0) * scale;
      xy[k + 1] = kIconTop + (xy[k + 1] - 30.0) * scale;
    }
    return xy;
  };
  fillPolygon(art, fit({10, 78, 14, 56, 58, 52, 70, 30, 104, 30, 112, 52, 120, 56, 120, 82, 10, 82}), 1);
  for (const double wheelX : {34.0, 96.0}) {
    const std::vector<double> centre = fit({wheelX, 88});
    fillCircle(art, centre[0], centre[1], 16 * scale, 1);
  }
  return art;
}

SArt teamLogo() {
  SArt art(128, 128, true);
  art.colour(1, 200, 40, 30);
  art.colour(2, 250, 220, 120);
  fillPolygon(art, {14, 12, 114, 12, 114, 64, 64, 118, 14, 64}, 1);
  const SMask m = fittedText("TEAM", 30, 90);
  stamp(art, m, 64 - m.width / 2, 30, 2);
  return art;
}

// A racing team's picture: the team's tag on a crest over stripes in the
// team's own colours (n: the picture's index).
SArt teamPicture(int n, const std::string& tag) {
  SArt art(256, 256, false);
  const double hue = n / 10.0;
  const auto wheel = [](double h, double shift) { return 127.5 + 127.5 * std::sin(2 * kPi * (h + shift)); };
  art.colour(0, wheel(hue, 0.0) * 0.35, wheel(hue, 0.33) * 0.35, wheel(hue, 0.66) * 0.35);
  art.colour(1, wheel(hue, 0.0) * 0.6, wheel(hue, 0.33) * 0.6, wheel(hue, 0.66) * 0.6);
  art.colour(2, wheel(hue, 0.0), wheel(hue, 0.33), wheel(hue, 0.66));
  art.colour(3, 245, 240, 225);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) art.set(x, y, ((x + y) / 24) % 2 ? 1 : 0);
  fillPolygon(art, {40, 28, 216, 28, 216, 140, 128, 232, 40, 140}, 2);
  const SMask m = fittedText(tag, 72, 150);
  stamp(art, m, 128 - m.width / 2, 104 - m.height / 2, 3);
  return art;
}

SArt profileFace() {
  SArt art(128, 128, true);
  art.colour(1, 90, 110, 140);
  art.colour(2, 220, 180, 150);
  fillCircle(art, 64, 64, 60, 1);
  fillCircle(art, 64, 50, 22, 2);
  fillPolygon(art, {28, 112, 40, 82, 88, 82, 100, 112}, 2);
  return art;
}

// A computer driver's face for the results' podium: head and shoulders in
// the driver's colours on a dark ground, the hair over the forehead.
SArt driverFace(const sample_drivers::SDriver& d) {
  SArt art(128, 128, true);
  art.colour(1, 60, 70, 90);
  art.colour(2, d.shirt[0], d.shirt[1], d.shirt[2]);
  art.colour(3, d.skin[0], d.skin[1], d.skin[2]);
  art.colour(4, d.hair[0], d.hair[1], d.hair[2]);
  art.colour(5, 30, 30, 30);
  fillRect(art, 0, 0, 128, 128, 1);
  fillPolygon(art, {14, 128, 26, 96, 102, 96, 114, 128}, 2);
  fillRect(art, 54, 78, 74, 100, 3);
  fillCircle(art, 64, 56, 28, 4);
  fillCircle(art, 64, 62, 25, 3);
  fillCircle(art, 55, 60, 3, 5);
  fillCircle(art, 73, 60, 3, 5);
  fillRect(art, 57, 74, 71, 76, 5);
  return art;
}

// The pointer: an arrow, white with a black edge, at the top left of a
// 64 x 64 picture (while textures are halved, a raw picture cached at full
// size must be 64, 128 or 256 texels a side).
SArt cursor() {
  SArt art(64, 64, true);
  art.colour(1, 0, 0, 0);
  art.colour(2, 255, 255, 255);
  auto twice = [](std::vector<double> xy) {
    for (double& v : xy) v *= 2;
    return xy;
  };
  fillPolygon(art, twice({0, 0, 0, 24, 6, 18.5, 10.5, 28, 15, 26, 11, 17, 19, 17}), 1);
  fillPolygon(art, twice({1.8, 3.5, 1.8, 20, 6.4, 15.8, 11.2, 25.6, 12.8, 24.9, 8.4, 15.3, 15, 15.3}), 2);
  return art;
}

SArt arrow() {
  SArt art(32, 32, true);
  art.colour(1, 255, 210, 80);
  fillPolygon(art, {6, 4, 28, 16, 6, 28}, 1);
  return art;
}

// Sheets of small pictures in a grid: icons, makers' badges.
SArt sheet(int side, int cells, int seed) {
  SArt art(side, side, true);
  const int cell = side / cells;
  for (int i = 1; i < 256; ++i)
    art.colour(i, 128 + 127 * std::sin(i * 0.7 + seed), 128 + 127 * std::sin(i * 1.3 + seed), 128 + 127 * std::sin(i * 2.1 + seed));
  for (int r = 0; r < cells; ++r)
    for (int c = 0; c < cells; ++c) {
      const int k = r * cells + c, x0 = c * cell, y0 = r * cell;
      if (k % 2)
        fillCircle(art, x0 + cell / 2.0, y0 + cell / 2.0, cell * 0.4, 1 + k % 255);
      else
        fillRect(art, x0 + cell / 8, y0 + cell / 4, x0 + cell - cell / 8, y0 + cell - cell / 4, 1 + k % 255);
    }
  return art;
}

// The make logos: each dealer make's rectangle filled and named.
SArt makeLogos() {
  SArt art(256, 256, true);
  art.colour(1, 235, 235, 240);
  for (int i = 0; i < kDealerMakeCount; ++i) {
    const int make = kDealerMakes[i];
    SMakeLogoRect r;
    if (!makeLogoRect(make, r)) continue;
    const int fill = 2 + i;
    art.colour(fill, 60 + 20 * i, 90 + 15 * (i % 4), 160 - 10 * i);
    fillRect(art, r.left, r.top, r.right, r.bottom, fill);
    const SMask name = fittedText(truckMakeName(make), r.bottom - r.top - 4, r.right - r.left - 8);
    stamp(art, name, r.left + (r.right - r.left - name.width) / 2, r.top + (r.bottom - r.top - name.height) / 2, 1);
  }
  return art;
}

SArt noTrack() {
  SArt art(256, 256, false);
  art.colour(0, 40, 40, 44);
  art.colour(1, 90, 90, 96);
  art.colour(2, 200, 200, 200);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) art.set(x, y, std::abs(x - y) < 6 || std::abs(x + y - 255) < 6 ? 1 : 0);
  const SMask m = fittedText("NO TRACK", 36, 220);
  stamp(art, m, 128 - m.width / 2, 128 - m.height / 2, 2);
  return art;
}

// The picture of a random race: the missing-track picture's frame with a
// large question mark and "RANDOM".
SArt randomTrack() {
  SArt art(256, 256, false);
  art.colour(0, 30, 36, 60);
  art.colour(1, 70, 90, 150);
  art.colour(2, 230, 200, 90);
  art.colour(3, 220, 220, 230);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) art.set(x, y, (x / 32 + y / 32) % 2 ? 1 : 0);
  const SMask mark = fittedText("?", 150, 200);
  stamp(art, mark, 128 - mark.width / 2, 100 - mark.height / 2, 2);
  const SMask word = fittedText("RANDOM", 36, 220);
  stamp(art, word, 128 - word.width / 2, 200 - word.height / 2, 3);
  return art;
}

// A mission map: contour bands of a hilly island in the sea.
SArt missionMap(int seed) {
  SArt art(256, 256, false);
  for (int i = 0; i < 64; ++i) art.colour(i, 20, 50 + i, 120 + i);
  for (int i = 64; i < 256; ++i) {
    const double t = (i - 64) / 191.0;
    art.colour(i, 90 + 120 * t, 130 + 60 * t - (i % 16 == 0 ? 60 : 0), 60 + 80 * t);
  }
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double h = 1.0 - std::hypot(x - 128.0, y - 128.0) / 120.0 + 0.15 * std::sin(x * 0.05 + seed) * std::cos(y * 0.04);
      art.set(x, y, h <= 0 ? int(std::clamp(32 + h * 60, 0.0, 63.0)) : int(64 + std::clamp(h * 191.0, 0.0, 191.0)));
    }
  return art;
}

// The map picture the mission briefing looks up for a track: the track's
// file name less its last four characters (the extension), then "_m.tif".
std::string missionMapFile(const std::string& trackFile) {
  return trackFile.substr(0, trackFile.size() >= 4 ? trackFile.size() - 4 : 0) + "_m.tif";
}

bool ensureFolder(const std::string& path) {
  plat::FileStat st;
  if (plat::statFile(path.c_str(), st)) return st.isFolder;
  return plat::makeFolder(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> arguments;
  const int refused = readToolArguments(argc, argv, "make_sample_menus",
                                        "usage: make_sample_menus <game folder>\n"
                                        "Paints the single-player menus' pictures into the folder's \"art\" and writes their small font.\n",
                                        {}, arguments, 1, 1);
  if (refused >= 0) return refused;
  const std::string art = std::string(arguments[0]) + "/art";
  if (!ensureFolder(arguments[0]) || !ensureFolder(art)) {
    std::fprintf(stderr, "make_sample_menus: cannot create %s\n", art.c_str());
    return 1;
  }

  struct SBackdrop {
    const char* file;
    const char* caption;
  };
  const SBackdrop backdrops[] = {
      {"BG_MAIN.tif", ""},          {"BG_RESULTS.tif", "RESULTS"}, {"BG_CAREER.tif", "CAREER"},
      {"BG_FREEROAM.tif", "FREE ROAM"}, {"BG_OPTIONS.tif", "OPTIONS"}, {"BG_TIME.tif", "TIME ATTACK"},
      {"BG_PROFILE.tif", "PROFILES"}, {"BG_MISSION.tif", "MISSIONS"}, {"BG_QR.tif", "QUICK RACE"},
      {"BG_REPLAY.tif", "REPLAY"},  {"BG_BEST.tif", "RANKINGS"},   {"BG_QUAL.tif", "QUALIFIER"},
      {"BG_FULL.tif", ""},          {"BG_PARTS.tif", "PARTS"},     {"BG_PTBRKS.tif", "BRAKES"},
      {"BG_PTCHAS.tif", "CHASSIS"}, {"BG_PTDRVT.tif", "DRIVETRAIN"}, {"BG_PTELEC.tif", "ELECTRONICS"},
      {"BG_PTENGN.tif", "ENGINE"},  {"BG_PTLIGT.tif", "LIGHTS"},   {"BG_PTSUSP.tif", "SUSPENSION"},
      {"BG_PTTIRE.tif", "TIRES"},
  };
  bool ok = true;
  int n = 0;
  for (const SBackdrop& b : backdrops) ok = ok && save(art + "/" + b.file, backdrop(0.07 * n++, b.caption));
  for (int page = 1; page <= 4; ++page)
    ok = ok && save(art + "/CONFIG" + std::to_string(page) + ".tif", configurationPage(page));
  ok = ok && save(art + "/RIM.tif", rim()) && save(art + "/WaveBack.tif", waves()) &&
       save(art + "/BG_LOGO.tif", logo()) && save(art + "/UI_CASH.tif", cashIcon()) &&
       save(art + "/UI_TRUCK.tif", truckIcon()) && save(art + "/teamLogo2.tif", teamLogo()) &&
       save(art + "/profFace1.tif", profileFace()) && save(art + "/cursor.RAW", cursor()) &&
       save(art + "/uiarrow.RAW", arrow()) && save(art + "/myIcons.RAW", sheet(128, 4, 1)) &&
       save(art + "/manulogo.RAW", makeLogos()) && save(art + "/notrack.raw", noTrack()) &&
       save(art + "/rndmtrk.tif", randomTrack()) &&
       save(art + "/Skull2.tif", missionMap(3)) && save(art + "/ALASKA1_m.tif", missionMap(5)) &&
       // The sample mission runs on the mission form of the sample level.
       save(art + "/" + missionMapFile("sample_m.sit"), missionMap(7));
  for (const sample_drivers::SDriver& d : sample_drivers::kDrivers) ok = ok && save(art + "/" + d.portrait, driverFace(d));
  for (int n = 0; ok && teamPictureName(n); ++n) {
    const std::string file = teamPictureName(n);  // "TM_<tag>.tif"
    ok = save(art + "/" + file, teamPicture(n, file.substr(3, file.size() - 7)));
  }
  std::string fontError;
  if (ok && !writeSmallMenuFont(art, "DejaVu Sans", fontError)) {
    std::fprintf(stderr, "make_sample_menus: %s\n", fontError.c_str());
    return 1;
  }
  if (!ok) return 1;
  std::printf("menu pictures and small font ready in %s\n", art.c_str());
  return 0;
}
