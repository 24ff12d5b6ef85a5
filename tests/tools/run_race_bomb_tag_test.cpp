// Bomb tag between two installs of the sample install over loopback: the
// host ("Hostess") chooses the sample level's bomb-tag arena for a race of
// one minute, the other side ("Visitor") joins and races on it. The host
// hands the bomb to one of the two at the start; its fuse burns 20 to 35 s,
// and when it goes off the host passes the bomb to the other player. Both
// sides print each change of holder: both see the same holders in the same
// order, and the bomb changes hands at least once. The race runs on the
// real clock (about a minute and a half with the lobby).
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/install_copy.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

// The holders a side printed ("bomb <name> t=<seconds>[ here]"), nobody left out.
struct SBombLine {
  std::string name;
  double t = 0.0;
  bool here = false;
};
std::vector<SBombLine> bombLines(const std::string& output) {
  std::vector<SBombLine> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("bomb ", 0) != 0) continue;
    const size_t at = line.find(" t=");
    if (at == std::string::npos) continue;
    SBombLine b;
    b.name = line.substr(5, at - 5);
    b.t = std::atof(line.c_str() + at + 3);
    b.here = line.size() > 5 && line.compare(line.size() - 5, 5, " here") == 0;
    if (b.name != "nobody") lines.push_back(b);
  }
  return lines;
}

bool bombTagHasLine(const std::string& output, const std::string& wanted) {
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line == wanted) return true;
  return false;
}

class RunRaceBombTag : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("DUNECREST_DEBUG_LOG", "/dev/null", 1);
    sInstall = new TempDir;
    for (const char* tool : {"make_sample_install", "make_sample_level", "make_sample_truck", "make_sample_race"}) {
      const SRun run = runTool(tool, quoted(sInstall->file("game")));
      ASSERT_EQ(run.exitCode, 0) << tool << ": " << run.output;
    }
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
    unsetenv("DUNECREST_DEBUG_LOG");
  }
  static inline TempDir* sInstall = nullptr;
};

TEST_F(RunRaceBombTag, TheBombPassesBetweenTwoInstallsAndBothSeeTheSameHolders) {
  TempDir dir;
  const uint16_t port = freeUdpPort();
  ASSERT_NE(port, 0);
  const std::string game = sInstall->file("game");
  const std::string hostFolder =
      namedInstallCopy(dir, game, "host", "Hostess", "[Network]\nlanPortNumber=" + std::to_string(port) + "\n");
  const std::string clientFolder = namedInstallCopy(dir, game, "client", "Visitor", "");
  CToolRun host("run_race", "--host --players 2 --laps 1 --track sample_tag.sit --lobby-seconds 40 --seconds 150 " +
                                quoted(hostFolder));
  ASSERT_TRUE(host.started());
  const SRun client = runTool("run_race", "--join 127.0.0.1:" + std::to_string(port) +
                                              " --lobby-seconds 40 --seconds 150 " + quoted(clientFolder));
  const SRun hosted = host.finish();
  const std::string both = "host:\n" + hosted.output + "\nclient:\n" + client.output;
  ASSERT_EQ(hosted.exitCode, 0) << both;
  ASSERT_EQ(client.exitCode, 0) << both;

  std::vector<SBombLine> seen[2] = {bombLines(hosted.output), bombLines(client.output)};
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "host" : "client");
    const std::string& output = side == 0 ? hosted.output : client.output;
    EXPECT_NE(output.find("race on SAMPLE_TAG.SIT, 1 lap"), std::string::npos) << output;
    EXPECT_TRUE(bombTagHasLine(output, "race ended (finished)")) << output;
    // The bomb changes hands: at least two holders, each the other player.
    ASSERT_GE(seen[side].size(), 2u) << output;
    for (size_t i = 0; i < seen[side].size(); ++i) {
      const SBombLine& b = seen[side][i];
      EXPECT_TRUE(b.name == "Hostess" || b.name == "Visitor") << b.name;
      EXPECT_EQ(b.here, b.name == (side == 0 ? "Hostess" : "Visitor")) << b.name;
      if (i > 0) {
        EXPECT_NE(b.name, seen[side][i - 1].name) << "a new holder each time";
        // A fuse burns 20 to 35 s; the other side learns of the pass a little later.
        EXPECT_GT(b.t - seen[side][i - 1].t, 15.0) << b.name;
        EXPECT_LT(b.t - seen[side][i - 1].t, 40.0) << b.name;
      }
    }
  }
  // The same holders in the same order on both sides (a pass in the race's
  // last moment may end it on the host before the other side hears of it).
  const size_t common = std::min(seen[0].size(), seen[1].size());
  EXPECT_LE(std::max(seen[0].size(), seen[1].size()) - common, 1u) << both;
  for (size_t i = 0; i < common; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[0][i].name, seen[1][i].name);
    EXPECT_NEAR(seen[0][i].t, seen[1][i].t, 2.0);
  }
}

}  // namespace
