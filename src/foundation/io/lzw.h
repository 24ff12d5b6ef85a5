// LZW compression over a self-resetting dictionary. Codes are sent with a
// variable width bounded by the dictionary's count; there is no end or clear
// code: both sides reset their dictionaries when they fill up. Compressed
// light levels are read through CLZWDecompress (32,768 entries, width 8).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/io/codecs.h"

// The shared dictionary: 2^width root entries, then one entry per string
// (a byte value and the entry of the string it extends). Children are found
// through a hash of (prefix, value).
class CLZWDictionary {
 public:
  struct SEntry {
    uint8_t value = 0;
    int32_t prefix = -1;  // -1 for a root
  };

  // Allocates size entries with 2^width roots (fatal when out of memory or
  // when the sizes make no dictionary).
  void init(int32_t size, int width);
  // Back to the roots only.
  void reset();
  // Adds (value, prefix). When the dictionary is full it resets instead and
  // returns false; true when the entry was added.
  bool push(int value, int32_t prefix);
  // The child of entry with the given value (a root when entry is -1), or -1.
  int32_t findChild(int32_t entry, int value) const;

  int32_t count() const { return mCount; }
  int width() const { return mWidth; }
  int32_t size() const { return mSize; }
  const SEntry& entry(int32_t index) const { return mEntries[size_t(index)]; }

 private:
  size_t slotOf(int32_t prefix, int value) const;

  std::vector<SEntry> mEntries;
  std::vector<int32_t> mChildren;  // open-addressing hash: entry index or -1
  int32_t mSize = 0;
  int mInitialWidth = 8;
  int mWidth = 8;
  int32_t mCount = 0;
};

// Least-significant-first bit buffer shared by both directions.
struct SLZWBits {
  uint64_t value = 0;
  int count = 0;
};

class CLZWCompress : public CCodec {
 public:
  CLZWCompress(int32_t size, int width);
  void reset() override;
  int process(CInStream& in, COutStream& out) override;
  int finish(COutStream& out) override;  // sends the current code and the last bits

 private:
  void emit(int32_t code);
  int flush(COutStream& out, bool pad);  // 1 done, 2 output full, 0 error

  CLZWDictionary mDictionary;
  SLZWBits mBits;
  int mMask;
  int32_t mCurrent = -1;   // code of the string matched so far
  int mFirstByte = 0;      // first byte of that string
  int32_t mPrevious = -1;  // code emitted before, -1 after a reset
};

class CLZWDecompress : public CCodec {
 public:
  CLZWDecompress(int32_t size, int width);
  void reset() override;
  int process(CInStream& in, COutStream& out) override;
  int finish(COutStream& out) override;  // writes the rest of the last string

 private:
  int readCode(CInStream& in, int32_t& code);  // 1 read, -1 input ended, -2 error
  int writePending(COutStream& out);           // 1 done, 2 output full, 0 error

  CLZWDictionary mDictionary;
  SLZWBits mBits;
  int32_t mPrevious = -1;
  std::vector<uint8_t> mString;  // the string of the last code
  int32_t mStringLength = 0;
  int32_t mStringPosition = 0;   // next byte of mString to write
};
