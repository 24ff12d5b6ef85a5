// The renderer driver binding: loads the driver library named by the
// renderer setting from the program's folder, resolves its APIDLL entries
// into gDriverTable, starts it, and wraps the driver calls of the screen,
// the 2D layer, the editor toolkit and the setup screen. When no driver can
// be bound the game draws with its own software renderer. Main thread only.
//
// Every other caller of the table tests an optional slot before calling it
// and, for drawing and state calls, calls only while gDriverActive is set.
#pragma once

#include <cstdint>

#include "drivers/common/driver_interface.h"
#include "platform/platform.h"

// Binding state.
extern SDriverTable gDriverTable;         // the 71 entries in slot order; null where not exported
extern void* gDriverLibrary;              // the loaded library, or null
extern plat::WindowHandle gDriverWindow;  // window last given to initRenderDriver
extern int32_t gSelectedCard;             // display adapter last given to APIselectCard
extern int32_t gDriverBound;              // entries resolved and the driver asked to start
extern int32_t gDriverActive;             // drawing goes through the driver
extern int32_t gDriverFrameLocked;        // the game drew into the driver's frame since the last present
extern int32_t gDriverDepth;              // bits per pixel of the driver's video mode

// The library file of a renderer setting: "fwrgl.so", "fwrdx8.so" or
// "fwrdx8tl.so" for those names with or without ".dll" or ".so" (any case);
// null for any other name.
const char* knownDriverFile(const char* rendererName);

// Binds and starts the driver of the renderer setting for the window (0:
// the window given last); 1 when bound and started. Any failure sets
// useDirect3D to 0; a library that loaded but did not start stays bound
// until the next APIkill, anything else leaves nothing loaded.
int initRenderDriver(plat::WindowHandle window);
// Frees the library, clears gDriverActive and gDriverBound and every slot.
void unloadRenderDriver();
// Shuts a bound driver down and unloads it; 1.
int APIkill();

// Video mode of the driver (depth at least 16; binds first when nothing is
// bound); 1 on success, 0 with gDriverActive clear.
int APIsetVideoMode(int width, int height, int depth);
// Leaves the driver's video mode; the driver's result, or 0 when not active.
int APIrestoreVideoMode();

// Lends the driver's frame to the game's software drawing (gScreenRows points
// into it, gDriverActive is clear); 1 when locked.
int APIlockFrame();
// Takes the frame back; release 0 keeps gDriverFrameLocked so that the next
// present knows the game drew into the driver's frame.
int APIunlockFrame(int release);
// As APIlockFrame, through the driver's screenshot lock when it has one.
int APIlockFrameForScreenshot();
// Presents; frameIsDriverOwned 0 first copies the software frame into the driver's.
int APItoggle(int frameIsDriverOwned);
// Clear the driver's colour and depth buffers.
int APIclear();
int APIclearZBuffer();
// Never allowed while a driver is active: a fatal error.
[[noreturn]] void APIclearWindow();

// Display adapters.
int APIselectCard(int index);
int APIbuildCardList(int32_t* count, const char** names, const char** descriptions, int32_t* vendorIds,
                     int32_t* deviceIds);
// Number of driver textures of a size.
int APIgetTextureInfo(int size);
// Passes a changed rectangle to drivers that take one; 1.
int APIsetDirtyRect(int left, int top, int right, int bottom);

// Wrappers that nothing in the program calls.
int APIisLoaded();
int APItoggleWindowMode();
int APIisInWindowMode();
int APIbeginScene();
int APIendScene();
int APIgetVideoMemory(int32_t* total, int32_t* second, int32_t* third);
// Loads and resolves the driver without starting it; 1 when every required entry is there.
int loadRenderDriver();
// Store a resolved entry; the required one marks the binding failed when it is null.
void storeRequiredExport(int slot, void* entry);
void storeOptionalExport(int slot, void* entry);
