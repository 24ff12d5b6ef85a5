// Tagged binary model files: record sizes, whole-file reading, conversion
// into parts (one per texture record, welded vertices, fans), and the
// refusal of files whose counts, offsets or vertex numbers do not fit.
#include "render/binary_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "render/model_3d.h"
#include "foundation/io/byte_order.h"
#include "foundation/system/text_format.h"
#include "render/model_test_support.h"
#include "render/texture_cache.h"
#include "support/fixture_art.h"

namespace {

// The file stores u and v as whole numbers with 24 fraction bits, so kOne / 2 below stands for
// 0.5.
constexpr int32_t kOne = 1 << 24;  // u, v of 1.0

// A 2 x 2 square of positions (in 1/256 units) around the origin, numbered
// from index base 10, and a pentagon's worth of extra points.
SBinModel squareModel() {
  SBinModel model;
  // Corner numbers in the textured polygons count from this base: corner 10 is position 0 and
  // corner 14 is position 4, the extra point at (0, 2, 0).
  model.indexBase = 10;
  model.positions = {-256, 256, 0, 256, 256, 0, 256, -256, 0, -256, -256, 0, 0, 512, 0};
  SBinGroup first;
  first.texture = "PAINT.RAW";
  SBinPolygon quad;
  quad.corners = {10, 11, 12, 13};
  quad.u = {0, kOne, kOne, 0};
  quad.v = {0, 0, kOne, kOne};
  // Normals have 16 fraction bits, so -65536 is -1.0 and the square faces along -z.
  quad.normal[2] = -65536;
  first.polygons.push_back(quad);
  SBinPolygon pentagon = quad;
  // Corners 11, 12, 13 and 10 repeat the quad's u and v as well as its positions, so corner 14
  // alone needs a new vertex. A changed u or v here would raise the vertex count the tests expect.
  pentagon.corners = {14, 11, 12, 13, 10};
  pentagon.u = {kOne / 2, kOne, kOne, 0, 0};
  pentagon.v = {0, 0, kOne, kOne, 0};
  first.polygons.push_back(pentagon);
  SBinGroup glass;
  glass.texture = "GLASS.RAW";
  SBinPolygon see = quad;
  // One polygon of type 17 is enough to make the whole part transparent; the triangle added next
  // keeps the default type.
  see.type = 17;
  glass.polygons.push_back(see);
  SBinPolygon back = quad;
  // Cutting the quad to three corners gives one triangle, so this group has 2 + 1 = 3 faces. A
  // group with fewer than three would be refused, as the malformed cases show.
  back.corners = {13, 12, 11};
  glass.polygons.push_back(back);
  model.groups = {first, glass};
  model.otherRecords = {{1, 0, 0, 0}};  // a record the loader steps over
  return model;
}

TEST(BinaryModel, EachTextureRecordBecomesAWeldedPart) {
  ModelFolder folder;
  folder.write("square.bin", writeBinaryModel(squareModel()));
  C3DModel model;
  model.load("square.bin");
  ASSERT_EQ(model.partCount, 2);
  // The file gives the parts no names. The loader makes them up and counts from 1, while the array
  // counts from 0.
  EXPECT_STREQ(model.partNames[0], "qvtlp1");
  EXPECT_STREQ(model.partNames[1], "qvtlp2");
  const CSimpleModel& paint = *model.parts[0];
  EXPECT_STREQ(paint.material.texture.name, "PAINT.RAW");
  EXPECT_EQ(paint.material.transparent, 0);
  EXPECT_FLOAT_EQ(paint.material.specular, 0.0f);
  // Quad (2 triangles) and pentagon (3 triangles); the pentagon's corners
  // equal to the quad's in position, normal, u and v are shared.
  EXPECT_EQ(paint.faceCount, 5);
  // Four vertices come from the quad and one from the pentagon's corner 14. Without sharing there
  // would be 4 + 5 = 9.
  EXPECT_EQ(paint.vertexCount, 5);
  // Corner 10 less base 10 is position 0, stored as (-256, 256, 0). Dividing by 256 gives (-1, 1,
  // 0), and the stored normal divided by 65536 gives -1 in z.
  EXPECT_SAME_VERTEX(paint.vertices[0], (SVertex{-1, 1, 0, 0, 0, -1, 0, 0}));
  EXPECT_SAME_VERTEX(paint.vertices[2], (SVertex{1, -1, 0, 0, 0, -1, 1, 1}));
  const CSimpleModel& glass = *model.parts[1];
  EXPECT_STREQ(glass.material.texture.name, "GLASS.RAW");
  EXPECT_EQ(glass.material.transparent, 1);
  EXPECT_EQ(glass.faceCount, 3);
  EXPECT_EQ(model.visible[0], 1);
  // The top bound comes from the pentagon's extra point, 512 / 256 = 2; the square itself reaches
  // no higher than 1.
  EXPECT_FLOAT_EQ(model.boundsMax.y, 2.0f);
  EXPECT_FLOAT_EQ(model.boundsMin.x, -1.0f);
}

TEST(BinaryModel, NormalsRecordWinsOverThePlaneNormal) {
  SBinModel file = squareModel();
  // One normal of three words for each of the five positions, pointing along +y. The polygons
  // still carry their own normal along -z, so ny = 1 and nz = 0 can come from this record alone.
  for (int i = 0; i < 5; ++i) file.normals.insert(file.normals.end(), {0, 65536, 0});
  ModelFolder folder;
  // The upper-case extension also checks that the choice of loader does not depend on letter case.
  folder.write("normals.BIN", writeBinaryModel(file));
  C3DModel model;
  model.load("normals.BIN");
  ASSERT_EQ(model.partCount, 2);
  EXPECT_FLOAT_EQ(model.parts[0]->vertices[0].ny, 1.0f);
  EXPECT_FLOAT_EQ(model.parts[0]->vertices[0].nz, 0.0f);
}

TEST(BinaryModel, UntexturedPolygonsFirstGetAWhitePartAndIgnoreTheIndexBase) {
  SBinModel file = squareModel();
  SBinGroup plain;
  SBinPolygon polygon;
  // A polygon of type 25 carries neither a texture nor u and v. The loader gives it the white
  // texture and places its corners at the middle of it, (0.5, 0.5).
  polygon.type = 25;
  polygon.corners = {0, 1, 2, 3, 4};
  plain.polygons = {polygon};
  file.groups = {plain};
  ModelFolder folder;
  folder.write("plain.bin", writeBinaryModel(file));
  C3DModel model;
  model.load("plain.bin");
  ASSERT_EQ(model.partCount, 1);
  const CSimpleModel& part = *model.parts[0];
  EXPECT_STREQ(part.material.texture.name, "BBWHITE.RAW");
  EXPECT_EQ(part.faceCount, 3);
  // Vertex number 0 is the first position although the index base is 10.
  EXPECT_SAME_VERTEX(part.vertices[0], (SVertex{-1, 1, 0, 0, 0, 1, 0.5f, 0.5f}));
  EXPECT_SAME_VERTEX(part.vertices[4], (SVertex{0, 2, 0, 0, 0, 1, 0.5f, 0.5f}));

  // Numbered from the index base, the last corners lie past the five positions.
  file.groups[0].polygons[0].corners = {10, 11, 12, 13, 14};
  folder.write("based.bin", writeBinaryModel(file));
  SModelError error;
  // The text names vertex 10 itself, not 10 - 10 = 0, because the base is not subtracted for
  // untextured polygons. The same numbers are valid in the textured polygons of squareModel.
  EXPECT_FALSE(model.read("based.bin", error));
  EXPECT_STREQ(error.text, "C3DModel::loadBin - based.bin: vertex 10 out of range");
}

TEST(BinaryModel, PolygonsFacingAnyWayLoad) {
  // One five-corner polygon whose plane normal points along -x (its third
  // word is negative), and the same with a negative normal in every axis.
  for (const auto& normal : {std::array<int32_t, 3>{-65536, 0, 0}, std::array<int32_t, 3>{-1, -2, -65536}}) {
    SCOPED_TRACE(normal[0]);
    SBinModel file;
    // All five points have x = 0, so the polygon lies in the y-z plane and its true normal runs
    // along x.
    file.positions = {0, 0, 0, 0, 256, 0, 0, 256, 256, 0, 128, 512, 0, -128, 256};
    SBinGroup group;
    group.texture = "SIDE.RAW";
    SBinPolygon side;
    side.corners = {0, 1, 2, 3, 4};
    side.u = {0, kOne, kOne, 0, 0};
    side.v = {0, 0, kOne, kOne, kOne / 2};
    // The normal's x directly follows the corner count in the record, so a size rule that read the
    // wrong word as the count would see a negative number and refuse the file.
    std::copy(normal.begin(), normal.end(), side.normal);
    group.polygons = {side};
    file.groups = {group};
    ModelFolder folder;
    folder.write("side.bin", writeBinaryModel(file));
    C3DModel model;
    SModelError error;
    ASSERT_TRUE(model.read("side.bin", error)) << error.text;
    ASSERT_EQ(model.partCount, 1);
    EXPECT_EQ(model.parts[0]->faceCount, 3);
    EXPECT_EQ(model.parts[0]->vertexCount, 5);
    // The stored word is scaled by 1 / 65536: -65536 gives -1, and -1 gives a value just below
    // zero that must not be lost.
    EXPECT_FLOAT_EQ(model.parts[0]->vertices[0].nx, float(normal[0]) / 65536.0f);
  }
}

// A part grows to the 20000 vertices it can hold; a last triangle that adds
// two vertices and reuses the first one still finds that one.
TEST(BinaryModel, APartHoldingAllItsVerticesStillReusesThem) {
  constexpr int kFull = 20000;
  SBinModel bin;
  SKfmModel kfm;
  SBinGroup group;
  group.texture = "PAINT.RAW";
  for (int i = 0; i < kFull; ++i) {
    // Each point has its own x, so no two positions are equal and welding can join corners only
    // where they use the same position number.
    const int32_t p[3] = {i * 256, (i % 3) * 256, (i % 2) * 256};
    bin.positions.insert(bin.positions.end(), p, p + 3);
    // The key-frame file holds positions as plain floats, so i here is the same coordinate as i *
    // 256 in the binary file.
    kfm.positions.insert(kfm.positions.end(), {float(i), float(i % 3), float(i % 2)});
  }
  // Adds the same triangle to both models. With equal u and v at each corner, a position used
  // twice becomes one shared vertex.
  auto addTriangle = [&](int a, int b, int c) {
    SBinPolygon polygon;
    polygon.corners = {a, b, c};
    polygon.u = polygon.v = {0, 0, 0};
    group.polygons.push_back(polygon);
    SKfmPolygon face;
    face.corners = {a, b, c};
    face.u = face.v = {0, 0, 0};
    kfm.polygons.push_back(face);
  };
  // The last i is 19995, so these 6666 triangles use up vertices 0 to 19997 and leave exactly two
  // places free.
  for (int i = 0; i + 2 < kFull - 1; i += 3) addTriangle(i, i + 1, i + 2);
  // Vertices 19998 and 19999 fill the part. Corner 0 must then be found among those already
  // stored, since storing it again would exceed the limit.
  addTriangle(kFull - 2, kFull - 1, 0);
  bin.groups = {group};
  kfm.partTextures = {"PAINT.RAW"};

  ModelFolder folder;
  folder.write("full.bin", writeBinaryModel(bin));
  folder.write("full.kfm", writeKeyFrameModel(kfm));
  for (const char* name : {"full.bin", "full.kfm"}) {
    SCOPED_TRACE(name);
    C3DModel model;
    SModelError error;
    ASSERT_TRUE(model.read(name, error)) << error.text;
    ASSERT_EQ(model.partCount, 1);
    EXPECT_EQ(model.parts[0]->vertexCount, kFull);
    EXPECT_EQ(model.parts[0]->faceCount, kFull / 3 + 1);
    // A face is three vertex numbers in a row, so the last triangle begins at (faceCount - 1) * 3
    // and last[2] is its third corner.
    const uint16_t* last = model.parts[0]->faces + (model.parts[0]->faceCount - 1) * 3;
    EXPECT_EQ(last[2], 0);
    EXPECT_EQ(model.visible[0], 1);
  }

  // One more triangle with a vertex of its own has no room.
  bin.positions.insert(bin.positions.end(), {kFull * 256, 0, 0});
  kfm.positions.insert(kfm.positions.end(), {float(kFull), 0, 0});
  // Vertices 1 and 2 are shared with the first triangle, so the new position alone asks for a
  // place, the 20001st.
  addTriangle(1, 2, kFull);
  // The group was copied into the model earlier, so it has to be assigned again to bring in the
  // new triangle. The key-frame model needs no such step, as addTriangle appends to it directly.
  bin.groups = {group};
  folder.write("over.bin", writeBinaryModel(bin));
  folder.write("over.kfm", writeKeyFrameModel(kfm));
  for (const char* name : {"over.bin", "over.kfm"}) {
    SCOPED_TRACE(name);
    C3DModel model;
    SModelError error;
    EXPECT_FALSE(model.read(name, error));
    // Both formats must fail with the same text, raised while a vertex is added to the part.
    EXPECT_STREQ(error.text, "CSimpleModel::logVertex - too many");
  }
}

TEST(BinaryModel, TheTransparentPolygonTypesMakeTheirPartTransparent) {
  // The transparent types do not form a range: 51 and 56 are transparent while 52 between them is
  // not. A new type therefore needs its own row.
  const struct {
    int32_t type;
    int transparent;
  } cases[] = {{14, 0}, {17, 1}, {24, 0}, {30, 0}, {34, 0}, {41, 0}, {51, 1}, {52, 0}, {56, 1}, {62, 1}, {65, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SBinModel file = squareModel();
    // Keeps the textured quad and pentagon and drops the glass group, so one part with 2 + 3 = 5
    // faces is left whatever the type.
    file.groups.resize(1);
    for (SBinPolygon& polygon : file.groups[0].polygons) polygon.type = c.type;
    ModelFolder folder;
    folder.write("typed.bin", writeBinaryModel(file));
    C3DModel model;
    SModelError error;
    ASSERT_TRUE(model.read("typed.bin", error)) << error.text;
    ASSERT_EQ(model.partCount, 1);
    EXPECT_EQ(model.parts[0]->material.transparent, c.transparent);
    EXPECT_EQ(model.parts[0]->faceCount, 5);
  }
}

TEST(BinaryModel, AGroupLoadsAsAModelWithoutParts) {
  SBinModel file;
  // A file that begins with a group record loads with no parts and no error. One that begins with
  // a model record is refused when it has no vertex record.
  file.firstType = kQVTLGroup;
  ModelFolder folder;
  folder.write("group.bin", writeBinaryModel(file));
  C3DModel model;
  model.load("group.bin");
  EXPECT_EQ(model.partCount, 0);
}

TEST(BinaryModel, RecordSizes) {
  const struct {
    std::vector<int32_t> words;
    // The size is in bytes and includes the type word; -1 means an unknown type and -2 a record
    // that does not fit the buffer. For type 2 with two vertices it is 3 fixed words + 2 * 3 = 9
    // words, 36 bytes. For type 14 with five corners it is 6 fixed words + 5 * 3 = 21 words, 84
    // bytes. Type 25 has one word per corner, so two corners give 6 + 2 = 8 words, 32 bytes.
    int64_t size;
  } cases[] = {
      {{0}, 4},
      {{1, 0, 0, 0}, 16},
      {{2, 0, 2, 0, 0, 0, 0, 0, 0}, 36},
      {{4, 0, 1, 0, 0}, 20},
      {{25, 2, 0, 0, 0, 0, 0, 0}, 32},
      {{20, 1}, 8},
      {{13, 0, 0, 0, 0, 0}, 24},
      {{14, 1, 0, 0, 0, 0, 0, 0, 0}, 36},
      {{22, 1, 0}, 12},
      {{29, 0, 0, 0, 0, 0, 0}, 28},
      {{31, 0, 1, 0}, 16},
      {{7, 99, 0, 0, 0, 0}, -2},   // runs past the end
      {{14, -1, 0, 0, 0, 0}, -2},  // negative count
      {{9, 0}, -1},                // unknown type
      // A five-corner polygon whose normal's x (the third word) is negative.
      {{14, 5, -65536, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 84},
      {{25, 1, -65536, -1, -1, -7, 3}, 28},
      {{2, -10, 1, 0, 0, 0}, 24},  // a negative index base is no count
      {{2, 0, -1}, -2},
      // Type 29 counts frame names with its third word, not its second.
      {{29, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 60},
      {{29, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -2},
      // The count is the buffer's last word.
      {{22, 0}, 8},
      {{2, 0, 0}, 12},
      {{31, 7, 0}, 12},
      {{14, 0}, -2},
      {{22, 1}, -2},
  };
  for (const auto& c : cases) {
    // The buffer holds exactly the listed words, so a size rule that looks one word too far is
    // caught by the short rows: {14, 0} lacks its fixed words and {22, 1} lacks its one counted
    // word.
    std::vector<uint8_t> bytes(c.words.size() * 4);
    for (size_t i = 0; i < c.words.size(); ++i) writeLE32(&bytes[i * 4], uint32_t(c.words[i]));
    EXPECT_EQ(QVTLSize(bytes.data(), bytes.size()), c.size) << "type " << c.words[0];
  }
}

TEST(BinaryModel, TruckPartNames) {
  EXPECT_EQ(getTruckPartCount(), 57);
  EXPECT_STREQ(getTruckPartName(0), "ANTENNA");
  EXPECT_STREQ(getTruckPartName(4), "BODY");
  EXPECT_STREQ(getTruckPartName(56), "XHAUST");
  // The valid numbers run from 0 to 56. The count itself and negative numbers give the fallback
  // name, so callers get a string in both cases.
  EXPECT_STREQ(getTruckPartName(57), "NOTFOUND");
  EXPECT_STREQ(getTruckPartName(-1), "NOTFOUND");
}

struct BadBinary {
  const char* what;
  std::vector<uint8_t> bytes;
  // Matched as a regular expression that may be found anywhere in the error output. Special
  // characters in a new message need escaping.
  const char* message;
};

std::vector<uint8_t> words(std::initializer_list<int32_t> list) {
  std::vector<uint8_t> bytes(list.size() * 4);
  size_t i = 0;
  // Stores the words in little-endian order, whatever the order of the machine that runs the test.
  for (int32_t w : list) writeLE32(&bytes[4 * i++], uint32_t(w));
  return bytes;
}

TEST(BinaryModel, MalformedFilesStopWithAClearError) {
  SBinModel farCorner = squareModel();
  // 15 less the index base 10 is 5, the first number past positions 0 to 4. The error shows the
  // number after the subtraction.
  farCorner.groups[0].polygons[0].corners[2] = 15;
  SBinModel belowBase = squareModel();
  belowBase.groups[0].polygons[0].corners[0] = 9;
  std::vector<uint8_t> truncated = writeBinaryModel(squareModel());
  // Twelve bytes are the four of the end record and the last two words of the polygon before it,
  // so the cut falls inside a record.
  truncated.resize(truncated.size() - 12);
  std::vector<uint8_t> noEnd = writeBinaryModel(squareModel());
  // Takes off just the end record's single word; the records before it stay whole, and the walk
  // reaches the end of the data without a stop mark.
  noEnd.resize(noEnd.size() - 4);
  SBinModel lonely = squareModel();
  lonely.groups.resize(1);
  lonely.groups[0].polygons.resize(1);
  // A single triangle makes a part that the loader treats as empty.
  lonely.groups[0].polygons[0].corners.resize(3);
  SBinModel twoTriangles = squareModel();
  twoTriangles.groups.resize(1);
  twoTriangles.groups[0].polygons.resize(1);  // the quad: four vertices, two faces
  SBinModel plainFar = squareModel();
  plainFar.groups.resize(1);
  plainFar.groups[0].polygons.resize(1);
  plainFar.groups[0].polygons[0].type = 25;
  // The numbers count from 0 for type 25, so 5 is the one that does not fit.
  plainFar.groups[0].polygons[0].corners = {0, 1, 2, 5};
  const BadBinary cases[] = {
      {"first record neither model nor group", words({21, 0}), "Invalid model: bad.bin"},
      {"no vertex record", words({20, 1, 13, 0, 0, 0, 0, 0, 0}), "C3DModel::load - Bad QVTL model"},
      {"vertex count past the end", words({20, 1, 2, 0, 1000, 0}), "C3DModel::load - Bad QVTL model"},
      {"corner past the positions", writeBinaryModel(farCorner), "vertex 5 out of range"},
      {"corner below the index base", writeBinaryModel(belowBase), "vertex -1 out of range"},
      {"record cut short", truncated, "a record of type 14 runs past the end"},
      {"no end record", noEnd, "has no end record"},
      {"unknown record", words({20, 1, 2, 0, 0, 9, 0}), "QVTLSize: Bad type : 9"},
      {"part of one triangle", writeBinaryModel(lonely), "CSimpleModel::endQVTLImport - empty!"},
      {"part of two triangles", writeBinaryModel(twoTriangles), "CSimpleModel::endQVTLImport - empty!"},
      {"untextured corner past the positions", writeBinaryModel(plainFar), "vertex 5 out of range"},
  };
  for (const BadBinary& c : cases) {
    SCOPED_TRACE(c.what);
    ModelFolder folder;
    folder.write("bad.bin", c.bytes);
    C3DModel model;
    SModelError error;
    EXPECT_FALSE(model.read("bad.bin", error));
    // The two ways in differ in how they fail: read returns false and fills in the error, while
    // load prints the text and ends the process with code 1. The exit runs in a child process, so
    // the loop can go on to the next case.
    EXPECT_EXIT(model.load("bad.bin"), ::testing::ExitedWithCode(1), c.message);
  }
}

TEST(BinaryModel, ModelFileReading) {
  ModelFolder folder;
  folder.write("empty.bin", std::string());
  int32_t size = 0;
  EXPECT_EXIT(loadModelFile("missing.bin", &size), ::testing::ExitedWithCode(1), "Unable to get file size: missing.bin");
  // A file of zero bytes gives the same text as a missing one.
  EXPECT_EXIT(loadModelFile("empty.bin", &size), ::testing::ExitedWithCode(1), "Unable to get file size: empty.bin");
  // This test writes no truck.tri, and the text is not the one for a missing file: the name is
  // enough for the refusal.
  EXPECT_EXIT(loadModelFile("truck.tri", &size), ::testing::ExitedWithCode(1), "modelStruct is no more!");
  const std::vector<uint8_t> bytes = writeBinaryModel(squareModel());
  folder.write("square.bin", bytes);
  uint8_t* block = loadModelFile("square.bin", &size);
  // Stops the test here on null, since the comparison below reads through the block.
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, int32_t(bytes.size()));
  EXPECT_EQ(std::memcmp(block, bytes.data(), bytes.size()), 0);
  // The caller owns the block and must give it back through this function.
  freeModelFile(block);
}

}  // namespace

namespace {

// Words of a record with names of the given size packed in after the fixed words.
std::vector<int32_t> recordWithNames(std::vector<int32_t> fixed, const std::vector<std::string>& names,
                                     size_t nameSize) {
  for (const std::string& name : names) {
    std::vector<uint8_t> bytes(nameSize, 0);
    // The copy has no length check of its own, so a name must not be longer than nameSize. The
    // zeros set above pad a shorter one.
    std::copy(name.begin(), name.end(), bytes.begin());
    // Steps by whole words, so nameSize must be a multiple of 4.
    for (size_t i = 0; i < nameSize; i += 4) fixed.push_back(int32_t(readLE32(&bytes[i])));
  }
  return fixed;
}

TEST(BinaryModelRecords, TheByteOrderWalkStopsAtTypesWithoutARule) {
  std::vector<uint8_t> square = writeBinaryModel(squareModel());
  // 20, 2, 1, two texture records with two polygons each, the end record.
  EXPECT_EQ(byteSwapModel(square.data(), square.size()), 10);
  for (int32_t type : {9, 11, 12, 16, 18, 19, 28, 58, 59, 60, 63, 67, 1000}) {
    SCOPED_TRACE(type);
    std::vector<uint8_t> bytes = words({20, 1, type, 0, 0, 0, 0, 0, 0});
    EXPECT_EXIT(byteSwapModel(bytes.data(), bytes.size()), ::testing::ExitedWithCode(1), "Need a new byteswap!");
  }
  // The record of type 20 takes 8 bytes and that of type 1 takes 16, which fills the 24 bytes
  // exactly. The walk ends on a record boundary with no end record found.
  std::vector<uint8_t> noEnd = words({20, 1, 1, 0, 0, 0});
  EXPECT_EXIT(byteSwapModel(noEnd.data(), noEnd.size()), ::testing::ExitedWithCode(1), "have no end record");
}

TEST(BinaryModelRecords, ModelSizeScalesTheExtentAndAverageByTheMagnification) {
  for (int32_t magnify : {1, 4, 1000}) {
    SCOPED_TRACE(magnify);
    SBinModel file = squareModel();
    file.magnify = magnify;
    const std::vector<uint8_t> bytes = writeBinaryModel(file);
    const SModelSize size = modelSize(bytes.data(), bytes.size());
    // A larger magnification gives a smaller size. The division is done in whole numbers: for 4 it
    // gives 536870911, and the scale comes to about 16384.
    const double scale = 2.0 * double(2147483647 / magnify) / 65536.0;
    // Positions run from -256 to 256 in x, -256 to 512 in y; y averages 512 / 5.
    EXPECT_FLOAT_EQ(size.extent.x, float(512 * scale));
    // The extent is taken from the stored position units, 512 - (-256) = 768, not from the values
    // divided by 256 that the loaded parts hold.
    EXPECT_FLOAT_EQ(size.extent.y, float(768 * scale));
    EXPECT_FLOAT_EQ(size.extent.z, 0.0f);
    EXPECT_FLOAT_EQ(size.average.x, 0.0f);
    // The average is over the vertices and is not the middle of the box: the five y values add up
    // to 512, so it is 102.4 units, while the middle would be 128.
    EXPECT_FLOAT_EQ(size.average.y, float(512.0 / 5.0 * scale));
  }
  SBinModel group;
  group.firstType = kQVTLGroup;
  const std::vector<uint8_t> groupBytes = writeBinaryModel(group);
  // A group has a size of zero and does not end the program, in contrast to the bad files below.
  EXPECT_EQ(modelSize(groupBytes.data(), groupBytes.size()).extent, CVector(0, 0, 0));
  const std::vector<uint8_t> notAModel = words({21, 1, 2, 0, 0, 0});
  EXPECT_EXIT(modelSize(notAModel.data(), notAModel.size()), ::testing::ExitedWithCode(1), "Unable to read magnify!");
  // A magnification of 0 counts as unreadable; the scale is found by dividing by it.
  const std::vector<uint8_t> noMagnify = words({20, 0, 2, 0, 1, 0, 0, 0, 0});
  EXPECT_EXIT(modelSize(noMagnify.data(), noMagnify.size()), ::testing::ExitedWithCode(1), "Unable to read magnify!");
  const std::vector<uint8_t> noVertices = words({20, 1, 13, 0, 0, 0, 0, 0, 0});
  EXPECT_EXIT(modelSize(noVertices.data(), noVertices.size()), ::testing::ExitedWithCode(1),
              "Unable to read verticies in model!");
}

TEST(BinaryModelRecords, PreloadingSelectsEveryTextureTheRecordsName) {
  SBinModel file = squareModel();
  // A record of type 64 holds one name in a field of 64 bytes after two fixed words.
  file.otherRecords.push_back(recordWithNames({64, 0}, {"LONG/PAINT_NAME.RAW"}, 64));
  // The third word is the number of names, here 2, each in a field of 32 bytes after seven fixed
  // words.
  file.otherRecords.push_back(recordWithNames({29, 0, 2, 0, 0, 0, 0}, {"FLAG1.RAW", "FLAG2.RAW"}, 32));
  std::vector<uint8_t> bytes = writeBinaryModel(file);
  ModelFolder folder;
  for (const char* name : {"PAINT.RAW", "GLASS.RAW", "LONG/PAINT_NAME.RAW", "FLAG1.RAW", "FLAG2.RAW"})
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(folder.dir.file(std::string("art/") + name), 64, 0x808080));
  initTexture(16);
  // Two names come from the texture records, one from the long-name record and two from the frame
  // list, so five in all.
  EXPECT_EQ(preloadModelTextures(bytes.data(), bytes.size()), 5);
  for (const char* name : {"PAINT.RAW", "GLASS.RAW", "LONG/PAINT_NAME.RAW", "FLAG1.RAW", "FLAG2.RAW"}) {
    // The texture is looked up by a reference built afresh from its kind and name, so the check
    // does not depend on anything the preloading returned.
    STextureRef ref = {kTextureRefKind, 0, {}};
    copyText(ref.name, sizeof ref.name, name);
    EXPECT_EQ(isTextureCached(ref), 1) << name;
  }
  killTexture();
  SBinModel group;
  group.firstType = kQVTLGroup;
  std::vector<uint8_t> groupBytes = writeBinaryModel(group);
  // The loader accepts a group as a model without parts, but preloading ends the program on one.
  EXPECT_EXIT(preloadModelTextures(groupBytes.data(), groupBytes.size()), ::testing::ExitedWithCode(1),
              "QVTL_KEYFRAME is no longer");
}

TEST(BinaryModelRecords, APartialReadEndsWithAnEndRecord) {
  ModelFolder folder;
  const std::vector<uint8_t> bytes = writeBinaryModel(squareModel());
  folder.write("square.bin", bytes);
  folder.write("bad.bin", words({21, 0, 0}));
  folder.write("empty.bin", std::string());
  int32_t size = 0;
  uint8_t* block = loadPartialModelFile("square.bin", 20, &size);
  ASSERT_NE(block, nullptr);
  // The 20 bytes asked for are followed by a four-byte zero word, the type of an end record. The
  // reported size counts it, so 24.
  EXPECT_EQ(size, 24);
  EXPECT_EQ(std::memcmp(block, bytes.data(), 20), 0);
  EXPECT_EQ(readLE32(block + 20), 0u);
  freeModelFile(block);
  // Asking for more than the file holds gives the whole file.
  block = loadPartialModelFile("square.bin", 100000, &size);
  // The end word is added even when the whole file, with an end record of its own, was read.
  EXPECT_EQ(size, int32_t(bytes.size()) + 4);
  freeModelFile(block);
  EXPECT_EXIT(loadPartialModelFile("missing.bin", 20, &size), ::testing::ExitedWithCode(1),
              "Unable to open model: missing.bin");
  EXPECT_EXIT(loadPartialModelFile("bad.bin", 20, &size), ::testing::ExitedWithCode(1), "Bad model!");
  EXPECT_EXIT(loadPartialModelFile("empty.bin", 20, &size), ::testing::ExitedWithCode(1), "Model read hose");
  // With the four bytes of the end word, a request for -4 comes to a block of zero bytes, and it
  // ends with the memory text.
  EXPECT_EXIT(loadPartialModelFile("square.bin", -4, &size), ::testing::ExitedWithCode(1),
              "Out of partial model mem : square.bin");
}

TEST(BinaryModelRecords, ThePartNameReportNamesEachProblemOnce) {
  const struct {
    std::vector<const char*> names;
    // The lines expected after the header; an empty list means the names are accepted. The second
    // case has part names in small letters, so letter case does not matter. Five parts with OPAQUE
    // twice give two lines, one for the number of parts and one for the repeated name.
    std::vector<std::string> lines;
  } cases[] = {
      {{"OPAQUE", "TRANSP"}, {}},
      {{"opaquel", "OPAQUE", "TRANSPL", "TRANSP"}, {}},
      {{"qvtlp1", "qvtlp2"}, {" Created from .BIN file"}},
      {{"OPAQUE", "BODY"}, {" Invalid part name BODY"}},
      {{"OPAQUE", "OPAQUE", "TRANSP", "TRANSPL", "OPAQUEL"}, {" More than four parts", " More than one part named OPAQUE"}},
      {{"OPAQUEL", "TRANSP"}, {" OPAQUEL can only be used with OPAQUE"}},
      {{"OPAQUE", "TRANSPL"}, {" TRANSPL can only be used with TRANSP"}},
      {{"OPAQUE", "TRANSPE"}, {" TRANSPE can only be used with TRANSPI"}},
      {{"TRANSPE", "TRANSPI"}, {" TRANSPE and TRANSPI used without OPAQUE"}},
      {{"OPAQUE", "TRANSP", "TRANSPE", "TRANSPI"},
       {" TRANSP and TRANSPE are mutually exclusive", " TRANSP and TRANSPI are mutually exclusive"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names[0]);
    C3DModel model;
    for (const char* name : c.names) model.addPart(name);
    // The report adds to the list it is given, so a line already there must stay in front. The
    // return value counts the added lines without it.
    std::vector<std::string> lines = {"header"};
    EXPECT_EQ(reportModelParts(model, lines), int(c.lines.size()));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.lines);
  }
}

}  // namespace
