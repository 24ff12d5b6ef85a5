/*
 * Runs the sounds that belong to the level rather than to a vehicle, once per frame through
 * updateWorldSounds. The continuous, intermittent and trigger-box sounds take their entries from
 * shared tables, while the bird call, debris hits and train horn keep their handles and countdowns
 * in statics here. Most choices rest on squared distance to a listener, compared with squared
 * reaches. Countdowns are reduced by gFrameTime, in 1/65536 s, so they stand still whenever their
 * update is skipped. resetWorldSoundState puts the statics back to their starting values.
 */
#include "game_sound/world_sounds.h"

#include <cmath>
#include <cstdlib>

#include "foundation/system/random_number.h"
#include "foundation/system/clock.h"
#include "game_sound/race_sounds.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "world/box.h"
#include "world/box_properties.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

constexpr float kWorldFrameUnits = 65536.0f;
constexpr float kLargestObjectSpeed = 1000.0f;  // feet per second; a faster move is a jump
constexpr int kHullOutlineFirst = 1, kHullOutlineLast = 12;  // the truck's outline points

CVector pointAt(const float* p) { return {p[0], p[1], p[2]}; }
CVector soundPlace(const C3DSoundEffect& sound) {
  // A live source wins over the stored position, which for a moving object is only as fresh as the
  // last copy.
  return pointAt(sound.positionSource ? sound.positionSource : sound.position);
}

void stopWeatherSounds() {
  if (gameSoundHooks().stopWeatherSounds) gameSoundHooks().stopWeatherSounds();
}
void runWeatherSounds() {
  // Called on every frame with weather sound, not just the first, so the hook must tolerate
  // repeated calls.
  if (gameSoundHooks().startWeatherSounds) gameSoundHooks().startWeatherSounds();
}

// The bird call.
int32_t gBirdCountdown = 0;
SfxHandle gBirdHandle = 0;
int gBirdFlock = -1;  // the flock calling, -1 none
// The sound system is given the addresses of these arrays, so they must outlive the call that
// starts the sound; rewriting them moves a bird call already playing.
float gBirdPosition[3] = {};
float gBirdVelocity[3] = {};

// Debris past the camera.
int gDebrisNext = 0;  // the particle the next scan starts at
SfxHandle gDebrisHandles[3] = {};
int gDebrisTurn = 0;
float gDebrisCameraPosition[3] = {};
float gDebrisCameraVelocity[3] = {};

// The train horn.
int32_t gTrainHornCountdown = 0;
SfxHandle gTrainHornHandle = 0;

void storePoint(float* to, const CVector& from) {
  to[0] = from.x;
  to[1] = from.y;
  to[2] = from.z;
}

}  // namespace

// Forgets the handles without stopping their sounds. With the countdown at zero, the bird may call
// on the first update that has a positive frame time.
void resetWorldSoundState() {
  gBirdCountdown = 0;
  gBirdHandle = 0;
  gBirdFlock = -1;
  gDebrisNext = 0;
  for (SfxHandle& handle : gDebrisHandles) handle = 0;
  gDebrisTurn = 0;
  gTrainHornCountdown = 0;
  gTrainHornHandle = 0;
}

void updateWorldSounds() {
  // The previous-frame flag keeps the sounds off for one more frame after the camera surfaces. A
  // change of weather type also costs one frame, which stops the old weather's sounds before the
  // new ones start.
  if (gCameraUnderWater || gPrevCameraUnderWater || gWeather.type != gPrevWeatherType) {
    stopWeatherSounds();
    for (C3DSoundEffect& sound : gSound.ambient) killSfx(sound.handle);
    return;
  }
  runWeatherSounds();
  updateContinuousSounds();
  updateIntermittentSounds();
  updateTriggerBoxSounds();
  updateBirdSound();
  updateDebrisSound();
  updateTrainHorn();
}

void updateContinuousSounds() {
  const int count = gSound.continuousCount < kMaxContinuousSounds ? gSound.continuousCount : kMaxContinuousSounds;
  // The velocity of a moving object from its move since the last frame.
  for (int i = 0; i < count; ++i) {
    C3DSoundEffect& sound = gSound.continuous[i];
    if (!sound.positionSource) continue;
    // A zero frame time would divide by zero. Example: 2 ft moved in 2184 units (1/30 s) gives
    // about 60 ft/s.
    if (gFrameTime > 0) {
      const CVector moved = pointAt(sound.positionSource) - pointAt(sound.position);
      const CVector estimate = moved * (kWorldFrameUnits / float(gFrameTime));
      // After a jump the earlier velocity stays, so the respawn or teleport does not become a huge
      // speed.
      if (estimate.length() < kLargestObjectSpeed) storePoint(sound.velocity, estimate);
    }
    // Must follow the subtraction above, which needs last frame's position.
    for (int k = 0; k < 3; ++k) sound.position[k] = sound.positionSource[k];
  }
  // The four nearest a listener, nearest first; ties keep the earlier entry.
  int chosen[kContinuousPlaying];
  float chosenDistance[kContinuousPlaying];
  int chosenCount = 0;
  for (int i = 0; i < count; ++i) {
    const C3DSoundEffect& sound = gSound.continuous[i];
    if (!sound.sampleName[0]) continue;
    const float distance = listenerDistanceSq(soundPlace(sound));
    // Once the list is full, a newcomer must be strictly nearer than the farthest entry held.
    if (chosenCount == kContinuousPlaying && !(distance < chosenDistance[kContinuousPlaying - 1])) continue;
    int at = 0;
    while (at < chosenCount && !(distance < chosenDistance[at])) ++at;
    // A full list drops its farthest entry. Holding 20, 20, 50, 70, a new 30 goes in at index 2,
    // 50 moves to index 3 and 70 falls out.
    const int last = chosenCount < kContinuousPlaying ? chosenCount : kContinuousPlaying - 1;
    for (int k = last; k > at; --k) {
      chosen[k] = chosen[k - 1];
      chosenDistance[k] = chosenDistance[k - 1];
    }
    chosen[at] = i;
    chosenDistance[at] = distance;
    if (chosenCount < kContinuousPlaying) ++chosenCount;
  }
  for (int i = 0; i < count; ++i) {
    C3DSoundEffect& sound = gSound.continuous[i];
    bool isChosen = false;
    for (int k = 0; k < chosenCount; ++k) isChosen = isChosen || chosen[k] == i;
    const bool playing = isSfxPlaying(sound.handle) != 0;
    if (isChosen && !playing) {
      // Only ambient loops must also be within their own distance to start; other modes start on
      // being chosen.
      const bool inReach = listenerDistanceSq(pointAt(sound.position)) < sound.distance * sound.distance;
      if (sound.mode != C3DSoundEffect::kAmbientLoop || inReach) sound.start();
    } else if (!isChosen && playing) {
      fadeSfx(sound.handle, 0.0f, 0.25f, 1);
    }
  }
}

void updateIntermittentSounds() {
  const int count =
      gSound.intermittentCount < kMaxIntermittentSounds ? gSound.intermittentCount : kMaxIntermittentSounds;
  int playing = 0;
  for (int i = 0; i < count; ++i) playing += isSfxPlaying(gSound.intermittent[i].handle) ? 1 : 0;
  // Tested once, before any start, so several sounds may begin in one frame. With five or more
  // playing, every countdown is frozen.
  if (playing > 4) return;
  for (int i = 0; i < count; ++i) {
    C3DSoundEffect& sound = gSound.intermittent[i];
    // Out of reach or still playing, a sound keeps its countdown, so the interval runs only while
    // it is silent and near a listener.
    if (!(listenerDistanceSq(soundPlace(sound)) < sound.distance * sound.distance) || isSfxPlaying(sound.handle))
      continue;
    sound.countdown -= gFrameTime;
    if (sound.countdown >= 0) continue;
    sound.countdown = nextWorldSoundInterval(sound);
    sound.start();
  }
}

void updateTriggerBoxSounds() {
  const CVehicle* truck = gPlayerVehicle;
  if (!truck || !truck->props || !truck->props->scrapePoints) return;
  // A truck without its own point list has the nine inline points.
  const int lastPoint = truck->props->scrapePoints == truck->props->scrape ? kBoxScrapeCount - 1 : kHullOutlineLast;
  for (int i = 0; i < gTriggerBoxSoundCount && i < kMaxTriggerBoxSounds; ++i) {
    CBox* box = gTriggerBoxSounds[i];
    if (!box || !box->props || !box->props->soundEffectWavName[0]) continue;
    // A cheap rejection on the ground plane using both bounding radii; height is left to the point
    // test.
    const float reach = box->props->boundRadius + truck->props->boundRadius;
    if (std::fabs(box->wPos.x - truck->wPos.x) > reach || std::fabs(box->wPos.z - truck->wPos.z) > reach) continue;
    for (int p = kHullOutlineFirst; p <= lastPoint; ++p) {
      // Turns a point from the truck's own axes into world space, where the box test works.
      const CVector point = truck->orientation.multiply(truck->props->scrapePoints[p]) + truck->wPos;
      if (!box->containsPoint(point)) continue;
      pushSfxOptions();
      setNextSfxFlag(kSfxNonPositional);
      // Has to come before the name is emptied below, since it plays by that name.
      startSfx(box->props->soundEffectWavName);
      popSfxOptions();
      box->props->soundEffectWavName[0] = '\0';  // once per level
      break;
    }
  }
}

void updateBirdSound() {
  // Runs during a call as well, so the interval is measured from the start of the call, not its
  // end.
  gBirdCountdown -= gFrameTime;
  const auto flock = gameSoundHooks().flock;
  if (!flock) return;
  CVector position, velocity;
  if (!isSfxPlaying(gBirdHandle) && gBirdCountdown < 0) {
    int nearest = -1;
    float nearestDistance = kBirdReachSq;
    for (int i = 0; i < 4; ++i) {
      if (!flock(i, position, velocity)) continue;
      const float distance = listenerDistanceSq(position);
      if (distance < nearestDistance) {
        nearest = i;
        nearestDistance = distance;
      }
    }
    if (nearest < 0) return;
    gBirdFlock = nearest;
    // Asked again because the search loop left the values of the last flock it tried, not the
    // nearest.
    flock(nearest, position, velocity);
    storePoint(gBirdPosition, position);
    storePoint(gBirdVelocity, velocity);
    pushSfxOptions();
    setNextSfxVol(0.9f);
    setNextSfxPosPtrFloat(gBirdPosition);
    setNextSfxVelPtrFloat(gBirdVelocity);
    gBirdHandle = startSfx("bird1.wav");
    popSfxOptions();
    // Gives 0 to 700000 units, at most about 10.7 s. A short draw still waits for the current call
    // to finish.
    gBirdCountdown = (randomNumber() % 15) * 50000;
  } else if (gBirdFlock >= 0) {
    const bool active = flock(gBirdFlock, position, velocity);
    storePoint(gBirdPosition, position);
    storePoint(gBirdVelocity, velocity);
    // The same reach that admits a flock ends its call once the flock moves out to it.
    if (!active || listenerDistanceSq(position) >= kBirdReachSq) killSfx(gBirdHandle);
  }
}

// Tests a cube 2 ft on a side around the camera of view 1, edges included; without that camera
// nothing is near.
bool isNearViewCamera(const CVector& point) {
  SListenerCamera camera;
  if (!listenerViewCamera(1, camera)) return false;
  const CVector& c = camera.position;
  return point.x >= c.x - 1.0f && point.x <= c.x + 1.0f && point.y >= c.y - 1.0f && point.y <= c.y + 1.0f &&
         point.z >= c.z - 1.0f && point.z <= c.z + 1.0f;
}

void updateDebrisSound() {
  const auto particle = gameSoundHooks().particle;
  SListenerCamera camera;
  if (!particle || !listenerViewCamera(1, camera)) return;
  // Refreshed before the scan, even when nothing hits, so debris sounds already playing keep
  // following the camera.
  storePoint(gDebrisCameraPosition, camera.position);
  storePoint(gDebrisCameraVelocity, camera.velocity);
  constexpr int kDebrisKindSkipped = 2;
  for (int n = 0; n < kDebrisScan; ++n) {
    const int index = gDebrisNext;
    // Advanced before the particle is examined, so each frame resumes after the last one looked at
    // and the whole set is covered over several frames.
    gDebrisNext = (gDebrisNext + 1) % kDebrisParticles;
    CVector position;
    int kind = 0;
    if (!particle(index, position, kind)) return;
    if (kind == kDebrisKindSkipped || !isNearViewCamera(position)) continue;
    const float r = float(randomNumber() & 0xFFFF) / 65535.0f;
    pushSfxOptions();
    setNextSfxPosPtrFloat(gDebrisCameraPosition);
    setNextSfxVelPtrFloat(gDebrisCameraVelocity);
    // One draw sets both volume and frequency, so louder hits are also higher: r = 0.5 gives
    // volume 0.75 and frequency 1.3.
    setNextSfxVol(0.5f + 0.5f * r);
    setNextSfxFreq(r + 0.8f);
    gDebrisHandles[gDebrisTurn] = startSfx("roc_undercar05.wav");
    popSfxOptions();
    gDebrisTurn = (gDebrisTurn + 1) % 3;
    // At most one hit sounds per frame.
    return;
  }
}

void updateTrainHorn() {
  if (gSituation.trainCount <= 0 || !isLevelOfLocation(gSituation.baseName, "THEHILL")) return;
  gTrainHornCountdown -= gFrameTime;
  // When no train or vehicle qualifies the countdown stays run out, so the search repeats each
  // frame until one does.
  if (gTrainHornCountdown > 0 || isSfxPlaying(gTrainHornHandle)) return;
  const CTrain* nearest = nullptr;
  float nearestDistance = kTrainReachSq;
  for (int i = 0; i < gSituation.trainCount && i < kMaxTrains; ++i) {
    const CTrain* train = gSituation.trains[i];
    if (!train || !(train->trainFlags & 1)) continue;  // moving
    const float distance = listenerDistanceSq(train->wPos);
    if (distance < nearestDistance) {
      nearest = train;
      nearestDistance = distance;
    }
  }
  if (!nearest) return;
  const float speed = nearest->trainVelocity.length();
  // A train with no velocity gets a zero direction, which avoids dividing by zero and treats all
  // sides alike.
  const CVector travel = speed > 0.0f ? nearest->trainVelocity * (1.0f / speed) : CVector{};
  const int vehicles = gSituation.vehicleCount < kMaxVehicleSfx ? gSituation.vehicleCount : kMaxVehicleSfx;
  for (int i = 0; i < vehicles; ++i) {
    const CVector d = CSituation::vehicles[i].wPos - nearest->wPos;
    const float distance = d.length();
    // Loses no candidate, because the weighting below never makes a distance smaller.
    if (!(distance < 350.0f)) continue;
    // Nearer ahead of the train than beside or behind it.
    const float ahead = distance > 0.0f ? distance * 2.2f / (dot(d, travel) / distance + 1.2f) : 0.0f;
    // The divisor is the cosine of the angle off the direction of travel plus 1.2, so it stays at
    // 0.2 or above. Straight ahead the factor is 1 and the horn reaches 350 ft; beside, 2.2 / 1.2
    // cuts that to about 191 ft; behind, 2.2 / 0.2 cuts it to about 32 ft.
    if (!(ahead < 350.0f)) continue;
    pushSfxOptions();
    setNextSfxVol(2.0f);
    // The position is passed by address, the velocity as the values of this moment.
    setNextSfxPosPtrFloat(&nearest->wPos.x);
    setNextSfxVel(nearest->trainVelocity.x, nearest->trainVelocity.y, nearest->trainVelocity.z);
    gTrainHornHandle = startSfx("fw-horn.wav");
    popSfxOptions();
    // A draw of 0 gives 2 s and one of 32767 gives 6 s, counted from the start of the horn.
    gTrainHornCountdown = int32_t((double(randomNumber()) * 4.0 / 32767.0 + 2.0) * 65536.0);
    return;
  }
}
