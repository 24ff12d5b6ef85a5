// The per-state drawing of the race set-up, vehicle and end-of-race screens
// (states 1 to 47 and 190), and the best-lap table other screens share.
#pragma once

class CSinglePlayerUI;
struct SPulse;

// "Best Lap Times" and the current track's best laps (rows of them) at (x, y);
// the local players' laps pulse; "No Records" for a random race.
void drawBestLapTimes(CSinglePlayerUI& ui, int x, int y, int rows);
// The best-lap table's pulse: shared by every call, 0 and rising at start.
extern SPulse gBestLapPulse;
// The column text under the list: the y just under the list's shown rows
// plus 6; the column text cleared and placed at (m, y), with a band just
// above it unless `band` is false (labels blue, values white, main font, its
// first column reaching the list's row texts); the y after its last row.
int belowListRows(const CSinglePlayerUI& ui);
void startColumnText(CSinglePlayerUI& ui, int y, bool band = true);
int columnTextBottom(const CSinglePlayerUI& ui);
// The tuning of the local player's truck as rows of the column text: tyres,
// gearbox, the settings its race parts allow, handling balance.
void addTuningRows(CSinglePlayerUI& ui);
// The knob texts and end labels of the five vehicle-setting sliders.
void vehicleSettingLabels(CSinglePlayerUI& ui);

void drawScreenHeading(CSinglePlayerUI& ui);           // the states with a heading only
void drawRaceSetupScreen(CSinglePlayerUI& ui);         // 21, 190
void drawPreRaceScreen(CSinglePlayerUI& ui);           // 25
void drawVehicleScreen(CSinglePlayerUI& ui);           // 27
void drawVehicleSettingsScreen(CSinglePlayerUI& ui);   // 32
void drawPlayerStatisticsScreen(CSinglePlayerUI& ui);  // 36
void drawRaceResultsScreen(CSinglePlayerUI& ui);       // 37
void drawEndOfRaceScreen(CSinglePlayerUI& ui);         // 38
void drawSaveScreen(CSinglePlayerUI& ui);              // 40 to 46
void drawBestLapScreen(CSinglePlayerUI& ui);           // 47
