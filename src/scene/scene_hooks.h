// The scene's share of the world's hooks: the drawing of the box classes
// (slots 2 and 8, the vehicle's as its truck), the terrain draw's share of
// the terrain's life, and the situation listener that releases the scene's
// hold on a level (the wildlife model, the particles, the display list).
#pragma once

// Registers them; src/app runs it at start-up.
void registerSceneHooks();
