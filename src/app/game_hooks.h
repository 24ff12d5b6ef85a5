// The wiring of the engine's hooks to the game: every place where a lower
// library lets a higher one act (the settings sections of the game's modules,
// the display the window procedure repaints, the frame a waiting loop
// presents, the UI's services (units, tutorials, the game's UI hook, menu
// sound), the notices of the language choice, the truck the force effects feel, the screen the fixed-point
// module projects into, the cockpit gauges, the legacy renderer's race state,
// the fatal-error clean-up).
#pragma once

struct STruckForceInput;

// Registers every hook; the game's entry runs it before anything else.
void registerGameHooks();
// The hooks between the game's own libraries alone (registerGameHooks runs
// it first): the simulation's and the scene's share of the world's box
// classes, terrain and situation, the race's and the game sounds' answers to
// the simulation, the race's loading steps and its loading indicator on a new
// screen mode, the front end's truck display.
// The tools, benchmarks and fuzz targets run it before they load a level.
void registerGameLibraryHooks();
// What a fatal error shuts down (the 2D layer, the clock); registered once
// the window exists.
void registerFatalCleanup();

// The race and the player's truck as the force effects read them.
void readTruckForceInput(STruckForceInput& input);
