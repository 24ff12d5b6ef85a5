/*
 * Turns the hits the simulation reports through its hook into positioned impact sounds. A hit must
 * pass the strength, distance and name tests, then compete with the last accepted hit kept in
 * gImpact; the marker names pick the sample and volume last. gImpact outlives its sound, so an old
 * hit still holds back weak repeats from the same object until resetObjectHitSound clears it.
 */
#include "game_sound/object_sounds.h"

#include <cstdlib>

#include "foundation/system/random_number.h"
#include "game_sound/race_sounds.h"
#include "sim/sim_hooks.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "world/box.h"
#include "world/box_properties.h"
#include "world/situation.h"

namespace {

constexpr float kQuietestHit = 0.3f;
constexpr float kImpactReachSq = 100000.0f;  // squared feet
constexpr float kTreeStumpHit = 0.8f;

// The one impact sound that may play.
struct SImpactSound {
  SfxHandle handle = 0;
  const CBox* object = nullptr;
  float strength = 0.0f;
};
SImpactSound gImpact;

}  // namespace

void resetObjectHitSound() { gImpact = SImpactSound{}; }

void playObjectHitSound(const CBox* object, float strength) {
  // Written as a negated comparison so that a strength that is not a number is rejected too.
  if (!(strength >= kQuietestHit) || !object || !object->props) return;
  if (listenerDistanceSq(object->wPos) > kImpactReachSq) return;
  const char* name = object->props->soundEffectWavName;
  if (!name[0]) return;
  const bool playing = isSfxPlaying(gImpact.handle) != 0;
  if (playing && (object == gImpact.object || strength < gImpact.strength)) return;
  // After a hit of 0.8 has faded out, the same object stays silent at 0.39 and sounds again at
  // 0.4.
  if (!playing && object == gImpact.object && strength < gImpact.strength * 0.5f) return;
  gImpact.object = object;
  gImpact.strength = strength;
  const float s = strength < 0.0f ? 0.0f : strength > 1.0f ? 1.0f : strength;
  float volume = 5.0f * s + 0.8f;
  float frequency = 1.0f + 0.25f * s;
  if (sameBoxName(name, "IAMATREE")) {
    name = strength > kTreeStumpHit ? "stump.wav" : "decay-tree.wav";
  } else if (sameBoxName(name, "IAMFOLIAGE")) {
    name = randomNumber() % 2 == 0 ? "foliage2.wav" : "foliage3.wav";
    frequency = 1.0f;
    volume = 0.25f;
  } else if (sameBoxName(name, "IAMROLLING")) {
    if (playing) return;
    name = "roll2.wav";
    frequency = 1.0f;
    volume = 10.0f;
  } else if (sameBoxName(name, "cocone.wav")) {
    volume = 6.0f;
  }
  // Overrides the volume of whichever branch ran above.
  if (object == gPlayerVehicle) volume = s + 0.4f;
  killSfx(gImpact.handle);
  pushSfxOptions();
  setNextSfxPosPtrFloat(&object->wPos.x);
  setNextSfxFreq(frequency);
  setNextSfxVol(volume * 2.0f);
  setNextSfxDistances(40.0f, 25.0f, 3000.0f);
  gImpact.handle = startSfx(name);
  popSfxOptions();
}

void onVehicleSfxEvent(CVehicle*, int) {}

void registerGameSoundHooks() {
  setObjectHitSoundHook(playObjectHitSound);
  setVehicleSfxEventHook(onVehicleSfxEvent);
}
