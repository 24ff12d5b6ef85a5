/*
 * Draws the text panels around a race: the starting grid in a fading band at the bottom, a heading
 * for individual bests, and the overall results page. The results page carries one y position
 * downwards, so each section begins where the one before it ended, whatever number of drivers or
 * teams was printed. Drivers are looked up by place, and the closing table calls the overlay's
 * search functions through pointers. Text takes the colour set last, so each colour call has to
 * come before the prints it is meant for.
 */
#include <algorithm>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "race/overlay.h"
#include "race/race.h"
#include "render/screen.h"
#include "sim/vehicle.h"
#include "world/situation.h"

namespace {

constexpr float kGridFade = 0.5f;     // seconds of the grid panel's fade in and out
constexpr int kGridSlots = 8;
// Two slots share a column, so the eight slots fill four columns of two rows.
constexpr int kGridColumns[4] = {32, 172, 312, 452};  // slots 1-2, 3-4, 5-6, 7-8
constexpr int kPanelMargin = 32;

// The overall results' columns.
constexpr int kPlaceColumn = 32, kDriverColumn = 92, kLapsColumn = 212, kTotalColumn = 272, kFastColumn = 392,
              kAverageColumn = 512;
// The bests' columns (those of the individual-bests heading).
constexpr int kStatisticColumn = 32, kBestDriverColumn = 202, kValueColumn = 372;
// 3600 seconds an hour divided by 5280 feet a mile: 88 feet per second gives 60 mph.
constexpr float kResultsMphPerFootPerSecond = 0.681818f;
constexpr int kEscapeKey = 1;
// A team's line is underlaid with its colour: red, then blue, half see-through.
constexpr uint32_t kTeamUnderlay[2] = {0x80FF0000u, 0x800000FFu};

// The slot of the driver in a place (1..), -1 when no driver has it.
int driverInPlace(int place) {
  // Keeps the search inside the drivers array whatever the count says. If two drivers have the
  // same place, the lower index is returned.
  const int count = std::clamp(gRace.driverCount, 0, kMaxDrivers);
  for (int n = 0; n < count; ++n)
    if (gRace.drivers[n].place == place) return n;
  return -1;
}

// A best value in seconds: printSeconds writes "seconds" itself past a minute.
void formatBestSeconds(char* out, int size, float seconds) {
  char time[kTimeTextSize];
  COverlay::printSeconds(seconds, time, 0);
  // Text that already carries the word is copied as it is, since the format below would add it a
  // second time.
  if (std::strstr(time, "seconds")) copyText(out, size_t(size), time);
  else formatText(out, size_t(size), translateFormat("%s seconds"), time);
}

}  // namespace

void COverlay::drawStartingGrid() {
  // The columns are laid out for 640 pixels, so a narrower screen shows no grid at all.
  if (gScreenWidth < 640) return;
  layoutX = (gScreenWidth - 640) / 2;
  // One opacity for the band and all its text, so they fade in and out together.
  const float opacity = fadeAlpha(gridClock, gridClockTotal, kGridFade);
  const int line = lineHeight;
  // A black band four and a half lines high at the bottom.
  const int band = 4 * line + line / 2;
  drawBottomBand(band, uint32_t(opacity * 255.0f) << 24);
  const int top = gScreenHeight - band;
  setYellow();
  print(translateMessage("Starting Grid"), layoutX + kPanelMargin, top + line / 4, opacity);
  const int count = gSituation.vehicleCount;
  // The band and its heading are already drawn. Without this return, a count of 0 would make the
  // index below -1.
  if (count <= 0) return;
  for (int slot = 1; slot <= kGridSlots; ++slot) {
    // A slot past the last vehicle shows the last vehicle's driver.
    const CVehicle& v = gSituation.vehicles[std::min(slot, count) - 1];
    // Slots 3 and 4 both give index 1, the column at 172.
    const int x = layoutX + kGridColumns[(slot - 1) / 2];
    // Odd slots take the upper row and even slots the one a line below. With a line of 16 the rows
    // lie 24 and 40 pixels under the top of the band.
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

// Two flags shape the page: scored replaces the lap and time columns with a score, and teams adds
// the underlay, the points and the team totals. Headings and rows test the same flags, so a change
// to a column has to be made in both.
void COverlay::drawOverallResults() {
  const int line = lineHeight;
  setRed();
  print(translateMessage("Overall Race Results"), kPanelMargin, kPanelMargin, 1.0f);
  const bool scored = isScoredRaceType(raceType) != 0;
  const bool teams = gRace.raceTeamCount > 0;
  int y = kPanelMargin + line + line / 2;
  setYellow();
  print(translateMessage("Place"), kPlaceColumn, y, 1.0f);
  print(translateMessage("Driver"), kDriverColumn, y, 1.0f);
  if (scored) {
    print(translateMessage("Score"), kLapsColumn, y, 1.0f);
  } else {
    print(translateMessage("Laps"), kLapsColumn, y, 1.0f);
    print(translateMessage("Total Time"), kTotalColumn, y, 1.0f);
    print(translateMessage("Fast Lap"), kFastColumn, y, 1.0f);
    print(translateMessage(teams ? "Points" : "Avg Lap"), kAverageColumn, y, 1.0f);
  }

  // One line per place, in place order.
  char text[64];
  const int count = std::clamp(gRace.driverCount, 0, kMaxDrivers);
  for (int place = 1; place <= count; ++place) {
    const int n = driverInPlace(place);
    // A place without a driver is skipped before y moves on, so it leaves no empty line.
    if (n < 0) continue;
    const SDriverInfo& d = gRace.drivers[n];
    y += line;
    // Drawn before the row's text so that the text lies on top. The range check also guards the
    // two-entry colour table; a driver with any other team gets no underlay.
    if (teams && d.team >= 0 && d.team < 2) drawRect(0, y, gScreenWidth - 1, y + line - 1, kTeamUnderlay[d.team], 0.0f);
    setWhite();
    formatText(text, sizeof text, "%d", place);
    print(text, kPlaceColumn, y, 1.0f);
    print(d.name, kDriverColumn, y, 1.0f);
    if (scored) {
      // In scored race types bestLap carries the score, not a time.
      formatText(text, sizeof text, "%d", int(d.bestLap));
      print(text, kLapsColumn, y, 1.0f);
      continue;
    }
    formatText(text, sizeof text, "%d", d.lapsDone);
    print(text, kLapsColumn, y, 1.0f);
    printTime(d.raceTime, text, 0);
    print(text, kTotalColumn, y, 1.0f);
    printTime(d.bestLap, text, 0);
    print(text, kFastColumn, y, 1.0f);
    if (teams) formatText(text, sizeof text, "%d", d.points);
    else printTime(d.averageLap, text, 0);
    print(text, kAverageColumn, y, 1.0f);
  }

  // The teams' totals.
  if (teams) {
    y += 2 * line;
    setRed();
    print(translateMessage("Team results"), kPlaceColumn, y, 1.0f);
    y += line;
    setYellow();
    print(translateMessage("Team"), kPlaceColumn, y, 1.0f);
    print(translateMessage(scored ? "Total score" : "Total points"), kLapsColumn, y, 1.0f);
    setWhite();
    // At most two teams are listed, however many the race has.
    for (int t = 0; t < gRace.raceTeamCount && t < 2; ++t) {
      y += line;
      print(teamName(t), kPlaceColumn, y, 1.0f);
      formatText(text, sizeof text, "%d", int(gRace.teamTotals[t]));
      print(text, kLapsColumn, y, 1.0f);
    }
  }

  // The best driver of each statistic.
  y += 2 * line;
  setRed();
  print(translateMessage("Individual Best Results"), kStatisticColumn, y, 1.0f);
  y += line;
  setYellow();
  print(translateMessage("Statistics"), kStatisticColumn, y, 1.0f);
  print(translateMessage("Driver"), kBestDriverColumn, y, 1.0f);
  print(translateMessage("Value"), kValueColumn, y, 1.0f);
  enum EBestUnit { kSeconds, kFeet, kMph };
  struct SBestRow {
    const char* label;
    void (*find)(char*, int, float&);
    EBestUnit unit;
    bool lapsOnly;
    float none;  // the value of a search that no driver qualified for
  };
  // The last value of each row must equal what its search writes when nobody qualifies: 0 for the
  // lap times, -1 for the rest. If the searches change theirs, this table has to follow.
  static const SBestRow kRows[] = {
      {"Fast Lap Time", findBestLapTime, kSeconds, true, 0.0f},
      {"Average Lap Time", findBestAverageLapTime, kSeconds, true, 0.0f},
      {"Longest Hang Time", findLongestHangTime, kSeconds, false, -1.0f},
      {"Longest Jump", findLongestJump, kFeet, false, -1.0f},
      {"Top Speed", findTopSpeed, kMph, false, -1.0f},
      {"Average Speed", findBestAverageSpeed, kMph, false, -1.0f},
  };
  setWhite();
  for (const SBestRow& row : kRows) {
    // bestLap was printed as a score above for these race types, so a lap time row would present a
    // score as seconds.
    if (row.lapsOnly && scored) continue;
    char name[kVehicleNameSize + 16];
    // Set beforehand because a search that rejects its buffer leaves value alone; the row would
    // then count as having no result.
    float value = row.none;
    row.find(name, int(sizeof name), value);
    y += line;
    print(translateMessage(row.label), kStatisticColumn, y, 1.0f);
    print(name, kBestDriverColumn, y, 1.0f);
    // A statistic no driver qualified for shows its driver as "DNF" and no value.
    if (value == row.none) continue;
    // The searches return seconds, feet or feet per second, and only the speeds are converted, at
    // the moment of printing.
    switch (row.unit) {
      case kSeconds: formatBestSeconds(text, sizeof text, value); break;
      case kFeet: formatText(text, sizeof text, translateFormat("%.3f feet"), double(value)); break;
      case kMph: formatText(text, sizeof text, translateFormat("%.3f mph"), double(value * kResultsMphPerFootPerSecond)); break;
    }
    print(text, kValueColumn, y, 1.0f);
  }

  // Follows the last row printed, so the prompt moves up when the lap rows are left out.
  y += 2 * line;
  setYellow();
  formatText(text, sizeof text, translateFormat("Press %s to continue..."), getKeyName(kEscapeKey));
  print(text, kStatisticColumn, y, 1.0f);
}
