// The mission screens of the career (states 200 to 206): the list of the
// missions the player may take, a mission's briefing and enlarged map, the
// preparation before the start, the hand-over to the run loop (203) and the
// Mission Results, whose awards listing counts the cash reward over into
// the player's money, then shows the part, vehicle and mission rewards one
// step after the other. The rewards are paid once, when the results are
// left through "Skip Awards Listing" or "Return to Mission Listings".
#pragma once

#include <cstdint>

class CSinglePlayerUI;

constexpr int kMissionNameCount = 30;  // missions 0 to 29 have names of their own

// The translated name a mission is listed under, by its index in the
// mission manager ("Invalid Mission Index" outside 0..29).
const char* missionDisplayName(int index);
// The location a mission track is shown under: its name less the last
// character, with the five known locations' full names.
void missionTrackLocation(const char* trackName, char* out, int outSize);
// The map picture of the mission `gCurrentMission`: its track's file name
// less four characters and "_m.tif"; "ALASKA1_m.tif" when that leaves no name.
void missionMapPictureName(char* out, int outSize);
// Lines a text wraps to in the main font at a width (at most 32; an empty
// text counts as 1).
int missionTextLines(const CSinglePlayerUI& ui, const char* text, int width);

// ---- the Mission Results' awards listing (drawn by drawMissionResultsScreen)
// Everything the listing shows, as its last frame left it.
struct SMissionAwardView {
  float remaining = 0.0f;      // R: the cash still to count over
  int32_t startMoney = 0;      // M: the money before the count
  float endTime = 0.0f;        // D: when the count ends
  float countStep = 0.0f;      // the amount the last frame counted
  int32_t rememberedStep = 0;  // the step the last fade-in started in
  int32_t counting = 0;        // the cash count has taken its start values
  int32_t fadeRequested = 0;
  int32_t rewardsGranted = 0;  // the rewards were paid on leaving the results
  char leftText[1024] = {};
  char rightText[64] = {};
};
SMissionAwardView& missionAwardView();
// The listing's work of one frame of `seconds`: steps 1 to 4 as time passes.
void advanceMissionAwards(CSinglePlayerUI& ui, float seconds);
// Everything back to a fresh results screen (the state change does it).
void resetMissionAwards();

// ---- the preparation sheet under the list (206, and the qualifier's 213)
// The vehicle's tuning block, then the event block with the texts given.
void drawPreparationSheet(CSinglePlayerUI& ui, const char* event, const char* track, const char* weather,
                          const char* laps);

// ---- the states (mission_screens.cpp)
void buildMissionList(CSinglePlayerUI& ui);  // 200
void chooseMissionList(CSinglePlayerUI& ui);
void buildMissionBriefing(CSinglePlayerUI& ui);  // 201
void chooseMissionBriefing(CSinglePlayerUI& ui);
void buildMissionNoVehicle(CSinglePlayerUI& ui);  // 202
void chooseMissionNoVehicle(CSinglePlayerUI& ui);
void buildMissionAction(CSinglePlayerUI& ui);   // 203
void buildMissionResults(CSinglePlayerUI& ui);  // 204
void chooseMissionResults(CSinglePlayerUI& ui);
void backFromMissionResults(CSinglePlayerUI& ui);
void buildMissionMap(CSinglePlayerUI& ui);  // 205
void chooseMissionMap(CSinglePlayerUI& ui);
void buildMissionPreparation(CSinglePlayerUI& ui);  // 206
void chooseMissionPreparation(CSinglePlayerUI& ui);

// ---- their drawing (mission_screens_draw.cpp)
void drawMissionListScreen(CSinglePlayerUI& ui);         // 200, 202
void drawMissionBriefingScreen(CSinglePlayerUI& ui);     // 201
void drawMissionResultsScreen(CSinglePlayerUI& ui);      // 204
void drawMissionMapScreen(CSinglePlayerUI& ui);          // 205
void drawMissionPreparationScreen(CSinglePlayerUI& ui);  // 206
