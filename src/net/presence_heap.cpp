/*
 * Serves the presence kit's memory requests from a heap laid over one static arena. Once
 * registerGameSpyAllocator has handed the hooks over, the kit's allocations, reallocations and
 * frees all work on that heap. Allocating sets the heap up on first use, so no separate start-up
 * call is needed.
 */
#include "net/presence_heap.h"

#include <cstdint>
#include <cstring>

#include "foundation/system/fatal_error.h"
#include "platform/presence_kit.h"

namespace {

alignas(8) uint8_t gPresenceArena[kPresenceArenaSize];
SHeap gPresenceHeap;
bool gPresenceHeapReady = false;

// The arena's heap sizes are 32-bit; anything larger cannot fit anyway.
int32_t arenaSize(size_t size) { return size > size_t(INT32_MAX) ? INT32_MAX : int32_t(size); }

}  // namespace

// The source file and lines that the hooks' fatal reports name.
const char kPresenceHeapErrorFile[] = "gamespy/gspyheap";

void gameSpyHeapInit() {
  // The flag keeps later calls from initialising the heap again under blocks already handed out.
  if (gPresenceHeapReady) return;
  heapInit(gPresenceHeap, kPresenceArenaSize, gPresenceArena);
  gPresenceHeapReady = true;
}

void* gameSpyMalloc(size_t size, const char* file, int line) {
  gameSpyHeapInit();
  void* block = heapAlloc(gPresenceHeap, arenaSize(size));
  // Null for a size of 0 is a normal result, not exhaustion.
  if (size > 0 && !block) {
    FATAL_ERROR_AT(kPresenceHeapErrorFile, 68, "gameSpyRealloc - out of memory at %s line %d", file ? file : "", line);
  }
  return block;
}

void* gameSpyRealloc(void* block, size_t size, const char* file, int line) {
  gameSpyHeapInit();
  void* moved = heapRealloc(gPresenceHeap, block, arenaSize(size));
  if (size > 0 && !moved) {
    FATAL_ERROR_AT(kPresenceHeapErrorFile, 78, "gameSpyRealloc - out of memory at %s line %d", file ? file : "", line);
  }
  return moved;
}

void gameSpyFree(void* block, const char*, int) { heapFree(gPresenceHeap, block); }

char* gameSpyStrdup(const char* text, const char* file, int line) {
  // A null text is copied as an empty one, giving a one-byte block.
  if (!text) text = "";
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(gameSpyMalloc(length + 1, file, line));
  std::memcpy(copy, text, length + 1);
  return copy;
}

const SHeap& gameSpyHeap() { return gPresenceHeap; }

void registerGameSpyAllocator() {
  // The kit receives a pointer, so the table is static and outlives this call.
  static const plat::PresenceAllocator allocator{gameSpyMalloc, gameSpyRealloc, gameSpyFree};
  plat::setPresenceAllocator(&allocator);
}
