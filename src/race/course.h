// The course map of the computer drivers' paths.
#pragma once

class CCourse {
 public:
  // Reserve / return the 1000-vertex block used to draw the course map.
  static void init();
  static void kill();
};
