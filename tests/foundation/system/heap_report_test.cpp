/*
 * Checks the reports on the process's own heap: the list of blocks, the consistency check and the
 * text dump. Other code allocates from that heap too, so the tests use lower bounds and line
 * formats instead of exact contents.
 */
#include "foundation/system/heap_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/io/streams.h"

namespace {

TEST(HeapReport, TheWalkSeesTheBytesInUse) {
  // Stays allocated until the test ends, so the walk must find at least these bytes in use.
  std::unique_ptr<char[]> block(new char[200000]);
  std::memset(block.get(), 1, 200000);
  std::vector<SHeapBlock> blocks;
  ASSERT_EQ(walkHeap(blocks), kHeapEnd);
  uint64_t used = 0, address = 0;
  for (const SHeapBlock& b : blocks) {
    EXPECT_EQ(b.address, address) << "blocks follow each other";
    address += b.size;
    if (b.used) used += b.size;
  }
  EXPECT_GE(used, 200000u);
}

// There is no expectation here; the test passes when the call returns normally.
TEST(HeapReport, ASoundHeapChecksQuietly) { checkHeap(__FILE__, __LINE__); }

TEST(HeapReport, TheDumpListsBlocksAndEndsWithTheWalksEnd) {
  COutStreamMemory out;
  dumpHeap(&out);
  const std::string text(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  std::istringstream lines(text);
  std::string line, last;
  int blockLines = 0;
  while (std::getline(lines, line)) {
    // Each pass checks the line before the current one, so the final line escapes the block format
    // and is compared after the loop.
    if (!last.empty()) {
      // "%08X %4s %d": eight hex digits, the state, the size.
      ASSERT_GE(last.size(), 15u) << last;
      EXPECT_EQ(last.find_first_not_of("0123456789ABCDEF"), 8u) << last;
      const std::string state = last.substr(9, 4);
      EXPECT_TRUE(state == "USED" || state == "FREE") << last;
      EXPECT_GT(std::atoll(last.c_str() + 14), 0) << last;
      ++blockLines;
    }
    last = line;
  }
  EXPECT_EQ(last, "OK - end of heap");
  EXPECT_GE(blockLines, 1);
}

}  // namespace
