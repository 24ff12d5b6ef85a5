#include "foundation/system/mem_routines.h"

#include <cstdint>
#include <cstring>

// Each routine writes a head of 0 to 7 bytes that brings the destination to
// an 8-byte boundary, then whole 8-byte words, then a tail of 1 to 8 bytes.
// Counts of 8 or less go straight to the tail. The 8-byte moves go through
// memcpy of a fixed size, which compilers turn into single loads and stores.

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

size_t bytesToAlignment(const void* p) { return (8 - (reinterpret_cast<uintptr_t>(p) & 7)) & 7; }

void store8(uint8_t* d, uint64_t v) { std::memcpy(d, &v, 8); }

uint64_t load8(const uint8_t* s) {
  uint64_t v;
  std::memcpy(&v, s, 8);
  return v;
}

}  // namespace

void fillBytes(void* destination, int value, size_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  const uint64_t pattern = uint64_t(uint8_t(value)) * kEveryByte;
  if (count == 0) return;
  if (count > 8) {
    const size_t head = bytesToAlignment(d);
    std::memcpy(d, &pattern, head);
    d += head;
    count -= head;
    for (; count > 8; count -= 8, d += 8) store8(d, pattern);
  }
  std::memcpy(d, &pattern, count);
}

void copyBytes(void* destination, const void* source, size_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  if (count == 0) return;
  if (count > 8) {
    const size_t head = bytesToAlignment(d);
    std::memcpy(d, s, head);
    d += head;
    s += head;
    count -= head;
    for (; count > 8; count -= 8, d += 8, s += 8) store8(d, load8(s));
  }
  std::memcpy(d, s, count);
}

void copyString(char* destination, const char* source) {
  auto* d = reinterpret_cast<uint8_t*>(destination);
  const auto* s = reinterpret_cast<const uint8_t*>(source);
  while (bytesToAlignment(d) != 0)
    if ((*d++ = *s++) == 0) return;
  // Gather eight source bytes one by one (so no byte past the terminator is
  // read), then store them as one word, or store up to the terminator.
  for (;; d += 8, s += 8) {
    uint8_t block[8];
    for (size_t i = 0; i < 8; ++i) {
      block[i] = s[i];
      if (block[i] == 0) {
        std::memcpy(d, block, i + 1);
        return;
      }
    }
    std::memcpy(d, block, 8);
  }
}
