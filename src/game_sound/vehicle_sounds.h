// A vehicle's sounds: a four-bank engine whose volumes and pitches follow
// the revolution fraction and the throttle, the gear-change thunk and the
// horn; for the vehicle the player hears also tyre skid and wheel spin,
// suspension knocks, the rolling noise of the ground, the chassis scrape,
// the lap chime and the splash and wading of water. Every vehicle keeps its
// engine and horn; a vehicle nobody hears (not the target of view 1, nor of
// view 2 in split screen) plays only its engine's second bank. All on
// effects channel 0.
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
  // Heard vehicles: tyre skid and wheel spin, suspension knocks, the
  // rolling noise of bridges, grass and snow with the chassis scrape, the
  // lap chime, and the splash and wading of water.
  void updateSkid();
  void updateSpin();
  void updateSuspension();
  void updateSurfaces();
  void updateLapChime();
  void updateWater();
  // Not heard: the loops of the heard-only sounds stop.
  void killHeardSounds();
  bool isHeard() const;

  // Sounds the game does not use: the wind above 40 mph, the gear whine,
  // the rolling noise of one surface type over all four tyres (1 when a
  // tyre rolls on it), and random rumbles and rock hits on rocky ground.
  void updateWind();
  void updateGearWhine();
  int updateSurfaceType(SfxHandle& handle, int surfaceType, const char* sample);
  void updateRockGround();
  // Starts a sample following the record's position and velocity (or the
  // sources given), with the volume and frequency when not zero; 0 without
  // a vehicle.
  SfxHandle startSound(const char* sample);
  SfxHandle startSoundEx(const char* sample, float volume, float frequency, const float* positionSource,
                         const float* velocitySource);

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
  int32_t lastSurfaceType = -1;  // the type updateSurfaceType last started
  SfxHandle bridgeHandle = 0, grassHandle = 0, snowHandle = 0;  // rolling loops of groups 0, 1, 2
  float bridgeVol = 0.0f, grassVol = 0.0f, snowVol = 0.0f;
  SfxHandle chassisHandle = 0;
  float chassisVol = 0.0f;
  SfxHandle suspensionHandle = 0;
  SfxHandle windHandle = 0;
  float windPitch = 0.6f, windVol = 0.0f;
  SfxHandle whineHandle = 0;
  float whineFreq = 0.0f, whineTarget = 0.0f, whinePrevFreq = 0.0f;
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

// A point, a tyre's bottom, is below the water level (never in snow
// weather); a vehicle is in water when one of its tyres is.
bool isPointUnderWater(const float* point);
bool isTyreUnderWater(const CVehicle* vehicle, int wheel);
bool isVehicleInWater(const CVehicle* vehicle);

// The rolling-noise group of a surface type (0 bridge, 1 grass, 2 snow), -1 for none.
int rollingSurfaceGroup(int surfaceType);
// The surface type under a tyre touching the ground (within 0.3 ft), or -1
// when it does not touch: grass (600) wherever the vegetation level is
// above 1, and grass without vegetation counts as type 0.
int tyreContactSurface(const CVehicle* vehicle, int wheel);

// The heard test: the target of view 1, or of view 2 in split screen.
bool isListenedVehicle(const CVehicle* vehicle);
