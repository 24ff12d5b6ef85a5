// System fonts through FreeType; faces are found by name with fontconfig.
#include "platform/system_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {

// openFace hands the FreeType face over to this record, and closeSystemFont releases both.
// Measuring and drawing load glyphs into the face's one glyph slot, so two threads must not use
// the same font at once.
struct SystemFont {
  FT_Face face = nullptr;
  std::string file;
  int ascent = 0;
  int descent = 0;
};

namespace {

// The face the system falls back to when fontconfig finds nothing.
constexpr const char* kFallbackFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kMaxCharacterHeight = 1024;

// Starts FreeType on first use. The result is kept even when it is null, so a failed start is not
// tried again and openFace keeps returning null.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return FT_Library(nullptr);
    return l;
  }();
  return lib;
}

const char* iconvName(int codePage) {
  switch (codePage) {
    case kCodePageJapanese: return "CP932";
    case kCodePageWestern: return "CP1252";
    default: return nullptr;
  }
}

// Appends one code point as one to four UTF-8 bytes. U+00E9 takes the second branch: 0xC0 | 3 and
// 0x80 | 0x29 give C3 A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Null before the first load, after a failed one and once the exit handler has run.
FcConfig* gFontConfig = nullptr;

// Fontconfig's configuration, loaded on first use and given back at exit.
FcConfig* fontConfig() {
  static const bool loaded = [] {
    gFontConfig = FcInitLoadConfigAndFonts();
    if (gFontConfig)
      std::atexit([] {
        FcConfigDestroy(gFontConfig);
        gFontConfig = nullptr;
        FcFini();
      });
    return true;
  }();
  (void)loaded;
  return gFontConfig;
}

// The file (and face index) fontconfig gives for a family name.
bool matchFontFile(const std::string& familyUtf8, std::string& file, int& index) {
  FcConfig* config = fontConfig();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (!familyUtf8.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  // FcFontMatch expects both substitutions first: the configuration's rules and aliases, then
  // defaults for what is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    // The path belongs to match, so it is copied before match is destroyed.
    file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  FcPatternDestroy(match);
  return found;
}

SystemFont* openFace(const std::string& file, int index, int characterHeight) {
  if (characterHeight < 1 || characterHeight > kMaxCharacterHeight || !library()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library(), file.c_str(), index, &face) != 0) return nullptr;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(characterHeight)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  SystemFont* font = new SystemFont;
  font->face = face;
  font->file = file;
  // FreeType's metrics are in 1/64 pixel, and both are rounded up: an ascender of 900 gives 963 >>
  // 6 = 15. The descender is negative below the baseline, so -200 becomes 263 >> 6 = 4.
  font->ascent = int((face->size->metrics.ascender + 63) >> 6);
  font->descent = int((-face->size->metrics.descender + 63) >> 6);
  return font;
}

// Loads a character's glyph; the monochrome hinting keeps the advances of
// measuring and drawing the same.
bool loadMono(SystemFont* font, char32_t c, bool render) {
  const FT_Int32 flags = FT_LOAD_TARGET_MONO | (render ? FT_LOAD_RENDER | FT_LOAD_MONOCHROME : 0);
  return FT_Load_Char(font->face, FT_ULong(c), flags) == 0;
}

// Stores the low bits of ink in the machine's byte order: 0x12345678 writes 0x78 at 8 bits and
// 0x5678 at 16. There is no clipping here, so the caller must keep x and y inside the bitmap.
// memcpy is used because a row need not be aligned for the wider types.
void writePixel(const PixelBitmap& target, int x, int y, uint32_t ink) {
  uint8_t* row = target.bits + size_t(y) * size_t(target.stride);
  switch (target.depth) {
    case 8: row[x] = uint8_t(ink); break;
    case 16: {
      const uint16_t v = uint16_t(ink);
      std::memcpy(row + size_t(x) * 2, &v, 2);
      break;
    }
    case 32: std::memcpy(row + size_t(x) * 4, &ink, 4); break;
    default: break;
  }
}

}  // namespace

std::u32string decodeCodePage(const char* text, int codePage) {
  std::u32string out;
  if (!text) return out;
  const char* name = iconvName(codePage);
  // Naming the byte order in UTF-32LE keeps iconv from putting a byte-order mark before the text.
  iconv_t cd = name ? iconv_open("UTF-32LE", name) : iconv_t(-1);
  if (cd == iconv_t(-1)) {
    // Unknown code page: the bytes as Latin-1.
    for (const char* p = text; *p; ++p) out += char32_t(uint8_t(*p));
    return out;
  }
  size_t inLeft = std::strlen(text);
  char* in = const_cast<char*>(text);
  while (inLeft > 0) {
    // Room for 64 characters per round. A longer text ends the round with E2BIG and goes on from
    // in and inLeft, which iconv has already moved.
    char buffer[256];
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const size_t produced = sizeof buffer - outLeft;
    for (size_t i = 0; i + 4 <= produced; i += 4) {
      const uint8_t* b = reinterpret_cast<const uint8_t*>(buffer + i);
      out += char32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
    }
    if (r == size_t(-1)) {
      if (errno == E2BIG) continue;
      if (errno == EILSEQ && inLeft > 0) {  // not a character of the code page: skip the byte
        ++in;
        --inLeft;
        continue;
      }
      break;  // an incomplete sequence at the end
    }
  }
  iconv_close(cd);
  return out;
}

SystemFont* openSystemFont(const char* faceName, int codePage, int characterHeight) {
  std::string family;
  for (char32_t c : decodeCodePage(faceName ? faceName : "", codePage)) appendUtf8(family, c);
  std::string file;
  int index = 0;
  // A matched file that FreeType cannot open also leads to the fallback file. A height out of
  // range fails in both calls and gives null.
  if (matchFontFile(family, file, index))
    if (SystemFont* font = openFace(file, index, characterHeight)) return font;
  return openFace(kFallbackFontFile, 0, characterHeight);
}

SystemFont* openFontFile(const char* hostPath, int characterHeight) {
  if (!hostPath || !*hostPath) return nullptr;
  return openFace(hostPath, 0, characterHeight);
}

void closeSystemFont(SystemFont* font) {
  if (!font) return;
  FT_Done_Face(font->face);
  delete font;
}

std::string systemFontFile(const SystemFont* font) { return font ? font->file : std::string(); }
int systemFontAscent(const SystemFont* font) { return font ? font->ascent : 0; }
int systemFontDescent(const SystemFont* font) { return font ? font->descent : 0; }

// Rounds each advance to whole pixels before adding it, as drawSystemText does with its pen, so
// the two agree: 600/64 becomes 632 >> 6 = 9. A character that fails to load adds nothing in
// either. A null text has width 0 but still the cell's height.
bool systemTextExtent(SystemFont* font, const char* text, int codePage, int& width, int& height) {
  width = height = 0;
  if (!font) return false;
  for (char32_t c : decodeCodePage(text, codePage))
    if (loadMono(font, c, false)) width += int((font->face->glyph->advance.x + 32) >> 6);
  height = font->ascent + font->descent;
  return true;
}

bool drawSystemText(SystemFont* font, const char* text, int codePage, const PixelBitmap& target, int x, int y,
                    uint32_t ink) {
  if (!font || !target.bits || target.width <= 0 || target.height <= 0) return false;
  if (target.depth != 8 && target.depth != 16 && target.depth != 32) return false;
  int pen = x;
  const int baseline = y + font->ascent;
  for (char32_t c : decodeCodePage(text, codePage)) {
    if (!loadMono(font, c, true)) continue;
    const FT_GlyphSlot slot = font->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (unsigned row = 0; row < bm.rows; ++row) {
        // bitmap_top counts upwards from the baseline while rows count down: with baseline 20 and
        // top 12, row 0 lands on y = 8.
        const int py = baseline - slot->bitmap_top + int(row);
        if (py < 0 || py >= target.height) continue;
        const uint8_t* bits = bm.buffer + ptrdiff_t(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
          const int px = pen + slot->bitmap_left + int(col);
          if (px < 0 || px >= target.width) continue;
          // The leftmost pixel is the highest bit: column 10 is in byte 1 under the mask 0x80 >> 2
          // = 0x20.
          if (bits[col >> 3] & (0x80 >> (col & 7))) writePixel(target, px, py, ink);
        }
      }
    }
    pen += int((slot->advance.x + 32) >> 6);
  }
  return true;
}

bool renderSystemGlyph(SystemFont* font, uint32_t code, int codePage, GlyphImage& out) {
  out = GlyphImage();
  if (!font) return false;
  char32_t c = code;
  if (codePage != 0) {
    if (code == 0 || code > 255) return false;
    const char bytes[2] = {char(code), 0};
    // The byte must decode to exactly one character. In 1252, 0x80 becomes U+20AC; in 932, 0x82
    // alone is the first half of a pair, decodes to nothing and fails.
    const std::u32string decoded = decodeCodePage(bytes, codePage);
    if (decoded.size() != 1) return false;
    c = decoded[0];
  }
  // Index 0 is the face's missing-character glyph. It is still rendered below, so the call can
  // succeed with present false.
  out.present = FT_Get_Char_Index(font->face, FT_ULong(c)) != 0;
  if (FT_Load_Char(font->face, FT_ULong(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  const FT_GlyphSlot slot = font->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  out.advance = int((slot->advance.x + 32) >> 6);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  // A glyph without columns, such as a space, passes whatever its pixel mode; it keeps its advance
  // and gets empty coverage.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.width > 0) return false;
  out.width = int(bm.width);
  out.rows = int(bm.rows);
  out.coverage.assign(size_t(out.width) * out.rows, 0);
  const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
  for (int row = 0; row < out.rows; ++row)
    for (int col = 0; col < out.width; ++col) {
      // Scales the glyph's grey range to 0..255: 256 greys pass unchanged, while with 17 greys
      // levels is 16 and a value of 8 becomes 127.
      const int v = bm.buffer[ptrdiff_t(row) * bm.pitch + col];
      out.coverage[size_t(row) * out.width + col] = uint8_t(v * 255 / levels);
    }
  return true;
}

}  // namespace plat
