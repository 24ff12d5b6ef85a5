// Packed bitmaps: 8-bit palettised pictures kept as runs of opaque pixels
// per row (cockpit gauges, button faces, animation frames), and numbered
// sets of them. Both read and write their own formats, PBM and PBG, and can
// be packed from raw 8-bit pictures.
//
// PBM file (little-endian): the tag "PBM" 0x1A; width; height; left 0; top
// 0; right = width - 1; bottom = height - 1; the row-offset table of
// height + 1 offsets into the span data (non-decreasing, the last the data's
// size); the span data: per row its spans in increasing x, each a 16-bit
// start column, a 16-bit length n and n palette indices padded to a
// multiple of 4. A PBG file is the tag "PBG" 0x1A, an image count and that
// many PBM images back to back. A joined RAW file is frames of width x
// height indices back to back.
//
// Files are read from the folder "art". The fatal readers stop the program
// on a bad file; the stream readers refuse it with the same message in an
// SBitmapError. Every size, offset and span is checked before use.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx2d/source_modules.h"

class CInStream;
class COutStream;

constexpr int32_t kPackedBitmapNameSize = 20;  // at most 19 characters
constexpr int32_t kPackedBitmapMaxSide = 65535;  // span columns are 16-bit
constexpr uint32_t kPBMTag = 0x1A4D4250;  // "PBM" 0x1A
constexpr uint32_t kPBGTag = 0x1A474250;  // "PBG" 0x1A

// Why a packed bitmap or set was refused.
struct SBitmapError {
  char text[256] = {};
  // The source name the fatal report of this reason gives: the bitmap's
  // reader unless the set's own reader refused the file.
  const char* module = kPackedBitmapModule;
  // Formats the reason; always false, for `return error.fail(...)`.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

class CPackedBitmap {
 public:
  CPackedBitmap();
  // Reads the raw file (width x height indices) from "art" and packs it.
  CPackedBitmap(const char* rawName, int width, int height, int transparent, int remap);

  // Packs a picture: every maximal run of pixels other than the transparent
  // index becomes a span. stride is the distance between source rows.
  void load(const uint8_t* pixels, int width, int height, int transparent, int stride);
  // Reads the raw file from "art" (named after it) and packs it; with remap
  // the picture's own palette file remaps it.
  void loadRaw(const char* name, int width, int height, int transparent, int remap);
  // New colours for the existing spans from a raw file in "art" / a raw picture.
  void refreshRaw(const char* name);
  void refresh(const uint8_t* pixels, int stride);

  // A PBM from "art" (fatal on any failure); with remap, by its own palette file.
  void readPBM(const char* name, int remap);
  // A PBM from a stream; without loadSpans the span data is stepped over.
  bool read(CInStream& in, bool loadSpans, SBitmapError& error);
  // The same, fatal on failure.
  void read(CInStream& in, bool loadSpans);
  // Writes the PBM to a disk path / to a stream (false when a write failed).
  void writePBM(const char* path) const;
  bool write(COutStream& out) const;
  // By the name's extension: ".raw" refreshes from the raw file, ".pbm" reads
  // the PBM again; other extensions do nothing.
  void reload(int remap);

  // Maps every span pixel through a 256-byte table.
  void remap(const uint8_t table[256]);
  // The table that maps the picture's palette (its name with ".act", in
  // "art") onto the 2D layer's palette through the quick colour map; false,
  // leaving the table the identity, when the palette file cannot be read.
  static bool buildRemapTable(const char* pictureName, uint8_t table[256]);
  // Remaps by the palette file of the bitmap's own name.
  void remapByOwnPalette();

  // The index at (x, row), or -1 where the row has no span or is out of range.
  int getPixel(int x, int row) const;

  // Drawing into the drawing target with the span converter of gScreenBpp:
  // at (x, y) kept to the target; clipped to the clip window less its last
  // column and row; the part (left, top, width, height) of the picture at
  // (x, y), clipped the same way.
  void draw(int x, int y) const;
  void drawClipped(int x, int y) const;
  void drawPart(int x, int y, int left, int top, int width, int height) const;
  // At (x, y), clipped to the rectangle clipLeft..clipRight, clipTop..clipBottom
  // (inclusive) within the target.
  void drawInside(int x, int y, int clipLeft, int clipTop, int clipRight, int clipBottom) const;
  // Writes the opaque pixels into a buffer of width x height pixels at 8, 16
  // or 32 bits per pixel (other depths are fatal), rows stride bytes apart.
  void copyNoClip(void* destination, int stride, int destBitsPerPixel) const;

  int32_t memorySize() const;  // 4 x height + 4 + the span data
  int getWidth() const { return mWidth; }
  int getHeight() const { return mHeight; }
  const char* getName() const { return mName; }
  void setName(const char* name);
  bool hasSpanData() const { return mHasSpans; }
  void dropSpanData();
  const std::vector<uint32_t>& rowOffsets() const { return mRowOffsets; }
  const std::vector<uint8_t>& spanData() const { return mSpans; }

 private:
  struct Clip {
    int left, top, right, bottom;  // right and bottom exclusive
  };
  void drawSpans(int x, int y, int left, int top, int width, int height, const Clip& clip) const;
  template <typename Visit>
  void forEachSpan(int row, Visit visit) const;

  char mName[kPackedBitmapNameSize] = {};
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  std::vector<uint32_t> mRowOffsets;  // height + 1 entries, or none
  std::vector<uint8_t> mSpans;
  bool mHasSpans = false;
  int32_t mTransparent = 0;  // the index left out when it was packed
};

class CPackedBitmapSet {
 public:
  // Frees the old bitmaps and makes n empty ones.
  void alloc(int n);
  // Numbered raw files / PBM files: one bitmap per number from first to
  // last; the name format holds one integer conversion ("frame%02d.raw").
  void loadRAWs(const char* format, int width, int height, int first, int last, int transparent, int remap);
  void loadPBMs(const char* format, int first, int last, int remap);
  // Frames of width x height from one raw file; the file's size must be a
  // multiple of the frame size.
  void loadJoinedRAW(const char* name, int width, int height, int transparent, int remap);
  // Reads the frames again (all, or only index), repacking frames without span data.
  void reloadJoinedRAW(int remap, int index);
  // A PBG from "art": one bitmap for each group of groupSize images (the
  // first of the group); fatal on any failure.
  void loadPBG(const char* name, int remap, int groupSize);
  // Reads the PBG again, loading the span data of all bitmaps or of index alone.
  void reloadPBG(int remap, int index);
  // A PBG from a stream: span data for every bitmap (loadData and wanted
  // -1) or for the wanted one alone; refused with a reason in error.
  bool readPBG(CInStream& in, int groupSize, bool loadData, int wanted, SBitmapError& error);
  // Writes the set as a PBG to a disk path / a stream (one image per bitmap).
  void writePBG(const char* path) const;
  bool write(COutStream& out) const;

  void remap(const uint8_t table[256]);
  void remapByPalette(const char* pictureName);
  // Frame i with its pixels: when its span data is absent, the span data of
  // every frame is dropped and the set reloads frame i alone.
  void ensureFrame(int i);

  int count() const { return int(mBitmaps.size()); }
  // Bitmap i; an index outside the set is fatal.
  CPackedBitmap& operator[](int i);
  const CPackedBitmap& operator[](int i) const;
  // The common width and height of the bitmaps (0 when they differ).
  int getWidth() const { return mWidth; }
  int getHeight() const { return mHeight; }
  int32_t memorySize() const;
  const char* getName() const { return mName; }
  int getGroupSize() const { return mGroupSize; }

 private:
  void updateCommonSize();
  void remapAll(int remap, int index);

  std::vector<CPackedBitmap> mBitmaps;
  char mName[kPackedBitmapNameSize] = {};
  int32_t mWidth = 0, mHeight = 0;
  int32_t mGroupSize = 1;
  int32_t mRemap = 0;  // the remap flag the set was loaded with
  // What a joined RAW set was read with.
  int32_t mFrameWidth = 0, mFrameHeight = 0, mTransparent = 0;
};
