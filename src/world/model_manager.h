// The model caches: multi-part models by file name, so that every object,
// wheel or running-gear part that names the same model shares one loaded
// copy. The situation keeps three caches (object models, wheel models,
// running-gear models), created with it and emptied when it is reset. Models
// load only between race frames: a request while the race loop's real-time
// flag is set stops the program.
#pragma once

#include <cstdint>

constexpr const char* kModelManagerErrorFile = "core/simmodel";  // the module its fatal reports name

class C3DModel;

constexpr int kModelCacheSlots = 128;  // names per cache; the 128th is fatal, so 127 fit
constexpr int kModelCacheNameSize = 32;  // model names of at most 31 characters

class CModelManager {
 public:
  CModelManager();
  ~CModelManager();  // releaseAll
  CModelManager(const CModelManager&) = delete;
  CModelManager& operator=(const CModelManager&) = delete;

  // The model of that name (compared without regard to case), loaded from
  // the folder "models" on first request.
  C3DModel* getModel(const char* name);
  // Enters the name without loading it.
  void reserve(const char* name);
  // Loads every entered name, in ascending name order, through getObjectModel.
  void loadSorted();
  // Loads the textures of every cached model, in name order.
  void loadTextures();
  // Frees every model and forgets the names; on the object-model cache every
  // object of the situation also forgets its property set's model.
  void releaseAll();

  int32_t count = 0;  // names in use
  char names[kModelCacheSlots][kModelCacheNameSize];
  C3DModel* models[kModelCacheSlots];  // entry i belongs to name i; null while only reserved
  int32_t order[kModelCacheSlots];     // name indices in name order (after a sort)

 private:
  int find(const char* name) const;
  // Enters a new name at index count; fatal at the 128th.
  int enter(const char* name);
  void sortNames();
};

// The situation's three caches (null before the situation is initialised).
extern CModelManager* gObjectModels;
extern CModelManager* gWheelModels;
extern CModelManager* gRunningGearModels;

// A model of the object-model cache: every world object's model, the bomb.
C3DModel* getObjectModel(const char* name);
// A model of the running-gear cache (the old trucks' axle models); null for
// an empty name or without the cache.
C3DModel* getRunningGearModel(const char* name);
// Creates the three caches that do not exist yet (a failed allocation leaves
// one null) / frees them.
void createModelCaches();
void freeModelCaches();
