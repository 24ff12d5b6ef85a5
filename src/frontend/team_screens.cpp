// The racing-team screens of the career: the team list, a team's page, the
// start of its qualifier, the result with the membership offer, the
// dismissal and the refused vehicle.
#include "frontend/team_screens.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/race.h"
#include "world/weather.h"

namespace {

// Must equal the lower edge of "Impressed" in kAttitudes, the first word marked open. The team
// list takes its "Open" from that table while the team page compares with this constant, so
// changing one alone makes the two screens disagree.
constexpr float kQualifierOpenStanding = 0.3f;
// Money above this counts as this much, so the page's conditions stop changing with money beyond
// the cap.
constexpr int kTeamPageMoneyCap = 9999999;
constexpr int kRaceTruckClass = 7, kRaceSuvClass = 8;  // the race-class vehicles

// One step of the reputation scale. A step has no lower bound of its own: it begins where the
// entry before it ends, so the table's order matters.
struct SAttitude {
  float below;  // the standing this word holds below
  const char* word;
  bool open;
  // When false, the word is shown exactly as written here, without a lookup in the message table.
  bool translated;
};
// In rising order; the last holds for every standing from 0.8 up.
constexpr SAttitude kAttitudes[] = {
    {-0.8f, "Bitter Rival", false, true}, {-0.5f, "Aggrivated", false, false}, {-0.3f, "Stressed", false, true},
    {-0.15f, "Not Good", false, true},    {0.15f, "Unnoticed", false, true},   {0.3f, "Not Bad", false, true},
    {0.5f, "Impressed", true, true},      {0.8f, "Ecstatic", true, true},
    {std::numeric_limits<float>::infinity(), "You're the Ace", true, true},
};
// Index of "Unnoticed" in kAttitudes; it has to move with that entry if rows are inserted before
// it.
constexpr int kUnnoticedAttitude = 4;

// The owned-truck record of the served player's current truck, or null.
const STruckInfo* qualifierTruckRecord(const CSinglePlayerUI& ui) {
  // The count is checked first, so the current truck is not asked for when the player is missing
  // or has no truck.
  if (gRace.localPlayerCount < 1 || gRace.getMyTruckCount(ui.localPlayer, 3) < 1) return nullptr;
  const int slot = gRace.getMyCurrentTruck(ui.localPlayer, 3);
  // The result points into ui.ownedTrucks, so nothing is to be freed. Callers must handle null,
  // which also covers a slot outside the array.
  return slot >= 0 && slot < kMaxCareerTrucks ? &ui.ownedTrucks[slot] : nullptr;
}

bool isRaceClassVehicle(const STruckInfo& truck) {
  return truck.truckClass == kRaceTruckClass || truck.truckClass == kRaceSuvClass;
}

// Team 0 stands for none, hence the test for team > 0: without it a player without a team would
// count as a member of team 0.
bool isTeamMember(const CSinglePlayerUI& ui, int team) {
  return gRace.localPlayerCount > 0 && team > 0 && gRace.getMyTeam(ui.localPlayer) == team;
}

// The translated format filled with the texts, as the list's header.
template <typename... Texts>
void teamHeaderFrom(CSinglePlayerUI& ui, const char* format, Texts... texts) {
  char text[kListHeaderSize];
  // With no texts to fill in, the message is copied instead of formatted, so a percent sign in it
  // stays plain text. The choice is made at compile time from the number of arguments.
  if constexpr (sizeof...(Texts) == 0)
    copyText(text, sizeof text, translateMessage(format));
  else
    formatText(text, sizeof text, translateFormat(format), texts...);
  ui.list.setHeaderText(text);
}

// A message screen of this group: centred over centred answers, main font.
void teamMessageLook(CSinglePlayerUI& ui) {
  ui.list.showWith(1, 1);
  ui.list.font = ui.mainFont;
}

void addTeamAnswer(CSinglePlayerUI& ui, const char* answer) { ui.list.addItem(translateMessage(answer), "", "", 1, ""); }

// Compares the address of the selected entry with that of the shared item, not its caption or row
// number. Screens can therefore add their rows in a different order or leave some out without
// changing the choose functions.
bool teamRowChosen(const CSinglePlayerUI& ui, int item) {
  const CListItem* chosen = ui.selectedItem();
  return chosen && chosen == &ui.items[item];
}

}  // namespace

// ---------------------------------------------------------------- the teams

int racingTeamCount() { return std::clamp(gRace.teamCount, 0, kMaxRacingTeams); }

// Team 0 passes the range check, so its stored name is returned, not the empty text.
const char* racingTeamTitle(int team) {
  return team >= 0 && team < racingTeamCount() ? gRace.teams[team].name : "";
}

int racingTeamMake(int team) { return team >= 0 && team < racingTeamCount() ? gRace.teams[team].make : -1; }

bool isQualifierOpen(int team) {
  if (gRace.localPlayerCount < 1) return false;
  // A not-a-number standing fails the comparison and stays closed.
  return gRace.getMyTeamRating(0, team) >= kQualifierOpenStanding;
}

// Takes the first entry whose upper bound lies above the standing. For example, -0.4 is not below
// -0.8 or -0.5 but is below -0.3, giving "Stressed" and closed; exactly 0.3 is not below 0.3, so
// it falls to "Impressed" and open.
const char* teamAttitude(float standing, bool& open) {
  // A standing that does not compare (not a number) reads as unnoticed and closed.
  const SAttitude* found = &kAttitudes[kUnnoticedAttitude];
  for (const SAttitude& a : kAttitudes)
    if (standing < a.below) {
      found = &a;
      break;
    }
  // The last word holds from 0.8 up, an infinite standing as well.
  constexpr int kLast = int(std::size(kAttitudes)) - 1;
  // The loop cannot match infinity, since infinity is not below itself; this test catches it. A
  // not-a-number standing fails here too and keeps the default.
  if (standing >= kAttitudes[kLast - 1].below) found = &kAttitudes[kLast];
  open = found->open;
  return found->translated ? translateMessage(found->word) : found->word;
}

void addTeamStandingRows(CSinglePlayerUI& ui) {
  // Without a local player this is 0, which matches no row because the loop starts at team 1.
  const int mine = gRace.localPlayerCount > 0 ? gRace.getMyTeam(0) : 0;
  // Starting at 1 makes row n show team n + 1. buildTeamList, chooseTeamList and drawTeamList
  // convert between the two on that basis, so no row may be skipped or inserted here.
  for (int team = 1; team < racingTeamCount(); ++team) {
    const float standing = gRace.localPlayerCount > 0 ? gRace.getMyTeamRating(0, team) : 0.0f;
    bool open = false;
    const char* attitude = teamAttitude(standing, open);
    char name[kListItemNameSize];
    // Membership is tested before the open flag, so the player's own team reads "Member" whatever
    // the standing.
    if (team == mine)
      formatText(name, sizeof name, "%s %11s", attitude, translateMessage("Member"));
    else if (open)
      formatText(name, sizeof name, "%s %11s", attitude, translateMessage("Open"));
    else
      formatText(name, sizeof name, "%s %12s", attitude, translateMessage("Closed"));
    ui.list.addItem(racingTeamTitle(team), "", name, 1, "");
  }
}

// Not random: the same money and team give the same conditions, so reopening the page keeps them
// until the money changes. Money 5000 and team 3 give 6113 * 3 = 18339, remainder 3, so time of
// day 0 and weather 1.
void teamPageConditions(int money, int team, int& timeOfDay, int& weather) {
  // Held in 64 bits so that the product below does not overflow an int at the cap. Negative money
  // counts as 0.
  const long long m = std::clamp(money, 0, kTeamPageMoneyCap);
  const int r = int(((m + 1113) * team) % 8);
  // Both values come from the one remainder, so they are tied: weather 0 and 1 come with time of
  // day 0, weather 2 and 3 with time of day 1.
  timeOfDay = r / 4;
  weather = r / 2;
}

bool qualifierWon() {
  if (gRace.driverCount < 1 || gRace.drivers[0].place != 1) return false;
  const int mine = gRace.findLocalPlayerDriver(0);
  // The index is checked against the driver list before it is used; a race time of zero does not
  // count as a finished race.
  return mine >= 0 && mine < gRace.driverCount && gRace.drivers[mine].raceTime > 0.0f;
}

// ---------------------------------------------------------------- 207, 208

void buildQualifierAction(CSinglePlayerUI&) {
  // Only notes where to resume and adds no rows. State 214 then reads the outcome through
  // qualifierWon.
  gResumeState = 214;
  gResumeBackdrop = kBackdropScene;
  gRefreshTruckOnRebuild = 0;
}

void buildTeamList(CSinglePlayerUI& ui) {
  const int from = gCurrentState;  // the state being left
  // Any value but 3 makes the title of state 213 read "Qualifier Preparation" instead of "Mission
  // Preparation".
  gCareerContext = 2;
  // This is pi / 6, the drawing's kFadeStart, where the sine is about 0.5: the picture starts near
  // 80 units wide and the logo almost transparent.
  ui.fadeAngle = 0.5235988f;
  ui.fadeRow = 0.0f;
  gUIBackdrop = kBackdropCamera;
  CComponentList& list = ui.list;
  list.clear();
  showWideList(ui, 5, 4);
  list.setSelection(0);
  addTeamStandingRows(ui);
  // Done after the rows exist. Coming back from team 4's page selects row 3; from other states,
  // such as the result screen, the first row stays selected.
  if (from >= 209 && from <= 212) list.setSelection(gChosenTeam - 1);
}

void chooseTeamList(CSinglePlayerUI& ui) {
  // An empty list has no team to open, so gChosenTeam keeps its value.
  if (ui.list.getRowCount() < 1) return;
  gChosenTeam = ui.list.getSelection() + 1;
  ui.changeState(212);
}

// ---------------------------------------------------------------- 209 to 211: nothing opens them

void buildAlreadyMember(CSinglePlayerUI& ui) {
  teamMessageLook(ui);
  messageScreen(ui, "You are already a member of Team 1. Would you like to practice on the home track?", {"Yes", "No"});
}

void buildLowerReputation(CSinglePlayerUI& ui) {
  teamMessageLook(ui);
  messageScreen(ui,
                "Trying out for this team will lower your reputation with Team 1. Are you sure you want to attempt "
                "this qualifier?",
                {"Yes", "No"});
}

void buildQualifierClosed(CSinglePlayerUI& ui) {
  teamMessageLook(ui);
  messageScreen(ui,
                "This qualifier is not currently open. You must wait for an invitation to run the qualifying race.",
                {"OK"});
}

// ---------------------------------------------------------------- 212: the team's page

void buildTeamPage(CSinglePlayerUI& ui) {
  const int team = gChosenTeam;
  ui.list.showWith(7, 1);
  ui.list.font = ui.mainFont;
  int timeOfDay = 0, weather = 0;
  // Applied to the shared weather object, from which this page and the preparation sheet of state
  // 213 later read the names they show.
  teamPageConditions(gRace.localPlayerCount > 0 ? gRace.getMyMoney(0) : 0, team, timeOfDay, weather);
  gWeather.setTimeOfDay(timeOfDay);
  gWeather.setWeather(weather);
  // The page offers a single row. Membership comes first, so a member can practise even when the
  // standing is below the open mark.
  if (isTeamMember(ui, team))
    ui.list.addItemFrom(ui.item(kItemPracticeQualifier));
  else if (isQualifierOpen(team))
    ui.list.addItemFrom(ui.item(kItemPrepareForQualifier));
  else
    ui.list.addItemFrom(ui.item(kItemReturnToTeamListings));
  ui.list.setSelection(0);
  // The track has to be set before its picture is loaded. A team outside the list leaves the
  // current track as it was.
  if (team > 0 && team < racingTeamCount()) gRace.setCurrentTrack(gRace.teams[team].track);
  loadTrackPicture(ui);
  gComputerDrivers = 5;
  // Kept equal to gComputerDrivers, so the slider and the number of opponents agree.
  ui.driversSlider.setValue(5.0f);
}

void chooseTeamPage(CSinglePlayerUI& ui) {
  if (teamRowChosen(ui, kItemPrepareForQualifier) || teamRowChosen(ui, kItemPracticeQualifier))
    ui.changeState(213);
  else if (teamRowChosen(ui, kItemReturnToTeamListings))
    ui.changeState(208);
}

// ---------------------------------------------------------------- 213: the qualifier's start

void buildQualifierStart(CSinglePlayerUI& ui) {
  // Read before the state changes over: it still holds the screen being left, which decides the
  // selected row below.
  const int from = gCurrentState;
  ui.list.showWith(4, 4);
  ui.list.font = ui.mainFont;
  ui.columnText.visible = 1;  // the preparation sheet under the rows
  const bool member = gRace.localPlayerCount > 0 && gChosenTeam > 0 && gRace.getMyTeam(0) == gChosenTeam;
  ui.list.addItemFrom(ui.item(member ? kItemPracticeQualifier : kItemRunQualifier));
  ui.list.addItemFrom(ui.item(kItemVehicleSettings));
  ui.list.addItemFrom(ui.item(kItemChangeVehicle));
  int row = 0;
  // The numbers follow the order in which the rows were added: 1 is the vehicle settings, 2 the
  // change of vehicle. Reordering the rows means changing these too.
  if (from == 32)
    row = 1;
  else if (gGameMode == kModeCareer && (from == 26 || from == 27 || from == 52))
    row = 2;
  ui.list.setSelection(row);
}

void chooseQualifierStart(CSinglePlayerUI& ui) {
  if (teamRowChosen(ui, kItemRunQualifier)) {
    // Only the real qualifier checks the vehicle; practice skips this. Without a truck record the
    // choice does nothing.
    const STruckInfo* truck = qualifierTruckRecord(ui);
    if (!truck) return;
    // A race-class vehicle is refused even when it is of the team's make. State 216 repeats this
    // class test to pick its message, so the two must stay in step.
    if (isRaceClassVehicle(*truck) || truck->make != racingTeamMake(gChosenTeam)) {
      ui.changeState(216);
      return;
    }
    gSeriesBrowseType = 1;
    ui.changeState(207);
  } else if (teamRowChosen(ui, kItemPracticeQualifier)) {
    gSeriesBrowseType = 1;
    ui.changeState(207);
  } else if (teamRowChosen(ui, kItemVehicleSettings)) {
    ui.changeState(32);
  } else if (teamRowChosen(ui, kItemChangeVehicle)) {
    ui.changeState(52);
  }
}

// ---------------------------------------------------------------- 214: the result and the offer

void buildQualifierResult(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  teamMessageLook(ui);
  const int team = gChosenTeam;
  // Membership is what tells practice from a qualifier here, so a member never sees an offer. The
  // early return leaves the list without answers, as the state is already changing.
  if (isTeamMember(ui, team)) {
    ui.changeState(212);  // a practice run: back to the team's page
    return;
  }
  const int mine = gRace.localPlayerCount > 0 ? gRace.getMyTeam(ui.localPlayer) : 0;
  const char* name = racingTeamTitle(team);
  const char* make = truckMakeDisplayName(racingTeamMake(team));
  if (!qualifierWon()) {
    teamHeaderFrom(ui,
               "You must finish first in the qualifier race before becoming a team member. The team has confidence "
               "in your abilities and has left an open invitation for you to race the qualifier again");
    addTeamAnswer(ui, "OK");
  } else {
    // A player who already has a team is told which membership would be given up; one without a
    // team gets the text about parts and vehicles.
    if (mine > 0)
      teamHeaderFrom(ui,
                 "Excellent racing!! You have been offered a position with %s. If you choose to join this team, you "
                 "will no longer be a member of %s. It is suggested that you  race in a %s vehicle while affiliated "
                 "with %s.",
                 name, racingTeamTitle(mine), make, name);
    else
      teamHeaderFrom(ui,
                 "Congratulations!! You have been offered a racing position with %s. By joining this team, you may "
                 "now purchase special team parts and vehicles. It is suggested that you race in a %s vehicle while "
                 "affiliated with %s.",
                 name, make, name);
    addTeamAnswer(ui, "Join the Team");
    addTeamAnswer(ui, "Deny the Offer");
  }
  ui.list.setSelection(0);
}

void chooseQualifierResult(CSinglePlayerUI& ui) {
  // Row 0 is "OK" after a loss and "Join the Team" after a win, so the win is tested again before
  // the team is changed. Denying leaves the membership alone.
  if (qualifierWon() && ui.list.getSelection() == 0 && gRace.localPlayerCount > 0) gRace.setMyTeam(0, gChosenTeam);
  ui.changeState(208);
}

// ---------------------------------------------------------------- 215, 216: dismissal and the wrong vehicle

void buildTeamDismissal(CSinglePlayerUI& ui) {
  teamMessageLook(ui);
  // Takes the team from the player's membership, not from gChosenTeam, so the membership must
  // still be in place when this screen is built.
  const int team = gRace.localPlayerCount > 0 ? gRace.getMyTeam(ui.localPlayer) : 0;
  const char* name = racingTeamTitle(team);
  const char* make = truckMakeDisplayName(racingTeamMake(team));
  teamHeaderFrom(ui,
             "%s has noticed you racing extremely well. Unfortunately, you refuse to race in a %s vehicle. %s has "
             "asked you to leave the team. If you wish to join the team again, spend some time in a %s.",
             name, make, name, make);
  addTeamAnswer(ui, "OK");
  ui.list.setSelection(0);
}

void chooseTeamDismissal(CSinglePlayerUI& ui) {
  ui.resultsShown = 1;
  ui.changeState(38);
}

void buildImproperVehicle(CSinglePlayerUI& ui) {
  teamMessageLook(ui);
  const int team = gChosenTeam;
  const char* name = racingTeamTitle(team);
  const char* make = truckMakeDisplayName(racingTeamMake(team));
  const STruckInfo* truck = qualifierTruckRecord(ui);
  // The class is looked at before the make, because a race-class truck may be of the right make
  // and the other message would then make no sense.
  if (truck && isRaceClassVehicle(*truck))
    teamHeaderFrom(ui,
               "The %s is a race class vehicle. You are not allowed to run team qualifiers in race class vehicles. "
               "You must choose a standard %s to compete in the %s qualifier.",
               truck->name, make, name);
  else
    teamHeaderFrom(ui, "Currently, you are driving a %s. You must choose a standard %s to compete in the %s qualifier.",
               truck ? truckMakeDisplayName(truck->make) : "", make, name);
  addTeamAnswer(ui, "Ok");
  ui.list.setSelection(0);
}

// Back at state 213, which selects its first row when entered from here.
void chooseImproperVehicle(CSinglePlayerUI& ui) { ui.changeState(213); }

// ---------------------------------------------------------------- 217: nothing opens it

void buildStartPrompt(CSinglePlayerUI& ui) {
  while (gRace.localPlayerCount > 1) gRace.deleteLocalPlayer(gRace.localPlayerCount - 1);
  // Players are deleted from the last down to the first, so the served index is put back on the
  // one who remains.
  ui.localPlayer = 0;
  ui.list.visible = 0;
}
