// A small software frame and depth buffer for the pixel-routine and
// rasteriser tests: the screen variables, row tables, colour format and
// the current texture point at buffers of the test's own; everything is put back when the frame goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/pixel_routines.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"

// The globals are redirected for the object's lifetime. Each frame restores what it found, so
// frames whose lives overlap must end in the reverse order of their creation, as locals in a scope
// do.
class SoftFrame {
 public:
  SoftFrame(int width, int height, int bpp)
      : width(width),
        height(height),
        bpp(bpp),
        frameBytes(size_t(width) * height * (bpp / 8)),
        depths(size_t(width) * height) {
    saved.width = gScreenWidth, saved.height = gScreenHeight, saved.bpp = gScreenBpp;
    saved.rows = gScreenRows, saved.zrows = gZRows, saved.rowCount = gScreenRowCount;
    // The constructor leaves the palette and the current colour alone, but tests change both while
    // a frame exists, so they are saved as well.
    std::memcpy(saved.palette, gPalette, sizeof gPalette);
    saved.format[0] = gRedShift, saved.format[1] = gRedScale, saved.format[2] = gGreenShift;
    saved.format[3] = gGreenScale, saved.format[4] = gBlueShift, saved.format[5] = gBlueScale;
    saved.format[6] = gRedLoss, saved.format[7] = gGreenLoss, saved.format[8] = gBlueLoss;
    saved.texels = gTextureTexels, saved.opacity = gTextureOpacity, saved.isBgra = gTextureIsBgra;
    saved.mapping[0] = gTextureShiftU, saved.mapping[1] = gTextureShiftV, saved.mapping[2] = gTextureMaskU;
    saved.mapping[3] = gTextureMaskV;
    saved.currentColor = gCurrentColor;
    saved.clip[0] = gClipLeft, saved.clip[1] = gClipTop, saved.clip[2] = gClipRight, saved.clip[3] = gClipBottom;

    gScreenWidth = width;
    gScreenHeight = height;
    gScreenBpp = bpp;
    for (int y = 0; y < height; ++y) {
      // These pointers stay good only while frameBytes and depths keep their storage, so neither
      // vector may be resized later. In a frame 16 pixels wide at 32 bits, row 1 starts at byte
      // 64.
      rows.push_back(frameBytes.data() + size_t(y) * width * (bpp / 8));
      zrows.push_back(reinterpret_cast<uint8_t*>(depths.data() + size_t(y) * width));
    }
    // Taken after the loop, since push_back may move a table's storage while it grows.
    gScreenRows = rows.data();
    gZRows = zrows.data();
    gScreenRowCount = height;
    // The clip edges are inclusive, hence the last column and row rather than the width and
    // height.
    gClipLeft = 0, gClipTop = 0, gClipRight = width - 1, gClipBottom = height - 1;

    if (bpp == 16) {
      gRedShift = 11, gRedScale = 8, gGreenShift = 5, gGreenScale = 4, gBlueShift = 0, gBlueScale = 8;
      gRedLoss = 3, gGreenLoss = 2, gBlueLoss = 3;
      buildColorTable16();
    } else {
      // Frames of 8 bits come here too and get the same eight-bits-per-component format as 32-bit
      // ones.
      gRedShift = 16, gRedScale = 1, gGreenShift = 8, gGreenScale = 1, gBlueShift = 0, gBlueScale = 1;
      gRedLoss = 0, gGreenLoss = 0, gBlueLoss = 0;
    }
    // A test must set its span flags after creating the frame, because they are zeroed here.
    gSpanFlags = 0;
    gSpanShadingType = 0;
    gSpanBlendType = 0;
    gSpanFogColor = 0;
  }

  ~SoftFrame() {
    gScreenWidth = saved.width, gScreenHeight = saved.height, gScreenBpp = saved.bpp;
    gScreenRows = saved.rows, gZRows = saved.zrows, gScreenRowCount = saved.rowCount;
    std::memcpy(gPalette, saved.palette, sizeof gPalette);
    gRedShift = saved.format[0], gRedScale = saved.format[1], gGreenShift = saved.format[2];
    gGreenScale = saved.format[3], gBlueShift = saved.format[4], gBlueScale = saved.format[5];
    gRedLoss = saved.format[6], gGreenLoss = saved.format[7], gBlueLoss = saved.format[8];
    // The texture helpers below point these globals at vectors inside this object, so they must be
    // put back before those vectors are freed.
    gTextureTexels = saved.texels, gTextureOpacity = saved.opacity, gTextureIsBgra = saved.isBgra;
    gTextureShiftU = saved.mapping[0], gTextureShiftV = saved.mapping[1], gTextureMaskU = saved.mapping[2];
    gTextureMaskV = saved.mapping[3];
    gCurrentColor = saved.currentColor;
    gClipLeft = saved.clip[0], gClipTop = saved.clip[1], gClipRight = saved.clip[2], gClipBottom = saved.clip[3];
  }

  // A copy would hold row pointers into the other object's buffers and would restore the globals a
  // second time.
  SoftFrame(const SoftFrame&) = delete;
  SoftFrame& operator=(const SoftFrame&) = delete;

  // The stored pixel value at (x, y).
  uint32_t pixel(int x, int y) const {
    // The coordinates are not checked, so they must lie inside the frame. Copying the bytes with
    // memcpy avoids reading the byte buffer through a wider pointer type.
    const uint8_t* p = rows[y] + size_t(x) * (bpp / 8);
    if (bpp == 32) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    if (bpp == 16) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    return *p;
  }
  // Narrower depths keep the low bits of the value: 0x11223344 is stored as 0x3344 at 16 bits and
  // 0x44 at 8, so comparisons have to mask it the same way.
  void setPixel(int x, int y, uint32_t value) {
    uint8_t* p = rows[y] + size_t(x) * (bpp / 8);
    if (bpp == 32)
      std::memcpy(p, &value, 4);
    else if (bpp == 16) {
      const uint16_t v = uint16_t(value);
      std::memcpy(p, &v, 2);
    } else {
      *p = uint8_t(value);
    }
  }
  int32_t depth(int x, int y) const { return depths[size_t(y) * width + x]; }
  void fill(uint32_t value) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) setPixel(x, y, value);
  }
  // Depths hold the reciprocal depth times 2^31, so 0 is the farthest value and 0.5 is stored as
  // 0x40000000.
  void fillDepth(int32_t value) { std::fill(depths.begin(), depths.end(), value); }

  // A 32 x 32 palettised texture whose texel (x, y) is palette index x + 32 * (y & 7)
  // and whose colour i is (i, 255 - i, 2 i), made current; opacity optional.
  void useIndexTexture(const uint8_t* opacityPlane = nullptr) {
    texels.assign(32 * 32, 0);
    // Masking y with 7 keeps the index within a byte, the largest being 31 + 224 = 255, and
    // repeats the pattern every eight rows.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) texels[size_t(y) * 32 + x] = uint8_t(x + 32 * (y & 7));
    for (int i = 0; i < 256; ++i) {
      // Blue wraps past 255. Index 200 gives 200, 55 and 144, which is 0xC83790 in the 32-bit
      // table and 25 << 11 | 13 << 5 | 18 = 0xC9B2 in the 16-bit one.
      const uint32_t r = uint32_t(i), g = uint32_t(255 - i), b = uint32_t((2 * i) & 0xFF);
      gTextureColors32[i] = r << 16 | g << 8 | b;
      gTextureColors16[i] = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
    gTextureTexels = texels.data();
    // The plane is not copied, so the caller must keep it alive while the texture is in use.
    gTextureOpacity = const_cast<uint8_t*>(opacityPlane);
    gTextureIsBgra = 0;
    map32();
  }
  // A 32 x 32 texture of 32-bit texels, all the given 0xAARRGGBB, made current.
  void useBgraTexture(uint32_t argb) {
    bgra.assign(32 * 32, argb);
    // Set after the assign, which may have moved the vector's storage.
    gTextureTexels = reinterpret_cast<uint8_t*>(bgra.data());
    gTextureOpacity = nullptr;
    gTextureIsBgra = 1;
    map32();
  }
  // 992 is 31 << 5, so shifting v by 14 and masking yields the row already multiplied by 32: v = 3
  // << 19 gives 96. One texel is 1 << 19 in both directions, and coordinates wrap after 32 texels.
  static void map32() { gTextureShiftU = 19, gTextureShiftV = 14, gTextureMaskU = 31, gTextureMaskV = 992; }

  const int width, height, bpp;
  std::vector<uint8_t> frameBytes;
  std::vector<int32_t> depths;
  std::vector<uint8_t*> rows, zrows;
  std::vector<uint8_t> texels;
  std::vector<uint32_t> bgra;

 private:
  // The array slots follow the order in which the constructor fills them, and the destructor must
  // read them back by the same indices.
  struct {
    int32_t width, height, bpp, rowCount;
    uint8_t **rows, **zrows;
    uint8_t palette[256][3];
    int32_t format[9];
    uint8_t* texels;
    uint8_t* opacity;
    int32_t isBgra;
    int32_t mapping[4];
    int32_t currentColor;
    int32_t clip[4];
  } saved;
};

// A 16.16 edge at x with the given values and no steps.
inline SScanEdge spanEdge(double x, int32_t intensity = 0xFFFF, int32_t z = 0, int32_t u = 0, int32_t fog = 0,
                          int32_t alpha = 0xFFFF) {
  // Zeroing the whole structure is what leaves the steps, and whatever isn't assigned below, at 0.
  SScanEdge e = {};
  // An x of 8.5 becomes 557056. The result must fit 32 bits, so x has to stay below 32768.
  e.x = int32_t(x * 65536.0);
  e.red = e.green = e.blue = intensity;
  e.z = z;
  e.u = u;
  e.fog = fog;
  e.alpha = alpha;
  return e;
}
