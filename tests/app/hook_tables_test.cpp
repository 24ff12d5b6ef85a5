// Every hook table that a lower library declares and the game's start-up
// fills: after the registration the game runs, no entry may be left as a
// table built with no arguments leaves it (null, or the table's own
// do-nothing default), except those named below with the reason why.
#include "app/game_hooks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "frontend/front_end_loop.h"
#include "game_net/race_exchange.h"
#include "game_sound/race_sounds.h"
#include "gfx2d/cockpit_utils.h"
#include "multiplayer/multiplayer_net.h"
#include "net/net_game.h"
#include "net/net_services.h"
#include "race/career_menus.h"
#include "render/legacy/legacy_renderer.h"
#include "sim/sim_hooks.h"
#include "sound/sound.h"
#include "support/hook_table.h"
#include "ui/ui_services.h"
#include "world/box.h"
#include "world/ground.h"

namespace {

struct DeliberatelyEmpty {
  const char* entry;  // "STable.entry"
  const char* reason;
};

// The entries the game leaves empty on purpose, each with its reason.
const DeliberatelyEmpty kDeliberatelyEmpty[] = {
    {"SNetGameHooks.leftGame",
     "leaving a game resets every idle value in the network game itself (roles, connections, players, "
     "protocol values, race timers, chat status, presence, master download); no module above keeps any"},
};

// The entries of one table that the registration left empty, as "STable.entry".
template <class Table>
void collectEmpty(const char* tableName, const Table& table, std::vector<std::string>& empty) {
  hook_table::forEachEntry(table, [&](const std::string& entry, bool set) {
    if (!set) empty.push_back(std::string(tableName) + "." + entry);
  });
}

std::vector<std::string> emptyEntriesAfterRegistration() {
  registerGameHooks();
  registerFatalCleanup();
  std::vector<std::string> empty;
  collectEmpty("SSettingsHooks", settingsHooks(), empty);
  collectEmpty("SDisplayHooks", displayHooks(), empty);
  collectEmpty("SUiServices", uiServices(), empty);
  collectEmpty("SFrontEndRunner", frontEndRunner(), empty);
  collectEmpty("SCockpitHooks", cockpitHooks(), empty);
  collectEmpty("SLegacyRendererHooks", legacyRendererHooks(), empty);
  collectEmpty("SCareerMenuHooks", careerMenuHooks(), empty);
  collectEmpty("SBoxMotionHooks", currentBoxMotionHooks(), empty);
  collectEmpty("SBoxDrawHooks", currentBoxDrawHooks(), empty);
  collectEmpty("STerrainDrawHooks", terrainDrawHooks(), empty);
  collectEmpty("SSimRaceHooks", simRaceHooks(), empty);
  collectEmpty("SGameSoundHooks", gameSoundHooks(), empty);
  collectEmpty("SRaceSoundHooks", raceSoundHooks(), empty);
  collectEmpty("SNetGameServices", netServices(), empty);
  collectEmpty("SNetGameHooks", netGameHooks(), empty);
  collectEmpty("SNetRaceHooks", netRaceHooks(), empty);
  collectEmpty("SMultiplayerNetServices", multiplayerNet(), empty);
  return empty;
}

TEST(HookTables, TheRegistrationLeavesNoEntryEmptyButThoseNamedWithAReason) {
  std::set<std::string> named;
  for (const DeliberatelyEmpty& d : kDeliberatelyEmpty) {
    EXPECT_TRUE(named.insert(d.entry).second) << d.entry << " is named twice";
    EXPECT_GT(std::string(d.reason).size(), 10u) << d.entry << " needs its reason";
  }
  const std::vector<std::string> empty = emptyEntriesAfterRegistration();
  for (const std::string& entry : empty)
    EXPECT_TRUE(named.count(entry)) << entry << " is left empty by the game's hook registration";
  // A name on the list that the registration does fill no longer belongs there.
  const std::set<std::string> emptySet(empty.begin(), empty.end());
  for (const std::string& entry : named) EXPECT_TRUE(emptySet.count(entry)) << entry << " is set: take it off the list";
}

// The check itself: a table's entries are found by name, and an entry that
// still holds the table's own default counts as empty.
struct SProbeTable {
  int (*first)() = nullptr;
  void (*second)(int value) = [](int) {};
  const char* (*third)() = nullptr;
};

TEST(HookTables, AnEntryLeftAsBuiltCountsAsEmpty) {
  SProbeTable table;
  table.third = [] { return "set"; };
  std::vector<std::string> empty;
  collectEmpty("SProbeTable", table, empty);
  EXPECT_EQ(empty, (std::vector<std::string>{"SProbeTable.first", "SProbeTable.second"}));
  table.second = [](int value) { (void)value; };
  empty.clear();
  collectEmpty("SProbeTable", table, empty);
  EXPECT_EQ(empty, std::vector<std::string>{"SProbeTable.first"});
}

}  // namespace
