// The career's part screens: installing and removing the parts of the
// current truck (states 54 to 61) and the parts shop (77 to 83, 85, 92 to
// 97), with the catalogue questions they share. Every change goes at once
// into player 0's profile and onto the showroom truck.
#pragma once

#include <cstddef>

class CSinglePlayerUI;

// ---- the catalogue by category (parts_shop_screens.cpp)
// Whether the catalogue holds any part of the category, whatever truck it fits.
bool hasPartsOfCategory(int category);
// The catalogue index of the n-th part (0 up, catalogue order) of the
// category that the showroom vehicle can use; 0 when there are fewer.
// Row n of the shop's parts list shows exactly that part.
int usablePartOfCategory(int category, int n);
// The same, -1 when there are fewer (the shop's Enter on an empty list).
int findUsablePartOfCategory(int category, int n);
// The catalogue index of the n-th part of the part category last chosen
// (`selectedPartCategory`) that the showroom vehicle can use; 0 when there
// are fewer (nothing calls it).
int findAllowedPartOfCategory(const CSinglePlayerUI& ui, int n);
// The whole catalogue under its category headings with each part's price,
// into the list; true when it added a row.
bool listPartsByCategory(CSinglePlayerUI& ui);

// ---- the install list (parts_install_screens.cpp)
// Fills the list with the owned parts of the category titled
// `categoryTitle` that the showroom vehicle can use: "On"/"Off" with the
// " (Prerequisite)" and " (Incompatible)" marks, grey while on the shelf.
void listOwnedPartsOfCategory(CSinglePlayerUI& ui);
// The conflict question (states 59, 60, 82): the intro (its %s the name of
// `chosenPart`), the part names of the codes (five or more scroll in the
// information box), the question; rows "Yes" and "No".
void conflictQuestion(CSinglePlayerUI& ui, const char* intro, const char* question, bool removing);
// The names of a code list's parts, one per line ("\n" after each, or
// between them), leaving out codes the catalogue does not know; cut at
// outSize - 1 characters. Returns the number of names.
class CStrList;
int partNamesOfCodes(const CStrList& codes, bool lineAfterEach, char* out, size_t outSize);
// Each listed part comes off the current truck: its first entry of player
// 0's part list is marked not installed.
void removePartsOfCodes(const CStrList& codes);

// ---- the states
void buildInstallNoVehicle(CSinglePlayerUI& ui);    // 54
void buildInstallNoParts(CSinglePlayerUI& ui);      // 55
void buildInstallCategories(CSinglePlayerUI& ui);   // 56
void chooseInstallCategory(CSinglePlayerUI& ui);
void buildInstallParts(CSinglePlayerUI& ui);        // 57
void chooseInstallPart(CSinglePlayerUI& ui);
void buildMissingPrerequisites(CSinglePlayerUI& ui);  // 58
void chooseGoToInstallParts(CSinglePlayerUI& ui);   // asks for 57
void buildInstallConflicts(CSinglePlayerUI& ui);    // 59
void chooseInstallConflicts(CSinglePlayerUI& ui);
void buildRemoveDependants(CSinglePlayerUI& ui);    // 60
void chooseRemoveDependants(CSinglePlayerUI& ui);
void buildInstallLimit(CSinglePlayerUI& ui);        // 61

void buildShopCategories(CSinglePlayerUI& ui);      // 77
void chooseShopCategory(CSinglePlayerUI& ui);
void buildShopNoVehicle(CSinglePlayerUI& ui);       // 78
void chooseGoToShoppingMenu(CSinglePlayerUI& ui);   // asks for 74
void buildShopParts(CSinglePlayerUI& ui);           // 79
void chooseShopPart(CSinglePlayerUI& ui);
void buildShopPrerequisites(CSinglePlayerUI& ui);   // 80
void chooseGoToShopParts(CSinglePlayerUI& ui);      // asks for 79
void buildShopOtherTeam(CSinglePlayerUI& ui);       // 81
void buildShopConflicts(CSinglePlayerUI& ui);       // 82
void chooseShopConflicts(CSinglePlayerUI& ui);
void buildShopNothingToSell(CSinglePlayerUI& ui);   // 83
void chooseGoToShopCategories(CSinglePlayerUI& ui);  // asks for 77
void buildShopNoMoney(CSinglePlayerUI& ui);         // 85
void buildShopPartsLimit(CSinglePlayerUI& ui);      // 92
void buildShopPurchaseQuestion(CSinglePlayerUI& ui);  // 93
void chooseShopPurchaseQuestion(CSinglePlayerUI& ui);
void buildShopPartOwned(CSinglePlayerUI& ui);       // 94
void buildShopPurchased(CSinglePlayerUI& ui);       // 95
void chooseShopPurchased(CSinglePlayerUI& ui);
void buildShopInstallQuestion(CSinglePlayerUI& ui);  // 96
void chooseShopInstallQuestion(CSinglePlayerUI& ui);
void buildShopCannotInstall(CSinglePlayerUI& ui);   // 97

// ---- drawing (parts_screens_draw.cpp): the titles of 77, 79, 80, 82, 85,
// 93 to 95 and 97, the shop's description box, the conflict questions' rows
// below the box of names (59, 60, 82), then the garage drawing.
void drawPartsScreen(CSinglePlayerUI& ui);
