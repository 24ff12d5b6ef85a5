// The device layer's OpenGL backend: a back buffer of the device's own
// (colour and depth-stencil renderbuffers in the device's formats) shown
// through the platform's context, textures, buffers, clears, reads and
// writes of the back buffer, and draws through the fixed-function programs.
//
// Direct3D's rows run top to bottom where OpenGL's run bottom to top: the
// back buffer is drawn upright in OpenGL's sense (target row r is OpenGL row
// height - 1 - r), so the picture and the winding of a face as seen are the
// same in both, and reads and writes of the back buffer turn the rows over.
// Texture rows are stored as given (row 0 at v = 0 in both).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "platform/d3d8/d3d8_gl_programs.h"
#include "platform/d3d8/d3d8_internal.h"

namespace plat::d3d8 {

namespace {

// How a colour format is stored and moved in OpenGL.
struct GLFormat {
  // All three stay 0 for a format glFormat() does not know; makeFrame() takes an internal format
  // of 0 as a sign to skip that format.
  GLenum internal = 0;
  GLenum format = 0;
  GLenum type = 0;
};

// Pairs each format with a transfer layout that matches its bits in memory, so rows move without
// being converted here. The REV types put the first component in the lowest bits: with GL_BGRA, an
// A8R8G8B8 pixel 0xFF102030 has blue 0x30 lowest and alpha 0xFF highest. The X formats travel like
// their A counterparts but are stored without alpha.
GLFormat glFormat(Format f) {
  switch (f) {
    case kFormatR5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case kFormatA4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case kFormatA1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case kFormatX1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case kFormatA8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case kFormatX8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case kFormatR8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
    default: return {};
  }
}

// Both the always comparison and an unknown value end in GL_ALWAYS, so a bad state lets pixels
// through instead of hiding them. Serves the depth and stencil tests; the alpha test gets its raw
// state value in draw().
GLenum compareFunction(uint32_t f) {
  switch (f) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// An unlisted factor becomes GL_ONE, whether it was meant for the source or the destination side.
GLenum blendFactor(uint32_t f) {
  switch (f) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum blendEquation(uint32_t op) {
  switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The two Clamp operations are OpenGL's plain GL_INCR and GL_DECR, which stop at the ends of the
// range, while the plain Direct3D names wrap round. With 8 stencil bits, incrementing 255 gives
// 255 with the clamping form and 0 with the wrapping one.
GLenum stencilOperation(uint32_t op) {
  switch (op) {
    case kStencilZero: return GL_ZERO;
    case kStencilReplace: return GL_REPLACE;
    case kStencilIncrementClamp: return GL_INCR;
    case kStencilDecrementClamp: return GL_DECR;
    case kStencilInvert: return GL_INVERT;
    case kStencilIncrement: return GL_INCR_WRAP;
    case kStencilDecrement: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// OpenGL 3.3 has no mirror-once wrap, so that mode repeats its mirroring; the two agree for
// coordinates from -1 to 1. GL_CLAMP_TO_BORDER shows the border colour that draw() sets on the
// stage's sampler.
GLenum addressMode(uint32_t mode) {
  switch (mode) {
    case kAddressMirror:
    case kAddressMirrorOnce: return GL_MIRRORED_REPEAT;
    case kAddressClamp: return GL_CLAMP_TO_EDGE;
    case kAddressBorder: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// Triangle lists and unknown types share the default.
GLenum primitiveMode(PrimitiveType type) {
  switch (type) {
    case kPrimitivePointList: return GL_POINTS;
    case kPrimitiveLineList: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPrimitiveTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Spreads a packed ARGB value into red, green, blue, alpha, each from 0 to 1. For example
// 0x80FF0000 becomes 1, 0, 0 and 128 / 255, about 0.502. The top byte needs no mask because the
// value is unsigned.
void colourOf(uint32_t argb, float out[4]) {
  out[0] = float(argb >> 16 & 0xFF) / 255.0f;
  out[1] = float(argb >> 8 & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

// The inverse of the upper 3 x 3 of a row-vector matrix, read by a shader
// as the matrix that carries normals; the matrix itself when it has none.
void normalMatrix(const Matrix& a, float out[9], GLboolean& transpose) {
  // c00, c01 and c02 are the cofactors of the first row. They give the determinant and are used
  // again as the first column of the inverse.
  const float (*m)[4] = a.m;
  const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  // A flattening matrix, such as a scale of 0 on one axis, has no inverse and would divide by
  // zero. Its own rows go out untransposed, as the other matrices are uploaded, so normals are
  // carried the way positions are.
  if (det == 0.0f) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[i * 3 + j] = m[i][j];
    transpose = GL_FALSE;
    return;
  }
  // For a uniform scale of 2 the determinant is 8 and c00 is 4, so out[0] becomes 4 / 8 = 0.5, the
  // inverse of 2.
  const float k = 1.0f / det;
  // Row-major inverse (adjugate over the determinant).
  out[0] = c00 * k;
  out[1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
  out[2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
  out[3] = c01 * k;
  out[4] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
  out[5] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
  out[6] = c02 * k;
  out[7] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
  out[8] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
  // OpenGL reads nine floats column by column unless told otherwise. These are written row by row,
  // so the upload has to transpose them for the shader to see the inverse itself; the singular
  // case above needs the opposite flag.
  transpose = GL_TRUE;
}

// The uniforms of one program.
struct Program {
  // 0 marks a program that did not link. The locations below have no value until link() succeeds,
  // so they may be used only when id is not 0. A location of -1, for a uniform the linked program
  // does not use, is ignored by the glUniform calls, which lets draw() set uniforms without asking
  // which stages are in use.
  GLuint id = 0;
  GLint transformed, worldView, projection, normalMatrixAt, viewport, flipY, depthRange, hasNormal, hasDiffuse,
      hasSpecular;
  GLint lighting, lightEnabled, normalize, localViewer, specularEnable, colorVertex, materialSource;
  GLint materialDiffuse, materialAmbient, materialSpecular, materialEmissive, materialPower, globalAmbient;
  GLint lightDiffuse, lightSpecular, lightAmbient, lightDirection;
  GLint fogVertexMode, rangeFog, fogParams, texSet, texSource, texCount, texProjected, texMatrix;
  GLint texKind, colorOp, colorArg0, colorArg1, colorArg2, alphaOp, alphaArg0, alphaArg1, alphaArg2, resultArg;
  GLint textureFactor, specularAdd, fogEnable, fogTableMode, fogColour, alphaTest, alphaFunc, alphaRef;
  GLint vertexConstants, pixelConstants;
};

// The texts of one stage, in order after the version and shading lines.
struct StageSource {
  // Unused entries stay null and compile() skips them. The pointers are borrowed, some from a
  // shader's source string, so a StageSource must not outlive that shader.
  const char* parts[4] = {};
};

// With no shader the stage is the fixed-function program. Otherwise the shader's translated text
// sits between a prelude and a main function, an order that matters because GLSL needs names
// declared before they are used.
StageSource vertexStage(const VertexShaderProgram* shader) {
  if (!shader) return StageSource{{kVertexInterface, kFixedVertexProgram}};
  return StageSource{{kVertexInterface, kShaderVertexPrelude, shader->source.c_str(), kShaderVertexMain}};
}

// The pixel counterpart of vertexStage(), built from the same kind of pieces in the same order.
StageSource fragmentStage(const PixelShaderProgram* shader) {
  if (!shader) return StageSource{{kFragmentInterface, kFixedFragmentProgram}};
  return StageSource{{kFragmentInterface, kShaderFragmentPrelude, shader->source.c_str(), kShaderFragmentMain}};
}

// Joins the pieces into one text and compiles it, returning 0 after printing the log when that
// fails. The caller owns the shader returned.
GLuint compile(GLenum kind, const char* shading, const StageSource& stage) {
  // GLSL wants the version line before anything else, so it is put here and not in the pieces.
  // SHADING becomes flat or smooth, which is how one set of sources serves both shade modes.
  std::string source = std::string("#version 330 core\n#define SHADING ") + shading + "\n";
  for (const char* part : stage.parts)
    if (part) {
      source += part;
      // The line break keeps a piece that ends without one from running into a preprocessor line
      // at the start of the next.
      source += "\n";
    }
  const char* text = source.c_str();
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "device layer: shader does not compile: %s\n", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Builds one program from a vertex and a pixel stage, either of which may be fixed-function
// (null), then looks up its uniforms and assigns its samplers. On failure p.id is left 0 and no
// shader or program object remains. On success the new program is also the current one.
bool link(Program& p, const char* shading, const VertexShaderProgram* vertexShader,
          const PixelShaderProgram* pixelShader) {
  const GLuint vs = compile(GL_VERTEX_SHADER, shading, vertexStage(vertexShader));
  const GLuint fs = compile(GL_FRAGMENT_SHADER, shading, fragmentStage(pixelShader));
  // Both stages are compiled before either result is looked at, so a pair with two bad shaders
  // reports both logs. Whichever one did compile must still be freed.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  // Deleting a shader that is attached just marks it; OpenGL frees it together with the program,
  // so deleting the program later is enough.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    std::fprintf(stderr, "device layer: program does not link: %s\n", log);
    glDeleteProgram(p.id);
    p.id = 0;
    return false;
  }
  // Locations belong to one linked program and may differ between programs, hence the lookup here
  // for each.
  auto at = [&p](const char* name) { return glGetUniformLocation(p.id, name); };
  p.transformed = at("uTransformed");
  p.worldView = at("uWorldView");
  p.projection = at("uProjection");
  p.normalMatrixAt = at("uNormalMatrix");
  p.viewport = at("uViewport");
  p.flipY = at("uFlipY");
  p.depthRange = at("uDepthRange");
  p.hasNormal = at("uHasNormal");
  p.hasDiffuse = at("uHasDiffuse");
  p.hasSpecular = at("uHasSpecular");
  p.lighting = at("uLighting");
  p.lightEnabled = at("uLightEnabled");
  p.normalize = at("uNormalize");
  p.localViewer = at("uLocalViewer");
  p.specularEnable = at("uSpecularEnable");
  p.colorVertex = at("uColorVertex");
  p.materialSource = at("uMaterialSource");
  p.materialDiffuse = at("uMaterialDiffuse");
  p.materialAmbient = at("uMaterialAmbient");
  p.materialSpecular = at("uMaterialSpecular");
  p.materialEmissive = at("uMaterialEmissive");
  p.materialPower = at("uMaterialPower");
  p.globalAmbient = at("uGlobalAmbient");
  p.lightDiffuse = at("uLightDiffuse");
  p.lightSpecular = at("uLightSpecular");
  p.lightAmbient = at("uLightAmbient");
  p.lightDirection = at("uLightDirection");
  p.fogVertexMode = at("uFogVertexMode");
  p.rangeFog = at("uRangeFog");
  p.fogParams = at("uFogParams");
  p.texSet = at("uTexSet");
  p.texSource = at("uTexSource");
  p.texCount = at("uTexCount");
  p.texProjected = at("uTexProjected");
  p.texMatrix = at("uTexMatrix");
  p.texKind = at("uTexKind");
  p.colorOp = at("uColorOp");
  p.colorArg0 = at("uColorArg0");
  p.colorArg1 = at("uColorArg1");
  p.colorArg2 = at("uColorArg2");
  p.alphaOp = at("uAlphaOp");
  p.alphaArg0 = at("uAlphaArg0");
  p.alphaArg1 = at("uAlphaArg1");
  p.alphaArg2 = at("uAlphaArg2");
  p.resultArg = at("uResultArg");
  p.textureFactor = at("uTextureFactor");
  p.specularAdd = at("uSpecularAdd");
  p.fogEnable = at("uFogEnable");
  p.fogTableMode = at("uFogTableMode");
  p.fogColour = at("uFogColour");
  p.alphaTest = at("uAlphaTest");
  p.alphaFunc = at("uAlphaFunc");
  p.alphaRef = at("uAlphaRef");
  p.vertexConstants = at("uVertexConstants");
  p.pixelConstants = at("uPixelConstants");
  // glUniform1i acts on the program in use, so this has to come before the samplers are assigned.
  glUseProgram(p.id);
  static const char* const kSamplers[] = {"uTexture0", "uTexture1", "uTexture2", "uTexture3",
                                          "uCube0",    "uCube1",    "uCube2",    "uCube3"};
  // Texture units 0 to 3 carry the stages' 2D textures and 4 to 7 their cube maps. The two kinds
  // need separate units because OpenGL refuses a draw in which samplers of different types point
  // at the same unit. Sampler values are kept by the program, so they are set just once; draw()
  // binds by the same numbering and relies on kStages being 4.
  for (int i = 0; i < 8; ++i) glUniform1i(at(kSamplers[i]), i);
  return true;
}

// A core profile no longer offers the extensions as one string, so they are compared name by name.
bool hasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

// Picks the storage for a depth format and reports whether it is a packed depth and stencil one.
// The caller needs that answer for the attachment point: packed storage goes to
// GL_DEPTH_STENCIL_ATTACHMENT, the rest to GL_DEPTH_ATTACHMENT. D24X8 gets packed storage too,
// though its last 8 bits mean nothing to Direct3D. Other unlisted formats fall back to 24 bits of
// depth.
GLenum depthInternalFormat(Format d, bool& stencil) {
  stencil = d == kFormatD24S8 || d == kFormatD24X8 || hasStencil(d);
  return stencil ? GL_DEPTH24_STENCIL8 : d == kFormatD32 ? GL_DEPTH_COMPONENT32
                                      : d == kFormatD16 ? GL_DEPTH_COMPONENT16
                                                        : GL_DEPTH_COMPONENT24;
}

// Where a draw or clear goes: its framebuffer and size, and whether target
// rows run with OpenGL's (textures) or against them (the back buffer).
struct Target {
  // The defaults describe no target at all; bindTarget() fills in the whole structure. A
  // depthFormat of kFormatUnknown tells draw() to leave the depth and stencil tests off.
  GLuint frame = 0;
  uint32_t width = 0, height = 0;
  bool flipped = false;
  Format depthFormat = kFormatUnknown;
};

}  // namespace

struct GLBackend::Impl {
  DeviceHost host;
  void* context = nullptr;
  // Stays as given to open(). The back buffer may be resized away from it, and present() then
  // stretches the picture to fit.
  uint32_t contextWidth = 0, contextHeight = 0;  // the platform's frame
  // The framebuffer the platform had bound when the context was opened. It need not be 0, so
  // present() and the destructor use this name.
  GLint hostFramebuffer = 0;
  // The back buffer.
  uint32_t width = 0, height = 0;
  // The format asked for by the device. The storage may be RGBA8 instead when makeFrame() had to
  // fall back; OpenGL converts on reads and writes, so callers still see pixels in this format.
  Format format = kFormatUnknown;
  Format depthFormat = kFormatUnknown;
  GLuint frame = 0, colour = 0, depth = 0;
  // Textures drawn into, through one framebuffer whose attachments follow the target.
  GLuint targetFrame = 0;
  // These four remember what targetFrame has attached, so that bindTarget() can skip attaching it
  // again. Whoever deletes an attached depth renderbuffer has to reset attachedDepth, as
  // deleteDepthSurface() does, because OpenGL may hand the same name out again.
  GLuint attachedColour = 0, attachedDepth = 0;
  GLenum attachedFace = 0;
  bool attachedStencil = false;
  // Drawing.
  GLuint vertexArray = 0;
  // Both are refilled by each draw that brings its vertices or indices in memory.
  GLuint streamVertices = 0, streamIndices = 0;  // for draws from memory
  // One sampler per stage, shared by its 2D and its cube unit. A bound sampler overrides the
  // texture's own filter and wrap settings, so the same texture can be used by two stages with
  // different states.
  GLuint samplers[kStages] = {};
  // Linked programs by vertex shader, pixel shader (0: fixed-function) and shading.
  std::map<std::tuple<uint32_t, uint32_t, bool>, Program> programs;
  // Writing the back buffer.
  GLuint transferTexture = 0, transferFrame = 0;

  // Zeroes the names afterwards, so calling it twice, or on a frame that was built halfway, does
  // no harm.
  void deleteFrame() {
    if (frame) glDeleteFramebuffers(1, &frame);
    if (colour) glDeleteRenderbuffers(1, &colour);
    if (depth) glDeleteRenderbuffers(1, &depth);
    frame = colour = depth = 0;
  }

  // Replaces the back buffer with one of the given size and formats, tried first in the device's
  // colour format and then in RGBA8. The old buffer is released at the start, so its picture is
  // lost whether or not this succeeds. A depth format of kFormatUnknown makes a frame without a
  // depth buffer. The new frame is left bound on success.
  bool makeFrame(uint32_t w, uint32_t h, Format f, Format d) {
    deleteFrame();
    width = w;
    height = h;
    format = f;
    depthFormat = d;
    GLenum colourFormats[2] = {glFormat(f).internal, GL_RGBA8};
    for (GLenum internal : colourFormats) {
      // A colour format without an OpenGL counterpart goes straight to the RGBA8 attempt.
      if (!internal) continue;
      glGenFramebuffers(1, &frame);
      glBindFramebuffer(GL_FRAMEBUFFER, frame);
      glGenRenderbuffers(1, &colour);
      glBindRenderbuffer(GL_RENDERBUFFER, colour);
      glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(w), GLsizei(h));
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
      if (d != kFormatUnknown) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        bool stencil = false;
        const GLenum depthInternal = depthInternalFormat(d, stencil);
        glRenderbufferStorage(GL_RENDERBUFFER, depthInternal, GLsizei(w), GLsizei(h));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth);
      }
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      // A driver may accept the storage and still refuse to draw into it, so completeness decides
      // and not the calls before it. On refusal the objects are deleted and the next format is
      // tried.
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // A new frame starts black, at the far depth, with a stencil of 0.
        glDisable(GL_SCISSOR_TEST);
        // glClear obeys the scissor test and the write masks. Whatever an earlier draw left in
        // them would otherwise keep parts of the new frame uncleared.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return true;
      }
      deleteFrame();
    }
    return false;
  }

  void bindFrame() {
    // GL_FRAMEBUFFER sets both the draw and the read binding, which readBackBuffer() depends on.
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glBindVertexArray(vertexArray);
  }

  // Binds the state's target with its depth surface; false when it cannot be drawn into.
  bool bindTarget(const DeviceState& s, Target& t) {
    const Surface* colourSurface = s.renderTarget;
    const Surface* depthSurface = s.depthStencil;
    // A core profile cannot draw without a vertex array object, and the single one here keeps its
    // attribute setup from draw to draw.
    glBindVertexArray(vertexArray);
    if (!colourSurface || colourSurface->kind() == Surface::Kind::backBuffer) {
      // The back buffer draws with its own depth buffer, or without one
      // (which is then left alone).
      glBindFramebuffer(GL_FRAMEBUFFER, frame);
      // With kFormatUnknown as the depth format draw() disables the depth test, and OpenGL writes
      // no depth while that test is off. That is what leaves the attached depth buffer alone.
      t = Target{frame, width, height, false, depthSurface ? depthFormat : kFormatUnknown};
      return true;
    }
    const BaseTexture* texture = colourSurface->mContainer;
    // A surface outside a texture, or one whose texture has no OpenGL object, cannot be a target;
    // clear() and draw() then do nothing.
    if (!texture || !texture->mGLTexture) return false;
    if (!targetFrame) glGenFramebuffers(1, &targetFrame);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFrame);
    const bool cube = texture->type() == kResourceCubeTexture;
    // The six cube face constants follow one another, so face 2 is GL_TEXTURE_CUBE_MAP_POSITIVE_X
    // + 2.
    const GLenum face = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + colourSurface->mFace : GL_TEXTURE_2D;
    if (attachedColour != texture->mGLTexture || attachedFace != face) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, face, texture->mGLTexture,
                             GLint(colourSurface->mLevel));
      attachedColour = texture->mGLTexture;
      attachedFace = face;
    }
    GLuint depthBuffer = 0;
    Format depthFormatHere = kFormatUnknown;
    if (depthSurface) {
      // A depth surface without a renderbuffer of its own stands for the back buffer's depth
      // buffer, so a texture can be drawn with the depth the back buffer uses.
      depthBuffer = depthSurface->kind() == Surface::Kind::depthStencil && depthSurface->mGLRenderbuffer
                        ? depthSurface->mGLRenderbuffer
                        : depth;
      depthFormatHere = depthSurface->format();
    }
    bool stencil = false;
    // Called just for its stencil answer; the storage already exists.
    if (depthFormatHere != kFormatUnknown) depthInternalFormat(depthFormatHere, stencil);
    if (attachedDepth != depthBuffer || attachedStencil != stencil) {
      // Emptying both attachment points first matters when going from a packed buffer to a plain
      // depth one. Attaching at GL_DEPTH_ATTACHMENT alone would leave the old buffer in the
      // stencil place, and the mix can make the framebuffer incomplete.
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
      if (depthBuffer)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer);
      attachedDepth = depthBuffer;
      attachedStencil = stencil;
    }
    t = Target{targetFrame, colourSurface->width(), colourSurface->height(), true, depthFormatHere};
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // The program of a draw, linked the first time it is asked for; null when it does not link.
  const Program* program(const VertexShaderProgram* vs, const PixelShaderProgram* ps, bool flat) {
    // A missing shader counts as handle 0, so the two fixed-function programs have the keys (0, 0,
    // false) and (0, 0, true). The shade mode is in the key because it is compiled into the text.
    const auto key = std::make_tuple(vs ? vs->handle : 0u, ps ? ps->handle : 0u, flat);
    auto it = programs.find(key);
    // An entry with id 0 is a remembered failure. A pair that does not link is thus tried and
    // logged once, not at each draw.
    if (it != programs.end()) return it->second.id ? &it->second : nullptr;
    // A std::map does not move its entries when others are added, so the pointer returned stays
    // good until forgetShader() erases the entry.
    Program& p = programs[key];
    if (!link(p, flat ? "flat" : "smooth", vs, ps)) p.id = 0;
    return p.id ? &p : nullptr;
  }
};

// Makes the context, checks that it is at least OpenGL 3.3, links the fixed-function programs and
// builds the back buffer. From the moment the context is stored in mImpl, a failure just returns
// null: the unique_ptr runs the destructor, which frees what exists and destroys the context. The
// error is kErrNotAvailable unless the back buffer itself could not be made.
std::unique_ptr<GLBackend> GLBackend::open(const DeviceHost& host, void* window, const PresentParameters& p,
                                           uint32_t width, uint32_t height, Result& error) {
  error = kErrNotAvailable;
  // These four host functions are called later without a check, so a host lacking one is turned
  // away here.
  if (!host.createContext || !host.makeCurrent || !host.swap || !host.destroyContext) return nullptr;
  const int bits = p.backBufferFormat == kFormatR5G6B5 ? 16 : 32;
  void* context = host.createContext(window, int(width), int(height), bits, !p.windowed);
  if (!context) return nullptr;
  std::unique_ptr<GLBackend> b(new GLBackend);
  b->mImpl = std::make_unique<Impl>();
  Impl& m = *b->mImpl;
  m.host = host;
  m.context = context;
  m.contextWidth = width;
  m.contextHeight = height;
  if (!b->current()) return nullptr;

  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major < 3 || (major == 3 && minor < 3)) return nullptr;
  // Has to be read before makeFrame() binds a framebuffer of its own, or the platform's would be
  // lost.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m.hostFramebuffer);
  // The fixed-function programs must link; shader programs link when first drawn with.
  if (!m.program(nullptr, nullptr, false) || !m.program(nullptr, nullptr, true)) return nullptr;
  glGenVertexArrays(1, &m.vertexArray);
  glGenBuffers(1, &m.streamVertices);
  glGenBuffers(1, &m.streamIndices);
  glGenSamplers(GLsizei(kStages), m.samplers);
  if (!m.makeFrame(width, height, p.backBufferFormat,
                   p.enableAutoDepthStencil ? p.autoDepthStencilFormat : kFormatUnknown)) {
    error = kErrOutOfVideoMemory;
    return nullptr;
  }
  m.bindFrame();
  error = kOk;
  return b;
}

// Objects can be deleted only with their context current. If it cannot be made current they are
// left to go with the context, which is destroyed in either case.
GLBackend::~GLBackend() {
  if (!mImpl) return;
  Impl& m = *mImpl;
  if (current()) {
    m.deleteFrame();
    if (m.targetFrame) glDeleteFramebuffers(1, &m.targetFrame);
    if (m.transferFrame) glDeleteFramebuffers(1, &m.transferFrame);
    if (m.transferTexture) glDeleteTextures(1, &m.transferTexture);
    for (auto& entry : m.programs)
      if (entry.second.id) glDeleteProgram(entry.second.id);
    glDeleteSamplers(GLsizei(kStages), m.samplers);
    glDeleteBuffers(1, &m.streamVertices);
    glDeleteBuffers(1, &m.streamIndices);
    glDeleteVertexArrays(1, &m.vertexArray);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m.hostFramebuffer));
  }
  m.host.destroyContext(m.context);
}

// Comes first in each public operation, since another context may have become current in between.
// When it fails the operations do nothing or return their failure value.
bool GLBackend::current() { return mImpl && mImpl->host.makeCurrent(mImpl->context); }

// A false return has two meanings for the old back buffer: if the context could not be made
// current it is untouched, but if the new frame could not be made it is already gone.
bool GLBackend::resizeBackBuffer(uint32_t width, uint32_t height, Format format, Format depthFormat) {
  if (!current()) return false;
  Impl& m = *mImpl;
  const bool ok = m.makeFrame(width, height, format, depthFormat);
  if (ok) m.bindFrame();
  return ok;
}

// Returns bytes, or 0 when the driver offers neither query.
uint32_t GLBackend::textureMemory() {
  if (!current()) return 0;
  // The ATI query writes four integers where the other writes one, so the array has room for both.
  GLint kilobytes[4] = {};
  if (hasExtension("GL_NVX_gpu_memory_info")) {
    glGetIntegerv(0x9049, kilobytes);  // current available video memory, kB
  } else if (hasExtension("GL_ATI_meminfo")) {
    glGetIntegerv(0x87FC, kilobytes);  // free texture memory, kB
  } else {
    return 0;
  }
  // The product needs 64 bits: 4194304 kB times 1024 is 2 to the power 32, which would wrap to 0.
  // The result is held to 0x7FFFFFFF so that it stays positive for a caller reading it as signed;
  // 8388608 kB is reported as 2147483647 bytes. A negative reading counts as 0.
  const uint64_t bytes = uint64_t(kilobytes[0] > 0 ? kilobytes[0] : 0) * 1024;
  return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : uint32_t(bytes);
}

// ---------------------------------------------------------------- textures and buffers

void GLBackend::createTexture(BaseTexture& texture, uint32_t width, bool cube) {
  // Allocates each level, and each face of a cube, without contents; uploadLevel() fills them
  // later. If the context cannot be made current the texture keeps no OpenGL object and the other
  // texture calls skip it.
  if (!current()) return;
  const GLFormat f = glFormat(texture.mFormat);
  const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  glGenTextures(1, &texture.mGLTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, texture.mGLTexture);
  // Cube faces are square, so the width serves for both. Without the cube flag the object must
  // really be a Texture, as the cast is not checked.
  const uint32_t height = cube ? width : static_cast<Texture&>(texture).height();
  for (uint32_t level = 0; level < texture.mLevels; ++level) {
    // Each level halves the size and stops at 1. A 64 x 16 texture has a level 5 of 2 x 1, as 16
    // >> 5 is 0 and is raised to 1.
    const GLsizei w = GLsizei(width >> level ? width >> level : 1), h = GLsizei(height >> level ? height >> level : 1);
    if (cube) {
      for (GLenum face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GLint(level), GLint(f.internal), w, h, 0, f.format, f.type,
                     nullptr);
    } else {
      glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(f.internal), w, h, 0, f.format, f.type, nullptr);
    }
  }
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // Without this OpenGL expects a mip chain down to 1 x 1 and treats a shorter one as incomplete
  // when mip filtering is used. mLevels must be at least 1 for the subtraction.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(texture.mLevels - 1));
  glBindTexture(target, 0);
}

void GLBackend::deleteTexture(BaseTexture& texture) {
  if (texture.mGLTexture && current()) glDeleteTextures(1, &texture.mGLTexture);
  // Cleared even when the context was not available, so no later call uses the name.
  texture.mGLTexture = 0;
}

// Copies a rectangle into one level. x and y place it in the texture, while pixels points at the
// rectangle's own first pixel and pitch is the distance in bytes between its rows. The face counts
// for cubes alone.
void GLBackend::uploadLevel(const BaseTexture& texture, uint32_t face, uint32_t level, uint32_t x, uint32_t y,
                            uint32_t width, uint32_t height, const uint8_t* pixels, uint32_t pitch) {
  if (!texture.mGLTexture || !current()) return;
  const GLFormat f = glFormat(texture.mFormat);
  const bool cube = texture.type() == kResourceCubeTexture;
  const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, texture.mGLTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // OpenGL measures the row length in pixels: a pitch of 256 bytes at 2 bytes a pixel gives 128.
  // The pitch therefore has to be a whole number of pixels. An alignment of 1 stops OpenGL from
  // adding padding of its own.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / uint32_t(formatBytes(texture.mFormat))));
  glTexSubImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D, GLint(level), GLint(x), GLint(y),
                  GLsizei(width), GLsizei(height), f.format, f.type, pixels);
  // The row length is global state and would skew the rows of a later upload that expects tightly
  // packed ones.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(target, 0);
}

void GLBackend::createBuffer(Buffer& buffer) {
  if (!current()) return;
  glGenBuffers(1, &buffer.mGLBuffer);
  // The copy target is used because it belongs to no drawing state. Binding to
  // GL_ELEMENT_ARRAY_BUFFER would change the index buffer of the bound vertex array.
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.mGLBuffer);
  glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(buffer.mLength), buffer.mData.data(),
               (buffer.mUsage & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

void GLBackend::deleteBuffer(Buffer& buffer) {
  if (buffer.mGLBuffer && current()) glDeleteBuffers(1, &buffer.mGLBuffer);
  buffer.mGLBuffer = 0;
}

// Sends a changed part of the buffer's memory copy to OpenGL. With discard the offset and size are
// ignored and the whole copy is sent, because the new storage starts without contents.
void GLBackend::uploadBuffer(const Buffer& buffer, uint32_t offset, uint32_t size, bool discard) {
  if (!buffer.mGLBuffer || !current()) return;
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.mGLBuffer);
  if (discard) {
    // New storage: draws already asked for keep reading the old.
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(buffer.mLength), nullptr, GL_DYNAMIC_DRAW);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(buffer.mLength), buffer.mData.data());
  } else {
    // Keeps the storage, so the bytes outside the range survive; OpenGL orders the change after
    // the draws already issued.
    glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), buffer.mData.data() + offset);
  }
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

// Makes the renderbuffer and clears it through a framebuffer that exists just for that, since a
// renderbuffer can only be cleared while attached to one.
void GLBackend::createDepthSurface(Surface& surface) {
  if (!current()) return;
  bool stencil = false;
  const GLenum internal = depthInternalFormat(surface.mFormat, stencil);
  glGenRenderbuffers(1, &surface.mGLRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, surface.mGLRenderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(surface.mWidth), GLsizei(surface.mHeight));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // A new depth surface holds the far depth and a stencil of 0, as a new frame does.
  GLuint frame = 0;
  glGenFramebuffers(1, &frame);
  glBindFramebuffer(GL_FRAMEBUFFER, frame);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                            GL_RENDERBUFFER, surface.mGLRenderbuffer);
  glDrawBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | (stencil ? GL_STENCIL_BUFFER_BIT : 0));
  }
  glDeleteFramebuffers(1, &frame);
  // Deleting a bound framebuffer puts the binding back to 0, so the back buffer is bound again.
  mImpl->bindFrame();
}

void GLBackend::deleteDepthSurface(Surface& surface) {
  if (surface.mGLRenderbuffer && current()) {
    Impl& m = *mImpl;
    // OpenGL detaches a deleted renderbuffer just from the framebuffers bound at the time, and
    // targetFrame may not be. Detaching it by hand and forgetting the name keeps bindTarget() from
    // mistaking a later renderbuffer with the same name for this one.
    if (m.attachedDepth == surface.mGLRenderbuffer) {
      glBindFramebuffer(GL_FRAMEBUFFER, m.targetFrame);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
      m.attachedDepth = 0;
    }
    glDeleteRenderbuffers(1, &surface.mGLRenderbuffer);
  }
  surface.mGLRenderbuffer = 0;
}

// ---------------------------------------------------------------- shader programs

bool GLBackend::checkVertexProgram(const VertexShaderProgram& program) {
  // A trial compile that tells the caller whether the shader's text is valid; the result is thrown
  // away. The shade mode makes no matter here, so smooth stands for both. A shader that passes may
  // still fail to link with its partner, in which case draw() skips the draw.
  if (!current()) return false;
  const GLuint shader = compile(GL_VERTEX_SHADER, "smooth", vertexStage(&program));
  if (shader) glDeleteShader(shader);
  return shader != 0;
}

bool GLBackend::checkPixelProgram(const PixelShaderProgram& program) {
  if (!current()) return false;
  const GLuint shader = compile(GL_FRAGMENT_SHADER, "smooth", fragmentStage(&program));
  if (shader) glDeleteShader(shader);
  return shader != 0;
}

// Drops the linked programs that use a shader about to go, whether as vertex or pixel stage, so
// that a handle used again does not find an old program. Remembered failures go too. The handle
// must not be 0, which stands for the fixed-function stages in the keys.
void GLBackend::forgetShader(uint32_t handle) {
  if (!current()) return;
  Impl& m = *mImpl;
  for (auto it = m.programs.begin(); it != m.programs.end();) {
    if (std::get<0>(it->first) == handle || std::get<1>(it->first) == handle) {
      if (it->second.id) glDeleteProgram(it->second.id);
      // Erasing invalidates the iterator, so the loop goes on from the one erase() returns.
      it = m.programs.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- back buffer

void GLBackend::readBackBuffer(const Rect& r, uint8_t* pixels, uint32_t pitch) {
  if (!current()) return;
  Impl& m = *mImpl;
  m.bindFrame();
  const GLFormat f = glFormat(m.format);
  const int bpp = formatBytes(m.format);
  const GLsizei w = r.right - r.left, h = r.bottom - r.top;
  // The rows are read tightly packed into a buffer of their own, because OpenGL delivers them
  // bottom first and the caller's pitch may be wider than a row.
  std::vector<uint8_t> rows(size_t(w) * size_t(bpp) * size_t(h));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // The lower edge of the rectangle is the first row to OpenGL. With a height of 480, a rectangle
  // from row 10 to 30 is read from row 450 upwards, 20 rows, and the last one, 469, is surface row
  // 10.
  glReadPixels(r.left, GLint(m.height) - r.bottom, w, h, f.format, f.type, rows.data());
  // OpenGL's last row read is the surface's first.
  for (GLsizei y = 0; y < h; ++y)
    std::memcpy(pixels + size_t(y) * pitch, rows.data() + size_t(h - 1 - y) * size_t(w) * size_t(bpp),
                size_t(w) * size_t(bpp));
}

// The pixels go into a texture and are then blitted, since the blit can turn the rows over while
// an upload cannot. The texture and its framebuffer are made on first use and kept for the next
// write.
void GLBackend::writeBackBuffer(const Rect& r, const uint8_t* pixels, uint32_t pitch) {
  if (!current()) return;
  Impl& m = *mImpl;
  const GLFormat f = glFormat(m.format);
  const GLsizei w = r.right - r.left, h = r.bottom - r.top;
  if (!m.transferTexture) glGenTextures(1, &m.transferTexture);
  if (!m.transferFrame) glGenFramebuffers(1, &m.transferFrame);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m.transferTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / uint32_t(formatBytes(m.format))));
  // The storage is made anew each time, as the rectangle's size may differ from the last.
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), w, h, 0, f.format, f.type, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.transferFrame);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m.transferTexture, 0);
  // Reading and drawing are bound separately here: the transfer texture is the source, the back
  // buffer the destination.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.frame);
  // A blit is cut by the scissor test of the destination like a draw.
  glDisable(GL_SCISSOR_TEST);
  // The texture's first row is the rectangle's top: turned over on the way.
  glBlitFramebuffer(0, 0, w, h, r.left, GLint(m.height) - r.top, r.right, GLint(m.height) - r.bottom,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  m.bindFrame();
}

// Clears the chosen buffers in each rectangle of the state's target. An empty list clears nothing,
// so a caller who wants the whole target has to pass its full rectangle, and nothing here clips to
// the viewport.
void GLBackend::clear(const DeviceState& state, const std::vector<Rect>& rects, uint32_t flags, uint32_t color,
                      float z, uint32_t stencil) {
  if (!current()) return;
  Impl& m = *mImpl;
  Target t;
  if (!m.bindTarget(state, t)) return;
  float c[4];
  colourOf(color, c);
  // Clears obey the write masks that the last draw left behind, so these are opened first. They
  // need not be put back, since draw() sets the masks it depends on.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(c[0], c[1], c[2], c[3]);
  glClearDepth(z);
  glClearStencil(GLint(stencil & 0xFF));
  GLbitfield bits = 0;
  if (flags & kClearTarget) bits |= GL_COLOR_BUFFER_BIT;
  if (flags & kClearZBuffer) bits |= GL_DEPTH_BUFFER_BIT;
  if (flags & kClearStencil) bits |= GL_STENCIL_BUFFER_BIT;
  // glClear has no rectangle of its own, so the scissor box provides it.
  glEnable(GL_SCISSOR_TEST);
  for (const Rect& r : rects) {
    // The scissor box is placed by its lower edge. On a back buffer 480 high, a rectangle from row
    // 10 to 30 starts at 450; on a texture, whose rows run with OpenGL's, it starts at 10.
    const GLint y = t.flipped ? r.top : GLint(t.height) - r.bottom;
    glScissor(r.left, y, r.right - r.left, r.bottom - r.top);
    glClear(bits);
  }
  glDisable(GL_SCISSOR_TEST);
}

void GLBackend::present() {
  if (!current()) return;
  Impl& m = *mImpl;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frame);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m.hostFramebuffer));
  glDisable(GL_SCISSOR_TEST);
  // No turning over is needed, as the back buffer is already upright for OpenGL. Equal sizes copy
  // pixel for pixel; otherwise the picture is stretched and smoothed.
  glBlitFramebuffer(0, 0, GLint(m.width), GLint(m.height), 0, 0, GLint(m.contextWidth), GLint(m.contextHeight),
                    GL_COLOR_BUFFER_BIT,
                    m.width == m.contextWidth && m.height == m.contextHeight ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m.hostFramebuffer));
  m.host.swap(m.context);
  // The platform's frame stays bound (it holds the picture just shown); the
  // next operation binds the back buffer again.
}

// ---------------------------------------------------------------- drawing

namespace {

// The fixed-function vertex pipeline's uniforms.
void fixedVertexUniforms(const Program& p, const DeviceState& s, const VertexLayout& l) {
  // Sets uniforms of the program in use, so draw() must have called glUseProgram() with p before.
  const uint32_t* rs = s.renderStates;
  glUniform1i(p.transformed, l.transformed);
  // With row vectors the matrix applied first stands on the left: world, then view.
  const Matrix worldView = multiply(s.world, s.view);
  // Direct3D's matrices are stored by rows for row vectors. Read by columns they arrive
  // transposed, which is just what a shader multiplying matrix by column vector needs, so no
  // transpose is asked for.
  glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
  glUniformMatrix4fv(p.projection, 1, GL_FALSE, &s.projection.m[0][0]);
  float normals[9];
  GLboolean transpose = GL_FALSE;
  normalMatrix(worldView, normals, transpose);
  glUniformMatrix3fv(p.normalMatrixAt, 1, transpose, normals);
  glUniform2f(p.depthRange, s.viewport.minZ, s.viewport.maxZ);
  glUniform1i(p.hasNormal, l.normal >= 0);
  glUniform1i(p.hasDiffuse, l.diffuse >= 0);
  glUniform1i(p.hasSpecular, l.specular >= 0);
  glUniform1i(p.lighting, rs[kRsLighting] != 0);
  glUniform1i(p.lightEnabled, s.lightEnabled);
  glUniform1i(p.normalize, rs[kRsNormalizeNormals] != 0);
  glUniform1i(p.localViewer, rs[kRsLocalViewer] != 0);
  glUniform1i(p.specularEnable, rs[kRsSpecularEnable] != 0);
  glUniform1i(p.colorVertex, rs[kRsColorVertex] != 0);
  // The order is diffuse, specular, ambient, emissive, not that of the material uniforms below;
  // the shader has to read the components in the same order.
  glUniform4i(p.materialSource, GLint(rs[kRsDiffuseMaterialSource]), GLint(rs[kRsSpecularMaterialSource]),
              GLint(rs[kRsAmbientMaterialSource]), GLint(rs[kRsEmissiveMaterialSource]));
  const Material& mt = s.material;
  glUniform4f(p.materialDiffuse, mt.diffuse.r, mt.diffuse.g, mt.diffuse.b, mt.diffuse.a);
  glUniform4f(p.materialAmbient, mt.ambient.r, mt.ambient.g, mt.ambient.b, mt.ambient.a);
  glUniform4f(p.materialSpecular, mt.specular.r, mt.specular.g, mt.specular.b, mt.specular.a);
  glUniform4f(p.materialEmissive, mt.emissive.r, mt.emissive.g, mt.emissive.b, mt.emissive.a);
  glUniform1f(p.materialPower, mt.power);
  float ambient[4];
  colourOf(rs[kRsAmbient], ambient);
  glUniform4fv(p.globalAmbient, 1, ambient);
  const Light& lt = s.light;
  glUniform4f(p.lightDiffuse, lt.diffuse.r, lt.diffuse.g, lt.diffuse.b, lt.diffuse.a);
  glUniform4f(p.lightSpecular, lt.specular.r, lt.specular.g, lt.specular.b, lt.specular.a);
  glUniform4f(p.lightAmbient, lt.ambient.r, lt.ambient.g, lt.ambient.b, lt.ambient.a);
  // The light's direction is in world space: the view carries it to the camera.
  const Matrix& vw = s.view;
  // Only the upper 3 x 3 of the view takes part: a direction turns with the camera but does not
  // move with it. The length is passed on as it comes.
  const float dx = lt.direction.x * vw.m[0][0] + lt.direction.y * vw.m[1][0] + lt.direction.z * vw.m[2][0];
  const float dy = lt.direction.x * vw.m[0][1] + lt.direction.y * vw.m[1][1] + lt.direction.z * vw.m[2][1];
  const float dz = lt.direction.x * vw.m[0][2] + lt.direction.y * vw.m[1][2] + lt.direction.z * vw.m[2][2];
  glUniform3f(p.lightDirection, dx, dy, dz);
  const bool fog = rs[kRsFogEnable] != 0;
  const uint32_t tableMode = rs[kRsFogTableMode];
  // -1 switches the vertex stage's fog off, both when fog is disabled and when a table mode is
  // set, so that fog is not computed twice.
  glUniform1i(p.fogVertexMode, !fog || tableMode != kFogNone ? -1 : GLint(rs[kRsFogVertexMode]));
  glUniform1i(p.rangeFog, rs[kRsRangeFogEnable] != 0);

  GLint set[kStages], source[kStages], count[kStages];
  for (uint32_t i = 0; i < kStages; ++i) {
    const uint32_t* ts = s.stageStates[i];
    const uint32_t tci = ts[kTssTexCoordIndex];
    // The low half of the state is the set number and the bits above choose where the coordinates
    // come from: 0x00020001 means set 1 and source 2. A set the vertices do not have falls back to
    // set 0.
    const GLint wantedSet = GLint(tci & 0xFFFF);
    set[i] = wantedSet < l.texCoordSets && wantedSet < 4 ? wantedSet : 0;
    source[i] = GLint((tci >> 16) & 0x3);
    const uint32_t ttf = ts[kTssTextureTransformFlags];
    // The low byte is the number of coordinates the transform yields. Above 4 it makes no sense
    // and is treated as 0, Direct3D's value for no transform.
    count[i] = GLint(ttf & 0xFF) <= 4 ? GLint(ttf & 0xFF) : 0;
  }
  glUniform4iv(p.texSet, 1, set);
  glUniform4iv(p.texSource, 1, source);
  glUniform4iv(p.texCount, 1, count);
  // Sends the matrices of the stages in one call, which relies on them lying back to back with
  // nothing but their 16 floats.
  glUniformMatrix4fv(p.texMatrix, GLsizei(kStages), GL_FALSE, &s.textureTransforms[0].m[0][0]);
}

// The texture-stage combiner's uniforms.
void fixedFragmentUniforms(const Program& p, const DeviceState& s) {
  // Operations and arguments go out as Direct3D's own numbers, untranslated, and the fragment
  // program interprets them. glUniform4iv reads four integers from each array, one per stage.
  const uint32_t* rs = s.renderStates;
  GLint colorOp[kStages], colorArg0[kStages], colorArg1[kStages], colorArg2[kStages];
  GLint alphaOp[kStages], alphaArg0[kStages], alphaArg1[kStages], alphaArg2[kStages], result[kStages];
  for (uint32_t i = 0; i < kStages; ++i) {
    const uint32_t* ts = s.stageStates[i];
    colorOp[i] = GLint(ts[kTssColorOp]);
    colorArg0[i] = GLint(ts[kTssColorArg0]);
    colorArg1[i] = GLint(ts[kTssColorArg1]);
    colorArg2[i] = GLint(ts[kTssColorArg2]);
    alphaOp[i] = GLint(ts[kTssAlphaOp]);
    alphaArg0[i] = GLint(ts[kTssAlphaArg0]);
    alphaArg1[i] = GLint(ts[kTssAlphaArg1]);
    alphaArg2[i] = GLint(ts[kTssAlphaArg2]);
    result[i] = GLint(ts[kTssResultArg]);
  }
  glUniform4iv(p.colorOp, 1, colorOp);
  glUniform4iv(p.colorArg0, 1, colorArg0);
  glUniform4iv(p.colorArg1, 1, colorArg1);
  glUniform4iv(p.colorArg2, 1, colorArg2);
  glUniform4iv(p.alphaOp, 1, alphaOp);
  glUniform4iv(p.alphaArg0, 1, alphaArg0);
  glUniform4iv(p.alphaArg1, 1, alphaArg1);
  glUniform4iv(p.alphaArg2, 1, alphaArg2);
  glUniform4iv(p.resultArg, 1, result);
  float factor[4];
  colourOf(rs[kRsTextureFactor], factor);
  glUniform4fv(p.textureFactor, 1, factor);
  glUniform1i(p.specularAdd, rs[kRsSpecularEnable] != 0);
}

}  // namespace

// Binds the target, picks the program, translates the whole render state, binds textures and
// vertex data and issues one draw. The state is set afresh each time because clears, uploads and
// presents change it in between. A target that cannot be bound or a program that does not link
// drops the draw without an error to the caller.
void GLBackend::draw(const DeviceState& s, const DrawCall& call) {
  if (!current()) return;
  Impl& m = *mImpl;
  Target target;
  if (!m.bindTarget(s, target)) return;
  const uint32_t* rs = s.renderStates;
  const Program* program = m.program(call.vertexProgram, call.pixelProgram, rs[kRsShadeMode] == kShadeFlat);
  if (!program) return;
  const Program& p = *program;
  glUseProgram(p.id);
  // Flat shading takes its colour from the first vertex in Direct3D but from the last one in
  // OpenGL by default.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);

  // Viewport: the back buffer's rows count from the top, a texture's from OpenGL's bottom.
  const Viewport& v = s.viewport;
  // On a back buffer 480 high, a viewport at y = 20 with a height of 100 starts at OpenGL row 360.
  // Its top row is then 459, which is 480 - 1 - 20.
  const GLint viewportY = target.flipped ? GLint(v.y) : GLint(target.height) - GLint(v.y) - GLint(v.height);
  glViewport(GLint(v.x), viewportY, GLsizei(v.width), GLsizei(v.height));
  glDepthRange(v.minZ, v.maxZ);
  // The shader gets the viewport in Direct3D's terms, with y counted from the top, and not the
  // converted viewportY; flipY tells it which way up the target is.
  glUniform4f(p.viewport, float(v.x), float(v.y), float(v.width), float(v.height));
  glUniform1f(p.flipY, target.flipped ? -1.0f : 1.0f);

  // Depth, stencil, blending, culling, fill.
  if (target.depthFormat != kFormatUnknown && rs[kRsZEnable] != kZBufferOff) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compareFunction(rs[kRsZFunc]));
    glDepthMask(rs[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
  } else {
    // OpenGL writes no depth while the test is off, so the depth mask need not be touched here.
    glDisable(GL_DEPTH_TEST);
  }
  // The Direct3D format decides, not the storage: D24X8 is stored with stencil bits as well.
  if (rs[kRsStencilEnable] && hasStencil(target.depthFormat)) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(compareFunction(rs[kRsStencilFunc]), GLint(rs[kRsStencilRef] & 0xFF), rs[kRsStencilMask]);
    // OpenGL's order is stencil fails, depth fails, both pass. The pass operation therefore comes
    // last.
    glStencilOp(stencilOperation(rs[kRsStencilFail]), stencilOperation(rs[kRsStencilZFail]),
                stencilOperation(rs[kRsStencilPass]));
    glStencilMask(rs[kRsStencilWriteMask]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  if (rs[kRsAlphaBlendEnable]) {
    glEnable(GL_BLEND);
    glBlendFunc(blendFactor(rs[kRsSrcBlend]), blendFactor(rs[kRsDestBlend]));
    glBlendEquation(blendEquation(rs[kRsBlendOp]));
  } else {
    glDisable(GL_BLEND);
  }
  const uint32_t write = rs[kRsColorWriteEnable];
  // Bits 1, 2, 4 and 8 are red, green, blue and alpha, so a value of 7 writes colour and leaves
  // the target's alpha as it was.
  glColorMask((write & 1) != 0, (write & 2) != 0, (write & 4) != 0, (write & 8) != 0);
  // Faces counter-clockwise as seen are OpenGL's front faces (clockwise ones
  // on a target drawn the other way up).
  glFrontFace(target.flipped ? GL_CW : GL_CCW);
  // Direct3D names the winding to drop, OpenGL the side. As counter-clockwise faces were just made
  // the front ones, culling counter-clockwise means culling the front.
  if (rs[kRsCullMode] == kCullCounterClockwise) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
  } else if (rs[kRsCullMode] == kCullClockwise) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glPolygonMode(GL_FRONT_AND_BACK,
                rs[kRsFillMode] == kFillPoint ? GL_POINT : rs[kRsFillMode] == kFillWireframe ? GL_LINE : GL_FILL);
  if (rs[kRsDitherEnable])
    glEnable(GL_DITHER);
  else
    glDisable(GL_DITHER);
  if (rs[kRsZBias]) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // A larger bias brings a face nearer, and nearer is a smaller depth, hence the minus sign. A
    // bias of 3 moves it by three of the smallest depth steps OpenGL guarantees to tell apart,
    // whatever its slope.
    glPolygonOffset(0.0f, -float(rs[kRsZBias] & 0xF));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // The stages: vertex pipeline or shader, combiner or shader.
  if (call.vertexProgram)
    glUniform4fv(p.vertexConstants, GLsizei(kVertexShaderConstants), &s.vertexConstants[0][0]);
  else
    fixedVertexUniforms(p, s, call.layout);
  if (call.pixelProgram)
    glUniform4fv(p.pixelConstants, GLsizei(kPixelShaderConstants), &s.pixelConstants[0][0]);
  else
    fixedFragmentUniforms(p, s);

  // Fog: per pixel when a table mode is set, else the vertex stage's factor.
  const bool fog = rs[kRsFogEnable] != 0;
  const uint32_t tableMode = rs[kRsFogTableMode];
  // Direct3D keeps these floats as raw bits in integer states: 0x3F800000 is 1.0, where an
  // ordinary conversion would give about 1.07 billion.
  const float fogParams[3] = {bitsFloat(rs[kRsFogStart]), bitsFloat(rs[kRsFogEnd]), bitsFloat(rs[kRsFogDensity])};
  glUniform3fv(p.fogParams, 1, fogParams);
  glUniform1i(p.fogEnable, fog);
  glUniform1i(p.fogTableMode, GLint(tableMode <= kFogLinear ? tableMode : kFogNone));
  float fogColour[4];
  colourOf(rs[kRsFogColor], fogColour);
  glUniform3fv(p.fogColour, 1, fogColour);
  // The core profile has no alpha test, so the fragment program does it, with Direct3D's
  // comparison number and a reference from 0 to 255.
  glUniform1i(p.alphaTest, rs[kRsAlphaTestEnable] != 0);
  glUniform1i(p.alphaFunc, GLint(rs[kRsAlphaFunc]));
  glUniform1i(p.alphaRef, GLint(rs[kRsAlphaRef] & 0xFF));

  // Textures of the stages.
  GLint kind[kStages], projected[kStages];
  for (uint32_t i = 0; i < kStages; ++i) {
    const uint32_t* ts = s.stageStates[i];
    const BaseTexture* t = s.textures[i];
    // 0 is no texture, 1 a 2D one and 2 a cube; the shader chooses its sampler by this number.
    kind[i] = 0;
    glActiveTexture(GL_TEXTURE0 + i);
    // Both units of the stage are emptied first, so a texture of the other kind from an earlier
    // draw does not stay bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0 + kStages + i);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    if (t && t->mGLTexture) {
      const bool cube = t->type() == kResourceCubeTexture;
      kind[i] = cube ? 2 : 1;
      // A cube map on stage 1 goes to unit 5, a 2D texture on the same stage to unit 1, matching
      // the sampler numbers set in link().
      const GLuint unit = cube ? kStages + i : i;
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, t->mGLTexture);
      const GLuint sampler = m.samplers[i];
      glBindSampler(unit, sampler);
      glBindSampler(cube ? i : kStages + i, 0);
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(addressMode(ts[kTssAddressU])));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(addressMode(ts[kTssAddressV])));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(addressMode(ts[kTssAddressW])));
      float border[4];
      colourOf(ts[kTssBorderColor], border);
      glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
      const bool magLinear = ts[kTssMagFilter] >= kFilterLinear;
      const bool minLinear = ts[kTssMinFilter] >= kFilterLinear;
      // A texture with a single level has nothing to blend between, so its mip filter is ignored.
      // In the minification filter's name the first word is the filter within a level and the last
      // the one between levels; point filtering within and linear between gives
      // GL_NEAREST_MIPMAP_LINEAR.
      const uint32_t mip = t->mLevels > 1 ? ts[kTssMipFilter] : kFilterNone;
      GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
      if (mip == kFilterPoint) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      if (mip >= kFilterLinear) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
      // Direct3D's maximum mip level is the largest picture allowed, and larger pictures have
      // smaller numbers, so it is OpenGL's minimum: 2 keeps levels 0 and 1 out of use.
      glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ts[kTssMaxMipLevel]));
      glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bitsFloat(ts[kTssMipMapLodBias]));
    }
    const uint32_t ttf = ts[kTssTextureTransformFlags];
    const uint32_t count = ttf & 0xFF;
    // Projection divides by the last coordinate, so it takes at least two of them.
    projected[i] = (ttf & kTtfProjected) && count >= 2 && count <= 4 ? 1 : 0;
  }
  glUniform4iv(p.texKind, 1, kind);
  glUniform4iv(p.texProjected, 1, projected);

  // Vertices and indices.
  auto bindStream = [&m, &call](uint32_t stream) {
    const Buffer* buffer = stream == 0 ? call.vertexBuffer : call.vertexBuffer1;
    if (buffer) {
      glBindBuffer(GL_ARRAY_BUFFER, buffer->mGLBuffer);
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, m.streamVertices);
      // New storage on each call lets the driver keep the old vertices for draws still under way.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(call.vertexBytes), call.vertices, GL_STREAM_DRAW);
    }
  };
  auto attribute = [](GLuint location, int offset, GLint size, GLenum type, GLboolean normalized, GLsizei stride) {
    // A negative offset means the vertices lack this element. With its array disabled the shader
    // reads the attribute's constant value instead.
    if (offset < 0) {
      glDisableVertexAttribArray(location);
      return;
    }
    glEnableVertexAttribArray(location);
    // The pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so bindStream()
    // has to run first. With a buffer bound, the pointer is a byte offset into it.
    glVertexAttribPointer(location, size, type, normalized, stride, reinterpret_cast<const void*>(intptr_t(offset)));
  };
  if (const VertexShaderProgram* vs = call.vertexProgram) {
    for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
      // A stream that the shader takes no bytes from may have no buffer and is left out.
      if (!vs->streamBytes[stream]) continue;
      bindStream(stream);
      const GLsizei stride = GLsizei(stream == 0 ? call.stride : call.stride1);
      for (uint32_t r = 0; r < kVertexInputRegisters; ++r) {
        if (vs->offset[r] < 0 || vs->stream[r] != stream) continue;
        if (vs->type[r] == kDeclColor)
          attribute(r, vs->offset[r], GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride);
        else
          attribute(r, vs->offset[r], GLint(vs->type[r]) + 1, GL_FLOAT, GL_FALSE, stride);
      }
    }
    for (uint32_t r = 0; r < kVertexInputRegisters; ++r)
      if (vs->offset[r] < 0) {
        glDisableVertexAttribArray(r);
        // Registers the declaration does not fill read as 0, 0, 0, 1.
        glVertexAttrib4f(r, 0.0f, 0.0f, 0.0f, 1.0f);
      }
  } else {
    const VertexLayout& l = call.layout;
    const GLsizei stride = GLsizei(call.stride);
    bindStream(0);
    // Locations 0 to 3 are position, normal, diffuse and specular, and 4 to 7 the texture
    // coordinates. Vertices that are already transformed carry a fourth position component.
    attribute(0, l.position, l.transformed ? 4 : 3, GL_FLOAT, GL_FALSE, stride);
    attribute(1, l.normal, 3, GL_FLOAT, GL_FALSE, stride);
    attribute(2, l.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride);
    attribute(3, l.specular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride);
    for (int i = 0; i < 4; ++i)
      attribute(GLuint(4 + i), i < l.texCoordSets ? l.texCoords[i] : -1, 2, GL_FLOAT, GL_FALSE, stride);
    // These constants are seen where the array is disabled. They have to be set again here because
    // a draw with a vertex shader may have changed them, and a normal needs another default than
    // the coordinates.
    glVertexAttrib4f(1, 0.0f, 0.0f, 1.0f, 0.0f);
    for (GLuint i = 4; i < 8; ++i) glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 1.0f);
    // A vertex shader's draw may have enabled arrays up here in the shared vertex array object.
    // Left on, they would still make OpenGL fetch from that draw's buffers.
    for (GLuint i = 8; i < kVertexInputRegisters; ++i) glDisableVertexAttribArray(i);
  }

  const GLenum mode = primitiveMode(call.type);
  // An index size of 0 marks a draw without indices; a size other than 4 is taken as 16 bits.
  if (call.indexSize) {
    const GLenum type = call.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (call.indexBuffer) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, call.indexBuffer->mGLBuffer);
    } else {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.streamIndices);
      // In an indexed draw vertexCount is the number of indices: 36 indices of 2 bytes upload 72
      // bytes.
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(call.vertexCount) * call.indexSize), call.indices,
                   GL_STREAM_DRAW);
    }
    // The base vertex is added to each index after it is read, so even 16-bit indices can reach
    // vertices beyond 65535. The offset into an index buffer is in bytes; indices from memory were
    // just uploaded to the start of their own buffer, so theirs is 0.
    glDrawElementsBaseVertex(mode, GLsizei(call.vertexCount), type,
                             reinterpret_cast<const void*>(uintptr_t(call.indexBuffer ? call.indexOffset : 0)),
                             call.baseVertex);
  } else {
    glDrawArrays(mode, GLint(call.firstVertex), GLsizei(call.vertexCount));
  }
}

}  // namespace plat::d3d8
