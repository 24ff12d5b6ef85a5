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
// a picture (".tga" or ".tif") and ends the race there.
// --autopilot hands the player's truck to its computer driver instead of the
// script; --wait-all holds the race's end until every truck has finished (or
// --seconds runs out), so that every driver's laps are timed. The result
// says which course variants the computer drivers followed and each
// driver's lap times.
// --sound writes the race's sound to a WAV file: an output device that mixes,
// each frame, the frame's time worth of the race's sounds (the same on every
// run), and the command says which samples were heard and how the pitch of
// the player's engine went.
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
// servers and the track-query address the list named.
//
//   run_race <game folder> [--track <file>] [--laps <1..20>] [--opponents <0..7>] [--seconds <limit>]
//            [--renderer none|software|fwrgl] [--picture <file> --picture-at <seconds>]
//            [--autopilot] [--wait-all] [--sound <file.wav>]
//   run_race <game folder> --host [--players <2..8>] [--laps <1..20>] | --join <address:port>
//            [--lobby-seconds <n>] [--say <text>] [--seconds <limit>]
//   run_race <game folder> --connect [--lobby-seconds <n>]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/level_view.h"
#include "app/tool_startup.h"
#include "foundation/config/ini_file.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "game_sound/race_sounds.h"
#include "net/net_game.h"
#include "net/net_master.h"
#include "net/net_protocol.h"
#include "platform/platform.h"
#include "race/ai_manager.h"
#include "race/game_frame.h"
#include "race/game_message.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "sound/capture_device.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "tool_options.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/course.h"
#include "world/situation.h"

namespace {

constexpr int32_t kTicksPerFrame = 19661;  // 1/60 s of the tick clock (18 x 65536 a second)

int fail(const std::string& what) {
  std::fprintf(stderr, "run_race: %s\n", what.c_str());
  return 1;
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
bool gPictureTaken = false;
std::string gPictureError;
bool gAutopilot = false;  // the player's truck is driven by its computer driver
bool gWaitAll = false;    // the race's end waits for every truck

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

constexpr int32_t kHeldRaceEnd = 2 * 65536;  // the race-end timer while a truck is still racing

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

bool everyTruckFinished() {
  for (int i = 0; i < gSituation.vehicleCount; ++i)
    if (!gSituation.vehicles[i].finished) return false;
  return true;
}

// The frame at the picture's race time, drawn again without moving on
// (the simulation does not step), read back and written; the race then ends.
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
  gQuitRequested = 1;
}

int32_t scriptedTicks() {
  ++gFrames;
  captureFrameSound();
  if (gFrames > gFrameLimit) gQuitRequested = 1;
  if (!gPicturePath.empty() && !gPictureTaken && gFrames > 1 && gRaceClock >= gPictureAt) takePicture();
  keepTruckRecords();
  if (gWaitAll && gRaceEndTimer > 0 && !everyTruckFinished()) gRaceEndTimer = kHeldRaceEnd;
  float turn = 0.0f;
  if (gAutopilot && gPlayerVehicle) {
    gPlayerVehicle->ap.autopilot = 1;
    gPlayerVehicle->ap.autoShift = 1;
  } else {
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
bool gNetworkRace = false;
double gNextFrame = 0.0;   // real seconds at which the next frame is due
double gLastTruckLine = -1.0;

double realSeconds();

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

// One race of the network game, then back to its lobby.
void runNetworkRace() {
  const STrackInfo* track = gRace.currentTrackInfo();
  std::printf("race on %s, %d lap%s\n", track ? track->fileName : "?", gRace.getLapCount(),
              gRace.getLapCount() == 1 ? "" : "s");
  std::fflush(stdout);
  gNetworkRace = true;
  gFrames = 0;
  gNextFrame = realSeconds();
  gLastTruckLine = -1.0;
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

constexpr uint32_t kLobbyFrameMs = 10;

// Seconds of the real clock since the first call, summed frame by frame so
// that the 32-bit tick count may wrap.
double realSeconds() {
  static bool started = false;
  static uint32_t last = 0;
  static double total = 0.0;
  const uint32_t now = uint32_t(getTicks());
  if (started) total += double(now - last) / double(kTicksPerSecond);
  started = true;
  last = now;
  return total;
}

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

// Goes online as the lobby does and prints what the master-server list gave.
int runConnect(int seconds) {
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
  } else {
    std::printf("connect failed: %s\n", result == 0 ? "no answer in time" : message);
    code = 1;
  }
  gNetGame.shutdown();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const char *trackText = nullptr, *lapsText = nullptr, *opponentsText = nullptr, *secondsText = nullptr,
             *rendererText = nullptr, *pictureText = nullptr, *pictureAtText = nullptr, *joinText = nullptr,
             *lobbyText = nullptr, *sayText = nullptr, *playersText = nullptr,
             *soundText = nullptr;
  bool hosting = false;
  bool connecting = false;
  std::vector<const char*> arguments;
  const int refused = readToolArguments(
      argc, argv, "run_race",
      "usage: run_race [--track <file>] [--laps <1..20>] [--opponents <0..7>] [--seconds <limit>]\n"
      "                [--renderer none|software|fwrgl] [--picture <file> --picture-at <seconds>]\n"
      "                [--autopilot] [--wait-all] [--sound <file.wav>] <game folder>\n"
      "       run_race --host [--players <2..8>] | --join <address:port> [--lobby-seconds <n>] [--say <text>]\n"
      "                [--laps <1..20>] [--seconds <limit>] <game folder>\n"
      "       run_race --connect [--lobby-seconds <n>] <game folder>\n"
      "Runs one single race headless on the install and prints places, points and the race record.\n"
      "The frames are not drawn unless --renderer software or fwrgl asks for it; --picture writes the\n"
      "frame at --picture-at seconds of race time (.tga or .tif) and ends the race there.\n"
      "--autopilot: the player's truck is driven by its computer driver; --wait-all: the race ends\n"
      "only when every truck has finished (or --seconds runs out). --sound writes the race's sound to\n"
      "a WAV file, mixed frame by frame, and says which samples were heard.\n"
      "With --host (a LAN game on the install's lanPortNumber) or --join it stays in a network game's\n"
      "lobby instead, ready, for --lobby-seconds (10 by default) on the real clock, printing players,\n"
      "messages and settings serials, says one chat line once connected (--say), then leaves.\n"
      "A host with --players <n> races once n humans are ready; a joining side races when its server\n"
      "starts; both print the trucks' positions each second and the results, then leave.\n"
      "With --connect it goes online as the lobby does (the master-server list from DUNECREST_MASTER_URL\n"
      "when set), waiting at most --lobby-seconds (60 by default), and prints the status texts, the\n"
      "chat servers and the track-query address.\n",
      {{"--track", &trackText},
       {"--laps", &lapsText},
       {"--opponents", &opponentsText},
       {"--seconds", &secondsText},
       {"--renderer", &rendererText},
       {"--picture", &pictureText},
       {"--picture-at", &pictureAtText},
       {"--host", nullptr, &hosting},
       {"--connect", nullptr, &connecting},
       {"--join", &joinText},
       {"--lobby-seconds", &lobbyText},
       {"--say", &sayText},
       {"--players", &playersText},
       {"--autopilot", nullptr, &gAutopilot},
       {"--wait-all", nullptr, &gWaitAll},
       {"--sound", &soundText}},
      arguments, 1, 1);
  if (refused >= 0) return refused;
  int laps = 1, opponents = 1, seconds = 600;
  if (!readNumber(lapsText, 1, kMaxLapCount, laps)) return fail("--laps must be 1..20");
  if (!readNumber(opponentsText, 0, kMaxDrivers - 1, opponents)) return fail("--opponents must be 0..7");
  if (!readNumber(secondsText, 1, 24 * 3600, seconds)) return fail("--seconds must be a positive number");
  gFrameLimit = seconds * 60;
  const bool network = hosting || joinText;
  int lobbySeconds = connecting ? 60 : 10;
  if (hosting && joinText) return fail("--host and --join exclude each other");
  if (connecting && network) return fail("--connect excludes --host and --join");
  if (!readNumber(lobbyText, 1, 24 * 3600, lobbySeconds)) return fail("--lobby-seconds must be a positive number");
  if (connecting && sayText) return fail("--say needs --host or --join");
  if (!network && !connecting && (lobbyText || sayText)) return fail("--lobby-seconds and --say need --host or --join");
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
  if (!pictureText != !pictureAtText) return fail("--picture and --picture-at go together");
  if (pictureText) {
    char* end = nullptr;
    const double pictureSeconds = std::strtod(pictureAtText, &end);
    if (end == pictureAtText || *end || !(pictureSeconds >= 0.0 && pictureSeconds <= 24.0 * 3600.0))
      return fail("--picture-at must be 0 or more seconds");
    if (startup.renderer == EToolRenderer::kNone) return fail("--picture needs --renderer software or fwrgl");
    std::error_code ec;
    gPicturePath = std::filesystem::absolute(pictureText, ec).string();
    if (ec || gPicturePath.empty()) return fail(std::string("bad picture path ") + pictureText);
    gPictureAt = int32_t(pictureSeconds * 65536.0);
    gFrameLimit = std::max(gFrameLimit, int(pictureSeconds * 60.0) + 60);
  }
  if ((network || connecting) && soundText) return fail("--sound needs a race, not a lobby");
  std::string soundPath;
  if (soundText) {
    std::error_code ec;
    soundPath = std::filesystem::absolute(soundText, ec).string();
    if (ec || soundPath.empty()) return fail(std::string("bad sound path ") + soundText);
  }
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
    if (!useCaptureSoundDevice(&capture)) {
      shutdownToolGame();
      return fail(std::string("cannot record the sound to ") + soundText);
    }
    gCapture = &capture;
  }

  if (connecting) {
    const int code = runConnect(lobbySeconds);
    shutdownToolGame();
    return code;
  }
  if (network) {
    gRace.setLapCount(laps);
    const int code = runLobby(hosting, joinText, lobbySeconds, sayText, playersWanted);
    shutdownToolGame();
    return code;
  }

  if (trackText) {
    const int index = gRace.findTrack(trackText);
    if (index < 0) {
      shutdownToolGame();
      return fail(std::string("the track ") + trackText + " is not listed");
    }
    gRace.setCurrentTrack(index);
  }
  const STrackInfo* track = gRace.currentTrackInfo();
  if (!track) {
    shutdownToolGame();
    return fail("the install lists no track");
  }
  gRace.setLapCount(laps);
  gRace.computerDrivers = opponents;
  gRace.markLocalPlayerTrucks();
  setRaceTickSource(scriptedTicks);
  std::printf("track %s (%s), %d lap%s, %d computer driver%s\n", track->fileName, track->displayName, laps,
              laps == 1 ? "" : "s", opponents, opponents == 1 ? "" : "s");
  gRace.runSingleRace();
  setRaceTickSource(nullptr);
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
