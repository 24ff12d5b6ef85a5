// The replay recorder and the replay viewer. This is their least form: the
// replay state flags that the race loop, the display and the computer
// drivers read, and the recorder's start, step and stop, which keep the
// recording state but sample nothing yet; the instant-replay viewer has no
// frames to show, so it returns at once. The header that replay and hot-lap
// files begin with is read and written whole (the front end lists replays
// by it); a replay's body is neither written nor read yet.
#pragma once

#include <cstdint>

#include "world/race_state.h"  // gVcrActive

class CInStream;
class COutStream;
struct STrackInfo;

constexpr int kReplayVersion = 7;     // the version every writer writes
constexpr int kReplayNameSize = 256;  // the header's texts, at most 255 characters

// The header of a replay or hot-lap file: key lines, each followed by its
// value line ("version", "trackName", "driverName", "truckName", "time",
// "numberOfLaps").
struct SReplayHeader {
  int32_t version = 0;
  char trackName[kReplayNameSize] = {};
  char driverName[kReplayNameSize] = {};
  char truckName[kReplayNameSize] = {};
  float time = 0.0f;  // seconds
  int32_t numberOfLaps = 0;

  // Reads the header: false for version 0 (nothing readable) or a file that
  // ends within the header.
  bool read(CInStream* stream);
  // As read; version 0 stops the program ("SReplayHeader::load - Invalid version").
  void load(CInStream* stream);
  void write(COutStream* stream) const;
};

extern int32_t gReplayRecording;  // 1 while the race is being recorded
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
  // Puts the playback back to its start (nothing is played back yet).
  void rewind() {}
  // Reads only the header of a replay or hot-lap file into header and gives it.
  const SReplayHeader& loadHeader(CInStream* stream);
  // Writes the recording / reads one back (its header only, so far); false
  // when the header cannot be read.
  void write(COutStream* stream);
  bool read(CInStream* stream);

  SReplayHeader header;

  int32_t recording = 0;       // started and not stopped
  int32_t framesRecorded = 0;  // frames since the start
};
