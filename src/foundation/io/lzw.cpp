#include "foundation/io/lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "foundation/io/byte_order.h"
#include "foundation/system/fatal_error.h"

// Codes travel most significant bit first through a least-significant-first
// bit buffer, so the first bit of the stream is bit 0 of its first byte.
// Both codecs keep their bits in stream order instead (the first bit
// highest, bytes big-endian) and turn the bits of every byte round a block
// at a time as it leaves or arrives: a code is then a plain run of bits,
// written and read in a few word operations.

namespace {

constexpr int32_t kMaxDictionarySize = 1 << 24;  // keeps every code within 24 bits
constexpr size_t kInputBlock = 16384;
constexpr size_t kOutputBlock = 65536;
// The expander keeps this much of its latest output for long strings to be
// copied from, and moves it back to the start of its buffer past kSlideAt.
constexpr size_t kHistory = 128 << 10;
constexpr size_t kSlideAt = kHistory + 8 * kOutputBlock;
// Set in the expander's window before its leading zeros (a code's leading
// 1 bits, inverted) are counted: no count passes 24, the most 1 bits a
// bound has.
constexpr uint64_t kStopBit = uint64_t(1) << 39;

// The expander's helpers are written once and must be inlined into its loop.
#if defined(__GNUC__)
#define DC_LZW_INLINE __attribute__((always_inline))
#else
#define DC_LZW_INLINE
#endif

// The bits of every byte of a block turned round, then XORed with flip (a
// loop compilers run many bytes at a time).
void reverseBitsOfBytes(uint8_t* p, size_t n, uint8_t flip = 0) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = p[i];
    v = ((v >> 1) & 0x55u) | ((v & 0x55u) << 1);
    v = ((v >> 2) & 0x33u) | ((v & 0x33u) << 2);
    p[i] = uint8_t(((v >> 4) | (v << 4)) ^ flip);
  }
}

uint64_t readBE64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

void writeBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// The bits that send code against the bound, first bit highest, and their
// count. The code follows the bound's 1 bits from the top while it has 1s
// there (one bit each, its 0 bits are skipped); at the first 1 bit of the
// bound where the code has a 0, that 0 and every lower bit follow in full.
// A code equal to the bound is its 1 bits alone.
inline uint32_t codeBits(const SLZWBound& b, uint32_t code, int& count) {
  const uint32_t differ = code ^ b.m;
  if (differ == 0) {
    count = b.ones;
    return (uint32_t(1) << b.ones) - 1;
  }
  const int k = 31 - std::countl_zero(differ);  // the bound has 1 there, the code 0
  const int above = b.rankOf[k];
  count = above + 1 + k;
  return (((uint32_t(1) << above) - 1) << (k + 1)) | (code & ((uint32_t(2) << k) - 1));
}

}  // namespace

// ---------------------------------------------------------------- bound

void SLZWBound::set(uint32_t bound) {
  m = bound;
  ones = 0;
  for (int p = 24; p >= 0; --p)
    if ((bound >> p) & 1) rankOf[p] = uint8_t(ones++);
}

// ---------------------------------------------------------------- dictionary

void CLZWDictionary::init(int32_t size, int width, int tables) {
  if (width < 1 || width > 8 || size <= (int32_t(1) << width) || size > kMaxDictionarySize)
    FATAL_ERROR("CLZWDictionary::init - invalid size %d or width %d", size, width);
  std::vector<SSlot>().swap(mSlots);
  std::vector<uint64_t>().swap(mStrings);
  std::vector<uint32_t>().swap(mLinks);
  mTables = tables;
  // At most half the slots are ever taken, so probe chains stay short.
  size_t slots = 1;
  int slotBits = 0;
  while (slots < size_t(size) * 2) slots <<= 1, ++slotBits;
  try {
    if (tables & kLookup) mSlots.resize(slots);
    if (tables & kStrings) {
      mStrings.resize(size_t(size));
      mLinks.resize(size_t(size));
    }
  } catch (const std::bad_alloc&) {
    FATAL_ERROR("CLZWDictionary::init - out of memory");
  }
  mSlotShift = 32 - slotBits;
  mSize = size;
  mInitialWidth = width;
  // The roots never change: each is its own value, one byte long.
  const int32_t roots = int32_t(1) << width;
  if (tables & kStrings)
    for (int32_t i = 0; i < roots; ++i) {
      mStrings[size_t(i)] = uint64_t(1) << 60 | uint64_t(i);
      mLinks[size_t(i)] = uint32_t(i);
    }
  reset();
}

void CLZWDictionary::reset() {
  const int32_t roots = int32_t(1) << mInitialWidth;
  // A free slot is all ones: key 0xFFFFFFFF, code -1.
  if (!mSlots.empty()) std::memset(static_cast<void*>(mSlots.data()), 0xFF, mSlots.size() * sizeof(SSlot));
  mCount = roots;
  mBound.set(uint32_t(roots - 1));
}

int CLZWDictionary::firstByte(int32_t entry) const {
  uint32_t e = uint32_t(entry);
  while (mStrings[e] >> 60 == kLong) e = mLinks[e] >> 8;
  return int(mStrings[e] & 0xFF);
}

int CLZWDictionary::width() const { return std::bit_width(uint32_t(mCount - 1)); }

// ---------------------------------------------------------------- pending output

int SLZWPending::drain(COutStream& out) {
  while (start < end) {
    const int32_t want = int32_t(std::min<size_t>(end - start, size_t(INT32_MAX)));
    const int32_t wrote = out.write(bytes.data() + start, want);
    if (wrote == kStreamEnd) return CCodec::kCodecOutputFull;
    if (wrote < 0) return CCodec::kCodecError;
    start += size_t(wrote);
    if (wrote < want) return CCodec::kCodecOutputFull;
  }
  return CCodec::kCodecDone;
}

// ---------------------------------------------------------------- compressor

CLZWCompress::CLZWCompress(int32_t size, int width) : mMask(uint8_t((1 << width) - 1)) {
  mDictionary.init(size, width, CLZWDictionary::kLookup);
  mInput.resize(kInputBlock);
  // One code of at most 24 bits per input byte, and the bits pending before.
  mOutput.bytes.resize(kInputBlock * 3 + 16);
  reset();
}

void CLZWCompress::reset() {
  mDictionary.reset();
  mOutput.start = mOutput.end = 0;
  mBits = 0;
  mBitCount = 0;
  mCurrent = -1;
  mFirstByte = 0;
  mPrevious = -1;
  mPendingSlot = CLZWDictionary::kNoSlot;
}

void CLZWCompress::encode(const uint8_t* data, size_t length) {
  using SSlot = CLZWDictionary::SSlot;
  const uint8_t* p = data;
  const uint8_t* const end = data + length;
  const uint8_t mask = mMask;
  CLZWDictionary& dictionary = mDictionary;
  // The dictionary's moving parts in locals for the length of the block.
  const SSlot* const slots = dictionary.mSlots.data();
  const size_t slotMask = dictionary.mSlots.size() - 1;
  const int slotShift = dictionary.mSlotShift;
  int32_t entries = dictionary.mCount;
  SLZWBound bound = dictionary.mBound;
  uint8_t* out = mOutput.bytes.data() + mOutput.end;
  uint64_t bits = mBits;
  int bitCount = mBitCount;
  int32_t current = mCurrent;
  int firstByte = mFirstByte;
  int32_t previous = mPrevious;
  size_t pendingSlot = mPendingSlot;

  if (current < 0 && p != end) {
    current = *p++ & mask;
    firstByte = current;
  }
  while (p != end) {
    const int c = *p++ & mask;
    // The child of the current string, or the free slot that ends its chain.
    size_t slot = CLZWDictionary::slotOf(uint32_t(current), uint32_t(c), slotShift);
    const int32_t child = CLZWDictionary::probe(slots, slotMask, uint32_t(current) << 8 | uint32_t(c), slot);
    if (child >= 0) {
      current = child;
      continue;
    }
    // Send the current code; whole words leave in stream order.
    int count;
    const uint32_t code = codeBits(bound, uint32_t(current), count);
    bits = bits << count | code;
    bitCount += count;
    if (bitCount >= 32) {
      bitCount -= 32;
      writeBE32(out, uint32_t(bits >> bitCount));
      out += 4;
    }
    // Then add (its first byte, the code sent before it): the pair whose
    // look-up failed when that code was sent, so its free slot is known.
    if (previous >= 0) {
      if (dictionary.resetIfFull(entries, bound)) {
        previous = -1;
      } else {
        dictionary.insert(uint32_t(previous) << 8 | uint32_t(firstByte), pendingSlot, entries);
        ++entries;
        bound.increment();
        previous = current;
      }
    } else {
      previous = current;
    }
    pendingSlot = slot;
    current = c;
    firstByte = c;
  }

  dictionary.mCount = entries;
  dictionary.mBound = bound;
  reverseBitsOfBytes(mOutput.bytes.data() + mOutput.end, size_t(out - mOutput.bytes.data()) - mOutput.end);
  mOutput.end = size_t(out - mOutput.bytes.data());
  mBits = bits;
  mBitCount = bitCount;
  mCurrent = current;
  mFirstByte = firstByte;
  mPrevious = previous;
  mPendingSlot = pendingSlot;
}

void CLZWCompress::moveWholeBytes(bool pad) {
  uint8_t* const start = mOutput.bytes.data() + mOutput.end;
  uint8_t* out = start;
  while (mBitCount >= 8) {
    mBitCount -= 8;
    *out++ = uint8_t(mBits >> mBitCount);
  }
  if (pad && mBitCount > 0) {
    // The last bits with zeros after them (above them once reversed).
    *out++ = uint8_t(mBits << (8 - mBitCount));
    mBitCount = 0;
  }
  reverseBitsOfBytes(start, size_t(out - start));
  mOutput.end = size_t(out - mOutput.bytes.data());
}

int CLZWCompress::flush(COutStream& out) {
  const int drained = mOutput.drain(out);
  if (drained == kCodecDone) mOutput.start = mOutput.end = 0;
  return drained;
}

int CLZWCompress::process(CInStream& in, COutStream& out) {
  for (;;) {
    // What was made before leaves first, so nothing waits on more than a block.
    const int drained = flush(out);
    if (drained != kCodecDone) return drained;
    const int32_t got = in.read(mInput.data(), int32_t(mInput.size()));
    if (got == kStreamEnd || got == 0) {
      moveWholeBytes(false);
      return flush(out);
    }
    if (got < 0) return kCodecError;
    encode(mInput.data(), size_t(got));
  }
}

int CLZWCompress::finish(COutStream& out) {
  const int drained = flush(out);
  if (drained != kCodecDone) return drained;
  if (mCurrent >= 0) {
    // The last string's code, with no entry added after it.
    int count;
    const uint32_t code = codeBits(mDictionary.bound(), uint32_t(mCurrent), count);
    mBits = mBits << count | code;
    mBitCount += count;
    mCurrent = -1;
    mPendingSlot = CLZWDictionary::kNoSlot;  // the next push is not that look-up's pair
  }
  moveWholeBytes(true);
  return flush(out);
}

// ---------------------------------------------------------------- decompressor

CLZWDecompress::CLZWDecompress(int32_t size, int width) {
  mDictionary.init(size, width, CLZWDictionary::kStrings);
  mInput.resize(kInputBlock);
  // The recent output, a block, and room for two more strings of the
  // longest length (a block's last two codes may be read together) and the
  // sixteen bytes a string's write may touch past its end.
  mOutput.bytes.resize(kSlideAt + kOutputBlock + 2 * size_t(size) + 16);
  reset();
}

void CLZWDecompress::setSteps(uint32_t bound) {
  std::memset(mStepFlip, 0, sizeof mStepFlip);
  std::memset(mStepShift, 0, sizeof mStepShift);
  int f = 0;
  for (int k = 24; k >= 0; --k)
    if ((bound >> k) & 1) {
      mStepFlip[63 - f] = bound | ((uint32_t(1) << k) - 1);
      mStepShift[63 - f] = uint8_t(64 - (f + 1 + k));
      ++f;
    }
}

void CLZWDecompress::reset() {
  mDictionary.reset();
  setSteps(mDictionary.bound().m);
  mInputPosition = mInputEnd = 0;
  mOutput.start = mOutput.end = 0;
  mOrigin = 0;
  mPreviousAt = 0;
  mWindow = 0;
  mWindowBits = 0;
  mPrevious = -1;
}

int CLZWDecompress::topUp(CInStream& in) {
  // Bits past mWindowBits are either zero or the next bits of the stream:
  // an eight-byte load brings in more than it counts, and a later load puts
  // the same bits in the same places.
  while (mWindowBits <= 56) {
    const size_t left = mInputEnd - mInputPosition;
    const uint8_t* p = mInput.data() + mInputPosition;
    if (left >= 8) {
      mWindow |= readBE64(p) >> mWindowBits;
      const int take = (64 - mWindowBits) >> 3;
      mInputPosition += size_t(take);
      mWindowBits += take * 8;
    } else if (left > 0) {
      mWindow |= uint64_t(*p) << (56 - mWindowBits);
      ++mInputPosition;
      mWindowBits += 8;
    } else {
      const int32_t got = in.read(mInput.data(), int32_t(mInput.size()));
      if (got == kStreamEnd || got == 0) return kStreamEnd;
      if (got < 0) return kStreamError;
      // Each byte's bits turned round once here, so that the stream reads
      // in order from the top of big-endian words, and inverted, so that the
      // 1 bits that open a code are the window's leading zeros.
      reverseBitsOfBytes(mInput.data(), size_t(got), 0xFF);
      mInputPosition = 0;
      mInputEnd = size_t(got);
    }
  }
  return 1;
}

int CLZWDecompress::decodeBlock(CInStream& in) {
  // The state lives in locals while the loop runs: the byte stores through
  // the output pointer would otherwise make the compiler reload it each time.
  // The steps are copied to the stack for the block, where they need no
  // register of their own.
  CLZWDictionary& dictionary = mDictionary;
  uint64_t* const strings = dictionary.mStrings.data();
  uint32_t* const links = dictionary.mLinks.data();
  uint32_t stepFlip[64];
  uint8_t stepShift[64];
  std::memcpy(stepFlip, mStepFlip, sizeof stepFlip);
  std::memcpy(stepShift, mStepShift, sizeof stepShift);
  const int32_t size = dictionary.mSize;
  int32_t entries = dictionary.mCount;
  uint32_t bound = dictionary.mBound.m;
  unsigned boundStep = 63u - unsigned(dictionary.mBound.ones);  // the step that reads the bound's own code
  uint8_t* const base = mOutput.bytes.data();
  uint8_t* out = base + mOutput.end;
  uint8_t* const blockEnd = out + kOutputBlock;
  const int64_t origin = mOrigin;
  const uint8_t* const input = mInput.data();
  size_t position = mInputPosition;
  size_t inputEnd = mInputEnd;
  uint64_t window = mWindow;
  unsigned windowBits = unsigned(mWindowBits);
  int32_t previous = mPrevious;
  uint64_t previousString = previous >= 0 ? strings[previous] : 0;
  // Where the previous code's string was written, as a number: it may lie
  // before the buffer's start when it is longer than the history kept.
  uintptr_t previousOut = reinterpret_cast<uintptr_t>(base) + uintptr_t(mPreviousAt - uint64_t(origin));
  // Codes add entries while the count is below this: the dictionary's
  // size, or where the count stands when there is no previous code (after
  // a reset), so that one test serves both.
  int32_t addUntil = previous >= 0 ? size : entries;

  // The code at the front of the window and its length, in bits (the window
  // may hold fewer): the step is picked by the window's highest set bit.
  const auto peek = [&](uint32_t& code) DC_LZW_INLINE -> unsigned {
    const size_t step = size_t(63 ^ __builtin_clzll(window | kStopBit));
    const unsigned shift = stepShift[step];
    if (shift == 0) {
      code = bound;
      return 63u - boundStep;
    }
    code = uint32_t(window >> shift) ^ stepFlip[step];
    return 64u - shift;
  };
  // Writes the string of a code at out and moves out past it; its first
  // byte. A string of up to seven bytes is written from its word, a longer
  // one still in the recent output is copied from there (sixteen bytes at a
  // time), the others are written along their prefix chains.
  const auto write = [&](uint32_t code, uint64_t string) DC_LZW_INLINE -> uint8_t {
    uint8_t* const at = out;
    if (string >> 60 != CLZWDictionary::kLong) {
      uint8_t head[8];
      for (int i = 0; i < 8; ++i) head[i] = uint8_t(string >> (8 * i));
      std::memcpy(at, head, 8);
      out += string >> 60;
      return uint8_t(string);
    }
    const size_t length = size_t(CLZWDictionary::length(string));
    const uint64_t where = string & CLZWDictionary::kNowhere;
    const int64_t from = int64_t(where) - origin;
    if (where != CLZWDictionary::kNowhere && from >= 0) {
      // The copy never overlaps: the string ends before this one starts.
      const uint8_t* source = base + from;
      if (length <= 16) {
        uint8_t bytes[16];
        std::memcpy(bytes, source, 16);
        std::memcpy(at, bytes, 16);
      } else {
        std::memcpy(at, source, length);
      }
    } else {
      CLZWDictionary::writeString(strings, links, int32_t(code), at);
    }
    out += length;
    return *at;
  };
  // Adds (first byte of this code's string, the previous code): that string
  // stands where the previous code's was written. Then the bound grows by
  // one: its trailing 1 bits clear and the 0 above them becomes its lowest
  // 1 bit. The step whose 0 falls on that new bit is set (the bound's old 1
  // bits down to it are sent first, then the 0: one more than the old 1
  // bits in all), and the steps after it are emptied, the bound's own code
  // now read at the first of them.
  const auto add = [&](uint8_t first) DC_LZW_INLINE {
    const uint64_t held = previousString >> 60;
    if (held < uint64_t(CLZWDictionary::kShortest)) {
      strings[entries] = (previousString | uint64_t(first) << (8 * held)) + (uint64_t(1) << 60);
    } else {
      const uint64_t where = uint64_t(origin) + (previousOut - reinterpret_cast<uintptr_t>(base));
      strings[entries] = CLZWDictionary::longString(CLZWDictionary::length(previousString) + 1, where);
      links[entries] = uint32_t(previous) << 8 | first;
    }
    ++entries;
    const uint32_t grown = bound + 1;
    const unsigned there = boundStep + unsigned(__builtin_ctz(grown));  // past the bound's trailing 1 bits
    stepFlip[there] = bound | grown;
    stepShift[there] = uint8_t(boundStep);       // 64 less the old 1 bits and one
    std::memset(stepShift + there - 32, 0, 32);  // more than the 24 1 bits a bound can lose
    bound = grown;
    boundStep = there - 1;
  };
  // One code read, written and added, the window holding all its bits.
  const auto decode = [&]() DC_LZW_INLINE {
    uint32_t code;
    const unsigned count = peek(code);
    window <<= count;
    windowBits -= count;
    const uint64_t string = strings[code];
    const uintptr_t at = reinterpret_cast<uintptr_t>(out);
    add(write(code, string));
    previous = int32_t(code);
    previousString = string;
    previousOut = at;
  };

  int result = 1;
  while (out < blockEnd) {
    // Two codes (48 bits at most) from one top-up of the window, both
    // adding entries, while eight input bytes remain.
    const uint8_t* next = input + position;
    const uint8_t* const fastEnd = input + (inputEnd >= 8 ? inputEnd - 7 : 0);
    const int32_t pairUntil = addUntil - 1;
    while (next < fastEnd && entries < pairUntil) {
      window |= readBE64(next) >> windowBits;
      next += (63u - windowBits) >> 3;
      windowBits |= 56u;  // plus the whole bytes taken: 56 to 63 bits
      decode();
      decode();
      if (out >= blockEnd) break;
    }
    position = size_t(next - input);
    if (out >= blockEnd) break;

    // One code at a time near the end of the input and at a reset.
    if (inputEnd - position >= 8) {
      window |= readBE64(input + position) >> windowBits;
      position += (63u - windowBits) >> 3;
      windowBits |= 56u;
    } else if (windowBits < 24u) {
      mWindow = window;
      mWindowBits = int(windowBits);
      mInputPosition = position;
      const int r = topUp(in);
      window = mWindow;
      windowBits = unsigned(mWindowBits);
      position = mInputPosition;
      inputEnd = mInputEnd;
      if (r == kStreamError) {
        result = r;
        break;
      }
    }
    uint32_t code;
    const unsigned count = peek(code);
    if (count > windowBits) {
      // The input ended inside a code: its bits stay for the next call.
      result = kStreamEnd;
      break;
    }
    window <<= count;
    windowBits -= count;
    const uint64_t string = strings[code];
    const uintptr_t at = reinterpret_cast<uintptr_t>(out);
    const uint8_t first = write(code, string);
    if (entries < addUntil) {
      add(first);
    } else if (previous >= 0) {
      // Full: back to the roots, and neither this code nor the next adds.
      dictionary.reset();
      entries = dictionary.mCount;
      setSteps(dictionary.mBound.m);
      std::memcpy(stepFlip, mStepFlip, sizeof stepFlip);
      std::memcpy(stepShift, mStepShift, sizeof stepShift);
      bound = dictionary.mBound.m;
      boundStep = 63u - unsigned(dictionary.mBound.ones);
      addUntil = entries;
      previous = -1;
      continue;
    } else {
      addUntil = size;  // the first code after a reset adds nothing
    }
    previous = int32_t(code);
    previousString = string;
    previousOut = at;
  }
  dictionary.mCount = entries;
  dictionary.mBound.set(bound);
  std::memcpy(mStepFlip, stepFlip, sizeof stepFlip);
  std::memcpy(mStepShift, stepShift, sizeof stepShift);
  mOutput.end = size_t(out - base);
  mWindow = window;
  mWindowBits = int(windowBits);
  mInputPosition = position;
  mPrevious = previous;
  mPreviousAt = uint64_t(origin) + (previousOut - reinterpret_cast<uintptr_t>(base));
  return result;
}

int CLZWDecompress::process(CInStream& in, COutStream& out) {
  for (;;) {
    const int drained = mOutput.drain(out);
    if (drained != kCodecDone) return drained;
    if (mOutput.end >= kSlideAt) {
      // The latest output back to the start of the buffer.
      const size_t keep = mOutput.end - kHistory;
      std::memmove(mOutput.bytes.data(), mOutput.bytes.data() + keep, kHistory);
      mOrigin += int64_t(keep);
      mOutput.start = mOutput.end = kHistory;
    }
    const int r = decodeBlock(in);
    if (r == kStreamError) {
      mOutput.drain(out);  // what was read before the error still goes out
      return kCodecError;
    }
    if (r == kStreamEnd) return mOutput.drain(out);
  }
}

int CLZWDecompress::finish(COutStream& out) { return mOutput.drain(out); }
