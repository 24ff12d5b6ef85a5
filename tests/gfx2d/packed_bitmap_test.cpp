/*
 * Checks how palette pictures are packed into spans of opaque pixels, stored as PBM and PBG data,
 * and drawn at 8, 16 and 32 bits. Byte vectors built by hand are the reference: pictures go in
 * through load, a stream or a file and come out through getPixel, write or a software frame. The
 * set tests wrap the same PBM helpers into PBGs. A refused stream read returns false with a text,
 * while a refused read by file name ends the program and so runs in a death-test child. The colour
 * tables, the palette and the viewport are globals that these tests change.
 */
#include "gfx2d/packed_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "gfx2d/art_folder_fixture.h"
#include "gfx2d/draw2d.h"
#include "render/soft_frame_fixture.h"
#include "render/texture_cache.h"

namespace {

// The 4 x 2 picture whose rows are (5, 0, 0, 7) and (0, 0, 0, 0).
const uint8_t kExamplePixels[8] = {5, 0, 0, 7, 0, 0, 0, 0};

// Its PBM with transparent index 0: two spans in row 0, none in row 1.
std::vector<uint8_t> examplePBM() {
  // The header is the 4-byte tag and nine little-endian words: width, height, left, top, right,
  // bottom, then one offset per row and a closing one. Row 0 runs from 0 to 16 and row 1 from 16
  // to 16, so it is empty. The span data starts at byte 4 + 9 * 4 = 40.
  std::vector<uint8_t> out = {'P', 'B', 'M', 0x1A};
  appendWords(out, {4, 2, 0, 0, 3, 1, 0, 16, 16});
  // A span is a 16-bit x, a 16-bit pixel count and the pixels, padded with zeros to a multiple of
  // four bytes: here x 0 with one 5, and x 3 with one 7.
  const uint8_t spans[16] = {0, 0, 1, 0, 5, 0, 0, 0, 3, 0, 1, 0, 7, 0, 0, 0};
  out.insert(out.end(), spans, spans + 16);
  return out;
}

// A one-row PBM of width w whose single span is n pixels of value from x.
std::vector<uint8_t> spanPBM(int width, int x, int n, uint8_t value) {
  std::vector<uint8_t> out = {'P', 'B', 'M', 0x1A};
  // The padding counts in the row's length: 3 pixels take 4 + 4 = 8 bytes, and 4 pixels take the
  // same 8.
  const int bytes = 4 + ((n + 3) & ~3);
  appendWords(out, {width, 1, 0, 0, width - 1, 0, 0, bytes});
  out.push_back(uint8_t(x)), out.push_back(uint8_t(x >> 8)), out.push_back(uint8_t(n)), out.push_back(uint8_t(n >> 8));
  for (int i = 0; i < bytes - 4; ++i) out.push_back(i < n ? value : 0);
  return out;
}

std::vector<uint8_t> written(const CPackedBitmap& bitmap) {
  COutStreamMemory out;
  EXPECT_TRUE(bitmap.write(out));
  // The bytes are copied because the stream that holds them is local.
  return std::vector<uint8_t>(out.data(), out.data() + out.size());
}

bool readFrom(CPackedBitmap& bitmap, const std::vector<uint8_t>& bytes, bool spans, SBitmapError& error) {
  CInStreamMemory in;
  in.open(bytes.data(), int32_t(bytes.size()));
  // With spans false the pixels are skipped and the rest is read; a refusal returns false and
  // leaves its reason in error.
  return bitmap.read(in, spans, error);
}

TEST(PackedBitmap, TheExamplePacksIntoTwoSpansAndA56BytePBM) {
  CPackedBitmap bitmap;
  bitmap.load(kExamplePixels, 4, 2, 0, 4);
  EXPECT_EQ(bitmap.rowOffsets(), (std::vector<uint32_t>{0, 16, 16}));
  const std::vector<uint8_t> file = written(bitmap);
  EXPECT_EQ(file.size(), 56u);
  EXPECT_EQ(file, examplePBM());
  // One offset for each of the two rows, the closing offset and 16 bytes of spans: 28 in total.
  EXPECT_EQ(bitmap.memorySize(), 4 * 2 + 4 + 16);
  EXPECT_EQ(bitmap.getPixel(0, 0), 5);
  EXPECT_EQ(bitmap.getPixel(3, 0), 7);
  // Transparent pixels and positions outside the picture give the same -1, so the value alone
  // doesn't tell them apart.
  for (auto [x, row] : {std::pair{1, 0}, {2, 0}, {0, 1}, {0, 2}, {0, -1}, {4, 0}})
    EXPECT_EQ(bitmap.getPixel(x, row), -1) << x << "," << row;
}

TEST(PackedBitmap, APBMReadsWritesAndDrawsTheSameBytes) {
  ArtFolder art;
  art.write("gauge.pbm", examplePBM());
  CPackedBitmap bitmap;
  bitmap.readPBM("gauge.pbm", 0);
  EXPECT_STREQ(bitmap.getName(), "gauge.pbm");
  EXPECT_EQ(written(bitmap), examplePBM());
  bitmap.writePBM(art.path("copy.pbm").c_str());
  const std::string copy = art.read("copy.pbm");
  EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end()), examplePBM());

  SoftFrame frame(6, 3, 8);
  frame.fill(9);
  // The picture's corner lands on (1, 1), so the 5 from column 0 shows at x 1 and the 7 from
  // column 3 at x 4. The 9s between them show that transparent pixels leave the target alone.
  bitmap.draw(1, 1);
  const std::vector<uint32_t> want = {9, 9, 9, 9, 9, 9,  //
                                      9, 5, 9, 9, 7, 9,  //
                                      9, 9, 9, 9, 9, 9};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(frame.pixel(x, y), want[size_t(y * 6 + x)]) << x << "," << y;
}

TEST(PackedBitmap, DrawingGoesThroughTheColoursOfTheScreenDepth) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CPackedBitmap bitmap;
  bitmap.load(kExamplePixels, 4, 2, 0, 4);
  // The spans keep palette indices, so these colours take effect although the picture was packed
  // before they were set.
  gTextureColors32[5] = 0x00AA0000, gTextureColors32[7] = 0x000000BB;
  gTextureColors16[5] = 0xF800, gTextureColors16[7] = 0x001F;
  {
    SoftFrame frame(4, 1, 32);
    frame.fill(1);
    bitmap.draw(0, 0);
    EXPECT_EQ(frame.pixel(0, 0), 0x00AA0000u);
    EXPECT_EQ(frame.pixel(1, 0), 1u);
    EXPECT_EQ(frame.pixel(3, 0), 0x000000BBu);
  }
  {
    SoftFrame frame(4, 1, 16);
    frame.fill(1);
    bitmap.draw(0, 0);
    EXPECT_EQ(frame.pixel(0, 0), 0xF800u);
    EXPECT_EQ(frame.pixel(3, 0), 0x001Fu);
  }
  uint32_t buffer[8];
  std::fill(buffer, buffer + 8, 1u);
  // Copies straight to memory, with 16 bytes to a row: 4 pixels of 4 bytes. The transparent pixels
  // and the whole second row keep their 1s, as no span covers them.
  bitmap.copyNoClip(buffer, 16, 32);
  EXPECT_EQ(std::vector<uint32_t>(buffer, buffer + 8), (std::vector<uint32_t>{0x00AA0000, 1, 1, 0xBB, 1, 1, 1, 1}));
  EXPECT_EXIT(bitmap.copyNoClip(buffer, 16, 24), ::testing::ExitedWithCode(1),
              "CPackedBitmap::copyNoClip - invalid destBitsPerPixel: 24");
}

TEST(PackedBitmap, ClippedDrawingKeepsOffTheWindowsLastColumnAndRow) {
  std::vector<uint8_t> solid(5 * 5, 3);
  CPackedBitmap bitmap;
  bitmap.load(solid.data(), 5, 5, 0, 5);
  SoftFrame frame(8, 8, 8);
  frame.fill(0);
  // The far edge is exclusive for clipped drawing: a window from 1 to 4 lets columns and rows 1 to
  // 3 through, and the loop below checks that column 4 and row 4 stay 0.
  setViewport(1, 1, 4, 4);
  bitmap.drawClipped(-1, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(frame.pixel(x, y), x >= 1 && x <= 3 && y >= 1 && y <= 3 ? 3u : 0u);

  // A part: columns 1 .. 2 and row 3 of the picture, at (2, 2).
  SoftFrame part(8, 8, 8);
  part.fill(0);
  std::vector<uint8_t> ramp(5 * 5);
  // Values run from 1 to 25, so no pixel has the transparent index 0 and a value tells its
  // position: row 3, column 1 holds 3 * 5 + 1 + 1 = 17.
  for (int i = 0; i < 25; ++i) ramp[size_t(i)] = uint8_t(i + 1);
  bitmap.load(ramp.data(), 5, 5, 0, 5);
  bitmap.drawPart(2, 2, 1, 3, 2, 1);
  EXPECT_EQ(part.pixel(2, 2), 17u);
  EXPECT_EQ(part.pixel(3, 2), 18u);
  // Counting the nonzero pixels catches stray ones that the two checks above would miss.
  int drawn = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) drawn += part.pixel(x, y) != 0;
  EXPECT_EQ(drawn, 2);
}

TEST(PackedBitmap, UnclippedDrawingStaysOnTheTarget) {
  std::vector<uint8_t> solid(4 * 4, 2);
  CPackedBitmap bitmap;
  bitmap.load(solid.data(), 4, 4, 0, 4);
  SoftFrame frame(3, 3, 32);
  frame.fill(0);
  // At (-2, 1) the 4 x 4 picture covers columns -2 to 1 and rows 1 to 4, of which columns 0 to 1
  // and rows 1 to 2 are on the target. At (2, -3) a single pixel is left, (2, 0).
  bitmap.draw(-2, 1);
  bitmap.draw(2, -3);
  EXPECT_EQ(frame.pixel(1, 2), gTextureColors32[2]);
  EXPECT_EQ(frame.pixel(2, 0), gTextureColors32[2]);
}

// Shapes the format allows that no packer writes: bytes ahead of the first
// row, spans of no pixels, spans that overlap. Each reads and answers queries.
TEST(PackedBitmap, UnusualButHarmlessPBMsRead) {
  // Marks a column whose answer is not checked. It can't be mistaken for -1 or for an index from 0
  // to 255.
  constexpr int kEither = -99;
  // One row, 4 wide: the table's words (offsets) and the span data.
  auto pbm = [](std::initializer_list<int64_t> offsets, std::vector<uint8_t> spans) {
    std::vector<uint8_t> out = {'P', 'B', 'M', 0x1A};
    appendWords(out, {4, 1, 0, 0, 3, 0});
    appendWords(out, offsets);
    out.insert(out.end(), spans.begin(), spans.end());
    return out;
  };
  // A first offset of 4 skips the 0xEE bytes. A span of no pixels is just its 4-byte head, so the
  // next span follows at once. In the last case columns 0 to 1 hold 3, 4 and columns 1 to 2 hold
  // 8, 8, so column 1 could give 4 or 8.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int pixels[4];  // getPixel(0..3, 0); kEither where two spans overlap
  } cases[] = {
      {"four bytes ahead of row 0", pbm({4, 12}, {0xEE, 0xEE, 0xEE, 0xEE, 0, 0, 1, 0, 9, 0, 0, 0}), {9, -1, -1, -1}},
      {"a span of no pixels", pbm({0, 12}, {1, 0, 0, 0, 2, 0, 1, 0, 6, 0, 0, 0}), {-1, -1, 6, -1}},
      {"overlapping spans", pbm({0, 16}, {0, 0, 2, 0, 3, 4, 0, 0, 1, 0, 2, 0, 8, 8, 0, 0}), {3, kEither, 8, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CPackedBitmap bitmap;
    SBitmapError error;
    ASSERT_TRUE(readFrom(bitmap, c.bytes, true, error)) << error.text;
    EXPECT_EQ(bitmap.getWidth(), 4);
    for (int x = 0; x < 4; ++x) {
      if (c.pixels[x] != kEither) {
        EXPECT_EQ(bitmap.getPixel(x, 0), c.pixels[x]) << x;
      }
    }
  }
}

TEST(PackedBitmap, DamagedPBMsAreRefusedWithTheReason) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* kCorrupt = "Corrupt data detected reading PBM.";
  const char* kShort = "IO error reading PBM (possibly corrupt file).";
  // Overwrites one little-endian word of the example, with the tag as word 0: words 1 to 6 are
  // width, height, left, top, right and bottom, 7 to 9 the offsets. A negative value is cut to its
  // low 32 bits, so -2 becomes FE FF FF FF.
  auto withWord = [](int word, int64_t value) {
    std::vector<uint8_t> b = examplePBM();
    for (int i = 0; i < 4; ++i) b[size_t(word * 4 + i)] = uint8_t(uint64_t(value) >> (8 * i));
    return b;
  };
  // Some faults need two words changed: right has to stay width - 1 and bottom height - 1, or that
  // mismatch alone would get the file refused.
  auto withWords = [&](int word, int64_t value, int word2, int64_t value2) {
    std::vector<uint8_t> b = withWord(word, value);
    for (int i = 0; i < 4; ++i) b[size_t(word2 * 4 + i)] = uint8_t(uint64_t(value2) >> (8 * i));
    return b;
  };
  std::vector<uint8_t> truncated = examplePBM();
  // 50 bytes leave 10 of the 16 span bytes; the 20 bytes below end just before the word for right.
  truncated.resize(50);
  std::vector<uint8_t> headerOnly = examplePBM();
  headerOnly.resize(20);
  std::vector<uint8_t> badSpan = examplePBM();
  // The second span starts 8 bytes into the span data at byte 40. Its one pixel is padded to four
  // bytes, so the count can rise to 2 without changing the row's length.
  badSpan[40 + 8] = 3, badSpan[40 + 10] = 2;  // the second span: x 3, 2 pixels in a 4-wide row
  // The message separates data that contradicts itself from data that runs out. Height 65535 needs
  // 65536 offsets, which the file doesn't have, so it counts as short. At width 70000 right agrees
  // and the spans fit, so the width itself is refused. A closing offset of 52 asks for more than
  // the 16 span bytes present.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"tag", withWord(0, 0x1A4D4251), kCorrupt},
      {"zero width", withWord(1, 0), kCorrupt},
      {"negative height", withWord(2, -2), kCorrupt},
      {"left", withWord(3, 1), kCorrupt},
      {"top", withWord(4, 1), kCorrupt},
      {"right", withWord(5, 4), kCorrupt},
      {"bottom", withWord(6, 0), kCorrupt},
      // Row 0 then starts at the head (x 5, 0 pixels): a span beyond the width.
      {"first offset into a span outside", withWord(7, 4), kCorrupt},
      {"decreasing offsets", withWord(8, 20), kCorrupt},
      {"span data shorter than the table says", withWord(9, 16 + 8 * 4 + 4), kShort},
      {"span past the row end", badSpan, kCorrupt},
      {"span data cut short", truncated, kShort},
      {"header cut short", headerOnly, kShort},
      {"huge height", withWords(2, 65535, 6, 65534), kShort},
      {"too wide", withWords(1, 70000, 5, 69999), kCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CPackedBitmap bitmap;
    SBitmapError error;
    EXPECT_FALSE(readFrom(bitmap, c.bytes, true, error));
    EXPECT_STREQ(error.text, c.message);
  }
  ArtFolder art;
  art.write("bad.pbm", withWord(5, 4));
  CPackedBitmap bitmap;
  // The same damage that makes read return false ends the program here, with the same text.
  EXPECT_EXIT(bitmap.readPBM("bad.pbm", 0), ::testing::ExitedWithCode(1), "Corrupt data detected reading PBM.");
  EXPECT_EXIT(bitmap.readPBM("absent.pbm", 0), ::testing::ExitedWithCode(1), "Unable to open PBM file absent.pbm");
}

TEST(PackedBitmap, SkippingTheSpanDataMovesPastIt) {
  std::vector<uint8_t> two = examplePBM();
  const std::vector<uint8_t> second = spanPBM(6, 2, 3, 9);
  two.insert(two.end(), second.begin(), second.end());
  CInStreamMemory in;
  in.open(two.data(), int32_t(two.size()));
  CPackedBitmap first, next;
  SBitmapError error;
  // Without its spans the first bitmap answers -1 even where the file holds a 5. The stream must
  // still end up at the second tag, or the next read would fail; column 4 is then the last of the
  // three pixels from x 2.
  ASSERT_TRUE(first.read(in, false, error)) << error.text;
  EXPECT_FALSE(first.hasSpanData());
  EXPECT_EQ(first.getPixel(0, 0), -1);
  ASSERT_TRUE(next.read(in, true, error)) << error.text;
  EXPECT_EQ(next.getPixel(4, 0), 9);
}

TEST(PackedBitmap, RawFilesPackRefreshAndRemapThroughThePicturesPalette) {
  ArtFolder art;
  art.write("lamp.raw", std::string(reinterpret_cast<const char*>(kExamplePixels), 8));
  SoftFrame frame(4, 4, 8);
  makeDefaultPalette(gPalette);
  buildQuickColorMap();
  // The lamp's palette: entry 5 pure red, entry 7 pure green.
  std::string act(768, '\0');
  // An entry is three bytes: entry 5 starts at 15 with its red, and entry 7 starts at 21, so its
  // green is at 22.
  act[15] = char(255);
  act[22] = char(255);
  art.write("lamp.act", act);

  CPackedBitmap plain("lamp.raw", 4, 2, 0, 0);
  EXPECT_EQ(plain.getPixel(0, 0), 5);
  // The last argument turns remapping on. The map is indexed by 5-bit channels, red * 1024 + green
  // * 32 + blue, so a red of 255 becomes 31 * 1024 and a green of 255 becomes 31 * 32.
  CPackedBitmap mapped("lamp.raw", 4, 2, 0, 1);
  EXPECT_EQ(mapped.getPixel(0, 0), gQuickColorMap[31 * 1024]);
  EXPECT_EQ(mapped.getPixel(3, 0), gQuickColorMap[31 * 32]);

  // Same spans, new colours.
  const uint8_t recoloured[8] = {8, 1, 1, 6, 1, 1, 1, 1};
  // Column 1 was transparent when the file was packed, so no span covers it and the 1 given for it
  // is dropped.
  plain.refresh(recoloured, 4);
  EXPECT_EQ(plain.getPixel(0, 0), 8);
  EXPECT_EQ(plain.getPixel(1, 0), -1);
  EXPECT_EQ(plain.getPixel(3, 0), 6);
  plain.reload(0);  // ".raw": the file's colours again
  EXPECT_EQ(plain.getPixel(0, 0), 5);

  // A missing palette file leaves the picture as it is.
  uint8_t table[256];
  // The table has no values before the call, so the 200 comes from it: after a failed build that
  // index maps to itself.
  EXPECT_FALSE(CPackedBitmap::buildRemapTable("nopalette.raw", table));
  EXPECT_EQ(table[200], 200);
}

// ---------------------------------------------------------------- sets

TEST(PackedBitmapSet, APBGReadInGroupsTakesTheFirstImageOfEach) {
  std::vector<std::vector<uint8_t>> images;
  // Image i holds 10 + i, which shows below which images were kept: groups of 2 keep images 0, 2
  // and 4, with 10, 12 and 14.
  for (int i = 0; i < 6; ++i) images.push_back(spanPBM(4, 1, 2, uint8_t(10 + i)));
  ArtFolder art;
  art.write("needle.pbg", pbg(images));
  CPackedBitmapSet set;
  set.loadPBG("needle.pbg", 0, 2);
  ASSERT_EQ(set.count(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(set[k].getPixel(1, 0), 10 + 2 * k);
    EXPECT_STREQ(set[k].getName(), "needle.pbg");
  }
  EXPECT_EQ(set.getWidth(), 4);
  EXPECT_EQ(set.getHeight(), 1);
  EXPECT_EQ(set.getGroupSize(), 2);
  EXPECT_STREQ(set.getName(), "needle.pbg");
  // A frame counts one row offset, the closing offset and a span of 4 bytes plus 2 pixels padded
  // to 4.
  EXPECT_EQ(set.memorySize(), 3 * (4 + 4 + 8));
}

TEST(PackedBitmapSet, APBGWritesBackByteForByte) {
  const std::vector<uint8_t> file = pbg({examplePBM(), spanPBM(6, 2, 3, 9), examplePBM()});
  ArtFolder art;
  art.write("frames.pbg", file);
  CPackedBitmapSet set;
  set.loadPBG("frames.pbg", 0, 1);
  COutStreamMemory out;
  ASSERT_TRUE(set.write(out));
  EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), file);
  set.writePBG(art.path("again.pbg").c_str());
  const std::string again = art.read("again.pbg");
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), file);
  EXPECT_EQ(set.getWidth(), 0);  // the frames differ in size
}

TEST(PackedBitmapSet, DamagedPBGsAreRefused) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<uint8_t> wrongTag = pbg({examplePBM()});
  wrongTag[2] = 'M';
  std::vector<uint8_t> badImage = pbg({examplePBM()});
  // The PBG header, a tag and an image count, takes 8 bytes, and right is at byte 20 of a PBM; 3
  // would be correct here.
  badImage[8 + 20] = 9;  // right of the image
  // The second argument of pbg replaces the true count. A count of 0 or below is refused at the
  // header, but a large one is believed until the images run out: with one image present the read
  // of the second fails, hence the PBM text.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"short header", {'P', 'B', 'G', 0x1A, 1}, "IO error reading PBG (possibly corrupt file)."},
      {"wrong tag", wrongTag, "Corrupt data detected reading PBG."},
      {"no images", pbg({}, 0), "Corrupt data detected reading PBG."},
      {"negative count", pbg({}, -3), "Corrupt data detected reading PBG."},
      {"more images than the file holds", pbg({examplePBM()}, 2000000000), "IO error reading PBM (possibly corrupt file)."},
      {"a bad image", badImage, "Corrupt data detected reading PBM."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CInStreamMemory in;
    in.open(c.bytes.data(), int32_t(c.bytes.size()));
    CPackedBitmapSet set;
    SBitmapError error;
    EXPECT_FALSE(set.readPBG(in, 1, true, -1, error));
    EXPECT_STREQ(error.text, c.message);
  }
  ArtFolder art;
  art.write("bad.pbg", wrongTag);
  CPackedBitmapSet set;
  EXPECT_EXIT(set.loadPBG("bad.pbg", 0, 1), ::testing::ExitedWithCode(1), "Corrupt data detected reading PBG.");
  EXPECT_EXIT(set.loadPBG("absent.pbg", 0, 1), ::testing::ExitedWithCode(1), "Unable to open PBG file absent.pbg");
}

TEST(PackedBitmapSet, AFrameWithoutPixelsIsReloadedAlone) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::vector<uint8_t>> images;
  for (int i = 0; i < 3; ++i) images.push_back(spanPBM(4, 0, 4, uint8_t(20 + i)));
  ArtFolder art;
  art.write("dial.pbg", pbg(images));
  CPackedBitmapSet set;
  set.loadPBG("dial.pbg", 0, 1);
  set.ensureFrame(2);  // already there: nothing changes
  EXPECT_TRUE(set[0].hasSpanData());
  set[2].dropSpanData();
  // Bringing one frame back drops the pixels of the others, so afterwards frame 2 alone has any.
  // Code that needs several frames at once can't rely on this call to keep them.
  set.ensureFrame(2);
  EXPECT_FALSE(set[0].hasSpanData());
  EXPECT_FALSE(set[1].hasSpanData());
  EXPECT_EQ(set[2].getPixel(3, 0), 22);
  EXPECT_EXIT(set.ensureFrame(3), ::testing::ExitedWithCode(1), "frame 3 out of range");
}

TEST(PackedBitmapSet, JoinedRawFilesSplitIntoFramesOfTheGivenSize) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ArtFolder art;
  std::string frames;
  // Frame f is filled with f + 1, which keeps clear of the transparent 0. Three frames are 3 *
  // 4096 = 12288 bytes, and the extra byte in odd.raw makes 12289, which is no whole number of
  // frames.
  for (int f = 0; f < 3; ++f) frames += std::string(64 * 64, char(f + 1));
  art.write("anim.raw", frames);
  art.write("odd.raw", frames + "x");
  CPackedBitmapSet set;
  set.loadJoinedRAW("anim.raw", 64, 64, 0, 0);
  ASSERT_EQ(set.count(), 3);
  EXPECT_EQ(set[2].getPixel(63, 63), 3);
  EXPECT_EQ(set.getWidth(), 64);

  // Reloading one frame after its pixels went repacks it from the file.
  set[1].dropSpanData();
  set.ensureFrame(1);
  EXPECT_EQ(set[1].getPixel(10, 10), 2);
  EXPECT_FALSE(set[0].hasSpanData());
  // With -1 in place of a frame number, frame 0, which ensureFrame left without pixels, has them
  // again.
  set.reloadJoinedRAW(0, -1);
  EXPECT_EQ(set[0].getPixel(0, 0), 1);

  EXPECT_EXIT(set.loadJoinedRAW("odd.raw", 64, 64, 0, 0), ::testing::ExitedWithCode(1),
              "Size of odd.raw is 12289, must be a multiple of frame size 64x64 in CPackedBitmapSet::loadJoinedRAW");
  EXPECT_EXIT(set.loadJoinedRAW("absent.raw", 64, 64, 0, 0), ::testing::ExitedWithCode(1),
              "Unable to open absent.raw in CPackedBitmapSet::loadJoinedRAW");
}

TEST(PackedBitmapSet, NumberedFilesMakeOneBitmapEach) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ArtFolder art;
  for (int i = 3; i <= 5; ++i) {
    art.write("light" + std::to_string(i) + ".pbm", spanPBM(3, 0, 3, uint8_t(i)));
    // The names carry a zero before the digit to match %02d, and 4 bytes make a 2 x 2 picture.
    art.write("lamp0" + std::to_string(i) + ".raw", std::string(4, char(i)));
  }
  CPackedBitmapSet set;
  set.loadPBMs("light%d.pbm", 3, 5, 0);
  ASSERT_EQ(set.count(), 3);
  EXPECT_EQ(set[2].getPixel(0, 0), 5);
  // Both end numbers are included: 4 to 5 gives two bitmaps, which replace the three already in
  // the set.
  set.loadRAWs("lamp%02d.raw", 2, 2, 4, 5, 0, 0);
  ASSERT_EQ(set.count(), 2);
  EXPECT_EQ(set[1].getPixel(1, 1), 5);
  EXPECT_STREQ(set[1].getName(), "lamp05.raw");
  // A name format that would read anything but one number is refused.
  EXPECT_EXIT(set.loadPBMs("light%s.pbm", 3, 5, 0), ::testing::ExitedWithCode(1), "bad name format");
  EXPECT_EXIT(set.loadPBMs("light%d%d.pbm", 3, 5, 0), ::testing::ExitedWithCode(1), "bad name format");
}

}  // namespace
