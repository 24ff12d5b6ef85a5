// The model writer's forms read back through the loaders: one mesh
// description written as multi-part text, tagged binary and key-frame files
// gives the same vertices, faces and materials each time.
#include "render/model_writer.h"

#include <gtest/gtest.h>

#include "render/model_3d.h"
#include "render/model_test_support.h"

namespace {

// Both parts have four vertices and three faces, so the test can loop over fixed numbers for
// either. A v line gives position, normal and texture coordinates, and the f indices count from 0
// within their own part.
const char* const kDescription = R"(# a square and a roof
part SQUARE
texture BODY.RAW
v -1 1 0 0 0 -1 0 0
v 1 1 0 0 0 -1 1 0
v 1 -1 0 0 0 -1 1 1
v -1 -1 0 0 0 -1 0 1
f 0 1 2
f 0 2 3
f 0 3 1
part ROOF
texture ROOF.RAW
material 1 1 32 1 0
v -1 1 1 0 0 -1 0 0.5
v 0 2 1 0 0 -1 0.5 0
v 1 1 1 0 0 -1 1 0.5
v 0 1.5 1 0 0 -1 0.5 0.25
f 0 1 2
f 0 1 3
f 3 1 2
)";

TEST(ModelWriter, EveryFormLoadsBackTheSameMesh) {
  std::vector<SMeshDescription> parts;
  std::string error;
  ASSERT_TRUE(parseMeshDescription(kDescription, parts, error)) << error;
  ASSERT_EQ(parts.size(), 2u);
  // Must stay alive until the last load: it makes its temporary folder the current one, and the
  // models are loaded by bare name although they are written under "models".
  ModelFolder folder;
  folder.write("mesh.mod", writeMultiPartText(parts));
  folder.write("mesh.bin", writeBinaryModel(binaryModelFromParts(parts)));
  folder.write("mesh.kfm", writeKeyFrameModel(keyFrameModelFromParts(parts)));
  for (const char* name : {"mesh.mod", "mesh.bin", "mesh.kfm"}) {
    SCOPED_TRACE(name);
    C3DModel model;
    model.load(name);
    ASSERT_EQ(model.partCount, 2);
    for (int p = 0; p < 2; ++p) {
      const SMeshDescription& expected = parts[size_t(p)];
      const CSimpleModel& part = *model.parts[p];
      EXPECT_EQ(model.visible[p], 1);
      EXPECT_STREQ(part.material.texture.name, expected.texture.c_str());
      // The name is a const char*, so it is turned into a string to compare the characters and not
      // the addresses.
      const bool keyFrame = std::string(name) == "mesh.kfm";
      // The key-frame form has no transparency and computes its own normals.
      if (!keyFrame) {
        EXPECT_EQ(part.material.transparent, expected.transparent);
      }
      ASSERT_EQ(part.vertexCount, 4);
      ASSERT_EQ(part.faceCount, 3);
      // Nine indices for three triangles, compared in order: a form may neither reorder the faces
      // nor change their winding.
      for (int k = 0; k < 9; ++k) EXPECT_EQ(part.faces[k], expected.faces[size_t(k)]);
      for (int i = 0; i < 4; ++i) {
        const SVertex& v = part.vertices[i];
        const SVertex& e = expected.vertices[size_t(i)];
        EXPECT_FLOAT_EQ(v.x, e.x);
        EXPECT_FLOAT_EQ(v.y, e.y);
        EXPECT_FLOAT_EQ(v.z, e.z);
        EXPECT_FLOAT_EQ(v.u, e.u);
        EXPECT_FLOAT_EQ(v.v, e.v);
        if (!keyFrame) {
          EXPECT_FLOAT_EQ(v.nz, e.nz);
        }
      }
    }
  }
}

// The reason must point at the fault. Line numbers start at 1, and a face is checked against its
// part's vertices: with a single vertex only index 0 is valid, so index 1 is refused. One vertex
// cannot be shared out over two frames either.
TEST(ModelWriter, DescriptionsThatDoNotFitAreRefused) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "no mesh"},
      {"v 1 2 3\n", "line 1"},
      {"v 0 0 0 0 0 1 0 0\nf 0 0 1\n", "a face uses vertex 1 of 1"},
      {"frames 2\nv 0 0 0 0 0 1 0 0\n", "do not divide"},
      {"colour red\n", "line 1"},
  };
  for (const auto& c : cases) {
    std::vector<SMeshDescription> parts;
    std::string error;
    EXPECT_FALSE(parseMeshDescription(c.text, parts, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
