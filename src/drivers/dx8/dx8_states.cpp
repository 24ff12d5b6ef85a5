// The Direct3D drivers' render states: the polygon flags and the blend type
// turned into device states before every draw (each sent only when it
// changes), blend factors, culling, alpha reference, texture clamping, fog,
// the viewport, transforms, the light and the material.
#include <cmath>
#include <cstring>

#include "drivers/dx8/dx8_driver_internal.h"

namespace dx8 {

namespace {

// Clamp settings are kept per texture slot, not per stage. stageSlots decides which slot feeds
// which stage, so slot 1 may end up in stage 0.
constexpr int kSlots = 8;
constexpr uint32_t kStageCount = 4;
constexpr uint32_t kDepthBits = kPolyDepthTest | kPolyDepthWrite;
// Storing this in gAppliedBlendType makes the next applyPolygonFlags see a mismatch and set up all
// the stages again.
constexpr int32_t kNoBlendType = -1;
constexpr uint32_t kStateCacheWidth = 255;

uint32_t gSrcBlend = kBlendSrcAlpha;
uint32_t gDestBlend = kBlendInvSrcAlpha;
uint32_t gCullMode = kCullCounterClockwise;
int32_t gBlendType = 0;
// The blend type the stages were last set up for; gBlendType is the one asked for. They are
// compared at each draw.
int32_t gAppliedBlendType = kNoBlendType;
int32_t gClampU[kSlots] = {};
int32_t gClampV[kSlots] = {};
// Flags of the previous applyPolygonFlags call. XORed with the new ones they give the bits whose
// states must be sent.
uint32_t gLastFlags = 0;
BaseTexture* gStageTextures[kStageCount] = {};
// Tells whether the entry in gStageTextures can be relied on. A separate flag is needed because a
// null texture is itself a valid recorded binding.
bool gStageKnown[kStageCount] = {};
// The stage states last sent, by stage and state. Every change has to go through setStageState, or
// later calls compare against a stale value and are dropped.
uint32_t gStageStateCache[kMaxTextureStages][kStateCacheWidth];
// While set, applyPolygonFlags leaves the depth states alone.
bool gStencilActive = false;

float gFogColour[3] = {0, 0, 0};
float gFogStart = 0.0f;
float gFogEnd = 0.0f;
#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING
float gNear = 1.0f;
float gFar = 6400.0f;
float gScaleA = 0.0f;
float gScaleB = 0.0f;
int32_t gOrthographic = 0;
// Set when the planes, the scales or the projection kind change; APIDLLsetTransform rebuilds the
// projection and clears it.
bool gProjectionDirty = true;
float gLightColour[3] = {1, 1, 1};
#endif
Matrix gObjectToCamera = Matrix::identity();
Matrix gObjectToWorld = Matrix::identity();
Matrix gLightProjection = Matrix::identity();
Matrix gProjection = Matrix::identity();
ColorValue gLightDiffuse;
ColorValue gLightAmbient;
float gLightDirection[3] = {0, 0, 0};        // object space, toward the light
float gCameraLightDirection[3] = {0, 0, 0};  // camera space, where the light travels
float gEye[3] = {0, 0, 0};
int32_t gLightingEnabled = 1;
// The light constants of the last APIDLLsetLightConstants; until then
// diffuse 1, specular 1, power 0 and a material alpha of 0.
float gMaterialDiffuse = 1.0f;
float gMaterialSpecular = 1.0f;
float gMaterialPower = 0.0f;
float gMaterialAlpha = 0.0f;
float gGloss = 1.0f;
// Set when an input of the vertex shader registers changes, so that uploadShaderConstants can
// return early for draws that share the same constants.
bool gConstantsDirty = true;
// The light projection's registers wait for a draw with projected coordinates.
bool gProjectionConstantsStale = true;
// Registers 0 to 14 go with any upload; 15 to 18 hold the light projection and go only with
// projected draws.
constexpr uint32_t kConstantRegisters = 19;
// The register values last sent, so that only registers that differ are sent again.
float gConstantShadow[kConstantRegisters][4];

// Unlike setStageState this keeps no cache: each call reaches the device, and without a device the
// value is dropped. Callers that want to skip repeats must compare for themselves.
void setRenderState(RenderState state, uint32_t value) {
  if (gDevice) gDevice->setRenderState(state, value);
}

// The texture slot feeding each stage for a blend type (-1 none).
void stageSlots(int32_t type, uint32_t flags, int32_t slots[kStageCount]) {
  for (uint32_t i = 0; i < kStageCount; ++i) slots[i] = -1;
  switch (type) {
    // Gives {1, -1, 0, -1}: stage 1 needs no texture because it only adds the texture factor.
    case kBlendBump: slots[0] = 1; slots[2] = 0; break;
    case kBlendBumpSpecular:
      slots[0] = 1;
      if (flags & kPolyProjectedTexture) slots[2] = 0;
      break;
    case kBlendCubeReflection: slots[0] = 2; break;
    case kBlendBumpCubeReflection: slots[0] = 1; slots[3] = 2; break;
    case kBlendDetail: slots[0] = 0; slots[1] = 1; break;
    case kBlendGloss: slots[0] = 0; slots[1] = 1; slots[2] = 2; break;
    default: slots[0] = 0; break;  // plain, alpha fog, projected shadow and any other
  }
}

// In Direct3D a disabled colour operation ends the chain, so stages after this one have no effect
// either.
void disableStage(uint32_t stage) {
  setStageState(stage, kTssColorOp, kTopDisable);
  setStageState(stage, kTssAlphaOp, kTopDisable);
}

// An alphaArg2 of ~0u leaves that argument unsent, for operations that read only the first one.
// The coordinate index is reset to set 0, so setCoordinateGeneration has to run after this to have
// its say on stage 0.
void stageOperation(uint32_t stage, uint32_t colorOp, uint32_t colorArg1, uint32_t colorArg2, uint32_t alphaOp,
                    uint32_t alphaArg1, uint32_t alphaArg2) {
  setStageState(stage, kTssColorOp, colorOp);
  setStageState(stage, kTssColorArg1, colorArg1);
  setStageState(stage, kTssColorArg2, colorArg2);
  setStageState(stage, kTssAlphaOp, alphaOp);
  setStageState(stage, kTssAlphaArg1, alphaArg1);
  if (alphaArg2 != ~0u) setStageState(stage, kTssAlphaArg2, alphaArg2);
  setStageState(stage, kTssTexCoordIndex, 0);
}

// 0xFF and the ambient light's bytes, or white without lighting.
uint32_t ambientFactor() {
  if (!gLightingEnabled) return 0xFFFFFFFF;
  // Scales and truncates: 0.5 gives 127.5 and so 0x7F, 1.0 gives 0xFF.
  auto byte = [](float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFF; };
  return 0xFF000000u | byte(gLightAmbient.r) << 16 | byte(gLightAmbient.g) << 8 | byte(gLightAmbient.b);
}

void setStageOperations(int32_t type, uint32_t flags) {
  switch (type) {
    case kBlendBump:
    case kBlendBumpSpecular:
      // Stage 0 takes the dot product of the texture in slot 1 and the vertex diffuse colour, and
      // passes on the diffuse alpha.
      stageOperation(0, kTopDotProduct3, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, ~0u);
      if (type == kBlendBump) {
        // The ambient light, held in the texture factor, is added before stage 2 multiplies by the
        // texture of slot 0, so it tints the surface's own colour.
        stageOperation(1, kTopAdd, kTaCurrent, kTaTFactor, kTopSelectArg1, kTaCurrent, ~0u);
        stageOperation(2, kTopModulate, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaCurrent);
        setRenderState(kRsTextureFactor, ambientFactor());
      } else if (flags & kPolyProjectedTexture) {
        // Stage 1 only hands its input on. Disabling it would end the chain before stage 2, which
        // multiplies in the texture of slot 0.
        stageOperation(1, kTopSelectArg1, kTaCurrent, kTaCurrent, kTopSelectArg1, kTaCurrent, ~0u);
        stageOperation(2, kTopModulate, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaCurrent);
      } else {
        disableStage(1);
        disableStage(2);
      }
      disableStage(3);
      break;
    case kBlendCubeReflection:
      setStageState(0, kTssColorOp, kTopSelectArg1);
      setStageState(0, kTssColorArg1, kTaTexture);
      setStageState(0, kTssTexCoordIndex, 0);
      for (uint32_t i = 1; i < kStageCount; ++i) disableStage(i);
      break;
    case kBlendBumpCubeReflection:
      setStageState(0, kTssColorOp, kTopModulate);
      setStageState(0, kTssColorArg1, kTaTexture);
      setStageState(0, kTssTexCoordIndex, 0);
      for (uint32_t i = 1; i < kStageCount; ++i) disableStage(i);
      break;
    case kBlendDetail:
    case kBlendGloss:
    case kBlendProjectedShadow:
      break;  // the pixel shaders combine these
    default:
      stageOperation(0, kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse);
      for (uint32_t i = 1; i < kStageCount; ++i) disableStage(i);
      break;
  }
}

// Chooses where stage 0 gets its coordinates: the camera space position for projected textures in
// fixed function, the reflection vector for cube reflections, otherwise the vertex's own set.
void setCoordinateGeneration(int32_t type, uint32_t flags) {
  if (!kHardwareTransform) return;  // pre-transformed vertices only: nothing generates coordinates
  if (gFixedFunction && (flags & kPolyProjectedTexture)) {
    // The generated camera space position goes through the texture matrix set by
    // APIDLLsetTransformW2L, and the device then divides by the last of the three coordinates.
    setStageState(0, kTssTextureTransformFlags, kTtfCount3 | kTtfProjected);
    setStageState(0, kTssTexCoordIndex, kTciCameraSpacePosition);
  } else if (type == kBlendCubeReflection) {
    setStageState(0, kTssTextureTransformFlags, kTtfCount3);
    setStageState(0, kTssTexCoordIndex, kTciCameraSpaceReflectionVector);
  } else {
    setStageState(0, kTssTextureTransformFlags, kTtfDisable);
    // Index 0 also clears the generation mode, which Direct3D keeps in the upper bits of the same
    // state.
    setStageState(0, kTssTexCoordIndex, 0);
  }
}

// Binds all the stages, null ones included, so that no texture of an earlier blend type stays
// bound, and records the result for the comparison in applyPolygonFlags.
void bindStageTextures(int32_t type, uint32_t flags) {
  int32_t slots[kStageCount];
  stageSlots(type, flags, slots);
  for (uint32_t i = 0; i < kStageCount; ++i) {
    BaseTexture* wanted = slots[i] >= 0 ? slotTexture(slots[i]) : nullptr;
    if (gDevice) gDevice->setTexture(i, wanted);
    gStageTextures[i] = wanted;
    gStageKnown[i] = true;
    if (!wanted) continue;
    setStageState(i, kTssMagFilter, kFilterLinear);
    setStageState(i, kTssMinFilter, kFilterLinear);
    setStageState(i, kTssMipFilter, kFilterLinear);
    // The clamp setting belongs to the slot, so it is looked up through slots[i] and not through
    // the stage number.
    setStageState(i, kTssAddressU, gClampU[slots[i]] ? kAddressClamp : kAddressWrap);
    setStageState(i, kTssAddressV, gClampV[slots[i]] ? kAddressClamp : kAddressWrap);
  }
}

void markConstantsDirty() { gConstantsDirty = true; }

#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING

// The projection (a, 0, 0, 0), (0, b, 0, 0), (0, 0, Q, 1), (0, 0, -near Q, 0)
// with Q = far / (far - near); the last column (0, 0, 0, 1) when orthographic.
void buildProjection() {
  // Maps the near plane to depth 0 and the far plane to 1. With near 1 and far 6400, q is
  // 6400/6399: z = 1 gives q - q = 0, and z = 6400 gives 6400, which divided by w = 6400 is 1.
  // Equal planes fall back to 1 to avoid dividing by zero.
  const float q = gFar != gNear ? gFar / (gFar - gNear) : 1.0f;
  Matrix p;
  p.m[0][0] = gScaleA;
  p.m[1][1] = gScaleB;
  p.m[2][2] = q;
  p.m[3][2] = -gNear * q;
  if (gOrthographic) {
    // Keeps w at 1, so there is no perspective division; the other branch copies the camera z into
    // w.
    p.m[3][3] = 1.0f;
  } else {
    p.m[2][3] = 1.0f;
  }
  gProjection = p;
  if (gDevice) gDevice->setTransform(kTransformProjection, p);
}

#endif

// Passes the stored light on by both routes: the dirty flag has the shader constants rebuilt at
// the next upload, and fixed function gets directional light 0 at once. Returns 0 only when there
// is no device.
int32_t setUpLight() {
  if (!gDevice) return 0;
  markConstantsDirty();
  if (gFixedFunction) {
    Light light;
    light.type = kLightDirectional;
    light.diffuse = gLightDiffuse;
    light.ambient = gLightAmbient;
    light.direction = Vector3{gCameraLightDirection[0], gCameraLightDirection[1], gCameraLightDirection[2]};
    // Direct3D wants a non-zero direction for a directional light, so a missing one is replaced by
    // the x axis.
    if (light.direction.x == 0.0f && light.direction.y == 0.0f && light.direction.z == 0.0f)
      light.direction = Vector3{1.0f, 0.0f, 0.0f};
    checkResult(gDevice->setLight(0, light), "Setup D3D light");
    checkResult(gDevice->lightEnable(0, true), "Setup D3D light");
  }
  return 1;
}

// Fixed function only; the shaders get just the material alpha, in register 5. The ambient
// reflectance is white, so the light's ambient colour arrives unscaled.
void sendMaterial() {
  if (!gDevice || !gFixedFunction) return;
  Material m;
  m.diffuse = ColorValue{gMaterialDiffuse, gMaterialDiffuse, gMaterialDiffuse, gMaterialAlpha};
  m.ambient = ColorValue{1.0f, 1.0f, 1.0f, gMaterialAlpha};
  m.specular = ColorValue{gMaterialSpecular, gMaterialSpecular, gMaterialSpecular, gMaterialAlpha};
  m.power = gMaterialPower;
  checkResult(gDevice->setMaterial(m), "Can't set material");
}

#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING

// The general inverse of a four-by-four matrix by cofactors. A singular
// matrix is not tested for: its "inverse" is what the division gives.
void invert(const Matrix& a, Matrix& out) {
  // Works on the matrix as sixteen floats, row after row. The result is gathered in inv and copied
  // out last, so a and out may be the same matrix.
  const float* m = &a.m[0][0];
  float inv[16];
  // inv receives the cofactors already transposed, which leaves only the division by the
  // determinant.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expansion along the first row: inv[0], inv[4], inv[8] and inv[12] are the cofactors of m[0] to
  // m[3]. A determinant of zero yields infinities or not-a-numbers in the output.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  float* o = &out.m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = inv[i] / det;
}

// The pointer must lead to sixteen floats; callers check it for null first.
Matrix matrixFrom(const float* values) {
  Matrix m;
  std::memcpy(m.m, values, sizeof m.m);
  return m;
}

#endif

}  // namespace

// ---------------------------------------------------------------- for the other parts

void resetStageStateCache() {
  // The cache holds what the device holds: a new device's values.
  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage)
    for (uint32_t state = 0; state < kStateCacheWidth; ++state) {
      // States past kStageStateCount are not asked for and stay 0, as does everything when there
      // is no device.
      uint32_t value = 0;
      if (gDevice && state < kStageStateCount) gDevice->getTextureStageState(stage, StageState(state), value);
      gStageStateCache[stage][state] = value;
    }
}

// Drops repeats and out-of-range stages or states. The cache is written even without a device,
// which is why resetStageStateCache has to refill it once a new device exists.
void setStageState(uint32_t stage, StageState state, uint32_t value) {
  if (stage >= kMaxTextureStages || state >= kStateCacheWidth || gStageStateCache[stage][state] == value) return;
  gStageStateCache[stage][state] = value;
  if (gDevice) gDevice->setTextureStageState(stage, state, value);
}

// Makes the next applyPolygonFlags bind and set up all the stages again, even if the same texture
// pointers come back.
void forgetStageTextures() {
  for (uint32_t i = 0; i < kStageCount; ++i) {
    gStageTextures[i] = nullptr;
    gStageKnown[i] = false;
  }
  gAppliedBlendType = kNoBlendType;
}

// Zero stands for "no flag set", not for "unknown": the next applyPolygonFlags resends the states
// of the bits that are set then, and none for the bits that are clear.
void forgetLastFlags() { gLastFlags = 0; }

int32_t blendType() { return gBlendType; }

// After this, registers whose new value is all zero bytes count as already sent, so it fits a
// device whose registers hold zero.
void clearConstantShadow() {
  std::memset(gConstantShadow, 0, sizeof gConstantShadow);
  gConstantsDirty = true;
  gProjectionConstantsStale = true;
}

void setStencilActive(bool on) { gStencilActive = on; }

void setBlendType(int32_t type) { gBlendType = type; }

uint32_t depthBufferState() { return gDepthMode == 2 ? kZBufferW : kZBufferOn; }

namespace {

// Column j of a matrix as a register.
void column(const Matrix& m, int j, float out[4]) {
  // Vectors are rows here, so each transformed coordinate is the dot product of the vector with
  // one column; a register per column lets a shader compute it directly.
  for (int i = 0; i < 4; ++i) out[i] = m.m[i][j];
}

void setRegister(float out[4], float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

}  // namespace

// Fills the registers for the current object, light, fog and eye. It needs a device, shaders and
// hardware transform, and returns at once otherwise.
void uploadShaderConstants(uint32_t flags) {
  if (gFixedFunction || !gDevice || !kHardwareTransform) return;
  const bool lighting = gLightingEnabled != 0;
  float ambient[4], diffuse[4];
  if (lighting) {
    setRegister(ambient, gLightAmbient.r, gLightAmbient.g, gLightAmbient.b, 0.0f);
    setRegister(diffuse, gLightDiffuse.r, gLightDiffuse.g, gLightDiffuse.b, 0.0f);
  } else {
    // Without lighting, white ambient and black diffuse leave the surface colour as it is.
    setRegister(ambient, 1.0f, 1.0f, 1.0f, 0.0f);
    setRegister(diffuse, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  // Sent on every call and ahead of the early return below, because APIDLLsetGloss and
  // APIDLLsetMultiTextureBlend do not set the dirty flag.
  if (gBlendType != kBlendPlain) {
    float pixel[2][4];
    setRegister(pixel[0], ambient[0], ambient[1], ambient[2], 0.0f);
    setRegister(pixel[1], 0.0f, 0.0f, 0.0f, gGloss);
    checkResult(gDevice->setPixelShaderConstant(0, pixel, 2), "Set pixel shader constants");
  }
  const bool projected = (flags & kPolyProjectedTexture) != 0;
  // Even with nothing dirty, a projected draw must go on if earlier uploads left out the light
  // projection.
  if (!gConstantsDirty && !(projected && gProjectionConstantsStale)) return;
  gConstantsDirty = false;

  float c[kConstantRegisters][4] = {};
  // Object to camera to clip space in one matrix, so the shader needs four registers, 0 to 3, for
  // the position.
  const Matrix toClip = multiply(gObjectToCamera, gProjection);
  for (int j = 0; j < 4; ++j) column(toClip, j, c[j]);
  if (lighting) setRegister(c[4], gLightDirection[0], gLightDirection[1], gLightDirection[2], 0.0f);
  setRegister(c[5], 0.0f, 1.0f, 0.5f, gMaterialAlpha);
  // The fog's start and its reciprocal range, which the shaders apply to the
  // third clip coordinate.
  const float range = gFogEnd - gFogStart;
  // With fog from 100 to 300 the second value is 1/200 = 0.005, so a depth of 200 is halfway: (200
  // - 100) * 0.005 = 0.5. Equal distances give a huge factor instead of a division by zero.
  setRegister(c[6], gFogStart, range != 0.0f ? 1.0f / range : 1.0e20f, 0.0f, 0.0f);
  std::memcpy(c[7], ambient, sizeof ambient);
  std::memcpy(c[8], diffuse, sizeof diffuse);
  setRegister(c[9], gEye[0], gEye[1], gEye[2], 0.0f);
  setRegister(c[10], gFogColour[0], gFogColour[1], gFogColour[2], 0.0f);
  // Three columns are enough for a world position; the fourth is not sent. Register 11 is left at
  // zero.
  for (int j = 0; j < 3; ++j) column(gObjectToWorld, j, c[12 + j]);
  uint32_t last = 14;
  if (projected) {
    for (int j = 0; j < 4; ++j) column(gLightProjection, j, c[15 + j]);
    last = 18;
    gProjectionConstantsStale = false;
  } else {
    // The dirty flag has just been cleared without sending registers 15 to 18, so this remembers
    // that they may be out of date.
    gProjectionConstantsStale = true;
  }
  for (uint32_t r = 0; r <= last; ++r) {
    // Compares bytes, so only registers that really changed cost a device call.
    if (std::memcmp(c[r], gConstantShadow[r], sizeof c[r]) == 0) continue;
    checkResult(gDevice->setVertexShaderConstant(r, c[r], 1), "Set vertex shader constants");
    std::memcpy(gConstantShadow[r], c[r], sizeof c[r]);
  }
}

// Brings the device to fixed starting values and the records here into line with them. driverFatal
// must not return, since the code after it uses the device.
void resetRenderStates() {
  Device* d = gDevice;
  if (!d || d->beginScene() != kOk) driverFatal("Unable to put D3D in a known state");
  static const struct {
    RenderState state;
    uint32_t value;
  } kKnownState[] = {
      {kRsFillMode, kFillSolid},
      {kRsShadeMode, kShadeGouraud},
      {kRsAlphaTestEnable, 0},
      {kRsLastPixel, 0},
      {kRsSrcBlend, kBlendOne},
      {kRsDestBlend, kBlendInvSrcAlpha},
      {kRsCullMode, kCullNone},
      {kRsDitherEnable, 1},
      {kRsAlphaBlendEnable, 0},
      {kRsFogEnable, 0},
      {kRsFogColor, 0},
      {kRsSpecularEnable, 0},
      {kRsZVisible, 0},
      {kRsZEnable, kZBufferOff},
      {kRsZWriteEnable, 0},
      {kRsZFunc, kCmpAlways},
      {kRsAlphaRef, 0},
      {kRsAlphaFunc, kCmpGreater},
      {kRsAlphaTestEnable, 0},
      {kRsClipping, 1},
      {kRsLighting, 0},
      {kRsStencilZFail, kStencilKeep},
      {kRsStencilFail, kStencilKeep},
      {kRsStencilRef, 1},
      {kRsStencilMask, 0xFFFFFFFF},
      {kRsStencilWriteMask, 0xFFFFFFFF},
  };
  for (const auto& s : kKnownState) d->setRenderState(s.state, s.value);
  if (d->endScene() != kOk) driverFatal("Unable to put D3D in a known state");
  forgetStageTextures();
  forgetSlots();
  // Matches the table above: blending, alpha test, fog and depth are all off there, which is what
  // flags of zero mean to applyPolygonFlags.
  gLastFlags = 0;
  // A new device's stencil test is off.
  gStencilActive = false;
}

// Called before a draw. Blend factors go out each time, stages only when the type, the projected
// flag or a bound texture changed, and the rest only for flags that differ from the last call.
void applyPolygonFlags(uint32_t flags) {
  if (!gDevice) return;
  // If the last draw had depth test and write and this one has only the test, just the write bit
  // is set here, and the depth switch below then takes the test-only case.
  const uint32_t changed = flags ^ gLastFlags;
  // The blend setters only store their factors; this is where they reach the device.
  setRenderState(kRsSrcBlend, gSrcBlend);
  setRenderState(kRsDestBlend, gDestBlend);

  if (changed & kPolyTextured) {
    if (flags & kPolyTextured)
      gStageKnown[0] = false;  // bound again below
    else
      setStageState(0, kTssColorOp, kTopDisable);
  }

  int32_t slots[kStageCount];
  stageSlots(gBlendType, flags, slots);
  // The projected flag counts as well, because for some blend types it changes the slots, the
  // operations and the coordinate source.
  bool rebind = gBlendType != gAppliedBlendType || (changed & kPolyProjectedTexture);
  for (uint32_t i = 0; i < kStageCount && !rebind; ++i)
    rebind = !gStageKnown[i] || gStageTextures[i] != (slots[i] >= 0 ? slotTexture(slots[i]) : nullptr);
  if (rebind) {
    // The order matters: setStageOperations resets the coordinate index of stage 0, and
    // setCoordinateGeneration then sets the final one.
    bindStageTextures(gBlendType, flags);
    setStageOperations(gBlendType, flags);
    setCoordinateGeneration(gBlendType, flags);
    gAppliedBlendType = gBlendType;
    // An untextured draw keeps stage 0 off whatever the blend type set.
    if (!(flags & kPolyTextured)) setStageState(0, kTssColorOp, kTopDisable);
  }

  if (changed & kPolyAlphaBlend) {
    const uint32_t on = (flags & kPolyAlphaBlend) ? 1 : 0;
    setRenderState(kRsAlphaBlendEnable, on);
    // The alpha test goes on and off with blending, so blended draws skip pixels that fail against
    // the alpha reference.
    setRenderState(kRsAlphaTestEnable, on);
  }
  if (changed & kPolyFog) {
    const bool on = (flags & kPolyFog) != 0;
    setRenderState(kRsFogEnable, on ? 1 : 0);
    // With shaders only the enable is sent here; they get the fog's start and range in register 6.
    if (gFixedFunction) {
      setRenderState(kRsFogVertexMode, on ? kFogLinear : kFogNone);
      setRenderState(kRsFogTableMode, kFogNone);
    }
  }
  // Both depth bits are handled together, since the three device states depend on the pair.
  if (!gStencilActive && (changed & kDepthBits)) {
    const uint32_t zOn = depthBufferState();
    switch (flags & kDepthBits) {
      case 0:
        setRenderState(kRsZEnable, kZBufferOff);
        setRenderState(kRsZWriteEnable, 0);
        setRenderState(kRsZFunc, kCmpAlways);
        break;
      case kDepthBits:
        setRenderState(kRsZEnable, zOn);
        setRenderState(kRsZWriteEnable, 1);
        setRenderState(kRsZFunc, kCmpLessEqual);
        break;
      case kPolyDepthTest:
        setRenderState(kRsZEnable, zOn);
        setRenderState(kRsZWriteEnable, 0);
        setRenderState(kRsZFunc, kCmpLessEqual);
        break;
      default:
        // Write without test: Direct3D writes depth only while the depth buffer is enabled, so it
        // stays on with a comparison that lets every pixel through.
        setRenderState(kRsZEnable, zOn);
        setRenderState(kRsZWriteEnable, 1);
        setRenderState(kRsZFunc, kCmpAlways);
        break;
    }
  }
  gLastFlags = flags;
}

void sendLightAndMaterial() {
  if (!kHardwareTransform) return;
  sendMaterial();
  if (gDevice) setUpLight();
}

// APIDLLenableCulling only stores the mode; it takes effect here.
void applyCullMode() { setRenderState(kRsCullMode, gCullMode); }

void applyLighting(bool on) {
  if (gFixedFunction) setRenderState(kRsLighting, on ? 1 : 0);
}

// Sent in either pipeline, unlike applyLighting, which acts only in fixed function.
void lightingOff() { setRenderState(kRsLighting, 0); }

bool lightingEnabled() { return gLightingEnabled != 0; }

}  // namespace dx8

using namespace dx8;

// ---------------------------------------------------------------- state entries

int32_t APIDLLsetSrcBlend(int32_t type) {
  // An unknown type keeps the current factor and still returns 1. The device sees the choice at
  // the next applyPolygonFlags.
  switch (type) {
    case 0: gSrcBlend = kBlendSrcAlpha; break;
    case 1: gSrcBlend = kBlendOne; break;
    case 2: gSrcBlend = kBlendZero; break;
    default: break;
  }
  return 1;
}

// The same rules as for the source factor, but with its own numbering: 1 is one in both, while
// zero is 2 there and 4 here.
int32_t APIDLLsetDestBlend(int32_t type) {
  switch (type) {
    case 0: gDestBlend = kBlendInvSrcAlpha; break;
    case 1: gDestBlend = kBlendOne; break;
    case 2: gDestBlend = kBlendSrcColor; break;
    case 3: gDestBlend = kBlendInvSrcColor; break;
    case 4: gDestBlend = kBlendZero; break;
    default: break;
  }
  return 1;
}

int32_t APIDLLenableCulling(int32_t mode) {
  // Any mode other than 0 and 1 turns culling off.
  gCullMode = mode == 0 ? kCullCounterClockwise : mode == 1 ? kCullClockwise : kCullNone;
  return 1;
}

#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING
int32_t APIDLLenableClipping(int32_t /*mask*/) { return 1; }
#endif

int32_t APIDLLsetAlphaRef(int32_t reference) {
  // Goes straight to the device and is not stored. With the comparison set in resetRenderStates,
  // pixels pass when their alpha is greater than this.
  setRenderState(kRsAlphaRef, uint32_t(reference));
  return 1;
}

int32_t APIDLLsetTextureClamp(int32_t clampU, int32_t clampV, int32_t slot) {
  if (slot < 0 || slot >= kSlots) return 0;
  if (gClampU[slot] != clampU || gClampV[slot] != clampV) {
    gClampU[slot] = clampU;
    gClampV[slot] = clampV;
    // The addressing modes are sent only while textures are bound, so a changed clamp has to force
    // a rebind at the next draw.
    gAppliedBlendType = kNoBlendType;
  }
  return 1;
}

// The type is stored whatever the answer; the result tells whether the device can do it. Plain and
// cube reflection need no dot product and always return 1.
int32_t APIDLLsetMultiTextureBlend(int32_t type) {
  gBlendType = type;
  if (type == kBlendPlain || type == kBlendCubeReflection) return 1;
  return (gCaps.textureOpCaps & kTexOpCapsDotProduct3) ? 1 : 0;
}

int32_t APIDLLsetFog(float red, float green, float blue, float start, float end) {
  auto channel = [](float v) -> uint32_t {
    if (!(v > 0.0f)) return 0;  // also not-a-number
    // Values are held to one byte: 0.5 gives 127, and 1.0 or more gives 255.
    const float scaled = v * 255.0f;
    return scaled >= 255.0f ? 255u : uint32_t(scaled);
  };
  setRenderState(kRsFogColor, channel(red) << 16 | channel(green) << 8 | channel(blue));
  // Render states are 32-bit integers, and Direct3D expects the bit pattern of the float here, not
  // a converted number.
  setRenderState(kRsFogStart, floatBits(start));
  setRenderState(kRsFogEnd, floatBits(end));
  setRenderState(kRsFogDensity, floatBits(0.0f));
  // The shaders get the colour as given, without the byte rounding above.
  gFogColour[0] = red;
  gFogColour[1] = green;
  gFogColour[2] = blue;
  gFogStart = start;
  gFogEnd = end;
  if (kHardwareTransform) markConstantsDirty();
  return 1;
}

#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING

int32_t APIDLLsetViewport(float x1, float y1, float x2, float y2, float nearZ, float farZ) {
  const float width = x2 - x1, height = y2 - y1;
  // The negated comparisons also refuse not-a-number. A width that truncates to zero is refused
  // too, before anything is stored.
  if (!(std::fabs(width) < 1.0e9f) || !(std::fabs(height) < 1.0e9f) || int32_t(width) == 0) return 0;
  if (gDevice) {
    Viewport v;
    // A negative, huge or not-a-number origin becomes 0, as converting it to unsigned would be
    // undefined.
    v.x = x1 > 0.0f && x1 < 1.0e9f ? uint32_t(x1) : 0;
    v.y = y1 > 0.0f && y1 < 1.0e9f ? uint32_t(y1) : 0;
    v.width = width > 0.0f ? uint32_t(width) : 0;
    v.height = height > 0.0f ? uint32_t(height) : 0;
    v.minZ = 0.0f;
    v.maxZ = 1.0f;
    gDevice->setViewport(v);
  }
  // The new planes reach the device only when the next APIDLLsetTransform rebuilds the projection.
  gNear = nearZ;
  gFar = farZ;
  gProjectionDirty = true;
  return 1;
}

// Takes the object to camera matrix and what depends on the object: light direction and eye, both
// optional and zero when null. Only a null matrix fails.
int32_t APIDLLsetTransform(const float* matrix, float scaleX, float scaleY, int32_t orthographic,
                           const float* lightDirection, const float* eyePosition) {
  if (!matrix) return 0;
  const Matrix m = matrixFrom(matrix);
  if (gFixedFunction && gDevice) {
    // The whole object to camera transform goes in as the world matrix with an identity view, so
    // the device's world space is camera space. The light direction below is converted to match.
    gDevice->setTransform(kTransformWorld, m);
    gDevice->setTransform(kTransformView, Matrix::identity());
  }
  if (scaleX != gScaleA || scaleY != gScaleB) {
    gScaleA = scaleX;
    gScaleB = scaleY;
    gProjectionDirty = true;
  }
  // A changed projection kind is built at once.
  if (orthographic != gOrthographic) {
    gOrthographic = orthographic;
    gProjectionDirty = true;
  }
  if (gProjectionDirty) {
    gProjectionDirty = false;
    buildProjection();
  }

  const float l[3] = {lightDirection ? lightDirection[0] : 0.0f, lightDirection ? lightDirection[1] : 0.0f,
                      lightDirection ? lightDirection[2] : 0.0f};
  const float length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  // A zero direction keeps k at 1 and so stays zero instead of becoming not-a-number.
  const float k = length > 0.0f ? 1.0f / length : 1.0f;
  // The sign is turned, because the shaders want the direction toward the light: (0, 0, -2) has
  // length 2 and becomes (0, 0, 1).
  for (int i = 0; i < 3; ++i) gLightDirection[i] = -l[i] * k;
  gObjectToCamera = m;
  for (int i = 0; i < 3; ++i) gEye[i] = eyePosition ? eyePosition[i] : 0.0f;
  markConstantsDirty();

  if (gFixedFunction) {
    // Uses only the upper three rows, since a direction must not be moved by the translation. The
    // sign is kept, as Direct3D lights take the direction of travel.
    for (int i = 0; i < 3; ++i)
      gCameraLightDirection[i] = (l[0] * m.m[0][i] + l[1] * m.m[1][i] + l[2] * m.m[2][i]) * k;
    setUpLight();
  }
  return 1;
}

int32_t APIDLLsetTransformW2L(const float* matrix, float nearZ, float farZ) {
  if (!matrix) return 0;
  const float q = farZ != nearZ ? farZ / (farZ - nearZ) : 1.0f;
  // Turns light space into picture coordinates: column 0 gives 0.5x + 0.5z and column 1 gives 0.5z
  // - 0.5y, so x from -z to z becomes 0 to z, and y runs the opposite way because texture rows
  // count downward.
  Matrix bias;
  bias.m[0][0] = 0.5f;
  bias.m[1][1] = -0.5f;
  bias.m[2][0] = 0.5f;
  bias.m[2][1] = 0.5f;
  bias.m[2][2] = q;
  bias.m[2][3] = 1.0f;
  bias.m[3][2] = -nearZ * q;
  bias.m[3][3] = 1.0f;
  const Matrix t = multiply(matrixFrom(matrix), bias);
  if (gFixedFunction) {
    // From camera space back to the object, then into the light's picture.
    Matrix inverse;
    // Uses the matrix of the last APIDLLsetTransform, so in fixed function that call must come
    // first for the same object.
    invert(gObjectToCamera, inverse);
    if (gDevice) gDevice->setTransform(TransformState(kTransformTexture0), multiply(inverse, t));
  } else {
    // Waits for the next upload with a projected texture, the only kind that sends it.
    gLightProjection = t;
    markConstantsDirty();
  }
  return 1;
}

int32_t APIDLLsetTransformO2W(const float* matrix) {
  if (!matrix) return 0;
  gObjectToWorld = matrixFrom(matrix);
  markConstantsDirty();
  return 1;
}

int32_t APIDLLsetLightColor(float red, float green, float blue) {
  // Only stored. APIDLLsetLightVector and APIDLLsetAmbientLight multiply by it when they are
  // called, so the colour has to be set before them.
  gLightColour[0] = red;
  gLightColour[1] = green;
  gLightColour[2] = blue;
  return 1;
}

int32_t APIDLLsetLightVector(const float* /*vector*/, float intensity) {
  // The vector is ignored, as the direction comes with APIDLLsetTransform. The result is only
  // stored here; setUpLight passes it on.
  gLightDiffuse = ColorValue{gLightColour[0] * intensity, gLightColour[1] * intensity, gLightColour[2] * intensity, 1.0f};
  return 1;
}

int32_t APIDLLsetAmbientLight(float level) {
  // Also hands over the diffuse colour stored before, through setUpLight, whose 0 without a device
  // is the result.
  gLightAmbient = ColorValue{gLightColour[0] * level, gLightColour[1] * level, gLightColour[2] * level, level};
  return setUpLight();
}

int32_t APIDLLsetLightConstants(float diffuse, float specular, float power, float alpha) {
  // Of the four values only the alpha goes into a shader register; the others serve the fixed
  // function material alone.
  if (alpha != gMaterialAlpha) markConstantsDirty();
  gMaterialDiffuse = diffuse;
  gMaterialSpecular = specular;
  gMaterialPower = power;
  gMaterialAlpha = alpha;
  sendMaterial();
  return 1;
}

int32_t APIDLLenableLighting(int32_t on) {
  gLightingEnabled = on;
  return 1;
}

int32_t APIDLLsetGloss(float level) {
  // Needs no dirty flag, since uploadShaderConstants sends the gloss with each draw that is not
  // plain.
  gGloss = level;
  return 1;
}

// Dynamic lights and drawPixels do nothing in this driver; the result 0 tells the caller so.
int32_t APIDLLresetDynamicLight() { return 0; }
int32_t APIDLLaddDynamicLight(const float* /*worldToLight*/, float /*range*/, float /*red*/, float /*green*/,
                              float /*blue*/) {
  return 0;
}
int32_t APIDLLdynamicLightHint(const uint8_t* /*enabled*/) { return 0; }
int32_t APIDLLdrawPixels() { return 0; }

#endif
