// States 200 to 206: the mission list, the briefing and its enlarged map,
// the message for players without a vehicle, the preparation before the
// start, the hand-over to the run loop and the Mission Results with their
// rows and the once-only payment of the rewards.
#include "frontend/mission_screens.h"

#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_services.h"
#include "frontend/front_end_state.h"
#include "frontend/single_ui.h"
#include "race/mission.h"
#include "race/race.h"
#include "ui/bit_font.h"

namespace {

constexpr int kMissionBoxY = 290;    // the long-text box of the briefing and results
constexpr int kMissionBoxLines = 5;  // its height in main-font lines
// One line more than the box is high. The drawing code tests the same limit with plain numbers
// (fewer than 6 lines, at most 5), so a change here must be made there too, or a text is drawn
// twice or not at all.
constexpr int kMissionLongText = 6;  // texts of this many lines go to the box
constexpr int kMissionWrapLines = 32;
constexpr int kMissionWrapLineSize = 128;

// Indexed by the position of a mission in the mission manager, so the order must follow the
// manager's. The texts are handed to translateMessage as they stand, so changing the wording here
// changes what is looked up.
const char* const kMissionNames[kMissionNameCount] = {
    "Alaska : Village Rescue",
    "Alaska : Pipline Inspector",
    "Alaska : Oil Spills",
    "Alaska : Sled Race Rescue",
    "Alaska : Animal Rescue",
    "El Norte : Field Assistant",
    "El Norte : Field Guide",
    "El Norte : Gold Digger",
    "El Norte : Petroglyph Hunter",
    "El Norte : Lost City",
    "Obstacle Park : Basic Training",
    "Obstacle Park : Downhill Drop",
    "Obstacle Park : Tightrope",
    "Obstacle Park : Uphill Grind",
    "Obstacle Park : Freestyle",
    "Skull Island : Emergency Contact",
    "Skull Island : Treasure Hunt",
    "Skull Island : Plane Salvage",
    "Skull Island : Jungle Guide",
    "Skull Island : Burial Grounds",
    "River Side : Raft Hunt",
    "River Side : Poachers",
    "River Side : Land Survey",
    "River Side : Ranger Rescue",
    "River Side : Porta-Potty Chase",
    "Washington Park : Get-Away Car",
    "Washington Park : The Hide-Out",
    "Washington Park : Plane Crash",
    "Washington Park : One Man Left",
    "Washington Park : No Cash Down",
};

// The distance from the start of ui.items is the kItem number the choose functions switch on. With
// nothing selected the -1 ends in their default branch.
int missionScreenItem(const CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  return chosen ? int(chosen - ui.items) : -1;
}

// Missions the player may take now.
bool missionListed(int index) { return gMissionManager.isMissionAvailable(gMissionManager.missions[index]) != 0; }

int availableMissionCount() {
  int n = 0;
  for (int i = 0; i < gMissionManager.missionCount; ++i) n += missionListed(i) ? 1 : 0;
  return n;
}

// The mission picked in the front end, or null while gCurrentMission is -1 or beyond the manager's
// count. Callers must test for null.
const SMissionInfo* chosenMission() {
  return gCurrentMission >= 0 && gCurrentMission < gMissionManager.missionCount
             ? &gMissionManager.missions[gCurrentMission]
             : nullptr;
}

// Reads the manager's own index, which buildMissionAction set from gCurrentMission before the run.
// The results thus follow the mission that was handed over, not the front end's present choice.
const SMissionInfo* resultsMission() {
  const int index = gMissionManager.currentMission;
  return index >= 0 && index < gMissionManager.missionCount ? &gMissionManager.missions[index] : nullptr;
}

// The list as the mission list and the results show it.
void missionListLayout(CSinglePlayerUI& ui, int placement, int titleAlignment, int rows, int yOffset) {
  // Neither clears the list nor sets its font or selection; the callers do that themselves.
  ui.list.visible = 1;
  ui.list.nameAlignment = 6;
  ui.list.wide = 1;
  ui.list.setPlacement(placement);
  ui.list.setTitleAlignment(titleAlignment);
  ui.list.setVisibleRows(rows);
  ui.list.rowSpacing = 2;
  ui.list.setYOffset(yOffset);
}

// A long text goes to the scrolling box: 640 - 2m wide, five lines high, at (m, 290).
void showLongMissionText(CSinglePlayerUI& ui, const char* text) {
  const int m = ui.leftMargin;
  const int width = 640 - 2 * m;
  // A short text leaves the box untouched and is drawn directly by the screen's draw function
  // instead.
  if (missionTextLines(ui, text, width) < kMissionLongText) return;
  CScrollingTextBox& box = ui.infoBox;
  box.visible = 1;
  box.reset();
  box.setText(text);
  box.speed = 1.0f;
  box.setBounds(m, kMissionBoxY, width, kMissionBoxLines * CBaseUI::fontHeight(ui.mainFont));
}

// The flag lives in the award view, which resetMissionAwards clears when a results screen is
// built. One visit to the results can therefore pay at most once, whichever row or back action
// leaves it, while a retried mission can pay again.
void grantMissionRewardsOnce() {
  SMissionAwardView& view = missionAwardView();
  if (view.rewardsGranted) return;
  view.rewardsGranted = 1;
  gMissionManager.grantRewards();
}

// The results' list again with 10 rows shown, emptied.
void rebuildResultsList(CSinglePlayerUI& ui) {
  ui.list.clear();
  missionListLayout(ui, 0, 4, 10, 10);
  ui.list.font = ui.mainFont;
}

}  // namespace

// ---------------------------------------------------------------- shared

const char* missionDisplayName(int index) {
  return translateMessage(index >= 0 && index < kMissionNameCount ? kMissionNames[index] : "Invalid Mission Index");
}

// Example: "River 2" loses its last character and becomes "River ", which matches the table and
// gives the translation of "River Side". The trailing blanks in the table keys are part of the
// match.
void missionTrackLocation(const char* trackName, char* out, int outSize) {
  char location[128];
  copyText(location, sizeof location, trackName ? trackName : "");
  const size_t n = std::strlen(location);
  // An empty name has no last character to cut; without the test this would write in front of the
  // buffer.
  if (n > 0) location[n - 1] = 0;
  static const char* const kLocations[][2] = {{"Wash ", "Washington Park"},
                                              {"ElNorte ", "El Norte "},
                                              {"ObstaclePark ", "Obstacle Park"},
                                              {"River ", "River Side"},
                                              {"Skull", "Skull Island"}};
  for (const auto& pair : kLocations)
    if (std::strcmp(location, pair[0]) == 0) {
      copyText(out, size_t(outSize), translateMessage(pair[1]));
      return;
    }
  // A location missing from the table is shown as cut, without translation.
  copyText(out, size_t(outSize), location);
}

void missionMapPictureName(char* out, int outSize) {
  const SMissionInfo* m = chosenMission();
  char base[64] = "";
  if (m && m->track >= 0 && m->track < gRace.trackCount) copyText(base, sizeof base, gRace.tracks[m->track].fileName);
  const size_t n = std::strlen(base);
  // Drops the extension, so a file name such as "abc1.xyz" gives "abc1_m.tif". Names shorter than
  // four characters, and a missing mission or track, become empty and are caught by the comparison
  // below.
  base[n >= 4 ? n - 4 : 0] = 0;
  formatText(out, size_t(outSize), "%s_m.tif", base);
  if (std::strcmp(out, "_m.tif") == 0) copyText(out, size_t(outSize), "ALASKA1_m.tif");
}

int missionTextLines(const CSinglePlayerUI& ui, const char* text, int width) {
  // Scratch space for wrapText; the wrapped lines themselves are dropped and just their count is
  // used. Being static, it is shared by all calls.
  static char lines[kMissionWrapLines][kMissionWrapLineSize];
  if (!ui.mainFont || !text) return 1;
  const int n = ui.mainFont->wrapText(text, &lines[0][0], kMissionWrapLines, kMissionWrapLineSize, width);
  return n < 1 ? 1 : n;
}

// Turns a list row into a mission index by stepping over the missions that are not available. With
// missions 0, 2 and 3 available, row 1 is mission 2. The loop must use the same filter and order
// as buildMissionList, or a row would open another mission than it names. A row without a mission,
// such as a lone "OK", gives -1.
int CSinglePlayerUI::selectedMissionIndex() const {
  const int row = list.getSelection();
  int n = 0;
  for (int i = 0; i < gMissionManager.missionCount; ++i) {
    if (!missionListed(i)) continue;
    if (n == row) return i;
    ++n;
  }
  return -1;
}

// ---------------------------------------------------------------- 200: the mission list

void buildMissionList(CSinglePlayerUI& ui) {
  // drawMissionPreparationScreen compares this with 2 to choose the qualifier heading, so 3 leads
  // to "Mission Preparation".
  gCareerContext = 3;
  gUIBackdrop = kBackdropCamera;
  const int m = ui.leftMargin;
  missionListLayout(ui, 0, 1, 6, 30);
  ui.list.setArea(1, m, 300, 640 - m, 400);
  ui.list.setSelection(0);
  if (gMissionManager.missionCount < 1) {
    ui.list.setHeaderText(translateMessage("Currently, there are no missions available."));
    ui.list.addItem(translateMessage("OK"), "", "", 1, "");
    ui.list.setSelection(0);
    return;
  }
  ui.list.font = ui.mainFont;
  setLocalPlayerCount(1);
  int selected = -1;
  for (int i = 0; i < gMissionManager.missionCount; ++i) {
    if (!missionListed(i)) continue;
    // The row count before the add is the row this mission is about to get, so the list reopens on
    // the mission chosen last. If that one is no longer available, selected stays -1 and row 0
    // remains chosen.
    if (i == gCurrentMission) selected = ui.list.getRowCount();
    ui.list.addItem(missionDisplayName(i), "", "", 1, "");
  }
  if (ui.list.getRowCount() == 0) {
    // Every mission is done: the drawing says so over a lone "OK".
    ui.list.setYOffset(140);
    ui.list.addItem(translateMessage("OK"), "", "", 1, "");
    ui.list.setSelection(0);
    return;
  }
  if (selected >= 0) ui.list.setSelection(selected);
}

void chooseMissionList(CSinglePlayerUI& ui) {
  // These are the two cases in which the list holds a lone "OK" instead of missions, so choosing
  // it goes back.
  if (gMissionManager.missionCount < 1 || availableMissionCount() == 0) {
    ui.back();
    return;
  }
  gCurrentMission = ui.selectedMissionIndex();
  if (gCurrentMission < 0) return;
  ui.changeState(201);
}

// ---------------------------------------------------------------- 201: the briefing

void buildMissionBriefing(CSinglePlayerUI& ui) {
  // State 206 uses the same item under the title "Start Mission", so both builders have to set the
  // title before they add the row.
  ui.item(kItemAcceptMission).setTitle(translateMessage("Prepare for Mission"));
  if (const SMissionInfo* mission = chosenMission()) showLongMissionText(ui, mission->description);
  gUIBackdrop = kBackdropPicture;
  ui.list.showWith(4, 4);
  ui.list.font = ui.mainFont;
  ui.list.addItemFrom(ui.item(kItemAcceptMission));
  ui.list.addItemFrom(ui.item(kItemEnlargeMap));
  // While a state is being built, gCurrentState still holds the one being left. Coming back from
  // the enlarged map therefore puts the selection on the map row again.
  ui.list.setSelection(gCurrentState == 205 ? 1 : 0);
}

void chooseMissionBriefing(CSinglePlayerUI& ui) {
  switch (missionScreenItem(ui)) {
    case kItemAcceptMission:
      // Accepting does not start the run yet; the preparation in 206 comes between, and its own
      // accept row leads to 203.
      ui.changeState(206);
      break;
    case kItemEnlargeMap:
      ui.changeState(205);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- 202: no vehicle

void buildMissionNoVehicle(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropCamera;
  const int m = ui.leftMargin;
  missionListLayout(ui, 1, 1, 6, 30);
  ui.list.setArea(1, m, 300, 640 - m, 400);
  ui.list.font = ui.smallFont;
  ui.list.setHeaderText(translateMessage("You must own a vehicle to accept a mission."));
  ui.list.addItem(translateMessage("OK"), "", "", 1, "");
  ui.list.setSelection(0);
}

void chooseMissionNoVehicle(CSinglePlayerUI& ui) { ui.back(); }

// ---------------------------------------------------------------- 203: the mission runs

void buildMissionAction(CSinglePlayerUI& ui) {
  // A mission file must name a track of the track list.
  const SMissionInfo* mission = chosenMission();
  if (mission && mission->track < 0) FATAL_ERROR_IN(kSingleUIModule, "No Mission Track");
  // Missions run without computer drivers; the slider is set along with the number so that the two
  // agree.
  gComputerDrivers = 0;
  ui.driversSlider.setValue(0.0f);
  // From here on the manager knows which mission is being played. The results screen reads its
  // index back from there.
  gMissionManager.setCurrentMission(gCurrentMission);
  // The front end comes back in the results state once the run is over.
  gResumeState = 204;
  gResumeBackdrop = kBackdropScene;
  gRefreshTruckOnRebuild = 0;
}

// ---------------------------------------------------------------- 204: the results

void buildMissionResults(CSinglePlayerUI& ui) {
  // Step 0 is the plain results text. Steps 1 to 4 are the awards listing, started by the save
  // row, and step 5 comes after it.
  gMissionAwardStep = 0;
  ui.missionObjectivesShown = 0;
  ui.missionAwardDone = 0;
  ui.missionAwardTimer = 0.0f;
  // Also clears the paid flag, so this must happen on entry and not while the results are on show,
  // or the rewards could be paid a second time.
  resetMissionAwards();
  gUIBackdrop = kBackdropCamera;
  missionListLayout(ui, 0, 4, 6, 10);
  ui.list.font = ui.mainFont;
  ui.list.setSelection(0);
  // An incomplete mission offers the objective list and the way back but no row that saves; the
  // awards can be reached just from the other branch.
  if (!gMissionManager.allObjectivesMet()) {
    ui.list.addItemFrom(ui.item(kItemReviewObjectiveList));
    ui.list.addItemFrom(ui.item(kItemReturnToMissionListings));
  } else {
    ui.list.addItemFrom(ui.item(kItemSaveResults));
    ui.list.addItemFrom(ui.item(kItemRetryMission));
    if (const SMissionInfo* mission = resultsMission()) showLongMissionText(ui, mission->completionText);
  }
  ui.list.setSelection(0);
}

void chooseMissionResults(CSinglePlayerUI& ui) {
  switch (missionScreenItem(ui)) {
    case kItemSaveResults:
      // Saving starts the listing but pays nothing yet. The money moving on the screen is for
      // show, and grantRewards runs when the results are left.
      rebuildResultsList(ui);
      ui.list.addItemFrom(ui.item(kItemContinueAwards));
      ui.list.addItemFrom(ui.item(kItemSkipAwardsListing));
      ui.list.setSelection(0);
      gMissionAwardStep = 1;
      break;
    case kItemContinueAwards:
      // The first press completes the running step, and a further one moves on. If the animation
      // has already finished by itself it has set this flag, and a single press is enough.
      if (!ui.missionAwardDone) {
        ui.missionAwardDone = 1;  // the step shows complete at once
        break;
      }
      if (gMissionAwardStep >= 1 && gMissionAwardStep < 5) ++gMissionAwardStep;
      ui.missionAwardTimer = 0.0f;
      if (gMissionAwardStep == 5) {
        rebuildResultsList(ui);
        ui.list.addItemFrom(ui.item(kItemReturnToMissionListings));
        ui.list.setSelection(0);
      }
      // Cleared so that the next step plays from its start instead of showing as complete.
      ui.missionAwardDone = 0;
      break;
    case kItemSkipAwardsListing:
      // Skipping ends the listing at whatever step it is in, yet the rewards are paid in full.
      grantMissionRewardsOnce();
      ui.changeState(200);
      break;
    case kItemRetryMission:
      // Goes back to the briefing without paying, so the rewards of the finished run are given up.
      ui.changeState(201);
      break;
    case kItemReviewObjectiveList: {
      ui.missionObjectivesShown = 1;
      rebuildResultsList(ui);
      // The return row must stay row 0: the drawing takes row n, from 1 up, as the n-th shown
      // objective.
      ui.list.addItemFrom(ui.item(kItemReturnToMissionListings));
      if (const SMissionInfo* mission = resultsMission()) {
        int number = 0;
        for (int i = 0; i < mission->objectiveCount && i < kMaxMissionObjectives; ++i) {
          // Objectives that are not shown get neither a row nor a number. With the first and third
          // shown, the rows read "Objective 1" and "Objective 2".
          if (!mission->objectives[i].shown) continue;
          char title[kListItemTitleSize];
          formatText(title, sizeof title,
                     translateFormat(mission->objectives[i].completed ? "Objective %d" : "Objective %d (Incomplete)"),
                     ++number);
          ui.list.addItem(title, "", "", 1, "");
        }
      }
      ui.list.setSelection(0);
      break;
    }
    case kItemReturnToMissionListings:
      // This row also appears for an incomplete mission, which must not pay.
      if (gMissionManager.allObjectivesMet()) grantMissionRewardsOnce();
      ui.changeState(200);
      break;
    default:
      break;
  }
}

void backFromMissionResults(CSinglePlayerUI& ui) {
  if (!gMissionManager.allObjectivesMet()) {
    ui.changeState(200);
    return;
  }
  // After a completed mission, back does nothing until the return row is selected. Otherwise it
  // would leave the results without saving, skipping or retrying having been chosen.
  if (ui.selectedItem() == &ui.item(kItemReturnToMissionListings)) {
    grantMissionRewardsOnce();
    ui.changeState(200);
  }
}

// ---------------------------------------------------------------- 205: the enlarged map

void buildMissionMap(CSinglePlayerUI& ui) {
  ui.list.showWith(8, 4);
  ui.list.font = ui.mainFont;
  ui.list.addItem(translateMessage(" Return\n   to \n Mission \n Briefing"), "", "", 1, "");
  ui.list.setSelection(0);
}

void chooseMissionMap(CSinglePlayerUI& ui) { ui.changeState(201); }

// ---------------------------------------------------------------- 206: preparation

void buildMissionPreparation(CSinglePlayerUI& ui) {
  ui.item(kItemAcceptMission).setTitle(translateMessage("Start Mission"));
  gUIBackdrop = kBackdropPicture;
  ui.list.showWith(4, 4);
  ui.list.font = ui.mainFont;
  ui.list.addItemFrom(ui.item(kItemAcceptMission));
  ui.list.addItemFrom(ui.item(kItemVehicleSettings));
  ui.list.addItemFrom(ui.item(kItemChangeVehicle));
  // The state being left decides the row, so the player lands on the entry he came from: 32 is
  // where the settings row leads and 52 where the change row leads.
  const int from = gCurrentState;
  int row = 0;
  if (from == 32)
    row = 1;
  else if (gGameMode == kModeCareer && (from == 26 || from == 27 || from == 52))
    row = 2;
  ui.list.setSelection(row);
}

void chooseMissionPreparation(CSinglePlayerUI& ui) {
  switch (missionScreenItem(ui)) {
    case kItemAcceptMission:
      ui.changeState(203);
      break;
    case kItemVehicleSettings:
      ui.changeState(32);
      break;
    case kItemChangeVehicle:
      ui.changeState(52);
      break;
    default:
      break;
  }
}
