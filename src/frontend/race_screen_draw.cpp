// What the screens of states 1 to 47 and 190 draw beyond their controls:
// their headings, the values of the set-up rows, the vehicle panels, the
// race statistics and results, the end-of-race menu's lines, the saving
// prompts and the best-lap table.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "frontend/end_of_race.h"
#include "frontend/front_end_state.h"
#include "frontend/menu_text.h"
#include "frontend/race_screen_draw.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/overlay.h"
#include "race/race.h"
#include "ui/bit_font.h"
#include "world/weather.h"

namespace {

// Header blue, label grey, highlight gold.
constexpr int kBlue[3] = {112, 152, 254};
constexpr int kGrey[3] = {192, 192, 192};
constexpr int kGold[3] = {200, 180, 120};

void setHeading(CSinglePlayerUI& ui, const char* heading) {
  copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage(heading));
}

// Shadowed text in a colour, aligned 0 left, 1 centred, 2 right.
void shadowed(CSinglePlayerUI& ui, const char* text, int x, int y, int align, int r, int g, int b) {
  ui.setTextColor(r, g, b);
  ui.setTextShadow(1);
  if (align == 1)
    ui.drawTextCentered(text, x, y, 1.0f);
  else if (align == 2)
    ui.drawTextRight(text, x, y, 1.0f);
  else
    ui.drawText(text, x, y, 1.0f);
}
void shadowed(CSinglePlayerUI& ui, const char* text, int x, int y, int align, const int (&c)[3]) {
  shadowed(ui, text, x, y, align, c[0], c[1], c[2]);
}

const SDriverInfo* localDriver(int player) {
  if (player >= gRace.localPlayerCount) return nullptr;
  const int d = gRace.findLocalPlayerDriver(player);
  return d >= 0 && d < gRace.driverCount ? &gRace.drivers[d] : nullptr;
}

void timeText(float seconds, char* out, bool dnf) {
  if (dnf)
    copyText(out, kTimeTextSize, translateMessage("DNF"));
  else
    COverlay::printTime(seconds, out, 0);
}

// The track's best laps (at most five).
int bestLapsOfTrack(SFastLapRecord (&laps)[5]) {
  const STrackInfo* track = gRace.currentTrackInfo();
  return track ? gRace.getFastLapsForTrack(track->displayName, laps, 5) : 0;
}

SPulse gRecordPulse[2];  // the "New Record!" values of the two players
SPulse gBestLapPulse;    // the best-lap table's highlighted row

// ---------------------------------------------------------------- the statistics rows

// The rows of the race statistics (36) and results (37) for the local players' drivers.
int drawStatisticRows(CSinglePlayerUI& ui, int y, bool hotLap) {
  const int m = ui.leftMargin;
  const SDriverInfo* d = localDriver(0);
  const int valueX = 640 - m;
  char value[64];
  const auto row = [&](const char* label, const char* text) {
    shadowed(ui, translateMessage(label), m, y, 0, kGrey);
    shadowed(ui, text, valueX, y, 2, 255, 255, 255);
    y = advanceRow(ui, y);
  };
  const float total = d ? d->raceTime : 0.0f;
  if (!hotLap) {
    timeText(total, value, !(total > 0.0f));
    row("Total Time", value);
  }
  timeText(d ? d->bestLap : 0.0f, value, !d || d->lapsDone < 1);
  row("Fastest Lap Time", value);
  timeText(d ? d->averageLap : 0.0f, value, !d || !(d->averageLap > 0.0f));
  row("Average Lap Time", value);
  formatText(value, sizeof value, "%.2f %s", double(CBaseUI::convertSpeed(d ? d->topSpeed : 0.0f)),
             CBaseUI::getSpeedUnit());
  row("Top Speed", value);
  if (gGameMode != kModeCareer) {
    formatText(value, sizeof value, "%.2f %s", double(CBaseUI::convertSpeed(d ? d->averageSpeed : 0.0f)),
               CBaseUI::getSpeedUnit());
    row("Average Speed", value);
  }
  formatText(value, sizeof value, "%.2f %s", double(CBaseUI::convertDistance(d ? d->jumpLength : 0.0f)),
             CBaseUI::getDistanceUnit());
  row("Longest Jump", value);
  COverlay::printTime(d ? d->hangTime : 0.0f, value, 0);
  row("Longest Hang Time", value);
  if (hotLap) {
    const float distance = d ? d->shortestLapDistance : 0.0f;
    if (distance > 0.0f)
      formatText(value, sizeof value, "%.2f %s", double(CBaseUI::convertDistance(distance)),
                 CBaseUI::getDistanceUnit());
    else
      copyText(value, sizeof value, translateMessage("DNF"));
    row("Shortest Lap Distance", value);
  }
  return y;
}

// "Place" and "Fast Lap Record" of the local player.
int drawPlaceAndRecordRows(CSinglePlayerUI& ui, int y, bool placeRow) {
  const int m = ui.leftMargin;
  const SDriverInfo* d = localDriver(0);
  char value[96];
  if (placeRow) {
    formatText(value, sizeof value, "%s/%d", rankText(ui, d ? d->place : 0), gRace.driverCount);
    shadowed(ui, translateMessage("Place"), m, y, 0, kGrey);
    shadowed(ui, value, 640 - m, y, 2, 255, 255, 255);
    y = advanceRow(ui, y);
  } else {
    y += ui.getFontHeight();
  }
  SFastLapRecord laps[5];
  const int count = bestLapsOfTrack(laps);
  const int rank = d ? fastLapRank(d->bestLap, laps, count) : 0;
  shadowed(ui, translateMessage("Fast Lap Record"), m, y, 0, kGrey);
  if (rank > 0) {
    const float p = gRecordPulse[0].advance(frameSeconds());
    formatText(value, sizeof value, translateMessage("New Record! %s"), rankText(ui, rank));
    shadowed(ui, value, 640 - m, y, 2, int(200.0f * p), int(155.0f * p), int(66.0f * p));
  } else {
    shadowed(ui, translateMessage("Out of Ranking"), 640 - m, y, 2, 255, 255, 255);
  }
  return advanceRow(ui, y);
}

void drawTruckNameLine(CSinglePlayerUI& ui, int y) {
  const int truck = gRace.localPlayerCount > 0 ? gRace.getMyTruck(0) : -1;
  if (truck >= 0 && truck < gRace.truckCount) shadowed(ui, gRace.trucks[truck].name, 320, y, 1, kBlue);
}

}  // namespace

// ---------------------------------------------------------------- best lap times

void drawBestLapTimes(CSinglePlayerUI& ui, int x, int y, int rows) {
  const int h = ui.getFontHeight();
  shadowed(ui, translateMessage("Best Lap Times"), x, y, 0, kBlue);
  y += h;
  if (ui.randomRace) {
    shadowed(ui, translateMessage("No Records"), x, y, 0, 255, 255, 255);
    return;
  }
  SFastLapRecord laps[5];
  const int count = bestLapsOfTrack(laps);
  const float p = gBestLapPulse.advance(frameSeconds());
  const SDriverInfo* first = localDriver(0);
  const SDriverInfo* second = gRace.localPlayerCount > 1 ? localDriver(1) : nullptr;
  for (int i = 0; i < rows; ++i, y += h) {
    char text[96];
    if (i >= count || !(laps[i].time > 0.0f)) {
      formatText(text, sizeof text, "%d. --:--.---", i + 1);
      shadowed(ui, text, x, y, 0, 255, 255, 255);
      continue;
    }
    const float time = laps[i].time;
    const bool mine = (first && first->bestLap == time) || (second && second->bestLap > 0.0f && second->bestLap == time);
    const int r = mine ? int(200.0f * p) : 255, g = mine ? int(180.0f * p) : 255, b = mine ? int(120.0f * p) : 255;
    char name[64], fitted[64];
    formatText(name, sizeof name, "%d. %s", i + 1, laps[i].player);
    ui.fitText(name, fitted, sizeof fitted, 102);
    shadowed(ui, fitted, x, y, 0, r, g, b);
    char lap[kTimeTextSize], difference[kTimeTextSize];
    COverlay::printTime(time, lap, 0);
    if (i == 0) {
      copyText(text, sizeof text, lap);
    } else {
      COverlay::printTime(time - laps[0].time, difference, 0);
      formatText(text, sizeof text, "%s  (+%s)", lap, difference);
    }
    shadowed(ui, text, x + 110, y, 0, r, g, b);
  }
}

// ---------------------------------------------------------------- headings only

void drawScreenHeading(CSinglePlayerUI& ui) {
  static const struct {
    int state;
    const char* heading;
  } kHeadings[] = {{1, "Warning"},         {3, "Warning"},          {12, "Warning"},
                   {188, "Warning"},       {13, "Memory Warning"},  {14, "Memory Warning"},
                   {15, "Replay Selection"}, {16, "Replay Selection"}, {17, "Replay Mode"},
                   {18, "Replay Load Error"}, {19, "Replay File Location"}, {20, "Select Mode"},
                   {22, "Select Track"},   {23, "Select Weather"},  {24, "Select Time of Day"},
                   {26, "Select Vehicle Type"}, {28, "Select Vehicle"}, {30, "Select Color"},
                   {31, "Select Tire"},    {33, "Load Track"},      {34, "Load Track"},
                   {35, "Save Progress"}};
  for (const auto& h : kHeadings)
    if (h.state == gCurrentState) setHeading(ui, h.heading);
}

// ---------------------------------------------------------------- 21, 190: race set-up

void drawRaceSetupScreen(CSinglePlayerUI& ui) {
  setHeading(ui, gCurrentState == 190 ? "Free Roam Setup" : "Setup Race");
  if (gGameMode == kModeTimeAttack) ui.randomRace = 0;
  if (ui.randomRace != ui.shownRandomRace) {
    if (ui.shownRandomRace >= 0) loadTrackPicture(ui);
    ui.shownRandomRace = ui.randomRace;
  }
  ui.item(kItemRandomRace).setName(yesNoText(ui, ui.randomRace));
  char track[kTrackDisplayNameSize + 16];
  copyText(track, sizeof track, trackLabel(ui));
  const STrackInfo* current = gRace.currentTrackInfo();
  if (gCurrentState == 190 && !ui.randomRace && current && current->raceType == 6) {
    // A mission track is shown by its location's name.
    char location[kTrackDisplayNameSize];
    copyText(location, sizeof location, current->displayName);
    const size_t n = std::strlen(location);
    if (n > 0) location[n - 1] = 0;
    static const char* const kNames[][2] = {{"Wash ", "Washington Park"},  {"ElNorte ", "El Norte "},
                                            {"ObstaclePark ", "Obstacle Park"}, {"River ", "River Side"},
                                            {"Skull", "Skull Island"}};
    copyText(track, sizeof track, location);
    for (const auto& pair : kNames)
      if (std::strcmp(location, pair[0]) == 0) copyText(track, sizeof track, translateMessage(pair[1]));
  }
  ui.item(kItemTrack).setName(track);
  if (gGameMode == kModeTimeAttack && !gHotLapGhostRace) ui.item(kItemGhost).setName(yesNoText(ui, gGhostEnabled));
  ui.item(kItemWeather).setName(weatherLabel(ui));
  ui.item(kItemTimeOfDay).setName(timeOfDayLabel(ui));
  for (int r = 0; r < ui.list.getRowCount(); ++r)
    if (const CListItem* source = ui.list.rows[r].source) ui.list.setItemName(r, source->name);
  char value[8];
  formatText(value, sizeof value, "%d", int(ui.lapsSlider.value));
  ui.lapsSlider.setValueText(value);
  formatText(value, sizeof value, "%d", int(ui.driversSlider.value));
  ui.driversSlider.setValueText(value);
  drawBestLapTimes(ui, ui.leftMargin, 272, 5);
  drawShowroomFrame(ui);
}

// ---------------------------------------------------------------- 25: vehicle summary

void drawPreRaceScreen(CSinglePlayerUI& ui) {
  setHeading(ui, "Setup Vehicle");
  const int p = ui.localPlayer;
  if (gRace.localPlayerCount < 1) return;
  const int truck = gRace.getMyTruck(p);
  const int type = gRace.getMyTruckType(p);
  if (truck >= 0 && truck < gRace.truckCount) {
    const STruckInfo& t = gRace.trucks[truck];
    char line[128];
    formatText(line, sizeof line, "%s (%s)", t.name,
               type == 1   ? translateMessage("Career")
               : type == 2 ? translateMessage("Custom")
                           : raceClassDisplayName(t.quickClass));
    char fitted[128];
    ui.fitText(line, fitted, sizeof fitted, 640 - ui.leftMargin - ui.list.textX);
    for (int r = 0; r < ui.list.getRowCount(); ++r)
      if (ui.list.rows[r].source == &ui.item(kItemVehicleSelection)) ui.list.setItemName(r, fitted);
  }
  CColumnText& c = ui.columnText;
  c.clear();
  char value[32];
  c.addRow(translateMessage("Tire Type"), tireCutDisplayName(gRace.getMyTireCut(p)));
  c.addRow(translateMessage("Transmission"), translateMessage(gRace.getMyAutoShift(p) ? "Automatic" : "Manual"));
  if (gRace.myTruckHasRaceSprings(p)) {
    formatText(value, sizeof value, "%d", int(ui.springsSlider.value));
    c.addRow(translateMessage("Suspension"), value);
  }
  if (gRace.myTruckHasRaceGearbox(p)) {
    formatText(value, sizeof value, "%d", int(ui.axleRatioSlider.value));
    c.addRow(translateMessage("Axle Ratio"), value);
  }
  if (gRace.myTruckHasBrakeBiasController(p)) {
    formatText(value, sizeof value, "%d/%d", 100 - int(ui.brakeBalanceSlider.value), int(ui.brakeBalanceSlider.value));
    c.addRow(translateMessage("Brake Balance"), value);
  }
  if (gRace.myTruckHasRaceTransferCase(p)) {
    formatText(value, sizeof value, "%d/%d", 100 - int(ui.torqueSplitSlider.value), int(ui.torqueSplitSlider.value));
    c.addRow(translateMessage("Torque Split"), value);
  }
  formatText(value, sizeof value, "%d", int(ui.handlingSlider.value));
  c.addRow(translateMessage("Handling Balance"), value);
  const STrackInfo* track = gRace.currentTrackInfo();
  c.addRow(translateMessage("Track"), trackLabel(ui));
  c.addRow(translateMessage("Weather"), getWeatherName(unsigned(gWeather.type)));
  c.addRow(translateMessage("Time of Day"), getTimeOfDayName(unsigned(gWeather.timeOfDay)));
  const int laps = track && track->raceType == 3 ? 1 : gGameMode == kModeTimeAttack ? 20 : gRace.getLapCount();
  formatText(value, sizeof value, "%d", laps);
  c.addRow(translateMessage("Laps"), value);
}

// ---------------------------------------------------------------- 27: vehicle data

void drawVehicleScreen(CSinglePlayerUI& ui) {
  const int type = gRace.localPlayerCount > 0 ? gRace.getMyTruckType(ui.localPlayer) : 0;
  const char* kind = type == 1   ? translateMessage("Career")
                     : type == 2 ? translateMessage("Custom")
                                 : raceClassDisplayName(gTruckClassChoice);
  char heading[kHeadingSize];
  formatText(heading, sizeof heading, translateMessage("Select Vehicle (%s)"), kind);
  copyText(ui.screenHeading, sizeof ui.screenHeading, heading);
  const int index = gRace.findTruck(ui.list.getSelectedData());
  if (index < 0) return;
  const STruckInfo& t = gRace.trucks[index];
  CColumnText& c = ui.columnText;
  c.clear();
  char value[64];
  c.addRow(translateMessage("Drivetrain"), driveTypeDisplayName(t.driveType));
  formatText(value, sizeof value, "%d hp @ %d rpm", int(t.maxHP), int(t.maxHPRPM));
  c.addRow(translateMessage("Horsepower"), value);
  formatText(value, sizeof value, "%d lb-ft @ %d rpm", int(t.maxTorque), int(t.maxTorqueRPM));
  c.addRow(translateMessage("Torque"), value);
  formatText(value, sizeof value, "%d lbs", t.weight);
  c.addRow(translateMessage("Curb Weight"), value);
  formatText(value, sizeof value, "%.2f", double(t.topSpeed));
  c.addRow(translateMessage("Top Speed"), value);
}

// ---------------------------------------------------------------- 32: vehicle settings

void drawVehicleSettingsScreen(CSinglePlayerUI& ui) {
  setHeading(ui, "Select Vehicle Settings");
  const int p = ui.localPlayer;
  if (gRace.localPlayerCount > 0) {
    ui.item(kItemTireType).setName(tireCutDisplayName(gRace.getMyTireCut(p)));
    ui.item(kItemTransmission).setName(translateMessage(gRace.getMyAutoShift(p) ? "Automatic" : "Manual"));
    for (int r = 0; r < ui.list.getRowCount(); ++r)
      if (const CListItem* source = ui.list.rows[r].source) ui.list.setItemName(r, source->name);
  }
  vehicleSettingLabels(ui);
}

void vehicleSettingLabels(CSinglePlayerUI& ui) {
  const struct {
    CSlider3D* slider;
    const char* low;
    const char* high;
    int split;
  } sliders[] = {{&ui.springsSlider, "SOFT", "FIRM", 0},
                 {&ui.axleRatioSlider, "ACC", "TSPD", 0},
                 {&ui.brakeBalanceSlider, "FRNT", "REAR", 1},
                 {&ui.torqueSplitSlider, "FWD", "RWD", 1},
                 {&ui.handlingSlider, "UNDR", "OVER", 0}};
  for (const auto& s : sliders) {
    const int v = int(s.slider->value + 0.5f);
    char text[kSliderTextSize];
    if (s.split)
      formatText(text, sizeof text, "%d/%d", 100 - v, v);
    else
      formatText(text, sizeof text, "%d", v);
    s.slider->setValueText(text);
    s.slider->setMinText(translateMessage(s.low));
    s.slider->setMaxText(translateMessage(s.high));
  }
}

// ---------------------------------------------------------------- 36, 37: statistics and results

void drawPlayerStatisticsScreen(CSinglePlayerUI& ui) {
  setHeading(ui, "Player Statistics");
  const int h = ui.getFontHeight();
  int y = 80;
  drawTruckNameLine(ui, y);
  y += h;
  drawSeparatorBand(128, 512, y);
  y += int(float(h) * 0.5f);
  shadowed(ui, trackLabel(ui), 320, y, 1, kGold);
  y += h;
  drawSeparatorBand(128, 512, y);
  y += int(float(h) * 0.5f);
  const bool hotLap = gGameMode == kModeTimeAttack;
  if (!hotLap) y = drawPlaceAndRecordRows(ui, y, true);
  drawStatisticRows(ui, y, hotLap);
}

void drawRaceResultsScreen(CSinglePlayerUI& ui) {
  setHeading(ui, "Race Results");
  const int h = ui.getFontHeight();
  const bool career = gGameMode == kModeCareer;
  const bool hotLap = gGameMode == kModeTimeAttack;
  int y = career ? 64 : 80;
  // Outside the career the first line stays empty; in the career the band leads the track line.
  drawHeadlineBand(y);
  y += int(float(h) * 0.5f);
  shadowed(ui, trackLabel(ui), 320, y, 1, kGold);
  y += int(float(ui.getSmallFontHeight()) * 0.8f);
  drawHeadlineBand(y);
  y += career ? int(float(h) * 0.5f) : int(float(h) * 0.5f - 16.0f);
  if (!career) {
    y += ui.getSmallFontHeight();
    y = drawPlaceAndRecordRows(ui, y, !hotLap);
  }
  if (career && gCareerContext == 0) return;  // the career podium belongs to the career screens
  drawStatisticRows(ui, y, hotLap);
}

// ---------------------------------------------------------------- 38 to 47

void drawEndOfRaceScreen(CSinglePlayerUI& ui) {
  if (gGameMode == kModeCareer)
    setHeading(ui, gCareerContext == 2   ? "Team Options"
                   : gCareerContext != 0 ? ""
                   : gSeriesBrowseType == 2 ? "Qualifier Options"
                                            : "Series Options");
  else
    setHeading(ui, "Race Options");
  const int h = ui.getFontHeight();
  int y = 80;
  drawTruckNameLine(ui, y);
  y += h;
  drawHeadlineBand(y);
  y += int(float(h) * 0.5f);
  shadowed(ui, trackLabel(ui), 320, y, 1, 255, 255, 255);
  drawShowroomFrame(ui);
  if (gGameMode == kModeTimeAttack && !gHotLapGhostRace)
    for (int r = 0; r < ui.list.getRowCount(); ++r)
      if (ui.list.rows[r].source == &ui.item(kItemGhost)) ui.list.setItemName(r, yesNoText(ui, gGhostEnabled));
}

void drawSaveScreen(CSinglePlayerUI& ui) {
  const int s = gCurrentState;
  const bool race = gGameMode == kModeQuickRace || gGameMode == kModeCareer;
  const bool hotLap = gGameMode == kModeTimeAttack;
  if (s == 40) {
    if (race || hotLap) setHeading(ui, hotLap ? "View Hot Lap" : "View Replay");
    return;
  }
  if (race || hotLap) setHeading(ui, hotLap ? "Save Hot Lap" : "Save Replay");
  if (s != 41 && s != 42) return;
  drawShowroomFrame(ui);
  if (hotLap) {
    int y = 192;
    const int sh = ui.getSmallFontHeight();
    const int truck = gRace.localPlayerCount > 0 ? gRace.getMyTruck(0) : -1;
    ui.setTextWhite();
    ui.setTextShadow(1);
    ui.drawSmallTextCentered(truck >= 0 && truck < gRace.truckCount ? gRace.trucks[truck].name : "", 320, y, 1.0f);
    y += int(float(sh) * 1.5f);
    ui.setTextShadow(1);
    ui.drawSmallTextCentered(trackLabel(ui), 320, y, 1.0f);
    y += int(float(sh) * 1.5f);
    char lap[kTimeTextSize];
    const SDriverInfo* d = localDriver(0);
    COverlay::printTime(d ? d->bestLap : 0.0f, lap, 0);
    ui.setTextShadow(1);
    ui.drawSmallTextCentered(lap, 320, y, 1.0f);
  }
  char prompt[128];
  formatText(prompt, sizeof prompt, translateMessage("Enter the filename of the %s to save:"),
             translateMessage(hotLap ? "hot lap" : "replay"));
  ui.setTextWhite();
  drawWrappedText(ui, prompt, 16.0f, 624.0f, 80.0f, 1);
}

void drawBestLapScreen(CSinglePlayerUI& ui) {
  setHeading(ui, "Best Lap Times");
  drawBestLapTimes(ui, ui.leftMargin, 220, 5);
  const int h = ui.getFontHeight();
  int y = 80;
  shadowed(ui, trackLabel(ui), 320, y, 1, 255, 255, 255);
  y += h;
  drawHeadlineBand(y);
  drawShowroomFrame(ui);
}
