// Triangles per second through the 3D front end's polygon list into a
// driver that only counts what it receives:
// the front end's own cost, without any rasterising.
//
// PassThrough: a driver that takes untransformed lists (the front end only
// sends the transform, builds the flags and checks the indices).
// Transformed: a driver that takes projected vertices only, so the front end
// transforms, lights, fogs and projects every vertex; the mesh lies inside
// the view. Clipped: the same with the mesh across the view's left edge and
// the near plane, so that about half the triangles are clipped.
// DynamicLights: Transformed with eight spot lights on the mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_support.h"
#include "render/mini3d.h"

namespace {

// A rolling grid of cells x cells quads, two triangles each, around centre.
struct SMesh {
  std::vector<SVertex> vertices;
  std::vector<uint16_t> indices;
  int triangles = 0;
};

SMesh makeGrid(int cells, float size, const CVector& centre) {
  SMesh m;
  const int side = cells + 1;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      const float u = float(i) / float(cells), v = float(j) / float(cells);
      const float height = 0.3f * std::sin(u * 9.0f) * std::cos(v * 7.0f);
      CVector n(-0.3f * std::cos(u * 9.0f), 1.0f, 0.2f * std::sin(v * 7.0f));
      n = n * (1.0f / n.length());
      m.vertices.push_back(SVertex{centre.x + (u - 0.5f) * size, centre.y + height, centre.z + (v - 0.5f) * size, n.x,
                                   n.y, n.z, u * 4.0f, v * 4.0f});
    }
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      const uint16_t a = uint16_t(j * side + i), b = uint16_t(a + 1), c = uint16_t(a + side), d = uint16_t(c + 1);
      const uint16_t quad[6] = {a, b, d, a, d, c};
      m.indices.insert(m.indices.end(), quad, quad + 6);
      m.triangles += 2;
    }
  return m;
}

// The view: 640 x 480, a camera above the ground looking down and ahead.
void setView() {
  CMini3D::setNearFar(1.0f, 1600.0f);
  CMini3D::setViewport(0, 0, 639, 479);
  CMini3D::setZoom(1.0f);
  CMini3D::setCameraPosition(CVector(0, 6, 0));
  CMini3D::setCameraMatrix(CVector(0.5f, 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  CMini3D::setLightVector(CVector(0.3f, -1.0f, 0.4f), 1.0f);
  CMini3D::setAmbientLight(0.3f);
  CMini3D::setFog(128, 128, 160, 10.0f, 60.0f);
  CMini3D::enableFog();
  CMini3D::enableCulling(2);
}

void installDriver(bool untransformed) {
  installCountingDriver(untransformed ? kCountPlainLists | kCountProjectedLists : kCountProjectedLists);
}

void removeDriver() {
  removeCountingDriver();
  CMini3D::resetDynamicLights();
  CMini3D::disableFog();
}

void runMesh(benchmark::State& state, const SMesh& mesh) {
  gDrawCount = SDrawCount{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        CMini3D::polyList(mesh.vertices.data(), int(mesh.vertices.size()), mesh.indices.data(), mesh.triangles));
  }
  state.counters["triangles/s"] =
      benchmark::Counter(double(mesh.triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["received/call"] = double(gDrawCount.triangles) / double(state.iterations());
}

void PassThrough(benchmark::State& state) {
  installDriver(true);
  setView();
  const SMesh mesh = makeGrid(int(state.range(0)), 30.0f, CVector(0, 0, 25));
  runMesh(state, mesh);
  removeDriver();
}

void Transformed(benchmark::State& state) {
  installDriver(false);
  setView();
  const SMesh mesh = makeGrid(int(state.range(0)), 8.0f, CVector(0, 0, 14));
  runMesh(state, mesh);
  removeDriver();
}

void Clipped(benchmark::State& state) {
  installDriver(false);
  setView();
  const SMesh mesh = makeGrid(int(state.range(0)), 40.0f, CVector(-20, 0, 12));
  runMesh(state, mesh);
  removeDriver();
}

void DynamicLights(benchmark::State& state) {
  installDriver(false);
  setView();
  for (int i = 0; i < 8; ++i)
    CMini3D::addDynamicLight(CVector(float(i) - 4.0f, 3.0f, 8.0f), CVector(0.6f, 0.1f * float(i), 0), 20.0f, 1.5f, 1.0f,
                             0.9f, 0.7f);
  const SMesh mesh = makeGrid(int(state.range(0)), 8.0f, CVector(0, 0, 14));
  runMesh(state, mesh);
  removeDriver();
}

BENCHMARK(PassThrough)->Arg(32);
BENCHMARK(Transformed)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(Clipped)->Arg(32)->Arg(64);
BENCHMARK(DynamicLights)->Arg(32);

}  // namespace
