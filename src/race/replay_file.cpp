// Replay files: the header shared with hot laps, the scene and its trucks,
// the start locations and the ring's entries, as text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "race/hot_lap.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/replay.h"
#include "race/replay_file.h"
#include "race/scene_textures.h"
#include "scene/view.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_setup.h"
#include "sim/vehicle.h"
#include "sound/sound.h"
#include "ui/editor_tools.h"
#include "world/box_properties.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

// Skips the key line, then reads the value line whole (at most 255 characters).
bool readNamedLine(CInStream* stream, char* out) {
  // The key's text is not compared, so a value's place in the file alone decides what it means.
  // Writer and reader must keep the same order of lines.
  if (streamSkipLines(stream, 1) != 1) return false;
  // A length of 0 passes, so an empty name is a valid value; a negative result is the failure.
  return streamReadLine(stream, out, kReplayNameSize) >= 0;
}

// Skips the key line, then one number.
bool readKeyedInt(CInStream* stream, int32_t& out) {
  return streamSkipLines(stream, 1) == 1 && streamScanf(stream, "%d\n", &out) == 1;
}

// One number and the rest of its line: a following empty line (an empty
// name) stays for the name's reader.
bool scanIntLine(CInStream* stream, int32_t& out) {
  if (streamScanf(stream, "%d", &out) != 1) return false;
  return streamSkipLines(stream, 1) != kStreamError;
}

// A recorded placement: a place within the world's reach and finite angles.
bool placementInWorld(const CVector& position, const CVector& angles) {
  return withinWorldReach(position) && std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z);
}

// The file holds whole percents, which are coarser than the byte: 190 gives 63 / 127 x 100 = 49.6,
// written as 49, and 49 is read back as trunc(62.23) + 127 = 189. The middle and the ends keep
// their values: 127 is 0, 254 is 100 and 0 is -100.
int percentOfControl(uint8_t byte) { return int(float(int(byte) - 127) / 127.0f * 100.0f); }

uint8_t controlOfPercent(float percent) { return encodeReplayControl(percent / 100.0f); }

void setReplayError(char* error, int size, const char* text) {
  // The text is translated here, so callers pass the untranslated message. A null buffer or a size
  // of 0 drops the message.
  if (error && size > 0) copyText(error, size_t(size), translateMessage(text));
}

}  // namespace

// ---------------------------------------------------------------- the header

bool SReplayHeader::read(CInStream* stream) {
  // Cleared first because callers tell two failures apart by it after a false result: 0 means no
  // usable version, anything else a header that broke off later. A header object used twice would
  // otherwise still show its earlier version.
  version = 0;
  if (!stream || streamSkipLines(stream, 1) != 1) return false;
  if (streamScanf(stream, "%d\n", &version) != 1) version = 0;
  if (version == 0) return false;
  if (version == 1) {
    copyText(trackName, sizeof trackName, "Unknown track name");
    copyText(driverName, sizeof driverName, "Unknown driver name");
    copyText(truckName, sizeof truckName, "Unknown truck name");
    time = 999.9f;
    numberOfLaps = 1;
    return true;
  }
  if (!readNamedLine(stream, trackName) || !readNamedLine(stream, driverName) || !readNamedLine(stream, truckName))
    return false;
  if (streamSkipLines(stream, 1) != 1 || streamScanf(stream, "%f\n", &time) != 1) return false;
  if (!readKeyedInt(stream, numberOfLaps)) return false;
  if (version == 2 || version == 3) {
    // A block these versions carry and nothing reads: a key line, a count and that many lines.
    int count = 0;
    if (!readKeyedInt(stream, count) || count < 0) return false;
    // These lines have to be consumed, or the caller would take the first of them for the key line
    // that follows the header.
    if (count > 0 && streamSkipLines(stream, count) != count) return false;
  }
  return true;
}

void SReplayHeader::load(CInStream* stream) {
  // A header that breaks off after a readable version does not stop the program here; the fields
  // read up to that point stay filled and the caller gets no result.
  if (!read(stream) && version == 0) FATAL_ERROR_IN(kDemoErrorFile, "SReplayHeader::load - Invalid version");
}

void SReplayHeader::write(COutStream* stream) {
  version = kReplayVersion;
  // Without a current track the name already held is written. The driver's name, the truck's name
  // and the time below likewise keep their old value when their source is missing.
  if (const STrackInfo* track = gRace.currentTrackInfo()) copyText(trackName, sizeof trackName, track->displayName);
  if (gRace.localPlayerCount > 0 && gRace.profileCount > 0) {
    copyText(driverName, sizeof driverName, gRace.currentProfile(0).name);
    const int truck = gRace.myTruck(0).truckIndex;
    if (truck >= 0 && truck < gRace.truckCount) copyText(truckName, sizeof truckName, gRace.trucks[truck].name);
  }
  // Once the player's vehicle is gone, the time stored by keepVehicleTable is the one that gets
  // written.
  if (const CVehicle* player = gPlayerVehicle)
    time = gHotLap.ghostActive ? player->fastestLap : player->totalracetime;
  numberOfLaps = lapCount;
  streamPrintf(stream, "version\n%d\n", kReplayVersion);
  streamPrintf(stream, "trackName\n%s\n", trackName);
  streamPrintf(stream, "driverName\n%s\n", driverName);
  streamPrintf(stream, "truckName\n%s\n", truckName);
  streamPrintf(stream, "time\n%f\n", double(time));
  streamPrintf(stream, "numberOfLaps\n%d\n", numberOfLaps);
}

// ---------------------------------------------------------------- entries

void SReplayEntry::write(COutStream* stream) const {
  streamPrintf(stream, "%d,%d\n", int(kind), time);
  streamPrintf(stream, "%g,%g,%g\n", double(position.x), double(position.y), double(position.z));
  // The angles go out as x, z, y and SReplayEntry::read takes them in that order, unlike the start
  // locations, which use x, y, z. Three significant digits are kept, so 1.23456 becomes 1.23.
  streamPrintf(stream, "%.3g,%.3g,%.3g\n", double(orientation.x), double(orientation.z), double(orientation.y));
  streamPrintf(stream, "%d\n", index);
  // A world object ends after four lines; a vehicle adds four more for its controls, gear and
  // dirtiness. The reader splits at the same place by the kind.
  if (kind != 0) return;
  streamPrintf(stream, "%d\n", percentOfControl(steering));
  streamPrintf(stream, "%d,%d,%d,%d\n", percentOfControl(throttle), percentOfControl(frontBrake),
               percentOfControl(rearBrake), int(courseNumber));
  streamPrintf(stream, "%d\n", int(gear));
  streamPrintf(stream, "%d\n", int(dirtiness));
}

bool SReplayEntry::read(CInStream* stream, int version) {
  int kindValue = 0;
  if (streamScanf(stream, "%d,%d\n", &kindValue, &time) != 2) return false;
  // Checked before the value is narrowed to a byte, since 256 would otherwise turn into 0 and pass
  // as a vehicle.
  if (kindValue != 0 && kindValue != 1) return false;
  kind = uint8_t(kindValue);
  if (streamScanf(stream, "%f,%f,%f\n", &position.x, &position.y, &position.z) != 3) return false;
  if (streamScanf(stream, "%f,%f,%f\n", &orientation.x, &orientation.z, &orientation.y) != 3) return false;
  if (streamScanf(stream, "%d\n", &index) != 1) return false;
  if (!placementInWorld(position, orientation)) return false;
  if (kind != 0) return true;
  float s = 0.0f, th = 0.0f, fb = 0.0f, rb = 0.0f;
  int course = 0, gearValue = 0;
  if (streamScanf(stream, "%f\n", &s) != 1) return false;
  if (streamScanf(stream, "%f,%f,%f,%d\n", &th, &fb, &rb, &course) != 4) return false;
  if (streamScanf(stream, "%d\n", &gearValue) != 1) return false;
  steering = controlOfPercent(s);
  throttle = controlOfPercent(th);
  frontBrake = controlOfPercent(fb);
  rearBrake = controlOfPercent(rb);
  // Only the low byte is kept: 256 becomes 0.
  courseNumber = uint8_t(course & 0xFF);
  gear = uint8_t(gearValue & 0xFF);
  dirtiness = 0;
  // Versions 5 and 6 have this line too. It is read to stay in step with the file, but its value
  // counts only from version 7 on, where 300 is held to 255. Older files have no such line and the
  // dirtiness stays 0.
  if (version >= 5) {
    int dirt = 0;
    if (streamScanf(stream, "%d\n", &dirt) != 1) return false;
    if (version >= 7) dirtiness = uint8_t(std::clamp(dirt, 0, 255));
  }
  return true;
}

// ---------------------------------------------------------------- start locations

void writeStartLocationLine(COutStream* stream, const CVector& p, const CVector& a) {
  streamPrintf(stream, "%g,%g,%g,%.3g,%.3g,%.3g\n", double(p.x), double(p.y), double(p.z), double(a.x), double(a.y),
               double(a.z));
}

// Both arrays must have room for count elements. On failure the lines before the bad one are
// already stored, so the arrays are of use only after true.
bool readStartLocationLines(CInStream* stream, int count, CVector* positions, CVector* angles) {
  for (int i = 0; i < count; ++i) {
    CVector p, a;
    if (streamScanf(stream, "%f,%f,%f,%f,%f,%f\n", &p.x, &p.y, &p.z, &a.x, &a.y, &a.z) != 6) return false;
    if (!placementInWorld(p, a)) return false;
    positions[i] = p;
    angles[i] = a;
  }
  return true;
}

// ---------------------------------------------------------------- the body

bool parseReplayFile(CInStream* stream, SReplayFileData& f, char* error, int errorSize) {
  // Everything goes into f, and of the race only the parts catalogue is consulted, so a refused
  // file leaves the current recording and scene as they were.
  if (!f.header.read(stream)) {
    setReplayError(error, errorSize, f.header.version == 0 ? "Invalid replay version" : "The replay file is damaged");
    return false;
  }
  const int version = f.header.version;
  auto damaged = [&] {
    setReplayError(error, errorSize, "The replay file is damaged");
    return false;
  };
  auto tooLarge = [&] {
    setReplayError(error, errorSize, "The replay file holds more than a replay can");
    return false;
  };
  if (!readNamedLine(stream, f.demoLevel)) return damaged();
  // The vehicle count is read with scanIntLine because a truck name follows. A format ending in a
  // newline would also swallow an empty name line and shift all later reads by one.
  if (!readKeyedInt(stream, f.weather) || streamSkipLines(stream, 1) != 1 || !scanIntLine(stream, f.vehicleCount))
    return damaged();
  if (f.vehicleCount < 0) return damaged();
  // The limit has to be checked before the loop, which writes into a fixed table of ten vehicles.
  if (f.vehicleCount > kReplayVehicles) return tooLarge();
  for (int i = 0; i < f.vehicleCount; ++i) {
    SReplayVehicle& v = f.vehicles[i];
    // partCount is counted up below, so the slot must start from zero even when f has been used
    // before.
    v = SReplayVehicle{};
    char line[kReplayNameSize];
    if (streamReadLine(stream, line, sizeof line) < 0) return damaged();
    // A long truck name is refused instead of cut, because it is the key by which checkReplayScene
    // finds the truck; the driver's name below is only shown text.
    if (std::strlen(line) >= sizeof v.truckName || std::strlen(line) >= size_t(kStaticNameSize)) return tooLarge();
    copyText(v.truckName, sizeof v.truckName, line);
    if (streamReadLine(stream, line, sizeof line) < 0) return damaged();
    copyText(v.driverName, sizeof v.driverName, line);  // cut to 31 characters
    // Version 1 has no colour line and leaves the colour at 0.
    if (version >= 2 && !scanIntLine(stream, v.colour)) return damaged();
    if (version >= 4) {
      int count = 0;
      if (!scanIntLine(stream, count) || count < 0) return damaged();
      if (count > kReplayParts) return tooLarge();
      for (int p = 0; p < count; ++p) {
        char code[kReplayNameSize];
        if (streamReadLine(stream, code, sizeof code) < 0) return damaged();
        const int part = gRace.findPart(code);
        // An unknown code is skipped and the rest close up: of three codes with the second
        // unknown, two parts remain, in slots 0 and 1. Since partCount cannot exceed count, the
        // check against kReplayParts also bounds this write.
        if (part >= 0) v.parts[v.partCount++] = part;
      }
    }
  }
  f.detailLevel = 2;
  if (streamSkipLines(stream, 1) != 1) return damaged();
  // An unreadable detail level does not refuse the file; 2 takes its place.
  if (streamScanf(stream, "%d\n", &f.detailLevel) != 1) f.detailLevel = 2;
  if (!readKeyedInt(stream, f.recordPtr) || !readKeyedInt(stream, f.recordCount)) return damaged();
  if (f.recordCount < 0 || f.recordPtr < 0) return damaged();
  // The write index may stand right behind the last entry, as with 500 entries and index 500.
  // Index 20800 is refused even for a full ring, because the next sample would land outside it.
  if (f.recordCount > kReplayEntries || f.recordPtr >= kReplayEntries || f.recordPtr > f.recordCount) return tooLarge();
  if (!readKeyedInt(stream, f.startCount) || f.startCount < 0) return damaged();
  if (f.startCount > kReplayStartLocations) return tooLarge();
  // The vectors are sized only after the counts have passed their limits, so a huge count in the
  // file cannot ask for a huge allocation.
  f.startPositions.assign(size_t(f.startCount), CVector());
  f.startOrientations.assign(size_t(f.startCount), CVector());
  if (!readStartLocationLines(stream, f.startCount, f.startPositions.data(), f.startOrientations.data()))
    return damaged();
  f.entries.assign(size_t(f.recordCount), SReplayEntry{});
  for (SReplayEntry& e : f.entries) {
    if (!e.read(stream, version)) return damaged();
    // A vehicle sample must name a slot of the file's table, a world object one of its start
    // locations. With 40 start locations, 39 is the highest object number accepted.
    const int limit = e.kind == 0 ? f.vehicleCount : f.startCount;
    if (e.index < 0 || e.index >= limit) return tooLarge();
  }
  return true;
}

bool checkReplayScene(const SReplayFileData& f, char* error, int errorSize) {
  // Needs a file that parseReplayFile has accepted, since it relies on the vehicle count lying
  // within the table.
  if (gRace.findTrack(f.demoLevel) < 0) {
    setReplayError(error, errorSize, "The replay's track is not installed");
    return false;
  }
  for (int i = 0; i < f.vehicleCount; ++i)
    if (gRace.findTruck(f.vehicles[i].truckName) < 0) {
      setReplayError(error, errorSize, "The replay's truck is not installed");
      return false;
    }
  // The parser takes any number for the weather; the range is enforced here, before readReplay
  // hands it to setWeather.
  if (f.weather < 0 || f.weather > 3) {
    setReplayError(error, errorSize, "The replay file is damaged");
    return false;
  }
  return true;
}

void CReplay::write(COutStream* stream) {
  // From here on the order of the blocks must match parseReplayFile, which goes by position.
  header.write(stream);
  streamPrintf(stream, "demoLevel\n%s\n", demoLevel);
  streamPrintf(stream, "weather\n%d\n", int(gWeather.type));
  // A race still loaded names its own trucks; after its teardown (or while a
  // replay plays) the table kept at the race's end or read from the file does.
  if (gSituation.vehicleCount > 0 && gReplayState == 0) keepVehicleTable();
  const int vehicles = std::clamp<int>(vehicleCount, 0, kReplayVehicles);
  streamPrintf(stream, "vehicleCount\n%d\n", vehicles);
  for (int i = 0; i < vehicles; ++i) {
    const SReplayVehicle& v = this->vehicles[i];
    streamPrintf(stream, "%s\n%s\n%d\n", v.truckName, v.driverName, v.colour);
    int valid = 0;
    // The count precedes the codes, so the valid parts are counted first. This test and the one in
    // the next loop must stay the same, or the reader would take lines of the next vehicle for
    // part codes.
    for (int p = 0; p < v.partCount; ++p) valid += v.parts[p] >= 0 && v.parts[p] < gPartsCatalogue.partCount;
    streamPrintf(stream, "%d\n", valid);
    for (int p = 0; p < v.partCount; ++p)
      if (v.parts[p] >= 0 && v.parts[p] < gPartsCatalogue.partCount)
        streamPrintf(stream, "%s\n", gPartsCatalogue.parts[v.parts[p]].code);
  }
  streamPrintf(stream, "detailLevel\n%d\n", detailLevel);
  streamPrintf(stream, "demoRecordPtr\n%d\n", demoRecordPtr);
  streamPrintf(stream, "demoRecordCount\n%d\n", demoRecordCount);
  writeStartLocations(stream, std::clamp(startCount, 0, kReplayStartLocations));
  // Entries go out in ring order, not by time. After a wrap the oldest is not at 0, which is why
  // demoRecordPtr is saved with them.
  for (int i = 0; i < demoRecordCount && i < kReplayEntries; ++i) entries[i].write(stream);
}

void CReplay::keepVehicleTable() {
  // The table keeps the scene's slot order, because the samples name their vehicle by slot.
  vehicleCount = std::clamp<int>(gSituation.vehicleCount, 0, kReplayVehicles);
  for (int i = 0; i < vehicleCount; ++i) {
    const CVehicle& v = gSituation.vehicles[i];
    SReplayVehicle& kept = vehicles[i];
    kept = SReplayVehicle{};
    copyText(kept.truckName, sizeof kept.truckName, v.props ? v.props->staticName : "");
    copyText(kept.driverName, sizeof kept.driverName, v.driverName);
    kept.colour = v.currentColor;
    // A vehicle without a driver record keeps an empty parts list.
    if (i < gRace.driverCount) {
      const SDriverInfo& driver = gRace.drivers[i];
      kept.partCount = std::clamp(driver.partCount, 0, kReplayParts);
      std::copy(driver.parts, driver.parts + kept.partCount, kept.parts);
    }
  }
  // Kept for SReplayHeader::write, which takes the time from the player's vehicle only while there
  // is one.
  if (const CVehicle* player = gPlayerVehicle) header.time = gHotLap.ghostActive ? player->fastestLap : player->totalracetime;
}

void CReplay::writeStartLocations(COutStream* stream, int count) {
  streamPrintf(stream, "Original object locations\n%d\n", count);
  for (int i = 0; i < count; ++i) writeStartLocationLine(stream, startPositions[i], startOrientations[i]);
}

const SReplayHeader& CReplay::loadHeader(CInStream* stream) {
  // This overwrites the replay's own header, and the reference returned shows whatever is read
  // into it next.
  header.load(stream);
  return header;
}

bool CReplay::read(CInStream* stream) { return readReplay(stream, true); }

bool CReplay::readReplay(CInStream* stream, bool loadScene) {
  auto file = std::make_unique<SReplayFileData>();
  char error[256] = "";
  bool ok = parseReplayFile(stream, *file, error, sizeof error);
  // Only a real load stops the program over a missing version; a mere check falls through and
  // returns false without any window.
  if (!ok && file->header.version == 0 && loadScene) FATAL_ERROR_IN(kDemoErrorFile, "SReplayHeader::load - Invalid version");
  if (ok) ok = checkReplayScene(*file, error, sizeof error);
  if (!ok) {
    if (loadScene) CEditorTools::errorBox("%s", error);
    return false;
  }
  if (!loadScene) return true;
  // The file is whole: it replaces the recording.
  header = file->header;
  entryVersion = header.version;
  copyText(demoLevel, sizeof demoLevel, file->demoLevel);
  gWeather.setWeather(file->weather);
  vehicleCount = file->vehicleCount;
  for (int i = 0; i < vehicleCount; ++i) vehicles[i] = file->vehicles[i];
  detailLevel = file->detailLevel;
  demoRecordPtr = file->recordPtr;
  demoRecordCount = file->recordCount;
  // A full ring of 20800 entries counts as wrapped; with fewer, the ring still has free entries.
  gReplayWrapped = demoRecordCount >= kReplayEntries ? 1 : 0;
  startCount = file->startCount;
  for (int i = 0; i < file->startCount; ++i) {
    startPositions[i] = file->startPositions[size_t(i)];
    startOrientations[i] = file->startOrientations[size_t(i)];
  }
  // Entries behind demoRecordCount keep their old content, so the count marks where valid data
  // ends.
  std::copy(file->entries.begin(), file->entries.end(), entries);
  file.reset();

  sceneResetHook();
  stopMenuBGM();
  gSituation.load(demoLevel, 1);
  if (gGroundColor) loadTrackImage(gGroundColor, gSituation.fileName);
  gSituation.vehicleCount = std::min(vehicleCount, int(kMaxVehicles));
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    // Slot i of the file's table becomes vehicle i of the scene, the match on which the vehicle
    // samples' index depends.
    v.setName(vehicles[i].truckName);
    copyText(v.driverName, sizeof v.driverName, vehicles[i].driverName);
    setupTruck(&v, vehicles[i].parts, vehicles[i].partCount);
    v.currentColor = header.version >= 2 ? vehicles[i].colour : 0;
    // A colour this truck does not have falls back to 0: with four colours, 4 and -1 both become
    // 0.
    if (v.currentColor < 0 || v.currentColor >= v.numColors) v.currentColor = 0;
    v.control = 2;
  }
  loadSceneTextures();
  // Must be 0 before startRecording, which with recording enabled would empty the ring just
  // filled. The replay state set next makes it prepare the playback, and it also keeps
  // CReplay::write from replacing the table read from the file.
  gReplayRecording = 0;
  gReplayState = 1;
  startRecording(gRace.currentTrackInfo());
  gMainView.mode = kViewRaceCam;
  return true;
}

bool CReplay::save(const char* name) {
  char chosen[260] = "";
  if (!name || !name[0]) {
    if (!CEditorTools::promptFileName(translateMessage("Save replay"), "replay", ".rpl", chosen, sizeof chosen, 0))
      return false;
    // name now points into chosen, which therefore has to live until the file is written.
    name = chosen;
  }
  createFolders("replay");
  return writeRecordingFile("replay", name, [this](COutStream* out) { write(out); });
}

bool writeRecordingFile(const char* folder, const char* name, const std::function<void(COutStream*)>& write) {
  COutStreamFile out;
  // The result of close decides success, so a file that opened but could not be completed ends in
  // the same error window as one that did not open.
  if (out.openInDir(folder, name, "wt")) {
    write(&out);
    if (out.close()) return true;
  }
  CEditorTools::errorBox(translateFormat("Unable to write %s"), name);
  return false;
}

int CReplay::load(const char* name) {
  char chosen[260] = "";
  if (!name || !name[0]) {
    if (!CEditorTools::pickFile(translateMessage("Select replay to load"), "replay", "*.rpl", chosen, sizeof chosen, 0))
      return 0;
    name = chosen;
  }
  createFolders("replay");
  CInStreamFile in;
  // A file that cannot be opened stops the program, while one with refused content gets an error
  // window and gives 0, the same result as a cancelled choice.
  if (!in.openInDir("replay", name, false)) FATAL_ERROR_IN(kDemoErrorFile, "CReplay::load - Can't open %s", name);
  const bool ok = read(&in);
  in.close();
  return ok ? 1 : 0;
}
