// The OpenGL driver's texture cache: one entry per cache handle of the game,
// holding the texture's name and the OpenGL texture.
#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "drivers/common/driver_common.h"
#include "drivers/gl/gl_driver_internal.h"

namespace {

constexpr int kTextureEntries = 2048;
constexpr int32_t kSmallestSide = 32;
constexpr int32_t kLargestSide = 2048;
constexpr int kUploadedLevels = 3;

struct TextureEntry {
  char name[kTextureRefNameSize];
  GLuint texture;   // 0 when the entry is empty
};

TextureEntry gEntries[kTextureEntries];

// The picture of one select or update: palettised or 32-bit.
struct Picture {
  const uint8_t* indices = nullptr;
  const uint8_t* palette = nullptr;  // 256 x red, green, blue
  const uint8_t* opacity = nullptr;
  const uint32_t* pixels = nullptr;  // 0xAARRGGBB
  bool present() const { return pixels || (indices && palette); }
};

// The picture as 0xAARRGGBB words, level after level down to side 1.
std::vector<uint32_t> gChain;

bool validSide(int32_t size) { return size >= kSmallestSide && size <= kLargestSide && (size & (size - 1)) == 0; }

size_t chainLength(int32_t size) {
  size_t n = 0;
  for (int32_t s = size; s >= 1; s /= 2) n += size_t(s) * size_t(s);
  return n;
}

// Each texel of a level is the 2 x 2 average of the level above on red,
// green and blue (halving with truncation at every step) and takes its alpha
// from the top-left texel of the block.
uint32_t averageTexel(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t m = 0x7F7F7F7F;
  const uint32_t bottom = ((((c >> 1) & m) + ((d >> 1) & m)) >> 1) & m;
  const uint32_t top = ((((a >> 1) & m) + ((b >> 1) & m)) >> 1) & m;
  return ((bottom + top) & 0x00FFFFFF) | (a & 0xFF000000);
}

void buildChain(const Picture& picture, int32_t size) {
  gChain.resize(chainLength(size));
  uint32_t* top = gChain.data();
  const size_t texels = size_t(size) * size_t(size);
  if (picture.pixels) {
    std::memcpy(top, picture.pixels, texels * sizeof(uint32_t));
  } else {
    uint32_t colors[256];
    for (int i = 0; i < 256; ++i)
      colors[i] = (uint32_t(picture.palette[i * 3]) << 16) | (uint32_t(picture.palette[i * 3 + 1]) << 8) |
                  uint32_t(picture.palette[i * 3 + 2]);
    for (size_t i = 0; i < texels; ++i) {
      const uint32_t alpha = picture.opacity ? picture.opacity[i] : 0xFF;
      top[i] = colors[picture.indices[i]] | (alpha << 24);
    }
  }
  const uint32_t* above = top;
  uint32_t* level = top + texels;
  for (int32_t side = size / 2; side >= 1; side /= 2) {
    const int32_t aboveSide = side * 2;
    for (int32_t y = 0; y < side; ++y) {
      const uint32_t* row0 = above + size_t(y) * 2 * aboveSide;
      const uint32_t* row1 = row0 + aboveSide;
      for (int32_t x = 0; x < side; ++x)
        level[size_t(y) * side + x] = averageTexel(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]);
    }
    above = level;
    level += size_t(side) * side;
  }
}

bool fullSizeTextures() { return !gGLUseAGPFlag || *gGLUseAGPFlag != 0; }

// Makes a new texture for the entry from the picture, deleting the old one.
void buildTexture(TextureEntry& entry, const char* name, int32_t size, const Picture& picture) {
  std::memcpy(entry.name, name, kTextureRefNameSize);
  buildChain(picture, size);

  if (entry.texture) glDeleteTextures(1, &entry.texture);
  entry.texture = 0;
  glGenTextures(1, &entry.texture);
  glBindTexture(GL_TEXTURE_2D, entry.texture);

  const bool full = fullSizeTextures();
  const int32_t used = full ? size : size / 2;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  int32_t side = used;
  for (int level = 0; level < kUploadedLevels && side >= 1; ++level, side /= 2)
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 findSourceLevel(gChain.data(), size, side));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, full ? 2 : 1);
}

// Select (update false) or update (true) of either picture form, for a
// texture stage. The driver draws with one texture: a picture meant for
// another stage (a bump frame, a second texture) is never bound in place of
// the stage-0 texture; an update for such a stage still renews the entry.
int32_t serveTexture(const STextureRef* ref, int32_t size, const Picture& picture, bool update, int32_t slot) {
  const int32_t handle = textureRefHandle(ref);
  if (!ref || handle < 0 || handle >= kTextureEntries || !validSide(size)) return 0;
  if (slot != 0 && !update) return 1;
  if (!useGLContext()) return 0;
  char name[kTextureRefNameSize] = {};
  copyTextureRefName(ref, name);

  TextureEntry& entry = gEntries[handle];
  // The name alone decides: a held texture is bound as it is, whatever size is asked.
  const bool holds = entry.texture && sameTextureName(entry.name, name);
  if (holds && !update) {
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    return 1;
  }
  if (!picture.present()) return 0;
  GLint bound = 0;
  if (slot != 0) glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  buildTexture(entry, name, size, picture);
  if (slot != 0) glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  return 1;
}

}  // namespace

void forgetGLTextures() { std::memset(gEntries, 0, sizeof gEntries); }

void deleteGLTextures() {
  for (TextureEntry& e : gEntries)
    if (e.texture) glDeleteTextures(1, &e.texture);
  forgetGLTextures();
}

int32_t APIDLLselectTexture(const STextureRef* ref, int32_t size, const uint8_t* indices, const uint8_t* palette,
                            const uint8_t* opacity, int32_t slot) {
  Picture p;
  p.indices = indices;
  p.palette = palette;
  p.opacity = opacity;
  return serveTexture(ref, size, p, false, slot);
}

int32_t APIDLLupdateTexture(const STextureRef* ref, int32_t size, const uint8_t* indices, const uint8_t* palette,
                            const uint8_t* opacity, int32_t slot) {
  Picture p;
  p.indices = indices;
  p.palette = palette;
  p.opacity = opacity;
  return serveTexture(ref, size, p, true, slot);
}

int32_t APIDLLselectTextureBGRA(const STextureRef* ref, int32_t size, const uint32_t* pixels, int32_t /*hasAlpha*/,
                                int32_t slot) {
  Picture p;
  p.pixels = pixels;
  return serveTexture(ref, size, p, false, slot);
}

int32_t APIDLLupdateTextureBGRA(const STextureRef* ref, int32_t size, const uint32_t* pixels, int32_t /*hasAlpha*/,
                                int32_t slot) {
  Picture p;
  p.pixels = pixels;
  return serveTexture(ref, size, p, true, slot);
}

int32_t APIDLLresetTextureCache() {
  if (useGLContext())
    deleteGLTextures();
  else
    forgetGLTextures();
  return 1;
}

int32_t APIDLLgetTextureInfo(int32_t /*size*/) { return 0; }
int32_t APIDLLgetTextureHandle() { return 0; }
