// The single-player menu object: construction, set-up (fonts, the menu
// catalogue, the sliders, models and pictures) and release.
#include "frontend/single_ui.h"

#include <new>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/input/controller_manager.h"
#include "foundation/input/truck_force.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "race/category_names.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "sound/sfx.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "ui/queued_font.h"
#include "ui/virtual_keyboard.h"
#include "world/weather.h"

// Builds and tears down the menu object that the single-player screens share. The constructor
// copies the current state, track and weather; setup then loads fonts, fills the catalogue and
// sliders, adds the child components and finally enters the resume state. Children are drawn in an
// order that depends on when they were added, so the order inside setup matters. State and
// backdrop live both in globals and in the object, and setup brings the two into line before
// changeState. freeAssets gives back what setup allocated for the models and the small font.
CSinglePlayerUI* gSingleUI = nullptr;

SMenuPictures gMenuPictures;

// Can be asked at any time: without a menu object the answer is 0.
int frontEndShowsShowroomTruck() { return gSingleUI && gSingleUI->showingTruck ? 1 : 0; }

namespace {

// Slots in the models array; setup fills them by these numbers and freeAssets deletes by walking
// the whole array.
enum { kLogoModel = 0, kFlagModel = 1 };

}  // namespace


CSinglePlayerUI::CSinglePlayerUI()
    : state(gCurrentState), requestedState(gCurrentState), lastBackdrop(gUIBackdrop) {
  // Starts the choices from the race and weather now in force, so the menu opens on the present
  // settings.
  chosenWeather = gWeather.type;
  chosenTimeOfDay = gWeather.timeOfDay;
  chosenTrack = gRace.getCurrentTrack();
  randomVariant = randomNumber() % 3;
  gFreshUI = 1;
}

CSinglePlayerUI::~CSinglePlayerUI() {
  freeAssets();
  // Cleared only if it still points here, so destroying one menu object does not drop a pointer to
  // another.
  if (gSingleUI == this) gSingleUI = nullptr;
}

void CSinglePlayerUI::freeAssets() {
  restoreResolution();
  // Taken by reference so that the null is stored in the array itself; a second call, for instance
  // from the destructor, then deletes nothing twice.
  for (C3DModel*& model : models) {
    delete model;
    model = nullptr;
  }
  // Only the small font belongs to this object. mainFont is borrowed from gOSFont and must not be
  // deleted here.
  delete smallFont;
  smallFont = nullptr;
}

void CSinglePlayerUI::makeCatalogue() {
  for (int i = 0; i < kTitledItemCount; ++i) {
    const SCatalogueText& text = catalogueText(i);
    // A title in the text table wins; the fallbacks below apply only where it is null, so an empty
    // title stays empty.
    const char* title = text.title;
    if (!title && i >= kItemPartCategory1 && i <= kItemPartCategory10)
      title = partCategoryDisplayName(i - kItemPartCategory1 + 1);
    else if (!title && i == kItemSeriesType0)
      title = seriesTypeDisplayName(0);
    else if (!title && i == kItemSeriesType1)
      title = seriesTypeDisplayName(1);
    else if (!title && i == kItemSeriesType3)
      title = seriesTypeDisplayName(3);
    items[i].clear();
    // Null and empty texts skip the translation and become an empty title.
    items[i].setTitle(title && title[0] ? translateMessage(title) : "");
    items[i].setDescription(text.description && text.description[0] ? translateMessage(text.description) : "");
  }
  // The entries past the titled ones have no text in the table and are only emptied.
  for (int i = kTitledItemCount; i < kCatalogueSize; ++i) items[i].clear();
}

void CSinglePlayerUI::makeSliders() {
  // Keeps range and step beside each slider, so the same table serves for the defaults and later
  // for adding the sliders to the menu.
  struct SSliderRow {
    CSlider3D* slider;
    float minimum, maximum, step;
  };
  const SSliderRow sliderRows[] = {
      {&sensitivitySlider, 0, 100, 5},   {&forceStrengthSlider, 0, 100, 5}, {&springStrengthSlider, 0, 100, 5},
      {&effectsVolumeSlider, 0, 100, 5}, {&musicVolumeSlider, 0, 100, 5},   {&springsSlider, 0, 100, 5},
      {&axleRatioSlider, 0, 100, 5},     {&brakeBalanceSlider, 0, 100, 5},  {&torqueSplitSlider, 0, 100, 5},
      {&handlingSlider, 0, 100, 5},      {&groundVisSlider, 24, 80, 8},     {&objectVisSlider, 24, 80, 8},
      {&difficultySlider, 1, 4, 1},      {&lapsSlider, 1, 20, 1},           {&driversSlider, 0, 7, 1},
  };
  for (const SSliderRow& s : sliderRows) {
    s.slider->minimum = s.minimum;
    s.slider->maximum = s.maximum;
    s.slider->setStep(s.step);
    // Gives each slider a valid value first; those tied to a profile keep this minimum when there
    // is no local player or profile.
    s.slider->setValue(s.minimum);
  }
  // Settings with other ranges are scaled to a fraction from 0 to 1: a steering response of 1.0
  // gives 0.5, the middle of the slider.
  sensitivitySlider.setFraction(steeringResponse / 2.0f);
  forceStrengthSlider.setFraction(gTruckForce.strength);
  springStrengthSlider.setFraction(gTruckForce.springStrength);
  // Full effects volume is 0.2 on channel 0, so a volume of 0.1 puts the slider halfway; music on
  // channel 1 uses the full range up to 1.0.
  effectsVolumeSlider.setFraction(getSfxChannelVol(0) / 0.2f);
  musicVolumeSlider.setFraction(getSfxChannelVol(1) / 1.0f);
  if (gRace.localPlayerCount > 0 && gRace.localPlayerProfile >= 0) {
    const SProfile& p = gRace.currentProfile(localPlayer);
    springsSlider.setFraction(p.springs);
    axleRatioSlider.setFraction(p.transferGear);
    brakeBalanceSlider.setFraction(p.brakeBalance);
    torqueSplitSlider.setFraction(p.torqueSplit);
    handlingSlider.setFraction(p.handling);
    difficultySlider.setValue(float(p.aiDifficulty));
  }
  // These two hold real distances from 24 to 80, not fractions, in steps of 8; a ground distance
  // of 80 is the top end.
  groundVisSlider.setValue(gBigGroundVis);
  objectVisSlider.setValue(gBigObjectVis);
  lapsSlider.setValue(float(gRace.getLapCount()));
  driversSlider.setValue(float(gComputerDrivers));
  for (const SSliderRow& s : sliderRows) {
    // The visibility sliders exist only where far visibility is switched on.
    if (!bigVisFlag && (s.slider == &groundVisSlider || s.slider == &objectVisSlider)) continue;
    add(s.slider);
  }
}

void CSinglePlayerUI::setup() {
  // The small font.
  delete smallFont;
  // The nothrow form returns null on failure, which lets the next line report it by name instead
  // of an exception being thrown.
  smallFont = new (std::nothrow) CBitFont;
  if (!smallFont) FATAL_ERROR_IN(kSingleUIModule, "CBaseUI::setup - Unable to allocate smallFont.");
  smallFont->load(kSmallFontFile, 256, 256, 0);
  for (const SSmallFontOffset& offset : kSmallFontOffsets)
    smallFont->setCharYOffset(offset.rows, offset.first, offset.last);
  smallFont->setAcceleration(1);
  smallFont->setOpacityMapped();
  smallFont->charSpacing = 3;
  // The space is made as wide as a zero, so numbers padded with spaces keep their alignment where
  // digits share that width.
  smallFont->charWidth[int(' ')] = smallFont->getCharWidth('0');
  if (gMessageFileDoubleByte) {
    // "MS PGothic" in its Shift-JIS name.
    CWinFont* face = new (std::nothrow) CWinFont("\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", 24, 0, 0);
    // If the face cannot be allocated, the bitmap font simply stays in use without a delegate.
    if (face) {
      smallFont->setDelegate(face);
      smallFont->useDelegate = 1;
    }
  }

  // The main font: the first on-screen font role.
  mainFont = gOSFont;
  // gOSFont may be null; the menu then carries on with a null mainFont, which is also what the
  // list receives.
  if (mainFont) {
    mainFont->setAcceleration(1);
    mainFont->charWidth[int(' ')] = mainFont->getCharWidth('0');
  }

  setBounds(0, 0, 640, 480);
  // The on-screen keyboard first: the frontmost child, drawn over every screen.
  if (gVirtualKeyboard) add(gVirtualKeyboard);
  makeCatalogue();
  makeSliders();

  add(&list);
  add(&textField);
  add(&columnText);
  add(&infoBox);
  list.font = mainFont;

  // The models: the logo (a third of its size) and the flag.
  models[kLogoModel] = new C3DModel;
  models[kLogoModel]->load("logo.smf");
  models[kLogoModel]->scale(0.33f);
  models[kLogoModel]->loadTextures();
  models[kFlagModel] = new C3DModel;
  models[kFlagModel]->load("flag4.smf");
  models[kFlagModel]->loadTextures();

  SMenuPictures& p = gMenuPictures;
  CMini3D::cacheTextureAtFullSize(p.cursor, "cursor.RAW");
  CMini3D::cacheTextureAtFullSize(p.icons, "myIcons.RAW");
  CMini3D::cacheTextureAtFullSize(p.makerLogos, "manulogo.RAW");
  CMini3D::cacheTextureAtFullSize(p.truckIcon, "UI_TRUCK.tif");
  CMini3D::cacheTextureAtFullSize(p.cashIcon, "UI_CASH.tif");
  CMini3D::cacheTextureAtFullSize(p.wave, "WaveBack.tif");
  CMini3D::cacheTextureAtFullSize(p.rim, "RIM.tif");
  CMini3D::cacheTextureAtFullSize(trackPicture, "notrack.raw");
  copyText(p.white.name, sizeof p.white.name, "BBWHITE.RAW");
  copyText(p.logo.name, sizeof p.logo.name, "BG_LOGO.tif");
  copyText(p.missionMap.name, sizeof p.missionMap.name, "Skull2.tif");

  backButton.setLabel(translateMessage("BACK"));
  backButton.setBounds(leftMargin, 476 - 20, 100, 20);
  backButton.setFocusable(0);
  add(&backButton);
  // Hides every child added so far, so this must come after the last add and before changeState
  // picks the first screen.
  for (int i = 0; i < count; ++i) children[i]->visible = 0;
  showroomTurn = 0.0f;

  // The first screen: the resume state, fading in from black.
  gCurrentState = gResumeState;
  // The globals and the object's own state, requested state and backdrop are all set to the resume
  // values first, so changeState starts with no older request pending.
  state = gResumeState;
  requestedState = gResumeState;
  gUIBackdrop = gResumeBackdrop;
  lastBackdrop = gUIBackdrop;
  changeState(gResumeState);
}

void CSinglePlayerUI::drawDebugInfo() {
  static const char* const kModes[] = {"Stop", "Follow", "Rear", "", "Circle"};
  // Both ends are checked before the table is read; mode 3 has an entry without text, and a mode
  // outside 0..4 shows nothing.
  const char* mode = cameraMode >= 0 && cameraMode <= 4 ? translateMessage(kModes[cameraMode]) : "";
  const float seconds = frameSeconds();
  char line[128];
  // The frame rate is the inverse of the frame time, so 0.02 seconds shows 50.00, and a time of 0
  // shows 0.00 instead of dividing by zero. The distance is cut to a whole number of hundredths:
  // 0.25 shows as 25.
  formatText(line, sizeof line, "Zoom %6.2f Cam Dist %3d %s FPS%6.2f", double(CMini3D::getZoomScaled()),
             int(chaseDistance * 100.0f), mode, seconds > 0.0f ? double(1.0f / seconds) : 0.0);
  setTextWhite();
  drawTextRight(line, 624, 416 - getFontHeight(), 1.0f);
}

void showWideList(CSinglePlayerUI& ui, int visibleRows, int rowSpacing) {
  // This is the menu's one shared list, so the settings below replace what an earlier screen left
  // on it; callers vary only the row count and the spacing.
  CComponentList& list = ui.list;
  list.showWith(0, 4);
  list.nameAlignment = 6;
  list.wide = 1;
  list.setArea(1, ui.leftMargin, 300, 640 - ui.leftMargin, 400);
  // Relies on mainFont, so setup must have run before this is called.
  list.font = ui.mainFont;
  list.setVisibleRows(visibleRows);
  list.rowSpacing = rowSpacing;
  list.setYOffset(30);
}
