// What the tests that run two installs side by side share: a free UDP port
// and a copy of an install folder under a player name of its own.
#pragma once

#include <cstdint>
#include <string>

#include "support/temp_dir.h"

// A UDP port that was free a moment ago, on loopback (or on every address
// with `anyAddress`); 0 when none could be had.
uint16_t freeUdpPort(bool anyAddress = false);

// Copies the install folder `from` to `name` below dir, names its first
// profile's player `player` and appends `extra` to its settings file; the
// copy's path.
std::string namedInstallCopy(const TempDir& dir, const std::string& from, const std::string& name,
                             const std::string& player, const std::string& extra);
