#include "app/tool_startup.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/game_hooks.h"
#include "app/startup.h"
#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/files/pod_manager.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "world/course.h"
#include "race/key_bindings.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/no_driver.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "ui/fonts.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "scene/mirror.h"
#include "scene/running_gear.h"
#include "world/situation.h"
#include "scene/smoke.h"
#include "world/weather.h"
#include "scene/world_effects.h"
#include "foundation/math/vector.h"

namespace {

constexpr int kToolWidth = 640;
constexpr int kToolHeight = 480;
constexpr int kTextureCapacity = 1500;

EToolRenderer gRenderer = EToolRenderer::kSoftware;
bool gRaceStarted = false;
bool gModulesStarted = false;

bool startNoRenderer(const SToolStartup& options, std::string& error) {
  // The screen of the software renderer first: its row table is the one the
  // frame is lent through.
  gScreenBpp = 32;
  initVideo();
  if (setScreenResolution(options.width, options.height, 32) != 1) return error = "cannot set the screen", false;
  bindNoDriver();
  if (APIsetVideoMode(options.width, options.height, 32) != 1 || !gDriverActive)
    return error = "no renderer could start", false;
  return true;
}

bool startRenderer(const SToolStartup& options, std::string& error) {
  if (!plat::startWindowSystem()) return error = "no window system", false;
  if (!gMainWindow) createGameWindow();
  if (!gMainWindow) return error = "cannot open the window", false;
  gAppActive = 1;
  gPauseWhenInactive = 0;
  gRenderer = options.renderer;
  switch (options.renderer) {
    case EToolRenderer::kSoftware:
      useDirect3D = 0;
      init2d();
      if (gDriverActive) return error = "the software renderer did not start", false;
      if ((options.width != kToolWidth || options.height != kToolHeight) &&
          setScreenResolution(options.width, options.height, 32) != 1)
        return error = "cannot set the screen", false;
      return true;
    case EToolRenderer::kDriver:
      if (!plat::glAvailable()) return error = "no OpenGL for this display", false;
      // The drivers lie in the install folder, beside the game.
      setProgramFolder(plat::currentFolder().c_str());
      // As the game's start-up, the 2D layer starts first, whatever renders:
      // its palette and colour tables give the colours of the text drawn by
      // palette index (the debug read-outs). Its screen is given back
      // before the driver takes the window, as the game's acceleration mode does.
      useDirect3D = 0;
      init2d();
      releaseDirectDraw();
      copyText(rendererDLLPath, sizeof rendererDLLPath, options.driver.c_str());
      useDirect3D = 1;
      useAGPFlag = 1;
      // As the game's acceleration mode: the driver's mode is the screen's
      // size, which every drawing routine reads (the mirror's inset is
      // centred in it, full-screen viewports span it).
      gScreenWidth = options.width;
      gScreenHeight = options.height;
      gScreenBpp = 32;
      // The 2D drawing window spans the screen, as the game's screen mode
      // left it before it turned to the driver.
      setViewport(0, 0, gScreenWidth - 1, gScreenHeight - 1);
      if (initRenderDriver(gMainWindow) != 1 || APIsetVideoMode(gScreenWidth, gScreenHeight, gScreenBpp) != 1 ||
          !gDriverActive)
        return error = "the renderer " + options.driver + " did not start", false;
      return true;
    case EToolRenderer::kNone:
      return startNoRenderer(options, error);
  }
  return error = "unknown renderer", false;
}

}  // namespace

bool startToolGame(const SToolStartup& options, std::string& error) {
  // The game's libraries reach each other through their hooks.
  registerGameLibraryHooks();
  gVersion = kProgramVersion;
  // As the game's start-up: the processor decides which span fillers the
  // software renderer uses (those that shade and fog need MMX).
  initTimer();
  detectProcessor();
  if (options.race) openGameFiles();
  if (!startRenderer(options, error)) return false;
  mini3d::resetModuleState();
  initTexture(kTextureCapacity);
  CMini3D::init();
  initModelVertexPool();
  gGround->init();
  if (options.race) gSituation.init();
  gModulesStarted = true;
  if (options.race) {
    startRaceObject();
    startWorldEffects();
    gOverlay.init();
    // The race's text (the in-race display, the messages, the menus) in the
    // on-screen font, when the frames are drawn at all.
    if (options.renderer != EToolRenderer::kNone) initFonts();
    gRaceStarted = true;
  } else {
    gRace.init();
    CCourse::init();
    gWeather.init();
    gEnvLight.init();
    initVisuals();
  }
  initSimulation();
  return true;
}

void shutdownToolGame() {
  if (gModulesStarted) {
    gSituation.reset(0);
    killSimulation();
    if (gRaceStarted) {
      freeFonts();
      gOverlay.kill();
      killSmoke();
      killSkidMarks();
      killRipples();
      freeRunningGearVisuals();
      gRace.kill();
    }
    CCourse::kill();
    gWeather.kill();
    gEnvLight.kill();
    killVisuals();
    gGround->kill();
    killModelVertexPool();
    killTexture();
    CMini3D::kill();
    mini3d::resetModuleState();
    gModulesStarted = false;
  }
  if (gRenderer != EToolRenderer::kSoftware && gDriverBound) {
    APIrestoreVideoMode();
    APIkill();
  }
  if (gRenderer != EToolRenderer::kDriver) kill2d();
  if (gRaceStarted) {
    if (gPod) gPod->close();
    freeMessageFile();
    gRaceStarted = false;
  }
  gRenderer = EToolRenderer::kSoftware;
}

namespace {

// The scripted player's way out when it stops getting anywhere (wedged
// against a tree or a wall): it backs off with the wheel turned, drives on
// turned the other way, then heads for its gate again; each new attempt
// goes round the other side.
struct SScriptedEscape {
  const CVehicle* player = nullptr;
  float checkTime = 0.0f;     // race time of the last progress check
  CVector checkPosition;      // where the truck was then
  float backUntil = -1.0f;    // backing off until this race time
  float swerveUntil = -1.0f;  // then steering round until this one
  int side = 1;               // +1 round to the right, -1 to the left
};
SScriptedEscape gEscape;

constexpr float kProgressWindow = 2.0f;    // s of race time between progress checks
constexpr float kProgressDistance = 6.0f;  // ft the truck must cover in that time
constexpr float kBackOffTime = 1.5f;       // s backing off
constexpr float kSwerveTime = 1.5f;        // s steering round

void steer(int side) { gKeyDown[side > 0 ? keyTurnRight : keyTurnLeft] = 1; }

float groundDistance(const CVector& a, const CVector& b) {
  const CVector d = wrappedDifference(a, b);
  return std::sqrt(d.x * d.x + d.z * d.z);
}

}  // namespace

float driveScriptedPlayer() {
  constexpr float kLiftOffTurn = 0.8f;  // radians: above it the script lifts off the accelerator
  constexpr float kCrawlSpeed = 15.0f;  // ft/s: below it the script keeps going whatever the turn
  constexpr float kDeadTurn = 0.05f;    // radians: a smaller turn leaves the wheel straight
  CVehicle* player = gPlayerVehicle;
  for (int key : {keyAccelerate, keyBrake, keyTurnLeft, keyTurnRight}) gKeyDown[key] = 0;
  if (!player || player->finished) return 0.0f;
  const int gate = player->nextcheckpoint;
  if (gate < 0 || gate >= checkpointCount) return 0.0f;
  const CVector to = gSituation.checkpoints[gate].wPos - player->wPos;
  float turn = std::atan2(to.x, to.z) - player->wOrient.y;
  while (turn > kPi) turn -= 2.0f * kPi;
  while (turn < -kPi) turn += 2.0f * kPi;

  // Progress: a new truck, a race not yet started or a race clock that went
  // back starts the watch again.
  const float now = racetime;
  if (gEscape.player != player || !isRaceStarted() || now < gEscape.checkTime) {
    gEscape = SScriptedEscape{player, now, player->wPos};
  } else if (now < gEscape.backUntil) {
    gKeyDown[keyBrake] = 1;  // stopped, the held brake reverses
    steer(-gEscape.side);    // backing with the wheel one way swings the nose the other
    return turn;
  } else if (now < gEscape.swerveUntil) {
    gKeyDown[keyAccelerate] = 1;
    steer(gEscape.side);
    return turn;
  } else if (gEscape.swerveUntil >= 0.0f) {
    gEscape.swerveUntil = gEscape.backUntil = -1.0f;  // round: watch again from here
    gEscape.checkTime = now;
    gEscape.checkPosition = player->wPos;
  } else if (now - gEscape.checkTime >= kProgressWindow) {
    if (groundDistance(player->wPos, gEscape.checkPosition) < kProgressDistance) {
      gEscape.side = -gEscape.side;
      gEscape.backUntil = now + kBackOffTime;
      gEscape.swerveUntil = gEscape.backUntil + kSwerveTime;
      gKeyDown[keyBrake] = 1;
      steer(-gEscape.side);
      return turn;
    }
    gEscape.checkTime = now;
    gEscape.checkPosition = player->wPos;
  }

  const float speed = player->simData ? player->simData->bvel.length() : 0.0f;
  gKeyDown[keyAccelerate] = std::fabs(turn) < kLiftOffTurn || speed < kCrawlSpeed ? 1 : 0;
  if (turn > kDeadTurn) gKeyDown[keyTurnRight] = 1;
  if (turn < -kDeadTurn) gKeyDown[keyTurnLeft] = 1;
  return turn;
}

void holdRaceEndForEveryTruck() {
  constexpr int32_t kHeldRaceEnd = 2 * 65536;  // the race-end timer while a truck is still racing
  if (gRaceEndTimer <= 0) return;
  for (int i = 0; i < gSituation.vehicleCount; ++i)
    if (!gSituation.vehicles[i].finished) {
      gRaceEndTimer = kHeldRaceEnd;
      return;
    }
}
