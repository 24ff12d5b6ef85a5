// Multi-part models: the multi-part text form and the key-frame form read
// back from the writer, detail parts, and the refusal of malformed files.
#include "render/model_3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "render/model_test_support.h"

namespace {

// Gives three parts that differ in what the tests look for: a plain one, a hidden transparent one
// raised by 3, and one with two frames. Frames lie one after another in the vertex list, so the
// wheel holds 4 + 4 vertices, the second four moved by -1 in z.
std::vector<SMeshDescription> threeParts() {
  SMeshDescription body = quadMesh("BODY", 2.0f);
  body.texture = "BODY.RAW";
  SMeshDescription glass = quadMesh("GLASSE", 1.0f);
  glass.texture = "GLASS.RAW";
  glass.transparent = 1;
  glass.visible = 0;
  for (SVertex& v : glass.vertices) v.y += 3.0f;
  SMeshDescription wheel = quadMesh("WHEEL", 0.5f);
  wheel.frames = 2;
  std::vector<SVertex> turned = wheel.vertices;
  for (SVertex& v : turned) v.z -= 1.0f;
  wheel.vertices.insert(wheel.vertices.end(), turned.begin(), turned.end());
  return {body, glass, wheel};
}

TEST(MultiPartModel, ReadsBackNamesVisibilityAndEveryPart) {
  const std::vector<SMeshDescription> parts = threeParts();
  // The versions differ in what the file can hold: version 1 has no visibility, so its parts load
  // as visible, and only version 4 here carries a detail threshold. The older two fall back to 50.
  for (int version : {1, 2, 4}) {
    SCOPED_TRACE(version);
    ModelFolder folder;
    folder.write("truck.txt", writeMultiPartText(parts, version, 80.0f));
    C3DModel model;
    model.load("truck.txt");
    ASSERT_EQ(model.partCount, 3);
    for (int i = 0; i < 3; ++i) {
      const SMeshDescription& expected = parts[size_t(i)];
      const CSimpleModel& part = *model.parts[i];
      EXPECT_STREQ(model.partNames[i], expected.name.c_str());
      EXPECT_EQ(model.visible[i], version >= 2 ? expected.visible : 1);
      EXPECT_STREQ(part.material.texture.name, expected.texture.c_str());
      EXPECT_EQ(part.material.transparent, expected.transparent);
      ASSERT_EQ(part.frameCount, expected.frames);
      ASSERT_EQ(part.vertexCount, expected.vertexCount());
      // Vertex k of frame f is at f * vertexCount + k in the description, matching the order in
      // which threeParts appended the frames.
      for (int f = 0; f < part.frameCount; ++f)
        for (int k = 0; k < part.vertexCount; ++k)
          EXPECT_SAME_VERTEX(model.parts[i]->getVertexList(f)[k], expected.vertices[size_t(f * part.vertexCount + k)]);
      ASSERT_EQ(part.faceCount * 3, int(expected.faces.size()));
      for (size_t k = 0; k < expected.faces.size(); ++k) EXPECT_EQ(part.faces[k], expected.faces[k]);
    }
    EXPECT_FLOAT_EQ(model.detailThreshold, version > 3 ? 80.0f : 50.0f);
    EXPECT_EQ(model.detailSwitch, 0);
    // The bounds span the parts and their frames: x = -1 comes from the body, 2 wide; y = 3.5 from
    // the glass, raised by 3 with half its height of 1 added; z = -1 only from the wheel's second
    // frame.
    EXPECT_FLOAT_EQ(model.boundsMin.x, -1.0f);
    EXPECT_FLOAT_EQ(model.boundsMax.y, 3.5f);
    EXPECT_FLOAT_EQ(model.boundsMin.z, -1.0f);
  }
}

// Parts are matched by name, ignoring case, and each slot holds a part index or -1. In the third
// case the order is mixed: opaquel is part 1, OPAQUE 3, TRANSPL 2 and TRANSP 0. The switch goes on
// only when the names ending in L are present, so OPAQUE with TRANSP fills two slots but leaves it
// off. Three parts fill no slot, even with matching names.
TEST(MultiPartModel, DetailPartsOnlyForTwoOrFourParts) {
  const struct {
    std::vector<const char*> names;
    int detailSwitch;
    int opaqueNear, opaque, transparentNear, transparent;
  } cases[] = {
      {{"OPAQUEL", "opaque"}, 1, 0, 1, -1, -1},
      {{"OPAQUE", "TRANSP"}, 0, -1, 0, -1, 1},
      {{"TRANSP", "opaquel", "TRANSPL", "OPAQUE"}, 1, 1, 3, 2, 0},
      {{"OPAQUEL", "OPAQUE", "TRANSP"}, 0, -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    std::vector<SMeshDescription> parts;
    for (const char* name : c.names) parts.push_back(quadMesh(name));
    ModelFolder folder;
    folder.write("detail.mod", writeMultiPartText(parts));
    C3DModel model;
    model.load("detail.mod");
    SCOPED_TRACE(c.names.size());
    EXPECT_EQ(model.detailSwitch, c.detailSwitch);
    EXPECT_EQ(model.detailParts[kDetailOpaqueNear], c.opaqueNear);
    EXPECT_EQ(model.detailParts[kDetailOpaque], c.opaque);
    EXPECT_EQ(model.detailParts[kDetailTransparentNear], c.transparentNear);
    EXPECT_EQ(model.detailParts[kDetailTransparent], c.transparent);
  }
}

TEST(MultiPartModel, PartsAndNearestVertex) {
  C3DModel model;
  // The limit is checked in allocMemory itself, so the text, key-frame and binary forms report too
  // many parts with the same message.
  EXPECT_EXIT(model.allocMemory(101), ::testing::ExitedWithCode(1),
              "C3DModel::allocMemory - too many parts \\(101, max is 100\\)");
  ModelFolder folder;
  folder.write("truck.txt", writeMultiPartText(threeParts()));
  model.load("truck.txt");
  EXPECT_EQ(model.findPart("glasse"), 1);
  EXPECT_EQ(model.findPart("NOSUCH"), -1);
  // The nearest corner, (0.5, 3.5, 0), belongs to the glass, which is hidden: the search does not
  // skip invisible parts.
  const CVector near = model.findNearestVertex(CVector(0.4f, 3.6f, 0.1f));
  EXPECT_FLOAT_EQ(near.x, 0.5f);
  EXPECT_FLOAT_EQ(near.y, 3.5f);
  // No part has a corner at the origin, so the zero vector is the answer for nothing near enough.
  // A caller cannot tell it from a real vertex at the origin.
  const CVector far = model.findNearestVertex(CVector(400, 0, 0));
  EXPECT_EQ(far, CVector(0, 0, 0));
  // Moving the model must move its bounds too: 3.5 + 10 = 13.5.
  model.translate(CVector(0, 10, 0));
  EXPECT_FLOAT_EQ(model.boundsMax.y, 13.5f);
}

// The detail line of version 4 on ("%d,%f") is read as its scan reads it:
// a threshold the line does not give stays 50.
TEST(MultiPartModel, TheDetailLineGivesWhatItHolds) {
  const std::string part = "BODY\n1\n" + writeSimpleModelText(quadMesh("BODY"));
  const struct {
    const char* what;
    std::string detail;
    float threshold;
  } cases[] = {
      {"flag and threshold", "0,80\n", 80.0f},
      {"the flag alone", "1\n", 50.0f},
      {"no detail line", "", 50.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelFolder folder;
    folder.write("detail.mod", "// model\n4\n1\n" + c.detail + part);
    C3DModel model;
    // A value other than the default is planted, so that the 50 expected below has to be set by
    // the load and cannot be left over.
    model.detailThreshold = 7.0f;
    model.load("detail.mod");
    ASSERT_EQ(model.partCount, 1);
    // In the case without a detail line, the name proves that the failed scan did not swallow the
    // line it tried; otherwise the visibility line would be taken for the name.
    EXPECT_STREQ(model.partNames[0], "BODY");
    EXPECT_FLOAT_EQ(model.detailThreshold, c.threshold);
  }
}

// Each bad text goes through both entries: read returns false and leaves the decision to the
// caller, while load stops the program with the message. The last case has a sound part header but
// a broken material, so its message comes from SMaterial.
TEST(MultiPartModel, MalformedFilesStopWithAClearError) {
  const std::string part = writeSimpleModelText(quadMesh());
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"missing part count", "// model\n4\n", "C3DModel::load - bad.mod is corrupt"},
      {"negative part count", "// model\n1\n-2\n", "bad part count"},
      {"too many parts", "// model\n1\n101\n", "too many parts \\(101, max is 100\\)"},
      {"fewer parts than counted", "// model\n1\n2\nA\n" + part, "C3DModel::load - bad.mod is corrupt"},
      {"bad part", "// model\n1\n1\nA\n1\n4,1,1,0\n", "SMaterial::load - corrupt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelFolder folder;
    folder.write("bad.mod", c.text);
    C3DModel model;
    SModelError error;
    EXPECT_FALSE(model.read("bad.mod", error));
    EXPECT_EXIT(model.load("bad.mod"), ::testing::ExitedWithCode(1), c.message);
  }
  C3DModel model;
  EXPECT_EXIT(model.load("missing.mod"), ::testing::ExitedWithCode(1), "C3DModel::load - Can't open : missing.mod");
}

// ---------------------------------------------------------------- key-frame form

// A square and a triangle in two parts; positions in feet (version 9) or 1/256 feet.
SKfmModel keyFrameModel(int version) {
  SKfmModel model;
  model.version = version;
  model.frames = 2;
  // Positions before version 9 are written in 1/256 units, so they are scaled up here and the
  // loaded model comes out the same for the tested versions.
  const float unit = version >= 9 ? 1.0f : 256.0f;
  model.positions = {-1, 1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0, 0, 2, 0, 0, 3, 0};
  for (float& p : model.positions) p *= unit;
  // The second frame is not used; it repeats the first shifted.
  const std::vector<float> first = model.positions;
  // The shift by 9 makes a mix-up visible: if the second frame were read, the top would be at 12
  // instead of 3.
  for (float p : first) model.positions.push_back(p + 9.0f * unit);
  // Texture coordinates are fixed-point with 24 fraction bits, so 1 << 24 loads as 1.0.
  const int one = 1 << 24;
  model.polygons = {{0, {0, 1, 2, 3}, {0, one, one, 0}, {0, 0, one, one}},
                    {1, {4, 1, 0}, {0, 0, 0}, {0, 0, 0}},
                    {1, {5, 1, 0}, {0, 0, 0}, {0, 0, 0}},
                    {1, {4, 5, 0}, {0, 0, 0}, {0, 0, 0}},
                    {7, {4, 5, 1}, {0, 0, 0}, {0, 0, 0}}};  // an unknown part goes to part 0
  model.partTextures = {"SQUARE.RAW", "ROOF.RAW"};
  model.extraLines = version >= 7 ? 1 : 0;
  return model;
}

TEST(KeyFrameModel, ReadsPartsFromTheFirstFrame) {
  for (int version : {5, 6, 7, 8, 9}) {
    SCOPED_TRACE(version);
    ModelFolder folder;
    folder.write("anim.kfm", writeKeyFrameModel(keyFrameModel(version)));
    C3DModel model;
    model.load("anim.kfm");
    ASSERT_EQ(model.partCount, 2);
    // The form gives textures but no part names, so the loader numbers the parts itself, starting
    // from 1.
    EXPECT_STREQ(model.partNames[0], "kfmp1");
    EXPECT_STREQ(model.partNames[1], "kfmp2");
    EXPECT_STREQ(model.parts[0]->material.texture.name, "SQUARE.RAW");
    EXPECT_STREQ(model.parts[1]->material.texture.name, "ROOF.RAW");
    // The square is split into two triangles and the polygon of unknown part 7 adds a third. Part
    // 1 gets its three triangles unchanged.
    EXPECT_EQ(model.parts[0]->faceCount, 3);
    EXPECT_EQ(model.parts[1]->faceCount, 3);
    EXPECT_EQ(model.visible[0], 1);
    const SVertex& corner = model.parts[0]->vertices[2];
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, -1.0f);
    EXPECT_FLOAT_EQ(corner.u, 1.0f);
    EXPECT_FLOAT_EQ(corner.v, 1.0f);
    // Vertex 2 belongs to the square only: its normal is the square's.
    EXPECT_FLOAT_EQ(corner.nz, -1.0f);
    EXPECT_FLOAT_EQ(model.boundsMax.y, 3.0f);
    EXPECT_FLOAT_EQ(model.boundsMax.x, 1.0f);
  }
}

// The frame count only decides how many lines follow the first frame: a
// count of 0 (or below) skips none and the model loads from the first frame.
TEST(KeyFrameModel, AFrameCountBelowOneSkipsNoFrameLines) {
  SKfmModel single = keyFrameModel(9);
  single.frames = 1;
  // Half the positions are dropped so that the text holds one frame only. With a count of 0 or -3
  // nothing may be skipped, or the polygon lines would be lost.
  single.positions.resize(single.positions.size() / 2);
  const std::string text = writeKeyFrameModel(single);
  const std::string counts = "6,5,2,0,1\n";
  // The replacement below relies on this exact line being in the text, so the test ends here if
  // the writer produces another one.
  ASSERT_NE(text.find(counts), std::string::npos);
  for (const char* frames : {"0", "-3"}) {
    SCOPED_TRACE(frames);
    std::string changed = text;
    changed.replace(changed.find(counts), counts.size(), std::string("6,5,2,0,") + frames + "\n");
    ModelFolder folder;
    folder.write("still.kfm", changed);
    C3DModel model;
    SModelError error;
    ASSERT_TRUE(model.read("still.kfm", error)) << error.text;
    ASSERT_EQ(model.partCount, 2);
    EXPECT_STREQ(model.partNames[0], "kfmp1");
    EXPECT_STREQ(model.parts[1]->material.texture.name, "ROOF.RAW");
    EXPECT_EQ(model.parts[0]->faceCount, 3);
    EXPECT_EQ(model.parts[1]->faceCount, 3);
    EXPECT_FLOAT_EQ(model.parts[0]->vertices[2].x, 1.0f);
    EXPECT_FLOAT_EQ(model.boundsMax.y, 3.0f);
  }
}

TEST(KeyFrameModel, NotStartingWithASlashGivesAnEmptyModel) {
  ModelFolder folder;
  std::string text = writeKeyFrameModel(keyFrameModel(9));
  // Only the first character differs from a good file. This is not an error: the load succeeds and
  // leaves a model without parts, so callers must cope with a part count of 0.
  text[0] = '#';
  folder.write("plain.kfm", text);
  C3DModel model;
  model.load("plain.kfm");
  EXPECT_EQ(model.partCount, 0);
}

TEST(KeyFrameModel, MalformedFilesStopWithAClearError) {
  SKfmModel farCorner = keyFrameModel(9);
  // The model has 6 vertices, so corner indexes run from 0 to 5. Index 12 is past the end even if
  // both frames are counted together.
  farCorner.polygons[0].corners[2] = 12;
  SKfmModel negativeCorner = keyFrameModel(9);
  negativeCorner.polygons[1].corners[0] = -1;
  SKfmModel twoCorners = keyFrameModel(9);
  twoCorners.polygons[1].corners = {0, 1};
  SKfmModel noTextures = keyFrameModel(9);
  std::string cut = writeKeyFrameModel(noTextures);
  // Cutting at the texture heading leaves the counts promising two parts whose texture lines never
  // come.
  cut.resize(cut.rfind("// textures"));
  SKfmModel tooMany = keyFrameModel(9);
  // The number of parts follows the number of textures, so 101 of them pass the limit of 100 while
  // the polygons stay valid.
  tooMany.partTextures.resize(101);
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"version 4", writeKeyFrameModel([] { auto m = keyFrameModel(9); m.version = 4; return m; }()),
       "bad.kfm is invalid version 4"},
      {"corner past the vertices", writeKeyFrameModel(farCorner), "bad.kfm does not appear to be a valid KFM file"},
      {"negative corner", writeKeyFrameModel(negativeCorner), "does not appear to be a valid KFM file"},
      {"two corners", writeKeyFrameModel(twoCorners), "does not appear to be a valid KFM file"},
      {"no texture lines", cut, "does not appear to be a valid KFM file"},
      {"too many parts", writeKeyFrameModel(tooMany), "too many parts \\(101, max is 100\\)"},
      {"no counts", "/\n9\n/\n", "does not appear to be a valid KFM file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelFolder folder;
    folder.write("bad.kfm", c.text);
    C3DModel model;
    SModelError error;
    EXPECT_FALSE(model.read("bad.kfm", error));
    EXPECT_EXIT(model.load("bad.kfm"), ::testing::ExitedWithCode(1), c.message);
  }
  C3DModel model;
  // The upper-case ending still picks the key-frame loader, as the message from loadKFM shows.
  EXPECT_EXIT(model.load("none.KFM"), ::testing::ExitedWithCode(1), "C3DModel::loadKFM - can't open none.KFM");
}

}  // namespace

namespace {

TEST(MultiPartModel, RayHitsTheNearestPart) {
  // The farther quad is part 0, so a search that stopped at the first part hit would return the
  // wrong one. It spans -2 to 2 in x; the front quad spans only 0.5 to 1.5, which lets the ray at
  // x = -1 pass beside it.
  SMeshDescription back = quadMesh("BACK", 4.0f);
  for (SVertex& v : back.vertices) v.z = 3.0f;
  SMeshDescription front = quadMesh("FRONT", 1.0f);
  for (SVertex& v : front.vertices) v.z = 1.0f, v.x += 1.0f;
  ModelFolder folder;
  folder.write("pair.mod", writeMultiPartText({back, front}));
  C3DModel model;
  model.load("pair.mod");
  const struct {
    CVector origin;
    float distance;
    int part;
  } cases[] = {
      {CVector(1, 0, -4), 0.05f, 1},    // through the front quad
      {CVector(-1, 0, -4), 0.07f, 0},   // past it, onto the back one
      {CVector(5, 0, -4), kNoHit, -1},  // beside both
  };
  for (const auto& c : cases) {
    // The part index is a global that keeps its last value, so it is reset for the case that hits
    // nothing.
    gRayHitPart = -1;
    SRayHit hit{};
    // The ray is a segment 100 long; distances are in its length.
    EXPECT_FLOAT_EQ(model.rayIntersect(c.origin, CVector(0, 0, 100), 0.0f, &hit, 1.0f), c.distance);
    EXPECT_EQ(gRayHitPart, c.part);
    if (c.part >= 0) {
      EXPECT_FLOAT_EQ(hit.point[2], c.part == 1 ? 1.0f : 3.0f);
    }
  }
  // A limit short of every hit finds nothing.
  EXPECT_EQ(model.rayIntersect(CVector(1, 0, -4), CVector(0, 0, 100), 0.0f, nullptr, 0.04f), kNoHit);
}

}  // namespace

namespace {

// Reads through readBinary, which reports failure by its result and the error text, so bad data
// can be tested without a child process. The stream is opened on the vector's own bytes, which
// stay alive for the whole call.
bool readBinaryBytes(C3DModel& model, const std::vector<uint8_t>& bytes, SModelError& error) {
  CInStreamMemory stream;
  stream.open(bytes.data(), int32_t(bytes.size()));
  return model.readBinary(&stream, error);
}

TEST(MultiPartBinary, ReadsBackPartsNamesFlagsAndTheDetailSettings) {
  const std::vector<SMeshDescription> parts = threeParts();
  C3DModel model;
  SModelError error;
  ASSERT_TRUE(readBinaryBytes(model, writeBinaryParts(parts, 1, 75.0f), error)) << error.text;
  ASSERT_EQ(model.partCount, 3);
  EXPECT_STREQ(model.partNames[1], "GLASSE");
  EXPECT_EQ(model.visible[0], 1);
  EXPECT_EQ(model.visible[1], 0);
  EXPECT_EQ(model.detailSwitch, 1);
  EXPECT_FLOAT_EQ(model.detailThreshold, 75.0f);
  EXPECT_EQ(model.parts[2]->frameCount, 2);
  EXPECT_EQ(model.parts[1]->material.transparent, 1);
  EXPECT_STREQ(model.parts[1]->material.texture.name, "GLASS.RAW");
  EXPECT_FLOAT_EQ(model.boundsMax.y, 3.5f);
  // The size is the upper bound minus the lower: x from -1 to 1, y from -1 to 3.5, z from -1 to 0.
  EXPECT_EQ(model.getBoundsSize(), CVector(2.0f, 4.5f, 1.0f));

  std::vector<uint8_t> version2 = writeBinaryParts(parts);
  // The version is the first little-endian word of the data and the part count the second, at
  // offset 4, which is why patching these places is enough to make the bad inputs.
  writeLE32(version2.data(), 2);
  EXPECT_FALSE(readBinaryBytes(model, version2, error));
  EXPECT_STREQ(error.text, "C3DModel::loadBinary - Wrong version");
  CInStreamMemory stream;
  stream.open(version2.data(), int32_t(version2.size()));
  EXPECT_EXIT(model.loadBinary(&stream), ::testing::ExitedWithCode(1), "C3DModel::loadBinary - Wrong version");
  std::vector<uint8_t> cut = writeBinaryParts(parts);
  cut.resize(cut.size() - 10);
  EXPECT_FALSE(readBinaryBytes(model, cut, error));
  std::vector<uint8_t> many = writeBinaryParts(parts);
  writeLE32(many.data() + 4, 101);
  EXPECT_FALSE(readBinaryBytes(model, many, error));
  // This compares plain text, so the parentheses are not escaped as they are in the EXPECT_EXIT
  // patterns.
  EXPECT_STREQ(error.text, "C3DModel::allocMemory - too many parts (101, max is 100)");
}

TEST(MultiPartBinary, CopiesSwapsFindsMaterialsAndSizes) {
  ModelFolder folder;
  folder.write("truck.txt", writeMultiPartText(threeParts()));
  C3DModel model;
  model.load("truck.txt");
  C3DModel copy;
  copy.copyFrom(model);
  ASSERT_EQ(copy.partCount, 3);
  // Different pointers show that the copy holds part objects of its own, so the swap below leaves
  // the source model as it was.
  EXPECT_NE(copy.parts[0], model.parts[0]);
  EXPECT_STREQ(copy.partNames[2], "WHEEL");
  EXPECT_EQ(copy.visible[1], 0);
  EXPECT_EQ(copy.boundsMax, model.boundsMax);
  EXPECT_EQ(copy.parts[2]->vertexCount, 4);

  // A swap has to move name, visibility and part together; if one stayed behind, the hidden glass
  // would show up under the body's name.
  copy.swapParts(0, 1);
  EXPECT_STREQ(copy.partNames[0], "GLASSE");
  EXPECT_STREQ(copy.partNames[1], "BODY");
  EXPECT_EQ(copy.visible[0], 0);
  EXPECT_EQ(copy.visible[1], 1);
  EXPECT_STREQ(copy.parts[0]->material.texture.name, "GLASS.RAW");
  // With three parts the valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_EXIT(copy.swapParts(0, 3), ::testing::ExitedWithCode(1), "C3DModel::swapParts - Invalid indices");
  EXPECT_EXIT(copy.swapParts(-1, 0), ::testing::ExitedWithCode(1), "C3DModel::swapParts - Invalid indices");

  SMaterial glass = model.parts[1]->material;
  // The texture name is matched without regard to case, so glass.raw finds GLASS.RAW. The other
  // material fields still count, as the changed shiny flag shows further down.
  copyText(glass.texture.name, sizeof glass.texture.name, "glass.raw");
  EXPECT_EQ(model.findMaterial(glass), 1);
  EXPECT_EQ(copy.findMaterial(glass), 0);
  glass.shiny = 1;
  EXPECT_EQ(model.findMaterial(glass), -1);

  // 3864, and per part 236 + frames x vertices x 32 + faces x 6.
  EXPECT_EQ(model.memorySize(), 3864 + (236 + 128 + 12) * 2 + (236 + 256 + 12));

  // The shift puts the model off centre in x; in y its bounds of -1 and 3.5 already are.
  // Afterwards lower and upper bound must cancel out on both axes.
  model.translate(CVector(10, 0, 0));
  model.recentre();
  EXPECT_FLOAT_EQ(model.boundsMin.x + model.boundsMax.x, 0.0f);
  EXPECT_FLOAT_EQ(model.boundsMin.y + model.boundsMax.y, 0.0f);
}

}  // namespace
