// The truck showroom's data for the sample install, made by code: the
// garage model "models\garage.smf" (a room 80 ft square round the world
// origin, walls 24 ft high, open above, every face looking into the room;
// its floor in the marble texture, in tiles 10 ft square, its walls in dark slate panels), the two
// floor textures, "MARBFLR.RAW" (dark marble with black veins) and
// "GLOSS2.RAW" (a soft sheen), and the walls' "GARWALL.RAW", as 64 x 64
// palettised pictures with their palettes. The screens' grey headings lie
// over the walls at the top of the screen: the dark slate keeps them readable.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/vector.h"
#include "gfx2d/image_file.h"
#include "render/model_writer.h"

namespace sample_showroom {

// Adds a quad a b c d (in order round its edge) facing along the normal:
// a face's front is the side its first two edges turn towards.
inline void addQuad(SMeshDescription& mesh, const CVector (&corner)[4], const CVector& normal, float tiles) {
  const uint16_t first = uint16_t(mesh.vertices.size());
  const float uv[4][2] = {{0, 0}, {tiles, 0}, {tiles, tiles}, {0, tiles}};
  for (int i = 0; i < 4; ++i)
    mesh.vertices.push_back(
        SVertex{corner[i].x, corner[i].y, corner[i].z, normal.x, normal.y, normal.z, uv[i][0], uv[i][1]});
  const CVector e1 = corner[1] - corner[0], e2 = corner[2] - corner[0];
  const CVector cross(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
  const bool along = cross.x * normal.x + cross.y * normal.y + cross.z * normal.z > 0.0f;
  const uint16_t a = first, b = uint16_t(first + 1), c = uint16_t(first + 2), d = uint16_t(first + 3);
  if (along) mesh.faces.insert(mesh.faces.end(), {a, b, c, a, c, d});
  else mesh.faces.insert(mesh.faces.end(), {a, c, b, a, d, c});
}

inline std::vector<SMeshDescription> garageModel() {
  constexpr float kHalf = 40.0f, kHigh = 24.0f;
  SMeshDescription floor;
  floor.name = "FLOOR";
  floor.texture = "MARBFLR.RAW";
  // The marble repeats eight times each way: one quad per repeat, each with
  // the whole texture, so that no renderer has to wrap it.
  constexpr int kTiles = 8;
  constexpr float kTile = 2.0f * kHalf / float(kTiles);
  for (int j = 0; j < kTiles; ++j)
    for (int i = 0; i < kTiles; ++i) {
      const float x0 = -kHalf + kTile * float(i), z0 = -kHalf + kTile * float(j);
      const float x1 = x0 + kTile, z1 = z0 + kTile;
      addQuad(floor, {CVector(x0, 0, z0), CVector(x1, 0, z0), CVector(x1, 0, z1), CVector(x0, 0, z1)}, CVector(0, 1, 0),
              1.0f);
    }
  SMeshDescription walls;
  walls.name = "WALLS";
  walls.texture = "GARWALL.RAW";
  const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const CVector p(s[i][0] * kHalf, 0, s[i][1] * kHalf), q(s[j][0] * kHalf, 0, s[j][1] * kHalf);
    const CVector mid = (p + q) * 0.5f;
    addQuad(walls, {p, q, q + CVector(0, kHigh, 0), p + CVector(0, kHigh, 0)}, CVector(-mid.x / kHalf, 0, -mid.z / kHalf),
            1.0f);
  }
  return {floor, walls};
}

// A 64 x 64 palettised picture in "art" whose palette runs from one colour
// (index 0) to another (index 255) and whose pixels a function chooses.
template <class F>
bool writeShadedPicture(const std::string& game, const char* name, const uint8_t from[3], const uint8_t to[3],
                        F index) {
  CImageFile image;
  image.setPath((game + "/art/" + name).c_str());
  if (!image.create(64, 64, 8, 0)) return false;
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) image.palette[i][c] = uint8_t(from[c] + (to[c] - from[c]) * i / 255);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = uint8_t(std::clamp(index(x, y), 0, 255));
  char error[256];
  return image.save(error, sizeof error) != 0;
}

// Writes the garage model and the two floor textures into the game folder
// (whose "art" and "models" folders exist); false when a file cannot be written.
inline bool writeShowroomData(const std::string& game) {
  constexpr float kTau = 6.28318531f;
  // A dark marble: the career status block's grey texts lie over this floor.
  const uint8_t vein[3] = {22, 22, 26}, stone[3] = {62, 58, 54};
  const uint8_t dull[3] = {20, 20, 24}, sheen[3] = {235, 235, 240};
  // Slate panels with darker seams; lit, they stay far darker than the
  // headings' grey (130, 130, 130).
  const uint8_t seam[3] = {22, 23, 28}, slate[3] = {70, 72, 82};
  return writeModelFile(game + "/models/garage.smf", writeMultiPartText(garageModel())) &&
         writeShadedPicture(game, "MARBFLR.RAW", vein, stone,
                            [=](int x, int y) {
                              const float a = kTau * float(x) / 64.0f, b = kTau * float(y) / 64.0f;
                              const float v = std::fabs(std::sin(a + 2.0f * b + 1.5f * std::sin(3.0f * a)));
                              return int(255.0f * std::clamp(v * 4.0f, 0.0f, 1.0f));
                            }) &&
         writeShadedPicture(game, "GLOSS2.RAW", dull, sheen,
                            [](int x, int y) {
                              const float d = std::hypot(float(x) - 24.0f, float(y) - 20.0f) / 45.0f;
                              return int(255.0f * std::clamp(1.0f - d, 0.0f, 1.0f));
                            }) &&
         writeShadedPicture(game, "GARWALL.RAW", seam, slate, [](int x, int y) {
           // Four panels across and two up, a faint grain within each.
           if (x % 16 == 0 || y % 32 == 0) return 0;
           return 200 + int(40.0f * std::sin(0.7f * float(y) + 0.3f * float(x % 16)));
         });
}

}  // namespace sample_showroom
