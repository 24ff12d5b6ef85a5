/*
 * Computes vertex brightness in fixed-point integers from a normal, the shared gFixedLight and
 * gFixedEye vectors and the settings stored here. An ambient level is raised by the diffuse part,
 * and lightVertex can add a highlight and apply the two scales. Levels run from 0 to 0xFFFF inside
 * and are returned as level / 16 + 256.
 */
#include "render/legacy/fixed_lighting.h"

#include <algorithm>

namespace {

constexpr int32_t kFullLevel = 0xFFFF;
constexpr int32_t kHighlightThreshold = 48000;

int32_t gAmbient = 0x8000;
bool gSpecularOn = true;
int32_t gDiffuseScale = kFixedOne;
int32_t gSpecularScale = kFixedOne;
// The eye offset last seen and its unit vector.
SFixedVector gCachedEye;
SFixedVector gEyeDirection;

int32_t dot(const SFixedVector& a, const SFixedVector& b) {
  // Summed as unsigned so that an overflow wraps instead of being undefined.
  return int32_t(uint32_t(fixedMul(a.x, b.x)) + uint32_t(fixedMul(a.y, b.y)) + uint32_t(fixedMul(a.z, b.z)));
}

// Ambient plus the diffuse part of n . L, unclamped.
int32_t diffuseLevel(int32_t nDotL) {
  // The light vector points towards the surface, so a lit normal gives a negative product;
  // surfaces turned away get g = 0 and keep the ambient level.
  const int32_t g = std::clamp(-nDotL, 0, kFullLevel);
  return gAmbient + fixedMul(g, kFullLevel - gAmbient);
}

}  // namespace

void setAmbient(int32_t level) { gAmbient = std::clamp(level, 0, kFullLevel); }
int32_t getAmbient() { return gAmbient; }
void setLightVector(int32_t x, int32_t y, int32_t z) { gFixedLight = {x, y, z}; }
void setSpecular(int on) { gSpecularOn = on != 0; }
void setLightScales(int32_t diffuse, int32_t specular) {
  gDiffuseScale = diffuse;
  gSpecularScale = specular;
}

int32_t lightVertex(const SFixedVector& n) {
  const SFixedVector& light = gFixedLight;
  const int32_t nDotL = dot(n, light);
  int32_t level = std::clamp(diffuseLevel(nDotL), 0, kFullLevel);
  if (gSpecularOn) {
    // The light reflected about the normal, seen from the eye's direction.
    const SFixedVector r = {2 * fixedMul(nDotL, n.x) - light.x, 2 * fixedMul(nDotL, n.y) - light.y,
                            2 * fixedMul(nDotL, n.z) - light.z};
    // Normalising is repeated only when the eye has moved, not for each vertex.
    if (!(gFixedEye == gCachedEye)) {
      gCachedEye = gFixedEye;
      gEyeDirection = normalizeToFixed(gCachedEye);
    }
    // r is the reflected ray reversed, and the minus sign turns it back.
    int32_t c = -dot(r, gEyeDirection);
    if (c >= 0) {
      c = std::min(c, kFullLevel);
      int32_t highlight = 0;
      if (c > kHighlightThreshold) {
        highlight = c;
        // Five squarings raise the value to its 32nd power, which keeps the highlight narrow.
        for (int i = 0; i < 5; ++i) highlight = fixedMul(highlight, highlight);
      }
      level = fixedMul(level, gDiffuseScale) + fixedMul(gSpecularScale, highlight);
    }
  } else {
    level = fixedMul(gDiffuseScale, level);
  }
  // With unit scales and no highlight, 0 gives 256 and 65535 gives 4095 + 256 = 4351.
  return level / 16 + 256;
}

int32_t lightVertex(int32_t nx, int32_t ny, int32_t nz) { return lightVertex(SFixedVector{nx, ny, nz}); }

void lightVertex(SFixedVertex& vertex, const SFixedVector& normal) { vertex.red = lightVertex(normal); }

int32_t lightVertexDiffuse(int32_t nx, int32_t ny, int32_t nz) {
  // Uses neither the highlight nor the scales of setLightScales, so the result stays within 256 to
  // 4351.
  const int32_t level = diffuseLevel(dot(SFixedVector{nx, ny, nz}, gFixedLight));
  return level < 0 ? 256 : std::min(level, kFullLevel) / 16 + 256;
}
