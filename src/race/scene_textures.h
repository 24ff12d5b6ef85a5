// Smaller services of the race's frame: the loading of every effect
// module's textures once a scene is loaded, the end of loading, the camera
// that takes over when a vehicle has finished, and the two debug read-outs
// drawn over the race.
#pragma once

#include <cstdint>

struct SViewState;
struct STextureRef;
class CVehicle;

constexpr int kTextureSizeClasses = 5;  // 32, 64, 128, 256 and 512 pixels
constexpr int kFrameRateRingSize = 20;  // frame rates the first read-out averages

// The driver's cached textures of each size at race start.
extern int32_t gStartTextureCounts[kTextureSizeClasses];
// The logo shown over the automatic demo playback.
extern STextureRef gLogoTexture;

// Loads the textures of the loaded scene, group by group, each group a
// step of the loading indicator.
void loadSceneTextures();
// The end of loading: ends the loading indicator and makes the on-screen
// fonts again (when there are any) with accelerated drawing.
void finishSceneLoad();
// Records how many textures of each size the driver holds.
void recordTextureCounts();
// When the vehicle has finished: the view follows the player's vehicle (in
// a network race the first vehicle still racing, or a later one still
// racing in a better place) in RaceCam.
void setFinishCamera(SViewState* view, CVehicle* vehicle);

// The first debug read-out: polygon counts, the watched vehicle's place and
// heading, this frame's rate and the average of the last 20.
void drawDebugReadout();
// The second: the first, then the debug font's lines on the view, the
// terrain, the counts against their limits and the texture statistics.
void drawSecondDebugReadout();
// The frame rates held for the average (oldest first) and their count; for tests.
int frameRateHistory(float* rates);
void clearFrameRateHistory();

// Empty hooks: after a scene is loaded or restored, and the UI frame's game hook.
// (sceneResetHook and gameUiHook are declared with the race hooks.)
