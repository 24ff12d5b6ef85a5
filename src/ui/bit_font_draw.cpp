// Bitmap fonts: software glyphs, accelerated quads and the delegate.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/bit_font.h"
#include "ui/bit_font_internal.h"
#include "ui/queued_font.h"

using namespace bitfont;

namespace {

// Per-channel scale of the 32-bit opacity blend (0x00RRGGBB); the legacy
// software renderer is the only one that would change it.
constexpr uint32_t kOpacityWord = 0x00FFFFFF;
// The 32 spare bytes let setAcceleration move the start of the vertices up to a 32-byte boundary,
// by 31 bytes at most, and still fit kFontVertexCount vertices of 32 bytes.
constexpr int kVertexBlockBytes = kFontVertexCount * 32 + 32;
constexpr int kMinTextureSide = 32;    // the texture cache's smallest side
constexpr int kMaxTextureSide = 2048;  // and its largest

struct Channel {
  int32_t shift, scale, loss;
};
// Channels are numbered red 0, green 1, blue 2; the blend loops and the opacity word's byte order
// rely on this.
Channel channel(int c) {
  switch (c) {
    case 0: return {gRedShift, gRedScale, gRedLoss};
    case 1: return {gGreenShift, gGreenScale, gGreenLoss};
    default: return {gBlueShift, gBlueScale, gBlueLoss};
  }
}

// C++ leaves a shift by a negative count or by 32 and more undefined, so such counts give 0 here.
uint32_t shiftedRight(uint32_t value, int32_t shift) { return shift >= 0 && shift < 32 ? value >> shift : 0; }

// The software opacity level 0..255 of the 3D front end.
uint32_t opacityLevel() { return uint32_t(std::clamp(CMini3D::opacity, 0.0f, 1.0f) * 255.0f); }

// All four edges are inclusive: right and bottom are the last column and row that may be drawn.
struct ClipBox {
  int left, top, right, bottom;
};
// The clip window is cut down to the screen and to the rows that exist, so a window reaching past
// the screen cannot lead drawGlyph to a row outside gScreenRows.
ClipBox drawableClip() {
  const int rows = std::min(gScreenHeight, gScreenRowCount);
  return ClipBox{std::max(gClipLeft, 0), std::max(gClipTop, 0), std::min(gClipRight, gScreenWidth - 1),
                 std::min(gClipBottom, rows - 1)};
}

}  // namespace

// ---------------------------------------------------------------- software glyphs

int CBitFont::drawGlyph(int code, int x, int y, int colour, int shadow) {
  // The code indexes tables of 256 entries; anything else draws nothing and takes no width.
  if (code < 0 || code > 255) return 0;
  const int advance = charWidth[code] + charSpacing;
  const uint8_t* glyph = glyphPixels[code];
  // A character without a glyph still moves the pen by its width, as do the clipped cases below,
  // so the rest of the line keeps its place.
  if (!glyph || !gScreenRows) return advance;
  // The shadow goes down first so that the glyph covers it. The inner call passes kFontNoShadow,
  // which ends the recursion, and it comes before the Y offset is added because that call adds the
  // offset itself.
  if (!accelerated && shadow != kFontNoShadow) drawGlyph(code, x + shadowDx, y + shadowDy, shadow, kFontNoShadow);
  y += charYOffset[code];
  const int w = charWidth[code], h = charHeight[code];
  if (w <= 0 || h <= 0) return advance;
  const ClipBox clip = drawableClip();
  // Without partialClip a glyph is drawn whole or not at all. With a right edge of 639 and a width
  // of 10, x = 630 is the last position that still draws.
  if (!partialClip && (x < clip.left || y < clip.top || x > clip.right - w + 1 || y > clip.bottom - h + 1))
    return advance;
  // Half-open ranges of the visible glyph columns and rows, relative to the glyph. For x = -3, a
  // width of 10 and a left edge of 0, c0 is 3 and c1 is 10, so the first three columns are
  // skipped.
  const int c0 = std::max(0, clip.left - x), c1 = std::min(w, clip.right - x + 1);
  const int r0 = std::max(0, clip.top - y), r1 = std::min(h, clip.bottom - y + 1);
  if (c0 >= c1 || r0 >= r1) return advance;

  const int b = glyphBitmap[code];
  const int stride = bitmapWidths[b];
  const uint8_t bg = uint8_t(background);
  // Any other negative code counts as the glyphs' own colours, not just kFontOwnColors.
  const bool own = colour < 0 && colour != kFontTrueColor && colour != kFontSurfaceColor;

  if (gScreenBpp == 8) {
    uint8_t fixed = 0;
    if (colour == kFontTrueColor) fixed = 0;
    else if (colour == kFontSurfaceColor) fixed = uint8_t(gSurfaceColor);
    else if (colour >= 0) fixed = uint8_t(colour);
    for (int r = r0; r < r1; ++r) {
      const uint8_t* src = glyph + size_t(r) * stride;
      uint8_t* dst = gScreenRows[y + r] + x;
      for (int c = c0; c < c1; ++c)
        if (src[c] != bg) dst[c] = own ? src[c] : fixed;
    }
    return advance;
  }
  if (gScreenBpp != 16 && gScreenBpp != 32) return advance;

  const int bpp = gScreenBpp;
  const uint32_t* ownColors = screenPalettes[b];
  uint32_t fixed = 0;
  if (colour == kFontTrueColor) fixed = bpp == 16 ? gTrueColor.pixel16 : gTrueColor.pixel32;
  else if (colour == kFontSurfaceColor) fixed = gSurfaceColor;
  else if (colour >= 0) fixed = bpp == 16 ? gColorTable16[colour & 255] : gColorTable32[colour & 255];

  // Opaque drawing: background pixels are skipped and the others overwrite the screen.
  if (!opacityMapped) {
    for (int r = r0; r < r1; ++r) {
      const uint8_t* src = glyph + size_t(r) * stride;
      uint8_t* row = gScreenRows[y + r];
      for (int c = c0; c < c1; ++c) {
        if (src[c] == bg) continue;
        const uint32_t v = own ? ownColors[src[c]] : fixed;
        if (bpp == 16) {
          const uint16_t p = uint16_t(v);
          std::memcpy(row + size_t(x + c) * 2, &p, 2);
        } else {
          std::memcpy(row + size_t(x + c) * 4, &v, 4);
        }
      }
    }
    return advance;
  }

  // The channels' layout, read once per glyph.
  int32_t shift[3], loss[3];
  uint32_t unpackMask[3], scale[3];
  for (int ch = 0; ch < 3; ++ch) {
    const Channel k = channel(ch);
    shift[ch] = k.shift;
    // At 32 bits the channels are handled as full bytes, so nothing is lost in unpacking.
    loss[ch] = bpp == 32 ? 0 : k.loss;
    // The scale divides the blended value in the 16-bit path, so it must not be 0.
    scale[ch] = uint32_t(std::max(k.scale, 1));
    // Selects one channel's bits within a pixel. A loss of 3 and a shift of 11 give 255 >> 3 = 31,
    // moved up to 0xF800.
    unpackMask[ch] = shifted(shiftedRight(255, loss[ch]), shift[ch]);
  }
  // Brings a channel to the 0..255 range with its lost low bits as zeros: with that same layout, a
  // full 0xF800 becomes 31 and then 248.
  const auto channelOf = [&](uint32_t pixel, int ch) {
    return shifted(shiftedRight(pixel & unpackMask[ch], shift[ch]), loss[ch]) & 255;
  };

  if (bpp == 16) {
    // Opacity from the red component of the glyph pixel's palette colour,
    // times the software opacity level.
    const uint32_t level = opacityLevel();
    const uint8_t* palette = palettes[b];
    uint32_t fixedChannels[3];
    for (int ch = 0; ch < 3; ++ch) fixedChannels[ch] = channelOf(fixed, ch);
    for (int r = r0; r < r1; ++r) {
      const uint8_t* src = glyph + size_t(r) * stride;
      uint8_t* row = gScreenRows[y + r];
      for (int c = c0; c < c1; ++c) {
        // The background index is not tested here: a pixel is transparent only when its palette
        // red times the level comes to 0. Full red at full level gives 255 * 255 / 256 = 254.
        const uint32_t a = uint32_t(palette[src[c] * 3]) * level / 256;
        if (a == 0) continue;
        uint16_t dest;
        std::memcpy(&dest, row + size_t(x + c) * 2, 2);
        uint32_t out = 0;
        for (int ch = 0; ch < 3; ++ch) {
          const uint32_t source = own ? channelOf(ownColors[src[c]], ch) : fixedChannels[ch];
          // The weights add up to 255, so the result cannot exceed 254 and needs no clamp. A
          // source of 248 at opacity 254 over 0 gives 62992 >> 8 = 246, which a scale of 8 turns
          // into 30.
          const uint32_t mixed = (source * a + channelOf(dest, ch) * (255 - a)) >> 8;
          out |= shifted(mixed / scale[ch], shift[ch]);
        }
        const uint16_t p = uint16_t(out);
        std::memcpy(row + size_t(x + c) * 2, &p, 2);
      }
    }
    return advance;
  }

  // 32 bits: per channel, opacity = the palette colour's channel times the
  // opacity word's; index 0 is left alone. With the glyphs' own colours the
  // source of a whole row is the colour of the row's first pixel.
  uint32_t word[3];
  // Takes the red, green and blue bytes of the word with shifts of 16, 8 and 0.
  for (int ch = 0; ch < 3; ++ch) word[ch] = kOpacityWord >> (16 - 8 * ch) & 255;
  for (int r = r0; r < r1; ++r) {
    const uint8_t* src = glyph + size_t(r) * stride;
    uint8_t* row = gScreenRows[y + r];
    // Taken from the glyph's first column even when clipping hides it, so a row keeps its colour
    // as the glyph slides past the left edge.
    const uint32_t source = own ? ownColors[src[0]] : fixed;
    uint32_t sourceChannels[3];
    for (int ch = 0; ch < 3; ++ch) sourceChannels[ch] = channelOf(source, ch);
    for (int c = c0; c < c1; ++c) {
      if (src[c] == 0) continue;
      // The glyph pixel's palette colour serves as three separate opacities, whatever colour the
      // text is drawn in.
      const uint32_t weights = ownColors[src[c]];
      uint32_t dest;
      std::memcpy(&dest, row + size_t(x + c) * 4, 4);
      uint32_t out = dest;
      for (int ch = 0; ch < 3; ++ch) {
        const uint32_t a = (channelOf(weights, ch) * word[ch]) >> 8;
        const uint32_t mixed = std::min<uint32_t>(255, (sourceChannels[ch] * a + channelOf(dest, ch) * (255 - a)) >> 8);
        // Only this channel's bits are replaced, so bits of the screen pixel outside the three
        // channels survive.
        out = (out & ~unpackMask[ch]) | shifted(mixed, shift[ch]);
      }
      std::memcpy(row + size_t(x + c) * 4, &out, 4);
    }
  }
  return advance;
}

// ---------------------------------------------------------------- drawing

int CBitFont::drawString(const char* text, int x, int y, int colour, int shadow) {
  if (!text) return 0;
  // A screen scaled from the UI's 640 x 480 (CMini3D::resolutionFactor)
  // takes the accelerated quads through the software renderer too, so that
  // the text scales with everything else on it.
  if (accelerated && (gDriverActive || CMini3D::resolutionFactor != 1.0f)) {
    // An attached delegate takes the text here even while useDelegate is off; that flag only
    // matters for the software route and for flush().
    if (delegate) return delegate->queueText(text, x, y, colour, shadow);
    // The quads carry no drop shadow, so the shadow code is not passed on.
    return drawAccelerated(text, x, y, colour);
  }
  if (useDelegate && delegate) return drawThroughDelegate(text, x, y, colour, shadow);
  const int start = x;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r') continue;
    // Going back to the start column is also what makes the result the width of the last line:
    // "AB\nC" returns the advance of C alone.
    if (*p == '\n') {
      x = start;
      y += height + lineGap;
      continue;
    }
    // The cast keeps characters from 128 up positive; as a signed char they would be negative and
    // drawGlyph would refuse them.
    x += drawGlyph(uint8_t(*p), x, y, colour, shadow);
  }
  return x - start;
}

int CBitFont::drawThroughDelegate(const char* text, int x, int y, int colour, int shadow) {
  // Each line goes to the queue as a copy of its own (the caller's text is
  // never written) and is drawn at once.
  const char* start = text;
  // The terminator is handled inside the loop, so the last line is drawn without a newline after
  // it, and an empty text still queues one empty line.
  for (const char* p = text;; ++p) {
    if (*p != '\n' && *p != 0) continue;
    const std::string line(start, size_t(p - start));
    delegate->queueText(line.c_str(), x, y, colour, shadow);
    delegate->flush();
    if (*p == 0) break;
    y += lineGap + height;
    start = p + 1;
  }
  return 0;
}

int CBitFont::drawAccelerated(const char* text, int x, int y, int colour) {
  // The buffers exist only after setAcceleration has built the glyph texture.
  if (!vertices || !indices) return 0;
  // White stays for the negative codes other than kFontTrueColor.
  uint32_t rgb = 0xFFFFFF;
  if (colour == kFontTrueColor)
    rgb = uint32_t(gTrueColor.red & 255) << 16 | uint32_t(gTrueColor.green & 255) << 8 | uint32_t(gTrueColor.blue & 255);
  else if (colour >= 0)
    rgb = uint32_t(gPalette[colour & 255][0]) << 16 | uint32_t(gPalette[colour & 255][1]) << 8 | gPalette[colour & 255][2];
  // The front end's opacity becomes the top byte of the vertex colour: 0.5 gives 127.
  const uint32_t alpha = uint32_t(std::clamp(CMini3D::opacity, 0.0f, 1.0f) * 255.0f);
  accelColor = alpha << 24 | rgb;

  const int start = x;
  for (const char* p = text; *p; ++p) {
    const int code = uint8_t(*p);
    if (code == '\r') continue;
    if (code == '\n') {
      x = start;
      y += height + lineGap;
      continue;
    }
    // A space needs no quad, only its advance.
    if (code == ' ') {
      x += charWidth[int(' ')] + charSpacing;
      continue;
    }
    // Indices run out before vertices: the 166th quad brings them to 996 with 664 vertices, and
    // the next glyph, at 996 + 6 >= 1000, calls flush() first.
    if (vertexCount + 4 >= kFontVertexCount || indexCount + 6 >= kFontIndexCount) flush();
    // The half pixel on each side makes the quad one pixel larger than the glyph: x = 10 and a
    // width of 8 span 9.5 to 18.5. The texture coordinates also take in one extra texel, which
    // keeps one bitmap pixel to one screen pixel.
    const float left = float(x) - 0.5f, right = float(x + charWidth[code]) + 0.5f;
    const float top = float(y + charYOffset[code]) - 0.5f;
    const float bottom = float(y + charYOffset[code] + charHeight[code]) + 0.5f;
    const float* t = texCoords[code];
    const float corners[4][4] = {{left, top, t[0], t[1]},
                                 {right, top, t[2], t[1]},
                                 {right, bottom, t[2], t[3]},
                                 {left, bottom, t[0], t[3]}};
    const int n = vertexCount;
    for (int i = 0; i < 4; ++i) {
      SD3DTLVertex& v = vertices[n + i];
      v.sx = corners[i][0];
      v.sy = corners[i][1];
      v.z = depth;
      v.rhw = reciprocalDepth;
      v.diffuse = accelColor;
      v.specular = 0;
      v.u = corners[i][2];
      v.v = corners[i][3];
    }
    // Two triangles share the diagonal from top left to bottom right. The indices count from the
    // start of the queued batch, so they hold only until flush() restarts it at 0.
    const uint16_t quad[6] = {uint16_t(n), uint16_t(n + 1), uint16_t(n + 2), uint16_t(n), uint16_t(n + 2),
                              uint16_t(n + 3)};
    std::memcpy(indices + indexCount, quad, sizeof quad);
    vertexCount += 4;
    indexCount += 6;
    x += charWidth[code] + charSpacing;
  }
  return x - start;
}

void CBitFont::flush() {
  // With useDelegate set, the font's own quads are not touched here.
  if (useDelegate) {
    if (delegate) delegate->flush();
    return;
  }
  // An empty queue returns before any render state is changed.
  if (vertexCount <= 0 || indexCount <= 0) return;
  CMini3D::selectTexture(texture, 0);
  CMini3D::setZBufferMode(0);
  CMini3D::disableClipping();
  CMini3D::disableFog();
  CMini3D::enableAlphaBlending();
  // The last argument is a count of triangles, three indices each.
  CMini3D::polyListD3DTL(vertices, vertexCount, indices, indexCount / 3);
  CMini3D::disableAlphaBlending();
  CMini3D::setZBufferMode(192);
  vertexCount = indexCount = 0;
}

// ---------------------------------------------------------------- texture acceleration

void CBitFont::setAcceleration(int on) {
  // Quads still queued are dropped, not drawn, so flush() has to come first if they should appear.
  // The old buffers are freed whether acceleration goes on or off, which allows repeated calls.
  vertexCount = indexCount = 0;
  ::operator delete(vertexBlock, std::nothrow);
  vertexBlock = nullptr;
  vertices = nullptr;
  delete[] indices;
  indices = nullptr;

  if (on && bitmapCount > 0) {
    const int w = bitmapWidths[0];
    // With useAGPFlag the texture matches the bitmap's width; otherwise each bitmap pixel becomes
    // a block of 2 x 2 texels.
    const int side = useAGPFlag ? w : 2 * w;
    // The last test accepts powers of two only: 256 & 255 is 0, while 200 & 199 is 192. Without
    // useAGPFlag a bitmap 1024 wide just fits, at 2048.
    if (side < kMinTextureSide || side > kMaxTextureSide || (side & (side - 1)) != 0) {
      // No texture can hold this bitmap: the font keeps drawing in software.
      plat::debugOutput(formatString("CBitFont::setAcceleration - %s: %d is not a texture size\n", bitmapNames[0],
                                     side).c_str());
      accelerated = 0;
      setScale(1.1f);
      return;
    }
    const size_t texels = size_t(side) * size_t(side);
    uint8_t* palette = new (std::nothrow) uint8_t[768];
    uint8_t* pixels = new (std::nothrow) uint8_t[texels];
    uint8_t* opacity = new (std::nothrow) uint8_t[texels];
    if (!palette || !pixels || !opacity) FATAL_ERROR("CBitFont::setAcceleration - Out of memory");

    // The opacity map: the first bitmap's name without its folder, ".OPA".
    std::string name;
    splitPath(bitmapNames[0], nullptr, nullptr, &name, nullptr);
    name += ".OPA";
    // The map is square by the bitmap's width, whatever the number of rows in the bitmap.
    std::vector<uint8_t> stored(size_t(w) * size_t(w), 0);
    CInStreamFile in;
    int32_t got = 0;
    if (in.openInDir("art", name.c_str(), true)) {
      // A read may deliver less than was asked for, so reading goes on until the map is full or
      // nothing more comes.
      while (got < int32_t(stored.size())) {
        const int32_t n = in.read(stored.data() + got, int32_t(stored.size()) - got);
        if (n <= 0) break;
        got += n;
      }
    }
    if (got < int32_t(stored.size())) {
      // No complete map: the opacities come from the bitmap itself, glyph
      // pixels opaque (or as their palette says in an opacity-mapped font).
      plat::debugOutput(formatString("CBitFont::setAcceleration - no opacity map %s, made from the bitmap\n",
                                     name.c_str()).c_str());
      const uint8_t* bm = bitmaps[0];
      for (int row = 0; row < w; ++row)
        for (int col = 0; col < w; ++col) {
          uint8_t a = 0;
          // Rows below the bitmap stay transparent, and the test keeps the read inside the bitmap
          // when it has fewer rows than columns.
          if (row < bitmapHeights[0]) {
            const uint8_t index = bm[size_t(row) * w + col];
            if (index != background && index != markerColors[0]) a = opacityMapped ? palettes[0][index * 3] : 255;
          }
          stored[size_t(row) * w + col] = a;
        }
    }
    if (useAGPFlag) {
      // Here side equals w, so both arrays have the same size.
      std::memcpy(opacity, stored.data(), texels);
    } else {
      // Halving the position repeats each opacity twice in both directions: texel row 5, column 7
      // takes row 2, column 3.
      for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col) opacity[size_t(row) * side + col] = stored[size_t(row / 2) * w + col / 2];
    }
    // Every texel gets the same value, so the glyph shapes come from the opacity map alone.
    std::memset(pixels, 255, texels);
    std::memcpy(palette, palettes[0], 768);
    copyText(texture.name, sizeof texture.name, bitmapNames[0]);
    texture.kind = kTextureRefKind;
    texture.handle = -1;
    CMini3D::updateTexture(texture, side, pixels, palette, opacity);

    vertexBlock = ::operator new(size_t(kVertexBlockBytes), std::nothrow);
    indices = new (std::nothrow) uint16_t[kFontIndexCount];
    if (!vertexBlock || !indices) FATAL_ERROR("Out of memory loading opacity mapped font : ");
    // Rounds up to the next multiple of 32, such as 0x1004 to 0x1020. vertexBlock keeps the
    // original address because that is the one to be freed.
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(vertexBlock) + 31) & ~uintptr_t(31);
    vertices = reinterpret_cast<SD3DTLVertex*>(aligned);

    for (int code = 32; code < 256; ++code) {
      if (charWidth[code] == 0 || !glyphPixels[code]) continue;
      const int b = glyphBitmap[code];
      // The glyph's position is recovered from its pointer: offset 2624 in a bitmap 256 wide is
      // row 10, column 64, so the left coordinate is 64 / 256 = 0.25.
      const size_t offset = size_t(glyphPixels[code] - bitmaps[b]);
      const float W = float(bitmapWidths[b]);
      const float column = float(offset % size_t(bitmapWidths[b]));
      const float row = float(offset / size_t(bitmapWidths[b]));
      texCoords[code][0] = column / W;
      // Rows are divided by the width too, because the texture is square. As fractions the
      // coordinates hold for both texture sizes.
      texCoords[code][1] = row / W;
      texCoords[code][2] = (column + float(charWidth[code]) + 1.0f) / W;
      texCoords[code][3] = (row + float(charHeight[code]) + 1.0f) / W;
    }
  }
  // Set only after the texture and buffers are ready; a bitmap of unsuitable size has returned
  // earlier with acceleration off.
  accelerated = on;
  setScale(1.1f);
}
