#include "world/weather.h"

CWeather gWeather;

void CWeather::setWeather(int weatherType) { type = weatherType; }

void CWeather::setTimeOfDay(int value) { timeOfDay = value; }
