// Drawing the water: the classic style (a flat coloured surface with 32
// animated texture frames) or, when the level has a water configuration
// file, the configured style (two 11 x 11 vertex sheets around the camera
// with a diffuse texture, a second texture and bump frames).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/simple_model.h"
#include "render/texture_cache.h"
#include "world/ground.h"
#include "scene/effect_support.h"
#include "scene/ground_draw_internal.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"

namespace {

constexpr int kWaterFrames = 32;
constexpr int kSheetSide = 11;
constexpr int kSheetVertices = kSheetSide * kSheetSide;
constexpr int kSheetTriangles = (kSheetSide - 1) * (kSheetSide - 1) * 2;

STextureRef gWaterFrames[kWaterFrames];  // classic frames, or the bump frames
STextureRef gDiffuseTexture = {kTextureRefKind, 0, ""};
STextureRef gSecondTexture = {kTextureRefKind, 0, ""};
CSimpleModel gSheets[2];
bool gSheetPrepared = false;
bool gBumpFrames = false;  // the configured style's frames are bump frames

// The near tile's triangles over a 5 x 5 patch (the terrain's LOD 2 list).
constexpr uint16_t kPatchTriangles[32 * 3] = {
    0,  5,  6,  0,  6,  1,  1,  6,  2,  2,  6,  7,  7,  8,  2,  2,  8,  3,  3,  8,  4,  4,  8,  9,
    9,  8,  14, 14, 8,  13, 13, 8,  12, 12, 8,  7,  7,  6,  12, 12, 6,  11, 11, 6,  10, 10, 6,  5,
    10, 15, 16, 10, 16, 11, 11, 16, 12, 12, 16, 17, 17, 18, 12, 12, 18, 13, 13, 18, 14, 14, 18, 19,
    19, 18, 24, 24, 18, 23, 23, 18, 22, 22, 18, 17, 17, 16, 22, 22, 16, 21, 21, 16, 20, 20, 16, 15};

bool artFileExists(const char* name) { return getFileSize("art", name) >= 0; }

// A texture name of the water: plain and short enough for its reference.
static_assert(kWaterTextureNameLimit == sizeof(STextureRef::name) - 1);
bool usableTextureName(const char* name) {
  return isPlainFileName(name) && std::strlen(name) <= kWaterTextureNameLimit;
}

void setName(STextureRef& ref, const char* name) {
  ref.kind = kTextureRefKind;
  ref.handle = 0;
  copyText(ref.name, sizeof ref.name, name);
}

uint32_t waterColour() {
  const float sun = gWeather.getSunIntensity();
  const uint32_t r = uint32_t(float(getWaterRed() * 256) * sun) / 256;
  const uint32_t g = uint32_t(float(getWaterGreen() * 256) * sun) / 256;
  const uint32_t b = uint32_t(float(getWaterBlue() * 256) * sun) / 256;
  return uint32_t(getWaterOpacity()) << 24 | std::min(r, 255u) << 16 | std::min(g, 255u) << 8 | std::min(b, 255u);
}

void prepareSheets() {
  for (CSimpleModel& sheet : gSheets) {
    if (sheet.vertexCount == kSheetVertices && sheet.faceCount == kSheetTriangles) continue;
    sheet.resize(kSheetVertices, 1, kSheetTriangles);
    uint16_t* f = sheet.faces;
    for (int r = 0; r + 1 < kSheetSide; ++r)
      for (int c = 0; c + 1 < kSheetSide; ++c) {
        const uint16_t v = uint16_t(r * kSheetSide + c);
        const uint16_t t[6] = {v, uint16_t(v + 11), uint16_t(v + 12), v, uint16_t(v + 12), uint16_t(v + 1)};
        std::memcpy(f, t, sizeof t);
        f += 6;
      }
    std::memset(sheet.vertices, 0, sizeof(SVertex) * kSheetVertices);
    sheet.geometryChanged();
  }
  gSheetPrepared = false;
}

// The pair of the bump-mapped passes: the diffuse texture on stage 0, the
// current bump frame on stage 1.
void selectBumpPair() {
  CMini3D::selectTexture(gDiffuseTexture, 0);
  CMini3D::selectTexture(gWaterFrames[waterMotion().frame & (kWaterFrames - 1)], 1);
}

// Quads of the visible tiles at the water level, each with the whole frame
// (the classic water without a driver, or through one that cannot repeat a
// texture).
void drawWaterTiles(const CGround& g, float level, uint32_t colour) {
  auto* v = static_cast<SLitVertex*>(gGroundCaches.blocks[1]);
  static uint16_t indices[125 * 12];
  int quads = 0;
  auto flush = [&]() {
    if (quads) CMini3D::polyListD3DL(v, quads * 4, indices, quads * 4);
    quads = 0;
  };
  const int vis = std::min(g.visibleTilesX, 40);
  const int firstX = std::max(-vis, g.windowMinX), lastX = std::min(g.windowMaxX, vis);
  const int firstZ = std::max(-vis, g.windowMinZ), lastZ = std::min(g.windowMaxZ, vis);
  const int levelFixed = int(clampToWorldReach(level) * 256.0f);
  auto cornerCode = [&](int dx, int dz) {
    return CMini3D::clipCode(CVector(float(g.cameraTileX + dx) * 32.0f, level, float(g.cameraTileZ + dz) * 32.0f));
  };
  auto drawTile = [&](int dx, int dz) {
    if (dx * dx + dz * dz > g.visibleTilesSquared) return;
    const int tx = g.cameraTileX + dx, tz = g.cameraTileZ + dz;
    if (tx < 0 || tz < 0 || tx >= g.width || tz >= g.depth) return;
    if (cornerCode(dx, dz) & cornerCode(dx + 1, dz) & cornerCode(dx, dz + 1) & cornerCode(dx + 1, dz + 1)) return;
    bool dry = true;
    for (int k = 0; k < 4 && dry; ++k) dry = levelFixed < g.tileAt(tx + (k & 1), tz + (k >> 1)).heights[0] * 8;
    if (dry) return;
    if (quads * 4 + 4 > 496) flush();
    SLitVertex* q = v + quads * 4;
    const float x0 = float(tx) * 32.0f, z0 = float(tz) * 32.0f;
    q[0] = SLitVertex{x0, level, z0, 0, colour, 0, 0.0f, 0.0f};
    q[1] = SLitVertex{x0 + 32.0f, level, z0, 0, colour, 0, 1.0f, 0.0f};
    q[2] = SLitVertex{x0, level, z0 + 32.0f, 0, colour, 0, 0.0f, 1.0f};
    q[3] = SLitVertex{x0 + 32.0f, level, z0 + 32.0f, 0, colour, 0, 1.0f, 1.0f};
    const uint16_t b = uint16_t(quads * 4);
    const uint16_t t[12] = {b,        uint16_t(b + 3), uint16_t(b + 1), b, uint16_t(b + 2), uint16_t(b + 3),
                            b,        uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
    std::memcpy(indices + quads * 12, t, sizeof t);
    ++quads;
  };
  auto drawRow = [&](int dz) {
    for (int dx = firstX; dx < 0; ++dx) drawTile(dx, dz);
    for (int dx = lastX; dx >= 0; --dx) drawTile(dx, dz);
  };
  for (int dz = firstZ; dz < 0; ++dz) drawRow(dz);
  for (int dz = lastZ; dz >= 0; --dz) drawRow(dz);
  flush();
}

}  // namespace

// ---------------------------------------------------------------- textures

void CGround::loadWaterTextures() {
  char name[kMaxPathLength];
  formatText(name, sizeof name, "%s.wat", gSituation.baseName);
  CInStreamFile file;
  const bool configured = (isPlainFileName(name) && file.openInDir("DATA", name, false)) ||
                          file.openInDir("DATA", "default.wat", false);
  if (configured) {
    SWaterFile water;
    char error[128];
    if (!readWaterFile(&file, water, error, sizeof error)) FATAL_ERROR_IN(kGroundErrorFile, "%s", error);
    copyText(waterBumpName, sizeof waterBumpName, water.bumpName);
    waterCycleSpeedU = water.cycleSpeedU;
    waterCycleSpeedV = water.cycleSpeedV;
    waterScaleU = water.scaleU;
    waterScaleV = water.scaleV;
    waterSpecAlpha = water.specAlpha;
    waterOffsetU = waterOffsetV = 0.0f;
    classicWater = 0;
    gBumpFrames = useBumpMappedWater != 0;
    if (gBumpFrames) {
      char first[32];
      formatText(first, sizeof first, "%s00.raw", waterBumpName);
      const char* base = artFileExists(first) ? waterBumpName : "dbmp";  // a blank name looks for "00.raw"
      for (int i = 0; i < kWaterFrames; ++i) {
        formatText(name, sizeof name, i < 10 ? "%s0%d.raw" : "%s%d.raw", base, i);
        setName(gWaterFrames[i], name);
      }
    }
    char diffuse[kMaxPathLength], second[kMaxPathLength];
    formatText(diffuse, sizeof diffuse, "%s-df.tif", gSituation.baseName);
    formatText(second, sizeof second, "%s-dp.tif", gSituation.baseName);
    const bool own = usableTextureName(diffuse) && usableTextureName(second) && artFileExists(diffuse) &&
                     artFileExists(second);
    setName(gDiffuseTexture, own ? diffuse : "def-df.tif");
    setName(gSecondTexture, own ? second : "def-dp.tif");
    prepareSheets();
  } else {
    classicWater = 1;
    gBumpFrames = false;
    for (int i = 0; i < kWaterFrames; ++i) {
      formatText(name, sizeof name, "WATERX%02d.RAW", i);
      setName(gWaterFrames[i], name);
    }
  }
  if (getWaterLevel() == 0.0f) return;
  if (!classicWater) {
    if (gBumpFrames)
      for (STextureRef& frame : gWaterFrames) loadTexture(frame, 0);
    loadTexture(gDiffuseTexture, 0);
    loadTexture(gSecondTexture, 0);
  }
}

// ---------------------------------------------------------------- motion

void CGround::updateWater() {
  SWaterMotion& m = waterMotion();
  // The animation advances once per frame, not again while a secondary view
  // draws; the tide runs with every draw of a race frame.
  if (!gDrawingSecondaryView) {
    m.frameTimer += gFrameTime;
    if (m.frameTimer > m.framePeriod) {
      m.frameTimer -= m.framePeriod;
      waterOffsetU += waterCycleSpeedU;
      waterOffsetV += waterCycleSpeedV;
      if (waterOffsetU > 1.0f) waterOffsetU -= 1.0f;
      if (waterOffsetU < -1.0f) waterOffsetU += 1.0f;
      if (waterOffsetV > 1.0f) waterOffsetV -= 1.0f;
      if (waterOffsetV < -1.0f) waterOffsetV += 1.0f;
      m.frame = (m.frame + 1) % kWaterFrames;
    }
  }
  if (gRealTimeFlag) advanceTide(gFrameTime);
  if (classicWater || gSheets[0].vertexCount != kSheetVertices) return;

  const CVector camera = CMini3D::getCameraPosition();
  const float level = getWaterLevel();
  const float spacing = (bigVisFlag ? gBigGroundVis : float(visibleTilesX)) * 6.0f;
  const float su = 0.8f * (waterScaleU != 0.0f ? waterScaleU : 1.0f);
  const float sv = 0.8f * (waterScaleV != 0.0f ? waterScaleV : 1.0f);
  for (int i = -5; i <= 5; ++i)
    for (int j = -5; j <= 5; ++j) {
      const int k = (i + 5) * kSheetSide + (j + 5);
      const float x = camera.x + spacing * float(j), z = camera.z + spacing * float(i);
      gSheets[0].vertices[k] = SVertex{x, level, z, 0.0f, 1.0f, 0.0f, x / 8194.0f, z / 8194.0f};
      gSheets[1].vertices[k] =
          SVertex{x, level, z, 0.0f, 1.0f, 0.0f, x / su + waterOffsetU, z / sv + waterOffsetV};
    }
  gSheets[0].geometryChanged();
  gSheets[1].geometryChanged();
  if (useBumpMappedWater && !gSheetPrepared) {
    gSheets[1].computeBasis();
    gSheetPrepared = true;
  }
}

// ---------------------------------------------------------------- drawing

void CGround::drawWater() {
  const float level = getWaterLevel();
  if (level == 0.0f) return;
  // The water is translucent (the classic surface at its opacity, the
  // configured style's specular sheet at the camera's height over it): the
  // reference the tree pass leaves high would make a driver's alpha test
  // throw those passes away, which the software renderer never does.
  const CEffectAlphaRef passEverything;
  const CVector camera = CMini3D::getCameraPosition();
  const bool below = level > camera.y;
  const int savedCulling = CMini3D::cullingMode;

  if (classicWater) {
    updateWater();
    const uint32_t colour = waterColour();
    CMini3D::setPosition(CVector());
    CMini3D::selectTexture(gWaterFrames[waterMotion().frame & (kWaterFrames - 1)], 0);
    CMini3D::enableAlphaBlending();
    CMini3D::setZBufferMode(0x40);
    // The patch's coordinates repeat the frame once a tile: a driver that
    // cannot turn its texture clamping off would stretch the frame's edge
    // over the whole lake, so it draws the tiles the software renderer
    // draws, each with the whole frame.
    if (gDriverActive && CMini3D::setTextureClamp(0, 0, 0)) {
      const float s = bigVisFlag ? gBigGroundVis * 4.0f : float(visibleTilesX);
      const float cell = 8.0f * s;
      const float x0 = float(cameraTileX) * 32.0f, z0 = float(cameraTileZ) * 32.0f;
      uint16_t reversed[32 * 3];
      for (int t = 0; t < 32; ++t) {
        reversed[t * 3] = kPatchTriangles[t * 3];
        reversed[t * 3 + 1] = kPatchTriangles[t * 3 + 2];
        reversed[t * 3 + 2] = kPatchTriangles[t * 3 + 1];
      }
      const uint16_t* triangles = below ? reversed : kPatchTriangles;
      auto* v = static_cast<SLitVertex*>(gGroundCaches.blocks[1]);
      const float offsets[4][2] = {{0, 0}, {-32.0f * s, 0}, {-32.0f * s, -32.0f * s}, {0, -32.0f * s}};
      for (const auto& o : offsets) {
        for (int r = 0; r < 5; ++r)
          for (int c = 0; c < 5; ++c) {
            const float x = x0 + o[0] + cell * float(c), z = z0 + o[1] + cell * float(r);
            v[r * 5 + c] = SLitVertex{x, level, z, 0, colour, 0, x / 32.0f, z / 32.0f};
          }
        CMini3D::polyListD3DL(v, 25, triangles, 32);
      }
      CMini3D::setTextureClamp(1, 1, 0);
    } else {
      drawWaterTiles(*this, level, colour);
    }
    if (below) {
      float left, top, right, bottom;
      CMini3D::getViewport(&left, &top, &right, &bottom);
      const uint32_t fill = 63u << 24 | (colour & 0xFFFFFF);
      // At the overlays' depth: a corner at depth 0 lies behind the near
      // plane, and the front end would clip the whole quad away. That depth
      // lies a few feet out, so the quad is drawn without the depth test:
      // what is nearer (a hood, the running gear seen from under the truck)
      // is tinted as well.
      const float z = CMini3D::next2DDepth(), rhw = 1.0f / z;
      const SD3DTLVertex q[4] = {{left, top, z, rhw, fill, 0xFF000000u, 0.5f, 0.5f},
                                 {right, top, z, rhw, fill, 0xFF000000u, 0.5f, 0.5f},
                                 {right, bottom, z, rhw, fill, 0xFF000000u, 0.5f, 0.5f},
                                 {left, bottom, z, rhw, fill, 0xFF000000u, 0.5f, 0.5f}};
      static const uint16_t kQuad[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
      CMini3D::setZBufferMode(0);
      CMini3D::polyListD3DTL(q, 4, kQuad, 4);
    }
    CMini3D::setZBufferMode(0xC0);
    CMini3D::disableAlphaBlending();
    return;
  }

  // The configured style.
  updateWater();
  CMini3D::setPosition(CVector());
  CMini3D::enableAlphaBlending();
  CMini3D::enableLighting(0);
  CMini3D::setTextureClamp(0, 0, 0);
  CMini3D::setZBufferMode(0x40);
  if (gWeather.timeOfDay == kTimeDusk) {
    CVector direction;
    float intensity;
    CMini3D::getLightVector(&direction, &intensity);
    direction.y *= 0.2f;
    CMini3D::setLightVector(direction, intensity);
  }
  const bool secondary = gDrawingSecondaryView != 0;
  const bool bump = useBumpMappedWater != 0;
  auto plain = [](float opacity) {
    CMini3D::setOpacity(opacity);
    CMini3D::setSrcBlend(0);
    CMini3D::setDestBlend(0);
  };
  if (below) {
    CMini3D::enableFog();
    CMini3D::enableCulling(secondary && savedCulling == 1 ? 0 : 1);
    if (bump) {
      CMini3D::enableLighting(1);
      CMini3D::setMultiTextureBlend(kBlendBump);
      selectBumpPair();
      plain(1.0f);
      gSheets[1].renderOptimized();
      CMini3D::setMultiTextureBlend(kBlendPlain);
    } else {
      CMini3D::enableLighting(0);
      plain(1.0f);
      CMini3D::selectTexture(gDiffuseTexture, 0);
      gSheets[1].renderOptimized();
    }
  } else {
    CMini3D::enableCulling(secondary && savedCulling == 1 ? 1 : 0);
    CMini3D::enableFog();
    if (bump) {
      CMini3D::enableLighting(1);
      plain(1.0f);
      CMini3D::setMultiTextureBlend(kBlendBump);
      selectBumpPair();
      gSheets[1].renderOptimized();
      CMini3D::setMultiTextureBlend(kBlendPlain);
      CMini3D::selectTexture(gSecondTexture, 0);
      gSheets[0].renderOptimized();
      const float height =
          float(int64_t(clampToWorldReach(camera.y) * 256.0f) - int64_t(clampToWorldReach(level) * 256.0f)) / 20480.0f;
      CMini3D::setMultiTextureBlend(kBlendBumpSpecular);
      selectBumpPair();
      CMini3D::setSrcBlend(0);
      CMini3D::setDestBlend(1);
      CMini3D::setOpacity(std::min(height, 1.0f));
      gSheets[1].renderOptimized();
      CMini3D::setOpacity(1.0f);
      CMini3D::setDestBlend(0);
      CMini3D::setMultiTextureBlend(kBlendPlain);
    } else {
      CMini3D::enableLighting(0);
      plain(1.0f);
      CMini3D::selectTexture(gDiffuseTexture, 0);
      gSheets[1].renderOptimized();
      CMini3D::selectTexture(gSecondTexture, 0);
      gSheets[0].renderOptimized();
    }
  }
  CMini3D::enableCulling(savedCulling);
  CMini3D::setSrcBlend(0);
  CMini3D::disableClipping();
  CMini3D::setTextureClamp(1, 1, 0);
  CMini3D::enableLighting(1);
  CMini3D::setZBufferMode(0xC0);
  CMini3D::disableAlphaBlending();
  CMini3D::setDestBlend(0);
  CMini3D::setOpacity(1.0f);
}
