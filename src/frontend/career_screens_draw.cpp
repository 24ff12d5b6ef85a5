// The drawing of the career menus and the series screens: their titles, the
// column headers and status lines of the series and event lists, the
// requirements notice, the event's conditions, the series standings; and
// the parts shop's status line.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "frontend/career_screens.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/menu_text.h"
#include "frontend/parts_screens.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "race/category_names.h"
#include "race/part_queries.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"
#include "world/weather.h"

namespace {

constexpr int kSeriesHeaderBlue[3] = {112, 152, 254};
constexpr int kSeriesGold[3] = {200, 180, 120};
constexpr int kSeriesWhite[3] = {255, 255, 255};
constexpr int kShopPulseBase[3] = {200, 155, 66};
// At most kStandingEntries, because the statistics screen reads byRank[0] to byRank[kStandingRows
// - 1]. The list of ordinals there has the same length and must grow with it.
constexpr int kStandingRows = 4;
// Size of the points and rank arrays. The driver count is cut to it before the arrays are filled,
// and seriesStandingRank() cuts its n the same way.
constexpr int kStandingEntries = 8;

// Lives across frames, so the pulsing texts carry on from the last level.
SPulse gShopStatusPulse;

void seriesHeading(CSinglePlayerUI& ui, const char* text) {
  copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage(text));
}

// A full-width band under a line at y, then half a line further.
int bandAfterLine(const CSinglePlayerUI& ui, int y) {
  // The caller passes the y just under its text. With a font height of 20 and y = 252 the band
  // lies at 256 and the next text starts at 262.
  drawFullWidthBand(ui, y + 4);
  return y + int(float(ui.getFontHeight()) * 0.5f);
}

// Gives -1 when there is nothing to read. The range check is needed because setSelection() leaves
// 0 on a list without rows, so the selection alone does not prove that a row exists.
int selectedRow(const CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  return row >= 0 && row < ui.list.getRowCount() ? row : -1;
}

const char* openOrClosed(const CSinglePlayerUI& ui, int row) {
  // The row test comes first, so -1 never indexes rows; no selection reads as "Closed".
  return translateMessage(row >= 0 && ui.list.rows[row].isEnabled() ? "Open" : "Closed");
}

// The status line between two bands from y = 232 + h.
void drawStatusBetweenBands(CSinglePlayerUI& ui, const char* status) {
  const int h = ui.getFontHeight();
  // With a font height of 20 the upper band is at 256, the text at 262 and the lower band at 286.
  int y = bandAfterLine(ui, 232 + h);
  drawShadowedText(ui, status, 320, y, 1, kSeriesWhite);
  bandAfterLine(ui, y + h);
}

void drawSeriesList(CSinglePlayerUI& ui) {
  seriesHeading(ui, gSeriesBrowseType == 2 ? "Qualifying Events" : "Series");
  const int h = ui.getFontHeight();
  const int y = 74;
  drawShadowedText(ui, translateMessage("Name"), ui.leftMargin, y, 0, kSeriesHeaderBlue);
  drawShadowedText(ui, translateMessage("Progress"), 465, y, 2, kSeriesHeaderBlue);
  drawShadowedText(ui, translateMessage("Purse"), 560, y, 2, kSeriesHeaderBlue);
  bandAfterLine(ui, y + h);
  // Starts empty because seriesStatusLine() leaves it untouched when it returns false. The bands
  // are then drawn around an empty line, and the layout stays the same.
  char status[160] = "";
  seriesStatusLine(ui, status, sizeof status);
  drawStatusBetweenBands(ui, status);
}

void drawSeriesRequirements(CSinglePlayerUI& ui) {
  // With no valid series the heading keeps whatever text it had. The series' display name is
  // copied as it is, not looked up as a message.
  if (gCurrentSeries >= 0 && gCurrentSeries < gRace.seriesCount)
    copyText(ui.screenHeading, sizeof ui.screenHeading, gRace.series[gCurrentSeries].displayName);
  const int h = ui.getFontHeight();
  const int m = ui.leftMargin;
  // The headers have to be drawn before the notice below: the wrapped text is given no colour and
  // takes the one set last.
  drawShadowedText(ui, translateMessage("Requirement"), m, 74, 0, kSeriesHeaderBlue);
  drawShadowedText(ui, translateMessage("Qualify"), seriesTableRight(ui), 74, 2, kSeriesHeaderBlue);
  bandAfterLine(ui, 74 + h);
  // With a font height of 20 the band is at 344 and the notice starts at 355.
  int y = 320 + h;
  drawFullWidthBand(ui, y + 4);
  y += int(float(h) * 0.75f);
  // The notice keeps the headers' blue.
  drawWrappedText(ui, translateMessage("You do not meet all of the above requirements"), float(m), float(640 - m),
                  float(y), 1);
}

void drawEventSelection(CSinglePlayerUI& ui) {
  seriesHeading(ui, "Event Selection");
  const int h = ui.getFontHeight();
  const int m = ui.leftMargin;
  // Browse type 2, the qualifying events, has no event number column, so there the track moves to
  // the left margin.
  const bool series = gSeriesBrowseType != 2;
  if (series) {
    drawShadowedText(ui, translateMessage("Event"), m, 74, 0, kSeriesHeaderBlue);
    drawShadowedText(ui, translateMessage("Track"), 128, 74, 0, kSeriesHeaderBlue);
  } else {
    drawShadowedText(ui, translateMessage("Track"), m, 74, 0, kSeriesHeaderBlue);
  }
  drawShadowedText(ui, translateMessage("Purse"), seriesTableRight(ui), 74, 2, kSeriesHeaderBlue);
  bandAfterLine(ui, 74 + h);
  const int row = selectedRow(ui);
  drawStatusBetweenBands(ui, openOrClosed(ui, row));

  // The headers and status are already drawn here, so an empty list or an invalid series loses
  // only the conditions below.
  if (gCurrentSeries < 0 || gCurrentSeries >= gRace.seriesCount || row < 0) return;
  const SSeriesInfo& s = gRace.series[gCurrentSeries];
  // The row has to pass both the series' own event count and the limit kMaxSeriesEvents before it
  // indexes events.
  if (row >= s.eventCount || row >= kMaxSeriesEvents) return;
  const SSeriesEvent& event = s.events[row];
  const int y = 310;
  // Centres of the three columns, a quarter of the 640 pixel width apart.
  const int columns[3] = {160, 320, 480};
  const char* labels[3] = {"Weather", "Time Of Day", "Laps"};
  // A 32-bit number needs at most 12 bytes with its sign and terminator.
  char laps[16];
  formatText(laps, sizeof laps, "%d", event.laps);
  const char* values[3] = {getWeatherName(unsigned(event.weather)), getTimeOfDayName(unsigned(event.timeOfDay)), laps};
  for (int c = 0; c < 3; ++c) {
    drawShadowedText(ui, translateMessage(labels[c]), columns[c], y, 1, kSeriesHeaderBlue);
    drawShadowedText(ui, values[c], columns[c], y + 2 * h, 1, kSeriesWhite);
  }
}

void drawSeriesStatistics(CSinglePlayerUI& ui) {
  seriesHeading(ui, "Series Statistics");
  const int h = ui.getFontHeight();
  const int sh = ui.getSmallFontHeight();
  const int m = ui.leftMargin;
  // Null when the current series is out of range. The heading line then shows the track alone and
  // the purse is printed as 0.
  const SSeriesInfo* s =
      gCurrentSeries >= 0 && gCurrentSeries < gRace.seriesCount ? &gRace.series[gCurrentSeries] : nullptr;
  // From here y runs down the screen, and each step starts from the one before, so changing one
  // shifts everything below it. With a font height of 20 and a small font height of 16, the bands
  // are at 84 and 106, the purse at 130 and the first standing at 205.
  int y = 64 + h;
  drawHeadlineBand(y);
  y += int(float(h) * 0.5f);
  char line[192];
  if (gGameMode == kModeCareer && s)
    formatText(line, sizeof line, "%s - %s", s->displayName, trackLabel(ui));
  else
    copyText(line, sizeof line, trackLabel(ui));
  drawShadowedText(ui, line, 320, y, 1, kSeriesGold);
  y += int(float(sh) * 0.8f);
  drawHeadlineBand(y);
  y += int(float(h) * 1.2f);
  char money[32];
  CRace::formatMoney(s ? s->purse : 0, money, sizeof money);
  formatText(line, sizeof line, translateFormat("Series Purse : %s"), money);
  drawShadowedText(ui, line, 320, y, 1, kSeriesGold);
  y += int(float(sh) * 1.2f);
  y += sh;

  // Drivers past the first eight are left out of the standings.
  const int n = gRace.driverCount < kStandingEntries ? gRace.driverCount : kStandingEntries;
  int points[kStandingEntries] = {};
  for (int i = 0; i < n; ++i) points[i] = gRace.drivers[i].points;
  int byRank[kStandingEntries];
  // -1 marks a place that no driver holds.
  for (int& entry : byRank) entry = -1;
  // Turns driver to rank into rank to driver. Ties are broken by index, so two drivers never claim
  // the same place. Points of 10, 20, 10 give ranks 1, 0, 2, and byRank starts 1, 0, 2, -1.
  for (int i = 0; i < n; ++i) {
    const int rank = seriesStandingRank(points, n, i);
    if (rank >= 0 && rank < kStandingEntries) byRank[rank] = i;
  }
  y += h * 2;
  static const char* const kOrdinals[kStandingRows] = {"1st", "2nd", "3rd", "4th"};
  for (int r = 0; r < kStandingRows; ++r) {
    const int entry = byRank[r];
    // The ordinal is drawn even when the place is empty: with three drivers "4th" stands alone.
    drawShadowedText(ui, translateMessage(kOrdinals[r]), m + 32, y, 0, kSeriesWhite);
    if (entry >= 0) {
      drawShadowedText(ui, gRace.drivers[entry].name, 320, y, 1, kSeriesWhite);
      formatText(line, sizeof line, translateFormat("%d points"), points[entry]);
      drawShadowedText(ui, line, 624 - m, y, 2, kSeriesWhite);
    }
    y += h;
    // The band closes the row and a quarter line follows, so a font height of 20 gives rows 25
    // pixels apart.
    drawFullWidthBand(ui, y);
    y += int(float(h) * 0.25f);
  }
}

}  // namespace

// Right edge for right-aligned columns: 560 beside a scroll bar, otherwise the right margin. The
// list's draw() sets the visible flag, so the answer follows its latest draw.
int seriesTableRight(const CSinglePlayerUI& ui) { return ui.list.scrollBar.visible ? 640 - 80 : 640 - ui.leftMargin; }

// Place of entry i from 0 for the leader, or -1 when i is out of range. It counts the entries
// behind i and subtracts them from the last place. Among equal points the lower index is ahead:
// with 10, 20, 10, entry 0 has one behind it and gets 3 - 1 - 1 = 1.
int seriesStandingRank(const int* points, int n, int i) {
  if (n > kStandingEntries) n = kStandingEntries;
  if (i < 0 || i >= n) return -1;
  int behind = 0;
  for (int j = 0; j < n; ++j)
    if (j != i && (points[j] < points[i] || (points[j] == points[i] && j > i))) ++behind;
  return n - 1 - behind;
}

// Writes to out only when it returns true, so a caller that ignores the result must fill the
// buffer beforehand. outSize must be positive, since it is converted to an unsigned size.
bool seriesStatusLine(const CSinglePlayerUI& ui, char* out, int outSize) {
  const int row = selectedRow(ui);
  if (row < 0) return false;
  if (gSeriesBrowseType == 2) {
    copyText(out, size_t(outSize), openOrClosed(ui, row));
    return true;
  }
  // A list row is not an index into gRace.series, so it is translated first. The row still decides
  // open or closed, while the series index gives the progress and the event count.
  const int series = gRace.findSeriesOfType(1, row);
  if (series < 0) return false;
  formatText(out, size_t(outSize), translateFormat("%s - Current Event %d of %d"), openOrClosed(ui, row),
             gRace.getMySeriesProgress(0, series), gRace.series[series].eventCount);
  return true;
}

void drawSeriesScreen(CSinglePlayerUI& ui) {
  switch (gCurrentState) {
    case 48:
      seriesHeading(ui, "Where do you want to go?");
      // The description box begins at the list's text edge. The list's draw() stores textX, so
      // this is the value from its latest draw.
      ui.list.setArea(1, ui.list.textX, 256, 640 - ui.leftMargin, 400);
      break;
    case 49:
      seriesHeading(ui, "Warning");
      break;
    case 50:
      seriesHeading(ui, "Home");
      break;
    case 100:
      seriesHeading(ui, gSeriesBrowseType == 2 ? "Qualifying Events Description" : "Series Description");
      break;
    case 101:
      drawSeriesList(ui);
      break;
    case 102:
      drawSeriesRequirements(ui);
      break;
    case 103:
      drawEventSelection(ui);
      break;
    case 104:
    case 105:
      seriesHeading(ui, "Warning");
      break;
    case 110:
      drawSeriesStatistics(ui);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- the parts shop's status line

int partStatusTexts(const SPartStatusFacts& f, int margin, SPartStatusText out[3]) {
  // Team 0 means the part belongs to no team, so both flags stay false for it. The two flags are
  // never true together.
  const bool team = f.team != 0 && f.team != f.myTeam;  // a part of another racing team
  const bool teamPart = f.team != 0 && f.team == f.myTeam;
  const bool p = f.prerequisite, i = f.incompatible;
  char only[96];
  // With no other team the name is left empty and this text goes unused; the branches below pick
  // it only when `team` is true.
  formatText(only, sizeof only, translateFormat("%s Only"), team ? racingTeamName(f.team) : "");
  const char* prerequisite = translateMessage("Prerequisite");
  const char* incompatible = translateMessage("Incompatible");
  auto put = [&out](int k, const char* text, int x, int align, bool pulse) {
    copyText(out[k].text, sizeof out[k].text, text);
    out[k].x = x;
    out[k].align = align;
    out[k].pulse = pulse;
  };
  // The number of obstacles decides the layout: one text in the middle, two at either side of it,
  // or three across the screen. Only the entries counted by the return value are written.
  const int count = (p ? 1 : 0) + (team ? 1 : 0) + (i ? 1 : 0);
  if (count == 0) {
    // Owning the part decides first, so the team note appears only on parts still for sale. The
    // suffixes bring their own leading space, as in "Own (Installed)".
    char text[96];
    if (f.owned)
      formatText(text, sizeof text, translateFormat("Own%s"), f.installed ? translateMessage(" (Installed)") : "");
    else
      formatText(text, sizeof text, translateFormat("Available for Purchase%s"),
                 teamPart ? translateMessage(" (Team Part)") : "");
    put(0, text, 320, 1, false);
    return 1;
  }
  if (count == 1) {
    // Another team's part is named as such even when it is owned. An owned part with one of the
    // other two obstacles gets a steady text, since it does not pulse.
    if (team)
      put(0, only, 320, 1, true);
    else if (f.owned)
      put(0, translateMessage(p ? "Own (Prerequisite)" : "Own (Incompatible)"), 320, 1, false);
    else
      put(0, p ? prerequisite : incompatible, 320, 1, true);
    return 1;
  }
  if (count == 3) {
    put(0, prerequisite, margin, 0, true);
    put(1, only, 320, 1, true);
    put(2, incompatible, 640 - margin, 2, true);
    return 3;
  }
  // Two obstacles sit 128 pixels either side of the centre. With exactly two set, the team text
  // fills whichever place its missing partner leaves.
  put(0, p ? prerequisite : only, 192, 1, true);
  put(1, i ? incompatible : only, 448, 1, true);
  return 2;
}

void drawPartShopStatus(CSinglePlayerUI& ui) {
  copyText(ui.screenHeading, sizeof ui.screenHeading, partCategoryDisplayName(ui.selectedPartCategory));
  const int h = ui.getFontHeight();
  drawFullWidthBand(ui, 74 + 4, kGoldBand);
  int y = 230 + h;
  drawFullWidthBand(ui, y + 4, kGoldBand);
  y += int(float(h) * 0.5f);
  const int row = ui.list.getSelection();
  // Without a valid row, a loaded catalogue and a local player only the heading and bands are
  // drawn; the part lookups below need all three.
  if (row >= 0 && row < ui.list.getRowCount() && gPartsCatalogue.partCount > 0 && gRace.localPlayerCount > 0) {
    const int part = usablePartOfCategory(ui.selectedPartCategory, row);
    SPartStatusFacts facts;
    facts.owned = isPartOwned(gRace, part);
    facts.installed = isPartInstalled(gRace, part);
    facts.prerequisite = lacksOwnedPrerequisites(gRace, part);
    facts.incompatible = isIncompatibleWithInstalled(gRace, part);
    facts.team = gPartsCatalogue.parts[part].team;
    facts.myTeam = gRace.getMyTeam(ui.localPlayer);
    SPartStatusText texts[3];
    const int n = partStatusTexts(facts, ui.leftMargin, texts);
    // The pulse moves only in the frames that draw a pulsing text.
    bool pulsing = false;
    for (int k = 0; k < n; ++k) pulsing = pulsing || texts[k].pulse;
    // Advanced once before the loop, so the texts of one frame share a level. When none pulses,
    // the level is only read and not used.
    const float pulse = pulsing ? gShopStatusPulse.advance(frameSeconds()) : gShopStatusPulse.level;
    for (int k = 0; k < n; ++k) {
      if (texts[k].pulse) {
        // Scales the base colour: a level of 0.5 gives 100, 77, 33.
        const int c[3] = {int(float(kShopPulseBase[0]) * pulse), int(float(kShopPulseBase[1]) * pulse),
                          int(float(kShopPulseBase[2]) * pulse)};
        drawShadowedText(ui, texts[k].text, texts[k].x, y, texts[k].align, c);
      } else {
        drawShadowedText(ui, texts[k].text, texts[k].x, y, texts[k].align, kSeriesWhite);
      }
    }
  }
  // Outside the condition, so the lower band keeps its place whether or not there was a status.
  y += h;
  drawFullWidthBand(ui, y + 4, kGoldBand);
}
