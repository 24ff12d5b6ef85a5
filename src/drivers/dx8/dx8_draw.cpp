// The Direct3D drivers' primitive submission: indexed triangle lists of
// untransformed and pre-lit vertices (fwrdx8tl) and of transformed ones,
// point and line lists.
// Batches are appended to dynamic vertex and index buffers filled front to
// back (no-overwrite locks) and restarted with a discarding lock when a
// batch does not fit.
#include <cmath>
#include <cstring>

#include "drivers/dx8/dx8_driver_internal.h"

namespace dx8 {

namespace {

// APIDLLpolyListTL turns away a larger batch before it writes a single record, so this bound is
// what keeps its conversion loop inside gTLStaging.
constexpr int32_t kTLStagingVertices = 10000;

// All four pointers are null until createDynamicBuffers fills them and null again after
// releaseDynamicBuffers. The buffers live in the default pool, whose contents do not survive a
// device reset.
VertexBuffer* gSVertexBuffer = nullptr;
VertexBuffer* gLitBuffer = nullptr;
VertexBuffer* gTLBuffer = nullptr;
IndexBuffer* gIndexBuffer = nullptr;
// Fill positions: P1, P2 (vertices) and T (triangles); they live across device set-ups.
#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING
int32_t gSVertexPosition = 0;
// Counted in 24-byte records, including the one spare record that precedes each batch.
int32_t gLitPosition = 0;
#endif
// Counted in triangles, not indices: position 100 is byte 600 of the index buffer (six bytes a
// triangle) and start index 300 in the draw call.
int32_t gTrianglePosition = 0;
SD3DTLVertex gTLStaging[kTLStagingVertices];

// At position 0 the discarding lock yields fresh memory while the device may still be reading the
// old contents. Elsewhere the no-overwrite lock promises that ranges already submitted stay
// untouched. A caller must therefore wrap its position to 0 before asking for the flags.
uint32_t lockFlags(int32_t position) { return position == 0 ? kLockDiscard : kLockNoOverwrite; }

#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING
// Reads one word of every 32-byte source vertex so that the array is in the
// processor cache when it is copied into the locked buffer.
void touchVertices(const void* vertices, int32_t count) {
  const uint32_t* word = static_cast<const uint32_t*>(vertices);
  uint32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += word[size_t(i) * 8];
  // Storing the sum in a volatile keeps the compiler from dropping the loop, whose result nothing
  // else uses.
  static volatile uint32_t sink;
  sink = sum;
  (void)sink;
}
#endif

// The transformed vertex format and, with shaders, the plain decal pixel shader.
void useTransformedFormat() {
  // Direct3D 8 takes a vertex format code in place of a shader handle here, so no vertex shader
  // object is needed.
  checkResult(gDevice->setVertexShader(kFormatTLVertex), "Set vertex shader");
  if (!gFixedFunction) checkResult(gDevice->setPixelShader(pixelShader(kPsDecal)), "Set pixel shader");
}

// A colour channel 0..1 as a byte: rounded to the nearest integer, low 8 bits kept.
uint32_t channelByte(float v) {
  const float scaled = v * 255.0f;
  // The negated comparison also catches NaN, which compares false with everything. Together with
  // the bound it keeps lround within what it can represent.
  if (!(std::fabs(scaled) < 1.0e9f)) return 0;
  // 0.5 gives 127.5 and rounds to 128. Values above 1 wrap instead of saturating: 2.0 gives 510,
  // of which the low byte is 254.
  return uint32_t(int64_t(std::lround(scaled))) & 0xFF;
}

// Point and line lists: the game's screen vertices copied with z = 1 - 1/w,
// drawn in order. A list longer than the screen-vertex buffer (or than the
// index buffer holds indices) is drawn in pieces, a line strip's pieces
// sharing their end vertices.
int32_t drawScreenList(SD3DTLVertex* vertices, int32_t count, uint32_t flags, PrimitiveType type) {
  if (!gDevice || count < 0 || (count > 0 && !vertices)) return 0;
  applyPolygonFlags(flags);
  if (count == 0) return 1;  // the flags are set; nothing to draw
  // The piece is the smallest of three limits. kMaxIndex counts triangles, hence the factor 3:
  // with kMaxIndex 3000 and 10000 vertices a piece holds 9000.
  int32_t piece = gSettings.kMaxVertexD3DTL;
  if (piece > gSettings.kMaxIndex * 3) piece = gSettings.kMaxIndex * 3;
  if (piece > 65536) piece = 65536;  // 16-bit indices
  const bool strip = type == kPrimitiveLineStrip;
  // With pieces of 10000, a strip of 15000 vertices draws 0..9999 (9999 lines), steps by 9999,
  // then draws the 5001 vertices from 9999 on (5000 lines): 14999 in all, without a gap. The n > 1
  // test on the step keeps a one-vertex piece from advancing by 0 and looping forever.
  for (int32_t first = 0; first < count;) {
    const int32_t n = count - first < piece ? count - first : piece;
    uint8_t* data = nullptr;
    // Each piece rewrites the buffer from its start under a discarding lock, so this buffer needs
    // no fill position.
    checkResult(gTLBuffer->lock(0, uint32_t(n) * 32, &data, kLockDiscard), "Can't lock TL vertex buffer");
    SD3DTLVertex* to = reinterpret_cast<SD3DTLVertex*>(data);
    std::memcpy(to, vertices + first, size_t(n) * sizeof(SD3DTLVertex));
    // The depth is written to the copy, which leaves the caller's array unchanged and ignores the
    // z it holds. A w of 2 (rhw 0.5) gives 0.5, and greater distances approach 1.
    for (int32_t i = 0; i < n; ++i) to[i].z = 1.0f - to[i].rhw;
    checkResult(gTLBuffer->unlock(), "Can't unlock TL vertex buffer");
    checkResult(gIndexBuffer->lock(0, uint32_t(n) * 2, &data, kLockDiscard), "Can't lock index buffer");
    uint16_t* index = reinterpret_cast<uint16_t*>(data);
    for (int32_t i = 0; i < n; ++i) index[i] = uint16_t(i);
    checkResult(gIndexBuffer->unlock(), "Can't unlock index buffer");
    checkResult(gDevice->setStreamSource(0, gTLBuffer, 32), "Can't set stream source to SD3DTLVertex buffer");
    checkResult(gDevice->setIndices(gIndexBuffer, 0), "Can't set index source");
    useTransformedFormat();
    // Points need one vertex each; a strip of n vertices has n - 1 lines, so a lone vertex gives 0
    // and the draw is skipped.
    const uint32_t primitives = strip ? uint32_t(n - 1) : uint32_t(n);
    if (primitives) gDevice->drawIndexedPrimitive(type, 0, uint32_t(n), 0, primitives);
    // The next piece of a strip starts at this one's last vertex.
    first += strip && n > 1 && first + n < count ? n - 1 : n;
  }
  return 1;
}

}  // namespace

// A batch without triangles counts as not drawable, so the callers here test for a zero count
// first and treat it as a request to set states only. The scan reads every index, which keeps a
// draw from reaching vertices outside its own batch.
bool drawable(const void* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount) {
  if (!vertices || !indices || vertexCount <= 0 || triangleCount <= 0) return false;
  // Widened before multiplying, since three times a large 32-bit count would overflow.
  const int64_t n = int64_t(triangleCount) * 3;
  for (int64_t i = 0; i < n; ++i)
    if (indices[i] >= vertexCount) return false;
  return true;
}

// Leaves gTrianglePosition at the start of the batch just written, because the draw derives its
// start index from it. The caller advances it after the draw.
void appendIndices(const uint16_t* indices, int32_t triangleCount) {
  if (triangleCount > gSettings.kMaxIndex) driverFatal("Too many indices");
  // With room for 10000 triangles, 600 more at position 9500 would end at 10100, so the batch goes
  // to 0 and gets a discarding lock. A batch ending exactly at 10000 still fits.
  if (gTrianglePosition + triangleCount > gSettings.kMaxIndex) gTrianglePosition = 0;
  uint8_t* data = nullptr;
  checkResult(gIndexBuffer->lock(uint32_t(gTrianglePosition) * 6, uint32_t(triangleCount) * 6, &data,
                                 lockFlags(gTrianglePosition)),
              "Can't lock index buffer");
  std::memcpy(data, indices, size_t(triangleCount) * 6);
  checkResult(gIndexBuffer->unlock(), "Can't unlock index buffer");
}

// Read this after appendIndices, which may have moved the position back to 0.
int32_t trianglePosition() { return gTrianglePosition; }
void advanceTriangles(int32_t triangleCount) { gTrianglePosition += triangleCount; }
IndexBuffer* indexBuffer() { return gIndexBuffer; }

// Overwrites the four pointers without releasing them, so releaseDynamicBuffers has to come before
// a second call. The fill positions are left as they are.
void createDynamicBuffers() {
  const uint32_t usage = kUsageWriteOnly | kUsageDynamic;
  checkResult(gDevice->createVertexBuffer(uint32_t(gSettings.kMaxVertex) * 32, usage, kFormatSVertex, kPoolDefault,
                                          &gSVertexBuffer),
              "Unable to create a SVertex buffer");
  checkResult(gDevice->createVertexBuffer(uint32_t(gSettings.kMaxVertexDX8L) * 24, usage, kFormatLitVertex,
                                          kPoolDefault, &gLitBuffer),
              "Unable to create a SDX8LVertex buffer");
  checkResult(gDevice->createVertexBuffer(uint32_t(gSettings.kMaxVertexD3DTL) * 32, usage, kFormatTLVertex,
                                          kPoolDefault, &gTLBuffer),
              "Unable to create a SD3DTLVertex buffer");
  // Six bytes per unit because kMaxIndex counts triangles: a setting of 10000 makes a buffer of
  // 60000 bytes.
  checkResult(gDevice->createIndexBuffer(uint32_t(gSettings.kMaxIndex) * 6, usage, kFormatIndex16, kPoolDefault,
                                         &gIndexBuffer),
              "Cannot create index buffer");
}

namespace {

// Takes the pointer by reference so that it can be cleared, which makes a repeated release
// harmless.
template <typename T>
void releaseBuffer(T*& buffer) {
  if (buffer) buffer->release();
  buffer = nullptr;
}

}  // namespace

void releaseDynamicBuffers() {
  releaseBuffer(gSVertexBuffer);
  releaseBuffer(gLitBuffer);
  releaseBuffer(gTLBuffer);
  releaseBuffer(gIndexBuffer);
}

}  // namespace dx8

using namespace dx8;

#ifndef DC_DX8_SOFTWARE_VERTEX_PROCESSING

int32_t APIDLLpolyList(const SVertex* vertices, int32_t vertexCount, const uint16_t* indices, int32_t triangleCount,
                       uint32_t flags) {
  if (!gInScene || !gDevice) return 0;
  if (triangleCount != 0 && !drawable(vertices, vertexCount, indices, triangleCount)) return 0;
  applyPolygonFlags(flags);
  applyCullMode();
  applyLighting(lightingEnabled());
  if (triangleCount == 0) return 1;  // the states are set; nothing to draw
  if (vertexCount > gSettings.kMaxVertex) driverFatal("Too many vertices!");
  if (triangleCount > gSettings.kMaxIndex) driverFatal("Too many indices!");
  // The wrap comes before the lock, so that lockFlags sees 0 and discards instead of overwriting
  // vertices still in use.
  if (gSVertexPosition + vertexCount > gSettings.kMaxVertex) gSVertexPosition = 0;
  touchVertices(vertices, vertexCount);
  uint8_t* data = nullptr;
  checkResult(gSVertexBuffer->lock(uint32_t(gSVertexPosition) * 32, uint32_t(vertexCount) * 32, &data,
                                   lockFlags(gSVertexPosition)),
              "Can't lock vertex buffer");
  std::memcpy(data, vertices, size_t(vertexCount) * sizeof(SVertex));
  checkResult(gSVertexBuffer->unlock(), "Can't lock vertex buffer");
  appendIndices(indices, triangleCount);
  checkResult(gDevice->setStreamSource(0, gSVertexBuffer, 32), "Can't set stream source to SVertex buffer");
  // The base vertex shifts the batch's own numbering to where it was appended: at position 500,
  // index 3 reads vertex 503. The indices can thus be copied unchanged.
  checkResult(gDevice->setIndices(gIndexBuffer, uint32_t(gSVertexPosition)), "Can't set index source");
  setShaders(EDrawKind::polyList, blendType(), flags);
  uploadShaderConstants(flags);
  checkResult(gDevice->drawIndexedPrimitive(kPrimitiveTriangleList,
                                            gSettings.vertexIndexFormat == 1 ? uint32_t(gSVertexPosition) : 0,
                                            uint32_t(vertexCount), uint32_t(gTrianglePosition) * 3,
                                            uint32_t(triangleCount)),
              "DrawIndexedPrimitive SVertex failed");
  // Both positions move only after the draw, whose arguments are computed from them.
  gTrianglePosition += triangleCount;
  gSVertexPosition += vertexCount;
  return 1;
}

// Works like APIDLLpolyList, but converts each vertex to the 24-byte format and turns lighting
// off, since the colour comes with the vertex.
int32_t APIDLLpolyListD3DL(const SLitVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                           int32_t triangleCount, uint32_t flags) {
  if (!gInScene || !gDevice) return 0;
  if (triangleCount != 0 && !drawable(vertices, vertexCount, indices, triangleCount)) return 0;
  applyPolygonFlags(flags);
  applyCullMode();
  lightingOff();
  if (triangleCount == 0) return 1;  // the states are set; nothing to draw
  // The extra one is the spare record, which takes up buffer space in every batch.
  if (vertexCount + 1 > gSettings.kMaxVertexDX8L) driverFatal("Too many vertices!");
  if (triangleCount > gSettings.kMaxIndex) driverFatal("Too many indices!");
  if (gLitPosition + vertexCount + 1 > gSettings.kMaxVertexDX8L) gLitPosition = 0;
  touchVertices(vertices, vertexCount);
  uint8_t* data = nullptr;
  checkResult(gLitBuffer->lock(uint32_t(gLitPosition) * 24, uint32_t(vertexCount + 1) * 24, &data,
                               lockFlags(gLitPosition)),
              "Can't lock vertex buffer");
  // The first record of the range stays as it was; the vertices follow it.
  SDX8LVertex* to = reinterpret_cast<SDX8LVertex*>(data) + 1;
  for (int32_t i = 0; i < vertexCount; ++i) {
    const SLitVertex& v = vertices[i];
    to[i] = SDX8LVertex{v.x, v.y, v.z, v.color, v.u, v.v};
  }
  checkResult(gLitBuffer->unlock(), "Can't lock vertex buffer");
  appendIndices(indices, triangleCount);
  checkResult(gDevice->setStreamSource(0, gLitBuffer, 24), "Can't set stream source to SDX8LVertex buffer");
  // Four vertices at position 0 occupy records 1 to 4, so the base vertex is 1 and the next batch
  // starts at position 5.
  checkResult(gDevice->setIndices(gIndexBuffer, uint32_t(gLitPosition + 1)), "Can't set index source");
  setShaders(EDrawKind::preLit, blendType(), flags);
  uploadShaderConstants(flags);
  checkResult(gDevice->drawIndexedPrimitive(kPrimitiveTriangleList,
                                            gSettings.vertexIndexFormat == 1 ? uint32_t(gLitPosition) : 0,
                                            uint32_t(vertexCount), uint32_t(gTrianglePosition) * 3,
                                            uint32_t(triangleCount)),
              "DrawIndexedPrimitive SDX8LVertex failed");
  gTrianglePosition += triangleCount;
  gLitPosition += vertexCount + 1;
  return 1;
}

#endif

// Converts into gTLStaging and draws straight from memory, so neither the dynamic buffers nor
// their positions are involved. Any blend type but the plain one is refused before a state
// changes.
int32_t APIDLLpolyListTL(STLVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                         int32_t triangleCount, uint32_t flags) {
  if (!gInScene || !gDevice || blendType() != kBlendPlain) return 0;
  if (vertexCount > kTLStagingVertices) return 0;
  if (triangleCount != 0 && !drawable(vertices, vertexCount, indices, triangleCount)) return 0;
  applyPolygonFlags(flags);
  applyCullMode();
  lightingOff();
  if (triangleCount == 0) return 1;  // the states are set; nothing to draw
  const bool projected = (flags & kPolyProjectedTexture) != 0;
  for (int32_t i = 0; i < vertexCount; ++i) {
    const STLVertex& v = vertices[i];
    SD3DTLVertex& t = gTLStaging[i];
    t.sx = v.sx;
    t.sy = v.sy;
    t.z = 1.0f - v.rhw;
    t.rhw = v.rhw;
    // Packed as alpha, red, green, blue from the top byte down: opaque pure red becomes
    // 0xFFFF0000.
    t.diffuse = channelByte(v.a) << 24 | channelByte(v.r) << 16 | channelByte(v.g) << 8 | channelByte(v.b);
    // The specular alpha is the fog factor of transformed vertices, where 255 means no fog, hence
    // the inversion: fog 0 gives 255, fog 0.25 gives 191.
    t.specular = channelByte(1.0f - v.fog) << 24;
    t.u = v.u;
    t.v = v.v;
    // Dividing by projectiveW gives -1..1 coordinates, which are mapped to 0..1 with v flipped: u
    // = v = 1 with projectiveW 2 gives 0.75 and 0.25. Scaling rhw by the same w makes the
    // interpolation follow the projector's perspective, while z keeps the depth from the unscaled
    // rhw.
    if (projected) {
      t.rhw = v.projectiveW * v.rhw;
      t.u = (v.u / v.projectiveW + 1.0f) * 0.5f;
      t.v = 0.5f - (v.v / v.projectiveW) * 0.5f;
    }
  }
  useTransformedFormat();
  checkResult(gDevice->drawIndexedPrimitiveUP(kPrimitiveTriangleList, 0, uint32_t(vertexCount),
                                              uint32_t(triangleCount), indices, kFormatIndex16, gTLStaging, 32),
              "DrawIndexedPrimitiveUP SD3DTLVertex failed");
  return 1;
}

int32_t APIDLLdotListD3DTL(SD3DTLVertex* vertices, int32_t count, uint32_t flags) {
  return drawScreenList(vertices, count, flags, kPrimitivePointList);
}

// The vertices form one connected strip, not separate pairs: five vertices draw four lines.
int32_t APIDLLlineListD3DTL(SD3DTLVertex* vertices, int32_t count, uint32_t flags) {
  return drawScreenList(vertices, count, flags, kPrimitiveLineStrip);
}
