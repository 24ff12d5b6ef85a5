// The chat's rooms, the users of the current room and their status strings,
// the address nicks, and the pings of the chat servers and the room's users.
#include "net/net_chat_rooms.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/config/message_table.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/host_lookup.h"
#include "net/net_chat_safety.h"
#include "net/net_game.h"
#include "net/net_irc.h"
#include "net/net_messages.h"
#include "net/net_search.h"
#include "net/net_services.h"

char gChatRoomName[kChatRoomNameSize] = {};
char gChatChannel[kChatChannelSize] = {};
char gChatTopic[kChatTopicSize] = {};
char gChatKey[kChatKeySize] = {};
char gChatPendingTopic[kChatTopicSize] = {};
// 0 while the answer is awaited, 1 once joined, 2 when the connection failed with its text in
// gChatErrorText; other values are join failures with their text in gChatJoinError.
// updateChatRoomJoin acts on it.
int32_t gChatJoinState = 0;
char gChatJoinError[256] = {};
SChatLeaveSlot gChatLeaveSlots[kChatLeaveSlots];
// 0 before a request, 1 once LIST has been sent, 2 as soon as a list entry has arrived.
int32_t gRoomListState = 0;
int32_t gRoomListTime = 0;
int32_t gWhoState = 0;
int32_t gWhoTime = 0;
// Index of this client in chatClients, or -1. Code that moves or removes entries has to correct
// it, as removeChatClient and sortChatClients do.
int32_t gMyChatClient = -1;
char gChatGameHost[16] = {};
// The status the chat server was last given; broadcastChatStatus compares against it to avoid
// sending the same text twice.
char gLastSentStatus[kChatStatusSize] = {};
int32_t gStatusDirty = 0;
int32_t gLastStatusTime = 0;

namespace {

// Slot i belongs to chatServers[i], so a server must keep its index while its lookup is pending.
CGetHostInfo gChatHostLookups[kMaxChatServers];
bool gProfanityTableBuilt = false;

bool roomSame(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// The sum is made in unsigned arithmetic so that it wraps cleanly when the clock passes the
// largest int32_t.
int32_t clockAfter(float seconds) { return int32_t(uint32_t(gNetClock) + uint32_t(int64_t(seconds * kNetClockSecond))); }

bool isHumanOnLine(const CNetGame& game, const SNetPlayer& player) {
  if (player.state.isBot) return false;
  const int c = player.state.connection;
  return c < game.connectionCount && game.connections[c].kind != 1;
}

// The advert of a host's status, after its host nick.
void readGameAdvert(SNetChatClient& user, const char* advert) {
  // Each part may be as long as the status itself; the track is then cut.
  char track[kChatStatusSize], type[kChatStatusSize], flags[kChatStatusSize], length[kChatStatusSize];
  int used = -1;
  // Takes "/track/type/flags/length" and notes where it stopped. For "/oval/x/+p/3,10/5,8" the
  // track is "oval", the flags "+p", the length part "3,10", and "/5,8" is left for the players.
  // An empty part fails the whole match, and %n is not counted in the result, so used is tested as
  // well.
  if (std::sscanf(advert, "/%255[^/]/%255[^^/]/%255[^^/]/%255[^^/]%n", track, type, flags, length, &used) != 4 || used < 0)
    return;
  copyText(user.trackName, sizeof user.trackName, track);
  user.raceType = 0;
  for (int t = 0; t <= 5; ++t)
    if (strcasecmp(netServices().raceTypeName(t), type) == 0) {
      user.raceType = t;
      break;
    }
  // A sign holds for the letters after it until the next sign: "+p-t" sets the password flag and
  // clears team mode. Unknown letters are skipped.
  bool on = true;
  for (const char* c = flags; *c; ++c) {
    const char l = char(std::tolower(uint8_t(*c)));
    if (l == '+') on = true;
    else if (l == '-') on = false;
    else if (l == 'p') user.passworded = on;
    else if (l == 't') user.teamMode = on;
  }
  int a = 0, b = 0;
  // Two numbers are progress and length, with the progress held to the length: "12,10" gives 10 of
  // 10 and "-3,10" gives -1. A single number is the length alone, and the progress is then -1.
  if (std::sscanf(length, "%d,%d", &a, &b) == 2) {
    user.raceLength = b < 0 ? 0 : b;
    user.raceProgress = a < 0 ? -1 : a > user.raceLength ? user.raceLength : a;
  } else if (std::sscanf(length, "%d", &a) == 1) {
    user.raceLength = a;
    user.raceProgress = -1;
  }
  // The players part gives what it holds: a count without a limit leaves the limit cleared.
  int players = 0, most = 0;
  const int read = std::sscanf(advert + used, "/%d,%d", &players, &most);
  if (read >= 1) user.playerCount = players;
  if (read >= 2) user.maxPlayers = most;
}

// A status string of another user: false when it is malformed.
bool readUserStatus(CNetGame& game, SNetChatClient& user, const char* status) {
  // All checks come before the first write to user, so a malformed status leaves the entry as it
  // was. The accepted form is a name, a caret, the profile number in hex, then optionally a caret
  // and a host nick of twelve characters with the advert behind it.
  if (std::strlen(status) > 256) return false;
  const char* caret = std::strchr(status, '^');
  if (!caret) return false;
  const size_t nameLength = size_t(caret - status);
  if (nameLength == 0 || nameLength >= sizeof user.name) return false;
  unsigned profile = 0;
  int used = -1;
  // sscanf would accept blanks or a sign before the number; the isxdigit test refuses them.
  // "Ann^1f" gives the name "Ann" and profile 31.
  if (std::sscanf(caret + 1, "%x%n", &profile, &used) != 1 || used <= 0 || !std::isxdigit(uint8_t(caret[1])))
    return false;
  const char* rest = caret + 1 + used;
  char hostNick[13] = "";
  if (*rest == '^') {
    if (std::strlen(rest + 1) < 12) return false;
    std::memcpy(hostNick, rest + 1, 12);
    hostNick[12] = 0;
    rest += 13;
  }
  std::memcpy(user.name, status, nameLength);
  user.name[nameLength] = 0;
  user.profileId = int32_t(profile);
  // Game details from an earlier status are wiped first, so a user who has left a game does not
  // keep its track and player counts.
  user.hostIndex = -1;
  user.raceLength = 0;
  user.raceProgress = -1;
  user.trackName[0] = 0;
  user.raceType = user.teamMode = user.passworded = user.playerCount = user.maxPlayers = 0;
  copyText(user.hostNick, sizeof user.hostNick, hostNick);
  if (hostNick[0]) {
    // Gives -1 when the host is not in the list yet; resolveChatHostLinks looks again later.
    user.hostIndex = game.findChatClient(hostNick);
    // Only a user who names himself as the host has his advert read; for the others the link to
    // the host's entry has to do.
    if (roomSame(hostNick, user.nick)) readGameAdvert(user, rest);
  }
  return true;
}

// This client's own entry, from the game itself.
void fillOwnEntry(CNetGame& game, SNetChatClient& user) {
  user.hostIndex = -1;
  user.raceLength = 0;
  user.raceProgress = -1;
  user.flags |= kChatUserMe;
  user.trackName[0] = 0;
  user.raceType = user.teamMode = user.passworded = user.playerCount = user.maxPlayers = 0;
  copyText(user.name, sizeof user.name, netServices().localPlayerName(0));
  user.address = getMyAddress();
  user.profileId = game.getGameSpyProfileId();
  // Has to run before the copy, since it brings gChatGameHost into line with the current role.
  updateGameHostField(game);
  copyText(user.hostNick, sizeof user.hostNick, gChatGameHost);
  user.hostIndex = gChatGameHost[0] ? game.findChatClient(gChatGameHost) : -1;
  if (game.role == 1) {
    const SNetGameServices& s = netServices();
    const int track = s.currentTrack();
    copyText(user.trackName, sizeof user.trackName, track >= 0 ? s.trackFileName(track) : "(notrack)");
    int laps = 0, progress = -1;
    getRaceProgressInfo(laps, progress);
    user.raceLength = laps;
    user.raceProgress = progress;
    user.raceType = s.raceType();
    user.teamMode = game.getTeamMode();
    const char* password = game.getGamePassword();
    user.passworded = password && password[0] ? 1 : 0;
    for (int i = 0; i < game.playerCount; ++i)
      if (!game.players[i].state.isBot) ++user.playerCount;
    user.maxPlayers = game.getMaxPlayers();
  }
  if (gIsIrcOperator) user.flags |= kChatUserIrcOperator;
  else user.flags &= uint8_t(~kChatUserIrcOperator);
}

bool sortsBefore(const SNetChatClient& a, const SNetChatClient& b) {
  const auto has = [](const SNetChatClient& u, uint8_t f) { return (u.flags & f) != 0; };
  // Admins go to the end of the list, hence the test on b here where the later ones test a. After
  // that come operators, this client, buddies and everyone else. Equal entries give false both
  // ways, which the sort needs in order to finish.
  if (has(a, kChatUserAdmin) != has(b, kChatUserAdmin)) return has(b, kChatUserAdmin);
  if (has(a, kChatUserOperator) != has(b, kChatUserOperator)) return has(a, kChatUserOperator);
  if (has(a, kChatUserMe) != has(b, kChatUserMe)) return has(a, kChatUserMe);
  if (has(a, kChatUserBuddy) != has(b, kChatUserBuddy)) return has(a, kChatUserBuddy);
  return false;
}

void sendUserPing(CNetGame& game, const IpAddrPort& to) {
  SNetPacket packet;
  // The request carries this machine's clock as its value, so the sending time need not be kept
  // per user.
  buildValuePacket(packet, kNetPingRequest, gNetClock);
  sendNetPacket(game, to, packet);
}

}  // namespace

// ---------------------------------------------------------------- nicks

int extractNick(const char* text, char* out) {
  out[0] = 0;
  if (!text) return 0;
  const char* p = text;
  while (*p && std::isspace(uint8_t(*p))) ++p;
  // The result is 0 for no nick, 1 for a plain one and 2 for an operator. "@Bob!x" gives "Bob" and
  // 2, " +Al" gives "Al" and 1.
  int result = 1;
  while (*p == '@' || *p == '+') {
    if (*p == '@') result = 2;
    ++p;
  }
  int n = 0;
  while (*p && !std::isspace(uint8_t(*p)) && *p != '!' && *p != '+' && *p != ',') {
    // A nick that is too long is refused, not cut, because a cut one could match a different user.
    // The buffer must hold kChatNickLength characters and the closing zero.
    if (n >= kChatNickLength) {
      out[0] = 0;
      return 0;
    }
    out[n++] = *p++;
  }
  out[n] = 0;
  return n > 0 ? result : 0;
}

void encodeAddressNick(char* out, const IpAddrPort& address) {
  // Each half byte becomes a letter from A to P: the byte 192 is 12 and 0, so "MA". The port
  // follows with its highest half byte first, so 0x1234 becomes "BCDE".
  for (int i = 0; i < 4; ++i) {
    out[i * 2] = char('A' + (address.ip.bytes[i] >> 4));
    out[i * 2 + 1] = char('A' + (address.ip.bytes[i] & 15));
  }
  for (int i = 0; i < 4; ++i) out[8 + i] = char('A' + ((address.port >> (12 - 4 * i)) & 15));
  out[12] = 0;
}

bool decodeAddressNick(const char* text, IpAddrPort& out) {
  char nick[16];
  // Characters after the twelfth are ignored, and upper and lower case count alike.
  if (!extractNick(text, nick) || std::strlen(nick) < 12) return false;
  int v[12];
  for (int i = 0; i < 12; ++i) {
    const int c = std::toupper(uint8_t(nick[i]));
    if (c < 'A' || c > 'P') return false;
    v[i] = c - 'A';
  }
  const int port = (v[8] << 12) | (v[9] << 8) | (v[10] << 4) | v[11];
  // Port 0 is refused. The output is written only after this last check, so a failed decode leaves
  // it unchanged.
  if (port < 1) return false;
  for (int i = 0; i < 4; ++i) out.ip.bytes[i] = uint8_t((v[i * 2] << 4) | v[i * 2 + 1]);
  out.port = uint16_t(port);
  return true;
}

void chatChannelName(const char* displayName, char* out, size_t size) {
  std::string channel = "#";
  // IRC channel names cannot contain spaces, so byte 0xFF takes their place; addChatRoomListEntry
  // turns it back when a room is listed.
  for (const char* c = displayName ? displayName : ""; *c; ++c) channel += *c == ' ' ? char(0xFF) : *c;
  copyText(out, size, channel.c_str());
}

// ---------------------------------------------------------------- the user list

int CNetGame::findChatClient(const char* nick) const {
  if (!nick) return -1;
  if (*nick == '@') ++nick;
  for (int i = 0; i < chatClientCount; ++i)
    if (strcasecmp(chatClients[i].nick, nick) == 0) return i;
  return -1;
}

int findChatClientByAddress(const CNetGame& game, const IpAddrPort& address) {
  for (int i = 0; i < game.chatClientCount; ++i)
    if (game.chatClients[i].address == address) return i;
  return -1;
}

void removeChatClient(CNetGame& game, int index) {
  if (index < 0 || index >= game.chatClientCount) return;
  for (int i = index; i < game.chatClientCount - 1; ++i) game.chatClients[i] = game.chatClients[i + 1];
  --game.chatClientCount;
  // The list has closed up, so stored indices must follow. After removing entry 2, a host link of
  // 2 becomes -1 and one of 5 becomes 4; this client's own index is treated the same way below.
  for (int i = 0; i < game.chatClientCount; ++i) {
    int32_t& host = game.chatClients[i].hostIndex;
    if (host == index) host = -1;
    else if (host > index) --host;
  }
  if (gMyChatClient == index) gMyChatClient = -1;
  else if (gMyChatClient > index) --gMyChatClient;
}

void userLeft(CNetGame& game, const char* prefix, const char* room, const char* format) {
  char nick[16];
  if (!extractNick(prefix, nick)) return;
  // With a room given, it must be the current one; a null room applies wherever the user was.
  if (room && !(gChatChannel[0] && roomSame(room, gChatChannel))) return;
  const int index = game.findChatClient(nick);
  if (index < 0) return;
  if (!game.isNickIgnored(nick)) {
    // Composed before the removal, because the name is read from the entry that is about to go.
    char text[512];
    formatText(text, sizeof text, format, game.chatClients[index].name);
    netServices().postMessage(kChatMsgLeft, text, nullptr);
  }
  removeChatClient(game, index);
}

// Adds or refreshes the user named by prefix. Returns 0 when refused, 1 when an existing entry was
// refreshed and 2 when one was added; indexOut is written only on success. A null status leaves
// the details of another user as they are.
int CNetGame::parseStatusString(const char* prefix, const char* status, const char* modeFlags, int* indexOut,
                                bool announce) {
  char nick[16];
  const int kind = extractNick(prefix, nick);
  if (!kind) return 0;
  int index = findChatClient(nick);
  int result = 1;
  if (index < 0) {
    // An unknown user without a status is not listed, since there would be no name to show. Nicks
    // starting with an underscore and this client itself need none.
    if (!status && nick[0] != '_' && strcasecmp(nick, gChatNick) != 0) return 0;
    if (chatClientCount >= kMaxChatClients) return 0;
    const int n = chatClientCount;
    index = chatClientCount++;
    SNetChatClient& fresh = chatClients[index];
    fresh = SNetChatClient{};
    fresh.hostIndex = -1;
    fresh.raceProgress = -1;
    fresh.ping = -1.0f;
    fresh.pingInterval = 0.5f;
    fresh.lastPingReply = netClockAgo(600.0f);
    // Spreads the first pings, so that a full room is not pinged all at once. With 50 users
    // already listed, the delay is 0.1 seconds plus a random share of 1.1.
    fresh.nextPing = clockAfter(0.1f + unitRandom() * (0.1f + 0.02f * float(n)));
    result = 2;
  }
  if (isNickIgnored(nick)) announce = false;
  SNetChatClient& user = chatClients[index];
  // Kept because the status overwrites the name, and the rename message needs both.
  char oldName[sizeof user.name];
  copyText(oldName, sizeof oldName, user.name);
  copyText(user.nick, sizeof user.nick, nick);
  if (kind == 2) user.flags |= kChatUserOperator;
  user.whoFlags = 0;
  // The underscore marks an admin. Such a nick encodes no address, so address, profile and host
  // are cleared; it cannot be mistaken for an address nick, whose letters run from A to P.
  if (nick[0] == '_') {
    user.flags = uint8_t((user.flags | kChatUserAdmin) & ~kChatUserMe);
    copyText(user.name, sizeof user.name, nick + 1);
    user.address = IpAddrPort();
    user.profileId = 0;
    user.hostIndex = -1;
    user.hostNick[0] = 0;
  } else {
    user.flags &= uint8_t(~kChatUserAdmin);
    if (strcasecmp(nick, gChatNick) != 0) {
      user.flags &= uint8_t(~kChatUserMe);
      if (!decodeAddressNick(nick, user.address)) {
        // Even an entry that was already listed is removed here. The following ones then shift
        // down, so indices a caller took before this call may be stale.
        removeChatClient(*this, index);
        return 0;
      }
      if (status) {
        if (!readUserStatus(*this, user, status)) {
          removeChatClient(*this, index);
          return 0;
        }
        if (result == 1 && announce && oldName[0] && user.name[0] && strcasecmp(oldName, user.name) != 0) {
          char text[256];
          formatText(text, sizeof text, translateFormat("'%s' is now known as '%s'"), oldName, user.name);
          netServices().postMessage(kChatMsgRoom, text, nullptr);
        }
      }
    } else {
      gMyChatClient = index;
      // The own entry is filled from the game's state, and any status passed in is ignored.
      fillOwnEntry(*this, user);
    }
  }
  user.flags &= uint8_t(~kChatUserBuddy);
  if (user.profileId != 0 && isBuddy(user.profileId)) user.flags |= kChatUserBuddy;
  // Operator rights are only added in this function: a prefix or mode string without "@" leaves an
  // earlier flag standing. The buddy flag, by contrast, is worked out anew each time.
  if (modeFlags && std::strchr(modeFlags, '@')) user.flags |= kChatUserOperator;
  if (result == 2 && announce && !(user.flags & kChatUserMe)) {
    char text[256];
    const char* format = (user.flags & kChatUserAdmin)   ? "Admin %s entered the room"
                         : (user.flags & kChatUserBuddy) ? "Your buddy %s entered the room"
                                                         : "%s entered the room";
    formatText(text, sizeof text, translateFormat(format), user.name);
    netServices().postMessage(kChatMsgEntered, text, nullptr);
  }
  if (indexOut) *indexOut = index;
  return result;
}

void resolveChatHostLinks(CNetGame& game) {
  for (int i = 0; i < game.chatClientCount; ++i) {
    SNetChatClient& user = game.chatClients[i];
    user.hostIndex = user.hostNick[0] ? game.findChatClient(user.hostNick) : -1;
  }
}

void sortChatClients(CNetGame& game) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < game.chatClientCount; ++i) {
      // Neighbours are swapped only when strictly out of order, so entries of equal rank keep
      // their places.
      if (!sortsBefore(game.chatClients[i + 1], game.chatClients[i])) continue;
      const SNetChatClient keep = game.chatClients[i];
      game.chatClients[i] = game.chatClients[i + 1];
      game.chatClients[i + 1] = keep;
      swapped = true;
    }
  }
  // The swaps have made host links and the own index stale, so both are found again by nick.
  if (game.chatClientCount > 1) {
    resolveChatHostLinks(game);
    gMyChatClient = gChatNick[0] ? game.findChatClient(gChatNick) : -1;
  }
}

void addChatRoomListEntry(CNetGame& game, const char* channel, const char* users, const char* topic) {
  // Set before the checks, so even an entry that is refused below shows that the list is arriving.
  gRoomListState = 2;
  if (!channel || channel[0] != '#') return;
  const size_t length = std::strlen(channel + 1);
  if (length < 1 || length > 15) return;
  char name[kChatRoomNameSize];
  for (size_t i = 0; i <= length; ++i) {
    const uint8_t c = uint8_t(channel[1 + i]);
    // Blanks and control characters spoil a name. The loop runs one step past the last character
    // to copy the closing zero, which this test lets through.
    if (i < length && c <= 32) return;
    name[i] = c == 0xFF ? ' ' : char(c);
  }
  // A room listed again overwrites its earlier entry, so repeated entries do not use up the table.
  int index = -1;
  for (int i = 0; i < game.chatRoomCount; ++i)
    if (strcasecmp(game.chatRooms[i].name, name) == 0) index = i;
  if (index < 0) {
    if (game.chatRoomCount >= kMaxChatRooms) return;
    index = game.chatRoomCount++;
  }
  SNetChatRoom& room = game.chatRooms[index];
  std::memset(&room, 0, sizeof room);
  copyText(room.name, sizeof room.name, name);
  copyText(room.topic, sizeof room.topic, topic ? topic : "");
  room.userCount = int32_t(std::strtol(users ? users : "0", nullptr, 10));
}

// ---------------------------------------------------------------- status

void updateGameHostField(CNetGame& game) {
  if (game.role == 1) {
    // In role 1 the host nick is this client's own. In role 2 it is derived from the server's
    // address, unless a nick was already set through setChatHostNick. Otherwise it is cleared.
    copyText(gChatGameHost, sizeof gChatGameHost, gChatNick);
  } else if (game.role == 2) {
    if (!gChatGameHost[0] && game.serverConnection >= 0 && game.serverConnection < game.connectionCount)
      encodeAddressNick(gChatGameHost, game.connections[game.serverConnection].address);
  } else {
    gChatGameHost[0] = 0;
  }
}

void CNetGame::buildStatusString(char* out, size_t size) {
  updateGameHostField(*this);
  const SNetGameServices& s = netServices();
  // The order of the parts must match readUserStatus and readGameAdvert, which take the text apart
  // on the other machines. A host's line ends like "/oval/x/+p/3,10/5,8": progress 3 of 10 and 5
  // humans out of 8 places.
  std::string text = formatString("%s^%x", s.localPlayerName(0), unsigned(getGameSpyProfileId()));
  if (gChatGameHost[0]) text += formatString("^%s", gChatGameHost);
  if (role == 1) {
    const int track = s.currentTrack();
    text += formatString("/%s", track >= 0 ? s.trackFileName(track) : "(notrack)");
    // The plus is written even when no flag follows, because an empty flags part would make the
    // receiver reject the whole advert.
    text += formatString("/%s/+", s.raceTypeName(s.raceType()));
    const char* password = getGamePassword();
    if (password && password[0]) text += 'p';
    if (getTeamMode()) text += 't';
    int laps = 0, progress = -1;
    getRaceProgressInfo(laps, progress);
    text += progress < 0 ? formatString("/%d", laps) : formatString("/%d,%d", progress, laps);
    int humans = 0;
    for (int i = 0; i < playerCount; ++i)
      if (isHumanOnLine(*this, players[i])) ++humans;
    text += formatString("/%d,%d", humans, getEffectiveMaxPlayers());
  }
  copyText(out, size, text.c_str());
}

void CNetGame::broadcastChatStatus(bool force) {
  updateGameHostField(*this);
  // Refreshes this client's own entry in the list even when the chat is not connected, hence its
  // place before the check below.
  if (gMyChatClient >= 0) parseStatusString(gChatNick, nullptr, nullptr, nullptr, false);
  if (!isChatConnected() || gIrcRegState != 1) return;
  char status[kChatStatusSize];
  buildStatusString(status, sizeof status);
  if (std::strcmp(status, gLastSentStatus) == 0) {
    gStatusDirty = 0;
    return;
  }
  // Too soon after the last one, a changed status is only marked dirty and has to be offered again
  // by a later call. force skips the wait but does not resend an unchanged status.
  if (!force && netClockDiff(gLastStatusTime, gNetClock) < kChatStatusInterval) {
    gStatusDirty = 1;
    return;
  }
  copyText(gLastSentStatus, sizeof gLastSentStatus, status);
  sendIrcLine("RCHG :%s", status);
  gStatusDirty = 0;
  gLastStatusTime = gNetClock;
}

// ---------------------------------------------------------------- rooms

void CNetGame::requestRoomList() {
  pollNetwork(*this);
  chatRoomCount = 0;
  sendIrcLine("LIST");
  gRoomListState = 1;
  gRoomListTime = gNetClock;
}

int CNetGame::isRoomListPending() const { return gRoomListState; }

bool CNetGame::canJoinChatRoom(const char* name) const {
  char channel[kChatChannelSize];
  chatChannelName(name, channel, sizeof channel);
  // A slot holds "PART " and the channel, and the offset of 5 skips the command. Joining the same
  // room while its PART is still queued would throw the client out again as soon as that line was
  // sent.
  for (const SChatLeaveSlot& slot : gChatLeaveSlots)
    if (slot.active && std::strlen(slot.text) > 6 && std::strcmp(slot.text + 5, channel) == 0) return false;
  return true;
}

void CNetGame::joinChatRoom(const char* name, const char* key) {
  setPlayerReady(0, false);
  // Must come first: it clears the room name, key and client list, and may set chatState back to
  // 2.
  leaveChatRoom();
  chatState = 3;
  gChatJoinState = 0;
  chatClientCount = 0;
  copyText(gChatRoomName, sizeof gChatRoomName, name ? name : "");
  chatChannelName(gChatRoomName, gChatChannel, sizeof gChatChannel);
  copyText(gChatKey, sizeof gChatKey, key ? key : "");
  if (gChatKey[0]) sendIrcLine("JOIN %s %s", gChatChannel, gChatKey);
  else sendIrcLine("JOIN %s", gChatChannel);
  flushIrcSend();
}

void CNetGame::createChatRoom(const char* name, const char* topic) {
  joinChatRoom(name, nullptr);
  // Stored after joinChatRoom, whose call to leaveChatRoom would clear it.
  copyText(gChatPendingTopic, sizeof gChatPendingTopic, topic ? topic : "");
}

int CNetGame::updateChatRoomJoin(char* message, size_t size) {
  setPlayerReady(0, false);
  if (!pollChat(*this, message, size)) return 2;
  switch (gChatJoinState) {
    case 0:
      return 0;
    case 1: {
      // Written straight into gLastSentStatus and sent from there, so the next broadcastChatStatus
      // finds nothing new to send. The room gets it in a message too, as the other users need it
      // to list this client.
      buildStatusString(gLastSentStatus, sizeof gLastSentStatus);
      sendIrcLine("RCHG :%s", gLastSentStatus);
      sendIrcLine("PRIVMSG %s :^STATUS %s", gChatChannel, gLastSentStatus);
      sendIrcLine("TOPIC %s", gChatChannel);
      chatState = 4;
      gStatusDirty = 0;
      gLastStatusTime = gNetClock;
      requestWho();
      updatePresence();
      return 1;
    }
    case 2:
      copyText(message, size, gChatErrorText);
      chatState = 0;
      disconnectChat();
      return 2;
    default: {
      // State and text are saved first because leaveChatRoom clears gChatJoinError. Emptying the
      // channel keeps it from sending a PART for a room that was not entered.
      const int state = gChatJoinState;
      copyText(message, size, gChatJoinError);
      gChatChannel[0] = 0;
      leaveChatRoom();
      return state;
    }
  }
}

void CNetGame::leaveChatRoom() {
  if (gChatChannel[0]) {
    setPlayerReady(0, false);
    bool queued = false;
    // The PART is put off by kChatLeaveDelay and sent by serveChatLeaveSlots. If no slot is free,
    // it goes out at once so that the room is still left.
    for (SChatLeaveSlot& slot : gChatLeaveSlots) {
      if (slot.active) continue;
      formatText(slot.text, sizeof slot.text, "PART %s", gChatChannel);
      slot.active = 1;
      slot.delay = int32_t(kChatLeaveDelay * kNetClockSecond);
      queued = true;
      break;
    }
    if (!queued) sendIrcLine("PART %s", gChatChannel);
    gChatChannel[0] = 0;
  }
  flushIrcSend();
  // Lines still unsent are kept only while the socket is open; with a closed one they are dropped.
  gIrcSendCount = gIrcSendCount > 0 && gChatSocket.isOpen() ? gIrcSendCount : 0;
  gChatRoomName[0] = gChatTopic[0] = gChatKey[0] = gChatPendingTopic[0] = gChatJoinError[0] = 0;
  gLastSentStatus[0] = 0;
  gMyChatClient = -1;
  gWhoState = 0;
  gStatusDirty = 0;
  chatClientCount = 0;
  // Moves the last status far into the past, so the wait between statuses does not run on from the
  // room just left.
  gLastStatusTime = netClockAgo(100.0f);
  if (chatState >= 4) chatState = 2;
  updatePresence();
}

void serveChatLeaveSlots(int32_t frameTime) {
  for (SChatLeaveSlot& slot : gChatLeaveSlots) {
    if (!slot.active) continue;
    // frameTime is in net clock units, the same as the delay set in leaveChatRoom.
    slot.delay -= frameTime;
    if (slot.delay > 0) continue;
    // Passed as an argument because a channel name may contain a percent sign, which would be read
    // as a format.
    sendIrcLine("%s", slot.text);
    slot.active = 0;
    slot.delay = 0;
    slot.text[0] = 0;
  }
}

const char* CNetGame::getChatRoomName() const { return gChatRoomName; }
const char* CNetGame::getChatRoomTopic() const { return gChatTopic; }

void CNetGame::setChatRoomTopic(const char* topic) {
  if (!gChatChannel[0]) return;
  char cut[kChatTopicSize];
  copyText(cut, sizeof cut, topic ? topic : "");
  sendIrcLine("TOPIC %s :%s", gChatChannel, cut);
}

void CNetGame::setChatRoomKey(const char* key) {
  if (!gChatChannel[0]) return;
  // An empty key removes the lock. The -k mode takes a parameter too, so a dummy word is sent with
  // it.
  if (key && key[0]) sendIrcLine("MODE %s +k %s", gChatChannel, key);
  else sendIrcLine("MODE %s -k IgnoreThis", gChatChannel);
}

void CNetGame::requestWho() {
  if (!gChatChannel[0]) return;
  sendIrcLine("WHO %s", gChatChannel);
  gWhoState = 1;
  gWhoTime = gNetClock;
}

int CNetGame::getWhoState() const { return gWhoState; }
int CNetGame::getMyChatClientIndex() const { return gMyChatClient; }

// ---------------------------------------------------------------- operator actions and messages

namespace {
bool mayActOn(const CNetGame& game, int index) {
  if (!gChatChannel[0] || gMyChatClient < 0 || gMyChatClient >= game.chatClientCount) return false;
  // The caller must be a room or IRC operator with a valid entry of its own, and admins cannot be
  // acted on. The index is checked here, so the callers below may use it directly.
  const uint8_t mine = game.chatClients[gMyChatClient].flags;
  if (!(mine & (kChatUserOperator | kChatUserIrcOperator))) return false;
  return index >= 0 && index < game.chatClientCount && !(game.chatClients[index].flags & kChatUserAdmin);
}
}  // namespace

void CNetGame::setChatOperator(int index, bool on) {
  if (!mayActOn(*this, index)) return;
  sendIrcLine("MODE %s %co %s", gChatChannel, on ? '+' : '-', chatClients[index].nick);
}

void CNetGame::kickChatUser(int index, int banMinutes) {
  if (!mayActOn(*this, index)) return;
  // The ban goes out before the kick so that the user cannot rejoin in between. Minutes become
  // seconds, 5 being sent as 300; with zero or less the user is only kicked.
  if (banMinutes > 0) sendIrcLine("BAN %s %s %d", gChatChannel, chatClients[index].nick, banMinutes * 60);
  sendIrcLine("KICK %s %s", gChatChannel, chatClients[index].nick);
}

void CNetGame::sendRoomMessage(const char* text) {
  if (!gChatSocket.isOpen() || !gChatChannel[0] || !text) return;
  recordChatLine(int(std::strlen(text)));
  const std::string line = text;
  std::string joined;
  size_t p = 0;
  // Words are censored one at a time and joined with single spaces, so runs of blanks shrink to
  // one. The 512th word takes the whole rest of the line, which bounds the number of rounds.
  for (int words = 0; p < line.size(); ++words) {
    while (p < line.size() && std::isspace(uint8_t(line[p]))) ++p;
    if (p >= line.size()) break;
    size_t end = p;
    if (words == 511) end = line.size();
    else
      while (end < line.size() && !std::isspace(uint8_t(line[end]))) ++end;
    std::string word = line.substr(p, end - p);
    std::string buffer = word;
    buffer.resize(word.size() + 1);
    censorWord(buffer.data());
    if (!joined.empty()) joined += ' ';
    joined += buffer.c_str();
    p = end;
  }
  // Leading blanks are gone now: a caret that starts the line is doubled so
  // that receivers show it and do not take it for a control message.
  if (joined[0] == '^') joined = "^" + joined;
  sendIrcLine("PRIVMSG %s :%s", gChatChannel, joined.c_str());
  // IRC does not return a message to its sender, so the line is shown here, in the censored form
  // the others receive.
  netServices().postMessage(kChatMsgRoom, joined.c_str(), netServices().localPlayerName(0));
}

void CNetGame::sendPrivateMessage(const char* text, const char* nick, const char* name) {
  if (!nick || !nick[0] || !gChatSocket.isOpen() || !text) return;
  // The caret is doubled only in the line that is sent; the local display below uses the text as
  // typed.
  const std::string line = text[0] == '^' ? std::string("^") + text : std::string(text);
  sendIrcLine("PRIVMSG %s :%s", nick, line.c_str());
  char sender[64];
  formatText(sender, sizeof sender, "=>%s", name ? name : "");
  netServices().postMessage(kChatMsgPrivate, text, sender);
}

// ---------------------------------------------------------------- pings

bool CNetGame::updateChatServerPings(char* message, size_t size) {
  if (!gProfanityTableBuilt) {
    buildProfanityTable();
    gProfanityTableBuilt = true;
  }
  if (message && size) message[0] = 0;
  updateNetClock();
  pollNetwork(*this);
  if (!checkInternetConnection(*this, message, size)) return false;
  // The address field doubles as the lookup's state: gAnyAddr means not started, and these two
  // values mean pending and failed. Once an answer is in, it holds the real address.
  const IpAddr pending{{0, 0, 0, 1}}, failed{{0, 0, 0, 2}};
  for (int i = 0; i < chatServerCount && i < kMaxChatServers; ++i) {
    SNetChatServer& server = chatServers[i];
    if (server.address == failed) {
      server.ping = -1.0f;
      server.publicAddress.port = 0;
      continue;
    }
    if (server.address == gAnyAddr) {
      gChatHostLookups[i].lookupName(server.hostName);
      server.address = pending;
    }
    if (server.address == pending) {
      SHostEntry entry;
      const int32_t state = gChatHostLookups[i].getResult(entry);
      // A finished lookup goes on to the ping in the same call. One that failed, or found no
      // address, marks the server as failed, and later calls skip it.
      if (state == CGetHostInfo::kDone && entry.addressCount > 0) {
        server.address = entry.addresses[0];
      } else if (state == CGetHostInfo::kPending) {
        server.ping = -1.0f;
        server.publicAddress.port = 0;
        continue;
      } else {
        server.address = failed;
        server.ping = -1.0f;
        server.publicAddress.port = 0;
        continue;
      }
    }
    const float sinceReply = netClockDiff(server.lastReply, gNetClock);
    // A good answer is left alone for 45 seconds. From then on pings go out again while the old
    // value stays, and after 60 seconds without a reply it is reset to -1.
    if (server.ping > 0.0f && sinceReply < 45.0f && server.publicAddress.port != 0) continue;
    if (sinceReply > 60.0f) server.ping = -1.0f;
    if (netClockDiff(server.lastPing, gNetClock) >= server.pingInterval) {
      SNetPacket packet;
      packet.start(kNetChatServerPing);
      packet.length = kNetChatServerPingLength;
      // The answer's type and three zero bytes, then this machine's clock,
      // which the answer returns.
      packet.put32(8, kNetChatServerAnswer);
      packet.put32(12, gNetClock);
      IpAddrPort to;
      to.set(server.address, uint16_t(server.pingPort));
      sendNetPacket(*this, to, packet);
      server.lastPing = gNetClock;
      // One ping per call at most; the servers further down get their turn in later calls.
      break;
    }
  }
  return true;
}

void pingChatUsers(CNetGame& game) {
  if (game.role != 0 && game.state >= 4) return;
  for (int i = 0; i < game.chatClientCount; ++i) {
    SNetChatClient& user = game.chatClients[i];
    if (user.flags & kChatUserMe) {
      user.ping = 0.0f;
      continue;
    }
    if (user.flags & kChatUserAdmin) {
      user.ping = -1.0f;
      continue;
    }
    if (netClockSignedDiff(user.nextPing, gNetClock) < 0.0f) continue;
    sendUserPing(game, user.address);
    // Without a reply the waits grow by half each time, 0.5, 0.75, then 1.125 seconds, up to
    // kChatUserPingMax; recordChatUserPing sets them back. Returning after one ping keeps a call
    // from sending a burst.
    user.nextPing = clockAfter(user.pingInterval);
    user.pingInterval *= 1.5f;
    if (user.pingInterval > kChatUserPingMax) user.pingInterval = kChatUserPingMax;
    return;
  }
}

void recordChatUserPing(CNetGame& game, int index, int32_t sendTime) {
  if (index < 0 || index >= game.chatClientCount) return;
  SNetChatClient& user = game.chatClients[index];
  user.ping = netClockDiff(sendTime, gNetClock);
  user.pingInterval = 0.5f;
  user.lastPingReply = gNetClock;
  // After a reply the user is left alone for about three to four minutes, longer in a full room.
  // With 40 users the delay is 180 seconds plus a random share of 70.
  user.nextPing = clockAfter(180.0f + unitRandom() * (60.0f + 0.25f * float(game.chatClientCount)));
}

void resetChatRooms() {
  gChatRoomName[0] = gChatChannel[0] = gChatTopic[0] = gChatKey[0] = gChatPendingTopic[0] = 0;
  gChatJoinState = 0;
  gChatJoinError[0] = 0;
  for (SChatLeaveSlot& slot : gChatLeaveSlots) slot = SChatLeaveSlot();
  gRoomListState = gRoomListTime = gWhoState = gWhoTime = 0;
  gMyChatClient = -1;
  gChatGameHost[0] = 0;
  gLastSentStatus[0] = 0;
  gStatusDirty = 0;
  gLastStatusTime = 0;
}

// ---------------------------------------------------------------- the hooks

void addChatHooks(SNetGameHooks& hooks) {
  hooks.pollIrc = pollIrc;
  hooks.pingChatUsers = pingChatUsers;
  hooks.pingReplied = [](CNetGame& game, const IpAddrPort& from, float ping, int32_t) {
    const int index = findChatClientByAddress(game, from);
    // The hook receives a duration, but recordChatUserPing wants the sending time, so the ping is
    // counted back from now: 0.2 seconds becomes a moment 0.2 seconds ago and comes out as 0.2
    // again.
    if (index >= 0) recordChatUserPing(game, index, netClockAgo(ping));
  };
  hooks.chatStatusChanged = [](CNetGame& game, bool force) { game.broadcastChatStatus(force); };
  hooks.setChatHostNick = [](CNetGame& game, const char* nick, bool knock) {
    // Stored before the broadcast so that the new status already names this host. A null nick
    // clears it, after which updateGameHostField decides by role.
    copyText(gChatGameHost, sizeof gChatGameHost, nick ? nick : "");
    if (knock && nick && nick[0]) sendIrcLine("PRIVMSG %s :^KNOCK", nick);
    game.broadcastChatStatus(false);
  };
  hooks.recordChatLine = recordChatLine;
  hooks.goingOffline = [](CNetGame& game) {
    game.disconnectChat();
    clearChatFloodHistory();
  };
  hooks.chatError = [](CNetGame&, char* message, size_t size) { return getChatError(message, size); };
}
