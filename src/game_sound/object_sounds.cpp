#include "game_sound/object_sounds.h"

#include <cstdlib>

#include "foundation/system/text_format.h"
#include "sim/sim_hooks.h"
#include "sound/sfx.h"
#include "world/box.h"

void playObjectHitSound(const CBox* object, float strength) {
  constexpr float kQuietest = 0.3f;
  constexpr float kTreeStump = 0.8f;
  if (!(strength >= kQuietest) || !object || !object->props) return;
  const char* name = object->props->soundEffectWavName;
  if (!name[0]) return;
  if (sameBoxName(name, "IAMATREE")) name = strength > kTreeStump ? "stump.wav" : "decay-tree.wav";
  else if (sameBoxName(name, "IAMFOLIAGE")) name = std::rand() % 2 == 0 ? "foliage2.wav" : "foliage3.wav";
  else if (sameBoxName(name, "IAMROLLING")) name = "roll2.wav";
  // The volume is this sound's own: later sounds start with the options they had.
  pushSfxOptions();
  setNextSfxVol(strength < 1.0f ? strength : 1.0f);
  startSfx(name);
  popSfxOptions();
}

void registerGameSoundHooks() { setObjectHitSoundHook(playObjectHitSound); }
