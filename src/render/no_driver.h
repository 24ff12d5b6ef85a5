// The renderer that draws nothing and presents nothing: every entry of the
// driver table accepts its call, and the video mode lends a frame of memory
// of its size, so that software drawing into a locked frame has somewhere to
// go. For runs whose frames no one looks at (the headless race command, the
// benchmarks, tests of what a race does rather than what it shows): a frame
// then costs only what the game does besides drawing.
#pragma once

// Fills the driver table with the accepting entries and marks the driver
// bound; APIsetVideoMode then starts it, APIkill frees its frame.
void bindNoDriver();
// True while the renderer that draws nothing is the bound driver: no frame
// drawn now will be shown.
bool noDriverBound();
