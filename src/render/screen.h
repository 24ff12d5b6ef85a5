// The screen: video modes, the software frame and depth buffers, the screen
// variables every drawing routine reads, the palette, frame presentation and
// focus handling. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kScreenRowTableMin = 1440;  // row tables hold at least this many entries

// Screen variables.
extern int32_t gScreenWidth;   // width of the drawing target in pixels
extern int32_t gScreenHeight;  // height in pixels
extern int32_t gScreenBpp;     // bits per pixel of the drawing target: 8, 16 or 32
extern uint8_t* gFrameBuffer;  // software frame: rows packed, width x bpp / 8 bytes each
extern uint8_t* gZBuffer;      // software depth buffer: 4 bytes a pixel, 16-byte aligned
// Entry y is the first byte of row y of the drawing target (the pitch is the
// difference of entries 1 and 0); entries at and past the height are null.
extern uint8_t** gScreenRows;
extern uint8_t** gZRows;          // entry y is the first byte of row y of gZBuffer
extern int32_t gScreenRowCount;   // entries in gScreenRows and gZRows (at least the height)

// Colour format of a screen pixel: per channel the position of its lowest bit,
// the divisor that brings an 8-bit component down to the channel, and the
// number of low bits that divisor drops (32 for a channel the format lacks).
extern int32_t gRedShift, gRedScale, gRedLoss;
extern int32_t gGreenShift, gGreenScale, gGreenLoss;
extern int32_t gBlueShift, gBlueScale, gBlueLoss;

extern int32_t gBackBufferDirty;        // the back buffer holds a finished frame: present flips
extern int32_t gAccelerationRequested;  // the renderer driver's mode has been asked for

// Takes the display for the main window and allocates the buffers for the
// current variables; called once by the 2D start-up. Returns 1.
int initVideo();
// Sets a video mode (8, 16 or 32 bits); 1 on success, 0 when it cannot be set
// (the previous mode, buffers and variables are then kept).
int setScreenResolution(int width, int height, int bpp);
// Switches to the renderer driver's video mode / back to the software screen.
void setAccelerationMode();
void clearAccelerationMode();
// Lends the back buffer for direct drawing through gScreenRows / takes it back.
void openScreenDevice();
void closeScreenDevice();
// Fills the colour-format variables from the screen's pixel format.
void setColorTable16();
// Gives the current 256-colour palette to the screen.
void setpal();
// Shows the finished frame, then pumps window messages.
void presentScreen();
// Clears the frame being drawn to black.
void clearScreen();
// Window-procedure hooks: focus lost, focus back (or surfaces lost), repaint request.
void videoMinimize();
void videoRestore();
void videoRepaint();

// Steps shared with the 2D layer's start-up and shutdown.
// Releases the palette object, the back buffer and the front surface.
void releaseScreenSurfaces();
// Releases everything and gives the display back to the desktop.
void releaseDirectDraw();
// Releases everything and takes the display for the main window again.
void recreateDirectDraw();
// Allocates the frame and depth buffers for the screen variables and builds the row tables.
void allocateScreenBuffers();
// Frees both buffers (the row tables then hold nothing).
void freeScreenBuffers();
// Points the row tables at the frame and depth buffers.
void buildRowTables();
// Index of the highest set bit of a word; 32 for zero.
int32_t highestSetBit(uint32_t value);
