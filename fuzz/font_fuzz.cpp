// Fuzz target for the bitmap font reader. The input is the font maker's
// single-file form: a metrics text, a zero byte, then the bitmap followed by
// its 768-byte palette. The parts are written as art/FUZZ.FNT, art/FUZZ.RAW
// and art/FUZZ.ACT of a temporary install and the font is read through the
// checked loader (a bad file is refused with a reason, as the fatal loader
// would stop with it). A font that loads is drawn, measured, wrapped and
// given its accelerated texture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "gfx2d/draw2d.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "ui/bit_font.h"

namespace {

const std::filesystem::path& installFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "dc_font_fuzz";
    dir += std::to_string(std::hash<std::string>()(std::filesystem::current_path().string()));
    std::filesystem::create_directories(dir / "art");
    std::filesystem::current_path(dir);
    return dir;
  }();
  return folder;
}

void writeFile(const char* name, const uint8_t* data, size_t size) {
  const std::filesystem::path path = installFolder() / "art" / name;
  FILE* file = std::fopen(path.string().c_str(), "wb");
  if (!file) return;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

// A 64 x 32 frame at 32 bits per pixel for the drawing.
struct Frame {
  Frame() {
    for (int y = 0; y < 32; ++y) rows[y] = pixels.data() + y * 64 * 4;
    gScreenWidth = 64;
    gScreenHeight = 32;
    gScreenBpp = 32;
    gScreenRows = rows;
    gScreenRowCount = 32;
    gRedShift = 16, gGreenShift = 8, gBlueShift = 0;
    gRedScale = gGreenScale = gBlueScale = 1;
    gClipLeft = 0, gClipTop = 0, gClipRight = 63, gClipBottom = 31;
    initTexture(4);
  }
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 32 * 4);
  uint8_t* rows[32];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static Frame frame;
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t textSize = zero ? size_t(zero - data) : size;
  const size_t rest = zero ? size - textSize - 1 : 0;
  const uint8_t* body = zero ? zero + 1 : data + size;
  const size_t paletteSize = rest >= 768 ? 768 : 0;
  writeFile("FUZZ.FNT", data, textSize);
  writeFile("FUZZ.RAW", body, rest - paletteSize);
  writeFile("FUZZ.ACT", body + rest - paletteSize, paletteSize);

  CBitFont font;
  char error[512];
  if (!font.tryLoadMetrics("FUZZ.FNT", error, sizeof error)) return 0;
  static const char kText[] = "The quick brown fox\njumps over the lazy dog \x80\xC9\xFF";
  font.setPartialClip(1);
  font.drawString(kText, -3, -2, 7, 4);
  font.setOpacityMapped();
  font.drawString(kText, 5, 5, -1, -1);
  char lines[4][32];
  font.wrapText(kText, &lines[0][0], 4, 32, 40);
  char fitted[16];
  fitTextToWidth(kText, fitted, sizeof fitted, 30, &font);
  useAGPFlag = 0;
  font.setAcceleration(1);
  font.setAcceleration(0);
  volatile int keep = font.getTextWidth(kText) + font.getTextHeight(kText);
  (void)keep;
  return 0;
}
