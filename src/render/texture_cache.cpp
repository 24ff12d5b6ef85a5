/*
 * Keeps textures in a table of slots, filled from files in "art" or from blocks in memory, and
 * makes one of them current for the software routines and the renderer driver. A load by name
 * searches the slots first, reads the file on a miss, and then goes through select, which points
 * the globals at the slot's data and calls the driver when one is active. Slots are handed out in
 * order until the table is full; after that the slot selected longest ago is emptied and reused,
 * so the name identifies a texture and its handle is a hint. The slots own their pixel blocks,
 * while the globals merely borrow them. initTexture has to run before anything can be cached.
 */
#include "render/texture_cache.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <new>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/cockpit_utils.h"
#include "gfx2d/image_file.h"
#include "render/driver_binding.h"
#include "render/screen.h"
#include "render/source_modules.h"

CTextureCache* gTextureCache = nullptr;
// Emptied at the start of each CTextureCache::load and filled by the loader that fails; loadByName
// puts it into its fatal report.
char gTextureFailReason[256] = {};
// May be null. When it points to the value 1, small raw textures without a palette of their own
// use "default.act".
const int32_t* gSituationDefaultPalette = nullptr;

int32_t gTextureSize = 0;
// These pointers borrow the blocks of the slot selected last, so they are valid only as long as
// that slot keeps its blocks.
uint8_t* gTextureTexels = nullptr;
uint8_t* gTextureOpacity = nullptr;
uint8_t* gTexturePalette = nullptr;
// Tells how to read gTextureTexels: 1 means four bytes per texel and no palette, 0 means one
// palette index per texel.
int32_t gTextureIsBgra = 0;
uint32_t gTextureColors32[256] = {};
uint16_t gTextureColors16[256] = {};
// The starting shifts and masks are those of a 256 x 256 texture: 24 - 8 = 16, 24 - 2 * 8 = 8,
// 255, and 255 << 8 = 65280.
int32_t gTextureShiftU = 16, gTextureShiftV = 8, gTextureMaskU = 255, gTextureMaskV = 65280, gTextureLog2 = 0;

namespace {

const char kArt[] = "art";
constexpr int kStatSizes = 5;  // selects are counted for sizes 64 .. 1024
constexpr int kCheckerSize = 64;

// Slot last loaded or created for each stage. The load and create functions write it, not select,
// so restoring the cache leaves it alone.
int32_t gStageSlot[kTextureStages] = {};
// While set, the cache may still take new textures, but filling its last slot is fatal.
int32_t gFrozen = 0;
uint32_t gSelectCounts[kStatSizes][2] = {};  // [size][0 opaque, 1 alpha]
// Goes up by one with each report, so a "frame" here is the time between two reports. Slots
// remember it to show whether they were used in that time.
uint32_t gStatFrame = 0;
int32_t gTextureOption = 0;
STextureRef gCurrentTextureRef = {};

bool sameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

// log2 of a power of two from 1 to 2048, else -1.
int sideLog2(int size) {
  // Sizes that are not a power of two fall through to -1, so callers can test shape and range
  // together: 48 gives -1, 64 gives 6.
  for (int l = 0; l <= 11; ++l)
    if (size == (1 << l)) return l;
  return -1;
}

// Index of a size in the statistics, or -1.
int statIndex(int size) {
  // Sides such as 32 or 2048 can be cached but have no column in the statistics, so callers must
  // test for -1 before indexing.
  switch (size) {
    case 64:
      return 0;
    case 128:
      return 1;
    case 256:
      return 2;
    case 512:
      return 3;
    case 1024:
      return 4;
    default:
      return -1;
  }
}

// Every pointer must be null or come from new[]. Zeroing the record afterwards marks the slot
// empty, prevents a second delete, and sets its stamp to 0, which puts it at the front for reuse.
void freeSlot(STextureSlot& slot) {
  delete[] slot.pixels;
  delete[] slot.opacity;
  delete[] slot.palette;
  delete[] slot.texels;
  std::memset(&slot, 0, sizeof slot);
}

template <typename T>
T* allocBlock(size_t count, const char* who) {
  // The nothrow form gives null instead of an exception, so that a failure ends in the fatal
  // report with the caller's name. The block's contents are not initialised.
  T* block = new (std::nothrow) T[count];
  if (!block) FATAL_ERROR_IN(kTextureModule, "%s - Out of memory", who);
  return block;
}

// Declared separately to carry the attribute, which lets the compiler check the arguments against
// the format.
void setFailReason(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setFailReason(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatTextV(gTextureFailReason, sizeof gTextureFailReason, format, args);
  va_end(args);
}

// The name with its extension (text after the last dot) replaced.
void replaceExtension(char* out, size_t size, const char* name, const char* extension) {
  copyText(out, size, name);
  char* dot = std::strrchr(out, '.');
  // "grass.raw" becomes "grass.ACT"; a name without a dot is kept whole and gets the extension
  // added.
  if (dot) *dot = 0;
  appendText(out, size, extension);
}

bool hasRawExtension(const char* name) {
  // The last dot counts and case does not, so "a.b.RAW" is raw, while a name without a dot is not.
  const char* dot = std::strrchr(name, '.');
  return dot && sameName(dot + 1, "raw");
}

// Reads exactly count bytes of a file in "art" into out.
bool readArtBytes(const char* name, void* out, size_t count) {
  FILE* file = openFile(kArt, name, "rb");
  if (!file) return false;
  // A shorter file fails, but a longer one passes with its tail unread, so a palette file may
  // carry bytes after its 768 colour bytes.
  const bool ok = std::fread(out, 1, count, file) == count;
  std::fclose(file);
  return ok;
}

// A file of zero length counts as existing; reading it then fails for lack of bytes.
bool artFileExists(const char* name) { return getFileSize(kArt, name) >= 0; }

// The side of an 8-bit raw texture of the given length, or 0.
int rawSide8(int64_t length) {
  // Accepts 1024 bytes (side 32) up to 4194304 bytes (side 2048). Length alone is ambiguous: 4096
  // bytes is 64 x 64 here but 32 x 32 in rawSide32, so loadRaw lets the presence of a palette
  // decide.
  for (int side = 32; side <= 2048; side *= 2)
    if (length == int64_t(side) * side) return side;
  return 0;
}

// The side of a 32-bit raw texture of the given length, or 0.
int rawSide32(int64_t length) {
  for (int side = 32; side <= 1024; side *= 2)
    if (length == int64_t(side) * side * 4) return side;
  return 0;
}

// Fills a slot with palette indices: a side x side checkerboard of 4-texel
// squares in entries 254 (green) and 255 (magenta), all other entries black.
void fillChecker(STextureSlot& slot, int side) {
  slot.size = side;
  slot.pixels = allocBlock<uint8_t>(size_t(side) * side, "CTextureCache::load");
  slot.palette = allocBlock<uint8_t>(768, "CTextureCache::load");
  std::memset(slot.palette, 0, 768);
  // Palette entries are three bytes, red first: entry 254 gets its green byte set, entry 255 its
  // red and blue bytes.
  slot.palette[254 * 3 + 1] = 255;
  slot.palette[255 * 3 + 0] = 255;
  slot.palette[255 * 3 + 2] = 255;
  // Bit 2 of x and y changes every four texels, and the colour depends on whether the two bits
  // differ: x = 5, y = 2 gives 7 & 4, so 255; x = 5, y = 6 gives 3 & 4 = 0, so 254.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) slot.pixels[y * side + x] = ((x ^ y) & 4) ? 255 : 254;
  slot.fromMemory = 1;
}

// Loads a raw texture (with its ".ACT" palette and ".OPA" opacity beside it).
bool loadRaw(STextureSlot& slot, const char* name) {
  // The failure paths below return without freeing what the slot already holds; load empties the
  // slot when it gets false.
  const int32_t length = getFileSize(kArt, name);
  if (length < 0) {
    setFailReason("File not found");
    return false;
  }
  char palette[kMaxPathLength];
  char opacity[kMaxPathLength];
  replaceExtension(palette, sizeof palette, name, ".ACT");
  replaceExtension(opacity, sizeof opacity, name, ".OPA");
  if (!artFileExists(palette)) {
    // The default palette stands in just for the 8-bit lengths of sides 32, 64, 128 and 256.
    // Otherwise the empty name sends the file down the 32-bit path, where 1024 bytes, for
    // instance, match no side and the load fails.
    const bool defaultPalette = gSituationDefaultPalette && *gSituationDefaultPalette == 1;
    if (defaultPalette && (length == 1024 || length == 4096 || length == 16384 || length == 65536))
      copyText(palette, sizeof palette, "default.act");
    else
      palette[0] = 0;
  }

  // A palette name means one byte per texel. The opacity plane is optional, but once its file
  // exists it must hold a byte for every texel.
  if (palette[0]) {
    const int side = rawSide8(length);
    if (!side) {
      setFailReason("Bad file length: %d", length);
      return false;
    }
    const size_t texels = size_t(side) * side;
    slot.size = side;
    slot.palette = allocBlock<uint8_t>(768, "CTextureCache::load");
    if (!readArtBytes(palette, slot.palette, 768)) {
      setFailReason("Can't read palette %s", palette);
      return false;
    }
    if (artFileExists(opacity)) {
      slot.opacity = allocBlock<uint8_t>(texels, "CTextureCache::load");
      if (!readArtBytes(opacity, slot.opacity, texels)) {
        setFailReason("Can't read opacity %s", opacity);
        return false;
      }
    }
    slot.pixels = allocBlock<uint8_t>(texels, "CTextureCache::load");
    if (!readArtBytes(name, slot.pixels, texels)) {
      setFailReason("Can't read %s", name);
      return false;
    }
    return true;
  }

  const int side = rawSide32(length);
  if (!side) {
    setFailReason("Bad file length: %d", length);
    return false;
  }
  slot.size = side;
  slot.texels = allocBlock<uint32_t>(size_t(side) * side, "CTextureCache::load");
  if (!readArtBytes(name, slot.texels, size_t(length))) {
    setFailReason("Can't read %s", name);
    return false;
  }
  // Raw 32-bit texels are taken to have alpha without looking at them, unlike picture files, which
  // loadImage scans.
  slot.hasAlpha = 1;
  return true;
}

// Loads a picture file through the image files.
bool loadImage(STextureSlot& slot, const char* name) {
  CImageFile image;
  image.setFile(kArt, name);
  // The picture loader writes its own reason into the shared buffer, so none is set here.
  if (!image.load(gTextureFailReason, sizeof gTextureFailReason)) return false;
  const int side = image.width;
  // sideLog2 gives -1 for a side that is no power of two and less than 5 below 32, so one test
  // refuses both: 48 gives -1 and 16 gives 4.
  if (image.width != image.height || sideLog2(side) < 5 || side > 1024) {
    setFailReason("Invalid dimensions: %dx%d", image.width, image.height);
    return false;
  }
  const size_t texels = size_t(side) * side;
  if (image.depth == 8) {
    // The rows are copied as one block, so they must follow each other without padding. Opacity
    // with another pitch is left out instead of failing the load.
    if (!image.pixels || image.pitch != side) {
      setFailReason("Invalid bit depth: %d", image.depth);
      return false;
    }
    slot.size = side;
    slot.palette = allocBlock<uint8_t>(768, "CTextureCache::load");
    std::memcpy(slot.palette, image.palette, 768);
    slot.pixels = allocBlock<uint8_t>(texels, "CTextureCache::load");
    std::memcpy(slot.pixels, image.pixels, texels);
    if (image.opacityFlag && image.opacity && image.opacityPitch == side) {
      slot.opacity = allocBlock<uint8_t>(texels, "CTextureCache::load");
      std::memcpy(slot.opacity, image.opacity, texels);
    }
    return true;
  }
  if (image.depth == 32) {
    if (!image.pixels || image.pitch != side * 4) {
      setFailReason("Invalid bit depth: %d", image.depth);
      return false;
    }
    slot.size = side;
    slot.texels = allocBlock<uint32_t>(texels, "CTextureCache::load");
    std::memcpy(slot.texels, image.pixels, texels * 4);
    slot.hasAlpha = 0;
    // One texel whose top byte is not 255 is enough to mark the whole texture as having alpha, so
    // the scan stops there.
    for (size_t i = 0; i < texels; ++i)
      if ((slot.texels[i] >> 24) != 255) {
        slot.hasAlpha = 1;
        break;
      }
    return true;
  }
  setFailReason("Invalid bit depth: %d", image.depth);
  return false;
}

// Puts the globals back to their starting values, so that none of them points into a block that
// clear has freed.
void resetCurrentTexture() {
  gTextureSize = 0;
  gTextureTexels = nullptr;
  gTextureOpacity = nullptr;
  gTexturePalette = nullptr;
  gTextureIsBgra = 0;
  gTextureShiftU = 16;
  gTextureShiftV = 8;
  gTextureMaskU = 255;
  gTextureMaskV = 65280;
  gTextureLog2 = 0;
}

// Screen colours of a 256-entry palette for the software drawing routines.
void buildTextureColors(const uint8_t* palette) {
  // The 32-bit table is filled at every screen depth, the 16-bit one just when the screen is not
  // 32 bits deep.
  fillTextureColors32(palette);
  if (gScreenBpp != 32) fillTextureColors16(palette);
}

// Pixels or texels mark a slot as used. A slot taken for a load that failed has neither, so loops
// over the slots must ask this first.
bool slotHolds(const STextureSlot& slot) { return slot.pixels || slot.texels; }

// The handle and name of a reference, range-checked: the slot in use, or -1.
int usedSlot(int handle) {
  // nextFree bounds the slots handed out so far. A handle kept from before a clear can therefore
  // be refused here, or may name a slot that now holds something else.
  if (!gTextureCache || handle < 0 || handle >= gTextureCache->nextFree) return -1;
  return slotHolds(gTextureCache->slots[handle]) ? handle : -1;
}

// The driver's record of a reference held in a compact or full reference.
STextureRef fullRef(int32_t handle, const char* name) {
  STextureRef ref = {};
  ref.kind = kTextureRefKind;
  ref.handle = handle;
  copyText(ref.name, sizeof ref.name, name);
  return ref;
}

// The shared body of the loadTexture overloads; returns the slot selected.
int32_t loadByName(int32_t handle, const char* field, size_t fieldSize, int stage) {
  // Without a cache or a name the caller's handle comes back unchanged and nothing is selected.
  if (!gTextureCache || !field[0]) return handle;
  if (stage < 0 || stage >= kTextureStages) {
    debugPrintf("loadTexture - stage %d out of range\n", stage);
    return handle;
  }
  // A field without an end holds a name of its whole size or more.
  if (strnlen(field, fieldSize) >= fieldSize)
    FATAL_ERROR_IN(kTextureModule, "Texture name is too big : %.*s", int(fieldSize), field);
  const char* name = field;
  // The mask brings the handle into 0..65535, and find still checks range and name, so a stale
  // handle costs a search and does not select the wrong texture.
  int slot = gTextureCache->find(handle & 0xFFFF, name);  // the handle is a hint only
  int mode = kTextureSelect;
  if (slot < 0) {
    slot = gTextureCache->load(name);
    // A texture just read is uploaded, since its slot may have held another one in the driver; one
    // that was found is simply selected.
    mode = kTextureUpload;
    if (slot < 0) {
      debugPrintf("TEXTURE FAIL: %s %s\n", name, gTextureFailReason);
      FATAL_ERROR_IN(kTextureModule, "Can't load texture %s: %s", name, gTextureFailReason);
    }
  }
  gStageSlot[stage] = slot;
  gTextureCache->select(fullRef(slot, name), mode, stage);
  return slot;
}

// Takes a free slot for a texture from memory: the slot of the same name, else a new one.
int memorySlot(const char* name) {
  // A hint of -1 skips the quick test. Reusing the slot of the same name keeps one entry per name,
  // so a later find cannot return the old picture.
  int slot = gTextureCache->find(-1, name);
  if (slot >= 0)
    freeSlot(gTextureCache->slots[slot]);
  else
    slot = gTextureCache->findFreeSlot();
  return slot;
}

// A texture from memory may arrive under a bad name or size; the blocks are then freed.
bool acceptMemoryTexture(const STextureRef& ref, int size) {
  if (!gTextureCache) return false;
  // The length test also refuses a name without a terminator, which the name comparison would run
  // past. Sides from 1 to 2048 are accepted here, while files must have at least 32.
  if (!ref.name[0] || strnlen(ref.name, kTextureNameSize) >= size_t(kTextureNameSize)) {
    debugPrintf("createTexture - texture without a name\n");
    return false;
  }
  if (sideLog2(size) < 0) {
    debugPrintf("createTexture - %s: bad size %d\n", ref.name, size);
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- CTextureCache

int CTextureCache::findFreeSlot() {
  int slot;
  // Until the table has filled once, slots go out in index order. The last one is still handed out
  // while wrapped is being set: with a capacity of 4, the fourth call returns slot 3 and the fifth
  // one evicts.
  if (!wrapped) {
    slot = nextFree++;
    if (nextFree >= capacity) {
      wrapped = 1;
      nextFree = capacity;
      if (gFrozen)
        FATAL_ERROR_IN(kTextureModule, "CTextureCache::findFreeSlot - Cache has wrapped, but is supposed to be frozen");
    }
  } else {
    // select renews the stamps, so the smallest one belongs to the slot selected longest ago:
    // stamps 7, 3, 5 give slot 1. On a tie the lower index wins.
    slot = 0;
    for (int i = 1; i < capacity; ++i)
      if (slots[i].stamp < slots[slot].stamp) slot = i;
  }
  freeSlot(slots[slot]);
  return slot;
}

int CTextureCache::load(const char* name) {
  if (std::strlen(name) >= size_t(kTextureNameSize))
    FATAL_ERROR_IN(kTextureModule, "Texture name is too big : %s", name);
  // The slot is taken before the file is read, so even a load that fails can push out an older
  // texture and uses up an index.
  const int slot = findFreeSlot();
  STextureSlot& s = slots[slot];
  gTextureFailReason[0] = 0;
  const bool ok = hasRawExtension(name) ? loadRaw(s, name) : loadImage(s, name);
  if (!ok) {
    freeSlot(s);
    return -1;
  }
  // The name is written last, once the slot has its data, so find cannot match a half-loaded
  // texture.
  copyText(s.name, sizeof s.name, name);
  return slot;
}

int CTextureCache::find(int hint, const char* name) const {
  // The hint is tried first to save the search. Each test asks slotHolds before comparing names,
  // and the comparison ignores case.
  if (hint >= 0 && hint < capacity && slotHolds(slots[hint]) && sameName(slots[hint].name, name)) return hint;
  for (int i = 0; i < nextFree; ++i)
    if (slotHolds(slots[i]) && sameName(slots[i].name, name)) return i;
  return -1;
}

void CTextureCache::select(const STextureRef& ref, int mode, int stage) {
  const int index = usedSlot(ref.handle);
  if (index < 0 || stage < 0 || stage >= kTextureStages) return;
  STextureSlot& slot = slots[index];
  gTextureSize = slot.size;

  const int stat = statIndex(slot.size);
  // hasAlpha is set on 32-bit slots alone, so a palettised texture with an opacity plane counts in
  // the opaque column.
  if (stat >= 0) ++gSelectCounts[stat][slot.hasAlpha ? 1 : 0];
  slot.lastFrame = gStatFrame;

  if (slot.texels) {
    gTextureTexels = reinterpret_cast<uint8_t*>(slot.texels);
    gTextureOpacity = nullptr;
    gTexturePalette = nullptr;
    gTextureIsBgra = 1;
  } else {
    // A palettised slot has no 32-bit texels to upload: mode 2 uploads it as it is.
    if (mode == kTextureUploadBgra) mode = kTextureUpload;
    gTextureTexels = slot.pixels;
    gTextureOpacity = slot.opacity;
    gTexturePalette = slot.palette;
    gTextureIsBgra = 0;
    // The software routines need the palette as screen colours; with a driver active the palette
    // goes to the driver and the tables are left as they are.
    if (!gDriverActive && slot.palette) buildTextureColors(slot.palette);
  }

  const int log2 = sideLog2(slot.size);
  gTextureLog2 = log2;
  // Texture coordinates scaled by 2^24 become an index by one shift and one mask each. For side
  // 64, log2 is 6: u >> 18 & 63 is the column, and v >> 12 & 4032 is the row already multiplied by
  // 64.
  gTextureShiftU = 24 - log2;
  gTextureShiftV = 24 - 2 * log2;
  gTextureMaskU = slot.size - 1;
  gTextureMaskV = (slot.size - 1) << log2;

  // Marks the slot as the newest, which keeps it from being the next one evicted.
  slot.stamp = selectCounter++;

  if (!gDriverActive) return;
  const STextureRef driverRef = fullRef(index, slot.name);
  if (gTextureIsBgra) {
    // Any mode but a plain select goes to the update entry. The driver may lack an entry, hence
    // the null tests before the calls.
    auto entry = mode == kTextureSelect ? gDriverTable.APIDLLselectTextureBGRA : gDriverTable.APIDLLupdateTextureBGRA;
    if (entry) entry(&driverRef, slot.size, slot.texels, slot.hasAlpha, stage);
  } else {
    auto entry = mode == kTextureSelect ? gDriverTable.APIDLLselectTexture : gDriverTable.APIDLLupdateTexture;
    if (entry) entry(&driverRef, slot.size, slot.pixels, slot.palette, slot.opacity, stage);
  }
}

// Sends the slot's data to the driver again for stage 0 without touching the current-texture
// globals, the stamp or the statistics.
void CTextureCache::upload(const STextureRef& ref) {
  const int index = usedSlot(ref.handle);
  if (index < 0 || !gDriverActive) return;
  const STextureSlot& slot = slots[index];
  const STextureRef driverRef = fullRef(index, slot.name);
  if (slot.texels) {
    if (gDriverTable.APIDLLupdateTextureBGRA)
      gDriverTable.APIDLLupdateTextureBGRA(&driverRef, slot.size, slot.texels, slot.hasAlpha, 0);
  } else if (gDriverTable.APIDLLupdateTexture) {
    gDriverTable.APIDLLupdateTexture(&driverRef, slot.size, slot.pixels, slot.palette, slot.opacity, 0);
  }
}

void CTextureCache::clear() {
  // The counter restarts together with the stamps, which freeSlot zeroes; old stamps beside a
  // restarted counter would upset the order of eviction.
  selectCounter = 0;
  nextFree = 0;
  // Goes over the whole array, not just the slots handed out, so no block survives whatever
  // nextFree was.
  for (STextureSlot& slot : slots) freeSlot(slot);
  wrapped = 0;
  for (int32_t& stage : gStageSlot) stage = 0;
  resetCurrentTexture();
  if (gDriverTable.APIDLLresetTextureCache) gDriverTable.APIDLLresetTextureCache();
}

void CTextureCache::restoreAll() {
  // Each upload is also a select on stage 0: the last slot restored ends up as the current
  // texture, and the stamps are renewed in index order. Callers must select again before drawing.
  for (int i = 0; i < nextFree; ++i)
    if (slotHolds(slots[i])) select(fullRef(i, slots[i].name), kTextureUpload, 0);
}

void CTextureCache::report(char* text, size_t textSize) {
  // Total counts the slots in use, Max Hits the selects since the last report, and Unique Hits the
  // slots selected at least once in that time.
  uint32_t total[kStatSizes][2] = {};
  uint32_t unique[kStatSizes][2] = {};
  for (int i = 0; i < nextFree; ++i) {
    const STextureSlot& slot = slots[i];
    const int stat = statIndex(slot.size);
    if (!slotHolds(slot) || stat < 0) continue;
    const int alpha = slot.hasAlpha ? 1 : 0;
    ++total[stat][alpha];
    if (slot.lastFrame == gStatFrame) ++unique[stat][alpha];
  }
  auto row = [](const uint32_t(&c)[kStatSizes][2]) {
    return formatString("64: %4u,%4u 128: %4u,%4u 256: %4u,%4u 512: %4u,%4u 1024:%4u,%4u\n", c[0][0], c[0][1], c[1][0],
                        c[1][1], c[2][0], c[2][1], c[3][0], c[3][1], c[4][0], c[4][1]);
  };
  const std::string all =
      "Total (o,t) " + row(total) + "Max Hits    " + row(gSelectCounts) + "Unique Hits " + row(unique);
  copyText(text, textSize, all.c_str());
  // Reporting also starts the next counting period, so a second call straight after shows no hits.
  std::memset(gSelectCounts, 0, sizeof gSelectCounts);
  ++gStatFrame;
}

void CTextureCache::selectTextureByHandle(const STextureRef& ref, int argument) {
  // The range is checked even when no driver is active, so a bad handle is fatal in software
  // drawing too.
  if (ref.handle < 0 || ref.handle >= nextFree)
    FATAL_ERROR_IN(kTextureModule, "CTextureCache::selectTextureByHandle - Out of range : %d,%.63s", ref.handle,
                   ref.name);
  if (gDriverActive && gDriverTable.APIDLLselectTextureByHandle)
    gDriverTable.APIDLLselectTextureByHandle(slots[ref.handle].driverHandle, argument);
}

void CTextureCache::list(FILE* output, int size) const {
  if (!output) return;
  // Size 0 asks for the memory total instead of a list. A 256 x 256 palettised texture with
  // opacity adds 65536 + 65536 + 768 = 131840 bytes; emptied slots add nothing.
  if (size == 0) {
    int64_t bytes = 0;
    for (int i = 0; i < nextFree; ++i) {
      const STextureSlot& slot = slots[i];
      const int64_t texels = int64_t(slot.size) * slot.size;
      if (slot.pixels) bytes += texels;
      if (slot.opacity) bytes += texels;
      if (slot.palette) bytes += 768;
      if (slot.texels) bytes += 4 * texels;
    }
    std::fprintf(output, "Total system mem usage : %lld bytes\n", static_cast<long long>(bytes));
    return;
  }
  int count = 0;
  for (int i = 0; i < nextFree; ++i)
    if (slotHolds(slots[i]) && slots[i].size == size) ++count;
  std::fprintf(output, "%d %dx%d textures\n", count, size, size);
  for (int i = 0; i < nextFree; ++i)
    if (slotHolds(slots[i]) && slots[i].size == size) std::fprintf(output, "%s\n", slots[i].name);
}

// ---------------------------------------------------------------- module operations

void initTexture(int capacity) {
  debugPrint("initTexture {\n");
  if (capacity < 1 || capacity > kTextureCacheSlots) {
    debugPrintf("initTexture - capacity %d out of range\n", capacity);
    // An unusable capacity is brought to the nearest limit, since the slots are an array of fixed
    // size.
    capacity = capacity < 1 ? 1 : kTextureCacheSlots;
  }
  if (gTextureCache) killTexture();
  gTextureCache = new (std::nothrow) CTextureCache;
  if (!gTextureCache) FATAL_ERROR_IN(kTextureModule, "initTexture - out of memory!");
  // Must come before clear, which deletes the pointers of every slot and so needs them to be null.
  // It wipes the capacity too, which is why that is set afterwards.
  std::memset(static_cast<void*>(gTextureCache), 0, sizeof *gTextureCache);
  gTextureCache->capacity = capacity;
  gTextureCache->clear();
  gFrozen = 0;
  std::memset(gSelectCounts, 0, sizeof gSelectCounts);
  gStatFrame = 0;
  debugPrint("} initTexture\n");
}

void killTexture() {
  if (!gTextureCache) return;
  // Frees the blocks of the slots and drops the globals that point into them before the cache
  // itself goes.
  gTextureCache->clear();
  delete gTextureCache;
  gTextureCache = nullptr;
}

void loadTexture(STextureRef& ref, int stage) { ref.handle = loadByName(ref.handle, ref.name, sizeof ref.name, stage); }

void loadTexture(SCompactTextureRef& ref, int stage) {
  ref.handle = loadByName(ref.handle, ref.name, sizeof ref.name, stage);
}

// Takes over the three blocks whether or not it succeeds, so they must come from new[] and the
// caller must not use or free them after a refusal. Opacity may be null. They must not be the
// blocks of the slot with the same name, which is emptied first.
void createTexture(STextureRef& ref, int size, uint8_t* pixels, uint8_t* palette, uint8_t* opacity) {
  if (!pixels || !palette || !acceptMemoryTexture(ref, size)) {
    delete[] pixels;
    delete[] palette;
    delete[] opacity;
    return;
  }
  const int slot = memorySlot(ref.name);
  STextureSlot& s = gTextureCache->slots[slot];
  s.size = size;
  s.pixels = pixels;
  s.palette = palette;
  s.opacity = opacity;
  s.fromMemory = 1;
  copyText(s.name, sizeof s.name, ref.name);
  ref.handle = slot;
  gStageSlot[0] = slot;
  gTextureCache->select(ref, kTextureUpload, 0);
}

// Owns the texels from the call on, as createTexture does. The caller states whether there is
// alpha; the texels are not scanned.
void createTextureBgra(STextureRef& ref, int size, uint32_t* texels, int hasAlpha) {
  if (!texels || !acceptMemoryTexture(ref, size)) {
    delete[] texels;
    return;
  }
  const int slot = memorySlot(ref.name);
  STextureSlot& s = gTextureCache->slots[slot];
  s.size = size;
  s.texels = texels;
  s.hasAlpha = hasAlpha ? 1 : 0;
  s.fromMemory = 1;
  copyText(s.name, sizeof s.name, ref.name);
  ref.handle = slot;
  gStageSlot[0] = slot;
  gTextureCache->select(ref, kTextureUploadBgra, 0);
}

// When the texture is already cached, loading just selects it, so the upload is what sends its
// data to the driver again. The file itself is not read a second time.
void reloadTexture(STextureRef& ref) {
  loadTexture(ref, 0);
  if (gTextureCache) gTextureCache->upload(ref);
}

void cacheTextureAtFullSize(STextureRef& ref, const char* name) {
  if (!name) {
    loadTexture(ref, 0);
    return;
  }
  copyText(ref.name, sizeof ref.name, name);
  // Doubling is done just when useAGPFlag is 0; otherwise the texture is loaded at its own size.
  if (useAGPFlag != 0 || !gTextureCache) {
    loadTexture(ref, 0);
    return;
  }
  const int32_t length = getFileSize(kArt, ref.name);
  // Any other length, including the negative one of a missing file, gives side 0, which is fatal
  // below for raw names.
  const int side = length == 4096 ? 64 : length == 16384 ? 128 : length == 65536 ? 256 : 0;
  char paletteName[kMaxPathLength];
  char opacityName[kMaxPathLength];
  replaceExtension(paletteName, sizeof paletteName, ref.name, ".ACT");
  replaceExtension(opacityName, sizeof opacityName, ref.name, ".OPA");
  if (!hasRawExtension(ref.name)) {
    // A picture file (the menus' ".tif" pictures) carries its own size: cached as it is.
    loadTexture(ref, 0);
    return;
  }
  if (!side) FATAL_ERROR_IN(kTextureModule, "cacheTextureAtFullSize - %s is not a 64, 128, or 256 texture", ref.name);
  const size_t texels = size_t(side) * side;
  const int big = side * 2;
  uint8_t* single = allocBlock<uint8_t>(texels, "cacheTextureAtFullSize");
  if (!readArtBytes(ref.name, single, texels))
    FATAL_ERROR_IN(kTextureModule,
                   "cacheTextureAtFullSize - Can't open texture %s, but for some reason, I got it's length", ref.name);
  uint8_t* palette = allocBlock<uint8_t>(768, "cacheTextureAtFullSize");
  // The palette is required here: unlike loadRaw, this path does not fall back on "default.act".
  if (!readArtBytes(paletteName, palette, 768))
    FATAL_ERROR_IN(kTextureModule, "cacheTextureAtFullSize - Can't open %s", paletteName);
  uint8_t* singleOpacity = nullptr;
  if (artFileExists(opacityName)) {
    singleOpacity = allocBlock<uint8_t>(texels, "cacheTextureAtFullSize");
    if (!readArtBytes(opacityName, singleOpacity, texels)) {
      // A short opacity plane: the ordinary loader gives its reason.
      delete[] single;
      delete[] singleOpacity;
      delete[] palette;
      loadTexture(ref, 0);
      return;
    }
  }
  // Each texel becomes a 2 x 2 square, because halving x and y drops their lowest bit: the texel
  // at x = 5, y = 3 comes from column 2 of row 1.
  auto doubled = [&](const uint8_t* in) {
    uint8_t* out = allocBlock<uint8_t>(size_t(big) * big, "cacheTextureAtFullSize");
    for (int y = 0; y < big; ++y)
      for (int x = 0; x < big; ++x) out[size_t(y) * big + x] = in[size_t(y / 2) * side + x / 2];
    return out;
  };
  uint8_t* pixels = doubled(single);
  uint8_t* opacity = singleOpacity ? doubled(singleOpacity) : nullptr;
  delete[] single;
  delete[] singleOpacity;
  // The doubled blocks and the palette now belong to the cache, so just the single-size planes are
  // freed above. The slot keeps the texture's name, so later loads by that name find the doubled
  // version.
  createTexture(ref, big, pixels, palette, opacity);
}

int isTextureCached(const STextureRef& ref) {
  // An empty or unterminated name counts as not cached. The query leaves the handle and the slot's
  // stamp as they are, so it does not protect the texture from eviction.
  if (!gTextureCache || !ref.name[0] || strnlen(ref.name, sizeof ref.name) >= sizeof ref.name) return 0;
  return gTextureCache->find(ref.handle & 0xFFFF, ref.name) >= 0;
}

int isTextureCached(const SCompactTextureRef& ref) {
  if (!gTextureCache || !ref.name[0] || strnlen(ref.name, sizeof ref.name) >= sizeof ref.name) return 0;
  return gTextureCache->find(ref.handle & 0xFFFF, ref.name) >= 0;
}

void resetTextureCache() {
  if (gTextureCache) gTextureCache->clear();
  // Emptying the cache also lifts the freeze, so it has to be frozen again after the next set of
  // textures is loaded.
  gFrozen = 0;
}

void freezeTextureCache() { gFrozen = 1; }

int isTextureCacheFrozen() { return gFrozen; }

void restoreTextureCache() {
  if (gTextureCache) gTextureCache->restoreAll();
}

void reportTextureUsage(char* text, size_t textSize) {
  if (gTextureCache)
    gTextureCache->report(text, textSize);
  else
    copyText(text, textSize, "");
}

// The result is one shared record that the next call overwrites, so copy it to keep it. A stage
// out of range gives an empty name, and a stage not used since a clear reports slot 0.
const STextureRef& getCurrentTexture(int stage) {
  gCurrentTextureRef = {};
  gCurrentTextureRef.kind = kTextureRefKind;
  if (stage < 0 || stage >= kTextureStages) return gCurrentTextureRef;
  const int slot = gStageSlot[stage];
  gCurrentTextureRef.handle = slot;
  if (gTextureCache && slot >= 0 && slot < gTextureCache->capacity)
    copyText(gCurrentTextureRef.name, sizeof gCurrentTextureRef.name, gTextureCache->slots[slot].name);
  return gCurrentTextureRef;
}

// Counts the slots handed out, including any that a failed load left empty, and stays at the
// capacity once the cache has wrapped.
int getTextureCount() { return gTextureCache ? gTextureCache->nextFree : 0; }

void setTextureOption(int option) { gTextureOption = option; }

void makeCheckerTexture(STextureRef& ref) {
  // A temporary record that just carries the new blocks to createTexture, which takes them over;
  // it must not be freed here.
  STextureSlot checker = {};
  fillChecker(checker, kCheckerSize);
  createTexture(ref, kCheckerSize, checker.pixels, checker.palette, nullptr);
}

namespace {
int stepCachedTexture(STextureRef& ref, int from) {
  if (gTextureCache && from >= 0)
    for (int i = from; i < gTextureCache->nextFree; ++i)
      if (gTextureCache->slots[i].name[0] && slotHolds(gTextureCache->slots[i])) {
        // The handle doubles as the cursor of the walk, so callers must leave it unchanged between
        // steps. The kind field is not written.
        ref.handle = i;
        copyText(ref.name, sizeof ref.name, gTextureCache->slots[i].name);
        return 1;
      }
  std::memset(&ref, 0, sizeof ref);
  // A handle far above any slot marks the end of the walk.
  ref.handle = 0x7ffffff0;
  return 0;
}
}  // namespace

int firstCachedTexture(STextureRef& ref) { return stepCachedTexture(ref, 0); }
int nextCachedTexture(STextureRef& ref) {
  // A finished walk stays finished: -1 skips the search. The test also keeps the + 1 from
  // overflowing on the largest handle.
  return ref.handle >= 0x7ffffff0 ? stepCachedTexture(ref, -1) : stepCachedTexture(ref, ref.handle + 1);
}
