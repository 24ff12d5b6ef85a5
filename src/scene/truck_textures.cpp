#include "scene/truck_textures.h"

#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/recolour.h"
#include "render/simple_model.h"
#include "scene/truck_extras.h"
#include "sim/parts_catalogue.h"  // containsNoCase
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

// Paints the parts of a model that carry the body texture under the name of
// the vehicle's own paint texture.
void paintModel(C3DModel* m, const char* bodyTexture, const char* paintName, float h, float s, float b, int size) {
  if (!m || !bodyTexture[0]) return;
  STextureRef* paint = nullptr;
  for (int i = 0; i < m->partCount; ++i) {
    CSimpleModel* part = m->parts[i];
    if (!part) continue;
    STextureRef& ref = part->getTexture();
    if (sameBoxName(ref.name, paintName)) continue;
    if (!sameBoxName(ref.name, bodyTexture)) continue;
    ref = STextureRef{};
    copyText(ref.name, sizeof ref.name, paintName);
    part->material.secondTexture = STextureRef{};
    if (!paint) paint = &ref;
  }
  if (paint) {
    recolorTexture(*paint, bodyTexture, h, s, b, size);
    finishColorAdjust();
  }
}

}  // namespace

void loadTruckTextures() {
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    // Paint: the truck's colour, when it has colours to choose from.
    if (v.numColors > 0) {
      if (v.currentColor < 0 || v.currentColor >= v.numColors) FATAL_ERROR("loadTruckTextures - Inavlid color index!");
      const SVehicleColor& c = v.colorList[v.currentColor];
      const float hue = c.hsv[0] / 360.0f, saturation = c.hsv[1] / 100.0f, value = c.hsv[2] / 100.0f;
      char texture[kTextureNameSize] = "";
      if (const C3DModel* high = v.truckModels[2]; high && high->partCount > 0 && high->parts[0])
        copyText(texture, sizeof texture, high->parts[0]->getTexture().name);
      char name[kTextureNameSize];
      formatText(name, sizeof name, "TRUCK%d512.RAW", i);
      paintModel(v.truckModels[2], texture, name, hue, saturation, value, 512);
      paintModel(v.truckModels[1], texture, name, hue, saturation, value, 512);
      formatText(name, sizeof name, "TRUCK%d256.RAW", i);
      paintModel(v.truckModels[0], texture, name, hue, saturation, value, 256);
    } else {
      v.currentColor = 0;
    }
    for (C3DModel* model : v.truckModels)
      if (model) model->loadTextures();
    for (int level = kTruckDetailLevels - 1; level >= 0; --level) {
      C3DModel* left = v.wheelModelL[level];
      C3DModel* right = v.wheelModelR[level];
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
  // The driver figure sits in every truck; a situation without trucks needs none.
  if (gSituation.vehicleCount > 0) loadDriverFigureModels();
}
