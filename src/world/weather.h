// The weather and the time of day of the current race, and what follows from
// them: the fog colour and range, the ambient and sun light levels, the
// direction of the sunlight, the sky box with the sun, the sun glare, the
// falling rain with its splashes, and the rain and thunder sounds. One
// object exists for the whole run; the settings file, the front ends and the
// network lobby choose the weather and time of day through its setters.
// The weather and its light levels are the world's data; what the scene
// draws and plays of it (sky, fog, glare, rain, sounds) is defined by the
// scene (scene/weather_draw.cpp), and the world calls none of it.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

// Weather types and times of day.
enum : int32_t { kWeatherClear = 0, kWeatherFoggy = 1, kWeatherDenseFog = 2, kWeatherRain = 3, kWeatherSnow = 4 };
enum : int32_t { kTimeMidday = 0, kTimeDusk = 1, kTimeNight = 2, kTimePitchBlack = 3 };

constexpr const char* kWeatherErrorFile = "weather";  // the module its fatal reports name
constexpr int kRainDrops = 400;
constexpr int kGlareColors = 64;
constexpr int32_t kThunderStep = 50000;  // 1/65536 s: the thunder's clock counts in these

// One rain drop (feet, world).
struct SPrecip {
  float x, y, z;
  float landingHeight;  // where the drop stops
  int32_t state;        // 0 falling, 1 splash on the ground, 2 splash on water
};

class CWeather {
 public:
  // Clear at Midday.
  CWeather();

  // Stores the type (above 3 is fatal: snow); a hosting network game is told.
  void setWeather(int weatherType);
  // Stores the time of day (above 1 is fatal: night) with lighting mode 1,
  // and the light flag: lights on at every time of day but midday.
  void setTimeOfDay(int value);

  float getAmbientLight() const;  // 0.35 at Midday, 0.25 at Dusk
  float getSunIntensity() const;  // 0.65 at Midday, 0.5 at Dusk
  CVector getLightDirection() const { return lightDirection; }
  // How wet the rain makes things (0 in this build).
  float getRainWetness() const;
  // The level's light vector, raised to a 45-degree sun outside the showroom, normalised.
  void setLightDirection(const CVector& direction);
  void setDefaultLightDirection();
  // The view range in tiles that fog and sun use.
  static float viewRangeTiles();

  // ---- the scene's (scene/weather_draw.cpp)
  // Start-up / shutdown: the rain's vertex block and index list, the glare colours.
  void init();
  void kill();
  // The rain drops restart; the rain, sun and sky textures of this weather load.
  void loadTextures();
  // The rain falls for the frame's time (seconds).
  void updatePrecipitation(float seconds);
  // The fog colour and range of the view being drawn (the water's under water).
  void updateFogColor();
  void setFogColorFromWeather();
  void setFogRange();
  // The sky box and the sun; before the terrain.
  void draw();
  // A fog-coloured quad over the whole view.
  void fillWithFogColor();
  // The glare of a visible sun; after the terrain.
  void drawSunGlare();
  // The rain drops and splashes; late in the scene.
  void drawPrecipitation();
  // The rain and thunder sounds, once per frame, heard at a camera of this
  // height (the listener's) / silenced.
  void updateSounds(float cameraHeight);
  void stopSounds();

  // 1 when an object of the display list stands in the segment's way.
  int isSegmentBlocked(const CVector& from, const CVector& to) const;

  // The fog colour set last (0..255 each).
  int fogRed() const { return fogColor[0]; }
  int fogGreen() const { return fogColor[1]; }
  int fogBlue() const { return fogColor[2]; }
  float glareIntensity() const { return sunGlare; }
  const SPrecip& drop(int i) const { return drops[i]; }

  int32_t type = kWeatherClear;
  int32_t timeOfDay = kTimeMidday;
  int32_t skyIndex = 0;     // type + 4 x timeOfDay: the sky textures' prefix
  int32_t lightingMode = 1;
  int32_t lightFlag = 0;  // 1: trucks switch their headlights on (set with the time of day)
  CVector lightDirection{0.70710677f, -0.70710677f, 0.0f};  // from the sun down to the world

 private:
  SPrecip drops[kRainDrops] = {};
  uint32_t glareColors[kGlareColors] = {};  // 0x00RRGGBB
  float sunGlare = 0.0f;
  int32_t thunderTimer = 0;  // 1/65536 s
  int32_t fogColor[3] = {};
  int32_t rainSound = 0, thunderSound = 0;
  int32_t rainStarted = 0, thunderStarted = 0;
  int32_t wasUnderWater = 0;
  int32_t samplesNeedLoading = 1;
  void* vertices = nullptr;  // 1600 pool vertices
};

extern CWeather gWeather;  // the one weather object

// The translated name of a weather type (0..4) / time of day (0..3); beyond is fatal.
const char* getWeatherName(unsigned index);
const char* getTimeOfDayName(unsigned index);
// The index of an English name, without regard to case; 0 for none.
int weatherFromName(const char* name);
int timeOfDayFromName(const char* name);
