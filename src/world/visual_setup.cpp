#include "world/visual_setup.h"

#include <algorithm>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/model_3d.h"
#include "sim/truck_models.h"
#include "sim/truck_setup.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/model_manager.h"
#include "scene/running_gear.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kGravity = 32.174f;
constexpr float kMinimumWeight = 200.0f;  // pounds: lighter dynamic objects are raised to it
constexpr float kMinimumModelSize = 0.5f;
constexpr float kMinimumBoxSize = 2.0f;

// Objects that truck shadows fall on, by model name.
bool takesTruckShadow(const CBox* object) {
  const char* name = object->props->staticName;
  return (boxCast<CNonCollide>(object) && sameBoxName(name, "ZO3BRDGE.SMF")) ||
         (boxCast<CCollide>(object) && sameBoxName(name, "JY3NRMP.SMF"));
}

}  // namespace

CVector getModelSize(const CBox*, const C3DModel* model) { return model->getBoundsSize(); }

CVector getModelMaxCorner(const CBox*, const C3DModel* model) {
  CVector lo, hi;
  model->getBoundingBox(lo, hi);
  return hi;
}

CVector getModelMinCorner(const CBox*, const C3DModel* model) {
  CVector lo, hi;
  model->getBoundingBox(lo, hi);
  return lo;
}

void setupBoxObject(CBox* object) {
  propsStruct* props = object->props;
  if (!props) FATAL_ERROR("Invalid properties pointer");
  props->scrapePoints = props->scrape;
  if (boxCast<CTree>(object)) object->wOrient = CVector(0.0f, kPi / 4.0f, 0.0f);
  object->wPos = gGround->wrapPosition(object->wPos);

  CVector& size = props->size;
  if (props->staticName[0]) {
    props->model = getObjectModel(props->staticName);
    const CVector extent = getModelSize(object, props->model);
    size = CVector(std::max(extent.x, kMinimumModelSize), std::max(extent.y, kMinimumModelSize),
                   std::max(extent.z, kMinimumModelSize));
    if (props->model->partCount > 0) {
      props->maxCorner = getModelMaxCorner(object, props->model);
      props->minCorner = getModelMinCorner(object, props->model);
    } else {
      props->maxCorner = size * 0.5f;
      props->minCorner = size * -0.5f;
    }
  } else {
    props->model = nullptr;
    size.x = std::max(size.x, kMinimumBoxSize);
    size.z = std::max(size.z, kMinimumBoxSize);
    props->maxCorner = size * 0.5f;
    props->minCorner = size * -0.5f;
  }
  if (boxCast<CNonCollideFacing>(object)) {
    const float wide = std::max(size.x, size.z) * 0.5f;
    size.x = size.z = wide;
  }
  props->boundRadius = (size * 0.5f).length();

  const float hx = size.x * 0.5f, hy = size.y * 0.5f, hz = size.z * 0.5f;
  const CVector corners[8] = {{-hx, -hy, hz}, {hx, -hy, hz}, {-hx, hy, hz}, {hx, hy, hz},
                              {-hx, hy, -hz}, {hx, hy, -hz}, {-hx, -hy, -hz}, {hx, -hy, -hz}};
  for (int i = 0; i < 8; ++i) props->scrape[1 + i] = corners[i];

  if (object->wOrient.x != 0.0f || object->wOrient.y != 0.0f || object->wOrient.z != 0.0f)
    object->orientation.setAngles(object->wOrient);
  else
    object->orientation.setIdentity();

  if (object->mass > 0.0f && object->mass * kGravity < kMinimumWeight) {
    object->mass = kMinimumWeight / kGravity;
    object->isDynamic = 1;
  } else {
    object->isDynamic = object->mass > 0.0f ? 1 : 0;
  }

  for (int i = 1; i <= 8; ++i) {
    simDataScrape& contact = object->simData->contactPoints[i];
    contact.normal = CVector(0.0f, 1.0f, 0.0f);
    contact.height = kNoContactHeight;
  }

  if (takesTruckShadow(object)) {
    if (CNonCollide* n = boxCast<CNonCollide>(object)) n->castShadowOnMe = 1;
    if (CCollide* c = boxCast<CCollide>(object)) c->castShadowOnMe = 1;
  }
}

CVehicle* setupTruck(CVehicle* vehicle, const int* partList, int partCount) {
  vehicle->isDynamic = 1;
  if (!vehicle->props->staticName[0]) FATAL_ERROR("No .TRK filename!");
  vehicle->setDefaults();
  clearTruckVisuals(vehicle);
  vehicle->loadDefinition();
  getTruckModel(vehicle, 2);
  if (partCount <= 0 || !partList) {
    partList = vehicle->stockPartList;
    partCount = vehicle->numStockParts;
  }
  showPartModels(vehicle, partList, partCount);
  vehicle->applyParts(partList, partCount);
  addPartFogLights(vehicle, partList, partCount);
  for (int level = kTruckDetailLevels - 1; level >= 0; --level) {
    vehicle->wheelModelL[level] = getWheelModel(vehicle->tireModelNameL[level]);
    vehicle->wheelModelR[level] = getWheelModel(vehicle->tireModelNameR[level]);
  }
  vehicle->axleModel = nullptr;
  if (vehicle->truckVersion <= 2 && vehicle->axleModelName[0])
    vehicle->axleModel = getRunningGearModel(vehicle->axleModelName);
  copyText(vehicle->shockTexture.name, sizeof vehicle->shockTexture.name, vehicle->shockTextureName);
  copyText(vehicle->barTexture.name, sizeof vehicle->barTexture.name, vehicle->barTextureName);
  updateAxlePivots(vehicle);
  fitVehicleToModels(vehicle);
  assignLightRoles(vehicle);
  vehicle->orientation.setAngles(vehicle->wOrient);
  for (axleStruct* axle : {&vehicle->faxle, &vehicle->raxle}) {
    axle->angleCos = 1.0f;
    axle->angleSin = 0.0f;
  }
  vehicle->appliedDamageCode = 1;
  vehicle->damageRefresh = 1;
  vehicle->driverHead.setDefaults();
  vehicle->driverHead.bPos = vehicle->driverHead.initBPos;
  vehicle->driverHead.angles = CVector();
  vehicle->whipAntenna.setDefaults();
  vehicle->props->model = nullptr;
  vehicle->sunFactor = 1.0f;
  vehicle->glossFactor = 1.0f;
  return vehicle;
}

// ---------------------------------------------------------------- scrape points of version-1 trucks

namespace {

C3DModel* detailedBody(CVehicle* vehicle) {
  if (!vehicle) FATAL_ERROR("Null CVehicle pointer!");
  return getTruckModel(vehicle, kTruckDetailLevels - 1);
}

}  // namespace

void getBodyBoundingPoints(CVehicle* vehicle, CVector* out9) {
  C3DModel* body = detailedBody(vehicle);
  if (!out9) FATAL_ERROR("Null CVector pointer!");
  CVector lo, hi;
  if (body) body->getBoundingBox(lo, hi);
  out9[0] = (lo + hi) * 0.5f;
  const CVector corners[8] = {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z},
                              {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}};
  for (int i = 0; i < 8; ++i) out9[1 + i] = corners[i];
}

void getDefaultScrapePoints(CVehicle* vehicle, CVector* out13) {
  if (!out13) FATAL_ERROR("Null CVector pointer!");
  CVector box[9];
  getBodyBoundingPoints(vehicle, box);
  const float minX = box[7].x, maxX = box[8].x, maxY = box[3].y, minZ = box[7].z, maxZ = box[1].z;
  // Heights of a template truck outline 6.34 ft wide and 16 ft long: its
  // front corner at 2.33 ft, roof front at 2 ft and roof rear at -1.33 ft
  // along the truck, each moved a little outward.
  const float frontHeight = 2.33f + 1.0f, roofFront = 2.0f + 0.5f, roofRear = -1.33f - 0.5f;
  for (int i = 0; i < 13; ++i) out13[i] = CVector();
  out13[3] = CVector(minX - 1.0f, frontHeight, maxZ + 1.0f);
  out13[4] = CVector(maxX + 1.0f, frontHeight, maxZ + 1.0f);
  out13[5] = CVector(minX, maxY + 2.0f, roofFront);
  out13[6] = CVector(maxX, maxY + 2.0f, roofFront);
  out13[7] = CVector(minX, maxY + 2.0f, roofRear);
  out13[8] = CVector(maxX, maxY + 2.0f, roofRear);
  out13[9] = CVector(minX - 1.0f, maxY + 1.0f, minZ - 1.0f);
  out13[10] = CVector(maxX + 1.0f, maxY + 1.0f, minZ - 1.0f);
}

CVector nearestBodyVertex(CVehicle* vehicle, const CVector& point) {
  C3DModel* body = detailedBody(vehicle);
  CVector best;
  float bestDistance = 100000.0f;
  if (body)
    for (int i = 0; i < body->partCount; ++i)
      if (body->parts[i]) body->parts[i]->findNearestVertex(point, best, bestDistance);
  return best;
}

void generateScrapePoints(CVehicle* vehicle, int) {
  CVector box[9], targets[13];
  getBodyBoundingPoints(vehicle, box);
  getDefaultScrapePoints(vehicle, targets);
  const float minX = box[7].x, maxX = box[8].x, maxY = box[3].y, minZ = box[7].z, maxZ = box[1].z;
  CVector n[13];
  for (int k = 3; k <= 10; ++k) n[k] = nearestBodyVertex(vehicle, targets[k]);
  CVector* p = vehicle->props->scrapePoints;
  p[0] = CVector();
  p[1] = CVector(minX, 0.5f, maxZ);
  p[2] = CVector(maxX, 0.5f, maxZ);
  p[3] = CVector(minX, n[3].y, maxZ);
  p[4] = CVector(maxX, n[4].y, maxZ);
  p[5] = CVector(n[5].x, maxY, n[5].z);
  p[6] = CVector(n[6].x, maxY, n[6].z);
  p[7] = CVector(n[7].x, maxY, n[7].z);
  p[8] = CVector(n[8].x, maxY, n[8].z);
  p[9] = CVector(minX, n[9].y, minZ);
  p[10] = CVector(maxX, n[10].y, minZ);
  p[11] = CVector(minX, 0.5f, minZ);
  p[12] = CVector(maxX, 0.5f, minZ);
  for (int i = 1; i <= 12; ++i)
    if ((i & 1) ? p[i].x > 0.0f : p[i].x < 0.0f)
      FATAL_ERROR("Bad scrape point detected on : %s", vehicle->props->staticName);
}
