/*
 * Reads level files into a record, applies the record to the world and writes it back as text.
 * loadLevel drives the whole path: it fills gLevel, settles the weather, sets water and light, has
 * gGround load the terrain and then completes the surface types, the music and the CD track. The
 * two stream readers report a fault as text and return false, while their file wrappers turn that
 * text into a fatal error. gGround and its texture list must exist before a level is loaded or the
 * texture functions are called. The race type and difficulty lookups at the end only map numbers
 * to names and back.
 */
#include "world/level.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "render/texture_list.h"
#include "world/box_properties.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"

SLevelRecord gLevel;

namespace {

constexpr const char* kLevels = "levels";
constexpr const char* kLevelNoTexture = "NULL.RAW";
constexpr int kWeatherTypes = 4;

// Reads a level file line by line; the first fault is kept as a text that
// names the file and line, and every later read does nothing.
class CLevelReader {
 public:
  CLevelReader(CInStream* stream, const char* fileName, char* error, size_t errorSize)
      : mLines(stream), mText(&mLines), mFileName(fileName), mError(error), mErrorSize(errorSize) {}

  bool ok() const { return mOk; }
  bool fail(const char* what) {
    if (mOk) formatText(mError, mErrorSize, "%s line %d: %s", mFileName, int(mLines.lastLine()), what);
    mOk = false;
    return false;
  }
  void skip(int lines) {
    if (mOk && !mText.skip(lines)) fail("the file ends early");
  }
  // The next line's first word into out (size bytes): a word that fits the
  // field, else refused. A name the loader opens (opened) must also be a
  // plain file name; the names that are only kept need not be.
  void word(char* out, size_t size, bool opened = true) {
    if (!mOk) return;
    char text[kLabelledLineSize] = "";
    if (!mText.scan(1, "%255s", text)) {
      fail("a name is missing");
    } else if (std::strlen(text) >= size) {
      // The ending zero needs the last byte, so a field of 40 bytes takes at most 39 characters.
      fail("the name is too long");
    } else if (opened && !isPlainFileName(text)) {
      fail("the name is not a plain file name");
    } else {
      copyText(out, size, text);
    }
  }
  // A number line as "%d" reads it: a line without a number keeps the
  // value 0, text after the number is ignored.
  int number() {
    int value = 0;
    // Both conditions are needed: a scan that fails while text remains is accepted as 0, and only
    // one that fails at the end of the text is a fault.
    if (mOk && !mText.scan(1, "%d", &value) && mText.ended()) fail("the file ends early");
    return value;
  }
  // A texture name of an optional section: "NULL.RAW" (any case) is none.
  void textureName(char* out, size_t size) {
    skip(1);
    word(out, size);
    // The caller's default is already in out when this runs, so "NULL.RAW" is the way for a file
    // to say that it wants no texture rather than the default one.
    if (mOk && sameBoxName(out, kLevelNoTexture)) out[0] = 0;
  }
  // An optional section: true when the next line starts with its marker.
  bool section(char marker) { return mOk && mText.next(marker); }
  // Skips a section's marker line and scans its value line: how many values
  // it gave (those it leaves out keep their earlier values; text after the
  // last one is ignored).
  int sectionValues(const char* format, ...) __attribute__((format(scanf, 2, 3))) {
    if (!mOk) return 0;
    va_list args;
    va_start(args, format);
    const int stored = mText.valuesFrom(true, format, args);
    va_end(args);
    if (stored < 0) fail("the file ends early");
    // A negative result is turned into 0, so the counts kept in the record can be compared
    // directly with the number of values wanted.
    return stored < 0 ? 0 : stored;
  }

 private:
  // Must stay declared before mText, which is given its address: members are built in the order of
  // their declaration.
  CInStreamLines mLines;
  CLabelledText mText;
  const char* mFileName;
  char* mError;
  size_t mErrorSize;
  bool mOk = true;
};

void (*gLoadingStepHook)(const char*) = nullptr;

// The name is translated only when a hook is registered; without one a step does nothing.
void step(const char* name) {
  if (gLoadingStepHook) gLoadingStepHook(translateMessage(name));
}

}  // namespace

void setLoadingStepHook(void (*hook)(const char* stepName)) { gLoadingStepHook = hook; }

bool tryReadLevel(CInStream* file, const char* fileName, SLevelRecord& level, char* error, size_t errorSize) {
  // The record is cleared first, so nothing of an earlier level survives. After a false return it
  // holds whatever was read before the fault.
  level = SLevelRecord{};
  CLevelReader in(file, fileName, error, errorSize);
  int version = 0;
  // The first character picks the layout. A slash means a comment line followed by a version
  // number, which must be 1; anything else leaves version at 0 and selects the old layout.
  if (file->peekChar() == '/') {
    in.skip(1);
    version = in.number();
    // ok() is tested first so that a fault the reader has already described is not overwritten.
    // The reads that follow then do nothing, and the function returns false at its end.
    if (in.ok() && version != 1) {
      formatText(error, errorSize, "%s is invalid version %d", fileName, version);
      return false;
    }
  }
  const bool old = version == 0;
  level.kind = in.number();
  // Both layouts hold the same values in the same order, but the old one has further lines between
  // them. The skips marked with old pass over 1, 1, 4, 3 and 7 lines.
  if (old) in.skip(1);
  in.word(level.terrainName, sizeof level.terrainName);
  in.word(level.secondName, sizeof level.secondName, false);
  if (old) in.skip(1);
  in.word(level.textureListName, sizeof level.textureListName);
  if (old) in.skip(4);
  in.word(level.fourthName, sizeof level.fourthName, false);
  if (old) in.skip(3);
  in.word(level.levelMusic, sizeof level.levelMusic);
  if (old) in.skip(7);

  // Each optional section sets the values its line gives; the others keep
  // their defaults.
  if (in.section('!'))
    level.hasWater = in.sectionValues("%d,%f,%d", &level.waterHeight, &level.tideHeight, &level.tidePeriod);
  // Each test looks only at the next line, so the sections are recognised only in the order !, @,
  // #, $, %. Any of them may be absent, but one that comes after a later section is not read.
  if (in.section('@'))
    level.hasWaterColour = in.sectionValues("%d,%d,%d,%d", &level.waterColour[0], &level.waterColour[1],
                                            &level.waterColour[2], &level.waterColour[3]);
  // The default goes in before the section is looked for: a file without it keeps DETAIL.RAW,
  // while one that names NULL.RAW ends with an empty name.
  copyText(level.detailTexture, sizeof level.detailTexture, "DETAIL.RAW");
  if (in.section('#')) in.textureName(level.detailTexture, sizeof level.detailTexture);
  if (in.section('$')) {
    CVector& light = level.lightVector;
    level.hasLightVector = in.sectionValues("%f,%f,%f", &light.x, &light.y, &light.z);
  }
  copyText(level.vegetationTexture, sizeof level.vegetationTexture, "MGRASS1.RAW");
  if (in.section('%')) in.textureName(level.vegetationTexture, sizeof level.vegetationTexture);
  return in.ok();
}

void readLevel(const char* fileName, SLevelRecord& level) {
  CInStreamFile file;
  // The name is checked before the open, so a name that is not a plain file name never reaches the
  // file layer.
  if (!isPlainFileName(fileName) || !file.openInDir(kLevels, fileName, false))
    FATAL_ERROR_IN(kLevelErrorFile, "Unable to read level: %s", fileName ? fileName : "(null)");
  char error[kLevelErrorSize];
  if (!tryReadLevel(&file, fileName, level, error, sizeof error)) FATAL_ERROR_IN(kLevelErrorFile, "%s", error);
}

bool tryReadTextureTypes(CInStream* file, const char* name, char* error, size_t errorSize) {
  int count = 0;
  // A list without a readable count is treated as empty and succeeds without changing a type.
  if (streamScanf(file, "%d", &count) != 1) count = 0;
  CTextureList& list = *gGround->textureList;
  for (int i = 0; i < count; ++i) {
    char token[256];
    // A token ends at white space, so name, comma and number must stand together: "road.raw,3"
    // gives type 3 to the textures named road.raw. A fault in a later token leaves the types set
    // so far in place.
    if (streamScanf(file, "%255s", token) != 1) {
      formatText(error, errorSize, "Error reading textureName %d of %d from %s", i + 1, count, name);
      return false;
    }
    // The name before the comma is only compared with the textures' names:
    // one that names no texture sets nothing.
    char* comma = std::strchr(token, ',');
    if (!comma) {
      formatText(error, errorSize, "%s contains invalid filename %d of %d: %s", name, i + 1, count, token);
      return false;
    }
    *comma = 0;
    // Stays 0 when no number follows the comma.
    int type = 0;
    std::sscanf(comma + 1, "%d", &type);
    // The loop goes on after a match, so entries that share a name all get the type. The
    // comparison is exact, including case.
    for (int k = 0; k < list.count && k < kTextureListCapacity; ++k)
      if (std::strcmp(list.entries[k].name, token) == 0) list.surfaceTypes[k] = type;
  }
  return true;
}

void readTextureTypes(const char* textureListName) {
  char name[kMaxPathLength];
  copyText(name, sizeof name, textureListName);
  changeExtension(name, ".tty");
  CInStreamFile file;
  // The list is optional: when it cannot be opened, the types stay as they are and loading goes
  // on.
  if (!isPlainFileName(name) || !file.openInDir("data", name, false)) return;
  char error[kLevelErrorSize];
  if (!tryReadTextureTypes(&file, name, error, sizeof error)) FATAL_ERROR_IN(kLevelErrorFile, "%s", error);
}

void applyLevelEnvironment(const SLevelRecord& level) {
  resetWater();
  // The height is in half feet, and converting before the division keeps the half: 25 gives 12.5.
  // A level without the section has height 0 here.
  setWaterLevel(float(level.waterHeight) / 2.0f, true);
  // The reset above has set the defaults, so only values that the file gave are passed on: a count
  // of 2 sets the tide height and leaves the period at its default.
  if (level.hasWater >= 2) setWaterTideHeight(level.tideHeight);
  if (level.hasWater >= 3) setWaterTidePeriod(level.tidePeriod);
  void (*const colourSetters[4])(int32_t) = {setWaterRed, setWaterGreen, setWaterBlue, setWaterOpacity};
  // The count of values given bounds the loop. With 3, red, green and blue are set and the opacity
  // keeps what the reset gave it.
  for (int i = 0; i < level.hasWaterColour && i < 4; ++i) colourSetters[i](level.waterColour[i]);
  if (level.hasLightVector) gWeather.setLightDirection(level.lightVector);
  else gWeather.setDefaultLightDirection();
}

void loadLevel(const char* fileName) {
  readLevel(fileName, gLevel);
  gLevel.cdTrack = gCdTrack;

  // The shift binds tighter than the &, so this tests the bit of the current weather type. With
  // mask 5 the types 0 and 2 are allowed; a current type 1 is replaced by 0, the lowest allowed
  // one.
  if (!(gWeatherMask >> gWeather.type & 1)) {
    int allowed = -1;
    for (int type = 0; type < kWeatherTypes && allowed < 0; ++type)
      if (gWeatherMask >> type & 1) allowed = type;
    if (allowed < 0) FATAL_ERROR_IN(kLevelErrorFile, "Bad weather mask");
    gWeather.setWeather(allowed);
  }

  step("Initializing phototexture system");
  gLevelType = gLevel.kind;

  step("Loading terrain database");
  copyText(gAltitudeFileName, sizeof gAltitudeFileName, gLevel.terrainName);
  applyLevelEnvironment(gLevel);
  gGround->load(gLevel.terrainName);
  gGround->setDetailTexture(gLevel.detailTexture);
  gGround->setScrubTexture(gLevel.vegetationTexture);

  const CTextureList& list = *gGround->textureList;
  bool typed = false;
  // One nonzero type is enough to count the table as typed, and then the ".tty" list is not read.
  // The list therefore never overrides types that are present after the terrain is loaded.
  for (int i = 0; i < list.count && i < kTextureListCapacity && !typed; ++i) typed = list.surfaceTypes[i] != 0;
  if (!typed) readTextureTypes(gLevel.textureListName);

  if (gLevel.kind == 0) {
    // Only the letter after the first dot decides: "theme.wav" stays, while "theme.mid" becomes
    // rockx.wav. A name without a dot is fatal for this kind.
    const char* dot = std::strchr(gLevel.levelMusic, '.');
    if (!dot) FATAL_ERROR_IN(kLevelErrorFile, "Bad level music");
    if (dot[1] != 'W' && dot[1] != 'w') copyText(gLevel.levelMusic, sizeof gLevel.levelMusic, "rockx.wav");
  }
  if (gLevel.kind == 4) {
    // Track 4 becomes 10 and a track above 10 becomes 7, so 12 gives 7 while 6 and 10 stay. The
    // record took its copy of the track before this change and must be given it again.
    if (gCdTrack == 4) gCdTrack = 10;
    else if (gCdTrack > 10) gCdTrack = 7;
    gLevel.cdTrack = gCdTrack;
  }
}

bool writeLevel(const char* fileName, const SLevelRecord& level) {
  // The reverse of the reader's textureName: an empty name is written as NULL.RAW, because the
  // reader refuses a section without a word.
  auto named = [](const char* name) { return name[0] ? name : kLevelNoTexture; };
  COutStreamFile file;
  if (!file.openInDir(kLevels, fileName, "wt")) return false;
  // The chain stops at the first failed write. All sections are written whatever the record's
  // counts say, so a file read back gives counts of 3, 4 and 3. Nine significant digits are enough
  // to restore a float exactly.
  const bool written =
      streamPrintf(&file, "// .LVL version\n1\n%d\n%s\n%s\n%s\n%s\n%s\n", level.kind, level.terrainName,
                   level.secondName, level.textureListName, level.fourthName, level.levelMusic) >= 0 &&
      streamPrintf(&file, "!waterHeight,waterTideHeight,waterTidePeriod\n%d,%.9g,%d\n", level.waterHeight,
                   double(level.tideHeight), level.tidePeriod) >= 0 &&
      streamPrintf(&file, "@waterR,waterG,waterB,waterOpacity\n%d,%d,%d,%d\n", level.waterColour[0],
                   level.waterColour[1], level.waterColour[2], level.waterColour[3]) >= 0 &&
      streamPrintf(&file, "#detailTexture\n%s\n", named(level.detailTexture)) >= 0 &&
      streamPrintf(&file, "$lightSourceVector\n%.9g,%.9g,%.9g\n", double(level.lightVector.x), double(level.lightVector.y),
                   double(level.lightVector.z)) >= 0 &&
      streamPrintf(&file, "%%vegTexture\n%s\n", named(level.vegetationTexture)) >= 0;
  // close comes first in the expression so that it runs even after a failed write, and its own
  // failure also makes the result false.
  return file.close() && written;
}

// ---------------------------------------------------------------- race types

namespace {

struct SRaceTypeName {
  const char* key;
  const char* display;
};
// By type; 1 (the staged start) has no name of its own.
constexpr SRaceTypeName kRaceTypeNames[] = {
    {"none", "None"},          {"none", "None"},         {"circuit", "Circuit Race"}, {"rally", "Rally Race"},
    {"king", "King of the Hill"}, {"bombtag", "Bomb Tag"}, {"mission", "Mission"},
};
// The table is indexed by race type, so its order must follow the enum, and a new type needs its
// entry at the same position.
constexpr int kRaceTypeCount = int(sizeof kRaceTypeNames / sizeof kRaceTypeNames[0]);

const SRaceTypeName& raceTypeNames(int type) {
  return kRaceTypeNames[type >= 0 && type < kRaceTypeCount ? type : kRaceTypeNone];
}

}  // namespace

int raceTypeFromName(const char* name) {
  if (!name) return kRaceTypeNone;
  // The search starts at the circuit type, past the two "none" entries, so the staged type is
  // never returned.
  for (int type = kRaceTypeCircuit; type < kRaceTypeCount; ++type)
    if (std::strcmp(name, kRaceTypeNames[type].key) == 0) return type;
  return kRaceTypeNone;
}

const char* raceTypeName(int type) { return raceTypeNames(type).key; }

const char* raceTypeDisplayName(int type) { return translateMessage(raceTypeNames(type).display); }

int isArenaRaceType(int type) { return isScoredRaceType(type); }

const char* difficultyName(int level) {
  return translateMessage(level == 1 ? "Intermediate" : level == 2 ? "Professional" : "Rookie");
}

int terrainTextureCount() { return gGround->textureList->count; }

const char* terrainTextureName(int index) {
  const CTextureList& list = *gGround->textureList;
  // Only the low 12 bits count, so 0x1005 means entry 5. The mask also makes a negative index
  // positive, and the bounds test then rejects whatever lies outside the table.
  index &= 0xFFF;
  return index < list.count && index < kTextureListCapacity ? list.entries[index].name : "";
}

void setTerrainTextureType(int index, int type) {
  CTextureList& list = *gGround->textureList;
  index &= 0xFFF;
  if (index < list.count && index < kTextureListCapacity) list.surfaceTypes[index] = type;
}
