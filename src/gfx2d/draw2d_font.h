// The 2D layer's built-in proportional font: 224 glyphs for the characters
// 32 to 255, 11 rows high and at most 13 pixels wide.
#pragma once

#include <cstdint>

constexpr int kGlyphFirst = 32;       // first character with a glyph
constexpr int kGlyphCount = 224;      // characters 32 to 255
constexpr int kGlyphBytes = 145;      // width byte, then 11 rows of up to 13 bytes
constexpr int kGlyphMaxWidth = 13;
constexpr int kGlyphRows = 11;       // height of every glyph
constexpr uint8_t kGlyphInk = 255;    // palette index of the glyphs' pixels

// The glyph record of a character 32..255: one byte width w, then 11 rows of
// w palette indices each (0 is background). Null for other characters.
const uint8_t* builtInGlyph(int character);
