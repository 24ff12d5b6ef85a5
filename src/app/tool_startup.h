// The start-up of the programs that run the game's modules without its
// front end: the headless race command and the level viewer. They start
// from the install folder (the current folder) in the game's own order, with
// a window but no menus, no sound device, controllers or network, and one
// renderer of three: the software renderer, a renderer driver of the install
// folder, or none at all (a driver that draws nothing and presents nothing,
// for runs whose frames no one looks at).
#pragma once

#include <string>

enum class EToolRenderer {
  kSoftware,  // the game's own software renderer
  kDriver,    // the driver library named in SToolStartup::driver
  kNone,      // nothing drawn: frames cost only what the game does besides drawing
};

struct SToolStartup {
  EToolRenderer renderer = EToolRenderer::kSoftware;
  std::string driver;  // kDriver: the library's name ("fwrgl.dll")
  // The race: the settings file, the archives and the message table read as
  // the game reads them, the race object with the player's race settings
  // and profiles, and the world's effects started. Without it the modules
  // start with their built-in settings and the race object without profiles.
  bool race = true;
  // The screen's size (the software screen, the driver's video mode).
  int width = 640, height = 480;
};

// Starts the window, the renderer and the game's modules in the start-up
// order. False with the reason when the window or the renderer cannot start
// (what did start is taken down by shutdownToolGame).
bool startToolGame(const SToolStartup& options, std::string& error);
// Takes down what startToolGame started, in the shutdown order.
void shutdownToolGame();

// The tools' scripted player, once a frame before the keys are read: full
// throttle, the wheel turned toward the player's next checkpoint gate; off
// the throttle in a sharp turn so that the truck slows and its turning circle
// shrinks instead of circling a gate that lies inside it. When the truck
// covers less than 6 ft in 2 s of the race (wedged against a tree), it backs
// off for 1.5 s with the wheel turned, then drives on for 1.5 s turned the
// other way, round the other side each time. It sets the accelerator, brake
// and steering keys only; a finished truck is left to the autopilot. The
// turn toward the gate (radians, 0 without a gate) is returned.
float driveScriptedPlayer();

// Once a frame: the race's end is held while a truck of the race has not
// finished, so that it ends once the last truck is home (or its time limit
// runs out) and every truck's laps are timed.
void holdRaceEndForEveryTruck();
