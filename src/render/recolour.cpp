// Truck texture recolouring and ramping toward white.
#include "render/recolour.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/image_file.h"
#include "render/mini3d.h"
#include "render/source_modules.h"

namespace {

// Turns a palettised texture into a 32-bit one whose painted areas take a new colour, and
// separately brightens a texture's palette toward white. Recolouring reads palette, indices and
// opacities into one structure, finds the palette entry that covers the most painted texels,
// builds a second palette from it and then mixes the two palettes texel by texel. The reference
// colour lives in a file-wide variable, so a recolouring can reuse the hue left by an earlier one
// and the order of calls matters. Finished texels go to the texture cache through CMini3D and are
// not freed here.
constexpr int kMaxSide = 2048;
constexpr int kPaintedOpacity = 250;  // texels above it count toward the dominant colour
constexpr int kBlendStart = 128;      // opacities up to it keep the source colour
// Half-width of the band on the 0..1 hue scale, so 0.05 is 18 degrees to each side of the
// reference hue.
constexpr float kHueBand = 0.05f;
constexpr int kGlossFloor = 64;
constexpr int kGlossFromAlpha = 127;

// Hue is a fraction of a turn from 0 to 1, and -1 marks a colour without hue (grey, white or
// black). Saturation and value run from 0 to 1.
struct SHsv {
  float h = -1.0f, s = 0.0f, v = 0.0f;
};

SHsv gReference;  // the dominant painted colour of the last recolouring

SHsv hsvFromRgb(float r, float g, float b) {
  SHsv out;
  const float mx = std::fmax(r, std::fmax(g, b));
  const float mn = std::fmin(r, std::fmin(g, b));
  const float d = mx - mn;
  out.v = mx;
  out.s = mx > 0.0f ? d / mx : 0.0f;
  // Grey and black leave here, which also keeps the divisions by d below from dividing by zero.
  if (out.s == 0.0f) {
    out.h = -1.0f;
    return out;
  }
  // The hue is first measured in sixths of a turn: 0 at red, 2 at green, 4 at blue. For (1, 0.5,
  // 0), d is 1 and h is 0.5, which becomes 30 degrees and is returned as 0.083.
  float h;
  if (r == mx)
    h = (g - b) / d;
  else if (g == mx)
    h = 2.0f + (b - r) / d;
  else
    h = 4.0f + (r - g) / d;
  h *= 60.0f;
  // Reds that lean toward blue come out negative: (1, 0, 0.5) gives -30 degrees, stored as 330.
  if (h < 0.0f) h += 360.0f;
  out.h = h / 360.0f;
  return out;
}

void rgbFromHsv(float h, float s, float v, float* r, float* g, float* b) {
  // Without saturation the hue has no effect, so the -1 of a grey is harmless here.
  if (s == 0.0f) {
    *r = *g = *b = v;
    return;
  }
  if (h >= 1.0f || h < 0.0f) h -= std::floor(h);  // a hue of exactly 1 is 0
  const float hh = h * 6.0f;
  int i = static_cast<int>(std::floor(hh));
  if (i < 0 || i > 5) i = 0;
  // f is the position inside the sixth. p is the lowest channel, q falls and t rises as f grows. A
  // hue of 0.083 at full saturation and value gives i = 0 and f = 0.5, hence (1, 0.5, 0), the
  // inverse of hsvFromRgb.
  const float f = hh - static_cast<float>(i);
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  switch (i) {
    case 0: *r = v, *g = t, *b = p; break;
    case 1: *r = q, *g = v, *b = p; break;
    case 2: *r = p, *g = v, *b = t; break;
    case 3: *r = p, *g = q, *b = v; break;
    case 4: *r = t, *g = p, *b = v; break;
    default: *r = v, *g = p, *b = q; break;
  }
}

float clampUnit(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Each component must lie in 0..255, since a larger one would spill into its neighbour. The top
// byte stays 0 for the alpha added later.
uint32_t packColour(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The palette, indices and opacities of the texture to recolour, size x size each.
struct SSource {
  uint8_t palette[768] = {};
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> opacity;
};

// One file of a raw texture; fatal when missing or shorter than bytes.
void readRawPart(const char* fileName, const char* extension, size_t bytes, std::vector<uint8_t>& out) {
  char name[kTextureNameSize];
  copyText(name, sizeof name, fileName);
  changeExtension(name, extension);
  if (!readWholeFile("art", name, out)) FATAL_ERROR_IN(kColourModule, "Can't open %s", name);
  if (out.size() < bytes) FATAL_ERROR_IN(kColourModule, "colorAdjustTexture - %s is too short", name);
  // A longer file is accepted and cut, so the vector holds exactly the bytes asked for.
  out.resize(bytes);
}

void readSource(const char* fileName, int size, SSource& source) {
  const size_t texels = size_t(size) * size;
  const char* dot = std::strrchr(fileName, '.');
  // A raw texture is spread over three files that differ only in extension, and all three must
  // exist.
  if (dot && compareExtensions(dot, "RAW") == 0) {
    std::vector<uint8_t> palette;
    readRawPart(fileName, ".ACT", sizeof source.palette, palette);
    std::memcpy(source.palette, palette.data(), sizeof source.palette);
    readRawPart(fileName, ".OPA", texels, source.opacity);
    readRawPart(fileName, ".RAW", texels, source.pixels);
    return;
  }
  CImageFile image;
  image.setFile("art", fileName);
  char error[256] = {};
  // Only a palettised picture at least the texture's size can be colour-mapped.
  if (!image.load(error, sizeof error) || image.depth != 8 || image.width < size || image.height < size)
    FATAL_ERROR_IN(kColourModule, "Can't load %s to colormap it", fileName);
  std::memcpy(source.palette, image.palette, sizeof source.palette);
  source.pixels.resize(texels);
  source.opacity.assign(texels, 255);  // a picture without an opacity plane is opaque
  // Rows are copied one at a time because the image's pitch may differ from size. A larger picture
  // contributes its first size rows and columns.
  for (int y = 0; y < size; ++y) {
    std::memcpy(&source.pixels[size_t(y) * size], image.pixels + size_t(y) * image.pitch, size_t(size));
    if (image.opacity)
      std::memcpy(&source.opacity[size_t(y) * size], image.opacity + size_t(y) * image.opacityPitch, size_t(size));
  }
}

// Alpha of the gloss map: 255 - a / 2 from the bump picture's alpha a (0 below 64).
void applyGlossMap(const char* fileName, int size, uint32_t* texels) {
  char name[kTextureNameSize];
  copyText(name, sizeof name, fileName);
  removeExtension(name);
  // The 16 extra characters leave room for the suffix after a name of full length.
  char bumpName[kTextureNameSize + 16];
  formatText(bumpName, sizeof bumpName, "%s_BUMP.TIF", name);
  CImageFile bump;
  bump.setFile("art", bumpName);
  char error[256] = {};
  if (!bump.load(error, sizeof error)) FATAL_ERROR_IN(kColourModule, "Can't load %s to gloss map it", bumpName);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint32_t& texel = texels[size_t(y) * size + x];
      // Texels with less alpha keep their opacity; only the more opaque ones carry gloss.
      if ((texel >> 24) < kGlossFromAlpha) continue;
      int a = static_cast<int>(bump.getPixelClamped(x, y) >> 24);
      if (a < kGlossFloor) a = 0;
      // The result lies between 128 and 255: an alpha of 63 counts as 0 and gives 255, 64 gives
      // 223, 200 gives 155 and 255 gives 128.
      texel = (texel & 0x00FFFFFFu) | uint32_t(255 - a / 2) << 24;
    }
  }
}

}  // namespace

void colorAdjustTexture(STextureRef& ref, const char* fileName, float hueOffset, float saturationOffset,
                        float valueOffset, int size, int keepReference) {
  // A missing name ends in the same message as a bad size. The limit keeps the texture at no more
  // than 2048 x 2048 = 4194304 texels.
  if (!fileName || size <= 0 || size > kMaxSide)
    FATAL_ERROR_IN(kColourModule, "colorAdjustTexture - Bad size : %d", size);
  const size_t count = size_t(size) * size;
  uint32_t* out = new (std::nothrow) uint32_t[count];
  if (!out) FATAL_ERROR_IN(kColourModule, "colorAdjustTexture - Out of memory!");

  SSource source;
  readSource(fileName, size, source);

  uint32_t sourceColours[256], newColours[256];
  SHsv hsv[256];
  int uses[256] = {};
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = &source.palette[i * 3];
    sourceColours[i] = packColour(c[0], c[1], c[2]);
    hsv[i] = hsvFromRgb(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
  }
  // Only nearly opaque texels vote, so unpainted parts do not sway the choice of the dominant
  // colour.
  for (size_t i = 0; i < count; ++i)
    if (source.opacity[i] > kPaintedOpacity) ++uses[source.pixels[i]];

  // The lowest index wins a tie, and entry 0 is taken when no texel counts as painted.
  int dominant = 0;
  for (int i = 1; i < 256; ++i)
    if (uses[i] > uses[dominant]) dominant = i;
  const float previousHue = gReference.h;
  gReference = hsv[dominant];
  // Only the hue is carried over; saturation and value still come from this texture. Before any
  // recolouring the carried hue is -1.
  if (keepReference) gReference.h = previousHue;

  // With no offsets the palette is copied unchanged. The other branch would still pull hues into
  // the band. The reference has already been updated by this point.
  if (hueOffset == 0.0f && saturationOffset == 0.0f && valueOffset == 0.0f) {
    std::memcpy(newColours, sourceColours, sizeof newColours);
  } else {
    const float low = gReference.h - kHueBand, high = gReference.h + kHueBand;
    for (int i = 0; i < 256; ++i) {
      // With a reference of 0.6 the band is 0.55..0.65: a hue of 0.1 becomes 0.55, and an offset
      // of 0.2 then makes it 0.75.
      float h = hsv[i].h < low ? low : (hsv[i].h > high ? high : hsv[i].h);
      h += hueOffset;
      if (h > 1.0f) h -= 1.0f;
      if (h < 0.0f) h += 1.0f;
      // The clamp keeps the converted channels within 0..1, as packColour needs after scaling by
      // 255.
      const float s = clampUnit(hsv[i].s + saturationOffset);
      const float v = clampUnit(hsv[i].v + valueOffset);
      float r, g, b;
      rgbFromHsv(h, s, v, &r, &g, &b);
      newColours[i] = packColour(static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f),
                                 static_cast<int>(b * 255.0f));
    }
  }

  for (size_t i = 0; i < count; ++i) {
    const int k = source.pixels[i];
    const int o = source.opacity[i];
    uint32_t colour;
    if (o == 255) {
      colour = newColours[k];
    } else if (o <= kBlendStart) {
      colour = sourceColours[k];
    } else {
      // The new colour's share grows from 0 at opacity 128 to 1 at 255. Opacity 192 gives 64 /
      // 127, about 0.504, so a channel of 100 recoloured to 200 becomes 150.
      const float f = float(o - kBlendStart) / float(255 - kBlendStart);
      colour = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const float a = float((sourceColours[k] >> shift) & 0xFF), b = float((newColours[k] >> shift) & 0xFF);
        colour |= uint32_t(static_cast<int>((1.0f - f) * a + f * b)) << shift;
      }
    }
    out[i] = colour | uint32_t(o) << 24;
  }

  // This must follow the loop above, because the gloss map tests the alpha written there and then
  // replaces it.
  if (truckReflectionFlag > 1) applyGlossMap(fileName, size, out);
  CMini3D::updateTextureBGRA(ref, size, out, 1);
}

void recolorTexture(STextureRef& ref, const char* fileName, float hue, float saturation, float value, int size) {
  colorAdjustTexture(ref, fileName, hue, saturation, value, size, 0);
}

void recolorTextureKeepReference(STextureRef& ref, const char* fileName, float hue, float saturation, float value,
                                 int size) {
  colorAdjustTexture(ref, fileName, hue, saturation, value, size, 1);
}

void finishColorAdjust() {}

// After a call that kept the reference, this is still the hue of the earlier texture.
float getReferenceHue() { return gReference.h; }

void rampTextureToWhite(STextureRef& ref, float factor) {
  CImageFile image;
  image.setFile("ART", ref.name);
  char error[256] = {};
  // The cache entry is described by a single side length, so the image must be square.
  if (!image.load(error, sizeof error) || image.depth != 8 || image.width != image.height)
    FATAL_ERROR_IN(kColourModule, "Can't load %s to ramp to white", ref.name);
  const int size = image.width;
  uint8_t* palette = new uint8_t[768];
  for (int i = 0; i < 768; ++i) {
    const int c = image.palette[i / 3][i % 3];
    // Factor 0 leaves the component alone and 1 makes it 255; 0.5 moves 100 to 177.5, stored as
    // 177. Factors outside that range are caught by the clamp below.
    const float ramped = factor * float(255 - c) + float(c);
    palette[i] = static_cast<uint8_t>(ramped < 0.0f ? 0 : (ramped > 255.0f ? 255 : static_cast<int>(ramped)));
  }
  // The cache takes over tightly packed blocks.
  uint8_t* pixels = new uint8_t[size_t(size) * size];
  for (int y = 0; y < size; ++y) std::memcpy(pixels + size_t(y) * size, image.pixels + size_t(y) * image.pitch, size_t(size));
  // Stays null for an image without an opacity plane, and is passed on that way.
  uint8_t* opacity = nullptr;
  if (image.opacity) {
    opacity = new uint8_t[size_t(size) * size];
    for (int y = 0; y < size; ++y)
      std::memcpy(opacity + size_t(y) * size, image.opacity + size_t(y) * image.opacityPitch, size_t(size));
  }
  CMini3D::updateTexture(ref, size, pixels, palette, opacity);
}
