// The OpenGL part of the platform layer. Every GL function it uses is looked
// up through SDL, so the game itself does not link an OpenGL library.
#include "platform/gl_context.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

struct GLContext {
  WindowHandle window = nullptr;
  SDL_Window* sdl = nullptr;
  SDL_GLContext context = nullptr;
  int width = 0;
  int height = 0;
  bool fullScreen = false;  // full screen was taken for this context
  GLuint frame = 0;         // offscreen frame; 0 when drawing goes to the window
  GLuint colorBuffer = 0;
  GLuint depthBuffer = 0;

  // GL entry points of this context.
  const GLubyte*(APIENTRY* getString)(GLenum) = nullptr;
  void(APIENTRY* readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
  void(APIENTRY* readBuffer)(GLenum) = nullptr;
  void(APIENTRY* pixelStorei)(GLenum, GLint) = nullptr;
  void(APIENTRY* getIntegerv)(GLenum, GLint*) = nullptr;
  GLboolean(APIENTRY* isEnabled)(GLenum) = nullptr;
  void(APIENTRY* enable)(GLenum) = nullptr;
  void(APIENTRY* disable)(GLenum) = nullptr;
  GLboolean(APIENTRY* isTexture)(GLuint) = nullptr;
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

namespace {

GLContext* gCurrent = nullptr;  // the one context
int gLibraryState = 0;          // 0 not tried, 1 loaded, -1 unavailable

template <typename Fn>
void lookUp(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
}

// The screen's rule: a full screen needs a display, and DUNECREST_WINDOWED
// keeps the program in a window.
bool fullScreenAllowed() {
  const char* windowed = environment("DUNECREST_WINDOWED");
  if (windowed && *windowed && std::strcmp(windowed, "0") != 0) return false;
  return hasRealDisplay();
}

// SDL makes a window an OpenGL window only when it is created so, or when an
// OpenGL renderer is attached to it, which creates the window again with
// the pixel format asked for at that moment. The renderer is not kept.
bool makeOpenGLWindow(SDL_Window* sdl) {
  if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) return true;
  const char* old = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  std::string saved = old ? old : "";
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  SDL_Renderer* renderer = SDL_CreateRenderer(sdl, -1, 0);
  if (renderer) SDL_DestroyRenderer(renderer);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, old ? saved.c_str() : nullptr);
  return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) != 0;
}

bool hasFramebufferObjects(GLContext& c) {
  const char* version = reinterpret_cast<const char*>(c.getString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(c.getString(GL_EXTENSIONS));
  const bool core = version && std::atoi(version) >= 3;
  const bool ext = extensions && std::strstr(extensions, "GL_ARB_framebuffer_object");
  return (core || ext) && c.genFramebuffers && c.deleteFramebuffers && c.bindFramebuffer &&
         c.framebufferRenderbuffer && c.checkFramebufferStatus && c.genRenderbuffers && c.deleteRenderbuffers &&
         c.bindRenderbuffer && c.renderbufferStorage && c.blitFramebuffer;
}

void deleteFrame(GLContext& c) {
  if (!c.frame) return;
  c.bindFramebuffer(GL_FRAMEBUFFER, 0);
  c.deleteFramebuffers(1, &c.frame);
  c.deleteRenderbuffers(1, &c.colorBuffer);
  c.deleteRenderbuffers(1, &c.depthBuffer);
  c.frame = c.colorBuffer = c.depthBuffer = 0;
}

// The offscreen frame of the mode's size, in its colour and depth formats.
void createFrame(GLContext& c, GLenum colorFormat, GLenum depthFormat) {
  c.genFramebuffers(1, &c.frame);
  c.genRenderbuffers(1, &c.colorBuffer);
  c.genRenderbuffers(1, &c.depthBuffer);
  c.bindRenderbuffer(GL_RENDERBUFFER, c.colorBuffer);
  c.renderbufferStorage(GL_RENDERBUFFER, colorFormat, c.width, c.height);
  c.bindRenderbuffer(GL_RENDERBUFFER, c.depthBuffer);
  c.renderbufferStorage(GL_RENDERBUFFER, depthFormat, c.width, c.height);
  c.bindRenderbuffer(GL_RENDERBUFFER, 0);
  c.bindFramebuffer(GL_FRAMEBUFFER, c.frame);
  c.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.colorBuffer);
  c.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c.depthBuffer);
  if (c.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) deleteFrame(c);
}

}  // namespace

bool glAvailable() {
  if (gLibraryState == 0) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    gLibraryState = SDL_GL_LoadLibrary(nullptr) == 0 ? 1 : -1;
  }
  return gLibraryState > 0;
}

GLContext* createGLContext(WindowHandle window, int width, int height, int bitsPerPixel, bool fullScreen,
                           GLContextStep& failed) {
  failed = GLContextStep::none;
  SDL_Window* sdl = static_cast<SDL_Window*>(sdlWindow(window));
  if (!sdl || gCurrent) {
    failed = GLContextStep::window;
    return nullptr;
  }
  const bool full = fullScreen && fullScreenAllowed();
  setWindowSize(window, width, height, full);
  if (full && !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN)) {
    failed = GLContextStep::fullScreen;
    return nullptr;
  }

  // Colour bits and depth bits as the mode's bits per pixel, or the nearest
  // an implementation offers; acceleration is not required.
  const bool sixteen = bitsPerPixel <= 16;
  if (width <= 0 || height <= 0 || !glAvailable()) {
    failed = GLContextStep::pixelFormat;
    return nullptr;
  }
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, sixteen ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, sixteen ? 6 : 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, sixteen ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, sixteen ? 16 : 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  if (!makeOpenGLWindow(sdl)) {
    failed = GLContextStep::pixelFormat;
    return nullptr;
  }

  SDL_GLContext context = SDL_GL_CreateContext(sdl);
  if (!context) {
    failed = GLContextStep::context;
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(sdl, context) != 0) {
    SDL_GL_DeleteContext(context);
    failed = GLContextStep::context;
    return nullptr;
  }

  GLContext* c = new GLContext;
  c->window = window;
  c->sdl = sdl;
  c->context = context;
  c->width = width;
  c->height = height;
  c->fullScreen = full;
  lookUp(c->getString, "glGetString");
  lookUp(c->readPixels, "glReadPixels");
  lookUp(c->readBuffer, "glReadBuffer");
  lookUp(c->pixelStorei, "glPixelStorei");
  lookUp(c->getIntegerv, "glGetIntegerv");
  lookUp(c->isEnabled, "glIsEnabled");
  lookUp(c->enable, "glEnable");
  lookUp(c->disable, "glDisable");
  lookUp(c->isTexture, "glIsTexture");
  lookUp(c->genFramebuffers, "glGenFramebuffers");
  lookUp(c->deleteFramebuffers, "glDeleteFramebuffers");
  lookUp(c->bindFramebuffer, "glBindFramebuffer");
  lookUp(c->framebufferRenderbuffer, "glFramebufferRenderbuffer");
  lookUp(c->checkFramebufferStatus, "glCheckFramebufferStatus");
  lookUp(c->genRenderbuffers, "glGenRenderbuffers");
  lookUp(c->deleteRenderbuffers, "glDeleteRenderbuffers");
  lookUp(c->bindRenderbuffer, "glBindRenderbuffer");
  lookUp(c->renderbufferStorage, "glRenderbufferStorage");
  lookUp(c->blitFramebuffer, "glBlitFramebuffer");
  if (!c->getString || !c->readPixels || !c->readBuffer || !c->pixelStorei || !c->getIntegerv || !c->isEnabled ||
      !c->enable || !c->disable || !c->isTexture) {
    SDL_GL_MakeCurrent(sdl, nullptr);
    SDL_GL_DeleteContext(context);
    delete c;
    failed = GLContextStep::context;
    return nullptr;
  }

  // The window's own buffer keeps the size the window had when it became an
  // OpenGL window under some window systems (the offscreen one among them),
  // so drawing goes to a frame of the mode's size where that is possible.
  if (hasFramebufferObjects(*c)) {
    createFrame(*c, sixteen ? GL_RGB565 : GL_RGBA8, sixteen ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24);
    if (!c->frame && sixteen) createFrame(*c, GL_RGBA8, GL_DEPTH_COMPONENT24);
  }
  gCurrent = c;
  return c;
}

bool makeGLContextCurrent(GLContext* context) {
  if (!context || context != gCurrent) return false;
  if (SDL_GL_GetCurrentContext() == context->context && SDL_GL_GetCurrentWindow() == context->sdl) return true;
  return SDL_GL_MakeCurrent(context->sdl, context->context) == 0;
}

void swapGLContext(GLContext* context) {
  if (!makeGLContextCurrent(context)) return;
  GLContext& c = *context;
  if (!c.frame) {
    SDL_GL_SwapWindow(c.sdl);
    return;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(c.sdl, &w, &h);
  const bool scissor = c.isEnabled(GL_SCISSOR_TEST);
  if (scissor) c.disable(GL_SCISSOR_TEST);
  c.bindFramebuffer(GL_READ_FRAMEBUFFER, c.frame);
  c.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const bool same = w == c.width && h == c.height;
  c.blitFramebuffer(0, 0, c.width, c.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(c.sdl);
  c.bindFramebuffer(GL_FRAMEBUFFER, c.frame);
  if (scissor) c.enable(GL_SCISSOR_TEST);
}

void destroyGLContext(GLContext* context) {
  if (!context || context != gCurrent) return;
  if (makeGLContextCurrent(context)) deleteFrame(*context);
  SDL_GL_MakeCurrent(context->sdl, nullptr);
  SDL_GL_DeleteContext(context->context);
  if (context->fullScreen) setWindowSize(context->window, context->width, context->height, false);
  gCurrent = nullptr;
  delete context;
}

bool readGLFrame(std::vector<uint32_t>& out, int& width, int& height) {
  GLContext* c = gCurrent;
  if (!c || !makeGLContextCurrent(c)) return false;
  width = c->width;
  height = c->height;
  std::vector<uint32_t> raw(size_t(width) * size_t(height));
  GLint oldBuffer = 0;
  if (!c->frame) {
    // The finished frame is in the front buffer after a swap.
    c->getIntegerv(GL_READ_BUFFER, &oldBuffer);
    int doubleBuffered = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered);
    c->readBuffer(doubleBuffered ? GL_FRONT : GL_BACK);
  }
  c->pixelStorei(GL_PACK_ALIGNMENT, 4);
  c->readPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, raw.data());
  if (!c->frame) c->readBuffer(GLenum(oldBuffer));
  out.resize(raw.size());
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = raw.data() + size_t(height - 1 - y) * width;
    uint32_t* dst = out.data() + size_t(y) * width;
    for (int x = 0; x < width; ++x) dst[x] = src[x] & 0x00FFFFFF;
  }
  return true;
}

int countGLTextures(uint32_t highestName) {
  GLContext* c = gCurrent;
  if (!c || !makeGLContextCurrent(c)) return 0;
  int n = 0;
  for (uint32_t name = 1; name <= highestName; ++name) n += c->isTexture(name) ? 1 : 0;
  return n;
}

}  // namespace plat
