// The career's text menus on the editor toolkit's modal pick lists: the
// truck-type menu with its stock and career truck lists, and the showroom
// with its truck dealer and the parts shop. Tab-separated columns, a greyed
// heading row, hot keys that carry the listed truck's index; every text
// shown passes through the message table. Each menu runs modally until it
// is closed.
#pragma once

// Chooses the local player's truck type, and then a stock or career truck.
void truckTypeMenu(int player);
// "Select Stock Truck" (the truck type becomes stock): a choice becomes the
// player's stock truck; false, with the earlier type back, when cancelled.
bool stockTruckMenu(int player);
// "Select Career Truck" (the truck type becomes career): a choice becomes
// the current career truck and the situation's first vehicle; false, with
// the earlier type back, when cancelled or there is none (which the player
// is told).
bool careerTruckMenu(int player);
// "Showroom Menu": buy and sell career trucks, buy parts.
void showroomMenu();
void buyTruckMenu();
void sellTruckMenu();
// A value outside low..high becomes low.
void resetIfOutside(int& value, int low, int high);
void resetIfOutsideF(float& value, float low, float high);
