#include <algorithm>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "race/overlay.h"
#include "render/screen.h"
#include "sim/vehicle.h"
#include "world/situation.h"

namespace {

constexpr float kGridFade = 0.5f;     // seconds of the grid panel's fade in and out
constexpr int kGridSlots = 8;
constexpr int kGridColumns[4] = {32, 172, 312, 452};  // slots 1-2, 3-4, 5-6, 7-8
constexpr int kPanelMargin = 32;

}  // namespace

void COverlay::drawStartingGrid() {
  if (gScreenWidth < 640) return;
  layoutX = (gScreenWidth - 640) / 2;
  const float opacity = fadeAlpha(gridClock, gridClockTotal, kGridFade);
  const int line = lineHeight;
  // A black band four and a half lines high at the bottom.
  const int band = 4 * line + line / 2;
  drawBottomBand(band, uint32_t(opacity * 255.0f) << 24);
  const int top = gScreenHeight - band;
  setYellow();
  print(translateMessage("Starting Grid"), layoutX + kPanelMargin, top + line / 4, opacity);
  const int count = gSituation.vehicleCount;
  if (count <= 0) return;
  for (int slot = 1; slot <= kGridSlots; ++slot) {
    // A slot past the last vehicle shows the last vehicle's driver.
    const CVehicle& v = gSituation.vehicles[std::min(slot, count) - 1];
    const int x = layoutX + kGridColumns[(slot - 1) / 2];
    const int y = top + line / 4 + (slot % 2 == 1 ? 1 : 2) * line + line / 4;
    char number[8];
    formatText(number, sizeof number, "%d", slot);
    setYellow();
    print(number, x, y, opacity);
    setWhite();
    print(v.driverName, x + 2 * charWidth, y, opacity);
  }
}

void COverlay::drawIndividualBestsHeader() {
  setRed();
  print(translateMessage("Individual Bests"), 32, 32, 1.0f);
  setYellow();
  const int y = 32 + lineHeight;
  print(translateMessage("Statistic"), 32, y, 1.0f);
  print(translateMessage("Driver"), 202, y, 1.0f);
  print(translateMessage("Value"), 372, y, 1.0f);
}
