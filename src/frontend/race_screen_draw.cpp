// What the screens of states 1 to 47 and 190 draw beyond their controls:
// their headings, the values of the set-up rows, the vehicle panels, the
// race statistics and results, the end-of-race menu's lines, the saving
// prompts and the best-lap table.
#include <cstring>
#include <iterator>
#include <tuple>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "frontend/end_of_race.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/menu_text.h"
#include "frontend/mission_screens.h"
#include "frontend/race_screen_draw.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/overlay.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "render/texture_cache.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "world/race_state.h"
#include "world/weather.h"

namespace {

// Header blue, label grey, highlight gold.
constexpr int kBlue[3] = {112, 152, 254};
constexpr int kGrey[3] = {192, 192, 192};
constexpr int kGold[3] = {200, 180, 120};
// The better of two players' values on the statistics screen.
constexpr int kOrange[3] = {220, 125, 29};

void setHeading(CSinglePlayerUI& ui, const char* heading) {
  copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage(heading));
}

// Shadowed text in a colour, aligned 0 left, 1 centred, 2 right.
void shadowed(CSinglePlayerUI& ui, const char* text, int x, int y, int align, int r, int g, int b) {
  ui.setTextColor(r, g, b);
  drawShadowedText(ui, text, x, y, align);
}
void shadowed(CSinglePlayerUI& ui, const char* text, int x, int y, int align, const int (&c)[3]) {
  drawShadowedText(ui, text, x, y, align, c);
}

const SDriverInfo* localDriver(int player) {
  if (player >= gRace.localPlayerCount) return nullptr;
  const int d = gRace.findLocalPlayerDriver(player);
  return d >= 0 && d < gRace.driverCount ? &gRace.drivers[d] : nullptr;
}

// A time, or "DNF" translated at any length (out holds kMaxMessageLength).
void timeText(float seconds, char* out, bool dnf) {
  if (dnf)
    copyText(out, kMaxMessageLength, translateMessage("DNF"));
  else
    COverlay::printTime(seconds, out, 0);
}

// The current track's best laps (at most five), kept under its file name.
int bestLapsOfTrack(SFastLapRecord (&laps)[5]) {
  const STrackInfo* track = gRace.currentTrackInfo();
  return track ? gRace.getFastLapsForTrack(track->fileName, laps, 5) : 0;
}

SPulse gRecordPulse[2];  // the "New Record!" values of the two players

// ---------------------------------------------------------------- the statistics rows

// The value columns of the statistics (36) and results (37): one local
// player's values right-aligned at 640 - m; with two, player 1's at 440 - m
// and player 2's at 640 - m, the better of the two values in `better`.
struct SStatColumns {
  const SDriverInfo* driver[2] = {};
  int players = 1;
  int x[2] = {};
  const int* better = kGold;
};

SStatColumns statColumns(const CSinglePlayerUI& ui, const int (&better)[3]) {
  SStatColumns c;
  c.players = gRace.localPlayerCount > 1 ? 2 : 1;
  c.driver[0] = localDriver(0);
  c.driver[1] = c.players > 1 ? localDriver(1) : nullptr;
  c.x[0] = c.players > 1 ? 440 - ui.leftMargin : 640 - ui.leftMargin;
  c.x[1] = 640 - ui.leftMargin;
  c.better = better;
  return c;
}

// Whether a player's value is at least as good as the other's: a value of
// 0 or less never is; one above 0 is against one of 0 or less.
bool atLeastAsGood(float mine, float other, bool lowerIsBetter) {
  if (!(mine > 0.0f)) return false;
  if (!(other > 0.0f)) return true;
  return lowerIsBetter ? mine <= other : mine >= other;
}

// One row: the label and each player's value; with two players the better
// values in the columns' colour, the others white.
void drawStatRow(CSinglePlayerUI& ui, int& y, const SStatColumns& c, const char* label, const char (*text)[kMaxMessageLength],
                 const float* measure, bool lowerIsBetter, bool firstOnly = false) {
  shadowed(ui, translateMessage(label), ui.leftMargin, y, 0, kGrey);
  const int columns = firstOnly ? 1 : c.players;
  for (int p = 0; p < columns; ++p) {
    if (c.players > 1 && !firstOnly && atLeastAsGood(measure[p], measure[1 - p], lowerIsBetter))
      shadowed(ui, text[p], c.x[p], y, 2, c.better[0], c.better[1], c.better[2]);
    else
      shadowed(ui, text[p], c.x[p], y, 2, 255, 255, 255);
  }
  y = advanceRow(ui, y);
}

// The statistics rows for the local players' drivers; the shortest lap
// distance (the first player's only) ends them where `shortestLap` is set.
int drawStatisticRows(CSinglePlayerUI& ui, int y, bool hotLap, bool shortestLap, const SStatColumns& c) {
  char text[2][kMaxMessageLength] = {};
  float measure[2] = {};
  const auto each = [&](auto fill) {
    for (int p = 0; p < c.players; ++p) fill(p, c.driver[p]);
  };
  if (!hotLap) {
    each([&](int p, const SDriverInfo* d) {
      measure[p] = d ? d->raceTime : 0.0f;
      timeText(measure[p], text[p], !(measure[p] > 0.0f));
    });
    drawStatRow(ui, y, c, "Total Time", text, measure, true);
  }
  each([&](int p, const SDriverInfo* d) {
    measure[p] = d && d->lapsDone >= 1 ? d->bestLap : 0.0f;
    timeText(d ? d->bestLap : 0.0f, text[p], !d || d->lapsDone < 1);
  });
  drawStatRow(ui, y, c, "Fastest Lap Time", text, measure, true);
  each([&](int p, const SDriverInfo* d) {
    measure[p] = d ? d->averageLap : 0.0f;
    timeText(measure[p], text[p], !(measure[p] > 0.0f));
  });
  drawStatRow(ui, y, c, "Average Lap Time", text, measure, true);
  const auto speedRow = [&](const char* label, float SDriverInfo::*field) {
    each([&](int p, const SDriverInfo* d) {
      measure[p] = d ? d->*field : 0.0f;
      formatText(text[p], sizeof text[p], "%.2f %s", double(CBaseUI::convertSpeed(measure[p])),
                 CBaseUI::getSpeedUnit());
    });
    drawStatRow(ui, y, c, label, text, measure, false);
  };
  speedRow("Top Speed", &SDriverInfo::topSpeed);
  if (gGameMode != kModeCareer) speedRow("Average Speed", &SDriverInfo::averageSpeed);
  each([&](int p, const SDriverInfo* d) {
    measure[p] = d ? d->jumpLength : 0.0f;
    formatText(text[p], sizeof text[p], "%.2f %s", double(CBaseUI::convertDistance(measure[p])),
               CBaseUI::getDistanceUnit());
  });
  drawStatRow(ui, y, c, "Longest Jump", text, measure, false);
  each([&](int p, const SDriverInfo* d) {
    measure[p] = d ? d->hangTime : 0.0f;
    COverlay::printTime(measure[p], text[p], 0);
  });
  drawStatRow(ui, y, c, "Longest Hang Time", text, measure, false);
  if (shortestLap) {
    const float distance = c.driver[0] ? c.driver[0]->shortestLapDistance : 0.0f;
    if (distance > 0.0f)
      formatText(text[0], sizeof text[0], "%.2f %s", double(CBaseUI::convertDistance(distance)),
                 CBaseUI::getDistanceUnit());
    else
      copyText(text[0], sizeof text[0], translateMessage("DNF"));
    drawStatRow(ui, y, c, "Shortest Lap Distance", text, measure, false, true);
  }
  return y;
}

// With two local players, their names over the two value columns.
int drawColumnNames(CSinglePlayerUI& ui, int y, const SStatColumns& c, bool profileNames) {
  if (c.players < 2) return y;
  for (int p = 0; p < 2; ++p) {
    const char* name = profileNames  ? gRace.getProfileName(gRace.getLocalPlayerProfile(p))
                       : c.driver[p] ? c.driver[p]->name
                                     : "";
    shadowed(ui, name, c.x[p], y, 2, kBlue);
  }
  y += ui.getFontHeight();
  drawSeparatorBand(ui.leftMargin, 640 - ui.leftMargin, y);
  return y + int(float(ui.getFontHeight()) * 0.25f);
}

int drawFastLapRecordRow(CSinglePlayerUI& ui, int y, const SStatColumns& c);

// "Place" and "Fast Lap Record" of the local players.
int drawPlaceAndRecordRows(CSinglePlayerUI& ui, int y, bool placeRow, const SStatColumns& c) {
  char text[2][kMaxMessageLength] = {};
  if (placeRow) {
    float measure[2] = {};
    for (int p = 0; p < c.players; ++p) {
      const SDriverInfo* d = c.driver[p];
      // A player who did not complete the race's laps has no place. Outside
      // the career this holds for lap races: their ranking leaves drivers
      // without a time in slot order, which would show a player who left
      // before anyone finished as first; a scored race ranks all by score.
      const bool lapRace = gGameMode == kModeCareer || !isScoredRaceType(raceType);
      const bool unfinished = d && lapRace && d->lapsDone < gRace.getLapCount();
      const int place = d && !unfinished ? d->place : 0;
      measure[p] = place > 0 ? float(place) : 0.0f;
      formatText(text[p], sizeof text[p], "%s/%d", rankText(ui, place), gRace.driverCount);
    }
    drawStatRow(ui, y, c, "Place", text, measure, true);
  } else {
    y += ui.getFontHeight();
  }
  return drawFastLapRecordRow(ui, y, c);
}

// "Fast Lap Record": each player's best lap placed among the track's five
// best, pulsing, or "Out of Ranking".
int drawFastLapRecordRow(CSinglePlayerUI& ui, int y, const SStatColumns& c) {
  const int m = ui.leftMargin;
  char text[2][kMaxMessageLength] = {};
  SFastLapRecord laps[5];
  const int count = bestLapsOfTrack(laps);
  shadowed(ui, translateMessage("Fast Lap Record"), m, y, 0, kGrey);
  for (int p = 0; p < c.players; ++p) {
    const SDriverInfo* d = c.driver[p];
    const int rank = d ? fastLapRank(d->bestLap, laps, count) : 0;
    if (rank > 0) {
      const float v = gRecordPulse[p].advance(frameSeconds());
      formatText(text[p], sizeof text[p], translateFormat("New Record! %s"), rankText(ui, rank));
      shadowed(ui, text[p], c.x[p], y, 2, int(200.0f * v), int(155.0f * v), int(66.0f * v));
    } else {
      shadowed(ui, translateMessage("Out of Ranking"), c.x[p], y, 2, 255, 255, 255);
    }
  }
  return advanceRow(ui, y);
}

// ---------------------------------------------------------------- the career podium

constexpr int kPodiumTableY = 296;
constexpr int kPodiumLabelRight = 438;
constexpr int kPodiumCentreX = 448;
constexpr int kPodiumValueX = 512;
constexpr float kPodiumLineStep = 4.3f;
struct SPodiumPlace {
  int x, y, size;
  uint32_t plate;
};
constexpr SPodiumPlace kPodiumPlaces[3] = {
    {264, 120, 112, 0xFFE1E196u}, {86, 136, 96, 0xFFC8C8E6u}, {450, 136, 96, 0xFFC8AA78u}};
SPulse gRecordLapPulse;  // the podium's "Record Lap!"
STextureRef gPodiumPictures[3] = {};

// Podium slot of the places 1 to 3: its name and picture (empty for none).
struct SPodiumEntry {
  const char* name = "";
  const char* picture = "";
};

void drawPodiumPlace(CSinglePlayerUI& ui, int slot, const SPodiumEntry& entry, const char* ordinal) {
  const SPodiumPlace& p = kPodiumPlaces[slot];
  const int x = p.x, y = p.y, s = p.size;
  drawWaveBar(x - 9, y - 8, x + s + 7, y + s + 7, p.plate, 0);
  constexpr uint32_t kDark = 0xFF191919u;
  drawWaveBar(x - 9, y - 8, x, y + s + 7, kDark, 0);
  drawWaveBar(x - 9, y - 8, x + s + 7, y, kDark, 0);
  drawWaveBar(x - 9, y + s - 1, x + s + 7, y + s + 8, kDark, 0);
  drawWaveBar(x + s - 1, y - 8, x + s + 8, y + s + 7, kDark, 0);
  STextureRef& picture = gPodiumPictures[slot];
  if (entry.picture[0]) {
    if (std::strcmp(picture.name, entry.picture) != 0 || !isTextureCached(picture))
      CMini3D::cacheTextureAtFullSize(picture, entry.picture);
    spriteStruct sprite = {};
    sprite.x = float(x);
    sprite.y = float(y);
    sprite.width = sprite.height = float(s);
    sprite.uLeft = sprite.vTop = 1.0f;
    sprite.uRight = sprite.vBottom = 128.0f;
    sprite.textureSize = 128.0f;
    sprite.texture = &picture;
    sprite.colour = 0xFDFFFFFFu;
    drawSprite(sprite);
  }
  const int h = ui.getFontHeight();
  shadowed(ui, ordinal, x + s / 2, y + s + int(float(h) * 0.5f), 1, 255, 255, 255);
  shadowed(ui, entry.name, x + s / 2, y + s + int(float(h) * 1.5f), 1, 255, 255, 255);
}

// One line of the ranking block: the label right-aligned and ":" in gold
// (the label in `labelColour`), the value centred.
void drawRankingLine(CSinglePlayerUI& ui, int y, const char* label, const int (&labelColour)[3], const char* value) {
  shadowed(ui, label, kPodiumLabelRight, y, 2, labelColour);
  shadowed(ui, ":", kPodiumCentreX, y, 1, kGold);
  shadowed(ui, value, kPodiumValueX, y, 1, 255, 255, 255);
}

// The career series event's results: the first three on the podium with
// their faces, and the local player's ranking, the money of this event, the
// series standing (or, after the last event, the series' prize) and the
// fastest lap.
// The first driver's standing by series points among the first eight of the
// list, from 0 for the best: one place ahead of each other driver with no
// more points. Counted among the drivers that raced (a series event runs
// fewer than eight), so that the best of them is first.
int seriesRankingPlace() {
  const int n = gRace.driverCount < 8 ? gRace.driverCount : 8;
  if (n < 1) return -1;
  const int mine = gRace.drivers[0].points;
  int below = 0;
  for (int i = 1; i < n; ++i)
    if (gRace.drivers[i].points <= mine) ++below;
  return n - 1 - below;
}

const char* seriesRankingText(const char* const* ordinal) {
  const int rank = seriesRankingPlace();
  return rank >= 0 && rank < 6 ? ordinal[rank] : translateMessage("N/A");
}

void drawCareerPodium(CSinglePlayerUI& ui) {
  static const char* const kOrdinals[6] = {"1st", "2nd", "3rd", "4th", "5th", "6th"};
  const char* ordinal[6];
  for (int i = 0; i < 6; ++i) ordinal[i] = translateMessage(kOrdinals[i]);
  SPodiumEntry podium[3];
  const SDriverInfo* me = localDriver(0);
  const bool dnf = !me || !(me->raceTime > 0.0f);
  const char* myPlace = translateMessage("N/A");
  for (int i = 0; i < gRace.driverCount; ++i) {
    const SDriverInfo& d = gRace.drivers[i];
    if (d.human && !d.remote) {
      if (!(d.raceTime > 0.0f)) {
        myPlace = translateMessage("DNF");
      } else if (d.place >= 1 && d.place <= 6) {
        myPlace = ordinal[d.place - 1];
        if (d.place <= 3) podium[d.place - 1] = {gRace.getProfileName(gRace.getLocalPlayerProfile(0)), "profFace1.tif"};
      } else {
        myPlace = translateMessage("N/A");
      }
    } else if (d.rosterIndex != -1 && d.place >= 1 && d.place <= 3) {
      podium[d.place - 1] = {d.name, d.portrait};
    }
    if (dnf)
      for (int k = 0; k < 3; ++k)
        podium[k] = k + 1 < gRace.driverCount
                        ? SPodiumEntry{gRace.drivers[k + 1].name, gRace.drivers[k + 1].portrait}
                        : SPodiumEntry{};
  }

  const int h = ui.getFontHeight();
  const int m = ui.leftMargin;
  const int blockBottom = kPodiumTableY + int(float(h) * kPodiumLineStep);
  drawWaveBar(m, kPodiumTableY - 8, 640 - m, kPodiumTableY - 4, kSeparatorBand, 0);
  drawWaveBar(m, blockBottom, 640 - m, blockBottom + 4, kSeparatorBand, 0);
  int y = kPodiumTableY;
  drawRankingLine(ui, y, translateMessage("Ranking"), kGold, myPlace);
  y += h;
  char money[32];
  gRace.formatMoney(gRace.driverCount > 0 ? gRace.getMySeriesMoney() : 0, money, sizeof money);
  drawRankingLine(ui, y, translateMessage("Cash Prize"), kGold, dnf ? translateMessage("DNF") : money);
  const bool series = gSeriesBrowseType != 2;
  if (series) {
    y += h;
    if (anotherSeriesEventFollows()) {
      drawRankingLine(ui, y, translateMessage("Series Ranking"), kGold, seriesRankingText(ordinal));
    } else {
      gRace.formatMoney(gRace.driverCount > 0 ? gRace.getSeriesPrize(0) : 0, money, sizeof money);
      drawRankingLine(ui, y, translateMessage("Series Winnings"), kGold, money);
    }
  }
  y = kPodiumTableY + h * (series ? 3 : 2);
  SFastLapRecord laps[5];
  const int count = bestLapsOfTrack(laps);
  const int rank = me ? fastLapRank(me->bestLap, laps, count) : 0;
  char lap[kMaxMessageLength];
  timeText(me ? me->bestLap : 0.0f, lap, dnf);
  if (rank == 1) {
    const float v = gRecordLapPulse.advance(frameSeconds());
    const int pulse[3] = {int(220.0f * v), int(155.0f * v), int(66.0f * v)};
    drawRankingLine(ui, y, translateMessage("Record Lap!"), pulse, lap);
  } else {
    drawRankingLine(ui, y, translateMessage("Fastest Lap"), kGold, lap);
  }
  for (int p = 0; p < 3; ++p) drawPodiumPlace(ui, p, podium[p], ordinal[p]);
}

}  // namespace

// ---------------------------------------------------------------- column text under the list

// The y just under the list's shown rows, plus 6.
int belowListRows(const CSinglePlayerUI& ui) {
  const CComponentList& list = ui.list;
  int shown = list.getRowCount() - list.getFirstVisibleRow();
  if (list.visibleRows > 0 && shown > list.visibleRows) shown = list.visibleRows;
  if (shown < 0) shown = 0;
  return list.getRowY(shown) + 6;
}

// The column text cleared and placed at (m, y): labels blue, values white,
// the main font, its first column reaching the list's row texts; a band
// just above it when asked for.
void startColumnText(CSinglePlayerUI& ui, int y, bool band) {
  const int m = ui.leftMargin;
  if (band) drawWaveBar(m, y - 5, 640 - m, y - 1, kSeparatorBand, 0);
  CColumnText& c = ui.columnText;
  c.clear();
  c.setFont(ui.mainFont);
  c.setColors(0xFF7098FEu, 0xFFFFFFFFu);
  c.placement = 1;
  c.setPosition(m, y);
  if (ui.list.textX > m) c.setColumnWidth(0, ui.list.textX - m);
}

// The y after the column text's last row.
int columnTextBottom(const CSinglePlayerUI& ui) { return ui.columnText.getRowY(ui.columnText.rowCount); }

void addTuningRows(CSinglePlayerUI& ui) {
  const int p = ui.localPlayer;
  CColumnText& c = ui.columnText;
  char value[32];
  c.addRow(translateMessage("Tire Type"), tireCutDisplayName(gRace.getMyTireCut(p)));
  c.addRow(translateMessage("Transmission"), gearboxDisplayName(gRace.getMyAutoShift(p) ? 1 : 0));
  if (gRace.myTruckHasRaceSprings(p)) {
    formatText(value, sizeof value, "%d", int(ui.springsSlider.value));
    c.addRow(translateMessage("Suspension"), value);
  }
  if (gRace.myTruckHasRaceGearbox(p)) {
    formatText(value, sizeof value, "%d", int(ui.axleRatioSlider.value));
    c.addRow(translateMessage("Axle Ratio"), value);
  }
  // The two splits read front/rear out of the slider's range.
  for (const auto& [has, slider, label] :
       {std::tuple{gRace.myTruckHasBrakeBiasController(p), &ui.brakeBalanceSlider, "Brake Balance"},
        std::tuple{gRace.myTruckHasRaceTransferCase(p), &ui.torqueSplitSlider, "Torque Split"}}) {
    if (!has) continue;
    formatText(value, sizeof value, "%d/%d", int(slider->maximum - slider->value), int(slider->value));
    c.addRow(translateMessage(label), value);
  }
  formatText(value, sizeof value, "%d", int(ui.handlingSlider.value));
  c.addRow(translateMessage("Handling Balance"), value);
}

namespace {

void drawTruckNameLine(CSinglePlayerUI& ui, int y) {
  const int truck = gRace.localPlayerCount > 0 ? gRace.getMyTruck(0) : -1;
  if (truck >= 0 && truck < gRace.truckCount) shadowed(ui, gRace.trucks[truck].name, 320, y, 1, kBlue);
}

}  // namespace

// ---------------------------------------------------------------- best lap times

// The best-lap table's highlighted row turns where the frame's step took it;
// the UI frame time is at most a quarter second, so the colour stays in range.
SPulse gBestLapPulse{0.0f, 0, 0};

void drawBestLapTimes(CSinglePlayerUI& ui, int x, int y, int rows) {
  const int h = ui.getFontHeight();
  // The panel's texts carry no drop shadow.
  const auto plain = [&](const char* text, int at, int r, int g, int b) {
    ui.setTextColor(r, g, b);
    ui.drawText(text, at, y, 1.0f);
  };
  plain(translateMessage("Best Lap Times"), x, kBlue[0], kBlue[1], kBlue[2]);
  y += h;
  if (ui.randomRace) {
    plain(translateMessage("No Records"), x, 255, 255, 255);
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
      plain(text, x, 255, 255, 255);
      continue;
    }
    const float time = laps[i].time;
    const bool mine =
        (first && first->bestLap == time) || (second && second->bestLap > 0.0f && second->bestLap == time);
    const int r = mine ? int(200.0f * p) : 255, g = mine ? int(180.0f * p) : 255, b = mine ? int(120.0f * p) : 255;
    char name[64], fitted[64];
    formatText(name, sizeof name, "%d. %s", i + 1, laps[i].player);
    ui.fitText(name, fitted, sizeof fitted, 102);
    plain(fitted, x, r, g, b);
    char lap[kTimeTextSize], difference[kTimeTextSize];
    COverlay::printTime(time, lap, 0);
    if (i == 0) {
      copyText(text, sizeof text, lap);
    } else {
      COverlay::printTime(time - laps[0].time, difference, 0);
      formatText(text, sizeof text, "%s  (+%s)", lap, difference);
    }
    plain(text, x + 110, r, g, b);
  }
}

// ---------------------------------------------------------------- headings only

void drawScreenHeading(CSinglePlayerUI& ui) {
  static const struct {
    int state;
    const char* heading;
  } kHeadings[] = {{1, "Warning"},
                   {3, "Warning"},
                   {12, "Warning"},
                   {188, "Warning"},
                   {13, "Memory Warning"},
                   {14, "Memory Warning"},
                   {15, "Replay Selection"},
                   {16, "Replay Selection"},
                   {17, "Replay Mode"},
                   {18, "Replay Load Error"},
                   {19, "Replay File Location"},
                   {20, "Select Mode"},
                   {22, "Select Track"},
                   {23, "Select Weather"},
                   {24, "Select Time of Day"},
                   {26, "Select Vehicle Type"},
                   {28, "Select Vehicle"},
                   {30, "Select Color"},
                   {31, "Select Tire"},
                   {33, "Load Track"},
                   {34, "Load Track"},
                   {35, "Save Progress"}};
  for (const auto& h : kHeadings)
    if (h.state == gCurrentState) setHeading(ui, h.heading);
  // The main menu shows the chosen mode's help under its rows.
  if (gCurrentState == kStateMainMenu) ui.list.setArea(1, ui.list.textX, 256, 640 - ui.leftMargin, 384);
}

// ---------------------------------------------------------------- 21, 190: race set-up

namespace {

// The track label of the free-roam screens: a light track (race type 6) is
// named by its location, the known locations by their full names.
void freeRoamTrackLabel(const CSinglePlayerUI& ui, char* out, int outSize) {
  copyText(out, size_t(outSize), trackLabel(ui));
  const STrackInfo* current = gRace.currentTrackInfo();
  if (ui.randomRace || !current || current->raceType != 6) return;
  missionTrackLocation(current->displayName, out, outSize);
}

}  // namespace

void drawRaceSetupScreen(CSinglePlayerUI& ui) {
  setHeading(ui, gCurrentState == 190 ? "Free Roam Setup" : "Setup Race");
  if (gGameMode == kModeTimeAttack) ui.randomRace = 0;
  if (ui.randomRace != ui.shownRandomRace) {
    if (ui.shownRandomRace >= 0) loadTrackPicture(ui);
    ui.shownRandomRace = ui.randomRace;
  }
  ui.item(kItemRandomRace).setName(yesNoText(ui, ui.randomRace));
  char track[kTrackDisplayNameSize + 16];
  if (gCurrentState == 190)
    freeRoamTrackLabel(ui, track, sizeof track);
  else
    copyText(track, sizeof track, trackLabel(ui));
  ui.item(kItemTrack).setName(track);
  if (gGameMode == kModeTimeAttack && !gHotLapGhostRace) ui.item(kItemGhost).setName(yesNoText(ui, gGhostEnabled));
  ui.item(kItemWeather).setName(weatherLabel(ui));
  ui.item(kItemTimeOfDay).setName(timeOfDayLabel(ui));
  // The two-player row keeps the player-count choice up to date in quick
  // race, and with it the single local player when two controllers are not
  // plugged in; the set-up screen does not list the row.
  if (gGameMode == kModeQuickRace) ui.item(kItemTwoPlayerMode).setName(playerModeText(ui, ui.twoPlayerMode));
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
  startColumnText(ui, belowListRows(ui));
  char value[32];
  addTuningRows(ui);
  // The tuning block is drawn now; the event block below it is the column text's next fill.
  c.draw();
  const int eventY = columnTextBottom(ui) + 8;
  startColumnText(ui, eventY);
  // A career series event is raced on its own track, weather, time of day and laps.
  const SSeriesEvent* event = gGameMode == kModeCareer && gCareerContext == 0 ? gRace.currentSeriesEvent() : nullptr;
  if (event && event->track >= 0 && event->track < gRace.trackCount) {
    c.addRow(translateMessage("Event"), gRace.series[gRace.currentSeries].displayName);
    c.addRow(translateMessage("Track"), gRace.tracks[event->track].displayName);
    c.addRow(translateMessage("Weather"), getWeatherName(unsigned(event->weather)));
    c.addRow(translateMessage("Time of Day"), getTimeOfDayName(unsigned(event->timeOfDay)));
    formatText(value, sizeof value, "%d", event->laps);
    c.addRow(translateMessage("Laps"), value);
    return;
  }
  // The track the race is set for: a random race has drawn its own by now.
  const STrackInfo* track = gRace.currentTrackInfo();
  char trackText[kTrackDisplayNameSize + 16];
  copyText(trackText, sizeof trackText, track ? track->displayName : "");
  if (gGameMode == kModeFreeRoam && track && track->raceType == 6)
    missionTrackLocation(track->displayName, trackText, sizeof trackText);
  c.addRow(translateMessage("Track"), trackText);
  c.addRow(translateMessage("Weather"), getWeatherName(unsigned(gWeather.type)));
  c.addRow(translateMessage("Time of Day"), getTimeOfDayName(unsigned(gWeather.timeOfDay)));
  const int laps = track && track->raceType == 3 ? 1 : gGameMode == kModeTimeAttack ? 20 : gRace.getLapCount();
  formatText(value, sizeof value, "%d", laps);
  c.addRow(translateMessage("Laps"), value);
}

// ---------------------------------------------------------------- 27: vehicle data

namespace {

// The description box of the vehicle list: 192 x 176 at the bottom right,
// the truck's class, engine, displacement and measures. `key` names the
// truck described, so that the box is rebuilt only for another one.
void describeTruck(CSinglePlayerUI& ui, const STruckInfo& t, int key) {
  constexpr int kBoxWidth = 192, kBoxHeight = 176;
  ui.infoBox.setBounds(640 - kBoxWidth - ui.leftMargin, 432 - kBoxHeight, kBoxWidth, kBoxHeight);
  ui.infoBox.margin = 2;
  char engine[96];
  if (t.aspiration == 1 || t.aspiration == 2)
    formatText(engine, sizeof engine, "%s %s", engineLayoutDisplayName(t.engineType),
               aspirationDisplayName(t.aspiration));
  else
    copyText(engine, sizeof engine, engineLayoutDisplayName(t.engineType));
  char text[1024];
  truckDescription(t, engine, text, sizeof text);
  ui.infoBox.setText(text);
  ui.describedTruck = key;
}

// The owned career truck of a row of the career vehicle list: the list holds
// one row for each owned truck of the truck list, in the order owned.
int ownedSlotOfRow(const CSinglePlayerUI& ui, int row) {
  const int count = gRace.getMyTruckCount(ui.localPlayer, 1);
  for (int n = 0, r = 0; n < count && n < kMaxCareerTrucks; ++n) {
    const int index = gRace.getMyTruck(ui.localPlayer, n, 1);
    if (index < 0 || index >= gRace.truckCount) continue;
    if (r++ == row) return n;
  }
  return -1;
}

}  // namespace

void drawVehicleScreen(CSinglePlayerUI& ui) {
  const int type = gRace.localPlayerCount > 0 ? gRace.getMyTruckType(ui.localPlayer) : 0;
  const char* kind = type == 1   ? translateMessage("Career")
                     : type == 2 ? translateMessage("Custom")
                                 : raceClassDisplayName(gTruckClassChoice);
  char heading[kHeadingSize];
  formatText(heading, sizeof heading, translateFormat("Select Vehicle (%s)"), kind);
  copyText(ui.screenHeading, sizeof ui.screenHeading, heading);
  // The vehicle data stand under the list without a band; with no truck to
  // describe (no truck of the class shown) there are none.
  startColumnText(ui, belowListRows(ui), false);
  // A career truck is described as owned, with its installed parts; the
  // others as the truck list has them. Career keys count down from -2 so
  // that they never meet a truck-list index.
  const STruckInfo* truck = nullptr;
  int key = -1;
  if (type == 1) {
    const int slot = ownedSlotOfRow(ui, ui.list.getSelection());
    if (slot < 0) return;
    truck = &ui.ownedTrucks[slot];
    key = -2 - slot;
  } else {
    key = gRace.findTruck(ui.list.getSelectedData());
    if (key < 0) return;
    truck = &gRace.trucks[key];
  }
  const STruckInfo& t = *truck;
  if (key != ui.describedTruck) describeTruck(ui, t, key);
  CColumnText& c = ui.columnText;
  char value[64];
  c.addRow(translateMessage("Drivetrain"), driveTypeDisplayName(t.driveType));
  formatText(value, sizeof value, translateFormat("%d hp @ %d rpm"), int(t.maxHP), int(t.maxHPRPM));
  c.addRow(translateMessage("Horsepower"), value);
  formatText(value, sizeof value, translateFormat("%d lb-ft @ %d rpm"), int(t.maxTorque), int(t.maxTorqueRPM));
  c.addRow(translateMessage("Torque"), value);
  formatText(value, sizeof value, translateFormat("%d lbs"), t.weight);
  c.addRow(translateMessage("Curb Weight"), value);
  formatText(value, sizeof value, "%.2f", double(t.topSpeed));
  c.addRow(translateMessage("Top Speed"), value);
  // The two ratings are shown as level bars in the value column.
  const struct {
    const char* label;
    float rating;
  } ratings[] = {{"Acceleration", t.acceleration}, {"Handling", t.handling}};
  // The rows first: their labels may widen the first column the bars stand beside.
  for (const auto& r : ratings) c.addRow(translateMessage(r.label), "");
  const int first = c.rowCount - int(std::size(ratings));
  for (int i = 0; i < int(std::size(ratings)); ++i)
    drawLevelBar(ui, c.getColumnRight(0), c.getRowY(first + i), ratings[i].rating);
}

// ---------------------------------------------------------------- 32: vehicle settings

void drawVehicleSettingsScreen(CSinglePlayerUI& ui) {
  setHeading(ui, "Select Vehicle Settings");
  // The chosen setting's help under the rows.
  ui.list.setArea(1, ui.leftMargin, 310, 640 - ui.leftMargin, 400);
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

namespace {

// The series being raced in the career; null outside it or without one.
const SSeriesInfo* careerSeriesShown() {
  if (gGameMode != kModeCareer || gCurrentSeries < 0 || gCurrentSeries >= gRace.seriesCount) return nullptr;
  return &gRace.series[gCurrentSeries];
}

// The race line: "series - track" in the career, the track alone elsewhere.
void raceLineText(const CSinglePlayerUI& ui, char* out, int outSize) {
  if (const SSeriesInfo* s = careerSeriesShown())
    formatText(out, size_t(outSize), "%s - %s", s->displayName, trackLabel(ui));
  else
    copyText(out, size_t(outSize), trackLabel(ui));
}

// "Cash Won": the player's money of the event, of the series' purse
// (`ofSeries`) or of the prize the event offered.
int drawCashWonRow(CSinglePlayerUI& ui, int y, const SStatColumns& c, bool ofSeries) {
  int prize = 0;
  if (const SSeriesInfo* s = careerSeriesShown()) {
    if (ofSeries)
      prize = s->purse;
    else if (gCurrentSeriesEvent >= 0 && gCurrentSeriesEvent < s->eventCount && gCurrentSeriesEvent < kMaxSeriesEvents)
      prize = s->events[gCurrentSeriesEvent].purse;
  }
  char won[32], offered[32], text[80];
  CRace::formatMoney(gRace.driverCount > 0 ? gRace.getMySeriesMoney() : 0, won, sizeof won);
  CRace::formatMoney(prize, offered, sizeof offered);
  formatText(text, sizeof text, translateFormat("%s of %s"), won, offered);
  shadowed(ui, translateMessage("Cash Won"), ui.leftMargin, y, 0, kGrey);
  shadowed(ui, text, c.x[0], y, 2, 255, 255, 255);
  return advanceRow(ui, y);
}

}  // namespace

void drawPlayerStatisticsScreen(CSinglePlayerUI& ui) {
  setHeading(ui, "Player Statistics");
  const int h = ui.getFontHeight();
  const SStatColumns c = statColumns(ui, kOrange);
  int y = 80;
  if (c.players > 1) {
    // The player with the lower place wins; on equal places the second is named.
    const int place0 = c.driver[0] ? c.driver[0]->place : 0, place1 = c.driver[1] ? c.driver[1]->place : 0;
    const int winner = place0 > 0 && (place1 <= 0 || place0 < place1) ? 0 : 1;
    char line[96];
    formatText(line, sizeof line, translateFormat("%s wins!"),
               gRace.getProfileName(gRace.getLocalPlayerProfile(winner)));
    ui.setTextColor(kBlue[0], kBlue[1], kBlue[2]);
    ui.setTextShadow(1);
    ui.drawSmallTextCentered(line, 320, y, 1.0f);
  } else {
    drawTruckNameLine(ui, y);
  }
  y += h;
  drawSeparatorBand(128, 512, y);
  y += int(float(h) * 0.5f);
  char raceLine[192];
  raceLineText(ui, raceLine, sizeof raceLine);
  shadowed(ui, raceLine, 320, y, 1, kGold);
  y += h;
  drawSeparatorBand(128, 512, y);
  y += int(float(h) * 0.5f);
  const bool hotLap = gGameMode == kModeTimeAttack;
  if (!hotLap) {
    y = drawColumnNames(ui, y, c, true);
    y = drawPlaceAndRecordRows(ui, y, true, c);
  } else {
    // A hot lap has no place, but its lap may still make the track's records.
    y = drawFastLapRecordRow(ui, y, c);
  }
  if (gGameMode == kModeCareer) y = drawCashWonRow(ui, y, c, true);
  // The player's own statistics always end with the shortest lap distance.
  drawStatisticRows(ui, y, hotLap, true, c);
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
  char raceLine[192];
  raceLineText(ui, raceLine, sizeof raceLine);
  shadowed(ui, raceLine, 320, y, 1, kGold);
  y += int(float(ui.getSmallFontHeight()) * 0.8f);
  drawHeadlineBand(y);
  // The half line is rounded before the 16 pixels come off.
  y += career ? int(float(h) * 0.5f) : int(float(h) * 0.5f) - 16;
  const SStatColumns c = statColumns(ui, kGold);
  if (!career) {
    y += ui.getSmallFontHeight();
    if (!hotLap) y = drawColumnNames(ui, y, c, false);
    y = drawPlaceAndRecordRows(ui, y, !hotLap, c);
  }
  if (career && gCareerContext == 0) {
    drawCareerPodium(ui);
    return;
  }
  if (career) y = drawCashWonRow(ui, y, c, false);
  // The results show the shortest lap distance of a hot lap only.
  drawStatisticRows(ui, y, hotLap, hotLap, c);
}

// ---------------------------------------------------------------- 38 to 47

void drawEndOfRaceScreen(CSinglePlayerUI& ui) {
  if (gGameMode == kModeCareer)
    setHeading(ui, gCareerContext == 2      ? "Team Options"
                   : gCareerContext != 0    ? ""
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
  char raceLine[192];
  raceLineText(ui, raceLine, sizeof raceLine);
  shadowed(ui, raceLine, 320, y, 1, 255, 255, 255);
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
  char prompt[kMaxMessageLength];  // a translation of any length, whole before it is wrapped
  formatText(prompt, sizeof prompt, translateFormat("Enter the filename of the %s to save:"),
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
