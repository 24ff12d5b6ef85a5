/*
 * Keeps one service table by value; setting it replaces every entry at once.
 */
#include "multiplayer/multiplayer_net.h"

namespace {
SMultiplayerNetServices gServices;
}

void setMultiplayerNetServices(const SMultiplayerNetServices& services) { gServices = services; }
const SMultiplayerNetServices& multiplayerNet() { return gServices; }
