#include "race/replay.h"

#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/hot_lap.h"
#include "race/race_hooks.h"

int32_t gReplayRecording = 0;
int32_t gVcrMode = 0;

void CReplay::startRecording(const STrackInfo*) {
  framesRecorded = 0;
  recording = gReplayRecording && !gNetGame.isActive() ? 1 : 0;
}

void CReplay::record() {
  if (recording && gReplayState == 0) ++framesRecorded;
}

void CReplay::stop() { recording = 0; }

void CReplay::vcrPlayback() {}

namespace {

// Skips the key line, then reads the value line whole (at most 255 characters).
bool readNamedLine(CInStream* stream, char* out) {
  if (streamSkipLines(stream, 1) != 1) return false;
  return streamReadLine(stream, out, kReplayNameSize) >= 0;
}

}  // namespace

bool SReplayHeader::read(CInStream* stream) {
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
  if (streamSkipLines(stream, 1) != 1 || streamScanf(stream, "%d\n", &numberOfLaps) != 1) return false;
  if (version == 2 || version == 3) {
    // A block these versions carry and nothing reads: a key line, a count and that many lines.
    int count = 0;
    if (streamSkipLines(stream, 1) != 1 || streamScanf(stream, "%d\n", &count) != 1 || count < 0) return false;
    if (count > 0 && streamSkipLines(stream, count) != count) return false;
  }
  return true;
}

void SReplayHeader::load(CInStream* stream) {
  if (!read(stream) && version == 0) FATAL_ERROR("SReplayHeader::load - Invalid version");
}

void SReplayHeader::write(COutStream* stream) const {
  streamPrintf(stream, "version\n%d\n", kReplayVersion);
  streamPrintf(stream, "trackName\n%s\n", trackName);
  streamPrintf(stream, "driverName\n%s\n", driverName);
  streamPrintf(stream, "truckName\n%s\n", truckName);
  streamPrintf(stream, "time\n%f\n", double(time));
  streamPrintf(stream, "numberOfLaps\n%d\n", numberOfLaps);
}

const SReplayHeader& CReplay::loadHeader(CInStream* stream) {
  header.load(stream);
  return header;
}

void CReplay::write(COutStream* stream) { header.write(stream); }

bool CReplay::read(CInStream* stream) { return header.read(stream); }
