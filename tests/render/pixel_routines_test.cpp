/*
 * Checks the routines that fill one horizontal span of a software frame at 8, 16 or 32 bits per
 * pixel, and the clears and bitmap blends beside them. The fillers get only a row and two edges as
 * arguments; what to draw comes from globals such as gSpanFlags, the texture tables and the
 * current colour. The tests therefore build a SoftFrame first, then set the globals, call a filler
 * and read pixels and depths back. Expected values are worked out by hand or by ReferenceSpan, a
 * one-pixel-at-a-time model that random spans are compared with. Globals outlive a test, so
 * several tests put back what they changed.
 */
#include "render/pixel_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/soft_frame_fixture.h"

namespace {

// The top byte is nonzero, while shaded pixels have it zero, so a drawn pixel differs from this
// one whatever its colour.
constexpr uint32_t kSentinel32 = 0x11223344u;
// Edge intensity 0xFFFF is halved to 0x7FFF and shifted down by 3 to 4095; (255 x 16 x 4095) >> 16
// = 254, so full white never reaches 255.
constexpr uint32_t kWhiteShaded = 0x00FEFEFEu;  // white at the highest intensity (lane 0x7FFF)
constexpr uint32_t kGameAlphaFlags = 0x205 | 0x122 | kSpanDepthTest | kSpanDepthWrite;

// 5-6-5 pixel of 8-bit channels.
uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) { return uint16_t((r & 0xF8) << 8 | (g & 0xFC) << 3 | (b >> 3)); }

// The pixels of row y from x0 on, count of them.
std::vector<uint32_t> rowPixels(const SoftFrame& f, int y, int x0 = 0, int count = -1) {
  // A negative count means up to the end of the row.
  if (count < 0) count = f.width - x0;
  std::vector<uint32_t> out;
  for (int x = x0; x < x0 + count; ++x) out.push_back(f.pixel(x, y));
  return out;
}

TEST(PixelRoutines, SpanCoversFromTheLeftEdgeToBeforeTheRightEdge) {
  struct Case {
    double a, b;       // edge x in pixels
    int first, count;  // covered pixels of the 16-pixel row
  };
  const Case cases[] = {
      {2.0, 7.0, 2, 5},    {7.0, 2.0, 2, 5},   // either order
      {2.9, 3.1, 2, 1},    {5.1, 5.9, 0, 0},   // truncated ends; one integer part draws nothing
      {0.0, 16.0, 0, 16},  {-3.5, 4.0, 0, 4},  // whole row; a span starting left of the screen is cut
      {12.0, 40.0, 12, 4}, {-5000.0, 5000.0, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " .. " + std::to_string(c.b));
    // Three rows with only the middle one drawn, so a write into a neighbouring row shows as well.
    SoftFrame f(16, 3, 32);
    f.fill(kSentinel32);
    gSpanFlags = kSpanShaded;
    fillSpan32(1, spanEdge(c.a), spanEdge(c.b));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool covered = y == 1 && x >= c.first && x < c.first + c.count;
        ASSERT_EQ(f.pixel(x, y), covered ? kWhiteShaded : kSentinel32) << x << "," << y;
      }
  }
}

TEST(PixelRoutines, RowsOffTheScreenDrawNothing) {
  SoftFrame f(8, 2, 32);
  f.fill(kSentinel32);
  gSpanFlags = kSpanShaded | kSpanDepthTest | kSpanDepthWrite;
  // One row above, the first one below, and two far away. For the last, 2^30 rows of 8 pixels no
  // longer fit a 32-bit offset, so the row has to be checked before an address is formed.
  for (int row : {-1, 2, 1440, 1 << 30}) {
    fillSpan32(row, spanEdge(0), spanEdge(8));
    fillSpanPlain32(row, spanEdge(0), spanEdge(8));
  }
  EXPECT_EQ(rowPixels(f, 0), std::vector<uint32_t>(8, kSentinel32));
  EXPECT_EQ(rowPixels(f, 1), std::vector<uint32_t>(8, kSentinel32));
}

TEST(PixelRoutines, FillersOfAnotherDepthLeaveTheFrameAlone) {
  // The row holds 8 x 2 = 16 bytes, and a 32-bit filler would write 32, past its end. The fillers
  // must compare the screen's depth first.
  SoftFrame f(8, 1, 16);
  f.fill(0x1234);
  gSpanFlags = kSpanShaded;
  fillSpan32(0, spanEdge(0), spanEdge(8));
  fillSpanPlain32(0, spanEdge(0), spanEdge(8));
  fillSpanLegacy32(0, spanEdge(0), spanEdge(8));
  EXPECT_EQ(rowPixels(f, 0), std::vector<uint32_t>(8, 0x1234));
}

// Texture u runs across a span from half a texel in: pixel i shows texel column i.
TEST(PixelRoutines, TexelsFollowTheInterpolatedCoordinates) {
  constexpr int kTexel = 1 << 19;  // one texel of a 32-texel texture in 8.24
  const int n = 10;
  SoftFrame f(16, 1, 32);
  f.useIndexTexture();
  SScanEdge l = spanEdge(3), r = spanEdge(3 + n);
  // Starting half a texel in keeps each sample away from a texel border. The step is rounded down
  // and falls slightly short of one texel, so from 0 pixel 1 would still show column 0.
  l.u = kTexel / 2;
  // The fillers divide the difference between the edges by n + 1, not n. Eleven texels over 10
  // pixels therefore give a step of one texel.
  r.u = kTexel / 2 + (n + 1) * kTexel;

  gSpanFlags = kSpanTextured;
  fillSpanPlain32(0, l, r);
  for (int i = 0; i < n; ++i) EXPECT_EQ(f.pixel(3 + i, 0), gTextureColors32[i]) << i;

  gSpanFlags = kSpanTextured | kSpanShaded;
  // The edges are passed right to left; the filler has to swap all their values along with x.
  fillSpan32(0, r, l);
  // 0xFFF is the lane 0x7FFF shifted down by 3. A channel of 252 becomes (252 x 16 x 4095) >> 16 =
  // 251.
  auto shaded = [](uint32_t c) { return (c * 16 * 0xFFF) >> 16; };  // the highest intensity
  for (uint32_t i = 0; i < uint32_t(n); ++i)
    EXPECT_EQ(f.pixel(3 + int(i), 0), shaded(i) << 16 | shaded(255 - i) << 8 | shaded(2 * i)) << i;
}

// Larger depth values are nearer. The span at 2000 is drawn over stored depths up to and including
// 2000 and hidden by 2001. Test and write are independent flags: writing without testing also
// replaces the nearer 5000.
TEST(PixelRoutines, DepthTestKeepsNearerPixelsAndDepthWriteStoresTheSpanDepth) {
  const int32_t stored[] = {-5, 0, 1999, 2000, 2001, 5000};
  struct Case {
    uint32_t flags;
    bool drawn[6];
    int32_t depthAfter[6];
  };
  const Case cases[] = {
      {kSpanShaded | kSpanDepthTest | kSpanDepthWrite,
       {true, true, true, true, false, false},
       {2000, 2000, 2000, 2000, 2001, 5000}},
      {kSpanShaded | kSpanDepthTest, {true, true, true, true, false, false}, {-5, 0, 1999, 2000, 2001, 5000}},
      {kSpanShaded | kSpanDepthWrite, {true, true, true, true, true, true}, {2000, 2000, 2000, 2000, 2000, 2000}},
      {kSpanShaded, {true, true, true, true, true, true}, {-5, 0, 1999, 2000, 2001, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    for (auto filler : {fillSpan32, fillSpanPlain32}) {
      SoftFrame f(6, 1, 32);
      f.fill(kSentinel32);
      for (int x = 0; x < 6; ++x) f.depths[x] = stored[x];
      gSpanFlags = c.flags;
      // The plain filler does not shade and draws the current colour instead, so the index is set
      // here and not inherited from an earlier test.
      gCurrentColor = 0;
      filler(0, spanEdge(0, 0xFFFF, 2000), spanEdge(6, 0xFFFF, 2000));
      for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(f.pixel(x, 0) != kSentinel32, c.drawn[x]) << x;
        EXPECT_EQ(f.depth(x, 0), c.depthAfter[x]) << x;
      }
    }
  }
}

TEST(PixelRoutines, ClearedDepthPassesEveryDepthFromZeroUp) {
  SoftFrame f(4, 1, 32);
  f.fill(kSentinel32);
  f.fillDepth(0);
  gSpanFlags = kSpanShaded | kSpanDepthTest | kSpanDepthWrite;
  fillSpan32(0, spanEdge(0, 0xFFFF, 0), spanEdge(2, 0xFFFF, 0));
  // Equal depth passes the test, so 0 is drawn on a cleared buffer while -1 is hidden.
  fillSpan32(0, spanEdge(2, 0xFFFF, -1), spanEdge(4, 0xFFFF, -1));
  EXPECT_EQ(rowPixels(f, 0), (std::vector<uint32_t>{kWhiteShaded, kWhiteShaded, kSentinel32, kSentinel32}));
}

TEST(PixelRoutines, DepthWriteAloneTouchesOnlyTheDepthBuffer) {
  for (auto filler : {fillSpan32, fillSpanPlain32, fillSpanLegacy32}) {
    SoftFrame f(8, 1, 32);
    f.fill(kSentinel32);
    f.fillDepth(7);
    // With this flag alone no colour is produced, and since the depth test is off, 300 replaces
    // the stored 7 without a comparison.
    gSpanFlags = kSpanDepthWrite;
    filler(0, spanEdge(6, 0, 300), spanEdge(2, 0, 300));
    EXPECT_EQ(rowPixels(f, 0), std::vector<uint32_t>(8, kSentinel32));
    EXPECT_EQ(f.depths, (std::vector<int32_t>{7, 7, 300, 300, 300, 300, 7, 7}));
  }
}

TEST(PixelRoutines, IntensitiesShadeEachChannel) {
  struct Case {
    int32_t red, green, blue;
    uint32_t pixel;
  };
  // For 0x8000 the lane is 0x4000, shifted down to 2048, and (255 x 16 x 2048) >> 16 = 127, or
  // 0x7F. The last case uses three different intensities to show that the channels do not mix.
  const Case cases[] = {
      {0xFFFF, 0xFFFF, 0xFFFF, 0x00FEFEFE}, {0x8000, 0x8000, 0x8000, 0x007F7F7F}, {0, 0, 0, 0},
      {0x1234, 0x1234, 0x1234, 0x00121212}, {0xFFFF, 0x8000, 0, 0x00FE7F00},
  };
  for (const Case& c : cases) {
    SoftFrame f(4, 1, 32);
    SScanEdge l = spanEdge(0), r = spanEdge(4);
    l.red = r.red = c.red;
    l.green = r.green = c.green;
    l.blue = r.blue = c.blue;
    gSpanFlags = kSpanShaded;
    fillSpan32(0, l, r);
    EXPECT_EQ(rowPixels(f, 0), std::vector<uint32_t>(4, c.pixel)) << std::hex << c.red << " " << c.green;
  }
}

TEST(PixelRoutines, IntensityFallingBelowZeroStaysBlackToTheEndOfTheSpan) {
  SoftFrame f(7, 1, 32);
  // Halved, the intensity runs from 4096 to -12288 in 7 + 1 steps of -2048: 4096, 2048, 0 and then
  // below. A negative lane read as unsigned would turn bright, so it is held at zero.
  SScanEdge l = spanEdge(0, 0x2000), r = spanEdge(7, -0x6000);
  gSpanFlags = kSpanShaded;
  fillSpan32(0, l, r);
  EXPECT_EQ(rowPixels(f, 0), (std::vector<uint32_t>{0x1F1F1F, 0x0F0F0F, 0, 0, 0, 0, 0}));
}

TEST(PixelRoutines, FogMovesTowardTheFogColourByTheFogAmount) {
  struct Case {
    uint32_t flags;
    int32_t fog;
    uint32_t pixel;
  };
  // The weight is fog >> 8, and the two weights add up to 255 while the sum is divided by 256.
  // Without fog 254 thus drops to (254 x 255) >> 8 = 253, and at full fog 0x20 shows as 0x1F.
  // Halfway, red is (254 x 127 + 32 x 128) >> 8 = 142, or 0x8E.
  const Case cases[] = {
      {kSpanShaded | kSpanFog, 0, 0x00FDFDFD},
      {kSpanShaded | kSpanFog, 0x8000, 0x008E9EAE},
      {kSpanShaded | kSpanFog, 0xFFFF, 0x001F3F5F},
      {kSpanShaded, 0xFFFF, kWhiteShaded},  // fog amount without the fog flag does nothing
  };
  for (const Case& c : cases) {
    SoftFrame f(3, 1, 32);
    gSpanFlags = c.flags;
    gSpanFogColor = 0x00204060;
    fillSpan32(0, spanEdge(0, 0xFFFF, 0, 0, c.fog), spanEdge(3, 0xFFFF, 0, 0, c.fog));
    EXPECT_EQ(rowPixels(f, 0), std::vector<uint32_t>(3, c.pixel)) << c.fog;
  }
}

// Source (254, 127, 0) after shading, weight 64 (opacity 128 x alpha 0x8000).
TEST(PixelRoutines, AlphaPixelsBlendByTypeAtEachDepth) {
  struct Case {
    int bpp;
    int type;
    uint32_t pixel;
  };
  // Red at 32 bits, over a frame value of 100: type 0 gives (254 x 64 + 100 x 191) >> 8 = 138,
  // type 1 (254 x 64 + 100 x 256) >> 8 = 163, type 2 (100 x 254) >> 8 = 99 and type 3 (254 x 64 +
  // 100 x 1) >> 8 = 63. At 16 bits type 2 adds the weighted source as well.
  const Case cases[] = {
      {32, 0, 0x008A456F}, {32, 1, 0x00A35196}, {32, 2, 0x00631800}, {32, 3, 0x003F3895},
      {16, 0, 0x820D},     {16, 1, 0x9A72},     {16, 2, 0x99A0},     {16, 3, 0x39B1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bpp) + " type " + std::to_string(c.type));
    SoftFrame f(4, 1, c.bpp);
    f.useBgraTexture(0x80FF8000);
    // The 16-bit background uses multiples of 8, which 5-6-5 stores without loss, so the blend
    // starts from exactly these values.
    f.fill(c.bpp == 32 ? 0xFF643296 : rgb565(96, 48, 144));  // the fourth byte is not a channel
    f.fillDepth(0);
    gSpanFlags = kGameAlphaFlags;
    gSpanBlendType = c.type;
    const SScanEdge l = spanEdge(0, 0xFFFF, 10, 0, 0, 0x8000), r = spanEdge(4, 0xFFFF, 10, 0, 0, 0x8000);
    (c.bpp == 32 ? fillSpan32 : fillSpan16)(0, l, r);
    EXPECT_EQ(rowPixels(f, 0), std::vector<uint32_t>(4, c.pixel));
    EXPECT_EQ(f.depths, std::vector<int32_t>(4, 10));
  }
}

// The full-path filler as its steps read, one pixel at a time, for the
// comparison below: the values at pixel i are the left edge's plus i steps;
// the intensity lanes are stepped and clamped at zero. At 16 bits per pixel
// the frame is 5-6-5.
struct ReferenceSpan {
  static uint32_t ch(uint32_t c, int k) { return (c >> (8 * k)) & 0xFF; }
  // The low bits are left zero and not filled from the high ones: a full red of 31 becomes 248,
  // not 255.
  static uint32_t spread565(uint32_t p) { return (p & 0xF800) << 8 | (p & 0x07E0) << 5 | (p & 0x001F) << 3; }
  static uint32_t fold565(uint32_t c) { return (c & 0xF80000) >> 8 | (c & 0x00FC00) >> 5 | (c & 0x0000F8) >> 3; }

  // Draws one row into the given copies. It does not clip, so the caller must keep both edges
  // within the row.
  static void fill(int bpp, std::vector<uint32_t>& frame, std::vector<int32_t>& depth, const SScanEdge& a,
                   const SScanEdge& b) {
    const SScanEdge& l = a.x <= b.x ? a : b;
    const SScanEdge& r = a.x <= b.x ? b : a;
    const int x0 = l.x >> 16, n = (r.x >> 16) - x0;
    if (n <= 0) return;
    // Dividing by n + 1 means the right edge's values are never reached: a span of one pixel has a
    // step of half the difference but shows only the left value.
    const uint32_t rec = 0xFFFFFFFFu / uint32_t(n + 1);
    auto step = [rec](int32_t from, int32_t to) {
      // The difference is taken unsigned because u and v use all 32 bits and a signed subtraction
      // could overflow. The high half of the 64-bit product is the step, rounded down.
      return int32_t((int64_t(int32_t(uint32_t(to) - uint32_t(from))) * int64_t(rec)) >> 32);
    };
    auto at = [](int32_t start, int32_t d, int i) { return int32_t(uint32_t(start) + uint32_t(d) * uint32_t(i)); };
    const uint32_t flags = gSpanFlags;
    const int32_t du = step(l.u, r.u), dv = step(l.v, r.v), dz = step(l.z, r.z);
    const int32_t dfog = step(l.fog, r.fog), dalpha = step(l.alpha, r.alpha);
    // Halving lets intensities up to 0xFFFF fit a signed 16-bit lane, as 0x7FFF at most.
    const int32_t lv[3] = {l.blue >> 1, l.green >> 1, l.red >> 1}, rv[3] = {r.blue >> 1, r.green >> 1, r.red >> 1};
    int16_t lane[3], dlane[3];
    for (int c = 0; c < 3; ++c) lane[c] = int16_t(lv[c]), dlane[c] = int16_t(step(lv[c], rv[c]));

    for (int i = 0; i < n; ++i) {
      const int x = x0 + i;
      const int32_t z = at(l.z, dz, i), u = at(l.u, du, i), v = at(l.v, dv, i);
      const int32_t fog = (flags & kSpanFog) ? at(l.fog, dfog, i) : 0;
      const int32_t alpha = at(l.alpha, dalpha, i);
      // The lanes move on before any of the exits below, so a pixel that is hidden or transparent
      // still advances the intensity for the next one.
      int16_t now[3] = {lane[0], lane[1], lane[2]};
      for (int c = 0; c < 3; ++c) {
        const int16_t next = int16_t(uint16_t(lane[c] + dlane[c]));
        lane[c] = next < 0 ? 0 : next;
      }
      // An exact comparison, not a bit test: with any further flag set, the pixel takes the full
      // path and its depth is written at the end.
      if (flags == kSpanDepthWrite) {
        depth[x] = z;
        continue;
      }
      if ((flags & kSpanDepthTest) && z < depth[x]) continue;
      // The masks wrap the coordinates, so any 32-bit u or v lands inside the texture. The two
      // parts are simply added, so the v part has to be already scaled by the row width.
      const uint32_t offset = ((uint32_t(u) >> gTextureShiftU) & uint32_t(gTextureMaskU)) +
                              ((uint32_t(v) >> gTextureShiftV) & uint32_t(gTextureMaskV));
      uint32_t texel, opacity;
      if (gTextureIsBgra) {
        texel = reinterpret_cast<const uint32_t*>(gTextureTexels)[offset];
        opacity = texel >> 24;
      } else {
        texel = gTextureColors32[gTextureTexels[offset]];
        opacity = gTextureOpacity ? gTextureOpacity[offset] : 255;
      }
      // Only stepped lanes are clamped at zero. A negative start is read as unsigned in the first
      // pixel, up to 8191 after the shift, and (255 x 16 x 8191) >> 16 = 509 needs the limit of
      // 255.
      auto shade = [&](uint32_t c) {
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k)
          out |= std::min<uint32_t>(255, ((16 * ch(c, k)) * (uint32_t(uint16_t(now[k])) >> 3)) >> 16) << (8 * k);
        return out;
      };
      auto fogged = [&](uint32_t c) {
        if (!(flags & kSpanFog)) return c;
        const uint32_t w = uint32_t(std::min(std::max(fog >> 8, 0), 255));
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) out |= ((ch(c, k) * (255 - w) + ch(gSpanFogColor, k) * w) >> 8) << (8 * k);
        return out;
      };
      uint32_t result;
      if (flags & kSpanAlpha) {
        // Leaves before the depth write as well, so an invisible texel cannot hide what is drawn
        // behind it later.
        if (opacity == 0) continue;
        // Opacity 255 with alpha 0xFFFF gives 254, so even a solid texel lets a trace of the frame
        // through.
        const uint32_t w = std::min<uint32_t>((opacity * uint32_t(std::min(std::max(alpha, 0), 0xFFFF))) >> 16, 255);
        const uint32_t src = fogged(shade(texel)), d = bpp == 32 ? frame[x] : spread565(frame[x]);
        result = 0;
        for (int k = 0; k < 3; ++k) {
          const uint32_t sc = ch(src, k), dc = ch(d, k);
          uint32_t sum;
          switch (gSpanBlendType) {
            case 1:
              // The factor 256 keeps the frame at full strength. The sum can exceed 16 bits and is
              // cut to 0xFFFF below, which makes the channel stop at 255 and not wrap.
              sum = sc * w + 256 * dc;
              break;
            case 2:
              sum = bpp == 32 ? dc * sc : dc * sc + sc * w;
              break;
            case 3:
              sum = dc * (255 - sc) + sc * w;
              break;
            default:
              sum = sc * w + dc * (255 - w);
              break;
          }
          result |= (std::min<uint32_t>(sum, 0xFFFF) >> 8) << (8 * k);
        }
      } else if (flags & kSpanTextured) {
        result = fogged(shade(texel));
      } else if (flags & kSpanShaded) {
        result = fogged(shade(0x00FFFFFF));
      } else {
        const uint8_t* e = gPalette[gCurrentColor & 0xFF];
        const uint32_t current =
            bpp == 32 ? gColorTable32[gCurrentColor & 0xFF] : uint32_t(e[0]) << 16 | e[1] << 8 | e[2];
        // Without fog the value passes through whole, including a fourth byte from gColorTable32;
        // fog rebuilds only three channels and drops it.
        result = (flags & kSpanFog) ? fogged(current) : current;
      }
      frame[x] = bpp == 32 ? result : fold565(result);
      // Reached only by pixels that were drawn, so depth and colour stay in step.
      if (flags & kSpanDepthWrite) depth[x] = z;
    }
  }
};

// Spans of every kind with random values drawn by the filler and by the
// reference agree pixel for pixel (the filler takes four pixels at a time
// where the values allow it).
TEST(PixelRoutines, FullPathMatchesTheOnePixelReference) {
  for (int bpp : {32, 16}) {
    SCOPED_TRACE(bpp);
    constexpr int kWidth = 64;
    // A fixed seed repeats the same spans on each run, so the trial number in a failure message is
    // enough to find the case again.
    uint32_t seed = 2024;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Scales by the high half of the product, which gives 0 to n - 1 and relies on the upper bits;
    // the low bits of such a generator repeat after short cycles.
    auto below = [&](uint32_t n) { return uint32_t((uint64_t(next()) * n) >> 32); };
    std::vector<uint8_t> opacity(32 * 32);
    // About a quarter of the texels are fully transparent, so that runs mixing skipped and drawn
    // pixels are common.
    for (auto& o : opacity) o = below(4) == 0 ? 0 : uint8_t(next() >> 24);
    const uint32_t flagChoices[] = {kSpanTextured, kSpanShaded, kSpanFog, kSpanAlpha, kSpanDepthTest, kSpanDepthWrite};
    for (int trial = 0; trial < 3000; ++trial) {
      SoftFrame f(kWidth, 1, bpp);
      const int texture = int(below(3));
      if (texture == 2) {
        f.useBgraTexture(0);
        for (auto& t : f.bgra) t = below(4) == 0 ? next() & 0x00FFFFFF : next();
      } else {
        f.useIndexTexture(texture == 1 ? opacity.data() : nullptr);
      }
      gSpanFlags = 0;
      for (uint32_t flag : flagChoices)
        if (below(2)) gSpanFlags |= flag;
      // Runs from 0 to 4; the 4 has no case of its own and must blend as type 0 does.
      gSpanBlendType = int(below(5));
      gSpanFogColor = next() & 0x00FFFFFF;
      gCurrentColor = int(below(256));
      for (int x = 0; x < kWidth; ++x) f.setPixel(x, 0, next()), f.depths[x] = int32_t(next() >> 2);
      for (int i = 0; i < 256; ++i)
        gPalette[i][0] = uint8_t(i), gPalette[i][1] = uint8_t(i * 3), gPalette[i][2] = uint8_t(i * 7);
      SScanEdge e[2];
      for (SScanEdge& edge : e) {
        edge = {};
        // Stays below 64 pixels because the reference does not clip.
        edge.x = int32_t(below(kWidth << 16));
        // Mostly in range; now and then an intensity or alpha beyond it.
        const bool wild = below(8) == 0;
        // An arithmetic shift keeps the sign, so wild values range over about plus or minus
        // 524288, far beyond what a 16-bit lane can hold.
        edge.red = wild ? int32_t(next()) >> 12 : int32_t(below(0x10000));
        edge.green = int32_t(below(0x10000));
        edge.blue = int32_t(below(0x10000));
        edge.alpha = wild ? int32_t(next()) >> 12 : int32_t(below(0x10000));
        edge.fog = int32_t(below(0x10000));
        edge.u = int32_t(next());
        edge.v = int32_t(next());
        edge.z = int32_t(next() >> 2);
      }
      std::vector<uint32_t> expected(kWidth);
      // Read back from the frame and not taken from the random numbers, since a 16-bit frame keeps
      // only part of each. The copy must be made before the filler runs.
      for (int x = 0; x < kWidth; ++x) expected[x] = f.pixel(x, 0);
      std::vector<int32_t> expectedDepth = f.depths;
      ReferenceSpan::fill(bpp, expected, expectedDepth, e[0], e[1]);
      (bpp == 32 ? fillSpan32 : fillSpan16)(0, e[0], e[1]);
      ASSERT_EQ(rowPixels(f, 0), expected) << "trial " << trial << " flags " << std::hex << gSpanFlags;
      ASSERT_EQ(f.depths, expectedDepth) << "trial " << trial << " flags " << std::hex << gSpanFlags;
    }
  }
  gSpanBlendType = 0;
}

TEST(PixelRoutines, FullyTransparentTexelsLeaveFrameAndDepth) {
  uint8_t opacity[32 * 32] = {};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) opacity[y * 32 + x] = (x & 1) ? 255 : 0;  // odd columns opaque
  SoftFrame f(6, 1, 32);
  f.useIndexTexture(opacity);
  f.fill(kSentinel32);
  f.fillDepth(0);
  gSpanFlags = kGameAlphaFlags;
  // Seven texels over 6 + 1 steps, starting half a texel in, so pixel x shows column x and even
  // pixels are the transparent ones.
  SScanEdge l = spanEdge(0, 0xFFFF, 50, 1 << 18), r = spanEdge(6, 0xFFFF, 50, (1 << 18) + 7 * (1 << 19));
  fillSpan32(0, l, r);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(f.pixel(x, 0) == kSentinel32, x % 2 == 0) << x;
    EXPECT_EQ(f.depth(x, 0), x % 2 ? 50 : 0) << x;
  }
}

TEST(PixelRoutines, PlainFillersLeaveTransparentAndBlendedSurfacesUndrawn) {
  uint8_t opacity[32 * 32];
  std::fill(std::begin(opacity), std::end(opacity), uint8_t(128));
  struct Case {
    const char* what;
    bool opacityPlane;
    uint32_t flags;
    bool drawn;
  };
  // An opacity plane or the blend flag is enough to make the plain fillers give up, and then the
  // depth stays untouched too. The alpha flag without either still draws.
  const Case cases[] = {
      {"the game's alpha surface", true, kGameAlphaFlags, false},
      {"an opacity plane, flat colour", true, kSpanDepthWrite | kSpanTextured, false},
      {"blended, no opacity plane", false, kSpanTextured | kSpanBlend, false},
      {"blended current colour", false, kSpanBlend, false},
      {"alpha flag alone: the texel, unblended", false, kSpanTextured | kSpanAlpha | kSpanDepthWrite, true},
  };
  for (int bpp : {16, 32}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(bpp));
      SoftFrame f(8, 1, bpp);
      f.useIndexTexture(c.opacityPlane ? opacity : nullptr);
      const uint32_t background = bpp == 32 ? 0x00406080u : 0x4208u;
      f.fill(background);
      f.fillDepth(-5);
      gSpanFlags = c.flags;
      // The intensity falls from 0xC000 to 0x4000, so any shading would show against the unshaded
      // palette colours.
      SScanEdge l = spanEdge(0, 0xC000, 9, 0, 0, 0x8000), r = spanEdge(8, 0x4000, 9, 1 << 24, 0, 0x8000);
      (bpp == 32 ? fillSpanPlain32 : fillSpanPlain16)(0, l, r);
      for (int x = 0; x < 8; ++x) {
        if (!c.drawn) {
          ASSERT_EQ(f.pixel(x, 0), background) << x;
          ASSERT_EQ(f.depth(x, 0), -5) << x;
          continue;
        }
        // The palette colour of the texel at u = x / 9 of the texture width, at full opacity.
        const uint8_t index = f.texels[size_t(x * 32 / 9)];
        ASSERT_EQ(f.pixel(x, 0), bpp == 32 ? gTextureColors32[index] : gTextureColors16[index]) << x;
        ASSERT_EQ(f.depth(x, 0), 9) << x;
      }
    }
  }
}

TEST(PixelRoutines, PlainFillersDrawThirtyTwoBitTexelsThroughTheFullPath) {
  for (int bpp : {16, 32}) {
    SCOPED_TRACE(bpp);
    std::vector<uint32_t> full, plain;
    for (int pass = 0; pass < 2; ++pass) {
      // A new frame for each pass, so that both blend over the same background.
      SoftFrame f(8, 1, bpp);
      f.useBgraTexture(0x80FF8000);
      f.fill(bpp == 32 ? 0x00406080 : 0x4208);
      gSpanFlags = kSpanTextured | kSpanAlpha | kSpanShaded;
      SScanEdge l = spanEdge(0, 0xC000, 9, 0, 0, 0xFFFF), r = spanEdge(8, 0x4000, 9, 1 << 24, 0, 0x8000);
      if (bpp == 32)
        (pass ? fillSpanPlain32 : fillSpan32)(0, l, r);
      else
        (pass ? fillSpanPlain16 : fillSpan16)(0, l, r);
      (pass ? plain : full) = rowPixels(f, 0);
      // Two rows left undrawn would also be equal; this makes sure that something was drawn.
      EXPECT_NE(f.pixel(3, 0), bpp == 32 ? 0x00406080u : 0x4208u);
    }
    EXPECT_EQ(plain, full);
  }
}

TEST(PixelRoutines, PlainFillersStorePaletteColoursAndTheCurrentColourUnshaded) {
  {
    SoftFrame f(4, 1, 16);
    f.useIndexTexture();
    gSpanFlags = kSpanTextured | kSpanShaded;  // shading is not part of the plain path
    SScanEdge l = spanEdge(0, 0x4000, 0, 1 << 18), r = spanEdge(4, 0x4000, 0, (1 << 18) + 5 * (1 << 19));
    fillSpanPlain16(0, l, r);
    EXPECT_EQ(rowPixels(f, 0), (std::vector<uint32_t>{gTextureColors16[0], gTextureColors16[1], gTextureColors16[2],
                                                      gTextureColors16[3]}));
  }
  // The current colour is the pixel of the 2D layer's colour index.
  for (int bpp : {32, 16}) {
    SoftFrame f(3, 1, bpp);
    const uint32_t saved32 = gColorTable32[9];
    const uint16_t saved16 = gColorTable16[9];
    // A nonzero top byte shows whether the whole 32-bit entry is copied or just its three
    // channels.
    gColorTable32[9] = 0xAABBCCDD;
    gColorTable16[9] = 0x5A5A;
    gCurrentColor = 9;
    gSpanFlags = 0;
    (bpp == 32 ? fillSpanPlain32 : fillSpanPlain16)(0, spanEdge(0), spanEdge(3));
    EXPECT_EQ(f.pixel(1, 0), bpp == 32 ? 0xAABBCCDDu : 0x5A5Au);
    if (bpp == 32) {
      // The full path stores it unchanged at 32 bits per pixel.
      f.fill(0);
      fillSpan32(0, spanEdge(0), spanEdge(3));
      EXPECT_EQ(f.pixel(2, 0), 0xAABBCCDDu);
    }
    gColorTable32[9] = saved32;
    gColorTable16[9] = saved16;
  }
}

TEST(PixelRoutines, PaletteScreensTakeTheNearestPaletteEntry) {
  SoftFrame f(4, 1, 8);
  std::memset(gPalette, 0, sizeof gPalette);
  const uint8_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {255, 0, 255}};
  for (int i = 0; i < 5; ++i) std::memcpy(gPalette[i + 10], colours[i], 3);
  // The remaining entries become green, far from the colours drawn here, so none of them can be
  // the nearest match.
  for (int i = 15; i < 256; ++i) gPalette[i][1] = 255;
  // Has to follow the palette changes, since the lookup from colour to entry is built from the
  // palette as it is now.
  buildQuickColorMap();
  gSpanFlags = kSpanShaded;
  SScanEdge l = spanEdge(0), r = spanEdge(2);
  fillSpan16(0, l, r);  // white
  l = spanEdge(2), r = spanEdge(4);
  l.green = l.blue = r.green = r.blue = 0;
  fillSpan16(0, l, r);  // red
  EXPECT_EQ(rowPixels(f, 0), (std::vector<uint32_t>{11, 11, 12, 12}));

  // Blending reads the frame's entries back through the palette.
  f.useBgraTexture(0xFF0000FF);
  gSpanFlags = kSpanTextured | kSpanShaded | kSpanAlpha | kSpanBlend;
  gSpanBlendType = 1;  // additive: red + blue is magenta
  fillSpan16(0, spanEdge(2), spanEdge(3));
  EXPECT_EQ(f.pixel(2, 0), 14u);
  EXPECT_EQ(f.pixel(3, 0), 12u);
}

TEST(PixelRoutines, ClearsCoverTheClipWindowAndDepthPairs) {
  SoftFrame f(8, 6, 32);
  f.fill(kSentinel32);
  f.fillDepth(9);
  // The right and bottom limits are inclusive: columns 2 to 5 and rows 1 to 3 are cleared, to 0
  // and not to the 123 passed in.
  gClipLeft = 2, gClipTop = 1, gClipRight = 5, gClipBottom = 3;
  clearWindow(123);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(f.pixel(x, y), (x >= 2 && x <= 5 && y >= 1 && y <= 3) ? 0u : kSentinel32) << x << "," << y;

  clearZBufferRows();  // rows 1 to 3, whole width
  for (int y = 0; y < 6; ++y) EXPECT_EQ(f.depth(7, y), (y >= 1 && y <= 3) ? 0 : 9) << y;

  f.fillDepth(9);
  // Column 3 is widened down to 2 and column 6 up to 7. Rows 4 and 5 lie below the clip window and
  // are still cleared, so that window does not limit this call.
  clearWindowZBuffer(3, 6, 4, 5);  // whole pairs: columns 2 to 7
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(f.depth(x, y), (x >= 2 && y >= 4) ? 0 : 9) << x << "," << y;

  f.fillDepth(9);
  clearWindowZBuffer(-100, 100, -100, 100);  // clipped to the screen
  EXPECT_EQ(f.depths, std::vector<int32_t>(48, 0));
}

// The driver table takes a plain function, which cannot carry state of its own, so the count is
// kept in a global.
int gDriverClears = 0;
int32_t countClearZ() {
  ++gDriverClears;
  return 1;
}

TEST(PixelRoutines, DepthClearGoesToTheActiveDriver) {
  SoftFrame f(4, 2, 32);
  f.fillDepth(9);
  const SDriverTable saved = gDriverTable;
  gDriverTable.APIDLLclearZBuffer = countClearZ;
  // Active just for the one call; the flag and the table are put back before the checks. With a
  // driver active the software depth buffer must keep its 9s.
  gDriverActive = 1;
  gDriverClears = 0;
  clearWindowZBuffer(0, 3, 0, 1);
  gDriverActive = 0;
  gDriverTable = saved;
  EXPECT_EQ(gDriverClears, 1);
  EXPECT_EQ(f.depths, std::vector<int32_t>(8, 9));
}

TEST(PixelRoutines, BitmapBlendsSkipFaintAndStoreSolidPixels) {
  // The opacity is multiplied by amount >> 8, which is 255 for the default amount. A product up to
  // 255 skips the pixel. From 65000 on type 0 stores the source as it is, while type 1 still adds,
  // with w = 65025 >> 8 = 254.
  struct Case {
    int type;
    uint8_t opacity;
    uint32_t pixel;
    int32_t amount = 0xFFFF;
  };
  const uint32_t d = 0x00204080;  // (32, 64, 128)
  const Case cases[] = {
      {0, 255, 0x00C86400},  // 255 x 255 >= 65000: stored unblended
      {0, 1, d},             // 1 x 255 <= 255: left alone
      {0, 128, 0x00735140},  // w = 127: (s 127 + d 128) >> 8
      {1, 255, 0x00E6A380},  // additive with w = 254: (s 254 + 256 d) >> 8
      // Amounts above 0xFFFF scale the opacity further: 100 x 512 = 51200, w = 200.
      {1, 100, 0x00BC8E80, 0x20000},
      {0, 200, 0x00C86400, 0x1FF00},  // 200 x 511 >= 65000: stored unblended
  };
  for (int bpp : {32, 16}) {
    SoftFrame f(1, 1, bpp);            // the screen's pixel layout
    gTextureColors32[3] = 0x00C86400;  // (200, 100, 0)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(bpp) + ": " + std::to_string(c.type * 1000 + c.opacity) + " at " +
                   std::to_string(c.amount));
      const uint8_t indices[2] = {3, 3}, opacities[2] = {c.opacity, c.opacity};
      gSpanBlendType = c.type;
      if (bpp == 32) {
        uint32_t row[2] = {d, d};
        blendSpan32(row, indices, opacities, c.amount, 2);
        EXPECT_EQ(row[0], c.pixel);
        EXPECT_EQ(row[1], c.pixel);
      } else {
        uint16_t row[1] = {rgb565(32, 64, 128)};
        blendSpan16(row, indices, opacities, c.amount, 1);
        EXPECT_EQ(row[0], rgb565(c.pixel >> 16, (c.pixel >> 8) & 0xFF, c.pixel & 0xFF));
      }
    }
  }
  uint32_t untouched = d;
  const uint8_t index = 3, opacity = 255;
  // A count of zero must not touch the row, even with a solid pixel waiting.
  blendSpan32(&untouched, &index, &opacity, 0xFFFF, 0);
  EXPECT_EQ(untouched, d);
  gSpanBlendType = 0;
}

TEST(PixelRoutines, LegacyFillersShadeByTheirIntensityFlags) {
  struct Case {
    uint32_t flags;
    int32_t red;  // the red field (the one-intensity source)
    uint32_t pixel;
  };
  const uint32_t white = 0x00FFFFFF;
  const Case cases[] = {
      {kSpanFlatIntensity, 0, 0x007F7F7F},             // flat: (0x900 - 0x100) >> 4 = 128 -> lane 16384
      {kSpanOneIntensity, 0x100 + 0x800, 0x007F7F7F},  // one intensity 0x800 x 8 = 16384
      {kSpanOneIntensity, 0x50, 0},                    // below 0x100: black
      {0, 0, 0x00FEFEFE},                              // full intensity 255 x 128
  };
  const uint32_t saved = gColorTable32[4];
  // White in the current colour's slot makes the resulting pixel a direct reading of the
  // intensity.
  gColorTable32[4] = white;
  for (const Case& c : cases) {
    SoftFrame f(2, 1, 32);
    gCurrentColor = 4;
    gLegacyIntensity = 0x900;
    gSpanFlags = c.flags;
    SScanEdge l = spanEdge(0), r = spanEdge(2);
    l.red = r.red = c.red;
    fillSpanLegacy32(0, l, r);
    EXPECT_EQ(f.pixel(0, 0), c.pixel) << c.flags;
  }
  gColorTable32[4] = saved;
}

TEST(PixelRoutines, LegacyBlendedSurfacesSkipPaletteColourZero) {
  SoftFrame f(4, 1, 32);
  f.useIndexTexture();
  gTextureColors32[1] = 0;  // texel column 1 is black
  f.fill(0x00102030);
  gSpanFlags = kSpanTextured | kSpanBlend | kSpanAlpha;
  gSpanBlendType = 1;
  gLegacyAlphaLevel = 255;
  // Five texels over 4 + 1 steps put column x at pixel x, so pixel 1 falls on the black entry and
  // pixel 2 on a coloured one.
  SScanEdge l = spanEdge(0, 0, 0, 1 << 18), r = spanEdge(4, 0, 0, (1 << 18) + 5 * (1 << 19));
  fillSpanLegacy32(0, l, r);
  EXPECT_EQ(f.pixel(1, 0), 0x00102030u);
  EXPECT_NE(f.pixel(2, 0), 0x00102030u);
  gLegacyAlphaLevel = 255;
  // Back to full intensity: (0x100 + 255 x 16 - 0x100) >> 4 = 255.
  gLegacyIntensity = 0x100 + 255 * 16;
}

TEST(PixelRoutines, LegacyFillersBlendByTheOpacityOfTheFrontEnd) {
  uint8_t opacity[32 * 32];
  // With each texel at 255, the level set through the front end is the only thing that changes the
  // weight.
  std::fill(std::begin(opacity), std::end(opacity), uint8_t(255));
  SoftFrame f(4, 1, 32);
  f.useIndexTexture(opacity);
  gSpanFlags = kSpanTextured;
  gSpanBlendType = 0;
  // Texel 0 is pure green; the frame is black, so the green channel is the weight.
  auto green = [&f](float level) {
    f.fill(0);
    CMini3D::setOpacity(level);
    SScanEdge l = spanEdge(0), r = spanEdge(4);
    fillSpanLegacy32(0, l, r);
    return int(f.pixel(1, 0) >> 8 & 0xFF);
  };
  const int full = green(1.0f), half = green(0.5f), none = green(0.0f);
  CMini3D::setOpacity(1.0f);
  EXPECT_GT(full, 240);
  // Weights (255 x level x 256) >> 16: 254 at full opacity, 126 at 0.5 (level 127).
  EXPECT_NEAR(half, full * 126 / 254, 2);
  EXPECT_EQ(none, 0);
}

TEST(PixelRoutines, SpanRoutineEntryCallsTheCurrentRoutine) {
  SoftFrame f(4, 1, 32);
  f.fill(kSentinel32);
  gSpanFlags = kSpanShaded;
  // With no routine set, the call must return without drawing.
  gSpanRoutine = nullptr;
  callSpanRoutine(0, spanEdge(0), spanEdge(4));
  EXPECT_EQ(f.pixel(0, 0), kSentinel32);
  gSpanRoutine = fillSpan32;
  callSpanRoutine(0, spanEdge(0), spanEdge(4));
  gSpanRoutine = nullptr;
  EXPECT_EQ(f.pixel(0, 0), kWhiteShaded);
}

}  // namespace

namespace {

TEST(PixelRoutines, LegacyAlphaLevelRidesInTheFogFieldWithoutFog) {
  // Flag 0x100 without flag 0x08: the interpolated fog field is the level of
  // a blended surface (0xFFFF opaque, 0 invisible), and no fog is applied.
  const struct {
    int32_t level;
    bool drawn;
  } cases[] = {{0xFFFF, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    SoftFrame f(4, 1, 32);
    f.useIndexTexture();
    f.fill(0);
    gSpanFlags = kSpanTextured | kSpanBlend | kSpanFogAlpha;
    // Magenta, so fog applied by mistake would show in red and blue, which are almost zero in the
    // texel.
    gSpanFogColor = 0x00FF00FF;
    // Both edges have the same u, so the step is zero and all four pixels show column 3.
    SScanEdge l = spanEdge(0, 0, 0, 3 << 19, c.level), r = spanEdge(4, 0, 0, 3 << 19, c.level);
    fillSpanLegacy32(0, l, r);
    // Texel column 3 is palette index 3: (3, 252, 6), at full intensity 255 x 128.
    const uint32_t full = (((3 * 16) * 4080) >> 16) << 16 | (((252 * 16) * 4080) >> 16) << 8 | (((6 * 16) * 4080) >> 16);
    // Level 0xFFFF weighs 255 of 256, so green goes from 252 to 251 by shading and to (251 x 255)
    // >> 8 = 250 by the blend over black.
    const uint32_t want = c.drawn ? (((full >> 16) * 255 >> 8) << 16 | (((full >> 8) & 0xFF) * 255 >> 8) << 8 |
                                     ((full & 0xFF) * 255 >> 8))
                                  : 0u;
    EXPECT_EQ(f.pixel(1, 0), want);
  }
}

}  // namespace
