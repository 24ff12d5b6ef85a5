// Filled screen rectangles of the overlay: the menus' panels and the in-race
// display's boxes.
#pragma once

#include <cstdint>

// Fills x1..x2, y1..y2 (overlay pixels; the corners are the vertices) with a
// 0xAARRGGBB colour as four pre-transformed vertices at the given depth (0 or
// less: the next 2D depth), with the plain white texture and without depth
// test; blended when the alpha is below 255.
void drawOverlayRect(int x1, int y1, int x2, int y2, uint32_t colour, float depth);
