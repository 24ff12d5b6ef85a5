// TIFF files: an 8-byte header ("II" little-endian or "MM" big-endian, the
// number 42, the offset of the first directory), one directory of 12-byte
// entries, and the picture in uncompressed chunky strips of 8-bit samples.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/io/byte_order.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "gfx2d/image_file_formats.h"

namespace {

enum : uint16_t {
  kTagNewSubfileType = 254,
  kTagWidth = 256,
  kTagHeight = 257,
  kTagBitsPerSample = 258,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagStripOffsets = 273,
  kTagSamplesPerPixel = 277,
  kTagRowsPerStrip = 278,
  kTagStripByteCounts = 279,
  kTagPlanarConfiguration = 284,
  kTagColorMap = 320,
};

// The entry types that TiffReader::values can decode, with 1, 2 and 4 bytes per value.
enum : uint16_t { kTypeByte = 1, kTypeShort = 3, kTypeLong = 4 };

constexpr int kPhotometricRgb = 2;
constexpr int kPhotometricPalette = 3;
// 256 entries for each of red, green and blue.
constexpr uint32_t kColorMapValues = 768;

// What the directory says about the picture.
struct TiffLayout {
  bool bigEndian = false;
  uint32_t width = 0;
  uint32_t height = 0;
  int samples = 0;          // from the bits-per-sample entry; 0 when it is missing
  int samplesPerPixel = 0;  // 0 when the entry is missing
  int photometric = -1;
  uint32_t rowsPerStrip = 0;  // 0 when the entry is missing: no strip covers a row
  std::vector<uint32_t> stripOffsets;
  // Kept undecoded for describe. When the offsets take more than four bytes, it is the file
  // position of their array.
  uint32_t stripOffsetsField = 0;  // the entry's value field
  bool hasColorMap = false;
  uint32_t colorMapOffset = 0;
  std::vector<uint16_t> colorMap;  // 256 reds, 256 greens, 256 blues

  int bitsPerPixel() const { return samples * 8; }
  // Samples are one byte each, so a row is width x samples bytes: 640 pixels of RGB take 1920.
  int64_t rowBytes() const { return int64_t(width) * samples; }
};

// Reads values of the file's byte order within the file's bounds.
class TiffReader {
 public:
  TiffReader(CInStream& in, int32_t size, bool bigEndian) : mIn(in), mSize(size), mBigEndian(bigEndian) {}

  uint16_t u16(const uint8_t* p) const { return mBigEndian ? readBE16(p) : readLE16(p); }
  uint32_t u32(const uint8_t* p) const { return mBigEndian ? readBE32(p) : readLE32(p); }

  bool bytesAt(uint32_t offset, void* out, uint32_t length) {
    // The sum is made in 64 bits, since an offset near the top of the 32-bit range plus a length
    // would otherwise wrap round and pass the test.
    if (uint64_t(offset) + length > uint64_t(mSize)) return false;
    return imageReadAt(mIn, offset, out, length);
  }

  // The count values of an entry (bytes, shorts or longs; inline when they
  // fit in the 4-byte value field); false for other types or values outside the file.
  bool values(uint16_t type, uint32_t count, const uint8_t* field, std::vector<uint32_t>& out) {
    out.clear();
    uint32_t unit = type == kTypeByte ? 1 : type == kTypeShort ? 2 : type == kTypeLong ? 4 : 0;
    if (unit == 0 || count == 0) return false;
    // Checked before the buffer is allocated, so a false count cannot ask for more memory than the
    // file is long.
    if (uint64_t(count) * unit > uint64_t(mSize)) return false;
    std::vector<uint8_t> bytes(size_t(count) * unit);
    // Inline values sit at the start of the field, so bytes are copied and then decoded by their
    // own size. In an "MM" file a short 8 is stored as 00 08 00 00; read as a long it would give
    // 524288. Two shorts still fit, while three take 6 bytes and the field is an offset.
    if (bytes.size() <= 4) std::memcpy(bytes.data(), field, bytes.size());
    else if (!bytesAt(u32(field), bytes.data(), uint32_t(bytes.size()))) return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = bytes.data() + size_t(i) * unit;
      out[i] = unit == 1 ? *p : unit == 2 ? u16(p) : u32(p);
    }
    return true;
  }

 private:
  CInStream& mIn;
  int32_t mSize;
  bool mBigEndian;
};

// Reads the header and the first directory and checks that the picture is
// one this handler reads and that every strip lies in the file.
int readLayout(CInStream& in, TiffLayout& t, char* error, size_t errorSize) {
  const int32_t fileSize = imageStreamSize(in);
  uint8_t header[8];
  if (fileSize < 8 || !imageReadAt(in, 0, header, 8)) return imageErrorCorrupt(error, errorSize);
  if (header[0] == 'I' && header[1] == 'I') t.bigEndian = false;
  else if (header[0] == 'M' && header[1] == 'M') t.bigEndian = true;
  else return imageErrorCorrupt(error, errorSize);
  // The byte order must be known before this point, since the number 42 and what follows are
  // decoded with it.
  TiffReader r(in, fileSize, t.bigEndian);
  if (r.u16(header + 2) != 42) return imageErrorCorrupt(error, errorSize);
  const uint32_t directory = r.u32(header + 4);

  uint8_t countBytes[2];
  if (!r.bytesAt(directory, countBytes, 2)) return imageErrorCorrupt(error, errorSize);
  // Every entry is read: the count is 16-bit, so the table is at most
  // 65535 x 12 bytes, and it must lie inside the file.
  const uint32_t entries = r.u16(countBytes);
  if (entries == 0) return imageErrorCorrupt(error, errorSize);
  std::vector<uint8_t> table(size_t(entries) * 12);
  // The directory's two count bytes were found to lie inside the file, so adding 2 cannot wrap.
  if (!r.bytesAt(directory + 2, table.data(), uint32_t(table.size()))) return imageErrorCorrupt(error, errorSize);

  std::vector<uint32_t> v;
  for (uint32_t e = 0; e < entries; ++e) {
    const uint8_t* entry = table.data() + size_t(e) * 12;
    const uint16_t tag = r.u16(entry);
    const uint16_t type = r.u16(entry + 2);
    const uint32_t count = r.u32(entry + 4);
    const uint8_t* field = entry + 8;
    switch (tag) {
      case kTagWidth:
      case kTagHeight:
      case kTagCompression:
      case kTagPhotometric:
      case kTagSamplesPerPixel:
      case kTagRowsPerStrip:
      case kTagPlanarConfiguration:
        // These entries need a single value, so at most one is decoded. A count of 0 makes values
        // fail, which is what guarantees v[0] in the second switch.
        if (!r.values(type, std::min<uint32_t>(count, 1), field, v)) return imageErrorCorrupt(error, errorSize);
        break;
      default: break;
    }
    switch (tag) {
      case kTagWidth: t.width = v[0]; break;
      case kTagHeight: t.height = v[0]; break;
      case kTagBitsPerSample:
        // The count of this entry is taken as the number of samples per pixel, so RGB gives 3 and
        // a palette picture with opacity gives 2.
        if (count < 1 || count > 4) return imageError(error, errorSize, "Unsupported BitsPerSample/count");
        if (!r.values(type, count, field, v)) return imageErrorCorrupt(error, errorSize);
        for (uint32_t bits : v)
          if (bits != 8) return imageError(error, errorSize, "Unsupported BitsPerSample/count");
        t.samples = int(count);
        break;
      case kTagCompression:
        if (v[0] != 1) return imageError(error, errorSize, "Unsupported Compression: %d", int(v[0]));
        break;
      case kTagPhotometric: t.photometric = int(v[0]); break;
      case kTagStripOffsets:
        // One offset per strip, possibly stored as shorts; values widens them to 32 bits.
        if (!r.values(type, count, field, t.stripOffsets)) return imageErrorCorrupt(error, errorSize);
        t.stripOffsetsField = r.u32(field);
        break;
      case kTagSamplesPerPixel:
        if (v[0] < 1 || v[0] > 4) return imageError(error, errorSize, "Unsupported BitsPerSample/count");
        t.samplesPerPixel = int(v[0]);
        break;
      case kTagRowsPerStrip:
        t.rowsPerStrip = v[0];
        break;
      case kTagPlanarConfiguration:
        if (v[0] != 1) return imageError(error, errorSize, "Unsupported PlanarConfiguration: %d", int(v[0]));
        break;
      case kTagColorMap:
        // At 768 values the map cannot fit in the entry, so the field read below is its position
        // in the file.
        if (count != kColorMapValues || !r.values(type, count, field, v)) return imageErrorCorrupt(error, errorSize);
        t.colorMap.assign(v.begin(), v.end());
        t.colorMapOffset = r.u32(field);
        t.hasColorMap = true;
        break;
      default: break;  // other tags are skipped
    }
  }

  if (t.samples == 0) return imageErrorCorrupt(error, errorSize);  // the bits are not known
  // The entry may be missing, but when present it must agree with the count of bits-per-sample
  // values.
  if (t.samplesPerPixel != 0 && t.samplesPerPixel != t.samples)
    return imageError(error, errorSize, "Unsupported BitsPerSample/count");
  // Without a photometric entry the samples say what the picture is: one or
  // two a palette picture (with its colour map), three or four RGB.
  const bool unstated = t.photometric == -1;
  // The stated kind and the sample count must agree. RGB with one sample, or a palette picture
  // with three, matches neither line and is refused below.
  const bool rgb = (unstated || t.photometric == kPhotometricRgb) && t.samples >= 3;
  const bool paletted = (unstated || t.photometric == kPhotometricPalette) && t.samples <= 2;
  if (!rgb && !paletted) return imageError(error, errorSize, "Unsupported PhotometricInterpretation: %d", t.photometric);

  // The product of strips and rows per strip must reach the height, so the strip loops here and in
  // load stay within stripOffsets. For 480 rows in strips of 64, 8 strips cover 512 and pass,
  // while 7 cover 448 and are refused.
  if (t.width == 0 || t.height == 0 || t.width > uint32_t(kMaxImageSide) || t.height > uint32_t(kMaxImageSide) ||
      t.stripOffsets.empty() || (paletted && !t.hasColorMap) || t.rowsPerStrip == 0 ||
      uint64_t(t.stripOffsets.size()) * t.rowsPerStrip < t.height)
    return imageErrorCorrupt(error, errorSize);
  // Uncompressed rows: the picture cannot be larger than the file, and each
  // strip that holds rows must lie inside it.
  if (uint64_t(t.rowBytes()) * t.height > uint64_t(fileSize)) return imageErrorCorrupt(error, errorSize);
  for (size_t s = 0; uint64_t(s) * t.rowsPerStrip < t.height; ++s) {
    // The last strip may be short: with 480 rows in strips of 64, strip 7 starts at row 448 and
    // holds 32 rows. Strips beyond the height are not examined.
    const uint64_t rows = std::min<uint64_t>(t.rowsPerStrip, t.height - uint64_t(s) * t.rowsPerStrip);
    if (uint64_t(t.stripOffsets[s]) + rows * uint64_t(t.rowBytes()) > uint64_t(fileSize))
      return imageErrorCorrupt(error, errorSize);
  }
  return 1;
}

// Maps the sample count to the image: 1 is 8-bit, 2 is 8-bit with an opacity plane, 3 is 32-bit
// without opacity, 4 is 32-bit with it. The format words keep details of the file's layout.
void describe(CImageFile& image, const TiffLayout& t) {
  image.width = int32_t(t.width);
  image.height = int32_t(t.height);
  image.depth = t.samples <= 2 ? 8 : 32;
  image.opacityFlag = (t.samples == 2 || t.samples == 4) ? 1 : 0;
  image.formatWords[0] = int32_t(t.rowsPerStrip);
  // With a single strip the word holds its decoded offset, because a short stored inline would not
  // read correctly from the raw field in both byte orders.
  image.formatWords[1] = int32_t(t.stripOffsets.size() == 1 ? t.stripOffsets[0] : t.stripOffsetsField);
  image.formatWords[2] = int32_t(t.stripOffsets.size());
  image.formatWords[3] = int32_t(t.colorMapOffset);
  image.formatWords[4] = t.bigEndian ? 1 : 0;
  image.formatWords[5] = t.bitsPerPixel();
}

// Writes one 12-byte directory entry. A single short takes the first two bytes of the value field
// and is padded with zeros; otherwise the four bytes hold the value itself, or the file offset of
// values that do not fit.
void addEntry(CByteWriter& w, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  w.u16(tag);
  w.u16(type);
  w.u32(count);
  if (type == kTypeShort && count == 1) {
    w.u16(uint16_t(value));
    w.u16(0);
  } else {
    w.u32(value);
  }
}

}  // namespace

int CTiffFileFormat::matches(const char* fileName) const {
  // A null name is treated as empty, and a name without an extension does not match.
  std::string ext;
  splitPath(fileName ? fileName : "", nullptr, nullptr, nullptr, &ext);
  return !ext.empty() && (compareExtensions(ext.c_str(), ".tif") == 0 || compareExtensions(ext.c_str(), ".tiff") == 0);
}

int CTiffFileFormat::readInfo(CImageFile& image, CInStream& in, char* error, size_t errorSize) {
  TiffLayout t;
  if (!readLayout(in, t, error, errorSize)) return 0;
  describe(image, t);
  return 1;
}

int CTiffFileFormat::load(CImageFile& image, CInStream& in, char* error, size_t errorSize) {
  TiffLayout t;
  if (!readLayout(in, t, error, errorSize)) return 0;
  const int32_t depth = t.samples <= 2 ? 8 : 32;
  const bool plane = t.samples == 2;
  // The image must already have the form describe gives for this file, with an opacity buffer when
  // there are two samples. The row copies below check no bounds of their own and depend on this
  // test.
  if (image.width != int32_t(t.width) || image.height != int32_t(t.height) || image.depth != depth ||
      !image.pixels || image.pitch < image.width * (depth / 8) ||
      (plane && (!image.opacity || image.opacityPitch < image.width)))
    return imageErrorCorrupt(error, errorSize);

  const size_t rowBytes = size_t(t.rowBytes());
  std::vector<uint8_t> strip;
  for (size_t s = 0; uint64_t(s) * t.rowsPerStrip < t.height; ++s) {
    const uint32_t first = uint32_t(s * t.rowsPerStrip);
    const uint32_t rows = std::min<uint32_t>(t.rowsPerStrip, t.height - first);
    strip.resize(rowBytes * rows);
    // Strips are read at their own offsets, so they may lie in the file in another order than
    // their rows.
    if (!imageReadAt(in, t.stripOffsets[s], strip.data(), int64_t(strip.size())))
      return imageErrorAccessing(error, errorSize);
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t* src = strip.data() + size_t(r) * rowBytes;
      uint8_t* dst = image.pixels + size_t(first + r) * image.pitch;
      switch (t.bitsPerPixel()) {
        case 8: std::memcpy(dst, src, rowBytes); break;
        case 16: {
          uint8_t* op = image.opacity + size_t(first + r) * image.opacityPitch;
          for (uint32_t x = 0; x < t.width; ++x) {
            // Palette index and opacity alternate in the file but go to separate planes, each with
            // its own pitch.
            dst[x] = src[x * 2];
            op[x] = src[x * 2 + 1];
          }
          break;
        }
        case 24:
        case 32: {
          const int n = t.samples;
          for (uint32_t x = 0; x < t.width; ++x) {
            const uint8_t* p = src + size_t(x) * n;
            uint8_t* q = dst + size_t(x) * 4;
            // The file has red first and the image blue first, so the two change places.
            // Three-sample pixels get an opaque fourth byte.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = n == 4 ? p[3] : 255;
          }
          break;
        }
        default: return imageError(error, errorSize, "Invalid bitsPerPixel: %d", t.bitsPerPixel());
      }
    }
  }
  if (depth == 8 && t.hasColorMap)
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) image.palette[i][c] = uint8_t(uint32_t(t.colorMap[size_t(c) * 256 + i]) * 255 / 65535);
  return 1;
}

int CTiffFileFormat::save(CImageFile& image, COutStream& out, char* error, size_t errorSize) {
  if (image.depth != 8 && image.depth != 32) return imageError(error, errorSize, "Can't save this format");
  if (!image.pixels || image.width <= 0 || image.height <= 0) return imageErrorWriting(error, errorSize);
  const bool paletted = image.depth == 8;
  // The opacity plane is written when the flag is set and the buffer exists; otherwise the picture
  // is saved with one sample.
  const bool plane = paletted && image.opacityFlag && image.opacity;
  // A 32-bit image is written with four samples whatever its opacity flag says.
  const int samples = paletted ? (plane ? 2 : 1) : 4;
  // Must equal the number of entries written below, since the strip's offset is computed from it.
  // The twelfth is the colour map.
  const uint32_t entries = paletted ? 12 : 11;
  const uint32_t directoryBytes = 2 + entries * 12 + 4;
  // Header, entry count, entries and the closing zero come first, so the strip starts at 8 + 150 =
  // 158 with a palette and at 8 + 138 = 146 without.
  const uint32_t stripOffset = 8 + directoryBytes;
  const uint64_t stripBytes = uint64_t(image.width) * image.height * samples;
  // readLayout works with a signed 32-bit file size, so larger files are refused. The 1536 bytes
  // of a colour map are allowed for in both cases, as the larger of the two possible extras.
  if (stripOffset + stripBytes + 2 * kColorMapValues > uint64_t(INT32_MAX)) return imageErrorWriting(error, errorSize);
  const uint32_t afterStrip = stripOffset + uint32_t(stripBytes);
  // Extra data after the strip: the colour map, or the four bits-per-sample values.
  const uint32_t extraOffset = afterStrip;

  CByteWriter w;
  w.u8('I');
  w.u8('I');
  w.u16(42);
  w.u32(8);
  w.u16(uint16_t(entries));
  // TIFF wants the entries in ascending tag order, so a new one must go in at its place and be
  // counted in entries.
  addEntry(w, kTagNewSubfileType, kTypeLong, 1, 0);
  addEntry(w, kTagWidth, kTypeLong, 1, uint32_t(image.width));
  addEntry(w, kTagHeight, kTypeLong, 1, uint32_t(image.height));
  if (samples <= 2) {
    // One or two shorts fit inside the entry, so it is written out by hand. With one sample the
    // second short is padding.
    w.u16(kTagBitsPerSample);
    w.u16(kTypeShort);
    w.u32(uint32_t(samples));
    w.u16(8);
    w.u16(samples == 2 ? 8 : 0);
  } else {
    // Four shorts take 8 bytes and do not fit in the entry, so it points at the values written
    // after the strip.
    addEntry(w, kTagBitsPerSample, kTypeShort, uint32_t(samples), extraOffset);
  }
  addEntry(w, kTagCompression, kTypeShort, 1, 1);
  addEntry(w, kTagPhotometric, kTypeShort, 1, paletted ? kPhotometricPalette : kPhotometricRgb);
  addEntry(w, kTagStripOffsets, kTypeLong, 1, stripOffset);
  addEntry(w, kTagSamplesPerPixel, kTypeShort, 1, uint32_t(samples));
  // The whole picture is one strip, so the rows per strip equal the height.
  addEntry(w, kTagRowsPerStrip, kTypeLong, 1, uint32_t(image.height));
  addEntry(w, kTagStripByteCounts, kTypeLong, 1, uint32_t(stripBytes));
  addEntry(w, kTagPlanarConfiguration, kTypeShort, 1, 1);
  if (paletted) addEntry(w, kTagColorMap, kTypeShort, kColorMapValues, extraOffset);
  w.u32(0);  // no further directory

  // Rows are packed without the image's padding, so the bytes written come to exactly stripBytes
  // and extraOffset points where it should.
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels + size_t(y) * image.pitch;
    if (paletted && plane) {
      const uint8_t* op = image.opacity + size_t(y) * image.opacityPitch;
      for (int32_t x = 0; x < image.width; ++x) {
        w.u8(row[x]);
        w.u8(op[x]);
      }
    } else if (paletted) {
      w.bytes(row, size_t(image.width));
    } else {
      for (int32_t x = 0; x < image.width; ++x) {
        const uint8_t* p = row + size_t(x) * 4;
        // Blue and red change places here, the reverse of what load does.
        w.u8(p[2]);
        w.u8(p[1]);
        w.u8(p[0]);
        w.u8(p[3]);
      }
    }
  }
  if (paletted) {
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) w.u16(uint16_t(uint32_t(image.palette[i][c]) * 65535 / 255));
  } else {
    // These are the values the bits-per-sample entry points at, so they must directly follow the
    // strip.
    for (int i = 0; i < 4; ++i) w.u16(8);
  }
  if (!imageWriteAll(out, w.data())) return imageErrorWriting(error, errorSize);
  return 1;
}
