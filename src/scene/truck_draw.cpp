/*
 * Draws trucks and keeps the per-frame state their drawing needs. Adding a vehicle to the display
 * list, or marking it unseen, updates its visibility, its tyres' ground points and the helicopter
 * camera. drawVehicle then sets the render state and transform, prepareTruckPose picks detail
 * levels and fills the shared gTruckPose, and drawTruck reads that pose to draw the passes in a
 * fixed order. As there is one pose for all trucks, prepareTruckPose and drawTruck must run back
 * to back for the same vehicle.
 */
#include "scene/truck_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "render/mini3d.h"
#include "render/model.h"
#include "render/model_3d.h"
#include "render/texture_cache.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "scene/display_list.h"
#include "world/ground.h"
#include "world/situation.h"
#include "scene/running_gear.h"
#include "scene/truck_extras.h"
#include "scene/truck_shadow.h"
#include "scene/view.h"
#include "world/water.h"
#include "world/weather.h"

// Holds one truck at a time: the next prepareTruckPose overwrites it, so nothing here may be kept
// for a later truck. Its model pointers are borrowed from the vehicle.
STruckPose gTruckPose;

STextureRef gCloudTexture = {kTextureRefKind, 0, "CLOUDENV.RAW"};
STextureRef gFuseTextures[kFuseFrames] = {{kTextureRefKind, 0, "FUSE1.RAW"},
                                          {kTextureRefKind, 0, "FUSE2.RAW"},
                                          {kTextureRefKind, 0, "FUSE3.RAW"},
                                          {kTextureRefKind, 0, "FUSE4.RAW"}};

void loadTruckFuseTextures() {
  for (STextureRef& fuse : gFuseTextures) {
    fuse.handle = 0;
    loadTexture(fuse, 0);
  }
}

void loadTruckReflectionTexture() {
  gCloudTexture.handle = 0;
  loadTexture(gCloudTexture, 0);
}

namespace {

constexpr int kGhost = 3;              // control of a hot-lap ghost
constexpr float kFarRadius = 25.0f;    // pixels of the 16-ft sphere below which the truck is far
constexpr uint32_t kWashClass = 100;     // surface class that washes wheels (and keeps the body as it is)
constexpr uint32_t kCleanClass = 300;  // surface class that cleans wheels at once
constexpr float kMaxWheelDirt = 0.5f;
constexpr float kMph = 0.6818f;        // ft/s to mph
constexpr float kDirtScale = 10000.0f;

// The class is the upper 16 bits of the packed terrain code: 0x00640000 gives 100, the washing
// class.
uint32_t surfaceClass(const tireStruct& t) { return t.terrainType >> 16; }


bool isWatchedByFirstView(const CVehicle* v) { return gMainView.vehicle == v; }

bool isCurrentViewTarget(const CVehicle* v) { return gCurrentView && gCurrentView->vehicle == v; }

// The display list of this frame holds exactly one vehicle, the first view's.
bool onlyWatchedTruckInList() {
  const CBox* found = nullptr;
  int vehicles = 0;
  for (int i = 0; i < gDisplayList.count; ++i) {
    const CBox* object = gDisplayList.entries[i].object;
    if (boxCast<CVehicle>(object)) {
      ++vehicles;
      found = object;
    }
  }
  // With several vehicles, found holds just the last one, so the count has to be tested as well.
  return vehicles == 1 && found == gMainView.vehicle;
}

// Wheel detail 2 or 1 between 25 and 50 pixels: by how much of the wheel's
// face the camera sees.
int wheelDetailByAngle(const CVehicle* v) {
  // The sign s makes the steering term add to the sideways term instead of cancelling it. With c.x
  // 0.1, c.z 0.99 and no steering q is 0.1, below the limit; steering by 0.3 radians raises it to
  // about 0.39 and gives detail 2. A zero length is divided by 1, which leaves the zero vector as
  // it is.
  CVector c = CMini3D::getPosition();
  const float length = c.length();
  c = c * (1.0f / (length > 0.0f ? length : 1.0f));
  const float s = c.x < 0.0f ? -1.0f : 1.0f;
  const float a = v->faxle.steering_angle;
  const float q = std::fabs(std::cos(a) * c.x + s * std::fabs(std::sin(a) * c.z));
  if (q >= 0.18f) return 2;
  // A wheel seen nearly edge-on loses detail only above 8 ft/s; at lower speeds it keeps detail 2.
  return std::fabs(v->simData->bvel.z) > 8.0f ? 1 : 2;
}

// Wheel dirt follows how far each wheel turns, body dirt how fast the truck moves. Both are used
// later as opacities, so their ranges matter: 0 to 0.5 for a wheel, 0 to 1 for the body. A ghost
// is held at 0 for both.
void updateDirt(CVehicle* v) {
  if (v->control == kGhost) {
    for (tireStruct& t : v->wheels()) t.tireDirt = 0.0f;
    v->dirtiness = 0.0f;
    return;
  }
  const float dt = frameSeconds();
  bool onWashSurface = false;
  for (int i = 0; i < 4; ++i) {
    const tireStruct& t = v->wheel(i);
    float& dirt = v->wheel(i).tireDirt;
    // Scaled by the frame time so that dirt does not depend on the frame rate; at 60 frames per
    // second the factor is 1 and turn equals the rotation rate.
    const float turn = std::fabs(t.rotationrate * 60.0f * dt);
    const uint32_t surface = surfaceClass(t);
    if (surface == kCleanClass) {
      dirt = 0.0f;
    } else if (surface == kWashClass) {
      onWashSurface = true;
      // Washing is ten times slower than soiling: a total turn of 1000 takes a clean wheel to the
      // 0.5 limit, and 10000 is needed to wash that off.
      if (dirt > 0.0f && t.rotationrate != 0.0f) dirt = std::max(0.0f, dirt - turn * 0.00005f);
    } else {
      dirt = std::min(kMaxWheelDirt, dirt + turn * 0.0005f);
    }
  }
  // This comes before all the body rules, so even a submerged truck is washed only while its z
  // speed is not exactly zero.
  if (v->dirtiness > 1.0f || v->simData->bvel.z == 0.0f) return;
  const float top = v->wPos.y + v->props->maxCorner.y;
  // The box top is taken without the truck's tilt; water above it cleans the body in one frame.
  if (getWaterLevel() > top) {
    v->dirtiness = 0.0f;
    return;
  }
  // One wheel on the washing surface is enough to hold the body's dirt where it is, in rain too.
  if (onWashSurface) return;
  if (gWeather.type == kWeatherRain) {
    // Rain washes a truck slower than 30 ft/s as if it did 30, about 0.002 a second, so a fully
    // dirty body needs some 490 seconds.
    const float speed = v->simData->bvel.z < 30.0f ? 30.0f : std::fabs(v->simData->bvel.z);
    v->dirtiness -= speed * kMph / kDirtScale * dt;
  } else {
    // At 100 ft/s this adds about 0.0068 a second, so a clean body is fully dirty after roughly
    // 147 seconds.
    v->dirtiness += std::fabs(v->simData->bvel.z) * kMph / kDirtScale * dt;
  }
  v->dirtiness = std::clamp(v->dirtiness, 0.0f, 1.0f);
}

// The truck's share of direct sunlight (Midday only, in the main scene).
void updateSunlight(CVehicle* v) {
  if (gWeather.timeOfDay != kTimeMidday || CMini3D::memoryTargetActive || frontEndShowsTruck() ||
      gDrawingSecondaryView)
    return;
  const CVector light = gWeather.getLightDirection();
  // For a unit light direction the tested segment runs against the light, from 10 to 210 feet away
  // from the truck's position.
  const CVector start = v->wPos - light * 10.0f;
  const CVector end = start - light * 200.0f;
  const bool shade = gGround->isInShadow(v) || gWeather.isSegmentBlocked(start, end);
  // The share moves by 4 a second, so falling from 1 to the floor of 0.25 takes about 0.19 seconds
  // and the light does not jump at a shadow's edge.
  const float step = 4.0f * frameSeconds();
  if (shade) {
    v->sunFactor = std::max(0.25f, v->sunFactor - step);
  } else if (v->sunFactor < 1.0f) {
    v->sunFactor += step;
    if (v->sunFactor >= 1.0f) {
      v->sunFactor = 1.0f;
      return;
    }
  }
  if (v->sunFactor < 1.0f) {
    CVector direction;
    float intensity = 0.0f;
    CMini3D::getLightVector(&direction, &intensity);
    // Scaled from the weather's intensity and not from the one just read, so the dimming cannot
    // build up from truck to truck. drawTruck undoes it at its end through restoreSunlight.
    CMini3D::setLightVector(direction, gWeather.getSunIntensity() * v->sunFactor);
  }
}

// The light back to the time of day's intensity.
void restoreSunlight() {
  CVector direction;
  float intensity = 0.0f;
  CMini3D::getLightVector(&direction, &intensity);
  CMini3D::setLightVector(direction, gWeather.getSunIntensity());
}

// The running gear at this frame's axle poses: the first form for trucks
// without 4-link bars, the second with its drive shafts otherwise.
void drawRunningGearPasses(CVehicle* v) {
  const STruckPose& pose = gTruckPose;
  const CVector& front = pose.axlePosition[0];
  const CVector& rear = pose.axlePosition[1];
  // A version 1 truck, or one whose body is not detailed, gets nothing but the axle boxes below.
  if (pose.bodyDetailed && v->truckVersion > 1) {
    const bool bigfoot = sameTextNoCase(v->props->staticName, "bigfoot.trk");
    // The second form goes to bigfoot.trk, to version 2 trucks and to those that name a bar
    // texture. Each build call must come right before its own draw call.
    if (!bigfoot && v->truckVersion != 2 && !v->barTextureName[0]) {
      buildRunningGearPoints(v, front, pose.rollCos[0], pose.rollSin[0], rear, pose.rollCos[1], pose.rollSin[1]);
      drawRunningGear(v);
    } else {
      buildRunningGearPointsV2(v, front, pose.rollCos[0], pose.rollSin[0], rear, pose.rollCos[1], pose.rollSin[1]);
      drawRunningGearV2(v);
      drawDriveShaft(v, &v->faxle, 1);
      drawDriveShaft(v, &v->raxle, -1);
    }
  }
  drawAxleBoxes(v, front, rear);
}

void renderPartsOptimized(C3DModel* model) {
  for (int i = 0; i < model->partCount; ++i)
    if (model->parts[i]) model->parts[i]->renderOptimized();
}

void drawWheels(CVehicle* v) {
  static const int kOrder[4] = {1, 3, 0, 2};  // front left, rear left, front right, rear right
  for (int wheel : kOrder) {
    const int side = (wheel & 1) ? 0 : 1;  // left models for 1 and 3
    C3DModel* model = gTruckPose.wheelModel[side];
    if (!model) continue;
    const CVector& at = gTruckPose.wheelPosition[wheel];
    const CVector& angles = gTruckPose.wheelAngles[wheel];
    // The lowest detail is placed but not turned, and shows no dirt.
    if (v->wheelDetail == 0) {
      CMini3D::pushTranslation(at);
      model->render(0.0f);
      CMini3D::popTranslation();
      continue;
    }
    // The outer matrix steers and rolls the wheel at its place, the inner one spins it about its
    // own axle. Kept apart, the spin takes place in the already steered frame; both must be
    // popped.
    CMini3D::pushRotation(CVector(0.0f, angles.y, angles.z), at);
    CMini3D::pushRotation(CVector(angles.x, 0.0f, 0.0f), CVector());
    // While clipping is on, the wheel is drawn only if visible and goes without its dirt pass.
    if (CMini3D::getClipping()) {
      if (model->isVisible()) model->render(0.0f);
    } else {
      model->render(0.0f);
      STextureRef& dirt = (side == 0 ? v->wheelDirtTextureL : v->wheelDirtTextureR)[v->wheelDetail];
      if (v->wheel(wheel).tireDirt > 0.0f && dirt.name[0]) {
        // The wheel is drawn a second time with the dirt texture, its dirt serving as opacity.
        // Blending is off afterwards whatever it was before; a ghost does not lose its blending
        // here because updateDirt has set its tyre dirt to 0.
        const float opacity = CMini3D::opacity;
        CMini3D::selectTexture(dirt, 0);
        CMini3D::enableAlphaBlending();
        CMini3D::setOpacity(v->wheel(wheel).tireDirt);
        renderPartsOptimized(model);
        CMini3D::setOpacity(opacity);
        CMini3D::disableAlphaBlending();
      }
    }
    CMini3D::popMatrix();
    CMini3D::popMatrix();
  }
}

STextureRef gGlossTexture = {kTextureRefKind, 0, "GLOSS.RAW"};

// Lays the mirrored surroundings down unlit and unblended before the body is drawn over them. The
// showroom uses the gloss texture, reflection flag 2 the clouds, and higher flags the vehicle's
// own rendered map.
void drawReflection(CVehicle* v, C3DModel* body) {
  STextureRef& gloss = gGlossTexture;
  STextureRef& clouds = gCloudTexture;
  const int blending = CMini3D::alphaBlendingEnabled;
  CMini3D::disableAlphaBlending();
  CMini3D::enableLighting(0);
  if (frontEndShowsTruck()) CMini3D::selectTexture(gloss, 0);
  else if (truckReflectionFlag == 2) CMini3D::selectTexture(clouds, 0);
  else CMini3D::selectRenderTexture(v->reflectionMap);  // the map the frame rendered for it
  body->glossMap();
  if (blending) CMini3D::enableAlphaBlending();
  CMini3D::enableLighting(1);
}

// Fog is off for this pass and returns only if it was on. The destination blend goes back to 0,
// but alpha blending is left on.
void drawSpecular(C3DModel* body) {
  const int fog = CMini3D::fogEnabled;
  CMini3D::disableFog();
  CMini3D::enableAlphaBlending();
  CMini3D::setDestBlend(1);
  CMini3D::selectWhiteTexture();
  body->highlight();
  CMini3D::setDestBlend(0);
  if (fog) CMini3D::enableFog();
}

void drawBodyDirt(CVehicle* v, C3DModel* body) {
  if (!v->bodyDirtTexture.name[0]) return;
  CMini3D::selectTexture(v->bodyDirtTexture, 0);
  const int blending = CMini3D::alphaBlendingEnabled;
  const float opacity = CMini3D::opacity;
  CMini3D::alphaBlendingEnabled = 1;
  CMini3D::setOpacity(v->dirtiness);
  // The opaque parts get their dirt in the first pass and the transparent ones in the second, so
  // glass is blended over what lies behind it.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < body->partCount; ++i) {
      CSimpleModel* part = body->parts[i];
      if (!part || !body->visible[i] || (part->material.transparent != 0) != (pass == 1)) continue;
      part->renderOptimized();
    }
  CMini3D::setOpacity(opacity);
  CMini3D::alphaBlendingEnabled = blending;
}

void drawAxles(CVehicle* v) {
  const bool bigfoot = sameTextNoCase(v->props->staticName, "bigfoot.trk");
  // Newer trucks bring an axle model for each body detail, drawn only at an end whose suspension
  // type is 1. Bigfoot and older trucks use the one running gear model at both ends.
  if (!bigfoot && v->truckVersion > 2) {
    C3DModel* model = v->truckModels[v->bodyDetail];
    if (!model) return;
    CSimpleModel* front = v->frontAxleModel[v->bodyDetail];
    CSimpleModel* rear = v->rearAxleModel[v->bodyDetail];
    if (front && v->frontSuspType == 1) {
      CMini3D::pushRotation(CVector(0.0f, 0.0f, gTruckPose.axleRoll[0]), gTruckPose.axlePosition[0]);
      front->render(0.0f);
      CMini3D::popMatrix();
    }
    if (rear && v->rearSuspType == 1) {
      CMini3D::pushRotation(CVector(0.0f, 0.0f, gTruckPose.axleRoll[1]), gTruckPose.axlePosition[1]);
      rear->render(0.0f);
      CMini3D::popMatrix();
    }
    return;
  }
  if (!gTruckPose.runningGear) return;
  for (int axle = 0; axle < 2; ++axle) {
    CMini3D::pushRotation(CVector(0.0f, 0.0f, gTruckPose.axleRoll[axle]), gTruckPose.axlePosition[axle]);
    gTruckPose.runningGear->render(0.0f);
    CMini3D::popMatrix();
  }
}

// The dark box over the rear seats of an open-topped truck in the showroom.
void drawShowroomBox() {
  const CVector centre(-1.3f, 1.5f, -0.17f), half(0.9f, 0.38f, 1.8f);
  SLitVertex corners[8];
  // The bits of i choose the sides: corner 5 is +x, -y, +z, at (-0.4, 1.12, 1.63). The index list
  // below relies on this numbering, two triangles to a face.
  for (int i = 0; i < 8; ++i) {
    const float x = centre.x + (i & 1 ? half.x : -half.x);
    const float y = centre.y + (i & 2 ? half.y : -half.y);
    const float z = centre.z + (i & 4 ? half.z : -half.z);
    corners[i] = SLitVertex{x, y, z, 0, 0xFF000000u, 0, 0.5f, 0.5f};
  }
  static const uint16_t kFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                      2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  CMini3D::polyListD3DL(corners, 8, kFaces, 12);
}

}  // namespace

namespace {

int (*gFrontEndShowsTruck)() = nullptr;

}  // namespace

void setFrontEndShowsTruckHook(int (*hook)()) { gFrontEndShowsTruck = hook; }
// Without a hook the answer is 0 and trucks are drawn as in a race.
int frontEndShowsTruck() { return gFrontEndShowsTruck ? gFrontEndShowsTruck() : 0; }

// Sets the body and wheel detail, 0 coarsest to 2 finest, and the pose's far and bodyDetailed
// flags. Off-screen and secondary views take the coarsest before the showroom is asked, so a
// reflection drawn in the showroom stays coarse.
void selectTruckDetail(CVehicle* v) {
  STruckPose& pose = gTruckPose;
  if (CMini3D::memoryTargetActive || gDrawingSecondaryView) {
    v->bodyDetail = v->wheelDetail = 0;
    pose.far = 1;
    pose.bodyDetailed = 0;
    return;
  }
  if (frontEndShowsTruck()) {
    v->bodyDetail = v->wheelDetail = 2;
    pose.far = 0;
    pose.bodyDetailed = 1;
    return;
  }
  float r16 = CMini3D::projectedRadius(16.0f, nullptr);
  float r3 = CMini3D::projectedRadius(3.0f, nullptr);
  pose.radius16 = r16;
  pose.radius3 = r3;
  // bodyDetailed keeps its old value on this way out; drawTruck needs it only for the running gear
  // of near trucks.
  if (r16 < kFarRadius) {
    v->bodyDetail = v->wheelDetail = 0;
    pose.far = 1;
    return;
  }
  pose.far = 0;
  // One local player only: the split-screen doubling never applies.
  if (isWatchedByFirstView(v)) {
    // The far test above used the plain radius; only the detail steps see the doubled one. A 16-ft
    // sphere of 40 pixels counts as 80 and gives body detail 1 where another truck would get 0.
    r16 *= 2.0f;
    r3 *= 2.0f;
  }
  v->bodyDetail = r16 < 0.0f || r16 > 119.0f ? 2 : r16 > 59.0f ? 1 : 0;
  if (onlyWatchedTruckInList() && isWatchedByFirstView(v)) {
    v->bodyDetail = 2;
    pose.bodyDetailed = 1;
  } else {
    pose.bodyDetailed = v->bodyDetail > 0;
  }
  if (r3 < 0.0f || r3 > 50.0f) v->wheelDetail = 2;
  else if (r3 > 25.0f) v->wheelDetail = wheelDetailByAngle(v);
  else v->wheelDetail = r3 > 12.0f ? 1 : 0;
  // bodyDetailed is already settled, so the running gear can still be drawn in detail when the
  // flag forces the body to 0.
  if (truckDetailFlag == 0) v->bodyDetail = 0;
  // Must follow the flag test, as a body brought down to 0 also takes the finest wheels away.
  if (v->wheelDetail == 2 && (!isCurrentViewTarget(v) || v->bodyDetail == 0)) v->wheelDetail = 1;
}

// Fills the pose in the truck's own frame. With skipDetail set, the levels already in the vehicle
// are used. Each call also moves the dirt on by one frame's time, so a second call for a truck in
// the same frame soils or washes it twice.
void prepareTruckPose(CVehicle* v, int skipDetail) {
  if (!skipDetail) selectTruckDetail(v);
  STruckPose& pose = gTruckPose;

  float dx = 0.0f, dz = 0.0f;
  const float steer = v->faxle.steering_angle;
  if (v->wheelDetail != 0) {
    const float half = 0.5f * v->wheel(0).width;
    // A steered wheel swings about a point half its width from its centre. For a width of 2 and a
    // steering angle of 0.5 radians the centre moves about 0.48 along z and 0.12 along x, with
    // opposite signs on the two sides.
    dz = half * std::sin(steer);
    dx = half * (1.0f - std::cos(steer));
  }
  const axleStruct* axles[2] = {&v->faxle, &v->raxle};
  for (int a = 0; a < 2; ++a) {
    const axleStruct& axle = *axles[a];
    float s = std::sin(axle.angle), c = std::cos(axle.angle);
    if (v->bodyDetail == 0) {
      // The coarse body moves its wheels in or out along the axle by the tyre scale. The stored
      // sine and cosine are then no longer a unit pair; axleRoll keeps the plain angle.
      s *= v->tireModelScale;
      c *= v->tireModelScale;
    }
    pose.rollSin[a] = s;
    pose.rollCos[a] = c;
    pose.axleRoll[a] = axle.angle;
    const float h = axle.pivotY;
    const float ox = a == 0 ? dx : 0.0f, oz = a == 0 ? dz : 0.0f;
    for (int side = 0; side < 2; ++side) {  // right wheel first
      const int wheel = a * 2 + side;
      const tireStruct& t = v->wheel(wheel);
      // Z where the truck file places the wheel (old files' wheels pulled in
      // for the simulation are still drawn under the body's wheel arches).
      const float L = t.static_bpos.x, Z = v->staticZ[wheel];
      const float sign = side == 0 ? -1.0f : 1.0f;
      // The wheel's sideways distance L turns with the axle about the pivot height. With L 3, a
      // roll of 0.1 radians and pivotY -1, an unsteered wheel lands at x 2.985, y -0.70.
      pose.wheelPosition[wheel] = CVector(L * c + sign * ox, L * s + h, Z + sign * oz);
      pose.wheelAngles[wheel] =
          v->wheelDetail != 0 ? CVector(t.theta, a == 0 ? steer : 0.0f, axle.angle) : CVector();
    }
    const float centreX = (v->wheel(a * 2).static_bpos.x + v->wheel(a * 2 + 1).static_bpos.x) * 0.5f;
    pose.axlePosition[a] = CVector(centreX, axle.pivotY, v->staticZ[a * 2]);
  }

  pose.wheelModel[0] = v->wheelModelL[v->wheelDetail];
  pose.wheelModel[1] = v->wheelModelR[v->wheelDetail];
  pose.runningGear = v->axleModel;
  pose.body = getTruckModel(v, v->bodyDetail);
  // Comes before any drawing, so the gloss and the dirt passes of this frame see the new values.
  updateDirt(v);
}

void drawTruck(CVehicle* v) {
  STruckPose& pose = gTruckPose;
  const bool ghost = v->control == kGhost;
  const bool near = !pose.far;
  updateSunlight(v);
  const float entryOpacity = CMini3D::opacity;
  // Only the running gear is this faint: drawVehicle enters a ghost at 0.5, so the gear gets 0.15
  // and the wheels are back at 0.5.
  if (ghost) CMini3D::setOpacity(entryOpacity * 0.3f);
  if (near) drawRunningGearPasses(v);
  CMini3D::setOpacity(entryOpacity);

  drawWheels(v);

  if (near) {
    if (std::strstr(v->truckModel, "Wrangler") || truckReflectionFlag < 2) drawDriver(v);
    if (!frontEndShowsTruck()) drawDriverHelmet(v);
  }

  C3DModel* body = pose.body;
  // Has to come before the body, whose gloss level decides how much of this reflection remains.
  if (body && !gDrawingSecondaryView && truckReflectionFlag > 1 && near && !ghost) drawReflection(v, body);

  if (!near) {
    if (v->lowBodyPart) v->lowBodyPart->render(0.0f);
    if (v->lowBedCoverPart) v->lowBedCoverPart->render(0.0f);
  } else if (body) {
    // Dirt dulls the shine: dirtiness 0.4 leaves a gloss of 0.6, and a fully dirty body still
    // keeps 0.03. The level goes back to 1 for whatever is drawn next.
    CMini3D::setGloss(std::max(1.0f - v->dirtiness, 0.03f));
    // The gloss level set above is the glossy render's difference.
    body->render(0.0f);
    CMini3D::setGloss(1.0f);
  }

  if (body && truckReflectionFlag != 0 && near) drawSpecular(body);

  if (near) {
    // Laid over the body and its highlight, so dirt covers both.
    if (body) drawBodyDirt(v, body);
    drawAxles(v);
    drawTruckLights(v);
    drawWhipAntenna(v);
  }
  if (frontEndShowsTruck() && std::strstr(v->truckModel, "Wrangler")) drawShowroomBox();
  restoreSunlight();
}

namespace {

constexpr int kHelicopterView = 6;
constexpr int32_t kHelicopterPitch = 0x4000;  // a quarter turn: straight down

// The view mode the helicopter camera replaced, -1 while it is not in use.
int gHeliRememberedMode = -1;

// The display's wheel records: front wheels on side 0, rear wheels on side 1.
// The tyre keeps the ground point it stands on in this drawn frame, from
// which its debris is thrown along its way in the next.
void updateWheelVisual(CVehicle& vehicle, int wheel) {
  tireStruct& tyre = vehicle.wheel(wheel);
  // This asks about the viewed vehicle, not the one being updated: while that one is lifted, the
  // tyres of all vehicles handled here lose their ground point.
  const bool lifted = gViewVehicle && gViewVehicle->heliTimer > 0.0f;
  tyre.oldpos = tyre.on_gnd && !lifted ? tyre.work[0] : CVector();
  CSituation::wheelRecordUpdate(&vehicle, &vehicle.wheelRecords[wheel]);
}

}  // namespace

void CSituation::wheelRecordUpdate(CVehicle*, SWheelRecord* record) {
  const bool carried = gPlayerVehicle && gPlayerVehicle->heliTimer != 0.0f;
  // Slot 0 takes over slot 1 only for a record in use in an active world, with the player's truck
  // not carried; otherwise it becomes zero. The vehicle argument is not used.
  record->display[0] = !carried && record->inUse && gWorldActive ? record->display[1] : CVector();
}

namespace {

bool watchedFromItsCockpit(const CVehicle& vehicle) {
  const SViewState* view = gCurrentView;
  return view && view->vehicle == &vehicle && view->mode == kViewCockpit;
}

void leaveOutOfView(CVehicle& vehicle) {
  vehicle.visibleInView = 0;
  // Cleared so that a truck coming back into view does not start from a ground point of long ago.
  for (tireStruct& t : vehicle.wheels()) t.oldpos = CVector();
}

// The helicopter camera follows the player's truck while it is carried:
// the first view looks straight down from the helicopter, and takes its
// own mode back once the lift is over.
void followCarriedTruck(CVehicle& vehicle) {
  if (&vehicle == gPlayerVehicle && vehicle.heliTimer > 0.0f) {
    // The mode is remembered once, on the first frame of the lift; later frames must not overwrite
    // it with the helicopter mode. A view already in that mode is not reset, neither now nor at
    // the end.
    if (gHeliRememberedMode < 0) {
      gHeliRememberedMode = gMainView.mode;
      if (gMainView.mode != kHelicopterView) {
        gMainView.mode = kHelicopterView;
        resetViews();
        // Set after resetViews so that the reset cannot replace it.
        gMainView.pitch = kHelicopterPitch;
      }
    }
  } else if (&vehicle == gPlayerVehicle && gHeliRememberedMode >= 0) {
    if (gMainView.mode != gHeliRememberedMode) {
      gMainView.mode = gHeliRememberedMode;
      resetViews();
    }
    gHeliRememberedMode = -1;
  }
}

}  // namespace

int addVehicleToDisplayList(CVehicle& vehicle) {
  // The truck one sits in is not listed, and its tyre points and the helicopter camera stay
  // untouched.
  if (watchedFromItsCockpit(vehicle)) {
    vehicle.visibleInView = 0;
    return kDisplayRejected;
  }
  const int result = gDisplayList.add(&vehicle);
  if (result == kDisplayAdded) {
    vehicle.visibleInView = 1;
    for (int w = 0; w < 4; ++w) updateWheelVisual(vehicle, w);
  } else {
    leaveOutOfView(vehicle);
  }
  followCarriedTruck(vehicle);
  return result;
}

void markVehicleUnseen(CVehicle& vehicle) {
  if (watchedFromItsCockpit(vehicle)) {
    vehicle.visibleInView = 0;
    return;
  }
  leaveOutOfView(vehicle);
  // Still needed for an unseen truck, as the lift may start or end while it is out of view.
  followCarriedTruck(vehicle);
}

void drawVehicle(CVehicle& vehicle) {
  // Outside real time the draw position is simply the simulated one; in real time the value
  // already in the vehicle is used.
  if (!gRealTimeFlag) vehicle.drawPosition = vehicle.wPos;
  // A truck within a foot of the secondary view's point would enclose the camera, so it is left
  // out of that view.
  if (gDrawingSecondaryView && (vehicle.drawPosition - gSecondaryViewPoint).length() < 1.0f) return;
  if (gRealTimeFlag && !gDrawingSecondaryView && gCurrentView && gCurrentView->mode == kViewCockpit &&
      gCurrentView->vehicle == &vehicle) {
    vehicle.visibleInView = 0;
    return;
  }
  // The truck's translucent passes (shadow, ghost, dirt, highlight, lenses)
  // keep every texel that is not fully clear: a renderer driver tests
  // blended polygons against the alpha reference, which the tree pass
  // leaves at 245.
  const int alphaRef = CMini3D::getAlphaRef();
  CMini3D::setAlphaRef(0);
  // A ghost is blended at half opacity and casts no shadow.
  if (vehicle.control == kGhost) {
    CMini3D::setOpacity(0.5f);
    CMini3D::enableAlphaBlending();
  } else {
    drawTruckShadow(&vehicle);
  }
  // The place is set here, so the rotation below is pushed with a zero offset.
  CMini3D::setPosition(vehicle.drawPosition);
  if (gRealTimeFlag && gDisplayList.currentTransform) CMini3D::pushTransform(*gDisplayList.currentTransform);
  else CMini3D::pushRotation(vehicle.wOrient, CVector());
  // Must follow the transform, because the detail choice measures the truck's size on screen from
  // it.
  prepareTruckPose(&vehicle, 0);
  drawTruck(&vehicle);
  CMini3D::popMatrix();
  // Opacity and blending go to fixed defaults, while the alpha reference gets back the value found
  // on entry.
  CMini3D::setOpacity(1.0f);
  CMini3D::disableAlphaBlending();
  CMini3D::setAlphaRef(alphaRef);
}
