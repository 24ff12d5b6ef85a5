// The menu object: its catalogue of menu items, its sliders, and what the
// screens apply from their controls every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/input/controller_manager.h"
#include "foundation/input/truck_force.h"
#include "frontend/frontend_support.h"
#include "race/key_bindings.h"
#include "sound/sound.h"
#include "sound/sfx.h"
#include "ui/virtual_keyboard.h"
#include "ui/widgets_3d.h"

namespace {

using MenuObject = FrontEndBench;

TEST_F(MenuObject, TheCatalogueTitlesItsItemsWithTheirHelpTexts) {
  openMenus();
  int titled = 0;
  // A title counts as present when its first character is not the terminator, so the comparison
  // adds 1 or 0 for each item.
  for (int i = 0; i < kTitledItemCount; ++i) titled += ui().items[i].title[0] != 0;
  EXPECT_EQ(titled, 197) << "199 titles, two of them empty";
  struct Case {
    int item;
    const char* title;
    const char* description;  // null: not checked
  } cases[] = {
      {kItemContinue, "Continue", "Go to the next screen.\n"},
      {kItemBack, "Back", "Go to the previous screen.\n"},
      {kItemQuickRace, "Quick Race",
       "Quick Race allows you to run a race on any race track. You have the option to select a truck from the Quick "
       "Race list or load a truck from your personal garage."},
      {kItemFreeRoam, "Free Roam", "Free Roam allows you to explore tracks."},
      {kItemRankings, "Rankings", "Rankings allows you to view your best statistics on each track."},
      {kItemExit, "Exit", "Had enough racing?"},
      {kItemLoadSettings, "Load Settings", "Load custom settings."},
      {kItemSaveSettings, "Save Settings", "Save your current vehicle settings."},
      {kItemDefaultSettings, "Default Settings", "Load the default garage settings."},
      {kItemControllerDefaults, "Default Settings", nullptr},
      {kItemMapKey, "Map", nullptr},
      {kItemMap, "Map", nullptr},
      {kItemSteerLeft, "Steer Left", "placeholder..."},
      {kItemBuyVehicle, "Buy Vehicle", nullptr},
      {kItemBuyPart, "Buy Part", nullptr},
      {kItemPurchaseVehicle, "Purchase Vehicle", nullptr},
      {kItemColorSelection, "Color Selection", nullptr},
      {kItemWashVehicle, "Wash Vehicle", "Washing your vehicle removes caked on dirt."},
      {kItemPartCategory1, "Aerodynamics", nullptr},
      {kItemPartCategory1 + 2, "Brakes", nullptr},
      {kItemPartCategory10, "Tires", nullptr},
      {kItemNewHotLap, "Start a new hot lap", nullptr},
      {kItemUntitled1, "", ""},
      {kItemUntitled2, "", ""},
      {kItemSeriesType0, "Training", nullptr},
      {kItemSeriesType1, "Series", nullptr},
      {kItemQualifyingEvents, "Qualifying Events", nullptr},
      {kItemSeriesType3, "Performance Test", nullptr},
      {kItemTeam, "Team", "Join teams and view team information."},
      {kItemGameDifficulty, "Game Difficulty", "Set the difficulty of other drivers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_STREQ(ui().item(c.item).title, c.title);
    if (c.description) {
      EXPECT_STREQ(ui().item(c.item).description, c.description);
    }
  }
  // The loop relies on the part category items having consecutive numbers. It starts one past the
  // first, since Aerodynamics is the one category allowed to keep the placeholder text.
  for (int i = kItemPartCategory1 + 1; i <= kItemPartCategory10; ++i)
    EXPECT_STRNE(ui().item(i).description, "placeholder...") << "categories but Aerodynamics are described";
}

// The settings are written before openMenus because the sliders pick up their values when the menu
// object is built. The table then compares each slider's range, step and value with the setting
// behind it.
TEST_F(MenuObject, SlidersTakeTheirRangesAndTheSettings) {
  // The sensitivity slider shows this factor times 50, so 1.0 stands in the middle at 50; the test
  // of state 128 goes the other way, from 75 to 1.5.
  steeringResponse = 1.0f;
  gTruckForce.strength = 0.6f;
  gTruckForce.springStrength = 0.3f;
  // Channel 0 has its full scale at 0.2 while channel 1 has it at 1.0, so 0.1 here and 0.5 on the
  // next line both appear as 50 on their sliders.
  setSfxChannelVol(0, 0.1f);
  setSfxChannelVol(1, 0.5f);
  gRace.profiles[0].springs = 0.25f;
  gRace.profiles[0].handling = 0.75f;
  gRace.profiles[0].aiDifficulty = 3;
  gRace.setLapCount(5);
  gComputerDrivers = 4;
  // Must be set before openMenus: the flag decides whether the two distance sliders become
  // children of the menu object.
  bigVisFlag = 1;
  gBigGroundVis = 64.0f;
  gBigObjectVis = 40.0f;
  openMenus();
  struct Case {
    const char* name;
    // A reference into the live menu object, so the table may be read only until destroySingleUI
    // is called below.
    CSlider3D& slider;
    float minimum, maximum, step, value;
  } cases[] = {
      {"sensitivity", ui().sensitivitySlider, 0, 100, 5, 50},
      {"force strength", ui().forceStrengthSlider, 0, 100, 5, 60},
      {"spring strength", ui().springStrengthSlider, 0, 100, 5, 30},
      {"effects volume", ui().effectsVolumeSlider, 0, 100, 5, 50},
      {"music volume", ui().musicVolumeSlider, 0, 100, 5, 50},
      {"springs", ui().springsSlider, 0, 100, 5, 25},
      {"handling", ui().handlingSlider, 0, 100, 5, 75},
      {"ground distance", ui().groundVisSlider, 24, 80, 8, 64},
      {"object distance", ui().objectVisSlider, 24, 80, 8, 40},
      {"opponent difficulty", ui().difficultySlider, 1, 4, 1, 3},
      {"laps", ui().lapsSlider, 1, 20, 1, 5},
      {"computer drivers", ui().driversSlider, 0, 7, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.slider.minimum, c.minimum);
    EXPECT_EQ(c.slider.maximum, c.maximum);
    EXPECT_EQ(c.slider.step, c.step);
    EXPECT_NEAR(c.slider.value, c.value, 1e-3);
    EXPECT_GE(ui().indexOf(&c.slider), 0) << "a child of the menu object";
  }
  // The flag takes effect when the menus are built, so the menu object is torn down and opened
  // again to see the change.
  destroySingleUI();
  bigVisFlag = 0;
  openMenus();
  // The slider is still a member of the menu object and its address can be taken; a negative index
  // says that it was not added as a child.
  EXPECT_LT(ui().indexOf(&ui().groundVisSlider), 0) << "without far visibility there are no distance sliders";
  EXPECT_LT(ui().indexOf(&ui().objectVisSlider), 0);
}

// The on-screen keyboard lives in the menu object as its frontmost child, so
// its update runs with the menu's frames: with a keyboard at hand it lets go of
// a field it was attached to at the next frame and leaves the screen.
TEST_F(MenuObject, TheOnScreenKeyboardIsTheFrontmostChildAndLeavesWithAKeyboardAtHand) {
  // The keyboard already exists before the menus open. The assertion stops the test here rather
  // than let the calls through this pointer below use null.
  ASSERT_NE(gVirtualKeyboard, nullptr);
  openMenus();
  EXPECT_EQ(ui().indexOf(gVirtualKeyboard), 0) << "the first child: drawn over every screen";
  EXPECT_EQ(gVirtualKeyboard->getParent(), gSingleUI);
  CTextField3D field;  // a field of no screen, so nothing else detaches the keyboard
  field.setText("abc");
  // Attaching makes the keyboard visible, which the next line requires; otherwise the hidden state
  // checked after the frame would prove nothing.
  gVirtualKeyboard->attach(&field);
  ASSERT_TRUE(gVirtualKeyboard->visible);
  frame();
  EXPECT_EQ(gVirtualKeyboard->getField(), nullptr) << "a physical keyboard is at hand";
  EXPECT_FALSE(gVirtualKeyboard->visible);
  EXPECT_STREQ(field.getFieldText(), "abc");
  // The keyboard outlives the menu object, so its parent pointer has to be cleared on the way out
  // or it would point at a destroyed object.
  destroySingleUI();
  EXPECT_EQ(gVirtualKeyboard->getParent(), nullptr) << "the menu object gives the keyboard up when it goes";
}

class MenuUpdate : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    openMenus();
  }
  // One update in a state, as its frame does.
  void updateIn(int state) {
    // Setting the state directly skips building the screen. The number selects which controls the
    // update applies, so a test sets its sliders or flags first and then reads the settings
    // afterwards.
    gCurrentState = state;
    ui().update();
  }
};

// Follows one slider through three situations: an ordinary race, a rally track, and a random race
// while the rally track is still chosen. Each step starts from the slider range left by the one
// before.
TEST_F(MenuUpdate, RaceSetupAppliesLapsAndDriversAndLimitsARally) {
  ui().lapsSlider.setValue(7);
  ui().driversSlider.setValue(2);
  updateIn(21);
  EXPECT_EQ(gRace.getLapCount(), 7);
  EXPECT_EQ(gComputerDrivers, 2);
  gRace.tracks[0].raceType = 3;  // rally
  ui().chosenTrack = 0;
  updateIn(21);
  EXPECT_EQ(ui().lapsSlider.maximum, 2.0f);
  EXPECT_EQ(ui().lapsSlider.value, 1.0f) << "a rally shows 1 lap";
  // From 1, two steps of 1 would reach 3; the lowered maximum holds the value at 2.
  ui().lapsSlider.increment();
  ui().lapsSlider.increment();
  EXPECT_EQ(ui().lapsSlider.value, 2.0f) << "and stops at 2";
  updateIn(21);
  EXPECT_EQ(ui().lapsSlider.value, 1.0f) << "each frame sets it to 1 again";
  // The slider enters this second frame already at 1, so the lap count read next is 1 whichever
  // comes first within a frame, applying the laps or resetting the slider.
  updateIn(21);
  EXPECT_EQ(gRace.getLapCount(), 1);
  ui().randomRace = 1;
  // 2 fits both the rally's range and the full one, so a value still at 2 after the update shows
  // that the reset to 1 was skipped.
  ui().lapsSlider.setValue(2);
  updateIn(21);
  EXPECT_EQ(ui().lapsSlider.maximum, 20.0f) << "a random race may run 20";
  EXPECT_EQ(ui().lapsSlider.value, 2.0f);
}

// The effects slider maps to value / 100 * 0.2, so 50 gives 0.1. Starting from 0.1009 the volume
// moves by 0.0009 and stays silent; starting from 0.1020 it moves by 0.002 and clicks.
TEST_F(MenuUpdate, SoundVolumesFollowTheSlidersAndAChangeAboveAThousandthClicks) {
  struct Case {
    float before;   // channel 0 before
    float slider;   // effects slider value
    bool clicks;
  } cases[] = {
      {0.1004f, 50, false},  // 0.1: moved by 0.0004
      {0.1009f, 50, false},  // moved by 0.0009
      {0.1020f, 50, true},   // moved by 0.002
      {0.0f, 100, true},
  };
  stopMenuBGM();  // the menu music, restarted every frame, would count as a sound asked for
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    setSfxChannelVol(0, c.before);
    ui().effectsVolumeSlider.setValue(c.slider);
    ui().musicVolumeSlider.setValue(30);
    // The count of sounds asked for is taken just before the update, so a difference afterwards
    // comes from that one frame.
    const uint32_t sounds = lastStartedSfx().asks;
    updateIn(114);
    EXPECT_NEAR(getSfxChannelVol(0), c.slider / 100.0f * 0.2f, 1e-6);
    EXPECT_NEAR(getSfxChannelVol(1), 0.3f, 1e-6);
    EXPECT_EQ(lastStartedSfx().asks != sounds, c.clicks);
  }
}

// Each distance is first limited to 24 to 80, then the object distance to the ground's. For 10 and
// 30 the ground becomes 24, and 30, though within range itself, is pulled down to 24.
TEST_F(MenuUpdate, VisibleDistancesStayInRangeAndTheObjectsWithinTheGround) {
  bigVisFlag = 1;
  struct Case {
    float ground, object, groundOut, objectOut;
    bool movedBack;  // the object distance, within its range, passed the ground's
  } cases[] = {
      {64, 40, 64, 40, false}, {90, 85, 80, 80, false}, {10, 30, 24, 24, true}, {40, 64, 40, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ground << " " << c.object);
    // The value is written straight into the member so that out-of-range numbers such as 90 and 10
    // reach the update, whose own limits are under test.
    ui().groundVisSlider.value = c.ground;
    ui().objectVisSlider.value = c.object;
    updateIn(119);
    EXPECT_EQ(gBigGroundVis, c.groundOut);
    EXPECT_EQ(gBigObjectVis, c.objectOut);
    if (c.movedBack) {
      EXPECT_EQ(ui().objectVisSlider.value, c.groundOut) << "the object slider is moved back";
    }
  }
  bigVisFlag = 0;
  // 33 is not on the slider's steps of 24, 32, 40 and so on, and differs from the 70 set next, so
  // any write by the update would show.
  gBigGroundVis = 33.0f;
  ui().groundVisSlider.value = 70;
  updateIn(119);
  EXPECT_EQ(gBigGroundVis, 33.0f) << "without far visibility nothing is applied";
}

TEST_F(MenuUpdate, SensitivityDifficultyForcesAndTheStartPrompt) {
  ui().sensitivitySlider.setValue(75);
  updateIn(128);
  EXPECT_FLOAT_EQ(steeringResponse, 1.5f);

  // 0.5 lies below the slider's minimum of 1 and still has to give level 1, the lowest difficulty.
  for (const auto& [value, level] : {std::pair{3.0f, 3}, std::pair{4.0f, 4}, std::pair{0.5f, 1}}) {
    ui().difficultySlider.value = value;
    updateIn(138);
    EXPECT_EQ(gRace.profiles[0].aiDifficulty, level) << value;
  }

  ui().forceStrengthSlider.setValue(40);
  ui().springStrengthSlider.setValue(90);
  updateIn(129);
  EXPECT_FLOAT_EQ(gTruckForce.strength, 0.4f);
  EXPECT_FLOAT_EQ(gTruckForce.springStrength, 0.9f);

  // Both start away from the expected 3, so the checks pass only if the update in state 217 sets
  // them itself.
  gRace.setLapCount(9);
  gComputerDrivers = 1;
  updateIn(217);
  EXPECT_EQ(gRace.getLapCount(), 3);
  EXPECT_EQ(gComputerDrivers, 3);
}

// Both sliders are moved away from the stored 0.5, but only handling follows, to 80 / 100. The
// springs value must survive untouched, not be overwritten with 0.2.
TEST_F(MenuUpdate, VehicleSettingsKeepTuningThatNeedsAPartTheTruckLacks) {
  gRace.profiles[0].springs = 0.5f;
  gRace.profiles[0].handling = 0.5f;
  ui().springsSlider.setValue(20);
  ui().handlingSlider.setValue(80);
  updateIn(32);
  EXPECT_FLOAT_EQ(gRace.profiles[0].springs, 0.5f) << "no race springs installed";
  EXPECT_FLOAT_EQ(gRace.profiles[0].handling, 0.8f);
}

TEST_F(MenuUpdate, AWashRequestCleansTheTruckOnce) {
  gRace.profiles[0].stockTruck.dirtiness = 0.7f;
  ui().washRequested = 1;
  updateIn(50);
  EXPECT_EQ(gRace.profiles[0].stockTruck.dirtiness, 0.0f);
  // The request is cleared by the same update that serves it, so later frames do not wash the
  // truck again.
  EXPECT_EQ(ui().washRequested, 0);
}

TEST_F(MenuUpdate, AKeyPressedOnAnAssignmentScreenBindsTheFunction) {
  // The bindings are globals that outlast the test. Both are saved because assigning H changes two
  // of them: the horn gains the key and its former holder loses it.
  const int kept = keyHorn, rescue = keyHelicopter;
  ui().assignFunction = kFnHorn;
  gKeyDown[0x23] = 1;  // H
  updateIn(122);
  EXPECT_EQ(keyHorn, 0x23);
  // The update only requests the move to state 121; nothing here carries it out.
  EXPECT_EQ(ui().requestedState, 121);
  // The key is released and the bindings put back so that later tests in the same process do not
  // see H held down or reassigned.
  gKeyDown[0x23] = 0;
  keyHorn = kept;
  keyHelicopter = rescue;  // H was Rescue's key: the assignment took it away
}

}  // namespace
