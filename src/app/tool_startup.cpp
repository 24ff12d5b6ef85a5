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
#include "race/race.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "scene/mirror.h"
#include "scene/running_gear.h"
#include "world/situation.h"
#include "scene/smoke.h"
#include "world/weather.h"
#include "scene/world_effects.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTextureCapacity = 1500;

EToolRenderer gRenderer = EToolRenderer::kSoftware;
bool gRaceStarted = false;
bool gModulesStarted = false;

// The renderer that draws nothing: every entry accepts its call. Its frame
// is a block of memory of the video mode's size, so that software drawing
// into a locked frame has somewhere to go.
std::vector<uint8_t> gNoFrame;

template <typename... Arguments>
int32_t acceptCall(Arguments...) {
  return 1;
}
int32_t noTextures(int32_t) { return 0; }
int32_t noVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t** rows) {
  if (width <= 0 || height <= 0) return 0;
  const size_t pitch = size_t(width) * size_t(bitsPerPixel / 8);
  gNoFrame.assign(pitch * size_t(height), 0);
  if (rows)
    for (int32_t y = 0; y < height && y < gScreenRowCount; ++y) rows[y] = gNoFrame.data() + pitch * size_t(y);
  return 1;
}

bool startNoRenderer(const SToolStartup& options, std::string& error) {
  // The screen of the software renderer first: its row table is the one the
  // frame is lent through.
  gScreenBpp = 32;
  initVideo();
  if (setScreenResolution(options.width, options.height, 32) != 1) return error = "cannot set the screen", false;
#define DC_ACCEPT_ENTRY(slot, name, required, params) gDriverTable.name = &acceptCall;
  DC_APIDLL_ENTRIES(DC_ACCEPT_ENTRY)
#undef DC_ACCEPT_ENTRY
  gDriverTable.APIDLLsetVideoMode2 = noVideoMode;
  gDriverTable.APIDLLgetTextureInfo = noTextures;
  gDriverBound = 1;
  useDirect3D = 1;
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
      if ((options.width != kWidth || options.height != kHeight) &&
          setScreenResolution(options.width, options.height, 32) != 1)
        return error = "cannot set the screen", false;
      return true;
    case EToolRenderer::kDriver:
      if (!plat::glAvailable()) return error = "no OpenGL for this display", false;
      // The drivers lie in the install folder, beside the game.
      setProgramFolder(plat::currentFolder().c_str());
      copyText(rendererDLLPath, sizeof rendererDLLPath, options.driver.c_str());
      useDirect3D = 1;
      useAGPFlag = 1;
      // As the game's acceleration mode: the driver's mode is the screen's
      // size, which every drawing routine reads (the mirror's inset is
      // centred in it, full-screen viewports span it).
      gScreenWidth = options.width;
      gScreenHeight = options.height;
      gScreenBpp = 32;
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
  gNoFrame.clear();
  if (gRaceStarted) {
    if (gPod) gPod->close();
    freeMessageFile();
    gRaceStarted = false;
  }
  gRenderer = EToolRenderer::kSoftware;
}

float driveScriptedPlayer() {
  constexpr float kPi = 3.14159265f;
  constexpr float kLiftOffTurn = 0.8f;  // radians: above it the script lifts off the accelerator
  constexpr float kCrawlSpeed = 15.0f;  // ft/s: below it the script keeps going whatever the turn
  constexpr float kDeadTurn = 0.05f;    // radians: a smaller turn leaves the wheel straight
  CVehicle* player = gPlayerVehicle;
  for (int key : {keyAccelerate, keyTurnLeft, keyTurnRight}) gKeyDown[key] = 0;
  if (!player || player->finished) return 0.0f;
  const int gate = player->nextcheckpoint;
  if (gate < 0 || gate >= checkpointCount) return 0.0f;
  const CVector to = gSituation.checkpoints[gate].wPos - player->wPos;
  float turn = std::atan2(to.x, to.z) - player->wOrient.y;
  while (turn > kPi) turn -= 2.0f * kPi;
  while (turn < -kPi) turn += 2.0f * kPi;
  const float speed = player->simData ? player->simData->bvel.length() : 0.0f;
  gKeyDown[keyAccelerate] = std::fabs(turn) < kLiftOffTurn || speed < kCrawlSpeed ? 1 : 0;
  if (turn > kDeadTurn) gKeyDown[keyTurnRight] = 1;
  if (turn < -kDeadTurn) gKeyDown[keyTurnLeft] = 1;
  return turn;
}
