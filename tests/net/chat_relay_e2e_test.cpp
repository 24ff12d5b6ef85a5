// The chat client against a real IRC server (ngircd) behind the project's
// chat_relay: the game's client and raw test clients meet in a room.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/host_lookup.h"
#include "net/net_chat_rooms.h"
#include "net/net_chat_safety.h"
#include "net/net_game.h"
#include "net/net_irc.h"
#include "net/net_protocol.h"
#include "net/net_services.h"
#include "net_chat_support.h"
#include "platform/platform.h"
#include "support/chat_test_server.h"

namespace {

using chattest::posted;

std::vector<chattest::SPosted> postedOf(uint32_t type) {
  std::vector<chattest::SPosted> out;
  for (const chattest::SPosted& p : posted())
    if (p.type == type) out.push_back(p);
  return out;
}

// The game's frames: the network poll (the chat's among it).
void pumpGame(int milliseconds = 1) {
  pollNetwork(gNetGame);
  plat::sleepMilliseconds(uint32_t(milliseconds));
}

// A raw IRC client of the test, registered through the relay under the
// nick of 127.0.0.1 and its own UDP socket's port.
class RawChatClient {
 public:
  bool connect(uint16_t relayPort) {
    udp = std::make_unique<nettest::Peer>();
    encodeAddressNick(nick, udp->address);
    IpAddrPort relay;
    relay.set(nettest::loopback(), relayPort);
    if (!tcp.createTcp() || !tcp.connect(relay) || !tcp.setNonBlocking(0)) return false;
    const std::string challenge = waitFor(" CHALLENGE ");
    if (challenge.empty()) return false;
    const uint32_t value = uint32_t(std::strtoul(challenge.substr(challenge.rfind(' ') + 1).c_str(), nullptr, 16));
    say("USRIP");
    if (waitFor(" 302 ").find("@127.0.0.1") == std::string::npos) return false;
    char answer[5];
    chatChallengeAnswer(0x7F000001u, value, nick, answer);
    say(std::string("VERIFY ") + answer);
    say(std::string("NICK ") + nick);
    say("USER tester 127.0.0.1 127.0.0.1 :Tester^0");
    return !waitFor(" 001 ").empty();
  }
  void say(const std::string& line) {
    const std::string bytes = line + "\r\n";
    tcp.send(bytes.data(), int(bytes.size()));
  }
  // Reads lines (the game polled meanwhile) until one holds the text; "" when
  // none came within the time. Lines before it are passed over.
  // Every line up to the one that holds the text, joined.
  std::string collectUntil(const std::string& text, double seconds = 5.0) {
    std::string all;
    const std::string last = waitFor(text, seconds, &all);
    return last.empty() ? "" : all;
  }
  std::string waitFor(const std::string& text, double seconds = 5.0, std::string* before = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (before) before->clear();
      for (size_t i = 0; i < pending.size(); ++i) {
        const std::string line = pending[i];
        if (before) *before += line + "\n";
        if (line.find(text) == std::string::npos) continue;
        pending.erase(pending.begin(), pending.begin() + long(i) + 1);
        return line;
      }
      if (std::chrono::steady_clock::now() >= end) return "";
      char buffer[4096];
      const int n = tcp.receive(buffer, sizeof buffer);
      if (n > 0) {
        partial.append(buffer, size_t(n));
        for (size_t p; (p = partial.find("\r\n")) != std::string::npos; partial.erase(0, p + 2)) {
          pending.push_back(partial.substr(0, p));
        }
      }
      pumpGame();
    }
  }

  Socket tcp;
  std::unique_ptr<nettest::Peer> udp;
  char nick[16] = {};
  std::string partial;
  std::vector<std::string> pending;
};

class ChatEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SHostResolver resolver;
    resolver.localName = nettest::localIsLoopback;
    setHostResolver(&resolver);
    SNetGameServices s;
    s.localPlayerName = [](int) { return "Racer"; };
    s.postMessage = [](uint32_t type, const char* text, const char* sender) {
      posted().push_back({type, text ? text : "", sender ? sender : ""});
    };
    setNetGameServices(s);
    setNetGameHooks(netProtocolHooks());
    posted().clear();
    resetChatModule();
    clearIgnoreList();
    clearChatFloodHistory();
    resetNetClock();
    gFrameTime = 0;
    ASSERT_TRUE(gUdpSocket.createUdp());
    ASSERT_TRUE(gUdpSocket.bind(0));
    ASSERT_TRUE(gUdpSocket.setNonBlocking(0));
    IpAddrPort local;
    ASSERT_TRUE(gUdpSocket.getLocalAddress(local));
    gameUdp.set(nettest::loopback(), local.port);
    gPublicAddr = IpAddrPort();
    CNetGame& g = gNetGame;
    g.role = 0;
    g.state = 0;
    g.linkState = 2;
    g.playerCount = g.connectionCount = 0;
    g.chatClientCount = g.chatRoomCount = 0;
    g.chatServerCount = 1;
    g.chatServers[0] = SNetChatServer();
    std::strcpy(g.chatServers[0].hostName, "127.0.0.1");
  }
  void TearDown() override {
    gNetGame.disconnectChat();
    resetChatModule();
    gNetGame.chatServerCount = 0;
    gNetGame.linkState = 0;
    gUdpSocket.close();
    gPublicAddr = IpAddrPort();
    gFrameTime = 0;
    setNetGameHooks(SNetGameHooks());
    setNetGameServices(SNetGameServices());
    setHostResolver(nullptr);
  }
  template <typename Done>
  bool pumpUntil(Done done, double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pumpGame();
    }
    return true;
  }
  int userNamed(const char* name) const {
    for (int i = 0; i < gNetGame.chatClientCount; ++i)
      if (std::strcmp(gNetGame.chatClients[i].name, name) == 0) return i;
    return -1;
  }

  IpAddrPort gameUdp;
};

}  // namespace

// A chat-server ping: type 34 and padding, at 8 the byte 35 and three zero
// bytes, at 12 the sender's clock. The answer (type 35) returns that clock at
// 8, then the sender's address and its port, big-endian, as the relay saw them.
TEST_F(ChatEndToEnd, TheRelayAnswersAPingWithTheClockItCarried) {
  chatserver::ChatTestServer server(DC_CHAT_RELAY);
  ASSERT_TRUE(server.ok()) << server.failure();
  nettest::Peer pinger;
  IpAddrPort relay;
  relay.set(nettest::loopback(), server.relayPort());
  pinger.sendTo(relay, {34, 0, 0, 0, 35, 0, 0, 0, 0x78, 0x56, 0x34, 0x12});
  std::vector<std::vector<uint8_t>> answers;
  ASSERT_TRUE(pumpUntil([&] {
    answers = pinger.takeAll();
    return !answers.empty();
  }));
  const std::vector<uint8_t>& answer = answers[0];
  ASSERT_GE(answer.size(), 20u);  // a record of at least 24 bytes from its type on
  EXPECT_EQ(answer[0], 35);
  EXPECT_EQ((std::vector<uint8_t>(answer.begin() + 4, answer.begin() + 8)),
            (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ((std::vector<uint8_t>(answer.begin() + 8, answer.begin() + 12)), (std::vector<uint8_t>{127, 0, 0, 1}));
  EXPECT_EQ(answer[12] << 8 | answer[13], pinger.address.port);
}

TEST_F(ChatEndToEnd, TheGameAndRawClientsMeetInARoomThroughTheRelay) {
  chatserver::ChatTestServer server(DC_CHAT_RELAY);
  ASSERT_TRUE(server.ok()) << server.failure();
  CNetGame& g = gNetGame;
  SNetChatServer& chat = g.chatServers[0];
  chat.ircPort = server.relayPort();
  chat.pingPort = server.relayPort();

  // The relay's ping service tells the game its public address.
  char message[256] = "";
  ASSERT_TRUE(pumpUntil([&] {
    EXPECT_TRUE(g.updateChatServerPings(message, sizeof message)) << message;
    return chat.publicAddress.port != 0;
  }));
  EXPECT_EQ(chat.publicAddress, gameUdp);
  // The round trip of the clock the ping carried (a relay that returned
  // another field would give the network clock's whole age, 120 s or more).
  EXPECT_GE(chat.ping, 0.0f);
  EXPECT_LT(chat.ping, 10.0f);

  // Registration through the relay's challenge and the IRC server.
  g.connectChatServer(0);
  int result = 0;
  ASSERT_TRUE(pumpUntil([&] { return (result = g.updateChatConnect(message, sizeof message)) != 0; })) << message;
  ASSERT_EQ(result, 1) << message;
  char gameNick[16];
  encodeAddressNick(gameNick, gameUdp);
  EXPECT_STREQ(gChatNick, gameNick);
  ASSERT_GE(g.getMotdLineCount(), 1);
  EXPECT_STREQ(g.getMotdLine(g.getMotdLineCount() - 1), chatserver::kMotd);

  g.createChatRoom("Dune Lobby", "Sand and trucks");
  ASSERT_TRUE(pumpUntil([&] { return (result = g.updateChatRoomJoin(message, sizeof message)) != 0; }));
  ASSERT_EQ(result, 1) << message;
  ASSERT_TRUE(pumpUntil([&] { return g.getWhoState() == 0 && g.getChatRoomTopic()[0]; }));
  EXPECT_STREQ(g.getChatRoomTopic(), "Sand and trucks");

  RawChatClient tester;
  ASSERT_TRUE(tester.connect(server.relayPort()));
  const std::string room = "#Dune\xFFLobby";
  tester.say("JOIN " + room);
  ASSERT_NE(tester.waitFor(" 366 "), "");
  tester.say("RCHG :Tester^0");
  ASSERT_TRUE(pumpUntil([&] { return userNamed("Tester") >= 0; }));
  EXPECT_FALSE(postedOf(kChatMsgEntered).empty());

  // WHO lists both with their statuses, for the game and for the raw client.
  g.requestWho();
  ASSERT_TRUE(pumpUntil([&] { return g.getWhoState() == 0; }));
  EXPECT_GE(userNamed("Racer"), 0);
  EXPECT_GE(userNamed("Tester"), 0);
  tester.say("WHO " + room);
  const std::string who = tester.collectUntil(" 315 ");
  EXPECT_NE(who.find(std::string(gameNick) + " H@ :0 Racer^0"), std::string::npos) << who;
  EXPECT_NE(who.find(std::string(tester.nick) + " H :0 Tester^0"), std::string::npos) << who;

  // Room and private lines both ways.
  g.sendRoomMessage("hello from the dunes");
  EXPECT_NE(tester.waitFor("PRIVMSG " + room + " :hello from the dunes"), "");
  tester.say("PRIVMSG " + room + " :hi racer");
  tester.say(std::string("PRIVMSG ") + gameNick + " :only for you");
  ASSERT_TRUE(pumpUntil([&] { return !postedOf(kChatMsgPrivate).empty(); }));
  EXPECT_EQ(postedOf(kChatMsgRoom).back().text, "hi racer");
  EXPECT_EQ(postedOf(kChatMsgRoom).back().sender, "Tester");
  EXPECT_EQ(postedOf(kChatMsgPrivate).back().text, "only for you");
  g.sendPrivateMessage("see you at the pits", tester.nick, "Tester");
  EXPECT_NE(tester.waitFor(std::string("PRIVMSG ") + tester.nick + " :see you at the pits"), "");

  // A knock makes the game ping the address in the knocker's nick.
  g.chatClients[userNamed("Tester")].nextPing = int32_t(uint32_t(gNetClock) + 600u * kNetClockSecond);
  tester.udp->takeAll();
  tester.say(std::string("PRIVMSG ") + gameNick + " :^KNOCK");
  std::vector<std::vector<uint8_t>> pings;
  ASSERT_TRUE(pumpUntil([&] { return !(pings = tester.udp->takeAll()).empty(); }));
  EXPECT_EQ(pings[0][0], kNetPingRequest);

  // Topic, key and operator from the game (the room's creator is its operator).
  g.setChatRoomTopic("Dust storm tonight");
  EXPECT_NE(tester.waitFor("TOPIC " + room + " :Dust storm tonight"), "");
  g.setChatRoomKey("sesame");
  EXPECT_NE(tester.waitFor("MODE " + room + " +k sesame"), "");
  RawChatClient late;
  ASSERT_TRUE(late.connect(server.relayPort()));
  late.say("JOIN " + room + " wrong");
  EXPECT_NE(late.waitFor(" 475 "), "");
  late.say("JOIN " + room + " sesame");
  EXPECT_NE(late.waitFor(" 366 "), "");
  late.say("RCHG :Late^0");
  g.setChatOperator(userNamed("Tester"), true);
  EXPECT_NE(tester.waitFor(std::string("MODE ") + room + " +o " + tester.nick), "");
  ASSERT_TRUE(pumpUntil([&] { return !postedOf(kChatMsgRoom).empty() && postedOf(kChatMsgRoom).back().text == "You gave Tester operator privileges"; }));

  // A kick with a ban: the BAN line, the kick, and the ban holds at the door.
  ASSERT_TRUE(pumpUntil([&] { return userNamed("Late") >= 0; }));
  g.kickChatUser(userNamed("Late"), 2);
  EXPECT_NE(late.waitFor(std::string(" BAN ") + room + " " + late.nick + " 120"), "");
  EXPECT_NE(late.waitFor(std::string("KICK ") + room + " " + late.nick), "");
  ASSERT_TRUE(pumpUntil([&] { return userNamed("Late") < 0; }));
  EXPECT_EQ(postedOf(kChatMsgNotice).front().text, "You banned Late from 'Dune Lobby' for 2 minutes");
  late.say("JOIN " + room + " sesame");
  EXPECT_NE(late.waitFor(" 474 "), "");

  // The relay passes on a line of the game's own server when asked.
  tester.say(std::string("RELAYINJECT ") + gameNick + " :BROADCAST :Races resume at noon");
  ASSERT_TRUE(pumpUntil([&] { return postedOf(kChatMsgNotice).back().text == "Races resume at noon"; }));

  // Leaving: the PART waits five seconds of frames; QUIT on disconnecting.
  g.leaveChatRoom();
  EXPECT_FALSE(g.canJoinChatRoom("Dune Lobby"));
  gFrameTime = kNetClockSecond;  // frames of a second each
  for (int i = 0; i < 4; ++i) pumpGame();
  gFrameTime = 0;
  EXPECT_EQ(tester.waitFor("PART " + room, 0.3), "");
  gFrameTime = kNetClockSecond;
  pumpGame();
  gFrameTime = 0;
  EXPECT_EQ(tester.waitFor(" PART " + room).rfind(std::string(":") + gameNick + "!", 0), 0u);
  gFrameTime = 0;
  ASSERT_TRUE(g.canJoinChatRoom("Dune Lobby"));
  g.joinChatRoom("Dune Lobby", "sesame");
  ASSERT_TRUE(pumpUntil([&] { return (result = g.updateChatRoomJoin(message, sizeof message)) != 0; }));
  ASSERT_EQ(result, 1) << message;
  EXPECT_NE(tester.waitFor("JOIN"), "");
  g.disconnectChat();
  const std::string quit = tester.waitFor(" QUIT");
  EXPECT_EQ(quit.rfind(std::string(":") + gameNick + "!", 0), 0u) << quit;
}

// What a client says just before it closes still reaches the room, though
// the relay reads the line and the end of the stream at once.
TEST_F(ChatEndToEnd, ALineSaidJustBeforeAClientClosesStillReachesTheRoom) {
  chatserver::ChatTestServer server(DC_CHAT_RELAY);
  ASSERT_TRUE(server.ok()) << server.failure();
  RawChatClient listener, leaver;
  ASSERT_TRUE(listener.connect(server.relayPort()));
  ASSERT_TRUE(leaver.connect(server.relayPort()));
  listener.say("JOIN #Pits");
  ASSERT_NE(listener.waitFor(" 366 "), "");
  leaver.say("JOIN #Pits");
  ASSERT_NE(leaver.waitFor(" 366 "), "");
  ASSERT_NE(listener.waitFor(" JOIN "), "");
  // What the server still had to say is read first, so that the close is an
  // orderly end of the stream.
  leaver.waitFor("nothing comes with this", 0.3);
  const std::string last = "PRIVMSG #Pits :last words\r\nQUIT :gone\r\n";
  ASSERT_EQ(leaver.tcp.send(last.data(), int(last.size())), int(last.size()));
  leaver.tcp.close();
  EXPECT_NE(listener.waitFor("PRIVMSG #Pits :last words"), "");
  EXPECT_NE(listener.waitFor(" QUIT "), "");
}
