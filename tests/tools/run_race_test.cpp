// The headless race command as a program, on a sample install made by its
// makers as a new user gets it: the script drives the player's truck round
// one lap ahead of the computer driver, and the command prints the places,
// the points by place and the race record; a time limit ends a race early;
// bad options are refused with their reason; --picture writes the frame
// drawn at a race time; --sound records a few seconds of the race's sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "gfx2d/image_file.h"
#include "support/chat_test_server.h"
#include "support/python_http_server.h"
#include "support/install_copy.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

// One row of the printed results.
struct SResultRow {
  int place = 0;
  std::string name, truck;
  int laps = -1;
  float raceTime = -1.0f, bestLap = -1.0f;
  int points = -1;
  bool bestLapMark = false;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The rows of the results table: a place, a two-word driver name, the truck
// file, laps, race time, best lap, points, and the best-lap mark.
std::vector<SResultRow> resultRows(const std::string& output) {
  std::vector<SResultRow> rows;
  bool inTable = false;
  for (const std::string& line : linesOf(output)) {
    if (line.rfind("place  driver", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    std::istringstream in(line);
    SResultRow row;
    std::string first, second;
    if (!(in >> row.place >> first >> second >> row.truck >> row.laps >> row.raceTime >> row.bestLap >> row.points))
      break;
    row.name = first + " " + second;
    std::string rest;
    std::getline(in, rest);
    row.bestLapMark = rest.find("best lap") != std::string::npos;
    rows.push_back(row);
  }
  return rows;
}

// The computer drivers of the sample install's roster.
bool isRosterName(const std::string& name) {
  for (const char* roster : {"Rusty Vance", "Marla Quinn", "Hank Dorsey", "Juno Park", "Cal Brody", "Tess Okafor",
                             "Wade Lund", "Nell Ashby"})
    if (name == roster) return true;
  return false;
}

// One row of a series event's results: place, a two-word name, the series
// points and this event's money.
struct SSeriesRow {
  int place = 0;
  std::string name;
  int points = -1, money = -1;
  bool player = false;
};

std::vector<SSeriesRow> seriesRows(const std::string& output);

std::string lineStarting(const std::string& output, const std::string& start) {
  for (const std::string& line : linesOf(output))
    if (line.rfind(start, 0) == 0) return line;
  return "";
}

std::vector<SSeriesRow> seriesRows(const std::string& output) {
  std::vector<SSeriesRow> rows;
  bool inTable = false;
  std::istringstream all(output);
  for (std::string line; std::getline(all, line);) {
    if (line.rfind("place  driver", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    std::istringstream in(line);
    SSeriesRow row;
    std::string first, second;
    if (!(in >> row.place >> first >> second >> row.points >> row.money)) break;
    row.name = first + " " + second;
    row.player = line.find("(player)") != std::string::npos;
    rows.push_back(row);
  }
  return rows;
}

class RunRace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The loading steps' trace stays out of the printed results.
    setenv("DUNECREST_DEBUG_LOG", "/dev/null", 1);
    sInstall = new TempDir;
    for (const char* tool : {"make_sample_install", "make_sample_level", "make_sample_truck", "make_sample_race",
                             "make_ai_course"}) {
      const SRun run = runTool(tool, quoted(game()));
      ASSERT_EQ(run.exitCode, 0) << tool << ": " << run.output;
    }
    sSettings = sInstall->read("game/system/stone.ini");
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
    unsetenv("DUNECREST_DEBUG_LOG");
  }
  // Each test starts from the settings file the makers wrote: the mission
  // and the series events write the player's profile back into it.
  void SetUp() override { sInstall->write("game/system/stone.ini", sSettings); }
  static std::string game() { return sInstall->file("game"); }
  // Puts the OpenGL driver in the game folder, as the install's setup does.
  static void installOpenGLDriver() {
    const std::string copy = "cp " + quoted(std::string(DC_DRIVER_FOLDER) + "/fwrgl.so") + " " + quoted(game());
    ASSERT_EQ(std::system(copy.c_str()), 0);
  }
  // Runs the race through the renderer to the picture ("--picture-at 6",
  // "--picture-frame 90", with any more options) and loads it: 640x480.
  static void takePicture(const std::string& renderer, const std::string& when, const char* name,
                          CImageFile& image) {
    const std::string picture = sInstall->file(name);
    const SRun run =
        runTool("run_race", quoted(game()) + " --renderer " + renderer + " --picture " + quoted(picture) + " " + when);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    image.setPath(picture.c_str());
    char error[256] = "";
    ASSERT_EQ(image.load(error, sizeof error), 1) << error;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
  }

  static TempDir* sInstall;
  static inline std::string sSettings;
};
TempDir* RunRace::sInstall = nullptr;

TEST_F(RunRace, ThePlayerWinsASingleRaceOnTheSampleInstall) {
  const SRun run = runTool("run_race", quoted(game()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(lineStarting(run.output, "track "), "track SAMPLE.SIT (Sample Lake), 1 lap, 1 computer driver")
      << run.output;
  EXPECT_EQ(lineStarting(run.output, "2 trucks"), "2 trucks raced: 1 player and 1 computer driver") << run.output;
  EXPECT_NE(lineStarting(run.output, "race ended after ").find("(finished)"), std::string::npos) << run.output;

  const std::vector<SResultRow> rows = resultRows(run.output);
  ASSERT_EQ(rows.size(), 2u) << run.output;
  // The player finished the one lap first: 900 points, and a best lap that
  // is the whole race (one lap earns no best-lap bonus).
  const SResultRow& player = rows[0];
  EXPECT_EQ(player.place, 1);
  EXPECT_EQ(player.name, "Player 1");
  EXPECT_EQ(player.laps, 1);
  EXPECT_GT(player.raceTime, 0.0f);
  EXPECT_FLOAT_EQ(player.bestLap, player.raceTime);
  EXPECT_EQ(player.points, 900);
  EXPECT_FALSE(player.bestLapMark);
  // The computer driver comes second with 700 points: it finishes the lap
  // after the player, or has not finished when the race ends (no time).
  const SResultRow& bot = rows[1];
  EXPECT_EQ(bot.place, 2);
  // A driver of the install's roster (data\\drivers.txt) drives the computer's truck.
  EXPECT_TRUE(isRosterName(bot.name)) << bot.name;
  if (bot.laps == 1)
    EXPECT_GT(bot.raceTime, player.raceTime);
  else
    EXPECT_EQ(bot.raceTime, 0.0f) << "laps " << bot.laps;
  EXPECT_LE(bot.laps, 1);
  EXPECT_EQ(bot.points, 700);
  // The trucks are the install's two.
  EXPECT_NE(player.truck, bot.truck);
  for (const SResultRow* row : {&player, &bot})
    EXPECT_TRUE(row->truck == "sample.trk" || row->truck == "hauler.trk") << row->truck;
  // The record of the last eight places, latest first: this race's only.
  EXPECT_EQ(lineStarting(run.output, "race record"), "race record (latest first): 1 0 0 0 0 0 0 0") << run.output;
}

TEST_F(RunRace, ATimeLimitEndsTheRaceUnfinished) {
  const SRun run = runTool("run_race", "--seconds 2 --opponents 0 " + quoted(game()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(lineStarting(run.output, "track "), "track SAMPLE.SIT (Sample Lake), 1 lap, 0 computer drivers");
  EXPECT_EQ(lineStarting(run.output, "1 truck"), "1 truck raced: 1 player and 0 computer drivers") << run.output;
  EXPECT_EQ(lineStarting(run.output, "race ended after "), "race ended after 2.0 s (time limit reached)")
      << run.output;
  const std::vector<SResultRow> rows = resultRows(run.output);
  ASSERT_EQ(rows.size(), 1u) << run.output;
  EXPECT_EQ(rows[0].laps, 0);
  EXPECT_EQ(rows[0].raceTime, 0.0f);
}

TEST_F(RunRace, SevenComputerDriversFillTheSampleLevelsEightGridPlaces) {
  const SRun run = runTool("run_race", "--opponents 7 --seconds 2 " + quoted(game()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(lineStarting(run.output, "track "), "track SAMPLE.SIT (Sample Lake), 1 lap, 7 computer drivers");
  EXPECT_EQ(lineStarting(run.output, "8 trucks"), "8 trucks raced: 1 player and 7 computer drivers") << run.output;
  const std::vector<SResultRow> rows = resultRows(run.output);
  ASSERT_EQ(rows.size(), 8u) << run.output;
  for (int place = 1; place <= 8; ++place) {
    SCOPED_TRACE(place);
    EXPECT_EQ(rows[size_t(place - 1)].place, place);
    EXPECT_EQ(rows[size_t(place - 1)].laps, 0);
  }
}

TEST_F(RunRace, TheScriptedPlayerGetsRoundTheGroveAndFinishesTwoLaps) {
  // On the second lap the line from the first gate to the second cuts
  // through the infield grove: wedged against a tree, the script backs off
  // and goes round it, and the race finishes long before its time limit.
  const SRun run = runTool("run_race", "--laps 2 --seconds 240 " + quoted(game()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(lineStarting(run.output, "track "), "track SAMPLE.SIT (Sample Lake), 2 laps, 1 computer driver");
  EXPECT_NE(lineStarting(run.output, "race ended after ").find("(finished)"), std::string::npos) << run.output;
  const std::vector<SResultRow> rows = resultRows(run.output);
  ASSERT_EQ(rows.size(), 2u) << run.output;
  EXPECT_EQ(rows[0].name, "Player 1");
  EXPECT_EQ(rows[0].laps, 2);
  EXPECT_GT(rows[0].raceTime, 0.0f);
  EXPECT_LT(rows[0].bestLap, rows[0].raceTime);
  EXPECT_EQ(lineStarting(run.output, "race record"), "race record (latest first): 1 0 0 0 0 0 0 0") << run.output;
}

// As a new user would try it: the frame one second into the race, drawn
// in software, with the start countdown's band across the bottom.
TEST_F(RunRace, WritesThePictureOfTheFrameAtARaceTime) {
  const std::string picture = sInstall->file("frame.tga");
  const SRun run =
      runTool("run_race", quoted(game()) + " --renderer software --picture " + quoted(picture) + " --picture-at 1");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("stopped after the picture"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(picture + " written"), std::string::npos) << run.output;
  CImageFile image;
  image.setPath(picture.c_str());
  char error[256] = "";
  ASSERT_EQ(image.load(error, sizeof error), 1) << error;
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  for (int x : {2, 100, 637}) EXPECT_EQ(image.getPixel(x, 477) & 0xFFFFFFu, 0u) << "the band at " << x;
  int white = 0;
  for (int x = 200; x < 440; ++x)
    for (int y = 450; y < 478; ++y) {
      const uint32_t p = image.getPixel(x, y);
      white += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200;
    }
  EXPECT_GT(white, 30) << "RACE STARTS IN ...";
}

// Through the OpenGL driver the debug read-outs lie in the 2D drawing window
// that spans the screen, as in software: the frame's counts at the bottom
// left, its rates at the bottom right, the truck's place at the top right;
// nothing of them over the middle of the scene. The second read-out (the
// world's numbers in the built-in font) shows through the driver as it does
// in software: the pixels it sets in the software frame are, for the most
// part, the same in the driver's (the counts of the frame differ).
TEST_F(RunRace, TheDebugReadoutsThroughTheOpenGLDriverSitInTheScreensCorners) {
  ASSERT_NO_FATAL_FAILURE(installOpenGLDriver());
  auto frame = [&](const std::string& renderer, const std::string& extra, const char* name, CImageFile& image) {
    takePicture(renderer, "--picture-at 6" + extra, name, image);
  };
  CImageFile plain, readouts, softwarePlain, softwareReadouts;
  ASSERT_NO_FATAL_FAILURE(frame("fwrgl", "", "plain.tga", plain));
  ASSERT_NO_FATAL_FAILURE(frame("fwrgl", " --debug-readouts", "readouts.tga", readouts));
  ASSERT_NO_FATAL_FAILURE(frame("software", "", "software_plain.tga", softwarePlain));
  ASSERT_NO_FATAL_FAILURE(frame("software", " --debug-readouts", "software_readouts.tga", softwareReadouts));
  auto rgb = [](CImageFile& image, int x, int y) { return image.getPixel(x, y) & 0xFFFFFFu; };
  auto changed = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += rgb(plain, x, y) != rgb(readouts, x, y);
    return n;
  };
  EXPECT_EQ(changed(100, 40, 440, 340), 0) << "the middle of the scene";
  EXPECT_GT(changed(0, 440, 160, 480), 10) << "the frame's counts";
  EXPECT_GT(changed(520, 420, 640, 480), 10) << "the frame rates";
  EXPECT_GT(changed(440, 0, 640, 24), 10) << "the truck's place";
  // The first read-out prints in palette colour 4, the install's (170, 0, 0).
  auto colourFour = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = readouts.getPixel(x, y);
        n += std::abs(int(p >> 16 & 0xFF) - 170) <= 6 && (p >> 8 & 0xFF) <= 6 && (p & 0xFF) <= 6;
      }
    return n;
  };
  EXPECT_GT(colourFour(0, 440, 160, 480), 10) << "the frame's counts in colour 4";
  EXPECT_GT(colourFour(520, 420, 640, 480), 10) << "the frame rates in colour 4";
  EXPECT_GT(colourFour(440, 0, 640, 24), 10) << "the truck's place in colour 4";
  // The second read-out: of the pixels it sets in software, the share the
  // driver's picture shows the same.
  auto sameAsSoftware = [&](int x0, int y0, int x1, int y1) {
    int set = 0, same = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        if (rgb(softwarePlain, x, y) == rgb(softwareReadouts, x, y)) continue;
        ++set;
        same += rgb(softwareReadouts, x, y) == rgb(readouts, x, y);
      }
    return set > 0 ? double(same) / double(set) : 0.0;
  };
  EXPECT_GT(sameAsSoftware(0, 0, 400, 22), 0.5) << "the sector, position and level lines at the top";
  EXPECT_GT(sameAsSoftware(0, 436, 200, 458), 0.5) << "\"Tire force\" and the card allocations";
  EXPECT_GT(sameAsSoftware(0, 469, 400, 480), 0.5) << "the mode line";
  EXPECT_GT(sameAsSoftware(470, 348, 640, 436), 0.5) << "the counts against their limits";
}

// Esc pressed at a frame of the race loop (during the start countdown)
// opens the pause menu, and the picture taken at a later frame shows it:
// the menu's dark panel over the middle of the scene, with its selected row
// lit, where the frame taken without the key shows the scene. The panel and its lit row lie on the
// same rows through the software renderer and the OpenGL driver.
TEST_F(RunRace, AKeyPressedAtAFrameOpensThePauseMenuInThePicture) {
  ASSERT_NO_FATAL_FAILURE(installOpenGLDriver());
  auto frame = [&](const std::string& renderer, const std::string& extra, const char* name, CImageFile& image) {
    takePicture(renderer, "--picture-frame 90" + extra, name, image);
  };
  // Per row: panel pixels (dark and bluish) across the panel's left part,
  // where the sky lies behind it (the sun's glare lightens its right part),
  // and pixels of the lit row (mid grey) across the middle of the screen.
  auto dark = [](uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r < 24 && g < 32 && b < 48 && b > r;
  };
  auto lit = [](uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > 80 && r < 130 && std::abs(r - g) < 8 && std::abs(b - r) < 12;
  };
  struct SRows {
    int firstPanel = -1, firstLit = -1, lastLit = -1, panelRows = 0;
  };
  auto rowsOf = [&](CImageFile& image) {
    SRows rows;
    for (int y = 0; y < 480; ++y) {
      int darkCount = 0, litCount = 0;
      for (int x = 210; x < 290; ++x) darkCount += dark(image.getPixel(x, y));
      for (int x = 225; x < 420; ++x) litCount += lit(image.getPixel(x, y));
      if (darkCount > 40) {
        ++rows.panelRows;
        if (rows.firstPanel < 0) rows.firstPanel = y;
      }
      if (litCount > 100) {
        if (rows.firstLit < 0) rows.firstLit = y;
        rows.lastLit = y;
      }
    }
    return rows;
  };
  CImageFile racing, software, opengl;
  ASSERT_NO_FATAL_FAILURE(frame("software", "", "racing.tga", racing));
  ASSERT_NO_FATAL_FAILURE(frame("software", " --press 60:Esc", "paused_software.tga", software));
  ASSERT_NO_FATAL_FAILURE(frame("fwrgl", " --press 60:Esc", "paused_fwrgl.tga", opengl));
  EXPECT_LT(rowsOf(racing).panelRows, 10) << "no panel without the key";
  const SRows a = rowsOf(software), b = rowsOf(opengl);
  EXPECT_GT(a.panelRows, 60) << "the panel through software";
  EXPECT_GT(b.panelRows, 60) << "the panel through OpenGL";
  ASSERT_GE(a.firstLit, 0) << "the selected row through software";
  ASSERT_GE(b.firstLit, 0) << "the selected row through OpenGL";
  EXPECT_LT(a.firstPanel, a.firstLit);
  EXPECT_GT(a.lastLit - a.firstLit, 6) << "the selected row's height";
  EXPECT_EQ(a.firstPanel, b.firstPanel) << "the panel's top";
  EXPECT_EQ(a.firstLit, b.firstLit) << "the selected row's top";
  EXPECT_EQ(a.lastLit, b.lastLit) << "the selected row's bottom";
}

TEST_F(RunRace, TheSampleMissionIsCompletedItsSecretFoundAndItsRewardsPaid) {
  const SRun run = runTool("run_race", "--mission gates.msn " + quoted(game()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(lineStarting(run.output, "mission gates.msn ("), "mission gates.msn (Lake Gates) on SAMPLE_M.SIT")
      << run.output;
  // The mission pays $5,000 on the profile's $20,000 and unlocks the second mission.
  EXPECT_EQ(lineStarting(run.output, "mission gates.msn:"),
            "mission gates.msn: objectives 2/2, secrets 1/1, money 20000 -> 25000")
      << run.output;
  EXPECT_EQ(lineStarting(run.output, "unlocked: "), "unlocked: gates2.msn") << run.output;
  // The profile written afterwards keeps both.
  std::ifstream settings(sInstall->file("game/system/stone.ini"));
  std::stringstream text;
  text << settings.rdbuf();
  EXPECT_NE(text.str().find("Mission_0=gates\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("MissionUL_0=gates2\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("missionCount=1"), std::string::npos);
}

// The career's first sample event (a one-lap race for a purse of 10000, paid
// as 13000) and then its last (two laps, 16000 paid as 20500): the roster's
// drivers race the player, each place earns its points and share of the
// purse, the player's money rises by the player's share, and the second
// event goes on with the first one's drivers and points.
TEST_F(RunRace, TheSampleSeriesEventsPayPointsAndMoneyByPlace) {
  const int placePoints[8] = {10, 6, 5, 4, 3, 2, 1, 1};
  const int sharePercent[8] = {30, 20, 15, 10, 7, 6, 4, 3};
  struct SEvent {
    int index, purse;
    const char* heading;
  };
  const SEvent events[] = {{0, 13000, "series lakecup.ini (Lake Cup), event 1 of 2 on SAMPLE.SIT, 1 lap, purse 13000"},
                           {1, 20500, "series lakecup.ini (Lake Cup), event 2 of 2 on SAMPLE.SIT, 2 laps, purse 20500"}};
  std::vector<SSeriesRow> first;
  for (const SEvent& e : events) {
    SCOPED_TRACE(e.index);
    // As a new user runs it: run_race <game folder> --series 0 --event <k> --autopilot.
    const SRun run = runTool("run_race", quoted(game()) + " --series 0 --event " + std::to_string(e.index) + " --autopilot");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(lineStarting(run.output, "series "), e.heading) << run.output;
    const std::vector<SSeriesRow> rows = seriesRows(run.output);
    ASSERT_EQ(rows.size(), 2u) << "the player and one computer driver: " << run.output;
    int playerMoney = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
      const SSeriesRow& r = rows[i];
      SCOPED_TRACE(r.name);
      EXPECT_EQ(r.place, int(i) + 1);
      EXPECT_TRUE(r.player ? r.name == "Player 1" : isRosterName(r.name)) << run.output;
      // The place's share, and 1 % of the purse for each of up to five achievements.
      const int share = e.purse * sharePercent[i] / 100;
      EXPECT_GE(r.money, share) << run.output;
      EXPECT_LE(r.money, share + 5 * e.purse / 100 + 5) << run.output;
      EXPECT_EQ((r.money - share) % (e.purse / 100), 0) << run.output;
      if (r.player) playerMoney = r.money;
      if (e.index == 0) {
        EXPECT_GE(r.points, placePoints[i]);
        EXPECT_LE(r.points, placePoints[i] + 4);
      }
    }
    ASSERT_GT(playerMoney, 0) << "the player finished: " << run.output;
    // The profile's money before and after.
    const std::string money = lineStarting(run.output, "money ");
    int before = 0, after = 0;
    ASSERT_EQ(std::sscanf(money.c_str(), "money %d -> %d", &before, &after), 2) << run.output;
    EXPECT_EQ(after, before + playerMoney) << "the player did not win the series: no prize";
    if (e.index == 0) {
      first = rows;
      EXPECT_EQ(lineStarting(run.output, "series progress"), "series progress 1, completed 0 times");
      continue;
    }
    // The same two drivers, each with more points than after the first event.
    for (const SSeriesRow& r : rows) {
      bool found = false;
      for (const SSeriesRow& earlier : first)
        if (earlier.name == r.name) {
          found = true;
          EXPECT_GT(r.points, earlier.points) << r.name << "\n" << run.output;
        }
      EXPECT_TRUE(found) << r.name << " did not race the first event\n" << run.output;
    }
    EXPECT_EQ(lineStarting(run.output, "series progress"), "series progress 0, completed 1 time");
  }
}

TEST_F(RunRace, RefusesBadOptionsWithTheirReason) {
  struct SCase {
    const char* options;
    int exitCode;
    const char* text;
  };
  const SCase cases[] = {
      {"--laps 0", 1, "--laps must be 1..20"},
      {"--laps 21", 1, "--laps must be 1..20"},
      {"--opponents 8", 1, "--opponents must be 0..7"},
      {"--seconds 0", 1, "--seconds must be a positive number"},
      {"--renderer fancy", 1, "--renderer must be none, software or fwrgl"},
      {"--picture a.tga", 1, "--picture goes with --picture-at or --picture-frame"},
      {"--picture a.tga --picture-at 1 --picture-frame 9 --renderer software", 1,
       "--picture-at and --picture-frame exclude each other"},
      {"--picture a.tga --picture-frame 0 --renderer software", 1, "--picture-frame must be 1 or more"},
      {"--press Esc", 1, "--press takes <frame>:<key> pairs, frames from 1"},
      {"--press 0:Esc", 1, "--press takes <frame>:<key> pairs, frames from 1"},
      {"--press 20:Escape", 1, "--press takes <frame>:<key> pairs, frames from 1"},
      {"--press 20:Esc,", 1, "--press takes <frame>:<key> pairs, frames from 1"},
      {"--press 20:-", 1, "--press takes <frame>:<key> pairs, frames from 1"},
      {"--picture a.tga --picture-at -1 --renderer software", 1, "--picture-at must be 0 or more seconds"},
      {"--picture a.tga --picture-at 1", 1, "--picture needs --renderer software or fwrgl"},
      {"--track nosuch.sit", 1, "the track nosuch.sit is not listed"},
      {"--fast", 2, "unknown option '--fast'"},
      {"--host --join 127.0.0.1:7647", 1, "--host and --join exclude each other"},
      {"--host --lobby-seconds 0", 1, "--lobby-seconds must be a positive number"},
      {"--say hello", 1, "--lobby-seconds and --say need --host or --join"},
      {"--join nowhere", 1, "not an address:port: nowhere"},
      {"--connect --host", 1, "--connect excludes --host and --join"},
      {"--connect --say hi", 1, "--say needs --host or --join"},
      {"--host --sound race.wav", 1, "--sound needs a race, not a lobby"},
      {"--mission gates.msn --laps 2", 1, "--mission takes no --track, --laps"},
      {"--mission nosuch.msn", 1, "the mission nosuch.msn is not in the missions folder"},
      {"--series 0", 1, "--series and --event go together"},
      {"--series 0 --event 20", 1, "--event must be 0..19"},
      {"--series 0 --event 0 --laps 2", 1, "--series takes no --track, --laps"},
      {"--series 1 --event 0", 1, "no series 1: the install has 1"},
      {"--series 0 --event 2", 1, "no event 2: the install has 2"},
      {"--weather 4", 1, "--weather must be 0..3"},
      {"--time-of-day 2", 1, "--time-of-day must be 0 or 1"},
      {"--host --weather 3", 1, "--weather and --time-of-day need a single race"},
      {"--replay-in a.rpl --time-of-day 1", 1, "--weather and --time-of-day need a single race"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.options);
    const SRun run = runTool("run_race", std::string(c.options) + " " + quoted(game()));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
  }
  const SRun missing = runTool("run_race", quoted(sInstall->file("no such folder")));
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  EXPECT_NE(missing.output.find("cannot enter"), std::string::npos) << missing.output;
}

bool hasLine(const std::string& output, const std::string& line) {
  for (const std::string& l : linesOf(output))
    if (l == line) return true;
  return false;
}

// A host ("Hostess") and a joining side ("Visitor"), each from its own copy
// of the install, over loopback; both run with their options to their ends.
struct SHostAndClient {
  SRun host, client;
  std::string address;  // the host's, as the client joined it
};
SHostAndClient hostAndJoin(const std::string& game, const std::string& hostOptions, const std::string& clientOptions) {
  SHostAndClient runs;
  TempDir dir;
  const uint16_t port = freeUdpPort();
  if (port == 0) {
    ADD_FAILURE() << "no free UDP port";
    return runs;
  }
  const std::string hostFolder =
      namedInstallCopy(dir, game, "host", "Hostess", "[Network]\nlanPortNumber=" + std::to_string(port) + "\n");
  const std::string clientFolder = namedInstallCopy(dir, game, "client", "Visitor", "");
  CToolRun host("run_race", "--host " + hostOptions + " " + quoted(hostFolder));
  if (!host.started()) {
    ADD_FAILURE() << "the host did not start";
    return runs;
  }
  runs.address = "127.0.0.1:" + std::to_string(port);
  runs.client = runTool("run_race", "--join " + runs.address + " " + clientOptions + " " + quoted(clientFolder));
  runs.host = host.finish();
  return runs;
}

// Two games on one machine, each from its own install: one hosts, the other
// joins, says hello in the lobby and leaves with notice.
TEST_F(RunRace, TwoProgramsMeetInALobbyChatAndPart) {
  const SHostAndClient runs = hostAndJoin(game(), "--lobby-seconds 7", "--lobby-seconds 4 --say hello");
  const std::string& hostOutput = runs.host.output;
  const SRun& client = runs.client;
  const std::string& address = runs.address;
  EXPECT_EQ(runs.host.exitCode, 0) << hostOutput;
  EXPECT_EQ(client.exitCode, 0) << client.output;

  EXPECT_TRUE(hasLine(hostOutput, "message: Visitor joined the game")) << hostOutput;
  EXPECT_TRUE(hasLine(hostOutput, "players: Hostess (here) (ready), Visitor (ready)")) << hostOutput;
  EXPECT_TRUE(hasLine(hostOutput, "message: Visitor> hello")) << hostOutput;
  EXPECT_TRUE(hasLine(hostOutput, "message: Visitor left the game.")) << hostOutput;
  EXPECT_LT(hostOutput.find("Visitor> hello"), hostOutput.find("Visitor left the game.")) << hostOutput;
  EXPECT_TRUE(hasLine(hostOutput, "left the game")) << hostOutput;

  EXPECT_TRUE(hasLine(client.output, "joined " + address)) << client.output;
  EXPECT_TRUE(hasLine(client.output, "players: Hostess (ready), Visitor (here) (ready)")) << client.output;
  EXPECT_TRUE(hasLine(client.output, "message: Visitor> hello")) << client.output;
  EXPECT_TRUE(hasLine(client.output, "message: You have disconnected from the game.")) << client.output;
  // Each saw the settings serial grow as the other's state came in.
  EXPECT_NE(client.output.find("settings serial "), std::string::npos) << client.output;
}

// The lobby chat: two programs, each from its own install, meet in a room of
// ngircd behind the chat relay and each prints the other's line.
TEST_F(RunRace, TwoProgramsMeetInAChatRoomAndHearEachOther) {
  chatserver::ChatTestServer server(toolsFolder() + "/chat_relay");
  ASSERT_TRUE(server.ok()) << server.failure();
  TempDir dir;
  const std::string first = namedInstallCopy(dir, game(), "first", "Dusty", "");
  const std::string second = namedInstallCopy(dir, game(), "second", "Rusty", "");
  const std::string chat = "--chat 127.0.0.1:" + std::to_string(server.relayPort()) + " --room Lobby --seconds 8 ";
  const std::string firstCommand = toolsFolder() + "/run_race " + chat + "--say 'hello from Dusty' " + quoted(first) + " 2>&1";
  FILE* firstPipe = popen(firstCommand.c_str(), "r");
  ASSERT_NE(firstPipe, nullptr);
  const SRun secondRun = runTool("run_race", chat + "--say 'hello from Rusty' " + quoted(second));
  std::string firstOutput;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, firstPipe)) > 0;) firstOutput.append(buffer, n);
  const int firstStatus = pclose(firstPipe);
  ASSERT_TRUE(WIFEXITED(firstStatus)) << firstOutput;
  EXPECT_EQ(WEXITSTATUS(firstStatus), 0) << firstOutput;
  EXPECT_EQ(secondRun.exitCode, 0) << secondRun.output;
  for (const std::string* output : {static_cast<const std::string*>(&firstOutput), &secondRun.output}) {
    EXPECT_TRUE(hasLine(*output, "chat: joined Lobby")) << *output;
    EXPECT_TRUE(hasLine(*output, "message: Dusty> hello from Dusty")) << *output;
    EXPECT_TRUE(hasLine(*output, "message: Rusty> hello from Rusty")) << *output;
    EXPECT_TRUE(hasLine(*output, "left the chat")) << *output;
  }
  EXPECT_NE(firstOutput.find("users: "), std::string::npos) << firstOutput;
  EXPECT_NE(firstOutput.find("Dusty (here)"), std::string::npos) << firstOutput;
  EXPECT_NE(secondRun.output.find("Rusty (here)"), std::string::npos) << secondRun.output;
  // The chat options are checked before anything starts.
  const struct {
    const char* options;
    const char* text;
  } refusals[] = {
      {"--chat 127.0.0.1:1", "--chat and --room go together"},
      {"--chat 127.0.0.1:1 --room Lobby --host", "--chat excludes --host, --join, --connect, --track-search and --download"},
      {"--chat 127.0.0.1:1 --room SixteenCharsLong", "--room needs a name of 1 to 15 characters"},
      {"--chat nowhere --room Lobby --seconds 1", "not a host:port: nowhere"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.options);
    const SRun run = runTool("run_race", std::string(r.options) + " " + quoted(game()));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(r.text), std::string::npos) << run.output;
  }
}

// Going online: the master-server list served by Python's own web server,
// named by DUNECREST_MASTER_URL, gives two chat servers and the track-query
// address.
TEST_F(RunRace, ConnectReadsTheMasterListOfTheLocalServer) {
  TempDir dir;
  dir.write("list/dunecrest2-backend.txt",
            "irc: chat-one.invalid:6667 27900 \"Chat One\"\n"
            "irc: chat-two.invalid:6668 27901 \"Chat Two\"\n"
            "trackQueryUrl: http://tracks.invalid/search.cgi\n");
  httptest::PythonHttpServer python(dir.file("list"));
  ASSERT_TRUE(python.ok()) << python.startupText();
  setenv("DUNECREST_MASTER_URL", python.url("/dunecrest2-backend.txt").c_str(), 1);
  const SRun run = runTool("run_race", "--connect --lobby-seconds 20 " + quoted(game()));
  unsetenv("DUNECREST_MASTER_URL");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(hasLine(run.output, "message: Contacting master server...")) << run.output;
  EXPECT_TRUE(hasLine(run.output, "message: Contacted master server OK.")) << run.output;
  EXPECT_TRUE(hasLine(run.output, "connected")) << run.output;
  EXPECT_TRUE(hasLine(run.output, "chat server: Chat One at chat-one.invalid:6667 (UDP port 27900)")) << run.output;
  EXPECT_TRUE(hasLine(run.output, "chat server: Chat Two at chat-two.invalid:6668 (UDP port 27901)")) << run.output;
  EXPECT_TRUE(hasLine(run.output, "track query: http://tracks.invalid/search.cgi")) << run.output;
  EXPECT_NE(run.output.find("status: Contacting the master server..."), std::string::npos) << run.output;
}

// The web track search and a download, both from Python's own web server
// (it serves the answer file whatever the query): the search lists the
// answer's records; the download leaves the lite track the sample makers
// wrote in "customtracks", listed once in its track list however often it
// comes, and the track then races.
TEST_F(RunRace, SearchesTheWebTracksAndDownloadsOneThatThenRaces) {
  TempDir dir;
  const std::string folder = namedInstallCopy(dir, game(), "player", "Player", "");
  httptest::PythonHttpServer python(dir.file("web"));
  std::filesystem::create_directories(dir.file("web/tracks"));
  ASSERT_TRUE(python.ok()) << python.startupText();
  std::filesystem::copy_file(game() + "/customtracks/sample.lte", dir.file("web/tracks/dunes.lte"));
  const std::string trackUrl = python.url("/tracks/dunes.lte");
  dir.write("web/dunecrest2-backend.txt", "trackQueryUrl: " + python.url("/search.txt") + "\n");
  dir.write("web/search.txt",
            "--PAK_CHOOIE_UNF--\n2\n0\n"
            "STARTMU\n" + trackUrl + "\nDune Run\nSand and lake\nAnn Author\n4321\ncircuit\nL\n2003-07-15\n42\n"
            "STARTMU\nhttp://127.0.0.1:1/packs/big.pod\nBig Pack\n\nBob\n99999\nrally\nP\n2004-01-02\n7\n"
            "--GRABUALSA--\n");
  setenv("DUNECREST_MASTER_URL", python.url("/dunecrest2-backend.txt").c_str(), 1);
  const SRun search = runTool("run_race", "--track-search \"Dune Run\" --lobby-seconds 20 " + quoted(folder));
  const SRun first = runTool("run_race", "--download " + trackUrl + " --lobby-seconds 20 " + quoted(folder));
  const SRun again = runTool("run_race", "--download " + trackUrl + " --lobby-seconds 20 " + quoted(folder));
  const SRun refused = runTool("run_race", "--download http://127.0.0.1:1/a/x.zip --lobby-seconds 20 " + quoted(folder));
  unsetenv("DUNECREST_MASTER_URL");

  EXPECT_EQ(search.exitCode, 0) << search.output;
  EXPECT_TRUE(hasLine(search.output, "tracks found: 2 (paging 0, 2)")) << search.output;
  EXPECT_TRUE(hasLine(search.output, "track: dunes.lte \"Dune Run\" by Ann Author, 4321 bytes, circuit, lite track, "
                                     "created 2003/7/15, 42 downloads, " + trackUrl))
      << search.output;
  EXPECT_TRUE(hasLine(search.output, "track: big.pod \"Big Pack\" by Bob, 99999 bytes, rally, track archive, "
                                     "created 2004/1/2, 7 downloads, http://127.0.0.1:1/packs/big.pod"))
      << search.output;

  EXPECT_EQ(first.exitCode, 0) << first.output;
  EXPECT_TRUE(hasLine(first.output, "download done: Received dunes.lte from 127.0.0.1 OK.")) << first.output;
  EXPECT_EQ(again.exitCode, 0) << again.output;
  std::ifstream original(game() + "/customtracks/sample.lte", std::ios::binary);
  std::ifstream copied(folder + "/customtracks/dunes.lte", std::ios::binary);
  const std::string originalBytes((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
  const std::string copiedBytes((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(copiedBytes.empty());
  EXPECT_EQ(copiedBytes, originalBytes);
  std::ifstream list(folder + "/customtracks/tracklist.txt");
  int listed = 0;
  for (std::string line; std::getline(list, line);) listed += line == "dunes.lte" ? 1 : 0;
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_TRUE(hasLine(refused.output, "download refused: Can't determine file type from filename extension '.zip'"))
      << refused.output;

  const SRun race = runTool("run_race", "--track dunes.lte --seconds 2 --opponents 0 " + quoted(folder));
  EXPECT_EQ(race.exitCode, 0) << race.output;
  EXPECT_EQ(lineStarting(race.output, "track ").rfind("track dunes.lte (", 0), 0u) << race.output;
}

// A host in its lobby answers a LAN search sent straight to its port with
// the 100-byte server information, returning the searcher's clock value.
TEST_F(RunRace, HostInItsLobbyAnswersALanSearch) {
  TempDir dir;
  const uint16_t port = freeUdpPort();
  ASSERT_NE(port, 0);
  const std::string hostFolder =
      namedInstallCopy(dir, game(), "host", "Hostess", "[Network]\nlanPortNumber=" + std::to_string(port) + "\n");
  CToolRun host("run_race", "--host --lobby-seconds 4 " + quoted(hostFolder));
  ASSERT_TRUE(host.started());

  const int searcher = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(searcher, 0);
  sockaddr_in hostAddress{};
  hostAddress.sin_family = AF_INET;
  hostAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  hostAddress.sin_port = htons(port);
  // Type 19 on the wire: the type, three zero bytes, the clock value (little-endian).
  const unsigned char request[8] = {19, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
  std::vector<unsigned char> answer;
  for (int attempt = 0; attempt < 100 && answer.empty(); ++attempt) {
    sendto(searcher, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&hostAddress), sizeof hostAddress);
    pollfd p{searcher, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    unsigned char buffer[512];
    const ssize_t n = recv(searcher, buffer, sizeof buffer, 0);
    if (n > 0 && buffer[0] == 20) answer.assign(buffer, buffer + n);
  }
  close(searcher);
  const std::string hostOutput = host.finish().output;
  EXPECT_EQ(host.finish().exitCode, 0) << hostOutput;

  ASSERT_EQ(answer.size(), 96u) << hostOutput;  // the 100-byte record less its length word
  EXPECT_EQ(answer[4] | answer[5] << 8 | answer[6] << 16 | answer[7] << 24, 0x12345678);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.data() + 8)), "Hostess");
  EXPECT_EQ(answer[8 + 80], 1);  // the platform
  EXPECT_EQ(answer[8 + 84], 1);  // one human player
}

// A truck's printed position: race time and place.
struct STruckLine {
  std::string name;
  double t = 0;
  double x = 0, y = 0, z = 0;
  bool here = false;
};

std::vector<STruckLine> truckLines(const std::string& output) {
  std::vector<STruckLine> out;
  for (const std::string& line : linesOf(output)) {
    if (line.rfind("truck ", 0) != 0) continue;
    const size_t at = line.find(" t=");
    if (at == std::string::npos) continue;
    STruckLine l;
    l.name = line.substr(6, at - 6);
    if (std::sscanf(line.c_str() + at, " t=%lf pos %lf %lf %lf", &l.t, &l.x, &l.y, &l.z) != 4) continue;
    l.here = line.size() > 5 && line.compare(line.size() - 5, 5, " here") == 0;
    out.push_back(l);
  }
  return out;
}

// How far a truck's printed place lies from the straight line between two others.
double distanceToSegment(const STruckLine& p, const STruckLine& a, const STruckLine& b) {
  const double abx = b.x - a.x, aby = b.y - a.y, abz = b.z - a.z;
  const double length2 = abx * abx + aby * aby + abz * abz;
  double f = length2 > 0 ? ((p.x - a.x) * abx + (p.y - a.y) * aby + (p.z - a.z) * abz) / length2 : 0.0;
  f = std::clamp(f, 0.0, 1.0);
  return std::hypot(p.x - (a.x + f * abx), p.y - (a.y + f * aby), p.z - (a.z + f * abz));
}

// Two games race each other over loopback, each from its own install: both
// pass the meeting points, exchange garages, drive the sample circuit, see
// the other's truck about where its owner has it, agree on the results and
// leave with notice.
TEST_F(RunRace, TwoProgramsRaceEachOtherOverTheNetwork) {
  const SHostAndClient runs = hostAndJoin(game(), "--players 2 --laps 1 --lobby-seconds 30 --seconds 120",
                                          "--lobby-seconds 30 --seconds 120");
  const std::string& hostOutput = runs.host.output;
  const SRun& client = runs.client;
  EXPECT_EQ(runs.host.exitCode, 0) << hostOutput;
  EXPECT_EQ(client.exitCode, 0) << client.output;

  for (const std::string* output : {static_cast<const std::string*>(&hostOutput), &client.output}) {
    EXPECT_NE(output->find("race on SAMPLE.SIT, 1 lap"), std::string::npos) << *output;
    EXPECT_TRUE(hasLine(*output, "race ended (finished)")) << *output;
    EXPECT_TRUE(hasLine(*output, "back in the lobby")) << *output;
  }
  // The same places and times on both.
  const std::vector<SResultRow> hostRows = resultRows(hostOutput);
  const std::vector<SResultRow> clientRows = resultRows(client.output);
  ASSERT_EQ(hostRows.size(), 2u) << hostOutput;
  ASSERT_EQ(clientRows.size(), 2u) << client.output;
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hostRows[i].place, clientRows[i].place);
    EXPECT_EQ(hostRows[i].name, clientRows[i].name);
    EXPECT_EQ(hostRows[i].laps, clientRows[i].laps);
    EXPECT_FLOAT_EQ(hostRows[i].raceTime, clientRows[i].raceTime);
  }
  // Each machine sees the other's truck near the path its owner drove in the
  // second either side (the picture of a remote truck trails by the network's
  // delay): nine times in ten within 50 ft, and never lost. A busy machine
  // that stalls a frame lets the picture stray until the next state mends it.
  const std::vector<STruckLine> hostTrucks = truckLines(hostOutput), clientTrucks = truckLines(client.output);
  int compared = 0, near = 0;
  for (const auto& [owner, viewer] : {std::pair{&hostTrucks, &clientTrucks}, std::pair{&clientTrucks, &hostTrucks}})
    for (const STruckLine& own : *owner) {
      if (!own.here || own.t < 2.0) continue;
      std::vector<const STruckLine*> path;  // the owner's lines a second before and after, in order
      for (const STruckLine& o : *owner)
        if (o.here && o.name == own.name && std::fabs(o.t - own.t) < 1.5) path.push_back(&o);
      for (const STruckLine& seen : *viewer) {
        if (seen.here || seen.name != own.name || std::fabs(seen.t - own.t) > 0.05) continue;
        SCOPED_TRACE(own.name + " at " + std::to_string(own.t));
        double d = std::hypot(seen.x - own.x, seen.y - own.y, seen.z - own.z);
        for (size_t i = 1; i < path.size(); ++i) d = std::min(d, distanceToSegment(seen, *path[i - 1], *path[i]));
        EXPECT_LT(d, 150.0);
        near += d < 50.0 ? 1 : 0;
        ++compared;
      }
    }
  EXPECT_GE(near * 10, compared * 9) << near << " of " << compared << " within 50 ft";
  EXPECT_GT(compared, 10) << hostOutput << client.output;
  EXPECT_TRUE(hasLine(hostOutput, "left the game")) << hostOutput;
  EXPECT_TRUE(hasLine(client.output, "message: You have disconnected from the game.")) << client.output;
}

// A joining side whose time limit ends its race while its server races on
// waits for the results no longer than that limit, then leaves.
TEST_F(RunRace, AJoiningSideWaitsForTheResultsNoLongerThanItsTimeLimit) {
  const SHostAndClient runs =
      hostAndJoin(game(), "--players 2 --laps 3 --lobby-seconds 30 --seconds 40", "--lobby-seconds 30 --seconds 10");
  const std::string& hostOutput = runs.host.output;
  const SRun& client = runs.client;
  EXPECT_EQ(client.exitCode, 0) << client.output;
  EXPECT_NE(client.output.find("race on SAMPLE.SIT, 3 laps"), std::string::npos) << client.output;
  EXPECT_TRUE(hasLine(client.output, "gave up waiting for the race results: time limit reached")) << client.output;
  EXPECT_TRUE(hasLine(client.output, "left the game")) << client.output;
  // The server raced on alone to its own limit.
  EXPECT_EQ(runs.host.exitCode, 0) << hostOutput;
  EXPECT_TRUE(hasLine(hostOutput, "left the game")) << hostOutput;
}

}  // namespace

// One row of the printed lap times: the driver, whether the computer drives
// it, its laps' times and the course file's lap time.
struct SLapRow {
  std::string name;
  bool computer = false, autopilot = false;
  std::vector<float> laps;
};

std::vector<SLapRow> lapRows(const std::string& output) {
  std::vector<SLapRow> rows;
  bool inTable = false;
  for (const std::string& line : linesOf(output)) {
    if (line == "lap times:") {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (line.rfind("  ", 0) != 0) break;
    SLapRow row;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    row.name = line.substr(2, 20);
    while (!row.name.empty() && row.name.back() == ' ') row.name.pop_back();
    row.computer = line.find("computer", 22) < colon;
    row.autopilot = line.find("(autopilot)", 22) < colon;
    std::istringstream in(line.substr(colon + 1));
    for (float t; in >> t;) row.laps.push_back(t);
    rows.push_back(row);
  }
  return rows;
}

// As the computer drivers' "done" reads: a full field of eight on the
// sample level, the player's truck on autopilot, three laps, the race held
// until the last truck is home. Every lap is within 0.8 to 1.5 times the
// lap time of the course file the install's maker wrote.
TEST_F(RunRace, EightComputerDrivenTrucksFinishThreeLapsInTheCourseFilesTime) {
  const SRun run = runTool("run_race", "--opponents 7 --laps 3 --autopilot --wait-all --seconds 400 " + quoted(game()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(lineStarting(run.output, "8 trucks"), "8 trucks raced: 1 player and 7 computer drivers") << run.output;
  EXPECT_NE(lineStarting(run.output, "race ended after ").find("(finished)"), std::string::npos) << run.output;
  const std::string courses = lineStarting(run.output, "computer driver courses: ");
  float fileLap = 0.0f;
  const size_t at = courses.find("lap time ");
  ASSERT_NE(at, std::string::npos) << run.output;
  fileLap = std::stof(courses.substr(at + 9));
  EXPECT_NE(courses.find("1 variant loaded (class 1)"), std::string::npos) << courses;
  ASSERT_GT(fileLap, 10.0f);
  const std::vector<SLapRow> rows = lapRows(run.output);
  ASSERT_EQ(rows.size(), 8u) << run.output;
  int computers = 0;
  for (const SLapRow& row : rows) {
    SCOPED_TRACE(row.name);
    computers += row.computer ? 1 : 0;
    if (!row.computer) {
      EXPECT_TRUE(row.autopilot);
    }
    ASSERT_EQ(row.laps.size(), 3u) << run.output;
    for (float lap : row.laps) {
      EXPECT_GE(lap, 0.8f * fileLap) << run.output;
      EXPECT_LE(lap, 1.5f * fileLap) << run.output;
    }
  }
  EXPECT_EQ(computers, 7);
  for (const SResultRow& row : resultRows(run.output)) EXPECT_EQ(row.laps, 3) << row.name;
}

TEST_F(RunRace, WithoutTheCourseFilesTheComputerTrucksStandOnTheGrid) {
  const std::string bare = sInstall->file("bare");
  std::filesystem::create_directories(bare);
  std::filesystem::copy(game(), bare, std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(std::filesystem::path(bare) / "ai");
  const SRun run = runTool("run_race", "--opponents 2 --seconds 5 " + quoted(bare));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(lineStarting(run.output, "computer driver courses: ").find("0 variants loaded"), std::string::npos)
      << run.output;
  for (const SResultRow& row : resultRows(run.output))
    if (row.name != "Player 1") {
      EXPECT_EQ(row.laps, 0) << row.name;
    }
}

// ---------------------------------------------------------------- replays and hot laps

// The "position <slot> <x> <y> <z>" lines of a run, by slot.
static std::vector<std::vector<float>> printedPositions(const std::string& output) {
  std::vector<std::vector<float>> positions;
  for (const std::string& line : linesOf(output)) {
    if (line.rfind("position ", 0) != 0) continue;
    std::istringstream in(line.substr(9));
    int slot = -1;
    float x = 0, y = 0, z = 0;
    if (!(in >> slot >> x >> y >> z) || slot != int(positions.size())) break;
    positions.push_back({x, y, z});
  }
  return positions;
}

TEST_F(RunRace, AReplayPlayedInAFreshProgramPutsTheTrucksWhereTheRaceHadThem) {
  const SRun race = runTool("run_race", "--replay-out race.rpl --positions-at 20 " + quoted(game()));
  ASSERT_EQ(race.exitCode, 0) << race.output;
  EXPECT_NE(lineStarting(race.output, "replay race.rpl written"), "") << race.output;
  const std::vector<std::vector<float>> live = printedPositions(race.output);
  ASSERT_EQ(live.size(), 2u) << race.output;
  const std::string at = lineStarting(race.output, "positions at ");
  EXPECT_NE(at, "") << race.output;

  const SRun played = runTool("run_race", "--replay-in race.rpl --positions-at 20 " + quoted(game()));
  ASSERT_EQ(played.exitCode, 0) << played.output;
  EXPECT_EQ(lineStarting(played.output, "positions at "), at) << "the same sample of the recording clock";
  const std::vector<std::vector<float>> replayed = printedPositions(played.output);
  ASSERT_EQ(replayed.size(), live.size()) << played.output;
  for (size_t slot = 0; slot < live.size(); ++slot)
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(replayed[slot][size_t(axis)], live[slot][size_t(axis)], 0.1f);
  EXPECT_NE(lineStarting(played.output, "replay played to "), "") << played.output;

  const SRun missing = runTool("run_race", "--replay-in nowhere.rpl " + quoted(game()));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("no replay nowhere.rpl"), std::string::npos) << missing.output;
}

// Driving keys pressed at frames drive the truck as a player would: held
// from their press, let go with a minus. Accelerating from the start and
// steering left from 5 to 6.2 s takes the truck off the first straight into
// the lake basin in the infield (250 ft round the world's centre); the
// script alone keeps to the circuit, 400 ft out.
TEST_F(RunRace, PressedDrivingKeysTakeTheTruckFromTheScript) {
  struct Case {
    const char* press;
    bool inTheLake;
  };
  for (const Case& c : {Case{"", false}, Case{"--press 1:328,300:331,370:-331 ", true}}) {
    SCOPED_TRACE(c.press);
    const SRun run = runTool("run_race", std::string("--opponents 0 --seconds 12 --positions-at 10 ") + c.press +
                                             quoted(game()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::vector<float>> at = printedPositions(run.output);
    ASSERT_EQ(at.size(), 1u) << run.output;
    const float fromCentre = std::hypot(at[0][0] - 4096.0f, at[0][2] - 4096.0f);
    EXPECT_EQ(fromCentre < 250.0f, c.inTheLake) << fromCentre << "\n" << run.output;
  }
}

// A replay whose file cannot be made (its folder inside "replay" does not
// exist) is reported and fails the run: nothing claims it was written.
TEST_F(RunRace, AReplayThatCannotBeWrittenFailsTheRun) {
  const SRun race = runTool("run_race", "--seconds 2 --opponents 0 --replay-out nowhere/race.rpl " + quoted(game()));
  EXPECT_EQ(race.exitCode, 1) << race.output;
  EXPECT_NE(race.output.find("Unable to write nowhere/race.rpl"), std::string::npos) << race.output;
  EXPECT_NE(race.output.find("run_race: the replay nowhere/race.rpl was not written"), std::string::npos)
      << race.output;
  EXPECT_EQ(race.output.find(" written: "), std::string::npos) << race.output;
}

TEST_F(RunRace, ATimeTrialsBestLapIsTheGhostOfTheNextOne) {
  const SRun first = runTool("run_race", "--time-trial --hotlap-out lap.hot --seconds 40 " + quoted(game()));
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_NE(lineStarting(first.output, "hot lap lap.hot written"), "") << first.output;
  const SRun second = runTool("run_race", "--hotlap-in lap.hot --seconds 20 " + quoted(game()));
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_NE(lineStarting(second.output, "racing the ghost of lap.hot"), "") << second.output;
  // The ghost moves round the lap: its places every 5 s differ.
  std::vector<std::string> places;
  for (const std::string& line : linesOf(second.output))
    if (line.rfind("ghost at ", 0) == 0) places.push_back(line.substr(line.find(':') + 1, line.find('(') - line.find(':')));
  ASSERT_GE(places.size(), 4u) << second.output;
  for (size_t i = 2; i < places.size(); ++i) EXPECT_NE(places[i], places[i - 1]) << second.output;
}

// Last of the suite: the install gets its sounds as scripts/make_sample_install.sh
// lays them out, the boat's engine encoded by lame with its frame count beside it.
// The largest magnitude of the samples of a 16-bit WAV of one "fmt " and one
// "data" chunk, as a fraction of full scale, over its first seconds (all of
// it when seconds is 0).
double wavPeak(const std::string& path, double seconds = 0) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() <= 44) return -1.0;
  auto u16 = [&](size_t at) { return int(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  const size_t channels = size_t(u16(22)), rate = size_t(u16(24) | u16(26) << 16);
  const size_t end = seconds > 0 ? std::min(bytes.size(), 44 + size_t(seconds * double(rate)) * channels * 2) : bytes.size();
  int most = 0;
  for (size_t at = 44; at + 1 < end; at += 2) most = std::max(most, std::abs(int(int16_t(uint16_t(u16(at))))));
  return most / 32767.0;
}

TEST_F(RunRace, TheRecordedRaceTakesTheChannelVolumesAndPlaysTheMusicAtTwice) {
  const SRun sounds = runTool("make_sample_sounds", quoted(game()));
  ASSERT_EQ(sounds.exitCode, 0) << sounds.output;
  const std::string settings = game() + "/system/stone.ini";
  std::ifstream saved(settings, std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  struct SCase {
    const char* what;
    float effects, music;
  };
  for (const SCase& c : {SCase{"the music alone at half volume", 0.0f, 0.5f},
                         SCase{"the music alone", 0.0f, 1.0f}, SCase{"nothing", 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.what);
    std::ofstream(settings, std::ios::binary) << original << "\n[Sound]\nSfxChannel0Vol=" << c.effects
                                              << "\nSfxChannel1Vol=" << c.music << "\n";
    const std::string recorded = sInstall->file("music.wav");
    const SRun run =
        runTool("run_race", "--seconds 4 --opponents 0 --sound " + quoted(recorded) + " " + quoted(game()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const double heard = wavPeak(recorded);
    if (c.music == 0.0f) {
      EXPECT_EQ(heard, 0.0) << run.output;
      continue;
    }
    // The race plays its track from the start at volume 2.0 on the music channel.
    std::istringstream samples(lineStarting(run.output, "samples heard:"));
    std::string track;
    for (std::string name; samples >> name;)
      if (name.rfind("track", 0) == 0) track = name;
    ASSERT_FALSE(track.empty()) << run.output;
    const double expected = std::min(1.0, wavPeak(game() + "/sound/" + track, 4.0) * 2.0 * c.music);
    EXPECT_NEAR(heard, expected, 0.005) << track;
  }
  std::ofstream(settings, std::ios::binary) << original;
}

TEST_F(RunRace, TheRecordedRaceHoldsTheEngineTheMusicAndTheBoat) {
  const std::string source = sInstall->file("boat-engine.wav");
  const SRun sounds = runTool("make_sample_sounds", "--boat " + quoted(source) + " " + quoted(game()));
  ASSERT_EQ(sounds.exitCode, 0) << sounds.output;
  const std::string mp3 = game() + "/sound/boat.mp3";
  const std::string lame = "lame --quiet -b 64 " + quoted(source) + " " + quoted(mp3);
  ASSERT_EQ(std::system(lame.c_str()), 0) << lame;
  const SRun count = runTool("mp3_to_wav", "--count " + quoted(mp3));
  ASSERT_EQ(count.exitCode, 0) << count.output;
  const int frames = std::atoi(count.output.c_str());
  EXPECT_GE(frames, 2 * 22050) << "the whole loop and the encoder's padding";
  std::ofstream(game() + "/sound/boat.sfx") << "length = " << frames << "\n";

  const std::string recorded = sInstall->file("race.wav");
  const SRun run = runTool("run_race", "--seconds 3 --opponents 0 --sound " + quoted(recorded) + " " + quoted(game()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string heard = lineStarting(run.output, "samples heard:") + " ";
  for (const char* sample : {" vortec_idle_loop02.wav ", " eng_stock3.wav ", " boat.mp3 ", " track"})
    EXPECT_NE(heard.find(sample), std::string::npos) << sample << " in " << run.output;
  float start = 0, top = 0;
  ASSERT_EQ(std::sscanf(lineStarting(run.output, "player's engine pitch:").c_str(),
                        "player's engine pitch: %f at the start, %f at the highest", &start, &top),
            2)
      << run.output;
  EXPECT_GT(top, start + 0.3f) << "the pitch rises with the revs";

  // The WAV: 16-bit, a frame's time of sound for each frame, heard.
  std::ifstream in(recorded, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u);
  auto u16 = [&](size_t at) { return int(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  ASSERT_EQ(bytes.compare(0, 4, "RIFF"), 0);
  const int channels = u16(22), rate = u16(24) | u16(26) << 16;
  EXPECT_EQ(u16(34), 16);
  ASSERT_GT(channels * rate, 0);
  const size_t samples = (bytes.size() - 44) / 2;
  EXPECT_NEAR(double(samples) / channels / rate, 3.0, 1.0 / 30.0);
  double sum = 0;
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
    const double v = int16_t(u16(at));
    sum += v * v;
  }
  EXPECT_GT(std::sqrt(sum / double(samples)), 1000.0) << "heard, not silent";
}
