// The replay recorder and the replay viewer. This is their least form: the
// replay state flags that the race loop, the display and the computer
// drivers read, and the recorder's start, step and stop, which keep the
// recording state but sample nothing yet; the instant-replay viewer has no
// frames to show, so it returns at once.
#pragma once

#include <cstdint>

struct STrackInfo;

extern int32_t gReplayRecording;  // 1 while the race is being recorded
extern int32_t gVcrActive;        // 1 while the replay viewer runs
extern int32_t gVcrMode;          // the viewer's play mode

class CReplay {
 public:
  virtual ~CReplay() = default;
  // Starts recording the race on the track (nothing in a network game).
  void startRecording(const STrackInfo* track);
  // One frame of the recording.
  void record();
  // Ends the recording.
  void stop();
  // Runs the replay viewer until the player leaves it.
  void vcrPlayback();

  int32_t recording = 0;       // started and not stopped
  int32_t framesRecorded = 0;  // frames since the start
};
