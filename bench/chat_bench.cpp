// Speed of the chat client's input: lines from the server parsed and
// dispatched into a room of 200 users (room lines, status changes, WHO
// entries, pings), against a plain split of the same bytes at line ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/game_hooks.h"
#include "bench_ratios.h"
#include "net/net_chat_rooms.h"
#include "net/net_game.h"
#include "net/net_irc.h"
#include "net/net_services.h"

namespace {

constexpr int kBenchUsers = 200;

struct SChatBench {
  std::string bytes;
  int lines = 0;
};

// The same index gives the same nick each time, which is how the traffic names users already in
// the room. User 199 gets 200 as the last address byte and port 7199.
void userNick(int i, char* out) {
  IpAddrPort a;
  a.set(IpAddr{{10, 1, uint8_t(i / 250), uint8_t(i % 250 + 1)}}, uint16_t(7000 + i));
  encodeAddressNick(out, a);
}

const SChatBench& chatBench() {
  static SChatBench bench;
  // lines doubles as the done flag: it is 0 until the traffic is built, so both benchmarks share
  // one room and the same bytes.
  if (bench.lines) return bench;
  registerGameLibraryHooks();
  SNetGameServices s;
  s.localPlayerName = [](int) { return "Bencher"; };
  setNetGameServices(s);
  resetChatModule();
  // The nick and channel set here are the ones the generated lines are addressed to, so they must
  // change together.
  std::strcpy(gChatNick, "AKAAAAABBNNP");
  std::strcpy(gChatRoomName, "Lobby");
  std::strcpy(gChatChannel, "#Lobby");
  // The room starts empty, so the count after the loop below comes from these users alone.
  gNetGame.chatClientCount = 0;
  char nick[16];
  for (int i = 0; i < kBenchUsers; ++i) {
    userNick(i, nick);
    char status[64];
    std::snprintf(status, sizeof status, "Driver %d^%x", i, i);
    gNetGame.parseStatusString(nick, status, nullptr, nullptr, false);
  }
  // A busy minute of the room, cycling through the users.
  for (int i = 0; i < 400; ++i) {
    userNick((i * 37) % kBenchUsers, nick);
    char line[320];
    switch (i % 4) {
      case 0:
        std::snprintf(line, sizeof line, ":%s!u@h PRIVMSG #Lobby :anyone up for a rally on the dunes tonight %d?\r\n", nick, i);
        break;
      case 1:
        std::snprintf(line, sizeof line, ":%s!u@h RCHG :Driver %d^%x^%s/valley.sit/circuit/+p/2,5/3,8\r\n", nick,
                      (i * 37) % kBenchUsers, i, nick);
        break;
      case 2:
        std::snprintf(line, sizeof line, ":srv 352 AKAAAAABBNNP #Lobby u h srv %s H :0 Driver %d^%x\r\n", nick,
                      (i * 37) % kBenchUsers, (i * 37) % kBenchUsers);
        break;
      default:
        std::snprintf(line, sizeof line, "PING :irc.dunecrest.test\r\n");
        break;
    }
    bench.bytes += line;
    ++bench.lines;
  }
  return bench;
}

// Splits the bytes at line ends as the poll does, handing each line on.
template <typename Handle>
void splitLines(const std::string& bytes, Handle handle) {
  // Each line is copied here so that the handler may write to it while the shared bytes stay the
  // same for the next iteration. A line must leave room for the closing zero; those built above
  // have at most 319 characters.
  char line[kIrcRecvSize];
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    const size_t length = i - start;
    // The pair \r\n gives an empty piece between its two characters, which is skipped. Text after
    // the last line end is not handed on.
    if (length > 0) {
      std::memcpy(line, bytes.data() + start, length);
      line[length] = 0;
      handle(line);
    }
    start = i + 1;
  }
}

void BM_ChatLinesDispatched(benchmark::State& state) {
  const SChatBench& b = chatBench();
  for (auto _ : state) splitLines(b.bytes, [](char* line) { handleIrcLine(gNetGame, line); });
  // The traffic names only known users, so the room must still hold 200; another count means that
  // the lines were not handled as meant.
  if (gNetGame.chatClientCount != kBenchUsers) state.SkipWithError("the room lost users");
  // The flags turn lines per iteration into time per line: 400 lines in 200 microseconds show as
  // 0.5 microseconds.
  state.counters["time/line"] =
      benchmark::Counter(double(b.lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChatLinesDispatched)->Unit(benchmark::kMicrosecond);

void BM_ChatLinesSplitOnly(benchmark::State& state) {
  const SChatBench& b = chatBench();
  // DoNotOptimize keeps the compiler from dropping the copy, so the reference bears the same
  // splitting cost as the dispatch.
  for (auto _ : state) splitLines(b.bytes, [](char* line) { benchmark::DoNotOptimize(line[0]); });
  state.counters["time/line"] =
      benchmark::Counter(double(b.lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChatLinesSplitOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

// Both names must match the registered benchmarks exactly, as a pair with no time found under
// either name is left out of the ratios.
DC_BENCHMARK_MAIN_WITH_REFERENCES(SBenchReference{"BM_ChatLinesDispatched", "BM_ChatLinesSplitOnly"})
