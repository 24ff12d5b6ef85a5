// The career's text menus on the editor toolkit's modal pick lists: the
// truck-type menu with its stock and career truck lists, the showroom with
// its truck dealer and the parts shop, the career menu with its series,
// result table and statistics, the roster and team viewers and the testing
// menu. Tab-separated columns, a greyed
// heading row, hot keys that carry the listed truck's index; every text
// shown passes through the message table. Each menu runs modally until it
// is closed.
#pragma once

// Chooses the local player's truck type, and then a stock or career truck.
void truckTypeMenu(int player);
// "Select Stock Truck" (the truck type becomes stock): a choice becomes the
// player's stock truck; false, with the earlier type back, when cancelled.
bool stockTruckMenu(int player);
// "Select Career Truck" (the truck type becomes career): a choice becomes
// the current career truck and the situation's first vehicle; false, with
// the earlier type back, when cancelled or there is none (which the player
// is told).
bool careerTruckMenu(int player);
// "Showroom Menu": buy and sell career trucks, buy parts.
void showroomMenu();
void buyTruckMenu();
void sellTruckMenu();

// ---- the career with its series, roster and teams (career_series_menus.cpp)
// "Career Menu": the series, the showroom, the statistics and the testing
// menu, on the player's career trucks; the earlier truck type comes back
// when it is closed.
void careerMenu();
// Chooses a series type, a series the player's truck may enter and one of
// its events, and runs that event (then its result table).
void seriesMenu();
// The result table of the series event just run (only when the player
// finished all its laps).
void seriesResultsPage();
// The profile's current truck and money and its progress in every series.
void careerStatisticsPage();
// The roster's drivers / the racing teams, one chosen at a time.
void driverInfoMenu();
void teamInfoMenu();
// Money, parts and model switches for testing, and the catalogue, roster
// and team viewers.
void testingMenu();

// What the series menu asks of the single-player front end: the number of
// local players of the next race, and the two entry points it calls around
// an event. The program registers them; without them the local players stay
// as they are.
struct SCareerMenuHooks {
  int (*setLocalPlayerCount)(int count) = nullptr;
  void (*beforeEvent)() = nullptr;  // the front end's menuHookVoid
  int (*afterEvent)() = nullptr;    // the front end's menuHook
};
void setCareerMenuHooks(const SCareerMenuHooks& hooks);
const SCareerMenuHooks& careerMenuHooks();

// A value outside low..high becomes low.
void resetIfOutside(int& value, int low, int high);
void resetIfOutsideF(float& value, float low, float high);
