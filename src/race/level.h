// Level files: the terrain and environment that a situation file names (the
// terrain database, the texture type list, water, music, detail and
// vegetation textures, the light direction). This is their least form: the
// file is read and written in full, and loading sets the level kind, the
// weather within the situation's mask, the terrain with its textures, the
// water with its tide and colour and the light direction; the phototexture
// system is not kept.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

constexpr int kLevelNameSize = 40;

// One level (strings end with a zero).
struct SLevelRecord {
  int32_t kind = 0;  // 0 and 4 have special handling
  char terrainName[kLevelNameSize] = {};
  char secondName[kLevelNameSize] = {};
  char textureListName[kLevelNameSize] = {};  // its ".tty" twin is the texture type list
  char fourthName[kLevelNameSize] = {};
  char levelMusic[kLevelNameSize] = {};
  int32_t cdTrack = 0;  // the situation's CD track (not in the file)
  char detailTexture[kLevelNameSize] = {};  // empty for none
  char vegetationTexture[44] = {};          // empty for none
  // The optional sections (kept for the water and weather modules).
  int32_t hasWater = 0;
  int32_t waterHeight = 0;  // half feet
  float tideHeight = 0.0f;
  int32_t tidePeriod = 0;
  int32_t hasWaterColour = 0;
  int32_t waterColour[4] = {};  // red, green, blue, opacity
  int32_t hasLightVector = 0;
  CVector lightVector;
};

extern SLevelRecord gLevel;  // the loaded level

// Reads a level file of the folder "levels" (either layout); fatal on a
// missing or malformed file.
void readLevel(const char* fileName, SLevelRecord& level);
// readLevel into gLevel, then sets the level up: weather, level kind,
// terrain, detail and vegetation textures, texture types, music and CD track.
void loadLevel(const char* fileName);
// The level's water (height, tide, colour) and light direction, each
// section that the level lacks at its default.
void applyLevelEnvironment(const SLevelRecord& level);
// Writes the current layout (version 1, every section) into "levels"; false
// when the file cannot be written.
bool writeLevel(const char* fileName, const SLevelRecord& level);
// The texture type list: the types of the terrain textures by name.
void readTextureTypes(const char* textureListName);
