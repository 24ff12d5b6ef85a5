#include "foundation/io/lzw.h"

#include <algorithm>
#include <new>

#include "foundation/system/fatal_error.h"

namespace {

constexpr int32_t kMaxDictionarySize = 1 << 24;  // keeps every code within 24 bits

bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Sends code against the bound m = count - 1 in width bits, most significant
// first. While the code follows m's bits, positions where m has a 0 are not
// sent; from the first 0 where m has a 1, every bit is sent.
void transmit(SLZWBits& bits, int32_t code, int32_t m, int width) {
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
  if (width < 1 || width > 8 || size <= (int32_t(1) << width) || size > kMaxDictionarySize)
    FATAL_ERROR("CLZWDictionary::init - invalid size %d or width %d", size, width);
  std::vector<SEntry>().swap(mEntries);
  std::vector<int32_t>().swap(mChildren);
  // At most half the slots are ever taken, so probe chains stay short.
  size_t slots = 1;
  while (slots < size_t(size) * 2) slots <<= 1;
  try {
    mEntries.resize(size_t(size));
    mChildren.resize(slots);
  } catch (const std::bad_alloc&) {
    FATAL_ERROR("CLZWDictionary::init - out of memory");
  }
  mSize = size;
  mInitialWidth = width;
  reset();
}

void CLZWDictionary::reset() {
  const int32_t roots = int32_t(1) << mInitialWidth;
  for (int32_t i = 0; i < roots && i < mSize; ++i) mEntries[size_t(i)] = SEntry{uint8_t(i), -1};
  std::fill(mChildren.begin(), mChildren.end(), -1);
  mCount = roots;
  mWidth = mInitialWidth;
}

bool CLZWDictionary::push(int value, int32_t prefix) {
  if (mCount >= mSize) {
    reset();
    return false;
  }
  if (isPowerOfTwo(mCount)) ++mWidth;
  SEntry& e = mEntries[size_t(mCount)];
  e.value = uint8_t(value);
  e.prefix = prefix;
  // The same string can be added twice (a code that repeats the string just
  // added); the newest entry answers later look-ups.
  mChildren[slotOf(prefix, value)] = mCount;
  ++mCount;
  return true;
}

size_t CLZWDictionary::slotOf(int32_t prefix, int value) const {
  const size_t mask = mChildren.size() - 1;
  size_t slot = size_t((uint32_t(prefix) * 256u + uint32_t(value & 0xFF)) * 2654435761u) & mask;
  for (;;) {
    int32_t c = mChildren[slot];
    if (c < 0 || (mEntries[size_t(c)].prefix == prefix && mEntries[size_t(c)].value == (value & 0xFF))) return slot;
    slot = (slot + 1) & mask;
  }
}

int32_t CLZWDictionary::findChild(int32_t entry, int value) const {
  if (entry < 0) return value >= 0 && value < (int32_t(1) << mInitialWidth) ? value : -1;
  if (value < 0 || value > 0xFF) return -1;
  return mChildren[slotOf(entry, value)];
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
  transmit(mBits, code, mDictionary.count() - 1, mDictionary.width());
  if (mPrevious >= 0 && !mDictionary.push(mFirstByte, mPrevious))
    mPrevious = -1;
  else
    mPrevious = code;
}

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
    mCurrent = -1;
  }
  return flush(out, true);
}

// ---------------------------------------------------------------- decompressor

CLZWDecompress::CLZWDecompress(int32_t size, int width) {
  mDictionary.init(size, width);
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
  for (int i = width - 1; i >= 0; --i) {
    int mBit = (m >> i) & 1;
    if (following && !mBit) continue;
    while (used >= mBits.count) {
      int c = in.getChar();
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

    if (mPrevious >= 0 && !mDictionary.push(mString[0], mPrevious))
      mPrevious = -1;
    else
      mPrevious = code;
  }
}

int CLZWDecompress::finish(COutStream& out) { return writePending(out); }
