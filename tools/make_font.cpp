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
#include "ui/font_writer.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: make_font [-size N] [-width W] [-height H] [-first C] [-background B] [-opacity] "
               "[-metrics] [-bundle FILE] <face> <output folder> <bitmap name>\n");
  return 2;
}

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
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string opt = argv[i];
    const bool hasValue = i + 1 < argc;
    if (opt == "-opacity") {
      layout.opacityMapped = true;
      options.opacityMap = true;
    } else if (opt == "-metrics") {
      options.metrics = true;
    } else if (opt == "-bundle" && hasValue) {
      bundle = argv[++i];
    } else if (hasValue && (opt == "-size" || opt == "-width" || opt == "-height" || opt == "-first" ||
                            opt == "-background")) {
      int v = 0;
      if (!number(argv[++i], v)) return usage();
      if (opt == "-size") size = v;
      if (opt == "-width") layout.width = v;
      if (opt == "-height") layout.height = v;
      if (opt == "-first") layout.first = v;
      if (opt == "-background") layout.background = v;
    } else {
      return usage();
    }
  }
  if (argc - i != 3) return usage();
  const std::string face = argv[i], folder = argv[i + 1], name = argv[i + 2];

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
