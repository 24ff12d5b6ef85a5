// The computer drivers of the sample install: the roster that
// make_sample_race writes into "data\drivers.txt" and the faces
// ("Driver Image:") that make_sample_menus paints into art\, so every
// picture the roster names is there.
#pragma once

#include <cstdint>

namespace sample_drivers {

struct SDriver {
  const char* name;
  const char* team;
  const char* colour;    // "r,g,b" of the truck's paint
  const char* portrait;  // the face picture
  float springs, aggressiveness;
  uint8_t skin[3], hair[3], shirt[3];  // the face's colours
};

inline constexpr SDriver kDrivers[] = {
    {"Rusty Vance", "Dust Devils", "200,60,30", "rusty.tif", 0.5f, 0.7f, {224, 172, 140}, {170, 80, 40}, {200, 60, 30}},
    {"Marla Quinn", "Dust Devils", "40,120,220", "marla.tif", 0.4f, 0.5f, {236, 196, 170}, {40, 30, 20}, {40, 120, 220}},
    {"Hank Dorsey", "Lakeside Racing", "255,255,0", "hank.tif", 0.6f, 0.8f, {200, 150, 110}, {120, 120, 120},
     {220, 200, 30}},
    {"Juno Park", "Lakeside Racing", "128,128,128", "juno.tif", 0.5f, 0.3f, {230, 190, 150}, {20, 20, 30},
     {128, 128, 128}},
    {"Cal Brody", "Gravel Works", "255,0,0", "cal.tif", 0.5f, 0.6f, {180, 130, 90}, {90, 60, 30}, {220, 30, 30}},
    {"Tess Okafor", "Gravel Works", "100,170,255", "tess.tif", 0.7f, 0.4f, {120, 80, 55}, {30, 20, 15},
     {100, 170, 255}},
    {"Wade Lund", "Dust Devils", "0,0,0", "wade.tif", 0.5f, 0.9f, {226, 180, 150}, {220, 200, 120}, {40, 40, 40}},
    {"Nell Ashby", "Lakeside Racing", "255,255,255", "nell.tif", 0.3f, 0.5f, {240, 205, 180}, {150, 50, 30},
     {235, 235, 235}},
};

}  // namespace sample_drivers
