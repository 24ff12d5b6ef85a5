#include "render/mini3d.h"

#include <cstdlib>
#include <cstring>

#include "foundation/fatal_error.h"

namespace {

constexpr int kVertexSize = 32;
constexpr int kMaxVertices = 500000;
constexpr uint32_t kGuard = 0x33444D56;  // marks a live block's header

// Each block starts with a 32-byte header: guard word and vertex count.
struct BlockHeader {
  uint32_t guard;
  int32_t count;
  uint8_t pad[24];
};
static_assert(sizeof(BlockHeader) == 32);

int gBlocksInUse = 0;

}  // namespace

void CMini3D::init() {}
void CMini3D::kill() {}

void* CMini3D::alloc32(int count) {
  if (count < 1 || count > kMaxVertices) FATAL_ERROR("CMini3D::alloc32 - bad vertex count %d", count);
  size_t bytes = sizeof(BlockHeader) + size_t(count) * kVertexSize;
  void* raw = std::aligned_alloc(32, bytes);
  if (!raw) FATAL_ERROR("CMini3D::alloc32 - out of memory for %d vertices", count);
  std::memset(raw, 0, bytes);
  BlockHeader* h = static_cast<BlockHeader*>(raw);
  h->guard = kGuard;
  h->count = count;
  ++gBlocksInUse;
  return h + 1;
}

void CMini3D::free32(void* block) {
  if (!block) return;
  BlockHeader* h = static_cast<BlockHeader*>(block) - 1;
  if (h->guard != kGuard) FATAL_ERROR("CMini3D::free32 - bad block");
  h->guard = 0;
  --gBlocksInUse;
  std::free(h);
}

int CMini3D::blocksInUse() { return gBlocksInUse; }
