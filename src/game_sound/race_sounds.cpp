#include "game_sound/race_sounds.h"

#include "foundation/math/dir_matrix.h"
#include "game_sound/object_sounds.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"

CVehicleSfx gVehicleSfx[kMaxVehicleSfx];
int32_t gListenerView = 1;
int32_t gCameraUnderWater = 0;
int32_t gPrevCameraUnderWater = 0;
int32_t gPrevWeatherType = 0;

namespace {

SGameSoundHooks gGameSoundHooks;

bool viewCamera(int view, SListenerCamera& out) {
  out = SListenerCamera{};
  return gGameSoundHooks.viewCamera && gGameSoundHooks.viewCamera(view, out);
}

bool isSplitScreen() { return gGameSoundHooks.splitScreen && gGameSoundHooks.splitScreen() != 0; }

int situationVehicleCount() {
  const int count = gSituation.vehicleCount;
  return count < 0 ? 0 : count > kMaxVehicleSfx ? kMaxVehicleSfx : count;
}

}  // namespace

void setGameSoundHooks(const SGameSoundHooks& hooks) { gGameSoundHooks = hooks; }

const CVehicle* listenerViewVehicle(int view) {
  SListenerCamera camera;
  return viewCamera(view, camera) ? camera.vehicle : nullptr;
}

int listenerViewMode() {
  SListenerCamera camera;
  return viewCamera(gListenerView, camera) ? camera.mode : -1;
}

bool isSplitScreenSound() { return isSplitScreen(); }

void updateSoundListener() {
  SListenerCamera camera;
  if (!viewCamera(gListenerView, camera)) return;
  const bool onVehicle = (camera.mode == 0 || camera.mode == 1) && camera.vehicle;
  const CVector at = onVehicle ? camera.vehicle->wPos : camera.position;
  gCameraUnderWater = gWeather.type != kWeatherSnow && getWaterLevel() > camera.position.y ? 1 : 0;
  setSfxListenerPos(at.x, at.y, at.z);
  setSfxListenerVel(camera.velocity.x, camera.velocity.y, camera.velocity.z);
  CMatrix rotation;
  rotation.setAngles(camera.angles);
  const CVector right = rotation.multiply({1.0f, 0.0f, 0.0f});
  const CVector up = rotation.multiply({0.0f, 1.0f, 0.0f});
  const CVector front = rotation.multiply({0.0f, 0.0f, 1.0f});
  setSfxListenerOrientation(right.x, right.y, right.z, up.x, up.y, up.z, front.x, front.y, front.z);
}

float listenerDistanceSq(const CVector& point) {
  SListenerCamera camera;
  float best = 0.0f;
  if (viewCamera(1, camera)) best = (point - camera.position).lengthSquared();
  if (isSplitScreen() && viewCamera(2, camera)) {
    const float second = (point - camera.position).lengthSquared();
    if (second < best) best = second;
  }
  return best;
}

void startRaceSounds() {
  resetObjectHitSound();
  gListenerView = 1;
  updateSoundListener();
  const int count = situationVehicleCount();
  for (int i = 0; i < count; ++i) {
    gVehicleSfx[i].vehicle = &CSituation::vehicles[i];
    gVehicleSfx[i].start();
  }
  if (gGameSoundHooks.startWeatherSounds) gGameSoundHooks.startWeatherSounds();
}

int isVehicleSfxInUse() { return gVehicleSfx[0].vehicle ? 1 : 0; }

void updateRaceSounds() {
  if (isSplitScreen()) {
    setNumListeners(2);
    for (int i = 0; i < 2; ++i) {
      gListenerView = i + 1;
      selectListener(i);
      updateSoundListener();
    }
  } else {
    setNumListeners(1);
    gListenerView = 1;
    updateSoundListener();
  }
  const int count = situationVehicleCount();
  for (int i = 0; i < count; ++i) {
    gVehicleSfx[i].vehicle = &CSituation::vehicles[i];
    gVehicleSfx[i].update();
  }
}

void storePreviousRaceSoundFrame() {
  for (CVehicleSfx& record : gVehicleSfx) record.storePrevious();
  gPrevWeatherType = gWeather.type;
  gPrevCameraUnderWater = gCameraUnderWater;
}

void clearVehicleSfx() {
  for (CVehicleSfx& record : gVehicleSfx) record = CVehicleSfx{};
}
