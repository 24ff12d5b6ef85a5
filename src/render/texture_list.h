// Texture lists: the numbered textures of a level's terrain. Terrain cells
// name their texture by its index in the list; each entry also carries the
// surface type and the ground-cover (scrub) type that the terrain gives to
// ground covered by it. Lists are small text files in the folder "data".
// One global list exists; the terrain holds a pointer to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "render/texture_cache.h"

class CInStream;
class COutStream;

constexpr int kTextureListCapacity = 1024;

class CTextureList {
 public:
  // Reads a list from the folder "data"; a missing or malformed file is fatal.
  void load(const char* fileName);
  void read(CInStream* input);
  // The same, refusing a malformed list with the reason in error (false).
  bool read(CInStream* input, char* error, size_t errorSize);
  // Writes the list (version 1) into the folder "data". secondTextures are
  // the terrain cells' second (shadow-layer) texture numbers: the entries
  // they name are written as the shadow textures.
  void save(const char* fileName, std::span<const uint16_t> secondTextures = {});
  void write(COutStream* output, std::span<const uint16_t> secondTextures = {});

  // Loads every entry into the texture cache (stage 0).
  void selectAll();
  // Selects entry index & 0xFFF on stage 0; an index not below count is fatal.
  void select(int index);
  // Reloads and uploads an entry's texture again.
  void modify(int index);

  int32_t count = 0;
  SCompactTextureRef entries[kTextureListCapacity] = {};
  int32_t surfaceTypes[kTextureListCapacity] = {};  // surface codes (multiples of 100)
  uint8_t scrubTypes[kTextureListCapacity] = {};  // ground-cover kinds, 0 for none; the terrain draws levels 0..3
};

extern CTextureList gTextureList;
