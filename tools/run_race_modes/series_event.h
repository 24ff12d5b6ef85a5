// The career series mode of the headless race command.
#pragma once

#include <cstdint>

// Runs event `event` of career series `series` of the install as the
// single-player front end does (the race object's series-event runner, with
// `opponents` computer drivers and the frames clocked by `ticks`), then
// prints each driver's place, name, points and money and the player's money
// before and after, and writes the player's profile back to the settings
// file. 0, or 1 with the reason on standard error.
int runSeriesEventCommand(int series, int event, int opponents, int32_t (*ticks)());
