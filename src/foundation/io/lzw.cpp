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

// The bits of every byte of a block turned round (a loop compilers run many
// bytes at a time).
void reverseBitsOfBytes(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = p[i];
    v = ((v >> 1) & 0x55u) | ((v & 0x55u) << 1);
    v = ((v >> 2) & 0x33u) | ((v & 0x33u) << 2);
    p[i] = uint8_t((v >> 4) | (v << 4));
  }
}

uint64_t readBE64(const uint8_t* p) { return uint64_t(readBE32(p)) << 32 | readBE32(p + 4); }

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
    if ((bound >> p) & 1) {
      rankOf[p] = uint8_t(ones);
      bitAt[ones++] = uint8_t(p);
    }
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
  const int32_t roots = int32_t(1) << mInitialWidth;
  if (length(mStrings[size_t(entry)]) <= kShortest) return int(mStrings[size_t(entry)] & 0xFF);
  uint32_t e = uint32_t(entry);
  while (e >= uint32_t(roots)) e = mLinks[e] >> 8;
  return int(e);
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
  // The recent output, a block, and room for one more string of the longest
  // length and the sixteen bytes a short string's write may touch past its
  // start.
  mOutput.bytes.resize(kSlideAt + kOutputBlock + size_t(size) + 16);
  reset();
}

void CLZWDecompress::reset() {
  mDictionary.reset();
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
      // in order from the top of big-endian words.
      reverseBitsOfBytes(mInput.data(), size_t(got));
      mInputPosition = 0;
      mInputEnd = size_t(got);
    }
  }
  return 1;
}

int CLZWDecompress::decodeBlock(CInStream& in) {
  // The state lives in locals while the loop runs: the byte stores through
  // the output pointer would otherwise make the compiler reload it each time.
  CLZWDictionary& dictionary = mDictionary;
  uint64_t* const strings = dictionary.mStrings.data();
  uint32_t* const links = dictionary.mLinks.data();
  int32_t entries = dictionary.mCount;
  SLZWBound bound = dictionary.mBound;
  uint8_t* const base = mOutput.bytes.data();
  const uint8_t* const input = mInput.data();
  size_t fill = mOutput.end;
  const size_t blockEnd = fill + kOutputBlock;
  const int64_t origin = mOrigin;
  uint64_t previousAt = mPreviousAt;
  uint64_t window = mWindow;
  int windowBits = mWindowBits;
  size_t position = mInputPosition;
  size_t inputEnd = mInputEnd;
  int32_t previous = mPrevious;
  uint64_t previousString = previous >= 0 ? strings[previous] : 0;
  int result = 1;
  while (fill < blockEnd) {
    // Topped up before every code while eight input bytes remain: cheaper
    // than the branch that would ask whether it is needed.
    if (inputEnd - position >= 8) {
      window |= readBE64(input + position) >> windowBits;
      const int take = (63 - windowBits) >> 3;
      position += size_t(take);
      windowBits += take * 8;
    } else if (windowBits < 24) {
      mWindow = window;
      mWindowBits = windowBits;
      mInputPosition = position;
      const int r = topUp(in);
      window = mWindow;
      windowBits = mWindowBits;
      position = mInputPosition;
      inputEnd = mInputEnd;
      if (r == kStreamError) {
        result = r;
        break;
      }
    }
    // The read mirrors codeBits: the 1s that follow the bound, then the 0
    // where the code departs from it and the bits below in full.
    const int following = std::countl_one(window);
    uint32_t code;
    int count;
    if (following >= bound.ones) {
      code = bound.m;
      count = bound.ones;
    } else {
      const int k = bound.bitAt[following];
      count = following + 1 + k;
      code = (bound.m & ~((uint32_t(2) << k) - 1)) | uint32_t((window << (following + 1)) >> 1 >> (63 - k));
    }
    if (count > windowBits) {
      // The input ended inside a code: its bits stay for the next call.
      result = kStreamEnd;
      break;
    }
    window <<= count;
    windowBits -= count;

    // A string of up to seven bytes is written from its word, a longer one
    // still in the recent output is copied from there (sixteen bytes at a
    // time), the others are written along their prefix chains. The first
    // byte, which the next entry takes, is read back from the output.
    const uint64_t string = strings[code];
    const uint64_t at = uint64_t(origin) + fill;
    uint8_t* const out = base + fill;
    int32_t length;
    if (string >> 60 != CLZWDictionary::kLong) {
      length = int32_t(string >> 60);
      uint8_t head[8];
      for (int i = 0; i < 8; ++i) head[i] = uint8_t(string >> (8 * i));
      std::memcpy(out, head, 8);
    } else {
      length = CLZWDictionary::length(string);
      const uint64_t where = string & CLZWDictionary::kNowhere;
      const int64_t from = int64_t(where) - origin;
      if (where != CLZWDictionary::kNowhere && from >= 0) {
        // The copy never overlaps: the string ends before this one starts.
        const uint8_t* source = base + from;
        if (length <= 16) {
          uint8_t bytes[16];
          std::memcpy(bytes, source, 16);
          std::memcpy(out, bytes, 16);
        } else {
          std::memcpy(out, source, size_t(length));
        }
      } else {
        CLZWDictionary::writeString(strings, links, int32_t(code), out);
      }
    }
    const uint8_t first = *out;
    fill += size_t(length);

    // Then add (this string's first byte, the code before it): that string
    // stands where the code before it was written.
    if (previous >= 0) {
      if (dictionary.resetIfFull(entries, bound)) {
        previous = -1;
        continue;
      }
      strings[entries] = CLZWDictionary::extend(previousString, first, previousAt);
      links[entries] = uint32_t(previous) << 8 | first;
      ++entries;
      bound.increment();
    }
    previous = int32_t(code);
    previousString = string;
    previousAt = at;
  }
  dictionary.mCount = entries;
  dictionary.mBound = bound;
  mOutput.end = fill;
  mWindow = window;
  mWindowBits = windowBits;
  mInputPosition = position;
  mPrevious = previous;
  mPreviousAt = previousAt;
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
