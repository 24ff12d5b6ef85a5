// The race set-up's helpers: the labels of the chosen track, weather and
// time of day as the set-up screens show them, the world's weather and time
// of day with the showroom truck's lights, the track picture, and the test
// whether a player presses any control.
#pragma once

class CSinglePlayerUI;

// "Random" while Random Race is on, else the current track's title ("" for none).
const char* trackLabel(const CSinglePlayerUI& ui);
// "Random" while Random Race is on, else the world's weather / time of day name.
const char* weatherLabel(const CSinglePlayerUI& ui);
const char* timeOfDayLabel(const CSinglePlayerUI& ui);
// The world's weather / time of day; the showroom truck's lights follow.
// The set-up menus' Track, Weather and Time of Day rows open their lists
// (22, 23, 24) unless the race is random; false for any other row.
bool openConditionList(CSinglePlayerUI& ui, int item);
void applyWeather(CSinglePlayerUI& ui, int weather);
void applyTimeOfDay(CSinglePlayerUI& ui, int timeOfDay);
// The current track's 256 x 256 picture into the track-picture texture
// ("notrack.raw" when it is missing or of another size).
void loadTrackPicture(CSinglePlayerUI& ui);
// The picture's file name the track picture is looked up under (in "art").
void trackPictureName(const CSinglePlayerUI& ui, char* out, int outSize);
// Whether any of the 32 control functions of the player's record is pressed.
bool anyControlPressed(int player);
// A random circuit or rally track of the track list; -1 when the list holds none.
int drawRandomRaceTrack();
// A random race's track, time of day and weather (clear at night).
void drawRandomRaceConditions(CSinglePlayerUI& ui);
// The showroom truck (career_screens.cpp): a truck of the list in a colour
// (nothing when it is already on show, unless forced), or the local
// player's current truck with its installed parts; on the showroom
// backdrops the showroom vehicle is set up afresh.
void showTruck(CSinglePlayerUI& ui, int truck, int colour, int force = 0);
void showCurrentTruck(CSinglePlayerUI& ui);
