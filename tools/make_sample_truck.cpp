// Writes the sample trucks into an install folder with the game's own
// writers: the parts catalogue "parts\parts.txt" and "parts\parts.loc", the
// truck files "truck\sample.trk" (a pickup) and "truck\hauler.trk" (a
// longer, heavier full-size truck of a make the career dealer sells), their body models of three detail levels (the
// least detailed with its far parts BODYL and BEDCOVRL, every level with its
// headlight, brake and reverse lenses, the most detailed with its skid plate,
// fog lights and winch drum for the parts), the wheel models, the driver figure models,
// the tyre, dirt and lens textures, and the light textures (glows, beams and
// the headlight flare) in "art". The hauler's running gear is of the 4-link
// kind: its bars and shock absorbers are drawn from the textures "AXLEBAR.RAW"
// and "SHOCK.RAW", and its drive shafts from the shared model "drvshaft.smf". Each truck carries paint colours; the
// body's paint texture "TRUCK.RAW" (512 x 512 with its palette and opacity
// plane, and the gloss map "TRUCK_BUMP.TIF") is what the game recolours in
// the colour a truck is given.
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
#include "foundation/system/text_format.h"
#include "gfx2d/image_file.h"
#include "app/game_hooks.h"
#include "render/model_writer.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_file.h"
#include "sim/vehicle.h"
#include "tool_options.h"

namespace {

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265358979f;
// The wheels' tyre radius and the height of their centres in the body's frame.
constexpr float kTyreRadius = 1.4f;
constexpr float kWheelCentreHeight = 1.4f;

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
  const float r = kTyreRadius, w = 0.5f;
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

// The body of one detail level: a truck of 6 ft wide and 2 x half long with
// a cab, lenses at the front and rear; the least detailed names its far
// parts, the most detailed carries the models of the catalogue's parts.
std::vector<SMeshDescription> bodyParts(int level, float half) {
  std::vector<SMeshDescription> parts;
  const bool least = level == 0;
  const float f = half, r = -half;
  parts.push_back(boxMesh(least ? "BODYL" : "BODY", "TRUCK.RAW", {-3.0f, 1.0f, r}, {3.0f, 3.2f, f}));
  if (least) {
    parts.push_back(boxMesh("BEDCOVRL", "TRUCK.RAW", {-2.8f, 3.2f, -1.5f}, {2.8f, 5.4f, 3.0f}));
  } else {
    // The cab: its lower half, a roof on four pillars, open windows between
    // them so the driver shows.
    parts.push_back(boxMesh("CLADFR", "TRUCK.RAW", {-2.8f, 3.2f, -1.5f}, {2.8f, 3.9f, 3.0f}));
    parts.push_back(boxMesh("RFRACK", "TRUCK.RAW", {-2.8f, 5.1f, -1.5f}, {2.8f, 5.4f, 3.0f}));
    for (const float x : {-2.8f, 2.55f})
      for (const float z : {-1.5f, 2.75f})
        parts.push_back(boxMesh("SUPPORT", "TRUCK.RAW", {x, 3.9f, z}, {x + 0.25f, 5.1f, z + 0.25f}));
  }
  if (level == 2) {
    parts.push_back(boxMesh("BUMPERF", "TIRE.RAW", {-3.1f, 0.9f, f - 0.1f}, {3.1f, 1.5f, f + 0.4f}));
    parts.push_back(boxMesh("SKID", "TIRE.RAW", {-2.0f, 0.7f, f - 3.0f}, {2.0f, 0.9f, f}));
    // The winch drum in front of the bumper; its cable leaves at the front face.
    parts.push_back(boxMesh("WINCH", "TIRE.RAW", {-0.8f, 0.95f, f + 0.4f}, {0.8f, 1.45f, f + 0.9f}));
    parts.push_back(boxMesh("FOGB1", "LIGHTS.RAW", {-2.0f, 1.0f, f + 0.4f}, {-1.7f, 1.3f, f + 0.5f}));
    parts.push_back(boxMesh("FOGB2", "LIGHTS.RAW", {1.7f, 1.0f, f + 0.4f}, {2.0f, 1.3f, f + 0.5f}));
  }
  parts.push_back(boxMesh("LIGHTHL", "LIGHTS.RAW", {-2.6f, 2.4f, f}, {-1.6f, 2.9f, f + 0.15f}));
  parts.push_back(boxMesh("LIGHTHR", "LIGHTS.RAW", {1.6f, 2.4f, f}, {2.6f, 2.9f, f + 0.15f}));
  parts.push_back(boxMesh("LIGHTBL", "LIGHTS.RAW", {-2.8f, 2.4f, r - 0.15f}, {-2.2f, 2.9f, r}));
  parts.push_back(boxMesh("LIGHTBR", "LIGHTS.RAW", {2.2f, 2.4f, r - 0.15f}, {2.8f, 2.9f, r}));
  parts.push_back(boxMesh("LIGHTRL", "LIGHTS.RAW", {-2.1f, 2.4f, r - 0.15f}, {-1.7f, 2.9f, r}));
  parts.push_back(boxMesh("LIGHTRR", "LIGHTS.RAW", {1.7f, 2.4f, r - 0.15f}, {2.1f, 2.9f, r}));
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

// The body paint of the sample trucks. Its base colour fills the texture but
// for a shaded band at the bottom; every texel is painted (opaque), so the
// whole body takes the colour a truck is given. Read at 256 x 256 for the
// least detailed model, its first rows are all base colour.
constexpr int kPaintSide = 512;
constexpr int kPaintBase = 128;                 // palette index of the base colour
const uint8_t kPaintColour[3] = {200, 60, 30};  // the base colour: hue 10.6, saturation 85, value 78

bool writePaintTexture() {
  CImageFile image;
  image.setFile("art", "TRUCK.RAW");
  if (!image.create(kPaintSide, kPaintSide, 8, 1)) return fail("cannot make TRUCK.RAW");
  // Entry i is the base colour shaded by (i - 128) / 8, one hue for all.
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) image.palette[i][c] = uint8_t(std::clamp(kPaintColour[c] + (i - kPaintBase) / 8, 0, 255));
  for (int y = 0; y < kPaintSide; ++y)
    for (int x = 0; x < kPaintSide; ++x) {
      const int shade = y < kPaintSide - 64 ? kPaintBase : kPaintBase - (y - (kPaintSide - 64)) * 2;
      image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = uint8_t(shade);
      image.opacity[size_t(y) * size_t(image.opacityPitch) + size_t(x)] = 255;
    }
  char error[256];
  if (!image.save(error, sizeof error)) return fail(std::string("TRUCK.RAW: ") + error);
  // The gloss map the recolouring reads when reflections are switched on: an
  // even, half-strong gloss.
  CImageFile gloss;
  gloss.setFile("art", "TRUCK_BUMP.TIF");
  if (!gloss.create(32, 32, 32, 1)) return fail("cannot make TRUCK_BUMP.TIF");
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) gloss.setPixel(x, y, 0x80808080u);
  return gloss.save(error, sizeof error) || fail(std::string("TRUCK_BUMP.TIF: ") + error);
}

// A paint colour: the turn of hue (degrees) and the changes of saturation
// and value (percent) the recolouring applies to the base colour, the colour
// that gives (red, green, blue) and its name.
struct SPaint {
  float hsv[3];
  float rgb[3];
  const char* name;
};

const SPaint kPickupPaints[] = {
    {{0, 0, 0}, {200, 60, 30}, "Sunset Red"},
    {{200, 0, 0}, {30, 113, 200}, "Lagoon Blue"},
    {{110, -10, -10}, {43, 174, 44}, "Cactus Green"},
    {{30, -45, 10}, {225, 196, 135}, "Desert Sand"},
    {{220, -20, -50}, {25, 32, 72}, "Midnight"},
};
const SPaint kHaulerPaints[] = {
    {{18, 0, 10}, {225, 125, 33}, "Canyon Orange"},
    {{190, -25, 10}, {90, 179, 225}, "Sky Blue"},
    {{0, -80, -45}, {85, 81, 80}, "Graphite"},
    {{45, 0, 15}, {238, 223, 35}, "Dune Yellow"},
};

// One catalogue entry as the sample catalogue lists it.
struct SSamplePart {
  const char* code;
  const char* category;
  int price;
  float mods[6];  // aero, brake, cg, tire CF, torque, weight
  const char* models;
  const char* prerequisites;
  const char* incompatible;
  const char* name;
  const char* description;
  const char* team = "";  // the racing team whose members alone may buy it
};

const SSamplePart kParts[] = {
    {"RaceBrakes", "Brakes", 900, {0, 0.2f, 0, 0, 0, 0}, "", "", "", "Race brakes", "Bigger discs all round."},
    {"Skidplates", "Chassis", 400, {0, 0, 0, 0, 0, 120}, "SKID", "", "", "Skid plates", "Steel under the engine."},
    {"Antenna", "Appearance", 60, {0, 0, 0, 0, 0, 0}, "ANTENNA", "", "", "Whip antenna", "A tall whip on the roof."},
    {"FogLights", "Lights", 250, {0.01f, 0, 0, 0, 0, 15}, "FOGB1 FOGB2", "", "", "Fog lights",
     "Two low lamps for fog and dust."},
    {"DrivingLights", "Lights", 300, {0.01f, 0, 0, 0, 0, 20}, "", "", "", "Driving lights", "Wider headlight beams."},
    {"Turbocharger", "Engine", 2500, {0, 0, 0, 0, 0.15f, 0.01f}, "", "", "Supercharger", "Turbocharger",
     "More air, more torque."},
    {"Supercharger", "Engine", 3000, {0, 0, 0, 0, 0.2f, 0.02f}, "", "", "Turbocharger", "Supercharger",
     "Boost from the crankshaft."},
    {"4LiftKit", "Suspension", 1200, {0.02f, 0, 0, 0, 0, 80}, "", "Skidplates", "DropKit", "4-inch lift kit",
     "Stands the body 4 inches higher."},
    {"DropKit", "Suspension", 700, {-0.02f, 0, 0, 0, 0, 20}, "", "", "*LiftKit", "Drop kit",
     "Lowers the body 4 inches."},
    {"Winch9", "Chassis", 1100, {0.01f, 0, 0, 0, 0, 70}, "WINCH", "", "", "Winch (2500 lb)",
     "A light winch on the front bumper with 50 ft of cable."},
    // The engine computer that three parts need; the race tune at the end
    // of the chain engine computer, performance chip, race tune.
    {"ECU", "Electronics", 800, {0, 0, 0, 0, 0, 2}, "", "", "", "Engine computer",
     "A programmable engine control unit."},
    {"PerfChip", "Electronics", 600, {0, 0, 0, 0, 0.05f, 0}, "", "ECU", "", "Performance chip",
     "Sharper timing and fuel maps. Needs the engine computer."},
    {"ColdAirIntake", "Engine", 450, {0, 0, 0, 0, 0.03f, 3}, "", "ECU", "", "Cold air intake",
     "Cooler, denser air for the engine. Needs the engine computer."},
    {"TractionControl", "Electronics", 900, {0, 0, 0, 0.03f, 0, 4}, "", "ECU", "", "Traction control",
     "Cuts the power when a wheel spins. Needs the engine computer."},
    {"RaceTune", "Engine", 1500, {0, 0, 0, 0, 0.08f, 0}, "", "PerfChip & ( Turbocharger | Supercharger )", "", "Race tune",
     "A tune for boosted engines. Needs the performance chip and a turbocharger or a supercharger."},
    {"TeamDecals", "Appearance", 150, {0, 0, 0, 0, 0, 0}, "", "", "", "Lakeside team decals",
     "The colours of Lakeside Racing, for its members only.", "Lakeside Racing"},
};

bool writeCatalogue() {
  COutStreamFile txt, loc;
  if (!txt.openInDir("parts", "parts.txt", "wt") || !loc.openInDir("parts", "parts.loc", "wt"))
    return fail("cannot write the parts catalogue");
  const int count = int(sizeof kParts / sizeof kParts[0]);
  bool ok = streamPrintf(&txt, "Dunecrest parts catalogue\n%d\n", count) > 0;
  ok &= streamPrintf(&loc, "Dunecrest part names\n%d\n", count) > 0;
  static const char* const kLabels[6] = {"Aero", "Brake", "CG", "Tire CF", "Torque", "Weight"};
  for (int i = 0; i < count; ++i) {
    const SSamplePart& p = kParts[i];
    ok &= streamPrintf(&txt, "----\npart %d\n----\nCode\n%s\nCategory\n%s\nPrice\n%d\n", i + 1, p.code, p.category,
                       p.price) > 0;
    for (int m = 0; m < 6; ++m) ok &= streamPrintf(&txt, "%s\n%g\n", kLabels[m], double(p.mods[m])) > 0;
    ok &= streamPrintf(&txt, "Models\n%s\nPrerequisites\n%s\nIncompatible parts\n%s\nIncompatible trucks\n\n"
                             "Team\n%s\n\n\n",
                       p.models, p.prerequisites, p.incompatible, p.team) > 0;
    ok &= streamPrintf(&loc, "----\npart %d\n%s\nDescription\n%s\n", i + 1, p.name, p.description) > 0;
  }
  return ok || fail("cannot write the parts catalogue");
}

// What the dealer's sheet and the vehicle list tell of a truck beside its
// body: its engine layout (an index of the layout names, 7 "V6", 9 "V8"),
// displacement in litres, top speed and its acceleration and handling
// ratings (0 to 1).
struct SCatalogueFigures {
  int engineLayout;
  float litres, topSpeed, acceleration, handling;
};

// The corners of the box round every vertex of the most detailed body.
void bodyBounds(float half, CVector& lo, CVector& hi) {
  lo = CVector(1e9f, 1e9f, 1e9f);
  hi = CVector(-1e9f, -1e9f, -1e9f);
  for (const SMeshDescription& part : bodyParts(2, half))
    for (const SVertex& v : part.vertices) {
      lo = CVector(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
      hi = CVector(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
}

// A truck on the catalogue: its body half-length, wheel places, engine and stock parts.
// The 4-link running gear of a truck: bar and shock textures, the frame
// ends of the bars and the point the drive shafts leave the frame. Both lie
// below the body, so the bars and shafts show under it.
struct SLinkGear {
  const char* barTexture;
  const char* shockTexture;
  CVector barFrameEnd;
  CVector driveShaftStart;
};

bool writeTruck(const char* file, const char* name, const char* make, const char* truckClass, const char* base,
                float half, float wheelZ, float weight, const SCatalogueFigures& figures,
                std::initializer_list<const char*> stock, const SPaint* paints, int paintCount,
                const SLinkGear* linkGear = nullptr) {
  static CVehicle truck;
  truck.setDefaults();
  std::snprintf(truck.truckName, sizeof truck.truckName, "%s", name);
  std::snprintf(truck.truckMake, sizeof truck.truckMake, "%s", make);
  std::snprintf(truck.truckModel, sizeof truck.truckModel, "%s", name);
  std::snprintf(truck.truckClass, sizeof truck.truckClass, "%s", truckClass);
  truck.truckQuickClass = 1;  // the rookie class of the quick race's vehicle list
  truck.truckCost = 18000;
  truck.truckModelYear = 2001;
  // The measures the catalogue shows: the body's length and width as its
  // model has them, its height from the ground under the wheels to the roof.
  CVector bodyLo, bodyHi;
  bodyBounds(half, bodyLo, bodyHi);
  truck.truckLength = bodyHi.z - bodyLo.z;
  truck.truckWidth = bodyHi.x - bodyLo.x;
  truck.truckHeight = bodyHi.y - kWheelCentreHeight + kTyreRadius;
  truck.truckTopSpeed = figures.topSpeed;
  truck.truckAcceleration = figures.acceleration;
  truck.truckHandling = figures.handling;
  truck.eng.type = figures.engineLayout;
  truck.eng.displacement = figures.litres;
  std::snprintf(truck.truckModelBaseName, sizeof truck.truckModelBaseName, "%s.smf", base);
  std::snprintf(truck.tireModelBaseName, sizeof truck.tireModelBaseName, "wheel");
  truck.axleModelName[0] = truck.shockTextureName[0] = truck.barTextureName[0] = 0;
  if (linkGear) {
    copyText(truck.barTextureName, sizeof truck.barTextureName, linkGear->barTexture);
    copyText(truck.shockTextureName, sizeof truck.shockTextureName, linkGear->shockTexture);
    truck.axlebarOffset = linkGear->barFrameEnd;
    truck.driveshaftPos = linkGear->driveShaftStart;
  }
  truck.frontSuspType = truck.rearSuspType = 1;
  // Front right, front left, rear right, rear left.
  const float x[4] = {3.3f, -3.3f, 3.3f, -3.3f}, z[4] = {wheelZ, wheelZ, -wheelZ, -wheelZ};
  for (int i = 0; i < 4; ++i) {
    truck.wheel(i).static_bpos = CVector(x[i], kWheelCentreHeight, z[i]);
    truck.staticZ[i] = z[i];
    truck.wheel(i).origCF = truck.wheel(i).CF = 1.75f;
    truck.wheel(i).spring_arm = 1.0f;
  }
  truck.faxle.maxangle = truck.raxle.maxangle = 0.6f;
  truck.faxle.maxcompr = truck.raxle.maxcompr = 1.0f;
  truck.faxle.spring_rate = truck.raxle.spring_rate = 3000.0f;
  truck.faxle.torque_pct = truck.raxle.torque_pct = 0.5f;
  truck.faxle.axleBias = truck.raxle.axleBias = 0.5f;
  truck.xm.final_drive = truck.xm.finalDriveStock = 1.0f;
  truck.xm.axle_ratio = 4.1f;
  truck.eng.maxHP = 300.0f;
  truck.eng.maxHPRPM = 4800.0f;
  truck.eng.maxTorque = 390.0f;
  truck.eng.maxTorqueRPM = 3200.0f;
  truck.eng.redline = 6000.0f;
  truck.eng.torqueTableCount = 13;
  static const float kTorque[13] = {150, 240, 300, 340, 370, 385, 390, 385, 370, 350, 320, 280, 230};
  for (int k = 0; k < 13; ++k) truck.eng.torqueTable[k] = kTorque[k] * 1.5f;
  truck.eng.maxHP *= 1.5f;
  truck.eng.maxTorque *= 1.5f;
  truck.fuel.weight = 150.0f;
  truck.dry_weight = weight;
  const CVector lo(-3.0f, 1.0f, -half), hi(3.0f, 5.4f, half);
  const CVector scrape[12] = {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, 3.2f, hi.z},  {hi.x, 3.2f, hi.z},
                              {-2.8f, hi.y, 3.0f}, {2.8f, hi.y, 3.0f}, {-2.8f, hi.y, -1.5f}, {2.8f, hi.y, -1.5f},
                              {lo.x, 3.2f, lo.z},  {hi.x, 3.2f, lo.z}, {lo.x, lo.y, lo.z},  {hi.x, lo.y, lo.z}};
  for (int p = 0; p < 12; ++p) truck.ownScrapePoints[p + 1] = scrape[p];
  truck.driverHead.initBPos = CVector(-1.2f, 3.6f, 0.6f);
  truck.whipAntenna.bPos = CVector(2.6f, 5.4f, -1.3f);
  copyText(truck.instrumentCluster, sizeof truck.instrumentCluster, "");
  // Headlights, brake and reverse lights at the lenses.
  truck.numberOfLights = 0;
  struct SLight {
    int type;
    CVector pos;
    float heading;
  };
  // The brake lights turn a little outwards.
  constexpr float kOutwards = 15.0f * kPi / 180.0f;
  const SLight lights[] = {{kTruckLightHead, {-2.1f, 2.65f, half + 0.2f}, 0.0f},
                           {kTruckLightHead, {2.1f, 2.65f, half + 0.2f}, 0.0f},
                           {kTruckLightBrake, {-2.5f, 2.65f, -half - 0.2f}, kPi + kOutwards},
                           {kTruckLightBrake, {2.5f, 2.65f, -half - 0.2f}, kPi - kOutwards},
                           {kTruckLightReverse, {-1.9f, 2.65f, -half - 0.2f}, kPi},
                           {kTruckLightReverse, {1.9f, 2.65f, -half - 0.2f}, kPi}};
  for (const SLight& l : lights) {
    truckLightStruct& t = truck.lights[truck.numberOfLights++];
    t = truckLightStruct{};
    t.type = l.type;
    t.designPos = l.pos;
    t.bitmapRadius = l.type == kTruckLightHead ? 1.25f : 0.8f;
    t.designHeading = l.heading;
    t.designPitch = l.type == kTruckLightHead ? -0.17453f : 0.0f;
    if (l.type == kTruckLightHead) {
      t.coneLength = 75.0f;
      t.coneBaseRadius = 0.7f;
      t.coneRimRadius = 11.0f;
      copyText(t.coneTexture.name, sizeof t.coneTexture.name, "lgtcnew1.raw");
    }
    copyText(t.sourceBitmap.name, sizeof t.sourceBitmap.name, l.type == kTruckLightBrake ? "lgtsrcr1.raw" : "lgtsrcw1.raw");
  }
  truck.numStockParts = 0;
  for (const char* code : stock) {
    const int index = gPartsCatalogue.findPart(code);
    if (index < 0) return fail(std::string("no part ") + code);
    truck.stockPartList[truck.numStockParts++] = index;
  }
  truck.numColors = 0;
  for (int k = 0; k < paintCount && k < kMaxTruckColors; ++k) {
    SVehicleColor& c = truck.colorList[truck.numColors++];
    c = SVehicleColor{};
    for (int n = 0; n < 3; ++n) {
      c.hsv[n] = paints[k].hsv[n];
      c.rgb[n] = paints[k].rgb[n];
    }
    copyText(c.name, sizeof c.name, paints[k].name);
  }
  COutStreamFile out;
  if (!out.openInDir("truck", file, "wt")) return fail(std::string("cannot write truck\\") + file);
  return writeTruckFile(truck, &out) || fail(std::string("cannot write truck\\") + file);
}

bool writeTrucks() {
  static const SLinkGear kHaulerGear{"AXLEBAR.RAW", "SHOCK.RAW", CVector(1.3f, 0.75f, 0.55f), CVector(0.0f, 0.6f, 0.55f)};
  loadParts(gPartsCatalogue);
  if (gPartsCatalogue.partCount <= 0) return fail("the parts catalogue did not load");
  return writeTruck("sample.trk", "Sample Pickup", "Dunecrest", "Stock", "sample", 8.0f, 5.2f, 4200.0f,
                    {7, 4.3f, 98.0f, 0.6f, 0.7f}, {"Antenna", "Skidplates"}, kPickupPaints,
                    int(std::size(kPickupPaints))) &&
         writeTruck("hauler.trk", "Sample Hauler", "Chevrolet", "Full-size Truck", "hauler", 9.5f, 6.2f, 5600.0f,
                    {9, 5.7f, 92.0f, 0.5f, 0.5f}, {"FogLights", "DrivingLights"}, kHaulerPaints,
                    int(std::size(kHaulerPaints)), &kHaulerGear);
}

bool writeModels() {
  bool ok = true;
  struct SBody {
    const char* base;
    float half;
  };
  static const char* const kLevelSuffix[3] = {"0", "1", ""};
  for (const SBody& body : {SBody{"sample", 8.0f}, SBody{"hauler", 9.5f}})
    for (int level = 0; level < kTruckDetailLevels; ++level) {
      const std::string file = std::string("models/") + body.base + kLevelSuffix[level] + ".smf";
      ok = ok && writeModelFile(file.c_str(), writeMultiPartText(bodyParts(level, body.half)));
    }
  // Wheels of three detail levels, left and right alike.
  const char* const sizes[3] = {"08", "12", "16"};
  const int sides[3] = {6, 10, 16};
  for (int level = 0; level < kTruckDetailLevels; ++level)
    for (const char* side : {"l", "r"}) {
      const std::string file = std::string("models/wheel") + sizes[level] + side + ".smf";
      ok = ok && writeModelFile(file.c_str(), writeMultiPartText({wheelMesh(sides[level])}));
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
  // The drive shaft: a square tube 1 ft long about its middle, along z; the
  // draw stretches it from the frame to each axle.
  ok = ok && writeModelFile("models/drvshaft.smf",
                            writeMultiPartText({boxMesh("SHAFT", "SHAFT.RAW", {-0.18f, -0.18f, -0.5f}, {0.18f, 0.18f, 0.5f})}));
  return ok || fail("cannot write the truck models");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> arguments;
  const int done = readToolArguments(argc, argv, "make_sample_truck", "usage: make_sample_truck <game folder>\n", {},
                                     arguments, 1, 1);
  if (done >= 0) return done;
  registerGameLibraryHooks();  // the game's libraries reach each other through their hooks
  std::error_code error;
  for (const char* folder : {"truck", "art", "models", "parts"}) fs::create_directories(fs::path(arguments[0]) / folder, error);
  fs::current_path(arguments[0], error);
  if (error) return fail(std::string("cannot enter ") + arguments[0]), 1;
  const bool ok = writeCatalogue() && writeModels() && writeTrucks() && writePaintTexture() &&
                  writeTexture("TIRE.RAW", 40, 40, 40) && writeTexture("LIGHTS.RAW", 255, 250, 220) &&
                  writeTexture("DRIVER.RAW", 30, 60, 160) && writeTexture("AXLEBAR.RAW", 150, 150, 160) &&
                  writeTexture("SHOCK.RAW", 220, 200, 40) && writeTexture("SHAFT.RAW", 190, 190, 200) && writeTexture("sample_D.TIF", 110, 85, 60) &&
                  writeTexture("hauler_D.TIF", 110, 85, 60) && writeTexture("TIRE_D.TIF", 100, 80, 55) &&
                  writeLightTexture("lgtsrcw1.raw", 255, 250, 235, false) &&
                  writeLightTexture("lgtsrcr1.raw", 255, 40, 20, false) &&
                  writeLightTexture("lgtcnew1.raw", 255, 250, 225, true) &&
                  writeLightTexture("lgtcner1.raw", 255, 60, 40, true) &&
                  writeLightTexture("FLARE2.RAW", 255, 240, 200, false);
  if (!ok) return 1;
  std::printf("sample trucks and parts written in %s\n", arguments[0]);
  return 0;
}
