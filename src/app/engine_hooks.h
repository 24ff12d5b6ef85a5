// The hooks through which the engine libraries reach the game above them.
#pragma once

// Registers every engine hook with the game's own routines; start-up runs it first.
void registerEngineHooks();
