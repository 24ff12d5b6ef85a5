/*
 * Exercises loading, saving and pixel access of CImageFile for TGA, TIFF and raw pictures. Two
 * kinds of input are used: bytes assembled field by field by makeTiff and makeTga, and pictures
 * drawn by fillPattern and saved by the class itself. Either way the bytes normally go into a
 * temporary folder that the fixture makes current, so a bare name serves for writing and loading
 * alike. Results are then checked as packed colours, alpha in the top byte, or as exact error
 * texts.
 */
#include "gfx2d/image_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "support/temp_dir.h"
#include "gfx2d/image_file_formats.h"

namespace {

// ---------------------------------------------------------------- fixtures

// A TIFF written by hand in either byte order: the test's own reference
// writer, independent of the handler's.
struct TiffLayout {
  // The defaults, given 18 bytes of data, make a valid uncompressed RGB picture of 3 x 2, so a
  // test sets only the fields it is about.
  bool bigEndian = false;
  uint32_t width = 3;
  uint32_t height = 2;
  // Also the count written in the bits-per-sample entry.
  int samples = 3;
  // In TIFF 2 means RGB and 3 means palette indices.
  int photometric = 2;
  uint32_t compression = 1;
  uint32_t planar = 1;
  int bitsPerSample = 8;
  uint32_t rowsPerStrip = 1;  // strips of this many rows
  bool colorMap = false;
  // Its size is not checked against width, height and samples; it only moves the blocks that
  // follow it in the file.
  std::vector<uint8_t> data;      // chunky samples, row after row
  // All 256 reds come first, then the greens, then the blues. makeTiff reserves room for exactly
  // 768 values, so any other number would make the directory offset wrong.
  std::vector<uint16_t> mapValues;  // 768 when colorMap
  int32_t stripOffsetShift = 0;   // added to every strip offset
  uint32_t strips = 0;            // strip offsets listed; 0: enough for the height
  uint32_t unknownEntries = 0;    // entries of an unused tag after the known ones
  bool photometricEntry = true;   // false: the directory holds no photometric entry
};

// Collects bytes in the chosen order. Wider values are built from narrower ones, so a 32-bit value
// needs both its halves and the bytes within them ordered: 0x00010203 becomes 00 01 02 03 in
// big-endian order and 03 02 01 00 in little-endian order.
class ByteSink {
 public:
  explicit ByteSink(bool bigEndian) : mBig(bigEndian) {}
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    if (mBig) {
      u8(uint8_t(v >> 8));
      u8(uint8_t(v));
    } else {
      u8(uint8_t(v));
      u8(uint8_t(v >> 8));
    }
  }
  void u32(uint32_t v) {
    if (mBig) {
      u16(uint16_t(v >> 16));
      u16(uint16_t(v));
    } else {
      u16(uint16_t(v));
      u16(uint16_t(v >> 16));
    }
  }
  // Built from the byte range rather than a C string, so zero bytes survive.
  std::string str() const { return std::string(bytes.begin(), bytes.end()); }
  std::vector<uint8_t> bytes;

 private:
  bool mBig;
};

// Works out every block's offset before writing, since the header at the front must already name
// the directory at the end. With the default layout and 18 data bytes the strip offsets start at
// 26, the bits per sample at 34 and the directory at 42. The write order below must match these
// sums.
std::string makeTiff(const TiffLayout& s) {
  // Rounds up so that a short last strip is counted: 3 rows at 2 per strip give (3 + 2 - 1) / 2 =
  // 2 strips. rowsPerStrip must not be 0.
  const uint32_t strips = s.strips ? s.strips : (s.height + s.rowsPerStrip - 1) / s.rowsPerStrip;
  // Counts one byte per sample whatever bitsPerSample claims, so a layout can declare 16 bits
  // without its offsets moving.
  const uint32_t rowBytes = s.width * uint32_t(s.samples);
  // Layout: header, data, strip offsets, bits per sample, colour map, directory.
  const uint32_t dataAt = 8;
  const uint32_t offsetsAt = dataAt + uint32_t(s.data.size());
  const uint32_t bitsAt = offsetsAt + strips * 4;
  // Four 16-bit values are written for any sample count, hence the fixed 8 bytes.
  const uint32_t mapAt = bitsAt + 8;
  const uint32_t dirAt = mapAt + (s.colorMap ? 768 * 2 : 0);
  ByteSink w(s.bigEndian);
  w.u8(s.bigEndian ? 'M' : 'I');
  w.u8(s.bigEndian ? 'M' : 'I');
  w.u16(42);
  w.u32(dirAt);
  for (uint8_t b : s.data) w.u8(b);
  // Written even for a single strip, whose offset the directory then holds directly. For rows of
  // 15 bytes at 2 per strip, the second strip starts at 8 + 30 = 38. A negative shift works too,
  // because the unsigned sum wraps.
  for (uint32_t i = 0; i < strips; ++i) w.u32(dataAt + i * s.rowsPerStrip * rowBytes + uint32_t(s.stripOffsetShift));
  for (int i = 0; i < 4; ++i) w.u16(uint16_t(s.bitsPerSample));
  if (s.colorMap)
    for (uint16_t v : s.mapValues) w.u16(v);
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  // TIFF wants entries in ascending tag order. Type 3 is a 16-bit value and type 4 a 32-bit one;
  // what does not fit the four-byte value field is replaced by its offset in the file. There is no
  // entry for strip byte counts, so the loader has to manage without one.
  std::vector<Entry> entries = {
      {256, 4, 1, s.width},
      {257, 3, 1, s.height},
      {258, 3, uint32_t(s.samples), s.samples <= 2 ? 0u : bitsAt},
      {259, 3, 1, s.compression},
      {262, 3, 1, uint32_t(s.photometric)},
      {273, 4, strips, strips == 1 ? dataAt + uint32_t(s.stripOffsetShift) : offsetsAt},
      {277, 3, 1, uint32_t(s.samples)},
      {278, 4, 1, s.rowsPerStrip},
      {284, 3, 1, s.planar},
  };
  if (!s.photometricEntry)
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.tag == 262; }),
                  entries.end());
  // Tags 320 and 65000 are above all those listed, so appending them keeps the order.
  if (s.colorMap) entries.push_back({320, 3, 768, mapAt});
  for (uint32_t i = 0; i < s.unknownEntries; ++i) entries.push_back({65000, 3, 1, i});
  // The count is a 16-bit field, which limits a directory to 65535 entries.
  w.u16(uint16_t(entries.size()));
  for (const Entry& e : entries) {
    w.u16(e.tag);
    w.u16(e.type);
    w.u32(e.count);
    // One or two 16-bit values fit in the value field itself, so they are stored there in place of
    // an offset.
    if (e.tag == 258 && s.samples <= 2) {
      w.u16(uint16_t(s.bitsPerSample));
      w.u16(s.samples == 2 ? uint16_t(s.bitsPerSample) : 0);
    } else if (e.type == 3 && e.count == 1) {
      // A short value occupies the first two bytes of the field in either byte order. Writing it
      // as 32 bits would put it into the last two bytes of a big-endian file.
      w.u16(uint16_t(e.value));
      w.u16(0);
    } else {
      w.u32(e.value);
    }
  }
  // A next-directory offset of 0 ends the chain.
  w.u32(0);
  return w.str();
}

// A TGA header followed by raw bytes.
std::string makeTga(uint8_t idLength, uint8_t mapType, uint8_t type, uint16_t mapFirst, uint16_t mapLength,
                    uint8_t mapBits, uint16_t width, uint16_t height, uint8_t bits, uint8_t descriptor,
                    const std::string& rest) {
  // TGA is little-endian throughout. The fields below add up to its 18-byte header, and rest must
  // supply the identification field, the colour map and the pixels in that order.
  ByteSink w(false);
  w.u8(idLength);
  w.u8(mapType);
  w.u8(type);
  w.u16(mapFirst);
  w.u16(mapLength);
  w.u8(mapBits);
  // The picture's x and y origin, both 0.
  w.u16(0);
  w.u16(0);
  w.u16(width);
  w.u16(height);
  w.u8(bits);
  w.u8(descriptor);
  return w.str() + rest;
}

// Fills an image with a pattern that differs at every pixel.
void fillPattern(CImageFile& image) {
  // Red equals the index, so no two palette entries share a colour and a wrong index shows up when
  // colours are compared. The palette is filled for 32-bit pictures as well.
  for (int i = 0; i < 256; ++i) {
    image.palette[i][0] = uint8_t(i);
    image.palette[i][1] = uint8_t(255 - i);
    image.palette[i][2] = uint8_t(i * 7);
  }
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      if (image.depth == 8) {
        // Rows are stepped by pitch, not by width, because a row may be stored wider than the
        // picture. The opacity plane has a pitch of its own.
        image.pixels[size_t(y) * image.pitch + x] = uint8_t(x * 3 + y * 17);
        if (image.opacity) image.opacity[size_t(y) * image.opacityPitch + x] = uint8_t(x * 11 + y * 5);
      } else {
        // Without opacity the alpha must be 255, since that is what a file without alpha reads
        // back as; any other value would make the comparison after loading fail.
        const uint32_t alpha = image.opacityFlag ? uint32_t((x * 13 + y * 29) & 0xFF) : 255u;
        // At x 2, y 1 with opacity this gives alpha 26 + 29 = 55, red 10, green 9 and blue 2 ^ 1 =
        // 3, that is 0x370A0903.
        image.setPixel(x, y, (alpha << 24) | uint32_t(x * 5) << 16 | uint32_t(y * 9) << 8 | uint32_t(x ^ y));
      }
    }
}

class ImageFiles : public ::testing::Test {
 protected:
  ImageFiles() : mFolder(mTemp.path()) {}

  // Folds the result and the error text into one string, empty on success, so that a single
  // comparison checks both. The same image may be loaded again under another name.
  std::string load(CImageFile& image, const char* name) {
    image.setFile(nullptr, name);
    char error[256] = "";
    return image.load(error, sizeof error) ? std::string() : std::string(error);
  }

  // The sides are asserted first because the loop runs over a's size only. Pixels are compared as
  // resolved colours, so for 8-bit pictures this covers the palette and the opacity plane too. A
  // failed assertion leaves this helper but not the calling test.
  void expectSamePixels(const CImageFile& a, const CImageFile& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.depth, b.depth);
    for (int32_t y = 0; y < a.height; ++y)
      for (int32_t x = 0; x < a.width; ++x)
        ASSERT_EQ(a.getPixel(x, y), b.getPixel(x, y)) << "at " << x << "," << y;
  }

  // Must stay declared before mFolder, which is built from its path. Destruction runs the other
  // way round, so the current folder is released before the temporary one goes.
  TempDir mTemp;
  ScopedCurrentFolder mFolder;
};

// ---------------------------------------------------------------- round trips

struct RoundTripCase {
  // The extension in the name selects the format under test.
  const char* name;
  int32_t width, height, depth, opacity;
};

class ImageRoundTrip : public ImageFiles, public ::testing::WithParamInterface<RoundTripCase> {};

// Saves from one object and loads into a fresh one, so nothing held in memory can stand in for
// what the file lacks.
TEST_P(ImageRoundTrip, WrittenPictureReadsBackIdentical) {
  const RoundTripCase& c = GetParam();
  CImageFile original;
  original.setFile(nullptr, c.name);
  ASSERT_EQ(original.create(c.width, c.height, c.depth, c.opacity), 1);
  fillPattern(original);
  char error[256] = "";
  ASSERT_EQ(original.save(error, sizeof error), 1) << error;

  CImageFile copy;
  ASSERT_EQ(load(copy, c.name), "");
  expectSamePixels(original, copy);
  // The pattern gives pixel (0, 0) an alpha of 0 where there is opacity, so the two kinds of
  // picture really differ here.
  EXPECT_EQ(copy.hasOpacity(), original.hasOpacity());
}

// TGA and TIFF get odd sides to bring out mistakes in row length. Raw files carry no header, so
// theirs are sizes the loader can tell from the pixel count. An 8-bit TGA with opacity is left out
// because saving one is refused.
INSTANTIATE_TEST_SUITE_P(
    EveryFormatAndDepth, ImageRoundTrip,
    ::testing::Values(RoundTripCase{"p8.tga", 13, 7, 8, 0}, RoundTripCase{"p24.tga", 13, 7, 32, 0},
                      RoundTripCase{"p32.tga", 13, 7, 32, 1}, RoundTripCase{"p8.tif", 13, 7, 8, 0},
                      RoundTripCase{"p8a.tif", 13, 7, 8, 1}, RoundTripCase{"p32.tif", 13, 7, 32, 1},
                      RoundTripCase{"p24.tiff", 5, 9, 32, 0}, RoundTripCase{"p8.raw", 32, 32, 8, 0},
                      RoundTripCase{"p8a.raw", 32, 32, 8, 1}, RoundTripCase{"p32.raw", 64, 64, 32, 1}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      // GoogleTest allows only letters, digits and underscores in a parameter's name, so p8.tga
      // becomes p8_tga. The results must also be unique.
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

// One and two samples are palette pictures, the second sample being alpha; three and four are RGB
// without and with alpha. Three rows at two per strip also make the last strip a short one.
TEST_F(ImageFiles, TiffInBothByteOrdersReadsTheSamePicture) {
  for (int samples : {1, 2, 3, 4}) {
    TiffLayout layout;
    layout.samples = samples;
    layout.photometric = samples <= 2 ? 3 : 2;
    layout.colorMap = samples <= 2;
    layout.width = 5;
    layout.height = 3;
    layout.rowsPerStrip = 2;
    // The factor 37 is odd, so the at most 60 samples all get different bytes and a swapped or
    // shifted sample cannot go unnoticed.
    for (uint32_t i = 0; i < layout.width * layout.height * uint32_t(samples); ++i) layout.data.push_back(uint8_t(i * 37 + 5));
    // The largest value, 767 * 85 = 65195, still fits 16 bits.
    for (int i = 0; i < 768; ++i) layout.mapValues.push_back(uint16_t(i * 85));
    mTemp.write("le.tif", makeTiff(layout));
    layout.bigEndian = true;
    mTemp.write("be.tif", makeTiff(layout));

    CImageFile le, be;
    ASSERT_EQ(load(le, "le.tif"), "") << samples;
    ASSERT_EQ(load(be, "be.tif"), "") << samples;
    expectSamePixels(le, be);
    // The samples land where they belong: red, green, blue (and alpha) of pixel 1.
    if (samples == 3) {
      // Pixel 1 holds samples 3, 4 and 5, which are 116, 153 and 190, so the expected colour is
      // 0xFF7499BE.
      EXPECT_EQ(le.getPixel(1, 0), 0xFF000000u | (uint32_t(uint8_t(3 * 37 + 5)) << 16) |
                                       (uint32_t(uint8_t(4 * 37 + 5)) << 8) | uint8_t(5 * 37 + 5));
    }
    if (samples == 2) {
      // The second sample, 42, is the alpha of pixel 0.
      EXPECT_EQ(le.getPixel(0, 0) >> 24, uint8_t(1 * 37 + 5));
    }
    // The loader records the file's byte order here: 0 for little-endian, 1 for big-endian.
    EXPECT_EQ(le.formatWords[4], 0);
    EXPECT_EQ(be.formatWords[4], 1);
  }
}

// A directory without a photometric entry is read by its samples: three an
// RGB picture, one a palette picture with its colour map.
TEST_F(ImageFiles, TiffWithoutAPhotometricEntryIsReadByItsSamples) {
  TiffLayout rgb;
  rgb.photometricEntry = false;
  rgb.width = 2;
  rgb.height = 1;
  rgb.data = {10, 20, 30, 40, 50, 60};
  mTemp.write("rgb.tif", makeTiff(rgb));
  CImageFile image;
  ASSERT_EQ(load(image, "rgb.tif"), "");
  EXPECT_EQ(image.depth, 32);
  EXPECT_EQ(image.getPixel(0, 0), 0xFF0A141Eu);
  EXPECT_EQ(image.getPixel(1, 0), 0xFF28323Cu);

  TiffLayout palette;
  palette.photometricEntry = false;
  palette.samples = 1;
  palette.colorMap = true;
  palette.width = 2;
  palette.height = 1;
  palette.data = {7, 9};
  palette.mapValues.assign(768, 0);
  // The other 767 values stay 0, so index 7 resolves to pure red.
  palette.mapValues[7] = 65535;  // red of 7
  mTemp.write("palette.tif", makeTiff(palette));
  CImageFile paletted;
  ASSERT_EQ(load(paletted, "palette.tif"), "");
  EXPECT_EQ(paletted.depth, 8);
  EXPECT_EQ(paletted.getPixel(0, 0), 0xFFFF0000u);

  palette.colorMap = false;  // one sample and no colour map: nothing to read it by
  mTemp.write("nomap.tif", makeTiff(palette));
  CImageFile unread;
  EXPECT_NE(load(unread, "nomap.tif"), "");
}

// Map values are 16 bits wide and palette entries 8. The three used are multiples of 257, so 65535
// gives 255, 32896 gives 128 and 257 gives 1, whether one divides by 257 or keeps the high byte.
TEST_F(ImageFiles, TiffColourMapIsScaledToBytes) {
  TiffLayout layout;
  layout.samples = 1;
  layout.photometric = 3;
  layout.colorMap = true;
  layout.width = 2;
  layout.height = 1;
  layout.data = {7, 9};
  layout.mapValues.assign(768, 0);
  layout.mapValues[7] = 65535;        // red of 7
  layout.mapValues[256 + 7] = 32896;  // green of 7
  layout.mapValues[512 + 9] = 257;    // blue of 9
  mTemp.write("map.tif", makeTiff(layout));
  CImageFile image;
  ASSERT_EQ(load(image, "map.tif"), "");
  EXPECT_EQ(image.getPixel(0, 0), 0xFFFF8000u);
  EXPECT_EQ(image.getPixel(1, 0), 0xFF000001u);
}

// ---------------------------------------------------------------- handler choice

TEST_F(ImageFiles, HandlerIsChosenByExtensionWithoutRegardToCase) {
  // The near misses matter most: a bare "tga" has no dot and "a.tiffx" only begins like a known
  // extension, so neither may match. Both .tif and .tiff lead to the handler that reports ".tif",
  // while the raw handler reports its extension without a dot.
  struct Case {
    const char* name;
    const char* extension;  // of the chosen handler, null for none
  } cases[] = {{"a.TIFF", ".tif"}, {"a.tif", ".tif"}, {"a.Tga", ".tga"}, {"art\\a.RAW", "raw"},
               {"a.bmp", nullptr}, {"tga", nullptr},  {"a.tiffx", nullptr}};
  for (const Case& c : cases) {
    CImageFileFormat* h = CImageFileFormat::find(c.name);
    if (!c.extension) {
      EXPECT_EQ(h, nullptr) << c.name;
    } else {
      ASSERT_NE(h, nullptr) << c.name;
      EXPECT_STREQ(h->extension(), c.extension) << c.name;
    }
  }
}

// Each call can fail for one reason only: the missing file has a known extension, and the file of
// unknown format does exist.
TEST_F(ImageFiles, LoadReportsMissingNameFileAndFormat) {
  mTemp.write("a.bmp", "BM");
  CImageFile image;
  char error[256];
  EXPECT_EQ(image.load(error, sizeof error), 0);
  EXPECT_STREQ(error, "No filename specified");
  EXPECT_EQ(load(image, "missing.tga"), "File not found");
  EXPECT_EQ(load(image, "a.bmp"), "Unknown file format");
}

// ---------------------------------------------------------------- TGA

TEST_F(ImageFiles, TgaHeaderErrorsGiveTheirTexts) {
  // More than the 16 bytes a 2 x 2 picture needs at most, so the header cases cannot fail for want
  // of pixels.
  const std::string pixels(64, '\x11');
  const std::string map(768, '\0');
  // The last three cases are about size: a header cut after 5 bytes, 15 pixel bytes where 2 x 2 x
  // 4 = 16 are needed, and sides of 60000. The latter need 14,400,000,000 bytes, which would wrap
  // to 1,515,098,112 in 32 bits, so the size check has to be done in something wider.
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {
      {makeTga(0, 0, 10, 0, 0, 0, 2, 2, 24, 0, pixels), ".TGA image type 10 not supported"},
      {makeTga(0, 0, 2, 0, 0, 0, 2, 2, 16, 0, pixels), "16-bit truecolor image not supported"},
      {makeTga(0, 1, 2, 0, 256, 24, 2, 2, 24, 0, map + pixels), "Truecolor image with colormap not supported"},
      {makeTga(0, 1, 1, 0, 128, 24, 2, 2, 8, 0, map + pixels), "Invalid colormapped image file format"},
      {makeTga(0, 1, 1, 1, 256, 24, 2, 2, 8, 0, map + pixels), "Invalid colormapped image file format"},
      {makeTga(0, 1, 1, 0, 256, 16, 2, 2, 8, 0, map + pixels), "Invalid colormapped image file format"},
      {std::string("\0\0\x02\0\0", 5), "Error accessing file, or file is corrupt"},
      {makeTga(0, 0, 2, 0, 0, 0, 2, 2, 32, 0, std::string(15, 'x')), "Error accessing file, or file is corrupt"},
      {makeTga(0, 0, 2, 0, 0, 0, 60000, 60000, 32, 0, pixels), "Error accessing file, or file is corrupt"},
  };
  for (const Case& c : cases) {
    mTemp.write("bad.tga", c.bytes);
    CImageFile image;
    EXPECT_EQ(load(image, "bad.tga"), c.error);
    // A refused file must leave no pixel buffer behind.
    EXPECT_EQ(image.pixels, nullptr);
  }
}

// A TGA with a side of 0 is an empty picture: it loads with the header's
// sides and has no pixel to give.
TEST_F(ImageFiles, TgaWithASideOfZeroLoadsAsAnEmptyPicture) {
  // The colour-mapped case still carries its 768-byte map, which is present in the file even when
  // no pixels follow.
  struct Case {
    const char* why;
    std::string bytes;
    int32_t width, height, depth;
  } cases[] = {
      {"24-bit, no columns", makeTga(0, 0, 2, 0, 0, 0, 0, 2, 24, 0, ""), 0, 2, 32},
      {"32-bit, no rows", makeTga(0, 0, 2, 0, 0, 0, 3, 0, 32, 0x20, ""), 3, 0, 32},
      {"colour-mapped, nothing", makeTga(0, 1, 1, 0, 256, 24, 0, 0, 8, 0, std::string(768, '\x40')), 0, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    mTemp.write("empty.tga", c.bytes);
    CImageFile image;
    ASSERT_EQ(load(image, "empty.tga"), "");
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.depth, c.depth);
    EXPECT_EQ(image.getPixel(0, 0), 0u);
    // Clamping to width - 1 would give -1 here, so an empty picture has to be caught before the
    // coordinates are clamped.
    EXPECT_EQ(image.getPixelClamped(5, 5), 0u);
    EXPECT_EQ(image.hasOpacity(), 0);
  }
}

TEST_F(ImageFiles, TgaBottomUpRowsAndIdentificationFieldAreHonoured) {
  // 2 x 2, 24 bits, bottom-up (descriptor 0), with a 3-byte identification field.
  const std::string rows = std::string("\x01\x02\x03\x04\x05\x06", 6) + std::string("\x07\x08\x09\x0a\x0b\x0c", 6);
  // The three bytes "id!" sit between header and pixels; a loader that did not skip them would
  // shift every colour by one pixel.
  mTemp.write("up.tga", makeTga(3, 0, 2, 0, 0, 0, 2, 2, 24, 0, "id!" + rows));
  CImageFile image;
  ASSERT_EQ(load(image, "up.tga"), "");
  EXPECT_EQ(image.depth, 32);
  EXPECT_EQ(image.opacityFlag, 0);
  // TGA stores blue, green, red, so the bytes 01 02 03 become 0xFF030201.
  EXPECT_EQ(image.getPixel(0, 1), 0xFF030201u);  // the first stored row is the bottom one
  EXPECT_EQ(image.getPixel(1, 1), 0xFF060504u);
  EXPECT_EQ(image.getPixel(0, 0), 0xFF090807u);
}

// Width and height are bounded by the file's own fields and the file's size,
// not by a picture size of the program's choosing.
TEST_F(ImageFiles, WidePicturesLoad) {
  // Below 65536, so a column number fits into two colour bytes and each column has its own colour.
  constexpr uint32_t kWide = 20000;
  std::string tgaRow;
  for (uint32_t x = 0; x < kWide; ++x) tgaRow += std::string{char(x), char(x >> 8), char(0x5A)};  // blue, green, red
  // Descriptor bit 0x20 marks the rows as stored from the top down.
  mTemp.write("wide.tga", makeTga(0, 0, 2, 0, 0, 0, uint16_t(kWide), 1, 24, 0x20, tgaRow));
  TiffLayout tiff;
  tiff.width = kWide;
  tiff.height = 1;
  // The same colours as in the TGA, but in TIFF's order of red, green, blue, so one set of
  // expectations serves both files.
  for (uint32_t x = 0; x < kWide; ++x) tiff.data.insert(tiff.data.end(), {uint8_t(0x5A), uint8_t(x >> 8), uint8_t(x)});
  mTemp.write("wide.tif", makeTiff(tiff));
  for (const char* name : {"wide.tga", "wide.tif"}) {
    SCOPED_TRACE(name);
    CImageFile image;
    ASSERT_EQ(load(image, name), "");
    EXPECT_EQ(image.width, int32_t(kWide));
    EXPECT_EQ(image.height, 1);
    // 19999 = 0x4E1F: red 0x5A, green 0x4E, blue 0x1F, alpha 255.
    EXPECT_EQ(image.getPixel(int32_t(kWide) - 1, 0), 0xFF5A4E1Fu);
    EXPECT_EQ(image.getPixel(0, 0), 0xFF5A0000u);
  }
}

// The refusal has to come before the target is opened for writing, or the old contents would
// already be lost.
TEST_F(ImageFiles, PalettedPictureWithOpacityIsNotSavedAsTga) {
  mTemp.write("keep.tga", "old contents");
  CImageFile image;
  image.setFile(nullptr, "keep.tga");
  ASSERT_EQ(image.create(4, 4, 8, 1), 1);
  char error[256];
  EXPECT_EQ(image.save(error, sizeof error), 0);
  EXPECT_STREQ(error, "Cannot save paletted imaged with alpha");
  EXPECT_EQ(mTemp.read("keep.tga"), "old contents");
}

// The disk takes only the first 4 KB of a 300 x 300 picture: the save fails
// with its text and leaves no file cut short behind, also where one stood.
TEST_F(ImageFiles, APictureTheDiskRefusesPartOfLeavesNoFile) {
  // The second round shows that the earlier file is not kept: once the save has failed partway,
  // nothing may remain under that name.
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "a new file");
    if (existing) mTemp.write("cut.tga", "old contents");
    CImageFile image;
    image.setFile(nullptr, "cut.tga");
    ASSERT_EQ(image.create(300, 300, 32, 0), 1);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, since a process may raise it again up to the hard limit
    // without special rights.
    small.rlim_cur = 4096;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is ignored
    // the write just fails, and that is the error being tested. It must be ignored before the
    // save.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    char error[256] = "";
    const int saved_ok = image.save(error, sizeof error);
    // Limit and handler are restored before anything is checked, so that a failing check cannot
    // leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(saved_ok, 0);
    EXPECT_STREQ(error, "Error writing file");
    EXPECT_FALSE(std::filesystem::exists(mTemp.file("cut.tga")));
  }
}

// A raw picture whose file cannot be created (a folder stands where it
// would go) is not saved, and its palette and opacity files stay as they
// were: the set on disk still belongs together. Where the palette file is
// the one that cannot be created, the picture stays as it was.
TEST_F(ImageFiles, ARawPictureThatCannotBeSavedLeavesItsFilesAsTheyWere) {
  // 768 bytes are a full palette and 1024 a picture of 32 x 32 at 8 bits, so the old files form a
  // valid set.
  const std::string oldPalette(768, '\x55'), oldPicture(1024, '\x66');
  struct Case {
    const char* why;
    const char* blocked;  // a folder of this name holds a file "keep"
    const char* error;
  } cases[] = {
      {"the picture cannot be created", "T.raw", "Can't create file"},
      {"the palette cannot be created", "T.act", "Can't create 'T.act'"},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Clears the previous case, in which one of these names was a folder with a file inside.
    for (const char* name : {"T.raw", "T.act", "T.opa"}) fs::remove_all(mTemp.file(name));
    for (const char* name : {"T.raw", "T.act"}) {
      const bool blocked = std::strcmp(name, c.blocked) == 0;
      const std::string& old = std::strcmp(name, "T.raw") == 0 ? oldPicture : oldPalette;
      // Writing to "T.raw/keep" turns T.raw itself into a folder, so no file of that name can be
      // created.
      mTemp.write(blocked ? std::string(name) + "/keep" : std::string(name), old);
    }

    CImageFile image;
    image.setFile(nullptr, "T.raw");
    // Eight bits with opacity is the combination that needs all three files: picture, palette and
    // opacity.
    ASSERT_EQ(image.create(32, 32, 8, 1), 1);
    // The new palette differs from the old 0x55 bytes, so a rewritten T.act would be noticed.
    image.palette[0][0] = image.palette[0][1] = image.palette[0][2] = 9;
    char error[256] = "";
    EXPECT_EQ(image.save(error, sizeof error), 0);
    EXPECT_STREQ(error, c.error);
    EXPECT_EQ(mTemp.read(std::strcmp(c.blocked, "T.raw") == 0 ? "T.raw/keep" : "T.raw"), oldPicture);
    EXPECT_EQ(mTemp.read(std::strcmp(c.blocked, "T.act") == 0 ? "T.act/keep" : "T.act"), oldPalette);
    // No opacity file stood there before, so a failed save may not leave one.
    EXPECT_FALSE(fs::exists(mTemp.file("T.opa")));
  }
}

// ---------------------------------------------------------------- TIFF errors

TEST_F(ImageFiles, TiffDirectoryErrorsGiveTheirTexts) {
  struct Case {
    const char* what;
    // Changes one aspect of an otherwise valid RGB layout, so the expected text can be traced to
    // that change. The lambdas capture nothing, which lets them convert to a plain function
    // pointer.
    void (*change)(TiffLayout&);
    const char* error;
  } cases[] = {
      {"lzw", [](TiffLayout& s) { s.compression = 5; }, "Unsupported Compression: 5"},
      {"planar", [](TiffLayout& s) { s.planar = 2; }, "Unsupported PlanarConfiguration: 2"},
      {"grey", [](TiffLayout& s) { s.photometric = 1; }, "Unsupported PhotometricInterpretation: 1"},
      {"16 bits", [](TiffLayout& s) { s.bitsPerSample = 16; }, "Unsupported BitsPerSample/count"},
      {"palette without a colour map",
       [](TiffLayout& s) {
         s.photometric = 3;
         s.samples = 1;
         // Keeps the data in step with the new sample count, leaving the missing colour map as the
         // only fault.
         s.data.resize(s.width * s.height);
       },
       "File is corrupt."},
      {"strip outside the file", [](TiffLayout& s) { s.stripOffsetShift = 4000; }, "File is corrupt."},
      {"five bits-per-sample values",
       [](TiffLayout& s) {
         s.samples = 5;
         s.data.resize(s.width * s.height * 5);
       },
       "Unsupported BitsPerSample/count"},
  };
  for (const Case& c : cases) {
    TiffLayout layout;
    layout.data.assign(layout.width * layout.height * 3, 0x42);
    c.change(layout);
    mTemp.write("bad.tif", makeTiff(layout));
    CImageFile image;
    EXPECT_EQ(load(image, "bad.tif"), c.error) << c.what;
  }
  // The first two bytes must be II or MM to give the byte order; XX is neither.
  mTemp.write("bad.tif", "XX*\0\0\0\0\0");
  CImageFile image;
  EXPECT_EQ(load(image, "bad.tif"), "File is corrupt.");
}

// Every entry of the directory is read, however many the 16-bit count gives;
// those of tags the reader does not use are skipped.
TEST_F(ImageFiles, TiffDirectoriesOfAnySizeAreReadSkippingUnknownTags) {
  // The smallest total has no unknown entries, the next two lie on either side of 4096, and the
  // last is the largest the count field can hold.
  for (uint32_t total : {9u, 4096u, 4097u, 65535u}) {
    SCOPED_TRACE(total);
    TiffLayout s;
    s.width = 2;
    s.height = 2;
    s.rowsPerStrip = 2;
    s.data = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    s.unknownEntries = total - 9;  // after the nine the picture needs
    mTemp.write("many.tif", makeTiff(s));
    CImageFile image;
    ASSERT_EQ(load(image, "many.tif"), "");
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.depth, 32);
    EXPECT_EQ(image.getPixel(0, 0), 0xFF0A141Eu);  // red 10, green 20, blue 30
    EXPECT_EQ(image.getPixel(1, 1), 0xFF646E78u);  // 100, 110, 120
  }
}

TEST_F(ImageFiles, ALastStripEndingExactlyAtTheEndOfTheFileIsValid) {
  TiffLayout s;
  s.rowsPerStrip = s.height;  // one strip of every row
  s.data.assign(s.width * s.height * 3, 7);
  // The shift changes only stored values, never the length, so the size can be measured
  // beforehand. Here the file has 152 bytes and the strip 18: a shift of 152 - 18 - 8 = 126 puts
  // the strip at 134, and 134 + 18 is exactly 152. One byte more must be refused.
  const size_t fileSize = makeTiff(s).size();
  const int32_t stripBytes = int32_t(s.width * s.height * 3);
  for (int32_t past : {0, 1}) {
    // The strip moved to the file's last bytes, or one byte beyond.
    s.stripOffsetShift = int32_t(fileSize) - stripBytes - 8 + past;
    mTemp.write("end.tif", makeTiff(s));
    CImageFile image;
    EXPECT_EQ(load(image, "end.tif"), past ? "File is corrupt." : "") << past;
  }
}

// Without a rows-per-strip entry no strip is known to hold a row.
TEST_F(ImageFiles, TiffWithoutRowsPerStripIsRefused) {
  TiffLayout s;
  s.rowsPerStrip = s.height;  // one strip holding every row
  s.data.assign(s.width * s.height * 3, 9);
  std::string file = makeTiff(s);
  // Loading the unchanged file first proves that the later refusal comes from the renamed entry
  // alone.
  mTemp.write("listed.tif", file);
  CImageFile listed;
  ASSERT_EQ(load(listed, "listed.tif"), "");
  // The same file with entry 278 renamed to an unused tag (skipped by readers).
  const std::string entry278("\x16\x01\x04\x00", 4);
  // Searches from the end because the directory is the last block, so equal bytes further forward
  // are not picked. The pattern is tag 278 (0x0116) and type 4 in little-endian order.
  const size_t at = file.rfind(entry278);
  ASSERT_NE(at, std::string::npos);
  file[at] = '\x17';
  file[at + 1] = '\x7F';
  mTemp.write("unlisted.tif", file);
  CImageFile unlisted;
  EXPECT_EQ(load(unlisted, "unlisted.tif"), "File is corrupt.");
}

TEST_F(ImageFiles, TooFewStripsForTheHeightAreRefused) {
  TiffLayout s;
  s.height = 3;
  s.rowsPerStrip = 1;
  s.data.assign(s.width * s.height * 3, 1);
  mTemp.write("ok.tif", makeTiff(s));
  CImageFile image;
  EXPECT_EQ(load(image, "ok.tif"), "");
  // The data still holds all three rows; only the list of strips is too short.
  s.strips = 2;  // two strips of one row for three rows
  mTemp.write("short.tif", makeTiff(s));
  CImageFile cut;
  EXPECT_EQ(load(cut, "short.tif"), "File is corrupt.");
}

// Every cut of a valid file is refused with a text, never a crash.
TEST_F(ImageFiles, EveryTruncatedFileIsRefusedCleanly) {
  for (const char* name : {"cut.tga", "cut.tif"}) {
    CImageFile original;
    original.setFile(nullptr, name);
    // The TGA is written from 32-bit pixels without opacity, the TIFF as an 8-bit palette picture,
    // so different paths are cut.
    ASSERT_EQ(original.create(6, 5, std::string(name).find("tga") != std::string::npos ? 32 : 8, 0), 1);
    fillPattern(original);
    char error[256];
    ASSERT_EQ(original.save(error, sizeof error), 1) << error;
    const std::string full = mTemp.read(name);
    // Runs from an empty file to one lacking just its last byte. The loader must therefore notice
    // the loss of any byte the saver writes, including at the very end.
    for (size_t cut = 0; cut < full.size(); ++cut) {
      const std::string part = full.substr(0, cut);
      // Reading from memory avoids a file per cut. part has to outlive the load, as the stream is
      // opened on its bytes.
      CInStreamMemory in;
      in.open(part.data(), int32_t(part.size()));
      CImageFile image;
      char text[256] = "";
      EXPECT_EQ(image.loadFromStream(*CImageFileFormat::find(name), in, text, sizeof text), 0) << name << " " << cut;
      EXPECT_NE(text[0], 0) << name << " " << cut;
    }
  }
}

// ---------------------------------------------------------------- raw

TEST_F(ImageFiles, RawSizeAndDepthFollowFromTheFiles) {
  // 640 x 480 x 4 bytes. With no big.act beside it the file is taken as four bytes per pixel.
  mTemp.write("big.raw", std::string(1228800, '\x7f'));
  CImageFile image;
  ASSERT_EQ(load(image, "big.raw"), "");
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(image.depth, 32);

  mTemp.write("vga.raw", std::string(307200, '\x03'));
  std::string act(768, '\0');
  // Byte 9 is the red of entry 3, as each entry takes three bytes.
  act[9] = '\x50';
  mTemp.write("vga.act", act);
  CImageFile paletted;
  ASSERT_EQ(load(paletted, "vga.raw"), "");
  EXPECT_EQ(paletted.width, 640);
  EXPECT_EQ(paletted.height, 480);
  EXPECT_EQ(paletted.depth, 8);
  EXPECT_EQ(paletted.getPixel(10, 10), 0xFF500000u);  // index 3 -> palette entry 3 (red 0x50)
  EXPECT_EQ(paletted.hasOpacity(), 0);

  // A palette file of any other length is not a palette.
  mTemp.write("odd.act", std::string(767, '\0'));
  // The same 4096 bytes would be 64 x 64 at one byte per pixel; a width of 32 shows that the
  // 767-byte palette was ignored.
  mTemp.write("odd.raw", std::string(4096, '\0'));
  CImageFile odd;
  ASSERT_EQ(load(odd, "odd.raw"), "");
  EXPECT_EQ(odd.depth, 32);
  EXPECT_EQ(odd.width, 32);
}

TEST_F(ImageFiles, RawErrorsGiveTheirTexts) {
  // 1026 leaves a remainder of 2 when divided by 4. The 4000 bytes below do divide evenly, into
  // 1000 pixels, but that count matches no size the loader accepts.
  mTemp.write("a.raw", std::string(1026, '\0'));
  CImageFile image;
  EXPECT_EQ(load(image, "a.raw"), "No a.act, and file size of 1026 bytes not a multiple of 4.");
  mTemp.write("b.raw", std::string(4000, '\0'));
  EXPECT_EQ(load(image, "b.raw"), "Can't determine image dimensions from pixel count of 1000");
}

// ---------------------------------------------------------------- pixels

TEST_F(ImageFiles, PixelAccessorsFollowDepthAndBounds) {
  CImageFile image;
  ASSERT_EQ(image.create(3, 2, 8, 0), 1);
  image.palette[4][0] = 1;
  image.palette[4][1] = 2;
  image.palette[4][2] = 3;
  // Column 2 of row 1, the last pixel, which the clamped and wrapped reads below should also
  // reach.
  image.pixels[image.pitch + 2] = 4;
  EXPECT_EQ(image.getPixel(2, 1), 0xFF010203u);  // no opacity plane: alpha 255
  EXPECT_EQ(image.getPixel(3, 1), 0u);
  EXPECT_EQ(image.getPixel(-1, 0), 0u);
  EXPECT_EQ(image.getPixelClamped(9, 9), 0xFF010203u);
  // Wrapping -1 must give column 2 and row 1; a plain C++ remainder would stay at -1.
  EXPECT_EQ(image.getPixelWrapped(-1, -1), 0xFF010203u);
  EXPECT_EQ(image.setPixel(0, 0, 0x12345678u), 0);  // 8-bit pictures take indices only

  CImageFile empty;
  EXPECT_EQ(empty.getPixel(0, 0), 0u);

  CImageFile rgba;
  ASSERT_EQ(rgba.create(2, 2, 32, 1), 1);
  for (int i = 0; i < 4; ++i) rgba.setPixel(i % 2, i / 2, 0xFF000000u | uint32_t(i * 40));
  // The picture was created with opacity, yet the answer is 0 while every alpha is 255: the stored
  // values decide, not the way it was created.
  EXPECT_EQ(rgba.hasOpacity(), 0);
  rgba.setPixel(1, 1, 0x80FFFFFFu);
  EXPECT_EQ(rgba.hasOpacity(), 1);
  // Half of each of four pixels: the plain average.
  EXPECT_EQ(rgba.getAreaAverage(0.5f, 0.5f, 1.5f, 1.5f) & 0xFF, uint32_t((0 + 40 + 80 + 255 + 2) / 4));
}

}  // namespace
