// Fuzz target for the MP3 decoder. The first byte picks the synthesis
// threshold (the game's or 0), whether every other frame is only parsed, and
// the frame that is sought afterwards; the rest is the sound's data, read
// through prepare, decodeFrame with and without output, seek and read. A
// decoding fault is taken by the fault hook (it would stop the game with its
// message); nothing may be read or written out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sound/mp3_decoder.h"

namespace {

struct SFault {};

[[noreturn]] void throwFault(const char*) { throw SFault{}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 262144) return 0;
  static const bool hooked = (setMP3FaultHook(throwFault), true);
  (void)hooked;
  const uint8_t mode = data[0];
  ++data;
  --size;
  setMP3SynthesisThreshold((mode & 1) ? 0.0f : kMP3SynthesisThreshold);
  std::vector<uint8_t> bytes(data, data + size);
  FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!stream) return 0;
  static int16_t output[kMP3OutputSamples];
  try {
    CMP3Decoder decoder;
    if (!decoder.prepare(stream, int(size))) return 0;
    for (int i = 0; i < 4000; ++i) {
      const bool parseOnly = (mode & 2) && (i & 1);
      if (decoder.decodeFrame(parseOnly ? nullptr : output) <= 0) break;
    }
    decoder.seek(int(mode >> 2) * 700);
    std::vector<int16_t> buffer(size_t(3000) * size_t(decoder.channels));
    decoder.read(buffer.data(), 3000);
    decoder.countFrames();
  } catch (const SFault&) {
  }
  return 0;
}
