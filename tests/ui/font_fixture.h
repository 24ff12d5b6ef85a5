// A small hand-drawn bitmap font for the font and surface tests, written by
// the font maker's layout into the "art" folder of a temporary folder that
// the test runs in; glyphs are given as rows of '#' (covered), '+' (half
// covered) and '.' (empty).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/bit_font.h"
#include "ui/font_writer.h"
#include "ui/queued_font.h"

struct SHandGlyph {
  char code;
  std::vector<std::string> rows;  // cell rows, all of the glyph's width
};

// The fixture glyphs: A B C D from character 'A', cells 5 rows high.
inline const std::vector<SHandGlyph>& handGlyphs() {
  static const std::vector<SHandGlyph> glyphs = {
      {'A', {".#.", "#.#", "###", "#.#", "..."}},  // the last row empty: 4 rows high
      {'B', {"##", "#.", "##", "#.", "##"}},
      {'C', {"#", "#", ".", ".", "."}},
      {'D', {"#+", "+#", "..", "..", ".."}},
  };
  return glyphs;
}

constexpr int kHandCellHeight = 5;

inline std::vector<SFontGlyphCell> handCells(const std::vector<SHandGlyph>& glyphs) {
  std::vector<SFontGlyphCell> cells;
  for (const SHandGlyph& g : glyphs) {
    SFontGlyphCell cell;
    cell.width = int(g.rows[0].size());
    for (const std::string& row : g.rows)
      for (char c : row) cell.coverage.push_back(c == '#' ? 255 : c == '+' ? 128 : 0);
    cells.push_back(cell);
  }
  return cells;
}

// Writes the hand font as art/<name> (with its palette and opacity map) in dir.
inline SFontImage writeHandFont(const TempDir& dir, const std::string& name, bool opacityMapped, int background = 0,
                                int width = 32, int height = 8) {
  SFontLayout layout;
  layout.width = width;
  layout.height = height;
  layout.first = 'A';
  layout.background = background;
  layout.opacityMapped = opacityMapped;
  layout.cellHeight = kHandCellHeight;
  SFontImage image;
  std::string error;
  EXPECT_TRUE(layoutFont(layout, handCells(handGlyphs()), image, error)) << error;
  SFontFileOptions options;
  options.opacityMap = true;
  dir.write("art/.keep", "");
  EXPECT_TRUE(writeFontFiles(dir.file("art"), name, layout, image, options, error)) << error;
  return image;
}

// The hand glyph of a character, or null.
inline const SHandGlyph* handGlyph(char code) {
  for (const SHandGlyph& g : handGlyphs())
    if (g.code == code) return &g;
  return nullptr;
}

// A queued font that records what it is asked to draw; texts are 10 pixels
// a character wide and 18 high.
class RecordingQueue : public CQueuedFont {
 public:
  struct Drawn {
    std::string text;
    int x, y;
    uint32_t colour;
  };
  int drawText(const char* text, int x, int y, uint32_t colour, int) override {
    drawn.push_back({text, x, y, colour});
    return 0;
  }
  int getTextWidth(const char* text) override { return int(std::strlen(text)) * 10; }
  int getTextHeight(const char*) override { return 18; }
  // The first text drawn in a colour (the drop shadows are black) that is
  // `text`, or that starts with `start`; null when there is none.
  const Drawn* coloured(const std::string& text) const {
    for (const Drawn& d : drawn)
      if (d.text == text && (d.colour & 0xFFFFFF) != 0) return &d;
    return nullptr;
  }
  const Drawn* colouredStartingWith(const std::string& start) const {
    for (const Drawn& d : drawn)
      if (d.text.compare(0, start.size(), start) == 0 && (d.colour & 0xFFFFFF) != 0) return &d;
    return nullptr;
  }
  std::vector<Drawn> drawn;
};
