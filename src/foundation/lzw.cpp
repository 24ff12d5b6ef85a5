/*
 * Packs bytes into LZW codes and unpacks them, in steps that stop when a stream runs out or fills
 * up and resume on the next call. Compressor and decompressor each own a dictionary and a bit
 * buffer, and grow the dictionary by the same rule, so no table is sent. They stay in step only
 * when made with the same size and width. process runs until the input ends, then finish delivers
 * what is still held.
 */
#include "foundation/lzw.h"

#include <algorithm>
#include <new>

#include "foundation/fatal_error.h"

namespace {

constexpr int32_t kMaxDictionarySize = 1 << 24;  // keeps every code within 24 bits

bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Sends code against the bound m = count - 1 in width bits, most significant
// first. While the code follows m's bits, positions where m has a 0 are not
// sent; from the first 0 where m has a 1, every bit is sent.
void transmit(SLZWBits& bits, int32_t code, int32_t m, int width) {
  // With m = 5 (binary 101) and width 3, code 3 goes out as 0, 1, 1, while code 5 takes only 1, 1:
  // its middle bit must be 0, or the code would exceed m.
  bool following = true;
  for (int i = width - 1; i >= 0; --i) {
    int mBit = (m >> i) & 1;
    int codeBit = (code >> i) & 1;
    if (following && !mBit) continue;
    bits.value |= uint64_t(codeBit) << bits.count;
    ++bits.count;
    if (following && !codeBit) following = false;
  }
}

}  // namespace

// ---------------------------------------------------------------- dictionary

void CLZWDictionary::init(int32_t size, int width) {
  // The size must exceed the root count, so the first push after a reset has room.
  if (width < 1 || width > 8 || size <= (int32_t(1) << width) || size > kMaxDictionarySize)
    FATAL_ERROR("CLZWDictionary::init - invalid size %d or width %d", size, width);
  std::vector<SEntry>().swap(mEntries);
  try {
    mEntries.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    FATAL_ERROR("CLZWDictionary::init - out of memory");
  }
  mSize = size;
  mInitialWidth = width;
  reset();
}

void CLZWDictionary::reset() {
  const int32_t roots = int32_t(1) << mInitialWidth;
  // A root's index is its value. Entries past the roots keep old data, which push overwrites
  // before the count takes them in.
  for (int32_t i = 0; i < roots && i < mSize; ++i) mEntries[size_t(i)] = SEntry{uint8_t(i), -1, -1, -1};
  mCount = roots;
  mWidth = mInitialWidth;
}

bool CLZWDictionary::push(int value, int32_t prefix) {
  // A full dictionary is restarted and the new entry dropped. False tells the caller that the
  // index it held as prefix is void.
  if (mCount >= mSize) {
    reset();
    return false;
  }
  // The new index equals the old count, so a power of two needs one more bit: with 256 entries the
  // next index is 256, and the width goes from 8 to 9.
  if (isPowerOfTwo(mCount)) ++mWidth;
  SEntry& e = mEntries[size_t(mCount)];
  SEntry& parent = mEntries[size_t(prefix)];
  e.value = uint8_t(value);
  e.prefix = prefix;
  e.firstChild = -1;
  e.nextSibling = parent.firstChild;
  parent.firstChild = mCount;
  ++mCount;
  return true;
}

int32_t CLZWDictionary::findChild(int32_t entry, int value) const {
  // A negative entry stands for the empty string, whose children are the roots.
  if (entry < 0) return value >= 0 && value < (int32_t(1) << mInitialWidth) ? value : -1;
  for (int32_t c = mEntries[size_t(entry)].firstChild; c >= 0; c = mEntries[size_t(c)].nextSibling)
    if (mEntries[size_t(c)].value == value) return c;
  return -1;
}

// ---------------------------------------------------------------- compressor

CLZWCompress::CLZWCompress(int32_t size, int width) : mMask((1 << width) - 1) {
  mDictionary.init(size, width);
  reset();
}

void CLZWCompress::reset() {
  mDictionary.reset();
  mBits = SLZWBits{};
  mCurrent = -1;
  mFirstByte = 0;
  mPrevious = -1;
}

void CLZWCompress::emit(int32_t code) {
  // Sent against the count before push, because the decompressor reads the code with that count.
  // The entry then added is the previous string plus this one's first byte, which the decompressor
  // knows once it has decoded this code.
  transmit(mBits, code, mDictionary.count() - 1, mDictionary.width());
  if (mPrevious >= 0 && !mDictionary.push(mFirstByte, mPrevious))
    mPrevious = -1;
  else
    mPrevious = code;
}

// A byte leaves the buffer only after the output has taken it, so a call after kCodecOutputFull
// retries the same byte. With pad, the last partial byte is filled up with zero bits.
int CLZWCompress::flush(COutStream& out, bool pad) {
  while (mBits.count >= 8 || (pad && mBits.count > 0)) {
    int r = out.putChar(int(mBits.value & 0xFF));
    if (r == kStreamEnd) return kCodecOutputFull;
    if (r < 0) return kCodecError;
    mBits.value >>= 8;
    mBits.count = mBits.count >= 8 ? mBits.count - 8 : 0;
  }
  return kCodecDone;
}

int CLZWCompress::process(CInStream& in, COutStream& out) {
  for (;;) {
    // Whole bytes leave first, so a code is never sent while the output is full.
    int f = flush(out, false);
    if (f != kCodecDone) return f;
    int c = in.getChar();
    // The match in progress stays in mCurrent, so a later call with more input can extend it.
    if (c == kStreamEnd) return kCodecDone;
    if (c < 0) return kCodecError;
    c &= mMask;
    if (mCurrent < 0) {
      mCurrent = c;
      mFirstByte = c;
      continue;
    }
    int32_t child = mDictionary.findChild(mCurrent, c);
    if (child >= 0) {
      mCurrent = child;
      continue;
    }
    emit(mCurrent);
    mCurrent = c;
    mFirstByte = c;
  }
}

int CLZWCompress::finish(COutStream& out) {
  int f = flush(out, false);
  if (f != kCodecDone) return f;
  if (mCurrent >= 0) {
    transmit(mBits, mCurrent, mDictionary.count() - 1, mDictionary.width());
    // Cleared so that a repeated call after a full output does not send the last code twice.
    mCurrent = -1;
  }
  return flush(out, true);
}

// ---------------------------------------------------------------- decompressor

CLZWDecompress::CLZWDecompress(int32_t size, int width) {
  mDictionary.init(size, width);
  // A prefix chain visits an entry at most once, so no string is longer than the dictionary.
  mString.resize(size_t(size));
  reset();
}

void CLZWDecompress::reset() {
  mDictionary.reset();
  mBits = SLZWBits{};
  mPrevious = -1;
  mStringLength = 0;
  mStringPosition = 0;
}

int CLZWDecompress::readCode(CInStream& in, int32_t& code) {
  const int32_t m = mDictionary.count() - 1;
  const int width = mDictionary.width();
  int used = 0;  // bits of the buffer taken by this code; given back when the input runs out
  bool following = true;
  code = 0;
  // Mirrors transmit, with skipped positions left 0. The result cannot exceed m whatever bits
  // arrive, so it names an existing entry.
  for (int i = width - 1; i >= 0; --i) {
    int mBit = (m >> i) & 1;
    if (following && !mBit) continue;
    while (used >= mBits.count) {
      int c = in.getChar();
      // Nothing has been shifted out yet, so the bytes read so far stay buffered and the next call
      // decodes this code from its first bit.
      if (c < 0) return c == kStreamEnd ? kStreamEnd : kStreamError;
      mBits.value |= uint64_t(c) << mBits.count;
      mBits.count += 8;
    }
    int bit = int((mBits.value >> used) & 1);
    ++used;
    code |= bit << i;
    if (following && !bit) following = false;
  }
  mBits.value >>= used;
  mBits.count -= used;
  return 1;
}

int CLZWDecompress::writePending(COutStream& out) {
  while (mStringPosition < mStringLength) {
    int32_t want = mStringLength - mStringPosition;
    int32_t wrote = out.write(mString.data() + mStringPosition, want);
    if (wrote == kStreamEnd) return kCodecOutputFull;
    if (wrote < 0) return kCodecError;
    mStringPosition += wrote;
    if (wrote < want) return kCodecOutputFull;
  }
  return kCodecDone;
}

int CLZWDecompress::process(CInStream& in, COutStream& out) {
  for (;;) {
    int w = writePending(out);
    if (w != kCodecDone) return w;
    int32_t code = 0;
    int r = readCode(in, code);
    if (r == kStreamEnd) return kCodecDone;
    if (r < 0) return kCodecError;

    // The string is the prefix chain from the root down to the entry;
    // prefixes always have lower indices, so the walk ends.
    int32_t length = 0;
    for (int32_t e = code; e >= 0; e = mDictionary.entry(e).prefix) mString[size_t(length++)] = mDictionary.entry(e).value;
    std::reverse(mString.begin(), mString.begin() + length);
    mStringLength = length;
    mStringPosition = 0;

    // The counterpart of CLZWCompress::emit. The string is already copied into mString, so a
    // dictionary restart here does not disturb it.
    if (mPrevious >= 0 && !mDictionary.push(mString[0], mPrevious))
      mPrevious = -1;
    else
      mPrevious = code;
  }
}

int CLZWDecompress::finish(COutStream& out) { return writePending(out); }
