// The race statistics screen: the results table, the individual bests, the
// three buttons with their keys, and the players' status icons.
#include "multiplayer/multiplayer_statistics.h"

#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_lobby.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "race/overlay.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "ui/desktop.h"
#include "ui/overlay_rect.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

// Turns the data of the finished race into two pages of text and steers between them and the game
// room. Each draw runs layoutButtons first and then rebuilds its rows from gRace and the vehicles,
// so no row is kept from one frame to the next. The member page picks the table and focusButton
// the lit button; clicks and button messages meet in activateButton, which changes the page or
// leaves the screen. setup must come before the first draw, because it adds the buttons and the
// status line to the container.
const char* trStats(const char* t) { return translateMessage(t); }

constexpr uint32_t kStatsBand = 0xB23C5587u;
constexpr int kStatsBackIcon = 75;     // "Back to Lobby"
constexpr int kStatsResultsIcon = 38;  // "Race Results"
constexpr int kStatsBestsIcon = 39;    // "Individual Bests"

// Clamps the race's count to 0..kMaxDrivers, so that loops over gRace.drivers and arrays of
// kMaxDrivers entries stay in range whatever the race object holds.
int statsDriverCount() {
  int n = gRace.driverCount;
  if (n > kMaxDrivers) n = kMaxDrivers;
  return n < 0 ? 0 : n;
}

// The vehicle of a driver's index; a driver without one has not finished
// and has done no lap.
const CVehicle* statsVehicle(int driver) {
  return driver >= 0 && driver < kMaxVehicles ? &CSituation::vehicles[driver] : nullptr;
}

// An infinite or NaN time reads "DNF". A finite one is printed into a buffer of kTimeTextSize
// first and then copied, so out may have a size of its own.
void statsTime(float seconds, char* out, size_t size) {
  if (!std::isfinite(seconds)) {
    copyText(out, size, trStats("DNF"));
    return;
  }
  char text[kTimeTextSize];
  COverlay::printTime(seconds, text, 0);
  copyText(out, size, text);
}

// One row of the bests: the search that yields the holder's name and value, the way to print the
// value, and the driver field that holds the same quantity. describeBestRow compares that field
// with the value found to see whether a local player reaches it.
struct SBestQuery {
  const char* statistic;
  void (*find)(char*, int, float&);
  int kind;  // 0 time, 1 distance, 2 speed, 3 throttle share, 4 brake share
  float SDriverInfo::*field;
  // The query's "nobody qualified": 0 for the shortest times, where 0 is
  // never a time anyone holds; below 0 for the rest, where 0 is a real best.
  bool zeroIsNobody;
};
// The position here is the row on the screen and the index describeBestRow takes. Each field has
// to match its search, or the wrong rows turn red.
const SBestQuery kStatsBests[kStatisticsBestRows] = {
    {"Fast Total Time", COverlay::findBestTotalTime, 0, &SDriverInfo::raceTime, true},
    {"Fast Lap Time", COverlay::findBestLapTime, 0, &SDriverInfo::bestLap, true},
    {"Average Lap Time", COverlay::findBestAverageLapTime, 0, &SDriverInfo::averageLap, true},
    {"Longest Hang Time", COverlay::findLongestHangTime, 0, &SDriverInfo::hangTime, false},
    {"Longest Jump", COverlay::findLongestJump, 1, &SDriverInfo::jumpLength, false},
    {"Shortest Lap Distance", COverlay::findLapDistance, 1, &SDriverInfo::shortestLapDistance, false},
    {"Top Speed", COverlay::findTopSpeed, 2, &SDriverInfo::topSpeed, false},
    {"Average Speed", COverlay::findBestAverageSpeed, 2, &SDriverInfo::averageSpeed, false},
    {"Full Throttle Usage", COverlay::findThrottleUsage, 3, &SDriverInfo::fullThrottleShare, false},
    {"Full Brake Usage", COverlay::findBrakeUsage, 4, &SDriverInfo::fullBrakeShare, false},
};

}  // namespace

// ---------------------------------------------------------------- the rows

int statisticsResultOrder(int* drivers, int max) {
  // Looks for the holder of place 1, then 2 and so on. With places 2, 1, 0 for three drivers it
  // writes the indices 1, 0 and returns 2, since nobody holds place 3.
  const int count = statsDriverCount();
  int rows = 0;
  for (int place = 1; rows < count && rows < max; ++place) {
    int found = -1;
    // The search stops at the first match, so of two drivers with the same place the lower index
    // is listed. With places 1, 1, 3 the list ends after one row, because place 2 is vacant.
    for (int i = 0; i < count && found < 0; ++i)
      if (gRace.drivers[i].place == place) found = i;
    if (found < 0) break;
    drivers[rows++] = found;
  }
  return rows;
}

// Whether a driver finished and how many laps count come from the vehicle, the times and the name
// from the driver info. The row is emptied first, so an index out of range leaves blank texts
// instead of those of an earlier call.
void describeResultRow(int driver, bool scored, SStatisticsResultRow& row) {
  row = SStatisticsResultRow();
  if (driver < 0 || driver >= statsDriverCount()) return;
  const SDriverInfo& d = gRace.drivers[driver];
  const CVehicle* vehicle = statsVehicle(driver);
  const bool finished = vehicle && vehicle->finished;
  const int lapsCompleted = vehicle ? vehicle->laps : 0;
  row.own = d.human && !d.remote;
  if (finished) formatText(row.place, sizeof row.place, translateFormat("%d"), d.place);
  copyText(row.name, sizeof row.name, d.name);
  // In scored race types bestLap carries the score. Total, fast and average stay empty, and
  // drawRaceResults skips those columns.
  if (scored) {
    // A score that is not a number, or none an int can hold, counts nothing.
    const float score = std::isfinite(d.bestLap) && d.bestLap >= -2147483648.0f && d.bestLap < 2147483648.0f ? d.bestLap : 0.0f;
    // The conversion drops the fraction: 12.9 is shown as 12. The range test comes before it
    // because converting a float that an int cannot hold is undefined.
    formatText(row.laps, sizeof row.laps, translateFormat("%d"), int(score));
    return;
  }
  formatText(row.laps, sizeof row.laps, translateFormat("%d/%d"), d.lapsDone, gRace.getLapCount());
  if (finished) statsTime(d.raceTime, row.total, sizeof row.total);
  else copyText(row.total, sizeof row.total, trStats("DNF"));
  // The fastest lap needs one completed lap, not a finish. A driver who stopped after two laps
  // shows a fast lap while total and average read "DNF".
  if (lapsCompleted >= 1) statsTime(d.bestLap, row.fast, sizeof row.fast);
  else copyText(row.fast, sizeof row.fast, trStats("DNF"));
  if (finished) statsTime(d.averageLap, row.average, sizeof row.average);
  else copyText(row.average, sizeof row.average, trStats("DNF"));
}

// Runs the search of the row, prints its value in the unit of its kind and marks the row if a
// local player has that value. A throttle share of 0.425 is multiplied by 100 and printed as
// 42.50%.
void describeBestRow(int index, SStatisticsBestRow& row) {
  row = SStatisticsBestRow();
  if (index < 0 || index >= kStatisticsBestRows) return;
  const SBestQuery& best = kStatsBests[index];
  row.statistic = trStats(best.statistic);
  float value = 0.0f;
  best.find(row.driver, int(sizeof row.driver), value);
  // Nobody qualified: the query's own "no value", shown as 0. A driver may
  // well be named "DNF".
  const bool someone = best.zeroIsNobody ? value != 0.0f : value >= 0.0f;
  if (!someone) value = 0.0f;
  switch (best.kind) {
    case 0: statsTime(value, row.value, sizeof row.value); break;
    case 1: formatText(row.value, sizeof row.value, translateFormat("%.2f %s"), double(CBaseUI::convertDistance(value)),
                       CBaseUI::getDistanceUnit());
      break;
    case 2: formatText(row.value, sizeof row.value, translateFormat("%.2f %s"), double(CBaseUI::convertSpeed(value)),
                       CBaseUI::getSpeedUnit());
      break;
    case 3: formatText(row.value, sizeof row.value, translateFormat("%.2f%% (most)"), double(value * 100.0f)); break;
    default: formatText(row.value, sizeof row.value, translateFormat("%.2f%% (least)"), double(value * 100.0f)); break;
  }
  // Leaving here keeps own at 0. Otherwise a local player whose field is 0 would match the 0 put
  // in for "nobody" and turn the row red.
  if (!someone) return;
  for (int local = 0; local < gRace.localPlayerCount && local < 2; ++local) {
    const int driver = gRace.findLocalPlayerDriver(local);
    // Compares the raw value, before any unit conversion, and not the name, so a local player who
    // ties exactly with the named holder gets a red row too.
    if (driver >= 0 && driver < statsDriverCount() && gRace.drivers[driver].*best.field == value) row.own = 1;
  }
}

// ---------------------------------------------------------------- the screen

CMultiplayerStatistics::~CMultiplayerStatistics() { removeAll(); }

// May run again for the same object: the children are added once, guarded by mChildrenAdded, while
// page, focus and the lock on the bests start afresh.
void CMultiplayerStatistics::setup() {
  if (!mChildrenAdded) {
    add(&statusLine);
    for (CButton3D& b : buttons) add(&b);
    mChildrenAdded = true;
  }
  // The screen takes the keys itself: its children never hold the focus.
  statusLine.focusable = 0;
  for (CButton3D& b : buttons) b.focusable = 0;
  setFocus(nullptr);
  page = 0;
  focusButton = 0;
  visibleButtons = 0;
  mBestsDisabled = false;
}

// Rebuilds the bottom row from scratch: everything is hidden, the three entries are set, and only
// then are the visible buttons counted. onKey and onMouse work with that count until the next
// layout.
void CMultiplayerStatistics::layoutButtons() {
  const int fh = multiplayerFontHeight();
  const int s = kButton3DSize;
  for (int k = 0; k < kButtons; ++k) {
    buttons[k].highlighted = 0;
    buttons[k].setBounds(k * s, height - s, s, s);
  }
  statusLine.setBounds(0, height - s - fh, width, fh);
  setChildrenVisible(0);
  if (gMultiIcons) {
    buttons[0].setEntry(&gMultiIcons->entries[kStatsBackIcon]);
    buttons[1].setEntry(&gMultiIcons->entries[kStatsResultsIcon]);
    buttons[2].setEntry(&gMultiIcons->entries[kStatsBestsIcon]);
  }
  // Only sets the flag, and setup is what clears it, so once a scored race has locked the bests
  // they stay locked until the next setup.
  if (page == 0 && isScoredRaceType(raceType)) mBestsDisabled = true;
  buttons[2].enabled = mBestsDisabled ? 0 : 1;
  visibleButtons = 0;
  for (const CButton3D& b : buttons)
    if (b.visible) ++visibleButtons;
  // Guards the array accesses below; the limit is the size of the array, not the number of buttons
  // shown.
  if (focusButton < 0 || focusButton >= kButtons) focusButton = 0;
  // While a dialog is open no button is lit.
  if (gMultiUI && gMultiUI->activeDialog < 0) buttons[focusButton].highlighted = 1;
  statusLine.visible = 1;
  statusLine.alignLeft();
  statusLine.setTexts(buttons[focusButton].getLabel(),
                      gMultiIcons ? gMultiIcons->entries[kStatsResultsIcon].label : "");
}

// The layout goes first because it settles what is visible; the container draws the buttons and
// the status line last.
void CMultiplayerStatistics::draw() {
  if (!visible) return;
  layoutButtons();
  if (page == 2) drawIndividualBests();
  else drawRaceResults();
  if (gMultiIcons) {
    // Icons follow each other at the width of one plus a gap of 1. On a screen 1024 wide the first
    // stands at x 616.
    const int step = gMultiIcons->plain[6].width + 1;
    int x = multiplayerScreenWidth() - 408;
    for (int i = 0; i < gNetGame.playerCount && i < kMaxNetPlayers; ++i, x += step) drawPlayerStatusIcon(x, 16, i);
  }
  CContainer::draw();
}

// Shared by both pages. The title is placed at a fixed 8, 8, while the band starts at the screen's
// own origin, where the callers put their column headings.
void CMultiplayerStatistics::drawTableTitle() {
  if (!gBaseUI) return;
  gBaseUI->setTextColor(50, 150, 170);
  gBaseUI->drawSmallText(trStats("Race Results"), 8, 8, 1.0f);
  int x = 0, y = 0;
  localToScreen(x, y);
  drawOverlayRect(x, y, x + width, y + gBaseUI->getFontHeight(), kStatsBand, CMini3D::next2DDepth());
}

void CMultiplayerStatistics::drawRaceResults() {
  if (!gBaseUI) return;
  CBaseUI& ui = *gBaseUI;
  drawTableTitle();
  int x = 0, y = 0;
  localToScreen(x, y);
  const int fh = ui.getFontHeight();
  const bool scored = isScoredRaceType(raceType) != 0;
  ui.setTextYellow();
  ui.drawText(trStats("Place"), x, y, 1.0f);
  ui.drawText(trStats("Driver"), x + 60, y, 1.0f);
  if (scored) {
    ui.drawText(trStats("Score"), x + 250, y, 1.0f);
  } else {
    ui.drawText(trStats("Laps"), x + 250, y, 1.0f);
    ui.drawText(trStats("Total"), x + 310, y, 1.0f);
    ui.drawText(trStats("Fast"), x + 410, y, 1.0f);
    ui.drawText(trStats("Average"), x + 510, y, 1.0f);
  }
  int order[kMaxDrivers];
  const int rows = statisticsResultOrder(order, kMaxDrivers);
  char fitted[80];
  for (int r = 0; r < rows; ++r) {
    y += fh;
    SStatisticsResultRow row;
    describeResultRow(order[r], scored, row);
    // Called before each text of the row, so no cell relies on the colour left by an earlier draw
    // call.
    const auto colour = [&] { row.own ? ui.setTextRed() : ui.setTextWhite(); };
    colour();
    if (row.place[0]) ui.drawText(row.place, x, y, 1.0f);
    // The name may take 174 of the 190 between its column at 60 and the next at 250, which leaves
    // a gap of 16.
    ui.fitText(row.name, fitted, sizeof fitted, 174);
    colour();
    ui.drawText(fitted, x + 60, y, 1.0f);
    colour();
    ui.drawText(row.laps, x + 250, y, 1.0f);
    if (scored) continue;
    colour();
    ui.drawText(row.total, x + 310, y, 1.0f);
    colour();
    ui.drawText(row.fast, x + 410, y, 1.0f);
    colour();
    ui.drawText(row.average, x + 510, y, 1.0f);
  }
}

void CMultiplayerStatistics::drawIndividualBests() {
  if (!gBaseUI) return;
  CBaseUI& ui = *gBaseUI;
  drawTableTitle();
  int x = 0, y = 0;
  localToScreen(x, y);
  const int fh = ui.getFontHeight();
  ui.setTextYellow();
  ui.drawText(trStats("Statistic"), x, y, 1.0f);
  ui.drawText(trStats("Driver"), x + 280, y, 1.0f);
  ui.drawText(trStats("Value"), x + 450, y, 1.0f);
  char fitted[80];
  // All ten rows are drawn even if nobody qualified for some; with the heading the table is 11
  // lines high, the height layoutChatArea keeps clear.
  for (int r = 0; r < kStatisticsBestRows; ++r) {
    y += fh;
    SStatisticsBestRow row;
    describeBestRow(r, row);
    const auto colour = [&] { row.own ? ui.setTextRed() : ui.setTextWhite(); };
    colour();
    ui.drawText(row.statistic, x, y, 1.0f);
    ui.fitText(row.driver, fitted, sizeof fitted, 154);
    colour();
    ui.drawText(fitted, x + 280, y, 1.0f);
    colour();
    ui.drawText(row.value, x + 450, y, 1.0f);
  }
}

// Buttons 1 and 2 act only from the opposite page. One click can arrive through both onMouse and
// onChildMessage, and the second call then finds the page already changed and does nothing.
void CMultiplayerStatistics::activateButton(int index) {
  if (index == 0) {
    page = 0;
    focusButton = 0;
    if (gMultiUI) gMultiUI->gotoScreen(kScreenGameRoom);
  } else if (index == 1 && page == 2) {
    page = 0;
  } else if (index == 2 && page == 0 && !mBestsDisabled) {
    page = 2;
  }
}

// Steps back one level: from the bests to the results with the focus on the button that opened
// them, from the results to the game room.
void CMultiplayerStatistics::back() {
  if (page == 2) {
    page = 0;
    focusButton = 2;
    return;
  }
  focusButton = 1;
  if (gMultiUI) gMultiUI->gotoScreen(kScreenGameRoom);
}

int CMultiplayerStatistics::onKey(const SKeyEvent& event) {
  // The children never hold the focus, so the container's focus keys
  // would only swallow the arrows: the screen's own keys come first.
  if (event.type != kKeyDown || getModalComponent() != &gDesktop || isChatLineTyping())
    return CContainer::onKey(event);
  // At least 1, so that wrapping stays in range before the first layout. With three buttons shown,
  // left from 0 goes to 2 and right from 2 goes to 0.
  const int shown = visibleButtons > 0 ? visibleButtons : 1;
  switch (event.code & 0xFF) {
    case kScanLeft:
      focusButton = focusButton <= 0 ? shown - 1 : focusButton - 1;
      return 1;
    case kScanRight:
      focusButton = focusButton >= shown - 1 ? 0 : focusButton + 1;
      return 1;
    // Enter counts as handled even if the focused button is hidden or disabled, so it travels no
    // further.
    case kScanEnter:
      if (focusButton >= 0 && focusButton < kButtons && buttons[focusButton].visible && buttons[focusButton].enabled)
        buttons[focusButton].press();
      return 1;
    case kScanEsc:
      back();
      return 1;
    default:
      return CContainer::onKey(event);
  }
}

void CMultiplayerStatistics::onMouse(const SMouseEvent& event) {
  // A click on a button activates it here, also under a pointer that has
  // not moved onto it (the button's own report needs the pointer to have
  // entered it); any pointer event on a shown button focuses it.
  CContainer::onMouse(event);
  for (int i = 0; i < kButtons; ++i)
    if (event.kind == kMouseClick && event.target == &buttons[i]) activateButton(i);
  // Relies on the shown buttons filling the lowest indices: with three visible, 0 to 2 can take
  // the focus.
  for (int i = 0; i < visibleButtons && i < kButtons; ++i)
    if (event.target == &buttons[i]) focusButton = i;
}

void CMultiplayerStatistics::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated) return;
  for (int i = 0; i < kButtons; ++i) {
    if (message.sender != &buttons[i]) continue;
    focusButton = i;
    activateButton(i);
    return;
  }
}
