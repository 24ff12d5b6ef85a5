// Hot laps: in a time trial the player races a ghost, a copy of his own best
// lap driven by its recording. The hot-lap object is the one replay object
// of the program (it records every race); while the ghost is active the
// recorder samples the player alone twice a second, each lap that beats the
// best is cut out of the ring into the ghost buffer, and the ghost truck
// (vehicle slot 1) replays it lap after lap. The best lap is saved as a
// ".hot" file in the folder "hotlap", loaded to race against or watched in
// the replay viewer.
#pragma once

#include <cstdint>

#include "race/replay.h"

// The module the hot laps' fatal reports name.
constexpr const char* kHotLapErrorFile = "core/hotlap";

constexpr int kGhostEntries = 720;   // 6 minutes at two samples a second
constexpr float kNoBestLap = 9999.9f;

class CVehicle;

class CHotLap : public CReplay {
 public:
  // No best lap, no ghost, no names; the viewer plays.
  void reset();
  // Around a time trial: the ghost runs (vehicle slot 1) / stops.
  void activate();
  void deactivate();
  // Each race frame after the recorder: lap capture and the ghost's place.
  void step(float dt);
  // Copies the ring's stretch of the lap just completed into the ghost.
  void captureLap();
  // Sets up the ghost truck (vehicle slot 1) for a time trial.
  void setupGhostVehicle();
  // The ghost's parts: its file's own from version 6 on, else driver 0's.
  void chooseGhostParts();
  // Files in the folder "hotlap" (asks for a name when none is given). save
  // is true when the file was written whole; false without a best lap to
  // save, without a chosen name, or when the file could not be written (the
  // error window "Unable to write %s" says so).
  bool save(const char* name);
  void write(COutStream* stream);
  // False when no file was chosen or it was refused.
  bool load(const char* name);
  // Reads a hot-lap file as the ghost; false (with the error window) when refused.
  bool read(CInStream* stream);
  // The same; without apply it only reads and checks the file (nothing changes).
  bool readHotLap(CInStream* stream, bool apply);
  // Watches the ghost lap in the replay viewer.
  void playback();

  int32_t ghostActive = 0;
  float bestTime = kNoBestLap;
  int32_t lapStart = 0;
  int32_t lapEnd = 0;
  int32_t ghostCount = 0;
  SReplayEntry ghost[kGhostEntries];
  int32_t lastLaps = 0;
  float ghostTime = 0.0f;
  CVehicle* ghostVehicle = nullptr;
  int32_t newBest = 0;
  char ghostDriverName[kReplayNameSize] = {};
  char ghostTruckName[kReplayNameSize] = {};
  int32_t showGhost = 1;
};

// The ghost's colour, parts and where they came from.
extern int32_t gGhostColour;
extern int32_t gGhostPartCount;
extern int32_t gGhostParts[kReplayParts];
extern int32_t gGhostColourFromFile;
extern int32_t gGhostFileVersion;  // header version of the last hot-lap file read (0: none)

// The text the hot-lap loader stops the program with on this file (one older
// than version 3, one without its start locations, one without a version),
// or null when it would not stop on it. The front end asks before it loads a
// stored hot lap, so that one such file in the folder is refused rather than
// ending the program with the career's unsaved progress.
const char* hotLapLoadStop(CInStream* stream);

extern CHotLap gHotLap;  // the replay recorder and hot-lap ghost
