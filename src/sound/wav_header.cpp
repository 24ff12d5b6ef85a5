/*
 * Writes the fixed header fields in file order, deriving block size and byte rate from the format.
 */
#include "sound/wav_header.h"

#include "foundation/io/byte_order.h"

std::vector<uint8_t> wavHeader(int bits, int channels, int rate, uint32_t dataBytes) {
  const uint32_t blockAlign = uint32_t(channels) * uint32_t(bits / 8);
  CByteWriter w;
  w.u32(0x46464952);  // "RIFF"
  // Counts what follows these first eight bytes: 44 - 8 = 36, plus samples.
  w.u32(36 + dataBytes);
  w.u32(0x45564157);  // "WAVE"
  w.u32(0x20746d66);  // "fmt "
  w.u32(16);
  w.u16(1);  // PCM
  w.u16(uint16_t(channels));
  w.u32(uint32_t(rate));
  w.u32(uint32_t(rate) * blockAlign);
  w.u16(uint16_t(blockAlign));
  w.u16(uint16_t(bits));
  w.u32(0x61746164);  // "data"
  w.u32(dataBytes);
  return w.data();
}
