#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/config/memory_ini.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "race/game_message.h"
#include "race/one_profile.h"
#include "race/race.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "support/scoped_message_table.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// The race object with a track list of 61 tracks, "track0.sit" ..
// "track60.sit", and "canyon.sit" as its second.
class Treasure : public ::testing::Test {
 protected:
  Treasure() {
    gGround->init();
    gRace.init();
    gRace.trackCount = 61;
    for (int i = 0; i < gRace.trackCount; ++i) {
      gRace.tracks[i] = STrackInfo{};
      formatText(gRace.tracks[i].fileName, sizeof gRace.tracks[i].fileName, "track%d.sit", i);
    }
    copyText(gRace.tracks[1].fileName, sizeof gRace.tracks[1].fileName, "canyon.sit");
    resetFlags();
  }
  ~Treasure() override {
    resetFlags();
    gRace.trackCount = 0;
    CleanSituation::clear();
    gGround->kill();
  }
  static void resetFlags() {
    copyText(gRace.currentProfile(0).treasure, kTreasureFlagsSize, std::string(kMaxTreasures, '0').c_str());
  }
  CleanSituation clean;
};

TEST_F(Treasure, IsCollectedOnceWithinTenFeet) {
  gSituation.vehicleCount = 1;
  gSituation.vehicles[0].wPos = CVector();
  gPlayerVehicle = &gSituation.vehicles[0];
  copyText(gSituation.fileName, sizeof gSituation.fileName, "canyon.sit");
  auto* chest = addBox<CTreasure>("CTreasure", CVector(0, 6, 8.01f));  // 10.0006 feet away
  gSituation.treasure = chest;
  gRace.setMyMoney(0, 1000);
  gGameMessages.clear();
  checkTreasurePickUp(gSituation);
  EXPECT_EQ(gSituation.treasure, chest);
  chest->wPos = CVector(0, 6, 7.99f);
  seedRandomNumbers(77);
  const int expected = 100 + randomNumber() % 2401;
  seedRandomNumbers(77);
  checkTreasurePickUp(gSituation);
  EXPECT_EQ(gSituation.treasure, nullptr);
  EXPECT_EQ(chest->wPos, CVector());
  EXPECT_EQ(gRace.getMyMoney(0), 1000 + expected);
  EXPECT_TRUE(gRace.getMyTreasureFound(0, "CANYON.SIT"));
  ASSERT_EQ(gGameMessages.getCount(), 1);
  EXPECT_EQ(gGameMessages.getMessage(0)->type, 1u);
  EXPECT_NE(std::string(gGameMessages.getMessage(0)->text).find(std::to_string(expected)), std::string::npos);
  EXPECT_STREQ(lastStartedSfx().name, "cash1.wav");
  EXPECT_EQ(lastStartedSfx().options.volume, 2.0f);
  EXPECT_EQ(lastStartedSfx().options.flags, 1);
  // Once: the vehicle at the origin finds nothing more.
  gPlayerVehicle->wPos = CVector();
  checkTreasurePickUp(gSituation);
  EXPECT_EQ(gRace.getMyMoney(0), 1000 + expected);
}

// The world wraps every 8192 feet on x and z: a truck just across the edge
// from the treasure is as near to it as the short way round says.
TEST_F(Treasure, ATreasureAcrossTheWorldsEdgeIsCollectedFromNearby) {
  const struct Case {
    const char* name;
    CVector treasure, truck;
    bool collected;
  } cases[] = {
      {"same side", {8188, 5, 100}, {8184, 5, 100}, true},
      {"across the x edge", {8188, 5, 100}, {2, 5, 100}, true},  // 6 feet
      {"across the z edge", {100, 5, 3}, {100, 5, 8190}, true},  // 5 feet
      {"placed just outside the world", {-3, 5, 100}, {8190, 5, 100}, true},  // 1 foot
      {"too far across the edge", {8188, 5, 100}, {20, 5, 100}, false},  // 24 feet
  };
  gSituation.vehicleCount = 1;
  gPlayerVehicle = &gSituation.vehicles[0];
  copyText(gSituation.fileName, sizeof gSituation.fileName, "canyon.sit");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetFlags();
    auto* chest = addBox<CTreasure>("CTreasure", c.treasure);
    gSituation.treasure = chest;
    gPlayerVehicle->wPos = c.truck;
    gRace.setMyMoney(0, 1000);
    gGameMessages.clear();
    checkTreasurePickUp(gSituation);
    if (c.collected) {
      EXPECT_EQ(gSituation.treasure, nullptr);
      EXPECT_EQ(chest->wPos, CVector());
      EXPECT_GE(gRace.getMyMoney(0), 1100);
      EXPECT_LE(gRace.getMyMoney(0), 3500);
      EXPECT_TRUE(gRace.getMyTreasureFound(0, "canyon.sit"));
    } else {
      EXPECT_EQ(gSituation.treasure, chest);
      EXPECT_EQ(chest->wPos, c.treasure);
      EXPECT_EQ(gRace.getMyMoney(0), 1000);
      EXPECT_FALSE(gRace.getMyTreasureFound(0, "canyon.sit"));
    }
  }
}

// The find is told in the language when the translation asks for the amount.
TEST_F(Treasure, TheFindIsToldInTheLanguageThatAsksForTheAmount) {
  const struct {
    const char* translation;
    const char* told;  // with the amount for %d
  } cases[] = {
      {"Un tresor de %d $ !", "Un tresor de %d $ !"},
      {"Un tresor de %d $ (%d) !", "You found a treasure worth $%d!"},
  };
  gSituation.vehicleCount = 1;
  gPlayerVehicle = &gSituation.vehicles[0];
  copyText(gSituation.fileName, sizeof gSituation.fileName, "canyon.sit");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translation);
    const ScopedMessageTable table(std::vector<SMessagePair>{{"You found a treasure worth $%d!", c.translation}});
    gPlayerVehicle->wPos = CVector();
    gSituation.treasure = addBox<CTreasure>("CTreasure", CVector(0, 0, 5));
    gGameMessages.clear();
    seedRandomNumbers(77);
    const int amount = 100 + randomNumber() % 2401;
    seedRandomNumbers(77);
    checkTreasurePickUp(gSituation);
    ASSERT_EQ(gGameMessages.getCount(), 1);
    char told[96];
    formatText(told, sizeof told, c.told, amount);
    EXPECT_STREQ(gGameMessages.getMessage(0)->text, told);
  }
}

// A long translation is shown whole, the amount at its end included.
TEST_F(Treasure, ALongTranslationOfTheTreasureMessageShowsTheAmount) {
  const std::string lead =
      "Beneath the old dune marker, half buried in the sand and guarded by nothing but the desert wind, "
      "you have found a heavy chest of silver coins, worth";
  const std::string translation = lead + " $%d!";
  ASSERT_EQ(translation.size(), 153u);  // well within the 255 characters a message keeps
  const ScopedMessageTable table(std::vector<SMessagePair>{{"You found a treasure worth $%d!", translation}});
  gSituation.vehicleCount = 1;
  gPlayerVehicle = &gSituation.vehicles[0];
  gPlayerVehicle->wPos = CVector(50, 0, 50);
  copyText(gSituation.fileName, sizeof gSituation.fileName, "canyon.sit");
  gSituation.treasure = addBox<CTreasure>("CTreasure", CVector(50, 0, 50));
  gRace.setMyMoney(0, 1000);
  gGameMessages.clear();
  checkTreasurePickUp(gSituation);
  const int amount = gRace.getMyMoney(0) - 1000;
  ASSERT_EQ(gGameMessages.getCount(), 1);
  EXPECT_EQ(gGameMessages.getMessage(0)->type, 1u);
  EXPECT_EQ(std::string(gGameMessages.getMessage(0)->text), lead + " $" + std::to_string(amount) + "!");
}

// A track's treasure is kept by its index in the track list, one character
// of the profile's "treasure" text each: "1" found. Only the first 60
// tracks have one; a track past them, or none of the list, is never found.
TEST_F(Treasure, IsKeptByTheTracksIndexForTheFirstSixtyTracks) {
  const struct Case {
    const char* track;
    bool kept;
    std::string flags;  // the text after it was found, "" when it is unchanged
  } cases[] = {
      {"track0.sit", true, "1"},
      {"CANYON.SIT", true, "01"},
      {"track59.sit", true, std::string(59, '0') + "1"},
      {"track60.sit", false, ""},
      {"elsewhere.sit", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    resetFlags();
    EXPECT_FALSE(gRace.getMyTreasureFound(0, c.track));
    gRace.setMyTreasureFound(0, c.track);
    EXPECT_EQ(gRace.getMyTreasureFound(0, c.track), c.kept ? 1 : 0);
    std::string expected = c.flags;
    expected.resize(kMaxTreasures, '0');
    EXPECT_EQ(std::string(gRace.currentProfile(0).treasure), expected);
  }
}

// The "treasure" text of a profile is read and written as it stands, whatever
// the track list holds; a stored text shorter than a track's index is filled
// with "0" up to it when that track's treasure is found.
TEST_F(Treasure, TheStoredFlagsAreReadAndWrittenAsTheyStand) {
  auto readWrite = [](const std::string& stored) {
    CMemoryIni in;
    in.setText(("[Players]\nprofileCount=1\n[Profile_0]\nname=Ann\ntreasure=" + stored + "\n").c_str());
    in.setSection("Players");
    gRace.localPlayerCount = 0;
    gRace.readProfiles(in);
  };
  auto written = [] {
    CMemoryIni out;
    out.setSection("Players");
    gRace.writeProfiles(out);
    const std::string text = out.getText() ? out.getText() : "";
    const size_t at = text.find("treasure=");
    return at == std::string::npos ? std::string() : text.substr(at + 9, text.find('\n', at) - at - 9);
  };
  const std::string seventy = "1" + std::string(68, '0') + "1";
  readWrite(seventy);
  EXPECT_TRUE(gRace.getMyTreasureFound(0, "track0.sit"));
  EXPECT_FALSE(gRace.getMyTreasureFound(0, "canyon.sit"));
  gRace.trackCount = 0;  // a list that no longer holds the tracks
  EXPECT_EQ(written(), seventy);
  gRace.trackCount = 61;

  // A stored "1" past the sixtieth flag counts for no track: the sixty-first
  // track of the list has no treasure, whatever the text says.
  const std::string allFound(70, '1');
  readWrite(allFound);
  EXPECT_TRUE(gRace.getMyTreasureFound(0, "track59.sit"));
  EXPECT_FALSE(gRace.getMyTreasureFound(0, "track60.sit"));
  gRace.setMyTreasureFound(0, "track60.sit");
  EXPECT_EQ(written(), allFound);

  readWrite("1");
  gRace.setMyTreasureFound(0, "track5.sit");
  EXPECT_EQ(written(), "100001");
  EXPECT_TRUE(gRace.getMyTreasureFound(0, "track5.sit"));
  EXPECT_FALSE(gRace.getMyTreasureFound(0, "track3.sit"));

  // "0" keeps the default flags.
  readWrite("0");
  EXPECT_EQ(written(), std::string(kMaxTreasures, '0'));
  startOneDefaultProfile();
}

}  // namespace
