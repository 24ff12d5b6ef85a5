// The career's part screens over a small catalogue made here: the install
// list's categories, marks and switches with the prerequisite and conflict
// questions, and the parts shop's categories, rows, the order of its
// refusals, the purchase and the offer to install.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "frontend/frontend_support.h"
#include "frontend/garage_screens.h"
#include "frontend/parts_screens.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/part_queries.h"
#include "race/showroom.h"
#include "sim/parts_catalogue.h"
#include "ui/font_fixture.h"
#include "ui/str_list.h"

namespace {

// The catalogue: codes, categories (1 Aerodynamics, 2 Appearance, 3 Brakes,
// 7 Engine, 9 Suspension, 10 Tires, 0 Custom), prices and needs.
// Index 0 ends a prerequisite list, so no part needs the first one.
enum {
  // The order must match kFixtureParts row for row, because these values index both that table and
  // gPartsCatalogue.parts. Several tests also expect rows in this order, so moving a part changes
  // what they should see.
  kCustomBar,                                                    // Custom
  kEcu, kChip, kIntake, kExhaust, kTurbo, kSuper,               // Engine
  kLower, kS1, kS2, kS3, kS4, kS5, kGated,                       // Suspension
  kMudTires, kSpoiler,                                           // Tires, Aerodynamics
  kDecals, kStripes, kBrakes, kCalipers, kWideTires,             // Appearance, Brakes, Tires
  kFixturePartCount
};

// One row of the made-up catalogue. SetUp copies the plain fields into an SPartInfo and hands the
// two code lists to the catalogue's own parsers.
struct SFixturePart {
  const char* code;
  const char* name;
  int category, price;
  // A prerequisite expression over part codes, with & and | and brackets set apart by spaces; an
  // empty string means the part needs nothing.
  const char* needs;
  // Codes separated by spaces. A clash is written on one side only: TURBO names SUPER, while
  // SUPER's own list is empty.
  const char* clashes;
  // May be null, as it is for the intake, to check that the list then shows an empty text.
  const char* description;
  // Index into fixtureTeamName; 0 leaves the part open to players of any team, and the decals' 2
  // ties them to Lakeside Racing.
  int team;
};
const SFixturePart kFixtureParts[kFixturePartCount] = {
    {"BAR", "Custom bar", 0, 100, "", "", "", 0},
    {"ECU", "Engine computer", 7, 800, "", "", "Runs the engine.", 0},
    {"CHIP", "Performance chip", 7, 600, "ECU", "", "Needs the computer.", 0},
    {"INTAKE", "Cold air intake", 7, 450, "ECU", "", nullptr, 0},
    {"EXHAUST", "Race exhaust", 7, 700, "ECU & ( TURBO | SUPER )", "", "", 0},
    {"TURBO", "Turbocharger", 7, 2500, "", "SUPER", "", 0},
    {"SUPER", "Supercharger", 7, 3000, "", "", "", 0},
    {"LOWER", "Lowering kit", 9, 900, "", "S1 S2 S3 S4 S5", "", 0},
    {"S1", "Shock one", 9, 100, "", "", "", 0},
    {"S2", "Shock two", 9, 100, "", "", "", 0},
    {"S3", "Shock three", 9, 100, "", "", "", 0},
    {"S4", "Shock four", 9, 100, "", "", "", 0},
    {"S5", "Shock five", 9, 100, "", "", "", 0},
    {"GATED", "Gated kit", 9, 300, "ECU", "S1", "", 0},
    {"MUD", "Mud tires", 10, 400, "", "", "", 0},
    {"SPOILER", "Spoiler", 1, 200, "", "", "", 0},
    {"DECALS", "Team decals", 2, 50, "", "", "", 2},
    {"STRIPES", "Stripes", 2, 40, "DECALS", "", "", 0},
    {"BRAKES", "Race brakes", 3, 500, "", "", "", 0},
    {"CALIPERS", "Calipers", 3, 300, "BRAKES", "", "", 0},
    {"WIDE", "Wide tires", 10, 350, "", "", "", 0},
};

// Stands in for the game's team lookup through SRaceLookups. Index 0 and any index out of range
// give an empty name, so a caller never gets null.
const char* fixtureTeamName(int index) {
  static const char* const kTeams[] = {"", "Dust Devils", "Lakeside Racing"};
  return index >= 0 && index < 3 ? kTeams[index] : "";
}

// Bench for the career part screens: a full catalogue, one truck owned by player 0 with no parts,
// no money and no team. Tests give the truck its parts with entries(), then open a screen by its
// state number and read the rows, the header and the resulting state.
class PartScreens : public FrontEndBench {
 protected:
  // The catalogue, lookups and truck record are filled before openMenus; the player's truck, money
  // and team are set after it.
  void SetUp() override {
    FrontEndBench::SetUp();
    gPartsCatalogue.clear();
    gPartsCatalogue.partCount = kFixturePartCount;
    for (int i = 0; i < kFixturePartCount; ++i) {
      SPartInfo& p = gPartsCatalogue.parts[i];
      std::strcpy(p.code, kFixtureParts[i].code);
      std::strcpy(p.name, kFixtureParts[i].name);
      p.category = kFixtureParts[i].category;
      p.price = kFixtureParts[i].price;
      p.description = kFixtureParts[i].description;
      p.team = uint8_t(kFixtureParts[i].team);
    }
    // The lists are parsed in a second pass because they name parts by code and may point forward:
    // the exhaust needs TURBO and SUPER, which stand after it, so every code has to be in place
    // first.
    for (int i = 0; i < kFixturePartCount; ++i) {
      SPartInfo& p = gPartsCatalogue.parts[i];
      ASSERT_TRUE(parsePartPrerequisites(gPartsCatalogue, p, kFixtureParts[i].needs)) << p.code;
      parseIncompatibleParts(gPartsCatalogue, p, kFixtureParts[i].clashes, p.code);
    }
    // These lookups are global; TearDown puts default ones back so that later tests do not call
    // into this fixture.
    SRaceLookups lookups;
    lookups.teamName = fixtureTeamName;
    setRaceLookups(lookups);
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "runner.trk");
    std::strcpy(gRace.trucks[0].name, "Dune Runner");
    gRace.trucks[0].modelYear = 2002;
    gRace.trucks[0].colourCount = 1;
    gGameMode = kModeCareer;
    gResumeState = kStateMainMenu;
    openMenus();
    // No truck on show: the fixture's truck has no file and its catalogue
    // holds only the parts under test.
    gShowroom->active = 0;
    // Remembered here and restored in TearDown, because the flag is a global that outlives the
    // test.
    savedShowroomReady = gShowroomReady;
    gShowroomReady = 0;
    ASSERT_EQ(gRace.giveTruck(0, 0, 0), 0);
    gRace.setMyTruckType(0, 1);
    gRace.setMyCurrentTruck(0, 0);
    // The menus hold their own copy of the truck's record. A test that renames the truck for the
    // screens has to change this copy, not gRace.trucks.
    ui().ownedTrucks[0] = gRace.trucks[0];
    // Starting from no money and no team, a test that buys something must set both as it needs
    // them.
    gRace.setMyMoney(0, 0);
    gRace.setMyTeam(0, 0);
    gCareerContext = 1;
  }
  // Undoes SetUp's changes to the globals before the base class takes down the rest of the bench.
  void TearDown() override {
    gShowroomReady = savedShowroomReady;
    setRaceLookups(SRaceLookups{});
    gPartsCatalogue.clear();
    FrontEndBench::TearDown();
  }

  int32_t savedShowroomReady = 0;

  // The current truck's part list: part and installed flag per entry.
  static void entries(std::initializer_list<SProfilePart> list) {
    // Replaces the whole list rather than adding to it, so a loop can call this again to start
    // afresh. The order given is kept, and the category list depends on it.
    SProfileTruck& t = gRace.myTruck(0);
    t.partCount = 0;
    for (const SProfilePart& e : list) {
      t.parts[t.partCount][0] = e.part;
      t.parts[t.partCount][1] = e.installed;
      ++t.partCount;
    }
  }
  // The installed flag of a part's first entry; -1 when it has none.
  static int installed(int part) {
    // Keeps two answers apart: 0 means owned but on the shelf, -1 means not owned at all.
    for (int n = 0; n < gRace.getMyPartCount(0); ++n)
      if (gRace.getMyPart(0, n).part == part) return gRace.getMyPart(0, n).installed;
    return -1;
  }
  static const char* name(int part) { return kFixtureParts[part].name; }
  std::string header() const { return gSingleUI->list.headerText; }
  // The install list of a category, opened from its categories.
  void openInstallList(int category) {
    // The category is picked by its title, so the truck must own at least one part of it or there
    // is no row to choose. The ASSERT below leaves only this helper; the calling test runs on
    // after a failure.
    buildFrom(50, 56);
    chooseAndBuild(partCategoryDisplayName(category));
    ASSERT_EQ(gCurrentState, 57);
  }
  // The shop's parts of a category, opened from its categories.
  void openShopList(int category) {
    // Unlike the install list this needs no owned part, but the category must be one the shop
    // offers and the catalogue must hold something of it, or state 83 comes up instead of 79.
    buildFrom(74, 77);
    chooseAndBuild(partCategoryDisplayName(category));
    ASSERT_EQ(gCurrentState, 79);
  }
  // A row's second column: the On/Off marks in the install list. A missing row gives a readable
  // text instead of an index of -1 into the rows.
  std::string marks(const std::string& title) {
    const int row = rowOf(title);
    return row < 0 ? "(no row)" : ui().list.rows[row].name;
  }
};

// ---------------------------------------------------------------- install: categories

TEST_F(PartScreens, CategoriesFollowTheFirstOccurrenceAndNeverPreselectCustomOrAerodynamics) {
  entries({{kTurbo, 1}, {kEcu, 0}, {kChip, 0}});
  buildFrom(50, 56);
  EXPECT_EQ(rowTitles(), std::vector<std::string>{partCategoryDisplayName(7)}) << "one category, one row";

  // The calipers come after the brakes and share category 3, so they add no row: six entries make
  // five categories, in the order 1, 3, 0, 7, 9.
  entries({{kSpoiler, 1}, {kBrakes, 0}, {kCustomBar, 1}, {kTurbo, 1}, {kCalipers, 0}, {kS1, 1}});
  const std::vector<std::string> order = {partCategoryDisplayName(1), partCategoryDisplayName(3),
                                          partCategoryDisplayName(0), partCategoryDisplayName(7),
                                          partCategoryDisplayName(9)};
  // The remembered category is looked up among the rows: 7 is the fourth, so row 3. Custom (0)
  // falls back to row 0 although it stands in row 2, and so do 10 and 11, which the truck has no
  // part of.
  const struct {
    int remembered, selection;
  } cases[] = {{3, 1}, {7, 3}, {9, 4}, {1, 0}, {0, 0}, {11, 0}, {10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remembered);
    ui().selectedPartCategory = c.remembered;
    // Puts the selection on the last row first, so that a build which left it alone would show up
    // in every case but category 9.
    ui().list.setSelection(4);
    buildFrom(50, 56);
    EXPECT_EQ(rowTitles(), order);
    EXPECT_EQ(ui().list.getSelection(), c.selection);
  }
  // Custom chosen on the list and the list opened again: row 0, not Custom's row 2.
  chooseAndBuild(partCategoryDisplayName(0));
  ASSERT_EQ(gCurrentState, 57);
  // Choosing the row did store Custom as the category, so the row 0 expected below comes from the
  // build's rule and not from a category that was never remembered.
  EXPECT_EQ(ui().selectedPartCategory, 0);
  buildFrom(57, 56);
  EXPECT_EQ(ui().list.getSelection(), 0);
}

TEST_F(PartScreens, MessagesWithoutATruckOrWithoutParts) {
  // The truck is owned but entries() was not called, so its part list is empty.
  buildFrom(50, 55);
  EXPECT_EQ(header(), "You do not have any parts to install or remove on your 2002 " +
                          std::string(truckMakeDisplayName(0)) + " Dune Runner " + driveTypeDisplayName(0) + ".");
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 50) << "the return rule";
  // The message is built directly although the bench does own a truck; this checks its text and
  // backdrop, not the decision to show it.
  buildFrom(50, 54);
  EXPECT_EQ(header(), "You need to purchase a vehicle to install or remove parts.");
  EXPECT_EQ(gUIBackdrop, kBackdropShowroomNew);
}

// ---------------------------------------------------------------- install: the list and its switches

TEST_F(PartScreens, RowsCarryTheirMarksAndSwitchingOffKeepsTheSelection) {
  // The exhaust needs ECU & ( TURBO | SUPER ). With the computer and the turbocharger installed
  // that holds, so it is plainly off. The supercharger clashes with the installed turbocharger.
  entries({{kEcu, 1}, {kTurbo, 1}, {kIntake, 0}, {kSuper, 0}, {kExhaust, 0}});
  openInstallList(7);
  // Catalogue order, owned parts only.
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{name(kEcu), name(kIntake), name(kExhaust), name(kTurbo),
                                                   name(kSuper)}));
  EXPECT_EQ(marks(name(kEcu)), "On");
  EXPECT_EQ(marks(name(kIntake)), "Off");
  EXPECT_EQ(marks(name(kExhaust)), "Off");
  // The clash is listed on the turbocharger only, yet the supercharger is marked: a conflict
  // counts from either side.
  EXPECT_EQ(marks(name(kSuper)), "Off (Incompatible)");
  EXPECT_STREQ(ui().list.rows[0].data, name(kEcu));
  EXPECT_STREQ(ui().list.rows[1].description, "") << "a part without a description";
  EXPECT_TRUE(ui().list.rows[0].isEnabled());
  EXPECT_FALSE(ui().list.rows[1].isEnabled()) << "on the shelf: grey";
  EXPECT_EQ(ui().list.getSelection(), 0);

  // The turbocharger off: nothing needs it now (the exhaust is not installed).
  const int turboRow = rowOf(name(kTurbo));
  ui().list.setSelection(turboRow);
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 57) << "switched in place";
  EXPECT_EQ(installed(kTurbo), 0);
  // The selection has to stay on this row, because the second Enter below relies on it to switch
  // the same part back on.
  EXPECT_EQ(ui().list.getSelection(), turboRow);
  EXPECT_EQ(marks(name(kTurbo)), "Off");
  EXPECT_FALSE(ui().list.rows[turboRow].isEnabled());
  EXPECT_EQ(marks(name(kSuper)), "Off") << "no longer incompatible";
  // ECU holds but neither TURBO nor SUPER is installed any more, so the bracket fails.
  EXPECT_EQ(marks(name(kExhaust)), "Off (Prerequisite)") << "its turbocharger gone";

  // And on again: the marks follow.
  enterAndBuild();
  // No conflict question here: the supercharger clashes but is on the shelf, and only installed
  // parts count.
  EXPECT_EQ(installed(kTurbo), 1);
  EXPECT_EQ(marks(name(kTurbo)), "On");
  EXPECT_EQ(marks(name(kSuper)), "Off (Incompatible)");
  EXPECT_EQ(marks(name(kExhaust)), "Off");
}

// A switch rebuilds the list in place: the selected part's description goes
// on rising where it was, it does not start again from the bottom.
TEST_F(PartScreens, SwitchingAPartKeepsItsDescriptionRising) {
  // The intake needs the computer but is not installed, so switching the computer off asks nothing
  // and stays in state 57.
  entries({{kEcu, 1}, {kIntake, 0}});
  openInstallList(7);
  settle();
  ASSERT_EQ(ui().list.getSelection(), 0);
  // A reference, so the checks after the switch read the live box and not a copy taken before it.
  const CScrollingTextBox& box = ui().list.descriptionBox;
  ASSERT_STREQ(box.text, "Runs the engine.");
  // The 500 frames are a ceiling: if the text never rises, the loop ends and the ASSERT below
  // reports it instead of hanging.
  for (int i = 0; i < 500 && box.scroll < 20.0f; ++i) frame();
  const float risen = box.scroll;
  ASSERT_GE(risen, 20.0f);
  pressAndSettle(28);  // Enter: the computer off
  EXPECT_EQ(gCurrentState, 57);
  EXPECT_EQ(installed(kEcu), 0);
  EXPECT_EQ(ui().list.getSelection(), 0);
  EXPECT_STREQ(box.text, "Runs the engine.");
  EXPECT_GE(box.scroll, risen) << "the text was not started again";
}

TEST_F(PartScreens, RemovingAPartThreeOthersNeedAsksWithTheirNames) {
  // The turbocharger is installed to satisfy the exhaust's bracket and needs nothing itself, so it
  // must survive either answer. The chip, the intake and the exhaust all depend on the computer.
  const std::initializer_list<SProfilePart> start = {{kEcu, 1}, {kChip, 1}, {kIntake, 1}, {kExhaust, 1}, {kTurbo, 1}};
  // Both answers start from the same list, reset by entries(), since the Yes round leaves parts
  // switched off.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    entries(start);
    openInstallList(7);
    chooseAndBuild(name(kEcu));
    ASSERT_EQ(gCurrentState, 60);
    EXPECT_EQ(header(), std::string("You have parts installed that require the ") + name(kEcu) +
                            ". The following parts will be removed when you remove this part:\n\n" + name(kChip) +
                            "\n" + name(kIntake) + "\n" + name(kExhaust) + "\n\nWould you still like to remove this part?");
    EXPECT_FALSE(ui().infoBox.visible) << "three names fit in the header";
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Yes", "No"}));
    chooseAndBuild(yes ? "Yes" : "No");
    EXPECT_EQ(gCurrentState, 57);
    // Yes takes off the computer together with the three that need it; No must leave all four as
    // they were.
    for (int part : {kEcu, kChip, kIntake, kExhaust}) EXPECT_EQ(installed(part), yes ? 0 : 1) << name(part);
    EXPECT_EQ(installed(kTurbo), 1);
    if (yes) {
      EXPECT_EQ(marks(name(kChip)), "Off (Prerequisite)");
    }
  }
}

TEST_F(PartScreens, AMissingPrerequisiteComesBeforeAConflict) {
  // The gated kit fails on both counts: it needs the computer, which the truck lacks, and it
  // clashes with the installed first shock.
  entries({{kS1, 1}, {kGated, 0}});
  openInstallList(9);
  // Makes sure the conflict is real, so that landing in state 58 below shows the order of the
  // checks and not a missing clash.
  ASSERT_TRUE(isIncompatibleWithInstalled(gRace, kGated));
  EXPECT_EQ(marks(name(kGated)), "Off (Prerequisite) (Incompatible)");
  chooseAndBuild(name(kGated));
  ASSERT_EQ(gCurrentState, 58);
  EXPECT_EQ(header(), std::string("You do not have the required parts installed for the ") + name(kGated) +
                          ". Please review the description for this part.");
  EXPECT_EQ(installed(kGated), 0);
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 57);
}

TEST_F(PartScreens, FiveConflictsScrollInTheBoxAndYesReplacesThem) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    // The lowering kit's own list names all five shocks, so installing it conflicts with every
    // other part on the truck.
    entries({{kS1, 1}, {kS2, 1}, {kS3, 1}, {kS4, 1}, {kS5, 1}, {kLower, 0}});
    openInstallList(9);
    chooseAndBuild(name(kLower));
    ASSERT_EQ(gCurrentState, 59);
    // With five names the header carries none of them. Its seven line breaks leave six empty lines
    // in the middle, and the names go to the box checked below.
    EXPECT_EQ(header(), std::string("You have parts installed that are incompatible with the ") + name(kLower) +
                            ". The following parts will be removed when you install this part:\n\n\n\n\n\n"
                            "\nWould you still like to install this part?");
    const CScrollingTextBox& box = ui().infoBox;
    EXPECT_TRUE(box.visible);
    EXPECT_STREQ(box.text, "Shock one\nShock two\nShock three\nShock four\nShock five");
    EXPECT_EQ(box.alignment, 1);
    EXPECT_EQ(box.x, 64);
    EXPECT_EQ(box.y, 180);
    EXPECT_EQ(box.width, 512);
    EXPECT_EQ(box.height, 5 * ui().getFontHeight());
    chooseAndBuild(yes ? "Yes" : "No");
    EXPECT_EQ(gCurrentState, 57);
    EXPECT_FALSE(ui().infoBox.visible) << "hidden with the screen change";
    EXPECT_EQ(installed(kLower), yes ? 1 : 0);
    // Yes swaps the kit for the five shocks in one step; No keeps the shocks and leaves the kit on
    // the shelf.
    for (int part : {kS1, kS2, kS3, kS4, kS5}) EXPECT_EQ(installed(part), yes ? 0 : 1) << name(part);
  }
}

TEST_F(PartScreens, TheLimitMessageAndItsWayBack) {
  entries({{kS1, 1}});
  openInstallList(9);
  // The message is opened directly, as the truck with its single part is nowhere near the limit.
  buildFrom(57, 61);
  EXPECT_EQ(header(), "You already have the maxiumum number of parts installed.");
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 57);
  buildFrom(57, 61);
  // Set to the message's own state first, so the 57 expected below can only have been put there by
  // back().
  ui().requestedState = 61;
  ui().back();
  EXPECT_EQ(ui().requestedState, 57);
}

TEST_F(PartScreens, AChoiceOnAnEmptyListDoesNothing) {
  // Install: a category title that matches no category leaves the list empty;
  // the slot of an earlier choice is not switched.
  entries({{kEcu, 1}, {kTurbo, 1}});
  openInstallList(7);
  // Leaves an earlier choice behind: slot 0 is the installed computer, which Enter would switch
  // off if it trusted these two fields on a list with no rows.
  ui().chosenPart = kEcu;
  ui().chosenPartSlot = 0;
  // The install list finds its category by this title. When nothing matches, no rows are made and
  // the selected category stays as it was.
  std::strcpy(ui().categoryTitle, "Nothing like it");
  buildFrom(56, 57);
  EXPECT_EQ(ui().list.getRowCount(), 0);
  EXPECT_EQ(ui().selectedPartCategory, 7) << "kept";
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 57);
  EXPECT_EQ(installed(kEcu), 1);

  // Shop: a category none of whose parts fit the truck.
  gRace.setMyMoney(0, 100000);
  // These are the catalogue's only two tires. With truck 0 barred from both, category 10 exists
  // but has nothing to show.
  for (int part : {kMudTires, kWideTires}) {
    gPartsCatalogue.parts[part].incompatibleTruckCount = 1;
    gPartsCatalogue.parts[part].incompatibleTrucks[0] = 0;
  }
  // This question ignores whether a part fits the truck, which is why the shop opens an empty list
  // instead of saying that no parts are available.
  EXPECT_TRUE(hasPartsOfCategory(10));
  EXPECT_EQ(findUsablePartOfCategory(10, 0), -1);
  // The two lookups answer "none" differently. Here it is 0, which is also the index of the custom
  // bar, so a purchase that took this answer at face value would buy that part.
  EXPECT_EQ(usablePartOfCategory(10, 0), 0) << "as the drawing asks it";
  openShopList(10);
  EXPECT_EQ(ui().list.getRowCount(), 0);
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 79) << "no part the list never showed is bought";
  EXPECT_EQ(installed(kEcu), 1);
  // The two entries from the start of the test: nothing was added, neither the custom bar nor a
  // tire.
  EXPECT_EQ(gRace.getMyPartCount(0), 2);
  EXPECT_EQ(gRace.getMyMoney(0), 100000);
}

TEST_F(PartScreens, NamesOfUnknownCodesAreLeftOut) {
  CStrList codes;
  codes.add("S1");
  codes.add("NOPE");
  // Lower case on purpose: codes are matched without regard to case, so this still finds the
  // second shock.
  codes.add("s2");
  char text[64];
  // The result counts the names found, so NOPE is not in it. The flag decides whether the last
  // name also ends in a line break.
  EXPECT_EQ(partNamesOfCodes(codes, false, text, sizeof text), 2);
  EXPECT_STREQ(text, "Shock one\nShock two");
  EXPECT_EQ(partNamesOfCodes(codes, true, text, sizeof text), 2);
  EXPECT_STREQ(text, "Shock one\nShock two\n");
  char small[8];
  // Eight bytes hold seven characters and the closing zero, hence "Shock o" with no overrun.
  partNamesOfCodes(codes, false, small, sizeof small);
  EXPECT_STREQ(small, "Shock o") << "cut at the buffer";
}

// ---------------------------------------------------------------- shop: categories

TEST_F(PartScreens, TheShopOffersNineCategoriesAndRefusesMonsterTires) {
  // The rows start at category 2, so category 9 is row 9 - 2 = 7.
  ui().selectedPartCategory = 9;
  buildFrom(74, 77);
  std::vector<std::string> nine;
  for (int c = 2; c <= 10; ++c) nine.push_back(partCategoryDisplayName(c));
  EXPECT_EQ(rowTitles(), nine);
  EXPECT_EQ(ui().list.getSelection(), 7) << "Suspension";
  EXPECT_EQ(ui().chosenPart, 0);
  // Aerodynamics is not on the shop's list, so the selection falls back to the first row.
  ui().selectedPartCategory = 1;
  buildFrom(74, 77);
  EXPECT_EQ(ui().list.getSelection(), 0);

  // The word is looked for anywhere in the name and in any case. "Monstrous" shares only its
  // beginning and may buy tires.
  for (const char* truckName : {"Monster Crusher", "BIGMONSTER", "little monster", "Monstrous"}) {
    SCOPED_TRACE(truckName);
    // Changes the menus' copy of the truck, the one the shop screen reads the name from.
    std::strcpy(ui().ownedTrucks[0].name, truckName);
    buildFrom(74, 77);
    chooseAndBuild(partCategoryDisplayName(10));
    const bool monster = std::strcmp(truckName, "Monstrous") != 0;
    if (monster) {
      EXPECT_EQ(gCurrentState, 83);
      EXPECT_EQ(header(), "There are no additional tires available for monster trucks.");
      enterAndBuild();
      EXPECT_EQ(gCurrentState, 77);
    } else {
      EXPECT_EQ(gCurrentState, 79);
    }
  }
  // A category the catalogue has nothing of.
  buildFrom(74, 77);
  // The catalogue has no part of category 8, which leads to the same state 83 as the monster
  // trucks but with a message naming the category.
  chooseAndBuild(partCategoryDisplayName(8));
  EXPECT_EQ(gCurrentState, 83);
  EXPECT_EQ(header(), std::string("There are no ") + partCategoryDisplayName(8) + " parts available.");
  EXPECT_FALSE(hasPartsOfCategory(8));
  EXPECT_FALSE(hasPartsOfCategory(5));
  // Custom parts do exist in the catalogue even though the shop has no row for them.
  EXPECT_TRUE(hasPartsOfCategory(0));
}

// ---------------------------------------------------------------- shop: rows and refusals

TEST_F(PartScreens, ShopRowsShowOwnOrThePriceAndGreyWhatCannotBeBought) {
  // The brakes are on the shelf. That is enough both to show them as "Own" and to meet the
  // calipers' prerequisite.
  entries({{kBrakes, 0}});
  // Less than the calipers' 300, to show that a row stays enabled when the player cannot pay; the
  // refusal only comes on Enter.
  gRace.setMyMoney(0, 100);
  openShopList(3);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{name(kBrakes), name(kCalipers)}));
  EXPECT_STREQ(ui().list.rows[0].name, "Own");
  EXPECT_FALSE(ui().list.rows[0].isEnabled());
  EXPECT_STREQ(ui().list.rows[1].name, "$300");
  EXPECT_TRUE(ui().list.rows[1].isEnabled()) << "its brakes owned, though not installed; money is not asked";
  EXPECT_STREQ(ui().list.rows[1].data, "");
  EXPECT_EQ(usablePartOfCategory(3, 1), kCalipers);

  buildFrom(77, 79);
  // The list is built from the remembered category, so changing it and building state 79 again is
  // enough to move to Appearance.
  ui().selectedPartCategory = 2;
  buildFrom(77, 79);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{name(kDecals), name(kStripes)}));
  EXPECT_FALSE(ui().list.rows[0].isEnabled()) << "another team's";
  EXPECT_FALSE(ui().list.rows[1].isEnabled()) << "its prerequisite not owned";
  // The decals belong to team 2. Joining it lifts the bar the next time the list is built.
  gRace.setMyTeam(0, 2);
  buildFrom(77, 79);
  EXPECT_TRUE(ui().list.rows[0].isEnabled()) << "the player's team's";
}

TEST_F(PartScreens, TheAllowedPartOfTheChosenCategorySkipsPartsTheTruckCannotUse) {
  // Mud tires do not fit the truck: the tires the truck may use are the wide ones only.
  gPartsCatalogue.parts[kMudTires].incompatibleTruckCount = 1;
  gPartsCatalogue.parts[kMudTires].incompatibleTrucks[0] = 0;
  // n counts the usable parts of the category in catalogue order: Engine runs ECU, CHIP, INTAKE,
  // EXHAUST, TURBO, SUPER, so 2 is the intake and 5 the supercharger. Past the end the answer is
  // 0. The calipers count although the brakes are not owned; needs play no part here.
  const struct {
    int category, n, part;
  } cases[] = {
      {10, 0, kWideTires}, {10, 1, 0}, {7, 0, kEcu}, {7, 2, kIntake}, {7, 5, kSuper}, {7, 6, 0}, {3, 1, kCalipers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "category " << c.category << " n " << c.n);
    ui().selectedPartCategory = c.category;
    EXPECT_EQ(findAllowedPartOfCategory(ui(), c.n), c.part);
  }
}

TEST_F(PartScreens, TheChecksOfEnterComeInTheirOrder) {
  std::vector<SProfilePart> full;
  // Where a case breaks more than one rule, the expected state shows which check comes first: the
  // limit, ownership, money, team, prerequisites and then conflicts. The decals with 49 in hand
  // fail both money and team, and money is reported; with 50 the price is met and the team check
  // speaks.
  const struct {
    const char* what;
    int part, money, team, installedCount;
    std::initializer_list<SProfilePart> list;
    int state;
    const char* message;
  } cases[] = {
      {"126 installed, part owned", kBrakes, 100000, 0, 126, {}, 92, "You already own the maximum number of parts."},
      {"126 installed, part not owned", kCalipers, 100000, 0, 126, {}, 92,
       "You already own the maximum number of parts."},
      {"owned, whatever the money", kBrakes, 0, 0, 0, {{kBrakes, 0}}, 94, "You already own the Race brakes."},
      {"money short before the team", kDecals, 49, 0, 0, {}, 85,
       "You do not have enough money to purchase the Team decals."},
      {"another team's part", kDecals, 50, 1, 0, {}, 81,
       "You must be a member of Lakeside Racing to purchase the following part: \n\nTeam decals."},
      {"prerequisites not owned", kStripes, 1000, 0, 0, {}, 80,
       "You do not have all the parts required to purchase the Stripes. Please review the description for this part."},
      {"incompatible with an installed part", kSuper, 3000, 0, 0, {{kTurbo, 1}}, 82, nullptr},
      {"everything in order", kCalipers, 300, 0, 0, {{kBrakes, 1}}, 93,
       "Are you sure you want to buy the Calipers for $300?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    entries(c.list);
    if (c.installedCount) {
      // Fills the list to the limit by repeating two parts: even slots hold the first shock, odd
      // ones the brakes. So the brakes are owned and the calipers are not, and both must still
      // meet the limit message.
      SProfileTruck& t = gRace.myTruck(0);
      t.partCount = c.installedCount;
      for (int n = 0; n < c.installedCount; ++n) {
        t.parts[n][0] = n % 2 ? kBrakes : kS1;
        t.parts[n][1] = 1;
      }
    }
    gRace.setMyMoney(0, c.money);
    gRace.setMyTeam(0, c.team);
    // Sets the category directly, so the list opens without passing through the category screen.
    ui().selectedPartCategory = gPartsCatalogue.parts[c.part].category;
    buildFrom(77, 79);
    const int row = rowOf(name(c.part));
    ASSERT_GE(row, 0);
    ui().list.setSelection(row);
    enterAndBuild();
    EXPECT_EQ(gCurrentState, c.state);
    // The chosen part is recorded even when the purchase is refused.
    EXPECT_EQ(ui().chosenPart, c.part);
    // The conflict question has no text here; its full wording is checked in the test on buying
    // despite conflicts.
    if (c.message) {
      EXPECT_EQ(header(), c.message);
    }
    // Back on the list, the same part selected.
    if (c.state != 93 && c.state != 82) {
      enterAndBuild();
      EXPECT_EQ(gCurrentState, 79);
    } else {
      chooseAndBuild("No");
      EXPECT_EQ(gCurrentState, 79);
    }
    EXPECT_EQ(ui().list.getSelection(), row);
  }
}

TEST_F(PartScreens, APriceEqualToTheMoneyBuysAndTheInstallQuestionFollows) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "install now" : "keep on the shelf");
    entries({{kBrakes, 1}});
    // Exactly the calipers' price: the purchase must go through and leave nothing.
    gRace.setMyMoney(0, 300);
    openShopList(3);
    chooseAndBuild(name(kCalipers));
    ASSERT_EQ(gCurrentState, 93);
    chooseAndBuild("Yes");
    ASSERT_EQ(gCurrentState, 95);
    EXPECT_EQ(header(), "You purchased the Calipers!");
    EXPECT_EQ(gRace.getMyMoney(0), 0);
    // A purchase adds the part with its flag at 0; only the question that follows can install it.
    EXPECT_EQ(installed(kCalipers), 0) << "bought onto the shelf";
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 96);
    EXPECT_EQ(header(), "Would you like to install the Calipers now?");
    chooseAndBuild(yes ? "Yes" : "No");
    EXPECT_EQ(gCurrentState, 79);
    EXPECT_EQ(installed(kCalipers), yes ? 1 : 0);
    EXPECT_STREQ(ui().list.rows[ui().list.getSelection()].title, name(kCalipers));
    // The row says "Own" after either answer, since ownership and not installation decides it.
    EXPECT_STREQ(ui().list.rows[ui().list.getSelection()].name, "Own");
  }
}

TEST_F(PartScreens, PrerequisitesOwnedButNotInstalledLeaveTheNewPartOnTheShelf) {
  // Owned but not installed: enough to buy the calipers, not enough to install them, so state 97
  // comes in place of the install question 96.
  entries({{kBrakes, 0}});
  gRace.setMyMoney(0, 1000);
  openShopList(3);
  chooseAndBuild(name(kCalipers));
  ASSERT_EQ(gCurrentState, 93);
  chooseAndBuild("Yes");
  ASSERT_EQ(gCurrentState, 95);
  EXPECT_EQ(gRace.getMyMoney(0), 700);
  enterAndBuild();
  ASSERT_EQ(gCurrentState, 97);
  EXPECT_EQ(header(), "You do not have all the parts required to install the Calipers. Please review the "
                      "description for this part.");
  EXPECT_EQ(installed(kCalipers), 0);
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 79);
}

TEST_F(PartScreens, BuyingDespiteConflictsRemovesThemOnlyWhenInstalled) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "installed" : "on the shelf");
    // The exhaust needs ECU & ( TURBO | SUPER ), so it holds with either one and must stay on when
    // the supercharger replaces the turbocharger.
    entries({{kTurbo, 1}, {kEcu, 1}, {kExhaust, 1}});
    gRace.setMyMoney(0, 5000);
    openShopList(7);
    chooseAndBuild(name(kSuper));
    // The conflict question takes the place of the usual confirmation 93, and its Yes already
    // buys.
    ASSERT_EQ(gCurrentState, 82);
    // The turbocharger clashes; the exhaust still has the supercharger.
    EXPECT_EQ(header(), std::string("You have parts installed that are incompatible with this ") + name(kSuper) +
                            ". The following parts will be removed when you install this part:\n\n" + name(kTurbo) +
                            "\n\nWould you still like to buy this part?");
    chooseAndBuild("Yes");
    ASSERT_EQ(gCurrentState, 95) << "straight to the purchase";
    // 5000 less the supercharger's 3000.
    EXPECT_EQ(gRace.getMyMoney(0), 2000);
    EXPECT_EQ(installed(kTurbo), 1) << "nothing removed by the purchase";
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 96);
    chooseAndBuild(yes ? "Yes" : "No");
    EXPECT_EQ(gCurrentState, 79);
    EXPECT_EQ(installed(kSuper), yes ? 1 : 0);
    EXPECT_EQ(installed(kTurbo), yes ? 0 : 1);
    EXPECT_EQ(installed(kExhaust), 1);
  }
  // "No" on the question buys nothing.
  entries({{kTurbo, 1}});
  gRace.setMyMoney(0, 5000);
  openShopList(7);
  chooseAndBuild(name(kSuper));
  chooseAndBuild("No");
  EXPECT_EQ(gCurrentState, 79);
  // -1, not 0: the part never entered the truck's list.
  EXPECT_EQ(installed(kSuper), -1);
  EXPECT_EQ(gRace.getMyMoney(0), 5000);
}

// Installing a bought part marks it installed first and only then takes off
// the installed parts that conflict with it, so a part whose own list rules
// it out, or that needs a part it clashes with, comes off again too.
TEST_F(PartScreens, InstallingABoughtPartTakesOffTheConflictsFoundOnceItIsOn) {
  // The supercharger that lists itself has no conflict while it is not installed, so the plain
  // confirmation comes up. The calipers both need and exclude the installed brakes, so the
  // conflict question comes first.
  const struct {
    const char* name;
    int category, part;
    const char* clashes;
    int otherPart;  // installed before the purchase; -1 none
    int conflictQuestion;
  } cases[] = {
      {"a part that lists itself", 7, kSuper, "SUPER", -1, 0},
      {"a part that clashes with the part it needs", 3, kCalipers, "BRAKES", kBrakes, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SPartInfo& info = gPartsCatalogue.parts[c.part];
    // Gives the part a new clash list for this round. The line at the end of the loop parses the
    // fixture's own list again, so the next round starts from the usual catalogue.
    parseIncompatibleParts(gPartsCatalogue, info, c.clashes, info.code);
    if (c.otherPart >= 0)
      entries({{c.otherPart, 1}});
    else
      entries({});
    gRace.setMyMoney(0, 5000);
    openShopList(c.category);
    chooseAndBuild(name(c.part));
    if (c.conflictQuestion) {
      ASSERT_EQ(gCurrentState, 82);
      chooseAndBuild("Yes");
    } else {
      ASSERT_EQ(gCurrentState, 93);
      chooseAndBuild("Yes");
    }
    ASSERT_EQ(gCurrentState, 95);
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 96);
    chooseAndBuild("Yes");
    EXPECT_EQ(gCurrentState, 79);
    // 0 and not -1: the part is taken off but stays owned.
    EXPECT_EQ(installed(c.part), 0) << "put on, then taken off as a conflict";
    if (c.otherPart >= 0) {
      EXPECT_EQ(installed(c.otherPart), 0);
    }
    parseIncompatibleParts(gPartsCatalogue, info, kFixtureParts[c.part].clashes, info.code);
  }
}

TEST_F(PartScreens, TheWholeCatalogueByCategory) {
  // The list is filled directly, without a screen build, so rows left from the menus have to go
  // first.
  ui().list.clear();
  EXPECT_TRUE(listPartsByCategory(ui()));
  const std::vector<std::string> titles = rowTitles();
  // Guards the fixed indexes used below.
  ASSERT_GE(titles.size(), 3u);
  EXPECT_EQ(titles[0], "Aerodynamics");
  // Two leading spaces mark a part's row under its heading; the filter below tells headings from
  // parts by them.
  EXPECT_EQ(titles[1], "  Spoiler");
  EXPECT_STREQ(ui().list.rows[1].name, "$200");
  EXPECT_EQ(titles[2], "Appearance");
  // Custom parts are skipped; the order of the headings is fixed.
  for (const std::string& t : titles) EXPECT_NE(t, "  Custom bar");
  std::vector<std::string> headings;
  for (const std::string& t : titles)
    if (t.rfind("  ", 0) != 0) headings.push_back(t);
  // Only categories that have parts get a heading: six here, without Custom.
  EXPECT_EQ(headings, (std::vector<std::string>{"Aerodynamics", "Appearance", "Brakes", "Engine", "Suspension", "Tires"}));
  ui().list.clear();
  // With the count at 0 there is nothing to list, and the function says so by returning false.
  gPartsCatalogue.partCount = 0;
  EXPECT_FALSE(listPartsByCategory(ui()));
}

TEST_F(PartScreens, TitlesOfTheShopScreens) {
  entries({{kBrakes, 1}});
  // Most of the shop's states take the category's name as their title, so category 3 gives
  // "Brakes".
  ui().selectedPartCategory = 3;
  const struct {
    int state;
    const char* title;
  } cases[] = {{77, "Parts Purchase"}, {79, "Brakes"}, {80, "Brakes"}, {85, "Brakes"}, {93, "Brakes"},
               {94, "Brakes"},         {97, "Brakes"}, {83, "No Parts Available"}, {92, "Warning"},
               {96, "Confirmation"},   {57, "Install/Remove Parts"}, {58, "Install Part"}, {60, "Remove Part"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // Cleared each round, so a title left by the previous state cannot pass for this one.
    ui().screenHeading[0] = 0;
    gCurrentState = c.state;
    // Runs the state's drawing alone, without building its screen. A state with no drawing would
    // leave the heading empty and fail the comparison.
    if (const StateStep draw = stateEntry(c.state).draw) draw(ui());
    EXPECT_STREQ(ui().screenHeading, c.title);
  }
}

// The shop's status line pulses its warnings from (200, 155, 66); the pulse
// moves only in the frames that draw a pulsing text, so a while spent on a
// part with a plain white line leaves it where it stood.
TEST_F(PartScreens, TheStatusPulseRestsWhileTheLineIsWhite) {
  openShopList(3);
  ASSERT_EQ(rowTitles(), (std::vector<std::string>{name(kBrakes), name(kCalipers)}));
  // The font takes ownership of the recorder, so there is no delete here.
  auto* queue = new RecordingQueue;
  ui().mainFont->setDelegate(queue);
  ui().mainFont->useDelegate = 1;
  // Draws the screen once with a given row selected. The frame time must be set before the
  // drawing, as the pulse advances by it; flushText then sends the collected texts to the
  // recorder. Clearing the record makes pointers found in the previous drawing stale.
  const auto drawRow = [&](int row, int32_t frameTime) {
    ui().list.setSelection(row);
    gFrameTime = frameTime;
    queue->drawn.clear();
    drawGarageScreen(ui());
    ui().flushText();
  };
  // Scales the warning colour by the pulse level and drops the fraction channel by channel: at 0.5
  // it is (100, 77, 33).
  const auto rgb = [](float v) {
    return uint32_t(int(200.0f * v)) << 16 | uint32_t(int(155.0f * v)) << 8 | uint32_t(int(66.0f * v));
  };
  // Two seconds on the calipers (their brakes not owned) bring the level to
  // a turn: 1 and falling, or 0.5 and rising.
  drawRow(1, 2 * 65536);
  const RecordingQueue::Drawn* warning = queue->coloured("Prerequisite");
  ASSERT_NE(warning, nullptr);
  // Copied out before the next drawing clears the record; the mask leaves out the top byte.
  const uint32_t turn = warning->colour & 0xFFFFFF;
  ASSERT_TRUE(turn == rgb(1.0f) || turn == rgb(0.5f)) << std::hex << turn;
  // A quarter second on the brakes: a white line, no pulse drawn.
  drawRow(0, 16384);
  const RecordingQueue::Drawn* plain = queue->colouredStartingWith("Available for Purchase");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->colour & 0xFFFFFF, 0xFFFFFFu);
  // Back on the calipers for 1/32 s: the level has moved by that alone.
  drawRow(1, 2048);
  warning = queue->coloured("Prerequisite");
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->colour & 0xFFFFFF, turn == rgb(1.0f) ? rgb(0.96875f) : rgb(0.53125f));
  // The font stops using the recorder before letting go of it; the queue pointer must not be used
  // after this.
  ui().mainFont->useDelegate = 0;
  ui().mainFont->setDelegate(nullptr);
  // A global, put back so that the next test does not start with this frame time.
  gFrameTime = 0;
}

}  // namespace
