/*
 * Manages one buffer as a gapless chain of blocks, each header holding its own size and that of
 * the block before, so neighbours are found by arithmetic in both directions. heapInit lays out
 * one free block and a terminator, heapAlloc picks and splits blocks, and heapFree merges them
 * again. Whoever changes a block's size must also update the prevSize of the block after it. Every
 * split, merge and allocation keeps usedBytes + freeBytes + overheadBytes equal to the usable
 * size.
 */
#include "foundation/system/fixed_heap.h"

#include <cstdlib>
#include <cstring>

#include "foundation/io/streams.h"

namespace {

// The two header words, read and written as 32-bit values.
uint32_t headWord(const uint8_t* header, int word) {
  uint32_t value;
  std::memcpy(&value, header + 4 * word, sizeof value);
  return value;
}

void setHeadWord(uint8_t* header, int word, uint32_t value) { std::memcpy(header + 4 * word, &value, sizeof value); }

// The raw word, flag included: comparing it with a plain size tests "free and of this size" in one
// step.
uint32_t blockSizeAndUsed(const uint8_t* header) { return headWord(header, 0); }
int32_t blockSize(const uint8_t* header) { return int32_t(headWord(header, 0) & ~kHeapUsedBit); }
bool blockUsed(const uint8_t* header) { return (headWord(header, 0) & kHeapUsedBit) != 0; }
int32_t blockPrevSize(const uint8_t* header) { return int32_t(headWord(header, 1)); }
void setBlockSizeAndUsed(uint8_t* header, uint32_t value) { setHeadWord(header, 0, value); }
void setBlockPrevSize(uint8_t* header, int32_t size) { setHeadWord(header, 1, uint32_t(size)); }

uint8_t* nextBlock(uint8_t* header) { return header + kHeapHeaderSize + blockSize(header); }
const uint8_t* nextBlock(const uint8_t* header) { return header + kHeapHeaderSize + blockSize(header); }
// Only the terminator has a size of 0: every other block holds at least 8 bytes.
bool isTerminator(const uint8_t* header) { return headWord(header, 0) == 0; }

}  // namespace

bool heapInit(SHeap& heap, int32_t size, void* buffer) {
  std::memset(&heap, 0, sizeof heap);
  if (buffer) {
    heap.ownsBuffer = 0;
    heap.buffer = buffer;
    // Rounding firstBlock up to 8 can skip 7 bytes, so a caller's buffer gives up 8; an owned
    // buffer is allocated 7 bytes larger instead. A caller's 100 bytes become 92, then 88 as whole
    // blocks: a free block of 72 and the terminator at offset 80.
    size -= 8;
  } else {
    if (size < 0) return false;
    heap.buffer = std::malloc(size_t(size) + 7);
    if (!heap.buffer) return false;
    heap.ownsBuffer = 1;
  }
  // Whole blocks only: a size that is not a multiple of 8 would misplace the terminator.
  size &= ~7;
  // The least is 24 bytes: one header, 8 data bytes and the terminator. heapDestroy releases an
  // owned buffer and leaves firstBlock null, which makes later heapAlloc calls return null.
  if (size < 2 * kHeapHeaderSize + 8) {
    heapDestroy(heap);
    return false;
  }
  heap.firstBlock = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(heap.buffer) + 7) & ~uintptr_t(7));
  setBlockSizeAndUsed(heap.firstBlock, uint32_t(size - 16));
  setBlockPrevSize(heap.firstBlock, 0);
  uint8_t* terminator = heap.firstBlock + size - 8;
  setBlockSizeAndUsed(terminator, 0);
  setBlockPrevSize(terminator, size - 16);
  heap.usedBytes = 0;
  heap.freeBytes = size - 16;
  heap.overheadBytes = 16;
  heap.usedBlocks = 0;
  heap.blockCount = 2;
  heap.maxUsedBytes = 0;
  heap.maxUsedBlocks = 0;
  heap.maxBlockCount = 2;
  return true;
}

void heapDestroy(SHeap& heap) {
  if (heap.ownsBuffer) std::free(heap.buffer);
  std::memset(&heap, 0, sizeof heap);
}

void heapUpdateMaxima(SHeap& heap) {
  if (heap.usedBytes > heap.maxUsedBytes) heap.maxUsedBytes = heap.usedBytes;
  if (heap.usedBlocks > heap.maxUsedBlocks) heap.maxUsedBlocks = heap.usedBlocks;
  if (heap.blockCount > heap.maxBlockCount) heap.maxBlockCount = heap.blockCount;
}

void* heapAlloc(SHeap& heap, int32_t size) {
  // The upper limit keeps the rounding to 8 below from overflowing.
  if (size <= 0 || !heap.firstBlock || size > INT32_MAX - 7) return nullptr;
  const int32_t n = (size + 7) & ~7;
  uint8_t* best = nullptr;
  int32_t bestSize = 0;
  // The whole list is searched even after an exact fit. The strict comparison keeps the first of
  // several equally small blocks.
  for (uint8_t* block = heap.firstBlock; !isTerminator(block); block = nextBlock(block)) {
    if (blockUsed(block)) continue;
    const int32_t free = blockSize(block);
    if (free >= n && (!best || free < bestSize)) {
      best = block;
      bestSize = free;
    }
  }
  if (!best) return nullptr;
  // Splits only if the rest can hold a header and at least 16 data bytes. A request of 20 rounds
  // to 24: a free block of 72 splits into 24 and 40, while one of 40 is handed out whole.
  if (int64_t(bestSize) > int64_t(n) + 16) {
    const int32_t rest = bestSize - n - 8;
    setBlockSizeAndUsed(best, uint32_t(n));
    uint8_t* split = nextBlock(best);
    setBlockSizeAndUsed(split, uint32_t(rest));
    setBlockPrevSize(split, n);
    // The block behind the split still records the old, larger size; left so, freeing it would
    // look for its neighbour's header in the wrong place.
    setBlockPrevSize(nextBlock(split), rest);
    heap.blockCount += 1;
    heap.overheadBytes += 8;
    heap.freeBytes -= 8;
  }
  // Read again after the split: either n or, without a split, the whole block, which may exceed
  // the request.
  const int32_t taken = blockSize(best);
  heap.usedBlocks += 1;
  heap.usedBytes += taken;
  heap.freeBytes -= taken;
  heapUpdateMaxima(heap);
  setBlockSizeAndUsed(best, uint32_t(taken) | kHeapUsedBit);
  return best + kHeapHeaderSize;
}

void heapFree(SHeap& heap, void* data) {
  if (!data) return;
  uint8_t* block = static_cast<uint8_t*>(data) - kHeapHeaderSize;
  int32_t size = blockSize(block);
  setBlockSizeAndUsed(block, uint32_t(size));
  heap.usedBytes -= size;
  heap.freeBytes += size;
  heap.usedBlocks -= 1;
  uint8_t* next = nextBlock(block);
  // The terminator has no used bit either, so it needs its own test; merging it would remove the
  // end of the list.
  if (!blockUsed(next) && !isTerminator(next)) {
    size += blockSize(next) + kHeapHeaderSize;
    setBlockSizeAndUsed(block, uint32_t(size));
    setBlockPrevSize(nextBlock(block), size);
    heap.overheadBytes -= 8;
    heap.freeBytes += 8;
    heap.blockCount -= 1;
  }
  // A prevSize of 0 marks the first block, which has nothing before it. By now size includes a
  // merged next block.
  const int32_t prevSize = blockPrevSize(block);
  if (prevSize != 0) {
    uint8_t* prev = block - kHeapHeaderSize - prevSize;
    // Equal only when the previous block is free, since the used bit would change the word.
    // Freeing 24 bytes between free blocks of 16 and 40 first gives 24 + 40 + 8 = 72, then 16 + 72
    // + 8 = 96. Merging both ways means two free blocks never stay side by side.
    if (blockSizeAndUsed(prev) == uint32_t(prevSize)) {
      const int32_t merged = prevSize + size + kHeapHeaderSize;
      setBlockSizeAndUsed(prev, uint32_t(merged));
      heap.overheadBytes -= 8;
      heap.freeBytes += 8;
      heap.blockCount -= 1;
      setBlockPrevSize(nextBlock(prev), merged);
    }
  }
}

void* heapRealloc(SHeap& heap, void* data, int32_t size) {
  if (!data) return size != 0 ? heapAlloc(heap, size) : nullptr;
  if (size == 0) {
    heapFree(heap, data);
    return nullptr;
  }
  // Old and new block exist together for a moment, so even shrinking needs a free block large
  // enough. A negative size also ends here, with the old block kept.
  void* moved = heapAlloc(heap, size);
  if (!moved) return nullptr;
  const int32_t old = heapBlockSize(data);
  // The smaller of the two sizes keeps the copy inside both blocks; old is the rounded block size,
  // so it may include bytes beyond the original request.
  std::memcpy(moved, data, size_t(old < size ? old : size));
  heapFree(heap, data);
  return moved;
}

int32_t heapBlockSize(const void* data) { return blockSize(static_cast<const uint8_t*>(data) - kHeapHeaderSize); }

void heapWalk(const SHeap& heap) {
  if (!heap.firstBlock) return;
  for (const uint8_t* block = heap.firstBlock; !isTerminator(block); block = nextBlock(block)) {
  }
}

void heapDump(const SHeap& heap, int flags, COutStream* out) {
  int32_t freeCount = 0;
  int32_t largest = 0;
  if (heap.firstBlock) {
    for (const uint8_t* block = heap.firstBlock; !isTerminator(block); block = nextBlock(block)) {
      // Addresses are pointer-wide here: at least eight digits, more where needed.
      const unsigned long long address = reinterpret_cast<uintptr_t>(block + kHeapHeaderSize);
      const int32_t size = blockSize(block);
      if (blockUsed(block)) {
        if (flags & kHeapDumpUsed) streamPrintf(out, "%08llX: USED%9d bytes\n", address, size);
      } else if (size != 0) {
        ++freeCount;
        if (size > largest) largest = size;
        if (flags & kHeapDumpFree) streamPrintf(out, "%08llX: FREE%9d bytes\n", address, size);
      }
    }
  }
  // freeCount and largest come from the walk above, whatever lines were printed; the other figures
  // are the running counters in the heap's header.
  if (flags & kHeapDumpSummary) {
    streamPrintf(out, "USED: %d blocks, %d bytes\n", heap.usedBlocks, heap.usedBytes);
    streamPrintf(out, "FREE: %d blocks, %d bytes, largest block is %d bytes\n", freeCount, heap.freeBytes, largest);
    streamPrintf(out, "OVER: %d bytes overhead\n", heap.overheadBytes);
    streamPrintf(out, "MAX: %d blocks allocated, %d bytes allocated\n", heap.maxUsedBlocks, heap.maxUsedBytes);
  }
}
