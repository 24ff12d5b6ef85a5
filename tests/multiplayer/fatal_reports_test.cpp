// The fatal reports of the multiplayer front end name its modules: the
// multiplayer UI object's, with its screens and widgets ("File: multiui"),
// and the multiplayer entry's ("menunet"). The test program's non-throwing
// operator new can be told to refuse the next request of one size, so that
// the entry's memory report is raised.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>

#include "multiplayer/multiplayer_game.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_ui.h"
#include "support/fatal_reports.h"
#include "support/refused_allocation.h"

namespace {

TEST(MultiplayerFatalReportsDeathTest, EachReportNamesItsModule) {
  expectEachReportNamesItsModule({
      {"multiui", "chat group General full adding One more",
       [] {
         SChatPhraseGroup group;
         group.title = "General";
         for (int i = 0; i <= kChatPhrasesPerGroup; ++i) addChatPhrase(group, "One more");
       }},
      {"menunet", "multiplayerGame - Unable to allocate CMultiplayerUI.",
       [] {
         gRefusedAllocationSize = sizeof(CMultiplayerUI);
         multiplayerGame();
       }},
  });
}

}  // namespace
