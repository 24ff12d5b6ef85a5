// The system's fonts: outline faces found by name among the installed font
// packages, drawn into memory bitmaps of the caller's. This stands where the
// Windows font and text calls would: a face opened at a character height,
// the extent of a text, a text drawn in one colour into a bitmap, and single
// glyphs with their coverage for the font maker.
//
// Texts are byte strings in a code page (1252 Western, 932 Japanese
// Shift-JIS); they are decoded to characters here. A byte sequence the code
// page does not know is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr int kCodePageWestern = 1252;
constexpr int kCodePageJapanese = 932;

struct SystemFont;  // an open face at one size

// Opens the installed face that best matches the name (given in the code
// page) at a character height in pixels (the em height, not the cell height).
// A name that matches nothing installed gets the system's default face. Null
// when no face can be opened at all or the height is not 1..1024.
SystemFont* openSystemFont(const char* faceName, int codePage, int characterHeight);
// Opens a font file (a host path) at a character height; null on failure.
SystemFont* openFontFile(const char* hostPath, int characterHeight);
void closeSystemFont(SystemFont* font);
// Host path of the file the face came from.
std::string systemFontFile(const SystemFont* font);

// Rows above and below the baseline of the face's cell at its size.
int systemFontAscent(const SystemFont* font);
int systemFontDescent(const SystemFont* font);

// Width (the sum of the characters' advances) and height (the cell's) of a
// text; false when the font is null.
bool systemTextExtent(SystemFont* font, const char* text, int codePage, int& width, int& height);

// A top-down memory bitmap at 8, 16 or 32 bits per pixel.
struct PixelBitmap {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
  int depth = 0;   // bits per pixel
};
// Draws the text with its cell's top-left at (x, y): every pixel a glyph
// covers by half or more becomes ink; the others are left as they are.
// Pixels outside the bitmap are dropped. False when nothing could be drawn
// (no font, no bitmap or an unsupported depth).
bool drawSystemText(SystemFont* font, const char* text, int codePage, const PixelBitmap& target, int x, int y,
                    uint32_t ink);

// One character's outline rendered with grey levels.
struct GlyphImage {
  int width = 0;    // columns of coverage
  int rows = 0;     // rows of coverage
  int left = 0;     // columns from the pen position to the first column
  int top = 0;      // rows from the first row down to the baseline
  int advance = 0;  // pen advance in whole pixels
  bool present = false;             // the face has the character
  std::vector<uint8_t> coverage;    // width x rows, 0 (empty) .. 255 (covered)
};
// Renders the character of a code in the code page (a single byte, 0..255,
// for single-byte code pages) or, with codePage 0, a Unicode code point.
// False when the font is null or the character cannot be rendered.
bool renderSystemGlyph(SystemFont* font, uint32_t code, int codePage, GlyphImage& out);

// The characters of a text in a code page as Unicode code points.
std::u32string decodeCodePage(const char* text, int codePage);

}  // namespace plat
