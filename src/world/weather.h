// The weather. This is its least form: the type and time of day that the
// settings file reads and writes.
#pragma once

class CWeather {
 public:
  void setWeather(int weatherType);  // stores the weather type (0..3; 4 is snow)
  void setTimeOfDay(int value);      // stores the time of day (0 or 1)

  int type = 0;       // weather type
  int timeOfDay = 0;  // time of day
};

extern CWeather gWeather;  // the one weather object
