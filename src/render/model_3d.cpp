/*
 * Loads, edits, draws and ray-tests a model built from up to 100 named simple models. read picks a
 * reader by the name's extension; the text, key-frame and version-1 binary readers free the old
 * parts, check the part count, create empty parts with allocMemory and then fill them from the
 * stream. The load forms wrap the read forms and stop the program with the reason that read left.
 * Draw passes walk the parts marked in visible, and render may change those marks through
 * detailParts. Edits that move geometry end by rebuilding the bounds, which the detail choice and
 * the view test depend on.
 */
#include "render/model_3d.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/picking.h"
#include "render/source_modules.h"

namespace {

constexpr float kFarBound = 99999.0f;
constexpr int kLineSize = 256;
constexpr int32_t kBinaryModelVersion = 1;
constexpr int kModelBaseSize = 3864;  // bytes of a model without its parts
// In the order of the detail enum, so that an index into this table is also an index into
// detailParts.
const char* const kDetailNames[4] = {"OPAQUEL", "OPAQUE", "TRANSPL", "TRANSP"};

// The extension of a name (from its last dot), or "".
const char* extensionOf(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot ? dot : "";
}

// The key-frame reader's lists take their memory from the heap's
// non-throwing form, as the model blocks do, and report a refusal as
// std::bad_alloc, which ends the load with the reader's "out of memory".
template <class T>
struct SModelListAllocator {
  using value_type = T;
  SModelListAllocator() = default;
  // Containers may rebind the allocator to another element type, which needs this conversion;
  // there is no state to carry over.
  template <class U>
  SModelListAllocator(const SModelListAllocator<U>&) {}
  T* allocate(size_t n) {
    // The division keeps n * sizeof(T) from wrapping round to a small size, which would hand out a
    // block shorter than the list believes it has.
    void* p = n <= SIZE_MAX / sizeof(T) ? ::operator new(n * sizeof(T), std::nothrow) : nullptr;
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { ::operator delete(p); }
  // Allocators without state are equal, so one list may free or take over a block that another one
  // allocated.
  template <class U>
  bool operator==(const SModelListAllocator<U>&) const {
    return true;
  }
};
template <class T>
using ModelList = std::vector<T, SModelListAllocator<T>>;

// Reads the next line that is not empty after the end of the current one.
bool nextNonEmptyLine(CInStream* stream, char* line, int size) {
  for (;;) {
    const int32_t n = streamReadLine(stream, line, size);
    if (n < 0) return false;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) {
      // The ranges overlap, so this must be memmove; the extra byte carries the terminating zero.
      // An indented "  ROOF" comes back as "ROOF", and a line of blanks alone counts as empty.
      std::memmove(line, p, std::strlen(p) + 1);
      return true;
    }
  }
}

}  // namespace

// The flags have no initial value in the class, so they are set here.
C3DModel::C3DModel() { std::memset(visible, 1, sizeof visible); }

C3DModel::~C3DModel() { freeParts(); }

// ---------------------------------------------------------------- parts

void C3DModel::freeParts() {
  // Slots below partCount hold parts that the model owns. Nulling them and dropping the count to 0
  // makes a second call do nothing, so a reader can start with this call whatever the model held
  // before.
  for (int i = 0; i < partCount; ++i) {
    delete parts[i];
    parts[i] = nullptr;
    partNames[i][0] = 0;
  }
  partCount = 0;
  std::memset(visible, 1, sizeof visible);
}

// A count over the limit stops the program, so the readers test the count themselves first and can
// return false instead. A count of 0 or less just empties the model.
void C3DModel::allocMemory(int count) {
  freeParts();
  if (count > kMaxModelParts)
    FATAL_ERROR_IN(kSimpleModelModule, "C3DModel::allocMemory - too many parts (%d, max is %d)", count, kMaxModelParts);
  for (int i = 0; i < count; ++i) {
    parts[i] = new (std::nothrow) CSimpleModel;
    if (!parts[i]) FATAL_ERROR_IN(kSimpleModelModule, "C3DModel::allocMemory - Out of it!");
    // Raised part by part, so that partCount takes in only slots that already hold a created part.
    partCount = i + 1;
  }
}

// The new part goes into the slot at partCount, and its old value is the index returned. Bounds
// and detail parts stay as they were until computeBounds and findDetailParts run again.
int C3DModel::addPart(const char* name) {
  if (partCount >= kMaxModelParts) FATAL_ERROR_IN(kSimpleModelModule, "C3DModel::addPart - too many");
  parts[partCount] = new (std::nothrow) CSimpleModel;
  if (!parts[partCount]) FATAL_ERROR_IN(kSimpleModelModule, "No beef");
  copyText(partNames[partCount], kModelPartNameSize, name);
  visible[partCount] = 1;
  return partCount++;
}

int C3DModel::findPart(const char* name) const {
  for (int i = 0; i < partCount; ++i)
    if (sameTextNoCase(partNames[i], name)) return i;
  return -1;
}

void C3DModel::setPartName(int index, const char* name) {
  if (index >= 0 && index < partCount) copyText(partNames[index], kModelPartNameSize, name);
}

// Only models of two or four parts can switch. With parts "OPAQUE" and "OPAQUEL" in that order,
// detailParts becomes {1, 0, -1, -1} and the switch goes on. Without an "OPAQUEL" or "TRANSPL"
// part it stays off, and if two parts share a name the later one is taken.
void C3DModel::findDetailParts() {
  for (int& index : detailParts) index = -1;
  detailSwitch = 0;
  if (partCount != 2 && partCount != 4) return;
  for (int i = 0; i < partCount; ++i)
    for (int d = 0; d < 4; ++d)
      if (sameTextNoCase(partNames[i], kDetailNames[d])) detailParts[d] = i;
  if (detailParts[kDetailOpaqueNear] >= 0 || detailParts[kDetailTransparentNear] >= 0) detailSwitch = 1;
}

void C3DModel::computeBounds() {
  // Starts from an inside-out box, so that the first vertex can set both corners. A model without
  // parts keeps this box, and its size then comes out negative.
  boundsMin = CVector(kFarBound, kFarBound, kFarBound);
  boundsMax = CVector(-kFarBound, -kFarBound, -kFarBound);
  for (int i = 0; i < partCount; ++i) parts[i]->computeBounds(boundsMin, boundsMax);
}

// A part that fails its index check keeps its slot and name and only loses its visible flag, so
// the indices of the other parts do not shift.
void C3DModel::hideUnsafeParts() {
  for (int i = 0; i < partCount; ++i)
    if (!parts[i]->checkIndices()) visible[i] = 0;
}

// ---------------------------------------------------------------- files

void C3DModel::load(const char* name) {
  SModelError error;
  // The reason goes through "%s" because it can contain a file name, and a percent sign in that
  // name must not be taken for a format.
  if (!read(name, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
}

// The extension is compared without regard to case, and a name with neither extension is read as
// text. Detail parts and bounds are worked out here for the two special forms, while readText does
// both itself.
bool C3DModel::read(const char* name, SModelError& error) {
  const char* extension = extensionOf(name);
  if (sameTextNoCase(extension, ".BIN") || sameTextNoCase(extension, ".KFM")) {
    const bool ok = sameTextNoCase(extension, ".BIN") ? readBin(name, error) : readKFM(name, error);
    if (!ok) return false;
    findDetailParts();
    computeBounds();
    return true;
  }
  return readText(name, error);
}

bool C3DModel::readText(const char* name, SModelError& error) {
  freeParts();
  CInStreamFile stream;
  if (!stream.openInDir("models", name, false)) return error.fail("C3DModel::load - Can't open : %s", name);
  char line[kLineSize];
  // Read only to get past it; the text of the first line is not looked at.
  if (streamReadLine(&stream, line, sizeof line) < 0) return error.fail("C3DModel::load - %s is corrupt", name);
  int version = 0, count = 0;
  if (streamScanf(&stream, "%d", &version) != 1 || streamScanf(&stream, "%d", &count) != 1)
    return error.fail("C3DModel::load - %s is corrupt", name);
  detailThreshold = 50.0f;
  if (version > 3) {
    // The detail flag (found again from the part names) and the threshold,
    // as the scan reads them: a threshold the line does not give stays 50.
    int flag = 0;
    streamScanf(&stream, "%d,%f", &flag, &detailThreshold);
  }
  if (count < 0) return error.fail("C3DModel::load - %s has a bad part count (%d)", name, count);
  if (count > kMaxModelParts)
    return error.fail("C3DModel::allocMemory - too many parts (%d, max is %d)", count, kMaxModelParts);
  allocMemory(count);
  for (int i = 0; i < partCount; ++i) {
    char partName[kModelPartNameSize + 1];
    // Blank lines before a part name are passed over, so an empty rest of line left by the scans
    // above is not taken for a name.
    if (!nextNonEmptyLine(&stream, partName, sizeof partName))
      return error.fail("C3DModel::load - %s is corrupt", name);
    copyText(partNames[i], kModelPartNameSize, partName);
    visible[i] = 1;
    // Version 1 has no flag line, so its parts stay visible.
    if (version >= 2) {
      int flag = 1;
      if (streamScanf(&stream, "%d", &flag) != 1) return error.fail("C3DModel::load - %s is corrupt", name);
      visible[i] = flag ? 1 : 0;
    }
    // The part reads from the same stream and has to leave it just before the next part's name.
    if (!parts[i]->read(&stream, error)) return false;
  }
  findDetailParts();
  computeBounds();
  return true;
}

// ---------------------------------------------------------------- key-frame form

void C3DModel::loadKFM(const char* name) {
  SModelError error;
  if (!readKFM(name, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
}

// The lists in readKFMLines throw when memory is refused. Catching that here gives callers false
// and a reason, as for other failures. The model may then hold unfilled parts, which the next
// reader call frees.
bool C3DModel::readKFM(const char* name, SModelError& error) {
  try {
    return readKFMLines(name, error);
  } catch (const std::bad_alloc&) {
    return error.fail("out of memory");
  }
}

bool C3DModel::readKFMLines(const char* name, SModelError& error) {
  freeParts();
  CInStreamFile stream;
  if (!stream.openInDir("models", name, false)) return error.fail("C3DModel::loadKFM - can't open %s", name);
  // Key-frame files open with a comment line. Any other first character ends the read as a success
  // with an empty model, not as an error.
  if (stream.peekChar() != '/') return true;
  char line[kLineSize];
  auto bad = [&]() { return error.fail("C3DModel::loadKFM - %s does not appear to be a valid KFM file", name); };
  auto getLine = [&]() { return streamReadLine(&stream, line, sizeof line) >= 0; };
  // Passes over whole lines and fails if the file ends early. The count has 64 bits because
  // callers pass products such as vertices times frames.
  auto skip = [&](int64_t count) {
    for (int64_t i = 0; i < count; ++i)
      if (!getLine()) return false;
    return true;
  };

  int version = 0;
  if (!skip(1) || !getLine() || std::sscanf(line, "%d", &version) != 1) return bad();
  if (version < 5 || version > 9) return error.fail("%s is invalid version %d", name, version);
  int vertexCount = 0, polygonCount = 0, count = 0, unused = 0, frames = 0;
  if (!skip(1) || !getLine() ||
      std::sscanf(line, "%d,%d,%d,%d,%d", &vertexCount, &polygonCount, &count, &unused, &frames) != 5)
    return bad();
  if (count < 1) return true;
  if (count > kMaxModelParts)
    return error.fail("C3DModel::allocMemory - too many parts (%d, max is %d)", count, kMaxModelParts);
  if (vertexCount < 0 || polygonCount < 0) return bad();
  allocMemory(count);
  int extraLines = 0;
  // Version 5 has two lines here, versions 6 and 7 have four, and versions 8 and 9 have six.
  // Nothing checks that a section starts where expected, so a wrong count would shift what is read
  // after it.
  if (!skip(2 + (version >= 6 ? 2 : 0) + (version >= 8 ? 2 : 0))) return bad();
  if (version >= 7 && (!skip(1) || !getLine() || std::sscanf(line, "%d", &extraLines) != 1)) return bad();

  // Positions of the first frame; the other frames are not used.
  ModelList<CVector> positions;
  if (!skip(1)) return bad();
  for (int i = 0; i < vertexCount; ++i) {
    CVector p;
    if (!getLine()) return bad();
    // Before version 9 positions are whole numbers in 1/256 units: "384,-128,0" becomes (1.5,
    // -0.5, 0). Version 9 writes them as plain decimals.
    if (version < 9) {
      int x = 0, y = 0, z = 0;
      if (std::sscanf(line, "%d,%d,%d", &x, &y, &z) != 3) return bad();
      p = CVector(float(x), float(y), float(z)) * (1.0f / 256.0f);
    } else if (std::sscanf(line, "%f,%f,%f", &p.x, &p.y, &p.z) != 3) {
      return bad();
    }
    positions.push_back(p);
  }
  // A frame count below 1 leaves no further frame to skip.
  if (!skip(int64_t(vertexCount) * std::max(frames - 1, 0))) return bad();

  struct Polygon {
    int part, count;
    int corners[4];
    float u[4], v[4];
    CVector normal;
  };
  ModelList<Polygon> polygons;
  if (!skip(1)) return bad();
  for (int k = 0; k < polygonCount; ++k) {
    Polygon polygon{};
    int used = 0;
    // sscanf does not count %n in its result, hence 2. It notes where the corners begin: for "3,0,
    // 7,..." used becomes 3, and each corner scan then moves p on by its own n.
    if (!getLine() || std::sscanf(line, "%d,%d%n", &polygon.count, &polygon.part, &used) != 2) return bad();
    // Three or four corners, each naming a vertex of the file.
    if (polygon.count < 3 || polygon.count > 4) return bad();
    // A part number out of range is not refused; the polygon goes to part 0, which exists because
    // count is at least 1 here.
    if (polygon.part < 0 || polygon.part >= partCount) polygon.part = 0;
    const char* p = line + used;
    for (int c = 0; c < polygon.count; ++c) {
      int index = 0, u = 0, v = 0, n = 0;
      if (std::sscanf(p, " , %d,%d,%d%n", &index, &u, &v, &n) != 3) return bad();
      if (index < 0 || index >= vertexCount) return bad();
      p += n;
      polygon.corners[c] = index;
      // Texture coordinates are fixed point with 24 fraction bits, so 8388608 becomes 0.5.
      polygon.u[c] = std::ldexp(float(u), -24);
      polygon.v[c] = std::ldexp(float(v), -24);
    }
    const CVector& a = positions[size_t(polygon.corners[0])];
    const CVector& b = positions[size_t(polygon.corners[1])];
    const CVector& c = positions[size_t(polygon.corners[2])];
    // The first three corners give the normal, also for a four-cornered polygon. Corners (0,0,0),
    // (1,0,0), (1,1,0) give edges (1,0,0) and (0,1,0) and the normal (0,0,1). Corners on one line
    // give a zero vector, which is kept undivided and adds nothing to the vertex normals.
    CVector normal = cross(b - a, c - b);
    const float length = normal.length();
    polygon.normal = length > 0.0f ? normal / length : normal;
    polygons.push_back(polygon);
  }
  // The number works as a switch: any value but 0 means a heading line and one line per polygon to
  // pass over.
  if (extraLines && !skip(1 + int64_t(polygonCount))) return bad();
  if (!skip(1)) return bad();
  for (int i = 0; i < partCount; ++i) {
    char texture[kTextureNameSize];
    if (streamReadLine(&stream, texture, sizeof texture) < 0) return bad();
    formatText(partNames[i], kModelPartNameSize, "kfmp%d", i + 1);
    // Opens the part for import under its texture, so it has to come before the vertices and faces
    // logged below.
    parts[i]->beginQVTLImport(texture);
  }

  // Smooth normals: each vertex sums the unit normals of the polygons that use it, so a large
  // polygon weighs no more than a small one. The sums run over the file's vertices, before the
  // split into parts, so shading stays continuous where two parts share a vertex. A vertex without
  // a usable normal keeps zero.
  ModelList<CVector> normals(positions.size());
  for (const Polygon& polygon : polygons)
    for (int c = 0; c < polygon.count; ++c) normals[size_t(polygon.corners[c])] += polygon.normal;
  for (CVector& n : normals) {
    const float length = n.length();
    if (length > 0.0f) n /= length;
  }
  for (const Polygon& polygon : polygons) {
    CSimpleModel& part = *parts[polygon.part];
    int corners[4];
    for (int c = 0; c < polygon.count; ++c) {
      const CVector& p = positions[size_t(polygon.corners[c])];
      const CVector& n = normals[size_t(polygon.corners[c])];
      const SVertex vertex{p.x, p.y, p.z, n.x, n.y, n.z, polygon.u[c], polygon.v[c]};
      // Asked before logging, so that a full part ends the read with a reason. logVertex returns
      // the vertex's index within this part, which the face needs in place of the file's index.
      if (!part.canLogVertex(vertex)) return error.fail("CSimpleModel::logVertex - too many");
      corners[c] = part.logVertex(vertex);
    }
    // A fan of n corners makes n - 2 triangles, so a four-cornered polygon needs room for two.
    if (part.faceCount + polygon.count - 2 > kImportCapacity) return error.fail("CSimpleModel::addFace - too many");
    part.addFan(corners, polygon.count, "CSimpleModel::addFace - too many");
  }
  // One part with too few vertices or faces refuses the whole file, so a part that no polygon
  // names is an error.
  for (int i = 0; i < partCount; ++i) {
    if (parts[i]->vertexCount < 3 || parts[i]->faceCount < 3) return error.fail("CSimpleModel::endQVTLImport - empty!");
    parts[i]->endQVTLImport();
    visible[i] = 1;
  }
  // Has to follow the loop above, which sets the visible flags to 1.
  hideUnsafeParts();
  return true;
}

// ---------------------------------------------------------------- version-1 binary form

void C3DModel::loadBinary(CInStream* stream) {
  SModelError error;
  if (!readBinary(stream, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
}

bool C3DModel::readBinary(CInStream* stream, SModelError& error) {
  freeParts();
  uint8_t head[16];
  if (stream->read(head, sizeof head) != int32_t(sizeof head)) return error.fail("C3DModel::loadBinary - corrupt");
  CByteReader in(head, sizeof head);
  const int32_t version = in.s32(), count = in.s32(), detail = in.s32();
  const float threshold = in.f32();
  if (version != kBinaryModelVersion) return error.fail("C3DModel::loadBinary - Wrong version");
  if (count < 0) return error.fail("C3DModel::loadBinary - bad part count (%d)", count);
  if (count > kMaxModelParts)
    return error.fail("C3DModel::allocMemory - too many parts (%d, max is %d)", count, kMaxModelParts);
  allocMemory(count);
  detailSwitch = detail;
  detailThreshold = threshold;
  for (int i = 0; i < partCount; ++i) {
    uint8_t part[kModelPartNameSize + 4];
    if (stream->read(part, sizeof part) != int32_t(sizeof part)) return error.fail("C3DModel::loadBinary - corrupt");
    // One byte longer than the field and zeroed, so that a name filling all 32 bytes still ends in
    // a zero.
    char name[kModelPartNameSize + 1] = {};
    std::memcpy(name, part, kModelPartNameSize);
    copyText(partNames[i], kModelPartNameSize, name);
    visible[i] = readLE32(part + kModelPartNameSize) ? 1 : 0;
    if (!parts[i]->readBlock(stream, error)) return false;
  }
  // Run for detailParts only. It also sets the switch from the part names, so the file's own value
  // is put back after it.
  findDetailParts();
  detailSwitch = detail;
  computeBounds();
  return true;
}

void C3DModel::copyFrom(const C3DModel& other) {
  // Without this test allocMemory would free the very parts about to be copied.
  if (&other == this) return;
  allocMemory(other.partCount);
  for (int i = 0; i < partCount; ++i) {
    parts[i]->copyFrom(*other.parts[i]);
    copyText(partNames[i], kModelPartNameSize, other.partNames[i]);
    visible[i] = other.visible[i];
  }
  detailSwitch = other.detailSwitch;
  detailThreshold = other.detailThreshold;
  std::memcpy(detailParts, other.detailParts, sizeof detailParts);
  boundsMin = other.boundsMin;
  boundsMax = other.boundsMax;
}

void C3DModel::swapParts(int a, int b) {
  if (a < 0 || b < 0 || a >= partCount || b >= partCount)
    FATAL_ERROR_IN(kSimpleModelModule, "C3DModel::swapParts - Invalid indices");
  // Only the pointers change places, so no mesh data is copied and a pointer to either part stays
  // valid.
  std::swap(parts[a], parts[b]);
  char name[kModelPartNameSize];
  std::memcpy(name, partNames[a], sizeof name);
  std::memcpy(partNames[a], partNames[b], sizeof name);
  std::memcpy(partNames[b], name, sizeof name);
  std::swap(visible[a], visible[b]);
}

int C3DModel::findMaterial(const SMaterial& material) const {
  for (int i = 0; i < partCount; ++i)
    if (sameMaterial(parts[i]->material, material)) return i;
  return -1;
}

int C3DModel::memorySize() const {
  // The base is a fixed figure, not sizeof(C3DModel), so changes to the class do not alter the
  // result.
  int size = kModelBaseSize;
  for (int i = 0; i < partCount; ++i) size += parts[i]->memorySize();
  return size;
}

// ---------------------------------------------------------------- drawing

void C3DModel::render(float frame) {
  // A value above the threshold shows "OPAQUE" and "TRANSP" and hides "OPAQUEL" and "TRANSPL";
  // otherwise it is the reverse. With the default of 50, 60 shows "OPAQUE" and exactly 50 shows
  // "OPAQUEL". The choice is stored in visible, so passes run after render follow it too.
  if (detailSwitch) {
    const float s = CMini3D::projectedRadius(boundsMax.y - boundsMin.y, nullptr);
    const bool far = s > detailThreshold;
    auto show = [&](int detail, bool on) {
      if (detailParts[detail] >= 0) visible[detailParts[detail]] = on ? 1 : 0;
    };
    show(kDetailOpaqueNear, !far);
    show(kDetailTransparentNear, !far);
    show(kDetailOpaque, far);
    show(kDetailTransparent, far);
  }
  // Opaque parts are drawn in the first pass and transparent ones in the second, so that the
  // latter blend over a finished background.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < partCount; ++i)
      if (visible[i] && (parts[i]->material.transparent != 0) == (pass == 1)) parts[i]->render(frame);
}

void C3DModel::glossMap() {
  for (int i = 0; i < partCount; ++i)
    if (visible[i]) parts[i]->glossMap();
}

void C3DModel::highlight() {
  for (int i = 0; i < partCount; ++i)
    if (visible[i]) parts[i]->highlight();
}

void C3DModel::renderMaterial() {
  for (int i = 0; i < partCount; ++i)
    if (visible[i]) parts[i]->renderMaterial();
}

void C3DModel::envMap() {
  for (int i = 0; i < partCount; ++i)
    if (visible[i]) parts[i]->envMap();
}

void C3DModel::projectedTexture() {
  for (int i = 0; i < partCount; ++i)
    if (visible[i]) parts[i]->projectedTexture();
}

void C3DModel::redrawShiny() {
  for (int i = 0; i < partCount; ++i)
    if (visible[i]) parts[i]->redrawShiny();
}

int C3DModel::shadowVolume(const CVector& light, int fromPoint, float length) {
  int extruded = 0;
  for (int i = 0; i < partCount; ++i)
    if (visible[i]) extruded += parts[i]->shadowVolume(light, fromPoint, length);
  return extruded;
}

// ---------------------------------------------------------------- forwarding

void C3DModel::setMaterial(float diffuse, float specular, float power, int transparent, int shiny) {
  for (int i = 0; i < partCount; ++i) parts[i]->setMaterial(diffuse, specular, power, transparent, shiny);
}
void C3DModel::setTextureName(const char* name) {
  for (int i = 0; i < partCount; ++i) parts[i]->setTextureName(name);
}
void C3DModel::setSecondTextureName(const char* name) {
  for (int i = 0; i < partCount; ++i) parts[i]->setSecondTextureName(name);
}
void C3DModel::setGlossMode(int mode) {
  for (int i = 0; i < partCount; ++i) parts[i]->setGlossMode(mode);
}
void C3DModel::removeBackFaces() {
  for (int i = 0; i < partCount; ++i) parts[i]->removeBackFaces();
  computeBounds();
}
void C3DModel::loadTextures() {
  for (int i = 0; i < partCount; ++i) parts[i]->loadTextures();
}
void C3DModel::scale(float factor) {
  for (int i = 0; i < partCount; ++i) parts[i]->scale(factor);
  computeBounds();
}
void C3DModel::scaleXYZ(const CVector& factors) {
  for (int i = 0; i < partCount; ++i) parts[i]->scaleXYZ(factors);
  computeBounds();
}
void C3DModel::translate(const CVector& offset) {
  for (int i = 0; i < partCount; ++i) parts[i]->translate(offset);
  computeBounds();
}
void C3DModel::recentre() {
  // Each part is given the box of the whole model, not its own, so the parts keep their places
  // relative to each other. The bounds must be up to date before the call.
  const CVector min = boundsMin, max = boundsMax;
  for (int i = 0; i < partCount; ++i) parts[i]->recentre(min, max);
  computeBounds();
}
void C3DModel::transform(const CXform& xform) {
  for (int i = 0; i < partCount; ++i) parts[i]->transform(xform);
  computeBounds();
}
void C3DModel::computeBasis() {
  for (int i = 0; i < partCount; ++i) parts[i]->computeBasis();
}
// Answers for the first part only; a model without parts gives null, which callers must expect.
STextureRef* C3DModel::getTexture() { return partCount > 0 ? &parts[0]->getTexture() : nullptr; }
STextureRef* C3DModel::getSecondTexture() { return partCount > 0 ? &parts[0]->getSecondTexture() : nullptr; }

// ---------------------------------------------------------------- geometry

void C3DModel::getBoundingBox(CVector& min, CVector& max) const {
  min = boundsMin;
  max = boundsMax;
}

CVector C3DModel::getBoundsSize() const { return boundsMax - boundsMin; }

CVector C3DModel::findNearestVertex(const CVector& point) const {
  CVector best;
  float bestDistance = floatFromBits(0x47C34FF3u);
  // best and bestDistance pass from part to part, so a later part has to beat the nearest vertex
  // found so far.
  for (int i = 0; i < partCount; ++i) parts[i]->findNearestVertex(point, best, bestDistance);
  return best;
}

int C3DModel::isVisible() const { return CMini3D::boxVisibility(boundsMin, boundsMax) ? 1 : 0; }

int gRayHitPart = -1;

float C3DModel::rayIntersect(const CVector& origin, const CVector& direction, float frame, SRayHit* hit,
                             float limit) const {
  float nearest = kNoHit;
  for (int i = 0; i < partCount; ++i) {
    // The limit shrinks with each nearer hit: after part 0 hits at 40 under a limit of 100, part 1
    // is asked with 40.
    const float t = parts[i]->rayIntersect(origin, direction, frame, hit, nearest < limit ? nearest : limit);
    // On a tie the earlier part stays. gRayHitPart is written only on a hit and keeps its old
    // value after a miss, so test the returned distance before using it.
    if (t < nearest) {
      nearest = t;
      gRayHitPart = i;
    }
  }
  return nearest;
}
