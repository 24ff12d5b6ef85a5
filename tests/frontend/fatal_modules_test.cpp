// The modules the front end's fatal reports name: the setup screen's ("menu",
// with its full-screen picture loader) and the single-player menus'
// ("singleui"). The test program's non-throwing operator new can be told to
// refuse the next request of one size, so that the memory reports are raised.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "frontend/front_end_loop.h"
#include "frontend/frontend_support.h"
#include "frontend/game_menu.h"
#include "frontend/setup_screen.h"
#include "frontend/single_ui.h"
#include "net/net_game.h"
#include "race/level_indicator.h"
#include "ui/bit_font.h"
#include "support/refused_allocation.h"

namespace {

using ::testing::ExitedWithCode;

class FrontEndModuleDeathTest : public FrontEndBench {};

TEST_F(FrontEndModuleDeathTest, EveryFatalReportNamesItsModule) {
  // The menu object's creation starts the screen's threads: each case runs in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  sFixture->write("art/picture.act", std::string(768, '\0'));
  sFixture->write("art/picture.raw", std::string(640 * 480, '\0'));
  struct SCase {
    const char* report;
    const char* module;
    std::function<void()> raise;
  };
  const SCase cases[] = {
      {"CGame::setGameRes - Unable to set the video mode to 640x480x7", "menu",
       [] {
         gNetGame.startMode = 1;  // straight to the run step
         useDirect3D = 1;
         gamePIXX = 800;
         gamePIXY = 600;
         gameBPP = 7;  // no such depth
         runGameMenu();
       }},
      {"Out of memory", "menu",
       [] {
         gRefusedAllocationSize = 768;
         loadActRawPicture("picture");
       }},
      {"singlePlayerUI - Unable to allocate CSinglePlayerUI.", "singleui",
       [] {
         gRefusedAllocationSize = sizeof(CSinglePlayerUI);
         createSingleUI();
       }},
      {"CBaseUI::setup - Unable to allocate smallFont.", "singleui",
       [this] {
         openMenus();
         gRefusedAllocationSize = sizeof(CBitFont);
         ui().setup();
       }},
      {"Out of memory", "singleui",
       [this] {
         openMenus();
         gGameMode = kModeQuickRace;
         gCurrentState = 39;  // the instant replay of the race just run
         gRefusedAllocationSize = 0x280000;
         runFrontEndPass();
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.report);
    EXPECT_EXIT(c.raise(), ExitedWithCode(1), std::string(c.report) + "\n\nFile: " + c.module + "\nLine: [0-9]+");
  }
}

}  // namespace
