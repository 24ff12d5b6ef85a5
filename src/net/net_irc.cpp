// The chat client's connection: registration, the send buffer and its log,
// and the poll that splits, parses and dispatches the server's lines.
#include "net/net_irc.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_chat_rooms.h"
#include "net/net_chat_safety.h"
#include "net/net_game.h"
#include "net/net_master.h"
#include "net/net_messages.h"
#include "net/net_services.h"
#include "platform/platform.h"

// Runs the client side of one chat server connection in the IRC manner: text lines over a
// non-blocking TCP socket. connectChatServer opens the socket and queues USRIP; the 302 reply
// makes handleAddressReply send the three registration lines, and the next numeric below 400
// completes registration. pollIrc is the pump: it cuts received bytes into lines, which
// handleIrcLine parses and passes to handleNumeric or handleNamed, then it flushes queued output
// and checks the timeouts. sendIrcLine only queues; flushIrcSend does the sending. The state lives
// in globals that disconnectChat resets, except gChatErrorText, which keeps the reason until it is
// reported.
Socket gChatSocket;
// Bytes waiting at the front of gIrcSendBuffer; gIrcRecvCount likewise counts the bytes of
// gIrcRecvBuffer that do not yet form a handled line.
int32_t gIrcSendCount = 0;
int32_t gIrcRecvCount = 0;
int32_t gIrcLastSend = 0;
int32_t gIrcLastReceive = 0;
int32_t gChatServerIndex = -1;
// -1 without a connection or after a failed registration, 0 while registering, 1 once registered.
int32_t gIrcRegState = -1;
// The address from the 302 reply; 0 means that the reply has not come yet, which handleNumeric
// relies on to tell the stages of registration apart.
uint32_t gIrcAddress = 0;
uint32_t gIrcChallenge = 0;
char gChatNick[16] = {};
int32_t gIsIrcOperator = 0;
char gChatErrorText[kChatErrorSize] = {};

namespace {

char gIrcRecvBuffer[kIrcRecvSize];
char gIrcSendBuffer[kIrcSendSize];
int32_t gMotdCount = 0;
// These point into gMotdPool, so they hold only until the counters are reset and new lines
// overwrite the pool.
const char* gMotdLines[kMaxMotdLines] = {};
char gMotdPool[kMotdPoolSize];
int32_t gMotdPoolUsed = 0;
bool gMotdPoolFull = false;

// The registration command formats, kept scrambled (scramble_text).
char gRegisterAnswer[] = "\xB3\x47\xE5\xCB\x8F\x99\x91\xFB\x81\xA1\xC8\xF6";
char gRegisterNick[] = "\xC9\x15\x87\x93\x84\xEB\x95\xB3\xE0\xBC";
char gRegisterUser[] = "\x9D\x63\xC8\xFF\x9A\xF4\x91\xD5\xE0\xAA\xA0\x87\xA7\x8B\xEA\x98\x81\xB7\x9E\xBC";

bool ircSame(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// The current room is named by the line's parameter.
bool isThisRoom(const char* name) { return gChatChannel[0] && ircSame(name, gChatChannel); }

// An empty sender is passed on as null, so the receiver sees just one form of "no sender".
void postChat(uint32_t type, const char* text, const char* sender = nullptr) {
  netServices().postMessage(type, text, sender && sender[0] ? sender : nullptr);
}

// An oper line is logged with its password masked.
void writeIrcLog(const char* label, const char* line) {
  if (!enableLog) return;
  FILE* file = plat::openFile("irc.log", "ab");
  if (!file) return;
  std::string text = line;
  if (strncasecmp(line, "oper ", 5) == 0) {
    // Everything after the name is replaced: "oper bob secret\n" has its name at 5 and the gap at
    // 8, and is logged as "oper bob ********\n". Without a gap after the name there is no
    // password, and the line is logged as it is.
    const size_t name = text.find_first_not_of(' ', 5);
    const size_t gap = name == std::string::npos ? std::string::npos : text.find(' ', name);
    if (gap != std::string::npos) {
      const bool feed = !text.empty() && text.back() == '\n';
      text = text.substr(0, gap) + " ********" + (feed ? "\n" : "");
    }
  }
  std::fprintf(file, "%s%s", label, text.c_str());
  std::fclose(file);
}

// disconnectChat leaves gChatErrorText alone, so a specific reason set before this call survives
// and the general text only fills an empty one.
void endChatConnection(CNetGame& game) {
  game.disconnectChat();
  if (!gChatErrorText[0]) copyText(gChatErrorText, sizeof gChatErrorText, translateMessage("Disconnected from chat server"));
}

// ---------------------------------------------------------------- registration

void sendPingTo(CNetGame& game, const IpAddrPort& to) {
  SNetPacket packet;
  buildValuePacket(packet, kNetPingRequest, gNetClock);
  sendNetPacket(game, to, packet);
}

// Takes the raw line because it looks for the '@' itself and parses the address behind it. A
// missing or unusable address ends the registration by setting the state to -1, which
// updateChatConnect reports.
void handleAddressReply(CNetGame& game, const char* line) {
  const char* at = std::strchr(line, '@');
  IpAddr address;
  if (!at || !address.parse(at + 1) || address == gAnyAddr) {
    copyText(gChatErrorText, sizeof gChatErrorText, translateMessage("Chat server sent invalid 302 message (RPL_USRIP)"));
    gIrcRegState = -1;
    return;
  }
  gIrcAddress = address.toNumber();
  // The nick encodes gPublicAddr, taken from the server list, while the challenge answer uses the
  // address the server just reported. The nick must be made first because the answer hashes it. A
  // CHALLENGE line must also have been handled by now for gIrcChallenge to take part.
  encodeAddressNick(gChatNick, gPublicAddr);
  char answer[5];
  chatChallengeAnswer(gIrcAddress, gIrcChallenge, gChatNick, answer);
  char status[kChatStatusSize];
  game.buildStatusString(status, sizeof status);
  char product[128];
  buildClientTag(product, sizeof product);
  char tag[192];
  formatText(tag, sizeof tag, "%08X.%s-%d", uint32_t(getMachineId()), product, int(gVersion));
  char publicText[kIpTextSize];
  gPublicAddr.ip.format(publicText, sizeof publicText);
  char serverText[kIpTextSize] = "0.0.0.0";
  if (gChatServerIndex >= 0 && gChatServerIndex < game.chatServerCount)
    game.chatServers[gChatServerIndex].address.format(serverText, sizeof serverText);
  // Each format has its own arguments: 0 takes the answer, 1 the nick, 2 the tag, both addresses
  // and the status. The format and the arguments must be changed together, since the compiler
  // cannot check them here.
  std::string format = chatRegistrationFormat(0);
  sendIrcLine(format.c_str(), answer);
  format = chatRegistrationFormat(1);
  sendIrcLine(format.c_str(), gChatNick);
  format = chatRegistrationFormat(2);
  sendIrcLine(format.c_str(), tag, publicText, serverText, status);
  // Remembers the status that went out with the registration as the last one sent.
  copyText(gLastSentStatus, sizeof gLastSentStatus, status);
}

// ---------------------------------------------------------------- named commands

struct SSender {
  char nick[16] = {};
  bool validNick = false;
  // Position in game.chatClients, or -1 when the prefix has no valid nick or the nick is not
  // listed.
  int index = -1;
  const char* name = nullptr;  // the display name, null when not in the list
};

// Senders who are not in the client list are dropped at once. A knock is answered before the
// target is looked at, so it needs no room; other text must be addressed to the current room or to
// this client's nick.
void handlePrivmsg(CNetGame& game, const SIrcLine& line, const SSender& from) {
  if (line.paramCount < 1 || from.index < 0) return;
  if (ircSame(line.last(), "^KNOCK")) {
    // The nick itself encodes an address and port, so the ping goes straight to the sender's
    // machine over the game's own network, not through the chat server.
    IpAddrPort to;
    if (decodeAddressNick(from.nick, to)) sendPingTo(game, to);
    return;
  }
  if (line.paramCount < 2) return;
  uint32_t type;
  if (isThisRoom(line.params[0]))
    type = kChatMsgRoom;
  else if (ircSame(line.params[0], gChatNick))
    type = kChatMsgPrivate;
  else
    return;
  const char* text = line.last();
  // A leading '^' marks a command and a doubled one escapes it: "^^hi" is shown as "^hi", while
  // "^hi" is an unknown command and is silently dropped.
  if (text[0] == '^' && text[1] != '^') {
    int used = -1;
    // %n is not counted as a conversion, so a match returns 0 and shows only in `used`. For
    // "^STATUS abc" the scan starts at the 'S', `used` becomes 7 and the status text starts at
    // "abc".
    if (std::sscanf(text + 1, "STATUS %n", &used) == 0 && used > 0) {
      int index = -1;
      game.parseStatusString(line.prefix, text + 1 + used, nullptr, &index, true);
    }
    return;
  }
  // Ignoring affects visible text only; the knocks and status updates of an ignored user have been
  // handled above.
  if (game.isNickIgnored(from.nick)) return;
  postChat(type, text[0] == '^' ? text + 1 : text, from.name);
}

void handleJoin(CNetGame& game, const SIrcLine& line, const SSender& from) {
  if (line.paramCount != 1 || !isThisRoom(line.params[0]) || !from.validNick) return;
  // The server echoes our own join, and that echo is what confirms it: gChatJoinState goes from 0
  // (pending) to 1. Other people enter the list only when their nick starts with '_'.
  if (ircSame(from.nick, gChatNick)) {
    gChatJoinState = 1;
    game.parseStatusString(line.prefix, nullptr, nullptr, nullptr, false);
    // An IRC operator takes operator status in the room too, unless the list entry already has it.
    // Numeric 381 does the same for an operator login made while in a room.
    if (gIsIrcOperator && gMyChatClient >= 0 && !(game.chatClients[gMyChatClient].flags & kChatUserOperator))
      game.setChatOperator(gMyChatClient, true);
  } else if (from.nick[0] == '_') {
    game.parseStatusString(line.prefix, nullptr, nullptr, nullptr, false);
  }
}

void handleKick(CNetGame& game, const SIrcLine& line, const SSender& from) {
  if (line.paramCount < 2 || !isThisRoom(line.params[0])) return;
  char kicked[16];
  if (!extractNick(line.params[1], kicked)) return;
  const char* kicker = from.name ? from.name : "";
  const char* reason = "";
  if (from.validNick) {
    reason = line.paramCount >= 3 ? line.params[2] : "";
    // A reason that only repeats the kicker's nick adds nothing to the message and is left out.
    if (ircSame(reason, from.nick)) reason = "";
  } else {
    kicker = "";
  }
  char text[512] = "";
  if (!ircSame(kicked, gChatNick)) {
    // The text is built before removeChatClient, because the name comes from the entry that is
    // about to go.
    const int index = game.findChatClient(kicked);
    if (index < 0) return;
    if (kicker[0])
      formatText(text, sizeof text, "%s was kicked from '%s' by %s.", game.chatClients[index].name, gChatRoomName, kicker);
    else
      formatText(text, sizeof text, "%s was kicked from '%s'.", game.chatClients[index].name, gChatRoomName);
    removeChatClient(game, index);
  } else {
    if (kicker[0])
      formatText(text, sizeof text, "You were kicked from '%s' by %s.", gChatRoomName, kicker);
    else
      formatText(text, sizeof text, "You were kicked from '%s'.", gChatRoomName);
    // With the channel cleared first, isThisRoom fails from here on and leaveChatRoom starts
    // without a current room. The text is already complete, so it does not depend on what leaving
    // does to gChatRoomName.
    gChatChannel[0] = 0;
    game.leaveChatRoom();
  }
  if (reason[0]) {
    char more[300];
    formatText(more, sizeof more, "  (%s)", reason);
    appendText(text, sizeof text, more);
  }
  postChat(kChatMsgNotice, text);
}

void handleMode(CNetGame& game, const SIrcLine& line, const SSender& from) {
  if (line.paramCount < 1 || !isThisRoom(line.params[0])) return;
  char sign = 0, opChange = 0, keyChange = 0;
  // A sign applies to the letters after it, so "+o-k" gives opChange '+' and keyChange '-'. For a
  // repeated letter the last one counts, and a letter before any sign leaves its change at 0 and
  // is ignored. With no mode parameter the loop sees an empty string, since the parser clears
  // unused fields.
  for (const char* c = line.params[1]; *c; ++c) {
    const char l = char(std::tolower(uint8_t(*c)));
    if (l == '+' || l == '-') sign = l;
    else if (l == 'o') opChange = sign;
    else if (l == 'k') keyChange = sign;
  }
  const bool byMe = from.index >= 0 && from.index == gMyChatClient;
  const char* sender = from.name;
  char text[512] = "";
  if (opChange) {
    char nick[16];
    const int target = extractNick(line.params[2], nick) ? game.findChatClient(nick) : -1;
    if (target >= 0) {
      SNetChatClient& user = game.chatClients[target];
      const bool me = target == gMyChatClient;
      if (opChange == '+') {
        user.flags |= kChatUserOperator;
        // `sender` is null when the change came from the server or from someone not in the list;
        // those cases use the wordings without a name.
        if (me && !sender) copyText(text, sizeof text, translateMessage("You now have operator privileges"));
        else if (me) formatText(text, sizeof text, translateFormat("%s gave you operator privileges"), sender);
        else if (byMe) formatText(text, sizeof text, translateFormat("You gave %s operator privileges"), user.name);
        else if (sender) formatText(text, sizeof text, translateFormat("%s gave %s operator privileges"), sender, user.name);
        else formatText(text, sizeof text, translateFormat("%s now has operator privileges"), user.name);
      } else {
        user.flags &= uint8_t(~kChatUserOperator);
        // Tested first because a resignation also has a sender; the later case would otherwise
        // name the player as the one who revoked their own privileges.
        if (me && byMe) copyText(text, sizeof text, translateMessage("You resigned your operator privileges"));
        else if (me && !sender) copyText(text, sizeof text, translateMessage("Your operator privileges were revoked"));
        else if (me) formatText(text, sizeof text, translateFormat("%s revoked your operator privileges"), sender);
        else if (byMe) formatText(text, sizeof text, translateFormat("You revoked %s's operator priviliges"), user.name);
        else if (sender) formatText(text, sizeof text, translateFormat("%s revoked %s's operator privileges"), sender, user.name);
        else formatText(text, sizeof text, translateFormat("%s's operator privileges were revoked"), user.name);
      }
      postChat(kChatMsgRoom, text);
    }
  }
  if (keyChange) {
    const char* key = line.paramCount >= 3 ? line.params[2] : "";
    // When no key text came along, the next branch reports only that a password was set.
    if (keyChange == '+' && key[0]) {
      if (sender) formatText(text, sizeof text, translateFormat("%s set the password for '%s' to '%s'"), sender, gChatRoomName, key);
      else formatText(text, sizeof text, translateFormat("The password for '%s' is now '%s'"), gChatRoomName, key);
    } else if (keyChange == '+') {
      if (sender) formatText(text, sizeof text, translateFormat("%s set a room password for '%s'"), sender, gChatRoomName);
      else formatText(text, sizeof text, translateFormat("'%s' is now a passworded room"), gChatRoomName);
    } else {
      if (sender) formatText(text, sizeof text, translateFormat("%s removed the password for '%s'"), sender, gChatRoomName);
      else formatText(text, sizeof text, translateFormat("The password for '%s' was removed"), gChatRoomName);
    }
    postChat(kChatMsgRoom, text);
  }
}

void handleTopic(const SIrcLine& line, const SSender& from) {
  if (line.paramCount < 1 || !isThisRoom(line.params[0])) return;
  // Cleared before the copy, so a TOPIC with no text or an empty one counts as removing the
  // description and picks the second set of messages.
  gChatTopic[0] = 0;
  if (line.paramCount >= 2) copyText(gChatTopic, sizeof gChatTopic, line.last());
  const bool byMe = from.index >= 0 && from.index == gMyChatClient;
  char text[512];
  if (gChatTopic[0]) {
    if (byMe) formatText(text, sizeof text, translateFormat("You changed the room description to '%s'"), gChatTopic);
    else if (from.name) formatText(text, sizeof text, translateFormat("%s changed the room description to '%s'"), from.name, gChatTopic);
    else formatText(text, sizeof text, translateFormat("The room description was changed to '%s'"), gChatTopic);
  } else {
    if (byMe) copyText(text, sizeof text, translateMessage("You removed the room description"));
    else if (from.name) formatText(text, sizeof text, translateFormat("%s removed the room description"), from.name);
    else copyText(text, sizeof text, translateMessage("The room description was removed"));
  }
  postChat(kChatMsgRoom, text);
}

// Only announces the ban: neither the client list nor the room state is changed here. The banned
// nick must be in the list, our own included, or nothing is shown.
void handleBan(CNetGame& game, const SIrcLine& line, const SSender& from) {
  if (line.paramCount < 2 || !isThisRoom(line.params[0])) return;
  char nick[16];
  if (!extractNick(line.params[1], nick)) return;
  const int index = game.findChatClient(nick);
  if (index < 0) return;
  const bool byMe = from.index >= 0 && from.index == gMyChatClient;
  char text[512];
  if (ircSame(nick, gChatNick)) {
    if (from.name) formatText(text, sizeof text, translateFormat("%s banned you from '%s'"), from.name, gChatRoomName);
    else formatText(text, sizeof text, translateFormat("You have been banned from '%s'"), gChatRoomName);
  } else {
    const char* user = game.chatClients[index].name;
    if (byMe) formatText(text, sizeof text, translateFormat("You banned %s from '%s'"), user, gChatRoomName);
    else if (from.name) formatText(text, sizeof text, translateFormat("%s banned %s from '%s'"), from.name, user, gChatRoomName);
    else formatText(text, sizeof text, translateFormat("%s is banned from '%s'"), user, gChatRoomName);
  }
  // The third parameter is divided by 60 to give whole minutes: 3600 reads "for 60 minutes", while
  // 59 or a missing value gives 0 and reads "temporarily".
  const int minutes = line.paramCount >= 3 ? std::atoi(line.params[2]) / 60 : 0;
  char duration[128];
  if (minutes < 1) copyText(duration, sizeof duration, translateMessage("temporarily"));
  else formatText(duration, sizeof duration, translateFormat("for %d minutes"), minutes);
  appendText(text, sizeof text, " ");
  appendText(text, sizeof text, duration);
  postChat(kChatMsgNotice, text);
}

// The reason of a QUIT goes into a format: its '%' are doubled.
void appendQuitReason(std::string& format, const char* reason) {
  format += " (";
  // For example "50% off" is appended as " (50%% off)", which prints as typed once the format is
  // expanded.
  for (const char* c = reason; *c; ++c) {
    if (*c == '%') format += '%';
    format += *c;
  }
  format += ')';
}

// Resolves the sender once for the handlers. A prefix without a valid nick leaves `from` at its
// defaults, so handlers must allow for index -1 and a null name. Unknown commands fall through
// without effect.
void handleNamed(CNetGame& game, const SIrcLine& line, const char* rawLine) {
  SSender from;
  from.validNick = extractNick(line.prefix, from.nick) != 0;
  if (from.validNick) {
    from.index = game.findChatClient(from.nick);
    if (from.index >= 0) from.name = game.chatClients[from.index].name;
  }
  const char* c = line.command;
  if (ircSame(c, "PRIVMSG")) {
    handlePrivmsg(game, line, from);
  } else if (ircSame(c, "JOIN")) {
    handleJoin(game, line, from);
  } else if (ircSame(c, "PART")) {
    if (line.paramCount >= 1) userLeft(game, line.prefix, line.params[0], translateFormat("%s left the room"));
  } else if (ircSame(c, "QUIT")) {
    std::string format = translateFormat("%s quit");
    if (line.paramCount >= 1) appendQuitReason(format, line.last());
    // A QUIT names no room, hence the null where PART passes its room.
    userLeft(game, line.prefix, nullptr, format.c_str());
  } else if (ircSame(c, "RCHG")) {
    int index = -1;
    // False while WHO rows are arriving (gWhoState 2), true otherwise.
    game.parseStatusString(line.prefix, line.paramCount >= 1 ? line.params[0] : nullptr, nullptr, &index,
                           gWhoState != 2);
  } else if (ircSame(c, "PING")) {
    if (line.paramCount >= 1) sendIrcLine("PONG :%s", line.params[0]);
  } else if (ircSame(c, "KICK")) {
    handleKick(game, line, from);
  } else if (ircSame(c, "MODE")) {
    handleMode(game, line, from);
  } else if (ircSame(c, "ERROR")) {
    // An ERROR matters only during registration, where it ends the attempt with the server's text
    // as the reason.
    if (gIrcRegState == 0) {
      if (line.paramCount >= 1) copyText(gChatErrorText, sizeof gChatErrorText, line.last());
      gIrcRegState = -1;
    }
  } else if (ircSame(c, "TOPIC")) {
    handleTopic(line, from);
  } else if (ircSame(c, "BROADCAST")) {
    if (line.paramCount == 1) postChat(kChatMsgNotice, line.params[0]);
  } else if (ircSame(c, "NOTICE")) {
    if (line.paramCount >= 1 && gIsIrcOperator) postChat(kChatMsgServer, line.last());
  } else if (ircSame(c, "RAUNCHYNICK")) {
    postChat(kChatMsgNotice, translateMessage("Please change your nickname."));
    game.gameSpyLogoff();
    netServices().resetLocalPlayerName();
  } else if (ircSame(c, "BAN")) {
    handleBan(game, line, from);
  } else if (ircSame(c, "CHALLENGE")) {
    // Read as hexadecimal, so "1F" becomes 31. Text that is not a number also yields 0, so 0
    // serves as the mark of an invalid challenge.
    gIrcChallenge = line.paramCount >= 1 ? uint32_t(std::strtoul(line.params[0], nullptr, 16)) : 0;
    if (gIrcChallenge == 0) debugPrintf("Received invalid CHALLENGE message: '%s'\n", rawLine);
  }
}

// ---------------------------------------------------------------- numeric replies

void handleMotdLine(const SIrcLine& line) {
  // Lines are packed back to back in gMotdPool, each with its terminator. One leading '-' and one
  // blank are removed, so "- Welcome" is stored as "Welcome".
  if (line.paramCount != 2 || gMotdCount >= kMaxMotdLines || gMotdPoolFull) return;
  const char* text = line.params[1];
  if (*text == '-') ++text;
  if (std::isspace(uint8_t(*text))) ++text;
  const int length = int(std::strlen(text)) + 1;
  if (gMotdPoolUsed + length > kMotdPoolSize) {
    // Once a line does not fit, later ones are refused too, even short ones, so the stored text
    // ends early rather than having holes.
    gMotdPoolFull = true;
    return;
  }
  std::memcpy(gMotdPool + gMotdPoolUsed, text, size_t(length));
  gMotdLines[gMotdCount++] = gMotdPool + gMotdPoolUsed;
  gMotdPoolUsed += length;
}

// Applies only while a join is pending (state 0) and only to the current room, so a late refusal
// cannot disturb a room already entered.
void handleJoinRefusal(const SIrcLine& line) {
  if (line.paramCount < 2 || gChatJoinState != 0 || !isThisRoom(line.params[1])) return;
  // State 6 with the server's own words is the general refusal, kept for 403, 405 and 473; the
  // cases below replace both state and text.
  gChatJoinState = 6;
  copyText(gChatJoinError, sizeof gChatJoinError, line.last());
  switch (line.numeric) {
    case 474:
      gChatJoinState = 5;
      formatText(gChatJoinError, sizeof gChatJoinError, translateFormat("You are banned from '%s'"), gChatRoomName);
      break;
    case 475:
      gChatJoinState = 4;
      formatText(gChatJoinError, sizeof gChatJoinError,
                 translateFormat(gChatKey[0] ? "Incorrect password for '%s'" : "You must enter a password to join '%s'"),
                 gChatRoomName);
      break;
    case 471:
      gChatJoinState = 3;
      formatText(gChatJoinError, sizeof gChatJoinError, translateFormat("'%s' is full."), gChatRoomName);
      break;
    default:
      break;
  }
}

// The registration state is advanced before the switch, and that order matters: when 302 arrives
// gIrcAddress is still 0, so 302 itself cannot complete the registration. The first numeric below
// 400 after it does. An error numeric, 400 or above, ends it.
void handleNumeric(CNetGame& game, const SIrcLine& line, const char* rawLine) {
  if (gIrcRegState == 0) {
    if (line.numeric >= 400) {
      if (line.paramCount >= 1) copyText(gChatErrorText, sizeof gChatErrorText, line.last());
      gIrcRegState = -1;
    } else if (gIrcAddress != 0) {
      gIrcRegState = 1;
    }
  }
  switch (line.numeric) {
    case 302:
      if (gIrcRegState == 0 && gChatServerIndex >= 0 && gIrcAddress == 0) handleAddressReply(game, rawLine);
      break;
    case 315:
      // The end of the WHO list. Entries still marked in whoFlags are removed. The loop runs
      // backwards so that a removal cannot make it skip an entry it has not yet visited.
      if (gWhoState == 1 || gWhoState == 2) {
        for (int i = game.chatClientCount - 1; i >= 0; --i)
          if (game.chatClients[i].whoFlags & 1) removeChatClient(game, i);
        resolveChatHostLinks(game);
        gWhoState = 0;
        // A prepared topic is sent only when this client turns out to be alone in the room, which
        // is known only after the list is settled. It is cleared so that it goes out once.
        if (game.chatClientCount == 1 && gMyChatClient == 0 && gChatPendingTopic[0]) {
          sendIrcLine("TOPIC %s :%s", gChatChannel, gChatPendingTopic);
          gChatPendingTopic[0] = 0;
        }
      }
      break;
    case 321:
      // 321 starts a fresh list, 322 adds one room each and 323 ends it; state 2 means rows are
      // arriving, which also keeps the timeout in pollIrc from applying.
      gRoomListState = 2;
      game.chatRoomCount = 0;
      break;
    case 322:
      if (line.paramCount == 4) addChatRoomListEntry(game, line.params[1], line.params[2], line.params[3]);
      break;
    case 323:
      gRoomListState = 0;
      break;
    case 331:
    case 332:
      // The room is the parameter before the last. 331 reports that there is no topic, so its text
      // is not copied and the topic stays empty.
      if (line.paramCount >= 2 && isThisRoom(line.params[line.paramCount - 2])) {
        gChatTopic[0] = 0;
        if (line.numeric == 332) copyText(gChatTopic, sizeof gChatTopic, line.last());
      }
      break;
    case 352:
      if (line.paramCount >= 7 && isThisRoom(line.params[1])) {
        // The first row of a WHO reply marks every known client, and state 2 keeps later rows from
        // marking them again. The sweep at 315 then works on those marks.
        if (gWhoState != 2) {
          for (int i = 0; i < game.chatClientCount; ++i) game.chatClients[i].whoFlags = 1;
          gWhoState = 2;
        }
        const char* real = line.last();
        while (*real && !std::isspace(uint8_t(*real))) ++real;
        // The last parameter holds a hop count and then the real name, which carries the status:
        // "0 abc" leaves `real` at "abc". Without a blank it ends up empty.
        if (*real) ++real;
        game.parseStatusString(line.params[5], real, line.params[6], nullptr, false);
      }
      break;
    case 372:
      handleMotdLine(line);
      break;
    case 381:
      gIsIrcOperator = 1;
      game.parseStatusString(gChatNick, nullptr, nullptr, nullptr, false);
      postChat(kChatMsgServer, line.last());
      if (gMyChatClient >= 0 && !(game.chatClients[gMyChatClient].flags & kChatUserOperator))
        game.setChatOperator(gMyChatClient, true);
      break;
    case 403:
    case 405:
    case 471:
    case 473:
    case 474:
    case 475:
      handleJoinRefusal(line);
      break;
    case 491:
      postChat(kChatMsgNotice, line.last());
      break;
    default:
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------- registration texts

void chatChallengeAnswer(uint32_t address, uint32_t challenge, const char* nick, char out[5]) {
  // Hashes the address, the challenge and the nick's bytes in this fixed order; unsigned
  // arithmetic wraps by definition, and the uint8_t cast keeps the result independent of char's
  // sign. A change of any constant, of the order or of a letter's case gives another answer. A
  // null nick counts as empty.
  uint32_t h = 0x6D2B79F5u ^ address;
  h = (h ^ (challenge * 0x9E3779B1u)) * 0x85EBCA6Bu;
  for (const char* c = nick ? nick : ""; *c; ++c) h = (h ^ uint8_t(*c)) * 0x01000193u;
  h ^= h >> 15;
  h *= 0xC2B2AE35u;
  h ^= h >> 13;
  // The low 16 bits become four letters from 'A' to 'P', lowest four bits first: 0x1F20 gives
  // "ACPB".
  for (int i = 0; i < 4; ++i) out[i] = char('A' + ((h >> (i * 4)) & 15));
  out[4] = 0;
}

// `index` must be 0 to 2, as it also picks the result buffer. Decoding works on a copy, so the
// stored text stays as it is for the next call. The returned pointer stays valid because each
// index has its own static buffer.
const char* chatRegistrationFormat(int index) {
  static char plain[3][64];
  const char* stored = index == 0 ? gRegisterAnswer : index == 1 ? gRegisterNick : gRegisterUser;
  char copy[64];
  copyText(copy, sizeof copy, stored);
  copyText(plain[index], sizeof plain[index], decryptMessage(copy));
  return plain[index];
}

// ---------------------------------------------------------------- the parser

void parseIrcLine(const char* line, SIrcLine& out) {
  // Every field reads as empty until the line fills it.
  out.prefix[0] = out.command[0] = 0;
  out.paramCount = 0;
  // Handlers such as handleMode read params[1] and params[2] without checking the count, and rely
  // on this clearing to find an empty string there.
  for (char* param : out.params) param[0] = 0;
  // For example ":_abc!x PRIVMSG #room :hello there" gives the prefix "_abc!x", the command
  // "PRIVMSG" and two parameters, "#room" and "hello there". A null line parses as an empty one.
  const char* p = line ? line : "";
  auto copyRun = [](const char* from, const char* to, char* field) {
    // Longer runs are cut to fit. The same limit serves prefix, command and parameters, so each of
    // those fields must hold at least kIrcParamSize bytes.
    size_t n = size_t(to - from);
    if (n > kIrcParamSize - 1) n = kIrcParamSize - 1;
    std::memcpy(field, from, n);
    field[n] = 0;
  };
  auto isBlank = [](char c) { return std::isspace(uint8_t(c)) != 0; };
  if (*p == ':') {
    const char* start = ++p;
    while (*p && !isBlank(*p)) ++p;
    copyRun(start, p, out.prefix);
  }
  while (*p && isBlank(*p)) ++p;
  const char* start = p;
  while (*p && !isBlank(*p)) ++p;
  copyRun(start, p, out.command);
  while (out.paramCount < kIrcMaxParams) {
    while (*p && isBlank(*p)) ++p;
    if (!*p) break;
    char* field = out.params[out.paramCount++];
    // A parameter that starts with ':' takes the rest of the line, blanks included, and ends the
    // list. It counts even when nothing follows the colon.
    if (*p == ':') {
      copyRun(p + 1, p + std::strlen(p), field);
      break;
    }
    start = p;
    while (*p && !isBlank(*p)) ++p;
    copyRun(start, p, field);
  }
  int number = -1;
  // Word commands do not scan as a number and give -1, which is how handleIrcLine tells them from
  // numeric replies.
  if (std::sscanf(out.command, "%d", &number) != 1) number = -1;
  out.numeric = number >= 0 ? number : -1;
}

// ---------------------------------------------------------------- output

bool sendIrcLine(const char* format, ...) {
  // True means that the line was queued, not that it was sent.
  if (!gChatSocket.isOpen() || !format) return false;
  va_list args;
  va_start(args, format);
  std::string text = formatStringV(format, args);
  va_end(args);
  std::string clean;
  clean.reserve(text.size() + 1);
  // Line ends inside the arguments are removed, so one call always makes exactly one line for the
  // server, whatever text a caller passes in.
  for (char c : text)
    if (c != '\r' && c != '\n') clean += c;
  // Callers keep their lines short (every typed text is bounded well below
  // this), so a longer one is a fault of the program.
  if (clean.size() >= size_t(kIrcLineSize - 1)) FATAL_ERROR_IN(kChatErrorFile, "IRC Message '%s' is too long!", clean.c_str());
  clean += '\n';
  writeIrcLog("OUT | ", clean.c_str());
  const int length = int(clean.size());
  // The flush may send only part or nothing, so the room is checked again below and the line is
  // dropped if it still does not fit. It has been logged by then in either case.
  if (gIrcSendCount + length >= kIrcSendSize) flushIrcSend();
  if (gIrcSendCount + length > kIrcSendSize) {
    debugPrintf("IRC send buffer full, line dropped: '%s'\n", text.c_str());
    return false;
  }
  std::memcpy(gIrcSendBuffer + gIrcSendCount, clean.data(), size_t(length));
  gIrcSendCount += length;
  return true;
}

// Sends what the socket takes and keeps the rest: with 100 bytes queued and 60 sent, the last 40
// move to the front, by memmove because the ranges can overlap. A failed send keeps everything for
// the next attempt, though gIrcLastSend still advances.
void flushIrcSend() {
  updateNetClock();
  if (!gChatSocket.isOpen() || gIrcSendCount <= 0) return;
  const int sent = gChatSocket.send(gIrcSendBuffer, gIrcSendCount);
  gIrcLastSend = gNetClock;
  if (sent <= 0) return;
  const int left = gIrcSendCount - (sent > gIrcSendCount ? gIrcSendCount : sent);
  std::memmove(gIrcSendBuffer, gIrcSendBuffer + (gIrcSendCount - left), size_t(left));
  gIrcSendCount = left;
}

// ---------------------------------------------------------------- input

void handleIrcLine(CNetGame& game, char* line) {
  if (enableLog) {
    std::string logged = line;
    logged += '\n';
    writeIrcLog("IN  | ", logged.c_str());
  }
  updateNetClock();
  // Any line from the server restarts the silence count that pollIrc checks, whatever the line
  // says.
  gIrcLastReceive = gNetClock;
  SIrcLine parsed;
  parseIrcLine(line, parsed);
  if (parsed.numeric >= 0)
    handleNumeric(game, parsed, line);
  else
    handleNamed(game, parsed, line);
}

// Called repeatedly and meant not to wait. Any handler may end the connection, so the socket is
// checked again after each line before the shared buffers are touched.
void pollIrc(CNetGame& game) {
  if (!gChatSocket.isOpen()) return;
  int ready = gChatSocket.isReadable();
  if (ready & kSocketError) {
    endChatConnection(game);
    return;
  }
  serveChatLeaveSlots(gFrameTime);
  while (ready & kSocketReadable) {
    const int received = gChatSocket.receive(gIrcRecvBuffer + gIrcRecvCount, kIrcRecvSize - gIrcRecvCount);
    if (received < 0) {
      endChatConnection(game);
      return;
    }
    if (received == 0) break;
    // Starts at the new bytes; those before them were searched last time and hold no line end.
    int i = gIrcRecvCount;
    gIrcRecvCount += received;
    while (i < gIrcRecvCount) {
      const char c = gIrcRecvBuffer[i];
      if (c != '\r' && c != '\n') {
        ++i;
        continue;
      }
      int used = i + 1;
      // "\r\n" counts as one line end. If the '\n' arrives only with the next read, it makes an
      // empty line, which is skipped below.
      if (used < gIrcRecvCount && gIrcRecvBuffer[used] == '\n') ++used;
      char line[kIrcRecvSize];
      const int length = i;
      // The line is copied out and the buffer closed up before the handler runs, because a handler
      // that disconnects sets gIrcRecvCount to 0. `length` is at most kIrcRecvSize - 1, since the
      // line end took a byte, so the terminator fits.
      std::memcpy(line, gIrcRecvBuffer, size_t(length));
      line[length] = 0;
      std::memmove(gIrcRecvBuffer, gIrcRecvBuffer + used, size_t(gIrcRecvCount - used));
      gIrcRecvCount -= used;
      i = 0;
      if (length > 0) {
        handleIrcLine(game, line);
        if (!gChatSocket.isOpen()) return;
      }
    }
    // A full buffer with no line end could never take more input, so it is treated as a broken
    // connection.
    if (gIrcRecvCount >= kIrcRecvSize) {
      copyText(gChatErrorText, sizeof gChatErrorText, translateMessage("Chat server sent message with invalid length"));
      endChatConnection(game);
      return;
    }
    ready = gChatSocket.isReadable();
  }
  // Before the flush, so that a status queued here can go out in the same pass.
  if (gStatusDirty) game.broadcastChatStatus(false);
  if (gIrcSendCount > 0 && (ready & kSocketWritable) && !(ready & kSocketError)) {
    flushIrcSend();
    ready = gChatSocket.isReadable();
  }
  // The readiness as last read, after a flush or after the receive loop.
  if (ready & kSocketError) {
    endChatConnection(game);
    return;
  }
  // Gives up only on requests with no answer yet (state 1), so that a new one can be made.
  if (gRoomListState == 1 && netClockDiff(gRoomListTime, gNetClock) > kIrcRequestTimeout) gRoomListState = 0;
  if (gWhoState == 1 && netClockDiff(gWhoTime, gNetClock) > kIrcRequestTimeout) gWhoState = 0;
  const float silence = netClockDiff(gIrcLastReceive, gNetClock);
  if (silence > kIrcSilenceLimit) {
    // Closed first, so that disconnectChat finds no open socket and does not try to send a QUIT
    // over a dead connection.
    gChatSocket.close();
    copyText(gChatErrorText, sizeof gChatErrorText, translateMessage("Lost connection with chat server"));
    endChatConnection(game);
    return;
  }
  if (silence > kIrcSilencePing && netClockDiff(gIrcLastSend, gNetClock) > kIrcQuietSend) {
    // Queued only: the quiet time counts from when a flush sends it.
    sendIrcLine("PING %d", int(gNetClock));
  }
  sortChatClients(game);
}

// Hands out the reason once the connection is gone and clears it, so each reason is reported a
// single time.
bool getChatError(char* message, size_t size) {
  if (gNetGame.isChatConnected() || !gChatErrorText[0]) return false;
  copyText(message, size, gChatErrorText);
  gChatErrorText[0] = 0;
  return true;
}

// Polls first and judges afterwards, so a loss noticed in this very call is reported by it. False
// comes with the reason in `message`; a chat that is not connected but has no stored reason still
// returns true.
bool pollChat(CNetGame& game, char* message, size_t size) {
  if (message && size) message[0] = 0;
  pollNetwork(game);
  if (!checkInternetConnection(game, message, size)) return false;
  if (!game.isChatConnected() && getChatError(message, size)) return false;
  return true;
}

// Closes the socket without a QUIT, unlike disconnectChat, and also drops the stored error and the
// challenge.
void resetChatModule() {
  gChatSocket.close();
  gIrcSendCount = gIrcRecvCount = 0;
  gIrcLastSend = gIrcLastReceive = 0;
  gChatServerIndex = -1;
  gIrcRegState = -1;
  gIrcAddress = gIrcChallenge = 0;
  gChatNick[0] = 0;
  gIsIrcOperator = 0;
  gChatErrorText[0] = 0;
  gMotdCount = gMotdPoolUsed = 0;
  gMotdPoolFull = false;
  resetChatRooms();
}

// ---------------------------------------------------------------- CNetGame's chat connection

void CNetGame::connectChatServer(int server) {
  for (SChatLeaveSlot& slot : gChatLeaveSlots) {
    slot.active = 0;
    slot.delay = 0;
    slot.text[0] = 0;
  }
  setPlayerReady(0, false);
  // Must come before the assignments below, because it sets the server index, chatState and
  // gIrcRegState back to their unconnected values.
  disconnectChat();
  gChatServerIndex = server;
  gChatJoinState = 0;
  if (server >= 0 && server < chatServerCount) gPublicAddr = chatServers[server].publicAddress;
  gMyChatClient = -1;
  chatState = 1;
  gIrcRegState = 0;
  chatClientCount = 0;
  gMotdCount = 0;
  gMotdPoolUsed = 0;
  gMotdPoolFull = false;
  chatRoomCount = 0;
  gChatErrorText[0] = 0;
  gIrcRecvCount = 0;
  gIrcSendCount = 0;
  updateNetClock();
  gIrcLastSend = gIrcLastReceive = gNetClock;
  // The log thus covers the latest connection only.
  deleteFile("irc.log");
  IpAddrPort to;
  bool started = server >= 0 && server < chatServerCount;
  if (started) {
    to.set(chatServers[server].address, chatServers[server].ircPort);
    // The steps stop at the first failure. USRIP is then only queued and leaves when pollIrc finds
    // the socket writable. A failure is not returned but shows in gIrcRegState and the error text
    // at the next updateChatConnect.
    started = gChatSocket.createTcp() && gChatSocket.setNonBlocking(0) && gChatSocket.bind(0) && gChatSocket.connect(to);
  }
  if (started) {
    sendIrcLine("USRIP");
  } else {
    gChatSocket.close();
    gIrcRegState = -1;
    copyText(gChatErrorText, sizeof gChatErrorText, translateMessage("Unable to connect to IRC server"));
  }
}

// To be called until the result is not 0: 0 means still registering, 1 registered, -1 failed with
// the reason in `message`. The reason is copied out before disconnectChat runs, which itself sets
// the state to the -1 returned.
int CNetGame::updateChatConnect(char* message, size_t size) {
  if (!pollChat(*this, message, size)) {
    disconnectChat();
    return -1;
  }
  if (gIrcRegState < 0) {
    copyText(message, size, gChatErrorText[0] ? gChatErrorText : translateMessage("Unable to connect to chat server"));
    gChatErrorText[0] = 0;
    disconnectChat();
  } else if (gIrcRegState > 0) {
    chatState = 2;
    updatePresence();
  }
  return gIrcRegState;
}

// The room is left while the socket is still open, and the QUIT is flushed at once because no
// later poll would send it. gChatErrorText is not touched, so callers can still report why the
// connection ended.
void CNetGame::disconnectChat() {
  leaveChatRoom();
  if (gChatSocket.isOpen()) {
    sendIrcLine("QUIT");
    flushIrcSend();
    // Unread input would make the close a reset, and the server could lose
    // the QUIT with it: what waits is read first.
    char scratch[kIrcRecvSize];
    // Bounded to 64 reads, so a server that keeps sending cannot hold the program here.
    for (int i = 0; i < 64 && gChatSocket.receive(scratch, sizeof scratch) > 0; ++i) {
    }
    gChatSocket.close();
  }
  gIrcSendCount = 0;
  gIrcRecvCount = 0;
  chatRoomCount = 0;
  chatClientCount = 0;
  gIrcRegState = -1;
  gChatJoinState = 0;
  gChatNick[0] = 0;
  gMotdCount = 0;
  gMotdPoolUsed = 0;
  gMotdPoolFull = false;
  gRoomListState = 0;
  gChatServerIndex = -1;
  gIrcAddress = 0;
  gIsIrcOperator = 0;
  chatState = 0;
}

// Also true while registration is still under way (state 0), not just after it.
bool CNetGame::isChatConnected() const { return gChatSocket.isOpen() && gChatServerIndex >= 0 && gIrcRegState >= 0; }
int CNetGame::isIrcOperator() const { return gIsIrcOperator; }
int CNetGame::getMotdLineCount() const { return gMotdCount; }
const char* CNetGame::getMotdLine(int index) const {
  return index >= 0 && index < gMotdCount ? gMotdLines[index] : nullptr;
}
void CNetGame::ircOperLogin(const char* name, const char* password) {
  // The command starts with "oper ", which is what writeIrcLog looks for when it masks the
  // password.
  sendIrcLine("oper %s %s", name ? name : "", password ? password : "");
}
// Passed through "%s" so that a '%' in the text is sent as it stands and not read as a format.
void CNetGame::sendRawIrc(const char* line) { sendIrcLine("%s", line ? line : ""); }
