// What the last minimap draw did (CCourse::drawMap, race/course_minimap.cpp):
// where the disc went, the map texture's centre, the rotation, the markers
// and the own marker's pulse.
#pragma once

#include <cstdint>

// The module the course minimap's fatal reports name.
constexpr const char* kCourseErrorFile = "core/course";

struct SMinimapState {
  int drawn = 0;                    // 1 when the last call drew
  float radius = 0.0f, centreX = 0.0f, centreY = 0.0f;
  float cosine = 1.0f, sine = 0.0f; // the map's rotation
  float discU = 0.0f, discV = 0.0f; // texture coordinates at the centre
  int discVertexCount = 0;
  int vertexCount = 0, triangleCount = 0;  // the markers' (3 vertices and 1 triangle each)
  int brightness = 263, step = 8;   // the own marker's green; above the range at start
};

extern SMinimapState gMinimap;

// The setting "gMapRotateFlag" (foundation/config/settings.h): the minimap turns with the truck.
int minimapRotateFlag();
