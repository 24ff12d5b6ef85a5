/*
 * Keeps the race's table of tracks and fills each entry by reading the head of a situation.
 * loadWorldTracks starts the table over from "world"; loadTrackList then passes each line of the
 * custom list to addCustomTrack, so it has to run second. Both paths go through readTrackFile,
 * which hands a plain situation to readTrackHeader directly and a light level by way of the LZW
 * pipe. Checksums are worked out on demand and cached in the entry, with their times in an array
 * beside the table. The bytes of one light level are held in memory under its name.
 */
#include "race/track_list.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file.h"
#include "foundation/files/pod_manager.h"
#include "foundation/io/codecs.h"
#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/ai_manager.h"
#include "race/race.h"
#include "world/level.h"
#include "race/race_hooks.h"
#include "ui/editor_tools.h"
#include "ui/str_list.h"
#include "race/situation_file.h"

namespace {

constexpr int kHeaderLineSize = 256;
constexpr int kLowestVersion = 3;
constexpr int kHighestVersion = 7;
constexpr float kDefaultTrackLength = 6000.0f;
constexpr float kLapLengthBase = 15000.0f;
constexpr int kArenaLaps = 5;
// The dictionary size and code width have to match those the light levels were compressed with, or
// the codes decode to garbage.
constexpr int32_t kLiteDictionary = 32768;
constexpr int kLiteCodeWidth = 8;
constexpr int32_t kLitePipeBuffer = 2048;
constexpr const char* kCustomFolder = "customtracks";
constexpr const char* kTrackListFile = "tracklist.txt";

long defaultClock() { return long(std::time(nullptr)); }
// Every time in gChecksumTime comes from this clock; the default counts seconds.
long (*gClock)() = defaultClock;
// Runs parallel to CRace::tracks by index, so code that moves or replaces an entry has to do the
// same to its time.
long gChecksumTime[kMaxTracks] = {};

int fail(char* reason, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Formats the message into reason when there is room for one and returns 0 in any case, so that a
// caller can write "return fail(...)". A null reason or a size of zero just drops the text.
int fail(char* reason, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (reason && size > 0) formatTextV(reason, size_t(size), format, args);
  va_end(args);
  return 0;
}

void upperCase(char* text) {
  // The cast matters: toupper is undefined for negative values, which a signed char holds for
  // characters above 127.
  for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

bool readLine(CInStream* in, char* line, int size) {
  // Emptied first because several callers ignore the result: after a failed read they should find
  // an empty line and not what the buffer held before. A length of 0 is a blank line and counts as
  // read.
  line[0] = 0;
  return streamReadLine(in, line, size) >= 0;
}

// A number line as "%d" reads it: the leading number (held within an int),
// text after it ignored; false when the line has none.
bool readInt(CInStream* in, int& value) {
  char line[kHeaderLineSize];
  if (!readLine(in, line, sizeof line)) return false;
  char* end = nullptr;
  // strtoll saturates on overflow and the clamp then brings the value into int range, so
  // "9999999999" gives 2147483647 and "12 laps" gives 12.
  const long long v = std::strtoll(line, &end, 10);
  if (end == line) return false;
  value = int(std::clamp<long long>(v, INT_MIN, INT_MAX));
  return true;
}

bool sameName(const char* a, const char* b) { return comparePodNames(a, b) == 0; }

bool isLiteName(const char* name) {
  std::string extension;
  splitPath(name, nullptr, nullptr, nullptr, &extension);
  return compareExtensions(extension.c_str(), ".lte") == 0;
}

// A folder given as "customtracks" with or without its separator.
bool isCustomFolder(const std::string& folder) {
  return sameName(folder.c_str(), "customtracks\\") || sameName(folder.c_str(), "customtracks/") ||
         sameName(folder.c_str(), "customtracks");
}

// What a custom pod may hold: its situations under "world" and the data of
// its level. Anything else (truck files, parts, scripts, missions, settings,
// files of the game's own folder) would stand in for the game's own files.
bool isLevelDataEntry(const char* entry) {
  std::string folder, extension;
  splitPath(entry, nullptr, &folder, nullptr, &extension);
  // The folder must be exactly "world\", so a situation in a subfolder of it is refused.
  if (sameName(folder.c_str(), "world\\")) return compareExtensions(extension.c_str(), ".sit") == 0;
  // These folders are compared as a prefix, so entries in their subfolders pass too, whatever
  // their extension.
  for (const char* allowed : {"levels\\", "data\\", "art\\", "models\\", "ai\\"})
    if (folder.size() >= std::strlen(allowed) && comparePodNames(folder.substr(0, std::strlen(allowed)).c_str(), allowed) == 0)
      return true;
  return false;
}

}  // namespace

// Null puts the default clock back.
void setTrackClock(long (*seconds)()) { gClock = seconds ? seconds : defaultClock; }

// Fills the entry from the stream, which must stand at the start of the situation's text. The
// caller sets track->fileName beforehand, since the check for AI course files uses it. Returns 1,
// or 0 with the reason; a failure may leave the entry partly filled.
int readTrackHeader(CInStream* in, STrackInfo* track, char* reason, int size, int* version) {
  char line[kHeaderLineSize];
  // Holds for a file without a VERSION line, whose first line is already the level line.
  int fileVersion = 2;
  if (!readLine(in, line, sizeof line)) return fail(reason, size, "%s", translateMessage("File is corrupt"));
  upperCase(line);
  if (std::strstr(line, "VERSION")) {
    // An unreadable number becomes -1 and so falls below the lowest version, giving the same
    // "corrupt" message.
    if (!readInt(in, fileVersion)) fileVersion = -1;
    if (fileVersion < kLowestVersion) return fail(reason, size, "%s", translateMessage("File is corrupt"));
    if (fileVersion > kHighestVersion)
      return fail(reason, size, translateFormat("Version %d is unsupported"), fileVersion);
    // With a version line present, the level line comes next. A failed read leaves it empty, and
    // the ".LVL" test below then rejects the file.
    readLine(in, line, sizeof line);
    upperCase(line);
  }
  track->situationVersion = fileVersion;
  if (!std::strstr(line, ".LVL")) return fail(reason, size, "%s", translateMessage("File is corrupt"));
  // The two skips add up: none for versions 2 and 3, two lines for version 4, four from version 5
  // on.
  if (fileVersion > 3) streamSkipLines(in, 2);
  if (fileVersion > 4) streamSkipLines(in, 2);

  float length = kDefaultTrackLength;
  int type = 2;
  track->displayName[0] = 0;
  readLine(in, line, sizeof line);
  // Without this marker the entry keeps an empty display name, type 2 and the default length.
  if (line[0] == '!') {
    char name[kTrackDisplayNameSize] = "";
    readLine(in, name, sizeof name);
    copyText(track->displayName, sizeof track->displayName, name);
    // The distance from the name to the type depends on the version: 4 + 2 + 8 + 1 = 15 lines
    // before version 5, and 2 + 1 = 3 lines from then on.
    if (fileVersion < 5) streamSkipLines(in, 4);
    streamSkipLines(in, 2);
    if (fileVersion < 5) streamSkipLines(in, 8);
    streamSkipLines(in, 1);
    if (!readInt(in, type) || type < 0 || type > 6)
      return fail(reason, size, "%s", translateMessage("File is corrupt"));
    // Types 0 and 1 are well-formed numbers but cannot be listed, so they get a message of their
    // own; values outside 0 to 6 mean a corrupt file.
    if (type < 2) return fail(reason, size, translateFormat("Invalid track type %d"), type);
    // Both optional blocks are recognised by peeking, so nothing is consumed when they are absent.
    if (in->peekChar() == '@') streamSkipLines(in, 2);
    if (in->peekChar() == '!') {
      readLine(in, line, sizeof line);
      if (line[0] == '!') {
        int ambient = 0, weather = 0;
        float value = 0.0f;
        readLine(in, line, sizeof line);
        // Two values are enough, as the length is the second one: "1,8000" sets it to 8000, while
        // "1" alone leaves the default.
        if (std::sscanf(line, "%d,%f,%d", &ambient, &value, &weather) >= 2) length = value;
      }
    }
  }
  track->raceType = type;
  // A length that is no positive distance keeps the default; the laps stay within the lap slots.
  if (!(length > 0.0f) || !std::isfinite(length)) length = kDefaultTrackLength;
  if (type == kRaceTypeCircuit) {
    // Shorter courses get more laps: 6000 gives 15000 / 6000 + 1 = 3.5, so 3 laps, and anything
    // longer than 15000 gives 1. The limit is tested as a float because a tiny length yields a
    // quotient too large to convert to int.
    const float laps = kLapLengthBase / length + 1.0f;
    track->defaultLaps = laps >= float(kMaxLapCount) ? kMaxLapCount : int(laps);
  } else {
    track->defaultLaps = type == kRaceTypeKing || type == kRaceTypeBombTag ? kArenaLaps : 1;
  }
  const size_t n = std::strlen(track->displayName);
  if (n > 0 && track->displayName[n - 1] == '\n') track->displayName[n - 1] = 0;
  copyText(track->displayName, sizeof track->displayName, translateMessage(track->displayName));
  track->aiAllowed = (type == kRaceTypeCircuit || type == kRaceTypeRally) && !isLiteName(track->fileName) &&
                     gAIManager.countCourseFiles(track->fileName) > 0;
  // Zero means "not computed", so getTrackChecksum reads the files again.
  track->checksum = 0;
  if (version) *version = fileVersion;
  return 1;
}

int readLiteTrackHeader(CInStream* file, STrackInfo* track, char* reason, int size) {
  // One byte more than the limit, so that an oversized file shows itself by filling the extra
  // byte.
  std::vector<uint8_t> bytes(size_t(kMaxLiteLevelSize) + 1);
  const int32_t got = file->read(bytes.data(), int32_t(bytes.size()));
  if (got < 1 || got > kMaxLiteLevelSize) return fail(reason, size, "%s", translateMessage("File is too big"));
  CInStreamMemory memory;
  memory.open(bytes.data(), got);
  CLZWDecompress codec(kLiteDictionary, kLiteCodeWidth);
  CInStreamPipe pipe(&codec, &memory, false, kLitePipeBuffer);
  char baseName[kHeaderLineSize];
  std::string error;
  char text[kTrackReasonSize];
  // Has to come first: both header readers draw on the same pipe, and this one leaves it at the
  // situation's text.
  if (!tryReadLightLevelHeader(&pipe, track->fileName, baseName, sizeof baseName, text, sizeof text, true, true))
    return fail(reason, size, "%s", text);
  return readTrackHeader(&pipe, track, reason, size);
}

// Reads the header of the file named in track->fileName, choosing folder and format by its
// extension. The archive rule at the end applies to plain situations only, as light levels return
// before it.
int readTrackFile(STrackInfo* track, char* reason, int size) {
  if (reason && size > 0) reason[0] = 0;
  // The name comes from files and peers: it must stay in its folder.
  const bool plain = isPlainFileName(track->fileName);
  if (isLiteName(track->fileName)) {
    CInStreamFile file;
    if (!plain || !file.openInDir(kCustomFolder, track->fileName, true))
      return fail(reason, size, translateFormat("Can't open %s\\%s"), kCustomFolder, track->fileName);
    return readLiteTrackHeader(&file, track, reason, size);
  }
  if (!plain) return fail(reason, size, translateFormat("Can't find world\\%s"), track->fileName);
  SFileInfo info;
  // getFileInfo looks up the path placed in info.name and reports where the file really lies,
  // which the archive rule below needs.
  joinPath(info.name, "world", track->fileName);
  CInStreamFile file;
  if (!getFileInfo(&info) || !file.openInDir("world", track->fileName, false))
    return fail(reason, size, translateFormat("Can't find world\\%s"), track->fileName);
  int version = 0;
  if (!readTrackHeader(&file, track, reason, size, &version)) return 0;
  if (version >= 3) {
    // A newer situation is listed only from a pod archive of its own.
    std::string podName, podExtension, trackName;
    splitPath(info.physicalPath, nullptr, nullptr, &podName, &podExtension);
    splitPath(track->fileName, nullptr, nullptr, &trackName, nullptr);
    const bool fromPod = info.inArchive && compareExtensions(podExtension.c_str(), ".pod") == 0;
    // The archive must bear the track's own base name: "hill.sit" is accepted from "hill.pod" but
    // not from "pack.pod". Missions may come from a pod of any name.
    if (!fromPod || (track->raceType != kRaceTypeMission && !sameName(podName.c_str(), trackName.c_str())))
      return fail(reason, size, "%s", "");
  }
  return 1;
}

// ---------------------------------------------------------------- the race object's list

const STrackInfo* CRace::currentTrackInfo() const {
  // Null when no valid track is chosen, which includes index 0 of an empty table.
  return currentTrackIndex >= 0 && currentTrackIndex < trackCount ? &tracks[currentTrackIndex] : nullptr;
}

void CRace::loadWorldTracks() {
  CStrList names;
  names.addFileNames("world", "*.sit");
  trackCount = 0;
  for (int i = 0; i < names.getCount(); ++i) {
    const char* name = names.get(i);
    if (sameName(name, "dorn.sit")) continue;
    if (trackCount >= kMaxTracks) {
      CEditorTools::warningBox("%s", translateMessage("Maximum number of tracks exceeded - discarding extra tracks"));
      break;
    }
    // The entry is filled in place but counted only on success, so a rejected track's slot is
    // reused by the next name.
    STrackInfo& track = tracks[trackCount];
    track = STrackInfo{};
    char reason[kTrackReasonSize] = "";
    if (std::strlen(name) >= sizeof track.fileName) {
      CEditorTools::errorBox(translateFormat("Can't use track %s: %s"), name, translateMessage("File name too long"));
      continue;
    }
    copyText(track.fileName, sizeof track.fileName, name);
    if (readTrackFile(&track, reason, sizeof reason)) {
      gChecksumTime[trackCount] = 0;
      ++trackCount;
    } else if (reason[0]) {
      CEditorTools::errorBox(translateFormat("Can't use track %s: %s"), name, reason);
    }
  }
  // setCurrentTrack returns early for an unchanged index, so without this reset a reload with
  // track 0 current would keep the old race type.
  currentTrackIndex = -1;
  setCurrentTrack(0);
}

// Adds a light level (content type 1) or a pod (2) from the custom folder, or goes by the
// extension when given -1. A file name already in the table has its entry read again instead of
// being listed twice. Returns 1, or 0 with the reason.
int CRace::addCustomTrack(const char* path, int contentType, char* reason, int size) {
  if (reason && size > 0) reason[0] = 0;
  // Forgets which light level is in memory, so that the next load reads the file again even under
  // the same name.
  liteLevelName[0] = 0;
  if (!path) path = "";
  std::string folder, name, extension;
  splitPath(path, nullptr, &folder, &name, &extension);
  if (contentType == -1) {
    if (compareExtensions(extension.c_str(), ".lte") == 0) contentType = 1;
    else if (compareExtensions(extension.c_str(), ".pod") == 0) contentType = 2;
    else return fail(reason, size, translateFormat("Can't determine track type from extension: '%s'"), extension.c_str());
  }
  if (contentType != 1 && contentType != 2)
    return fail(reason, size, translateFormat("Invalid track content type: %d"), contentType);

  std::string fileName;
  if (contentType == 1) {
    if (compareExtensions(extension.c_str(), ".lte") != 0 || !isCustomFolder(folder))
      return fail(reason, size, translateFormat("Lite level files must be %s\\*.lte"), kCustomFolder);
    fileName = name + extension;
  } else {
    if (compareExtensions(extension.c_str(), ".pod") != 0 || !isCustomFolder(folder))
      return fail(reason, size, translateFormat("Full pod level files must be %s\\*.pod"), kCustomFolder);
    CPodFile pod;
    std::string error;
    if (!pod.mount(path, &error)) return fail(reason, size, translateFormat("Can't mount %s: %s"), path, error.c_str());
    // The pod is opened on its own here and each entry is checked before the archive manager gets
    // to mount it. The loop goes on after the first situation, which names the track, because one
    // foreign entry later on still refuses the whole pod.
    for (int i = 0; i < pod.entryCount(); ++i) {
      const char* entry = pod.entry(i).name;
      if (!isLevelDataEntry(entry))
        return fail(reason, size, translateFormat("Can't mount %s: %s"), path,
                    formatString(translateFormat("%s is not part of a level"), entry).c_str());
      std::string entryFolder, entryName, entryExtension;
      splitPath(entry, nullptr, &entryFolder, &entryName, &entryExtension);
      if (fileName.empty() && sameName(entryFolder.c_str(), "world\\") &&
          compareExtensions(entryExtension.c_str(), ".sit") == 0)
        fileName = entryName + entryExtension;
    }
    pod.release();
    if (fileName.empty())
      return fail(reason, size, translateFormat("%s does not contain any .sit files in the world\\ directory"), path);
  }
  if (fileName.size() >= size_t(kTrackFileNameSize))
    return fail(reason, size, translateFormat("Can't use track '%s': %s"), path, translateMessage("File name too long"));

  int index = findTrack(fileName.c_str());
  if (index < 0 && trackCount >= kMaxTracks) return fail(reason, size, "%s", translateMessage("Can't add any more tracks."));
  // A pod the archive manager refuses leaves the situation to be read from
  // wherever it is found; the header's own checks then decide.
  if (contentType == 2 && gPod) gPod->mount(path, nullptr);
  if (index < 0) {
    index = trackCount++;
    tracks[index] = STrackInfo{};
  }
  STrackInfo& track = tracks[index];
  copyText(track.fileName, sizeof track.fileName, fileName.c_str());
  // Set before the header is read, because removeTrack below stops with a fatal error on an entry
  // that is not custom.
  track.custom = 1;
  gChecksumTime[index] = 0;
  char header[kTrackReasonSize] = "";
  if (readTrackFile(&track, header, sizeof header)) {
    gNetGame.localSettingsChanged();
    return 1;
  }
  fail(reason, size, translateFormat("Can't use track '%s': %s"), path, header);
  removeTrack(index);
  return 0;
}

// Takes a custom track out of the table; a bad index or a track that is not custom is fatal.
void CRace::removeTrack(int index) {
  if (index < 0 || index >= trackCount || !tracks[index].custom)
    FATAL_ERROR_IN(kTrackListErrorFile, "%s", translateMessage("removeTrack - track not custom"));
  if (startTrack == index) startTrack = -1;
  if (currentTrackIndex == index) setCurrentTrack(0);
  for (int i = index; i + 1 < trackCount; ++i) {
    tracks[i] = tracks[i + 1];
    gChecksumTime[i] = gChecksumTime[i + 1];
  }
  --trackCount;
}

// An index outside the table is stored as well but leaves raceType as it was.
void CRace::setCurrentTrack(int index) {
  if (index == currentTrackIndex) return;
  currentTrackIndex = index;
  if (index >= 0 && index < trackCount) raceType = tracks[index].raceType;
  if (gNetGame.role == 1) gNetGame.localSettingsChanged();
}

int CRace::findTrack(const char* fileName) const {
  if (!fileName) return -1;
  for (int i = 0; i < trackCount; ++i)
    if (sameName(tracks[i].fileName, fileName)) return i;
  return -1;
}

// Returns the cached checksum while it is no older than kTrackChecksumLifetime, otherwise reads
// the files again. 0 means that one of them could not be read; nothing is cached then, so the next
// call tries again.
int CRace::getTrackChecksum(int index) {
  if (index < 0 || index >= trackCount) FATAL_ERROR_IN(kTrackListErrorFile, "CRace::getTrackChecksum - invalid index");
  STrackInfo& track = tracks[index];
  const long now = gClock();
  if (now - gChecksumTime[index] > kTrackChecksumLifetime) track.checksum = 0;
  if (track.checksum != 0) return track.checksum;
  gChecksumTime[index] = now;
  CCrc crc;
  if (isLiteName(track.fileName)) {
    if (!crc.addNamedFile(kCustomFolder, track.fileName)) return 0;
  } else {
    // The situation, then its level and the level's terrain of the same base name.
    char base[kTrackFileNameSize];
    // The companion files are found by the situation's base name, not by its level line:
    // "hill.sit" takes in "hill.lvl" and "hill.raw", and from version 7 also "hill.clr".
    copyText(base, sizeof base, track.fileName);
    removeExtension(base);
    char level[kMaxPathLength], terrain[kMaxPathLength], colours[kMaxPathLength];
    formatText(level, sizeof level, "%s.lvl", base);
    formatText(terrain, sizeof terrain, "%s.raw", base);
    formatText(colours, sizeof colours, "%s.clr", base);
    if (!crc.addNamedFile("world", track.fileName) || !crc.addNamedFile("levels", level) ||
        !crc.addNamedFile("data", terrain))
      return 0;
    if (track.situationVersion >= 7 && !crc.addNamedFile("data", colours)) return 0;
  }
  // A true CRC of 0 is turned into 1, since 0 already stands for "not computed" and for failure.
  track.checksum = crc.value == 0 ? 1 : int32_t(crc.value);
  return track.checksum;
}

// Makes liteLevelData hold the named light level; every failure is fatal. Asking again for the
// level already held costs nothing until addCustomTrack clears the name.
void CRace::loadCurrentLiteLevelIntoMemory(const char* fileName) {
  // The stops are shown through the message table like every text here.
  if (!fileName || !isLiteName(fileName))
    FATAL_ERROR_IN(kTrackListErrorFile, translateFormat("CRace::loadCurrentLiteLevelIntoMemory - selected level '%s' is not a lite level"),
                fileName ? fileName : "(null)");
  if (sameName(liteLevelName, fileName)) return;
  if (!isPlainFileName(fileName) || std::strlen(fileName) >= sizeof liteLevelName)
    FATAL_ERROR_IN(kTrackListErrorFile, translateFormat("Can't open %s"), fileName);
  const int32_t size = getFileSize(kCustomFolder, fileName);
  if (size < 0) FATAL_ERROR_IN(kTrackListErrorFile, translateFormat("Can't open %s"), fileName);
  if (size == 0) FATAL_ERROR_IN(kTrackListErrorFile, translateFormat("Can't access %s"), fileName);
  if (size > kMaxLiteLevelSize)
    FATAL_ERROR_IN(kTrackListErrorFile, translateFormat("%s is too big! (max size is %d bytes)"), fileName, kMaxLiteLevelSize);
  std::vector<uint8_t> bytes;
  // Comparing with the size taken above also catches a file that changed between the two calls.
  if (!readWholeFile(kCustomFolder, fileName, bytes) || int32_t(bytes.size()) != size)
    FATAL_ERROR_IN(kTrackListErrorFile, translateFormat("Error loading %s"), fileName);
  liteLevelData = std::move(bytes);
  liteLevelSize = size;
  // The name is recorded last, as it is what marks the data as loaded.
  copyText(liteLevelName, sizeof liteLevelName, fileName);
}

// Returns 1 when the name is in the list afterwards, whether it was there already or has just been
// written, and 0 when it is null or the file cannot be opened or written.
int CRace::addToTrackList(const char* fileName) {
  if (!fileName) return 0;
  CInStreamFile in;
  const bool exists = in.openInDir(kCustomFolder, kTrackListFile, false);
  if (exists) {
    char line[kHeaderLineSize];
    while (streamReadLine(&in, line, sizeof line) >= 0)
      if (sameName(line, fileName)) return 1;
    // Closed before the same file is opened again for appending.
    in.close();
  }
  // A new list is created; an existing one is appended to.
  FILE* out = openFile(kCustomFolder, kTrackListFile, exists ? "at" : "wt");
  if (!out) return 0;
  const bool ok = std::fprintf(out, "%s\n", fileName) >= 0;
  // fclose comes first in the test so that it runs even after a failed write. Its result counts
  // too, because buffered text may only reach the disk, or fail to, on closing.
  return std::fclose(out) == 0 && ok ? 1 : 0;
}

void CRace::loadTrackList() {
  CInStreamFile in;
  if (!in.openInDir(kCustomFolder, kTrackListFile, false)) return;
  std::vector<std::string> lines;
  char line[kHeaderLineSize];
  while (streamReadLine(&in, line, sizeof line) >= 0) lines.emplace_back(line);
  in.close();
  // An entry that cannot be used brings a warning and the rest are still tried. Each line is a
  // bare file name: "hill.lte" becomes "customtracks\hill.lte", and -1 lets the extension decide
  // the type.
  for (const std::string& entry : lines) {
    char path[kMaxPathLength];
    formatText(path, sizeof path, "%s\\%s", kCustomFolder, entry.c_str());
    char reason[kTrackReasonSize] = "";
    if (!addCustomTrack(path, -1, reason, sizeof reason))
      CEditorTools::warningBox(translateFormat("Can't use track '%s': %s"), entry.c_str(), reason);
  }
}
