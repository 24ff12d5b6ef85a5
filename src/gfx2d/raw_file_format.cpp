// Raw pictures: the pixel rows alone. With a 768-byte palette file (".act")
// beside it the picture is 8-bit, and an opacity file (".opa") of the same
// length adds an opacity plane; without the palette file it is 32-bit
// 0xAARRGGBB words. The size follows from the pixel count.
#include <cstring>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "gfx2d/image_file_formats.h"

namespace {

struct RawSize {
  int32_t pixels;
  int32_t width;
  int32_t height;
};

// The file stores no dimensions, so a picture is recognised by its exact pixel count. The counts
// must stay distinct, since the search takes the first match.
const RawSize kSizes[] = {
    {1024, 32, 32},         {4096, 64, 64},       {16384, 128, 128},     {65536, 256, 256},
    {262144, 512, 512},     {307200, 640, 480},   {480000, 800, 600},    {786432, 1024, 768},
    {1048576, 1024, 1024},  {4194304, 2048, 2048},
};

// Wrapping the array in a struct lets sideFile return the name by value, with nothing for the
// caller to free.
struct SideFile {
  char name[kMaxPathLength];
};

// The image's file name with another extension.
SideFile sideFile(const CImageFile& image, const char* extension) {
  SideFile f;
  copyText(f.name, sizeof f.name, image.file.name);
  changeExtension(f.name, extension);
  return f;
}

struct RawLayout {
  bool paletted = false;
  bool plane = false;
  int32_t width = 0;
  int32_t height = 0;
};

// Works out depth and size from file lengths alone, without reading pixels. A stream of 1048576
// bytes is 1024x1024 at 8 bits with a palette file beside it, but 262144 words and so 512x512
// without one.
int readLayout(const CImageFile& image, CInStream& in, RawLayout& l, char* error, size_t errorSize) {
  const int32_t length = imageStreamSize(in);
  if (length < 0) return imageErrorAccessing(error, errorSize);
  const SideFile act = sideFile(image, ".act");
  l.paletted = getFileSize(nullptr, act.name) == 768;
  int32_t count;
  if (l.paletted) {
    count = length;
    // The opacity plane holds one byte per pixel, so its file must be exactly as long as the
    // picture. With another length it is ignored and is not an error. The temporary's name stays
    // valid until the end of this expression.
    l.plane = getFileSize(nullptr, sideFile(image, ".opa").name) == length;
  } else {
    if (length % 4 != 0)
      return imageError(error, errorSize, "No %s, and file size of %d bytes not a multiple of 4.", act.name, length);
    count = length / 4;
  }
  // A count that is not in the table, 0 included, falls through to the error below.
  for (const RawSize& s : kSizes)
    if (s.pixels == count) {
      l.width = s.width;
      l.height = s.height;
      return 1;
    }
  return imageError(error, errorSize, "Can't determine image dimensions from pixel count of %d", count);
}

// Reads a side file's rows into a block of the given pitch.
int readSideFile(const char* name, uint8_t* block, int32_t rowBytes, int32_t pitch, int32_t rows, char* error,
                 size_t errorSize) {
  CInStreamFile f;
  if (!f.openInDir(nullptr, name, true)) return imageError(error, errorSize, "Can't open '%s'", name);
  // The file holds its rows without gaps, while the block may have padding after each row, so the
  // block is stepped by pitch and the file by rowBytes.
  for (int32_t y = 0; y < rows; ++y)
    if (!imageReadFully(f, block + size_t(y) * pitch, rowBytes))
      return imageError(error, errorSize, "Error reading '%s'", name);
  return 1;
}

// Writes a side file from the rows of a block.
int writeSideFile(const char* name, const uint8_t* block, int32_t rowBytes, int32_t pitch, int32_t rows,
                  char* error, size_t errorSize) {
  // The padding between rows is left out here, which gives the packed form that readSideFile
  // expects.
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(rowBytes) * rows);
  for (int32_t y = 0; y < rows; ++y) bytes.insert(bytes.end(), block + size_t(y) * pitch, block + size_t(y) * pitch + rowBytes);
  COutStreamFile f;
  if (!f.open(name, "wb")) return imageError(error, errorSize, "Can't create '%s'", name);
  bool written = imageWriteAll(f, bytes);
  // The file is closed even when the write failed, and a failure to close also counts as a failed
  // write.
  written = f.close() && written;
  if (!written) return imageError(error, errorSize, "Error writing '%s'", name);
  return 1;
}

}  // namespace

int CRawFileFormat::readInfo(CImageFile& image, CInStream& in, char* error, size_t errorSize) {
  RawLayout l;
  if (!readLayout(image, in, l, error, errorSize)) return 0;
  image.width = l.width;
  image.height = l.height;
  image.depth = l.paletted ? 8 : 32;
  // A 32-bit picture carries opacity in its top byte, so the flag is set without looking for a
  // side file.
  image.opacityFlag = l.paletted ? (l.plane ? 1 : 0) : 1;
  image.formatWords[0] = l.paletted ? 1 : 0;
  return 1;
}

int CRawFileFormat::load(CImageFile& image, CInStream& in, char* error, size_t errorSize) {
  RawLayout l;
  if (!readLayout(image, in, l, error, errorSize)) return 0;
  const int32_t depth = l.paletted ? 8 : 32;
  const int32_t rowBytes = l.width * (depth / 8);
  // The caller's image must already have the size, depth and buffers that fit this layout. The
  // layout is worked out afresh here, so a file that has changed since readInfo is refused before
  // pixels are written.
  if (image.width != l.width || image.height != l.height || image.depth != depth || !image.pixels ||
      image.pitch < rowBytes || (l.plane && (!image.opacity || image.opacityPitch < l.width)))
    return imageErrorAccessing(error, errorSize);

  // readLayout has asked for the stream's size, so the position is set explicitly before the rows
  // are read.
  if (!in.seek(0, kSeekSet)) return imageErrorAccessing(error, errorSize);
  for (int32_t y = 0; y < l.height; ++y)
    if (!imageReadFully(in, image.pixels + size_t(y) * image.pitch, rowBytes)) return imageErrorAccessing(error, errorSize);
  if (l.paletted) {
    const SideFile act = sideFile(image, ".act");
    // The palette is treated as a single row of 768 contiguous bytes, 256 entries of three.
    if (!readSideFile(act.name, &image.palette[0][0], 768, 768, 1, error, errorSize)) return 0;
    if (l.plane) {
      const SideFile opa = sideFile(image, ".opa");
      if (!readSideFile(opa.name, image.opacity, l.width, image.opacityPitch, l.height, error, errorSize)) return 0;
    }
  }
  return 1;
}

int CRawFileFormat::save(CImageFile& image, COutStream& out, char* error, size_t errorSize) {
  if (image.depth != 8 && image.depth != 32) return imageError(error, errorSize, "Can't save this format");
  if (!image.pixels || image.width <= 0 || image.height <= 0) return imageErrorWriting(error, errorSize);
  // Rows are packed to this length whatever the pitch, because the reader derives the pixel count
  // from the file length.
  const int32_t rowBytes = image.width * (image.depth / 8);
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(rowBytes) * image.height);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels + size_t(y) * image.pitch;
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  if (!imageWriteAll(out, bytes)) return imageErrorWriting(error, errorSize);
  // The side files follow the picture itself, so a failure here returns 0 with the pixel data
  // already handed to the stream.
  if (image.depth == 8) {
    if (!writeSideFile(sideFile(image, ".act").name, &image.palette[0][0], 768, 768, 1, error, errorSize)) return 0;
    if (image.opacityFlag && image.opacity &&
        !writeSideFile(sideFile(image, ".opa").name, image.opacity, image.width, image.opacityPitch, image.height,
                       error, errorSize))
      return 0;
  }
  return 1;
}
