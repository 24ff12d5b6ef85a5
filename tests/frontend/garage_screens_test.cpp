// The career garage and the vehicle dealer over the sample trucks: the
// owned-truck records, choosing, inspecting and selling trucks, the dealer's
// makes, models, refusals and purchases, and the figures their drawing shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/config/message_table.h"
#include "frontend/career_screens.h"
#include "frontend/frontend_support.h"
#include "frontend/garage_screens.h"
#include "frontend/profile_screens.h"
#include "frontend/race_setup.h"
#include "race/category_names.h"
#include "render/model_3d.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_models.h"
#include "support/run_tool.h"
#include "support/scoped_message_table.h"
#include "ui/font_fixture.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

// Drives the single-player menu object through its numbered garage and dealer states and compares
// rows, header sentences, money and garage with what the race object should then hold. The suite
// adds two generated trucks to the bench's folder; each test's set-up loads parts and trucks and
// opens the menus. A test arranges profile 0 in gRace, builds a state with buildFrom or by
// choosing a row, and reads the outcome from ui() and gRace. The records in ui().ownedTrucks are a
// copy of the garage, so a truck given straight to gRace appears there after refreshOwnedTrucks or
// after a state that refreshes them.
constexpr int kHaulerMake = 5;  // Chevrolet

class GarageScreens : public FrontEndBench {
 protected:
  // The hauler's details box (state 76), reached from its make's model list.
  void openHaulerDetails(std::string& details) {
    ui().chosenMake = kHaulerMake;
    // Coming from the make list (72) puts the selection on row 0, which enterAndBuild then opens.
    // Unlike the overload without an argument, this one accepts several models, so it does not
    // prove that row 0 is the hauler.
    buildFrom(72, 75);
    // Select on an empty model list asks for no state, so an empty list is caught here rather than
    // as a wrong state number below.
    ASSERT_GT(ui().list.getRowCount(), 0);
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 76);
    details = ui().infoBox.text;
  }
  // Hides the bench's static set-up of the same name, which is why it has to call it: that call
  // creates sFixture and the art the menus read, and the tool then writes the truck files into the
  // same folder. A failing tool is recorded with its output, and the bench's own tear-down still
  // removes the folder.
  static void SetUpTestSuite() {
    FrontEndBench::SetUpTestSuite();
    const SRun run = runTool("make_sample_truck", quoted(sFixture->path()));
    if (run.exitCode != 0) ADD_FAILURE() << "make_sample_truck failed: " << run.output;
  }
  // The bench's SetUp has to come first: it enters the fixture's folder and sets truckCount to 0,
  // so trucks loaded earlier would be dropped. The parts are in the catalogue before
  // rematchIncompatibleTrucks is given it, and the trucks are loaded before their indices are
  // looked up.
  void SetUp() override {
    FrontEndBench::SetUp();
    loadParts(gPartsCatalogue);
    gRace.loadTrucks();
    rematchIncompatibleTrucks(gPartsCatalogue);
    // The indices are looked up by file name, so the tests do not depend on the order in which the
    // truck files are loaded. A negative result means that the file was not found.
    hauler = gRace.findTruck("hauler.trk");
    pickup = gRace.findTruck("sample.trk");
    ASSERT_GE(hauler, 0);
    ASSERT_GE(pickup, 0);
    gGameMode = kModeCareer;
    gResumeState = kStateMainMenu;
    openMenus();
    // Type 1 is the player's set of career trucks, type 0 his stock truck. With the type at 1 and
    // no money, each test starts from the career garage and states the sum it needs.
    gRace.setMyTruckType(0, 1);
    gRace.setMyMoney(0, 0);
    gShowroom->active = 0;
  }
  // The vehicle's models are freed before the bench's TearDown, because that one kills the vertex
  // pool, the textures and CMini3D. Setting vehicleCount to 0 keeps the next test from finding a
  // vehicle left in the showroom.
  void TearDown() override {
    gShowroom->active = 0;
    freeTruckModels(&gSituation.vehicles[0]);
    gSituation.vehicleCount = 0;
    FrontEndBench::TearDown();
  }
  // The message and question states put their sentence in the list's header, so this is what the
  // tests read to learn which refusal or confirmation they got.
  std::string header() const { return gSingleUI->list.headerText; }
  // Builds the vehicle's description as the sentences contain it: model year, make, name and drive
  // type, parted by blanks. It reads the loaded entry in gRace.trucks, so a changed sample file
  // does not break the expected texts. The dealer's model rows leave the make out and are compared
  // separately.
  static std::string line(int truck) {
    const STruckInfo& t = gRace.trucks[truck];
    return std::to_string(t.modelYear) + " " + truckMakeDisplayName(t.make) + " " + t.name + " " +
           driveTypeDisplayName(t.driveType);
  }
  // Enter on the row titled so, then the state it asks for built.
  void chooseAndBuild(const std::string& title) {
    const int from = gCurrentState;
    // Setting the request to the present state first makes "nothing was asked for" recognisable:
    // if the row leads nowhere the two stay equal and no state is built. Without it, a request
    // left from an earlier step could be built instead.
    ui().requestedState = from;
    choose(title);
    if (ui().requestedState != from) buildFrom(from, ui().requestedState);
  }
  // The hauler's details, reached from the make list.
  void openHaulerDetails() {
    ui().chosenMake = kHaulerMake;
    buildFrom(72, 75);
    // One row is expected because the pickup's make is not the hauler's. A test that gives the
    // pickup this make has to open the details another way.
    ASSERT_EQ(ui().list.getRowCount(), 1);
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 76);
    ASSERT_EQ(gShownTruck, hauler);
  }
  // Indices into gRace.trucks, the list of truck models. They are not places in the player's
  // garage: giveTruck takes such an index, while setMyCurrentTruck and ownedTrucks count the owned
  // trucks from 0.
  int hauler = -1, pickup = -1;
};

// ---------------------------------------------------------------- dealer

TEST_F(GarageScreens, TheMakeListHoldsTheNineMakesAndLeadsToModelsOrTheEmptyMessage) {
  ui().chosenMake = 3;  // not a dealer make: row 0
  buildFrom(74, 72);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Chevrolet", "Dodge", "GMC", "Infiniti", "Jeep", "Lexus",
                                                   "Mitsubishi", "Nissan", "Toyota"}));
  EXPECT_EQ(ui().list.getSelection(), 0);
  // Choosing a make stores it in chosenMake, and the model list is built from that. A make with
  // trucks leads to state 75; one without, as Jeep further down, leads to the message in state 73.
  chooseAndBuild("Chevrolet");
  EXPECT_EQ(gCurrentState, 75);
  EXPECT_EQ(ui().chosenMake, kHaulerMake);
  ASSERT_EQ(ui().list.getRowCount(), 1) << "the pickup is of no dealer make";
  const STruckInfo& t = gRace.trucks[hauler];
  EXPECT_EQ(rowTitle(0), std::to_string(t.modelYear) + " Sample Hauler " + driveTypeDisplayName(t.driveType));
  // A row's name is its second column, here the price, and its data is the truck's file name.
  // findSelectedModel's answer is later compared with a lookup of that file name, so the data must
  // stay the exact name in the truck list.
  EXPECT_STREQ(ui().list.rows[0].name, "$18,000");
  EXPECT_STREQ(ui().list.rows[0].data, "hauler.trk");

  buildFrom(75, 72);
  EXPECT_EQ(ui().list.getSelection(), 0) << "the chosen make's row";
  chooseAndBuild("Jeep");
  EXPECT_EQ(gCurrentState, 73);
  EXPECT_EQ(header(), "There are no vehicles available for Jeep.");
}

// The hauler costs $18,000. With 17,999 the refusal in state 84 names the missing $1; with exactly
// 18,000 the question (89) and the confirmation (90) follow and the balance ends at 0. So the
// comparison has to accept equality.
TEST_F(GarageScreens, MoneyEqualToTheCostBuysAndOneLessAsksForOneMore) {
  gRace.setMyMoney(0, 17999);
  ASSERT_NO_FATAL_FAILURE(openHaulerDetails());
  chooseAndBuild(catalogueText(kItemPurchaseVehicle).title);
  EXPECT_EQ(gCurrentState, 84);
  EXPECT_EQ(header(), "You need $1 more money to purchase the " + line(hauler) + ".");
  // Enter on the refusal returns to the details, from where the purchase is tried again with the
  // new balance.
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 76);

  gRace.setMyMoney(0, 18000);
  chooseAndBuild(catalogueText(kItemPurchaseVehicle).title);
  ASSERT_EQ(gCurrentState, 89);
  EXPECT_EQ(header(), "Are you sure you want to purchase the " + line(hauler) + " for $18,000?");
  chooseAndBuild("Yes");
  ASSERT_EQ(gCurrentState, 90);
  EXPECT_EQ(header(), "You purchased the " + line(hauler) + "!");
  EXPECT_EQ(gRace.getMyMoney(0), 0);
  ASSERT_EQ(gRace.getMyTruckCount(0, 3), 1);
  EXPECT_EQ(gRace.getMyTruck(0, 0, 3), hauler);
  EXPECT_STREQ(ui().ownedTrucks[0].name, "Sample Hauler") << "the records follow the purchase";
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 74) << "the first truck needs no question";
}

TEST_F(GarageScreens, TheSecondPurchaseAsksWhetherToDriveItNow) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    // Empties the career garage. After the first pass it holds the pickup and the hauler, and the
    // second pass would then be refused with "You already own" instead of reaching the question.
    gRace.setMyTruckCount(0, 1, 0);
    ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
    gRace.setMyCurrentTruck(0, 0);
    gRace.setMyMoney(0, 50000);
    ASSERT_NO_FATAL_FAILURE(openHaulerDetails());
    chooseAndBuild(catalogueText(kItemPurchaseVehicle).title);
    chooseAndBuild("Yes");
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 91);
    EXPECT_EQ(header(), "Would you like to get in your " + line(hauler) + " now?");
    chooseAndBuild(yes ? "Yes" : "No");
    EXPECT_EQ(gCurrentState, 74);
    // Yes makes the new truck the current one, No leaves the player in the pickup. Either answer
    // ends in the dealer's menu, so the state number alone would not tell them apart.
    EXPECT_EQ(gRace.getMyTruck(0), yes ? hauler : pickup);
  }
}

// Each refusal is set up so that one cause explains it: an owned model gives 87, a full garage 86,
// and a missing team membership 84. State 84 also serves for missing money, so there the header
// has to be compared as well.
TEST_F(GarageScreens, TheDealerRefusesAnOwnedModelAFullGarageAndAnotherTeamsTruck) {
  // An owned model is refused before the money is looked at.
  ASSERT_EQ(gRace.giveTruck(0, hauler, 0), 0);
  ASSERT_NO_FATAL_FAILURE(openHaulerDetails());
  chooseAndBuild(catalogueText(kItemPurchaseVehicle).title);
  EXPECT_EQ(gCurrentState, 87);
  EXPECT_EQ(header(), "You already own a " + line(hauler) + ".");

  // Seven pickups: the eighth truck can be bought; with eight, state 86.
  gRace.setMyTruckCount(0, 1, 0);
  // The same pickup is given seven times: giveTruck accepts duplicates, the rule against a second
  // copy being the dealer's. The seven leave one place, so 89 is reached; the eighth, given below,
  // fills the garage and 86 follows with the same money.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  gRace.setMyMoney(0, 18000);
  buildFrom(75, 76);
  chooseAndBuild(catalogueText(kItemPurchaseVehicle).title);
  EXPECT_EQ(gCurrentState, 89);
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  buildFrom(75, 76);
  chooseAndBuild(catalogueText(kItemPurchaseVehicle).title);
  EXPECT_EQ(gCurrentState, 86);

  // A team's truck needs the membership, whatever the money.
  gRace.setMyTruckCount(0, 1, 0);
  // Far more than the price, so that a refusal in state 84 cannot come from the money.
  gRace.setMyMoney(0, 1000000);
  gRace.trucks[hauler].teamRequirement = 3;
  buildFrom(75, 76);
  chooseAndBuild(catalogueText(kItemPurchaseVehicle).title);
  EXPECT_EQ(gCurrentState, 84);
  EXPECT_EQ(header(), "You must be a member of " + std::string(racingTeamName(3)) + " to purchase the " +
                          line(hauler) + ".");
  // Membership of the required team is the one thing changed here, and the same purchase now
  // reaches the question.
  gRace.setMyTeam(0, 3);
  buildFrom(75, 76);
  chooseAndBuild(catalogueText(kItemPurchaseVehicle).title);
  EXPECT_EQ(gCurrentState, 89);
}

// The details' headings are looked up in the message table with the line
// feeds around them, as the table holds them.
TEST_F(GarageScreens, TheDetailsHeadingsAreTranslatedWithTheirLineFeeds) {
  // The table is in place before the details are opened, because their text is put together when
  // state 76 is built. It lasts until the end of the test.
  const ScopedMessageTable table(
      std::vector<SMessagePair>{{"\n\nClass\n", "\n\nKlasse\n"}, {"\n\nFront Track\n", "\n\nSpur vorn\n"}});
  std::string details;
  ASSERT_NO_FATAL_FAILURE(openHaulerDetails(details));
  // rfind with position 0 matches at the very start or not at all, so this asserts that the text
  // begins with the translated heading.
  EXPECT_EQ(details.rfind("\n\nKlasse\n", 0), 0u) << details;
  char track[32];
  // The truck file's measures are in feet and are shown in inches, padded to five characters: a
  // track of 5.5 feet gives " 66.0 in".
  std::snprintf(track, sizeof track, "%5.1f in", double(gRace.trucks[gShownTruck].frontTrack * 12.0f));
  EXPECT_NE(details.find("\n\nSpur vorn\n" + std::string(track)), std::string::npos) << details;
  EXPECT_NE(details.find("\n\nRear Track\n"), std::string::npos) << "an untranslated heading stays as it is";
}

// The displacement and the measures are shown whole in a translation of any
// length, words before the figure included.
TEST_F(GarageScreens, TheDetailsFiguresKeepALongTranslationWhole) {
  const ScopedMessageTable table(std::vector<SMessagePair>{
      {"%.1f L", "Hubraum laut Herstellerangabe: %.1f Liter"},
      {"%5.1f in", "gemessen vom Werk in Zoll, gerundet: %5.1f Zoll"}});
  std::string details;
  ASSERT_NO_FATAL_FAILURE(openHaulerDetails(details));
  const STruckInfo& truck = gRace.trucks[gShownTruck];
  // The expected texts come to fewer than 50 characters for ordinary figures, so 96 bytes hold
  // them whole. If they were cut here, a description cut at the same place would still contain
  // them and the test would prove nothing.
  char displacement[96], length[96];
  std::snprintf(displacement, sizeof displacement, "Hubraum laut Herstellerangabe: %.1f Liter",
                double(truck.displacement));
  std::snprintf(length, sizeof length, "gemessen vom Werk in Zoll, gerundet: %5.1f Zoll", double(truck.length * 12.0f));
  EXPECT_NE(details.find(displacement), std::string::npos) << details;
  EXPECT_NE(details.find(length), std::string::npos) << details;
}

TEST_F(GarageScreens, ModelRowsDetailsColoursAndTheWayBack) {
  // The pickup as a second model of the make; the hauler as a team truck.
  gRace.trucks[pickup].make = kHaulerMake;
  gRace.trucks[pickup].truckClass = 1;
  gRace.trucks[hauler].teamRequirement = 2;
  ui().chosenMake = kHaulerMake;
  buildFrom(72, 75);
  ASSERT_EQ(ui().list.getRowCount(), 2);
  // The order of the two models is not assumed; the hauler's row is found by its file name.
  const int haulerRow = std::strcmp(ui().list.rows[0].data, "hauler.trk") == 0 ? 0 : 1;
  const std::string plain = rowTitle(haulerRow);
  EXPECT_NE(plain.find(" (" + std::string(racingTeamName(2)) + ")"), std::string::npos) << plain;
  EXPECT_EQ(ui().list.getSelection(), 0);

  // The second row is chosen on purpose: the list starts at row 0, so a restored selection can be
  // told from a fresh one only when it is another row.
  ui().list.setSelection(1);
  const int offered = gRace.findTruck(ui().list.rows[1].data);
  EXPECT_EQ(findSelectedModel(ui()), offered);
  enterAndBuild();
  ASSERT_EQ(gCurrentState, 76);
  EXPECT_EQ(gShownTruck, offered);
  // Kept in a local variable because gShownTruck is a global of the menus, and the steps below
  // build further states before the entry is used again.
  const int shown = gShownTruck;
  // The details propose one of the truck's own colours, so the index has to lie from 0 to
  // colourCount - 1.
  EXPECT_GE(ui().pendingColor, 0);
  EXPECT_LT(ui().pendingColor, gRace.trucks[shown].colourCount);
  // The details' text from the entry's figures.
  const std::string details = ui().infoBox.text;
  char length[32];
  std::snprintf(length, sizeof length, "%5.1f in", double(gRace.trucks[shown].length * 12.0f));
  EXPECT_NE(details.find("\n\nLength\n" + std::string(length)), std::string::npos) << details;
  EXPECT_EQ(details.rfind("\n\nClass\n", 0), 0u);
  // The box is 192 wide and ends at the right margin: with a margin of 32 it starts at x 416 and
  // ends at 608, which is 640 less 32.
  EXPECT_EQ(ui().infoBox.x, 640 - 192 - ui().leftMargin);
  EXPECT_EQ(ui().infoBox.y, 80);
  // The colour row and the colour count have to agree both ways: the row is there with two colours
  // or more and absent with fewer.
  EXPECT_EQ(rowOf(catalogueText(kItemColorSelection).title) >= 0, gRace.trucks[shown].colourCount >= 2);

  // Back restores the model row; through the make list it starts at row 0.
  ui().back();
  // back() just names the state it wants; building it with 76 as the origin is what makes the
  // model list restore its row.
  buildFrom(76, ui().requestedState);
  EXPECT_EQ(gCurrentState, 75);
  EXPECT_EQ(ui().list.getSelection(), 1);
  buildFrom(75, 72);
  buildFrom(72, 75);
  EXPECT_EQ(ui().list.getSelection(), 0);

  // One colour: no colour row.
  gRace.trucks[shown].colourCount = 1;
  buildFrom(75, 76);
  EXPECT_EQ(rowOf(catalogueText(kItemColorSelection).title), -1);
}

// The two checks look at different things. hasTrucksOfMake counts the make's trucks whatever their
// class, while the model list leaves out quick class 2. A make can therefore lead to a model list
// that has no rows, and Enter must then do nothing.
TEST_F(GarageScreens, AMakeWithoutModelsOfTheLowClassesOffersNothingToBuy) {
  gRace.trucks[hauler].quickClass = 2;
  ui().chosenMake = kHaulerMake;
  EXPECT_TRUE(hasTrucksOfMake(kHaulerMake));
  buildFrom(72, 75);
  EXPECT_EQ(ui().list.getRowCount(), 0);
  ui().requestedState = 75;
  ui().select();
  EXPECT_EQ(ui().requestedState, 75) << "no truck the list never offered is shown";
  // With no row to read the lookup gives 0, not a negative index, so the result by itself does not
  // say that the list was empty.
  EXPECT_EQ(findSelectedModel(ui()), 0);
}

// ---------------------------------------------------------------- garage

TEST_F(GarageScreens, OwnedRecordsCarryTheInstalledPartsAndKeepTheCurrentTruck) {
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  ASSERT_EQ(gRace.giveTruck(0, hauler, 0), 0);
  // Makes the hauler current before the purchase, since buyPart fits out the current truck.
  gRace.setMyCurrentTruck(0, 1);
  gRace.setMyMoney(0, 10000);
  const int turbo = gPartsCatalogue.findPart("Turbocharger");
  ASSERT_GE(turbo, 0);
  ASSERT_EQ(gRace.buyPart(0, turbo), 0);
  // A bought part is appended to the current truck's parts, so the last entry is the turbocharger.
  // The 1 written with it marks it as installed; as bought it would lie on the shelf and leave the
  // aspiration at 0.
  const int entry = gRace.getMyPartCount(0) - 1;
  gRace.setMyPart(0, entry, SProfilePart{turbo, 1});
  gRace.setMyCurrentTruck(0, 0);

  // The records follow the order of the garage: slot 0 is the pickup and slot 1 the hauler. The
  // current truck was put back to 0 first, so the part has to reach slot 1 although that truck is
  // not the current one.
  refreshOwnedTrucks(ui());
  EXPECT_EQ(gRace.getMyCurrentTruck(0, 3), 0) << "the current truck is the same afterwards";
  EXPECT_STREQ(ui().ownedTrucks[0].name, "Sample Pickup");
  EXPECT_STREQ(ui().ownedTrucks[1].name, "Sample Hauler");
  EXPECT_EQ(ui().ownedTrucks[0].aspiration, 0);
  EXPECT_EQ(ui().ownedTrucks[1].aspiration, 1) << "the hauler's installed turbocharger";
  EXPECT_EQ(ui().ownedTrucks[1].make, kHaulerMake);
}

// Contexts 1, 2 and 3 each return to a screen of their own; with context 0 the game mode decides,
// 25 in the career and 52 outside it. As 52 is the list itself, the last case means that neither
// choosing nor going back leaves the screen.
TEST_F(GarageScreens, TheReturnRuleFollowsTheCareerContext) {
  const struct {
    int context, mode, state;
  } cases[] = {{1, kModeCareer, 50}, {2, kModeCareer, 213}, {3, kModeCareer, 206}, {0, kModeCareer, 25},
               {0, kModeQuickRace, 52}};
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    // Built with context 2, the list could grey the row that is to be chosen. It is therefore
    // built as for the garage, and the context under test is set afterwards.
    gCareerContext = c.context == 2 ? 1 : c.context;  // the list is built in the garage for context 2
    gGameMode = c.mode;
    buildFrom(50, 52);
    gCareerContext = c.context;
    ui().requestedState = 52;
    ui().list.setSelection(0);
    ui().list.enableItem(0, 1);
    ui().select();
    EXPECT_EQ(ui().requestedState, c.state);
    // Put back between the two calls, so that back() has to give the state itself and cannot pass
    // on the one left by select().
    ui().requestedState = 52;
    ui().back();
    EXPECT_EQ(ui().requestedState, c.state);
  }
}

TEST_F(GarageScreens, ChoosingTheCurrentTruckTakesEnabledRowsOnly) {
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  ASSERT_EQ(gRace.giveTruck(0, hauler, 0), 0);
  gRace.setMyCurrentTruck(0, 1);
  refreshOwnedTrucks(ui());
  gCareerContext = 1;
  buildFrom(50, 52);
  EXPECT_EQ(gUIBackdrop, kBackdropShowroom);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{line(pickup), line(hauler)}));
  EXPECT_EQ(ui().list.getSelection(), 1) << "the current truck";
  // A racing team's screen greys the trucks of other makes for a non-member.
  gCareerContext = 2;
  gChosenTeam = 4;
  buildFrom(213, 52);
  EXPECT_EQ(gUIBackdrop, kBackdropScene);
  ui().list.setSelection(0);
  // The request is set to the list's own state, so an ignored row leaves 52 standing. The current
  // truck is compared too, since a choice could change it without leaving the screen.
  ui().requestedState = 52;
  ui().select();
  EXPECT_EQ(ui().requestedState, 52) << "a grey row changes nothing";
  EXPECT_EQ(gRace.getMyCurrentTruck(0, 3), 1);
  gRace.setMyTeam(0, 4);
  // The list is built again after joining the team, and row 0 can then be chosen. The return to
  // 213 is the one that belongs to context 2.
  buildFrom(213, 52);
  ui().list.setSelection(0);
  ui().select();
  EXPECT_EQ(ui().requestedState, 213);
  EXPECT_EQ(gRace.getMyCurrentTruck(0, 3), 0);
}

// The hauler's value is 18000 x 0.8 = 14400 for the mileage, plus 450 for the brakes, together
// 14850. The list, the question, the confirmation and the money paid must all give this sum, since
// the player agrees to the figure he was shown.
TEST_F(GarageScreens, SellingPaysTheResaleValueShownBeforeTheSale) {
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  ASSERT_EQ(gRace.giveTruck(0, hauler, 0), 0);
  // The odometer reading and the brakes belong to the current truck, so the hauler is made current
  // before either is set.
  gRace.setMyCurrentTruck(0, 1);
  gRace.setMyOdometer(0, 500.0f);  // the price times 1 - 500 / 250 x 0.1 = 0.8
  gRace.setMyMoney(0, 1000);
  const int brakes = gPartsCatalogue.findPart("RaceBrakes");
  ASSERT_EQ(gRace.buyPart(0, brakes), 0);  // $900, half of it back
  // The rest of the money is taken away so that the balance after the sale equals the price paid.
  gRace.setMyMoney(0, 0);
  refreshOwnedTrucks(ui());
  gCareerContext = 1;
  buildFrom(50, 68);
  ASSERT_EQ(ui().list.getRowCount(), 2);
  const int value = 18000 * 8 / 10 + 450;
  EXPECT_STREQ(ui().list.rows[1].name, "$14,850");
  ui().list.setSelection(1);
  enterAndBuild();
  ASSERT_EQ(gCurrentState, 70);
  EXPECT_EQ(header(), "Are you sure you want to sell your " + line(hauler) + " for $14,850?");
  chooseAndBuild("Yes");
  ASSERT_EQ(gCurrentState, 71);
  EXPECT_EQ(header(), "You just sold your " + line(hauler) + " for $14,850.");
  EXPECT_EQ(gRace.getMyMoney(0), value);
  EXPECT_EQ(gRace.getMyTruckCount(0, 3), 1);
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 68) << "another truck is left";

  // The pickup is in slot 0 now that the hauler is gone. State 71 is built directly, without the
  // question of state 70, so the slot to sell has to be named by hand.
  gTruckToSell = 0;
  buildFrom(68, 71);
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 50) << "the last truck was sold";
  EXPECT_EQ(gRace.getMyTruckCount(0, 1), 0);
  EXPECT_EQ(gRace.getMyTruckType(0), 1) << "the player is still on his career trucks";
}

TEST_F(GarageScreens, MessagesOfTheGarageAndTheRacingMenu) {
  gCareerContext = 1;
  buildFrom(50, 53);
  EXPECT_EQ(header(), "You do not own any vehicles.");
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  // State 53 serves two messages and picks one by the number of trucks owned: none at first, one
  // now.
  buildFrom(50, 53);
  EXPECT_EQ(header(), "You are viewing your only vehicle.");
  buildFrom(50, 69);
  EXPECT_EQ(header(), "You do not have any vehicles to sell.");
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 50);
  // The next sentence names the truck, and the pickup was given straight to gRace, so the records
  // are brought up to date before the screen is built.
  refreshOwnedTrucks(ui());
  buildFrom(50, 66);
  EXPECT_EQ(header(), "You do not own any parts for your " + line(pickup) + ".");

  gSeriesBrowseType = 1;
  buildFrom(48, 98);
  // Entering the racing menu clears the garage's context, which was 1 above. A truck list opened
  // from here would otherwise return to the garage.
  EXPECT_EQ(gCareerContext, 0);
  EXPECT_EQ(rowTitles().back(), catalogueText(kItemTeam).title);
  chooseAndBuild(catalogueText(kItemTeam).title);
  EXPECT_EQ(ui().requestedState, 208);
  buildFrom(48, 99);
  EXPECT_EQ(header(), "You need to purchase a vehicle before you can race.");
  ui().select();
  EXPECT_EQ(ui().requestedState, 48);
  // Leaving the message also changes the browse type, from the 1 set above to 4.
  EXPECT_EQ(gSeriesBrowseType, 4);
}

TEST_F(GarageScreens, PartsOwnedListsEachCategoryWithItsPartsInstalledOrOnTheShelf) {
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  gRace.setMyCurrentTruck(0, 0);
  gRace.setMyMoney(0, 5000);
  const int brakes = gPartsCatalogue.findPart("RaceBrakes");
  // Buying does not install. The new brakes are thus the case of a part on the shelf, shown with
  // an empty second column and greyed, while the stock chassis part below is the installed case.
  ASSERT_EQ(gRace.buyPart(0, brakes), 0);
  gCareerContext = 1;
  buildFrom(50, 65);
  const int heading = rowOf(partCategoryDisplayName(3));
  ASSERT_GE(heading, 0) << "Brakes";
  // A category's parts follow its heading directly and are indented by two blanks, so the first
  // part stands at heading + 1.
  EXPECT_EQ(rowTitle(heading + 1), std::string("  ") + gPartsCatalogue.parts[brakes].name);
  EXPECT_STREQ(ui().list.rows[heading + 1].name, "");
  EXPECT_FALSE(ui().list.rows[heading + 1].isEnabled()) << "on the shelf";
  const int chassis = rowOf(partCategoryDisplayName(4));
  ASSERT_GE(chassis, 0);
  EXPECT_STREQ(ui().list.rows[chassis + 1].name, translateMessage("Installed")) << "the stock skid plates";
  EXPECT_TRUE(ui().list.rows[chassis + 1].isEnabled());
}

TEST_F(GarageScreens, CareerStatisticsListsEachSeriesWithItsEventsAndEachQualifierWithItsState) {
  // Two series and two qualifying events, interleaved with a training run the
  // statistics leave out.
  const struct {
    // The order is mixed on purpose: the screen has to gather the type 1 series first, then the
    // type 2 qualifiers, each in the order of the race object, and drop the type 0 entry. Lake Cup
    // with progress 1 of 2 reads " 1 of  2"; Desert Run is completed, so its progress of 3 is
    // passed over for "12 of 12".
    const char* name;
    int type, events, progress, completed;
  } table[] = {{"Lake Cup", 1, 2, 1, 0},   {"Training", 0, 1, 0, 0}, {"Dodge Trial", 2, 1, 0, 1},
               {"Desert Run", 1, 12, 3, 1}, {"Ford Trial", 2, 1, 0, 0}};
  gRace.seriesCount = 0;
  for (const auto& row : table) {
    const int index = gRace.seriesCount++;
    gRace.series[index] = SSeriesInfo{};
    std::strcpy(gRace.series[index].displayName, row.name);
    gRace.series[index].type = row.type;
    gRace.series[index].eventCount = row.events;
    gRace.setMySeriesProgress(0, index, row.progress);
    gRace.setMySeriesCompleted(0, index, row.completed);
  }
  gCareerContext = 1;
  buildFrom(50, 64);
  const std::vector<std::string> names = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < ui().list.getRowCount(); ++r) out.push_back(ui().list.rows[r].name);
    return out;
  }();
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{seriesTypeDisplayName(1), "  Lake Cup", "  Desert Run",
                                                   translateMessage("Qualifying Events"), "  Dodge Trial",
                                                   "  Ford Trial"}));
  EXPECT_EQ(names, (std::vector<std::string>{"", " 1 of  2", "12 of 12", "", "Complete", "New"}))
      << "a completed series counts all its events whatever its progress says";
  {
    // The progress is a format of the message table.
    const ScopedMessageTable table(std::vector<SMessagePair>{{"%2d of %2d", "%2d von %2d"}});
    // The screen is built again because the progress texts are made during the build, and the ones
    // from before still carry the English format.
    buildFrom(50, 64);
    EXPECT_STREQ(ui().list.rows[1].name, " 1 von  2");
  }
  for (int r = 0; r < ui().list.getRowCount(); ++r) EXPECT_TRUE(ui().list.rows[r].isEnabled()) << r;
  EXPECT_EQ(ui().list.getSelection(), 0);
  // Clears the profile's progress while seriesCount still covers the five entries; the count is
  // set to 0 after the loop.
  for (int index = 0; index < gRace.seriesCount; ++index) {
    gRace.setMySeriesProgress(0, index, 0);
    gRace.setMySeriesCompleted(0, index, 0);
  }
  gRace.seriesCount = 0;
}

TEST_F(GarageScreens, TheCareerVehicleListRefreshesTheRecordsAndPreselectsByTheClassChoice) {
  // The stock truck is the pickup; the career trucks the pickup and the hauler,
  // the hauler driven.
  gRace.setMyTruckType(0, 0);
  gRace.setMyTruck(0, pickup);
  gRace.setMyTruckType(0, 1);
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  ASSERT_EQ(gRace.giveTruck(0, hauler, 0), 0);
  gRace.setMyCurrentTruck(0, 1);
  // Blanks the records so that the names checked below can come only from the refresh done by
  // building the list.
  for (STruckInfo& record : ui().ownedTrucks) record = STruckInfo{};
  gGameMode = kModeCareer;
  gTruckClassChoice = 0;
  buildFrom(26, 27);
  ASSERT_EQ(ui().list.getRowCount(), 2);
  EXPECT_STREQ(ui().list.getSelectedData(), "hauler.trk") << "the current career truck";
  EXPECT_STREQ(ui().ownedTrucks[0].name, gRace.trucks[pickup].name) << "the owned-truck records are refreshed";
  EXPECT_STREQ(ui().ownedTrucks[1].name, "Sample Hauler");
  // With a class chosen, the stock truck's row.
  gTruckClassChoice = 1;
  buildFrom(26, 27);
  EXPECT_STREQ(ui().list.getSelectedData(), "sample.trk");
  gTruckClassChoice = 0;
}

// The career vehicle list describes each owned truck as it is fitted: a
// hauler with a turbocharger installed shows the turbocharged engine and its
// power, not the stock hauler's.
TEST_F(GarageScreens, TheCareerVehicleListDescribesTheOwnedTruckWithItsInstalledParts) {
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  ASSERT_EQ(gRace.giveTruck(0, hauler, 0), 0);
  gRace.setMyCurrentTruck(0, 1);
  gRace.setMyMoney(0, 10000);
  const int turbo = gPartsCatalogue.findPart("Turbocharger");
  ASSERT_GE(turbo, 0);
  ASSERT_EQ(gRace.buyPart(0, turbo), 0);
  gRace.setMyPart(0, gRace.getMyPartCount(0) - 1, SProfilePart{turbo, 1});
  gTruckClassChoice = 0;
  buildFrom(17, 26);
  // Goes through the menu's own row instead of building 27 directly, so the path a player takes
  // has to lead to the fitted truck as well.
  chooseAndBuild("Career Vehicle");
  ASSERT_EQ(gCurrentState, 27);
  ASSERT_STREQ(ui().list.getSelectedData(), "hauler.trk");
  const STruckInfo& stock = gRace.trucks[hauler];
  const STruckInfo& owned = ui().ownedTrucks[1];
  ASSERT_EQ(stock.aspiration, 0);
  ASSERT_EQ(owned.aspiration, 1) << "the installed turbocharger";
  // Compared as whole numbers, since that is how the table shows them. If both truncated to the
  // same figure, the check below could not tell the owned truck's row from the stock one's.
  ASSERT_NE(int(owned.maxHP), int(stock.maxHP)) << "the turbocharger adds power";
  // The table and the info box are filled while a frame runs, not when the state is built, so one
  // frame has to pass before they are read. The same holds after the selection is moved below.
  frame();
  const CColumnText& c = ui().columnText;
  std::string horsepower = "no row";
  // Cells lie in pairs, the label at 2r and its value at 2r + 1. The start value "no row" makes a
  // missing line show plainly in the failure.
  for (int r = 0; r < c.rowCount; ++r)
    if (std::strcmp(c.cells[2 * r].text, "Horsepower") == 0) horsepower = c.cells[2 * r + 1].text;
  char expected[64];
  std::snprintf(expected, sizeof expected, "%d hp @ %d rpm", int(owned.maxHP), int(owned.maxHPRPM));
  EXPECT_EQ(horsepower, expected);
  const std::string box = ui().infoBox.text;
  EXPECT_NE(box.find("Turbocharged"), std::string::npos) << box;
  // The pickup's row: its own record, without the hauler's turbocharger.
  ui().list.setSelection(0);
  frame();
  EXPECT_EQ(std::string(ui().infoBox.text).find("Turbocharged"), std::string::npos) << ui().infoBox.text;
}

TEST_F(GarageScreens, LoadingOrDeletingAProfileRefreshesTheOwnedTrucksAndRestsTheShownTruck) {
  // Profile 0 owns the pickup; a second profile owns the hauler.
  gGameMode = kModeCareer;
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  gRace.setMyCurrentTruck(0, 0);
  const int second = gRace.createProfile("Second");
  ASSERT_EQ(second, 1);
  // The second profile has to be served while its truck is given, because giveTruck and the calls
  // around it act on the player's present profile. Profile 0 is served again afterwards, so the
  // records start with the pickup.
  gRace.selectProfile(0, second);
  gRace.setMyTruckType(0, 1);
  ASSERT_EQ(gRace.giveTruck(0, hauler, 0), 0);
  gRace.setMyCurrentTruck(0, 0);
  gRace.selectProfile(0, 0);
  refreshOwnedTrucks(ui());
  ASSERT_STREQ(ui().ownedTrucks[0].name, gRace.trucks[pickup].name);
  CVehicle& v = gSituation.vehicles[0];
  gShowroom->active = 1;
  gUIBackdrop = kBackdropShowroom;
  showTruck(ui(), pickup, 0, 1);
  ASSERT_EQ(gSituation.vehicleCount, 1);

  // A place away from the origin, so that a truck put to rest shows as x and z back at 0. The
  // height is not compared.
  v.wPos = CVector(12.0f, 40.0f, -7.0f);
  buildFrom(136, 157);
  ui().list.setSelection(second);
  // State 159 is built directly after the selection; it loads the profile of the selected row,
  // refreshes the records and sets the truck to rest.
  buildFrom(157, 159);
  EXPECT_EQ(header(), "You loaded the profile Second!");
  EXPECT_STREQ(ui().ownedTrucks[0].name, "Sample Hauler") << "the loaded profile's truck";
  EXPECT_FLOAT_EQ(v.wPos.x, 0.0f) << "the shown truck at rest";
  EXPECT_FLOAT_EQ(v.wPos.z, 0.0f);

  // Deleting the served profile serves profile 0 again.
  v.wPos = CVector(12.0f, 40.0f, -7.0f);
  // The confirmation state works from the pending index and name, which the delete dialogue would
  // have filled in. They are set by hand because state 173 is built directly here.
  gPendingProfileIndex = second;
  std::strcpy(gPendingProfileName, "Second");
  buildFrom(172, 173);
  ASSERT_EQ(gRace.getProfileCount(), 1);
  EXPECT_STREQ(ui().ownedTrucks[0].name, gRace.trucks[pickup].name) << "profile 0's truck again";
  EXPECT_FLOAT_EQ(v.wPos.x, 0.0f);
  EXPECT_FLOAT_EQ(v.wPos.z, 0.0f);

  // The career's pre-race menu after another colour was chosen shows the
  // truck in it at rest, and leaves the text white.
  gCareerContext = 0;
  gShownTruck = pickup;
  ui().setTextColor(10, 20, 30);
  gUIBackdrop = kBackdropShowroom;
  showTruck(ui(), pickup, 0, 1);
  ASSERT_EQ(gSituation.vehicleCount, 1);
  // A pending colour that differs from the shown one is what the pre-race menu has to act on. The
  // text colour was set to 10, 20, 30 before, so the white found afterwards must come from this
  // build.
  ui().shownColor = 0;
  ui().pendingColor = 1;
  v.wPos = CVector(12.0f, 40.0f, -7.0f);
  buildFrom(30, 25);
  EXPECT_FLOAT_EQ(v.wPos.x, 0.0f);
  EXPECT_FLOAT_EQ(v.wPos.z, 0.0f);
  EXPECT_EQ(ui().textRed, 255);
  EXPECT_EQ(ui().textGreen, 255);
  EXPECT_EQ(ui().textBlue, 255);
}

// After a race the menus are made afresh; in the career the series list that
// the end-of-race menu's "Exit" opens judges the entry rules on the records
// of the owned trucks, which the new menu object must hold from the start.
// Outside the career a profile change only refreshes the shown truck: the
// showroom vehicle stays where it is.
TEST_F(GarageScreens, OutsideTheCareerLoadingOrDeletingAProfileLeavesTheShowroomTruckWhereItIs) {
  for (int mode : {kModeProfiles, kModeQuickRace}) {
    SCOPED_TRACE(mode);
    gGameMode = mode;
    // Starts each pass with the one profile, so that createProfile gives index 1 again.
    gRace.profileCount = 1;
    gRace.selectProfile(0, 0);
    gRace.setMyTruckType(0, 0);
    const int second = gRace.createProfile("Second");
    ASSERT_EQ(second, 1);
    gUIBackdrop = kBackdropShowroom;
    showTruck(ui(), pickup, 0, 1);
    ASSERT_EQ(gSituation.vehicleCount, 1);
    CVehicle& v = gSituation.vehicles[0];
    gShowroom->active = 1;

    // The three coordinates are compared after loading and again after deleting. The height is
    // included here, unlike in the career test, because the vehicle should not be touched at all.
    v.wPos = CVector(12.0f, 40.0f, -7.0f);
    buildFrom(136, 157);
    ui().list.setSelection(second);
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 159);
    EXPECT_EQ(header(), "You loaded the profile Second!");
    EXPECT_FLOAT_EQ(v.wPos.x, 12.0f);
    EXPECT_FLOAT_EQ(v.wPos.y, 40.0f);
    EXPECT_FLOAT_EQ(v.wPos.z, -7.0f);

    buildFrom(136, 170);
    ui().list.setSelection(second);
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 172);
    chooseAndBuild("Yes");
    ASSERT_EQ(gCurrentState, 173);
    EXPECT_EQ(gRace.getProfileCount(), 1);
    EXPECT_FLOAT_EQ(v.wPos.x, 12.0f);
    EXPECT_FLOAT_EQ(v.wPos.y, 40.0f);
    EXPECT_FLOAT_EQ(v.wPos.z, -7.0f);
  }
}

TEST_F(GarageScreens, TheSeriesListAfterARaceJudgesTheOwnedTruckAsItsCriteriaDo) {
  gGameMode = kModeCareer;
  ASSERT_EQ(gRace.giveTruck(0, pickup, 0), 0);
  gRace.setMyCurrentTruck(0, 0);
  gRace.seriesCount = 1;
  SSeriesInfo& cup = gRace.series[0];
  cup = SSeriesInfo{};
  std::strcpy(cup.displayName, "Lake Cup");
  cup.type = 1;
  cup.eventCount = 2;
  cup.minPower = 1;  // any truck with an engine
  cup.minWeight = 1;
  // What the last menu object's records held is not the new one's.
  for (STruckInfo& record : ui().ownedTrucks) {
    // Values below the cup's minimums of 1, so a record carried over unrefreshed into the new menu
    // object would fail the entry rules and grey the row.
    record.maxHP = -1.0f;
    record.weight = -1;
  }
  destroySingleUI();
  openMenus();
  gSeriesBrowseType = 1;
  gCurrentSeries = 0;
  buildFrom(38, 101);
  ASSERT_EQ(ui().list.getRowCount(), 1);
  EXPECT_TRUE(ui().list.rows[0].isEnabled()) << "the pickup meets every rule";
  char status[160] = "";
  ASSERT_TRUE(seriesStatusLine(ui(), status, sizeof status));
  EXPECT_STREQ(status, "Open - Current Event 0 of 2");
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same values" : "other values");
    const ScopedMessageTable table(std::vector<SMessagePair>{
        {"%s - Current Event %d of %d", same ? "%s - Epreuve %d sur %d" : "%s - Epreuve %s sur %d"}});
    ASSERT_TRUE(seriesStatusLine(ui(), status, sizeof status));
    EXPECT_STREQ(status, same ? "Open - Epreuve 0 sur 2" : "Open - Current Event 0 of 2");
  }
  ui().select();
  // An open series leads to its event selection, 103; the requirements are state 102.
  EXPECT_EQ(ui().requestedState, 103) << "the events, not the criteria";
  gRace.seriesCount = 0;
}

// ---------------------------------------------------------------- drawing

TEST_F(GarageScreens, FiguresOfTheDrawing) {
  char text[32];
  const struct {
    int weight;
    float hp;
    const char* expected;
  } ratios[] = {{4200, 300.0f, "14.0 lbs/hp"}, {4200, 0.0f, "0.0 lbs/hp"}, {5000, -1.0f, "0.0 lbs/hp"}};
  for (const auto& r : ratios) {
    powerToWeightText(r.weight, r.hp, text, sizeof text);
    EXPECT_STREQ(text, r.expected);
  }
  // Its format takes a translation only when it asks for the same values.
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same values" : "other values");
    const ScopedMessageTable table(
        std::vector<SMessagePair>{{"%.1f lbs/hp", same ? "%.1f livres/ch" : "%d livres/ch"}});
    powerToWeightText(4200, 300.0f, text, sizeof text);
    EXPECT_STREQ(text, same ? "14.0 livres/ch" : "14.0 lbs/hp");
  }
  const struct {
    int make, left, top, right, bottom;
  } logos[] = {{5, 1, 199, 242, 224},  {9, 0, 91, 256, 116},   {11, 0, 35, 130, 61},
               {14, 1, 227, 225, 255}, {16, 0, 1, 102, 35},    {19, 1, 64, 199, 89},
               {24, 1, 118, 166, 142}, {25, 1, 172, 133, 197}, {29, 1, 146, 158, 170}};
  for (const auto& l : logos) {
    SCOPED_TRACE(l.make);
    SMakeLogoRect r{};
    ASSERT_TRUE(makeLogoRect(l.make, r));
    EXPECT_EQ(r.left, l.left);
    EXPECT_EQ(r.top, l.top);
    EXPECT_EQ(r.right, l.right);
    EXPECT_EQ(r.bottom, l.bottom);
  }
  SMakeLogoRect none{};
  // 10 lies between listed makes, so the lookup has to match the number itself; testing for a
  // range would accept it.
  EXPECT_FALSE(makeLogoRect(10, none)) << "a make outside the table";
  EXPECT_FALSE(makeLogoRect(-1, none));

  STruckInfo truck = {};
  const int teamless = dealerSheetTop(ui(), truck);
  truck.teamRequirement = 1;
  EXPECT_EQ(teamless - dealerSheetTop(ui(), truck), ui().getSmallFontHeight());
  // A team line adds one small line, and the sheet grows upwards. With a small font of 16 and a
  // main font of 20 the top is 416 - 48 - 120 = 248 with a team and 264 without.
  EXPECT_EQ(dealerSheetTop(ui(), truck), 416 - 3 * ui().getSmallFontHeight() - 6 * ui().getFontHeight());
}

TEST_F(GarageScreens, TheVehicleStatisticsTableOfTheCurrentTruck) {
  ASSERT_EQ(gRace.giveTruck(0, hauler, 0), 0);
  gRace.setMyCurrentTruck(0, 0);
  gCareerContext = 1;
  buildFrom(50, 62);
  EXPECT_FALSE(ui().list.visible);
  EXPECT_TRUE(ui().columnText.visible);
  // The figures are written after the state is built, because the build refreshes the records and
  // would overwrite them.
  ui().ownedTrucks[0].aspiration = 0;
  ui().ownedTrucks[0].engineType = 9;  // V8
  ui().ownedTrucks[0].maxHP = 250.9f;
  ui().ownedTrucks[0].maxHPRPM = 4800.0f;
  ui().ownedTrucks[0].weight = 5000;
  drawGarageScreen(ui());
  EXPECT_STREQ(ui().screenHeading, "Vehicle Statistics");
  const CColumnText& c = ui().columnText;
  ASSERT_EQ(c.rowCount, 6);
  const char* labels[] = {"Class", "Engine", "Horsepower", "Torque", "Curb Weight", "Power To Weight Ratio"};
  for (int r = 0; r < 6; ++r) EXPECT_STREQ(c.cells[2 * r].text, labels[r]);
  EXPECT_STREQ(c.cells[1].text, truckClassDisplayName(gRace.trucks[hauler].truckClass));
  EXPECT_STREQ(c.cells[3].text, "V8 ") << "no aspiration: the layout and a blank";
  EXPECT_STREQ(c.cells[5].text, "250 hp @ 4800 rpm");
  EXPECT_STREQ(c.cells[9].text, "5000 lbs");
  // The ratio uses the unrounded power: 5000 / 250.9 = 19.93, shown as 19.9. With the 250 of the
  // horsepower line it would read 20.0.
  EXPECT_STREQ(c.cells[11].text, "19.9 lbs/hp");
  EXPECT_EQ(c.placement, 0);
  EXPECT_EQ(c.getRowY(0), 256);
  ui().ownedTrucks[0].aspiration = 2;
  drawGarageScreen(ui());
  EXPECT_STREQ(c.cells[3].text, "V8 Supercharged");
}

// The new vehicle's sheet: year and make, model and racing team, one small
// white line each, every one on its black drop shadow two pixels down and right.
TEST_F(GarageScreens, TheNewVehicleSheetLinesStandOnTheirShadows) {
  gRace.trucks[hauler].teamRequirement = 2;
  ASSERT_NO_FATAL_FAILURE(openHaulerDetails());
  ASSERT_NE(ui().smallFont, nullptr);
  const STruckInfo& t = gRace.trucks[hauler];
  auto* queue = new RecordingQueue;
  // Sends the small font's drawing into the recording queue, so each line's text, colour and
  // position can be checked without reading pixels. flushText must run before the queue is
  // searched.
  ui().smallFont->setDelegate(queue);
  ui().smallFont->useDelegate = 1;
  drawGarageScreen(ui());
  ui().flushText();
  const int m = ui().leftMargin;
  const int sh = ui().getSmallFontHeight();
  // The team line counts among the three small lines, hence the team requirement set at the start;
  // line i then stands i small-font heights below this top.
  const int top = 416 - 3 * sh - 6 * ui().getFontHeight();
  const std::string lines[] = {std::to_string(t.modelYear) + " " + truckMakeDisplayName(t.make), t.name,
                               "(" + std::string(racingTeamName(2)) + ")"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(lines[i]);
    const RecordingQueue::Drawn* text = queue->coloured(lines[i]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->colour & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(text->x, m);
    EXPECT_EQ(text->y, top + i * sh);
    bool shadow = false;
    for (const RecordingQueue::Drawn& d : queue->drawn)
      shadow = shadow || (d.text == lines[i] && (d.colour & 0xFFFFFF) == 0 && d.x == m + 2 && d.y == text->y + 2);
    EXPECT_TRUE(shadow);
  }
  // Delegation is switched off before the delegate is taken away, so the font is at no point told
  // to use one that is not there.
  ui().smallFont->useDelegate = 0;
  ui().smallFont->setDelegate(nullptr);
}

// The dealer's sheet of the hauler and the quick race's vehicle list of its
// class describe it alike: the truck file's measures, in feet, in inches.
TEST_F(GarageScreens, TheDealerAndTheVehicleListGiveTheHaulersMeasuresInInches) {
  // Keeps the description from the length heading to its end, since what stands before it may
  // differ between the two screens. Without the heading the result is empty; the wheelbase check
  // below rules that out for the dealer, so two empty texts cannot pass as equal.
  const auto measures = [](const std::string& description) {
    const size_t at = description.find("\n\nLength\n");
    return at == std::string::npos ? std::string() : description.substr(at);
  };
  ASSERT_NO_FATAL_FAILURE(openHaulerDetails());
  const std::string dealer = measures(ui().infoBox.text);
  const STruckInfo& t = gRace.trucks[hauler];
  char wheelbase[32];
  std::snprintf(wheelbase, sizeof wheelbase, "\n\nWheelbase\n%5.1f in", double(t.wheelbase) * 12.0);
  EXPECT_NE(dealer.find(wheelbase), std::string::npos) << dealer;

  gGameMode = kModeQuickRace;
  gRace.setMyTruckType(0, 0);
  gRace.setMyTruck(0, hauler);
  // Taking the hauler's own class as the choice makes the list contain it, and as the stock truck
  // it is the row selected at the start.
  gTruckClassChoice = t.quickClass;
  buildFrom(26, 27);
  ASSERT_STREQ(ui().list.getSelectedData(), "hauler.trk");
  frame();
  EXPECT_EQ(measures(ui().infoBox.text), dealer);
}

// The sample trucks give every figure the dealer's sheet and the vehicle
// list show: the engine, its displacement, the top speed, the two ratings
// and the body's measures, its length and width as its models have them
// (what a truck set up from its models takes where its file leaves them 0).
TEST_F(GarageScreens, TheSampleTrucksGiveEveryFigureTheSheetsShow) {
  for (const int truck : {pickup, hauler}) {
    const STruckInfo& t = gRace.trucks[truck];
    SCOPED_TRACE(t.name);
    EXPECT_STRNE(engineLayoutName(t.engineType), "Unknown");
    EXPECT_GT(t.displacement, 0.0f);
    EXPECT_GT(t.topSpeed, 0.0f);
    for (const float rating : {t.acceleration, t.handling}) {
      EXPECT_GT(rating, 0.0f);
      EXPECT_LE(rating, 1.0f);
    }
    gUIBackdrop = kBackdropShowroom;
    // The truck is put into the showroom because its models, and so the body's bounding box, are
    // reached through vehicle 0.
    showTruck(ui(), truck, 0, 1);
    CVehicle& v = gSituation.vehicles[0];
    const C3DModel* body = getTruckModel(&v, 2);
    ASSERT_NE(body, nullptr);
    CVector lo, hi;
    body->getBoundingBox(lo, hi);
    // The body's length runs along z and its width along x. Both are compared in the file's own
    // unit, feet, with a tolerance of 0.01.
    EXPECT_NEAR(t.length, hi.z - lo.z, 0.01f);
    EXPECT_NEAR(t.width, hi.x - lo.x, 0.01f);
    EXPECT_GT(t.height, 0.0f);
  }
}

}  // namespace
