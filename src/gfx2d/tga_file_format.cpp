// TGA files: the 18-byte header, an optional identification field, a
// 256-entry colour map for 8-bit pictures (blue, green, red), then the rows,
// bottom-up unless descriptor bit 0x20 is set.
#include <cstring>
#include <vector>

#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "gfx2d/image_file_formats.h"

namespace {

constexpr int32_t kHeaderSize = 18;
constexpr int kTypeColorMapped = 1;
constexpr int kTypeTrueColor = 2;

// The header's fields after decoding, without the origin. The helpers below give meaningful
// results once readHeader has accepted the values.
struct TgaHeader {
  uint8_t idLength = 0;
  uint8_t colorMapType = 0;
  uint8_t imageType = 0;
  uint16_t colorMapFirst = 0;
  uint16_t colorMapLength = 0;
  uint8_t colorMapEntryBits = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bitsPerPixel = 0;
  uint8_t descriptor = 0;

  // The 768 bytes are the 256 three-byte map entries that readHeader insists on. An 8-bit picture
  // without an identification field starts its rows at 18 + 768 = 786.
  int64_t dataStart() const { return kHeaderSize + idLength + (imageType == kTypeColorMapped ? 768 : 0); }
  // The 64-bit result matters when it is multiplied by the height: 65535 x 4 x 65535 is about 17
  // billion and would overflow 32 bits.
  int64_t rowBytes() const { return int64_t(width) * (bitsPerPixel / 8); }
  bool bottomUp() const { return (descriptor & 0x20) == 0; }
};

// Reads and checks the header; the picture must fit in the file.
int readHeader(CInStream& in, TgaHeader& h, char* error, size_t errorSize) {
  uint8_t raw[kHeaderSize];
  if (!imageReadAt(in, 0, raw, kHeaderSize)) return imageErrorAccessing(error, errorSize);
  CByteReader r(raw, kHeaderSize);
  h.idLength = r.u8();
  h.colorMapType = r.u8();
  h.imageType = r.u8();
  h.colorMapFirst = r.u16();
  h.colorMapLength = r.u16();
  h.colorMapEntryBits = r.u8();
  r.skip(4);  // origin
  h.width = r.u16();
  h.height = r.u16();
  h.bitsPerPixel = r.u8();
  h.descriptor = r.u8();

  // load relies on what is let through here: three or four bytes per pixel and no colour map, so
  // the rows directly follow the identification field.
  if (h.imageType == kTypeTrueColor) {
    if (h.bitsPerPixel != 24 && h.bitsPerPixel != 32)
      return imageError(error, errorSize, "%d-bit truecolor image not supported", h.bitsPerPixel);
    if (h.colorMapType != 0) return imageError(error, errorSize, "Truecolor image with colormap not supported");
  } else if (h.imageType == kTypeColorMapped) {
    // The map must be exactly 256 entries of 24 bits starting at entry 0, because dataStart and
    // load both count on 768 bytes.
    if (h.colorMapType != 1 || h.bitsPerPixel != 8 || h.colorMapFirst != 0 || h.colorMapLength != 256 ||
        h.colorMapEntryBits != 24)
      return imageError(error, errorSize, "Invalid colormapped image file format");
  } else {
    return imageError(error, errorSize, ".TGA image type %d not supported", h.imageType);
  }
  const int32_t fileSize = imageStreamSize(in);
  // A 16-bit side is always within the image layer's largest side. A side
  // of 0 is an empty picture.
  if (fileSize < 0 || h.dataStart() + h.rowBytes() * h.height > fileSize)
    return imageErrorAccessing(error, errorSize);
  return 1;
}

// Fills in the image's properties from a checked header. A 24-bit picture is announced as 32-bit
// without opacity, since load widens its pixels to four bytes; the file's own depth is kept in
// formatWords[2].
void describe(CImageFile& image, const TgaHeader& h) {
  image.width = h.width;
  image.height = h.height;
  image.depth = h.bitsPerPixel == 8 ? 8 : 32;
  image.opacityFlag = h.bitsPerPixel == 32 ? 1 : 0;
  image.formatWords[0] = (h.descriptor & 0x10) ? 1 : 0;  // right to left (not used)
  image.formatWords[1] = h.bottomUp() ? 1 : 0;
  image.formatWords[2] = h.bitsPerPixel;
  image.formatWords[3] = h.idLength;
}

}  // namespace

int CTgaFileFormat::readInfo(CImageFile& image, CInStream& in, char* error, size_t errorSize) {
  TgaHeader h;
  if (!readHeader(in, h, error, errorSize)) return 0;
  describe(image, h);
  return 1;
}

int CTgaFileFormat::load(CImageFile& image, CInStream& in, char* error, size_t errorSize) {
  TgaHeader h;
  if (!readHeader(in, h, error, errorSize)) return 0;
  const int32_t depth = h.bitsPerPixel == 8 ? 8 : 32;
  // The image must already have the size and depth that describe gives for this header. The pitch
  // test makes sure a converted row fits in its destination row.
  if (image.width != h.width || image.height != h.height || image.depth != depth || !image.pixels ||
      image.pitch < image.width * (depth / 8))
    return imageErrorAccessing(error, errorSize);

  // From here the file is read in sequence: the colour map if there is one, then the rows. No
  // further seek is needed.
  if (!in.seek(kHeaderSize + h.idLength, kSeekSet)) return imageErrorAccessing(error, errorSize);
  if (h.imageType == kTypeColorMapped) {
    uint8_t map[768];
    if (!imageReadFully(in, map, sizeof map)) return imageErrorAccessing(error, errorSize);
    for (int i = 0; i < 256; ++i) {
      // The file stores blue first and the palette red first, so the outer two bytes change
      // places.
      image.palette[i][0] = map[i * 3 + 2];
      image.palette[i][1] = map[i * 3 + 1];
      image.palette[i][2] = map[i * 3 + 0];
    }
  }
  std::vector<uint8_t> row(size_t(h.rowBytes()));
  // This is the case of a width of 0. With a height of 0 the buffer has a size but the loop below
  // does not run.
  if (row.empty()) return 1;  // no pixel to read
  for (int32_t i = 0; i < h.height; ++i) {
    if (!imageReadFully(in, row.data(), h.rowBytes())) return imageErrorAccessing(error, errorSize);
    // In a bottom-up file of 480 rows the first row read goes to row 479 and the last to row 0.
    const int32_t y = h.bottomUp() ? h.height - 1 - i : i;
    uint8_t* dst = image.pixels + size_t(y) * image.pitch;
    switch (h.bitsPerPixel) {
      case 8:
      case 32: std::memcpy(dst, row.data(), row.size()); break;
      case 24:
        for (int32_t x = 0; x < h.width; ++x) {
          // Blue, green and red are already in the image's byte order, so they are copied as they
          // stand and the fourth byte is set to opaque.
          std::memcpy(dst + size_t(x) * 4, row.data() + size_t(x) * 3, 3);
          dst[size_t(x) * 4 + 3] = 255;
        }
        break;
      default: break;
    }
  }
  return 1;
}

int CTgaFileFormat::save(CImageFile& image, COutStream& out, char* error, size_t errorSize) {
  // An 8-bit image keeps its opacity in a separate plane, for which the one-byte pixels written
  // here have no room.
  if (image.depth == 8 && image.opacityFlag)
    return imageError(error, errorSize, "Cannot save paletted imaged with alpha");
  if (image.depth != 8 && image.depth != 32) return imageError(error, errorSize, "Can't save this format");
  // The header's width and height fields are 16-bit, so a larger side would be cut off.
  if (!image.pixels || image.width <= 0 || image.height <= 0 || image.width > 65535 || image.height > 65535)
    return imageErrorWriting(error, errorSize);

  const bool mapped = image.depth == 8;
  // Without the opacity flag a 32-bit image is written as 24-bit and its fourth byte is dropped.
  const int bits = mapped ? 8 : (image.opacityFlag ? 32 : 24);
  CByteWriter w;
  // The fields up to the descriptor must add up to kHeaderSize, 18 bytes, in the order readHeader
  // takes them.
  w.u8(0);                                     // identification length
  w.u8(mapped ? 1 : 0);                        // colour-map type
  w.u8(mapped ? kTypeColorMapped : kTypeTrueColor);
  w.u16(0);                                    // first colour-map entry
  w.u16(mapped ? 256 : 0);                     // colour-map length
  w.u8(mapped ? 24 : 0);                       // colour-map entry bits
  w.u16(0);                                    // x origin
  w.u16(0);                                    // y origin
  w.u16(uint16_t(image.width));
  w.u16(uint16_t(image.height));
  w.u8(uint8_t(bits));
  // Bit 0x20 matches the loop below, which writes row 0 first. Without it a reader would turn the
  // picture upside down.
  w.u8(0x20);  // rows top-down
  if (mapped)
    for (int i = 0; i < 256; ++i) {
      w.u8(image.palette[i][2]);
      w.u8(image.palette[i][1]);
      w.u8(image.palette[i][0]);
    }
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels + size_t(y) * image.pitch;
    if (bits == 24) {
      for (int32_t x = 0; x < image.width; ++x) w.bytes(row + size_t(x) * 4, 3);
    } else {
      w.bytes(row, size_t(image.width) * (bits / 8));
    }
  }
  // The whole file is built in memory and handed to the stream in a single call, so the checks
  // above fail before output is written.
  if (!imageWriteAll(out, w.data())) return imageErrorWriting(error, errorSize);
  return 1;
}
