#include "foundation/system/mem_routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kGuard = 24;
constexpr uint8_t kUntouched = 0xA5;

// A buffer with guard bytes on both sides and an 8-byte aligned base, so an
// offset selects the destination's alignment.
struct GuardedBuffer {
  explicit GuardedBuffer(size_t size) : bytes(size + 2 * kGuard + 8, kUntouched) {}
  uint8_t* at(size_t offset) {
    auto base = reinterpret_cast<uintptr_t>(bytes.data()) + kGuard;
    base = (base + 7) & ~uintptr_t(7);
    return reinterpret_cast<uint8_t*>(base) + offset;
  }
  std::vector<uint8_t> bytes;
};

TEST(MemRoutines, FillWritesExactlyCountBytesAtEveryAlignment) {
  for (size_t align = 0; align < 8; ++align)
    for (size_t count = 0; count <= 40; ++count) {
      GuardedBuffer got(64), want(64);
      fillBytes(got.at(align), 0x1234 + int(count), count);  // only the low byte counts
      std::memset(want.at(align), uint8_t(0x34 + count), count);
      ASSERT_EQ(got.bytes, want.bytes) << "alignment " << align << " count " << count;
    }
}

TEST(MemRoutines, CopyMatchesMemcpyAtEveryAlignmentOfBothSides) {
  std::vector<uint8_t> source(64 + 8);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 1);
  for (size_t align = 0; align < 8; ++align)
    for (size_t from = 0; from < 8; ++from)
      for (size_t count = 0; count <= 40; ++count) {
        GuardedBuffer got(64), want(64);
        copyBytes(got.at(align), source.data() + from, count);
        std::memcpy(want.at(align), source.data() + from, count);
        ASSERT_EQ(got.bytes, want.bytes)
            << "alignment " << align << " source " << from << " count " << count;
      }
}

TEST(MemRoutines, ZeroAndEightByteCounts) {
  GuardedBuffer b(16);
  fillBytes(b.at(0), 1, 0);
  copyBytes(b.at(0), "abcdefgh", 0);
  fillBytes(nullptr, 1, 0);
  copyBytes(nullptr, nullptr, 0);
  for (uint8_t v : b.bytes) EXPECT_EQ(v, kUntouched);
  for (size_t align = 0; align < 8; ++align) {
    GuardedBuffer c(16);
    copyBytes(c.at(align), "abcdefgh", 8);
    EXPECT_EQ(std::memcmp(c.at(align), "abcdefgh", 8), 0);
    EXPECT_EQ(c.at(align)[-1], kUntouched);
    EXPECT_EQ(c.at(align)[8], kUntouched);
  }
}

TEST(MemRoutines, StringCopyStopsAtTheTerminatorWherePlacedInItsGroup) {
  // Lengths 0..40 put the terminator at every position of an 8-byte group,
  // for every alignment of the destination.
  for (size_t align = 0; align < 8; ++align)
    for (size_t length = 0; length <= 40; ++length) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += char('a' + i % 26);
      // The source ends exactly at its terminator, so a read past it shows
      // under AddressSanitizer.
      auto source = std::make_unique<char[]>(length + 1);
      std::memcpy(source.get(), text.c_str(), length + 1);
      GuardedBuffer got(64), want(64);
      copyString(reinterpret_cast<char*>(got.at(align)), source.get());
      std::memcpy(want.at(align), text.c_str(), length + 1);
      ASSERT_EQ(got.bytes, want.bytes) << "alignment " << align << " length " << length;
    }
}

}  // namespace
