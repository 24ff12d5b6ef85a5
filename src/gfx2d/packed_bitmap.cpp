/*
 * Packs 8-bit pictures into runs of opaque pixels and reads, writes, recolours and draws them in
 * that form. Pixels enter through load, which packs a raw picture, or through read, which checks a
 * stored one. Both fill the same row offsets and span data, and the later code walks these without
 * checking them again. Palette remapping overwrites the stored indices, so it follows a fresh load
 * or refresh. Span data can be dropped while size and offsets stay, and mHasSpans tells the two
 * states apart. The draw methods differ in the clip rectangle and picture part they hand to
 * drawSpans.
 */
#include "gfx2d/packed_bitmap.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "foundation/files/file_layer.h"
#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/cockpit_utils.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/packed_bitmap_internal.h"
#include "gfx2d/source_modules.h"
#include "render/screen.h"

namespace {

// The tag and six 32-bit values: 4 + 6 * 4 = 28.
constexpr int kHeaderBytes = 28;
constexpr uint32_t kChunk = 65536;

// Span bytes: the 4-byte head and the pixels padded to a multiple of 4.
uint32_t spanBytes(uint32_t n) { return 4 + ((n + 3) & ~3u); }

// Checks one row of span data: every span inside the picture and the spans
// filling the row's bytes exactly, so that no draw or copy leaves the target
// or the span data. Empty or overlapping spans do no harm and are kept.
bool validRow(const uint8_t* data, uint32_t begin, uint32_t end, int width) {
  // The caller has already made sure that begin does not exceed end and that end lies within the
  // data.
  uint32_t at = begin;
  while (at < end) {
    // The head must fit before it is read. The unsigned subtraction cannot wrap, because at stays
    // below end here.
    if (end - at < 4) return false;
    const uint32_t x = readLE16(data + at), n = readLE16(data + at + 2);
    // The padding counts as well: a span of 5 pixels takes 4 + 8 = 12 bytes, so with 10 bytes left
    // in the row it is refused.
    if (x + n > uint32_t(width) || spanBytes(n) > end - at) return false;
    at += spanBytes(n);
  }
  return true;
}

}  // namespace

// Leaves module as it is, so a caller that wants another source name sets it before or after this
// call.
bool SBitmapError::fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatTextV(text, sizeof text, format, args);
  va_end(args);
  return false;
}

namespace packed_bitmap {

bool readChunked(CInStream& in, std::vector<uint8_t>* out, uint64_t n) {
  // Without out, each block lands at the start of scratch, which therefore never grows past one
  // block.
  std::vector<uint8_t> scratch;
  std::vector<uint8_t>& target = out ? *out : scratch;
  target.clear();
  uint64_t done = 0;
  while (done < n) {
    // For n = 150000 the blocks are 65536, 65536 and 18928 bytes. The target grows only as far as
    // the data has been asked for, so a false size fails at the first short read.
    const uint32_t part = uint32_t(std::min<uint64_t>(kChunk, n - done));
    const size_t at = out ? size_t(done) : 0;
    target.resize(at + part);
    if (in.read(target.data() + at, int32_t(part)) != int32_t(part)) return false;
    done += part;
  }
  return true;
}

std::string nameWithExtension(const char* name, const char* extension) {
  char path[kMaxPathLength];
  copyText(path, sizeof path, name ? name : "");
  changeExtension(path, extension);
  return path;
}

bool hasExtension(const char* name, const char* extension) {
  std::string ext;
  splitPath(name ? name : "", nullptr, nullptr, nullptr, &ext);
  // A name with no extension matches nothing, whatever extension is asked for.
  return !ext.empty() && compareExtensions(ext.c_str(), extension) == 0;
}

}  // namespace packed_bitmap

using packed_bitmap::hasExtension;
using packed_bitmap::nameWithExtension;
using packed_bitmap::readChunked;

// ---------------------------------------------------------------- building

CPackedBitmap::CPackedBitmap() = default;

CPackedBitmap::CPackedBitmap(const char* rawName, int width, int height, int transparent, int remap) {
  loadRaw(rawName, width, height, transparent, remap);
}

void CPackedBitmap::setName(const char* name) { copyText(mName, sizeof mName, name ? name : ""); }

// Size, row offsets, name and transparent index stay, so the picture can still be measured and
// later be packed again at the same size. The shrink follows the clear because clearing alone
// keeps the capacity.
void CPackedBitmap::dropSpanData() {
  mSpans.clear();
  mSpans.shrink_to_fit();
  mHasSpans = false;
}

// Builds the offsets and spans in local vectors and moves them in at the end. The name is not
// touched, so callers set it first if the out-of-memory message is to show it.
void CPackedBitmap::load(const uint8_t* pixels, int width, int height, int transparent, int stride) {
  if (!pixels || width <= 0 || height <= 0 || width > kPackedBitmapMaxSide || height > kPackedBitmapMaxSide ||
      stride < width)
    FATAL_ERROR_IN(kPackedBitmapModule, "CPackedBitmap::load - invalid picture %dx%d (stride %d)", width, height, stride);
  std::vector<uint32_t> offsets;
  try {
    // One entry more than there are rows, so that row y always ends at offsets[y + 1], the last
    // row included.
    offsets.resize(size_t(height) + 1);
  } catch (const std::bad_alloc&) {
    FATAL_ERROR_IN(kPackedBitmapModule, "Unable to allocate memory for rowOffset table in CPackedBitmap::load");
  }
  std::vector<uint8_t> spans;
  for (int y = 0; y < height; ++y) {
    offsets[size_t(y)] = uint32_t(spans.size());
    const uint8_t* row = pixels + size_t(y) * size_t(stride);
    int x = 0;
    // With transparent index 0, the row 0 0 5 6 7 0 0 9 gives the spans (start 2, length 3) and
    // (start 7, length 1), 8 bytes each. The next row's offset is then 16 higher. A fully
    // transparent row adds nothing and has two equal offsets.
    while (x < width) {
      while (x < width && row[x] == transparent) ++x;
      if (x >= width) break;
      const int start = x;
      while (x < width && row[x] != transparent) ++x;
      const uint32_t n = uint32_t(x - start);
      const size_t at = spans.size();
      try {
        // The zero fill sets the padding bytes, so equal pictures give equal span data and equal
        // files.
        spans.resize(at + spanBytes(n), 0);
      } catch (const std::bad_alloc&) {
        FATAL_ERROR_IN(kPackedBitmapModule, "Out of memory packing file \"%s\" on row %u trying to get %u bytes", mName, unsigned(y),
                    unsigned(at + spanBytes(n)));
      }
      // The side limit of 65535 keeps both start and length within 16 bits.
      writeLE16(spans.data() + at, uint16_t(start));
      writeLE16(spans.data() + at + 2, uint16_t(n));
      std::memcpy(spans.data() + at + 4, row + start, n);
    }
  }
  offsets[size_t(height)] = uint32_t(spans.size());
  spans.shrink_to_fit();
  mWidth = width;
  mHeight = height;
  mRowOffsets = std::move(offsets);
  mSpans = std::move(spans);
  mHasSpans = true;
  mTransparent = transparent;
}

void CPackedBitmap::loadRaw(const char* name, int width, int height, int transparent, int remap) {
  setName(name);
  if (width <= 0 || height <= 0 || width > kPackedBitmapMaxSide || height > kPackedBitmapMaxSide)
    FATAL_ERROR_IN(kPackedBitmapModule, "CPackedBitmap::load - invalid picture %dx%d (stride %d)", width, height, width);
  // The sides are checked first, so the product fits: 65535 * 65535 = 4294836225 is still below
  // 2^32.
  const uint32_t size = uint32_t(width) * uint32_t(height);
  uint8_t* pixels = loadBitmapFile(name, nullptr, size);
  load(pixels, width, height, transparent, width);
  std::free(pixels);
  if (remap) remapByOwnPalette();
}

// Copies new indices into the spans as they stand; the shape is not worked out again. A pixel
// inside a span is copied even if it now has the transparent index, and a pixel outside the spans
// is ignored. A changed outline needs load instead.
void CPackedBitmap::refresh(const uint8_t* pixels, int stride) {
  if (!mHasSpans || !pixels || stride < mWidth) return;
  for (int y = 0; y < mHeight; ++y) {
    const uint8_t* row = pixels + size_t(y) * size_t(stride);
    uint32_t at = mRowOffsets[size_t(y)];
    const uint32_t end = mRowOffsets[size_t(y) + 1];
    while (at < end) {
      const uint32_t x = readLE16(mSpans.data() + at), n = readLE16(mSpans.data() + at + 2);
      std::memcpy(mSpans.data() + at + 4, row + x, n);
      at += spanBytes(n);
    }
  }
}

void CPackedBitmap::refreshRaw(const char* name) {
  if (!mHasSpans) return;
  // The file is read at the size the bitmap already has, since raw files carry no size of their
  // own.
  uint8_t* pixels = loadBitmapFile(name, nullptr, uint32_t(mWidth) * uint32_t(mHeight));
  refresh(pixels, mWidth);
  std::free(pixels);
}

// ---------------------------------------------------------------- PBM files

bool CPackedBitmap::read(CInStream& in, bool loadSpans, SBitmapError& error) {
  static const char kShort[] = "IO error reading PBM (possibly corrupt file).";
  static const char kCorrupt[] = "Corrupt data detected reading PBM.";
  uint8_t header[kHeaderBytes];
  if (in.read(header, kHeaderBytes) != kHeaderBytes) return error.fail(kShort);
  // The sizes are taken as signed, so a value with the top bit set turns negative and is refused
  // below.
  const int32_t width = int32_t(readLE32(header + 4)), height = int32_t(readLE32(header + 8));
  const int32_t left = int32_t(readLE32(header + 12)), top = int32_t(readLE32(header + 16));
  const int32_t right = int32_t(readLE32(header + 20)), bottom = int32_t(readLE32(header + 24));
  if (readLE32(header) != kPBMTag || width <= 0 || height <= 0 || width > kPackedBitmapMaxSide ||
      height > kPackedBitmapMaxSide || left != 0 || top != 0 || right != width - 1 || bottom != height - 1)
    return error.fail(kCorrupt);

  std::vector<uint8_t> table;
  std::vector<uint32_t> offsets;
  try {
    // The height limit bounds the table at 65536 * 4 = 262144 bytes.
    if (!readChunked(in, &table, (uint64_t(height) + 1) * 4)) return error.fail(kShort);
    offsets.resize(size_t(height) + 1);
  } catch (const std::bad_alloc&) {
    return error.fail("Out of memory reading PBM");
  }
  for (size_t r = 0; r <= size_t(height); ++r) offsets[r] = readLE32(table.data() + r * 4);
  // Rising offsets give every row a begin no greater than its end, and none beyond the last
  // offset, which is the size of the span data. validRow relies on both.
  for (size_t r = 0; r < size_t(height); ++r)
    if (offsets[r + 1] < offsets[r]) return error.fail(kCorrupt);

  const uint32_t total = offsets[size_t(height)];
  std::vector<uint8_t> spans;
  try {
    // Even when the spans are not wanted, their bytes are consumed, which leaves the stream at the
    // start of the next image in a set.
    if (!readChunked(in, loadSpans ? &spans : nullptr, total)) return error.fail(kShort);
  } catch (const std::bad_alloc&) {
    return error.fail("Out of memory reading PBM");
  }
  if (loadSpans)
    for (size_t r = 0; r < size_t(height); ++r)
      if (!validRow(spans.data(), offsets[r], offsets[r + 1], width)) return error.fail(kCorrupt);

  // Members change only after every check has passed, so a refused image leaves the bitmap as it
  // was. The name and the transparent index are not part of the format and keep their values.
  mWidth = width;
  mHeight = height;
  mRowOffsets = std::move(offsets);
  mSpans = std::move(spans);
  mHasSpans = loadSpans;
  return true;
}

void CPackedBitmap::read(CInStream& in, bool loadSpans) {
  SBitmapError error;
  if (!read(in, loadSpans, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
}

void CPackedBitmap::readPBM(const char* name, int remap) {
  CInStreamFile in;
  if (!in.openInDir(kArtFolder, name, true)) FATAL_ERROR_IN(kPackedBitmapModule, "Unable to open PBM file %s", name);
  read(in, true);
  // The name must be in place before the remap, which derives the palette file from it.
  setName(name);
  if (remap) remapByOwnPalette();
}

// Gathers the whole image in memory and sends it with one call. A bitmap whose span data was
// dropped gives false and writes nothing.
bool CPackedBitmap::write(COutStream& out) const {
  if (!mHasSpans || mRowOffsets.size() != size_t(mHeight) + 1) return false;
  CByteWriter w;
  w.u32(kPBMTag);
  for (int32_t v : {mWidth, mHeight, 0, 0, mWidth - 1, mHeight - 1}) w.s32(v);
  for (uint32_t offset : mRowOffsets) w.u32(offset);
  w.bytes(mSpans.data(), mSpans.size());
  return out.write(w.data().data(), int32_t(w.data().size())) == int32_t(w.data().size());
}

void CPackedBitmap::writePBM(const char* path) const {
  COutStreamFile out;
  if (!out.open(path, "wb")) FATAL_ERROR_IN(kPackedBitmapModule, "Unable to create PBM file %s", path);
  const bool written = write(out);
  // The close comes first in the condition so that it runs even after a failed write, and its own
  // failure counts as a failed file.
  if (!out.close() || !written) FATAL_ERROR_IN(kPackedBitmapModule, "Error writing PBM");
}

void CPackedBitmap::reload(int remap) {
  if (hasExtension(mName, ".raw")) {
    // With spans present only the colours are renewed and the outline stays. Without them the
    // picture is packed anew from the kept size and transparent index.
    if (mHasSpans) {
      refreshRaw(mName);
      if (remap) remapByOwnPalette();
    } else {
      loadRaw(mName, mWidth, mHeight, mTransparent, remap);
    }
  } else if (hasExtension(mName, ".pbm")) {
    // readPBM sets mName from its argument, so it gets a copy instead of mName itself.
    const std::string name = mName;
    readPBM(name.c_str(), remap);
  }
}

// ---------------------------------------------------------------- palettes

bool CPackedBitmap::buildRemapTable(const char* pictureName, uint8_t table[256]) {
  // Filled first, so the table is usable even when the palette file is missing or shorter than 256
  // * 3 = 768 bytes.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
  std::vector<uint8_t> palette;
  if (!readWholeFile(kArtFolder, nameWithExtension(pictureName, ".act").c_str(), palette) || palette.size() < 768)
    return false;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = palette.data() + i * 3;
    // The top five bits of each component form a 15-bit index. The colour (255, 128, 0) gives 31 *
    // 1024 + 16 * 32 + 0 = 32256, and the highest index is 32767.
    table[i] = gQuickColorMap[(c[0] >> 3) * 1024 + (c[1] >> 3) * 32 + (c[2] >> 3)];
  }
  return true;
}

// Replaces the indices in place, so a second call maps the already mapped values again. Use it
// once for each fresh set of pixels.
void CPackedBitmap::remap(const uint8_t table[256]) {
  if (!mHasSpans) return;
  for (int y = 0; y < mHeight; ++y)
    forEachSpan(y, [&](uint32_t, uint32_t n, uint8_t* pixels) {
      for (uint32_t i = 0; i < n; ++i) pixels[i] = table[pixels[i]];
    });
}

void CPackedBitmap::remapByOwnPalette() {
  uint8_t table[256];
  if (buildRemapTable(mName, table)) remap(table);
}

// ---------------------------------------------------------------- queries and drawing

template <typename Visit>
void CPackedBitmap::forEachSpan(int row, Visit visit) const {
  if (!mHasSpans || row < 0 || row >= mHeight) return;
  // The cast lets one walker serve both remap, which writes through the pointer, and the const
  // readers. Visitors called from const methods take the pixels as const.
  uint8_t* data = const_cast<uint8_t*>(mSpans.data());
  uint32_t at = mRowOffsets[size_t(row)];
  const uint32_t end = mRowOffsets[size_t(row) + 1];
  while (at < end) {
    const uint32_t n = readLE16(data + at + 2);
    visit(uint32_t(readLE16(data + at)), n, data + at + 4);
    at += spanBytes(n);
  }
}

int CPackedBitmap::getPixel(int x, int row) const {
  int found = -1;
  forEachSpan(row, [&](uint32_t sx, uint32_t n, const uint8_t* pixels) {
    // The walk goes on after a hit, so where spans overlap the last one wins, as it does when
    // drawing.
    if (x >= int(sx) && x < int(sx + n)) found = pixels[x - int(sx)];
  });
  return found;
}

// Draws the picture part that starts at (left, top) with that corner at (x, y). The clip must
// already lie within the target, because its rows index gScreenRows and its columns become byte
// offsets.
void CPackedBitmap::drawSpans(int x, int y, int left, int top, int width, int height, const Clip& clip) const {
  const SpanConverter convert = selectSpanConverter();
  if (!convert || !gScreenRows) return;
  const int bytes = gScreenBpp / 8;
  // Rows outside the picture are cut here. A negative top still moves the picture down, because dy
  // is counted from top and not from firstRow.
  const int firstRow = std::max(top, 0), lastRow = std::min(top + height, mHeight);  // lastRow exclusive
  for (int row = firstRow; row < lastRow; ++row) {
    const int dy = y + (row - top);
    if (dy < clip.top || dy >= clip.bottom || !gScreenRows[dy]) continue;
    forEachSpan(row, [&](uint32_t sx, uint32_t n, const uint8_t* pixels) {
      // The span within the source columns, then within the clip columns.
      int from = std::max(int(sx), left), to = std::min(int(sx + n), left + width);
      // Turns a source column into a target column. For x = 100 and left = 20 it is 80: a span
      // over columns 15 to 24 is cut to start at 20, then a clip left of 102 moves that to 22.
      // Three pixels go to target columns 102 to 104, read from 7 pixels into the span.
      const int shift = x - left;
      from = std::max(from, clip.left - shift);
      to = std::min(to, clip.right - shift);
      if (from >= to) return;
      convert(gScreenRows[dy] + size_t(from + shift) * size_t(bytes), pixels + (from - int(sx)), to - from);
    });
  }
}

void CPackedBitmap::draw(int x, int y) const {
  const Clip target = {0, 0, gScreenWidth, std::min(gScreenHeight, gScreenRowCount)};
  drawSpans(x, y, 0, 0, mWidth, mHeight, target);
}

void CPackedBitmap::drawClipped(int x, int y) const { drawPart(x, y, 0, 0, mWidth, mHeight); }

void CPackedBitmap::drawPart(int x, int y, int left, int top, int width, int height) const {
  // The clip window less its last column and row, within the target.
  const Clip window = {std::max(gClipLeft, 0), std::max(gClipTop, 0), std::min(gClipRight, gScreenWidth),
                       std::min({gClipBottom, gScreenHeight, gScreenRowCount})};
  drawSpans(x, y, left, top, width, height, window);
}

void CPackedBitmap::drawInside(int x, int y, int clipLeft, int clipTop, int clipRight, int clipBottom) const {
  // The given edges are inclusive and Clip's are not, hence the + 1: a clipRight of 9 still draws
  // column 9.
  const Clip window = {std::max(clipLeft, 0), std::max(clipTop, 0), std::min(clipRight + 1, gScreenWidth),
                       std::min({clipBottom + 1, gScreenHeight, gScreenRowCount})};
  drawSpans(x, y, 0, 0, mWidth, mHeight, window);
}

// Transparent pixels are skipped, so the buffer keeps what it held there. The caller must supply
// getHeight() rows. The depth is checked before the pointer, so a bad depth is fatal even with a
// null destination.
void CPackedBitmap::copyNoClip(void* destination, int stride, int destBitsPerPixel) const {
  const SpanConverter convert = spanConverterFor(destBitsPerPixel);
  if (!convert) FATAL_ERROR_IN(kPackedBitmapModule, "CPackedBitmap::copyNoClip - invalid destBitsPerPixel: %d", destBitsPerPixel);
  uint8_t* out = static_cast<uint8_t*>(destination);
  if (!out) return;
  const size_t bytes = size_t(destBitsPerPixel / 8);
  for (int y = 0; y < mHeight; ++y)
    forEachSpan(y, [&](uint32_t sx, uint32_t n, const uint8_t* pixels) {
      convert(out + size_t(y) * size_t(stride) + sx * bytes, pixels, int(n));
    });
}

// The 4 * mHeight + 4 bytes are the row-offset table, which still counts after the span data is
// dropped.
int32_t CPackedBitmap::memorySize() const { return 4 * mHeight + 4 + int32_t(mSpans.size()); }
