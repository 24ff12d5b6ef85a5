/*
 * Turns glyph drawings into the raw bitmap fonts that the screens load. Cells are rendered from an
 * open face or handed in by a caller, packed by layoutFont into bands under marker rows, and then
 * written as a bitmap, a palette and optional side files, or joined into one byte block.
 * writeScreenFonts and writeSmallMenuFont run that whole path for fixed fonts, taking sizes and
 * offsets from the same tables the screens use. The cell height must be known before the layout,
 * because it sets the distance between bands. Failures return false with a reason in error.
 */
#include "ui/font_writer.h"

#include <algorithm>
#include <cstdio>

#include "foundation/system/text_format.h"
#include "platform/platform.h"
#include "platform/system_font.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"

namespace {

// Writes a file through a temporary beside it, so a failed write leaves no half file.
bool writeFile(const std::string& path, const void* data, size_t size, std::string& error) {
  // The temporary sits in the target's own folder, so the rename stays within one file system.
  const std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + path;
    return false;
  }
  // An empty block skips fwrite, since its data pointer may be null.
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // also reports buffered data that could not be flushed.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Swaps the extension, or adds one when there is none. A dot counts only after the last slash:
// "fnto_200.RAW" gives "fnto_200.ACT", while "a.b/font" gives "a.b/font.ACT" and keeps its folder
// name whole.
std::string withExtension(const std::string& name, const char* extension) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
  return stem + extension;
}

}  // namespace

// Fills each band from left to right and starts another when a glyph would cross the right edge. A
// band is one marker row plus cellHeight rows, so with a cell height of 14 the marker rows are 0,
// 15, 30 and so on. out is reset first and may be partly filled when this returns false, so use it
// only on success.
bool layoutFont(const SFontLayout& layout, const std::vector<SFontGlyphCell>& cells, SFontImage& out,
                std::string& error) {
  out = SFontImage();
  if (layout.width < 1 || layout.height < 1 || layout.width > kMaxFontBitmapSide || layout.height > kMaxFontBitmapSide) {
    error = "bitmap size out of range";
    return false;
  }
  if (layout.background != 0 && layout.background != 255) {
    error = "the background must be colour 0 or 255";
    return false;
  }
  if (layout.first < 0 || layout.first + int(cells.size()) > 256) {
    error = "characters past 255";
    return false;
  }
  if (layout.cellHeight < 1) {
    error = "cell height below 1";
    return false;
  }
  out.width = layout.width;
  out.height = layout.height;
  // The marker has to differ from the background, or glyph edges could not be told apart. It also
  // stays above 253, the highest value a glyph pixel gets.
  out.marker = layout.background == 255 ? 254 : 255;
  out.ink = 253;
  out.pixels.assign(size_t(layout.width) * layout.height, uint8_t(layout.background));
  out.opacity.assign(size_t(layout.width) * layout.width, 0);
  for (int i = 0; i < 256; ++i) out.palette[i * 3] = out.palette[i * 3 + 1] = out.palette[i * 3 + 2] = uint8_t(i);

  const int W = layout.width;
  int markerRow = 0;
  int column = 0;
  for (const SFontGlyphCell& cell : cells) {
    const int w = std::max(cell.width, 1);
    if (w > W) {
      error = "a glyph is wider than the bitmap";
      return false;
    }
    // The gap column after a glyph is not counted here, so a glyph may end exactly on the last
    // column.
    if (column + w > W) {  // the next band
      markerRow += layout.cellHeight + 1;
      column = 0;
    }
    // This band and the marker row that closes it must fit.
    if (markerRow + layout.cellHeight + 1 >= layout.height) {
      error = formatString("the glyphs do not fit in %d x %d (%d of %d placed)", layout.width, layout.height,
                           out.glyphCount, int(cells.size()));
      return false;
    }
    // The marker run is as wide as the glyph, and the background column left after it separates it
    // from the next run. The runs thus record each glyph's width in the bitmap itself.
    std::fill_n(out.pixels.begin() + ptrdiff_t(markerRow) * W + column, w, out.marker);
    for (int r = 0; r < layout.cellHeight; ++r)
      for (int c = 0; c < w; ++c) {
        const size_t at = size_t(r) * size_t(cell.width) + size_t(c);
        // Coverage outside the cell's width or past the end of its data reads as empty, so a short
        // or zero-width cell gives blank pixels.
        const uint8_t cover = c < cell.width && at < cell.coverage.size() ? cell.coverage[at] : 0;
        if (cover == 0) continue;
        const size_t pixel = size_t(markerRow + 1 + r) * W + column + c;
        uint8_t alpha = 0;
        if (layout.opacityMapped) {
          // Scales 1..255 into 1..253, clear of both marker colours: 255 becomes 253 and 128
          // becomes 126. Coverage 1 would round down to 0, a possible background, so it is lifted
          // to 1.
          out.pixels[pixel] = uint8_t(std::max(1, cover * 253 / 255));
          alpha = cover;
        } else if (cover >= 128) {
          out.pixels[pixel] = out.ink;
          alpha = 255;
        }
        if (pixel < out.opacity.size()) out.opacity[pixel] = alpha;  // the map is W x W
      }
    column += w + 1;
    ++out.glyphCount;
  }
  // The marker row under the last band closes it.
  const int closing = markerRow + layout.cellHeight + 1;
  // One marker pixel at the left edge is enough here. The fit check in the loop has kept this row
  // inside the bitmap.
  if (!cells.empty()) out.pixels[size_t(closing) * W] = out.marker;
  return true;
}

// Works in two passes, because the shift shared by the whole font depends on the tallest raised
// glyph: first every character is rendered and measured, then the cells are filled. The cells come
// out in character order, one per code, including those the face lacks, so that an index still
// maps to first + index. The caller keeps ownership of the face.
bool cellsFromSystemFont(plat::SystemFont* font, int first, int last, std::vector<SFontGlyphCell>& cells,
                         int& cellHeight, std::string& error, const std::vector<SFontRaisedRange>& raised) {
  cells.clear();
  if (!font) {
    error = "no face";
    return false;
  }
  const int ascent = plat::systemFontAscent(font);
  const int faceHeight = ascent + plat::systemFontDescent(font);
  if (faceHeight < 1) {
    error = "the face has no height";
    return false;
  }
  struct SDrawn {
    plat::GlyphImage glyph;
    bool present = false;
    int raise = 0;  // rows the glyph stands above the others
  };
  std::vector<SDrawn> drawn;
  for (int code = first; code <= last; ++code) {
    SDrawn d;
    d.present = plat::renderSystemGlyph(font, uint32_t(code), plat::kCodePageWestern, d.glyph) && d.glyph.present;
    drawn.push_back(std::move(d));
  }
  // A raised range stands its rows above the others. Where its tallest glyph
  // has less room above it than that, every glyph moves down instead, by what
  // is missing, so that each still stands on one baseline when drawn.
  int lowered = 0;
  for (const SFontRaisedRange& range : raised) {
    // A range without rows changes nothing, which is how fonts without an offset pass through.
    if (range.rows <= 0) continue;
    int room = range.rows;
    // The range is cut to the rendered characters, so 32..126 starts at 33 when first is 33 and
    // the index stays valid.
    for (int code = std::max(first, range.first); code <= std::min(last, range.last); ++code) {
      SDrawn& d = drawn[size_t(code - first)];
      d.raise = range.rows;
      if (d.present && d.glyph.rows > 0) room = std::min(room, std::max(0, ascent - d.glyph.top));
    }
    // With an ascent of 12, a glyph top of 10 and 3 rows of raise, the room is 2 and lowered
    // becomes 1. Below, that glyph then starts at row 12 - 10 + 1 - 3 = 0 instead of being cut at
    // the top.
    lowered = std::max(lowered, range.rows - room);
  }
  cellHeight = faceHeight + lowered;
  for (const SDrawn& d : drawn) {
    SFontGlyphCell cell;
    if (!d.present) {
      cell.width = 1;
      cell.coverage.assign(size_t(cellHeight), 0);
      cells.push_back(std::move(cell));
      continue;
    }
    const plat::GlyphImage& g = d.glyph;
    const int shift = std::max(0, -g.left);  // ink left of the pen moves into the cell
    // A glyph with left -2, width 9 and advance 8 gets shift 2 and a width of max(1, 7, 9) = 9, so
    // its ink fills columns 0..8.
    cell.width = std::max({1, g.advance - 1, g.left + shift + g.width});
    cell.coverage.assign(size_t(cell.width) * cellHeight, 0);
    for (int r = 0; r < g.rows; ++r) {
      const int row = ascent - g.top + lowered - d.raise + r;
      // Ink above the ascent or below the descent is clipped, which keeps the write inside the
      // cell.
      if (row < 0 || row >= cellHeight) continue;
      for (int c = 0; c < g.width; ++c) {
        const int col = g.left + shift + c;
        if (col >= 0 && col < cell.width)
          cell.coverage[size_t(row) * cell.width + col] = g.coverage[size_t(r) * g.width + c];
      }
    }
    cells.push_back(std::move(cell));
  }
  return true;
}

// A font running from 33 to 255 is listed as 32..255; other ranges are written as they stand.
std::string fontMetricsText(const std::string& bitmapName, const SFontLayout& layout, const SFontFileOptions& options) {
  return formatString("Bitmap file\n%s\nBitmap size\n%d,%d\nCharacters\n%d,%d\nBackground colour\n%d\n"
                      "Space width\n%d\nShadow offset\n%d,%d\n",
                      bitmapName.c_str(), layout.width, layout.height, layout.first == 33 && options.last == 255 ? 32 : layout.first,
                      options.last, layout.background, options.spaceWidth, options.shadowDx, options.shadowDy);
}

// Stops at the first file that fails; files written before it stay in the folder.
bool writeFontFiles(const std::string& folder, const std::string& name, const SFontLayout& layout,
                    const SFontImage& image, const SFontFileOptions& options, std::string& error) {
  if (!writeFile(folder + "/" + name, image.pixels.data(), image.pixels.size(), error)) return false;
  if (!writeFile(folder + "/" + withExtension(name, ".ACT"), image.palette, sizeof image.palette, error)) return false;
  if (options.opacityMap &&
      !writeFile(folder + "/" + withExtension(name, ".OPA"), image.opacity.data(), image.opacity.size(), error))
    return false;
  if (options.metrics) {
    const std::string text = fontMetricsText(name, layout, options);
    if (!writeFile(folder + "/" + withExtension(name, ".FNT"), text.data(), text.size(), error)) return false;
  }
  return true;
}

std::vector<uint8_t> fontBundle(const std::string& bitmapName, const SFontLayout& layout, const SFontImage& image,
                                const SFontFileOptions& options) {
  const std::string text = fontMetricsText(bitmapName, layout, options);
  std::vector<uint8_t> out(text.begin(), text.end());
  // The zero byte ends the text, so a reader can find where the pixels begin. The opacity map is
  // not part of the bundle.
  out.push_back(0);
  out.insert(out.end(), image.pixels.begin(), image.pixels.end());
  out.insert(out.end(), image.palette, image.palette + sizeof image.palette);
  return out;
}

// A font file in the current folder needs a "./" before its name, or it is looked up as an
// installed face. The caller closes the result with closeSystemFont.
plat::SystemFont* openMakerFace(const std::string& face, int characterHeight) {
  if (face.find('/') != std::string::npos) return plat::openFontFile(face.c_str(), characterHeight);
  return plat::openSystemFont(face.c_str(), plat::kCodePageWestern, characterHeight);
}

bool writeScreenFonts(const std::string& artFolder, const std::string& face, std::string& error) {
  // Each on-screen font of initFonts with the character height its screens want.
  struct Made {
    int screenHeight;
    int characterHeight;
  };
  // Three heights cover the whole table in fonts.cpp, because the other heights there share one of
  // these three files.
  const Made fonts[] = {{200, 8}, {400, 12}, {480, 14}};
  for (const Made& m : fonts) {
    const SScreenFontChoice choice = screenFontChoice(m.screenHeight);
    plat::SystemFont* font = openMakerFace(face, m.characterHeight);
    if (!font) {
      error = "cannot open the face " + face;
      return false;
    }
    SFontLayout layout;
    layout.width = choice.width;
    layout.height = choice.height;
    layout.first = 33;
    layout.background = choice.background;
    layout.opacityMapped = choice.opacityMapped;
    std::vector<SFontGlyphCell> cells;
    SFontImage image;
    // The screens draw the characters 32..126 lower by the font's offset.
    const std::vector<SFontRaisedRange> raised = {{32, 126, choice.keepDefaults ? 0 : choice.yOffset}};
    // The order matters: cellsFromSystemFont sets layout.cellHeight, which layoutFont then reads.
    // Characters 33..255 make 223 cells, just reaching layoutFont's limit of 256.
    const bool made = cellsFromSystemFont(font, 33, 255, cells, layout.cellHeight, error, raised) &&
                      layoutFont(layout, cells, image, error);
    // Closed before the result is tested, so the face is released on both paths.
    plat::closeSystemFont(font);
    if (!made) {
      error = std::string(choice.file) + ": " + error;
      return false;
    }
    SFontFileOptions options;
    options.opacityMap = choice.opacityMapped;
    if (!writeFontFiles(artFolder, choice.file, layout, image, options, error)) return false;
  }
  return true;
}

bool writeSmallMenuFont(const std::string& artFolder, const std::string& face, std::string& error) {
  plat::SystemFont* font = openMakerFace(face, 12);
  if (!font) {
    error = "cannot open the face " + face;
    return false;
  }
  SFontLayout layout;
  layout.width = layout.height = 256;
  layout.first = 33;
  layout.background = 0;
  layout.opacityMapped = true;
  std::vector<SFontRaisedRange> raised;
  // Each offset the menus apply when drawing becomes an equal raise in the cells, so the two
  // cancel out on the baseline.
  for (const SSmallFontOffset& offset : kSmallFontOffsets) raised.push_back({offset.first, offset.last, offset.rows});
  std::vector<SFontGlyphCell> cells;
  SFontImage image;
  const bool made = cellsFromSystemFont(font, 33, 255, cells, layout.cellHeight, error, raised) &&
                    layoutFont(layout, cells, image, error);
  plat::closeSystemFont(font);
  if (!made) {
    error = std::string(kSmallFontFile) + ": " + error;
    return false;
  }
  SFontFileOptions options;
  options.opacityMap = true;
  return writeFontFiles(artFolder, kSmallFontFile, layout, image, options, error);
}
