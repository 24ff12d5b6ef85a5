/*
 * Keeps fixed-size lists of world sounds, drives the sounds of a race through hooks, and plays
 * looping race and menu music. The add methods only fill list entries, while the triggered ones
 * take a slot and start it at once. CSound::start sets the started flag, without which update does
 * nothing; update then runs the race hook and the music upkeep under the sound lock. Music files
 * go through startMusicLoop, and their saved handles are polled to decide whether a loop must be
 * started again. The menu start and stop are free functions working on the global gSound.
 */
#include "sound/sound.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "foundation/system/random_number.h"
#include "foundation/config/ini_file.h"
#include "foundation/math/vector.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "sound/cd_player.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"

namespace {

constexpr int kEffectsChannel = 0;
constexpr int kMusicChannel = 1;
constexpr float kRaceMusicVolume = 2.0f;

// Each hook is optional: every call here tests its pointer first. Without raceRunning no race
// counts as running, so neither race sounds nor race music start.
SRaceSoundHooks gRaceSoundHooks;

bool raceIsRunning() { return gRaceSoundHooks.raceRunning && gRaceSoundHooks.raceRunning() != 0; }
// Gives an empty string, never null, when the hook is missing or has no name to return.
const char* loadedLevelName() {
  const char* name = gRaceSoundHooks.levelName ? gRaceSoundHooks.levelName() : nullptr;
  return name ? name : "";
}

// Starts a music file on channel 1, non-positional and looping.
SfxHandle startMusicLoop(const char* file, float volume) {
  // startSfx uses up the next-sound options, so the push and pop keep whatever a caller had
  // already set for its own next sound. Both must stay paired, as there are only 8 levels.
  pushSfxOptions();
  setNextSfxChannel(kMusicChannel);
  setNextSfxFlag(kSfxNonPositional);
  setNextSfxFlag(kSfxLoop);
  // A volume of 0 means that no volume option is set here, not that the music is silent.
  if (volume > 0.0f) setNextSfxVol(volume);
  const SfxHandle handle = startSfx(file);
  popSfxOptions();
  return handle;
}

bool musicChannelAudible() { return isSoundActive() && getSfxChannelVol(kMusicChannel) > 0.0f; }

// A level matches a row when its first length characters equal those of word, ignoring case, so
// "alaska2" gives track 10. The first match wins. No row's compared part begins another's now, but
// a new row that does so must stand after the longer one.
struct SMusicLocation {
  const char* word;
  int length;  // compared characters
  int track;
};
// Tried in this order.
constexpr SMusicLocation kMusicLocations[] = {
    {"ALASKA", 6, 10},  {"ASPEN", 5, 3},    {"AUTUMN", 6, 4},   {"BAJBEACH", 8, 8},  {"CASTLE", 6, 1},
    {"CON2", 4, 2},     {"COSTRICA", 8, 6}, {"CZ2000", 6, 9},   {"DESERT", 6, 8},    {"DEVIL", 5, 5},
    {"DVALLEY", 7, 1},  {"EGYPT", 5, 6},    {"ELNORTE", 7, 11}, {"FM109", 5, 10},    {"ISLAND2", 7, 4},
    {"JYARD", 5, 2},    {"MCROSS", 6, 7},   {"MEDI", 4, 6},     {"OBSPARK", 7, 10},  {"OILFLD", 6, 3},
    {"PEAK", 4, 3},     {"QUARRY", 6, 7},   {"SHRTAIR", 7, 9},  {"SHTARTC", 7, 1},   {"SHTBAJA", 7, 8},
    {"SHTSWAM", 7, 10}, {"SKULL", 5, 12},   {"THAI", 4, 6},     {"THEHILL", 7, 10},  {"THERIVER", 7, 10},
    {"RIVER", 5, 10},   {"TIBET", 5, 6},    {"FWRBAJA", 7, 5},  {"VULTURE", 7, 8},   {"WASH", 4, 10},
    {"YUKON", 5, 1},    {"ZONA", 4, 7},
};

}  // namespace

// Constructed before main runs, so the constructor's calls happen during static initialization.
CSound gSound;

void setRaceSoundHooks(const SRaceSoundHooks& hooks) { gRaceSoundHooks = hooks; }
const SRaceSoundHooks& raceSoundHooks() { return gRaceSoundHooks; }

// Compares only the beginning of the level name. A length of 0 or less means the whole word, and a
// null level or word never matches.
bool isLevelOfLocation(const char* level, const char* word, int length) {
  if (!level || !word) return false;
  const size_t n = length > 0 ? size_t(length) : std::strlen(word);
  return strncasecmp(level, word, n) == 0;
}

// Returns the table's own spelling of the word, not the level's, and null when no row matches or
// the level is null.
const char* levelLocationWord(const char* level) {
  for (const SMusicLocation& row : kMusicLocations)
    if (isLevelOfLocation(level, row.word, row.length)) return row.word;
  return nullptr;
}

// The caller supplies the fallback, so this lookup itself stays free of randomness: "Aspen1" gives
// 3 whatever randomTrack is.
int raceMusicTrackForLevel(const char* level, int randomTrack) {
  for (const SMusicLocation& row : kMusicLocations)
    if (isLevelOfLocation(level, row.word, row.length)) return row.track;
  return randomTrack;
}

CSound::CSound() {
  copyText(raceMusicFile, sizeof raceMusicFile, "dunecrest1.wav");
  copyText(menuMusicFile, sizeof menuMusicFile, "ui-09.wav");
  clearContinuousSounds();
  clearIntermittentSounds();
  clearTriggeredSounds();
  setNumberOfSfxChannels(kGameSfxChannels);
  resetSoundDefaults();
}

void CSound::openDevice() {
  openSoundDevice();
  // The output mode is set only once the device is open, and only when hardware mixing is both
  // present at level 1 or above and enabled.
  if (getHwSoundMixingLevel() >= 1 && isHwSoundMixingEnabled() >= 1) setSoundOutputMode(16, getSoundChannels(), 44100);
  // The cap only lowers the volume; a quieter setting is kept. CSound::start applies it again,
  // since the volume may have changed in between.
  if (getSfxChannelVol(kEffectsChannel) > kEffectsVolumeCap) setSfxChannelVol(kEffectsChannel, kEffectsVolumeCap);
}

void CSound::shutdown() { shutdownSound(); }

void CSound::loadSettings(const char* fileName, const char* section) {
  CIniFile ini(fileName, section);
  loadSettings(ini);
}

void CSound::saveSettings(const char* fileName, const char* section) {
  CIniFile ini(fileName, section);
  saveSettings(ini);
}

void CSound::loadSettings(CIniFile& ini) { readSoundSettings(ini); }
void CSound::saveSettings(CIniFile& ini) { writeSoundSettings(ini); }


namespace {

struct SContinuousOverride {
  const char* name;
  float volume, distance;
};
// Matched on the whole name, ignoring case. A match replaces the caller's volume and distance but
// keeps its frequency: "DOGS.WAV" gets volume 1.25 and distance 50 whatever was passed.
constexpr SContinuousOverride kContinuousOverrides[] = {
    {"fmrrsgnl.wav", 4.0f, 15.0f},    {"fmbipln.wav", 4.0f, 120.0f},      {"fmtrain1.wav", 1.5f, 50.0f},
    {"fmtrainextmov.wav", 1.5f, 50.0f}, {"abb52.wav", 1.0f, 120.0f},     {"abcopter.wav", 5.0f, 50.0f},
    {"abtatr_idle.wav", 1.0f, 35.0f}, {"abtatr_moving.wav", 1.0f, 35.0f}, {"abf22_02.wav", 4.0f, 200.0f},
    {"helicopter1.wav", 10.0f, 75.0f}, {"helicopter2.wav", 10.0f, 75.0f}, {"fly-by2.wav", 0.125f, 50.0f},
    {"dogs.wav", 1.25f, 50.0f},       {"church-bells.wav", 2.0f, 200.0f}, {"chursh-bell2.wav", 2.0f, 200.0f},
};
// Samples that never loop on an object.
constexpr const char* kRefusedContinuous[] = {"flagflap.wav", "subping.01.wav", "subping.02.wav", "thlgthum.wav",
                                              "horn1.wav"};

// The listed names must match in full, but "rattle-snake" is compared by its 12 characters only,
// so "rattle-snake2.wav" is refused as well.
bool isRefusedContinuous(const char* name) {
  for (const char* refused : kRefusedContinuous)
    if (strcasecmp(name, refused) == 0) return true;
  return strncasecmp(name, "rattle-snake", 12) == 0;
}

// Copies three coordinates; a null source gives the point 0, 0, 0.
void copyPoint(float* to, const float* from) {
  for (int i = 0; i < 3; ++i) to[i] = from ? from[i] : 0.0f;
}

constexpr float kFrameUnitsPerSecond = 65536.0f;

// The intervals of a repeating sound in 1/65536 s and its first countdown.
void setIntervals(C3DSoundEffect& sound, float minSeconds, float maxSeconds) {
  // Negative times become 0, and a maximum below the minimum counts as equal to it. For 2 and 5
  // seconds minInterval is 131072 and intervalRange 196608; for 5 and 2 the range is 0. Times must
  // stay below 32768 seconds to fit in int32_t.
  if (minSeconds < 0.0f) minSeconds = 0.0f;
  if (maxSeconds < 0.0f) maxSeconds = 0.0f;
  const float longest = maxSeconds > minSeconds ? maxSeconds : minSeconds;
  sound.minInterval = int32_t(minSeconds * kFrameUnitsPerSecond);
  sound.intervalRange = int32_t((longest - minSeconds) * kFrameUnitsPerSecond);
  // Comes last because the sound is handed over with both interval fields already set.
  sound.countdown = nextWorldSoundInterval(sound);
}

}  // namespace

// Adds a looping sound that follows its sources. The pointers are stored, so the position and
// velocity they refer to must outlive the entry. A full list ignores the call without an error.
void CSound::addContinuousSound(const char* name, const float* positionSource, const float* velocitySource,
                                float volume, float frequency, float distance, int positional) {
  if (continuousCount >= kMaxContinuousSounds) return;
  C3DSoundEffect& sound = continuous[continuousCount];
  sound.reset();
  // A name longer than its 31-character field is refused, never cut into another name.
  if (!sound.setName(name)) return;
  for (const SContinuousOverride& o : kContinuousOverrides) {
    if (strcasecmp(name, o.name) != 0) continue;
    volume = o.volume;
    distance = o.distance;
    break;
  }
  // The name has already been stored by now, so the entry is reset. The count has not grown, and
  // the next add reuses the same entry.
  if (isRefusedContinuous(name)) {
    sound.reset();
    return;
  }
  sound.positionSource = positionSource;
  sound.velocitySource = velocitySource;
  sound.volume = volume;
  sound.frequency = frequency;
  sound.distance = distance;
  sound.mode = positional ? C3DSoundEffect::kPositionalLoop : C3DSoundEffect::kAmbientLoop;
  if (!positionSource) FATAL_ERROR_IN(kTruckSfxModule, "Sound error: Continuous sounds must have a valid position!");
  copyPoint(sound.position, positionSource);
  // Without a source, the velocity is read from the entry itself. Such an entry points into its
  // own storage, so copying it elsewhere would leave the pointer aimed at the old place.
  if (!velocitySource) sound.velocitySource = sound.velocity;
  // Counted only once the entry is complete, so every early return above leaves the list as long
  // as it was.
  ++continuousCount;
}

// Adds a looping sound at a fixed point, copying the position so that the caller's array need not
// last. The override and refusal tables are not consulted here.
void CSound::addContinuousSoundAt(const char* name, const float* position, float volume, float frequency,
                                  float distance, int positional) {
  if (continuousCount >= kMaxContinuousSounds) return;
  C3DSoundEffect& sound = continuous[continuousCount];
  sound.reset();
  if (!sound.setName(name)) return;
  copyPoint(sound.position, position);
  sound.positionSource = sound.position;
  sound.velocitySource = sound.velocity;
  sound.volume = volume;
  sound.frequency = frequency;
  sound.distance = distance;
  sound.mode = positional ? C3DSoundEffect::kPositionalLoop : C3DSoundEffect::kAmbientLoop;
  ++continuousCount;
}

void CSound::clearContinuousSounds() {
  continuousCount = 0;
  for (C3DSoundEffect& sound : continuous) sound.reset();
}

// Adds a repeating sound at a fixed point, with the distance stored as given. The times are in
// seconds and setIntervals turns them into countdown units.
void CSound::addIntermittentSoundAt(const char* name, const float* position, float minSeconds, float maxSeconds,
                                    float volume, float frequency, float distance, int positional) {
  if (intermittentCount >= kMaxIntermittentSounds) return;
  C3DSoundEffect& sound = intermittent[intermittentCount];
  sound.reset();
  if (!sound.setName(name)) return;
  copyPoint(sound.position, position);
  sound.volume = volume;
  sound.frequency = frequency;
  sound.distance = distance;
  sound.mode = positional ? C3DSoundEffect::kPositionalOnce : C3DSoundEffect::kAmbientOnce;
  setIntervals(sound, minSeconds, maxSeconds);
  ++intermittentCount;
}

void CSound::addIntermittentSound(const char* name, const float* positionSource, const float* velocitySource,
                                  float minSeconds, float maxSeconds, float volume, float frequency, float distance,
                                  int positional) {
  if (intermittentCount >= kMaxIntermittentSounds) return;
  if (!positionSource) FATAL_ERROR_IN(kTruckSfxModule, "Sound error: Intermitent sounds must have a valid position!");
  C3DSoundEffect& sound = intermittent[intermittentCount];
  sound.reset();
  if (!sound.setName(name)) return;
  sound.positionSource = positionSource;
  sound.velocitySource = velocitySource;
  copyPoint(sound.position, positionSource);
  sound.volume = volume;
  sound.frequency = frequency;
  // Sounds that follow a source get four times the passed distance, so 50 is stored as 200, unlike
  // in addIntermittentSoundAt.
  sound.distance = distance * 4.0f;
  sound.mode = positional ? C3DSoundEffect::kPositionalOnce : C3DSoundEffect::kAmbientOnce;
  setIntervals(sound, minSeconds, maxSeconds);
  ++intermittentCount;
}

void CSound::clearIntermittentSounds() {
  intermittentCount = 0;
  for (C3DSoundEffect& sound : intermittent) sound.reset();
}

// Returns the first entry whose sound no longer plays, already reset. When all are busy, entry 0
// gives way, so a caller always gets a slot.
C3DSoundEffect* CSound::getTriggeredSlot() {
  for (C3DSoundEffect& sound : triggered) {
    if (isSfxPlaying(sound.handle)) continue;
    sound.reset();
    return &sound;
  }
  // The kill must come before the reset, while the entry still holds the handle to stop.
  killSfx(triggered[0].handle);
  triggered[0].reset();
  return &triggered[0];
}

void CSound::playTriggeredSoundAt(const char* name, const float* position, float volume, float frequency,
                                  float distance) {
  C3DSoundEffect* sound = getTriggeredSlot();
  // The slot is already taken at this point, so even a refused name may have cut off the sound in
  // entry 0.
  if (!sound->setName(name)) return;
  copyPoint(sound->position, position);
  sound->mode = C3DSoundEffect::kTriggered;
  sound->volume = volume;
  sound->frequency = frequency;
  sound->distance = distance;
  // Started after all fields are filled in, since start takes no arguments and has only the entry
  // to go by.
  sound->start();
}

void CSound::playTriggeredSound(const char* name, const float* positionSource, const float* velocitySource,
                                float volume, float frequency, float distance) {
  if (!positionSource) FATAL_ERROR_IN(kTruckSfxModule, "Sound error: Triggered sounds must have a valid position!");
  C3DSoundEffect* sound = getTriggeredSlot();
  if (!sound->setName(name)) return;
  sound->positionSource = positionSource;
  sound->velocitySource = velocitySource;
  copyPoint(sound->position, positionSource);
  sound->mode = C3DSoundEffect::kTriggered;
  sound->volume = volume;
  sound->frequency = frequency;
  sound->distance = distance;
  sound->start();
}

void CSound::clearTriggeredSounds() {
  triggeredCount = 0;
  for (C3DSoundEffect& sound : triggered) sound.reset();
}

// ---------------------------------------------------------------- race sounds

void CSound::start() {
  debugPrint("CSound::start {\n");
  // Stopping first clears what an earlier start left behind. It also sets started to 0, so each
  // early return below leaves update idle.
  stop();
  if (getSfxChannelVol(kEffectsChannel) > kEffectsVolumeCap) setSfxChannelVol(kEffectsChannel, kEffectsVolumeCap);
  if (!raceIsRunning() || !isSfxChannelEnabled(kEffectsChannel)) return;
  startSound();
  if (!isSoundActive()) return;
  // Preloading runs before the lock is taken; only the startRace hook runs under it.
  if (gRaceSoundHooks.preload) gRaceSoundHooks.preload();
  lockSound();
  if (gRaceSoundHooks.startRace) gRaceSoundHooks.startRace();
  unlockSound();
  started = 1;
  debugPrint("} CSound::start\n");
}

void CSound::stop() {
  // This ends every looping sound, music included. The music state is kept, so updateRaceMusic or
  // resumeMenuBGM can start the loop again.
  killAllSfx();
  if (gRaceSoundHooks.stopRace) gRaceSoundHooks.stopRace();
  started = 0;
}

void CSound::update() {
  // A missing vehicleHeard hook blocks the whole update, including the upkeep of the race music.
  if (!isSoundActive() || !started || !isSfxChannelEnabled(kEffectsChannel) ||
      !(getSfxChannelVol(kEffectsChannel) > 0.0f) || !raceIsRunning() || !gRaceSoundHooks.vehicleHeard ||
      !gRaceSoundHooks.vehicleHeard())
    return;
  lockSound();
  if (gRaceSoundHooks.updateRace) gRaceSoundHooks.updateRace();
  updateRaceMusic();
  unlockSound();
  // Called after the lock is released, unlike updateRace.
  if (gRaceSoundHooks.endFrame) gRaceSoundHooks.endFrame();
}

// ---------------------------------------------------------------- race music

int CSound::raceMusicTrackFor() {
  // The number is drawn even if the table lists the level, so the random sequence moves on by one
  // draw in either case.
  const int r = randomNumber() % kUnlistedMusicTrackCount + kUnlistedMusicFirstTrack;
  return raceMusicTrackForLevel(loadedLevelName(), r);
}

void CSound::startRaceMusic() {
  if (!musicChannelAudible() || !raceIsRunning() || !isSfxChannelEnabled(kMusicChannel)) return;
  // A level no row lists draws a track from 2 to 13.
  const int track = raceMusicTrackFor();
  // The order matters: stopRaceMusic reads cdMode to choose between closing the CD player and
  // unloading the file, so cdMode is cleared only afterwards. It may also set raceMusicTrack to 0,
  // so the new track is stored later.
  stopRaceMusic();
  playRaceMusicTrack(track);
  cdMode = 0;
  raceMusicTrack = track;
}

// Does nothing while the current race music still plays, even for another track. Otherwise track
// 10 becomes "track10.wav", a name that updateRaceMusic uses again for restarts.
void CSound::playRaceMusicTrack(int track) {
  if (raceMusicHandle && isSfxPlaying(raceMusicHandle)) return;
  raceMusicTrack = track;
  formatText(raceMusicFile, sizeof raceMusicFile, "track%d.wav", track);
  raceMusicHandle = startMusicLoop(raceMusicFile, kRaceMusicVolume);
}

void CSound::stopRaceMusic() {
  if (cdMode) {
    gCdPlayer->close();
    return;
  }
  unloadSample(raceMusicFile, 1);
  raceMusicTrack = 0;
}

void CSound::pauseRaceMusic() {
  if (cdMode) gCdPlayer->pause();
  else killSfx(raceMusicHandle);
}

void CSound::resumeRaceMusic() {
  // Track 0 means that no race music is chosen, so there is nothing to resume.
  if (!musicChannelAudible() || raceMusicTrack == 0) return;
  if (cdMode) {
    if (gCdPlayer->isPaused) gCdPlayer->play(0, 0.0f);
  } else if (!isSfxPlaying(raceMusicHandle)) {
    playRaceMusicTrack(raceMusicTrack);
  }
}

void CSound::updateRaceMusic() {
  if (!musicChannelAudible() || !raceIsRunning() || !isSfxChannelEnabled(kMusicChannel) || raceMusicTrack == 0) return;
  if (cdMode) {
    if (gCdPlayer->isPlaying) {
      gCdPlayer->setVolume(getSfxChannelVol(kMusicChannel));
      // A pending notification from the CD player makes it play again, which keeps CD music going
      // as the loop flag does for files.
      if (gCdPlayer->checkNotify()) gCdPlayer->play(0, 0.0f);
    }
  } else if (!isSfxPlaying(raceMusicHandle)) {
    raceMusicHandle = startMusicLoop(raceMusicFile, 0.0f);
  }
}

// ---------------------------------------------------------------- menu music

void CSound::resumeMenuBGM() {
  // Restarts the loop only if the menu music was left on, so music ended by stopMenuBGM stays off.
  if (menuMusicOn && !isSfxPlaying(menuMusicHandle)) menuMusicHandle = startMusicLoop(menuMusicFile, 0.0f);
}

void CSound::changeMenuBGM(const char* file) {
  if (!file) return;
  // The stop must come before the copy: stopMenuBGM unloads whatever menuMusicFile names, which
  // would otherwise be the new file.
  stopMenuBGM();
  copyText(menuMusicFile, sizeof menuMusicFile, file);
  startMenuBGM();
}

void startMenuBGM() {
  debugPrint("startMenuBGM{ \n");
  startSound();
  if (gSound.menuMusicHandle && isSfxPlaying(gSound.menuMusicHandle)) stopMenuBGM();
  loadSample(gSound.menuMusicFile);
  gSound.menuMusicHandle = startMusicLoop(gSound.menuMusicFile, 0.0f);
  // Set after the possible stopMenuBGM above, which clears this flag.
  gSound.menuMusicOn = 1;
  debugPrint("} startMenuBGM\n");
}

// Keeps the file name, so a later startMenuBGM plays the same music again.
void stopMenuBGM() {
  debugPrint("stopMenuBGM {\n");
  unloadSample(gSound.menuMusicFile, 1);
  gSound.menuMusicOn = 0;
  debugPrint("} stopMenuBGM\n");
}
