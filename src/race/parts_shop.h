// The parts shop's text dialogs over the editor toolkit's pick lists and
// message boxes: the whole catalogue as a testing page, and buying, selling,
// installing and removing the parts of the local player's current career
// truck with the whole order of checks of a purchase or an installation.
// Each runs its own modal loop; without a display each box takes its default
// answer. All four do nothing while the catalogue is empty.
#pragma once

// Every catalogue field of every part, one pick list titled "Part List".
void showPartList();
// Buys parts for local player 0's current career truck; its part type list
// starts at the type chosen last.
void buyPartsDialog();
// Forgets the part type chosen last: the next buy dialog starts at the first.
void forgetBuyPartType();
// Sells parts of local player 0's current truck.
void sellPartsDialog();
// Installs and removes parts of the player's current truck.
void installPartsDialog(int player);
