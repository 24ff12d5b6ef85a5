// Triangles per second through each renderer driver (Mesa under the
// offscreen video driver) on the same mesh: a lit, textured grid of 64 x 64
// quads (8192 triangles, 4225 vertices) drawn 16 times a frame through the
// 3D front end, turned a little each time, with the depth test on; then the
// frame is presented and read back, so that every frame is finished before
// the next begins. fwrgl lights on the processor; fwrdx8 takes the front
// end's transformed, lit and clipped vertices; fwrdx8tl transforms and
// lights with its vertex shaders, or with the fixed-function pipeline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/texture_cache.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kCells = 64;
constexpr int kDrawsPerFrame = 16;
constexpr int kTriangles = kCells * kCells * 2;

struct SRenderer {
  const char* name;     // the renderer setting
  const char* label;
  const char* renderIni;
};
const SRenderer kRenderers[] = {
    {"fwrgl", "fwrgl", "[Graphics]\n"},
    {"fwrdx8", "fwrdx8", "[Graphics]\n"},
    {"fwrdx8tl", "fwrdx8tl shaders", "[Graphics]\nuseFixedFunctionPipe=0\n"},
    {"fwrdx8tl", "fwrdx8tl fixed function", "[Graphics]\nuseFixedFunctionPipe=1\n"},
};

// The program runs in a folder of its own holding the driver settings.
void useSettingsFolder(const char* renderIni) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "dc_driver_bench";
  std::filesystem::create_directories(dir / "system");
  std::filesystem::current_path(dir);
  FILE* f = std::fopen("system/render.ini", "w");
  if (!f) return;
  std::fputs(renderIni, f);
  std::fclose(f);
}

// A grid facing the camera, 4 x 3 feet, with gently bending normals.
void makeGrid(std::vector<SVertex>& vertices, std::vector<uint16_t>& indices) {
  vertices.clear();
  indices.clear();
  for (int y = 0; y <= kCells; ++y)
    for (int x = 0; x <= kCells; ++x) {
      const float u = float(x) / kCells, v = float(y) / kCells;
      const float nx = 0.3f * (u - 0.5f), ny = 0.3f * (0.5f - v), nz = -1.0f;
      const float n = std::sqrt(nx * nx + ny * ny + nz * nz);
      vertices.push_back(SVertex{-2.0f + 4.0f * u, 1.5f - 3.0f * v, 0.0f, nx / n, ny / n, nz / n, u, v});
    }
  for (int y = 0; y < kCells; ++y)
    for (int x = 0; x < kCells; ++x) {
      const uint16_t a = uint16_t(y * (kCells + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + kCells + 1),
                     d = uint16_t(c + 1);
      for (uint16_t i : {a, b, d, a, d, c}) indices.push_back(i);
    }
}

void BM_DriverTriangles(benchmark::State& state) {
  const SRenderer& r = kRenderers[state.range(0)];
  state.SetLabel(r.label);
  useSettingsFolder(r.renderIni);
  if (!plat::startWindowSystem()) {
    state.SkipWithError("no window system");
    return;
  }
  if (!gMainWindow) createGameWindow();
  gAppActive = 1;
  gPauseWhenInactive = 0;
  if (!gMainWindow || !plat::glAvailable()) {
    state.SkipWithError("no OpenGL");
    return;
  }
  copyText(const_cast<char*>(getProgramFolder()), 256, DC_DRIVER_FOLDER);
  copyText(rendererDLLPath, sizeof rendererDLLPath, r.name);
  useDirect3D = 1;
  useAGPFlag = 1;
  if (initRenderDriver(gMainWindow) != 1 || APIsetVideoMode(kWidth, kHeight, 32) != 1) {
    state.SkipWithError("the driver did not start");
    return;
  }
  mini3d::resetModuleState();
  initTexture(16);
  STextureRef texture = {kTextureRefKind, 0, "checks.tga"};
  uint32_t* pixels = new uint32_t[64 * 64];
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) pixels[y * 64 + x] = ((x / 8 + y / 8) & 1) ? 0xFFC08040 : 0xFF4080C0;
  createTextureBgra(texture, 64, pixels, 0);

  std::vector<SVertex> vertices;
  std::vector<uint16_t> indices;
  makeGrid(vertices, indices);
  CMini3D::setNearFar(1.0f, 1600.0f);
  CMini3D::setViewport(0, 0, kWidth - 1, kHeight - 1);
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraPosition(CVector(0, 0, 0));
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  CMini3D::enableCulling(2);
  CMini3D::setZBufferMode(0xC0);
  CMini3D::setAmbientLight(0.3f);
  CMini3D::setLightVector(CVector(0.3f, -0.4f, 1.0f), 1.0f);
  std::vector<uint32_t> frame;
  for (auto _ : state) {
    CMini3D::beginScene();
    CMini3D::clear();
    CMini3D::clearZBuffer();
    CMini3D::selectTexture(texture, 0);
    for (int i = 0; i < kDrawsPerFrame; ++i) {
      CMini3D::setPosition(CVector(0, 0, 0));
      CMini3D::pushRotation(CVector(0.05f * float(i), 0.1f * float(i), 0.0f), CVector(0, 0, 6.0f + 0.25f * float(i)));
      CMini3D::polyList(vertices.data(), int(vertices.size()), indices.data(), kTriangles);
      CMini3D::popMatrix();
    }
    CMini3D::endScene();
    CMini3D::toggle();
    int w = 0, h = 0;
    plat::readGLFrame(frame, w, h);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kDrawsPerFrame * kTriangles);
  killTexture();
  mini3d::resetModuleState();
  APIrestoreVideoMode();
  APIkill();
}
BENCHMARK(BM_DriverTriangles)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
