/*
 * Checks the table and carry-less CRC-32 routines against a plain bit-by-bit reference, against
 * fixed check values and against each other. Test data comes from a seeded generator, so a failure
 * repeats with the same bytes. The register value is passed in and returned unchanged in form,
 * which lets the tests chain calls, and the file functions are compared with the reference run
 * over the same bytes in memory.
 */
#include "foundation/io/crc32.h"
#include "foundation/io/crc32_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// The definition itself: one bit at a time, most significant first.
uint32_t bitwiseCrc(uint32_t crc, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Each byte enters at the top of the register and leaves by left shifts. Nothing is inverted
    // at the end, so a result can serve as the start of the next call.
    crc ^= uint32_t(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
  }
  return crc;
}

std::vector<uint8_t> randomCrcBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) b = uint8_t(rng());
  return out;
}

}  // namespace

TEST(Crc32, PublishedCheckValues) {
  const std::string check = "123456789";
  // CRC-32/MPEG-2: the archive checksums.
  EXPECT_EQ(crc32Update(kCrc32Start, check.data(), check.size()), 0x0376E6E7u);
  // The same register started from 0 (the running CRC of the codecs).
  EXPECT_EQ(crc32Update(0, check.data(), check.size()), 0x89A1897Fu);
  // A single zero byte from 0 stays 0.
  EXPECT_EQ(crc32AddByte(0, 0), 0u);
}

TEST(Crc32, TableVersionMatchesBitwiseDefinitionAtEveryLengthAndAlignment) {
  // The 64 spare bytes keep the furthest read inside the data: alignment 15 plus length 4096 ends
  // at 4111 of 4160.
  const std::vector<uint8_t> data = randomCrcBytes(4096 + 64, 1234);
  std::mt19937 rng(99);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 100; ++n) lengths.push_back(n);
  for (size_t n : {127, 128, 129, 255, 256, 257, 1000, 1023, 1024, 1025, 4095, 4096}) lengths.push_back(n);
  for (size_t length : lengths) {
    for (size_t align = 0; align < 16; ++align) {
      uint32_t start = (align % 2) ? kCrc32Start : uint32_t(rng());
      const uint8_t* p = data.data() + align;
      const uint32_t expected = bitwiseCrc(start, p, length);
      ASSERT_EQ(crc32Update(start, p, length), expected) << "length " << length << " alignment " << align;
      // The byte-table fallback, used whole where the processor lacks carry-less multiply.
      ASSERT_EQ(crc32UpdateTables(start, p, length), expected) << "length " << length << " alignment " << align;
    }
  }
}

TEST(Crc32, SplitUpdatesEqualOneUpdate) {
  const std::vector<uint8_t> data = randomCrcBytes(10000, 7);
  const uint32_t whole = crc32Update(kCrc32Start, data.data(), data.size());
  // A cut at 0 makes the first update empty; 15, 16 and 17 lie around a 16-byte step.
  for (size_t cut : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(5000), size_t(9999)}) {
    uint32_t crc = crc32Update(kCrc32Start, data.data(), cut);
    crc = crc32Update(crc, data.data() + cut, data.size() - cut);
    EXPECT_EQ(crc, whole) << "cut at " << cut;
  }
  uint32_t bytewise = kCrc32Start;
  for (uint8_t b : data) bytewise = crc32AddByte(bytewise, b);
  EXPECT_EQ(bytewise, whole);
}

TEST(Crc32, FilesFromAnOffset) {
  TempDir dir;
  const std::vector<uint8_t> data = randomCrcBytes(200000, 3);
  dir.write("blob.bin", std::string(data.begin(), data.end()));
  const std::string path = dir.file("blob.bin");

  uint32_t crc = 0;
  ASSERT_TRUE(crc32NamedFile(path.c_str(), 84, crc));
  EXPECT_EQ(crc, bitwiseCrc(kCrc32Start, data.data() + 84, data.size() - 84));
  // An offset equal to the file size is valid and leaves the start value; one byte further fails.
  ASSERT_TRUE(crc32NamedFile(path.c_str(), int64_t(data.size()), crc));
  EXPECT_EQ(crc, kCrc32Start);  // nothing left to add
  EXPECT_FALSE(crc32NamedFile(path.c_str(), int64_t(data.size()) + 1, crc));
  EXPECT_FALSE(crc32NamedFile(dir.file("missing.bin").c_str(), 0, crc));

  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint32_t range = kCrc32Start;
  // Unlike the named-file call, which sets its result afresh, this continues from the value in
  // range. It covers bytes 1000 to 70999.
  EXPECT_TRUE(crc32CFileRange(f, 1000, 70000, range));
  EXPECT_EQ(range, bitwiseCrc(kCrc32Start, data.data() + 1000, 70000));
  // The next bytes continue from where the range ended.
  uint32_t next = 0;
  EXPECT_TRUE(crc32CFile(f, 16, next));
  EXPECT_EQ(next, bitwiseCrc(0, data.data() + 71000, 16));
  // A count past the end reports the short read.
  uint32_t tail = 0;
  // Only 10 of the 11 bytes exist: the call returns false, yet those 10 are already in tail.
  EXPECT_FALSE(crc32CFileRange(f, int64_t(data.size()) - 10, 11, tail));
  EXPECT_EQ(tail, bitwiseCrc(0, data.data() + data.size() - 10, 10));
  std::fclose(f);
}
