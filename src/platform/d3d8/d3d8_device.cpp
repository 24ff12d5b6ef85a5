// The device: life cycle, resource making, states, copies, clears and draws.
// Every call is checked as a Direct3D 8 device checks it, recorded when the
// recording is on, kept in the device's state and, on an OpenGL device,
// carried out by the backend.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/d3d8/d3d8_internal.h"

namespace plat::d3d8 {

namespace {

// Turns device calls into checked state and, where a backend exists, OpenGL work. A typical call
// writes its recording line, asks whether a failure is planted, checks its arguments, and only
// then changes state, so a refused call leaves the state as it was. Draws gather the bound
// streams, indices and shaders into one DrawCall for the backend. Bound resources are held by
// reference count, and a linked list of resources lets reset and destruction find those still
// alive. Opening must come before other use, because it makes the buffers and the first state.
bool isPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

// Halves the larger side down to 1 and counts the steps: 256x64 goes 256, 128, 64, 32, 16, 8, 4,
// 2, 1, which is 9 levels.
uint32_t fullChainLevels(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t side = width > height ? width : height; side > 1; side /= 2) ++levels;
  return levels;
}

// Textures drawn into are in video memory, in a format a back buffer may have.
Result checkTargetUsage(uint32_t usage, Format format, Pool pool) {
  // Depth-stencil textures are not offered at all; the answer is the same whatever the format or
  // pool.
  if (usage & kUsageDepthStencil) return kErrNotAvailable;
  if (!(usage & kUsageRenderTarget)) return kOk;
  if (pool != kPoolDefault) return kErrInvalidCall;
  return format == kFormatR5G6B5 || format == kFormatX8R8G8B8 || format == kFormatA8R8G8B8 ? kOk : kErrNotAvailable;
}

// The colour formats accepted for textures, cube textures and image surfaces alike.
bool textureFormat(Format f) {
  return f == kFormatR5G6B5 || f == kFormatA4R4G4B4 || f == kFormatA8R8G8B8 || f == kFormatX8R8G8B8 ||
         f == kFormatA1R5G5B5 || f == kFormatX1R5G5B5;
}

// Adds up the levels, a side never falling below 1. A 4x2 texture of 3 levels has 8 + 2 + 1 = 11
// pixels, so 44 bytes at 4 bytes a pixel. The sum is kept in 64 bits and capped at the largest
// 32-bit number.
uint32_t levelBytes(uint32_t width, uint32_t height, uint32_t levels, Format format) {
  uint64_t bytes = 0;
  for (uint32_t l = 0; l < levels; ++l) {
    const uint64_t w = width >> l ? width >> l : 1, h = height >> l ? height >> l : 1;
    bytes += w * h * uint64_t(formatBytes(format));
  }
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
}

void formatMatrix(const Matrix& m, char* buffer, size_t size) {
  size_t used = 0;
  for (int i = 0; i < 4 && used < size; ++i)
    for (int j = 0; j < 4 && used < size; ++j) {
      const int n = std::snprintf(buffer + used, size - used, "%s%g", i || j ? " " : "", double(m.m[i][j]));
      if (n < 0) return;
      // snprintf returns the length it wanted, which may pass the end of the buffer. The loop
      // conditions then stop before size - used could wrap around.
      used += size_t(n);
    }
}

}  // namespace

// ---------------------------------------------------------------- life cycle

Device::Device(uint32_t adapter, const PresentParameters& parameters, const DeviceCaps& caps,
               std::shared_ptr<AdapterSet> adapters)
    : mAdapter(adapter), mParameters(parameters), mCaps(caps), mAdapters(std::move(adapters)),
      mState(std::make_unique<DeviceState>()) {}

// Finishes what the constructor began: the surfaces and the default state exist only after this
// succeeds. On a simulated set the backend stays null, and the later tests of mGL turn drawing and
// uploads into checks alone.
Result Device::open(const DeviceHost& host, void* window) {
  if (!mAdapters->simulated) {
    Result error = kErrNotAvailable;
    mGL = GLBackend::open(host, window, mParameters, mParameters.backBufferWidth, mParameters.backBufferHeight, error);
    if (!mGL) return error;
    const uint32_t measured = mGL->textureMemory();
    if (measured) mTextureMemory = measured;
  }
  // Used when there is no backend or it measured nothing, so the adapter's figure sets the budget
  // for textures.
  if (!mTextureMemory) mTextureMemory = mAdapters->adapters[mAdapter].textureMemory;
  // The buffers must come first, since resetState binds the back buffer and takes a reference on
  // it.
  makeBuffers();
  resetState();
  return kOk;
}

// Deletes the old surfaces outright, whatever their reference counts, so the state must have let
// go of them before a second call. Device::reset sees to that.
void Device::makeBuffers() {
  delete mBackBuffer;
  delete mDepthStencil;
  const PresentParameters& p = mParameters;
  mBackBuffer = new Surface(this, Surface::Kind::backBuffer, p.backBufferFormat, p.backBufferWidth,
                            p.backBufferHeight, kPoolDefault, kUsageRenderTarget, false);
  std::snprintf(mBackBuffer->mName, sizeof mBackBuffer->mName, "backBuffer");
  mBackBuffer->mLockable = (p.flags & kPresentFlagLockableBackBuffer) != 0;
  // Cleared because the old surface is already deleted, and without an automatic depth buffer
  // nothing new takes its place.
  mDepthStencil = nullptr;
  if (p.enableAutoDepthStencil) {
    mDepthStencil = new Surface(this, Surface::Kind::depthStencil, p.autoDepthStencilFormat, p.backBufferWidth,
                                p.backBufferHeight, kPoolDefault, kUsageDepthStencil, false);
    std::snprintf(mDepthStencil->mName, sizeof mDepthStencil->mName, "depthStencil");
  }
}

// Lets go of every resource the state holds.
void Device::dropStateReferences() {
  DeviceState& s = *mState;
  for (BaseTexture*& t : s.textures) {
    if (t) t->release();
    // Cleared at once so that a second pass releases nothing twice. A reset does run this twice:
    // once itself and once through resetState.
    t = nullptr;
  }
  for (StreamSource& stream : s.streams) {
    if (stream.buffer) stream.buffer->release();
    stream = StreamSource{};
  }
  if (s.indices) s.indices->release();
  s.indices = nullptr;
  if (s.renderTarget) s.renderTarget->release();
  if (s.depthStencil) s.depthStencil->release();
  s.renderTarget = s.depthStencil = nullptr;
}

// Brings the state back to that of a new device and binds the current buffers. It must run after
// makeBuffers, because the viewport and bound surfaces follow the new parameters.
void Device::resetState() {
  DeviceState& s = *mState;
  dropStateReferences();
  s.baseVertexIndex = 0;
  setDefaultStates(s);
  // Set after the general defaults, so that depth testing starts on only when the device has its
  // own depth buffer.
  s.renderStates[kRsZEnable] = mParameters.enableAutoDepthStencil ? kZBufferOn : kZBufferOff;
  s.viewport = Viewport{0, 0, mParameters.backBufferWidth, mParameters.backBufferHeight, 0.0f, 1.0f};
  s.vertexShader = 0;
  s.pixelShader = 0;
  s.vertexProgram = nullptr;
  s.pixelProgram = nullptr;
  std::memset(s.vertexConstants, 0, sizeof s.vertexConstants);
  std::memset(s.pixelConstants, 0, sizeof s.pixelConstants);
  s.renderTarget = mBackBuffer;
  // The state holds its own reference besides the device's pointer, so that binding another target
  // can release this one like any other surface.
  mBackBuffer->addRef();
  s.depthStencil = mDepthStencil;
  if (mDepthStencil) mDepthStencil->addRef();
  mInScene = false;
}

Device::~Device() {
  // The state's references go first, while the device and its resource list are still whole for
  // any resource that this release destroys.
  dropStateReferences();
  // Resources the program still holds outlive the device without it.
  while (mResources) {
    Resource* r = mResources;
    // Unlinking moves the head of the list on, which is what ends the loop, and it leaves the
    // resource without neighbours before it is detached.
    unlink(r);
    r->detach();
  }
  delete mBackBuffer;
  delete mDepthStencil;
  // The backend is let go last, after the resources are detached and the device's own surfaces
  // deleted.
  mGL.reset();
}

uint32_t Device::addRef() { return ++mRefs; }

uint32_t Device::release() {
  const uint32_t left = --mRefs;
  // Recorded before the delete because counting the resources reads the device's list. After the
  // delete only the local count is used.
  record("release device -> %u (%u resources alive)", left, liveResources());
  if (left == 0) delete this;
  return left;
}

void Device::record(const char* format, ...) {
  va_list args;
  va_start(args, format);
  recordFormatted(format, args);
  va_end(args);
}

// Asked after the call is recorded, so a planted failure still shows its line. It generally comes
// before the argument checks too, so a call with bad arguments also counts towards the skips; the
// making methods check for a null output first.
bool Device::failing(const char* method, Result& code) { return mAdapters->fail(method, code); }

// Puts the resource at the head of the list, so the newest comes first and linking takes the same
// time however many are alive.
void Device::link(Resource* r) {
  r->mPrev = nullptr;
  r->mNext = mResources;
  if (mResources) mResources->mPrev = r;
  mResources = r;
}

// Works for the head, the middle and the tail. A resource already out of the list has no
// neighbours and is not the head, so unlinking it again changes nothing.
void Device::unlink(Resource* r) {
  if (r->mPrev)
    r->mPrev->mNext = r->mNext;
  else if (mResources == r)
    mResources = r->mNext;
  if (r->mNext) r->mNext->mPrev = r->mPrev;
  r->mNext = r->mPrev = nullptr;
}

uint32_t Device::nextId(const char* kind) { return ++mIds[kind]; }

uint32_t Device::liveResources() const {
  uint32_t n = 0;
  for (const Resource* r = mResources; r; r = r->mNext) ++n;
  return n;
}

// Counts what would block a reset: resources in the default pool that are still linked to the
// device.
uint32_t Device::defaultPoolResources() const {
  uint32_t n = 0;
  for (const Resource* r = mResources; r; r = r->mNext) n += r->mPool == kPoolDefault ? 1 : 0;
  return n;
}

// Compares with what is left rather than adding first, which could overflow. With 100 in total and
// 90 used, a request for 20 fails against the 10 left. A request for 0, as for the other pools,
// succeeds.
bool Device::reserveTextureMemory(uint32_t bytes) {
  if (bytes > mTextureMemory - mTextureMemoryUsed) return false;
  mTextureMemoryUsed += bytes;
  return true;
}

// Stops at zero, so returning more than is in use can't wrap the counter round to a huge number.
void Device::returnTextureMemory(uint32_t bytes) { mTextureMemoryUsed -= bytes < mTextureMemoryUsed ? bytes : mTextureMemoryUsed; }

uint32_t Device::availableTextureMemory() const { return mTextureMemory - mTextureMemoryUsed; }

Result Device::getDeviceCaps(DeviceCaps& out) const {
  out = mCaps;
  return kOk;
}

// In a window the display keeps its desktop mode, so that is the answer. In full screen the mode
// is the one the back buffer was made with.
Result Device::getDisplayMode(DisplayMode& out) const {
  if (mParameters.windowed) {
    out = mAdapters->adapters[mAdapter].desktop;
  } else {
    out = DisplayMode{mParameters.backBufferWidth, mParameters.backBufferHeight, mParameters.fullScreenRefreshRate,
                      mParameters.backBufferFormat};
  }
  return kOk;
}

// Remakes the buffers and state with new parameters. The checks work on a copy, so a refused reset
// changes neither the device's parameters nor the caller's. On success the caller's structure
// receives the values filled in here.
Result Device::reset(PresentParameters& p) {
  record("reset %ux%u %s buffers %u %s depth %s (%u default-pool resources alive)", p.backBufferWidth,
         p.backBufferHeight, formatName(p.backBufferFormat), p.backBufferCount, p.windowed ? "windowed" : "fullScreen",
         p.enableAutoDepthStencil ? formatName(p.autoDepthStencilFormat) : "none", defaultPoolResources());
  Result code = kOk;
  if (failing("reset", code)) return code;
  // Every default-pool resource must be gone before the device can be made new.
  if (defaultPoolResources() > 0) return kErrInvalidCall;
  const AdapterInfo& a = mAdapters->adapters[mAdapter];
  PresentParameters n = p;
  // Zero buffers is taken to mean one; more than three are refused.
  if (n.backBufferCount == 0) n.backBufferCount = 1;
  if (n.backBufferCount > 3 || n.multiSampleType != 0) return kErrInvalidCall;
  if (n.windowed) {
    // Only a windowed device may leave the format open, in which case the desktop's format is
    // taken and then checked like any other.
    if (n.backBufferFormat == kFormatUnknown) n.backBufferFormat = a.desktop.format;
    if (!windowedFormat(n.backBufferFormat)) return kErrInvalidCall;
    // A zero side keeps the present one: asking for 0x600 on an 800x500 back buffer gives 800x600.
    if (n.backBufferWidth == 0) n.backBufferWidth = mParameters.backBufferWidth;
    if (n.backBufferHeight == 0) n.backBufferHeight = mParameters.backBufferHeight;
  } else {
    bool listed = false;
    // Full screen needs an exact entry in the adapter's list: width, height and format must all
    // match, so a listed size in an unlisted format is refused.
    for (const DisplayMode& m : a.modes)
      listed = listed || (m.width == n.backBufferWidth && m.height == n.backBufferHeight &&
                          m.format == n.backBufferFormat);
    if (!listed) return kErrInvalidCall;
  }
  if (n.enableAutoDepthStencil) {
    bool accepted = false;
    for (Format f : a.depthFormats) accepted = accepted || f == n.autoDepthStencilFormat;
    if (!accepted) return kErrInvalidCall;
  }
  // The last step that can fail, placed before the state is dropped, so that a failure here leaves
  // the device's bindings and surfaces in place.
  if (mGL && !mGL->resizeBackBuffer(n.backBufferWidth, n.backBufferHeight, n.backBufferFormat,
                                    n.enableAutoDepthStencil ? n.autoDepthStencilFormat : kFormatUnknown))
    return kErrOutOfVideoMemory;
  // The references must go while the old surfaces still exist, because makeBuffers deletes them.
  // The new parameters must also be stored before makeBuffers and resetState read them.
  dropStateReferences();
  p = n;
  mParameters = n;
  makeBuffers();
  resetState();
  return kOk;
}

Result Device::present(const Rect* source, const Rect* destination, void* window, const void* dirtyRegion) {
  record("present");
  Result code = kOk;
  if (failing("present", code)) return code;
  // Only the whole back buffer shown in the device's own window is supported, so each of the four
  // arguments must be null.
  if (source || destination || window || dirtyRegion) return kErrInvalidCall;
  if (mBackBuffer->mLocked) return kErrInvalidCall;
  if (mGL) mGL->present();
  return kOk;
}

Result Device::getBackBuffer(uint32_t index, Surface** out) {
  record("getBackBuffer %u", index);
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  // An index below the buffer count gives the same single surface, whichever index it is. The
  // caller gets a reference of its own and must release it.
  if (index >= mParameters.backBufferCount) return kErrInvalidCall;
  *out = mBackBuffer;
  mBackBuffer->addRef();
  return kOk;
}

// There is a target to hand out whenever the device is open: resetState binds the back buffer, and
// setRenderTarget swaps it only for another surface. The caller must release the reference it
// gets.
Result Device::getRenderTarget(Surface** out) {
  record("getRenderTarget");
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  if (failing("getRenderTarget", code)) return code;
  *out = mState->renderTarget;
  (*out)->addRef();
  return kOk;
}

Result Device::getDepthStencilSurface(Surface** out) {
  record("getDepthStencilSurface");
  if (!out) return kErrInvalidCall;
  *out = mState->depthStencil;
  // Having no depth surface bound is an ordinary answer with its own code, and the output is null
  // then.
  if (!*out) return kErrNotFound;
  (*out)->addRef();
  return kOk;
}

Result Device::createDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                         Surface** out) {
  record("createDepthStencilSurface %ux%u %s", width, height, formatName(format));
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  if (failing("createDepthStencilSurface", code)) return code;
  // Sides run from 1 to 4096, and multisampling is not offered.
  if (width == 0 || height == 0 || width > 4096 || height > 4096 || multiSample != 0) return kErrInvalidCall;
  bool accepted = false;
  for (Format f : mAdapters->adapters[mAdapter].depthFormats) accepted = accepted || f == format;
  if (!accepted) return kErrNotAvailable;
  Surface* s = new Surface(this, Surface::Kind::depthStencil, format, width, height, kPoolDefault, kUsageDepthStencil,
                           true);
  // Without a backend the surface still exists for checks and binding.
  if (mGL) mGL->createDepthSurface(*s);
  *out = s;
  // A second line gives the name the new surface has in later lines, as the other making methods
  // do.
  record("-> %s", s->mName);
  return kOk;
}

Result Device::setRenderTarget(Surface* target, Surface* depth) {
  record("setRenderTarget %s %s", target ? target->mName : "current", depth ? depth->mName : "none");
  Result code = kOk;
  if (failing("setRenderTarget", code)) return code;
  DeviceState& s = *mState;
  // A null target keeps the current one, so a caller can change the depth surface alone. A null
  // depth, in contrast, means drawing without one.
  Surface* colour = target ? target : s.renderTarget;
  if (target && (target->mDevice != this || !(target->mUsage & kUsageRenderTarget) ||
                 (target->mKind != Surface::Kind::backBuffer && target->mKind != Surface::Kind::textureLevel &&
                  target->mKind != Surface::Kind::cubeFaceLevel)))
    return kErrInvalidCall;
  // The depth surface may be larger than the colour surface but not smaller on either side:
  // 512x512 serves a 256x256 target, 512x128 does not.
  if (depth && (depth->mDevice != this || depth->mKind != Surface::Kind::depthStencil ||
                depth->mWidth < colour->mWidth || depth->mHeight < colour->mHeight))
    return kErrInvalidCall;
  // The back buffer draws with its own depth-stencil surface or none.
  if (colour->mKind == Surface::Kind::backBuffer && depth && depth != mDepthStencil) return kErrInvalidCall;
  if (colour->mLocked) return kErrInvalidCall;
  // The new references are taken before the old ones are released. Binding the same surface again
  // could otherwise drop its last reference and leave a dead pointer.
  colour->addRef();
  if (depth) depth->addRef();
  if (s.renderTarget) s.renderTarget->release();
  if (s.depthStencil) s.depthStencil->release();
  s.renderTarget = colour;
  s.depthStencil = depth;
  // A new target resets the viewport to its full size, so a caller wanting a smaller one must set
  // it after this call.
  s.viewport = Viewport{0, 0, colour->mWidth, colour->mHeight, 0.0f, 1.0f};
  return kOk;
}

// ---------------------------------------------------------------- making resources

Result Device::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                             Texture** out) {
  record("createTexture %ux%u levels %u usage 0x%X %s %s", width, height, levels, usage, formatName(format),
         poolName(pool));
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  if (failing("createTexture", code)) return code;
  if (!textureFormat(format) || width == 0 || height == 0 || width > mCaps.maxTextureWidth ||
      height > mCaps.maxTextureHeight || !isPowerOfTwo(width) || !isPowerOfTwo(height) || pool > kPoolSystemMemory)
    return kErrInvalidCall;
  if (Result r = checkTargetUsage(usage, format, pool); r != kOk) return r;
  const uint32_t chain = fullChainLevels(width, height);
  // Zero levels asks for the full chain. A 64x16 texture has 7 levels, so a request for 8 is
  // refused below.
  if (levels == 0) levels = chain;
  if (levels > chain) return kErrInvalidCall;
  // Only the default pool counts against the texture memory; textures in the other pools reserve 0
  // bytes.
  const uint32_t bytes = pool == kPoolDefault ? levelBytes(width, height, levels, format) : 0;
  // Reserving comes after the checks, so no later refusal has to give the bytes back.
  if (!reserveTextureMemory(bytes)) return kErrOutOfVideoMemory;
  Texture* t = new Texture(this, width, height, levels, usage, format, pool);
  // The texture carries the amount charged for it, so that the same figure is at hand when the
  // memory is returned.
  t->mBytes = bytes;
  if (mGL) mGL->createTexture(*t, width, false);
  *out = t;
  record("-> %s", t->mName);
  return kOk;
}

Result Device::createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                 CubeTexture** out) {
  record("createCubeTexture %u levels %u usage 0x%X %s %s", edge, levels, usage, formatName(format), poolName(pool));
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  if (failing("createCubeTexture", code)) return code;
  // A simulated adapter described with cube=0 ends here, before the size and format are looked at.
  if (!(mCaps.textureCaps & kTextureCapsCubeMap)) return kErrNotAvailable;
  if (!textureFormat(format) || !isPowerOfTwo(edge) || edge > mCaps.maxTextureWidth || pool > kPoolSystemMemory)
    return kErrInvalidCall;
  if (Result r = checkTargetUsage(usage, format, pool); r != kOk) return r;
  const uint32_t chain = fullChainLevels(edge, edge);
  if (levels == 0) levels = chain;
  if (levels > chain) return kErrInvalidCall;
  // Six faces, each with its own chain: an edge of 256 with one level at 4 bytes a pixel takes 256
  // * 256 * 4 * 6 = 1572864 bytes.
  const uint32_t bytes = pool == kPoolDefault ? levelBytes(edge, edge, levels, format) * 6 : 0;
  if (!reserveTextureMemory(bytes)) return kErrOutOfVideoMemory;
  CubeTexture* t = new CubeTexture(this, edge, levels, usage, format, pool);
  t->mBytes = bytes;
  if (mGL) mGL->createTexture(*t, edge, true);
  *out = t;
  record("-> %s", t->mName);
  return kOk;
}

Result Device::createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out) {
  record("createVertexBuffer %u usage 0x%X format 0x%X %s", length, usage, fvf, poolName(pool));
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  if (failing("createVertexBuffer", code)) return code;
  // At most 256 MB, and never empty. Buffers are not charged to the texture memory, even in the
  // default pool.
  if (length == 0 || length > (256u << 20) || pool > kPoolSystemMemory) return kErrInvalidCall;
  VertexBuffer* b = new VertexBuffer(this, length, usage, fvf, pool);
  if (mGL) mGL->createBuffer(*b);
  *out = b;
  record("-> %s", b->mName);
  return kOk;
}

Result Device::createIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** out) {
  record("createIndexBuffer %u usage 0x%X %s %s", length, usage, formatName(format), poolName(pool));
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  if (failing("createIndexBuffer", code)) return code;
  // Only 16-bit and 32-bit indices exist, and the draw calls rely on it: they treat whatever is
  // not 32-bit as 16-bit.
  if (length == 0 || length > (256u << 20) || pool > kPoolSystemMemory ||
      (format != kFormatIndex16 && format != kFormatIndex32))
    return kErrInvalidCall;
  IndexBuffer* b = new IndexBuffer(this, length, usage, format, pool);
  if (mGL) mGL->createBuffer(*b);
  *out = b;
  record("-> %s", b->mName);
  return kOk;
}

Result Device::createImageSurface(uint32_t width, uint32_t height, Format format, Surface** out) {
  record("createImageSurface %ux%u %s", width, height, formatName(format));
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  if (failing("createImageSurface", code)) return code;
  if (!textureFormat(format) || width == 0 || height == 0 || width > 4096 || height > 4096) return kErrInvalidCall;
  // An image surface lives in system memory alone, so there is nothing for the backend to make,
  // and it does not stand in the way of a reset.
  Surface* s = new Surface(this, Surface::Kind::image, format, width, height, kPoolSystemMemory, 0, true);
  *out = s;
  record("-> %s", s->mName);
  return kOk;
}

Result Device::copyRects(Surface* source, const Rect* sourceRects, uint32_t count, Surface* destination,
                         const Point* points) {
  record("copyRects %s -> %s (%u rectangles)", source ? source->mName : "none", destination ? destination->mName : "none",
         count);
  Result code = kOk;
  if (failing("copyRects", code)) return code;
  if (!source || !destination || source == destination || (count && !sourceRects)) return kErrInvalidCall;
  // Pixels are copied byte for byte without conversion, hence the equal formats. A locked surface
  // may be in the middle of being written.
  if (source->mFormat != destination->mFormat || source->mLocked || destination->mLocked) return kErrInvalidCall;
  // The source must be memory the processor holds; the destination may be a texture level in video memory.
  if (!source->hasMemory() || source->mKind == Surface::Kind::backBuffer) return kErrInvalidCall;
  if (destination->mKind == Surface::Kind::backBuffer || destination->mKind == Surface::Kind::depthStencil)
    return kErrInvalidCall;

  std::vector<Rect> rects;
  std::vector<Point> corners;
  // No rectangles means the whole source, placed at the destination's top left corner; any points
  // given are not used then.
  if (count == 0) {
    rects.push_back(Rect{0, 0, int32_t(source->mWidth), int32_t(source->mHeight)});
    corners.push_back(Point{0, 0});
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      rects.push_back(sourceRects[i]);
      // Without points each rectangle lands at the same place in the destination as it had in the
      // source.
      corners.push_back(points ? points[i] : Point{sourceRects[i].left, sourceRects[i].top});
    }
  }
  // All rectangles are checked before the first one is copied, so a bad one late in the list
  // leaves the destination untouched.
  for (size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    const Point& c = corners[i];
    // Rectangles must be non-empty and lie inside both surfaces; nothing is clipped. The corner
    // sums are done in 64 bits so that a huge corner can't wrap round into range.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > int32_t(source->mWidth) ||
        r.bottom > int32_t(source->mHeight) || c.x < 0 || c.y < 0 ||
        int64_t(c.x) + (r.right - r.left) > int64_t(destination->mWidth) ||
        int64_t(c.y) + (r.bottom - r.top) > int64_t(destination->mHeight))
      return kErrInvalidCall;
  }

  const size_t bpp = size_t(formatBytes(source->mFormat));
  for (size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    const Point& c = corners[i];
    const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
    // Start of the rectangle in the source: with left 2, top 3, a pitch of 64 and 4 bytes a pixel,
    // that is 3 * 64 + 2 * 4 = 200 bytes in.
    const uint8_t* from = source->mMemory.data() + size_t(r.top) * source->pitch() + size_t(r.left) * bpp;
    // Copied row by row because the two surfaces may have different pitches.
    if (destination->hasMemory()) {
      for (uint32_t y = 0; y < h; ++y)
        std::memcpy(destination->mMemory.data() + (size_t(c.y) + y) * destination->pitch() + size_t(c.x) * bpp,
                    from + size_t(y) * source->pitch(), w * bpp);
    }
    // A level of a texture is also sent to the backend, straight from the source's memory, so the
    // memory copy and the OpenGL texture stay alike.
    if (mGL && destination->mContainer)
      mGL->uploadLevel(*destination->mContainer, destination->mFace, destination->mLevel, uint32_t(c.x), uint32_t(c.y),
                       w, h, from, source->pitch());
  }
  return kOk;
}

// ---------------------------------------------------------------- scenes and clears

Result Device::beginScene() {
  record("beginScene");
  Result code = kOk;
  if (failing("beginScene", code)) return code;
  // Scenes don't nest. The flag is what prepareDraw looks at, so a draw outside a scene is
  // refused.
  if (mInScene) return kErrInvalidCall;
  mInScene = true;
  return kOk;
}

Result Device::endScene() {
  record("endScene");
  Result code = kOk;
  if (failing("endScene", code)) return code;
  if (!mInScene) return kErrInvalidCall;
  mInScene = false;
  return kOk;
}

Result Device::clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
  record("clear%s%s%s 0x%08X %g %u (%u rectangles)", flags & kClearTarget ? " target" : "",
         flags & kClearZBuffer ? " zBuffer" : "", flags & kClearStencil ? " stencil" : "", color, double(z), stencil,
         count);
  Result code = kOk;
  if (failing("clear", code)) return code;
  // At least one thing to clear must be asked for, and an unknown flag refuses the whole call.
  if ((count && !rects) || !flags || (flags & ~(kClearTarget | kClearZBuffer | kClearStencil))) return kErrInvalidCall;
  const Surface* depth = mState->depthStencil;
  // Depth and stencil can be cleared only if the bound surface has them; asking for either without
  // it fails the call rather than clearing the rest.
  if ((flags & kClearZBuffer) && !depth) return kErrInvalidCall;
  if ((flags & kClearStencil) && (!depth || !hasStencil(depth->mFormat))) return kErrInvalidCall;
  if (z < 0.0f || z > 1.0f) return kErrInvalidCall;
  // Within the viewport only.
  const Viewport& v = mState->viewport;
  const Rect port{int32_t(v.x), int32_t(v.y), int32_t(v.x + v.width), int32_t(v.y + v.height)};
  std::vector<Rect> areas;
  if (count == 0) areas.push_back(port);
  for (uint32_t i = 0; i < count; ++i) {
    Rect r = rects[i];
    // Each rectangle is cut to the viewport: with a viewport from 100 to 300, a rectangle from 50
    // to 150 becomes 100 to 150.
    if (r.left < port.left) r.left = port.left;
    if (r.top < port.top) r.top = port.top;
    if (r.right > port.right) r.right = port.right;
    if (r.bottom > port.bottom) r.bottom = port.bottom;
    // A rectangle wholly outside the viewport has its edges crossed by the cutting and is dropped.
    // If none is left, the call succeeds without reaching the backend.
    if (r.left < r.right && r.top < r.bottom) areas.push_back(r);
  }
  if (mGL && !areas.empty()) mGL->clear(*mState, areas, flags, color, z, stencil);
  return kOk;
}

// ---------------------------------------------------------------- states

Result Device::setTransform(TransformState state, const Matrix& m) {
  // Sixteen numbers in the short form of %g; formatMatrix cuts the text if they don't fit.
  char name[32], numbers[320];
  formatMatrix(m, numbers, sizeof numbers);
  record("setTransform %s %s", transformName(state, name, sizeof name), numbers);
  Result code = kOk;
  if (failing("setTransform", code)) return code;
  DeviceState& s = *mState;
  if (state == kTransformWorld)
    s.world = m;
  else if (state == kTransformView)
    s.view = m;
  else if (state == kTransformProjection)
    s.projection = m;
  else if (state >= kTransformTexture0 && state < kTransformTexture0 + kMaxTextureStages)
    s.textureTransforms[state - kTransformTexture0] = m;
  else
    return kErrInvalidCall;
  return kOk;
}

// Reads the same slots setTransform fills. It is neither recorded nor open to planted failures,
// and an unknown state leaves the output as it was.
Result Device::getTransform(TransformState state, Matrix& out) const {
  const DeviceState& s = *mState;
  if (state == kTransformWorld)
    out = s.world;
  else if (state == kTransformView)
    out = s.view;
  else if (state == kTransformProjection)
    out = s.projection;
  else if (state >= kTransformTexture0 && state < kTransformTexture0 + kMaxTextureStages)
    out = s.textureTransforms[state - kTransformTexture0];
  else
    return kErrInvalidCall;
  return kOk;
}

Result Device::setViewport(const Viewport& v) {
  record("setViewport %u %u %u %u %g %g", v.x, v.y, v.width, v.height, double(v.minZ), double(v.maxZ));
  Result code = kOk;
  if (failing("setViewport", code)) return code;
  const Surface* target = mState->renderTarget;
  // The sums are made in 64 bits so that a large x plus width can't wrap. The depth tests are
  // written as a negated "in range", which also refuses a value that is not a number.
  if (v.width == 0 || v.height == 0 || uint64_t(v.x) + v.width > target->mWidth ||
      uint64_t(v.y) + v.height > target->mHeight || !(v.minZ >= 0.0f && v.minZ <= 1.0f) ||
      !(v.maxZ >= 0.0f && v.maxZ <= 1.0f))
    return kErrInvalidCall;
  mState->viewport = v;
  return kOk;
}

Result Device::getViewport(Viewport& out) const {
  out = mState->viewport;
  return kOk;
}

Result Device::setMaterial(const Material& m) {
  record("setMaterial diffuse %g %g %g %g ambient %g %g %g %g specular %g %g %g %g emissive %g %g %g %g power %g",
         double(m.diffuse.r), double(m.diffuse.g), double(m.diffuse.b), double(m.diffuse.a), double(m.ambient.r),
         double(m.ambient.g), double(m.ambient.b), double(m.ambient.a), double(m.specular.r), double(m.specular.g),
         double(m.specular.b), double(m.specular.a), double(m.emissive.r), double(m.emissive.g), double(m.emissive.b),
         double(m.emissive.a), double(m.power));
  Result code = kOk;
  if (failing("setMaterial", code)) return code;
  mState->material = m;
  return kOk;
}

Result Device::getMaterial(Material& out) const {
  out = mState->material;
  return kOk;
}

Result Device::setLight(uint32_t index, const Light& l) {
  record("setLight %u type %u diffuse %g %g %g %g specular %g %g %g %g ambient %g %g %g %g direction %g %g %g", index,
         uint32_t(l.type), double(l.diffuse.r), double(l.diffuse.g), double(l.diffuse.b), double(l.diffuse.a),
         double(l.specular.r), double(l.specular.g), double(l.specular.b), double(l.specular.a), double(l.ambient.r),
         double(l.ambient.g), double(l.ambient.b), double(l.ambient.a), double(l.direction.x), double(l.direction.y),
         double(l.direction.z));
  Result code = kOk;
  if (failing("setLight", code)) return code;
  // One directional light is what the capabilities promise, so other types and indices are
  // refused.
  if (index != 0 || l.type != kLightDirectional) return kErrInvalidCall;
  // A zero vector points nowhere, so the light would have no direction to shine along.
  if (l.direction.x == 0.0f && l.direction.y == 0.0f && l.direction.z == 0.0f) return kErrInvalidCall;
  mState->light = l;
  // Remembers that a light was given, so that lightEnable does not put its default in place.
  // Setting a light does not switch it on.
  mState->lightSet = true;
  return kOk;
}

Result Device::lightEnable(uint32_t index, bool enable) {
  record("lightEnable %u %d", index, enable ? 1 : 0);
  Result code = kOk;
  if (failing("lightEnable", code)) return code;
  if (index != 0) return kErrInvalidCall;
  if (enable && !mState->lightSet) {
    // Enabling a light never set gives the default white light along +z.
    mState->light = Light{};
    mState->light.diffuse = ColorValue{1, 1, 1, 0};
    mState->light.direction = Vector3{0, 0, 1};
    mState->lightSet = true;
  }
  mState->lightEnabled = enable;
  return kOk;
}

Result Device::setRenderState(RenderState state, uint32_t value) {
  // The value's text is built only when it will be written, which spares this work on a call made
  // very often.
  if (recordingOn()) {
    char text[64];
    describeRenderStateValue(state, value, text, sizeof text);
    const char* name = renderStateName(state);
    if (name)
      record("setRenderState %s %s", name, text);
    else
      record("setRenderState %u %s", uint32_t(state), text);
  }
  Result code = kOk;
  if (failing("setRenderState", code)) return code;
  // The limit guards the array index below. The value itself is stored as given.
  if (state >= kRenderStateCount) return kErrInvalidCall;
  mState->renderStates[state] = value;
  return kOk;
}

Result Device::getRenderState(RenderState state, uint32_t& out) const {
  if (state >= kRenderStateCount) return kErrInvalidCall;
  out = mState->renderStates[state];
  return kOk;
}

Result Device::setTexture(uint32_t stage, BaseTexture* texture) {
  record("setTexture %u %s", stage, texture ? texture->mName : "none");
  Result code = kOk;
  if (failing("setTexture", code)) return code;
  if (stage >= kMaxTextureStages || (texture && texture->mDevice != this)) return kErrInvalidCall;
  // Taken before the old texture is released, so that setting the texture already bound to this
  // stage can't destroy it.
  if (texture) texture->addRef();
  if (mState->textures[stage]) mState->textures[stage]->release();
  mState->textures[stage] = texture;
  return kOk;
}

Result Device::setTextureStageState(uint32_t stage, StageState state, uint32_t value) {
  if (recordingOn()) {
    char text[64];
    describeStageStateValue(state, value, text, sizeof text);
    const char* name = stageStateName(state);
    if (name)
      record("setTextureStageState %u %s %s", stage, name, text);
    else
      record("setTextureStageState %u %u %s", stage, uint32_t(state), text);
  }
  Result code = kOk;
  if (failing("setTextureStageState", code)) return code;
  // Both numbers index the table below, so both must be in range. As with render states, the value
  // is stored without being judged.
  if (stage >= kMaxTextureStages || state >= kStageStateCount) return kErrInvalidCall;
  mState->stageStates[stage][state] = value;
  return kOk;
}

Result Device::getTextureStageState(uint32_t stage, StageState state, uint32_t& out) const {
  if (stage >= kMaxTextureStages || state >= kStageStateCount) return kErrInvalidCall;
  out = mState->stageStates[stage][state];
  return kOk;
}

// ---------------------------------------------------------------- shader programs

Result Device::createVertexShader(const VertexElement* declaration, uint32_t elementCount, const char* program,
                                  uint32_t* handle) {
  record("createVertexShader (%u elements, %zu characters)", elementCount, program ? std::strlen(program) : size_t(0));
  if (!handle) return kErrInvalidCall;
  *handle = 0;
  Result code = kOk;
  if (failing("createVertexShader", code)) return code;
  if (shaderMajorVersion(mCaps.vertexShaderVersion) == 0) return kErrNotAvailable;
  if (!program || !*program || !declaration || elementCount == 0 || elementCount > kVertexInputRegisters)
    return kErrInvalidCall;
  auto shader = std::make_unique<VertexShaderProgram>();
  for (uint32_t i = 0; i < elementCount; ++i) {
    const VertexElement& e = declaration[i];
    const uint32_t bytes = declarationTypeBytes(e.type);
    // A type of unknown size is refused, and so is a second element for the same register: an
    // offset of zero or more marks a register as already filled.
    if (e.stream >= kMaxStreams || e.reg >= kVertexInputRegisters || bytes == 0 || shader->offset[e.reg] >= 0)
      return kErrInvalidCall;
    // Elements are packed in the order declared, each stream on its own. A 12-byte and then a
    // 4-byte element in stream 0 get offsets 0 and 12, and the stream then needs 16 bytes a
    // vertex.
    shader->offset[e.reg] = int32_t(shader->streamBytes[e.stream]);
    shader->stream[e.reg] = e.stream;
    shader->type[e.reg] = e.type;
    shader->streamBytes[e.stream] += bytes;
    shader->elements.push_back(e);
  }
  shader->source = program;
  shader->handle = mNextShaderHandle;
  // The backend tries the program before a handle is spent, so a refused one leaves neither an
  // entry nor a gap in the numbers.
  if (mGL && !mGL->checkVertexProgram(*shader)) return kErrInvalidCall;
  // Vertex and pixel programs draw from the same counter, so a number never names one of each, and
  // forgetShader needs only the handle.
  ++mNextShaderHandle;
  *handle = shader->handle;
  // The map now owns the program and the local pointer is empty, which is why the next line reads
  // the handle from the output.
  mVertexShaders[shader->handle] = std::move(shader);
  record("-> 0x%X", *handle);
  return kOk;
}

Result Device::deleteVertexShader(uint32_t handle) {
  record("deleteVertexShader 0x%X", handle);
  auto it = mVertexShaders.find(handle);
  if (it == mVertexShaders.end()) return kErrInvalidCall;
  // The state holds a plain pointer to the program the map owns. It must be cleared before the
  // erase, or the next draw would use freed memory.
  if (mState->vertexShader == handle) {
    mState->vertexShader = 0;
    mState->vertexProgram = nullptr;
  }
  if (mGL) mGL->forgetShader(handle);
  mVertexShaders.erase(it);
  return kOk;
}

Result Device::createPixelShader(const char* program, uint32_t* handle) {
  record("createPixelShader (%zu characters)", program ? std::strlen(program) : size_t(0));
  if (!handle) return kErrInvalidCall;
  *handle = 0;
  Result code = kOk;
  if (failing("createPixelShader", code)) return code;
  // Simulated adapters described with shaders=0 have version 0 and stop here, whatever the program
  // text.
  if (shaderMajorVersion(mCaps.pixelShaderVersion) == 0) return kErrNotAvailable;
  if (!program || !*program) return kErrInvalidCall;
  auto shader = std::make_unique<PixelShaderProgram>();
  shader->source = program;
  shader->handle = mNextShaderHandle;
  if (mGL && !mGL->checkPixelProgram(*shader)) return kErrInvalidCall;
  ++mNextShaderHandle;
  *handle = shader->handle;
  mPixelShaders[shader->handle] = std::move(shader);
  record("-> 0x%X", *handle);
  return kOk;
}

Result Device::deletePixelShader(uint32_t handle) {
  record("deletePixelShader 0x%X", handle);
  auto it = mPixelShaders.find(handle);
  if (it == mPixelShaders.end()) return kErrInvalidCall;
  // As with vertex programs, a bound program is unbound first, because the erase below frees what
  // the state points to.
  if (mState->pixelShader == handle) {
    mState->pixelShader = 0;
    mState->pixelProgram = nullptr;
  }
  if (mGL) mGL->forgetShader(handle);
  mPixelShaders.erase(it);
  return kOk;
}

namespace {

// Writes four numbers for each register. It reads count * 4 floats without checking, so callers
// must test the pointer and limit the count before calling. The text is cut when the buffer is
// full.
void recordConstants(Device& device, const char* what, uint32_t reg, const float* values, uint32_t count) {
  if (!recordingOn()) return;
  char numbers[640];
  size_t used = 0;
  for (uint32_t i = 0; i < count * 4 && used < sizeof numbers - 1; ++i) {
    const int n = std::snprintf(numbers + used, sizeof numbers - used, "%s%g", i ? " " : "", double(values[i]));
    if (n < 0) break;
    used += size_t(n);
  }
  device.record("%s %u %s", what, reg, numbers);
}

}  // namespace

Result Device::setVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  const float* values = static_cast<const float*>(data);
  // Recording comes before the full checks, so this line does its own: a null pointer or an
  // oversized count is not read.
  if (values && count <= kVertexShaderConstants) recordConstants(*this, "setVertexShaderConstant", reg, values, count);
  Result code = kOk;
  if (failing("setVertexShaderConstant", code)) return code;
  // Written as a subtraction so that reg + count can't overflow; the test of reg before it keeps
  // the difference positive. With 8 registers, starting at 6 allows a count of up to 2.
  if (!data || count == 0 || reg >= kVertexShaderConstants || count > kVertexShaderConstants - reg)
    return kErrInvalidCall;
  // A register is four floats, 16 bytes.
  std::memcpy(mState->vertexConstants[reg], data, size_t(count) * 16);
  return kOk;
}

Result Device::setPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  const float* values = static_cast<const float*>(data);
  if (values && count <= kPixelShaderConstants) recordConstants(*this, "setPixelShaderConstant", reg, values, count);
  Result code = kOk;
  if (failing("setPixelShaderConstant", code)) return code;
  // The same range rule as for vertex constants, against the smaller or larger pixel register
  // count as defined.
  if (!data || count == 0 || reg >= kPixelShaderConstants || count > kPixelShaderConstants - reg)
    return kErrInvalidCall;
  std::memcpy(mState->pixelConstants[reg], data, size_t(count) * 16);
  return kOk;
}

Result Device::setVertexShader(uint32_t handle) {
  record("setVertexShader 0x%X", handle);
  Result code = kOk;
  if (failing("setVertexShader", code)) return code;
  const VertexShaderProgram* program = nullptr;
  // One number serves two purposes: from kFirstShaderHandle up it names a created program, below
  // that it is a vertex format code, which must give a layout of some size. Zero is accepted here,
  // and prepareDraw decides whether it can draw.
  if (handle >= kFirstShaderHandle) {
    auto it = mVertexShaders.find(handle);
    if (it == mVertexShaders.end()) return kErrInvalidCall;
    program = it->second.get();
  } else if (handle != 0 && vertexLayout(handle).size == 0) {
    return kErrInvalidCall;
  }
  mState->vertexShader = handle;
  // Null for a format code, which is how the draw calls tell the fixed layout from a program.
  mState->vertexProgram = program;
  return kOk;
}

Result Device::setPixelShader(uint32_t handle) {
  record("setPixelShader 0x%X", handle);
  Result code = kOk;
  if (failing("setPixelShader", code)) return code;
  const PixelShaderProgram* program = nullptr;
  // Zero unbinds the pixel program; any other number must name one that is still in the map.
  if (handle != 0) {
    auto it = mPixelShaders.find(handle);
    if (it == mPixelShaders.end()) return kErrInvalidCall;
    program = it->second.get();
  }
  mState->pixelShader = handle;
  mState->pixelProgram = program;
  return kOk;
}

Result Device::setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
  record("setStreamSource %u %s %u", stream, buffer ? buffer->mName : "none", stride);
  Result code = kOk;
  if (failing("setStreamSource", code)) return code;
  // A buffer needs a stride above zero, while a null buffer unbinds the stream with any stride.
  // How the stride fits the vertex is checked at the draw, since the shader may still change.
  if (stream >= mCaps.maxStreams || stream >= kMaxStreams || (buffer && buffer->mDevice != this) ||
      (buffer && stride == 0))
    return kErrInvalidCall;
  // Before the release below, so that binding the same buffer again, perhaps only with a new
  // stride, keeps it alive.
  if (buffer) buffer->addRef();
  StreamSource& s = mState->streams[stream];
  if (s.buffer) s.buffer->release();
  s = StreamSource{buffer, stride};
  return kOk;
}

Result Device::setIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) {
  record("setIndices %s %u", buffer ? buffer->mName : "none", baseVertexIndex);
  Result code = kOk;
  if (failing("setIndices", code)) return code;
  if (buffer && buffer->mDevice != this) return kErrInvalidCall;
  if (buffer) buffer->addRef();
  if (mState->indices) mState->indices->release();
  mState->indices = buffer;
  // The base vertex is set together with the buffer and is used by drawIndexedPrimitive alone.
  mState->baseVertexIndex = baseVertexIndex;
  return kOk;
}

// ---------------------------------------------------------------- drawing

Result Device::prepareDraw(PrimitiveType type, uint32_t primitiveCount, DrawCall& call) {
  // The checks and fields shared by the four draw calls. Each must call this before looking at its
  // vertices, because the vertex count and layout set here decide how many bytes are needed.
  if (!mInScene) return kErrInvalidCall;
  if (type < kPrimitivePointList || type > kPrimitiveTriangleFan || primitiveCount == 0 ||
      primitiveCount > mCaps.maxPrimitiveCount)
    return kErrInvalidCall;
  call.type = type;
  // The number of vertices, or of indices in an indexed draw, that the primitives use up: two
  // triangles take 6 as a list and 4 as a strip.
  call.vertexCount = primitiveVertexCount(type, primitiveCount);
  call.vertexProgram = mState->vertexProgram;
  call.pixelProgram = mState->pixelProgram;
  // A vertex program brings its own declaration. Without one the layout comes from the format
  // code, and a code that gives none can't be drawn.
  if (!call.vertexProgram) {
    call.layout = vertexLayout(mState->vertexShader);
    if (call.layout.size == 0) return kErrInvalidCall;
  }
  return kOk;
}

namespace {

// The bytes a vertex of stream 0 needs, and of stream 1 (0: not read).
uint32_t streamNeeds(const DrawCall& call, uint32_t stream) {
  // A program says what it reads from each stream; the fixed layout reads stream 0 alone.
  if (call.vertexProgram) return call.vertexProgram->streamBytes[stream];
  return stream == 0 ? call.layout.size : 0;
}

}  // namespace

Result Device::drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  record("drawPrimitive %s start %u count %u", primitiveName(type), startVertex, primitiveCount);
  Result code = kOk;
  if (failing("drawPrimitive", code)) return code;
  DrawCall call;
  if (Result r = prepareDraw(type, primitiveCount, call); r != kOk) return r;
  for (uint32_t i = 0; i < kMaxStreams; ++i) {
    const uint32_t needs = streamNeeds(call, i);
    // A stream that is not read may be empty, locked or too short without stopping the draw.
    if (!needs) continue;
    const StreamSource& stream = mState->streams[i];
    if (!stream.buffer || stream.buffer->mLocked || stream.stride < needs) return kErrInvalidCall;
    // The last vertex must end inside the buffer: starting at 4 with 6 vertices of stride 32 needs
    // (4 + 6) * 32 = 320 bytes. The 64-bit sum keeps a huge start from wrapping.
    if ((uint64_t(startVertex) + call.vertexCount) * stream.stride > stream.buffer->mLength) return kErrInvalidCall;
  }
  // The call carries streams 0 and 1 side by side; an unbound one gives a null buffer.
  call.stride = mState->streams[0].stride;
  call.vertexBuffer = mState->streams[0].buffer;
  call.stride1 = mState->streams[1].stride;
  call.vertexBuffer1 = mState->streams[1].buffer;
  call.firstVertex = startVertex;
  if (mGL) mGL->draw(*mState, call);
  return kOk;
}

Result Device::drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                    uint32_t primitiveCount) {
  record("drawIndexedPrimitive %s min %u vertices %u start %u count %u", primitiveName(type), minIndex, vertexCount,
         startIndex, primitiveCount);
  Result code = kOk;
  if (failing("drawIndexedPrimitive", code)) return code;
  DrawCall call;
  if (Result r = prepareDraw(type, primitiveCount, call); r != kOk) return r;
  const IndexBuffer* ib = mState->indices;
  // The processor reads the indices below, and a locked buffer may still be changing.
  if (!ib || ib->mLocked) return kErrInvalidCall;
  // Every index, moved by the base vertex, must name a vertex of each stream read.
  uint64_t vertices = ~uint64_t(0);
  for (uint32_t i = 0; i < kMaxStreams; ++i) {
    const uint32_t needs = streamNeeds(call, i);
    if (!needs) continue;
    const StreamSource& stream = mState->streams[i];
    if (!stream.buffer || stream.buffer->mLocked || stream.stride < needs) return kErrInvalidCall;
    // Whole vertices in the buffer, the remainder left out: 1000 bytes at stride 32 hold 31. The
    // smallest count among the streams read becomes the limit for the indices.
    const uint64_t n = stream.buffer->mLength / stream.stride;
    if (n < vertices) vertices = n;
  }
  const uint32_t indexSize = ib->mFormat == kFormatIndex32 ? 4 : 2;
  // Here the vertex count is the number of indices: 36 indices of 2 bytes starting at 10 need 92
  // bytes.
  if ((uint64_t(startIndex) + call.vertexCount) * indexSize > ib->mLength) return kErrInvalidCall;
  const uint8_t* first = ib->mData.data() + size_t(startIndex) * indexSize;
  // Each index is read and tested, so the caller's minimum and vertex count serve only the
  // recording. The cost grows with the number of indices.
  for (uint32_t i = 0; i < call.vertexCount; ++i) {
    uint32_t index;
    if (indexSize == 2) {
      uint16_t v;
      // Copied rather than read through a pointer, so the bytes need no particular alignment.
      std::memcpy(&v, first + size_t(i) * 2, 2);
      index = v;
    } else {
      std::memcpy(&index, first + size_t(i) * 4, 4);
    }
    // With base vertex 100 and 120 vertices, index 19 is the last allowed and index 20 is refused.
    // The 64-bit sum means a large base can't wrap back into range.
    if (uint64_t(index) + mState->baseVertexIndex >= vertices) return kErrInvalidCall;
  }
  call.stride = mState->streams[0].stride;
  call.vertexBuffer = mState->streams[0].buffer;
  call.stride1 = mState->streams[1].stride;
  call.vertexBuffer1 = mState->streams[1].buffer;
  call.baseVertex = int32_t(mState->baseVertexIndex);
  call.indexBuffer = ib;
  // The backend gets a byte offset: start index 10 with 2-byte indices gives 20.
  call.indexOffset = startIndex * indexSize;
  call.indexSize = indexSize;
  if (mGL) mGL->draw(*mState, call);
  return kOk;
}

Result Device::drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  record("drawPrimitiveUP %s count %u stride %u", primitiveName(type), primitiveCount, stride);
  Result code = kOk;
  if (failing("drawPrimitiveUP", code)) return code;
  DrawCall call;
  if (Result r = prepareDraw(type, primitiveCount, call); r != kOk) return r;
  // Vertices from memory fill stream 0 only.
  if (!vertices || stride < streamNeeds(call, 0) || streamNeeds(call, 1)) return kErrInvalidCall;
  call.stride = stride;
  call.vertices = vertices;
  // The size of the caller's array as the draw reads it, from vertex 0 on.
  call.vertexBytes = call.vertexCount * stride;
  if (mGL) mGL->draw(*mState, call);
  // Drawing from memory leaves no stream source behind.
  setStreamSource(0, nullptr, 0);
  return kOk;
}

Result Device::drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t primitiveCount, const void* indices, Format indexFormat,
                                      const void* vertices, uint32_t stride) {
  record("drawIndexedPrimitiveUP %s min %u vertices %u count %u %s stride %u", primitiveName(type), minIndex,
         vertexCount, primitiveCount, formatName(indexFormat), stride);
  Result code = kOk;
  if (failing("drawIndexedPrimitiveUP", code)) return code;
  DrawCall call;
  if (Result r = prepareDraw(type, primitiveCount, call); r != kOk) return r;
  if (!vertices || !indices || stride < streamNeeds(call, 0) || streamNeeds(call, 1) ||
      (indexFormat != kFormatIndex16 && indexFormat != kFormatIndex32))
    return kErrInvalidCall;
  const uint32_t indexSize = indexFormat == kFormatIndex32 ? 4 : 2;
  // The first vertex number past the range the caller declares. Unlike drawIndexedPrimitive, this
  // call has no buffer length to test against, so the declared range is the limit.
  const uint64_t end = uint64_t(minIndex) + vertexCount;
  for (uint32_t i = 0; i < call.vertexCount; ++i) {
    uint32_t index;
    if (indexSize == 2) {
      uint16_t v;
      std::memcpy(&v, static_cast<const uint8_t*>(indices) + size_t(i) * 2, 2);
      index = v;
    } else {
      std::memcpy(&index, static_cast<const uint8_t*>(indices) + size_t(i) * 4, 4);
    }
    // With a minimum of 10 and 20 vertices, indices 10 to 29 pass and 30 is refused.
    if (index < minIndex || index >= end) return kErrInvalidCall;
  }
  call.stride = stride;
  call.vertices = vertices;
  if (end * stride > (256u << 20)) return kErrInvalidCall;
  // Counted from vertex 0, not from the minimum, because the indices count from the start of the
  // array: minimum 10, 20 vertices and stride 32 give 30 * 32 = 960 bytes. The limit above is
  // tested before the size is narrowed to 32 bits.
  call.vertexBytes = uint32_t(end * stride);
  call.indices = indices;
  call.indexSize = indexSize;
  if (mGL) mGL->draw(*mState, call);
  // As after drawPrimitiveUP, stream 0 is left unbound, and here the index buffer and base vertex
  // too, so a caller must bind them again before drawing from buffers. Both go through the public
  // methods and so appear in the recording after the draw.
  setStreamSource(0, nullptr, 0);
  setIndices(nullptr, 0);
  return kOk;
}

}  // namespace plat::d3d8
