// The table of the single-player states: one row for each of the states 0
// to 218, giving how its screen is built, what choosing a row does, where
// going back leads, its work of every frame and its own part of the frame's
// drawing. An empty entry does nothing: a state without a build shows an
// empty screen, one without a choice ignores choices, one without a back
// move ignores Esc and the BACK button. The screens of a group of states
// live in a file of their own and are entered here.
#pragma once

#include <initializer_list>

class CSinglePlayerUI;

using StateStep = void (*)(CSinglePlayerUI& ui);

struct SStateEntry {
  StateStep build = nullptr;   // fills the screen (the list is cleared before)
  StateStep choose = nullptr;  // acts on the selected row
  int backTo = -1;             // the state going back asks for (-1: see back)
  StateStep back = nullptr;    // a back move with conditions or side effects
  StateStep frame = nullptr;   // every frame, before the children's update
  StateStep draw = nullptr;    // the state's part of the frame, between the frame's texts and headings
};

// The entry of a state; an empty one for a number outside 0..218.
const SStateEntry& stateEntry(int state);

// ---- shared by the screens (title_screens.cpp)
// A message screen: the text (translated) as the list's header over centred
// answers, the first selected.
void messageScreen(CSinglePlayerUI& ui, const char* message, std::initializer_list<const char*> answers);
// The same over a text already in the player's language (a translated format
// filled with its values): the text is shown as it is, the answers translated.
void shownMessageScreen(CSinglePlayerUI& ui, const char* shownText, std::initializer_list<const char*> answers);
// Whether a file search over the pattern finds a file.
bool filesExist(const char* pattern);

// ---- the screens of the title, main menu, exit and replay states (title_screens.cpp)
void buildStart(CSinglePlayerUI& ui);
void chooseGoToTitle(CSinglePlayerUI& ui);      // asks for the title (10)
void chooseGoToMainMenu(CSinglePlayerUI& ui);   // asks for the main menu (20)
void chooseBack(CSinglePlayerUI& ui);           // goes back
void buildLoseProfilesNotice(CSinglePlayerUI& ui);
void buildBlackBackdrop(CSinglePlayerUI& ui);
void buildClearResults(CSinglePlayerUI& ui);
void buildNotAvailable(CSinglePlayerUI& ui);
void buildExitQuestion(CSinglePlayerUI& ui);
void chooseExitQuestion(CSinglePlayerUI& ui);
void buildTitle(CSinglePlayerUI& ui);
void buildMultiplayerAction(CSinglePlayerUI& ui);
void buildNoModem(CSinglePlayerUI& ui);
void buildMemoryUnitQuestion(CSinglePlayerUI& ui);
void chooseMemoryUnitQuestion(CSinglePlayerUI& ui);
void buildReplayList(CSinglePlayerUI& ui);
void chooseReplayList(CSinglePlayerUI& ui);
void buildNoReplays(CSinglePlayerUI& ui);
void buildPlayReplayAction(CSinglePlayerUI& ui);
void buildReplayFailed(CSinglePlayerUI& ui);
void buildReplayDevices(CSinglePlayerUI& ui);
void chooseReplayDevices(CSinglePlayerUI& ui);
void buildMainMenu(CSinglePlayerUI& ui);
void chooseMainMenu(CSinglePlayerUI& ui);

// ---- race set-up, track, weather and vehicle choice (race_setup_screens.cpp)
void buildRaceSetup(CSinglePlayerUI& ui);        // 21
void chooseRaceSetup(CSinglePlayerUI& ui);
void buildTrackList(CSinglePlayerUI& ui);        // 22
void chooseTrackList(CSinglePlayerUI& ui);
void buildWeatherList(CSinglePlayerUI& ui);      // 23
void chooseWeatherList(CSinglePlayerUI& ui);
void buildTimeOfDayList(CSinglePlayerUI& ui);    // 24
void chooseTimeOfDayList(CSinglePlayerUI& ui);
void buildPreRaceMenu(CSinglePlayerUI& ui);      // 25
void choosePreRaceMenu(CSinglePlayerUI& ui);
void buildVehicleClassList(CSinglePlayerUI& ui);  // 26
void chooseVehicleClassList(CSinglePlayerUI& ui);
void buildVehicleList(CSinglePlayerUI& ui);      // 27
void chooseVehicleList(CSinglePlayerUI& ui);

// ---- race options and end-of-race screens (end_of_race_screens.cpp)
void buildNoCareerTruck(CSinglePlayerUI& ui);     // 28
void chooseNoCareerTruck(CSinglePlayerUI& ui);
void buildTruckColours(CSinglePlayerUI& ui);      // 30
void chooseTruckColours(CSinglePlayerUI& ui);
void buildTyreTypes(CSinglePlayerUI& ui);         // 31
void chooseTyreType(CSinglePlayerUI& ui);
void buildVehicleSettings(CSinglePlayerUI& ui);   // 32
void chooseVehicleSettings(CSinglePlayerUI& ui);
void buildTrackError(CSinglePlayerUI& ui);        // 34
void buildSaveProgress(CSinglePlayerUI& ui);      // 35
void chooseSaveProgress(CSinglePlayerUI& ui);
void buildPlayerStatistics(CSinglePlayerUI& ui);  // 36
void choosePlayerStatistics(CSinglePlayerUI& ui);
void buildRaceResults(CSinglePlayerUI& ui);       // 37
void chooseRaceResults(CSinglePlayerUI& ui);
void buildEndOfRaceMenu(CSinglePlayerUI& ui);     // 38
void chooseEndOfRaceMenu(CSinglePlayerUI& ui);
void buildViewReplayAction(CSinglePlayerUI& ui);  // 39
void buildNothingToShow(CSinglePlayerUI& ui);     // 40, 43
void chooseGoToEndOfRaceMenu(CSinglePlayerUI& ui);  // asks for 38
void buildFileName(CSinglePlayerUI& ui);          // 41
void chooseFileName(CSinglePlayerUI& ui);
void buildMemoryLocations(CSinglePlayerUI& ui);   // 42
void chooseMemoryLocation(CSinglePlayerUI& ui);
void buildSaveFailed(CSinglePlayerUI& ui);        // 44
void buildSaved(CSinglePlayerUI& ui);             // 45
void buildOverwriteQuestion(CSinglePlayerUI& ui);  // 46
void chooseOverwriteQuestion(CSinglePlayerUI& ui);
void buildBestLapTimes(CSinglePlayerUI& ui);      // 47 (the frame draws the table)

// ---- time attack, hot laps and free roam (time_attack_screens.cpp)
void buildTimeAttackAction(CSinglePlayerUI& ui);  // 176
void buildViewHotLapAction(CSinglePlayerUI& ui);  // 177
void buildHotLapLoadFailed(CSinglePlayerUI& ui);  // 178
void chooseGoToTimeAttack(CSinglePlayerUI& ui);   // asks for 179
void buildTimeAttackMenu(CSinglePlayerUI& ui);    // 179
void chooseTimeAttackMenu(CSinglePlayerUI& ui);
void buildHotLapList(CSinglePlayerUI& ui);        // 180, 181, 186, 187
void chooseRaceHotLap(CSinglePlayerUI& ui);       // 180
void chooseViewHotLap(CSinglePlayerUI& ui);       // 181
void buildNoHotLaps(CSinglePlayerUI& ui);         // 182
void buildHotLapLocations(CSinglePlayerUI& ui);   // 184, 185
void chooseHotLapLocation(CSinglePlayerUI& ui);
void buildVersusCheck(CSinglePlayerUI& ui);       // 188
void buildSingleRaceAction(CSinglePlayerUI& ui);  // 189
void buildFreeRoamSetup(CSinglePlayerUI& ui);     // 190
void chooseFreeRoamSetup(CSinglePlayerUI& ui);
void buildFreeRoamAction(CSinglePlayerUI& ui);    // 191

// ---- back moves with conditions (state_machine.cpp)
void backFromRaceSetup(CSinglePlayerUI& ui);      // 21
void backFromSetupLists(CSinglePlayerUI& ui);     // 22 to 25
void backFromColours(CSinglePlayerUI& ui);        // 30
void backFromVehicleSettings(CSinglePlayerUI& ui);  // 32
void backFromResults(CSinglePlayerUI& ui);        // 36
void backFromRaceResults(CSinglePlayerUI& ui);    // 37
void backFromEndOfRace(CSinglePlayerUI& ui);      // 38
void backFromOverwrite(CSinglePlayerUI& ui);      // 46
void backFromGarageLists(CSinglePlayerUI& ui);    // 52 to 56, 68, 69
void backFromRacingMenu(CSinglePlayerUI& ui);     // 98, 99
void backFromProfileMenu(CSinglePlayerUI& ui);    // 136
void backFromLoadLocation(CSinglePlayerUI& ui);   // 143
void backFromSaveLocation(CSinglePlayerUI& ui);   // 147
void backFromNameEntry(CSinglePlayerUI& ui);      // 148
void backFromProfileMessages(CSinglePlayerUI& ui);  // 153, 157, 160, 161, 170, 171, 174
void backFromSaveQuestion(CSinglePlayerUI& ui);   // 167
void backFromFreeRoamSetup(CSinglePlayerUI& ui);  // 190

// ---- per-frame work (single_ui_update.cpp)
void frameRaceSetup(CSinglePlayerUI& ui);         // 21
void frameVehicleSettings(CSinglePlayerUI& ui);   // 32
void frameGarageMenu(CSinglePlayerUI& ui);        // 50
void frameSoundOptions(CSinglePlayerUI& ui);      // 114
void frameGraphicsOptions(CSinglePlayerUI& ui);   // 119
void framePollControllers(CSinglePlayerUI& ui);   // 121, 123, 125
void frameAssignControl(CSinglePlayerUI& ui);     // 122, 124, 126, 127
void frameSensitivity(CSinglePlayerUI& ui);       // 128
void frameForceFeedback(CSinglePlayerUI& ui);     // 129
void frameCalibration(CSinglePlayerUI& ui);       // 131, 132
void frameOpponentDifficulty(CSinglePlayerUI& ui);  // 138
void frameMemoryLocations(CSinglePlayerUI& ui);   // 19: the storage devices' poll
void frameStartPrompt(CSinglePlayerUI& ui);       // 217
