#include "sim/truck_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/files/file_layer.h"
#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "sim/vehicle.h"
#include "world/model_manager.h"
#include "world/situation.h"
#include "world/truck_extras.h"
#include "world/visual_setup.h"

namespace {

constexpr int kTruckFileVersionMax = 99;

bool failed(char* error, size_t size, const char* what, const char* line) {
  formatText(error, size, "%s in \"%s\"", what, line);
  return false;
}

// Splits a value line into count comma-separated names (each may be empty).
bool splitNames(const char* line, char (*out[])[kTruckNameSize], int count) {
  const char* p = line;
  for (int i = 0; i < count; ++i) {
    const char* end = std::strchr(p, ',');
    if (!end) end = p + std::strlen(p);
    if (i < count - 1 && *end != ',') return false;
    if (i == count - 1 && *end == ',') return false;
    while (p < end && *p == ' ') ++p;
    size_t length = size_t(end - p);
    while (length > 0 && p[length - 1] == ' ') --length;
    if (length >= kTruckNameSize) return false;
    std::memcpy(*out[i], p, length);
    (*out[i])[length] = 0;
    p = *end ? end + 1 : end;
  }
  return true;
}

// The value line after a label, as names.
bool readNames(CLabelledText& text, char (*out[])[kTruckNameSize], int count) {
  char line[kLabelledLineSize];
  return text.skip() && text.line(line, sizeof line) && splitNames(line, out, count);
}

bool finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void setTexture(STextureRef& ref, const char* name) {
  ref = STextureRef{};
  copyText(ref.name, sizeof ref.name, name);
}

// Finds the first of two part names.
int findEither(const C3DModel* model, const char* first, const char* second) {
  if (!model) return -1;
  const int part = model->findPart(first);
  return part >= 0 ? part : model->findPart(second);
}

void findTruckParts(CVehicle* v) {
  C3DModel* low = v->truckModels[0];
  v->bodyLowPart = low ? low->findPart("BODYL") : -1;
  v->bedCoverLowPart = low ? low->findPart("BEDCOVRL") : -1;
  v->bodyLow = v->bodyLowPart >= 0 ? low->parts[v->bodyLowPart] : nullptr;
  for (int level = 0; level < kTruckDetailLevels; ++level) {
    v->frontAxlePart[level] = findEither(v->truckModels[level], "AXLEF", "AXLEFL");
    v->rearAxlePart[level] = findEither(v->truckModels[level], "AXLER", "AXLERL");
  }
}

}  // namespace

bool readTruckDefinition(CVehicle* v, CInStream* stream, char* error, size_t errorSize) {
  CLabelledText text(stream);
  int version = 0;
  if (!text.value(1, "%d", &version) || version < 1 || version > kTruckFileVersionMax)
    return failed(error, errorSize, "bad version", text.lastLine());
  v->fileVersion = version;

  char (*model[])[kTruckNameSize] = {&v->truckModel};
  if (!readNames(text, model, 1)) return failed(error, errorSize, "bad truck model name", text.lastLine());
  char (*bodies[])[kTruckNameSize] = {&v->bodyModelNames[0], &v->bodyModelNames[1], &v->bodyModelNames[2]};
  if (!readNames(text, bodies, 3)) return failed(error, errorSize, "bad body model names", text.lastLine());
  char (*wheels[6])[kTruckNameSize];
  for (int side = 0; side < 2; ++side)
    for (int level = 0; level < kTruckDetailLevels; ++level) wheels[side * 3 + level] = &v->wheelModelNames[side][level];
  if (!readNames(text, wheels, 6)) return failed(error, errorSize, "bad wheel model names", text.lastLine());

  char bodyDirt[kTruckNameSize] = "";
  char (*axle[])[kTruckNameSize] = {&v->axleModelName, &v->barTextureName, &bodyDirt};
  if (!readNames(text, axle, 3)) return failed(error, errorSize, "bad axle and texture names", text.lastLine());
  setTexture(v->bodyDirtTexture, bodyDirt);
  char wheelDirt[6][kTruckNameSize] = {};
  char (*dirt[6])[kTruckNameSize];
  for (int i = 0; i < 6; ++i) dirt[i] = &wheelDirt[i];
  if (!readNames(text, dirt, 6)) return failed(error, errorSize, "bad wheel dirt names", text.lastLine());
  for (int side = 0; side < 2; ++side)
    for (int level = 0; level < kTruckDetailLevels; ++level)
      setTexture(v->wheelDirtTexture[side][level], wheelDirt[side * 3 + level]);

  int front = 0, rear = 0;
  float scale = 0.0f;
  if (!text.value(3, "%d,%d,%f", &front, &rear, &scale) || !std::isfinite(scale) || scale <= 0.0f)
    return failed(error, errorSize, "bad suspension line", text.lastLine());
  v->frontSuspType = front;
  v->rearSuspType = rear;
  v->lowAxleScale = scale;

  if (!text.skip()) return failed(error, errorSize, "no wheels", text.lastLine());
  for (tireStruct& t : v->tire) {
    CVector p;
    float radius = 0.0f, width = 0.0f;
    if (!text.scan(5, "%f,%f,%f,%f,%f", &p.x, &p.y, &p.z, &radius, &width) || !finite(p) ||
        !std::isfinite(radius) || !std::isfinite(width) || radius < 0.0f || width < 0.0f)
      return failed(error, errorSize, "bad wheel line", text.lastLine());
    t.static_bpos = t.bpos = p;
    t.radius = radius;
    t.width = width;
  }
  CVector head;
  if (!text.value(3, "%f,%f,%f", &head.x, &head.y, &head.z) || !finite(head))
    return failed(error, errorSize, "bad driver head line", text.lastLine());
  v->driverHead.initBPos = head;
  CVector mount;
  int installed = 0;
  if (!text.value(4, "%f,%f,%f,%d", &mount.x, &mount.y, &mount.z, &installed) || !finite(mount))
    return failed(error, errorSize, "bad antenna line", text.lastLine());
  v->antennaMount = mount;
  v->hasAntenna = installed ? 1 : 0;
  return true;
}

bool writeTruckDefinition(const CVehicle& v, COutStream* out) {
  int ok = streamPrintf(out, "version\n%d\ntruckModel\n%s\n", v.fileVersion, v.truckModel) > 0;
  ok &= streamPrintf(out, "bodyModelLow,bodyModelMid,bodyModelHigh\n%s,%s,%s\n", v.bodyModelNames[0],
                     v.bodyModelNames[1], v.bodyModelNames[2]) > 0;
  ok &= streamPrintf(out,
                     "wheelLeftLow,wheelLeftMid,wheelLeftHigh,wheelRightLow,wheelRightMid,wheelRightHigh\n"
                     "%s,%s,%s,%s,%s,%s\n",
                     v.wheelModelNames[0][0], v.wheelModelNames[0][1], v.wheelModelNames[0][2],
                     v.wheelModelNames[1][0], v.wheelModelNames[1][1], v.wheelModelNames[1][2]) > 0;
  ok &= streamPrintf(out, "axleModelName,barTextureName,bodyDirtTexture\n%s,%s,%s\n", v.axleModelName,
                     v.barTextureName, v.bodyDirtTexture.name) > 0;
  ok &= streamPrintf(out,
                     "wheelDirtLeftLow,wheelDirtLeftMid,wheelDirtLeftHigh,"
                     "wheelDirtRightLow,wheelDirtRightMid,wheelDirtRightHigh\n%s,%s,%s,%s,%s,%s\n",
                     v.wheelDirtTexture[0][0].name, v.wheelDirtTexture[0][1].name, v.wheelDirtTexture[0][2].name,
                     v.wheelDirtTexture[1][0].name, v.wheelDirtTexture[1][1].name,
                     v.wheelDirtTexture[1][2].name) > 0;
  ok &= streamPrintf(out, "frontSuspType,rearSuspType,lowAxleScale\n%d,%d,%g\n", v.frontSuspType, v.rearSuspType,
                     double(v.lowAxleScale)) > 0;
  ok &= streamPrintf(out, "wheel x,y,z,radius,width (front right, front left, rear right, rear left)\n") > 0;
  for (const tireStruct& t : v.tire)
    ok &= streamPrintf(out, "%g,%g,%g,%g,%g\n", double(t.static_bpos.x), double(t.static_bpos.y),
                       double(t.static_bpos.z), double(t.radius), double(t.width)) > 0;
  const CVector& h = v.driverHead.initBPos;
  ok &= streamPrintf(out, "driverHead x,y,z\n%g,%g,%g\n", double(h.x), double(h.y), double(h.z)) > 0;
  const CVector& a = v.antennaMount;
  ok &= streamPrintf(out, "antenna x,y,z,installed\n%g,%g,%g,%d\n", double(a.x), double(a.y), double(a.z),
                     v.hasAntenna) > 0;
  return ok != 0;
}

void CVehicle::setDefaults() {
  fileVersion = 0;
  truckModel[0] = 0;
  std::memset(bodyModelNames, 0, sizeof bodyModelNames);
  std::memset(wheelModelNames, 0, sizeof wheelModelNames);
  axleModelName[0] = barTextureName[0] = 0;
  frontSuspType = rearSuspType = 0;
  lowAxleScale = 1.05f;
  hasAntenna = 0;
  bodyDirtTexture = STextureRef{};
  for (auto& side : wheelDirtTexture)
    for (STextureRef& ref : side) ref = STextureRef{};
  bodyDirt = 0.0f;
  for (float& d : wheelDirt) d = 0.0f;
  freeTruckModels(this);
}

void CVehicle::loadDefinition() {
  CInStreamFile stream;
  if (!stream.openInDir("truck", props->staticName, false))
    FATAL_ERROR("CVehicle::loadDefinition - Can't open truck\\%s", props->staticName);
  char error[kLabelledLineSize + 64] = "";
  if (!readTruckDefinition(this, &stream, error, sizeof error))
    FATAL_ERROR("CVehicle::loadDefinition - %s: %s", props->staticName, error);
}

void CVehicle::copyAxleHeights() {
  faxle.centreX = (tire[0].static_bpos.x + tire[1].static_bpos.x) * 0.5f;
  faxle.centreY = (tire[0].static_bpos.y + tire[1].static_bpos.y) * 0.5f;
  raxle.centreX = (tire[2].static_bpos.x + tire[3].static_bpos.x) * 0.5f;
  raxle.centreY = (tire[2].static_bpos.y + tire[3].static_bpos.y) * 0.5f;
}

void CVehicle::computeDimensions() {
  for (int i = 0; i < 4; ++i) {
    tireStruct& t = tire[i];
    // A wheel the file gives no size takes its model's.
    const C3DModel* wheel = wheelModels[i & 1][kTruckDetailLevels - 1];
    if (wheel && wheel->partCount > 0) {
      const CVector size = wheel->getBoundsSize();
      if (t.radius <= 0.0f) t.radius = size.y * 0.5f;
      if (t.width <= 0.0f) t.width = size.x;
    }
  }
  if (const C3DModel* body = getTruckModel(this, kTruckDetailLevels - 1)) {
    // The collision box and reach of the truck: its body's bounds.
    const CVector size = body->getBoundsSize();
    truckLength = size.z;
    truckWidth = size.x;
    body->getBoundingBox(props->minCorner, props->maxCorner);
    props->size = size;
    props->boundRadius = (size * 0.5f).length();
  }
  if (fileVersion == 1) generateScrapePoints(this, 1);
}

C3DModel* getTruckModel(CVehicle* v, int level) {
  if (level < 0) level = 0;
  if (level >= kTruckDetailLevels) level = kTruckDetailLevels - 1;
  bool loaded = false;
  for (int l = 0; l < kTruckDetailLevels; ++l) {
    if (v->truckModels[l] || !v->bodyModelNames[l][0]) continue;
    C3DModel* model = new (std::nothrow) C3DModel;
    if (!model) FATAL_ERROR("getTruckModel - Out of memory");
    SModelError error;
    if (!model->read(v->bodyModelNames[l], error)) {
      delete model;
      FATAL_ERROR("getTruckModel - %s", error.text);
    }
    v->truckModels[l] = model;
    loaded = true;
  }
  if (loaded) findTruckParts(v);
  for (int l = level; l >= 0; --l)
    if (v->truckModels[l]) return v->truckModels[l];
  for (int l = level + 1; l < kTruckDetailLevels; ++l)
    if (v->truckModels[l]) return v->truckModels[l];
  return nullptr;
}

C3DModel* getWheelModel(const char* name) {
  return name && name[0] && gWheelModels ? gWheelModels->getModel(name) : nullptr;
}

C3DModel* getRunningGearModel(const char* name) {
  return name && name[0] && gRunningGearModels ? gRunningGearModels->getModel(name) : nullptr;
}

void freeTruckModels(CVehicle* v) {
  for (C3DModel*& model : v->truckModels) {
    delete model;
    model = nullptr;
  }
  v->bodyLow = nullptr;
  v->bodyLowPart = v->bedCoverLowPart = -1;
  for (int l = 0; l < kTruckDetailLevels; ++l) v->frontAxlePart[l] = v->rearAxlePart[l] = -1;
}

void releaseTruckModels() {
  for (CVehicle& v : gSituation.vehicles) freeTruckModels(&v);
}

void loadTruckTextures() {
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    for (C3DModel* model : v.truckModels)
      if (model) model->loadTextures();
    for (auto& side : v.wheelModels)
      for (C3DModel* model : side)
        if (model) model->loadTextures();
    if (v.bodyDirtTexture.name[0]) CMini3D::selectTexture(v.bodyDirtTexture, 0);
    for (auto& side : v.wheelDirtTexture)
      for (STextureRef& ref : side)
        if (ref.name[0]) CMini3D::selectTexture(ref, 0);
  }
  loadDriverFigureModels();
}
