/*
 * Loads a truck's body models on demand and prepares them for drawing, and keeps the lamp records
 * and size queries that go with them. getTruckModel drives the work: it loads the named levels,
 * picks the shown parts, caches pointers to named sub-objects through findTruckParts, and only
 * then shifts the lenses and scales the axles through those pointers. The vehicle owns the models,
 * while the cached part pointers merely point into them, so freeing clears both together and a
 * later query loads everything anew.
 */
#include "sim/truck_models.h"
#include "sim/truck_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/files/file_layer.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/recolour.h"
#include "render/simple_model.h"
#include "sim/parts_catalogue.h"
#include "sim/vehicle.h"
#include "world/box_properties.h"
#include "world/model_manager.h"
#include "world/situation.h"
#include "foundation/math/vector.h"

namespace {

constexpr float kDegree = kPi / 180.0f;

// Names as levels 1 and 2 spell them. Apart from the cockpit and inner glass of level 2, a part
// missing from this list stays hidden until showPartModels turns it on.
const char* const kBodyParts[21] = {"BEDCOVR", "BODY",    "BUMPERF", "BUMPERR", "CLADFR",  "CLADLT",  "CLADRR",
                                    "CLADRT",  "GLASSE",  "MIRRORL", "MIRRORR", "UNDBODY", "WIPERLT", "WIPERRR",
                                    "WIPERRT", "XHAUST",  "RFRACK",  "SPARE",   "SPARE2",  "STEPS",   "SUPPORT"};
// Index i here is also the index into kLensShift and lightLens, so the tables must keep the same
// order.
const char* const kLensNames[kLensParts] = {"LIGHTBC", "LIGHTBL", "LIGHTBR", "LIGHTFL", "LIGHTFR",
                                   "LIGHTHL", "LIGHTHR", "LIGHTRL", "LIGHTRR"};
// How far each lens is moved off the body, in the order above.
const CVector kLensShift[9] = {{0, 0, -0.04f},     {-0.02f, 0, -0.04f}, {0.02f, 0, -0.04f},
                               {0, 0, 0.02f},      {0, 0, 0.02f},       {-0.02f, 0, 0.04f},
                               {0.02f, 0, 0.04f},  {-0.02f, 0, -0.04f}, {0.02f, 0, -0.04f}};

void vehicleCheck(const CVehicle* v) {
  if (!v) FATAL_ERROR_IN(kTruckErrorFile, "Null vehicle pointer!");
}

// The result points into the model and dies with it. A null model gives null, so callers may ask
// about levels that are not loaded.
CSimpleModel* findPart(const C3DModel* model, const char* name) {
  if (!model) return nullptr;
  const int part = model->findPart(name);
  return part >= 0 ? model->parts[part] : nullptr;
}

// Moves every vertex of every frame of a part.
void offsetVertices(CSimpleModel* part, const CVector& by) {
  if (!part) return;
  // The count is raised to at least 1, so a part that reports 0 frames still has its frame 0 list
  // tried.
  for (int frame = 0; frame < std::max(part->frameCount, 1); ++frame) {
    SVertex* v = part->getVertexList(frame);
    if (!v) continue;
    for (int i = 0; i < part->vertexCount; ++i) {
      v[i].x += by.x;
      v[i].y += by.y;
      v[i].z += by.z;
    }
  }
  part->geometryChanged();
}

// Scales an axle sub-object so that its x extent is the track.
void fitAxle(CSimpleModel* axle, float track) {
  if (!axle) return;
  CVector lo, hi;
  axle->computeBounds(lo, hi);
  const float width = hi.x - lo.x;
  // An axle 5 wide on a track of 6 is scaled by 1.2. A zero width or track leaves it alone, which
  // also avoids a division by zero.
  if (width > 0.0f && track > 0.0f) axle->scale(track / width);
}

void setLight(truckLightStruct& l, int type, const CVector& pos, float radius, float heading, float pitch,
              float coneLength, float rim, float base, const char* cone, const char* source) {
  // The fresh record also resets the current pos, heading and pitch, which are not set here;
  // callers copy the design values over afterwards.
  l = truckLightStruct{};
  l.type = type;
  l.designPos = pos;
  l.bitmapRadius = radius;
  l.designHeading = heading;
  l.designPitch = pitch;
  l.coneLength = coneLength;
  l.coneRimRadius = rim;
  l.coneBaseRadius = base;
  copyText(l.coneTexture.name, sizeof l.coneTexture.name, cone);
  copyText(l.sourceBitmap.name, sizeof l.sourceBitmap.name, source);
}


}  // namespace

void findTruckParts(CVehicle* v) {
  const C3DModel* low = v->truckModels[0];
  v->lowBodyPart = findPart(low, "BODYL");
  v->lowBedCoverPart = findPart(low, "BEDCOVRL");
  for (int level = 0; level < kTruckDetailLevels; ++level) {
    const C3DModel* m = v->truckModels[level];
    // AXLEF is preferred and AXLEFL is the fallback, which is tried at every level and not just at
    // level 0.
    v->frontAxleModel[level] = findPart(m, "AXLEF") ? findPart(m, "AXLEF") : findPart(m, "AXLEFL");
    v->rearAxleModel[level] = findPart(m, "AXLER") ? findPart(m, "AXLER") : findPart(m, "AXLERL");
  }
  for (int i = 0; i < 9; ++i) v->lightLens[i] = findPart(v->truckModels[2], kLensNames[i]);
}

int hasTruckModel(const CVehicle* v, int level) {
  vehicleCheck(v);
  // The range test comes before the shift, so a bad level answers 0. A mask of 5 means that levels
  // 0 and 2 are loaded, so level 1 gives 0.
  return level >= 0 && level < kTruckDetailLevels ? (v->loadedDetailMask >> level) & 1 : 0;
}

C3DModel* getTruckModel(CVehicle* v, int level) {
  vehicleCheck(v);
  level = std::clamp(level, 0, kTruckDetailLevels - 1);
  if (v->truckModels[level]) return v->truckModels[level];
  // Another level is loaded but the wanted one is not, so the whole set is dropped and read again.
  // Without this the loop below would overwrite live pointers and leak their models. Model
  // pointers kept from before become invalid here.
  if (v->truckModels[0] || v->truckModels[1] || v->truckModels[2]) freeTruckModels(v);
  for (int l = kTruckDetailLevels - 1; l >= 0; --l) {
    const char* name = v->bodyModelName[l];
    if (!name[0]) continue;
    C3DModel* model = new (std::nothrow) C3DModel;
    if (!model) FATAL_ERROR_IN(kTruckErrorFile, "getTruckModel - Out of memory");
    // A model that cannot be read stops the program with the model reader's report.
    model->load(name);
    v->truckModels[l] = model;
    v->loadedDetailMask |= 1 << l;
    truckDamageModelHook(v, model, l);
  }
  if (!v->truckModels[level]) return nullptr;
  if (gShowAllTruckParts) showAllTruckParts(v);
  else showTruckBodyParts(v);
  // This has to precede the lens and axle steps, which work through the pointers it caches.
  findTruckParts(v);
  placeLightLenses(v);
  // The axles fitted to the track (a little narrower with a bar texture).
  const float bar = v->barTextureName[0] ? 0.93f : 1.0f;
  // The track is the x distance between the wheel centres: wheels at -2.5 and 2.5 give 5, or 4.65
  // with a bar texture.
  const float front = (v->faxle.rtire.static_bpos.x - v->faxle.ltire.static_bpos.x) * bar;
  const float rear = (v->raxle.rtire.static_bpos.x - v->raxle.ltire.static_bpos.x) * bar;
  for (int l = 0; l < kTruckDetailLevels; ++l) {
    fitAxle(v->frontAxleModel[l], front);
    fitAxle(v->rearAxleModel[l], rear);
  }
  if (v->truckModels[0] && !v->lowBodyPart) FATAL_ERROR_IN(kTruckErrorFile, "Unable to find low detail body part");
  return v->truckModels[level];
}

namespace {

// Calls fn(model, level, part index, part name) for every part of every loaded level.
template <class F>
void forEachTruckPart(CVehicle* v, F fn) {
  vehicleCheck(v);
  for (int level = 0; level < kTruckDetailLevels; ++level)
    if (C3DModel* m = v->truckModels[level])
      for (int i = 0; i < m->partCount; ++i) fn(m, level, i, m->partNames[i]);
}

}  // namespace

int gShowAllTruckParts = 0;

void showTruckBodyParts(CVehicle* v) {
  forEachTruckPart(v, [](C3DModel* m, int level, int i, const char* name) {
    bool shown = false;
    for (const char* body : kBodyParts) {
      char wanted[16];
      formatText(wanted, sizeof wanted, "%s%s", body, level == 0 ? "L" : "");
      shown |= sameBoxName(name, wanted);
    }
    if (level == 2) shown |= sameBoxName(name, "COCKPIT") || sameBoxName(name, "GLASSI");
    m->visible[i] = shown ? 1 : 0;
    // The two coarser levels lose their transparency here, whereas level 2 keeps what its model
    // was given.
    if (CSimpleModel* part = m->parts[i]; part && level < 2) part->material.transparent = 0;
  });
  for (int level = 0; level < kTruckDetailLevels; ++level)
    if (v->truckModels[level] && containsNoCase(v->bodyModelName[level], ".BIN"))
      v->truckModels[level]->setMaterial(1.0f, 0.0f, 0.0f, 0, 1);
}

void showAllTruckParts(CVehicle* v) {
  forEachTruckPart(v, [](C3DModel* m, int level, int i, const char* name) {
    // Matching is by substring, so "AX" catches AXLEF and AXLER but also any other name with those
    // letters in it.
    bool shown = !containsNoCase(name, "SNORKEL") && !containsNoCase(name, "AX") && !containsNoCase(name, "LIGHT");
    if (level < 2 && (containsNoCase(name, "COCKPIT") || containsNoCase(name, "GLASSI"))) shown = false;
    m->visible[i] = shown ? 1 : 0;
  });
}

void placeLightLenses(CVehicle* v) {
  vehicleCheck(v);
  // The shift is added to the vertices themselves, so it must run once per load: a second run
  // would put LIGHTBL 0.04 out instead of 0.02. Missing lenses are skipped by offsetVertices.
  for (int i = 0; i < 9; ++i) offsetVertices(v->lightLens[i], kLensShift[i]);
  assignLightRoles(v);
}

void assignLightRoles(CVehicle* v) {
  for (truckLightStruct*& role : v->lightRole) role = nullptr;
  const int count = std::clamp(v->numberOfLights, 0, kMaxTruckLights);
  for (int i = 0; i < count; ++i) {
    truckLightStruct& light = v->lights[i];
    const bool left = light.designPos.x < 0.0f;
    switch (light.type) {
      case kTruckLightBrake:
        // A brake light strictly within 0.1 of the centre line is the centre one: x = -0.05 gives
        // role 0, while x = -0.3 gives role 1.
        if (light.designPos.x > -0.1f && light.designPos.x < 0.1f) v->lightRole[0] = &light;
        else v->lightRole[left ? 1 : 2] = &light;
        break;
      case kTruckLightHead:
        v->lightRole[left ? 3 : 4] = &light;
        break;
      case kTruckLightReverse:
        v->lightRole[left ? 5 : 6] = &light;
        break;
      default:
        break;
    }
  }
}

void setDefaultTruckLights(CVehicle* v) {
  vehicleCheck(v);
  for (truckLightStruct& l : v->lights) l = truckLightStruct{};
  // Lamps are placed relative to the scrape points, 3 and 4 at the front and 11 and 12 at the
  // rear, so those must be filled in before this call.
  const CVector* s = v->ownScrapePoints;
  setLight(v->lights[0], kTruckLightHead, s[3] + CVector(0.7f, -0.7f, 0.1f), 1.25f, 0.0f, -10.0f * kDegree, 75.0f,
           11.0f, 0.7f, "lgtcnew1.raw", "lgtsrcw1.raw");
  setLight(v->lights[1], kTruckLightHead, s[4] + CVector(-0.7f, -0.7f, 0.1f), 1.25f, 0.0f, -10.0f * kDegree, 75.0f,
           11.0f, 0.7f, "lgtcnew1.raw", "lgtsrcw1.raw");
  // The headings of the two brake lights are 195 and 165 degrees in radians, 15 degrees to either
  // side of straight back.
  setLight(v->lights[2], kTruckLightBrake, s[11] + CVector(0.2f, 1.8f, -0.1f), 0.8f, 3.403392f, 0.0f, 0.0f, 0.0f, 0.0f,
           "lgtcner1.raw", "lgtsrcr1.raw");
  setLight(v->lights[3], kTruckLightBrake, s[12] + CVector(-0.2f, 1.8f, -0.1f), 0.8f, 2.8797932f, 0.0f, 0.0f, 0.0f,
           0.0f, "lgtcner1.raw", "lgtsrcr1.raw");
  v->numberOfLights = 4;
  resetTruckLights(v);
}

void resetTruckLights(CVehicle* v) {
  vehicleCheck(v);
  for (truckLightStruct& l : v->lights) {
    l.pos = l.designPos;
    l.heading = l.designHeading;
    l.pitch = l.designPitch;
  }
}

void addFogLight(CVehicle* v, const char* subObject) {
  vehicleCheck(v);
  CSimpleModel* part = findPart(v->truckModels[2], subObject);
  if (!part || v->numberOfLights >= kMaxTruckLights || v->numberOfLights < 0) return;
  const SVertex* vertices = part->getVertexList(0);
  if (!vertices || part->vertexCount <= 0) return;
  // The largest z marks the front of the part. Only vertices within 0.08 of it count as the lamp
  // face, so a housing further back does not widen the measurement.
  float maxZ = vertices[0].z;
  for (int i = 1; i < part->vertexCount; ++i) maxZ = std::max(maxZ, vertices[i].z);
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
  for (int i = 0; i < part->vertexCount; ++i) {
    const SVertex& p = vertices[i];
    if (p.z < maxZ - 0.08f) continue;
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // This is half the face width: a face 0.6 wide and 0.3 high gives 0.3 and a bitmap radius of
  // 0.45. Its aspect of 2 is above 4/3, so it takes FogS.raw. A face of zero height gets aspect 0
  // and takes FogR.raw.
  const float width = std::fabs(0.5f * (maxX - minX));
  const float height = maxY - minY;
  const float aspect = height != 0.0f ? (maxX - minX) / height : 0.0f;
  // The slot is claimed only after all the early returns, so a failed call leaves the light count
  // unchanged.
  truckLightStruct& l = v->lights[v->numberOfLights++];
  setLight(l, kTruckLightHead2, CVector((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, maxZ + 0.01f), width * 1.5f, 0.0f,
           0.0f, 0.0f, 0.0f, 0.0f, "", aspect < 4.0f / 3.0f ? "FogR.raw" : "FogS.raw");
  l.pos = l.designPos;
}

float getModelLength(CVehicle* v) {
  // A size query loads the models when level 2 is absent, so it can change the vehicle.
  const C3DModel* m = getTruckModel(v, 2);
  return m ? m->getBoundsSize().z : 0.0f;
}

float getModelWidth(CVehicle* v) {
  const C3DModel* m = getTruckModel(v, 2);
  return m ? m->getBoundsSize().x : 0.0f;
}

float getModelHeight(CVehicle* v) {
  const C3DModel* m = getTruckModel(v, 2);
  return m ? m->getBoundsSize().y : 0.0f;
}

float getTruckLength(CVehicle* v) {
  vehicleCheck(v);
  const tireStruct& rf = v->faxle.rtire;
  const tireStruct& rr = v->raxle.rtire;
  CVector lo, hi;
  if (const C3DModel* m = getTruckModel(v, 2)) m->getBoundingBox(lo, hi);
  return std::max(rf.static_bpos.z + rf.radius, hi.z) - std::min(rr.static_bpos.z - rf.radius, lo.z);
}

float getTruckWidth(CVehicle* v) {
  vehicleCheck(v);
  const tireStruct& rf = v->faxle.rtire;
  // The left wheel is taken to mirror the right one: a centre at x = 2.5 and a tire 1 wide give 6.
  const float width = 2.0f * rf.static_bpos.x + rf.width;
  return v->truckVersion == 1 && rf.width == 4.0f ? width - 1.0f : width;
}

float getTruckHeight(CVehicle* v) {
  vehicleCheck(v);
  const tireStruct& rf = v->faxle.rtire;
  CVector lo, hi;
  if (const C3DModel* m = getTruckModel(v, 2)) m->getBoundingBox(lo, hi);
  // The ground lies one radius below the wheel centre: a top at 3, a centre at -1.5 and a radius
  // of 1.5 give 6.
  return hi.y - rf.static_bpos.y + rf.radius;
}

C3DModel* getWheelModel(const char* name) {
  return name && name[0] && gWheelModels ? gWheelModels->getModel(name) : nullptr;
}

void clearTruckVisuals(CVehicle* v) {
  v->truckVersion = 0;
  // Empty names count as no model in getTruckModel and getWheelModel, so nothing of the slot's
  // previous truck is loaded again.
  std::memset(v->bodyModelName, 0, sizeof v->bodyModelName);
  std::memset(v->tireModelNameL, 0, sizeof v->tireModelNameL);
  std::memset(v->tireModelNameR, 0, sizeof v->tireModelNameR);
  v->axleModelName[0] = v->barTextureName[0] = 0;
  v->tireModelScale = 1.05f;
  v->antenna = 0;
  v->dirtiness = 0.0f;
  for (tireStruct& t : v->wheels()) t.tireDirt = 0.0f;
  freeTruckModels(v);
}

void freeTruckModels(CVehicle* v) {
  for (C3DModel*& model : v->truckModels) {
    delete model;
    model = nullptr;
  }
  v->loadedDetailMask = 0;
  // These pointed into the models just deleted and would dangle if they were kept.
  v->lowBodyPart = v->lowBedCoverPart = nullptr;
  for (int l = 0; l < kTruckDetailLevels; ++l) v->frontAxleModel[l] = v->rearAxleModel[l] = nullptr;
  for (CSimpleModel*& lens : v->lightLens) lens = nullptr;
}

void truckStartupHook() {}

void releaseTruckModels() {
  for (CVehicle& v : gSituation.vehicles) freeTruckModels(&v);
}

void releaseTruckModelCaches() {
  for (CModelManager* cache : {gWheelModels, gRunningGearModels})
    if (cache) cache->releaseAll();
  for (CVehicle& v : gSituation.vehicles) {
    for (int level = 0; level < kTruckDetailLevels; ++level) v.wheelModelL[level] = v.wheelModelR[level] = nullptr;
    v.axleModel = nullptr;
  }
}

