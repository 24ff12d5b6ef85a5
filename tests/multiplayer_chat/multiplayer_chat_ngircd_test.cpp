// The chat screens end to end: ngircd behind the project's chat relay (which
// also answers the chat servers' UDP ping), the master list from Python's own
// web server, and two scripted front ends on two installs. Each chooses an
// Internet game, goes on without the presence login, picks the server, gives
// its nickname and passes the message of the day; the first creates a room,
// the second joins it from the room list; both user lists show both players,
// and each hears the other's line under its sender's name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "support/chat_test_server.h"
#include "support/install_copy.h"
#include "support/python_http_server.h"
#include "support/run_tool.h"
#include "support/sample_menus.h"
#include "support/temp_dir.h"

namespace {

// The server's message of the day, with mark-up the help reader knows and
// some it does not.
const char* const kChatMotd =
    "Welcome to the Dunecrest test chat.\n"
    "<b>Be kind</b> to each other.\n"
    "A stray > and an <unknown> tag, and <font = huge>.\n";

// Both players reach the room list the same way.
std::string scriptToRooms(const std::string& nick) {
  std::string erase;
  for (int i = 0; i < 12; ++i) erase += "key 14\n";  // Backspace
  return "wait screen 4\ndismiss\n"
         "key enter\n"           // Internet game
         "wait screen 5\ndismiss\n"
         "key down\nkey down\n"  // "Don't login to GameSpy right now."
         "key enter\n"
         "wait screen 12\ndismiss\n"
         "wait servers 1\n"
         "key enter\n"
         "wait popup Player nickname\n" +
         erase + "text " + nick + "\n" +
         "key enter\n"
         "wait screen 14\ndismiss\n"
         "key esc\n"  // OK
         "wait screen 15\ndismiss\n";
}

// Both leave the same way: the room, the server, multiplayer.
std::string scriptToLeave() {
  return "key esc\n"
         "wait popup Leave the room?\n"
         "key enter\n"
         "wait screen 15\ndismiss\n"
         "key esc\n"
         "wait screen 12\ndismiss\n"
         "key esc\n"
         "wait popup Exit multiplayer?\n"
         "key enter\n";
}

bool hasText(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

TEST(MultiplayerChatNgircd, TwoPlayersMeetInARoomAndHearEachOther) {
  chatserver::ChatTestServer server(toolsFolder() + "/chat_relay", 10.0, kChatMotd);
  ASSERT_TRUE(server.ok()) << server.failure();
  TempDir dir;
  const std::string relay = std::to_string(server.relayPort());
  dir.write("web/dunecrest2-backend.txt", "irc: 127.0.0.1:" + relay + " " + relay + " \"Test Chat\"\n");
  httptest::PythonHttpServer web(dir.file("web"));
  ASSERT_TRUE(web.ok()) << web.startupText();

  const std::string game = dir.file("game");
  const SRun made = runTool("make_sample_install", quoted(game));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  ASSERT_EQ(writeSampleMenus(game), "");
  const std::string alice = namedInstallCopy(dir, game, "alice", "Alice", "");
  const std::string bob = namedInstallCopy(dir, game, "bob", "Bob", "");
  dir.write("alice.txt", scriptToRooms("Alice") +
                             "key enter\n"  // <Create a new room>
                             "wait screen 16\ndismiss\n"
                             "text Dunes\n"
                             "key enter\n"
                             "wait screen 18\nwait message You are now talking in Dunes\ndismiss\n"
                             "wait users 2\n"
                             "text hello from Alice\n"
                             "key enter\n"
                             "wait message Bob> hello from Bob\n"
                             // Alone in the room she leaves it without the operator question.
                             "wait message Bob quit\n" +
                             scriptToLeave());
  dir.write("bob.txt", scriptToRooms("Bob") +
                           "wait rooms 1\n"
                           "key down\nkey down\n"  // the room below the two command rows
                           "key enter\n"
                           "wait screen 18\nwait message You are now talking in Dunes\ndismiss\n"
                           "wait users 2\n"
                           "text hello from Bob\n"
                           "key enter\n"
                           "wait message Alice> hello from Alice\n" +
                           scriptToLeave());

  setenv("DUNECREST_MASTER_URL", web.url("/dunecrest2-backend.txt").c_str(), 1);
  CToolRun first("run_multiplayer", quoted(alice) + " --timeout 240 --script " + quoted(dir.file("alice.txt")));
  ASSERT_TRUE(first.started());
  const SRun second = runTool("run_multiplayer", quoted(bob) + " --timeout 240 --script " + quoted(dir.file("bob.txt")));
  const SRun& firstRun = first.finish();
  unsetenv("DUNECREST_MASTER_URL");
  // A failure shows both sides: what one missed, the other may have sent.
  ASSERT_EQ(firstRun.exitCode, 0) << firstRun.output << "\n---- Bob ----\n" << second.output;
  ASSERT_EQ(second.exitCode, 0) << second.output << "\n---- Alice ----\n" << firstRun.output;

  for (const SRun* run : {&firstRun, &second}) {
    const std::string& out = run->output;
    EXPECT_TRUE(hasText(out, "screen 12 \"Select Chat Server\"")) << out;
    EXPECT_TRUE(hasText(out, "message \"Logged in to chat server OK.\"")) << out;
    EXPECT_TRUE(hasText(out, "screen 14 ")) << out;
    EXPECT_TRUE(hasText(out, "screen 18 \"Dunes\"")) << out;
    EXPECT_TRUE(hasText(out, "message \"You are now talking in Dunes\"")) << out;
    // Both names under the header, in the table's order.
    const bool both = hasText(out, "users \"2 players,  0 games\": Alice, Bob") ||
                      hasText(out, "users \"2 players,  0 games\": Bob, Alice");
    EXPECT_TRUE(both) << out;
  }
  EXPECT_TRUE(hasText(firstRun.output, "message \"Entering room Dunes...\"")) << firstRun.output;
  EXPECT_TRUE(hasText(second.output, "message \"Joining room Dunes...\"")) << second.output;
  EXPECT_TRUE(hasText(firstRun.output, "message \"Bob> hello from Bob\"")) << firstRun.output;
  EXPECT_TRUE(hasText(second.output, "message \"Alice> hello from Alice\"")) << second.output;
}

}  // namespace
