// The sounds of the world rather than of a vehicle, run every race frame
// after the vehicles' sounds: the weather, the looping sounds of world
// objects (the four nearest a listener play), the randomly repeating and
// triggered ones, a trigger box the player's truck drives into, a bird call
// from the nearest flock, rock hits of debris flying past the camera and the
// horn of a train that nears a vehicle. Also the ambience of a level's
// location: loops by time of day, wildlife calls and the surf on a shore.
#pragma once

#include "foundation/math/vector.h"

class CVehicle;

constexpr int kContinuousPlaying = 4;       // the continuous sounds that play at once
constexpr float kBirdReachSq = 100000.0f;   // squared feet from a listener
constexpr float kTrainReachSq = 250000.0f;  // squared feet from a listener
constexpr int kDebrisParticles = 300;
constexpr int kDebrisScan = 150;            // particles looked at a frame

// The frame's world sounds. While the camera is under water, on the frame
// after it surfaces and when the weather changes, the weather and ambient
// sounds stop and nothing else is managed.
void updateWorldSounds();
void updateContinuousSounds();
void updateIntermittentSounds();
void updateTriggerBoxSounds();
void updateBirdSound();
void updateDebrisSound();
void updateTrainHorn();
// A point within 1 ft of view 1's camera on each axis (bounds included).
bool isNearViewCamera(const CVector& point);
// Forgets the bird, debris and train-horn state (they run across races).
void resetWorldSoundState();

// The ambience of the loaded level's location (nothing in the game calls
// these): its loops by time of day and its wildlife calls into gSound's
// ambient entries, their frame update, and the surf while the heard truck
// stands on a shore of the beach levels.
void setupAmbience();
void updateAmbience();
void updateShoreSound();
// All four tyres on sand, gravel or shallows with the terrain within 20 ft of the water level.
bool isVehicleOnShore(const CVehicle* vehicle);
