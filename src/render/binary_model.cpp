#include "render/binary_model.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/io/byte_order.h"
#include "foundation/system/fatal_error.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "render/model_3d.h"

namespace {

const char* const kTruckPartNames[kTruckPartCount] = {
    "ANTENNA", "AXLEF",   "AXLER",   "BEDCOVR", "BODY",    "BUGSHLD", "BUMPERF", "BUMPERR", "BUSHBAR", "CLADFR",
    "CLADLT",  "CLADRR",  "CLADRT",  "COCKPIT", "DRIVER",  "FFLARES", "FOGB1",   "FOGB2",   "FOGB3",   "FOGB4",
    "FOGR1",   "FOGR2",   "FOGR3",   "FOGR4",   "GLASSE",  "GLASSI",  "HELMET",  "HSCOOP",  "LIGHTBC", "LIGHTBL",
    "LIGHTBR", "LIGHTFL", "LIGHTFR", "LIGHTHL", "LIGHTHR", "LIGHTRL", "LIGHTRR", "LPLATE",  "MIRRORL", "MIRRORR",
    "MUDFLPS", "RFRACK",  "ROLLBR1", "ROLLBR2", "SKID",    "SNORKEL", "SPARE",   "SPARE2",  "STEPS",   "SUPPORT",
    "UNDBODY", "VISOR",   "WINCH",   "WIPERLT", "WIPERRR", "WIPERRT", "XHAUST"};

constexpr int32_t kModelStructType = 38;
constexpr int32_t kUntexturedPolygon = 25;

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

bool makesTransparent(int32_t type) {
  return type == 17 || type == 51 || type == 56 || type == 62 || type == 65;
}

}  // namespace

int getTruckPartCount() { return kTruckPartCount; }

const char* getTruckPartName(int index) {
  return index >= 0 && index < kTruckPartCount ? kTruckPartNames[index] : "NOTFOUND";
}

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

uint8_t* readModelFile(const char* name, int32_t* size, SModelError& error) {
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
  if (!block) FATAL_ERROR("%s", error.text);
  return block;
}

void freeModelFile(uint8_t* block) {
  if (!block) return;
  if (int32_t(readLE32(block)) == kModelStructType) FATAL_ERROR("modelStruct is no more!");
  std::free(block);
}

// ---------------------------------------------------------------- C3DModel::loadBin

void C3DModel::loadBin(const char* name) {
  SModelError error;
  if (!readBin(name, error)) FATAL_ERROR("%s", error.text);
}

bool C3DModel::readBin(const char* name, SModelError& error) {
  freeParts();
  int32_t fileSize = 0;
  uint8_t* block = readModelFile(name, &fileSize, error);
  if (!block) return false;
  struct Release {
    uint8_t* block;
    ~Release() { std::free(block); }
  } release{block};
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
  if (at + 12 <= total && wordAt(block + at, total - at, 0) == 3 && recordSize(at) >= 0) {
    normalCount = wordAt(block + at, total - at, 2);
    normals = block + at + 12;
    at += size_t(recordSize(at));
  }
  auto word = [](const uint8_t* base, int64_t index) { return int32_t(readLE32(base + index * 4)); };

  CSimpleModel* part = nullptr;
  auto newPart = [&](const char* texture) {
    if (partCount >= kMaxModelParts - 1) return error.fail("C3DModel::loadBin - Too many parts");
    char partName[kModelPartNameSize];
    formatText(partName, sizeof partName, "qvtlp%d", partCount + 1);
    part = parts[addPart(partName)];
    part->beginQVTLImport(texture);
    return true;
  };

  for (;;) {
    const int64_t size = recordSize(at);
    if (size < 0) {
      if (at >= total) return error.fail("C3DModel::loadBin - %s has no end record", name);
      if (size == -1) return error.fail("QVTLSize: Bad type : %d", wordAt(block + at, total - at, 0));
      return error.fail("C3DModel::loadBin - %s: a record of type %d runs past the end", name,
                        wordAt(block + at, total - at, 0));
    }
    const uint8_t* record = block + at;
    const int32_t type = word(record, 0);
    if (type == 0) break;
    if (type == 13) {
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
      const int stride = type == kUntexturedPolygon ? 1 : 3;
      std::vector<int> corners;
      for (int32_t c = 0; c < count; ++c) {
        // Untextured polygons number their vertices from 0 whatever the index
        // base; the textured ones count from the index base.
        const int64_t number =
            int64_t(word(record, 6 + int64_t(c) * stride)) - (type == kUntexturedPolygon ? 0 : indexBase);
        if (number < 0 || number >= positionCount)
          return error.fail("C3DModel::loadBin - %s: vertex %lld out of range", name, (long long)number);
        SVertex v;
        v.x = float(word(positions, number * 3)) / 256.0f;
        v.y = float(word(positions, number * 3 + 1)) / 256.0f;
        v.z = float(word(positions, number * 3 + 2)) / 256.0f;
        CVector n = plane;
        if (normals && number < normalCount)
          n = CVector(float(word(normals, number * 3)), float(word(normals, number * 3 + 1)),
                      float(word(normals, number * 3 + 2))) *
              (1.0f / 65536.0f);
        v.nx = n.x, v.ny = n.y, v.nz = n.z;
        if (type == kUntexturedPolygon) {
          v.u = v.v = 0.5f;
        } else {
          v.u = std::ldexp(float(word(record, 7 + int64_t(c) * 3)), -24);
          v.v = std::ldexp(float(word(record, 8 + int64_t(c) * 3)), -24);
        }
        if (part->vertexCount >= kImportCapacity) return error.fail("CSimpleModel::logVertex - too many");
        corners.push_back(part->logVertex(v));
      }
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
    if (p.vertexCount < 3 || p.faceCount < 3) return error.fail("CSimpleModel::endQVTLImport - empty!");
    p.endQVTLImport();
  }
  hideUnsafeParts();
  return true;
}
