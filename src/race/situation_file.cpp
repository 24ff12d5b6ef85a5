// Situation files and light levels: the reader of every version, the level
// set-up, the ground-box layers of old situations, the texture loading and
// the writer.
#include "race/situation_file.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/labelled_text.h"
#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"
#include "foundation/math/vector.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/cockpit_utils.h"
#include "net/net_game.h"
#include "world/course.h"
#include "race/course_minimap.h"
#include "race/event_script.h"
#include "race/mission.h"
#include "world/level.h"
#include "race/level_indicator.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/texture_cache.h"
#include "sim/simulation.h"
#include "sim/truck_models.h"
#include "scene/truck_textures.h"
#include "sound/sound.h"
#include "ui/editor_tools.h"
#include "scene/ai_life.h"
#include "world/backdrop.h"
#include "world/box_file.h"
#include "scene/display_list.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/model_manager.h"
#include "world/object_path.h"
#include "scene/particle.h"
#include "world/situation.h"
#include "scene/truck_draw.h"
#include "scene/truck_shadow.h"
#include "world/stadium.h"
#include "scene/view.h"
#include "sim/truck_setup.h"
#include "sim/vehicle_stats.h"
#include "world/visual_setup.h"

// The level file name from the situation's header. It is kept because setupLevel loads the level
// by it when there is no light-level stream, and writeSituation puts it back into the file.
char gSituationLevelLine[kLevelLineSize] = {};

namespace {

constexpr size_t kErrorSize = 512;
constexpr int kMinimumVersion = 3;
// How many lines each record of the old formats takes. These records are skipped, not read, so a
// wrong number would put every later section out of step.
constexpr int kLegacyVehicleRecordLines = 13;
constexpr int kLegacyPathRecordLines = 17;
constexpr int kLineSize = kLabelledLineSize;
// The codec settings must be those with which light levels were packed, or the stream will not
// unpack.
constexpr int32_t kLzwDictionary = 32768;
constexpr int kLzwWidth = 8;
constexpr int32_t kPipeBuffer = 2048;

void step(const char* name) { gLevelIndicator.step(translateMessage(name)); }

// A vehicle section's place, angles, motion and axle angles are finite
// numbers (a truck anywhere else could never move).
bool finiteState(const CVehicle& v) {
  return isFinite(v.wPos) && isFinite(v.wOrient) && isFinite(v.simData->bvel) && isFinite(v.simData->rates) &&
         std::isfinite(v.faxle.angle) && std::isfinite(v.faxle.steering_angle) && std::isfinite(v.raxle.angle) &&
         std::isfinite(v.raxle.steering_angle);
}

bool containsVersion(const char* line) {
  static const char kWord[] = "version";
  // Tries the word at every position without regard to case. A line that ends in the middle of the
  // word stops the inner loop, because its terminator matches no letter, so nothing beyond the
  // line is read.
  for (const char* p = line; *p; ++p) {
    size_t i = 0;
    while (kWord[i] && std::tolower(static_cast<unsigned char>(p[i])) == kWord[i]) ++i;
    if (!kWord[i]) return true;
  }
  return false;
}

// Gives every object that did not get its property set (its block was not
// read) one of its own, so that the next reset can destroy it.
void repairUnreadObjects(CSituation& s) {
  // Both readers of boxes raise boxCount as each object is stored, so this loop reaches the ones
  // made before a failure.
  for (int i = 0; i < s.boxCount; ++i) {
    CBox* object = s.boxes[i];
    if (!object || object->props) continue;
    object->props = new (std::nothrow) propsStruct();
    if (!object->props) FATAL_ERROR_IN(kSituationErrorFile, "Out of memory");
    object->props->clear();
    object->props->ownedByObject = 1;
  }
}

// Reads one situation's text, line by line, tracing the file and the line
// of every error.
class CSituationReader {
 public:
  CSituationReader(CSituation& situation, CInStream* stream)
      : mSituation(situation), mLines(stream), mText(&mLines) {}

  bool read();
  const char* error() const { return mError; }
  // The module a fatal stop on the error names: a refusal of the box module,
  // the lights, the course, the paths or the backdrop is that module's; every
  // other one is this reader's.
  const char* module() const { return mModule; }

 private:
  const char* fileName() const { return mSituation.fileName[0] ? mSituation.fileName : "(situation)"; }

  // Records the first error. The message is the game's text alone; the
  // file and line where it was found go to the debug trace.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // Only the first error is kept, since later ones are usually its consequences. The result is
    // false in either case, so a caller can return it directly.
    if (mFailed) return false;
    mFailed = true;
    va_list args;
    va_start(args, format);
    formatTextV(mError, sizeof mError, format, args);
    va_end(args);
    debugPrintf("%s (%s line %d)\n", mError, fileName(), int(mLines.lastLine()));
    return false;
  }
  bool corrupt() { return corrupt(int(mLines.lastLine()), nullptr); }
  // The same for a stretch of lines that begins at line, with the reason.
  bool corrupt(int line, const char* why) {
    if (mFailed) return false;
    mFailed = true;
    formatText(mError, sizeof mError, "Corrupt sit file : %s", fileName());
    if (why)
      debugPrintf("%s (line %d: %s)\n", mError, line, why);
    else
      debugPrintf("%s (line %d)\n", mError, line);
    return false;
  }
  // The error of the module that read the lines, named by the line it
  // stopped at and reported under that module.
  bool failedIn(const char* module, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    // Tested before mModule is touched, so the module named stays that of the first error.
    if (mFailed) return false;
    char text[kErrorSize];
    va_list args;
    va_start(args, format);
    formatTextV(text, sizeof text, format, args);
    va_end(args);
    mModule = module;
    // Passed on as an argument, not as the format, so a percent sign in a file's text is not taken
    // for a conversion.
    return fail("%s", text);
  }
  bool sectionFailed(const char* module, const char* text) { return failedIn(module, "%s", text); }
  bool courseFailed(const char* text) {
    if (mFailed) return false;
    mFailed = true;
    mModule = kCourseErrorFile;
    // The course's text is taken over as it is, without the file and line trace that fail writes.
    copyText(mError, sizeof mError, text);
    return false;
  }

  // For a mandatory line the end of the text is an error. Reads that may fail without harm go to
  // mText directly.
  bool line(char* out, size_t size) { return mText.line(out, size) || corrupt(); }
  bool skip(int lines = 1) { return mText.skip(lines) || corrupt(); }
  // A mandatory integer value line, read as "%d" reads it (text after the
  // number is ignored).
  bool number(int& out) {
    // The value is stored only on success, so out keeps its old content when the line is bad. A
    // line such as "12 trucks" reads as 12.
    char text[kLineSize];
    int value = 0;
    if (!line(text, sizeof text) || std::sscanf(text, "%d", &value) != 1) return corrupt();
    out = value;
    return true;
  }
  // A name that becomes a file name: plain and within its field.
  bool fileNameValue(const char* what, const char* name, size_t size) {
    if (!isPlainFileName(name)) return fail("%s \"%s\" is not a plain file name", what, name);
    // A field of 16 holds 15 characters and the terminator, so a name of 16 is refused.
    if (std::strlen(name) >= size) return fail("%s \"%s\" is longer than %d characters", what, name, int(size) - 1);
    return true;
  }

  bool header();
  bool racePart();
  bool vehicles();
  bool typeList();
  bool boxes();
  bool legacyBoxes(int count);
  bool sections();

  CSituation& mSituation;
  // Declared before mText, which is built with a pointer to it; members are constructed in this
  // order.
  CInStreamLines mLines;
  CLabelledText mText;
  bool mFailed = false;
  char mError[kErrorSize] = {};
  const char* mModule = kSituationErrorFile;
};

// The text is read strictly forward, so the parts must run in the order of the file. The first
// that fails stops the rest.
bool CSituationReader::read() {
  return header() && vehicles() && typeList() && boxes() && sections();
}

bool CSituationReader::header() {
  CSituation& s = mSituation;
  char text[kLineSize];
  if (!line(text, sizeof text)) return false;
  char levelLine[kLineSize];
  // Newer files begin with a label containing the word, then the number, then the level name. A
  // file without the label has the level name on its first line and counts as version 2, which is
  // why a stated version below 3 is refused.
  if (containsVersion(text)) {
    int version = 0;
    if (!number(version)) return false;
    if (version < kMinimumVersion) return corrupt();
    if (version > kSituationVersion)
      return fail("Invalid situation version: %d, current version is %d.  (You probably have an old .exe)", version,
                  kSituationVersion);
    s.version = version;
    if (!line(levelLine, sizeof levelLine)) return false;
  } else {
    s.version = 2;
    copyText(levelLine, sizeof levelLine, text);
  }
  // The name is checked before it is stored, as the level loader later uses it to open a file.
  if (!fileNameValue("Level file name", levelLine, sizeof gSituationLevelLine)) return false;
  copyText(gSituationLevelLine, sizeof gSituationLevelLine, levelLine);
  step("Loading world database");

  // Each of these fields has a label line before its value, hence the skip. The author came with
  // version 4 and the description with version 5.
  if (s.version >= 4 && !(skip() && line(s.authorName, sizeof s.authorName))) return false;
  if (s.version >= 5 && !(skip() && line(s.description, sizeof s.description))) return false;
  if (!racePart()) return false;

  if (!line(text, sizeof text)) return false;
  // A check that the reader is still in step: the view label begins with this letter, as in the
  // "viewmode" line that writeSituation puts out.
  if (text[0] != 'v' && text[0] != 'V') return corrupt();
  int mode = 0, distance = 0, pitch = 0, heading = 0, zoom = 0;
  if (!line(text, sizeof text) || std::sscanf(text, "%d,%d,%d,%d,%d", &mode, &distance, &pitch, &heading, &zoom) != 5)
    return corrupt();
  gMainView.mode = mode;
  gMainView.distance = distance;
  gMainView.pitch = pitch;
  gMainView.heading = heading;
  gMainView.zoom = float(zoom);

  // The race-time block is optional and known by the first character of its label. Without it the
  // times are 0 and every vehicle's race state is reset.
  if (mText.next('$')) {
    float unused = 0.0f;
    int unusedFlag = 0;
    racetime = raceStartTime = 0.0f;
    bonusLapFlag = 0;
    // A line that does not hold the three numbers is tolerated unless the text has ended.
    if (!mText.value(3, "%f,%f,%f", &racetime, &raceStartTime, &unused) && mText.stream()->isEof() == 1)
      return corrupt();
    // Text such as "nan" or "inf" can be read as a float, and such a time would spoil every later
    // calculation with it.
    if (!std::isfinite(racetime) || !std::isfinite(raceStartTime)) return corrupt();
    // Passes over the label and the values of the control flags, which writeSituation fills with
    // constants.
    if (!skip(2)) return false;
    if (!mText.value(2, "%d,%d", &unusedFlag, &bonusLapFlag) && mText.stream()->isEof() == 1) return corrupt();
  } else {
    racetime = raceStartTime = 0.0f;
    bonusLapFlag = 0;
    for (CVehicle& vehicle : s.vehicles) vehicle.resetRaceState();
  }
  return true;
}

bool CSituationReader::racePart() {
  CSituation& s = mSituation;
  // Every value gets its default first, because the whole block, the audio track and the ambient
  // line may each be absent.
  s.raceTrackName[0] = s.trackLogo[0] = 0;
  raceType = 0;
  gCdTrack = 0;
  gAmbientSound = 0;
  gTrackLength = 0.0f;
  gWeatherMask = 0xFFFF;
  if (!mText.next('!')) return true;
  // The test for a marker leaves its line in place, so the label still has to be skipped before
  // the value is read.
  if (!skip() || !line(s.raceTrackName, sizeof s.raceTrackName)) return false;
  // Files before version 5 carry extra lines here and after the logo, 4 and then 8, which have no
  // use any more.
  if (s.version < 5 && !skip(4)) return false;
  if (!skip() || !line(s.trackLogo, sizeof s.trackLogo)) return false;
  if (s.version < 5 && !skip(8)) return false;
  if (!skip() || !number(raceType)) return false;
  if (mText.next('@') && !(skip() && number(gCdTrack))) return false;
  // The track length is replaced by the course's length at set-up; nothing
  // reads the value the line gives.
  if (mText.next('!')) {
    char text[kLineSize];
    if (!skip() || !line(text, sizeof text) ||
        std::sscanf(text, "%d,%f,%d", &gAmbientSound, &gTrackLength, &gWeatherMask) != 3)
      return corrupt();
  }
  return true;
}

bool CSituationReader::vehicles() {
  CSituation& s = mSituation;
  step("Loading vehicles");
  if (!skip()) return false;
  // Files before version 6 hold one more vehicle state ahead of the count. It must be read to get
  // past it; the first vehicle of the list then goes into the same place.
  if (s.version < 6) s.vehicles[0].readState(&mLines);
  int count = 0;
  if (!number(count)) return false;
  if (count < 0) return corrupt();
  // A count equal to kMaxVehicles still fits; the check comes before the count is stored or used
  // as an index.
  if (count > kMaxVehicles) return fail("Too many vehicles");
  s.vehicleCount = count;
  for (int i = 0; i < count; ++i) {
    CVehicle& vehicle = s.vehicles[i];
    vehicle.objectIndex = int16_t(i);
    // Remembered before the section is read, so that the trace points to where the vehicle begins
    // and not to where reading stopped.
    const int sectionLine = int(mLines.line());
    vehicle.readState(&mLines);
    if (!finiteState(vehicle)) {
      char why[64];
      formatText(why, sizeof why, "vehicle %d's place, motion or axles are not finite", i + 1);
      return corrupt(sectionLine, why);
    }
    const char* name = vehicle.props->staticName;
    if (name[0] && !fileNameValue("Truck file name", name, kStaticNameSize)) return false;
  }
  gPlayerVehicle = &s.vehicles[0];
  // In a network game it is the vehicle at the local player's place in the player list.
  if (gNetGame.isActive()) {
    // A place that is not found or lies outside the vehicle array leaves the player at vehicle 0.
    const int place = gNetGame.findPlayer(gNetGame.myConnection, 0);
    if (place >= 0 && place < kMaxVehicles) gPlayerVehicle = &s.vehicles[place];
  }
  if (s.version < 6) {
    int records = 0;
    if (!number(records)) return false;
    // Old vehicle records are passed over, 13 lines each; a count of 0 or less skips nothing.
    for (int i = 0; i < records; ++i)
      if (!skip(kLegacyVehicleRecordLines)) return false;
  }
  return true;
}

bool CSituationReader::typeList() {
  step("Loading scenery");
  if (!skip()) return false;
  // Set before the version test, so that files without a type list are read with the default box
  // versions and not with those of the last situation.
  setDefaultBoxVersions();
  if (mSituation.version < 7) return true;
  int count = 0;
  // A count below zero lists no entries.
  if (!skip() || !number(count)) return false;
  for (int i = 0; i < count; ++i) {
    char text[kLineSize], name[kLineSize] = "";
    if (!line(text, sizeof text)) return false;
    std::sscanf(text, "%255s", name);
    SBoxClassRecord* record = findBoxClass(name);
    // A class this program does not know is passed over here. It becomes an error only if the box
    // list names an object of that class.
    if (!record) continue;
    // An entry without its version leaves the class's version as it is.
    int version = *record->versionBeingRead;
    std::sscanf(text, "%*s %d", &version);
    // A newer format may hold fields that the box readers cannot place, so the file is refused
    // before any box is read.
    if (version > record->currentVersion)
      return fail("Box type %s is saved in format version %d, but the latest version this .EXE supports is %d!", name,
                  version, record->currentVersion);
    *record->versionBeingRead = version;
  }
  return true;
}

bool CSituationReader::boxes() {
  CSituation& s = mSituation;
  int count = 0;
  // From version 7 on, a comment line stands before the count, before the names and before the
  // data, which accounts for the three skips in this function.
  if (s.version >= 7 && !skip()) return false;
  if (!number(count)) return false;
  if (count < 0) return corrupt();
  if (count > kMaxBoxes) return fail("Too many boxes!!!");
  if (s.version < 7) return legacyBoxes(count);

  if (!skip()) return false;
  for (int i = 0; i < count; ++i) {
    char text[kLineSize], name[kLineSize] = "";
    int number = 0;
    if (!line(text, sizeof text)) return false;
    // The number is not used, but a line without it is no entry of the list.
    if (std::sscanf(text, "%d %255s", &number, name) < 1) return corrupt();
    // A name from the file must pass three tests before an object is made: the class is known, it
    // can be created, and it is not a vehicle.
    const SBoxClassRecord* record = findBoxClass(name);
    if (!record) return failedIn(kBoxErrorFile, "Can't create box of unknown class type: %s", name);
    if (!record->create) return failedIn(kBoxErrorFile, "Can't create instance of abstract type %s", name);
    // Only world objects: vehicles belong to the vehicle sections.
    if (classDerivesFrom(record, CVehicle::classRecord().nameHash)) return fail("Unknown box class %s", name);
    s.boxes[i] = createBox(name, 0);
    // Raised with each object, so that after a failure repairUnreadObjects finds exactly the
    // objects made so far.
    s.boxCount = i + 1;
  }
  if (!skip()) return false;
  // The data blocks follow in the order of the name list, so each block is read by the object
  // created for the same index.
  for (int i = 0; i < count; ++i) {
    CBox* object = s.boxes[i];
    if (!object) return fail("Box list mismatch");
    object->objectIndex = int16_t(i);
    char error[kErrorSize];
    if (!tryReadBoxFile(object, &mLines, error, sizeof error)) return sectionFailed(kBoxErrorFile, error);
  }
  return true;
}

bool CSituationReader::legacyBoxes(int count) {
  CSituation& s = mSituation;
  // Filled with zeros, where 0 means no parent. The numbers are kept aside because a parent may
  // come later in the file than its child.
  std::unique_ptr<int[]> parents(new (std::nothrow) int[kMaxBoxes]());
  if (!parents) return fail("Out of memory");
  for (int r = 0; r < count; ++r) {
    CBox* object = nullptr;
    int parent = 0;
    char error[kErrorSize];
    if (tryReadLegacyBoxRecord(&mLines, r, s.version, &object, &parent, error, sizeof error) == kLegacyRecordFailed)
      return sectionFailed(kBoxErrorFile, error);
    // A record may be read correctly and still give no object. Such a record takes no place in the
    // list, so boxCount can end below count.
    if (!object) continue;
    object->objectIndex = int16_t(s.boxCount);
    parents[s.boxCount] = parent;
    s.boxes[s.boxCount++] = object;
  }
  for (int i = 0; i < s.boxCount; ++i) {
    CLinkableBox* linkable = boxCast<CLinkableBox>(s.boxes[i]);
    const int p = parents[i];
    if (!linkable || p == 0) continue;
    // Parent numbers start at 1: a 3 means boxes[2]. A number outside the list, or one naming an
    // object that cannot be linked, leaves the object without a parent.
    linkable->parent = p >= 1 && p <= s.boxCount ? boxCast<CLinkableBox>(s.boxes[p - 1]) : nullptr;
  }
  if (s.version < 6) {
    // A count nothing follows (its line may hold anything), then the old
    // object paths.
    int paths = 0;
    if (!skip() || !number(paths)) return false;
    for (int i = 0; i < paths; ++i)
      if (!skip(kLegacyPathRecordLines)) return false;
  }
  return true;
}

bool CSituationReader::sections() {
  char error[kErrorSize];
  // The lights and the paths are optional and announced by their first character; the course
  // between them must be present.
  if (mText.next('%')) {
    if (!skip()) return false;
    if (!gEnvLight.read(&mLines, error, sizeof error)) return sectionFailed(kEnvLightErrorFile, error);
  }
  step("Loading courses");
  if (!skip()) return false;
  if (!CCourse::load(&mLines, error, sizeof error)) return courseFailed(error);
  if (mText.next('#')) {
    step("Loading paths");
    if (!skip()) return false;
    if (!readPaths(&gObjectPaths, &mLines, error, sizeof error)) return sectionFailed(kObjectPathErrorFile, error);
  }
  // Two marker lines, read in turn whether or not the first matches; the
  // text may end before them.
  char marker[kLineSize] = "";
  // The result is not tested: at the end of the text the marker stays empty, matches nothing, and
  // the stadium is loaded with a null stream, which stands for a file without that section.
  mText.line(marker, sizeof marker);
  if (!CStadium::load(sameBoxName(marker, "*** Stadium ***") ? &mLines : nullptr, error, sizeof error))
    return sectionFailed(kSituationErrorFile, error);
  // Cleared so that a failed read cannot leave the first marker to be compared again.
  marker[0] = 0;
  mText.line(marker, sizeof marker);
  if (!readBackdrop(sameBoxName(marker, "*** Backdrop ***") ? &mLines : nullptr, error, sizeof error))
    return sectionFailed(kSkyErrorFile, error);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- reading

namespace {

bool readSituationText(CSituation* situation, CInStream* stream, char* error, size_t errorSize, const char** module) {
  // The old scene is cleared before the first line is read, so after a failure the previous
  // situation is gone and cannot be returned to.
  situation->reset(0);
  situation->resetVehicles();
  gSound.clearContinuousSounds();
  // In replay state 3 the indicator is not started again, though the reader's steps are still
  // reported to it.
  if (gReplayState != 3) gLevelIndicator.start(24);
  CSituationReader reader(*situation, stream);
  if (reader.read()) return true;
  // Makes the half-read situation fit for the next reset, which matters to tryReadSituation, whose
  // caller carries on after an error.
  repairUnreadObjects(*situation);
  copyText(error, errorSize, reader.error());
  if (module) *module = reader.module();
  return false;
}

}  // namespace

bool tryReadSituation(CSituation* situation, CInStream* stream, char* error, size_t errorSize) {
  return readSituationText(situation, stream, error, errorSize, nullptr);
}

void readSituation(CSituation* situation, CInStream* stream) {
  char error[kErrorSize];
  const char* module = kSituationErrorFile;
  // The stop names the module that refused the text, which need not be this one.
  if (!readSituationText(situation, stream, error, sizeof error, &module)) FATAL_ERROR_IN(module, "%s", error);
}

bool tryReadLightLevelHeader(CInStream* stream, const char* path, char* baseName, size_t baseNameSize, char* error,
                             size_t errorSize, bool translated, bool nameVersionRead) {
  // Chooses between the translated and the plain message. The format's arguments stay the same, so
  // a translation must keep its conversions in order.
  auto text = [translated](const char* format) { return translated ? translateFormat(format) : format; };
  int version = 0;
  if (streamScanf(stream, "LTE %d\n", &version) != 1 || version <= 0) {
    formatText(error, errorSize, text("%s is not a valid LTE file"), path);
    return false;
  }
  if (version > kLightLevelVersion) {
    // nameVersionRead decides which number the message shows: the one found in the file or the
    // highest one supported.
    formatText(error, errorSize, text("%s is invalid version %d"), path, nameVersionRead ? version : kLightLevelVersion);
    return false;
  }
  char name[kLineSize] = "";
  // The name later becomes part of a file name, "<name>.lvl", so a path or an overlong name is
  // refused here.
  if (streamReadLine(stream, name, sizeof name) < 0 || !isPlainFileName(name) || std::strlen(name) >= baseNameSize) {
    formatText(error, errorSize, "%s: the level name \"%s\" is not a plain file name of at most %d characters", path,
               name, int(baseNameSize) - 1);
    return false;
  }
  copyText(baseName, baseNameSize, name);
  return true;
}

void CSituation::load(const char* path, int runSetup) {
  if (!path) FATAL_ERROR_IN(kSituationErrorFile, "Unable to open situation file %s", "(null)");
  std::string name, extension;
  splitPath(path, nullptr, nullptr, &name, &extension);
  const std::string file = name + extension;
  // Both names must fit with their terminators; a cut name would open a different file, so the
  // load stops instead.
  if (name.size() >= sizeof baseName || file.size() >= sizeof fileName)
    FATAL_ERROR_IN(kSituationErrorFile, "Situation file name too long: %s", path);
  copyText(baseName, sizeof baseName, name.c_str());
  copyText(fileName, sizeof fileName, file.c_str());

  // Everything that is not a light level is read as plain text, from the "world" directory first
  // and then from the path as given.
  if (compareExtensions(extension.c_str(), ".lte") != 0) {
    CInStreamFile stream;
    if (!stream.openInDir("world", fileName, false) && !stream.open(path, false))
      FATAL_ERROR_IN(kSituationErrorFile, "Unable to open situation file %s", path);
    readSituation(this, &stream);
    stream.close();
    if (runSetup) setupLevel(this, nullptr);
    return;
  }

  gRace.loadCurrentLiteLevelIntoMemory(fileName);
  CInStreamMemory memory;
  memory.open(gRace.liteLevelData.data(), gRace.liteLevelSize);
  CLZWDecompress codec(kLzwDictionary, kLzwWidth);
  // The header, the situation text and the terrain lie one after another in a single packed
  // stream. They must be read in that order through this one pipe, which draws on the codec and
  // the memory stream declared above it.
  CInStreamPipe pipe(&codec, &memory, false, kPipeBuffer);
  char error[kErrorSize];
  // Replaces the base name taken from the path with the one in the header, from which setupLevel
  // forms the level's name.
  if (!tryReadLightLevelHeader(&pipe, path, baseName, sizeof baseName, error, sizeof error))
    FATAL_ERROR_IN(kSituationErrorFile, "%s", error);
  readSituation(this, &pipe);
  // The pipe now stands at the terrain block. Without set-up that block is left unread.
  if (runSetup) setupLevel(this, &pipe);
}

// ---------------------------------------------------------------- level set-up

void setupLevel(CSituation* situation, CInStream* stream) {
  CSituation& s = *situation;
  // A light level brings its own terrain in the stream; it goes in after loadLevel, on top of the
  // level that call loads. An ordinary situation takes everything from the level file named in its
  // header.
  if (stream) {
    char level[kMaxPathLength];
    formatText(level, sizeof level, "%s.lvl", s.baseName);
    loadLevel(level);
    gGround->readTerrainBlock(stream);
  } else {
    loadLevel(gSituationLevelLine);
  }
  // The course was read before this level's terrain came in: its arcs take
  // their heights and banks from it now.
  CCourse::fitToTerrain();
  // Has to wait until the level is loaded. The later tests for old situations ask for a version
  // below 3, so they treat 1 and 2 alike.
  if (s.version == 2 && gLevelType == 4) s.version = 1;

  if (s.setupTrucks)
    for (int i = 0; i < s.vehicleCount; ++i) setupTruck(&s.vehicles[i]);

  int checkpointObjects = 0;
  for (int i = 0; i < s.boxCount; ++i) {
    CBox* object = s.boxes[i];
    // The names are only gathered in this loop. The models are then loaded together, and after
    // that each object is set up, when the model it needs is there.
    if (s.loadObjectModels && object->props->staticName[0]) gObjectModels->reserve(object->props->staticName);
    if (boxCast<CCheckpoint>(object)) ++checkpointObjects;
  }
  if (s.loadObjectModels) {
    gObjectModels->loadSorted();
    for (int i = 0; i < s.boxCount; ++i) setupBoxObject(s.boxes[i]);
  }

  // A separate pass, because an offset depends on the parent as well and the objects are in no
  // given order.
  for (int i = 0; i < s.boxCount; ++i)
    if (CLinkableBox* linkable = boxCast<CLinkableBox>(s.boxes[i])) linkable->computeLinkOffset();

  s.trainCount = 0;
  for (int i = 0; i < s.boxCount; ++i) {
    CTrain* train = boxCast<CTrain>(s.boxes[i]);
    if (!train) continue;
    // Trains beyond the limit cause a warning and stay in the box list, but they are not entered
    // in the train list.
    if (s.trainCount < kMaxTrains) s.trains[s.trainCount++] = train;
    else CEditorTools::warningBox("%s", "Too many trains");
  }
  s.setTrainDirections();

  s.treasure = nullptr;
  // Ends at the first treasure in the list. One the player has already found in this situation is
  // moved to the origin.
  for (int i = 0; i < s.boxCount && !s.treasure; ++i) {
    CTreasure* treasure = boxCast<CTreasure>(s.boxes[i]);
    if (!treasure) continue;
    if (gRace.getMyTreasureFound(0, s.fileName)) treasure->wPos = CVector();
    s.treasure = treasure;
  }

  // King of the hill's zones: the trigger boxes of those names, centred where they stand.
  for (auto [zone, name] : {std::pair{&s.hillZone, kHillZoneName}, std::pair{&s.outerZone, kOuterZoneName}}) {
    *zone = SRaceZone{};
    if (CBox* object = s.findObjectByName(name); object && object->props) *zone = SRaceZone{object->wPos, object};
  }

  if (!gRace.noCheckpoints && checkpointObjects > 0) {
    checkpointCount = 0;
    int n = 0;
    for (int i = 0; i < s.boxCount; ++i) {
      CCheckpoint* checkpoint = boxCast<CCheckpoint>(s.boxes[i]);
      if (!checkpoint) continue;
      if (n >= kMaxCheckpoints) FATAL_ERROR_IN(kSituationErrorFile, "Too many checkpoints on this sit");
      // Each checkpoint gets two copies, one of its own size and a wide one, 3 times as large in x
      // and 2 times in y: 20 by 10 becomes 60 by 20.
      s.checkpoints[n].assignSecondLevel(*checkpoint);
      s.checkpoints[n].props->scrapePoints = s.checkpoints[n].props->scrape;
      CCheckpoint& wide = s.wideCheckpoints[n];
      wide.assignSecondLevel(*checkpoint);
      wide.props->size.x *= 3.0f;
      wide.props->size.y *= 2.0f;
      // Runs after the enlargement, so that the set-up works from the wide size.
      setupBoxObject(&wide);
      checkpointCount = ++n;
    }
  }

  // Adds boxes to the list, so it must stand before the display grid, the collision grid and the
  // other lists built below, or they would miss them.
  if (s.version < 3) readGroundBoxLayers(&s);

  step("Preparing simulator");
  step("Loading truck models");
  if (s.emptyHookSwitch) resetCockpit();
  statsLoadHook();

  // From here on the course's measured length replaces the value read from the file.
  gTrackLength = CCourse::getLength();
  gDisplayList.buildGrid();
  s.buildPhysicsCandidates();
  s.buildAnimatedObjects();
  s.buildChildLists();
  s.buildLinkRoots();
  s.buildSelfShadowingObjects();
  s.buildCollisionGrid();
  skyLevelReset();
  if (s.initParticles) gParticles->initialize();
  if (s.setupWildlife) gAILife.setup();

  // Race type 6 takes its script from the current mission, and only while missions are active. Any
  // other type uses a script with the situation's base name, if the SCRIPTS directory has one; its
  // absence is no error.
  if (raceType == 6) {
    if (gMissionManager.active) {
      char script[kMaxPathLength];
      CMissionManager::scriptNameOf(gMissionManager.getCurrentMission().fileName, script, sizeof script);
      gEventScript.load(script);
    }
  } else {
    char script[kMaxPathLength];
    formatText(script, sizeof script, "%s.sc", s.baseName);
    SFileInfo info;
    joinPath(info.name, "SCRIPTS", script);
    if (getFileInfo(&info)) gEventScript.load(script);
  }
}

// ---------------------------------------------------------------- ground-box layers

namespace {

bool readLayer(const char* stem, const char* extension, std::vector<uint8_t>& out) {
  const std::string name = std::string(stem) + extension;
  return readWholeFile("data", name.c_str(), out);
}

}  // namespace

void readGroundBoxLayers(CSituation* situation) {
  CSituation& s = *situation;
  char stem[80];
  copyText(stem, sizeof stem, s.altitudeFileName ? s.altitudeFileName : "");
  // The layers share the altitude file's name up to its first dot, so a name without a dot stops
  // the load.
  char* dot = std::strchr(stem, '.');
  if (!dot) FATAL_ERROR_IN(kSituationErrorFile, "Cannot find extension in altitude file");
  *dot = 0;

  const size_t tiles = size_t(gGround->width) * size_t(gGround->depth);
  std::vector<uint8_t> lower, upper, faces;
  // A missing first layer means that the level has no ground boxes. Once it exists, the other two
  // files must exist as well and be large enough.
  if (!readLayer(stem, ".ra0", lower)) return;
  if (lower.size() < tiles) FATAL_ERROR_IN(kSituationErrorFile, "Unable to read ground box layer 0");
  if (!readLayer(stem, ".ra1", upper) || upper.size() < tiles)
    FATAL_ERROR_IN(kSituationErrorFile, "Unable to read ground box layer 1");
  if (!readLayer(stem, ".cl0", faces)) FATAL_ERROR_IN(kSituationErrorFile, "Unable to read ground box texture");
  // Six face codes belong to each tile, in one byte or in two. For 256 x 256 tiles a file of
  // exactly 393,216 bytes holds byte codes; otherwise at least 786,432 are needed.
  const bool byteCodes = faces.size() == tiles * 6;
  if (!byteCodes && faces.size() < tiles * 12) FATAL_ERROR_IN(kSituationErrorFile, "Unable to read ground box texture");

  const float tile = gGround->tileSize;
  int created = 0;
  for (int row = 0; row < gGround->depth; ++row) {
    for (int column = 0; column < gGround->width; ++column) {
      const size_t i = size_t(row) * size_t(gGround->width) + size_t(column);
      // Two-byte codes have the low byte first: 0x34 followed by 0x12 gives 0x1234.
      uint16_t codes[6];
      for (int k = 0; k < 6; ++k)
        codes[k] = byteCodes ? faces[i * 6 + size_t(k)]
                             : uint16_t(faces[i * 12 + size_t(k) * 2] | faces[i * 12 + size_t(k) * 2 + 1] << 8);
      const int b0 = lower[i], b1 = upper[i];
      const int index = s.boxCount + created;
      // Equal heights mean that no box stands on this tile. When the box array is full, the
      // remaining tiles are passed over.
      if (b1 == b0 || index >= kMaxBoxes) continue;
      if (s.boxes[index]) FATAL_ERROR_IN(kSituationErrorFile, "Box already allocated");
      CBox* box = createBox("CGroundBox", 0);
      s.boxes[index] = box;
      box->setName(nullptr);
      // Layer heights count in steps of 2. With b0 = 3 and b1 = 7 the box reaches from 6 to 14, so
      // its centre is at 6 + 8 / 2 = 10 and its height is 8.
      box->wPos = CVector(float(column) * tile + tile / 2.0f, float(2 * b0 + (2 * b1 - 2 * b0) / 2),
                          float(row) * tile + tile / 2.0f);
      box->props->size = CVector(tile, float(2 * b1 - 2 * b0), tile);
      box->objectIndex = int16_t(index);
      setupBoxObject(box);
      // The name field serves as storage for the face codes: code k, from 1 to 6, sits in bytes 2k
      // and 2k + 1, low byte first, 14 bytes in all. The zero at the front makes the field read as
      // an empty name, so it is not taken for a model file.
      auto* name = reinterpret_cast<uint8_t*>(box->props->staticName);
      name[0] = name[1] = 0;
      for (int k = 1; k <= 6; ++k) {
        name[2 * k] = uint8_t(codes[k - 1] & 0xFF);
        name[2 * k + 1] = uint8_t(codes[k - 1] >> 8);
      }
      ++created;
    }
  }
  // Added only at the end, because index is worked out from the old boxCount plus created.
  s.boxCount += created;
}

// ---------------------------------------------------------------- textures

namespace {

// Rebuilds a palettised texture with an opacity map: index 0 is transparent.
void colourKeyTexture(STextureRef& ref) {
  loadTexture(ref, 0);
  // Only a texture with a palette has an index 0 to make transparent; one with direct colours is
  // left as it was loaded.
  if (!gTextureTexels || !gTexturePalette || gTextureIsBgra || gTextureSize <= 0) return;
  const size_t count = size_t(gTextureSize) * size_t(gTextureSize);
  uint8_t* pixels = new (std::nothrow) uint8_t[count];
  if (!pixels) FATAL_ERROR_IN(kSituationErrorFile, "Out of memory");
  uint8_t* palette = new (std::nothrow) uint8_t[768];
  if (!palette) FATAL_ERROR_IN(kSituationErrorFile, "out of memory");
  uint8_t* opacity = new (std::nothrow) uint8_t[count];
  if (!opacity) FATAL_ERROR_IN(kSituationErrorFile, "Out of memory");
  // Works on copies because the loaded texels and palette are held in the loader's shared globals.
  // The palette is 256 entries of 3 bytes.
  std::memcpy(pixels, gTextureTexels, count);
  std::memcpy(palette, gTexturePalette, 768);
  // Index 0 becomes fully transparent and every other index fully opaque; there is nothing in
  // between.
  for (size_t i = 0; i < count; ++i) opacity[i] = pixels[i] ? 255 : 0;
  CMini3D::updateTexture(ref, gTextureSize, pixels, palette, opacity);
}

}  // namespace

void CSituation::loadTextures() {
  step("Loading object textures");
  if (gObjectModels) {
    if (version < 3) {
      // The old mode covers only this load. Afterwards the models whose first part is marked
      // transparent get their colour key, which needs the material data to be in place.
      oldTextureMode = 1;
      gObjectModels->loadTextures();
      oldTextureMode = 0;
      for (C3DModel* model : gObjectModels->models)
        if (model && model->partCount > 0 && model->parts[0]->material.transparent)
          colourKeyTexture(model->parts[0]->material.texture);
    } else {
      gObjectModels->loadTextures();
    }
  }
  step("Loading vehicle textures");
  loadTruckTextures();
  if (gWheelModels) gWheelModels->loadTextures();
  if (gRunningGearModels) gRunningGearModels->loadTextures();
  if (raceType == kRaceTypeBombTag) {
    // The bomb is fetched by name because it belongs to the race type and need not be among the
    // situation's objects.
    getObjectModel("bomb.smf")->loadTextures();
    loadTruckFuseTextures();
  }
  cacheTruckShadows();
  loadTruckReflectionTexture();
}

// ---------------------------------------------------------------- writing

bool writeSituation(CSituation* situation, COutStream* out) {
  // Writes the newest format whatever version was read. The first characters of the labels, such
  // as '!', '@' and '$', are what CSituationReader looks for, so labels and their order must
  // change in both places. The zoom loses its fraction: 28.9 is written as 28.
  CSituation& s = *situation;
  bool ok =
      streamPrintf(out, "version\n%d\n%s\nauthorName\n%s\ndetailed description\n%s\n", kSituationVersion,
                   gSituationLevelLine, s.authorName, s.description) >= 0 &&
      streamPrintf(out, "!Race Track Name\n%s\nTrack Logo .BMP file\n%s\nTrack Race Type\n%d\n", s.raceTrackName,
                   s.trackLogo, raceType) >= 0 &&
      streamPrintf(out, "@Redbook Audio Track\n%d\n!ambient sound,track length,weather mask\n%d,%f,%d\n", gCdTrack,
                   gAmbientSound, double(CCourse::getLength()), gWeatherMask) >= 0 &&
      streamPrintf(out, "viewmode,spotd,spotp,spoth,zoom\n%d,%d,%d,%d,%d\n", gMainView.mode, gMainView.distance,
                   gMainView.pitch, gMainView.heading, int(gMainView.zoom)) >= 0 &&
      streamPrintf(out, "$racetime, raceStartTime, dragDebugTimer\n%f,%f,%f\n", double(racetime),
                   double(raceStartTime), 0.0) >= 0 &&
      streamPrintf(out, "controlflag, autoShift, autoStage, bothStaged, bothStagedPrev\n0,1,0,0,0\n") >= 0 &&
      streamPrintf(out, "stageComFlag, bonusLapFlag\n%d,%d\n*** Vehicles ***\n%d\n", 0, bonusLapFlag,
                   s.vehicleCount) >= 0;
  // Each loop tests ok, so writing stops at the first failure and the result is false.
  for (int i = 0; ok && i < s.vehicleCount; ++i) s.vehicles[i].writeState(out);

  ok = ok && streamPrintf(out, "*** Boxes ***\n// boxTypeList\n%d\n", boxClassCount()) >= 0;
  // Records the format version of every known class, which typeList uses to choose how the boxes
  // are read.
  for (int i = 0; ok && i < boxClassCount(); ++i)
    ok = streamPrintf(out, "%s %d\n", boxClassAt(i)->name, boxClassAt(i)->currentVersion) >= 0;
  ok = ok && streamPrintf(out, "// boxCount\n%d\n// Box name list\n", s.boxCount) >= 0;
  // The names and the data blocks below run over the same list in the same order, which is what
  // lets the reader pair them by index.
  for (int i = 0; ok && i < s.boxCount; ++i)
    ok = streamPrintf(out, "%d %s\n", i + 1, s.boxes[i]->getClassRecord()->name) >= 0;
  ok = ok && streamPrintf(out, "// Box data list\n") >= 0;
  char error[kErrorSize];
  for (int i = 0; ok && i < s.boxCount; ++i) ok = tryWriteBoxFile(s.boxes[i], out, error, sizeof error);

  // The lights heading is an argument and not a format, so both percent signs reach the file; the
  // reader needs only the first.
  return ok && streamPrintf(out, "%s\n", "%%*** Environmental Lights ***") >= 0 && gEnvLight.write(out) &&
         streamPrintf(out, "*** Course ***\n") >= 0 && CCourse::save(out) &&
         streamPrintf(out, "#*** Paths ***\n") >= 0 && writePaths(&gObjectPaths, out) &&
         streamPrintf(out, "*** Stadium ***\n") >= 0 && CStadium::save(out) &&
         streamPrintf(out, "*** Backdrop ***\n") >= 0 && writeBackdrop(out);
}

void writeSituationFile(CSituation* situation, const char* fileName) {
  COutStreamFile file;
  // A bare name goes into the "world" directory, where CSituation::load looks first; anything with
  // a path is written where it says.
  const bool opened = isPlainFileName(fileName) ? file.openInDir("world", fileName, "wt") : file.open(fileName, "wt");
  if (!opened) FATAL_ERROR_IN(kSituationErrorFile, "Unable to create %s", fileName);
  const bool written = writeSituation(situation, &file);
  // The file is closed even when writing failed, and an error on closing counts too, since
  // buffered data may fail to reach the disk only then.
  if (!file.close() || !written) FATAL_ERROR_IN(kSituationErrorFile, "Unable to create %s", fileName);
  std::string name, extension;
  splitPath(fileName, nullptr, nullptr, &name, &extension);
  // The situation takes the new name only after a successful save, and without its directory, as
  // load stores it.
  copyText(situation->fileName, sizeof situation->fileName, (name + extension).c_str());
}
