// Going online: the connection steps and the master-server list, fetched
// from scripted HTTP servers and from Python's own web server on loopback.
#include "net/net_master.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net_protocol_support.h"
#include "platform/platform.h"
#include "support/http_test_server.h"
#include "support/python_http_server.h"
#include "support/temp_dir.h"

namespace nettest {
namespace {

using httptest::SAnswer;
using httptest::ScriptedHttpServer;

// These tests take the connection steps from startConnect to their final answer and look at what a
// downloaded server list leaves behind. The first ones call the line reader and two text helpers
// directly. The rest point the mirror table or an environment variable at loopback servers, then
// step updateConnect frame by frame under a held clock. An answer of 5 also comes when the list
// could not be fetched, so the tests look at chatServerCount and the posted texts as well. The
// results land in globals such as gNetGame and gTrackQueryUrl, which the fixture resets around
// each test.
std::string listAnswer(const std::string& body) { return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body; }

// The port comes from refusedTcpPort, so a mirror given this address is meant to fail at
// connecting, without the long wait of a silent server.
std::string refusedUrl() {
  return "http://127.0.0.1:" + std::to_string(httptest::refusedTcpPort()) + "/dunecrest2-backend.txt";
}

// One answer of readKeyValueLine. Code 0 means a pair was read; another code ends the reading, and
// the tables expect empty texts with it.
struct SLine {
  int code;
  std::string key, value;
};

// Calls the reader until it answers something other than 0 and keeps that last answer too. An
// expected list therefore ends with kKeyValueEnd or kKeyValueNoColon: "irc: a\nkey2:b" gives three
// entries, two pairs and the end.
std::vector<SLine> readLines(const std::string& text, int keySize = kMasterKeySize, int valueSize = kMasterValueSize) {
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  std::vector<SLine> lines;
  // The bound keeps a reader that never reports an end from hanging the test; it would give 100
  // entries and fail the size comparison instead.
  for (int guard = 0; guard < 100; ++guard) {
    // The buffers start full of 'x' with no terminator, so an empty text in the result proves that
    // the reader wrote it. It has to end both texts even when it answers an error code, since they
    // are turned into strings right after.
    std::vector<char> key(size_t(keySize), 'x'), value(size_t(valueSize), 'x');
    const int code = readKeyValueLine(&in, key.data(), keySize, value.data(), valueSize);
    lines.push_back({code, key.data(), value.data()});
    if (code != 0) break;
  }
  return lines;
}

// The cases fix how a line is split: blank lines are skipped, blanks around key and value are
// trimmed but kept inside them, and the first colon divides, so a URL value keeps its own colons.
// A key of 100 characters comes back as 63 and a value of 300 as 255, and the cut rest is not
// taken for a new line. Text that ends before a colon is kKeyValueNoColon, while no text at all is
// kKeyValueEnd.
TEST(MasterKeyValueLine, ReadsKeysAndValues) {
  const std::string longKey(100, 'k');
  const std::string longValue(300, 'v');
  struct Case {
    const char* name;
    std::string text;
    std::vector<SLine> lines;
  };
  const Case cases[] = {
      {"two lines", "irc: a\nkey2:b", {{0, "irc", "a"}, {0, "key2", "b"}, {kKeyValueEnd, "", ""}}},
      {"third line without colon", "a: 1\nb: 2\nno colon here\nd: 4\n",
       {{0, "a", "1"}, {0, "b", "2"}, {kKeyValueNoColon, "", ""}}},
      {"blanks and carriage returns", "  \r\n\t key one \t:   the value  \t\r\n",
       {{0, "key one", "the value"}, {kKeyValueEnd, "", ""}}},
      {"empty value", "key:\r\nnext: x", {{0, "key", ""}, {0, "next", "x"}, {kKeyValueEnd, "", ""}}},
      {"colon in the value", "url: http://a.invalid:80/x", {{0, "url", "http://a.invalid:80/x"}, {kKeyValueEnd, "", ""}}},
      {"cut key and value", longKey + ": " + longValue + "\n",
       {{0, longKey.substr(0, 63), longValue.substr(0, 255)}, {kKeyValueEnd, "", ""}}},
      {"end before the colon", "unfinished", {{kKeyValueNoColon, "", ""}}},
      {"empty", "", {{kKeyValueEnd, "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SLine> got = readLines(c.text);
    // The sizes must agree before the loop, which indexes both lists by the same number.
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].code, c.lines[i].code);
      EXPECT_EQ(got[i].key, c.lines[i].key);
      EXPECT_EQ(got[i].value, c.lines[i].value);
    }
  }
}

// Several codes share one text, such as 619 with 628 and 676 with 680. A code without a text of
// its own, here 681, gets the general text with its number in it.
TEST(MasterTexts, RasErrorsAndClientTag) {
  EXPECT_STREQ(rasErrorText(602), "The modem is already dialed.");
  EXPECT_STREQ(rasErrorText(619), "Lost modem connection with ISP.");
  EXPECT_STREQ(rasErrorText(628), "Lost modem connection with ISP.");
  EXPECT_STREQ(rasErrorText(676), "Unable to dial modem");
  EXPECT_STREQ(rasErrorText(680), "Unable to dial modem");
  EXPECT_STREQ(rasErrorText(681), "Unknown error (RAS code 681)");
  char tag[64];
  buildClientTag(tag, sizeof tag);
  EXPECT_STREQ(tag, "dunecrest2-linux-english");
  buildClientTag(tag, sizeof tag);  // the values stay readable once unscrambled
  EXPECT_STREQ(tag, "dunecrest2-linux-english");
}

// Saves the globals a downloaded list can overwrite and puts them back afterwards, so that no test
// depends on which one ran before it.
class MasterListTest : public NetProtocolTest {
 protected:
  void SetUp() override {
    NetProtocolTest::SetUp();
    savedTestServers = showTestServers;
    showTestServers = 0;
    // The count has to be 0 for a download to be seen: a connection that already has chat servers
    // keeps them and asks no mirror, as SecondConnectGoesStraightToConnected shows.
    gNetGame.chatServerCount = 0;
    gTrackQueryUrl[0] = 0;
    copyText(savedConnectionHost, sizeof savedConnectionHost, gPresenceConnectionHost);
    copyText(savedSearchHost, sizeof savedSearchHost, gPresenceSearchHost);
  }
  // A failed ASSERT can leave a test in the middle of a download, so the download is stopped and
  // the connect step goes back to 0 here and not at the end of each test. The base class is torn
  // down last, the reverse of SetUp.
  void TearDown() override {
    setMasterMirrorUrls(nullptr);
    stopMasterDownload();
    gNetGame.chatServerCount = 0;
    gNetGame.connectStep = 0;
    showTestServers = savedTestServers;
    gTrackQueryUrl[0] = 0;
    copyText(gPresenceConnectionHost, sizeof gPresenceConnectionHost, savedConnectionHost);
    copyText(gPresenceSearchHost, sizeof gPresenceSearchHost, savedSearchHost);
    NetProtocolTest::TearDown();
  }

  // Fills the mirror table from the front and leaves the other entries empty; addresses beyond
  // kMasterMirrorCount are dropped. Empty entries are not tried, so a test with one address sees
  // one mirror failure.
  static void mirrors(const std::vector<std::string>& urls) {
    const char* table[kMasterMirrorCount] = {"", "", "", "", ""};
    for (size_t i = 0; i < urls.size() && i < size_t(kMasterMirrorCount); ++i) table[i] = urls[i].c_str();
    setMasterMirrorUrls(table);
  }

  // Frames until updateConnect answers other than 0 (at most five seconds
  // of real time; the held clock moves 1 ms a frame).
  int run(double seconds = 5.0) {
    char message[256] = "";
    int result = 0;
    // Each frame is one millisecond of held clock, so run(0.5) makes at most 500 frames and moves
    // the clock by half a second. If the frames run out, the result is still 0.
    for (int frame = 0; frame < int(seconds * 1000) && result == 0; ++frame) {
      clock.addSeconds(0.001);
      result = gNetGame.updateConnect(message, sizeof message);
      lastMessage = message;
      // The loopback server needs real time to answer, which the held clock does not give it.
      if (result == 0) plat::sleepMilliseconds(1);
    }
    return result;
  }
  // Starts a connection and runs it to its answer. The message begins as "x" to show that
  // startConnect empties it, and linkState must be 1 while the steps are under way; it becomes 2
  // once they are done.
  int connect() {
    char message[256] = "x";
    gNetGame.startConnect(message, sizeof message);
    EXPECT_STREQ(message, "");
    EXPECT_EQ(gNetGame.linkState, 1);
    return run();
  }

  // The posted texts of a type, in order.
  static std::vector<std::string> posted(uint32_t type) {
    std::vector<std::string> texts;
    for (const SPosted& p : fake().posted)
      if (p.type == type) texts.push_back(p.text);
    return texts;
  }

  int savedTestServers = 0;
  char savedConnectionHost[kPresenceHostSize] = {};
  char savedSearchHost[kPresenceHostSize] = {};
};

// Most lines of the list try one rule. Keys match in any letter case and with blanks before the
// colon, an unknown key is passed over, and an entry without its second port or with port 0 is
// dropped. The testIrc entry counts only when showTestServers is set, so the two passes expect
// three and four servers. A host of 70 characters and a name of 80 are both cut to 63.
TEST_F(MasterListTest, ListGivesChatServersAndAddresses) {
  const std::string longHost(70, 'h');
  const std::string longName(80, 'n');
  const std::string body =
      "irc: chat1.invalid:6667 27900 \"First Server\"\n"
      "IRC :  chat2.invalid:6668 27901 \"Second\"   \r\n"
      "testIrc: test.invalid:6669 27902 \"Test\"\n"
      "irc: short.invalid:6667\n"
      "irc: zero.invalid:0 27900 \"Zero port\"\n"
      "trackQueryUrl: http://tracks.invalid/query.cgi\n"
      "gameSpyConnectionManager: cm.invalid\n"
      "GameSpySearchManager: sm.invalid\n"
      "unknownKey: whatever\n"
      "irc: " + longHost + ":6670 1 \"" + longName + "\"\n";
  for (int testServers : {0, 1}) {
    SCOPED_TRACE(testServers);
    showTestServers = testServers;
    // Posted texts pile up across passes; without this the second pass would find six notices and
    // not three.
    fake().posted.clear();
    ScriptedHttpServer server(listAnswer(body));
    mirrors({server.url("/dunecrest2-backend.txt")});
    // Without the reset the second pass would keep the first pass's list and never ask its own
    // server.
    gNetGame.chatServerCount = 0;
    ASSERT_EQ(connect(), 5) << lastMessage;
    EXPECT_EQ(gNetGame.linkState, 2);
    ASSERT_EQ(server.requests().size(), 1u);
    // Finding the text at position 0 means that the request starts with it; the headers after the
    // first line are left open.
    EXPECT_EQ(server.requests()[0].rfind("GET /dunecrest2-backend.txt HTTP/1.0\r\n", 0), 0u);

    struct Expected {
      std::string host, name;
      int ircPort, udpPort;
    };
    std::vector<Expected> expected = {{"chat1.invalid", "First Server", 6667, 27900},
                                      {"chat2.invalid", "Second", 6668, 27901}};
    // Servers keep the order of their lines in the list, so the test server belongs between the
    // second one and the long one.
    if (testServers) expected.push_back({"test.invalid", "Test", 6669, 27902});
    expected.push_back({longHost.substr(0, 63), longName.substr(0, 63), 6670, 1});
    ASSERT_EQ(gNetGame.chatServerCount, int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      const SNetChatServer& s = gNetGame.chatServers[i];
      EXPECT_EQ(std::string(s.hostName), expected[i].host);
      EXPECT_EQ(std::string(s.displayName), expected[i].name);
      EXPECT_EQ(s.ircPort, expected[i].ircPort);
      EXPECT_EQ(s.pingPort, expected[i].udpPort);
      EXPECT_EQ(s.address, gAnyAddr);
      EXPECT_EQ(s.reportedValue, 0);
      EXPECT_FLOAT_EQ(s.ping, -1.0f);  // the pings start over
    }
    EXPECT_STREQ(gTrackQueryUrl, "http://tracks.invalid/query.cgi");
    EXPECT_STREQ(gPresenceConnectionHost, "cm.invalid");
    EXPECT_STREQ(gPresenceSearchHost, "sm.invalid");
    // Type 1 holds the progress notices and type 2 the failures, so a clean run has three of the
    // first and none of the second.
    const std::vector<std::string> notices = posted(1);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0], "Contacting 127.0.0.1...");
    EXPECT_EQ(notices[1], "Contacting master server...");
    EXPECT_EQ(notices[2], "Contacted master server OK.");
    EXPECT_TRUE(posted(2).empty());
  }
}

// A chat-server value is read as "%[^:]:%d %d \"%[^\"]\"" reads it: the host
// and both ports are needed, the name is taken when it is there, and text
// after it is ignored.
TEST_F(MasterListTest, AChatServerLineGivesWhatItsScanReads) {
  struct Case {
    const char* value;
    bool taken;
    const char* host;
    const char* name;
    int ircPort, udpPort;
  };
  // In "comma.invalid:6667,27900" the first number is read as 6667, then the comma stops the
  // second, so the line is not taken. In "blank.invalid: 6667  27900" a number read skips the
  // blanks before it, so both ports are found. ":6667 ..." fails because the host needs at least
  // one character. A name without its opening quote stays empty, but the server is still taken.
  const Case cases[] = {
      {"full.invalid:6667 27900 \"Full\"", true, "full.invalid", "Full", 6667, 27900},
      {"tail.invalid:6667 27900 \"Tail\" and more", true, "tail.invalid", "Tail", 6667, 27900},
      {"open.invalid:6667 27900 \"Open quote", true, "open.invalid", "Open quote", 6667, 27900},
      {"noname.invalid:6667 27900", true, "noname.invalid", "", 6667, 27900},
      {"bare.invalid:6667 27900 Bare", true, "bare.invalid", "", 6667, 27900},
      {"blank.invalid: 6667  27900", true, "blank.invalid", "", 6667, 27900},
      {"oneport.invalid:6667", false, "", "", 0, 0},
      {"comma.invalid:6667,27900 \"C\"", false, "", "", 0, 0},
      {":6667 27900 \"No host\"", false, "", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ScriptedHttpServer server(listAnswer(std::string("irc: ") + c.value + "\n"));
    mirrors({server.url("/dunecrest2-backend.txt")});
    gNetGame.chatServerCount = 0;
    ASSERT_EQ(connect(), 5) << lastMessage;
    // A line that is not taken does not fail the download: the connection still answers 5, with an
    // empty list.
    ASSERT_EQ(gNetGame.chatServerCount, c.taken ? 1 : 0);
    if (!c.taken) continue;
    const SNetChatServer& s = gNetGame.chatServers[0];
    EXPECT_STREQ(s.hostName, c.host);
    EXPECT_STREQ(s.displayName, c.name);
    EXPECT_EQ(s.ircPort, c.ircPort);
    EXPECT_EQ(s.pingPort, c.udpPort);
  }
}

// Reading stops at the bad line, but what came before it counts: server a and the query address
// stay, server b is never reached, and the mirror is not treated as failed.
TEST_F(MasterListTest, LineWithoutColonEndsTheList) {
  ScriptedHttpServer server(listAnswer(
      "irc: a.invalid:1 2 \"A\"\ntrackQueryUrl: http://q.invalid/\nno colon here\nirc: b.invalid:1 2 \"B\"\n"));
  mirrors({server.url("/list.txt")});
  ASSERT_EQ(connect(), 5);
  ASSERT_EQ(gNetGame.chatServerCount, 1);
  EXPECT_STREQ(gNetGame.chatServers[0].hostName, "a.invalid");
  EXPECT_STREQ(gTrackQueryUrl, "http://q.invalid/");
}

// The table holds 32 servers. The last one being chat32 shows that the extra line is dropped and
// does not replace an earlier entry.
TEST_F(MasterListTest, ThirtyThirdChatServerIsIgnored) {
  std::string body;
  for (int i = 1; i <= 33; ++i) body += "irc: chat" + std::to_string(i) + ".invalid:6667 27900 \"S\"\n";
  ScriptedHttpServer server(listAnswer(body));
  mirrors({server.url("/list.txt")});
  ASSERT_EQ(connect(), 5);
  ASSERT_EQ(gNetGame.chatServerCount, 32);
  EXPECT_STREQ(gNetGame.chatServers[31].hostName, "chat32.invalid");
}

TEST_F(MasterListTest, RefusedMirrorsThenAGoodOne) {
  ScriptedHttpServer good(listAnswer("irc: chat.invalid:6667 27900 \"Good\"\n"));
  // Mirrors 0 and 1 refuse, 2 answers: a seed whose draws reach both
  // refused mirrors before the good one.
  uint32_t seed = 0;
  for (uint32_t s = 1; s < 10000 && seed == 0; ++s) {
    seedRandomNumbers(s);
    std::vector<int> order;
    // Follows the draws as the mirror choice is expected to use them: a draw of 3 or 4 hits an
    // empty entry and a repeated draw a mirror already tried, so both are passed over. Draws of 1,
    // 4, 1, 0, 2 give the order 1, 0, 2, and that seed is kept.
    while (order.size() < 3) {
      const int m = randomNumber() % kMasterMirrorCount;
      if (m < 3 && std::find(order.begin(), order.end(), m) == order.end()) order.push_back(m);
    }
    if (order[2] == 2) seed = s;
  }
  ASSERT_NE(seed, 0u);
  mirrors({refusedUrl(), refusedUrl(), good.url("/list.txt")});
  // The search has used up draws, so the generator is seeded again right before connecting.
  // Another draw in between would shift the order the seed was chosen for.
  seedRandomNumbers(seed);
  ASSERT_EQ(connect(), 5) << lastMessage;
  EXPECT_EQ(gNetGame.linkState, 2);
  ASSERT_EQ(gNetGame.chatServerCount, 1);
  EXPECT_STREQ(gNetGame.chatServers[0].displayName, "Good");
  const std::vector<std::string> failures = posted(2);
  ASSERT_EQ(failures.size(), 2u);
  for (const std::string& f : failures)
    EXPECT_TRUE(f == "Error contacting 127.0.0.1" || f == "Error connecting socket to 127.0.0.1") << f;
  EXPECT_EQ(fake().postedCount("Contacting 127.0.0.1..."), 3);
  EXPECT_EQ(fake().postedCount("Contacted master server OK."), 1);
}

// Having no list does not make the connection fail: the answer is 5 and linkState 2 just as after
// a good download, and only the server count and the posted failures tell the two apart.
TEST_F(MasterListTest, AllMirrorsFailingLeavesTheLinkUpWithoutServers) {
  gNetGame.chatServerCount = 0;
  mirrors({refusedUrl(), refusedUrl(), refusedUrl(), refusedUrl(), refusedUrl()});
  ASSERT_EQ(connect(), 5);
  EXPECT_EQ(gNetGame.linkState, 2);
  EXPECT_EQ(gNetGame.chatServerCount, 0);
  const std::vector<std::string> failures = posted(2);
  // Each mirror's failure, then the (empty) reason the last pick left, then the summary.
  ASSERT_EQ(failures.size(), 7u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_TRUE(failures[i] == "Error contacting 127.0.0.1" || failures[i] == "Error connecting socket to 127.0.0.1")
        << i << ": " << failures[i];
  EXPECT_EQ(failures[5], "");
  EXPECT_EQ(failures[6], "Unable to contact master server");
  EXPECT_EQ(fake().postedCount("Contacting 127.0.0.1..."), 5);
  EXPECT_EQ(fake().postedCount("Contacted master server OK."), 0);
}

// The first updateConnect after the second startConnect already answers 5, and the server still
// has a single request, so nothing was fetched again.
TEST_F(MasterListTest, SecondConnectGoesStraightToConnected) {
  ScriptedHttpServer server(listAnswer("irc: chat.invalid:6667 27900 \"Only\"\n"));
  mirrors({server.url("/list.txt")});
  ASSERT_EQ(connect(), 5);
  ASSERT_EQ(gNetGame.chatServerCount, 1);
  // A later connection keeps the list it has.
  char message[256];
  gNetGame.startConnect(message, sizeof message);
  EXPECT_EQ(gNetGame.updateConnect(message, sizeof message), 5);
  EXPECT_EQ(gNetGame.linkState, 2);
  EXPECT_EQ(gNetGame.chatServerCount, 1);
  EXPECT_EQ(server.requests().size(), 1u);
  // Once up, updateConnect answers 5; offline it says why.
  EXPECT_EQ(gNetGame.updateConnect(message, sizeof message), 5);
  gNetGame.linkState = 0;
  EXPECT_EQ(gNetGame.updateConnect(message, sizeof message), 1);
  EXPECT_STREQ(message, "Disconnected");
}

TEST_F(MasterListTest, SilentMirrorFailsAfterFifteenSeconds) {
  // It takes the request and never answers.
  ScriptedHttpServer silent([](const std::string&, int) { return SAnswer{{""}, true}; });
  mirrors({silent.url("/list.txt")});
  char message[256];
  gNetGame.startConnect(message, sizeof message);
  // After half a second of held clock the answer must still be open. The clock then jumps to 14.5
  // seconds, short of the limit, and to 15.5, past it, which leaves some room for the frames spent
  // before the wait began.
  ASSERT_EQ(run(0.5), 0);
  // The clock may jump only once the mirror has the request; otherwise the test would time out a
  // connection still being made and not a missing answer.
  ASSERT_TRUE(silent.waitForRequests(1));
  clock.addSeconds(14.0);
  EXPECT_EQ(gNetGame.updateConnect(message, sizeof message), 0);
  clock.addSeconds(1.0);
  EXPECT_EQ(gNetGame.updateConnect(message, sizeof message), 5);
  EXPECT_EQ(gNetGame.linkState, 2);
  EXPECT_EQ(gNetGame.chatServerCount, 0);
  const std::vector<std::string> failures = posted(2);
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0], "No answer from 127.0.0.1");
  EXPECT_EQ(failures[1], "");  // no mirror left: the emptied status text
  EXPECT_EQ(failures[2], "Unable to contact master server");
}

TEST_F(MasterListTest, OversizedListFailsTheMirror) {
  // The body is made of whole, valid lines and passes kMasterListLimit by less than one of them,
  // so its size alone is what fails. No server may be taken from the part that did fit.
  std::string body;
  while (body.size() <= size_t(kMasterListLimit)) body += "irc: chat.invalid:6667 27900 \"Padding\"\n";
  ScriptedHttpServer server(listAnswer(body));
  mirrors({server.url("/list.txt")});
  ASSERT_EQ(connect(), 5);
  EXPECT_EQ(gNetGame.chatServerCount, 0);
  const std::vector<std::string> failures = posted(2);
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0], "The master server list from 127.0.0.1 is too long");
  EXPECT_EQ(failures[1], "");  // no mirror left: the emptied status text
  EXPECT_EQ(failures[2], "Unable to contact master server");
}

TEST_F(MasterListTest, ListFromPythonWebServerThroughTheEnvironment) {
  TempDir folder;
  folder.write("dunecrest2-backend.txt",
               "irc: one.invalid:6667 27900 \"One\"\r\nirc: two.invalid:6668 27901 \"Two\"\r\n"
               "trackQueryUrl: http://tracks.invalid/find.cgi\r\n");
  httptest::PythonHttpServer python(folder.path());
  ASSERT_TRUE(python.ok()) << python.startupText();
  // With no mirror table set, the address comes from the environment variable.
  setMasterMirrorUrls(nullptr);
  // The server's address alone: the list's file name is added.
  setenv("DUNECREST_MASTER_URL", python.url("").c_str(), 1);
  // The answer is kept and checked after unsetenv, because a failing ASSERT returns at once and
  // would leave the variable set for later tests.
  const int result = connect();
  unsetenv("DUNECREST_MASTER_URL");
  ASSERT_EQ(result, 5);
  ASSERT_EQ(gNetGame.chatServerCount, 2);
  EXPECT_STREQ(gNetGame.chatServers[0].displayName, "One");
  EXPECT_STREQ(gNetGame.chatServers[1].hostName, "two.invalid");
  EXPECT_STREQ(gTrackQueryUrl, "http://tracks.invalid/find.cgi");
  EXPECT_EQ(fake().postedCount("Contacted master server OK."), 1);
}

}  // namespace
}  // namespace nettest
