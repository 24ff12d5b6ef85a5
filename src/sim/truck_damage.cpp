#include "sim/truck_damage.h"

#include "foundation/system/fatal_error.h"
#include "sim/vehicle.h"

namespace {

constexpr float kHeavy = 110000.0f;
constexpr float kMedium = 80000.0f;
constexpr float kLight = 55000.0f;

int levelOf(float strength) {
  if (strength > kHeavy) return 3;
  if (strength > kMedium) return 2;
  if (strength > kLight) return 1;
  return 0;
}

}  // namespace

int getZoneDamage(uint32_t code, int zone) {
  if (zone < 1 || zone > kDamageZones) return 0;
  return int((code >> (2 * (zone - 1))) & 3u);
}

void applyTruckDamage(CVehicle* vehicle, int zone, float strength) {
  if (!vehicle) FATAL_ERROR("Null vehicle pointer!");
  if (zone < 1 || zone > kDamageZones) return;
  const int level = levelOf(strength);
  if (level == 0 || getZoneDamage(vehicle->damageCode, zone) >= level) return;
  const int shift = 2 * (zone - 1);
  vehicle->damageCode = (vehicle->damageCode & ~(3u << shift)) | (uint32_t(level) << shift);
}
