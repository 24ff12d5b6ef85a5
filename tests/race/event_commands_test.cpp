/*
 * Feeds script command text to the event manager and checks the error texts, the changes to the
 * world and the process exits that follow. Check mode parses a command as a level load would,
 * without carrying out its effects, and a syntax error returns false with its text in getError.
 * Run mode acts on shared globals such as the lights, paths, water and mission manager; there an
 * out-of-range number or an unknown reward name ends the process, so those cases are death tests.
 * The fixture fills these globals for each test and resets them afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "race/event_script.h"
#include "race/game_message.h"
#include "race/mission.h"
#include "race/one_profile.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "world/box_properties.h"
#include "world/env_light.h"
#include "world/object_path.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/world_test_support.h"

namespace {

// A level with one named object, two lights and a path; eleven trucks,
// parts and missions to reward; a current mission of three objectives.
class EventCommands : public ::testing::Test {
 protected:
  EventCommands() {
    // This must come first: reset() replaces the whole mission manager, so the missions and counts
    // written below would be lost if it ran later.
    reset();
    box = addBox<CTriggerBox>("CTriggerBox", CVector(10, 100, 10), 2.0f);
    std::strcpy(box->name, "CABIN");
    gEnvLight.count = 2;
    gObjectPaths.pathCount = 1;
    resetWater();
    // Eleven entries are one more than the ten that a reward list holds, so the last one can show
    // what happens when a list is full.
    gRace.truckCount = 11;
    gPartsCatalogue.partCount = 11;
    gMissionManager.missionCount = 11;
    for (int i = 0; i < 11; ++i) {
      gRace.trucks[i] = STruckInfo{};
      std::strcpy(gRace.trucks[i].fileName, ("t" + std::to_string(i) + ".trk").c_str());
      std::strcpy(gPartsCatalogue.parts[i].code, ("P" + std::to_string(i)).c_str());
      std::strcpy(gMissionManager.missions[i].fileName, ("m" + std::to_string(i) + ".msn").c_str());
    }
    SMissionInfo& m = gMissionManager.missions[0];
    m.objectiveCount = 3;
    std::strcpy(m.objectives[0].text, "Find the cabin");
    std::strcpy(m.objectives[1].text, "Cross the river");
    std::strcpy(m.objectives[2].text, "Come back");
    // Only the first objective starts out shown. The other two cannot be completed until a command
    // shows them.
    m.objectives[0].shown = 1;
  }
  ~EventCommands() override {
    reset();
    gRace.truckCount = 0;
    gPartsCatalogue.clear();
    gEnvLight.count = 0;
    gObjectPaths.reset();
    resetWater();
  }
  static void reset() {
    gEventManager.clearFlags();
    gMissionManager = CMissionManager{};
    gGameMessages.clear();
    gRaceEndTimer = 0;
  }
  // The last argument of runCommand selects the mode: 0 carries the command out, 1 only checks it.
  static bool run(const std::string& command) { return gEventManager.runCommand(command.c_str(), 0); }
  static bool check(const std::string& command) { return gEventManager.runCommand(command.c_str(), 1); }

  CleanSituation clean;
  CTriggerBox* box = nullptr;
};

// Message is matched with its exact case, so both 'message' and 'MESSAGE' are unknown, while
// toggleobjectanimation is found in lower case and reported in its usual spelling. A flag name is
// refused for a character such as '$' or for being 32 characters long. Object names are already
// looked up in check mode, so SHED fails here.
TEST_F(EventCommands, SyntaxErrorsGiveTheirTextsAtLoad) {
  struct Case {
    const char* command;
    const char* error;
  } cases[] = {
      {"message(\"hello\")", "Unknown command 'message'"},
      {"MESSAGE(\"hello\")", "Unknown command 'MESSAGE'"},
      {"Message(hello)", "Missing beginning double quote in 'Message' command"},
      {"Message(\"hello)", "Missing ending double quote in 'Message' command"},
      {"hideObject CABIN", "Expected '(', but found 'CABIN'"},
      {"hideObject(CABIN", "Missing matching ')'"},
      {"hideObject(SHED)", "Invalid object name in 'hideObject' command: SHED"},
      {"toggleobjectanimation(SHED)", "Invalid object name in 'toggleObjectAnimation' command: SHED"},
      {"raise(a b)", "Syntax error in 'raise' command"},
      {"raise(a$, once)", "In 'raise' command: Invalid flag name 'a$'"},
      {"raise(abcdefghijklmnopqrstuvwxyz012345, once)",
       "In 'raise' command: Invalid flag name 'abcdefghijklmnopqrstuvwxyz012345'"},
      {"raise(a, soon)", "In 'raise' command: Invalid duration type 'soon'"},
      {"showLight(one)", "Syntax error in 'showLight' command"},
      {"stopPathObject()", "Syntax error in 'stopPathObject' command"},
      {"setWaterLevel(high)", "Syntax error in 'setWaterLevel' command"},
      {"giveMoney(lots)", "Syntax error in 'giveMoney' command"},
      {"giveTruck(t1.trk)", "Syntax error in 'giveTruck' command"},
      {"giveTruck(t1.trk, red)", "Syntax error in 'giveTruck' command"},
      {"completedObjective(x)", "Syntax error in 'completedObjective' command"},
      {"foundSecret()", "Syntax error in 'foundSecret' command"},
      {"moveObject(CABIN, 1, 2)", "Error parsing parameters in 'moveObject' command: CABIN, 1, 2"},
      {"moveObject(VEHICLEX, 1, 2, 3)", "Error parsing vehicle parameter in 'moveObject' command: VEHICLEX"},
      {"moveObject(cabin, 1, b, 3)", "Error parsing y parameter in 'moveObject' command: b"},
      {"rotateObject(CABIN, 1, 2, h)", "Error parsing h parameter in 'rotateObject' command: h"},
      {"stopObject(VEHICLE12)", "Invalid vehicle number in 'stopObject' command: VEHICLE12"},
      {"stopObject(SHED)", "Invalid object name in 'stopObject' command: SHED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_FALSE(check(c.command));
    EXPECT_STREQ(gEventManager.getError(), c.error);
  }
  // Unlike object names, part codes, truck and mission file names and light numbers are not looked
  // up in check mode; a bad one ends the process when the command is run. The last entry shows
  // that spaces around the bracket and the case of an object name do not matter.
  for (const char* fine : {"inputForce(anything at all)", "endGame()", "givePart(NOSUCH)", "unlockMission(nosuch.msn)",
                           "giveTruck(nosuch.trk, 3)", "showLight(99)", "hideObject ( cabin )"}) {
    SCOPED_TRACE(fine);
    EXPECT_TRUE(check(fine)) << gEventManager.getError() << ": run-time lookups are not made at load";
  }
}

// A number argument is read as its "%d" or "%f" reads the argument text:
// text after the number is ignored.
TEST_F(EventCommands, ANumberArgumentWithTextAfterItRunsWithTheNumber) {
  EXPECT_TRUE(run("setWaterLevel(12 feet)")) << gEventManager.getError();
  EXPECT_FLOAT_EQ(getBaseWaterLevel(), 12.0f);
  EXPECT_TRUE(run("setWaterTidePeriod(30 s)")) << gEventManager.getError();
  EXPECT_EQ(getWaterTidePeriod(), 30);
  // Script numbers count from 1, so light 2 is lights[1].
  EXPECT_TRUE(run("hideLight(2nd)")) << gEventManager.getError();
  EXPECT_EQ(gEnvLight.lights[1].isOn, 0);
  EXPECT_TRUE(run("giveMoney(100 dollars)")) << gEventManager.getError();
  EXPECT_EQ(gMissionManager.rewardMoney, 100);
  // The number after the file name goes into the second column of rewardTrucks. Text is ignored
  // only after a number: "red" on its own is a syntax error.
  EXPECT_TRUE(run("giveTruck(t1.trk, 3 red)")) << gEventManager.getError();
  ASSERT_EQ(gMissionManager.rewardTruckCount, 1);
  EXPECT_EQ(gMissionManager.rewardTrucks[0][1], 3);
  EXPECT_TRUE(run("moveObject(CABIN, 1 ft, 2, 3 up)")) << gEventManager.getError();
  EXPECT_EQ(box->wPos, CVector(1.0f, 2.0f, 3.0f));
  // A duration that begins with a number makes a timed flag, so "5 seconds" is not mistaken for an
  // unknown duration word.
  EXPECT_TRUE(run("raise(late, 5 seconds)")) << gEventManager.getError();
  ASSERT_EQ(gEventManager.pendingCount(), 1);
  EXPECT_FLOAT_EQ(gEventManager.pendingFlag(0).time, 5.0f);
  resetWater();
}

TEST_F(EventCommands, CheckOnlyChangesNothing) {
  for (const char* command : {"hideObject(CABIN)", "moveObject(CABIN, 1, 2, 3)", "raise(x, forever)", "giveMoney(5)",
                              "setWaterLevel(10)", "Message(\"hi\")"})
    EXPECT_TRUE(check(command)) << command;
  EXPECT_FLOAT_EQ(box->wPos.y, 100.0f);
  EXPECT_FLOAT_EQ(box->wPos.x, 10.0f);
  EXPECT_EQ(gEventManager.pendingCount(), 0);
  EXPECT_EQ(gMissionManager.rewardMoney, 0);
  // 84 is the level that resetWater leaves, so the 10 in the command was not applied.
  EXPECT_FLOAT_EQ(getBaseWaterLevel(), 84.0f);
  EXPECT_EQ(gGameMessages.getCount(), 0);
}

TEST_F(EventCommands, HidingShowingAndTogglingMoveTheObjectBy4094Feet) {
  // Hiding and showing only subtract or add 4094 ft and do not remember that the object is hidden,
  // so each hide needs its own show. A toggle decides by height, with the limit at -2047, half of
  // 4094: from -2047 it goes down to -6141, and from -2048 up to 2046.
  struct Case {
    const char* why;
    float startY;
    const char* commands[2];
    float endY;
  } cases[] = {
      {"hidden twice: 8188 ft down", 100.0f, {"hideObject(CABIN)", "hideObject(CABIN)"}, 100.0f - 8188.0f},
      {"hidden twice, shown once: still 4094 ft below", 100.0f - 8188.0f, {"showObject(cabin)", nullptr}, 100.0f - 4094.0f},
      {"toggled at -2047 ft: hidden", -2047.0f, {"toggleObject(CABIN)", nullptr}, -2047.0f - 4094.0f},
      {"toggled just below -2047 ft: shown", -2048.0f, {"toggleObject(CABIN)", nullptr}, -2048.0f + 4094.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The height is set directly, so a case does not depend on where the one before it left the
    // box.
    box->wPos.y = c.startY;
    for (const char* command : c.commands) {
      if (command) {
        EXPECT_TRUE(run(command)) << gEventManager.getError();
      }
    }
    EXPECT_FLOAT_EQ(box->wPos.y, c.endY);
  }
}

TEST_F(EventCommands, ObjectsMoveTurnStopAndAnimate) {
  EXPECT_TRUE(run("moveObject(CABIN, 1.5, -2, 300)"));
  EXPECT_FLOAT_EQ(box->wPos.x, 1.5f);
  EXPECT_FLOAT_EQ(box->wPos.y, -2.0f);
  EXPECT_FLOAT_EQ(box->wPos.z, 300.0f);
  // The arguments come in the order p, b, h and in degrees, but wOrient holds p, h, b in x, y, z.
  // The third argument, 180, therefore ends up in y.
  EXPECT_TRUE(run("rotateObject(CABIN, 90, 0, 180)"));
  EXPECT_NEAR(box->wOrient.x, kPi / 2.0f, 1e-5f) << "p about x";
  EXPECT_NEAR(box->wOrient.y, kPi, 1e-5f) << "h about y";
  EXPECT_NEAR(box->wOrient.z, 0.0f, 1e-5f) << "b about z";
  // The orientation matrix that draws the object turns with it at once, also
  // for an object that no step of the simulation visits: a quarter turn of
  // heading points its forward axis along x.
  EXPECT_TRUE(run("rotateObject(CABIN, 0, 0, 90)"));
  const CVector forward = box->orientation.multiply(CVector(0, 0, 1));
  EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
  auto* flag = addBox<CFlyingObject>("CFlyingObject", CVector(0, 0, 0));
  std::strcpy(flag->name, "FLAG");
  EXPECT_TRUE(run("stopObjectAnimation(FLAG)"));
  EXPECT_TRUE(flag->isStopped());
  EXPECT_TRUE(run("toggleObjectAnimation(flag)"));
  EXPECT_FALSE(flag->isStopped());
  EXPECT_TRUE(run("toggleObjectAnimation(flag)"));
  EXPECT_TRUE(flag->isStopped());
  EXPECT_TRUE(run("startObjectAnimation(FLAG)"));
  EXPECT_FALSE(flag->isStopped());
  gSituation.vehicleCount = 1;
  CVehicle& v = gSituation.vehicles[0];
  // A vehicle may have no motion record or may point at the shared idle one. The speed is written
  // only to a record of its own, because a write to the shared record would reach whatever else
  // uses it. The command has to succeed in either case.
  const bool ownMotion = v.simData && v.simData != gBoxProperties.idleRecord();
  if (ownMotion) v.simData->wvel = CVector(5, 0, 0);
  EXPECT_TRUE(run("stopObject(vehicle1)"));
  if (ownMotion) {
    EXPECT_FLOAT_EQ(v.simData->wvel.x, 0.0f);
  }
  // VEHICLE2 is a well-formed name, but only one vehicle exists, so the error appears at run time
  // and not as a syntax error. EXPECT_EXIT runs the statement in a child process, so the exit does
  // not end the test program and changes made there are not seen here.
  EXPECT_EXIT(run("moveObject(VEHICLE2, 0, 0, 0)"), ::testing::ExitedWithCode(1),
              "Invalid run-time vehicle number in moveObject");
}

TEST_F(EventCommands, LightsPathsAndWaterStayInTheirRanges) {
  EXPECT_TRUE(run("hideLight(2)"));
  EXPECT_EQ(gEnvLight.lights[1].isOn, 0);
  EXPECT_TRUE(run("toggleLight(2)"));
  EXPECT_EQ(gEnvLight.lights[1].isOn, 1);
  EXPECT_TRUE(run("stopPathObject(1)"));
  EXPECT_EQ(gObjectPaths.paths[0].stopFlag, 1);
  // A toggle flips the lowest bit of the stop flag: a path file's 2 (stopped) becomes 3, still stopped.
  struct Toggle {
    int before, after;
  };
  for (const Toggle t : {Toggle{1, 0}, Toggle{0, 1}, Toggle{2, 3}, Toggle{3, 2}}) {
    gObjectPaths.paths[0].stopFlag = t.before;
    EXPECT_TRUE(run("togglePathObject(1)"));
    EXPECT_EQ(gObjectPaths.paths[0].stopFlag, t.after) << "from " << t.before;
  }
  // With two lights and one path, numbered from 1, 3 is just past the end and 0 just before the
  // beginning.
  EXPECT_EXIT(run("showLight(3)"), ::testing::ExitedWithCode(1), "Invalid light");
  EXPECT_EXIT(run("startPathObject(0)"), ::testing::ExitedWithCode(1), "Invalid path");

  // Out-of-range values are cut to the nearest limit instead of being refused: the level to
  // 0..2047, the tide height to at most 10, the period to 1..600. The other two columns hold the
  // defaults of 84, 0.5 and 8, which shows that a command changes only its own setting.
  struct Case {
    const char* command;
    float level, tideHeight;
    int tidePeriod;
  } cases[] = {
      {"setWaterLevel(5000)", 2047.0f, 0.5f, 8},
      {"setWaterLevel(-3)", 0.0f, 0.5f, 8},
      {"setWaterTideHeight(25)", 84.0f, 10.0f, 8},
      {"setWaterTidePeriod(0)", 84.0f, 0.5f, 1},
      {"setWaterTidePeriod(9999)", 84.0f, 0.5f, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    resetWater();
    EXPECT_TRUE(run(c.command));
    EXPECT_FLOAT_EQ(getBaseWaterLevel(), c.level);
    EXPECT_FLOAT_EQ(getWaterTideHeight(), c.tideHeight);
    EXPECT_EQ(getWaterTidePeriod(), c.tidePeriod);
  }
  resetWater();
  gFrameTime = 65536;  // one second a frame
  const float before = getWaterLevel();
  // In this one-second frame a rate of 10 ft a minute adds about 0.167 ft; the 60 asked for would
  // have added a whole foot.
  EXPECT_TRUE(run("raiseWaterLevel(60)"));  // held to 10 ft a minute
  EXPECT_NEAR(getBaseWaterLevel(), before + 10.0f / 60.0f, 1e-4f);
  // The fixture does not restore the frame time, so it is set back here for the tests that follow.
  gFrameTime = 0;
}

TEST_F(EventCommands, RewardsCollectUpToTenDistinctItemsButMoneyAlwaysAdds) {
  for (int i = 0; i < 11; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_TRUE(run("giveMoney(100)"));
    // Parts and missions are named in a different case from the catalogue entries, so the lookups
    // below have to ignore case.
    EXPECT_TRUE(run("giveTruck(t" + n + ".trk, " + n + ")"));
    EXPECT_TRUE(run("givePart(p" + n + ")"));
    EXPECT_TRUE(run("unlockMission(M" + n + ".MSN)"));
  }
  EXPECT_TRUE(run("giveTruck(t0.trk, 9)"));  // listed already
  EXPECT_EQ(gMissionManager.rewardMoney, 1100) << "the eleventh amount adds";
  EXPECT_EQ(gMissionManager.rewardTruckCount, 10) << "the eleventh truck is dropped";
  EXPECT_EQ(gMissionManager.rewardTrucks[0][1], 0) << "a listed truck keeps its first value";
  EXPECT_EQ(gMissionManager.rewardPartCount, 10);
  EXPECT_EQ(gMissionManager.unlockCount, 10);
  // Index 9 is the last slot of the full list. The list keeps the spelling used in the command,
  // not the mission's own m9.msn.
  EXPECT_STREQ(gMissionManager.unlockNames[9], "M9.MSN");

  // The sum starts 5 below the largest int, so adding 100 would overflow, which is undefined for a
  // signed int, if it were not held at the limit.
  gMissionManager.rewardMoney = INT_MAX - 5;
  EXPECT_TRUE(run("giveMoney(100)"));
  EXPECT_EQ(gMissionManager.rewardMoney, INT_MAX) << "repeated every frame, the sum saturates";

  EXPECT_EXIT(run("givePart(NOSUCH)"), ::testing::ExitedWithCode(1), "Invalid part code");
  EXPECT_EXIT(run("giveTruck(nosuch.trk, 1)"), ::testing::ExitedWithCode(1), "Invalid truck filename");
  EXPECT_EXIT(run("unlockMission(nosuch.msn)"), ::testing::ExitedWithCode(1), "Invalid mission filename");
}

TEST_F(EventCommands, SecretsAreCountedAtLoadAndFoundOnceAtRunTime) {
  // Check mode is where the level's secrets are counted. 3 counts once although it appears twice,
  // 26 and 0 are out of range and add nothing, and 1 is the second, which makes 2. The
  // out-of-range numbers still pass the check and fail only when run.
  EXPECT_TRUE(check("foundSecret(3)"));
  EXPECT_TRUE(check("foundSecret(3)"));
  EXPECT_TRUE(check("foundSecret(26)"));
  EXPECT_TRUE(check("foundSecret(0)"));
  EXPECT_TRUE(check("foundSecret(1)"));
  EXPECT_EQ(gMissionManager.secretTotal, 2) << "distinct numbers 1..25 only";
  EXPECT_TRUE(run("foundSecret(1)"));
  EXPECT_TRUE(run("foundSecret(1)"));
  EXPECT_EQ(gMissionManager.secretsFound, 1);
  EXPECT_EXIT(run("foundSecret(26)"), ::testing::ExitedWithCode(1), "Invalid secret");
}

TEST_F(EventCommands, ObjectivesCompleteOnlyWhenShownAndTheLastStopsTheClock) {
  SMissionInfo& m = gMissionManager.missions[0];
  gMissionManager.active = 1;
  // The timer is in 1/65536 s, so this is 300 seconds, and the completion delay checked below is
  // 10 seconds.
  gRaceEndTimer = 300 * 65536;
  EXPECT_TRUE(run("completedObjective(2)"));
  EXPECT_EQ(m.objectives[1].completed, 0) << "never shown: nothing changes";
  EXPECT_EQ(gGameMessages.getCount(), 0);
  EXPECT_TRUE(run("displayObjective(2)"));
  EXPECT_EQ(m.objectives[1].shown, 1);
  EXPECT_GT(gGameMessages.getCount(), 0) << "the current objectives are listed";
  EXPECT_TRUE(run("unlockObjective(3)"));
  EXPECT_EQ(m.objectives[2].shown, 1);
  gGameMessages.clear();
  EXPECT_TRUE(run("completedObjective(1)"));
  EXPECT_EQ(m.objectives[0].completed, 1);
  ASSERT_EQ(gGameMessages.getCount(), 3);
  EXPECT_STREQ(gGameMessages.getMessage(0)->text, "Completed Objective:");
  EXPECT_STREQ(gGameMessages.getMessage(1)->text, "Find the cabin");
  // Two objectives are still open, so completing the first leaves the countdown alone.
  EXPECT_EQ(gRaceEndTimer, 300 * 65536);
  // Objective 2 has to be completed again because the first attempt was ignored while it was
  // hidden. Both it and 3 have been shown since, so the second command here closes the last open
  // objective.
  EXPECT_TRUE(gEventManager.runCommands("completedObjective(2); completedObjective(3)", 0));
  EXPECT_EQ(gRaceEndTimer, 0) << "the last objective stops the countdown";
  EXPECT_EQ(gMissionManager.completionDelay, 10 * 65536);
  EXPECT_EXIT(run("completedObjective(4)"), ::testing::ExitedWithCode(1), "Invalid objective");
  gMissionManager.missionCount = 0;
  // Even check mode needs a valid current mission for this command: with no missions it ends the
  // process instead of returning an error text.
  EXPECT_EXIT(check("completedObjective(1)"), ::testing::ExitedWithCode(1), "Invalid mission index");
}

TEST_F(EventCommands, RaiseGivesTheFlagItsKind) {
  // The duration words are matched in upper or lower case, and spaces around the arguments are
  // dropped. The three word kinds have no duration and store -1, while a number gives a timed flag
  // that holds the number.
  struct Case {
    const char* command;
    int kind;
    float time;
  } cases[] = {{"raise(a, ONCE)", kFlagOnce, -1.0f},
               {"raise(b,forever)", kFlagForever, -1.0f},
               {"raise(c , clear)", kFlagClear, -1.0f},
               {"raise(d, 2.5)", kFlagTimed, 2.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Without this the flags of earlier cases would still be pending, and pendingFlag(0) would not
    // be the one just raised.
    gEventManager.clearFlags();
    EXPECT_TRUE(run(c.command)) << gEventManager.getError();
    ASSERT_EQ(gEventManager.pendingCount(), 1);
    EXPECT_EQ(gEventManager.pendingFlag(0).kind, c.kind);
    EXPECT_FLOAT_EQ(gEventManager.pendingFlag(0).time, c.time);
  }
  gEventManager.clearFlags();
  EXPECT_TRUE(gEventManager.runCommands("raise(a, once);  raise(b, once) ; ", 0));
  EXPECT_EQ(gEventManager.pendingCount(), 2) << "a trailing empty piece is skipped";
  // An empty piece between two semicolons makes the call fail, unlike the blank left after the
  // last semicolon.
  EXPECT_FALSE(gEventManager.runCommands("raise(a, once);; raise(b, once)", 0));
  EXPECT_TRUE(gEventManager.runCommands("", 0)) << "an empty command part succeeds";
}

}  // namespace
