// The menu viewer as a program: the menus' sample data written by their
// makers, then the title and, after Enter, the main menu pictured through
// the software renderer and the OpenGL driver respectively.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx2d/image_file.h"
#include "support/run_tool.h"
#include "support/sample_menus.h"
#include "support/temp_dir.h"

namespace {

class MenuViewer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    const std::string game = sInstall->file("game");
    const SRun run = runTool("make_sample_install", quoted(game));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string menus = writeSampleMenus(game);
    ASSERT_EQ(menus, "");
    // A named profile, so that the menus open on the title.
    sInstall->write("game/system/stone.ini", sInstall->read("game/system/stone.ini") +
                                                 "[Players]\nprofileCount=1\ncurrentProfile=0\n[Profile_0]\nname=Tester\n");
    const std::string copy = "cp " + quoted(std::string(DC_DRIVER_FOLDER) + "/fwrgl.so") + " " + quoted(game);
    ASSERT_EQ(std::system(copy.c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }

  static SRun view(const std::string& options, const std::string& name, CImageFile& picture) {
    const SRun run = runTool("menu_viewer", options + " " + quoted(sInstall->file("game")) + " " +
                                                quoted(sInstall->file(name)));
    if (run.exitCode == 0) {
      picture.setPath(sInstall->file(name).c_str());
      char error[256] = "";
      EXPECT_TRUE(picture.load(error, sizeof error)) << error;
    }
    return run;
  }

  inline static TempDir* sInstall = nullptr;
};

// Pixels of the main menu's gold heading ("Main Menu", ending at x 608) in the band above y 64.
int goldPixels(const CImageFile& picture) {
  int n = 0;
  for (int y = 30; y < 66; ++y)
    for (int x = 450; x < 640; ++x) {
      const uint32_t p = picture.getPixel(x, y);
      const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
      n += std::abs(r - 171) < 30 && std::abs(g - 152) < 30 && std::abs(b - 72) < 30;
    }
  return n;
}

TEST_F(MenuViewer, PicturesTheTitleAndAfterEnterTheMainMenu) {
  CImageFile title, menuGL;
  SRun run = view("", "title.tga", title);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("(state 10)"), std::string::npos) << run.output;
  run = view("--renderer fwrgl --keys Enter", "menu_gl.tga", menuGL);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("(state 20)"), std::string::npos) << run.output;
  ASSERT_EQ(title.width, 640);
  ASSERT_EQ(menuGL.height, 480);
  EXPECT_EQ(goldPixels(title), 0) << "no heading on the title";
  EXPECT_GT(goldPixels(menuGL), 10);
}

TEST_F(MenuViewer, RefusesUnknownKeysAndRenderers) {
  CImageFile unused;
  EXPECT_EQ(view("--keys Enter,Jump", "x.tga", unused).exitCode, 2);
  EXPECT_EQ(view("--renderer glide", "x.tga", unused).exitCode, 2);
  EXPECT_EQ(view("--size 10x10", "x.tga", unused).exitCode, 2);
}

}  // namespace
