// The single-player front end's globals: the state machine's state numbers
// and what must outlive the menu object, which is destroyed before every
// race, replay or multiplayer session and built again afterwards (the
// screen choices of the race set-up, the career selections, the backdrop
// and veil).
#pragma once

#include <cstdint>

// The source module the single-player menus' fatal reports name (the loop,
// the menu object and its screens); the setup screen's is kMenuModule.
inline constexpr char kSingleUIModule[] = "core/singleui";

// The states with a meaning of their own for the loop and the drawing.
enum : int32_t {
  kStateStart = 0,        // the first state: on to the profile name entry or the title
  kStateLeave = 8,        // action: leave the program
  kStateExitQuestion = 9,
  kStateTitle = 10,
  kStateMultiplayer = 11,  // action: the multiplayer front end
  kStateTitleAgain = 13,   // asked for, it builds the title
  kStateReplayList = 15,
  kStateNoReplays = 16,
  kStatePlayReplay = 17,   // action: play the chosen replay file
  kStateReplayFailed = 18,
  kStateMainMenu = 20,
  kStateCount = 219,       // states 0 to 218
};

// What the player is doing (gGameMode).
enum : int32_t {
  kModeStart = 0,
  kModeMainMenu = 2,
  kModeQuickRace = 3,
  kModeFreeRoam = 4,
  kModeVersus = 5,
  kModeTimeAttack = 6,
  kModeCareer = 7,
  kModeReplays = 8,
  kModeRankings = 9,
  kModeOptions = 10,
  kModeProfiles = 11,
};

// Backdrops of the menu (gUIBackdrop).
enum : int32_t {
  kBackdropScene = 1,      // the 3D scene of the career
  kBackdropCamera = 2,     // the 3D scene with the menu's camera and light
  kBackdropPicture = 3,    // a picture: the standard menu backdrop
  kBackdropShowroom = 4,   // the showroom truck
  kBackdropShowroomNew = 5,  // taken as 4
};

extern int32_t gCurrentState;    // the state whose screen was built last
extern int32_t gPreviousState;   // the state built before it
extern int32_t gResumeState;     // the state a new menu object opens (0 at program start)
extern int32_t gGameMode;        // kMode...
extern int32_t gUIBackdrop;      // kBackdrop...; 3 by default
extern int32_t gResumeBackdrop;  // copied into gUIBackdrop when a menu object is built
extern int32_t gUIFadeAlpha;     // alpha of the black veil over the backdrop pictures, 120
extern char gMenuMusicName[32];  // the career's menu music, "ui-3.wav"
extern int32_t gReturnedFromMultiplayer;  // the main menu then preselects Multiplayer once
extern char gReplayFileName[260];         // the replay file chosen on the replay list
extern int32_t gRefreshTruckOnRebuild;    // a new menu object refreshes the showroom truck
extern int32_t gHotLapGhostRace;          // the time-attack run: 0 a new hot lap, 1 against a stored ghost
extern char gHotLapFileName[260];         // the stored hot lap of a ghost race or its viewing
extern int32_t gGhostEnabled;             // the Ghost setting of a new hot lap, 1
extern int32_t gCareerContext;  // the career event prepared or just run: 0 series event, 2 team qualifier, 3 mission
extern int32_t gSeriesBrowseType;  // which career list the series screens show
extern int32_t gCurrentSeries, gCurrentSeriesEvent;
extern int32_t gChosenTeam;          // the racing team whose qualifier is prepared
extern int32_t gSelectedTruckModel;  // truck-list index of the vehicle shown in the dealer
extern int32_t gCurrentMission;      // the mission shown in the mission screens
extern int32_t gMissionAwardStep;    // step of the Mission Results' awards listing: 0 not started, 1 to 5
extern int32_t gShownMoney;          // the money the career status line shows
extern int32_t gMemoryUnitReturn, gMemoryUnitRow;  // the storage-device screens' return and row
extern int32_t gSaveProgressReturn;  // the profile save returns to the career's save question
// Set by the launcher for the options screens: the third vehicle-shadow
// level, the fourth truck-reflection level (hardware transform and lighting).
extern int32_t gExtraShadowLevelsFlag, gHardwareTnLFlag;

// The race set-up of a kind of race, stored when its set-up screen is left
// and restored when it is built again.
struct SRaceSetupChoice {
  int32_t firstVisit = 1;  // the set-up screen was not built yet this run
  int32_t twoPlayer = 0;
  int32_t randomRace = 0;
  int32_t track = -1;
  int32_t timeOfDay = 0;
  int32_t weather = 0;
};
// A kind of race's set-up before its screen was first built: the track it
// starts from (quick race and time attack 1, free roam 6).
inline SRaceSetupChoice firstRaceSetup(int32_t track) {
  SRaceSetupChoice choice;
  choice.track = track;
  return choice;
}
extern SRaceSetupChoice gQuickRaceChoice, gTimeAttackChoice, gFreeRoamChoice;
// Computer drivers and laps of a quick race (5 and 3 until its set-up is
// left), laps of a time attack (3).
extern int32_t gComputerDriverChoice, gLapCountChoice, gTimeAttackLapCount;
// The class chosen on the vehicle class list: 1 to 3, 0 for career and custom trucks.
extern int32_t gTruckClassChoice;
// The truck-list index of the truck on show in the showroom, -1 for none.
extern int32_t gShownTruck;
// Set by every new menu object; the first end-of-race menu built consumes it.
extern int32_t gFreshUI;
// The replay or hot-lap file being saved: the typed name and ".rpl" or ".hot".
extern char gSaveFileName[64];

// Plays the menu's select sound ("burst.wav", not positioned).
void playSelectSound();
// Sets every global above back to its value at program start.
void resetFrontEndState();
