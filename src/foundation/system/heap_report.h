// Checks and reports of the C heap, for tracking down memory faults.
#pragma once

#include <cstdint>
#include <vector>

class COutStream;

// Results of a heap walk (the numbers the reports print).
enum : int {
  kHeapEmpty = -1,
  kHeapOk = -2,
  kHeapBadBegin = -3,
  kHeapBadNode = -4,
  kHeapEnd = -5,
  kHeapBadPointer = -6,
};

// One stretch of the heap as a walk sees it.
struct SHeapBlock {
  uint64_t address = 0;  // offset of the stretch from the start of the walk
  uint64_t size = 0;
  bool used = false;
};

// Walks the heap into blocks; kHeapEnd when the walk reached its end, else
// the fault (kHeapEmpty when the heap holds nothing).
int walkHeap(std::vector<SHeapBlock>& blocks);

// Checks the heap; a fault is the fatal error "Heap corruption trapped at
// <file> line <line>: ..." with the fault's text and code. A sound heap returns quietly.
void checkHeap(const char* file, int line);

// Writes one line per block ("%08X %4s %d": address, USED or FREE, size) and
// a closing line saying how the walk ended.
void dumpHeap(COutStream* out);
