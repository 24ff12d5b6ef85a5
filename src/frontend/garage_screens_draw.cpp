// The drawing of the garage and dealer screens: their titles, the vehicle
// statistics table, the career statistics header, the make list's 3D set-up,
// the make logo over the model list and the new vehicle's sheet.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "frontend/career_screens.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/menu_text.h"
#include "frontend/single_ui.h"
#include "race/category_names.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "sim/parts_catalogue.h"

namespace {

constexpr uint32_t kStatLabelColour = 0xFF7098FEu;
constexpr uint32_t kStatValueColour = 0xFFFFFFFFu;
constexpr uint32_t kLogoColour = 0xFDFFFFFFu;
// The same blue as kStatLabelColour (0x70, 0x98, 0xFE), split into components because
// drawShadowedText is given an array.
constexpr int kGarageHeaderBlue[3] = {112, 152, 254};

struct SMakeLogo {
  int make;
  SMakeLogoRect rect;
};
// Rectangles are left, top, right, bottom in texels of the logo sheet. Rows are found by make
// number, so their order does not matter.
constexpr SMakeLogo kMakeLogos[] = {
    {5, {1, 199, 242, 224}},  {9, {0, 91, 256, 116}},   {11, {0, 35, 130, 61}},
    {14, {1, 227, 225, 255}}, {16, {0, 1, 102, 35}},    {19, {1, 64, 199, 89}},
    {24, {1, 118, 166, 142}}, {25, {1, 172, 133, 197}}, {29, {1, 146, 158, 170}},
};

// The title for the states first to last, both ends included.
struct SGarageTitle {
  int first, last;
  const char* title;
};
// No two ranges overlap, so at most one row fits a state. States 75 and 79 have no row here
// although drawGarageScreen draws something for them.
constexpr SGarageTitle kGarageTitles[] = {
    {52, 53, "Change Vehicle"},
    {54, 57, "Install/Remove Parts"},
    {58, 59, "Install Part"},
    {60, 60, "Remove Part"},
    {61, 61, "Install/Remove Parts"},
    {62, 62, "Vehicle Statistics"},
    {63, 63, "Vehicle Statistics"},
    {64, 64, "Career Statistics"},
    {65, 67, "Vehicle Parts Owned"},
    {68, 71, "Sell Vehicle"},
    {72, 72, "Manufacturer Selection"},
    {73, 73, "No Vehicles Available"},
    {74, 74, "What do you want to buy?"},
    {76, 76, "New Vehicle"},
    {78, 78, "Warning"},
    {83, 83, "No Parts Available"},
    {84, 84, "Vehicle Purchase"},
    {86, 87, "New Vehicle"},
    {88, 88, "Available Parts"},
    {89, 91, "Vehicle Purchase"},
    {92, 92, "Warning"},
    {96, 96, "Confirmation"},
    {98, 99, "Race Type Selection"},
};

// Reads the current truck's record, which buildVehicleStatistics has brought up to date through
// refreshOwnedTrucks. The table goes into ui.columnText, which that build made visible; only the
// truck line and the band are drawn directly.
void drawVehicleStatistics(CSinglePlayerUI& ui) {
  if (gRace.localPlayerCount < 1) return;
  const int slot = gRace.getMyCurrentTruck(ui.localPlayer, 3);
  // The slot indexes ownedTrucks, which has room for kMaxCareerTrucks records, so a slot outside
  // it ends the drawing here.
  if (slot < 0 || slot >= kMaxCareerTrucks) return;
  const STruckInfo& t = ui.ownedTrucks[slot];
  const int h = ui.getFontHeight();
  int y = 74;
  char line[160];
  truckLine(t, line, sizeof line);
  drawShadowedText(ui, line, 320, y, 1, kGarageHeaderBlue);
  y += h;
  drawHeadlineBand(y);

  CColumnText& c = ui.columnText;
  // The column text outlives this call, so without the clear each drawing would add its six rows
  // to those of the last.
  c.clear();
  c.setFont(ui.mainFont);
  c.setPosition(320, 256);
  c.setColors(kStatLabelColour, kStatValueColour);
  c.placement = 0;
  char value[kColumnCellSize];
  c.addRow(translateMessage("Class"), truckClassDisplayName(t.truckClass));
  // Only aspirations 1 and 2 are named; any other leaves the engine layout alone in the cell.
  formatText(value, sizeof value, "%s %s", engineLayoutDisplayName(t.engineType),
             t.aspiration == 1 || t.aspiration == 2 ? aspirationDisplayName(t.aspiration) : "");
  c.addRow(translateMessage("Engine"), value);
  // The casts match %d and cut off any fraction: 285.7 would show as 285.
  formatText(value, sizeof value, translateFormat("%d hp @ %d rpm"), int(t.maxHP), int(t.maxHPRPM));
  c.addRow(translateMessage("Horsepower"), value);
  formatText(value, sizeof value, translateFormat("%d lb-ft @ %d rpm"), int(t.maxTorque), int(t.maxTorqueRPM));
  c.addRow(translateMessage("Torque"), value);
  formatText(value, sizeof value, translateFormat("%d lbs"), t.weight);
  c.addRow(translateMessage("Curb Weight"), value);
  // Takes maxHP before the cut to whole numbers, so the ratio can differ slightly from one worked
  // out from the horsepower shown.
  powerToWeightText(t.weight, t.maxHP, value, sizeof value);
  c.addRow(translateMessage("Power To Weight Ratio"), value);
}

void drawCareerStatisticsHeader(CSinglePlayerUI& ui) {
  const int h = ui.getFontHeight();
  int y = 74;
  // Starts at the list's own text position, so the heading stays over the series names if the list
  // moves.
  drawShadowedText(ui, translateMessage("Event"), ui.list.textX, y, 0, kGarageHeaderBlue);
  drawShadowedText(ui, translateMessage("Events Completed"), 560, y, 2, kGarageHeaderBlue);
  y += h;
  drawFullWidthBand(ui, y + 4);
}

// The light, zoom and depth buffer are prepared under a smaller viewport, 512 by 352 with both
// ends counted. The last call puts the full 640 by 480 viewport back, while the zoom and lights
// stay set on return.
void drawMakeListSetUp() {
  CMini3D::setViewport(128.0f, 64.0f, 639.0f, 415.0f);
  CMini3D::setZoom(12.0f);
  CMini3D::setAmbientLight(0.4f);
  CMini3D::setLightVector(CVector(0.0f, -1.0f, 1.0f), 1.0f);
  CMini3D::clearZBuffer();
  CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
}

void drawMakeLogo(CSinglePlayerUI& ui) {
  SMakeLogoRect r;
  if (makeLogoRect(ui.chosenMake, r)) drawMakeLogo(r, float(ui.leftMargin), 48.0f, kLogoColour);
}

// Works down from dealerSheetTop: year and make, model name, a team line if the truck needs one,
// then the column of figures. The number of small lines must agree with the sum in dealerSheetTop.
void drawNewVehicleSheet(CSinglePlayerUI& ui) {
  if (gShownTruck < 0 || gShownTruck >= gRace.truckCount) return;
  const STruckInfo& t = gRace.trucks[gShownTruck];
  const int m = ui.leftMargin;
  const int sh = ui.getSmallFontHeight();
  int y = dealerSheetTop(ui, t);
  char line[160];
  ui.setTextWhite();
  formatText(line, sizeof line, "%d %s", t.modelYear, truckMakeDisplayName(t.make));
  ui.setTextShadow(1);
  ui.drawSmallText(line, m, y, 1.0f);
  y += sh;
  ui.setTextWhite();
  ui.setTextShadow(1);
  ui.drawSmallText(t.name, m, y, 1.0f);
  y += sh;
  if (t.teamRequirement != 0) {
    formatText(line, sizeof line, "(%s)", racingTeamName(t.teamRequirement));
    ui.setTextWhite();
    ui.setTextShadow(1);
    ui.drawSmallText(line, m, y, 1.0f);
    y += sh;
  }
  CColumnText& c = ui.columnText;
  c.clear();
  c.setFont(ui.mainFont);
  // With or without the team line, y is now 416 less six main-font lines, so the column does not
  // jump between trucks.
  c.setPosition(m, y);
  c.setColors(kStatLabelColour, kStatValueColour);
  char value[kColumnCellSize];
  CRace::formatMoney(t.price, value, sizeof value);
  c.addRow(translateMessage("Price"), value);
  c.addRow(translateMessage("Drivetrain"), driveTypeDisplayName(t.driveType));
  const int colour = ui.shownColor;
  // The index is tested against the truck's own count and the array's size before the name is
  // read. A colour that fails, or has no name, simply leaves the row out.
  if (colour >= 0 && colour < t.colourCount && colour < kMaxTruckColors && t.colours[colour].name[0])
    c.addRow(translateMessage("Color"), t.colours[colour].name);
  formatText(value, sizeof value, translateFormat("%d hp @ %d rpm"), int(t.maxHP), int(t.maxHPRPM));
  c.addRow(translateMessage("Horsepower"), value);
  formatText(value, sizeof value, translateFormat("%d lb-ft @ %d rpm"), int(t.maxTorque), int(t.maxTorqueRPM));
  c.addRow(translateMessage("Torque"), value);
  formatText(value, sizeof value, translateFormat("%d lbs"), t.weight);
  c.addRow(translateMessage("Curb Weight"), value);
}

}  // namespace

// On false, out is left untouched, so a caller must test the result before using the rectangle.
bool makeLogoRect(int make, SMakeLogoRect& out) {
  for (const SMakeLogo& logo : kMakeLogos)
    if (logo.make == make) {
      out = logo.rect;
      return true;
    }
  return false;
}

// Width and height come from the rectangle itself, so one texel covers one unit: make 16, {0, 1,
// 102, 35}, is drawn 102 by 34.
void drawMakeLogo(const SMakeLogoRect& r, float x, float y, uint32_t colour) {
  drawPicture(gMenuPictures.makerLogos, x, y, float(r.right - r.left), float(r.bottom - r.top), colour, float(r.left),
              float(r.top), float(r.right), float(r.bottom), 256.0f);
}

void powerToWeightText(int weight, float horsepower, char* out, int outSize) {
  // The test keeps zero or negative horsepower out of the division. 4500 lbs with 300 hp gives
  // 15.0.
  const double ratio = horsepower > 0.0f ? double(weight) / double(horsepower) : 0.0;
  formatText(out, size_t(outSize), translateFormat("%.1f lbs/hp"), ratio);
}

int dealerSheetTop(const CSinglePlayerUI& ui, const STruckInfo& truck) {
  const int sh = ui.getSmallFontHeight();
  // Leaves room for three small lines and six main-font rows above 416. With heights 12 and 16 the
  // top is 416 - 36 - 96 = 284; without a team it is 296, and in both cases the column starts at
  // 320.
  int y = 416 - 3 * sh - 6 * ui.getFontHeight();
  if (truck.teamRequirement == 0) y += sh;
  return y;
}

// Sets the heading from the title table, then draws what the state needs beyond its list or
// message. A state without a title row keeps the heading text already there, and one without a
// case gets nothing more.
void drawGarageScreen(CSinglePlayerUI& ui) {
  const int s = gCurrentState;
  for (const SGarageTitle& t : kGarageTitles)
    if (s >= t.first && s <= t.last) {
      copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage(t.title));
      break;
    }
  switch (s) {
    case 62:
      drawVehicleStatistics(ui);
      break;
    case 64:
      drawCareerStatisticsHeader(ui);
      break;
    case 72:
      drawMakeListSetUp();
      break;
    case 75:
      drawMakeLogo(ui);
      break;
    case 76:
      drawNewVehicleSheet(ui);
      break;
    case 79:
      drawPartShopStatus(ui);
      break;
    default:
      break;
  }
}
