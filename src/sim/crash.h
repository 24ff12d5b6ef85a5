// The crash pass of a simulation sub-step: overlapping objects are paired,
// then each pair's collision is answered (forces into the objects' pending
// force and torque, contact depths into their contact records).
#pragma once

void detectCrashes();
void resolveCrashes();
