// Fuzz target for the race messages and the garage messages: the input's
// first byte puts this machine either as the server of a race with one
// client and one computer player, or as a client racing on a server (bit
// 0), in the race or at the garage exchange's meeting point (bit 1); the
// rest is a run of packets, each from one of four senders (the other
// machine, a second known machine, a stranger, this machine's own address),
// handed to the handler as from the wire or not, with a step of the clock
// and now and then a race frame between them. Nothing may stop the program,
// the tables stay within their bounds and every truck's position stays a
// number.
//
// Record: byte sender, byte flags (bit 0 from the wire, bit 1 a race frame
// after it, bits 2-7 tenths of a second to wait), 2 bytes length, then the
// packet's wire bytes (type first).
#include <cmath>

#include "net_fuzz_game.h"
#include "game_net/race_exchange.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

SNetGameHooks raceHooks() {
  SNetGameHooks hooks = netProtocolHooks();
  addRaceExchangeHooks(hooks);
  return hooks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::SNetFuzzGame& f = netfuzz::fuzzGame(raceHooks());
  if (size < 1) return 0;
  gChunkCount = 0;
  if (data[0] & 1)
    f.startClient();
  else
    f.startServer();
  gNetGame.state = (data[0] & 2) ? 4 : 5;
  gNetGame.garageSyncCount = gNetGame.playerCount;
  raceType = 2 + ((data[0] >> 2) & 3);
  checkpointCount = 4;
  racetime = raceStartTime = 0.0f;
  gSituation.vehicleCount = 3;
  for (int i = 0; i < 3; ++i) gSituation.vehicles[i].wPos = CVector(float(i) * 20.0f, 0.0f, 0.0f);
  resetRaceExchange(gNetGame);
  f.playRecords(
      data, size, 1,
      [] {
        char message[256];
        gNetGame.updateRace(message, sizeof message);
      },
      [] {
        for (int i = 0; i < 3; ++i)
          if (!std::isfinite(gSituation.vehicles[i].wPos.x) || !std::isfinite(gSituation.vehicles[i].wPos.y) ||
              !std::isfinite(gSituation.vehicles[i].wPos.z))
            std::abort();
      });
  gSituation.vehicleCount = 0;
  return 0;
}
