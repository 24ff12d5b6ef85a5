// The single-player front end's menu object, as far as the scene's truck
// drawing asks it (through the hook src/app registers): whether a truck is on
// show (the garage and dealer).
#pragma once

#include <cstdint>

class CSingleUI {
 public:
  int32_t showingTruck = 0;  // non-zero while the front end shows a truck
};

// The front end's menu object; null while the front end is torn down.
extern CSingleUI* gSingleUI;
