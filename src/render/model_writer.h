// Model writer: builds every model file form from a mesh description, for
// the model tool and for test fixtures. The output reads back through the
// loaders of simple_model.h, model_3d.h and binary_model.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/common/driver_interface.h"

// One mesh: frames x vertexCount vertices, frame after frame, and triangles.
struct SMeshDescription {
  std::string name = "PART";  // part name in the multi-part form
  int visible = 1;
  float diffuse = 1.0f, specular = 1.0f, power = 32.0f;
  int transparent = 0, shiny = 0;
  std::string texture = "BBWHITE.RAW";
  std::string secondTexture;  // written as a version-1 material line when set
  int frames = 1;
  std::vector<SVertex> vertices;  // frames x vertex count
  std::vector<uint16_t> faces;    // three indices per triangle
  int vertexCount() const { return frames > 0 ? int(vertices.size()) / frames : 0; }
};

// The simple model text form of one mesh.
std::string writeSimpleModelText(const SMeshDescription& mesh);
// The multi-part text form (version 1 .. 4; version 4 writes the detail line).
std::string writeMultiPartText(const std::vector<SMeshDescription>& parts, int version = 4, float threshold = 50.0f);

// ---- block forms
// One mesh in the simple model's block form (counts, 172-byte material, vertices, faces).
std::vector<uint8_t> writeBlockModel(const SMeshDescription& mesh);
// The multi-part version-1 binary form: version, part count, detail switch,
// threshold, then each part's 32-byte name, visible flag and block form.
std::vector<uint8_t> writeBinaryParts(const std::vector<SMeshDescription>& parts, int detailSwitch = 0,
                                      float threshold = 50.0f);

// ---- tagged binary form

// One polygon: corners index the positions (plus the index base); u, v in
// units of 2^-24 (not written for the untextured type 25).
struct SBinPolygon {
  int32_t type = 14;
  std::vector<int32_t> corners;
  std::vector<int32_t> u, v;
  int32_t normal[3] = {0, 0, 65536};  // plane normal in units of 1/65536
};
// A run of polygons, preceded by a texture record unless texture is empty.
struct SBinGroup {
  std::string texture;
  std::vector<SBinPolygon> polygons;
};
struct SBinModel {
  int32_t firstType = 20;  // 20 single model, 32 group
  int32_t magnify = 1;
  int32_t indexBase = 0;
  std::vector<int32_t> positions;  // x, y, z in units of 1/256
  std::vector<int32_t> normals;    // x, y, z in units of 1/65536, or empty
  std::vector<SBinGroup> groups;
  // Records the loader skips, written after the vertex records (each a whole record).
  std::vector<std::vector<int32_t>> otherRecords;
};
std::vector<uint8_t> writeBinaryModel(const SBinModel& model);

// ---- key-frame text form

struct SKfmPolygon {
  int part = 0;
  std::vector<int> corners;
  std::vector<int> u, v;  // units of 2^-24
};
struct SKfmModel {
  int version = 9;
  int frames = 1;
  std::vector<float> positions;  // x, y, z of every vertex of every frame (integers x 256 below version 9)
  std::vector<SKfmPolygon> polygons;
  std::vector<std::string> partTextures;
  int extraLines = 0;
};
std::string writeKeyFrameModel(const SKfmModel& model);

// Writes bytes to a file; true on success.
bool writeModelFile(const std::string& path, const std::string& bytes);
bool writeModelFile(const std::string& path, const std::vector<uint8_t>& bytes);

// ---- conversions for the model tool

// The parts as a binary model: every part's first frame in one position
// list (1/256 units) with a normals record, one texture record per part and
// one textured polygon per face (type 17 for transparent parts).
SBinModel binaryModelFromParts(const std::vector<SMeshDescription>& parts);
// The parts as a version-9 key-frame model of their first frames.
SKfmModel keyFrameModelFromParts(const std::vector<SMeshDescription>& parts);
// Reads a mesh description: lines "part NAME", "texture NAME", "material
// diffuse specular power transparent shiny", "frames N", "v x y z nx ny nz u v",
// "f a b c"; "#" starts a comment. False with the reason in error.
bool parseMeshDescription(const std::string& text, std::vector<SMeshDescription>& parts, std::string& error);
