// Decoding of one MPEG audio frame: header, side information, the Layer III
// bit reservoir, scale factors, Huffman decoding, dequantisation, stereo
// processing, reordering, alias reduction, IMDCT with overlap, frequency
// inversion and the polyphase synthesis (mp3_synthesis.cpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/math/float4.h"
#include "sound/mp3_decoder_internal.h"

namespace mp3 {

namespace {

// Decodes one frame at a time from the bit stream to interleaved PCM. decodeFrame reads the header
// and side information and appends the main data to the reservoir; then, for each granule, it
// unpacks and dequantises every channel, undoes the joint stereo, and transforms each output
// channel to time samples. The channels' bits lie one after another in the reservoir, so they must
// be read in order. Overlap and synthesis history carry from granule to granule and from frame to
// frame. Without an output, only the stream and reservoir positions advance.
constexpr int kLines = 576;

// ---------------------------------------------------------------- side information

struct SGranuleInfo {
  // Bits of main data for one channel of the granule, scale factors and Huffman codes together;
  // huffmanDecode uses it to find where the next channel begins.
  int32_t part23Length = 0;
  // Counts pairs of lines, so the region it describes is twice as many lines long.
  int32_t bigValues = 0;
  // In quarter powers of two, with 210 standing for a gain of 1.
  int32_t globalGain = 0;
  int32_t scalefacCompress = 0;
  int32_t windowSwitching = 0;
  int32_t blockType = 0;
  int32_t mixedBlock = 0;
  int32_t tableSelect[3] = {};
  // Each step lowers one short window by 8 quarter powers of two, a factor of 4.
  int32_t subblockGain[3] = {};
  // One less than the number of scale factor bands in the region; huffmanDecode adds the one back.
  int32_t region0Count = 0;
  int32_t region1Count = 0;
  int32_t preflag = 0;
  int32_t scalefacScale = 0;
  int32_t count1TableSelect = 0;
};

struct SSideInfo {
  // How many bytes before this frame's own main data its first granule starts, in bytes left over
  // from earlier frames.
  int32_t mainDataBegin = 0;
  int32_t privateBits = 0;
  // By channel and group of bands: 1 makes the second granule keep the first one's scale factors.
  int32_t scfsi[2][4] = {};
  SGranuleInfo granule[2][2];
};

void readGranuleInfo(SMP3BitStream& s, SGranuleInfo& g, bool mpeg1) {
  g.part23Length = int32_t(getBits(s, 12));
  g.bigValues = int32_t(getBits(s, 9));
  g.globalGain = int32_t(getBits(s, 8));
  g.scalefacCompress = int32_t(getBits(s, mpeg1 ? 4 : 9));
  g.windowSwitching = int32_t(getBits(s, 1));
  if (g.windowSwitching) {
    g.blockType = int32_t(getBits(s, 2));
    g.mixedBlock = int32_t(getBits(s, 1));
    for (int i = 0; i < 2; ++i) g.tableSelect[i] = int32_t(getBits(s, 5));
    g.tableSelect[2] = 0;
    for (int i = 0; i < 3; ++i) g.subblockGain[i] = int32_t(getBits(s, 3));
    // Past the end of the data getBits returns zeros, so a cut frame can show block type 0 here.
    // That is no fault: decodeFrame sees the end-of-stream flag and stops.
    if (g.blockType == 0 && !s.endOfStream) fault("Side info bad: block_type == 0 in split block.");
    // For block types 1 and 3 the counts 7 and 13 put the region boundaries at bands 8 and 22, so
    // the third region is empty. For short blocks huffmanDecode uses fixed line limits instead.
    g.region0Count = (g.blockType == 2 && !g.mixedBlock) ? 8 : 7;
    g.region1Count = 20 - g.region0Count;
  } else {
    g.blockType = 0;
    g.mixedBlock = 0;
    for (int i = 0; i < 3; ++i) g.tableSelect[i] = int32_t(getBits(s, 5));
    g.subblockGain[0] = g.subblockGain[1] = g.subblockGain[2] = 0;
    g.region0Count = int32_t(getBits(s, 4));
    g.region1Count = int32_t(getBits(s, 3));
  }
  // MPEG-2 side information has no such bit; readScaleFactorsLsf derives the flag from
  // scalefacCompress.
  g.preflag = mpeg1 ? int32_t(getBits(s, 1)) : 0;
  g.scalefacScale = int32_t(getBits(s, 1));
  g.count1TableSelect = int32_t(getBits(s, 1));
}

void readSideInfo(SMP3BitStream& s, const SFrameHeader& h, SSideInfo& side) {
  const bool mpeg1 = h.version == 1;
  if (mpeg1) {
    side.mainDataBegin = int32_t(getBits(s, 9));
    side.privateBits = int32_t(getBits(s, h.channels == 1 ? 5 : 3));
    for (int ch = 0; ch < h.channels; ++ch)
      for (int band = 0; band < 4; ++band) side.scfsi[ch][band] = int32_t(getBits(s, 1));
    for (int gr = 0; gr < 2; ++gr)
      for (int ch = 0; ch < h.channels; ++ch) readGranuleInfo(s, side.granule[gr][ch], true);
  } else {
    side.mainDataBegin = int32_t(getBits(s, 8));
    side.privateBits = int32_t(getBits(s, h.channels == 1 ? 1 : 2));
    // An MPEG-2 frame has one granule, so granule[1] stays at its defaults.
    for (int ch = 0; ch < h.channels; ++ch) readGranuleInfo(s, side.granule[0][ch], false);
  }
}

// ---------------------------------------------------------------- the reservoir

// Appends count entries of entryBits bits each; the reservoir keeps bytes only.
void reservoirAppend(SMP3Reservoir& r, const uint8_t* bytes, int32_t count, int entryBits) {
  if (entryBits != 8) fault("hputbuf - Not Supported yet!!");
  while (count > 0) {
    // The counters run on beyond the ring and the mask finds the slot: byte 5000 lies at 904. This
    // needs a ring size that is a power of two.
    const int32_t slot = r.writeCount & (kMP3ReservoirSize - 1);
    const int32_t n = count < kMP3ReservoirSize - slot ? count : kMP3ReservoirSize - slot;
    std::memcpy(r.data + slot, bytes, size_t(n));
    // The bytes at the ring's start are repeated after its end.
    if (slot < 8) {
      // A run of 100 bytes from slot 2 repeats 6 of them, slots 2 to 7, at 4098 to 4103, the end
      // of the array.
      const int32_t mirrored = (8 - slot) < n ? (8 - slot) : n;
      std::memcpy(r.data + kMP3ReservoirSize + slot, bytes, size_t(mirrored));
    }
    r.writeCount += n;
    bytes += n;
    count -= n;
  }
}

// The 64 bits from bit position onwards (the first 57 are valid).
inline uint64_t reservoirPeek(const SMP3Reservoir& r, int32_t position) {
  uint64_t word;
  // Eight bytes from the last slot, 4095, end at 4102, within the repeated bytes. The swap puts
  // the first byte at the top on a little-endian machine, and the shift drops up to 7 bits already
  // read, which leaves 57.
  std::memcpy(&word, r.data + ((position >> 3) & (kMP3ReservoirSize - 1)), sizeof word);
  return __builtin_bswap64(word) << (position & 7);
}

inline void checkReservoir(const SMP3Reservoir& r, int32_t position) {
  // The check can follow the read because reservoirPeek masks its address into the ring. Callers
  // run it before they use or store the value.
  if (position > r.writeCount * 8) fault("Buffer overflow!!");
}

// Reads count bits (0-32) of the reservoir.
inline uint32_t reservoirBits(SMP3Reservoir& r, int count) {
  // A width of 0 is common for scale factors, and shifting a 64-bit value by 64 would be
  // undefined.
  if (count == 0) return 0;
  const uint32_t value = uint32_t(reservoirPeek(r, r.readBitCount) >> (64 - count));
  r.readBitCount += count;
  checkReservoir(r, r.readBitCount);
  return value;
}

// ---------------------------------------------------------------- scale factors

struct SScaleFactors {
  // decodeFrame keeps one of these per channel across both granules, so bands skipped through
  // scfsi still hold the first granule's values.
  int32_t longBand[23] = {};
  int32_t shortBand[3][13] = {};
  // MPEG-2 intensity stereo: the largest position of each band, which marks
  // the band as not intensity coded.
  int32_t longMax[23] = {};
  int32_t shortMax[3][13] = {};
};

// Bits per scale factor by scalefacCompress, the first row for the lower bands and the second for
// the upper: 12 gives 3 bits and 2 bits.
const int32_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                              {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};

void readScaleFactorsMpeg1(SMP3Reservoir& r, const SGranuleInfo& g, const int32_t scfsi[4], int gr,
                           SScaleFactors& sf) {
  const int slen0 = kSlen[0][g.scalefacCompress];
  const int slen1 = kSlen[1][g.scalefacCompress];
  if (g.windowSwitching && g.blockType == 2) {
    if (g.mixedBlock) {
      // The 8 long bands cover the lowest 36 lines, and so would short bands 0 to 2, which is why
      // the short ones start at 3.
      for (int sfb = 0; sfb < 8; ++sfb) sf.longBand[sfb] = int32_t(reservoirBits(r, slen0));
      for (int sfb = 3; sfb < 6; ++sfb)
        for (int w = 0; w < 3; ++w) sf.shortBand[w][sfb] = int32_t(reservoirBits(r, slen0));
    } else {
      for (int sfb = 0; sfb < 6; ++sfb)
        for (int w = 0; w < 3; ++w) sf.shortBand[w][sfb] = int32_t(reservoirBits(r, slen0));
    }
    for (int sfb = 6; sfb < 12; ++sfb)
      for (int w = 0; w < 3; ++w) sf.shortBand[w][sfb] = int32_t(reservoirBits(r, slen1));
    // The last band has no factor in the stream. It is set to 0 because the structure may hold
    // values from an earlier granule.
    for (int w = 0; w < 3; ++w) sf.shortBand[w][12] = 0;
  } else {
    // Bands 0-5, 6-10, 11-15 and 16-20 form the four groups that scfsi switches; the first two use
    // slen0, the others slen1.
    static const int kGroups[5] = {0, 6, 11, 16, 21};
    for (int group = 0; group < 4; ++group) {
      if (scfsi[group] && gr != 0) continue;  // kept from the first granule
      const int slen = group < 2 ? slen0 : slen1;
      for (int sfb = kGroups[group]; sfb < kGroups[group + 1]; ++sfb)
        sf.longBand[sfb] = int32_t(reservoirBits(r, slen));
    }
    sf.longBand[21] = 0;
    sf.longBand[22] = 0;
  }
}

// MPEG-2: the scale factors go through the decoder's work area; the right
// channel of an intensity-stereo frame carries intensity positions.
void readScaleFactorsLsf(SMP3Reservoir& r, const SGranuleInfo& g, bool intensityChannel, int32_t* area,
                         int32_t& preflag, SScaleFactors& sf) {
  int32_t slen[4] = {};
  int block = 0;
  int32_t compress = g.scalefacCompress;
  preflag = 0;
  if (!intensityChannel) {
    // Four field widths are packed into one number: 237 gives 237 >> 4 = 14, so 2 and 4, and 237 %
    // 16 = 13, so 3 and 1.
    if (compress < 400) {
      slen[0] = (compress >> 4) / 5;
      slen[1] = (compress >> 4) % 5;
      slen[2] = (compress % 16) >> 2;
      slen[3] = compress % 4;
      block = 0;
    } else if (compress < 500) {
      compress -= 400;
      slen[0] = (compress >> 2) / 5;
      slen[1] = (compress >> 2) % 5;
      slen[2] = compress % 4;
      block = 1;
    } else {
      compress -= 500;
      slen[0] = compress / 3;
      slen[1] = compress % 3;
      // This range of scalefacCompress implies the extra high-band amplification that MPEG-1
      // signals with its own bit.
      preflag = 1;
      block = 2;
    }
  } else {
    // The lowest bit is the intensity scale, which decodeFrame takes for itself; the widths are
    // packed in the remaining value of 0 to 255.
    compress >>= 1;
    if (compress < 180) {
      slen[0] = compress / 36;
      slen[1] = (compress % 36) / 6;
      slen[2] = (compress % 36) % 6;
      block = 3;
    } else if (compress < 244) {
      compress -= 180;
      slen[0] = (compress % 64) >> 4;
      slen[1] = (compress % 16) >> 2;
      slen[2] = compress % 4;
      block = 4;
    } else {
      compress -= 244;
      slen[0] = compress / 3;
      slen[1] = compress % 3;
      block = 5;
    }
  }
  const int typeNumber = (g.windowSwitching && g.blockType == 2) ? (g.mixedBlock ? 2 : 1) : 0;
  int32_t maxima[kMP3ScaleFactorArea];
  int k = 0;
  for (int part = 0; part < 4; ++part) {
    const int count = kLsfPartitions[block][typeNumber][part];
    for (int j = 0; j < count && k < kMP3ScaleFactorArea; ++j, ++k) {
      area[k] = int32_t(reservoirBits(r, slen[part]));
      // The largest value the width can hold, 7 for 3 bits. intensityIndex reads a position equal
      // to it as not intensity coded.
      maxima[k] = (1 << slen[part]) - 1;
    }
  }
  // The area belongs to the decoder and still holds the previous values, so the entries not read
  // now are cleared.
  for (; k < kMP3ScaleFactorArea; ++k) area[k] = maxima[k] = 0;

  k = 0;
  if (g.windowSwitching && g.blockType == 2) {
    int firstShort = 0;
    if (g.mixedBlock) {
      // The values are handed out in the order they were read. An MPEG-2 mixed block has 6 long
      // bands before its short bands from 3 on.
      for (int sfb = 0; sfb < 6; ++sfb, ++k) {
        sf.longBand[sfb] = area[k];
        sf.longMax[sfb] = maxima[k];
      }
      firstShort = 3;
    }
    for (int sfb = firstShort; sfb < 12; ++sfb)
      for (int w = 0; w < 3; ++w, ++k) {
        sf.shortBand[w][sfb] = area[k];
        sf.shortMax[w][sfb] = maxima[k];
      }
    for (int w = 0; w < 3; ++w) sf.shortBand[w][12] = sf.shortMax[w][12] = 0;
  } else {
    for (int sfb = 0; sfb < 21; ++sfb, ++k) {
      sf.longBand[sfb] = area[k];
      sf.longMax[sfb] = maxima[k];
    }
    sf.longBand[21] = sf.longBand[22] = 0;
    sf.longMax[21] = sf.longMax[22] = 0;
  }
}

// ---------------------------------------------------------------- Huffman decoding

[[noreturn]] void illegalCode() { fault("Illegal Huffman code in data."); }

// Walks a tree from the most significant bit of bits; the leaf's value and
// the bits it took.
inline int walkTree(const SHuffmanTree& h, uint64_t bits, int& used) {
  // The first 8 bits settle short codes at once: an entry of length 5 means the other 3 bits
  // belong to what follows. Length 0 gives the node where the walk goes on.
  const SHuffmanLookup e = h.lookup[bits >> 56];
  if (e.length) {
    used = e.length;
    return e.value;
  }
  int node = e.value;
  for (int depth = 8; depth < 32; ++depth) {
    // The walk goes on with the ninth bit, at shift 55. Leaves are stored as -1 - v so that a leaf
    // of 0 differs from node 0: -35 holds 34, which is x 2 and y 2.
    const int v = h.nodes[node][(bits >> (63 - depth)) & 1];
    if (v < 0) {
      used = depth + 1;
      return -1 - v;
    }
    node = v;
  }
  illegalCode();
}

// The granule's quantised values; returns the count of lines that may be
// non-zero (the ones after it are 0).
int huffmanDecode(SMP3Reservoir& r, const STables& t, const SGranuleInfo& g, const SScaleFactorBands& bands,
                  int32_t part2Start, int32_t* values) {
  int32_t region1, region2;
  if (g.windowSwitching && g.blockType == 2) {
    region1 = 36;
    region2 = kLines;
  } else {
    // Counts of 5 and 3 put the boundaries at bands 6 and 10. The largest counts, 15 and 7, would
    // give 24, so both are held to 22, the last boundary in the table.
    const int first = g.region0Count + 1 < 22 ? g.region0Count + 1 : 22;
    const int second = g.region0Count + g.region1Count + 2 < 22 ? g.region0Count + g.region1Count + 2 : 22;
    region1 = bands.longBands[first];
    region2 = bands.longBands[second];
  }
  // The 9-bit count could ask for 1022 lines; the limit keeps the pairs inside the 576 values.
  const int bigEnd = g.bigValues * 2 < kLines ? g.bigValues * 2 : kLines;
  int i = 0;
  // Reading goes on in a local position. The reservoir's own counter is set at the end, from the
  // part's length and not from the codes.
  int32_t position = r.readBitCount;
  for (int region = 0; region < 3; ++region) {
    const int end = region == 0 ? (region1 < bigEnd ? region1 : bigEnd)
                    : region == 1 ? (region2 < bigEnd ? region2 : bigEnd)
                                  : bigEnd;
    const SHuffmanTree& h = t.huffman[g.tableSelect[region]];
    // Such a table stands for zeros and takes no bits, so the position stays where it is.
    if (h.treeLength == 0) {
      for (; i < end; ++i) values[i] = 0;
      continue;
    }
    for (; i < end; i += 2) {
      // A pair takes at most 19 code bits, 2 x 13 linbits and 2 sign bits:
      // one look at 57 bits holds it all.
      uint64_t bits = reservoirPeek(r, position);
      int used;
      const int leaf = walkTree(h, bits, used);
      bits <<= used;
      int x = leaf >> 4;
      int y = leaf & 15;
      // 15 is an escape: the next linbits bits are added to it, so 0110 with 4 linbits makes 21.
      // The stream order is x's extra bits, x's sign, y's extra bits, y's sign, and must be kept.
      if (h.linbits && x == 15) {
        x += int(bits >> (64 - h.linbits));
        bits <<= h.linbits;
        used += h.linbits;
      }
      if (x) {
        // A sign bit is present only for a non-zero value, and 1 means negative.
        if (bits >> 63) x = -x;
        bits <<= 1;
        ++used;
      }
      if (h.linbits && y == 15) {
        y += int(bits >> (64 - h.linbits));
        bits <<= h.linbits;
        used += h.linbits;
      }
      if (y) {
        if (bits >> 63) y = -y;
        ++used;
      }
      position += used;
      checkReservoir(r, position);
      values[i] = x;
      values[i + 1] = y;
    }
  }
  if (i > bigEnd) i = bigEnd;

  // count1: quadruples while bits of the granule's part are left.
  const int32_t end = part2Start + g.part23Length;
  const SHuffmanTree& quad = t.huffman[32 + g.count1TableSelect];
  while (position < end && i < kLines) {
    uint64_t bits = reservoirPeek(r, position);
    int used;
    const int leaf = walkTree(quad, bits, used);
    bits <<= used;
    // The four lowest bits of the leaf say which of the lines are non-zero, the first line in the
    // highest bit. Their signs follow in the same order.
    int q[4] = {(leaf >> 3) & 1, (leaf >> 2) & 1, (leaf >> 1) & 1, leaf & 1};
    for (int j = 0; j < 4; ++j) {
      if (q[j]) {
        if (bits >> 63) q[j] = -1;
        bits <<= 1;
        ++used;
      }
    }
    position += used;
    checkReservoir(r, position);
    for (int j = 0; j < 4; ++j)
      if (i + j < kLines) values[i + j] = q[j];
    i += 4;
  }
  // Past the part's end: back to its end, the last quadruple dropped.
  if (position > end) {
    i -= 4;
    if (i < 0) i = 0;
  }
  // Stuffing bits after the values are skipped.
  position = end;
  checkReservoir(r, position);
  // The next channel's scale factors start exactly here, however many bits the codes took, so one
  // damaged part does not shift those after it.
  r.readBitCount = position;
  if (i > kLines) i = kLines;
  for (int j = i; j < kLines; ++j) values[j] = 0;
  return i;
}

// ---------------------------------------------------------------- dequantisation

inline double gainOf(int exponent, const double* quarter) {
  // The table covers exponents 0 to -199, where -8 gives entry 8, a gain of 1/4. Louder and much
  // quieter bands are computed.
  if (exponent <= 0 && exponent >= -199) return quarter[-exponent];
  return std::pow(2.0, exponent / 4.0);
}

inline float dequantise(int value, double gain, const double* fourThirds) {
  const int magnitude = value < 0 ? -value : value;
  // Small magnitudes come from the table and rare large ones are computed. A value of -8 has the
  // power 16, so with a gain of 1/4 it becomes -4.
  const double power = magnitude < 200 ? fourThirds[magnitude] : std::pow(double(magnitude), 4.0 / 3.0);
  const double x = power * gain;
  return float(value < 0 ? -x : x);
}

void dequantiseRange(const int32_t* values, float* xr, int start, int end, double gain, const double* fourThirds) {
  for (int i = start; i < end; ++i) xr[i] = values[i] ? dequantise(values[i], gain, fourThirds) : 0.0f;
}

void dequantiseGranule(const SGranuleInfo& g, const SScaleFactors& sf, const SScaleFactorBands& bands,
                       int32_t preflag, const int32_t* values, int count, float* xr) {
  const double* fourThirds = powerFourThirds();
  const double* quarter = powerQuarter();
  // In quarter powers of two, a scale factor step is 2 or 4, which divides the band by the square
  // root of 2 or by 2.
  const int shift = 2 * (1 + g.scalefacScale);
  const int base = g.globalGain - 210;
  for (int i = 0; i < kLines; ++i) xr[i] = 0.0f;
  const bool shortBlocks = g.windowSwitching && g.blockType == 2;
  // In a mixed block the lowest 36 lines, two subbands, are long; in a plain short granule no line
  // is.
  int longEnd = shortBlocks ? (g.mixedBlock ? 36 : 0) : kLines;
  // Bands that start at or after count are left alone, since their lines were set to 0 above.
  for (int sfb = 0; sfb < 22 && bands.longBands[sfb] < longEnd && bands.longBands[sfb] < count; ++sfb) {
    const int start = bands.longBands[sfb];
    int end = bands.longBands[sfb + 1];
    if (end > count) end = count;
    const int exponent = base - shift * (sf.longBand[sfb] + preflag * kPretab[sfb]);
    dequantiseRange(values, xr, start, end, gainOf(exponent, quarter), fourThirds);
  }
  if (!shortBlocks) return;
  for (int sfb = g.mixedBlock ? 3 : 0; sfb < 13; ++sfb) {
    const int width = bands.shortBands[sfb + 1] - bands.shortBands[sfb];
    for (int w = 0; w < 3; ++w) {
      const int start = 3 * bands.shortBands[sfb] + w * width;
      // Starts only rise from here on, so no later window or band can hold a non-zero line either.
      if (start >= count) return;
      int end = start + width;
      if (end > count) end = count;
      const int exponent = base - 8 * g.subblockGain[w] - shift * sf.shortBand[w][sfb];
      dequantiseRange(values, xr, start, end, gainOf(exponent, quarter), fourThirds);
    }
  }
}

// ---------------------------------------------------------------- stereo

struct SStereoContext {
  bool mpeg1;
  bool intensity;
  bool midSide;
  int32_t intensityScale;  // MPEG-2: the right channel's scalefac_compress & 1
};

// The intensity factor index of a band: its position, or -1 where the band
// is not intensity coded (the illegal position).
inline int intensityIndex(const SStereoContext& c, int32_t position, int32_t maximum) {
  // In MPEG-1 position 7 marks a band without intensity coding; in MPEG-2 the mark depends on the
  // width of the band's field.
  if (c.mpeg1) return position == 7 ? -1 : position;
  return position == maximum ? -1 : position;
}

int lastNonZero(const float* xr, int start, int end) {
  for (int i = end - 1; i >= start; --i)
    if (xr[i] != 0.0f) return i;
  // Callers add one to a band or compare line numbers with this, so -1 makes an empty right
  // channel start intensity coding at its lowest band.
  return -1;
}

// Sets the intensity index of every line of the right channel that is
// intensity coded (the others stay -1).
void intensityPositions(const SStereoContext& c, const SGranuleInfo& g, const SScaleFactors& right,
                        const SScaleFactorBands& bands, const float* xrRight, int* index) {
  const int* l = bands.longBands;
  const int* s = bands.shortBands;
  if (g.windowSwitching && g.blockType == 2) {
    const int firstShort = g.mixedBlock ? 3 : 0;
    int highest = 0;  // the lowest band of intensity over the windows
    // Each window is searched on its own, because the right channel may end at a different band in
    // each.
    for (int w = 0; w < 3; ++w) {
      int top = firstShort - 1;  // highest band of this window with a non-zero line
      for (int sfb = 12; sfb >= firstShort; --sfb) {
        const int width = s[sfb + 1] - s[sfb];
        const int start = 3 * s[sfb] + w * width;
        if (lastNonZero(xrRight, start, start + width) >= 0) {
          top = sfb;
          break;
        }
      }
      const int from = top + 1;
      if (from > highest) highest = from;
      for (int sfb = from; sfb < 12; ++sfb) {
        const int width = s[sfb + 1] - s[sfb];
        const int start = 3 * s[sfb] + w * width;
        const int v = intensityIndex(c, right.shortBand[w][sfb], right.shortMax[w][sfb]);
        for (int i = start; i < start + width; ++i) index[i] = v;
      }
      // The last band has no scale factor: it takes the one below it.
      const int width11 = s[12] - s[11];
      const int width12 = s[13] - s[12];
      // When band 11 is not intensity coded its index is still -1, and so band 12 stays uncoded as
      // well.
      const int v = index[3 * s[11] + w * width11];
      const int start = 3 * s[12] + w * width12;
      for (int i = start; i < start + width12; ++i) index[i] = v;
    }
    // The long bands take part only if the right channel is empty from short band 3 up in all
    // three windows: then top is 2 and from is 3 for each.
    if (g.mixedBlock && highest <= 3) {
      const int longBands = l[8] == 36 ? 8 : 6;
      const int last = lastNonZero(xrRight, 0, 36);
      int sfb = 0;
      while (l[sfb] <= last) ++sfb;
      for (; sfb < longBands; ++sfb) {
        const int v = intensityIndex(c, right.longBand[sfb], right.longMax[sfb]);
        for (int i = l[sfb]; i < l[sfb + 1]; ++i) index[i] = v;
      }
    }
    return;
  }
  const int last = lastNonZero(xrRight, 0, kLines);
  // Intensity coding starts at the band above the right channel's last
  // non-zero line (at band 0 when it has none).
  int sfb = 0;
  while (sfb < 22 && l[sfb] <= last) ++sfb;
  for (int band = sfb; band < 21; ++band) {
    const int v = intensityIndex(c, right.longBand[band], right.longMax[band]);
    for (int i = l[band]; i < l[band + 1]; ++i) index[i] = v;
  }
  // The last band takes the position of the one below it.
  const int v = index[l[20]];
  // If the right channel has non-zero lines in the last band, sfb is 22 and the loop starts at the
  // end, so nothing is marked.
  for (int i = l[21] > l[sfb] ? l[21] : l[sfb]; i < kLines; ++i) index[i] = v;
}

void stereoProcess(const SStereoContext& c, const SGranuleInfo& g, const SScaleFactors& right,
                   const SScaleFactorBands& bands, float* left, float* rightXr, int count, const STables& t) {
  int index[kLines];
  // -1 must be in place first: intensityPositions writes only the bands it covers and also reads
  // entries back for the last band.
  for (int i = 0; i < kLines; ++i) index[i] = -1;
  if (c.intensity) intensityPositions(c, g, right, bands, rightXr, index);
  const float root = 0.70710678118654752f;
  for (int i = 0; i < kLines; ++i) {
    const int k = index[i];
    if (k >= 0) {
      if (!c.intensity) fault("Error in streo processing.");
      const float* factors = c.mpeg1 ? t.intensity1[k] : t.intensity2[c.intensityScale][k];
      // The left channel alone carries an intensity band. Its value is saved because it is
      // overwritten before the right one is formed from it.
      const float x = left[i];
      left[i] = x * factors[0];
      rightXr[i] = x * factors[1];
    } else if (c.midSide && i < count) {
      const float a = left[i];
      const float b = rightXr[i];
      // Middle and side become left and right, scaled by 1 / sqrt(2): a middle of 1 with a side of
      // 0 gives 0.707 in both channels.
      left[i] = (a + b) * root;
      rightXr[i] = (a - b) * root;
    }
  }
}

// ---------------------------------------------------------------- reorder, alias reduction

void reorderShort(const SGranuleInfo& g, const SScaleFactorBands& bands, float* xr) {
  float copy[kLines];
  // Lines move within their band in both directions, so the values are read from a copy.
  std::memcpy(copy, xr, sizeof copy);
  const int* s = bands.shortBands;
  for (int sfb = g.mixedBlock ? 3 : 0; sfb < 13; ++sfb) {
    const int width = s[sfb + 1] - s[sfb];
    const int start = 3 * s[sfb];
    for (int w = 0; w < 3; ++w)
      for (int f = 0; f < width; ++f) xr[start + w + 3 * f] = copy[start + w * width + f];
  }
}

void aliasReduce(const STables& t, float* xr, int boundaries) {
  for (int sb = 0; sb < boundaries; ++sb) {
    float* upper = xr + 18 * sb;
    float* lower = xr + 18 * (sb + 1);
    for (int i = 0; i < 8; ++i) {
      // Lines are paired as mirror images about the boundary: 17 with 18, 16 with 19, down to 10
      // with 25. Both are read before either is written.
      const float bu = upper[17 - i];
      const float bd = lower[i];
      upper[17 - i] = bu * t.aliasCs[i] - bd * t.aliasCa[i];
      lower[i] = bd * t.aliasCs[i] + bu * t.aliasCa[i];
    }
  }
}

// ---------------------------------------------------------------- IMDCT

inline float4 loadA(const float* p) { return *reinterpret_cast<const float4*>(p); }

// The IMDCT of one subband's 18 values into 36, windowed. Of the 36 outputs
// 9-17 are 8-0 negated and 27-35 are 26-18 repeated.
void imdctLong(const STables& t, int blockType, const float* in, float* out) {
  // Five sums held apart so that they stay in registers.
  float4 a0 = splat4(0.0f), a1 = a0, a2 = a0, a3 = a0, a4 = a0;
  // Each input adds its multiple of one table row, so the 18 distinct outputs, padded to 20, build
  // up in five vectors.
  for (int m = 0; m < 18; ++m) {
    const float4 v = splat4(in[m]);
    const float* row = t.imdctLong[m];
    a0 += v * loadA(row);
    a1 += v * loadA(row + 4);
    a2 += v * loadA(row + 8);
    a3 += v * loadA(row + 12);
    a4 += v * loadA(row + 16);
  }
  alignas(16) float y[20];
  store4(y, a0);
  store4(y + 4, a1);
  store4(y + 8, a2);
  store4(y + 12, a3);
  store4(y + 16, a4);
  const float* w = t.imdctWindow[blockType];
  for (int p = 0; p < 9; ++p) {
    // y holds outputs 0-8 and then 18-26. The mirrored outputs share a y value but have their own
    // window factor, so the window cannot be folded into the table.
    out[p] = y[p] * w[p];
    out[17 - p] = -y[p] * w[17 - p];
    out[18 + p] = y[9 + p] * w[18 + p];
    out[35 - p] = y[9 + p] * w[35 - p];
  }
}

void imdctShort(const STables& t, const float* in, float* out) {
  for (int p = 0; p < 36; ++p) out[p] = 0.0f;
  for (int w = 0; w < 3; ++w) {
    float tmp[12] = {};
    for (int m = 0; m < 6; ++m) {
      const float v = in[w + 3 * m];
      if (v == 0.0f) continue;
      for (int p = 0; p < 12; ++p) tmp[p] += v * t.imdctShort[m][p];
    }
    // The 12-value windows start at outputs 6, 12 and 18 and overlap by half, hence the addition.
    // Outputs 0-5 and 30-35 stay 0.
    for (int p = 0; p < 12; ++p) out[6 * w + p + 6] += tmp[p];
  }
}

// ---------------------------------------------------------------- Layer III frame

struct SChannelWork {
  alignas(16) float xr[kLines];
  int32_t values[kLines];
  int count;  // lines that may be non-zero
};

}  // namespace

namespace {

// The fields of a header from its 20 bits after the sync word, and what
// follows from them for a header the decoder takes.
void readHeaderFields(uint32_t bits, SFrameHeader& h) {
  auto field = [&bits](int shift, uint32_t mask) { return int32_t((bits >> shift) & mask); };
  h.version = field(19, 1);
  // The code runs backwards: 3 is Layer I, 1 is Layer III, and 0, the reserved one, becomes 4,
  // which refusalOf tests for.
  h.layer = 4 - field(17, 3);
  h.protection = field(16, 1);
  h.bitrateIndex = field(12, 15);
  h.samplingIndex = field(10, 3);
  h.padding = field(9, 1);
  h.privateBit = field(8, 1);
  h.mode = field(6, 3);
  h.modeExtension = field(4, 3);
  h.copyright = field(3, 1);
  h.original = field(2, 1);
  h.emphasis = field(0, 3);
  h.channels = h.mode == 3 ? 1 : 2;
  h.granules = h.version == 1 ? 2 : 1;
}

// Why the decoder cannot take a frame of this header, null when it can.
const char* refusalOf(const SFrameHeader& h) {
  if (h.layer == 4) return "MPEG audio frame of the reserved layer - can't decode!";
  if (h.layer == 2) return "MPEG Layer 2 - pick_table - can't load tables!";
  if (h.samplingIndex == 3) return "MPEG audio frame of the reserved sampling frequency - can't decode!";
  if (h.bitrateIndex == 0) return "MPEG audio frame of free-format bitrate - can't decode!";
  if (h.bitrateIndex == 15) return "MPEG audio frame of the forbidden bitrate index 15 - can't decode!";
  return nullptr;
}

// The sampling frequency and bitrate of a header the decoder takes.
void setRates(SFrameHeader& h) {
  // Call this only after refusalOf has accepted the header: layer 4 would index outside the
  // bitrate table, and the reserved sampling index gives a frequency of 0, by which frameBits
  // divides.
  h.frequency = kSamplingFrequency[h.version][h.samplingIndex];
  h.bitrate = kBitrate[h.version][h.layer - 1][h.bitrateIndex];
}

// The length in bits of a frame the decoder takes, from its sync word.
int64_t frameBits(const SFrameHeader& h) {
  const int samples = h.layer == 1 ? 384 : (h.version == 1 ? 1152 : 576);
  const int slotBits = h.layer == 1 ? 32 : 8;
  // The division rounds down to whole slots: MPEG-1 Layer III at 128 kilobits and 44100 hertz
  // takes 417 bytes, or 418 with padding.
  const int64_t slots = int64_t(samples) * h.bitrate * 1000 / (int64_t(h.frequency) * slotBits) + h.padding;
  return slots * slotBits;
}

// Whether the data after the read position holds a whole frame that the
// decoder takes: a sync word on a byte boundary, a header it takes and the
// frame's end within the data. The input is read ahead and put back.
bool wholeFrameFollows(SMP3BitStream& s) {
  std::vector<uint8_t> rest(s.buffer + s.bytePosition, s.buffer + s.bufferEnd);
  if (s.file && s.bytesLeft > 0) {
    const long at = std::ftell(s.file);
    uint8_t chunk[16384];
    for (int32_t left = s.bytesLeft; left > 0;) {
      const size_t got = std::fread(chunk, 1, std::min(size_t(left), sizeof chunk), s.file);
      if (got == 0) break;
      rest.insert(rest.end(), chunk, chunk + got);
      left -= int32_t(got);
    }
    // Answering true makes the caller report the refused header instead of ending the stream
    // quietly.
    if (at < 0 || std::fseek(s.file, at, SEEK_SET) != 0) return true;  // cannot put it back: take no chance
  }
  for (size_t p = 0; p + 4 <= rest.size(); ++p) {
    if (rest[p] != 0xFF || (rest[p + 1] & 0xF0) != 0xF0) continue;
    SFrameHeader h;
    // Builds the same 20 bits that readFrameHeader reads after the sync word: the low half of the
    // second byte and the two bytes after it.
    readHeaderFields(uint32_t(rest[p + 1] & 0x0F) << 16 | uint32_t(rest[p + 2]) << 8 | rest[p + 3], h);
    if (refusalOf(h)) continue;
    setRates(h);
    // A header alone may be chance bytes, so its frame must also fit into the remaining data
    // before it counts.
    if (int64_t(p) * 8 + frameBits(h) <= int64_t(rest.size()) * 8) return true;
  }
  return false;
}

}  // namespace

bool readFrameHeader(CMP3Decoder& decoder, SFrameHeader& h) {
  SMP3BitStream& s = decoder.bitStream;
  if (s.endOfStream) return false;
  if (s.bitPosition != 0) getBits(s, 8 - s.bitPosition);
  // The search slides a 12-bit window on by a byte at a time, so a sync word is found only on a
  // byte boundary. Bytes 00 FF FB give 00F first, then FFF.
  uint32_t word = getBits(s, 12);
  while (word != 0xFFF && !s.endOfStream) word = ((word << 8) | getBits(s, 8)) & 0xFFF;
  if (s.endOfStream) return false;
  h.syncEnd = s.bitsRead;

  readHeaderFields(getBits(s, 20), h);
  if (s.endOfStream) return false;
  if (const char* refusal = refusalOf(h)) {
    // After the last whole frame such a header is the bytes of a tag or
    // other trailing data: the stream ends there, as a cut file does.
    if (s.framesRead > 0 && !wholeFrameFollows(s)) {
      s.endOfStream = 1;
      return false;
    }
    fault("%s", refusal);
  }

  h.jsBound = 32;
  if (h.mode == 1) {
    static const int32_t kJsBound[3][4] = {{4, 8, 12, 16}, {4, 8, 12, 16}, {0, 4, 8, 16}};
    if (h.layer < 1 || h.layer > 3 || h.modeExtension < 0 || h.modeExtension > 3)
      fault("js_bound bad layer/modext (%d/%d)", h.layer, h.modeExtension);
    h.jsBound = kJsBound[h.layer - 1][h.modeExtension];
  }
  setRates(h);
  return true;
}

}  // namespace mp3

int CMP3Decoder::decodeFrame(int16_t* output) {
  using namespace mp3;
  SMP3BitStream& s = bitStream;
  if (s.endOfStream || !s.buffer) return 0;
  SFrameHeader h;
  if (!readFrameHeader(*this, h)) return 0;
  if (!h.protection) getBits(s, 16);  // the check word is not verified
  const int frames = h.granules * 576;

  // syncEnd lies after the 12-bit sync word, while the frame's length counts from its first bit.
  const int64_t frameEnd = h.syncEnd - 12 + frameBits(h);

  if (h.layer == 1) {
    // Layer I: read through, played as silence.
    skipBits(s, frameEnd - s.bitsRead);
    if (s.endOfStream) return 0;
    if (output) std::memset(output, 0, size_t(frames) * size_t(channels) * sizeof(int16_t));
    s.framesRead += frames;
    return frames;
  }

  const bool mpeg1 = h.version == 1;
  SSideInfo side;
  readSideInfo(s, h, side);
  if (s.endOfStream) return 0;

  // The main data of this frame goes to the reservoir.
  const int sideBytes = mpeg1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
  int32_t mainSlots = int32_t(int64_t(144) * h.bitrate * 1000 / h.frequency);
  if (!mpeg1) mainSlots /= 2;
  // The header takes 4 bytes, 6 with the check word. For the 417-byte frame in stereo, without a
  // check word, 417 - 32 - 4 = 381 bytes of main data remain.
  mainSlots += h.padding - sideBytes - (h.protection ? 4 : 6);
  if (mainSlots < 0) mainSlots = 0;
  uint8_t bytes[2048];
  for (int32_t left = mainSlots; left > 0;) {
    const int32_t n = left < int32_t(sizeof bytes) ? left : int32_t(sizeof bytes);
    readBytes(s, bytes, n);
    reservoirAppend(reservoir, bytes, n, 8);
    left -= n;
  }
  if (s.endOfStream) return 0;

  SMP3Reservoir& r = reservoir;
  int32_t mainDataEnd = r.readBitCount / 8;
  // Main data starts on a byte boundary, so a reader that stopped inside a byte moves to the next
  // one.
  if (r.readBitCount % 8) {
    r.readBitCount += 8 - r.readBitCount % 8;
    ++mainDataEnd;
  }
  // Bytes between the reader and this frame's start are unused and skipped. With the reader at
  // byte 901, frameStart 1000 and mainDataBegin 60, 39 are dropped and reading begins at 940.
  // After a frame that was only parsed, this also skips the data it left unread.
  const int32_t discard = frameStart - mainDataEnd - side.mainDataBegin;
  // All three counters move back by one ring size together, so differences and slots stay the same
  // and the counts stay small.
  if (mainDataEnd > kMP3ReservoirSize) {
    frameStart -= kMP3ReservoirSize;
    r.readBitCount -= kMP3ReservoirSize * 8;
    r.writeCount -= kMP3ReservoirSize;
  }
  frameStart += mainSlots;
  // The frame needs bytes from before the reader. After a reset nothing earlier is held, so the
  // first frame must have a mainDataBegin of 0.
  if (discard < 0) fault("Not enough main data to decode frame %d.", -1);
  r.readBitCount += discard * 8;
  checkReservoir(r, r.readBitCount);

  if (output) {
    const STables& t = tables();
    const SScaleFactorBands& bands = kScaleFactorBands[h.version * 3 + h.samplingIndex];
    const bool joint = h.mode == 1 && h.channels == 2;
    SStereoContext stereo;
    stereo.mpeg1 = mpeg1;
    stereo.intensity = joint && (h.modeExtension & 1);
    stereo.midSide = joint && (h.modeExtension & 2);
    stereo.intensityScale = 0;
    // The stream's channel count comes from its first header and a later frame may differ. A
    // stereo frame in a mono stream plays its left channel, but both are still decoded, as they
    // share the reservoir and may be joint.
    const int outChannels = h.channels < channels ? h.channels : channels;
    SScaleFactors factors[2];
    SChannelWork work[2];
    alignas(16) float timeSamples[18][32];
    alignas(16) float raw[36];

    for (int gr = 0; gr < h.granules; ++gr) {
      for (int ch = 0; ch < h.channels; ++ch) {
        const SGranuleInfo& g = side.granule[gr][ch];
        // Taken before the scale factors are read, because part23Length counts their bits too.
        const int32_t part2Start = r.readBitCount;
        int32_t preflag = g.preflag;
        if (mpeg1) {
          readScaleFactorsMpeg1(r, g, side.scfsi[ch], gr, factors[ch]);
        } else {
          const bool intensityChannel = stereo.intensity && ch == 1;
          readScaleFactorsLsf(r, g, intensityChannel, scaleFactorArea, preflag, factors[ch]);
          if (intensityChannel) stereo.intensityScale = g.scalefacCompress & 1;
        }
        work[ch].count = huffmanDecode(r, t, g, bands, part2Start, work[ch].values);
        dequantiseGranule(g, factors[ch], bands, preflag, work[ch].values, work[ch].count, work[ch].xr);
      }

      if (joint && (stereo.intensity || stereo.midSide)) {
        // Both channels must be covered as far as either reaches, since the stereo step can spread
        // a value from one to the other.
        const int count = work[0].count > work[1].count ? work[0].count : work[1].count;
        stereoProcess(stereo, side.granule[gr][1], factors[1], bands, work[0].xr, work[1].xr, count, t);
        // Intensity coding fills the right channel up to the left one's end.
        work[0].count = work[1].count = count;
      }

      for (int ch = 0; ch < outChannels; ++ch) {
        const SGranuleInfo& g = side.granule[gr][ch];
        float* xr = work[ch].xr;
        const bool shortBlocks = g.windowSwitching && g.blockType == 2;
        // Rounds up to whole subbands of 18 lines: 100 lines need 6.
        int subbands = (work[ch].count + 17) / 18;
        if (shortBlocks) {
          reorderShort(g, bands, xr);
          // Reordering moves values within a band: the whole last band may be set.
          subbands = 0;
          for (int i = kLines - 1; i >= 0; --i)
            if (xr[i] != 0.0f) {
              subbands = i / 18 + 1;
              break;
            }
        }
        if (!shortBlocks || g.mixedBlock) {
          // In a mixed block only the boundary between the two long subbands is treated. In a long
          // block the one above the last used subband is included.
          const int boundaries = shortBlocks ? 1 : (subbands < 31 ? subbands : 31);
          aliasReduce(t, xr, boundaries);
          // Alias reduction spills into the subband above, so it must be transformed too: 6 used
          // subbands become 7.
          if (subbands > 0 && boundaries >= subbands) subbands = boundaries + 1;
          if (subbands > 32) subbands = 32;
        }

        float (*previous)[18] = overlap[ch];
        const int previousSubbands = overlapSubbands[ch];
        for (int sb = 0; sb < 32; ++sb) {
          if (sb < subbands) {
            // The two lowest subbands of a mixed block are long blocks with the normal window,
            // whatever the block type of the rest.
            const int type = (g.windowSwitching && g.mixedBlock && sb < 2) ? 0 : (g.windowSwitching ? g.blockType : 0);
            if (type == 2)
              imdctShort(t, xr + 18 * sb, raw);
            else
              imdctLong(t, type, xr + 18 * sb, raw);
            for (int ss = 0; ss < 18; ++ss) {
              // The first half of the transform is added to the tail kept from the previous
              // granule, and the second half becomes the tail for the next one.
              timeSamples[ss][sb] = raw[ss] + previous[sb][ss];
              previous[sb][ss] = raw[ss + 18];
            }
          } else if (sb < previousSubbands) {
            for (int ss = 0; ss < 18; ++ss) {
              // With no new values the transform would be all zeros, so the old tail is played out
              // once and cleared.
              timeSamples[ss][sb] = previous[sb][ss];
              previous[sb][ss] = 0.0f;
            }
          } else {
            for (int ss = 0; ss < 18; ++ss) timeSamples[ss][sb] = 0.0f;
          }
        }
        // Subbands from here up have an empty tail, which lets the next granule fill them with
        // zeros directly.
        overlapSubbands[ch] = subbands;
        // Frequency inversion: odd time slots of odd subbands change sign.
        for (int ss = 1; ss < 18; ss += 2)
          for (int sb = 1; sb < 32; sb += 2) timeSamples[ss][sb] = -timeSamples[ss][sb];

        // In a two-channel stream the second granule starts at sample 1152, and the right channel
        // one sample after the left.
        int16_t* out = output + size_t(gr) * 576 * size_t(channels) + ch;
        for (int ss = 0; ss < 18; ++ss)
          synthesize(timeSamples[ss], history[ch], ringOffset[ch], out + ss * 32 * channels, channels);
      }
      // A single-channel frame in a two-channel stream plays on both.
      if (outChannels < channels) {
        int16_t* out = output + size_t(gr) * 576 * size_t(channels);
        for (int i = 0; i < 576; ++i) out[2 * i + 1] = out[2 * i];
      }
    }
  }

  // Skip the rest of the frame.
  skipBits(s, frameEnd - s.bitsRead);
  // A count above 0 is what lets readFrameHeader take a later refused header for trailing data.
  s.framesRead += frames;
  return frames;
}
