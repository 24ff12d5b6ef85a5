/*
 * Loads the textures of a scene in a fixed series of groups, closes the loading phase, and serves
 * the running race with a finish camera and two debug read-outs. The loading functions report to
 * the shared level indicator, which finishSceneLoad ends, so that call belongs after
 * loadSceneTextures. The read-outs share a short history of frame rates: drawDebugReadout adds one
 * sample per call, and drawSecondDebugReadout calls it first, so calling both in one frame would
 * count that frame twice. The texture counts shown by the second read-out are those stored by the
 * last recordTextureCounts.
 */
#include "race/hot_lap.h"
#include "race/scene_textures.h"
#include "world/course.h"

#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "gfx2d/draw2d.h"
#include "net/net_game.h"
#include "race/level_indicator.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "world/sim_data.h"
#include "sim/vehicle.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "scene/ai_life.h"
#include "scene/display_list.h"
#include "scene/particle.h"
#include "scene/ripple.h"
#include "scene/skid.h"
#include "scene/smoke.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "world/model_manager.h"
#include "sim/tyres.h"
#include "sim/winch.h"
#include "world/situation.h"
#include "scene/view.h"
#include "world/weather.h"

int32_t gStartTextureCounts[kTextureSizeClasses] = {};
STextureRef gLogoTexture = {0, 0, "LOGO256.RAW"};

namespace {

constexpr int kReadoutColour = 4;
constexpr int kDebugLine = 11;  // the debug font's line spacing
constexpr float kDegrees = 57.29578f;

STextureRef gWhiteTexture = {0, 0, "BBWHITE.RAW"};
// Kept oldest first, with the first gRateCount entries valid.
float gRates[kFrameRateRingSize] = {};
int gRateCount = 0;

void loadingStep(const char* name) { gLevelIndicator.step(translateMessage(name)); }

// Frame time is in 1/65536 s, so 1092 gives about 60 frames a second. A frame time of 0 gives a
// rate of 0 and avoids the division.
float frameRate() { return gFrameTime ? 65536.0f / float(gFrameTime) : 0.0f; }

}  // namespace

// Needs the situation already read and gGround and gParticles in existence, as both are used
// without a test. The situation reports its own steps for objects and vehicles before the ones
// named here.
void loadSceneTextures() {
  gSituation.loadTextures();
  loadingStep("Loading ground textures");
  // Situations below version 3 need their ground textures read in the old mode. The flag is held
  // only around that one load, since leaving it on would affect every later texture;
  // CSituation::loadTextures does the same for its object models.
  const int32_t oldPalette = gSituation.version < 3;
  if (oldPalette) gSituation.oldTextureMode = 1;
  if (gGround->tiles) gGround->loadTextures();
  if (oldPalette) gSituation.oldTextureMode = 0;
  loadingStep("Loading smoke textures");
  loadSmokeTextures();
  loadingStep("Loading ripple textures");
  CRipple::loadTextures();
  loadingStep("Loading life textures");
  gAILife.loadTextures();
  gParticles->loadTextures();
  loadingStep("Loading skidmark textures");
  CSkid::loadTextures();
  CMini3D::selectTexture(gWhiteTexture, 0);
  loadingStep("Loading overlay textures");
  gOverlay.loadTextures();
  loadingStep("Loading replay textures");
  gHotLap.preloadTextures();
  // The logo is loaded only when a replay state is set, as ordinary races do not show it.
  if (gReplayState != 0) CMini3D::selectTexture(gLogoTexture, 0);
  loadingStep("Loading map textures");
  CCourse::loadMapTextures();
  loadingStep("Loading weather textures");
  gWeather.loadTextures();
  loadingStep("Loading environment light textures");
  gEnvLight.loadTextures();
  gWinch.loadTextures();
  // Leaves the white texture selected, so later untextured drawing does not pick up the last
  // texture loaded.
  CMini3D::selectWhiteTexture();
}

void finishSceneLoad() {
  gLevelIndicator.end();
  // gSmallLCDFont stands for the whole font set here: when it is null, nothing is freed or made.
  if (!gSmallLCDFont) return;  // a program without screen fonts keeps none
  freeFonts();
  initFonts();
  // Set again after initFonts because the font object has just been replaced; the test covers a
  // set-up that made none.
  if (gOSFont) gOSFont->setAcceleration(1);
}

void recordTextureCounts() {
  // Entry i holds the count for size 32 << i: 32, 64, 128, 256 and 512.
  for (int i = 0; i < kTextureSizeClasses; ++i) gStartTextureCounts[i] = APIgetTextureInfo(32 << i);
}

void setFinishCamera(SViewState* view, CVehicle* vehicle) {
  // Does nothing until the vehicle has finished, so it can be called for one that is still racing.
  if (!view || !vehicle || !vehicle->finished) return;
  CVehicle* follow = gPlayerVehicle;
  if (gNetGame.isActive()) {
    follow = nullptr;
    const int laps = gRace.getLapCount();
    for (int i = 0; i < gSituation.vehicleCount; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      // Vehicles that have completed the laps are passed over. The first one still racing is
      // taken, and the search ends at the first later one with a lower place number: with places
      // 4, 2, 1 the view follows the vehicle in place 2.
      if (v.laps >= laps) continue;
      if (!follow) follow = &v;
      else if (v.place < follow->place) {
        follow = &v;
        break;
      }
    }
    // When everyone has finished, the view stays with the vehicle that was passed in.
    if (!follow) follow = vehicle;
  }
  if (follow) setViewVehicle(*view, follow);
  view->mode = kViewRaceCam;
  // Runs after both the vehicle and the mode are set, since it sets the view up from them.
  initViewMode(*view);
}

void clearFrameRateHistory() { gRateCount = 0; }

// The caller's array must have room for kFrameRateRingSize values.
int frameRateHistory(float* rates) {
  for (int i = 0; i < gRateCount; ++i) rates[i] = gRates[i];
  return gRateCount;
}

void drawDebugReadout() {
  const float rate = frameRate();
  // When all 20 places are taken, the 19 newest values move down one and the oldest drops out,
  // which leaves the last place free for this frame.
  if (gRateCount == kFrameRateRingSize) {
    std::memmove(gRates, gRates + 1, sizeof gRates - sizeof gRates[0]);
    --gRateCount;
  }
  gRates[gRateCount++] = rate;
  float sum = 0.0f;
  for (int i = 0; i < gRateCount; ++i) sum += gRates[i];
  CBitFont* font = gOSFont;
  // Tested only after the sample is stored, so the history goes on building without a font.
  if (!font) return;
  const int h = font->getCharHeight('0');
  // The 3D front end's counts of this frame: triangles and list draws.
  font->printf(0, gClipBottom - h - 4, kReadoutColour, 0, " %d/%d ", CMini3D::statTriangles, CMini3D::statListDraws);
  if (const CVehicle* v = gMainView.vehicle)
    font->printfRight(gClipRight, gClipTop, kReadoutColour, 0, " %.0f %.0f %.0f\xB0 ", double(v->wPos.x),
                      double(v->wPos.z), double(v->wOrient.y * kDegrees));
  font->printfRight(gClipRight, gClipBottom - 2 * h - 4, kReadoutColour, 0, " %.2f ", double(rate));
  // At least one sample has just been added, so the divisor is never 0. The average sits one line
  // below this frame's own rate.
  font->printfRight(gClipRight, gClipBottom - h - 4, kReadoutColour, 0, " %.2f ", double(sum / float(gRateCount)));
}

void drawSecondDebugReadout() {
  drawDebugReadout();
  const int left = gClipLeft, top = gClipTop, right = gClipRight, bottom = gClipBottom;
  // The terrain's view distances in tiles: the most it may be given, the
  // middle level of detail's ring and the range it draws.
  drawTextf(left, bottom - kDebugLine, "Mode : %s  Spline : %s  Max : %d  Med : %d  Vis : %d  Poly : %d  Vertex : %d ",
            gRaceRunning ? "Sim" : "Slew", gGround->optionFlag ? "Off" : "On", gGround->maxVisibleTiles,
            gGround->midRadius, gGround->getVisibleTiles(), CMini3D::statTriangles, CMini3D::statVertices);
  if (const CVehicle* v = gMainView.vehicle) {
    // A sector is the position divided by the tile size and cut to a whole number. Height and
    // surface type are asked for only when the ground has tiles.
    const float tile = gGround->tileSize;
    drawTextf(left, top, "Sector : %03d,%03d  X Z Y Loc : %.2f %.2f %.2f  GHeight : %.2f  GType : %s ",
              int(v->wPos.x / tile), int(v->wPos.z / tile), double(v->wPos.x), double(v->wPos.z), double(v->wPos.y),
              double(gGround->tiles ? gGround->groundHeight(v->wPos) : 0.0f),
              gGround->tiles ? surfaceTypeName(gGround->getSurfaceType(v->wPos)) : "");
  }
  drawTextRightf(right - 1, top, " %dx%d  %dbpp", gScreenWidth, gScreenHeight, gScreenBpp);
  drawTextRightf(right - 1, top + kDebugLine, " Zoom : %.2f", double(gMainView.zoom));
  drawTextf(left, top + kDebugLine, "Level : %s ", gSituation.fileName);
  // Each format must take exactly two integers, the count and its limit, because the loop below
  // passes both to every row.
  const struct {
    const char* format;
    int count, limit;
  } counts[] = {
      {" boxCount : %04d / %04d", gSituation.boxCount, kMaxBoxes},
      {" groundBoxCount : %04d / %04d", 0, 0},
      {" vehicleCount : %04d / %04d", gSituation.vehicleCount, kMaxVehicles},
      {" trainCount : %04d / %04d", gSituation.trainCount, kMaxTrains},
      {" lightCount : %04d / %04d", gEnvLight.count, kMaxEnvLights},
      {" simCount : %04d / %04d", gSimList.count, kMaxSimObjects},
      {" displayCount : %04d / %04d", gDisplayList.count, kDisplayListSize},
      {" sceneryModels : %04d / %04d", gObjectModels ? gObjectModels->count : 0, kModelCacheSlots},
      {" numcheckpoints : %04d / %04d", checkpointCount, kMaxCheckpoints},
  };
  // Nine rows of 11 pixels run from 132 above the bottom edge to 44 above it.
  int y = bottom - 132;
  for (const auto& c : counts) {
    drawTextRightf(right - 1, y, c.format, c.count, c.limit);
    y += kDebugLine;
  }
  char text[256];
  reportTextureUsage(text, sizeof text);
  drawText(text, left, bottom - 110);
  drawTextf(left, bottom - 33, "Card allocations : 32: %d 64:%d 128:%d 256:%d 512:%d", gStartTextureCounts[0],
            gStartTextureCounts[1], gStartTextureCounts[2], gStartTextureCounts[3], gStartTextureCounts[4]);
  drawTextf(left, bottom - 44, "Tire force : %d", gTyreForceDebugMode);
}
