#include "foundation/io/codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/io/crc32.h"
#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (uint8_t& b : out) b = uint8_t(rng());
  return out;
}

// Text-like data with repeats: words drawn from a small vocabulary.
Bytes wordySample(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"truck ", "mud ", "winch ", "gear ", "dune ", "crest ", "race\n", "lap "};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < n) {
    const char* w = kWords[rng() % 8];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(n);
  return out;
}

// Runs a codec over all of input into a growable memory stream.
Bytes runCodec(CCodec& codec, const Bytes& input) {
  codec.reset();
  CInStreamMemory in;
  in.open(input.empty() ? "" : static_cast<const void*>(input.data()), int32_t(input.size()));
  COutStreamMemory out;
  EXPECT_EQ(codec.process(in, out), CCodec::kCodecDone);
  EXPECT_EQ(codec.finish(out), CCodec::kCodecDone);
  return Bytes(out.data(), out.data() + out.size());
}

// Runs a codec with a fixed output buffer of `chunk` bytes and with the
// input handed over `inputChunk` bytes at a time, collecting what each call
// produced: every resumption path is taken.
Bytes runCodecInPieces(CCodec& codec, const Bytes& input, int32_t chunk, size_t inputChunk) {
  codec.reset();
  Bytes result;
  std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
  size_t fed = 0;
  CInStreamMemory in;
  for (int guard = 0; guard < 10000000; ++guard) {
    if (in.isEof() != 0 && fed < input.size()) {
      size_t n = std::min(inputChunk, input.size() - fed);
      in.open(input.data() + fed, int32_t(n));
      fed += n;
    }
    COutStreamMemory out;
    out.open(buffer.data(), chunk);
    int r = codec.process(in, out);
    result.insert(result.end(), buffer.begin(), buffer.begin() + out.tell());
    EXPECT_NE(r, CCodec::kCodecError);
    if (r == CCodec::kCodecDone && fed == input.size()) break;
  }
  for (int guard = 0; guard < 10000000; ++guard) {
    COutStreamMemory out;
    out.open(buffer.data(), chunk);
    int r = codec.finish(out);
    result.insert(result.end(), buffer.begin(), buffer.begin() + out.tell());
    EXPECT_NE(r, CCodec::kCodecError);
    if (r == CCodec::kCodecDone) break;
  }
  return result;
}

// The codes' side of the rules, written plainly: the dictionary as (prefix,
// value) pairs, and each code's bits against the bound M = count - 1 from
// its top bit down, M's 0 bits left out while the code still follows M's
// bits, into a least-significant-first bit buffer.
class CLzwRules {
 public:
  CLzwRules(int32_t size, int width)
      : mSize(size), mRoots(int32_t(1) << width), mPrefix(size_t(size)), mValue(size_t(size)) {}

  uint32_t bound() const { return uint32_t(mCount - 1); }
  // Sends a code (at most the bound) and adds what expanding it adds.
  void send(uint32_t code) {
    const uint32_t m = bound();
    bool following = true;
    for (int p = std::bit_width(m) - 1; p >= 0; --p) {
      const uint32_t mBit = (m >> p) & 1, codeBit = (code >> p) & 1;
      if (following && mBit == 0) continue;
      put(codeBit);
      following = following && codeBit == mBit;
    }
    expand(int32_t(code));
  }
  // The stream, its last byte padded with zeros, and what it expands to.
  Bytes packed() const {
    Bytes out = mBytes;
    if (mBitCount > 0) out.push_back(mPending);
    return out;
  }
  const Bytes& text() const { return mText; }

 private:
  void put(uint32_t bit) {
    mPending = uint8_t(mPending | bit << mBitCount);
    if (++mBitCount == 8) {
      mBytes.push_back(mPending);
      mPending = 0;
      mBitCount = 0;
    }
  }
  void expand(int32_t code) {
    Bytes s;
    int32_t e = code;
    for (; e >= mRoots; e = mPrefix[size_t(e)]) s.push_back(mValue[size_t(e)]);
    s.push_back(uint8_t(e));
    std::reverse(s.begin(), s.end());
    mText.insert(mText.end(), s.begin(), s.end());
    if (mPrevious >= 0) {
      if (mCount == mSize) {  // full: back to the roots, no previous code
        mCount = mRoots;
        mPrevious = -1;
        return;
      }
      mPrefix[size_t(mCount)] = mPrevious;
      mValue[size_t(mCount)] = s[0];
      ++mCount;
    }
    mPrevious = code;
  }

  int32_t mSize, mRoots;
  int32_t mCount = mRoots;
  int32_t mPrevious = -1;
  std::vector<int32_t> mPrefix;
  Bytes mValue, mBytes, mText;
  uint8_t mPending = 0;
  int mBitCount = 0;
};

struct SSample {
  const char* label;
  Bytes data;
  bool compressible = false;  // long and repetitive: must shrink well
};

std::vector<SSample> samples() {
  return {
      {"empty", {}},
      {"one byte", {0x41}},
      {"two bytes", {0x00, 0xFF}},
      {"long run of one byte", Bytes(300000, 0x20), true},
      {"text", wordySample(100000, 5), true},
      {"random data longer than the dictionary", randomBytes(200000, 11)},
      {"every byte value", [] {
         Bytes b(256);
         for (int i = 0; i < 256; ++i) b[size_t(i)] = uint8_t(i);
         return b;
       }()},
  };
}

}  // namespace

// ---------------------------------------------------------------- LZW

TEST(Lzw, RoundTripsEverySample) {
  CLZWCompress compress(32768, 8);
  CLZWDecompress expand(32768, 8);
  for (const SSample& s : samples()) {
    Bytes packed = runCodec(compress, s.data);
    Bytes back = runCodec(expand, packed);
    EXPECT_EQ(back, s.data) << s.label;
    if (s.compressible) {
      EXPECT_LT(packed.size(), s.data.size() / 3) << s.label;
    }
  }
}

TEST(Lzw, SmallDictionariesResetOftenAndStayInStep) {
  for (int32_t size : {257, 300, 512, 513, 4096}) {
    CLZWCompress compress(size, 8);
    CLZWDecompress expand(size, 8);
    Bytes data = wordySample(50000, uint32_t(size));
    EXPECT_EQ(runCodec(expand, runCodec(compress, data)), data) << size;
  }
}

// A dictionary that never fills here, so that strings made early are named
// again after a megabyte of other output (they must be spelt out again,
// not found in the recent output).
TEST(Lzw, LargeDictionaryNamesOldLongStringsAgain) {
  Bytes data;
  const auto runs = [&data] {
    for (int r = 0; r < 40; ++r) data.insert(data.end(), 2500, uint8_t("aab"[r % 3]));
  };
  runs();
  data.insert(data.end(), size_t(1) << 20, 'z');
  const Bytes noise = randomBytes(200000, 21);
  data.insert(data.end(), noise.begin(), noise.end());
  runs();
  CLZWCompress compress(1 << 18, 8);
  CLZWDecompress expand(1 << 18, 8);
  const Bytes packed = runCodec(compress, data);
  EXPECT_EQ(runCodec(expand, packed), data);
  EXPECT_EQ(runCodecInPieces(expand, packed, 70001, 5003), data);
}

// Streams of chosen codes, sent as the rules say, expand to the strings the
// rules give them: codes of every length against bounds of every shape, the
// bound's own code (its 1 bits alone) among them, across resets; and a bound
// that passes 2^18 - 1, losing eighteen 1 bits at once, where the next code
// arrives behind seventeen 1 bits (read as the bound's own code, one bit).
TEST(Lzw, ExpandsCodesAsTheRulesSendThem) {
  struct SCase {
    const char* label;
    int32_t size;
    void (*codes)(CLzwRules&);
  };
  const SCase cases[] = {
      {"random codes, 300 entries", 300,
       [](CLzwRules& r) {
         std::mt19937 rng(7);
         for (int i = 0; i < 20000; ++i) r.send(rng() % 4 == 0 ? r.bound() : rng() % (r.bound() + 1));
       }},
      {"random codes, 4096 entries", 4096,
       [](CLzwRules& r) {
         std::mt19937 rng(8);
         for (int i = 0; i < 20000; ++i) r.send(rng() % 4 == 0 ? r.bound() : rng() % (r.bound() + 1));
       }},
      {"a bound passing 2^18 - 1", 1 << 19,
       [](CLzwRules& r) {
         while (r.bound() < (1u << 18) - 1) r.send(0);
         while (r.bound() < (1u << 18) + 7) r.send(r.bound());  // 18 1 bits, then 16 from 2^18 on
         r.send(1u << 18);                                      // then "1" and "000"
         std::mt19937 rng(9);
         for (int i = 0; i < 2000; ++i) r.send(rng() % 2 ? r.bound() : rng() % (r.bound() + 1));
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.label);
    CLzwRules rules(c.size, 8);
    c.codes(rules);
    CLZWDecompress expand(c.size, 8);
    const Bytes packed = rules.packed();
    EXPECT_EQ(runCodec(expand, packed), rules.text());
    EXPECT_EQ(runCodecInPieces(expand, packed, 4093, 3001), rules.text());
  }
}

TEST(Lzw, CodesFollowingTheBoundTakeFewerBits) {
  // "AAAA": 'A' in 8 bits, 'A' in 8 bits (adding entry 256 = "AA"), then at
  // finish code 256 against the bound 256 in a single 1 bit. A code's bits go
  // most significant first into the least-significant-first bit buffer, so
  // 'A' (01000001) leaves as the byte 10000010.
  CLZWCompress compress(32768, 8);
  Bytes packed = runCodec(compress, bytesOf("AAAA"));
  EXPECT_EQ(packed, (Bytes{0x82, 0x82, 0x01}));
  CLZWDecompress expand(32768, 8);
  EXPECT_EQ(runCodec(expand, packed), bytesOf("AAAA"));
}

TEST(Lzw, ResumesWhenOutputFillsOrInputRunsOutMidCode) {
  CLZWCompress compress(32768, 8);
  CLZWDecompress expand(32768, 8);
  const Bytes data = wordySample(40000, 3);
  const Bytes packed = runCodec(compress, data);
  for (int32_t chunk : {1, 2, 7, 1000}) {
    for (size_t inputChunk : {size_t(1), size_t(3), size_t(4096)}) {
      EXPECT_EQ(runCodecInPieces(compress, data, chunk, inputChunk), packed) << chunk << "/" << inputChunk;
      EXPECT_EQ(runCodecInPieces(expand, packed, chunk, inputChunk), data) << chunk << "/" << inputChunk;
    }
  }
}

TEST(Lzw, DictionaryResetsWhenFull) {
  CLZWDictionary d;
  d.init(260, 8);
  EXPECT_EQ(d.count(), 256);
  EXPECT_EQ(d.width(), 8);
  EXPECT_EQ(d.findChild(-1, 'x'), 'x');
  EXPECT_TRUE(d.push('b', 'a'));
  EXPECT_EQ(d.width(), 9);  // the count was 256, a power of two
  EXPECT_EQ(d.findChild('a', 'b'), 256);
  EXPECT_EQ(d.findChild('a', 'c'), -1);
  EXPECT_TRUE(d.push('c', 'a'));
  EXPECT_EQ(d.findChild('a', 'c'), 257);
  EXPECT_EQ(d.findChild('a', 'b'), 256);  // siblings stay reachable
  EXPECT_TRUE(d.push('b', 'a'));          // the same pair again: the newest answers
  EXPECT_EQ(d.findChild('a', 'b'), 258);
  EXPECT_EQ(d.count(), 259);
  EXPECT_TRUE(d.push('d', 258));
  EXPECT_EQ(d.findChild(258, 'd'), 259);
  EXPECT_EQ(d.count(), 260);
  EXPECT_FALSE(d.push('f', 259));  // full: reset instead of adding
  EXPECT_EQ(d.count(), 256);
  EXPECT_EQ(d.width(), 8);
  EXPECT_EQ(d.findChild('a', 'b'), -1);
}

// Format guard. The expected sizes, CRCs and bytes below were taken from the
// codec's own output when it was first written, not worked out by hand:
// compressed light levels are stored files, and any change to the codec
// must leave every one of these streams, and what they expand to, exactly
// as they are. A failure here means the format changed, not that the
// numbers need refreshing.
TEST(Lzw, CompressedBytesStayExactlyAsStored) {
  struct SCase {
    const char* label;
    int32_t size;
    int width;
    Bytes input;
    size_t packedSize;
    uint32_t packedCrc;
    size_t paddingZeros = 0;  // zero bytes that the expansion adds past the input
  };
  Bytes everyValue;
  for (int round = 0; round < 40; ++round)
    for (int i = 0; i < 256; ++i) everyValue.push_back(uint8_t((i * 7 + round) & 0xFF));
  const SCase cases[] = {
      {"text", 32768, 8, wordySample(50000, 7), 7855, 0x658F3BE2},
      {"text past one reset", 32768, 8, wordySample(1000000, 8), 130805, 0x22E44CEB},
      {"random bytes, many resets", 32768, 8, randomBytes(100000, 3), 145219, 0xFB0995DE},
      {"long run", 32768, 8, Bytes(300000, 0x20), 958, 0x4B5D4489},
      {"every byte value", 32768, 8, everyValue, 2805, 0xE71B116B},
      {"small dictionary", 300, 8, wordySample(20000, 9), 15143, 0x003FB4CB},
      {"4096 entries, random", 4096, 8, randomBytes(30000, 4), 40923, 0xB4133D20},
      {"4-bit codes, bytes masked", 100, 4, randomBytes(5000, 5), 3373, 0xB1EEA6D6, 1},
      {"1-bit codes", 5, 1, randomBytes(3000, 6), 501, 0x801070DC, 2},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.label);
    CLZWCompress compress(c.size, c.width);
    CLZWDecompress expand(c.size, c.width);
    const Bytes packed = runCodec(compress, c.input);
    const uint32_t crc = crc32Update(0, packed.data(), packed.size());
    EXPECT_EQ(packed.size(), c.packedSize);
    EXPECT_EQ(crc, c.packedCrc) << std::hex << "0x" << crc;
    Bytes masked = c.input;
    for (uint8_t& b : masked) b &= uint8_t((1 << c.width) - 1);
    // Codes narrower than a byte: the zero bits that pad the last byte read
    // back as that many more root-0 codes (there is no end code).
    masked.insert(masked.end(), c.paddingZeros, 0);
    EXPECT_EQ(runCodec(expand, packed), masked);
    // Taken a little at a time, the long outputs too.
    EXPECT_EQ(runCodecInPieces(expand, packed, 4093, 3001), masked);
  }

  // A short stream byte for byte.
  CLZWCompress compress(32768, 8);
  EXPECT_EQ(runCodec(compress, bytesOf("TOBEORNOTTOBEORTOBEORNOT#")),
            (Bytes{0x2A, 0xF2, 0x84, 0x88, 0x92, 0xA7, 0x44, 0x8E, 0x3C, 0x95, 0x48, 0x65, 0x73, 0xED, 0x88, 0x01}));

  // Input the compressor never made expands the same way too.
  CLZWDecompress expand(32768, 8);
  const Bytes junk = runCodec(expand, randomBytes(20000, 99));
  EXPECT_EQ(junk.size(), 81268u);
  EXPECT_EQ(crc32Update(0, junk.data(), junk.size()), 0x518C6A92u);
}

TEST(Lzw, GarbageExpandsWithoutCrashing) {
  CLZWDecompress expand(32768, 8);
  for (uint32_t seed = 0; seed < 20; ++seed) {
    Bytes junk = randomBytes(5000 + seed * 100, seed);
    Bytes out = runCodec(expand, junk);
    EXPECT_GE(out.size(), junk.size() / 2);  // every code yields at least one byte
  }
}

// A dictionary must hold more than its roots (fewer entries would leave roots
// outside its table), its entries hold bytes (widths 1 to 8), and its codes
// fit 24 bits.
TEST(LzwDeathTest, DictionaryMustHoldMoreThanItsRoots) {
  struct Case {
    int32_t size;
    int width;
  } cases[] = {{256, 8}, {100, 8}, {4, 2}, {32768, 9}, {32768, 0}, {(1 << 24) + 1, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string text = "CLZWDictionary::init - invalid size " + std::to_string(c.size) + " or width " +
                             std::to_string(c.width) + "\n\nFile: ";
    EXPECT_EXIT(CLZWDecompress(c.size, c.width), ::testing::ExitedWithCode(1), text);
    EXPECT_EXIT(CLZWCompress(c.size, c.width), ::testing::ExitedWithCode(1), text);
  }
}

// ---------------------------------------------------------------- pipe

TEST(CodecPipe, ReadsAcrossRefillsThenEnds) {
  const Bytes data = wordySample(60000, 9);
  CLZWCompress compress(32768, 8);
  const Bytes packed = runCodec(compress, data);

  for (int32_t bufferSize : {1, 5, 2048}) {
    auto* source = new CInStreamMemory;
    source->open(packed.data(), int32_t(packed.size()));
    CInStreamPipe pipe(new CLZWDecompress(32768, 8), source, true, bufferSize);
    EXPECT_TRUE(pipe.isOpen());
    Bytes got(data.size() + 10);
    // Mix read, getChar, peekChar and ungetChar.
    int32_t n = pipe.read(got.data(), 3000);
    ASSERT_EQ(n, 3000) << bufferSize;
    int c = pipe.getChar();
    ASSERT_EQ(c, data[3000]);
    EXPECT_EQ(pipe.ungetChar(c), 1);
    EXPECT_EQ(pipe.peekChar(), data[3000]);
    int32_t rest = pipe.read(got.data() + 3000, int32_t(got.size()) - 3000);
    ASSERT_EQ(rest, int32_t(data.size()) - 3000) << bufferSize;
    got.resize(data.size());
    EXPECT_EQ(got, data) << bufferSize;
    EXPECT_EQ(pipe.getChar(), kStreamEnd);
    EXPECT_EQ(pipe.peekChar(), kStreamEnd);
    EXPECT_EQ(pipe.read(got.data(), 10), kStreamEnd);
    EXPECT_EQ(pipe.isEof(), 1);
  }
}

TEST(CodecPipe, EmptySourceAndClosedPipe) {
  auto* source = new CInStreamMemory;
  source->open("", 0);
  CInStreamPipe pipe(new CCodec, source, true, 16);
  EXPECT_EQ(pipe.getChar(), kStreamEnd);
  pipe.close();
  EXPECT_FALSE(pipe.isOpen());
  EXPECT_EQ(pipe.isEof(), -1);
  EXPECT_EQ(pipe.getChar(), kStreamError);
  EXPECT_EQ(pipe.read(nullptr, 4), kStreamError);
}

TEST(CodecPipeDeathTest, SeekAndTellAreRefused) {
  CInStreamMemory source;
  source.open("abc", 3);
  CCodec copy;
  CInStreamPipe pipe(&copy, &source, false, 8);
  EXPECT_EXIT(pipe.seek(0, kSeekSet), ::testing::ExitedWithCode(1), "CInStreamPipe::seek - not allowed");
  EXPECT_EXIT(pipe.tell(), ::testing::ExitedWithCode(1), "CInStreamPipe::tell - not allowed");
}

// ---------------------------------------------------------------- base codec and memory helpers

TEST(Codec, CopyStopsWhenTheOutputIsFullAndLosesNothing) {
  CCodec copy;
  const Bytes data = bytesOf("abcdef");
  CInStreamMemory in;
  in.open(data.data(), 6);
  uint8_t buffer[4];
  int32_t size = 4;
  EXPECT_EQ(copy.processToMemory(in, buffer, size, true), 0);  // the output ran out
  EXPECT_EQ(size, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "abcd");
  size = 4;
  EXPECT_EQ(copy.processToMemory(in, buffer, size, true), 1);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "ef");
}

TEST(Codec, MemoryToMemoryReportsWhatWasUsed) {
  CAsciiArmor armor;
  const Bytes data = randomBytes(30, 4);
  char text[64];
  int32_t inputSize = 30;
  int32_t outputSize = sizeof text;
  ASSERT_EQ(armor.processMemory(data.data(), inputSize, text, outputSize, true), 1);
  EXPECT_EQ(inputSize, 0);
  EXPECT_EQ(int32_t(sizeof text) - outputSize, asciiArmorSize(30));

  CAsciiUnarmor unarmor;
  COutStreamMemory out;
  int32_t textSize = asciiArmorSize(30);
  EXPECT_TRUE(unarmor.processFromMemory(text, textSize, out));
  EXPECT_EQ(textSize, 0);
  EXPECT_EQ(Bytes(out.data(), out.data() + out.size()), data);
}

TEST(Codec, ProcessFileWritesTheWholeResult) {
  TempDir dir;
  const Bytes data = wordySample(20000, 8);
  dir.write("plain.bin", std::string(data.begin(), data.end()));
  CLZWCompress compress(32768, 8);
  CLZWDecompress expand(32768, 8);
  ASSERT_EQ(compress.processFile(dir.file("plain.bin").c_str(), dir.file("packed.lzw").c_str()), 1);
  ASSERT_EQ(expand.processFile(dir.file("packed.lzw").c_str(), dir.file("back.bin").c_str()), 1);
  EXPECT_EQ(dir.read("back.bin"), dir.read("plain.bin"));
  EXPECT_LT(dir.read("packed.lzw").size(), data.size());
  EXPECT_EQ(compress.processFile(dir.file("missing.bin").c_str(), dir.file("out.bin").c_str()), 0);
}

// ---------------------------------------------------------------- armour

TEST(Armor, SizesFollowSixBitsPerCharacter) {
  CAsciiArmor armor;
  struct SCase {
    size_t bytes;
    size_t chars;
  };
  for (SCase c : {SCase{0, 0}, SCase{1, 2}, SCase{2, 3}, SCase{3, 4}, SCase{4, 6}, SCase{100, 134}}) {
    Bytes text = runCodec(armor, randomBytes(c.bytes, 1));
    EXPECT_EQ(text.size(), c.chars) << c.bytes;
    EXPECT_EQ(size_t(asciiArmorSize(int32_t(c.bytes))), c.chars) << c.bytes;
    for (uint8_t ch : text) EXPECT_TRUE(ch > ' ' && ch < 127 && ch != ';' && ch != '=') << int(ch);
  }
}

TEST(Armor, UnarmourSkipsLineBreaksAndReadsLookAlikesAsDigits) {
  CAsciiArmor armor;
  CAsciiUnarmor unarmor;
  for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(57), size_t(1000)}) {
    const Bytes data = randomBytes(n, uint32_t(n));
    Bytes text = runCodec(armor, data);
    Bytes wrapped;
    for (size_t i = 0; i < text.size(); ++i) {
      if (i % 7 == 6) wrapped.push_back('\n');
      if (i % 13 == 12) wrapped.insert(wrapped.end(), {'\r', '\n', ' '});
      uint8_t c = text[i];
      if (c == '0') c = (i % 2) ? 'O' : 'o';
      if (c == '1') c = (i % 2) ? 'I' : 'l';
      wrapped.push_back(c);
    }
    EXPECT_EQ(runCodec(unarmor, wrapped), data) << n;
  }
  EXPECT_EQ(runCodecInPieces(armor, randomBytes(500, 2), 3, 5), runCodec(armor, randomBytes(500, 2)));
}

// ---------------------------------------------------------------- cipher

TEST(Cipher, DecodesWhatItEncodedAndDependsOnTheKey) {
  const Bytes data = wordySample(5000, 1);
  for (uint32_t key : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
    CCheesyCipher encode(CCheesyCipher::kEncode, key);
    CCheesyCipher decode(CCheesyCipher::kDecode, key);
    Bytes coded = runCodec(encode, data);
    ASSERT_EQ(coded.size(), data.size());
    EXPECT_NE(coded, data);
    EXPECT_EQ(runCodec(decode, coded), data) << key;
    EXPECT_EQ(runCodec(encode, data), coded) << "reset starts again from the key";
    EXPECT_EQ(runCodecInPieces(decode, coded, 3, 7), data) << key;
  }
  CCheesyCipher a(CCheesyCipher::kEncode, 1), b(CCheesyCipher::kEncode, 2);
  EXPECT_NE(runCodec(a, data), runCodec(b, data));
  CCheesyCipher wrongKey(CCheesyCipher::kDecode, 2);
  EXPECT_NE(runCodec(wrongKey, runCodec(a, data)), data);
}

TEST(CipherDeathTest, OnlyTwoModes) {
  EXPECT_EXIT(CCheesyCipher(2, 0), ::testing::ExitedWithCode(1), "Invalid mode\\.");
}

// ---------------------------------------------------------------- running CRC

TEST(Crc, AddsValuesAsTheirBytes) {
  auto crcOf = [](const Bytes& b) { return crc32Update(0, b.data(), b.size()); };
  CCrc empty;
  empty.addString("");
  EXPECT_EQ(empty.value, 0u);

  CCrc text;
  text.addString("Dune");
  EXPECT_EQ(text.value, crcOf({'D', 'u', 'n', 'e', 0}));
  CCrc folded;
  folded.addStringNoCase("dUne-9z");
  CCrc upper;
  upper.addString("DUNE-9Z");
  EXPECT_EQ(folded.value, upper.value);

  CCrc number;
  number.addInt(0x04030201);
  EXPECT_EQ(number.value, crcOf({1, 2, 3, 4}));
  CCrc real;
  real.addDouble(1.0);  // 0x3FF0000000000000
  EXPECT_EQ(real.value, crcOf({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

  CCrc bytes;
  bytes.addByte(1);
  bytes.addBuffer("\x02\x03\x04", 3);
  EXPECT_EQ(bytes.value, number.value);
}

TEST(Crc, StreamsFilesAndNamedFiles) {
  TempDir dir;
  const Bytes data = randomBytes(10000, 21);
  dir.write("data/blob.bin", std::string(data.begin(), data.end()));
  const uint32_t whole = crc32Update(0, data.data(), data.size());

  CInStreamMemory in;
  in.open(data.data(), int32_t(data.size()));
  CCrc part;
  EXPECT_TRUE(part.addStream(in, 100));
  EXPECT_EQ(part.value, crc32Update(0, data.data(), 100));
  EXPECT_TRUE(part.addStream(in));  // the rest
  EXPECT_EQ(part.value, whole);
  // Reading to the end of the stream counts as success; only a failing stream does not.
  CCrc past;
  in.seek(9990, kSeekSet);
  EXPECT_TRUE(past.addStream(in, 20));
  EXPECT_EQ(past.value, crc32Update(0, data.data() + 9990, 10));
  CInStreamMemory closed;
  CCrc failing;
  EXPECT_FALSE(failing.addStream(closed, 20));

  FILE* f = std::fopen(dir.file("data/blob.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  CCrc cfile;
  EXPECT_TRUE(cfile.addCFile(f, 5000));
  EXPECT_TRUE(cfile.addCFile(f, -1));
  EXPECT_EQ(cfile.value, whole);
  std::fclose(f);
  EXPECT_FALSE(cfile.addCFile(nullptr));

  ScopedCurrentFolder here(dir.path());
  CCrc named;
  EXPECT_TRUE(named.addNamedFile("data", "BLOB.BIN"));
  EXPECT_EQ(named.value, whole);
  CCrc missing;
  EXPECT_FALSE(missing.addNamedFile("data", "none.bin"));
  EXPECT_EQ(missing.value, 0u);
}
