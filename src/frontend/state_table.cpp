/*
 * Maps each menu state number to its steps, so that the state machine needs no code of its own for
 * single screens. changeState() runs the build step at full black, select() runs the choice step,
 * and back() uses the back move or, without one, the fixed target, where -1 means none. The rows
 * are constant and hold only function pointers and numbers; what changes lives in the
 * CSinglePlayerUI object and the globals. Several states share one build or choice step and differ
 * in where they lead back: 122, 124 and 126 all use buildAssignInput but return to 121, 123 and
 * 125.
 */
#include "frontend/state_table.h"

#include "frontend/career_screens.h"
#include "frontend/controller_screens.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/mission_screens.h"
#include "frontend/options_screens.h"
#include "frontend/parts_screens.h"
#include "frontend/profile_screens.h"
#include "frontend/race_screen_draw.h"
#include "frontend/team_screens.h"

namespace {

// Every state: build, choice, back to, back move, frame, drawing. The
// screens of later groups enter their steps here as they are built.
const SStateEntry kStates[kStateCount] = {
    // 0: start
    {buildStart, nullptr, -1, nullptr, nullptr, nullptr},  // 0
    // 1..2: never entered
    {nullptr, chooseGoToTitle, -1, nullptr, nullptr, drawScreenHeading},  // 1
    {nullptr, nullptr, -1, nullptr, nullptr, nullptr},  // 2
    // 3: message, never entered
    {buildLoseProfilesNotice, chooseGoToTitle, -1, nullptr, nullptr, drawScreenHeading},  // 3
    // 4..5: never entered
    {buildBlackBackdrop, nullptr, -1, nullptr, nullptr, nullptr},  // 4
    {buildClearResults, nullptr, -1, nullptr, nullptr, nullptr},  // 5
    // 6: message, never entered
    {buildNotAvailable, chooseBack, 20, nullptr, nullptr, nullptr},  // 6
    // 7: never entered
    {nullptr, nullptr, -1, nullptr, nullptr, nullptr},  // 7
    // 8: action: leave the program
    {nullptr, nullptr, 20, nullptr, nullptr, nullptr},  // 8
    // 9: exit question
    {buildExitQuestion, chooseExitQuestion, -1, nullptr, nullptr, nullptr},  // 9
    // 10: title screen
    {buildTitle, chooseGoToMainMenu, 9, nullptr, nullptr, nullptr},  // 10
    // 11: action: multiplayer
    {buildMultiplayerAction, nullptr, -1, nullptr, nullptr, nullptr},  // 11
    // 12: message, never entered
    {buildNoModem, chooseGoToMainMenu, 20, nullptr, nullptr, drawScreenHeading},  // 12
    // 13: built as 10
    {nullptr, nullptr, -1, nullptr, nullptr, drawScreenHeading},  // 13
    // 14: question, never entered
    {buildMemoryUnitQuestion, chooseMemoryUnitQuestion, -1, nullptr, nullptr, drawScreenHeading},  // 14
    // 15: replay list
    {buildReplayList, chooseReplayList, 20, nullptr, nullptr, drawScreenHeading},  // 15
    // 16: no replay files
    {buildNoReplays, chooseGoToMainMenu, 20, nullptr, nullptr, drawScreenHeading},  // 16
    // 17: action: play a replay file
    {buildPlayReplayAction, chooseBack, 15, nullptr, nullptr, drawScreenHeading},  // 17
    // 18: message: replay not loaded
    {buildReplayFailed, chooseBack, 15, nullptr, nullptr, drawScreenHeading},  // 18
    // 19: never entered
    {buildReplayDevices, chooseReplayDevices, 20, nullptr, frameMemoryLocations, drawScreenHeading},  // 19
    // 20: main menu
    {buildMainMenu, chooseMainMenu, 9, nullptr, nullptr, drawScreenHeading},  // 20
    // 21..27: race set-up, lists, pre-race menu, vehicle choice
    {buildRaceSetup, chooseRaceSetup, -1, backFromRaceSetup, frameRaceSetup, drawRaceSetupScreen},  // 21
    {buildTrackList, chooseTrackList, -1, backFromSetupLists, nullptr, drawScreenHeading},  // 22
    {buildWeatherList, chooseWeatherList, -1, backFromSetupLists, nullptr, drawScreenHeading},  // 23
    {buildTimeOfDayList, chooseTimeOfDayList, -1, backFromSetupLists, nullptr, drawScreenHeading},  // 24
    {buildPreRaceMenu, choosePreRaceMenu, -1, backFromSetupLists, nullptr, drawPreRaceScreen},  // 25
    {buildVehicleClassList, chooseVehicleClassList, 25, nullptr, nullptr, drawScreenHeading},  // 26
    {buildVehicleList, chooseVehicleList, 26, nullptr, nullptr, drawVehicleScreen},  // 27
    // 28..47: vehicle colour, tyres and settings, results, end of race, replay and hot-lap saving
    {buildNoCareerTruck, chooseNoCareerTruck, 26, nullptr, nullptr, drawScreenHeading},  // 28
    {nullptr, nullptr, -1, nullptr, nullptr, nullptr},  // 29
    {buildTruckColours, chooseTruckColours, -1, backFromColours, nullptr, drawScreenHeading},  // 30
    {buildTyreTypes, chooseTyreType, 32, nullptr, nullptr, drawScreenHeading},  // 31
    {buildVehicleSettings, chooseVehicleSettings, -1, backFromVehicleSettings, frameVehicleSettings, drawVehicleSettingsScreen},  // 32
    {nullptr, chooseBack, 21, nullptr, nullptr, drawScreenHeading},  // 33
    {buildTrackError, chooseBack, 21, nullptr, nullptr, drawScreenHeading},  // 34
    {buildSaveProgress, chooseSaveProgress, -1, nullptr, nullptr, drawScreenHeading},  // 35
    {buildPlayerStatistics, choosePlayerStatistics, -1, backFromResults, nullptr, drawPlayerStatisticsScreen},  // 36
    {buildRaceResults, chooseRaceResults, -1, backFromRaceResults, nullptr, drawRaceResultsScreen},  // 37
    {buildEndOfRaceMenu, chooseEndOfRaceMenu, -1, backFromEndOfRace, nullptr, drawEndOfRaceScreen},  // 38
    {buildViewReplayAction, nullptr, -1, nullptr, nullptr, nullptr},  // 39
    {buildNothingToShow, chooseGoToEndOfRaceMenu, 38, nullptr, nullptr, drawSaveScreen},  // 40
    {buildFileName, chooseFileName, 38, nullptr, nullptr, drawSaveScreen},  // 41
    {buildMemoryLocations, chooseMemoryLocation, 38, nullptr, frameMemoryLocations, drawSaveScreen},  // 42
    {buildNothingToShow, chooseGoToEndOfRaceMenu, 38, nullptr, nullptr, drawSaveScreen},  // 43
    {buildSaveFailed, chooseGoToEndOfRaceMenu, 38, nullptr, nullptr, drawSaveScreen},  // 44
    {buildSaved, chooseGoToEndOfRaceMenu, 38, nullptr, nullptr, drawSaveScreen},  // 45
    {buildOverwriteQuestion, chooseOverwriteQuestion, -1, backFromOverwrite, nullptr, drawSaveScreen},  // 46
    {buildBestLapTimes, chooseBack, 38, nullptr, nullptr, drawBestLapScreen},  // 47
    // 48..51: career menu, exit question, garage menu, career race (action 51)
    {buildCareerMenu, chooseCareerMenu, 49, nullptr, nullptr, drawSeriesScreen},  // 48
    {buildLeaveCareer, chooseLeaveCareer, -1, nullptr, nullptr, drawSeriesScreen},  // 49
    {buildGarageMenu, chooseGarageMenu, 48, nullptr, frameGarageMenu, drawSeriesScreen},  // 50
    {buildCareerRaceAction, nullptr, -1, nullptr, nullptr, nullptr},  // 51
    // 52..71: garage: current vehicle, statistics, parts, selling
    {buildChooseVehicle, chooseChooseVehicle, -1, backFromGarageLists, nullptr, drawGarageScreen},  // 52
    {buildOnlyVehicle, chooseGarageReturn, -1, backFromGarageLists, nullptr, drawGarageScreen},  // 53
    {buildInstallNoVehicle, chooseGarageReturn, -1, backFromGarageLists, nullptr, drawGarageScreen},  // 54
    {buildInstallNoParts, chooseGarageReturn, -1, backFromGarageLists, nullptr, drawGarageScreen},  // 55
    {buildInstallCategories, chooseInstallCategory, -1, backFromGarageLists, nullptr, drawGarageScreen},  // 56
    {buildInstallParts, chooseInstallPart, 56, nullptr, nullptr, drawGarageScreen},  // 57
    {buildMissingPrerequisites, chooseGoToInstallParts, 57, nullptr, nullptr, drawGarageScreen},  // 58
    {buildInstallConflicts, chooseInstallConflicts, 57, nullptr, nullptr, drawPartsScreen},  // 59
    {buildRemoveDependants, chooseRemoveDependants, 57, nullptr, nullptr, drawPartsScreen},  // 60
    {buildInstallLimit, chooseGoToInstallParts, 57, nullptr, nullptr, drawGarageScreen},  // 61
    {buildVehicleStatistics, chooseGarageReturn, 50, nullptr, nullptr, drawGarageScreen},  // 62
    {buildNoVehicleForStatistics, chooseGarageReturn, 50, nullptr, nullptr, drawGarageScreen},  // 63
    {buildCareerStatistics, chooseGarageReturn, 50, nullptr, nullptr, drawGarageScreen},  // 64
    {buildPartsOwned, nullptr, 50, nullptr, nullptr, drawGarageScreen},  // 65
    {buildNoPartsOwned, chooseGarageReturn, 50, nullptr, nullptr, drawGarageScreen},  // 66
    {buildNoVehicleForParts, chooseGarageReturn, 50, nullptr, nullptr, drawGarageScreen},  // 67
    {buildSellList, chooseSellList, -1, backFromGarageLists, nullptr, drawGarageScreen},  // 68
    {buildNothingToSell, chooseGoToGarageMenu, -1, backFromGarageLists, nullptr, drawGarageScreen},  // 69
    {buildSellQuestion, chooseSellQuestion, -1, nullptr, nullptr, drawGarageScreen},  // 70
    {buildSold, chooseSold, -1, nullptr, nullptr, drawGarageScreen},  // 71
    // 72..97: vehicle dealer and parts shop
    {buildMakeList, chooseMakeList, 74, nullptr, nullptr, drawGarageScreen},  // 72
    {buildNoVehiclesOfMake, chooseGoToMakeList, 72, nullptr, nullptr, drawGarageScreen},  // 73
    {buildShoppingMenu, chooseShoppingMenu, 48, nullptr, nullptr, drawGarageScreen},  // 74
    {buildModelList, chooseModelList, 72, nullptr, nullptr, drawGarageScreen},  // 75
    {buildVehicleDetails, chooseVehicleDetails, 75, nullptr, nullptr, drawGarageScreen},  // 76
    {buildShopCategories, chooseShopCategory, 74, nullptr, nullptr, drawPartsScreen},  // 77
    {buildShopNoVehicle, chooseGoToShoppingMenu, 74, nullptr, nullptr, drawGarageScreen},  // 78
    {buildShopParts, chooseShopPart, 77, nullptr, nullptr, drawPartsScreen},  // 79
    {buildShopPrerequisites, chooseGoToShopParts, 79, nullptr, nullptr, drawPartsScreen},  // 80
    {buildShopOtherTeam, chooseGoToShopParts, 79, nullptr, nullptr, drawGarageScreen},  // 81
    {buildShopConflicts, chooseShopConflicts, 79, nullptr, nullptr, drawPartsScreen},  // 82
    {buildShopNothingToSell, chooseGoToShopCategories, 77, nullptr, nullptr, drawGarageScreen},  // 83
    {buildCannotBuy, chooseGoToVehicleDetails, 76, nullptr, nullptr, drawGarageScreen},  // 84
    {buildShopNoMoney, chooseGoToShopParts, 79, nullptr, nullptr, drawPartsScreen},  // 85
    {buildTooManyVehicles, chooseGoToVehicleDetails, 76, nullptr, nullptr, drawGarageScreen},  // 86
    {buildModelOwned, chooseGoToVehicleDetails, 76, nullptr, nullptr, drawGarageScreen},  // 87
    {nullptr, nullptr, 76, nullptr, nullptr, drawGarageScreen},  // 88
    {buildPurchaseQuestion, choosePurchaseQuestion, -1, nullptr, nullptr, drawGarageScreen},  // 89
    {buildPurchased, choosePurchased, -1, nullptr, nullptr, drawGarageScreen},  // 90
    {buildGetInNow, chooseGetInNow, -1, nullptr, nullptr, drawGarageScreen},  // 91
    {buildShopPartsLimit, chooseGoToShopParts, 79, nullptr, nullptr, drawGarageScreen},  // 92
    {buildShopPurchaseQuestion, chooseShopPurchaseQuestion, -1, nullptr, nullptr, drawPartsScreen},  // 93
    {buildShopPartOwned, chooseGoToShopParts, 79, nullptr, nullptr, drawPartsScreen},  // 94
    {buildShopPurchased, chooseShopPurchased, -1, nullptr, nullptr, drawPartsScreen},  // 95
    {buildShopInstallQuestion, chooseShopInstallQuestion, -1, nullptr, nullptr, drawGarageScreen},  // 96
    {buildShopCannotInstall, chooseGoToShopParts, 79, nullptr, nullptr, drawPartsScreen},  // 97
    // 98..99: racing menu
    {buildRacingMenu, chooseRacingMenu, -1, backFromRacingMenu, nullptr, drawGarageScreen},  // 98
    {buildNoVehicleToRace, backFromRacingMenu, -1, backFromRacingMenu, nullptr, drawGarageScreen},  // 99
    // 100..110: series screens, vehicle wash, series statistics
    {buildSeriesExplanation, chooseGoToSeriesList, 98, nullptr, nullptr, drawSeriesScreen},  // 100
    {buildSeriesList, chooseSeriesList, 98, nullptr, nullptr, drawSeriesScreen},  // 101
    {buildSeriesCriteria, chooseGoToSeriesList, 101, nullptr, nullptr, drawSeriesScreen},  // 102
    {buildEventList, chooseEventList, 101, nullptr, nullptr, drawSeriesScreen},  // 103
    {buildClosedEvent, chooseBack, 103, nullptr, nullptr, drawSeriesScreen},  // 104
    {buildRestartSeries, chooseRestartSeries, -1, nullptr, nullptr, drawSeriesScreen},  // 105
    {buildWashing, chooseWashing, -1, nullptr, nullptr, nullptr},  // 106
    {buildNothingToWash, chooseBack, 50, nullptr, nullptr, nullptr},  // 107
    {nullptr, nullptr, -1, nullptr, nullptr, nullptr},  // 108
    {buildNoMoneyToWash, chooseGoToGarageMenu, -1, nullptr, nullptr, nullptr},  // 109
    {nullptr, chooseGoToResults, 37, nullptr, nullptr, drawSeriesScreen},  // 110
    // 111..119: rankings and options
    {buildRankings, nullptr, 20, nullptr, nullptr, drawOptionsScreen},  // 111
    {buildOptionsMenu, chooseOptionsMenu, 20, nullptr, nullptr, drawOptionsScreen},  // 112
    {buildScreenAlignment, chooseBack, 112, nullptr, nullptr, drawOptionsScreen},  // 113
    {buildSoundOptions, chooseSoundOptions, 112, nullptr, frameSoundOptions, drawOptionsScreen},  // 114
    {buildMusicTracks, chooseMusicTrack, 114, nullptr, nullptr, drawOptionsScreen},  // 115
    {buildOutputDevices, chooseOutputDevice, 114, nullptr, nullptr, drawOptionsScreen},  // 116
    {buildRecordingDevices, chooseRecordingDevice, 114, nullptr, nullptr, drawOptionsScreen},  // 117
    {buildHardwareMixing, chooseHardwareMixing, 114, nullptr, nullptr, drawOptionsScreen},  // 118
    {buildGraphicsOptions, chooseGraphicsOptions, 112, nullptr, frameGraphicsOptions, drawOptionsScreen},  // 119
    // 120..133: controller set-up
    {buildControllerSetup, chooseControllerSetup, 112, nullptr, nullptr, drawControllerScreen},  // 120
    {buildDrivingControls, chooseDrivingControls, 120, nullptr, framePollControllers, drawControllerScreen},  // 121
    {buildAssignInput, chooseBack, 121, nullptr, frameAssignControl, drawControllerScreen},  // 122
    {buildOverlayControls, chooseOverlayControls, 120, nullptr, framePollControllers, drawControllerScreen},  // 123
    {buildAssignInput, chooseBack, 123, nullptr, frameAssignControl, drawControllerScreen},  // 124
    {buildGearControls, chooseGearControls, 120, nullptr, framePollControllers, drawControllerScreen},  // 125
    {buildAssignInput, chooseBack, 125, nullptr, frameAssignControl, drawControllerScreen},  // 126
    {buildAssignInput, chooseBack, 121, nullptr, frameAssignControl, drawControllerScreen},  // 127
    {buildAdvancedControls, chooseAdvancedControls, 120, nullptr, frameSensitivity, drawControllerScreen},  // 128
    {buildForceFeedback, chooseForceFeedback, 120, nullptr, frameForceFeedback, drawControllerScreen},  // 129
    {buildSensitivityList, nullptr, 120, nullptr, nullptr, drawControllerScreen},  // 130
    {buildCalibration, nullptr, 120, nullptr, frameCalibration, drawControllerScreen},  // 131
    {buildCalibrationAgain, nullptr, 131, nullptr, frameCalibration, drawControllerScreen},  // 132
    {buildDeviceType, chooseDeviceType, 120, nullptr, nullptr, drawControllerScreen},  // 133
    // 134..143: options, profile menu, credits, memory locations
    {buildScreenDisplays, chooseScreenDisplay, 112, nullptr, nullptr, drawOptionsScreen},  // 134
    {buildCameraViews, chooseCameraView, 112, nullptr, nullptr, drawOptionsScreen},  // 135
    {buildProfileMenu, chooseProfileMenu, -1, backFromProfileMenu, nullptr, drawOptionsScreen},  // 136
    {buildCredits, chooseBack, 112, nullptr, nullptr, drawOptionsScreen},  // 137
    {buildOpponentDifficulty, nullptr, 112, nullptr, frameOpponentDifficulty, drawOptionsScreen},  // 138
    {nullptr, nullptr, 112, nullptr, nullptr, nullptr},  // 139
    {nullptr, nullptr, -1, nullptr, nullptr, nullptr},  // 140
    {nullptr, nullptr, -1, nullptr, nullptr, nullptr},  // 141
    {buildLocationList, chooseLocationList, 136, nullptr, frameMemoryLocations, drawFileScreen},  // 142
    {buildLocationFiles, nullptr, -1, backFromLoadLocation, nullptr, drawFileScreen},  // 143
    // 144..175: profiles
    {buildMemoryFileDeleted, chooseMemoryFileMessage, -1, nullptr, nullptr, drawFileScreen},  // 144
    {buildMemoryFileQuestion, chooseMemoryFileQuestion, -1, nullptr, nullptr, drawFileScreen},  // 145
    {buildMemoryFileError, chooseMemoryFileMessage, -1, nullptr, nullptr, drawFileScreen},  // 146
    {buildNoMemoryFiles, chooseBack, -1, backFromSaveLocation, nullptr, drawFileScreen},  // 147
    {buildProfileName, chooseProfileName, -1, backFromNameEntry, nullptr, drawFileScreen},  // 148
    {buildNewProfileQuestion, chooseNewProfileQuestion, -1, nullptr, nullptr, drawFileScreen},  // 149
    {buildProfileCreated, chooseProfileCreated, -1, nullptr, nullptr, drawFileScreen},  // 150
    {buildTooManyProfiles, chooseProfileCreated, -1, nullptr, nullptr, drawFileScreen},  // 151
    {buildProfileLocations, chooseProfileLocation, 148, nullptr, frameMemoryLocations, drawFileScreen},  // 152
    {nullptr, nullptr, -1, backFromProfileMessages, nullptr, drawFileScreen},  // 153
    {nullptr, nullptr, 152, nullptr, nullptr, drawFileScreen},  // 154
    {nullptr, nullptr, 152, nullptr, nullptr, drawFileScreen},  // 155
    {buildOverwriteProfileFile, nullptr, -1, nullptr, nullptr, drawFileScreen},  // 156
    {buildLoadProfileList, chooseLoadProfileList, -1, backFromProfileMessages, frameMemoryLocations, drawFileScreen},  // 157
    {nullptr, chooseProfileLoaded, -1, nullptr, nullptr, nullptr},  // 158
    {buildProfileLoaded, chooseProfileLoaded, -1, nullptr, nullptr, drawFileScreen},  // 159
    {buildProfileNotLoaded, chooseBack, -1, backFromProfileMessages, nullptr, drawFileScreen},  // 160
    {buildNoProfilesToLoad, chooseBack, -1, backFromProfileMessages, nullptr, drawFileScreen},  // 161
    {buildProfileNotLoaded, nullptr, 157, nullptr, nullptr, drawFileScreen},  // 162
    {buildSaveProfileQuestion, chooseSaveProfileQuestion, -1, nullptr, nullptr, drawFileScreen},  // 163
    {buildProfileSaved, chooseProfileSaved, -1, nullptr, nullptr, drawFileScreen},  // 164
    {buildProfileNotSaved, chooseProfileNotSaved, -1, nullptr, nullptr, drawFileScreen},  // 165
    {nullptr, nullptr, 167, nullptr, nullptr, drawFileScreen},  // 166
    {buildProfileLocations, chooseProfileLocation, -1, backFromSaveQuestion, frameMemoryLocations, drawFileScreen},  // 167
    {nullptr, nullptr, 167, nullptr, nullptr, drawFileScreen},  // 168
    {buildOverwriteProfileFile, nullptr, -1, nullptr, nullptr, drawFileScreen},  // 169
    {buildDeleteProfileList, chooseDeleteProfileList, -1, backFromProfileMessages, nullptr, drawFileScreen},  // 170
    {buildNoProfilesToDelete, chooseBack, -1, backFromProfileMessages, nullptr, drawFileScreen},  // 171
    {buildDeleteProfileQuestion, chooseDeleteProfileQuestion, -1, nullptr, nullptr, drawFileScreen},  // 172
    {buildProfileDeleted, chooseProfileDeleted, -1, nullptr, nullptr, drawFileScreen},  // 173
    {buildRenameProfile, chooseRenameProfile, -1, backFromProfileMessages, nullptr, drawFileScreen},  // 174
    {buildProfileRenamed, chooseProfileRenamed, -1, nullptr, nullptr, drawFileScreen},  // 175
    // 176..191: time attack, hot laps, quick race and free roam (176, 177, 189, 191 actions)
    {buildTimeAttackAction, nullptr, -1, nullptr, nullptr, nullptr},  // 176
    {buildViewHotLapAction, nullptr, -1, nullptr, nullptr, nullptr},  // 177
    {buildHotLapLoadFailed, chooseGoToTimeAttack, 179, nullptr, nullptr, drawFileScreen},  // 178
    {buildTimeAttackMenu, chooseTimeAttackMenu, 20, nullptr, nullptr, drawFileScreen},  // 179
    {buildHotLapList, chooseRaceHotLap, 179, nullptr, nullptr, drawFileScreen},  // 180
    {buildHotLapList, chooseViewHotLap, 179, nullptr, nullptr, drawFileScreen},  // 181
    {buildNoHotLaps, chooseGoToTimeAttack, -1, nullptr, nullptr, drawFileScreen},  // 182
    {nullptr, nullptr, -1, nullptr, nullptr, nullptr},  // 183
    {buildHotLapLocations, chooseHotLapLocation, 179, nullptr, frameMemoryLocations, drawFileScreen},  // 184
    {buildHotLapLocations, chooseHotLapLocation, 179, nullptr, frameMemoryLocations, drawFileScreen},  // 185
    {buildHotLapList, nullptr, 185, nullptr, nullptr, drawFileScreen},  // 186
    {buildHotLapList, nullptr, 184, nullptr, nullptr, drawFileScreen},  // 187
    {buildVersusCheck, chooseGoToMainMenu, 20, nullptr, nullptr, drawScreenHeading},  // 188
    {buildSingleRaceAction, nullptr, -1, nullptr, nullptr, nullptr},  // 189
    {buildFreeRoamSetup, chooseFreeRoamSetup, -1, backFromFreeRoamSetup, nullptr, drawRaceSetupScreen},  // 190
    {buildFreeRoamAction, nullptr, -1, nullptr, nullptr, nullptr},  // 191
    // 192..199: garage set-up files
    {buildGarageFileList, chooseGarageFileList, 32, nullptr, nullptr, drawFileScreen},  // 192
    {buildGarageLoaded, chooseBack, 32, nullptr, nullptr, drawFileScreen},  // 193
    {buildNoGarageFiles, chooseBack, 32, nullptr, nullptr, nullptr},  // 194
    {buildGarageLoadError, chooseBack, 32, nullptr, nullptr, drawFileScreen},  // 195
    {buildGarageFileName, chooseGarageFileName, 32, nullptr, nullptr, drawFileScreen},  // 196
    {buildGarageSave, chooseBack, 32, nullptr, nullptr, drawFileScreen},  // 197
    {buildGarageOverwrite, chooseGarageOverwrite, 32, nullptr, nullptr, drawFileScreen},  // 198
    {buildGarageSaveError, chooseBack, 32, nullptr, nullptr, drawFileScreen},  // 199
    // 200..206: missions (203 action)
    {buildMissionList, chooseMissionList, 48, nullptr, nullptr, drawMissionListScreen},  // 200
    {buildMissionBriefing, chooseMissionBriefing, 200, nullptr, nullptr, drawMissionBriefingScreen},  // 201
    {buildMissionNoVehicle, chooseMissionNoVehicle, 48, nullptr, nullptr, drawMissionListScreen},  // 202
    {buildMissionAction, nullptr, -1, nullptr, nullptr, nullptr},  // 203
    {buildMissionResults, chooseMissionResults, -1, backFromMissionResults, nullptr, drawMissionResultsScreen},  // 204
    {buildMissionMap, chooseMissionMap, 201, nullptr, nullptr, drawMissionMapScreen},  // 205
    {buildMissionPreparation, chooseMissionPreparation, 201, nullptr, nullptr, drawMissionPreparationScreen},  // 206
    // 207..218: racing teams and qualifiers (207 action)
    {buildQualifierAction, nullptr, -1, nullptr, nullptr, drawTeamScreen},  // 207
    {buildTeamList, chooseTeamList, 98, nullptr, nullptr, drawTeamScreen},  // 208
    {buildAlreadyMember, nullptr, 208, nullptr, nullptr, drawTeamScreen},  // 209
    {buildLowerReputation, nullptr, -1, nullptr, nullptr, drawTeamScreen},  // 210
    {buildQualifierClosed, nullptr, 208, nullptr, nullptr, drawTeamScreen},  // 211
    {buildTeamPage, chooseTeamPage, 208, nullptr, nullptr, drawTeamScreen},  // 212
    {buildQualifierStart, chooseQualifierStart, 212, nullptr, nullptr, drawTeamScreen},  // 213
    {buildQualifierResult, chooseQualifierResult, -1, nullptr, nullptr, drawTeamScreen},  // 214
    {buildTeamDismissal, chooseTeamDismissal, -1, nullptr, nullptr, drawTeamScreen},  // 215
    {buildImproperVehicle, chooseImproperVehicle, -1, nullptr, nullptr, drawTeamScreen},  // 216
    {buildStartPrompt, nullptr, 9, nullptr, frameStartPrompt, nullptr},  // 217
    {nullptr, nullptr, -1, nullptr, nullptr, nullptr},  // 218
};

// Stands in for a number outside the table. Its step pointers are null, and callers test each step
// before calling it, so such a state builds nothing and reacts to no choice. Rows inside the table
// may leave steps null for the same reason: state 65 has no choice step, so selecting a row there
// does nothing, though its Back row still works because select() handles that first.
const SStateEntry kNoState{};

}  // namespace

// The state number is the position in the table, not a stored key, so a row must keep its place. A
// row inserted in the middle would shift all later ones, while literals such as 103 and 179 in the
// back moves would still name the old positions. Both bounds are checked before indexing: -1 gives
// kNoState, 25 gives the pre-race menu. The result refers to a constant with static lifetime, so
// back() may hold on to it while changeState() replaces the current state, and callers need no
// check for a missing entry.
const SStateEntry& stateEntry(int state) { return state >= 0 && state < kStateCount ? kStates[state] : kNoState; }
