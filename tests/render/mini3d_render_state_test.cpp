// Render state of the 3D front end: the polygon flag word, opacity, colour,
// fog, culling, overlay depth and the range checks on texture stages and
// driver texture handles.
#include <gtest/gtest.h>

#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/mini3d_recording_driver.h"
#include "render/pixel_routines.h"
#include "render/screen.h"

namespace {

using RenderState = Mini3DTest;

// In these rows the flag word is 0x205 plus what the state adds: the depth bits are OR-ed in as
// given, fog adds 0x8 and blending adds 0x122. The last row shows the sum: 0x205 | 0x40 | 0x8 |
// 0x122 = 0x36F.
TEST_F(RenderState, PolygonFlagsFollowDepthFogAndBlending) {
  struct Case {
    uint32_t depthBits;
    int fog, blend;
    uint32_t flags;
  } cases[] = {{0xC0, 0, 0, 0x2C5}, {0xC0, 1, 0, 0x2CD}, {0xC0, 0, 1, 0x3E7}, {0, 0, 0, 0x205}, {0x40, 1, 1, 0x36F}};
  for (const Case& c : cases) {
    CMini3D::setZBufferMode(c.depthBits);
    CMini3D::fogEnabled = c.fog;
    if (c.blend)
      CMini3D::enableAlphaBlending();
    else
      CMini3D::disableAlphaBlending();
    EXPECT_EQ(CMini3D::polygonFlags(), c.flags) << std::hex << c.flags;
  }
  // Depth bits 0xC0 without fog or blending is the state of the first row, so the results below
  // can be compared with its 0x2C5.
  CMini3D::setZBufferMode(0xC0);
  CMini3D::disableAlphaBlending();
  CMini3D::fogEnabled = 0;
  // An explicit flag word replaces the derived one but not the depth bits: 0x1 | 0xC0 gives 0xC1.
  // Passing -1 drops the override, and the derived 0x2C5 comes back.
  CMini3D::setPolygonFlags(0x1);
  EXPECT_EQ(CMini3D::polygonFlags(), 0xC1u);
  CMini3D::setPolygonFlags(-1);
  EXPECT_EQ(CMini3D::polygonFlags(), 0x2C5u);
}

TEST_F(RenderState, EveryDrawSetsTheSpanState) {
  installDriver(kRecordTransformed);
  CMini3D::setDestBlend(2);
  CMini3D::enableAlphaBlending();
  const SVertex v[3] = {{0, 0, 5, 0, 0, -1, 0, 0}, {1, 0, 5, 0, 0, -1, 0, 0}, {0, 1, 5, 0, 0, -1, 0, 0}};
  const uint16_t idx[3] = {0, 1, 2};
  // A stale value is planted so that the check for 0 proves the draw call writes the shading type,
  // rather than finding it already there.
  gSpanShadingType = 5;
  CMini3D::polyList(v, 3, idx, 1);
  EXPECT_EQ(gSpanFlags, 0x3E7u);
  EXPECT_EQ(gSpanShadingType, 0);
  EXPECT_EQ(gSpanBlendType, 2);
}

// The alpha byte is the clamped opacity times 255, cut off and not rounded: 0.5 gives 127.5 and is
// stored as 127, 0.999 gives 254.745 and is stored as 254. The float itself keeps its precision
// and reaches the driver as the fourth light constant.
TEST_F(RenderState, OpacityIsClampedAndSetsTheColoursAlpha) {
  installDriver(kRecordState);
  struct Case {
    float given, stored;
    uint32_t alphaByte;
  } cases[] = {{1.5f, 1.0f, 255}, {-0.2f, 0.0f, 0}, {0.5f, 0.5f, 127}, {0.999f, 0.999f, 254}};
  for (const Case& c : cases) {
    CMini3D::setOpacity(c.given);
    EXPECT_FLOAT_EQ(CMini3D::opacity, c.stored);
    EXPECT_EQ(CMini3D::getColor() >> 24, c.alphaByte) << c.given;
    EXPECT_FLOAT_EQ(gRecorder.lightConstants[3], c.stored);
    EXPECT_EQ(gLegacyAlphaLevel, int32_t(c.alphaByte));  // the 2D layer's level, 0..255
  }
}

TEST_F(RenderState, ColourSettersPackTheirLevels) {
  installDriver(kRecordState);
  // This setter takes no alpha; the top byte comes from the current opacity, which is still full
  // here.
  CMini3D::setColorF(1.0f, 0.5f, 0.0f);
  EXPECT_EQ(CMini3D::getColor(), 0xFFFF7F00u);
  CMini3D::setOpacity(0.5f);
  // The AB in the top byte is ignored. Alpha stays with the opacity set just before, 0.5, which
  // packs to 7F.
  CMini3D::setColor(0xAB123456);
  EXPECT_EQ(CMini3D::getColor(), 0x7F123456u);
  gRecorder.calls.clear();
  // Unlike setColor, this one takes alpha from its argument and writes it back to the opacity as
  // 0x80 / 255. The calls were cleared first so that the count covers only this change.
  CMini3D::setColorARGB(0x80FF0000);
  EXPECT_EQ(CMini3D::getColor(), 0x80FF0000u);
  EXPECT_FLOAT_EQ(CMini3D::opacity, 128.0f / 255.0f);
  EXPECT_EQ(gRecorder.count("APIDLLsetLightConstants"), 1);
  CMini3D::setColorARGB(0x8000FF00);  // the same alpha: the driver is not told again
  EXPECT_EQ(gRecorder.count("APIDLLsetLightConstants"), 1);
  // Alpha is the first argument. 0.25 * 255 = 63.75 packs to 3F, yet getColorF below returns 0.25
  // and not 63 / 255, so alpha must not be read back from the packed byte.
  CMini3D::setColorAlphaF(0.25f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(CMini3D::getColor(), 0x3F0000FFu);
  EXPECT_FLOAT_EQ(CMini3D::opacity, 0.25f);
  float a, r, g, b;
  CMini3D::getColorF(&a, &r, &g, &b);
  EXPECT_FLOAT_EQ(a, 0.25f);
  EXPECT_FLOAT_EQ(b, 1.0f);
  // Levels outside 0..1 saturate instead of spilling into the next byte.
  CMini3D::setColorF(2.0f, -1.0f, 0.5f);
  EXPECT_EQ(CMini3D::getColor() & 0xFFFFFF, 0xFF007Fu);
}

TEST_F(RenderState, FogNeedsTheDriversFogEntryWhileADriverIsActive) {
  installDriver(kRecordTransformed);  // no fog entry
  CMini3D::enableFog();
  EXPECT_EQ(CMini3D::fogEnabled, 0);
  installDriver(kRecordState);
  CMini3D::enableFog();
  EXPECT_EQ(CMini3D::fogEnabled, 1);
  CMini3D::disableFog();
  // With no active driver the missing fog entry no longer matters. The table is emptied as well,
  // so the entry installed above cannot be what lets fog through.
  gDriverActive = 0;
  gDriverTable = SDriverTable{};
  CMini3D::enableFog();
  EXPECT_EQ(CMini3D::fogEnabled, 1);
}

// The span fog colour follows the channel shifts of a 32-bit screen: with red at 0 and green at 8,
// 255 and 128 pack to 0x80FF. At 16 bits the shifts 11, 5 and 0 are not applied and the value
// stays 0xFF8000.
TEST_F(RenderState, FogColourForTheSoftwareFramesAndTheDriver) {
  const int32_t saved[4] = {gScreenBpp, gRedShift, gGreenShift, gBlueShift};
  struct Case {
    int32_t bpp, redShift, greenShift, blueShift;
    uint32_t expected;
  } cases[] = {{32, 16, 8, 0, 0x00FF8000}, {32, 0, 8, 16, 0x000080FF}, {16, 11, 5, 0, 0x00FF8000}};
  installDriver(kRecordState | kRecordTransformed);
  for (const Case& c : cases) {
    gScreenBpp = c.bpp;
    gRedShift = c.redShift;
    gGreenShift = c.greenShift;
    gBlueShift = c.blueShift;
    CMini3D::setFog(255, 128, 0, 100, 500);
    const SVertex v[3] = {{0, 0, 5, 0, 0, -1, 0, 0}, {1, 0, 5, 0, 0, -1, 0, 0}, {0, 1, 5, 0, 0, -1, 0, 0}};
    const uint16_t idx[3] = {0, 1, 2};
    // The span fog colour is read after a draw, since polyList is what prepares the span state.
    CMini3D::polyList(v, 3, idx, 1);
    EXPECT_EQ(gSpanFogColor, c.expected) << c.bpp;
  }
  EXPECT_EQ(CMini3D::getFogColor(), 0xFF8000u);
  EXPECT_FLOAT_EQ(gRecorder.fog[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(gRecorder.fog[3], 100.0f);
  EXPECT_FLOAT_EQ(gRecorder.fog[4], 500.0f);
  // The screen format is global, so it has to be put back or later tests would run with the 16-bit
  // layout of the last case. The checks above are EXPECTs, which do not leave the function on
  // failure.
  gScreenBpp = saved[0];
  gRedShift = saved[1];
  gGreenShift = saved[2];
  gBlueShift = saved[3];
}

TEST_F(RenderState, FogFactorOfAPointByItsDepth) {
  standardView();
  CMini3D::setFog(0, 0, 0, 100, 500);
  EXPECT_EQ(CMini3D::fogFactor(CVector(0, 0, 50)), 0.0f);
  EXPECT_EQ(CMini3D::fogFactor(CVector(0, 0, 100)), 0.0f);
  // Depth alone counts: (300 - 100) / (500 - 100) = 0.5, whatever x and y are.
  EXPECT_FLOAT_EQ(CMini3D::fogFactor(CVector(3, 1, 300)), 0.5f);
  EXPECT_EQ(CMini3D::fogFactor(CVector(0, 0, 500)), 1.0f);
  EXPECT_EQ(CMini3D::fogFactor(CVector(0, 0, 9000)), 1.0f);
  CMini3D::setFog(0, 0, 0, 200, 200);  // no fog band at all: a step
  EXPECT_EQ(CMini3D::fogFactor(CVector(0, 0, 199)), 0.0f);
  EXPECT_EQ(CMini3D::fogFactor(CVector(0, 0, 201)), 1.0f);
}

TEST_F(RenderState, OverlayDepthStepsNearerAndStopsAtTheNearDistance) {
  CMini3D::setNearFar(2.95f, 1600.0f);
  const float expected[] = {2.99f, 2.98f, 2.97f, 2.96f};
  for (float e : expected) EXPECT_NEAR(CMini3D::next2DDepth(), e, 1e-5);
  // The fifth step lands on the near distance, but repeated float steps of 0.01 may be off by a
  // rounding error, hence the tolerance. From then on the value must hold at 2.95 exactly.
  EXPECT_NEAR(CMini3D::next2DDepth(), 2.95f, 1e-5);
  EXPECT_FLOAT_EQ(CMini3D::next2DDepth(), 2.95f);
  EXPECT_FLOAT_EQ(CMini3D::next2DDepth(), 2.95f);
}

TEST_F(RenderState, CullingModesOutsideTheThreeAreIgnored) {
  installDriver(kRecordState);
  CMini3D::enableCulling(2);
  EXPECT_EQ(CMini3D::cullingMode, 2);
  EXPECT_EQ(gRecorder.cullingMode, 2);
  // Neither call may change the stored mode or reach the driver, so the count below stays at 1.
  CMini3D::enableCulling(7);
  CMini3D::enableCulling(-1);
  EXPECT_EQ(CMini3D::cullingMode, 2);
  EXPECT_EQ(gRecorder.count("APIDLLenableCulling"), 1);
  CMini3D::enableClipping();
  EXPECT_EQ(CMini3D::getClipping(), 31);
  CMini3D::disableClipping();
  EXPECT_EQ(CMini3D::getClipping(), 0);
}

TEST_F(RenderState, TextureStagesAndDriverHandlesAreRangeChecked) {
  installDriver(kRecordState);
  EXPECT_EQ(CMini3D::setTextureClamp(1, 1, 8), 0);
  EXPECT_EQ(CMini3D::setTextureClamp(1, 1, -1), 0);
  EXPECT_EQ(CMini3D::setTextureClamp(1, 1, 7), 1);
  EXPECT_EQ(gRecorder.count("APIDLLsetTextureClamp"), 1);
  // No handle handed out yet: none is passed on.
  EXPECT_EQ(CMini3D::selectTextureByHandle(5, 0), 0);
  gRecorder.textureHandle = 5;
  // Fetching a handle raises the highest one that may be selected. After 5 has been handed out, 6
  // and 0 are refused, and 3 is refused only because stage 8 is past the last stage, 7.
  EXPECT_EQ(CMini3D::getTextureHandle(), 5);
  EXPECT_EQ(CMini3D::selectTextureByHandle(5, 0), 1);
  EXPECT_EQ(CMini3D::selectTextureByHandle(6, 0), 0);
  EXPECT_EQ(CMini3D::selectTextureByHandle(0, 0), 0);
  EXPECT_EQ(CMini3D::selectTextureByHandle(3, 8), 0);
  EXPECT_EQ(gRecorder.count("APIDLLselectTextureByHandle"), 1);
  EXPECT_EQ(CMini3D::setMultiTextureBlend(9), 0);
  EXPECT_EQ(CMini3D::multiTextureBlend(), 0);
  CMini3D::setMultiTextureBlend(kBlendGloss);
  EXPECT_EQ(CMini3D::multiTextureBlend(), kBlendGloss);
}

}  // namespace
