#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"

namespace {

TEST(MemoryWarnings, ThresholdsAreExact) {
  struct Case {
    int64_t ram;
    int64_t swap;
    bool ramWarning;
    bool swapWarning;
  } cases[] = {
      {29360128, 104857600, false, false},  // exactly 28 MB and 100 MB
      {29360127, 104857600, true, false},
      {29360128, 104857599, false, true},
      {int64_t(16) << 30, int64_t(8) << 30, false, false},  // 16 GiB: no wrap into a warning
      {int64_t(4) << 30, int64_t(2) << 30, false, false},
  };
  for (const Case& c : cases) {
    SMemoryWarnings w;
    composeMemoryWarnings(c.ram, c.swap, w);
    EXPECT_EQ(w.ram[0] != 0, c.ramWarning) << c.ram;
    EXPECT_EQ(w.swap[0] != 0, c.swapWarning) << c.swap;
  }
}

TEST(MemoryWarnings, TextsNameTheAmounts) {
  SMemoryWarnings w;
  composeMemoryWarnings(16 * 1048576, 50 * 1048576, w);
  EXPECT_EQ(std::string(w.ram),
            "Windows is reporting 16.0MB of system RAM.\n"
            "Dunecrest requires at least 32MB of system RAM.\n"
            "If you think you have at least 32MB of system RAM\n"
            "then ignore this message.\n"
            "See README.TXT for more information.");
  EXPECT_EQ(std::string(w.swap),
            "Windows is reporting 50.0MB of free swap disk space.\n"
            "Dunecrest runs best with at least 100MB free.\n"
            "See README.TXT for more information.");
}

}  // namespace

#include <cstring>
#include <vector>

#include "foundation/config/message_table.h"
#include "net/net_game.h"
#include "ui/editor_tools.h"

namespace {

struct CommandLineCase {
  std::vector<std::string> args;  // after the program path
  int mode;
  uint16_t port;
  std::vector<int> address;
};

void runCommandLine(const std::vector<std::string>& args) {
  std::vector<std::string> storage{"dunecrest"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  gNetGame.startMode = 0;
  gNetGame.serverPort = 0;
  gNetGame.serverAddress = IpAddr{};
  parseCommandLine(int(argv.size()), argv.data());
}

TEST(CommandLineOptions, SelectHostingOrJoining) {
  ::setenv("DUNECREST_MESSAGES", "stderr", 1);
  const CommandLineCase cases[] = {
      {{"-server"}, 1, 0, {0, 0, 0, 0}},
      {{"-SERVER"}, 1, 0, {0, 0, 0, 0}},
      {{"/SeRvEr"}, 1, 0, {0, 0, 0, 0}},
      {{"server"}, 0, 0, {0, 0, 0, 0}},  // no option marker: ignored
      {{"-unknown", "-client", "10.0.0.7:2300"}, 2, 2300, {10, 0, 0, 7}},
      {{"-client", "192.168.1.20"}, 2, 0, {192, 168, 1, 20}},
      {{"-client"}, 0, 0, {0, 0, 0, 0}},             // last argument: ignored
      {{"-client", "-server"}, 0, 0, {0, 0, 0, 0}},  // the next argument is consumed
      {{"-client", "host.example"}, 0, 0, {0, 0, 0, 0}},
      {{"-client", "1.2.3.256"}, 0, 0, {0, 0, 0, 0}},  // octet out of range
      {{"-client", "1.2.3"}, 0, 0, {0, 0, 0, 0}},
      // The port is read as the C integer conversion reads it; one that the
      // 16-bit port cannot hold is refused.
      {{"-client", "1.2.3.4:0"}, 2, 0, {1, 2, 3, 4}},
      {{"-client", "1.2.3.4:"}, 2, 0, {1, 2, 3, 4}},
      {{"-client", "1.2.3.4:23x"}, 2, 23, {1, 2, 3, 4}},
      {{"-client", "1.2.3.4: 2300"}, 2, 2300, {1, 2, 3, 4}},
      {{"-client", "1.2.3.4:65535"}, 2, 65535, {1, 2, 3, 4}},
      {{"-client", "1.2.3.4:65536"}, 0, 0, {0, 0, 0, 0}},
      {{"-client", "1.2.3.4:-5"}, 0, 0, {0, 0, 0, 0}},
      // A long argument is read whole: its port is not cut off.
      {{"-client", "1.2.3.4" + std::string(300, 'x') + ":-5"}, 0, 0, {0, 0, 0, 0}},
      {{"-client", "1.2.3.4" + std::string(300, 'x') + ":2300"}, 2, 2300, {1, 2, 3, 4}},
  };
  for (const CommandLineCase& c : cases) {
    runCommandLine(c.args);
    std::string label = c.args.empty() ? "" : c.args.back();
    EXPECT_EQ(gNetGame.startMode, c.mode) << label;
    EXPECT_EQ(gNetGame.serverPort, c.port) << label;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gNetGame.serverAddress.bytes[i], c.address[i]) << label;
  }
  // The program's later tests start the single-player front end.
  runCommandLine({});
}

// A following argument that is no address is refused quietly: the start mode
// stays, the argument is consumed, and no box stops the start.
TEST(CommandLineOptions, ARefusedServerAddressShowsNoBox) {
  ::setenv("DUNECREST_MESSAGES", "stderr", 1);
  // Boxes print "title: text" on the standard error here; this one shows
  // that the capture sees them.
  const std::string boxLine = std::string(translateMessage("Warning")) + ": ";
  ::testing::internal::CaptureStderr();
  CEditorTools::warningBox("%s", "probe");
  ASSERT_NE(::testing::internal::GetCapturedStderr().find(boxLine + "probe"), std::string::npos);

  for (const char* target : {"host.example", "1.2.3", "-server", "1.2.3.4:65536"}) {
    SCOPED_TRACE(target);
    ::testing::internal::CaptureStderr();
    runCommandLine({"-client", target});
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gNetGame.startMode, 0);
    EXPECT_EQ(shown.find(boxLine), std::string::npos) << shown;
  }
  runCommandLine({});
}

}  // namespace
