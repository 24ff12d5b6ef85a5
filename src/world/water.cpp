#include "world/water.h"

#include <algorithm>
#include <cmath>

namespace {

struct SWaterState {
  float level = 84.0f;
  float baseLevel = 84.0f;
  float tideHeight = 0.5f;
  int32_t tidePeriod = 8;
  int32_t opacity = 224 * 256;  // 8.8 fixed point
  int32_t red = 255 * 256, green = 255 * 256, blue = 255 * 256;
  SWaterMotion motion{0, 0, 0, 3100};
};

SWaterState gWater;

int32_t channel(int32_t value) { return (value << 8) & 0xFFFF; }

}  // namespace

void resetWater() { gWater = SWaterState{}; }

float getWaterLevel() { return gWater.level; }

void setWaterLevel(float level, bool alsoBase) {
  gWater.level = level;
  if (alsoBase) gWater.baseLevel = level;
}

float getBaseWaterLevel() { return gWater.baseLevel; }

int32_t getWaterHeight(int32_t liveRace) {
  const double height = 256.0 * (liveRace ? gWater.level : gWater.baseLevel);
  return static_cast<int32_t>(std::clamp(height, -2147483648.0, 2147483647.0));
}

void setWaterHeight(int32_t height, bool alsoBase) { setWaterLevel(float(height) / 256.0f, alsoBase); }

float getWaterTideHeight() { return gWater.tideHeight; }
void setWaterTideHeight(float height) { gWater.tideHeight = height; }
int32_t getWaterTidePeriod() { return gWater.tidePeriod; }
void setWaterTidePeriod(int32_t period) { gWater.tidePeriod = period < 1 ? 1 : period; }

int32_t getWaterOpacity() { return gWater.opacity >> 8; }
void setWaterOpacity(int32_t value) { gWater.opacity = channel(value); }
int32_t getWaterRed() { return gWater.red >> 8; }
void setWaterRed(int32_t value) { gWater.red = channel(value); }
int32_t getWaterGreen() { return gWater.green >> 8; }
void setWaterGreen(int32_t value) { gWater.green = channel(value); }
int32_t getWaterBlue() { return gWater.blue >> 8; }
void setWaterBlue(int32_t value) { gWater.blue = channel(value); }

SWaterMotion& waterMotion() { return gWater.motion; }

void advanceTide(int32_t frameTime) {
  SWaterMotion& m = gWater.motion;
  m.tidePhase = (m.tidePhase + frameTime / gWater.tidePeriod) & 0xFFFF;
  const int64_t s = int64_t(std::sin(double(m.tidePhase) * 3.14159265358979 / 32768.0) * 65535.0);
  const double tide = double(gWater.tideHeight) * 65536.0;
  const int64_t h = std::isfinite(tide) ? int64_t(std::clamp(tide, -2147483648.0, 2147483647.0)) : 0;
  const int32_t q = int32_t(((h * s) >> 16) / 256) / 2;
  gWater.level = gWater.baseLevel + float(q) / 256.0f;
}
