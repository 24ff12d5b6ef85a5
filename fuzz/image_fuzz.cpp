// Fuzz target for the TGA and TIFF readers: the same bytes are read as a TGA
// file and as a TIFF file from memory, and a picture that loads is read back
// through the pixel accessors.
#include <cstddef>
#include <cstdint>

#include "foundation/io/streams.h"
#include "gfx2d/image_file.h"

namespace {

void readAs(const char* name, const uint8_t* data, size_t size) {
  CImageFileFormat* handler = CImageFileFormat::find(name);
  if (!handler) return;
  CInStreamMemory in;
  in.open(data, int32_t(size));
  CImageFile image;
  char error[256];
  if (!image.loadFromStream(*handler, in, error, sizeof error)) return;
  uint32_t sum = 0;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) sum += image.getPixel(x, y);
  sum += uint32_t(image.hasOpacity());
  volatile uint32_t keep = sum;
  (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  readAs("fuzz.tga", data, size);
  readAs("fuzz.tif", data, size);
  return 0;
}
