// Writes the sample truck into an install folder with the game's own
// writers: its truck file "truck\sample.trk", the body models of three
// detail levels (the least detailed with its far parts BODYL and BEDCOVRL,
// every level with its headlight, brake and reverse lenses), the wheel
// models, the driver figure models, and the paint, tyre, lens, dirt and
// light textures (glows, beams and the headlight flare) in "art"; its
// headlights, brake and reverse lights sit in front of their lenses.
//
//   make_sample_truck <game folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "gfx2d/image_file.h"
#include "render/model_writer.h"
#include "sim/truck_file.h"
#include "sim/vehicle.h"
#include "tool_options.h"

namespace {

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265358979f;

bool fail(const std::string& what) {
  std::fprintf(stderr, "make_sample_truck: %s\n", what.c_str());
  return false;
}

// A box between two corners, its faces facing out, as one mesh part.
SMeshDescription boxMesh(const char* name, const char* texture, CVector lo, CVector hi) {
  SMeshDescription mesh;
  mesh.name = name;
  mesh.texture = texture;
  struct Face {
    float n[3];
    int corners[4];  // bit 0 x, bit 1 y, bit 2 z of the corner (0 low, 1 high)
  };
  static const Face kFaces[] = {
      {{0, 0, 1}, {4, 5, 7, 6}},  {{0, 0, -1}, {1, 0, 2, 3}}, {{1, 0, 0}, {5, 1, 3, 7}},
      {{-1, 0, 0}, {0, 4, 6, 2}}, {{0, 1, 0}, {6, 7, 3, 2}},  {{0, -1, 0}, {0, 1, 5, 4}},
  };
  static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const Face& f : kFaces) {
    const uint16_t first = uint16_t(mesh.vertices.size());
    for (int k = 0; k < 4; ++k) {
      const int c = f.corners[k];
      mesh.vertices.push_back(SVertex{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z, f.n[0], f.n[1],
                                      f.n[2], kUV[k][0], kUV[k][1]});
    }
    mesh.faces.insert(mesh.faces.end(),
                      {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2), uint16_t(first + 3)});
  }
  return mesh;
}

// A wheel: a tyre of radius 1.4 ft and width 1 ft about the x axis, with its hub caps.
SMeshDescription wheelMesh(int sides) {
  SMeshDescription mesh;
  mesh.name = "TIRE";
  mesh.texture = "TIRE.RAW";
  const float r = 1.4f, w = 0.5f;
  for (int i = 0; i <= sides; ++i) {
    const float a = 2.0f * kPi * float(i) / float(sides);
    const float c = std::cos(a), s = std::sin(a);
    mesh.vertices.push_back(SVertex{-w, r * c, r * s, 0, c, s, float(i) / float(sides), 1});
    mesh.vertices.push_back(SVertex{w, r * c, r * s, 0, c, s, float(i) / float(sides), 0});
  }
  for (int i = 0; i < sides; ++i) {
    const uint16_t b = uint16_t(i * 2);
    mesh.faces.insert(mesh.faces.end(), {b, uint16_t(b + 3), uint16_t(b + 1), b, uint16_t(b + 2), uint16_t(b + 3)});
  }
  for (int cap = 0; cap < 2; ++cap) {
    const float x = cap ? w : -w, nx = cap ? 1.0f : -1.0f;
    const uint16_t first = uint16_t(mesh.vertices.size());
    for (int i = 0; i < sides; ++i) {
      const float a = 2.0f * kPi * float(i) / float(sides);
      mesh.vertices.push_back(
          SVertex{x, r * std::cos(a), r * std::sin(a), nx, 0, 0, 0.5f + 0.4f * std::cos(a), 0.5f + 0.4f * std::sin(a)});
    }
    for (int i = 1; i + 1 < sides; ++i) {
      if (cap) mesh.faces.insert(mesh.faces.end(), {first, uint16_t(first + i), uint16_t(first + i + 1)});
      else mesh.faces.insert(mesh.faces.end(), {first, uint16_t(first + i + 1), uint16_t(first + i)});
    }
  }
  return mesh;
}

// The body of one detail level: a pickup of 6 x 16 ft with a cab whose
// windows show the driver, lenses at the front and rear; the least detailed
// names its far parts (a closed cab).
std::vector<SMeshDescription> bodyParts(int level) {
  std::vector<SMeshDescription> parts;
  const bool least = level == 0;
  parts.push_back(boxMesh(least ? "BODYL" : "BODY", "TRUCK.RAW", {-3.0f, 1.0f, -8.0f}, {3.0f, 3.2f, 8.0f}));
  if (least) {
    parts.push_back(boxMesh("BEDCOVRL", "TRUCK.RAW", {-2.8f, 3.2f, -1.5f}, {2.8f, 5.4f, 3.0f}));
  } else {
    // The cab: its lower half, a roof on four pillars, open windows between.
    parts.push_back(boxMesh("CAB", "TRUCK.RAW", {-2.8f, 3.2f, -1.5f}, {2.8f, 3.9f, 3.0f}));
    parts.push_back(boxMesh("ROOF", "TRUCK.RAW", {-2.8f, 5.1f, -1.5f}, {2.8f, 5.4f, 3.0f}));
    for (const float x : {-2.8f, 2.55f})
      for (const float z : {-1.5f, 2.75f})
        parts.push_back(boxMesh("PILLAR", "TRUCK.RAW", {x, 3.9f, z}, {x + 0.25f, 5.1f, z + 0.25f}));
  }
  if (level == 2) parts.push_back(boxMesh("BUMPER", "TIRE.RAW", {-3.1f, 0.9f, 7.9f}, {3.1f, 1.5f, 8.4f}));
  parts.push_back(boxMesh("LIGHTHL", "LIGHTS.RAW", {-2.6f, 2.4f, 8.0f}, {-1.6f, 2.9f, 8.15f}));
  parts.push_back(boxMesh("LIGHTHR", "LIGHTS.RAW", {1.6f, 2.4f, 8.0f}, {2.6f, 2.9f, 8.15f}));
  parts.push_back(boxMesh("LIGHTBL", "LIGHTS.RAW", {-2.8f, 2.4f, -8.15f}, {-2.2f, 2.9f, -8.0f}));
  parts.push_back(boxMesh("LIGHTBR", "LIGHTS.RAW", {2.2f, 2.4f, -8.15f}, {2.8f, 2.9f, -8.0f}));
  parts.push_back(boxMesh("LIGHTRL", "LIGHTS.RAW", {-2.1f, 2.4f, -8.15f}, {-1.7f, 2.9f, -8.0f}));
  parts.push_back(boxMesh("LIGHTRR", "LIGHTS.RAW", {1.7f, 2.4f, -8.15f}, {2.1f, 2.9f, -8.0f}));
  return parts;
}

// 64 x 64 light texture with an opacity plane: a glow whose brightness
// and opacity fall from its middle to nothing at its rim, or (cone) a
// light even haze along the beam.
bool writeLightTexture(const char* name, uint8_t red, uint8_t green, uint8_t blue, bool cone) {
  CImageFile image;
  image.setFile("art", name);
  if (!image.create(64, 64, 8, 1)) return fail(std::string("cannot make ") + name);
  for (int i = 0; i < 256; ++i) {
    image.palette[i][0] = uint8_t(red * i / 255);
    image.palette[i][1] = uint8_t(green * i / 255);
    image.palette[i][2] = uint8_t(blue * i / 255);
  }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float dx = (float(x) - 31.5f) / 31.5f, dy = (float(y) - 31.5f) / 31.5f;
      const float glow = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      const int level = cone ? 160 + (x * 7 + y * 13) % 48 : int(255.0f * glow * glow + 0.5f);
      image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = uint8_t(level);
      image.opacity[size_t(y) * size_t(image.opacityPitch) + size_t(x)] = uint8_t(level);
    }
  char error[256];
  return image.save(error, sizeof error) || fail(std::string(name) + ": " + error);
}

// 64 x 64 palettised texture of one colour, lighter towards its top.
bool writeTexture(const char* name, uint8_t red, uint8_t green, uint8_t blue) {
  CImageFile image;
  image.setFile("art", name);
  if (!image.create(64, 64, 8, 0)) return fail(std::string("cannot make ") + name);
  for (int i = 0; i < 256; ++i) {
    const int shade = i / 8 - 16;
    image.palette[i][0] = uint8_t(std::clamp(red + shade, 0, 255));
    image.palette[i][1] = uint8_t(std::clamp(green + shade, 0, 255));
    image.palette[i][2] = uint8_t(std::clamp(blue + shade, 0, 255));
  }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = uint8_t(255 - y * 4);
  char error[256];
  return image.save(error, sizeof error) || fail(std::string(name) + ": " + error);
}

bool writeTruckFile() {
  static CVehicle truck;
  truck.truckVersion = 3;
  std::snprintf(truck.truckModel, sizeof truck.truckModel, "Sample Pickup");
  const char* bodies[3] = {"samplel.smf", "samplem.smf", "sampleh.smf"};
  const char* wheels[3] = {"wheell.smf", "wheelm.smf", "wheelh.smf"};
  for (int level = 0; level < kTruckDetailLevels; ++level) {
    std::snprintf(truck.bodyModelName[level], sizeof truck.bodyModelName[level], "%s", bodies[level]);
    std::snprintf(truck.tireModelNameL[level], sizeof truck.tireModelNameL[level], "%s", wheels[level]);
    std::snprintf(truck.tireModelNameR[level], sizeof truck.tireModelNameR[level], "%s", wheels[level]);
    for (STextureRef* dirt : {&truck.wheelDirtTextureL[level], &truck.wheelDirtTextureR[level]})
      std::snprintf(dirt->name, sizeof dirt->name, "TDIRT.RAW");
  }
  std::snprintf(truck.bodyDirtTexture.name, sizeof truck.bodyDirtTexture.name, "BODYDIRT.RAW");
  truck.frontSuspType = truck.rearSuspType = 1;
  truck.tireModelScale = 1.05f;
  // Front right, front left, rear right, rear left.
  const float x[4] = {3.3f, -3.3f, 3.3f, -3.3f}, z[4] = {5.2f, 5.2f, -5.0f, -5.0f};
  for (int i = 0; i < 4; ++i) {
    truck.wheel(i).static_bpos = CVector(x[i], 1.4f, z[i]);
    truck.wheel(i).radius = 1.4f;
    truck.wheel(i).width = 1.0f;
  }
  // Headlights, brake lights (tail lights while not braking) and reverse
  // lights in front of their lenses; the brake lights turn a little outwards.
  struct SLight {
    int type;
    CVector place;
    float radius, heading, pitch, coneLength, coneBase, coneRim;
    const char *cone, *source;
  };
  const float aimDown = -10.0f * kPi / 180.0f, outwards = 15.0f * kPi / 180.0f;
  const SLight lights[] = {
      {kTruckLightHead, {-2.1f, 2.65f, 8.2f}, 1.25f, 0.0f, aimDown, 75.0f, 0.7f, 11.0f, "lgtcnew1.raw", "lgtsrcw1.raw"},
      {kTruckLightHead, {2.1f, 2.65f, 8.2f}, 1.25f, 0.0f, aimDown, 75.0f, 0.7f, 11.0f, "lgtcnew1.raw", "lgtsrcw1.raw"},
      {kTruckLightBrake, {-2.5f, 2.65f, -8.2f}, 0.8f, kPi + outwards, 0.0f, 0.0f, 0.0f, 0.0f, "", "lgtsrcr1.raw"},
      {kTruckLightBrake, {2.5f, 2.65f, -8.2f}, 0.8f, kPi - outwards, 0.0f, 0.0f, 0.0f, 0.0f, "", "lgtsrcr1.raw"},
      {kTruckLightReverse, {-1.9f, 2.65f, -8.2f}, 0.6f, kPi, 0.0f, 0.0f, 0.0f, 0.0f, "", "lgtsrcw1.raw"},
      {kTruckLightReverse, {1.9f, 2.65f, -8.2f}, 0.6f, kPi, 0.0f, 0.0f, 0.0f, 0.0f, "", "lgtsrcw1.raw"},
  };
  truck.numberOfLights = int32_t(std::size(lights));
  for (int i = 0; i < truck.numberOfLights; ++i) {
    const SLight& from = lights[i];
    truckLightStruct& light = truck.lights[i];
    light.type = from.type;
    light.designPos = from.place;
    light.bitmapRadius = from.radius;
    light.designHeading = from.heading;
    light.designPitch = from.pitch;
    light.coneLength = from.coneLength;
    light.coneBaseRadius = from.coneBase;
    light.coneRimRadius = from.coneRim;
    std::snprintf(light.coneTexture.name, sizeof light.coneTexture.name, "%s", from.cone);
    std::snprintf(light.sourceBitmap.name, sizeof light.sourceBitmap.name, "%s", from.source);
  }
  truck.driverHead.initBPos = CVector(-1.2f, 3.6f, 0.6f);
  truck.whipAntenna.bPos = CVector(2.6f, 5.4f, -1.3f);
  truck.antenna = 1;
  COutStreamFile out;
  if (!out.openInDir("truck", "sample.trk", "wt")) return fail("cannot write truck\\sample.trk");
  return writeTruckDefinition(truck, &out) || fail("cannot write truck\\sample.trk");
}

bool writeModels() {
  bool ok = true;
  const char* bodies[3] = {"models/samplel.smf", "models/samplem.smf", "models/sampleh.smf"};
  const char* wheels[3] = {"models/wheell.smf", "models/wheelm.smf", "models/wheelh.smf"};
  const int sides[3] = {6, 10, 16};
  for (int level = 0; level < kTruckDetailLevels; ++level) {
    ok = ok && writeModelFile(bodies[level], writeMultiPartText(bodyParts(level)));
    ok = ok && writeModelFile(wheels[level], writeMultiPartText({wheelMesh(sides[level])}));
  }
  // The driver figure, seated facing backwards about its pivot (the draw turns it round).
  struct SFigure {
    const char* file;
    CVector lo, hi;
  };
  const SFigure figure[] = {
      {"models/helmet.smf", {-0.35f, -0.35f, -0.35f}, {0.35f, 0.35f, 0.35f}},
      {"models/Torso.smf", {-0.6f, -1.6f, -0.3f}, {0.6f, -0.4f, 0.3f}},
      {"models/LArmSt.smf", {-0.8f, -0.9f, -1.0f}, {-0.6f, -0.7f, -0.2f}},
      {"models/RArmSt.smf", {0.6f, -0.9f, -1.0f}, {0.8f, -0.7f, -0.2f}},
      {"models/RArmShF.smf", {0.6f, -1.0f, -0.9f}, {0.8f, -0.8f, -0.1f}},
      {"models/RArmShB.smf", {0.6f, -1.0f, -0.5f}, {0.8f, -0.8f, 0.3f}},
      {"models/StWheel.smf", {-0.6f, -0.9f, -1.2f}, {0.6f, 0.2f, -1.1f}},
  };
  for (const SFigure& f : figure)
    ok = ok && writeModelFile(f.file, writeMultiPartText({boxMesh("FIGURE", "DRIVER.RAW", f.lo, f.hi)}));
  return ok || fail("cannot write the truck models");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> arguments;
  const int done = readToolArguments(argc, argv, "make_sample_truck", "usage: make_sample_truck <game folder>\n", {},
                                     arguments, 1, 1);
  if (done >= 0) return done;
  std::error_code error;
  for (const char* folder : {"truck", "art", "models"}) fs::create_directories(fs::path(arguments[0]) / folder, error);
  fs::current_path(arguments[0], error);
  if (error) return fail(std::string("cannot enter ") + arguments[0]), 1;
  const bool ok = writeTruckFile() && writeModels() && writeTexture("TRUCK.RAW", 200, 60, 30) &&
                  writeTexture("TIRE.RAW", 40, 40, 40) && writeTexture("LIGHTS.RAW", 255, 250, 220) &&
                  writeTexture("DRIVER.RAW", 30, 60, 160) && writeTexture("BODYDIRT.RAW", 110, 85, 60) &&
                  writeTexture("TDIRT.RAW", 100, 80, 55) && writeLightTexture("lgtsrcw1.raw", 255, 250, 235, false) &&
                  writeLightTexture("lgtsrcr1.raw", 255, 40, 20, false) &&
                  writeLightTexture("lgtcnew1.raw", 255, 250, 225, true) &&
                  writeLightTexture("lgtcner1.raw", 255, 60, 40, true) && writeLightTexture("FLARE2.RAW", 255, 240, 200, false);
  if (!ok) return 1;
  std::printf("sample truck written in %s\n", arguments[0]);
  return 0;
}
