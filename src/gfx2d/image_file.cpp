/*
 * Holds a picture in memory, moves it between files and format handlers, and gives its pixels as
 * 0xAARRGGBB whatever their depth. Loading finds the file and its handler, lets the handler read
 * the header, allocates blocks for that size and has the handler fill them; saving lets the
 * handler write into memory before the bytes go to disk. A depth of 0 marks a header not read yet,
 * and the pitches decide whether existing blocks can be used again. The free functions give
 * handlers common error texts and complete reads and writes.
 */
#include "gfx2d/image_file.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "gfx2d/image_file_formats.h"
#include "platform/platform.h"

namespace {

// A local static comes into being on first use, so it exists before the first handler's
// constructor adds itself, whatever the order of static initialisation. For the same reason it
// outlives the static handlers, whose destructors still need it.
std::vector<CImageFileFormat*>& handlers() {
  static std::vector<CImageFileFormat*> list;
  return list;
}

// The handlers, registered in this order.
CTgaFileFormat gTgaFormat;
CTiffFileFormat gTiffFormat;
CRawFileFormat gRawFormat;

// Adds 0.5 so that the cast, which cuts off the fraction, rounds to nearest: 127.5 becomes 128.
// Clamping comes before the cast because a double outside the range of uint8_t has no defined
// conversion.
uint8_t clampChannel(double v) { return uint8_t(std::clamp(v + 0.5, 0.0, 255.0)); }

}  // namespace

// The constant 0 lets a caller report and fail in one statement, as in "return imageError(...)".
int imageError(char* error, size_t errorSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatTextV(error, errorSize, format, args);
  va_end(args);
  return 0;
}

int imageErrorAccessing(char* error, size_t errorSize) {
  return imageError(error, errorSize, "Error accessing file, or file is corrupt");
}

int imageErrorCorrupt(char* error, size_t errorSize) { return imageError(error, errorSize, "File is corrupt."); }

int imageErrorWriting(char* error, size_t errorSize) { return imageError(error, errorSize, "Error writing file"); }

// Measures by seeking to the end, then goes back to where the caller was reading. Gives -1 when
// the position is unknown or the stream cannot seek to its end.
int32_t imageStreamSize(CInStream& in) {
  const int32_t at = in.tell();
  if (at < 0 || !in.seek(0, kSeekEnd)) return -1;
  const int32_t size = in.tell();
  in.seek(at, kSeekSet);
  return size;
}

// Repeats short reads until the whole length has arrived. The length is 64-bit but one read takes
// 32 bits, hence pieces of at most 1 GiB. False means the stream ended or failed early, and the
// buffer may then be partly filled; a length of 0 succeeds without reading.
bool imageReadFully(CInStream& in, void* buffer, int64_t length) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    const int32_t chunk = int32_t(std::min<int64_t>(length, 1 << 30));
    const int32_t got = in.read(p, chunk);
    if (got <= 0) return false;
    p += got;
    length -= got;
  }
  return true;
}

bool imageReadAt(CInStream& in, int64_t offset, void* buffer, int64_t length) {
  // Seeking takes a 32-bit offset, so a larger one would be cut to a wrong place. A negative
  // length is refused here because imageReadFully would count it as already done.
  if (offset < 0 || offset > INT32_MAX || length < 0) return false;
  if (!in.seek(int32_t(offset), kSeekSet)) return false;
  return imageReadFully(in, buffer, length);
}

// Unlike reading, a short write is not continued but counts as failure. An empty vector succeeds
// without touching the stream.
bool imageWriteAll(COutStream& out, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const int32_t chunk = int32_t(std::min<size_t>(bytes.size() - done, size_t(1) << 30));
    const int32_t wrote = out.write(bytes.data() + done, chunk);
    if (wrote != chunk) return false;
    done += size_t(chunk);
  }
  return true;
}

// ---------------------------------------------------------------- handlers

CImageFileFormat::CImageFileFormat() { handlers().push_back(this); }

// Leaves the list so that find() cannot return a handler that no longer exists.
CImageFileFormat::~CImageFileFormat() {
  std::vector<CImageFileFormat*>& list = handlers();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// A null name is treated as an empty one, and a name without an extension matches no handler.
int CImageFileFormat::matches(const char* fileName) const {
  std::string ext;
  splitPath(fileName ? fileName : "", nullptr, nullptr, nullptr, &ext);
  return !ext.empty() && compareExtensions(ext.c_str(), extension()) == 0;
}

int CImageFileFormat::save(CImageFile&, COutStream&, char* error, size_t errorSize) {
  return imageError(error, errorSize, "Can't save this file format");
}

CImageFileFormat* CImageFileFormat::find(const char* fileName) {
  for (CImageFileFormat* h : handlers())
    if (h->matches(fileName)) return h;
  return nullptr;
}

// ---------------------------------------------------------------- the image

CImageFile::CImageFile() = default;

CImageFile::~CImageFile() { freeBlocks(); }

// Deletes the blocks if they are owned and merely forgets them otherwise, so a caller's own blocks
// can be attached with ownsBlocks at 0. Everything is reset afterwards, so a second call does
// nothing.
void CImageFile::freeBlocks() {
  if (ownsBlocks) {
    delete[] pixels;
    delete[] opacity;
  }
  pixels = nullptr;
  opacity = nullptr;
  ownsBlocks = 0;
  mPixelBytes = 0;
  mOpacityBytes = 0;
}

// Zeroing the depth makes the next load read the header again, and dropping the handler makes it
// look one up for the new name.
void CImageFile::clear() {
  freeBlocks();
  file = SFileInfo{};
  format = nullptr;
  width = height = depth = 0;
  opacityFlag = 0;
  pitch = opacityPitch = 0;
  std::memset(palette, 0, sizeof palette);
  std::memset(formatWords, 0, sizeof formatWords);
}

// The name is written after clear(), which would wipe it. Neither argument may point into this
// image's own file.name, since that is reset before it is read; the same holds for setPath.
void CImageFile::setFile(const char* folder, const char* name) {
  clear();
  joinPath(file.name, folder, name);
}

void CImageFile::setPath(const char* path) {
  clear();
  copyText(file.name, sizeof file.name, path);
}

// A negative side counts as 0, and both factors are widened first so that the product is not
// limited to 32 bits.
size_t CImageFile::pixelBytesNeeded() const { return size_t(std::max(pitch, 0)) * size_t(std::max(height, 0)); }

size_t CImageFile::opacityBytesNeeded() const {
  return size_t(std::max(opacityPitch, 0)) * size_t(std::max(height, 0));
}

// A side of 0 (an empty picture in its file) gets empty blocks.
int CImageFile::allocateBlocks(char* error, size_t errorSize) {
  // The largest side is 536870911; at 4 bytes a pixel plus 3 for rounding, a row comes to exactly
  // INT32_MAX, so the pitch sums below cannot overflow.
  if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide ||
      (depth != 8 && depth != 24 && depth != 32))
    return imageError(error, errorSize, "Out of memory");
  const int32_t rowBytes = width * (depth / 8);
  // A pitch that is already wide enough stays as it is. Otherwise the row is rounded up to a
  // multiple of 4: 5 pixels at 24 bits take 15 bytes and get a pitch of 16.
  if (pitch < rowBytes) pitch = (rowBytes + 3) & ~3;
  // A 32-bit picture carries its alpha in the pixels, so its opacity flag needs no separate plane.
  const bool plane = depth == 8 && opacityFlag;
  if (plane && opacityPitch < width) opacityPitch = (width + 3) & ~3;
  // Comes after the size check: a refused size leaves the old blocks in place, while a failed
  // allocation leaves none.
  freeBlocks();
  // The trailing parentheses zero the block, and nothrow gives null instead of an exception. A
  // size of 0 still yields a non-null pointer, so an empty picture counts as having pixels.
  pixels = new (std::nothrow) uint8_t[pixelBytesNeeded()]();
  if (plane) opacity = new (std::nothrow) uint8_t[opacityBytesNeeded()]();
  // Set before the check so that freeBlocks releases the pixel block when just the opacity plane
  // could not be had.
  ownsBlocks = 1;
  if (!pixels || (plane && !opacity)) {
    freeBlocks();
    return imageError(error, errorSize, "Out of memory");
  }
  mPixelBytes = pixelBytesNeeded();
  mOpacityBytes = plane ? opacityBytesNeeded() : 0;
  return 1;
}

// The old picture goes first, so a refused size leaves an empty image. The file name, handler and
// palette stay as they were.
int CImageFile::create(int32_t newWidth, int32_t newHeight, int32_t newDepth, int32_t withOpacity) {
  freeBlocks();
  width = newWidth;
  height = newHeight;
  depth = newDepth;
  opacityFlag = withOpacity ? 1 : 0;
  // Without this, allocateBlocks would keep a wider pitch from the previous picture.
  pitch = opacityPitch = 0;
  char error[64];
  if (width <= 0 || height <= 0 || (depth != 8 && depth != 32) || !allocateBlocks(error, sizeof error)) {
    width = height = depth = 0;
    opacityFlag = 0;
    return 0;
  }
  // Fresh blocks are zero, which in an opacity plane means fully transparent.
  if (opacity) std::memset(opacity, 255, mOpacityBytes);
  return 1;
}

// Reads the header unless the depth is already known, makes sure blocks exist, then has the
// handler fill them. Blocks attached by the caller are kept without a size check, because their
// size is not recorded; their pitch and room are up to the caller.
int CImageFile::loadFromStream(CImageFileFormat& handler, CInStream& in, char* error, size_t errorSize) {
  if (depth == 0) {
    if (!handler.readInfo(*this, in, error, errorSize)) return 0;
    pitch = opacityPitch = 0;
  }
  const bool plane = depth == 8 && opacityFlag;
  bool needBlocks = !pixels || (plane && !opacity);
  // Owned blocks are reused if they are still large enough. After a header read the pitch is 0,
  // which is too small for any row with pixels, so they are made anew.
  if (ownsBlocks && pixels) {
    const int32_t rowBytes = width * (depth / 8);
    if (pitch < rowBytes || mPixelBytes < size_t(pitch) * size_t(height)) needBlocks = true;
    if (plane && (opacityPitch < width || mOpacityBytes < size_t(opacityPitch) * size_t(height))) needBlocks = true;
  }
  if (needBlocks && !allocateBlocks(error, errorSize)) return 0;
  if (!format) format = &handler;
  return handler.load(*this, in, error, errorSize);
}

int CImageFile::openForReading(CInStreamFile& in, char* error, size_t errorSize) {
  if (!file.name[0]) return imageError(error, errorSize, "No filename specified");
  if (!getFileInfo(&file)) return imageError(error, errorSize, "File not found");
  // A handler set beforehand wins over the file name's extension.
  if (!format) format = CImageFileFormat::find(file.name);
  if (!format) return imageError(error, errorSize, "Unknown file format");
  if (!in.openEntry(&file, true)) return imageError(error, errorSize, "Can't open file");
  return 1;
}

int CImageFile::load(char* error, size_t errorSize) {
  CInStreamFile in;
  if (!openForReading(in, error, errorSize)) return 0;
  return loadFromStream(*format, in, error, errorSize);
}

int CImageFile::readInfo(char* error, size_t errorSize) {
  CInStreamFile in;
  if (!openForReading(in, error, errorSize)) return 0;
  if (!format->readInfo(*this, in, error, errorSize)) return 0;
  // The depth is now known, so a following load() skips the header step that would reset the
  // pitches; resetting them here makes it size its blocks for the new width.
  pitch = opacityPitch = 0;
  return 1;
}

int CImageFile::save(char* error, size_t errorSize) {
  if (!file.name[0]) return imageError(error, errorSize, "No filename specified");
  if (!format) format = CImageFileFormat::find(file.name);
  if (!format) return imageError(error, errorSize, "Unknown file format");
  // The picture file is created first: a picture that cannot be written
  // leaves the files its format writes beside it (a raw picture's palette
  // and opacity) untouched. It is made in memory and replaces any existing
  // file only when whole, so that a failure leaves that file as it was.
  COutStreamFile out;
  if (!out.open(file.name, "wb")) return imageError(error, errorSize, "Can't create file");
  COutStreamMemory picture;
  if (!format->save(*this, picture, error, errorSize)) {
    out.discard();
    return 0;
  }
  bool written = out.write(picture.data(), picture.size()) == picture.size();
  // close() stands first so that it runs even after a failed write; its own failure counts as
  // well.
  written = out.close() && written;
  if (!written) {
    // A picture cut short is no picture: the file goes.
    plat::removeFile(file.name);
    return imageErrorWriting(error, errorSize);
  }
  return 1;
}

// ---------------------------------------------------------------- pixels

uint32_t CImageFile::getPixel(int32_t x, int32_t y) const {
  if (!pixels || x < 0 || y < 0 || x >= width || y >= height) return 0;
  const uint8_t* row = pixels + size_t(y) * pitch;
  switch (depth) {
    case 8: {
      const uint8_t index = row[x];
      // The plane counts only while opacityFlag is set; without it the pixel is opaque.
      const uint32_t alpha = (opacity && opacityFlag) ? opacity[size_t(y) * opacityPitch + x] : 255u;
      return (alpha << 24) | (uint32_t(palette[index][0]) << 16) | (uint32_t(palette[index][1]) << 8) |
             palette[index][2];
    }
    case 24: {
      const uint8_t* p = row + size_t(x) * 3;
      return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    case 32: {
      const uint8_t* p = row + size_t(x) * 4;
      return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    default: return 0;
  }
}

uint32_t CImageFile::getPixelClamped(int32_t x, int32_t y) const {
  // Must come first: with a width of 0 the upper bound would be -1, below the lower one, which
  // std::clamp does not allow.
  if (width <= 0 || height <= 0) return 0;
  return getPixel(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
}

uint32_t CImageFile::getPixelWrapped(int32_t x, int32_t y) const {
  if (width <= 0 || height <= 0) return 0;
  int32_t wx = x % width, wy = y % height;
  // The remainder keeps the sign of x: at width 4, x = -1 gives -1, and adding 4 leads to column
  // 3.
  if (wx < 0) wx += width;
  if (wy < 0) wy += height;
  return getPixel(wx, wy);
}

// Sums each channel weighted by the covered area, then divides by the total. With x from 0.5 to 2
// and y from 0 to 1, the two pixels weigh 0.5 and 1; channel values 100 and 200 give 250 / 1.5,
// rounded to 167. Alpha is averaged like the colours and does not weight them.
uint32_t CImageFile::getAreaAverage(float x1, float y1, float x2, float y2) const {
  if (width <= 0 || height <= 0) return 0;
  // An empty or reversed rectangle has no area to divide by, so the pixel under its first corner
  // is returned.
  if (!(x2 > x1) || !(y2 > y1)) return getPixelClamped(int32_t(std::floor(x1)), int32_t(std::floor(y1)));
  double sum[4] = {0, 0, 0, 0};
  double total = 0;
  for (int32_t iy = int32_t(std::floor(y1)); iy < int32_t(std::ceil(y2)); ++iy) {
    const double wy = std::min<double>(iy + 1, y2) - std::max<double>(iy, y1);
    for (int32_t ix = int32_t(std::floor(x1)); ix < int32_t(std::ceil(x2)); ++ix) {
      const double w = wy * (std::min<double>(ix + 1, x2) - std::max<double>(ix, x1));
      if (w <= 0) continue;
      // Parts of the rectangle beyond the border take the nearest edge pixel instead of darkening
      // the average with zeros.
      const uint32_t c = getPixelClamped(ix, iy);
      for (int ch = 0; ch < 4; ++ch) sum[ch] += w * double((c >> (8 * ch)) & 0xFF);
      total += w;
    }
  }
  if (total <= 0) return getPixelClamped(int32_t(std::floor(x1)), int32_t(std::floor(y1)));
  uint32_t result = 0;
  for (int ch = 0; ch < 4; ++ch) result |= uint32_t(clampChannel(sum[ch] / total)) << (8 * ch);
  return result;
}

// An 8-bit picture is refused with 0, since its pixels are palette indices and no colour search is
// done here. At 24 bits the alpha of argb is dropped.
int CImageFile::setPixel(int32_t x, int32_t y, uint32_t argb) {
  if (!pixels || x < 0 || y < 0 || x >= width || y >= height) return 0;
  uint8_t* row = pixels + size_t(y) * pitch;
  if (depth == 24) {
    uint8_t* p = row + size_t(x) * 3;
    p[0] = uint8_t(argb);
    p[1] = uint8_t(argb >> 8);
    p[2] = uint8_t(argb >> 16);
    return 1;
  }
  if (depth == 32) {
    uint8_t* p = row + size_t(x) * 4;
    p[0] = uint8_t(argb);
    p[1] = uint8_t(argb >> 8);
    p[2] = uint8_t(argb >> 16);
    p[3] = uint8_t(argb >> 24);
    return 1;
  }
  return 0;
}

// Stops at the first value other than 255 and leaves the padding at row ends out. It looks at the
// stored values and not at opacityFlag, so it can return 1 for a picture whose flag is 0. A 24-bit
// picture gives 0.
int CImageFile::hasOpacity() const {
  if (!pixels) return 0;
  if (depth == 8) {
    if (!opacity) return 0;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (opacity[size_t(y) * opacityPitch + x] != 255) return 1;
    return 0;
  }
  if (depth == 32) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (pixels[size_t(y) * pitch + size_t(x) * 4 + 3] != 255) return 1;
  }
  return 0;
}
