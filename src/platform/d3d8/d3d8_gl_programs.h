// The GLSL programs of the device layer's OpenGL backend. Each draw links a
// vertex stage and a fragment stage:
// - the fixed-function vertex pipeline (transforms, one directional light
//   with a material, vertex fog, texture-coordinate generation and texture
//   transforms), or a vertex shader program wrapped by the layer;
// - the texture-stage combiner with specular, or a pixel shader program
//   wrapped by the layer; fog and the alpha test follow either.
// The fixed-function stages are driven by uniforms that the backend fills
// from the device's states before each draw. Every stage is compiled after
// "#version 330 core" and "#define SHADING smooth" (or "flat").
#pragma once

namespace plat::d3d8 {

// What every vertex stage gives the fragment stage, and the step from a
// clip position (depth 0..w) to OpenGL's on the draw's target.
inline constexpr const char* kVertexInterface = R"GLSL(
SHADING out vec4 vDiffuse;
SHADING out vec4 vSpecular;
out vec4 vTex[4];
out float vFog;

uniform vec4 uViewport;         // x, y, width, height in target pixels
uniform float uFlipY;           // -1 when the target's rows run the other way up (textures)

// Pixel centres lie on whole coordinates; an edge through a centre takes
// the pixel to its right and below (the left and top edges are inside).
const float kCentre = 0.5 - 1.0 / 128.0;

vec4 onTarget(vec4 clip) {
  // Depth 0..w here becomes -w..w; the viewport places pixel centres.
  clip.z = 2.0 * clip.z - clip.w;
  clip.x += clip.w * (2.0 * kCentre) / uViewport.z;
  clip.y -= clip.w * (2.0 * kCentre) / uViewport.w;
  clip.y *= uFlipY;
  return clip;
}
)GLSL";

// The fixed-function vertex pipeline.
inline constexpr const char* kFixedVertexProgram = R"GLSL(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aTex0;
layout(location = 5) in vec2 aTex1;
layout(location = 6) in vec2 aTex2;
layout(location = 7) in vec2 aTex3;

uniform bool uTransformed;      // positions are x, y in target pixels, z 0..1 and reciprocal w
uniform mat4 uWorldView;        // row-vector matrices as given (read here transposed)
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec2 uDepthRange;       // minimum and maximum depth of the viewport
uniform bool uHasNormal;
uniform bool uHasDiffuse;
uniform bool uHasSpecular;

uniform bool uLighting;
uniform bool uLightEnabled;
uniform bool uNormalize;
uniform bool uLocalViewer;
uniform bool uSpecularEnable;
uniform bool uColorVertex;
uniform ivec4 uMaterialSource;  // diffuse, specular, ambient, emissive: 0 material, 1 diffuse, 2 specular
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmissive;
uniform float uMaterialPower;
uniform vec4 uGlobalAmbient;
uniform vec4 uLightDiffuse;
uniform vec4 uLightSpecular;
uniform vec4 uLightAmbient;
uniform vec3 uLightDirection;   // where the light travels, in camera space

uniform int uFogVertexMode;     // -1 no vertex fog, 0 from the specular alpha, 1 exp, 2 exp2, 3 linear
uniform bool uRangeFog;
uniform vec3 uFogParams;        // start, end, density

uniform ivec4 uTexSet;          // per stage: the coordinate set read
uniform ivec4 uTexSource;       // per stage: 0 the set, 1 camera-space normal, 2 position, 3 reflection vector
uniform ivec4 uTexCount;        // per stage: components the texture transform keeps; 0 no transform
uniform ivec4 uTexProjected;
uniform mat4 uTexMatrix[4];

vec4 materialColour(int source, vec4 material) {
  if (uColorVertex) {
    if (source == 1 && uHasDiffuse) return aDiffuse;
    if (source == 2 && uHasSpecular) return aSpecular;
  }
  return material;
}

vec2 coordinateSet(int set) {
  if (set == 1) return aTex1;
  if (set == 2) return aTex2;
  if (set == 3) return aTex3;
  return aTex0;
}

vec4 stageCoordinates(int stage, vec3 eyePosition, vec3 eyeNormal) {
  vec4 given;
  int source = uTexSource[stage];
  if (source == 1) {
    given = vec4(eyeNormal, 1.0);
  } else if (source == 2) {
    given = vec4(eyePosition, 1.0);
  } else if (source == 3) {
    vec3 toEye = uLocalViewer ? -normalize(eyePosition) : vec3(0.0, 0.0, -1.0);
    given = vec4(2.0 * dot(eyeNormal, toEye) * eyeNormal - toEye, 1.0);
  } else {
    vec2 uv = coordinateSet(uTexSet[stage]);
    // Two coordinates meet a transform as (u, v, 1, 0): its third row moves them.
    given = uTexCount[stage] != 0 ? vec4(uv, 1.0, 0.0) : vec4(uv, 0.0, 1.0);
  }
  int count = uTexCount[stage];
  if (count == 0) return given;
  vec4 r = uTexMatrix[stage] * given;
  if (uTexProjected[stage] != 0 && count >= 2) {
    float q = count == 2 ? r.y : count == 3 ? r.z : r.w;
    return vec4(r.x, r.y, r.z, q);  // divided per pixel
  }
  return r;
}

void main() {
  vec3 eyePosition = vec3(0.0);
  vec3 eyeNormal = vec3(0.0, 0.0, 1.0);
  if (uTransformed) {
    float rhw = aPosition.w;
    float w = rhw != 0.0 ? 1.0 / rhw : 1.0;
    vec2 ndc = vec2((aPosition.x + kCentre - uViewport.x) / uViewport.z * 2.0 - 1.0,
                    1.0 - (aPosition.y + kCentre - uViewport.y) / uViewport.w * 2.0);
    float span = uDepthRange.y - uDepthRange.x;
    float z = span != 0.0 ? (aPosition.z - uDepthRange.x) / span : aPosition.z;
    gl_Position = vec4(ndc.x * w, ndc.y * w * uFlipY, (2.0 * z - 1.0) * w, w);
    eyePosition = vec3(0.0, 0.0, w);
  } else {
    vec4 eye = uWorldView * vec4(aPosition.xyz, 1.0);
    eyePosition = eye.xyz;
    gl_Position = onTarget(uProjection * eye);
    if (uHasNormal) {
      eyeNormal = uNormalMatrix * aNormal;
      if (uNormalize) eyeNormal = normalize(eyeNormal);
    }
  }

  vec4 diffuse = uHasDiffuse ? aDiffuse : vec4(1.0);
  vec4 specular = uHasSpecular ? aSpecular : vec4(0.0);
  float fogSource = uHasSpecular ? aSpecular.a : 1.0;
  if (uLighting && !uTransformed) {
    vec4 md = materialColour(uMaterialSource.x, uMaterialDiffuse);
    vec4 ms = materialColour(uMaterialSource.y, uMaterialSpecular);
    vec4 ma = materialColour(uMaterialSource.z, uMaterialAmbient);
    vec4 me = materialColour(uMaterialSource.w, uMaterialEmissive);
    vec3 colour = me.rgb + uGlobalAmbient.rgb * ma.rgb;
    vec3 highlight = vec3(0.0);
    if (uLightEnabled) {
      vec3 toLight = -normalize(uLightDirection);
      float nl = dot(eyeNormal, toLight);
      colour += ma.rgb * uLightAmbient.rgb + md.rgb * uLightDiffuse.rgb * max(nl, 0.0);
      if (uSpecularEnable && nl > 0.0 && uMaterialPower > 0.0) {
        vec3 toEye = uLocalViewer ? -normalize(eyePosition) : vec3(0.0, 0.0, -1.0);
        vec3 halfway = normalize(toLight + toEye);
        highlight = ms.rgb * uLightSpecular.rgb * pow(max(dot(eyeNormal, halfway), 0.0), uMaterialPower);
      }
    }
    diffuse = clamp(vec4(colour, md.a), 0.0, 1.0);
    specular = clamp(vec4(highlight, ms.a), 0.0, 1.0);
  }
  vDiffuse = diffuse;
  vSpecular = specular;

  vFog = 1.0;
  if (uFogVertexMode == 0 || (uFogVertexMode > 0 && uTransformed)) {
    vFog = fogSource;
  } else if (uFogVertexMode > 0) {
    float d = uRangeFog ? length(eyePosition) : eyePosition.z;
    if (uFogVertexMode == 3) {
      float span = uFogParams.y - uFogParams.x;
      vFog = span != 0.0 ? (uFogParams.y - d) / span : (d < uFogParams.y ? 1.0 : 0.0);
    } else if (uFogVertexMode == 1) {
      vFog = exp(-uFogParams.z * d);
    } else {
      vFog = exp(-(uFogParams.z * d) * (uFogParams.z * d));
    }
    vFog = clamp(vFog, 0.0, 1.0);
  }

  for (int i = 0; i < 4; ++i) vTex[i] = stageCoordinates(i, eyePosition, eyeNormal);
}
)GLSL";

// A vertex shader program between these two: its input registers and
// constants before it, and the step from its outputs to the fragment stage after.
inline constexpr const char* kShaderVertexPrelude = R"GLSL(
layout(location = 0) in vec4 v0;
layout(location = 1) in vec4 v1;
layout(location = 2) in vec4 v2;
layout(location = 3) in vec4 v3;
layout(location = 4) in vec4 v4;
layout(location = 5) in vec4 v5;
layout(location = 6) in vec4 v6;
layout(location = 7) in vec4 v7;
layout(location = 8) in vec4 v8;
layout(location = 9) in vec4 v9;
layout(location = 10) in vec4 v10;
layout(location = 11) in vec4 v11;
layout(location = 12) in vec4 v12;
layout(location = 13) in vec4 v13;
layout(location = 14) in vec4 v14;
layout(location = 15) in vec4 v15;
uniform vec4 uVertexConstants[96];
#define c uVertexConstants
vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);
vec4 oD0 = vec4(1.0);
vec4 oD1 = vec4(0.0);
vec4 oT0 = vec4(0.0, 0.0, 0.0, 1.0);
vec4 oT1 = vec4(0.0, 0.0, 0.0, 1.0);
vec4 oT2 = vec4(0.0, 0.0, 0.0, 1.0);
vec4 oT3 = vec4(0.0, 0.0, 0.0, 1.0);
float oFog = 1.0;
#line 1
)GLSL";

// Closes a vertex shader program: linked after kVertexInterface, kShaderVertexPrelude and the
// program's text, which must define shade(). The literal opens with a line break, so #undef starts
// a line even if the program's text ends without one; it ends the reach of the macro c. Registers
// the program never writes keep the prelude's values, so a missing oD0 gives white and a missing
// oFog gives 1, no fog. Colours and fog are clamped to 0..1, texture coordinates pass unclamped.
// onTarget must take oPos: with z 0.5 and w 1 it yields depth 2 * 0.5 - 1 = 0, the middle of
// OpenGL's range.
inline constexpr const char* kShaderVertexMain = R"GLSL(
#undef c
void main() {
  shade();
  gl_Position = onTarget(oPos);
  vDiffuse = clamp(oD0, 0.0, 1.0);
  vSpecular = clamp(oD1, 0.0, 1.0);
  vTex[0] = oT0;
  vTex[1] = oT1;
  vTex[2] = oT2;
  vTex[3] = oT3;
  vFog = clamp(oFog, 0.0, 1.0);
}
)GLSL";

// What every fragment stage has: the interpolated values, the stages'
// textures, and fog and the alpha test after the colour is made.
inline constexpr const char* kFragmentInterface = R"GLSL(
SHADING in vec4 vDiffuse;
SHADING in vec4 vSpecular;
in vec4 vTex[4];
in float vFog;

uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform sampler2D uTexture2;
uniform sampler2D uTexture3;
uniform samplerCube uCube0;
uniform samplerCube uCube1;
uniform samplerCube uCube2;
uniform samplerCube uCube3;
uniform ivec4 uTexKind;        // per stage: 0 no texture (reads white), 1 two-dimensional, 2 cube
uniform ivec4 uTexProjected;

uniform bool uFogEnable;
uniform int uFogTableMode;     // 0 vertex fog, 1 exp, 2 exp2, 3 linear per pixel
uniform vec3 uFogParams;       // start, end, density
uniform vec3 uFogColour;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
uniform int uAlphaRef;

out vec4 fragColour;

vec4 fetch(int kind, sampler2D flat2d, samplerCube cube, vec4 coordinates, int projected) {
  if (kind == 1) return texture(flat2d, projected != 0 ? coordinates.xy / coordinates.w : coordinates.xy);
  if (kind == 2) return texture(cube, coordinates.xyz);
  return vec4(1.0);
}

// A stage's texture at coordinates (made projective by the stage's flags).
vec4 stageTexture(int stage, vec4 coordinates) {
  if (stage == 0) return fetch(uTexKind.x, uTexture0, uCube0, coordinates, uTexProjected.x);
  if (stage == 1) return fetch(uTexKind.y, uTexture1, uCube1, coordinates, uTexProjected.y);
  if (stage == 2) return fetch(uTexKind.z, uTexture2, uCube2, coordinates, uTexProjected.z);
  return fetch(uTexKind.w, uTexture3, uCube3, coordinates, uTexProjected.w);
}

// Fog and the alpha test on a finished colour.
vec4 finish(vec4 colour) {
  if (uFogEnable) {
    float f = vFog;
    if (uFogTableMode != 0) {
      float d = 1.0 / gl_FragCoord.w;  // distance along the view
      if (uFogTableMode == 3) {
        float span = uFogParams.y - uFogParams.x;
        f = span != 0.0 ? (uFogParams.y - d) / span : (d < uFogParams.y ? 1.0 : 0.0);
      } else if (uFogTableMode == 1) {
        f = exp(-uFogParams.z * d);
      } else {
        f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
      }
    }
    colour.rgb = mix(uFogColour, colour.rgb, clamp(f, 0.0, 1.0));
  }
  if (uAlphaTest) {
    int a = int(clamp(colour.a, 0.0, 1.0) * 255.0 + 0.5);
    bool pass = uAlphaFunc == 1 ? false : uAlphaFunc == 2 ? a < uAlphaRef : uAlphaFunc == 3 ? a == uAlphaRef
              : uAlphaFunc == 4 ? a <= uAlphaRef : uAlphaFunc == 5 ? a > uAlphaRef : uAlphaFunc == 6 ? a != uAlphaRef
              : uAlphaFunc == 7 ? a >= uAlphaRef : true;
    if (!pass) discard;
  }
  return colour;
}
)GLSL";

// The texture-stage combiner.
inline constexpr const char* kFixedFragmentProgram = R"GLSL(
uniform ivec4 uColorOp;
uniform ivec4 uColorArg0;
uniform ivec4 uColorArg1;
uniform ivec4 uColorArg2;
uniform ivec4 uAlphaOp;
uniform ivec4 uAlphaArg0;
uniform ivec4 uAlphaArg1;
uniform ivec4 uAlphaArg2;
uniform ivec4 uResultArg;
uniform vec4 uTextureFactor;
uniform bool uSpecularAdd;

vec4 argument(int a, vec4 current, vec4 temp, vec4 tex) {
  int select = a & 15;
  vec4 v = select == 0 ? vDiffuse : select == 1 ? current : select == 2 ? tex : select == 3 ? uTextureFactor
         : select == 4 ? vSpecular : temp;
  if ((a & 16) != 0) v = vec4(1.0) - v;
  if ((a & 32) != 0) v = vec4(v.a);
  return v;
}

vec3 expand(vec3 v) { return 2.0 * (v - vec3(0.5)); }

vec4 combine(int op, vec4 a1, vec4 a2, vec4 a0, vec4 current, vec4 tex) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  if (op == 5) return 2.0 * a1 * a2;
  if (op == 6) return 4.0 * a1 * a2;
  if (op == 7) return a1 + a2;
  if (op == 8) return a1 + a2 - vec4(0.5);
  if (op == 9) return 2.0 * (a1 + a2 - vec4(0.5));
  if (op == 10) return a1 - a2;
  if (op == 11) return a1 + a2 - a1 * a2;
  if (op == 12) return mix(a2, a1, vDiffuse.a);
  if (op == 13) return mix(a2, a1, tex.a);
  if (op == 14) return mix(a2, a1, uTextureFactor.a);
  if (op == 15) return a1 + a2 * (1.0 - tex.a);
  if (op == 16) return mix(a2, a1, current.a);
  if (op == 18) return vec4(a1.rgb + a1.a * a2.rgb, a1.a);
  if (op == 19) return vec4(a1.rgb * a2.rgb + vec3(a1.a), a1.a * a2.a);
  if (op == 20) return vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a);
  if (op == 21) return vec4((vec3(1.0) - a1.rgb) * a2.rgb + vec3(a1.a), a1.a);
  if (op == 24) return vec4(clamp(dot(expand(a1.rgb), expand(a2.rgb)), 0.0, 1.0));
  if (op == 25) return a0 + a1 * a2;
  if (op == 26) return a0 * a1 + (vec4(1.0) - a0) * a2;
  return a1;
}

void main() {
  vec4 t[4];
  for (int i = 0; i < 4; ++i) t[i] = stageTexture(i, vTex[i]);

  vec4 current = vDiffuse;
  vec4 temp = vec4(0.0);
  for (int i = 0; i < 4; ++i) {
    int colorOp = uColorOp[i];
    if (colorOp == 1) break;
    vec4 tex = t[i];
    vec4 colour = combine(colorOp, argument(uColorArg1[i], current, temp, tex),
                          argument(uColorArg2[i], current, temp, tex), argument(uColorArg0[i], current, temp, tex),
                          current, tex);
    float alpha;
    if (colorOp == 24) {
      alpha = colour.a;  // the dot product fills all four channels
    } else if (uAlphaOp[i] == 1) {
      alpha = current.a;
    } else {
      alpha = combine(uAlphaOp[i], argument(uAlphaArg1[i], current, temp, tex),
                      argument(uAlphaArg2[i], current, temp, tex), argument(uAlphaArg0[i], current, temp, tex),
                      current, tex).a;
    }
    vec4 result = clamp(vec4(colour.rgb, alpha), 0.0, 1.0);
    if (uResultArg[i] == 5) temp = result; else current = result;
  }

  vec4 colour = current;
  if (uSpecularAdd) colour.rgb = clamp(colour.rgb + vSpecular.rgb, 0.0, 1.0);
  fragColour = finish(colour);
}
)GLSL";

// A pixel shader program between these two: what it reads before it, and
// the call of it after.
inline constexpr const char* kShaderFragmentPrelude = R"GLSL(
uniform vec4 uPixelConstants[8];
#define c uPixelConstants
vec4 v0;
vec4 v1;
vec4 tc[4];
vec4 t0;
vec4 t1;
vec4 t2;
vec4 t3;
vec4 sampleStage(int stage, vec3 coordinates) { return stageTexture(stage, vec4(coordinates, 1.0)); }
#line 1
)GLSL";

// Closes a pixel shader program, whose text must define shade() returning a vec4. Stage inputs
// cannot be written in GLSL, so the program works on the global copies v0, v1 and tc, filled
// before the call. t0 to t3 are sampled up front, divided by w where the stage is projected, and a
// stage without a texture reads white; tc stays undivided. The clamp must come before finish: a
// red of 2.0 half fogged to black gives 1.0 * 0.5 = 0.5, while unclamped it would stay at 1.0. No
// specular is added here; a program that wants it reads v1.
inline constexpr const char* kShaderFragmentMain = R"GLSL(
#undef c
void main() {
  v0 = vDiffuse;
  v1 = vSpecular;
  for (int i = 0; i < 4; ++i) tc[i] = vTex[i];
  t0 = stageTexture(0, vTex[0]);
  t1 = stageTexture(1, vTex[1]);
  t2 = stageTexture(2, vTex[2]);
  t3 = stageTexture(3, vTex[3]);
  fragColour = finish(clamp(shade(), 0.0, 1.0));
}
)GLSL";

}  // namespace plat::d3d8
