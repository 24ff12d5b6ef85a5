// The knocked-tree slots of the simulation block: a terrain tree that a
// vehicle runs into is taken over by one of 128 slots, drawn from the slot in
// place of the standing tree until it stands up again. The active slots are
// listed in the order they were knocked; a tree's slot byte in its mesh
// (STreeGrid::simSlots) is its position in that list.
#pragma once

#include "world/sim_data.h"

class CBox;
class CVehicle;

// Registers a knock of the tree of a tree collision box by a vehicle: a tree
// already in a slot only has its state and knock velocity renewed; otherwise
// the first free slot takes it. Fatal: "Invalid object pointer" (not a tree
// collision box), "Invalid Vehicle pointer", "Too many tree objects" (128
// active, checked first), "No free slots".
void addSimTree(SSimList& list, CBox* treeBox, CVehicle* vehicle);
// The slot at position i of the active list ("Invalid index" outside it).
SSimTree* getSimTree(SSimList& list, int i);
// Frees the slot at position i and closes the gap; the trees after it move
// down one position and their slot bytes follow ("Invalid index" outside it).
void releaseSimTree(SSimList& list, int i);
// Before a race: no active slot, every slot free.
void resetSimTrees(SSimList& list);
// The knocked-tree pass at the end of each frame: every active tree counts
// down its life by the frame time and sways; a tree upright again is released.
void updateSimTrees(SSimList& list);
// One tree's sway over the last sub-step (list.dt): a fresh knock leans it
// away from the knock (up to 10 degrees, less for slower knocks and wide
// trunks), later updates spring it back. 1 when it stands upright again.
int swaySimTree(SSimList& list, SSimTree* tree);
