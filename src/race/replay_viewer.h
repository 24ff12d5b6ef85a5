// The replay viewer's panel: where the button row sits on a screen.
#pragma once

#include <cstddef>

// The buttons' side and the row's top-left corner on a width x height screen:
// 16-pixel buttons below 480 lines, else 32; the row ends 1 button short of
// the right edge and sits in the upper band of a 16:9 picture.
struct SVcrPanelLayout {
  int size = 32;
  int x0 = 0;
  int y0 = 0;
};
SVcrPanelLayout vcrPanelLayout(int width, int height);
// The truck name the viewer shows: at most 30 characters, a longer one cut
// at its first blank from the 26th character on and ended with "...".
void vcrShortTruckName(const char* name, char* out, size_t size);
