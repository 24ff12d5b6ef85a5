// The texture cache: every texture of the game is named by a texture
// reference (cache handle and file name in the folder "art"), loaded on first
// use into one global cache of decoded textures, and selected either through
// the bound renderer driver (select or upload) or, without an active driver,
// into the current-texture globals that the software drawing routines read.
// Once full, the cache replaces the least recently selected texture. A
// texture that cannot be loaded stops the program ("Can't load texture %s:
// %s"). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "drivers/common/driver_interface.h"

constexpr int32_t kTextureRefKind = 13;       // type number every texture reference carries
constexpr int32_t kTextureCacheSlots = 1500;  // slots of the cache (the start-up capacity)
constexpr int32_t kTextureStages = 8;         // texture stages with a current texture
constexpr int32_t kTextureNameSize = 64;      // name field of a reference and a slot

// A texture reference: 72 bytes, owned by its holder, copied freely. The
// handle is only a hint (the slot that last held the texture); the name is
// the file relative to "art", empty for no texture.
struct STextureRef {
  int32_t kind;    // kTextureRefKind; not read by the texture code
  int32_t handle;  // cache slot of the last find or load
  char name[kTextureNameSize];
};
static_assert(sizeof(STextureRef) == 72 && offsetof(STextureRef, handle) == kTextureRefHandleOffset &&
              offsetof(STextureRef, name) == kTextureRefNameOffset);

// The compact reference of static name tables and texture lists: the same
// fields with a 16-byte name (at most 15 characters).
struct SCompactTextureRef {
  int32_t kind;
  int32_t handle;
  char name[16];
};
static_assert(sizeof(SCompactTextureRef) == 24);

// One cache slot. A slot holds palette indices with a palette (and an
// optional opacity plane), or 32-bit texels; never both. The slot owns its
// blocks.
struct STextureSlot {
  int32_t size;  // side in texels: 32 .. 2048, a power of two
  char name[kTextureNameSize];
  uint8_t* pixels;       // size x size palette indices, row by row
  uint8_t* opacity;      // size x size opacities (0 transparent .. 255 opaque) or null
  uint8_t* palette;      // 768 bytes: red, green, blue of 256 entries, or null
  uint32_t* texels;      // size x size texels, bytes blue, green, red, alpha, or null
  uint32_t stamp;        // select counter at the last select
  int32_t fromMemory;    // filled by createTexture rather than from a file
  int32_t driverHandle;  // handle for selectTextureByHandle
  int32_t hasAlpha;      // the 32-bit texels carry opacity
  uint32_t lastFrame;    // statistics frame of the last select
};

// Select modes of CTextureCache::select.
enum : int32_t { kTextureSelect = 0, kTextureUpload = 1, kTextureUploadBgra = 2 };

class CTextureCache {
 public:
  // Takes the slot for a new texture: the next never-used one, else the least
  // recently selected; its blocks are freed and it is cleared.
  int findFreeSlot();
  // Loads a texture file from "art" into a free slot: the slot, or -1 with
  // the reason in gTextureFailReason.
  int load(const char* name);
  // The slot holding name (without regard to case), trying the hint first; -1 when absent.
  int find(int hint, const char* name) const;
  // Makes the reference's slot the current texture of a stage (kTextureSelect,
  // kTextureUpload or kTextureUploadBgra). A handle outside the slots in use does nothing.
  void select(const STextureRef& ref, int mode, int stage);
  // Passes the reference's slot to the driver again (stage 0) while a driver is active.
  void upload(const STextureRef& ref);
  // Empties every slot and asks the driver to empty its own copies.
  void clear();
  // Uploads every slot in use again (after the driver lost its textures).
  void restoreAll();
  // Texture counts by size and the select counts since the last report, into text.
  void report(char* text, size_t textSize);
  // Selects the slot's driver handle through the driver (fatal for a handle out of range).
  void selectTextureByHandle(const STextureRef& ref, int argument);
  // Writes the names of the textures of one size, or for size 0 the memory they use.
  void list(FILE* output, int size) const;

  int32_t capacity;  // slots used as the cache (at most kTextureCacheSlots)
  int32_t wrapped;   // every slot has been handed out once
  STextureSlot slots[kTextureCacheSlots];
  int32_t nextFree;        // next never-used slot; also the number of slots to search
  uint32_t selectCounter;  // stamps the slots at each select
};

extern CTextureCache* gTextureCache;  // the one cache, null before initTexture
extern char gTextureFailReason[256];  // why the last load failed
// The loaded situation's default-palette flag, or null: while it holds 1, a
// raw texture of 32 to 256 texels without its own palette takes "default.act".
extern const int32_t* gSituationDefaultPalette;

// Current-texture globals, written by every select and read by the software
// drawing routines. Before any select (and after the cache is cleared) the
// texels are null and the mapping values are those of a 256 x 256 texture.
extern int32_t gTextureSize;            // side of the current texture
extern uint8_t* gTextureTexels;         // its palette indices, or its 32-bit texels (bytes B, G, R, A)
extern uint8_t* gTextureOpacity;        // its opacity plane or null
extern uint8_t* gTexturePalette;        // its palette or null
extern int32_t gTextureIsBgra;          // gTextureTexels holds 32-bit texels
extern uint32_t gTextureColors32[256];  // the palette as screen pixels (32 bpp) or 0x00RRGGBB
extern uint16_t gTextureColors16[256];  // the palette as 16-bit screen pixels
// Texel addressing: offset = ((u >> shiftU) & maskU) + ((v >> shiftV) & maskV)
// for 8.24 coordinates; log2 is the log2 of the side.
extern int32_t gTextureShiftU, gTextureShiftV, gTextureMaskU, gTextureMaskV, gTextureLog2;

// Start-up and shutdown: creates the cache with the given capacity (1 to
// kTextureCacheSlots) / frees it with every texture.
void initTexture(int capacity);
void killTexture();

// Finds (or loads) the reference's texture, stores its slot in the handle and
// selects it on the stage (0 .. kTextureStages - 1). An empty name does
// nothing. A texture that cannot be loaded is logged ("TEXTURE FAIL: ", the
// name and the reason) and stops the program.
void loadTexture(STextureRef& ref, int stage);
void loadTexture(SCompactTextureRef& ref, int stage);
// Puts a texture from memory into the cache under the reference's name
// (reusing the slot of that name) and uploads it on stage 0. The cache takes
// the blocks over (new[] blocks; palette 768 bytes; opacity may be null).
void createTexture(STextureRef& ref, int size, uint8_t* pixels, uint8_t* palette, uint8_t* opacity);
void createTextureBgra(STextureRef& ref, int size, uint32_t* texels, int hasAlpha);
// loadTexture on stage 0, then an upload to the driver.
void reloadTexture(STextureRef& ref);
// Caches a raw texture at twice its size while textures reach the screen at
// half size (useAGPFlag 0); name, when given, is copied into the reference first.
void cacheTextureAtFullSize(STextureRef& ref, const char* name);
// 1 when the reference's texture is in the cache (0 for an empty name).
int isTextureCached(const STextureRef& ref);
int isTextureCached(const SCompactTextureRef& ref);
// Empties the cache and unfreezes it.
void resetTextureCache();
// From now on a full cache is reported (it still replaces its oldest texture).
void freezeTextureCache();
// 1 between freezeTextureCache and the next resetTextureCache.
int isTextureCacheFrozen();
// Uploads every cached texture to the driver again.
void restoreTextureCache();
// The cache's usage report into text.
void reportTextureUsage(char* text, size_t textSize);
// A reference to the current texture of a stage (kind 13; empty for a stage
// out of range); the record is overwritten by the next call.
const STextureRef& getCurrentTexture(int stage);
// Number of slots in use.
int getTextureCount();
// Stores an option that nothing reads.
void setTextureOption(int option);
// Puts a 64 x 64 magenta and green checkerboard into the cache under the reference's name.
void makeCheckerTexture(STextureRef& ref);
// Steps the reference through the cached textures: the first / next slot with
// a name; at the end the reference is cleared with handle 0x7ffffff0. 1 while a texture was found.
int firstCachedTexture(STextureRef& ref);
int nextCachedTexture(STextureRef& ref);
