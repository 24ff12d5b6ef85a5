#include "race/scene_textures.h"

#include "race/level_indicator.h"
#include "render/driver_binding.h"
#include "world/effects_frame.h"
#include "world/situation.h"
#include "world/view.h"

int32_t gStartTextureCounts[kTextureSizeClasses] = {};

namespace {
constexpr int kRaceCam = 9;
}

void loadSceneTextures() {
  gSituation.loadTextures();
  loadEffectTextures();
}

void finishSceneLoad() { gLevelIndicator.end(); }

void recordTextureCounts() {
  for (int i = 0; i < kTextureSizeClasses; ++i) gStartTextureCounts[i] = APIgetTextureInfo(32 << i);
}

void setFinishCamera(SViewState* view) {
  if (view) view->mode = kRaceCam;
}
