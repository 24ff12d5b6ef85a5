// Drawing of the scene's lights: glow sprites, cones and lens flares.
#include "scene/env_light_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/config/settings.h"
#include "foundation/math/fixed_point.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "scene/effect_support.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "render/mini3d.h"
#include "world/angle_helpers.h"
#include "world/box.h"
#include "scene/display_list.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/situation.h"
#include "sim/vehicle.h"
#include "scene/view.h"
#include "world/weather.h"
#include "foundation/math/vector.h"

namespace {

constexpr float kSpriteLo = 0.03125f;
constexpr float kSpriteHi = 0.96875f;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kDepthTestOnly = kPolyDepthTest;
constexpr uint32_t kDepthReadWrite = kPolyDepthTest | kPolyDepthWrite;
constexpr uint16_t kQuadIndices[6] = {3, 0, 1, 3, 1, 2};
constexpr float kFlareOffset = 1.7f;  // feet from the lamp towards the camera

// A point of the current object in camera space (x right, y up, z depth).
CVector toCamera(const CVector& p) {
  const SViewTransform& t = CMini3D::currentTransform();
  const CVector d(p.x - t.T[0], p.y - t.T[1], p.z - t.T[2]);
  return {d.x * t.R[0] + d.y * t.R[3] + d.z * t.R[6], d.x * t.R[1] + d.y * t.R[4] + d.z * t.R[7],
          d.x * t.R[2] + d.y * t.R[5] + d.z * t.R[8]};
}

// Which side planes of the view (x = +-z, y = +-z) the camera-space point lies beyond.
uint32_t sideCode(const CVector& c) {
  return (c.x > c.z ? kClipXAboveZ : 0u) | (c.x < -c.z ? kClipXBelowNegZ : 0u) | (c.y > c.z ? kClipYAboveZ : 0u) |
         (c.y < -c.z ? kClipYBelowNegZ : 0u);
}

// Camera axis j (0 right, 1 up, 2 forward) in the current object's coordinates.
CVector cameraAxis(int j) {
  const SViewTransform& t = CMini3D::currentTransform();
  const CVector a(t.R[j], t.R[3 + j], t.R[6 + j]);
  const float length = a.length();
  return length > 0.0f ? a * (1.0f / length) : CVector();
}

// The lamps fade over the terrain's own view range: its visible tiles (the
// far-ground distance of the weather's fog and sun plays no part).
float viewRangeFeet() { return float(gGround->visibleTilesX) * gGround->tileSize; }

uint32_t withAlpha(float level, uint32_t rgb) {
  const float a = std::clamp(level, 0.0f, 1.0f) * 255.0f;
  return uint32_t(a) << 24 | (rgb & kWhite);
}

// Forward share of the direction to the camera, seen from a light turned to heading.
float facingAlong(const CVector& toCameraDir, float heading) {
  const float length = toCameraDir.length();
  if (!(length > 0.0f)) return 0.0f;
  return (toCameraDir.x * std::sin(heading) + toCameraDir.z * std::cos(heading)) / length;
}

bool hasCone(const truckLightStruct& light) {
  return light.coneLength > 0.0f && (light.coneRimRadius > 0.0f || light.coneBaseRadius > 0.0f) &&
         light.coneTexture.name[0];
}

bool conesAllowed() { return gWeather.timeOfDay == kTimeDusk && !gRenderingToTexture; }

int segmentsForDetail(int detail) { return detail <= 0 ? 6 : detail == 1 ? 8 : 10; }

void beginAdditive() {
  CMini3D::enableAlphaBlending();
  CMini3D::setDestBlend(1);
  CMini3D::setZBufferMode(kDepthTestOnly);
}

// Blending, destination blend and depth back to the scene's. A level light
// also switches clipping off; a vehicle or train light leaves it as its
// cone set it.
void endAdditive(bool clippingOff) {
  CMini3D::disableAlphaBlending();
  CMini3D::setDestBlend(0);
  CMini3D::setZBufferMode(kDepthReadWrite);
  if (clippingOff) CMini3D::disableClipping();
}

}  // namespace

float lightFade(float depth, float viewRange) {
  const float f = viewRange > 0.0f ? 1.0f - depth / viewRange : 0.0f;
  return std::max(f, 0.2f);
}

float truckLightStrength(const CVehicle* vehicle, const truckLightStruct& light, bool ownView) {
  if (light.type < 0) return gWeather.lightingMode != 0 ? 1.0f : 0.0f;  // train lights: whenever the scene is lit
  if (!vehicle) return 0.0f;
  const int type = light.type;
  if (ownView && (type <= kTruckLightHead2 || type == kTruckLightReverse)) return 0.0f;
  switch (type) {
    case kTruckLightHead:
    case kTruckLightHead2:
      return vehicle->lightsMode == 2 ? 1.0f : 0.0f;
    case kTruckLightBrake: {
      const float threshold = vehicle->brakeLightMode ? 0.99f : 0.05f;
      if (vehicle->faxle.brake_pct > threshold) return 1.0f;
      return light.pos.x != 0.0f ? 0.5f : 0.0f;  // a tail light beside the brake light
    }
    case kTruckLightTail:
      return vehicle->lightsMode >= 1 ? 1.0f : 0.0f;
    case kTruckLightReverse: {
      const int gear = vehicle->xm.gear;
      return gear >= 0 && gear < kGearCount && vehicle->xm.gear_ratio[gear] < 0.0f ? 1.0f : 0.0f;
    }
    default:
      return vehicle->lightsMode > 1 ? 1.0f : 0.0f;
  }
}

// ---------------------------------------------------------------- life and frame

void CEnvLight::init() {
  if (!mVertices) mVertices = CMini3D::alloc32(kEnvLightVertices);
  const int counts[3] = {6, 8, 10};
  for (int t = 0; t < 3; ++t) {
    SConeTable& table = mCones[t];
    const int n = counts[t];
    table.segments = n;
    const float first = n % 2 == 0 ? kPi : 1.5f * kPi;
    for (int i = 0; i < n; ++i) {
      const float a = first + float(i) * (2.0f * kPi / float(n));
      table.sine[i] = std::sin(a);
      table.cosine[i] = std::cos(a);
    }
    // Base vertices 0 .. n-1, rim vertices n .. 2n-1; both faces.
    uint16_t* out = table.indices;
    for (int i = 0; i < n; ++i) {
      const int c = i == 0 ? n - 1 : i - 1;
      const int tri[12] = {i, n + i, n + c, i, n + c, c, c, n + c, n + i, c, n + i, i};
      for (int k = 0; k < 12; ++k) *out++ = uint16_t(tri[k]);
    }
  }
  copyText(flareTexture.name, sizeof flareTexture.name, "FLARE2.RAW");
  reset();
}

const SConeTable& CEnvLight::coneTable(int segments) const {
  return segments == 6 ? mCones[0] : segments == 10 ? mCones[2] : mCones[1];
}

void CEnvLight::loadTextures() {
  auto load = [](STextureRef& ref) {
    if (ref.name[0]) CMini3D::selectTexture(ref, 0);
  };
  for (int i = 0; i < count && i < kMaxEnvLights; ++i) {
    load(lights[i].sourceTexture);
    load(lights[i].coneTexture);
  }
  for (int v = 0; v < gSituation.vehicleCount && v < kMaxVehicles; ++v) {
    CVehicle& vehicle = gSituation.vehicles[v];
    for (int i = 0; i < vehicle.numberOfLights && i < kMaxTruckLights; ++i) {
      load(vehicle.lights[i].sourceBitmap);
      load(vehicle.lights[i].coneTexture);
    }
  }
  for (truckLightStruct* light : {&trainFront, &trainRear}) {
    load(light->sourceBitmap);
    load(light->coneTexture);
  }
  load(flareTexture);
}

void CEnvLight::update() {
  const float seconds = frameSeconds();
  clock += gFrameTime;
  for (int i = 0; i < count && i < kMaxEnvLights; ++i) {
    envLightStruct& light = lights[i];
    if (light.headingSpinSpeed > 0.0f) {
      CMatrix turn;
      turn.setAngles(CVector(0.0f, light.headingSpinSpeed * seconds, 0.0f));
      light.orientation = light.orientation * turn;
      light.angles = light.orientation.getAngles();
    } else if (light.parent && light.parent->mass > 0.0f) {
      light.orientation.setAngles(light.angles);
    }
  }
  auto spin = [seconds](truckLightStruct& light) {
    if (light.headingSpinSpeed != 0.0f) light.heading = wrapAngle2Pi(light.heading + light.headingSpinSpeed * seconds);
  };
  for (int v = 0; v < gSituation.vehicleCount && v < kMaxVehicles; ++v) {
    CVehicle& vehicle = gSituation.vehicles[v];
    for (int i = 0; i < vehicle.numberOfLights && i < kMaxTruckLights; ++i) spin(vehicle.lights[i]);
  }
  spin(trainFront);
  spin(trainRear);
}

void CEnvLight::kill() {
  CMini3D::free32(mVertices);
  mVertices = nullptr;
}

// ---------------------------------------------------------------- drawing

int64_t CEnvLight::clockMilliseconds() const { return clock * 1000 / 65536; }

void CEnvLight::drawCone(float baseRadius, float rimRadius, float length, const SConeTable& table, uint32_t baseColor,
                         uint32_t rimColor, float u0, STextureRef& texture) {
  const int n = table.segments;
  if (!mVertices || 2 * n > kEnvLightVertices) return;
  // The lamp and the far rim all beyond one side of the view: nothing to see.
  uint32_t all = sideCode(toCamera(CVector()));
  for (float sx : {-rimRadius, rimRadius})
    for (float sy : {-rimRadius, rimRadius}) all &= sideCode(toCamera(CVector(sx, sy, length)));
  if (all) return;
  auto* v = static_cast<SLitVertex*>(mVertices);
  for (int i = 0; i < n; ++i) {
    const float u = u0 + float(i) / float(n);
    v[i] = SLitVertex{baseRadius * table.cosine[i], baseRadius * table.sine[i], 0.0f, 0, baseColor, 0, u, 0.0f};
    v[n + i] = SLitVertex{rimRadius * table.cosine[i], rimRadius * table.sine[i], length, 0, rimColor, 0, u, 1.0f};
  }
  CMini3D::enableClipping();
  CMini3D::selectTexture(texture, 0);
  CMini3D::setTextureClamp(0, 0, 0);
  CMini3D::polyListD3DL(v, 2 * n, table.indices, 4 * n);
}

namespace {

// A square of half-size r in the current x-y plane about centre, with the
// given right and up axes.
void drawSquare(void* block, const CVector& centre, const CVector& right, const CVector& up, float r, uint32_t color,
                bool mirrored, STextureRef& texture) {
  if (!block) return;
  auto* v = static_cast<SLitVertex*>(block);
  const float lo = mirrored ? kSpriteHi : kSpriteLo;
  const float hi = mirrored ? kSpriteLo : kSpriteHi;
  const CVector corners[4] = {centre + right * r + up * r, centre - right * r + up * r, centre - right * r - up * r,
                              centre + right * r - up * r};
  const float uv[4][2] = {{lo, kSpriteLo}, {hi, kSpriteLo}, {hi, kSpriteHi}, {lo, kSpriteHi}};
  for (int k = 0; k < 4; ++k)
    v[k] = SLitVertex{corners[k].x, corners[k].y, corners[k].z, 0, color, 0, uv[k][0], uv[k][1]};
  CMini3D::selectTexture(texture, 0);
  CMini3D::polyListD3DL(v, 4, kQuadIndices, 2);
}

}  // namespace

void CEnvLight::drawLevelLight(envLightStruct& light, float fogOn) {
  if (!light.isOn || isBlinkDark(light.msOn, light.msOff, clockMilliseconds())) return;
  const CVector position = nearCameraPosition(light.wPos);
  CMini3D::setPosition(position);
  const float depth = toCamera(CVector()).z;
  if (!(depth < kViewFarDepth) || depth < 1.0f) return;
  const float fade = lightFade(depth, viewRangeFeet());
  const float visibility = fogOn ? 1.0f - CMini3D::fogFactor(CVector()) : 1.0f;

  const CVector camera = CMini3D::getCameraAngles();
  CVector spriteAngles = light.angles;
  float facing = 1.0f;
  if (light.sourceOrient == 2) {
    spriteAngles = wrapAngles2Pi(CVector(-camera.x, camera.y + kPi, -camera.z));
  } else {
    if (light.sourceOrient == 1) spriteAngles.y = wrapAngle2Pi(camera.y + kPi);
    facing = facingAlong(CMini3D::getCameraPosition() - position, spriteAngles.y);
  }

  beginAdditive();
  if (facing > 0.0f && light.sourceRadius > 0.0f && light.sourceTexture.name[0]) {
    CMini3D::pushRotation(spriteAngles, CVector());
    drawSquare(mVertices, CVector(), CVector(1, 0, 0), CVector(0, 1, 0), light.sourceRadius,
               withAlpha(visibility * fade * facing, kWhite), false, light.sourceTexture);
    CMini3D::popMatrix();
  }
  if (conesAllowed() && light.coneLength > 0.0f && (light.coneRimRadius > 0.0f || light.coneBaseRadius > 0.0f) &&
      light.coneTexture.name[0]) {
    CMini3D::pushRotation(light.angles, CVector());
    drawCone(light.coneBaseRadius, light.coneRimRadius, light.coneLength, coneTable(8),
             withAlpha(visibility * fade * 0.04f, kWhite), kWhite, unitRandom(), light.coneTexture);
    CMini3D::popMatrix();
  }
  endAdditive(true);
}

void CEnvLight::drawTruckLight(const CBox* owner, truckLightStruct& light, int coneSegments, bool ownView) {
  const CVehicle* vehicle = owner ? boxCast<CVehicle>(owner) : nullptr;
  if (light.type >= 0 && !vehicle) FATAL_ERROR_IN(kEnvLightErrorFile, "NULL v!");
  const float strength = truckLightStrength(vehicle, light, ownView);
  if (strength == 0.0f || isBlinkDark(light.msOn, light.msOff, clockMilliseconds())) {
    light.color = kWhite;  // alpha 0: the truck's lens goes dark with its light
    return;
  }

  const CVector eye = CMini3D::getPosition();  // the camera in the owner's frame
  const CVector cameraForward = cameraAxis(2);
  CMini3D::pushRotation(CVector(light.pitch != 0.0f ? -light.pitch : 0.0f, light.heading, 0.0f), light.pos);
  const float depth = toCamera(CVector()).z;
  if (!(depth < kViewFarDepth)) {
    CMini3D::popMatrix();
    return;
  }
  const float range = viewRangeFeet();
  const float fade = std::max((range > 0.0f ? 1.0f - depth / range : 0.0f) * strength, 0.2f);
  float facing = std::max(facingAlong(eye - light.pos, light.heading), 0.0f);
  if (light.type == kTruckLightBrake || light.type == kTruckLightReverse) facing = std::max(facing, 0.7f);
  const float visibility = mFogWasOn ? 1.0f - CMini3D::fogFactor(CVector()) : 1.0f;
  light.color = withAlpha(visibility * fade * facing, kWhite);
  uint32_t rgb = kWhite;
  if (light.type == kTruckLightHead) rgb = vehicle->highDrivingLights ? 0xC0C0FFu : 0xFFC0B4u;

  // The glow picture of a lamp on the right is the left one's mirror image;
  // a headlight's flare takes the same picture corners.
  const bool mirrored = (light.type == kTruckLightHead || light.type == kTruckLightBrake) && light.pos.x > 0.0f;
  beginAdditive();
  if (facing > 0.0f && light.bitmapRadius > 0.0f && light.sourceBitmap.name[0]) {
    drawSquare(mVertices, CVector(), CVector(1, 0, 0), CVector(0, 1, 0), light.bitmapRadius, light.color, mirrored,
               light.sourceBitmap);
  }
  // Headlight cones, and the train's; a truck's only with its lights switched on.
  const bool coneKind = light.type == kTruckLightHead ? vehicle->lightsMode != 0 : light.type < 0;
  if (coneKind && conesAllowed() && hasCone(light)) {
    // The beam's texture scrolls with the owner's place in the world, not
    // with where this view draws it across the world's edge.
    const CVector owned = owner->wPos;
    const float sum = owned.x + owned.y + owned.z + cameraForward.x + cameraForward.y + cameraForward.z;
    const float u0 = float(int64_t(clampToWorldReach(sum) * 493.0f) & 0xFFFF) / 65535.0f;
    drawCone(0.5f * light.coneBaseRadius, light.coneRimRadius, light.coneLength, coneTable(coneSegments),
             withAlpha(visibility * fade * 0.02f, rgb), rgb, u0, light.coneTexture);
  }
  CMini3D::popMatrix();
  if ((light.type == kTruckLightHead || light.type == kTruckLightHead2) && facing > 0.0f) {
    const float size = fade * facing * (light.type == kTruckLightHead ? 2.5f : 1.2f);
    // The flare stands 1.7 ft from the lamp towards the camera, turned to
    // face the camera in the vehicle's frame, and leans by the lamp's
    // elevation as the camera sees it.
    const CVector toEye = eye - light.pos;
    const float distance = toEye.length();
    const CVector centre = light.pos + (distance > 0.0f ? toEye * (kFlareOffset / distance) : CVector());
    const CVector seen = vehicle->orientation.multiply(light.pos - eye);  // camera to lamp, world axes
    const float elevation = std::atan2(seen.y, std::hypot(seen.x, seen.z));
    const CVector camera = CMini3D::getCameraAngles(), own = vehicle->orientation.getAngles();
    const CVector turn(-camera.x - own.x, camera.y + kPi - own.y, -camera.z - own.z + elevation);
    CMini3D::pushRotation(wrapAngles2Pi(turn), centre);
    drawSquare(mVertices, CVector(), CVector(1, 0, 0), CVector(0, 1, 0), size,
               withAlpha(visibility * fade * std::pow(facing, 5.0f), rgb), mirrored, flareTexture);
    CMini3D::popMatrix();
  }
  endAdditive(false);
}

void CEnvLight::draw() {
  mFogWasOn = CMini3D::fogEnabled;
  CMini3D::disableFog();
  // Glows, beams and flares fade to nothing at their rims and with
  // distance: a renderer driver tests blended polygons against the alpha
  // reference, which the tree pass leaves at 245, so it is 0 while they draw.
  const int alphaRef = CMini3D::getAlphaRef();
  CMini3D::setAlphaRef(0);
  if (gWeather.lightingMode != 0) {
    for (int i = 0; i < count && i < kMaxEnvLights; ++i) {
      envLightStruct& light = lights[i];
      if (light.parent && light.parent->priority > detailLevel) continue;
      drawLevelLight(light, float(mFogWasOn));
    }
  }
  if (headlightFlag) {
    const SViewState* view = gCurrentView;
    for (int v = 0; v < gSituation.vehicleCount && v < kMaxVehicles; ++v) {
      CVehicle& vehicle = gSituation.vehicles[v];
      const bool ownView =
          view && view->vehicle == &vehicle && (view->mode == kViewHood || view->mode == kViewCockpit);
      CMini3D::setPosition(gShowroom->active ? vehicle.wPos : nearCameraPosition(vehicle.wPos));
      CMini3D::pushMatrix(vehicle.orientation, CVector());
      const int lights = std::clamp(vehicle.numberOfLights, 0, kMaxTruckLights);
      for (int i = 0; i < lights; ++i) {
        truckLightStruct& light = vehicle.lights[i];
        if (!vehicle.visibleInView && !hasCone(light)) continue;
        drawTruckLight(&vehicle, light, segmentsForDetail(vehicle.coneDetail), ownView);
      }
      CMini3D::popMatrix();
    }
    for (int e = 0; e < gDisplayList.count; ++e) {
      CTrain* train = boxCast<CTrain>(gDisplayList.entries[e].object);
      if (!train || !train->props) continue;
      CMini3D::setPosition(train->drawPosition);
      CMini3D::pushMatrix(train->orientation, CVector());
      if (train->trainFlags & 1) drawTruckLight(train, trainFront, kTrainConeSegments, false);
      const CVector* points = train->props->scrapePoints;
      if ((train->trainFlags & 2) && points) {
        trainRear.pos = CVector(0.0f, (points[7].y + points[8].y) * 0.5f + 3.0f,
                                (points[5].z + points[6].z + points[7].z + points[8].z) * 0.25f);
        drawTruckLight(train, trainRear, kTrainConeSegments, false);
      }
      CMini3D::popMatrix();
    }
  }
  CMini3D::setAlphaRef(alphaRef);
  if (mFogWasOn) CMini3D::enableFog();
}
