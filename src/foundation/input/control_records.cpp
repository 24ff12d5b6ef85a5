/*
 * Turns the bound joystick axes, hat and buttons into control records, one per player, and tracks
 * how long the controllers have been idle. In a frame, updateControllers polls, has
 * updateControlState convert the shared gBindings into record 0 through getAxisValue, and then
 * advances the idle timers. A record is not updated until it is marked ready, which
 * fillControlRecordHeader does for record 0. The report functions at the end write records and
 * bindings as text.
 */
#include "foundation/input/control_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/input/controller_manager.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"

SControlRecord gControlRecords[kControlRecordCount];

namespace {

using Joystick::gBindings;

float gElapsedTotal[2] = {};  // two totals of elapsed seconds

bool validPlayer(int player) { return player >= 0 && player < kControlRecordCount; }

}  // namespace

// Scales an axis to its calibrated range. Mode 0 gives -1 to 1, mode 1 the part above the center
// as 0 to 1, mode 2 the part below it as 0 to 1. With a range of 0 to 1000 and center 500, a
// reading of 250 gives -0.5, 0 and 0.5. An unbound role or a bad slot gives 0.
float getAxisValue(int roleSlot, int mode) {
  float lowest = mode == 0 ? -1.0f : 0.0f;
  if (roleSlot < 0 || roleSlot >= Joystick::kAxisRoleCount) return 0.0f;
  Joystick::SAxis* axis = gBindings.axisRole[roleSlot];
  if (!axis) return 0.0f;

  // Every read extends the calibration to the values seen.
  int64_t d = gBindings.axisValue[roleSlot];
  if (d < axis->min) axis->setMin(static_cast<int>(d));
  if (d > axis->max) axis->setMax(static_cast<int>(d));
  int64_t center = axis->center;
  int64_t lower = center - axis->min;
  int64_t upper = int64_t(axis->max) - center;
  bool reversed = false;
  // With the center at the minimum there is no lower half, so modes 1 and 2 both read the full
  // range upward.
  if (center != axis->min) {
    if (mode == 1) lower = 0;
    if (mode == 2) {
      upper = 0;
      reversed = true;
    }
  } else if (mode == 0) {
    // A one-sided axis used signed reads -1..1 around its middle.
    lower = upper = (int64_t(axis->max) - center) / 2;
    // For a range of 0 to 1000 the half is 500: a reading of 750 becomes 250 and gives 0.5, a
    // reading of 0 becomes -500 and gives -1.
    d -= lower;
  }
  double up = d > center && upper > 0 ? double(d - center) / double(upper) : 0.0;
  double down = d < center && lower > 0 ? double(center - d) / double(lower) : 0.0;
  double value = reversed ? down - up : up - down;
  // The clamp also catches odd ranges: 1001 halves to 500, and the top reading would give 501/500.
  return static_cast<float>(std::clamp(value, double(lowest), 1.0));
}

// The type survives the wipe, but ready does not, so updateControlState skips the record until it
// is marked ready again.
void clearControlRecord(int player) {
  if (!validPlayer(player)) return;
  int32_t type = gControlRecords[player].type;
  std::memset(&gControlRecords[player], 0, sizeof(SControlRecord));
  gControlRecords[player].type = type;
}

void fillControlRecordHeader(int type) {
  clearControlRecord(0);
  SControlRecord& r = gControlRecords[0];
  r.type = type;
  r.ready = 1;
  r.xPresent = r.yPresent = gBindings.axisPresent[0] != 0 ? 1 : 0;
  r.throttlePresent = gBindings.axisPresent[1];
  r.rudderPresent = gBindings.axisPresent[2];
  r.buttonCount = gControllerManager.boundButtonCount();
  r.hatCount = gControllerManager.hasHat() ? 1 : 0;
}

void updateControlState(int player) {
  if (!validPlayer(player)) return;
  SControlRecord& r = gControlRecords[player];
  if (!r.ready || r.type == kControllerNone || r.type == kControllerKeyboard) return;

  // The last state must be saved before the new one overwrites it, as the change tests below
  // compare the two.
  r.previousPadX = r.currentPadX;
  r.previousPadY = r.currentPadY;
  std::memcpy(r.previousButton, r.currentButton, sizeof r.previousButton);

  r.steer = getAxisValue(0, 0);
  r.rudder = getAxisValue(3, 0);
  r.accelerate = getAxisValue(1, 1);
  r.brake = gBindings.separateBrake ? getAxisValue(2, 2) : getAxisValue(1, 2);

  r.currentPadX = r.currentPadY = 0;
  switch (gBindings.hatCode) {
    case Joystick::kHatUp: r.currentPadY = -1; break;
    case Joystick::kHatDown: r.currentPadY = 1; break;
    case Joystick::kHatLeft: r.currentPadX = -1; break;
    case Joystick::kHatRight: r.currentPadX = 1; break;
    default: break;
  }
  // padX and padY, like buttonValue below, are written only on a change. If other code clears one,
  // it stays cleared while the control is held.
  if (r.currentPadX != r.previousPadX) r.padX = r.currentPadX;
  if (r.currentPadY != r.previousPadY) r.padY = r.currentPadY;

  bool pressed = false;
  for (int i = 0; i < 32; ++i) {
    r.currentButton[i] = (gBindings.buttonMask >> i) & 1u;
    if (r.currentButton[i] != r.previousButton[i]) r.buttonValue[i] = r.currentButton[i];
    pressed = pressed || r.currentButton[i];
  }

  const float axes[6] = {r.steer, r.accelerate, r.brake, r.rudder, r.reservedAxis[0], r.reservedAxis[1]};
  bool moved = false;
  // An axis has to read more than 0.1 either way to count as use, so small jitter leaves the idle
  // timer running.
  for (float a : axes) moved = moved || std::fabs(a) > 0.1f;
  if (r.currentPadX || r.currentPadY || pressed || moved) r.idleTime = 0.0f;
}

void updateControllers() {
  pollControllers();
  updateControlState(0);
  // Comes after the update, so a controller in use shows one frame of idle time, not 0.
  advanceIdleTimers(frameSeconds());
}

void readControls(int player) {
  pollControllers();
  updateControlState(player);
}

void readControlsForMenu(int player) { updateControlState(player); }

void resetControlStates(int player) {
  for (int slot = 0; slot < Joystick::kAxisRoleCount; ++slot) {
    Joystick::SAxis* axis = gBindings.axisRole[slot];
    if (!axis) continue;
    // Minimum above maximum marks an empty range; the next getAxisValue on this role then pulls
    // both bounds to the value it sees.
    axis->setMin(2147483647);
    axis->setMax(-2147483647);
    axis->setCenter(0);
  }
  readControls(player);
}

void advanceIdleTimers(float seconds) {
  gElapsedTotal[0] += seconds;
  gElapsedTotal[1] += seconds;
  for (SControlRecord& r : gControlRecords) {
    if (r.type == kControllerNone) continue;
    // A keyboard record shows the time since resetIdleTimers, because updateControlState skips
    // keyboards and so cannot restart their timer.
    if (r.type == kControllerKeyboard) r.idleTime = gElapsedTotal[0];
    else r.idleTime += seconds;
  }
}

void resetIdleTimers() {
  gElapsedTotal[0] = gElapsedTotal[1] = 0.0f;
  for (SControlRecord& r : gControlRecords) r.idleTime = 0.0f;
}

float getMinIdleTime() {
  // Starting from the totals means that without any controller the result is the time since the
  // last reset.
  float least = std::min(gElapsedTotal[0], gElapsedTotal[1]);
  for (const SControlRecord& r : gControlRecords)
    if (r.type != kControllerNone) least = std::min(least, r.idleTime);
  return least;
}

void controllerNoop(int) {}

bool writeControlRecordReport(COutStream* file) {
  auto yesNo = [](int v) { return v ? "yes" : "no"; };
  bool ok = streamPrintf(file, "%s\nCompatibility Settings\n\ngController Information\n",
                         std::string(56, '=').c_str()) >= 0;
  for (const SControlRecord& r : gControlRecords) {
    // ok is tested after the call, so the rest of the report is still attempted when one line
    // fails.
    ok = streamPrintf(file, "  Type:  %d           Ready:      %s   Idle Timer:  %f\n", r.type, yesNo(r.ready),
                      static_cast<double>(r.idleTime)) >= 0 && ok;
    ok = streamPrintf(file, "  Button Count:  %d   Hat count:  %d\n", r.buttonCount, r.hatCount) >= 0 && ok;
    ok = streamPrintf(file, "  Axes Present:  X=%s  Y=%s  Throttle=%s  Rudder=%s\n", yesNo(r.xPresent),
                      yesNo(r.yPresent), yesNo(r.throttlePresent), yesNo(r.rudderPresent)) >= 0 && ok;
    ok = streamPrintf(file, "  Axes Values:   X=%f  Y=%f  Throttle=%f  Rudder=%f\n", static_cast<double>(r.steer),
                      static_cast<double>(r.accelerate), static_cast<double>(r.brake),
                      static_cast<double>(r.rudder)) >= 0 && ok;
    ok = streamPrintf(file, "  Button Values:\n") >= 0 && ok;
    ok = streamPrintf(file, "  DPad Value:     X=%d  Y=%d\n", r.padX, r.padY) >= 0 && ok;
    ok = streamPrintf(file, "  CurDPad Value:  X=%d  Y=%d\n", r.currentPadX, r.currentPadY) >= 0 && ok;
    ok = streamPrintf(file, "  PrevDPad Value: X=%d  Y=%d\n", r.previousPadX, r.previousPadY) >= 0 && ok;
    const int32_t* tables[] = {r.buttonValue, r.currentButton, r.previousButton};
    const char* titles[] = {nullptr, "  Cur Button values\n", "  Prev Button values\n"};
    for (int t = 0; t < 3; ++t) {
      if (titles[t]) ok = streamPrintf(file, "%s", titles[t]) >= 0 && ok;
      for (int i = 0; i < 16; ++i)
        ok = streamPrintf(file, "    Button #%d=%d      Button #%d=%d\n", i, tables[t][i], i + 16,
                          tables[t][i + 16]) >= 0 && ok;
    }
    ok = streamPrintf(file, "\n") >= 0 && ok;
  }

  char name[256];
  ok = streamPrintf(file, "\nAxis Information\n") >= 0 && ok;
  for (int slot = 0; slot < Joystick::kAxisRoleCount; ++slot) {
    Joystick::SAxis* axis = gBindings.axisRole[slot];
    if (axis) gControllerManager.getElementName(axis, name, sizeof name);
    // The role is shown as a bit: slot 3 prints as 8.
    ok = streamPrintf(file, "  Role:  %d    Axis:  %s\n", 1 << slot, axis ? name : "unknown") >= 0 && ok;
  }
  ok = streamPrintf(file, "\nHat Information\n") >= 0 && ok;
  if (gBindings.hat) gControllerManager.getElementName(gBindings.hat, name, sizeof name);
  ok = streamPrintf(file, "  Hat #%d:  %s\n", 0, gBindings.hat ? name : "unknown") >= 0 && ok;
  ok = streamPrintf(file, "\nButton Information\n") >= 0 && ok;
  for (int i = 0; i < 32; ++i) {
    Joystick::SButton* button = gBindings.button[i];
    if (button) gControllerManager.getElementName(button, name, sizeof name);
    ok = streamPrintf(file, i < 10 ? "  Button #%d:   %s\n" : "  Button #%d:  %s\n", i,
                      button ? name : "unknown") >= 0 && ok;
  }
  return ok;
}

bool writeControlRecordReport(const char* fileName) {
  COutStreamFile file;
  if (!fileName || !file.open(fileName, "wt")) return false;
  bool ok = true;
  for (Joystick::CJoyInterface* i = gControllerManager.interfaces; i; i = i->next) ok = i->writeReport(&file) && ok;
  ok = writeControlRecordReport(static_cast<COutStream*>(&file)) && ok;
  // close stands first so that it runs even after a failed write.
  return file.close() && ok;
}
