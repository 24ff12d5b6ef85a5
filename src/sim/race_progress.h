// Race progress of one simulation sub-step.
#pragma once

struct SSimList;

// Advances the race clock by the unscaled sub-step (not with race type 0).
void updateRaceProgress(const SSimList& list);
