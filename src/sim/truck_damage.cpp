/*
 * Turns impact strengths into stored zone levels and disturbs the lights close to the zone that
 * was hit. A live hit enters through applyTruckDamage, which raises the zone's two bits in
 * damageCode and passes the level through applyZoneDamage to damageZoneLights. refreshTruckDamage
 * starts from the codes instead: it compares damageCode with appliedDamageCode and repeats the
 * light damage where needed. Light damage is random and cumulative, so it cannot be reversed step
 * by step, only cleared by resetTruckDamage.
 */
#include "sim/truck_damage.h"

#include "foundation/math/vector.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "world/angle_helpers.h"
#include "world/race_state.h"

namespace {

constexpr float kHeavy = 110000.0f;
constexpr float kMedium = 80000.0f;
constexpr float kLight = 55000.0f;
constexpr float kZoneHitRadius = 3.0f;         // feet from a zone's hull point
constexpr float kMaxAimError = 10.0f * kPi / 180.0f;
constexpr float kHeadlightDimming[4] = {1.0f, 0.95f, 0.8f, 0.65f};
constexpr int kReplayApplications = 5;         // passes of a zone's damage when lights are rebuilt

// The bounds are exclusive: exactly 80000 is level 1.
int damageLevelOf(float strength) {
  if (strength > kHeavy) return 3;
  if (strength > kMedium) return 2;
  if (strength > kLight) return 1;
  return 0;
}

void requireVehicle(const CVehicle* vehicle) {
  if (!vehicle) FATAL_ERROR_IN(kTruckDamageErrorFile, "Null vehicle pointer!");
}

const CVector& zonePoint(const CVehicle& vehicle, int zone) {
  return vehicle.props && vehicle.props->scrapePoints ? vehicle.props->scrapePoints[zone]
                                                      : vehicle.ownScrapePoints[zone];
}

// -pi..pi of an angle difference.
float signedAngle(float angle) {
  float a = wrapAngle2Pi(angle);
  if (a > kPi) a -= 2.0f * kPi;
  return a;
}

}  // namespace

int getZoneDamage(uint32_t code, int zone) {
  if (zone < 1 || zone > kDamageZones) return 0;
  // Zone 3 sits in bits 4 and 5, so a code of 0x20 reads (0x20 >> 4) & 3 = 2.
  return int((code >> (2 * (zone - 1))) & 3u);
}

void setZoneDamage(uint32_t* code, int zone, int level) {
  if (!code || zone < 1 || zone > kDamageZones) return;
  const int shift = 2 * (zone - 1);
  *code = (*code & ~(3u << shift)) | ((uint32_t(level) & 3u) << shift);
}

float jitterAngle(float angle, float base) {
  // A draw of 0 turns by -10 degrees, the largest draw by +10. The limit below is measured from
  // base, so an aim already 8 degrees off that turns 5 more stops at 10, however many hits follow.
  const float turned = angle + float(randomNumber()) / float(kRandomNumberMax) * 2.0f * kMaxAimError - kMaxAimError;
  const float off = signedAngle(turned - base);
  if (off > kMaxAimError) return wrapAngle2Pi(base + kMaxAimError);
  if (off < -kMaxAimError) return wrapAngle2Pi(base - kMaxAimError);
  return wrapAngle2Pi(turned);
}

void damageZoneLights(CVehicle* vehicle, int zone, int level, int detailLevel) {
  requireVehicle(vehicle);
  if (detailLevel != kTruckDetailLevels - 1 || vehicle->numberOfLights <= 0) return;
  if (zone < 1 || zone > kDamageZones) return;
  const CVector& point = zonePoint(*vehicle, zone);
  bool dimmed = false;
  const int count = vehicle->numberOfLights < kMaxTruckLights ? vehicle->numberOfLights : kMaxTruckLights;
  for (int i = 0; i < count; ++i) {
    truckLightStruct& light = vehicle->lights[i];
    const bool headlight = light.type == 0;
    if (headlight && vehicle->bushguard) continue;
    const CVector d = light.pos - point;
    if (d.x * d.x + d.y * d.y + d.z * d.z >= kZoneHitRadius * kZoneHitRadius) continue;
    // headlightBrightness serves the whole truck, so two headlights hit in one call dim it once.
    // Further calls multiply it again.
    if (headlight && !dimmed) {
      dimmed = true;
      if (level >= 1 && level <= 3) vehicle->headlightBrightness *= kHeadlightDimming[level];
    }
    if (light.coneLength > 0.0f) {
      light.heading = jitterAngle(light.heading, light.designHeading);
      light.pitch = jitterAngle(light.pitch, light.designPitch);
    }
  }
}

void applyZoneDamage(CVehicle* vehicle, int zone, int level) {
  requireVehicle(vehicle);
  for (int detail = 0; detail < kTruckDetailLevels; ++detail)
    if ((vehicle->loadedDetailMask >> detail) & 1) damageZoneLights(vehicle, zone, level, detail);
}

void applyTruckDamage(CVehicle* vehicle, int zone, float strength) {
  requireVehicle(vehicle);
  if (zone < 1 || zone > kDamageZones) return;
  const int level = damageLevelOf(strength);
  // Without this check a second hit of equal strength would dim and turn the lights again.
  if (level == 0 || getZoneDamage(vehicle->damageCode, zone) >= level) return;
  setZoneDamage(&vehicle->damageCode, zone, level);
  applyZoneDamage(vehicle, zone, level);
}

void resetTruckDamage(CVehicle* vehicle) {
  requireVehicle(vehicle);
  resetTruckLights(vehicle);
  if (!gVcrActive) {
    // The codes 1 and 0 differ, so a refreshTruckDamage that still finds damageCode 0 does not
    // return early but resets the lights again.
    vehicle->appliedDamageCode = 1;
    vehicle->damageCode = 0;
  }
}

void refreshTruckDamage(CVehicle* vehicle) {
  requireVehicle(vehicle);
  const uint32_t code = vehicle->damageCode;
  const uint32_t applied = vehicle->appliedDamageCode;
  if (code == applied) return;
  if (code == 0) {
    resetTruckDamage(vehicle);
  } else if (gVcrActive) {
    // When a zone's level fell, its share of the light damage cannot be taken back alone, so the
    // lights are reset and the zones applied anew. resetTruckDamage leaves both codes untouched in
    // this mode.
    bool fell = false;
    for (int zone = 1; zone <= kDamageZones; ++zone)
      if (getZoneDamage(code, zone) < getZoneDamage(applied, zone)) fell = true;
    if (fell) resetTruckDamage(vehicle);
    for (int zone = 1; zone <= kDamageZones; ++zone) {
      const int level = getZoneDamage(code, zone);
      if (!fell && level <= getZoneDamage(applied, zone)) continue;
      // Passes compound: five at level 2 with a headlight in reach leave 0.8^5, about 0.33, of the
      // brightness, while the aim stays within its 10 degrees.
      for (int pass = 0; pass < kReplayApplications; ++pass) applyZoneDamage(vehicle, zone, level);
    }
  } else {
    for (int zone = 1; zone <= kDamageZones; ++zone) {
      const int level = getZoneDamage(code, zone);
      if (level <= getZoneDamage(applied, zone)) continue;
      for (int pass = 0; pass < kReplayApplications; ++pass) applyZoneDamage(vehicle, zone, level);
    }
  }
  if (gVcrActive) vehicle->appliedDamageCode = vehicle->damageCode;
}

void truckDamageModelHook(CVehicle*, C3DModel*, int) {}

void initTruckDamage() {}
