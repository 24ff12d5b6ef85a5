// The game's chat between the machines of a game: the outgoing lines, resent
// to each connection until it acknowledges them, and the history of the
// lines already shown, so that a line sent twice is shown once.
#include <cstring>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_protocol.h"
#include "net/net_services.h"

// The first gChatOutCount entries are in use, oldest first; removal shifts the rest down to keep
// that order.
SChatOut gChatOut[kMaxChatOut];
int gChatOutCount = 0;
int32_t gChatLineCounter = 0;

namespace {

// The machines number their lines separately, so an id identifies a line only together with its
// sender.
struct SChatSeen {
  IpAddrPort sender;
  int32_t id = 0;
};
SChatSeen gChatHistory[kChatHistorySize];
int gChatHistoryCount = 0;

constexpr float kChatLineLifetime = 20.0f;  // seconds a line is offered
constexpr float kChatResendPerPing = 4.0f;
constexpr float kChatResendMin = 2.0f;
constexpr float kChatResendMax = 5.0f;

// Four pings, held between 2 and 5 seconds: a ping of 0.2 gives 0.8 and is raised to 2, 1.0 gives
// 4, and 3.0 gives 12 and is cut to 5. A negative ping gives the minimum.
float chatResendInterval(float ping) {
  if (ping < 0.0f) return kChatResendMin;
  const float t = ping * kChatResendPerPing;
  return t < kChatResendMin ? kChatResendMin : t > kChatResendMax ? kChatResendMax : t;
}

}  // namespace

void removeChatOut(int index) {
  if (index < 0 || index >= gChatOutCount) FATAL_ERROR_IN(kNetGameErrorFile, "removeChatOut - invalid index");
  for (int i = index; i < gChatOutCount - 1; ++i) gChatOut[i] = gChatOut[i + 1];
  --gChatOutCount;
  gChatOut[gChatOutCount] = SChatOut();
}

void clearChatOut() {
  for (SChatOut& line : gChatOut) line = SChatOut();
  gChatOutCount = 0;
}

void clearChatHistory() {
  for (SChatSeen& seen : gChatHistory) seen = SChatSeen();
  gChatHistoryCount = 0;
}

// Looks a line up and also records it: the first call for a pair returns false and stores it,
// later calls return true while it is still in the history. When full, the oldest entry makes
// room.
bool checkChatHistory(const IpAddrPort& sender, int32_t id) {
  for (int i = 0; i < gChatHistoryCount; ++i)
    if (gChatHistory[i].sender == sender && gChatHistory[i].id == id) return true;
  if (gChatHistoryCount >= kChatHistorySize) {
    for (int i = 0; i < kChatHistorySize - 1; ++i) gChatHistory[i] = gChatHistory[i + 1];
    --gChatHistoryCount;
  }
  gChatHistory[gChatHistoryCount].sender = sender;
  gChatHistory[gChatHistoryCount].id = id;
  ++gChatHistoryCount;
  return false;
}

void CNetGame::addChatOut(int sender, const char* text, int connection, int messageType) {
  char name[kNetChatTextSize] = "";
  if (sender == -1) {
    if (myConnection >= 0 && myConnection < connectionCount) getConnectionName(myConnection, name, sizeof name);
  } else if (sender >= 0 && sender < playerCount) {
    copyText(name, sizeof name, players[sender].state.name);
  }
  if (gChatOutCount >= kMaxChatOut) removeChatOut(0);
  SChatOut& line = gChatOut[gChatOutCount++];
  line = SChatOut();
  line.queued = gNetClock;
  line.id = ++gChatLineCounter;
  // Each slot starts as delivered and only the addressed connections are cleared. With 3
  // connections, this machine at 0 and connection -1, slots 1 and 2 are cleared.
  std::memset(line.delivered, 1, sizeof line.delivered);
  // Sixty seconds exceeds the longest resend interval, so the next resendChatOut sends the line
  // without delay.
  const int32_t longAgo = netClockAgo(60.0f);
  for (int c = 0; c < connectionCount; ++c) {
    if (c == myConnection || (connection != -1 && c != connection)) continue;
    line.delivered[c] = 0;
    line.lastSent[c] = longAgo;
  }
  copyText(line.text, sizeof line.text, text ? text : "");
  copyText(line.sender, sizeof line.sender, name);
  line.messageType = messageType;
  if (netGameHooks().recordChatLine) netGameHooks().recordChatLine(int(std::strlen(line.text)));
  netServices().postMessage(uint32_t(messageType), line.text, line.sender[0] ? line.sender : nullptr);
}

void CNetGame::resendChatOut() {
  for (int i = 0; i < gChatOutCount;) {
    SChatOut& line = gChatOut[i];
    if (netClockDiff(line.queued, gNetClock) >= kChatLineLifetime) {
      // The next line has moved into slot i, so the index stays where it is.
      removeChatOut(i);
      continue;
    }
    bool everywhere = true;
    for (int c = 0; c < kMaxNetConnections; ++c) {
      if (line.delivered[c]) continue;
      // Slots that need no delivery are settled here; otherwise a connection that has gone would
      // hold the line until its lifetime ran out.
      if (c >= connectionCount || c == myConnection || connections[c].kind == 1) {
        line.delivered[c] = 1;
        continue;
      }
      // Set before the interval test, so a line that is merely waiting for its next resend is
      // kept.
      everywhere = false;
      if (netClockDiff(line.lastSent[c], gNetClock) <= chatResendInterval(connections[c].ping)) continue;
      SNetPacket packet;
      COutStreamMemory stream;
      openStreamPacket(packet, kNetChatStream, stream);
      SNetChatLine chat;
      chat.id = line.id;
      chat.kind = line.messageType;
      copyText(chat.sender, sizeof chat.sender, line.sender);
      copyText(chat.text, sizeof chat.text, line.text);
      writeChatStream(stream, chat);
      finishStreamPacket(packet, stream);
      send(c, packet);
      // Sending records only the time. The line stays undelivered for this connection and goes out
      // again after the interval.
      line.lastSent[c] = gNetClock;
    }
    if (everywhere) {
      removeChatOut(i);
      continue;
    }
    ++i;
  }
}
