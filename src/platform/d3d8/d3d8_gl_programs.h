// The GLSL programs of the device layer's OpenGL backend: the fixed-function
// vertex pipeline (transforms, one directional light with a material, vertex
// fog, texture-coordinate generation and texture transforms) and the
// texture-stage combiner with specular, fog and alpha test, both driven by
// uniforms that the backend fills from the device's states before each draw.
#pragma once

namespace plat::d3d8 {

// Compiled once with "#define SHADING smooth" and once with "flat" after the version line.
inline constexpr const char* kVertexProgram = R"GLSL(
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
uniform vec4 uViewport;         // x, y, width, height in target pixels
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

SHADING out vec4 vDiffuse;
SHADING out vec4 vSpecular;
out vec4 vTex[4];
out float vFog;

// Pixel centres lie on whole coordinates; an edge through a centre takes
// the pixel to its right and below (the left and top edges are inside).
const float kCentre = 0.5 - 1.0 / 128.0;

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
    gl_Position = vec4(ndc * w, (2.0 * z - 1.0) * w, w);
    eyePosition = vec3(0.0, 0.0, w);
  } else {
    vec4 eye = uWorldView * vec4(aPosition.xyz, 1.0);
    eyePosition = eye.xyz;
    vec4 clip = uProjection * eye;
    // Depth 0..w here becomes -w..w; the viewport places pixel centres.
    clip.z = 2.0 * clip.z - clip.w;
    clip.x += clip.w * (2.0 * kCentre) / uViewport.z;
    clip.y -= clip.w * (2.0 * kCentre) / uViewport.w;
    gl_Position = clip;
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

inline constexpr const char* kFragmentProgram = R"GLSL(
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
  t[0] = fetch(uTexKind.x, uTexture0, uCube0, vTex[0], uTexProjected.x);
  t[1] = fetch(uTexKind.y, uTexture1, uCube1, vTex[1], uTexProjected.y);
  t[2] = fetch(uTexKind.z, uTexture2, uCube2, vTex[2], uTexProjected.z);
  t[3] = fetch(uTexKind.w, uTexture3, uCube3, vTex[3], uTexProjected.w);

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
  fragColour = colour;
}
)GLSL";

}  // namespace plat::d3d8
