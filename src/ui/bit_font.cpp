// Bitmap fonts: loading, the font table, settings, metrics and the print forms.
#include "ui/bit_font.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/bit_font_internal.h"
#include "ui/queued_font.h"

namespace bitfont {

// The colour of the latest setTrueColor call, as components and as a packed pixel. It is shared by
// the fonts, not kept per font.
STrueColor gTrueColor;
uint32_t gSurfaceColor = 0;

// Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, so such
// shifts give 0.
uint32_t shifted(uint32_t value, int32_t shift) { return shift >= 0 && shift < 32 ? value << shift : 0; }

// Packs a colour into the screen's pixel layout, holding each component to 0..255 first. At 16
// bits a component is divided by its scale before the shift: with scale 8 and shift 11, 255
// becomes 31 and then 63488. The lower limit of 1 on the scales prevents a division by zero. Other
// depths shift the full component.
uint32_t packColor(int red, int green, int blue, int bpp) {
  const auto component = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
  const uint32_t r = component(red), g = component(green), b = component(blue);
  if (bpp == 16)
    return shifted(r / uint32_t(std::max(gRedScale, 1)), gRedShift) |
           shifted(g / uint32_t(std::max(gGreenScale, 1)), gGreenShift) |
           shifted(b / uint32_t(std::max(gBlueScale, 1)), gBlueShift);
  return shifted(r, gRedShift) | shifted(g, gGreenShift) | shifted(b, gBlueShift);
}

}  // namespace bitfont

using namespace bitfont;

namespace {

// Registered fonts fill entries 0 to gFontCount - 1 without holes, which flushAllFonts relies on.
// The table does not own them.
CBitFont* gFontTable[kMaxFonts];
int gFontCount = 0;

void setError(char* error, size_t errorSize, const std::string& text) {
  // The caller may pass no buffer; the message is then dropped and only the false result tells of
  // the failure.
  if (error && errorSize) copyText(error, errorSize, text.c_str());
}

// A name read from a file stays inside the data folders: no drive, no root
// and no ".." component.
bool isContainedName(const char* name) {
  // An empty name is refused too, which catches a metrics file that gives no bitmap name.
  if (!name[0] || name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':')) return false;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '\\' || *p == '/' || *p == 0) {
      // Only a component of exactly two dots is refused: "a/../b" fails, while "a..b" passes. The
      // end of the string closes the last component, so a trailing ".." is caught as well.
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == 0) break;
      part = p + 1;
    }
  }
  return true;
}

// Reads up to size bytes of a file in "art"; the count read, -1 when it cannot be opened.
int32_t readArtFile(const char* name, uint8_t* out, int32_t size) {
  CInStreamFile in;
  if (!in.openInDir("art", name, true)) return -1;
  int32_t total = 0;
  // A read may deliver less than asked, so it is repeated until the buffer is full or nothing more
  // comes. The result can be short, and callers compare it with the size they need.
  while (total < size) {
    const int32_t n = in.read(out + total, size - total);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

CBitFont::CBitFont() : useDelegate(0), delegate(nullptr) { reset(); }

CBitFont::~CBitFont() {
  // unload and reset leave the delegate alone, so it has to be deleted here.
  delete delegate;
  delegate = nullptr;
  useDelegate = 0;
  unload();
}

// Restores the empty state without freeing anything, so the buffers must be released first, as
// unload does. The delegate and its flag are not touched: they survive a reload, and the
// constructor has to set them itself.
void CBitFont::reset() {
  bitmapCount = 0;
  std::memset(bitmapNames, 0, sizeof bitmapNames);
  std::memset(metricsName, 0, sizeof metricsName);
  for (int i = 0; i < kMaxFontBitmaps; ++i) {
    bitmaps[i] = nullptr;
    bitmapWidths[i] = 0;
    bitmapHeights[i] = 0;
    markerColors[i] = 0;
  }
  std::memset(palettes, 0, sizeof palettes);
  std::memset(screenPalettes, 0, sizeof screenPalettes);
  texture = STextureRef{kTextureRefKind, -1, {}};
  vertexBlock = nullptr;
  vertices = nullptr;
  indices = nullptr;
  vertexCount = indexCount = 0;
  accelColor = 0;
  opacityMapped = 0;
  for (int i = 0; i < 256; ++i) {
    glyphPixels[i] = nullptr;
    glyphBitmap[i] = 0;
    texCoords[i][0] = texCoords[i][1] = texCoords[i][2] = texCoords[i][3] = 0.0f;
    charWidth[i] = 0;
    charHeight[i] = 0;
    charYOffset[i] = 0;
  }
  // The usual range starts at 33, so the space gets no glyph from the bitmap and needs a width of
  // its own.
  charWidth[int(' ')] = kFontDefaultSpaceWidth;
  maxWidth = maxHeight = 0;
  height = 0;
  charSpacing = 1;
  lineGap = 2;
  shadowDx = kFontDefaultShadowDx;
  shadowDy = kFontDefaultShadowDy;
  partialClip = 0;
  background = 0;
  accelerated = 0;
  depth = 1.0f;
  reciprocalDepth = 1.0f;
}

// Leaves the table first, so flushAllFonts cannot reach a font whose buffers are gone. Unused
// bitmap slots are null, which delete accepts, and the final reset clears the pointers so that a
// second call frees nothing twice.
void CBitFont::unload() {
  unregisterFont();
  for (int i = 0; i < kMaxFontBitmaps; ++i) delete[] bitmaps[i];
  ::operator delete(vertexBlock, std::nothrow);
  delete[] indices;
  reset();
}

void CBitFont::registerFont() {
  // Registering a font again changes nothing, so it is flushed only once per pass.
  if (std::find(gFontTable, gFontTable + gFontCount, this) != gFontTable + gFontCount) return;
  if (gFontCount >= kMaxFonts) FATAL_ERROR("Too many fonts");
  gFontTable[gFontCount++] = this;
}

void CBitFont::unregisterFont() {
  CBitFont** end = gFontTable + gFontCount;
  CBitFont** it = std::find(gFontTable, end, this);
  if (it == end) return;
  // Later fonts move down one place, which keeps the order and leaves no hole. A font that was
  // never registered has already returned, as happens when unload runs on an empty one.
  std::copy(it + 1, end, it);
  gFontTable[--gFontCount] = nullptr;
}

void flushAllFonts() {
  for (int i = 0; i < gFontCount; ++i) gFontTable[i]->flush();
}

int fontTableCount() { return gFontCount; }

// ---------------------------------------------------------------- loading

void CBitFont::load(const char* file, int width, int height, int background) {
  // Glyphs start at 33 because 32, the space, has only a width.
  loadRange(file, width, height, 33, 255, background);
}

// The forms without "try" pass the message to FATAL_ERROR; the try forms return false and leave
// the decision to the caller.
void CBitFont::loadRange(const char* file, int width, int height, int first, int last, int background) {
  char error[512];
  if (!tryLoadRange(file, width, height, first, last, background, error, sizeof error)) FATAL_ERROR("%s", error);
}

// Replaces the font's contents with one bitmap. The old contents go first, so a failed call leaves
// the font empty and unregistered. The last character is not used: the number of glyphs follows
// from the markers found in the bitmap.
bool CBitFont::tryLoadRange(const char* file, int width, int height, int first, int /*last*/, int background,
                            char* error, size_t errorSize) {
  unload();
  if (background < 0 || background > 255) {
    setError(error, errorSize, formatString("Invalid background colour %d (%s).", background, file ? file : ""));
    return false;
  }
  // This must come after unload, which sets the background to 0, and before tryAddBitmap, whose
  // glyph search compares pixels with it.
  this->background = background;
  if (gFontCount >= kMaxFonts) FATAL_ERROR("Too many fonts");
  if (!tryAddBitmap(file, width, height, first, error, errorSize)) {
    unload();
    return false;
  }
  // The font enters the table only once its glyphs are complete.
  registerFont();
  return true;
}

void CBitFont::addBitmap(const char* file, int width, int height, int first) {
  char error[512];
  if (!tryAddBitmap(file, width, height, first, error, sizeof error)) FATAL_ERROR("%s", error);
}

// Adds a bitmap and its palette in the next free slot. Both files are read into local buffers
// first, so a failure up to that point leaves the font unchanged. The slot is then filled, the
// glyphs are searched, and bitmapCount rises only when that succeeds. Further bitmaps can supply
// other character ranges through first.
bool CBitFont::tryAddBitmap(const char* file, int width, int height, int first, char* error, size_t errorSize) {
  if (bitmapCount >= kMaxFontBitmaps) FATAL_ERROR("Too many bitmaps");
  if (!file) file = "";
  const int b = bitmapCount;
  if (std::strlen(file) >= size_t(kFontNameSize)) {
    setError(error, errorSize, formatString("Font file name too long (%s).", file));
    return false;
  }
  // The sides are limited before they are multiplied to get the byte count.
  if (width < 1 || height < 1 || width > kMaxFontBitmapSide || height > kMaxFontBitmapSide) {
    setError(error, errorSize, formatString("Invalid font bitmap size %d x %d (%s).", width, height, file));
    return false;
  }
  if (first < 0 || first > 255) {
    setError(error, errorSize, formatString("Invalid first character %d (%s).", first, file));
    return false;
  }
  char upper[kFontNameSize];
  copyText(upper, sizeof upper, file);
  // toupper is undefined for negative values, so the char goes through uint8_t. The capitals are
  // for the stored name; the file is opened with the spelling given.
  for (char* p = upper; *p; ++p) *p = char(std::toupper(uint8_t(*p)));
  const int32_t bytes = width * height;
  // The bitmap holds one byte per pixel with no header. A larger file is accepted and its
  // remaining bytes are not read.
  if (getFileSize("art", file) < bytes) {
    setError(error, errorSize, formatString("Invalid font file size (%s).", file));
    return false;
  }
  uint8_t* pixels = new (std::nothrow) uint8_t[size_t(bytes)];
  if (!pixels) {
    setError(error, errorSize, formatString("Unable to allocate memory for font bitmap (%s).", file));
    return false;
  }
  const int32_t got = readArtFile(file, pixels, bytes);
  // The file can still fail to open or end early after the size check; -1 selects the first
  // message and a short count the second.
  if (got != bytes) {
    delete[] pixels;
    setError(error, errorSize,
             formatString(got < 0 ? "Unable to open bitmap file (%s)." : "Unable to read bitmap file (%s).", file));
    return false;
  }

  // The palette: same folder and name, extension "ACT", no drive. A short
  // file gives the entries it holds; the rest stay black.
  std::string folder, name;
  splitPath(file, nullptr, &folder, &name, nullptr);
  char paletteName[kMaxPathLength];
  makePath(paletteName, nullptr, folder.c_str(), name.c_str(), "ACT");
  uint8_t palette[768] = {};
  const int32_t paletteBytes = readArtFile(paletteName, palette, 768);
  if (paletteBytes < 0) {
    delete[] pixels;
    setError(error, errorSize, formatString("CBitFont::addBitmap - File not found : %s", paletteName));
    return false;
  }

  copyText(bitmapNames[b], sizeof bitmapNames[b], upper);
  // From here the font's slot holds the pixels, and unload frees them.
  bitmaps[b] = pixels;
  bitmapWidths[b] = width;
  bitmapHeights[b] = height;
  std::memcpy(palettes[b], palette, 768);
  if (!findGlyphs(b, height, first, error, errorSize)) {
    // Forget the glyphs this bitmap gave; the bitmap itself goes with it.
    for (int k = 0; k < 256; ++k)
      if (glyphPixels[k] && glyphBitmap[k] == b) glyphPixels[k] = nullptr;
    delete[] pixels;
    // The slot must be null after the delete, or a later unload would free the same pixels again.
    bitmaps[b] = nullptr;
    bitmapNames[b][0] = 0;
    bitmapWidths[b] = bitmapHeights[b] = 0;
    return false;
  }
  // The count goes up first because remapPalette converts only the bitmaps below it.
  ++bitmapCount;
  remapPalette();
  return true;
}

// Cuts the bitmap into glyphs using marker pixels. The first pixel that is not background defines
// the marker value, and each row containing that value is a marker row. A run of markers gives a
// glyph's columns, and the rows down to the next marker row give its band. With marker rows 0 and
// 12 and a run over columns 3..9, the glyph is 7 wide and starts in row 1 of an 11-row band. Glyph
// pixels must not use the marker value, or their row would split the band.
bool CBitFont::findGlyphs(int b, int rows, int first, char* error, size_t errorSize) {
  const uint8_t* bm = bitmaps[b];
  const int w = bitmapWidths[b];
  const size_t total = size_t(w) * size_t(rows);
  size_t firstMarker = 0;
  while (firstMarker < total && bm[firstMarker] == background) ++firstMarker;
  if (firstMarker == total) {
    setError(error, errorSize, formatString("No character markers found in font file (%s).", bitmapNames[b]));
    return false;
  }
  const uint8_t marker = bm[firstMarker];
  markerColors[b] = marker;

  std::vector<int> markerRows;
  for (int r = int(firstMarker / size_t(w)); r < rows; ++r) {
    const uint8_t* row = bm + size_t(r) * w;
    if (std::find(row, row + w, marker) != row + w) markerRows.push_back(r);
  }

  int k = first;
  // The maxima start from those of earlier bitmaps and stay local until the search succeeds, so a
  // failed bitmap does not change them.
  int newMaxWidth = maxWidth, newMaxHeight = maxHeight;
  // The last marker row only closes the band above it and gives no glyphs itself.
  for (size_t i = 0; i + 1 < markerRows.size(); ++i) {
    const int r = markerRows[i];
    const int bandHeight = markerRows[i + 1] - r - 1;
    const uint8_t* markerRow = bm + size_t(r) * w;
    int c = 0;
    while (c < w) {
      if (markerRow[c] != marker) {
        ++c;
        continue;
      }
      const int start = c;
      while (c < w && markerRow[c] == marker) ++c;
      // Codes run on from first through all the bands, and the tables end at 255, so one more run
      // is an error.
      if (k > 255) {
        setError(error, errorSize, formatString("Too many chars: fontfile %s, chars %d", bitmapNames[b], k));
        return false;
      }
      const uint8_t* top = markerRow + w + start;  // the band's first row; r + 1 < rows as a later marker row exists
      int glyphRows = 0;
      // Searches upwards for the lowest row with a pixel that is not background, so empty rows
      // below the glyph do not count. If that row has index 8, the height is 9; a blank glyph gets
      // 0.
      for (int j = bandHeight - 1; j >= 0 && glyphRows == 0; --j) {
        const uint8_t* p = top + size_t(j) * w;
        for (int x = 0; x < c - start; ++x)
          if (p[x] != background) {
            glyphRows = j + 1;
            break;
          }
      }
      // The glyph points into the bitmap and copies nothing, so the bitmap must live as long as
      // the glyph. Row steps therefore use the bitmap's width, not the glyph's.
      glyphPixels[k] = top;
      glyphBitmap[k] = b;
      charWidth[k] = c - start;
      charHeight[k] = glyphRows;
      newMaxWidth = std::max(newMaxWidth, c - start);
      newMaxHeight = std::max(newMaxHeight, glyphRows);
      ++k;
    }
  }
  maxWidth = newMaxWidth;
  maxHeight = newMaxHeight;
  // The line height is that of the tallest glyph in all the bitmaps so far.
  height = maxHeight;
  return true;
}

void CBitFont::loadMetrics(const char* metricsFile) {
  char error[512];
  if (!tryLoadMetrics(metricsFile, error, sizeof error)) FATAL_ERROR("%s", error);
}

// Reads the settings, checks them, and only then loads the bitmap. A file refused by these checks
// therefore leaves the present font as it was, while a failure inside tryLoadRange leaves it
// empty.
bool CBitFont::tryLoadMetrics(const char* metricsFile, char* error, size_t errorSize) {
  if (!metricsFile) metricsFile = "";
  CInStreamFile in;
  if (!in.openInDir("art", metricsFile, false)) {
    setError(error, errorSize, formatString("Unable to open font metrics file (%s).", metricsFile));
    return false;
  }
  // Each value line follows a label line that is skipped. A value line is
  // read as its scan reads it: values it does not give keep their defaults
  // (the constructed font's spacing and shadow, the whole character range),
  // text after the last value is ignored, and a file that ends early leaves
  // the rest at their defaults too.
  char bitmapName[kFontNameSize] = {};
  int width = 0, height = 0, first = 32, last = 255, bg = 0;
  int space = kFontDefaultSpaceWidth, dx = kFontDefaultShadowDx, dy = kFontDefaultShadowDy;
  CLabelledText text(&in);
  text.values("%79s", bitmapName);
  text.values("%d,%d", &width, &height);
  text.values("%d,%d", &first, &last);
  text.values("%d", &bg);
  text.values("%d", &space);
  text.values("%d,%d", &dx, &dy);
  if (!isContainedName(bitmapName)) {
    setError(error, errorSize,
             formatString("Invalid font bitmap name \"%s\" in font metrics file (%s).", bitmapName, metricsFile));
    return false;
  }
  constexpr int kMaxSpacing = 256;  // widest space and largest shadow offset accepted
  // Shadow offsets may be negative, so their size is compared; a space width may be 0 but not
  // less.
  if (space < 0 || space > kMaxSpacing || std::abs(dx) > kMaxSpacing || std::abs(dy) > kMaxSpacing) {
    setError(error, errorSize, formatString("Invalid space width or shadow in font metrics file (%s).", metricsFile));
    return false;
  }
  // The range 32..255 stands for the whole set, in which the first glyph in the bitmap is 33. Any
  // other range is passed on with its own first character.
  const bool loaded = first == 32 && last == 255
                          ? tryLoadRange(bitmapName, width, height, 33, 255, bg, error, errorSize)
                          : tryLoadRange(bitmapName, width, height, first, last, bg, error, errorSize);
  if (!loaded) return false;
  char upper[kFontNameSize];
  copyText(upper, sizeof upper, metricsFile);
  for (char* p = upper; *p; ++p) *p = char(std::toupper(uint8_t(*p)));
  copyText(metricsName, sizeof metricsName, upper);
  // These values are stored after loading, because tryLoadRange resets the space width, the shadow
  // and the metrics name.
  charWidth[int(' ')] = space;
  shadowDx = dx;
  shadowDy = dy;
  return true;
}

// Converts each palette entry, three bytes of red, green and blue, into a pixel of the current
// screen format. Entry 10 is read from bytes 30 to 32. At 8 bits per pixel the tables are left
// alone. The results depend on the screen's depth, shifts and scales, so they have to be made
// again when those change.
void CBitFont::remapPalette() {
  if (gScreenBpp == 8) return;
  if (gScreenBpp != 16 && gScreenBpp != 32) FATAL_ERROR("CBitFont::remapPalette - Invalid bitsPerPixel");
  for (int b = 0; b < bitmapCount; ++b)
    for (int i = 0; i < 256; ++i)
      screenPalettes[b][i] =
          packColor(palettes[b][i * 3], palettes[b][i * 3 + 1], palettes[b][i * 3 + 2], gScreenBpp);
}

// ---------------------------------------------------------------- settings

void CBitFont::setCharYOffset(int value, int first, int last) {
  // The value -129 means that only first is set, and it is tested before the limits are applied.
  // Otherwise the range is cut to 0..255, so -5..300 covers the whole table, and a range with
  // first above last changes nothing.
  if (last == -129) last = first;
  if (first < 0) first = 0;
  if (last > 255) last = 255;
  for (int c = first; c <= last; ++c) charYOffset[c] = value;
}

void CBitFont::setOpacityMapped() { opacityMapped = 1; }
void CBitFont::setPartialClip(int flag) { partialClip = flag; }

void CBitFont::setScale(float d) {
  depth = d;
  // A depth of 0 gives a reciprocal of 0 instead of a division by zero.
  reciprocalDepth = d != 0.0f ? 1.0f / d : 0.0f;
}

// Keeps the components as given and packs them only for the current depth. After a change of depth
// or pixel layout it has to be called again, since the stored pixel is not converted. At 8 bits
// only the components are stored.
void CBitFont::setTrueColor(int red, int green, int blue) {
  gTrueColor.red = red;
  gTrueColor.green = green;
  gTrueColor.blue = blue;
  switch (gScreenBpp) {
    case 8: return;
    case 16: gTrueColor.pixel16 = packColor(red, green, blue, 16); return;
    case 32: gTrueColor.pixel32 = packColor(red, green, blue, 32); return;
    default: FATAL_ERROR("Invalid bitsPerPixel in CBitFont::setTrueColor");
  }
}

// Takes 0xRRGGBB: 0xFF8000 gives 255, 128 and 0. Higher bits are ignored.
void CBitFont::setTrueColorRGB(uint32_t rgb) { setTrueColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

uint32_t CBitFont::getTrueColor() { return gScreenBpp == 16 ? gTrueColor.pixel16 : gTrueColor.pixel32; }
void CBitFont::setSurfaceColor(uint32_t pixel) { gSurfaceColor = pixel; }
uint32_t CBitFont::getSurfaceColor() { return gSurfaceColor; }

void CBitFont::setDelegate(CQueuedFont* font) {
  // The font owns its delegate, so the old one is deleted, except when the same pointer is set
  // again. Null removes it. useDelegate is separate and is not changed here.
  if (delegate != font) delete delegate;
  delegate = font;
}

// ---------------------------------------------------------------- metrics

namespace {

// Calls line(start, length) for each '\n'-separated line of text.
template <typename Line>
void forEachLine(const char* text, Line line) {
  // Empty text still gives one line of length 0, and a newline at the end gives an empty last
  // line.
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == 0) {
      line(start, size_t(p - start));
      if (*p == 0) return;
      start = p + 1;
    }
  }
}

}  // namespace

// The width of the widest line, measured by the delegate when one is in use and otherwise from the
// glyph table.
int CBitFont::getTextWidth(const char* text) const {
  if (!text) return 0;
  int widest = 0;
  if (useDelegate && delegate) {
    forEachLine(text, [&](const char* start, size_t length) {
      // The delegate takes a terminated string, so each line is copied out of the text.
      const std::string line(start, length);
      widest = std::max(widest, delegate->getTextWidth(line.c_str()));
    });
    return widest;
  }
  forEachLine(text, [&](const char* start, size_t length) {
    int sum = 0;
    // Spacing belongs between characters, so the one added after the last is taken off again:
    // widths 5 and 7 with spacing 1 give 13. The uint8_t index keeps characters above 127 from
    // becoming negative.
    for (size_t i = 0; i < length; ++i) sum += charWidth[uint8_t(start[i])] + charSpacing;
    if (sum > 0) sum -= charSpacing;
    widest = std::max(widest, sum);
  });
  return widest;
}

int CBitFont::getTextHeight(const char* text) const {
  if (!text) return 0;
  const int newlines = int(std::count(text, text + std::strlen(text), '\n'));
  // Text of several lines uses the font's height for each line, even with a delegate: height 10,
  // gap 2 and two newlines give 34. A single line is instead as tall as its tallest character.
  if (newlines > 0) return height + newlines * (height + lineGap);
  if (useDelegate && delegate) return delegate->getTextHeight(text);
  int tallest = 0;
  for (const char* p = text; *p; ++p) tallest = std::max(tallest, getCharHeight(uint8_t(*p)));
  return tallest;
}

int CBitFont::getCharWidth(int code) const { return code >= 0 && code <= 255 ? charWidth[code] : 0; }
int CBitFont::getCharHeight(int code) const {
  // The offset moves the glyph down and so counts towards its height: 9 rows with an offset of 2
  // give 11. Codes outside 0..255 give 0.
  return code >= 0 && code <= 255 ? charHeight[code] + charYOffset[code] : 0;
}
int CBitFont::getCharYOffset(int code) const { return code >= 0 && code <= 255 ? charYOffset[code] : 0; }

int CBitFont::getDelegateCharWidth(int code) const {
  return useDelegate && delegate ? delegate->getCharWidth(code) : 0;
}

int isGlyphOutsideClip(int width, int height, int x, int y) {
  // Non-zero as soon as one edge crosses the clip rectangle, not only when the glyph is wholly
  // outside. The clip's right and bottom are inclusive: with a right edge of 639, a glyph 8 wide
  // fits up to x = 632.
  return x < gClipLeft || y < gClipTop || x > gClipRight - width + 1 || y > gClipBottom - height + 1 ? 1 : 0;
}

uint32_t packRGB16(int red, int green, int blue) { return packColor(red, green, blue, 16); }

float getTextOpacity() { return CMini3D::opacity; }

// ---------------------------------------------------------------- print forms

int CBitFont::printAligned(int x, int y, int colour, int shadow, const char* text, int alignment) {
  if (!text) return 0;
  // Left-aligned text needs no width, so it is not measured.
  const int w = alignment == 0 ? 0 : getTextWidth(text);
  switch (alignment) {
    // x is the last pixel column covered: with x = 100 and width 20 the text starts at 81.
    case 1: x = x - w + 1; break;
    // With the same numbers, centred text starts at 90.
    case 2: x = x - w / 2; break;
    default: break;
  }
  return drawString(text, x, y, colour, shadow);
}

int CBitFont::print(int x, int y, int colour, int shadow, const char* text) {
  return drawString(text, x, y, colour, shadow);
}

int CBitFont::printRight(int x, int y, int colour, int shadow, const char* text) {
  return printAligned(x, y, colour, shadow, text, 1);
}

int CBitFont::printCentered(int x, int y, int colour, int shadow, const char* text) {
  return printAligned(x, y, colour, shadow, text, 2);
}

int CBitFont::printCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* text) {
  if (!text) return 0;
  // Both bounds are inclusive, hence the added 1: between 0 and 639 a width of 100 starts at 270
  // and leaves 270 columns free on either side.
  return drawString(text, (x0 + x1 - getTextWidth(text) + 1) / 2, y, colour, shadow);
}

int CBitFont::printCenteredInClip(int y, int colour, int shadow, const char* text) {
  // The clip bounds are read at the time of the call, so the clip must be set before printing.
  return printCenteredBetween(gClipLeft, gClipRight, y, colour, shadow, text);
}

// va_start must run in the function that has the variable arguments, so this is a macro placed in
// each form. The buffer is declared outside the inner block because the print call after it still
// needs the text.
#define FONT_FORMAT(buffer, format)              \
  char buffer[kFontPrintBufferSize];             \
  do {                                           \
    va_list args;                                \
    va_start(args, format);                      \
    formatTextV(buffer, sizeof buffer, format, args); \
    va_end(args);                                \
  } while (0)

int CBitFont::printf(int x, int y, int colour, int shadow, const char* format, ...) {
  FONT_FORMAT(text, format);
  // The finished text is passed on as plain text, so a percent sign that came from an argument is
  // not read as a format again.
  return print(x, y, colour, shadow, text);
}

int CBitFont::printfRight(int x, int y, int colour, int shadow, const char* format, ...) {
  FONT_FORMAT(text, format);
  return printRight(x, y, colour, shadow, text);
}

int CBitFont::printfCentered(int x, int y, int colour, int shadow, const char* format, ...) {
  FONT_FORMAT(text, format);
  return printCentered(x, y, colour, shadow, text);
}

int CBitFont::printfCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* format, ...) {
  FONT_FORMAT(text, format);
  // Formatting comes first because centring needs the width of the finished text, not of the
  // format.
  return printCenteredBetween(x0, x1, y, colour, shadow, text);
}

int CBitFont::printfCenteredInClip(int y, int colour, int shadow, const char* format, ...) {
  FONT_FORMAT(text, format);
  // The buffer lives on this function's stack and is valid only until the print call returns.
  return printCenteredInClip(y, colour, shadow, text);
}

#undef FONT_FORMAT
