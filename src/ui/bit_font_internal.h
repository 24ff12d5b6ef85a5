// State shared by the bitmap font's source files.
#pragma once

#include <cstdint>

namespace bitfont {

// The current true colour: its components and its pixel values at 16 and 32 bits.
struct STrueColor {
  int32_t red = 0, green = 0, blue = 0;
  uint32_t pixel16 = 0, pixel32 = 0;
};
extern STrueColor gTrueColor;
// The pixel value of colour code -3, set by the drawing surface.
extern uint32_t gSurfaceColor;

// value << shift, 0 for a shift outside 0..31.
uint32_t shifted(uint32_t value, int32_t shift);
// A colour as a screen pixel: at 16 bits each component divided by its
// channel's scale and shifted by its shift, at other depths only shifted.
uint32_t packColor(int red, int green, int blue, int bpp);

}  // namespace bitfont
