// The chat client's connection: parser, registration, output and its log,
// keep-alive and time-outs, and the server's commands and numerics.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "net/net_irc.h"
#include "net_chat_support.h"
#include "support/temp_dir.h"

using chattest::ChatServerTest;
using chattest::posted;

namespace {

// Overlapping hits count too, because the search resumes one character after the last hit: "aa" is
// found twice in "aaa". No hit gives 0.
int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

}  // namespace

// The table fixes the parser's rules row by row: a missing prefix comes back as an empty string, a
// parameter after a colon keeps its inner blanks, and runs of blanks or tabs elsewhere separate
// words.
TEST(IrcParser, SplitsPrefixCommandAndParameters) {
  struct Case {
    const char* line;
    const char* prefix;
    const char* command;
    int count;
    const char* first;
    const char* last;
    int numeric;
  };
  // The numeric is read from the command's leading digits, so "302abc" gives 302 and "001" gives
  // 1, while "-5" and plain words give -1. "JOIN :" has one parameter that is empty, not none. The
  // last row has 17 words: the first is the command, 2 to 16 fill the 15 parameters, and 17 is
  // dropped.
  const Case cases[] = {
      {"PING abc", "", "PING", 1, "abc", "abc", -1},
      {":nick!u@h PRIVMSG #room :hello  there", "nick!u@h", "PRIVMSG", 2, "#room", "hello  there", -1},
      {":srv 001 me :Welcome", "srv", "001", 2, "me", "Welcome", 1},
      {":srv 302abc me", "srv", "302abc", 1, "me", "me", 302},
      {"  \tNOTICE   a\tb  ", "", "NOTICE", 2, "a", "b", -1},
      {":srv -5 x", "srv", "-5", 1, "x", "x", -1},
      {"JOIN :", "", "JOIN", 1, "", "", -1},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", "", "1", 15, "2", "16", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SIrcLine line;
    parseIrcLine(c.line, line);
    EXPECT_STREQ(line.prefix, c.prefix);
    EXPECT_STREQ(line.command, c.command);
    EXPECT_EQ(line.paramCount, c.count);
    EXPECT_STREQ(line.params[0], c.first);
    // With a single parameter, last() and params[0] are the same text; the two differ from two
    // parameters on.
    EXPECT_STREQ(line.last(), c.last);
    EXPECT_EQ(line.numeric, c.numeric);
  }
  // A parameter longer than its field is cut to 255 characters.
  const std::string longLine = "X " + std::string(300, 'a') + " :" + std::string(400, 'b');
  SIrcLine line;
  parseIrcLine(longLine.c_str(), line);
  EXPECT_EQ(std::strlen(line.params[0]), 255u);
  EXPECT_EQ(std::strlen(line.params[1]), 255u);
}

// A CR or an LF alone ends a line and the empty lines between them produce nothing, so this text
// holds three commands. The answer carries just the first parameter: "PING x y" gives "PONG :x".
TEST_F(ChatServerTest, PingIsAnsweredInAnyCaseAndCrLfEndsOneLine) {
  registerClient();
  serverSays("PING abc\r\nping :abc\r\n\n\rPING x y\r");
  EXPECT_EQ(serverReads(), "PONG :abc\nPONG :abc\nPONG :x\n");
}

// Login runs in two steps. The client waits for the 302 reply with its address and then sends its
// three lines; gIrcRegState stays 0 until numeric 001 sets it to 1, and the next updateChatConnect
// call moves chatState from 1 to 2.
TEST_F(ChatServerTest, RegistrationSendsThreeLinesAndTakesTheNickOfThePublicAddress) {
  connectClient();
  EXPECT_EQ(gIrcRegState, 0);
  EXPECT_EQ(gNetGame.chatState, 1);
  serverSays(":srv 302 x :x=+u@127.0.0.1\r\n");
  EXPECT_STREQ(gChatNick, "AKAAAAABBNNP");
  EXPECT_EQ(gIrcAddress, 0x7F000001u);
  const std::string lines = serverReads();
  char answer[5];
  // The expected answer comes from the same function the client has, so the line check below
  // covers which inputs are used and where the result stands; the letters themselves are only
  // checked to lie between A and P.
  chatChallengeAnswer(0x7F000001u, 0, "AKAAAAABBNNP", answer);
  for (char c : std::string(answer)) EXPECT_TRUE(c >= 'A' && c <= 'P');
  // The first word of the registration format is its command; everything from the first blank on
  // is cut away.
  const std::string first = std::string(chatRegistrationFormat(0)).substr(0, std::string(chatRegistrationFormat(0)).find(' '));
  EXPECT_EQ(lines.find(first + " " + answer + "\n"), 0u) << lines;
  const size_t nick = lines.find("NICK AKAAAAABBNNP\n");
  const size_t user = lines.find("USER ");
  ASSERT_NE(nick, std::string::npos);
  ASSERT_NE(user, std::string::npos);
  EXPECT_LT(nick, user);
  // The search starts at the USER line, so a match in an earlier line cannot satisfy it.
  EXPECT_NE(lines.find(" 10.0.0.1 127.0.0.1 :Racer^0\n", user), std::string::npos) << lines;
  // Sending the lines does not complete the login; the server's 001 does.
  EXPECT_EQ(gIrcRegState, 0);
  serverSays(":srv 001 AKAAAAABBNNP :Welcome\r\n");
  EXPECT_EQ(gIrcRegState, 1);
  char message[256] = "";
  EXPECT_EQ(gNetGame.updateChatConnect(message, sizeof message), 1);
  EXPECT_EQ(gNetGame.chatState, 2);
  EXPECT_TRUE(gNetGame.isChatConnected());
}

// The address after the '@' is read as "%d.%d.%d.%d" reads it: a blank or a
// second entry after it does not end the login.
TEST_F(ChatServerTest, AnAddressReplyWithTextAfterTheAddressRegisters) {
  const char* const replies[] = {
      ":srv 302 x :x=+u@127.0.0.1 \r\n",
      ":srv 302 x :x=+u@127.0.0.1 y=+v@10.0.0.2\r\n",
  };
  // Both replies run through a whole login. The disconnect and peer.close() at the end of a pass
  // let the next connectClient() start on a new connection.
  for (const char* reply : replies) {
    SCOPED_TRACE(reply);
    connectClient();
    serverSays(reply);
    EXPECT_EQ(gIrcAddress, 0x7F000001u);
    EXPECT_STREQ(gChatNick, "AKAAAAABBNNP");
    EXPECT_NE(serverReads().find("NICK AKAAAAABBNNP\n"), std::string::npos);
    serverSays(":srv 001 AKAAAAABBNNP :Welcome\r\n");
    char message[256] = "";
    EXPECT_EQ(gNetGame.updateChatConnect(message, sizeof message), 1) << message;
    EXPECT_EQ(gNetGame.chatState, 2);
    gNetGame.disconnectChat();
    peer.close();
  }
}

// A failed login sets gIrcRegState to -1 and closes the socket; updateChatConnect then returns -1
// and hands over the reason, which is the server's own text for a refusal and a fixed text for an
// address reply that cannot be used.
TEST_F(ChatServerTest, RegistrationEndsOnARefusalOrABadAddressReply) {
  struct Case {
    const char* reply;
    const char* error;
  };
  // The two bad address replies fail for different reasons: one lacks the '@' before the address,
  // the other is well formed but holds 0.0.0.0.
  const Case cases[] = {
      {":srv 433 * AKAAAAABBNNP :Nickname already in use\r\n", "Nickname already in use"},
      {"ERROR :Closing link: go away\r\n", "Closing link: go away"},
      {":srv 302 x :x=+u127.0.0.1\r\n", "Chat server sent invalid 302 message (RPL_USRIP)"},
      {":srv 302 x :x=+u@0.0.0.0\r\n", "Chat server sent invalid 302 message (RPL_USRIP)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    connectClient();
    // A refusal is tested after the nick was sent, so those cases first get a good address reply.
    // The cases that are themselves a 302 must be the first one the client sees.
    if (std::strncmp(c.reply, ":srv 302", 8) != 0) {
      serverSays(":srv 302 x :x=+u@127.0.0.1\r\n");
      serverReads();
    }
    serverSays(c.reply);
    EXPECT_EQ(gIrcRegState, -1);
    char message[256] = "";
    EXPECT_EQ(gNetGame.updateChatConnect(message, sizeof message), -1);
    EXPECT_STREQ(message, c.error);
    EXPECT_FALSE(gChatSocket.isOpen());
    peer.close();
  }
}

TEST_F(ChatServerTest, OutputKeepsLinesWholeAndRefusesLongOnes) {
  registerClient();
  // 498 characters go (499 stop the program: ChatServerDeathTest).
  EXPECT_TRUE(sendIrcLine("%s", std::string(498, 'a').c_str()));
  // The newline is added to the 498 characters, so 499 bytes travel.
  EXPECT_EQ(serverReads(), std::string(498, 'a') + "\n");
  // Line ends inside a parameter do not start another command.
  gNetGame.sendRawIrc("PRIVMSG x :hi\r\nQUIT");
  gNetGame.setChatRoomTopic("x");  // no room: nothing
  EXPECT_EQ(serverReads(), "PRIVMSG x :hiQUIT\n");
  // 4000 bytes wait; a 100-byte line sends them first.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(sendIrcLine("%099d", i));
  // "%099d" pads the number to 99 digits and the newline makes 100 bytes, so 40 lines leave 4000
  // bytes queued and none sent yet.
  EXPECT_EQ(gIrcSendCount, 4000);
  ASSERT_TRUE(sendIrcLine("%s", std::string(99, 'z').c_str()));
  // The queued 4000 bytes went out to make room, which leaves just the new line of 99 + 1 bytes.
  EXPECT_EQ(gIrcSendCount, 100);
  const std::string got = serverReads();
  ASSERT_EQ(got.size(), 4100u);
  EXPECT_EQ(got.substr(0, 100), std::string(99, '0') + "\n");
  EXPECT_EQ(got.substr(4000), std::string(99, 'z') + "\n");
}

using ChatServerDeathTest = ChatServerTest;

TEST_F(ChatServerDeathTest, ALineOfMoreThan498CharactersStopsTheProgram) {
  registerClient();
  // The death test style is a setting of the whole test program, so it is saved here and put back
  // at the end. "threadsafe" starts the test program anew for the child instead of continuing from
  // a bare fork.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Pairs an action with the complete line it tries to send, because the exit text quotes that
  // line in full.
  struct SLongLine {
    const char* what;
    std::function<void()> send;
    std::string text;
  } cases[] = {
      {"a formatted line", [] { sendIrcLine("%s", std::string(499, 'b').c_str()); }, std::string(499, 'b')},
      {"a raw command", [] { gNetGame.sendRawIrc(std::string(600, 'c').c_str()); }, std::string(600, 'c')},
      {"a PONG", [] { sendIrcLine("PONG :%s", std::string(493, 'd').c_str()); }, "PONG :" + std::string(493, 'd')},
  };
  for (const SLongLine& c : cases) {
    SCOPED_TRACE(c.what);
    // The action runs in a child process, so the exit with code 1 does not end the test run. The
    // text is matched as a regular expression against the child's error output; the fill letters
    // have no special meaning there.
    EXPECT_EXIT(c.send(), testing::ExitedWithCode(1),
                "IRC Message '" + c.text + "' is too long!\n\nFile: netirc\n");
  }
  GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(ChatServerTest, BytesASendDidNotTakeArriveWholeLater) {
  registerClient();
  // Small buffers at both ends make the stream fill up after little data.
  ASSERT_TRUE(gChatSocket.setBufferSizes(4096, 4096));
  ASSERT_TRUE(peer.setBufferSizes(4096, 4096));
  // The stream is filled past what the system takes while the server reads nothing.
  const std::string junk(1000, 'J');
  // Counts the bytes the system really took, since the last send may be partial. This number is
  // later the exact offset at which the client's own lines begin.
  size_t filled = 0;
  for (int i = 0; i < 1000; ++i) {
    // Sending on the socket directly goes past the client's send buffer, so gIrcSendCount does not
    // include the junk.
    const int n = gChatSocket.send(junk.data(), int(junk.size()));
    if (n > 0) filled += size_t(n);
    // A short count or an error both mean that the stream is full for now.
    if (n < int(junk.size())) break;
  }
  std::string expected;
  // A line is 11 + 1 + 300 characters and a newline, 313 bytes, so the ten take 3130 bytes and fit
  // in the send buffer together while the stream is blocked.
  for (int i = 0; i < 10; ++i) {
    const std::string line = "PRIVMSG x :" + std::to_string(i) + std::string(300, 'q');
    expected += line + "\n";
    ASSERT_TRUE(sendIrcLine("%s", line.c_str()));
  }
  flushIrcSend();
  EXPECT_GT(gIrcSendCount, 0);  // the socket took none or part of it: the rest waits
  std::string got;
  char buffer[65536];
  // Flushing and reading must alternate: what the server reads makes room for the next part of the
  // queue. The round limit turns lost bytes into a failure instead of an endless loop.
  for (int round = 0; round < 5000 && got.size() < filled + expected.size(); ++round) {
    flushIrcSend();
    const int n = peer.receive(buffer, sizeof buffer);
    if (n > 0) got.append(buffer, size_t(n));
    else plat::sleepMilliseconds(1);
  }
  // The equal size rules out lost and repeated bytes; the comparison after it rules out a changed
  // order.
  ASSERT_EQ(got.size(), filled + expected.size());
  EXPECT_TRUE(got.substr(filled) == expected);
  EXPECT_EQ(gIrcSendCount, 0);
}

// The log goes to irc.log in the current folder, which is why the test moves into a temporary one.
// Of the three PINGs only the second arrives while enableLog is set, and only that one is in the
// file.
TEST_F(ChatServerTest, IrcLogHoldsBothDirectionsOnlyWhileEnabledAndMasksTheOperPassword) {
  TempDir dir;
  ScopedCurrentFolder here(dir.path());
  registerClient();
  serverSays("PING one\r\n");
  // Reading the answer before the log is switched on leaves nothing of the first exchange pending.
  serverReads();
  EXPECT_FALSE(std::ifstream(dir.file("irc.log")).good());
  enableLog = 1;
  serverSays("PING two\r\n");
  gNetGame.ircOperLogin("boss", "s3cret");
  serverReads();
  enableLog = 0;
  serverSays("PING three\r\n");
  const std::string log = dir.read("irc.log");
  // The mask has eight characters for a password of six, so the log does not show this password's
  // length.
  EXPECT_EQ(log, "IN  | PING two\nOUT | PONG :two\nOUT | oper boss ********\n");
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

// The clock since the requests runs 29, 31, 60, 61.5, 81.5 and 121.5 seconds. Both requests are
// still open at 29 and given up at 31; the PING goes out after 60 seconds of quiet, and the
// connection ends somewhere between 81.5 and 121.5.
TEST_F(ChatServerTest, SilenceBringsAPingThenTheEndAndRequestsTimeOut) {
  joinRoom("Lobby");
  serverReads();
  gNetGame.requestRoomList();
  gNetGame.requestWho();
  EXPECT_EQ(gRoomListState, 1);
  EXPECT_EQ(gWhoState, 1);
  // This read also gets LIST and WHO sent, so the client's quiet time counts from here.
  EXPECT_EQ(serverReads(), "LIST\nWHO #Lobby\n");
  advance(29);
  EXPECT_EQ(gRoomListState, 1);
  EXPECT_EQ(gWhoState, 1);
  advance(2);
  EXPECT_EQ(gRoomListState, 0);
  EXPECT_EQ(gWhoState, 0);
  advance(29);
  // At 60 seconds exactly nothing has been sent yet; the PING needs the quiet time to pass that
  // mark.
  EXPECT_EQ(serverReads(), "");
  advance(1.5);
  const std::string ping = serverReads();
  EXPECT_EQ(ping.rfind("PING ", 0), 0u) << ping;
  EXPECT_EQ(countOf(ping, "\n"), 1);
  advance(20);
  EXPECT_TRUE(gChatSocket.isOpen());
  advance(40);
  EXPECT_FALSE(gChatSocket.isOpen());
  char message[256];
  EXPECT_TRUE(getChatError(message, sizeof message));
  EXPECT_STREQ(message, "Lost connection with chat server");
  // An error is handed out once: the first call takes it, the second finds none.
  EXPECT_FALSE(getChatError(message, sizeof message));
}

// "Nothing was sent" means nothing left the send buffer: while the stream
// cannot take a queued PING, every poll past the quiet time queues another,
// and they all arrive once the server reads again.
TEST_F(ChatServerTest, APingStillWaitingInTheBufferLeavesTheClientQuiet) {
  registerClient();
  serverReads();
  ASSERT_TRUE(gChatSocket.setBufferSizes(4096, 4096));
  ASSERT_TRUE(peer.setBufferSizes(4096, 4096));
  // The stream is filled while the server reads nothing.
  const std::string junk(1000, 'J');
  size_t filled = 0;
  for (int i = 0; i < 1000; ++i) {
    const int n = gChatSocket.send(junk.data(), int(junk.size()));
    if (n > 0) filled += size_t(n);
    if (n < int(junk.size())) break;
  }
  // The test depends on a stream that takes nothing more; with room left, the first PING would
  // leave the buffer and restart the quiet time.
  ASSERT_FALSE(gChatSocket.isReadable() & kSocketWritable);
  advance(60.5);  // the last poll finds 60.5 s of silence: a PING is queued
  advance(3);     // three more polls, the stream still full
  EXPECT_TRUE(gChatSocket.isOpen());
  std::string got;
  char buffer[65536];
  // The length of a PING is not known here, so the loop runs until the junk has arrived and the
  // send buffer is empty. What is still on its way is fetched by serverReads() below.
  for (int round = 0; round < 5000 && (got.size() < filled || gIrcSendCount > 0); ++round) {
    flushIrcSend();
    const int n = peer.receive(buffer, sizeof buffer);
    if (n > 0) got.append(buffer, size_t(n));
    else plat::sleepMilliseconds(1);
  }
  got += serverReads();
  ASSERT_GE(got.size(), filled);
  const std::string sent = got.substr(filled);
  // One PING from the poll at 60.5 seconds and one from each of the three polls after it: 1 + 3 =
  // 4.
  EXPECT_EQ(countOf(sent, "PING "), 4) << sent;
  EXPECT_EQ(countOf(sent, "\n"), 4) << sent;
}

// A line of 2047 characters is accepted. The 2100 characters after it have no line end, and the
// client gives up without waiting for one.
TEST_F(ChatServerTest, AnOverlongLineOrAClosedStreamEndsTheConnection) {
  registerClient();
  serverSays(std::string(2047, 'x') + "\n");
  EXPECT_TRUE(gChatSocket.isOpen());
  serverSays(std::string(2100, 'y'));
  EXPECT_FALSE(gChatSocket.isOpen());
  char message[256];
  EXPECT_TRUE(getChatError(message, sizeof message));
  EXPECT_STREQ(message, "Chat server sent message with invalid length");
  // The old server end is closed so that registerClient() can build a second connection for the
  // other half of the test.
  peer.close();
  registerClient();
  peer.close();
  // The close takes a moment to reach the client, so it is polled up to 200 times, a millisecond
  // apart, until it notices.
  for (int i = 0; i < 200 && gChatSocket.isOpen(); ++i) {
    plat::sleepMilliseconds(1);
    pollIrc(gNetGame);
  }
  EXPECT_FALSE(gChatSocket.isOpen());
  EXPECT_TRUE(getChatError(message, sizeof message));
  EXPECT_STREQ(message, "Disconnected from chat server");
}

// The server resets the connection while the client handles its last line,
// with nothing left to send: the error the readiness shows after that line
// ends the connection in the same poll, not one frame later.
TEST_F(ChatServerTest, AResetSeenAfterTheLastLineEndsTheConnectionInThatPoll) {
  registerClient();
  serverReads();  // whatever registration queued goes out: the send buffer is empty
  // The replacement service below captures nothing, so what it needs is static. Both are set anew
  // on entry because statics keep their values when the test runs again in the same process.
  static Socket* sPeer;
  static bool sReset;
  sPeer = &peer;
  sReset = false;
  // Works on a copy of the services in use, so everything except postMessage stays as it was.
  SNetGameServices s = netServices();
  s.postMessage = [](uint32_t type, const char* text, const char* sender) {
    posted().push_back({type, text ? text : "", sender ? sender : ""});
    // Later messages are still recorded, but the connection is reset just once, during the first.
    if (sReset) return;
    sReset = true;
    // Lingering switched on with a time of zero makes close() send a reset instead of an orderly
    // end.
    const linger abort{1, 0};  // closed with a reset
    EXPECT_EQ(::setsockopt(sPeer->handle, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    sPeer->close();
    // Waits inside the message handler until the reset has arrived. Without this the client could
    // return to its poll too early and see a connection that still looks sound.
    pollfd p{gChatSocket.handle, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 5000), 1) << "the reset reaches the client";
  };
  setNetGameServices(s);
  serverSays(":srv 491 AKAAAAABBNNP :No O-lines for your host\r\n");
  ASSERT_TRUE(sReset) << "the line was handled";
  EXPECT_EQ(posted().back().text, "No O-lines for your host");
  EXPECT_FALSE(gChatSocket.isOpen()) << "ended in the poll that saw the error";
  EXPECT_FALSE(gNetGame.isChatConnected());
  char message[256] = "";
  EXPECT_TRUE(getChatError(message, sizeof message));
  EXPECT_STREQ(message, "Disconnected from chat server");
}

TEST_F(ChatServerTest, MessagesReachTheRoomOnlyFromItsUsersAndToItOrMe) {
  joinRoom("Lobby");
  addUser("BBAAAAABBNNP", "Other^0");
  // Drops what joining and adding the user posted, so the comparisons below see just the lines
  // that follow.
  posted().clear();
  // Two of the seven lines are dropped: one is addressed to another nick, one comes from a nick
  // that is not in the room. A double caret stands for a single one in ordinary text, while a
  // single caret starts a command: ^STATUS renames the sender and the unknown ^OTHER posts
  // nothing.
  serverSays(":BBAAAAABBNNP!u@h PRIVMSG #Lobby :hello all\r\n"
             ":BBAAAAABBNNP!u@h PRIVMSG AKAAAAABBNNP :just you\r\n"
             ":BBAAAAABBNNP!u@h PRIVMSG CCAAAAABBNNP :not mine\r\n"
             ":CCAAAAABBNNP!u@h PRIVMSG #Lobby :a stranger\r\n"
             ":BBAAAAABBNNP!u@h PRIVMSG #Lobby :^^caret\r\n"
             ":BBAAAAABBNNP!u@h PRIVMSG #Lobby :^STATUS Renamed^0\r\n"
             ":BBAAAAABBNNP!u@h PRIVMSG #Lobby :^OTHER thing\r\n");
  EXPECT_EQ(postedTexts(kChatMsgRoom), "Other> hello all\nOther> ^caret\n'Other' is now known as 'Renamed'\n");
  EXPECT_EQ(postedTexts(kChatMsgPrivate), "Other> just you\n");
  EXPECT_STREQ(gNetGame.chatClients[gNetGame.findChatClient("BBAAAAABBNNP")].name, "Renamed");
  // An ignored user's lines are not shown, those that start with two carets
  // included (they would else get round the list).
  gNetGame.setNickIgnored("bbaaaaabbnnp", true);
  posted().clear();
  // The nick was put on the ignore list in lower case and these lines carry it in capitals, so the
  // match does not depend on case.
  serverSays(":BBAAAAABBNNP!u@h PRIVMSG #Lobby :hidden\r\n"
             ":BBAAAAABBNNP!u@h PRIVMSG #Lobby :^^hidden too\r\n"
             ":BBAAAAABBNNP!u@h PRIVMSG AKAAAAABBNNP :^^not even privately\r\n");
  EXPECT_TRUE(posted().empty());
}

TEST_F(ChatServerTest, AKnockFromAUserOfTheRoomIsAnsweredByAPingToItsAddress) {
  joinRoom("Lobby");
  nettest::Peer knocker;
  char nick[16], stranger[16];
  // The nick carries the knocker's address, and that is where the client finds the target for its
  // ping.
  encodeAddressNick(nick, knocker.address);
  IpAddrPort other = knocker.address;
  other.port = uint16_t(other.port + 1);
  // The same address with the next port gives a different nick, one that is never added to the
  // room.
  encodeAddressNick(stranger, other);
  addUser(nick, "Knocker^0");
  serverSays(std::string(":") + stranger + "!u@h PRIVMSG AKAAAAABBNNP :^KNOCK\r\n");
  // The command word is accepted in lower case as well.
  serverSays(std::string(":") + nick + "!u@h PRIVMSG AKAAAAABBNNP :^knock\r\n");
  std::vector<std::vector<uint8_t>> got;
  // The ping arrives over the network, so the test looks for it up to 200 times with a millisecond
  // between tries.
  for (int i = 0; i < 200 && got.empty(); ++i) {
    got = knocker.takeAll();
    if (got.empty()) plat::sleepMilliseconds(1);
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], kNetPingRequest);
  EXPECT_TRUE(posted().empty() || postedTexts(kChatMsgPrivate).empty());
}

TEST_F(ChatServerTest, KicksBansModesAndTopicsPostTheirTexts) {
  joinRoom("Lobby");
  const int other = addUser("BBAAAAABBNNP", "Other^0");
  addUser("CCAAAAABBNNP", "Third^0");
  ASSERT_GE(other, 0);
  posted().clear();
  // The kick's reason is the kicker's own nick here, and the notice leaves it out; a real reason
  // is shown in brackets, as in the last kick of this test.
  serverSays(":BBAAAAABBNNP!u@h KICK #Lobby CCAAAAABBNNP :BBAAAAABBNNP\r\n");
  // The 90 comes out as whole minutes: 90 / 60 = 1.
  serverSays(":BBAAAAABBNNP!u@h BAN #Lobby AKAAAAABBNNP 90\r\n");
  // The sender is no user of the room, so the notice names nobody who did it, and for 30 no number
  // of minutes appears.
  serverSays(":nobody BAN #Lobby BBAAAAABBNNP 30\r\n");
  EXPECT_EQ(postedTexts(kChatMsgNotice),
            "Third was kicked from 'Lobby' by Other.\n"
            "Other banned you from 'Lobby' for 1 minutes\n"
            "Other is banned from 'Lobby' temporarily\n");
  EXPECT_LT(gNetGame.findChatClient("CCAAAAABBNNP"), 0);
  struct Case {
    const char* line;
    const char* text;
  };
  // The wording depends on who acts and who is meant: a user of the room is named, this client
  // becomes "You" or "Your", and the server gives the impersonal form. +k without a password, and
  // a topic that is empty, have texts of their own.
  const Case cases[] = {
      {":BBAAAAABBNNP!u@h MODE #Lobby +o AKAAAAABBNNP", "Other gave you operator privileges"},
      {":srv MODE #Lobby -o AKAAAAABBNNP", "Your operator privileges were revoked"},
      {":srv MODE #Lobby +o BBAAAAABBNNP", "Other now has operator privileges"},
      {":AKAAAAABBNNP!u@h MODE #Lobby -o BBAAAAABBNNP", "You revoked Other's operator priviliges"},
      {":BBAAAAABBNNP!u@h MODE #Lobby +k pw", "Other set the password for 'Lobby' to 'pw'"},
      {":srv MODE #Lobby +k", "'Lobby' is now a passworded room"},
      {":srv MODE #Lobby -k x", "The password for 'Lobby' was removed"},
      {":BBAAAAABBNNP!u@h TOPIC #Lobby :Fast trucks", "Other changed the room description to 'Fast trucks'"},
      {":AKAAAAABBNNP!u@h TOPIC #Lobby :", "You removed the room description"},
      {":srv TOPIC #Lobby :Slow", "The room description was changed to 'Slow'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    posted().clear();
    serverSays(std::string(c.line) + "\r\n");
    EXPECT_EQ(postedTexts(kChatMsgRoom), std::string(c.text) + "\n");
  }
  // The last case's topic is the one kept, so the messages change the stored topic as well as post
  // a text.
  EXPECT_STREQ(gNetGame.getChatRoomTopic(), "Slow");
  // Being kicked leaves the room without a PART.
  posted().clear();
  serverSays(":BBAAAAABBNNP!u@h KICK #Lobby AKAAAAABBNNP :too fast\r\n");
  EXPECT_EQ(postedTexts(kChatMsgNotice), "You were kicked from 'Lobby' by Other.  (too fast)\n");
  EXPECT_STREQ(gNetGame.getChatRoomName(), "");
  EXPECT_EQ(gNetGame.chatClientCount, 0);
  // Six more seconds give a delayed PART the time to show up.
  advance(6);
  EXPECT_EQ(serverReads().find("PART"), std::string::npos);
}

TEST_F(ChatServerTest, JoinRefusalsGiveTheirStatesAndTexts) {
  registerClient();
  struct Case {
    const char* key;
    int number;
    int state;
    const char* text;
  };
  // The numeric selects the state. For 475 the key decides the text: without one the user is asked
  // for a password, with one it is called incorrect. The text for 473 is the server's own.
  const Case cases[] = {
      {nullptr, 471, 3, "'Pit Lane' is full."},
      {nullptr, 475, 4, "You must enter a password to join 'Pit Lane'"},
      {"guess", 475, 4, "Incorrect password for 'Pit Lane'"},
      {nullptr, 474, 5, "You are banned from 'Pit Lane'"},
      {nullptr, 473, 6, "Cannot join channel (+i)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    gFrameTime = 0;
    gNetGame.joinChatRoom("Pit Lane", c.key);
    EXPECT_EQ(gNetGame.chatState, 3);
    // The room name's blank travels as the byte FF. The escape ends there because 'L' is not a
    // hexadecimal digit.
    serverSays(":srv " + std::to_string(c.number) + " AKAAAAABBNNP #Pit\xFFLane :Cannot join channel (+i)\r\n");
    char message[256] = "";
    // updateChatRoomJoin polls the network: the game socket is open here.
    EXPECT_EQ(gNetGame.updateChatRoomJoin(message, sizeof message), c.state);
    EXPECT_STREQ(message, c.text);
    // A refused join leaves no room name behind, so the next case starts outside any room.
    EXPECT_STREQ(gNetGame.getChatRoomName(), "");
  }
  const std::string sent = serverReads();
  // Five attempts give five JOINs, and no PART because no room was ever entered.
  EXPECT_EQ(countOf(sent, "JOIN #Pit\xFFLane"), 5) << sent;
  EXPECT_EQ(countOf(sent, "PART"), 0);
}

TEST_F(ChatServerTest, TheMotdIsKeptWithoutItsDashAndOperatorsSeeNotices) {
  registerClient();
  // The dash goes, and one blank after it if there is one. The third line has three parameters
  // instead of two and is not kept.
  serverSays(":srv 372 AKAAAAABBNNP :- First line\r\n:srv 372 AKAAAAABBNNP :-Second\r\n"
             ":srv 372 AKAAAAABBNNP x :three params\r\n");
  ASSERT_EQ(gNetGame.getMotdLineCount(), 2);
  EXPECT_STREQ(gNetGame.getMotdLine(0), "First line");
  EXPECT_STREQ(gNetGame.getMotdLine(1), "Second");
  // An index past the last line gives a null pointer, not an empty text.
  EXPECT_EQ(gNetGame.getMotdLine(2), nullptr);
  // Lines beyond the pool are not kept; the pool stays within its size.
  for (int i = 0; i < 120; ++i) serverSays(":srv 372 AKAAAAABBNNP :-" + std::string(100, char('a' + i % 26)) + "\r\n");
  // The two lines from above count as well, so 122 were offered; the bounds leave open how many of
  // them fit.
  EXPECT_LE(gNetGame.getMotdLineCount(), 100);
  EXPECT_GE(gNetGame.getMotdLineCount(), 80);
  // Before numeric 381 a server notice is dropped without a message; after it the same notice is
  // posted.
  serverSays(":srv NOTICE AKAAAAABBNNP :for operators\r\n");
  EXPECT_EQ(postedTexts(kChatMsgServer), "");
  serverSays(":srv 381 AKAAAAABBNNP :You are now an IRC operator\r\n:srv NOTICE AKAAAAABBNNP :for operators\r\n"
             ":srv BROADCAST :Server going down\r\n:srv 491 AKAAAAABBNNP :No O-lines\r\n");
  EXPECT_EQ(gNetGame.isIrcOperator(), 1);
  EXPECT_EQ(postedTexts(kChatMsgServer), "You are now an IRC operator\nfor operators\n");
  EXPECT_EQ(postedTexts(kChatMsgNotice), "Server going down\nNo O-lines\n");
  serverSays(":srv CHALLENGE 1a2B\r\n");
  // The number is read as hexadecimal in either case: 1a2B is 0x1A2B.
  EXPECT_EQ(gIrcChallenge, 0x1A2Bu);
  serverSays(":srv CHALLENGE zz\r\n");
  // Text without a hexadecimal digit gives 0 and replaces the earlier challenge.
  EXPECT_EQ(gIrcChallenge, 0u);
}
