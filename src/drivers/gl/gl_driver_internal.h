// Shared between the parts of the OpenGL driver.
#pragma once

#include <cstdint>

// The useAGPFlag setting of the game (init block word 9); null before init.
extern int32_t* gGLUseAGPFlag;

// True when the driver's context exists and is current on this thread.
bool useGLContext();

// Forgets every texture entry without touching OpenGL (the context that
// owned the textures is gone or about to go).
void forgetGLTextures();
// Deletes every entry's texture in the current context and empties the table.
void deleteGLTextures();
