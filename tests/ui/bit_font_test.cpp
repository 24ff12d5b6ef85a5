// Bitmap fonts: glyphs cut by their marker rows, software drawing at 8, 16
// and 32 bits into a memory frame, clipping, shadows, opacity blending,
// metrics, word wrap, the delegate and the on-screen fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/soft_frame_fixture.h"
#include "support/temp_dir.h"
#include "ui/bit_font.h"
#include "ui/font_fixture.h"
#include "ui/fonts.h"
#include "ui/queued_font.h"

namespace {

constexpr uint8_t kInk = 253;  // the ink index of the hand font (not opacity-mapped)

uint32_t pack565(int r, int g, int b) { return uint32_t((r / 8) << 11 | (g / 4) << 5 | (b / 8)); }
uint32_t pack888(int r, int g, int b) { return uint32_t(r << 16 | g << 8 | b); }

// A memory frame with the test's palette entry 7 = (10, 200, 30) and the colour tables built.
struct FontFrame : SoftFrame {
  FontFrame(int w, int h, int bpp, uint32_t fillValue = 0) : SoftFrame(w, h, bpp) {
    for (int i = 0; i < 256; ++i) gPalette[i][0] = gPalette[i][1] = gPalette[i][2] = uint8_t(i);
    gPalette[7][0] = 10, gPalette[7][1] = 200, gPalette[7][2] = 30;
    buildColorTable16();
    buildColorTable32();
    fill(fillValue);
  }
};

class BitFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeHandFont(dir, "HAND.RAW", false);
    writeHandFont(dir, "HANDOPA.RAW", true);
    inDir = std::make_unique<ScopedCurrentFolder>(dir.path());
    CMini3D::setOpacity(1.0f);
  }
  void TearDown() override { inDir.reset(); }

  // Every pixel of the glyph's cell at (x, y): drawn ones hold ink, the others fill.
  static void expectGlyph(const SoftFrame& f, char code, int x, int y, uint32_t ink, uint32_t fill,
                          const std::string& what) {
    const SHandGlyph* g = handGlyph(code);
    ASSERT_NE(g, nullptr);
    for (size_t r = 0; r < g->rows.size(); ++r)
      for (size_t c = 0; c < g->rows[r].size(); ++c) {
        const bool covered = g->rows[r][c] != '.';
        EXPECT_EQ(f.pixel(x + int(c), y + int(r)), covered ? ink : fill)
            << what << ": glyph " << code << " pixel " << c << "," << r;
      }
  }

  TempDir dir;
  std::unique_ptr<ScopedCurrentFolder> inDir;
};

// ---------------------------------------------------------------- loading

TEST_F(BitFontTest, CutsGlyphsUnderTheirMarkerRuns) {
  FontFrame f(16, 16, 32);
  CBitFont font;
  font.loadRange("hand.raw", 32, 8, 'A', 255, 0);
  EXPECT_STREQ(font.bitmapNames[0], "HAND.RAW");
  struct Case {
    char code;
    int width, height;
  };
  // Widths are the marker runs; heights run to the glyph's last non-background row.
  for (const Case& c : {Case{'A', 3, 4}, Case{'B', 2, 5}, Case{'C', 1, 2}, Case{'D', 2, 2}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(font.getCharWidth(c.code), c.width);
    EXPECT_EQ(font.charHeight[int(c.code)], c.height);
    EXPECT_NE(font.glyphPixels[int(c.code)], nullptr);
  }
  EXPECT_EQ(font.glyphPixels[int('E')], nullptr);
  EXPECT_EQ(font.getHeight(), 5);
  EXPECT_EQ(font.maxWidth, 3);
  EXPECT_EQ(font.getCharWidth(' '), 8);
  EXPECT_EQ(font.getCharWidth(300), 0);
  EXPECT_EQ(fontTableCount(), 1);
  font.unload();
  EXPECT_EQ(fontTableCount(), 0);
}

TEST_F(BitFontTest, ASingleMarkerRowGivesNoGlyphs) {
  FontFrame f(16, 16, 32);
  std::string raw(8 * 4, char(0));
  raw[0] = raw[1] = char(9);  // one marker run on the only marker row
  raw[8 + 3] = char(5);       // a pixel below it, of another colour
  dir.write("art/ONE.RAW", raw);
  dir.write("art/ONE.ACT", std::string(768, char(1)));
  CBitFont font;
  font.load("ONE.RAW", 8, 4, 0);
  for (int c = 0; c < 256; ++c) ASSERT_EQ(font.glyphPixels[c], nullptr) << c;
  EXPECT_EQ(font.getHeight(), 0);
}

TEST_F(BitFontTest, BadFontFilesAreRefusedWithTheirReason) {
  FontFrame f(16, 16, 32);
  dir.write("art/BLANK.RAW", std::string(64, char(0)));
  dir.write("art/BLANK.ACT", std::string(768, char(0)));
  dir.write("art/NOPAL.RAW", std::string(64, char(3)));
  struct Case {
    const char* file;
    int width, height, first, background;
    const char* reason;
  };
  const Case cases[] = {
      {"BLANK.RAW", 8, 8, 33, 0, "No character markers found in font file (BLANK.RAW)."},
      {"HAND.RAW", 32, 9, 33, 0, "Invalid font file size (HAND.RAW)."},
      {"MISSING.RAW", 8, 8, 33, 0, "Invalid font file size (MISSING.RAW)."},
      {"NOPAL.RAW", 8, 8, 33, 0, "CBitFont::addBitmap - File not found : NOPAL.ACT"},
      {"HAND.RAW", 0, 8, 33, 0, "Invalid font bitmap size 0 x 8 (HAND.RAW)."},
      {"HAND.RAW", 32, -8, 33, 0, "Invalid font bitmap size 32 x -8 (HAND.RAW)."},
      {"HAND.RAW", 70000, 70000, 33, 0, "Invalid font bitmap size 70000 x 70000 (HAND.RAW)."},
      {"HAND.RAW", 32, 8, 300, 0, "Invalid first character 300 (HAND.RAW)."},
      {"HAND.RAW", 32, 8, 33, 256, "Invalid background colour 256 (HAND.RAW)."},
      {"HAND.RAW", 32, 8, 253, 0, "Too many chars: fontfile HAND.RAW, chars 256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    CBitFont font;
    char error[256] = {};
    EXPECT_FALSE(font.tryLoadRange(c.file, c.width, c.height, c.first, 255, c.background, error, sizeof error));
    EXPECT_STREQ(error, c.reason);
    EXPECT_EQ(fontTableCount(), 0);
    EXPECT_EQ(font.bitmapCount, 0);
  }
}

// Only a missing palette stops the load: a short one gives the colours it holds.
TEST_F(BitFontTest, AShortPaletteFileStillLoadsTheFont) {
  FontFrame f(16, 16, 32);
  std::string raw(8 * 4, char(0));
  raw[0] = raw[1] = char(9);  // one glyph run on the first marker row
  raw[8 * 3] = char(9);       // the marker row that closes its band
  raw[8 + 0] = char(5);       // the glyph's pixel
  dir.write("art/SHORTPAL.RAW", raw);
  std::string palette(100, char(0));
  for (int i = 0; i < 100; ++i) palette[size_t(i)] = char(i + 1);
  dir.write("art/SHORTPAL.ACT", palette);
  CBitFont font;
  char error[256] = {};
  ASSERT_TRUE(font.tryLoadRange("SHORTPAL.RAW", 8, 4, 'A', 255, 0, error, sizeof error)) << error;
  EXPECT_STREQ(error, "");
  EXPECT_EQ(font.bitmapCount, 1);
  EXPECT_EQ(font.getCharWidth('A'), 2);
  EXPECT_NE(font.glyphPixels[int('A')], nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(font.palettes[0][i], uint8_t(i + 1)) << "palette byte " << i;
}

TEST_F(BitFontTest, FatalLoadsStopWithTheReason) {
  FontFrame f(16, 16, 32);
  dir.write("art/BLANK.RAW", std::string(64, char(0)));
  dir.write("art/BLANK.ACT", std::string(768, char(0)));
  EXPECT_EXIT(
      {
        CBitFont font;
        font.load("BLANK.RAW", 8, 8, 0);
      },
      ::testing::ExitedWithCode(1), "No character markers found in font file \\(BLANK.RAW\\)\\.");
  EXPECT_EXIT(
      {
        std::vector<std::unique_ptr<CBitFont>> fonts;
        for (int i = 0; i <= kMaxFonts; ++i) {
          fonts.push_back(std::make_unique<CBitFont>());
          fonts.back()->load("HAND.RAW", 32, 8, 0);
        }
      },
      ::testing::ExitedWithCode(1), "Too many fonts");
}

TEST_F(BitFontTest, MetricsFileLoadsTheFontAndItsSpacing) {
  FontFrame f(16, 16, 32);
  dir.write("art/HAND.FNT", "Bitmap file\nHAND.RAW\nBitmap size\n32,8\nCharacters\n65,255\nBackground\n0\n"
                            "Space width\n5\nShadow offset\n3,4\n");
  dir.write("art/UP.FNT", "Bitmap file\n..\\..\\HAND.RAW\nBitmap size\n32,8\nCharacters\n65,255\nBackground\n0\n"
                          "Space width\n5\nShadow offset\n3,4\n");
  dir.write("art/CUT.FNT", "Bitmap file\nHAND.RAW\nBitmap size\n32\n");
  CBitFont font;
  font.loadMetrics("hand.fnt");
  EXPECT_STREQ(font.metricsName, "HAND.FNT");
  EXPECT_EQ(font.getCharWidth('A'), 3);
  EXPECT_EQ(font.getCharWidth(' '), 5);
  EXPECT_EQ(font.shadowDx, 3);
  EXPECT_EQ(font.shadowDy, 4);
  char error[256];
  EXPECT_FALSE(font.tryLoadMetrics("UP.FNT", error, sizeof error));
  EXPECT_STREQ(error, "Invalid font bitmap name \"..\\..\\HAND.RAW\" in font metrics file (UP.FNT).");
  // A file that ends early leaves the height at 0, which the bitmap refuses.
  EXPECT_FALSE(font.tryLoadMetrics("CUT.FNT", error, sizeof error));
  EXPECT_STREQ(error, "Invalid font bitmap size 32 x 0 (HAND.RAW).");
}

// Each value line is read as its scan reads it: a line with fewer values
// leaves the rest at the empty font's defaults, text after the last value is
// ignored.
TEST_F(BitFontTest, MetricsLinesAreReadAsTheirScansReadThem) {
  FontFrame f(16, 16, 32);
  struct Case {
    const char* what;
    const char* lines[6];
    int aWidth, space, dx, dy;
  } cases[] = {
      {"every value", {"HAND.RAW", "32,8", "65,255", "0", "5", "3,4"}, 3, 5, 3, 4},
      {"text after the last value",
       {"HAND.RAW the hand", "32,8 pixels", "65,255 A to the end", "0 black", "5 px", "3,4 down right"}, 3, 5, 3,
       4},
      {"one shadow value", {"HAND.RAW", "32,8", "65,255", "0", "5", "3"}, 3, 5, 3, 1},
      {"no space width or shadow", {"HAND.RAW", "32,8", "65,255", "0", "", ""}, 3, 8, 2, 1},
      {"the first character alone", {"HAND.RAW", "32,8", "65", "0", "5", "3,4"}, 3, 5, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static const char* const kLabels[6] = {"Bitmap file",      "Bitmap size", "Characters",
                                           "Background",       "Space width", "Shadow offset"};
    std::string text;
    for (int i = 0; i < 6; ++i) text += std::string(kLabels[i]) + "\n" + c.lines[i] + "\n";
    dir.write("art/CASE.FNT", text);
    CBitFont font;
    char error[256] = {};
    ASSERT_TRUE(font.tryLoadMetrics("CASE.FNT", error, sizeof error)) << error;
    EXPECT_EQ(font.getCharWidth('A'), c.aWidth) << "the glyphs are numbered from 'A'";
    EXPECT_EQ(font.getCharWidth(' '), c.space);
    EXPECT_EQ(font.shadowDx, c.dx);
    EXPECT_EQ(font.shadowDy, c.dy);
  }
}

// ---------------------------------------------------------------- software drawing

TEST_F(BitFontTest, AStringLandsOnItsPixelsAtEveryDepthAndColourCode) {
  struct Case {
    int bpp;
    int colour;
    uint32_t ink;
  };
  const uint32_t fill = 0x11;
  CBitFont::setSurfaceColor(0x00ABCDEF);
  const Case cases[] = {
      {8, 7, 7},         {8, kFontOwnColors, kInk},  {8, kFontTrueColor, 0},  {8, kFontSurfaceColor, 0xEF},
      {16, 7, pack565(10, 200, 30)},  {16, kFontOwnColors, pack565(253, 253, 253)},
      {16, kFontTrueColor, pack565(40, 80, 120)},   {16, kFontSurfaceColor, 0xCDEF},
      {32, 7, pack888(10, 200, 30)},  {32, kFontOwnColors, pack888(253, 253, 253)},
      {32, kFontTrueColor, pack888(40, 80, 120)},   {32, kFontSurfaceColor, 0x00ABCDEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp, colour " << c.colour);
    FontFrame f(40, 12, c.bpp, fill);
    CBitFont::setTrueColor(40, 80, 120);
    CBitFont font;
    font.loadRange("HAND.RAW", 32, 8, 'A', 255, 0);
    // A at 2, B at 2 + 3 + 1, C at 6 + 2 + 1, a space, D after it.
    EXPECT_EQ(font.drawString("ABC D", 2, 3, c.colour, kFontNoShadow), 3 + 1 + 2 + 1 + 1 + 1 + 8 + 1 + 2 + 1);
    expectGlyph(f, 'A', 2, 3, c.ink, fill, "A");
    expectGlyph(f, 'B', 6, 3, c.ink, fill, "B");
    expectGlyph(f, 'C', 9, 3, c.ink, fill, "C");
    expectGlyph(f, 'D', 20, 3, c.ink, fill, "D");
    EXPECT_EQ(f.pixel(1, 3), fill);
    EXPECT_EQ(f.pixel(2, 8), fill);
  }
}

TEST_F(BitFontTest, ClipsAtTheClipWindowWholeGlyphsOrCut) {
  for (int partial = 0; partial < 2; ++partial) {
    SCOPED_TRACE(partial ? "partial clip" : "whole glyphs");
    FontFrame f(40, 12, 8, 0);
    gClipLeft = 5, gClipTop = 0, gClipRight = 12, gClipBottom = 11;
    CBitFont font;
    font.loadRange("HAND.RAW", 32, 8, 'A', 255, 0);
    font.setPartialClip(partial);
    // A at 4 crosses the left edge; B at 8 fits; A at 11 crosses the right edge.
    EXPECT_EQ(font.drawString("ABA", 4, 2, 9, kFontNoShadow), 4 + 3 + 4);
    expectGlyph(f, 'B', 8, 2, 9, 0, "B inside");
    for (int y = 0; y < 12; ++y) {
      EXPECT_EQ(f.pixel(4, y), 0u) << "left of the clip window, row " << y;
      EXPECT_EQ(f.pixel(13, y), 0u) << "right of the clip window, row " << y;
    }
    // Column 5 and 6 of the first A: its top pixel (column 1) and the right leg (column 2).
    EXPECT_EQ(f.pixel(5, 2), partial ? 9u : 0u);
    EXPECT_EQ(f.pixel(6, 3), partial ? 9u : 0u);
    EXPECT_EQ(f.pixel(11, 3), partial ? 9u : 0u);  // the last A's left leg
    EXPECT_EQ(f.pixel(12, 2), partial ? 9u : 0u);  // its top
  }
}

TEST_F(BitFontTest, NewlineReturnsToTheStartOneLineLower) {
  FontFrame f(40, 30, 32, 0);
  CBitFont font;
  font.loadRange("HAND.RAW", 32, 8, 'A', 255, 0);
  const int width = font.drawString("AB\nC", 10, 5, 7, kFontNoShadow);
  EXPECT_EQ(width, 1 + 1);  // C alone
  const uint32_t ink = pack888(10, 200, 30);
  expectGlyph(f, 'C', 10, 5 + font.getHeight() + font.lineGap, ink, 0, "C on the second line");
  expectGlyph(f, 'A', 10, 5, ink, 0, "A");
}

TEST_F(BitFontTest, ShadowGoesFirstAtTheShadowOffset) {
  FontFrame f(20, 12, 8, 0);
  CBitFont font;
  font.loadRange("HAND.RAW", 32, 8, 'A', 255, 0);
  font.drawString("C", 3, 2, 9, 4);
  // The shadow at (3 + 2, 2 + 1) in colour 4, the glyph over it in colour 9.
  EXPECT_EQ(f.pixel(3, 2), 9u);
  EXPECT_EQ(f.pixel(3, 3), 9u);
  EXPECT_EQ(f.pixel(5, 3), 4u);
  EXPECT_EQ(f.pixel(5, 4), 4u);
  EXPECT_EQ(f.pixel(4, 3), 0u);
}

// The blend of one channel: (source x a + destination x (255 - a)) >> 8.
uint32_t blend(uint32_t s, uint32_t d, uint32_t a) { return (s * a + d * (255 - a)) >> 8; }

TEST_F(BitFontTest, OpacityMappedGlyphsBlendAt16And32Bits) {
  // Full coverage is palette index 253 (red 253), half coverage (128) index 128 x 253 / 255 = 126.
  const int level = 255;
  {
    SCOPED_TRACE("16 bits");
    const int dr = 200, dg = 100, db = 48;
    FontFrame f(20, 10, 16, pack565(dr, dg, db));
    CBitFont font;
    font.loadRange("HANDOPA.RAW", 32, 8, 'A', 255, 0);
    font.setOpacityMapped();
    font.drawString("D", 2, 2, 7, kFontNoShadow);
    const auto expected = [&](int index) {
      const uint32_t a = uint32_t(index) * level / 256;
      // Channels unpacked to 8 bits as the 5-6-5 layout holds them.
      const uint32_t r = blend(10 / 8 * 8, dr / 8 * 8, a), g = blend(200 / 4 * 4, dg / 4 * 4, a),
                     b = blend(30 / 8 * 8, db / 8 * 8, a);
      return pack565(int(r), int(g), int(b));
    };
    EXPECT_EQ(f.pixel(2, 2), expected(253));
    EXPECT_EQ(f.pixel(3, 2), expected(126));
    EXPECT_EQ(f.pixel(2, 3), expected(126));
    EXPECT_EQ(f.pixel(3, 3), expected(253));
    EXPECT_EQ(f.pixel(2, 4), pack565(dr, dg, db));  // empty: left alone
  }
  {
    SCOPED_TRACE("32 bits");
    const uint32_t dest = pack888(200, 100, 50);
    FontFrame f(20, 10, 32, dest);
    CBitFont font;
    font.loadRange("HANDOPA.RAW", 32, 8, 'A', 255, 0);
    font.setOpacityMapped();
    font.drawString("D", 2, 2, 7, kFontNoShadow);
    const auto expected = [&](int index) {
      const uint32_t a = uint32_t(index) * 255 >> 8;  // the palette channel times the opacity word's 255
      return pack888(int(blend(10, 200, a)), int(blend(200, 100, a)), int(blend(30, 50, a)));
    };
    EXPECT_EQ(f.pixel(2, 2), expected(253));
    EXPECT_EQ(f.pixel(3, 2), expected(126));
    EXPECT_EQ(f.pixel(2, 4), dest);
  }
  {
    SCOPED_TRACE("8 bits: no blending");
    FontFrame f(20, 10, 8, 0);
    CBitFont font;
    font.loadRange("HANDOPA.RAW", 32, 8, 'A', 255, 0);
    font.setOpacityMapped();
    font.drawString("D", 2, 2, 7, kFontNoShadow);
    EXPECT_EQ(f.pixel(2, 2), 7u);
    EXPECT_EQ(f.pixel(3, 2), 7u);
  }
}

// ---------------------------------------------------------------- metrics

TEST_F(BitFontTest, TextWidthAndHeight) {
  FontFrame f(16, 16, 32);
  CBitFont font;
  font.loadRange("HAND.RAW", 32, 8, 'A', 255, 0);
  EXPECT_EQ(font.getTextWidth(""), 0);
  EXPECT_EQ(font.getTextWidth("B"), 2);
  EXPECT_EQ(font.getTextWidth("AB"), 3 + 1 + 2);
  EXPECT_EQ(font.getTextWidth("C\nABA"), 3 + 1 + 2 + 1 + 3);
  // Every character of a line counts, a carriage return (no glyph) too: its spacing.
  EXPECT_EQ(font.getTextWidth("A\rB"), 3 + 1 + 0 + 1 + 2);
  EXPECT_EQ(font.getTextHeight(""), 0);
  EXPECT_EQ(font.getTextHeight("C"), 2);
  EXPECT_EQ(font.getTextHeight("AB"), 5);
  EXPECT_EQ(font.getTextHeight("C\n"), 2 * font.getHeight() + font.lineGap);
  font.setCharYOffset(3, 'C', -129);
  EXPECT_EQ(font.getCharHeight('C'), 5);
  EXPECT_EQ(font.getCharYOffset('B'), 0);
}

// ---------------------------------------------------------------- word wrap

// A fixed-width font: every character 33..126 a 3 x 3 block, so a text of n
// characters (spaces made 3 wide too) is 4 n - 1 pixels wide.
class FixedFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<SFontGlyphCell> cells(94);
    for (SFontGlyphCell& c : cells) {
      c.width = 3;
      c.coverage.assign(9, 255);
    }
    SFontLayout layout;
    layout.width = 128;
    layout.height = 16;
    layout.first = 33;
    layout.cellHeight = 3;
    SFontImage image;
    SFontFileOptions options;
    std::string error;
    dir.write("art/.keep", "");
    ASSERT_TRUE(layoutFont(layout, cells, image, error)) << error;
    ASSERT_TRUE(writeFontFiles(dir.file("art"), "FIXED.RAW", layout, image, options, error)) << error;
    ScopedCurrentFolder in(dir.path());
    font.load("FIXED.RAW", 128, 16, 0);
    font.charWidth[int(' ')] = 3;
  }
  static int widthOf(int characters) { return 4 * characters - 1; }

  FontFrame frame{8, 8, 32};
  TempDir dir;
  CBitFont font;
};

TEST_F(FixedFontTest, WrapTextSplitsAParagraphAtWordEnds) {
  char lines[6][40];
  const int n = font.wrapText("the quick brown fox jumps over the lazy dog", &lines[0][0], 6, 40, widthOf(12));
  ASSERT_EQ(n, 4);
  EXPECT_STREQ(lines[0], "the quick");
  EXPECT_STREQ(lines[1], "brown fox");
  EXPECT_STREQ(lines[2], "jumps over");
  EXPECT_STREQ(lines[3], "the lazy dog");
  EXPECT_STREQ(lines[4], "");
  // Newlines end lines; white space at a line's start and after it, line ends
  // included, is passed over, so a blank line takes no line; a line that ends
  // the text empty is not counted.
  EXPECT_EQ(font.wrapText("one\n\ntwo\n", &lines[0][0], 6, 40, widthOf(12)), 2);
  EXPECT_STREQ(lines[0], "one");
  EXPECT_STREQ(lines[1], "two");
  EXPECT_STREQ(lines[2], "");
  EXPECT_EQ(font.wrapText("\n \nthree", &lines[0][0], 6, 40, widthOf(12)), 1);
  EXPECT_STREQ(lines[0], "three");
  EXPECT_EQ(font.wrapText(nullptr, &lines[0][0], 6, 40, 100), 0);
  // maxLines bounds the output.
  EXPECT_EQ(font.wrapText("a b c d e f g h", &lines[0][0], 2, 40, widthOf(1)), 2);
}

// A width narrower than one character keeps nothing on a line: every line
// given is filled, empty, and counted, since none of them ends the text.
TEST_F(FixedFontTest, WrapTextNarrowerThanOneCharacterFillsEveryLineEmpty) {
  for (int width : {0, widthOf(1) - 1}) {
    SCOPED_TRACE(width);
    char lines[4][40];
    std::memset(lines, 'x', sizeof lines);
    EXPECT_EQ(font.wrapText("ab", &lines[0][0], 4, 40, width), 4);
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(lines[i], "") << "line " << i;
  }
}

TEST_F(FixedFontTest, WrapLineResults) {
  struct Case {
    const char* text;
    int outSize, maxChars, flags;
    const char* line;
    int result, consumed;
  };
  const Case cases[] = {
      {"abcdefghijklmnop", 40, 12, kWrapKeepLongWord, "abcdefghijkl", kWrapWidth, 12},
      {"abcdefghijklmnop", 40, 12, 0, "", kWrapWidth, 0},
      {"the quick brown", 40, 12, kWrapCutAnywhere, "the quick br", kWrapWidth, 12},
      {"the quick brown", 40, 12, 0, "the quick ", kWrapWidth, 10},
      {"the quick brown", 40, 12, kWrapTrimTrailing | kWrapSkipAfter, "the quick", kWrapWidth, 10},
      {"ab\ncd", 40, 12, kWrapStopAtNewline, "ab", kWrapNewline, 3},
      {"ab\ncd", 40, 12, 0, "abcd", kWrapEnd, 5},
      {"  ab", 40, 12, kWrapSkipLeading, "ab", kWrapEnd, 4},
      {"\n\nab", 40, 12, kWrapSkipLeading | kWrapStopAtNewline, "ab", kWrapEnd, 4},
      {"ab\n\n cd", 40, 12, kWrapSkipAfter | kWrapStopAtNewline, "ab", kWrapNewline, 5},
      {"abcdef", 4, 12, kWrapKeepLongWord, "abc", kWrapFull, 3},
      {"ab cdef", 6, 12, 0, "ab ", kWrapFull, 3},
      {"", 40, 12, 0, "", kWrapEnd, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" flags " << c.flags);
    char out[40];
    std::memset(out, 'x', sizeof out);
    int consumed = -1;
    EXPECT_EQ(font.wrapLine(c.text, out, c.outSize, widthOf(c.maxChars), c.flags, &consumed), c.result);
    EXPECT_STREQ(out, c.line);
    EXPECT_EQ(consumed, c.consumed);
    for (int i = c.outSize; i < 40; ++i) ASSERT_EQ(out[i], 'x') << "written past the buffer at " << i;
  }
}

TEST_F(FixedFontTest, WrapIndentedIndentsContinuationLines) {
  char lines[4][40];
  ASSERT_EQ(font.wrapIndented("aaa bbb ccc", &lines[0][0], 4, 40, widthOf(7), 2, 0), 2);
  EXPECT_STREQ(lines[0], "aaa bbb");
  EXPECT_STREQ(lines[1], "  ccc");
}

TEST_F(FixedFontTest, FitTextToWidthEndsCutTextsInDots) {
  char out[40];
  EXPECT_EQ(fitTextToWidth("Championship", out, sizeof out, widthOf(8), &font), widthOf(8));
  EXPECT_STREQ(out, "Champ...");
  EXPECT_EQ(fitTextToWidth("Champ", out, sizeof out, widthOf(8), &font), widthOf(5));
  EXPECT_STREQ(out, "Champ");
  EXPECT_EQ(fitTextToWidth("ab", out, sizeof out, widthOf(1), &font), widthOf(1));
  EXPECT_STREQ(out, ".");
  // A buffer smaller than the text: the copy is cut, ends in dots, and
  // nothing is written past the buffer or into the caller's text.
  const std::string text = "Championship";
  std::memset(out, 'x', sizeof out);
  fitTextToWidth(text.c_str(), out, 6, 1000, &font);
  EXPECT_STREQ(out, "Ch...");
  for (int i = 6; i < 40; ++i) ASSERT_EQ(out[i], 'x') << i;
  EXPECT_EQ(text, "Championship");
}

// ---------------------------------------------------------------- the delegate

TEST_F(BitFontTest, TheDelegateDrawsEveryLineAndLeavesTheTextAlone) {
  FontFrame f(64, 64, 32);
  CBitFont font;
  font.loadRange("HAND.RAW", 32, 8, 'A', 255, 0);
  RecordingQueue* queue = new RecordingQueue;
  font.setDelegate(queue);
  font.useDelegate = 1;
  static const char kText[] = "first\nsecond line";  // read-only storage: writing it would fault
  EXPECT_EQ(font.drawString(kText, 5, 7, 7, kFontNoShadow), 0);
  ASSERT_EQ(queue->drawn.size(), 2u);
  EXPECT_EQ(queue->drawn[0].text, "first");
  EXPECT_EQ(queue->drawn[1].text, "second line");
  EXPECT_EQ(queue->drawn[0].y, 7);
  EXPECT_EQ(queue->drawn[1].y, 7 + font.getHeight() + font.lineGap);
  EXPECT_EQ(queue->count, 0);
  EXPECT_STREQ(kText, "first\nsecond line");
  EXPECT_EQ(font.getTextWidth(kText), 110);
  EXPECT_EQ(font.getTextHeight("x"), 18);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(f.pixel(x, y), 0u) << "the bitmap font drew at " << x << "," << y;
}

// ---------------------------------------------------------------- on-screen fonts

// The lowest row a character's ink reaches on the screen, from the line's top.
int lowestInkRowDrawn(const CBitFont& font, int code) {
  int lowest = -1;
  const uint8_t* pixels = font.glyphPixels[code];
  const int stride = font.bitmapWidths[font.glyphBitmap[code]];
  for (int r = 0; pixels && r < font.charHeight[code]; ++r)
    for (int c = 0; c < font.charWidth[code]; ++c)
      if (pixels[size_t(r) * size_t(stride) + size_t(c)] != font.background) lowest = r;
  return lowest < 0 ? -1 : lowest + font.charYOffset[code];
}

// Every character the screens draw, lowered by its offset as the screens
// lower it, stays inside its line: nothing reaches into the row or band under
// it, and the lowered characters stand on the baseline of the others.
TEST(ScreenFonts, DrawnWithTheirOffsetsTheCharactersKeepToTheirLine) {
  TempDir dir;
  dir.write("art/.keep", "");
  std::string error;
  ASSERT_TRUE(writeScreenFonts(dir.file("art"), "DejaVu Sans", error)) << error;
  ScopedCurrentFolder in(dir.path());
  for (int screenHeight : {200, 300, 400, 480}) {
    SCOPED_TRACE(screenHeight);
    SoftFrame f(64, 8, 32);
    gScreenHeight = screenHeight;
    initFonts();
    const CBitFont& font = *gSmallLCDFont;
    const auto lowestDrawnRow = [&font](int code) { return lowestInkRowDrawn(font, code); };
    for (int code = 33; code <= 255; ++code) {
      if (!font.glyphPixels[code]) continue;
      SCOPED_TRACE(code);
      EXPECT_LT(lowestDrawnRow(code), font.getHeight());
    }
    // (At 300 rows the 200-row font is drawn with no offsets: its letters stand higher.)
    if (font.charYOffset[int('H')] > 0) {
      EXPECT_EQ(lowestDrawnRow('H'), lowestDrawnRow(0xCA)) << "H and E circumflex share the baseline";
    }
    freeFonts();
  }
}

// The menus' small font as the sample install writes it, drawn with the
// front end's offsets: every character keeps to its line, and the lowered
// letters share the baseline of the others.
TEST(SmallMenuFont, DrawnWithTheFrontEndsOffsetsTheCharactersKeepToTheirLine) {
  TempDir dir;
  dir.write("art/.keep", "");
  std::string error;
  ASSERT_TRUE(writeSmallMenuFont(dir.file("art"), "DejaVu Sans", error)) << error;
  ScopedCurrentFolder in(dir.path());
  SoftFrame f(64, 8, 32);
  CBitFont font;
  font.load("ui_small.raw", 256, 256, 0);
  // The front end's offsets: 32..126 three rows lower, 233..255 two.
  font.setCharYOffset(3, 32, 126);
  font.setCharYOffset(2, 233, 255);
  const auto lowestDrawnRow = [&font](int code) { return lowestInkRowDrawn(font, code); };
  int below = 0;
  for (int code = 33; code <= 255; ++code)
    if (font.glyphPixels[code] && lowestDrawnRow(code) >= font.getHeight()) ++below;
  EXPECT_EQ(below, 0) << "characters drawn below their line";
  EXPECT_EQ(lowestDrawnRow('H'), lowestDrawnRow(0xC0)) << "H and A grave share the baseline";
  EXPECT_EQ(lowestDrawnRow('a'), lowestDrawnRow(0xE0)) << "a and a grave share the baseline";
}

TEST(ScreenFonts, EveryScreenHeightHasAFont) {
  TempDir dir;
  dir.write("art/.keep", "");
  std::string error;
  ASSERT_TRUE(writeScreenFonts(dir.file("art"), "DejaVu Sans", error)) << error;
  ScopedCurrentFolder in(dir.path());
  struct Case {
    int height;
    const char* file;
    int space, shadowDx, shadowDy, yOffset, opacityMapped;
  };
  // From 384 rows up the font is opacity-mapped, the 400-row font too; the
  // maker writes the opacity map of each such font beside its bitmap.
  EXPECT_TRUE(std::filesystem::exists(dir.file("art/fnto_400.OPA")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("art/dunecrestfont.OPA")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("art/fnto_200.OPA")));
  const Case cases[] = {
      {200, "FNTO_200.RAW", 4, 1, 1, 3, 0},       {240, "FNTO_200.RAW", 4, 1, 1, 3, 0},
      {300, "FNTO_200.RAW", 8, 2, 1, 0, 0},       {400, "FNTO_400.RAW", 4, 1, 1, 6, 1},
      {384, "DUNECRESTFONT.RAW", 6, 2, 1, 3, 1},  {480, "DUNECRESTFONT.RAW", 6, 2, 1, 3, 1},
      {1440, "DUNECRESTFONT.RAW", 6, 2, 1, 3, 1}, {600, "DUNECRESTFONT.RAW", 6, 2, 1, 3, 1},
      {768, "DUNECRESTFONT.RAW", 6, 2, 1, 3, 1},  {864, "DUNECRESTFONT.RAW", 6, 2, 1, 3, 1},
      {960, "DUNECRESTFONT.RAW", 6, 2, 1, 3, 1},  {1200, "DUNECRESTFONT.RAW", 6, 2, 1, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    SoftFrame f(64, 8, 32);
    gScreenHeight = c.height;
    initFonts();
    ASSERT_NE(gSmallLCDFont, nullptr);
    for (CBitFont* role : {gOSFont, gOSFont2, gOSFont3, gOSFont4, gEdFont}) EXPECT_EQ(role, gSmallLCDFont);
    EXPECT_STREQ(gSmallLCDFont->bitmapNames[0], c.file);
    EXPECT_EQ(gSmallLCDFont->getCharWidth(' '), c.space);
    EXPECT_EQ(gSmallLCDFont->shadowDx, c.shadowDx);
    EXPECT_EQ(gSmallLCDFont->shadowDy, c.shadowDy);
    EXPECT_EQ(gSmallLCDFont->getCharYOffset('A'), c.yOffset);
    EXPECT_EQ(gSmallLCDFont->getCharYOffset(127), 0);
    EXPECT_EQ(gSmallLCDFont->opacityMapped, c.opacityMapped);
    EXPECT_EQ(gSmallLCDFont->getCharWidth(255) > 0, true) << "the font holds the characters up to 255";
    EXPECT_EQ(gMediumOSFont, nullptr);
    EXPECT_EQ(fontTableCount(), 1);
    freeFonts();
    EXPECT_EQ(gSmallLCDFont, nullptr);
    EXPECT_EQ(gOSFont, nullptr);
    EXPECT_EQ(gEdFont, nullptr);
    EXPECT_EQ(fontTableCount(), 0);
  }
}

// A screen height the table does not list, between two listed ones, below
// the first or above the last, has no font: the start stops and says which.
TEST(ScreenFonts, AnUnlistedScreenHeightIsFatal) {
  TempDir dir;
  dir.write("art/.keep", "");
  std::string error;
  ASSERT_TRUE(writeScreenFonts(dir.file("art"), "DejaVu Sans", error)) << error;
  ScopedCurrentFolder in(dir.path());
  for (int height : {0, 100, 199, 250, 350, 390, 420, 720, 1080, 1441, 2160}) {
    SCOPED_TRACE(height);
    EXPECT_EXIT(
        {
          SoftFrame f(64, 8, 32);
          gScreenHeight = height;
          initFonts();
        },
        ::testing::ExitedWithCode(1), "Invalid screen resolution! \\(PIXY = " + std::to_string(height) + "\\)");
  }
}

TEST(ScreenFonts, ADoubleByteLanguageDrawsThroughTheSystemFont) {
  TempDir dir;
  dir.write("art/.keep", "");
  std::string error;
  ASSERT_TRUE(writeScreenFonts(dir.file("art"), "DejaVu Sans", error)) << error;
  ScopedCurrentFolder in(dir.path());
  SoftFrame f(64, 8, 32);
  gScreenHeight = 480;
  gMessageFileDoubleByte = 1;
  initFonts();
  gMessageFileDoubleByte = 0;
  ASSERT_NE(gMediumOSFont, nullptr);
  EXPECT_EQ(gSmallLCDFont->delegate, gMediumOSFont);
  EXPECT_EQ(gSmallLCDFont->useDelegate, 1);
  EXPECT_TRUE(gMediumOSFont->isOpen());
  EXPECT_GT(gSmallLCDFont->getTextWidth("Hello"), 0);
  freeFonts();
  EXPECT_EQ(gMediumOSFont, nullptr);
}

}  // namespace
