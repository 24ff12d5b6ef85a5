#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "race/category_names.h"
#include "race/game_message.h"
#include "race/mission.h"
#include "race/race.h"
#include "sim/truck_file.h"
#include "sim/vehicle.h"
#include "support/temp_dir.h"
#include "ui/console.h"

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
  race.trackCount = 2;
  copyText(race.tracks[0].fileName, sizeof race.tracks[0].fileName, "lake.sit");
  copyText(race.tracks[1].fileName, sizeof race.tracks[1].fileName, "canyon.sit");
  EXPECT_FALSE(race.getMyTreasureFound(0, "canyon.sit"));
  race.setMyTreasureFound(0, "canyon.sit");
  race.setMyTreasureFound(0, "CANYON.SIT");
  EXPECT_TRUE(race.getMyTreasureFound(0, "Canyon.Sit"));
  EXPECT_FALSE(race.getMyTreasureFound(0, "lake.sit"));
  EXPECT_EQ(std::string(race.profiles[0].treasure), "01" + std::string(58, '0'));
}

// The start-up reads the teams, then the series and missions, then seats the
// first local player on a profile, then reads the computer drivers: what each
// step tells comes out in that order. The profile table already holds Ann,
// whose career truck the (empty) truck folder does not list, and a mission's
// description holds a line longer than the mission texts keep. The debug
// lines go to the error output and the mission's report to the console's
// log, "console.txt"; both are pointed at one file opened for appending, so
// its lines stand in the order they were written.
TEST(RaceStartUp, ReadsTheMissionsBeforeItSeatsTheFirstPlayer) {
  TempDir dir;
  dir.write("missions/long.msn",
            "version\n2\nunused and track\n0\nlake.sit\nrequired missions\n0\nrequired series\n0\n"
            "weather\nClear\ntime of day\nMidday\ninitially unlocked\n1\ntime limit\n5\n");
  dir.write("missions/long.loc", "version\n1\ntitle\nLong\ndetailedDescription\n" + std::string(1100, 'x') +
                                     "\ncompletionText\nWell done.\nobjectiveCount\n1\nobjectiveDescription1\nGo.\n");
  ScopedCurrentFolder here(dir.path());
  static CRace race;
  race.profileCount = 1;
  race.localPlayerCount = 0;
  SProfile& ann = race.profiles[0];
  ann = SProfile{};
  copyText(ann.name, sizeof ann.name, "Ann");
  ann.careerCount = 1;
  copyText(ann.careerTrucks[0].fileName, sizeof ann.careerTrucks[0].fileName, "gone.trk");
  const std::string timeline = dir.file("timeline.txt");
  const int timelineFd = ::open(timeline.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(timelineFd, 0);
  std::filesystem::create_symlink(timeline, dir.file("console.txt"));
  std::fflush(stderr);
  const int savedStderr = ::dup(2);
  ::dup2(timelineFd, 2);
  const int32_t logFlag = gConsole->logFlag;
  gConsole->logFlag = 1;
  race.init();
  gConsole->logFlag = logFlag;
  std::fflush(stderr);
  ::dup2(savedStderr, 2);
  ::close(savedStderr);
  ::close(timelineFd);
  const std::string said = dir.read("timeline.txt");
  gMissionManager = CMissionManager{};
  const size_t teams = said.find("teams.txt"), missions = said.find("Mission text line overflow: long.loc"),
               seated = said.find("Profile Ann: career truck gone.trk is not listed"), drivers = said.find("drivers.txt");
  ASSERT_NE(teams, std::string::npos) << said;
  ASSERT_NE(missions, std::string::npos) << said;
  ASSERT_NE(seated, std::string::npos) << said;
  ASSERT_NE(drivers, std::string::npos) << said;
  EXPECT_LT(teams, missions) << said;
  EXPECT_LT(missions, seated) << said;
  EXPECT_LT(seated, drivers) << said;
  EXPECT_EQ(race.localPlayerCount, 1);
  EXPECT_EQ(race.profiles[0].careerCount, 0);
}

// The summary's drive type is the truck file's as it stands: a value past
// the three named ones is named as the table's default, "4WD".
TEST(RaceTruckList, TheDriveTypeIsTheTruckFilesAsItStands) {
  TempDir dir;
  ScopedCurrentFolder here(dir.path());
  for (int driveType : {0, 2, 3, -1}) {
    SCOPED_TRACE(driveType);
    static CVehicle written, read;
    written.setName("drive.trk");
    written.setDefaults();
    written.drive_type = driveType;
    COutStreamMemory out;
    ASSERT_TRUE(writeTruckFile(written, &out));
    dir.write("truck/drive.trk", std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size())));
    read.setName("drive.trk");
    read.setDefaults();
    read.loadDefinition();
    CRace race;
    STruckInfo info;
    race.fillTruckInfo(info, read);
    EXPECT_EQ(info.driveType, driveType);
    EXPECT_STREQ(driveTypeDisplayName(info.driveType), driveType == 0 ? "2WD" : driveType == 2 ? "AWD" : "4WD");
  }
}

// A truck whose file gives a weight no whole number holds stops the start-up
// naming the file; one whose parts make it that heavy is listed with no weight.
TEST(RaceTruckList, AWeightNoWholeNumberHoldsIsRefused) {
  static CVehicle heavy;
  heavy.setName("heavy.trk");
  heavy.setDefaults();
  std::snprintf(heavy.truckName, sizeof heavy.truckName, "Heavy");
  heavy.dry_weight = 1e38f;
  CRace race;
  STruckInfo info;
  race.fillTruckInfo(info, heavy);
  EXPECT_EQ(info.weight, 0);
  heavy.dry_weight = 4000.0f;
  race.fillTruckInfo(info, heavy);
  EXPECT_EQ(info.weight, int(4000.0f + heavy.faxle.axleWeight + heavy.raxle.axleWeight));

  TempDir dir;
  heavy.dry_weight = 1e38f;
  COutStreamMemory out;
  ASSERT_TRUE(writeTruckFile(heavy, &out));
  dir.write("truck/heavy.trk", std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size())));
  ScopedCurrentFolder here(dir.path());
  EXPECT_EXIT(race.init(), ::testing::ExitedWithCode(1),
              "Unable to load truck : heavy.trk \\(dry_weight 1.*e\\+38 is out of range");
}

}  // namespace
