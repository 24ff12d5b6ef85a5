// The ambience of a level's location: loops by time of day, wildlife calls
// and the surf of the beach levels, in gSound's four ambient entries.
#include <cstdlib>
#include <cstring>

#include "foundation/system/random_number.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "game_sound/race_sounds.h"
#include "game_sound/world_sounds.h"
#include "sim/vehicle.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"

namespace {

// Also the volume a wildlife call plays at: setupAmbience gives it to the entries first and copies
// a pick's own volume for loops only.
constexpr float kAmbientVolume = 0.4f;
// Clock units in one second, the unit of gFrameTime and of the entries' intervals; a pause of 180
// s is stored as 11796480.
constexpr int32_t kAmbienceSecond = 65536;

// A sample chosen when the set is built: one of two names, and a number
// from `low` to `high` for a name with "%d".
struct SAmbientPick {
  const char* name;
  const char* otherName;  // null: always `name`
  int low, high;
  float volume;
};
// A null name marks a free slot. Slots left out of the table rows below are zeroed by aggregate
// initialization and read the same way.
constexpr SAmbientPick kNoPick = {nullptr, nullptr, 0, 0, 0.0f};

struct SAmbientLoops {
  const char* locations[2];  // words of the race-music table
  SAmbientPick midday[2];
  SAmbientPick later[2];
};

constexpr SAmbientPick loop(const char* name, float volume = kAmbientVolume) { return {name, nullptr, 0, 0, volume}; }

// The first row holding the location's word wins, so a word listed in a second row would have no
// effect there. `later` serves all times of day other than midday, and a location without a row
// gets no loops.
const SAmbientLoops kAmbientLoops[] = {
    {{"ALASKA"}, {loop("a-forest-day4.wav", 0.5f)}, {loop("a-forest-nite3.wav", 0.25f)}},
    {{"ASPEN"}, {loop("a-forest-day8.wav")}, {loop("a-forest-nite3.wav", 0.25f)}},
    {{"AUTUMN"}, {{"a-country-day%d.wav", nullptr, 1, 4, kAmbientVolume}}, {loop("a-country-dusk.wav", 0.2f)}},
    {{"CASTLE", "CZ2000"}, {loop("a-country-day.wav")}, {loop("a-country-dusk.wav", 0.2f)}},
    {{"CON2"}, {loop("a-country-day3.wav")}, {loop("a-country-dusk.wav", 0.2f)}},
    {{"COSTRICA", "ISLAND2"}, {loop("a-jungle-day10.wav", 1.0f)}, {loop("a-jungle-nite2.wav", 0.5f)}},
    {{"EGYPT"}, {loop("a-surf-2.wav")}, {loop("a-surf-2.wav")}},
    {{"ELNORTE", "FWRBAJA"}, {loop("a-desert-nite1.wav")}, {loop("a-desert-nite1.wav")}},
    {{"FM109"}, {loop("a-forest-day1.wav")}, {loop("a-forest-nite3.wav", 0.25f)}},
    {{"MCROSS"}, {loop("a-country-day2.wav")}, {loop("a-country-dusk.wav", 0.2f)}},
    {{"OBSPARK"}, {loop("a-forest-day4.wav")}, {loop("a-country-dusk.wav", 0.2f)}},
    {{"PEAK", "WASH"}, {loop("a-forest-day7.wav")}, {loop("a-forest-day7.wav")}},
    {{"QUARRY"}, {loop("a-forest-day3.wav", 0.2f)}, {loop("a-forest-nite2.wav", 0.2f)}},
    {{"SHTBAJA"},
     {loop("a-surf-2.wav"), loop("a-country-day2.wav")},
     {loop("a-surf-2.wav"), loop("a-country-dusk.wav", 0.2f)}},
    {{"SHTSWAM"}, {loop("a-swamp-day1.wav", 0.8f)}, {loop("a-swamp-nite3b.wav", 0.8f)}},
    {{"SKULL"},
     {{"a-jungle-day1.wav", "a-jungle-day9.wav", 0, 0, 1.0f}},
     {{"a-jungle-day1.wav", "a-jungle-day9.wav", 0, 0, 1.0f}}},
    {{"THAI"}, {loop("a-jungle-day2.wav", 1.0f)}, {loop("a-jungle-nite2.wav", 0.5f)}},
    {{"THERIVER", "RIVER"}, {loop("a-swamp-day1.wav")}, {loop("a-country-dusk.wav", 0.2f)}},
    {{"YUKON"}, {loop("a-forest-day4.wav", 0.5f)}, {loop("a-forest-nite3.wav", 0.25f)}},
};

// A wildlife call: the pick and its pauses in seconds (shortest, random extra).
struct SWildlifeCall {
  SAmbientPick pick;
  int shortest, extra;
};
constexpr SWildlifeCall kNoCall = {kNoPick, 0, 0};
constexpr SWildlifeCall call(const char* name, int low, int high, int shortest, int extra) {
  return {{name, nullptr, low, high, kAmbientVolume}, shortest, extra};
}
// The choice between the two howls falls in setupAmbience, so a level keeps the same howl until
// the next setup.
constexpr SWildlifeCall kCoyote = {{"coyote-howl.wav", "coyote-howl2.wav", 0, 0, kAmbientVolume}, 180, 45};

struct SWildlifeCalls {
  const char* locations[4];
  SWildlifeCall midday[3];
  SWildlifeCall later[3];
};

// Searched separately from the loops: ASPEN has rows in both tables, OILFLD in this one only.
// Loops, calls and surf share the same entries, so a long row here can leave no room for the surf.
const SWildlifeCalls kWildlifeCalls[] = {
    {{"ASPEN"}, {kNoCall}, {call("loon%d.wav", 1, 5, 180, 45)}},
    {{"BAJBEACH"}, {call("parrot%d.wav", 1, 5, 180, 45)}, {call("parrot%d.wav", 1, 5, 180, 45)}},
    {{"DESERT"}, {call("vulture%d-efx.wav", 4, 6, 180, 45)}, {kCoyote}},
    {{"DEVIL", "SHRTAIR", "SHTBAJA"}, {kNoCall}, {kCoyote}},
    {{"DVALLEY"}, {call("coyote-howl.wav", 0, 0, 180, 45)}, {call("coyote-howl.wav", 0, 0, 180, 45)}},
    {{"EGYPT"}, {call("camel%d.wav", 1, 3, 90, 30)}, {call("camel%d.wav", 1, 3, 90, 30)}},
    {{"ELNORTE", "FWRBAJA", "VULTURE", "ZONA"}, {call("vulture%d-efx.wav", 4, 6, 90, 90)}, {kCoyote}},
    {{"OILFLD"}, {call("birds%d.wav", 2, 5, 30, 60)}, {kNoCall}},
    {{"SHTARTC"},
     {call("bear%d.wav", 1, 4, 90, 90), call("elk-cry%d.wav", 1, 2, 90, 90), call("eagle%d.wav", 1, 4, 90, 90)},
     {call("bear%d.wav", 1, 4, 90, 90), call("elk-cry%d.wav", 1, 2, 90, 90)}},
};

// Stops at the first null, so a row's words must be packed from the front. The comparison is
// exact, including case.
bool rowHolds(const char* const* locations, int count, const char* word) {
  for (int i = 0; i < count && locations[i]; ++i)
    if (std::strcmp(locations[i], word) == 0) return true;
  return false;
}

// The sample of a pick, numbers drawn now.
void pickName(const SAmbientPick& pick, char* out, size_t size) {
  // The coin is tossed only when there is a second name, so a pick without one draws no random
  // number here.
  const char* name = pick.otherName && randomNumber() % 2 ? pick.otherName : pick.name;
  if (std::strstr(name, "%d")) {
    // Both ends are included: 4 to 6 gives a remainder of 0, 1 or 2 and so number 4, 5 or 6.
    // `high` must not be below `low`; one less would divide by zero.
    const int number = pick.low + randomNumber() % (pick.high - pick.low + 1);
    formatText(out, size, name, number);
  } else {
    copyText(out, size, name);
  }
}

// The beach levels, whose shore has surf.
bool levelHasShore(const char* level) {
  return isLevelOfLocation(level, "BAJBEACH", 7) || isLevelOfLocation(level, "SKULL") ||
         isLevelOfLocation(level, "ISLAND2");
}

bool isShoreSurface(int type) { return type == 300 || type == 500 || type == 1300; }

}  // namespace

// Fills the entries from the front: first the loops, then the calls, then the surf. No entry
// records which kind it is for the update; updateAmbience and updateShoreSound work out the three
// ranges from the two counts, so this order and the counts must stay in step.
void setupAmbience() {
  for (C3DSoundEffect& sound : gSound.ambient) {
    sound.reset();
    sound.distance = 20.0f;
    sound.mode = C3DSoundEffect::kAmbientLoop;
    sound.volume = kAmbientVolume;
  }
  gSound.ambientLoopCount = 0;
  gSound.wildlifeCallCount = 0;
  const char* level = gSituation.baseName;
  const char* word = levelLocationWord(level);
  const bool midday = gWeather.timeOfDay == kTimeMidday;
  int next = 0;
  // A level without a location word skips both tables but can still get the surf below.
  if (word) {
    for (const SAmbientLoops& row : kAmbientLoops) {
      if (!rowHolds(row.locations, 2, word)) continue;
      for (const SAmbientPick& pick : midday ? row.midday : row.later) {
        // Free slots are skipped without using up an entry, and picks that find the entries full
        // are dropped.
        if (!pick.name || next >= kMaxAmbientSounds) continue;
        C3DSoundEffect& sound = gSound.ambient[next++];
        pickName(pick, sound.sampleName, sizeof sound.sampleName);
        sound.volume = pick.volume;
        ++gSound.ambientLoopCount;
      }
      break;
    }
    for (const SWildlifeCalls& row : kWildlifeCalls) {
      if (!rowHolds(row.locations, 4, word)) continue;
      for (const SWildlifeCall& entry : midday ? row.midday : row.later) {
        if (!entry.pick.name || next >= kMaxAmbientSounds) continue;
        C3DSoundEffect& sound = gSound.ambient[next++];
        pickName(entry.pick, sound.sampleName, sizeof sound.sampleName);
        sound.mode = C3DSoundEffect::kAmbientOnce;
        sound.minInterval = entry.shortest * kAmbienceSecond;
        sound.intervalRange = entry.extra * kAmbienceSecond;
        // The first call comes 30 to 89 seconds after the setup, whatever the row's own pauses, so
        // even a 180 second call is heard early in the race.
        sound.countdown = (randomNumber() % 60 + 30) * kAmbienceSecond;
        ++gSound.wildlifeCallCount;
      }
      break;
    }
  }
  // The surf entry goes into neither count. That places it at index loops plus calls, where
  // updateShoreSound looks for it; with the entries full there is no surf.
  if (levelHasShore(level) && next < kMaxAmbientSounds) {
    copyText(gSound.ambient[next].sampleName, sizeof gSound.ambient[next].sampleName, "seashore-amb.wav");
    // Loaded by name because `next` does not move past the surf entry, so the loop below stops
    // short of it.
    loadSample("seashore-amb.wav");
  }
  for (int i = 0; i < next; ++i) loadSample(gSound.ambient[i].sampleName);
}

void updateAmbience() {
  const int loops = gSound.ambientLoopCount;
  const int calls = gSound.wildlifeCallCount;
  for (int i = 0; i < loops && i < kMaxAmbientSounds; ++i) {
    C3DSoundEffect& sound = gSound.ambient[i];
    // Covers the first start as well as a restart after the loop was stopped from elsewhere.
    if (!isSfxPlaying(sound.handle)) sound.start();
  }
  for (int i = loops; i < loops + calls && i < kMaxAmbientSounds; ++i) {
    C3DSoundEffect& sound = gSound.ambient[i];
    // The call sounds on the frame that takes the countdown below zero: 1000 left and a frame of
    // 1092 gives -92. The new pause then replaces the remainder, so the overrun is not carried
    // over.
    sound.countdown -= gFrameTime;
    if (sound.countdown >= 0) continue;
    sound.start();
    sound.countdown = nextWorldSoundInterval(sound);
  }
  if (levelHasShore(gSituation.baseName)) updateShoreSound();
}

void updateShoreSound() {
  // With two loops and one call the surf is entry 3. When loops and calls fill the entries, the
  // index equals kMaxAmbientSounds and the next line gives up.
  const int index = gSound.ambientLoopCount + gSound.wildlifeCallCount;
  if (index < 0 || index >= kMaxAmbientSounds) return;
  C3DSoundEffect& surf = gSound.ambient[index];
  // One surf sound serves both players: it runs while either vehicle is on the shore, and view 2
  // is asked only in split screen.
  const bool onShore = isVehicleOnShore(listenerViewVehicle(1)) ||
                       (isSplitScreenSound() && isVehicleOnShore(listenerViewVehicle(2)));
  if (!onShore) {
    fadeSfx(surf.handle, 0.0f, 3.0f, 1);
    return;
  }
  copyText(surf.sampleName, sizeof surf.sampleName, "seashore-amb.wav");
  surf.mode = C3DSoundEffect::kAmbientLoop;
  // Replaces the volume of 0.4 from the setup, and has to be set before start().
  surf.volume = 10.0f;
  if (!isSfxPlaying(surf.handle)) surf.start();
}

bool isVehicleOnShore(const CVehicle* vehicle) {
  if (!vehicle || !gGround || !gGround->tiles) return false;
  // One wheel off the shore surfaces is enough to silence the surf. The surface type sits in the
  // upper 16 bits of terrainType, so 500 is stored as 32768000 plus whatever the lower bits hold.
  for (const tireStruct& tyre : vehicle->wheels())
    if (!isShoreSurface(int(tyre.terrainType / 65536u))) return false;
  const float ground = groundHeightAt(vehicle->wPos.z, vehicle->wPos.x);
  const float water = getWaterLevel();
  // Keeps the surf away from the same surfaces inland: with the water at 100, the ground under the
  // vehicle must lie strictly between 80 and 120.
  return ground > water - 20.0f && ground < water + 20.0f;
}
