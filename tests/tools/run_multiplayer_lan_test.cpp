// Two copies of the multiplayer front end on one machine, each from its own
// sample install with its own lanPortNumber and lock folder, each played
// by a run_multiplayer script: A hosts a LAN game from "Multiplayer", sets
// one lap and adds a computer player on the sample circuit ("Add AI Bot");
// B finds it in the LAN game list (its search sent to A's port) and joins
// (19, then 20); each says a line in the game room that the other's
// transcript shows with its sender; both get ready; the race runs with the
// computer driving each machine's truck, beside the computer player that A
// drives; both end on the race statistics (21) with the same three rows,
// places 1 to 3, every truck with its lap done, and write its frame. Back in
// the game room nobody is ready but the computer player, on either side;
// B gets ready, then A, and a second race ends the same way. Then B leaves,
// and A's list holds A and its computer player.
//
// In each race, on each side, the camera follows that side's own truck and
// the window shows the in-race display (the timing panel's yellow labels
// top left, the gauges bottom right). B's machine stalls for three seconds
// in each race, as a loaded machine would: each side's race clock still
// keeps to the real one, and the first finisher announced on each side is
// the one the results table puts first.
//
// A draws through the OpenGL driver, B through the software renderer: the
// statistics page each writes after the first race shows its title, its
// status line and its three icon buttons as the front end draws them, with
// nothing that the race drew or set left over them.
//
// The races run on the real clock (about a minute each), so the suite is
// disabled in the per-suite runs; CTest runs it as
// multiplayer_two_installs_lan, in a private network namespace where one
// can be made (tests/tools/private_network.sh).
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx2d/image_file.h"
#include "support/run_tool.h"
#include "support/install_copy.h"
#include "support/sample_menus.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> lanTestLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The index of the first line from `from` on that equals or starts with the text; -1 when none.
int lanTestFind(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
  for (int i = from < 0 ? 0 : from; i < int(lines.size()); ++i)
    if (lines[size_t(i)].rfind(text, 0) == 0) return i;
  return -1;
}

// A results row as the transcript gives it, "result <place> <name> <laps>
// <total> <fast> <average>", where the name may hold blanks (the computer
// player's "BotRacer 1"): false when the line is no such row.
struct SLanTestRow {
  std::string place, name, laps;
  float total = -1.0f;  // seconds
};
bool lanTestRow(const std::string& line, SLanTestRow& row) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.size() < 7 || words[0] != "result") return false;
  const size_t n = words.size();
  row.place = words[1];
  row.name = words[2];
  for (size_t i = 3; i + 4 < n; ++i) row.name += " " + words[i];
  row.laps = words[n - 4];
  int minutes = 0;
  float seconds = 0.0f;
  if (std::sscanf(words[n - 3].c_str(), "%d:%f", &minutes, &seconds) != 2) return false;
  row.total = float(minutes) * 60.0f + seconds;
  return true;
}

// The in-race display in a window's picture: the timing panel's labels in
// yellow at its top left (the "Lap" line from (16, 16)) and the analogue
// gauges' dark dial faces in its bottom left corner, neither of which the
// scene alone (sky, terrain, trees, trucks) shows there. An empty answer
// when both are there.
std::string lanTestDisplayShown(const std::string& path) {
  CImageFile image;
  image.setPath(path.c_str());
  char error[256] = "";
  if (!image.load(error, sizeof error)) return std::string("cannot read it: ") + error;
  auto count = [&image](int left, int top, int right, int bottom, bool (*wanted)(int, int, int)) {
    int n = 0;
    for (int y = top; y < bottom && y < image.height; ++y)
      for (int x = left; x < right && x < image.width; ++x) {
        const uint32_t p = image.getPixel(x, y);
        n += wanted(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)) ? 1 : 0;
      }
    return n;
  };
  const int yellow = count(16, 16, 160, 80, [](int r, int g, int b) { return r >= 200 && g >= 200 && b <= 60; });
  const int dial = count(0, image.height * 5 / 8, image.width * 3 / 8, image.height, [](int r, int g, int b) {
    return r < 48 && g < 48 && b < 48 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
  });
  std::string missing;
  if (yellow < 40) missing += "no timing panel (" + std::to_string(yellow) + " yellow pixels top left) ";
  if (dial < 2000) missing += "no gauges (" + std::to_string(dial) + " dial pixels bottom left)";
  return missing;
}

// The race statistics page in a window's picture (640 x 480), as the
// front end draws it with the sample install's art: the title "Race
// Results" in (50, 150, 170) at (8, 8); the status line above the buttons
// with its prefix "Race Results" in (150, 200, 200) and the focused
// button's label "Back to Lobby" in (30, 200, 30); the three icon buttons
// at the bottom of the screen (8 + 48 k, 424): "Back to Lobby" focused
// (white glow, its icon darkened: a neutral grey), "Race Results" and
// "Individual Bests" with their green icons over the face; and black far to
// the right of them. An empty answer when all of it is there; else what is not.
std::string lanTestStatisticsShown(const std::string& path) {
  CImageFile image;
  image.setPath(path.c_str());
  char error[256] = "";
  if (!image.load(error, sizeof error)) return std::string("cannot read it: ") + error;
  if (image.width != 640 || image.height != 480) return "not 640 x 480";
  auto count = [&image](int left, int top, int right, int bottom, bool (*wanted)(int, int, int)) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint32_t p = image.getPixel(x, y);
        n += wanted(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)) ? 1 : 0;
      }
    return n;
  };
  const struct {
    const char* what;
    int left, top, right, bottom;
    bool (*wanted)(int, int, int);
    int least, most;  // of the pixels counted
  } checks[] = {
      // The pointer rests on the title's first letter.
      {"the title", 24, 8, 110, 24, [](int r, int g, int b) { return b > r + 60 && g > r + 50; }, 40, 1 << 30},
      {"the status line's prefix", 8, 400, 110, 424,
       [](int r, int g, int b) { return std::abs(r - 150) < 40 && std::abs(g - 200) < 40 && std::abs(b - 200) < 40; },
       60, 1 << 30},
      {"the focused button's label", 120, 400, 260, 424,
       [](int r, int g, int b) { return r < 90 && g > 150 && b < 90; }, 60, 1 << 30},
      // Inside the glow: white glow, then the icon at half black.
      {"the focused button", 22, 437, 42, 457,
       [](int r, int g, int b) { return std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 40 && r < 160; }, 390,
       1 << 30},
      // Clear of the focused button's glow.
      {"the \"Race Results\" button", 80, 430, 102, 466,
       [](int r, int g, int b) { return g > 180 && g > r + 80 && g > b + 50; }, 770, 1 << 30},
      {"the \"Individual Bests\" button", 108, 430, 150, 466,
       [](int r, int g, int b) { return g > 180 && g > r + 80 && g > b + 50; }, 1480, 1 << 30},
      // Beyond the reach of the status line's drifting copies (up to 144
      // pixels right of its text, drawn through the driver only).
      {"black right of the buttons", 400, 430, 632, 472, [](int r, int g, int b) { return r + g + b > 30; }, 0, 20},
  };
  std::string wrong;
  for (const auto& c : checks) {
    const int n = count(c.left, c.top, c.right, c.bottom, c.wanted);
    if (n < c.least || n > c.most)
      wrong += std::string(c.what) + " (" + std::to_string(n) + " of " +
               std::to_string((c.right - c.left) * (c.bottom - c.top)) + " pixels) ";
  }
  return wrong;
}

// The chat's flood limit counts the lines announced on this machine too
// (hosted, joined, a player joining), so each side waits until the chat
// takes its line before pressing Enter, as a player would wait for the
// chat marker to turn from red.
//
// Each side waits for what its next key needs, never for a number of
// frames: the game room's tutorial opens with the hosted or joined message;
// a panel button that changes the page acts only after its press flash, so
// the next key waits for the page ("wait page"), and a popup's choice for
// the page under it.
//
// The host: the LAN game list's first row hosts; Game Setup (common
// options, page 26) is the main page's sixth button, the laps its third;
// the laps popup's first entry is 1; "Add AI Bot" is the fourth button from
// the laps. After B's line, "Ready to race" (the second button) and the
// first race.
const char* const kHostScript = R"(wait screen 4
dismiss
key down
key enter
wait screen 23
dismiss
key home
key enter
wait screen 20
wait message Hosted game on
dismiss
wait page 1
key right
key right
key right
key right
key enter
wait page 26
key right
key enter
wait popup laps
key home
key enter
wait page 26
key right
key right
key right
key enter
wait message Added BotRacer 1
wait page 26
key esc
wait page 1
wait players 3
text hello from A
wait chat
key enter
wait message Alpha> hello from A
wait message hello from B
wait page 1
key left
key left
key left
key left
key enter
wait screen 21
wait line results 3
picture statistics_a.tga
)";

// The joining side: the game list's third row is the first game found;
// "Ready to race" is the selected button of the panel as it opens.
const char* const kJoinScript = R"(wait screen 4
dismiss
key down
key enter
wait screen 23
dismiss
wait games 1
key down
key down
key enter
wait screen 19
wait screen 20
wait message Joined network game successfully
dismiss
wait message hello from A
text hello from B
wait chat
key enter
wait message Bravo> hello from B
wait page 1
key enter
wait screen 21
wait line results 3
picture statistics_b.tga
)";

// Both sides from the first race's statistics: back to the game room, ready
// again (the rebuilt panel's selected button), the second race and its
// statistics, back to the game room. A gets ready only once B is: until
// then nothing changes the game's settings, and B's list shows the players
// as A's last settings gave them.
const char* const kJoinSecondRaceScript = R"(key esc
wait screen 20
wait page 1
key enter
wait screen 21
wait line results 3
key esc
wait screen 20
)";
const char* const kHostSecondRaceScript = R"(key esc
wait screen 20
wait line players: Alpha, Bravo (ready), BotRacer 1 (ready)
wait page 1
key enter
wait screen 21
wait line results 3
key esc
wait screen 20
)";

// The host waits for B to leave and to be alone on the list with its computer player.
const char* const kHostAloneScript = R"(wait message Bravo left the game
wait line players: Alpha, BotRacer 1 (ready)
)";

// Both leave the game (the main page's Back, then its first button) and multiplayer.
const char* const kLeaveScript = R"(wait page 1
key esc
wait page 0
key left
key enter
wait screen 23
key esc
wait popup Exit multiplayer?
key enter
)";

class DISABLED_MultiplayerTwoInstallsLan : public ::testing::Test {
 protected:
  // The sample install with a race track, trucks and courses, and the
  // multiplayer front end's art; then a copy for a player name and a port.
  static std::string makeInstall(const TempDir& dir) {
    const std::string game = dir.file("game");
    for (const char* tool : {"make_sample_install", "make_sample_level", "make_sample_truck", "make_sample_race",
                             "make_ai_course"}) {
      const SRun run = runTool(tool, quoted(game));
      EXPECT_EQ(run.exitCode, 0) << tool << ": " << run.output;
    }
    EXPECT_EQ(writeSampleMenus(game), "");
    // The OpenGL driver lies beside the game in the install.
    std::error_code error;
    std::filesystem::copy_file(std::string(DC_DRIVER_FOLDER) + "/fwrgl.so", game + "/fwrgl.so", error);
    EXPECT_FALSE(error) << error.message();
    return game;
  }
  static std::string copyFor(const TempDir& dir, const std::string& game, const std::string& name,
                             const std::string& player, uint16_t port) {
    const std::string to = dir.file(name);
    std::filesystem::copy(game, to, std::filesystem::copy_options::recursive);
    const std::string ini = to + "/system/stone.ini";
    std::ifstream in(ini);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("name=Player 1");
    if (at != std::string::npos) text.replace(at, 13, "name=" + player);
    std::ofstream(ini) << text << "[Network]\nlanPortNumber=" << port << "\n";
    std::filesystem::create_directories(to + "_lock");
    return to;
  }
};

TEST_F(DISABLED_MultiplayerTwoInstallsLan, HostAndJoinerChatRaceAndSeeTheSameResults) {
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 1);
  TempDir dir;
  const std::string game = makeInstall(dir);
  ASSERT_FALSE(HasFailure());
  const uint16_t portA = freeUdpPort(true);
  uint16_t portB = freeUdpPort(true);
  for (int i = 0; i < 10 && portB == portA; ++i) portB = freeUdpPort(true);
  ASSERT_TRUE(portA >= 1024 && portB >= 1024 && portA != portB);
  const std::string a = copyFor(dir, game, "a", "Alpha", portA);
  const std::string b = copyFor(dir, game, "b", "Bravo", portB);
  dir.write("host.txt", std::string(kHostScript) + kHostSecondRaceScript + kHostAloneScript + kLeaveScript);
  dir.write("join.txt", std::string(kJoinScript) + kJoinSecondRaceScript + kLeaveScript);

  setenv("DUNECREST_LOCK_DIR", (a + "_lock").c_str(), 1);
  CToolRun host("run_multiplayer", quoted(a) + " --script " + quoted(dir.file("host.txt")) +
                                       " --timeout 120 --frames " + quoted(dir.file("frames_a")) + " --renderer fwrgl");
  ASSERT_TRUE(host.started());
  setenv("DUNECREST_LOCK_DIR", (b + "_lock").c_str(), 1);
  const SRun joiner =
      runTool("run_multiplayer", quoted(b) + " --script " + quoted(dir.file("join.txt")) + " --timeout 120 --frames " +
                                     quoted(dir.file("frames_b")) + " --broadcast-port " + std::to_string(portA) +
                                     " --race-stall 8,3");
  const SRun hosted = host.finish();
  unsetenv("DUNECREST_LOCK_DIR");
  unsetenv("DUNECREST_DEBUG_LOG");
  // Either side's failure is easiest to read beside the other's transcript.
  const std::string both = "host:\n" + hosted.output + "\njoiner:\n" + joiner.output;
  ASSERT_EQ(hosted.exitCode, 0) << both;
  ASSERT_EQ(joiner.exitCode, 0) << both;

  const std::vector<std::string> h = lanTestLines(hosted.output), j = lanTestLines(joiner.output);
  // A hosts from the game list; B finds the game and joins through screen 19.
  int at = lanTestFind(h, "screen 23 ");
  EXPECT_GE(at = lanTestFind(h, "screen 20 ", at), 0) << hosted.output;
  EXPECT_GE(lanTestFind(h, "panel popup \"Select number of laps\": [1]"), 0) << hosted.output;
  at = lanTestFind(j, "games 1");
  EXPECT_GE(at, 0) << joiner.output;
  EXPECT_GE(at = lanTestFind(j, "screen 19 ", at), 0) << joiner.output;
  EXPECT_GE(lanTestFind(j, "screen 20 ", at), 0) << joiner.output;
  // Each shows the other's line with its sender.
  EXPECT_GE(lanTestFind(h, "message \"Bravo> hello from B\""), 0) << hosted.output;
  EXPECT_GE(lanTestFind(j, "message \"Alpha> hello from A\""), 0) << joiner.output;
  // All three ready; each race of one lap finishes; the statistics show the
  // same three rows, places 1 to 3, on both sides, and every truck has its
  // lap done: the computer player's result is the one its truck made. Back
  // in the game room after the first race this machine's player is no
  // longer ready; after each race the computer player is, on either side.
  const char* const names[] = {"Alpha", "Bravo", "BotRacer 1"};
  int rows[2][2] = {{-1, -1}, {-1, -1}};  // [side][race]: the line of "results 3"
  for (int side = 0; side < 2; ++side) {
    const std::vector<std::string>& lines = side == 0 ? h : j;
    const std::string& output = side == 0 ? hosted.output : joiner.output;
    const std::string own = side == 0 ? "Alpha" : "Bravo";
    int from = 0;
    for (int race = 0; race < 2; ++race) {
      SCOPED_TRACE(race + 1);
      const int ready = lanTestFind(lines, "players: Alpha (ready), Bravo (ready), BotRacer 1 (ready)", from);
      EXPECT_GE(ready, 0) << output;
      const int ended = lanTestFind(lines, "race ended (finished)", from);
      ASSERT_GE(ended, 0) << output;
      const int results = lanTestFind(lines, "results 3", ended);
      ASSERT_GE(results, 0) << output;
      ASSERT_LT(results + 3, int(lines.size()));
      std::vector<std::string> placed;
      for (int r = 1; r <= 3; ++r) {
        const std::string& line = lines[size_t(results + r)];
        SLanTestRow row;
        ASSERT_TRUE(lanTestRow(line, row)) << line;
        EXPECT_EQ(row.place, std::to_string(r)) << line;
        EXPECT_EQ(row.laps, "1/1") << line;
        EXPECT_GT(row.total, 0.0f) << line;
        placed.push_back(row.name);
      }
      std::sort(placed.begin(), placed.end());
      EXPECT_EQ(placed, (std::vector<std::string>{names[0], names[2], names[1]})) << output;
      rows[side][race] = results;
      from = results + 4;
      const int back = lanTestFind(lines, "players: ", from);
      ASSERT_GE(back, 0) << output;
      EXPECT_NE(lines[size_t(back)].find("BotRacer 1 (ready)"), std::string::npos) << output;
      if (race == 0) {
        EXPECT_EQ(lines[size_t(back)].find(own + " (ready)"), std::string::npos) << output;
      }
    }
  }
  for (int race = 0; race < 2; ++race) {
    SCOPED_TRACE(race + 1);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(h[size_t(rows[0][race] + r)], j[size_t(rows[1][race] + r)]);
  }
  // B leaves after the second race: A's list holds A and its computer player.
  EXPECT_GE(lanTestFind(h, "message \"Bravo left the game.\"", rows[0][1]), 0) << hosted.output;
  bool alone = false;
  for (size_t i = size_t(rows[0][1]); i < h.size(); ++i) alone = alone || h[i] == "players: Alpha, BotRacer 1 (ready)";
  EXPECT_TRUE(alone) << hosted.output;
  // The statistics page through either renderer: nothing of the race over its status line and buttons.
  EXPECT_EQ(lanTestStatisticsShown(dir.file("frames_a/statistics_a.tga")), "") << "fwrgl";
  EXPECT_EQ(lanTestStatisticsShown(dir.file("frames_b/statistics_b.tga")), "") << "software";
  // Each race on each side: the camera on the side's own truck, the display
  // in its window, the race clock kept to the real one through B's stall,
  // and the first finisher announced where the table puts it.
  for (int side = 0; side < 2; ++side) {
    const std::vector<std::string>& lines = side == 0 ? h : j;
    const std::string& output = side == 0 ? hosted.output : joiner.output;
    const std::string own = side == 0 ? "Alpha" : "Bravo";
    int from = 0;
    for (int race = 0; race < 2; ++race) {
      SCOPED_TRACE(own + " race " + std::to_string(race + 1));
      const int view = lanTestFind(lines, "race view: ", from);
      ASSERT_GE(view, 0) << output;
      int camera = -1, mine = -2;
      EXPECT_EQ(std::sscanf(lines[size_t(view)].c_str(), "race view: camera on vehicle %d, own vehicle %d", &camera,
                            &mine),
                2);
      EXPECT_GE(mine, 0) << lines[size_t(view)];
      EXPECT_EQ(camera, mine) << lines[size_t(view)];
      const std::string picture =
          dir.file(std::string(side == 0 ? "frames_a" : "frames_b") + "/race" + std::to_string(race + 1) + "_" + own +
                   ".tga");
      EXPECT_EQ(lanTestDisplayShown(picture), "") << picture;
      const int finish = lanTestFind(lines, "race own finish: ", view);
      ASSERT_GE(finish, 0) << output;
      double raceTime = -1.0, realTime = -1.0;
      EXPECT_EQ(std::sscanf(lines[size_t(finish)].c_str(), "race own finish: race time %lf, real time %lf", &raceTime,
                            &realTime),
                2);
      EXPECT_NEAR(raceTime, realTime, 0.5) << lines[size_t(finish)];
      const int first = lanTestFind(lines, "race message \"", view);
      const int ended = lanTestFind(lines, "race ended", view);
      int winner = -1;
      for (int i = view; i >= 0 && i < ended && winner < 0; ++i)
        if (lines[size_t(i)].find(" has finished in 1st place.\"") != std::string::npos) winner = i;
      ASSERT_GE(first, 0) << output;
      ASSERT_GE(winner, 0) << output;
      const int results = lanTestFind(lines, "results 3", ended);
      ASSERT_GE(results, 0) << output;
      // A machine learns of another machine's truck crossing the line a
      // frame or two late (its progress and states come over the network),
      // so trucks that cross closer than that may each be announced first on
      // their own machine; further apart, the announcement is the table's.
      SLanTestRow leader, runnerUp;
      ASSERT_TRUE(lanTestRow(lines[size_t(results + 1)], leader)) << lines[size_t(results + 1)];
      ASSERT_TRUE(lanTestRow(lines[size_t(results + 2)], runnerUp)) << lines[size_t(results + 2)];
      if (runnerUp.total - leader.total > 0.3f) {
        EXPECT_EQ(lines[size_t(winner)].rfind("race message \"" + leader.name + " has finished in 1st place.\"", 0), 0u)
            << lines[size_t(winner)] << "\n" << lines[size_t(results + 1)] << "\n" << lines[size_t(results + 2)];
      }
      from = results + 4;
    }
  }
  EXPECT_GE(lanTestFind(h, "left multiplayer after"), 0) << hosted.output;
  EXPECT_GE(lanTestFind(j, "left multiplayer after"), 0) << joiner.output;
}

}  // namespace
