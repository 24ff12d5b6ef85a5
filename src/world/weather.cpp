// The weather and the time of day: their names, settings and light levels
// (their drawing and sounds are the scene's: scene/weather_draw.cpp).
#include "world/weather.h"

#include <cctype>
#include <cmath>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "world/race_state.h"
#include "world/ground.h"

CWeather gWeather;

namespace {

const char* const kWeatherNames[5] = {"Clear", "Foggy", "Dense Fog", "Rain", "Snow"};
const char* const kTimeNames[4] = {"Midday", "Dusk", "Night", "Pitch Black"};

// Walks both strings while their letters agree; a match needs both to end together, so "Rainy"
// does not match "Rain". A null or unknown name gives 0, which callers cannot tell from a real
// match with the first entry.
int findName(const char* const* names, int count, const char* name) {
  if (!name) return 0;
  for (int i = 0; i < count; ++i) {
    const char* a = names[i];
    const char* b = name;
    while (*a && std::tolower(uint8_t(*a)) == std::tolower(uint8_t(*b))) ++a, ++b;
    if (!*a && !*b) return i;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- names

const char* getWeatherName(unsigned index) {
  // The index is unsigned, so a negative number arrives as a huge one and this single test covers
  // both ends.
  if (index > 4) FATAL_ERROR_IN(kWeatherErrorFile, "Hell froze!");
  return translateMessage(kWeatherNames[index]);
}

const char* getTimeOfDayName(unsigned index) {
  if (index > 3) FATAL_ERROR_IN(kWeatherErrorFile, "Hell froze!");
  return translateMessage(kTimeNames[index]);
}

int weatherFromName(const char* name) { return findName(kWeatherNames, 5, name); }
int timeOfDayFromName(const char* name) { return findName(kTimeNames, 4, name); }

// ---------------------------------------------------------------- settings

CWeather::CWeather() {
  // Going through the setters keeps lightingMode and lightFlag in step with the time of day.
  setWeather(kWeatherClear);
  setTimeOfDay(kTimeMidday);
  skyIndex = 0;
  // Starts the thunder's clock at a random whole step, at most 49 x 50000 units, or about 37
  // seconds.
  thunderTimer = (randomNumber() % 50) * kThunderStep;
}

// Snow keeps its name and index, so weatherFromName("Snow") returns 4, which is fatal here.
// skyIndex is not updated by this call.
void CWeather::setWeather(int weatherType) {
  if (weatherType > kWeatherRain || weatherType < 0) FATAL_ERROR_IN(kWeatherErrorFile, "Snow is no longer supported.");
  type = weatherType;
  if (gNetGame.role == 1) gNetGame.localSettingsChanged();
}

// The names "Night" and "Pitch Black" likewise map to 2 and 3, which this refuses. The value is
// stored before the network game is told, so the new setting is already in place.
void CWeather::setTimeOfDay(int value) {
  if (value > kTimeDusk || value < 0) FATAL_ERROR_IN(kWeatherErrorFile, "Night is no longer supported.");
  timeOfDay = value;
  lightingMode = 1;
  lightFlag = value != kTimeMidday ? 1 : 0;
  if (gNetGame.role == 1) gNetGame.localSettingsChanged();
}

float CWeather::getAmbientLight() const { return timeOfDay == kTimeDusk ? 0.25f : 0.35f; }
float CWeather::getSunIntensity() const { return timeOfDay == kTimeDusk ? 0.5f : 0.65f; }
float CWeather::getRainWetness() const { return 0.0f; }

float CWeather::viewRangeTiles() { return bigVisFlag ? gBigGroundVis : float(gGround->visibleTilesX); }

void CWeather::setDefaultLightDirection() { lightDirection = CVector(0.70710677f, -0.70710677f, 0.0f); }

// Outside the showroom the given y is discarded and rebuilt from the horizontal length: (3, -1, 4)
// gets y = -5 and normalises to about (0.42, -0.71, 0.57). A purely vertical direction has no
// horizontal part to build from and takes the default.
void CWeather::setLightDirection(const CVector& direction) {
  CVector v = direction;
  if (!gShowroom->active) {
    v.y = -std::sqrt(v.x * v.x + v.z * v.z);
    if (v.y == 0.0f) {
      setDefaultLightDirection();
      v = lightDirection;
    }
  }
  const float length = v.length();
  // A zero or non-finite length cannot be divided by, so the default-constructed vector is stored
  // instead.
  lightDirection = length > 0.0f && std::isfinite(length) ? v / length : CVector();
}

