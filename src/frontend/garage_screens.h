// The career garage and the vehicle dealer: choosing the current truck
// (states 52, 53), its statistics and parts (62 to 67), selling trucks (68
// to 71), the racing menu (98, 99), the shopping menu, makes, models,
// details and purchase (72 to 76, 84, 86 to 91); the owned-truck records the
// career screens share; and the drawing of these screens.
#pragma once

#include <cstdint>
#include <initializer_list>

class CSinglePlayerUI;
class CVehicle;
struct STruckInfo;

extern int32_t gTruckToSell;  // the owned truck chosen on the sell list

// ---- the showroom as these screens reach it (one place for the wiring)
// The vehicle the showroom shows, or null while there is none.
CVehicle* showroomVehicle();

// ---- the owned trucks
// ownedTrucks[i] for each owned truck of the current type: its truck file
// with its installed parts; the current truck is the same afterwards.
void refreshOwnedTrucks(CSinglePlayerUI& ui);
// The current truck's parts, colour and tuning on the showroom vehicle; in
// the career the current truck's record follows it.
void applySetupToShowroom(CSinglePlayerUI& ui);
// The showroom vehicle standing still at the origin.
void restShowroomTruck(CSinglePlayerUI& ui);
// Where the shared vehicle screens return: the garage menu, the racing-team
// screen, the mission screen or the career race's set-up; nothing outside
// the career.
void garageReturn(CSinglePlayerUI& ui);
// "%d %s %s %s": model year, make, model name and drive type of a record.
void truckLine(const STruckInfo& truck, char* out, int outSize);
// The description box of a truck (the vehicle list's and the dealer's):
// its class, the engine text given, the displacement and the six measures
// of the truck file, which are in feet, shown in inches.
void truckDescription(const STruckInfo& truck, const char* engine, char* out, int outSize);
// A message screen from a translated format holding the truck line "%d %s
// %s %s" and at most one text more, after it or (textFirst) before it.
void truckMessage(CSinglePlayerUI& ui, std::initializer_list<const char*> answers, const char* format,
                  const STruckInfo& truck, const char* text = nullptr, bool textFirst = false);
// The same text into the list's header only.
void truckMessageText(char* out, int outSize, const char* format, const STruckInfo& truck, const char* text,
                      bool textFirst);

// ---- the dealer
// The makes the dealer sells, in the order of its list.
constexpr int kDealerMakeCount = 9;
extern const int kDealerMakes[kDealerMakeCount];
// Fills the list with the make's models of race class 0 or 1 (not custom);
// true when it added a row.
bool listDealerModels(CSinglePlayerUI& ui, int make);
// The truck-list index of the selected model row; 0 when none matches.
int findSelectedModel(const CSinglePlayerUI& ui);
// Whether any truck of the list is of the make.
bool hasTrucksOfMake(int make);

// ---- 52, 53, 62 to 71, 98, 99 (garage_screens.cpp)
void buildChooseVehicle(CSinglePlayerUI& ui);  // 52
void chooseChooseVehicle(CSinglePlayerUI& ui);
void buildOnlyVehicle(CSinglePlayerUI& ui);    // 53
void chooseGarageReturn(CSinglePlayerUI& ui);  // the return rule as a choice
void buildVehicleStatistics(CSinglePlayerUI& ui);  // 62
void buildNoVehicleForStatistics(CSinglePlayerUI& ui);  // 63
void buildCareerStatistics(CSinglePlayerUI& ui);  // 64
void buildPartsOwned(CSinglePlayerUI& ui);     // 65
void buildNoPartsOwned(CSinglePlayerUI& ui);   // 66
void buildNoVehicleForParts(CSinglePlayerUI& ui);  // 67
void buildSellList(CSinglePlayerUI& ui);       // 68
void chooseSellList(CSinglePlayerUI& ui);
void buildNothingToSell(CSinglePlayerUI& ui);  // 69
void chooseGoToGarageMenu(CSinglePlayerUI& ui);  // asks for 50
void buildSellQuestion(CSinglePlayerUI& ui);   // 70
void chooseSellQuestion(CSinglePlayerUI& ui);
void buildSold(CSinglePlayerUI& ui);           // 71
void chooseSold(CSinglePlayerUI& ui);
void buildRacingMenu(CSinglePlayerUI& ui);     // 98
void chooseRacingMenu(CSinglePlayerUI& ui);
void buildNoVehicleToRace(CSinglePlayerUI& ui);  // 99

// ---- 72 to 76, 84, 86 to 91 (dealer_screens.cpp)
void buildMakeList(CSinglePlayerUI& ui);       // 72
void chooseMakeList(CSinglePlayerUI& ui);
void buildNoVehiclesOfMake(CSinglePlayerUI& ui);  // 73
void chooseGoToMakeList(CSinglePlayerUI& ui);  // asks for 72
void buildShoppingMenu(CSinglePlayerUI& ui);   // 74
void chooseShoppingMenu(CSinglePlayerUI& ui);
void buildModelList(CSinglePlayerUI& ui);      // 75
void chooseModelList(CSinglePlayerUI& ui);
void buildVehicleDetails(CSinglePlayerUI& ui);  // 76
void chooseVehicleDetails(CSinglePlayerUI& ui);
void buildCannotBuy(CSinglePlayerUI& ui);      // 84
void chooseGoToVehicleDetails(CSinglePlayerUI& ui);  // asks for 76
void buildTooManyVehicles(CSinglePlayerUI& ui);  // 86
void buildModelOwned(CSinglePlayerUI& ui);     // 87
void buildPurchaseQuestion(CSinglePlayerUI& ui);  // 89
void choosePurchaseQuestion(CSinglePlayerUI& ui);
void buildPurchased(CSinglePlayerUI& ui);      // 90
void choosePurchased(CSinglePlayerUI& ui);
void buildGetInNow(CSinglePlayerUI& ui);       // 91
void chooseGetInNow(CSinglePlayerUI& ui);

// ---- drawing of 52 to 99 (garage_screens_draw.cpp)
// The logo rectangle of a make in "manulogo.RAW" (texels); false for a make
// outside the table.
struct SMakeLogoRect {
  int left, top, right, bottom;
};
bool makeLogoRect(int make, SMakeLogoRect& out);
// Draws that rectangle of the logo sheet at its own size, its corner at (x, y).
void drawMakeLogo(const SMakeLogoRect& r, float x, float y, uint32_t colour);
// "%.1f lbs/hp" of a curb weight and horsepower; 0.0 without horsepower.
void powerToWeightText(int weight, float horsepower, char* out, int outSize);
// The first line of the dealer's truck sheet: lower by one small-font line
// for a truck without a racing team.
int dealerSheetTop(const CSinglePlayerUI& ui, const STruckInfo& truck);
void drawGarageScreen(CSinglePlayerUI& ui);
