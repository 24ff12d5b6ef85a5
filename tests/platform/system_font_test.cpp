// System fonts: faces found by name, texts decoded from their code page,
// measured and drawn into memory bitmaps within their bounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/system_font.h"

namespace {

// A unique_ptr calls its deleter only for a pointer that is not null, so a refused open never
// reaches closeSystemFont.
struct FontCloser {
  void operator()(plat::SystemFont* f) const { plat::closeSystemFont(f); }
};
using FontPtr = std::unique_ptr<plat::SystemFont, FontCloser>;

TEST(SystemFont, DecodesTheCodePages) {
  struct Case {
    const char* text;
    int codePage;
    std::u32string expected;
  };
  // A hex escape takes every hex digit that follows, so the literals are split before "A" and "B";
  // joined, \xA0A would be one oversized character. The bytes 83 51 check that a second byte in
  // the ASCII range, here a plain Q, is taken together with its lead byte.
  const Case cases[] = {
      {"Ab", plat::kCodePageWestern, U"Ab"},
      {"\x80\xE9", plat::kCodePageWestern, U"\u20AC\u00E9"},
      {"\x82\xA0" "A", plat::kCodePageJapanese, U"\u3042A"},
      {"\x83\x51", plat::kCodePageJapanese, U"\u30B2"},
      {"A\xFF" "B", plat::kCodePageJapanese, U"AB"},  // not a character of the code page: skipped
      {"A\x82", plat::kCodePageJapanese, U"A"},       // a lead byte without its second byte
      {"", plat::kCodePageJapanese, U""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plat::decodeCodePage(c.text, c.codePage), c.expected);
  }
  EXPECT_EQ(plat::decodeCodePage(nullptr, plat::kCodePageWestern), U"");
}

TEST(SystemFont, OpensFacesByNameOrFileAndRefusesBadOnes) {
  FontPtr named(plat::openSystemFont("DejaVu Sans", plat::kCodePageWestern, 16));
  ASSERT_TRUE(named);
  // A pointer alone would not prove the match, because a face that is not found also gives a font;
  // the file's name does.
  EXPECT_NE(plat::systemFontFile(named.get()).find("DejaVuSans"), std::string::npos);
  // A face the system lacks still gives a font (the system's default face).
  FontPtr fallback(plat::openSystemFont("\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E",
                                        plat::kCodePageJapanese, 18));
  EXPECT_TRUE(fallback);
  // Reusing the path just found keeps the test independent of where the system installs its fonts.
  FontPtr file(plat::openFontFile(plat::systemFontFile(named.get()).c_str(), 10));
  EXPECT_TRUE(file);
  EXPECT_FALSE(FontPtr(plat::openFontFile("/no/such/font.ttf", 10)));
  // The face opened at 16 above, so only the heights 0 and 5000 can be the reason for these
  // refusals.
  EXPECT_FALSE(FontPtr(plat::openSystemFont("DejaVu Sans", plat::kCodePageWestern, 0)));
  EXPECT_FALSE(FontPtr(plat::openSystemFont("DejaVu Sans", plat::kCodePageWestern, 5000)));
  EXPECT_GT(plat::systemFontAscent(named.get()), 10);
  EXPECT_GT(plat::systemFontDescent(named.get()), 0);
}

TEST(SystemFont, MeasuresAndDrawsInsideTheBitmap) {
  FontPtr font(plat::openSystemFont("DejaVu Sans", plat::kCodePageWestern, 16));
  ASSERT_TRUE(font);
  int w = 0, h = 0;
  ASSERT_TRUE(plat::systemTextExtent(font.get(), "Hello", plat::kCodePageWestern, w, h));
  EXPECT_GT(w, 30);
  EXPECT_EQ(h, plat::systemFontAscent(font.get()) + plat::systemFontDescent(font.get()));
  int w2 = 0;
  plat::systemTextExtent(font.get(), "HelloHello", plat::kCodePageWestern, w2, h);
  // Exactly double: an adjustment between the "o" and the second "H", or rounding that depends on
  // the text's length, would fail here.
  EXPECT_EQ(w2, 2 * w);
  for (int depth : {8, 16, 32}) {
    SCOPED_TRACE(depth);
    // A bitmap with a guard band around it: drawing past its edges writes nothing there.
    const int bytes = depth / 8, width = 24, height = 12, stride = width * bytes;
    // Two rows more than the bitmap, one on each side. At 8 bits the stride is 24, so the guards
    // are bytes 0 to 23 and 312 to 335, with the pixels between them.
    std::vector<uint8_t> memory(size_t(stride) * (height + 2), 0xAA);
    plat::PixelBitmap target;
    target.bits = memory.data() + stride;
    target.width = width;
    target.height = height;
    target.stride = stride;
    target.depth = depth;
    std::fill(target.bits, target.bits + size_t(stride) * height, 0);
    // The text starts 3 pixels left of the bitmap and 2 above it, so its start has to be clipped.
    ASSERT_TRUE(plat::drawSystemText(font.get(), "WWWW", plat::kCodePageWestern, target, -3, -2, 0x01));
    int inked = 0;
    // This counts bytes, not pixels. The colour 0x01 has a single byte of 1 at every depth, so
    // each inked pixel still counts once.
    for (int i = 0; i < stride * height; ++i) inked += target.bits[i] == 0x01;
    EXPECT_GT(inked, 10);
    for (int i = 0; i < stride; ++i) {
      ASSERT_EQ(memory[size_t(i)], 0xAA) << "above the bitmap";
      ASSERT_EQ(memory[size_t(stride) * (height + 1) + i], 0xAA) << "below the bitmap";
    }
  }
  plat::PixelBitmap bad;
  EXPECT_FALSE(plat::drawSystemText(font.get(), "A", plat::kCodePageWestern, bad, 0, 0, 1));
  EXPECT_FALSE(plat::systemTextExtent(nullptr, "A", plat::kCodePageWestern, w, h));
}

TEST(SystemFont, RendersGlyphsWithGreyLevels) {
  FontPtr font(plat::openSystemFont("DejaVu Sans", plat::kCodePageWestern, 16));
  plat::GlyphImage g;
  ASSERT_TRUE(plat::renderSystemGlyph(font.get(), 'O', plat::kCodePageWestern, g));
  EXPECT_TRUE(g.present);
  EXPECT_GT(g.width, 5);
  EXPECT_GT(g.rows, 5);
  EXPECT_EQ(g.coverage.size(), size_t(g.width) * g.rows);
  bool grey = false, full = false;
  // Both kinds are needed: values from 1 to 254 show smoothed edges, and 255 shows that solid
  // strokes reach full coverage.
  for (uint8_t c : g.coverage) grey |= c > 0 && c < 255, full |= c == 255;
  EXPECT_TRUE(grey && full);
  ASSERT_TRUE(plat::renderSystemGlyph(font.get(), 0x80, plat::kCodePageWestern, g));  // the euro sign
  EXPECT_TRUE(g.present);
  EXPECT_FALSE(plat::renderSystemGlyph(font.get(), 0x81, plat::kCodePageWestern, g));  // no character
  // A Western code is one byte, so 300 must be refused and not cut to 300 - 256 = 44, which is a
  // comma.
  EXPECT_FALSE(plat::renderSystemGlyph(font.get(), 300, plat::kCodePageWestern, g));
}

}  // namespace
