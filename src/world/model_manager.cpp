/*
 * Caches 3D models by name, without regard to case, so that a model is loaded once and then
 * shared. A name gets a slot through getModel or reserve, and the model itself is loaded when
 * getModel first asks for it. The caches own their models: callers get plain pointers that end
 * with releaseAll. createModelCaches must run before object models are requested, and getModel
 * must not be called while gRealTimeFlag is set.
 */
#include "world/model_manager.h"

#include <cctype>
#include <cstring>
#include <new>

#include "foundation/files/file_layer.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "render/model_3d.h"
#include "world/situation.h"

CModelManager* gObjectModels = nullptr;
CModelManager* gWheelModels = nullptr;
CModelManager* gRunningGearModels = nullptr;

namespace {

// Case-blind comparison: negative, 0 or positive.
int compareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

C3DModel* loadModel(const char* name) {
  C3DModel* model = new (std::nothrow) C3DModel;
  if (!model) FATAL_ERROR_IN(kModelManagerErrorFile, "CModelManager::getModel - Out of memory");
  model->load(name);
  return model;
}

}  // namespace

CModelManager::CModelManager() {
  std::memset(names, 0, sizeof names);
  std::memset(models, 0, sizeof models);
  std::memset(order, 0, sizeof order);
}

CModelManager::~CModelManager() { releaseAll(); }

int CModelManager::find(const char* name) const {
  for (int i = 0; i < count; ++i)
    if (compareNames(names[i], name) == 0) return i;
  return -1;
}

// Does not look for duplicates, so callers must have searched with find first.
int CModelManager::enter(const char* name) {
  // A model name is a file of the folder "models" and must fit its slot.
  if (!isPlainFileName(name) || std::strlen(name) >= size_t(kModelCacheNameSize))
    FATAL_ERROR_IN(kModelManagerErrorFile, "CModelManager::getModel - Invalid model name: %s", name ? name : "(null)");
  const int index = count++;
  // The count is tested after it has been raised, so the last slot is never given out: with 100
  // slots, the 100th name would be fatal.
  if (count >= kModelCacheSlots)
    FATAL_ERROR_IN(kModelManagerErrorFile, "CModelManager::getModel - We have wrapped on : %s", name);
  copyText(names[index], sizeof names[index], name);
  return index;
}

C3DModel* CModelManager::getModel(const char* name) {
  if (gRealTimeFlag)
    FATAL_ERROR_IN(kModelManagerErrorFile, "CModelManager::getModel - Don't call me in real time, please!");
  int index = find(name ? name : "");
  if (index < 0) {
    index = enter(name);
    // A model left at this slot by an earlier use goes first.
    delete models[index];
    models[index] = nullptr;
  }
  // Also serves names that were only reserved: they have a slot but no model until this first
  // request.
  if (!models[index]) models[index] = loadModel(names[index]);
  return models[index];
}

void CModelManager::reserve(const char* name) {
  if (find(name ? name : "") < 0) enter(name);
}

void CModelManager::sortNames() {
  // Sorts indices and leaves names and models in place, so slot numbers stay valid. The names
  // "wheel", "Axle", "body" give the order 1, 2, 0.
  for (int i = 0; i < count; ++i) order[i] = i;
  for (int i = 0; i + 1 < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (compareNames(names[order[i]], names[order[j]]) > 0) {
        const int swap = order[i];
        order[i] = order[j];
        order[j] = swap;
      }
}

void CModelManager::loadSorted() {
  sortNames();
  for (int i = 0; i < count; ++i) getObjectModel(names[order[i]]);
}

void CModelManager::loadTextures() {
  sortNames();
  for (int i = 0; i < count; ++i)
    if (C3DModel* model = models[order[i]]) model->loadTextures();
}

void CModelManager::releaseAll() {
  // Only the slots holding a model lose their names; any other name lies
  // past the count afterwards and is never read again.
  for (int i = 0; i < kModelCacheSlots; ++i) {
    if (!models[i]) continue;
    names[i][0] = 0;
    delete models[i];
    models[i] = nullptr;
  }
  count = 0;
  // The props of the situation's boxes point into the object cache, so those pointers are cleared
  // along with its models; the other caches skip this.
  if (this != gObjectModels) return;
  for (CBox* object : gSituation.boxes)
    if (object && object->props) object->props->model = nullptr;
}

C3DModel* getObjectModel(const char* name) {
  if (!gObjectModels) FATAL_ERROR_IN(kModelManagerErrorFile, "CModelManager::getModel - Out of memory");
  return gObjectModels->getModel(name);
}

C3DModel* getRunningGearModel(const char* name) {
  // Unlike getObjectModel, a missing name or cache is no error here and gives null.
  return name && name[0] && gRunningGearModels ? gRunningGearModels->getModel(name) : nullptr;
}

void createModelCaches() {
  // An existing cache is kept, so repeated calls do no harm. A failed allocation leaves the
  // pointer null.
  for (CModelManager** cache : {&gObjectModels, &gWheelModels, &gRunningGearModels})
    if (!*cache) *cache = new (std::nothrow) CModelManager;
}

void freeModelCaches() {
  for (CModelManager** cache : {&gObjectModels, &gWheelModels, &gRunningGearModels}) {
    // The global must still be set while the destructor runs: releaseAll compares it with this to
    // decide whether to clear the boxes' model pointers.
    delete *cache;
    *cache = nullptr;
  }
}
