#include "render/pixel_routines.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/driver_binding.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"

uint32_t gSpanFlags = 0;
int32_t gSpanShadingType = 0;
int32_t gSpanBlendType = 0;
uint32_t gSpanFogColor = 0;
int32_t gLegacyAlphaLevel = 255;
int32_t gLegacyIntensity = 0x100 + 255 * 16;
SpanRoutine gSpanRoutine = nullptr;

namespace {

// ---------------------------------------------------------------- pixel formats

enum class Pix { k8, k16, k32 };

// Channel c of a 0x00RRGGBB-ordered value: 0 blue, 1 green, 2 red.
inline uint32_t channel(uint32_t colour, int c) { return (colour >> (8 * c)) & 0xFF; }
inline uint32_t packChannels(uint32_t b, uint32_t g, uint32_t r) { return b | g << 8 | r << 16; }

// The 16-bit pixel layout, read once per span from the palette tables.
struct Layout16 {
  uint32_t unpack[3], pack[3], shift[3];
  Layout16() {
    for (int i = 0; i < 3; ++i) {
      unpack[i] = uint32_t(gPixelUnpackMask[i]);
      pack[i] = uint32_t(gPixelPackMask[i]);
      shift[i] = uint32_t(gPixelShift[i] & 31);
    }
  }
  uint32_t spread(uint32_t p) const {
    return (p & unpack[0]) << shift[0] | (p & unpack[1]) << shift[1] | (p & unpack[2]) << shift[2];
  }
  uint16_t fold(uint32_t c) const {
    return uint16_t((c & pack[0]) >> shift[0] | (c & pack[1]) >> shift[1] | (c & pack[2]) >> shift[2]);
  }
};

// Reads and writes 0x00RRGGBB-ordered colours in a row of the frame.
template <Pix P>
struct Frame;

template <>
struct Frame<Pix::k32> {
  explicit Frame(uint8_t* row) : p(reinterpret_cast<uint32_t*>(row)) {}
  uint32_t read(int x) const { return p[x]; }
  void write(int x, uint32_t c) const { p[x] = c; }
  uint32_t* p;
};

template <>
struct Frame<Pix::k16> {
  explicit Frame(uint8_t* row) : p(reinterpret_cast<uint16_t*>(row)) {}
  uint32_t read(int x) const { return layout.spread(p[x]); }
  void write(int x, uint32_t c) const { p[x] = layout.fold(c); }
  uint16_t* p;
  Layout16 layout;
};

// 8-bit frames hold palette indices: colours go through the quick colour map
// and come back through the palette.
inline uint8_t nearestIndex(uint32_t c) {
  return gQuickColorMap[(channel(c, 2) >> 3) * 1024 + (channel(c, 1) >> 3) * 32 + (channel(c, 0) >> 3)];
}
template <>
struct Frame<Pix::k8> {
  explicit Frame(uint8_t* row) : p(row) {}
  uint32_t read(int x) const {
    const uint8_t* e = gPalette[p[x]];
    return packChannels(e[2], e[1], e[0]);
  }
  void write(int x, uint32_t c) const { p[x] = nearestIndex(c); }
  uint8_t* p;
};

// ---------------------------------------------------------------- span set-up

// Interpolated values of one span; every value gains its step after each pixel.
struct SpanValues {
  int32_t u, du, v, dv, z, dz, fog, dfog, alpha, dalpha, red, dred;
  int16_t lane[3], dlane[3];  // blue, green, red intensities, halved

  void stepLanes() {
    for (int c = 0; c < 3; ++c) {
      const int16_t next = int16_t(uint16_t(uint16_t(lane[c]) + uint16_t(dlane[c])));
      lane[c] = next < 0 ? 0 : next;
    }
  }
  void step() {
    u = int32_t(uint32_t(u) + uint32_t(du));
    v = int32_t(uint32_t(v) + uint32_t(dv));
    z = int32_t(uint32_t(z) + uint32_t(dz));
    fog = int32_t(uint32_t(fog) + uint32_t(dfog));
    alpha = int32_t(uint32_t(alpha) + uint32_t(dalpha));
    red = int32_t(uint32_t(red) + uint32_t(dred));
    stepLanes();
  }
};

// Where a span lands: the rows, the first pixel and the pixel count.
struct SpanTarget {
  uint8_t* row;
  int32_t* zrow;
  int x;
  int count;
};

// About (right - left) / (n + 1): the high word of the difference times the reciprocal.
inline int32_t spanStep(int32_t left, int32_t right, uint32_t reciprocal) {
  const int32_t diff = int32_t(uint32_t(right) - uint32_t(left));
  return int32_t((int64_t(diff) * int64_t(reciprocal)) >> 32);
}

// Sets up a span between two edges: the values at the left edge, their
// steps, and the part of the row on the screen. False when nothing is drawn.
bool setUpSpan(int row, const SScanEdge& a, const SScanEdge& b, bool withDepth, SpanValues& s, SpanTarget& t) {
  const SScanEdge& l = a.x <= b.x ? a : b;
  const SScanEdge& r = a.x <= b.x ? b : a;
  const int x0 = l.x >> 16;
  const int n = (r.x >> 16) - x0;
  if (n <= 0) return false;
  if (row < 0 || row >= gScreenHeight || row >= gScreenRowCount || !gScreenRows || !gScreenRows[row]) return false;
  if (withDepth && (!gZRows || !gZRows[row])) return false;

  const uint32_t rec = gReciprocals[std::min(n + 1, 1919)];
  s.u = l.u;
  s.du = spanStep(l.u, r.u, rec);
  s.v = l.v;
  s.dv = spanStep(l.v, r.v, rec);
  s.z = l.z;
  s.dz = spanStep(l.z, r.z, rec);
  s.fog = l.fog;
  s.dfog = spanStep(l.fog, r.fog, rec);
  s.alpha = l.alpha;
  s.dalpha = spanStep(l.alpha, r.alpha, rec);
  s.red = l.red;
  s.dred = spanStep(l.red, r.red, rec);
  const int32_t lv[3] = {l.blue >> 1, l.green >> 1, l.red >> 1};
  const int32_t rv[3] = {r.blue >> 1, r.green >> 1, r.red >> 1};
  for (int c = 0; c < 3; ++c) {
    s.lane[c] = int16_t(uint16_t(lv[c]));
    s.dlane[c] = int16_t(uint16_t(spanStep(lv[c], rv[c], rec)));
  }

  // Spans reaching off the screen are cut to it.
  int x = x0, count = n;
  if (x < 0) {
    const int skip = std::min(-x, count);
    for (int i = 0; i < skip; ++i) s.step();
    x = 0;
    count -= skip;
  }
  count = std::min(count, gScreenWidth - x);
  if (count <= 0) return false;
  t.row = gScreenRows[row];
  t.zrow = withDepth ? reinterpret_cast<int32_t*>(gZRows[row]) : nullptr;
  t.x = x;
  t.count = count;
  return true;
}

// A span that only writes depth.
void depthOnlySpan(int row, const SScanEdge& a, const SScanEdge& b) {
  SpanValues s;
  SpanTarget t;
  if (!setUpSpan(row, a, b, true, s, t)) return;
  for (int i = 0; i < t.count; ++i) {
    t.zrow[t.x + i] = s.z;
    s.z = int32_t(uint32_t(s.z) + uint32_t(s.dz));
  }
}

// ---------------------------------------------------------------- per-pixel steps

inline uint32_t texelOffset(int32_t u, int32_t v) {
  return ((uint32_t(u) >> gTextureShiftU) & uint32_t(gTextureMaskU)) +
         ((uint32_t(v) >> gTextureShiftV) & uint32_t(gTextureMaskV));
}

// One channel shaded by a lane: c x lane / 32768, 0x8000 neutral.
inline uint32_t shadeChannel(uint32_t c, int16_t lane) {
  return std::min<uint32_t>(255, ((c << 4) * (uint32_t(uint16_t(lane)) >> 3)) >> 16);
}
inline uint32_t shade(uint32_t colour, const int16_t* lane) {
  return packChannels(shadeChannel(channel(colour, 0), lane[0]), shadeChannel(channel(colour, 1), lane[1]),
                      shadeChannel(channel(colour, 2), lane[2]));
}

// The colour moved toward the fog colour by the weight w (0 .. 255).
inline uint32_t fogColour(uint32_t colour, uint32_t fog, uint32_t w) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) out |= ((channel(colour, c) * (255 - w) + channel(fog, c) * w) >> 8) << (8 * c);
  return out;
}

inline uint32_t fogWeight(int32_t fog) { return uint32_t(std::clamp(fog >> 8, 0, 255)); }

// A source pixel meeting the frame pixel d with weight w, by blend type.
template <Pix P>
inline uint32_t blend(uint32_t s, uint32_t d, uint32_t w, int type) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t sc = channel(s, c), dc = channel(d, c);
    uint32_t sum;
    switch (type) {
      case 1:
        sum = sc * w + 256 * dc;
        break;
      case 2:
        sum = P == Pix::k32 ? dc * sc : dc * sc + sc * w;
        break;
      case 3:
        sum = dc * (255 - sc) + sc * w;
        break;
      default:
        sum = sc * w + dc * (255 - w);
        break;
    }
    out |= (std::min<uint32_t>(sum, 0xFFFF) >> 8) << (8 * c);
  }
  return out;
}

// The current colour of the 2D layer: as 0x00RRGGBB-ordered channels for the
// full path (the screen pixel at 32 bits per pixel) and as the screen pixel.
uint32_t currentColourChannels() {
  const int index = gCurrentColor & 0xFF;
  if (gScreenBpp == 32) return gColorTable32[index];
  return packChannels(gPalette[index][2], gPalette[index][1], gPalette[index][0]);
}

// ---------------------------------------------------------------- the full path

enum class Src { kTexture8, kTextureBgra, kWhite, kCurrent };

// The texel addressing of the current texture, held in locals for a span.
struct TexelAddress {
  uint32_t shiftU = uint32_t(gTextureShiftU) & 31, shiftV = uint32_t(gTextureShiftV) & 31;
  uint32_t maskU = uint32_t(gTextureMaskU), maskV = uint32_t(gTextureMaskV);
  uint32_t operator()(int32_t u, int32_t v) const {
    return ((uint32_t(u) >> shiftU) & maskU) + ((uint32_t(v) >> shiftV) & maskV);
  }
};

#if defined(__SSE2__)
// Four pixels at a time for 32- and 16-bit spans whose intensities stay within
// 0 .. 0x7FFF and, on alpha spans, whose alpha stays within 0 .. 0xFFFF
// across the span: then no value is ever clamped and each is its start plus
// i steps, as in the one-pixel loops. Returns the pixels done (a multiple
// of 4); the values of s are moved past them.
template <Pix P, Src S, bool Fog, bool DepthTest, bool Alpha>
int spanX4(SpanValues& s, const SpanTarget& t, bool depthWrite) {
  static_assert(P == Pix::k32 || P == Pix::k16);
  const int quads = t.count / 4;
  if (quads == 0) return 0;
  auto stays = [&](int32_t start, int32_t step, int32_t high) {
    const int64_t last = int64_t(start) + int64_t(t.count - 1) * step;
    return start >= 0 && start <= high && last >= 0 && last <= high;
  };
  for (int c = 0; c < 3; ++c)
    if (!stays(s.lane[c], s.dlane[c], 0x7FFF)) return 0;
  if (Alpha && !stays(s.alpha, s.dalpha, 0xFFFF)) return 0;

  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  auto ramp = [](int32_t start, int32_t step) {  // start + i x step for i = 0 .. 3, wrapping
    const uint32_t d = uint32_t(step);
    return _mm_add_epi32(_mm_set1_epi32(start), _mm_set_epi32(int32_t(3 * d), int32_t(2 * d), int32_t(d), 0));
  };
  auto times4 = [](int32_t step) { return _mm_set1_epi32(int32_t(uint32_t(step) * 4)); };
  // Four 16-bit values (one a pixel, in the low words of 32-bit cells) spread
  // over the colour channels of pixels 0 and 1 (lo) and 2 and 3 (hi).
  auto spread = [](__m128i words, __m128i& lo, __m128i& hi) {
    const __m128i w = _mm_unpacklo_epi16(words, words);  // w0 w0 w1 w1 w2 w2 w3 w3
    lo = _mm_unpacklo_epi32(w, w);
    hi = _mm_unpackhi_epi32(w, w);
  };
  auto lowWords = [](__m128i dwords) {  // low 16 bits of each cell, as four words
    const __m128i signExtended = _mm_srai_epi32(_mm_slli_epi32(dwords, 16), 16);
    return _mm_packs_epi32(signExtended, signExtended);
  };

  __m128i u = ramp(s.u, s.du), v = ramp(s.v, s.dv), z = ramp(s.z, s.dz), fog = ramp(s.fog, s.dfog);
  __m128i alpha = ramp(s.alpha, s.dalpha);
  const __m128i du = times4(s.du), dv = times4(s.dv), dz = times4(s.dz), dfog = times4(s.dfog);
  const __m128i dalpha = times4(s.dalpha);
  auto lanesOf = [&](int i) {  // blue, green, red, 0 of pixels i and i + 1
    auto at = [&](int c, int k) { return int16_t(s.lane[c] + k * s.dlane[c]); };
    return _mm_set_epi16(0, at(2, i + 1), at(1, i + 1), at(0, i + 1), 0, at(2, i), at(1, i), at(0, i));
  };
  __m128i lanesLo = lanesOf(0), lanesHi = lanesOf(2);
  const __m128i dLanes = _mm_set_epi16(0, int16_t(4 * s.dlane[2]), int16_t(4 * s.dlane[1]), int16_t(4 * s.dlane[0]), 0,
                                       int16_t(4 * s.dlane[2]), int16_t(4 * s.dlane[1]), int16_t(4 * s.dlane[0]));
  const __m128i fogColour = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(gSpanFogColor & 0x00FFFFFF)), zero);
  const __m128i shiftU = _mm_cvtsi32_si128(gTextureShiftU & 31), shiftV = _mm_cvtsi32_si128(gTextureShiftV & 31);
  const __m128i maskU = _mm_set1_epi32(gTextureMaskU), maskV = _mm_set1_epi32(gTextureMaskV);
  const uint8_t* texels = gTextureTexels;
  const uint8_t* opacityPlane = gTextureOpacity;
  const uint32_t* bgra = reinterpret_cast<const uint32_t*>(gTextureTexels);
  const uint32_t* colours = gTextureColors32;
  const int type = gSpanBlendType;
  constexpr int kBytes = P == Pix::k32 ? 4 : 2;
  uint8_t* frame = t.row + size_t(t.x) * kBytes;
  int32_t* zrow = t.zrow ? t.zrow + t.x : nullptr;
  // 16-bit pixels: the channels' masks and shifts that spread a pixel to 0x00RRGGBB and fold it back.
  __m128i unpack[3], pack[3], shift[3];
  for (int c = 0; c < 3; ++c) {
    unpack[c] = _mm_set1_epi32(int32_t(gPixelUnpackMask[c]));
    pack[c] = _mm_set1_epi32(int32_t(gPixelPackMask[c]));
    shift[c] = _mm_cvtsi32_si128(int(gPixelShift[c] & 31));
  }
  auto loadFrame = [&]() {  // four pixels as 0x00RRGGBB (32 bits: as stored)
    if constexpr (P == Pix::k32) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame));
    } else {
      const __m128i p = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(frame)), zero);
      return _mm_or_si128(_mm_or_si128(_mm_sll_epi32(_mm_and_si128(p, unpack[0]), shift[0]),
                                       _mm_sll_epi32(_mm_and_si128(p, unpack[1]), shift[1])),
                          _mm_sll_epi32(_mm_and_si128(p, unpack[2]), shift[2]));
    }
  };

  for (int q = 0; q < quads; ++q, frame += 4 * kBytes) {
    __m128i stored = zero, skip = zero;
    if constexpr (DepthTest) {
      stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow + 4 * q));
      skip = _mm_cmplt_epi32(z, stored);
    }
    if (!DepthTest || _mm_movemask_epi8(skip) != 0xFFFF) {
      __m128i colour, opacity = _mm_set1_epi32(255);
      if constexpr (S == Src::kWhite) {
        colour = _mm_set1_epi32(0x00FFFFFF);
      } else {
        const __m128i offset = _mm_add_epi32(_mm_and_si128(_mm_srl_epi32(u, shiftU), maskU),
                                             _mm_and_si128(_mm_srl_epi32(v, shiftV), maskV));
        alignas(16) uint32_t o[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(o), offset);
        if constexpr (S == Src::kTexture8) {
          colour = _mm_set_epi32(int32_t(colours[texels[o[3]]]), int32_t(colours[texels[o[2]]]),
                                 int32_t(colours[texels[o[1]]]), int32_t(colours[texels[o[0]]]));
          if (Alpha && opacityPlane)
            opacity = _mm_set_epi32(opacityPlane[o[3]], opacityPlane[o[2]], opacityPlane[o[1]], opacityPlane[o[0]]);
        } else {
          colour = _mm_set_epi32(int32_t(bgra[o[3]]), int32_t(bgra[o[2]]), int32_t(bgra[o[1]]), int32_t(bgra[o[0]]));
          if (Alpha) opacity = _mm_srli_epi32(colour, 24);
        }
      }
      // c x lane / 32768 per channel: the high word of (16 c) x (lane >> 3); the
      // fourth channel has lane 0 and comes out 0.
      __m128i lo = _mm_mulhi_epu16(_mm_slli_epi16(_mm_unpacklo_epi8(colour, zero), 4), _mm_srli_epi16(lanesLo, 3));
      __m128i hi = _mm_mulhi_epu16(_mm_slli_epi16(_mm_unpackhi_epi8(colour, zero), 4), _mm_srli_epi16(lanesHi, 3));
      if constexpr (Fog) {
        const __m128i w4 = _mm_srai_epi32(fog, 8);
        const __m128i w = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(w4, w4), zero), c255);
        __m128i wLo, wHi;
        spread(w, wLo, wHi);
        lo = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(lo, _mm_sub_epi16(c255, wLo)), _mm_mullo_epi16(fogColour, wLo)), 8);
        hi = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(hi, _mm_sub_epi16(c255, wHi)), _mm_mullo_epi16(fogColour, wHi)), 8);
      }
      const __m128i old = loadFrame();
      if constexpr (Alpha) {
        skip = _mm_or_si128(skip, _mm_cmpeq_epi32(opacity, zero));
        // a = (opacity x alpha) >> 16 (at most 254), the weight of the source.
        const __m128i a = _mm_mulhi_epu16(_mm_packs_epi32(opacity, opacity), lowWords(alpha));
        __m128i wLo, wHi;
        spread(a, wLo, wHi);
        const __m128i rgb = _mm_and_si128(old, _mm_set1_epi32(0x00FFFFFF));  // the fourth byte comes out 0
        const __m128i dLo = _mm_unpacklo_epi8(rgb, zero), dHi = _mm_unpackhi_epi8(rgb, zero);
        auto mix = [&](__m128i src, __m128i dst, __m128i w) {
          const __m128i sw = _mm_mullo_epi16(src, w);
          switch (type) {
            case 1:
              return _mm_srli_epi16(_mm_adds_epu16(sw, _mm_slli_epi16(dst, 8)), 8);
            case 2:
              if constexpr (P == Pix::k32) return _mm_srli_epi16(_mm_mullo_epi16(dst, src), 8);
              return _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(dst, src), sw), 8);
            case 3:
              return _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(dst, _mm_sub_epi16(c255, src)), sw), 8);
            default:
              return _mm_srli_epi16(_mm_add_epi16(sw, _mm_mullo_epi16(dst, _mm_sub_epi16(c255, w))), 8);
          }
        };
        lo = mix(lo, dLo, wLo);
        hi = mix(hi, dHi, wHi);
      }
      __m128i pixels = _mm_packus_epi16(lo, hi);
      if constexpr (P == Pix::k32) {
        if (DepthTest || Alpha) pixels = _mm_or_si128(_mm_andnot_si128(skip, pixels), _mm_and_si128(skip, old));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frame), pixels);
      } else {
        const __m128i folded = _mm_or_si128(_mm_or_si128(_mm_srl_epi32(_mm_and_si128(pixels, pack[0]), shift[0]),
                                                         _mm_srl_epi32(_mm_and_si128(pixels, pack[1]), shift[1])),
                                            _mm_srl_epi32(_mm_and_si128(pixels, pack[2]), shift[2]));
        __m128i words = lowWords(folded);
        if (DepthTest || Alpha) {
          const __m128i keep = _mm_packs_epi32(skip, skip);
          const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(frame));
          words = _mm_or_si128(_mm_andnot_si128(keep, words), _mm_and_si128(keep, before));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(frame), words);
      }
      if (depthWrite) {
        if constexpr (!DepthTest)
          if (Alpha) stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow + 4 * q));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(zrow + 4 * q),
                         _mm_or_si128(_mm_andnot_si128(skip, z), _mm_and_si128(skip, stored)));
      }
    }
    u = _mm_add_epi32(u, du);
    v = _mm_add_epi32(v, dv);
    z = _mm_add_epi32(z, dz);
    fog = _mm_add_epi32(fog, dfog);
    alpha = _mm_add_epi32(alpha, dalpha);
    lanesLo = _mm_add_epi16(lanesLo, dLanes);
    lanesHi = _mm_add_epi16(lanesHi, dLanes);
  }

  const int done = quads * 4;
  auto skipAhead = [done](int32_t& value, int32_t step) {
    value = int32_t(uint32_t(value) + uint32_t(step) * uint32_t(done));
  };
  skipAhead(s.u, s.du);
  skipAhead(s.v, s.dv);
  skipAhead(s.z, s.dz);
  skipAhead(s.fog, s.dfog);
  skipAhead(s.alpha, s.dalpha);
  skipAhead(s.red, s.dred);
  for (int c = 0; c < 3; ++c) s.lane[c] = int16_t(s.lane[c] + done * s.dlane[c]);
  return done;
}
#endif

// Opaque spans: the texel, white or the current colour, shading, fog, depth.
template <Pix P, Src S, bool Fog, bool DepthTest>
void opaqueSpan(SpanValues& s, const SpanTarget& t, bool depthWrite) {
  int x = t.x;
  const int end = t.x + t.count;
#if defined(__SSE2__)
  if constexpr (P != Pix::k8 && S != Src::kCurrent) x += spanX4<P, S, Fog, DepthTest, false>(s, t, depthWrite);
#endif
  const Frame<P> frame(t.row);
  const TexelAddress address;
  const uint8_t* texels = gTextureTexels;
  const uint32_t* bgra = reinterpret_cast<const uint32_t*>(gTextureTexels);
  const uint32_t fog = gSpanFogColor;
  const uint32_t current = S == Src::kCurrent ? currentColourChannels() : 0;
  int32_t* zrow = t.zrow;
  for (; x < end; ++x, s.step()) {
    if (DepthTest && s.z < zrow[x]) continue;
    uint32_t c;
    if constexpr (S == Src::kTexture8)
      c = shade(gTextureColors32[texels[address(s.u, s.v)]], s.lane);
    else if constexpr (S == Src::kTextureBgra)
      c = shade(bgra[address(s.u, s.v)], s.lane);
    else if constexpr (S == Src::kWhite)
      c = shade(0x00FFFFFF, s.lane);
    else
      c = current;
    if constexpr (Fog) c = fogColour(c, fog, fogWeight(s.fog));
    frame.write(x, c);
    if (depthWrite) zrow[x] = s.z;
  }
}

// Alpha spans: the texel's opacity times the alpha value weighs the shaded
// and fogged texel against the frame.
template <Pix P, Src S, bool Fog, bool DepthTest>
void alphaSpan(SpanValues& s, const SpanTarget& t, bool depthWrite) {
  int x = t.x;
  const int end = t.x + t.count;
#if defined(__SSE2__)
  if constexpr (P != Pix::k8) x += spanX4<P, S, Fog, DepthTest, true>(s, t, depthWrite);
#endif
  const Frame<P> frame(t.row);
  const TexelAddress address;
  const uint8_t* texels = gTextureTexels;
  const uint32_t* bgra = reinterpret_cast<const uint32_t*>(gTextureTexels);
  const uint8_t* opacity = gTextureOpacity;
  const uint32_t fog = gSpanFogColor;
  const int type = gSpanBlendType;
  int32_t* zrow = t.zrow;
  for (; x < end; ++x, s.step()) {
    if (DepthTest && s.z < zrow[x]) continue;
    uint32_t colour = 0x00FFFFFF, texelOpacity = 255;
    if constexpr (S == Src::kTextureBgra) {
      colour = bgra[address(s.u, s.v)];
      texelOpacity = colour >> 24;
    } else if constexpr (S == Src::kTexture8) {
      const uint32_t offset = address(s.u, s.v);
      colour = gTextureColors32[texels[offset]];
      if (opacity) texelOpacity = opacity[offset];
    }
    if (texelOpacity == 0) continue;
    const uint32_t a = (texelOpacity * uint32_t(std::clamp(s.alpha, 0, 0xFFFF))) >> 16;
    uint32_t src = shade(colour, s.lane);
    if constexpr (Fog) src = fogColour(src, fog, fogWeight(s.fog));
    frame.write(x, blend<P>(src, frame.read(x), std::min<uint32_t>(a, 255), type));
    if (depthWrite) zrow[x] = s.z;
  }
}

template <Pix P, Src S>
void alphaByFlags(SpanValues& s, const SpanTarget& t, uint32_t flags) {
  const bool fog = flags & kSpanFog, test = flags & kSpanDepthTest, write = flags & kSpanDepthWrite;
  if (fog)
    test ? alphaSpan<P, S, true, true>(s, t, write) : alphaSpan<P, S, true, false>(s, t, write);
  else
    test ? alphaSpan<P, S, false, true>(s, t, write) : alphaSpan<P, S, false, false>(s, t, write);
}

template <Pix P, Src S>
void opaqueByFlags(SpanValues& s, const SpanTarget& t, uint32_t flags) {
  const bool fog = flags & kSpanFog, test = flags & kSpanDepthTest, write = flags & kSpanDepthWrite;
  if (fog)
    test ? opaqueSpan<P, S, true, true>(s, t, write) : opaqueSpan<P, S, true, false>(s, t, write);
  else
    test ? opaqueSpan<P, S, false, true>(s, t, write) : opaqueSpan<P, S, false, false>(s, t, write);
}

template <Pix P>
void fullSpan(int row, const SScanEdge& a, const SScanEdge& b) {
  const uint32_t flags = gSpanFlags;
  if (flags == kSpanDepthWrite) return depthOnlySpan(row, a, b);
  const bool withDepth = flags & (kSpanDepthTest | kSpanDepthWrite);
  SpanValues s;
  SpanTarget t;
  if (!setUpSpan(row, a, b, withDepth, s, t)) return;
  if (!(flags & kSpanFog)) s.fog = s.dfog = 0;
  const bool bgra = gTextureIsBgra && gTextureTexels;

  if (flags & kSpanAlpha) {
    // The texture is always sampled; without texels the surface is white.
    if (!gTextureTexels) return alphaByFlags<P, Src::kWhite>(s, t, flags);
    return bgra ? alphaByFlags<P, Src::kTextureBgra>(s, t, flags) : alphaByFlags<P, Src::kTexture8>(s, t, flags);
  }
  // Without texels (no texture selected yet) a textured surface is white.
  if ((flags & kSpanTextured) && gTextureTexels)
    return bgra ? opaqueByFlags<P, Src::kTextureBgra>(s, t, flags) : opaqueByFlags<P, Src::kTexture8>(s, t, flags);
  if (flags & (kSpanTextured | kSpanShaded)) return opaqueByFlags<P, Src::kWhite>(s, t, flags);
  opaqueByFlags<P, Src::kCurrent>(s, t, flags);
}

// ---------------------------------------------------------------- the plain path

// Replaces an edge's u and v by u x 2^24 / z and v x 2^24 / z (shading type 5).
SScanEdge perspectiveEdge(const SScanEdge& e) {
  SScanEdge out = e;
  if (e.z != 0) {
    out.u = int32_t(uint32_t(int64_t(e.u) * (int64_t(1) << 24) / e.z));
    out.v = int32_t(uint32_t(int64_t(e.v) * (int64_t(1) << 24) / e.z));
  }
  return out;
}

template <Pix P>
void plainSpan(int row, const SScanEdge& a, const SScanEdge& b) {
  const uint32_t flags = gSpanFlags;
  if (flags == kSpanDepthWrite) return depthOnlySpan(row, a, b);
  // Without MMX, surfaces with an opacity plane and blended surfaces are not drawn.
  if (gTextureOpacity || (flags & kSpanBlend)) return;
  // 32-bit texels hold no palette index: those surfaces take the full path.
  const bool textured = flags & kSpanTextured;
  if (textured && gTextureIsBgra) return fullSpan<P>(row, a, b);
  const bool perspective = gSpanShadingType == 5;
  const SScanEdge ea = perspective ? perspectiveEdge(a) : a;
  const SScanEdge eb = perspective ? perspectiveEdge(b) : b;

  const bool test = flags & kSpanDepthTest, write = flags & kSpanDepthWrite;
  SpanValues s;
  SpanTarget t;
  if (!setUpSpan(row, ea, eb, test || write, s, t)) return;
  const uint8_t* texels = textured ? gTextureTexels : nullptr;
  const int index = gCurrentColor & 0xFF;
  const int end = t.x + t.count;
  for (int x = t.x; x < end; ++x, s.step()) {
    if (test && s.z < t.zrow[x]) continue;
    if constexpr (P == Pix::k32) {
      reinterpret_cast<uint32_t*>(t.row)[x] =
          texels ? gTextureColors32[texels[texelOffset(s.u, s.v)]] : gColorTable32[index];
    } else if constexpr (P == Pix::k16) {
      reinterpret_cast<uint16_t*>(t.row)[x] =
          texels ? gTextureColors16[texels[texelOffset(s.u, s.v)]] : gColorTable16[index];
    } else {
      t.row[x] = texels ? nearestIndex(gTextureColors32[texels[texelOffset(s.u, s.v)]]) : uint8_t(index);
    }
    if (write) t.zrow[x] = s.z;
  }
}

// ---------------------------------------------------------------- the legacy fillers

template <Pix P>
void legacySpan(int row, const SScanEdge& a, const SScanEdge& b) {
  const uint32_t flags = gSpanFlags;
  if (flags == kSpanDepthWrite) return depthOnlySpan(row, a, b);
  const bool perspective = gSpanShadingType == 5;
  const SScanEdge ea = perspective ? perspectiveEdge(a) : a;
  const SScanEdge eb = perspective ? perspectiveEdge(b) : b;
  const bool test = flags & kSpanDepthTest, write = flags & kSpanDepthWrite;
  SpanValues s;
  SpanTarget t;
  if (!setUpSpan(row, ea, eb, test || write, s, t)) return;
  // The fog field carries the fog, or the alpha level when flag 0x100 says so.
  if (!(flags & (kSpanFog | kSpanFogAlpha))) s.fog = s.dfog = 0;

  // The shading lanes: three intensities, one from the red field, a flat one or full.
  const int16_t flat = int16_t(std::clamp((gLegacyIntensity - 0x100) >> 4, 0, 255) * 128);
  auto lanes = [&](int16_t* out) {
    if (flags & kSpanShaded) {
      std::copy(s.lane, s.lane + 3, out);
    } else if (flags & kSpanOneIntensity) {
      std::fill(out, out + 3, int16_t(std::clamp(s.red - 0x100, 0, 0xFFF) * 8));
    } else if (flags & kSpanFlatIntensity) {
      std::fill(out, out + 3, flat);
    } else {
      std::fill(out, out + 3, int16_t(255 * 128));
    }
  };

  const Frame<P> frame(t.row);
  const uint8_t* texels = gTextureTexels && !gTextureIsBgra ? gTextureTexels : nullptr;
  const uint8_t* opacity = texels ? gTextureOpacity : nullptr;
  const int type = gSpanBlendType;
  const int32_t spanLevel = std::clamp(gLegacyAlphaLevel, 0, 255) * 256;
  const uint32_t current = currentColourChannels();
  const int end = t.x + t.count;
  for (int x = t.x; x < end; ++x, s.step()) {
    if (test && s.z < t.zrow[x]) continue;
    int16_t lane[3];
    lanes(lane);
    const uint32_t offset = texels ? texelOffset(s.u, s.v) : 0;
    const uint32_t texel = texels ? gTextureColors32[texels[offset]] : 0x00FFFFFF;
    const int32_t level = std::clamp((flags & kSpanFogAlpha) ? s.fog : spanLevel, 0, 0xFFFF);
    uint32_t out;
    if (!opacity && !(flags & kSpanBlend)) {
      uint32_t c = (flags & kSpanTextured) ? texel : (flags & kSpanShaded) ? 0x00FFFFFF : current;
      c = shade(c, lane);
      if (flags & kSpanFog) c = fogColour(c, gSpanFogColor, fogWeight(s.fog));
      out = c;
    } else if (opacity) {
      const uint32_t texelOpacity = opacity[offset];
      if (texelOpacity == 0) continue;
      const uint32_t src = shade(texel, lane);
      const uint32_t w = std::min<uint32_t>((texelOpacity * uint32_t(level)) >> 16, 255);
      if (P == Pix::k16 && type == 0 && texelOpacity == 255 && level > 0xFF00)
        out = src;
      else
        out = blend<P>(src, frame.read(x), w, type == 0 ? 0 : 1);
    } else {
      if (texel == 0) continue;
      const uint32_t src = shade(texel, lane);
      const uint32_t d = (flags & kSpanAlpha) ? frame.read(x) : 0;
      out = blend<P>(src, d, uint32_t(level >> 8), type == 0 ? 0 : 1);
    }
    frame.write(x, out);
    if (write) t.zrow[x] = s.z;
  }
}

// ---------------------------------------------------------------- alpha-bitmap blends

template <Pix P>
void bitmapBlend(uint8_t* row, const uint8_t* indices, const uint8_t* opacities, int32_t amount, int count) {
  if (!row || !indices || !opacities) return;
  const Frame<P> frame(row);
  const int type = gSpanBlendType;
  // a = opacity x (amount >> 8); its weight a >> 8 is held at 255.
  const uint32_t level = uint32_t(std::max(amount, 0)) >> 8;
  for (int i = 0; i < count; ++i) {
    const uint32_t s = gTextureColors32[indices[i]];
    const uint32_t a = opacities[i] * level;
    if (type != 1) {
      if (a >= 65000) {
        if constexpr (P == Pix::k32)
          frame.p[i] = s;
        else
          frame.write(i, s);
        continue;
      }
      if (a <= 255) continue;
    }
    frame.write(i, blend<P>(s, frame.read(i), std::min<uint32_t>(a >> 8, 255), type == 1 ? 1 : 0));
  }
}

// Rows of the clip window on the screen.
bool clipRows(int& top, int& bottom) {
  top = std::max(top, 0);
  bottom = std::min({bottom, gScreenHeight - 1, gScreenRowCount - 1});
  return top <= bottom;
}

}  // namespace

// ---------------------------------------------------------------- public entries

void clearZBufferRows() {
  int top = gClipTop, bottom = gClipBottom;
  if (!gZRows || gScreenWidth <= 0 || !clipRows(top, bottom) || !gZRows[top]) return;
  // The depth rows are contiguous: one fill from the window's first row.
  std::memset(gZRows[top], 0, size_t(bottom - top + 1) * size_t(gScreenWidth) * 4);
}

void clearWindow(int /*colour*/) {
  if (gDriverActive) APIclearWindow();
  int top = gClipTop, bottom = gClipBottom;
  const int left = std::max(gClipLeft, 0), right = std::min(gClipRight, gScreenWidth - 1);
  if (!gScreenRows || left > right || !clipRows(top, bottom)) return;
  const int bytes = gScreenBpp / 8;
  for (int y = top; y <= bottom; ++y)
    if (gScreenRows[y]) std::memset(gScreenRows[y] + size_t(left) * bytes, 0, size_t(right - left + 1) * bytes);
}

void clearWindowZBuffer(int left, int right, int top, int bottom) {
  if (gDriverActive) {
    APIclearZBuffer();
    return;
  }
  // Whole aligned pairs of pixels, from the pair holding column left.
  left = std::max(left & ~1, 0);
  right = std::min(right | 1, gScreenWidth - 1);
  if (!gZRows || left > right || !clipRows(top, bottom)) return;
  for (int y = top; y <= bottom; ++y)
    if (gZRows[y]) std::memset(gZRows[y] + size_t(left) * 4, 0, size_t(right - left + 1) * 4);
}

void fillSpan32(int row, const SScanEdge& a, const SScanEdge& b) {
  if (gScreenBpp == 32) fullSpan<Pix::k32>(row, a, b);
}

void fillSpan16(int row, const SScanEdge& a, const SScanEdge& b) {
  if (gScreenBpp == 16)
    fullSpan<Pix::k16>(row, a, b);
  else if (gScreenBpp == 8)
    fullSpan<Pix::k8>(row, a, b);
}

void fillSpanPlain32(int row, const SScanEdge& a, const SScanEdge& b) {
  if (gScreenBpp == 32) plainSpan<Pix::k32>(row, a, b);
}

void fillSpanPlain16(int row, const SScanEdge& a, const SScanEdge& b) {
  if (gScreenBpp == 16)
    plainSpan<Pix::k16>(row, a, b);
  else if (gScreenBpp == 8)
    plainSpan<Pix::k8>(row, a, b);
}

void fillSpanLegacy32(int row, const SScanEdge& a, const SScanEdge& b) {
  if (gScreenBpp == 32) legacySpan<Pix::k32>(row, a, b);
}

void fillSpanLegacy16(int row, const SScanEdge& a, const SScanEdge& b) {
  if (gScreenBpp == 16)
    legacySpan<Pix::k16>(row, a, b);
  else if (gScreenBpp == 8)
    legacySpan<Pix::k8>(row, a, b);
}

void callSpanRoutine(int row, const SScanEdge& a, const SScanEdge& b) {
  if (gSpanRoutine) gSpanRoutine(row, a, b);
}

void blendSpan32(uint32_t* row, const uint8_t* indices, const uint8_t* opacities, int32_t amount, int count) {
  bitmapBlend<Pix::k32>(reinterpret_cast<uint8_t*>(row), indices, opacities, amount, count);
}

void blendSpan16(uint16_t* row, const uint8_t* indices, const uint8_t* opacities, int32_t amount, int count) {
  bitmapBlend<Pix::k16>(reinterpret_cast<uint8_t*>(row), indices, opacities, amount, count);
}
