/*
 * Holds the values that the menu screens, the loop and the actions share, and can put them back to
 * their starting state. Each starting value is written twice, at the definition and in
 * resetFrontEndState, so a change to one needs the same change in the other.
 */
#include "frontend/front_end_state.h"

#include <cstring>

#include "foundation/system/text_format.h"
#include "sound/sfx.h"

int32_t gCurrentState = 0;
int32_t gPreviousState = 0;
int32_t gResumeState = 0;
int32_t gGameMode = kModeStart;
int32_t gUIBackdrop = kBackdropPicture;
int32_t gResumeBackdrop = kBackdropPicture;
int32_t gUIFadeAlpha = 120;
char gMenuMusicName[32] = "ui-3.wav";
int32_t gReturnedFromMultiplayer = 0;
char gReplayFileName[260] = {};
int32_t gRefreshTruckOnRebuild = 0;
int32_t gHotLapGhostRace = 0;
char gHotLapFileName[260] = {};
int32_t gGhostEnabled = 1;
int32_t gCareerContext = 0;
int32_t gSeriesBrowseType = 0;
int32_t gCurrentSeries = 0, gCurrentSeriesEvent = 0;
int32_t gChosenTeam = 0;
int32_t gSelectedTruckModel = 0;
int32_t gCurrentMission = 0;
int32_t gMissionAwardStep = 0;
int32_t gShownMoney = 0;
int32_t gMemoryUnitReturn = 0, gMemoryUnitRow = 0;
int32_t gSaveProgressReturn = 0;
int32_t gExtraShadowLevelsFlag = 0, gHardwareTnLFlag = 0;
SRaceSetupChoice gQuickRaceChoice = firstRaceSetup(1), gTimeAttackChoice = firstRaceSetup(1),
                 gFreeRoamChoice = firstRaceSetup(6);
int32_t gComputerDriverChoice = 5, gLapCountChoice = 3, gTimeAttackLapCount = 3;
int32_t gTruckClassChoice = 0;
int32_t gShownTruck = -1;
int32_t gFreshUI = 0;
char gSaveFileName[64] = {};

void playSelectSound() {
  // The push and pop keep the flag set here from leaking into the options of later sounds.
  pushSfxOptions();
  setNextSfxFlag(1);
  startSfx("burst.wav");
  popSfxOptions();
}

void resetFrontEndState() {
  // Covers only the globals defined above; the loop's record of having read the best-lap table is
  // separate and is cleared by resetBestLapTableRead.
  gCurrentState = gPreviousState = gResumeState = 0;
  gGameMode = kModeStart;
  gUIBackdrop = gResumeBackdrop = kBackdropPicture;
  gUIFadeAlpha = 120;
  copyText(gMenuMusicName, sizeof gMenuMusicName, "ui-3.wav");
  gReturnedFromMultiplayer = 0;
  // Ending the string at its first character is enough to empty it; the old bytes behind it
  // remain.
  gReplayFileName[0] = 0;
  gRefreshTruckOnRebuild = 0;
  gHotLapGhostRace = 0;
  gHotLapFileName[0] = 0;
  gGhostEnabled = 1;
  gCareerContext = gSeriesBrowseType = gCurrentSeries = gCurrentSeriesEvent = 0;
  gChosenTeam = gSelectedTruckModel = gCurrentMission = gMissionAwardStep = gShownMoney = 0;
  gMemoryUnitReturn = gMemoryUnitRow = gSaveProgressReturn = 0;
  gExtraShadowLevelsFlag = gHardwareTnLFlag = 0;
  // Replaces the whole structure, so firstVisit returns to 1 and the stored track, weather and
  // time of day are dropped together.
  gQuickRaceChoice = gTimeAttackChoice = firstRaceSetup(1);
  gFreeRoamChoice = firstRaceSetup(6);
  gComputerDriverChoice = 5;
  gLapCountChoice = gTimeAttackLapCount = 3;
  gTruckClassChoice = 0;
  gShownTruck = -1;
  gFreshUI = 0;
  gSaveFileName[0] = 0;
}
