// Writes a bitmap font in the game's format from one of the system's outline
// faces: the raw bitmap with its marker rows, its palette (".ACT") and, when
// asked, the opacity map (".OPA"), the metrics file (".FNT") and the
// single-file form the font reader's fuzz target takes.
//
//   make_font [options] <face name or font file> <output folder> <bitmap name>
//     -size N        character height in pixels (14)
//     -width W       bitmap width (256)
//     -height H      bitmap height (256)
//     -first C       first character (33); the last is 255
//     -background B  background colour, 0 or 255 (0)
//     -opacity       pixels carry coverage levels, and write the opacity map
//     -metrics       write the metrics file
//     -bundle FILE   write the single-file form to FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system_font.h"
#include "tool_options.h"
#include "ui/font_writer.h"

namespace {

const char kUsage[] =
    "usage: make_font [-size N] [-width W] [-height H] [-first C] [-background B] [-opacity] "
    "[-metrics] [-bundle FILE] <face> <output folder> <bitmap name>\n";

bool number(const char* text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < -100000 || v > 100000) return false;
  out = int(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 14;
  SFontLayout layout;
  SFontFileOptions options;
  std::string bundle;
  const char *sizeText = nullptr, *widthText = nullptr, *heightText = nullptr, *firstText = nullptr,
             *backgroundText = nullptr, *bundleText = nullptr;
  bool opacity = false, metrics = false;
  std::vector<const char*> arguments;
  const int done = readToolArguments(argc, argv, "make_font", kUsage,
                                     {{"-size", &sizeText},
                                      {"-width", &widthText},
                                      {"-height", &heightText},
                                      {"-first", &firstText},
                                      {"-background", &backgroundText},
                                      {"-bundle", &bundleText},
                                      {"-opacity", nullptr, &opacity},
                                      {"-metrics", nullptr, &metrics}},
                                     arguments, 3, 3);
  if (done >= 0) return done;
  const struct {
    const char* text;
    int* value;
  } numbers[] = {{sizeText, &size},
                 {widthText, &layout.width},
                 {heightText, &layout.height},
                 {firstText, &layout.first},
                 {backgroundText, &layout.background}};
  for (const auto& n : numbers)
    if (n.text && !number(n.text, *n.value)) {
      std::fprintf(stderr, "make_font: '%s' is not a number\n%s", n.text, kUsage);
      return 2;
    }
  layout.opacityMapped = opacity;
  options.opacityMap = opacity;
  options.metrics = metrics;
  if (bundleText) bundle = bundleText;
  const std::string face = arguments[0], folder = arguments[1], name = arguments[2];

  plat::SystemFont* font = openMakerFace(face, size);
  if (!font) {
    std::fprintf(stderr, "make_font: cannot open the face %s at %d pixels\n", face.c_str(), size);
    return 1;
  }
  std::vector<SFontGlyphCell> cells;
  SFontImage image;
  std::string error;
  const bool made = cellsFromSystemFont(font, layout.first, 255, cells, layout.cellHeight, error) &&
                    layoutFont(layout, cells, image, error);
  plat::closeSystemFont(font);
  if (!made || !writeFontFiles(folder, name, layout, image, options, error)) {
    std::fprintf(stderr, "make_font: %s\n", error.c_str());
    return 1;
  }
  if (!bundle.empty()) {
    const std::vector<uint8_t> bytes = fontBundle(name, layout, image, options);
    FILE* f = std::fopen(bundle.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) std::fclose(f);
    if (!ok) {
      std::fprintf(stderr, "make_font: cannot write %s\n", bundle.c_str());
      return 1;
    }
  }
  std::printf("%s: %d glyphs, cells %d rows\n", name.c_str(), image.glyphCount, layout.cellHeight);
  return 0;
}
