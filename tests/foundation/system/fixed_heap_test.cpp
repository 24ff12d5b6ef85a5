/*
 * Exercises a fixed-size heap that lives in one buffer, first through small cases with exact
 * counters and then against a reference model. HeapOverBuffer supplies the aligned or skewed
 * buffer and ends the heap with it, and offsetOf turns pointers into offsets so that expected
 * positions do not depend on the address. The figures rest on one layout: an 8-byte header before
 * each block's data, plus a terminator that counts as a block. The closing test sends the same
 * random operations to the heap and to ReferenceHeapModel, and compares result and counters after
 * each step.
 */
#include "foundation/system/fixed_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/io/streams.h"

namespace {

// Filled by position in the tests, so the order of the fields matters. {8, 984, 24, 1, 3, 8, 1, 3}
// reads as 8 bytes used, 984 free, 24 overhead, 1 used block of 3, then the three maxima.
struct HeapStatsExpect {
  int32_t usedBytes, freeBytes, overheadBytes, usedBlocks, blockCount, maxUsedBytes, maxUsedBlocks, maxBlockCount;
};

void expectHeapStats(const SHeap& h, const HeapStatsExpect& e) {
  EXPECT_EQ(h.usedBytes, e.usedBytes);
  EXPECT_EQ(h.freeBytes, e.freeBytes);
  EXPECT_EQ(h.overheadBytes, e.overheadBytes);
  EXPECT_EQ(h.usedBlocks, e.usedBlocks);
  EXPECT_EQ(h.blockCount, e.blockCount);
  EXPECT_EQ(h.maxUsedBytes, e.maxUsedBytes);
  EXPECT_EQ(h.maxUsedBlocks, e.maxUsedBlocks);
  EXPECT_EQ(h.maxBlockCount, e.maxBlockCount);
}

// A heap over a stack buffer that starts `skew` bytes past an 8-byte boundary.
struct HeapOverBuffer {
  // The 16 spare bytes cover the worst case: up to 7 lost to rounding the base up and up to 7 more
  // for the skew.
  explicit HeapOverBuffer(int32_t size, int skew = 0) : storage(size_t(size) + 16) {
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 7) & ~uintptr_t(7));
    buffer = base + skew;
    ok = heapInit(heap, size, buffer);
  }
  ~HeapOverBuffer() { heapDestroy(heap); }
  // Measured from the first header, not the first data byte, so the first block handed out has
  // offset 8.
  int32_t offsetOf(const void* p) const { return int32_t(static_cast<const uint8_t*>(p) - heap.firstBlock); }
  // The heap points into this vector's memory, so it must not be resized or replaced while the
  // heap is in use.
  std::vector<uint8_t> storage;
  uint8_t* buffer = nullptr;
  SHeap heap{};
  bool ok = false;
};

std::string dumpText(const SHeap& heap, int flags) {
  COutStreamMemory out;
  heapDump(heap, flags, &out);
  return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
}

// Eight digits is a minimum width: a larger address prints in full, and the expected dump lines
// grow with it.
std::string hexAddress(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

TEST(FixedHeap, KilobyteBufferLeavesOneThousandByteBlockWhateverItsAlignment) {
  for (int skew : {0, 1, 3, 7}) {
    SCOPED_TRACE(skew);
    HeapOverBuffer h(1024, skew);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.heap.firstBlock) % 8, 0u);
    EXPECT_GE(h.heap.firstBlock, h.buffer);
    EXPECT_EQ(h.heap.ownsBuffer, 0);
    // 1024 bytes less 8 is 1016, and two 8-byte headers leave 1000. The 8 are given up even at
    // skew 0, which is why every skew expects the same figures.
    expectHeapStats(h.heap, {0, 1000, 16, 0, 2, 0, 0, 2});
    EXPECT_EQ(heapAlloc(h.heap, 1001), nullptr);
    // A refused request must leave the counters as they were, the maxima included.
    expectHeapStats(h.heap, {0, 1000, 16, 0, 2, 0, 0, 2});
    void* all = heapAlloc(h.heap, 1000);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(all), h.heap.firstBlock + 8);
    // The block and the terminator stay inside the buffer.
    EXPECT_LE(h.heap.firstBlock + 8 + 1000 + 8, h.buffer + 1024);
    expectHeapStats(h.heap, {1000, 0, 16, 1, 2, 1000, 1, 2});
    EXPECT_EQ(dumpText(h.heap, kHeapDumpFree), "");
    // With the only block in use even the smallest request fails, although the terminator still
    // counts in blockCount.
    EXPECT_EQ(heapAlloc(h.heap, 8), nullptr);
    heapFree(h.heap, all);
    expectHeapStats(h.heap, {0, 1000, 16, 0, 2, 1000, 1, 2});
  }
}

TEST(FixedHeap, PresenceSizedBufferHoldsItsFirstBlock) {
  HeapOverBuffer h(262144);
  ASSERT_TRUE(h.ok);
  // 262144 - 8 - 16 = 262120, the same deduction as for the kilobyte buffer.
  EXPECT_EQ(h.heap.freeBytes, 262120);
  EXPECT_EQ(heapBlockSize(heapAlloc(h.heap, 262120)), 262120);
}

TEST(FixedHeap, OwnedBufferIsAllocatedAndReleased) {
  SHeap heap;
  ASSERT_TRUE(heapInit(heap, 4096, nullptr));
  EXPECT_EQ(heap.ownsBuffer, 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(heap.firstBlock) % 8, 0u);
  // A buffer the heap allocates itself loses nothing to alignment: 4096 - 16 = 4080.
  expectHeapStats(heap, {0, 4080, 16, 0, 2, 0, 0, 2});
  void* p = heapAlloc(heap, 4080);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 4080);
  // The block p is still in use here; destroying the heap does not require its blocks to be freed
  // first.
  heapDestroy(heap);
  EXPECT_EQ(heap.buffer, nullptr);
  EXPECT_EQ(heap.firstBlock, nullptr);
  EXPECT_EQ(heap.blockCount, 0);
}

TEST(FixedHeap, SizesAreRoundedUpToEightAndEmptyRequestsGiveNull) {
  HeapOverBuffer h(1024);
  EXPECT_EQ(heapAlloc(h.heap, 0), nullptr);
  EXPECT_EQ(heapAlloc(h.heap, -8), nullptr);
  expectHeapStats(h.heap, {0, 1000, 16, 0, 2, 0, 0, 2});
  void* one = heapAlloc(h.heap, 1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(heapBlockSize(one), 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 8, 0u);
  // 1,000 free split into 8 used and 1000 - 8 - 8 free.
  expectHeapStats(h.heap, {8, 984, 24, 1, 3, 8, 1, 3});
  void* nine = heapAlloc(h.heap, 9);
  EXPECT_EQ(heapBlockSize(nine), 16);
  // The offset passes the first header, the 8 data bytes of the first block and the second header,
  // which gives 24.
  EXPECT_EQ(h.offsetOf(nine), 8 + 8 + 8);
}

TEST(FixedHeap, SplitsOnlyWhenMoreThanSixteenBytesWouldRemain) {
  // A 64-byte buffer: 56 usable, a first block of 40.
  struct Case {
    int32_t request;
    int32_t blockSize;
    HeapStatsExpect stats;
  } cases[] = {
      {24, 40, {40, 0, 16, 1, 2, 40, 1, 2}},   // 40 is not more than 24 + 16: whole
      {17, 40, {40, 0, 16, 1, 2, 40, 1, 2}},   // rounded to 24
      {16, 16, {16, 16, 24, 1, 3, 16, 1, 3}},  // 40 > 32: 16 used, 16 free
      {40, 40, {40, 0, 16, 1, 2, 40, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // A fresh heap for each case, so that the maxima start at zero and can be compared exactly.
    HeapOverBuffer h(64);
    ASSERT_EQ(h.heap.freeBytes, 40);
    void* p = heapAlloc(h.heap, c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heapBlockSize(p), c.blockSize);
    expectHeapStats(h.heap, c.stats);
    if (c.blockSize == 16) {
      // The remainder is 40 - 16 - 8 = 16 bytes, because the new header comes out of the free
      // space. Taking it whole leaves nothing, so the next request for one byte fails.
      void* rest = heapAlloc(h.heap, 16);
      EXPECT_EQ(h.offsetOf(rest), 8 + 16 + 8);
      EXPECT_EQ(heapAlloc(h.heap, 1), nullptr);
    }
  }
}

TEST(FixedHeap, BestFitTakesTheSmallestFittingBlockThenTheFirst) {
  struct Case {
    int32_t first, second;
    bool takesSecond;
  } cases[] = {{64, 48, true}, {48, 64, false}, {48, 48, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " and " << c.second);
    HeapOverBuffer h(1024);
    void* a = heapAlloc(h.heap, c.first);
    // The guards stay in use so that a and b cannot merge with each other or with the tail when
    // they are freed.
    void* guard1 = heapAlloc(h.heap, 8);
    void* b = heapAlloc(h.heap, c.second);
    void* guard2 = heapAlloc(h.heap, 8);
    ASSERT_TRUE(a && guard1 && b && guard2);
    heapFree(h.heap, a);
    heapFree(h.heap, b);
    // Free now: the two blocks and the large tail.
    void* got = heapAlloc(h.heap, 40);
    EXPECT_EQ(got, c.takesSecond ? b : a);
    EXPECT_EQ(heapBlockSize(got), 48);  // 48 is not more than 40 + 16: handed out whole
  }
}

TEST(FixedHeap, FreeingMergesWithBothNeighbours) {
  HeapOverBuffer h(1024);
  void* a = heapAlloc(h.heap, 32);
  void* b = heapAlloc(h.heap, 64);
  void* c = heapAlloc(h.heap, 16);
  void* guard = heapAlloc(h.heap, 8);
  ASSERT_TRUE(a && b && c && guard);
  // 1000 - (32 + 64 + 16 + 8) - 4 * 8 = 848 left in the tail.
  expectHeapStats(h.heap, {120, 848, 48, 4, 6, 120, 4, 6});
  heapFree(h.heap, b);
  // Neither neighbour of b is free yet, so only its 64 bytes change sides: 848 + 64 = 912, with
  // the block count and overhead unchanged.
  expectHeapStats(h.heap, {56, 912, 48, 3, 6, 120, 4, 6});
  heapFree(h.heap, a);  // merges with b after it
  // A merge also wins back the header between the blocks: 32 + 8 + 64 = 104 bytes in one block, so
  // free space grows by 40 and overhead falls by 8.
  expectHeapStats(h.heap, {24, 952, 40, 2, 5, 120, 4, 6});
  std::string dump = dumpText(h.heap, kHeapDumpFree);
  EXPECT_EQ(dump.substr(0, dump.find('\n') + 1), hexAddress(a) + ": FREE      104 bytes\n");
  heapFree(h.heap, c);  // merges into the block before it
  // 104 + 8 + 16 gives a free block of 128 bytes, while the guard still separates it from the tail
  // of 848.
  expectHeapStats(h.heap, {8, 976, 32, 1, 4, 120, 4, 6});
  void* again = heapAlloc(h.heap, 128);
  EXPECT_EQ(again, a);
  EXPECT_EQ(heapBlockSize(again), 128);  // 128 of 128: whole
  expectHeapStats(h.heap, {136, 848, 32, 2, 4, 136, 4, 6});
  heapFree(h.heap, again);
  heapFree(h.heap, guard);  // everything merges back into one block
  // The guard has free blocks on both sides, so two headers return at once: 128 + 8 + 8 + 8 + 848
  // = 1000. The maxima keep their peaks.
  expectHeapStats(h.heap, {0, 1000, 16, 0, 2, 136, 4, 6});
}

TEST(FixedHeap, ReallocMovesToANewBlockAndCopiesTheSmallerSize) {
  HeapOverBuffer h(1024);
  uint8_t* p = static_cast<uint8_t*>(heapAlloc(h.heap, 100));
  ASSERT_EQ(heapBlockSize(p), 104);
  // All 104 bytes of the rounded block are written, not just the 100 asked for, since the rounding
  // bytes belong to the caller as well.
  for (int i = 0; i < 104; ++i) p[i] = uint8_t(i + 1);
  uint8_t* q = static_cast<uint8_t*>(heapRealloc(h.heap, p, 20));
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_EQ(heapBlockSize(q), 24);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(q[i], uint8_t(i + 1)) << i;
  // The 104-byte block is free again, the 24-byte one follows it.
  EXPECT_EQ(h.offsetOf(q), 8 + 104 + 8);
  // The peak of 128 bytes in 2 blocks shows that the new block is taken while the old one is still
  // held: 104 + 24.
  expectHeapStats(h.heap, {24, 1000 - 24 - 16, 32, 1, 4, 128, 2, 4});

  // Growing copies the whole old block; a failure leaves it valid.
  uint8_t* r = static_cast<uint8_t*>(heapRealloc(h.heap, q, 200));
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(r[i], uint8_t(i + 1)) << i;
  // Comparing the whole structure checks that a failed request changes no counter or pointer in
  // it.
  const SHeap before = h.heap;
  EXPECT_EQ(heapRealloc(h.heap, r, 5000), nullptr);
  EXPECT_EQ(std::memcmp(&before, &h.heap, sizeof before), 0);
  EXPECT_EQ(r[19], 20);
  // Null behaves as an allocation, size 0 as a free.
  EXPECT_EQ(heapRealloc(h.heap, nullptr, 0), nullptr);
  void* s = heapRealloc(h.heap, nullptr, 8);
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(heapRealloc(h.heap, s, 0), nullptr);
  EXPECT_EQ(heapRealloc(h.heap, r, 0), nullptr);
  EXPECT_EQ(h.heap.usedBlocks, 0);
  // Back at 1000 free bytes, so the blocks left behind by the moves have all merged again.
  EXPECT_EQ(h.heap.freeBytes, 1000);
}

TEST(FixedHeap, DumpWritesTheChosenLines) {
  HeapOverBuffer h(1024);
  void* a = heapAlloc(h.heap, 16);
  void* b = heapAlloc(h.heap, 40);
  void* c = heapAlloc(h.heap, 100);
  heapFree(h.heap, b);
  // Blocks: a 16 used, 40 free, c 104 used, tail 1000 - 16 - 40 - 104 - 24 = 816 free.
  const std::string tail = hexAddress(static_cast<uint8_t*>(c) + 104 + 8);
  const std::string used = hexAddress(a) + ": USED       16 bytes\n" + hexAddress(c) + ": USED      104 bytes\n";
  const std::string free = hexAddress(b) + ": FREE       40 bytes\n" + tail + ": FREE      816 bytes\n";
  // The overhead of 40 is five headers: a, b, c, the tail and the terminator. The 160 bytes of the
  // maximum are 16 + 40 + 104, from before b was freed.
  const std::string summary =
      "USED: 2 blocks, 120 bytes\n"
      "FREE: 2 blocks, 856 bytes, largest block is 816 bytes\n"
      "OVER: 40 bytes overhead\n"
      "MAX: 3 blocks allocated, 160 bytes allocated\n";
  struct Case {
    int flags;
    std::string text;
  } cases[] = {
      {kHeapDumpSummary, summary},
      {kHeapDumpUsed, used},
      {kHeapDumpFree, free},
      {kHeapDumpUsed | kHeapDumpFree,
       hexAddress(a) + ": USED       16 bytes\n" + hexAddress(b) + ": FREE       40 bytes\n" + hexAddress(c) +
           ": USED      104 bytes\n" + tail + ": FREE      816 bytes\n"},
      {0, ""},
  };
  // With both block flags set the lines come in address order, used and free mixed, rather than as
  // two separate lists.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    EXPECT_EQ(dumpText(h.heap, k.flags), k.text);
  }
  heapWalk(h.heap);
  EXPECT_EQ(h.heap.usedBlocks, 2);
}

TEST(FixedHeap, MaximaRiseOnlyWhereExceeded) {
  // The counters are set by hand to cover a maximum that is below, above and equal to the current
  // value.
  SHeap heap{};
  heap.usedBytes = 50;
  heap.usedBlocks = 1;
  heap.blockCount = 3;
  heap.maxUsedBytes = 40;
  heap.maxUsedBlocks = 5;
  heap.maxBlockCount = 3;
  heapUpdateMaxima(heap);
  EXPECT_EQ(heap.maxUsedBytes, 50);
  EXPECT_EQ(heap.maxUsedBlocks, 5);
  EXPECT_EQ(heap.maxBlockCount, 3);
}

TEST(FixedHeap, TooSmallBuffersAreRefused) {
  // At 31 bytes, the 8 for alignment and 16 for headers leave 7, less than one 8-byte unit. The
  // storage is 64 bytes in each case, so the refusal depends on the size passed alone.
  for (int32_t size : {-1, 0, 8, 31}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> storage(64);
    SHeap heap;
    EXPECT_FALSE(heapInit(heap, size, storage.data()));
    EXPECT_EQ(heapAlloc(heap, 8), nullptr);
  }
}

// ---------------------------------------------------------------- against a reference model

// The heap as a plain list of blocks (data offset from the first header, size,
// in use), following the same rules without boundary tags.
class ReferenceHeapModel {
 public:
  // The terminator is not in the list but is in count, so count stays one above blocks.size() and
  // overhead stays at 8 * count. Together used, free and overhead always add up to usable.
  explicit ReferenceHeapModel(int32_t usable) {
    blocks.push_back({8, usable - 16, false});
    used = 0;
    free = usable - 16;
    overhead = 16;
    usedCount = 0;
    count = 2;
  }
  // The data offset, or -1.
  int32_t alloc(int32_t size) {
    if (size <= 0) return -1;
    const int32_t n = (size + 7) / 8 * 8;
    int best = -1;
    // The strict comparison keeps the earliest of several equally small blocks, which is the tie
    // rule the heap is held to.
    for (int i = 0; i < int(blocks.size()); ++i)
      if (!blocks[i].used && blocks[i].size >= n && (best < 0 || blocks[i].size < blocks[best].size)) best = i;
    if (best < 0) return -1;
    Block& b = blocks[size_t(best)];
    if (b.size > n + 16) {
      // Built before b.size is cut, as it needs the old size. From a block of 1000 at offset 8, a
      // request for 100 keeps 104 and leaves 1000 - 104 - 8 = 888 at offset 120.
      Block rest{b.offset + n + 8, b.size - n - 8, false};
      b.size = n;
      blocks.insert(blocks.begin() + best + 1, rest);
      ++count;
      overhead += 8;
      free -= 8;
    }
    // Looked up again because the insert above may have moved the vector's storage, which would
    // leave b dangling.
    Block& taken = blocks[size_t(best)];
    taken.used = true;
    ++usedCount;
    used += taken.size;
    free -= taken.size;
    maxUsed = std::max(maxUsed, used);
    maxUsedCount = std::max(maxUsedCount, usedCount);
    maxCount = std::max(maxCount, count);
    return taken.offset;
  }
  void release(int32_t offset) {
    int i = find(offset);
    blocks[size_t(i)].used = false;
    used -= blocks[size_t(i)].size;
    free += blocks[size_t(i)].size;
    --usedCount;
    // The following block is joined first, while index i is still right; joining backwards first
    // would erase entry i and shift those after it.
    if (i + 1 < int(blocks.size()) && !blocks[size_t(i) + 1].used) joinWithNext(i);
    if (i > 0 && !blocks[size_t(i) - 1].used) joinWithNext(i - 1);
  }
  int32_t sizeOf(int32_t offset) { return blocks[size_t(find(offset))].size; }

  struct Block {
    int32_t offset, size;
    bool used;
  };
  std::vector<Block> blocks;
  int32_t used, free, overhead, usedCount, count, maxUsed = 0, maxUsedCount = 0, maxCount = 2;

 private:
  int find(int32_t offset) {
    for (int i = 0; i < int(blocks.size()); ++i)
      if (blocks[size_t(i)].offset == offset) return i;
    // Records the failure without stopping, so index 0 is returned merely to let the caller carry
    // on.
    ADD_FAILURE() << "no block at " << offset;
    return 0;
  }
  void joinWithNext(int i) {
    // The absorbed block's header becomes data, which is why its 8 bytes move from overhead to
    // free below.
    blocks[size_t(i)].size += blocks[size_t(i) + 1].size + 8;
    blocks.erase(blocks.begin() + i + 1);
    --count;
    overhead -= 8;
    free += 8;
  }
};

TEST(FixedHeap, SeededMixOfOperationsMatchesTheReferenceModel) {
  constexpr int32_t kArena = 16384;
  HeapOverBuffer h(kArena, 5);
  ASSERT_TRUE(h.ok);
  ReferenceHeapModel model(kArena - 8);
  // The fixed seed and plain remainders, rather than library distributions, give the same sequence
  // with every standard library, so a failing step can be repeated.
  std::mt19937 random(20240917u);
  struct Live {
    int32_t offset;
    uint8_t fill;
  };
  std::vector<Live> live;
  uint8_t nextFill = 1;
  int failures = 0, reallocs = 0;
  auto fillBlock = [&](int32_t offset, uint8_t value) {
    // Fills the whole block, rounding bytes included, so that a later overlap or stray write shows
    // up as a wrong byte.
    std::memset(h.heap.firstBlock + offset, value, size_t(heapBlockSize(h.heap.firstBlock + offset)));
  };
  for (int step = 0; step < 10000; ++step) {
    SCOPED_TRACE(step);
    const unsigned action = random() % 10;
    const int32_t size = int32_t(random() % 700) - 20;  // a few of them 0 or less
    // Half of the steps allocate, three in ten free and two in ten reallocate. An empty list
    // forces an allocation, which also keeps the remainder by live.size() from dividing by zero.
    if (action < 5 || live.empty()) {
      void* p = heapAlloc(h.heap, size);
      const int32_t expected = model.alloc(size);
      ASSERT_EQ(p ? h.offsetOf(p) : -1, expected);
      if (p) {
        live.push_back({expected, nextFill});
        fillBlock(expected, nextFill++);
      } else {
        ++failures;
      }
    } else {
      const size_t pick = random() % live.size();
      // A copy, because the entry may be erased and the vector may grow before the values are last
      // used.
      const Live old = live[pick];
      if (action < 8) {
        ASSERT_EQ(heapBlockSize(h.heap.firstBlock + old.offset), model.sizeOf(old.offset));
        for (int32_t i = 0; i < model.sizeOf(old.offset); ++i)
          ASSERT_EQ(h.heap.firstBlock[old.offset + i], old.fill);
        heapFree(h.heap, h.heap.firstBlock + old.offset);
        model.release(old.offset);
        live.erase(live.begin() + long(pick));
      } else {
        ++reallocs;
        // Read before the model releases the block, since merging would change or remove its
        // entry.
        const int32_t oldSize = model.sizeOf(old.offset);
        void* p = heapRealloc(h.heap, h.heap.firstBlock + old.offset, size);
        int32_t expected = -1;
        if (size == 0) {
          model.release(old.offset);
        } else {
          // Allocation comes before release, as in the heap, so the old block's space cannot serve
          // the new one. If it fails, for a negative size too, the old block stays live and its
          // bytes are checked when it is freed.
          expected = model.alloc(size);
          if (expected >= 0) model.release(old.offset);
        }
        ASSERT_EQ(p ? h.offsetOf(p) : -1, expected);
        if (size == 0 || expected >= 0) live.erase(live.begin() + long(pick));
        if (p) {
          // Limited by the requested size, not the rounded one: shrinking 104 bytes to 20 promises
          // 20 bytes, though the new block holds 24.
          const int32_t copied = std::min(oldSize, size);
          for (int32_t i = 0; i < copied; ++i)
            ASSERT_EQ(static_cast<uint8_t*>(p)[i], old.fill) << i;
          live.push_back({expected, nextFill});
          fillBlock(expected, nextFill++);
        }
      }
    }
    ASSERT_EQ(h.heap.usedBytes, model.used);
    ASSERT_EQ(h.heap.freeBytes, model.free);
    ASSERT_EQ(h.heap.overheadBytes, model.overhead);
    ASSERT_EQ(h.heap.usedBlocks, model.usedCount);
    ASSERT_EQ(h.heap.blockCount, model.count);
    ASSERT_EQ(h.heap.maxUsedBytes, model.maxUsed);
    ASSERT_EQ(h.heap.maxUsedBlocks, model.maxUsedCount);
    ASSERT_EQ(h.heap.maxBlockCount, model.maxCount);
  }
  // The mix reached a full arena and back.
  EXPECT_GT(failures, 50);
  EXPECT_GT(reallocs, 500);
  // The whole arena is accounted for.
  EXPECT_EQ(h.heap.usedBytes + h.heap.freeBytes + h.heap.overheadBytes, kArena - 8);
}

}  // namespace
