/*
 * Measures and draws performance figures for the vehicle that the main view watches.
 * drawPerfReadouts tests the bits of gPerfReadouts and runs the chosen readouts. The drag timer
 * keeps its state in gDragTimer, advancing it by the frame time and then drawing it, so it stands
 * still while its bit is off. The skidpad and engine readouts keep nothing and work from the
 * vehicle's present state.
 */
#include "race/perf_test.h"

#include <cmath>

#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "race/race_loop.h"
#include "render/screen.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "ui/key_state.h"
#include "world/sim_data.h"

SPerfTestEntryCalls gPerfTestEntryCalls;

int perfTestInit() { return 1; }
void perfTestKill(int) { ++gPerfTestEntryCalls.kill; }
int perfTestIsActive(int) {
  // Counts the call and answers 0, so the test never reports itself as active.
  ++gPerfTestEntryCalls.isActive;
  return 0;
}
void perfTestReset(int) { ++gPerfTestEntryCalls.reset; }

int32_t gPerfReadouts = 0;
SDragTimer gDragTimer;

namespace {

constexpr int kKeyR = 0x13, kKeyLeftCtrl = 0x1D, kKeyLeftShift = 0x2A;
constexpr int kReadoutColour = 255;
constexpr float kStartSetBack = 0.3f;  // the start line lies this far behind the truck's place
// Gravity in feet per second squared, which turns an acceleration in those units into g.
constexpr float kG = 32.174f;

// The skidpads: centre x, z and the radius within which a truck is on the pad.
struct SSkidpad {
  float x, z, reach;
  const char* name;
};
// The centres are 448 apart in z and the reaches add up to 384, so the pads do not overlap. The
// order matters: skidpadFor's results 1 and 2 stand for entries 0 and 1.
constexpr SSkidpad kSkidpads[2] = {{3808.0f, 4352.0f, 160.0f, "200"}, {3808.0f, 4800.0f, 224.0f, "300"}};

// Keeps its sign: rolling backwards gives a negative speed, which the drag timer counts as
// stopped. Without simulation data the speed is 0.
float forwardSpeed(const CVehicle& v) { return v.simData ? v.simData->bvel.z : 0.0f; }
float groundSpeed(const CVehicle& v) {
  if (!v.simData) return 0.0f;
  const CVector& w = v.simData->wvel;
  // The length of the whole velocity vector, so vertical movement counts too.
  return std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
}

// Everything timed starts again from zero.
void clearTiming(SDragTimer& t) {
  // Leaves startZ, the stored place and the started flag alone; callers that want a new start line
  // set startZ themselves.
  t.elapsed = 0.0f;
  t.markSpeed = 0.0f;
  for (int i = 0; i < kDragSplits; ++i) t.splitTimes[i] = t.splitDistances[i] = 0.0f, t.splitCounters[i] = 0;
  for (int i = 0; i < 2; ++i) {
    t.brakeTimes[i] = t.brakeStartZ[i] = t.brakeDistances[i] = 0.0f;
    t.brakeStartSet[i] = false;
  }
  t.stopCounter = 0;
}

void storePlace(SDragTimer& t, const CVehicle& v) {
  t.storedPosition = v.wPos;
  t.storedOrientation = v.wOrient;
}

CVehicle* watchedVehicle() { return gMainView.vehicle; }

// The drag timer's lines are the height of the glyph '0' apart; the skidpad
// panel and the engine line stand on the font's line height.
int digitHeight(CBitFont* font) { return font->getCharHeight('0'); }
int fontLineHeight(CBitFont* font) { return font->getHeight(); }

// "mm:ss.ss" of a time in seconds.
void formatClock(float seconds, char* out, size_t size) {
  // Splits off whole minutes: 75.5 seconds give 1 minute and 15.5 seconds, shown as "01:15.50".
  const int minutes = int(seconds / 60.0f);
  formatText(out, size, "%02d:%05.2f", minutes, double(seconds - 60.0f * float(minutes)));
}

void drawDragTimer(const CVehicle& v) {
  CBitFont* font = gOSFont;
  if (!font) return;
  const SDragTimer& t = gDragTimer;
  const int l = digitHeight(font);
  const auto lineY = [l](int n) { return 2 + n * l; };
  // The right edge of the time column, measured from sample texts; times end here and the speeds
  // and distances begin here.
  const int right = font->getTextWidth("1/4 Mile ") + font->getTextWidth("00:00.00") + 6;
  char text[64], clock[32];
  font->print(6, lineY(0), kReadoutColour, 0, "1/4 Mile");
  formatClock(t.elapsed, clock, sizeof clock);
  font->printRight(right, lineY(0), kReadoutColour, 0, clock);
  // The speed appears while no run is being timed and is the last one recorded during the run.
  if (v.nextcheckpoint == 0 && t.markSpeed != 0.0f) {
    formatText(text, sizeof text, " @ %.2f mph", double(t.markSpeed));
    font->print(right, lineY(0), kReadoutColour, 0, text);
  }
  for (int i = 0; i < kDragSplits; ++i) {
    formatText(text, sizeof text, "0-%d", 30 + 10 * i);
    font->print(6, lineY(1 + i), kReadoutColour, 0, text);
    formatClock(t.splitTimes[i], clock, sizeof clock);
    font->printRight(right, lineY(1 + i), kReadoutColour, 0, clock);
    // Until the speed is reached the distance is still growing, so it is held back.
    if (t.splitCounters[i] != 0) {
      formatText(text, sizeof text, " @ %.2f ft", double(t.splitDistances[i]));
      font->print(right, lineY(1 + i), kReadoutColour, 0, text);
    }
  }
  static const char* const kBrakeLabels[2] = {"60-0", "80-0"};
  for (int i = 0; i < 2; ++i) {
    font->print(6, lineY(9 + i), kReadoutColour, 0, kBrakeLabels[i]);
    formatClock(t.brakeTimes[i], clock, sizeof clock);
    font->printRight(right, lineY(9 + i), kReadoutColour, 0, clock);
    if (t.stopCounter != 0 && t.brakeStartSet[i]) {
      formatText(text, sizeof text, " @ %.2f ft", double(t.brakeDistances[i]));
      font->print(right, lineY(9 + i), kReadoutColour, 0, text);
    }
  }
  // The keys' help at the right edge.
  const int keysX = gScreenWidth - font->getTextWidth("sPos 8888.88,8888.88") - 6;
  const int helpX = gScreenWidth - font->getTextWidth("Store Position") - 4;
  static const char* const kKeys[3] = {"R", "Ctrl+R", "Shift+R"};
  static const char* const kHelp[3] = {"Reset timers", "Reset position", "Store position"};
  for (int i = 0; i < 3; ++i) {
    font->print(keysX, lineY(i), kReadoutColour, 0, kKeys[i]);
    font->print(helpX, lineY(i), kReadoutColour, 0, kHelp[i]);
  }
  font->print(keysX, lineY(4), kReadoutColour, 0, "wPos");
  font->print(keysX, lineY(5), kReadoutColour, 0, "sPos");
  formatText(text, sizeof text, "%07.2f,%07.2f", double(v.wPos.x), double(v.wPos.z));
  font->printRight(gScreenWidth - 6, lineY(4), kReadoutColour, 0, text);
  formatText(text, sizeof text, "%07.2f,%07.2f", double(t.storedPosition.x), double(t.storedPosition.z));
  font->printRight(gScreenWidth - 6, lineY(5), kReadoutColour, 0, text);
}

}  // namespace

// Just clears the flag; the next updateDragTimer does the actual reset and moves the vehicle to
// the new start line.
void requestDragTimerReset() { gDragTimer.started = false; }

void updateDragTimer(CVehicle& v, float dt) {
  SDragTimer& t = gDragTimer;
  if (!t.started) {
    clearTiming(t);
    t.startZ = v.wPos.z - kStartSetBack;
    v.wPos.z = t.startZ;
    // Stored after the move, so that Ctrl+R returns to the start line itself.
    storePlace(t, v);
    t.started = true;
  }
  if (gKey && gKey->wasPressed(kKeyR)) {
    // Ctrl is tested first and wins when both keys are held. Restoring the place leaves the timing
    // as it is.
    if (gKey->isDown(kKeyLeftCtrl)) {
      v.wPos = t.storedPosition;
      v.wOrient = t.storedOrientation;
      // The orientation is set from the restored angles as well, so that the two agree.
      v.orientation.setAngles(v.wOrient);
    } else if (gKey->isDown(kKeyLeftShift)) {
      storePlace(t, v);
    } else {
      clearTiming(t);
      // Plain R makes the present place the start without the set-back and keeps the stored place.
      // Setting the checkpoint to 0 stops the timing until it becomes 1 again.
      t.startZ = v.wPos.z;
      v.laps = 0;
      v.nextcheckpoint = 0;
    }
  }
  const float mph = forwardSpeed(v) * kMphPerFootPerSecond;
  if (v.nextcheckpoint == 1 && gRaceRunning) {
    t.elapsed += dt;
    t.markSpeed = mph;
    for (int i = 0; i < kDragSplits; ++i) {
      // Time and distance are overwritten in each update until the split is reached. The counter
      // rises after the writing, so the update that first reaches the speed is still recorded: for
      // 60 mph, one at 59.8 and the next at 60.2 both write, and later ones do not.
      if (t.splitCounters[i] == 0) {
        t.splitTimes[i] = t.elapsed;
        t.splitDistances[i] = v.wPos.z - t.startZ;
      }
      if (mph >= float(30 + 10 * i)) ++t.splitCounters[i];
    }
  }
  // Follows from 30 + 10 * i: index 3 is 60 and index 5 is 80.
  constexpr int k60 = 3, k80 = 5;  // the splits of 60 and 80 mph
  // Needs 60 mph to have been reached, so standing at the start does not count as a stop. Once
  // above 0, the counter keeps the braking clocks still until the timing is cleared.
  if (t.splitCounters[k60] != 0 && mph <= 0.0f) ++t.stopCounter;
  if (t.stopCounter == 0) {
    const int splits[2] = {k60, k80};
    const float limits[2] = {60.0f, 80.0f};
    for (int i = 0; i < 2; ++i) {
      // A braking clock runs after its speed has been reached and while the truck is below it.
      // Slowing from 85 mph starts the 80-0 clock first and the 60-0 clock later.
      if (t.splitCounters[splits[i]] == 0 || !(mph < limits[i])) continue;
      t.brakeTimes[i] += dt;
      if (!t.brakeStartSet[i]) {
        t.brakeStartZ[i] = v.wPos.z;
        t.brakeStartSet[i] = true;
      }
    }
  } else if (t.stopCounter == 1) {
    for (int i = 0; i < 2; ++i)
      if (t.brakeStartSet[i]) t.brakeDistances[i] = v.wPos.z - t.brakeStartZ[i];
  }
}

void dragTimerReadout() {
  CVehicle* v = watchedVehicle();
  if (!v) return;
  // The frame time is fixed point with 16 fraction bits, so 32768 becomes 0.5.
  updateDragTimer(*v, float(gFrameTime) / 65536.0f);
  drawDragTimer(*v);
}

int skidpadFor(float distanceA, float distanceB) {
  // A distance equal to the reach is already off the pad.
  const bool onA = distanceA < kSkidpads[0].reach, onB = distanceB < kSkidpads[1].reach;
  if (!onA && !onB) return 0;
  return onA ? 1 : 2;
}

int skidpadAt(const CVehicle& v, float* radius) {
  float distance[2];
  // Measured in the ground plane; height is ignored.
  for (int i = 0; i < 2; ++i) distance[i] = std::hypot(v.wPos.x - kSkidpads[i].x, v.wPos.z - kSkidpads[i].z);
  const int pad = skidpadFor(distance[0], distance[1]);
  // Written just when the vehicle is on a pad, so off the pads the caller's value stays. A null
  // radius is allowed.
  if (pad != 0 && radius) *radius = distance[pad - 1];
  return pad;
}

void skidpadReadout() {
  CVehicle* v = watchedVehicle();
  CBitFont* font = gOSFont;
  if (!v || !font) return;
  float radius = 0.0f;
  const int pad = skidpadAt(*v, &radius);
  if (pad == 0) return;
  const float speed = groundSpeed(*v);
  // Speed squared over radius, in g: 60 ft/s at 150 ft gives 24 ft/s², or about 0.75 g. The test
  // avoids a division by zero at the exact centre.
  const float lateral = radius > 0.0f ? speed * speed / radius / kG : 0.0f;
  const int l = fontLineHeight(font);
  const int x0 = (gScreenWidth - font->getTextWidth("Lat Accel ") - font->getTextWidth("000.00 ft")) / 2;
  const int x1 = x0 + font->getTextWidth("Lat Accel ") + font->getTextWidth("000.00 ft");
  const int y0 = gScreenHeight - 8 * l;
  char radiusText[32], lateralText[32];
  formatText(radiusText, sizeof radiusText, "%04.2f", double(radius));
  formatText(lateralText, sizeof lateralText, "%04.2f", double(lateral));
  const char* const labels[3] = {"Skidpad", "Radius", "Lat Accel"};
  const char* const values[3] = {kSkidpads[pad - 1].name, radiusText, lateralText};
  const char* const units[3] = {" ft", " ft", " g"};
  for (int i = 0; i < 3; ++i) {
    font->print(x0, y0 + i * l, kReadoutColour, 0, labels[i]);
    font->printRight(x1, y0 + i * l, kReadoutColour, 0, values[i]);
    font->print(x1, y0 + i * l, kReadoutColour, 0, units[i]);
  }
}

void formatEngineLine(const CVehicle& v, char* out, size_t size) {
  // The speed loses its sign, so reversing reads as positive. The stored gear is offset by 3: 3
  // shows as 0, 4 as 1 and 2 as -1.
  formatText(out, size, "%07.1f rpm   %05.1f mph   %d gear", double(v.eng.rpm),
             double(std::fabs(forwardSpeed(v)) * kMphPerFootPerSecond), v.xm.gear - 3);
}

void engineReadout() {
  CVehicle* v = watchedVehicle();
  CBitFont* font = gOSFont;
  if (!v || !font) return;
  char text[96];
  formatEngineLine(*v, text, sizeof text);
  // Two lines above the bottom edge, clear of the skidpad panel, whose three lines start eight
  // lines up.
  font->printCentered(gScreenWidth / 2, gScreenHeight - 2 * fontLineHeight(font), kReadoutColour, 0, text);
}

void drawPerfReadouts() {
  // The bits are independent, so several readouts can appear in one frame.
  if (gPerfReadouts & kPerfDragTimer) dragTimerReadout();
  if (gPerfReadouts & kPerfSkidpad) skidpadReadout();
  if (gPerfReadouts & kPerfEngine) engineReadout();
}
