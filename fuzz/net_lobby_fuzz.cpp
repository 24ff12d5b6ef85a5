// Fuzz target for the game protocol's handlers in the lobby: the input's
// first byte puts this machine either as the server of a lobby with one
// client and one computer player, or as a client in the lobby of a server;
// the rest is a run of packets, each from one of four senders (the other
// machine, a second known machine, a stranger, this machine's own address),
// handed to the handler as from the wire or not, with a step of the clock
// and now and then a lobby frame between them. Nothing may stop the program
// (every fatal error is a local programming error) and the tables stay
// within their bounds.
//
// Record: byte sender, byte flags (bit 0 from the wire, bit 1 a lobby
// frame after it, bits 2-7 tenths of a second to wait), 2 bytes length,
// then the packet's wire bytes (type first).
#include "net_fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::SNetFuzzGame& f = netfuzz::fuzzGame(netProtocolHooks());
  if (size < 1) return 0;
  gChunkCount = 0;
  if (data[0] & 1)
    f.startClient();
  else
    f.startServer();
  f.playRecords(data, size, 1,
                [] {
                  char message[256];
                  if (gNetGame.role != 0 && gNetGame.state == 3) gNetGame.updateLobby(message, sizeof message);
                  else pollNetwork(gNetGame);
                },
                [] {});
  return 0;
}
