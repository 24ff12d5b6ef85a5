#include "race/replay.h"

#include "net/net_game.h"
#include "race/hot_lap.h"
#include "race/race_hooks.h"

int32_t gReplayRecording = 0;
int32_t gVcrActive = 0;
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
