// The replay file read apart from the scene it loads: what a file holds,
// checked against what a replay can hold, before anything changes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "race/replay.h"

struct SReplayFileData {
  SReplayHeader header;
  char demoLevel[kReplayNameSize] = {};
  int32_t weather = 0;
  int32_t vehicleCount = 0;
  SReplayVehicle vehicles[kReplayVehicles];
  int32_t detailLevel = 2;
  int32_t recordPtr = 0;
  int32_t recordCount = 0;
  int32_t startCount = 0;
  std::vector<CVector> startPositions, startOrientations;
  std::vector<SReplayEntry> entries;
};

// Reads a whole replay file. False with the reason when it is damaged or
// holds more than the replay can (more than 10 vehicles, 126 parts, 3000
// start locations or 20800 entries, a write index outside the entries, an
// entry naming a vehicle or object the file does not have, a truck name
// longer than 15 characters); driver names are cut to 31 characters and
// part codes the catalogue lacks are dropped.
bool parseReplayFile(CInStream* stream, SReplayFileData& file, char* error, int errorSize);
// The replay's scene must be a listed track and its trucks listed trucks.
bool checkReplayScene(const SReplayFileData& file, char* error, int errorSize);
// count lines of six numbers: position and angles; false for a line that
// does not read, or a place outside the world's reach or angles that are not
// finite.
bool readStartLocationLines(CInStream* stream, int count, CVector* positions, CVector* angles);
// Writes a recording's text file into the folder through a temporary file
// that takes the name only when whole; false (after the error window "Unable
// to write %s") when it could not be written.
bool writeRecordingFile(const char* folder, const char* name, const std::function<void(COutStream*)>& write);
