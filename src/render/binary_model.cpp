/*
 * Reads binary model files, which are lists of records that each begin with a little-endian type
 * word and end with a record of type 0. QVTLSize gives the length of one record, and the walks
 * here step from record to record with it. The read functions report failure through SModelError,
 * and their load counterparts turn the same report into a fatal error. On a block in memory, the
 * records can be counted, the model measured and its textures selected, the handles being written
 * back into the block. C3DModel::readBin loads its own block, builds parts from it and frees it
 * again.
 */
#include "render/binary_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/source_modules.h"
#include "render/texture_cache.h"

namespace {

// A name's position is the index getTruckPartName takes, so inserting or moving a name renumbers
// those after it.
const char* const kTruckPartNames[kTruckPartCount] = {
    "ANTENNA", "AXLEF",   "AXLER",   "BEDCOVR", "BODY",    "BUGSHLD", "BUMPERF", "BUMPERR", "BUSHBAR", "CLADFR",
    "CLADLT",  "CLADRR",  "CLADRT",  "COCKPIT", "DRIVER",  "FFLARES", "FOGB1",   "FOGB2",   "FOGB3",   "FOGB4",
    "FOGR1",   "FOGR2",   "FOGR3",   "FOGR4",   "GLASSE",  "GLASSI",  "HELMET",  "HSCOOP",  "LIGHTBC", "LIGHTBL",
    "LIGHTBR", "LIGHTFL", "LIGHTFR", "LIGHTHL", "LIGHTHR", "LIGHTRL", "LIGHTRR", "LPLATE",  "MIRRORL", "MIRRORR",
    "MUDFLPS", "RFRACK",  "ROLLBR1", "ROLLBR2", "SKID",    "SNORKEL", "SPARE",   "SPARE2",  "STEPS",   "SUPPORT",
    "UNDBODY", "VISOR",   "WINCH",   "WIPERLT", "WIPERRR", "WIPERRT", "XHAUST"};

constexpr int32_t kModelStructType = 38;
constexpr int32_t kUntexturedPolygon = 25;
constexpr int32_t kMaxPartialModelBytes = 1 << 24;  // the most a partial read takes

// Gives 0 when the word does not lie wholly inside the available bytes. With 10 bytes available,
// index 1 ends at byte 8 and is read, while index 2 would need 12 and gives 0.
int32_t wordAt(const uint8_t* record, size_t available, size_t index) {
  return (index + 1) * 4 <= available ? int32_t(readLE32(record + index * 4)) : 0;
}

bool isTexturedPolygon(int32_t type) {
  switch (type) {
    case 14: case 17: case 24: case 30: case 34: case 41: case 51: case 52: case 56: case 62: case 65:
      return true;
    default:
      return false;
  }
}

// These types are a subset of the textured ones. A single polygon of such a type makes its whole
// part transparent in readBin.
bool makesTransparent(int32_t type) {
  return type == 17 || type == 51 || type == 56 || type == 62 || type == 65;
}

}  // namespace

int getTruckPartCount() { return kTruckPartCount; }

const char* getTruckPartName(int index) {
  return index >= 0 && index < kTruckPartCount ? kTruckPartNames[index] : "NOTFOUND";
}

// Returns the record's length in bytes with its type word included, -1 for an unknown type and -2
// for a bad count or an overrun. The length is a fixed head plus a count of equal items: a type 14
// polygon with 4 corners takes 24 + 4 * 12 = 72 bytes. The sums are 64-bit, so a huge count cannot
// wrap round to a small length.
int64_t QVTLSize(const uint8_t* record, size_t available) {
  const int32_t type = wordAt(record, available, 0);
  const int64_t n = wordAt(record, available, 1);
  const int64_t m = wordAt(record, available, 2);
  // Only the word a type counts with is a count: the third word of a polygon
  // is its plane normal's x, the second word of a vertex record its index base.
  int64_t count = 0, fixed = 0, each = 0;
  switch (type) {
    case 0: fixed = 4; break;
    case 1: fixed = 16; break;
    case 2: case 3: fixed = 12, each = 12, count = m; break;
    case 4: fixed = 12, each = 8, count = m; break;
    case 5: case 6: case 7: case 8: case 15: case 21: case 25: case 26: case 27: case 33: case 36: case 37:
    case 46: case 47: case 59:
      fixed = 24, each = 4, count = n;
      break;
    case 10: case 20: case 61: fixed = 8; break;
    case 13: fixed = 24; break;
    case 14: case 17: case 24: case 30: case 34: case 41: case 51: case 52: case 56: case 62: case 65: case 66:
      fixed = 24, each = 12, count = n;
      break;
    case 22: fixed = 8, each = 4, count = n; break;
    case 29: fixed = 28, each = 32, count = m; break;
    case 31: fixed = 12, each = 4, count = m; break;
    case 32: fixed = 344; break;
    case 64: fixed = 72; break;
    default: return -1;
  }
  // A negative count or a record running past the end of the file is no record.
  const int64_t size = fixed + each * count;
  if (count < 0 || size > int64_t(available)) return -2;
  return size;
}

// On success the caller owns the malloc block and must free it. On failure the result is null, the
// text is in error and *size is left untouched.
uint8_t* readModelFile(const char* name, int32_t* size, SModelError& error) {
  error.module = kModelFileModule;
  // Only the first letter after the last dot counts, in either case, and the name is refused
  // before the file is looked up.
  const char* dot = std::strrchr(name, '.');
  if (dot && std::toupper(static_cast<unsigned char>(dot[1])) == 'T') {
    error.fail("modelStruct is no more!");
    return nullptr;
  }
  const int32_t bytes = getFileSize("models", name);
  if (bytes <= 0) {
    error.fail("Unable to get file size: %s", name);
    return nullptr;
  }
  CInStreamFile stream;
  if (!stream.openInDir("models", name, true)) {
    error.fail("Unable to open model: %s", name);
    return nullptr;
  }
  uint8_t* block = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
  if (!block) {
    error.fail("Out of model memory: %s", name);
    return nullptr;
  }
  if (stream.read(block, bytes) != bytes) {
    std::free(block);
    error.fail("Model file read error: %s", name);
    return nullptr;
  }
  const int32_t first = wordAt(block, size_t(bytes), 0);
  // A file shorter than four bytes has no whole type word; wordAt then gives 0, and the length
  // test refuses the file whatever values the two kinds have.
  if (bytes < 4 || (first != kQVTLSingleModel && first != kQVTLGroup)) {
    std::free(block);
    error.fail("Invalid model: %s", name);
    return nullptr;
  }
  *size = bytes;
  return block;
}

uint8_t* loadModelFile(const char* name, int32_t* size) {
  SModelError error;
  uint8_t* block = readModelFile(name, size, error);
  if (!block) FATAL_ERROR_IN(error.module, "%s", error.text);
  return block;
}

// Accepts null. Otherwise the first word is read before the block is freed, so the block must hold
// at least four bytes, which both readers guarantee.
void freeModelFile(uint8_t* block) {
  if (!block) return;
  if (int32_t(readLE32(block)) == kModelStructType) FATAL_ERROR_IN(kModelFileModule, "modelStruct is no more!");
  std::free(block);
}

// Reads at most the given number of bytes from the start of the file and closes them with an end
// record. A walk meets that end record only if the bytes read stop on a record boundary; a record
// cut short is otherwise judged by its own length.
uint8_t* readPartialModelFile(const char* name, int32_t bytes, int32_t* size, SModelError& error) {
  error.module = kModelFileModule;
  CInStreamFile stream;
  if (!stream.openInDir("models", name, true)) {
    error.fail("Unable to open model: %s", name);
    return nullptr;
  }
  if (bytes < 4 || bytes > kMaxPartialModelBytes) {
    error.fail("Out of partial model mem : %s", name);
    return nullptr;
  }
  // Four bytes more than asked for leave room for the end record even when the read fills the
  // request. If 600 of 1000 bytes arrive, it goes to offset 600 and *size becomes 604.
  uint8_t* block = static_cast<uint8_t*>(std::calloc(size_t(bytes) + 4, 1));
  if (!block) {
    error.fail("Out of partial model mem : %s", name);
    return nullptr;
  }
  const int32_t got = stream.read(block, bytes);
  if (got < 4) {
    std::free(block);
    error.fail("Model read hose");
    return nullptr;
  }
  const int32_t first = int32_t(readLE32(block));
  if (first != kQVTLSingleModel && first != kQVTLGroup) {
    std::free(block);
    error.fail("Bad model!");
    return nullptr;
  }
  writeLE32(block + got, 0);  // the end record
  *size = got + 4;
  return block;
}

uint8_t* loadPartialModelFile(const char* name, int32_t bytes, int32_t* size) {
  SModelError error;
  uint8_t* block = readPartialModelFile(name, bytes, size, error);
  if (!block) FATAL_ERROR_IN(error.module, "%s", error.text);
  return block;
}

// ---------------------------------------------------------------- record lists in memory

namespace {

// The size of the record at position, fatal when there is no whole record.
size_t recordSizeOrStop(const uint8_t* block, size_t size, size_t position, const char* what) {
  // Must come before the subtraction below: the sizes are unsigned, so a position past the end
  // would give a huge available length.
  if (position >= size) FATAL_ERROR_IN(kModelFileModule, "%s - the records have no end record", what);
  const int64_t length = QVTLSize(block + position, size - position);
  if (length == -1)
    FATAL_ERROR_IN(kModelFileModule, "QVTLSize: Bad type : %d", wordAt(block + position, size - position, 0));
  if (length < 0)
    FATAL_ERROR_IN(kModelFileModule, "%s - a record of type %d runs past the end", what,
                   wordAt(block + position, size - position, 0));
  return size_t(length);
}

// Type 59 has a length in QVTLSize but is refused here, so byteSwapModel has to ask this before it
// looks up the length.
bool needsNewByteSwap(int32_t type) {
  switch (type) {
    case 9: case 11: case 12: case 16: case 18: case 19: case 28: case 58: case 59: case 60: case 63:
      return true;
    default:
      return type > 66;
  }
}

}  // namespace

// Walks the list up to its end record and returns the number of records, the end record included.
// The bytes are left as they are; readers of the block use readLE32.
int byteSwapModel(uint8_t* block, size_t size) {
  int records = 0;
  for (size_t at = 0;;) {
    // Past the end the available length is passed as 0, so the type reads as 0 and
    // recordSizeOrStop reports the missing end record.
    const int32_t type = wordAt(block + at, at < size ? size - at : 0, 0);
    if (at < size && needsNewByteSwap(type)) FATAL_ERROR_IN(kModelFileModule, "Need a new byteswap!");
    const size_t length = recordSizeOrStop(block, size, at, "byteSwapModel");
    ++records;
    if (type == 0) return records;
    at += length;
  }
}

// A group returns the default result unmeasured. A single model must have its vertex record, type
// 2, directly after the 8-byte head.
SModelSize modelSize(const uint8_t* block, size_t size) {
  SModelSize result;
  const int32_t first = wordAt(block, size, 0);
  if (first == kQVTLGroup) return result;
  const int32_t magnify = wordAt(block, size, 1);
  // Magnify divides further down, so zero and negative values stop here.
  if (size < 8 || first != kQVTLSingleModel || magnify <= 0)
    FATAL_ERROR_IN(kModelFileModule, "Unable to read magnify!");
  const int64_t length = size > 8 ? QVTLSize(block + 8, size - 8) : -1;
  const int32_t count = wordAt(block + 8, size - 8, 2);
  // A count of at least one is needed twice below: the first vertex seeds the limits, and the sum
  // is divided by the count.
  if (wordAt(block + 8, size - 8, 0) != 2 || length < 0 || count <= 0)
    FATAL_ERROR_IN(kModelFileModule, "Unable to read verticies in model!");
  // The inner division is on integers and drops the fraction: magnify 65536 gives 32767, and so a
  // scale of 65534 / 65536, just under 1.
  const double scale = 2.0 * double(2147483647 / magnify) / 65536.0;
  const uint8_t* positions = block + 8 + 12;
  int64_t low[3], high[3], sum[3] = {0, 0, 0};
  // Starting from the first vertex instead of 0 keeps the limits right for a model lying wholly on
  // one side of the origin.
  for (int axis = 0; axis < 3; ++axis) low[axis] = high[axis] = int32_t(readLE32(positions + axis * 4));
  for (int32_t i = 0; i < count; ++i)
    for (int axis = 0; axis < 3; ++axis) {
      const int64_t v = int32_t(readLE32(positions + (size_t(i) * 3 + size_t(axis)) * 4));
      low[axis] = std::min(low[axis], v);
      high[axis] = std::max(high[axis], v);
      sum[axis] += v;
    }
  for (int axis = 0; axis < 3; ++axis) {
    result.extent[axis] = float(double(high[axis] - low[axis]) * scale);
    // This is the mean of the vertices, not the middle of the extent: 0, 0 and 30 give 10, where
    // the middle is 15.
    result.average[axis] = float(double(sum[axis]) / count * scale);
  }
  return result;
}

// Returns the number of textures selected. Records of type 13 and 64 get the resulting handle in
// their second word, so the block must be writable; the frames of type 29 are selected without
// changing the block.
int preloadModelTextures(uint8_t* block, size_t size) {
  if (wordAt(block, size, 0) == kQVTLGroup) FATAL_ERROR_IN(kModelFileModule, "QVTL_KEYFRAME is no longer");
  int selected = 0;
  for (size_t at = 0;;) {
    const size_t length = recordSizeOrStop(block, size, at, "preloadModelTextures");
    uint8_t* record = block + at;
    const int32_t type = int32_t(readLE32(record));
    if (type == 0) return selected;
    if (type == 13) {
      SCompactTextureRef ref = {13, int32_t(readLE32(record + 4)), {}};
      // The braces zeroed the name, and copying one byte less than it holds keeps a terminating
      // zero behind a name that fills its field.
      std::memcpy(ref.name, record + 8, sizeof ref.name - 1);
      CMini3D::selectTexture(ref, 0);
      writeLE32(record + 4, uint32_t(ref.handle));
      ++selected;
    } else if (type == 64) {
      STextureRef ref = {kTextureRefKind, int32_t(readLE32(record + 4)), {}};
      std::memcpy(ref.name, record + 8, sizeof ref.name - 1);
      CMini3D::selectTexture(ref, 0);
      writeLE32(record + 4, uint32_t(ref.handle));
      ++selected;
    } else if (type == 29) {
      const int32_t frames = int32_t(readLE32(record + 8));
      for (int32_t f = 0; f < frames; ++f) {
        STextureRef ref = {kTextureRefKind, 0, {}};
        // Names start 28 bytes in and lie 32 apart, so two frames end at byte 92, the length
        // QVTLSize has already checked against the block.
        std::memcpy(ref.name, record + 28 + size_t(f) * 32, 31);
        CMini3D::selectTexture(ref, 0);
        ++selected;
      }
    }
    at += length;
  }
}

// ---------------------------------------------------------------- part name report

namespace {

// The order must match the enum below, whose values index both this table and the use counts.
const char* const kReportNames[] = {"OPAQUE", "OPAQUEL", "TRANSP", "TRANSPL", "TRANSPE", "TRANSPI"};
enum : int { kOpaque, kOpaqueNear, kTransparent, kTransparentNear, kTransparentOutside, kTransparentInside };

}  // namespace

// Appends its findings to lines and returns how many it added; lines already there stay and are
// not counted.
int reportModelParts(const C3DModel& model, std::vector<std::string>& lines) {
  const size_t before = lines.size();
  for (int i = 0; i < model.partCount; ++i) {
    std::string upper = model.partNames[i];
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // readBin names its parts qvtlp1, qvtlp2 and so on, which match here once raised to capitals.
    // One such name ends the whole check.
    if (upper.find("QVTLP") != std::string::npos) {
      // Generated names: the file has no detail parts to check.
      lines.push_back(" Created from .BIN file");
      return int(lines.size() - before);
    }
  }
  // Four is the most the rules below allow: the two opaque parts with either TRANSP and TRANSPL or
  // TRANSPE and TRANSPI.
  if (model.partCount > 4) lines.push_back(" More than four parts");
  int uses[6] = {};
  for (int i = 0; i < model.partCount; ++i) {
    int known = -1;
    for (int k = 0; k < 6 && known < 0; ++k)
      if (sameTextNoCase(model.partNames[i], kReportNames[k])) known = k;
    if (known < 0) {
      lines.push_back(formatString(" Invalid part name %s", model.partNames[i]));
    } else if (++uses[known] == 2) {
      // Testing for exactly 2 reports a repeated name once: three parts named OPAQUE give one
      // line.
      lines.push_back(formatString(" More than one part named %s", kReportNames[known]));
    }
  }
  auto has = [&uses](int k) { return uses[k] > 0; };
  auto needs = [&](int part, int partner) {
    if (has(part) && !has(partner))
      lines.push_back(formatString(" %s can only be used with %s", kReportNames[part], kReportNames[partner]));
  };
  // Near-detail parts stand beside their far parts; the outside and inside
  // transparent parts come as a pair, beside an opaque part and instead of
  // the single transparent part.
  needs(kOpaqueNear, kOpaque);
  needs(kTransparentNear, kTransparent);
  needs(kTransparentOutside, kTransparentInside);
  needs(kTransparentInside, kTransparentOutside);
  // Asked only when both halves are there, since a lone half has already been reported for its
  // missing partner.
  if (has(kTransparentOutside) && has(kTransparentInside) && !has(kOpaque))
    lines.push_back(formatString(" %s and %s used without %s", kReportNames[kTransparentOutside],
                                 kReportNames[kTransparentInside], kReportNames[kOpaque]));
  for (int pair : {kTransparentOutside, kTransparentInside})
    if (has(kTransparent) && has(pair))
      lines.push_back(
          formatString(" %s and %s are mutually exclusive", kReportNames[kTransparent], kReportNames[pair]));
  return int(lines.size() - before);
}

// ---------------------------------------------------------------- C3DModel::loadBin

void C3DModel::loadBin(const char* name) {
  SModelError error;
  if (!readBin(name, error)) FATAL_ERROR_IN(error.module, "%s", error.text);
}

// Builds a part for each type 13 record and adds the polygons that follow to it. On failure the
// parts made so far stay in the model, and the next call starts by freeing them.
bool C3DModel::readBin(const char* name, SModelError& error) {
  freeParts();
  int32_t fileSize = 0;
  uint8_t* block = readModelFile(name, &fileSize, error);
  if (!block) return false;
  error.module = kSimpleModelModule;
  // Frees the block on every way out below, the early error returns included.
  struct Release {
    uint8_t* block;
    ~Release() { std::free(block); }
  } release{block};
  // A group file counts as read, but no parts are built from it.
  if (int32_t(readLE32(block)) != kQVTLSingleModel) return true;

  const size_t total = size_t(fileSize);
  size_t at = 8;
  auto recordSize = [&](size_t position) { return position < total ? QVTLSize(block + position, total - position) : -1; };
  if (at + 12 > total || wordAt(block + at, total - at, 0) != 2 || recordSize(at) < 0)
    return error.fail("C3DModel::load - Bad QVTL model");
  const int32_t indexBase = wordAt(block + at, total - at, 1);
  const int32_t positionCount = wordAt(block + at, total - at, 2);
  const uint8_t* positions = block + at + 12;
  at += size_t(recordSize(at));
  const uint8_t* normals = nullptr;
  int32_t normalCount = 0;
  // The normals are optional. Without a whole type 3 record here the position does not move, and
  // the vertices take the normal of their polygon's plane.
  if (at + 12 <= total && wordAt(block + at, total - at, 0) == 3 && recordSize(at) >= 0) {
    normalCount = wordAt(block + at, total - at, 2);
    normals = block + at + 12;
    at += size_t(recordSize(at));
  }
  auto word = [](const uint8_t* base, int64_t index) { return int32_t(readLE32(base + index * 4)); };

  CSimpleModel* part = nullptr;
  auto newPart = [&](const char* texture) {
    // The last slot of the table is never filled, so a model holds at most kMaxModelParts - 1
    // parts.
    if (partCount >= kMaxModelParts - 1) return error.fail("C3DModel::loadBin - Too many parts");
    part = new (std::nothrow) CSimpleModel;
    if (!part) FATAL_ERROR_IN(kSimpleModelModule, "C3DModel::loadBin - Out of mem");
    parts[partCount] = part;
    formatText(partNames[partCount], kModelPartNameSize, "qvtlp%d", partCount + 1);
    visible[partCount] = 1;
    ++partCount;
    part->beginQVTLImport(texture);
    return true;
  };

  for (;;) {
    const int64_t size = recordSize(at);
    if (size < 0) {
      // recordSize gives -1 both past the end and for an unknown type, so the position has to be
      // tested first to tell them apart.
      if (at >= total) return error.fail("C3DModel::loadBin - %s has no end record", name);
      if (size == -1) {
        error.module = kModelFileModule;  // the record sizes' own report
        return error.fail("QVTLSize: Bad type : %d", wordAt(block + at, total - at, 0));
      }
      return error.fail("C3DModel::loadBin - %s: a record of type %d runs past the end", name,
                        wordAt(block + at, total - at, 0));
    }
    const uint8_t* record = block + at;
    const int32_t type = word(record, 0);
    if (type == 0) break;
    if (type == 13) {
      // The 16 name bytes may come without a terminating zero; the seventeenth byte supplies it.
      char texture[17] = {};
      std::memcpy(texture, record + 8, 16);
      if (!newPart(texture)) return false;
    } else if (type == kUntexturedPolygon || isTexturedPolygon(type)) {
      if (!part) {
        // The polygon record stands in for the texture record it lacks.
        char texture[17] = "BBWHITE.RAW";
        if (type != kUntexturedPolygon) std::memcpy(texture, record + 8, 16);
        if (!newPart(texture)) return false;
      }
      const int32_t count = word(record, 1);
      const CVector plane = CVector(float(word(record, 2)), float(word(record, 3)), float(word(record, 4))) *
                            (1.0f / 65536.0f);
      // Matches the item sizes in QVTLSize: one word per corner when untextured, otherwise vertex
      // number, u and v. Corners start at word 6, so corner 2 of a textured polygon has its number
      // in word 12 and u and v in 13 and 14.
      const int stride = type == kUntexturedPolygon ? 1 : 3;
      std::vector<int> corners;
      for (int32_t c = 0; c < count; ++c) {
        // Untextured polygons number their vertices from 0 whatever the index
        // base; the textured ones count from the index base.
        const int64_t number =
            int64_t(word(record, 6 + int64_t(c) * stride)) - (type == kUntexturedPolygon ? 0 : indexBase);
        // With index base 100, a stored 103 means vertex 3. This test keeps the reads below inside
        // the vertex record.
        if (number < 0 || number >= positionCount)
          return error.fail("C3DModel::loadBin - %s: vertex %lld out of range", name, (long long)number);
        SVertex v;
        v.x = float(word(positions, number * 3)) / 256.0f;
        v.y = float(word(positions, number * 3 + 1)) / 256.0f;
        v.z = float(word(positions, number * 3 + 2)) / 256.0f;
        CVector n = plane;
        // A vertex beyond the end of a shorter normal list falls back to the plane normal.
        if (normals && number < normalCount)
          n = CVector(float(word(normals, number * 3)), float(word(normals, number * 3 + 1)),
                      float(word(normals, number * 3 + 2))) *
              (1.0f / 65536.0f);
        v.nx = n.x, v.ny = n.y, v.nz = n.z;
        if (type == kUntexturedPolygon) {
          v.u = v.v = 0.5f;
        } else {
          // Texture coordinates carry 24 fraction bits: 8388608 becomes 0.5.
          v.u = std::ldexp(float(word(record, 7 + int64_t(c) * 3)), -24);
          v.v = std::ldexp(float(word(record, 8 + int64_t(c) * 3)), -24);
        }
        // Asked before logging, so a full part ends in an error the caller can handle.
        if (!part->canLogVertex(v)) return error.fail("CSimpleModel::logVertex - too many");
        corners.push_back(part->logVertex(v));
      }
      // A fan of n corners makes n - 2 faces, so 5 corners add 3. Fewer than three corners add
      // none and skip the test.
      if (count > 2 && part->faceCount + count - 2 > kImportCapacity)
        return error.fail("CSimpleModel::addQVTLFace - too many");
      part->addFan(corners.data(), int(corners.size()), "CSimpleModel::addQVTLFace - too many");
      if (makesTransparent(type)) part->material.transparent = 1;
    }
    at += size_t(size);
  }

  for (int i = 0; i < partCount; ++i) {
    CSimpleModel& p = *parts[i];
    visible[i] = 1;
    // Runs once the whole file is read, as a part may grow until the next type 13 record. A part
    // of one four-cornered polygon has two faces and is refused as well.
    if (p.vertexCount < 3 || p.faceCount < 3) return error.fail("CSimpleModel::endQVTLImport - empty!");
    p.endQVTLImport();
  }
  hideUnsafeParts();
  return true;
}
