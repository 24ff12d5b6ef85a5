// The chat screens: µs per UI frame of the chat room with 200 users in 100
// games in the grouped list style (the list rebuilt, drawn with its meters),
// of a frame that lays out a 100-line message of the day again, of the
// message of the day's steady frame, and of the presence community's buddy
// list at its 100 rows (150 buddies, the rows rebuilt, icons, texts and the
// selected buddy's details drawn), each against a frame of an empty
// CBaseUI on the same recording driver in the same run. Allocations per
// frame are counted: the steady frames should make none.
//
// The sample install (its pictures, help texts and small font) is written
// by the makers into a temporary folder first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/tool_startup.h"
#include "bench_ratios.h"
#include "bench_support.h"
#include "foundation/system/clock.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_chat_rooms.h"
#include "net/net_game.h"
#include "net/net_irc.h"
#include "render/mini3d.h"
#include "ui/desktop.h"
#include "ui/fonts.h"

namespace {

// The multiplayer UI up, with a chat connection and a room as the screens
// see them, once per program.
bool openChatScreens() {
  static const bool open = [] {
    if (!startMultiplayerSampleGame("dc_chat_bench_", DC_TOOLS_DIR)) return false;
    SMultiplayerNetServices services = multiplayerNet();
    services.isChatConnected = [] { return true; };
    services.getChatRoomName = [] { return "Dunes"; };
    services.getChatRoomTopic = [] { return "Two hundred drivers"; };
    services.getMyChatClientIndex = [] { return 0; };
    services.leaveChatRoom = [] {};
    setMultiplayerNetServices(services);
    initFonts();
    initDesktop();
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    // 200 users: each even one hosts a game that the next one is in.
    gNetGame.chatClientCount = kMaxChatClients;
    for (int i = 0; i < kMaxChatClients; ++i) {
      SNetChatClient& c = gNetGame.chatClients[i];
      c = SNetChatClient{};
      std::snprintf(c.nick, sizeof c.nick, "nick%d", i);
      std::snprintf(c.name, sizeof c.name, "Driver number %d", i);
      c.hostIndex = i - i % 2;
      c.flags = i == 0 ? kChatUserMe : i % 7 == 0 ? kChatUserOperator : 0;
      c.ping = float(i % 60) / 100.0f;
      c.profileId = i % 3 == 0 ? i + 1 : 0;
      c.playerCount = 2;
      c.maxPlayers = 8;
      c.raceProgress = i % 4 == 0 ? -1 : 2;
      c.raceType = i % 6;
      c.passworded = i % 5 == 0;
    }
    gMyChatClient = 0;
    gNetGame.chatClientListFormat = 0;
    // A message of the day of 100 lines.
    resetChatModule();
    char line[160];
    for (int i = 0; i < kMaxMotdLines; ++i) {
      std::snprintf(line, sizeof line, ":irc.test 372 Driver :- Line %d: <b>rules</b> of the room and news", i);
      handleIrcLine(gNetGame, line);
    }
    gMultiUI = new CMultiplayerUI;
    gMultiUI->setup();
    gMultiUI->gotoScreen(kScreenChatRoom);
    gMultiUI->helpWindow.hide();  // a tutorial may have opened
    for (int i = 0; i < 30; ++i) {
      nextBenchFrameClock();
      gMultiUI->runFrame();
    }
    return gMultiUI->currentScreen == kScreenChatRoom;
  }();
  return open;
}

void chatFrames(benchmark::State& state, bool layOutMotdAgain) {
  const CCountingDriver counting(kCountEveryList);
  for (int i = 0; i < 3; ++i) nextBenchFrameClock(), gMultiUI->runFrame();
  const uint64_t before = allocationCount();
  for (auto _ : state) {
    if (layOutMotdAgain) gMultiUI->motd.shownLineCount = -1;
    nextBenchFrameClock();
    gMultiUI->runFrame();
  }
  state.counters["allocations/frame"] = benchmark::Counter(double(allocationCount() - before) / double(state.iterations()));
  state.counters["triangles/frame"] = benchmark::Counter(double(gDrawCount.triangles) / double(state.iterations()));
}

void BM_ChatRoomWith200UsersIn100Games(benchmark::State& state) {
  if (!openChatScreens()) return state.SkipWithError("the multiplayer UI did not open");
  gMultiUI->gotoScreen(kScreenChatRoom);
  gMultiUI->helpWindow.hide();
  gMultiUI->chatRoom.userList.selection = 150;
  chatFrames(state, false);
  state.counters["rows"] = double(gMultiUI->chatRoom.userList.rowCount);
}
BENCHMARK(BM_ChatRoomWith200UsersIn100Games)->Unit(benchmark::kMicrosecond);

void BM_MotdLaidOutAgainWith100Lines(benchmark::State& state) {
  if (!openChatScreens()) return state.SkipWithError("the multiplayer UI did not open");
  gMultiUI->gotoScreen(14);
  chatFrames(state, true);
  gMultiUI->gotoScreen(kScreenChatRoom);
}
BENCHMARK(BM_MotdLaidOutAgainWith100Lines)->Unit(benchmark::kMicrosecond);

void BM_MotdSteadyFrameWith100Lines(benchmark::State& state) {
  if (!openChatScreens()) return state.SkipWithError("the multiplayer UI did not open");
  gMultiUI->gotoScreen(14);
  chatFrames(state, false);
  gMultiUI->gotoScreen(kScreenChatRoom);
}
BENCHMARK(BM_MotdSteadyFrameWith100Lines)->Unit(benchmark::kMicrosecond);

// 150 buddies of every status as the presence services answer them (the
// presence kit's own cost is not the screen's).
constexpr int kBenchBuddies = 150;
plat::PresenceProfileInfo gBenchBuddyInfo[kBenchBuddies];
plat::PresenceBuddyStatus gBenchBuddyStatus[kBenchBuddies];

void installBenchBuddies() {
  for (int i = 0; i < kBenchBuddies; ++i) {
    gBenchBuddyInfo[i] = plat::PresenceProfileInfo{};
    std::snprintf(gBenchBuddyInfo[i].nick, sizeof gBenchBuddyInfo[i].nick, "Buddy number %d", i);
    gBenchBuddyStatus[i] = plat::PresenceBuddyStatus{};
    gBenchBuddyStatus[i].status = i % 6;
    std::snprintf(gBenchBuddyStatus[i].statusText, sizeof gBenchBuddyStatus[i].statusText,
                  "Status text of buddy %d, long enough to be cut at the scroll bar", i);
    std::snprintf(gBenchBuddyStatus[i].location, sizeof gBenchBuddyStatus[i].location,
                  i % 2 ? "dunecrest://10.0.0.%d/?type=game" : "othergame://%d", i);
  }
  SMultiplayerNetServices services = multiplayerNet();
  services.isGameSpyLoggedIn = [] { return true; };
  services.getGameSpyNickCount = [] { return 2; };
  services.getGameSpyBuddyCount = [] { return kBenchBuddies; };
  services.getGameSpyBuddyInfo = [](int index, plat::PresenceProfileInfo& info, plat::PresenceBuddyStatus& status) {
    if (index < 0 || index >= kBenchBuddies) return int32_t(0);
    info = gBenchBuddyInfo[index];
    status = gBenchBuddyStatus[index];
    return int32_t(1000 + index);
  };
  setMultiplayerNetServices(services);
}

void BM_BuddyListWith100Rows(benchmark::State& state) {
  if (!openChatScreens()) return state.SkipWithError("the multiplayer UI did not open");
  const SMultiplayerNetServices saved = multiplayerNet();
  installBenchBuddies();
  gMultiUI->gotoScreen(kScreenBuddies);
  if (gMultiUI->currentScreen != kScreenBuddies) {
    setMultiplayerNetServices(saved);
    return state.SkipWithError("the community screen did not open");
  }
  gMultiUI->buddies.selection = 10;  // a buddy: its details are drawn too
  chatFrames(state, false);
  state.counters["rows"] = double(gMultiUI->buddies.rowCount);
  setMultiplayerNetServices(saved);
  gMultiUI->gotoScreen(kScreenChatRoom);
}
BENCHMARK(BM_BuddyListWith100Rows)->Unit(benchmark::kMicrosecond);

// The reference: a CBaseUI with no children on the same driver.
void BM_EmptyBaseUIFrameBesideChat(benchmark::State& state) {
  if (!openChatScreens()) return state.SkipWithError("the multiplayer UI did not open");
  runEmptyBaseUIFrames(state);
}
BENCHMARK(BM_EmptyBaseUIFrameBesideChat)->Unit(benchmark::kMicrosecond);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_ChatRoomWith200UsersIn100Games", "BM_EmptyBaseUIFrameBesideChat"},
                                  {"BM_MotdLaidOutAgainWith100Lines", "BM_EmptyBaseUIFrameBesideChat"},
                                  {"BM_MotdSteadyFrameWith100Lines", "BM_EmptyBaseUIFrameBesideChat"},
                                  {"BM_BuddyListWith100Rows", "BM_EmptyBaseUIFrameBesideChat"})
