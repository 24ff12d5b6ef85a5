// The in-race display's overlay (gauges, arrows, rectangles).
#pragma once

#include <cstdint>

class COverlay {
 public:
  // Loads the overlay models and reserves the vertex blocks / frees them.
  void init();
  void kill();
  // Fills x1..x2, y1..y2 with a 0xAARRGGBB colour at the depth (0 or less: the next 2D depth).
  void drawRect(int x1, int y1, int x2, int y2, uint32_t colour, float depth);

 private:
  void* mVertices = nullptr;
};
extern COverlay gOverlay;
