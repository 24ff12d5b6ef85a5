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
#include "world/env_light.h"
#include "world/situation.h"
#include "world/truck_extras.h"
#include "world/visual_setup.h"

namespace {

constexpr int kTruckFileVersionMax = 99;

bool failed(char* error, size_t size, const char* what, const char* line) {
  formatText(error, size, "%s in \"%s\"", what, line);
  return false;
}

// One name field of a value line: where it goes and its room.
struct SNameField {
  char* text;
  size_t size;
};

// Splits a value line into count comma-separated names (each may be empty);
// false when the count differs or a name does not fit its field.
bool splitNames(const char* line, const SNameField* out, int count) {
  const char* p = line;
  for (int i = 0; i < count; ++i) {
    const char* end = std::strchr(p, ',');
    if (!end) end = p + std::strlen(p);
    if (i < count - 1 && *end != ',') return false;
    if (i == count - 1 && *end == ',') return false;
    while (p < end && *p == ' ') ++p;
    size_t length = size_t(end - p);
    while (length > 0 && p[length - 1] == ' ') --length;
    if (length >= out[i].size) return false;
    std::memcpy(out[i].text, p, length);
    out[i].text[length] = 0;
    p = *end ? end + 1 : end;
  }
  return true;
}

// The value line after a label, as names.
bool readNames(CLabelledText& text, const SNameField* out, int count) {
  char line[kLabelledLineSize];
  return text.skip() && text.line(line, sizeof line) && splitNames(line, out, count);
}

template <size_t N>
SNameField field(char (&text)[N]) {
  return {text, N};
}

bool finite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void setTexture(STextureRef& ref, const char* name) {
  ref = STextureRef{};
  copyText(ref.name, sizeof ref.name, name);
}

// A named part of a model, or the second name's; null for none.
CSimpleModel* findEither(const C3DModel* model, const char* first, const char* second) {
  if (!model) return nullptr;
  int part = model->findPart(first);
  if (part < 0 && second) part = model->findPart(second);
  return part >= 0 ? model->parts[part] : nullptr;
}

// The optional lights section (its label starts with "N"): the count,
// then six label-and-value pairs per light. Without it the truck has none.
bool readTruckLights(CVehicle* v, CLabelledText& text, char* error, size_t errorSize) {
  v->numberOfLights = 0;
  for (truckLightStruct& light : v->lights) light = truckLightStruct{};
  if (!text.next('N')) return true;
  int count = 0;
  if (!text.value(1, "%d", &count) || count < 0) return failed(error, errorSize, "bad light count", text.lastLine());
  if (count > kMaxTruckLights) {
    formatText(error, errorSize, "Too many lights on %s!  Max = %d.", v->truckModel, kMaxTruckLights);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    truckLightStruct& l = v->lights[i];
    char cone[kLabelledLineSize] = "", source[kLabelledLineSize] = "";
    const bool ok =
        text.value(1, "%d", &l.type) &&
        text.value(4, "%f,%f,%f,%f", &l.designPos.x, &l.designPos.y, &l.designPos.z, &l.bitmapRadius) &&
        text.value(3, "%f,%f,%f", &l.designHeading, &l.designPitch, &l.headingSpinSpeed) &&
        text.value(4, "%f,%f,%f,%255s", &l.coneLength, &l.coneBaseRadius, &l.coneRimRadius, cone) &&
        text.value(1, "%255s", source) && text.value(2, "%d,%d", &l.msOn, &l.msOff);
    if (!ok || !finite(l.designPos) || !std::isfinite(l.bitmapRadius) || !std::isfinite(l.designHeading) ||
        !std::isfinite(l.designPitch) || !std::isfinite(l.headingSpinSpeed) || !std::isfinite(l.coneLength) ||
        !std::isfinite(l.coneBaseRadius) || !std::isfinite(l.coneRimRadius))
      return failed(error, errorSize, "bad light", text.lastLine());
    if (!blinkPhasesValid(l.msOn, l.msOff)) return failed(error, errorSize, "bad light blink times", text.lastLine());
    if (!readLightTextureName(cone, l.coneTexture, error, errorSize) ||
        !readLightTextureName(source, l.sourceBitmap, error, errorSize))
      return false;
    l.pos = l.designPos;
    l.heading = l.designHeading;
    l.pitch = l.designPitch;
  }
  v->numberOfLights = count;
  return true;
}

const char* lightTextureName(const STextureRef& ref) { return ref.name[0] ? ref.name : "NULL.RAW"; }

}  // namespace

bool readTruckDefinition(CVehicle* v, CInStream* stream, char* error, size_t errorSize) {
  CLabelledText text(stream);
  int version = 0;
  if (!text.value(1, "%d", &version) || version < 1 || version > kTruckFileVersionMax)
    return failed(error, errorSize, "bad version", text.lastLine());
  v->truckVersion = version;

  const SNameField model[] = {field(v->truckModel)};
  if (!readNames(text, model, 1)) return failed(error, errorSize, "bad truck model name", text.lastLine());
  const SNameField bodies[] = {field(v->bodyModelName[0]), field(v->bodyModelName[1]), field(v->bodyModelName[2])};
  if (!readNames(text, bodies, 3)) return failed(error, errorSize, "bad body model names", text.lastLine());
  const SNameField wheels[] = {field(v->tireModelNameL[0]), field(v->tireModelNameL[1]), field(v->tireModelNameL[2]),
                               field(v->tireModelNameR[0]), field(v->tireModelNameR[1]), field(v->tireModelNameR[2])};
  if (!readNames(text, wheels, 6)) return failed(error, errorSize, "bad wheel model names", text.lastLine());

  char bodyDirt[sizeof v->bodyDirtTexture.name] = "";
  const SNameField axle[] = {field(v->axleModelName), field(v->barTextureName), field(bodyDirt)};
  if (!readNames(text, axle, 3)) return failed(error, errorSize, "bad axle and texture names", text.lastLine());
  setTexture(v->bodyDirtTexture, bodyDirt);
  STextureRef* dirtRefs[6] = {&v->wheelDirtTextureL[0], &v->wheelDirtTextureL[1], &v->wheelDirtTextureL[2],
                              &v->wheelDirtTextureR[0], &v->wheelDirtTextureR[1], &v->wheelDirtTextureR[2]};
  SNameField dirt[6];
  for (int i = 0; i < 6; ++i) {
    *dirtRefs[i] = STextureRef{};
    dirt[i] = field(dirtRefs[i]->name);
  }
  if (!readNames(text, dirt, 6)) return failed(error, errorSize, "bad wheel dirt names", text.lastLine());

  int front = 0, rear = 0;
  float scale = 0.0f;
  if (!text.value(3, "%d,%d,%f", &front, &rear, &scale) || !std::isfinite(scale) || scale <= 0.0f)
    return failed(error, errorSize, "bad suspension line", text.lastLine());
  v->frontSuspType = front;
  v->rearSuspType = rear;
  v->tireModelScale = scale;

  if (!text.skip()) return failed(error, errorSize, "no wheels", text.lastLine());
  for (tireStruct& t : v->wheels()) {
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
  v->whipAntenna.bPos = mount;
  v->antenna = installed ? 1 : 0;
  return readTruckLights(v, text, error, errorSize);
}

bool writeTruckDefinition(const CVehicle& v, COutStream* out) {
  int ok = streamPrintf(out, "version\n%d\ntruckModel\n%s\n", v.truckVersion, v.truckModel) > 0;
  ok &= streamPrintf(out, "bodyModelLow,bodyModelMid,bodyModelHigh\n%s,%s,%s\n", v.bodyModelName[0],
                     v.bodyModelName[1], v.bodyModelName[2]) > 0;
  ok &= streamPrintf(out,
                     "wheelLeftLow,wheelLeftMid,wheelLeftHigh,wheelRightLow,wheelRightMid,wheelRightHigh\n"
                     "%s,%s,%s,%s,%s,%s\n",
                     v.tireModelNameL[0], v.tireModelNameL[1], v.tireModelNameL[2],
                     v.tireModelNameR[0], v.tireModelNameR[1], v.tireModelNameR[2]) > 0;
  ok &= streamPrintf(out, "axleModelName,barTextureName,bodyDirtTexture\n%s,%s,%s\n", v.axleModelName,
                     v.barTextureName, v.bodyDirtTexture.name) > 0;
  ok &= streamPrintf(out,
                     "wheelDirtLeftLow,wheelDirtLeftMid,wheelDirtLeftHigh,"
                     "wheelDirtRightLow,wheelDirtRightMid,wheelDirtRightHigh\n%s,%s,%s,%s,%s,%s\n",
                     v.wheelDirtTextureL[0].name, v.wheelDirtTextureL[1].name, v.wheelDirtTextureL[2].name,
                     v.wheelDirtTextureR[0].name, v.wheelDirtTextureR[1].name,
                     v.wheelDirtTextureR[2].name) > 0;
  ok &= streamPrintf(out, "frontSuspType,rearSuspType,tireModelScale\n%d,%d,%g\n", v.frontSuspType, v.rearSuspType,
                     double(v.tireModelScale)) > 0;
  ok &= streamPrintf(out, "wheel x,y,z,radius,width (front right, front left, rear right, rear left)\n") > 0;
  for (const tireStruct& t : v.wheels())
    ok &= streamPrintf(out, "%g,%g,%g,%g,%g\n", double(t.static_bpos.x), double(t.static_bpos.y),
                       double(t.static_bpos.z), double(t.radius), double(t.width)) > 0;
  const CVector& h = v.driverHead.initBPos;
  ok &= streamPrintf(out, "driverHead x,y,z\n%g,%g,%g\n", double(h.x), double(h.y), double(h.z)) > 0;
  const CVector& a = v.whipAntenna.bPos;
  ok &= streamPrintf(out, "antenna x,y,z,installed\n%g,%g,%g,%d\n", double(a.x), double(a.y), double(a.z),
                     v.antenna) > 0;
  const int lights = v.numberOfLights < 0 ? 0 : v.numberOfLights > kMaxTruckLights ? kMaxTruckLights : v.numberOfLights;
  if (lights > 0) ok &= streamPrintf(out, "Number of Lights\n%d\n", lights) > 0;
  for (int i = 0; i < lights; ++i) {
    const truckLightStruct& l = v.lights[i];
    ok &= streamPrintf(out, "Light %d type\n%d\n", i, l.type) > 0;
    ok &= streamPrintf(out, "Light %d body axis pos x,y,z (ft), bitmap radius (ft)\n%g,%g,%g,%g\n", i,
                       double(l.designPos.x), double(l.designPos.y), double(l.designPos.z),
                       double(l.bitmapRadius)) > 0;
    ok &= streamPrintf(out, "Light %d heading (rad), pitch (rad), heading spin speed (rad/sec)\n%g,%g,%g\n", i,
                       double(l.designHeading), double(l.designPitch), double(l.headingSpinSpeed)) > 0;
    ok &= streamPrintf(out, "Light %d cone: length (ft), base radius (ft), rim radius (ft), texture name\n%g,%g,%g,%s\n",
                       i, double(l.coneLength), double(l.coneBaseRadius), double(l.coneRimRadius),
                       lightTextureName(l.coneTexture)) > 0;
    ok &= streamPrintf(out, "Light %d source: bitmap name\n%s\n", i, lightTextureName(l.sourceBitmap)) > 0;
    ok &= streamPrintf(out, "Light %d ms on, ms off (0 if light doesn't blink)\n%d,%d\n", i, l.msOn, l.msOff) > 0;
  }
  return ok != 0;
}

void findTruckParts(CVehicle* v) {
  const C3DModel* low = v->truckModels[0];
  v->lowBodyPart = findEither(low, "BODYL", nullptr);
  v->lowBedCoverPart = findEither(low, "BEDCOVRL", nullptr);
  for (int level = 0; level < kTruckDetailLevels; ++level) {
    v->frontAxleModel[level] = findEither(v->truckModels[level], "AXLEF", "AXLEFL");
    v->rearAxleModel[level] = findEither(v->truckModels[level], "AXLER", "AXLERL");
  }
}

void assignLightRoles(CVehicle* v) {
  for (truckLightStruct*& role : v->lightRole) role = nullptr;
  const int count = v->numberOfLights < 0 ? 0 : v->numberOfLights > kMaxTruckLights ? kMaxTruckLights : v->numberOfLights;
  for (int i = 0; i < count; ++i) {
    truckLightStruct& light = v->lights[i];
    const bool left = light.designPos.x < 0.0f;
    switch (light.type) {
      case kTruckLightBrake:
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

void clearTruckVisuals(CVehicle* v) {
  v->truckVersion = 0;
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

void CVehicle::loadDefinition() {
  CInStreamFile stream;
  if (!stream.openInDir("truck", props->staticName, false))
    FATAL_ERROR("CVehicle::loadDefinition - Can't open truck\\%s", props->staticName);
  char error[kLabelledLineSize + 64] = "";
  if (!readTruckDefinition(this, &stream, error, sizeof error))
    FATAL_ERROR("CVehicle::loadDefinition - %s: %s", props->staticName, error);
}

void CVehicle::copyAxleHeights() {
  faxle.pivotY = (faxle.rtire.static_bpos.y + faxle.ltire.static_bpos.y) * 0.5f;
  raxle.pivotY = (raxle.rtire.static_bpos.y + raxle.ltire.static_bpos.y) * 0.5f;
}

void CVehicle::computeDimensions() {
  for (int i = 0; i < 4; ++i) {
    tireStruct& t = wheel(i);
    // A wheel the file gives no size takes its model's.
    const C3DModel* wheel = (i & 1 ? wheelModelL : wheelModelR)[kTruckDetailLevels - 1];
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
  if (truckVersion == 1) generateScrapePoints(this, 1);
}

C3DModel* getTruckModel(CVehicle* v, int level) {
  if (level < 0) level = 0;
  if (level >= kTruckDetailLevels) level = kTruckDetailLevels - 1;
  bool loaded = false;
  for (int l = 0; l < kTruckDetailLevels; ++l) {
    if (v->truckModels[l] || !v->bodyModelName[l][0]) continue;
    C3DModel* model = new (std::nothrow) C3DModel;
    if (!model) FATAL_ERROR("getTruckModel - Out of memory");
    SModelError error;
    if (!model->read(v->bodyModelName[l], error)) {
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

void freeTruckModels(CVehicle* v) {
  for (C3DModel*& model : v->truckModels) {
    delete model;
    model = nullptr;
  }
  v->lowBodyPart = v->lowBedCoverPart = nullptr;
  for (int l = 0; l < kTruckDetailLevels; ++l) v->frontAxleModel[l] = v->rearAxleModel[l] = nullptr;
}

void releaseTruckModels() {
  for (CVehicle& v : gSituation.vehicles) freeTruckModels(&v);
}

void loadTruckTextures() {
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    for (C3DModel* model : v.truckModels)
      if (model) model->loadTextures();
    for (int level = 0; level < kTruckDetailLevels; ++level)
      for (C3DModel* model : {v.wheelModelL[level], v.wheelModelR[level]})
        if (model) model->loadTextures();
    if (v.bodyDirtTexture.name[0]) CMini3D::selectTexture(v.bodyDirtTexture, 0);
    for (int level = 0; level < kTruckDetailLevels; ++level)
      for (STextureRef* ref : {&v.wheelDirtTextureL[level], &v.wheelDirtTextureR[level]})
        if (ref->name[0]) CMini3D::selectTexture(*ref, 0);
  }
  loadDriverFigureModels();
}
