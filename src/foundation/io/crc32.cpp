#include "foundation/io/crc32.h"
#include "foundation/io/crc32_internal.h"

#include <array>
#include <vector>

#include "foundation/io/byte_order.h"
#include "platform/platform.h"

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>
#define DC_CRC32_CLMUL 1
#endif

namespace {

// Slicing-by-16: kTables[0] is the classic byte table; kTables[k][b] is the
// CRC contribution of byte b followed by k zero bytes. Sixteen bytes are
// folded per step with sixteen independent look-ups.
constexpr int kSlices = 16;
using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr CrcTables makeTables() {
  CrcTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t r = b << 24;
    for (int i = 0; i < 8; ++i) r = (r & 0x80000000u) ? (r << 1) ^ kCrc32Polynomial : (r << 1);
    t[0][b] = r;
  }
  for (int k = 1; k < kSlices; ++k)
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t prev = t[k - 1][b];
      t[k][b] = (prev << 8) ^ t[0][prev >> 24];
    }
  return t;
}

constexpr CrcTables kTables = makeTables();

constexpr size_t kFileBlock = 1 << 16;

}  // namespace

uint32_t crc32AddByte(uint32_t crc, uint8_t byte) {
  return (crc << 8) ^ kTables[0][(crc >> 24) ^ byte];
}

uint32_t crc32UpdateTables(uint32_t crc, const uint8_t* p, size_t length) {
  const auto& t = kTables;
  while (length >= 16) {
    uint32_t a = crc ^ readBE32(p);
    uint32_t b = readBE32(p + 4);
    uint32_t c = readBE32(p + 8);
    uint32_t d = readBE32(p + 12);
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

namespace {

#ifdef DC_CRC32_CLMUL

// x^n mod P, for the folding constants.
constexpr uint64_t xPowerModP(int n) {
  uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x100000000ull | kCrc32Polynomial;
  }
  return r;
}

// Carry-less multiplication folding (four 128-bit lanes). A block X = H x^64 + L
// that lies n bits before block Y adds to Y the product X x^n, which is
// congruent to H (x^(n+64) mod P) + L (x^n mod P), a value below 2^96. The
// remaining 128 bits become the CRC through the byte tables, started from 0.
constexpr uint64_t kFold512Low = xPowerModP(512);
constexpr uint64_t kFold512High = xPowerModP(576);
constexpr uint64_t kFold128Low = xPowerModP(128);
constexpr uint64_t kFold128High = xPowerModP(192);

#define DC_CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

// 16 message bytes as a polynomial: the first byte holds the highest powers.
DC_CLMUL_TARGET inline __m128i load(const uint8_t* at, __m128i swap) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), swap);
}

// H k.high + L k.low for x = H x^64 + L.
DC_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

DC_CLMUL_TARGET uint32_t updateWithClmul(uint32_t crc, const uint8_t* p, size_t length) {
  const __m128i swap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i fold512 = _mm_set_epi64x(int64_t(kFold512High), int64_t(kFold512Low));
  const __m128i fold128 = _mm_set_epi64x(int64_t(kFold128High), int64_t(kFold128Low));

  // The running CRC goes into the first four message bytes.
  __m128i x0 = _mm_xor_si128(load(p, swap), _mm_set_epi64x(int64_t(uint64_t(crc) << 32), 0));
  __m128i x1 = load(p + 16, swap);
  __m128i x2 = load(p + 32, swap);
  __m128i x3 = load(p + 48, swap);
  p += 64;
  length -= 64;
  while (length >= 64) {
    x0 = _mm_xor_si128(fold(x0, fold512), load(p, swap));
    x1 = _mm_xor_si128(fold(x1, fold512), load(p + 16, swap));
    x2 = _mm_xor_si128(fold(x2, fold512), load(p + 32, swap));
    x3 = _mm_xor_si128(fold(x3, fold512), load(p + 48, swap));
    p += 64;
    length -= 64;
  }
  __m128i x = _mm_xor_si128(fold(x0, fold128), x1);
  x = _mm_xor_si128(fold(x, fold128), x2);
  x = _mm_xor_si128(fold(x, fold128), x3);
  while (length >= 16) {
    x = _mm_xor_si128(fold(x, fold128), load(p, swap));
    p += 16;
    length -= 16;
  }
  alignas(16) uint8_t bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(x, swap));
  return crc32UpdateTables(crc32UpdateTables(0, bytes, 16), p, length);
}

bool haveClmul() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  }();
  return have;
}

#endif

}  // namespace

uint32_t crc32Update(uint32_t crc, const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p) return crc;
#ifdef DC_CRC32_CLMUL
  if (length >= 64 && haveClmul()) return updateWithClmul(crc, p, length);
#endif
  return crc32UpdateTables(crc, p, length);
}

bool crc32CFile(FILE* file, int64_t count, uint32_t& crc) {
  if (!file || count < 0) return false;
  std::vector<uint8_t> block(kFileBlock);
  while (count > 0) {
    size_t want = count < int64_t(kFileBlock) ? size_t(count) : kFileBlock;
    size_t got = std::fread(block.data(), 1, want, file);
    crc = crc32Update(crc, block.data(), got);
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
  if (!path || !plat::statFile(path, st) || st.isFolder || offset < 0 || offset > st.size) return false;
  FILE* f = plat::openFile(path, "rb");
  if (!f) return false;
  bool ok = crc32CFileRange(f, offset, st.size - offset, crc);
  std::fclose(f);
  return ok;
}
