// The entry to 3D drawing. The camera, projection and draw lists come with the
// 3D front end; for now this holds its start and stop and the vertex blocks
// that modules reserve at start-up.
#pragma once

#include <cstdint>

class CMini3D {
 public:
  // Starts and stops the 3D front end.
  static void init();
  static void kill();
  // A block of count 32-byte vertices, 32-byte aligned (1 to 500000 vertices).
  static void* alloc32(int count);
  // Returns a block from alloc32; null is ignored.
  static void free32(void* block);
  // Number of blocks handed out and not yet returned.
  static int blocksInUse();
};
