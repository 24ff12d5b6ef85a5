// The single-player menu object: one UI container behind every menu screen.
// A screen is a state (0 to 218) of the object; the state table
// (state_table.h) says how each is built, what choosing a row does, where
// going back leads, what runs every frame and what it draws. The object owns
// every control a screen may show (the list, the text field, the column
// text, the information box, the catalogue of menu items with their
// sliders, the BACK button) and only shows, hides and refills them, so a
// screen change allocates nothing.
//
// Changing the screen: changeState asks for a state and starts the fade to
// black; at full black the next update builds the state; then the new
// screen fades in. Keys are ignored while a fade runs; clicks act.
#pragma once

#include <cstdint>

#include "frontend/component_list.h"
#include "race/race.h"
#include "render/texture_cache.h"
#include "ui/base_ui.h"
#include "ui/widgets_3d.h"

class C3DModel;

// The menu items of the catalogue, in the order of their titles.
enum ECatalogueItem : int {
  kItemContinue, kItemBack, kItemQuickRace, kItemVersus, kItemTimeAttack, kItemFreeRoam, kItemCareer,
  kItemMultiplayer, kItemReplay, kItemRankings, kItemOptions, kItemCredits, kItemCenterDisplay, kItemExit,
  kItemOnePlayer, kItemTwoPlayers, kItemLoadSecondProfile, kItemLoadFirstProfile, kItemTireType,
  kItemTransmission, kItemSuspension, kItemAxleRatio, kItemBrakeBalance, kItemTorqueSplit, kItemHandlingBalance,
  kItemLoadSettings, kItemSaveSettings, kItemDefaultSettings, kItemAcceptSettings, kItemRandomRace, kItemTrack,
  kItemLoadLightTrack, kItemWeather, kItemTimeOfDay, kItemLaps, kItemComputerDrivers, kItemGhost,
  kItemBestLapTimes, kItemTwoPlayerMode, kItemVehicleSelection, kItemVehicleSettings, kItemGoRace,
  kItemClass1Vehicle, kItemClass2Vehicle, kItemClass3Vehicle, kItemCareerVehicle, kItemCustomVehicle,
  kItemAutoSaveProfile, kItemSound, kItemProfiles, kItemNewProfile, kItemLoadProfile, kItemSaveProfile,
  kItemDeleteProfile, kItemChangeName, kItemControllerSetup, kItemControllerDefaults, kItemClearSettings,
  kItemDeviceType, kItemOverlayControls, kItemFinderArrow, kItemDash, kItemTimingInformation, kItemMapKey,
  kItemVehicleNames, kItemChatMessage, kItemNextVehicle, kItemChangeView, kItemDrivingControls, kItemSteerLeft,
  kItemSteerRight, kItemSteering, kItemThrottle, kItemPovHat, kItemHorn, kItemBrake, kItemEmergencyBrake,
  kItemUpshift, kItemDownshift, kItemDriveMode, kItemRescue, kItemHeadlights, kItemWinch,
  kItemGearShiftControls, kItemPark, kItemReverse, kItemNeutral, kItemGear1, kItemGear2, kItemGear3, kItemGear4,
  kItemGear5, kItemGear6, kItemControllerSensitivity, kItemControllerCalibration, kItemScreenDisplays,
  kItemCameraViews, kItemMute, kItemMusicFormat, kItemSoundEffects, kItemBackgroundMusic, kItemBgmTest,
  kItemSoundMode, kItemOutputRate, kItemOutputQuality, kItemOutputDevice, kItemRecordingDevice, kItemHardware,
  kItemGraphics, kItemVisibleDistance, kItemVisibleGroundDistance, kItemVisibleObjectDistance, kItemGameplay,
  kItemOpponentDifficulty, kItemSceneryComplexity, kItemGroundShadows, kItemVehicleShadows, kItemTireTracks,
  kItemVehicleDetail, kItemTruckReflections, kItemSunGlare, kItemParticleEffects, kItemDefaultCamera,
  kItemConversionUnits, kItemFinder, kItemRaceInformation, kItemMap, kItemMapOrientation, kItemGauges,
  kItemCamera1, kItemCamera2, kItemCamera3, kItemChaseDistance, kItemGarage, kItemShopping, kItemRacing,
  kItemMissions, kItemBuyVehicle, kItemBuyPart, kItemRunQualifier, kItemPracticeQualifier,
  kItemReturnToTeamListings, kItemAcceptMission, kItemContinueAwards, kItemSkipAwardsListing,
  kItemChangeVehicle, kItemInstallRemoveParts, kItemVehicleStatistics, kItemCareerStatistics, kItemSellVehicle,
  kItemVehiclePartsOwned, kItemWashVehicle, kItemPurchaseVehicle, kItemColorSelection, kItemViewAvailableParts,
  kItemPartCategory1,  // Aerodynamics; the categories 1 to 10 follow in order
  kItemPartCategory10 = kItemPartCategory1 + 9,
  kItemNewHotLap, kItemRaceHotLap, kItemViewHotLap, kItemUntitled1, kItemUntitled2, kItemRetryRace,
  kItemNextEvent, kItemPlayerStatistics, kItemRaceOptions, kItemSeriesStatistics, kItemAdvancedOptions,
  kItemSensitivity, kItemUseRSShifter, kItemSwapSteeringAxis, kItemSwapThrottleAxis, kItemSwapBrakeAxis,
  kItemForceFeedback, kItemEnableForces, kItemRawForceStrength, kItemSpringForceStrength, kItemSeriesType0,
  kItemSeriesType1, kItemQualifyingEvents, kItemSeriesType3, kItemTeam, kItemEnlargeMap, kItemSaveResults,
  kItemRetryMission, kItemReviewObjectiveList, kItemReturnToMissionListings, kItemPrepareForQualifier,
  kItemViewTeamParts, kItemViewTeamVehicles, kItemGameDifficulty,
  kTitledItemCount,                  // 199 items get their texts at set-up
  kItemScreenRow1 = kTitledItemCount,  // two rows whose screens give them their texts
  kItemScreenRow2,
  kCatalogueSize,  // 201
};

// The title and help text of a titled catalogue item; null for the items
// whose titles are made at set-up (part categories, series types).
struct SCatalogueText {
  const char* title;
  const char* description;
};
const SCatalogueText& catalogueText(int item);

constexpr int kMenuModelCount = 5;
constexpr int kHeadingSize = 64;  // the headings of a frame, at most 63 characters

class CSinglePlayerUI : public CBaseUI {
 public:
  CSinglePlayerUI();
  ~CSinglePlayerUI() override;

  void draw() override;
  void update() override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;
  // Keys reach the screen only while no fade runs.
  int dispatchKey(const SKeyEvent& event) override;

  // Fonts, catalogue, sliders, models and pictures; then the resume state.
  void setup();
  // Back to the program's resolution; the models and the small font freed.
  void freeAssets();
  // The state machine (state_machine.cpp).
  void changeState(int state);
  void select();
  void back();
  // The frame's backdrop (single_ui_draw.cpp).
  void drawBackground();
  // A line of showroom figures (nothing calls it).
  void drawDebugInfo();

  // Key bindings and controllers (controller_screens.cpp): the highest key
  // code held (-1 none); a code given to a binding and taken from every
  // other (599); every binding, button function and axis role back to its
  // default; a key's name ("" from 512 up); the game controllers configured;
  // the key an assign-input screen takes (-1: none, Esc or Enter).
  static int pollPressedKey();
  static void assignKey(int* binding, int code);
  static void resetControls();
  static const char* keyLabel(int code);
  static int countGameControllers();
  static int keyToAssign();

  // The manager index of the available mission on the selected row of the
  // mission list (counting available missions in manager order), -1 for
  // none (mission_screens.cpp).
  int selectedMissionIndex() const;

  CListItem& item(int id) { return items[id]; }
  // The catalogue item of the selected row, or null.
  CListItem* selectedItem() const { return list.getSelectedSource(); }

  // ---- controls, in declaration order
  CTextField3D textField;
  CComponentList list;
  CColumnText columnText;
  CScrollingTextBox infoBox;
  CListItem items[kCatalogueSize];
  CSlider3D sensitivitySlider, forceStrengthSlider, springStrengthSlider;
  CSlider3D effectsVolumeSlider, musicVolumeSlider;
  CSlider3D springsSlider, axleRatioSlider, brakeBalanceSlider, torqueSplitSlider, handlingSlider;
  CSlider3D groundVisSlider, objectVisSlider;  // only with bigVisFlag
  CSlider3D difficultySlider, lapsSlider, driversSlider;
  CTextButton3D backButton;  // "BACK", 100 x 20 at the bottom left

  // ---- the state machine and the fade
  int32_t state;               // mirrors gCurrentState
  int32_t requestedState;      // the state last asked for
  int32_t lastBackdrop;        // the backdrop of the previous frame
  int32_t rebuildPending = 0;  // the fade reached black: the next update builds
  int32_t hideScreenText = 1;  // the title screen: no profile block, no headings
  int32_t fadeActive = 0, fadeOut = 0;
  float fadeDuration = 0.16f, fadeTime = 0.16f;
  int32_t previousSelection = 0;  // the list's selection on the screen before
  int32_t localPlayer = 0;
  int32_t leftMargin = 32;
  int32_t showingTruck = 0;  // the showroom truck is on show

  // ---- choices kept for the screens
  int32_t randomRace = 0;
  int32_t twoPlayerMode = 0;
  int32_t chosenMake = 5;  // the dealer's make
  int32_t modelRow = 0;    // the dealer's model row to restore from the details
  int32_t selectedPartCategory = 2;  // the part category last chosen (0..10; 11 none)
  // ---- the part screens (parts_screens.h)
  char categoryTitle[64] = {};  // the category row chosen on the install screens
  int32_t chosenPart = 0;       // catalogue index of the part being bought, installed or removed
  int32_t chosenPartSlot = -1;  // its entry in the current truck's part list
  int32_t configurationPage = 1;
  int32_t cameraView = 0;
  float chaseDistance = 1.0f;
  // The rows chosen on the output-device, recording-device and hardware-mixing
  // lists, applied when the sound screen is built again (-1: none).
  int32_t pendingSoundDevice = -1, pendingRecordingDevice = -1, pendingHwMixing = -1;
  float fadeRow = 0.0f, fadeAngle = 0.5235988f;
  int32_t teamPictureX = 0, teamPictureY = 0, teamPictureSize = 176;  // the start prompt's team picture
  int32_t shownRandomRace = -1;  // the Random Race flag the track picture was drawn for
  STruckInfo ownedTrucks[kMaxCareerTrucks] = {};  // the owned trucks with their installed parts
  // The Mission Results' awards listing (mission_screens.cpp): the time of
  // the current step, whether that step has finished showing, and whether
  // the objective list is shown.
  float missionAwardTimer = 0.0f;
  int32_t missionAwardDone = 0, missionObjectivesShown = 0;
  float assignPollTime = 0.0f;  // frame time gathered towards the next quarter-second try
  int32_t assignFunction = -1;  // the key binding being assigned, -1 none
  float calibrationTimer = 0.0f;
  int32_t calibrationButtonsHeld = 0;  // step 2: 0 once every button was seen up, -1 before
  float showroomTurn = 0.0f;
  int32_t chosenWeather = 0, chosenTimeOfDay = 0;
  int32_t chosenTrack = -1;
  int32_t randomVariant = 0;
  char textBuffer[256] = {};
  int32_t resultsShown = 0;
  int32_t overwriteConfirmed = 0;
  int32_t nameEntryActive = 0;  // the file-name field is shown
  int32_t washRequested = 0;
  int32_t shownColor = 0, pendingColor = 0;
  int32_t describedTruck = -1;  // the truck the vehicle list's description box tells of
  // ---- the showroom truck (career_screens.cpp)
  char shownTruckFile[256] = {};  // the truck file on show
  int32_t shownTruckSlot = 0;     // the current truck's index within its type when shown
  int32_t shownTruckType = 0;     // 0 stock, 1 career, 2 custom
  int32_t showroomMode = 0;       // 1 on the career menu, 0 in the garage: the showroom's scene
  // The shown truck taken from the profile when a new menu object is built
  // with gRefreshTruckOnRebuild set (the vehicle is not set up).
  void refreshShownTruck();
  int32_t cameraMode = 0;
  int32_t lastVehicleSettingsState = 0;  // state 32 was shown last frame
  C3DModel* models[kMenuModelCount] = {};  // the logo and the flag among them
  STextureRef trackPicture = {};
  char menuHeading[kHeadingSize] = {};    // top right, by game mode
  char screenHeading[kHeadingSize] = {};  // top left, by screen
  uint32_t drawnFrames = 0;

 private:
  void makeCatalogue();
  void makeSliders();
  void drawTitleLines();
  void drawStartPrompts();
  void drawProfileBlock();
  void drawCareerBlock();
  void drawHeadings();
  void runFade();
  void drawPointer();
  void applyControllerAssignment();
  void applyCalibrationTimers();
};

// A picture over a rectangle: the texture rectangle u0..u1, v0..v1 of a
// texture `size` texels across, tinted.
void drawPicture(STextureRef& texture, float x, float y, float w, float h, uint32_t colour, float u0 = 0.0f,
                 float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f, float size = 1.0f);

// The wide list of the team, series and memory-location screens: names
// aligned 6, the description box across the margins from y 300 to 400, the
// main font, the rows 30 down.
void showWideList(CSinglePlayerUI& ui, int visibleRows, int rowSpacing);

// The money of the career status line: "$" and the amount with thousands
// separators, never more than $9,999,999.
void formatShownMoney(int amount, char* out, int outSize);

// The menu object while the menus run; null during races and other actions.
extern CSinglePlayerUI* gSingleUI;
// 1 while the menus show the showroom truck (the world's truck drawing asks,
// through its hook, to draw the truck's shadow on the showroom floor).
int frontEndShowsShowroomTruck();

// The pictures the frames draw (names in the folder "art").
struct SMenuPictures {
  STextureRef cursor, icons, makerLogos, truckIcon, cashIcon, wave, rim, white, logo, backdrop, missionMap;
};
extern SMenuPictures gMenuPictures;
