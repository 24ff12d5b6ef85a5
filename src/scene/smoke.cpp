/*
 * Keeps a fixed pool of short-lived ground puffs and draws them as camera-facing quads. Spawning
 * claims a free slot and fixes the puff's rate and colour; updating turns elapsed time into age,
 * and from age come the texture frame and size. Drawing picks the puffs in front of the camera,
 * sorts them by frame and sends them in batches through one shared vertex block. That block must
 * be reserved before drawing, which otherwise does nothing, and the textures must be loaded first.
 */
#include "scene/smoke.h"

#include <algorithm>
#include <cmath>

#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/picking.h"
#include "render/texture_cache.h"
#include "sim/simulation.h"
#include "scene/effect_support.h"
#include "world/ground.h"
#include "world/water.h"
#include "world/weather.h"

SSmokePool gSmokePuffs;

namespace {

// Each puff takes four vertices, so kSmokeBatchPuffs must not exceed 200.
constexpr int kSmokeBlockVertices = 800;
// Age counts texture frames, not seconds.
constexpr float kMaxAge = 16.0f;
constexpr int kMaxFullViewPuffs = 4;
constexpr float kSmokeTexLo = 0.015625f, kSmokeTexHi = 0.984375f;

SLitVertex* gSmokeVertices = nullptr;
uint16_t gSmokeIndices[kSmokeBatchPuffs * 6];
STextureRef gPuffTextures[kSmokeFrames];
SSmokePuff* gTakenPuffs[kMaxSmokePuffs];

bool dustySurface(int type) { return type == 200 || type == 400 || type == 500 || type == 600; }

// Blends the base tint towards white by at most 127/256, then scales it by the sun: at d = 127,
// blue goes from 148 to 201 before scaling.
uint32_t dustColor(int alpha) {
  const int d = randomNumber() & 127;
  const float sun = gWeather.getSunIntensity();
  const int base[3] = {255, 200, 148};
  int c[3];
  for (int k = 0; k < 3; ++k) c[k] = int(float(base[k] + (255 - base[k]) * d / 256) * sun);
  return uint32_t(alpha) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
}

// Covers the whole view: all four sides of the view lie within the puff.
bool coversView(const CVector& c, float size) {
  // The radius factor of the front end's sphere test: the camera's zoom (getZoomScaled gives zoom / 18).
  const float r = size * 1.414f * CMini3D::getZoomScaled() * 18.0f;
  // At depth d the view reaches d to either side of its axis. With d = 5 and c.x = 1, r must
  // exceed 6 to pass both sides.
  const float d = c.z;
  return c.x + r > d && c.x - r < -d && c.y + r > d && c.y - r < -d;
}

}  // namespace

void initSmoke() {
  if (!gSmokeVertices) gSmokeVertices = static_cast<SLitVertex*>(CMini3D::alloc32(kSmokeBlockVertices));
  for (int p = 0; p < kSmokeBatchPuffs; ++p) {
    const uint16_t b = uint16_t(p * 4);
    const uint16_t quad[6] = {b, uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 3), uint16_t(b + 2)};
    std::copy(quad, quad + 6, gSmokeIndices + p * 6);
  }
}

void killSmoke() {
  CMini3D::free32(gSmokeVertices);
  gSmokeVertices = nullptr;
}

bool smokeBlockHeld() { return gSmokeVertices != nullptr; }

void loadSmokeTextures() {
  for (int k = 0; k < kSmokeFrames; ++k) {
    STextureRef& ref = gPuffTextures[k];
    ref = STextureRef{kTextureRefKind, 0, {}};
    formatText(ref.name, sizeof ref.name, "puff%02d.RAW", 2 * k);
    loadTexture(ref, 0);
  }
}

void clearSmokePuffs(SSmokePool* pool) {
  for (SSmokePuff& puff : pool->puffs) puff.inUse = 0;
}

// When every slot is taken the new puff is dropped; running puffs are not cut short.
void spawnSmokePuff(SSmokePool* pool, const CVector& position, uint32_t surfaceCode) {
  if (!smokeEffectFlag || gWeather.type == kWeatherRain || replayHeld()) return;
  // A level of 0 means there is no water to test against.
  const float water = getWaterLevel();
  if (water != 0.0f && water >= position.y) return;
  SSmokePuff* puff = nullptr;
  for (SSmokePuff& p : pool->puffs)
    if (!p.inUse) {
      puff = &p;
      break;
    }
  if (!puff) return;
  puff->age = 0.0f;
  puff->inUse = 1;
  puff->frame = 0;
  // Between 3.2 and 12.8 frames a second, so a puff lasts 5 to 1.25 seconds at normal time scale.
  puff->rate = (float(randomNumber()) * 0.6f / 32767.0f + 0.2f) * 16.0f;
  puff->position = position + CVector(0.0f, 1.0f, 0.0f);
  puff->position.x += (randomUnit() - 0.5f) * 2.0f;
  puff->position.z += (randomUnit() - 0.5f) * 2.0f;
  puff->size = 2.0f;
  puff->mirrored = uint8_t(pool->spawnCounter);
  pool->spawnCounter = pool->spawnCounter <= 0 ? pool->spawnCounter + 1 : 1;

  const uint32_t c = gGroundColor ? gGroundColor->getColor(position) : 0;
  if (c != 0) {
    const int red = int(c >> 16 & 255), green = int(c >> 8 & 255), blue = int(c & 255);
    // Ground with red or blue at least 16 above green lends the puff its own colour: (120, 100,
    // 80) does, while (100, 100, 100) gets half-transparent dust.
    puff->color = red >= green + 16 || blue >= green + 16 ? withAlphaByte(c, 230) : dustColor(127);
  } else if (dustySurface(int(surfaceCode >> 16))) {
    puff->color = dustColor(230);
  } else {
    const uint32_t g = uint32_t(gWeather.getSunIntensity() * 255.0f);
    puff->color = 230u << 24 | g << 16 | g << 8 | g;
  }
}

void updateSmokePuffs(SSmokePool* pool, float seconds) {
  const float t = seconds * gSimTimeScale;
  for (SSmokePuff& puff : pool->puffs) {
    if (!puff.inUse) continue;
    puff.age += t * puff.rate;
    // Tested before the frame is set, so a live puff's frame stays within 0..15.
    if (puff.age >= kMaxAge) {
      puff.inUse = 0;
      continue;
    }
    puff.frame = int(puff.age);
    puff.position.y += 3.0f * t;
    // Growth is quadratic, from 2 towards 32: at age 8 the size is 9.5.
    const float a = puff.age / kMaxAge;
    puff.size = 30.0f * a * a + 2.0f;
  }
}

void drawSmokePuffs(SSmokePool* pool) {
  if (!gSmokeVertices) return;
  int taken = 0, fullView = 0;
  for (SSmokePuff& puff : pool->puffs) {
    if (!puff.inUse) continue;
    // Measured beside the camera when it stands across the world's edge.
    const CVector c = cameraSpace(nearCameraPosition(puff.position));
    puff.depth = c.z;
    if (!(c.z > 1.0f)) continue;
    if (coversView(c, puff.size)) {
      if (fullView >= kMaxFullViewPuffs) {
        // Puffs beyond the limit end for good, which bounds full-screen overdraw; pool order, not
        // distance, decides which remain.
        puff.inUse = 0;
        continue;
      }
      ++fullView;
    }
    gTakenPuffs[taken++] = &puff;
  }
  if (taken == 0) return;

  const int fog = CMini3D::fogEnabled;
  CMini3D::disableClipping();
  const CEffectAlphaRef alphaTest;
  CMini3D::enableAlphaBlending();
  // Depth is tested but not written, so that overlapping puffs blend instead of cutting each other
  // out.
  CMini3D::setZBufferMode(kPolyDepthTest);
  CMini3D::disableFog();
  CMini3D::setPosition(CVector());
  // Grouping by frame keeps texture changes few and draws older, larger puffs first; the address
  // settles ties, so equal frames keep pool order.
  std::sort(gTakenPuffs, gTakenPuffs + taken, [](const SSmokePuff* a, const SSmokePuff* b) {
    return a->frame != b->frame ? a->frame > b->frame : a < b;
  });
  CVector right, up;
  cameraRightUp(&right, &up);

  int inBatch = 0, texture = -1;
  auto flush = [&] {
    if (inBatch == 0) return;
    CMini3D::selectTexture(gPuffTextures[texture], 0);
    CMini3D::polyListD3DL(gSmokeVertices, inBatch * 4, gSmokeIndices, inBatch * 2);
    inBatch = 0;
  };
  for (int k = 0; k < taken; ++k) {
    const SSmokePuff& puff = *gTakenPuffs[k];
    const int frame = std::clamp(puff.frame, 0, kSmokeFrames - 1);
    if (frame != texture || inBatch == kSmokeBatchPuffs) {
      // Must come before the texture changes, because the flush draws with the old one. The first
      // call finds an empty batch and returns before using index -1.
      flush();
      texture = frame;
    }
    const float s = puff.size;
    const CVector w = right * (1.5f * s), h = up * s;
    const CVector at = nearCameraPosition(puff.position);
    const CVector corners[4] = {at + w + h, at - w + h, at - w - h, at + w - h};
    // Fades linearly with age: 230 becomes 115 at age 8. The two lower corners get zero, so each
    // puff also thins out towards its foot.
    const int alpha = int(float(puff.color >> 24) * (1.0f - puff.age / kMaxAge));
    const float uOuter = puff.mirrored ? kSmokeTexHi : kSmokeTexLo, uInner = puff.mirrored ? kSmokeTexLo : kSmokeTexHi;
    const float us[4] = {uOuter, uInner, uInner, uOuter};
    SLitVertex* v = gSmokeVertices + inBatch * 4;
    for (int i = 0; i < 4; ++i) {
      v[i] = SLitVertex{corners[i].x, corners[i].y, corners[i].z, 0, withAlphaByte(puff.color, i < 2 ? alpha : 0),
                        0, us[i], i < 2 ? kSmokeTexLo : kSmokeTexHi};
    }
    ++inBatch;
  }
  flush();
  CMini3D::disableAlphaBlending();
  CMini3D::setZBufferMode(kPolyDepthTest | kPolyDepthWrite);
  // Fog returns only if it was on at entry.
  if (fog) CMini3D::enableFog();
}

int smokePuffsInUse(const SSmokePool* pool) {
  int n = 0;
  for (const SSmokePuff& puff : pool->puffs) n += puff.inUse != 0;
  return n;
}
