// The chat client and the presence service together: the presence location
// is published again once the chat registration completes and whenever a
// room is joined or left, and a server's RAUNCHYNICK logs the presence
// service off. The chat server is the scripted one on loopback, the presence
// service the scripted kit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/host_lookup.h"
#include "net/net_master.h"
#include "net/net_presence.h"
#include "net_chat_support.h"
#include "support/scripted_presence_kit.h"

namespace {

bool chatPresenceResolve(const char* name, plat::HostAnswer& out) {
  if (std::strcmp(name, "localhost") != 0) return false;
  out.name = name;
  plat::NetAddress address;
  address.bytes[0] = 127;
  address.bytes[3] = 1;
  out.addresses.push_back(address);
  return true;
}

std::string& chatPresenceRename() {
  static std::string name;
  return name;
}

class ChatPresence : public chattest::ChatServerTest {
 protected:
  void SetUp() override {
    ChatServerTest::SetUp();
    SHostResolver resolver;
    resolver.localName = nettest::localIsLoopback;
    resolver.byName = chatPresenceResolve;
    setHostResolver(&resolver);
    SNetGameHooks hooks;
    addPresenceHooks(hooks);
    setNetGameHooks(hooks);
    SNetGameServices services = netServices();
    services.localPlayerEmail = [] { return "racer@example.test"; };
    services.localPlayerPresencePassword = [] { return "dune-S3cret"; };
    services.resetLocalPlayerName = [] { chatPresenceRename() = "default"; };
    setNetGameServices(services);
    chatPresenceRename().clear();
    gPresenceConnectionHost[0] = gPresenceSearchHost[0] = 0;
    kit.connectProfile = 4242;
    plat::setPresenceKit(&kit);
    char message[256] = "";
    ASSERT_TRUE(gNetGame.startGameSpyLogin(0, message, sizeof message)) << message;
    int result = 0;
    for (int frame = 0; frame < 5000 && result == 0; ++frame) {
      result = gNetGame.updateGameSpyLogin(message, sizeof message);
      if (result == 0) plat::sleepMilliseconds(1);
    }
    ASSERT_EQ(result, 1) << message;
    ASSERT_EQ(kit.lastCall("status"), "status 1 '' dunecrest://");
  }
  void TearDown() override {
    gNetGame.gameSpyLogoff();
    plat::setPresenceKit(nullptr);
    leaveTheGame();
    ChatServerTest::TearDown();
  }
  // This machine becomes a client of a game at that address, with nothing
  // published of it yet: the next publish carries the game's location.
  static void joinAGameAt(uint16_t port) {
    CNetGame& g = gNetGame;
    g.role = 2;
    g.connectionCount = 1;
    g.serverConnection = 0;
    g.connections[0].address.set(nettest::loopback(), port);
  }
  static void leaveTheGame() {
    gNetGame.role = 0;
    gNetGame.serverConnection = -1;
    gNetGame.connectionCount = 0;
  }
  static std::string gameLocation(uint16_t port) {
    return "status 1 '' dunecrest://127.0.0.1:" + std::to_string(port) + "/?type=game";
  }

  ScriptedPresenceKit kit;
};

// Each event below comes after the game changed without a publish of its
// own, so only the event's publish can carry the new location.
TEST_F(ChatPresence, TheLocationIsPublishedWhenTheRegistrationCompletes) {
  ASSERT_NO_FATAL_FAILURE(registerClient());
  const int published = kit.countCalls("status");
  joinAGameAt(5001);
  char message[256] = "";
  EXPECT_EQ(gNetGame.updateChatConnect(message, sizeof message), 1) << message;
  EXPECT_EQ(gNetGame.chatState, 2);
  EXPECT_EQ(kit.lastCall("status"), gameLocation(5001));
  EXPECT_EQ(kit.countCalls("status"), published + 1);
}

TEST_F(ChatPresence, TheLocationIsPublishedWhenARoomIsJoinedAndWhenItIsLeft) {
  ASSERT_NO_FATAL_FAILURE(registerClient());
  const int published = kit.countCalls("status");
  joinAGameAt(5002);
  gNetGame.joinChatRoom("Dune Lobby", nullptr);
  serverReads();
  char channel[32];
  chatChannelName("Dune Lobby", channel, sizeof channel);
  serverSays(std::string(":AKAAAAABBNNP!u@h JOIN ") + channel + "\r\n");
  char message[256] = "";
  ASSERT_EQ(gNetGame.updateChatRoomJoin(message, sizeof message), 1) << message;
  EXPECT_EQ(kit.lastCall("status"), gameLocation(5002)) << "the join published it";
  EXPECT_EQ(kit.countCalls("status"), published + 1);
  leaveTheGame();
  gNetGame.leaveChatRoom();
  EXPECT_EQ(kit.lastCall("status"), "status 1 '' dunecrest://") << "the leave published it";
  EXPECT_EQ(kit.countCalls("status"), published + 2);
}

TEST_F(ChatPresence, AServersRaunchyNickLogsThePresenceServiceOff) {
  ASSERT_NO_FATAL_FAILURE(registerClient());
  ASSERT_TRUE(gNetGame.isGameSpyLoggedIn());
  const int destroyed = kit.destroyCount;
  serverSays(":srv RAUNCHYNICK\r\n");
  EXPECT_NE(postedTexts(kChatMsgNotice).find("Please change your nickname.\n"), std::string::npos);
  EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
  EXPECT_EQ(gNetGame.getGameSpyProfileId(), 0);
  EXPECT_EQ(kit.destroyCount, destroyed + 1);
  EXPECT_EQ(chatPresenceRename(), "default");
}

}  // namespace

namespace {

// Going offline quits the chat before the presence service logs off: the
// server hears the QUIT, and no status of a logged-off player before it.
TEST_F(ChatPresence, GoingOfflineQuitsTheChatBeforeLoggingOff) {
  // The chat's and the presence service's parts of going offline, as the game wires them.
  SNetGameHooks hooks;
  addChatHooks(hooks);
  addPresenceHooks(hooks);
  setNetGameHooks(hooks);
  ASSERT_NO_FATAL_FAILURE(joinRoom("Lobby"));
  serverReads();
  advance(2.0);
  gNetGame.goOffline();
  EXPECT_EQ(serverReads(), "QUIT\n");
  EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
  EXPECT_EQ(gNetGame.chatClientCount, 0);
}

}  // namespace
