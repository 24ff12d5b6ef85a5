/*
 * Produces model files in the forms the loaders read, for meshes given as descriptions.
 * parseMeshDescription turns a small line-based text into parts. These go straight to the text and
 * block writers, or first through binaryModelFromParts or keyFrameModelFromParts, which renumber
 * the vertices for the whole file, and then to writeBinaryModel or writeKeyFrameModel. The writers
 * build their result in memory, and writeModelFile puts it on disk. Line and field order must
 * match the readers exactly, since these find most data by position.
 */
#include "render/model_writer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "foundation/io/byte_order.h"

namespace {

// Declared separately because GCC does not accept the format attribute on a function definition.
void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // Cuts the text of one call at 511 characters, so long lines are built from several calls, as
  // the polygon lines of writeKeyFrameModel are.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

void appendWord(std::vector<uint8_t>& out, int32_t value) {
  uint8_t bytes[4];
  writeLE32(bytes, uint32_t(value));
  out.insert(out.end(), bytes, bytes + 4);
}

// Fills exactly size bytes, cutting a long name and padding a short one with zeros. A name of size
// characters or more gets no closing zero, so the caller must shorten it if one is needed.
void appendName(std::vector<uint8_t>& out, const std::string& name, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

}  // namespace

std::string writeSimpleModelText(const SMeshDescription& mesh) {
  std::string out;
  // Four vertices, one frame and six face indices give "4,1,2,0": the last index list counts as
  // triangles.
  append(out, "1\n%d,%d,%d,0\n", mesh.vertexCount(), mesh.frames, int(mesh.faces.size() / 3));
  // The "v1" line and the second texture's line belong together, so both hang on the same test.
  if (!mesh.secondTexture.empty()) out += "v1\n";
  // Nine significant digits are enough for a float to be read back unchanged.
  append(out, "%.9g,%.9g,%.9g,%d,%d,%s\n", mesh.diffuse, mesh.specular, mesh.power, mesh.transparent, mesh.shiny,
         mesh.texture.c_str());
  if (!mesh.secondTexture.empty()) append(out, "\"%s\"\n", mesh.secondTexture.c_str());
  for (const SVertex& v : mesh.vertices)
    append(out, "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v);
  for (size_t k = 0; k + 2 < mesh.faces.size(); k += 3)
    append(out, "%d,%d,%d\n", mesh.faces[k], mesh.faces[k + 1], mesh.faces[k + 2]);
  return out;
}

// The version tests mirror those of C3DModel::readText: a threshold line above version 3 and a
// visible flag from version 2. The 0 before the threshold is the detail flag, which that reader
// finds again from the part names.
std::string writeMultiPartText(const std::vector<SMeshDescription>& parts, int version, float threshold) {
  std::string out = "// model\n";
  append(out, "%d\n%d\n", version, int(parts.size()));
  if (version > 3) append(out, "0,%.9g\n", threshold);
  for (const SMeshDescription& part : parts) {
    append(out, "%s\n", part.name.c_str());
    if (version >= 2) append(out, "%d\n", part.visible);
    out += writeSimpleModelText(part);
  }
  return out;
}

namespace {

void appendTextureRef(CByteWriter& out, const std::string& name) {
  out.s32(13);  // the reference's kind
  out.s32(0);   // no cache handle
  char bytes[64] = {};
  // At most 63 characters are copied, so the zeroed field always keeps a closing zero.
  name.copy(bytes, sizeof bytes - 1);
  out.bytes(bytes, sizeof bytes);
}

// The head takes 184 bytes: nine words, two texture references of 72 bytes and one reserved word.
// Each vertex of each frame adds 32 bytes and each triangle 6, so 4 vertices in one frame with 2
// triangles make 184 + 128 + 12 = 324.
void appendBlock(CByteWriter& out, const SMeshDescription& mesh) {
  out.s32(mesh.vertexCount());
  out.s32(mesh.frames);
  out.s32(int32_t(mesh.faces.size() / 3));
  out.f32(mesh.diffuse);
  out.f32(mesh.specular);
  out.f32(mesh.power);
  out.s32(mesh.transparent);
  out.s32(mesh.shiny);
  out.s32(0);  // gloss mode
  appendTextureRef(out, mesh.texture);
  appendTextureRef(out, mesh.secondTexture);
  out.s32(0);  // reserved
  for (const SVertex& v : mesh.vertices)
    for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v}) out.f32(f);
  for (size_t k = 0; k + 2 < mesh.faces.size(); k += 3)
    for (size_t i = 0; i < 3; ++i) out.u16(mesh.faces[k + i]);
}

}  // namespace

std::vector<uint8_t> writeBlockModel(const SMeshDescription& mesh) {
  CByteWriter out;
  appendBlock(out, mesh);
  return out.data();
}

// Matches C3DModel::readBinary: a head of 16 bytes, then for each part 32 name bytes, the visible
// flag and the block.
std::vector<uint8_t> writeBinaryParts(const std::vector<SMeshDescription>& parts, int detailSwitch, float threshold) {
  CByteWriter out;
  out.s32(1);
  out.s32(int32_t(parts.size()));
  out.s32(detailSwitch);
  out.f32(threshold);
  for (const SMeshDescription& part : parts) {
    char name[32] = {};
    part.name.copy(name, sizeof name - 1);
    out.bytes(name, sizeof name);
    out.s32(part.visible);
    appendBlock(out, part);
  }
  return out.data();
}

std::vector<uint8_t> writeBinaryModel(const SBinModel& model) {
  std::vector<uint8_t> out;
  appendWord(out, model.firstType);
  if (model.firstType == 32) {
    // A group record is 344 bytes in all.
    for (int i = 1; i < 344 / 4; ++i) appendWord(out, 0);
    appendWord(out, 0);
    return out;
  }
  appendWord(out, model.magnify);
  const int32_t count = int32_t(model.positions.size() / 3);
  appendWord(out, 2);
  appendWord(out, model.indexBase);
  appendWord(out, count);
  for (size_t i = 0; i < size_t(count) * 3; ++i) appendWord(out, model.positions[i]);
  if (!model.normals.empty()) {
    appendWord(out, 3);
    appendWord(out, 0);
    appendWord(out, int32_t(model.normals.size() / 3));
    for (int32_t n : model.normals) appendWord(out, n);
  }
  // Written word for word, so each of these records must already contain its own type and counts.
  for (const std::vector<int32_t>& record : model.otherRecords)
    for (int32_t word : record) appendWord(out, word);
  for (const SBinGroup& group : model.groups) {
    if (!group.texture.empty()) {
      appendWord(out, 13);
      appendWord(out, 0);
      appendName(out, group.texture, 16);
    }
    for (const SBinPolygon& polygon : group.polygons) {
      appendWord(out, polygon.type);
      appendWord(out, int32_t(polygon.corners.size()));
      for (int32_t n : polygon.normal) appendWord(out, n);
      appendWord(out, 0);  // plane distance
      for (size_t c = 0; c < polygon.corners.size(); ++c) {
        appendWord(out, polygon.corners[c]);
        // Type 25 stores only the vertex index per corner, other types add u and v: a triangle
        // takes 3 corner words or 9. Missing coordinates are written as 0 to keep the record's
        // length right.
        if (polygon.type != 25) {
          appendWord(out, c < polygon.u.size() ? polygon.u[c] : 0);
          appendWord(out, c < polygon.v.size() ? polygon.v[c] : 0);
        }
      }
    }
  }
  // A zero in the place of a record type ends the list.
  appendWord(out, 0);
  return out;
}

std::string writeKeyFrameModel(const SKfmModel& model) {
  std::string out = "// key-frame model\n";
  // Vertices per frame: 24 values in 2 frames make 24 / 3 / 2 = 4. The test avoids a division by
  // zero when there are no frames.
  const int vertexCount = model.frames > 0 ? int(model.positions.size() / 3) / model.frames : 0;
  append(out, "%d\n", model.version);
  out += "// vertices, polygons, parts, unused, frames\n";
  append(out, "%d,%d,%d,0,%d\n", vertexCount, int(model.polygons.size()), int(model.partTextures.size()),
         model.frames);
  // Each "//" stands for one line that readKFMLines skips without looking, so their number per
  // version must equal its skip counts.
  out += "//\n//\n";
  if (model.version >= 6) out += "//\n//\n";
  if (model.version >= 8) out += "//\n//\n";
  if (model.version >= 7) append(out, "// extra lines\n%d\n", model.extraLines);
  out += "// vertices\n";
  for (size_t i = 0; i + 2 < model.positions.size(); i += 3) {
    // Below version 9 the reader divides by 256, so positions must already be in those units, and
    // a fraction is dropped here. keyFrameModelFromParts stores plain coordinates, which suit
    // version 9.
    if (model.version >= 9) {
      append(out, "%.9g,%.9g,%.9g\n", model.positions[i], model.positions[i + 1], model.positions[i + 2]);
    } else {
      append(out, "%d,%d,%d\n", int(model.positions[i]), int(model.positions[i + 1]), int(model.positions[i + 2]));
    }
  }
  out += "// polygons\n";
  for (const SKfmPolygon& polygon : model.polygons) {
    append(out, "%d,%d", int(polygon.corners.size()), polygon.part);
    for (size_t c = 0; c < polygon.corners.size(); ++c)
      append(out, ", %d,%d,%d", polygon.corners[c], c < polygon.u.size() ? polygon.u[c] : 0,
             c < polygon.v.size() ? polygon.v[c] : 0);
    out += "\n";
  }
  if (model.extraLines) {
    out += "// extra\n";
    for (size_t i = 0; i < model.polygons.size(); ++i) out += "0\n";
  }
  out += "// textures\n";
  for (const std::string& texture : model.partTextures) append(out, "%s\n", texture.c_str());
  return out;
}

bool writeModelFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts as
  // well, because buffered bytes may fail only then. A failure can leave a partial file behind.
  return std::fclose(file) == 0 && ok;
}

bool writeModelFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return writeModelFile(path, std::string(bytes.begin(), bytes.end()));
}

SBinModel binaryModelFromParts(const std::vector<SMeshDescription>& parts) {
  SBinModel model;
  // Vertices of the parts before this one. Adding it turns a part's index into one for the whole
  // file: after a first part of 4 vertices, index 2 of the second part becomes 6.
  int32_t base = 0;
  for (const SMeshDescription& part : parts) {
    const int count = part.vertexCount();
    for (int i = 0; i < count; ++i) {
      const SVertex& v = part.vertices[size_t(i)];
      // Rounded to fixed point: a coordinate of 1.5 becomes 384, a normal component of 1 becomes
      // 65536, and below a u of 0.5 becomes 8388608. Only the first frame's vertices are taken.
      model.positions.insert(model.positions.end(), {int32_t(std::lround(v.x * 256.0f)),
                                                     int32_t(std::lround(v.y * 256.0f)),
                                                     int32_t(std::lround(v.z * 256.0f))});
      model.normals.insert(model.normals.end(), {int32_t(std::lround(v.nx * 65536.0f)),
                                                 int32_t(std::lround(v.ny * 65536.0f)),
                                                 int32_t(std::lround(v.nz * 65536.0f))});
    }
    SBinGroup group;
    // Fifteen characters leave a closing zero in the 16-byte name field.
    group.texture = part.texture.substr(0, 15);
    for (size_t k = 0; k + 2 < part.faces.size(); k += 3) {
      SBinPolygon polygon;
      polygon.type = part.transparent ? 17 : 14;
      for (size_t c = 0; c < 3; ++c) {
        const SVertex& v = part.vertices[part.faces[k + c]];
        polygon.corners.push_back(base + part.faces[k + c]);
        polygon.u.push_back(int32_t(std::lround(std::ldexp(v.u, 24))));
        polygon.v.push_back(int32_t(std::lround(std::ldexp(v.v, 24))));
      }
      group.polygons.push_back(polygon);
    }
    model.groups.push_back(group);
    base += count;
  }
  return model;
}

SKfmModel keyFrameModelFromParts(const std::vector<SMeshDescription>& parts) {
  SKfmModel model;
  int base = 0;
  for (size_t p = 0; p < parts.size(); ++p) {
    const SMeshDescription& part = parts[p];
    const int count = part.vertexCount();
    for (int i = 0; i < count; ++i) {
      const SVertex& v = part.vertices[size_t(i)];
      model.positions.insert(model.positions.end(), {v.x, v.y, v.z});
    }
    for (size_t k = 0; k + 2 < part.faces.size(); k += 3) {
      SKfmPolygon polygon;
      polygon.part = int(p);
      for (size_t c = 0; c < 3; ++c) {
        const SVertex& v = part.vertices[part.faces[k + c]];
        polygon.corners.push_back(base + part.faces[k + c]);
        polygon.u.push_back(int(std::lround(std::ldexp(v.u, 24))));
        polygon.v.push_back(int(std::lround(std::ldexp(v.v, 24))));
      }
      model.polygons.push_back(polygon);
    }
    // Added even for a part without faces, so that polygon.part stays a valid index into this
    // list.
    model.partTextures.push_back(part.texture);
    base += count;
  }
  return model;
}

bool parseMeshDescription(const std::string& text, std::vector<SMeshDescription>& parts, std::string& error) {
  parts.clear();
  size_t start = 0;
  int lineNumber = 0;
  // Data lines before any "part" line open an unnamed part, so a single mesh needs no "part" line.
  auto current = [&]() -> SMeshDescription& {
    if (parts.empty()) parts.emplace_back();
    return parts.back();
  };
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // A comment may follow data on the same line, which also means that names cannot contain '#'.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    char word[32] = {}, name[128] = {};
    if (std::sscanf(line.c_str(), "%31s", word) != 1) continue;
    const std::string key = word;
    const char* rest = line.c_str() + line.find(key) + key.size();
    bool ok = true;
    if (key == "part") {
      ok = std::sscanf(rest, "%127s", name) == 1;
      if (ok) {
        parts.emplace_back();
        parts.back().name = name;
      }
    } else if (key == "texture") {
      ok = std::sscanf(rest, "%127s", name) == 1;
      if (ok) current().texture = name;
    } else if (key == "material") {
      SMeshDescription& m = current();
      ok = std::sscanf(rest, "%f %f %f %d %d", &m.diffuse, &m.specular, &m.power, &m.transparent, &m.shiny) == 5;
    } else if (key == "frames") {
      ok = std::sscanf(rest, "%d", &current().frames) == 1 && current().frames > 0;
    } else if (key == "v") {
      SVertex v;
      ok = std::sscanf(rest, "%f %f %f %f %f %f %f %f", &v.x, &v.y, &v.z, &v.nx, &v.ny, &v.nz, &v.u, &v.v) == 8;
      if (ok) current().vertices.push_back(v);
    } else if (key == "f") {
      int a = 0, b = 0, c = 0;
      // Faces store 16-bit indices, so a larger number is refused here instead of being wrapped by
      // the cast.
      ok = std::sscanf(rest, "%d %d %d", &a, &b, &c) == 3 && a >= 0 && b >= 0 && c >= 0 && a < 65536 && b < 65536 &&
           c < 65536;
      if (ok) current().faces.insert(current().faces.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    } else {
      ok = false;
    }
    if (!ok) {
      error = "line " + std::to_string(lineNumber) + ": cannot read \"" + line + "\"";
      return false;
    }
  }
  // Checked only at the end, because frames, vertices and faces of a part may come in any order.
  // Ten vertices in 4 frames are refused, as no whole count times 4 gives 10.
  for (const SMeshDescription& part : parts) {
    const int count = part.vertexCount();
    if (count * part.frames != int(part.vertices.size())) {
      error = "part " + part.name + ": the vertices do not divide into its frames";
      return false;
    }
    // Faces index one frame's vertices, not the whole list: with 8 vertices in 2 frames only 0 to
    // 3 are allowed.
    for (uint16_t index : part.faces)
      if (index >= count) {
        error = "part " + part.name + ": a face uses vertex " + std::to_string(index) + " of " + std::to_string(count);
        return false;
      }
  }
  if (parts.empty()) {
    error = "no mesh";
    return false;
  }
  return true;
}
