// The race exchange's fatal reports name the network game's module
// ("File: netgame"), not the C++ file that holds the check.
#include <gtest/gtest.h>

#include "game_net/race_exchange.h"
#include "net/net_game.h"
#include "support/fatal_reports.h"

namespace {

TEST(GameNetFatalReportsDeathTest, EachReportNamesItsModule) {
  expectEachReportNamesItsModule({
      {"netgame", "CNetGame::checkSendVehicle - invalid vehicle pointer!",
       [] { checkSendVehicle(gNetGame, nullptr); }},
      {"netgame", "CNetwork::sendRaceProgressPacket - should only call this when I'm the server",
       [] {
         gNetGame.role = 2;
         sendRaceProgressPacket(gNetGame, 0);
       }},
      {"netgame", "CNetwork::sendCheckpointPacket - should only call this when I'm the client",
       [] {
         gNetGame.role = 1;
         sendCheckpointPacket(gNetGame, 0);
       }},
  });
}

}  // namespace
