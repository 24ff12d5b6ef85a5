// The racing-team screens of the career: the team rows and the player's
// standing, when a qualifier opens, the team page's weather and time of
// day, the qualifier's start with its vehicle checks, the run through the
// loop, the result with the membership offer, the dismissal, the start
// prompt, and the figures the drawing takes from the fade-in.
#include "frontend/team_screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/math/vector.h"
#include "frontend/frontend_support.h"
#include "race/category_names.h"
#include "world/weather.h"

namespace {

// Checks the career's racing-team screens on a small world of five team entries, two trucks and
// one player without a team. A test builds a screen with buildFrom(), giving the state it comes
// from and the one to build, then reads rows, header and requestedState and follows a choice to
// the next screen. The screens pass their data through globals: gChosenTeam names the team being
// looked at, gRace holds standing, membership and the last race's drivers. That set-up is made
// anew for each test, but the cases within a test share it.
constexpr int kChevrolet = 5, kToyota = 29, kFord = 9;

class TeamScreens : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    gGameMode = kModeCareer;
    gResumeState = kStateMainMenu;
    openMenus();
    // Team 0 stands for none; four teams follow, each at home on the one track.
    const struct {
      const char* name;
      int make;
    } teams[] = {{"Independents", kFord}, {"Lakeside Racing", kChevrolet}, {"Gravel Works", kToyota},
                 {"Mesa Motors", kFord}, {"Ridge Runners", 3}};
    // Entry 0 is counted too, so this is 5 although the lists show four teams.
    gRace.teamCount = int(std::size(teams));
    for (int i = 0; i < gRace.teamCount; ++i) {
      // Cleared first, so that no field from an earlier use of the global table stays behind.
      gRace.teams[i] = STeamInfo{};
      std::strcpy(gRace.teams[i].name, teams[i].name);
      gRace.teams[i].make = teams[i].make;
      gRace.teams[i].track = 0;
    }
    // Two career trucks: a Chevrolet pickup and a Chevrolet race truck.
    gRace.truckCount = 2;
    const struct {
      const char* file;
      const char* name;
      // Decides whether a truck may run a qualifier: the tests below have class 1 accepted and
      // class 7 refused as a race class vehicle.
      int truckClass;
    } trucks[] = {{"pickup.trk", "Lake Pickup", 1}, {"racer.trk", "Lake Racer", 7}};
    for (int i = 0; i < 2; ++i) {
      gRace.trucks[i] = STruckInfo{};
      std::strcpy(gRace.trucks[i].fileName, trucks[i].file);
      std::strcpy(gRace.trucks[i].name, trucks[i].name);
      gRace.trucks[i].make = kChevrolet;
      gRace.trucks[i].truckClass = trucks[i].truckClass;
      gRace.trucks[i].quickClass = 1;
      gRace.trucks[i].colourCount = 1;
    }
    gRace.setMyTruckType(0, 1);
    // The order of the two calls settles the slots: the pickup lands in slot 0 and the race truck
    // in slot 1, which driveTruck() relies on. ownedTrucks below is filled in the same order.
    ASSERT_EQ(gRace.giveTruck(0, 0, 0), 0);
    ASSERT_EQ(gRace.giveTruck(0, 1, 0), 0);
    ui().ownedTrucks[0] = gRace.trucks[0];
    ui().ownedTrucks[1] = gRace.trucks[1];
    driveTruck(0);
    // Covers every possible team and not just the five in use. A standing of 0 reads "Unnoticed"
    // and keeps the qualifier closed, so a test has to raise it to open one.
    for (int t = 0; t < kMaxRacingTeams; ++t) gRace.setMyTeamRating(0, t, 0.0f);
    gRace.setMyTeam(0, 0);
    gRace.driverCount = 0;
    gChosenTeam = 0;
  }
  void TearDown() override {
    // The race object is global, so the teams are taken out again before the bench cleans up.
    gRace.teamCount = 0;
    FrontEndBench::TearDown();
  }
  // Slot 0 is the pickup of class 1 and slot 1 the race truck of class 7, both Chevrolets.
  void driveTruck(int slot) { gRace.setMyCurrentTruck(0, slot); }
  std::string header() const { return gSingleUI->list.headerText; }
  // The qualifier just run, its drivers as the race lists them: the player's
  // first, then a computer driver, each with its race time (0: did not
  // finish); the places given by the race's own ranking.
  static void lastRace(float myTime, float otherTime) {
    gRace.driverCount = 2;
    const float times[2] = {myTime, otherTime};
    for (int n = 0; n < 2; ++n) {
      SDriverInfo& d = gRace.drivers[n];
      d = SDriverInfo{};
      d.human = n == 0;
      d.grid = d.localPlayer = n;
      d.raceTime = times[n];
      // A time of 0 goes with no laps done, so such a driver did not finish.
      d.lapsDone = times[n] > 0.0f ? gRace.getLapCount() : 0;
    }
    // The player is listed first whatever the result, so the place has to come from the ranking:
    // lastRace(95, 90) puts the player second.
    gRace.rankDrivers();
  }
  // Reads the text from the catalogue, so the tests compare rows with the item they stand for and
  // not with a copied string.
  static std::string title(int item) { return catalogueText(item).title; }
};

// ---------------------------------------------------------------- rows and standing

TEST_F(TeamScreens, EachTeamRowReadsTheStandingAndWhetherItsQualifierIsOpen) {
  // A comparison with NaN is false, so the bounds need a case for it: it reads like a standing of
  // 0, "Unnoticed" and closed. The other cases sit on or next to the bounds, which belong to the
  // higher word: -0.8 is already "Aggrivated" while -0.81 is still "Bitter Rival", and 0.3 is the
  // first standing that opens the qualifier.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float standing;
    std::string column;
  } cases[] = {
      {-0.81f, "Bitter Rival       Closed"}, {-0.8f, "Aggrivated       Closed"}, {-0.5f, "Stressed       Closed"},
      {-0.3f, "Not Good       Closed"},      {-0.15f, "Unnoticed       Closed"}, {0.14f, "Unnoticed       Closed"},
      {0.15f, "Not Bad       Closed"},       {0.29f, "Not Bad       Closed"},    {0.3f, "Impressed        Open"},
      {0.5f, "Ecstatic        Open"},        {0.8f, "You're the Ace        Open"}, {1.0f, "You're the Ace        Open"},
      {nan, "Unnoticed       Closed"},
      {std::numeric_limits<float>::infinity(), "You're the Ace        Open"},
      {-std::numeric_limits<float>::infinity(), "Bitter Rival       Closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standing);
    gRace.setMyTeamRating(0, 2, c.standing);
    // The function appends its rows, so without this the count below would grow by four with each
    // case.
    ui().list.clear();
    addTeamStandingRows(ui());
    ASSERT_EQ(ui().list.getRowCount(), 4) << "teams 1 to 4; team 0 is none";
    // Row n shows team n + 1, since team 0 has no row; row 1 is therefore team 2, whose standing
    // was set above.
    EXPECT_STREQ(ui().list.rows[1].title, "Gravel Works");
    EXPECT_STREQ(ui().list.rows[1].name, c.column.c_str());
    EXPECT_TRUE(ui().list.rows[1].isEnabled());
    EXPECT_EQ(isQualifierOpen(2), c.standing >= 0.3f);
  }
  // The own team reads "Member" whatever the standing.
  gRace.setMyTeam(0, 2);
  for (const float standing : {-0.9f, 0.0f, 0.9f}) {
    gRace.setMyTeamRating(0, 2, standing);
    ui().list.clear();
    addTeamStandingRows(ui());
    bool open = false;
    // The spaces belong to the expected text: six before "Member", seven before "Closed" and eight
    // before "Open".
    EXPECT_EQ(std::string(ui().list.rows[1].name), std::string(teamAttitude(standing, open)) + "      Member");
  }
  EXPECT_STREQ(ui().list.rows[0].title, "Lakeside Racing");
  EXPECT_STREQ(ui().list.rows[0].name, "Unnoticed       Closed");
}

TEST_F(TeamScreens, TheTeamListRemembersTheChosenTeamAndOpensItsPage) {
  gCareerContext = 0;
  // Values a running fade-in could have left. The build has to put them back to the start, which
  // is pi/6 for the angle and row 0.
  ui().fadeAngle = 1.5f;
  ui().fadeRow = 3.0f;
  buildFrom(98, 208);
  EXPECT_EQ(gCareerContext, 2);
  EXPECT_EQ(gUIBackdrop, kBackdropCamera);
  EXPECT_FLOAT_EQ(ui().fadeAngle, 0.5235988f);
  EXPECT_EQ(ui().fadeRow, 0.0f);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Lakeside Racing", "Gravel Works", "Mesa Motors", "Ridge Runners"}));
  EXPECT_EQ(ui().list.getSelection(), 0);
  EXPECT_EQ(ui().list.nameAlignment, 6);
  ui().list.setSelection(2);
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 212);
  EXPECT_EQ(gChosenTeam, 3);
  // Back from the page: the team's row again; from elsewhere row 0.
  ui().back();
  // Coming from 212 the list selects the row of gChosenTeam, here team 3 in row 2. The build from
  // 98 below ignores the team still stored there and selects row 0.
  buildFrom(212, ui().requestedState);
  EXPECT_EQ(gCurrentState, 208);
  EXPECT_EQ(ui().list.getSelection(), 2);
  buildFrom(98, 208);
  EXPECT_EQ(ui().list.getSelection(), 0);
  ui().requestedState = 208;
  ui().back();
  EXPECT_EQ(ui().requestedState, 98);
}

// ---------------------------------------------------------------- the team page

TEST_F(TeamScreens, TheTeamPageTakesWeatherAndTimeOfDayFromTheMoney) {
  // r = ((min(money, 9999999) + 1113) x team) mod 8; time of day r / 4, weather r / 2.
  const struct {
    // With 20000 the sum is 21113, which leaves 1 when divided by 8. Team 4 gives r = 4, so time
    // of day 1 and weather 2. With 12000000 the money is capped at 9999999, the sum 10001112
    // divides evenly and each team gets 0 and 0. One unit below the cap leaves 7, which gives 1
    // and 3.
    int money, team, timeOfDay, weather;
  } cases[] = {
      {20000, 1, 0, 0},    {20000, 2, 0, 1},    {20000, 3, 0, 1},    {20000, 4, 1, 2},
      {12000000, 1, 0, 0}, {12000000, 2, 0, 0}, {12000000, 3, 0, 0}, {12000000, 4, 0, 0},
      {9999999, 4, 0, 0},  {9999998, 1, 1, 3},  {0, 4, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.money) + " team " + std::to_string(c.team));
    int timeOfDay = -1, weather = -1;
    teamPageConditions(c.money, c.team, timeOfDay, weather);
    EXPECT_EQ(timeOfDay, c.timeOfDay);
    EXPECT_EQ(weather, c.weather);
    gRace.setMyMoney(0, c.money);
    gChosenTeam = c.team;
    // Both are cleared after the figures were checked on their own, so the values read below have
    // to come from building the page.
    gWeather.setWeather(0);
    gWeather.setTimeOfDay(0);
    buildFrom(208, 212);
    EXPECT_EQ(gWeather.timeOfDay, c.timeOfDay);
    EXPECT_EQ(gWeather.type, c.weather);
  }
}

TEST_F(TeamScreens, TheTeamPageOffersTheQualifierOnlyWhenOpenOrPracticeToAMember) {
  // A second track is needed so that team 1's home differs from the current track 0; otherwise the
  // page's change of track could not be seen.
  gRace.tracks[1] = gRace.tracks[0];
  gRace.trackCount = 2;
  gRace.teams[1].track = 1;
  gRace.currentTrackIndex = 0;
  // Any number but 5 would do: the page has to replace it and move the slider along with it.
  gComputerDrivers = 2;
  gChosenTeam = 1;
  const struct {
    // Membership goes before standing: a member gets the practice row even at -1.0. Belonging to
    // another team does not matter, as the last case with team 2 and 0.9 still prepares for the
    // qualifier.
    float standing;
    int team;
    int item;
    int next;
  } cases[] = {
      {0.3f, 0, kItemPrepareForQualifier, 213},
      {0.29f, 0, kItemReturnToTeamListings, 208},
      {std::numeric_limits<float>::quiet_NaN(), 0, kItemReturnToTeamListings, 208},
      {-1.0f, 1, kItemPracticeQualifier, 213},
      {0.9f, 2, kItemPrepareForQualifier, 213},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standing);
    gRace.setMyTeamRating(0, 1, c.standing);
    gRace.setMyTeam(0, c.team);
    buildFrom(208, 212);
    EXPECT_EQ(rowTitles(), std::vector<std::string>{title(c.item)});
    EXPECT_EQ(gRace.currentTrackIndex, 1) << "the team's home track";
    EXPECT_EQ(gComputerDrivers, 5);
    EXPECT_EQ(ui().driversSlider.value, 5.0f);
    enterAndBuild();
    EXPECT_EQ(gCurrentState, c.next);
  }
}

// ---------------------------------------------------------------- the qualifier's start

TEST_F(TeamScreens, TheStartScreenRowsAndWhereTheyLead) {
  gChosenTeam = 1;
  gGameMode = kModeCareer;
  const struct {
    // The row to return to depends on the screen left: 32 gives the settings row, 26, 27 and 52
    // give the row for changing the vehicle, and others such as 212 and 216 give the first.
    int from, row;
  } rows[] = {{212, 0}, {32, 1}, {26, 2}, {27, 2}, {52, 2}, {216, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.from);
    buildFrom(r.from, 213);
    EXPECT_EQ(ui().list.getSelection(), r.row);
  }
  EXPECT_EQ(rowTitles(),
            (std::vector<std::string>{title(kItemRunQualifier), title(kItemVehicleSettings), title(kItemChangeVehicle)}));
  gGameMode = kModeQuickRace;
  buildFrom(52, 213);
  EXPECT_EQ(ui().list.getSelection(), 0) << "outside the career";
  gGameMode = kModeCareer;
  buildFrom(212, 213);
  // Set to the screen's own state, so that any move the choice makes shows as a change.
  ui().requestedState = 213;
  choose(title(kItemVehicleSettings));
  EXPECT_EQ(ui().requestedState, 32);
  ui().requestedState = 213;
  ui().list.setSelection(2);
  ui().select();
  EXPECT_EQ(ui().requestedState, 52);
  ui().requestedState = 213;
  ui().back();
  EXPECT_EQ(ui().requestedState, 212);
  // A member practises.
  gRace.setMyTeam(0, 1);
  // Built again because the first row's text is chosen during the build; the membership set just
  // before changes it to the practice item.
  buildFrom(212, 213);
  EXPECT_EQ(rowTitle(0), title(kItemPracticeQualifier));
}

TEST_F(TeamScreens, RunQualifierRefusesARaceClassTruckOrAnotherMakeAndPracticeTakesAny) {
  const std::string lakeside = "Lakeside Racing", gravel = "Gravel Works";
  // A race-class truck of the team's make.
  gChosenTeam = 1;
  // The race truck is a Chevrolet like team 1, so the refusal can come only from its class.
  driveTruck(1);
  buildFrom(212, 213);
  chooseAndBuild(title(kItemRunQualifier));
  ASSERT_EQ(gCurrentState, 216);
  EXPECT_EQ(header(), "The Lake Racer is a race class vehicle. You are not allowed to run team qualifiers in race class "
                      "vehicles. You must choose a standard " +
                          std::string(truckMakeDisplayName(kChevrolet)) + " to compete in the " + lakeside +
                          " qualifier.");
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"Ok"});
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 213);

  // A standard truck of another make than the team's.
  gChosenTeam = 2;
  driveTruck(0);
  // A start writes 1 here. The 2 therefore shows that the refusal below stopped before anything
  // was started.
  gSeriesBrowseType = 2;
  buildFrom(212, 213);
  chooseAndBuild(title(kItemRunQualifier));
  ASSERT_EQ(gCurrentState, 216);
  EXPECT_EQ(header(), "Currently, you are driving a " + std::string(truckMakeDisplayName(kChevrolet)) +
                          ". You must choose a standard " + truckMakeDisplayName(kToyota) + " to compete in the " +
                          gravel + " qualifier.");
  EXPECT_EQ(gSeriesBrowseType, 2) << "nothing is started";

  // The right truck starts the qualifier.
  gChosenTeam = 1;
  // The pickup is still the current truck and fits team 1 in both class and make, so the request
  // goes to 207 without the warning screen.
  buildFrom(212, 213);
  ui().requestedState = 213;
  choose(title(kItemRunQualifier));
  EXPECT_EQ(ui().requestedState, 207);
  EXPECT_EQ(gSeriesBrowseType, 1);

  // Practice takes any truck.
  gRace.setMyTeam(0, 2);
  gChosenTeam = 2;
  // This truck would fail on both counts, being of the race class and a Chevrolet for a Toyota
  // team, yet practice starts with it.
  driveTruck(1);
  gSeriesBrowseType = 2;
  buildFrom(212, 213);
  ui().requestedState = 213;
  choose(title(kItemPracticeQualifier));
  EXPECT_EQ(ui().requestedState, 207);
  EXPECT_EQ(gSeriesBrowseType, 1);
}

// ---------------------------------------------------------------- the run and its result

TEST_F(TeamScreens, TheQualifierRunsThroughTheLoopAndItsResultOffersMembership) {
  gChosenTeam = 1;
  // Above the opening limit of 0.3, so the team page would offer this qualifier. It also explains
  // the "Impressed" in the list at the end.
  gRace.setMyTeamRating(0, 1, 0.4f);
  buildFrom(212, 213);
  ui().list.setSelection(0);
  ui().select();
  settle();
  ASSERT_EQ(gCurrentState, 207);
  // Building 207 stores where the menus continue after the race, so the menu object made later
  // comes up on the result screen.
  EXPECT_EQ(gResumeState, 214);
  EXPECT_EQ(gResumeBackdrop, kBackdropScene);
  EXPECT_EQ(gRefreshTruckOnRebuild, 0);
  // The race is not driven in this test. Its result is put in place before the pass, and
  // gRunnerCalls shows that the runner was called with team 1.
  lastRace(95.0f, 100.0f);
  gRunnerCalls.clear();
  // One pass runs the qualifier and the next one makes the menus again, so gSingleUI can be used
  // only after both.
  ASSERT_TRUE(runFrontEndPass());
  EXPECT_EQ(gRunnerCalls, std::vector<std::string>{"runQualifier 1"});
  ASSERT_TRUE(runFrontEndPass());  // the menus built again
  ASSERT_NE(gSingleUI, nullptr);
  settle();
  ASSERT_EQ(gCurrentState, 214);
  EXPECT_EQ(gUIBackdrop, kBackdropPicture);
  EXPECT_EQ(header(), "Congratulations!! You have been offered a racing position with Lakeside Racing. By joining this "
                      "team, you may now purchase special team parts and vehicles. It is suggested that you race in a " +
                          std::string(truckMakeDisplayName(kChevrolet)) + " vehicle while affiliated with Lakeside Racing.");
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Join the Team", "Deny the Offer"}));
  EXPECT_EQ(ui().list.getSelection(), 0);
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 208);
  EXPECT_EQ(gRace.getMyTeam(0), 1);
  EXPECT_STREQ(ui().list.rows[0].name, "Impressed      Member");
}

TEST_F(TeamScreens, TheResultJudgesTheRaceAndTheOfferChangesOnlyOnJoin) {
  const std::string chevy = truckMakeDisplayName(kChevrolet);
  const std::string invitation =
      "You must finish first in the qualifier race before becoming a team member. The team has confidence in your "
      "abilities and has left an open invitation for you to race the qualifier again";
  const std::string excellent = "Excellent racing!! You have been offered a position with Lakeside Racing. If you "
                                "choose to join this team, you will no longer be a member of Gravel Works. It is "
                                "suggested that you  race in a " +
                                chevy + " vehicle while affiliated with Lakeside Racing.";
  const std::string congratulations =
      "Congratulations!! You have been offered a racing position with Lakeside Racing. By joining this team, you may "
      "now purchase special team parts and vehicles. It is suggested that you race in a " +
      chevy + " vehicle while affiliated with Lakeside Racing.";
  struct Case {
    const char* name;
    float myTime, otherTime;
    int team;
    // The title of the row to choose on the result screen, so a case fails too if that row is not
    // offered.
    const char* answer;
    std::string text;
    int teamAfter;
  };
  // A win alone brings the offer. With 95 against 90 the player is listed first but placed second,
  // and with two times of 0 being first on the list is not enough. The pair that won in another
  // team shows that only "Join the Team" changes the membership from 2 to 1.
  const Case cases[] = {
      {"second place", 95.0f, 90.0f, 0, "OK", invitation, 0},
      {"nobody finished: the player first on the list, without a time", 0.0f, 0.0f, 0, "OK", invitation, 0},
      {"won in another team, joined", 95.0f, 100.0f, 2, "Join the Team", excellent, 1},
      {"won in another team, denied", 95.0f, 100.0f, 2, "Deny the Offer", excellent, 2},
      {"won without a team, denied", 95.0f, 100.0f, 0, "Deny the Offer", congratulations, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gChosenTeam = 1;
    // Has to come before the build, which picks the text by the current membership: a member of
    // another team is told that joining ends it.
    gRace.setMyTeam(0, c.team);
    lastRace(c.myTime, c.otherTime);
    buildFrom(207, 214);
    EXPECT_EQ(header(), c.text);
    chooseAndBuild(c.answer);
    EXPECT_EQ(gCurrentState, 208);
    EXPECT_EQ(gRace.getMyTeam(0), c.teamAfter);
  }
  // A member's practice run goes straight back to the team's page.
  gRace.setMyTeam(0, 1);
  lastRace(95.0f, 100.0f);
  // The build of 214 itself asks for 212 here. Starting from 214 makes that request visible, and
  // it comes without an offer although the race was won.
  ui().requestedState = 214;
  buildFrom(207, 214);
  EXPECT_EQ(ui().requestedState, 212);
  EXPECT_EQ(gRace.getMyTeam(0), 1);
}

// ---------------------------------------------------------------- dismissal and the start prompt

TEST_F(TeamScreens, AMemberWhoseStandingFellBelowTheLimitIsDismissedAfterTheResults) {
  gGameMode = kModeCareer;
  gRace.setMyTeam(0, 2);
  // Neither standing is low enough: -0.01 still leads to the normal end-of-race menu, while -0.02
  // further down leads to the dismissal.
  for (const float standing : {-0.01f, 0.2f}) {
    SCOPED_TRACE(standing);
    gRace.setMyTeamRating(0, 2, standing);
    ui().requestedState = 37;
    gCurrentState = 37;
    ui().back();
    EXPECT_EQ(ui().requestedState, 38);
  }
  gRace.setMyTeamRating(0, 2, -0.02f);
  // Cleared so that the 1 expected at the end was written on the way through the dismissal.
  ui().resultsShown = 0;
  gCurrentState = 37;
  ui().back();
  ASSERT_EQ(ui().requestedState, 215);
  // gChosenTeam is still 0 from the set-up, so the team named in the text comes from the
  // membership. That has to last until this screen is built, and it ends only in state 38.
  buildFrom(37, 215);
  const std::string toyota = truckMakeDisplayName(kToyota);
  EXPECT_EQ(header(), "Gravel Works has noticed you racing extremely well. Unfortunately, you refuse to race in a " +
                          toyota +
                          " vehicle. Gravel Works has asked you to leave the team. If you wish to join the team "
                          "again, spend some time in a " +
                          toyota + ".");
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"OK"});
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 38);
  EXPECT_EQ(ui().resultsShown, 1);
  EXPECT_EQ(gRace.getMyTeam(0), 0) << "the end-of-race menu ends the membership";
}

TEST_F(TeamScreens, TheMessagesNothingOpensAndTheStartPrompt) {
  buildFrom(208, 209);
  EXPECT_EQ(header(), "You are already a member of Team 1. Would you like to practice on the home track?");
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Yes", "No"}));
  // select() leaves the request as it was on this screen, so the value set here must come back
  // unchanged. Only back() moves on, to 208.
  ui().requestedState = 209;
  ui().select();
  EXPECT_EQ(ui().requestedState, 209) << "choosing does nothing";
  ui().back();
  EXPECT_EQ(ui().requestedState, 208);
  buildFrom(208, 210);
  EXPECT_EQ(header(), "Trying out for this team will lower your reputation with Team 1. Are you sure you want to "
                      "attempt this qualifier?");
  buildFrom(208, 211);
  EXPECT_EQ(header(), "This qualifier is not currently open. You must wait for an invitation to run the qualifying "
                      "race.");
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"OK"});

  // Two players and a local player of 1 are what the build of 217 has to undo, setting both back
  // to a single first player.
  gRace.localPlayerCount = 2;  // a second player at the split screen's start
  ui().localPlayer = 1;
  buildFrom(20, 217);
  EXPECT_EQ(gRace.localPlayerCount, 1);
  EXPECT_EQ(ui().localPlayer, 0);
  EXPECT_EQ(ui().list.visible, 0);
  ui().requestedState = 217;
  ui().back();
  EXPECT_EQ(ui().requestedState, kStateExitQuestion);
}

// ---------------------------------------------------------------- the drawing's figures

TEST_F(TeamScreens, TheLogoFadesFromFifteenTo230AndThePictureGrowsAlongTheFadeIn) {
  // e = (phase - pi/6) / (pi/3): alpha 215 e^2 + 15 (0 below sin 0.5); side 160 sin(phase), 80 below sin 0.5.
  const struct {
    // The first two phases lie on either side of pi/6, where alpha jumps from 0 to 15 while the
    // side stays at 80. Results are cut to whole numbers and not rounded, so 68.75 gives 68 and
    // 138.6 gives 138.
    float phase;
    int alpha, side;
  } cases[] = {
      {kPi / 6.0f - 0.01f, 0, 80},
      {kPi / 6.0f + 0.0001f, 15, 80},
      {kPi / 3.0f, 68, 138},  // e = 0.5: 68.75; 160 x 0.866 = 138.6
      {kPi / 2.0f, 230, 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    EXPECT_EQ(teamLogoAlpha(c.phase), c.alpha);
    EXPECT_EQ(teamPictureSide(c.phase), c.side);
  }
  for (int i = 0; i < 10; ++i) {
    // A std::string must not be made from a null pointer, so a missing name becomes an empty one
    // and fails the check for the prefix.
    const std::string name = teamPictureName(i) ? teamPictureName(i) : "";
    EXPECT_EQ(name.rfind("TM_", 0), 0u) << i;
    EXPECT_EQ(name.substr(name.size() - 4), ".tif");
  }
  // The ten names have the indexes 0 to 9; just outside either end the function returns null,
  // which a caller has to check for.
  EXPECT_EQ(teamPictureName(-1), nullptr);
  EXPECT_EQ(teamPictureName(10), nullptr);
}

TEST_F(TeamScreens, TheTeamListsFadeInAdvancesWithTheFrameTimeAndRestartsOnAnotherRow) {
  buildFrom(98, 208);
  frame(0.1);
  frame(0.1);  // from here every frame takes 0.1 s
  ui().fadeAngle = kPi / 6.0f;
  frame(0.1);
  EXPECT_NEAR(ui().fadeAngle, kPi / 6.0f + 0.2f, 0.01f) << "2 radians a second";
  // Worked through: 0.2 / 1.0472 is 0.191, its square 0.0365, times 215 is 7.8, plus 15 is 22.8,
  // which is cut to 22.
  EXPECT_EQ(teamLogoAlpha(ui().fadeAngle), int(215.0f * std::pow(0.2f / (kPi / 3.0f), 2.0f) + 15.0f));
  // From pi/6 + 0.2 about 0.85 radians remain, which takes five frames at 0.2 each. The other five
  // show that the angle stays at its end.
  for (int i = 0; i < 10; ++i) frame(0.1);
  EXPECT_FLOAT_EQ(ui().fadeAngle, kPi / 2.0f) << "held at pi/2";
  EXPECT_EQ(teamPictureSide(ui().fadeAngle), 160);
  // The row now differs from fadeRow, so the next frame sets the angle back to pi/6 and still adds
  // its own 0.2, which gives the same figure as the first step.
  ui().list.setSelection(1);
  frame(0.1);
  EXPECT_NEAR(ui().fadeAngle, kPi / 6.0f + 0.2f, 0.01f) << "another row starts again";
  EXPECT_EQ(ui().fadeRow, 1.0f);
}

TEST_F(TeamScreens, TitlesOfTheTeamScreens) {
  gChosenTeam = 1;
  gRace.setMyTeamRating(0, 1, 0.5f);
  const struct {
    int from, state;
    std::string title;
  } cases[] = {
      {98, 208, "Team Selection"},   {208, 212, "Team Bio:  Lakeside Racing"}, {212, 213, "Qualifier Preparation"},
      {207, 214, "Qualifier Results"}, {37, 215, "Team Dismissal"},           {213, 216, "Improper Vehicle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // With 90 against 85 the player is second and belongs to no team, so state 214 stays on its
    // result screen and does not move on to the team page.
    lastRace(90.0f, 85.0f);
    buildFrom(c.from, c.state);
    gCareerContext = 2;
    // Emptied so that the heading read below has to be written by this one frame, which runs with
    // a time step of 0.
    ui().screenHeading[0] = 0;
    frame(0.0);
    EXPECT_EQ(std::string(ui().screenHeading), c.title);
  }
}

}  // namespace
