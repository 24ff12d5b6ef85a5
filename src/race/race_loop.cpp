#include "foundation/system/clock.h"
#include "race/race_loop.h"

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/input/control_records.h"
#include "foundation/input/truck_force.h"
#include "foundation/math/fixed_point.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/ai_manager.h"
#include "race/game_frame.h"
#include "race/game_menus.h"
#include "race/game_message.h"
#include "race/hot_lap.h"
#include "race/in_play.h"
#include "race/key_bindings.h"
#include "race/level_indicator.h"
#include "race/mission.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/scene_textures.h"
#include "race/track_list.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "world/sim_data.h"
#include "sim/sim_trees.h"
#include "sim/vehicle_stats.h"
#include "sim/winch.h"
#include "sound/sound.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "ui/draw_surface.h"
#include "ui/editor_tools.h"
#include "ui/fonts.h"
#include "ui/key_state.h"
#include "scene/ai_life.h"
#include "scene/display_list.h"
#include "scene/effects_frame.h"
#include "scene/mirror.h"
#include "scene/truck_shadow.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/situation.h"
#include "scene/view.h"

int32_t gInGameMenuMode = 0;
int32_t gRaceEndCode = kRaceNotStarted;
int32_t& gRaceRunning = gWorldActive;
int32_t gRaceOver = 0;
int32_t gRaceOverTimer = kRaceOverCountdown;
int32_t gFrameTimeCap = kFrameTimeCap;
int32_t gRaceClock = 0;

namespace {

constexpr int32_t kTicksPerFrameUnit = 18;     // tick count units per 1/65536 s
constexpr int kPauseMenu = 1, kNetworkFailurePage = 2, kClientMenu = 3, kHostMenu = 4;
constexpr float kNetworkStartCountdown = 7.0f;
constexpr float kStartCountdown = 3.0f;
constexpr int kFlipChainFrames = 3;

RaceTickSource gTickSource = nullptr;

int32_t readTicks() { return gTickSource ? gTickSource() : getTicks(); }

// The wrap width of the messages: about 2 x width / 5.5 + 32 on a screen at
// least 640 wide.
int messageWrapWidth() {
  const int width = gScreenWidth;
  if (width < 640) return width - 32;
  return int(float(width) - 2.0f * (float(width / 2) - (float(width) / 5.5f + 16.0f)));
}

void stopRaceSounds() {
  gSound.stop();
  gSound.stopRaceMusic();
}

// A meeting point of a network race; a failure leaves its reason in
// `failure` (the player giving up the wait leaves the game).
void meetPlayers(int code, char* failure) {
  if (failure[0]) return;
  if (!gNetGame.syncPlayers(code, failure, kRaceFailureTextSize) && !failure[0])
    copyText(failure, kRaceFailureTextSize, translateMessage("You have disconnected from the game."));
}

// Both views follow the player's truck: the view's vehicle index is what
// every update follows, so the index goes with the pointer (a view left on
// another slot by the last race, or a player whose truck is not the first
// of the grid, as a joining network player's is, would else watch another
// truck and draw no display of its own).
void pointViewsAtPlayer() {
  gViewVehicle = gPlayerVehicle;
  if (!gPlayerVehicle) {
    gMainView.vehicle = gSecondView.vehicle = nullptr;
    return;
  }
  for (SViewState* view : {&gMainView, &gSecondView}) setViewVehicle(*view, gPlayerVehicle);
  onViewVehicleChanged();
}

// The race starts with the first player's mirror on (where mirrors are
// allowed); the second player's shows only on a split screen.
void setUpRaceMirrors() {
  if (!gMirror) return;
  gMirror->enable(0);
  if (gRace.severalLocalPlayers) gMirror->enable(1);
  else gMirror->disable(1);
}

// Load steps 1 to 17; returns the first tick reading of the frame clock.
int32_t loadRace(const STrackInfo* track, char* failure) {
  stopMenuBGM();
  gRaceEndCode = kRaceNotStarted;
  // No frame of this race has passed: the first one runs with no frame time,
  // whatever the last frame of the race before took.
  gFrameTime = gRealFrameTime = 0;
  gGamePaused = 0;
  gReplayRecording = 1;
  gRaceRunning = 0;
  g3DZoom = 0x10000;
  resetViewHistory(gMainView);
  resetViewHistory(gSecondView);
  gRace.setMileageFrozen(0);
  gLeaderFinished = 0;
  gRaceEndTimer = 0;
  gShowNetStats = 0;
  gInGameMenuOwner = -1;

  stopRaceSounds();
  freeAllSamples();
  gTruckForce.reset();
  perfTestReset();
  perfTestReset();

  meetPlayers(1, failure);
  meetPlayers(2, failure);

  gSituation.load(track->fileName, 1);

  pointViewsAtPlayer();
  gHotLap.startRecording(track);
  gRace.setupTrucks();
  // The grid decides which vehicle slot is the player's.
  pointViewsAtPlayer();
  gAIManager.loadCourses();
  for (int i = 0; i < gSituation.vehicleCount; ++i) clearVehicleStats(&gSituation.vehicles[i]);
  gOverlay.reset();

  loadSceneTextures();
  gLevelIndicator.end();
  finishSceneLoad();

  // The driver gets every cached texture again, the level's with them.
  restoreTextureCache();
  CMini3D::clear();
  resetSimTrees(gSimList);
  gEnvLight.reset();
  clearEffects();
  gWinch.setup();
  if (gGroundColor) loadTrackImage(gGroundColor, gSituation.fileName);
  gDisplayList.beginFrame();
  blankTruckShadows();
  flushKeyboard();

  gRaceOver = 0;
  gRaceOverTimer = kRaceOverCountdown;

  gMainView.mode = stickyView;
  gMainView.mode = gRace.getMyView(0, -1);
  gSecondView.mode = stickyView;
  // Each mode starts with its own parameters (the sticky angles in the sticky
  // mode), not the view line the level's situation file left in the view.
  resetViews();
  // The camera is placed once before the first frame, over the whole screen.
  updateView(gMainView, 0.0f, 0.0f, float(gScreenWidth - 1), float(gScreenHeight - 1));
  gMainView.displacement = CVector();
  gMainView.velocity = CVector();

  gRaceRunning = 1;
  gCheatMode = 0;
  gSound.start();
  gSound.startRaceMusic();
  startTruckForce();
  gNormalDisplay = 1;
  setUpRaceMirrors();
  perfTestReset();

  gStartCountdown = gNetGame.isActive() ? kNetworkStartCountdown : gRace.roaming ? 0.0f : kStartCountdown;
  recordTextureCounts();
  meetPlayers(3, failure);
  freezeTextureCache();
  gGameMessages.setDisplay(messageWrapWidth(), kRaceMessageMask, gOSFont, 0);

  gRaceEndCode = kRaceRacing;
  const int32_t ticks = readTicks();
  gRaceClock = 0;

  for (int i = 0; i < kFlipChainFrames; ++i) {
    CMini3D::clear();
    CMini3D::toggle();
  }
  return ticks;
}

void tearDown() {
  stopRaceSounds();
  gTruckForce.reset();
  perfTestReset();
  perfTestReset();
  gHotLap.stop();

  triggerInGameMenu(0);
  gGamePaused = 0;  // the menu is closed: the instant replay runs unpaused
  CKey::setKeyMask(0);

  CVehicle* player = gPlayerVehicle;
  if (gRaceEndCode == kRaceFinished && player && player->finished && !gNetGame.isActive() &&
      !gHotLap.ghostActive && !gRace.qualifier && gRace.localPlayerCount == 1) {
    constexpr int kRaceCam = 9;
    gMainView.mode = kRaceCam;
    gHotLap.vcrPlayback();
  }

  stopRaceSounds();
  freeAllSamples();
  gLiveRaceFlag = 0;
  gRaceRunning = 0;

  CEditorTools::setAcceleration(0);
  CMini3D::resetTextureCache();
  // The models go; the objects stay until the next level replaces them, and
  // with them the mission's results, which the screens after the race show.
  gSituation.reset(1);
  gSimList.count = 0;
  gPlayerVehicle = gViewVehicle = nullptr;
  gMainView.vehicle = gSecondView.vehicle = nullptr;

  flushKeyboard();
  gRaceOver = 0;
}

// Frame steps 1 to 10: everything before the frame is drawn.
void updateWorld(float dt, bool firstFrame, char* failure) {
  CKey::setKeyMask(gInGameMenuMode == 0 && gRaceRunning);
  gLiveRaceFlag = 1;  // the water follows the tide

  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    if (v.finishCameraTimer <= 0.0f) continue;
    v.finishCameraTimer -= dt;
    if (v.finishCameraTimer >= 0.0f) continue;
    v.finishCameraTimer = 0.0f;
    if (!v.finished) continue;
    if (v.localPlayer == 0) setFinishCamera(&gMainView, &v);
    else if (v.localPlayer == 1) setFinishCamera(&gSecondView, &v);
  }

  // The object paths move only while the race runs (not while the freeze code holds it).
  if (gRaceRunning) gSituation.buildSimList();
  updateEffectsEarly(gRaceRunning != 0);
  gSituation.updateLinkedObjects();

  gHotLap.record();
  gHotLap.step(dt);

  gRace.updateRaceRules();
  gMissionManager.update();

  // The effects, the rain with them; the birds only while the race runs.
  updateEffects(dt);
  if (gRaceRunning) gAILife.simulate(dt);
  gSituation.updateObjects(dt);
  checkTreasurePickUp(gSituation);
  gEnvLight.update();
  perfTestReset();

  if (!firstFrame && !failure[0]) gNetGame.updateRace(failure, kRaceFailureTextSize);
  if (failure[0]) {
    gRaceEndCode = kRaceNetworkFailure;
    triggerInGameMenu(0);
    stopRaceSounds();
    copyText(gInGameMenuTitle, sizeof gInGameMenuTitle, failure);
    failure[0] = 0;
    triggerInGameMenu(kNetworkFailurePage);
  }

  for (int i = 0; i < gSituation.vehicleCount; ++i) updateVehicleStats(&gSituation.vehicles[i], dt);
  throwVehicleDebris(dt);

  gOverlay.update(dt);
  gGameMessages.update(dt);
}

// Frame step 12; false when a menu ended the race.
bool handleMenus() {
  if (gInGameMenuMode != 0) return processInGameMenus();
  handleRaceKeys();
  checkTypedCodes();
  if (gKey->wasPressed(keyEscape)) {
    gInGameMenuOwner = 0;
    for (int32_t& flag : gMenuViewSlotFlags) flag = 0;
    triggerInGameMenu(gNetGame.role == 1 ? kHostMenu : gNetGame.role == 2 ? kClientMenu : kPauseMenu);
  } else {
    gInGameMenuOwner = -1;
  }
  return true;
}

// Frame step 19; true when the race ends now.
bool raceEnds() {
  if (gQuitRequested) {
    gRaceEndCode = kRaceLeft;
    return true;
  }
  if (gRaceOver) {
    gRaceOverTimer -= gFrameTime;
    if (gRaceOverTimer <= 0) {
      gRaceOverTimer = kRaceOverCountdown;
      if (gRaceEndCode == kRaceRacing) gRaceEndCode = kRaceFinished;
      return true;
    }
  }
  if (gRaceEndTimer > 0) {
    gRaceEndTimer -= gFrameTime;
    if (gRaceEndTimer <= 0) {
      gRaceOverTimer = 0;
      gRaceEndTimer = 0;
      gRaceOver = 1;
    }
  }
  return false;
}

}  // namespace

void setRaceTickSource(RaceTickSource source) { gTickSource = source; }

int32_t readRaceTicks() { return readTicks(); }

bool isPausingMenuMode(int32_t mode) {
  return mode == kPauseMenu || mode == kNetworkFailurePage || (mode >= 8 && mode <= 12);
}

void measureFrameTime(int32_t lastTicks, int32_t nowTicks) {
  const int32_t elapsed = int32_t(uint32_t(nowTicks) - uint32_t(lastTicks));
  int32_t frame = elapsed / kTicksPerFrameUnit;
  // The machines of a network race agree on their race clocks only at the
  // start (the meeting points and the countdown); from then on each counts
  // its own frames. A long frame on one loaded machine, cut to the cap,
  // would set its clock behind the others' for good: its truck would cross
  // the line later than another while its race time (the results table's)
  // says earlier. In a network race every frame counts whole (the
  // simulation cuts it into its short sub-steps), so each clock keeps to
  // the real one.
  if (frame > gFrameTimeCap && !gNetGame.isActive()) frame = gFrameTimeCap;
  if (frame < 0) frame = 0;
  gFrameTime = gRealFrameTime = frame;
  // The paused flag goes with the frame time it zeroes.
  gGamePaused = isPausingMenuMode(gInGameMenuMode) ? 1 : 0;
  if (gGamePaused) {
    advanceIdleTimers(frameSeconds());
    gFrameTime = 0;
  }
}

void runRaceSession(const STrackInfo* track) {
  char failure[kRaceFailureTextSize] = {};
  int32_t lastTicks = loadRace(track, failure);
  float dt = 0.0f;
  bool firstFrame = true;
  for (;;) {
    gRealTimeFlag = 1;  // a race frame: nothing may load a model now
    updateWorld(dt, firstFrame, failure);
    betaTestUpdate(gPlayerVehicle);
    drawGameFrame(dt);
    if (!handleMenus()) break;
    gSound.update();
    perfTestReset();
    if (firstFrame) {
      // The wait for the other machines is no time of this race: the
      // countdown starts with them.
      const uint32_t meetingStart = uint32_t(getTicks());
      meetPlayers(4, failure);
      meetPlayers(5, failure);
      if (gNetGame.isActive()) lastTicks = int32_t(uint32_t(lastTicks) + (uint32_t(getTicks()) - meetingStart));
    }
    CMini3D::toggle();

    const int32_t now = readTicks();
    measureFrameTime(lastTicks, now);
    lastTicks = now;
    ++gFrameNumber;  // the drawing surfaces' dash phases move on once a frame, as in the UI's frames
    dt = gRaceRunning ? frameSeconds() : 0.0f;
    gRaceClock += gFrameTime;
    if (raceEnds()) break;
    if (firstFrame) {
      debugPrint("End of first frame\n");
      firstFrame = false;
    }
  }
  gRealTimeFlag = 0;
  tearDown();
}
