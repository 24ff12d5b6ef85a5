/*
 * Runs the time-trial ghost and its files. step compares the player's lap count with the last one
 * seen; at each change it closes a stretch of the recorder's ring, and a new best makes captureLap
 * copy that stretch into the ghost, which step plays back by interpolating between samples. A file
 * is parsed whole into a scratch record by parseHotLapFile, and readHotLap copies it into the
 * object and the ghost globals once the checks pass. setupGhostVehicle turns those globals into
 * the truck in slot 1, while playback puts the ghost back into the ring for the viewer.
 */
#include "race/hot_lap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/replay_file.h"
#include "race/scene_textures.h"
#include "scene/view.h"
#include "sim/parts_catalogue.h"
#include "sim/simulation.h"
#include "sim/truck_setup.h"
#include "sim/vehicle.h"
#include "ui/editor_tools.h"
#include "world/box_properties.h"
#include "world/situation.h"

CHotLap gHotLap;
int32_t gGhostColour = 0;
int32_t gGhostPartCount = 0;
int32_t gGhostParts[kReplayParts] = {};
// One-shot: readHotLap sets it for a file that carries a colour, and setupGhostVehicle clears it
// after use, so the next set-up follows the player's colour.
int32_t gGhostColourFromFile = 0;
int32_t gGhostFileVersion = 0;

namespace {

// The key line is skipped without being compared, so the order of the values alone tells them
// apart; write must keep the order parseHotLapFile reads.
bool skipKeyAndScanInt(CInStream* stream, int32_t& out) {
  return streamSkipLines(stream, 1) == 1 && streamScanf(stream, "%d\n", &out) == 1;
}

bool skipKeyAndReadLine(CInStream* stream, char* out, int size) {
  return streamSkipLines(stream, 1) == 1 && streamReadLine(stream, out, size) >= 0;
}

// What a hot-lap file holds, read whole before anything changes.
struct SHotLapFileData {
  SReplayHeader header;
  char level[kReplayNameSize] = {};
  float bestTime = kNoBestLap;
  char truckName[kReplayNameSize] = {};
  char driverName[kReplayNameSize] = {};
  int32_t colour = 0;
  int32_t partCount = 0;
  int32_t parts[kReplayParts] = {};
  int32_t ghostCount = 0;
  std::vector<SReplayEntry> ghost;
  int32_t startCount = 0;
  std::vector<CVector> startPositions, startOrientations;
};

// 0 read; 1 refused with the reason; 2 older than version 3; 3 without the start-location count.
int parseHotLapFile(CInStream* stream, SHotLapFileData& f, char* error, size_t errorSize) {
  auto refuse = [&](const char* why) {
    copyText(error, errorSize, translateMessage(why));
    return 1;
  };
  // After a failed header read the version tells the cases apart: non-zero below 3 is too old, 0
  // is invalid, anything else is damage.
  if (!f.header.read(stream)) {
    if (f.header.version != 0 && f.header.version < 3) return 2;
    return refuse(f.header.version == 0 ? "Invalid hot lap version" : "The hot lap file is damaged");
  }
  const int version = f.header.version;
  if (version < 3) return 2;
  if (streamSkipLines(stream, 1) != 1 || streamScanf(stream, "%255s\n", f.level) != 1)
    return refuse("The hot lap file is damaged");
  // A best time that is no number would be beaten by no lap.
  if (streamSkipLines(stream, 1) != 1 || streamScanf(stream, "%f\n", &f.bestTime) != 1 || std::isnan(f.bestTime))
    return refuse("The hot lap file is damaged");
  if (!skipKeyAndReadLine(stream, f.truckName, sizeof f.truckName) ||
      !skipKeyAndReadLine(stream, f.driverName, sizeof f.driverName))
    return refuse("The hot lap file is damaged");
  if (std::strlen(f.truckName) >= size_t(kStaticNameSize)) return refuse("The hot lap's truck is not installed");
  if (std::strlen(f.driverName) >= size_t(kVehicleNameSize)) f.driverName[kVehicleNameSize - 1] = 0;
  if (version >= 6) {
    int32_t count = 0;
    if (!skipKeyAndScanInt(stream, f.colour) || !skipKeyAndScanInt(stream, count) || count < 0)
      return refuse("The hot lap file is damaged");
    // Checked before the loop, so f.parts cannot overflow. A code findPart does not know is
    // dropped: 5 codes with one unknown leave partCount at 4.
    if (count > kReplayParts) return refuse("The hot lap file holds more than a hot lap can");
    for (int i = 0; i < count; ++i) {
      char code[kReplayNameSize];
      if (streamScanf(stream, "%255s\n", code) != 1) return refuse("The hot lap file is damaged");
      const int part = gRace.findPart(code);
      if (part >= 0) f.parts[f.partCount++] = part;
    }
  }
  if (!skipKeyAndScanInt(stream, f.ghostCount) || f.ghostCount < 0) return refuse("The hot lap file is damaged");
  // The limit is tested before the vector is sized, so a bad count allocates nothing, and the
  // ghost later fits its fixed array.
  if (f.ghostCount > kGhostEntries) return refuse("The hot lap file holds more than a hot lap can");
  f.ghost.assign(size_t(f.ghostCount), SReplayEntry{});
  for (SReplayEntry& e : f.ghost) {
    if (!e.read(stream, version) || e.kind != 0) return refuse("The hot lap file is damaged");
    e.index = 1;  // the ghost drives vehicle slot 1 whatever the file says
  }
  if (streamSkipLines(stream, 1) != 1 || streamScanf(stream, "%d\n", &f.startCount) != 1) return 3;
  if (f.startCount < 0) return refuse("The hot lap file is damaged");
  if (f.startCount > kReplayStartLocations) return refuse("The hot lap file holds more than a hot lap can");
  f.startPositions.assign(size_t(f.startCount), CVector());
  f.startOrientations.assign(size_t(f.startCount), CVector());
  if (!readStartLocationLines(stream, f.startCount, f.startPositions.data(), f.startOrientations.data()))
    return refuse("The hot lap file is damaged");
  return 0;
}

}  // namespace

// ghostActive, ghostVehicle and showGhost are left alone, so a running ghost stays switched on but
// has no lap, and step parks it.
void CHotLap::reset() {
  bestTime = kNoBestLap;
  ghostCount = lapStart = lapEnd = newBest = lastLaps = 0;
  ghostTime = 0.0f;
  ghostDriverName[0] = ghostTruckName[0] = 0;
  gVcrMode = kVcrPlay;
}

void CHotLap::activate() {
  // save refuses until step has set this again; the best time and the ghost lap carry over from
  // before.
  newBest = 0;
  ghostActive = 1;
  ghostVehicle = &gSituation.vehicles[1];
}

void CHotLap::deactivate() {
  ghostVehicle = nullptr;
  ghostActive = 0;
}

void CHotLap::captureLap() {
  ghostCount = 0;
  const int n = std::min(demoRecordCount, kReplayEntries);
  if (n <= 0) return;
  // Until the ring wraps the write index equals the count, and the lap is
  // the stretch up to it; taken as a ring position (entry 0) the walk would
  // run on through the older laps.
  auto take = [&](int i) {
    // Other kinds of entry are passed over, and a lap longer than the buffer keeps its first 720
    // samples.
    if (entries[i].kind == 0 && ghostCount < kGhostEntries) ghost[ghostCount++] = entries[i];
  };
  if (!gReplayWrapped) {
    for (int i = std::max(lapStart, 0); i < lapEnd && i < n; ++i) take(i);
  } else {
    // With n = 1000, lapStart 990 and lapEnd 10 this takes 990..999 and then 0..9, 20 entries;
    // walked stops it after one round.
    for (int i = lapStart % n, walked = 0; i != lapEnd % n && walked < n; i = (i + 1) % n, ++walked) take(i);
  }
  if (ghostCount == 0) return;
  // Times become relative to the lap's start, as step measures ghostTime from 0: 655360 and 688128
  // turn into 0 and 32768, half a second apart.
  const int32_t first = ghost[0].time;
  for (int k = 0; k < ghostCount; ++k) {
    ghost[k].time -= first;
    ghost[k].index = 1;
  }
}

void CHotLap::step(float dt) {
  if (!ghostActive) return;
  if (const CVehicle* player = gPlayerVehicle; player && player->laps != lastLaps) {
    // The write index at this moment ends the finished lap and, further down, starts the next one.
    // lapStart may move only after captureLap has used the old value.
    lapEnd = demoRecordPtr;
    lastLaps = player->laps;
    if (lastLaps >= 1 && lastLaps <= kMaxRaceLaps) {
      // Lap times are stored from 0, so the first completed lap is lapTimes[0]. An equal time does
      // not replace the best.
      const float lap = player->lapTimes[lastLaps - 1];
      if (lap > 0.0f && lap < bestTime) {
        bestTime = lap;
        captureLap();
        newBest = 1;
      }
    }
    ghostTime = 0.0f;
    lapStart = lapEnd;
  }
  if (!ghostVehicle) return;
  // A ghost of fewer than two samples has no lap to drive.
  if (ghostCount < 2 || !showGhost) {
    ghostVehicle->wPos = CVector();
    return;
  }
  ghostTime += dt;
  if (!(raceStartTime > 0.0f)) ghostTime = 0.0f;
  // Sample times count 65536 to the second: a last entry of 5898240 means a lap of 90 s.
  const float lapLength = float(ghost[ghostCount - 1].time - ghost[0].time) / 65536.0f;
  if (!(lapLength > 0.0f)) {
    ghostVehicle->wPos = CVector();
    return;
  }
  // The ghost starts over when it finishes ahead of the player, keeping the remainder: 90.25 s
  // into a 90 s lap becomes 0.25.
  if (ghostTime >= lapLength) ghostTime -= lapLength;
  const int32_t ticks = int32_t(ghostTime * 65536.0f);
  int h = -1;
  // Finds the first sample later than now. With samples at 0, 32768 and 65536 and ghostTime 0.75,
  // ticks is 49152, h is 2, and t is (49152 - 32768) / 32768 = 0.5 between samples 1 and 2.
  for (int k = 0; k < ghostCount; ++k)
    if (ghost[k].time > ticks) {
      h = k;
      break;
    }
  const int a = h <= 0 ? 0 : h - 1;
  const int b = h <= 0 ? 1 : h;
  const int32_t span = ghost[b].time - ghost[a].time;
  const float t = span != 0 ? float(ticks - ghost[a].time) / float(span) : 0.0f;
  applyEntries(ghost[a], ghost[b], t);
}

void CHotLap::chooseGhostParts() {
  if (gGhostFileVersion > 5) return;  // the file's own parts
  const SDriverInfo& driver = gRace.drivers[0];
  gGhostPartCount = std::clamp(driver.partCount, 0, kReplayParts);
  std::copy(driver.parts, driver.parts + gGhostPartCount, gGhostParts);
}

void CHotLap::setupGhostVehicle() {
  CVehicle& v = gSituation.vehicles[1];
  const CVehicle* player = gPlayerVehicle;
  // Names from a loaded file come first; without them the ghost borrows the player's truck and
  // driver name.
  if (ghostTruckName[0]) {
    v.setName(ghostTruckName);
    copyText(v.driverName, sizeof v.driverName, ghostDriverName);
  } else if (player && player != &v) {
    v.setName(player->props ? player->props->staticName : "");
    copyText(v.driverName, sizeof v.driverName, player->driverName);
  }
  chooseGhostParts();
  setupTruck(&v, gGhostParts, gGhostPartCount);
  SVehicleColor record;
  if (gGhostColourFromFile) {
    const int colour = gGhostColour >= 0 && gGhostColour < v.numColors && gGhostColour < kMaxTruckColors ? gGhostColour : 0;
    record = v.colorList[colour];
  } else if (player && player->currentColor >= 0 && player->currentColor < kMaxTruckColors) {
    record = player->colorList[player->currentColor];
  }
  const int truck = gRace.findTruck(v.props ? v.props->staticName : "");
  // A colour index counts within one truck's list, so the colour itself is matched to the nearest
  // one of the ghost's truck and that index is stored.
  if (truck >= 0) v.currentColor = gGhostColour = gRace.findClosestTruckColor(truck, record);
  gGhostColourFromFile = 0;
}

void CHotLap::write(COutStream* stream) {
  const int32_t active = ghostActive;
  ghostActive = 1;
  header.write(stream);
  ghostActive = active;
  const CVehicle* player = gPlayerVehicle;
  streamPrintf(stream, "situation\n%s\n", demoLevel);
  streamPrintf(stream, "bestTime\n%f\n", double(bestTime));
  // The player's truck, or the one kept at the race's end once it is torn down.
  const bool kept = !player && vehicleCount > 0;
  streamPrintf(stream, "truck\n%s\n", player && player->props ? player->props->staticName : kept ? vehicles[0].truckName : "");
  streamPrintf(stream, "driverName\n%s\n", player ? player->driverName : kept ? vehicles[0].driverName : "");
  streamPrintf(stream, "currentColor\n%d\n", player ? player->currentColor : kept ? vehicles[0].colour : 0);
  const SDriverInfo& driver = gRace.drivers[0];
  const int count = gRace.driverCount > 0 ? std::clamp(driver.partCount, 0, kMaxParts) : 0;
  // The count line precedes the codes and has to equal their number, so both loops use the same
  // test: parts 4, -1 and 9 in a catalogue of 50 give a count of 2.
  int valid = 0;
  for (int p = 0; p < count; ++p) valid += driver.parts[p] >= 0 && driver.parts[p] < gPartsCatalogue.partCount;
  streamPrintf(stream, "partCount\n%d\n", valid);
  for (int p = 0; p < count; ++p)
    if (driver.parts[p] >= 0 && driver.parts[p] < gPartsCatalogue.partCount)
      streamPrintf(stream, "%s\n", gPartsCatalogue.parts[driver.parts[p]].code);
  streamPrintf(stream, "bufferCount\n%d\n", ghostCount);
  for (int i = 0; i < ghostCount; ++i) ghost[i].write(stream);
  // With boxes in the scene their present places are written; without them the start places kept
  // from before go out. A null box leaves its slot's earlier values.
  if (gSituation.boxCount > 0) {
    startCount = std::min<int>(gSituation.boxCount, kReplayStartLocations);
    for (int i = 0; i < startCount; ++i)
      if (const CBox* object = gSituation.boxes[i]) {
        startPositions[i] = object->wPos;
        startOrientations[i] = object->wOrient;
      }
  }
  writeStartLocations(stream, std::clamp(startCount, 0, kReplayStartLocations));
}

bool CHotLap::read(CInStream* stream) { return readHotLap(stream, true); }

// With apply false the outcome is just the return value: no window, no fatal stop, no change to
// the object. With apply true, results 2 and 3 and a version of 0 end the program, and other
// refusals show the error window.
bool CHotLap::readHotLap(CInStream* stream, bool apply) {
  auto file = std::make_unique<SHotLapFileData>();
  char error[256] = "";
  const int result = parseHotLapFile(stream, *file, error, sizeof error);
  if (result != 0 && !apply) return false;
  if (result == 2) FATAL_ERROR_IN(kHotLapErrorFile, "CHotLap::load - Version less than 3 not supported anymore");
  if (result == 3) FATAL_ERROR_IN(kHotLapErrorFile, "CHotLap::load - File too old.  Erase it");
  if (result == 0 && file->truckName[0] && gRace.findTruck(file->truckName) < 0) {
    copyText(error, sizeof error, translateMessage("The hot lap's truck is not installed"));
    if (!apply) return false;
    CEditorTools::errorBox("%s", error);
    return false;
  }
  if (result != 0) {
    if (file->header.version == 0) FATAL_ERROR_IN(kDemoErrorFile, "SReplayHeader::load - Invalid version");
    CEditorTools::errorBox("%s", error);
    return false;
  }
  if (!apply) return true;
  header = file->header;
  gGhostFileVersion = header.version;
  entryVersion = header.version;
  copyText(demoLevel, sizeof demoLevel, file->level);
  bestTime = file->bestTime;
  copyText(ghostTruckName, sizeof ghostTruckName, file->truckName);
  copyText(ghostDriverName, sizeof ghostDriverName, file->driverName);
  if (header.version >= 6) {
    gGhostColour = file->colour;
    gGhostPartCount = file->partCount;
    std::copy(file->parts, file->parts + file->partCount, gGhostParts);
    gGhostColourFromFile = 1;
  } else {
    // Files before version 6 carry no colour or parts; chooseGhostParts then takes driver 0's
    // parts.
    gGhostColour = 0;
    gGhostPartCount = 0;
    gGhostColourFromFile = 0;
  }
  ghostCount = file->ghostCount;
  std::copy(file->ghost.begin(), file->ghost.end(), ghost);
  startCount = file->startCount;
  for (int i = 0; i < file->startCount; ++i) {
    startPositions[i] = file->startPositions[size_t(i)];
    startOrientations[i] = file->startOrientations[size_t(i)];
  }
  const int track = gRace.findTrack(demoLevel);
  if (track >= 0) {
    gRace.setCurrentTrack(track);
  } else {
    // A scene that is not a listed track is never loaded.
    reset();
    // reset has dropped the ghost just read, so playback, which needs two samples, returns at
    // once; the call still reports success.
    demoLevel[0] = 0;
  }
  return true;
}

bool CHotLap::save(const char* name) {
  if (!newBest) return false;
  createFolders("hotlap");
  char chosen[260] = "";
  if (!name || !name[0]) {
    if (!CEditorTools::promptFileName(translateMessage("Save hot lap"), "hotlap", ".hot", chosen, sizeof chosen, 0))
      return false;
    name = chosen;
  }
  return writeRecordingFile("hotlap", name, [this](COutStream* out) { write(out); });
}

bool CHotLap::load(const char* name) {
  createFolders("hotlap");
  char chosen[260] = "";
  if (!name || !name[0]) {
    if (!CEditorTools::pickFile(translateMessage("Select hot lap to load"), "hotlap", "*.hot", chosen, sizeof chosen, 0))
      return false;
    name = chosen;
  }
  CInStreamFile in;
  // Cancelling the picker returns false, but a name that cannot be opened ends the program.
  if (!in.openInDir("hotlap", name, false)) FATAL_ERROR_IN(kHotLapErrorFile, "CHotLap::load - Can't open %s", name);
  const bool ok = read(&in);
  in.close();
  return ok;
}

void CHotLap::playback() {
  if (gRace.findTrack(demoLevel) < 0 || ghostCount < 2) return;
  gSituation.load(demoLevel, 1);
  gSituation.vehicleCount = 1;
  CVehicle& v = gSituation.vehicles[0];
  const char* truck = ghostTruckName;
  if (!truck[0] && gRace.localPlayerCount > 0) {
    const int mine = gRace.myTruck(0).truckIndex;
    truck = mine >= 0 && mine < gRace.truckCount ? gRace.trucks[mine].fileName : "";
  }
  if (truck[0]) v.setName(truck);
  copyText(v.driverName, sizeof v.driverName, header.driverName);
  setupTruck(&v, gGhostParts, gGhostPartCount);
  v.currentColor = gGhostColour >= 0 && gGhostColour < v.numColors ? gGhostColour : 0;
  v.control = 2;
  loadSceneTextures();
  finishSceneLoad();
  for (int i = 0; i < ghostCount; ++i) {
    entries[i] = ghost[i];
    entries[i].kind = 0;
    // The lone truck of this scene sits in slot 0, while ghost samples carry index 1.
    entries[i].index = 0;
  }
  demoRecordCount = demoRecordPtr = ghostCount;
  gReplayWrapped = 0;
  buildTimeIndex();
  gReplayState = 2;
  gMainView.mode = kViewRaceCam;
  vcrPlayback();
  gReplayState = 0;
  sceneResetHook();
}
