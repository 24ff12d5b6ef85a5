// Fuzz target for the LZW codecs. The first byte picks the dictionary (the
// light levels' 32768 entries or a small one that resets often) and how
// little output room each call gets; the rest is read two ways: expanded as
// if it were a compressed stream (anything may come out, nothing may be read
// or written out of bounds), and compressed, which must expand back to the
// same bytes whether the output is taken whole or in small pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs a codec over input, the output taken `room` bytes per call.
Bytes runInPieces(CCodec& codec, const Bytes& input, int32_t room) {
  codec.reset();
  CInStreamMemory in;
  in.open(input.empty() ? static_cast<const void*>("") : input.data(), int32_t(input.size()));
  Bytes result;
  Bytes buffer(size_t(room) + 1);
  for (bool finishing = false;;) {
    COutStreamMemory out;
    out.open(buffer.data(), room);
    const int r = finishing ? codec.finish(out) : codec.process(in, out);
    result.insert(result.end(), buffer.begin(), buffer.begin() + out.tell());
    if (r == CCodec::kCodecError) std::abort();
    if (r == CCodec::kCodecDone) {
      if (finishing) return result;
      finishing = true;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  // One pair of codecs per dictionary, made once (each run resets them).
  static CLZWCompress compressors[] = {{32768, 8}, {257, 8}, {300, 8}, {4096, 8}};
  static CLZWDecompress expanders[] = {{32768, 8}, {257, 8}, {300, 8}, {4096, 8}};
  CLZWCompress& compress = compressors[data[0] & 3];
  CLZWDecompress& expand = expanders[data[0] & 3];
  const Bytes input(data + 1, data + size);
  // Room for everything: codes of at most 24 bits, one per byte at most,
  // and for expansion the longest strings a stream this size can name.
  const int32_t whole = int32_t(input.size()) * 4 + 64;
  const int32_t room = (data[0] >> 2) == 0 ? whole : int32_t(data[0] >> 2);

  runInPieces(expand, input, room);

  const Bytes packed = runInPieces(compress, input, whole);
  if (runInPieces(compress, input, room) != packed) std::abort();
  if (runInPieces(expand, packed, room) != input) std::abort();
  return 0;
}
