/*
 * Computes a CRC-32, highest bit first, over memory, an open file or the tail of a named file. The
 * running value goes in and comes out with no final step, so data fed in pieces gives the same
 * result as one call. The file functions read blocks and pass them to crc32Update.
 */
#include "foundation/crc32.h"

#include <array>
#include <vector>

#include "platform/platform.h"

namespace {

// Slicing-by-16: kTables[0] is the classic byte table; kTables[k][b] is the
// CRC contribution of byte b followed by k zero bytes. Sixteen bytes are
// folded per step with sixteen independent look-ups.
constexpr int kSlices = 16;
using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr CrcTables makeTables() {
  CrcTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    // The byte sits in the top eight bits because the register shifts left; eight shifts move it
    // out completely.
    uint32_t r = b << 24;
    for (int i = 0; i < 8; ++i) r = (r & 0x80000000u) ? (r << 1) ^ kCrc32Polynomial : (r << 1);
    t[0][b] = r;
  }
  for (int k = 1; k < kSlices; ++k)
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t prev = t[k - 1][b];
      // One more zero byte shifts the register by eight and folds the byte that falls out back in
      // through table 0.
      t[k][b] = (prev << 8) ^ t[0][prev >> 24];
    }
  return t;
}

constexpr CrcTables kTables = makeTables();

inline uint32_t loadBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

constexpr size_t kFileBlock = 1 << 16;

}  // namespace

uint32_t crc32AddByte(uint32_t crc, uint8_t byte) {
  return (crc << 8) ^ kTables[0][(crc >> 24) ^ byte];
}

uint32_t crc32Update(uint32_t crc, const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p) return crc;
  const auto& t = kTables;
  while (length >= 16) {
    // The running value only touches the first four bytes. The first byte has fifteen after it in
    // the step, hence table 15; the last has none, hence table 0.
    uint32_t a = crc ^ loadBE32(p);
    uint32_t b = loadBE32(p + 4);
    uint32_t c = loadBE32(p + 8);
    uint32_t d = loadBE32(p + 12);
    crc = t[15][a >> 24] ^ t[14][(a >> 16) & 0xFF] ^ t[13][(a >> 8) & 0xFF] ^ t[12][a & 0xFF] ^
          t[11][b >> 24] ^ t[10][(b >> 16) & 0xFF] ^ t[9][(b >> 8) & 0xFF] ^ t[8][b & 0xFF] ^
          t[7][c >> 24] ^ t[6][(c >> 16) & 0xFF] ^ t[5][(c >> 8) & 0xFF] ^ t[4][c & 0xFF] ^
          t[3][d >> 24] ^ t[2][(d >> 16) & 0xFF] ^ t[1][(d >> 8) & 0xFF] ^ t[0][d & 0xFF];
    p += 16;
    length -= 16;
  }
  while (length--) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p++];
  return crc;
}

bool crc32CFile(FILE* file, int64_t count, uint32_t& crc) {
  if (!file || count < 0) return false;
  std::vector<uint8_t> block(kFileBlock);
  while (count > 0) {
    // A count of 70000 is read as 65536 and then 4464 bytes.
    size_t want = count < int64_t(kFileBlock) ? size_t(count) : kFileBlock;
    size_t got = std::fread(block.data(), 1, want, file);
    crc = crc32Update(crc, block.data(), got);
    // The bytes that did arrive are already folded in, so on false crc holds a partial value.
    if (got != want) return false;
    count -= int64_t(got);
  }
  return true;
}

bool crc32CFileRange(FILE* file, int64_t offset, int64_t count, uint32_t& crc) {
  if (!file || offset < 0 || std::fseek(file, long(offset), SEEK_SET) != 0) return false;
  return crc32CFile(file, count, crc);
}

bool crc32NamedFile(const char* path, int64_t offset, uint32_t& crc) {
  crc = kCrc32Start;
  plat::FileStat st;
  // An offset equal to the size passes: nothing is read, and the result is true with the start
  // value.
  if (!path || !plat::statFile(path, st) || st.isFolder || offset < 0 || offset > st.size) return false;
  FILE* f = plat::openFile(path, "rb");
  if (!f) return false;
  bool ok = crc32CFileRange(f, offset, st.size - offset, crc);
  std::fclose(f);
  return ok;
}
