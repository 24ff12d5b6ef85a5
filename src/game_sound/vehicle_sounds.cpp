/*
 * Turns one vehicle's simulation state into its sounds. Each frame CVehicleSfx::update copies
 * position and velocity into the record, and sounds that follow the vehicle are given pointers to
 * those arrays. Engine and horn run for any vehicle; tyre, surface, suspension, lap and water
 * sounds only for one a view listens to. The engine mixes four looping banks whose volume and
 * pitch slide towards targets set by revolutions and load. Changes of gear, laps and water are
 * found against values storePrevious saved after the last frame.
 */
#include "game_sound/vehicle_sounds.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "game_sound/race_sounds.h"
#include "sim/simulation.h"
#include "sim/truck_setup.h"
#include "sim/vehicle.h"
#include "sound/samples.h"
#include "sound/sound.h"
#include "world/box_properties.h"
#include "world/ground.h"
#include "world/race_state.h"
#include "world/water.h"
#include "world/weather.h"

namespace {

constexpr float kFrameUnits = 65536.0f;
// Revolutions at which the rev fraction is 0; the redline is 1.
constexpr float kIdleRpm = 800.0f;
constexpr float kMphPerFootPerSecond = 15.0f / 22.0f;
// How far below the vehicle's position, in feet, the skid, spin, scrape and wading sounds are
// placed.
constexpr float kGroundDrop = 2.5f;

float clampValue(float value, float low, float high) { return value < low ? low : value > high ? high : value; }

// One looping sample of the engine mix. bandVol is its volume in each revolution band, to which
// loadVolGain adds with the throttle; pitch is a line over the rev fraction, raised by load and
// held between pitchMin and pitchMax.
struct SEnginePresetBank {
  const char* sample;
  float bandVol[kEngineBands];
  float loadVolGain, refDist, pitchSlope, pitchBase, pitchMin, pitchMax, loadPitchGain;
};
// Preset 7, the one the game selects.
constexpr SEnginePresetBank kPreset7[kEngineBanks] = {
    {"vortec_idle_loop02.wav", {2.5f, 0.0f, 0.0f}, 0.0f, 100.0f, 0.0f, 0.5f, 0.3f, 1.1f, 0.0f},
    {"eng_stock3.wav", {0.7f, 0.8f, 0.9f}, 0.4f, 100.0f, 0.95f, 0.3f, 0.3f, 6.0f, 0.2f},
    {"eng_sports4.wav", {0.01f, 0.01f, 0.01f}, 0.0f, 60.0f, 0.95f, 0.3f, 0.3f, 6.0f, 0.2f},
    {"eng_high2.wav", {0.0f, 0.0f, 0.3f}, 0.0f, 40.0f, 0.1f, 0.7f, 0.3f, 6.0f, 0.1f},
};
// Upper ends of the bands as rev fractions: 0.05 falls in band 0, 0.5 in band 1 and 0.9 in band 2.
constexpr float kPresetBandLimits[kEngineBands] = {0.1f, 0.85f, 1.0f};

// The bank samples of the other presets (0..9); their numbers take preset 7's.
const char* const kPresetSamples[10][kEngineBanks] = {
    {"jeep1-idle-1.wav", "jeep1-3000rpm-1.wav", "jeep1-3500rpm-1.wav", "jeep1-3500rpm-1.wav"},
    {"vortec_idle_loop02.wav", "eng_stock3.wav", "eng_stock3.wav", "eng_stock3.wav"},
    {"vortec_idle_loop02.wav", "eng_stock3.wav", "eng_sports.wav", "eng_sports.wav"},
    {"vortec_idle_loop02.wav", "eng_sports3.wav", "eng_high2.wav", "eng_high2.wav"},
    {"vortec_idle_loop02.wav", "eng_stock3.wav", "eng_sports2.wav", "eng_sports2.wav"},
    {"vortec_idle_loop02.wav", "eng_stock3.wav", "eng_sports4.wav", "eng_high2.wav"},
    {"vortec_idle_loop02.wav", "eng_stock3.wav", "eng_sports4.wav", "eng_high2.wav"},
    {"vortec_idle_loop02.wav", "eng_stock3.wav", "eng_sports4.wav", "eng_high2.wav"},
    {"vortec_idle_loop02.wav", "ferrari.wav", "eng_sports4.wav", "eng_high2.wav"},
    {"1000 rpm.wav", "4000 rpm.wav", "4000 rpm.wav", "eng_high2.wav"},
};

// Starts a sound following a position and velocity.
SfxHandle startFollowing(const char* sample, const float* position, const float* velocity, float volume) {
  // The push and pop keep these settings from reaching the next sound someone starts.
  pushSfxOptions();
  setNextSfxPosPtrFloat(position);
  setNextSfxVelPtrFloat(velocity);
  setNextSfxVol(volume);
  const SfxHandle handle = startSfx(sample);
  popSfxOptions();
  return handle;
}

}  // namespace

float slewValue(float target, float& current, float up, float down) {
  const float step = float(gFrameTime) / kFrameUnits * 30.0f;
  if (target - current < -(down * step)) target = current - down * step;
  else if (target - current > up * step) target = current + up * step;
  current = target;
  return current;
}

// ---------------------------------------------------------------- engine

void SEngineSfx::reset() {
  *this = SEngineSfx{};
  for (int i = 0; i < kEngineBanks; ++i) {
    pitchMax[i] = 1.0f;
    refDist[i] = 35.0f;
  }
}

// Samples come from the row of the requested preset, the numbers from preset 7 whatever the
// request. A preset outside 0 to 9 clears the handles, volumes and pitches and loads nothing.
void SEngineSfx::setPreset(int preset) {
  for (int i = 0; i < kEngineBanks; ++i) {
    bankHandle[i] = 0;
    bankVol[i] = 0.0f;
    // A pitch of 0 tells updatePitches that the bank is new.
    bankPitch[i] = 0.0f;
  }
  if (preset < 0 || preset > 9) return;
  for (int i = 0; i < kEngineBands; ++i) bandLimit[i] = kPresetBandLimits[i];
  for (int i = 0; i < kEngineBanks; ++i) {
    const SEnginePresetBank& bank = kPreset7[i];
    copyText(bankSample[i], sizeof bankSample[i], kPresetSamples[preset][i]);
    for (int band = 0; band < kEngineBands; ++band) bandVol[i][band] = bank.bandVol[band];
    loadVolGain[i] = bank.loadVolGain;
    refDist[i] = bank.refDist;
    pitchSlope[i] = bank.pitchSlope;
    pitchBase[i] = bank.pitchBase;
    pitchMin[i] = bank.pitchMin;
    pitchMax[i] = bank.pitchMax;
    loadPitchGain[i] = bank.loadPitchGain;
  }
  copyText(revsSample, sizeof revsSample, "jeep1-rev-1.wav");
  for (int i = 0; i < kEngineBanks; ++i) loadSample(bankSample[i]);
}

// Sets each bank's volume from its band and the load. Bank 1 at rev 0.5 and full load aims for
// (1.0 * 0.4 + 0.8) * 0.3 = 0.36.
void SEngineSfx::updateVolumes(float rev, float load) {
  int band = rev < bandLimit[0] ? 0 : rev < bandLimit[1] ? 1 : rev < bandLimit[2] ? 2 : 0;
  // The engine note drops off during an upshift and swells during a downshift, whatever the
  // throttle does. If both flags are set, the downshift wins.
  if (flags & kUpshifting) load *= 0.25f;
  if (flags & kDownshifting) load = 1.0f;
  float previous = 0.0f;
  for (int j = 0; j < kEngineBanks; ++j) {
    float target;
    // A bank silent in the two lower bands, such as bank 3 of preset 7, speaks with its own volume
    // only above 0.9 load. Otherwise it copies the level the bank before it has just reached, so
    // the order of the banks matters.
    if (bandVol[j][0] != 0.0f || bandVol[j][1] != 0.0f || bandLimit[1] == 1.0f)
      target = (load * loadVolGain[j] + bandVol[j][band]) * 0.3f;
    else if (load > 0.9f)
      target = 0.3f * bandVol[j][band];
    else
      target = previous;
    // Rises at 0.2 and falls at 0.015 per thirtieth of a second: the engine answers the throttle
    // at once and dies away slowly.
    previous = slewValue(target, bankVol[j], 0.2f, 0.015f);
    // The floor of 0.01 keeps a quiet bank above zero, so updateSounds leaves its loop running
    // instead of stopping and restarting it.
    bankVol[j] = clampValue(bankVol[j], 0.01f, 1.0f);
  }
}

void SEngineSfx::updatePitches(float rev, float load) {
  if (flags & kUpshifting) load *= 0.25f;
  if (flags & kDownshifting) load = 1.0f;
  for (int i = 0; i < kEngineBanks; ++i) {
    // Bank 1 at rev 0.5 and full load gives (0.5 * 0.95 + 0.3) * 1.2 = 0.93. Revolutions and load
    // move the pitch together, and the limits apply last.
    float f = clampValue((rev * pitchSlope[i] + pitchBase[i]) * (1.0f + load * loadPitchGain[i]), pitchMin[i], pitchMax[i]);
    // A new bank takes its target at once; sliding there from 0 would be heard as a sweep.
    if (bankPitch[i] != 0.0f) slewValue(f, bankPitch[i], 0.025f, 0.025f);
    else bankPitch[i] = f;
  }
}

void SEngineSfx::updateSounds(const float* position, const float* velocity) {
  const bool heard = (flags & kHeard) != 0;
  // One draw for all banks started in this call, so they share a starting point in their loops
  // while different vehicles do not.
  const double startAt = double(randomNumber()) / 32767.0;
  for (int i = 0; i < kEngineBanks; ++i) {
    // A vehicle no view listens to keeps bank 1 alone, which saves three loops. The other handles
    // are cleared and their banks start afresh once the vehicle is heard.
    if (!heard && i != 1) {
      killSfx(bankHandle[i]);
      bankHandle[i] = 0;
    } else if (bankVol[i] <= 0.0f) {
      if (isSfxPlaying(bankHandle[i])) killSfx(bankHandle[i]);
    } else if (isSfxPlaying(bankHandle[i])) {
      setSfxVol(bankHandle[i], bankVol[i]);
      setSfxFreq(bankHandle[i], bankPitch[i]);
    } else {
      pushSfxOptions();
      setNextSfxVol(bankVol[i]);
      setNextSfxFreq(bankPitch[i]);
      setNextSfxFlag(kSfxLoop);
      setNextSfxPosPtrFloat(position);
      setNextSfxVelPtrFloat(velocity);
      setNextSfxDistances(refDist[i], 15.0f, refDist[i] * 60.0f);
      setNextSfxStartPos(startAt, 2);
      bankHandle[i] = startSfx(bankSample[i]);
      popSfxOptions();
    }
  }
  if (!heard) return;
  if (flags & kIntakeUnderWater) {
    // The handle serves as a latch: it stays set after the sample has ended, so the engine cuts
    // out audibly once per dip. Bringing the intake above water clears it for the next.
    if (!shutOffHandle) shutOffHandle = startFollowing("shut-off.wav", position, velocity, 0.7f);
  } else {
    killSfx(shutOffHandle);
    shutOffHandle = 0;
  }
}

void SEngineSfx::killSounds() {
  for (SfxHandle& handle : bankHandle) killSfx(handle);
  killSfx(shutOffHandle);
}

// ---------------------------------------------------------------- vehicle

bool isListenedVehicle(const CVehicle* vehicle) {
  // The null test comes first because a missing view also yields a null vehicle, which would
  // otherwise match.
  return vehicle && (vehicle == listenerViewVehicle(1) || (isSplitScreenSound() && vehicle == listenerViewVehicle(2)));
}

CVehicleSfx::CVehicleSfx() { engine.reset(); }

void CVehicleSfx::start() {
  if (!vehicle) FATAL_ERROR_IN(kTruckSfxModule, "CVehicleSfx::start - no vehicle pointer");
  // Kept aside because the reset on the next line wipes the pointer with everything else.
  CVehicle* const target = vehicle;
  *this = CVehicleSfx{};
  vehicle = target;
  // Takes the current gear and laps as the previous ones, so the first frame after a start does
  // not report a shift or a finished lap.
  storePrevious();
  // This is the name playObjectHitSound reads when the vehicle itself is struck.
  if (vehicle->props) copyText(vehicle->props->soundEffectWavName, sizeof vehicle->props->soundEffectWavName, "abmetal.wav");
  engine.setPreset(kSelectedEnginePreset);
}

void CVehicleSfx::storePrevious() {
  if (!vehicle) return;
  prevGear = vehicle->xm.gear;
  prevLapCount = vehicle->laps;
  prevInWater = inWater;
}

void CVehicleSfx::sync() {
  const CVector& at = vehicle->wPos;
  position[0] = soundPosition[0] = at.x;
  position[1] = soundPosition[1] = at.y;
  position[2] = soundPosition[2] = at.z;
  const CVector world = vehicle->simData ? vehicle->simData->wvel : CVector{};
  const CVector body = vehicle->simData ? vehicle->simData->bvel : CVector{};
  velocity[0] = world.x;
  velocity[1] = world.y;
  velocity[2] = world.z;
  // Speed comes from the body velocity's length, so it is not signed and includes sideways and
  // vertical motion: 88 feet per second is 60 mph.
  speedMph = body.length() * kMphPerFootPerSecond;
  groundPoint[0] = at.x;
  groundPoint[1] = at.y - kGroundDrop;
  groundPoint[2] = at.z;
}

void CVehicleSfx::update() {
  if (!vehicle) return;
  // Must run first: the routines below read speedMph, and the sounds already playing follow the
  // arrays it fills.
  sync();
  updateEngine();
  updateHorn();
  // A vehicle can drop out of hearing when a view changes its target, so the loops are killed on
  // this side instead of being left to run.
  if (isHeard()) {
    updateSkid();
    updateSpin();
    updateSuspension();
    updateSurfaces();
    updateLapChime();
    updateWater();
  } else {
    killHeardSounds();
  }
}

void CVehicleSfx::killHeardSounds() {
  // Lists the looping sounds. Short ones, such as the splash and the suspension knock, are left to
  // play out.
  for (SfxHandle handle : {skidHandle, spinHandle, bridgeHandle, grassHandle, snowHandle, chassisHandle, wadeHandle})
    killSfx(handle);
}

namespace {

constexpr int kLooseSurface = 100;

int surfaceTypeAt(const float* point) {
  // The surface type is the upper half of the packed value. Without a loaded ground the answer is
  // 0, which is not the loose surface.
  return gGround && gGround->tiles ? int(gGround->surfaceProperties({point[0], point[1], point[2]}) >> 16) : 0;
}

SfxHandle startGroundLoop(const char* sample, const float* at, const float* velocity, float volume) {
  pushSfxOptions();
  setNextSfxFlag(kSfxLoop);
  setNextSfxPosPtrFloat(at);
  setNextSfxVelPtrFloat(velocity);
  setNextSfxVol(volume);
  const SfxHandle handle = startSfx(sample);
  popSfxOptions();
  return handle;
}

}  // namespace

void CVehicleSfx::updateSkid() {
  // Each tyre record's noise flags are this routine's own.
  for (int i = 0; i < 4; ++i) {
    tireStruct& tyre = vehicle->wheel(i);
    // A tyre turns noisy above 0.999999 and quiet below 0.975; in between it keeps its flag, so a
    // skid near the limit does not flicker. At 25 mph or less, or off the ground, it is quiet.
    if (!tyre.on_gnd || speedMph <= 25.0f) tyre.noise = 0;
    else if (std::fabs(tyre.corneringCF) > 0.999999f) tyre.noise = 1;
    else if (std::fabs(tyre.corneringCF) < 0.975f) tyre.noise = 0;
  }
  if (speedMph > 10.0f) {
    // Wheels 2, 3 are the rear, 0, 1 the front.
    if (vehicle->raxle.brake_pct >= 1.0f && vehicle->wheel(2).on_gnd && vehicle->wheel(3).on_gnd) {
      vehicle->wheel(2).noise = vehicle->wheel(3).noise = 1;
      skidVol = 0.5f;
    }
    if (vehicle->faxle.brake_pct >= 1.0f && vehicle->wheel(0).on_gnd && vehicle->wheel(1).on_gnd) {
      vehicle->wheel(0).noise = vehicle->wheel(1).noise = 1;
      skidVol = 0.5f;
    }
  }
  float target = 1.0f, rate = 0.025f;
  bool rose = false, lastQuiet = true, wasNoisy = false, nowQuiet = true;
  for (int i = 0; i < 4; ++i) {
    const tireStruct& tyre = vehicle->wheel(i);
    rose = rose || (tyre.noise && !tyre.lastNoise);
    lastQuiet = lastQuiet && !tyre.lastNoise;
    wasNoisy = wasNoisy || tyre.lastNoise;
    nowQuiet = nowQuiet && !tyre.noise;
  }
  const bool loose = surfaceTypeAt(position) == kLooseSurface;
  // A skid starts only from silence: a tyre has become noisy and none was so in the last frame.
  // Further tyres joining in do not start a second loop.
  if (rose && lastQuiet && !isSfxPlaying(skidHandle)) {
    if (loose) {
      target = 0.6f;
      rate = 0.01f;
    }
    // Loudness grows with speed: at 50 mph the factor is 1 and skidVol passes unchanged.
    skidHandle = startGroundLoop(loose ? "skid-c1.wav" : "skid_01.wav", groundPoint, velocity, speedMph * 0.02f * skidVol);
  } else if (wasNoisy && nowQuiet) {
    fadeSfx(skidHandle, 0.0f, 0.25f, 1);
    // The next cornering skid thus begins almost unheard and swells. A braking skid begins at 0.5
    // instead, set above.
    skidVol = 0.01f;
  } else if (isSfxPlaying(skidHandle)) {
    if (loose) {
      target = 0.6f;
      rate = 0.01f;
    }
    // At 0.025 per thirtieth of a second, going from 0.01 to full volume takes about 1.3 seconds.
    slewValue(target, skidVol, rate, rate);
    setSfxVol(skidHandle, speedMph * 0.02f * skidVol);
  }
  // Copied last, as the tests above compare the two flags to find the frame on which a skid begins
  // or ends.
  for (int i = 0; i < 4; ++i) vehicle->wheel(i).lastNoise = vehicle->wheel(i).noise;
}

void CVehicleSfx::updateSpin() {
  const float bodyMph = (vehicle->simData ? vehicle->simData->bvel.length() : 0.0f) * kMphPerFootPerSecond;
  // Above 10 mph the slip needed is so high that ordinary acceleration stays silent: a ratio of
  // 0.5 counts as spinning at 5 mph but not at 20.
  const float threshold = bodyMph > 10.0f ? 100.0f : 0.01f;
  int spinning = 0;
  for (const tireStruct& tyre : vehicle->wheels())
    if (tyre.on_gnd && std::fabs(tyre.rotationrate) > 3.0f && tyre.slipRatio > threshold) ++spinning;
  const bool playing = isSfxPlaying(spinHandle) != 0;
  if (spinning && !playing) {
    // Equal to the starting volume passed below, so the slide to 1.0 begins without a jump and
    // takes about 0.6 seconds.
    spinVol = 0.1f;
    const bool loose = surfaceTypeAt(position) == kLooseSurface;
    spinHandle = startGroundLoop(loose ? "spindir2.wav" : "skid_01.wav", groundPoint, velocity, 0.1f);
  } else if (spinning) {
    slewValue(1.0f, spinVol, 0.05f, 0.05f);
    setSfxVol(spinHandle, spinVol);
  } else if (playing) {
    fadeSfx(spinHandle, 0.0f, 0.25f, 1);
  }
}

// In snow weather nothing counts as under water, here and in isTyreUnderWater.
bool isPointUnderWater(const float* point) { return gWeather.type != kWeatherSnow && getWaterLevel() > point[1]; }

bool isTyreUnderWater(const CVehicle* vehicle, int wheel) {
  if (gWeather.type == kWeatherSnow) return false;
  const tireStruct& tyre = vehicle->wheel(wheel);
  // Compares the water with the bottom of the tyre. With the vehicle at height 100, the wheel 2
  // below it and a radius of 1.5, the bottom is at 96.5 and water at 97 wets it.
  return getWaterLevel() > vehicle->wPos.y + tyre.ipos.y - tyre.radius;
}

bool isVehicleInWater(const CVehicle* vehicle) {
  // Front left, front right, rear left, rear right.
  for (int wheel : {1, 0, 3, 2})
    if (isTyreUnderWater(vehicle, wheel)) return true;
  return false;
}

void CVehicleSfx::updateSuspension() {
  // One knock at a time: jolts that arrive while it sounds are dropped.
  if (!(vehicle->jolt.length() > 1.0f) || isSfxPlaying(suspensionHandle)) return;
  // One of five steps from 0.8 to 1.2, which gives a volume between 1.1 and 1.5 so that repeated
  // knocks differ.
  const float r = float(randomNumber() % 5) * 0.1f + 0.8f;
  suspensionHandle = startFollowing("suspension_03_1.wav", groundPoint, velocity, 0.3f + r);
}

namespace {

constexpr int kGrassSurface = 600;
constexpr float kContactBand = 0.3f;  // feet between a tyre's bottom and the terrain

// The wheels in the order front left, front right, rear left, rear right.
constexpr int kWheelsLeftFirst[4] = {1, 0, 3, 2};

// The tyre's point (wheel centre) and its bottom's height.
CVector tyrePoint(const CVehicle* vehicle, int wheel) { return vehicle->wPos + vehicle->wheel(wheel).ipos; }
float tyreBottom(const CVehicle* vehicle, int wheel) {
  return vehicle->wPos.y + vehicle->wheel(wheel).ipos.y - vehicle->wheel(wheel).radius;
}
// The tyre's bottom lies strictly within `band` of the terrain under it.
bool tyreOnTerrain(const CVehicle* vehicle, int wheel, float band) {
  if (!gGround || !gGround->tiles) return false;
  const CVector point = tyrePoint(vehicle, wheel);
  const float ground = groundHeightAt(point.z, point.x);
  const float bottom = tyreBottom(vehicle, wheel);
  return bottom > ground - band && bottom < ground + band;
}
int tyreTerrainType(const CVehicle* vehicle, int wheel) { return int(vehicle->wheel(wheel).terrainType / 65536u); }

float bodySpeed(const CVehicle* vehicle) { return vehicle->simData ? vehicle->simData->bvel.length() : 0.0f; }

void setPositionOf(SfxHandle handle, const CVector& at) { setSfxPosition(handle, at.x, at.y, at.z); }

}  // namespace

// The result indexes the groups in updateSurfaces: 0 bridge, 1 grass, 2 snow. Surfaces with -1
// have no rolling sound.
int rollingSurfaceGroup(int surfaceType) {
  switch (surfaceType) {
    case 1100:
    case 1400:
      return 0;
    case kGrassSurface:
      return 1;
    case 700:
    case 800:
    case 900:
      return 2;
    default:
      return -1;
  }
}

int tyreContactSurface(const CVehicle* vehicle, int wheel) {
  // -1 means the tyre is in the air or there is no ground. Past this line gGround is known to be
  // loaded, which the next call relies on.
  if (!tyreOnTerrain(vehicle, wheel, kContactBand)) return -1;
  int type = tyreTerrainType(vehicle, wheel);
  // Vegetation decides, not the tile: plants above level 1 turn any surface into grass, and a
  // grass tile without them counts as type 0.
  if (gGround->vegetationLevel(tyrePoint(vehicle, wheel)) > 1) type = kGrassSurface;
  else if (type == kGrassSurface) type = 0;
  return type;
}

// Groups the two front tyres by surface and runs one loop per group, so both tyres on grass make
// one sound and a tyre on each of two surfaces makes two.
void CVehicleSfx::updateSurfaces() {
  struct SGroup {
    // The references lead back to the record's own fields, so a handle or volume changed through a
    // group lasts into the next frame.
    SfxHandle& handle;
    float& volume;
    const char* sample;
    int tyres;
    CVector sum;
  } groups[3] = {{bridgeHandle, bridgeVol, "bridge1b.wav", 0, {}},
                 {grassHandle, grassVol, "ground_grass.wav", 0, {}},
                 {snowHandle, snowVol, "ground_snow2.wav", 0, {}}};
  int frontType[2] = {-1, -1};
  for (int wheel = 0; wheel < 2; ++wheel) {
    frontType[wheel] = tyreContactSurface(vehicle, wheel);
    const int group = frontType[wheel] < 0 ? -1 : rollingSurfaceGroup(frontType[wheel]);
    if (group < 0) continue;
    ++groups[group].tyres;
    groups[group].sum += vehicle->wheel(wheel).work[0];  // the tyre's contact point
  }
  const float sp = clampValue(speedMph * 0.01f, 0.0f, 1.0f);
  const float body = bodySpeed(vehicle);
  for (int g = 0; g < 3; ++g) {
    SGroup& group = groups[g];
    // At 5 mph or less, or once its tyres leave the surface, a loop slides to silence but keeps
    // running, ready to rise again without a restart.
    if (group.tyres == 0 || !(sp > 0.05f)) {
      if (isSfxPlaying(group.handle)) setSfxVol(group.handle, slewValue(0.0f, group.volume, 0.05f, 0.05f));
      continue;
    }
    // The middle of the contact points, or the single point when one tyre touches.
    const CVector at = group.sum * (1.0f / float(group.tyres));
    if (!isSfxPlaying(group.handle)) {
      pushSfxOptions();
      setNextSfxFlag(kSfxLoop);
      // Given by value, since `at` is gone after this pass; the call below moves the sound each
      // frame instead.
      setNextSfxPos(at.x, at.y, at.z);
      setNextSfxVelPtrFloat(velocity);
      group.handle = startSfx(group.sample);
      popSfxOptions();
    }
    setPositionOf(group.handle, at);
    float target, pitch;
    if (g == 0) {
      const float v = body / 240.0f;
      // Writes into the vehicle itself, so this sound routine changes more than sound. At 120 feet
      // per second v is 0.5 and both values grow by 5000 per call.
      vehicle->bridgeRumble[0] += v * 10000.0f;
      vehicle->bridgeRumble[1] += v * 10000.0f;
      target = clampValue(v, 0.0f, 0.8f);
      pitch = clampValue(body / 90.0f, 0.3f, 1.0f);
    } else if (g == 1) {
      target = 0.3f + 0.25f * sp;
      pitch = 0.75f + 0.6f * sp;
    } else {
      target = 0.6f + 1.0f * sp;
      pitch = 0.45f + 0.7f * sp;
    }
    setSfxVol(group.handle, slewValue(target, group.volume, 0.05f, 0.05f));
    setSfxFreq(group.handle, pitch);
  }
  // The chassis scrapes on grass, mud and the like when both front tyres touch.
  auto scrapes = [](int type) { return type == kGrassSurface || type == 200 || type == 1200 || type == 500; };
  // Needs both front tyres down and more than 10 mph; one of the two on a scraping surface is
  // enough.
  if (frontType[0] >= 0 && frontType[1] >= 0 && sp > 0.1f && (scrapes(frontType[0]) || scrapes(frontType[1]))) {
    chassisVol = 0.25f + sp;
    const float pitch = 1.0f + 0.8f * sp;
    if (isSfxPlaying(chassisHandle)) {
      setSfxVol(chassisHandle, chassisVol);
      setSfxFreq(chassisHandle, pitch);
    } else {
      pushSfxOptions();
      // Set one level outside startGroundLoop, which pushes options of its own; the pitch takes
      // effect only if that inner level inherits it.
      setNextSfxFreq(pitch);
      chassisHandle = startGroundLoop("ground_chassis2.wav", groundPoint, velocity, chassisVol);
      popSfxOptions();
    }
  } else {
    setSfxVol(chassisHandle, slewValue(0.0f, chassisVol, 0.05f, 0.05f));
  }
}

void CVehicleSfx::updateLapChime() {
  // The chime sounds on the frame the lap count differs from the saved one, and relies on
  // storePrevious afterwards to keep it from repeating.
  if (vehicle->localPlayer < 0 || raceType == 1 || vehicle->laps == prevLapCount) return;
  killSfx(lapChimeHandle);
  pushSfxOptions();
  setNextSfxFlag(kSfxNonPositional);
  setNextSfxVol(10.0f);
  // The second local player's chime is higher, so the two can be told apart.
  setNextSfxFreq(vehicle->localPlayer == 2 ? 1.2f : 1.0f);
  lapChimeHandle = startSfx("check3.wav");
  popSfxOptions();
}

void CVehicleSfx::updateWater() {
  inWater = isVehicleInWater(vehicle) ? 1 : 0;
  if (!inWater) {
    fadeSfx(wadeHandle, 0.0f, 0.15f, 1);
    return;
  }
  // Only the step from dry to wet splashes; a vehicle already in the water does not.
  if (!prevInWater && !isSfxPlaying(splashHandle)) {
    // The faster the fall, the louder: sinking at 5 feet per second gives 1.1. Below 3.5 it stays
    // at 0.8, and from 13 on at 2.7.
    const float volume = clampValue(0.1f - 0.2f * velocity[1], 0.8f, 2.7f);
    pushSfxOptions();
    // The splash stays where the vehicle went in, unlike the wading loop, which follows it.
    setNextSfxPos(position[0], position[1], position[2]);
    setNextSfxVol(volume);
    splashHandle = startSfx("water_splash_01.wav");
    popSfxOptions();
  }
  if (gCameraUnderWater) {
    // Muted instead of stopped, so the loop is still running when the camera surfaces.
    setSfxVol(wadeHandle, 0.0f);
    return;
  }
  const float body = vehicle->simData ? vehicle->simData->bvel.length() : 0.0f;
  // Ranges from 0.6 to 2.3 and feeds both settings: at 5 feet per second it is 1.1, for a volume
  // of 0.55 and a frequency of 1.13.
  const float a = clampValue(body * 0.2f, 0.5f, 2.2f) + 0.1f;
  if (isSfxPlaying(wadeHandle)) {
    setSfxVol(wadeHandle, a * 0.5f);
    setSfxFreq(wadeHandle, a * 0.3f + 0.8f);
    return;
  }
  pushSfxOptions();
  setNextSfxFlag(kSfxLoop);
  setNextSfxPosPtrFloat(groundPoint);
  setNextSfxVelPtrFloat(velocity);
  setNextSfxVol(a * 0.5f);
  setNextSfxFreq(a * 0.3f + 0.8f);
  wadeHandle = startSfx("water-cont.wav");
  popSfxOptions();
}

void CVehicleSfx::updateEngine() {
  rpm = vehicle->eng.rpm;
  load = clampValue(vehicle->eng.Throttle, 0.0f, 1.0f);
  // A redline at or below idle gives no revolution range.
  const float range = vehicle->eng.redline - kIdleRpm;
  // Between -0.05 and just under 0.05, drawn anew each frame so that a steady engine still wavers
  // a little.
  const float jitter = float(randomNumber() % 1000) * 0.0001f - 0.05f;
  // With a redline of 5800, 3300 rpm is 2500 / 5000 = 0.5 before the jitter. The clamp holds the
  // result within the bands.
  revFraction = range > 0.0f ? clampValue((rpm - kIdleRpm) / range + jitter, 0.0f, 1.0f) : 0.0f;
  // Has to run before the flags are built, as they are read from the timers it sets and counts
  // down.
  updateGears();
  const bool heard = isHeard();
  int32_t flags = heard ? SEngineSfx::kHeard : 0;
  if (upshiftTimer >= 1) flags += SEngineSfx::kUpshifting;
  if (downshiftTimer >= 1) flags += SEngineSfx::kDownshifting;
  if (getSnorkelDepth(vehicle) < 0.0f) flags += SEngineSfx::kIntakeUnderWater;
  // An unheard truck idles until the race clock runs: before the start and
  // through the countdown.
  const bool clockRunning = isRaceStarted() && racetime - raceStartTime > 0.0f;
  if (!heard && !clockRunning) {
    load = 0.0f;
    revFraction = 0.15f;
    rpm = 1000.0f;
  }
  engine.setFlags(flags);
  // Volumes and pitches first: updateSounds passes on what these two have just computed.
  engine.updateVolumes(revFraction, load);
  engine.updatePitches(revFraction, load);
  engine.updateSounds(soundPosition, velocity);
}

void CVehicleSfx::updateGears() {
  // For an unheard vehicle the timers neither start nor run on.
  if (!isHeard()) return;
  const int gear = vehicle->xm.gear;
  if (gear > prevGear) upshiftTimer = kGearSoundDelay;
  if (gear < prevGear) downshiftTimer = kGearSoundDelay;
  for (int32_t* timer : {&upshiftTimer, &downshiftTimer}) {
    if (*timer > 0) {
      *timer -= gFrameTime;
      // A timer has three states: above 0 running, 0 idle, below 0 just expired. Landing exactly
      // on 0 would look idle and lose the sound, so it is pushed to -1.
      if (*timer == 0) *timer = -1;
    }
  }
  // Either timer running out plays a single gear sound and clears both, so quick shifts up and
  // down do not pile up. The timers are cleared even when the view or the race state keeps the
  // sound silent.
  if (upshiftTimer < 0 || downshiftTimer < 0) {
    const int mode = listenerViewMode();
    if (isRaceStarted() && (mode == 0 || mode == 1)) {
      killSfx(gearHandle);
      gearHandle = startFollowing(gear == 6 ? "3rdgear.wav" : "2ndgear.wav", position, velocity, 0.2f);
    }
    upshiftTimer = 0;
    downshiftTimer = 0;
  }
}

void CVehicleSfx::updateHorn() {
  if (!vehicle->hornOn) {
    killSfx(hornHandle);
    return;
  }
  if (isSfxPlaying(hornHandle)) return;
  pushSfxOptions();
  setNextSfxVol(1.5f);
  setNextSfxFlag(kSfxLoop);
  setNextSfxPosPtrFloat(soundPosition);
  setNextSfxVelPtrFloat(velocity);
  setNextSfxDistances(60.0f, 20.0f, 3000.0f);
  hornHandle = startSfx("horn1.wav");
  popSfxOptions();
}

bool CVehicleSfx::isHeard() const { return isListenedVehicle(vehicle); }

// ---------------------------------------------------------------- sounds the game leaves unused

SfxHandle CVehicleSfx::startSoundEx(const char* sample, float volume, float frequency, const float* positionSource,
                                    const float* velocitySource) {
  // A volume or frequency of 0 leaves the setting as it stands, and a null source means the
  // record's own position or velocity.
  if (!vehicle) return 0;
  pushSfxOptions();
  setNextSfxPosPtrFloat(positionSource ? positionSource : position);
  setNextSfxVelPtrFloat(velocitySource ? velocitySource : velocity);
  if (volume != 0.0f) setNextSfxVol(volume);
  if (frequency != 0.0f) setNextSfxFreq(frequency);
  const SfxHandle handle = startSfx(sample);
  popSfxOptions();
  return handle;
}

SfxHandle CVehicleSfx::startSound(const char* sample) { return startSoundEx(sample, 0.0f, 0.0f, nullptr, nullptr); }

void CVehicleSfx::updateWind() {
  if (!isHeard()) return;
  if (speedMph < 40.0f) {
    fadeSfx(windHandle, 0.0f, 0.25f, 1);
    return;
  }
  // Runs from 0 at 40 mph to 1 at 120 and stays there. At 80 mph it is 0.5, for a volume of 0.45
  // and a pitch of 1.0.
  const float t = (std::fmin(speedMph, 120.0f) - 40.0f) / 80.0f;
  windVol = 0.2f + 0.5f * t;
  windPitch = 0.7f + 0.6f * t;
  if (isSfxPlaying(windHandle)) {
    setSfxVol(windHandle, windVol);
    setSfxFreq(windHandle, windPitch);
    return;
  }
  pushSfxOptions();
  // startSoundEx has no argument for looping, so the flag is set on the level around it.
  setNextSfxFlag(kSfxLoop);
  windHandle = startSoundEx("wind.wav", windVol, windPitch, nullptr, nullptr);
  popSfxOptions();
}

void CVehicleSfx::updateGearWhine() {
  // Does nothing on the frame of a gear change, where the target would jump.
  if (!isHeard() || vehicle->xm.gear != prevGear) return;
  if (revFraction < 0.2f) {
    fadeSfx(whineHandle, 0.0f, 0.25f, 1);
    return;
  }
  constexpr int kReverse = 2, kFirstForward = 4;
  const int gear = vehicle->xm.gear;
  float volume = 0.2f;
  if (gear == kReverse || gear >= kFirstForward) {
    if (whineTarget < 0.1f) whineTarget = 0.1f;
    if (gear == kReverse) {
      whineTarget = revFraction * 0.1f + 0.5f;
      volume = 0.3f;
    } else {
      // Higher gears whine higher: gear 5 at rev 0.9 gives 0.1 + 0.2 + 0.5 = 0.8.
      whineTarget = (revFraction - 0.5f) * 0.25f + float(gear - 3) * 0.1f + 0.5f;
    }
  } else {
    // In the remaining gears the target sinks by a fixed amount per call, not scaled by frame
    // time.
    whineTarget -= 0.05f;
  }
  whineFreq = whineTarget;
  // A new whine starts at 0.1 and climbs to its target over the next calls through the slide in
  // the other branch.
  if (!isSfxPlaying(whineHandle) && whineFreq >= 0.1f) {
    whineFreq = whineTarget = 0.1f;
    whineHandle = startSoundEx("whine.wav", volume, 0.1f, soundPosition, velocity);
  } else {
    slewValue(whineFreq, whinePrevFreq, 0.01f, 0.01f);
    whineFreq = whinePrevFreq;
    setSfxVol(whineHandle, volume);
    setSfxFreq(whineHandle, whineFreq);
    if (whineFreq < 0.05f) {
      whineFreq = whineTarget = 0.1f;
      fadeSfx(whineHandle, 0.0f, 0.5f, 1);
      whineHandle = 0;
    }
  }
  whinePrevFreq = whineFreq;
}

// Runs one loop for one surface type over all four wheels and returns 1 if it sounded. On 0 the
// handle is left as it was, so silencing a running loop is up to the caller.
int CVehicleSfx::updateSurfaceType(SfxHandle& handle, int surfaceType, const char* sample) {
  const float body = bodySpeed(vehicle);
  if (!(body > 2.0f)) return 0;
  int tyres = 0;
  CVector sum;
  for (int wheel : kWheelsLeftFirst) {
    if (!tyreOnTerrain(vehicle, wheel, 0.5f) || tyreTerrainType(vehicle, wheel) != surfaceType) continue;
    ++tyres;
    sum += vehicle->wheel(wheel).work[0];
  }
  if (tyres == 0) return 0;
  const CVector at = sum * (1.0f / float(tyres));
  if (!isSfxPlaying(handle)) {
    pushSfxOptions();
    setNextSfxFlag(kSfxLoop);
    setNextSfxPos(at.x, at.y, at.z);
    setNextSfxVelPtrFloat(velocity);
    handle = startSfx(sample);
    popSfxOptions();
    lastSurfaceType = surfaceType;
  }
  setPositionOf(handle, at);
  const float sp = clampValue(speedMph * 0.01f, 0.0f, 1.0f);
  float volume, pitch;
  switch (surfaceType) {
    case 0:
    case 200:
    case 1200:
      volume = 0.15f + 0.5f * sp;
      pitch = 0.4f + 0.3f * sp;
      break;
    case kGrassSurface:
      volume = 0.05f + 0.4f * sp;
      pitch = 0.75f + 0.6f * sp;
      break;
    case 800:
    case 900:
      volume = 0.5f + 0.6f * sp;
      pitch = 0.3f + 0.5f * sp;
      break;
    case 1100:
    case 1400:
      volume = clampValue(body / 240.0f, 0.0f, 0.8f);
      pitch = clampValue(body / 90.0f, 0.3f, 1.0f);
      break;
    default:
      volume = 0.5f + 0.5f * sp;
      pitch = 0.9f + 0.5f * sp;
      break;
  }
  setSfxVol(handle, volume);
  setSfxFreq(handle, pitch);
  return 1;
}

namespace {

int32_t gRockCountdown = 0;      // 1/65536 s to the next rumble
int32_t gRockRandomMask = 2047;  // widened for good by rocky ground of type 200

}  // namespace

void CVehicleSfx::updateRockGround() {
  // The countdown belongs to all vehicles together and drops once per call, before the tests that
  // may leave early.
  gRockCountdown -= gFrameTime;
  int type = 0;
  for (int wheel : kWheelsLeftFirst) {
    // One wheel off the ground ends the routine, so the rumble needs all four in contact.
    if (!tyreOnTerrain(vehicle, wheel, 0.5f)) return;
    type = tyreTerrainType(vehicle, wheel);  // the last tyre's (rear right)
  }
  if (type != 200 && type != 700 && type != 1200) return;
  const float sp = clampValue(speedMph * 0.01f, 0.0f, 1.0f);
  const int n = int(clampValue(speedMph, 0.0f, 100.0f));
  if (gRockCountdown >= 0) return;
  const int r1 = randomNumber();
  const int r2 = randomNumber();
  if (type == 200) {
    gRockRandomMask = 16383;
    return;
  }
  // Four random bits weigh the samples: 2, 2, 3 and 9 chances in 16, in the order of the branches.
  const int k = r2 & 15;
  const char* sample;
  float base;
  if (k < 2) {
    sample = "ground_low.wav";
    base = 0.5f;
  } else if (k < 4) {
    sample = "ground_low5.wav";
    base = 0.2f;
  } else if (k < 7) {
    sample = "roc_undercar05.wav";
    base = 0.15f;
  } else {
    sample = "rock1b.wav";
    base = 0.15f;
  }
  // The pauses shorten with speed. At 50 mph the factor is 2, so with the narrow mask the pause is
  // at most 5094 units, about 0.08 seconds. Integer division makes it 0 above 80 mph, and the next
  // frame can rumble again.
  gRockCountdown = ((100 - n) / 20) * (500 + (r1 & gRockRandomMask));
  // At 5 mph or less the pause is still restarted but nothing sounds.
  if (n <= 5) return;
  const float r = float(r1) / 32767.0f;
  // One draw sets volume, pitch and wheel together, so louder stones are also higher. The sound
  // follows the contact point of the chosen wheel.
  startSoundEx(sample, r * 0.1f + sp * 0.2f + base, r * 0.5f + sp * 0.5f + 0.4f,
               &vehicle->wheel(kWheelsLeftFirst[r1 % 4]).work[0].x, nullptr);
}
