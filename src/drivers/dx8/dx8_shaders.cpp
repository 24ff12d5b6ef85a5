// The Direct3D drivers' vertex and pixel shaders: 13 vertex shaders and 8
// pixel shaders in the device layer's shader language, made at every device
// set-up, the fixed-function vertex formats that stand in for them when
// shaders are off, and the pair each draw uses for its blend type.
//
// The vertex shaders read the constant registers that the render states
// keep up to date (see uploadShaderConstants):
//   c0..c3   the columns of the object-to-camera matrix times the projection
//   c4       the object-space direction toward the light (0 without lighting)
//   c5       (0, 1, 0.5, material alpha)
//   c6       fog start and 1 / (fog end - fog start), against the third clip coordinate
//   c7, c8   the light's ambient and diffuse colours
//   c9       the eye position; c10 the fog colour
//   c12..c14 the columns of the object-to-world matrix
//   c15..c18 the columns of the light projection (projected coordinates)
// and the pixel shaders c0 (the ambient colour) and c1 (the gloss level in w).
#include <string>

#include "drivers/dx8/dx8_driver_internal.h"

namespace dx8 {

namespace {

// ---------------------------------------------------------------- the shader texts

// What every vertex shader shares.
constexpr const char* kShaderInclude = R"GLSL(
vec4 position() { return vec4(v0.xyz, 1.0); }

// The clip position.
vec4 clipPosition() {
  vec4 p = position();
  return vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
}

// The fog amount f: 0 before the fog starts, 1 from where it is thickest.
float fogAmount() { return clamp((dot(position(), c[2]) - c[6].x) * c[6].y, 0.0, 1.0); }

// The directional light on the normal v3: ambient plus diffuse, the material's alpha.
vec4 lit() { return vec4(max(dot(v3.xyz, c[4].xyz), 0.0) * c[8].xyz + c[7].xyz, c[5].w); }

// Toward the eye, scaled by the reciprocal square root of its fourth component's size.
vec3 toEye() {
  vec4 e = c[9] - position();
  return e.xyz * inversesqrt(abs(e.w));
}

// Coordinates in the light's projection.
vec4 projected() {
  vec4 p = position();
  return vec4(dot(p, c[15]), dot(p, c[16]), dot(p, c[17]), dot(p, c[18]));
}

// The reflection of the eye vector about the normal, in world space.
vec4 worldReflection() {
  vec3 e = toEye();
  vec3 r = e + 2.0 * dot(v3.xyz, e) * v3.xyz;
  return vec4(dot(r, c[12].xyz), dot(r, c[13].xyz), dot(r, c[14].xyz), 1.0);
}

// The texture-space frame of bump-mapped meshes: U (v1), V (v2), W and the
// side s of the frame on which the normal lies.
vec3 frameW() { return normalize(cross(v1.xyz, v2.xyz)); }
float frameSide() { return dot(v3.xyz, frameW()) >= 0.0 ? 1.0 : -1.0; }

// A direction in the texture-space frame, packed into a colour.
vec3 packedInFrame(vec3 d) {
  return 0.5 * vec3(dot(d, v1.xyz), dot(d, v2.xyz), frameSide() * dot(d, frameW())) + 0.5;
}

// The half vector between the light and the eye.
vec3 halfVector() { return normalize(c[4].xyz + normalize(c[9].xyz - v0.xyz)); }

vec4 uv() { return vec4(v7.xy, 0.0, 1.0); }
)GLSL";

// The output fog factor is 1 for a clear vertex and 0 for a fully fogged one, the reverse of
// fogAmount, hence the subtraction here and in the other shaders that leave fog to the device.
constexpr const char* kDirLight = R"GLSL(
void shade() {
  oPos = clipPosition();
  oD0 = lit();
  oT0 = uv();
  oFog = 1.0 - fogAmount();
}
)GLSL";

// The projector's coordinates go out twice: set 0 samples the texture, and set 1 is what
// killBehindProjector tests when the pixel shader has that test.
constexpr const char* kTexGen = R"GLSL(
void shade() {
  oPos = clipPosition();
  oD0 = lit();
  oT0 = projected();
  oT1 = oT0;
  oFog = 1.0 - fogAmount();
}
)GLSL";

// The coordinates are a direction in world space, as a cube map lookup needs, so the mesh's own
// texture coordinates are not read.
constexpr const char* kCubic = R"GLSL(
void shade() {
  oPos = clipPosition();
  oD0 = lit();
  oT0 = worldReflection();
  oFog = 1.0 - fogAmount();
}
)GLSL";

// Passes the vertex colour v5 through and never calls lit(), because the pre-lit declaration
// supplies no normal in v3.
constexpr const char* kPreLit = R"GLSL(
void shade() {
  oPos = clipPosition();
  oD0 = v5;
  oT0 = uv();
  oFog = 1.0 - fogAmount();
}
)GLSL";

// Generates the projector's coordinates as kTexGen does, but keeps the vertex colour, so it needs
// no normal.
constexpr const char* kPreTex = R"GLSL(
void shade() {
  oPos = clipPosition();
  oD0 = v5;
  oT0 = projected();
  oT1 = oT0;
  oFog = 1.0 - fogAmount();
}
)GLSL";

// The diffuse colour carries the light direction instead of a colour. A component of 1 along U
// packs to 1.0 and a perpendicular one to 0.5, which expanded() in the pixel shader turns back
// into 1 and 0. Set 1 is a constant 1 so that the pixel shader's projector test never discards
// here; set 2 samples the surface texture.
constexpr const char* kBump = R"GLSL(
void shade() {
  oPos = clipPosition();
  oFog = 1.0 - fogAmount();
  oT0 = uv();
  oT1 = vec4(1.0);
  oT2 = uv();
  oD0 = vec4(packedInFrame(c[4].xyz), c[5].w);
}
)GLSL";

// Fog is folded into the alpha and the device's own fog is disabled with oFog 1, so the
// highlight's alpha falls with distance: fog amount 0.25 with material alpha 0.8 gives 0.6.
constexpr const char* kBumpSpec = R"GLSL(
void shade() {
  oPos = clipPosition();
  oT0 = uv();
  oD0 = vec4(packedInFrame(halfVector()), (1.0 - fogAmount()) * c[5].w);
  oFog = 1.0;
}
)GLSL";

// Sets 1 to 3 each hold one row of the matrix from the texture-space frame to world space, with a
// world component of the eye vector in w. kBumpCubePixel rebuilds both from them, so the layout of
// the two shaders must change together.
constexpr const char* kBumpCube = R"GLSL(
void shade() {
  oPos = clipPosition();
  oD0 = lit();
  oFog = 1.0 - fogAmount();
  oT0 = uv();
  vec3 w = frameSide() * frameW();
  vec3 e = c[9].xyz - v0.xyz;
  vec3 eye = vec3(dot(e, c[12].xyz), dot(e, c[13].xyz), dot(e, c[14].xyz));
  oT1 = vec4(dot(v1.xyz, c[12].xyz), dot(v2.xyz, c[12].xyz), dot(w, c[12].xyz), eye.x);
  oT2 = vec4(dot(v1.xyz, c[13].xyz), dot(v2.xyz, c[13].xyz), dot(w, c[13].xyz), eye.y);
  oT3 = vec4(dot(v1.xyz, c[14].xyz), dot(v2.xyz, c[14].xyz), dot(w, c[14].xyz), eye.z);
}
)GLSL";

// Differs from kBump in sets 1 and 2, which hold the projector's coordinates: the discard test
// becomes effective and t2 samples the projected texture.
constexpr const char* kBumpGen = R"GLSL(
void shade() {
  oPos = clipPosition();
  oFog = 1.0 - fogAmount();
  oT0 = uv();
  oT1 = projected();
  oT2 = oT1;
  oD0 = vec4(packedInFrame(c[4].xyz), c[5].w);
}
)GLSL";

// Joins the half vector and alpha fog of kBumpSpec with the projector's coordinates of kBumpGen.
constexpr const char* kBumpSpecGen = R"GLSL(
void shade() {
  oPos = clipPosition();
  oT0 = uv();
  oT1 = projected();
  oT2 = oT1;
  oD0 = vec4(packedInFrame(halfVector()), (1.0 - fogAmount()) * c[5].w);
  oFog = 1.0;
}
)GLSL";

// Draws the fog as a layer of its own: the fog colour with the fog amount itself as alpha, so 0
// before the fog starts and 1 where it is thickest. The device's fog is held off with oFog 1, or
// the layer would be fogged in turn.
constexpr const char* kAlphaFog = R"GLSL(
void shade() {
  oPos = clipPosition();
  oT0 = uv();
  oD0 = vec4(c[10].xyz, fogAmount());
  oFog = 1.0;
}
)GLSL";

// Takes the surface coordinates for two stages and the world-space reflection for the third.
constexpr const char* kGloss = R"GLSL(
void shade() {
  oPos = clipPosition();
  oD0 = lit();
  oT0 = uv();
  oT1 = uv();
  oT2 = worldReflection();
  oFog = 1.0 - fogAmount();
}
)GLSL";

// The colour is white, so the projected texture passes unchanged, and the alpha drops to 0 where
// the normal points away from the light. This keeps a shadow off surfaces that the light does not
// reach anyway.
constexpr const char* kShadowBackFace = R"GLSL(
void shade() {
  oPos = clipPosition();
  oD0 = vec4(1.0, 1.0, 1.0, dot(v3.xyz, c[4].xyz) >= 0.0 ? c[5].w : 0.0);
  oT0 = projected();
  oT1 = oT0;
  oFog = 1.0 - fogAmount();
}
)GLSL";

// What every pixel shader shares.
constexpr const char* kPixelInclude = R"GLSL(
// A colour read as a direction: 2 (x - 0.5).
vec3 expanded(vec3 x) { return 2.0 * (x - vec3(0.5)); }

// No pixel where the projector's coordinates (set 1) fall behind it.
void killBehindProjector() {
  if (any(lessThan(tc[1].xyz, vec3(0.0)))) discard;
}

// The normal map (t0) lit by the direction packed in the diffuse colour.
float bumpLight() { return clamp(dot(expanded(t0.rgb), expanded(v0.rgb)), 0.0, 1.0); }
)GLSL";

constexpr const char* kDecal = R"GLSL(
vec4 shade() { return t0 * v0; }
)GLSL";

// Relies on the vertex shader writing set 1, as kTexGen, kPreTex and kShadowBackFace do.
constexpr const char* kDecalKill = R"GLSL(
vec4 shade() {
  killBehindProjector();
  return t0 * v0;
}
)GLSL";

// The ambient c0 is added to the bump light before the texture is applied, so a surface turned
// away from the light keeps its ambient share.
constexpr const char* kBumpPixel = R"GLSL(
vec4 shade() {
  killBehindProjector();
  return vec4((vec3(bumpLight()) + c[0].rgb) * t2.rgb, v0.a * t2.a);
}
)GLSL";

// The sixteenth power narrows the highlight: 0.9 falls to about 0.19. The alpha of the normal map
// scales it, which lets the texture mask where the surface shines.
constexpr const char* kBumpSpecPixel = R"GLSL(
vec4 shade() { return vec4(vec3(pow(bumpLight(), 16.0) * t0.a), v0.a); }
)GLSL";

// Dividing by the squared length gives a correct reflection without normalising the interpolated
// normal: normal (0, 0, 2) and eye (1, 0, 1) give (-1, 0, 1). A zero normal would divide by zero,
// so the eye vector is used as it is.
constexpr const char* kBumpCubePixel = R"GLSL(
vec4 shade() {
  // Stages 1 to 3 carry the normal into world space; their fourth
  // coordinates are the eye vector, reflected about that normal.
  vec3 n = expanded(t0.rgb);
  vec3 normal = vec3(dot(tc[1].xyz, n), dot(tc[2].xyz, n), dot(tc[3].xyz, n));
  vec3 eye = vec3(tc[1].w, tc[2].w, tc[3].w);
  float length2 = dot(normal, normal);
  vec3 reflected = length2 > 0.0 ? 2.0 * dot(normal, eye) / length2 * normal - eye : eye;
  return vec4(sampleStage(3, reflected).rgb * v0.rgb, v0.a);
}
)GLSL";

// The eighth power gives a broader highlight than kBumpSpecPixel, about 0.43 at 0.9, and the
// projected texture t2 tints it.
constexpr const char* kBumpSpecGenPixel = R"GLSL(
vec4 shade() {
  killBehindProjector();
  return vec4(vec3(pow(bumpLight(), 8.0) * t0.a) * t2.rgb, v0.a);
}
)GLSL";

// A plain product, so white in the detail texture leaves the surface as it was and anything darker
// dims it.
constexpr const char* kDetail = R"GLSL(
vec4 shade() { return t0 * t1 * v0; }
)GLSL";

constexpr const char* kGlossPixel = R"GLSL(
vec4 shade() { return t0 * v0; }
)GLSL";

// ---------------------------------------------------------------- declarations

const VertexElement kSVertexDeclaration[] = {{0, 0, kDeclFloat3}, {0, 3, kDeclFloat3}, {0, 7, kDeclFloat2}};
// Each element names a stream, an input register and a type. Three floats, a packed colour and two
// floats make 24 bytes, the stride of the lit buffer, and the colour arrives as v5.
const VertexElement kPreLitDeclaration[] = {{0, 0, kDeclFloat3}, {0, 5, kDeclColor}, {0, 7, kDeclFloat2}};
// The texture-space vectors U and V come from a second stream as v1 and v2, so a draw with these
// shaders needs stream 1 bound as well.
const VertexElement kBumpDeclaration[] = {{0, 0, kDeclFloat3}, {0, 3, kDeclFloat3}, {0, 7, kDeclFloat2},
                                          {1, 1, kDeclFloat3}, {1, 2, kDeclFloat3}};

// Selects both the element table and its length in createShaders: three elements for the first
// two, five for bump.
enum class EDeclaration { sVertex, preLit, bump };

struct SVertexShaderInfo {
  const char* text;
  EDeclaration declaration;
  // Handed to checkResult, so a failure report names the shader that could not be made.
  const char* step;
  uint32_t replacement;  // the fixed-function vertex format in its place (0 none)
};

// Indexed by EVertexShader, so the rows must stay in the order of that enumeration; the compiler
// checks only that there are not too many. The bump rows have no replacement format.
const SVertexShaderInfo kVertexShaders[kVertexShaderCount] = {
    {kDirLight, EDeclaration::sVertex, "Create directional light shader", kFormatSVertex},
    {kTexGen, EDeclaration::sVertex, "Create texgen shader", kFormatSVertex},
    {kCubic, EDeclaration::sVertex, "Create cubic shader", kFormatSVertex},
    {kPreLit, EDeclaration::preLit, "Create pre-lit shader", kFormatLitVertex},
    {kPreTex, EDeclaration::preLit, "Create pre-lit tex gen shader", kFormatLitVertex},
    {kBump, EDeclaration::bump, "Create bump vertex shader", 0},
    {kBumpSpec, EDeclaration::bump, "Create bump spec vertex shader", 0},
    {kBumpCube, EDeclaration::bump, "Create bump cubic vertex shader", 0},
    {kBumpGen, EDeclaration::bump, "Create bump diffuse tex gen vertex shader", 0},
    {kBumpSpecGen, EDeclaration::bump, "Create bump spec tex gen vertex shader", 0},
    {kAlphaFog, EDeclaration::sVertex, "Create alpha fog vertex shader", kFormatSVertex},
    {kGloss, EDeclaration::sVertex, "Create gloss vertex shader", kFormatSVertex},
    {kShadowBackFace, EDeclaration::sVertex, "Create projected shadow backface culling vertex shader",
     kFormatSVertex},
};

struct SPixelShaderInfo {
  const char* text;
  const char* step;
};

// Indexed by EPixelShader, under the same rule of order as the vertex table.
const SPixelShaderInfo kPixelShaders[kPixelShaderCount] = {
    {kDecal, "Create decal pixel shader"},
    {kDecalKill, "Create decal pixel shader with texkill"},
    {kBumpPixel, "Create bump pixel shader"},
    {kBumpSpecPixel, "Create bump spec pixel shader"},
    {kBumpCubePixel, "Create bump cube pixel shader"},
    {kBumpSpecGenPixel, "Create bump spec gen pixel shader"},
    {kDetail, "Create detail pixel shader"},
    {kGlossPixel, "Create gloss pixel shader"},
};

// The handles of the device's shaders, or the stand-in formats.
uint32_t gVertexShaders[kVertexShaderCount] = {};
// All 0 without shaders, which is what pixelShader then returns.
uint32_t gPixelShaders[kPixelShaderCount] = {};
// Tells deleteShaders whether the arrays hold real shader handles or only format codes, which must
// not be deleted.
bool gShadersMade = false;

// The shared helpers come first because the shader language needs a function declared before it is
// used.
std::string withInclude(const char* include, const char* text) { return std::string(include) + text; }

struct SPair {
  EVertexShader vertex;
  EPixelShader pixel;
};

// The pair for a draw: the blend type's choice of the draw's kind.
SPair choosePair(EDrawKind kind, int32_t type, bool projected) {
  switch (kind) {
    // A projected list takes generated coordinates but keeps the decal or detail pixel shader,
    // without the discard behind the projector that projected pre-lit draws get by default.
    case EDrawKind::polyList:
      switch (type) {
        case kBlendCubeReflection: return {kVsCubic, kPsDecal};
        case kBlendAlphaFogLayer: return {kVsAlphaFog, kPsDecal};
        case kBlendDetail: return {projected ? kVsTexGen : kVsDirLight, kPsDetail};
        case kBlendProjectedShadow: return {kVsShadowBackFace, kPsDecalKill};
        default: return {projected ? kVsTexGen : kVsDirLight, kPsDecal};
      }
    case EDrawKind::preLit:
      // With the bump types the vertex colour passes through kVsPreLit unchanged and the pixel
      // shader reads it as the packed direction, so the vertices must already carry one.
      switch (type) {
        case kBlendBump: return {kVsPreLit, kPsBump};
        case kBlendBumpSpecular: return {kVsPreLit, kPsBumpSpec};
        // The shadow draw's own vertex shader reads a normal that pre-lit
        // vertices do not have: theirs generates the projector's coordinates.
        case kBlendProjectedShadow: return {kVsPreTex, kPsDecalKill};
        default: return projected ? SPair{kVsPreTex, kPsDecalKill} : SPair{kVsPreLit, kPsDecal};
      }
    case EDrawKind::optimizedMesh:
      // Only optimised meshes use the bump vertex shaders, since these need the second vertex
      // stream. The flag for projected textures affects the two bump types and the default; the
      // other types ignore it.
      switch (type) {
        case kBlendBump: return {projected ? kVsBumpGen : kVsBump, kPsBump};
        case kBlendBumpSpecular: return projected ? SPair{kVsBumpSpecGen, kPsBumpSpecGen} : SPair{kVsBumpSpec, kPsBumpSpec};
        case kBlendCubeReflection: return {kVsCubic, kPsDecal};
        case kBlendBumpCubeReflection: return {kVsBumpCube, kPsBumpCube};
        case kBlendAlphaFogLayer: return {kVsAlphaFog, kPsDecal};
        case kBlendDetail: return {kVsDirLight, kPsDetail};
        case kBlendGloss: return {kVsGloss, kPsGloss};
        case kBlendProjectedShadow: return {kVsShadowBackFace, kPsDecalKill};
        default: return projected ? SPair{kVsTexGen, kPsDecalKill} : SPair{kVsDirLight, kPsDecal};
      }
  }
  // Reached only with a kind outside the enumeration, as every case above returns.
  return {kVsDirLight, kPsDecal};
}

}  // namespace

// Fills both handle arrays by one of two routes, so setShaders can look up an entry without
// knowing which was taken. It needs gDevice when shaders are in use.
void createShaders() {
  gShadersMade = false;
  if (gFixedFunction || !kHardwareTransform) {
    // A format code can stand where a handle would, because setVertexShader accepts either. The
    // build without hardware transform stores 0 throughout.
    for (int i = 0; i < kVertexShaderCount; ++i) gVertexShaders[i] = kHardwareTransform ? kVertexShaders[i].replacement : 0;
    for (uint32_t& h : gPixelShaders) h = 0;
    return;
  }
  for (int i = 0; i < kVertexShaderCount; ++i) {
    const SVertexShaderInfo& info = kVertexShaders[i];
    const VertexElement* declaration = kSVertexDeclaration;
    uint32_t count = 3;
    if (info.declaration == EDeclaration::preLit) declaration = kPreLitDeclaration;
    if (info.declaration == EDeclaration::bump) {
      declaration = kBumpDeclaration;
      count = 5;
    }
    // The joined text is held in a local so that the pointer from c_str stays valid during the
    // creation call.
    const std::string text = withInclude(kShaderInclude, info.text);
    checkResult(gDevice->createVertexShader(declaration, count, text.c_str(), &gVertexShaders[i]), info.step);
  }
  for (int i = 0; i < kPixelShaderCount; ++i) {
    const std::string text = withInclude(kPixelInclude, kPixelShaders[i].text);
    checkResult(gDevice->createPixelShader(text.c_str(), &gPixelShaders[i]), kPixelShaders[i].step);
  }
  // Set only once every shader has been made.
  gShadersMade = true;
}

// Has to run while gDevice still exists if the shaders are to be deleted; with a null device the
// handles are just forgotten. Clearing them at the end makes a second call harmless.
void deleteShaders() {
  if (gShadersMade && gDevice) {
    // The current shaders are unset first, so that none is deleted while the device is still using
    // it.
    gDevice->setVertexShader(0);
    gDevice->setPixelShader(0);
    for (uint32_t h : gVertexShaders) gDevice->deleteVertexShader(h);
    for (uint32_t h : gPixelShaders) gDevice->deletePixelShader(h);
  }
  gShadersMade = false;
  for (uint32_t& h : gVertexShaders) h = 0;
  for (uint32_t& h : gPixelShaders) h = 0;
}

uint32_t pixelShader(EPixelShader shader) { return gPixelShaders[shader]; }

// Follows the state set-up and comes before the draw call, in both buffered triangle paths. The
// type is passed in instead of being read from blendType(), so the caller decides which one
// counts.
void setShaders(EDrawKind kind, int32_t type, uint32_t flags) {
  const SPair pair = choosePair(kind, type, (flags & kPolyProjectedTexture) != 0);
  uint32_t vertex = gVertexShaders[pair.vertex];
  // Without shaders a pre-lit stream keeps its own format whichever shader the type names.
  if (gFixedFunction && kind == EDrawKind::preLit) vertex = kFormatLitVertex;
  checkResult(gDevice->setVertexShader(vertex), "Set vertex shader");
  // In fixed-function mode the pixel shader is left alone and the texture stage states determine
  // the colour.
  if (!gFixedFunction) checkResult(gDevice->setPixelShader(gPixelShaders[pair.pixel]), "Set pixel shader");
}

}  // namespace dx8
