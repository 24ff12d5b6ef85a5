// Fixture pictures and fonts that the front ends' tests write into their
// temporary install folders: flat-coloured pictures and the small UI font.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx2d/image_file.h"
#include "platform/system_font.h"
#include "ui/font_writer.h"

// A palettised picture of one colour, side x side, in the format its name
// asks for; its folder is made when missing.
inline void writeFlatPicture(const std::string& path, int side, uint32_t rgb) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  CImageFile image;
  image.setPath(path.c_str());
  ASSERT_TRUE(image.create(side, side, 8, 0));
  image.palette[0][0] = uint8_t(rgb >> 16);
  image.palette[0][1] = uint8_t(rgb >> 8);
  image.palette[0][2] = uint8_t(rgb);
  char error[256] = "";
  ASSERT_TRUE(image.save(error, sizeof error)) << path << ": " << error;
}

// The small font "ui_small.raw" from the system's face, as the sample install makes it.
inline void writeSmallFont(const std::string& art) {
  std::string error;
  ASSERT_TRUE(writeSmallMenuFont(art, "DejaVu Sans", error)) << error;
}

