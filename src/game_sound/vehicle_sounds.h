// A vehicle's sounds: a four-bank engine whose volumes and pitches follow
// the revolution fraction and the throttle, the gear-change thunk and the
// horn. Every vehicle keeps its engine and horn; a vehicle nobody hears
// (not the target of view 1, nor of view 2 in split screen) plays only its
// engine's second bank. All on effects channel 0.
#pragma once

#include <cstdint>

#include "sound/sfx.h"

class CVehicle;

constexpr int kEngineBanks = 4;
constexpr int kEngineBands = 3;
constexpr int kEngineSampleSize = 32;
constexpr int kSelectedEnginePreset = 7;  // the one preset the game selects
constexpr int32_t kGearSoundDelay = 30000;  // 1/65536 s after a gear change

// Moves `current` toward `target` by at most `up` (upward) or `down`
// (downward) per thirtieth of a second of the frame time; the result is
// also the new current value.
float slewValue(float target, float& current, float up, float down);

// The engine banks of one vehicle.
struct SEngineSfx {
  enum : int32_t { kHeard = 1, kUpshifting = 2, kDownshifting = 4, kIntakeUnderWater = 16 };

  SfxHandle bankHandle[kEngineBanks];
  char bankSample[kEngineBanks][kEngineSampleSize];
  float bankVol[kEngineBanks];
  float bankPitch[kEngineBanks];  // 0 until first computed
  float bandLimit[kEngineBands];  // upper revolution fractions of bands 0..2
  float bandVol[kEngineBanks][kEngineBands];
  float loadVolGain[kEngineBanks];
  float refDist[kEngineBanks];
  float pitchSlope[kEngineBanks];
  float pitchBase[kEngineBanks];
  float pitchMin[kEngineBanks];
  float pitchMax[kEngineBanks];
  float loadPitchGain[kEngineBanks];
  char revsSample[kEngineSampleSize];
  SfxHandle shutOffHandle;
  int32_t flags;

  // Clears handles, names, volumes and pitches; pitch maxima 1.0, reference distances 35.
  void reset();
  // Fills the banks of a preset (0..9; above 9 only clears the handles,
  // volumes and pitches) and loads its bank samples.
  void setPreset(int preset);
  void setFlags(int32_t newFlags) { flags = newFlags; }
  void updateVolumes(float rev, float load);
  void updatePitches(float rev, float load);
  // Starts, updates or kills the bank loops (following the position and
  // velocity given) and the drowned-engine sound.
  void updateSounds(const float* position, const float* velocity);
  void killSounds();
};

class CVehicleSfx {
 public:
  CVehicleSfx();

  // Begins the vehicle's sounds from zero (a record without a vehicle is fatal).
  void start();
  // The frame's sounds of the vehicle.
  void update();
  // The gear, lap counter and water state of this frame, for the next.
  void storePrevious();

  void sync();
  void updateEngine();
  void updateGears();
  void updateHorn();
  // Heard vehicles: tyre skid and wheel spin, the lap chime, and the
  // splash and wading of water.
  void updateSkid();
  void updateSpin();
  void updateLapChime();
  void updateWater();
  // Not heard: the loops of the heard-only sounds stop.
  void killHeardSounds();
  bool isHeard() const;

  CVehicle* vehicle = nullptr;
  float position[3] = {};
  float velocity[3] = {};     // world velocity, feet per second
  float groundPoint[3] = {};  // the position 2.5 ft lower
  float soundPosition[3] = {};
  float speedMph = 0.0f;
  float revFraction = 0.0f;
  SEngineSfx engine = {};
  SfxHandle hornHandle = 0;
  SfxHandle lapChimeHandle = 0;
  SfxHandle skidHandle = 0;
  float skidVol = 0.0f;
  SfxHandle spinHandle = 0;
  float spinVol = 0.0f;
  // Each tyre's skid noise this frame and the last (wheel order of the vehicle).
  int32_t tyreNoise[4] = {};
  int32_t tyreLastNoise[4] = {};
  SfxHandle wadeHandle = 0;
  SfxHandle splashHandle = 0;
  SfxHandle gearHandle = 0;
  int32_t upshiftTimer = 0;
  int32_t downshiftTimer = 0;
  int32_t inWater = 0;
  float rpm = 0.0f;
  float load = 0.0f;
  int32_t prevGear = 0;
  int32_t prevLapCount = 0;
  int32_t prevInWater = 0;
};

// A tyre's bottom is below the water level (never in snow weather); a
// vehicle is in water when one of its tyres is.
bool isTyreUnderWater(const CVehicle* vehicle, int wheel);
bool isVehicleInWater(const CVehicle* vehicle);

// The heard test: the target of view 1, or of view 2 in split screen.
bool isListenedVehicle(const CVehicle* vehicle);
