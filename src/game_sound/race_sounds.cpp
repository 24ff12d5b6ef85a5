/*
 * Drives the race's sounds once a frame: it places one or two listeners from the cameras the race
 * supplies through SGameSoundHooks, updates the vehicle records, then the world sounds. Listeners
 * come first because the vehicle records read gListenerView and gCameraUnderWater.
 * storePreviousRaceSoundFrame closes the frame by saving the values the next one compares with.
 * Before a race, preloadRaceSamples loads the samples and edits the impact sound names held in the
 * objects' property sets.
 */
#include "game_sound/race_sounds.h"

#include <cstring>

#include "foundation/math/dir_matrix.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "game_sound/object_sounds.h"
#include "game_sound/world_sounds.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "world/box.h"
#include "world/box_properties.h"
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
  // Cleared first, so a caller that ignores a false result reads default values and a null
  // vehicle.
  out = SListenerCamera{};
  return gGameSoundHooks.viewCamera && gGameSoundHooks.viewCamera(view, out);
}

bool isSplitScreen() { return gGameSoundHooks.splitScreen && gGameSoundHooks.splitScreen() != 0; }

int situationVehicleCount() {
  const int count = gSituation.vehicleCount;
  // Bounds the count by the record array, as the callers index gVehicleSfx with it directly.
  return count < 0 ? 0 : count > kMaxVehicleSfx ? kMaxVehicleSfx : count;
}

}  // namespace

void setGameSoundHooks(const SGameSoundHooks& hooks) { gGameSoundHooks = hooks; }
const SGameSoundHooks& gameSoundHooks() { return gGameSoundHooks; }
bool listenerViewCamera(int view, SListenerCamera& out) { return viewCamera(view, out); }

const CVehicle* listenerViewVehicle(int view) {
  SListenerCamera camera;
  return viewCamera(view, camera) ? camera.vehicle : nullptr;
}

int listenerViewMode() {
  SListenerCamera camera;
  // -1 matches neither of the vehicle-mounted modes 0 and 1, so a missing view counts as an
  // outside one.
  return viewCamera(gListenerView, camera) ? camera.mode : -1;
}

bool isSplitScreenSound() { return isSplitScreen(); }

void updateSoundListener() {
  SListenerCamera camera;
  // Without a camera the listener and gCameraUnderWater keep their last values.
  if (!viewCamera(gListenerView, camera)) return;
  const bool onVehicle = (camera.mode == 0 || camera.mode == 1) && camera.vehicle;
  const CVector at = onVehicle ? camera.vehicle->wPos : camera.position;
  // Tests the camera's own height even when the listener sits at the vehicle. In snow weather the
  // water level is ignored.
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
  // Stays 0 when view 1 has no camera, and view 2's distance cannot then replace it; such a point
  // counts as within reach.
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
    // The pointer has to be set before start(), which stops with a fatal error on a record without
    // a vehicle.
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
      // The loop leaves the view at 2, so in split screen listenerViewMode and gCameraUnderWater
      // describe view 2 during the vehicle updates below.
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
  updateWorldSounds();
}

void storePreviousRaceSoundFrame() {
  // Must follow the frame's updates. Run before them, it would make the previous lap count equal
  // the current one and the lap chime would not sound.
  for (CVehicleSfx& record : gVehicleSfx) record.storePrevious();
  gPrevWeatherType = gWeather.type;
  gPrevCameraUnderWater = gCameraUnderWater;
}

void clearVehicleSfx() {
  for (CVehicleSfx& record : gVehicleSfx) record = CVehicleSfx{};
}

// ---------------------------------------------------------------- preload

CTriggerBox* gTriggerBoxSounds[kMaxTriggerBoxSounds] = {};
int32_t gTriggerBoxSoundCount = 0;

namespace {

constexpr const char* kRaceSamplesFirst[] = {
    "skid_01.wav",  "skid-c1.wav",  "spindir2.wav",    "horn1.wav",      "suspension_03_1.wav", "water-cont.wav",
    "water_splash_01.wav", "check3.wav", "bridge1b.wav", "2ndgear.wav", "3rdgear.wav", "decay-tree.wav",
    "stump.wav",    "foliage2.wav", "foliage3.wav",    "roll2.wav",      "shut-off.wav",
};
constexpr const char* kRaceSamplesSecond[] = {
    "bird1.wav",       "abmetal.wav",      "ground_low.wav",   "ground_low5.wav",  "roc_undercar05.wav",
    "twig2.wav",       "rock1b.wav",       "ground_snow2.wav", "ground_grass.wav", "ground_chassis2.wav",
};
constexpr const char* kWinchSamples[] = {"wench-load.wav", "wench-pull-out.wav", "wench-lock1.wav", "cable-break.wav"};

// A location's replacement of an object's impact sound.
struct SImpactSoundChange {
  const char* location;
  const char* from;
  const char* to;
};
// Every row is tried on a name, one after the other. No replacement is also the `from` of a row,
// so changes do not chain.
constexpr SImpactSoundChange kImpactSoundChanges[] = {
    {"SHTARTC", "icecrack.03.wav", "hit-rockwall2.wav"},
    {"SHTARTC", "icecrack.02.wav", "hit-rockwall2.wav"},
    {"ZONA", "abgate.wav", "owmetal.wav"},
    {"CASTLE", "hit-chain.wav", "hit-boulder2.wav"},
};

bool missionIsActive() { return gGameSoundHooks.missionActive && gGameSoundHooks.missionActive() != 0; }

// Loads a sample named by level data; a failure is reported and the name cleared.
bool loadNamedSample(char* name, size_t size) {
  if (loadSample(name)) return true;
  debugPrintf("Could not load sample: %s\n", name);
  // An empty name is how the other routines recognize a silent object: playObjectHitSound returns
  // on it, and a second preload skips it.
  std::memset(name, 0, size);
  return false;
}

}  // namespace

void preloadRaceSamples() {
  for (const char* name : kRaceSamplesFirst) loadSample(name);
  if (gSituation.trainCount > 0) loadSample("fw-horn.wav");
  for (const char* name : kRaceSamplesSecond) loadSample(name);
  if (missionIsActive() && gPlayerVehicle && gPlayerVehicle->winchType >= 0)
    for (const char* name : kWinchSamples) loadSample(name);
  if (gSituation.treasure) loadSample("cash1.wav");
  for (int i = 0; i < gSound.continuousCount; ++i) {
    C3DSoundEffect& sound = gSound.continuous[i];
    if (sound.sampleName[0]) loadNamedSample(sound.sampleName, sizeof sound.sampleName);
  }

  // Restarts the list, so a new preload overwrites the boxes of the last level.
  gTriggerBoxSoundCount = 0;
  const char* level = gSituation.baseName;
  const bool bridgesSilent = isLevelOfLocation(level, "YUKON") || isLevelOfLocation(level, "ALASKA");
  for (int i = 0; i < gSituation.boxCount; ++i) {
    CBox* object = gSituation.boxes[i];
    if (!object || !object->props) continue;
    char* name = object->props->soundEffectWavName;
    const size_t size = sizeof object->props->soundEffectWavName;
    if (!name[0]) continue;
    // Skips the object altogether: the sample is not loaded, the name stays, and a trigger box
    // with this sound is not collected.
    if (bridgesSilent && sameBoxName(name, "drive-bridge.wav")) continue;
    for (const SImpactSoundChange& change : kImpactSoundChanges)
      if (isLevelOfLocation(level, change.location) && sameBoxName(name, change.from)) copyText(name, size, change.to);
    // The replacement above must come first, so that the sample loaded is the one the name will
    // ask for later. A box whose sample fails is not collected.
    if (!loadNamedSample(name, size)) continue;
    // Boxes beyond the limit are left out of the list, though their samples are loaded by now.
    if (auto* trigger = dynamic_cast<CTriggerBox*>(object);
        trigger && missionIsActive() && gTriggerBoxSoundCount < kMaxTriggerBoxSounds)
      gTriggerBoxSounds[gTriggerBoxSoundCount++] = trigger;
  }
}
