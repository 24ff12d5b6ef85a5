#include "race/hot_lap.h"
#include "race/game_frame.h"
#include "race/perf_test.h"
#include "world/course.h"

#include <algorithm>
#include <cmath>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/input/truck_force.h"
#include "foundation/math/dir_matrix.h"
#include "foundation/system/text_format.h"
#include "gfx2d/cockpit_utils.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "race/event_script.h"
#include "race/game_menus.h"
#include "race/game_message.h"
#include "race/in_play.h"
#include "game_net/race_exchange.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "race/scene_textures.h"
#include "render/driver_binding.h"
#include "render/driver_layer.h"
#include "render/mini3d.h"
#include "render/no_driver.h"
#include "render/screen.h"
#include "sim/vehicle.h"
#include "ui/bit_font.h"
#include "ui/desktop.h"
#include "ui/fonts.h"
#include "ui/key_state.h"
#include "scene/display_list.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "scene/mirror.h"
#include "sim/winch.h"
#include "world/situation.h"
#include "scene/truck_draw.h"
#include "scene/truck_extras.h"
#include "scene/truck_shadow.h"
#include "scene/view.h"
#include "world/backdrop.h"
#include "world/water.h"
#include "world/weather.h"
#include "scene/world_scene.h"

int32_t gShowNetStats = 0;
int32_t gDebugReadout = 0;
int32_t gNormalDisplay = 1;

namespace {

constexpr float kNear = 1.0f, kFar = 8192.0f;
constexpr float kReflectionObjectVis = 10.0f;
constexpr uint32_t kBandColour = 0x80000000;  // translucent black
constexpr int kScreenshotKey = 5;
constexpr uint32_t kFpsMessage = 256;
constexpr float kLogoLeft = 32.0f, kLogoTop = 32.0f, kLogoRight = 232.0f, kLogoBottom = 159.0f;
constexpr float kLogoHeightShown = 0.65f;  // of the logo picture

float gReplayBlink = 0.0f;
int32_t gFramesCounted = 0;
int64_t gFrameTimeSum = 0;
bool gFpsReportDue = false;

struct SCandidate {
  CVehicle* vehicle;
  float distance;
};

void fullScreenViewport() { CMini3D::setViewport(0.0f, 0.0f, float(gScreenWidth - 1), float(gScreenHeight - 1)); }

// One reflection map: the world round the vehicle seen from it toward the camera.
void renderReflectionMap(int index, CVehicle* vehicle, const SViewState& view, bool ownVehicle) {
  CMini3D::beginRenderToTexture(index);
  CMini3D::setViewport(0.0f, 0.0f, float(kReflectionMapSize - 1), float(kReflectionMapSize - 1));
  CMini3D::setNearFar(kNear, kFar);
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraPosition(vehicle->wPos);
  CMini3D::setCameraMatrix(vectorToAngles(view.position - vehicle->wPos));
  CMini3D::clearZBuffer();
  gWeather.updateFogColor();
  gWeather.draw();
  if (gGround->tiles) gGround->drawNearby(ownVehicle ? 0 : 1);
  if (index == 0) {
    gDisplayList.build();
    gDisplayList.sort();
    gDisplayList.draw();
    if (gGround->tiles && getWaterLevel() > vehicle->wPos.y) gGround->drawWater();
    gEnvLight.draw();
  }
  CMini3D::endRenderToTexture();
}

// What a live race shows over its scene: the drivers' names over the trucks
// (not while roaming), the text gauges of small screens and the UI
// components shown over the race.
void raceDressing() {
  if (gShowNames && !gRace.roaming) updateAllTruckVisuals();
  CCourse::drawMap(0);
  gOverlay.draw(0);
  drawTextGauges();
  gDesktop.draw();
}

// The logo over the automatic demo playback: a fixed quad of a 640 x 480
// screen showing the top 65 % of the picture, blended, without depth test.
void drawPlaybackLogo() {
  const float depth = CMini3D::next2DDepth();
  const SD3DTLVertex corner = {0.0f, 0.0f, depth, 1.0f / depth, 0xFFFFFFFFu, 0, 0.0f, 0.0f};
  SD3DTLVertex quad[4] = {corner, corner, corner, corner};
  quad[0].sx = kLogoLeft, quad[0].sy = kLogoTop;
  quad[1].sx = kLogoRight, quad[1].sy = kLogoTop, quad[1].u = 1.0f;
  quad[2].sx = kLogoRight, quad[2].sy = kLogoBottom, quad[2].u = 1.0f, quad[2].v = kLogoHeightShown;
  quad[3].sx = kLogoLeft, quad[3].sy = kLogoBottom, quad[3].v = kLogoHeightShown;
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::selectTexture(gLogoTexture, 0);
  const int32_t blending = CMini3D::alphaBlendingEnabled;
  CMini3D::enableAlphaBlending();
  CMini3D::setZBufferMode(0);
  CMini3D::polyListD3DTL(quad, 4, kQuad, 2);
  CMini3D::setZBufferMode(0xC0);
  if (!blending) CMini3D::disableAlphaBlending();
  CMini3D::selectWhiteTexture(0);
}

void replayDressing(float dt) {
  if (gReplayState == 1) {
    const int band = gScreenHeight * 64 / 480;
    gOverlay.drawTopBand(band, kBandColour);
    gOverlay.drawBottomBand(band, kBandColour);
    gHotLap.vcrInterface();
    gReplayBlink += dt;
    if (gReplayBlink > 1.0f) gReplayBlink -= 1.0f;
    if (gReplayBlink > 0.5f && gOSFont) gOSFont->print(32, 32, 255, 0, translateMessage("Replay"));
  } else if (gReplayState == 2) {
    drawPlaybackLogo();
  }
}

// The screen layers drawn over a scene (the race display, the map, the
// messages, the in-race menus and map pages, the replay's bands and
// captions) blend their whole alpha range. The scene's cut-out passes (the
// trees, the scrub) leave the alpha reference raised, which a driver's alpha
// test would apply to the soft edges of the text and to the bands.
void beginScreenLayers() { CMini3D::setAlphaRef(0); }

// The screenshot key, when no race runs: the dump reads the frame the
// screen shows, so a driver's frame is locked around it (a frame already
// locked for the debug display stays so). A driver that lends no frame
// gives nothing to dump.
void snapshotOnKey() {
  if (gRaceRunning || !gKey->wasPressed(kScreenshotKey)) return;
  const bool driver = gDriverActive != 0;
  const bool locked = driver && CMini3D::lockFrame();
  if (driver && !locked) return;
  saveSnapshot();
  if (locked) CMini3D::unlockFrame();
}

void countFrame() {
  snapshotOnKey();
  ++gFramesCounted;
  gFrameTimeSum += gFrameTime;
  gFpsReportDue = true;
}

// The debug display's 2D drawing through a driver that lends no frame (the
// OpenGL driver): it is drawn into a layer of its own, whose untouched pixels
// stay see-through, and shown over the screen as textured tiles.
CDriverLayer gDebugLayer("DBGLAYER");

void paintDebugDisplay() {
  gDesktop.paint();
  if (gDebugFlag) drawSecondDebugReadout();
}

void showDebugDisplayThroughDriver() {
  if (!gDebugLayer.map()) return;
  paintDebugDisplay();
  gDebugLayer.unmap();
  flushAllFonts();  // the on-screen font's glyphs of the first read-out
  gDebugLayer.show(32);
}

void debugDisplay() {
  const bool driver = gDriverActive != 0;
  const bool locked = driver && CMini3D::lockFrame();
  perfTestKill();
  snapshotOnKey();
  if (driver && !locked) showDebugDisplayThroughDriver();
  else paintDebugDisplay();
  if (locked) CMini3D::unlockFrame();
  if (gFpsReportDue && gFrameTimeSum > 0) {
    char text[kGameMessageSize];
    formatText(text, sizeof text, translateFormat("fps : %f"), double(gFramesCounted) / (double(gFrameTimeSum) / 65536.0));
    gGameMessages.addMessage(kFpsMessage, text, nullptr);
  }
  gFramesCounted = 0;
  gFrameTimeSum = 0;
  gFpsReportDue = false;
}

}  // namespace

int renderTruckReflectionMaps() {
  SViewState& view = gCurrentView ? *gCurrentView : gMainView;
  if (truckReflectionFlag <= 2 || !(gLiveRaceFlag || gReplayState != 0) || view.mode == kViewSkyCam) return 0;
  const int32_t keptMode = view.mode;
  const float keptVis = gBigObjectVis;
  view.mode = kViewCockpit;
  gBigObjectVis = kReflectionObjectVis;

  SCandidate candidates[kMaxVehicles];
  int count = 0;
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    if (!v.visibleInView) continue;
    const float distance = &v == view.vehicle && keptMode != kViewCockpit ? 0.0f : (v.wPos - view.position).length();
    candidates[count++] = {&v, distance};
  }
  if (count == 0 && view.vehicle) candidates[count++] = {view.vehicle, 0.0f};
  // Nearest first, vehicles at one distance in their order in the situation.
  // The list is a handful long: sorted in place, the frame allocates nothing.
  for (int i = 1; i < count; ++i) {
    const SCandidate next = candidates[i];
    int j = i;
    for (; j > 0 && next.distance < candidates[j - 1].distance; --j) candidates[j] = candidates[j - 1];
    candidates[j] = next;
  }
  for (int i = 0; i < gSituation.vehicleCount; ++i) gSituation.vehicles[i].reflectionMap = -1;
  const int maps = std::min(count, kMaxReflectionMaps);
  gRenderingToTexture = 1;
  for (int i = 0; i < maps; ++i) {
    candidates[i].vehicle->reflectionMap = i;
    renderReflectionMap(i, candidates[i].vehicle, view, candidates[i].vehicle == view.vehicle);
  }
  gRenderingToTexture = 0;
  view.mode = keptMode;
  gBigObjectVis = keptVis;
  fullScreenViewport();
  for (int i = 0; i < gSituation.vehicleCount; ++i)
    if (gSituation.vehicles[i].reflectionMap < 0) gSituation.vehicles[i].reflectionMap = maps - 1;
  return maps;
}

void drawScene() {
  drawWorldScene(1);
  gWinch.draw();
  CMini3D::setNearFar(kNear, kFar);
  fullScreenViewport();
}

void drawGameFrame(float dt) {
  CMini3D::statListDraws = 0;
  CMini3D::statVertices = 0;
  CMini3D::statTriangles = 0;
  // A frame that will not be shown (the renderer that draws nothing is
  // bound) gathers no scene: no shadow or reflection textures, world or
  // mirror. The camera still follows the race, and every truck is out of view.
  const bool shown = !noDriverBound();
  if (shown && airShadowFlag == 2) renderTruckShadows();
  gCurrentView = &gMainView;
  if (shown) renderTruckReflectionMaps();
  CMini3D::clearZBuffer();
  updateView(gMainView, 0.0f, 0.0f, float(gScreenWidth - 1), float(gScreenHeight - 1));
  CMini3D::beginScene();
  if (shown) {
    drawScene();
    skyAfterScene();
  } else {
    for (int i = 0; i < gSituation.vehicleCount; ++i) markVehicleUnseen(gSituation.vehicles[i]);
    CMini3D::setNearFar(kNear, kFar);
    fullScreenViewport();
  }
  gWinch.update();
  beginScreenLayers();
  if (gReplayState == 0) raceDressing();
  if (shown) {
    drawMirrors(gMirror);
    beginScreenLayers();
  }
  if (gReplayState != 0) {
    // The playback's screen layers: the whole screen and the default camera.
    fullScreenViewport();
    CMini3D::setCameraPosition(CVector());
    CMini3D::setCameraMatrix(CVector());
  }
  gGameMessages.draw();
  if (gInGameMenuMode != 0) drawInGameMenu();
  if (gShowNetStats) drawNetStats();
  if (gDebugReadout) drawDebugReadout();
  if (gPerfReadouts) drawPerfReadouts();
  replayDressing(dt);
  flushAllFonts();
  CMini3D::endScene();

  if (gFrameTime != 0) {
    gEventScript.run();  // a failing line's text is not shown
    gEventManager.drawFlags();
    gEventManager.updateFlags(dt);
    inPlayFrameStep();
  }
  updateTruckForce();

  if (gNormalDisplay == 1) countFrame();
  else debugDisplay();
}
