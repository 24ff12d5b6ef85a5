// A small heap over one fixed buffer: a single list of blocks with boundary
// tags, best-fit allocation over the whole list, constant-time merging of
// free neighbours, and usage statistics. Nothing is taken from the system
// after heapInit, so whatever allocates here can never hold more than the
// buffer. There is no lock: one thread uses a heap.
//
// Block layout: blocks follow each other without gaps. Each starts with an
// 8-byte header of two 32-bit words, sizeAndUsed (the data bytes after the
// header, a multiple of 8, bit 31 set while the block is in use) and
// prevSize (the data size of the block before, 0 for the first). The data is
// 8-byte aligned. A terminator header of size 0 ends the list.
#pragma once

#include <cstdint>

class COutStream;

struct SHeap {
  int32_t usedBytes;      // data bytes in used blocks
  int32_t freeBytes;      // data bytes in free blocks
  int32_t overheadBytes;  // bytes of block headers, the terminator's included
  int32_t usedBlocks;
  int32_t blockCount;     // the terminator included
  int32_t maxUsedBytes;   // the highest values reached
  int32_t maxUsedBlocks;
  int32_t maxBlockCount;
  void* buffer;           // the memory managed
  uint8_t* firstBlock;    // the first block header: buffer rounded up to 8
  int32_t ownsBuffer;     // 1 when heapInit allocated the buffer
};

constexpr int kHeapHeaderSize = 8;
constexpr uint32_t kHeapUsedBit = 0x80000000u;

// heapDump's flags.
enum : int {
  kHeapDumpSummary = 1,  // the four closing lines
  kHeapDumpUsed = 2,     // a line per used block
  kHeapDumpFree = 4,     // a line per free block
};

// Sets the heap up over `buffer` (8 of its `size` bytes are kept for the
// alignment), or over `size` bytes of its own when `buffer` is null. One free
// block of size - 16 bytes (of the usable size) and the terminator. False
// when the system has no memory or the size leaves no room for a block.
bool heapInit(SHeap& heap, int32_t size, void* buffer);
// Frees an owned buffer and zeroes the header.
void heapDestroy(SHeap& heap);
// A block of at least `size` bytes (rounded up to 8), 8-byte aligned; null
// for a size of 0 or less, or when no free block is large enough.
void* heapAlloc(SHeap& heap, int32_t size);
// Frees a block that heapAlloc handed out (null does nothing). Freeing a
// foreign pointer or a block twice is not detected.
void heapFree(SHeap& heap, void* data);
// A new block of `size` holding the old block's first bytes; the old one is
// freed. Null with `data` still valid when no block is free; a size of 0 frees
// `data` and gives null. Blocks never grow in place.
void* heapRealloc(SHeap& heap, void* data, int32_t size);
// Writes the blocks and the statistics chosen by `flags` (kHeapDump...).
void heapDump(const SHeap& heap, int flags, COutStream* out);
// Raises the three maxima to the current values where exceeded.
void heapUpdateMaxima(SHeap& heap);
// Walks every block from the first to the terminator, touching nothing.
void heapWalk(const SHeap& heap);

// The data size of the block that holds `data` (a pointer heapAlloc gave).
int32_t heapBlockSize(const void* data);
