// Rooms, users and their status strings, operator actions and user pings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/net_chat_rooms.h"
#include "net_chat_support.h"

using chattest::ChatServerTest;
using chattest::posted;

// Sixteen letters, A to P, carry four bits each, so four address bytes and a two-byte port fill
// exactly twelve letters.
TEST(ChatNicks, AddressesAreWrittenAsTwelveLetters) {
  char nick[16];
  encodeAddressNick(nick, chattest::chatPublicAddress());
  EXPECT_STREQ(nick, "AKAAAAABBNNP");
  IpAddrPort back;
  // Decoding takes lower case as well, skips the '@' in front and stops at the '!' of a full user
  // prefix.
  ASSERT_TRUE(decodeAddressNick("@akaaaaabbnnp!user@host", back));
  EXPECT_EQ(back, chattest::chatPublicAddress());
  struct Case {
    const char* text;
    int kind;
    const char* nick;
    bool address;
  };
  // The kind is 0 when there is no usable nick, 1 for a nick and 2 when an '@' stands before it; a
  // '+' alone does not change it. Blanks in front are skipped, and '!' or ',' ends the nick. Being
  // a valid nick and being an address are separate answers: a nick ending in Z is kind 1 yet does
  // not decode.
  const Case cases[] = {
      {"AKAAAAABBNNP!u@h", 1, "AKAAAAABBNNP", true},
      {"@+AKAAAAABBNNP", 2, "AKAAAAABBNNP", true},
      {"  +_Admin,x", 1, "_Admin", false},
      {"AKAAAAABBNNPQ", 0, "", false},     // 13 characters
      {"", 0, "", false},
      {"AKAAAAABBNNZ", 1, "AKAAAAABBNNZ", false},  // a letter past 'P'
      {"AKAAAAABAAAA", 1, "AKAAAAABAAAA", false},  // port 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[16];
    EXPECT_EQ(extractNick(c.text, out), c.kind);
    EXPECT_STREQ(out, c.nick);
    IpAddrPort a;
    EXPECT_EQ(decodeAddressNick(c.text, a), c.address);
  }
}

TEST_F(ChatServerTest, RoomNamesWithBlanksAndTheRoomList) {
  registerClient();
  gNetGame.joinChatRoom("My Room", nullptr);
  // A blank would end the channel parameter of an IRC line, so it travels as the byte 0xFF and is
  // turned back into a blank when the list is read.
  EXPECT_EQ(serverReads(), "JOIN #My\xFFRoom\n");
  gNetGame.requestRoomList();
  EXPECT_EQ(serverReads(), "LIST\n");
  // Two of these rooms survive. The empty name, the control character, the 16-character name and
  // the line with an extra parameter are dropped. In the literals a hex escape runs on through hex
  // digits: it ends at the R of "Room", but a name starting with A to F would be swallowed and
  // needs a split literal.
  std::string list = ":srv 321 AKAAAAABBNNP Channel :Users Name\r\n"
                     ":srv 322 AKAAAAABBNNP #My\xFFRoom 3 :Slow trucks\r\n"
                     ":srv 322 AKAAAAABBNNP # 1 :alone\r\n"
                     ":srv 322 AKAAAAABBNNP #Bad\x01Name 1 :control\r\n"
                     ":srv 322 AKAAAAABBNNP #SixteenCharsLong 1 :long\r\n"
                     ":srv 322 AKAAAAABBNNP #FifteenCharsLng 2 :fits\r\n"
                     ":srv 322 AKAAAAABBNNP #Extra 2 x :five params\r\n";
  serverSays(list);
  // The state stays 2 while entries arrive and returns to 0 with the closing 323 line, as checked
  // below.
  EXPECT_EQ(gRoomListState, 2);
  ASSERT_EQ(gNetGame.chatRoomCount, 2);
  EXPECT_STREQ(gNetGame.chatRooms[0].name, "My Room");
  EXPECT_STREQ(gNetGame.chatRooms[0].topic, "Slow trucks");
  EXPECT_EQ(gNetGame.chatRooms[0].userCount, 3);
  EXPECT_STREQ(gNetGame.chatRooms[1].name, "FifteenCharsLng");
  // The 201st room is dropped.
  std::string many;
  for (int i = 0; i < 201; ++i) many += ":srv 322 me #Room" + std::to_string(i) + " 1 :t\r\n";
  serverSays(many + ":srv 323 me :End\r\n");
  EXPECT_EQ(gNetGame.chatRoomCount, kMaxChatRooms);
  EXPECT_EQ(gRoomListState, 0);
}

// A room name of 15 characters, the longest, keeps all of them in its
// channel: joined by name or from the room list, left, and asked about.
TEST_F(ChatServerTest, AFifteenCharacterRoomKeepsItsWholeChannel) {
  registerClient();
  gNetGame.joinChatRoom("ABCDEFGHIJKLMNO", nullptr);
  // With its '#' the channel has 16 characters, and 17 bytes with the terminator, so a buffer
  // sized for the bare name would lose the last letter.
  EXPECT_EQ(serverReads(), "JOIN #ABCDEFGHIJKLMNO\n");
  gNetGame.requestRoomList();
  serverReads();
  serverSays(":srv 322 AKAAAAABBNNP #ABCDEFGHIJKLMNO 2 :long name\r\n:srv 323 AKAAAAABBNNP :End\r\n");
  ASSERT_EQ(gNetGame.chatRoomCount, 1);
  gNetGame.joinChatRoom(gNetGame.chatRooms[0].name, nullptr);
  EXPECT_EQ(serverReads(), "JOIN #ABCDEFGHIJKLMNO\n") << "the room left is parted later";
  gNetGame.leaveChatRoom();
  EXPECT_FALSE(gNetGame.canJoinChatRoom("ABCDEFGHIJKLMNO"));
  // The first 14 letters name a different room, so a pending PART must be compared over the full
  // length.
  EXPECT_TRUE(gNetGame.canJoinChatRoom("ABCDEFGHIJKLMN"));
  gFrameTime = kNetClockSecond;
  for (int i = 0; i < 5; ++i) pollIrc(gNetGame);
  // One PART belongs to the room left by joining again, the other to the explicit leave.
  EXPECT_EQ(serverReads(), "PART #ABCDEFGHIJKLMNO\nPART #ABCDEFGHIJKLMNO\n");
}

TEST_F(ChatServerTest, ALeftRoomCanBeJoinedAgainOnlyAfterItsPartWent) {
  joinRoom("Lobby");
  serverReads();
  gNetGame.leaveChatRoom();
  EXPECT_EQ(gNetGame.chatState, 2);
  EXPECT_FALSE(gNetGame.canJoinChatRoom("lobby") && gNetGame.canJoinChatRoom("Lobby"));
  EXPECT_FALSE(gNetGame.canJoinChatRoom("Lobby"));
  EXPECT_TRUE(gNetGame.canJoinChatRoom("Other"));
  gFrameTime = kNetClockSecond;  // one-second frames
  // The PART is held back for five seconds: four one-second frames send nothing and the fifth
  // sends it. Until then the room stays closed to a new join.
  for (int i = 0; i < 4; ++i) pollIrc(gNetGame);
  EXPECT_EQ(serverReads(), "");
  EXPECT_FALSE(gNetGame.canJoinChatRoom("Lobby"));
  pollIrc(gNetGame);
  EXPECT_EQ(serverReads(), "PART #Lobby\n");
  EXPECT_TRUE(gNetGame.canJoinChatRoom("Lobby"));
}

TEST_F(ChatServerTest, JoiningAnnouncesTheStatusAndSetsAPendingTopicWhenAlone) {
  registerClient();
  // The topic cannot be set yet; it is kept until the room is joined and the WHO list has shown
  // who is there.
  gNetGame.createChatRoom("Garage", "Tuning talk");
  serverReads();
  serverSays(":AKAAAAABBNNP!u@h JOIN #Garage\r\n");
  char message[256];
  ASSERT_EQ(gNetGame.updateChatRoomJoin(message, sizeof message), 1);
  EXPECT_EQ(gNetGame.chatState, 4);
  // The status goes out before the WHO request. State 4 means in a room, while 2, seen after
  // leaving one, means registered but in none.
  EXPECT_EQ(serverReads(), "RCHG :Racer^0\nPRIVMSG #Garage :^STATUS Racer^0\nTOPIC #Garage\nWHO #Garage\n");
  // The WHO list holds this client alone, as operator ('H@'), and its end line is what releases
  // the pending topic.
  serverSays(":srv 352 AKAAAAABBNNP #Garage u h srv AKAAAAABBNNP H@ :0 Racer^0\r\n"
             ":srv 315 AKAAAAABBNNP #Garage :End of WHO list\r\n");
  EXPECT_EQ(serverReads(), "TOPIC #Garage :Tuning talk\n");
  ASSERT_EQ(gNetGame.chatClientCount, 1);
  EXPECT_EQ(gNetGame.getMyChatClientIndex(), 0);
  EXPECT_EQ(gNetGame.chatClients[0].flags & (kChatUserMe | kChatUserOperator), kChatUserMe | kChatUserOperator);
  EXPECT_STREQ(gNetGame.chatClients[0].name, "Racer");
}

TEST_F(ChatServerTest, WhoListsUsersWithStatusesAndDropsTheUnseen) {
  joinRoom("Lobby");
  // This user is known before the WHO but missing from its answer, so the end of the list must
  // remove it.
  addUser("CCAAAAABBNNP", "Gone^0");
  gNetGame.requestWho();
  serverReads();
  // Four users are listed but three stay: DDAAAAABBNNP has an empty status. _Boss has no valid
  // status either, but the leading underscore marks an admin, who is listed under the nick without
  // it.
  serverSays(":srv 352 AKAAAAABBNNP #Lobby u h srv AKAAAAABBNNP H :0 Racer^0\r\n"
             ":srv 352 AKAAAAABBNNP #Lobby u h srv BBAAAAABBNNP H@ :0 Other^1f\r\n"
             ":srv 352 AKAAAAABBNNP #Lobby u h srv _Boss H@ :0 whatever\r\n"
             ":srv 352 AKAAAAABBNNP #Lobby u h srv DDAAAAABBNNP H :0 \r\n"
             ":srv 315 AKAAAAABBNNP #Lobby :End\r\n");
  EXPECT_EQ(gWhoState, 0);
  pollIrc(gNetGame);  // sorts
  ASSERT_EQ(gNetGame.chatClientCount, 3);
  // Operators first, then this client, admins last.
  EXPECT_STREQ(gNetGame.chatClients[0].nick, "BBAAAAABBNNP");
  // The number after the caret is read as hexadecimal: "1f" gives 31.
  EXPECT_EQ(gNetGame.chatClients[0].profileId, 0x1f);
  EXPECT_STREQ(gNetGame.chatClients[1].nick, "AKAAAAABBNNP");
  EXPECT_EQ(gNetGame.getMyChatClientIndex(), 1);
  EXPECT_STREQ(gNetGame.chatClients[2].nick, "_Boss");
  EXPECT_STREQ(gNetGame.chatClients[2].name, "Boss");
  EXPECT_EQ(gNetGame.findChatClient("CCAAAAABBNNP"), -1);
}

TEST_F(ChatServerTest, StatusStringsAreCheckedAndAdvertsRead) {
  joinRoom("Lobby");
  posted().clear();
  // A user without a status is not listed, unless an admin.
  serverSays(":BBAAAAABBNNP!u@h JOIN #Lobby\r\n:_Admin!u@h JOIN #Lobby\r\n");
  EXPECT_EQ(gNetGame.findChatClient("BBAAAAABBNNP"), -1);
  EXPECT_GE(gNetGame.findChatClient("_Admin"), 0);
  struct Case {
    const char* status;
    bool listed;
  };
  // A status is a name of 1 to 19 characters, a caret and a hexadecimal number, optionally
  // followed by another caret and a host nick, which must be a full address nick; "SHORT" is not
  // one.
  const Case cases[] = {
      {"Nineteen characters^0", true},
      {"Twenty characters ab^0", false},
      {"^0", false},
      {"NoCaret", false},
      {"Name^", false},
      {"Name^zz", false},
      {"Name^1^SHORT", false},
      {"Name^1^BBAAAAABBNNP", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // One nick runs through all the cases, so a bad status must also remove a user whose earlier
    // status was good: the second case follows a listed first one.
    EXPECT_EQ(addUser("CCAAAAABBNNP", c.status) >= 0, c.listed);
    EXPECT_EQ(gNetGame.findChatClient("CCAAAAABBNNP") >= 0, c.listed);
  }
  // After the host nick come track, race type, flags, race length and players, parted by slashes.
  // The flags "+pt" set both password and teams, and "4,8" means four players of at most eight.
  serverSays(":EEAAAAABBNNP!u@h RCHG :Host^0^EEAAAAABBNNP/(notrack)/circuit/+pt/3/4,8\r\n");
  const int host = gNetGame.findChatClient("EEAAAAABBNNP");
  ASSERT_GE(host, 0);
  const SNetChatClient& h = gNetGame.chatClients[host];
  EXPECT_STREQ(h.trackName, "(notrack)");
  EXPECT_EQ(h.raceType, 2);
  EXPECT_EQ(h.passworded, 1);
  EXPECT_EQ(h.teamMode, 1);
  EXPECT_EQ(h.raceLength, 3);
  EXPECT_EQ(h.raceProgress, -1);
  EXPECT_EQ(h.playerCount, 4);
  EXPECT_EQ(h.maxPlayers, 8);
  // The host nick in the status is the user's own, so the host index points back at the same
  // entry.
  EXPECT_EQ(h.hostIndex, host);
  struct Length {
    const char* part;
    int length, progress;
  };
  // With a comma the part reads as progress, then length. Progress is capped at the length (9 of 5
  // gives 5), a negative one becomes -1, and a negative length becomes 0, which caps progress 4 to
  // 0. Without a comma there is only a length, and progress is -1.
  const Length lengths[] = {{"2,5", 5, 2}, {"9,5", 5, 5}, {"-3,5", 5, -1}, {"4,-2", 0, 0}, {"7", 7, -1}};
  for (const Length& l : lengths) {
    SCOPED_TRACE(l.part);
    // The sign holds for the letters after it: "-p+t" clears the password flag and sets teams.
    const std::string status = std::string("Host^0^EEAAAAABBNNP/Dunes/rally/-p+t/") + l.part + "/1,4";
    addUser("EEAAAAABBNNP", status.c_str());
    const SNetChatClient& u = gNetGame.chatClients[gNetGame.findChatClient("EEAAAAABBNNP")];
    EXPECT_EQ(u.raceLength, l.length);
    EXPECT_EQ(u.raceProgress, l.progress);
    EXPECT_EQ(u.raceType, 3);
    EXPECT_EQ(u.passworded, 0);
    EXPECT_EQ(u.teamMode, 1);
  }
  // A renamed user is announced; entering users too.
  posted().clear();
  serverSays(":EEAAAAABBNNP!u@h RCHG :Boss Hogg^0\r\n:FFAAAAABBNNP!u@h RCHG :Newbie^0\r\n");
  EXPECT_EQ(postedTexts(kChatMsgRoom), "'Host' is now known as 'Boss Hogg'\n");
  EXPECT_EQ(postedTexts(kChatMsgEntered), "Newbie entered the room\n");
  // The quit reason contains "%s" on purpose: text from the server must be shown as it is and
  // never serve as a format string.
  serverSays(":FFAAAAABBNNP!u@h PART #Lobby\r\n:EEAAAAABBNNP!u@h QUIT :gone %s fishing\r\n");
  EXPECT_EQ(postedTexts(kChatMsgLeft), "Newbie left the room\nBoss Hogg quit (gone %s fishing)\n");
}

// A host's advert is read as its scans read: each part gives what it holds,
// text after the last value is ignored, and an advert without its four
// slash parts leaves every field cleared.
TEST_F(ChatServerTest, AnAdvertGivesWhatItsPartsHold) {
  joinRoom("Lobby");
  struct Case {
    const char* advert;
    const char* track;
    int raceType, length, progress, players, most;
  };
  // Missing values fall back separately: players and maximum to 0, progress to -1, so "5," is
  // length 5 without progress. The advert that ends after the flags lacks the fourth slash, and
  // then even its readable track and type are not taken.
  const Case cases[] = {
      {"/Dunes/rally/+p/3/4,8", "Dunes", 3, 3, -1, 4, 8},
      {"/Dunes/rally/+p/3/4,8 and more", "Dunes", 3, 3, -1, 4, 8},
      {"/Dunes/rally/+p/3/4", "Dunes", 3, 3, -1, 4, 0},
      {"/Dunes/rally/+p/3", "Dunes", 3, 3, -1, 0, 0},
      {"/Dunes/rally/+p/2,5x/4,8", "Dunes", 3, 5, 2, 4, 8},
      {"/Dunes/rally/+p/5,/4,8", "Dunes", 3, 5, -1, 4, 8},
      {"/Dunes/rally/+p/x/4,8", "Dunes", 3, 0, -1, 4, 8},
      {"/Dunes/rally/+p", "", 0, 0, -1, 0, 0},
      // A track name of any length is read and kept to its first 31 characters.
      {"/ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn/rally/+p/3/4,8", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", 3, 3, -1, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.advert);
    const std::string status = std::string("Host^0^EEAAAAABBNNP") + c.advert;
    // The same user gets each advert in turn, so a cleared field also shows that nothing of the
    // advert before it was left standing.
    addUser("EEAAAAABBNNP", status.c_str());
    const int index = gNetGame.findChatClient("EEAAAAABBNNP");
    ASSERT_GE(index, 0);
    const SNetChatClient& u = gNetGame.chatClients[index];
    EXPECT_STREQ(u.trackName, c.track);
    EXPECT_EQ(u.raceType, c.raceType);
    EXPECT_EQ(u.raceLength, c.length);
    EXPECT_EQ(u.raceProgress, c.progress);
    EXPECT_EQ(u.playerCount, c.players);
    EXPECT_EQ(u.maxPlayers, c.most);
  }
}

TEST_F(ChatServerTest, TheTablesDropTheTwoHundredAndFirstUser) {
  joinRoom("Lobby");
  // 219 users join the client already in the room, more than the table holds. Each has its own
  // address and thus its own nick, so none is taken for an update of another.
  for (int i = 1; i < 220; ++i) {
    IpAddrPort a;
    a.set(IpAddr{{10, 1, uint8_t(i / 256), uint8_t(i % 256)}}, 1000);
    char nick[16];
    encodeAddressNick(nick, a);
    addUser(nick, "User^0");
  }
  EXPECT_EQ(gNetGame.chatClientCount, kMaxChatClients);
}

TEST_F(ChatServerTest, StatusChangesAreLimitedToOneASecond) {
  joinRoom("Lobby");
  serverReads();
  // Moves the last status more than a second into the past, so that the next one may go at once.
  advance(2);
  gNetGame.role = 1;  // hosting: the status gains the host nick and the advert
  gNetGame.broadcastChatStatus(false);
  // No track, race type 0, no password or teams, one lap, no human players.
  EXPECT_EQ(serverReads(),
            "RCHG :Racer^0^AKAAAAABBNNP/(notrack)/none/+/1/0," + std::to_string(gNetGame.getEffectiveMaxPlayers()) + "\n");
  gNetGame.role = 0;
  advance(0.5, false);
  gNetGame.broadcastChatStatus(false);
  EXPECT_EQ(serverReads(), "");
  // Half a second is too soon, so the change is only marked as due. At 0.8 s it still waits, and
  // at 1.1 s it goes and the mark is cleared.
  EXPECT_EQ(gStatusDirty, 1);
  advance(0.3);
  EXPECT_EQ(serverReads(), "");
  advance(0.3);
  EXPECT_EQ(serverReads(), "RCHG :Racer^0\n");
  EXPECT_EQ(gStatusDirty, 0);
  gNetGame.broadcastChatStatus(true);  // unchanged: nothing
  EXPECT_EQ(serverReads(), "");
}

TEST_F(ChatServerTest, OperatorActionsNeedRightsAndSpareAdmins) {
  joinRoom("Lobby");
  const int other = addUser("BBAAAAABBNNP", "Other^0");
  addUser("_Admin", nullptr);
  serverReads();
  gNetGame.kickChatUser(other, 10);  // not an operator yet
  EXPECT_EQ(serverReads(), "");
  serverSays(":srv MODE #Lobby +o AKAAAAABBNNP\r\n");
  pollIrc(gNetGame);
  // Polling sorts the table again now that this client is an operator, so indices taken before it
  // may point at other users and are looked up anew.
  const int otherNow = gNetGame.findChatClient("BBAAAAABBNNP");
  const int admin = gNetGame.findChatClient("_Admin");
  EXPECT_EQ(admin, gNetGame.chatClientCount - 1);
  gNetGame.kickChatUser(otherNow, 10);
  gNetGame.setChatOperator(otherNow, true);
  gNetGame.kickChatUser(admin, 1);
  gNetGame.setChatOperator(admin, true);
  // The ban comes before the kick, so the user cannot slip back in between, and the 10 minutes are
  // sent as 600 seconds. Neither action on the admin sends a line.
  EXPECT_EQ(serverReads(), "BAN #Lobby BBAAAAABBNNP 600\nKICK #Lobby BBAAAAABBNNP\nMODE #Lobby +o BBAAAAABBNNP\n");
  gNetGame.setChatRoomKey("secret");
  // A null key removes the key; the mode change still carries a parameter, filled with a
  // placeholder word. The topic below is cut from 60 to 47 characters.
  gNetGame.setChatRoomKey(nullptr);
  gNetGame.setChatRoomTopic(std::string(60, 't').c_str());
  EXPECT_EQ(serverReads(), "MODE #Lobby +k secret\nMODE #Lobby -k IgnoreThis\nTOPIC #Lobby :" + std::string(47, 't') + "\n");
}

TEST_F(ChatServerTest, RoomLinesAreFilteredAndPrivateLinesAreNot) {
  joinRoom("Lobby");
  serverReads();
  posted().clear();
  gNetGame.sendRoomMessage("  ^up   the SHIT  hill ");
  gNetGame.sendPrivateMessage("^shit happens", "BBAAAAABBNNP", "Other");
  // The room line loses its outer blanks, has runs of blanks reduced to one and the swear word
  // masked; the private line keeps all its words. Both double the caret on the wire, but the
  // private echo below shows it single.
  EXPECT_EQ(serverReads(), "PRIVMSG #Lobby :^^up the #!#@ hill\nPRIVMSG BBAAAAABBNNP :^^shit happens\n");
  EXPECT_EQ(postedTexts(kChatMsgRoom), "Racer> ^^up the #!#@ hill\n");
  EXPECT_EQ(postedTexts(kChatMsgPrivate), "=>Other> ^shit happens\n");
  EXPECT_TRUE(gNetGame.isChatFlooding());  // the room line was recorded
}

TEST_F(ChatServerTest, UserPingsBackOffAndAnswersResetThem) {
  joinRoom("Lobby");
  nettest::Peer user;
  char nick[16];
  // The nick encodes the address of a real loopback socket, so the pings to this user arrive where
  // the test can receive them.
  encodeAddressNick(nick, user.address);
  const int index = addUser(nick, "Pinged^0");
  ASSERT_GE(index, 0);
  const float expected[] = {0.5f, 0.75f, 1.125f, 1.6875f};
  float interval = 0.5f;
  // Growing by half each time from 0.5 s, the interval reaches its cap of 120 s after 14 pings, so
  // 30 passes are ample.
  for (int i = 0; i < 30; ++i) {
    SNetChatClient& u = gNetGame.chatClients[gNetGame.findChatClient(nick)];
    if (i < 4) {
      EXPECT_FLOAT_EQ(u.pingInterval, expected[i]) << i;
    }
    EXPECT_FLOAT_EQ(u.pingInterval, interval);
    // Just before it is due nothing goes; when due one ping goes.
    advance(u.pingInterval + 0.2, false);
    pingChatUsers(gNetGame);
    interval = interval * 1.5f > 120.0f ? 120.0f : interval * 1.5f;
    for (int k = 0; k < 300 && user.takeAll().empty(); ++k) plat::sleepMilliseconds(1);
    if (interval >= 120.0f) break;
  }
  SNetChatClient& u = gNetGame.chatClients[gNetGame.findChatClient(nick)];
  EXPECT_FLOAT_EQ(u.pingInterval, 120.0f);
  // Acts as the answer to a ping sent a quarter of a second ago: it sets the measured time and
  // returns the interval to its start.
  recordChatUserPing(gNetGame, gNetGame.findChatClient(nick), netClockAgo(0.25f));
  EXPECT_NEAR(u.ping, 0.25f, 0.01f);
  EXPECT_FLOAT_EQ(u.pingInterval, 0.5f);
  const float wait = netClockSignedDiff(gNetClock, u.nextPing);
  EXPECT_GE(wait, 180.0f);
  // After an answer the next ping is 180 to 240 s away, plus up to a quarter second for each
  // listed user; the last 0.01 allows for rounding.
  EXPECT_LE(wait, 240.0f + 0.25f * float(gNetGame.chatClientCount) + 0.01f);
  EXPECT_EQ(gNetGame.chatClients[gNetGame.getMyChatClientIndex()].ping, 0.0f);
}

TEST_F(ChatServerTest, ChatServerPingsGoOneAFrameToServersThatNeedThem) {
  nettest::Peer first, second;
  CNetGame& g = gNetGame;
  g.chatServerCount = 3;
  g.chatServers[0] = SNetChatServer();
  g.chatServers[0].address = IpAddr{{0, 0, 0, 2}};  // its lookup failed
  g.chatServers[0].ping = 0.2f;
  for (int i = 1; i < 3; ++i) {
    g.chatServers[i] = SNetChatServer();
    g.chatServers[i].address = nettest::loopback();
    g.chatServers[i].pingPort = (i == 1 ? first : second).address.port;
  }
  // Polls for up to 50 ms and returns whatever came. Where no ping is expected, the full wait
  // passes before the empty result counts.
  auto pingsAt = [](nettest::Peer& peer) {
    std::vector<std::vector<uint8_t>> got;
    for (int k = 0; k < 50 && got.empty(); ++k) {
      got = peer.takeAll();
      if (got.empty()) plat::sleepMilliseconds(1);
    }
    return got;
  };
  char message[256];
  ASSERT_TRUE(g.updateChatServerPings(message, sizeof message));
  // A server whose lookup failed cannot be pinged; its old time is reset to -1, the value for no
  // known ping, and the frame's ping goes to the next server.
  EXPECT_EQ(g.chatServers[0].ping, -1.0f);
  const auto got = pingsAt(first);
  ASSERT_EQ(got.size(), 1u);
  // The 16-byte record from its type on: type 34 and padding; at 8 the
  // answer's type 35 and three zero bytes; at 12 the sender's clock.
  ASSERT_EQ(got[0].size(), 12u);
  EXPECT_EQ(got[0][0], 34);
  // The four bytes ahead of the type are not in the datagram, so record offset 8 is found at 4 and
  // the clock of offset 12 at 8, lowest byte first.
  EXPECT_EQ((std::vector<uint8_t>(got[0].begin() + 4, got[0].begin() + 8)), (std::vector<uint8_t>{35, 0, 0, 0}));
  const uint32_t clockSent = uint32_t(got[0][8]) | uint32_t(got[0][9]) << 8 | uint32_t(got[0][10]) << 16 |
                             uint32_t(got[0][11]) << 24;
  EXPECT_EQ(int32_t(clockSent), gNetClock);
  EXPECT_TRUE(pingsAt(second).empty());
  // A server that answered lately and told the public port is left alone.
  g.chatServers[1].ping = 0.05f;
  g.chatServers[1].lastReply = gNetClock;
  g.chatServers[1].publicAddress.port = 4000;
  ASSERT_TRUE(g.updateChatServerPings(message, sizeof message));
  EXPECT_TRUE(pingsAt(first).empty());
  // With the first server satisfied, the frame's single ping moves on to the second.
  EXPECT_EQ(pingsAt(second).size(), 1u);
  // A reply older than 60 s forgets the ping.
  g.chatServers[1].pingInterval = 1000.0f;
  advance(61, false);
  g.chatServers[2].lastPing = gNetClock;
  g.chatServers[2].pingInterval = 1000.0f;
  ASSERT_TRUE(g.updateChatServerPings(message, sizeof message));
  EXPECT_EQ(g.chatServers[1].ping, -1.0f);
  EXPECT_TRUE(pingsAt(first).empty());
  EXPECT_TRUE(pingsAt(second).empty());
}
