// The font maker's half in the library: bitmap fonts in the game's format
// (the raw bitmap with its marker rows, the palette, the opacity map and the
// metrics file, see bit_font.h) laid out from glyph cells, which come from
// one of the system's outline faces or from a caller's own drawings. Used by
// tools/make_font, the sample-install maker and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
struct SystemFont;
}

// One character's cell: width columns by the font's cell height, coverage 0
// (empty) .. 255 (covered) row by row.
struct SFontGlyphCell {
  int width = 1;
  std::vector<uint8_t> coverage;  // width x cellHeight
};

struct SFontLayout {
  int width = 256;           // bitmap columns
  int height = 256;          // bitmap rows
  int first = 33;            // character of the first cell
  int background = 0;        // 0 or 255
  bool opacityMapped = false;  // pixels carry coverage levels (else one ink colour at half coverage or more)
  int cellHeight = 0;        // rows of every band
};

// A laid-out font: the bitmap, its palette and its opacity map.
struct SFontImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;   // width x height palette indices
  uint8_t palette[768] = {};     // grey ramp: entry i is (i, i, i); its red is a pixel's opacity
  std::vector<uint8_t> opacity;  // width x width opacities (rows past the bitmap 0)
  int glyphCount = 0;            // cells placed
  uint8_t marker = 255;          // marker colour
  uint8_t ink = 253;             // the ink of a font that is not opacity-mapped
};

// Lays the cells (for the characters first, first + 1, ...) into bands under
// marker rows. False with the reason when the layout is invalid or the cells
// do not fit.
bool layoutFont(const SFontLayout& layout, const std::vector<SFontGlyphCell>& cells, SFontImage& out,
                std::string& error);

// Characters that the screens draw `rows` rows lower than the others (the
// font's character offset, CBitFont::setCharYOffset): their drawings stand
// that much higher in their cells, as in the game's own fonts.
struct SFontRaisedRange {
  int first = 0, last = -1;
  int rows = 0;
};

// The cells of the characters first..last (code page 1252) from an open
// face; the cell height is the face's ascent plus descent, each glyph sits on
// the baseline, and each cell is the glyph's advance less one column (the
// font's character spacing) or as wide as its ink. Characters the face
// lacks get an empty cell one column wide. A raised character's glyph sits
// its rows higher, so that drawn with its offset it stands on the baseline of
// the others; where the room above its tallest glyph is less than that, every
// glyph moves down by what is missing (the cells grow), so that no glyph
// drawn with its offset reaches below the lowest ink of the font's line.
bool cellsFromSystemFont(plat::SystemFont* font, int first, int last, std::vector<SFontGlyphCell>& cells,
                         int& cellHeight, std::string& error, const std::vector<SFontRaisedRange>& raised = {});

// What writeFontFiles writes beside the bitmap.
struct SFontFileOptions {
  bool opacityMap = false;  // NAME.OPA
  bool metrics = false;     // NAME.FNT, the metrics file
  int last = 255;           // last character (metrics)
  int spaceWidth = 8;       // (metrics)
  int shadowDx = 2, shadowDy = 1;  // (metrics)
};

// Writes the bitmap as folder/name (a host folder), the palette with ".ACT"
// and the options' files; false with the reason on failure.
bool writeFontFiles(const std::string& folder, const std::string& name, const SFontLayout& layout,
                    const SFontImage& image, const SFontFileOptions& options, std::string& error);

// The metrics file text of a font.
std::string fontMetricsText(const std::string& bitmapName, const SFontLayout& layout, const SFontFileOptions& options);

// The single-file form the font reader's fuzz target takes: the metrics text,
// a zero byte, the bitmap, then the 768-byte palette.
std::vector<uint8_t> fontBundle(const std::string& bitmapName, const SFontLayout& layout, const SFontImage& image,
                                const SFontFileOptions& options);

// Opens a face for the font maker: a font file when the text holds a '/',
// else an installed face by name; null when none can be opened.
plat::SystemFont* openMakerFace(const std::string& face, int characterHeight);

// The game's on-screen fonts, made from one face into a folder (a host path,
// the game's "art"): the small, medium and large font files that initFonts
// loads, with their palettes and the large font's opacity map. False with
// the reason on failure.
bool writeScreenFonts(const std::string& artFolder, const std::string& face, std::string& error);

// The menus' small font (kSmallFontFile, 12 pixels high, opacity mapped) from
// one face into a folder, its lowered characters standing higher in their
// cells (kSmallFontOffsets). False with the reason on failure.
bool writeSmallMenuFont(const std::string& artFolder, const std::string& face, std::string& error);
