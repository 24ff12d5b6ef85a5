// What the race's in-game menus ask of the network game: a chat line for
// the other players, dropping a player's connection and the connections
// that can be dropped.
#include "foundation/system/text_format.h"
#include "net/net_game.h"

void CNetGame::addChatOut(int, const char* text, int, int size) {
  if (!text) return;
  int limit = size > 0 ? size : 1;
  if (limit > int(sizeof lastChatOut)) limit = int(sizeof lastChatOut);
  copyText(lastChatOut, size_t(limit), text);
  ++chatOutCount;
}

void CNetGame::kickPlayer(int connection) {
  if (connection < 0 || connection >= connectionCount || connection >= kMaxNetConnections) return;
  if (connection == myConnection) return;
  connections[connection].kind = 1;
}

int CNetGame::kickableConnections(int* out, int max) const {
  int n = 0;
  for (int i = 0; i < connectionCount && i < kMaxNetConnections && n < max; ++i)
    if (i != myConnection && connections[i].kind != 1) out[n++] = i;
  return n;
}
