#include "scene/truck_textures.h"

#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/recolour.h"
#include "render/simple_model.h"
#include "scene/running_gear.h"
#include "scene/truck_extras.h"
#include "sim/parts_catalogue.h"  // containsNoCase
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "world/box_properties.h"
#include "world/situation.h"

namespace {

// The name up to its extension followed by "_D.TIF", when that file is in "ART".
bool dirtTextureName(const char* texture, STextureRef& out) {
  out = STextureRef{};
  if (!texture || !texture[0]) return false;
  char name[kTextureNameSize];
  copyText(name, sizeof name, texture);
  if (char* dot = std::strrchr(name, '.')) *dot = 0;
  appendText(name, sizeof name, "_D.TIF");
  if (getFileSize("ART", name) < 0) return false;
  copyText(out.name, sizeof out.name, name);
  return true;
}

// The texture a model is painted through: the one its first part carries.
STextureRef* paintTextureOf(C3DModel* m) {
  if (!m || m->partCount <= 0 || !m->parts[0]) return nullptr;
  STextureRef& ref = m->parts[0]->getTexture();
  return ref.name[0] ? &ref : nullptr;
}

// Every part of the model that carries the texture named from takes the
// name to (a fresh reference); with clearBump its bump texture goes too.
void renamePaintTexture(C3DModel* m, const char* from, const char* to, bool clearBump) {
  for (int i = 0; i < m->partCount; ++i) {
    CSimpleModel* part = m->parts[i];
    if (!part || !sameBoxName(part->getTexture().name, from)) continue;
    STextureRef& ref = part->getTexture();
    ref = STextureRef{};
    copyText(ref.name, sizeof ref.name, to);
    if (clearBump) part->material.secondTexture = STextureRef{};
  }
}

struct STruckPaintOffsets {
  float hue, saturation, brightness;
};

// The high or the low detail model: unless its texture already has the
// vehicle's paint name, the texture takes that name, loses its bump texture
// and is recoloured from the model's own texture file; otherwise it is only
// selected again. The low model keeps the reference hue of the high one.
void paintModel(C3DModel* m, const char* paintName, const STruckPaintOffsets& paint, int size, bool keepReference) {
  STextureRef* texture = paintTextureOf(m);
  if (!texture) return;
  if (sameBoxName(texture->name, paintName)) {
    CMini3D::selectTexture(*texture, 0);
    return;
  }
  char source[kTextureNameSize];
  copyText(source, sizeof source, texture->name);
  renamePaintTexture(m, source, paintName, true);
  if (keepReference)
    recolorTextureKeepReference(*texture, source, paint.hue, paint.saturation, paint.brightness, size);
  else
    recolorTexture(*texture, source, paint.hue, paint.saturation, paint.brightness, size);
  finishColorAdjust();
}

// The middle detail model shares the high model's paint: its texture takes
// that name and is loaded from the cache, not recoloured again.
void sharePaint(C3DModel* m, const char* paintName) {
  STextureRef* texture = paintTextureOf(m);
  if (!texture) return;
  if (!sameBoxName(texture->name, paintName)) {
    char own[kTextureNameSize];
    copyText(own, sizeof own, texture->name);
    renamePaintTexture(m, own, paintName, false);
  }
  m->loadTextures();
}

}  // namespace

void loadTruckTextures() {
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    // Paint: the truck's colour when it has colours to choose from, else
    // the texture's own colours.
    STruckPaintOffsets paint{0.0f, 0.0f, 0.0f};
    if (v.numColors > 0) {
      if (v.currentColor < 0 || v.currentColor >= v.numColors)
        FATAL_ERROR_IN(kTruckErrorFile, "loadTruckTextures - Inavlid color index!");
      const SVehicleColor& c = v.colorList[v.currentColor];
      paint = {c.hsv[0] / 360.0f, c.hsv[1] / 100.0f, c.hsv[2] / 100.0f};
    } else {
      v.currentColor = 0;
    }
    char name[kTextureNameSize];
    formatText(name, sizeof name, "TRUCK%d512.RAW", i);
    paintModel(v.truckModels[2], name, paint, 512, false);
    if (v.truckModels[2]) v.truckModels[2]->loadTextures();
    if (paintTextureOf(v.truckModels[2])) sharePaint(v.truckModels[1], name);
    else if (v.truckModels[1]) v.truckModels[1]->loadTextures();
    formatText(name, sizeof name, "TRUCK%d256.RAW", i);
    paintModel(v.truckModels[0], name, paint, 256, true);
    if (v.truckModels[0]) v.truckModels[0]->loadTextures();
    for (int level = kTruckDetailLevels - 1; level >= 0; --level) {
      C3DModel* left = v.wheelModelL[level] = getWheelModel(v.tireModelNameL[level]);
      C3DModel* right = v.wheelModelR[level] = getWheelModel(v.tireModelNameR[level]);
      for (C3DModel* model : {left, right})
        if (model) model->loadTextures();
      const char* leftTexture = left && left->partCount > 0 && left->parts[0] ? left->parts[0]->getTexture().name : "";
      const char* rightTexture =
          right && right->partCount > 0 && right->parts[0] ? right->parts[0]->getTexture().name : "";
      if (dirtTextureName(leftTexture, v.wheelDirtTextureL[level])) CMini3D::selectTexture(v.wheelDirtTextureL[level], 0);
      if (dirtTextureName(rightTexture, v.wheelDirtTextureR[level]))
        CMini3D::selectTexture(v.wheelDirtTextureR[level], 0);
    }
    if (v.bodyDirtTexture.name[0]) {
      if (containsNoCase(gSituation.baseName, "ARTC")) rampTextureToWhite(v.bodyDirtTexture, 0.78f);
      else CMini3D::selectTexture(v.bodyDirtTexture, 0);
    }
  }
  // The driver figure's models, with their textures.
  loadDriverFigureModels();
  // The struts, bars and drive shafts between the bodies and the wheels.
  loadRunningGearModels();
}
