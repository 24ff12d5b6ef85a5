// The world passes of one view's scene, in the order the frame drawing
// runs them: fog colour, sky, terrain, sun glare, trees, the display list
// of world objects and vehicles, skid marks, water, scrub, wakes and spray,
// rain, lights, particles and smoke, and the birds while no replay plays.
// The race loop's scene draw
// and the level viewer both draw the world through it; the camera is the
// one updateView handed to the 3D front end.
#pragma once

// Draws the world for the current view (gCurrentView). withSky 0 leaves the
// sky box out (the sky setting off).
void drawWorldScene(int withSky);
