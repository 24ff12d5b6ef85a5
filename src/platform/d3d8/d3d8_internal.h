// Shared between the parts of the device layer: the adapter descriptions,
// the device's state, the recording, and the OpenGL backend.
#pragma once

#include <cstdarg>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace plat::d3d8 {

constexpr uint32_t kMaxAdapters = 16;
constexpr uint32_t kStages = 4;  // texture stages a device combines

// ---------------------------------------------------------------- adapters

struct AdapterInfo {
  AdapterIdentifier identifier;
  bool identifierFails = false;
  std::vector<DisplayMode> modes;
  DisplayMode desktop;
  std::vector<Format> depthFormats;  // depth-stencil formats a device may have
  DeviceCaps caps;
  uint32_t textureMemory = 0;
};

// One failure planted in a simulation: after `skip` calls that succeed, the
// next `remaining` calls (or every call when it is negative) of a method
// return `code`.
struct PlantedFailure {
  int skip = 0;
  int remaining = -1;
  Result code = kErrInvalidCall;
};

struct AdapterSet {
  bool simulated = false;
  std::vector<AdapterInfo> adapters;
  std::map<std::string, PlantedFailure> failures;
  // True (with the code) when a planted failure hits this call of the method.
  bool fail(const char* method, Result& code);
};

// This machine's adapters: one per display, each offering the display's own
// mode sizes and the usual ones in R5G6B5 and X8R8G8B8. Null without displays.
std::shared_ptr<AdapterSet> machineAdapters();
// Adapters described by a simulation text (see d3d8.h); null when the text is malformed.
std::shared_ptr<AdapterSet> simulatedAdapters(const char* text);
// What an OpenGL 3.3 device offers.
DeviceCaps openGLCaps(uint32_t adapter);
// The back-buffer formats of a device in a window: the frame is converted to
// the display's format when it is shown, so either depth will do.
inline bool windowedFormat(Format f) { return f == kFormatR5G6B5 || f == kFormatX8R8G8B8 || f == kFormatA8R8G8B8; }

// ---------------------------------------------------------------- recording

// Opens (or keeps) the recording file; a null path ends the recording.
void useRecording(const char* path);
bool recordingOn();
void recordLine(const char* text);
// A formatted line (at most 1023 characters) when recording is on.
void recordFormatted(const char* format, va_list args);

// Names of values in recorded lines.
const char* primitiveName(uint32_t type);
const char* poolName(uint32_t pool);
const char* transformName(uint32_t state, char* buffer, size_t size);
// A render-state or stage-state value written by its meaning where it has one.
void describeRenderStateValue(uint32_t state, uint32_t value, char* buffer, size_t size);
void describeStageStateValue(uint32_t state, uint32_t value, char* buffer, size_t size);

// ---------------------------------------------------------------- device state

struct StreamSource {
  VertexBuffer* buffer = nullptr;
  uint32_t stride = 0;
};

// A vertex shader: where each input register is read from, and its program.
struct VertexShaderProgram {
  uint32_t handle = 0;
  std::string source;
  std::vector<VertexElement> elements;
  int32_t offset[kVertexInputRegisters] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // byte offset in its stream; -1 for a register not read
  uint32_t stream[kVertexInputRegisters] = {};
  DeclarationType type[kVertexInputRegisters] = {};
  uint32_t streamBytes[kMaxStreams] = {};  // the least stride of each stream; 0 for a stream not read
};

struct PixelShaderProgram {
  uint32_t handle = 0;
  std::string source;
};

struct DeviceState {
  uint32_t renderStates[kRenderStateCount] = {};
  uint32_t stageStates[kMaxTextureStages][kStageStateCount] = {};
  BaseTexture* textures[kMaxTextureStages] = {};
  Matrix world = Matrix::identity();
  Matrix view = Matrix::identity();
  Matrix projection = Matrix::identity();
  Matrix textureTransforms[kMaxTextureStages];
  Viewport viewport;
  Material material;
  Light light;
  bool lightSet = false;
  bool lightEnabled = false;
  uint32_t vertexShader = 0;  // a fixed-function vertex format or a shader handle
  uint32_t pixelShader = 0;
  const VertexShaderProgram* vertexProgram = nullptr;  // of a shader handle
  const PixelShaderProgram* pixelProgram = nullptr;
  float vertexConstants[kVertexShaderConstants][4] = {};
  float pixelConstants[kPixelShaderConstants][4] = {};
  StreamSource streams[kMaxStreams];
  IndexBuffer* indices = nullptr;
  uint32_t baseVertexIndex = 0;
  // Both hold a reference while set.
  Surface* renderTarget = nullptr;
  Surface* depthStencil = nullptr;
};

// The render and stage states of a new or reset device.
void setDefaultStates(DeviceState& state);

// Layout of a fixed-function vertex format; size 0 when the layer cannot draw it.
struct VertexLayout {
  bool transformed = false;  // x, y, z and reciprocal w in target pixels
  int position = 0;
  int normal = -1;
  int diffuse = -1;
  int specular = -1;
  int texCoords[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int texCoordSets = 0;
  uint32_t size = 0;
};
VertexLayout vertexLayout(uint32_t fvf);

// Vertices used by a number of primitives of a type (indices for indexed draws).
uint32_t primitiveVertexCount(PrimitiveType type, uint32_t primitiveCount);

// ---------------------------------------------------------------- OpenGL backend

// What one draw hands the backend.
struct DrawCall {
  PrimitiveType type = kPrimitiveTriangleList;
  uint32_t vertexCount = 0;  // vertices (or indices) the primitives use
  VertexLayout layout;       // of a fixed-function vertex format
  const VertexShaderProgram* vertexProgram = nullptr;  // or of a vertex shader
  const PixelShaderProgram* pixelProgram = nullptr;    // null: the fixed-function pixel pipeline
  // Vertices from buffers (one per stream, with the base vertex) or from memory (stream 0).
  uint32_t stride = 0;
  const Buffer* vertexBuffer = nullptr;
  uint32_t stride1 = 0;
  const Buffer* vertexBuffer1 = nullptr;
  int32_t baseVertex = 0;
  const void* vertices = nullptr;
  uint32_t vertexBytes = 0;
  // Indices from a buffer (byte offset) or from memory; none for non-indexed draws.
  const Buffer* indexBuffer = nullptr;
  uint32_t indexOffset = 0;
  const void* indices = nullptr;
  uint32_t indexSize = 0;  // 2 or 4; 0 when not indexed
  uint32_t firstVertex = 0;  // non-indexed draws
};

class GLBackend {
 public:
  // Makes the context and the back buffer; null (with the reason) on failure.
  static std::unique_ptr<GLBackend> open(const DeviceHost& host, void* window, const PresentParameters& parameters,
                                         uint32_t width, uint32_t height, Result& error);
  ~GLBackend();
  GLBackend(const GLBackend&) = delete;
  GLBackend& operator=(const GLBackend&) = delete;

  bool current();
  // The back buffer and its depth-stencil buffer in new sizes and formats.
  bool resizeBackBuffer(uint32_t width, uint32_t height, Format format, Format depthFormat);
  uint32_t textureMemory();

  void createTexture(BaseTexture& texture, uint32_t width, bool cube);
  void deleteTexture(BaseTexture& texture);
  // Pixels of a level (or cube face level), rows top to bottom, into x, y of it.
  void uploadLevel(const BaseTexture& texture, uint32_t face, uint32_t level, uint32_t x, uint32_t y, uint32_t width,
                   uint32_t height, const uint8_t* pixels, uint32_t pitch);
  void createBuffer(Buffer& buffer);
  void deleteBuffer(Buffer& buffer);
  void uploadBuffer(const Buffer& buffer, uint32_t offset, uint32_t size, bool discard);
  void createDepthSurface(Surface& surface);
  void deleteDepthSurface(Surface& surface);

  // Compiles a shader program on its own to find its faults; false (with the
  // compiler's words on the debug output) when it does not compile.
  bool checkVertexProgram(const VertexShaderProgram& program);
  bool checkPixelProgram(const PixelShaderProgram& program);
  // Lets go of the linked programs that use a shader being deleted.
  void forgetShader(uint32_t handle);

  // The back buffer's pixels in its format, rows top to bottom, and back.
  void readBackBuffer(const Rect& rect, uint8_t* pixels, uint32_t pitch);
  void writeBackBuffer(const Rect& rect, const uint8_t* pixels, uint32_t pitch);

  void clear(const DeviceState& state, const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z,
             uint32_t stencil);
  void present();
  void draw(const DeviceState& state, const DrawCall& call);

 private:
  GLBackend() = default;
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace plat::d3d8
