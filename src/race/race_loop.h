// The race loop: runs one race, time trial, qualifier, career event or
// mission from the loading of its scene to the teardown of the world. Each
// frame reads the keys, advances the world by the frame time, applies the
// race rules, draws the frame (which runs the event script and the in-play
// step that advances the simulation), handles the in-game menus, updates the
// sound, presents, measures the next frame time and checks for the end.
// The reason the race ended is left in gRaceEndCode. Main thread only; the
// loop allocates nothing per frame.
#pragma once

#include <cstdint>

#include "foundation/system/clock.h"  // gFrameTime, the frame clock in 1/65536 s
#include "world/race_state.h"         // gRealFrameTime

// The module the fatal reports of the race loop, the frame drawing, the
// in-game menus and the message list name.
constexpr const char* kGameErrorFile = "core/game";

struct STrackInfo;

// End codes.
enum : int32_t {
  kRaceNotStarted = 0,
  kRaceRacing = 1,
  kRaceFinished = 2,      // the race finished normally
  kRaceLeft = 3,          // the player left, or the program was asked to quit
  kRaceHostEnded = 4,     // the host ended the race and returns to the lobby
  kRaceNetworkFailure = 5,
};

constexpr int32_t kFrameTimeCap = 16384;         // a quarter second in 1/65536 s
constexpr int32_t kRaceOverCountdown = 0x30000;  // 3 s
constexpr int kRaceFailureTextSize = 256;

extern int32_t gInGameMenuMode;  // mode of the open in-game menu, 0 when none
extern int32_t gRaceEndCode;     // 0 before the loop, 1 racing, then the end code above
// 1 from the end of loading until the teardown: the world-active flag of the
// world's modules (gWorldActive) under the race loop's name, one flag.
extern int32_t& gRaceRunning;
extern int32_t gRaceOver;        // set when the race is over; the race-over countdown runs
extern int32_t gRaceOverTimer;   // 1/65536 s left of the race-over countdown
extern int32_t gFrameTimeCap;    // the longest frame the clock counts (a quarter second)
extern int32_t gRaceClock;       // 1/65536 s since the first frame: the sum of gFrameTime

// Runs one race on the track (the current track of the race object).
void runRaceSession(const STrackInfo* track);

// The tick count the frame clock reads (18 x 65536 a second). Tests script
// it; null restores the program's clock (getTicks).
using RaceTickSource = int32_t (*)();
void setRaceTickSource(RaceTickSource source);
// The tick count through the race's tick source (the replay viewer's clock too).
int32_t readRaceTicks();

// The frame clock of one frame: the time from the last reading to now,
// capped at gFrameTimeCap (not in a network race) and never negative, into
// gFrameTime and gRealFrameTime; then the pause rule, which also sets the
// paused flag (gGamePaused) while a pausing menu is open.
void measureFrameTime(int32_t lastTicks, int32_t nowTicks);
// True while the open in-game menu stops the race clock (modes 1, 2 and 8
// to 12; the network menus and the chat line, 3 to 6, do not).
bool isPausingMenuMode(int32_t mode);
