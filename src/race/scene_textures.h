// Scene textures, the finish camera and the debug read-outs. This is their
// least form: the scene's textures are those of the situation's objects and
// vehicles, the finish camera puts the view into RaceCam, and the texture
// counts of the driver are kept for the read-outs that will show them.
#pragma once

#include <cstdint>

struct SViewState;

constexpr int kTextureSizeClasses = 5;  // 32, 64, 128, 256 and 512 pixels

// The driver's cached textures of each size at race start.
extern int32_t gStartTextureCounts[kTextureSizeClasses];

// Loads the textures of the scene.
void loadSceneTextures();
// The end of the scene's loading: ends the loading indicator.
void finishSceneLoad();
// Records how many textures of each size the driver holds.
void recordTextureCounts();
// The camera of a vehicle that has finished.
void setFinishCamera(SViewState* view);
