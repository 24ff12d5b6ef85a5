// Bitmap fonts: glyphs cut out of 8-bit font bitmaps ("art" folder) by their
// marker rows, drawn in software into the drawing target at 8, 16 or 32 bits
// per pixel (colour codes, drop shadow, clipping to the 2D layer's clip
// window, opacity blending), as textured quads through the 3D front end while
// texture acceleration is on and a renderer driver is active, or through an
// attached queued font (queued_font.h) for texts a bitmap font cannot show.
//
// Font files:
// - bitmap: width x height palette indices, rows top to bottom, no header;
// - palette: the bitmap's name with ".ACT": 256 red, green, blue triplets;
// - opacity map (accelerated drawing): the first bitmap's name with ".OPA":
//   width x width opacities;
// - metrics (loadMetrics): six pairs of a label line and a value line: the
//   bitmap file, "width,height", "first,last" character, the background
//   index, the space width, "shadowDx,shadowDy".
// Glyph layout: the first pixel that is not the background colour gives the
// marker colour; every row holding a marker pixel is a marker row; each run
// of marker pixels in a marker row stands over one glyph, whose rows run down
// to the row before the next marker row. Glyphs are numbered from the first
// character, band by band, left to right.
//
// Every fault of a font file is a fatal error naming the file; the checked
// forms (tryLoadRange, tryLoadMetrics) report it instead. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/common/driver_interface.h"
#include "render/texture_cache.h"

class CQueuedFont;

constexpr int kMaxFonts = 20;             // fonts in the font table
constexpr int kMaxFontBitmaps = 4;        // bitmaps of one font
constexpr int kFontNameSize = 80;         // bitmap and metrics name fields
constexpr int kFontVertexCount = 1000;    // accelerated vertices queued per font
constexpr int kFontIndexCount = 1000;     // accelerated indices queued per font
constexpr int kFontPrintBufferSize = 4096;  // texts of the printf forms (longer ones are cut)
constexpr int kMaxFontBitmapSide = 4096;  // widest and highest font bitmap accepted
// The spacing an empty font starts with.
constexpr int kFontDefaultSpaceWidth = 8;
constexpr int kFontDefaultShadowDx = 2;
constexpr int kFontDefaultShadowDy = 1;

// Colour codes of the drawing operations (values >= 0 are palette indices).
enum : int32_t {
  kFontOwnColors = -1,   // the glyphs' own colours
  kFontTrueColor = -2,   // the current true colour (setTrueColor)
  kFontSurfaceColor = -3,  // the surface colour (setSurfaceColor)
  kFontNoShadow = -1,    // shadow code: no drop shadow
};

// Results of wrapLine.
enum : int32_t { kWrapEnd = 0, kWrapFull = 1, kWrapWidth = 2, kWrapNewline = 3 };
// Flags of wrapLine.
enum : int32_t {
  kWrapSkipLeading = 0x01,   // skip white space before the line
  kWrapTrimTrailing = 0x02,  // trim white space at the line's end
  kWrapSkipAfter = 0x04,     // consume the white space after the line
  kWrapStopAtNewline = 0x08,
  kWrapCutAnywhere = 0x10,   // never back up to a word end
  kWrapKeepLongWord = 0x20,  // back up only when the line up to the word end is not empty
  kWrapAppend = 0x40,        // append to the text already in out
};

class CBitFont {
 public:
  CBitFont();
  ~CBitFont();
  CBitFont(const CBitFont&) = delete;
  CBitFont& operator=(const CBitFont&) = delete;

  // ---- loading (fatal errors on bad files)
  // loadRange from character 33.
  void load(const char* file, int width, int height, int background);
  // Unloads, then loads the bitmap with glyphs numbered from first (last is
  // not used) and registers the font in the font table.
  void loadRange(const char* file, int width, int height, int first, int last, int background);
  // Adds one more bitmap (at most kMaxFontBitmaps) with glyphs numbered from first.
  void addBitmap(const char* file, int width, int height, int first);
  // Loads the font a metrics file describes (folder "art").
  void loadMetrics(const char* metricsFile);
  // Frees everything loaded and unregisters the font; the attached delegate stays.
  void unload();
  // The same loads, refusing a bad file with the reason in error instead of
  // stopping the program; true when loaded.
  bool tryLoadRange(const char* file, int width, int height, int first, int last, int background, char* error,
                    size_t errorSize);
  bool tryAddBitmap(const char* file, int width, int height, int first, char* error, size_t errorSize);
  bool tryLoadMetrics(const char* metricsFile, char* error, size_t errorSize);
  // Converts the loaded palettes to the screen's pixel format.
  void remapPalette();

  // ---- settings
  // Y offset of characters first..last (last -129: first only).
  void setCharYOffset(int value, int first, int last);
  void setOpacityMapped();
  void setPartialClip(int flag);
  // Depth of accelerated vertices (z and 1/z).
  void setScale(float depth);
  // Texture acceleration on or off (builds the glyph texture when switched on).
  void setAcceleration(int on);
  static void setTrueColor(int red, int green, int blue);
  static void setTrueColorRGB(uint32_t rgb);  // 0xRRGGBB
  static uint32_t getTrueColor();             // the 16-bit value at 16 bits per pixel, else the 32-bit one
  static void setSurfaceColor(uint32_t pixel);
  static uint32_t getSurfaceColor();
  // Attaches a queued font (owned from now on; replaces and destroys an earlier one).
  void setDelegate(CQueuedFont* font);

  // ---- drawing; (x, y) is the top-left of the first glyph cell
  // Returns the width of the last line drawn.
  int drawString(const char* text, int x, int y, int colour, int shadow);
  int print(int x, int y, int colour, int shadow, const char* text);
  int printRight(int x, int y, int colour, int shadow, const char* text);     // ends at column x
  int printCentered(int x, int y, int colour, int shadow, const char* text);  // centred on x
  int printCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* text);
  int printCenteredInClip(int y, int colour, int shadow, const char* text);  // between the clip window's edges
  int printf(int x, int y, int colour, int shadow, const char* format, ...) __attribute__((format(printf, 6, 7)));
  int printfRight(int x, int y, int colour, int shadow, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  int printfCentered(int x, int y, int colour, int shadow, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  int printfCenteredBetween(int x0, int x1, int y, int colour, int shadow, const char* format, ...)
      __attribute__((format(printf, 7, 8)));
  int printfCenteredInClip(int y, int colour, int shadow, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  // Draws the queued accelerated quads (or flushes the delegate's queue).
  void flush();

  // ---- metrics
  int getTextWidth(const char* text) const;   // of the widest line
  int getTextHeight(const char* text) const;
  int getCharWidth(int code) const;
  int getCharHeight(int code) const;  // charHeight + charYOffset
  int getCharYOffset(int code) const;
  int getHeight() const { return height; }
  int getDelegateCharWidth(int code) const;

  // ---- word wrap
  // One line of text into out (outSize bytes) no wider than maxWidth; the
  // characters consumed in *consumed; a kWrap result.
  int wrapLine(const char* text, char* out, int outSize, int maxWidth, int flags, int* consumed) const;
  // Lines of lineSize bytes each into lines (maxLines x lineSize); the number of lines.
  int wrapText(const char* text, char* lines, int maxLines, int lineSize, int maxWidth) const;
  // As wrapText, with continuation lines (and the first too with indentFirst)
  // indented by indent space widths.
  int wrapIndented(const char* text, char* lines, int maxLines, int lineSize, int maxWidth, int indent,
                   int indentFirst) const;

  // ---- fields
  int32_t bitmapCount;
  char bitmapNames[kMaxFontBitmaps][kFontNameSize];
  char metricsName[kFontNameSize];
  uint8_t* bitmaps[kMaxFontBitmaps];
  int32_t bitmapWidths[kMaxFontBitmaps];
  int32_t bitmapHeights[kMaxFontBitmaps];  // rows of each bitmap
  uint8_t markerColors[kMaxFontBitmaps];   // marker colour found in each bitmap
  uint8_t palettes[kMaxFontBitmaps][768];
  uint32_t screenPalettes[kMaxFontBitmaps][256];
  STextureRef texture;
  void* vertexBlock;
  SD3DTLVertex* vertices;
  uint16_t* indices;
  int32_t vertexCount, indexCount;
  uint32_t accelColor;
  int32_t opacityMapped;
  const uint8_t* glyphPixels[256];
  int32_t glyphBitmap[256];
  float texCoords[256][4];
  int32_t charWidth[256];
  int32_t charHeight[256];
  int32_t charYOffset[256];
  int32_t maxWidth, maxHeight;
  int32_t height;
  int32_t charSpacing;
  int32_t lineGap;
  int32_t shadowDx, shadowDy;
  int32_t partialClip;
  int32_t background;
  int32_t accelerated;
  int32_t useDelegate;
  CQueuedFont* delegate;
  float depth, reciprocalDepth;

 private:
  void reset();
  void registerFont();
  void unregisterFont();
  bool findGlyphs(int bitmap, int height, int first, char* error, size_t errorSize);
  int drawGlyph(int code, int x, int y, int colour, int shadow);
  int drawAccelerated(const char* text, int x, int y, int colour);
  int drawThroughDelegate(const char* text, int x, int y, int colour, int shadow);
  // Draws text left-aligned (0), ending at x (1) or centred on x (2).
  int printAligned(int x, int y, int colour, int shadow, const char* text, int alignment);
};

// Flushes every font of the font table in table order.
void flushAllFonts();
// Fonts registered in the font table.
int fontTableCount();
// 1 when a width x height rectangle at (x, y) is not wholly inside the 2D layer's clip window.
int isGlyphOutsideClip(int width, int height, int x, int y);
// The 16-bit screen pixel of a colour.
uint32_t packRGB16(int red, int green, int blue);
// The 3D front end's opacity (0..1).
float getTextOpacity();

// Copies text into out (outSize bytes) cut to fit width pixels in the font:
// a text too wide loses characters from its end and ends in "..." (fewer
// dots when not even those fit). Returns the width of the result.
int fitTextToWidth(const char* text, char* out, size_t outSize, int width, const CBitFont* font);
