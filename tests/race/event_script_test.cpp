/*
 * Tests the race's text event script end to end, from text to flags. Text goes through parse into
 * script lines, resolveLabels then checks conditions and commands and links gotos, and run
 * executes the lines from the top against the flag tables of gEventManager. load does the reading
 * and checking for a file and ends the process on a fault. Raised flags wait in a pending table
 * until updateFlags makes them active, so the order of run and update decides which frame sees a
 * flag. Script, flags, missions and checkpoint count are globals, which the fixture resets around
 * each test.
 */
#include "race/event_script.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/io/streams.h"
#include "race/mission.h"
#include "race/race_loop.h"
#include "sim/vehicle.h"
#include "support/temp_dir.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/world_test_support.h"

namespace {

// A level with no objects, empty flag tables and a "scripts" folder in a
// temporary install.
class EventScript : public ::testing::Test {
 protected:
  // The reset guards against globals left behind by other tests in the same process. inDir can
  // take dir.path() here because dir is declared, and so constructed, before it.
  EventScript() : inDir(dir.path()) { resetScriptState(); }
  ~EventScript() override { resetScriptState(); }
  // checkpointCount goes back to 0 as well, and the malformed-condition test depends on that: with
  // no checkpoints even checkpoint 1 is an invalid number.
  static void resetScriptState() {
    gEventScript.clear();
    gEventManager.clearFlags();
    gMissionManager = CMissionManager{};
    checkpointCount = 0;
  }
  // The "scripts/" prefix is added here while tests pass load the bare file name, so load has to
  // look in that folder below the current one.
  void writeScript(const std::string& name, const std::string& text) const { dir.write("scripts/" + name, text); }
  // Parses text into the script; 0 or the file line it stopped at.
  int parse(const std::string& text, std::string* error = nullptr) {
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    // Starts empty so that a caller asking for the error gets a valid string even when parsing
    // succeeds.
    char buffer[kEventErrorSize] = "";
    const int line = gEventScript.parse(&in, buffer, sizeof buffer);
    if (error) *error = buffer;
    return line;
  }
  // One drawn frame: the script, then the flag update.
  void frame(float dt = 1.0f / 60.0f) {
    // The run must come before the update. Flags raised by the run are still pending while it
    // lasts, and the update then makes them visible to the next frame's run.
    gEventScript.run();
    gEventManager.updateFlags(dt);
  }
  // Makes a flag active from the next frame on.
  static void activate(const char* name) {
    // The time of -1 goes with kinds that have no duration. The update with a zero step activates
    // the pending flag without ageing timed flags that are already active.
    gEventManager.raiseFlag(name, kFlagForever, -1.0f);
    gEventManager.updateFlags(0.0f);
  }

  // Members are destroyed in reverse order, so inDir goes before the folder it refers to. Swapping
  // the two would also hand inDir the path of an unconstructed dir.
  TempDir dir;
  ScopedCurrentFolder inDir;
  CleanSituation clean;
};

// With only a set, "a | b & c" gives (1 | 0) & 0 = 0, whereas the usual precedence of & over |
// would give 1 | (0 & 0) = 1. Parentheses restore that grouping in the fourth row.
TEST_F(EventScript, ConditionsRunLeftToRightWithoutPrecedence) {
  activate("a");
  // Raised in mixed case so that neither "upper" nor "UPPER" in the table matches the stored
  // spelling exactly.
  activate("Upper");
  struct Case {
    const char* condition;
    int value;
  } cases[] = {
      {"a | b & c", 0},  // (a | b) & c
      {"a || b && c", 0},
      {"c & b | a", 1},
      {"a | (b & c)", 1},
      {"!b", 1},
      {"!!a", 1},
      {"!(a & b)", 1},
      {"upper & UPPER", 1},  // flag names ignore case
      {"true", 1},
      {"TRUE", 1},
      {"tRuE & !false", 1},
      {".a", 1},  // one leading dot is skipped
      {"  a  ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(gEventManager.evaluateCondition(c.condition, 0), c.value);
    // A second argument of 1 only checks the syntax. A well-formed condition then gives 0 even if
    // it is true, which leaves -1 as the one sign of an error.
    EXPECT_EQ(gEventManager.evaluateCondition(c.condition, 1), 0) << "check-only evaluates to 0";
  }
}

TEST_F(EventScript, MalformedConditionsGiveTheirErrorText) {
  struct Case {
    const char* condition;
    const char* error;
  } cases[] = {
      {"", "Unexpected end of string"},
      {"a &", "Unexpected end of string"},
      {"(a | b", "Matching ')' is missing"},
      {"a b", "Extra characters beginning with 'b'"},
      {"a & #", "Syntax error"},
      {"abcdefghijklmnopqrstuvwxyz012345", "Flag name too long"},  // 32 characters
      {"noSuchThing(1)", "Invalid meta-function"},
      {"chance()", "Error parsing chance parameter"},
      {"chance(often)", "Error parsing chance percent parameter"},
      {"reachedLap(VEHICLE1)", "Error parsing reachedLap parameters"},
      {"reachedLap(VEHICLE1, 0)", "Invalid lap number in reachedLap"},
      {"reachedLap(VEHICLE1, x)", "Error parsing reachedLap lap parameter"},
      {"reachedLap(CAR, 1)", "Error parsing reachedLap vehicle parameter"},
      {"reachedLap(VEHICLE11, 1)", "Invalid vehicle number in reachedLap"},
      {"reachedCheckpoint(VEHICLE1, 1)", "Invalid checkpoint number in reachedCheckpoint"},
      {"odometerInRange(VEHICLE1, 1, x)", "Error parsing odometerInRange high parameter"},
      {"waterLevelInRange(x, 2)", "Error parsing waterLevelInRange low parameter"},
      {"fourWheelsOffGroundXTimes(lots)", "Error parsing fourWheelsOffGroundXTimes numberOfTimes parameter"},
      {"vehicleIn2WD(VEHICLE0)", "Invalid vehicle number in vehicleIn2WD"},
      {"hasWinch(1)", "Error parsing hasWinch condition."},
      {"winchActive(now)", "Error parsing winchActive condition."},
      {"objectsIntersect(CABIN, VEHICLE1)", "Invalid object name in objectsIntersect: CABIN"},
      {"objectsIntersect(VEHICLEX, VEHICLE1)", "Error parsing objectsIntersect vehicle parameter"},
      // Names match without regard to case; the texts name the function as it is written.
      {"REACHEDLAP(VEHICLE1)", "Error parsing reachedLap parameters"},
      {"ReachedCheckpoint(VEHICLE1, x)", "Error parsing reachedCheckpoint checkpoint parameter"},
      {"MILEAGESINCESTARTINRANGE(VEHICLE1)", "Error parsing mileageSinceStartInRange parameters"},
      {"odometerinrange(VEHICLE1, 2)", "Error parsing odometerInRange parameters"},
      {"WaterLevelInRange(1)", "Error parsing waterLevelInRange parameters"},
      {"fourwheelsoffgroundxtimes(lots)", "Error parsing fourWheelsOffGroundXTimes numberOfTimes parameter"},
      {"FOURWHEELSOFFGROUNDXTIMES()", "Error parsing fourWheelsOffGroundXTimes parameter"},
      {"VehicleIn2wd()", "Error parsing vehicleIn2WD parameter"},
      {"VEHICLEIN4WDHIGH()", "Error parsing vehicleIn4WDHigh parameter"},
      {"vehiclein4wdlow()", "Error parsing vehicleIn4WDLow parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    // Check-only mode already rejects bad arguments, not just bad syntax: vehicle numbers outside
    // 1..10, lap 0, a checkpoint beyond checkpointCount and an object name the level doesn't have.
    // That lets a script fail when it is loaded instead of in mid-race.
    EXPECT_EQ(gEventManager.evaluateCondition(c.condition, 1), -1);
    EXPECT_STREQ(gEventManager.getError(), c.error);
  }
}

TEST_F(EventScript, AFlagRaisedOnceIsSeenInTheNextFrameOnly) {
  // The done flag is a latch. It stays active from the second frame on, so "!done" holds in the
  // first run only and ping isn't raised again.
  ASSERT_EQ(parse("!done -> raise(ping, once); raise(done, forever)\n"), 0);
  gEventScript.run();  // frame N raises it
  EXPECT_EQ(gEventManager.evaluateCondition("ping", 0), 0) << "not in the frame that raised it";
  gEventManager.updateFlags(1.0f / 60.0f);
  EXPECT_EQ(gEventManager.evaluateCondition("ping", 0), 1) << "frame N + 1 sees it";
  // This run finds done active and raises nothing, so the update that follows drops ping without a
  // new raise to renew it.
  frame();
  EXPECT_EQ(gEventManager.evaluateCondition("ping", 0), 0) << "gone in frame N + 2";
}

TEST_F(EventScript, ATimedFlagLastsItsTimeOfFrameTime) {
  gEventManager.raiseFlag("timer", kFlagTimed, 0.5f);
  // A power of two, so that repeated subtraction from 0.5 is exact and the comparison with 0
  // doesn't hang on rounding.
  const float dt = 0.125f;
  gEventManager.updateFlags(dt);  // the update that adds it
  // The update that added the flag took nothing off its time. The checks here see 0.5, 0.375, 0.25
  // and 0.125 left, and the fourth update brings the time to exactly 0. A flag goes only when its
  // time is below 0, which takes one more update.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(gEventManager.isFlagActive("timer"));
    gEventManager.updateFlags(dt);
  }
  EXPECT_TRUE(gEventManager.isFlagActive("timer")) << "0.5 s have just passed: the time is 0, not below";
  gEventManager.updateFlags(dt);
  EXPECT_FALSE(gEventManager.isFlagActive("timer"));
  EXPECT_EQ(gEventManager.activeCount(), 0);
}

TEST_F(EventScript, RaisingAgainRestartsAndClearRemoves) {
  gEventManager.raiseFlag("t", kFlagTimed, 0.25f);
  gEventManager.updateFlags(0.0f);
  gEventManager.updateFlags(0.25f);  // time 0
  gEventManager.raiseFlag("T", kFlagTimed, 1.0f);  // the same flag, any case
  // Ageing alone would take the old time from 0 to -0.5 and drop the flag. The pending raise wins,
  // and this step's 0.5 isn't subtracted from the new time.
  gEventManager.updateFlags(0.5f);
  ASSERT_EQ(gEventManager.activeCount(), 1);
  EXPECT_FLOAT_EQ(gEventManager.activeFlag(0).time, 1.0f) << "the pending raise restarts the time";
  // Clearing is itself a pending raise, so the flag goes at the next update and not at this call.
  // clearFlags below needs no update.
  gEventManager.raiseFlag("t", kFlagClear, -1.0f);
  gEventManager.updateFlags(0.0f);
  EXPECT_FALSE(gEventManager.isFlagActive("t"));
  activate("kept");
  gEventManager.clearFlags();
  EXPECT_FALSE(gEventManager.isFlagActive("kept")) << "the level reset empties both tables";
}

TEST_F(EventScript, ParsingSplitsLabelsConditionsAndCommands) {
  ASSERT_EQ(parse("// a comment line\n"
                  "\n"
                  ":start   raise(a, once) // trailing comment\n"
                  "  a & b -> Message(\"Hi\")\r\n"
                  ":seven77\n"
                  "goto start\n"),
            0);
  // Six lines of text give four script lines, since the comment and the blank line take no entry.
  ASSERT_EQ(gEventScript.count, 4);
  EXPECT_STREQ(gEventScript.lines[0].label, "start");
  EXPECT_STREQ(gEventScript.lines[0].condition, "");
  EXPECT_STREQ(gEventScript.lines[0].command, "raise(a, once)");
  // textLine counts lines of the file from 1, skipped ones included, so that messages can point
  // into the text. The index into lines counts kept lines from 0.
  EXPECT_EQ(gEventScript.lines[0].textLine, 3);
  EXPECT_STREQ(gEventScript.lines[1].condition, "a & b");
  EXPECT_STREQ(gEventScript.lines[1].command, "Message(\"Hi\")");
  EXPECT_EQ(gEventScript.lines[1].textLine, 4);
  // Seven characters fit in a label; the loading test shows that eight are too many.
  EXPECT_STREQ(gEventScript.lines[2].label, "seven77");
  // A label alone on its line still takes an entry with an empty command, so a goto has something
  // to land on.
  EXPECT_STREQ(gEventScript.lines[2].command, "");
  EXPECT_EQ(gEventScript.lines[3].gotoTarget, -1) << "resolved later";
  char error[kEventErrorSize] = "";
  // Success is -1 here because 0 is a valid script line index. parse can use 0 for success, as its
  // text lines start at 1.
  EXPECT_EQ(gEventScript.resolveLabels(error, sizeof error), -1) << error;
  EXPECT_EQ(gEventScript.lines[3].gotoTarget, 0);
  EXPECT_EQ(gEventScript.findLabel("START"), 0);
  EXPECT_EQ(gEventScript.findLabel("nowhere"), -1);
}

TEST_F(EventScript, ALabelMayStandAfterBlanksAndAGotoReadsOnlyItsFirstWord) {
  ASSERT_EQ(parse(": spaced raise(a, once)\n"
                  ":other\n"
                  "goto spaced and more\n"),
            0);
  ASSERT_EQ(gEventScript.count, 3);
  EXPECT_STREQ(gEventScript.lines[0].label, "spaced");
  EXPECT_STREQ(gEventScript.lines[0].command, "raise(a, once)");
  char error[kEventErrorSize] = "";
  EXPECT_EQ(gEventScript.resolveLabels(error, sizeof error), -1) << error;
  EXPECT_EQ(gEventScript.lines[2].gotoTarget, 0);
  EXPECT_EQ(parse(":   \n"), 1) << "a ':' with no word after it";
}

TEST_F(EventScript, ResolvingNamesTheOffendingLine) {
  struct Case {
    const char* script;
    int line;
    const char* error;
  } cases[] = {
      {":a raise(x, once)\n:b raise(y, once)\n:A raise(z, once)\n", 2, "Duplicate label 'A' on lines 1 and 3"},
      {"goto nowhere\n", 0, "No such label 'nowhere'"},
      {"raise(x, once)\nx && -> raise(y, once)\n", 1, "Unexpected end of string"},
      {"message(\"hi\")\n", 0, "Unknown command 'message'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // parse only splits the text, so unknown commands, missing labels and broken conditions all
    // pass it and surface in resolveLabels. The last row also shows that command names heed case,
    // unlike flags, labels and meta-functions: "message" is unknown where "Message" is accepted.
    ASSERT_EQ(parse(c.script), 0);
    char error[kEventErrorSize] = "";
    EXPECT_EQ(gEventScript.resolveLabels(error, sizeof error), c.line);
    EXPECT_STREQ(error, c.error);
  }
}

TEST_F(EventScript, AFalseGotoFallsThroughAndATrueOneJumps) {
  ASSERT_EQ(parse("off -> goto skip\n"
                  "raise(fell, forever)\n"
                  "true -> goto end\n"
                  ":skip raise(skipped, forever)\n"
                  ":end raise(ended, forever)\n"),
            0);
  char error[kEventErrorSize] = "";
  ASSERT_EQ(gEventScript.resolveLabels(error, sizeof error), -1) << error;
  // off is never raised, so the first goto isn't taken and the next line raises fell. The third
  // line then jumps past skip to end. The flags can be checked only after the frame's update,
  // which moves them out of the pending table.
  frame();
  EXPECT_TRUE(gEventManager.isFlagActive("fell"));
  EXPECT_FALSE(gEventManager.isFlagActive("skipped"));
  EXPECT_TRUE(gEventManager.isFlagActive("ended"));
}

TEST_F(EventScript, ABackwardGotoLoopStopsAtTheStepLimit) {
  ASSERT_EQ(parse(":top raise(spin, once)\ntrue -> goto top\n"), 0);
  char error[kEventErrorSize] = "";
  // A backward goto is legal when labels are resolved; only the run limits it, by counting the
  // jumps it takes.
  ASSERT_EQ(gEventScript.resolveLabels(error, sizeof error), -1) << error;
  // run returns null when it gets through the script and the error text otherwise.
  const char* failure = gEventScript.run();
  ASSERT_NE(failure, nullptr) << "the run ends instead of looping for ever";
  EXPECT_NE(std::string(failure).find("Too many gotos in one run (at most 16)"), std::string::npos) << failure;
}

TEST_F(EventScript, AFailingCommandStopsTheRunWithItsText) {
  ASSERT_EQ(parse("raise(first, forever)\nMessage(\"x\"); hideObject(GONE)\nraise(never, forever)\n"), 0);
  // Loaded against a level that had GONE; it has gone since.
  const char* failure = gEventScript.run();
  ASSERT_NE(failure, nullptr);
  EXPECT_STREQ(failure, "Invalid object name in 'hideObject' command: GONE");
  // A failed run takes nothing back: first was raised before the failure, is still pending, and
  // becomes active here. Lines after the failing one were never reached.
  gEventManager.updateFlags(0.0f);
  EXPECT_TRUE(gEventManager.isFlagActive("first"));
  EXPECT_FALSE(gEventManager.isFlagActive("never"));
}

TEST_F(EventScript, LoadingFailuresAreFatalAndNameTheLine) {
  // One character more than fits, as 128 is already too long for a condition.
  const std::string longCondition(128, 'c');
  std::string lines129;
  for (int i = 0; i < 129; ++i) lines129 += "raise(f" + std::to_string(i) + ", once)\n";
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"label.sc", "raise(a, once)\n\n:abcdefgh raise(b, once)\n",
       "Error reading script: Label name 'abcdefgh' is too long, text line 3"},
      {"cond.sc", longCondition + " -> raise(a, once)\n", "Error reading script: Condition 'c+' is too long, text line 1"},
      {"long.sc", "// 129 lines follow\n" + lines129, "Error reading script: Script is too long - max is 128 lines, text line 130"},
      {"quote.sc", "true -> Message(\"see http://example\")\n",
       "Syntax error in script: Missing matching '\\)', script line 1"},  // the text ends at "http:"
      {"dup.sc", ":a raise(x, once)\n:a raise(y, once)\n",
       "Syntax error in script: Duplicate label 'a' on lines 1 and 2, script line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeScript(c.name, c.text);
    // The load runs in a child process, so its exit and its half-read script don't touch this one.
    // The message is matched as a regular expression, hence "c+" for the long run of c's and the
    // escaped parenthesis.
    EXPECT_EXIT(gEventScript.load(c.name), ::testing::ExitedWithCode(1), c.message);
  }
  EXPECT_EXIT(gEventScript.load("missing.sc"), ::testing::ExitedWithCode(1), "Unable to open script: missing.sc");
  EXPECT_EXIT(gEventScript.load("../escape.sc"), ::testing::ExitedWithCode(1), "Unable to open script");
}

TEST_F(EventScript, ALoadedScriptRunsEachFrame) {
  writeScript("count.sc", "// counts frames with flags\n!one -> raise(one, forever)\none -> raise(two, once)\n");
  gEventScript.load("count.sc");
  EXPECT_EQ(gEventScript.count, 2);
  EXPECT_STREQ(gEventScript.fileName, "count.sc");
  // In the first frame the second line tests one while it is still pending, so two isn't raised
  // until the second frame.
  frame();
  EXPECT_TRUE(gEventManager.isFlagActive("one"));
  EXPECT_FALSE(gEventManager.isFlagActive("two"));
  frame();
  EXPECT_TRUE(gEventManager.isFlagActive("two"));
  gEventScript.clear();
  EXPECT_EQ(gEventScript.run(), nullptr) << "an empty script does nothing";
}

TEST_F(EventScript, Raising129DistinctFlagsInOneFrameIsFatal) {
  EXPECT_EXIT(
      {
        for (int i = 0; i < 129; ++i) gEventManager.raiseFlag(("flag" + std::to_string(i)).c_str(), kFlagOnce, -1.0f);
      },
      ::testing::ExitedWithCode(1), "Too many flags!");
  // The 129 raises above happened in the child process, so the pending table is still empty here
  // and exactly 128 flags fill it.
  for (int i = 0; i < 128; ++i) gEventManager.raiseFlag(("flag" + std::to_string(i)).c_str(), kFlagOnce, -1.0f);
  gEventManager.raiseFlag("FLAG7", kFlagForever, -1.0f);  // a name already pending takes no new record
  EXPECT_EQ(gEventManager.pendingCount(), 128);
  // The table is full at this point, yet the message is about the name: its length is checked
  // before a free record is looked for.
  EXPECT_EXIT(gEventManager.raiseFlag(std::string(32, 'n').c_str(), kFlagOnce, -1.0f), ::testing::ExitedWithCode(1),
              "Flag name 'n+' is too long");
}

TEST_F(EventScript, MetaFunctionsReadTheRaceAtRunTime) {
  // Two vehicles make VEHICLE3 a number that passes the 1..10 check but has no vehicle in the
  // race, which the last two checks rely on.
  gSituation.vehicleCount = 2;
  CVehicle& second = gSituation.vehicles[1];
  second.laps = 2;
  second.nextcheckpoint = 3;
  second.driveMode = 2;
  checkpointCount = 4;
  // Five lies between the arguments used below: 5.9 meets the condition and 4 doesn't. Likewise
  // the chance rows use only 100 and 0, whose results don't depend on the random draw.
  gMissionManager.groundContactFrames = 5;
  struct Case {
    const char* condition;
    int value;
  } cases[] = {
      {"reachedLap(VEHICLE2, 3)", 1},        // two laps completed: the third lap reached
      {"reachedLap(vehicle2, 4)", 0},
      {"reachedCheckpoint(VEHICLE2, 3)", 1},  // next checkpoint index 3 > 3 - 1
      {"reachedCheckpoint(VEHICLE2, 4)", 0},
      {"vehicleIn4WDLow(VEHICLE2)", 1},
      {"vehicleIn4WDHigh(VEHICLE2)", 0},
      {"vehicleIn2WD(VEHICLE2)", 0},
      {"fourWheelsOffGroundXTimes(5.9)", 1},
      {"fourWheelsOffGroundXTimes(4)", 0},
      {"chance(100)", 1},
      {"chance(0)", 0},
      {"winchInactive()", 1},
      {"hasWinch( )", 0},
      // A number is read as "%d" or "%f" reads it: text after it is ignored.
      {"reachedLap(VEHICLE2, 3rd)", 1},
      {"fourWheelsOffGroundXTimes(5.9 times)", 1},
      {"chance(100 percent)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(gEventManager.evaluateCondition(c.condition, 0), c.value) << gEventManager.getError();
  }
  EXPECT_EQ(gEventManager.evaluateCondition("reachedLap(VEHICLE3, 1)", 1), 0) << "check-only: only the range 1..10";
  // At run time a vehicle that isn't in the race ends the process instead of returning -1, so this
  // needs a child process too.
  EXPECT_EXIT(gEventManager.evaluateCondition("reachedLap(VEHICLE3, 1)", 0), ::testing::ExitedWithCode(1),
              "Invalid run-time vehicle number in reachedLap");
}

// The water level a script tests is the world's water height: the tide's
// current level while the scene is simulated live, the base level otherwise,
// in whole 1/256 ft.
TEST_F(EventScript, TheWaterLevelIsTheWorldsWaterHeight) {
  // Kept and put back by hand, because the fixture doesn't reset it. The loop uses EXPECT, which
  // carries on after a failure, so the restoring lines at the end are still reached.
  const int32_t realTime = gRealTimeFlag;
  // The call with true sets the base level and the one with false moves only the current level,
  // leaving 84 and 84.4. In 1/256 ft steps 84.4 isn't exact (84.4 * 256 = 21606.4), so the ranges
  // below keep a margin round it.
  setWaterLevel(84.0f, true);
  setWaterLevel(84.4f, false);  // the tide stands 0.4 ft above the base
  struct Case {
    int realTime;
    const char* condition;
    int value;
  } cases[] = {
      {1, "waterLevelInRange(84.3, 84.5)", 1},
      {1, "waterLevelInRange(84, 84.2)", 0},
      {0, "waterLevelInRange(84, 84.2)", 1},
      {0, "waterLevelInRange(84.3, 84.5)", 0},
      {0, "waterLevelInRange(83, 84)", 0},  // the high end is not in the range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.condition << ", real time " << c.realTime);
    gRealTimeFlag = c.realTime;
    EXPECT_EQ(gEventManager.evaluateCondition(c.condition, 0), c.value) << gEventManager.getError();
  }
  gRealTimeFlag = realTime;
  resetWater();
}

TEST_F(EventScript, ObjectsIntersectWhenTestPointsLieInsideTheFirstBox) {
  // The corners are relative to the object's position, so this box reaches from z 90 to z 110. The
  // last argument is the radius, 15 here and 2 for the crate.
  auto* marker = addBox<CTriggerBox>("CTriggerBox", CVector(100, 0, 100), 15.0f);
  std::strcpy(marker->name, "MARKER");
  marker->props->minCorner = CVector(-10, -10, -10);
  marker->props->maxCorner = CVector(10, 10, 10);
  auto* crate = addBox<CTriggerBox>("CTriggerBox", CVector(100, 0, 118), 2.0f);
  // Stored in lower case and looked up as "CRATE" further down, which shows that object names
  // ignore case as well.
  std::strcpy(crate->name, "crate");
  crate->props->minCorner = CVector(-1, -1, -1);
  crate->props->maxCorner = CVector(1, 1, 1);
  EXPECT_EQ(gEventManager.evaluateCondition("objectsIntersect(marker, crate)", 0), 0) << "8 ft apart";
  // 110.5 - 1 = 109.5 is below the marker's far face at 110, so some of the crate's corners are
  // inside although its centre is not.
  crate->wPos.z = 110.5f;  // its near corners reach z 109.5
  EXPECT_EQ(gEventManager.evaluateCondition("objectsIntersect(Marker, CRATE)", 0), 1);
  // The centres are now 30 ft apart along x, more than 15 + 2 = 17, while z still overlaps.
  crate->wPos.x = 130.0f;  // beyond the two radii along x
  EXPECT_EQ(gEventManager.evaluateCondition("objectsIntersect(MARKER, CRATE)", 0), 0);
}

}  // namespace
