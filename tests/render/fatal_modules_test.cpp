// Every fatal report of the 3D engine names its source module as its file,
// cut after the last slash: the 3D front end "mini3d", the driver binding
// "special", the screen "wddvmem", the texture cache "texture", texture
// lists "texlist", materials and models "smodel", binary model files "model",
// triangle models "triangle", recolouring "colorvar" and the legacy renderer
// "3d", "clipper", "cliprgb", "polygon" and "polyrgb".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/fixed_point.h"
#include "render/binary_model.h"
#include "render/driver_binding.h"
#include "render/legacy/legacy_renderer.h"
#include "render/legacy/polygon_clipper.h"
#include "render/legacy/polygon_raster.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/model_test_support.h"
#include "render/recolour.h"
#include "render/render_target.h"
#include "render/screen.h"
#include "render/simple_model.h"
#include "render/texture_cache.h"
#include "render/texture_list.h"
#include "render/triangle_model.h"
#include "support/fatal_module_cases.h"

namespace {

// Little-endian words of a binary model file.
std::vector<uint8_t> modelWords(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> bytes;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(w) >> (8 * i)));
  return bytes;
}

TEST(FatalModulesDeathTest, EachReportNamesItsModule) {
  // The fatal report shuts the screen down: each child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ModelFolder folder;
  folder.write("nosize.bin", std::string());
  // The first record after the header is not the vertex record.
  folder.write("novertices.bin", modelWords({20, 256, 5, 0, 0, 0, 0, 0}));
  // One vertex, then a record of a type the sizes do not know.
  folder.write("badtype.bin", modelWords({20, 256, 2, 0, 1, 0, 0, 0, 9, 0, 0, 0}));

  expectFatalReports({
      {"vertex block", [] { CMini3D::alloc32(0); }, "CMini3D::alloc32 - vertexCount=0\n\nFile: mini3d\n"},
      {"transform stack", [] { CMini3D::popMatrix(); }, "Matrix unbalance2\n\nFile: mini3d\n"},
      {"polygon list",
       [] {
         std::vector<SVertex> v(kMaxListVertices + 1);
         const uint16_t triangle[3] = {0, 1, 2};
         CMini3D::polyList(v.data(), int(v.size()), triangle, 1);
       },
       "CMini3D::polyList - Too many verticies : 10001\n\nFile: mini3d\n"},
      {"memory target",
       [] {
         std::vector<uint32_t> bitmap(16);
         beginMemoryTarget32(4, 4, bitmap.data(), 1);
         std::vector<SVertex> v(kMaxListVertices + 1);
         const uint16_t triangle[3] = {0, 1, 2};
         memoryTargetPolyList(v.data(), int(v.size()), triangle, 1);
       },
       "CMini3D::polyList - Too many verticies : 10001\n\nFile: mini3d\n"},
      {"driver binding", [] { APIclearWindow(); }, "APIclearWindow called\n\nFile: special\n"},
      {"screen", [] { setColorTable16(); }, "setColorTable16 - Unable to lock back buffer!\n\nFile: wddvmem\n"},
      {"texture cache",
       [] {
         initTexture(8);
         gTextureCache->load(std::string(64, 'n').c_str());
       },
       "Texture name is too big : n+\n\nFile: texture\n"},
      {"texture list",
       [] {
         CTextureList list;
         list.select(2);
       },
       "CTextureList::select - invalid index 2, count = 0\n\nFile: texlist\n"},
      {"simple model",
       [] {
         CSimpleModel model;
         model.getVertexList(1);
       },
       "CSimpleModel::getVertexList - frame 1 is invalid\n\nFile: smodel\n"},
      {"multi-part model", [] { C3DModel().load("missing.mod"); },
       "C3DModel::load - Can't open : missing.mod\n\nFile: smodel\n"},
      {"binary model through the model", [] { C3DModel().load("novertices.bin"); },
       "C3DModel::load - Bad QVTL model\n\nFile: smodel\n"},
      {"binary model file", [] { C3DModel().load("nosize.bin"); },
       "Unable to get file size: nosize.bin\n\nFile: model\n"},
      {"binary model record size", [] { C3DModel().load("badtype.bin"); }, "QVTLSize: Bad type : 9\n\nFile: model\n"},
      {"model file kind",
       [] {
         int32_t size = 0;
         loadModelFile("truck.tri", &size);
       },
       "modelStruct is no more!\n\nFile: model\n"},
      {"triangle model",
       [] {
         CTriangleModel triangles;
         float u[3], v[3];
         triangles.getTriangleUVs(0, u, v);
       },
       "CTriangleModel::getTriangleUVs - Face unbalance!\n\nFile: triangle\n"},
      {"recolouring",
       [] {
         STextureRef ref = {kTextureRefKind, 0, "NONE.TGA"};
         rampTextureToWhite(ref, 0.5f);
       },
       "Can't load NONE.TGA to ramp to white\n\nFile: colorvar\n"},
      {"legacy renderer",
       [] {
         std::vector<uint8_t> stream = modelWords({9, 0, 0, 0, 0, 0, 0, 0});
         renderModelStream(stream.data(), stream.size());
       },
       "Bad QVTL struct\n\nFile: 3d\n"},
      {"intensity clipper",
       [] {
         const int32_t indices[3] = {0, 1, 2};
         gDriverActive = 1;
         clipPolygon(3, indices);
       },
       "Old APIdrawPolygon2 called\n\nFile: clipper\n"},
      {"colour clipper",
       [] {
         const int32_t indices[3] = {0, 1, 2};
         gDriverActive = 1;
         clipPolygonRGB(3, indices);
       },
       "Old APIdrawPolygon2 called\n\nFile: cliprgb\n"},
      {"intensity rasteriser",
       [] {
         const SFixedVertex square[4] = {};
         gDriverActive = 1;
         rasterisePolygon(square, 4);
       },
       "Old APIdrawPolygon called\n\nFile: polygon\n"},
      {"colour rasteriser",
       [] {
         const SFixedVertex square[4] = {};
         gDriverActive = 1;
         rasterisePolygonRGB(square, 4);
       },
       "Old APIdrawPolygon called\n\nFile: polyrgb\n"},
  });
}

}  // namespace
