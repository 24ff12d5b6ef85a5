// The device's resources: reference counts, surfaces and their locks,
// textures, cube textures, vertex and index buffers.
#include <cstdio>
#include <cstring>

#include "platform/d3d8/d3d8_internal.h"

namespace plat::d3d8 {

// ---------------------------------------------------------------- resources

Resource::Resource(Device* device, ResourceType type, Pool pool, const char* kind, bool listed)
    : mDevice(device), mType(type), mPool(pool), mListed(listed) {
  // A resource's name is its kind followed by a number the device hands out for that kind, for
  // instance texture3, cut to fit mName. Levels of textures pass a null kind and are named by
  // their texture's constructor.
  if (device && kind) std::snprintf(mName, sizeof mName, "%s%u", kind, device->nextId(kind));
  if (device && listed) device->link(this);
}

// Tests the same mListed flag as the constructor, so link and unlink stay paired; a level surface
// was never linked and must not be unlinked.
Resource::~Resource() {
  if (mDevice && mListed) mDevice->unlink(this);
}

uint32_t Resource::addRef() { return ++mRefs; }

uint32_t Resource::release() {
  // The new count is kept in a local because delete this destroys mRefs. The record call reads
  // mName, so it has to come before the delete too.
  const uint32_t left = --mRefs;
  if (mDevice) mDevice->record("release %s -> %u", mName, left);
  if (left == 0) delete this;
  return left;
}

// ---------------------------------------------------------------- surfaces

Surface::Surface(Device* device, Kind kind, Format format, uint32_t width, uint32_t height, Pool pool, uint32_t usage,
                 bool listed)
    : Resource(device, kResourceSurface, pool,
               kind == Kind::image ? "surface" : kind == Kind::depthStencil && listed ? "depthSurface" : nullptr,
               listed),
      mKind(kind),
      mFormat(format),
      mWidth(width),
      mHeight(height),
      mUsage(usage) {
  // Images and the levels of textures the processor may lock keep their pixels.
  if (kind == Kind::image || ((kind == Kind::textureLevel || kind == Kind::cubeFaceLevel) && pool != kPoolDefault))
    mMemory.assign(size_t(pitch()) * height, 0);
}

Surface::~Surface() {
  if (mGLRenderbuffer && mDevice && mDevice->backend()) mDevice->backend()->deleteDepthSurface(*this);
}

// A texture level has no life of its own: references taken on it count on the texture that owns
// it. Releasing a level can therefore destroy the whole texture, this surface included.
uint32_t Surface::addRef() { return mContainer ? mContainer->addRef() : Resource::addRef(); }

uint32_t Surface::release() { return mContainer ? mContainer->release() : Resource::release(); }

Result Surface::getDesc(SurfaceDesc& out) const {
  out.format = mFormat;
  out.type = kResourceSurface;
  out.usage = mUsage;
  out.pool = mPool;
  out.width = mWidth;
  out.height = mHeight;
  return kOk;
}

bool Surface::processorCanLock() const {
  switch (mKind) {
    case Kind::image: return true;
    case Kind::textureLevel:
    // A default-pool level can be locked only if its usage has the dynamic bit; levels in the
    // other pools always can.
    case Kind::cubeFaceLevel: return mPool != kPoolDefault || (mUsage & kUsageDynamic);
    case Kind::backBuffer: return mLockable;
    case Kind::depthStencil: return false;
  }
  return false;
}

// Gives the caller a pointer into mMemory, the processor's copy of the pixels, and remembers
// rectangle and flags for unlockRect, which does the upload. One lock at a time: a second lock
// before the unlock is an invalid call.
Result Surface::lockRect(LockedRect& out, const Rect* rect, uint32_t flags) {
  Device* device = mDevice;
  if (device) {
    if (rect)
      device->record("lockRect %s %d %d %d %d flags 0x%X", mName, rect->left, rect->top, rect->right, rect->bottom,
                     flags);
    else
      device->record("lockRect %s flags 0x%X", mName, flags);
  }
  // Cleared before the first possible failure, so a refused lock leaves a null pointer and a zero
  // pitch.
  out = LockedRect{};
  Result code = kOk;
  if (device && device->failing("lockRect", code)) return code;
  if (mLocked || !processorCanLock() || !device) return kErrInvalidCall;
  Rect r{0, 0, int32_t(mWidth), int32_t(mHeight)};
  if (rect) {
    // The rectangle must lie inside the surface and hold at least one pixel; right and bottom are
    // exclusive, so right may equal the width.
    if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(mWidth) || rect->bottom > int32_t(mHeight) ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return kErrInvalidCall;
    r = *rect;
  }
  // Back buffers and dynamic default-pool levels get their memory here, at the first lock. Later
  // locks find it filled and keep the earlier pixels.
  if (mMemory.empty()) mMemory.assign(size_t(pitch()) * mHeight, 0);
  // A back buffer's current pixels live in the backend, so they are fetched into the locked part
  // first, unless the caller discards them. The target is the rectangle's first pixel: with a
  // pitch of 2560, 4-byte pixels, top 2 and left 10 it is byte 2 * 2560 + 10 * 4 = 5160.
  if (mKind == Kind::backBuffer && device->backend() && !(flags & kLockDiscard))
    device->backend()->readBackBuffer(r, mMemory.data() + size_t(r.top) * pitch() + size_t(r.left) * formatBytes(mFormat),
                                      pitch());
  mLocked = true;
  mLockFlags = flags;
  mLockRect = r;
  out.pitch = int32_t(pitch());
  out.bits = mMemory.data() + size_t(r.top) * pitch() + size_t(r.left) * formatBytes(mFormat);
  return kOk;
}

Result Surface::unlockRect() {
  Device* device = mDevice;
  if (device) device->record("unlockRect %s", mName);
  Result code = kOk;
  // A failure reported by the device leaves mLocked set, so the surface is still locked and
  // unlockRect can be called again.
  if (device && device->failing("unlockRect", code)) return code;
  if (!mLocked) return kErrInvalidCall;
  mLocked = false;
  const uint8_t* first = mMemory.data() + size_t(mLockRect.top) * pitch() + size_t(mLockRect.left) * formatBytes(mFormat);
  GLBackend* gl = device ? device->backend() : nullptr;
  // Only the locked rectangle is sent, and nothing after a read-only lock. Images match neither
  // branch: their pixels stay in mMemory.
  if (gl && !(mLockFlags & kLockReadOnly)) {
    if (mKind == Kind::backBuffer) {
      gl->writeBackBuffer(mLockRect, first, pitch());
    } else if ((mKind == Kind::textureLevel || mKind == Kind::cubeFaceLevel) && mContainer) {
      gl->uploadLevel(*mContainer, mFace, mLevel, uint32_t(mLockRect.left), uint32_t(mLockRect.top),
                      uint32_t(mLockRect.right - mLockRect.left), uint32_t(mLockRect.bottom - mLockRect.top), first,
                      pitch());
    }
  }
  return kOk;
}

// ---------------------------------------------------------------- textures

BaseTexture::BaseTexture(Device* device, ResourceType type, Pool pool, const char* kind, Format format, uint32_t levels,
                         uint32_t usage)
    : Resource(device, type, pool, kind, true), mFormat(format), mLevels(levels), mUsage(usage) {}

// The backend's texture and the device's memory account are settled first, then the levels are
// deleted directly. Calling release on a level would come back to this texture's own count.
BaseTexture::~BaseTexture() {
  if (mDevice && mDevice->backend()) mDevice->backend()->deleteTexture(*this);
  if (mDevice) mDevice->returnTextureMemory(mBytes);
  for (Surface* s : mSurfaces) delete s;
}

// Levels are not linked to the device, so they hear of the detachment only through their texture.
void BaseTexture::detach() {
  Resource::detach();
  for (Surface* s : mSurfaces) s->detach();
}

Texture::Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                 Pool pool)
    : BaseTexture(device, kResourceTexture, pool, "texture", format, levels, usage), mWidth(width), mHeight(height) {
  for (uint32_t level = 0; level < levels; ++level) {
    // Each level halves the size and stops at 1: a 64 by 16 texture has level 5 at 2 by 1, since
    // 16 >> 5 is 0.
    const uint32_t w = width >> level ? width >> level : 1;
    const uint32_t h = height >> level ? height >> level : 1;
    Surface* s = new Surface(device, Surface::Kind::textureLevel, format, w, h, pool, usage, false);
    s->mContainer = this;
    s->mLevel = level;
    // The texture's name is cut to 24 characters to leave room for the level number, as in
    // texture3/2.
    std::snprintf(s->mName, sizeof s->mName, "%.24s/%u", mName, level);
    mSurfaces.push_back(s);
  }
}

Result Texture::getSurfaceLevel(uint32_t level, Surface** out) {
  if (mDevice) mDevice->record("getSurfaceLevel %s %u", mName, level);
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  if (mDevice && mDevice->failing("getSurfaceLevel", code)) return code;
  if (level >= mLevels) return kErrInvalidCall;
  *out = mSurfaces[level];
  // The reference goes to the texture, where the surface's own release will give it back.
  addRef();
  return kOk;
}

CubeTexture::CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool)
    : BaseTexture(device, kResourceCubeTexture, pool, "cube", format, levels, usage), mEdge(edge) {
  // The faces are the outer loop, so all levels of face 0 come first, then those of face 1.
  // getCubeMapSurface relies on this order: with 4 levels, face 2 level 1 is entry 2 * 4 + 1 = 9.
  for (uint32_t face = 0; face < 6; ++face)
    for (uint32_t level = 0; level < levels; ++level) {
      const uint32_t e = edge >> level ? edge >> level : 1;
      Surface* s = new Surface(device, Surface::Kind::cubeFaceLevel, format, e, e, pool, usage, false);
      s->mContainer = this;
      s->mLevel = level;
      s->mFace = face;
      std::snprintf(s->mName, sizeof s->mName, "%.24s/%u/%u", mName, face, level);
      mSurfaces.push_back(s);
    }
}

Result CubeTexture::getCubeMapSurface(CubeFace face, uint32_t level, Surface** out) {
  if (mDevice) mDevice->record("getCubeMapSurface %s %u %u", mName, uint32_t(face), level);
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  if (mDevice && mDevice->failing("getCubeMapSurface", code)) return code;
  if (uint32_t(face) >= 6 || level >= mLevels) return kErrInvalidCall;
  *out = mSurfaces[face * mLevels + level];
  addRef();
  return kOk;
}

// ---------------------------------------------------------------- buffers

Buffer::Buffer(Device* device, ResourceType type, Pool pool, const char* kind, uint32_t length, uint32_t usage)
    : Resource(device, type, pool, kind, true), mLength(length), mUsage(usage), mData(length, 0) {}

Buffer::~Buffer() {
  if (mDevice && mDevice->backend()) mDevice->backend()->deleteBuffer(*this);
}

Result Buffer::lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
  if (mDevice)
    mDevice->record("lock %s %u %u%s%s flags 0x%X", mName, offset, size, flags & kLockDiscard ? " discard" : "",
                    flags & kLockNoOverwrite ? " noOverwrite" : "", flags);
  if (!data) return kErrInvalidCall;
  *data = nullptr;
  Result code = kOk;
  if (mDevice && mDevice->failing("lock", code)) return code;
  // The offset is checked first so that mLength - offset cannot wrap below zero. With length 100
  // and offset 60, size 50 is refused because only 40 bytes remain.
  if (mLocked || offset > mLength || (size && size > mLength - offset)) return kErrInvalidCall;
  mLocked = true;
  mLockOffset = offset;
  // Size 0 means everything from the offset to the end, here stored as a real byte count for the
  // upload in unlock.
  mLockSize = size ? size : mLength - offset;
  mLockFlags = flags;
  *data = mData.data() + offset;
  return kOk;
}

Result Buffer::unlock() {
  if (mDevice) mDevice->record("unlock %s", mName);
  Result code = kOk;
  if (mDevice && mDevice->failing("unlock", code)) return code;
  if (!mLocked) return kErrInvalidCall;
  mLocked = false;
  // Sends just the locked range, and passes on whether the lock discarded the old contents. A
  // read-only lock changes nothing in the backend.
  if (mDevice && mDevice->backend() && !(mLockFlags & kLockReadOnly))
    mDevice->backend()->uploadBuffer(*this, mLockOffset, mLockSize, (mLockFlags & kLockDiscard) != 0);
  return kOk;
}

VertexBuffer::VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
    : Buffer(device, kResourceVertexBuffer, pool, "vertexBuffer", length, usage), mFvf(fvf) {}

IndexBuffer::IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool)
    : Buffer(device, kResourceIndexBuffer, pool, "indexBuffer", length, usage), mFormat(format) {}

}  // namespace plat::d3d8
