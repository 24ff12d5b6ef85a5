// The in-race display's overlay (gauges, arrows, rectangles).
#pragma once

class COverlay {
 public:
  // Loads the overlay models and reserves the vertex blocks / frees them.
  void init();
  void kill();

 private:
  void* mVertices = nullptr;
};
extern COverlay gOverlay;
