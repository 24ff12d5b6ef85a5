#include "render/texture_cache.h"

namespace {
int gCapacity = 0;
}

void initTexture(int entries) { gCapacity = entries > 0 ? entries : 0; }
void killTexture() { gCapacity = 0; }
int textureCacheCapacity() { return gCapacity; }
