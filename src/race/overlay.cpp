/*
 * Keeps the per-vehicle and per-view state of the in-race display and supplies the text, rectangle
 * and time-format helpers that draw over the scene. reset ties the records to the situation's
 * vehicles; update then refreshes their notices, gaps and best laps and points view 0 at its
 * record. The text calls share one current colour and leave the renderer's opacity changed, so
 * code that borrows them has to put both back. printTime, printTimeFast and printSeconds take
 * their fields from splitTime, so they truncate and clamp alike.
 */
#include "race/overlay.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "race/hot_lap.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/screen.h"
#include "scene/truck_extras.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "ui/overlay_rect.h"
#include "world/situation.h"

COverlay gOverlay;

namespace {

// The longest time the formats take apart (a day is far beyond any race);
// longer times and non-numbers are held to it so that the fields stay ints.
constexpr float kLongestTime = 86400.0f * 100.0f;

struct STimeFields {
  bool negative;
  bool zero;
  int minutes, seconds, milliseconds;
  // The whole time in seconds, minutes included, while seconds is the 0..59 remainder: 65.25 s
  // gives wholeSeconds 65, minutes 1, seconds 5 and milliseconds 250.
  int wholeSeconds;
};

// The numbers hold the magnitude and the sign stands apart. Fractions are cut, not rounded, so
// -0.0004 s has all its numbers 0 yet still counts as negative and non-zero, and a signed format
// writes its minus.
STimeFields splitTime(float t) {
  STimeFields f{};
  if (std::isnan(t)) t = 0.0f;
  f.negative = t < 0.0f;
  f.zero = t == 0.0f;
  float magnitude = std::fabs(t);
  // The clamp comes before the conversions because turning a float beyond int's range into an int
  // is undefined. The limit is 144000 minutes, so the longest signed text, -144000:00.000, takes
  // 14 characters and a NUL and fits kTimeTextSize.
  if (magnitude > kLongestTime) magnitude = kLongestTime;
  f.wholeSeconds = int(std::trunc(magnitude));
  f.minutes = int(std::trunc(magnitude / 60.0f));
  f.seconds = f.wholeSeconds % 60;
  f.milliseconds = int(std::trunc((magnitude - std::trunc(magnitude)) * 1000.0f));
  return f;
}

// The name tags over the trucks are written in the in-race font, in white.
int nameTagWidth(const char* text) { return gOverlay.getTextWidth(text); }
int nameTagLineHeight() { return gOverlay.getLineHeight(); }
// Draws the name's glyphs queued in the in-race font; other fonts keep theirs.
void flushNameTagFont() {
  if (CBitFont* font = gOSFont) font->flush();
}
void drawNameTagText(const char* text, float x, float y, float opacity) {
  // setWhite replaces the shared text colour and drawText the global opacity. Both are saved here
  // and put back afterwards, or later drawing would inherit the tag's white and its fade.
  const int red = gOverlay.red, green = gOverlay.green, blue = gOverlay.blue;
  const float keptOpacity = CMini3D::opacity;
  gOverlay.setWhite();
  gOverlay.drawText(text, int(x), int(y), opacity);
  gOverlay.setColor(red, green, blue);
  CMini3D::setOpacity(keptOpacity);
}

}  // namespace

namespace {

constexpr int kOverlayBlockVertices = 200;
constexpr float kArrowScale = 0.7f;
constexpr float kSplitNoticeSeconds = 9.0f;  // a split slower than this arms the laps-remaining notice

// One of the display's models from the folder "models". An install without
// it goes on without that part of the display (a line on the debug output).
C3DModel* loadOverlayModel(const char* name) {
  C3DModel* model = new (std::nothrow) C3DModel();
  if (!model) FATAL_ERROR_IN(kOverlayErrorFile, "COverlay::init - Out of memory");
  SModelError error;
  if (model->read(name, error)) return model;
  debugPrintf("COverlay::init - %s: %s\n", name, error.text);
  delete model;
  return nullptr;
}

// Elapsed race time of a vehicle at a point of the race (laps completed,
// checkpoint index in the following lap): its lap times, then the splits of
// the following lap while that lap is one of the race's.
float elapsedAt(const CVehicle& v, int laps, int checkpoint) {
  float t = 0.0f;
  const int wholeLaps = std::clamp(laps, 0, kMaxRaceLaps);
  for (int i = 0; i < wholeLaps; ++i) t += v.lapTimes[i];
  // With 2 laps and checkpoint 1 in a 3-lap race this adds checkpointTimes[2][0] to the first two
  // lap times. At 3 laps no following lap exists and the lap times alone are the result.
  if (laps >= 0 && laps < gRace.getLapCount() && laps < kMaxRaceLaps) {
    const int splits = std::clamp(checkpoint, 0, kMaxLapCheckpoints);
    for (int j = 0; j < splits; ++j) t += v.checkpointTimes[laps][j];
  }
  return t;
}

// The sum of a lap's first n split times.
float splitsOf(const CVehicle& v, int lap, int n) {
  if (lap < 0 || lap >= kMaxRaceLaps) return 0.0f;
  float t = 0.0f;
  const int splits = std::clamp(n, 0, kMaxLapCheckpoints);
  for (int j = 0; j < splits; ++j) t += v.checkpointTimes[lap][j];
  return t;
}

}  // namespace

// Each part is created only while its pointer is null, so a repeated call loads just what is
// missing. The arrows are scaled inside that test so that an arrow already loaded is not shrunk
// again.
void COverlay::init() {
  if (!needleModel) needleModel = loadOverlayModel("needle.smf");
  if (!redArrow) {
    redArrow = loadOverlayModel("arrowr.smf");
    if (redArrow) redArrow->scale(kArrowScale);
  }
  if (!greenArrow) {
    greenArrow = loadOverlayModel("arrowg.smf");
    if (greenArrow) greenArrow->scale(kArrowScale);
  }
  if (!mVertices) mVertices = CMini3D::alloc32(kOverlayBlockVertices);
  if (!mMoreVertices) mMoreVertices = CMini3D::alloc32(kOverlayBlockVertices);
}

void COverlay::kill() {
  delete needleModel;
  delete redArrow;
  delete greenArrow;
  needleModel = redArrow = greenArrow = nullptr;
  CMini3D::free32(mVertices);
  CMini3D::free32(mMoreVertices);
  mVertices = mMoreVertices = nullptr;
}

void COverlay::reset() {
  setWhite();
  displayMode = 1;
  const CBitFont* f = font();
  lineHeight = f ? f->maxHeight : 0;
  charWidth = f ? f->maxWidth : 0;
  gridClock = gridClockTotal = 3.0f;
  for (int i = 0; i < kOverlayVehicles; ++i) {
    SOverlayVehicle& r = vehicles[i];
    r = SOverlayVehicle{};
    // These are the durations the timers are reloaded with. The timers themselves start at 0, so
    // no lap or split notice is pending at the start.
    r.lapNoticeTime = r.splitNoticeTime = kNoticeTime;
    // Slot i stands for vehicle i of the situation; slots past the vehicle count hold null and are
    // skipped by update.
    r.vehicle = i < gSituation.vehicleCount ? &gSituation.vehicles[i] : nullptr;
  }
  for (SOverlayView& view : views) {
    view = SOverlayView{};
    view.noticeTimer = view.noticeTime = kNoticeTime;
    view.showPanel = 1;
  }
  gNameTagText = SNameTagText{nameTagWidth, nameTagLineHeight, drawNameTagText, flushNameTagFont};
}

void COverlay::setShowPanel(int view, int flag) {
  if (view >= 0 && view < kOverlayViews) views[view].showPanel = flag;
}

CVehicle* COverlay::viewVehicle(int view) {
  if (CVehicle* vehicle = localPlayerVehicle(view)) return vehicle;
  return view == 0 && gSituation.vehicleCount > 0 ? &gSituation.vehicles[0] : nullptr;
}

SOverlayVehicle* COverlay::recordOf(const CVehicle* vehicle) {
  // Unused records hold a null vehicle, so without this test a search for null would match the
  // first of them.
  if (!vehicle) return nullptr;
  for (SOverlayVehicle& r : vehicles)
    if (r.vehicle == vehicle) return &r;
  return nullptr;
}

float COverlay::gapFor(const SOverlayVehicle& record) const {
  const CVehicle* v = record.vehicle;
  if (!v) return 0.0f;
  if (gHotLap.ghostActive || gRace.driverCount <= 1) {
    // Against the best lap of the first vehicle (the player's in hot laps
    // and one-driver races), checkpoint by checkpoint.
    const int n = v->nextcheckpoint;
    // Positive means ahead of the best lap: best splits of 20.0 and 21.0 against 19.5 and 21.0 now
    // give 41.0 - 40.5 = +0.5. At checkpoint 0 both sums are empty and the gap is 0.
    return splitsOf(*v, vehicles[0].bestLapIndex, n) - splitsOf(*v, v->laps, n);
  }
  const int searched = std::min(gRace.driverCount, gSituation.vehicleCount);
  auto inPlace = [searched](int place) -> const CVehicle* {
    for (int i = 0; i < searched; ++i)
      if (gSituation.vehicles[i].place == place) return &gSituation.vehicles[i];
    return nullptr;
  };
  if (v->place == 1) {
    // The leader is compared at the point the second vehicle has reached, which both have times
    // for. If the second needed 62.0 s to get there and the leader 60.5 s, the gap is +1.5.
    const CVehicle* second = inPlace(2);
    if (!second) return 0.0f;
    return elapsedAt(*second, second->laps, second->nextcheckpoint) -
           elapsedAt(*v, second->laps, second->nextcheckpoint);
  }
  // A trailing vehicle is compared at its own progress, so the same times seen from second place
  // give 60.5 - 62.0 = -1.5. When no vehicle holds the place ahead the gap is 0.
  const CVehicle* ahead = inPlace(v->place - 1);
  if (!ahead) return 0.0f;
  return elapsedAt(*ahead, v->laps, v->nextcheckpoint) - elapsedAt(*v, v->laps, v->nextcheckpoint);
}

void COverlay::update(float dt) {
  if (gReplayState != 0) return;
  const CVehicle* followed = gMainView.vehicle;
  for (SOverlayVehicle& r : vehicles) {
    if (!r.vehicle) continue;
    if (gRaceRunning) {
      r.lapNoticeTimer -= dt;
      r.splitNoticeTimer -= dt;
    }
    if (followed) {
      const int laps = followed->laps, checkpoint = followed->nextcheckpoint;
      if (laps > 0 && laps != r.lastLap) {
        r.lapNoticeTimer = r.lapNoticeTime;
        r.lastLap = laps;
      }
      // A split notice replaces a running lap notice. Index 0 is left out, so a return to it does
      // not cut the lap notice short. The old gap must be saved here, before gapFor overwrites it
      // below.
      if (checkpoint != 0 && checkpoint != r.lastCheckpoint) {
        r.lapNoticeTimer = 0.0f;
        r.previousGap = r.gap;
        r.splitNoticeTimer = r.splitNoticeTime;
        r.lastCheckpoint = checkpoint;
      }
    }
    r.gap = gapFor(r);
    const CVehicle& v = *r.vehicle;
    // A best time of 0 means none yet. The lap just completed is taken as the best, so with 3 laps
    // done the index is 2; the strict comparison keeps the earlier lap on a tie.
    if (v.laps >= 1 && (r.bestLapTime == 0.0f || v.fastestLap < r.bestLapTime)) {
      r.bestLapIndex = v.laps - 1;
      r.bestLapTime = v.fastestLap;
    }
  }
  SOverlayView& view = views[0];
  view.record = recordOf(viewVehicle(0));

  // The laps-remaining notice: armed by a slow split, never drawn.
  view.noticeTimer -= dt;
  if (const SOverlayVehicle* r = view.record) {
    if (r->lapNoticeTimer > 0.0f) view.noticeArming = -1;
    const CVehicle& v = *r->vehicle;
    const int lap = v.laps - 1, checkpoint = v.nextcheckpoint;
    if (v.laps >= 1 && lap < kMaxRaceLaps && checkpoint >= 0 && checkpoint < kMaxLapCheckpoints &&
        v.checkpointTimes[lap][checkpoint] > kSplitNoticeSeconds && r->lapNoticeTimer != 1.0f &&
        r->splitNoticeTimer != 1.0f && view.noticeArming < 1) {
      // The counter lets the notice fire once per lap notice: -1 while that notice runs, 0 on the
      // first qualifying frame, which switches it on, then 1, which blocks further frames. It
      // starts at 0, so nothing fires before the first lap notice.
      if (++view.noticeArming == 0) {
        view.noticeOn = 1;
        view.noticeTimer = view.noticeTime;
      }
    }
  }
  if (gRaceRunning) gridClock -= dt;
}

void COverlay::drawRect(int x1, int y1, int x2, int y2, uint32_t colour, float depth) {
  // Blended only when the colour lets the frame show through; with blending
  // off beforehand the rectangle leaves it off.
  CMini3D::disableAlphaBlending();
  drawOverlayRect(x1, y1, x2, y2, colour, depth);
}

void COverlay::drawTopBand(int h, uint32_t colour) { drawRect(0, 0, gScreenWidth - 1, h, colour, 0.0f); }

void COverlay::drawBottomBand(int h, uint32_t colour) {
  // On a screen 480 high a band of 60 runs from y 419 to 479, the same extent as the top band's 0
  // to 60.
  drawRect(0, gScreenHeight - h - 1, gScreenWidth - 1, gScreenHeight - 1, colour, 0.0f);
}

float COverlay::fadeAlpha(float t, float p, float f) {
  float a;
  // The fade-out is tested first and wins where the two fades overlap. With p 4 and f 1, t 0.25
  // gives 0.25, t 2 gives 1 and t 3.5 gives 0.5.
  if (t > p - f) a = (p - t) / f;
  else a = t >= f ? 1.0f : t / f;
  if (!(a > 0.0f)) return 0.0f;  // also a fade of no length before its end
  return a > 1.0f ? 1.0f : a;
}

void COverlay::print(const char* text, int x, int y, float opacity) {
  if (!font() || !text) return;
  CMini3D::setOpacity(opacity);
  CBitFont::setTrueColor(red, green, blue);
  font()->drawString(text, x, y, kFontTrueColor, kFontNoShadow);
}

void COverlay::printRight(const char* text, int x, int y, float opacity) {
  if (!font() || !text) return;
  CMini3D::setOpacity(opacity);
  CBitFont::setTrueColor(red, green, blue);
  font()->printRight(x, y, kFontTrueColor, kFontNoShadow, text);
}

void COverlay::printCentered(const char* text, int x, int y, float opacity) {
  if (!font() || !text) return;
  CMini3D::setOpacity(opacity);
  CBitFont::setTrueColor(red, green, blue);
  font()->printCentered(x, y, kFontTrueColor, kFontNoShadow, text);
}

void COverlay::drawText(const char* text, int x, int y, float opacity) {
  // lineHeight is the value reset stored, so the text is centred vertically only after a reset
  // with a font present. A height of 24 at y 100 puts the top at 88.
  printCentered(text, x, y - lineHeight / 2, opacity);
}

int COverlay::getTextWidth(const char* text) const { return font() && text ? font()->getTextWidth(text) : 0; }

CBitFont* COverlay::font() { return gOSFont; }

void COverlay::printTime(float seconds, char* buffer, int signedTime) {
  const STimeFields f = splitTime(seconds);
  const char* sign = signedTime && !f.zero ? (f.negative ? "-" : "+") : "";
  formatText(buffer, kTimeTextSize, "%s%02d:%02d.%03d", sign, f.minutes, f.seconds, f.milliseconds);
}

void COverlay::printTimeFast(float seconds, char* buffer, int signedTime) {
  const STimeFields f = splitTime(seconds);
  char* p = buffer;
  if (signedTime && !f.zero) *p++ = f.negative ? '-' : '+';
  // Each formatDigits call ends its field with a NUL that the next separator overwrites, so the
  // fields must be written left to right. The minutes have two places: 6000 s comes out as
  // !!:00.000.
  formatDigits(p, f.minutes, 2, '0');
  p[2] = ':';
  formatDigits(p + 3, f.seconds, 2, '0');
  p[5] = '.';
  formatDigits(p + 6, f.milliseconds, 3, '0');
}

void COverlay::printSeconds(float seconds, char* buffer, int signedTime) {
  const STimeFields f = splitTime(seconds);
  const char* sign = signedTime && !f.zero ? (f.negative ? "-" : "+") : " ";
  // From a minute up the fraction is dropped: 59.5 s gives 59.500 after the sign, 75.5 s gives 75
  // seconds.
  if (f.wholeSeconds < 60)
    formatText(buffer, kTimeTextSize, "%s%d.%03d", sign, f.wholeSeconds, f.milliseconds);
  else
    formatText(buffer, kTimeTextSize, "%s%d seconds", sign, f.wholeSeconds > 999 ? 999 : f.wholeSeconds);
}

void formatDigits(char* buffer, int v, int width, char fill) {
  if (width < 0) width = 0;
  int digits = 1;
  for (int rest = v / 10; rest > 0; rest /= 10) ++digits;
  // 7 in width 3 with fill 0 gives 007, while 1234 in width 3 gives !!!. Zero counts as one digit,
  // and a width of 0 or less leaves just the NUL.
  if (v < 0 || width < digits) {
    for (int i = 0; i < width; ++i) buffer[i] = '!';
    buffer[width] = 0;
    return;
  }
  for (int i = 0; i < width - digits; ++i) buffer[i] = fill;
  for (int i = width - 1; i >= width - digits; --i, v /= 10) buffer[i] = char('0' + v % 10);
  buffer[width] = 0;
}
