// The presence kit's memory: one fixed arena of 256 KiB with a heap of its
// own, so the kit can never hold more than the arena and a leak in it cannot
// grow the process. Running out of the arena is a fatal error. The hooks set
// the arena up on first use; the kit calls them with its own file and line.
#pragma once

#include <cstddef>

#include "foundation/system/fixed_heap.h"

constexpr int kPresenceArenaSize = 262144;

// Sets the arena up once (each hook also does on first use).
void gameSpyHeapInit();
// A block of the arena; null for a size of 0. Exhaustion is fatal
// ("gameSpyRealloc - out of memory at <file> line <line>").
void* gameSpyMalloc(size_t size, const char* file, int line);
// The block moved to one of `size` bytes (never grown in place); a size of 0
// frees it and gives null. Exhaustion is fatal as above.
void* gameSpyRealloc(void* block, size_t size, const char* file, int line);
void gameSpyFree(void* block, const char* file, int line);
// A copy of the text and its terminator in the arena.
char* gameSpyStrdup(const char* text, const char* file, int line);

// The arena's heap (set up when a hook was first used).
const SHeap& gameSpyHeap();
// Makes these hooks the presence kit's allocator.
void registerGameSpyAllocator();
