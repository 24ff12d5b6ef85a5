// Shared set-up of the legacy renderer's tests: a small software frame with
// the 2D layer's viewport, an identity view with the eye at the origin, the
// default palette with its quick colour map, and the legacy state put back
// afterwards. A recording span routine captures what the rasterisers hand
// to the span fillers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/math/fixed_point.h"
#include "foundation/system/clock.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "render/driver_binding.h"
#include "render/legacy/fixed_lighting.h"
#include "render/legacy/legacy_renderer.h"
#include "render/legacy/polygon_clipper.h"
#include "render/legacy/polygon_raster.h"
#include "render/pixel_routines.h"
#include "render/soft_frame_fixture.h"

// One span as the rasteriser handed it over.
struct SRecordedSpan {
  int row;
  SScanEdge a, b;
};
inline std::vector<SRecordedSpan>& recordedSpans() {
  static std::vector<SRecordedSpan> spans;
  return spans;
}
inline void recordSpan(int row, const SScanEdge& a, const SScanEdge& b) { recordedSpans().push_back({row, a, b}); }

// A vertex record at camera (x, y, z) with its clip code or projection.
inline SFixedVertex cameraVertex(int32_t x, int32_t y, int32_t z) {
  SFixedVertex v;
  v.x = x, v.y = y, v.z = z;
  return v;
}

// The quick colour map of the default palette (built once: it takes a while).
inline void useDefaultQuickColorMap() {
  static const std::vector<uint8_t> map = [] {
    buildQuickColorMap();
    return std::vector<uint8_t>(gQuickColorMap, gQuickColorMap + sizeof gQuickColorMap);
  }();
  std::memcpy(gQuickColorMap, map.data(), map.size());
}

class LegacyFrame : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;

  LegacyFrame() : frame(kSize, kSize, 32) {}

  void SetUp() override {
    std::memcpy(savedVertices, gFixedVertices, sizeof savedVertices);
    std::memcpy(savedView, gFixedViewMatrix, sizeof savedView);
    savedEye = gFixedEye;
    savedViewer = gCameraFixedPos;
    savedMmx = gMmxAvailable;
    // Scale 31, centre 32 on both axes (y up), in the 2D layer's window.
    connectFixedScreen();
    setViewport(0, 0, kSize - 1, kSize - 1);
    const int32_t identity[9] = {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kFixedOne};
    std::memcpy(gFixedViewMatrix, identity, sizeof identity);
    gFixedEye = {};
    gCameraFixedPos = {};
    gMmxAvailable = 1;
    makeDefaultPalette(gPalette);
    useDefaultQuickColorMap();
    buildColorTable32();
    setAmbient(0x8000);
    setSpecular(1);
    setLightScales(kFixedOne, kFixedOne);
    setLightVector(0, 0, 0);
    resetLegacyRenderer();
    setCullWinding(0);
    setLinearDepth(0);
    setFarClip(0);
    resetRowLimit();
    gLegacyAlphaLevel = 255;
    gLegacyIntensity = 0x100 + 255 * 16;
    gSpanRoutine = nullptr;
    recordedSpans().clear();
    frame.fill(0);
    frame.fillDepth(0);
  }
  void TearDown() override {
    std::memcpy(gFixedVertices, savedVertices, sizeof savedVertices);
    std::memcpy(gFixedViewMatrix, savedView, sizeof savedView);
    gFixedEye = savedEye;
    gCameraFixedPos = savedViewer;
    gMmxAvailable = savedMmx;
    gSpanRoutine = nullptr;
    gSpanBlendType = 0;
    setCullWinding(0);
    setFarClip(0);
    resetLegacyRenderer();
    setLightVector(0, 0, 0);
  }

  // Puts a camera-space vertex into slot i with its clip code or projection.
  static void putVertex(int i, int32_t x, int32_t y, int32_t z) {
    gFixedVertices[i] = cameraVertex(x, y, z);
    clipProjectListVertex(i);
  }
  // Pixels of the frame that are not black.
  int litPixels() const {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) n += frame.pixel(x, y) != 0;
    return n;
  }

  SoftFrame frame;
  SFixedVertex savedVertices[kFixedVertexCount];
  int32_t savedView[9];
  SFixedVector savedEye, savedViewer;
  int32_t savedMmx = 0;
};
