// The layer's tables: format sizes, state names and defaults, vertex layouts,
// primitive counts and matrix products.
#include <cstdio>

#include "platform/d3d8/d3d8_internal.h"

namespace plat::d3d8 {

// ---------------------------------------------------------------- formats

int formatBytes(Format format) {
  // Surfaces use this to step from pixel to pixel within a row. Index formats fall into the
  // default and give 0 as well.
  switch (format) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8: return 4;
    case kFormatR8G8B8: return 3;
    case kFormatR5G6B5:
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4: return 2;
    default: return 0;
  }
}

// Covers the same depth formats as the enumeration in the header; a depth format added there needs
// a case here, and one in hasStencil if it has stencil bits.
bool isDepthFormat(Format format) {
  switch (format) {
    case kFormatD16Lockable:
    case kFormatD32:
    case kFormatD15S1:
    case kFormatD24S8:
    case kFormatD16:
    case kFormatD24X8:
    case kFormatD24X4S4: return true;
    default: return false;
  }
}

bool hasStencil(Format format) {
  return format == kFormatD24S8 || format == kFormatD15S1 || format == kFormatD24X4S4;
}

const char* formatName(Format format) {
  // There is no default case, so a compiler can warn when an enumerator has no name. Values
  // outside the enumeration reach the question mark below, and the result is never null.
  switch (format) {
    case kFormatUnknown: return "unknown";
    case kFormatR8G8B8: return "R8G8B8";
    case kFormatA8R8G8B8: return "A8R8G8B8";
    case kFormatX8R8G8B8: return "X8R8G8B8";
    case kFormatR5G6B5: return "R5G6B5";
    case kFormatX1R5G5B5: return "X1R5G5B5";
    case kFormatA1R5G5B5: return "A1R5G5B5";
    case kFormatA4R4G4B4: return "A4R4G4B4";
    case kFormatD16Lockable: return "D16Lockable";
    case kFormatD32: return "D32";
    case kFormatD15S1: return "D15S1";
    case kFormatD24S8: return "D24S8";
    case kFormatD16: return "D16";
    case kFormatD24X8: return "D24X8";
    case kFormatD24X4S4: return "D24X4S4";
    case kFormatIndex16: return "index16";
    case kFormatIndex32: return "index32";
  }
  return "?";
}

// Takes a plain number rather than a Pool, so that whatever a program passed can be printed; an
// unknown pool gives a question mark, not null.
const char* poolName(uint32_t pool) {
  switch (pool) {
    case kPoolDefault: return "default";
    case kPoolManaged: return "managed";
    case kPoolSystemMemory: return "systemMemory";
    default: return "?";
  }
}

// ---------------------------------------------------------------- names

const char* renderStateName(uint32_t state) {
  // Unlike formatName, an unknown state gives null, so a caller must test the result before
  // printing it. The switch has to be kept in step with the RenderState enumeration.
  switch (state) {
    case kRsZEnable: return "zEnable";
    case kRsFillMode: return "fillMode";
    case kRsShadeMode: return "shadeMode";
    case kRsZWriteEnable: return "zWriteEnable";
    case kRsAlphaTestEnable: return "alphaTestEnable";
    case kRsLastPixel: return "lastPixel";
    case kRsSrcBlend: return "srcBlend";
    case kRsDestBlend: return "destBlend";
    case kRsCullMode: return "cullMode";
    case kRsZFunc: return "zFunc";
    case kRsAlphaRef: return "alphaRef";
    case kRsAlphaFunc: return "alphaFunc";
    case kRsDitherEnable: return "ditherEnable";
    case kRsAlphaBlendEnable: return "alphaBlendEnable";
    case kRsFogEnable: return "fogEnable";
    case kRsSpecularEnable: return "specularEnable";
    case kRsZVisible: return "zVisible";
    case kRsFogColor: return "fogColor";
    case kRsFogTableMode: return "fogTableMode";
    case kRsFogStart: return "fogStart";
    case kRsFogEnd: return "fogEnd";
    case kRsFogDensity: return "fogDensity";
    case kRsZBias: return "zBias";
    case kRsRangeFogEnable: return "rangeFogEnable";
    case kRsStencilEnable: return "stencilEnable";
    case kRsStencilFail: return "stencilFail";
    case kRsStencilZFail: return "stencilZFail";
    case kRsStencilPass: return "stencilPass";
    case kRsStencilFunc: return "stencilFunc";
    case kRsStencilRef: return "stencilRef";
    case kRsStencilMask: return "stencilMask";
    case kRsStencilWriteMask: return "stencilWriteMask";
    case kRsTextureFactor: return "textureFactor";
    case kRsClipping: return "clipping";
    case kRsLighting: return "lighting";
    case kRsAmbient: return "ambient";
    case kRsFogVertexMode: return "fogVertexMode";
    case kRsColorVertex: return "colorVertex";
    case kRsLocalViewer: return "localViewer";
    case kRsNormalizeNormals: return "normalizeNormals";
    case kRsDiffuseMaterialSource: return "diffuseMaterialSource";
    case kRsSpecularMaterialSource: return "specularMaterialSource";
    case kRsAmbientMaterialSource: return "ambientMaterialSource";
    case kRsEmissiveMaterialSource: return "emissiveMaterialSource";
    case kRsColorWriteEnable: return "colorWriteEnable";
    case kRsBlendOp: return "blendOp";
    default: return nullptr;
  }
}

// Follows the same rule as renderStateName: null marks a number that is not in the StageState
// enumeration, including the gaps between its values.
const char* stageStateName(uint32_t state) {
  switch (state) {
    case kTssColorOp: return "colorOp";
    case kTssColorArg1: return "colorArg1";
    case kTssColorArg2: return "colorArg2";
    case kTssAlphaOp: return "alphaOp";
    case kTssAlphaArg1: return "alphaArg1";
    case kTssAlphaArg2: return "alphaArg2";
    case kTssTexCoordIndex: return "texCoordIndex";
    case kTssAddressU: return "addressU";
    case kTssAddressV: return "addressV";
    case kTssBorderColor: return "borderColor";
    case kTssMagFilter: return "magFilter";
    case kTssMinFilter: return "minFilter";
    case kTssMipFilter: return "mipFilter";
    case kTssMipMapLodBias: return "mipMapLodBias";
    case kTssMaxMipLevel: return "maxMipLevel";
    case kTssMaxAnisotropy: return "maxAnisotropy";
    case kTssTextureTransformFlags: return "textureTransformFlags";
    case kTssAddressW: return "addressW";
    case kTssColorArg0: return "colorArg0";
    case kTssAlphaArg0: return "alphaArg0";
    case kTssResultArg: return "resultArg";
    default: return nullptr;
  }
}

const char* textureOpName(uint32_t op) {
  // Indexed by the operation's own value, so the order must match the kTop constants: kTopModulate
  // is 4 and finds entry 4. Operations start at 1, which is why entry 0 is null; 27 and above are
  // past the table and also give null.
  static const char* const kNames[] = {
      nullptr,          "disable",        "selectArg1",         "selectArg2",
      "modulate",       "modulate2x",     "modulate4x",         "add",
      "addSigned",      "addSigned2x",    "subtract",           "addSmooth",
      "blendDiffuseAlpha", "blendTextureAlpha", "blendFactorAlpha", "blendTextureAlphaPremultiplied",
      "blendCurrentAlpha", "premodulate",  "modulateAlphaAddColor", "modulateColorAddAlpha",
      "modulateInvAlphaAddColor", "modulateInvColorAddAlpha", "bumpEnvMap", "bumpEnvMapLuminance",
      "dotProduct3",    "multiplyAdd",    "lerp"};
  return op < sizeof kNames / sizeof kNames[0] ? kNames[op] : nullptr;
}

const char* primitiveName(uint32_t type) {
  switch (type) {
    case kPrimitivePointList: return "pointList";
    case kPrimitiveLineList: return "lineList";
    case kPrimitiveLineStrip: return "lineStrip";
    case kPrimitiveTriangleList: return "triangleList";
    case kPrimitiveTriangleStrip: return "triangleStrip";
    case kPrimitiveTriangleFan: return "triangleFan";
    default: return "?";
  }
}

// The result is either a fixed string or the caller's buffer, so callers must use the returned
// pointer: for view, projection and world the buffer is not written at all.
const char* transformName(uint32_t state, char* buffer, size_t size) {
  if (state == kTransformView) return "view";
  if (state == kTransformProjection) return "projection";
  if (state == kTransformWorld) return "world";
  // Texture transforms are numbered from 16, one per stage, so state 18 becomes texture2 and state
  // 24 is already outside and is printed as a plain number.
  if (state >= kTransformTexture0 && state < kTransformTexture0 + kMaxTextureStages) {
    std::snprintf(buffer, size, "texture%u", state - kTransformTexture0);
    return buffer;
  }
  std::snprintf(buffer, size, "%u", state);
  return buffer;
}

namespace {

// This and the next two tables are indexed by constants that start at 1, hence the null first
// entry. A null result, for 0 or for a value past the end, makes describeRenderStateValue print
// the number instead.
const char* compareName(uint32_t v) {
  static const char* const kNames[] = {nullptr, "never", "less", "equal", "lessEqual",
                                       "greater", "notEqual", "greaterEqual", "always"};
  return v < 9 ? kNames[v] : nullptr;
}

const char* blendName(uint32_t v) {
  static const char* const kNames[] = {nullptr,       "zero",         "one",          "srcColor",
                                       "invSrcColor", "srcAlpha",     "invSrcAlpha",  "destAlpha",
                                       "invDestAlpha", "destColor",   "invDestColor", "srcAlphaSat"};
  return v < 12 ? kNames[v] : nullptr;
}

const char* stencilOpName(uint32_t v) {
  static const char* const kNames[] = {nullptr,     "keep",   "zero",      "replace", "incrementClamp",
                                       "decrementClamp", "invert", "increment", "decrement"};
  return v < 9 ? kNames[v] : nullptr;
}

// Fog modes start at 0, so this table has no null first entry and 0 reads as none.
const char* fogModeName(uint32_t v) {
  static const char* const kNames[] = {"none", "exp", "exp2", "linear"};
  return v < 4 ? kNames[v] : nullptr;
}

// Splits an argument into its source, held in the low four bits, and two modifier bits. 0x12 has
// source 2 and the complement bit and reads texture|complement.
void describeArgument(uint32_t v, char* buffer, size_t size) {
  static const char* const kNames[] = {"diffuse", "current", "texture", "tFactor", "specular", "temp"};
  const uint32_t select = v & kTaSelectMask;
  // A source past temp or a bit outside the known ones prints the whole value in hexadecimal, so
  // nothing is silently dropped: 0x42 stays 0x42 rather than becoming texture. The source test
  // also keeps the index inside kNames.
  if (select > kTaTemp || (v & ~(kTaSelectMask | kTaComplement | kTaAlphaReplicate))) {
    std::snprintf(buffer, size, "0x%X", v);
    return;
  }
  std::snprintf(buffer, size, "%s%s%s", kNames[select], v & kTaComplement ? "|complement" : "",
                v & kTaAlphaReplicate ? "|alphaReplicate" : "");
}

}  // namespace

// Writes a readable form of the value into the buffer on every path. States with named values set
// name and fall to the end; floats and bit patterns are printed in their case and return at once.
void describeRenderStateValue(uint32_t state, uint32_t value, char* buffer, size_t size) {
  const char* name = nullptr;
  switch (state) {
    case kRsFillMode: name = value == kFillPoint ? "point" : value == kFillWireframe ? "wireframe" : value == kFillSolid ? "solid" : nullptr; break;
    case kRsShadeMode: name = value == kShadeFlat ? "flat" : value == kShadeGouraud ? "gouraud" : nullptr; break;
    case kRsSrcBlend:
    case kRsDestBlend: name = blendName(value); break;
    case kRsCullMode:
      name = value == kCullNone ? "none" : value == kCullClockwise ? "clockwise" : value == kCullCounterClockwise ? "counterClockwise" : nullptr;
      break;
    case kRsZFunc:
    case kRsAlphaFunc:
    case kRsStencilFunc: name = compareName(value); break;
    case kRsStencilFail:
    case kRsStencilZFail:
    case kRsStencilPass: name = stencilOpName(value); break;
    case kRsFogTableMode:
    case kRsFogVertexMode: name = fogModeName(value); break;
    case kRsFogStart:
    case kRsFogEnd:
    // These states carry a float's bits in an integer, so they are turned back before printing:
    // 0x3F800000 prints as 1, not as 1065353216.
    case kRsFogDensity: std::snprintf(buffer, size, "%g", double(bitsFloat(value))); return;
    case kRsFogColor:
    case kRsTextureFactor:
    case kRsAmbient:
    case kRsStencilMask:
    // Colours and masks are padded to eight hexadecimal digits, so each byte keeps its place.
    case kRsStencilWriteMask: std::snprintf(buffer, size, "0x%08X", value); return;
    default: break;
  }
  // No name means either a state whose values are plain numbers or a value its table does not
  // know; both print in decimal.
  if (name)
    std::snprintf(buffer, size, "%s", name);
  else
    std::snprintf(buffer, size, "%u", value);
}

// The counterpart of describeRenderStateValue for texture stages, with the same fallback to a
// decimal number when no name is found.
void describeStageStateValue(uint32_t state, uint32_t value, char* buffer, size_t size) {
  const char* name = nullptr;
  switch (state) {
    case kTssColorOp:
    case kTssAlphaOp: name = textureOpName(value); break;
    case kTssColorArg0:
    case kTssColorArg1:
    case kTssColorArg2:
    case kTssAlphaArg0:
    case kTssAlphaArg1:
    case kTssAlphaArg2:
    case kTssResultArg: describeArgument(value, buffer, size); return;
    case kTssTexCoordIndex: {
      // The high half says where the coordinates come from and the low half is the set number.
      // 0x10001 prints as cameraSpaceNormal 1, plain 1 as set 1, and an unknown source as the
      // whole value in hexadecimal.
      const uint32_t source = value & 0xFFFF0000;
      const char* how = source == kTciPassThrough ? "set" : source == kTciCameraSpaceNormal ? "cameraSpaceNormal"
                        : source == kTciCameraSpacePosition ? "cameraSpacePosition"
                        : source == kTciCameraSpaceReflectionVector ? "cameraSpaceReflectionVector" : nullptr;
      if (how)
        std::snprintf(buffer, size, "%s %u", how, value & 0xFFFF);
      else
        std::snprintf(buffer, size, "0x%X", value);
      return;
    }
    case kTssAddressU:
    case kTssAddressV:
    case kTssAddressW: {
      static const char* const kNames[] = {nullptr, "wrap", "mirror", "clamp", "border", "mirrorOnce"};
      // Address modes start at 1, so 0 finds the null entry and is printed as a number.
      name = value < 6 ? kNames[value] : nullptr;
      break;
    }
    case kTssMagFilter:
    case kTssMinFilter:
    case kTssMipFilter: {
      static const char* const kNames[] = {"none", "point", "linear", "anisotropic"};
      name = value < 4 ? kNames[value] : nullptr;
      break;
    }
    case kTssTextureTransformFlags:
      // Zero is tested first because it would otherwise print as count0. For the rest the low byte
      // is the count and the projected bit is added after it: 258 is 256 + 2 and prints
      // count2|projected.
      if (value == kTtfDisable) {
        name = "disable";
        break;
      }
      std::snprintf(buffer, size, "count%u%s", value & 0xFF, value & kTtfProjected ? "|projected" : "");
      return;
    case kTssMipMapLodBias: std::snprintf(buffer, size, "%g", double(bitsFloat(value))); return;
    case kTssBorderColor: std::snprintf(buffer, size, "0x%08X", value); return;
    default: break;
  }
  if (name)
    std::snprintf(buffer, size, "%s", name);
  else
    std::snprintf(buffer, size, "%u", value);
}

// ---------------------------------------------------------------- defaults

void setDefaultStates(DeviceState& s) {
  uint32_t* rs = s.renderStates;
  // All entries are cleared first, so a state not named below starts at 0. For alpha test,
  // blending, fog and stencil that means off, and for the fog start it is 0.0, whose bits are all
  // zero.
  for (uint32_t i = 0; i < kRenderStateCount; ++i) rs[i] = 0;
  // Depth testing starts off here regardless of any depth surface, since this function sees only
  // the state structure.
  rs[kRsZEnable] = kZBufferOff;
  rs[kRsFillMode] = kFillSolid;
  rs[kRsShadeMode] = kShadeGouraud;
  rs[kRsZWriteEnable] = 1;
  rs[kRsLastPixel] = 1;
  // Source times one plus destination times zero gives the source colour unchanged, so switching
  // blending on alone does not alter the picture.
  rs[kRsSrcBlend] = kBlendOne;
  rs[kRsDestBlend] = kBlendZero;
  rs[kRsCullMode] = kCullCounterClockwise;
  rs[kRsZFunc] = kCmpLessEqual;
  rs[kRsAlphaFunc] = kCmpAlways;
  // Float states must be stored as bits; assigning 1.0f directly would convert it to the integer
  // 1, which reads back as a tiny number close to zero.
  rs[kRsFogEnd] = floatBits(1.0f);
  rs[kRsFogDensity] = floatBits(1.0f);
  rs[kRsStencilFail] = kStencilKeep;
  rs[kRsStencilZFail] = kStencilKeep;
  rs[kRsStencilPass] = kStencilKeep;
  rs[kRsStencilFunc] = kCmpAlways;
  rs[kRsStencilMask] = 0xFFFFFFFF;
  rs[kRsStencilWriteMask] = 0xFFFFFFFF;
  rs[kRsTextureFactor] = 0xFFFFFFFF;
  rs[kRsClipping] = 1;
  rs[kRsLighting] = 1;
  rs[kRsColorVertex] = 1;
  rs[kRsLocalViewer] = 1;
  // Diffuse and specular come from the vertex colours by default. The ambient and emissive sources
  // keep the 0 from the loop, which is kMaterialSourceMaterial.
  rs[kRsDiffuseMaterialSource] = kMaterialSourceColor1;
  rs[kRsSpecularMaterialSource] = kMaterialSourceColor2;
  rs[kRsColorWriteEnable] = 0xF;
  rs[kRsBlendOp] = kBlendOpAdd;

  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    uint32_t* ts = s.stageStates[stage];
    for (uint32_t i = 0; i < kStageStateCount; ++i) ts[i] = 0;
    // Only stage 0 starts active, multiplying the texture with the current colour and taking alpha
    // from the texture. The other stages are disabled for both colour and alpha.
    ts[kTssColorOp] = stage == 0 ? kTopModulate : kTopDisable;
    ts[kTssColorArg1] = kTaTexture;
    ts[kTssColorArg2] = kTaCurrent;
    ts[kTssAlphaOp] = stage == 0 ? kTopSelectArg1 : kTopDisable;
    ts[kTssAlphaArg1] = kTaTexture;
    ts[kTssAlphaArg2] = kTaCurrent;
    // Each stage reads the coordinate set of its own number; the high half stays 0, which is
    // kTciPassThrough.
    ts[kTssTexCoordIndex] = stage;
    ts[kTssAddressU] = kAddressWrap;
    ts[kTssAddressV] = kAddressWrap;
    ts[kTssAddressW] = kAddressWrap;
    ts[kTssMagFilter] = kFilterPoint;
    ts[kTssMinFilter] = kFilterPoint;
    ts[kTssMipFilter] = kFilterNone;
    ts[kTssMaxAnisotropy] = 1;
    ts[kTssTextureTransformFlags] = kTtfDisable;
    ts[kTssColorArg0] = kTaCurrent;
    ts[kTssAlphaArg0] = kTaCurrent;
    ts[kTssResultArg] = kTaCurrent;
    s.textureTransforms[stage] = Matrix::identity();
  }
  s.world = s.view = s.projection = Matrix::identity();
  s.material = Material{};
  s.light = Light{};
  s.lightSet = false;
  s.lightEnabled = false;
}

// ---------------------------------------------------------------- vertices

uint32_t declarationTypeBytes(DeclarationType type) {
  // Gives how far an element moves the read position in its stream: 4 bytes per float, and 4 for a
  // colour, which is packed into one word.
  switch (type) {
    case kDeclFloat1: return 4;
    case kDeclFloat2: return 8;
    case kDeclFloat3: return 12;
    case kDeclFloat4: return 16;
    case kDeclColor: return 4;
  }
  return 0;
}

// Works out byte offsets by walking the parts of a vertex in their fixed order: position, normal,
// point size, diffuse, specular, coordinate sets. 0x112 is a position, a normal and one set:
// normal at 12, set at 24, size 32. The size is assigned only at the end, so a refused format
// keeps the initial size, though other fields may already be filled in.
VertexLayout vertexLayout(uint32_t fvf) {
  VertexLayout l;
  // Values from here up are shader handles, not vertex formats, and have no layout to read from
  // their bits.
  if (fvf >= kFirstShaderHandle) return l;
  int offset = 0;
  switch (fvf & kFvfPositionMask) {
    case kFvfXyz: offset = 12; break;
    case kFvfXyzRhw:
      // A position with a fourth value is already in screen space and takes 16 bytes instead of
      // 12.
      l.transformed = true;
      offset = 16;
      break;
    default: return l;  // blend weights and other positions are not drawn by this layer
  }
  if (fvf & kFvfNormal) {
    // A normal serves lighting, which transformed vertices skip, so the two together are refused.
    if (l.transformed) return l;
    l.normal = offset;
    offset += 12;
  }
  // The point size is stepped over without recording its offset; leaving this out would shift
  // every later part by 4 bytes.
  if (fvf & kFvfPointSize) offset += 4;
  if (fvf & kFvfDiffuse) {
    l.diffuse = offset;
    offset += 4;
  }
  if (fvf & kFvfSpecular) {
    l.specular = offset;
    offset += 4;
  }
  // Coordinate sets of two floats each (the size bits above the set count are not used).
  if (fvf & 0xFFFF0000) return l;
  l.texCoordSets = int((fvf & kFvfTexCountMask) >> kFvfTexCountShift);
  // The count field has four bits and can say up to 15, so it is checked before the loop writes to
  // texCoords.
  if (l.texCoordSets > 8) return l;
  for (int i = 0; i < l.texCoordSets; ++i) {
    l.texCoords[i] = offset;
    offset += 8;
  }
  l.size = uint32_t(offset);
  return l;
}

uint32_t primitiveVertexCount(PrimitiveType type, uint32_t count) {
  // Lists use separate vertices for each primitive, while strips and fans share them: 10 triangles
  // take 30 vertices as a list but 12 as a strip. A count of 0 must give 0, not the 1 or 2
  // starting vertices.
  switch (type) {
    case kPrimitivePointList: return count;
    case kPrimitiveLineList: return count * 2;
    case kPrimitiveLineStrip: return count ? count + 1 : 0;
    case kPrimitiveTriangleList: return count * 3;
    case kPrimitiveTriangleStrip:
    case kPrimitiveTriangleFan: return count ? count + 2 : 0;
  }
  return 0;
}

// ---------------------------------------------------------------- matrices

Matrix Matrix::identity() {
  Matrix r;
  // A new Matrix is all zeros, so only the diagonal needs setting.
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

// With row vectors the left matrix acts first. If a moves by 1 along x and b scales by 2, the
// product's fourth row has x = 1 * 2 = 2: the point is moved, then scaled. Sums go into a separate
// matrix, so the result may be assigned over a or b.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

}  // namespace plat::d3d8
