// Pictures read back from a renderer for the picture tests: 0x00RRGGBB
// words row after row from the top, read from the software renderer's
// frame or from the OpenGL context after presenting; the colour of a pixel;
// comparing two pictures of the same scene from two renderers; and saving a
// picture as an image file to look at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx2d/image_file.h"
#include "platform/gl_context.h"
#include "render/mini3d.h"
#include "render/screen.h"

struct Rgb {
  int r, g, b;
};

struct SPicture {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  Rgb at(int x, int y) const {
    const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
    return Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  }
};

// A colour as a test works it out from the drawing's numbers (channels not yet rounded).
struct SColour {
  double r, g, b;
};
// A layer of colour `layer` at opacity `alpha` (0..255) over `base`.
inline SColour colourOver(SColour base, SColour layer, double alpha) {
  const double t = alpha / 255.0;
  return {base.r * (1 - t) + layer.r * t, base.g * (1 - t) + layer.g * t, base.b * (1 - t) + layer.b * t};
}
inline SColour colourFromRgb(uint32_t rgb) {
  return {double(rgb >> 16 & 255), double(rgb >> 8 & 255), double(rgb & 255)};
}
// Whether a pixel is within `tolerance` of the colour in each channel.
inline bool nearColour(const Rgb& p, SColour c, int tolerance) {
  return std::abs(p.r - int(c.r + 0.5)) <= tolerance && std::abs(p.g - int(c.g + 0.5)) <= tolerance &&
         std::abs(p.b - int(c.b + 0.5)) <= tolerance;
}
// The pixels of the rectangle [x1, x2) x [y1, y2) near the colour.
inline int countNearColour(const SPicture& picture, int x1, int y1, int x2, int y2, SColour c, int tolerance) {
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) n += nearColour(picture.at(x, y), c, tolerance);
  return n;
}

// The software renderer's frame as drawn so far (width x height from the top left).
inline SPicture readSoftwarePicture(int width, int height) {
  SPicture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) std::memcpy(&p.pixels[size_t(y) * size_t(width)], gScreenRows[y], size_t(width) * 4);
  for (uint32_t& c : p.pixels) c &= 0xFFFFFF;
  return p;
}

// Presents the driver's frame and reads it back; it must be width x height.
inline SPicture presentAndReadDriverPicture(int width, int height) {
  CMini3D::toggle();
  SPicture p;
  EXPECT_TRUE(plat::readGLFrame(p.pixels, p.width, p.height));
  EXPECT_EQ(p.width, width);
  EXPECT_EQ(p.height, height);
  p.width = width;
  p.height = height;
  p.pixels.resize(size_t(width) * size_t(height));
  for (uint32_t& c : p.pixels) c &= 0xFFFFFF;
  return p;
}

// How far two pictures of one scene from two renderers lie apart.
struct SPictureDifference {
  double meanDifference[3] = {};  // mean absolute difference of red, green and blue
  double shareClose = 0.0;        // share of pixels whose channels all lie within the closeness
  double shareBlocksClose = 0.0;  // share of 40 x 40 blocks whose mean colours lie within the block closeness
};

// Pixel by pixel and block by block (the blocks' means are taken over every
// second pixel of every second row).
inline SPictureDifference comparePictures(const SPicture& a, const SPicture& b, int closeness, int blockCloseness) {
  SPictureDifference d;
  const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  long sums[3] = {}, close = 0, counted = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb p = a.at(x, y), q = b.at(x, y);
      const int dr = std::abs(p.r - q.r), dg = std::abs(p.g - q.g), db = std::abs(p.b - q.b);
      sums[0] += dr, sums[1] += dg, sums[2] += db;
      close += std::max({dr, dg, db}) <= closeness;
      ++counted;
    }
  if (counted == 0) return d;
  for (int c = 0; c < 3; ++c) d.meanDifference[c] = double(sums[c]) / double(counted);
  d.shareClose = double(close) / double(counted);
  int blocks = 0, blocksClose = 0;
  for (int by = 0; by + 40 <= h; by += 40)
    for (int bx = 0; bx + 40 <= w; bx += 40) {
      long ma[3] = {}, mb[3] = {}, n = 0;
      for (int y = by; y < by + 40; y += 2)
        for (int x = bx; x < bx + 40; x += 2) {
          const Rgb p = a.at(x, y), q = b.at(x, y);
          ma[0] += p.r, ma[1] += p.g, ma[2] += p.b;
          mb[0] += q.r, mb[1] += q.g, mb[2] += q.b;
          ++n;
        }
      ++blocks;
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(ma[c] - mb[c]) <= long(blockCloseness) * n;
      blocksClose += near;
    }
  d.shareBlocksClose = blocks ? double(blocksClose) / double(blocks) : 0.0;
  return d;
}

// Writes the picture as a 32-bit image file (the name's extension chooses
// the format); false when it cannot.
inline bool savePicture(const SPicture& picture, const char* path) {
  CImageFile image;
  image.setPath(path);
  if (!image.create(picture.width, picture.height, 32, 0)) return false;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      image.setPixel(x, y, picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] | 0xFF000000u);
  char error[256] = "";
  return image.save(error, sizeof error) != 0;
}
