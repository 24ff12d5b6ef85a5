/*
 * Holds an indexed triangle model, with one or more frames of vertices over a single face list,
 * and loads, edits, draws and measures it. Loading and editing go through resize or allocMemory,
 * then geometryChanged renews the bounds and marks the driver's mesh as out of date. Frames lie
 * one after another, vertexCapacity slots apart. The extra drawing passes build altered vertices
 * in a shared scratch list and leave the stored ones alone. An import runs beginQVTLImport, then
 * logVertex and addFan, then endQVTLImport, which trims the lists and sets the bounds.
 */
#include "render/simple_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "foundation/math/xform.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/picking.h"
#include "render/render_target.h"
#include "render/source_modules.h"

namespace {

// The bounds search starts from an inside-out box of this size, and a model without vertices keeps
// that box.
constexpr float kFarBound = 99999.0f;
constexpr int kListGrowth = 100;  // vertices or faces added at a time by addVertex and addFace

// Faces live in a vertex block: three 16-bit indices each, in 32-byte units.
constexpr int64_t kFaceBytes = 6;
// The most faces whose units (faces x 6 / 32 + 1) fit one vertex block.
constexpr int64_t kMaxFaces = (int64_t(kMaxVertexBlockCount) * 32 - 1) / kFaceBytes;

// Whether a face count fits one block; counts from files are checked with it
// before anything multiplies them.
bool faceCountFits(int64_t faces) { return faces >= 0 && faces <= kMaxFaces; }

// Rounds down and then adds one, so the result is at least 1 and always covers the faces: 100
// faces take 600 bytes, 600 / 32 is 18, and 19 units give 608 bytes. The 64-bit product keeps
// large counts from overflowing.
int faceUnits(int faces) { return int(int64_t(faces) * kFaceBytes / 32 + 1); }

// Compares exactly, without a tolerance, so vertices that differ by rounding stay separate. A
// vertex with a NaN field matches nothing, not even itself.
bool sameVertex(const SVertex& a, const SVertex& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz && a.u == b.u &&
         a.v == b.v;
}

CVector position(const SVertex& v) { return {v.x, v.y, v.z}; }
CVector normal(const SVertex& v) { return {v.nx, v.ny, v.nz}; }

// Unit length through the bit-pattern reciprocal root; a zero vector stays zero.
CVector fastNormalise(const CVector& v) {
  const float l = v.lengthSquared();
  return l > 0.0f ? v * approxInvSqrt(l) : v;
}

// Divides by the true length, unlike fastNormalise. A zero vector comes back unchanged, so it
// cannot turn into NaN here.
CVector normalise(const CVector& v) {
  const float l = v.length();
  return l > 0.0f ? v / l : v;
}

}  // namespace

CSimpleModel::CSimpleModel() = default;

CSimpleModel::~CSimpleModel() { freeMemory(); }

// ---------------------------------------------------------------- memory

void CSimpleModel::freeMemory() {
  // The driver entry can be null, so it is tested before the call. The material and the bounds are
  // not reset by this method.
  if (meshHandle && gDriverTable.APIDLLfreeOptimizedMesh) gDriverTable.APIDLLfreeOptimizedMesh(meshHandle);
  meshHandle = 0;
  meshCurrent = 0;
  CMini3D::free32(vertices);
  CMini3D::free32(faces);
  delete[] basis;
  vertices = nullptr;
  faces = nullptr;
  basis = nullptr;
  // The capacities have to go to zero with the counts, because allocMemory never goes below the
  // capacity it finds and would otherwise size the new lists by the old ones.
  vertexCount = vertexCapacity = frameCount = faceCount = faceCapacity = 0;
}

// Sizes the driver's mesh by the capacities, not the counts, so adding a vertex or face within the
// capacity keeps the same handle. Without an active driver, or with an empty list, the handle
// stays 0.
void CSimpleModel::remakeMesh() {
  if (meshHandle && gDriverTable.APIDLLfreeOptimizedMesh) gDriverTable.APIDLLfreeOptimizedMesh(meshHandle);
  meshHandle = 0;
  if (gDriverTable.APIDLLallocOptimizedMesh && gDriverActive && vertexCapacity > 0 && frameCount > 0 &&
      faceCapacity > 0)
    meshHandle = gDriverTable.APIDLLallocOptimizedMesh(vertexCapacity, frameCount, faceCapacity, basis ? 1 : 0);
  // A new mesh holds none of the model's data yet, so it must not count as current.
  meshCurrent = 0;
}

// Grows the lists and never shrinks them; a request of -1 leaves that list's capacity alone.
// frameCount must be set beforehand, since it multiplies the vertex slots and 0 frames allocate
// none. Frames are not moved apart when the vertex capacity grows, so a filled list may only grow
// while the model has a single frame.
void CSimpleModel::allocMemory(int vertexRequest, int faceRequest) {
  if (vertexRequest < vertexCount) vertexRequest = vertexCount;
  if (vertexRequest < vertexCapacity) vertexRequest = vertexCapacity;
  if (faceRequest < faceCount) faceRequest = faceCount;
  if (faceRequest < faceCapacity) faceRequest = faceCapacity;
  const int64_t slots = int64_t(vertexRequest) * frameCount;
  // The product is checked in 64 bits before it is narrowed to int for the allocation.
  if (slots > kMaxVertexBlockCount)
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::allocMemory - too many vertices (%lld)", (long long)slots);
  if (slots > 0) {
    vertices = static_cast<SVertex*>(CMini3D::realloc32(vertices, int(slots)));
    if (material.hasSecondTexture()) {
      // The new basis block starts zeroed and the old one is not copied, so computeBasis has to
      // run after each allocation that keeps a second texture.
      SUVBasisVectors* fresh = new (std::nothrow) SUVBasisVectors[size_t(slots)]();
      if (!fresh) FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::allocMemory - out of memory for basis vectors");
      delete[] basis;
      basis = fresh;
    }
    vertexCapacity = vertexRequest;
  }
  if (faceRequest > 0) {
    if (!faceCountFits(faceRequest))
      FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::allocMemory - too many faces (%d)", faceRequest);
    faces = static_cast<uint16_t*>(CMini3D::realloc32(faces, faceUnits(faceRequest)));
    faceCapacity = faceRequest;
  }
  remakeMesh();
}

// Gives the model lists of the wanted size but does not carry the old contents over. With 50
// vertices, 1 frame and 80 faces, resize(-1, 3, -1) makes 150 vertex slots and room for 80 faces.
void CSimpleModel::resize(int newVertices, int newFrames, int newFaces) {
  const SMaterial keep = material;
  // A negative request keeps the count the model has.
  const int vertices = newVertices >= 0 ? newVertices : vertexCount;
  const int frames = newFrames >= 0 ? newFrames : frameCount;
  const int faces = newFaces >= 0 ? newFaces : faceCount;
  // The counts were read before this call because it zeroes them. In this method the names
  // vertices and faces mean the local counts, not the member lists.
  freeMemory();
  material = keep;
  vertexCount = vertices;
  frameCount = frames;
  faceCount = faces;
  allocMemory(vertexCount, faceCount);
}

SVertex* CSimpleModel::getVertexList(int frame) {
  if (frame < 0 || frame >= frameCount)
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::getVertexList - frame %d is invalid", frame);
  // The stride is the capacity, not the count: with room for 100 vertices and 60 in use, frame 2
  // starts at slot 200. The pointer goes stale once the list is reallocated.
  return vertices + size_t(frame) * vertexCapacity;
}

void CSimpleModel::shrinkLists() {
  const int slots = vertexCount * frameCount;
  vertices = static_cast<SVertex*>(CMini3D::realloc32(vertices, slots));
  faces = static_cast<uint16_t*>(CMini3D::realloc32(faces, faceUnits(faceCount)));
  if (!faces) FATAL_ERROR_IN(kSimpleModelModule, "shrinkLists - realloc failed?");
  if (basis && slots > 0) {
    SUVBasisVectors* fresh = new SUVBasisVectors[size_t(slots)];
    for (int f = 0; f < frameCount; ++f)
      std::memcpy(fresh + size_t(f) * vertexCount, basis + size_t(f) * vertexCapacity,
                  size_t(vertexCount) * sizeof(SUVBasisVectors));
    delete[] basis;
    basis = fresh;
  }
  // The capacities change only now, because the copy of the basis vectors above still needs the
  // old stride. The driver's mesh is then remade at the tight size.
  vertexCapacity = vertexCount;
  faceCapacity = faceCount;
  remakeMesh();
}

// ---------------------------------------------------------------- text form

bool CSimpleModel::read(CInStream* stream, SModelError& error) {
  // The old contents go first, so a false return does not bring them back and may leave partly
  // read lists.
  freeMemory();
  int version = 0;
  if (streamScanf(stream, "%d", &version) != 1) return error.fail("CSimpleModel::load - corrupt");
  if (version != kModelVersion) return error.fail("CSimpleModel::load - Bad version : %d", version);
  int counts[4] = {};
  if (streamScanf(stream, "%d,%d,%d,%d", &counts[0], &counts[1], &counts[2], &counts[3]) != 4)
    return error.fail("CSimpleModel::load - corrupt");
  const int newVertices = counts[0], newFrames = counts[1], newFaces = counts[2];
  // The counts come from files that players pass around: they must fit the
  // 16-bit indices and one vertex block before anything is allocated.
  if (newVertices < 0 || newVertices > kMaxMeshIndex || newFrames < 1 || newFaces < 0 ||
      int64_t(newVertices) * newFrames > kMaxVertexBlockCount || !faceCountFits(newFaces))
    return error.fail("CSimpleModel::load - bad counts (%d, %d, %d)", newVertices, newFrames, newFaces);
  if (!material.read(stream, error)) return false;
  // Has to come before resize, where allocMemory asks the material whether a basis block is
  // needed.
  material.secondTexture.name[0] = 0;
  resize(newVertices, newFrames, newFaces);
  for (int f = 0; f < frameCount; ++f) {
    SVertex* list = getVertexList(f);
    for (int i = 0; i < vertexCount; ++i) {
      SVertex& v = list[i];
      if (streamScanf(stream, "%f,%f,%f,%f,%f,%f,%f,%f", &v.x, &v.y, &v.z, &v.nx, &v.ny, &v.nz, &v.u, &v.v) != 8)
        return error.fail("CSimpleModel::load - corrupt");
    }
  }
  for (int i = 0; i < faceCount; ++i) {
    int a = 0, b = 0, c = 0;
    if (streamScanf(stream, "%d,%d,%d", &a, &b, &c) != 3) return error.fail("CSimpleModel::load - corrupt");
    // The check is made on the full integers, before they are cut to 16 bits; 65536 would
    // otherwise turn into index 0 and pass.
    if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount)
      return error.fail("CSimpleModel::load - face %d uses a vertex out of range", i);
    faces[i * 3] = uint16_t(a);
    faces[i * 3 + 1] = uint16_t(b);
    faces[i * 3 + 2] = uint16_t(c);
  }
  geometryChanged();
  // Needs both lists complete, so it comes after the last face. It does nothing when the model has
  // no basis block.
  computeBasis();
  return true;
}

void CSimpleModel::load(CInStream* stream) {
  SModelError error;
  if (!read(stream, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
}

// Reads the binary form: three 32-bit counts and the material in one fixed-size head, then 32
// bytes a vertex and 6 a face. As in read, the counts are checked before resize, and a failure
// does not restore the old contents.
bool CSimpleModel::readBlock(CInStream* stream, SModelError& error) {
  freeMemory();
  auto readBytes = [stream](std::vector<uint8_t>& bytes, int64_t count) {
    bytes.resize(size_t(count));
    return count == 0 || stream->read(bytes.data(), int32_t(count)) == int32_t(count);
  };
  std::vector<uint8_t> head;
  if (!readBytes(head, 12 + kMaterialBlockSize)) return error.fail("CSimpleModel::loadBlock - corrupt");
  CByteReader in(head.data(), head.size());
  const int32_t newVertices = in.s32(), newFrames = in.s32(), newFaces = in.s32();
  if (newVertices < 0 || newVertices > kMaxMeshIndex || newFrames < 1 ||
      int64_t(newVertices) * newFrames > kMaxVertexBlockCount || !faceCountFits(newFaces))
    return error.fail("CSimpleModel::loadBlock - bad counts (%d, %d, %d)", newVertices, newFrames, newFaces);
  if (!material.readBlock(in)) return error.fail("CSimpleModel::loadBlock - corrupt");
  resize(newVertices, newFrames, newFaces);
  std::vector<uint8_t> bytes;
  if (!readBytes(bytes, int64_t(newVertices) * newFrames * 32)) return error.fail("CSimpleModel::loadBlock - corrupt");
  CByteReader list(bytes.data(), bytes.size());
  for (int f = 0; f < frameCount; ++f) {
    SVertex* out = getVertexList(f);
    for (int i = 0; i < vertexCount; ++i) {
      SVertex& v = out[i];
      v.x = list.f32(), v.y = list.f32(), v.z = list.f32();
      v.nx = list.f32(), v.ny = list.f32(), v.nz = list.f32();
      v.u = list.f32(), v.v = list.f32();
    }
  }
  if (!readBytes(bytes, int64_t(newFaces) * kFaceBytes)) return error.fail("CSimpleModel::loadBlock - corrupt");
  CByteReader faceList(bytes.data(), bytes.size());
  for (int k = 0; k < faceCount * 3; ++k) {
    faces[k] = faceList.u16();
    // The index k counts corners, so k / 3 names the face: corner 7 belongs to face 2.
    if (faces[k] >= vertexCount) return error.fail("CSimpleModel::loadBlock - face %d uses a vertex out of range", k / 3);
  }
  if (material.hasSecondTexture()) allocMemory(vertexCapacity, faceCapacity);  // the basis block
  geometryChanged();
  computeBasis();
  return true;
}

void CSimpleModel::loadBlock(CInStream* stream) {
  SModelError error;
  if (!readBlock(stream, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
}

void CSimpleModel::copyFrom(const CSimpleModel& other) {
  if (&other == this) return;
  freeMemory();
  material = other.material;
  // The counts are set before the allocation, which multiplies by frameCount. Taking over the
  // source's capacities gives both models the same frame stride, so one block copy moves all
  // frames at once.
  vertexCount = other.vertexCount;
  frameCount = other.frameCount;
  faceCount = other.faceCount;
  allocMemory(other.vertexCapacity, other.faceCapacity);
  if (vertices && other.vertices)
    std::memcpy(vertices, other.vertices, size_t(vertexCapacity) * frameCount * sizeof(SVertex));
  if (faces && other.faces) std::memcpy(faces, other.faces, size_t(faceCount) * 3 * sizeof(uint16_t));
  if (basis && other.basis)
    std::memcpy(basis, other.basis, size_t(vertexCapacity) * frameCount * sizeof(SUVBasisVectors));
  boundsMin = other.boundsMin;
  boundsMax = other.boundsMax;
  // The copy has a driver mesh of its own, made by allocMemory, and it does not yet hold these
  // vertices.
  meshCurrent = 0;
}

// ---------------------------------------------------------------- drawing

void CSimpleModel::renderOptimized() {
  // Hands over the vertex list from its start, which is frame 0. The handle and the current flag
  // go by address, so the call can update both.
  CMini3D::renderOptimizedMesh(&meshHandle, &meshCurrent, vertices, vertexCount, faces, faceCount, basis);
}

void CSimpleModel::render(float frame) {
  if (vertexCount <= 0 || faceCount <= 0 || frameCount <= 0) return;
  CMini3D::selectTexture(material.texture, 0);
  CMini3D::setLightConstants(material.diffuse, material.specular, material.power);
  bool blendingSwitchedOn = false;
  // Blending is switched on only if it was off, and the flag makes sure that only this method's
  // own switch is undone at the end.
  if (material.transparent && !CMini3D::alphaBlendingEnabled) {
    CMini3D::enableAlphaBlending();
    blendingSwitchedOn = true;
  }

  if (frameCount == 1) {
    frame = 0.0f;
  } else {
    // Brings the frame into range with a single subtraction. With 4 frames, 4.5 becomes 0.5, while
    // 9 becomes 5, which is still too high and falls back to 0. NaN fails the range test and
    // becomes 0 too.
    if (frame < 0.0f) frame = 0.0f;
    if (frame >= float(frameCount)) frame -= float(frameCount);
    if (!(frame >= 0.0f && frame < float(frameCount))) frame = 0.0f;
  }
  const int current = int(frame);
  const SVertex* list = getVertexList(current);
  if (frame != 0.0f) {
    if (vertexCount > kModelScratchVertices)
      FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::render - Too many vertices");
    // The last frame blends back into the first: with 4 frames, 3.25 takes frame 3 and moves a
    // quarter of the way to frame 0.
    const int next = current + 1 < frameCount ? current + 1 : 0;
    const SVertex* a = list;
    const SVertex* b = getVertexList(next);
    const float t = frame - float(current);
    SVertex* out = modelScratchVertices();
    for (int i = 0; i < vertexCount; ++i) {
      out[i].x = a[i].x + t * (b[i].x - a[i].x);
      out[i].y = a[i].y + t * (b[i].y - a[i].y);
      out[i].z = a[i].z + t * (b[i].z - a[i].z);
      out[i].nx = a[i].nx + t * (b[i].nx - a[i].nx);
      out[i].ny = a[i].ny + t * (b[i].ny - a[i].ny);
      out[i].nz = a[i].nz + t * (b[i].nz - a[i].nz);
      // Texture coordinates are taken from the earlier frame and not blended.
      out[i].u = a[i].u;
      out[i].v = a[i].v;
    }
    list = out;
  }

  if (material.hasSecondTexture() && (basis || material.glossMode) && CMini3D::lightingEnabled &&
      !gCubeMapRendering) {
    if (material.glossMode) {
      CMini3D::setMultiTextureBlend(7);
      CMini3D::selectTexture(material.secondTexture, 1);
      renderOptimized();
      CMini3D::setMultiTextureBlend(0);
    } else {
      CMini3D::setMultiTextureBlend(1);
      CMini3D::selectTexture(material.secondTexture, 1);
      renderOptimized();
      // The second pass is blended over the first. Blending may already be on, from the caller or
      // from the transparent material above, so its state is remembered and switched off again
      // only if it was off.
      const int32_t blending = CMini3D::alphaBlendingEnabled;
      CMini3D::enableAlphaBlending();
      CMini3D::setDestBlend(1);
      CMini3D::setMultiTextureBlend(2);
      renderOptimized();
      if (!blending) CMini3D::disableAlphaBlending();
      CMini3D::setMultiTextureBlend(0);
      CMini3D::setDestBlend(0);
    }
  } else if (gDriverTable.APIDLLrenderOptimizedMesh && list == vertices) {
    // Only frame 0 without blending may go this way, because renderOptimized always submits the
    // first frame. A blended list lives in the scratch vertices and goes through polyList.
    renderOptimized();
  } else {
    CMini3D::polyList(list, vertexCount, faces, faceCount);
  }
  if (blendingSwitchedOn) CMini3D::disableAlphaBlending();
}

// Draws the caller's triangles with this model's frame 0 vertices. The indices are not checked
// here and must be below vertexCount. Textures and light constants are the caller's task, for
// example through selectTextures.
int CSimpleModel::renderFaces(const uint16_t* faceList, int count) {
  if (vertexCount <= 0 || frameCount <= 0 || !faceList || count <= 0) return 0;
  return CMini3D::renderOptimizedMesh(&meshHandle, &meshCurrent, vertices, vertexCount, faceList, count, basis);
}

void CSimpleModel::envMap() {
  if (!material.shiny || vertexCount <= 0 || faceCount <= 0 || frameCount <= 0) return;
  if (vertexCount > kModelScratchVertices)
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::envMap - Too many vertices");
  const float* m = mini3d::gCurrent->M;
  SVertex* out = modelScratchVertices();
  for (int i = 0; i < vertexCount; ++i) {
    const SVertex& v = vertices[i];
    out[i] = v;
    // The normal turned into camera space (rows of M are the object's axes there).
    const CVector n = normal(v);
    const float cx = n.x * m[0] + n.y * m[4] + n.z * m[8];
    const float cy = n.x * m[1] + n.y * m[5] + n.z * m[9];
    // Maps the -1 to 1 range of a unit normal onto 0 to 1, with v running the other way. A normal
    // with cx = 1 and cy = 0 gets (1, 0.5), and one along the camera axis gets the middle, (0.5,
    // 0.5).
    out[i].u = 0.5f + 0.5f * cx;
    out[i].v = 0.5f - 0.5f * cy;
  }
  CMini3D::polyList(out, vertexCount, faces, faceCount);
}

void CSimpleModel::projectedTexture() {
  if (!material.shiny || vertexCount <= 0 || faceCount <= 0 || frameCount <= 0) return;
  // The flags are set as a whole, so the base flags are kept to add one bit for this draw and to
  // put them back afterwards.
  const int32_t base = int32_t(mini3d::gState.baseFlags);
  CMini3D::setPolygonFlags(base | kPolyProjectedTexture);
  CMini3D::polyList(vertices, vertexCount, faces, faceCount);
  CMini3D::setPolygonFlags(base);
}

void CSimpleModel::redrawShiny() {
  if (!material.shiny || vertexCount <= 0 || faceCount <= 0 || frameCount <= 0) return;
  renderOptimized();
}

// Builds a closed prism for each face turned towards the light and draws the prisms into the
// stencil, returning how many there were. The light is a position when fromPoint is set and a
// direction otherwise. Frame 0 is used, and each face gets its own prism without looking for
// shared edges.
int CSimpleModel::shadowVolume(const CVector& light, int fromPoint, float length) {
  if (vertexCount <= 0 || faceCount <= 0 || frameCount <= 0) return 0;
  constexpr int kPrismVertices = 6, kPrismTriangles = 8;
  // A batch is full when six vertices a face fill the scratch list, so a flush at this count keeps
  // the writes inside it.
  constexpr int kBatchFaces = kModelScratchVertices / kPrismVertices;
  // Outward prism triangles over cap a b c (0 1 2) and its extruded copy (3 4 5).
  static const uint16_t kPrism[kPrismTriangles * 3] = {0, 1, 2, 3, 5, 4, 0, 4, 1, 0, 3, 4,
                                                       1, 5, 2, 1, 4, 5, 2, 3, 0, 2, 5, 3};
  std::vector<uint16_t> indices;
  SVertex* out = modelScratchVertices();
  int batch = 0, extruded = 0;
  const int32_t culling = CMini3D::cullingMode;
  // Draws the same prisms twice, once with each culling mode and with a different stencil pass
  // setting each time. The culling mode found at the start is put back; stencilling is switched
  // off whatever it was before.
  auto flush = [&]() {
    if (batch == 0) return;
    CMini3D::setStencilEnable(1);
    CMini3D::setStencilFunc(1);
    CMini3D::enableCulling(kCullModeA);
    CMini3D::setStencilPass(1);
    CMini3D::polyList(out, batch * kPrismVertices, indices.data(), batch * kPrismTriangles);
    CMini3D::enableCulling(kCullModeB);
    CMini3D::setStencilPass(0);
    CMini3D::polyList(out, batch * kPrismVertices, indices.data(), batch * kPrismTriangles);
    CMini3D::setStencilEnable(0);
    CMini3D::enableCulling(culling);
    batch = 0;
    indices.clear();
  };
  // A light direction of zero stays zero, so the facing test below gives 0 and no face is
  // extruded.
  const CVector along = normalise(light);
  for (int k = 0; k < faceCount; ++k) {
    const uint16_t* face = faces + k * 3;
    if (face[0] >= vertexCount || face[1] >= vertexCount || face[2] >= vertexCount) continue;
    const SVertex* corner[3] = {&vertices[face[0]], &vertices[face[1]], &vertices[face[2]]};
    const CVector a = position(*corner[0]), b = position(*corner[1]), c = position(*corner[2]);
    const CVector centre = (a + b + c) * (1.0f / 3.0f);
    const CVector direction = fromPoint ? normalise(centre - light) : along;
    // Facing is judged by the stored corner normals, not by the winding. With three normals of (0,
    // 1, 0) and light along (0, -1, 0) the dot product is -3 and the face is extruded.
    const CVector shading = normal(*corner[0]) + normal(*corner[1]) + normal(*corner[2]);
    if (!(dot(shading, direction) < 0.0f)) continue;  // turned away from the light
    // The cap faces against the light so that every prism triangle faces out.
    if (dot(cross(b - a, c - a), direction) > 0.0f) std::swap(corner[1], corner[2]);
    SVertex* prism = out + batch * kPrismVertices;
    for (int i = 0; i < 3; ++i) {
      const CVector p = position(*corner[i]);
      // For a point light each corner moves along its own ray, so the prism widens away from the
      // light; for a direction all three corners move alike.
      const CVector push = (fromPoint ? normalise(p - light) : along) * length;
      prism[i] = SVertex{p.x, p.y, p.z, 0, 0, 0, 0.5f, 0.5f};
      prism[i + 3] = SVertex{p.x + push.x, p.y + push.y, p.z + push.z, 0, 0, 0, 0.5f, 0.5f};
    }
    for (uint16_t index : kPrism) indices.push_back(uint16_t(batch * kPrismVertices + index));
    ++batch;
    ++extruded;
    if (batch == kBatchFaces) flush();
  }
  flush();
  return extruded;
}

void CSimpleModel::renderMaterial() {
  CMini3D::selectTexture(material.texture, 0);
  CMini3D::setLightConstants(material.diffuse, material.specular, material.power);
  // The blending state is read before it is changed and set again after the draw, so the caller
  // finds it as it was.
  const int32_t blending = CMini3D::alphaBlendingEnabled;
  if (material.shiny) CMini3D::enableAlphaBlending();
  renderOptimized();
  if (blending) {
    CMini3D::enableAlphaBlending();
  } else {
    CMini3D::disableAlphaBlending();
  }
}

void CSimpleModel::glossMap() {
  if (!material.shiny || vertexCount <= 0 || faceCount <= 0 || frameCount <= 0) return;
  if (vertexCount > kModelScratchVertices)
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::glossMap - Too many vertices");
  const CVector eye(mini3d::gCurrent->T[0], mini3d::gCurrent->T[1], mini3d::gCurrent->T[2]);
  const float* m = mini3d::gCurrent->M;
  const CVector row0(m[0], m[1], m[2]), row1(m[4], m[5], m[6]);
  SVertex* out = modelScratchVertices();
  for (int i = 0; i < vertexCount; ++i) {
    const SVertex& v = vertices[i];
    out[i] = v;
    const CVector n = normal(v);
    const CVector d = fastNormalise(position(v) - eye);
    // This is the mirrored view direction with its sign reversed. The lines below come down to u =
    // 0.5 - 0.5x and v = 0.5 + 0.5y, where x and y are the products with the two rows; x = 1 gives
    // u = 0 and y = 1 gives v = 1.
    const CVector r = n * (2.0f * dot(d, n)) - d;
    out[i].u = 1.0f - 0.5f * (dot(r, row0) + 1.0f);
    out[i].v = 1.0f - 0.5f * (1.0f - dot(r, row1));
  }
  CMini3D::polyList(out, vertexCount, faces, faceCount);
}

void CSimpleModel::highlight() {
  if (!material.shiny || vertexCount <= 0 || faceCount <= 0 || frameCount <= 0) return;
  if (vertexCount > kModelScratchVertices)
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::highlight - Too many vertices");
  const CVector light(mini3d::gCurrent->L[0], mini3d::gCurrent->L[1], mini3d::gCurrent->L[2]);
  const CVector eye(mini3d::gCurrent->T[0], mini3d::gCurrent->T[1], mini3d::gCurrent->T[2]);
  // Fog is taken once, at the object's origin, and applies to the whole model. When the result is
  // too faint to matter, nothing is drawn.
  const float strength = light.length() * 63.0f * (1.0f - CMini3D::fogFactor(CVector(0, 0, 0)));
  if (strength < 0.05f) return;
  static_assert(sizeof(SLitVertex) == sizeof(SVertex));
  // The scratch list is reused for lit vertices. This works only while both types have the same
  // size, or the limit on vertexCount would no longer protect the list.
  SLitVertex* out = reinterpret_cast<SLitVertex*>(modelScratchVertices());
  for (int i = 0; i < vertexCount; ++i) {
    const SVertex& v = vertices[i];
    const CVector n = normal(v);
    uint32_t colour = 0xFF000000u;
    if (dot(n, light) < 0.0f) {
      const CVector h = fastNormalise(light + fastNormalise(position(v) - eye));
      const float c = dot(n, h);
      if (c < 0.0f) {
        // The sixth power narrows the highlight. With strength 63 and c = -0.9 the level is 63 x
        // 0.531 = 33.5, rounded to 33, and the colour becomes 0xFF212121. Levels above 255 are
        // held at 255 so they cannot spill into the next channel.
        const float level = std::round(strength * std::pow(std::fabs(c), 6.0f));
        const uint32_t g = level > 255.0f ? 255u : uint32_t(level);
        colour |= g | g << 8 | g << 16;
      }
    }
    out[i] = SLitVertex{v.x, v.y, v.z, 0, colour, 0, 0.5f, 0.5f};
  }
  CMini3D::polyListD3DL(out, vertexCount, faces, faceCount);
}

// ---------------------------------------------------------------- material

void CSimpleModel::setMaterial(float diffuse, float specular, float power, int transparent, int shiny) {
  material.diffuse = diffuse;
  material.specular = specular;
  material.power = power;
  material.transparent = transparent;
  material.shiny = shiny;
}

void CSimpleModel::setTextureName(const char* name) {
  copyText(material.texture.name, sizeof material.texture.name, name);
  // The handle belonged to the old name and must not outlive it.
  material.texture.handle = 0;
  meshCurrent = 0;
}

// Naming a second texture makes no basis block by itself. Unless gloss mode is on, render uses the
// second texture only after allocMemory has made the block, and computeBasis has to fill it.
void CSimpleModel::setSecondTextureName(const char* name) {
  copyText(material.secondTexture.name, sizeof material.secondTexture.name, name);
  material.secondTexture.handle = 0;
  meshCurrent = 0;
}

void CSimpleModel::setGlossMode(int mode) {
  material.glossMode = mode;
  if (mode == 1) {
    // In gloss mode render does not ask for a basis. Switching the mode off again does not bring
    // the block back.
    delete[] basis;
    basis = nullptr;
  }
}

void CSimpleModel::selectTextures() {
  CMini3D::selectTexture(material.texture, 0);
  if (material.hasSecondTexture()) CMini3D::selectTexture(material.secondTexture, 1);
  CMini3D::setLightConstants(material.diffuse, material.specular, material.power);
}

void CSimpleModel::loadTextures() {
  CMini3D::selectTexture(material.texture, 0);
  // Both textures go through slot 0, so the second replaces the first there. Select the textures
  // again before drawing.
  if (material.hasSecondTexture()) CMini3D::selectTexture(material.secondTexture, 0);
  meshCurrent = 0;
}

// ---------------------------------------------------------------- geometry

void CSimpleModel::computeBounds(CVector& min, CVector& max) const {
  // Widens the box passed in without resetting it, so one box can be gathered over several models.
  // All frames count, not just the first.
  for (int f = 0; f < frameCount; ++f) {
    const SVertex* list = vertices + size_t(f) * vertexCapacity;
    for (int i = 0; i < vertexCount; ++i) {
      const CVector p = position(list[i]);
      for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < min[axis]) min[axis] = p[axis];
        if (p[axis] > max[axis]) max[axis] = p[axis];
      }
    }
  }
}

// Has to run after any change to the positions, since rayIntersect and boundsVisibility rely on
// the stored box.
void CSimpleModel::geometryChanged() {
  boundsMin = CVector(kFarBound, kFarBound, kFarBound);
  boundsMax = CVector(-kFarBound, -kFarBound, -kFarBound);
  computeBounds(boundsMin, boundsMax);
  meshCurrent = 0;
}

void CSimpleModel::computeBasis() {
  if (!basis) return;
  for (int f = 0; f < frameCount; ++f)
    CMini3D::computeUVBasisVectors(vertices + size_t(f) * vertexCapacity, vertexCount, faces, faceCount,
                                   basis + size_t(f) * vertexCapacity);
  meshCurrent = 0;
}

float CSimpleModel::rayIntersect(const CVector& origin, const CVector& direction, float frame, SRayHit* hit,
                                 float limit) const {
  if (vertexCount <= 0 || faceCount <= 0 || frameCount <= 0) return kNoHit;
  // The box spans all frames, so a ray turned away here would miss the model in whichever frame is
  // asked for.
  if (CMini3D::segmentBox(origin, direction, boundsMin, boundsMax, nullptr) > limit) return kNoHit;
  // Frames are not blended here: 2.7 tests frame 2, and a number outside the model's frames tests
  // frame 0.
  const int whole = int(frame);
  const SVertex* list = vertices + size_t(whole > 0 && whole < frameCount ? whole : 0) * vertexCapacity;
  float nearest = kNoHit;
  for (int k = 0; k < faceCount; ++k) {
    const float t = CMini3D::rayTriangle(origin, direction, list[faces[k * 3]], list[faces[k * 3 + 1]],
                                         list[faces[k * 3 + 2]], hit, limit);
    if (t < limit) {
      nearest = t;
      // Lowering the limit means a later triangle counts only if it is nearer. Hits at 5, 8 and 3
      // accept 5, pass over 8 and end with 3.
      limit = t;
    }
  }
  return nearest;
}

// Applies the change to the used vertices of every frame and then renews the bounds. The argument
// is untyped, so each caller's function must cast it back to the type that caller passes.
void CSimpleModel::positionsChanged(void (*change)(SVertex&, const void*), const void* argument) {
  for (int f = 0; f < frameCount; ++f) {
    SVertex* list = vertices + size_t(f) * vertexCapacity;
    for (int i = 0; i < vertexCount; ++i) change(list[i], argument);
  }
  geometryChanged();
}

// Normals are left alone, as a positive uniform factor does not turn them.
void CSimpleModel::scale(float factor) {
  positionsChanged(
      [](SVertex& v, const void* a) {
        const float s = *static_cast<const float*>(a);
        v.x *= s, v.y *= s, v.z *= s;
      },
      &factor);
}

void CSimpleModel::scaleXYZ(const CVector& factors) {
  positionsChanged(
      [](SVertex& v, const void* a) {
        const CVector& s = *static_cast<const CVector*>(a);
        v.x *= s.x, v.y *= s.y, v.z *= s.z;
      },
      &factors);
}

void CSimpleModel::translate(const CVector& offset) {
  positionsChanged(
      [](SVertex& v, const void* a) {
        const CVector& d = *static_cast<const CVector*>(a);
        v.x += d.x, v.y += d.y, v.z += d.z;
      },
      &offset);
}

// Moves the middle of the given box to the origin. For x from 2 to 6 the middle is 4, the offset
// is -4, and the box then runs from -2 to 2. The box need not be the model's own.
void CSimpleModel::recentre(const CVector& min, const CVector& max) { translate(-(min + (max - min) * 0.5f)); }

void CSimpleModel::transform(const CXform& xform) {
  positionsChanged(
      [](SVertex& v, const void* a) {
        const CXform& x = *static_cast<const CXform*>(a);
        const CVector p = transformPoint(position(v), x);
        // Normals are turned but not shifted, and are brought back to unit length in case the
        // transform scales.
        const CVector n = normalise(rotateVector(x, normal(v)));
        v.x = p.x, v.y = p.y, v.z = p.z;
        v.nx = n.x, v.ny = n.y, v.nz = n.z;
      },
      &xform);
}

void CSimpleModel::findNearestVertex(const CVector& point, CVector& best, float& bestDistance) const {
  if (frameCount <= 0) return;
  for (int i = 0; i < vertexCount; ++i) {
    const CVector p = position(vertices[i]);
    // The distance is squared, and so is bestDistance, which the caller must set before the first
    // call. Passing the same pair on to further models finds the nearest vertex of them all. Only
    // frame 0 is searched, and a tie keeps the earlier vertex.
    const float d = distanceSquared(p, point);
    if (d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
}

void CSimpleModel::removeBackFaces() {
  if (frameCount > 1)
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::removeBackFaces - Model has more than one frame");
  if (frameCount < 1) return;
  // The result is gathered in separate lists because resize, further down, frees the lists being
  // read.
  std::vector<SVertex> kept;
  std::vector<uint16_t> renumbered;
  std::vector<uint16_t> keptFaces;
  try {
    for (int k = 0; k < faceCount * 3; ++k) {
      const int index = faces[k];
      if (index >= vertexCount) continue;
      const SVertex& v = vertices[index];
      size_t found = 0;
      // Normals are ignored in this comparison, so the two sides of a double-sided surface fall
      // onto the same vertices.
      while (found < kept.size() && !(kept[found].x == v.x && kept[found].y == v.y && kept[found].z == v.z &&
                                      kept[found].u == v.u && kept[found].v == v.v))
        ++found;
      if (found == kept.size()) {
        SVertex fresh = v;
        // Merged vertices may have had different normals, so none is kept. Until new ones are set,
        // shadowVolume finds no face turned to the light.
        fresh.nx = fresh.ny = fresh.nz = 0.0f;
        kept.push_back(fresh);
      }
      renumbered.push_back(uint16_t(found));
    }
    for (size_t k = 0; k + 2 < renumbered.size(); k += 3) {
      uint16_t a[3] = {renumbered[k], renumbered[k + 1], renumbered[k + 2]};
      // Sorted indices make the comparison independent of order and winding: 4 7 9 and 9 7 4 are
      // the same face. The first one met is kept, with its own winding.
      std::sort(a, a + 3);
      bool duplicate = false;
      for (size_t j = 0; j < keptFaces.size() && !duplicate; j += 3) {
        uint16_t b[3] = {keptFaces[j], keptFaces[j + 1], keptFaces[j + 2]};
        std::sort(b, b + 3);
        duplicate = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
      }
      if (!duplicate) keptFaces.insert(keptFaces.end(), renumbered.begin() + long(k), renumbered.begin() + long(k) + 3);
    }
  } catch (const std::bad_alloc&) {
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::removeBackFaces - Out of memory");
  }
  resize(int(kept.size()), 1, int(keptFaces.size() / 3));
  if (!kept.empty()) std::memcpy(vertices, kept.data(), kept.size() * sizeof(SVertex));
  if (!keptFaces.empty()) std::memcpy(faces, keptFaces.data(), keptFaces.size() * sizeof(uint16_t));
  geometryChanged();
}

int CSimpleModel::findVertex(const SVertex& vertex) const {
  if (frameCount <= 0) return -1;
  for (int i = 0; i < vertexCount; ++i)
    if (sameVertex(vertices[i], vertex)) return i;
  return -1;
}

int CSimpleModel::addVertex(const SVertex& vertex) {
  if (frameCount > 1) FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::addVertex - must be single frame");
  // An emptied model has 0 frames, and allocMemory would then reserve no vertex slots.
  if (frameCount < 1) frameCount = 1;
  if (vertexCount >= vertexCapacity) allocMemory(vertexCount + kListGrowth, -1);
  vertices[vertexCount] = vertex;
  const int index = vertexCount++;
  // Scans the whole list again for each vertex added, which gets slow for long lists. The import
  // methods leave this to the end.
  geometryChanged();
  return index;
}

int CSimpleModel::addFace(int a, int b, int c) {
  // The vertices must be added before a face can use them. The bounds stay as they are, because a
  // face moves no vertex.
  if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount)
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::addFace - bogus indices");
  if (faceCount >= faceCapacity) allocMemory(-1, faceCount + kListGrowth);
  faces[faceCount * 3] = uint16_t(a);
  faces[faceCount * 3 + 1] = uint16_t(b);
  faces[faceCount * 3 + 2] = uint16_t(c);
  meshCurrent = 0;
  return faceCount++;
}

// Counts the vertices and faces in use, not the spare capacity or the basis vectors. One frame of
// 100 vertices with 50 faces gives 236 + 3200 + 300 = 3736.
int CSimpleModel::memorySize() const { return 236 + frameCount * vertexCount * 32 + faceCount * 6; }

int CSimpleModel::boundsVisibility() const {
  int allOutside = ~0, anyOutside = 0;
  for (int i = 0; i < 8; ++i) {
    // The three bits of i pick the corner: i = 5 takes the largest x, the smallest y and the
    // largest z.
    const CVector corner((i & 1) ? boundsMax.x : boundsMin.x, (i & 2) ? boundsMax.y : boundsMin.y,
                         (i & 4) ? boundsMax.z : boundsMin.z);
    const int code = CMini3D::fullClipCode(corner);
    allOutside &= code;
    anyOutside |= code;
  }
  // A bit set in all eight codes puts the whole box outside on one side, giving 0. Codes 1 and 2
  // alone share no bit, so such a box gives 1 even if it misses the view; 2 means no corner is
  // outside.
  if (allOutside) return 0;
  return anyOutside ? 1 : 2;
}

// ---------------------------------------------------------------- import

void CSimpleModel::beginQVTLImport(const char* textureName) {
  freeMemory();
  material = SMaterial();
  material.specular = 0.0f;
  material.power = 1.0f;
  copyText(material.texture.name, sizeof material.texture.name, textureName);
  frameCount = 1;
  // Reserves the full import size at once, since logVertex and addFan stop with an error instead
  // of growing the lists. The frame count is set first because the allocation multiplies by it.
  allocMemory(kImportCapacity, kImportCapacity);
}

bool CSimpleModel::canLogVertex(const SVertex& vertex) const {
  // Lets a caller test for room before logVertex, where a full list is fatal. A vertex already in
  // the list is accepted even then.
  return vertexCount < kImportCapacity || findVertex(vertex) >= 0;
}

// Returns the index of an equal vertex if there is one, so shared corners are stored once. The
// bounds are not updated until endQVTLImport.
int CSimpleModel::logVertex(const SVertex& vertex) {
  const int found = findVertex(vertex);
  if (found >= 0) return found;
  if (vertexCount > kImportCapacity - 1 || vertexCount >= vertexCapacity)
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::logVertex - too many");
  vertices[vertexCount] = vertex;
  return vertexCount++;
}

void CSimpleModel::addFan(const int* corners, int count, const char* tooManyMessage) {
  // Each triangle shares the first corner: corners 0 1 2 3 4 give 0 1 2, 0 2 3 and 0 3 4. Fewer
  // than three corners add nothing. The indices are not checked here and should come from
  // logVertex.
  for (int i = 1; i + 1 < count; ++i) {
    if (faceCount > kImportCapacity - 1 || faceCount >= faceCapacity)
      FATAL_ERROR_IN(kSimpleModelModule, "%s", tooManyMessage);
    faces[faceCount * 3] = uint16_t(corners[0]);
    faces[faceCount * 3 + 1] = uint16_t(corners[i]);
    faces[faceCount * 3 + 2] = uint16_t(corners[i + 1]);
    ++faceCount;
  }
}

void CSimpleModel::endQVTLImport() {
  if (vertexCount < 3 || faceCount < 3) FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::endQVTLImport - empty!");
  if (vertexCount > kImportCapacity)
    FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::endQVTLImport - Too many verticies");
  if (faceCount > kImportCapacity) FATAL_ERROR_IN(kSimpleModelModule, "CSimpleModel::endQVTLImport - Too many faces");
  shrinkLists();
  geometryChanged();
}

int CSimpleModel::checkIndices() const {
  // Returns 1 only for lists within these limits whose indices all name an existing vertex. A
  // triangle that repeats an index still passes.
  if (vertexCount < 3 || vertexCount > kMaxMeshIndex || faceCount < 1 || faceCount > kMaxMeshIndex) return 0;
  for (int k = 0; k < faceCount * 3; ++k)
    if (faces[k] >= vertexCount) return 0;
  return 1;
}
