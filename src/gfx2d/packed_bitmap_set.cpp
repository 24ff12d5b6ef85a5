/*
 * Keeps a numbered run of packed bitmaps, filled from separate files, from one joined raw file or
 * from a PBG, and brings their pixels back on demand. The loaders record the set's name, remap
 * flag and layout, and the reload methods depend on these. An empty set name marks separate files,
 * where each bitmap reloads by its own name; otherwise the name's extension picks the reader.
 * ensureFrame uses this to hold the pixels of one frame at a time. Names are set before remapping,
 * since the palette file is found through them.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/files/file_layer.h"
#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/packed_bitmap.h"
#include "gfx2d/packed_bitmap_internal.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/source_modules.h"

using packed_bitmap::hasExtension;

namespace {


// True when format holds exactly one integer conversion ("%d", "%03d", "%i")
// and no other ("%%" is a plain percent sign): the numbered names are made
// from it, so nothing else may read an argument.
bool isNumberFormat(const char* format) {
  if (!format) return false;
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    // Both percent signs are stepped over together, so the second is not taken for the start of a
    // conversion.
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p == '0' || *p == '-' || *p == '+' || *p == ' ') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    // Refuses length modifiers and precision too, such as "%ld" or "%.3d". A lone percent sign at
    // the end stops here on the terminating zero, before the loop could step past it. "%02d"
    // passes: flag 0, width 2, then d.
    if (*p != 'd' && *p != 'i') return false;
    ++conversions;
  }
  return conversions == 1;
}

std::string numberedName(const char* format, int number) {
  // The check comes before the formatting because exactly one int is passed, and a second
  // conversion would read an argument that is not there.
  if (!isNumberFormat(format)) FATAL_ERROR_IN(kPackedBitmapSetModule, "CPackedBitmapSet - bad name format \"%s\"", format ? format : "");
  char name[kMaxPathLength];
  formatText(name, sizeof name, format, number);
  return name;
}

}  // namespace

void CPackedBitmapSet::alloc(int n) {
  // Without the clear, resize would keep old bitmaps and their pixels at the front. References
  // handed out earlier become invalid here.
  mBitmaps.clear();
  if (n < 0) n = 0;
  try {
    mBitmaps.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    FATAL_ERROR_IN(kPackedBitmapSetModule, "Unable to allocate %u bytes for %u CPackedBitmaps in CPackedBitmapSet::alloc",
                unsigned(size_t(n) * sizeof(CPackedBitmap)), unsigned(n));
  }
  updateCommonSize();
}

CPackedBitmap& CPackedBitmapSet::operator[](int i) {
  if (i < 0 || i >= count()) FATAL_ERROR_IN(kPackedBitmapSetModule, "CPackedBitmapSet - frame %d out of range (%d frames)", i, count());
  return mBitmaps[size_t(i)];
}

const CPackedBitmap& CPackedBitmapSet::operator[](int i) const {
  // Shares the range check of the other operator; nothing is changed through the cast.
  return const_cast<CPackedBitmapSet&>(*this)[i];
}

void CPackedBitmapSet::updateCommonSize() {
  // Zero stands for both an empty set and mixed sizes. It is computed from the bitmaps, so it has
  // to run again after they are filled or replaced.
  mWidth = mHeight = 0;
  if (mBitmaps.empty()) return;
  mWidth = mBitmaps[0].getWidth();
  mHeight = mBitmaps[0].getHeight();
  for (const CPackedBitmap& b : mBitmaps)
    if (b.getWidth() != mWidth || b.getHeight() != mHeight) {
      mWidth = mHeight = 0;
      return;
    }
}

// ---------------------------------------------------------------- numbered files

void CPackedBitmapSet::loadRAWs(const char* format, int width, int height, int first, int last, int transparent,
                                int remap) {
  // Both ends are included: 3 to 7 makes 5 bitmaps. A last below first makes an empty set.
  alloc(last - first + 1);
  // Tells ensureFrame that there is no common file and each bitmap must be reloaded by its own
  // name.
  mName[0] = 0;
  mRemap = remap;
  for (int i = 0; i < count(); ++i)
    mBitmaps[size_t(i)].loadRaw(numberedName(format, first + i).c_str(), width, height, transparent, remap);
  updateCommonSize();
}

void CPackedBitmapSet::loadPBMs(const char* format, int first, int last, int remap) {
  alloc(last - first + 1);
  mName[0] = 0;
  mRemap = remap;
  // Every bitmap is remapped by the palette of its own file, so there is no remapAll for the set
  // here.
  for (int i = 0; i < count(); ++i) mBitmaps[size_t(i)].readPBM(numberedName(format, first + i).c_str(), remap);
  updateCommonSize();
}

// ---------------------------------------------------------------- joined RAW files

void CPackedBitmapSet::loadJoinedRAW(const char* name, int width, int height, int transparent, int remap) {
  CInStreamFile in;
  if (!in.openInDir(kArtFolder, name, true)) FATAL_ERROR_IN(kPackedBitmapSetModule, "Unable to open %s in CPackedBitmapSet::loadJoinedRAW", name);
  // Multiplied in 64 bits, as two sides of 65535 exceed a 32-bit int. Sides of zero or less give
  // 0, which is refused below.
  const int64_t frameBytes = width > 0 && height > 0 ? int64_t(width) * height : 0;
  const int64_t size = in.size();
  // The zero test stands first so that the remainder is never taken by zero.
  if (frameBytes == 0 || width > kPackedBitmapMaxSide || height > kPackedBitmapMaxSide || size % frameBytes != 0)
    FATAL_ERROR_IN(kPackedBitmapSetModule, "Size of %s is %lu, must be a multiple of frame size %ux%u in CPackedBitmapSet::loadJoinedRAW", name,
                static_cast<unsigned long>(size), unsigned(width), unsigned(height));
  alloc(int(size / frameBytes));
  // One buffer serves all frames in turn, because load copies the opaque pixels out of it.
  uint8_t* frame = static_cast<uint8_t*>(std::malloc(size_t(frameBytes)));
  if (!frame)
    FATAL_ERROR_IN(kPackedBitmapSetModule, "Can't allocate %u bytes for RAW buffer in CPackedBitmapSet::loadJoinedRAW", unsigned(frameBytes));
  for (CPackedBitmap& bitmap : mBitmaps) {
    if (in.read(frame, int32_t(frameBytes)) != int32_t(frameBytes))
      FATAL_ERROR_IN(kPackedBitmapSetModule, "Error reading from %s in CPackedBitmapSet::loadJoinedRAW", name);
    // Set before load, which names the bitmap when memory runs out.
    bitmap.setName(name);
    bitmap.load(frame, width, height, transparent, width);
  }
  std::free(frame);
  copyText(mName, sizeof mName, name);
  mFrameWidth = width;
  mFrameHeight = height;
  mTransparent = transparent;
  mRemap = remap;
  updateCommonSize();
  // Comes after mName is set. One palette, named after the joined file, serves all frames.
  remapAll(remap, -1);
}

// Reads the frames again in file order with the layout loadJoinedRAW recorded. A negative index
// means all frames.
void CPackedBitmapSet::reloadJoinedRAW(int remap, int index) {
  CInStreamFile in;
  if (!in.openInDir(kArtFolder, mName, true))
    FATAL_ERROR_IN(kPackedBitmapSetModule, "Unable to open %s in CPackedBitmapSet::reloadJoinedRAW", mName);
  const int32_t frameBytes = mFrameWidth * mFrameHeight;
  std::vector<uint8_t> frame(size_t(std::max(frameBytes, 0)));
  for (int i = 0; i < count(); ++i) {
    if (index >= 0 && i != index) {
      // Unwanted frames are stepped over to keep the stream in step with i. With frames of 64 x 32
      // = 2048 bytes, index 3 is read at offset 6144.
      if (!in.seek(frameBytes, kSeekCur)) FATAL_ERROR_IN(kPackedBitmapSetModule, "Error reading from %s in CPackedBitmapSet::reloadJoinedRAW", mName);
      continue;
    }
    if (frameBytes <= 0 || in.read(frame.data(), frameBytes) != frameBytes)
      FATAL_ERROR_IN(kPackedBitmapSetModule, "Error reading from %s in CPackedBitmapSet::reloadJoinedRAW", mName);
    CPackedBitmap& bitmap = mBitmaps[size_t(i)];
    // A frame that still has its spans keeps their outline and gets new colours; a dropped one is
    // packed again.
    if (bitmap.hasSpanData())
      bitmap.refresh(frame.data(), mFrameWidth);
    else
      bitmap.load(frame.data(), mFrameWidth, mFrameHeight, mTransparent, mFrameWidth);
  }
  remapAll(remap, index);
}

// ---------------------------------------------------------------- PBG files

bool CPackedBitmapSet::readPBG(CInStream& in, int groupSize, bool loadData, int wanted, SBitmapError& error) {
  uint8_t header[8];
  error.module = kPackedBitmapSetModule;
  if (in.read(header, 8) != 8) return error.fail("IO error reading PBG (possibly corrupt file).");
  const int32_t images = int32_t(readLE32(header + 4));
  if (readLE32(header) != kPBGTag || images <= 0) return error.fail("Corrupt data detected reading PBG.");
  const int g = std::max(groupSize, 1);
  // The bitmaps are added as their images are read, so a count that the
  // file cannot hold never reserves memory for it.
  std::vector<CPackedBitmap> bitmaps;
  // Images left over after the last full group are not read: 10 images in groups of 4 make 2
  // bitmaps, from images 0 and 4.
  for (int k = 0; k < images / g; ++k) {
    CPackedBitmap bitmap;
    // A wanted index of 0 or more overrides loadData and loads that bitmap alone. The others get
    // size and offsets only.
    const bool withData = k == wanted || (wanted < 0 && loadData);
    // The images' own faults are the bitmap reader's.
    error.module = kPackedBitmapModule;
    if (!bitmap.read(in, withData, error)) return false;
    // The rest of the group still has to be read, since only an image's own offset table tells
    // where the next one starts.
    for (int skip = 1; skip < g; ++skip) {
      CPackedBitmap discarded;
      if (!discarded.read(in, false, error)) return false;
    }
    error.module = kPackedBitmapSetModule;
    try {
      bitmaps.push_back(std::move(bitmap));
    } catch (const std::bad_alloc&) {
      return error.fail("Out of memory reading PBG");
    }
  }
  mBitmaps = std::move(bitmaps);
  // Kept so that reloadPBG groups the images in the same way and an index means the same frame.
  mGroupSize = g;
  updateCommonSize();
  return true;
}

void CPackedBitmapSet::loadPBG(const char* name, int remap, int groupSize) {
  CInStreamFile in;
  if (!in.openInDir(kArtFolder, name, true)) FATAL_ERROR_IN(kPackedBitmapSetModule, "Unable to open PBG file %s", name);
  SBitmapError error;
  if (!readPBG(in, groupSize, true, -1, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
  copyText(mName, sizeof mName, name);
  for (CPackedBitmap& b : mBitmaps) b.setName(name);
  mRemap = remap;
  remapAll(remap, -1);
}

void CPackedBitmapSet::reloadPBG(int remap, int index) {
  CInStreamFile in;
  if (!in.openInDir(kArtFolder, mName, true)) FATAL_ERROR_IN(kPackedBitmapSetModule, "Unable to open PBG file %s", mName);
  SBitmapError error;
  // Replaces every bitmap, so references taken from the set before the call are no longer valid.
  // With an index of 0 or more only that frame has pixels afterwards.
  if (!readPBG(in, mGroupSize, true, index, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
  for (CPackedBitmap& b : mBitmaps) b.setName(mName);
  remapAll(remap, index);
}

// Fails if any bitmap lacks its span data, as after ensureFrame has loaded a single frame. The
// header and earlier images may already be in the stream by then.
bool CPackedBitmapSet::write(COutStream& out) const {
  uint8_t header[8];
  writeLE32(header, kPBGTag);
  writeLE32(header + 4, uint32_t(count()));
  if (out.write(header, 8) != 8) return false;
  for (const CPackedBitmap& b : mBitmaps)
    if (!b.write(out)) return false;
  return true;
}

void CPackedBitmapSet::writePBG(const char* path) const {
  COutStreamFile out;
  uint8_t header[8];
  writeLE32(header, kPBGTag);
  writeLE32(header + 4, uint32_t(count()));
  if (!out.open(path, "wb") || out.write(header, 8) != 8) FATAL_ERROR_IN(kPackedBitmapSetModule, "Error writing PBG header");
  bool written = true;
  // Once one image fails the rest are skipped, but the file is still closed below before the
  // failure is reported.
  for (const CPackedBitmap& b : mBitmaps) written = written && b.write(out);
  if (!out.close() || !written) FATAL_ERROR_IN(kPackedBitmapModule, "Error writing PBM");
}

// ---------------------------------------------------------------- palettes and reloading

void CPackedBitmapSet::remap(const uint8_t table[256]) {
  for (CPackedBitmap& b : mBitmaps) b.remap(table);
}

void CPackedBitmapSet::remapByPalette(const char* pictureName) {
  uint8_t table[256];
  if (CPackedBitmap::buildRemapTable(pictureName, table)) remap(table);
}

// Remaps only what was just read: all frames for a negative index, otherwise that frame alone, so
// pixels already mapped are not mapped twice. Without a readable palette the indices stay as they
// are.
void CPackedBitmapSet::remapAll(int remap, int index) {
  if (!remap) return;
  uint8_t table[256];
  if (!CPackedBitmap::buildRemapTable(mName, table)) return;
  if (index < 0)
    this->remap(table);
  else if (index < count())
    mBitmaps[size_t(index)].remap(table);
}

void CPackedBitmapSet::ensureFrame(int i) {
  // The indexing also makes a bad i fatal before any pixels are dropped.
  if ((*this)[i].hasSpanData()) return;
  // Must come before the reload. It frees the other frames and makes a joined raw frame be packed
  // again instead of refreshed.
  for (CPackedBitmap& b : mBitmaps) b.dropSpanData();
  // The stored remap flag is passed in all three cases, so a frame brought back gets the same
  // colours as at the first load.
  if (mName[0] == 0)
    mBitmaps[size_t(i)].reload(mRemap);
  else if (hasExtension(mName, ".pbg"))
    reloadPBG(mRemap, i);
  else
    reloadJoinedRAW(mRemap, i);
}

int32_t CPackedBitmapSet::memorySize() const {
  int32_t total = 0;
  for (const CPackedBitmap& b : mBitmaps) total += b.memorySize();
  return total;
}
