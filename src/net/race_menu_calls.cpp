// What the race's in-game kick menu asks of the network game: the
// connections that can be dropped.
#include "net/net_game.h"

int CNetGame::kickableConnections(int* out, int max) const {
  int n = 0;
  for (int i = 0; i < connectionCount && i < kMaxNetConnections && n < max; ++i)
    if (i != myConnection && connections[i].kind != 1) out[n++] = i;
  return n;
}
