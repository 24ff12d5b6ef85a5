// The drawing of the racing-team screens: their titles, the team list's
// columns with the selected team's make logo fading in and its picture
// growing, the team's page with its track, weather and picture, and the
// qualifier's preparation sheet.
#include <cmath>
#include <cstring>
#include <iterator>

#include "foundation/config/message_table.h"
#include "foundation/math/vector.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/menu_text.h"
#include "frontend/race_screen_draw.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/team_screens.h"
#include "race/category_names.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "world/weather.h"

namespace {

constexpr int kTeamHeaderBlue[3] = {112, 152, 254};
constexpr uint32_t kTeamPictureColour = 0xFDFFFFFFu;
constexpr float kFadeStart = kPi / 6.0f;

// The ten racing-team pictures, by the team's index less one.
constexpr const char* kTeamPictures[] = {
    "TM_LAKE.tif", "TM_GRAV.tif", "TM_MESA.tif", "TM_RIDG.tif", "TM_CANY.tif",
    "TM_SAND.tif", "TM_BOLT.tif", "TM_IRON.tif", "TM_SUMM.tif", "TM_DUNE.tif",
};
constexpr int kTeamPictureCount = int(std::size(kTeamPictures));

// The picture the team screens show, loaded by name when first drawn.
STextureRef gTeamPicture = {};

struct STeamTitle {
  int state;
  const char* title;
};
constexpr STeamTitle kTeamTitles[] = {
    {208, "Team Selection"},
    {214, "Qualifier Results"},
    {215, "Team Dismissal"},
    {216, "Improper Vehicle"},
};

// White at an alpha (32-bit screens take the colour as it is; the others
// the same white).
uint32_t whiteWithAlpha(int alpha) { return uint32_t(alpha & 255) << 24 | 0xFFFFFFu; }

// The team's picture (index 0 to 9), or the whole logo sheet for another
// index, side x side at (x, y).
void drawTeamPicture(int index, float x, float y, float side, uint32_t colour) {
  const char* name = teamPictureName(index);
  if (!name) {
    drawPicture(gMenuPictures.makerLogos, x, y, side, side, colour, 0.0f, 0.0f, 256.0f, 256.0f, 256.0f);
    return;
  }
  if (std::strcmp(gTeamPicture.name, name) != 0) {
    copyText(gTeamPicture.name, sizeof gTeamPicture.name, name);
    gTeamPicture.handle = 0;
  }
  drawPicture(gTeamPicture, x, y, side, side, colour, 0.0f, 0.0f, 256.0f, 256.0f, 256.0f);
}

void drawTeamList(CSinglePlayerUI& ui) {
  const int m = ui.leftMargin;
  const int h = ui.getFontHeight();
  int y = 74;
  drawShadowedText(ui, translateMessage("Team Name"), m, y, 0, kTeamHeaderBlue);
  drawShadowedText(ui, translateMessage("Reputation"), 417, y, 2, kTeamHeaderBlue);
  drawShadowedText(ui, translateMessage("Invitation"), 542, y, 2, kTeamHeaderBlue);
  y += h;
  drawFullWidthBand(ui, y + 4, kGoldBand);
  y = 237;
  drawFullWidthBand(ui, y + 4, kGoldBand);
  if (ui.list.getRowCount() < 1) return;

  const int row = ui.list.getSelection();
  fadeInOpacity(ui, row, frameSeconds());
  const float phase = ui.fadeAngle;
  const int team = row + 1;
  SMakeLogoRect r;
  if (makeLogoRect(racingTeamMake(team), r))
    drawMakeLogo(r, float((160 - (r.right - r.left)) / 2 + 364), 325.0f, whiteWithAlpha(teamLogoAlpha(phase)));
  const int side = teamPictureSide(phase);
  drawTeamPicture(row, float(96 + (160 - side) / 2), float(250 + (160 - side) / 2), float(side), kTeamPictureColour);
}

void drawTeamPage(CSinglePlayerUI& ui) {
  const int h = ui.getFontHeight();
  const int kWhite[3] = {255, 255, 255};
  char line[128];
  int y = 80;
  drawShadowedText(ui, trackLabel(ui), 490, y, 1, kWhite);
  y += h;
  drawSeparatorBand(380, 580, y + 4);
  y += h / 2;
  formatText(line, sizeof line, translateFormat("Weather: %s"), getWeatherName(unsigned(gWeather.type)));
  drawShadowedText(ui, line, 490, y, 1, kWhite);
  y += h;
  formatText(line, sizeof line, translateFormat("Time of Day: %s"), getTimeOfDayName(unsigned(gWeather.timeOfDay)));
  drawShadowedText(ui, line, 490, y, 1, kWhite);
  y += h;
  drawShadowedText(ui, "3 Lap Elimination", 490, y, 1, kWhite);
  y += h;
  drawSeparatorBand(380, 580, y + 4);
  drawShowroomFrame(ui);
  drawTeamPicture(gChosenTeam - 1, float(ui.leftMargin), 150.0f, 256.0f, whiteWithAlpha(253));
}

// The tuning of the current truck, then the qualifier: event, track,
// weather, time of day and laps.
void drawQualifierPreparation(CSinglePlayerUI& ui) {
  if (gRace.localPlayerCount < 1) return;
  CColumnText& c = ui.columnText;
  startColumnText(ui, belowListRows(ui));
  char value[96];
  addTuningRows(ui);
  c.draw();
  startColumnText(ui, columnTextBottom(ui) + 8);
  formatText(value, sizeof value, translateFormat("%s Qualifier"), racingTeamTitle(gChosenTeam));
  c.addRow(translateMessage("Event"), value);
  c.addRow(translateMessage("Track"), trackLabel(ui));
  c.addRow(translateMessage("Weather"), getWeatherName(unsigned(gWeather.type)));
  c.addRow(translateMessage("Time of Day"), getTimeOfDayName(unsigned(gWeather.timeOfDay)));
  c.addRow(translateMessage("Laps"), translateMessage("3 Lap Elimination"));
}

void setTeamTitle(CSinglePlayerUI& ui) {
  const int s = gCurrentState;
  if (s == 212) {
    char title[kHeadingSize];
    formatText(title, sizeof title, "%s %s", translateMessage("Team Bio: "), racingTeamTitle(gChosenTeam));
    copyText(ui.screenHeading, sizeof ui.screenHeading, title);
    return;
  }
  if (s == 213) {
    copyText(ui.screenHeading, sizeof ui.screenHeading,
             translateMessage(gCareerContext == 3 ? "Mission Preparation" : "Qualifier Preparation"));
    return;
  }
  for (const STeamTitle& t : kTeamTitles)
    if (t.state == s) copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage(t.title));
}

}  // namespace

const char* teamPictureName(int index) {
  return index >= 0 && index < kTeamPictureCount ? kTeamPictures[index] : nullptr;
}

int teamLogoAlpha(float phase) {
  if (std::sin(phase) < 0.5f) return 0;
  const float e = (phase - kFadeStart) / (kPi / 3.0f);
  return int(215.0f * e * e + 15.0f);
}

int teamPictureSide(float phase) {
  const float s = std::sin(phase);
  return s >= 0.5f ? int(160.0f * s) : 80;
}

void drawTeamScreen(CSinglePlayerUI& ui) {
  setTeamTitle(ui);
  switch (gCurrentState) {
    case 208:
      drawTeamList(ui);
      break;
    case 212:
      drawTeamPage(ui);
      break;
    case 213:
      drawQualifierPreparation(ui);
      break;
    default:
      break;
  }
}
