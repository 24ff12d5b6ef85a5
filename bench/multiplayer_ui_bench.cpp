// The multiplayer front end: µs per UI frame (update with its polling, the
// band, the screen, the message pane, the pointer, present) through a
// recording driver that takes every call and draws nothing, on the
// LAN/Internet choice with 500 messages on the list and with a 1000-entry
// popup open, on the game list with 208 LAN games, and in the game room
// with 8 players and 8 problems, and on the track search's result list with 25
// matches between both paging rows, each against a frame of an empty CBaseUI on the same driver in
// the same run. Allocations per steady frame are counted: there should be
// none.
//
// The sample install (its pictures, help texts and small font) is written
// by the makers into a temporary folder first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/tool_startup.h"
#include "bench_ratios.h"
#include "bench_support.h"
#include "foundation/system/clock.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "net/net_search.h"
#include "race/game_message.h"
#include "render/mini3d.h"
#include "ui/desktop.h"
#include "ui/fonts.h"

namespace {

// The multiplayer UI up on the LAN/Internet choice with a full message list, once per program.
bool openMultiplayer() {
  static const bool open = [] {
    if (!startMultiplayerSampleGame("dc_multiplayer_bench_", DC_TOOLS_DIR)) return false;
    initFonts();
    initDesktop();
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    gMultiUI = new CMultiplayerUI;
    gMultiUI->setup();
    gMultiUI->gotoScreen(kScreenLanInternet);
    gMultiUI->helpWindow.hide();  // a tutorial may have opened
    for (int i = 0; i < kMaxGameMessages; ++i)
      gGameMessages.addMessage(i % 2 ? kMessageGeneral : kMessageNetState,
                               "A message on the list, long enough to take a line of its own", nullptr);
    for (int i = 0; i < 30; ++i) {
      nextBenchFrameClock();
      gMultiUI->runFrame();
    }
    return gMultiUI->currentScreen == kScreenLanInternet;
  }();
  return open;
}

void multiplayerFrames(benchmark::State& state) {
  const CCountingDriver counting(kCountEveryList);
  // Warm: the first frames on the driver fill its caches.
  for (int i = 0; i < 3; ++i) nextBenchFrameClock(), gMultiUI->runFrame();
  const uint64_t before = allocationCount();
  for (auto _ : state) {
    nextBenchFrameClock();
    gMultiUI->runFrame();
  }
  state.counters["allocations/frame"] = benchmark::Counter(double(allocationCount() - before) / double(state.iterations()));
  state.counters["triangles/frame"] = benchmark::Counter(double(gDrawCount.triangles) / double(state.iterations()));
}

void BM_MultiplayerFrameWith500Messages(benchmark::State& state) {
  if (!openMultiplayer()) return state.SkipWithError("the multiplayer UI did not open");
  gMultiUI->popupMenu.clear();
  multiplayerFrames(state);
}
BENCHMARK(BM_MultiplayerFrameWith500Messages)->Unit(benchmark::kMicrosecond);

void BM_MultiplayerFrameWith1000EntryPopup(benchmark::State& state) {
  if (!openMultiplayer()) return state.SkipWithError("the multiplayer UI did not open");
  CPopupMenu3D& menu = gMultiUI->popupMenu;
  menu.clear();
  menu.setText("A long list");
  for (int i = 0; i < kPopupMenuEntries; ++i) menu.add("An entry of the long list", i);
  gMultiUI->showPopupMenu();
  multiplayerFrames(state);
  menu.clear();
}
BENCHMARK(BM_MultiplayerFrameWith1000EntryPopup)->Unit(benchmark::kMicrosecond);

// The game list on a LAN with 208 games found (the list's limit), the
// selection half-way down. The search itself is not running, so no frame
// touches the network.
void BM_MultiplayerGameListWith208Games(benchmark::State& state) {
  if (!openMultiplayer()) return state.SkipWithError("the multiplayer UI did not open");
  gLanMode = 0;
  gMultiUI->gotoScreen(kScreenGameList);
  gLanMode = 1;
  gNetGame.closeServerSearch();
  for (int i = 0; i < kGameListRows - 2; ++i) {
    SServerSearchEntry& e = *serverSearchEntry(addServerSearchEntry());
    std::snprintf(e.info.hostName, sizeof e.info.hostName, "Host number %d", i);
    std::snprintf(e.info.trackName, sizeof e.info.trackName, "track%d.sit", i);
    e.info.laps = 5;
    e.info.progress = uint8_t(i % 2 ? 2 : 255);
    e.info.players = uint8_t(i % 9);
    e.info.maxPlayers = 8;
    e.info.teamMode = uint8_t(i % 2);
    e.info.hasPassword = uint8_t(i % 3 == 0);
    e.ping = float(i % 50) / 100.0f;
  }
  gMultiUI->gameList.selection = kGameListRows / 2;
  multiplayerFrames(state);
  gNetGame.closeServerSearch();
  gLanMode = 0;
  gMultiUI->gotoScreen(kScreenLanInternet);
}
BENCHMARK(BM_MultiplayerGameListWith208Games)->Unit(benchmark::kMicrosecond);

// The game room hosting 8 players on 4 connections, every one with two
// problems (the list shows the first 8), one connection receiving the
// track. The game stands in its score state, so the frames' polling sends
// nothing and ends early; the panel and the player list are drawn in full.
void BM_MultiplayerGameRoomWith8Players(benchmark::State& state) {
  if (!openMultiplayer()) return state.SkipWithError("the multiplayer UI did not open");
  CNetGame& g = gNetGame;
  g.role = 1;
  g.state = 6;
  g.linkState = 2;
  g.myConnection = 0;
  g.connectionCount = 4;
  for (int c = 0; c < 4; ++c) {
    g.connections[c] = SNetConnection();
    g.connections[c].platform = 1 + c % 3;
    g.connections[c].ping = 0.03f * float(c);
    g.connections[c].maxPlayers = 8;
    g.connections[c].trackStatus = uint8_t(c == 3 ? 1 : 0);
  }
  g.playerCount = 8;
  for (int i = 0; i < 8; ++i) {
    g.players[i] = SNetPlayer();
    std::snprintf(g.players[i].state.name, sizeof g.players[i].state.name, "Player %d", i + 1);
    std::snprintf(g.players[i].state.truckName, sizeof g.players[i].state.truckName, "truck%d.trk", i);
    g.players[i].state.connection = uint8_t(i / 2);
    g.players[i].state.localIndex = uint8_t(i % 2);
    g.players[i].state.ready = uint8_t(i % 2);
    g.players[i].state.problems = uint8_t(1 | 8 | (i % 3 == 0 ? 0x80 : 0));
  }
  gMultiUI->gotoScreen(kScreenGameRoom);
  multiplayerFrames(state);
  if (gMultiUI->currentScreen != kScreenGameRoom || g.playerCount != 8) state.SkipWithError("the game room was left");
  g.playerCount = g.connectionCount = 0;
  g.myConnection = -1;
  g.role = g.state = 0;
  gMultiUI->gotoScreen(kScreenLanInternet);
}
BENCHMARK(BM_MultiplayerGameRoomWith8Players)->Unit(benchmark::kMicrosecond);

// The track search's result list holding 25 matches (the most a page
// holds) of 100, with both paging rows, the icons of two race types and a
// selected match's details. No request runs, so no frame touches the network.
void BM_MultiplayerTrackResultsWith25Matches(benchmark::State& state) {
  if (!openMultiplayer()) return state.SkipWithError("the multiplayer UI did not open");
  gMultiUI->gotoScreen(26);
  CTrackQueryResultsScreen& list = gMultiUI->trackResults;
  list.busy = 0;
  list.firstResult = 25;
  list.totalMatches = 100;
  list.resultCount = kTrackQueryPageMax;
  for (int i = 0; i < kTrackQueryPageMax; ++i) {
    STrackSearchResult& m = list.results[i];
    m = STrackSearchResult{};
    std::snprintf(m.name, sizeof m.name, "A track of the catalogue with a long name, number %d", i + 26);
    std::snprintf(m.fileName, sizeof m.fileName, "track%02d.lte", i);
    std::snprintf(m.url, sizeof m.url, "http://tracks.example/track%02d.lte", i);
    std::snprintf(m.author, sizeof m.author, "Author %d", i);
    std::snprintf(m.description, sizeof m.description, "Sand, a lake and %d hills", i);
    m.size = 1000 * (i + 1) * (i + 1) * (i + 1);
    m.downloads = 123457 * (i + 1);
    m.year = 2004;
    m.month = 1 + i % 12;
    m.day = 1 + i;
    m.raceType = 2 + i % 4;
    m.content = 1;
  }
  list.selection = 5;
  multiplayerFrames(state);
  if (gMultiUI->currentScreen != 26 || list.rowCount != kTrackQueryPageMax + 2)
    state.SkipWithError("the result list did not show its rows");
  list.resultCount = list.totalMatches = list.firstResult = 0;
  gMultiUI->gotoScreen(kScreenLanInternet);
}
BENCHMARK(BM_MultiplayerTrackResultsWith25Matches)->Unit(benchmark::kMicrosecond);

// The reference: a CBaseUI with no children on the same driver.
void BM_EmptyBaseUIFrame(benchmark::State& state) {
  if (!openMultiplayer()) return state.SkipWithError("the multiplayer UI did not open");
  runEmptyBaseUIFrames(state);
}
BENCHMARK(BM_EmptyBaseUIFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_MultiplayerFrameWith500Messages", "BM_EmptyBaseUIFrame"},
                                  {"BM_MultiplayerFrameWith1000EntryPopup", "BM_EmptyBaseUIFrame"},
                                  {"BM_MultiplayerGameListWith208Games", "BM_EmptyBaseUIFrame"},
                                  {"BM_MultiplayerGameRoomWith8Players", "BM_EmptyBaseUIFrame"},
                                  {"BM_MultiplayerTrackResultsWith25Matches", "BM_EmptyBaseUIFrame"})
