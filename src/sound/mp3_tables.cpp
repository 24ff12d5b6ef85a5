// The MPEG audio tables, and the decoding tables built from them once.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/mp3_decoder_internal.h"

namespace mp3 {

// Row 0 holds the MPEG-2 rates and row 1 the MPEG-1 rates, both in hertz. The last column is the
// reserved index of the frame header; its 0 has to be refused before anything divides by the rate.
const int32_t kSamplingFrequency[2][4] = {{22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// Kilobits per second, by MPEG-2 (0) or MPEG-1 (1), then layer minus one, then the header's
// four-bit index. Index 0 means free format and index 15 is forbidden; both read as 0, so a 0 here
// is not a usable rate.
const int32_t kBitrate[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};

// Each list holds band edges, so band b covers the lines from entry b up to, but not including,
// entry b + 1. Long lists end at 576, the lines of a granule, and short lists at 192, the lines of
// one of its three windows. The entries follow the order of kSamplingFrequency: row * 3 + column,
// so 48 kHz (row 1, column 1) is entry 4.
const SScaleFactorBands kScaleFactorBands[6] = {
    // MPEG-2 22.05 kHz
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
    // MPEG-2 24 kHz
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
    // MPEG-2 16 kHz
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    // MPEG-1 44.1 kHz
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
     {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
    // MPEG-1 48 kHz
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
     {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
    // MPEG-1 32 kHz
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
     {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}},
};

// Added to the scale factors of the long bands when a granule sets its preflag; only the upper
// bands gain from it.
const int32_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

// How many scale factors each of the four partitions holds, by table row and then by block kind:
// long, short, mixed. Each long list adds up to 21, each short one to 36 (12 bands in 3 windows)
// and each mixed one to 33 (6 long bands, then 9 short bands in 3 windows). An edit has to keep
// these sums.
const int32_t kLsfPartitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},       {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

namespace {

// The first half of the synthesis window (coefficients 0-256) in units of
// 2^-16, without the sign change of every other block of 64: the window is
// this curve mirrored about coefficient 256, negated in the blocks 64-127,
// 192-255, 320-383 and 448-511.
const int32_t kWindowCurve[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,
    -4,     -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,
    -16,    -17,    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,
    -53,    -58,    -63,    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,
    -132,   -139,   -147,   -154,   -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   -213,
    -218,   -222,   -225,   -227,   -228,   -228,   -227,   -224,   -221,   -215,   -208,   -200,   -189,
    -177,   -163,   -146,   -127,   -106,   -83,    -57,    -29,    2,      36,     72,     111,    153,
    197,    244,    294,    347,    401,    459,    519,    581,    645,    711,    779,    848,    919,
    991,    1064,   1137,   1210,   1283,   1356,   1428,   1498,   1567,   1634,   1698,   1759,   1817,
    1870,   1919,   1962,   2001,   2032,   2057,   2075,   2085,   2087,   2080,   2063,   2037,   2000,
    1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,    794,    605,    402,
    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,  -3004,  -3351,
    -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,  -7910,
    -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  -6574,  -5959,  -5288,
    -4561,  -3776,  -2935,  -2037,  -1082,  -70,    998,    2122,   3300,   4533,   5818,   7154,   8540,
    9975,   11455,  12980,  14548,  16155,  17799,  19478,  21189,  22929,  24694,  26482,  28289,  30112,
    31947,  33791,  35640,  37489,  39336,  41176,  43006,  44821,  46617,  48390,  50137,  51853,  53534,
    55178,  56778,  58333,  59838,  61289,  62684,  64019,  65290,  66494,  67629,  68692,  69679,  70590,
    71420,  72169,  72835,  73415,  73908,  74313,  74630,  74856,  74992,  75038,
};

// One Huffman table as the decoder table text describes it: number, tree
// length (0 when it decodes without bits or refers to another), x and y
// lengths, linbits, the table it refers to (-1 none) and its codes.
struct STableSource {
  // Has to equal the entry's index in kTableSources; buildHuffmanTables faults otherwise.
  uint32_t number;
  int32_t xlen;
  int32_t ylen;
  int32_t linbits;
  // Has to be lower than the entry's own index, because the table it names must already be built
  // when its pointers are taken.
  int32_t reference;
  const SHuffmanCode* codes;
};

// Tables 17-23 reuse the codes of 16, and 25-31 those of 24; within each group only linbits
// differs. Tables 32 and 33 have an xlen of 1, so x is 0 and the leaf value is simply y, 0-15.
const STableSource kTableSources[kHuffmanTables] = {
    {0, 0, 0, 0, -1, nullptr},
    {1, 2, 2, 0, -1, kHuffmanCodes1},
    {2, 3, 3, 0, -1, kHuffmanCodes2},
    {3, 3, 3, 0, -1, kHuffmanCodes3},
    {4, 0, 0, 0, -1, nullptr},
    {5, 4, 4, 0, -1, kHuffmanCodes5},
    {6, 4, 4, 0, -1, kHuffmanCodes6},
    {7, 6, 6, 0, -1, kHuffmanCodes7},
    {8, 6, 6, 0, -1, kHuffmanCodes8},
    {9, 6, 6, 0, -1, kHuffmanCodes9},
    {10, 8, 8, 0, -1, kHuffmanCodes10},
    {11, 8, 8, 0, -1, kHuffmanCodes11},
    {12, 8, 8, 0, -1, kHuffmanCodes12},
    {13, 16, 16, 0, -1, kHuffmanCodes13},
    {14, 0, 0, 0, -1, nullptr},
    {15, 16, 16, 0, -1, kHuffmanCodes15},
    {16, 16, 16, 1, -1, kHuffmanCodes16},
    {17, 16, 16, 2, 16, nullptr},
    {18, 16, 16, 3, 16, nullptr},
    {19, 16, 16, 4, 16, nullptr},
    {20, 16, 16, 6, 16, nullptr},
    {21, 16, 16, 8, 16, nullptr},
    {22, 16, 16, 10, 16, nullptr},
    {23, 16, 16, 13, 16, nullptr},
    {24, 16, 16, 4, -1, kHuffmanCodes24},
    {25, 16, 16, 5, 24, nullptr},
    {26, 16, 16, 6, 24, nullptr},
    {27, 16, 16, 7, 24, nullptr},
    {28, 16, 16, 8, 24, nullptr},
    {29, 16, 16, 9, 24, nullptr},
    {30, 16, 16, 11, 24, nullptr},
    {31, 16, 16, 13, 24, nullptr},
    {32, 1, 16, 0, -1, kHuffmanCodes32},
    {33, 1, 16, 0, -1, kHuffmanCodes33},
};

// Builds a decoding tree from a table's code words (x major, ylen values of
// y to an x) into nodes, leaves holding x * 16 + y; returns the
// number of node pairs used, or -1 when the codes need more than room pairs
// or do not form a prefix code.
int buildTree(const SHuffmanCode* codes, int ylen, int count, int16_t (*nodes)[2], int room) {
  // Pair 0 is the root. A positive slot is the index of the child pair and a negative one is a
  // leaf.
  int used = 1;
  nodes[0][0] = nodes[0][1] = 0;  // 0 in a child slot: not yet set (the root is never a child)
  for (int v = 0; v < count; ++v) {
    const uint32_t length = codes[v].length;
    // A length of 0 would place no leaf, and one above 32 would shift the 32-bit code too far.
    if (length == 0 || length > 32) return -1;
    int node = 0;
    // Walks the code from its most significant bit down, the order in which the bits arrive in the
    // stream. The last bit places the leaf; the earlier ones follow or create pairs.
    for (uint32_t bit = length; bit-- > 0;) {
      const int b = int((codes[v].code >> bit) & 1u);
      int16_t& slot = nodes[node][b];
      if (bit == 0) {
        // A slot in use here means that this code repeats another one or is the beginning of a
        // longer one.
        if (slot != 0) return -1;
        // Stored as -1 - value, so that even value 0 is negative and differs from an unset slot.
        // With ylen 3, v = 5 gives x = 1, y = 2, value 18 and the slot -19.
        slot = int16_t(-1 - ((v / ylen) * 16 + v % ylen));
      } else {
        // A leaf on the way down means that a shorter code is a prefix of this one.
        if (slot < 0) return -1;
        if (slot == 0) {
          // Checked before the new pair is cleared, so nothing is written past room pairs.
          if (used >= room) return -1;
          nodes[used][0] = nodes[used][1] = 0;
          slot = int16_t(used++);
        }
        node = slot;
      }
    }
  }
  // A complete code leaves no empty slot.
  for (int i = 0; i < used; ++i)
    if (nodes[i][0] == 0 || nodes[i][1] == 0) return -1;
  // A complete tree of n leaves has n - 1 pairs, so a table of 16 by 16 codes uses 255.
  return used;
}

// Makes a shortcut for the first eight bits of a code. An entry with a length gives the decoded
// value and the bits to consume; an entry of length 0 gives the pair from which the tree walk goes
// on after eight bits. The three-bit code 101 fills the 32 entries 160-191, all with length 3.
void buildLookup(const int16_t (*nodes)[2], SHuffmanLookup* lookup) {
  for (int index = 0; index < 256; ++index) {
    int node = 0;
    SHuffmanLookup& e = lookup[index];
    e = {0, 0, 0};
    for (int depth = 0; depth < 8; ++depth) {
      const int v = nodes[node][(index >> (7 - depth)) & 1];
      if (v < 0) {
        // Undoes the -1 - value form that buildTree gives its leaves.
        e.value = int16_t(-1 - v);
        e.length = uint8_t(depth + 1);
        break;
      }
      node = v;
    }
    if (e.length == 0) e.value = int16_t(node);
  }
}

// Goes through the tables in rising order, so that a reference finds the other table's pointers
// already set. A table with neither codes nor a reference gets its sizes only; its tree and lookup
// pointers are left as they were.
void buildHuffmanTables(STables& t) {
  int built = 0;
  for (int n = 0; n < kHuffmanTables; ++n) {
    const STableSource& source = kTableSources[n];
    // The number goes through its text form, as the table text is read.
    char text[16];
    std::snprintf(text, sizeof text, "%u", source.number);
    const uint32_t number = uint32_t(std::strtoul(text, nullptr, 10));
    if (number != uint32_t(n)) fault("wrong table number %u.", number);
    SHuffmanTree& tree = t.huffman[n];
    tree.xlen = source.xlen;
    tree.ylen = source.ylen;
    tree.linbits = source.linbits;
    // The largest value linbits extra bits can hold: 8191 for 13 bits, 0 for none.
    tree.linmax = (1u << source.linbits) - 1u;
    if (source.reference >= 0) {
      if (source.reference >= n) fault("huffman decodertable error at table %d.", n);
      const SHuffmanTree& other = t.huffman[source.reference];
      // Leaf values were laid out for the other table's x and y sizes, so the codes can be shared
      // only between tables of equal shape.
      if (other.xlen != tree.xlen || other.ylen != tree.ylen) fault("wrong table %u reference.", number);
      // The pointers are shared rather than the contents copied: tables 17-23 point into the
      // stores of table 16.
      tree.treeLength = other.treeLength;
      tree.nodes = other.nodes;
      tree.lookup = other.lookup;
    } else if (source.reference != -1) {
      fault("huffman decodertable error at table %d.", n);
    } else if (source.codes) {
      const int count = source.xlen * source.ylen;
      const int used = buildTree(source.codes, source.ylen, count, t.treeStore[n], kMaxTreePairs);
      if (used < 0) fault("MP3 Huffman tree overflow!");
      tree.treeLength = used;
      tree.nodes = t.treeStore[n];
      buildLookup(tree.nodes, t.lookupStore[n]);
      tree.lookup = t.lookupStore[n];
    }
    ++built;
  }
  if (built < kHuffmanTables) fault("decoder table read error.");
}

// Rounds to nine decimals, halves away from zero: 0.70710678118 becomes 0.707106781.
double roundToNano(double value) {
  const double scaled = value * 1e9;
  return (scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5)) * 1e-9;
}

const double kPi = 3.14159265358979323846;

// Fills the synthesis matrix cos((16 + i)(2k + 1)pi / 64) and the 512-tap window. Only 32 of the
// 64 values of i are stored; synthesisMatrixValue gets the others by symmetry and must change
// together with the row mapping here.
void buildSynthesisTables(STables& t) {
  for (int r = 0; r < 32; ++r) {
    // Stored columns 0-15 are rows 0-15, and columns 16-31 are rows 33-48. Row 16 is skipped
    // because its cosines are all zero.
    const int row = r < 16 ? r : r + 17;
    for (int k = 0; k < 32; ++k)
      t.synthesisMatrix[k][r] = float(roundToNano(std::cos((16 + row) * (2 * k + 1) * kPi / 64.0)));
  }
  for (int i = 0; i < 512; ++i) {
    // Mirrors the curve about its centre: i = 300 reads entry 212.
    const int32_t curve = i <= 256 ? kWindowCurve[i] : kWindowCurve[512 - i];
    // Bit 6 of i is set in every other block of 64. At i = 64 the curve's -213 becomes +213.
    const int32_t value = ((i >> 6) & 1) ? -curve : curve;
    t.window[i] = float(value) / 65536.0f;
  }
}

// Builds the four window shapes by block type (0 normal, 1 start, 2 short, 3 stop), the cosine
// tables of the long and short inverse transforms and the alias reduction factors.
void buildImdctTables(STables& t) {
  double window[4][36];
  for (int i = 0; i < 36; ++i) window[0][i] = std::sin(kPi / 36 * (i + 0.5));
  // The start window rises like the long one, stays at 1 for six samples, falls with the second
  // half of the short sine and ends in six zeros. This lets its tail overlap with the short blocks
  // that follow.
  for (int i = 0; i < 18; ++i) window[1][i] = std::sin(kPi / 36 * (i + 0.5));
  for (int i = 18; i < 24; ++i) window[1][i] = 1.0;
  for (int i = 24; i < 30; ++i) window[1][i] = std::sin(kPi / 12 * (i + 0.5 - 18));
  for (int i = 30; i < 36; ++i) window[1][i] = 0.0;
  // The stop window is the start window reversed in time, for the step from short blocks back to
  // long ones.
  for (int i = 0; i < 6; ++i) window[3][i] = 0.0;
  for (int i = 6; i < 12; ++i) window[3][i] = std::sin(kPi / 12 * (i + 0.5 - 6));
  for (int i = 12; i < 18; ++i) window[3][i] = 1.0;
  for (int i = 18; i < 36; ++i) window[3][i] = std::sin(kPi / 36 * (i + 0.5));
  // The short window is only 12 samples long; the other 24 places are cleared.
  for (int i = 0; i < 12; ++i) window[2][i] = std::sin(kPi / 12 * (i + 0.5));
  for (int i = 12; i < 36; ++i) window[2][i] = 0.0;

  for (int type = 0; type < 4; ++type)
    for (int p = 0; p < 36; ++p) t.imdctWindow[type][p] = float(window[type][p]);
  // Only 18 of the 36 output positions are stored, 0-8 and 18-26. The rest follow by symmetry:
  // position 17 - p is the negative of p in the first half, and 53 - p equals p in the second.
  // Columns 18 and 19 are zero padding.
  for (int m = 0; m < 18; ++m)
    for (int j = 0; j < 20; ++j) {
      const int p = j < 9 ? j : j + 9;
      // 144 steps of pi / 72 make a full turn, so the remainder keeps the cosine and makes its
      // argument small. For p = 26 and m = 17, 71 * 35 = 2485 becomes 37.
      t.imdctLong[m][j] = j < 18 ? float(std::cos(kPi / 72 * ((2 * p + 1 + 18) * (2 * m + 1) % 144))) : 0.0f;
    }
  // Here the short window is already multiplied in, while imdctLong holds bare cosines and takes
  // its window from imdctWindow.
  for (int m = 0; m < 6; ++m)
    for (int p = 0; p < 12; ++p)
      t.imdctShort[m][p] = float(window[2][p] * std::cos(kPi / 24 * (2 * p + 1 + 6) * (2 * m + 1)));

  static const double kAlias[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
  for (int i = 0; i < 8; ++i) {
    // Dividing by this root makes cs * cs + ca * ca equal 1, so each alias butterfly is a
    // rotation. For -0.6 the pair is about 0.8575 and -0.5145.
    const double root = std::sqrt(1.0 + kAlias[i] * kAlias[i]);
    t.aliasCs[i] = float(1.0 / root);
    t.aliasCa[i] = float(kAlias[i] / root);
  }
}

// Builds the left (0) and right (1) gains of intensity stereo: intensity1 from the tangent rule of
// MPEG-1, intensity2 from the power rule of MPEG-2.
void buildStereoTables(STables& t) {
  for (int pos = 0; pos < 16; ++pos) {
    // Position 6 would need the tangent of a right angle, which has no finite value, so the limits
    // 1 and 0 are stored directly.
    if (pos == 6) {
      t.intensity1[pos][0] = 1.0f;
      t.intensity1[pos][1] = 0.0f;
      continue;
    }
    // Position 3 has the ratio 1 and gives both sides 0.5; position 0 gives everything to the
    // right.
    const double ratio = std::tan(pos * kPi / 12);
    t.intensity1[pos][0] = float(ratio / (1 + ratio));
    t.intensity1[pos][1] = float(1 / (1 + ratio));
  }
  for (int scale = 0; scale < 2; ++scale) {
    // The step is 2^-0.25 for scale 0 and 2^-0.5 for scale 1.
    const double io = scale ? std::sqrt(0.5) : std::sqrt(std::sqrt(0.5));
    for (int pos = 0; pos < 32; ++pos) {
      double left = 1.0, right = 1.0;
      // Odd positions weaken the left side and even ones the right, while the other side stays at
      // 1. With scale 1, position 3 gives left 0.5 and position 4 gives right 0.5; position 0
      // leaves both at 1.
      if (pos & 1)
        left = std::pow(io, (pos + 1) / 2);
      else
        right = std::pow(io, pos / 2);
      t.intensity2[scale][pos][0] = float(left);
      t.intensity2[scale][pos][1] = float(right);
    }
  }
}

// The Huffman trees hold pointers into the stores of this same object, so it stays in static
// storage and must not be copied and then dropped. The four builders fill separate fields and do
// not depend on each other's order.
STables* buildTables() {
  static STables t;
  buildHuffmanTables(t);
  buildSynthesisTables(t);
  buildImdctTables(t);
  buildStereoTables(t);
  return &t;
}

// fourThirds[n] is n^(4/3) and quarter[n] is 2^(-n/4), so fourThirds[8] is 16 and quarter[4] is
// 0.5. Both hold 200 entries; larger indexes need another way.
struct SPowerTables {
  double fourThirds[200];
  double quarter[200];
  SPowerTables() {
    for (int n = 0; n < 200; ++n) {
      fourThirds[n] = std::pow(double(n), 4.0 / 3.0);
      quarter[n] = std::pow(2.0, -n / 4.0);
    }
  }
};

const SPowerTables& powerTables() {
  static const SPowerTables powers;
  return powers;
}

}  // namespace

// The tables are built by the first call. The local static makes that happen once even when
// several threads arrive together.
const STables& tables() {
  static const STables* built = buildTables();
  return *built;
}

const double* powerFourThirds() { return powerTables().fourThirds; }
const double* powerQuarter() { return powerTables().quarter; }

// Reads the full matrix for i from 0 to 63 out of the 32 stored columns. Angles that add up to an
// odd multiple of pi have opposite cosines (i and 32 - i), and angles that add up to a multiple of
// two pi have equal ones (i and 96 - i). So i = 20 is minus column 12, and i = 60 is row 36,
// stored in column 19.
float synthesisMatrixValue(int i, int k) {
  const STables& t = tables();
  if (i < 16) return t.synthesisMatrix[k][i];
  if (i == 16) return 0.0f;
  if (i <= 32) return -t.synthesisMatrix[k][32 - i];
  if (i <= 48) return t.synthesisMatrix[k][i - 17];
  return t.synthesisMatrix[k][96 - i - 17];
}

}  // namespace mp3
