// Vertex blocks of the 3D front end: reservation limits, alignment, the
// guard header and its checks, resizing, and the shared scratch block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/mini3d.h"

namespace {

// The vertex count sits in the four bytes just before the block. It is copied out with memcpy,
// which avoids reading an int32_t through a byte pointer.
int32_t headerCount(const void* block) {
  int32_t n;
  std::memcpy(&n, static_cast<const uint8_t*>(block) - 4, 4);
  return n;
}
// The byte before the count holds a distance. Five bytes of header plus up to 31 bytes of
// alignment padding give the range 5 to 36 checked below.
int headerDistance(const void* block) { return static_cast<const uint8_t*>(block)[-5]; }

TEST(VertexBlocks, EveryAllowedSizeIsAlignedWithItsHeaderAndFullyWritable) {
  // 1 and 500000 are the two ends of the allowed range; the others include counts on either side
  // of round sizes.
  for (int count : {1, 2, 3, 31, 1024, 4097, 500000}) {
    void* block = CMini3D::alloc32(count);
    ASSERT_NE(block, nullptr) << count;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u) << count;
    EXPECT_EQ(headerCount(block), count);
    EXPECT_GE(headerDistance(block), 5) << count;
    EXPECT_LE(headerDistance(block), 36) << count;
    // The whole block belongs to it (the address sanitizer watches the edges).
    std::memset(block, 0xA5, size_t(count) * 32);
    CMini3D::free32(block);
  }
}

// Exit code 7 can only come from the end of the block: free32 stopping the program would give
// another code, and a non-null result from realloc32 gives 8.
TEST(VertexBlocks, NullIsNotABlockToFree) {
  // Releasing nothing neither stops the program nor touches memory: the
  // child runs on to its own exit.
  EXPECT_EXIT(
      {
        CMini3D::free32(nullptr);
        const bool none = CMini3D::realloc32(nullptr, 0) == nullptr;
        std::exit(none ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(VertexBlocks, GrowingKeepsTheFirstVerticesAndTheSameSizeKeepsTheBlock) {
  void* block = CMini3D::alloc32(4);
  SVertex* v = static_cast<SVertex*>(block);
  for (int i = 0; i < 4; ++i) v[i] = SVertex{float(i), float(i * 2), float(i * 3), 0, 1, 0, 0.5f, 0.25f};
  // An unchanged count returns the same pointer, so callers may ask again without losing their
  // block.
  EXPECT_EQ(CMini3D::realloc32(block, 4), block);
  // From here on only the returned pointer may be used; the old one is given up to realloc32. The
  // chain goes on from grown to shrunk.
  void* grown = CMini3D::realloc32(block, 1000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(headerCount(grown), 1000);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 32, 0u);
  const SVertex* g = static_cast<const SVertex*>(grown);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g[i].x, float(i));
    EXPECT_EQ(g[i].z, float(i * 3));
    EXPECT_EQ(g[i].v, 0.25f);
  }
  void* shrunk = CMini3D::realloc32(grown, 2);
  EXPECT_EQ(headerCount(shrunk), 2);
  EXPECT_EQ(static_cast<const SVertex*>(shrunk)[1].y, 2.0f);
  // Count 0 is accepted here and gives null, whereas alloc32 stops the program on 0. A null block
  // with a count, as below, acts as a fresh reservation.
  EXPECT_EQ(CMini3D::realloc32(shrunk, 0), nullptr);
  void* fresh = CMini3D::realloc32(nullptr, 7);
  EXPECT_EQ(headerCount(fresh), 7);
  CMini3D::free32(fresh);
}

TEST(VertexBlocks, TheStartReservesTheScratchBlockAndTheStopReturnsIt) {
  // An earlier test may have left the front end started, so it is stopped first to get a known
  // null scratch pointer.
  CMini3D::kill();
  ASSERT_EQ(gScratchVertices, nullptr);
  EXPECT_EQ(CMini3D::init(), 1);
  ASSERT_NE(gScratchVertices, nullptr);
  EXPECT_EQ(headerCount(gScratchVertices), kScratchVertexCount);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gScratchVertices) % 32, 0u);
  CMini3D::kill();
  EXPECT_EQ(gScratchVertices, nullptr);
}

using VertexBlocksDeathTest = ::testing::Test;

TEST_F(VertexBlocksDeathTest, CountsOutsideTheLimitsStopTheProgram) {
  struct Case {
    int count;
    const char* message;
  } cases[] = {{0, "CMini3D::alloc32 - vertexCount=0"},
               {500001, "CMini3D::alloc32 - vertexCount=500001"},
               {-3, "CMini3D::alloc32 - vertexCount=-3"}};
  // EXPECT_EXIT runs each call in a child process, so the test itself goes on after the program
  // has been stopped.
  for (const Case& c : cases) EXPECT_EXIT(CMini3D::alloc32(c.count), ::testing::ExitedWithCode(1), c.message);
  void* block = CMini3D::alloc32(8);
  EXPECT_EXIT(CMini3D::realloc32(block, 500001), ::testing::ExitedWithCode(1),
              "CMini3D::realloc32 - vertexCount=500001");
  EXPECT_EXIT(CMini3D::realloc32(block, -1), ::testing::ExitedWithCode(1), "CMini3D::realloc32 - vertexCount=-1");
  CMini3D::free32(block);
}

TEST_F(VertexBlocksDeathTest, AMisalignedBlockStopsTheProgram) {
  void* block = CMini3D::alloc32(8);
  // Four bytes into a 32-byte aligned block can never be aligned itself. The alignment check has
  // to come before the header is used, because the bytes before this pointer are not a header.
  void* inside = static_cast<uint8_t*>(block) + 4;
  EXPECT_EXIT(CMini3D::free32(inside), ::testing::ExitedWithCode(1), "CMini3D::free32 - pointer isn't aligned!");
  EXPECT_EXIT(CMini3D::realloc32(inside, 4), ::testing::ExitedWithCode(1),
              "CMini3D::realloc32 - pointer isn't aligned!");
  CMini3D::free32(block);
}

TEST_F(VertexBlocksDeathTest, AnOverwrittenHeaderStopsTheProgram) {
  void* block = CMini3D::alloc32(8);
  uint8_t* b = static_cast<uint8_t*>(block);
  const int distance = b[-5];
  // A count of 0 is never written by a successful reservation, so finding it means the header was
  // overwritten.
  const int32_t bad = 0;
  std::memcpy(b - 4, &bad, 4);
  // The expected text is a regular expression, so the parentheses are escaped. The distance
  // depends on where the memory landed and has to be read from the block.
  const std::string freeMessage = "CMini3D::free32 - memory corrupt \\(diff=" + std::to_string(distance) + ", sz=0\\)";
  EXPECT_EXIT(CMini3D::free32(block), ::testing::ExitedWithCode(1), freeMessage);
  EXPECT_EXIT(CMini3D::realloc32(block, 16), ::testing::ExitedWithCode(1),
              "CMini3D::realloc32 - memory corrupt \\(diff=" + std::to_string(distance) + ", sz=0\\)");
  // A distance byte outside 5..36 is caught too.
  const int32_t good = 8;
  // The count is made valid again so that only the distance byte can trigger the next stop.
  std::memcpy(b - 4, &good, 4);
  b[-5] = 40;
  EXPECT_EXIT(CMini3D::free32(block), ::testing::ExitedWithCode(1),
              "CMini3D::free32 - memory corrupt \\(diff=40, sz=8\\)");
  // The true distance must be back before the real release, or free32 would stop the test program
  // itself.
  b[-5] = uint8_t(distance);
  CMini3D::free32(block);
}

}  // namespace
