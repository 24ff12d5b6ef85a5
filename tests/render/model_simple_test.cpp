// Materials and simple models: the text form read back from the writer, the
// refusal of malformed files, the import steps and the geometric operations.
#include "render/simple_model.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "render/model_test_support.h"

namespace {

// Loads text through a stream that outlives the call.
void loadText(CSimpleModel& model, const std::string& text) {
  // Malformed text makes load end the whole process with exit code 1, so tests that feed it bad
  // input have to wrap this call in EXPECT_EXIT.
  CInStreamMemory stream;
  stream.open(text.data(), int32_t(text.size()));
  model.load(&stream);
}

// The counterpart of loadText for the form that reports failure: read returns false and leaves its
// reason in error, so a bad file can be checked without leaving the process.
bool readText(CSimpleModel& model, const std::string& text, SModelError& error) {
  CInStreamMemory stream;
  stream.open(text.data(), int32_t(text.size()));
  return model.read(&stream, error);
}

// Frames are stored back to back in one vertex list, so vertex i of frame f is at f * 4 + i, while
// the faces are given once and serve both frames. The second frame is the quad moved 2 along x
// with u halved, which makes a mix-up of frames show in both position and texture coordinates.
SMeshDescription twoFrameMesh() {
  SMeshDescription mesh = quadMesh();
  mesh.frames = 2;
  mesh.diffuse = 0.75f, mesh.specular = 0.25f, mesh.power = 8.0f;
  mesh.transparent = 1, mesh.shiny = 1;
  mesh.texture = "TRUCK.RAW";
  // The second frame is edited in a separate vector: frame 0 must stay as it is, and inserting a
  // vector's own range into itself is not allowed.
  std::vector<SVertex> second = mesh.vertices;
  for (SVertex& v : second) v.x += 2.0f, v.u *= 0.5f;
  mesh.vertices.insert(mesh.vertices.end(), second.begin(), second.end());
  return mesh;
}

TEST(SimpleModelText, ReadsBackWhatTheWriterWrote) {
  const SMeshDescription mesh = twoFrameMesh();
  CSimpleModel model;
  loadText(model, writeSimpleModelText(mesh));
  ASSERT_EQ(model.vertexCount, 4);
  ASSERT_EQ(model.frameCount, 2);
  ASSERT_EQ(model.faceCount, 2);
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < 4; ++i) EXPECT_SAME_VERTEX(model.getVertexList(f)[i], mesh.vertices[size_t(f * 4 + i)]);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(model.faces[k], mesh.faces[size_t(k)]);
  EXPECT_FLOAT_EQ(model.material.diffuse, 0.75f);
  EXPECT_FLOAT_EQ(model.material.specular, 0.25f);
  EXPECT_FLOAT_EQ(model.material.power, 8.0f);
  EXPECT_EQ(model.material.transparent, 1);
  EXPECT_EQ(model.material.shiny, 1);
  EXPECT_STREQ(model.material.texture.name, "TRUCK.RAW");
  // Bounds over both frames.
  EXPECT_FLOAT_EQ(model.boundsMin.x, -0.5f);
  // The quad reaches x = 0.5 and the second frame is shifted by 2, so 2.5 appears only if the
  // bounds take in frame 1 as well.
  EXPECT_FLOAT_EQ(model.boundsMax.x, 2.5f);
  EXPECT_FLOAT_EQ(model.boundsMin.z, 0.0f);
}

TEST(SimpleModelText, SecondTextureLineIsReadButATextModelNeverKeepsIt) {
  SMeshDescription mesh = quadMesh();
  mesh.secondTexture = "BUMP.RAW";
  const std::string text = writeSimpleModelText(mesh);
  // Makes sure the writer really put out the versioned material with its second name; otherwise
  // the empty name expected below would prove nothing.
  ASSERT_NE(text.find("v1\n"), std::string::npos);
  CSimpleModel model;
  loadText(model, text);
  EXPECT_EQ(model.material.secondTexture.name[0], 0);
  EXPECT_EQ(model.basis, nullptr);
  // The faces come after the material and the vertices, so a right count here shows that the extra
  // line was consumed and the reading stayed in step.
  EXPECT_EQ(model.faceCount, 2);

  SMaterial material;
  // Loading the material by itself shows that the name is parsed, and that it is the model's text
  // loader that ends up without it. The line also covers the blanks before the first name and the
  // quotes around the second, neither of which may end up in the stored names.
  const std::string line = "v1\n1,0.5,16,0,0,  BASE.RAW\n\"GLOSS.RAW\"\n";
  CInStreamMemory stream;
  stream.open(line.data(), int32_t(line.size()));
  material.load(&stream);
  EXPECT_STREQ(material.texture.name, "BASE.RAW");
  EXPECT_STREQ(material.secondTexture.name, "GLOSS.RAW");
  EXPECT_FLOAT_EQ(material.power, 16.0f);
}

struct BadFile {
  const char* what;
  std::string text;
  const char* message;  // a regular expression
};

// Each text goes through both entry points, read and load, which must refuse the same files: one
// by returning false, the other by exiting.
TEST(SimpleModelText, MalformedFilesStopWithAClearError) {
  const std::string material = "1,1,32,0,0,BBWHITE.RAW\n";
  const std::string vertex = "0,0,0,0,0,1,0,0\n";
  // After the version line the counts stand in the order vertices, frames, faces, then a fourth
  // number. The face counts are picked around 32-bit arithmetic: 400000000 x 6 is 2400000000, past
  // the largest int of 2147483647, and 715827883 x 6 is 4294967298, which wraps to 2 and would
  // look like a tiny list. 70000 vertices exceed the 65536 that a 16-bit index can tell apart.
  const BadFile cases[] = {
      {"no version", "", "CSimpleModel::load - corrupt"},
      {"version 2", "2\n1,1,1,0\n", "CSimpleModel::load - Bad version : 2"},
      {"short counts", "1\n3,1\n", "CSimpleModel::load - corrupt"},
      {"negative vertex count", "1\n-3,1,1,0\n" + material, "bad counts"},
      {"no frames", "1\n3,0,1,0\n" + material, "bad counts"},
      {"more vertices than 16-bit indices reach", "1\n70000,1,1,0\n" + material, "bad counts"},
      {"frames beyond a vertex block", "1\n60000,60000,1,0\n" + material, "bad counts"},
      // Face counts whose size in block units (faces x 6 / 32 + 1) passes the
      // range of an int, once negative and once wrapping round to 1.
      {"face count whose size turns negative", "1\n3,1,400000000,0\n" + material, "bad counts"},
      {"face count whose size wraps round", "1\n3,1,715827883,0\n" + material, "bad counts"},
      {"one face more than a vertex block holds", "1\n3,1,2666667,0\n" + material, "bad counts"},
      {"material version 2", "1\n3,1,1,0\nv2\n" + material, "SMaterial::load - version 2, I can only handle up to version 1"},
      {"material version 0", "1\n3,1,1,0\nv0\n" + material, "SMaterial::load - corrupt"},
      {"material without a name", "1\n3,1,1,0\n1,1,32,0,0,\n", "SMaterial::load - corrupt"},
      {"second texture without quotes", "1\n3,1,1,0\nv1\n" + material + "GLOSS\n", "SMaterial::load - corrupt"},
      {"short vertex line", "1\n3,1,1,0\n" + material + vertex + vertex + "0,0,0\n", "CSimpleModel::load - corrupt"},
      {"missing face", "1\n3,1,1,0\n" + material + vertex + vertex + vertex, "CSimpleModel::load - corrupt"},
      {"face index past the vertices", "1\n3,1,1,0\n" + material + vertex + vertex + vertex + "0,1,3\n",
       "uses a vertex out of range"},
      {"negative face index", "1\n3,1,1,0\n" + material + vertex + vertex + vertex + "0,-1,2\n",
       "uses a vertex out of range"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    // A new model and error for each case, so that nothing left by one refused file can affect the
    // next.
    CSimpleModel model;
    SModelError error;
    EXPECT_FALSE(readText(model, c.text, error));
    EXPECT_NE(std::strstr(error.text, "load - "), nullptr) << error.text;
    // EXPECT_EXIT runs the load in a child process and matches the message against what that child
    // writes to stderr, so the loop goes on after the exit.
    EXPECT_EXIT(loadText(model, c.text), ::testing::ExitedWithCode(1), c.message);
  }
}

TEST(SimpleModelMemory, FramesOutsideTheModelAreFatal) {
  CSimpleModel model;
  model.resize(3, 2, 1);
  // A frame's list begins at vertexCount times the frame number, here 3 x 1. With two frames the
  // valid numbers are 0 and 1, and both neighbours of that range, 2 and -1, must be fatal.
  EXPECT_EQ(model.getVertexList(1), model.vertices + 3);
  EXPECT_EXIT(model.getVertexList(2), ::testing::ExitedWithCode(1), "CSimpleModel::getVertexList - frame 2 is invalid");
  EXPECT_EXIT(model.getVertexList(-1), ::testing::ExitedWithCode(1), "frame -1 is invalid");
}

TEST(SimpleModelMemory, AllocMemoryOnlyGrowsAndKeepsTheContents) {
  CSimpleModel model;
  model.resize(4, 1, 2);
  model.vertices[3].x = 7.0f;
  model.faces[5] = 3;
  // Neither a smaller request nor a negative one may shrink a list: the capacities stay at the 4
  // vertices and 2 faces set by the resize.
  model.allocMemory(2, -1);
  EXPECT_EQ(model.vertexCapacity, 4);
  EXPECT_EQ(model.faceCapacity, 2);
  model.allocMemory(100, 50);
  EXPECT_EQ(model.vertexCapacity, 100);
  EXPECT_EQ(model.faceCapacity, 50);
  // Vertex 3 and index 5 are the last entries of the old lists, so they would be the first to go
  // missing if the growth copied too little.
  EXPECT_FLOAT_EQ(model.vertices[3].x, 7.0f);
  EXPECT_EQ(model.faces[5], 3);
}

// A negative count in a resize keeps the model's count; only the others change.
TEST(SimpleModelMemory, ResizeKeepsTheCountsItIsNotGiven) {
  CSimpleModel model;
  model.resize(10, 1, 5);
  model.resize(-1, 2, -1);
  EXPECT_EQ(model.vertexCount, 10);
  EXPECT_EQ(model.frameCount, 2);
  EXPECT_EQ(model.faceCount, 5);
  // The capacity stays 10 although there are now two frames and 20 stored vertices: it counts the
  // vertices of a single frame.
  EXPECT_EQ(model.vertexCapacity, 10);
  EXPECT_EQ(model.faceCapacity, 5);
  EXPECT_EQ(model.getVertexList(1), model.vertices + 10);
  // Zero is a real count, unlike a negative one, so the faces are emptied while the frames stay at
  // 2. The vertex capacity drops to 4 as well, where allocMemory would have kept it at 10.
  model.resize(4, -1, 0);
  EXPECT_EQ(model.vertexCount, 4);
  EXPECT_EQ(model.frameCount, 2);
  EXPECT_EQ(model.faceCount, 0);
  EXPECT_EQ(model.vertexCapacity, 4);
}

TEST(SimpleModelImport, IdenticalCornersShareOneVertex) {
  CSimpleModel model;
  model.beginQVTLImport("PAINT.RAW");
  EXPECT_FLOAT_EQ(model.material.specular, 0.0f);
  EXPECT_FLOAT_EQ(model.material.power, 1.0f);
  EXPECT_STREQ(model.material.texture.name, "PAINT.RAW");
  const SVertex a{1, 2, 3, 0, 1, 0, 0.25f, 0.5f};
  SVertex b = a;
  // The two corners share position and normal and differ only in u, which is enough to need a
  // vertex of its own, since a vertex holds just one pair of texture coordinates.
  b.u = 0.75f;
  EXPECT_EQ(model.logVertex(a), 0);
  EXPECT_EQ(model.logVertex(b), 1);
  EXPECT_EQ(model.logVertex(a), 0);
  EXPECT_EQ(model.vertexCount, 2);
}

TEST(SimpleModelImport, FanImportShrinksToTheCountsAndRefusesEmptyParts) {
  CSimpleModel model;
  model.beginQVTLImport("PAINT.RAW");
  int corners[5];
  // The points lie on y = x * x so that no two are equal; logVertex would otherwise merge them and
  // the fan would have fewer than five corners.
  for (int i = 0; i < 5; ++i)
    corners[i] = model.logVertex(SVertex{float(i), float(i * i), 0, 0, 0, 1, 0, 0});
  model.addFan(corners, 5, "too many");
  // A fan of n corners gives n - 2 triangles, all starting at the first corner: (0,1,2), (0,2,3)
  // and (0,3,4). The indices 6 to 8 checked below are the third of them.
  ASSERT_EQ(model.faceCount, 3);
  EXPECT_EQ(model.faces[6], 0);
  EXPECT_EQ(model.faces[7], 3);
  EXPECT_EQ(model.faces[8], 4);
  // Ending the import cuts the capacities down to the exact counts, 5 vertices and 3 faces. The
  // highest point is 4 x 4 = 16.
  model.endQVTLImport();
  EXPECT_EQ(model.vertexCapacity, 5);
  EXPECT_EQ(model.faceCapacity, 3);
  EXPECT_FLOAT_EQ(model.boundsMax.y, 16.0f);
  EXPECT_EQ(model.checkIndices(), 1);

  CSimpleModel empty;
  empty.beginQVTLImport("PAINT.RAW");
  EXPECT_EXIT(empty.endQVTLImport(), ::testing::ExitedWithCode(1), "CSimpleModel::endQVTLImport - empty!");
}

// The steps build on each other, so their order matters. In x the bounds go from -0.5..2.5 to
// -1..5 when scaled, 0..6 when moved and -3..3 when recentred; in y they go from -0.5..0.5 to
// -1..1, 0..2, then 0..6 with the factor of 3, and finally -3..3.
TEST(SimpleModelGeometry, MovesEveryFrameAndRecomputesTheBounds) {
  CSimpleModel model;
  loadText(model, writeSimpleModelText(twoFrameMesh()));
  model.scale(2.0f);
  EXPECT_FLOAT_EQ(model.boundsMax.x, 5.0f);
  model.translate(CVector(1, 1, 1));
  EXPECT_FLOAT_EQ(model.boundsMin.x, 0.0f);
  EXPECT_FLOAT_EQ(model.boundsMin.z, 1.0f);
  model.scaleXYZ(CVector(1, 3, 1));
  EXPECT_FLOAT_EQ(model.boundsMax.y, 6.0f);
  model.recentre(model.boundsMin, model.boundsMax);
  EXPECT_FLOAT_EQ(model.boundsMin.x + model.boundsMax.x, 0.0f);
  EXPECT_FLOAT_EQ(model.boundsMin.y + model.boundsMax.y, 0.0f);
  // The frames began 2 apart and the scaling made that 4. Recentring must move all frames by the
  // same offset; centring each by itself would bring this difference to 0 and lose the animation.
  EXPECT_FLOAT_EQ(model.getVertexList(1)[1].x - model.getVertexList(0)[1].x, 4.0f);

  CVector best;
  // Vertex 0 is now at (-3, 3, 0), about 7.3 from the point asked for, so the starting distance of
  // 100 lies well beyond it.
  float distance = 100.0f;
  model.findNearestVertex(CVector(-5, 10, 0), best, distance);
  EXPECT_FLOAT_EQ(best.x, model.vertices[0].x);
  EXPECT_FLOAT_EQ(best.y, model.vertices[0].y);
}

TEST(SimpleModelGeometry, RemoveBackFacesKeepsAQuadAndDropsTheBackOfADoubleSidedTriangle) {
  CSimpleModel quad;
  loadText(quad, writeSimpleModelText(quadMesh()));
  quad.removeBackFaces();
  EXPECT_EQ(quad.vertexCount, 4);
  EXPECT_EQ(quad.faceCount, 2);
  // The vertex was loaded with nz = -1 and comes out with 0, so code that needs normals after this
  // call cannot count on the loaded ones.
  EXPECT_FLOAT_EQ(quad.vertices[0].nz, 0.0f);

  SMeshDescription pair = quadMesh();
  // The back copy of the first triangle has its own vertices with the other normal.
  pair.vertices.push_back({-0.5f, 0.5f, 0, 0, 0, 1, 0, 0});
  pair.vertices.push_back({0.5f, 0.5f, 0, 0, 0, 1, 1, 0});
  pair.vertices.push_back({0.5f, -0.5f, 0, 0, 0, 1, 1, 1});
  // The second triangle uses the copies in reverse order, 6, 5, 4, so it covers the same place
  // wound the other way. Of the seven vertices only three remain: the copies go, and so does
  // vertex 3, which no face uses.
  pair.faces = {0, 1, 2, 6, 5, 4};
  CSimpleModel doubled;
  loadText(doubled, writeSimpleModelText(pair));
  doubled.removeBackFaces();
  EXPECT_EQ(doubled.vertexCount, 3);
  EXPECT_EQ(doubled.faceCount, 1);

  CSimpleModel animated;
  loadText(animated, writeSimpleModelText(twoFrameMesh()));
  EXPECT_EXIT(animated.removeBackFaces(), ::testing::ExitedWithCode(1),
              "CSimpleModel::removeBackFaces - Model has more than one frame");
}

}  // namespace

namespace {

bool readBlockBytes(CSimpleModel& model, const std::vector<uint8_t>& bytes, SModelError& error) {
  CInStreamMemory stream;
  stream.open(bytes.data(), int32_t(bytes.size()));
  return model.readBlock(&stream, error);
}

TEST(SimpleModelBlock, ReadsBackWhatTheWriterWrote) {
  SMeshDescription mesh = twoFrameMesh();
  mesh.secondTexture = "GLOSS.RAW";
  const std::vector<uint8_t> bytes = writeBlockModel(mesh);
  // Counts, material, 2 x 4 vertices of 32 bytes, 2 faces of 6 bytes.
  ASSERT_EQ(bytes.size(), 12u + 172u + 256u + 12u);
  CSimpleModel model;
  SModelError error;
  ASSERT_TRUE(readBlockBytes(model, bytes, error)) << error.text;
  ASSERT_EQ(model.vertexCount, 4);
  ASSERT_EQ(model.frameCount, 2);
  ASSERT_EQ(model.faceCount, 2);
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < 4; ++i) EXPECT_SAME_VERTEX(model.getVertexList(f)[i], mesh.vertices[size_t(f * 4 + i)]);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(model.faces[k], mesh.faces[size_t(k)]);
  EXPECT_FLOAT_EQ(model.material.diffuse, 0.75f);
  EXPECT_EQ(model.material.shiny, 1);
  EXPECT_STREQ(model.material.texture.name, "TRUCK.RAW");
  // The handle says where a texture sits in the cache, which is a matter of the running program,
  // so a freshly read model starts with 0.
  EXPECT_EQ(model.material.texture.handle, 0);
  // Unlike the text form, the block form keeps the second texture and its basis.
  EXPECT_STREQ(model.material.secondTexture.name, "GLOSS.RAW");
  EXPECT_NE(model.basis, nullptr);
  EXPECT_FLOAT_EQ(model.boundsMax.x, 2.5f);
}

// Each case spoils one spot of a good block. The counts are 32-bit values at offsets 0 (vertices),
// 4 (frames) and 8 (faces), and the face indices are the last bytes, so cutting two bytes loses
// exactly one index. The cut at 100 falls inside the material, which follows the 12 bytes of
// counts.
TEST(SimpleModelBlock, MalformedBlocksAreRefused) {
  const std::vector<uint8_t> good = writeBlockModel(quadMesh());
  std::vector<uint8_t> shortFaces = good;
  shortFaces.resize(good.size() - 2);
  std::vector<uint8_t> farFace = good;
  writeLE16(&farFace[good.size() - 2], 4);  // the last index names a fifth vertex
  std::vector<uint8_t> hugeFaces = good;
  writeLE32(&hugeFaces[8], 400000000);
  std::vector<uint8_t> noFrames = good;
  writeLE32(&noFrames[4], 0);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"cut in the faces", shortFaces, "CSimpleModel::loadBlock - corrupt"},
      {"cut in the material", std::vector<uint8_t>(good.begin(), good.begin() + 100), "CSimpleModel::loadBlock - corrupt"},
      {"face past the vertices", farFace, "uses a vertex out of range"},
      {"face count past a block", hugeFaces, "bad counts"},
      {"no frames", noFrames, "bad counts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSimpleModel model;
    SModelError error;
    EXPECT_FALSE(readBlockBytes(model, c.bytes, error));
    // The messages are compared as plain substrings here, not as regular expressions as in the
    // text cases.
    EXPECT_NE(std::strstr(error.text, c.message), nullptr) << error.text;
  }
}

TEST(SimpleModelBlock, ACopyOwnsItsOwnLists) {
  CSimpleModel original;
  loadText(original, writeSimpleModelText(twoFrameMesh()));
  CSimpleModel copy;
  copy.copyFrom(original);
  ASSERT_EQ(copy.vertexCount, 4);
  ASSERT_EQ(copy.frameCount, 2);
  ASSERT_EQ(copy.faceCount, 2);
  EXPECT_NE(copy.vertices, original.vertices);
  EXPECT_SAME_VERTEX(copy.getVertexList(1)[2], original.getVertexList(1)[2]);
  EXPECT_EQ(copy.faces[4], original.faces[4]);
  EXPECT_TRUE(sameMaterial(copy.material, original.material));
  EXPECT_FLOAT_EQ(copy.boundsMax.x, original.boundsMax.x);
  // Changing the original after the copy tells whether any list is shared: a shared vertex would
  // read 7.5 below instead of 2.5.
  original.scale(3.0f);
  EXPECT_FLOAT_EQ(copy.getVertexList(1)[2].x, 2.5f);
  EXPECT_EQ(copy.memorySize(), 236 + 2 * 4 * 32 + 2 * 6);
}

TEST(SimpleModelBlock, MaterialsCompareConstantsFlagsAndNamesWithoutCase) {
  SMaterial a, b;
  copyText(a.texture.name, sizeof a.texture.name, "Truck.raw");
  copyText(b.texture.name, sizeof b.texture.name, "TRUCK.RAW");
  b.texture.handle = 12;  // where the texture sits in the cache is no part of the material
  EXPECT_TRUE(sameMaterial(a, b));
  SMaterial c = b;
  c.power = 16.0f;
  EXPECT_FALSE(sameMaterial(a, c));
  // Starting again from b leaves a single difference in each comparison, so every refusal can be
  // put down to the one field just changed.
  c = b;
  c.transparent = 1;
  EXPECT_FALSE(sameMaterial(a, c));
  c = b;
  copyText(c.secondTexture.name, sizeof c.secondTexture.name, "BUMP.RAW");
  EXPECT_FALSE(sameMaterial(a, c));
}

TEST(SimpleModelEditing, VerticesAndFacesAreAddedAHundredAtATime) {
  CSimpleModel model;
  const SVertex a{0, 0, 0, 0, 0, 1, 0, 0}, b{1, 0, 0, 0, 0, 1, 1, 0}, c{0, 1, 0, 0, 0, 1, 0, 1};
  EXPECT_EQ(model.addVertex(a), 0);
  EXPECT_EQ(model.vertexCapacity, 100);
  EXPECT_EQ(model.addVertex(b), 1);
  EXPECT_EQ(model.addVertex(c), 2);
  EXPECT_EQ(model.findVertex(c), 2);
  SVertex other = c;
  other.v = 0.5f;
  // A match needs the texture coordinates to agree too; the same position with another v is not
  // found.
  EXPECT_EQ(model.findVertex(other), -1);
  EXPECT_EQ(model.addFace(0, 1, 2), 0);
  EXPECT_EQ(model.faceCapacity, 100);
  // Adds 98 vertices to the three already there. The 101st no longer fits in the first hundred and
  // forces a second step, after which the old vertices and faces must still be in place.
  for (int i = 3; i < 101; ++i) model.addVertex(SVertex{float(i), 0, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(model.vertexCount, 101);
  EXPECT_EQ(model.vertexCapacity, 200);
  EXPECT_SAME_VERTEX(model.vertices[2], c);
  EXPECT_EQ(model.faces[2], 2);
  EXPECT_FLOAT_EQ(model.boundsMax.x, 100.0f);
  // The limit is the number of vertices in use, not the room allocated: index 101 lies within the
  // capacity of 200 but one past the last vertex, 100.
  EXPECT_EXIT(model.addFace(0, 1, 101), ::testing::ExitedWithCode(1), "CSimpleModel::addFace - bogus indices");
  EXPECT_EXIT(model.addFace(-1, 1, 2), ::testing::ExitedWithCode(1), "CSimpleModel::addFace - bogus indices");
  CSimpleModel animated;
  loadText(animated, writeSimpleModelText(twoFrameMesh()));
  // Each frame starts at a multiple of vertexCount, so one more vertex would shift where the later
  // frames begin; the call therefore exits for a model with two frames.
  EXPECT_EXIT(animated.addVertex(a), ::testing::ExitedWithCode(1), "CSimpleModel::addVertex - must be single frame");
}

}  // namespace
