// The Direct3D-8-shaped device layer: the object that lists display
// adapters and their modes and makes devices, the device with its render and
// texture-stage states, transforms, light and material, and the resources a
// device makes (surfaces, textures, cube textures, vertex and index buffers).
//
// A device draws with OpenGL (3.3 core features) into a frame of its own and
// shows it through the platform's OpenGL context on the game's window,
// following Direct3D's conventions: pixel centres on whole coordinates, rows
// top-down in locked surfaces, depth 0..1, faces culled by their winding as
// seen on the screen, row-vector matrices.
//
// Recording: when DeviceHost::recordPath names a file, every call made of the
// object, its devices and their resources is appended to it as one line of
// text. Simulation: when DeviceHost::simulation is set, the object stands for
// the adapters the text describes and its devices keep all state and record
// every call but draw nothing. Tests use both to check what a driver asked
// of the device without reading pixels.
//
// The simulation text is a list of key=value words separated by blanks or ';':
//   adapters=N             adapters (1..16; default 1)
//   bogus=I[,I...]         adapters whose identifier cannot be read
//   modes=WxHxB[,...]      every adapter's modes, B 16 (R5G6B5), 24 (R8G8B8) or
//                          32 (X8R8G8B8); default 640x480, 800x600, 1024x768 at 16 and 32
//   desktop=WxHxB          the display's current mode (default 1024x768x32)
//   depth=F[,F...]         depth formats a device may have: D16, D24S8, D24X8, D32 (default all)
//   dot3=0|1               the dot-product texture operation (default 1)
//   cube=0|1               cube textures (default 1)
//   shaders=0|1            vertex and pixel shader programs (default 1)
//   tnl=0|1                hardware transform and lighting (default 1; without
//                          it only software vertex processing makes a device)
//   texmem=BYTES           texture memory (default 64 MiB)
//   fail=METHOD[+S][:N][@CODE]  after S calls that succeed, the method (named
//                          as in this header) fails with the hexadecimal code
//                          (default kErrInvalidCall), N times or always
//
// Shader programs are written in GLSL 3.30 (the layer's shader language):
//   A vertex program defines `void shade()`, which reads the input registers
//   v0..v15 (vec4; a register fills from its declaration element, missing
//   components as (0, 0, 0, 1)) and the constants c[0..95], and writes oPos
//   (the clip position with depth 0..w, as the projection of a fixed-function
//   draw gives it), oD0 and oD1 (diffuse and specular, clamped to 0..1), the
//   texture coordinate sets oT0..oT3 and oFog (the fog factor, 1 = no fog).
//   A pixel program defines `vec4 shade()`, which reads v0 and v1 (diffuse
//   and specular), the coordinate sets tc[0..3], the samples t0..t3 that
//   each stage's texture gives for its own set, the constants c[0..7] and
//   sampleStage(stage, coordinates) for further reads of a stage's texture
//   (a cube texture reads the direction xyz), and may `discard` the pixel;
//   fog and the alpha test follow its result as in a fixed-function draw.
//   The name `c` is the layer's in both.
//
// One device at a time; every call on the thread that made it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8_types.h"

namespace plat::d3d8 {

// What the program around the layer provides: the OpenGL context on its window.
struct DeviceHost {
  // True when OpenGL can be used with the program's window system.
  bool (*glAvailable)() = nullptr;
  // A current OpenGL context on the window whose frame is width x height at
  // bitsPerPixel (full screen when asked and possible); null on failure.
  void* (*createContext)(void* window, int width, int height, int bitsPerPixel, bool fullScreen) = nullptr;
  bool (*makeCurrent)(void* context) = nullptr;
  void (*swap)(void* context) = nullptr;  // shows the context's frame
  void (*destroyContext)(void* context) = nullptr;
  // The window's client size, for a windowed device that asks for 0 x 0.
  void (*clientSize)(void* window, int* width, int* height) = nullptr;
  const char* recordPath = nullptr;  // file that receives one line per call; null: no recording
  const char* simulation = nullptr;  // simulated adapters; null: the OpenGL adapters
};

class Device;
class BaseTexture;
struct AdapterSet;

// Reference counting shared by the device's objects: release() returns the
// count left and deletes the object at 0.
class Resource {
 public:
  virtual uint32_t addRef();
  virtual uint32_t release();
  ResourceType type() const { return mType; }
  Pool pool() const { return mPool; }
  const char* name() const { return mName; }  // as the recording shows it ("texture3")

 protected:
  // A listed resource is one the device counts among its live resources.
  Resource(Device* device, ResourceType type, Pool pool, const char* kind, bool listed);
  virtual ~Resource();
  // The device is going: forget it.
  virtual void detach() { mDevice = nullptr; }
  friend class Device;
  friend class BaseTexture;

  Device* mDevice;  // null once the device is gone
  ResourceType mType;
  Pool mPool;
  bool mListed;
  uint32_t mRefs = 1;
  char mName[48] = {};
  Resource* mNext = nullptr;  // the device's list of live resources
  Resource* mPrev = nullptr;
};

// A rectangle of pixels: a system-memory image, a level (or cube face level)
// of a texture, the back buffer, or a depth-stencil surface. A level surface
// counts its references on its texture.
class Surface : public Resource {
 public:
  enum class Kind { image, textureLevel, cubeFaceLevel, backBuffer, depthStencil };

  uint32_t addRef() override;
  uint32_t release() override;
  Result getDesc(SurfaceDesc& out) const;
  // Locks the surface (or a rectangle of it) for the processor; rows run top to bottom.
  Result lockRect(LockedRect& out, const Rect* rect, uint32_t flags);
  Result unlockRect();

  Kind kind() const { return mKind; }
  Format format() const { return mFormat; }
  uint32_t width() const { return mWidth; }
  uint32_t height() const { return mHeight; }
  uint32_t usage() const { return mUsage; }

 private:
  friend class Device;
  friend class BaseTexture;
  friend class Texture;
  friend class CubeTexture;
  friend class GLBackend;
  Surface(Device* device, Kind kind, Format format, uint32_t width, uint32_t height, Pool pool, uint32_t usage,
          bool listed);
  ~Surface() override;
  uint32_t pitch() const { return mWidth * uint32_t(formatBytes(mFormat)); }
  bool processorCanLock() const;
  // Pixels the processor sees: images always, other surfaces while locked or
  // when their pool keeps a copy.
  bool hasMemory() const { return !mMemory.empty(); }

  Kind mKind;
  Format mFormat;
  uint32_t mWidth, mHeight;
  uint32_t mUsage;
  bool mLockable = false;  // the back buffer of a device made with the lockable flag
  BaseTexture* mContainer = nullptr;  // for level surfaces
  uint32_t mLevel = 0;
  uint32_t mFace = 0;
  std::vector<uint8_t> mMemory;
  bool mLocked = false;
  uint32_t mLockFlags = 0;
  Rect mLockRect;
  uint32_t mGLRenderbuffer = 0;  // a depth-stencil surface of its own on an OpenGL device
};

class BaseTexture : public Resource {
 public:
  uint32_t levelCount() const { return mLevels; }
  Format format() const { return mFormat; }
  uint32_t usage() const { return mUsage; }

 protected:
  BaseTexture(Device* device, ResourceType type, Pool pool, const char* kind, Format format, uint32_t levels,
              uint32_t usage);
  ~BaseTexture() override;
  void detach() override;
  friend class Device;
  friend class GLBackend;
  Format mFormat;
  uint32_t mLevels;
  uint32_t mUsage;
  uint32_t mBytes = 0;      // video memory taken (default pool)
  uint32_t mGLTexture = 0;  // the OpenGL texture; 0 on a simulated device
  std::vector<Surface*> mSurfaces;  // levels (face-major for cube textures: face * levels + level)
};

class Texture : public BaseTexture {
 public:
  uint32_t width() const { return mWidth; }
  uint32_t height() const { return mHeight; }
  // The surface of a level, with a reference counted on the texture.
  Result getSurfaceLevel(uint32_t level, Surface** out);

 private:
  friend class Device;
  Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool);
  uint32_t mWidth, mHeight;
};

class CubeTexture : public BaseTexture {
 public:
  uint32_t edgeLength() const { return mEdge; }
  Result getCubeMapSurface(CubeFace face, uint32_t level, Surface** out);

 private:
  friend class Device;
  CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool);
  uint32_t mEdge;
};

// Vertex and index buffers: the processor writes through lock and unlock. A
// lock with kLockDiscard gives fresh storage (drawing already asked for keeps
// the old contents); kLockNoOverwrite promises not to touch data in use.
class Buffer : public Resource {
 public:
  uint32_t length() const { return mLength; }
  uint32_t usage() const { return mUsage; }
  // size 0 locks from offset to the end.
  Result lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
  Result unlock();

 protected:
  Buffer(Device* device, ResourceType type, Pool pool, const char* kind, uint32_t length, uint32_t usage);
  ~Buffer() override;
  friend class Device;
  friend class GLBackend;
  uint32_t mLength;
  uint32_t mUsage;
  std::vector<uint8_t> mData;
  bool mLocked = false;
  uint32_t mLockOffset = 0;
  uint32_t mLockSize = 0;
  uint32_t mLockFlags = 0;
  uint32_t mGLBuffer = 0;
};

class VertexBuffer : public Buffer {
 public:
  uint32_t vertexFormat() const { return mFvf; }

 private:
  friend class Device;
  VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
  uint32_t mFvf;
};

class IndexBuffer : public Buffer {
 public:
  Format format() const { return mFormat; }

 private:
  friend class Device;
  IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool);
  Format mFormat;
};

class GLBackend;
struct DeviceState;
struct DrawCall;
struct VertexShaderProgram;
struct PixelShaderProgram;
class Direct3D;

class Device {
 public:
  uint32_t addRef();
  uint32_t release();

  Result getDeviceCaps(DeviceCaps& out) const;
  Result getDisplayMode(DisplayMode& out) const;
  // Video memory left for textures, in bytes.
  uint32_t availableTextureMemory() const;
  // Makes the device new for these parameters; every default-pool resource
  // must have been released first. Render states and transforms return to
  // their defaults.
  Result reset(PresentParameters& parameters);
  // Shows the back buffer (the whole of it: the rectangles must be null).
  Result present(const Rect* source, const Rect* destination, void* window, const void* dirtyRegion);
  Result getBackBuffer(uint32_t index, Surface** out);

  Result createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                       Texture** out);
  Result createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                           CubeTexture** out);
  Result createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out);
  Result createIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** out);
  Result createImageSurface(uint32_t width, uint32_t height, Format format, Surface** out);
  // Copies pixels between surfaces of one format: the whole source, or the
  // rectangles to the same places (null points) or to the given corners.
  struct Point {
    int32_t x = 0, y = 0;
  };
  Result copyRects(Surface* source, const Rect* sourceRects, uint32_t count, Surface* destination,
                   const Point* destinationPoints);
  Result getRenderTarget(Surface** out);
  Result getDepthStencilSurface(Surface** out);
  // A depth-stencil surface to draw into textures with (no multisampling).
  Result createDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                   Surface** out);
  // Draws go into the target (the back buffer or a level of a render-target
  // texture; null keeps the current one) with the depth surface (null: none,
  // else at least as large); the viewport becomes the whole target.
  Result setRenderTarget(Surface* target, Surface* depthStencil);

  Result beginScene();
  Result endScene();
  // Clears the viewport (or the rectangles within it).
  Result clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);

  Result setTransform(TransformState state, const Matrix& matrix);
  Result getTransform(TransformState state, Matrix& out) const;
  Result setViewport(const Viewport& viewport);
  Result getViewport(Viewport& out) const;
  Result setMaterial(const Material& material);
  Result getMaterial(Material& out) const;
  // One light: index 0.
  Result setLight(uint32_t index, const Light& light);
  Result lightEnable(uint32_t index, bool enable);
  Result setRenderState(RenderState state, uint32_t value);
  Result getRenderState(RenderState state, uint32_t& out) const;
  Result setTexture(uint32_t stage, BaseTexture* texture);
  Result setTextureStageState(uint32_t stage, StageState state, uint32_t value);
  Result getTextureStageState(uint32_t stage, StageState state, uint32_t& out) const;

  // Shader programs (see above): a vertex shader with the declaration of
  // what it reads, a pixel shader; handles are never 0.
  Result createVertexShader(const VertexElement* declaration, uint32_t elementCount, const char* program,
                            uint32_t* handle);
  Result deleteVertexShader(uint32_t handle);
  Result createPixelShader(const char* program, uint32_t* handle);
  Result deletePixelShader(uint32_t handle);
  // count registers of four floats from reg on.
  Result setVertexShaderConstant(uint32_t reg, const void* data, uint32_t count);
  Result setPixelShaderConstant(uint32_t reg, const void* data, uint32_t count);

  // The vertex shader of the draws that follow: a handle, or a fixed-function
  // vertex format (below kFirstShaderHandle).
  Result setVertexShader(uint32_t handle);
  // A pixel shader handle, or 0: the fixed-function pixel pipeline.
  Result setPixelShader(uint32_t handle);
  Result setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride);
  Result setIndices(IndexBuffer* buffer, uint32_t baseVertexIndex);

  Result drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
  Result drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                              uint32_t primitiveCount);
  Result drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
  Result drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                const void* indices, Format indexFormat, const void* vertices, uint32_t stride);

  // For the layer's own parts.
  void record(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool simulated() const { return !mGL; }
  bool failing(const char* method, Result& code);
  GLBackend* backend() { return mGL.get(); }
  void link(Resource* resource);
  void unlink(Resource* resource);
  uint32_t nextId(const char* kind);
  bool reserveTextureMemory(uint32_t bytes);
  void returnTextureMemory(uint32_t bytes);
  uint32_t liveResources() const;

 private:
  friend class Direct3D;
  Device(uint32_t adapter, const PresentParameters& parameters, const DeviceCaps& caps,
         std::shared_ptr<AdapterSet> adapters);
  ~Device();
  Result open(const DeviceHost& host, void* window);
  void makeBuffers();
  void resetState();
  void dropStateReferences();
  Result prepareDraw(PrimitiveType type, uint32_t primitiveCount, DrawCall& call);
  uint32_t defaultPoolResources() const;

  uint32_t mRefs = 1;
  uint32_t mAdapter;
  PresentParameters mParameters;
  DeviceCaps mCaps;
  std::shared_ptr<AdapterSet> mAdapters;
  std::unique_ptr<DeviceState> mState;
  std::unique_ptr<GLBackend> mGL;
  Surface* mBackBuffer = nullptr;
  Surface* mDepthStencil = nullptr;
  Resource* mResources = nullptr;  // live resources
  std::map<std::string, uint32_t> mIds;
  std::map<uint32_t, std::unique_ptr<VertexShaderProgram>> mVertexShaders;
  std::map<uint32_t, std::unique_ptr<PixelShaderProgram>> mPixelShaders;
  uint32_t mNextShaderHandle = kFirstShaderHandle;
  uint32_t mTextureMemory = 0;
  uint32_t mTextureMemoryUsed = 0;
  bool mInScene = false;
};

class Direct3D {
 public:
  uint32_t addRef();
  uint32_t release();

  uint32_t adapterCount() const;
  Result adapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier& out);
  uint32_t adapterModeCount(uint32_t adapter) const;
  Result enumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& out);
  Result adapterDisplayMode(uint32_t adapter, DisplayMode& out);
  // kOk when a resource of the format and usage can be made for a display format.
  Result checkDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                           ResourceType resourceType, Format format);
  Result getDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps& out);
  Result createDevice(uint32_t adapter, DeviceType type, void* window, uint32_t flags,
                      PresentParameters& parameters, Device** out);

  void record(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  friend Direct3D* createDirect3D8(uint32_t sdkVersion, const DeviceHost& host);
  Direct3D(const DeviceHost& host, std::shared_ptr<AdapterSet> adapters);
  ~Direct3D();

  uint32_t mRefs = 1;
  DeviceHost mHost;
  std::shared_ptr<AdapterSet> mAdapters;  // the adapters, simulated or of this machine
};

// The layer's object for the interface version kSdkVersion; null when the
// version is another or no adapter can be used (no OpenGL, no display).
Direct3D* createDirect3D8(uint32_t sdkVersion, const DeviceHost& host);

}  // namespace plat::d3d8
