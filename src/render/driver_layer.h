// Software 2D drawing over a renderer driver that lends no frame (the OpenGL
// driver): the drawing goes into a layer of the screen's size, mapped as the
// 2D layer's target, whose pixels start see-through; the parts of it that
// were drawn are then shown over the driver's frame as textured tiles.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "render/texture_cache.h"

class CDriverLayer {
 public:
  static constexpr int kTileSide = 256;
  static constexpr int kMaxTiles = 64;
  static constexpr int kMaxRows = 1440;

  // The tiles' textures are named "<tilePrefix><n>.RAW".
  explicit CDriverLayer(const char* tilePrefix);
  CDriverLayer(const CDriverLayer&) = delete;
  CDriverLayer& operator=(const CDriverLayer&) = delete;

  // Clears the layer to see-through and makes it the drawing target at 32
  // bits, with the screen's clip window. False, with nothing mapped, when the
  // screen is too big for the layer or another frame is mapped already.
  bool map();
  // Gives the drawing target back to the screen.
  void unmap();
  // Draws what was drawn into the layer over the driver's frame, with the
  // screen's pixel format at pixelBits (16 or 32; 8: palette indices).
  void show(int pixelBits);

 private:
  uint32_t texel(uint32_t pixel, int pixelBits) const;
  void showTile(int index, int left, int top, int pixelBits, float depth);

  char mPrefix[32];
  std::vector<uint32_t> mPixels;
  int32_t mWidth = 0, mHeight = 0;
  STextureRef mTiles[kMaxTiles] = {};
};
