// The replay viewer: a modal loop that plays the recorded ring like a video
// recorder, with a row of eleven buttons over the race frame.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "race/game_frame.h"
#include "race/hot_lap.h"
#include "race/key_bindings.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/replay.h"
#include "race/replay_viewer.h"
#include "race/scene_textures.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "scene/particle.h"
#include "scene/ripple.h"
#include "scene/skid.h"
#include "scene/smoke.h"
#include "scene/truck_shadow.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "sound/samples.h"
#include "sound/sound.h"
#include "ui/component.h"
#include "ui/key_state.h"
#include "world/env_light.h"
#include "world/situation.h"
#include "world/weather.h"

// The mode and the button selection are not reset by beginViewing, so a second viewing opens in
// the mode in which the last one ended.
int32_t gVcrMode = kVcrPlay;
int32_t vcrSelection = 6;
int32_t vcrLastTicks = 0;

namespace {

constexpr int32_t kVcrTicksPerFrameUnit = 18;  // tick count units per 1/65536 s
constexpr int32_t kVcrLongestFrame = 0x4000;   // a quarter second
// Room for 15 squares of 4 vertices and 6 indices. The eleven buttons and the highlight take 12 of
// them, which is 48 vertices and 72 indices.
constexpr int kVcrPanelVertices = 60, kVcrPanelIndices = 90;
constexpr int kVcrHighlightPicture = 12;
constexpr uint32_t kVcrZReadWrite = 0xC0;  // depth test and write on
constexpr float kVcrDepth = 2.0f;           // screen vertices' depth, as the in-race display's
// The picture of each button in the sheet.
constexpr int kVcrButtonPicture[kVcrButtons] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 8, 9};

STextureRef gVcrButtonTexture = {0, 0, "VCRBUT.RAW"};
STextureRef gVcrWhiteTexture = {0, 0, "BBWHITE.RAW"};

void beginViewing() {
  for (int i = 0; i < gSituation.vehicleCount; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    v.heliTimer = 0.0f;
    v.heliTheta = v.heliPhi = v.heliPsi = 0.0f;
    v.heliPos = CVector();
  }
  gReplayRecording = 0;
  gReplayState = 1;
  gHotLap.startRecording(gRace.currentTrackInfo());
  // Taken here so that the first updateViewerClock measures from the start of this viewing and not
  // from a tick count left by an earlier one.
  vcrLastTicks = readRaceTicks();
  setViewVehicle(gMainView, gPlayerVehicle);
  resetViews();
  gVcrActive = gVcrPlayback = 1;
  gRaceRunning = 1;
}

void endViewing() {
  // On a quit the replay flags and the sound stay as they are; the caller is leaving the program's
  // normal course.
  if (gQuitRequested) return;
  if (gPlayerVehicle) {
    gSound.stop();
    gSound.stopRaceMusic();
    freeAllSamples();
  }
  gReplayState = 0;
  gReplayRecording = 1;
  gVcrActive = gVcrPlayback = 0;
  gReplayEffectsHeld = 0;
}

void updateViewerClock() {
  CMini3D::toggle();
  CMini3D::clearZBuffer();
  const int32_t now = readRaceTicks();
  // The unsigned subtraction stays right when the tick counter wraps. At 60 frames a second about
  // 19,660 ticks pass, and 19660 / 18 gives 1092, or 1092/65536 of a second. A difference that
  // comes out negative is made 0 below, and a long stall counts as a quarter second at most.
  int32_t frame = int32_t(uint32_t(now) - uint32_t(vcrLastTicks)) / kVcrTicksPerFrameUnit;
  if (frame > kVcrLongestFrame) frame = kVcrLongestFrame;
  if (frame < 0) frame = 0;
  gFrameTime = gRealFrameTime = frame;
  vcrLastTicks = now;
  // Comes after gFrameTime is set, because stepPosition moves the playback by that value.
  gHotLap.stepPosition();
}

// A name longer than 30 characters is cut at its first blank from the 26th
// character on and ended with "...", or cut to 30 characters.
void shortTruckName(const char* name, char* out, size_t size) {
  const size_t length = std::strlen(name);
  if (length <= 30) {
    copyText(out, size, name);
    return;
  }
  char text[kTruckNameSize + 3];
  size_t cut = 0;
  // The bound leaves room in text for the three dots and the terminator after the cut. With the
  // first such blank at index 26, the result is 26 characters and "...", 29 in all.
  for (size_t i = 25; i < length && i < sizeof text - 4; ++i)
    if (name[i] == ' ') {
      cut = i;
      break;
    }
  if (cut > 0) {
    std::memcpy(text, name, cut);
    std::strcpy(text + cut, "...");
  } else {
    std::memcpy(text, name, 30);
    text[30] = 0;
  }
  copyText(out, size, text);
}

}  // namespace

// At 640 x 480 the buttons are 32 pixels, x0 is 640 - 384 = 256 and the row ends at 608. A 16:9
// picture of that width is 360 lines high, which leaves a band of 60 above it, so y0 is 60 - 32 -
// 2 = 26.
SVcrPanelLayout vcrPanelLayout(int width, int height) {
  SVcrPanelLayout l;
  l.size = height < 480 ? 16 : 32;
  l.x0 = width - 12 * l.size;
  l.y0 = (height - 9 * width / 16) / 2 - l.size - 2;
  return l;
}

void vcrShortTruckName(const char* name, char* out, size_t size) { shortTruckName(name ? name : "", out, size); }

bool CReplay::isRewindingOrPaused() const {
  // gVcrMode keeps its value after the viewer closes, so gVcrActive has to be tested as well.
  return gVcrActive && (gVcrMode == kVcrFastRewind || gVcrMode == kVcrRewind || gVcrMode == kVcrPause);
}

void CReplay::preloadTextures() {
  CMini3D::selectTexture(gVcrButtonTexture, 0);
  CMini3D::selectTexture(gVcrWhiteTexture, 0);
}

void CReplay::stepPosition() {
  // Positions and frame times are both in 1/65536 s. For a frame of 1092 the fast modes move by
  // 2184, the normal ones by 1092 and the slow ones by 546; pause falls to the default and moves
  // nothing.
  const int32_t f = gFrameTime;
  switch (gVcrMode) {
    case kVcrFastRewind: playbackPosition -= 2 * f; break;
    case kVcrRewind: playbackPosition -= f; break;
    case kVcrSlowRewind: playbackPosition = int32_t(float(playbackPosition) - 0.5f * float(f)); break;
    case kVcrSlow: playbackPosition = int32_t(float(playbackPosition) + 0.5f * float(f)); break;
    case kVcrPlay: playbackPosition += f; break;
    case kVcrFastForward: playbackPosition += 2 * f; break;
    default: break;
  }
  // The rewind modes are numbered up to kVcrSlowRewind. Running past the start while rewinding
  // goes back to the beginning and pauses there, so the position does not stay negative.
  if (gVcrMode <= kVcrSlowRewind && playbackPosition < 0) {
    rewind();
    gVcrMode = kVcrPause;
  }
}

// Buttons 1 to 7 set modes 0 to 6 directly, so the mode constants must keep the order of the
// buttons in the row. Any other number outside 0 to 10 does nothing.
void CReplay::pressButton(int button) {
  switch (button) {
    case 0:
      playbackPosition = 0;
      gVcrMode = kVcrPause;
      break;
    case 8:
      // One second before the end: a length of 30 s gives 1966080 - 65536 = 1900544, which is 29
      // s.
      playbackPosition = int32_t(length * 65536.0f) - 65536;
      gVcrMode = kVcrPause;
      break;
    case 9:
      // The two view buttons work by feeding the race's own key bindings, so whatever handles
      // those keys does the change of view.
      if (gKey) gKey->press(keyNextView);
      break;
    case 10:
      if (gKey) gKey->press(keyCamera);
      break;
    default:
      if (button >= 1 && button <= 7) gVcrMode = button - 1;
      break;
  }
}

void CReplay::handleViewerKeys() {
  if (!gKey) return;
  // Left and right only move the highlight, wrapping from button 0 to 10 and back; nothing takes
  // effect until Enter.
  if (gKey->wasPressed(kScanLeft)) vcrSelection = vcrSelection <= 0 ? kVcrButtons - 1 : vcrSelection - 1;
  if (gKey->wasPressed(kScanRight)) vcrSelection = vcrSelection >= kVcrButtons - 1 ? 0 : vcrSelection + 1;
  if (gKey->wasPressed(kScanEnter)) pressButton(vcrSelection);
}

void CReplay::updateViewerWorld(float dt) {
  // Set before the updates below so that they run with this frame's hold state, which follows from
  // the mode chosen at the end of the previous frame.
  gReplayEffectsHeld = isRewindingOrPaused() ? 1 : 0;
  record();
  if (airShadowFlag == 2) renderTruckShadows();
  clearTypedKeys();
  gSituation.buildSimList();
  if (smokeEffectFlag) updateSmokePuffs(&gSmokePuffs, dt);
  // Modes above kVcrPause are those that run forward, so no new skid marks are laid while the
  // replay stands still or runs back.
  if (tireTrackFlag && gVcrMode > kVcrPause) gSkid.update();
  gWeather.updatePrecipitation(dt);
  gSituation.updateObjects(dt);
  gSound.update();
  if (waterWakeFlag) gRipple.update(dt);
  if (gParticles) {
    for (int i = 0; i < gSituation.vehicleCount; ++i) gParticles->throwLeaves(dt, &gSituation.vehicles[i]);
    gParticles->update(dt);
  }
  gEnvLight.update();
  if (gVcrMode != kVcrPause) gSituation.updateLinkedObjects();
}

void CReplay::vcrPlayback() {
  gRace.getLocalPlayerCount();
  gRaceRunning = 1;
  beginViewing();
  // Without a player vehicle there is no scene to show yet, so one is loaded; if that brings none
  // either, the flags set by beginViewing are undone before returning.
  if (!gPlayerVehicle) {
    load(nullptr);
    if (!gPlayerVehicle) {
      endViewing();
      return;
    }
  }
  finishSceneLoad();
  gSound.start();
  gSound.startRaceMusic();
  for (;;) {
    gRealTimeFlag = 1;  // a replayed race frame: nothing may load a model now
    const float dt = frameSeconds();
    updateViewerWorld(dt);
    drawGameFrame(float(gFrameTime) / 65536.0f);
    // The clock comes after the drawing: it shows the finished frame, clears the depth buffer for
    // the next one and moves the playback position that the next pass will show.
    updateViewerClock();
    handleViewerKeys();
    if (gKey && gKey->isDown(keyEscape)) {
      // Released by hand so that the same press is not still seen as held by the screen that
      // follows the viewer.
      gKey->release(keyEscape);
      break;
    }
    // endViewing would return at once on a quit, so the flags that matter here are cleared
    // directly.
    if (gQuitRequested) {
      gRealTimeFlag = 0;
      gRaceRunning = 0;
      gReplayEffectsHeld = 0;
      return;
    }
  }
  gRealTimeFlag = 0;
  endViewing();
}

void CReplay::vcrInterface() {
  const SVcrPanelLayout l = vcrPanelLayout(gScreenWidth, gScreenHeight);
  SD3DTLVertex vertices[kVcrPanelVertices];
  uint16_t indices[kVcrPanelIndices];
  int vertexCount = 0, indexCount = 0;
  auto square = [&](int x, int picture) {
    // Tested before anything is written, so a longer button row stops the program instead of
    // running over the arrays.
    if (vertexCount + 4 > kVcrPanelVertices || indexCount + 6 > kVcrPanelIndices)
      FATAL_ERROR_IN(kDemoErrorFile, "CReplay::vcrInterface - Memory leak detected");
    // The sheet is a grid of 4 by 4 pictures. Picture 13 is column 1 of row 3, so its corner is at
    // u 0.25, v 0.75.
    const float u0 = float(picture % 4) * 0.25f, v0 = float(picture / 4) * 0.25f;
    const float x1 = float(x), y1 = float(l.y0), x2 = float(x + l.size), y2 = float(l.y0 + l.size);
    const float corners[4][4] = {{x1, y1, u0, v0}, {x2, y1, u0 + 0.25f, v0}, {x2, y2, u0 + 0.25f, v0 + 0.25f},
                                 {x1, y2, u0, v0 + 0.25f}};
    for (int k = 0; k < 4; ++k)
      vertices[vertexCount + k] =
          SD3DTLVertex{corners[k][0], corners[k][1], kVcrDepth, 1.0f / kVcrDepth, 0xFFFFFFFFu, 0, corners[k][2], corners[k][3]};
    static const uint16_t kSquare[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) indices[indexCount + k] = uint16_t(vertexCount + kSquare[k]);
    vertexCount += 4;
    indexCount += 6;
  };
  for (int i = 0; i < kVcrButtons; ++i) square(l.x0 + i * l.size, kVcrButtonPicture[i]);
  // Added last so that it blends over the selected button; with the depth test off, the order in
  // the list decides what lies on top.
  square(l.x0 + vcrSelection * l.size, kVcrHighlightPicture);
  CMini3D::selectTexture(gVcrButtonTexture, 0);
  CMini3D::disableFog();
  CMini3D::enableAlphaBlending();
  CMini3D::setZBufferMode(0);
  // The list call takes a count of triangles, not indices: 72 / 3 = 24.
  CMini3D::polyListD3DTL(vertices, vertexCount, indices, indexCount / 3);
  CMini3D::disableAlphaBlending();
  // Depth testing and fog are shared renderer state; the depth mode is put back here for whatever
  // is drawn next.
  CMini3D::setZBufferMode(kVcrZReadWrite);
  CMini3D::selectWhiteTexture(0);

  gOverlay.red = gOverlay.green = gOverlay.blue = 255;
  gOverlay.printRight(translateMessage("Press ESC to continue"), gScreenWidth - 32, gScreenHeight - 58, 1.0f);
  if (const CVehicle* watched = gMainView.vehicle) {
    char name[64];
    shortTruckName(watched->truckName, name, sizeof name);
    gOverlay.print(name, 32, gScreenHeight - 58, 1.0f);
  }
  char time[32];
  COverlay::printTime(getPosition(), time, 0);
  // The time ends 8 pixels left of the button row, so it follows the row when the layout changes.
  gOverlay.printRight(time, l.x0 - 8, 32, 1.0f);
}
