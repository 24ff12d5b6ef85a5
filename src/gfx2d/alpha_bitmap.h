// Alpha bitmaps: an 8-bit palettised picture with its own palette and a
// per-pixel opacity plane, blended over the drawing target. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CAlphaBitmap {
 public:
  // Frees any previous planes and makes width x height pixels and opacities
  // and the 256-colour palette; a failure is fatal.
  void allocate(int width, int height);
  // Allocates, then reads "name.raw" (width x height indices) and "name.act"
  // (256 x red, green, blue) from "art", and "name.opa" (width x height
  // opacities) when it exists; without it black palette colours are
  // transparent and all others opaque. A missing or short file is fatal.
  void load(const char* name, int width, int height);

  // Blends the picture at (x, y), cut to the screen, with amount (0 ..
  // 0xFFFF) through the alpha-bitmap span blends; its palette becomes
  // gTextureColors32. At 8 bits per pixel nothing is drawn.
  void draw(int x, int y, int32_t amount) const;
  // The same for the part (left, top, width, height) of the picture.
  void drawPart(int x, int y, int left, int top, int width, int height, int32_t amount) const;
  // Stretches the picture over the whole screen without blending.
  void drawFullScreen() const;

  // Keeps every fx-th column of every fy-th row (factors of 1 or more).
  void shrink(int fx, int fy);
  // The pixel plane copied into the opacity plane; the opacity plane filled with one value.
  void copyPixelsToOpacity();
  void fillOpacity(uint8_t value);

  int getWidth() const { return mWidth; }
  int getHeight() const { return mHeight; }
  const std::vector<uint8_t>& pixels() const { return mPixels; }
  const std::vector<uint8_t>& opacity() const { return mOpacity; }
  // 256 colours in the screen's 32-bit form (at 32 bits per pixel through
  // the colour shifts, else 0x00RRGGBB).
  const std::vector<uint32_t>& palette() const { return mPalette; }

 private:
  int32_t mWidth = 0, mHeight = 0;
  std::vector<uint8_t> mPixels;
  std::vector<uint8_t> mOpacity;
  std::vector<uint32_t> mPalette;
};
