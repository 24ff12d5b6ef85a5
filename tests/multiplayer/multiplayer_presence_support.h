// The presence glue of the network game over the scripted presence kit, for
// the multiplayer screens' tests: "localhost" resolves to 127.0.0.1, the
// glue's hooks and the race object's player answers are in place, the
// presence entries of the multiplayer services go to the glue as the
// program wires them, and helpers log in and fill the buddy table.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "net/host_lookup.h"
#include "net/net_game.h"
#include "net/net_master.h"
#include "net/net_presence.h"
#include "net/net_services.h"
#include "platform/platform.h"
#include "race/game_message.h"
#include "race/race.h"
#include "support/scripted_presence_kit.h"

constexpr int32_t kScriptedOwnProfile = 4242;

inline bool scriptedPresenceResolve(const char* name, plat::HostAnswer& out) {
  if (std::strcmp(name, "localhost") != 0) return false;
  out.name = name;
  plat::NetAddress address;
  address.bytes[0] = 127;
  address.bytes[3] = 1;
  out.addresses.push_back(address);
  return true;
}

// Puts the kit and the glue in place (the services keep their chat entries).
inline void installScriptedPresence(ScriptedPresenceKit& kit) {
  SHostResolver resolver;
  resolver.byName = scriptedPresenceResolve;
  setHostResolver(&resolver);
  SNetGameHooks hooks;
  addPresenceHooks(hooks);
  setNetGameHooks(hooks);
  SNetGameServices services;
  services.localPlayerName = [](int) -> const char* { return gRace.currentProfile(0).name; };
  services.localPlayerEmail = [] { return gRace.getMyEmail(0); };
  services.localPlayerPresencePassword = [] { return gRace.getMyGameSpyPassword(0); };
  services.setLocalPlayerName = [](const char* name) { gRace.setMyName(0, name); };
  services.postMessage = [](uint32_t type, const char* text, const char* sender) {
    gGameMessages.addMessage(type, text, sender);
  };
  setNetGameServices(services);
  gPresenceConnectionHost[0] = gPresenceSearchHost[0] = 0;
  plat::setPresenceKit(&kit);
  kit.connectProfile = kScriptedOwnProfile;
  SMultiplayerNetServices s = multiplayerNet();
  addPresenceServices(s);
  setMultiplayerNetServices(s);
}

// Logs off and puts the game's own kit and the empty hooks back.
inline void removeScriptedPresence() {
  gNetGame.gameSpyLogoff();
  plat::setPresenceKit(nullptr);
  plat::unavailablePresenceKit().setServiceHost(plat::kPresenceConnectionManager, "reset.invalid");
  plat::unavailablePresenceKit().setServiceHost(plat::kPresenceConnectionManager, "localhost");
  plat::unavailablePresenceKit().setServiceHost(plat::kPresenceSearchManager, "reset.invalid");
  plat::unavailablePresenceKit().setServiceHost(plat::kPresenceSearchManager, "localhost");
  gPresenceConnectionHost[0] = gPresenceSearchHost[0] = 0;
  setNetGameHooks(SNetGameHooks());
  setNetGameServices(SNetGameServices());
  setHostResolver(nullptr);
}

// Logged in through the glue with the kit's profile.
inline void logInScriptedPresence() {
  char message[256];
  ASSERT_TRUE(gNetGame.startGameSpyLogin(-1, message, sizeof message));
  int r = 0;
  for (int i = 0; i < 3000 && r == 0; ++i) {
    r = gNetGame.updateGameSpyLogin(message, sizeof message);
    plat::sleepMilliseconds(1);
  }
  ASSERT_EQ(r, 1) << message;
}

// Buddies with profiles 1001, 1002, ... named "Buddy1", "Buddy2", ..., each
// with its status code, text and location.
struct SScriptedBuddy {
  int32_t status;
  const char* text;
  const char* location;
};
inline void addScriptedBuddies(ScriptedPresenceKit& kit, const SScriptedBuddy* buddies, int count) {
  const int first = gNetGame.getBuddyCount();
  for (int i = 0; i < count; ++i) {
    const int32_t id = 1001 + first + i;
    char nick[32];
    std::snprintf(nick, sizeof nick, "Buddy%d", first + i + 1);
    kit.profiles[id] = ScriptedPresenceKit::makeProfile(id, nick);
    const SScriptedBuddy b = buddies[i];
    kit.after(1, [&kit, id, b](plat::PresenceConnection c) { kit.fireBuddyStatus(c, id, b.status, b.text); });
  }
  // The statuses, then the profiles they asked for.
  for (int frame = 0; frame < 3; ++frame) gNetGame.pollGameSpy();
  for (int i = 0; i < count; ++i) {
    for (auto& entry : kit.buddies)
      if (entry.first == 1001 + first + i)
        copyText(entry.second.location, sizeof entry.second.location, buddies[i].location);
  }
}
