/*
 * Runs the multiplayer front end as one blocking loop and manages the lifetime of the object
 * behind gMultiUI. Each turn looks at the UI's current screen: the race screen tears the UI down,
 * runs the race through gRaceRunner and builds a new UI, the leave screen or a quit request ends
 * the loop, and any other screen runs one UI frame. The inactive-pause setting is saved on entry
 * and restored on exit, after the UI has been destroyed.
 */
#include "multiplayer/multiplayer_game.h"

#include <cstring>
#include <new>

#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/source_modules.h"
#include "net/net_game.h"
#include "race/career_menus.h"
#include "race/game_message.h"
#include "race/perf_test.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "sound/sound.h"
#include "ui/desktop.h"

namespace {

void runRaceObjectsRace() { gRace.runSingleRace(); }
void (*gRaceRunner)() = runRaceObjectsRace;
void (*gFrameHook)() = nullptr;

// A light track (".lte") downloaded for a network game does not stay selected.
bool isLightTrack(const char* fileName) {
  // A null name counts as length 0, and names under four characters are refused, so ext cannot
  // point before the start of the string.
  const size_t n = fileName ? std::strlen(fileName) : 0;
  if (n < 4) return false;
  const char* ext = fileName + n - 4;
  static const char kExt[] = ".lte";
  for (int i = 0; i < 4; ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kExt[i]) return false;
  }
  return true;
}

CMultiplayerUI* buildUI() {
  CMultiplayerUI* ui = new (std::nothrow) CMultiplayerUI;
  if (!ui) FATAL_ERROR_IN(kMenuNetErrorFile, "multiplayerGame - Unable to allocate CMultiplayerUI.");
  // Set before setup() runs, because the lobby's setup takes its popups through gMultiUI.
  gMultiUI = ui;
  ui->setResolution();
  ui->setup();
  return ui;
}

// The desktop is emptied before the UI object is deleted. A second call finds gMultiUI null and
// stops after the desktop step, which is what happens when the program quits during a race.
void destroyUI() {
  gDesktop.removeAll();
  if (!gMultiUI) return;
  gMultiUI->reset();
  gMultiUI->restoreResolution();
  delete gMultiUI;
  gMultiUI = nullptr;
}

}  // namespace

void setMultiplayerRaceRunner(void (*runner)()) { gRaceRunner = runner ? runner : runRaceObjectsRace; }

void setMultiplayerFrameHook(void (*hook)()) { gFrameHook = hook; }

void multiplayerGame() {
  // The performance test's entries at a multiplayer start.
  perfTestIsActive();
  perfTestReset();
  const int savedPause = gPauseWhenInactive;
  gPauseWhenInactive = 0;
  flushKeyboard();
  if (gMultiUI) destroyUI();
  gGameMessages.clear();
  debugPrint("creating gMultiUI {\n");
  gLanMode = 0;
  buildUI();
  debugPrint("} created gMultiUI\n");
  gMultiUI->gotoScreen(kScreenLanInternet);
  resetFrameTimer();
  gRace.startLapCount = 0;

  for (;;) {
    if (gMultiUI && gMultiUI->currentScreen == kScreenRace) {
      debugPrint("whacking gMultiUI {\n");
      destroyUI();
      debugPrint("} whacked gMultiUI\n");
      gRaceRunner();
      if (gQuitRequested) break;
      // Back in the game room: every machine is in the lobby again, nobody
      // is ready, and connections dropped during the race go.
      if (gNetGame.isActive()) gNetGame.enterLobby();
      debugPrint("recreating gMultiUI {\n");
      startMenuBGM();
      multiplayerNet().kickBotsForRoom();
      buildUI();
      debugPrint("} recreated gMultiUI\n");
      // Only a race that ran to its finish leads to the statistics; any other end code returns
      // straight to the game room.
      gMultiUI->gotoScreen(gRaceEndCode == kRaceFinished ? kScreenStatistics : kScreenGameRoom);
      continue;
    }
    if (!gMultiUI || gMultiUI->currentScreen == kScreenLeave || gQuitRequested) break;
    gMultiUI->runFrame();
    gGameMessages.ageMessages(frameSeconds());
    if (gFrameHook) gFrameHook();
  }

  gLanMode = 0;
  debugPrint("whacking gMultiUI {\n");
  destroyUI();
  gPauseWhenInactive = savedPause;
  gNetGame.goOffline();
  // Back to one local player, through the single-player front end.
  if (careerMenuHooks().setLocalPlayerCount) careerMenuHooks().setLocalPlayerCount(1);
  if (const STrackInfo* track = gRace.currentTrackInfo())
    if (isLightTrack(track->fileName)) gRace.setCurrentTrack(0);
  flushKeyboard();
  debugPrint("} whacked gMultiUI\n");
}
