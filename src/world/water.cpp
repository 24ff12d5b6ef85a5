#include "world/water.h"

#include <algorithm>

namespace {

float gWaterLevel = 0.0f;
float gBaseWaterLevel = 0.0f;

}  // namespace

float getWaterLevel() { return gWaterLevel; }

void setWaterLevel(float level, bool alsoBase) {
  gWaterLevel = level;
  if (alsoBase) gBaseWaterLevel = level;
}

int32_t getWaterHeight(int32_t liveRace) {
  double height = 256.0 * (liveRace ? gWaterLevel : gBaseWaterLevel);
  return static_cast<int32_t>(std::clamp(height, -2147483648.0, 2147483647.0));
}
