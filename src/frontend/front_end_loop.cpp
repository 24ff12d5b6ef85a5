/*
 * Alternates between one menu object and the activity its screens ask for. A pass of
 * runFrontEndPass builds the menu if none exists, runs one frame, and looks gCurrentState up in
 * kActions; on a match the menu is destroyed first and the row's function runs after. Most of
 * those functions reach the race code through the pointers in gRunner, which can be swapped as a
 * set. They return nothing, so an outcome travels in globals: gResumeState and gResumeBackdrop
 * steer the menu object that the next pass builds, and recordBestLap adds lap times to the race
 * object's table, which is saved around each menu object's life.
 */
#include "frontend/front_end_loop.h"

#include <ctime>
#include <new>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/input/control_records.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "frontend/controller_wrappers.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/single_ui.h"
#include "race/game_message.h"
#include "race/hot_lap.h"
#include "race/mission.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "scene/view.h"
#include "sim/simulation.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "ui/desktop.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

constexpr int kRallyRaceType = 3;
constexpr int32_t kReplayBufferBytes = 0x280000;  // 2,621,440: a race's replay written and read back
constexpr int32_t kHotLapBufferBytes = 0x40000;   // 262,144: a hot lap's

// Chooses between loading and saving the table in createSingleUI, so it must be false until the
// first load.
bool gBestLapsRead = false;

void localToday(int& year, int& month, int& day) {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, hence the two offsets.
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
}
TodaySource gToday = localToday;

void runSingleRaceOfRace() { gRace.runSingleRace(); }
void runQualifierOfRace(int team) { gRace.runQualifier(team); }
void runSeriesEventOfRace() { gRace.runSeriesEvent(); }
void runMissionOfRace() { gMissionManager.runMission(); }
void timeTrialOfRace() { gRace.timeTrial(); }
void playReplayOfRecorder() { gHotLap.vcrPlayback(); }
void playHotLapOfRecorder() { gHotLap.playback(); }

// Starts with multiplayerGame null, because raceFrontEndRunner fills in only the race steps.
SFrontEndRunner gRunner = raceFrontEndRunner();

template <typename F, typename... A>
void callRunner(F* step, A... arguments) {
  // A null step is skipped silently, so an action still carries on with what follows its call.
  if (step) step(arguments...);
}

// ---------------------------------------------------------------- the actions

void actionSingleRace() {
  gRace.markLocalPlayerTrucks();
  callRunner(gRunner.runSingleRace);
  recordBestLap(0);
  if (gRace.localPlayerCount > 1) recordBestLap(1);
}

void actionFreeRoam() {
  gRace.roaming = 1;
  gRace.markLocalPlayerTrucks();
  callRunner(gRunner.runSingleRace);
  // Cleared as soon as the run returns, so that a later single race does not start with roaming
  // still set.
  gRace.roaming = 0;
  recordBestLap(0);
}

void actionQualifier() {
  const int team = gChosenTeam;
  const STrackInfo* track = gRace.currentTrackInfo();
  // One lap for a rally track, three for any other; a missing track also falls to three.
  gRace.setLapCount(track && track->raceType == kRallyRaceType ? 1 : 3);
  gComputerDrivers = 3;
  gRace.markLocalPlayerTrucks();
  callRunner(gRunner.runQualifier, team);
  recordBestLap(0);
}

void actionMission() {
  gRace.markLocalPlayerTrucks();
  gRace.roaming = 1;
  callRunner(gRunner.runMission);
  gRace.roaming = 0;
  recordBestLap(0);
}

// A stored hot lap that cannot be opened or read opens the message "Unable
// to load hot lap." (back to the time-attack menu) instead of running.
void hotLapNotLoaded() {
  debugPrintf("singlePlayerUI - can't load the hot lap %s\n", gHotLapFileName);
  // The menu object is already gone when an action runs, so the failure is passed on as the state
  // the next one opens in.
  gResumeState = 178;
  gResumeBackdrop = kBackdropPicture;
}

// Loads a stored hot lap; one that is not there, or one that the hot-lap
// loader would stop the program on, counts as not loaded.
bool loadStoredHotLap() {
  {
    // The block limits this probing stream's life: it is destroyed before load is given the same
    // file name.
    CInStreamFile in;
    if (!in.openInDir("hotlap", gHotLapFileName, false)) return false;
    if (const char* stop = hotLapLoadStop(&in)) {
      debugPrintf("singlePlayerUI - %s: %s\n", stop, gHotLapFileName);
      return false;
    }
  }
  return gHotLap.load(gHotLapFileName);
}

void actionTimeTrial() {
  gWeather.setWeather(0);
  gWeather.setTimeOfDay(0);
  gHotLap.reset();
  // Only a ghost race needs a stored lap. On failure the early return also skips recordBestLap,
  // which would otherwise read a driver's lap time although no time trial was run.
  if (gHotLapGhostRace == 1 && !loadStoredHotLap()) {
    hotLapNotLoaded();
    return;
  }
  callRunner(gRunner.timeTrial);
  recordBestLap(0);
}

void actionViewHotLap() {
  gWeather.setWeather(0);
  gWeather.setTimeOfDay(0);
  if (!loadStoredHotLap()) {
    hotLapNotLoaded();
    return;
  }
  callRunner(gRunner.playHotLap);
  gSituation.reset(1);
}

void actionSeriesEvent() {
  gComputerDrivers = 3;
  callRunner(gRunner.runSeriesEvent);
  recordBestLap(0);
}

void actionMultiplayer() {
  callRunner(gRunner.multiplayerGame);
  gReturnedFromMultiplayer = 1;
}

// A replay that cannot be opened or read opens the message "Unable to load
// replay." (its back move returns to the replay list) instead of stopping.
void actionReplayFile() {
  CInStreamFile in;
  const bool opened = in.openInDir("replay", gReplayFileName, true) != 0;
  // The qualified call picks the base class's reader, not the hot lap's own read that
  // actionInstantReplay uses for hot laps. It is tried only if the file opened.
  const bool read = opened && gHotLap.CReplay::read(&in);
  in.close();
  if (!read) {
    debugPrintf("singlePlayerUI - can't load the replay %s\n", gReplayFileName);
    gResumeState = kStateReplayFailed;
    gResumeBackdrop = kBackdropScene;
    return;
  }
  gHotLap.startRecording(gRace.currentTrackInfo());
  callRunner(gRunner.playReplay);
  gSituation.reset(1);
}

// The race or hot lap just run, written to memory and read back for the viewer.
void actionInstantReplay(bool hotLap) {
  setViewMode(gMainView, kViewRaceCam);
  controllerNoop(1);
  const int32_t size = hotLap ? kHotLapBufferBytes : kReplayBufferBytes;
  // The nothrow form returns null on failure, which lets the fatal report below be reached instead
  // of an exception.
  void* buffer = ::operator new(size_t(size), std::nothrow);
  if (!buffer) FATAL_ERROR_IN(kSingleUIModule, "Out of memory");
  COutStreamMemory out;
  out.open(buffer, size);
  if (hotLap) gHotLap.write(&out);
  else gHotLap.CReplay::write(&out);
  CInStreamMemory in;
  // The reader gets the number of bytes written, not the buffer's capacity, so it cannot run on
  // into the unwritten rest.
  in.open(buffer, out.size());
  if (hotLap) gHotLap.read(&in);
  else gHotLap.CReplay::read(&in);
  in.close();
  // Both streams work on the buffer, so they are closed before it is released.
  out.close();
  ::operator delete(buffer);
  if (hotLap) {
    callRunner(gRunner.playHotLap);
  } else {
    gHotLap.startRecording(gRace.currentTrackInfo());
    callRunner(gRunner.playReplay);
  }
  gSituation.reset(1);
}

// Doing nothing is enough here: matching a row already makes runFrontEndPass destroy the menu
// object, and the next pass builds a new one.
void actionRebuild() {}

// A row matches when the state is equal and applies() agrees, which lets one state lead to
// different functions.
struct SAction {
  int state;
  bool (*applies)();
  void (*run)();
};

bool always() { return true; }
bool newHotLap() { return gHotLapGhostRace == 0; }
bool ghostRace() { return gHotLapGhostRace == 1; }
bool raceWasRun() { return gGameMode == kModeQuickRace || gGameMode == kModeVersus || gGameMode == kModeCareer; }
bool hotLapWasRun() { return gGameMode == kModeTimeAttack; }

// State 39 depends on gGameMode: kModeCareer replays the race, kModeTimeAttack the hot lap, and in
// kModeFreeRoam neither row applies, so the menu simply keeps running.
const SAction kActions[] = {
    {189, always, actionSingleRace},
    {191, always, actionFreeRoam},
    {207, always, actionQualifier},
    {203, always, actionMission},
    {176, newHotLap, actionTimeTrial},
    {176, ghostRace, actionTimeTrial},
    {177, always, actionViewHotLap},
    {51, always, actionSeriesEvent},
    {kStateMultiplayer, always, actionMultiplayer},
    {kStatePlayReplay, always, actionReplayFile},
    {39, raceWasRun, [] { actionInstantReplay(false); }},
    {39, hotLapWasRun, [] { actionInstantReplay(true); }},
    {7, always, actionRebuild},
    {5, always, actionRebuild},
};

const SAction* findAction(int state) {
  for (const SAction& a : kActions)
    if (a.state == state && a.applies()) return &a;
  return nullptr;
}

}  // namespace

SFrontEndRunner raceFrontEndRunner() {
  SFrontEndRunner r;
  r.runSingleRace = runSingleRaceOfRace;
  r.runQualifier = runQualifierOfRace;
  r.runSeriesEvent = runSeriesEventOfRace;
  r.runMission = runMissionOfRace;
  r.timeTrial = timeTrialOfRace;
  r.playReplay = playReplayOfRecorder;
  r.playHotLap = playHotLapOfRecorder;
  return r;
}

void setFrontEndRunner(const SFrontEndRunner& runner) { gRunner = runner; }
const SFrontEndRunner& frontEndRunner() { return gRunner; }

// Null brings back the local clock, so gToday can be called without a check.
void setTodaySource(TodaySource source) { gToday = source ? source : localToday; }

unsigned bestLapDate(int year, int month, int day) {
  // Month 3, day 15, year 2000 gives 0x030F07D0. With the month on top, these values do not sort
  // by time across years.
  return unsigned(month) << 24 | unsigned(day) << 16 | unsigned(year & 0xFFFF);
}

void resetBestLapTableRead() { gBestLapsRead = false; }

bool isFrontEndAction(int state) { return findAction(state) != nullptr; }

// ---------------------------------------------------------------- the menu object's life

void createSingleUI() {
  resetFrameTimer();
  gSingleUI = new (std::nothrow) CSinglePlayerUI;
  if (!gSingleUI) FATAL_ERROR_IN(kSingleUIModule, "singlePlayerUI - Unable to allocate CSinglePlayerUI.");
  gSingleUI->setResolution();
  // Scaled against a height of 480, so 960 lines give 2.0; destroySingleUI puts back 1.0.
  CMini3D::resolutionFactor = float(gScreenHeight) / 480.0f;
  // The shown truck is taken from the profile once; later menu objects show it afresh.
  gSingleUI->refreshShownTruck();
  gRefreshTruckOnRebuild = 0;
  gSingleUI->setup();
  // A menu object made after a race in the career starts with the records of
  // the owned trucks: the series list and its entry rules read them at once.
  if (gGameMode == kModeCareer) refreshOwnedTrucks(*gSingleUI);
  gDesktop.fitScreen();
  gDesktop.add(gSingleUI);
  gShowroom->init();
  const char* music = gResumeState == 48 ? "ui-3.wav" : gResumeState == 38 || gResumeState == 37 ? "ui-2.wav"
                                                                                                  : "ui-1.wav";
  gSound.changeMenuBGM(music);
  loadSample("burst.wav");
  // The first menu object loads the table. Later ones save it, which stores laps an action added
  // after destroySingleUI had made its own save.
  if (!gBestLapsRead) {
    gBestLapsRead = true;
    gRace.loadFastLaps();
  } else {
    gRace.saveFastLaps();
  }
  flushKeyboard();
}

void destroySingleUI() {
  gSimTimeScale = 1.25f;
  stopMenuBGM();
  // The desktop was given the menu object's pointer, so it is emptied before the object is
  // deleted.
  gDesktop.removeAll();
  if (gSingleUI) {
    gSingleUI->freeAssets();
    delete gSingleUI;
    // Null is what tells the next runFrontEndPass to build a new object.
    gSingleUI = nullptr;
  }
  gShowroom->kill();
  CMini3D::resolutionFactor = 1.0f;
  gRace.saveFastLaps();
  flushKeyboard();
}

void recordBestLap(int player) {
  const int driver = gRace.findLocalPlayerDriver(player);
  if (driver < 0 || driver >= gRace.driverCount) return;
  const float time = gRace.drivers[driver].bestLap;
  // Written as a negation so that a NaN is rejected along with zero and negative times.
  if (!(time > 0.0f)) return;
  // Zeroed first, so the player or track name stays empty when its source is not available below.
  SFastLapRecord lap = {};
  lap.time = time;
  int year = 0, month = 0, day = 0;
  gToday(year, month, day);
  lap.date = bestLapDate(year, month, day);
  if (player >= 0 && player < gRace.localPlayerCount) copyText(lap.player, sizeof lap.player, gRace.currentProfile(player).name);
  // Under the track's file name: the same in every language, and the name career scoring looks up.
  if (const STrackInfo* track = gRace.currentTrackInfo())
    copyText(lap.track, sizeof lap.track, track->fileName);
  gRace.addFastLap(lap);
}

// ---------------------------------------------------------------- the loop

bool runFrontEndPass() {
  if (!gSingleUI) createSingleUI();
  if (!gSingleUI) FATAL_ERROR_IN(kSingleUIModule, "singlePlayerUI - gSingleUI == NULL - no dice!");
  gSingleUI->runFrame();
  gGameMessages.ageMessages(frameSeconds());
  // Checked before the actions, so a quit request wins even when the frame has just reached an
  // action state.
  if (gCurrentState == kStateLeave || gQuitRequested) {
    destroySingleUI();
    controllerNoop(1);
    return false;
  }
  // The row is chosen while the menu object still exists; it lives in a static table, so the
  // pointer outlasts the destruction.
  if (const SAction* action = findAction(gCurrentState)) {
    destroySingleUI();
    action->run();
  }
  return true;
}

void singlePlayerUI() {
  seedRandomNumbers(uint32_t(std::time(nullptr)));
  while (runFrontEndPass()) {
  }
}
