// Render state of the 3D front end: the polygon flag word, depth-buffer mode,
// fog, blending, opacity, culling, clipping, texture selection, the current
// colour, and the overlay drawing of rectangles and lines over the 3D
// picture in overlay pixels. Every setter keeps its value for the software
// path and passes it to the driver when the driver exports the entry.
#include <cmath>

#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/pixel_routines.h"
#include "render/screen.h"
#include "render/texture_cache.h"

using namespace mini3d;

namespace {

// Holds the drawing state that later draws read, and forwards changes to the bound driver where it
// offers an entry for them. Values live mostly in gState, with a few switches such as fog,
// blending and opacity as static members of CMini3D. polygonFlags combines the separate parts into
// one word on request, so fog or blending can change without disturbing the base flags. The
// overlay shapes take their colour from the packed colour and their depth from a counter that
// moves nearer with each shape, so they depend on the state set before them. Filled shapes replace
// some flags for the draw and put them back afterwards.
constexpr uint32_t kDefaultBaseFlags = 0x205;  // textured | 0x004 | shaded
constexpr uint32_t kOverlayBaseFlags = 0x204;  // as the default, without the texture
constexpr uint32_t kBlendFlags = 0x122;        // blend | source alpha | 0x100
// The five lowest bits set, one for each clip plane.
constexpr int kClipAllPlanes = 31;
// Distance by which each overlay shape is brought nearer than the one before.
constexpr float k2DDepthStep = 0.01f;

// The white texture that untextured drawing selects.
STextureRef gWhiteTexture = {kTextureRefKind, 0, "BBWHITE.RAW"};

// A level 0..1 as a byte (truncated).
uint32_t levelByte(float level) { return uint32_t(unitClamp(level) * 255.0f); }

// Stages index from 0 up to, but not including, kTextureStages.
bool validStage(int stage) { return stage >= 0 && stage < kTextureStages; }

// A shift that is negative or at least 32 is undefined in C++, so such a channel gives 0.
uint32_t shifted(uint32_t value, int32_t shift) { return shift >= 0 && shift < 32 ? value << shift : 0; }

// Makes level the opacity; tells a lighting driver when it changed.
void changeOpacity(float level) {
  // The exact comparison spares the driver a call when a colour is set again with the same alpha.
  // setOpacity does not take this short cut.
  if (level == CMini3D::opacity) return;
  CMini3D::opacity = level;
  if (driverHas(gDriverTable.APIDLLsetLightConstants))
    gDriverTable.APIDLLsetLightConstants(gLights.diffuse, gLights.specular, gLights.power, level);
}

}  // namespace

// Copies the blend type and fog colour into the span globals. setDestBlend and setFog change only
// gState, so their new values reach the spans at the next call of this.
void mini3d::setSpanState(uint32_t flags) {
  gSpanFlags = flags;
  gSpanShadingType = 0;
  gSpanBlendType = gState.destBlend;
  gSpanFogColor = gState.softwareFogColour;
}

// ---------------------------------------------------------------- flags and blending

uint32_t CMini3D::polygonFlags() {
  // With the default base flags, no depth bits, no fog and blending on, the word is 0x205 | 0x122
  // = 0x327.
  uint32_t flags = gState.depthBits | gState.baseFlags;
  if (fogEnabled) flags |= kPolyFog;
  if (alphaBlendingEnabled) flags |= kBlendFlags;
  return flags;
}

void CMini3D::setZBufferMode(uint32_t bits) { gState.depthBits = bits; }

// -1 restores the default; another value replaces the whole base word. Fog and blending are kept
// elsewhere and survive either way.
void CMini3D::setPolygonFlags(int32_t flags) { gState.baseFlags = flags == -1 ? kDefaultBaseFlags : uint32_t(flags); }

void CMini3D::enableAlphaBlending() { alphaBlendingEnabled = 1; }

void CMini3D::disableAlphaBlending() { alphaBlendingEnabled = 0; }

// The source blend goes to the driver only. The destination blend below is also stored, because
// setSpanState hands it to the software spans.
void CMini3D::setSrcBlend(int type) {
  if (gDriverTable.APIDLLsetSrcBlend) gDriverTable.APIDLLsetSrcBlend(type);
}

void CMini3D::setDestBlend(int type) {
  gState.destBlend = type;
  if (gDriverTable.APIDLLsetDestBlend) gDriverTable.APIDLLsetDestBlend(type);
}

void CMini3D::setAlphaRef(int value) {
  gState.alphaRef = value;
  if (gDriverTable.APIDLLsetAlphaRef) gDriverTable.APIDLLsetAlphaRef(value);
}

int CMini3D::getAlphaRef() { return gState.alphaRef; }

void CMini3D::setOpacity(float level) {
  level = unitClamp(level);
  opacity = level;
  if (driverHas(gDriverTable.APIDLLsetLightConstants))
    gDriverTable.APIDLLsetLightConstants(gLights.diffuse, gLights.specular, gLights.power, level);
  const uint32_t alpha = levelByte(level);
  // Only the top byte is replaced, so the colour set earlier keeps its red, green and blue. A
  // level of 0.5 gives 127.
  gState.packedColour = (gState.packedColour & 0x00FFFFFF) | alpha << 24;
  gLegacyAlphaLevel = int32_t(alpha);
}

// Nothing is stored here, so a level set without a driver entry for it has no later effect.
void CMini3D::setGloss(float level) {
  level = unitClamp(level);
  if (driverHas(gDriverTable.APIDLLsetGloss)) gDriverTable.APIDLLsetGloss(level);
}

void CMini3D::enableCulling(int mode) {
  // A mode outside the range is ignored and the previous one stays. The stored mode also decides
  // which triangles a memory target fills.
  if (mode < kCullModeA || mode > kCullNone) return;
  cullingMode = mode;
  if (driverHas(gDriverTable.APIDLLenableCulling)) gDriverTable.APIDLLenableCulling(mode);
}

void CMini3D::enableClipping() {
  gState.clipMask = kClipAllPlanes;
  if (driverHas(gDriverTable.APIDLLenableClipping)) gDriverTable.APIDLLenableClipping(gState.clipMask);
}

// Uses the same driver entry as enableClipping, with an empty mask.
void CMini3D::disableClipping() {
  gState.clipMask = 0;
  if (driverHas(gDriverTable.APIDLLenableClipping)) gDriverTable.APIDLLenableClipping(gState.clipMask);
}

int CMini3D::getClipping() { return gState.clipMask; }

// Sends the current transform record together with the camera's scales and projection kind. Draws
// that go straight to the driver must call this first, as renderOptimizedMesh does.
void CMini3D::sendTransform() {
  if (driverHas(gDriverTable.APIDLLsetTransform))
    gDriverTable.APIDLLsetTransform(gCurrent->M, gCamera.scaleX, gCamera.scaleY, gCamera.orthographic, gCurrent->L,
                                    gCurrent->T);
}

// ---------------------------------------------------------------- fog

void CMini3D::setFog(int red, int green, int blue, float start, float end) {
  const uint32_t r = uint32_t(red < 0 ? 0 : red > 255 ? 255 : red);
  const uint32_t g = uint32_t(green < 0 ? 0 : green > 255 ? 255 : green);
  const uint32_t b = uint32_t(blue < 0 ? 0 : blue > 255 ? 255 : blue);
  gState.fogRed = float(r) / 255.0f;
  gState.fogGreen = float(g) / 255.0f;
  gState.fogBlue = float(b) / 255.0f;
  gState.fogStart = start;
  gState.fogEnd = end;
  // Equal start and end give a scale of 0 instead of a division by zero. fogFactor does not reach
  // the scale in that case, as a point beyond the start is also beyond the end.
  gState.fogScale = end != start ? 1.0f / (end - start) : 0.0f;
  // A 32-bit screen gets the colour in its own channel order, taken from the screen's shifts.
  // Other depths get 0xRRGGBB.
  gState.softwareFogColour = gScreenBpp == 32 ? shifted(r, gRedShift) | shifted(g, gGreenShift) | shifted(b, gBlueShift)
                                              : r << 16 | g << 8 | b;
  if (driverHas(gDriverTable.APIDLLsetFog))
    gDriverTable.APIDLLsetFog(gState.fogRed, gState.fogGreen, gState.fogBlue, start, end);
}

void CMini3D::enableFog() {
  // A running driver without a fog entry leaves the switch as it was. Without a running driver fog
  // can be enabled for the software path.
  if (gDriverActive && !gDriverTable.APIDLLsetFog) return;
  fogEnabled = 1;
}

void CMini3D::disableFog() { fogEnabled = 0; }

// The result is 0xRRGGBB whatever the screen's channel order, unlike the software fog colour.
uint32_t CMini3D::getFogColor() {
  return levelByte(gState.fogRed) << 16 | levelByte(gState.fogGreen) << 8 | levelByte(gState.fogBlue);
}

float CMini3D::getFogEnd() { return gState.fogEnd; }

float CMini3D::fogFactor(const CVector& point) {
  const float* R = gCurrent->R;
  const float* T = gCurrent->T;
  // The depth along the viewing axis, from the third column of the rotation, not the straight
  // distance to the point.
  const float d = (point.x - T[0]) * R[2] + (point.y - T[1]) * R[5] + (point.z - T[2]) * R[8];
  // Written as a negation so that a depth that is not a number counts as unfogged.
  if (!(d > gState.fogStart)) return 0.0f;
  if (d >= gState.fogEnd) return 1.0f;
  // With fog from 100 to 300 the scale is 0.005, so a depth of 150 gives 0.25.
  return (d - gState.fogStart) * gState.fogScale;
}

// ---------------------------------------------------------------- textures

void CMini3D::selectTexture(STextureRef& ref, int stage) {
  // Memory targets are filled without textures, and without a running driver only stage 0 exists.
  // In these cases the current selection stays as it is.
  if (memoryTargetActive || !validStage(stage) || (!gDriverActive && stage != 0)) return;
  loadTexture(ref, stage);
}

void CMini3D::selectTexture(SCompactTextureRef& ref, int stage) {
  if (memoryTargetActive || !validStage(stage) || (!gDriverActive && stage != 0)) return;
  loadTexture(ref, stage);
}

void CMini3D::selectWhiteTexture(int stage) { selectTexture(gWhiteTexture, stage); }

void CMini3D::selectWhiteTexture() { selectTexture(gWhiteTexture, 0); }

// The leading :: picks the free function of the texture cache. Without it the name would find this
// member, which would call itself.
void CMini3D::cacheTextureAtFullSize(STextureRef& ref, const char* name) { ::cacheTextureAtFullSize(ref, name); }

void CMini3D::reloadTexture(STextureRef& ref) { ::reloadTexture(ref); }

void CMini3D::updateTexture(STextureRef& ref, int size, uint8_t* pixels, uint8_t* palette, uint8_t* opacityPlane) {
  createTexture(ref, size, pixels, palette, opacityPlane);
}

void CMini3D::updateTextureBGRA(STextureRef& ref, int size, uint32_t* texels, int hasAlpha) {
  createTextureBgra(ref, size, texels, hasAlpha);
}

int CMini3D::setMultiTextureBlend(int type) {
  // A type out of range leaves the stored blend unchanged. A valid one is stored even when the
  // driver has no entry, so a return of 0 does not mean it was refused.
  if (type < kBlendPlain || type > kBlendProjectedShadow) return 0;
  gState.multiTextureBlend = type;
  return gDriverTable.APIDLLsetMultiTextureBlend ? gDriverTable.APIDLLsetMultiTextureBlend(type) : 0;
}

int CMini3D::multiTextureBlend() { return gState.multiTextureBlend; }

void CMini3D::resetTextureCache() {
  ::resetTextureCache();
  if (driverHas(gDriverTable.APIDLLresetTextureCache)) gDriverTable.APIDLLresetTextureCache();
}

int CMini3D::setTextureClamp(int clampU, int clampV, int slot) {
  if (!validStage(slot) || !driverHas(gDriverTable.APIDLLsetTextureClamp)) return 0;
  return gDriverTable.APIDLLsetTextureClamp(clampU, clampV, slot);
}

int CMini3D::getTextureHandle() {
  if (!driverHas(gDriverTable.APIDLLgetTextureHandle)) return 0;
  const int handle = gDriverTable.APIDLLgetTextureHandle();
  // The highest handle seen so far becomes the upper bound that selectTextureByHandle accepts. If
  // it is 12, handle 13 is refused until this method has returned it.
  if (handle > gState.lastDriverTextureHandle) gState.lastDriverTextureHandle = handle;
  return handle;
}

int CMini3D::selectTextureByHandle(int handle, int slot) {
  // Only handles that the driver handed out, on a stage that exists.
  if (handle < 1 || handle > gState.lastDriverTextureHandle || !validStage(slot)) return 0;
  if (!driverHas(gDriverTable.APIDLLselectTextureByHandle)) return 0;
  return gDriverTable.APIDLLselectTextureByHandle(handle, slot);
}

int CMini3D::isTextureCached(const STextureRef& ref) { return ::isTextureCached(ref); }

// ---------------------------------------------------------------- colour

void CMini3D::setColorF(float red, float green, float blue) {
  gState.red = red;
  gState.green = green;
  gState.blue = blue;
  gState.packedColour = levelByte(opacity) << 24 | levelByte(red) << 16 | levelByte(green) << 8 | levelByte(blue);
}

void CMini3D::setColorAlphaF(float alpha, float red, float green, float blue) {
  alpha = unitClamp(alpha);
  gState.red = red;
  gState.green = green;
  gState.blue = blue;
  changeOpacity(alpha);
  gState.packedColour = levelByte(alpha) << 24 | levelByte(red) << 16 | levelByte(green) << 8 | levelByte(blue);
}

// The top byte of the argument is ignored in favour of the current opacity; setColorARGB takes its
// alpha from there.
void CMini3D::setColor(uint32_t rgb) {
  gState.red = float(rgb >> 16 & 0xFF) / 255.0f;
  gState.green = float(rgb >> 8 & 0xFF) / 255.0f;
  gState.blue = float(rgb & 0xFF) / 255.0f;
  gState.packedColour = (rgb & 0x00FFFFFF) | levelByte(opacity) << 24;
}

void CMini3D::setColorARGB(uint32_t argb) {
  gState.red = float(argb >> 16 & 0xFF) / 255.0f;
  gState.green = float(argb >> 8 & 0xFF) / 255.0f;
  gState.blue = float(argb & 0xFF) / 255.0f;
  changeOpacity(float(argb >> 24) / 255.0f);
  // The argument is stored as it came, so its bytes do not pass through the float conversion and
  // lose nothing to truncation.
  gState.packedColour = argb;
}

uint32_t CMini3D::getColor() { return gState.packedColour; }

// Each pointer may be null when that component is not wanted.
void CMini3D::getColorF(float* alpha, float* red, float* green, float* blue) {
  if (alpha) *alpha = opacity;
  if (red) *red = gState.red;
  if (green) *green = gState.green;
  if (blue) *blue = gState.blue;
}

// ---------------------------------------------------------------- overlay drawing

float CMini3D::next2DDepth() {
  gState.depth2D -= k2DDepthStep;
  // Once the counter reaches the near plane, further shapes share that depth, since a nearer one
  // would lie in front of it.
  if (gState.depth2D < gCamera.nearZ) gState.depth2D = gCamera.nearZ;
  return gState.depth2D;
}

void CMini3D::fillRect(int left, int top, int right, int bottom) {
  const float depth = next2DDepth();
  // Right and bottom are inclusive, so one is added to each. A rectangle from 10 to 10 spans
  // 10..11 and covers one pixel, which is what drawPixel relies on.
  const float x0 = float(left), y0 = float(top), x1 = float(right) + 1.0f, y1 = float(bottom) + 1.0f;
  // All corners share one texture coordinate, the middle of the white texture, so the shape's
  // colour comes from the packed colour alone.
  const SD3DTLVertex corner = {0.0f, 0.0f, depth, 1.0f / depth, gState.packedColour, 0, 0.5f, 0.5f};
  SD3DTLVertex quad[4] = {corner, corner, corner, corner};
  quad[0].sx = x0, quad[0].sy = y0;
  quad[1].sx = x1, quad[1].sy = y0;
  quad[2].sx = x1, quad[2].sy = y1;
  quad[3].sx = x0, quad[3].sy = y1;
  // Two triangles share the diagonal from corner 0 to corner 2 and wind the same way, so a culling
  // mode treats both alike.
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  selectWhiteTexture(0);
  const uint32_t depthBits = gState.depthBits, baseFlags = gState.baseFlags;
  // The depth bits and base flags are changed only around the draw. Both must be restored, or the
  // next 3D polygons would be drawn with overlay state.
  gState.depthBits = 0;
  gState.baseFlags = kOverlayBaseFlags;
  polyListD3DTL(quad, 4, kQuad, 2);
  gState.depthBits = depthBits;
  gState.baseFlags = baseFlags;
}

void CMini3D::drawPixel(int x, int y) { fillRect(x, y, x, y); }

void CMini3D::drawHLine(int x1, int y, int x2) { fillRect(x1, y, x2, y); }

void CMini3D::drawVLine(int x, int y1, int y2) { fillRect(x, y1, x, y2); }

// Each edge is a separate filled rectangle, so one call takes four depth steps and each corner
// pixel belongs to two edges.
void CMini3D::drawRect(int left, int top, int right, int bottom) {
  drawHLine(left, top, right);
  drawHLine(left, bottom, right);
  drawVLine(left, top, bottom);
  drawVLine(right, top, bottom);
}

void CMini3D::drawLine(int x1, int y1, int x2, int y2) {
  // One step serves both ends, so the whole line lies at a single depth.
  const float depth = next2DDepth();
  const float f = resolutionFactor;
  SD3DTLVertex ends[2] = {{float(x1) * f, float(y1) * f, depth, 1.0f / depth, gState.packedColour, 0, 0.5f, 0.5f},
                          {float(x2) * f, float(y2) * f, depth, 1.0f / depth, gState.packedColour, 0, 0.5f, 0.5f}};
  lineListD3DTL(ends, 2);
}
