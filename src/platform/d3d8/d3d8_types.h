// Types and constants of the Direct3D-8-shaped device layer: results,
// formats, pools and usages, render states, texture-stage states and their
// values, vertex formats, primitive types, and the records passed by value
// (present parameters, display modes, adapter identifiers, capabilities,
// viewport, light, material, matrices).
//
// The numbers are those a Direct3D 8 program passes, so that a driver written
// for that interface keeps its tables; the names are this layer's own.
#pragma once

#include <cstdint>
#include <cstring>

namespace plat::d3d8 {

// ---------------------------------------------------------------- results

using Result = uint32_t;
enum : Result {
  kOk = 0,
  kErrUnexpected = 0x80004005,            // undetermined failure
  kErrOutOfMemory = 0x8007000E,
  kErrInvalidArgument = 0x80070057,
  kErrOutOfVideoMemory = 0x8876017C,
  kErrWrongTextureFormat = 0x88760818,
  kErrUnsupportedColorOperation = 0x88760819,
  kErrUnsupportedColorArgument = 0x8876081A,
  kErrUnsupportedAlphaOperation = 0x8876081B,
  kErrUnsupportedAlphaArgument = 0x8876081C,
  kErrTooManyOperations = 0x8876081D,
  kErrConflictingTextureFilter = 0x8876081E,
  kErrUnsupportedFactorValue = 0x8876081F,
  kErrConflictingRenderState = 0x88760821,
  kErrUnsupportedTextureFilter = 0x88760822,
  kErrConflictingTexturePalette = 0x88760826,
  kErrDriverInternal = 0x88760827,
  kErrNotFound = 0x88760866,
  kErrMoreData = 0x88760867,
  kErrDeviceLost = 0x88760868,
  kErrDeviceNotReset = 0x88760869,
  kErrNotAvailable = 0x8876086A,
  kErrInvalidDevice = 0x8876086B,
  kErrInvalidCall = 0x8876086C,
};

// The interface version a program asks for when it creates the object.
constexpr uint32_t kSdkVersion = 120;

// ---------------------------------------------------------------- formats

enum Format : uint32_t {
  kFormatUnknown = 0,
  kFormatR8G8B8 = 20,
  kFormatA8R8G8B8 = 21,
  kFormatX8R8G8B8 = 22,
  kFormatR5G6B5 = 23,
  kFormatX1R5G5B5 = 24,
  kFormatA1R5G5B5 = 25,
  kFormatA4R4G4B4 = 26,
  kFormatD16Lockable = 70,
  kFormatD32 = 71,
  kFormatD15S1 = 73,
  kFormatD24S8 = 75,
  kFormatD16 = 80,
  kFormatD24X8 = 77,
  kFormatD24X4S4 = 79,
  kFormatIndex16 = 101,
  kFormatIndex32 = 102,
};

// Bytes per pixel of a colour format (0 for depth and unknown formats).
int formatBytes(Format format);
bool isDepthFormat(Format format);
bool hasStencil(Format format);  // depth formats with stencil bits
const char* formatName(Format format);

enum Pool : uint32_t { kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMemory = 2 };

enum : uint32_t {  // usage bits
  kUsageRenderTarget = 0x1,
  kUsageDepthStencil = 0x2,
  kUsageWriteOnly = 0x8,
  kUsageSoftwareProcessing = 0x10,
  kUsageDoNotClip = 0x20,
  kUsagePoints = 0x40,
  kUsageDynamic = 0x200,
};

enum ResourceType : uint32_t {
  kResourceSurface = 1,
  kResourceVolume = 2,
  kResourceTexture = 3,
  kResourceVolumeTexture = 4,
  kResourceCubeTexture = 5,
  kResourceVertexBuffer = 6,
  kResourceIndexBuffer = 7,
};

enum : uint32_t {  // lock flags
  kLockReadOnly = 0x10,
  kLockNoSysLock = 0x800,
  kLockNoOverwrite = 0x1000,
  kLockDiscard = 0x2000,
};

enum : uint32_t {  // clear flags
  kClearTarget = 0x1,
  kClearZBuffer = 0x2,
  kClearStencil = 0x4,
};

enum CubeFace : uint32_t {
  kCubePositiveX = 0,
  kCubeNegativeX = 1,
  kCubePositiveY = 2,
  kCubeNegativeY = 3,
  kCubePositiveZ = 4,
  kCubeNegativeZ = 5,
};

// ---------------------------------------------------------------- devices

enum DeviceType : uint32_t { kDeviceHardware = 1, kDeviceReference = 2, kDeviceSoftware = 3 };

enum : uint32_t {  // device creation flags
  kCreateFpuPreserve = 0x2,
  kCreateMultithreaded = 0x4,
  kCreateSoftwareVertexProcessing = 0x20,
  kCreateHardwareVertexProcessing = 0x40,
  kCreateMixedVertexProcessing = 0x80,
};

enum SwapEffect : uint32_t { kSwapDiscard = 1, kSwapFlip = 2, kSwapCopy = 3, kSwapCopyVsync = 4 };

enum : uint32_t {
  kPresentIntervalDefault = 0,
  kPresentIntervalOne = 1,
  kPresentIntervalImmediate = 0x80000000,
  kPresentFlagLockableBackBuffer = 0x1,
};

enum : uint32_t { kEnumNoWhqlLevel = 0x2 };  // adapter identifier without the certification check

// What a program asks of a device (and of a reset).
struct PresentParameters {
  uint32_t backBufferWidth = 0;   // 0 in a window: the window's size
  uint32_t backBufferHeight = 0;
  Format backBufferFormat = kFormatUnknown;
  uint32_t backBufferCount = 1;
  uint32_t multiSampleType = 0;
  SwapEffect swapEffect = kSwapDiscard;
  void* deviceWindow = nullptr;
  bool windowed = true;
  bool enableAutoDepthStencil = false;
  Format autoDepthStencilFormat = kFormatUnknown;
  uint32_t flags = 0;
  uint32_t fullScreenRefreshRate = 0;
  uint32_t fullScreenPresentationInterval = kPresentIntervalDefault;
};

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshRate = 0;
  Format format = kFormatUnknown;
};

struct AdapterIdentifier {
  char driver[512] = {};
  char description[512] = {};
  uint64_t driverVersion = 0;
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
  uint32_t subSysId = 0;
  uint32_t revision = 0;
  uint8_t deviceIdentifier[16] = {};
  uint32_t whqlLevel = 0;
};

enum : uint32_t {  // texture operation capabilities, one bit per operation
  kTexOpCapsDisable = 0x1,
  kTexOpCapsSelectArg1 = 0x2,
  kTexOpCapsSelectArg2 = 0x4,
  kTexOpCapsModulate = 0x8,
  kTexOpCapsAdd = 0x40,
  kTexOpCapsDotProduct3 = 0x00800000,
};

enum : uint32_t {  // texture capabilities
  kTextureCapsPow2 = 0x2,
  kTextureCapsAlpha = 0x4,
  kTextureCapsCubeMap = 0x800,
  kTextureCapsProjected = 0x400,
};

enum : uint32_t {  // device capabilities
  kDevCapsHardwareTransformAndLight = 0x10000,
};

// Shader versions in the capability record: a kind word over major and minor
// version bytes; a major version of 0 means the device runs no shader programs.
constexpr uint32_t vertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | major << 8 | minor; }
constexpr uint32_t pixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | major << 8 | minor; }
constexpr uint32_t shaderMajorVersion(uint32_t version) { return version >> 8 & 0xFF; }

struct DeviceCaps {
  DeviceType deviceType = kDeviceHardware;
  uint32_t adapterOrdinal = 0;
  uint32_t devCaps = 0;
  uint32_t textureCaps = 0;
  uint32_t textureOpCaps = 0;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t maxTextureBlendStages = 0;
  uint32_t maxSimultaneousTextures = 0;
  uint32_t maxActiveLights = 0;
  uint32_t maxStreams = 0;
  uint32_t maxPrimitiveCount = 0;
  uint32_t maxVertexIndex = 0;
  uint32_t vertexShaderVersion = 0;
  uint32_t maxVertexShaderConst = 0;
  uint32_t pixelShaderVersion = 0;
};

struct Viewport {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
};

// Four by four floats, row-major, for row vectors: a point is multiplied on
// the left and the translation is the fourth row.
struct Matrix {
  float m[4][4] = {};
  static Matrix identity();
  bool operator==(const Matrix& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }
};
Matrix multiply(const Matrix& a, const Matrix& b);  // a then b (a * b)

struct ColorValue {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

struct Vector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

enum LightType : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

struct Light {
  LightType type = kLightDirectional;
  ColorValue diffuse;
  ColorValue specular;
  ColorValue ambient;
  Vector3 position;
  Vector3 direction;  // where the light travels, in world space
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

struct Material {
  ColorValue diffuse;
  ColorValue ambient;
  ColorValue specular;
  ColorValue emissive;
  float power = 0.0f;
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct LockedRect {
  int32_t pitch = 0;  // bytes from one row to the next
  void* bits = nullptr;
};

struct SurfaceDesc {
  Format format = kFormatUnknown;
  ResourceType type = kResourceSurface;
  uint32_t usage = 0;
  Pool pool = kPoolDefault;
  uint32_t width = 0;
  uint32_t height = 0;
};

// ---------------------------------------------------------------- render states

enum RenderState : uint32_t {
  kRsZEnable = 7,
  kRsFillMode = 8,
  kRsShadeMode = 9,
  kRsZWriteEnable = 14,
  kRsAlphaTestEnable = 15,
  kRsLastPixel = 16,
  kRsSrcBlend = 19,
  kRsDestBlend = 20,
  kRsCullMode = 22,
  kRsZFunc = 23,
  kRsAlphaRef = 24,
  kRsAlphaFunc = 25,
  kRsDitherEnable = 26,
  kRsAlphaBlendEnable = 27,
  kRsFogEnable = 28,
  kRsSpecularEnable = 29,
  kRsZVisible = 30,
  kRsFogColor = 34,
  kRsFogTableMode = 35,
  kRsFogStart = 36,  // float bits
  kRsFogEnd = 37,    // float bits
  kRsFogDensity = 38,  // float bits
  kRsZBias = 47,
  kRsRangeFogEnable = 48,
  kRsStencilEnable = 52,
  kRsStencilFail = 53,
  kRsStencilZFail = 54,
  kRsStencilPass = 55,
  kRsStencilFunc = 56,
  kRsStencilRef = 57,
  kRsStencilMask = 58,
  kRsStencilWriteMask = 59,
  kRsTextureFactor = 60,
  kRsClipping = 136,
  kRsLighting = 137,
  kRsAmbient = 139,
  kRsFogVertexMode = 140,
  kRsColorVertex = 141,
  kRsLocalViewer = 142,
  kRsNormalizeNormals = 143,
  kRsDiffuseMaterialSource = 145,
  kRsSpecularMaterialSource = 146,
  kRsAmbientMaterialSource = 147,
  kRsEmissiveMaterialSource = 148,
  kRsColorWriteEnable = 168,
  kRsBlendOp = 171,
};
constexpr uint32_t kRenderStateCount = 256;
const char* renderStateName(uint32_t state);  // null for a state the layer does not know

enum : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum : uint32_t { kZBufferOff = 0, kZBufferOn = 1, kZBufferW = 2 };
enum : uint32_t { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };
enum : uint32_t {  // compare functions
  kCmpNever = 1,
  kCmpLess = 2,
  kCmpEqual = 3,
  kCmpLessEqual = 4,
  kCmpGreater = 5,
  kCmpNotEqual = 6,
  kCmpGreaterEqual = 7,
  kCmpAlways = 8,
};
enum : uint32_t {  // blend factors
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
  kBlendSrcAlphaSat = 11,
};
enum : uint32_t { kBlendOpAdd = 1, kBlendOpSubtract = 2, kBlendOpRevSubtract = 3, kBlendOpMin = 4, kBlendOpMax = 5 };
enum : uint32_t { kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3 };
enum : uint32_t {  // stencil operations
  kStencilKeep = 1,
  kStencilZero = 2,
  kStencilReplace = 3,
  kStencilIncrementClamp = 4,
  kStencilDecrementClamp = 5,
  kStencilInvert = 6,
  kStencilIncrement = 7,
  kStencilDecrement = 8,
};
enum : uint32_t { kMaterialSourceMaterial = 0, kMaterialSourceColor1 = 1, kMaterialSourceColor2 = 2 };

// The bits of a float render state value.
inline uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
inline float bitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// ---------------------------------------------------------------- texture-stage states

enum StageState : uint32_t {
  kTssColorOp = 1,
  kTssColorArg1 = 2,
  kTssColorArg2 = 3,
  kTssAlphaOp = 4,
  kTssAlphaArg1 = 5,
  kTssAlphaArg2 = 6,
  kTssTexCoordIndex = 11,
  kTssAddressU = 13,
  kTssAddressV = 14,
  kTssBorderColor = 15,
  kTssMagFilter = 16,
  kTssMinFilter = 17,
  kTssMipFilter = 18,
  kTssMipMapLodBias = 19,  // float bits
  kTssMaxMipLevel = 20,
  kTssMaxAnisotropy = 21,
  kTssTextureTransformFlags = 24,
  kTssAddressW = 25,
  kTssColorArg0 = 26,
  kTssAlphaArg0 = 27,
  kTssResultArg = 28,
};
constexpr uint32_t kStageStateCount = 29;
constexpr uint32_t kMaxTextureStages = 8;
const char* stageStateName(uint32_t state);  // null for a state the layer does not know

enum : uint32_t {  // texture operations
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
  kTopModulate2x = 5,
  kTopModulate4x = 6,
  kTopAdd = 7,
  kTopAddSigned = 8,
  kTopAddSigned2x = 9,
  kTopSubtract = 10,
  kTopAddSmooth = 11,
  kTopBlendDiffuseAlpha = 12,
  kTopBlendTextureAlpha = 13,
  kTopBlendFactorAlpha = 14,
  kTopBlendTextureAlphaPremultiplied = 15,
  kTopBlendCurrentAlpha = 16,
  kTopPremodulate = 17,
  kTopModulateAlphaAddColor = 18,
  kTopModulateColorAddAlpha = 19,
  kTopModulateInvAlphaAddColor = 20,
  kTopModulateInvColorAddAlpha = 21,
  kTopBumpEnvMap = 22,
  kTopBumpEnvMapLuminance = 23,
  kTopDotProduct3 = 24,
  kTopMultiplyAdd = 25,
  kTopLerp = 26,
};
const char* textureOpName(uint32_t op);

enum : uint32_t {  // texture-stage arguments and their modifiers
  kTaDiffuse = 0,
  kTaCurrent = 1,
  kTaTexture = 2,
  kTaTFactor = 3,
  kTaSpecular = 4,
  kTaTemp = 5,
  kTaSelectMask = 0xF,
  kTaComplement = 0x10,
  kTaAlphaReplicate = 0x20,
};
enum : uint32_t {  // texture-coordinate sources (high half of the coordinate index)
  kTciPassThrough = 0,
  kTciCameraSpaceNormal = 0x10000,
  kTciCameraSpacePosition = 0x20000,
  kTciCameraSpaceReflectionVector = 0x30000,
};
enum : uint32_t {  // texture transform flags
  kTtfDisable = 0,
  kTtfCount1 = 1,
  kTtfCount2 = 2,
  kTtfCount3 = 3,
  kTtfCount4 = 4,
  kTtfProjected = 256,
};
enum : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3, kAddressBorder = 4, kAddressMirrorOnce = 5 };
enum : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2, kFilterAnisotropic = 3 };

// ---------------------------------------------------------------- transforms, vertices, primitives

enum TransformState : uint32_t {
  kTransformView = 2,
  kTransformProjection = 3,
  kTransformTexture0 = 16,  // ... kTransformTexture0 + 7
  kTransformWorld = 256,
};

enum : uint32_t {  // fixed-function vertex format bits
  kFvfXyz = 0x002,
  kFvfXyzRhw = 0x004,
  kFvfPositionMask = 0x00E,
  kFvfNormal = 0x010,
  kFvfPointSize = 0x020,
  kFvfDiffuse = 0x040,
  kFvfSpecular = 0x080,
  kFvfTexCountMask = 0xF00,
  kFvfTexCountShift = 8,
};
// Vertex shader handles below this value are fixed-function vertex formats.
constexpr uint32_t kFirstShaderHandle = 0x10000;

// ---------------------------------------------------------------- shader programs

// What a vertex shader reads: each element fills one input register from
// the next bytes of a stream (the elements of a stream follow each other in
// the order given, from the start of the vertex).
enum DeclarationType : uint32_t {
  kDeclFloat1 = 0,
  kDeclFloat2 = 1,
  kDeclFloat3 = 2,
  kDeclFloat4 = 3,
  kDeclColor = 4,  // four bytes 0xAARRGGBB, read as (red, green, blue, alpha) 0..1
};
struct VertexElement {
  uint32_t stream = 0;
  uint32_t reg = 0;  // input register v0..v15
  DeclarationType type = kDeclFloat3;
};
constexpr uint32_t kMaxStreams = 2;
constexpr uint32_t kVertexInputRegisters = 16;
constexpr uint32_t kVertexShaderConstants = 96;
constexpr uint32_t kPixelShaderConstants = 8;
uint32_t declarationTypeBytes(DeclarationType type);  // 0 for a type the layer does not know

enum PrimitiveType : uint32_t {
  kPrimitivePointList = 1,
  kPrimitiveLineList = 2,
  kPrimitiveLineStrip = 3,
  kPrimitiveTriangleList = 4,
  kPrimitiveTriangleStrip = 5,
  kPrimitiveTriangleFan = 6,
};

}  // namespace plat::d3d8
