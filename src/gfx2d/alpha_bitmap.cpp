/*
 * Keeps a palettised picture with an opacity for each pixel and puts it on the screen, either
 * blended and clipped or stretched and opaque. The picture must be loaded or allocated first;
 * until then the drawing calls return at once. The palette is converted for the screen depth in
 * force at load time, so a picture has to be loaded again after the depth changes. Drawing also
 * overwrites the shared texture colour tables, which other span code reads.
 */
#include "gfx2d/alpha_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/cockpit_utils.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/source_modules.h"
#include "render/pixel_routines.h"
#include "render/screen.h"
#include "render/texture_cache.h"

namespace {

// Two sides of this length give 268,435,456 pixels, so a plane's size still fits the int32_t that
// readPlane passes to the stream.
constexpr int kMaxSide = 16384;

// Reads folder\name whole into out, which must then hold at least size bytes.
enum class Read { kMissing, kShort, kDone };
Read readPlane(const char* name, std::vector<uint8_t>& out, size_t size) {
  CInStreamFile in;
  // A missing file returns before out is resized, so load can tell an absent opacity file from a
  // short one and carry on.
  if (!in.openInDir(kArtFolder, name, true)) return Read::kMissing;
  out.resize(size);
  return size == 0 || in.read(out.data(), int32_t(size)) == int32_t(size) ? Read::kDone : Read::kShort;
}

// Without a row table the height is 0, which makes both drawing methods stop before they index
// gScreenRows.
int screenRows() { return gScreenRows ? std::min(gScreenHeight, gScreenRowCount) : 0; }

}  // namespace

void CAlphaBitmap::allocate(int width, int height) {
  mPixels.clear();
  mOpacity.clear();
  mPalette.clear();
  // The size stays 0 until all three vectors exist, so a non-zero size goes with planes of that
  // size.
  mWidth = mHeight = 0;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    FATAL_ERROR_IN(kAlphaBitmapModule, "CAlphaBitmap::allocate - invalid size %dx%d", width, height);
  try {
    mPixels.assign(size_t(width) * size_t(height), 0);
    mOpacity.assign(size_t(width) * size_t(height), 0);
    mPalette.assign(256, 0);
  } catch (const std::bad_alloc&) {
    FATAL_ERROR_IN(kAlphaBitmapModule, "CAlphaBitmap::allocate - Out of memory");
  }
  mWidth = width;
  mHeight = height;
}

void CAlphaBitmap::load(const char* name, int width, int height) {
  allocate(width, height);
  const size_t plane = size_t(width) * size_t(height);
  auto need = [&](const char* extension, std::vector<uint8_t>& out, size_t size) {
    const std::string file = formatString("%s%s", name, extension);
    const Read result = readPlane(file.c_str(), out, size);
    if (result == Read::kMissing) FATAL_ERROR_IN(kAlphaBitmapModule, "CAlphaBitmap::load - Can't open %s", file.c_str());
    if (result == Read::kShort) FATAL_ERROR_IN(kAlphaBitmapModule, "CAlphaBitmap::load - Can't read %s", file.c_str());
  };
  need(".raw", mPixels, plane);
  std::vector<uint8_t> colours;
  need(".act", colours, 768);
  // The raw bytes in colours are kept as well, because the fallback below tests red, green and
  // blue whatever the screen's channel order.
  paletteToPixels32(colours.data(), mPalette.data());

  const std::string opacityFile = formatString("%s.opa", name);
  const Read opacity = readPlane(opacityFile.c_str(), mOpacity, plane);
  if (opacity == Read::kShort) FATAL_ERROR_IN(kAlphaBitmapModule, "CAlphaBitmap::load - Can't read %s", opacityFile.c_str());
  if (opacity == Read::kMissing) {
    mOpacity.assign(plane, 0);
    for (size_t i = 0; i < plane; ++i) {
      const uint8_t* c = colours.data() + mPixels[i] * 3;
      // The OR is 0 only when all three bytes are 0, so a near-black such as (0, 0, 1) still
      // becomes opaque.
      mOpacity[i] = (c[0] | c[1] | c[2]) ? 255 : 0;
    }
  }
}

void CAlphaBitmap::draw(int x, int y, int32_t amount) const { drawPart(x, y, 0, 0, mWidth, mHeight, amount); }

void CAlphaBitmap::drawPart(int x, int y, int left, int top, int width, int height, int32_t amount) const {
  if (mPixels.empty() || (gScreenBpp != 16 && gScreenBpp != 32)) return;
  // The source rectangle within the picture, then its place on the screen.
  if (left < 0) x -= left, width += left, left = 0;
  // Each line uses the old negative value before zeroing it: top = -5 moves y down by 5 and takes
  // 5 rows off the height.
  if (top < 0) y -= top, height += top, top = 0;
  width = std::min(width, mWidth - left);
  height = std::min(height, mHeight - top);
  // Cutting at the screen's left edge skips the same number of source columns: x = -10 with left 0
  // and width 100 becomes x 0, left 10, width 90.
  if (x < 0) left -= x, width += x, x = 0;
  if (y < 0) top -= y, height += y, y = 0;
  width = std::min(width, gScreenWidth - x);
  height = std::min(height, screenRows() - y);
  if (width <= 0 || height <= 0) return;

  // The span blends are handed only indices and opacities, so the colours have to be in the shared
  // table before the first row.
  std::copy(mPalette.begin(), mPalette.end(), gTextureColors32);
  for (int r = 0; r < height; ++r) {
    uint8_t* row = gScreenRows[y + r];
    if (!row) continue;
    const size_t source = size_t(top + r) * size_t(mWidth) + size_t(left);
    if (gScreenBpp == 32)
      blendSpan32(reinterpret_cast<uint32_t*>(row) + x, &mPixels[source], &mOpacity[source], amount, width);
    else
      blendSpan16(reinterpret_cast<uint16_t*>(row) + x, &mPixels[source], &mOpacity[source], amount, width);
  }
}

void CAlphaBitmap::drawFullScreen() const {
  if (mPixels.empty() || gScreenWidth <= 0) return;
  const int rows = screenRows();
  uint16_t colours16[256];
  if (gScreenBpp == 16) {
    // Below 32 bits per pixel the palette is 0x00RRGGBB.
    uint8_t rgb[768];
    for (int i = 0; i < 256; ++i) {
      rgb[i * 3] = uint8_t(mPalette[size_t(i)] >> 16);
      rgb[i * 3 + 1] = uint8_t(mPalette[size_t(i)] >> 8);
      rgb[i * 3 + 2] = uint8_t(mPalette[size_t(i)]);
    }
    // paletteToPixels16 takes byte triples, so the packed palette is split up again first.
    paletteToPixels16(rgb, colours16);
    std::copy(colours16, colours16 + 256, gTextureColors16);
  }
  for (int r = 0; r < rows; ++r) {
    uint8_t* row = gScreenRows[r];
    if (!row) continue;
    // Nearest-row sampling: with 240 picture rows on 480 screen rows, row 479 takes 479 * 240 /
    // 480 = 239. As r is below rows, the result stays below mHeight.
    const uint8_t* source = &mPixels[size_t(int64_t(r) * mHeight / rows) * size_t(mWidth)];
    for (int c = 0; c < gScreenWidth; ++c) {
      const uint8_t index = source[int64_t(c) * mWidth / gScreenWidth];
      const uint32_t colour = mPalette[index];
      if (gScreenBpp == 32) {
        std::memcpy(row + size_t(c) * 4, &colour, 4);
      } else if (gScreenBpp == 16) {
        std::memcpy(row + size_t(c) * 2, &colours16[index], 2);
      } else {
        // The top five bits of each channel form the index: 0xFF8000 gives 31 * 1024 + 16 * 32 + 0
        // = 32256.
        row[c] = gQuickColorMap[((colour >> 19) & 31) * 1024 + ((colour >> 11) & 31) * 32 + ((colour >> 3) & 31)];
      }
    }
  }
}

void CAlphaBitmap::shrink(int fx, int fy) {
  if (fx < 1 || fy < 1 || mPixels.empty()) return;
  // The division drops leftover columns and rows: 101 columns at factor 2 leave 50, taken from
  // columns 0 to 98. A factor above the side leaves an empty picture, which is then no longer
  // drawn.
  const int width = mWidth / fx, height = mHeight / fy;
  std::vector<uint8_t> pixels(size_t(width) * size_t(height)), opacity(pixels.size());
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const size_t from = size_t(fy * r) * size_t(mWidth) + size_t(fx * c);
      pixels[size_t(r) * size_t(width) + size_t(c)] = mPixels[from];
      opacity[size_t(r) * size_t(width) + size_t(c)] = mOpacity[from];
    }
  mPixels = std::move(pixels);
  mOpacity = std::move(opacity);
  mWidth = width;
  mHeight = height;
}

void CAlphaBitmap::copyPixelsToOpacity() { mOpacity = mPixels; }

// Only existing entries change, so the plane keeps its length and an unallocated picture stays
// empty.
void CAlphaBitmap::fillOpacity(uint8_t value) { std::fill(mOpacity.begin(), mOpacity.end(), value); }
