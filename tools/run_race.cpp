// Runs one single race headless on an install folder and prints its result:
// each driver's place, laps, race time, best lap and points, and the race
// record of the last finishing places, after a line that says how many
// trucks raced (the level's grid places may hold fewer than asked for). No
// one sits at the keys: a script holds the accelerator and steers the
// player's truck toward the gate it must pass next, backing off and going
// round what it is wedged against, on a clock that moves 1/60 s each frame. The frames are
// not drawn (a renderer that draws nothing), so the race runs far faster
// than real time; --renderer software draws each one in software, and
// --renderer fwrgl through the OpenGL driver of the install folder.
// --picture writes the frame drawn at --picture-at seconds of race time as
// a picture (".tga" or ".tif") and ends the race there (a network race goes on);
// --picture-frame takes it at that frame of the race loop instead (frames of
// 1/60 s from the first, counted while a menu stands the race clock too).
// --press presses keys at frames of the race loop ("<frame>:<key>", comma
// separated; a key by name, Esc, Enter, Up, Down, Left, Right, Tab, Space,
// Home, End, a letter or digit, or by its scan code): the pause menu, its
// pages, the views and the display's switches as a player reaches them;
// "<frame>:-<key>" lets a key go. Pressing a driving key (accelerate, brake,
// turn left or right, by scan code) takes the truck from the script: from
// then on it is driven by the pressed keys alone.
// Replays and hot laps: --replay-out saves the race's replay as
// replay\<file> after it; --replay-in loads replay\<file> and plays it to
// its end through the replay viewer, with no race; --positions-at prints
// "position <slot> <x> <y> <z>" for every vehicle at the first sample of the
// recording clock at or after that many seconds, live or played back (so
// that both print the same sample). --time-trial races against the hot-lap
// ghost (printing where the ghost is every 5 s); --hotlap-in loads
// hotlap\<file> as the ghost first (and implies --time-trial); --hotlap-out
// saves the best lap as hotlap\<file> after it.
// --autopilot hands the player's truck to its computer driver instead of the
// script; --wait-all holds the race's end until every truck has finished (or
// --seconds runs out), so that every driver's laps are timed. The result
// says which course variants the computer drivers followed and each
// driver's lap times.
// --debug-readouts draws the race frame's debug read-outs, as the in-play
// keys switch them on.
// --sound writes the race's sound to a WAV file: an output device that mixes,
// each frame, the frame's time worth of the race's sounds (the same on every
// run), and the command says which samples were heard and how the pitch of
// the player's engine went.
// --weather and --time-of-day give the race its weather (0 clear to 3 rain)
// and light (0 midday, 1 dusk), as the race set-up's choices do.
//
// With --host or --join it runs a network game's lobby instead, on the real
// clock: it hosts a LAN game on the install's lanPortNumber or joins the
// server at an address, stays in the lobby ready for --lobby-seconds (10 by
// default), printing the players, the messages of the lobby (joins, leaves,
// chat) and the settings serials, says one chat line once connected (--say),
// then leaves the game with notice. A host given --players <n> starts a race
// once n humans are ready (waiting --lobby-seconds, 60 by default); a
// joining side races whenever its server starts one. Both then run the race
// loop with frames paced to the real clock (the meeting points, garages,
// race and results), print each truck's position once a second ("truck"
// lines, "here" for the ones this machine drives), the results table, go
// back to the lobby and leave with notice.
//
// With --connect it goes online as the multiplayer lobby does: the game
// socket, then the master-server list (from DUNECREST_MASTER_URL when set),
// printing the connection's status texts and messages, then the chat
// servers and the track-query address the list named. Once connected,
// --track-search <name> asks the web track search for tracks of that name
// and prints the records it lists; --download <address> downloads a custom
// track into "customtracks", registers it and prints the status texts.
//
// --series <n> --event <k> runs event k (from 0) of career series n of the
// install instead, as the career menus do: the roster's drivers on the
// grid, the player last; it prints each driver's place, name, points and
// money, the player's money before and after, and writes the profile back.
//
// --mission <file.msn> plays a mission of the install instead, with the
// same scripted player: the mission-completed menu is answered "Quit", and
// then, as the front end does, the completion is checked and the rewards
// paid; it prints the objectives done, the secrets found and the money
// before and after, and writes the player's profile to the settings file.
//
//   run_race <game folder> [--track <file>] [--laps <1..20>] [--opponents <0..7>] [--seconds <limit>]
//            [--renderer none|software|fwrgl] [--picture <file> --picture-at <seconds>]
//            [--autopilot] [--wait-all] [--sound <file.wav>] [--debug-readouts]
//            [--replay-out <file.rpl>] [--positions-at <seconds>] [--time-trial]
//            [--hotlap-out <file.hot>] [--hotlap-in <file.hot>]
//   run_race <game folder> --replay-in <file.rpl> [--positions-at <seconds>]
//   run_race <game folder> --host [--players <2..8>] [--laps <1..20>] [--track <file>] | --join <address:port>
//            [--lobby-seconds <n>] [--say <text>] [--seconds <limit>]
//   run_race <game folder> --connect [--lobby-seconds <n>]
//   run_race <game folder> [--connect] --track-search <name> | --download <address> [--lobby-seconds <n>]
//   run_race <game folder> --mission <file.msn> [--seconds <limit>] [--renderer ...]
//   run_race <game folder> --series <n> --event <k> [--opponents <0..7>] [--autopilot] [--seconds <limit>]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/level_view.h"
#include "app/tool_startup.h"
#include "foundation/config/ini_file.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "net/net_chat_rooms.h"
#include "game_net/race_exchange.h"
#include "game_sound/race_sounds.h"
#include "net/net_game.h"
#include "net/net_irc.h"
#include "net/net_master.h"
#include "net/net_protocol.h"
#include "net/track_query.h"
#include "net/track_transfer.h"
#include "platform/platform.h"
#include "race/ai_manager.h"
#include "foundation/config/settings.h"
#include "race/game_frame.h"
#include "race/game_menus.h"
#include "race/mission.h"
#include "ui/component.h"
#include "ui/key_state.h"
#include "race/game_message.h"
#include "race/hot_lap.h"
#include "race/in_play.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/replay.h"
#include "sound/capture_device.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "run_race_modes/series_event.h"
#include "tool_clock.h"
#include "tool_options.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "ui/key_state.h"
#include "world/course.h"
#include "world/level.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

constexpr int32_t kTicksPerFrame = 19661;  // 1/60 s of the tick clock (18 x 65536 a second)

int fail(const std::string& what) {
  std::fprintf(stderr, "run_race: %s\n", what.c_str());
  return 1;
}

// Makes the track of that name the race's; false when none is listed.
bool makeTrackCurrent(const char* name) {
  const int index = gRace.findTrack(name);
  if (index < 0) return false;
  gRace.setCurrentTrack(index);
  return true;
}

bool readNumber(const char* text, int low, int high, int& out) {
  if (!text) return true;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end || v < low || v > high) return false;
  out = int(v);
  return true;
}

int32_t gTicks = 0;
int gFrames = 0;
int gFrameLimit = 0;
std::string gPicturePath;           // where the picture goes; empty for none
int32_t gPictureAt = 0;             // race time of the picture, 1/65536 s
int gPictureFrame = -1;             // or the race loop's frame of the picture (-1: by race time)
bool gPictureTaken = false;
std::string gPictureError;
bool gAutopilot = false;  // the player's truck is driven by its computer driver
bool gDebugReadouts = false;  // the frame draws its debug read-outs
bool gWaitAll = false;    // the race's end waits for every truck
bool gMissionRun = false; // a mission runs: its completion menu is answered "Quit"

// Keys pressed (or, with a minus before the key, let go) at frames of the
// race loop (--press).
struct SScheduledKey {
  int frame;
  int code;
  bool release;
};
std::vector<SScheduledKey> gScheduledKeys;
// A driving key pressed by --press took the truck from the script: the
// driving keys stay as the presses leave them.
bool gPressedKeysDrive = false;

void pressScheduledKeys() {
  if (!gKey) return;
  for (const SScheduledKey& k : gScheduledKeys) {
    if (k.frame != gFrames) continue;
    if (k.release) gKey->release(k.code);
    else gKey->press(k.code);
    for (int key : {keyAccelerate, keyBrake, keyTurnLeft, keyTurnRight})
      if (k.code == key) gPressedKeysDrive = true;
  }
}

// The scan code of a key name: the named keys, a letter or digit, or a number.
int scanCodeOf(const std::string& name) {
  static const struct {
    const char* name;
    int code;
  } kNamed[] = {{"Esc", 1},   {"Enter", 28}, {"Up", 72},    {"Down", 80}, {"Left", 75},
                {"Right", 77}, {"Tab", 15},  {"Space", 57}, {"Home", 71}, {"End", 79}};
  for (const auto& k : kNamed)
    if (name == k.name) return k.code;
  if (name.size() == 1) {
    static const char* const kRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const int kFirst[] = {2, 16, 30, 44};
    const char c = char(std::toupper(static_cast<unsigned char>(name[0])));
    for (int r = 0; r < 4; ++r)
      if (const char* at = std::strchr(kRows[r], c); at && c) return kFirst[r] + int(at - kRows[r]);
  }
  char* end = nullptr;
  const long code = std::strtol(name.c_str(), &end, 10);
  return !name.empty() && end && !*end && code > 0 && code < 512 ? int(code) : -1;
}

// "<frame>:<key>,..." into gScheduledKeys; false when an entry is malformed.
bool readScheduledKeys(const char* text) {
  std::string list = text;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = list.find(',', start);
    const std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t colon = entry.find(':');
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    const long frame = std::strtol(entry.c_str(), &end, 10);
    const bool release = colon + 2 < entry.size() && entry[colon + 1] == '-';
    const int code = scanCodeOf(entry.substr(colon + (release ? 2 : 1)));
    if (end != entry.c_str() + colon || frame < 1 || frame > 24 * 3600 * 60 || code < 0) return false;
    gScheduledKeys.push_back(SScheduledKey{int(frame), code, release});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// Whether the picture is due this frame.
bool pictureDue() {
  if (gPicturePath.empty() || gPictureTaken) return false;
  if (gPictureFrame >= 0) return gFrames >= gPictureFrame;
  return gFrames > 1 && gRaceClock >= gPictureAt;
}

// The race's sound (--sound): the device it is mixed into each frame, the
// samples heard and the pitch of the player's engine (its second bank).
CCaptureSoundDevice* gCapture = nullptr;
std::set<std::string> gSamplesHeard;
float gFirstEnginePitch = 0.0f, gTopEnginePitch = 0.0f;

void captureFrameSound() {
  if (!gCapture) return;
  gCapture->pull(gFrameTime);
  for (SfxHandle h = getFirstSfx(); h; h = getNextSfx(h)) {
    SampleInfo info;
    if (getSfxSampleInfo(h, &info)) gSamplesHeard.insert(info.name);
  }
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicleSfx; ++i) {
    if (gVehicleSfx[i].vehicle != gPlayerVehicle || !gPlayerVehicle) continue;
    const float pitch = gVehicleSfx[i].engine.bankPitch[1];
    if (pitch <= 0.0f) continue;
    if (gFirstEnginePitch <= 0.0f) gFirstEnginePitch = pitch;
    gTopEnginePitch = std::max(gTopEnginePitch, pitch);
  }
}

bool writeCapturedSound(const std::string& path) {
  const std::vector<uint8_t> file = gCapture->wavFile();
  FILE* out = plat::openFile(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  ok = std::fclose(out) == 0 && ok;
  return ok;
}

// What the race's trucks did, kept each frame (the race clears its vehicles when it ends).
struct STruckRecord {
  char name[40] = {};
  bool player = false;
  int laps = 0;
  float lapTimes[kMaxRaceLaps] = {};
  int driver = -1, variant = 0, level = 0, warps = 0, unsticks = 0;
  uint32_t damageCode = 0;
};
std::vector<STruckRecord> gTruckRecords;

void keepTruckRecords() {
  if (gSituation.vehicleCount <= 0) return;
  gTruckRecords.assign(size_t(gSituation.vehicleCount), STruckRecord{});
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    const CVehicle& v = gSituation.vehicles[i];
    STruckRecord& r = gTruckRecords[size_t(i)];
    std::snprintf(r.name, sizeof r.name, "%s", v.driverName);
    r.player = v.control == 1;
    r.damageCode = v.damageCode;
    r.laps = std::min(v.laps, int(kMaxRaceLaps));
    for (int lap = 0; lap < r.laps; ++lap) r.lapTimes[lap] = v.lapTimes[lap];
    for (int d = 0; d < gAIManager.driverCount; ++d) {
      const CVehicleAI& ai = gAIManager.drivers[d];
      if (ai.vehicle != &v) continue;
      r.driver = d;
      r.variant = gAIManager.variantsLoaded[ai.courseIndex];
      r.level = ai.level;
      r.warps = ai.warps;
      r.unsticks = ai.unsticks;
    }
  }
}

bool gNetworkRace = false;

// The frame at the picture's race time, drawn again without moving on
// (the simulation does not step), read back and written; the race then
// ends, unless it is a network race, which the other machines go on with.
void takePicture() {
  const int32_t frameTime = gFrameTime;
  gFrameTime = 0;
  drawGameFrame(0.0f);
  gFrameTime = frameTime;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!readLevelViewFrame(pixels, width, height)) gPictureError = "cannot read the frame back";
  else saveLevelViewFrame(gPicturePath.c_str(), pixels, width, height, gPictureError);
  gPictureTaken = true;
  if (!gNetworkRace) gQuitRequested = 1;
}

// ---------------------------------------------------------------- replays and hot laps

struct SReplayRun {
  const char* replayOut = nullptr;
  const char* replayIn = nullptr;
  const char* hotLapOut = nullptr;
  const char* hotLapIn = nullptr;
  bool timeTrial = false;
  int32_t positionsAt = -1;  // recording clock in 1/65536 s; -1 when not asked
  bool printed = false;
  int32_t target = -1;       // playback position of the sample to print
  int32_t lastPosition = 0;  // playback position of the last viewer frame
};
SReplayRun gReplayRun;

void printPositionHeading(double seconds) {
  std::printf("positions at %.3f s of the recording clock\n", seconds);
}

// The sample just taken, once its time reaches the asked instant.
void printLiveSample() {
  const CReplay& r = gHotLap;
  if (gReplayRun.positionsAt < 0 || gReplayRun.printed || !gReplayRecording || r.demoRecordCount <= 0) return;
  const int last = (r.demoRecordPtr + kReplayEntries - 1) % kReplayEntries;
  const int32_t time = r.entries[last].time;
  if (time < gReplayRun.positionsAt) return;
  gReplayRun.printed = true;
  printPositionHeading(time / 65536.0);
  CVector at[kReplayVehicles];
  bool seen[kReplayVehicles] = {};
  for (int i = last, n = 0; n < r.demoRecordCount && r.entries[i].time == time;
       i = (i + kReplayEntries - 1) % kReplayEntries, ++n) {
    const SReplayEntry& e = r.entries[i];
    if (e.kind != 0 || e.index < 0 || e.index >= kReplayVehicles) continue;
    at[e.index] = e.position;
    seen[e.index] = true;
  }
  for (int slot = 0; slot < kReplayVehicles; ++slot)
    if (seen[slot])
      std::printf("position %d %.3f %.3f %.3f\n", slot, double(at[slot].x), double(at[slot].y), double(at[slot].z));
  std::fflush(stdout);
}

void leaveViewer() {
  if (gKey) gKey->press(keyEscape);
}

// One frame of the replay viewer: the instant replay after a race is left at
// once; a replay from a file is played to its end, stopping once at the asked
// sample to print where every vehicle is.
void replayViewerFrame() {
  CReplay& r = gHotLap;
  if (!gReplayRun.replayIn || r.markCount < 4) {
    leaveViewer();
    return;
  }
  if (gReplayRun.positionsAt >= 0 && !gReplayRun.printed) {
    if (gReplayRun.target < 0) {
      for (int k = 0; k <= r.markCount - 4 && gReplayRun.target < 0; ++k)
        if (r.marks[k].time + r.firstSampleTime >= gReplayRun.positionsAt) gReplayRun.target = r.marks[k].time;
      if (gReplayRun.target < 0) {
        std::printf("no sample at %.3f s of the recording\n", gReplayRun.positionsAt / 65536.0);
        gReplayRun.printed = true;
        return;
      }
      r.setPosition(float(gReplayRun.target) / 65536.0f);  // paused there; the next frame places everything
      r.playbackPosition = gReplayRun.target;
      return;
    }
    if (r.playbackPosition != gReplayRun.target) return;
    gReplayRun.printed = true;
    printPositionHeading((gReplayRun.target + r.firstSampleTime) / 65536.0);
    for (int slot = 0; slot < gSituation.vehicleCount; ++slot) {
      const CVector& p = gSituation.vehicles[slot].wPos;
      std::printf("position %d %.3f %.3f %.3f\n", slot, double(p.x), double(p.y), double(p.z));
    }
    std::fflush(stdout);
    gVcrMode = kVcrFastForward;
    gReplayRun.lastPosition = r.playbackPosition;
    return;
  }
  if (gVcrMode == kVcrPause) gVcrMode = kVcrFastForward;
  // Played to the end: the next step would pass the last usable sample, or it has already started again.
  const int32_t end = r.marks[r.markCount - 3].time;
  if (r.playbackPosition < gReplayRun.lastPosition || r.playbackPosition + 2 * 2 * 1092 >= end) leaveViewer();
  gReplayRun.lastPosition = r.playbackPosition;
}

// Where the ghost drives, every 5 s of a time trial.
void reportGhost() {
  if (!gHotLap.ghostActive || !gHotLap.ghostVehicle || gFrames % 300 != 0) return;
  const CVector& p = gHotLap.ghostVehicle->wPos;
  std::printf("ghost at %.1f s: %.1f %.1f %.1f (ghost lap of %d samples, best %.2f s)\n", gFrames / 60.0, double(p.x),
              double(p.y), double(p.z), gHotLap.ghostCount, double(gHotLap.bestTime));
}

// The clock of a replay played from a file.
int32_t replayTicks() {
  ++gFrames;
  if (gFrames > gFrameLimit) gQuitRequested = 1;
  pressScheduledKeys();
  if (gPictureFrame >= 0 && pictureDue()) takePicture();
  if (gVcrActive && !gPictureTaken) replayViewerFrame();
  gTicks += kTicksPerFrame;
  return gTicks;
}

// ---------------------------------------------------------------- the race's clock

int32_t scriptedTicks() {
  if (gVcrActive) return replayTicks();  // the instant replay after the race
  printLiveSample();
  if (gReplayRun.timeTrial) reportGhost();
  ++gFrames;
  // The race start puts the frame's display back in its normal mode: the
  // read-outs are switched on again each frame.
  if (gDebugReadouts) gDebugReadout = gDebugFlag = 1, gNormalDisplay = 0;
  captureFrameSound();
  if (gFrames > gFrameLimit) gQuitRequested = 1;
  pressScheduledKeys();
  if (pictureDue()) takePicture();
  keepTruckRecords();
  if (gMissionRun && gInGameMenuMode == kMenuMissionCompleted) {
    gInGameMenuSelection = 1;  // "Quit"
    gKey->press(kScanEnter);
  }
  if (gWaitAll) holdRaceEndForEveryTruck();
  float turn = 0.0f;
  if (gAutopilot && gPlayerVehicle) {
    gPlayerVehicle->ap.autopilot = 1;
    gPlayerVehicle->ap.autoShift = 1;
  } else if (!gPressedKeysDrive) {
    turn = driveScriptedPlayer();
  }
  if (getenv("RUN_RACE_TRACE") && gFrames % 60 == 0 && gPlayerVehicle) {
    const CVehicle* player = gPlayerVehicle;
    const float speed = player->simData ? player->simData->bvel.length() : 0.0f;
    std::fprintf(stderr, "t=%d pos %.0f %.0f %.0f head %.2f gate %d turn %.2f gear %d rpm %.0f speed %.0f\n",
                 gFrames / 60, double(player->wPos.x), double(player->wPos.y), double(player->wPos.z),
                 double(player->wOrient.y), player->nextcheckpoint, double(turn), player->xm.gear,
                 double(player->eng.rpm), double(speed));
  }
  gTicks += kTicksPerFrame;
  return gTicks;
}

// ---------------------------------------------------------------- a network race

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr uint32_t kLobbyFrameMs = 10;
double gNextFrame = 0.0;   // real seconds at which the next frame is due
double gLastTruckLine = -1.0;
int gShownBombHolder = -1;  // the bomb's holder as last printed (bomb tag)

// The frames of a network race: the scripted player drives as in a single
// race, but each frame waits for the real clock, so that both machines'
// clocks (the race's and the network's) run alike.
int32_t pacedTicks() {
  ++gFrames;
  if (gFrames > gFrameLimit) gQuitRequested = 1;
  driveScriptedPlayer();
  double now = realSeconds();
  if (now < gNextFrame) {
    plat::sleepMilliseconds(uint32_t((gNextFrame - now) * 1000.0));
    now = realSeconds();
  }
  gNextFrame = std::max(gNextFrame + kFrameSeconds, now);
  // Seconds since the start: the two machines' countdowns end together.
  const double raceSeconds = isRaceStarted() ? double(racetime - raceStartTime) : -1.0;
  if (raceSeconds >= 0.0 && std::floor(raceSeconds) > gLastTruckLine) {
    gLastTruckLine = std::floor(raceSeconds);
    for (int i = 0; i < gSituation.vehicleCount; ++i) {
      const CVehicle& v = gSituation.vehicles[i];
      std::printf("truck %s t=%.2f pos %.1f %.1f %.1f%s\n", v.driverName, raceSeconds, double(v.wPos.x),
                  double(v.wPos.y), double(v.wPos.z), gNetGame.isVehicleMine(i) ? " here" : "");
    }
    std::fflush(stdout);
  }
  pressScheduledKeys();
  if (!gPicturePath.empty() && !gPictureTaken &&
      (gPictureFrame >= 0 ? gFrames >= gPictureFrame : raceSeconds * 65536.0 >= double(gPictureAt)))
    takePicture();
  // Bomb tag: each change of holder, as this machine sees it.
  if (raceType == kRaceTypeBombTag && gRace.bombHolder != gShownBombHolder) {
    gShownBombHolder = gRace.bombHolder;
    const bool held = gShownBombHolder >= 0 && gShownBombHolder < gSituation.vehicleCount;
    std::printf("bomb %s t=%.2f%s\n", held ? gSituation.vehicles[gShownBombHolder].driverName : "nobody",
                raceSeconds, held && gNetGame.isVehicleMine(gShownBombHolder) ? " here" : "");
    std::fflush(stdout);
  }
  return getTicks();
}

void printResults() {
  std::printf("place  driver                truck              laps  race time  best lap  points\n");
  for (int place = 1; place <= gRace.driverCount; ++place)
    for (int n = 0; n < gRace.driverCount; ++n) {
      const SDriverInfo& d = gRace.drivers[n];
      if (d.place != place) continue;
      std::printf("%5d  %-20s  %-17s  %4d  %9.2f  %8.2f  %6d%s\n", d.place, d.name,
                  gRace.truckCount > 0 ? gRace.trucks[d.truck].fileName : "", d.lapsDone, double(d.raceTime),
                  double(d.bestLap), d.points, d.bestLapFlag ? "  best lap" : "");
    }
  std::fflush(stdout);
}

double gNetworkRaceStart = 0.0;  // real seconds at which the race began
bool (*gGameWaitResultsPage)() = nullptr;

// A joining side waits for its server's results page by page, the race time
// standing: one lobby frame between polls, and no longer than the run's time
// limit, counted from the race's start as its frames are.
bool waitResultsWithinTheLimit() {
  if (realSeconds() - gNetworkRaceStart >= double(gFrameLimit) * kFrameSeconds) {
    std::printf("gave up waiting for the race results: time limit reached\n");
    std::fflush(stdout);
    return false;
  }
  plat::sleepMilliseconds(kLobbyFrameMs);
  return gGameWaitResultsPage();
}

// One race of the network game, then back to its lobby.
void runNetworkRace() {
  const STrackInfo* track = gRace.currentTrackInfo();
  std::printf("race on %s, %d lap%s\n", track ? track->fileName : "?", gRace.getLapCount(),
              gRace.getLapCount() == 1 ? "" : "s");
  std::fflush(stdout);
  gNetworkRace = true;
  gFrames = 0;
  gNextFrame = gNetworkRaceStart = realSeconds();
  SNetRaceHooks hooks = netRaceHooks();
  if (hooks.waitResultsPage != waitResultsWithinTheLimit) {
    gGameWaitResultsPage = hooks.waitResultsPage;
    hooks.waitResultsPage = waitResultsWithinTheLimit;
    setNetRaceHooks(hooks);
  }
  gLastTruckLine = -1.0;
  gShownBombHolder = -1;
  setRaceTickSource(pacedTicks);
  gRace.runSingleRace();
  setRaceTickSource(nullptr);
  std::printf("race ended (%s)\n", gRaceEndCode == kRaceFinished ? "finished"
                                    : gRaceEndCode == kRaceNetworkFailure ? "network failure"
                                                                          : "left");
  printResults();
  if (gNetGame.isActive()) {
    gNetGame.enterLobby();
    std::printf("back in the lobby\n");
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------- a network game's lobby

void printLine(const char* format, const char* text) {
  std::printf(format, text);
  std::fflush(stdout);
}

// The messages posted since the last call.
void printNewMessages(int& printed) {
  if (!gGameMessage) return;
  const int count = gGameMessage->getCount();
  if (count < printed) printed = 0;
  for (; printed < count; ++printed) {
    const SGameMessage* message = gGameMessage->getMessage(printed);
    if (message && message->text[0]) printLine("message: %s\n", message->text);
  }
}

// The players when they changed: names, readiness and which is this machine's.
void printPlayers(std::string& shown) {
  std::string list;
  for (int i = 0; i < gNetGame.playerCount; ++i) {
    const SNetPlayerState& p = gNetGame.players[i].state;
    if (!list.empty()) list += ", ";
    list += p.name;
    if (p.isBot) list += " (computer)";
    if (p.connection == gNetGame.myConnection) list += " (here)";
    if (p.ready) list += " (ready)";
  }
  if (list == shown) return;
  shown = list;
  printLine("players: %s\n", list.c_str());
}

int runLobby(bool hosting, const char* joinText, int lobbySeconds, const char* say, int playersWanted) {
  IpAddrPort server;
  if (!hosting && !parseIpPort(server, joinText)) return fail(std::string("not an address:port: ") + joinText);
  {
    CIniFile ini(".\\system\\stone.ini", "Network");
    gNetGame.readSettings(ini);
  }
  gNetGame.init();
  char message[kNetTextSize] = "";
  int printed = 0;
  std::string shownPlayers;
  int32_t shownSerial = -1;
  double start = realSeconds();
  bool ok = true;
  if (hosting) {
    ok = gNetGame.host(kLanGame, message, sizeof message);
    if (ok) {
      char address[kIpPortTextSize];
      formatIpPort(getMyAddress(), address, sizeof address);
      std::printf("hosting on %s (port %d)\n", address, lanPortNumber);
    }
  } else {
    ok = gNetGame.startLink(message, sizeof message) &&
         gNetGame.beginJoinGame(server, message, sizeof message, nullptr);
    int result = 0;
    while (ok && result == 0 && realSeconds() - start < lobbySeconds) {
      result = gNetGame.updateJoinGame(message, sizeof message);
      printNewMessages(printed);
      if (result == 0) plat::sleepMilliseconds(kLobbyFrameMs);
    }
    if (ok && result != 1) {
      std::printf("join failed: result %d\n", result);
      ok = false;
    } else if (ok) {
      std::printf("joined %s\n", joinText);
    }
  }
  if (!ok) {
    if (message[0]) std::printf("network: %s\n", message);
    printNewMessages(printed);
    gNetGame.shutdown();
    return 1;
  }
  std::fflush(stdout);
  bool said = !say || !say[0];
  int code = 0;
  bool raced = false;
  while (realSeconds() - start < lobbySeconds) {
    // After its race the host stays in the lobby until its clients have left.
    if (raced && gNetGame.connectionCount <= 1) break;
    const int result = gNetGame.updateLobby(message, sizeof message);
    printNewMessages(printed);
    if (result <= 2) {
      printLine("left the lobby: %s\n", message);
      code = 1;
      break;
    }
    if (result == 5 && !raced) {
      int humans = 0;
      for (int i = 0; i < gNetGame.playerCount; ++i) humans += gNetGame.players[i].state.isBot ? 0 : 1;
      if (!hosting || (playersWanted > 0 && humans >= playersWanted)) {
        printPlayers(shownPlayers);
        runNetworkRace();
        printNewMessages(printed);
        if (!hosting) break;
        raced = true;
        start = realSeconds();
        continue;
      }
    }
    gNetGame.setPlayerReady(0, true);
    printPlayers(shownPlayers);
    if (gSettingsSerial != shownSerial) {
      shownSerial = gSettingsSerial;
      std::printf("settings serial %d\n", int(shownSerial));
      std::fflush(stdout);
    }
    const int me = gNetGame.findPlayer(gNetGame.myConnection, 0);
    if (!said && me >= 0 && (hosting || !gStateUnconfirmed)) {
      gNetGame.addChatOut(me, say, -1, 64);
      said = true;
    }
    plat::sleepMilliseconds(kLobbyFrameMs);
  }
  if (gNetGame.isActive()) {
    gNetGame.leaveGame(true);
    printNewMessages(printed);
  }
  gNetGame.shutdown();
  std::printf("left the game\n");
  return code;
}

// ---------------------------------------------------------------- the web track search and downloads

constexpr int kSearchResultCount = 20;

// Searches the web track service for a name and prints what it lists.
int runTrackSearch(const char* name, double deadline) {
  if (!gTrackQueryUrl[0]) {
    std::printf("track search failed: the master-server list names no track search\n");
    return 1;
  }
  gNetGame.clearTrackQuery();
  addTrackQueryName(name);
  gNetGame.startTrackQuery(0, kSearchResultCount);
  std::vector<STrackSearchResult> results(kSearchResultCount);
  int first = 0, second = 0, count = 0, state = 1;
  std::string shown;
  char status[kWebStatusSize] = "";
  while (realSeconds() < deadline) {
    count = kSearchResultCount;
    state = gNetGame.pollTrackQuery(status, sizeof status, results.data(), &first, &second, &count);
    if (state > 0 && state < 5 && shown != status) {
      shown = status;
      printLine("status: %s\n", status);
    }
    if (state <= 0 || state == 5) break;
    plat::sleepMilliseconds(kLobbyFrameMs);
  }
  if (state != 5) {
    gNetGame.closeTrackQuery();
    std::printf("track search failed: %s\n", state > 0 ? "no answer in time" : status);
    return 1;
  }
  std::printf("tracks found: %d (paging %d, %d)\n", count, first, second);
  for (int i = 0; i < count; ++i) {
    const STrackSearchResult& r = results[size_t(i)];
    std::printf("track: %s \"%s\" by %s, %d bytes, %s, %s, created %d/%d/%d, %d downloads, %s\n", r.fileName,
                r.name, r.author, r.size, r.raceType ? raceTypeName(r.raceType) : "no race type",
                r.content == 2 ? "track archive" : "lite track", r.year, r.month, r.day, r.downloads, r.url);
    if (r.description[0]) std::printf("  %s\n", r.description);
  }
  return 0;
}

// Downloads a custom track from a web address and registers it.
int runDownload(const char* address, double deadline) {
  char message[kTransferStatusSize] = "";
  if (!gNetGame.downloadTrackFromUrl(address, message, sizeof message)) {
    std::printf("download refused: %s\n", message);
    return 1;
  }
  STrackTransferInfo info{};
  std::string shown;
  while (gNetGame.getTrackTransferInfo(0, info) && info.state == kTransferActive && realSeconds() < deadline) {
    if (shown != info.statusText) {
      shown = info.statusText;
      printLine("status: %s\n", info.statusText);
    }
    plat::sleepMilliseconds(kLobbyFrameMs);
    pollNetwork(gNetGame);
  }
  if (!gNetGame.getTrackTransferInfo(0, info)) return 1;
  std::printf("download %s: %s\n", info.state == kTransferDone ? "done" : "failed",
              info.state == kTransferActive ? "no answer in time" : info.statusText);
  return info.state == kTransferDone ? 0 : 1;
}

// Goes online as the lobby does and prints what the master-server list gave;
// then the search or the download, when asked.
int runConnect(int seconds, const char* searchName = nullptr, const char* downloadAddress = nullptr) {
  {
    CIniFile ini(".\\system\\stone.ini", "Network");
    gNetGame.readSettings(ini);
  }
  gNetGame.init();
  char message[kNetTextSize] = "";
  int printed = 0;
  std::string shown;
  const double start = realSeconds();
  gNetGame.startConnect(message, sizeof message);
  int result = 0;
  while (result == 0 && realSeconds() - start < seconds) {
    pollNetwork(gNetGame);
    result = gNetGame.updateConnect(message, sizeof message);
    char status[kNetTextSize];
    char detail[kNetTextSize];
    gNetGame.getConnectStatusText(status, sizeof status, detail, sizeof detail);
    const std::string line = detail[0] ? std::string(status) + " " + detail : std::string(status);
    if (result == 0 && line != shown) {
      shown = line;
      printLine("status: %s\n", line.c_str());
    }
    printNewMessages(printed);
    if (result == 0) plat::sleepMilliseconds(kLobbyFrameMs);
  }
  printNewMessages(printed);
  int code = 0;
  if (result == 5) {
    std::printf("connected\n");
    for (int i = 0; i < gNetGame.chatServerCount; ++i) {
      const SNetChatServer& server = gNetGame.chatServers[i];
      std::printf("chat server: %s at %s:%d (UDP port %d)\n", server.displayName, server.hostName,
                  int(server.ircPort), int(server.pingPort));
    }
    if (gNetGame.chatServerCount == 0) std::printf("no chat servers\n");
    std::printf("track query: %s\n", gTrackQueryUrl[0] ? gTrackQueryUrl : "(none)");
    if (searchName) code = runTrackSearch(searchName, start + seconds);
    if (downloadAddress && code == 0) code = runDownload(downloadAddress, start + seconds);
  } else {
    std::printf("connect failed: %s\n", result == 0 ? "no answer in time" : message);
    code = 1;
  }
  gNetGame.shutdown();
  return code;
}

// Plays a mission as the front end does and prints what came of it.
int runMissionFile(const char* fileName) {
  const int index = gMissionManager.findMission(fileName);
  if (index < 0) return fail(std::string("the mission ") + fileName + " is not in the missions folder");
  gMissionManager.setCurrentMission(index);
  const SMissionInfo& mission = gMissionManager.getCurrentMission();
  if (mission.track < 0) return fail(std::string("the track of the mission ") + fileName + " is not listed");
  std::printf("mission %s (%s) on %s%s\n", mission.fileName, mission.title, gRace.tracks[mission.track].fileName,
              gMissionManager.isMissionAvailable(mission) ? "" : " (not available to the player now)");
  gSituation.reset(1);  // the level reset before a race starts the mission's level state
  gComputerDrivers = 0;
  gRace.roaming = 1;
  gRace.markLocalPlayerTrucks();
  const int before = gRace.getMyMoney(0);
  gMissionRun = true;
  setRaceTickSource(scriptedTicks);
  gMissionManager.runMission();
  setRaceTickSource(nullptr);
  gMissionRun = false;
  gRace.roaming = 0;
  int unlocked[kMaxMissionCount] = {};
  int unlockedCount = 0;
  gMissionManager.checkCompletion(unlocked, unlockedCount);
  int wasUnlocked[kMaxMissionCount] = {};
  for (int i = 0; i < gMissionManager.missionCount; ++i) wasUnlocked[i] = gRace.getMyMissionUnlocked(0, i);
  if (gMissionManager.allObjectivesMet()) gMissionManager.grantRewards();
  int done = 0;
  for (int i = 0; i < mission.objectiveCount; ++i) done += mission.objectives[i].completed ? 1 : 0;
  std::printf("mission ended after %.1f s\n", double(gFrames) / 60.0);
  std::printf("mission %s: objectives %d/%d, secrets %d/%d, money %d -> %d\n", mission.fileName, done,
              mission.objectiveCount, gMissionManager.secretsFound, gMissionManager.secretTotal, before,
              gRace.getMyMoney(0));
  for (int i = 0; i < unlockedCount; ++i)
    std::printf("now available: %s\n", gMissionManager.getMission(unlocked[i]).fileName);
  for (int i = 0; i < gMissionManager.missionCount; ++i)
    if (!wasUnlocked[i] && gRace.getMyMissionUnlocked(0, i))
      std::printf("unlocked: %s\n", gMissionManager.getMission(i).fileName);
  gSettings.setSection("Players");
  gRace.writeProfiles(gSettings);
  return 0;
}

// ---------------------------------------------------------------- the lobby chat (--chat)

// The users of the chat room when they changed: display names, this
// client's marked.
void printChatUsers(std::string& shown) {
  std::string list;
  for (int i = 0; i < gNetGame.chatClientCount; ++i) {
    const SNetChatClient& user = gNetGame.chatClients[i];
    if (!list.empty()) list += ", ";
    list += user.name;
    if (user.flags & kChatUserMe) list += " (here)";
    if (user.flags & kChatUserOperator) list += " (operator)";
  }
  if (list == shown) return;
  shown = list;
  printLine("users: %s\n", list.c_str());
}

// Connects to the chat server at host:port (its ping service on the same
// port), joins the room, says the line once another user is in, prints the
// users and the lines for the given seconds, then disconnects.
int runChat(const char* serverText, const char* room, const char* say, int seconds) {
  const char* colon = std::strrchr(serverText, ':');
  const int port = colon ? std::atoi(colon + 1) : 0;
  if (!colon || colon == serverText || port < 1 || port > 65535 || size_t(colon - serverText) >= kChatServerTextSize)
    return fail(std::string("not a host:port: ") + serverText);
  {
    CIniFile ini(".\\system\\stone.ini", "Network");
    gNetGame.readSettings(ini);
  }
  gNetGame.init();
  char message[kNetTextSize] = "";
  if (!gNetGame.startLink(message, sizeof message)) return fail(message);
  SNetChatServer& server = gNetGame.chatServers[0];
  server = SNetChatServer();
  std::memcpy(server.hostName, serverText, size_t(colon - serverText));
  copyText(server.displayName, sizeof server.displayName, server.hostName);
  server.ircPort = uint16_t(port);
  server.pingPort = port;
  gNetGame.chatServerCount = 1;
  const double start = realSeconds();
  auto frame = [] { plat::sleepMilliseconds(kLobbyFrameMs); };
  auto timeLeft = [&] { return realSeconds() - start < seconds; };
  // Its ping service tells this machine the address the server sees.
  while (server.publicAddress.port == 0 && timeLeft()) {
    if (!gNetGame.updateChatServerPings(message, sizeof message)) return fail(message);
    frame();
  }
  if (server.publicAddress.port == 0) return fail("no answer from the chat server's ping service");
  gNetGame.connectChatServer(0);
  int result = 0;
  while (result == 0 && timeLeft()) {
    result = gNetGame.updateChatConnect(message, sizeof message);
    if (result == 0) frame();
  }
  if (result != 1) return fail(std::string("chat: ") + (result == 0 ? "no answer in time" : message));
  printLine("chat: registered as %s\n", gChatNick);
  gNetGame.joinChatRoom(room, nullptr);
  result = 0;
  while (result == 0 && timeLeft()) {
    result = gNetGame.updateChatRoomJoin(message, sizeof message);
    if (result == 0) frame();
  }
  if (result != 1) return fail(std::string("chat: ") + (result == 0 ? "no answer in time" : message));
  printLine("chat: joined %s\n", gNetGame.getChatRoomName());
  int printed = 0;
  std::string shownUsers;
  bool said = say == nullptr;
  while (timeLeft()) {
    char reason[kNetTextSize] = "";
    if (!pollChat(gNetGame, reason, sizeof reason)) {
      printNewMessages(printed);
      return fail(std::string("chat: ") + reason);
    }
    printChatUsers(shownUsers);
    if (!said && gNetGame.chatClientCount > 1 && gNetGame.getWhoState() == 0) {
      gNetGame.sendRoomMessage(say);
      said = true;
    }
    printNewMessages(printed);
    frame();
  }
  gNetGame.disconnectChat();
  printNewMessages(printed);
  std::printf("left the chat\n");
  gNetGame.shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char *trackText = nullptr, *lapsText = nullptr, *opponentsText = nullptr, *secondsText = nullptr,
             *rendererText = nullptr, *pictureText = nullptr, *pictureAtText = nullptr, *joinText = nullptr,
             *lobbyText = nullptr, *sayText = nullptr, *playersText = nullptr, *missionText = nullptr,
             *soundText = nullptr, *seriesText = nullptr, *eventText = nullptr, *pictureFrameText = nullptr,
             *pressText = nullptr;
  const char *trackSearchText = nullptr, *downloadText = nullptr;  // the web track search and downloads
  const char *chatText = nullptr, *roomText = nullptr;  // the lobby chat
  const char *weatherText = nullptr, *timeOfDayText = nullptr;  // the race's weather and light
  bool hosting = false;
  bool connecting = false;
  const char* positionsText = nullptr;  // replays and hot laps
  std::vector<const char*> arguments;
  const int refused = readToolArguments(
      argc, argv, "run_race",
      "usage: run_race [--track <file>] [--laps <1..20>] [--opponents <0..7>] [--seconds <limit>]\n"
      "                [--renderer none|software|fwrgl] [--picture <file> --picture-at <seconds>]\n"
      "                [--picture-frame <n>] [--press <frame>:<key>,...]\n"
      "                [--autopilot] [--wait-all] [--sound <file.wav>] [--weather <0..3>] [--time-of-day <0..1>]\n"
      "                [--debug-readouts] <game folder>\n"
      "       run_race --host [--players <2..8>] [--track <file>] | --join <address:port> [--lobby-seconds <n>]\n"
      "                [--say <text>]\n"
      "                [--laps <1..20>] [--seconds <limit>] <game folder>\n"
      "       run_race --connect [--lobby-seconds <n>] <game folder>\n"
      "       run_race --mission <file.msn> [--seconds <limit>] [--renderer none|software|fwrgl]\n"
      "                [--picture <file> --picture-frame <n>] [--press <frame>:<key>,...] <game folder>\n"
      "       run_race --series <n> --event <k> [--opponents <0..7>] [--autopilot] [--seconds <limit>] <game folder>\n"
      "       run_race [--connect] --track-search <name> | --download <address> [--lobby-seconds <n>] <game folder>\n"
      "       run_race --chat <host:port> --room <name> [--say <text>] [--seconds <n>] <game folder>\n"
      "Runs one single race headless on the install and prints places, points and the race record.\n"
      "The frames are not drawn unless --renderer software or fwrgl asks for it; --picture writes the\n"
      "frame at --picture-at seconds of race time (.tga or .tif) and ends the race there (a network race\n"
      "goes on); --picture-frame <n> takes it at frame n of the race loop instead (frames of 1/60 s,\n"
      "counted while a menu stands the race clock too). --press presses keys at frames of the race\n"
      "loop: <frame>:<key> pairs, the key a name (Esc, Enter, Up, Down, Left, Right, Tab, Space, Home,\n"
      "End), a letter or digit, or a scan code; <frame>:-<key> lets a key go. A driving key (the\n"
      "[Keys] accelerate, brake and turn codes, e.g. 328) takes the truck from the script, which then\n"
      "leaves the driving keys as pressed. A replay played with --replay-in takes both too.\n"
      "--autopilot: the player's truck is driven by its computer driver; --wait-all: the race ends\n"
      "only when every truck has finished (or --seconds runs out). --sound writes the race's sound to\n"
      "a WAV file, mixed frame by frame, and says which samples were heard. --weather (0 clear, 1 foggy,\n"
      "2 dense fog, 3 rain) and --time-of-day (0 midday, 1 dusk) set the race's, as the race set-up does.\n"
      "--debug-readouts draws the frame's debug read-outs.\n"
      "With --host (a LAN game on the install's lanPortNumber) or --join it stays in a network game's\n"
      "lobby instead, ready, for --lobby-seconds (10 by default) on the real clock, printing players,\n"
      "messages and settings serials, says one chat line once connected (--say), then leaves.\n"
      "A host with --players <n> races once n humans are ready; a joining side races when its server\n"
      "starts (on the host's --track); both print the trucks' positions each second, in bomb tag each\n"
      "change of the bomb's holder, and the results, then leave (a joining\n"
      "side waits for the results no longer than --seconds from the race's start).\n"
      "With --connect it goes online as the lobby does (the master-server list from DUNECREST_MASTER_URL\n"
      "when set), waiting at most --lobby-seconds (60 by default), and prints the status texts, the\n"
      "chat servers and the track-query address.\n"
      "Once connected, --track-search lists the web track search's tracks of that name and --download\n"
      "downloads a custom track into customtracks and registers it.\n"
      "With --mission it plays a mission of the install with the scripted player, quits at its\n"
      "completion menu, pays the rewards and prints objectives, secrets and money.\n"
      "With --series and --event it runs that event (from 0) of that career series as the career does\n"
      "and prints each driver's place, name, points and money, then the player's money before and after.\n"
      "With --chat it joins the room on that chat server (its ping service on the same port), prints\n"
      "the users and the lines for --seconds (10 by default) and says one line once another user is in.\n"
      "Replays and hot laps: [--replay-out <file.rpl>] [--positions-at <seconds>] [--time-trial]\n"
      "  [--hotlap-out <file.hot>] [--hotlap-in <file.hot>], or --replay-in <file.rpl> [--positions-at <s>]\n"
      "  to play a saved replay (folder replay) to its end in the viewer instead of racing.\n"
      "  --positions-at prints every vehicle's place at the first sample at or after that time.\n",
      {{"--track", &trackText},
       {"--laps", &lapsText},
       {"--opponents", &opponentsText},
       {"--seconds", &secondsText},
       {"--renderer", &rendererText},
       {"--picture", &pictureText},
       {"--picture-at", &pictureAtText},
       {"--picture-frame", &pictureFrameText},
       {"--press", &pressText},
       {"--host", nullptr, &hosting},
       {"--connect", nullptr, &connecting},
       {"--join", &joinText},
       {"--lobby-seconds", &lobbyText},
       {"--say", &sayText},
       {"--players", &playersText},
       {"--autopilot", nullptr, &gAutopilot},
       {"--debug-readouts", nullptr, &gDebugReadouts},
       {"--wait-all", nullptr, &gWaitAll},
       {"--track-search", &trackSearchText},
       {"--download", &downloadText},
       {"--mission", &missionText},
       {"--series", &seriesText},
       {"--event", &eventText},
       {"--chat", &chatText},
       {"--room", &roomText},
       // replays and hot laps
       {"--replay-out", &gReplayRun.replayOut},
       {"--replay-in", &gReplayRun.replayIn},
       {"--positions-at", &positionsText},
       {"--time-trial", nullptr, &gReplayRun.timeTrial},
       {"--hotlap-out", &gReplayRun.hotLapOut},
       {"--hotlap-in", &gReplayRun.hotLapIn},
       {"--sound", &soundText},
       {"--weather", &weatherText},
       {"--time-of-day", &timeOfDayText}},
      arguments, 1, 1);
  if (refused >= 0) return refused;
  // ---- the lobby chat: a mode of its own
  const bool chatting = chatText != nullptr;
  if (chatting != (roomText != nullptr)) return fail("--chat and --room go together");
  if (chatting && (hosting || joinText || connecting || trackSearchText || downloadText))
    return fail("--chat excludes --host, --join, --connect, --track-search and --download");
  if (chatting && (!roomText[0] || std::strlen(roomText) >= kChatRoomNameSize))
    return fail("--room needs a name of 1 to 15 characters");
  int chatSeconds = 10;
  if (chatting && !readNumber(secondsText, 1, 24 * 3600, chatSeconds)) return fail("--seconds must be a positive number");
  int laps = 1, opponents = 1, seconds = 600;
  if (!readNumber(lapsText, 1, kMaxLapCount, laps)) return fail("--laps must be 1..20");
  if (!readNumber(opponentsText, 0, kMaxDrivers - 1, opponents)) return fail("--opponents must be 0..7");
  if (!readNumber(secondsText, 1, 24 * 3600, seconds)) return fail("--seconds must be a positive number");
  gFrameLimit = seconds * 60;
  const bool network = hosting || joinText;
  // The web track search and downloads go online first, as --connect does.
  if (trackSearchText && downloadText) return fail("--track-search and --download exclude each other");
  if ((trackSearchText || downloadText) && network) return fail("--track-search and --download exclude --host and --join");
  if (trackSearchText || downloadText) connecting = true;
  int lobbySeconds = connecting ? 60 : 10;
  if (hosting && joinText) return fail("--host and --join exclude each other");
  if (connecting && network) return fail("--connect excludes --host and --join");
  if (network && missionText) return fail("--mission and --host or --join exclude each other");
  if (missionText && (trackText || lapsText || opponentsText || gAutopilot || gWaitAll || pictureAtText))
    return fail("--mission takes no --track, --laps, --opponents, --autopilot, --wait-all or --picture-at");
  // ---- a career series event
  int seriesIndex = 0, eventIndex = 0;
  const bool seriesRun = seriesText || eventText;
  if (seriesRun && !(seriesText && eventText)) return fail("--series and --event go together");
  if (!readNumber(seriesText, 0, kMaxSeries - 1, seriesIndex)) return fail("--series must be 0..69");
  if (!readNumber(eventText, 0, kMaxSeriesEvents - 1, eventIndex)) return fail("--event must be 0..19");
  if (seriesRun && (network || connecting || chatting || missionText || trackText || lapsText || pictureText ||
                    gReplayRun.replayIn || gReplayRun.replayOut || gReplayRun.timeTrial || gReplayRun.hotLapIn ||
                    gReplayRun.hotLapOut))
    return fail("--series takes no --track, --laps, --picture, mission, network, replay or hot-lap options");
  if (!readNumber(lobbyText, 1, 24 * 3600, lobbySeconds)) return fail("--lobby-seconds must be a positive number");
  if (connecting && sayText) return fail("--say needs --host or --join");
  if (!network && !connecting && (lobbyText || (sayText && !chatting))) return fail("--lobby-seconds and --say need --host or --join");
  int playersWanted = 0;
  if (playersText && !hosting) return fail("--players needs --host");
  if (!readNumber(playersText, 2, 8, playersWanted)) return fail("--players must be 2..8");
  if (playersWanted > 0 && !lobbyText) lobbySeconds = 60;
  SToolStartup startup;
  startup.renderer = EToolRenderer::kNone;
  if (rendererText && std::strcmp(rendererText, "software") == 0) {
    startup.renderer = EToolRenderer::kSoftware;
  } else if (rendererText && std::strcmp(rendererText, "fwrgl") == 0) {
    startup.renderer = EToolRenderer::kDriver;
    startup.driver = "fwrgl.dll";
  } else if (rendererText && std::strcmp(rendererText, "none") != 0) {
    return fail("--renderer must be none, software or fwrgl");
  }
  int weather = -1, timeOfDay = -1;
  if (!readNumber(weatherText, 0, 3, weather)) return fail("--weather must be 0..3");
  if (!readNumber(timeOfDayText, 0, 1, timeOfDay)) return fail("--time-of-day must be 0 or 1");
  if ((weatherText || timeOfDayText) &&
      (network || connecting || chatting || missionText || seriesRun || gReplayRun.replayIn))
    return fail("--weather and --time-of-day need a single race");
  if (pressText && !readScheduledKeys(pressText)) return fail("--press takes <frame>:<key> pairs, frames from 1");
  if (pictureAtText && pictureFrameText) return fail("--picture-at and --picture-frame exclude each other");
  if (!pictureText != !(pictureAtText || pictureFrameText))
    return fail("--picture goes with --picture-at or --picture-frame");
  if (pictureText) {
    double pictureSeconds = 0.0;
    if (pictureFrameText) {
      if (!readNumber(pictureFrameText, 1, 24 * 3600 * 60, gPictureFrame)) return fail("--picture-frame must be 1 or more");
      pictureSeconds = gPictureFrame / 60.0;
    } else {
      char* end = nullptr;
      pictureSeconds = std::strtod(pictureAtText, &end);
      if (end == pictureAtText || *end || !(pictureSeconds >= 0.0 && pictureSeconds <= 24.0 * 3600.0))
        return fail("--picture-at must be 0 or more seconds");
    }
    if (startup.renderer == EToolRenderer::kNone) return fail("--picture needs --renderer software or fwrgl");
    std::error_code ec;
    gPicturePath = std::filesystem::absolute(pictureText, ec).string();
    if (ec || gPicturePath.empty()) return fail(std::string("bad picture path ") + pictureText);
    gPictureAt = int32_t(pictureSeconds * 65536.0);
    gFrameLimit = std::max(gFrameLimit, int(pictureSeconds * 60.0) + 60);
  }
  if ((network || connecting || chatting || gReplayRun.replayIn) && soundText) return fail("--sound needs a race, not a lobby");
  std::string soundPath;
  if (soundText) {
    std::error_code ec;
    soundPath = std::filesystem::absolute(soundText, ec).string();
    if (ec || soundPath.empty()) return fail(std::string("bad sound path ") + soundText);
  }
  // ---- replays and hot laps
  if (positionsText) {
    char* end = nullptr;
    const double at = std::strtod(positionsText, &end);
    if (end == positionsText || *end || !(at >= 0.0 && at <= 24.0 * 3600.0))
      return fail("--positions-at must be 0 or more seconds");
    gReplayRun.positionsAt = int32_t(at * 65536.0);
  }
  if (gReplayRun.hotLapIn) gReplayRun.timeTrial = true;
  if (gReplayRun.replayIn && (gReplayRun.replayOut || gReplayRun.timeTrial || gReplayRun.hotLapOut || network))
    return fail("--replay-in plays a replay: it takes no race options");
  if (network && (gReplayRun.replayOut || gReplayRun.timeTrial || gReplayRun.hotLapOut || positionsText))
    return fail("the replay and hot-lap options need a race");
  if (joinText && trackText) return fail("--track needs --host: the joining side races on its server's track");
  if (!plat::setCurrentFolder(arguments[0])) return fail(std::string("cannot enter ") + arguments[0]);
  // Headless: no screen and no sound device are needed.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string error;
  if (!startToolGame(startup, error)) {
    shutdownToolGame();
    return fail(error);
  }

  static CCaptureSoundDevice capture;
  if (soundText) {
    // The sound settings as the game reads them: the channels' volumes and switches.
    gSound.loadSettings(".\\system\\stone.ini", "Sound");
    if (!useCaptureSoundDevice(&capture)) {
      shutdownToolGame();
      return fail(std::string("cannot record the sound to ") + soundText);
    }
    gCapture = &capture;
  }

  if (weather >= 0) gWeather.setWeather(weather);
  if (timeOfDay >= 0) gWeather.setTimeOfDay(timeOfDay);

  if (chatting) {
    const int code = runChat(chatText, roomText, sayText, chatSeconds);
    shutdownToolGame();
    return code;
  }
  if (connecting) {
    const int code = runConnect(lobbySeconds, trackSearchText, downloadText);
    shutdownToolGame();
    return code;
  }
  if (network) {
    if (trackText && !makeTrackCurrent(trackText)) {
      shutdownToolGame();
      return fail(std::string("the track ") + trackText + " is not listed");
    }
    gRace.setLapCount(laps);
    const int code = runLobby(hosting, joinText, lobbySeconds, sayText, playersWanted);
    shutdownToolGame();
    return code;
  }

  // The custom tracks of "customtracks\tracklist.txt" join the world's, as the
  // game menu registers them when it starts.
  gRace.loadTrackList();
  if (missionText) {
    const int code = runMissionFile(missionText);
    shutdownToolGame();
    return code;
  }
  if (seriesRun) {
    const int code = runSeriesEventCommand(seriesIndex, eventIndex, opponents, scriptedTicks);
    shutdownToolGame();
    return code;
  }

  if (gReplayRun.replayIn) {
    CInStreamFile probe;
    if (!probe.openInDir("replay", gReplayRun.replayIn, false)) {
      shutdownToolGame();
      return fail(std::string("no replay ") + gReplayRun.replayIn + " in the folder replay");
    }
    probe.close();
    setRaceTickSource(replayTicks);
    if (!gHotLap.CReplay::load(gReplayRun.replayIn)) {
      setRaceTickSource(nullptr);
      shutdownToolGame();
      return fail(std::string("the replay ") + gReplayRun.replayIn + " was refused");
    }
    std::printf("replay of %s: %d vehicle%s, %.2f s\n", gHotLap.demoLevel, gSituation.vehicleCount,
                gSituation.vehicleCount == 1 ? "" : "s", double(gHotLap.getLength()));
    gHotLap.vcrPlayback();
    setRaceTickSource(nullptr);
    std::printf("replay played to %.2f s\n", double(gHotLap.getPosition()));
    shutdownToolGame();
    if (!gPicturePath.empty()) {
      if (!gPictureTaken) return fail("the replay ended before the picture's frame");
      if (!gPictureError.empty()) return fail(gPictureError);
      std::printf("%s written\n", gPicturePath.c_str());
    }
    return 0;
  }

  if (trackText && !makeTrackCurrent(trackText)) {
    shutdownToolGame();
    return fail(std::string("the track ") + trackText + " is not listed");
  }
  const STrackInfo* track = gRace.currentTrackInfo();
  if (!track) {
    shutdownToolGame();
    return fail("the install lists no track");
  }
  gRace.setLapCount(laps);
  gComputerDrivers = opponents;
  gRace.markLocalPlayerTrucks();
  setRaceTickSource(scriptedTicks);
  std::printf("track %s (%s), %d lap%s, %d computer driver%s\n", track->fileName, track->displayName, laps,
              laps == 1 ? "" : "s", opponents, opponents == 1 ? "" : "s");
  if (gReplayRun.timeTrial) {
    gHotLap.reset();
    if (gReplayRun.hotLapIn && !gHotLap.load(gReplayRun.hotLapIn)) {
      shutdownToolGame();
      return fail(std::string("the hot lap ") + gReplayRun.hotLapIn + " was refused");
    }
    if (gReplayRun.hotLapIn)
      std::printf("racing the ghost of %s: %d samples, best %.2f s\n", gReplayRun.hotLapIn, gHotLap.ghostCount,
                  double(gHotLap.bestTime));
    gRace.timeTrial();
  } else {
    gRace.runSingleRace();
  }
  setRaceTickSource(nullptr);
  if (gReplayRun.replayOut) {
    if (!gHotLap.CReplay::save(gReplayRun.replayOut)) {
      shutdownToolGame();
      return fail(std::string("the replay ") + gReplayRun.replayOut + " was not written");
    }
    std::printf("replay %s written: %d entries\n", gReplayRun.replayOut, gHotLap.demoRecordCount);
  }
  if (gReplayRun.hotLapOut) {
    if (gHotLap.newBest) {
      if (!gHotLap.save(gReplayRun.hotLapOut)) {
        shutdownToolGame();
        return fail(std::string("the hot lap ") + gReplayRun.hotLapOut + " was not written");
      }
      std::printf("hot lap %s written: best %.2f s, %d samples\n", gReplayRun.hotLapOut, double(gHotLap.bestTime),
                  gHotLap.ghostCount);
    } else {
      std::printf("no best lap to save\n");
    }
  }
  // How many trucks raced: the level's grid places may hold fewer than asked for.
  int computers = 0;
  for (int n = 0; n < gRace.driverCount; ++n) computers += gRace.drivers[n].human || gRace.drivers[n].remote ? 0 : 1;
  std::printf("%d truck%s raced: %d player%s and %d computer driver%s", gRace.driverCount,
              gRace.driverCount == 1 ? "" : "s", gRace.driverCount - computers,
              gRace.driverCount - computers == 1 ? "" : "s", computers, computers == 1 ? "" : "s");
  // (Every grid place took a driver: there were as many as raced.)
  if (computers < opponents) std::printf(" (the level has %d grid places)", gRace.driverCount);
  std::printf("\n");

  const float simulated = float(gFrames) / 60.0f;
  std::printf("race ended after %.1f s (%s)\n", double(simulated),
              gRaceEndCode == kRaceFinished ? "finished"
              : gPictureTaken               ? "stopped after the picture"
              : gQuitRequested              ? "time limit reached"
                                            : "left");
  printResults();
  std::printf("computer driver courses: %d variant%s loaded (class %d):", gAIManager.courseCount(),
              gAIManager.courseCount() == 1 ? "" : "s", gAIManager.courseClass());
  for (int i = 0; i < gAIManager.courseCount(); ++i)
    std::printf(" variant %d lap time %.2f s%s", gAIManager.variantsLoaded[i], double(gAIManager.courses()[i].lapTime),
                i + 1 < gAIManager.courseCount() ? "," : "");
  std::printf("\n");
  std::printf("lap times:\n");
  for (const STruckRecord& r : gTruckRecords) {
    std::printf("  %-20s %s", r.name, r.player ? (gAutopilot ? "player (autopilot)" : "player") : "computer");
    if (r.driver >= 0) std::printf(", variant %d, level %d", r.variant, r.level);
    std::printf(":");
    for (int lap = 0; lap < r.laps; ++lap) std::printf(" %.2f", double(r.lapTimes[lap]));
    if (r.warps || r.unsticks) std::printf(" (%d warps, %d unsticks)", r.warps, r.unsticks);
    std::printf("\n");
  }
  std::printf("damage codes:\n");
  for (const STruckRecord& r : gTruckRecords) std::printf("  %-20s 0x%06x\n", r.name, unsigned(r.damageCode));
  std::printf("race record (latest first):");
  for (int n = 1; n <= 8; ++n) std::printf(" %d", gRace.getRaceResult(n));
  std::printf("\n");
  if (gCapture) {
    std::printf("samples heard:");
    for (const std::string& name : gSamplesHeard) std::printf(" %s", name.c_str());
    std::printf("\nplayer's engine pitch: %.3f at the start, %.3f at the highest\n", double(gFirstEnginePitch),
                double(gTopEnginePitch));
    const bool written = writeCapturedSound(soundPath);
    gCapture = nullptr;
    if (!written) {
      shutdownToolGame();
      return fail("cannot write " + soundPath);
    }
    std::printf("%s written (%.1f s of sound)\n", soundPath.c_str(),
                double(capture.samples.size()) / double(std::max(1, capture.channels)) / double(std::max(1, capture.rate)));
  }
  shutdownToolGame();
  if (!gPicturePath.empty()) {
    if (!gPictureTaken) return fail("the race ended before the picture's time");
    if (!gPictureError.empty()) return fail(gPictureError);
    std::printf("%s written\n", gPicturePath.c_str());
  }
  return 0;
}
