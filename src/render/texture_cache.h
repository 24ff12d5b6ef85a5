// The game's texture cache.
#pragma once

// Creates the cache with room for the given number of textures.
void initTexture(int entries);
// Frees the cache and every texture in it.
void killTexture();
// Number of entries the cache was created with (0 when not started).
int textureCacheCapacity();
