/*
 * Checks the rules of a player's career: what trucks and parts cost, what they bring when sold,
 * and which parts unlock which tuning. The fixture fills the global parts catalogue and gRace with
 * a few known models and prices, so every expected sum can be worked out by hand. Tests act on
 * player 0 through gRace's methods and then read the result back through its getters or straight
 * from the profile. Many calls work on the current truck, which depends on the truck type (0
 * stock, 1 career) and on an index within that type, so the type is set before the index. Buying
 * reports a refusal as a small number, while an invalid index ends the process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "race/one_profile.h"
#include "race/race.h"

namespace {

// These are indexes into the parts catalogue, so their order must match the table in the fixture's
// constructor: kWinch is 1, the entry priced at 1000.
enum { kSkid, kWinch, kRaceSprings, kRaceTransferCase, kBushguard };

// A race object with two truck models, five parts and one player with
// $100,000. The cheap model comes with a skid plate; the racer with a winch.
class CareerEconomy : public ::testing::Test {
 protected:
  CareerEconomy() {
    gPartsCatalogue.clear();
    const struct {
      const char* code;
      int category, price;
    } parts[] = {{"SKID", 2, 400}, {"WINCH", 3, 1000}, {"racesprings", 5, 2000},
                 {"RaceTransferCase", 6, 3000}, {"BUSHGUARD", 2, 600}};
    gPartsCatalogue.partCount = 5;
    for (int i = 0; i < 5; ++i) {
      std::strcpy(gPartsCatalogue.parts[i].code, parts[i].code);
      gPartsCatalogue.parts[i].category = parts[i].category;
      gPartsCatalogue.parts[i].price = parts[i].price;
    }
    gRace.truckCount = 2;
    STruckInfo& cheap = gRace.trucks[0];
    // The trucks are global and outlive a test, so each model is reset before its fields are set.
    cheap = STruckInfo{};
    std::strcpy(cheap.fileName, "frsc43.trk");
    cheap.price = 10000;
    cheap.colourCount = 1;
    // The two models have different splits, 0.6 and 0.7, so the tuning test can tell a model's own
    // value from the general 0.5.
    cheap.rearTorquePct = 0.6f;
    cheap.stockPartCount = 1;
    cheap.stockParts[0] = kSkid;
    STruckInfo& racer = gRace.trucks[1];
    racer = STruckInfo{};
    std::strcpy(racer.fileName, "racer.trk");
    racer.price = 30000;
    racer.colourCount = 2;
    racer.colours[0].rgb[0] = 255.0f;
    std::strcpy(racer.colours[0].name, "Red");
    racer.colours[1].rgb[2] = 255.0f;
    std::strcpy(racer.colours[1].name, "Blue");
    racer.rearTorquePct = 0.7f;
    racer.teamRequirement = 3;
    racer.stockPartCount = 1;
    racer.stockParts[0] = kWinch;
    // The profile is made after the models because its stock truck refers to the first of them,
    // and the money is set last because it belongs to the profile.
    startOneDefaultProfile();
    gRace.setMyMoney(0, 100000);
  }
  ~CareerEconomy() override { clearProfilesAndTrucks(); }
  // Buys a racer and drives it.
  void driveNewRacer() {
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(gRace.buyTruck(0, 1, 1), 0);
    gRace.setMyTruckType(0, 1);
    // A new truck goes to the end of the career list, so the last index is the one just bought.
    gRace.setMyCurrentTruck(0, gRace.getMyTruckCount(0, 1) - 1);
  }
  // A reference into the live data, which lets tests set fields such as the odometer directly.
  SProfile& profile() { return gRace.currentProfile(0); }
};

TEST_F(CareerEconomy, BuyingATruckPaysAndInstallsItsStockParts) {
  EXPECT_EQ(gRace.buyTruck(0, 1, 1), 0);
  // 100000 - 30000: the winch, worth 1000, is included in the truck's price.
  EXPECT_EQ(gRace.getMyMoney(0), 70000);
  ASSERT_EQ(profile().careerCount, 1);
  const SProfileTruck& t = profile().careerTrucks[0];
  EXPECT_STREQ(t.fileName, "racer.trk");
  EXPECT_EQ(t.truckIndex, 1);
  EXPECT_STREQ(t.colour.name, "Blue");
  ASSERT_EQ(t.partCount, 1);
  EXPECT_EQ(t.parts[0][0], kWinch);
  EXPECT_EQ(t.parts[0][1], 1) << "stock parts come installed";
  EXPECT_EQ(profile().truckType, 0) << "buying leaves the truck type alone";
  EXPECT_STREQ(profile().stockTruck.fileName, "frsc43.trk") << "the stock truck is untouched";

  // A second truck does not change which career truck is current.
  EXPECT_EQ(gRace.buyTruck(0, 0, -1), 0);
  EXPECT_EQ(profile().careerCount, 2);
  EXPECT_EQ(profile().currentCareer, 0);
  // The second argument picks a career truck and -1 means the current one. Entry 1 is the cheap
  // model just bought, while the current entry is still the racer, even though the profile is on
  // its stock truck.
  EXPECT_EQ(gRace.getMyTruck(0, 1, 1), 0);
  EXPECT_EQ(gRace.getMyTruck(0, -1, 1), 1);

  // One dollar short of the racer's price.
  gRace.setMyMoney(0, 29999);
  EXPECT_EQ(gRace.buyTruck(0, 1, 0), 1) << "not enough money";
  gRace.setMyMoney(0, 1000000);
  // Two trucks are held already, so starting at 2 fills the garage exactly.
  for (int i = 2; i < kMaxCareerTrucks; ++i) EXPECT_EQ(gRace.giveTruck(0, 0, 0), 0);
  EXPECT_EQ(gRace.buyTruck(0, 1, 0), 2) << "eight career trucks";
  // A full garage is 1 from giveTruck but 2 from buyTruck, where 1 already means too little money.
  EXPECT_EQ(gRace.giveTruck(0, 1, 0), 1);
  EXPECT_EQ(gRace.getMyMoney(0), 1000000) << "giving never pays";
}

TEST_F(CareerEconomy, PartsAreBoughtOnceAndSoldAtHalfPrice) {
  driveNewRacer();
  EXPECT_EQ(gRace.buyPart(0, kWinch), 3) << "a stock part is listed already";
  EXPECT_EQ(gRace.buyPart(0, kRaceSprings), 0);
  // 100000 - 30000 for the truck - 2000 for the springs.
  EXPECT_EQ(gRace.getMyMoney(0), 68000);
  ASSERT_EQ(gRace.getMyPartCount(0), 2);
  EXPECT_EQ(gRace.getMyPart(0, 1).part, kRaceSprings);
  EXPECT_EQ(gRace.getMyPart(0, 1).installed, 0) << "a bought part is not installed";
  EXPECT_EQ(gRace.getMyInstalledPartCount(0), 1);
  EXPECT_EQ(gRace.buyPart(0, kRaceSprings), 3) << "listed but not installed";

  EXPECT_EQ(gRace.buyPart(0, kBushguard), 0);
  EXPECT_EQ(gRace.countMyPartsOfCategory(0, 2), 1);
  // With a category given, the index counts only the entries of that category: the bushguard is
  // entry 2 of the whole list but entry 0 here.
  EXPECT_EQ(gRace.getMyPart(0, 0, 2).part, kBushguard) << "the first entry of category 2";

  gRace.setMyMoney(0, 2999);
  EXPECT_EQ(gRace.buyPart(0, kRaceTransferCase), 1);
  gRace.setMyMoney(0, 100000);
  // Only the count is raised, to imitate a full list; it goes back to 3, the real entries, before
  // anything is sold. The money is ample, so the refusal can only come from the list.
  gRace.setMyPartCount(0, kMaxParts);
  EXPECT_EQ(gRace.buyPart(0, kRaceTransferCase), 2) << "a full part list";
  gRace.setMyPartCount(0, 3);

  gRace.sellPart(0, kRaceSprings);
  // Half of 2000 is added to the 100000 set above.
  EXPECT_EQ(gRace.getMyMoney(0), 101000);
  ASSERT_EQ(gRace.getMyPartCount(0), 2);
  EXPECT_EQ(gRace.getMyPart(0, 1).part, kBushguard) << "later entries move down";
  gRace.sellPart(0, kRaceSprings);
  EXPECT_EQ(gRace.getMyMoney(0), 101000) << "a part not listed changes nothing";
}

TEST_F(CareerEconomy, ResaleFallsWithTheOdometerToAFifth) {
  driveNewRacer();
  ASSERT_EQ(gRace.buyPart(0, kRaceSprings), 0);
  const struct {
    double odometer;
    int expected;
  } cases[] = {
      // The price × (1 − miles / 250 × 0.1), at least a fifth, plus half
      // the price of the parts that are not the model's own.
      {0.0, 30000 + 1000},
      {1000.0, 18000 + 1000},
      {2000.0, 6000 + 1000},
      {5000.0, 6000 + 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.odometer);
    profile().careerTrucks[0].odometer = c.odometer;
    // At 1000 miles the loss is 1000 / 250 × 0.1 = 0.4, leaving 18000 of 30000. At 5000 miles it
    // would be 2.0, more than the whole price, so the floor of 6000 holds. The springs add 1000
    // each time and the stock winch adds nothing.
    EXPECT_EQ(gRace.getTruckResaleValue(0, 0), c.expected);
  }
  EXPECT_EQ(gRace.getTruckPartResaleValue(kSkid), 200);
  // This takes a model's index, not a career truck's, and unlike the resale value it does count
  // the stock parts, at half price.
  EXPECT_EQ(gRace.getTruckSaleValue(0), 10000 + 200) << "the price and the stock parts' resale";
}

TEST_F(CareerEconomy, CareerValueCountsMoneyTrucksAndBoughtParts) {
  // The stock truck adds nothing to the career's value.
  EXPECT_EQ(gRace.getMyCareerValue(0), 100000);
  driveNewRacer();
  ASSERT_EQ(gRace.buyPart(0, kRaceSprings), 0);
  ASSERT_EQ(gRace.buyTruck(0, 0, -1), 0);
  // $58,000 left, the two trucks' prices and the springs' full price; the
  // stock winch and skid plate count with their trucks.
  EXPECT_EQ(gRace.getMyMoney(0), 58000);
  // The total is 100000 again: purchases count at their full price and not at resale value, so
  // buying alone does not change a career's worth.
  EXPECT_EQ(gRace.getMyCareerValue(0), 58000 + 30000 + 10000 + 2000);
}

TEST_F(CareerEconomy, SellingTheCurrentLastTruckMakesThePreviousCurrent) {
  ASSERT_EQ(gRace.buyTruck(0, 0, -1), 0);
  ASSERT_EQ(gRace.buyTruck(0, 1, -1), 0);
  gRace.setMyTruckType(0, 1);
  gRace.setMyCurrentTruck(0, 1);
  // 1000 miles bring the racer's resale down to 18000; its only part is the stock winch, which
  // adds nothing.
  profile().careerTrucks[1].odometer = 1000.0;
  const int money = gRace.getMyMoney(0);
  gRace.sellTruck(0, 1);
  EXPECT_EQ(gRace.getMyMoney(0), money + 18000);
  EXPECT_EQ(profile().careerCount, 1);
  // The index pointed at the entry just removed, the last one, so it steps back to the one before.
  EXPECT_EQ(gRace.getMyCurrentTruck(0), 0);
  EXPECT_EQ(gRace.getMyTruck(0), 0);

  // Selling an earlier truck keeps the current one, which moves down.
  ASSERT_EQ(gRace.buyTruck(0, 1, -1), 0);
  gRace.setMyCurrentTruck(0, 1);
  // The entry removed lies before the current one, so the current index must drop from 1 to 0 to
  // stay on the same truck.
  gRace.sellTruck(0, 0);
  EXPECT_EQ(gRace.getMyCurrentTruck(0), 0);
  EXPECT_EQ(gRace.getMyTruck(0), 1) << "still the racer";
  gRace.sellTruck(0, 0);
  EXPECT_EQ(profile().careerCount, 0);
  EXPECT_EQ(gRace.getMyTruckType(0), 1) << "the sale leaves the truck type as it was";
}

TEST_F(CareerEconomy, TuningNeedsThePartThatEnablesIt) {
  driveNewRacer();
  // The setters store these values even though the truck lacks the parts; it is the getters that
  // hold them back. The 0.9 therefore appears later, once the springs are installed, without being
  // set again.
  gRace.setMySprings(0, 0.9f);
  gRace.setMyTorqueSplit(0, 0.2f);
  gRace.setMyTransferGear(0, 0.1f);
  gRace.setMyBrakeBalance(0, 0.8f);
  gRace.setMyShocks(0, 0.3f);
  EXPECT_EQ(gRace.getMySprings(0), 0.5f);
  EXPECT_EQ(gRace.getMyTransferGear(0), 0.5f);
  EXPECT_EQ(gRace.getMyBrakeBalance(0), 0.5f);
  EXPECT_EQ(gRace.getMyTorqueSplit(0), 0.7f) << "the model's own split";
  EXPECT_EQ(gRace.getMyShocks(0), 0.3f) << "shocks need no part";

  ASSERT_EQ(gRace.buyPart(0, kRaceSprings), 0);
  EXPECT_EQ(gRace.getMySprings(0), 0.5f) << "bought but not installed";
  // Entry 0 is the stock winch, so the springs are entry 1; the second value of the pair marks
  // them as installed.
  gRace.setMyPart(0, 1, SProfilePart{kRaceSprings, 1});
  EXPECT_EQ(gRace.myTruckHasRaceSprings(0), 1) << "codes match ignoring case";
  EXPECT_EQ(gRace.getMySprings(0), 0.9f);

  // A stock truck with no part list counts the model's stock parts.
  gRace.trucks[0].stockParts[0] = kRaceTransferCase;
  gRace.setMyTruckType(0, 0);
  EXPECT_EQ(gRace.getMyPartCount(0), 0);
  // The 0.2 was set while driving the racer, so the tuning carries over to another truck. The
  // transfer case unlocks it here, while the springs' 0.9 stays hidden because this model has no
  // race springs.
  EXPECT_EQ(gRace.getMyTorqueSplit(0), 0.2f);
  EXPECT_EQ(gRace.getMySprings(0), 0.5f);
}

TEST_F(CareerEconomy, MoneySeriesMissionsAndTexts) {
  gRace.setMyMoney(0, -5);
  EXPECT_EQ(gRace.getMyMoney(0), 0);

  // While the series' progress is 0 the getters answer -2 and 0, even after driver values are
  // stored. Setting the progress to 1 makes the stored 12 and 900 visible.
  EXPECT_EQ(gRace.getMySeriesProgressDriverIndex(0, 69, 7), -2) << "before the first event";
  EXPECT_EQ(gRace.getMySeriesProgressDriverPoints(0, 69, 7), 0);
  gRace.setMySeriesProgressDriverIndex(0, 69, 7, 12);
  gRace.setMySeriesProgressDriverPoints(0, 69, 7, 900);
  EXPECT_EQ(gRace.getMySeriesProgressDriverIndex(0, 69, 7), -2);
  gRace.setMySeriesProgress(0, 69, 1);
  EXPECT_EQ(gRace.getMySeriesProgressDriverIndex(0, 69, 7), 12);
  EXPECT_EQ(gRace.getMySeriesProgressDriverPoints(0, 69, 7), 900);
  gRace.setMySeriesCompleted(0, 0, 1);
  EXPECT_EQ(gRace.getMySeriesCompleted(0, 0), 1);
  // 31 is the last valid mission, and unlocking one does not mark it completed.
  gRace.setMyMissionUnlocked(0, 31, 1);
  EXPECT_EQ(gRace.getMyMissionUnlocked(0, 31), 1);
  EXPECT_EQ(gRace.getMyMissionCompleted(0, 31), 0);

  const std::string longMail(300, 'm');
  gRace.setMyEmail(0, longMail.c_str());
  // Text that is too long is cut to what the field holds, 255 characters here and 31 for the
  // password, and is not refused.
  EXPECT_EQ(std::strlen(gRace.getMyEmail(0)), 255u);
  gRace.setMyGameSpyPassword(0, longMail.c_str());
  EXPECT_EQ(std::strlen(gRace.getMyGameSpyPassword(0)), 31u);

  EXPECT_STREQ(CRace::buyPartResultText(3), "You already have this part");
  // A number that stands for no result still gets a text.
  EXPECT_STREQ(CRace::buyPartResultText(7), "None");
  EXPECT_STREQ(CRace::buyTruckResultText(2), "No more trucks can be added to your garage");

  // The cheap model sets no team requirement, so the new profile meets it; the racer asks for team
  // 3, which the profile has to be given first.
  EXPECT_EQ(gRace.playerMeetsTeamRequirementForTruck(0), 1);
  EXPECT_EQ(gRace.playerMeetsTeamRequirementForTruck(1), 0);
  gRace.setMyTeam(0, 3);
  EXPECT_EQ(gRace.playerMeetsTeamRequirementForTruck(1), 1);
}

TEST_F(CareerEconomy, ColoursAreTheModelsOwn) {
  driveNewRacer();
  EXPECT_EQ(gRace.getMyVehicleColor(0), 1);
  gRace.setMyVehicleColor(0, 0);
  EXPECT_STREQ(profile().careerTrucks[0].colour.name, "Red");
  EXPECT_EQ(gRace.getMyVehicleColor(0, 0), 0);
}

using CareerEconomyDeathTest = CareerEconomy;

// googletest runs suites whose names end in DeathTest before the others, which is why the fixture
// has a second name here.
TEST_F(CareerEconomyDeathTest, BadIndexesAreFatal) {
  const struct {
    const char* text;
    // Lambdas that capture nothing convert to plain function pointers, so each call can sit in the
    // table beside its message. All start from the fixture's state, with no career trucks and an
    // empty part list, so even index 0 is invalid for sellTruck and getMyPart. Others lie just
    // past the end: colour 2 of two, part 5 of five.
    void (*call)();
  } cases[] = {
      {"giveTruck - invalid color index", [] { gRace.giveTruck(0, 1, 2); }},
      {"giveTruck - invalid color index", [] { gRace.giveTruck(0, 1, -2); }},
      {"giveTruck - invalid truck index", [] { gRace.giveTruck(0, 2, 0); }},
      {"buyPart - invalid part index", [] { gRace.buyPart(0, 5); }},
      {"sellPart - invalid part index", [] { gRace.sellPart(0, -1); }},
      {"sellTruck - invalid career truck index", [] { gRace.sellTruck(0, 0); }},
      {"getMyPart - invalid part index", [] { gRace.getMyPart(0, 0); }},
      {"setMyVehicleColor - invalid color index", [] { gRace.setMyVehicleColor(0, 1); }},
      {"CRace::setMyCurrentTruck - invalid stock truck index: 1", [] { gRace.setMyCurrentTruck(0, 1); }},
      {"CRace::getMyTruck - invalid truck is selected: 0, count=0", [] { gRace.getMyTruck(0, -1, 1); }},
      {"CRace::getMyTruck - invalid truck type: 4", [] { gRace.getMyTruck(0, -1, 4); }},
      {"getMySeriesProgress - invalid series index", [] { gRace.getMySeriesProgress(0, 70); }},
      {"setMyMissionCompleted - invalid mission index", [] { gRace.setMyMissionCompleted(0, 32, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The call runs in a child process, so its exit leaves this process and gRace untouched for
    // the next case. The text is matched as a regular expression against the child's error output,
    // so new messages need their special characters escaped.
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1), c.text);
  }
}

}  // namespace
