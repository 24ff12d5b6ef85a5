// Fuzz target for raw pictures with their palette (".act") and opacity
// (".opa") files: the input chooses which side files exist and how long the
// files are, and fills them; the picture is then read by the image reader and
// by the texture cache from the "art" folder of a temporary install that is
// removed when the run ends.
//
// Input: byte 0 chooses the layout: bits 0-2 the side (32, 64, 128 or 256
// texels; 4 and above: the rest of the input is the raw file whatever its
// length), bit 3 one texel more than the side gives, bit 4 a palette file,
// bit 5 an opacity file, bit 6 an opacity file one byte short, bit 7 four
// bytes a texel (a 32-bit picture). The following bytes, repeated as often as
// needed, fill the raw file, then the palette, then the opacity file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gfx2d/image_file.h"
#include "render/texture_cache.h"

namespace {

std::filesystem::path gFolder;

void removeFolder() {
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  std::filesystem::remove_all(gFolder, ignored);
}

// A temporary install that the process runs in, removed at exit.
void enterFolder() {
  if (!gFolder.empty()) return;
  gFolder = std::filesystem::temp_directory_path() / ("dc_raw_image_fuzz_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(gFolder / "art");
  std::filesystem::current_path(gFolder);
  std::atexit(removeFolder);
  initTexture(4);
}

// Cycles through the fill bytes.
struct Filler {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  std::vector<uint8_t> take(size_t count) {
    std::vector<uint8_t> out(count, 0);
    if (size == 0) return out;
    for (uint8_t& b : out) b = data[at++ % size];
    return out;
  }
};

void writeFile(const char* name, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen((gFolder / "art" / name).string().c_str(), "wb");
  if (!file) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  enterFolder();
  const uint8_t layout = data[0];
  Filler fill{data + 1, size - 1};
  const int sideChoice = layout & 7;
  const size_t unit = (layout & 0x80) ? 4 : 1;
  size_t texels = sideChoice < 4 ? size_t(32) << sideChoice : 0;
  texels *= texels;
  if (layout & 8) texels += 1;
  const size_t rawBytes = sideChoice < 4 ? texels * unit : size - 1;
  writeFile("fuzz.raw", fill.take(rawBytes));
  std::error_code ignored;
  std::filesystem::remove(gFolder / "art" / "fuzz.act", ignored);
  std::filesystem::remove(gFolder / "art" / "fuzz.opa", ignored);
  if (layout & 0x10) writeFile("fuzz.act", fill.take(768));
  if (layout & 0x20) writeFile("fuzz.opa", fill.take((layout & 0x40) && rawBytes > 0 ? rawBytes - 1 : rawBytes));

  uint32_t sum = 0;
  CImageFile image;
  image.setFile("art", "fuzz.raw");
  char error[256];
  if (image.load(error, sizeof error)) {
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) sum += image.getPixel(x, y);
    sum += uint32_t(image.hasOpacity());
  }

  // The texture cache's own reading of the same files. A texture the game
  // cannot load stops it, so the reference is only taken through
  // loadTexture when the cache's reader took the files.
  resetTextureCache();
  const int slot = gTextureCache->load("fuzz.raw");
  if (slot < 0) {
    sum += uint32_t(gTextureFailReason[0]);
  } else {
    resetTextureCache();
    STextureRef ref = {kTextureRefKind, 0, "fuzz.raw"};
    loadTexture(ref, 0);
    sum += uint32_t(isTextureCached(ref));
  }
  if (gTextureTexels) sum += gTextureTexels[0];
  volatile uint32_t keep = sum;
  (void)keep;
  return 0;
}
