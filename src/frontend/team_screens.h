// The racing teams of the career: the team list with the player's standing
// with each team (state 208), a team's page (212), the start of its
// qualifying race or a practice run of it (213, the action 207), the
// result and the membership offer (214), the dismissal of a member who
// drove the wrong make (215), the refusal of an improper vehicle (216), the
// messages nothing opens (209 to 211), the start prompt (217, 218); and the
// drawing of these screens.
#pragma once

class CSinglePlayerUI;

// ---- the teams as the screens read them
// The number of racing teams the race object holds (team 0 stands for none).
int racingTeamCount();
// A racing team's name and make; "" and -1 outside the team list.
const char* racingTeamTitle(int team);
int racingTeamMake(int team);
// Whether the first local player's standing with the team (1-based; 0 is
// none) opens its qualifier: at least 0.3. A standing that does not compare
// (not a number) keeps it closed.
bool isQualifierOpen(int team);
// The standing's word ("Bitter Rival" .. "You're the Ace") and whether the
// qualifier is open at that standing.
const char* teamAttitude(float standing, bool& open);
// One row per racing team from 1 to the last into the list: the team's name
// and "%s %11s" / "%s %12s" of the attitude and "Open", "Closed" or "Member".
void addTeamStandingRows(CSinglePlayerUI& ui);
// The time of day (0, 1) and weather (0 to 3) of a team's page, from the
// money (counted up to 9,999,999) and the team.
void teamPageConditions(int money, int team, int& timeOfDay, int& weather);
// Whether the last race was won as a qualifier asks: the first entry of the
// driver list finished first and the first local player's driver has a
// race time.
bool qualifierWon();

// ---- 207 to 218 (team_screens.cpp)
void buildQualifierAction(CSinglePlayerUI& ui);   // 207
void buildTeamList(CSinglePlayerUI& ui);          // 208
void chooseTeamList(CSinglePlayerUI& ui);
void buildAlreadyMember(CSinglePlayerUI& ui);     // 209
void buildLowerReputation(CSinglePlayerUI& ui);   // 210
void buildQualifierClosed(CSinglePlayerUI& ui);   // 211
void buildTeamPage(CSinglePlayerUI& ui);          // 212
void chooseTeamPage(CSinglePlayerUI& ui);
void buildQualifierStart(CSinglePlayerUI& ui);    // 213
void chooseQualifierStart(CSinglePlayerUI& ui);
void buildQualifierResult(CSinglePlayerUI& ui);   // 214
void chooseQualifierResult(CSinglePlayerUI& ui);
void buildTeamDismissal(CSinglePlayerUI& ui);     // 215
void chooseTeamDismissal(CSinglePlayerUI& ui);
void buildImproperVehicle(CSinglePlayerUI& ui);   // 216
void chooseImproperVehicle(CSinglePlayerUI& ui);
void buildStartPrompt(CSinglePlayerUI& ui);       // 217

// ---- drawing of 207 to 216 (team_screens_draw.cpp)
// The racing-team picture of a picture index (the team's index less one,
// 0 to 9): "TM_<tag>.tif"; null for any other index (the whole logo sheet
// stands in).
const char* teamPictureName(int index);
// Along the fade-in's phase (radians): the alpha of the team's make logo,
// 0 while sin(phase) < 0.5, else 215 e^2 + 15 (e as in the fade-in), and
// the size of the team's picture, 160 sin(phase), or 80 below 0.5.
int teamLogoAlpha(float phase);
int teamPictureSide(float phase);
void drawTeamScreen(CSinglePlayerUI& ui);
