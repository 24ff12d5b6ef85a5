// The parts shop's dialogs answering scripted keys: which parts the buy list
// offers and which can be chosen, a purchase whose prerequisites are owned
// but not installed, an installation that takes two clashing parts off, and
// the refusals for a stock truck or a truck without parts.
#include "race/parts_shop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <initializer_list>

#include "race/one_profile.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"
#include "support/scoped_message_table.h"
#include "ui/editor_fixture.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

enum { kZulu, kAlpha, kBravo, kCharlie, kDelta, kEcho, kFoxtrot, kGolf, kHotel, kShopParts };

// Eight parts of one category (its first in the shop's category list) and
// one of the next (Zulu: a prerequisite token 0 ends the list, so the
// catalogue's first part is one that no other part needs) for
// the player's one career truck, 10,000 dollars in hand. Bravo is barred on
// the truck, Charlie needs a model part the truck cannot show, Echo needs
// Alpha, Foxtrot clashes with Golf and Hotel.
class PartsShop : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    gPartsCatalogue.clear();
    gPartsCatalogue.partCount = kShopParts;
    const char* names[] = {"Zulu", "Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"};
    const char* codes[] = {"Z", "A", "B", "C", "D", "E", "F", "G", "H"};
    for (int i = 0; i < kShopParts; ++i) {
      SPartInfo& p = gPartsCatalogue.parts[i];
      std::strcpy(p.name, names[i]);
      std::strcpy(p.code, codes[i]);
      p.category = i == kZulu ? 2 : 1;
      p.price = 100 * i;
    }
    gPartsCatalogue.parts[kBravo].incompatibleTrucks[0] = 0;
    gPartsCatalogue.parts[kBravo].incompatibleTruckCount = 1;
    gPartsCatalogue.parts[kCharlie].models[0] = 3;
    gPartsCatalogue.parts[kCharlie].modelCount = 1;
    ASSERT_TRUE(parsePartPrerequisites(gPartsCatalogue, gPartsCatalogue.parts[kEcho], "A"));
    parseIncompatibleParts(gPartsCatalogue, gPartsCatalogue.parts[kFoxtrot], "G H", "F");
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "hauler.trk");
    gRace.trucks[0].colourCount = 1;
    startOneDefaultProfile();
    gRace.setMyTruckType(0, 1);
    gRace.setMyTruckCount(0, 1, 1);
    gRace.myTruck(0).truckIndex = 0;
    gRace.setMyMoney(0, 10000);
    gSituation.vehicleCount = 1;
    forgetBuyPartType();
  }
  void TearDown() override {
    forgetBuyPartType();
    clearProfilesAndTrucks();
    EditorBench::TearDown();
  }

  // The current truck's entries: part and installed flag.
  static void entries(std::initializer_list<SProfilePart> list) {
    SProfileTruck& t = gRace.myTruck(0);
    t.partCount = 0;
    for (const SProfilePart& e : list) {
      t.parts[t.partCount][0] = e.part;
      t.parts[t.partCount][1] = e.installed;
      ++t.partCount;
    }
  }
  // The entry of a part: -1 when the truck has none, else its installed flag.
  static int installed(int part) {
    for (int n = 0; n < gRace.getMyPartCount(0); ++n)
      if (gRace.getMyPart(0, n).part == part) return gRace.getMyPart(0, n).installed;
    return -1;
  }
  bool drawnContaining(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

  CleanSituation clean;
};

TEST_F(PartsShop, BuyListLeavesOutUnusablePartsAndOwnedOnesCannotBeChosen) {
  entries({{kDelta, 0}});
  chooseRow(0);       // the category
  chooseRow(1);       // Delta, owned: nothing happens
  back();            // to the categories
  back();            // and out
  buyPartsDialog();
  const std::vector<std::string> texts = drawnTexts();
  EXPECT_TRUE(drawnContaining(texts, "Alpha"));
  EXPECT_TRUE(drawnContaining(texts, "Delta"));
  EXPECT_TRUE(drawnContaining(texts, "Echo"));
  EXPECT_FALSE(drawnContaining(texts, "Bravo")) << "barred on the truck";
  EXPECT_FALSE(drawnContaining(texts, "Charlie")) << "the truck cannot show it";
  EXPECT_FALSE(drawnContaining(texts, "Would you like to buy")) << "the owned part was chosen";
  EXPECT_EQ(gRace.getMyMoney(0), 10000);
  EXPECT_EQ(gRace.getMyPartCount(0), 1);
  EXPECT_FALSE(scriptOverrun);
}

// The part type list starts at the type chosen last, in a later visit too,
// until the choice is forgotten.
TEST_F(PartsShop, TheBuyDialogStartsAtThePartTypeChosenLast) {
  chooseRow(1);  // the second type: Zulu's
  back();        // its part list
  back();        // and out
  buyPartsDialog();
  EXPECT_TRUE(drawnContaining(drawnTexts(), "Zulu"));

  answer("\r");  // the type it starts at
  back();
  back();
  buyPartsDialog();
  std::vector<std::string> texts = drawnTexts();
  EXPECT_TRUE(drawnContaining(texts, "Zulu")) << "the type chosen last";
  EXPECT_FALSE(drawnContaining(texts, "Alpha"));

  forgetBuyPartType();
  answer("\r");
  back();
  back();
  buyPartsDialog();
  texts = drawnTexts();
  EXPECT_TRUE(drawnContaining(texts, "Alpha")) << "the first type";
  EXPECT_FALSE(drawnContaining(texts, "Zulu"));
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(PartsShop, BuyingWithOwnedButUninstalledPrerequisitesMakesNoOfferToInstall) {
  entries({{kAlpha, 0}});
  chooseRow(0);
  chooseRow(2);       // Alpha (owned), Delta, Echo
  answer("y");          // buy Echo
  back();
  back();
  buyPartsDialog();
  const std::vector<std::string> texts = drawnTexts();
  EXPECT_TRUE(drawnContaining(texts, "Would you like to buy this part?"));
  EXPECT_FALSE(drawnContaining(texts, "Would you like to install this part now?"));
  EXPECT_EQ(installed(kEcho), 0) << "bought, not installed";
  EXPECT_EQ(gRace.getMyMoney(0), 10000 - 500);
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(PartsShop, BuyingWithInstalledPrerequisitesInstallsOnRequest) {
  entries({{kAlpha, 1}});
  chooseRow(0);
  chooseRow(2);       // Echo
  answer("y");          // buy
  answer("y");          // and install
  back();
  back();
  buyPartsDialog();
  EXPECT_TRUE(drawnContaining(drawnTexts(), "Would you like to install this part now?"));
  EXPECT_EQ(installed(kEcho), 1);
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(PartsShop, InstallingAPartThatClashesWithTwoRemovesBothAfterConfirming) {
  entries({{kGolf, 1}, {kFoxtrot, 0}, {kHotel, 1}});
  chooseRow(0);       // the category
  chooseRow(0);       // Foxtrot (first by name)
  answer("\r");         // the list of parts to come off
  answer("y");          // still add it
  back();
  back();
  installPartsDialog(0);
  const std::vector<std::string> texts = drawnTexts();
  // (The list's title is cut to the window's width.)
  EXPECT_TRUE(drawnContaining(texts, "Incompatible parts that will need to be removed"));
  EXPECT_TRUE(drawnContaining(texts, "Would you still like to add this part?"));
  EXPECT_EQ(installed(kFoxtrot), 1);
  EXPECT_EQ(installed(kGolf), 0);
  EXPECT_EQ(installed(kHotel), 0);
  EXPECT_FALSE(scriptOverrun);

  // Declining leaves everything as it was.
  entries({{kGolf, 1}, {kFoxtrot, 0}, {kHotel, 1}});
  chooseRow(0);
  chooseRow(0);
  answer("\r");
  answer("n");
  back();
  back();
  installPartsDialog(0);
  EXPECT_EQ(installed(kFoxtrot), 0);
  EXPECT_EQ(installed(kGolf), 1);
  EXPECT_EQ(installed(kHotel), 1);
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(PartsShop, RefusalsOfTheInstallDialog) {
  const struct {
    const char* what;
    int truckType;
    bool withParts;
    const char* text;
  } kCases[] = {
      {"stock truck", 0, true, "You can't add parts to or remove parts from a stock truck"},
      {"no parts", 1, false, "You don't have any parts to add or remove"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    gRace.setMyTruckType(0, c.truckType);
    if (c.truckType == 0) gRace.setMyTruckCount(0, 0, 1);
    if (c.withParts) entries({{kAlpha, 0}});
    else entries({});
    answer(" ");  // dismisses the message
    installPartsDialog(0);
    EXPECT_TRUE(drawnContaining(drawnTexts(), c.text));
    if (c.withParts) {
      EXPECT_EQ(installed(kAlpha), 0);
    }
    EXPECT_FALSE(scriptOverrun);
  }
}

// The testing page's labels and "None" pass through the message table.
TEST_F(PartsShop, ThePartListsLabelsAreTranslated) {
  ScopedMessageTable table({{" \tCode\t%s", " \tKennung\t%s"}, {"None", "Keine"}});
  back();
  showPartList();
  const std::vector<std::string> texts = drawnTexts();
  EXPECT_TRUE(drawnContaining(texts, "Kennung"));
  EXPECT_FALSE(drawnContaining(texts, "Code"));
  EXPECT_TRUE(drawnContaining(texts, "Keine"));
  EXPECT_FALSE(scriptOverrun);
}

// Each part's sixteen rows are followed by a row holding one blank, so
// the next part's number stands seventeen rows below the last one.
TEST_F(PartsShop, ThePartListSeparatesEachPartFromTheNextWithABlankRow) {
  then([this] {
    const RecordingQueue::Drawn first = firstDrawn("1"), code = firstDrawn(" "), second = firstDrawn("2");
    ASSERT_NE(first.x, -1);
    ASSERT_NE(second.x, -1) << "the second part is not on the first page";
    const int row = code.y - first.y;
    ASSERT_GT(row, 0);
    EXPECT_EQ(second.y - first.y, 17 * row);
  });
  back();
  showPartList();
  EXPECT_FALSE(scriptOverrun);
}

// The sell question shows the whole description; only the buy question
// holds it to 255 characters.
TEST_F(PartsShop, TheSellQuestionShowsTheWholeDescription) {
  const std::string description(300, 'd');
  gPartsCatalogue.parts[kAlpha].description = description.c_str();
  entries({{kAlpha, 0}});
  answer("\r");  // the part type
  answer("\r");  // the part
  // The description's lines in the question.
  size_t shown = 0;
  then([&] {
    for (const std::string& t : drawnTexts())
      if (t.find("dd") != std::string::npos) shown += size_t(std::count(t.begin(), t.end(), 'd'));
  });
  type("n");
  back();
  back();
  sellPartsDialog();
  gPartsCatalogue.parts[kAlpha].description = nullptr;
  EXPECT_EQ(shown, description.size()) << "the description was cut";
  EXPECT_FALSE(scriptOverrun);
}

TEST_F(PartsShop, NothingHappensWithAnEmptyCatalogue) {
  gPartsCatalogue.partCount = 0;
  buyPartsDialog();
  sellPartsDialog();
  installPartsDialog(0);
  showPartList();
  EXPECT_EQ(CEditorTools::windowCount(), 0);
  EXPECT_TRUE(drawnTexts().empty());
}

}  // namespace
