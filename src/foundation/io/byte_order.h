// The one little-endian reader and writer for binary file formats.
// Fields are read and written one by one as fixed-width integers; floats as
// their IEEE 754 bits. Readers never read past the end of their buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline uint16_t readLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t readLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t readBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t readBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void writeLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void writeLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline float floatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline uint32_t bitsFromFloat(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Sequential reader over a byte range. Every read checks the remaining size;
// a short read sets the failure flag, returns zeros and leaves the position at the end.
class CByteReader {
 public:
  CByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool ok() const { return !mFailed; }
  size_t position() const { return mPos; }
  size_t size() const { return mSize; }
  size_t remaining() const { return mSize - mPos; }
  bool seek(size_t pos) {
    if (pos > mSize) return fail();
    mPos = pos;
    return true;
  }
  bool skip(size_t n) { return n <= remaining() ? (mPos += n, true) : fail(); }
  uint8_t u8() { return need(1) ? mData[mPos++] : 0; }
  uint16_t u16() { return need(2) ? (mPos += 2, readLE16(mData + mPos - 2)) : 0; }
  uint32_t u32() { return need(4) ? (mPos += 4, readLE32(mData + mPos - 4)) : 0; }
  int16_t s16() { return int16_t(u16()); }
  int32_t s32() { return int32_t(u32()); }
  float f32() { return floatFromBits(u32()); }
  bool bytes(void* out, size_t n) {
    if (!need(n)) return false;
    std::memcpy(out, mData + mPos, n);
    mPos += n;
    return true;
  }
  const uint8_t* current() const { return mData + mPos; }

 private:
  bool need(size_t n) { return n <= remaining() ? true : fail(); }
  bool fail() {
    mFailed = true;
    mPos = mSize;
    return false;
  }
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
  bool mFailed = false;
};

// Appending writer into a byte vector.
class CByteWriter {
 public:
  std::vector<uint8_t>& data() { return mData; }
  const std::vector<uint8_t>& data() const { return mData; }
  void u8(uint8_t v) { mData.push_back(v); }
  void u16(uint16_t v) {
    uint8_t b[2];
    writeLE16(b, v);
    mData.insert(mData.end(), b, b + 2);
  }
  void u32(uint32_t v) {
    uint8_t b[4];
    writeLE32(b, v);
    mData.insert(mData.end(), b, b + 4);
  }
  void s32(int32_t v) { u32(uint32_t(v)); }
  void f32(float v) { u32(bitsFromFloat(v)); }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    mData.insert(mData.end(), b, b + n);
  }
  void patchU32(size_t at, uint32_t v) { writeLE32(mData.data() + at, v); }

 private:
  std::vector<uint8_t> mData;
};
