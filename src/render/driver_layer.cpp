/*
 * Lets software 2D drawing appear over a driver's picture without access to its frame. map fills a
 * 32-bit buffer with a marker value and makes it the drawing target, and unmap hands the target
 * back. show then cuts the buffer into square tiles, converts their pixels to textures in which
 * untouched pixels are see-through, and draws the tiles that contain something as blended quads.
 * The buffer and its size stay from the last successful map, which must come before show has
 * anything to draw.
 */
#include "render/driver_layer.h"

#include <new>

#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "render/mini3d.h"
#include "render/screen.h"

namespace {

constexpr uint32_t kUntouchedPixel = 0xFF000000u;  // the 2D layer's pixels leave the top byte clear

uint32_t channelOf(uint32_t pixel, int32_t shift) { return shift >= 0 && shift < 32 ? pixel >> shift : 0; }

}  // namespace

CDriverLayer::CDriverLayer(const char* tilePrefix) { copyText(mPrefix, sizeof mPrefix, tilePrefix ? tilePrefix : ""); }

bool CDriverLayer::map() {
  const int width = gScreenWidth, height = gScreenHeight;
  const int columns = (width + kTileSide - 1) / kTileSide, rows = (height + kTileSide - 1) / kTileSide;
  // Tile counts are rounded up, so 800 x 600 takes 4 x 3 = 12 tiles. Refusing here keeps every
  // tile index that show produces inside mTiles.
  if (width <= 0 || height <= 0 || height > kMaxRows || columns * rows > kMaxTiles || frameBufferMapped()) return false;
  mPixels.assign(size_t(width) * size_t(height), kUntouchedPixel);
  mWidth = width;
  mHeight = height;
  // The layer is the screen's size: it keeps the screen's clip window, so
  // what is drawn is cut where a locked frame would cut it.
  const int clip[4] = {gClipLeft, gClipTop, gClipRight, gClipBottom};
  mapFrameBuffer(mPixels.data(), width, height, 32, width * 4);
  setViewport(clip[0], clip[1], clip[2], clip[3]);
  return true;
}

void CDriverLayer::unmap() { unmapFrameBuffer(); }

uint32_t CDriverLayer::texel(uint32_t pixel, int pixelBits) const {
  // A drawn black pixel is 0 and becomes opaque 0xFF000000, while the marker becomes 0, fully
  // transparent. That difference is why the marker needs its top byte set.
  if (pixel == kUntouchedPixel) return 0;
  uint32_t r, g, b;
  if (pixelBits == 8) {
    const uint8_t* rgb = gPalette[pixel & 255];
    r = rgb[0], g = rgb[1], b = rgb[2];
  } else if (pixelBits == 16) {
    // The mask also removes the channels above this one. For six-bit green at shift 5 and scale 4,
    // red starts at bit 6 after the shift, which the scale lifts to 256 and the mask drops.
    r = channelOf(pixel, gRedShift) * uint32_t(gRedScale) & 0xFF;
    g = channelOf(pixel, gGreenShift) * uint32_t(gGreenScale) & 0xFF;
    b = channelOf(pixel, gBlueShift) * uint32_t(gBlueScale) & 0xFF;
  } else {
    r = channelOf(pixel, gRedShift) & 0xFF;
    g = channelOf(pixel, gGreenShift) & 0xFF;
    b = channelOf(pixel, gBlueShift) & 0xFF;
  }
  return 0xFF000000u | r << 16 | g << 8 | b;
}

void CDriverLayer::showTile(int index, int left, int top, int pixelBits, float depth) {
  uint32_t* texels = new (std::nothrow) uint32_t[size_t(kTileSide) * kTileSide];
  if (!texels) return;
  bool drawn = false;
  for (int y = 0; y < kTileSide; ++y)
    for (int x = 0; x < kTileSide; ++x) {
      const int sx = left + x, sy = top + y;
      // Tiles at the right and bottom edge can reach past the layer; those texels are transparent.
      const uint32_t t =
          sx < mWidth && sy < mHeight ? texel(mPixels[size_t(sy) * size_t(mWidth) + size_t(sx)], pixelBits) : 0;
      texels[size_t(y) * kTileSide + size_t(x)] = t;
      drawn = drawn || t != 0;
    }
  // A tile without a drawn pixel costs neither a texture update nor a quad.
  if (!drawn) {
    delete[] texels;
    return;
  }
  STextureRef& ref = mTiles[index];
  // The name is made once per tile and kept, so later frames update the same texture.
  if (!ref.name[0]) formatText(ref.name, sizeof ref.name, "%s%d.RAW", mPrefix, index);
  CMini3D::updateTextureBGRA(ref, kTileSide, texels, 1);
  // Texel centres on pixel centres: the quad's edges half a pixel outside.
  const float x0 = float(left) - 0.5f, y0 = float(top) - 0.5f;
  const float x1 = x0 + float(kTileSide), y1 = y0 + float(kTileSide);
  // The reciprocal requires a depth other than zero.
  const SD3DTLVertex corner = {0.0f, 0.0f, depth, 1.0f / depth, 0xFFFFFFFFu, 0, 0.0f, 0.0f};
  SD3DTLVertex quad[4] = {corner, corner, corner, corner};
  quad[0].sx = x0, quad[0].sy = y0;
  quad[1].sx = x1, quad[1].sy = y0, quad[1].u = 1.0f;
  quad[2].sx = x1, quad[2].sy = y1, quad[2].u = 1.0f, quad[2].v = 1.0f;
  quad[3].sx = x0, quad[3].sy = y1, quad[3].v = 1.0f;
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::selectTexture(ref, 0);
  CMini3D::polyListD3DTL(quad, 4, kQuad, 2);
}

void CDriverLayer::show(int pixelBits) {
  if (mPixels.empty()) return;
  const int columns = (mWidth + kTileSide - 1) / kTileSide, rows = (mHeight + kTileSide - 1) / kTileSide;
  // Remembered so that blending is switched off at the end only if it was off before.
  const int32_t blending = CMini3D::alphaBlendingEnabled;
  CMini3D::enableAlphaBlending();
  CMini3D::setZBufferMode(0);
  const float depth = CMini3D::next2DDepth();
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      showTile(row * columns + column, column * kTileSide, row * kTileSide, pixelBits, depth);
  CMini3D::setZBufferMode(0xC0);
  if (!blending) CMini3D::disableAlphaBlending();
  CMini3D::selectWhiteTexture(0);
}
