#include "world/water.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"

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

int32_t getWaterHeight() {
  const double height = 256.0 * (gRealTimeFlag ? gWater.level : gWater.baseLevel);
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

// ---------------------------------------------------------------- the configuration file

bool readWaterFile(CInStream* stream, SWaterFile& out, char* error, size_t errorSize) {
  // Each value line is read as its scan reads it: a value the line does not
  // give keeps what it holds, text after it is ignored. Only a label line
  // that cannot be read (the file ends) is an error.
  CLabelledText text(stream);
  char line[kLabelledLineSize];
  char bump[256] = {};
  bool labels = true;
  auto label = [&] { labels = labels && text.skip(1); };
  auto next = [&](const char* format, void* value) {
    if (labels && text.line(line, sizeof line)) std::sscanf(line, format, value);
  };
  label();
  next("%d", &out.version);
  if (!labels) {
    copyText(error, errorSize, "Error in water configuration file");
    return false;
  }
  if (out.version != 1) {
    copyText(error, errorSize, "Invalid water configuration version");
    return false;
  }
  label();
  next("%255s", bump);
  label();
  next("%f", &out.cycleSpeedU);
  next("%f", &out.cycleSpeedV);
  label();
  next("%f", &out.scaleU);
  next("%f", &out.scaleV);
  label();
  next("%f", &out.specAlpha);
  if (!labels) {
    copyText(error, errorSize, "Error in water configuration file");
    return false;
  }
  // The bump base name makes the names of files in "art": a name that is not
  // a plain file name, or too long for its field (cut short it would name
  // other frames), is dropped and left blank, as a blank line leaves it.
  static_assert(sizeof out.bumpName - 1 + sizeof "00.raw" - 1 <= kWaterTextureNameLimit,
                "every bump frame name fits a texture reference");
  out.bumpName[0] = 0;
  if (isPlainFileName(bump) && std::strlen(bump) < sizeof out.bumpName)
    copyText(out.bumpName, sizeof out.bumpName, bump);
  return true;
}

bool writeWaterFile(COutStream* stream, const SWaterFile& in) {
  return streamPrintf(stream, "VERSION\n1\nBUMPMAP BASE NAME\n%s\nCYCLE SPEED\n%f\n%f\nSCALE\n%f\n%f\nSPEC ALPHA\n%f\n",
                      in.bumpName, double(in.cycleSpeedU), double(in.cycleSpeedV), double(in.scaleU),
                      double(in.scaleV), double(in.specAlpha)) >= 0;
}
