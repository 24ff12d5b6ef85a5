// The sounds of the game's world objects, over the sound engine's one-shot
// sounds (sound/sfx.h).
#pragma once

class CBox;

// The impact sound of a struck world object, from its property set's impact
// sound name: "IAMATREE" a tree ("stump.wav" above strength 0.8, else
// "decay-tree.wav"), "IAMFOLIAGE" rustling leaves ("foliage2.wav" or
// "foliage3.wav"), "IAMROLLING" "roll2.wav", any other name as named. The
// strength, clamped to 0..1, is the volume; below 0.3, or without a name,
// nothing sounds. (No listener exists yet, so distance silences nothing.)
void playObjectHitSound(const CBox* object, float strength);

// Registers the game's sounds with the simulation (its impact sounds);
// src/app runs it at start-up.
void registerGameSoundHooks();
