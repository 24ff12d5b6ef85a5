// The water of the loaded level: one flat surface at a level that may rise
// and fall with a tide, with a colour and an opacity. A level of 0 means the
// level has no water. The level loader sets the values from the level file
// and reads them back to write it; event scripts change the level and the
// tide during a race. The surface itself is drawn by the terrain
// (CGround::loadWaterTextures, CGround::updateWater, CGround::drawWater).
#pragma once

#include <cstddef>
#include <cstdint>

class CInStream;
class COutStream;

// Every value to its default: level and base 84, tide 0.5 every 8 s,
// opacity 224, white; the animation at its first frame.
void resetWater();

// The current level in feet (float), the tide included; setting with
// alsoBase sets the level without tide too.
float getWaterLevel();
void setWaterLevel(float level, bool alsoBase);
// The level without tide.
float getBaseWaterLevel();
// trunc(256 x level): the current level while the race loop runs (its
// real-time flag), the base level otherwise.
int32_t getWaterHeight();
// level = height / 256.
void setWaterHeight(int32_t height, bool alsoBase);
// Peak-to-peak swing of the tide (feet) and its period (seconds, at least 1).
float getWaterTideHeight();
void setWaterTideHeight(float height);
int32_t getWaterTidePeriod();
void setWaterTidePeriod(int32_t period);
// Opacity and colour, 0..255 each; only the low 8 bits of a value count.
int32_t getWaterOpacity();
void setWaterOpacity(int32_t value);
int32_t getWaterRed();
void setWaterRed(int32_t value);
int32_t getWaterGreen();
void setWaterGreen(int32_t value);
int32_t getWaterBlue();
void setWaterBlue(int32_t value);

// The tide and the surface animation (the terrain's water draw advances them).
struct SWaterMotion {
  int32_t tidePhase;    // 16-bit phase
  int32_t frame;        // animation frame 0..31
  int32_t frameTimer;   // 1/65536 s
  int32_t framePeriod;  // 1/65536 s per animation frame
};
SWaterMotion& waterMotion();
// One step of the tide for a frame time (1/65536 s): the phase advances by
// frameTime / period and the level swings round the base level.
void advanceTide(int32_t frameTime);

// The water's texture names keep at most this many characters: the name
// field of a texture reference.
constexpr size_t kWaterTextureNameLimit = 63;

// The water configuration file ("%s.wat" or "default.wat" in "DATA"): label
// lines, each followed by its values (read by the scene's water draw).
struct SWaterFile {
  int32_t version = 0;    // must be 1
  char bumpName[24] = {};  // base name of the bump frames (empty: the default frames)
  float cycleSpeedU = 0.0f, cycleSpeedV = 0.0f;  // texture offset per animation frame
  float scaleU = 0.0f, scaleV = 0.0f;            // feet per texture repeat / 0.8
  float specAlpha = 0.0f;                        // kept; nothing uses it
};
// Reads the file, each value line as its scan reads it; false with "Error in
// water configuration file" (the file ends before a label line) or "Invalid
// water configuration version". A bump name that is not a plain name short
// enough for its frames is dropped.
bool readWaterFile(CInStream* stream, SWaterFile& out, char* error, size_t errorSize);
bool writeWaterFile(COutStream* stream, const SWaterFile& in);
