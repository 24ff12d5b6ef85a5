// What the fuzz targets share in reading their input and checking what the
// game made of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

// A stretch of the fuzzer's input.
struct SFuzzPiece {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The input cut at its first N - 1 zero bytes (which belong to no piece)
// into N pieces; the pieces after the last zero found are empty.
template <size_t N>
std::array<SFuzzPiece, N> splitFuzzInput(const uint8_t* data, size_t size) {
  std::array<SFuzzPiece, N> pieces{};
  const uint8_t* at = data;
  const uint8_t* const end = data + size;
  for (size_t i = 0; i < N; ++i) {
    const uint8_t* zero =
        i + 1 < N && at < end ? static_cast<const uint8_t*>(std::memchr(at, 0, size_t(end - at))) : nullptr;
    const uint8_t* stop = zero ? zero : end;
    pieces[i] = {at, size_t(stop - at)};
    at = zero ? zero + 1 : end;
  }
  return pieces;
}

// A property the game must keep: its loss is a finding (the fuzzer keeps the input).
inline void fuzzCheck(bool kept) {
  if (!kept) std::abort();
}

// Whether a fixed text field holds its terminating zero.
inline bool fuzzTerminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

// The piece as the whole content of a file.
inline void writeFuzzFile(const std::filesystem::path& path, SFuzzPiece piece) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(piece.data), std::streamsize(piece.size));
}
