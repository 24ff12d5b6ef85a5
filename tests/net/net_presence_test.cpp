// The presence glue with the scripted kit (the whole glue runs: sign-ins,
// callbacks, tables, publishing, log-off) and with the game's own
// unavailable kit, and the presence kit's memory hooks.
#include "net/net_presence.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "net/host_lookup.h"
#include "net/net_chat_rooms.h"
#include "net/net_game.h"
#include "net/net_irc.h"
#include "net/net_master.h"
#include "net/net_services.h"
#include "net/presence_heap.h"
#include "net/net_test_support.h"
#include "support/scripted_presence_kit.h"

namespace {

// Sign-in tests search the posted lines and the error text for this string, so no expected message
// may contain it.
constexpr const char* kPresencePassword = "dune-S3cret";

// One captured postMessage call. A null sender is stored as an empty string, so a test cannot tell
// the two apart.
struct PostedLine {
  uint32_t type;
  std::string text;
  std::string sender;
};
// The service lambdas capture nothing, so they reach the recorded lines through this static list.
// It outlives each test, which is why SetUp clears it.
std::vector<PostedLine>& presencePosts() {
  static std::vector<PostedLine> posts;
  return posts;
}
// Holds the last name the glue gave the local player. It is a static for the same reason as the
// posted lines and is cleared in SetUp too.
std::string& renamedTo() {
  static std::string name;
  return name;
}

// Stands in for the host lookup: three known names get the loopback address, and any other name
// fails. That failure is what produces the DNS error text for "nowhere.invalid".
bool presenceResolve(const char* name, plat::HostAnswer& out) {
  if (std::strcmp(name, "localhost") != 0 && std::strcmp(name, "cm.example.test") != 0 &&
      std::strcmp(name, "sm.example.test") != 0)
    return false;
  out.name = name;
  plat::NetAddress address;
  address.bytes[0] = 127;
  address.bytes[3] = 1;
  out.addresses.push_back(address);
  return true;
}

// Sockets this process holds now.
int openSocketCount() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  // -1 keeps "could not look" apart from "no sockets"; the caller asserts that its baseline is not
  // negative before comparing with it.
  if (!folder) return -1;
  while (dirent* entry = readdir(folder)) {
    char path[300], target[256];
    std::snprintf(path, sizeof path, "/proc/self/fd/%s", entry->d_name);
    // readlink does not terminate its result, so one byte of the buffer is held back for the zero
    // written below.
    const ssize_t n = readlink(path, target, sizeof target - 1);
    if (n > 0) {
      target[n] = 0;
      // Linux shows a socket descriptor as a link text beginning with "socket:". The descriptor
      // opendir holds during the walk links to a folder, so it does not disturb the count.
      if (std::strncmp(target, "socket:", 7) == 0) ++count;
    }
  }
  closedir(folder);
  return count;
}

// Wires the glue to a scripted kit, a scripted resolver and recording services. The glue keeps its
// state in globals, so SetUp and TearDown both reset what a case may have changed.
class PresenceGlue : public ::testing::Test {
 protected:
  void SetUp() override {
    SHostResolver resolver;
    resolver.byName = presenceResolve;
    setHostResolver(&resolver);
    SNetGameHooks hooks;
    // The glue's entry points are added to the hook set before it is installed. The location test
    // later publishes through this installed set.
    addPresenceHooks(hooks);
    setNetGameHooks(hooks);
    SNetGameServices services;
    services.localPlayerName = [](int) { return "Racer"; };
    services.localPlayerEmail = [] { return "racer@example.test"; };
    services.localPlayerPresencePassword = [] { return kPresencePassword; };
    services.setLocalPlayerName = [](const char* name) { renamedTo() = name; };
    services.postMessage = [](uint32_t type, const char* text, const char* sender) {
      presencePosts().push_back({type, text, sender ? sender : ""});
    };
    setNetGameServices(services);
    presencePosts().clear();
    renamedTo().clear();
    resetNetClock();
    // Empty names leave the host choice to the kit's own slots; a test that wants another host
    // fills one of these in before starting a flow.
    gPresenceConnectionHost[0] = gPresenceSearchHost[0] = 0;
    plat::setPresenceKit(&kit);
    // The profile id the scripted kit reports for a successful sign-in. Tests expect it as 4242,
    // or as hexadecimal 1092 in the chat status string.
    kit.connectProfile = 4242;
    resetChatUsers();
  }
  void TearDown() override {
    // The log-off has to come before the kit is swapped: the open connection belongs to the
    // scripted kit, which is destroyed with this fixture.
    gNetGame.gameSpyLogoff();
    // Null puts the game's own unavailable kit back in place, so nothing keeps pointing at the
    // fixture's member.
    plat::setPresenceKit(nullptr);
    // The kit's own slots start over for the next case.
    plat::unavailablePresenceKit().setServiceHost(plat::kPresenceConnectionManager, "reset.invalid");
    plat::unavailablePresenceKit().setServiceHost(plat::kPresenceConnectionManager, "localhost");
    plat::unavailablePresenceKit().setServiceHost(plat::kPresenceSearchManager, "reset.invalid");
    plat::unavailablePresenceKit().setServiceHost(plat::kPresenceSearchManager, "localhost");
    gPresenceConnectionHost[0] = gPresenceSearchHost[0] = 0;
    gNetGame.role = 0;
    gNetGame.serverConnection = -1;
    gNetGame.connectionCount = 0;
    gNetGame.setGamePassword("");
    resetChatUsers();
    // Default hooks and services replace the recording ones, so code run after this case no longer
    // reaches the lambdas set up above.
    setNetGameHooks(SNetGameHooks());
    setNetGameServices(SNetGameServices());
    setHostResolver(nullptr);
  }
  // Empties the chat table by its count alone; addChatUser overwrites an entry completely when it
  // is reused. An index of -1 means that the local player has no entry.
  void resetChatUsers() {
    gNetGame.chatClientCount = 0;
    gMyChatClient = -1;
    gChatNick[0] = 0;
  }
  // Runs a flow's update as the screen does, once a frame, until it ends.
  int runFlow(int (CNetGame::*update)(char*, size_t)) {
    // A flow returns 0 while it runs, 1 on success and -1 on failure. The bound turns a flow that
    // never ends into a test failure after 5000 sleeps of a millisecond, about five seconds, in
    // place of a hang.
    for (int frame = 0; frame < 5000; ++frame) {
      const int r = (gNetGame.*update)(message, sizeof message);
      if (r != 0) return r;
      plat::sleepMilliseconds(1);
    }
    ADD_FAILURE() << "the flow never ended";
    // 0 matches neither the 1 nor the -1 that callers expect, so the caller's own check fails as
    // well.
    return 0;
  }
  // Signs in under the local player's own name: the nick list is emptied first, so index 0 cannot
  // pick a nick left by an earlier search. A failed ASSERT here leaves only this helper; the
  // calling test runs on.
  void logIn() {
    gGameSpyNickCount = 0;
    ASSERT_TRUE(gNetGame.startGameSpyLogin(0, message, sizeof message));
    ASSERT_EQ(runFlow(&CNetGame::updateGameSpyLogin), 1) << message;
    ASSERT_TRUE(gNetGame.isGameSpyLoggedIn());
  }
  // Steps the network as the game loop would. Callbacks queued with kit.after arrive inside these
  // calls.
  void poll(int frames = 1) {
    for (int i = 0; i < frames; ++i) pollNetwork(gNetGame);
  }
  // Returns the texts in posting order, so comparing the result checks order and count as well as
  // wording.
  std::vector<std::string> postsOfType(uint32_t type) const {
    std::vector<std::string> texts;
    for (const PostedLine& p : presencePosts())
      if (p.type == type) texts.push_back(p.text);
    return texts;
  }
  // Appends straight to the chat table, with no chat server involved. With `me` set it also marks
  // the entry as the local player's own.
  void addChatUser(const char* nick, int32_t profileId, bool me = false) {
    SNetChatClient& user = gNetGame.chatClients[gNetGame.chatClientCount];
    user = SNetChatClient();
    copyText(user.nick, sizeof user.nick, nick);
    copyText(user.name, sizeof user.name, nick);
    user.profileId = profileId;
    user.hostIndex = -1;
    if (me) {
      user.flags = kChatUserMe;
      // Taken before the count goes up, so it is this entry's own index: the first user added gets
      // 0.
      gMyChatClient = gNetGame.chatClientCount;
      copyText(gChatNick, sizeof gChatNick, nick);
    }
    ++gNetGame.chatClientCount;
  }

  // Time source for the tests; the buddy request case moves it on by hand to reach the one-minute
  // limit without waiting.
  nettest::HeldClock clock;
  ScriptedPresenceKit kit;
  // Shared output buffer for every flow and operation. A later call may overwrite it, so check the
  // text directly after the call that should have written it.
  char message[512] = "";
};

// ---------------------------------------------------------------- sign-in flows

TEST_F(PresenceGlue, LoginPreparesTheConnectionAndSendsTheProfile) {
  logIn();
  EXPECT_EQ(gNetGame.getGameSpyProfileId(), 4242);
  EXPECT_EQ(gGameSpyProfileId, 4242);
  // Option 256, then the callbacks in the order error, request, message, status.
  const std::vector<std::string> start(kit.calls.begin(), kit.calls.begin() + 6);
  EXPECT_EQ(start, (std::vector<std::string>{"initialize", "enable 256", "callback 0", "callback 1", "callback 3",
                                             "callback 2"}));
  EXPECT_EQ(kit.lastCall("connect"), "connect Racer racer@example.test 1 0");
  // The kit's slot got the looked-up address, so the kit never resolves the name.
  plat::NetAddress address;
  ASSERT_TRUE(kit.serviceAddress(plat::kPresenceConnectionManager, &address));
  EXPECT_EQ(address.bytes[0], 127);
  EXPECT_EQ(address.bytes[3], 1);
  // The password went to the kit and was shown nowhere.
  EXPECT_EQ(kit.passwords, std::vector<std::string>{kPresencePassword});
  for (const PostedLine& p : presencePosts()) EXPECT_EQ(p.text.find(kPresencePassword), std::string::npos);
  EXPECT_EQ(std::string(gGameSpyError).find(kPresencePassword), std::string::npos);
}

// Signing in on a live connection must not replace it. The kit sees two connects but still only
// one initialize and no destroy.
TEST_F(PresenceGlue, LoginWhileLoggedInKeepsTheConnectionAndConnectsAgain) {
  logIn();
  ASSERT_TRUE(gNetGame.startGameSpyLogin(0, message, sizeof message));
  EXPECT_EQ(gGameSpyState, -2);
  EXPECT_EQ(runFlow(&CNetGame::updateGameSpyLogin), 1) << message;
  EXPECT_EQ(kit.initializeCount, 1);
  EXPECT_EQ(kit.destroyCount, 0);
  EXPECT_EQ(kit.countCalls("connect"), 2);
  EXPECT_TRUE(gNetGame.isGameSpyLoggedIn());
}

TEST_F(PresenceGlue, NewUserAndNickSearchStartFreshAndUseTheirHosts) {
  logIn();
  copyText(gPresenceSearchHost, sizeof gPresenceSearchHost, "sm.example.test");
  kit.nicks = {"First", "Second"};
  // Unlike a login, a nick search drops the present connection and makes a new one, so
  // initializeCount goes from 1 to 2 here.
  ASSERT_TRUE(gNetGame.startGameSpyNickSearch(message, sizeof message));
  EXPECT_EQ(kit.destroyCount, 1);  // a fresh connection: logged off first
  EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
  EXPECT_STREQ(kit.serviceHost(plat::kPresenceSearchManager), "sm.example.test");
  EXPECT_EQ(runFlow(&CNetGame::updateGameSpyNickSearch), 1) << message;
  EXPECT_EQ(kit.lastCall("nicks"), "nicks racer@example.test 0");
  ASSERT_EQ(gNetGame.getGameSpyNickCount(), 2);
  EXPECT_STREQ(gNetGame.getGameSpyNick(1), "Second");
  // Two nicks were found, at indexes 0 and 1. An index past the end gives an empty string, not a
  // null pointer.
  EXPECT_STREQ(gNetGame.getGameSpyNick(2), "");

  // The chosen nick renames the local profile, and the connection is kept.
  ASSERT_TRUE(gNetGame.startGameSpyLogin(1, message, sizeof message));
  EXPECT_EQ(renamedTo(), "Second");
  EXPECT_EQ(runFlow(&CNetGame::updateGameSpyLogin), 1) << message;
  // Still 2: the login reused the connection that the nick search had opened.
  EXPECT_EQ(kit.initializeCount, 2);

  ASSERT_TRUE(gNetGame.startGameSpyNewUser(message, sizeof message));
  EXPECT_EQ(runFlow(&CNetGame::updateGameSpyNewUser), 1) << message;
  EXPECT_EQ(kit.lastCall("newuser"), "newuser Racer racer@example.test 1 0");
  EXPECT_EQ(kit.initializeCount, 3);
  // Four requests carried the password: the first login, the nick search, the second login and the
  // new user.
  EXPECT_EQ(kit.passwords, std::vector<std::string>(4, kPresencePassword));
}

// The kit offers 35 nicks and the glue keeps the first 30. Each is cut to 31 characters, so the
// last one kept is "nick29" followed by 25 of its 40 x's.
TEST_F(PresenceGlue, NickSearchKeepsThirtyNicksOfThirtyOneCharacters) {
  for (int i = 0; i < 35; ++i) kit.nicks.push_back("nick" + std::to_string(i) + std::string(40, 'x'));
  ASSERT_TRUE(gNetGame.startGameSpyNickSearch(message, sizeof message));
  EXPECT_EQ(runFlow(&CNetGame::updateGameSpyNickSearch), 1);
  EXPECT_EQ(gNetGame.getGameSpyNickCount(), 30);
  EXPECT_EQ(std::string(gNetGame.getGameSpyNick(29)), ("nick29" + std::string(40, 'x')).substr(0, 31));
}

// The kit answers without an error but names no nicks. The glue treats that as a failure: the flow
// ends with -1 and the connection is closed.
TEST_F(PresenceGlue, NickSearchWithoutNicksIsAWrongPassword) {
  ASSERT_TRUE(gNetGame.startGameSpyNickSearch(message, sizeof message));
  EXPECT_EQ(runFlow(&CNetGame::updateGameSpyNickSearch), -1);
  EXPECT_STREQ(message, "Incorrect password");
  EXPECT_EQ(gGameSpyConnection, nullptr);
}

TEST_F(PresenceGlue, FailuresEndTheFlowWithTheirTextAndLogOff) {
  struct Case {
    const char* name;
    int requestResult;  // refused at once
    int connectResult;  // or failed later
    const char* host;
    const char* text;
  } cases[] = {
      {"refused at once", 4, 0, "", "scripted kit error"},
      {"failed later", 0, 3, "", "scripted kit error"},
      {"lookup failed", 0, 0, "nowhere.invalid", "DNS error resolving nowhere.invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit.requestResult = c.requestResult;
    kit.connectResult = c.connectResult;
    copyText(gPresenceConnectionHost, sizeof gPresenceConnectionHost, c.host);
    // One kit serves all the cases and its counters keep running, so each case compares against
    // the values from its own start.
    const int destroyed = kit.destroyCount;
    const int steps = kit.processCount;
    ASSERT_TRUE(gNetGame.startGameSpyLogin(0, message, sizeof message));
    EXPECT_EQ(runFlow(&CNetGame::updateGameSpyLogin), -1);
    EXPECT_STREQ(message, c.text);
    EXPECT_EQ(gGameSpyConnection, nullptr);
    // Exactly one connection is destroyed per failure, even when only the host lookup failed and
    // nothing was sent to a service.
    EXPECT_EQ(kit.destroyCount, destroyed + 1);
    EXPECT_EQ(gGameSpyState, -1);
    // A refusal ends the flow in the frame that asked, without a process step.
    if (c.requestResult) {
      EXPECT_EQ(kit.processCount, steps);
    }
    gPresenceConnectionHost[0] = 0;
    // Starting a flow copies the chosen host into the kit's slot, so clearing the global name does
    // not undo it; the slot needs its own reset.
    kit.setServiceHost(plat::kPresenceConnectionManager, "localhost");
  }
}

// Without a connection the text comes from the code alone. Codes 3 and 4 share one text, and codes
// outside 1 to 4, such as 5 and -1, get the unknown text.
TEST_F(PresenceGlue, ResultTextsFollowTheCodeUnlessTheKitHasItsOwn) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{1, "Out of memory"},
               {2, "Invalid GameSpy buddy parameter"},
               {3, "Error communicating with GameSpy"},
               {4, "Error communicating with GameSpy"},
               {5, "Unknown GameSpy error"},
               {-1, "Unknown GameSpy error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    gameSpyResultText(c.code, message, sizeof message);
    EXPECT_STREQ(message, c.text);
  }
  // With a live connection the kit can supply its own error text, and that text wins even for code
  // 1, which has a fixed text above.
  logIn();
  gameSpyResultText(1, message, sizeof message);
  EXPECT_STREQ(message, "scripted kit error");
}

// ---------------------------------------------------------------- requests, messages, buddies

TEST_F(PresenceGlue, BuddyRequestsWaitForTheirProfileAndAreDroppedAfterAMinute) {
  logIn();
  kit.profiles[11] = ScriptedPresenceKit::makeProfile(11, "Sandy");
  // The profile answer is held back for two kit steps. That leaves a moment in which the request
  // is stored but cannot be shown yet, because its nick is unknown.
  kit.profileSteps = 2;
  // Queued for the kit's next step, so the callbacks run from inside the kit, as they do for real
  // events.
  kit.after(1, [this](plat::PresenceConnection c) {
    kit.fireBuddyRequest(c, 11, std::string(1500, 'r').c_str());
    kit.fireBuddyRequest(c, 12, "hello");
    kit.fireBuddyRequest(c, 12, "again");  // one from the same profile waits already
    kit.fireBuddyRequest(c, 13, "hi");
    kit.fireBuddyRequest(c, 14, "fourth");  // three wait: ignored
  });
  poll();
  // Five requests arrive and three are kept: 11, 12 and 13. The repeat from 12 and the fourth
  // profile, 14, cause no extra profile query either.
  EXPECT_EQ(gBuddyRequestCount, 3);
  EXPECT_EQ(kit.countCalls("getinfo 14"), 0);
  EXPECT_EQ(kit.countCalls("getinfo 12"), 1);
  // The 1500 characters of the reason are cut to 1023, plus the ending zero.
  EXPECT_EQ(std::strlen(gBuddyRequests[0].reason), 1023u);
  plat::PresenceProfileInfo info;
  int32_t profile = 0;
  char reason[16];
  // Requests are waiting, but none has its profile yet, so there is nothing to hand to the screen.
  EXPECT_FALSE(gNetGame.getPendingBuddyRequest(info, &profile, reason, sizeof reason));
  poll(2);
  EXPECT_EQ(postsOfType(kPresenceMsgType), std::vector<std::string>{"Sandy requests permission to make you a buddy."});
  ASSERT_TRUE(gNetGame.getPendingBuddyRequest(info, &profile, reason, sizeof reason));
  EXPECT_EQ(profile, 11);
  EXPECT_STREQ(info.nick, "Sandy");
  // The copy is cut to the caller's buffer: 16 bytes hold 15 characters and the ending zero.
  EXPECT_EQ(std::string(reason), std::string(15, 'r'));
  // Answering tells the kit and takes the request out of the table, so the count goes from 3 to 2.
  gNetGame.answerBuddyRequest(11, true);
  EXPECT_EQ(kit.countCalls("authorize 11"), 1);
  EXPECT_EQ(gBuddyRequestCount, 2);

  // The two without a profile: kept at 59 s, dropped after 60 s.
  for (int s = 0; s < 59; ++s) {
    clock.addSeconds(1.0);
    poll();
  }
  EXPECT_FALSE(gNetGame.getPendingBuddyRequest(info, &profile, reason, sizeof reason));
  EXPECT_EQ(gBuddyRequestCount, 2);
  // 59 seconds have passed; two more make 61, which is over the limit.
  clock.addSeconds(2.0);
  poll();
  EXPECT_FALSE(gNetGame.getPendingBuddyRequest(info, &profile, reason, sizeof reason));
  EXPECT_EQ(gBuddyRequestCount, 0);
  // The request from 13 has already expired, yet the answer still reaches the kit: answering does
  // not depend on the table entry.
  gNetGame.answerBuddyRequest(13, false);
  EXPECT_EQ(kit.countCalls("deny 13"), 1);
}

// The table holds five messages. The sixth pushes out m1 and the long seventh pushes out m2, so m3
// is first and the message from profile 30 is last.
TEST_F(PresenceGlue, BuddyMessagesWaitForTheSenderAndTheSixthDropsTheOldest) {
  logIn();
  kit.after(1, [this](plat::PresenceConnection c) {
    for (int i = 1; i <= 6; ++i) kit.fireBuddyMessage(c, 20 + i, ("m" + std::to_string(i)).c_str());
    kit.fireBuddyMessage(c, 30, std::string(2000, 'z').c_str());
  });
  poll();
  ASSERT_EQ(gBuddyMessageCount, 5);
  EXPECT_STREQ(gBuddyMessages[0].text, "m3");
  EXPECT_EQ(gBuddyMessages[4].profileId, 30);
  // Message texts have the same limit as request reasons: 2000 characters are cut to 1023.
  EXPECT_EQ(std::strlen(gBuddyMessages[4].text), 1023u);
  EXPECT_TRUE(postsOfType(kPresenceMsgType).empty());
  // The sender's profile arrives: the message is shown under the nick.
  kit.profiles[24] = ScriptedPresenceKit::makeProfile(24, "Dusty");
  char error[64];
  ASSERT_TRUE(gNetGame.requestProfileInfo(24, error, sizeof error));
  poll();
  // Profile 24 sent "m4" (20 + 4). Because a message was waiting for this profile, only the
  // message is posted and none of the profile's own lines; the other four messages go on waiting.
  ASSERT_EQ(presencePosts().size(), 1u);
  EXPECT_EQ(presencePosts()[0].type, kPresenceMsgType);
  EXPECT_EQ(presencePosts()[0].text, "m4");
  EXPECT_EQ(presencePosts()[0].sender, "Dusty");
  EXPECT_EQ(gBuddyMessageCount, 4);
}

// A line is posted only when a buddy crosses between status 0 and any other status. The first
// status report also makes the profile a buddy and flags the chat user who has the same profile
// id.
TEST_F(PresenceGlue, BuddyStatusPostsOnlyGoingOnlineOrOffline) {
  addChatUser("Me", 0, true);
  addChatUser("BDFGHJKLMNOP", 31);
  logIn();
  kit.profiles[31] = ScriptedPresenceKit::makeProfile(31, "Dune");
  kit.after(1, [this](plat::PresenceConnection c) { kit.fireBuddyStatus(c, 31, 1, ""); });
  poll();
  ASSERT_EQ(gNetGame.getBuddyCount(), 1);
  EXPECT_TRUE(gNetGame.isBuddy(31));
  EXPECT_FALSE(gNetGame.isBuddy(32));
  // Profile 0 means "no profile", so it must never count as a buddy; chat users who are not signed
  // in carry that id.
  EXPECT_FALSE(gNetGame.isBuddy(0));
  EXPECT_TRUE(gNetGame.chatClients[1].flags & kChatUserBuddy);
  EXPECT_TRUE(presencePosts().empty());  // the profile is asked for first
  poll();
  EXPECT_EQ(postsOfType(kPresenceMsgType), std::vector<std::string>{"Dune is now Online"});
  // The rows depend on their order: each starts from the status the row before it left, and the
  // first starts from Online.
  struct Change {
    int32_t status;
    const char* kitText;
    const char* posted;  // null: nothing
  } changes[] = {
      {2, "", nullptr},                                      // online to playing
      {3, "In a race", nullptr},                             // playing to playing
      {0, "", "Dune is now Offline"},                        // to offline, no text from the kit
      {0, "", nullptr},                                      // offline stays offline
      {1, "Looking for a game", "Dune is now Looking for a game"},  // the kit's own text
      {0, "Gone", "Dune is now Gone"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.status);
    presencePosts().clear();
    kit.after(1, [this, c](plat::PresenceConnection conn) { kit.fireBuddyStatus(conn, 31, c.status, c.kitText); });
    poll();
    if (c.posted)
      EXPECT_EQ(postsOfType(kPresenceMsgType), std::vector<std::string>{c.posted});
    else
      EXPECT_TRUE(presencePosts().empty());
  }
  // The status texts of getBuddyInfo.
  struct Info {
    int32_t status;
    const char* text;
  } infos[] = {{0, "Offline"}, {1, "Online"}, {2, "Playing"}, {3, "Playing"}, {7, "Online"}};
  for (const Info& i : infos) {
    SCOPED_TRACE(i.status);
    // The status is changed in the kit's own table without a callback, so getBuddyInfo has to read
    // it from the kit. An empty kit text makes the glue choose one from the number, and an unknown
    // number such as 7 counts as Online.
    kit.buddies[0].second.status = i.status;
    kit.buddies[0].second.statusText[0] = 0;
    plat::PresenceProfileInfo info;
    plat::PresenceBuddyStatus status;
    EXPECT_EQ(gNetGame.getBuddyInfo(0, info, status), 31);
    EXPECT_STREQ(status.statusText, i.text);
    EXPECT_STREQ(info.nick, "Dune");
  }
  plat::PresenceProfileInfo info;
  plat::PresenceBuddyStatus status;
  // The return value is the buddy's profile id; an index past the end gives 0.
  EXPECT_EQ(gNetGame.getBuddyInfo(1, info, status), 0);

  // Deleting the buddy clears the chat user's flag and tells the kit.
  EXPECT_TRUE(gNetGame.deleteBuddy(31, message, sizeof message));
  EXPECT_EQ(gNetGame.getBuddyCount(), 0);
  // The chat user stays in the list; only the buddy mark goes.
  EXPECT_FALSE(gNetGame.chatClients[1].flags & kChatUserBuddy);
  EXPECT_EQ(kit.countCalls("delete 31"), 1);
}

TEST_F(PresenceGlue, BuddyTableHoldsTwoHundred) {
  logIn();
  kit.after(1, [this](plat::PresenceConnection c) {
    // Profiles 1000 to 1204 report in. The first 200 fill the table, so 1199 is the last one kept
    // and 1200 the first one ignored.
    for (int i = 0; i < 205; ++i) kit.fireBuddyStatus(c, 1000 + i, 0, "");
  });
  poll();
  EXPECT_EQ(gNetGame.getBuddyCount(), kMaxBuddies);
  EXPECT_TRUE(gNetGame.isBuddy(1199));
  EXPECT_FALSE(gNetGame.isBuddy(1200));
}

// A profile that no request, message or status line was waiting for is printed as lines of type 1.
// Sex needs mask bit 16 and the home page bit 1; an ICQ number of -1 means none.
TEST_F(PresenceGlue, ProfilesNobodyWaitedForAreShownLineByLine) {
  logIn();
  auto profile = [](int32_t id, int sex, int mask, int icq, const char* page) {
    plat::PresenceProfileInfo p = ScriptedPresenceKit::makeProfile(id, "Stranger");
    p.sex = sex;
    p.itemMask = mask;
    p.icqNumber = icq;
    copyText(p.homePage, sizeof p.homePage, page);
    return p;
  };
  struct Case {
    plat::PresenceProfileInfo info;
    std::vector<std::string> lines;
  } cases[] = {
      {profile(50, 1280, 16, -1, ""), {"GameSpy profile for Stranger:", "    Sex: Male"}},
      {profile(51, 1281, 16, 1234, ""), {"GameSpy profile for Stranger:", "    Sex: Female", "    ICQ: 1234"}},
      {profile(52, 1281, 0, -1, "http://x.test"), {"GameSpy profile for Stranger:"}},  // no mask bits
      {profile(53, 7, 17, -1, "http://x.test"), {"GameSpy profile for Stranger:", "    Home page: http://x.test"}},
      {profile(54, 0, 1, -1, ""), {"GameSpy profile for Stranger:"}},  // an empty home page
  };
  // Email and real name appear here although the masks hold only the sex bit, so neither depends
  // on those item bits.
  cases[0].info.email[0] = 'a';
  cases[0].lines.insert(cases[0].lines.begin() + 1, "    Email: a");
  copyText(cases[1].info.lastName, sizeof cases[1].info.lastName, "Rider");
  // The two spaces are right: the first name is empty and is still joined to the last name with a
  // space.
  cases[1].lines.insert(cases[1].lines.begin() + 1, "    Real name:  Rider");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info.profile);
    presencePosts().clear();
    kit.profiles[c.info.profile] = c.info;
    ASSERT_TRUE(gNetGame.requestProfileInfo(c.info.profile, message, sizeof message));
    poll();
    EXPECT_EQ(postsOfType(1), c.lines);
    // The total equals the number of type 1 lines, so no line of another type was posted beside
    // them.
    EXPECT_EQ(presencePosts().size(), c.lines.size());
  }
}

TEST_F(PresenceGlue, OwnProfileIsFetchedAndEditedItemByItem) {
  logIn();
  plat::PresenceProfileInfo mine = ScriptedPresenceKit::makeProfile(4242, "Racer");
  copyText(mine.email, sizeof mine.email, "racer@example.test");
  kit.profiles[4242] = mine;
  ASSERT_TRUE(gNetGame.requestMyProfileInfo(message, sizeof message));
  plat::PresenceProfileInfo got;
  int r = 0;
  // No poll() runs here, so pollMyProfileInfo has to bring the kit's answer in by itself. It gives
  // 0 until the profile is there.
  for (int frame = 0; frame < 5 && r == 0; ++frame) r = gNetGame.pollMyProfileInfo(got, message, sizeof message);
  ASSERT_EQ(r, 1);
  EXPECT_STREQ(got.nick, "Racer");
  // The player's own profile was asked for by the profile screen, so it must not also be printed
  // as a stranger's.
  EXPECT_TRUE(postsOfType(1).empty());

  plat::PresenceProfileInfo edited = got;
  copyText(edited.firstName, sizeof edited.firstName, "Sand");
  copyText(edited.homePage, sizeof edited.homePage, "http://dunes.test");
  edited.itemMask = plat::kPresenceMaskHomePage | plat::kPresenceMaskSex;
  edited.sex = plat::kPresenceSexFemale;
  // Marks the place in the kit's call log, so that only the calls made by the edit are compared.
  const size_t before = kit.calls.size();
  ASSERT_TRUE(gNetGame.updateMyProfile(edited, true, message, sizeof message));
  const std::vector<std::string> sent(kit.calls.begin() + long(before), kit.calls.end());
  // Only changed items are sent, then the password because the second argument is true, and the
  // mask last. The mask is a fixed 232 plus the two chosen bits: 232 + 16 + 1 = 249.
  EXPECT_EQ(sent, (std::vector<std::string>{"setinfo 1795 Sand", "setinfo 1798 http://dunes.test",
                                            "setinfo 1802 #1281", "setinfo 1794", "mask 249"}));
  EXPECT_EQ(kit.passwords.back(), kPresencePassword);
  // Nothing changed: nothing is sent, not even the mask.
  const size_t again = kit.calls.size();
  ASSERT_TRUE(gNetGame.updateMyProfile(edited, false, message, sizeof message));
  EXPECT_EQ(kit.calls.size(), again);
  // A short text without its mask bit is not sent; the mask drops the home page.
  copyText(edited.shortTextA, sizeof edited.shortTextA, "12345");
  edited.itemMask = 0;
  ASSERT_TRUE(gNetGame.updateMyProfile(edited, false, message, sizeof message));
  // With both item bits cleared only the fixed 232 is left.
  EXPECT_EQ(kit.calls.back(), "mask 232");
  EXPECT_EQ(kit.countCalls("setinfo 1799"), 0);
  // The first failure ends the edit with its text.
  kit.operationResult = 2;
  copyText(edited.nick, sizeof edited.nick, "Renamed");
  copyText(edited.lastName, sizeof edited.lastName, "Rider");
  EXPECT_FALSE(gNetGame.updateMyProfile(edited, false, message, sizeof message));
  EXPECT_STREQ(message, "scripted kit error");
  // Both names changed, but the nick is sent first and refused, so the last name is never tried.
  EXPECT_EQ(kit.lastCall("setinfo"), "setinfo 1792 Renamed");
}

TEST_F(PresenceGlue, OperationsWithoutAConnectionSayNotLoggedIn) {
  EXPECT_FALSE(gNetGame.requestProfileInfo(5, message, sizeof message));
  EXPECT_STREQ(message, "Not logged in to GameSpy");
  EXPECT_FALSE(gNetGame.sendBuddyRequest(5, message, sizeof message));
  EXPECT_STREQ(message, "Not logged in to GameSpy");
  EXPECT_FALSE(gNetGame.deleteBuddy(5, message, sizeof message));
  EXPECT_STREQ(message, "Not logged in to GameSpy");
  EXPECT_FALSE(gNetGame.sendBuddyMessage(5, "hi", message, sizeof message));
  EXPECT_STREQ(message, "Not logged to GameSpy");
  // These two return nothing, so without a connection they simply do nothing. The empty call log
  // proves that none of the operations reached the kit.
  gNetGame.answerBuddyRequest(5, true);
  gNetGame.updatePresence();
  EXPECT_TRUE(kit.calls.empty());
}

// A refused buddy message is only reported and the session goes on. A refused buddy request or
// profile query also logs the player off, after the kit's text has been fetched.
TEST_F(PresenceGlue, KitRefusalsLogOffExceptForBuddyMessages) {
  logIn();
  kit.operationResult = 3;
  EXPECT_FALSE(gNetGame.sendBuddyMessage(7, "hi", message, sizeof message));
  EXPECT_STREQ(message, "scripted kit error");
  EXPECT_TRUE(gNetGame.isGameSpyLoggedIn());
  EXPECT_FALSE(gNetGame.sendBuddyRequest(7, message, sizeof message));
  EXPECT_EQ(kit.lastCall("request"), "request 7 ''");
  EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
  // Signing in works again although operationResult is still 3; the scripted kit takes the answer
  // to a sign-in from other fields.
  logIn();
  kit.getInfoResult = 1;
  EXPECT_FALSE(gNetGame.requestProfileInfo(7, message, sizeof message));
  EXPECT_STREQ(message, "scripted kit error");
  EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
}

// ---------------------------------------------------------------- status and location

TEST_F(PresenceGlue, LocationIsPublishedOnlyWhenItChanges) {
  logIn();
  // The sign-in itself publishes once. The counts below include that first call.
  EXPECT_EQ(kit.countCalls("status"), 1);
  EXPECT_EQ(kit.lastCall("status"), "status 1 '' dunecrest://");
  gNetGame.updatePresence();
  EXPECT_EQ(kit.countCalls("status"), 1);

  // The game state is set by hand, with no real connection: the location is built from the role
  // and the address of the server connection.
  gNetGame.role = 1;
  gNetGame.connectionCount = 1;
  gNetGame.serverConnection = 0;
  gNetGame.connections[0].address.set(IpAddr{{10, 0, 0, 5}}, 5000);
  gNetGame.updatePresence();
  EXPECT_EQ(kit.lastCall("status"), "status 1 '' dunecrest://10.0.0.5:5000/?type=game");
  gNetGame.setGamePassword("secret");
  gNetGame.updatePresence();
  EXPECT_EQ(kit.lastCall("status"), "status 1 '' dunecrest://10.0.0.5:5000/?type=game&passwordprotected=1");
  gNetGame.updatePresence();
  // Three publishes so far: the sign-in, the game's address and the added password. The repeated
  // update added none.
  EXPECT_EQ(kit.countCalls("status"), 3);
  // A client of a game with a password publishes the plain game location.
  gNetGame.role = 2;
  gNetGame.updatePresence();
  EXPECT_EQ(kit.lastCall("status"), "status 1 '' dunecrest://10.0.0.5:5000/?type=game");
  // The same location differing only in case counts as the same.
  copyText(gPublishedStatus.location, sizeof gPublishedStatus.location, "DUNECREST://10.0.0.5:5000/?TYPE=GAME");
  gNetGame.updatePresence();
  // The fourth was the change to the client role; the location that differs only in case added
  // nothing.
  EXPECT_EQ(kit.countCalls("status"), 4);
  // The lobby's change notice publishes through the hook.
  gNetGame.role = 0;
  netGameHooks().publishPresence(gNetGame);
  EXPECT_EQ(kit.lastCall("status"), "status 1 '' dunecrest://");
}

// ---------------------------------------------------------------- errors and log-off

TEST_F(PresenceGlue, KitErrorsLogOffOnTheNextPoll) {
  // The code is judged before the fatal flag: codes 2, 5 and 7 log off with the same text whether
  // or not the error is fatal. Other codes log off only when it is.
  struct Case {
    int code;
    int fatal;
    const char* posted;  // null: nothing, the connection stays
  } cases[] = {
      {1, 0, nullptr},
      {2, 0, "Logging off GameSpy: lost"},
      {5, 1, "Logging off GameSpy: lost"},
      {7, 0, "Logging off GameSpy: lost"},
      {8, 0, nullptr},
      {8, 1, "Fatal GameSpy error: lost"},
      {0, 1, "Fatal GameSpy error: lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Cases that end without a log-off leave their connection open. This login then reuses it;
    // after the other cases it opens a new one.
    logIn();
    presencePosts().clear();
    kit.after(1, [this, c](plat::PresenceConnection conn) {
      // The error arrives while the kit is still inside its step, where the connection cannot be
      // destroyed. The glue notes the log-off and carries it out after the step, within the same
      // poll.
      kit.fireError(conn, 3, c.code, "lost", c.fatal);
      EXPECT_EQ(gGameSpyConnection != nullptr, true);  // not inside the kit's step
      kit.fireError(conn, 3, c.code, "lost", c.fatal);  // ignored while the log-off waits
    });
    poll();
    if (c.posted) {
      EXPECT_EQ(postsOfType(kChatMsgNotice), std::vector<std::string>{c.posted});
      EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
      EXPECT_EQ(gGameSpyConnection, nullptr);
      EXPECT_EQ(gGameSpyLogoffPending, 0);
    } else {
      EXPECT_TRUE(presencePosts().empty());
      EXPECT_TRUE(gNetGame.isGameSpyLoggedIn());
    }
  }
}

TEST_F(PresenceGlue, LogoffForgetsEverythingAndClearsTheChatEntries) {
  addChatUser("Me", 0, true);
  addChatUser("BDFGHJKLMNOP", 31);
  logIn();
  // The sign-in announced the chat status again with the profile id.
  EXPECT_EQ(gNetGame.chatClients[0].profileId, 4242);
  char status[256];
  gNetGame.buildStatusString(status, sizeof status);
  // 4242 in hexadecimal is 1092. After the log-off the same string ends in 0.
  EXPECT_STREQ(status, "Racer^1092");
  kit.after(1, [this](plat::PresenceConnection c) {
    kit.fireBuddyStatus(c, 31, 1, "");
    kit.fireBuddyMessage(c, 40, "hi");
  });
  poll();
  ASSERT_TRUE(gNetGame.chatClients[1].flags & kChatUserBuddy);
  ASSERT_EQ(gBuddyMessageCount, 1);
  gNetGame.goOffline();
  EXPECT_EQ(gGameSpyConnection, nullptr);
  EXPECT_EQ(gNetGame.getGameSpyProfileId(), 0);
  EXPECT_EQ(gBuddyCount, 0);
  EXPECT_EQ(gBuddyMessageCount, 0);
  // The published status is forgotten too; otherwise the next sign-in could take an unchanged
  // location for one already announced.
  EXPECT_EQ(gPublishedStatus.status, 0);
  EXPECT_STREQ(gPublishedStatus.location, "");
  EXPECT_EQ(gNetGame.chatClients[0].profileId, 0);
  // Other people's entries stay in the chat and lose only their buddy flag, while the player's own
  // entry loses its profile id.
  EXPECT_FALSE(gNetGame.chatClients[1].flags & kChatUserBuddy);
  gNetGame.buildStatusString(status, sizeof status);
  EXPECT_STREQ(status, "Racer^0");
  EXPECT_EQ(kit.liveConnections, 0);
}

// When the kit refuses to disconnect, the connection is kept and the caller gets the text, so the
// player can try again.
TEST_F(PresenceGlue, DisconnectLogsOffOrReportsTheKitsText) {
  logIn();
  kit.operationResult = 4;
  EXPECT_FALSE(gNetGame.gameSpyDisconnect(message, sizeof message));
  EXPECT_STREQ(message, "scripted kit error");
  EXPECT_TRUE(gNetGame.isGameSpyLoggedIn());
  kit.operationResult = 0;
  EXPECT_TRUE(gNetGame.gameSpyDisconnect(message, sizeof message));
  EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
}

TEST_F(PresenceGlue, TheKitsMemoryComesFromThePresenceArena) {
  logIn();
  const SHeap& heap = gameSpyHeap();
  EXPECT_GE(heap.usedBlocks, 1);  // the connection
  const int32_t used = heap.usedBlocks;
  kit.after(1, [this, used](plat::PresenceConnection c) {
    kit.fireBuddyMessage(c, 40, "held in the arena while the callback runs");
    // Read after the callback has returned: whatever the delivery took from the arena must have
    // been given back, leaving the count at its starting value.
    EXPECT_EQ(gameSpyHeap().usedBlocks, used);
  });
  poll();
  gNetGame.gameSpyLogoff();
  EXPECT_EQ(heap.usedBlocks, 0);
  EXPECT_EQ(heap.freeBytes, 262120);
  // An arena with nothing in use still counts two blocks. More than two would mean that freed
  // neighbours were not joined again.
  EXPECT_EQ(heap.blockCount, 2);
}

// The arena is set up by the kit's first allocation, not before: a start
// whose kit fails before it allocates leaves it untouched. Run in a process
// of its own, where nothing has used the arena yet.
using PresenceArenaDeathTest = PresenceGlue;

TEST_F(PresenceArenaDeathTest, TheArenaIsSetUpByTheKitsFirstAllocation) {
  // The threadsafe style starts the test program anew for the child, which gives it an arena
  // nobody has touched. The old style is put back at the end, as the flag applies to the whole
  // program.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Failed expectations in the child would not reach the parent, so each check sets one bit of the
  // exit code. An exit code of 6, for example, means that the arena was touched too early (2) and
  // that the second start failed (4).
  EXPECT_EXIT(
      {
        int faults = 0;
        kit.initializeResult = plat::kPresenceMemoryError;
        if (gNetGame.startGameSpyLogin(0, message, sizeof message)) faults |= 1;
        if (gameSpyHeap().blockCount != 0) faults |= 2;
        kit.initializeResult = plat::kPresenceOk;
        if (!gNetGame.startGameSpyLogin(0, message, sizeof message)) faults |= 4;
        if (gameSpyHeap().blockCount < 2 || gameSpyHeap().usedBlocks < 1) faults |= 8;
        std::_Exit(faults);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// ---------------------------------------------------------------- the game's own kit

TEST_F(PresenceGlue, UnavailableKitEndsEveryFlowWithItsTextAndLeavesTheChatWorking) {
  // From here on the scripted kit is out of play and the glue talks to the game's own kit.
  plat::setPresenceKit(nullptr);
  addChatUser("Me", 0, true);
  addChatUser("BDFGHJKLMNOP", 31);
  // Set by hand, as if left from an earlier session, so the test can see a failed sign-in clear
  // it.
  gNetGame.chatClients[1].flags = kChatUserBuddy;
  // The baseline for the checks below: a flow that fails must not leave a socket open.
  const int sockets = openSocketCount();
  ASSERT_GE(sockets, 0);
  // Pairs each start with its update. The login is run separately below because its start takes a
  // nick index as well.
  struct Flow {
    const char* name;
    bool (CNetGame::*start)(char*, size_t);
    int (CNetGame::*update)(char*, size_t);
  } flows[] = {
      {"new user", &CNetGame::startGameSpyNewUser, &CNetGame::updateGameSpyNewUser},
      {"nick search", &CNetGame::startGameSpyNickSearch, &CNetGame::updateGameSpyNickSearch},
  };
  for (const Flow& f : flows) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE((gNetGame.*f.start)(message, sizeof message));
    EXPECT_EQ(runFlow(f.update), -1);
    EXPECT_STREQ(message, plat::kPresenceUnavailableText);
    EXPECT_EQ(gGameSpyConnection, nullptr);
    EXPECT_EQ(openSocketCount(), sockets);
  }
  ASSERT_TRUE(gNetGame.startGameSpyLogin(0, message, sizeof message));
  EXPECT_EQ(runFlow(&CNetGame::updateGameSpyLogin), -1);
  EXPECT_STREQ(message, "No presence service is available");
  EXPECT_EQ(openSocketCount(), sockets);
  EXPECT_FALSE(gNetGame.isGameSpyLoggedIn());
  EXPECT_FALSE(gNetGame.isBuddy(31));
  EXPECT_EQ(gNetGame.chatClients[0].profileId, 0);
  EXPECT_FALSE(gNetGame.chatClients[1].flags & kChatUserBuddy);
  // The chat keeps its users and its own entry.
  EXPECT_EQ(gNetGame.chatClientCount, 2);
  EXPECT_EQ(gMyChatClient, 0);
  char status[256];
  gNetGame.buildStatusString(status, sizeof status);
  EXPECT_STREQ(status, "Racer^0");
  // Nothing is in use at the end, while the peak is above zero: the arena did serve blocks and got
  // them all back.
  EXPECT_EQ(gameSpyHeap().usedBlocks, 0);
  EXPECT_GT(gameSpyHeap().maxUsedBlocks, 0);
  // The buddy screens then get the not-logged-in answers.
  EXPECT_FALSE(gNetGame.sendBuddyRequest(31, message, sizeof message));
  EXPECT_STREQ(message, "Not logged in to GameSpy");
  // The host names: the kit's own, or the ones the master-server list named.
  EXPECT_STREQ(plat::presenceKit().serviceHost(plat::kPresenceConnectionManager), "localhost");
  copyText(gPresenceConnectionHost, sizeof gPresenceConnectionHost, "cm.example.test");
  ASSERT_TRUE(gNetGame.startGameSpyLogin(0, message, sizeof message));
  // The listed host is already in the kit's slot after the start, before the first update runs.
  EXPECT_STREQ(plat::presenceKit().serviceHost(plat::kPresenceConnectionManager), "cm.example.test");
  EXPECT_EQ(runFlow(&CNetGame::updateGameSpyLogin), -1);
  EXPECT_STREQ(message, "No presence service is available");
}

// ---------------------------------------------------------------- the arena's hooks

TEST(PresenceHeap, HooksServeTheArena) {
  // Sets the arena up directly, as this test has no kit whose first allocation would do it.
  gameSpyHeapInit();
  const SHeap& heap = gameSpyHeap();
  const int32_t used = heap.usedBytes;
  // Used, free and overhead bytes must add up to the arena less 8 bytes, whatever has been
  // allocated.
  EXPECT_EQ(heap.usedBytes + heap.freeBytes + heap.overheadBytes, kPresenceArenaSize - 8);
  EXPECT_EQ(gameSpyMalloc(0, "kit.c", 1), nullptr);
  char* copy = gameSpyStrdup("dune", "kit.c", 2);
  EXPECT_STREQ(copy, "dune");
  // "dune" with its ending zero takes 5 bytes, which is rounded up to 8.
  EXPECT_EQ(heap.usedBytes, used + 8);
  char* moved = static_cast<char*>(gameSpyRealloc(copy, 40, "kit.c", 3));
  EXPECT_STREQ(moved, "dune");
  // The grown block replaces the old one, so the total is 40 above the start and not 48. The text
  // has to survive the move.
  EXPECT_EQ(heap.usedBytes, used + 40);
  // Resizing to 0 frees the block and returns null, so `moved` must not be used after this.
  EXPECT_EQ(gameSpyRealloc(moved, 0, "kit.c", 4), nullptr);
  gameSpyFree(nullptr, "kit.c", 5);
  EXPECT_EQ(heap.usedBytes, used);
}

// Running out of the arena stops the program with the caller's file and
// line in the text, and the heap module's own place below it.
TEST(PresenceHeapDeathTest, ExhaustingTheArenaIsFatalWithTheCallersPlaceAndTheHeapsModule) {
  // The requests are lambdas without captures, since they are stored as plain function pointers.
  struct Case {
    const char* name;
    void (*request)();
    const char* report;
  };
  const Case cases[] = {
      {"a new block", [] { gameSpyMalloc(300000, "gp/gpi.c", 12); },
       "gameSpyRealloc - out of memory at gp/gpi.c line 12\n\nFile: gspyheap\nLine: 68"},
      {"a grown block",
       [] {
         // This small block has to succeed, so that the failure comes from growing it and the
         // report names the second caller.
         void* block = gameSpyMalloc(16, "kit.c", 1);
         gameSpyRealloc(block, 262144, "gp/gpiBuddy.c", 412);
       },
       "gameSpyRealloc - out of memory at gp/gpiBuddy.c line 412\n\nFile: gspyheap\nLine: 78"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each request runs in a child process, so the fatal exit does not end the test program. The
    // report is matched as a regular expression against the child's error output.
    EXPECT_EXIT(c.request(), ::testing::ExitedWithCode(1), c.report);
  }
}

}  // namespace
