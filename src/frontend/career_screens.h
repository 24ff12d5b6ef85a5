// The career outside the garage and the shops: the career menu (48) with its
// exit question (49), the garage menu (50), the start of a career race (51),
// the series and special-event screens (100 to 105, 110) and the vehicle
// wash (106 to 109); the showroom operations that put a truck behind the
// menus; the series rows other screens share; and the drawing of the series
// screens and of the parts shop's status line.
#pragma once

#include <cstdint>

class CSinglePlayerUI;
struct STruckInfo;

// ---- the series rows
// One row per series of the type, in the race object's order: the series'
// name, the second line of its description file, "%s %9s" of its status
// ("Completed", "In Progress", "New") and purse; enabled when the current
// truck meets its entry rules.
void addSeriesRows(CSinglePlayerUI& ui, int type);
// The second line of a description file in the folder "series" (at most
// 1024 characters); empty when the name is not a plain file name or the file
// cannot be read.
void readSeriesDescription(const char* fileName, char* out, int outSize);
// The owned-truck record of the current truck (an empty one without a truck).
const STruckInfo& currentTruckRecord(const CSinglePlayerUI& ui);
// Whether the series' next event follows the current one.
bool seriesEventFollows(int series, int event);

// ---- the showroom truck
// The truck shown on the showroom backdrop changes: with backdrop 4 or 5 the
// showroom vehicle is set up afresh from the truck file (and the parts given).
void rebuildShowroomVehicle(const char* fileName, int colour, const int* parts, int partCount);
// The showroom vehicle as set up takes one of its colours (0 for a colour it
// does not have): its paint, its other textures and its shadow are made.
void paintShowroomVehicle(int colour);

// ---- 48 to 51, 100 to 110
void buildCareerMenu(CSinglePlayerUI& ui);       // 48
void chooseCareerMenu(CSinglePlayerUI& ui);
void buildLeaveCareer(CSinglePlayerUI& ui);      // 49
void chooseLeaveCareer(CSinglePlayerUI& ui);
void buildGarageMenu(CSinglePlayerUI& ui);       // 50
void chooseGarageMenu(CSinglePlayerUI& ui);
void buildCareerRaceAction(CSinglePlayerUI& ui);  // 51
void buildSeriesExplanation(CSinglePlayerUI& ui);  // 100
void chooseGoToSeriesList(CSinglePlayerUI& ui);  // asks for 101
void buildSeriesList(CSinglePlayerUI& ui);       // 101
void chooseSeriesList(CSinglePlayerUI& ui);
void buildSeriesCriteria(CSinglePlayerUI& ui);   // 102
void buildEventList(CSinglePlayerUI& ui);        // 103
void chooseEventList(CSinglePlayerUI& ui);
void buildClosedEvent(CSinglePlayerUI& ui);      // 104
void buildRestartSeries(CSinglePlayerUI& ui);    // 105
void chooseRestartSeries(CSinglePlayerUI& ui);
void buildWashing(CSinglePlayerUI& ui);          // 106
void chooseWashing(CSinglePlayerUI& ui);
void buildNothingToWash(CSinglePlayerUI& ui);    // 107
void buildNoMoneyToWash(CSinglePlayerUI& ui);    // 109
void chooseGoToResults(CSinglePlayerUI& ui);     // asks for 37

// ---- drawing (career_screens_draw.cpp)
// The right-hand column of a table: 560 with the list's scroll bar, else 640 - margin.
int seriesTableRight(const CSinglePlayerUI& ui);
// The standings of the series statistics: the rank (0 the first) of entry i
// among the first n (at most 8) series points; equal points keep list order.
int seriesStandingRank(const int* points, int n, int i);
// The status line of the series list; false when the selected row matches no series.
bool seriesStatusLine(const CSinglePlayerUI& ui, char* out, int outSize);
void drawSeriesScreen(CSinglePlayerUI& ui);     // 48 to 51, 100 to 110

// The parts shop's status line for a part: up to three texts, each with its
// x, alignment (0 left, 1 centred, 2 right) and whether it pulses.
struct SPartStatusText {
  char text[96];
  int x;
  int align;
  bool pulse;
};
struct SPartStatusFacts {
  bool owned = false, installed = false;
  bool prerequisite = false;  // lacks its prerequisites among the owned parts
  bool incompatible = false;  // clashes with an installed part
  int team = 0;               // the racing team the part belongs to (0 none)
  int myTeam = 0;             // the player's racing team
};
int partStatusTexts(const SPartStatusFacts& facts, int margin, SPartStatusText out[3]);
// State 79's title, gold bands and status line of the selected part.
void drawPartShopStatus(CSinglePlayerUI& ui);
