// The image file handlers and the stream helpers they share; internal to the
// image file module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx2d/image_file.h"

// TGA: uncompressed true colour (24 or 32 bits) and colour-mapped (8 bits).
class CTgaFileFormat : public CImageFileFormat {
 public:
  const char* extension() const override { return ".tga"; }
  int readInfo(CImageFile& image, CInStream& in, char* error, size_t errorSize) override;
  int load(CImageFile& image, CInStream& in, char* error, size_t errorSize) override;
  int save(CImageFile& image, COutStream& out, char* error, size_t errorSize) override;
};

// TIFF: uncompressed, chunky, 8 bits a sample; palette with optional
// opacity, RGB and RGBA; "II" and "MM" byte orders.
class CTiffFileFormat : public CImageFileFormat {
 public:
  const char* extension() const override { return ".tif"; }
  int matches(const char* fileName) const override;  // ".tif" and ".tiff"
  int readInfo(CImageFile& image, CInStream& in, char* error, size_t errorSize) override;
  int load(CImageFile& image, CInStream& in, char* error, size_t errorSize) override;
  int save(CImageFile& image, COutStream& out, char* error, size_t errorSize) override;
};

// Raw: pixel rows only; the size follows from the pixel count, the palette
// and opacity plane come from ".act" and ".opa" files beside it.
class CRawFileFormat : public CImageFileFormat {
 public:
  const char* extension() const override { return "raw"; }
  int readInfo(CImageFile& image, CInStream& in, char* error, size_t errorSize) override;
  int load(CImageFile& image, CInStream& in, char* error, size_t errorSize) override;
  int save(CImageFile& image, COutStream& out, char* error, size_t errorSize) override;
};

// Size of a stream in bytes (its position is kept); -1 when unknown.
int32_t imageStreamSize(CInStream& in);
// Reads exactly length bytes at offset; false when they are not all there.
bool imageReadAt(CInStream& in, int64_t offset, void* buffer, int64_t length);
// Reads exactly length bytes at the current position.
bool imageReadFully(CInStream& in, void* buffer, int64_t length);
// Writes every byte; false on a short write.
bool imageWriteAll(COutStream& out, const std::vector<uint8_t>& bytes);

// The handlers' common texts; each returns 0.
int imageErrorAccessing(char* error, size_t errorSize);  // "Error accessing file, or file is corrupt"
int imageErrorCorrupt(char* error, size_t errorSize);    // "File is corrupt."
int imageErrorWriting(char* error, size_t errorSize);    // "Error writing file"
