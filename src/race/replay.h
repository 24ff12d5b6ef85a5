// The replay recorder, its files and the replay viewer.
//
// Every single-player race is recorded while it runs: four times a second
// the placement of every vehicle and every moving world object goes into a
// ring of 20800 entries (the player alone, twice a second, in a time trial).
// Playback puts the scene back at the start of the recording and, for any
// playback time, places each object between the two samples around it.
// A recording is saved as a text file (".rpl" in the folder "replay") that
// begins with a header shared with the hot-lap files. The viewer plays the
// ring like a video recorder with a row of eleven buttons.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "world/race_state.h"  // gReplayState, gVcrActive

// The module the recorder's, the replay files' and the viewer's fatal
// reports name (the replay header's too, wherever it is read).
constexpr const char* kDemoErrorFile = "core/demo";

class CInStream;
class COutStream;
class CVehicle;
class CBox;
struct STrackInfo;

constexpr int kReplayVersion = 7;        // the version every writer writes
constexpr int kReplayNameSize = 256;     // the header's texts, at most 255 characters
constexpr int kReplayEntries = 20800;    // entries of the ring
constexpr int kReplayVehicles = 10;      // vehicles a replay file may name
constexpr int kReplayParts = 126;        // parts per vehicle
constexpr int kReplayStartLocations = 3000;
constexpr int32_t kReplaySampleTicks = 0x4000;       // 0.25 s between samples
constexpr int32_t kHotLapSampleTicks = 0x8000;       // 0.5 s in a time trial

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
  // Writes the header of this race (track, local player 0, his truck, his
  // race time or best lap in a time trial, the laps) as version 7.
  void write(COutStream* stream);
};

// One sampled placement. Control bytes hold v in -1..1 as trunc(v x 127) + 127.
struct SReplayEntry {
  int32_t time = 0;   // recording clock of the sample, 1/65536 s
  int32_t index = 0;  // vehicle slot (kind 0) or object number (kind 1)
  CVector position;
  CVector orientation;  // the three angles
  uint8_t kind = 0;     // 0 vehicle, 1 world object
  uint8_t courseNumber = 0;
  uint8_t gear = 0;
  uint8_t steering = 127;
  uint8_t throttle = 127;
  uint8_t frontBrake = 127;
  uint8_t rearBrake = 127;
  uint8_t dirtiness = 0;

  // One entry in the file format; the version decides the dirtiness line.
  void write(COutStream* stream) const;
  // False when the entry cannot be read whole, or places its object outside
  // the world's reach or at angles that are not finite.
  bool read(CInStream* stream, int version);
};

// A control value in -1..1 as a byte and back.
uint8_t encodeReplayControl(float value);
float decodeReplayControl(uint8_t byte);

// One sample instant of the time index: its first entry and its time.
struct SReplayMark {
  int32_t entry = 0;
  int32_t time = 0;  // 1/65536 s from the first sample
};

// A vehicle named by a replay file.
struct SReplayVehicle {
  char truckName[32] = {};
  char driverName[32] = {};
  int32_t colour = 0;
  int32_t partCount = 0;
  int32_t parts[kReplayParts] = {};
};

extern int32_t gReplayRecording;  // recording enabled
extern int32_t gReplayWrapped;    // the ring has filled once and overwrites its oldest entries
extern int32_t gVcrMode;          // 0 fast rewind, 1 rewind, 2 slow rewind, 3 pause, 4 slow, 5 play, 6 fast forward
extern int32_t vcrSelection;      // highlighted button 0..10
extern int32_t vcrLastTicks;      // tick count of the previous viewer frame

enum : int32_t { kVcrFastRewind = 0, kVcrRewind, kVcrSlowRewind, kVcrPause, kVcrSlow, kVcrPlay, kVcrFastForward };
constexpr int kVcrButtons = 11;

class CReplay {
 public:
  CReplay() = default;
  CReplay(const CReplay&) = delete;
  CReplay& operator=(const CReplay&) = delete;

  // ---- recording and playback
  // Prepares a pending playback; with recording enabled, empties the ring
  // and keeps the start locations of the loaded scene (the track is unused).
  void startRecording(const STrackInfo* track);
  // The per-frame step: samples while recording, places while a replay plays.
  void record();
  // Ends the recording (the ring keeps its content).
  void stop();
  // Takes one sample once enough time has gathered (after time advanced).
  void sample();
  void recordObject(CBox* object);
  void recordVehicle(CVehicle* vehicle);
  // Moves the write index on; folds an overwritten object sample into the start locations.
  void advance();
  // Orders the entries by time and marks each sample instant.
  void buildTimeIndex();
  // The exchange sort that the time index was first built with (kept for comparison).
  void buildTimeIndexByExchange();
  // Puts every object of the scene back at its start location, at rest.
  void restoreStartLocations();
  // Places everything for playbackPosition.
  void playbackStep();
  // Places the object or vehicle of a between a and b.
  void applyEntries(const SReplayEntry& a, const SReplayEntry& b, float t);
  // The vehicle's last safe recorded placement into position and angles; 0 when none.
  int findRecoveryPosition(const CVehicle* vehicle, CVector& position, CVector& angles) const;
  // Playback position 0; the skid marks cleared.
  void rewind();
  float getPosition() const { return float(playbackPosition) * (1.0f / 65536.0f); }
  // Playback position in seconds; the viewer pauses.
  void setPosition(float seconds);
  float getLength() const { return length; }

  // ---- files
  // Saves to the folder "replay" (asks for a name when none is given); true
  // when the file was written whole, false when no name was chosen or it
  // could not be written (the error window "Unable to write %s" says so).
  bool save(const char* name);
  void write(COutStream* stream);
  // Loads from the folder "replay" (asks when no name is given); 0 when none was chosen.
  int load(const char* name);
  // Reads a replay and loads its scene for viewing; false (with the error
  // window) when the file is refused.
  bool read(CInStream* stream);
  // The same; without loadScene it only reads and checks the file (nothing changes).
  bool readReplay(CInStream* stream, bool loadScene);
  // Reads only the header into header and gives it.
  const SReplayHeader& loadHeader(CInStream* stream);

  // ---- viewer
  // The modal viewer loop: runs until Escape.
  void vcrPlayback();
  // The button row and the texts.
  void vcrInterface();
  // True while the viewer runs and rewinds fast, rewinds or pauses.
  bool isRewindingOrPaused() const;
  // Loads the viewer's textures.
  void preloadTextures();
  // Moves playbackPosition on by the mode and gFrameTime.
  void stepPosition();
  // One viewer frame before drawing (the recorder's playback and the effects).
  void updateViewerWorld(float dt);
  // The viewer's keys: the arrows move the selection, Enter acts.
  void handleViewerKeys();
  // The action of a button.
  void pressButton(int button);

  int32_t time = 0;
  int32_t playbackPosition = 0;
  int32_t sampleTimer = 0;
  int32_t demoRecordPtr = 0;
  int32_t demoRecordCount = 0;
  char demoLevel[kReplayNameSize] = {};
  float length = 0.0f;
  SReplayEntry entries[kReplayEntries];
  int32_t markCount = 0;
  SReplayMark marks[kReplayEntries];
  int32_t vehicleCount = 0;
  SReplayVehicle vehicles[kReplayVehicles];
  int32_t startCount = 0;  // start locations held
  CVector startPositions[kReplayStartLocations];
  CVector startOrientations[kReplayStartLocations];
  SReplayHeader header;
  int32_t firstSampleTime = 0;  // recording clock of mark 0 (set with the time index)
  // The version of what the ring holds: that of the file read, the current
  // one for a recording of this program (entries carry dirtiness from 7 on).
  int32_t entryVersion = kReplayVersion;

 protected:
  void writeStartLocations(COutStream* stream, int count);
  // The vehicle table from the loaded race: names, colours and the drivers' parts.
  void keepVehicleTable();
};

// The start-location line of an object.
void writeStartLocationLine(COutStream* stream, const CVector& position, const CVector& angles);
