// Vertex blocks: separate heap allocations of 32-byte vertices, aligned to
// 32 bytes, with a guard header just before the block that the release
// checks: the vertex count in the word at block - 4 and the distance from the
// allocation's start in the byte at block - 5.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/system/fatal_error.h"
#include "render/mini3d.h"
#include "render/source_modules.h"

namespace {

constexpr size_t kVertexBytes = 32;
constexpr size_t kHeaderRoom = 36;  // the block starts 5 to 36 bytes into the allocation
constexpr int kMinDistance = 5;
constexpr int kMaxDistance = 36;

bool validCount(int count) { return count >= 1 && count <= kMaxVertexBlockCount; }

int32_t storedCount(const uint8_t* block) {
  int32_t count;
  std::memcpy(&count, block - 4, 4);
  return count;
}

// Checks a block's alignment and header (fatal with the caller's name) and
// returns the start of its allocation.
uint8_t* checkedAllocation(void* block, const char* caller) {
  if (reinterpret_cast<uintptr_t>(block) & (kVertexBytes - 1))
    FATAL_ERROR_IN(kMini3DModule, "CMini3D::%s - pointer isn't aligned!", caller);
  uint8_t* b = static_cast<uint8_t*>(block);
  const int distance = b[-5];
  const int32_t count = storedCount(b);
  if (distance < kMinDistance || distance > kMaxDistance || !validCount(count))
    FATAL_ERROR_IN(kMini3DModule, "CMini3D::%s - memory corrupt (diff=%d, sz=%d)", caller, distance, count);
  return b - distance;
}

}  // namespace

void* CMini3D::alloc32(int count) {
  if (!validCount(count)) FATAL_ERROR_IN(kMini3DModule, "CMini3D::alloc32 - vertexCount=%d", count);
  uint8_t* start = static_cast<uint8_t*>(std::malloc(size_t(count) * kVertexBytes + kHeaderRoom));
  if (!start) FATAL_ERROR_IN(kMini3DModule, "CMini3D::allocVertexBuffer - Allocation of %d vertex failed", count);
  const uintptr_t s = reinterpret_cast<uintptr_t>(start);
  uint8_t* block = start + (((s + kHeaderRoom) & ~uintptr_t(kVertexBytes - 1)) - s);
  const int32_t stored = count;
  std::memcpy(block - 4, &stored, 4);
  block[-5] = uint8_t(block - start);
  return block;
}

void CMini3D::free32(void* block) {
  if (!block) return;
  std::free(checkedAllocation(block, "free32"));
}

void* CMini3D::realloc32(void* block, int count) {
  if (count == 0) {
    free32(block);
    return nullptr;
  }
  if (!validCount(count)) FATAL_ERROR_IN(kMini3DModule, "CMini3D::realloc32 - vertexCount=%d", count);
  if (!block) return alloc32(count);
  uint8_t* start = checkedAllocation(block, "realloc32");
  const int32_t old = storedCount(static_cast<uint8_t*>(block));
  if (old == count) return block;
  void* fresh = alloc32(count);
  std::memcpy(fresh, block, size_t(count < old ? count : old) * kVertexBytes);
  std::free(start);
  return fresh;
}
