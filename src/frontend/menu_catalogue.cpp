// The texts of the menu catalogue: each item's title and help text (shown
// while the item's row is selected on the screens with a description box),
// and the other fixed texts of the menus, which the sample install's
// message table lists.
#include "frontend/menu_catalogue.h"

#include "frontend/single_ui.h"

namespace {

// The help text shared by the rows that have no description of their own. It is neither null nor
// empty, so the tests in listFrontEndTexts let it through and it is listed once for each row that
// uses it. A row that should add no help text needs an empty string instead, as the second
// "Continue" row has.
constexpr const char* kPlaceholder = "placeholder...";

// A row's position is its item number, because catalogueText indexes straight into this array: row
// 0 is the first "Continue", row 155 the one marked Aerodynamics, row 198 "Game Difficulty".
// Putting in or dropping a row renumbers the rows behind it, so the item constants must change
// with it. Too many rows do not compile, but too few would leave the end of the array without
// texts. Titles are not unique ("Map" is both 63 and 126, "Continue" both 0 and 143), so a title
// cannot lead back to its item.
const SCatalogueText kTexts[kTitledItemCount] = {
    {"Continue", "Go to the next screen.\n"},
    {"Back", "Go to the previous screen.\n"},
    {"Quick Race",
     "Quick Race allows you to run a race on any race track. You have the option to select a truck from the Quick "
     "Race list or load a truck from your personal garage."},
    {"Versus", "Versus puts two players on one track to race each other."},
    {"Time Attack",
     "Time Attack allows you to race for the fastest time on any track. You have the choice of running the Time "
     "Attack without a ghost racer, with your ghost racer, or with another player's ghost racer. A player's ghost "
     "racer is a fast lap replay with a translucent vehicle that cannot be collided with."},
    {"Free Roam", "Free Roam allows you to explore tracks."},
    {"Career",
     "Career allows you to work through a career in a truck. You start by buying a stock vehicle. You can compete "
     "in a series of races to earn money. The money allows you to purchase off-road performance parts for your "
     "vehicle. The object of career is to create the fastest off-road racing vehicle possible."},
    {"Multiplayer",
     "Multiplayer allows you to compete against other players located anywhere in the world or on a local network "
     "connection. To compete against players anywhere in the world requires an Internet connection."},
    {"Replay",
     "Replay allows you to watch saved replays. The replay mode functions like a VCR allowing play, fast forward, "
     "reverse play, slow motion, and related functionality. You can adjust the camera angles, change the selected "
     "vehicle, and freeze the action at any point."},
    {"Rankings", "Rankings allows you to view your best statistics on each track."},
    {"Options",
     "Options allows you to setup the game according to your preferences. You can adjust controls, game play, "
     "sound and graphics settings."},
    {"Credits", "Credits shows the people who made the game."},
    {"Center Display", "Center Display moves the picture into the middle of your screen."},
    {"Exit", "Had enough racing?"},
    {"One Player", kPlaceholder},
    {"Two Players", kPlaceholder},
    {"Load 2nd Player Profile", kPlaceholder},
    {"Load 1st Player Profile", kPlaceholder},
    {"Tire Type",
     "Tire Type chooses the tread of your tires. A deep cut bites into mud and sand, a shallow cut grips on hard "
     "ground, and studded tires hold on ice."},
    {"Transmission", "Transmission chooses between an automatic and a manual gearbox."},
    {"Suspension",
     "Suspension sets the stiffness of your springs. Stiff springs keep the vehicle flat in the turns, soft "
     "springs soak up rough ground. It needs race springs."},
    {"Axle Ratio",
     "Axle Ratio sets the gearing of the axles. A low ratio accelerates harder, a high ratio reaches a higher top "
     "speed. It needs a racing gearbox."},
    {"Brake Balance",
     "Brake Balance shares the braking between the front and the rear wheels. It needs a brake bias controller."},
    {"Torque Split",
     "Torque Split shares the engine's torque between the front and the rear axle. It needs a racing transfer "
     "case."},
    {"Handling Balance", "Handling Balance tunes your vehicle toward understeer or toward oversteer."},
    {"Load Settings", "Load custom settings."},
    {"Save Settings", "Save your current vehicle settings."},
    {"Default Settings", "Load the default garage settings."},
    {"Accept Settings", "Accept Settings keeps these settings for your vehicle."},
    {"Random Race", kPlaceholder},
    {"Track", kPlaceholder},
    {"Load Light Track", kPlaceholder},
    {"Weather", kPlaceholder},
    {"Time of Day", kPlaceholder},
    {"Laps", kPlaceholder},
    {"Computer Drivers", kPlaceholder},
    {"Ghost", kPlaceholder},
    {"Best Lap Times", kPlaceholder},
    {"Two Player Mode", kPlaceholder},
    {"Vehicle Selection", kPlaceholder},
    {"Vehicle Settings", kPlaceholder},
    {"Go Race", kPlaceholder},
    {"Class 1 Vehicle (Rookie)",
     "Class 1 vehicles are stock trucks for new drivers: forgiving, and easy to keep on the track."},
    {"Class 2 Vehicle (Intermediate)", "Class 2 vehicles are faster trucks for drivers who know the tracks."},
    {"Class 3 Vehicle (Professional)", "Class 3 vehicles are the fastest stock trucks, for professional drivers."},
    {"Career Vehicle", "Race one of the vehicles you own in your career."},
    {"Custom Vehicle", "Race a vehicle built from a custom truck file."},
    {"Auto Save Profile", kPlaceholder},
    {"Sound", "Sound sets the volume of the sound effects and the music, and chooses the sound device."},
    {"Profiles",
     "Profile allows you to create, save, load, rename and delete your current profile. Your profile contains all "
     "the information about your current career such as lap records, how much money you have, what races you have "
     "won, what vehicles you own, what parts you own, etc."},
    {"New Profile", kPlaceholder},
    {"Load Profile", kPlaceholder},
    {"Save Profile", kPlaceholder},
    {"Delete Profile", kPlaceholder},
    {"Change Name", kPlaceholder},
    {"Controller Setup", "Controller Setup chooses your controller and assigns its buttons, axes and keys."},
    {"Default Settings", kPlaceholder},
    {"Clear Settings", kPlaceholder},
    {"Device Type", kPlaceholder},
    {"Overlay Controls", kPlaceholder},
    {"Finder Arrow", kPlaceholder},
    {"Dash", kPlaceholder},
    {"Timing Information", kPlaceholder},
    {"Map", kPlaceholder},
    {"Vehicle Names", kPlaceholder},
    {"Chat Message", kPlaceholder},
    {"Next Vehicle", kPlaceholder},
    {"Change View", kPlaceholder},
    {"Driving Controls", kPlaceholder},
    {"Steer Left", kPlaceholder},
    {"Steer Right", kPlaceholder},
    {"Steering", kPlaceholder},
    {"Throttle", kPlaceholder},
    {"POV Hat", kPlaceholder},
    {"Horn", kPlaceholder},
    {"Brake", kPlaceholder},
    {"Emergency Brake", kPlaceholder},
    {"Upshift", kPlaceholder},
    {"Downshift", kPlaceholder},
    {"Drive Mode", kPlaceholder},
    {"Rescue", kPlaceholder},
    {"Headlights", kPlaceholder},
    {"Winch", kPlaceholder},
    {"GearShift Controls", kPlaceholder},
    {"Park", kPlaceholder},
    {"Reverse", kPlaceholder},
    {"Neutral", kPlaceholder},
    {"1st Gear", kPlaceholder},
    {"2nd Gear", kPlaceholder},
    {"3rd Gear", kPlaceholder},
    {"4th Gear", kPlaceholder},
    {"5th Gear", kPlaceholder},
    {"6th Gear", kPlaceholder},
    {"Controller Sensitivity", kPlaceholder},
    {"Controller Calibration", kPlaceholder},
    {"Screen Displays",
     "Screen Displays chooses what the race screen shows: the finder arrow, the map, the gauges and the race "
     "information."},
    {"Camera Views", "Camera Views chooses the three camera views you switch between in a race."},
    {"Mute", kPlaceholder},
    {"Music Format", kPlaceholder},
    {"Sound Effects", kPlaceholder},
    {"Background Music", kPlaceholder},
    {"BGM Test", kPlaceholder},
    {"Sound Mode", kPlaceholder},
    {"Output Rate", kPlaceholder},
    {"Output Quality", kPlaceholder},
    {"Output Device", kPlaceholder},
    {"Recording Device", kPlaceholder},
    {"Hardware", kPlaceholder},
    {"Graphics",
     "Graphics sets the detail of the scenery, the shadows, the reflections and the effects to suit your "
     "computer."},
    {"Visible Distance", kPlaceholder},
    {"Visible Ground Distance", kPlaceholder},
    {"Visible Object Distance", kPlaceholder},
    {"Gameplay", "Gameplay sets the difficulty of the other drivers and the units of measure."},
    {"Opponent Difficulty", kPlaceholder},
    {"Scenery Complexity", kPlaceholder},
    {"Ground Shadows", kPlaceholder},
    {"Vehicle Shadows", kPlaceholder},
    {"Tire Tracks", kPlaceholder},
    {"Vehicle Detail", kPlaceholder},
    {"Truck Reflections", kPlaceholder},
    {"Sun Glare", kPlaceholder},
    {"Particle/Dirt Effects", kPlaceholder},
    {"Default Camera", kPlaceholder},
    {"Conversion Units", kPlaceholder},
    {"Finder", kPlaceholder},
    {"Race Information", kPlaceholder},
    {"Map", kPlaceholder},
    {"Map Orientation", kPlaceholder},
    {"Gauges", kPlaceholder},
    {"Camera 1", kPlaceholder},
    {"Camera 2", kPlaceholder},
    {"Camera 3", kPlaceholder},
    {"Chase Distance", kPlaceholder},
    {"Garage",
     "Garage looks after your vehicles: change vehicle, install and remove parts, see their statistics, sell "
     "them and wash them."},
    {"Shopping", "Shopping takes you to the vehicle dealer and the parts shop."},
    {"Racing", "Racing enters you in series, special events and team qualifiers to earn money."},
    {"Missions", "Missions sends you on tasks across the tracks for money and rewards."},
    {"Buy Vehicle", "Buy Vehicle takes you to the dealer to buy a new vehicle."},
    {"Buy Part", "Buy Part takes you to the parts shop to buy parts for your current vehicle."},
    {"Run Qualifier", kPlaceholder},
    {"Practice Qualifier", kPlaceholder},
    {"Return To Team Listings", kPlaceholder},
    {"Accept Mission", kPlaceholder},
    {"Continue", ""},
    {"Skip Awards Listing", kPlaceholder},
    {"Change Vehicle", "Change Vehicle chooses which of your vehicles you drive."},
    {"Install/Remove Parts", "Install/Remove Parts puts parts you own on your current vehicle, or takes them off."},
    {"Vehicle Statistics", "Vehicle Statistics shows the measurements and ratings of your current vehicle."},
    {"Career Statistics", "Career Statistics shows your career so far: races, wins and money earned."},
    {"Sell Vehicle", "Sell Vehicle sells one of your vehicles to the dealer."},
    {"Vehicle Parts Owned", "Vehicle Parts Owned lists every part you own for your current vehicle."},
    {"Wash Vehicle", "Washing your vehicle removes caked on dirt."},
    {"Purchase Vehicle", kPlaceholder},
    {"Color Selection", kPlaceholder},
    {"View Available Parts", kPlaceholder},
    {nullptr, kPlaceholder},  // Aerodynamics
    {nullptr, "Appearance parts change the look of your vehicle."},
    {nullptr, "Brake parts stop your vehicle sooner."},
    {nullptr, "Chassis parts make your vehicle stronger and lighter."},
    {nullptr, "Drivetrain parts put more of the engine's power onto the ground."},
    {nullptr, "Electronics parts control the engine and the brakes more precisely."},
    {nullptr, "Engine parts give your vehicle more power and torque."},
    {nullptr, "Lights let you see the track when the sun goes down."},
    {nullptr, "Suspension parts carry your vehicle over rough ground."},
    {nullptr, "Tires and wheels give your vehicle more grip."},
    {"Start a new hot lap", "Race alone for the fastest lap of the track; your best lap becomes your ghost."},
    {"Race against an existing hot lap", "Race against the ghost of a stored hot lap."},
    {"View an existing hot lap", "Watch a stored hot lap."},
    {"", ""},
    {"", ""},
    {"Retry Race", kPlaceholder},
    {"Next Event", kPlaceholder},
    {"Player Statistics", kPlaceholder},
    {"Race Options", kPlaceholder},
    {"Series Statistics", kPlaceholder},
    {"Advanced Options", kPlaceholder},
    {"Sensitivity", kPlaceholder},
    {"Use RS Shifter", kPlaceholder},
    {"Swap Steering Axis", kPlaceholder},
    {"Swap Throttle Axis", kPlaceholder},
    {"Swap Brake Axis", kPlaceholder},
    {"Force Feedback", kPlaceholder},
    {"Enable Forces", kPlaceholder},
    {"Raw Force Strength", kPlaceholder},
    {"Spring Force Strength", kPlaceholder},
    {nullptr, kPlaceholder},  // series type 0
    {nullptr, "Series are championships of several events: points decide the winner, who takes the purse."},
    {"Qualifying Events", "Qualifying Events let you earn a place in a racing team."},
    {nullptr, kPlaceholder},  // series type 3
    {"Team", "Join teams and view team information."},
    {"Enlarge Map", kPlaceholder},
    {"Save Results", kPlaceholder},
    {"Retry Mission", kPlaceholder},
    {"Review Objective List", kPlaceholder},
    {"Return to Mission Listings", kPlaceholder},
    {"Prepare for Qualifier", kPlaceholder},
    {"View Team Parts", kPlaceholder},
    {"View Team Vehicles", kPlaceholder},
    {"Game Difficulty", "Set the difficulty of other drivers"},
};

// Ties the constant to the number of rows written out above. The array takes its length from the
// constant, so raising the constant alone would give an item 199 with no row of its own; this
// stops the build until the number here is changed too, which is the moment to add the row. Valid
// items run from 0 to 198.
static_assert(kTitledItemCount == 199, "the catalogue titles 199 items");
// Three anchors along the table: the first part category at 155, the first series type at 185 and
// the last row at 198. A shift of the constants that starts before 155 breaks all three
// comparisons, one between 155 and 185 breaks two, and one after 185 only the last, which narrows
// down where to look. They compare constants and not texts, so the rows between the anchors have
// to be kept in step by hand.
static_assert(kItemGameDifficulty == 198 && kItemPartCategory1 == 155 && kItemSeriesType0 == 185,
              "the catalogue's items stand in the order of their titles");

// Texts the menus show besides the catalogue's.
constexpr const char* kOtherTexts[] = {
    "Press ENTER", "Ok", "Yes", "No", "BACK", "Profile", "No Team", "No Vehicle",
    ("You will lose all profiles and high scores during this session unless you select to save a profile from "
     "Profiles on the Main Menu."),
    "Not available in this version", "Are you sure you want to exit Dunecrest?",
    "No modem detected.\n\nYou need a modem installed to play a network game.", "No replay files found.",
    "Unable to load replay.", "Main Menu", "Replay Menu", "Rankings Menu", "Quick Race", "Free Roam", "Versus",
    "Time Attack", "Career", "Replay", "Rankings", "Options", "Profiles", "Free Roam Setup",
    "Press START to begin\nPress BACK to exit", "Press START\nto continue", "Stop", "Follow", "Rear", "Circle",
    "Please don't remove memory", "units or disconnect controllers.", "Please don't", "turn off your Xbox console.",
};

}  // namespace

// A number outside the catalogue gets a blank entry, so the lookup has no failure to report. The
// reference points at static data: a caller may keep it and has nothing to free. The title can be
// null, in rows 155 to 164 and in 185, 186 and 188, so it must be tested before it is read or made
// into a std::string. Those rows still have a help text: item 162 gives a null title and the text
// about lights.
const SCatalogueText& catalogueText(int item) {
  // Static because the function returns a reference, and an ordinary local would be gone by the
  // time the caller read it. Its texts are empty strings and not null, so their first character
  // can be read. A blank title does not prove that the number was out of range, since rows 168 and
  // 169 are blank in the same way.
  static const SCatalogueText kNone{"", ""};
  // The number is signed, so both ends are tested before the array is touched: -1 and 199 give
  // kNone, 0 and 198 give the first and last rows. Both branches are objects of the same const
  // type, so the result refers to the entry itself and not to a temporary copy.
  return item >= 0 && item < kTitledItemCount ? kTexts[item] : kNone;
}

// Goes through the catalogue in item order, title before help text, and then through the other
// texts. It only appends, so what the vector already holds stays and a second call adds everything
// again. Repeats are not filtered: "Quick Race" comes once from row 2 and once from the other
// texts. With these tables one call adds 184 titles, 196 help texts and 37 other texts, 417
// strings in all.
void listFrontEndTexts(std::vector<std::string>& out) {
  // The loop takes its end from the array, so a new row is listed without a change here. The two
  // tests give four outcomes: row 0 adds two strings, row 143 only its title, row 162 only its
  // help text and row 168 nothing.
  for (const SCatalogueText& t : kTexts) {
    // The null test has to come first, because reading the first character through a null title is
    // undefined, as is building a std::string from one. The second test keeps the blank titles of
    // rows 168 and 169 from becoming empty entries.
    if (t.title && t.title[0]) out.push_back(t.title);
    // Tested apart from the title, since a row without a title can still carry a help text, as row
    // 156 does. The text goes out exactly as written, including the line break that ends the help
    // texts of the first two rows.
    if (t.description && t.description[0]) out.push_back(t.description);
  }
  // There is no test here, so each entry of kOtherTexts must be a real string: a null would go
  // straight into a std::string. Neighbouring literals join in C++, so a forgotten comma in that
  // list would turn two texts into one; the brackets around the long profile warning mark a join
  // that is meant. "Please don't remove memory" and "units or disconnect controllers." are two
  // entries and are listed as two strings.
  for (const char* text : kOtherTexts) out.push_back(text);
}
