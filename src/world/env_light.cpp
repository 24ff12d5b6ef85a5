#include "world/env_light.h"

#include "render/mini3d.h"
#include "sim/angle_helpers.h"
#include "world/box.h"

CEnvLight gEnvLight;

void CEnvLight::init() {
  if (!mVertices) mVertices = CMini3D::alloc32(20);
}

void CEnvLight::kill() {
  CMini3D::free32(mVertices);
  mVertices = nullptr;
}

void CEnvLight::placeInParent(envLightStruct& light) {
  if (!light.parent) return;
  light.parentRelative = multiplyXforms(xformFromAngles(light.wPos, light.angles),
                                        worldToLocalFromAngles(light.parent->wPos, light.parent->wOrient));
}

void CEnvLight::followParent(envLightStruct& light) {
  if (!light.parent) return;
  const CXform world =
      multiplyXforms(light.parentRelative, xformFromAngles(light.parent->wPos, light.parent->wOrient));
  light.wPos = getXformTranslation(world);
  light.angles = wrapAngles2Pi(getXformAngles(world));
}
