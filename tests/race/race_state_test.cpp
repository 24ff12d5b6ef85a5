#include <gtest/gtest.h>

#include <string>

#include "race/game_message.h"
#include "race/race.h"

namespace {

TEST(GameMessageList, KeepTheNewestFiveHundred) {
  CGameMessage list;
  for (int i = 0; i < 502; ++i) list.addMessage(4, std::to_string(i).c_str(), nullptr);
  EXPECT_EQ(list.getCount(), 500);
  EXPECT_STREQ(list.getMessage(0)->text, "2");
  EXPECT_STREQ(list.getMessage(499)->text, "501");
  EXPECT_EQ(list.addMessage(8, "hello", "Ann"), 1);
  EXPECT_STREQ(list.getMessage(499)->text, "Ann> hello");
  EXPECT_EQ(list.getMessage(499)->type, 8u);
  list.addMessage(1, std::string(400, 'x').c_str(), "");
  EXPECT_EQ(std::string(list.getMessage(499)->text).size(), 255u);
}

TEST(RaceMoney, MoneyAndTreasuresBelongToTheProfile) {
  CRace race;
  race.init();
  race.setMyMoney(0, 1500);
  EXPECT_EQ(race.getMyMoney(0), 1500);
  race.setMyMoney(0, -3);
  EXPECT_EQ(race.getMyMoney(0), 0);
  EXPECT_FALSE(race.getMyTreasureFound(0, "canyon.sit"));
  race.setMyTreasureFound(0, "canyon.sit");
  race.setMyTreasureFound(0, "CANYON.SIT");
  EXPECT_TRUE(race.getMyTreasureFound(0, "Canyon.Sit"));
  EXPECT_EQ(race.profiles[0].treasureCount, 1);
}

}  // namespace
