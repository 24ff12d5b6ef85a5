// Image files: a picture in memory together with the file it belongs to.
//
// A picture is 8-bit palettised (with an optional opacity plane) or 32-bit
// 0xAARRGGBB words (bytes blue, green, red, alpha). Reading and writing go
// through a format handler chosen by the file name's extension: TGA (".tga"),
// TIFF (".tif", ".tiff", either byte order) and raw ("raw", with the palette
// in ".act" and the opacity plane in ".opa" beside it). Failures never stop
// the program: they return 0 with a text in the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/files/file_layer.h"

class CInStream;
class CInStreamFile;
class COutStream;
class CImageFile;

// Larger widths or heights are refused: a 32-bit row's byte count must fit
// the 32-bit pitch. The file readers also refuse a picture larger than its file.
constexpr int32_t kMaxImageSide = (INT32_MAX - 3) / 4;

// A format handler. Constructing one registers it; the first registered
// handler whose matches() accepts a name handles that file.
class CImageFileFormat {
 public:
  CImageFileFormat();
  virtual ~CImageFileFormat();
  CImageFileFormat(const CImageFileFormat&) = delete;
  CImageFileFormat& operator=(const CImageFileFormat&) = delete;

  // The handler's extension.
  virtual const char* extension() const = 0;
  // 1 when the name's extension is the handler's (without regard to case or a leading dot).
  virtual int matches(const char* fileName) const;
  // Reads the header: width, height, depth and the opacity flag. 1 or 0 with a text.
  virtual int readInfo(CImageFile& image, CInStream& in, char* error, size_t errorSize) = 0;
  // Reads pixels, opacity plane and palette into the image's blocks. 1 or 0 with a text.
  virtual int load(CImageFile& image, CInStream& in, char* error, size_t errorSize) = 0;
  // Writes the image; the base refuses ("Can't save this file format").
  virtual int save(CImageFile& image, COutStream& out, char* error, size_t errorSize);

  // The handler of a file name, or null.
  static CImageFileFormat* find(const char* fileName);
};

class CImageFile {
 public:
  CImageFile();
  ~CImageFile();
  CImageFile(const CImageFile&) = delete;
  CImageFile& operator=(const CImageFile&) = delete;

  // Clears the image and names its file (folder joined with name).
  void setFile(const char* folder, const char* name);
  // Clears the image and names its file by path.
  void setPath(const char* path);
  // Clears everything (frees owned blocks).
  void clear();
  // Makes an empty picture of the given size and depth (8 or 32) in owned,
  // zeroed blocks; with opacity an 8-bit picture gets an opacity plane (all
  // 255) and a 32-bit one meaningful alpha. 1, or 0 when the size is refused.
  int create(int32_t width, int32_t height, int32_t depth, int32_t withOpacity);

  // Loads the named file: 1, or 0 with a text in error.
  int load(char* error, size_t errorSize);
  // Reads the named file's header only.
  int readInfo(char* error, size_t errorSize);
  // Loads from an open stream with the given handler (header first when the
  // depth is not known yet, then blocks for its size, then the pixels).
  int loadFromStream(CImageFileFormat& handler, CInStream& in, char* error, size_t errorSize);
  // Writes the named file. A picture its format cannot save leaves an
  // existing file as it was; a file the disk refuses part of is removed.
  int save(char* error, size_t errorSize);

  // 0xAARRGGBB of a pixel; 0 outside the image or without pixels.
  uint32_t getPixel(int32_t x, int32_t y) const;
  // The same with the coordinates clamped to / wrapped around the image.
  uint32_t getPixelClamped(int32_t x, int32_t y) const;
  uint32_t getPixelWrapped(int32_t x, int32_t y) const;
  // Average of the pixels under a rectangle with fractional edges, each
  // pixel weighted by the part of it that is covered.
  uint32_t getAreaAverage(float x1, float y1, float x2, float y2) const;
  // Sets a pixel of a 24- or 32-bit image; 1 when set.
  int setPixel(int32_t x, int32_t y, uint32_t argb);
  // 1 when the opacity plane (8-bit) or alpha (32-bit) holds a value other than 255.
  int hasOpacity() const;

  // Fills the pixel and opacity blocks for the current width, height and depth.
  int allocateBlocks(char* error, size_t errorSize);
  // Bytes the pixel and opacity blocks need for the current size.
  size_t pixelBytesNeeded() const;
  size_t opacityBytesNeeded() const;

  SFileInfo file;                       // the file's name and, once looked up, where it lies
  CImageFileFormat* format = nullptr;   // the handler, found on first need
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;        // 8, 24 or 32; 0 until the header is read
  int32_t opacityFlag = 0;  // 8-bit: an opacity plane exists; 32-bit: alpha is meaningful
  uint8_t* pixels = nullptr;   // height rows of pitch bytes (new[] blocks)
  uint8_t* opacity = nullptr;  // height rows of opacityPitch bytes, 0 transparent .. 255 opaque
  int32_t ownsBlocks = 0;   // the blocks were allocated here and are freed here
  int32_t pitch = 0;        // bytes per pixel row: width x depth / 8 rounded up to 4
  int32_t opacityPitch = 0; // width rounded up to 4
  uint8_t palette[256][3] = {};
  int32_t formatWords[6] = {};  // the handler's own header values

 private:
  void freeBlocks();
  // Finds the named file and its handler and opens it; 1 or 0 with a text.
  int openForReading(CInStreamFile& in, char* error, size_t errorSize);
  size_t mPixelBytes = 0;    // size of owned blocks
  size_t mOpacityBytes = 0;
};

// Writes an error text into the caller's buffer (bounded); returns 0.
int imageError(char* error, size_t errorSize, const char* format, ...) __attribute__((format(printf, 3, 4)));
