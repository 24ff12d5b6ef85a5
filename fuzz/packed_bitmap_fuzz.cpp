// Fuzz target for the packed-bitmap readers: the input is read as a PBM
// (with and without its span data) and as a PBG (in groups of one and of
// three, all frames or one wanted frame) through the stream readers, which
// refuse a damaged file with a reason. A bitmap that reads is walked pixel by
// pixel, copied out and written back, which must give the bytes it was read
// from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/io/streams.h"
#include "gfx2d/packed_bitmap.h"

namespace {

void walk(const CPackedBitmap& bitmap) {
  uint32_t sum = 0;
  for (int y = -1; y <= bitmap.getHeight(); ++y)
    for (int x = -1; x <= bitmap.getWidth() && x < 64; ++x) sum += uint32_t(bitmap.getPixel(x, y));
  const size_t pixels = size_t(bitmap.getWidth()) * size_t(bitmap.getHeight());
  if (bitmap.hasSpanData() && pixels <= (size_t(1) << 22)) {
    std::vector<uint8_t> copy(pixels);
    bitmap.copyNoClip(copy.data(), bitmap.getWidth(), 8);
    for (uint8_t v : copy) sum += v;
  }
  volatile uint32_t keep = sum + uint32_t(bitmap.memorySize());
  (void)keep;
}

void readPBM(const uint8_t* data, size_t size, bool spans) {
  CInStreamMemory in;
  in.open(data, int32_t(size));
  CPackedBitmap bitmap;
  SBitmapError error;
  if (!bitmap.read(in, spans, error)) return;
  walk(bitmap);
  if (!spans) return;
  COutStreamMemory out;
  if (!bitmap.write(out) || out.size() != in.tell() || std::memcmp(out.data(), data, size_t(out.size())) != 0)
    __builtin_trap();
}

void readPBG(const uint8_t* data, size_t size, int groupSize, int wanted) {
  CInStreamMemory in;
  in.open(data, int32_t(size));
  CPackedBitmapSet set;
  SBitmapError error;
  if (!set.readPBG(in, groupSize, true, wanted, error)) return;
  for (int i = 0; i < set.count(); ++i) walk(set[i]);
  volatile int keep = set.getWidth() + set.getHeight() + set.memorySize();
  (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  readPBM(data, size, true);
  readPBM(data, size, false);
  readPBG(data, size, 1, -1);
  readPBG(data, size, 3, 1);
  return 0;
}
