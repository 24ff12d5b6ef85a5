/*
 * Turns an object's freshly read properties into what simulation and drawing need: model, box,
 * reach, scrape points, orientation and mass. setupBoxObject does this in one pass whose order
 * matters: the size is settled first, from the model or from the values read, and the radius and
 * box corners are then derived from it.
 */
#include "world/visual_setup.h"

#include <algorithm>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/model_3d.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/model_manager.h"
#include "foundation/math/vector.h"

namespace {

constexpr float kVisualGravity = 32.174f;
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
  if (!props) FATAL_ERROR_IN(kVisualErrorFile, "Invalid properties pointer");
  props->scrapePoints = props->scrape;
  // A tree gets a fixed eighth of a turn in place of the orientation it was read with. This must
  // come before the orientation matrix is built from wOrient below.
  if (boxCast<CTree>(object)) object->wOrient = CVector(0.0f, kPi / 4.0f, 0.0f);
  object->wPos = gGround->wrapPosition(object->wPos);

  CVector& size = props->size;
  if (props->staticName[0]) {
    props->model = getObjectModel(props->staticName);
    const CVector extent = getModelSize(object, props->model);
    // A flat model still gets some thickness: an extent of 10 x 0 x 10 becomes 10 x 0.5 x 10. The
    // corners taken from the model below are not widened with it.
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
  // Both horizontal sizes become half of the larger one: 8 x 3 x 2 turns into 4 x 3 x 4. The
  // radius and scrape points follow the new size, while minCorner and maxCorner keep the earlier
  // extents.
  if (boxCast<CNonCollideFacing>(object)) {
    const float wide = std::max(size.x, size.z) * 0.5f;
    size.x = size.z = wide;
  }
  // Half the box diagonal: a size of 6 x 4 x 12 gives halves 3, 2, 6 and a radius of 7.
  props->boundRadius = (size * 0.5f).length();

  const float hx = size.x * 0.5f, hy = size.y * 0.5f, hz = size.z * 0.5f;
  const CVector corners[8] = {{-hx, -hy, hz}, {hx, -hy, hz}, {-hx, hy, hz}, {hx, hy, hz},
                              {-hx, hy, -hz}, {hx, hy, -hz}, {-hx, -hy, -hz}, {hx, -hy, -hz}};
  // The corners fill entries 1 to 8, the same indices as the contact points reset below; entry 0
  // is not written here.
  for (int i = 0; i < 8; ++i) props->scrape[1 + i] = corners[i];

  if (object->wOrient.x != 0.0f || object->wOrient.y != 0.0f || object->wOrient.z != 0.0f)
    object->orientation.setAngles(object->wOrient);
  else
    object->orientation.setIdentity();

  // Mass times gravity is the weight in pounds, so a mass of 2 weighs about 64 and is raised to
  // 200 / 32.174, about 6.22. Zero or negative mass is kept and marks the object as not dynamic.
  if (object->mass > 0.0f && object->mass * kVisualGravity < kMinimumWeight) {
    object->mass = kMinimumWeight / kVisualGravity;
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
