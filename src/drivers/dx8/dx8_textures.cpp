// The Direct3D drivers' texture cache: one entry per cache handle of the
// game, holding the device texture of the picture last given under that
// handle. A picture is converted (palette expansion, half size, mip levels,
// 5-6-5 or 4-4-4-4 packing) and uploaded through the staging surfaces only
// when its entry does not hold it already, or when the game updates it.
#include <cstring>
#include <vector>

#include "drivers/dx8/dx8_driver_internal.h"

namespace dx8 {

namespace {

constexpr int32_t kTextureEntries = 4096;
constexpr int kSlots = 8;
constexpr int kStagingSides = 11;  // 1, 2, 4 ... 1024

struct STextureEntry {
  Texture* texture = nullptr;
  int32_t opaque = 0;
  int32_t size = 0;      // requested side
  int32_t usedSize = 0;  // the side stored
  Format format = kFormatUnknown;
  char name[kTextureRefNameSize] = {};
};

STextureEntry gEntries[kTextureEntries];
BaseTexture* gSlots[kSlots];
int32_t gLastHandle = 0;
Surface* gStagingAlpha[kStagingSides];
Surface* gStaging565[kStagingSides];

// The picture of the select or update being served.
struct SPicture {
  const uint8_t* indices = nullptr;
  const uint8_t* palette = nullptr;  // 256 x red, green, blue
  const uint8_t* opacity = nullptr;
  const uint32_t* pixels = nullptr;  // 0xAARRGGBB
  bool present() const { return pixels || (indices && palette); }
};

// The picture as 0xAARRGGBB words, level after level.
std::vector<uint32_t> gChain;

bool fullSizeTextures() { return !gUseAGPFlag || *gUseAGPFlag != 0; }

bool validSide(int32_t size) { return size >= 32 && size <= 1024 && (size & (size - 1)) == 0; }

int32_t log2Of(int32_t side) {
  int32_t n = 0;
  while ((1 << n) < side) ++n;
  return n;
}

// The 2 x 2 average of four texels on all channels at once, halving with
// truncation at every step.
uint32_t averageTexel(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t m = 0x7F7F7F7F;
  const uint32_t bottom = ((((c >> 1) & m) + ((d >> 1) & m)) >> 1) & m;
  const uint32_t top = ((((a >> 1) & m) + ((b >> 1) & m)) >> 1) & m;
  return bottom + top;
}

// The picture's levels from side `size` down: returns the chain (the
// caller's pixels themselves when they serve as the only level).
const uint32_t* buildChain(const SPicture& picture, int32_t size) {
  const bool mipMapped = (size & gSettings.mipMapFlag) != 0;
  const bool reduce = !fullSizeTextures() || mipMapped;
  if (picture.pixels && !reduce) return picture.pixels;

  size_t length = 0;
  for (int32_t s = size; s >= 1; s /= 2) length += size_t(s) * size_t(s);
  gChain.resize(length);
  uint32_t* top = gChain.data();
  const size_t texels = size_t(size) * size_t(size);
  if (picture.pixels) {
    std::memcpy(top, picture.pixels, texels * sizeof(uint32_t));
  } else {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
      colours[i] = uint32_t(picture.palette[i * 3]) << 16 | uint32_t(picture.palette[i * 3 + 1]) << 8 |
                   uint32_t(picture.palette[i * 3 + 2]);
    if (picture.opacity) {
      for (size_t i = 0; i < texels; ++i) top[i] = colours[picture.indices[i]] | uint32_t(picture.opacity[i]) << 24;
    } else {
      // Without an opacity plane every texel is opaque but those of a pure
      // black palette entry, which are fully transparent. Such a picture is
      // stored without alpha (R5G6B5), so both kinds show black.
      for (int i = 0; i < 256; ++i)
        if (colours[i]) colours[i] |= 0xFF000000u;
      for (size_t i = 0; i < texels; ++i) top[i] = colours[picture.indices[i]];
    }
  }
  if (!reduce) return top;
  const uint32_t* above = top;
  uint32_t* level = top + texels;
  for (int32_t side = size / 2; side >= 1; side /= 2) {
    const int32_t aboveSide = side * 2;
    for (int32_t y = 0; y < side; ++y) {
      const uint32_t* row0 = above + size_t(y) * 2 * size_t(aboveSide);
      const uint32_t* row1 = row0 + aboveSide;
      for (int32_t x = 0; x < side; ++x)
        level[size_t(y) * size_t(side) + size_t(x)] =
            averageTexel(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]);
    }
    // Half-size textures without mip levels need the first reduced level only.
    if (!mipMapped) break;
    above = level;
    level += size_t(side) * size_t(side);
  }
  return top;
}

uint16_t to565(uint32_t w) { return uint16_t(((w >> 19) & 0x1F) << 11 | ((w >> 10) & 0x3F) << 5 | ((w >> 3) & 0x1F)); }

uint16_t to4444(uint32_t w) {
  return uint16_t(((w >> 28) & 0xF) << 12 | ((w >> 20) & 0xF) << 8 | ((w >> 12) & 0xF) << 4 | ((w >> 4) & 0xF));
}

// Takes a texture out of every slot that holds it.
void dropFromSlots(const BaseTexture* texture) {
  for (BaseTexture*& s : gSlots)
    if (s == texture) s = nullptr;
}

void releaseEntry(STextureEntry& e) {
  if (!e.texture) return;
  dropFromSlots(e.texture);
  e.texture->release();
  e.texture = nullptr;
}

void createEntryTexture(STextureEntry& e, int32_t size, bool opaque, const char* name) {
  const int32_t used = fullSizeTextures() ? size : size / 2;
  const Format format = opaque ? kFormatR5G6B5 : gBitsPerPixel == 16 ? kFormatA4R4G4B4 : kFormatA8R8G8B8;
  uint32_t levels = 1;
  if (size & gSettings.mipMapFlag) {
    if (used < 16 || used > 1024) driverFatal("Unknown texture size : %d", size);
    const int32_t chain = log2Of(used) + 1;
    levels = uint32_t(gSettings.mipLevelCount < chain ? gSettings.mipLevelCount : chain);
  }
  releaseEntry(e);
  e.opaque = opaque ? 1 : 0;
  e.size = size;
  e.usedSize = used;
  e.format = format;
  std::memcpy(e.name, name, kTextureRefNameSize);
  if (gDevice->createTexture(uint32_t(used), uint32_t(used), levels, 0, format, kPoolDefault, &e.texture) != kOk) {
    e.texture = nullptr;
    driverFatal("Out of texture memory.  Please lower the texture detail, resolution, or bit depth");
  }
}

void uploadEntry(STextureEntry& e, const SPicture& picture) {
  if (!picture.present()) return;
  if (!validSide(e.size)) driverFatal("Unknown texture size : %d", e.size);
  const uint32_t* chain = buildChain(picture, e.size);
  const bool opaque = e.opaque != 0;
  const uint32_t levels = e.texture->levelCount();
  for (uint32_t level = 0; level < levels; ++level) {
    const int32_t side = e.usedSize >> level;
    const int32_t index = log2Of(side);
    Surface* staging = opaque ? gStaging565[index] : gStagingAlpha[index];
    LockedRect locked;
    if (!staging || staging->lockRect(locked, nullptr, kLockNoSysLock) != kOk) driverFatal("Unable to lock source texture");
    const uint32_t* source = findSourceLevel(chain, e.size, side);
    for (int32_t y = 0; y < side; ++y) {
      const uint32_t* from = source + size_t(y) * size_t(side);
      uint8_t* row = static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
      if (opaque) {
        uint16_t* to = reinterpret_cast<uint16_t*>(row);
        for (int32_t x = 0; x < side; ++x) to[x] = to565(from[x]);
      } else if (e.format == kFormatA4R4G4B4) {
        uint16_t* to = reinterpret_cast<uint16_t*>(row);
        for (int32_t x = 0; x < side; ++x) to[x] = to4444(from[x]);
      } else {
        std::memcpy(row, from, size_t(side) * sizeof(uint32_t));
      }
    }
    if (staging->unlockRect() != kOk) driverFatal("Unable to unlock texture level");
    Surface* target = nullptr;
    if (e.texture->getSurfaceLevel(level, &target) != kOk || !target) driverFatal("Can't get surface level on texture");
    if (gDevice->copyRects(staging, nullptr, 0, target, nullptr) != kOk) driverFatal("CopyRects failed.");
    target->release();
  }
}

// Select (update false) or update (true) of either picture form.
int32_t serveTexture(const STextureRef* ref, int32_t size, const SPicture& picture, bool opaque, int32_t slot,
                     bool update) {
  const int32_t handle = textureRefHandle(ref);
  if (!ref || handle < 0 || handle >= kTextureEntries || slot < 0 || slot >= kSlots || !gDevice) return 0;
  // The device makes textures of power-of-two sides only: another side is
  // reported as the bad size it is, not as the device's refusal.
  if (size <= 0 || (size & (size - 1)) != 0) driverFatal("Unknown texture size : %d", size);
  char name[kTextureRefNameSize] = {};
  copyTextureRefName(ref, name);
  STextureEntry& e = gEntries[handle];
  const bool holds = e.texture && e.size == size && e.opaque == (opaque ? 1 : 0) && sameTextureName(e.name, name);
  if (!holds) createEntryTexture(e, size, opaque, name);
  // An upload leaves the texture in slot 0 as well, whatever slot is named.
  if ((!holds || update) && picture.present()) {
    uploadEntry(e, picture);
    gSlots[0] = e.texture;
  }
  gLastHandle = handle;
  gSlots[slot] = e.texture;
  return 1;
}

int32_t servePalettised(const STextureRef* ref, int32_t size, const uint8_t* indices, const uint8_t* palette,
                        const uint8_t* opacity, int32_t slot, bool update) {
  SPicture p;
  p.indices = indices;
  p.palette = palette;
  p.opacity = opacity;
  return serveTexture(ref, size, p, opacity == nullptr, slot, update);
}

int32_t serveBgra(const STextureRef* ref, int32_t size, const uint32_t* pixels, int32_t hasAlpha, int32_t slot,
                  bool update) {
  SPicture p;
  p.pixels = pixels;
  return serveTexture(ref, size, p, hasAlpha == 0, slot, update);
}

}  // namespace

void createStagingSurfaces() {
  const Format alpha = gBitsPerPixel == 16 ? kFormatA4R4G4B4 : kFormatA8R8G8B8;
  char step[64];
  for (int i = 0; i < kStagingSides; ++i) {
    const uint32_t side = 1u << i;
    std::snprintf(step, sizeof step, "Create alpha source buffer %d", i);
    checkResult(gDevice->createImageSurface(side, side, alpha, &gStagingAlpha[i]), step);
    std::snprintf(step, sizeof step, "Create 565 source buffer %d", i);
    checkResult(gDevice->createImageSurface(side, side, kFormatR5G6B5, &gStaging565[i]), step);
  }
}

void releaseStagingSurfaces() {
  for (int i = 0; i < kStagingSides; ++i) {
    if (gStagingAlpha[i]) gStagingAlpha[i]->release();
    if (gStaging565[i]) gStaging565[i]->release();
    gStagingAlpha[i] = gStaging565[i] = nullptr;
  }
}

void releaseCachedTextures() {
  for (STextureEntry& e : gEntries) {
    releaseEntry(e);
    e = STextureEntry{};
  }
  forgetSlots();
}

BaseTexture* slotTexture(int32_t slot) { return slot >= 0 && slot < kSlots ? gSlots[slot] : nullptr; }

bool setSlotTexture(int32_t slot, BaseTexture* texture) {
  if (slot < 0 || slot >= kSlots) return false;
  gSlots[slot] = texture;
  return true;
}

void forgetSlots() {
  for (BaseTexture*& s : gSlots) s = nullptr;
}

}  // namespace dx8

using namespace dx8;

int32_t APIDLLselectTexture(const STextureRef* ref, int32_t size, const uint8_t* indices, const uint8_t* palette,
                            const uint8_t* opacity, int32_t slot) {
  return servePalettised(ref, size, indices, palette, opacity, slot, false);
}

int32_t APIDLLupdateTexture(const STextureRef* ref, int32_t size, const uint8_t* indices, const uint8_t* palette,
                            const uint8_t* opacity, int32_t slot) {
  return servePalettised(ref, size, indices, palette, opacity, slot, true);
}

int32_t APIDLLselectTextureBGRA(const STextureRef* ref, int32_t size, const uint32_t* pixels, int32_t hasAlpha,
                                int32_t slot) {
  return serveBgra(ref, size, pixels, hasAlpha, slot, false);
}

int32_t APIDLLupdateTextureBGRA(const STextureRef* ref, int32_t size, const uint32_t* pixels, int32_t hasAlpha,
                                int32_t slot) {
  return serveBgra(ref, size, pixels, hasAlpha, slot, true);
}

#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING

int32_t APIDLLselectTextureByHandle(int32_t handle, int32_t slot) {
  if (handle < 0 || handle >= kTextureEntries || slot < 0 || slot >= kSlots) return 0;
  gSlots[slot] = gEntries[handle].texture;
  return 1;
}

int32_t APIDLLgetTextureHandle() { return gLastHandle; }

#endif

int32_t APIDLLgetTextureInfo(int32_t size) {
  int32_t n = 0;
  for (const STextureEntry& e : gEntries) n += e.texture && e.size == size ? 1 : 0;
  return n;
}

int32_t APIDLLresetTextureCache() {
  if (gDevice)
    for (uint32_t stage = 0; stage < 4; ++stage) gDevice->setTexture(stage, nullptr);
  forgetStageTextures();
  releaseCachedTextures();
  return 1;
}
