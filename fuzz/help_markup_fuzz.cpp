// Fuzz target for the help mark-up reader. The input is a help file: it is
// written as help/FUZZ.TXT of a temporary install and laid out by the help
// page through the file layer (lines, comments, tags, the platform filter,
// wrapping and error lines) on a narrow and a wide page, then drawn into a
// small frame. A font tag naming a font other than normal or big is a help
// file's fatal error: each layout runs in a child process first, and here
// only when it ran through.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "fuzz_folder.h"
#include "fuzz_fork.h"
#include "gfx2d/draw2d.h"
#include "render/screen.h"
#include "ui/bit_font.h"
#include "ui/help_page.h"

namespace {

const CFuzzFolder& folder() {
  static const CFuzzFolder dir("dc_help_markup_fuzz");
  static const bool inside = [] {
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
    std::filesystem::create_directories(dir.path() / "help");
    std::filesystem::current_path(dir.path());
    return true;
  }();
  (void)inside;
  return dir;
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
  }
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 32 * 4);
  uint8_t* rows[32];
};

// Metrics-only fonts: every character 5 (normal) or 7 (big) pixels wide.
void makeFont(CBitFont& font, int width, int height) {
  for (int c = 1; c < 256; ++c) font.charWidth[c] = width;
  font.height = height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static Frame frame;
  static CBitFont normal, big;
  static const bool fonts = [] {
    makeFont(normal, 5, 10);
    makeFont(big, 7, 20);
    return true;
  }();
  (void)fonts;
  FILE* file = std::fopen(folder().file("help/FUZZ.TXT").c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  for (int width : {40, 600}) {
    const auto layOut = [width] {
      CHelpPage page;
      page.setFonts(&normal, &big);
      page.open("FUZZ.TXT", width);
      for (int i = 0; i < page.itemCount; ++i) {
        const SHelpItem& item = page.items[i];
        // Every run is a terminated text of at most 63 characters.
        if (strnlen(item.text, sizeof item.text) >= sizeof item.text) __builtin_trap();
      }
      page.draw(3, 0, 0, 63, 31);
    };
    if (runInChild(layOut)) layOut();
  }
  return 0;
}
