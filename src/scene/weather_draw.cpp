// The weather's share of the scene: the sky box and the sun, the fog, the
// sun glare, the rain with its splashes, and the rain and thunder sounds.
#include "world/weather.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/render_target.h"
#include "render/texture_cache.h"
#include "scene/display_list.h"
#include "scene/effect_support.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/water.h"
#include "foundation/math/vector.h"

namespace {

constexpr float kRadiansToDegrees = 180.0f / kPi;
// Each drop is one quad with four corners and six indices. The buffer has room for all drops,
// since a single pass may have to draw every one of them.
constexpr int kDropVertices = kRainDrops * 4;
constexpr int kDropIndices = kRainDrops * 6;
// drawSunGlare reads glareColors once per triangle and divides the circle by a literal 64, so a
// change here must reach both.
constexpr int kGlareTriangles = 64;

// Indexed by type + 4 * timeOfDay: type 2 at time 1 gives entry 6, "fmid".
const char* const kSkyPrefixes[8] = {"jclear", "fmid", "fmid", "dark", "jdusk", "fmid", "fmid", "dark"};

// The names are starting values; loadTextures writes prefix and face number over them.
STextureRef gSkyTextures[5] = {{kTextureRefKind, 0, "jclear0.raw"},
                               {kTextureRefKind, 0, "jclear1.raw"},
                               {kTextureRefKind, 0, "jclear2.raw"},
                               {kTextureRefKind, 0, "jclear3.raw"},
                               {kTextureRefKind, 0, "jclear4.raw"}};
STextureRef gDropTexture = {kTextureRefKind, 0, "RAINDRP1.RAW"};
STextureRef gSplashTexture = {kTextureRefKind, 0, "RAINSPLT.RAW"};
STextureRef gRingTexture = {kTextureRefKind, 0, "RAINSPL2.RAW"};
STextureRef gWhiteTexture = {kTextureRefKind, 0, "BBWHITE.RAW"};
STextureRef gSunTexture = {kTextureRefKind, 0, "suncram.raw"};

// Filled by init, which must run before any drawing: the fog fill and the sun quad borrow the
// first six entries as well as the rain.
uint16_t gDropIndices[kDropIndices];

// The quad corners' triangles of every effect quad: (0, 2, 1) and (0, 3, 2).
void buildQuadIndices(uint16_t* out, int quads) {
  for (int i = 0; i < quads; ++i) {
    // Quad 2 gets the indices 8, 10, 9, 8, 11, 10. The 16-bit indices limit a list to 16384 quads.
    const uint16_t b = uint16_t(i * 4);
    const uint16_t q[6] = {b, uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 3), uint16_t(b + 2)};
    std::memcpy(out + i * 6, q, sizeof q);
  }
}

SLitVertex litVertex(const CVector& p, uint32_t colour, float u, float v) {
  return SLitVertex{p.x, p.y, p.z, 0, colour, 0, u, v};
}


// Without a current view the mode counts as 0, Hood, so the Blimp Cam tests do not suppress the
// sun or its glare.
int viewMode() { return gCurrentView ? gCurrentView->mode : 0; }

// The screen's right (A) and up (B) directions in world axes.
void screenAxes(CVector& a, CVector& b) {
  // The axes are columns of the transform, hence the steps of four; cameraForward reads the third
  // column.
  const float* m = CMini3D::getTransform();
  a = CVector(m[0], m[4], m[8]);
  b = CVector(m[1], m[5], m[9]);
}

// The camera's forward direction in world axes.
CVector cameraForward() {
  const float* m = CMini3D::getTransform();
  return CVector(m[2], m[6], m[10]);
}

bool cameraUnderWater() { return getWaterLevel() > CMini3D::getCameraPosition().y; }


}  // namespace

// ---------------------------------------------------------------- life

void CWeather::init() {
  // A repeated init keeps the buffer it has but rolls new glare colours.
  if (!vertices) vertices = CMini3D::alloc32(kDropVertices);
  buildQuadIndices(gDropIndices, kRainDrops);
  for (uint32_t& c : glareColors) {
    // One factor scales all three channels, so the hue stays and the brightness varies: a random 0
    // gives 0.2, and 0.5 gives 0.6, the colour 133, 127, 87. The top byte stays zero because
    // drawSunGlare adds the alpha itself.
    const float d = (unitRandom() + 0.25f) / 1.25f;
    c = uint32_t(223.0f * d) << 16 | uint32_t(212.0f * d) << 8 | uint32_t(146.0f * d);
  }
}

void CWeather::kill() {
  CMini3D::free32(vertices);
  // The null pointer makes drawPrecipitation return early and lets a later init allocate again.
  vertices = nullptr;
}

void CWeather::loadTextures() {
  for (SPrecip& d : drops) {
    d = SPrecip{};
    // Start heights spread up to 100 keep the drops from landing all in the same update.
    d.y = float(randomNumber()) * 100.0f / float(kRandomNumberMax);
  }
  loadTexture(gDropTexture, 0);
  loadTexture(gSplashTexture, 0);
  loadTexture(gRingTexture, 0);
  loadTexture(gWhiteTexture, 0);
  // draw repeats this test before it uses the sun texture, so the two conditions must change
  // together.
  if (type == kWeatherClear && timeOfDay == kTimeMidday) loadTexture(gSunTexture, 0);
  // Both checks come before skyIndex is used to pick a prefix from the eight-entry table.
  if (type > kWeatherRain) FATAL_ERROR_IN(kWeatherErrorFile, "Snow is no longer supported.");
  if (timeOfDay > kTimeDusk) FATAL_ERROR_IN(kWeatherErrorFile, "Night is no longer supported.");
  skyIndex = type + 4 * timeOfDay;
  CMini3D::setTextureClamp(1, 1, 0);
  for (int i = 0; i < 5; ++i) {
    formatText(gSkyTextures[i].name, sizeof gSkyTextures[i].name, "%s%d.raw", kSkyPrefixes[skyIndex], i);
    // The handle belongs to the name just overwritten, so it is cleared before the new texture is
    // loaded.
    gSkyTextures[i].handle = 0;
    loadTexture(gSkyTextures[i], 0);
  }
  CMini3D::setTextureClamp(0, 0, 0);
  setFogColorFromWeather();
}

// ---------------------------------------------------------------- fog

void CWeather::setFogColorFromWeather() {
  static const int kBase[4][3] = {{140, 140, 140}, {140, 140, 140}, {139, 139, 139}, {72, 72, 74}};
  // Midday fog follows the sun's intensity, other times of day the ambient light.
  const float factor = timeOfDay == kTimeMidday ? getSunIntensity() : getAmbientLight();
  const int* base = kBase[std::clamp(type, 0, 3)];
  // The single-precision factor, the product kept wider before it is
  // truncated: 140 x 0.65f gives 90, not the 91 a float product rounds to.
  for (int i = 0; i < 3; ++i) fogColor[i] = int(double(base[i]) * double(factor));
}

void CWeather::updateFogColor() {
  // The colour is worked out before setFogRange, because that call passes fogColor on to the front
  // end together with the distances.
  if (getWaterLevel() >= CMini3D::getCameraPosition().y) {
    const float ambient = getAmbientLight();
    fogColor[0] = int(double(getWaterRed()) * double(ambient));
    fogColor[1] = int(double(getWaterGreen()) * double(ambient));
    fogColor[2] = int(double(getWaterBlue()) * double(ambient));
  } else {
    setFogColorFromWeather();
  }
  setFogRange();
}

void CWeather::setFogRange() {
  const float d = viewRangeTiles();
  // Start and end are fractions of the view range and become distances at 32 units per tile. With
  // 20 tiles, clear weather runs from 320 to about 452. Rain keeps these defaults.
  float start = 0.0f, end = 0.707f;
  switch (type) {
    case kWeatherClear:
      start = 0.5f;
      end = 0.707f;
      // Beyond 23 tiles the fog is stretched. Without bigVisFlag it ends past the view range: at
      // 24 tiles it runs from 153.6 to 921.6, against a range of 768.
      if (d > 23.0f) {
        start = bigVisFlag ? 0.0f : 0.2f;
        end = bigVisFlag ? 1.0f : 1.2f;
      }
      break;
    case kWeatherFoggy:
      // Dividing by d cancels the later multiplication, so fog ends at 320 units and dense fog at
      // 160 whatever the view range.
      end = 10.0f / d;
      break;
    case kWeatherDenseFog:
      end = 5.0f / d;
      break;
    default:
      break;
  }
  // Water overrides the weather's range: at 20 tiles the fog is complete after 32 units.
  if (cameraUnderWater()) {
    start = 0.0f;
    end = 0.05f;
  }
  CMini3D::setFog(fogColor[0], fogColor[1], fogColor[2], start * d * 32.0f, end * d * 32.0f);
  CMini3D::enableFog();
}

void CWeather::fillWithFogColor() {
  const CVector camera = CMini3D::getCameraPosition();
  CVector a, b;
  screenAxes(a, b);
  // The quad is white and gets its colour from the fog, so the fog range must be set beforehand.
  // It stands at the full view range, 640 units for 20 tiles, where fog ending at 320 has covered
  // it completely. Its half size is twice the distance, to fill the screen.
  const float distance = viewRangeTiles() * 32.0f;
  const CVector centre = cameraForward() * distance;
  const float half = 2.0f * distance;
  auto* v = static_cast<SLitVertex*>(gScratchVertices);
  const uint32_t white = 0xFFFFFFFF;
  v[0] = litVertex(centre + (a + b) * half, white, 0.5f, 0.5f);
  v[1] = litVertex(centre + (b - a) * half, white, 0.5f, 0.5f);
  v[2] = litVertex(centre - (a + b) * half, white, 0.5f, 0.5f);
  v[3] = litVertex(centre + (a - b) * half, white, 0.5f, 0.5f);
  // The vertices are relative to the camera, so the origin moves there for the draw and returns to
  // zero afterwards.
  CMini3D::setPosition(camera);
  CMini3D::setZBufferMode(0);
  CMini3D::enableFog();
  CMini3D::selectTexture(gWhiteTexture, 0);
  CMini3D::polyListD3DL(v, 4, gDropIndices, 2);
  CMini3D::setZBufferMode(0xC0);
  CMini3D::setPosition(CVector());
}

// ---------------------------------------------------------------- sky

void CWeather::draw() {
  // Under water the fog colour replaces the whole sky, sun included.
  if (cameraUnderWater()) {
    fillWithFogColor();
    return;
  }
  const bool foggy = type == kWeatherFoggy || type == kWeatherDenseFog;
  if (foggy) fillWithFogColor();

  const CVector camera = CMini3D::getCameraPosition();
  CMini3D::setPosition(camera);
  CMini3D::setZBufferMode(0);
  // Clamping keeps texture filtering at a face's border from picking up the opposite border, which
  // would show as seams along the box edges.
  CMini3D::setTextureClamp(1, 1, 0);
  CMini3D::enableClipping();
  CMini3D::disableFog();

  // The box turns with the light's heading. The offsets add up to -120 degrees in clear weather,
  // +15 in fog and -30 in rain.
  float turn = vectorToAngles(lightDirection).y * kRadiansToDegrees - 45.0f - 75.0f;
  if (foggy) turn += 135.0f;
  if (type == kWeatherRain) turn += 90.0f;
  const float radians = turn / kRadiansToDegrees;
  const float c = std::cos(radians), s = std::sin(radians);
  // A rotation about the vertical axis: at 90 degrees a point on +x moves to -z. Heights are
  // unchanged.
  auto turned = [c, s](float x, float y, float z) { return CVector(x * c + z * s, y, z * c - x * s); };

  uint32_t top = 0xFFFFFFFF, bottom = 0xFFFFFFFF;
  if (type == kWeatherClear && timeOfDay == kTimeMidday) top = bottom = 0xFFC0C0C0;
  if (foggy) {
    const uint32_t grey = timeOfDay == kTimeMidday ? 0xFFFFFF : 0x808080;
    // In fog the sky is blended over the fog fill drawn first: half opaque at the top corners,
    // fully transparent at the bottom ones, so it fades into the fog colour towards the ground.
    top = 0x80000000 | grey;
    bottom = grey;
    CMini3D::enableAlphaBlending();
  }
  if (type == kWeatherRain && timeOfDay == kTimeDusk) top = bottom = 0xFF808080;

  // This is half the box's edge. With 20 tiles it is 440, which puts the vertical edges about 622
  // units from the camera.
  const float h = float(gGround->visibleTilesX) * 22.0f;
  // Corners of each face in the order of the texture coordinates (1,0), (0,0), (0,1), (1,1).
  static const float kFaces[5][4][3] = {
      {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},      // texture 0, z = +H
      {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},      // texture 1, x = +H
      {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},  // texture 2, z = -H
      {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},  // texture 3, x = -H
      {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},      // texture 4, the top
  };
  static const float kUV[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
  static const uint16_t kFaceIndices[6] = {0, 3, 2, 0, 2, 1};
  auto* v = static_cast<SLitVertex*>(gScratchVertices);
  // Five faces, with no floor. All of them reuse the same four scratch vertices, so each is drawn
  // before the next is built.
  for (int f = 0; f < 5; ++f) {
    for (int k = 0; k < 4; ++k) {
      const float* p = kFaces[f][k];
      const uint32_t colour = p[1] > 0.0f ? top : bottom;
      v[k] = litVertex(turned(p[0] * h, p[1] * h, p[2] * h), colour, kUV[k][0], kUV[k][1]);
    }
    CMini3D::selectTexture(gSkyTextures[f], 0);
    CMini3D::polyListD3DL(v, 4, kFaceIndices, 2);
  }
  CMini3D::setZBufferMode(0xC0);
  CMini3D::disableAlphaBlending();
  CMini3D::setTextureClamp(0, 0, 0);

  if (type == kWeatherClear && timeOfDay == kTimeMidday && lensFlareFlag && viewMode() != kViewBlimpCam &&
      !gCubeMapRendering) {
    const float r = viewRangeTiles() * 32.0f;
    // The light direction points away from the sun, so it is negated. Halving the height lowers
    // the sun in the sky; drawSunGlare does the same and must match, or the glare leaves the disc.
    CVector centre = -lightDirection * r;
    centre.y *= 0.5f;
    const float half = 75.0f / 256.0f * r;
    CVector a, b;
    screenAxes(a, b);
    const uint32_t white = 0xFFFFFFFF;
    // The coordinates stay 1/64 inside the texture, since clamping is already off here and
    // filtering could otherwise wrap around at the border.
    v[0] = litVertex(centre + (a + b) * half, white, 0.984375f, 0.015625f);
    v[1] = litVertex(centre + (b - a) * half, white, 0.015625f, 0.015625f);
    v[2] = litVertex(centre - (a + b) * half, white, 0.015625f, 0.984375f);
    v[3] = litVertex(centre + (a - b) * half, white, 0.984375f, 0.984375f);
    CMini3D::selectTexture(gSunTexture, 0);
    CMini3D::enableAlphaBlending();
    CMini3D::setDestBlend(1);
    CMini3D::setZBufferMode(0);
    CMini3D::polyListD3DL(v, 4, gDropIndices, 2);
    CMini3D::setDestBlend(0);
    CMini3D::disableAlphaBlending();
    CMini3D::setZBufferMode(0xC0);
  }
  // Clipping stays on: the terrain drawn next sets its own.
  CMini3D::enableFog();
  CMini3D::setPosition(CVector());
}

// ---------------------------------------------------------------- sun glare

int CWeather::isSegmentBlocked(const CVector& from, const CVector& to) const {
  // In Hood mode the followed vehicle is skipped, so that its own box cannot hide the sun.
  const CBox* target = gCurrentView && gCurrentView->mode == kViewHood ? gCurrentView->vehicle : nullptr;
  for (int i = 0; i < gDisplayList.count; ++i) {
    const CBox* object = gDisplayList.entries[i].object;
    if (!object || object == target || !object->props) continue;
    // Differences across the world's edge are taken the short way round.
    const CVector a = object->orientation.multiplyTransposed(wrappedDifference(from, object->wPos));
    // Both ends are brought into the object's own axes, where its box is axis-aligned.
    const CVector b = object->orientation.multiplyTransposed(wrappedDifference(to, object->wPos));
    CVector low = object->props->minCorner, high = object->props->maxCorner;
    if (boxCast<CTree>(object)) {
      // Trees block with a third of their box, shrunk towards the object's origin: corners at -9
      // and 9 become -3 and 3.
      low = low / 3.0f;
      high = high / 3.0f;
    }
    const float t = CMini3D::segmentBox(a, b - a, low, high, nullptr);
    // The result is a fraction of the way from a to b; a value outside 0 to 1 is no hit within the
    // segment.
    if (t >= 0.0f && t <= 1.0f) return 1;
  }
  return 0;
}

void CWeather::drawSunGlare() {
  // These returns leave sunGlare as it was, so the fade resumes from that value. Time of day is
  // not tested: the glare also appears when draw shows no sun.
  if (!lensFlareFlag || viewMode() == kViewBlimpCam || type != kWeatherClear || cameraUnderWater()) return;
  const CVector camera = CMini3D::getCameraPosition();
  const float r = viewRangeTiles() * 32.0f;
  CVector sun = -lightDirection * r;
  sun.y *= 0.5f;
  CVector a, b;
  screenAxes(a, b);
  const float s = r * 0.05f;
  CMini3D::setPosition(camera);
  // A bit left after the AND means all four corners lie beyond the same screen edge, so the sun is
  // out of view. One corner inside has code 0 and makes it visible. The codes need the origin at
  // the camera, set just above.
  const int common = CMini3D::clipCode(sun + (a + b) * s) & CMini3D::clipCode(sun + (b - a) * s) &
                     CMini3D::clipCode(sun + (a - b) * s) & CMini3D::clipCode(sun - (a + b) * s);
  bool visible = common == 0;
  // The sun is relative to the camera, so the camera is added for the world tests. They are
  // skipped when the sun is off screen.
  if (visible && (isSegmentBlocked(camera + sun, camera) || gGround->lineBlocked(camera, camera + sun))) visible = false;

  // The glare fades in or out fully within a quarter of a second; a frame of 0.05 s changes it by
  // 0.2.
  const float step = 4.0f * frameSeconds();
  if (visible) {
    sunGlare = std::min(1.0f, sunGlare + step);
  } else {
    sunGlare -= step;
    if (sunGlare < 0.0f) {
      sunGlare = 0.0f;
      // The origin was already moved to the camera, so this exit has to put it back too.
      CMini3D::setPosition(CVector());
      return;
    }
  }

  // Full glare has alpha 32 of 255, about an eighth.
  const uint32_t alpha = uint32_t(sunGlare * 32.0f) << 24;
  // The fan is drawn two units from the camera, in the same direction as the distant sun.
  CVector centre = -lightDirection * 2.0f;
  centre.y *= 0.5f;
  auto* v = static_cast<SLitVertex*>(gScratchVertices);
  // The indices share the scratch buffer, right behind the 192 vertices.
  uint16_t* indices = reinterpret_cast<uint16_t*>(v + kGlareTriangles * 3);
  for (int k = 0; k < kGlareTriangles; ++k) {
    const float a0 = float(k) * 2.0f * kPi / 64.0f, a1 = float(k + 1) * 2.0f * kPi / 64.0f;
    const uint32_t colour = glareColors[k];
    v[k * 3] = litVertex(centre, alpha | colour, 0.5f, 0.5f);
    // Rim vertices carry no alpha, so each triangle fades outwards. Triangles share no vertices
    // because neighbours have different colours.
    v[k * 3 + 1] = litVertex(centre + (a * std::sin(a0) - b * std::cos(a0)) * 1.5625f, colour, 0.5f, 0.5f);
    v[k * 3 + 2] = litVertex(centre + (a * std::sin(a1) - b * std::cos(a1)) * 1.5625f, colour, 0.5f, 0.5f);
    for (int j = 0; j < 3; ++j) indices[k * 3 + j] = uint16_t(k * 3 + j);
  }
  // The fan runs clockwise on the screen, which culling mode 0 drops: both
  // windings are drawn for it. Clipping stays as the frame left it.
  const int culling = CMini3D::cullingMode;
  CMini3D::enableCulling(2);
  CMini3D::selectTexture(gWhiteTexture, 0);
  CMini3D::enableAlphaBlending();
  CMini3D::setDestBlend(1);
  CMini3D::setZBufferMode(0);
  CMini3D::polyListD3DL(v, kGlareTriangles * 3, indices, kGlareTriangles);
  CMini3D::setZBufferMode(0xC0);
  CMini3D::setDestBlend(0);
  CMini3D::disableAlphaBlending();
  CMini3D::enableCulling(culling);
  CMini3D::setPosition(CVector());
}

// ---------------------------------------------------------------- rain

void CWeather::updatePrecipitation(float seconds) {
  if (type != kWeatherRain) return;
  const float fall = seconds * 120.0f;
  const float water = getWaterLevel();
  // Velocity is per second, so new drops are centred where the main camera will be in one second;
  // at speed the rain would otherwise fall behind it.
  const CVector centre = gMainView.position + gMainView.velocity;
  for (SPrecip& d : drops) {
    d.y -= fall;
    if (d.y >= d.landingHeight) continue;
    // State 0 falls, 1 is a splash on the ground, 2 a ring on water. With landing height 10, a
    // drop at 11 falling 2 is set to 10 and splashes; the next fall takes it below 10 again and it
    // starts anew.
    if (d.state == 0) {
      d.y = d.landingHeight;
      // The exact comparison works because landingHeight was taken as the larger of ground and
      // water, so over water it is the water level itself.
      d.state = d.landingHeight == water ? 2 : 1;
      continue;
    }
    d.state = 0;
    // The offset is within 200 units either side of the centre, on both axes.
    d.x = centre.x + (float((4 * randomNumber()) % kRandomNumberMax) / float(kRandomNumberMax) - 0.5f) * 400.0f;
    d.z = centre.z + (float((4 * randomNumber()) % kRandomNumberMax) / float(kRandomNumberMax) - 0.5f) * 400.0f;
    d.landingHeight = std::max(gGround->groundHeight(CVector(d.x, 0.0f, d.z)), water);
    // At level flight a drop starts 67 to 100 units above its landing point and falls for about
    // 0.56 to 0.83 seconds. The camera's vertical speed shifts that start.
    d.y = d.landingHeight + gMainView.velocity.y + 100.0f - float((14 * randomNumber()) % 100) / 3.0f;
  }
}

void CWeather::drawPrecipitation() {
  if (type != kWeatherRain || !vertices) return;
  // Only the heading is used, so the streaks stay upright however the camera pitches or banks.
  const float heading = CMini3D::getCameraAngles().y;
  const CVector right(std::cos(heading), 0.0f, -std::sin(heading));
  const CVector up(0.0f, 1.0f, 0.0f);
  const int c = int(getSunIntensity() * 255.0f);
  const uint32_t grey = 0xFF000000u | uint32_t(c) << 16 | uint32_t(c) << 8 | uint32_t(c);
  auto* v = static_cast<SLitVertex*>(vertices);

  CMini3D::setPosition(CVector());
  CMini3D::setZBufferMode(0xC0);
  CMini3D::enableAlphaBlending();
  // One pass per state, so each texture needs a single draw call. Every pass fills the buffer from
  // its start.
  for (int pass = 0; pass < 3; ++pass) {
    int quads = 0;
    for (const SPrecip& d : drops) {
      if (d.state != pass) continue;
      // A drop across the world's edge from the camera is drawn beside it.
      const CVector p = nearCameraPosition(CVector(d.x, d.y, d.z));
      SLitVertex* q = v + quads * 4;
      if (pass < 2) {
        const CVector side = right * (pass == 0 ? 0.1f : 0.2f);
        const CVector top = up * 6.4f;
        q[0] = litVertex(p + top + side, grey, 0.46875f, 0.03125f);
        q[1] = litVertex(p + top - side, grey, 0.03125f, 0.03125f);
        q[2] = litVertex(p - side, grey, 0.03125f, 0.96875f);
        q[3] = litVertex(p + side, grey, 0.46875f, 0.96875f);
      } else {
        // Rings lie flat, raised 0.1 so that they do not coincide with the water surface.
        const float y = p.y + 0.1f;
        q[0] = litVertex(CVector(p.x + 0.4f, y, p.z + 0.4f), 0xFFFFFFFF, 0.96875f, 0.03125f);
        q[1] = litVertex(CVector(p.x - 0.4f, y, p.z + 0.4f), 0xFFFFFFFF, 0.03125f, 0.03125f);
        q[2] = litVertex(CVector(p.x - 0.4f, y, p.z - 0.4f), 0xFFFFFFFF, 0.03125f, 0.96875f);
        q[3] = litVertex(CVector(p.x + 0.4f, y, p.z - 0.4f), 0xFFFFFFFF, 0.96875f, 0.96875f);
      }
      ++quads;
    }
    if (!quads) continue;
    CMini3D::selectTexture(pass == 0 ? gDropTexture : pass == 1 ? gSplashTexture : gRingTexture, 0);
    CMini3D::polyListD3DL(v, quads * 4, gDropIndices, quads * 2);
  }
  CMini3D::disableAlphaBlending();
}

// ---------------------------------------------------------------- sounds

void CWeather::updateSounds(float cameraHeight) {
  // During playback no weather sound is started, changed or stopped here.
  if (gVcrPlayback) return;
  const bool underWater = getWaterLevel() > cameraHeight;
  if (type == kWeatherRain) {
    if (samplesNeedLoading) {
      loadSample("rain4.wav");
      loadSample("thundr9b.wav");
      samplesNeedLoading = 0;
    }
    if (!isSfxPlaying(rainSound)) {
      pushSfxOptions();
      setNextSfxVol(0.25f);
      setNextSfxFreq(1.0f);
      setNextSfxFlag(1 | 2);
      rainSound = startSfx("rain4.wav");
      popSfxOptions();
      rainStarted = 1;
    }
    // The pitch is changed when the camera crosses the surface, not on every update.
    if (underWater && !wasUnderWater) setSfxFreq(rainSound, 0.6f);
    if (!underWater && wasUnderWater) setSfxFreq(rainSound, 1.0f);
    wasUnderWater = underWater;
    thunderTimer -= gFrameTime;
    if (thunderTimer < 0) {
      // Thunder waits for the previous clap to finish and is not started under water; the timer is
      // set again either way.
      if (!isSfxPlaying(thunderSound) && !underWater) {
        const float u = unitRandom();
        pushSfxOptions();
        setNextSfxFlag(1);
        // One random number drives volume and pitch together, so louder claps sound higher: 0.5
        // gives volume 0.3 and frequency 0.75.
        setNextSfxVol((u + 0.1f) * 0.5f);
        setNextSfxFreq((1.0f + u) * 0.5f);
        thunderSound = startSfx("thundr9b.wav");
        popSfxOptions();
        thunderStarted = 1;
      }
      thunderTimer = (randomNumber() % 50) * kThunderStep;
    }
    return;
  }
  // The flags make the switch away from rain stop each sound once instead of on every update.
  if (rainStarted) {
    killSfx(rainSound);
    rainStarted = 0;
  }
  if (thunderStarted) {
    killSfx(thunderSound);
    thunderStarted = 0;
  }
}

void CWeather::stopSounds() {
  killSfx(rainSound);
  killSfx(thunderSound);
  rainStarted = 0;
  thunderStarted = 0;
  // The next rainy updateSounds then loads both samples again before starting them.
  samplesNeedLoading = 1;
}
