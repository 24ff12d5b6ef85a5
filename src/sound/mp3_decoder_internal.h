// Inside the MP3 decoder: the standard's tables, the shared decoding tables
// built once, and the steps of frame decoding that the tests reach one by one.
#pragma once

#include <cstdint>

#include "sound/mp3_decoder.h"

namespace mp3 {

// ---------------------------------------------------------------- faults

// Formats the message, adds "  File: " and the current file name, and stops
// (through the fault hook when one is installed).
[[noreturn]] void fault(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same without the file name (the caller's text names it already).
[[noreturn]] void faultText(const char* text);

// ---------------------------------------------------------------- input stream

// Clears the read state and restores the budget (the stream itself is not moved).
void clearReadState(SMP3BitStream& stream);
// Reads count bits (at most 32), most significant first; past the end of the
// data the bits are 0 and the end-of-stream flag is set.
uint32_t getBits(SMP3BitStream& stream, int count);
// Reads and drops count bits.
void skipBits(SMP3BitStream& stream, int64_t count);
// Reads count bytes (zeros past the end, which sets the end-of-stream flag).
void readBytes(SMP3BitStream& stream, uint8_t* out, int32_t count);

// ---------------------------------------------------------------- frames

// A frame header and what follows from it.
struct SFrameHeader {
  int32_t version = 0;  // 1 MPEG-1, 0 MPEG-2 lower sampling frequencies
  int32_t layer = 0;    // 1 or 3 (the others are refused)
  int32_t protection = 0;  // 0: a 16-bit check word follows the header
  int32_t bitrateIndex = 0;
  int32_t samplingIndex = 0;
  int32_t padding = 0;
  int32_t privateBit = 0;
  int32_t mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int32_t modeExtension = 0;
  int32_t copyright = 0;
  int32_t original = 0;
  int32_t emphasis = 0;
  int32_t channels = 0;
  int32_t jsBound = 32;
  int32_t granules = 0;
  int32_t frequency = 0;  // hertz
  int32_t bitrate = 0;    // kilobits per second
  int64_t syncEnd = 0;    // input bit count just after the sync word
};

// Finds the next sync word and reads the header after it, with its checks
// (the refused layers, sampling frequency and bitrates stop the program).
// False at the end of the stream.
bool readFrameHeader(CMP3Decoder& decoder, SFrameHeader& header);

// ---------------------------------------------------------------- standard tables

// One code word of a Huffman code table and its length in bits.
struct SHuffmanCode {
  uint32_t code;
  uint32_t length;
};
extern const SHuffmanCode kHuffmanCodes1[], kHuffmanCodes2[], kHuffmanCodes3[], kHuffmanCodes5[],
    kHuffmanCodes6[], kHuffmanCodes7[], kHuffmanCodes8[], kHuffmanCodes9[], kHuffmanCodes10[],
    kHuffmanCodes11[], kHuffmanCodes12[], kHuffmanCodes13[], kHuffmanCodes15[], kHuffmanCodes16[],
    kHuffmanCodes24[], kHuffmanCodes32[], kHuffmanCodes33[];

// Sampling frequencies in hertz by version (0 MPEG-2, 1 MPEG-1) and index; index 3 is 0.
extern const int32_t kSamplingFrequency[2][4];
// Bitrates in kilobits per second by version, layer - 1 and index (0 free format, 15 forbidden).
extern const int32_t kBitrate[2][3][16];

// Layer III scale factor band boundaries (lines; short bands per window).
struct SScaleFactorBands {
  int32_t longBands[23];
  int32_t shortBands[14];
};
// By version * 3 + sampling frequency index: MPEG-2 22.05, 24, 16 kHz; MPEG-1 44.1, 48, 32 kHz.
extern const SScaleFactorBands kScaleFactorBands[6];
extern const int32_t kPretab[22];
// MPEG-2 scale factor partitions: [block number][block type number][partition].
extern const int32_t kLsfPartitions[6][3][4];

// ---------------------------------------------------------------- shared tables

constexpr int kHuffmanTables = 34;
constexpr int kMaxTreePairs = 1024;

// A Huffman decoding tree: node pairs; a value >= 0 is the index of the
// pair to go on with, a negative value -1 - v is a leaf holding v (x * 16 + y,
// or the count1 table's vwxy).
// The first 8 bits of a code looked up at once: a leaf reached within them
// (its value and length), or the node to walk on from.
struct SHuffmanLookup {
  int16_t value;   // the leaf's value, or the node pair after 8 bits
  uint8_t length;  // bits the leaf took (0: not a leaf)
  uint8_t unused;
};

struct SHuffmanTree {
  int32_t xlen = 0;
  int32_t ylen = 0;
  int32_t linbits = 0;
  uint32_t linmax = 0;  // 2 to the linbits, minus 1
  int32_t treeLength = 0;  // node pairs; 0 for the tables that decode to 0 without bits
  const int16_t (*nodes)[2] = nullptr;  // this table's tree or the one it refers to
  const SHuffmanLookup* lookup = nullptr;  // 256 entries over the same tree
};

struct STables {
  SHuffmanTree huffman[kHuffmanTables];
  int16_t treeStore[kHuffmanTables][kMaxTreePairs][2];
  SHuffmanLookup lookupStore[kHuffmanTables][256];
  // The polyphase synthesis matrix cos((16 + i)(2k + 1) pi / 64), rounded to
  // 10^-9: [k][r] for the 32 distinct rows r (rows 0-15 and 33-48); the other
  // rows are these negated or repeated.
  alignas(16) float synthesisMatrix[32][32];
  // The synthesis window D.
  alignas(16) float window[512];
  // IMDCT of long blocks: the 18 distinct outputs (0-8 and 18-26) of each
  // input m, padded to 20; the others are these negated or repeated.
  alignas(16) float imdctLong[18][20];
  // The long-block windows by block type.
  float imdctWindow[4][36];
  // IMDCT of one short window, window folded in: [input m][output p].
  alignas(16) float imdctShort[6][12];
  float aliasCs[8];
  float aliasCa[8];
  // MPEG-1 intensity stereo: the left and right factors by intensity position.
  float intensity1[16][2];
  // MPEG-2 intensity stereo: [intensity scale][position][left, right].
  float intensity2[2][32][2];
};

// The shared tables, built on first use.
const STables& tables();
// The two power tables, built on the first dequantisation: n^(4/3) and 2^(-n/4).
const double* powerFourThirds();
const double* powerQuarter();

// The synthesis matrix value of row i (0-63) for subband k, as the plain
// 64-row matrixing uses it.
float synthesisMatrixValue(int i, int k);

// ---------------------------------------------------------------- steps

// One run of the polyphase synthesis: 32 subband samples of one channel into
// 32 PCM samples written every stride samples.
void synthesize(const float* samples, float* history, int32_t& ringOffset, int16_t* out, int stride);

// The 16-bit sample of a synthesis sum: times 32768, rounded, clipped.
int16_t pcmSample(float sum);

}  // namespace mp3
