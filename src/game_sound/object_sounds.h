// The sounds of the game's world objects: the impact sound of a struck
// object (one at a time) and the vehicle-event hook.
#pragma once

class CBox;
class CVehicle;

// The impact sound of a struck world object or vehicle, from its property
// set's impact sound name ("IAMATREE", "IAMFOLIAGE" and "IAMROLLING" are
// markers the simulation writes). Below strength 0.3, farther than 100000
// squared feet from the listener cameras, or without a name, nothing
// sounds. One impact sound plays at a time: a stronger or different hit
// replaces a weaker one; the same object, while its sound plays or with
// less than half the last strength after it ended, stays silent.
void playObjectHitSound(const CBox* object, float strength);
// Forgets the impact sound (a new race).
void resetObjectHitSound();

// The leaf thrower and the race rules report vehicle events here; none sounds.
void onVehicleSfxEvent(CVehicle* vehicle, int code);

// Registers the game's sounds with the simulation (its impact sounds);
// src/app runs it at start-up.
void registerGameSoundHooks();
