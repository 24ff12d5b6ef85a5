/*
 * Takes the game online in polled steps: open the game socket, then download a text list and read
 * its lines into the chat-server table and three global address buffers. startConnect goes back to
 * the first step; updateConnect answers 0 while working, 5 once the link is up and 1 when offline.
 * The download, its buffer, the mirror table and the silence watch are shared by the whole file,
 * so one fetch runs at a time. fetchMasterBackend must fill the mirror table before
 * pickMasterMirror draws from it, and parseMasterBackend draws again when a mirror fails.
 */
#include "net/net_master.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "net/net_services.h"
#include "net/web_download.h"
#include "platform/platform.h"

char gTrackQueryUrl[kTrackQueryUrlSize] = "";
char gPresenceConnectionHost[kPresenceHostSize] = "";
char gPresenceSearchHost[kPresenceHostSize] = "";

namespace {

// No master server exists for this game: the built-in mirrors are names
// that never resolve, and DUNECREST_MASTER_URL names a list to use instead.
const char* const kMasterFileName = "dunecrest2-backend.txt";
const char* const kMasterMirrorFormat = "http://master%d.dunecrest2.invalid/%s";
// A draw that lands on an empty or already tried entry is spent. With one of five mirrors left and
// even odds, all 50 draws miss it about once in 70,000 times (0.8 to the 50th).
constexpr int kMirrorDraws = 50;

char gMirrorUrls[kMasterMirrorCount][kMasterUrlSize];
bool gMirrorTried[kMasterMirrorCount];
char gMirrorOverride[kMasterMirrorCount][kMasterUrlSize];
bool gMirrorOverridden = false;
char gMasterStatus[kMasterStatusSize];
CWebDownload gMasterDownload;
// The list is read into a fixed buffer: more than it holds fails the mirror.
uint8_t gMasterBody[kMasterListLimit];
COutStreamMemory gMasterOut;
// The watch for a silent mirror: the download's state and socket bytes as
// last seen, and the clock when they last moved.
int32_t gWatchState = 0;
int32_t gWatchBytes = 0;
uint32_t gWatchTicks = 0;

// The two scrambled values of the client tag (tools/scramble_text).
char gTagProduct[] = "\xA7\x3B\xC3\xD3\xE7\xA5\x98\xD8\x98\x97\xFB\xDC\xB1";
char gTagSystem[] = "\xC5\x1D\xA9\x87\xFD\xB1\xA9\xCA";

void postMasterNotice(uint32_t type, const char* text) { netServices().postMessage(type, text, nullptr); }

// Has to follow each new get, or the new mirror would be timed from the previous one's last
// movement.
void resetWatch() {
  gWatchState = gMasterDownload.state;
  gWatchBytes = gMasterDownload.bytesIn;
  gWatchTicks = uint32_t(getTicks());
}

// True when the mirror has neither moved on nor sent a byte for 15 s.
bool mirrorIsSilent() {
  const uint32_t now = uint32_t(getTicks());
  if (gMasterDownload.state != gWatchState || gMasterDownload.bytesIn != gWatchBytes) {
    gWatchState = gMasterDownload.state;
    gWatchBytes = gMasterDownload.bytesIn;
    gWatchTicks = now;
    return false;
  }
  // The unsigned difference stays right when the 32-bit tick count wraps: from 0xFFFFFFF0 to 0x10
  // it gives 32.
  return float(now - gWatchTicks) >= kMasterSilenceSeconds * float(kTicksPerSecond);
}

// The environment's list address; a bare server address gets the file name.
void environmentMirror(char* url, size_t size) {
  url[0] = 0;
  const char* given = plat::environment("DUNECREST_MASTER_URL");
  if (!given || !*given) return;
  char host[kWebSplitHostSize];
  char path[kWebPathSize];
  int port = 0;
  copyText(url, size, given);
  // Only an address whose path is just "/" gets the file name; one that names a path is used as
  // given. The slash is added only when the text doesn't already end in one, so the two never
  // double up.
  if (splitUrl(given, host, &port, path, sizeof path) && std::strcmp(path, "/") == 0) {
    const size_t length = std::strlen(url);
    if (length == 0 || url[length - 1] != '/') appendText(url, size, "/");
    appendText(url, size, kMasterFileName);
  }
}

// The line feed is left out on purpose: readKeyValueLine must see it as the end of a line, so an
// empty value can't run on into the next line.
bool isBlankChar(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

void trimEnd(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (isBlankChar(static_cast<unsigned char>(text[n - 1])) || text[n - 1] == '\n')) text[--n] = 0;
}

// A chat-server value: "host:port udpPort "name"". False when fewer than the
// host and both ports are there, or a port lies outside 1..65535.
bool parseChatServer(const char* value, SNetChatServer& server) {
  // The first colon ends the host, and one at the very start means there is no host.
  const char* colon = std::strchr(value, ':');
  if (!colon || colon == value) return false;
  int ircPort = 0;
  int udpPort = 0;
  int used = 0;
  // %n stores how many characters were read, counted from the colon. For ":6667 6668 "Main"" that
  // is 10, so the search for the name goes on right after the second port.
  if (std::sscanf(colon, ":%d %d%n", &ircPort, &udpPort, &used) < 2) return false;
  if (ircPort < 1 || ircPort > 65535 || udpPort < 1 || udpPort > 65535) return false;
  server = SNetChatServer();
  const size_t hostLength = size_t(colon - value);
  // An overlong host is cut to fit with its ending zero rather than refused.
  const size_t keep = hostLength < size_t(kChatServerTextSize - 1) ? hostLength : size_t(kChatServerTextSize - 1);
  std::memcpy(server.hostName, value, keep);
  server.hostName[keep] = 0;
  const char* rest = colon + used;
  while (*rest == ' ' || *rest == '\t') ++rest;
  if (*rest == '"') {
    ++rest;
    size_t n = 0;
    // n keeps counting past the field's size while the copy stops, so the ending zero below goes
    // to the smaller of n and the last index.
    for (; rest[n] && rest[n] != '"'; ++n)
      if (n < size_t(kChatServerTextSize - 1)) server.displayName[n] = rest[n];
    server.displayName[n < size_t(kChatServerTextSize - 1) ? n : size_t(kChatServerTextSize - 1)] = 0;
  }
  server.ircPort = uint16_t(ircPort);
  server.pingPort = udpPort;
  server.address = gAnyAddr;
  server.reportedValue = 0;
  return true;
}

// Keys match without regard to case and unknown ones are ignored. For the three addresses a later
// line replaces an earlier one, while each valid chat-server line adds an entry until the table is
// full.
void applyMasterLine(CNetGame& game, const char* key, const char* value) {
  const bool irc = strcasecmp(key, "irc") == 0;
  const bool testIrc = strcasecmp(key, "testIrc") == 0;
  if (irc || (testIrc && showTestServers)) {
    SNetChatServer server;
    if (game.chatServerCount < kMaxChatServers && parseChatServer(value, server))
      game.chatServers[game.chatServerCount++] = server;
  } else if (strcasecmp(key, "trackQueryUrl") == 0) {
    copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, value);
  } else if (strcasecmp(key, "gameSpyConnectionManager") == 0) {
    copyText(gPresenceConnectionHost, sizeof gPresenceConnectionHost, value);
  } else if (strcasecmp(key, "gameSpySearchManager") == 0) {
    copyText(gPresenceSearchHost, sizeof gPresenceSearchHost, value);
  }
}

// Despite the name, this opens the stream on gMasterBody again, ready for the next mirror's text.
void releaseMasterBuffer() { gMasterOut.open(gMasterBody, kMasterListLimit); }

}  // namespace

// ---------------------------------------------------------------- the connection steps

void CNetGame::startConnect(char* message, size_t size) {
  netServices().clearMessages();
  if (message && size) message[0] = 0;
  leaveGame(false);
  // Set after leaveGame, so the connection starts from these values whatever that call did to
  // them.
  linkState = 1;
  connectStep = 0;
  gDisconnectText[0] = 0;
}

int CNetGame::updateConnect(char* message, size_t size) {
  if (message && size) message[0] = 0;
  if (linkState <= 0) {
    copyText(message, size, translateMessage("Disconnected"));
    return 1;
  }
  // linkState 1 means still connecting; anything above it is online, and the steps below no longer
  // run.
  if (linkState > 1) return 5;
  if (connectStep == 5) {
    char reason[kNetTextSize] = "";
    const int result = parseMasterBackend(*this, reason, sizeof reason);
    if (result < 0) {
      postMasterNotice(2, reason);
      postMasterNotice(2, translateMessage("Unable to contact master server"));
      // A failed list doesn't stop the player from going online: the link counts as up, only with
      // no chat servers.
      linkState = 2;
      chatServerCount = 0;
      return 5;
    }
    if (result > 0) {
      linkState = 2;
      return 5;
    }
    return 0;
  }
  if (connectStep >= 0 && connectStep <= 4) {
    // Steps 0 to 4 are treated alike: each goes straight to opening the socket. fetchMasterBackend
    // then sets step 5, which sends the next call to parseMasterBackend.
    connectStep = 4;
    if (!createUdp(message, size)) {
      // The socket's error text is set aside and put back after goOffline, so the caller gets it
      // even if that call changes the message buffer.
      char reason[kNetTextSize];
      copyText(reason, sizeof reason, message ? message : "");
      goOffline();
      copyText(message, size, reason);
      return 1;
    }
    // Servers that are already known make another download needless.
    if (chatServerCount > 0) {
      linkState = 2;
      return 5;
    }
    fetchMasterBackend(*this, message, size);
    return 0;
  }
  goOffline();
  copyText(message, size, translateMessage("Disconnected"));
  return 1;
}

// ---------------------------------------------------------------- the master-server list

void setMasterMirrorUrls(const char* const* urls) {
  gMirrorOverridden = urls != nullptr;
  for (int i = 0; i < kMasterMirrorCount; ++i)
    copyText(gMirrorOverride[i], kMasterUrlSize, urls && urls[i] ? urls[i] : "");
}

void fetchMasterBackend(CNetGame& game, char* message, size_t size) {
  if (message && size) message[0] = 0;
  game.chatServerCount = 0;
  game.connectStep = 5;
  char fromEnvironment[kMasterUrlSize];
  environmentMirror(fromEnvironment, sizeof fromEnvironment);
  for (int i = 0; i < kMasterMirrorCount; ++i) {
    // A test's table wins over the environment, and the environment over the built-in names. The
    // environment's address fills all five entries, so it can be tried five times; the built-in
    // names are numbered from 1, so i = 0 gives master1.
    if (gMirrorOverridden)
      copyText(gMirrorUrls[i], kMasterUrlSize, gMirrorOverride[i]);
    else if (fromEnvironment[0])
      copyText(gMirrorUrls[i], kMasterUrlSize, fromEnvironment);
    else
      formatText(gMirrorUrls[i], kMasterUrlSize, kMasterMirrorFormat, i + 1, kMasterFileName);
    gMirrorTried[i] = false;
  }
  pickMasterMirror();
  postMasterNotice(1, translateMessage("Contacting master server..."));
}

bool pickMasterMirror() {
  gMasterStatus[0] = 0;
  // The old download is closed before its output stream is opened again, so text from two mirrors
  // can't mix in the buffer.
  gMasterDownload.close();
  releaseMasterBuffer();
  for (int draw = 0; draw < kMirrorDraws; ++draw) {
    const int mirror = randomNumber() % kMasterMirrorCount;
    if (!gMirrorUrls[mirror][0] || gMirrorTried[mirror]) continue;
    gMasterDownload.get(gMirrorUrls[mirror], &gMasterOut);
    resetWatch();
    char text[kMasterStatusSize];
    formatText(text, sizeof text, translateFormat("Contacting %s..."), gMasterDownload.host);
    postMasterNotice(1, text);
    // Marked when contacted, not when it fails, so no entry is used twice within one fetch.
    gMirrorTried[mirror] = true;
    return true;
  }
  return false;
}

// Polls the current mirror once, then does one of three things: moves to another mirror on
// failure, returns 0 to wait, or reads the finished list into the game.
int parseMasterBackend(CNetGame& game, char* message, size_t size) {
  if (message && size) message[0] = 0;
  int32_t state = gMasterDownload.poll(gMasterStatus, sizeof gMasterStatus);
  if (state == CWebDownload::kOutputError) {
    formatText(gMasterStatus, sizeof gMasterStatus, translateFormat("The master server list from %s is too long"),
               gMasterDownload.host);
  } else if (state != CWebDownload::kDone && state >= CWebDownload::kIdle && mirrorIsSilent()) {
    // A silent mirror is turned into a failed one: the download is closed and the state set to
    // idle, which the next test takes as failure.
    formatText(gMasterStatus, sizeof gMasterStatus, translateFormat("No answer from %s"), gMasterDownload.host);
    gMasterDownload.close();
    state = CWebDownload::kIdle;
  }
  if (state < 0 || state == CWebDownload::kIdle) {
    if (gMasterStatus[0]) postMasterNotice(2, gMasterStatus);
    if (pickMasterMirror()) return 0;
    copyText(message, size, gMasterStatus);
    return -1;
  }
  if (state != CWebDownload::kDone) return 0;

  CInStreamMemory in;
  // The reader works on the downloaded bytes, so the output stream is opened again only after the
  // last line has been read.
  in.open(gMasterOut.data(), gMasterOut.size());
  char key[kMasterKeySize];
  char value[kMasterValueSize];
  while (readKeyValueLine(&in, key, sizeof key, value, sizeof value) == 0) applyMasterLine(game, key, value);
  in.close();
  game.resetChatServerPings();
  // The loop above ends at the first nonzero answer, so a line without a colon ends the list just
  // as the stream's end does.
  postMasterNotice(1, translateMessage("Contacted master server OK."));
  gMasterDownload.close();
  releaseMasterBuffer();
  return 1;
}

// Only the first colon splits the line, so "irc: host:6667 6668" gives the key "irc" and the value
// "host:6667 6668". A last line with no line feed still counts, and a line that starts with a
// colon gives an empty key.
int readKeyValueLine(CInStream* stream, char* key, int keySize, char* value, int valueSize) {
  if (key && keySize > 0) key[0] = 0;
  if (value && valueSize > 0) value[0] = 0;
  if (!stream || !key || !value || keySize < 1 || valueSize < 1) return kKeyValueError;
  int c;
  do {
    c = stream->getChar();
  } while (c >= 0 && (isBlankChar(c) || c == '\n'));
  if (c < 0) return c == kStreamEnd ? kKeyValueEnd : kKeyValueError;

  int n = 0;
  for (; c != ':'; c = stream->getChar()) {
    // The line feed has been consumed here, so another call would start on the following line.
    if (c < 0 || c == '\n') {
      key[0] = 0;
      return kKeyValueNoColon;
    }
    // Characters past the limit are read and dropped, which keeps the stream in step with the
    // lines.
    if (c != '\r' && n < keySize - 1) key[n++] = char(c);
  }
  key[n] = 0;

  do {
    c = stream->getChar();
  } while (c >= 0 && isBlankChar(c));
  n = 0;
  for (; c >= 0 && c != '\n'; c = stream->getChar())
    if (c != '\r' && n < valueSize - 1) value[n++] = char(c);
  value[n] = 0;
  trimEnd(key);
  trimEnd(value);
  return 0;
}

// Unknown codes share one static buffer, so that text holds only until the next unknown code: 678
// gives the dial message, 700 the text with its number.
const char* rasErrorText(int code) {
  static char text[kNetTextSize];
  switch (code) {
    case 602:
      return translateMessage("The modem is already dialed.");
    case 619:
    case 628:
      return translateMessage("Lost modem connection with ISP.");
    default:
      if (code >= 676 && code <= 680) return translateMessage("Unable to dial modem");
      formatText(text, sizeof text, translateFormat("Unknown error (RAS code %d)"), code);
      return text;
  }
}

void buildClientTag(char* text, size_t size) {
  formatText(text, size, "%s-%s-%s", decryptMessage(gTagProduct), decryptMessage(gTagSystem),
             translateMessage("english"));
}

// The download stops before the stream it writes to is closed. pickMasterMirror opens that stream
// again for a later fetch.
void stopMasterDownload() {
  gMasterDownload.close();
  gMasterOut.close();
  gMasterStatus[0] = 0;
}

void masterStatusText(char* text, size_t size) { copyText(text, size, gMasterStatus); }
