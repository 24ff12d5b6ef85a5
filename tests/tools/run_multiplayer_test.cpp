// The multiplayer front end's scripted run as a program, on a sample install
// made by its makers: the default script shows "Multiplayer" (screen 4), the
// LAN row leads to the game list (23, no games found), Esc there asks
// "Exit multiplayer?" and Yes leaves with the UI object's traces; the frames
// are written; a wait that is never met fails the run with its line; a bad
// script line is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx2d/image_file.h"
#include "support/run_tool.h"
#include "support/sample_menus.h"
#include "support/temp_dir.h"

namespace {

class RunMultiplayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    const std::string game = sInstall->file("game");
    const SRun run = runTool("make_sample_install", quoted(game));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(writeSampleMenus(game), "");
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }
  static std::string game() { return sInstall->file("game"); }

  inline static TempDir* sInstall = nullptr;
};

size_t positionOf(const std::string& text, const std::string& part, size_t from = 0) {
  const size_t at = text.find(part, from);
  EXPECT_NE(at, std::string::npos) << "missing: " << part;
  return at == std::string::npos ? from : at;
}

TEST_F(RunMultiplayer, TheDefaultRunGoesToTheGameListAndLeavesOnYes) {
  const std::string frames = sInstall->file("frames");
  const SRun run = runTool("run_multiplayer", quoted(game()) + " --frames " + quoted(frames));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string& out = run.output;
  size_t at = positionOf(out, "creating gMultiUI {");
  at = positionOf(out, "} created gMultiUI", at);
  at = positionOf(out, "screen 4 \"Multiplayer\"", at);
  at = positionOf(out, "screen 23 \"Host/Join Game\"", at);
  at = positionOf(out, "games 0", at);
  at = positionOf(out, "popup \"Exit multiplayer?\": [Yes] [No]", at);
  at = positionOf(out, "whacking gMultiUI {", at);
  positionOf(out, "} whacked gMultiUI", at);
  for (const char* name : {"multiplayer.tga", "game_list.tga", "exit_question.tga"}) {
    CImageFile picture;
    picture.setPath((frames + "/" + name).c_str());
    char error[256] = "";
    EXPECT_TRUE(picture.load(error, sizeof error)) << name << ": " << error;
    EXPECT_EQ(picture.width, 640);
  }
}

TEST_F(RunMultiplayer, AWaitNeverMetFailsTheRunAndABadLineIsRefused) {
  sInstall->write("never.txt", "wait screen 4\nwait message nothing like this\n");
  SRun run = runTool("run_multiplayer", quoted(game()) + " --timeout 1 --script " + quoted(sInstall->file("never.txt")));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("timed out at script line 2 waiting for message nothing like this"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("whacked gMultiUI"), std::string::npos) << "the front end still leaves";
  sInstall->write("bad.txt", "jump 3\n");
  run = runTool("run_multiplayer", quoted(game()) + " --script " + quoted(sInstall->file("bad.txt")));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("script line 1 is not understood: jump 3"), std::string::npos) << run.output;
}

}  // namespace
