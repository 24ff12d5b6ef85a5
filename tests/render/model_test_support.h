// Meshes and files shared by the model tests: fixtures are written with the
// model writer into a temporary "models" folder that the test runs in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/model_writer.h"
#include "support/temp_dir.h"

// A unit quad in the z = 0 plane facing -z, centred on the origin, two triangles.
inline SMeshDescription quadMesh(const std::string& name = "PART", float size = 1.0f) {
  SMeshDescription mesh;
  mesh.name = name;
  const float h = size * 0.5f;
  mesh.vertices = {{-h, h, 0, 0, 0, -1, 0, 0}, {h, h, 0, 0, 0, -1, 1, 0}, {h, -h, 0, 0, 0, -1, 1, 1},
                   {-h, -h, 0, 0, 0, -1, 0, 1}};
  mesh.faces = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// A temporary install with a "models" folder; the test runs inside it.
class ModelFolder {
 public:
  ModelFolder() : inDir(dir.path()) {}
  void write(const std::string& name, const std::string& bytes) const { dir.write("models/" + name, bytes); }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    dir.write("models/" + name, std::string(bytes.begin(), bytes.end()));
  }
  std::string path(const std::string& name) const { return dir.file("models/" + name); }

  TempDir dir;
  ScopedCurrentFolder inDir;
};

#define EXPECT_SAME_VERTEX(actual, expected)     \
  do {                                           \
    const SVertex& a_ = (actual);                \
    const SVertex& e_ = (expected);              \
    EXPECT_FLOAT_EQ(a_.x, e_.x);                 \
    EXPECT_FLOAT_EQ(a_.y, e_.y);                 \
    EXPECT_FLOAT_EQ(a_.z, e_.z);                 \
    EXPECT_FLOAT_EQ(a_.nx, e_.nx);               \
    EXPECT_FLOAT_EQ(a_.ny, e_.ny);               \
    EXPECT_FLOAT_EQ(a_.nz, e_.nz);               \
    EXPECT_FLOAT_EQ(a_.u, e_.u);                 \
    EXPECT_FLOAT_EQ(a_.v, e_.v);                 \
  } while (0)
