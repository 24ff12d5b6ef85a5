// The dashboard gauges of the in-race display: the analogue cluster (a
// tachometer picture matched to the truck's redline, with a speed needle and
// an engine-speed needle drawn from the needle model) and the digital
// read-out built from the glyph sheet, with the gear and the drive
// indicator. Everything is laid out for a 640 x 480 screen; the display
// scales it through the 3D front end's resolution factor. All quads go
// through one shared four-vertex block.
#include <algorithm>
#include <cmath>

#include "foundation/math/vector.h"
#include "foundation/system/text_format.h"
#include "race/overlay.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/texture_cache.h"
#include "sim/vehicle.h"
#include "world/sim_data.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

// The two values are reciprocals and go together into each screen vertex, so changing one means
// changing the other.
constexpr float kDepth = 2.0f, kReciprocalDepth = 0.5f;
constexpr uint32_t kDayColour = 0xFFFFFFFFu, kNightColour = 0xFFEEAA66u;
constexpr uint32_t kRedlineColour = 0xFFFF3333u, kNearRedlineColour = 0xFFD2FF00u;
constexpr uint32_t kDimColour = 0xAA212122u;
// The alpha byte is 0, which is why drawCluster turns blending off before it draws the needles.
constexpr uint32_t kNeedleColour = 0x00FFFFFFu;
constexpr float kKmhPerFps = 1.0972823f, kMphPerFps = 0.681818f;
constexpr float kNeedleLength = 60.0f;
constexpr float kTopSpeedShown = 170.0f;
// Engine speeds at or above the table's last entry would interpolate past it.
const float kHighestTableRpm = std::nextafter(11000.0f, 0.0f);
// Glyph codes count cells of a sheet eight cells wide, row by row. The unit glyphs and the
// double-wide one cover two cells, so the code after each of them is taken too.
constexpr int kGlyphMetricUnit = 33, kGlyphImperialUnit = 35, kGlyphRpmUnit = 37, kGlyphDoubleWide = 46;
constexpr int kGlyphDigit0 = 48;
constexpr int kMaxNeedleVertices = 200;

STextureRef gTachometerTexture = {0, 0, "t-7800.tif"};
STextureRef gDriveIndicatorTexture = {0, 0, "drvind.tif"};
STextureRef gGlyphTexture = {0, 0, "transmph.tif"};
// drawDash sets this before drawing. drawCluster and drawSpeedDigits read it, so it must match the
// unit the speed was converted to.
int gMetric = 0;  // the metric setting of the player whose dash is drawn

// Entry i of a needle list is the needle's position at i * 1000 rpm, as a fraction of a half turn.
// All twelve entries are needed because rpmNeedle reads up to index 11. The rows run in the order
// of kRedlineLimits, with one extra row at the end for higher redlines.
const STachometer kTachometers[] = {
    {"t-5501.tif", "k-5501.tif", {0, .17f, .34f, .53f, .71f, .884f, .98f, .98f, .98f, .98f, .98f, .98f}},
    {"t-5600.tif", "k-5600.tif", {0, .155f, .315f, .495f, .66f, .8f, .96f, .98f, .98f, .98f, .98f, .98f}},
    {"t-5700.tif", "k-5700.tif", {0, .155f, .315f, .48f, .66f, .8f, .96f, .98f, .98f, .98f, .98f, .98f}},
    {"t-5900.tif", "k-5900.tif", {0, .155f, .315f, .48f, .66f, .81f, .96f, .98f, .98f, .98f, .98f, .98f}},
    {"t-6400.tif", "k-6400.tif", {0, .13f, .26f, .39f, .53f, .67f, .8f, .92f, .98f, .98f, .98f, .98f}},
    {"t-6800.tif", "k-6800.tif", {0, .115f, .24f, .375f, .52f, .66f, .79f, .91f, .98f, .98f, .98f, .98f}},
    {"t-7200.tif", "k-7200.tif", {0, .08f, .19f, .31f, .432f, .553f, .678f, .79f, .91f, .98f, .98f, .98f}},
    {"t-7800.tif", "k-7800.tif", {0, .065f, .16f, .26f, .37f, .478f, .588f, .691f, .79f, .89f, .98f, .98f}},
};
const float kRedlineLimits[] = {5501.0f, 5600.0f, 5700.0f, 5900.0f, 6400.0f, 6800.0f, 7200.0f};

SD3DTLVertex screenVertex(float x, float y, uint32_t colour, float u, float v) {
  return SD3DTLVertex{x, y, kDepth, kReciprocalDepth, colour, 0, u, v};
}

}  // namespace

// Takes the first row whose limit is not below the redline: 5650 gives the 5700 row, 0 the first
// row, and 7201 passes every limit and gets the last. This relies on the limits ascending.
const STachometer& COverlay::tachometerFor(float redline) {
  for (size_t i = 0; i < std::size(kRedlineLimits); ++i)
    if (redline <= kRedlineLimits[i]) return kTachometers[i];
  return kTachometers[std::size(kTachometers) - 1];
}

// Takes feet per second: 88 ft/s shows as about 60 mph or 96.6 km/h.
float COverlay::displaySpeed(float feetPerSecond, int metric) {
  return feetPerSecond * (metric ? kKmhPerFps : kMphPerFps);
}

// The result is in half turns, with 1.0 at 150 km/h or 100 mph. The clamp at 170 therefore lets
// the needle reach about 1.13 or 1.7. NaN is not handled here; drawCluster replaces it first.
float COverlay::speedNeedle(float speed, int metric) {
  const float v = std::clamp(speed, 0.0f, kTopSpeedShown);
  return metric ? v / 150.0f : v / 100.0f;
}

// Interpolates linearly between the two neighbouring thousands. With the 5501 table, 2500 rpm
// gives i = 2 and .34 + 0.5 * (.53 - .34) = .435. The upper clamp keeps i at 10 or less, so
// table[i + 1] stays inside the list.
float COverlay::rpmNeedle(const float* table, float rpm) {
  const float n = std::isnan(rpm) ? 0.0f : std::clamp(rpm, 0.0f, kHighestTableRpm);
  const int i = int(std::trunc(n)) / 1000;
  return table[i] + (n - 1000.0f * float(i)) / 1000.0f * (table[i + 1] - table[i]);
}

// The higher band has to be tested first, as its speeds pass the second test too. With a redline
// of 6000, 5500 rpm and up is red, 4500 to just under 5500 the warning colour, and anything lower
// the dash colour.
uint32_t COverlay::rpmDigitColour(float rpm, float redline, uint32_t dashColour) {
  if (rpm >= redline - 500.0f) return kRedlineColour;
  if (rpm >= redline - 1500.0f) return kNearRedlineColour;
  return dashColour;
}

// The sheet's order differs from the gear order: 2 and 3 map to 16 and 18, 4 upwards to 19, 20 and
// so on, and whatever is left, including 0 and 1, to 17.
int COverlay::gearGlyph(int gear) {
  if (gear == 2) return 16;
  if (gear == 3) return 18;
  if (gear >= 4) return gear + 15;
  return 17;
}

// Fills in the parts of the indicator to darken and returns how many, at most three. Mode 0
// darkens the top, left and right, mode 1 just the left, mode 2 just the right, and other modes
// both sides. The centre is x, y and h is half the picture's size, which must not be 0.
int COverlay::dimmedRegions(int mode, float x, float y, float h, SDimmedRegion regions[3]) {
  const float k = 0.5f - 4.0f / (2.0f * h);
  int n = 0;
  if (mode == 0) regions[n++] = {x - h, y - h, x + h, y - 4.0f, 0.0f, 0.0f, 1.0f, 0.346f};
  if (mode != 2) regions[n++] = {x - h, y - 4.0f, x - 4.0f, y + 4.0f, 0.0f, k, k, 1.0f - k};
  if (mode != 1) regions[n++] = {x + 4.0f, y - 4.0f, x + h, y + 4.0f, 1.0f - k, k, 1.0f, 1.0f - k};
  return n;
}

void COverlay::loadTextures() {
  if (needleModel) {
    needleModel->loadTextures();
    CVector low, high;
    needleModel->getBoundingBox(low, high);
    // Scales the model so that its highest point lies kNeedleLength from the pivot, which lets
    // drawNeedle's scale factor set the length in pixels. The test avoids dividing by zero on a
    // flat or empty model.
    if (high.y > 0.0f) needleModel->scale(kNeedleLength / high.y);
  }
  if (redArrow) redArrow->loadTextures();
  if (greenArrow) greenArrow->loadTextures();
  // Split screen uses just the digital read-out, so the tachometer is chosen for a single local
  // player alone. Picture and needle list must come from the same row, or the needle would not fit
  // the printed scale. Without a vehicle the redline counts as 0 and the first row is used.
  if (!gRace.severalLocalPlayers) {
    const CVehicle* v = localPlayerVehicle(0);
    const int metric = gRace.localPlayerCount > 0 && gRace.profileCount > 0 ? gRace.getMyConversionUnits(0) : 0;
    const STachometer& t = tachometerFor(v ? v->eng.redline : 0.0f);
    copyText(tachometerName, sizeof tachometerName, metric ? t.metricPicture : t.picture);
    std::copy(std::begin(t.needle), std::end(t.needle), needle);
    copyText(gTachometerTexture.name, sizeof gTachometerTexture.name, tachometerName);
    CMini3D::selectTexture(gTachometerTexture, 0);
  }
  CMini3D::selectTexture(gDriveIndicatorTexture, 0);
  CMini3D::selectTexture(gGlyphTexture, 0);
  CMini3D::selectWhiteTexture(0);
}

// Corners run from the top left round to the bottom left, and the two triangles share the diagonal
// from 0 to 2. The caller selects the texture and blending beforehand. Each call overwrites the
// shared block; a local one stands in when there is none.
void COverlay::drawQuad(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2,
                        uint32_t colour) {
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  SD3DTLVertex* q = static_cast<SD3DTLVertex*>(mMoreVertices);
  SD3DTLVertex local[4];
  if (!q) q = local;
  q[0] = screenVertex(x1, y1, colour, u1, v1);
  q[1] = screenVertex(x2, y1, colour, u2, v1);
  q[2] = screenVertex(x2, y2, colour, u2, v2);
  q[3] = screenVertex(x1, y2, colour, u1, v2);
  CMini3D::polyListD3DTL(q, 4, kQuad, 2);
}

void COverlay::drawDash(const SOverlayView& view) {
  if (!view.record || !view.record->vehicle) return;
  const CVehicle& v = *view.record->vehicle;
  const uint32_t colour = gWeather.timeOfDay == kTimeNight ? kNightColour : kDayColour;
  const int player = v.localPlayer == 1 ? 1 : 0;
  gMetric = gRace.getMyConversionUnits(player);
  // Reversing gives a negative speed here; the needle and the digits both clamp it to 0.
  const float speed = displaySpeed(v.simData ? v.simData->bvel.z : 0.0f, gMetric);
  const float rpm = v.eng.rpm;
  const bool several = gRace.severalLocalPlayers != 0;
  if (several || gRace.getMyDash(player) == 2) {
    const float x = 75.0f;
    const float y = several ? (player == 0 ? 228.0f : 453.0f) : 450.0f;
    CMini3D::setZBufferMode(0);
    CMini3D::enableAlphaBlending();
    drawGearGlyph(x + 60.0f, y - 30.0f, 20.0f, v.xm.gear, colour);
    drawSpeedDigits(x, y - 30.0f, 20.0f, std::trunc(speed), colour);
    drawRpmDigits(x - 30.0f, y - 28.0f, 20.0f, std::trunc(rpm), rpmDigitColour(rpm, v.eng.redline, colour));
    drawDriveIndicator(v.driveMode, x - 54.0f, y + 5.0f, 18.0f, colour);
  } else {
    CMini3D::setZBufferMode(0);
    CMini3D::enableAlphaBlending();
    // The gear lies within the area of the cluster picture, so it is drawn first and the picture
    // is blended over it.
    drawGearGlyph(177.0f, 380.0f, 20.0f, v.xm.gear, colour);
    CMini3D::disableAlphaBlending();
    drawCluster(140.0f, 395.0f, 80.0f, speed, rpm, colour);
    drawDriveIndicator(v.driveMode, 84.0f, 453.0f, 18.0f, colour);
  }
  // drawDriveIndicator leaves blending on, so it is switched off here. These are fixed closing
  // states, not the ones found on entry.
  CMini3D::disableAlphaBlending();
  CMini3D::setZBufferMode(0xC0);
  CMini3D::selectWhiteTexture(0);
}

void COverlay::drawCluster(float a, float b, float c, float speed, float rpm, uint32_t colour) {
  const float v = std::clamp(std::isnan(speed) ? 0.0f : speed, 0.0f, kTopSpeedShown);
  CMini3D::selectTexture(gTachometerTexture, 0);
  CMini3D::enableAlphaBlending();
  // With c = 80 the picture is 214.4 by 160 pixels. The half pixel lines texels up with pixels in
  // Direct3D's screen coordinates.
  drawQuad(a - 1.68f * c - 0.5f, b - c - 0.5f, a + c - 0.5f, b + c - 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, colour);
  CMini3D::disableAlphaBlending();
  // Angle 0 points straight down and falling angles turn clockwise on screen. The speed needle
  // rests at the lower left and points up at 0.8 half turns; the engine-speed needle starts close
  // to straight up and swings right and down.
  drawNeedle(a - 56.0f, b, 1.2f, (-0.2f - speedNeedle(v, gMetric)) * kPi);
  drawNeedle(a + 25.0f, b, 0.83f, (-1.02f - rpmNeedle(needle, rpm)) * kPi);
}

void COverlay::drawNeedle(float px, float py, float s, float t) {
  if (!needleModel || needleModel->partCount < 1 || !mVertices) return;
  CSimpleModel* part = needleModel->parts[0];
  const int count = part->vertexCount;
  // The vertex limit bounds what is written into mVertices, and the indices are checked before the
  // faces reach the renderer.
  if (count <= 0 || count > kMaxNeedleVertices || part->faceCount <= 0 || !part->checkIndices()) return;
  const float sinT = std::sin(t), cosT = std::cos(t);
  SD3DTLVertex* out = static_cast<SD3DTLVertex*>(mVertices);
  const SVertex* in = part->getVertexList(0);
  for (int i = 0; i < count; ++i) {
    const float x = in[i].x, y = in[i].y;
    // Rotates by t, scales by s and moves the pivot to px, py; the model's z is dropped. A tip at
    // (0, 60) with s = 1.2 and t = -kPi / 2 lands 72 pixels left of the pivot.
    out[i] = screenVertex(px + s * (y * sinT - x * cosT), py + s * (x * sinT + y * cosT), kNeedleColour, in[i].u,
                          in[i].v);
  }
  CMini3D::selectTexture(part->getTexture(), 0);
  CMini3D::polyListD3DTL(out, count, part->faces, part->faceCount);
}

// Cuts the fraction off and keeps leading zeros: 87.9 gives 0, 8, 7. NaN and negative speeds show
// as 000.
void COverlay::speedDigits(float speed, int digits[3]) {
  const int v = int(std::clamp(std::isnan(speed) ? 0.0f : speed, 0.0f, kTopSpeedShown));
  digits[0] = v / 100;
  digits[1] = v / 10 % 10;
  digits[2] = v % 10;
}

void COverlay::drawSpeedDigits(float x, float y, float size, float speed, uint32_t colour) {
  int d[3];
  speedDigits(speed, d);
  drawGlyph(gMetric ? kGlyphMetricUnit : kGlyphImperialUnit, x + 46.0f, y - 5.0f, size, colour);
  drawGlyph(kGlyphDigit0 + d[0], x, y, 20.0f, colour);
  drawGlyph(kGlyphDigit0 + d[1], x + 14.0f, y, 20.0f, colour);
  drawGlyph(kGlyphDigit0 + d[2], x + 26.0f, y, 20.0f, colour);
}

void COverlay::rpmDigits(float rpm, int digits[4]) {
  const int n = int(std::clamp(std::isnan(rpm) ? 0.0f : rpm, 0.0f, 10000.0f));
  digits[0] = n / 1000;
  digits[1] = n / 100 % 10;
  digits[2] = n / 10 % 10;
  digits[3] = n % 10;
}

void COverlay::drawRpmDigits(float x, float y, float size, float rpm, uint32_t colour) {
  int d[4];
  rpmDigits(rpm, d);
  drawGlyph(kGlyphRpmUnit, x + 61.0f, y - 5.0f, size, colour);
  drawGlyph(kGlyphDigit0 + d[0], x, y, 20.0f, colour);
  drawGlyph(kGlyphDigit0 + d[1], x + 14.0f, y, 20.0f, colour);
  drawGlyph(kGlyphDigit0 + d[2], x + 28.0f, y, 20.0f, colour);
  drawGlyph(kGlyphDigit0 + d[3], x + 41.0f, y, 20.0f, colour);
}

void COverlay::drawGearGlyph(float x, float y, float size, int gear, uint32_t colour) {
  drawGlyph(gearGlyph(gear), x, y, size, colour);
}

void COverlay::drawGlyph(int code, float x, float y, float s, uint32_t colour) {
  const bool wide = code == kGlyphMetricUnit || code == kGlyphImperialUnit || code == kGlyphRpmUnit ||
                    code == kGlyphDoubleWide;
  // The sheet is 8 by 8 cells, each 0.125 wide and high. Code 50, the digit 2, is column 2 of row
  // 6, so u = 0.25 and v = 0.75. A wide glyph spans two cells and is drawn half as high as wide to
  // keep its proportions.
  const float u = 0.125f * float(code % 8), v = 0.125f * float(code / 8);
  CMini3D::selectTexture(gGlyphTexture, 0);
  if (wide) drawQuad(x, y, x + s, y + s / 2.0f, u, v, u + 0.25f, v + 0.125f, colour);
  else drawQuad(x, y, x + s, y + s, u, v, u + 0.125f, v + 0.125f, colour);
}

void COverlay::drawDriveIndicator(int mode, float x, float y, float h, uint32_t colour) {
  CMini3D::selectTexture(gDriveIndicatorTexture, 0);
  CMini3D::enableAlphaBlending();
  // The whole picture goes down first in the dash colour, then the regions are drawn again on top
  // in the dim colour with their matching texture parts.
  drawQuad(x - h, y - h, x + h, y + h, 0.0f, 0.0f, 1.0f, 1.0f, colour);
  SDimmedRegion regions[3];
  const int n = dimmedRegions(mode, x, y, h, regions);
  for (int i = 0; i < n; ++i) {
    const SDimmedRegion& r = regions[i];
    drawQuad(r.x1, r.y1, r.x2, r.y2, r.u1, r.v1, r.u2, r.v2, kDimColour);
  }
}
