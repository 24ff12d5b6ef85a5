// Level files: the terrain and environment that a situation file names (the
// terrain database, the texture type list, water, music, detail and
// vegetation textures, the light direction). This is their least form: the
// file is read and written in full, and loading sets the level kind, the
// weather within the situation's mask, the terrain with its textures, the
// water with its tide and colour and the light direction; the phototexture
// system is not kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/vector.h"

constexpr int kLevelNameSize = 40;
constexpr int kLevelErrorSize = 512;  // room for a fault text naming the file
constexpr const char* kLevelErrorFile = "core/level";  // the module its fatal reports name

class CInStream;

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
  int32_t hasWater = 0;      // how many of the three water values below the file gave (0..3)
  int32_t waterHeight = 0;  // half feet
  float tideHeight = 0.0f;
  int32_t tidePeriod = 0;
  int32_t hasWaterColour = 0;  // how many of the colour values below the file gave (0..4)
  int32_t waterColour[4] = {};  // red, green, blue, opacity
  int32_t hasLightVector = 0;  // how many of the vector's values the file gave (0..3)
  CVector lightVector;
};

extern SLevelRecord gLevel;  // the loaded level

// Race types: the current one is the global raceType (race_state.h).
enum : int32_t {
  kRaceTypeNone = 0,
  kRaceTypeStaged = 1,  // the staged start; it has no name of its own
  kRaceTypeCircuit = 2,
  kRaceTypeRally = 3,
  kRaceTypeKing = 4,  // king of the hill
  kRaceTypeBombTag = 5,
  kRaceTypeMission = 6,
};

// 2..6 for the key names "circuit", "rally", "king", "bombtag", "mission"
// (exact, with case); 0 for anything else.
int raceTypeFromName(const char* name);
// The key name of a type; "none" for any other value.
const char* raceTypeName(int type);
// The translated display name ("Circuit Race" ...); "None" for any other value.
const char* raceTypeDisplayName(int type);
// King of the hill and bomb tag: played in an arena (the same test as
// isScoredRaceType, for the callers that ask it this way).
int isArenaRaceType(int type);
// "Rookie", "Intermediate" (1) or "Professional" (2), translated.
const char* difficultyName(int level);

// The terrain's texture table: its count, the name of entry i and the type
// of entry i (the index is masked to 12 bits; outside the table nothing).
int terrainTextureCount();
const char* terrainTextureName(int index);
void setTerrainTextureType(int index, int type);

// Reads a level file of the folder "levels" (either layout); fatal on a
// missing or malformed file, or on a name that does not fit its field or is
// not a plain file name.
void readLevel(const char* fileName, SLevelRecord& level);
// The reader over a stream: false with the fault's text (naming the file)
// instead of stopping the program.
bool tryReadLevel(CInStream* file, const char* fileName, SLevelRecord& level, char* error, size_t errorSize);
// readLevel into gLevel, then sets the level up: weather, level kind,
// terrain, detail and vegetation textures, texture types, music and CD track.
// Each of its loading steps passes its translated name to the loading-step
// hook (the race's loading indicator; src/app registers it).
void loadLevel(const char* fileName);
void setLoadingStepHook(void (*hook)(const char* stepName));
// The level's water (height, tide, colour) and light direction, each
// section that the level lacks at its default.
void applyLevelEnvironment(const SLevelRecord& level);
// Writes the current layout (version 1, every section) into "levels"; false
// when the file cannot be written.
bool writeLevel(const char* fileName, const SLevelRecord& level);
// The texture type list: the types of the terrain textures by name. Every
// token must be a plain texture name that fits a level name field, a comma
// and a number; otherwise the list is refused (fatal, naming the file).
void readTextureTypes(const char* textureListName);
// The list's reader over a stream (name for the fault text); false with
// the fault's text instead of stopping the program.
bool tryReadTextureTypes(CInStream* file, const char* name, char* error, size_t errorSize);
