// The scene effects' share of a race frame, in the race loop's order: the
// vegetation pass and the object paths early in the frame, then the puffs,
// skid marks, rain, wakes and debris, the vehicles' debris and leaves after
// the vehicle statistics; their texture loads and their clearing at a race's start.
#pragma once

// Loads the puff, tread, spray, wake and particle textures (the race's texture load).
void loadEffectTextures();
// Every puff, mark, spray and wake gone (before a race's first frame).
void clearEffects();
// Right after the sim list is built: the scrub is pressed down and, when
// pathsMove (the race runs), the object paths move.
void updateEffectsEarly(bool pathsMove);
// After the race rules: puffs (smokeEffectFlag), skid marks (tireTrackFlag),
// the rain, wakes and spray (smokeEffectFlag) and the particles, by seconds
// of frame time.
void updateEffects(float seconds);
// After the vehicle statistics: every vehicle throws its debris and leaves.
void throwVehicleDebris(float seconds);
// The effect passes of the scene draw between the display list and the water,
// and after the water, and after the lights.
void drawEffectsAfterObjects();
void drawEffectsAfterWater();
void drawEffectsAfterLights();
