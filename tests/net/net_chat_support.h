// The chat tests' pieces: a scripted chat server on a loopback TCP port that
// the game's chat client connects to, the messages the client posts, and a
// held clock moved in steps the network clock follows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/system/clock.h"
#include "net/net_chat_rooms.h"
#include "net/net_chat_safety.h"
#include "net/net_game.h"
#include "net/net_irc.h"
#include "net/net_services.h"
#include "net_test_support.h"
#include "platform/platform.h"

namespace chattest {

struct SPosted {
  uint32_t type;
  std::string text;
  std::string sender;
};
inline std::vector<SPosted>& posted() {
  static std::vector<SPosted> list;
  return list;
}
inline const char* kChatRaceTypes[] = {"none", "none", "circuit", "rally", "king", "bombtag"};

// The client's public address in these tests: its nick is AKAAAAABBNNP.
inline IpAddrPort chatPublicAddress() {
  IpAddrPort a;
  a.set(IpAddr{{10, 0, 0, 1}}, 7647);
  return a;
}

// The game socket on loopback (pings), the chat client connected to a
// listening socket of the test that plays the chat server.
class ChatServerTest : public nettest::NetLoopback {
 protected:
  void SetUp() override {
    NetLoopback::SetUp();
    SNetGameServices s;
    s.localPlayerName = [](int) { return "Racer"; };
    s.raceTypeName = [](int t) { return t >= 0 && t <= 5 ? kChatRaceTypes[t] : ""; };
    s.postMessage = [](uint32_t type, const char* text, const char* sender) {
      posted().push_back({type, text ? text : "", sender ? sender : ""});
    };
    setNetGameServices(s);
    posted().clear();
    resetChatModule();
    clearIgnoreList();
    clearChatFloodHistory();
    enableLog = 0;
    gFrameTime = 0;
    CNetGame& g = gNetGame;
    g.role = 0;
    g.linkState = 2;
    g.state = 0;
    g.chatState = 0;
    g.chatClientCount = 0;
    g.chatRoomCount = 0;
    g.playerCount = 0;
    g.connectionCount = 0;
    ASSERT_TRUE(listener.createTcp());
    ASSERT_TRUE(listener.bind(0));
    ASSERT_TRUE(listener.listen());
    IpAddrPort local;
    ASSERT_TRUE(listener.getLocalAddress(local));
    g.chatServerCount = 1;
    SNetChatServer& server = g.chatServers[0];
    server = SNetChatServer();
    server.address = nettest::loopback();
    server.ircPort = local.port;
    server.publicAddress = chatPublicAddress();
  }
  void TearDown() override {
    resetChatModule();
    gPublicAddr = IpAddrPort();  // a registration records what the server saw
    gNetGame.chatServerCount = 0;
    gNetGame.chatClientCount = 0;
    gNetGame.chatState = 0;
    gNetGame.linkState = 0;
    peer.close();
    listener.close();
    setNetGameServices(SNetGameServices());
    enableLog = 0;
    gFrameTime = 0;
    NetLoopback::TearDown();
  }

  // Connects and accepts; the client's first line is "USRIP".
  void connectClient() {
    gNetGame.connectChatServer(0);
    ASSERT_TRUE(gChatSocket.isOpen());
    flushIrcSend();
    for (int i = 0; i < 200 && !peer.isOpen(); ++i) {
      if (listener.isReadable() & kSocketReadable) listener.accept(peer);
      if (!peer.isOpen()) plat::sleepMilliseconds(2);
    }
    ASSERT_TRUE(peer.isOpen());
    ASSERT_TRUE(peer.setNonBlocking(0));
    EXPECT_EQ(serverReads(), "USRIP\n");
  }
  // Connects and registers: 302, the three lines, then 001.
  void registerClient() {
    connectClient();
    serverSays(":srv 302 Racer :Racer=+x@127.0.0.1\r\n");
    serverReads();
    serverSays(":srv 001 AKAAAAABBNNP :Welcome\r\n");
    ASSERT_EQ(gIrcRegState, 1);
  }
  // Registers and joins the room as the first user.
  void joinRoom(const char* name) {
    registerClient();
    gNetGame.joinChatRoom(name, nullptr);
    serverReads();
    char channel[32];
    chatChannelName(name, channel, sizeof channel);
    serverSays(std::string(":AKAAAAABBNNP!u@h JOIN ") + channel + "\r\n");
    char message[256];
    ASSERT_EQ(gNetGame.updateChatRoomJoin(message, sizeof message), 1);
    serverReads();
    serverSays(std::string(":srv 315 AKAAAAABBNNP ") + channel + " :End\r\n");
  }

  // The server sends bytes; the client's poll takes them.
  void serverSays(const std::string& bytes) {
    ASSERT_EQ(peer.send(bytes.data(), int(bytes.size())), int(bytes.size()));
    for (int i = 0; i < 500 && !(gChatSocket.isReadable() & kSocketReadable); ++i) plat::sleepMilliseconds(1);
    pollIrc(gNetGame);
  }
  // Everything the client has sent so far (its buffer flushed first). A
  // small segment may wait for the acknowledgement of the one before (the
  // stream's delayed acknowledgements take up to 40 ms on loopback).
  std::string serverReads() {
    flushIrcSend();
    std::string all;
    char buffer[8192];
    for (int idle = 0; idle < 100;) {
      const int n = peer.receive(buffer, sizeof buffer);
      if (n > 0) {
        all.append(buffer, size_t(n));
        idle = 95;
      } else {
        ++idle;
        plat::sleepMilliseconds(1);
      }
    }
    return all;
  }
  // The clock moves in one-second steps (the network clock moves at most 2 s
  // a reading); the client's poll runs after each step.
  void advance(double seconds, bool poll = true) {
    for (double t = 0; t < seconds - 1e-9; t += 1.0) {
      clock.addSeconds(seconds - t < 1.0 ? seconds - t : 1.0);
      updateNetClock();
      if (poll) pollIrc(gNetGame);
    }
  }
  // Adds a user of the room: nick and status.
  int addUser(const char* nick, const char* status) {
    int index = -1;
    gNetGame.parseStatusString(nick, status, nullptr, &index, false);
    return index;
  }
  std::string postedTexts(uint32_t type) const {
    std::string all;
    for (const SPosted& p : posted())
      if (p.type == type) all += (p.sender.empty() ? "" : p.sender + "> ") + p.text + "\n";
    return all;
  }

  Socket listener;
  Socket peer;
};

}  // namespace chattest
