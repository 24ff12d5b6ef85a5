// LZW compression over a self-resetting dictionary. Codes are sent with a
// variable width bounded by the dictionary's count; there is no end or clear
// code: both sides reset their dictionaries when they fill up. Compressed
// light levels are read through CLZWDecompress (32,768 entries, width 8).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/io/codecs.h"

// The bound M = count - 1 that a code is sent against, with the rank of
// each of its 1 bits: a code that follows M's bits from the top leaves out
// M's 0 bits, so where it departs from M decides its length.
struct SLZWBound {
  uint32_t m = 0;
  int ones = 0;             // 1 bits of m
  uint8_t rankOf[25] = {};  // for a 1 bit of m at position p: the 1 bits above it

  void set(uint32_t bound);
  // m + 1: the trailing 1 bits clear and the 0 above them becomes the
  // lowest 1 bit.
  void increment() {
    const int trailing = std::countr_one(m);
    ones -= trailing;
    rankOf[trailing] = uint8_t(ones++);
    ++m;
  }
};

// The shared dictionary: 2^width root entries, then one entry per string
// (a byte value and the entry of the string it extends). What it keeps
// depends on the side: the compressor looks up the children of its current
// string, the decompressor writes out the strings of the codes it reads.
class CLZWDictionary {
 public:
  enum : int { kLookup = 1, kStrings = 2, kBoth = kLookup | kStrings };
  static constexpr size_t kNoSlot = ~size_t(0);

  // Allocates size entries with 2^width roots and the given tables (fatal
  // when out of memory or when the sizes make no dictionary).
  void init(int32_t size, int width, int tables = kBoth);
  // Back to the roots only.
  void reset();
  // Adds (value, prefix). When the dictionary is full it resets instead and
  // returns false; true when the entry was added.
  bool push(int value, int32_t prefix) {
    if (mCount >= mSize) {
      reset();
      return false;
    }
    const uint32_t link = uint32_t(prefix) << 8 | uint32_t(value & 0xFF);
    if (mTables & kLookup) insert(link, kNoSlot, mCount);
    if (mTables & kStrings) {
      mStrings[size_t(mCount)] = extend(mStrings[link >> 8], uint8_t(link), kNowhere);
      mLinks[size_t(mCount)] = link;
    }
    ++mCount;
    mBound.increment();
    return true;
  }
  // The child of entry with the given value (a root when entry is -1), or
  // -1; the newest entry answers when the same pair was added twice (kLookup).
  int32_t findChild(int32_t entry, int value) const {
    if (entry < 0) return value >= 0 && value < (int32_t(1) << mInitialWidth) ? value : -1;
    if (value < 0 || value > 0xFF) return -1;
    size_t freeSlot;
    return findChildSlot(entry, value, freeSlot);
  }
  // Bytes in the string of an entry, and its first byte (kStrings).
  int32_t length(int32_t entry) const { return length(mStrings[size_t(entry)]); }
  int firstByte(int32_t entry) const;
  // Writes the string of an entry into out and returns its length; out
  // must have room for 8 bytes more than that, which a short string's
  // write may touch (kStrings).
  int32_t writeString(int32_t entry, uint8_t* out) const {
    return writeString(mStrings.data(), mLinks.data(), entry, out);
  }

  // The compressor's look-up (kLookup only): the child of an entry (not a
  // root), or -1 with the free slot where that pair would go.
  int32_t findChildSlot(int32_t entry, int value, size_t& freeSlot) const {
    freeSlot = slotOf(uint32_t(entry), uint32_t(value));
    return probe(mSlots.data(), mSlots.size() - 1, uint32_t(entry) << 8 | uint32_t(value), freeSlot);
  }

  int32_t count() const { return mCount; }
  int width() const;  // bits of the largest code, count - 1
  int32_t size() const { return mSize; }
  const SLZWBound& bound() const { return mBound; }

 private:
  // The codecs' loops keep the count and the bound in locals while a block
  // runs (stores through their byte pointers would otherwise make the
  // compiler reload them at every code) and push through the helpers below.
  friend class CLZWCompress;
  friend class CLZWDecompress;

  struct SSlot {
    uint32_t key;  // prefix << 8 | value; 0xFFFFFFFF with code -1 when free
    int32_t code;
  };
  // A string in one word, so that the expander's table stays small enough
  // to be quick to reach: the top four bits hold the length of a string of
  // at most seven bytes, whose bytes fill the word from the bottom, the
  // first lowest; a longer string has kLong there, then its length (24
  // bits), then where it was last written out whole (36 bits: a position in
  // the expander's output since its reset), or kNowhere. Where a string was
  // written is known only to the expanding loop. The link (prefix << 8 |
  // value) of each longer string lies in a table of its own, read only to
  // walk such a string back along its prefix chain, as far as the first
  // prefix short enough to be held in its word (the expanding loop writes
  // no link for the others).
  static constexpr int kShortest = 7;  // the longest string held in its word
  static constexpr uint64_t kLong = 0xF;
  static constexpr uint64_t kNowhere = (uint64_t(1) << 36) - 1;
  static int32_t length(uint64_t s) {
    return s >> 60 == kLong ? int32_t(s >> 36 & 0xFFFFFF) : int32_t(s >> 60);
  }
  static uint64_t longString(int32_t length, uint64_t where) {
    return kLong << 60 | uint64_t(length) << 36 | (where < kNowhere ? where : kNowhere);
  }
  // A string of up to seven bytes in one store of eight (the order of a
  // little-endian word); a longer one last byte first along the prefix
  // chain, then the bytes of the first prefix held in its word.
  static int32_t writeString(const uint64_t* strings, const uint32_t* links, int32_t entry, uint8_t* out) {
    uint64_t s = strings[entry];
    const int32_t length = CLZWDictionary::length(s);
    if (length <= kShortest) {
      uint8_t head[8];
      for (int i = 0; i < 8; ++i) head[i] = uint8_t(s >> (8 * i));
      std::memcpy(out, head, 8);
      return length;
    }
    uint8_t* p = out + length;
    for (uint32_t e = uint32_t(entry); s >> 60 == kLong; s = strings[e]) {
      const uint32_t link = links[e];
      *--p = uint8_t(link);
      e = link >> 8;
    }
    for (uint8_t* q = out; q != p; ++q, s >>= 8) *q = uint8_t(s);
    return length;
  }
  // When the count has reached the size: resets the dictionary, gives the
  // caller's count and bound their new values and answers true.
  bool resetIfFull(int32_t& entries, SLZWBound& bound) {
    if (entries < mSize) return false;
    reset();
    entries = mCount;
    bound = mBound;
    return true;
  }
  // The string of a prefix followed by a byte: its bytes while there are at
  // most seven, else its length and where it stands (the prefix's string
  // there, followed by the string that began with the byte).
  static uint64_t extend(uint64_t prefix, uint8_t value, uint64_t where) {
    const uint64_t n = prefix >> 60;
    if (n < uint64_t(kShortest)) return (prefix | uint64_t(value) << (8 * n)) + (uint64_t(1) << 60);
    return longString(length(prefix) + 1, where);
  }
  // Walks from slot to the pair's code, or to the free slot that ends its
  // chain (-1); slot is left where the walk stopped.
  static int32_t probe(const SSlot* slots, size_t mask, uint32_t key, size_t& slot) {
    for (;; slot = (slot + 1) & mask) {
      const SSlot s = slots[slot];
      if (s.key == key) return s.code;  // -1 from a free slot: only the pair 0xFFFFFF, 0xFF looks like one
      if (s.code < 0) return -1;
    }
  }
  // The prefix itself, its bits flipped by a hash of the byte: each byte
  // value scatters its pairs over the whole table, while pairs with the same
  // byte and nearby prefixes (strings made one after another) stay close.
  size_t slotOf(uint32_t prefix, uint32_t value) const { return slotOf(prefix, value, mSlotShift); }
  static size_t slotOf(uint32_t prefix, uint32_t value, int shift) {
    // Both parts are below the slot count (twice the size at least).
    return size_t(prefix ^ (value * 0x9E3779B1u >> shift));
  }
  void insert(uint32_t key, size_t freeSlot, int32_t code) {
    // A slot from the look-up of this pair is still right while it is free:
    // the one push since then did not take it, so the pair is still absent
    // and that slot still ends its probe chain.
    if (freeSlot == kNoSlot || mSlots[freeSlot].code >= 0) {
      // The same string can be added twice (a code that repeats the string
      // just added); the newest entry answers later look-ups.
      const size_t mask = mSlots.size() - 1;
      freeSlot = slotOf(key >> 8, key & 0xFF);
      while (mSlots[freeSlot].code >= 0 && mSlots[freeSlot].key != key) freeSlot = (freeSlot + 1) & mask;
    }
    mSlots[freeSlot] = SSlot{key, code};
  }

  std::vector<SSlot> mSlots;  // open addressing, at most half full
  std::vector<uint64_t> mStrings;
  std::vector<uint32_t> mLinks;
  int mSlotShift = 32;
  int mTables = kBoth;
  int32_t mSize = 0;
  int mInitialWidth = 8;
  int32_t mCount = 0;
  SLZWBound mBound;
};

// Bytes made by a codec and not yet taken by its output stream.
struct SLZWPending {
  std::vector<uint8_t> bytes;
  size_t start = 0;
  size_t end = 0;

  // Writes what it can: kCodecDone when all is written (start reaches end),
  // else kCodecOutputFull or kCodecError.
  int drain(COutStream& out);
};

class CLZWCompress : public CCodec {
 public:
  CLZWCompress(int32_t size, int width);
  void reset() override;
  int process(CInStream& in, COutStream& out) override;
  int finish(COutStream& out) override;  // sends the current code and the last bits

 private:
  void encode(const uint8_t* data, size_t length);
  void moveWholeBytes(bool pad);  // pending bits to the pending bytes
  int flush(COutStream& out);     // drains the pending bytes and empties the buffer

  CLZWDictionary mDictionary;
  std::vector<uint8_t> mInput;
  SLZWPending mOutput;
  uint64_t mBits = 0;  // pending code bits, the oldest highest
  int mBitCount = 0;   // below 32 between codes
  uint8_t mMask;
  int32_t mCurrent = -1;                          // code of the string matched so far
  int mFirstByte = 0;                             // first byte of that string
  int32_t mPrevious = -1;                         // code emitted before, -1 after a reset
  size_t mPendingSlot = CLZWDictionary::kNoSlot;  // free slot of (mPrevious, mFirstByte)
};

class CLZWDecompress : public CCodec {
 public:
  CLZWDecompress(int32_t size, int width);
  void reset() override;
  int process(CInStream& in, COutStream& out) override;
  int finish(COutStream& out) override;  // writes the rest of the last strings

 private:
  // How a code is read against the bound M. The reader counts the 1 bits
  // the stream opens with, f, as far as M's own 1 bits: that count alone
  // decides the code's length, and one XOR turns the code's bits into the
  // code. While f stops short of M's 1 bits, the 0 after them falls on M's
  // (f+1)-th 1 bit from the top, at position k: the code is M above k, a 0
  // and k bits read in full, f + 1 + k bits in all, and it is those bits as
  // the window holds them (inverted) XOR (M | (2^k - 1)). When f reaches
  // M's 1 bits the code is M itself, sent as those 1 bits alone.
  // The step for f lies at index 63 - f, where the window's highest set bit
  // stands (the code's leading 1 bits are held as zeros); the steps from M's
  // 1 bits on are empty (no shift) and read M. Sets them for a bound.
  void setSteps(uint32_t bound);

  // Decodes into the pending bytes until a block is full or the input is
  // used up: 1 block full, kStreamEnd input ended, kStreamError read error.
  int decodeBlock(CInStream& in);
  int topUp(CInStream& in);  // refills the bit window; kStreamError on a read error

  CLZWDictionary mDictionary;
  std::vector<uint8_t> mInput;
  size_t mInputPosition = 0;
  size_t mInputEnd = 0;
  SLZWPending mOutput;       // the recent output stays before start, for strings to copy
  int64_t mOrigin = 0;       // output position of mOutput.bytes[0]
  uint64_t mPreviousAt = 0;  // output position of the previous code's string
  uint64_t mWindow = 0;      // unread bits, the next one highest, each bit inverted
  int mWindowBits = 0;
  int32_t mPrevious = -1;
  uint32_t mStepFlip[64] = {};  // XORed with the code's bits as the window holds them
  uint8_t mStepShift[64] = {};  // 64 less the bits the code takes; 0: the code is M
};
