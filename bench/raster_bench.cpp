// Fill rate of the software rasteriser against the memory bandwidth of the
// same frame buffer. Each iteration covers the whole 32-bit screen once with
// triangles (two per square tile, with varying texture coordinates, colours
// and depths) through the span fillers; Mpix/s counts the pixels filled.
// The arguments are width, height and the tile side: 160 measures the fill
// rate of large triangles, 16 shows the set-up cost of small ones.
// The memset line writes the same frame with memset: its Mpix/s is its
// bandwidth divided by 4 bytes a pixel, the yardstick for the fill rates.
// The lines ending in 16 fill a 16-bit (5-6-5) screen.
// The Legacy lines draw the same triangles through the legacy renderer's
// rasteriser (projected fixed-point vertex records, edges at row boundaries)
// into its span fillers: the legacy filler with one intensity a vertex and a
// depth test (its opcodes 41 and 42), the plain filler, and the perspective
// shading type whose filler divides u and v by the depth at each span's ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/system/clock.h"
#include "render/legacy/polygon_raster.h"
#include "render/mini3d.h"
#include "render/pixel_routines.h"
#include "render/screen.h"
#include "render/soft_raster.h"
#include "render/texture_cache.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"

namespace {

// A screen of the given size (32 bits per pixel, or 16 in 5-6-5) with a
// 256 x 256 palettised texture selected.
void useScreen(int width, int height, int bpp = 32) {
  gScreenWidth = width;
  gScreenHeight = height;
  gScreenBpp = bpp;
  if (bpp == 16) {
    gRedShift = 11, gRedScale = 8, gRedLoss = 3, gGreenShift = 5, gGreenScale = 4, gGreenLoss = 2;
    gBlueShift = 0, gBlueScale = 8, gBlueLoss = 3;
    buildColorTable16();
  } else {
    gRedShift = 16, gRedScale = 1, gRedLoss = 0, gGreenShift = 8, gGreenScale = 1, gGreenLoss = 0;
    gBlueShift = 0, gBlueScale = 1, gBlueLoss = 0;
  }
  allocateScreenBuffers();
  if (!gTextureCache) initTexture(kTextureCacheSlots);
  static STextureRef ref = {kTextureRefKind, 0, "bench"};
  uint8_t* pixels = new uint8_t[256 * 256];
  uint8_t* palette = new uint8_t[768];
  uint32_t seed = 7;
  for (int i = 0; i < 256 * 256; ++i) pixels[i] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 37);
  createTexture(ref, 256, pixels, palette, nullptr);
  std::memset(gZBuffer, 0, size_t(width) * height * 4);
}

// Two triangles for each tile of the screen.
std::vector<STLVertex> screenTriangles(int width, int height, int tile) {
  std::vector<STLVertex> out;
  uint32_t seed = 99;
  auto next = [&seed] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
  for (int y = 0; y < height; y += tile)
    for (int x = 0; x < width; x += tile) {
      STLVertex corner[4] = {};
      const float cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
      for (int i = 0; i < 4; ++i) {
        STLVertex& v = corner[i];
        v.sx = std::min(float(x) + cx[i] * float(tile), float(width));
        v.sy = std::min(float(y) + cy[i] * float(tile), float(height));
        v.rhw = 0.1f + 0.05f * next();
        v.z = 1 / v.rhw;
        v.u = cx[i] * (0.5f + next());
        v.v = cy[i] * (0.5f + next());
        v.r = next(), v.g = next(), v.b = next(), v.a = 0.5f + 0.5f * next();
        v.fog = next();
      }
      for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(corner[i]);
    }
  return out;
}

void setRate(benchmark::State& state, int64_t pixelsPerIteration) {
  state.counters["Mpix/s"] =
      benchmark::Counter(double(pixelsPerIteration) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void fill(benchmark::State& state, uint32_t flags, int blendType, int mmx, int bpp = 32) {
  const int width = int(state.range(0)), height = int(state.range(1));
  useScreen(width, height, bpp);
  const std::vector<STLVertex> triangles = screenTriangles(width, height, int(state.range(2)));
  gSpanFlags = flags;
  gSpanBlendType = blendType;
  gSpanFogColor = 0x00406080;
  const int32_t savedMmx = gMmxAvailable;
  gMmxAvailable = mmx;
  for (auto _ : state) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
      CMini3D::rasteriseTriangle(triangles[i], triangles[i + 1], triangles[i + 2], kCullNone);
    benchmark::ClobberMemory();
  }
  gMmxAvailable = savedMmx;
  setRate(state, int64_t(width) * height);
}

// The same triangles as fixed-point vertex records: 16.16 screen positions,
// camera z 256 / rhw, u and v in 8.24, the red level as a shade index.
std::vector<SFixedVertex> legacyTriangles(const std::vector<STLVertex>& triangles) {
  std::vector<SFixedVertex> out;
  for (const STLVertex& t : triangles) {
    SFixedVertex v;
    v.screenX = int32_t(t.sx * 65536.0f);
    v.screenY = int32_t(t.sy * 65536.0f);
    v.z = int32_t(256.0f / t.rhw);
    v.invZ = 0x7FFFFFFF / v.z;
    v.u = int32_t(t.u * 16777216.0f);
    v.v = int32_t(t.v * 16777216.0f);
    v.red = 0x100 + int32_t(t.r * 4095.0f);
    out.push_back(v);
  }
  return out;
}

void legacyFill(benchmark::State& state, uint32_t flags, int shadingType, SpanRoutine filler) {
  const int width = int(state.range(0)), height = int(state.range(1));
  useScreen(width, height);
  const std::vector<SFixedVertex> triangles = legacyTriangles(screenTriangles(width, height, int(state.range(2))));
  gSpanFlags = flags;
  gSpanShadingType = shadingType;
  gSpanBlendType = 0;
  gSpanRoutine = filler;
  for (auto _ : state) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) rasterisePolygon(&triangles[i], 3);
    benchmark::ClobberMemory();
  }
  gSpanRoutine = nullptr;
  gSpanShadingType = 0;
  setRate(state, int64_t(width) * height);
}

constexpr uint32_t kDepth = kSpanDepthTest | kSpanDepthWrite;

void BM_LegacyFillTextured(benchmark::State& state) { legacyFill(state, 0x05 | kDepth, 1, fillSpanLegacy32); }
void BM_LegacyFillTexturedPlain(benchmark::State& state) { legacyFill(state, 0x01 | kDepth, 1, fillSpanPlain32); }
void BM_LegacyFillPerspective(benchmark::State& state) { legacyFill(state, 0x05 | kDepth, 5, fillSpanLegacy32); }

void BM_FillTextured(benchmark::State& state) { fill(state, 0x205 | kDepth, 0, 1); }
void BM_FillShaded(benchmark::State& state) { fill(state, kSpanShaded | kDepth, 0, 1); }
void BM_FillTexturedFogged(benchmark::State& state) { fill(state, 0x205 | kSpanFog | kDepth, 0, 1); }
void BM_FillTexturedBlended(benchmark::State& state) { fill(state, 0x205 | 0x122 | kDepth, 0, 1); }
void BM_FillTexturedPlain(benchmark::State& state) { fill(state, kSpanTextured | kDepth, 0, 0); }
void BM_FillTextured16(benchmark::State& state) { fill(state, 0x205 | kDepth, 0, 1, 16); }
void BM_FillTexturedBlended16(benchmark::State& state) { fill(state, 0x205 | 0x122 | kDepth, 0, 1, 16); }

void BM_MemsetFrame(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  useScreen(width, height);
  const size_t bytes = size_t(width) * height * 4;
  int value = 0;
  for (auto _ : state) {
    std::memset(gFrameBuffer, ++value & 0xFF, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(bytes) * state.iterations());
  setRate(state, int64_t(width) * height);
}

#define SCREEN_SIZES ->Args({640, 480, 160})->Args({1024, 768, 160})
BENCHMARK(BM_MemsetFrame) SCREEN_SIZES;
BENCHMARK(BM_FillTextured) SCREEN_SIZES->Args({640, 480, 16});
BENCHMARK(BM_FillShaded) SCREEN_SIZES;
BENCHMARK(BM_FillTexturedFogged) SCREEN_SIZES;
BENCHMARK(BM_FillTexturedBlended) SCREEN_SIZES;
BENCHMARK(BM_FillTexturedPlain) SCREEN_SIZES;
BENCHMARK(BM_FillTextured16) SCREEN_SIZES;
BENCHMARK(BM_FillTexturedBlended16) SCREEN_SIZES;
BENCHMARK(BM_LegacyFillTextured) SCREEN_SIZES->Args({640, 480, 16});
BENCHMARK(BM_LegacyFillTexturedPlain) SCREEN_SIZES;
BENCHMARK(BM_LegacyFillPerspective) SCREEN_SIZES;

}  // namespace
