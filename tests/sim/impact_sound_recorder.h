// The impact sounds the simulation asks for (sim_hooks.h: objectHitSound),
// recorded in place of the game's sounds (game_sound/object_sounds.h, which
// turns a sound name and a strength into the sound played): the calls, the
// loudest strength, and for the last one the struck object, its sound name
// at the call and the strength.
#pragma once

#include <string>

#include "sim/sim_hooks.h"
#include "world/box.h"

class ImpactSoundRecorder {
 public:
  ImpactSoundRecorder() {
    calls() = 0;
    loudest() = 0.0f;
    setObjectHitSoundHook(record);
  }
  ~ImpactSoundRecorder() { setObjectHitSoundHook(nullptr); }

  static int& calls() {
    static int n = 0;
    return n;
  }
  static const CBox*& object() {
    static const CBox* o = nullptr;
    return o;
  }
  static std::string& name() {
    static std::string n;
    return n;
  }
  static float& strength() {
    static float s = 0.0f;
    return s;
  }
  static float& loudest() {
    static float s = 0.0f;
    return s;
  }

 private:
  static void record(const CBox* struck, float at) {
    ++calls();
    object() = struck;
    name() = struck && struck->props ? struck->props->soundEffectWavName : "";
    strength() = at;
    if (at > loudest()) loudest() = at;
  }
};
