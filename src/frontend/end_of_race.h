// The end of a race as the menus see it: whether the run left a new hot lap,
// the colour of a colour-swatch row, and the saving of the last replay or
// hot lap under a typed name.
#pragma once

#include <cstdint>

class CSinglePlayerUI;

// Whether the run gave a new hot lap: the hot-lap recorder's flag, set when a
// completed lap beat the ghost's best time.
bool raceRecordedNewHotLap(const CSinglePlayerUI& ui);
// Whether the career series has an event after the current one.
bool anotherSeriesEventFollows();
// A swatch colour 0xFFRRGGBB from three floats 0..255, each truncated toward zero.
uint32_t swatchColour(const float rgb[3]);
// Saves the last race's replay ("replay", quick race and career) or hot lap
// ("hotlap", time attack) under the file name: an existing file first asks
// (state 46) unless the player confirmed; then state 45, or 44 when the
// file could not be written.
void saveReplayOrHotLap(CSinglePlayerUI& ui, const char* fileName);
