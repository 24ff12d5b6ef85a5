#include "world/env_light.h"

#include <cmath>
#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/system/clock.h"
#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "foundation/system/entry_point.h"
#include "world/angle_helpers.h"
#include "world/box.h"
#include "world/situation.h"
#include "foundation/math/vector.h"

CEnvLight gEnvLight;

namespace {
constexpr const char* kNoTexture = "NULL.RAW";
}  // namespace

bool isBlinkDark(int32_t msOn, int32_t msOff, int64_t ms) {
  if (msOff <= 0) return false;
  // Without an on phase every moment of the period is past it: the light
  // stays dark (a period of 0 or less included).
  if (msOn <= 0) return true;
  const int64_t period = int64_t(msOn) + int64_t(msOff);
  const int64_t phase = ms % period;
  return (phase < 0 ? phase + period : phase) >= msOn;
}

bool readLightTextureName(const char* word, STextureRef& ref, char* error, size_t errorSize) {
  // A line that names no texture leaves the light without one, as "NULL.RAW" does.
  if (!word[0] || sameBoxName(word, kNoTexture)) {
    ref.name[0] = 0;
    return true;
  }
  if (!isPlainFileName(word) || std::strlen(word) >= sizeof ref.name) {
    formatText(error, errorSize, "Bad light texture name: %s", word);
    return false;
  }
  copyText(ref.name, sizeof ref.name, word);
  return true;
}

void CEnvLight::reset() {
  clock = 0;
  trainFront = truckLightStruct{};
  trainFront.type = kTruckLightTrain;
  trainFront.designPos = trainFront.pos = CVector(0.0f, 8.0f, 15.5f);
  trainFront.bitmapRadius = 6.0f;
  trainFront.coneLength = 125.0f;
  trainFront.coneRimRadius = 10.0f;
  trainFront.coneBaseRadius = 3.5f;
  copyText(trainFront.coneTexture.name, sizeof trainFront.coneTexture.name, "lgtcnew1.raw");
  copyText(trainFront.sourceBitmap.name, sizeof trainFront.sourceBitmap.name, "lgtsrcw1.raw");
  trainRear = truckLightStruct{};
  trainRear.type = kTruckLightTrain;
  trainRear.bitmapRadius = 1.0f;
  trainRear.designHeading = trainRear.heading = kPi;
  copyText(trainRear.coneTexture.name, sizeof trainRear.coneTexture.name, "lgtcner1.raw");
  copyText(trainRear.sourceBitmap.name, sizeof trainRear.sourceBitmap.name, "lgtsrcr1.raw");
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

// ---------------------------------------------------------------- the lights section

namespace {

constexpr int kLightHeaderWidth = 40;

// One light's lines into light, each read as its scan reads it: a value a
// line does not give, also past the end of the text, keeps the light's start
// value. False with the reason when a value is not a finite number.
bool readLight(CLabelledText& text, envLightStruct& light, char* error, size_t errorSize) {
  light = envLightStruct{};
  CVector angles;
  char source[kLabelledLineSize] = "", cone[kLabelledLineSize] = "";
  int parent = 0;
  text.skip(1);
  text.values("%d", &light.type);
  text.values("%f,%f,%f", &light.wPos.x, &light.wPos.y, &light.wPos.z);
  text.values("%f,%f,%f", &angles.x, &angles.z, &angles.y);
  text.values("%f", &light.headingSpinSpeed);
  text.values("%d,%f,%255s", &light.sourceOrient, &light.sourceRadius, source);
  text.values("%f,%f,%f,%255s", &light.coneLength, &light.coneBaseRadius, &light.coneRimRadius, cone);
  text.values("%d", &light.intensity);
  text.values("%d,%d", &light.msOn, &light.msOff);
  text.values("%d", &light.createsLensFlare);
  text.values("%d", &parent);
  if (!isFinite(light.wPos) || !isFinite(angles) || !std::isfinite(light.headingSpinSpeed) ||
      !std::isfinite(light.sourceRadius) || !std::isfinite(light.coneLength) || !std::isfinite(light.coneBaseRadius) ||
      !std::isfinite(light.coneRimRadius)) {
    formatText(error, errorSize, "Bad environmental light: %s", text.lastLine());
    return false;
  }
  if (!readLightTextureName(source, light.sourceTexture, error, errorSize) ||
      !readLightTextureName(cone, light.coneTexture, error, errorSize))
    return false;
  light.initWOrient = angles;
  light.parent = parent >= 1 && parent <= gSituation.boxCount ? boxCast<CLinkableBox>(gSituation.boxes[parent - 1])
                                                              : nullptr;
  return true;
}

}  // namespace

bool CEnvLight::read(CInStream* stream, char* error, size_t errorSize) {
  count = 0;
  CLabelledText text(stream);
  // The count line is read as its scan reads it: a line that gives no
  // number (or no line) reads no light.
  int total = 0;
  text.lineValues("%d", &total);
  envLightStruct surplus;
  for (int i = 0; i < total; ++i) {
    // The lights past the table's 20 are read past while the text holds
    // lines: a count far beyond the file ends where the text ends.
    if (i >= kMaxEnvLights && text.ended()) break;
    envLightStruct& light = i < kMaxEnvLights ? lights[i] : surplus;
    if (!readLight(text, light, error, errorSize)) return false;
    if (i >= kMaxEnvLights) continue;
    light.index = i;
    light.angles = light.initWOrient;
    light.orientation.setAngles(light.angles);
    light.isOn = 1;
    placeInParent(light);
    count = i + 1;
  }
  if (total > kMaxEnvLights) debugPrintf("%d environmental lights: the first %d are kept\n", total, kMaxEnvLights);
  return true;
}

bool CEnvLight::write(COutStream* stream) const {
  if (streamPrintf(stream, "%d\n", count) < 0) return false;
  for (int i = 0; i < count && i < kMaxEnvLights; ++i) {
    const envLightStruct& l = lights[i];
    char title[64], header[kLightHeaderWidth + 1];
    formatText(title, sizeof title, "Environmental light %d of %d", i + 1, count);
    formatTitle(header, sizeof header, kLightHeaderWidth, title);
    const char* source = l.sourceTexture.name[0] ? l.sourceTexture.name : kNoTexture;
    const char* cone = l.coneTexture.name[0] ? l.coneTexture.name : kNoTexture;
    const int parent = l.parent ? l.parent->objectIndex + 1 : 0;
    const int32_t written = streamPrintf(
        stream,
        "%s\ntype\n%d\nwPos\n%f,%f,%f\ninitWOrient\n%f,%f,%f\nheadingSpinSpeed\n%f\n"
        "sourceOrient,sourceRadius,sourceTexture\n%d,%f,%s\n"
        "coneLength,coneBaseRadius,coneRimRadius,coneTexture\n%f,%f,%f,%s\n"
        "intensity\n%d\nmsOn,msOff\n%d,%d\ncreatesLensFlare\n%d\nparent\n%d\n",
        header, l.type, double(l.wPos.x), double(l.wPos.y), double(l.wPos.z), double(l.initWOrient.x),
        double(l.initWOrient.z), double(l.initWOrient.y), double(l.headingSpinSpeed), l.sourceOrient,
        double(l.sourceRadius), source, double(l.coneLength), double(l.coneBaseRadius), double(l.coneRimRadius), cone,
        l.intensity, l.msOn, l.msOff, l.createsLensFlare, parent);
    if (written < 0) return false;
  }
  return true;
}
