/*
 * Turns the shared key table into changes of one view: its mode, its look angles and the vehicle
 * it follows. The steps run in order, so the look keys and the camera key act on the mode the
 * earlier keys have just chosen. Keys that act once are cleared from gKeyDown when taken, while
 * the look keys are only read and keep working as long as they are held.
 */
#include "race/view_keys.h"

#include <algorithm>

#include "foundation/config/settings.h"
#include "foundation/input/control_records.h"
#include "foundation/system/clock.h"
#include "foundation/system/input_state.h"
#include "race/key_bindings.h"
#include "race/race.h"
#include "scene/view.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

constexpr int kKeyLeftCtrl = 29, kKeyLeftShift = 42, kKeyRightShift = 54;

bool replayPlaying() { return gReplayState == 1 || gReplayState == 2; }

int viewPlayer(const SViewState& view) { return &view == &gMainView ? 0 : 1; }

// Clears the key so that one press acts once; a code outside the table counts as not pressed.
bool takeKey(int code) {
  if (code < 0 || code >= kKeyCodeCount || !gKeyDown[code]) return false;
  gKeyDown[code] = 0;
  return true;
}

bool held(int code) { return code >= 0 && code < kKeyCodeCount && gKeyDown[code]; }

}  // namespace

void handleViewKeys(SViewState& view) {
  if (gGamePaused) return;
  const int player = viewPlayer(view);
  const bool replay = replayPlaying();
  const bool shift = gKeyDown[kKeyLeftShift] != 0;

  // Ctrl is tested first, so with it down the key is not taken and stays set in the table.
  if (!gKeyDown[kKeyLeftCtrl] && takeKey(keyNextView)) {
    if (replay) {
      if (shift) prevViewMode(view);
      else nextViewMode(view);
    } else {
      view.mode = shift ? gRace.prevMyView(player) : gRace.nextMyView(player);
      gRace.setMyView(player, view.mode, -1);
      initViewMode(view);
    }
    if (&view == &gMainView) stickyView = view.mode;
  }

  if (gWorldActive && takeKey(keyCockpitView)) {
    setViewMode(view, kViewCockpit);
    if (!replay) {
      if (&view == &gMainView) stickyView = view.mode;
      // The first of the three slots already holding the cockpit view is passed on, or -1 when
      // none does.
      int slot = -1;
      for (int s = 0; s < 3 && slot < 0; ++s)
        if (gRace.getMyView(player, s) == kViewCockpit) slot = s;
      gRace.setMyView(player, view.mode, slot);
    }
  }

  if (view.mode != kViewCockpit) {
    // The look keys are read while held; the hat too.
    const int32_t step = gFrameTime / 4;
    const SControlRecord& pad = gControlRecords[player < kControlRecordCount ? player : 0];
    const bool hatTurns = view.mode != kViewChaseNear && view.mode != kViewChaseFar;
    const bool left = held(keyViewLeft) || (hatTurns && pad.currentPadX < 0);
    const bool right = held(keyViewRight) || (hatTurns && pad.currentPadX > 0);
    if (left) view.heading += step;
    if (right) view.heading -= step;
    // Wraps at 65536: 65530 + 10 becomes 4, and -4 becomes 65532. Pitch is clamped instead.
    if (left || right) view.heading &= 0xFFFF;
    if (held(keyViewForward) || pad.currentPadY < 0) view.pitch = std::min(view.pitch + step, 16383);
    if (held(keyViewBack) || pad.currentPadY > 0) view.pitch = std::max(view.pitch - step, -16383);
  }

  if (view.mode == kViewCockpit && !replay) return;
  if (takeKey(keyCamera) && gSituation.vehicleCount > 0) {
    const int count = gSituation.vehicleCount;
    int index = view.vehicleIndex;
    // Both ways wrap: with 5 vehicles, Shift steps from 4 to 0, and no Shift from 0 to 4.
    if (gKeyDown[kKeyLeftShift] || gKeyDown[kKeyRightShift]) index = index + 1 >= count ? 0 : index + 1;
    else index = index - 1 < 0 ? count - 1 : index - 1;
    view.vehicleIndex = index;
    if (&view == &gMainView) view.vehicle = &gSituation.vehicles[index];
  }
}
