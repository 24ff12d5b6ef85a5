// The in-race display of one view: the finder arrow, the timing panel (or
// the standings of the scored race types, or a mission's time left), the
// gauges and the start countdown.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "race/hot_lap.h"
#include "race/mission.h"
#include "race/overlay.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "race/replay.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/screen.h"
#include "scene/mirror.h"
#include "scene/view.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "world/angle_helpers.h"
#include "world/situation.h"

namespace {

constexpr int kMargin = 16;          // the panel's top-left margin
constexpr int kSecondPanelTop = 226;  // the second player's panel in split screen
constexpr int kOnePlayerValueColumn = 146;
constexpr int kSplitLabelOffset = 128;  // split screen: the labels this far left of the values
constexpr int kStandingNameColumn = 60, kStandingScoreColumn = 190;
constexpr int kMissionRace = 6, kKingOfTheHill = 4, kBombTag = 5;
// The share of the remaining angle turned per second: at 0.02 seconds a frame the arrow closes 16
// percent of it.
constexpr float kFinderTurnRate = 8.0f;
constexpr float kQuarterTurn = 1.57f;
// Used twice: as the length of the fade before the start, and as the time past the start during
// which startCountdown still returns true.
constexpr float kCountdownFade = 0.5f;

// drawViewParts calls this before it changes the viewport, the depth mode or the scale, so that
// text already printed is not left to be drawn under the next setting.
void flushOverlayFont() {
  if (gOSFont) gOSFont->flush();
}

// The height of the glyph "0" plus 2: the panel's line step.
int panelLineStep() { return (gOSFont ? gOSFont->getCharHeight('0') : 0) + 2; }

// Appends a copy of the text, so the caller may reuse its buffer at once. The returned reference
// lets the caller mark the entry as a local player's; the mark is cleared here because
// layoutTimingPanel resets only the count, not the entries.
SPanelText& addText(STimingPanel& panel, EPanelText kind, int x, int y, int rightAligned, const char* text) {
  // Takes the caller's writes when the panel is full. It has to outlive the call because a
  // reference to it is returned, and its content is never drawn.
  static SPanelText spare;
  if (panel.count >= int(std::size(panel.texts))) return spare;
  SPanelText& t = panel.texts[panel.count++];
  t.kind = kind;
  t.x = x;
  t.y = y;
  t.rightAligned = rightAligned;
  t.localPlayer = 0;
  copyText(t.text, sizeof t.text, text);
  return t;
}

}  // namespace

// Turns the seconds left into a number and an opacity. With 2.3 left it gives 3 at full opacity,
// with 0.25 left 1 at half opacity, and at 0.2 past the start it still returns true but with
// opacity 0. When it returns false, both outputs are left unset.
bool COverlay::startCountdown(float timeToStart, float& opacity, int& number) {
  if (!(timeToStart + kCountdownFade > 0.0f)) return false;
  opacity = timeToStart >= kCountdownFade ? 1.0f : std::clamp(timeToStart / kCountdownFade, 0.0f, 1.0f);
  // The fraction is cut off before 1 is added, so 2.99 shows 3 while exactly 3.0 shows 4. The
  // number never falls below 1.
  number = (timeToStart > 0.0f ? int(timeToStart) : 0) + 1;
  return true;
}

// Picks what the arrow points at for the race type. A false result means no arrow is drawn, and
// target is then unchanged.
bool COverlay::finderTarget(const CVehicle& vehicle, CVector& target) {
  switch (raceType) {
    case kKingOfTheHill:
      if (checkpointCount <= 0) return false;
      target = gSituation.checkpoints[0].wPos;
      return true;
    case kBombTag: {
      const int holder = gRace.bombHolder;
      if (holder < 0 || holder >= gSituation.vehicleCount) return false;
      const CVehicle& bomb = gSituation.vehicles[holder];
      // The vehicle that holds the bomb would be pointed at itself, so it gets no arrow.
      if (&bomb == &vehicle) return false;
      target = bomb.wPos;
      return true;
    }
    case kMissionRace:
      return false;
    default: {
      const int next = vehicle.nextcheckpoint;
      // An index outside the checkpoint list, or an empty list, gives no target instead of a read
      // past the array.
      if (next < 0 || next >= checkpointCount) return false;
      target = gSituation.checkpoints[next].wPos;
      return true;
    }
  }
}

// Wrapping the difference makes the arrow turn the short way: from 3.0 to -3.0 the raw difference
// is -6.0, but the step follows about +0.28. The result itself is not wrapped, which is why
// finderArrowIsRed wraps it again.
float COverlay::stepFinderHeading(float heading, float relative, float frameSeconds) {
  return heading + wrapAnglePi(relative - heading) * frameSeconds * kFinderTurnRate;
}

// Red means that the arrow points about a quarter turn or more away from straight ahead, to either
// side: 1.5 is green, 1.6 and -1.6 are red.
bool COverlay::finderArrowIsRed(float heading) {
  const float h = wrapAnglePi(heading);
  return h >= kQuarterTurn || h <= -kQuarterTurn;
}

void COverlay::draw(int view) {
  if (gReplayState != 0) return;
  // Set ahead of the view checks, so it follows the screen width even when this view draws
  // nothing. A width of 1024 gives 192, which centres a 640 wide layout.
  layoutX = (gScreenWidth - 640) / 2;
  if (view < 0 || view >= kOverlayViews) return;
  CVehicle* vehicle = viewVehicle(view);
  if (!vehicle) return;
  const SViewState& camera = view == 0 ? gMainView : gSecondView;
  // The overlay belongs to the vehicle the camera is on; while the camera shows another one,
  // nothing is drawn.
  if (camera.vehicle != vehicle) return;
  drawView(view, *vehicle);
}

// The scale is reset even for a finished vehicle, whose overlay then ends here.
void COverlay::drawView(int view, CVehicle& vehicle) {
  CMini3D::resolutionFactor = 1.0f;
  if (vehicle.finished) return;
  drawViewParts(view, vehicle);
}

// Draws the parts in a fixed order: arrow, panel, gauges, countdown. Each part leaves the depth
// mode at 0xC0 and the scale at 1, and the next part relies on that.
void COverlay::drawViewParts(int view, CVehicle& vehicle) {
  // Any value other than 1 counts as player 0, including the negative value of a vehicle that is
  // not driven locally.
  const int player = vehicle.localPlayer == 1 ? 1 : 0;
  // A vehicle with no local player's settings behind it shows nothing.
  if (player >= gRace.localPlayerCount || gRace.profileCount <= 0) return;
  SOverlayView& ov = views[view];
  // Must be set before the panel and the gauges are drawn, as layoutTimingPanel reads the vehicle
  // and the gap through this record.
  ov.record = recordOf(&vehicle);
  if (gMissionManager.active && gMissionManager.getTimeLimit() > 0 && gRaceEndTimer > 0)
    ov.showPanel = 1;
  else
    ov.showPanel = gRace.roaming ? 0 : gRace.getMyOverlay(player);

  if (!gRace.roaming && gRace.getMyFinder(player)) drawFinderArrow(view, vehicle);
  flushOverlayFont();
  // The arrow is drawn before this, in the viewport already set. The panel positions count from
  // the top of the whole screen, with the second player's at 226, so they need the full area.
  if (gRace.severalLocalPlayers) CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
  // Text over the scene: its shadow and its face at one depth, neither hiding the other.
  CMini3D::setZBufferMode(0);
  if (ov.showPanel) drawTimingPanel(view);
  flushOverlayFont();
  CMini3D::setZBufferMode(0xC0);
  if (gRace.getMyDash(player) && ov.record) {
    // The gauges scale with the screen height, so a height of 960 gives 2. The font is flushed
    // before the factor returns to 1.
    CMini3D::resolutionFactor = float(gScreenHeight) / 480.0f;
    drawDash(ov);
    flushOverlayFont();
    CMini3D::resolutionFactor = 1.0f;
  }
  // The same condition as in startCountdown, tested here so that the depth mode is not switched
  // once the countdown is over.
  if (gStartCountdown + kCountdownFade - racetime > 0.0f) {
    CMini3D::setZBufferMode(0);
    drawStartCountdown();
    flushOverlayFont();
    CMini3D::setZBufferMode(0xC0);
  }
}

// Only decides which texts stand where; drawTimingPanel gives them colours and shadows. The count
// is cleared first, so every early return leaves a valid panel, either empty or with the texts
// added so far.
void COverlay::layoutTimingPanel(int view, STimingPanel& panel) {
  panel.count = 0;
  if (view < 0 || view >= kOverlayViews) return;
  const SOverlayView& ov = views[view];
  if (!ov.record || !ov.record->vehicle) return;
  const CVehicle& v = *ov.record->vehicle;
  if (gVcrActive) return;
  if (gMissionManager.active && gMissionManager.getTimeLimit() == 0) return;
  const int player = v.localPlayer == 1 ? 1 : 0;
  if (player >= gRace.localPlayerCount || gRace.profileCount <= 0) return;
  const bool several = gRace.severalLocalPlayers != 0;
  const int x = kMargin;
  int y = kMargin;
  if (several) {
    if (player == 1) y = kSecondPanelTop;
    addText(panel, EPanelText::kName, x, y, 0, v.driverName);
  }
  // The split-screen name is already in the list at this point, so it stays even when the player's
  // overlay is turned off.
  if (!gRace.getMyOverlay(player)) return;
  char text[64];
  const float timeLeft = float(gRaceEndTimer) * kFrameUnit;
  const int step = panelLineStep();

  if (raceType == kMissionRace) {
    const int minutes = int(timeLeft / 60.0f);
    formatText(text, sizeof text, translateFormat("Time left: %02d:%02.0f"), minutes,
               double(timeLeft - 60.0f * float(minutes)));
    addText(panel, EPanelText::kTimeLeft, x, y, 0, text);
    return;
  }
  if (isTimeLimitedRaceType(raceType)) {
    // The standings list all vehicles, so they go into player 0's panel alone and are not repeated
    // for the second player.
    if (player != 0) return;
    // Searches the vehicles anew for each place. If two share a place, the one with the higher
    // index is shown; a place nobody holds keeps its line with just the number.
    for (int place = 1; place <= gSituation.vehicleCount; ++place) {
      const CVehicle* holder = nullptr;
      for (int i = 0; i < gSituation.vehicleCount; ++i)
        if (gSituation.vehicles[i].place == place) holder = &gSituation.vehicles[i];
      const int line = y + (place - 1) * step;
      const bool local = holder && holder->localPlayer >= 0;
      formatText(text, sizeof text, "%d.", place);
      addText(panel, EPanelText::kStanding, x, line, 0, text).localPlayer = local;
      if (!holder) continue;
      addText(panel, EPanelText::kStanding, x + kStandingNameColumn, line, 0, holder->driverName).localPlayer = local;
      // In these race types the score is read from lapTimes[0] and printed as a whole number.
      formatText(text, sizeof text, "%d", int(holder->lapTimes[0]));
      addText(panel, EPanelText::kStanding, x + kStandingScoreColumn, line, 0, text).localPlayer = local;
    }
    const int minutes = int(timeLeft / 60.0f);
    formatText(text, sizeof text, translateFormat("Time left: %02d:%05.2f"), minutes,
               double(timeLeft - 60.0f * float(minutes)));
    addText(panel, EPanelText::kTimeLeft, gScreenWidth - kMargin, y, 1, text);
    return;
  }

  // The lap panel.
  const int valueColumn = several ? gScreenWidth - kMargin : kOnePlayerValueColumn;
  const int labelColumn = several ? valueColumn - kSplitLabelOffset : kMargin;
  // The product is cut to whole pixels: a step of 16 becomes 17 in split screen and 20 for one
  // player.
  const int lineStep = int(float(step) * (several ? 1.1f : 1.25f));
  const bool hotLap = gHotLap.ghostActive != 0;
  const int lapCount = gRace.getLapCount();
  char a[8], b[8];

  // laps counts completed laps, so the current one is one more, but never above the total. In a
  // race of 3, laps 0 shows 1, and both 2 and 3 show 3.
  const int lap = std::min(v.laps + 1, lapCount);
  formatDigits(a, std::max(lap, 0), 2, '0');
  formatDigits(b, lapCount, 2, '0');
  formatText(text, sizeof text, "%s/%s", a, b);
  addText(panel, EPanelText::kLabel, labelColumn, y, 0, translateMessage("Lap"));
  addText(panel, EPanelText::kValue, valueColumn, y, 1, text);
  y += lineStep;

  // y moves on only inside this block, so the later lines close up when the place is left out.
  if (!hotLap && gRace.driverCount > 1) {
    formatDigits(a, std::max(v.place, 0), 2, '0');
    formatDigits(b, gSituation.vehicleCount, 2, '0');
    formatText(text, sizeof text, "%s/%s", a, b);
    addText(panel, EPanelText::kLabel, labelColumn, y, 0, translateMessage("Place"));
    addText(panel, EPanelText::kValue, valueColumn, y, 1, text);
    y += lineStep;
  }
  if (!several) {
    printTimeFast(v.fastestLap, text, 0);
    addText(panel, EPanelText::kLabel, labelColumn, y, 0, translateMessage("Fast"));
    addText(panel, EPanelText::kValue, valueColumn, y, 1, text);
    y += lineStep;
  }
  // The sign of the gap chooses the label, and a gap of exactly 0 counts as a lead.
  const float gap = ov.record->gap;
  printTimeFast(gap, text, 0);
  addText(panel, EPanelText::kLabel, labelColumn, y, 0, translateMessage(gap >= 0.0f ? "Lead" : "Trail"));
  addText(panel, EPanelText::kValue, valueColumn, y, 1, text);
}

void COverlay::drawTimingPanel(int view) {
  STimingPanel panel;
  layoutTimingPanel(view, panel);
  // The panel changes the shared text colour for each entry, so the colour found here is put back
  // at the end. Names are drawn in this same colour.
  const int keptRed = red, keptGreen = green, keptBlue = blue;
  for (int i = 0; i < panel.count; ++i) {
    const SPanelText& t = panel.texts[i];
    auto put = [&](int x, int y) {
      if (t.rightAligned) printRight(t.text, x, y, 1.0f);
      else print(t.text, x, y, 1.0f);
    };
    switch (t.kind) {
      case EPanelText::kName:
        setColor(keptRed, keptGreen, keptBlue);
        put(t.x, t.y);
        break;
      case EPanelText::kStanding:
        if (t.localPlayer) setYellow();
        else setWhite();
        put(t.x, t.y);
        break;
      case EPanelText::kTimeLeft:
        // Only the left-aligned time of a mission gets a shadow; the right-aligned one beside the
        // standings is drawn plain.
        if (!t.rightAligned) {
          setBlack();
          put(t.x + 2, t.y + 2);
        }
        setYellow();
        put(t.x, t.y);
        break;
      case EPanelText::kLabel:
      case EPanelText::kValue:
        // The black copy, 2 pixels right and down, must come first so that the coloured face
        // covers it.
        setBlack();
        put(t.x + 2, t.y + 2);
        if (t.kind == EPanelText::kLabel) setYellow();
        else setWhite();
        put(t.x, t.y);
        break;
    }
  }
  setColor(keptRed, keptGreen, keptBlue);
}

void COverlay::drawStartCountdown() {
  float opacity = 0.0f;
  int number = 0;
  if (!startCountdown(gStartCountdown - racetime, opacity, number)) return;
  // The opacity goes into the top byte over black: 0.5 gives 127, so the colour is 0x7F000000.
  drawBottomBand(2 * lineHeight, uint32_t(opacity * 255.0f) << 24);
  char text[64];
  formatText(text, sizeof text, translateFormat("RACE STARTS IN %d"), number);
  const int keptRed = red, keptGreen = green, keptBlue = blue;
  setWhite();
  drawText(text, gScreenWidth / 2, gScreenHeight - 1 - lineHeight, opacity);
  setColor(keptRed, keptGreen, keptBlue);
  CMini3D::setOpacity(1.0f);
}

// Places the arrow model in front of a camera moved to the origin, turned by the smoothed heading,
// and then puts the view's camera back.
void COverlay::drawFinderArrow(int view, const CVehicle& vehicle) {
  CVector target;
  if (!finderTarget(vehicle, target)) return;
  const CVector to = target - vehicle.wPos;
  // The direction on the ground minus the vehicle's own yaw, so 0 means straight ahead. A target
  // along +x gives about 1.57, and a vehicle already turned by 1.57 gets 0.
  const float relative = std::atan2(to.x, to.z) - vehicle.wOrient.y;
  const int player = std::clamp(int(vehicle.localPlayer), 0, 1);
  // Kept per player between frames, because each step starts from the heading of the last one.
  float& h = finderHeading[player];
  h = stepFinderHeading(h, relative, frameSeconds());

  const bool mirror = gMirror && gMirror->isEnabled(player);
  CVector at(0.0f, 1.3f, 2.5f);
  if (gRace.severalLocalPlayers) {
    if (view == 1) at = mirror ? CVector(1.5f, -0.95f, 2.5f) : CVector(0.0f, 1.3f, 2.5f);
    else at = mirror ? CVector(1.5f, -1.4f, 2.5f) : CVector(0.0f, 0.86f, 2.5f);
    // Applied to both split-screen cases, with and without the mirror: 1.3 becomes 0.65 and -1.4
    // becomes -0.7.
    at.y *= 0.5f;
  } else if (mirror) {
    at = CVector(1.5f, -1.2f, 2.5f);
  }
  C3DModel* model = finderArrowIsRed(h) ? redArrow : greenArrow;
  // Returning here is harmless to later drawing, since the camera is still unchanged. The heading
  // has already been stepped and keeps following the target.
  if (!model) return;

  const CVector keptPosition = CMini3D::getCameraPosition(), keptAngles = CMini3D::getCameraAngles();
  const float keptZoom = (view == 0 ? gMainView : gSecondView).zoom;
  // With the camera at the origin and unturned, the position in at is relative to the viewer, so
  // the arrow keeps its place on the screen wherever the vehicle drives.
  CMini3D::setCameraPosition(CVector());
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraMatrix(CVector());
  CMini3D::setPosition(at);
  CMini3D::pushRotation(CVector(0.0f, h, 0.0f), CVector());
  CMini3D::setZBufferMode(0x80);
  CMini3D::enableLighting(0);
  model->render(0.0f);
  CMini3D::enableLighting(1);
  CMini3D::setZBufferMode(0xC0);
  // Pairs with pushRotation above; an early return between the two would leave the arrow's
  // rotation in force.
  CMini3D::popMatrix();
  CMini3D::setCameraPosition(keptPosition);
  CMini3D::setZoom(keptZoom);
  CMini3D::setCameraMatrix(keptAngles);
  CMini3D::setPosition(CVector());
}
