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

namespace {

std::atomic<std::size_t> gRefusedMultiplayerSize{0};

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  std::size_t refused = size;
  if (size != 0 && gRefusedMultiplayerSize.compare_exchange_strong(refused, 0)) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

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
         gRefusedMultiplayerSize = sizeof(CMultiplayerUI);
         multiplayerGame();
       }},
  });
}

}  // namespace
