// The computer drivers and the racing teams: the roster and team files, the
// choice of computer drivers for a race, the series grid, the substitute
// drivers and the team bookkeeping.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file.h"
#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "race/category_names.h"
#include "race/race.h"
#include "ui/editor_tools.h"

namespace {

constexpr const char* kDataFolder = "data";
constexpr int kDriverLineSize = 256;  // a value line; longer lines are cut
constexpr int kRaceTruckClass = 7;
constexpr int kRaceSuvClass = 8;
constexpr int kTiresCategory = 10;
// A team budget above this is read as 0, not cut to the limit.
constexpr float kMaxTeamBudget = 1e9f;

bool isRaceClass(int truckClass) { return truckClass == kRaceTruckClass || truckClass == kRaceSuvClass; }

// The label/value lines of the driver and team files.
class CLabelledLines {
 public:
  explicit CLabelledLines(CInStream* in) : mIn(in) {}

  // The next line without trailing blanks ("" at the end).
  std::string line() {
    // A failed read and the end of the file both give an empty string, so a file that ends early
    // yields empty names and zeros instead of stopping the load.
    char text[kDriverLineSize] = "";
    if (streamReadLine(mIn, text, sizeof text) < 0) text[0] = 0;
    std::string s(text);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
  }
  // The value after a label line, whatever the label says.
  std::string value() {
    // The files are read purely by position, a label line and then its value. One line too many or
    // too few shifts every value after it.
    line();
    return line();
  }
  int number() {
    int v = 0;
    return std::sscanf(value().c_str(), "%d", &v) == 1 ? v : 0;
  }
  // A value 0..limit; 0 when it is outside or no number.
  float fraction(float limit = 1.0f) {
    float v = 0.0f;
    // The range test is written in the negative so that NaN fails it as well. Values outside are
    // not clamped: with the default limit 1.5 becomes 0, not 1.
    if (std::sscanf(value().c_str(), "%f", &v) != 1 || !(v >= 0.0f && v <= limit)) return 0.0f;
    return v;
  }

 private:
  CInStream* mIn;
};

int clampColour(int c) { return std::clamp(c, 0, 255); }

// The make's group: 1 the American makes, 2 the German ones, 0 custom, 3 the others.
int makeGroup(int make) {
  static const char* const kAmerican[] = {"Cadillac", "Chevrolet", "Chrysler", "Dodge",    "Ford",
                                          "GMC",      "Jeep",      "Lincoln",  "Mercury",  "Oldsmobile"};
  static const char* const kGerman[] = {"AMG", "BMW", "Land Rover", "Mercedes", "Opel"};
  if (make <= 0 || make >= kTruckMakeCount) return 0;
  for (const char* name : kAmerican)
    if (comparePodNames(truckMakeName(make), name) == 0) return 1;
  for (const char* name : kGerman)
    if (comparePodNames(truckMakeName(make), name) == 0) return 2;
  return 3;
}

// Colours use the same 0 to 255 scale as the roster's, since both go through setDriverColour.
struct SSubstitute {
  const char* name;
  const char* portrait;
  float rgb[3];
};
constexpr SSubstitute kSubstitutes[] = {
    {"Aint Skeerd", "mw002.tif", {0, 0, 0}},     {"Toxic Mickey", "mw016.tif", {0, 255, 0}},
    {"Bobcat", "mw008.tif", {255, 0, 0}},        {"Spike", "mw051.tif", {0, 0, 255}},
    {"Big Dog", "mw069.tif", {255, 255, 255}},   {"Geronimo", "mb002.tif", {0, 255, 255}},
    {"Crankshaft", "mw038.tif", {255, 255, 0}},  {"Sandman", "mw055.tif", {255, 0, 255}},
};

// Takes an index into drivers, despite the name, and must run before that index is used.
void checkDriverPointer(int driver) {
  if (driver < 0 || driver >= kMaxDrivers) FATAL_ERROR_IN(kSeriesErrorFile, "Invalid driver pointer!\n");
}

// Keeps the part list free of duplicates and within kMaxParts. Negative part numbers are ignored,
// so a lookup result can be passed in without a test of its own.
void addPart(SDriverInfo& d, int part) {
  if (part < 0 || d.partCount >= kMaxParts) return;
  for (int i = 0; i < d.partCount; ++i)
    if (d.parts[i] == part) return;
  d.parts[d.partCount++] = part;
}

}  // namespace

// The text only has to begin with a make's name, in upper or lower case, so "FORD trucks" matches
// a make called "Ford". When several names fit, the lowest make number wins. Returns -1 when none
// does.
int makeFromName(const char* text) {
  if (!text) return -1;
  for (int make = 0; make < kTruckMakeCount; ++make) {
    const char* name = truckMakeName(make);
    const size_t n = std::strlen(name);
    // A text shorter than the name cannot match, and skipping it keeps the loop below from reading
    // past the text's end.
    if (std::strlen(text) < n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return make;
  }
  return -1;
}

// ---------------------------------------------------------------- the files

void CRace::loadDrivers() {
  rosterCount = 0;
  rosterLoaded = 0;
  for (SRosterDriver& r : roster) r = SRosterDriver{};
  CInStreamFile in;
  if (!in.openInDir(kDataFolder, "drivers.txt", false)) {
    debugPrintf("Unable to open drivers.txt\n");
    return;
  }
  debugPrintf("Loading driver data.\n");
  CLabelledLines lines(&in);
  const int count = lines.number();
  // Checked before any entry is filled, as a larger count would write past the end of roster.
  if (count > kMaxRosterDrivers) {
    in.close();
    FATAL_ERROR_IN(kSeriesErrorFile, "%d is more than current max AI drivers (%d)!", count, kMaxRosterDrivers);
  }
  for (int i = 0; i < count; ++i) {
    SRosterDriver& r = roster[i];
    lines.line();  // "--- Driver %d ---"
    // Each name is kept within its field, cut when it is longer.
    copyText(r.name, sizeof r.name, lines.value().c_str());
    const int team = findTeam(lines.value().c_str());
    r.team = team >= 0 ? team : 0;
    const int truck = findTruck(lines.value().c_str());
    // An unknown truck name is replaced by a random truck, or by 0 when the truck list is empty.
    r.truck = truck >= 0 ? truck : truckCount > 0 ? randomNumber() % truckCount : 0;
    // The default for races outside a series; buildDriverPool may put a variant of the player's
    // class here.
    r.raceTruck = r.truck;
    r.tireCut = lines.number();
    if (r.tireCut < 0 || r.tireCut > 3) r.tireCut = 0;
    // Each of these calls consumes two lines, so their order is the file's order and must not be
    // changed by itself.
    r.springs = lines.fraction();
    r.shocks = lines.fraction();
    r.transferGear = lines.fraction();
    r.suspensionTravel = lines.fraction();
    r.brakeBalance = lines.fraction();
    r.torqueSplit = lines.fraction();
    r.handling = lines.fraction();
    int red = 0, green = 0, blue = 0;
    // Numbers missing from the text stay 0: "255,128" gives red 255, green 128, blue 0.
    std::sscanf(lines.value().c_str(), "%d,%d,%d", &red, &green, &blue);
    r.colour[0] = uint8_t(clampColour(red));
    r.colour[1] = uint8_t(clampColour(green));
    r.colour[2] = uint8_t(clampColour(blue));
    copyText(r.portrait, sizeof r.portrait, lines.value().c_str());
    r.aggressiveness = lines.fraction();
    r.reaction = lines.fraction();
    // These values are not stored, but their lines must be read to reach the next one.
    for (int skip = 0; skip < 3; ++skip) lines.value();  // patience, risk, consistency
    r.loyalty = lines.fraction();
    lines.value();  // learning
    r.seriesPoints = 0;
  }
  in.close();
  // A negative count runs no loop above and is stored as 0.
  rosterCount = std::max(count, 0);
  rosterLoaded = 1;
}

void CRace::loadTeams() {
  teamCount = 0;
  teamsLoaded = 0;
  for (STeamInfo& t : teams) t = STeamInfo{};
  CInStreamFile in;
  if (!in.openInDir(kDataFolder, "teams.txt", false)) {
    debugPrintf("Unable to open teams.txt\n");
    return;
  }
  debugPrintf("Loading team data.\n");
  CLabelledLines lines(&in);
  // Unlike the driver count, a team count that is too large is cut to the limit, and the teams
  // beyond it are not read.
  const int count = std::clamp(lines.number(), 0, kMaxRacingTeams);
  for (int i = 0; i < count; ++i) {
    STeamInfo& t = teams[i];
    lines.line();  // "--- Team %d ---"
    copyText(t.name, sizeof t.name, lines.value().c_str());
    // An unknown track or make gives -1 from the lookup and is stored as 0, so both fields can be
    // used as indices.
    t.track = std::max(findTrack(lines.value().c_str()), 0);
    t.make = std::max(makeFromName(lines.value().c_str()), 0);
    lines.value();  // truck #1
    lines.value();  // truck #2
    t.budget = lines.fraction(kMaxTeamBudget);
    t.points = 0;
  }
  in.close();
  teamCount = count;
  teamsLoaded = 1;
}

// Returns the first team of that name, or -1 when there is none, the name is null or the teams are
// not loaded.
int CRace::findTeam(const char* name) const {
  if (!teamsLoaded || !name) return -1;
  for (int i = 0; i < teamCount; ++i)
    if (comparePodNames(teams[i].name, name) == 0) return i;
  return -1;
}

// ---------------------------------------------------------------- choosing computer drivers

int CRace::buildDriverPool(int seriesEvent) {
  if (!rosterLoaded) {
    debugPrintf("No AI drivers loaded! Request to get AI driver denied!\n");
    return 0;
  }
  // makeSubstituteDriver counts through its names with this, so they start again from the first
  // with each new pool.
  substituteCount = 0;
  poolCount = 0;
  auto truckOf = [this](int index) -> const STruckInfo* {
    return index >= 0 && index < truckCount ? &trucks[index] : nullptr;
  };
  // One local player in a race-class truck is enough to set this for everybody.
  bool raceTruckCase = false;
  for (int player = 0; player < localPlayerCount; ++player) {
    const STruckInfo* mine = truckOf(getMyTruck(player));
    raceTruckCase = raceTruckCase || (mine && isRaceClass(mine->truckClass));
  }
  const STruckInfo* P = localPlayerCount > 0 ? truckOf(getMyTruck(0)) : nullptr;
  const SSeriesInfo* current = currentSeriesInfo();
  for (int r = 0; r < rosterCount && poolCount < kMaxRosterDrivers; ++r) {
    const STruckInfo* T = truckOf(roster[r].truck);
    if (!T) continue;
    bool qualifies = false;
    if (seriesEvent) {
      // In a series, race-class trucks join only if a local player drives one. With no current
      // series, no further restriction applies.
      qualifies = (raceTruckCase || !isRaceClass(T->truckClass)) && (!current || isTruckAllowedInSeries(*current, *T));
    } else if (!raceTruckCase || qualifier) {
      // Only the first local player's truck sets the quick class that the others have to match.
      if (P && T->quickClass == P->quickClass) {
        qualifies = raceTruckCase || !isRaceClass(T->truckClass);
      } else if (P && T->quickClass == 1) {
        // The driver's truck of the player's class: its file name with the class digit.
        std::string name(T->fileName);
        // Swaps the extension for the class digit and a new extension: "NAME.TRK" becomes
        // "NAME2.TRK" for class 2 and "NAME3.TRK" otherwise. A driver without such a truck stays
        // out of the pool.
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos) name.erase(dot);
        name += P->quickClass == 2 ? "2" : "3";
        name += ".TRK";
        const int variant = findTruck(name.c_str());
        if (variant >= 0) {
          // assignRosterDriver picks this truck up outside a series event; the driver's own truck
          // stays in roster[r].truck.
          roster[r].raceTruck = variant;
          qualifies = true;
        }
      }
    } else {
      // Here a player drives a race-class truck and this is no qualifier, so any race-class truck
      // qualifies whatever its quick class.
      qualifies = isRaceClass(T->truckClass);
    }
    if (qualifies) pool[poolCount++] = r;
  }
  return poolCount;
}

// Draws a random pool driver of the team for the given driver slot. Returns 0 and leaves the slot
// alone when the pool has none.
int CRace::takeTeamDriver(int driver, int team) {
  // Holds positions in the pool, not roster indices, because the chosen entry has to be removed
  // from the pool afterwards.
  int matching[kMaxRosterDrivers], count = 0;
  for (int i = 0; i < poolCount; ++i)
    if (roster[pool[i]].team == team) matching[count++] = i;
  if (count == 0) return 0;
  const int entry = matching[randomNumber() % count];
  const int r = pool[entry];
  // The last entry fills the gap: taking the first of 4, 7, 9 leaves 9, 7. The pool loses its
  // order, but no driver can be drawn twice.
  pool[entry] = pool[--poolCount];
  assignRosterDriver(driver, r);
  return 1;
}

// Works like takeTeamDriver but draws from the whole pool, and returns 0 once it is empty.
int CRace::takeRandomDriver(int driver) {
  if (poolCount <= 0) return 0;
  const int entry = randomNumber() % poolCount;
  const int r = pool[entry];
  pool[entry] = pool[--poolCount];
  assignRosterDriver(driver, r);
  return 1;
}

namespace {

// The parts a computer driver's truck gets: a race truck its stock parts;
// another the installed parts of the first local player (from a random one
// on) whose truck has some, else a random local player's truck's stock parts.
// With filter set only tyres and parts without model pieces stay.
void giveComputerParts(CRace& race, SDriverInfo& d, bool filter) {
  d.partCount = 0;
  // d.truck must be set before this call, since it decides between stock parts and a player's
  // parts. The race-class branch returns early and ignores filter.
  const bool raceTruck = d.truck >= 0 && d.truck < race.truckCount && isRaceClass(race.trucks[d.truck].truckClass);
  if (raceTruck) {
    const STruckInfo& t = race.trucks[d.truck];
    for (int i = 0; i < t.stockPartCount && i < kMaxStockParts; ++i) addPart(d, t.stockParts[i]);
    return;
  }
  int parts[kMaxParts], count = 0;
  const int players = race.localPlayerCount;
  if (players > 0) {
    const int first = randomNumber() % players;
    // Starts at a random player and wraps round, stopping at the first truck that yields parts.
    // With two players and first = 1, player 1 is tried before player 0.
    for (int k = 0; k < players && count == 0; ++k) {
      const SProfileTruck& truck = race.myTruck((first + k) % players);
      // The second number of each pair marks the part as installed; the first is the part number.
      for (int p = 0; p < truck.partCount && p < kMaxParts && count < kMaxParts; ++p)
        if (truck.parts[p][1]) parts[count++] = truck.parts[p][0];
    }
    if (count == 0) {
      const int truck = race.getMyTruck(randomNumber() % players);
      if (truck >= 0 && truck < race.truckCount) {
        const STruckInfo& t = race.trucks[truck];
        for (int i = 0; i < t.stockPartCount && i < kMaxStockParts && count < kMaxParts; ++i) parts[count++] = t.stockParts[i];
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    const int part = parts[i];
    // Part numbers are checked before they index the catalogue; those outside it are dropped.
    if (part < 0 || part >= gPartsCatalogue.partCount) continue;
    const SPartInfo& info = gPartsCatalogue.parts[part];
    if (!filter || info.category == kTiresCategory || info.modelCount == 0) addPart(d, part);
  }
}

// The colour is stored as the truck's nearest available colour, so d.truck must be set first. An
// invalid truck gets colour 0.
void setDriverColour(CRace& race, SDriverInfo& d, const float rgb[3]) {
  SVehicleColor colour;
  for (int i = 0; i < 3; ++i) colour.rgb[i] = rgb[i];
  d.colour = d.truck >= 0 && d.truck < race.truckCount ? race.findClosestTruckColor(d.truck, colour) : 0;
}

}  // namespace

// Fills a driver slot from roster entry r: identity and setup first, then the truck, and after it
// the colour and parts, which both depend on the truck.
void CRace::assignRosterDriver(int driver, int r) {
  if (!rosterLoaded) {
    debugPrintf("No AI drivers loaded! Request to get AI driver denied!\n");
    return;
  }
  checkDriverPointer(driver);
  if (r < 0 || r >= rosterCount) FATAL_ERROR_IN(kSeriesErrorFile, "Requested invalid AI Driver: %d\n", r);
  SDriverInfo& d = drivers[driver];
  const SRosterDriver& from = roster[r];
  d.human = 0;
  d.remote = 0;
  d.rosterIndex = r;
  d.autoShift = 1;
  copyText(d.name, sizeof d.name, from.name);
  copyText(d.portrait, sizeof d.portrait, from.portrait);
  d.team = from.team;
  d.tireCut = from.tireCut;
  d.springs = from.springs;
  d.shocks = from.shocks;
  d.transferGear = from.transferGear;
  d.suspensionTravel = from.suspensionTravel;
  d.brakeBalance = from.brakeBalance;
  d.torqueSplit = from.torqueSplit;
  d.handling = from.handling;
  // A series event keeps the driver's own truck; other races use the one buildDriverPool may have
  // swapped for a class variant.
  d.truck = seriesEventFlag ? from.truck : from.raceTruck;
  const float rgb[3] = {float(from.colour[0]), float(from.colour[1]), float(from.colour[2])};
  setDriverColour(*this, d, rgb);
  giveComputerParts(*this, d, true);
  // Race-class trucks keep just their stock parts and get none of the extras below.
  if (d.truck >= 0 && d.truck < truckCount && isRaceClass(trucks[d.truck].truckClass)) return;
  // Extras, cumulative from k: the fewer k, the more the truck carries.
  const int k = randomNumber() % 5;
  const int m = randomNumber() % 3;
  // addPart drops repeats, so an extra already taken over from a player's truck is not listed
  // twice.
  auto add = [&](const char* code) { addPart(d, findPart(code)); };
  if (k == 0) add("Snorkel");
  if (k <= 1) {
    if (m != 0) add("HighDrivingLights");
    if (m != 2) add("FogLights");
  }
  if (k <= 2) {
    add("Skidplates");
    add("Winch7");
  }
  if (k <= 3) {
    add("MudFlaps");
    add("Bushguard");
    add("FenderFlares");
    if (m != 0) add("Rollbar");
  }
  add("Antenna");
}

// Makes a driver who is not on the roster, with the truck and setup of templateDriver but a name,
// portrait and colour from kSubstitutes. The template slot must already be filled.
void CRace::makeSubstituteDriver(int driver, int templateDriver) {
  checkDriverPointer(driver);
  checkDriverPointer(templateDriver);
  SDriverInfo& d = drivers[driver];
  const SDriverInfo& t = drivers[templateDriver];
  // A negative value, so it can never be mistaken for a roster entry.
  d.rosterIndex = -2;
  d.human = 0;
  d.remote = 0;
  d.autoShift = 1;
  d.team = 0;
  d.truck = t.truck;
  d.tireCut = t.tireCut;
  d.springs = t.springs;
  d.shocks = t.shocks;
  d.transferGear = t.transferGear;
  d.suspensionTravel = t.suspensionTravel;
  d.brakeBalance = t.brakeBalance;
  d.torqueSplit = t.torqueSplit;
  d.handling = t.handling;
  const int n = substituteCount++;
  // The first eight substitutes get the eight names in order; from the ninth on the first name is
  // used again.
  const SSubstitute& who = kSubstitutes[n >= 1 && n <= 7 ? n : 0];
  copyText(d.name, sizeof d.name, who.name);
  copyText(d.portrait, sizeof d.portrait, who.portrait);
  setDriverColour(*this, d, who.rgb);
  // Without the filter, parts with model pieces are kept as well.
  giveComputerParts(*this, d, false);
}

// Adds the slot's current points to the roster entry's series total. Each call adds them again, so
// call it once per result.
void CRace::addRosterDriverPoints(int driver, int r) {
  if (!rosterLoaded) {
    debugPrintf("No AI drivers loaded! Request to get AI driver denied!\n");
    return;
  }
  checkDriverPointer(driver);
  if (r < 0 || r >= rosterCount) FATAL_ERROR_IN(kSeriesErrorFile, "Requested invalid AI Driver: %d\n", r);
  roster[r].seriesPoints += drivers[driver].points;
}

// Driver 0 gets the last grid place and the rest line up by falling top speed. If drivers 1, 2 and
// 3 have top speeds of 90, 110 and 90, driver 2 gets place 0, driver 1 place 1, driver 3 place 2
// and driver 0 place 3.
void CRace::sortSeriesGrid() {
  if (driverCount <= 0) return;
  int order[kMaxDrivers], count = 0;
  for (int n = 1; n < driverCount && n < kMaxDrivers; ++n) order[count++] = n;
  auto speed = [this](int n) {
    const int t = drivers[n].truck;
    // An invalid truck counts as speed 0 and so goes behind the faster ones.
    return t >= 0 && t < truckCount ? trucks[t].topSpeed : 0.0f;
  };
  // The stable sort keeps drivers of equal speed in slot order, which makes the grid repeatable.
  std::stable_sort(order, order + count, [&](int a, int b) { return speed(a) > speed(b); });
  for (int k = 0; k < count; ++k) drivers[order[k]].grid = k;
  drivers[0].grid = driverCount - 1;
}

// ---------------------------------------------------------------- teams

void CRace::addTeamPoints(int points, int team) {
  if (!teamsLoaded) return;
  if (team < 0 || team >= teamCount) FATAL_ERROR_IN(kSeriesErrorFile, "Invalid team index!");
  teams[team].points += points;
}

// Moves each team's opinion of the first local player by a small random step that depends on the
// make of the player's truck. The player's own team is pleased by its own make alone and
// displeased by others, while other teams rise in any case, most for their own make.
void CRace::updateTeamRatings(float amount) {
  if (!teamsLoaded || localPlayerCount <= 0) return;
  const int mine = getMyTruck(0);
  const int make = mine >= 0 && mine < truckCount ? trucks[mine].make : 0;
  const int group = makeGroup(make);
  const int myTeam = getMyTeam(0);
  for (int i = 0; i < teamCount; ++i) {
    // A fresh random step for each team, from 0 to just under amount / 10 when amount is positive.
    // With amount 5 and a random half, e is 0.25, so the player's own team gains 0.05 for the
    // right make.
    const float e = (amount / 10.0f) * (float(randomNumber() % kRandomNumberMax) / float(kRandomNumberMax));
    float rating = getMyTeamRating(0, i);
    const bool sameMake = teams[i].make == make;
    const bool sameGroup = makeGroup(teams[i].make) == group;
    if (i == myTeam)
      rating += sameMake ? 0.2f * e : sameGroup ? -0.1f * e : -0.2f * e;
    else
      rating += sameMake ? 0.15f * e : sameGroup ? 0.08f * e : 0.05f * e;
    // Clamping would not remove a NaN, so a rating that is not finite starts again from 0.
    if (!std::isfinite(rating)) rating = 0.0f;
    setMyTeamRating(0, i, std::clamp(rating, -1.0f, 1.0f));
  }
}

// Lists the teams with at least two drivers in the pool. The list is not updated when drivers are
// drawn later, so count again if that matters.
int CRace::countPoolTeams() {
  int perTeam[kMaxRacingTeams] = {};
  for (int i = 0; i < poolCount; ++i) {
    const int team = roster[pool[i]].team;
    if (team >= 0 && team < kMaxRacingTeams) ++perTeam[team];
  }
  poolTeamCount = 0;
  for (int t = 0; t < kMaxRacingTeams; ++t)
    if (perTeam[t] > 1) poolTeams[poolTeamCount++] = t;
  return poolTeamCount;
}

// Returns a random listed team and removes it, so the same team does not come up twice before the
// next count. Returns -1 when none is left.
int CRace::takePoolTeam() {
  if (poolTeamCount <= 0) return -1;
  const int entry = randomNumber() % poolTeamCount;
  const int team = poolTeams[entry];
  poolTeams[entry] = poolTeams[--poolTeamCount];
  return team;
}

// ---------------------------------------------------------------- developer converters

namespace {

constexpr int kSpreadsheetLineLimit = 2046;  // longer lines are cut, with a warning

struct SSpreadsheetColumn {
  const char* label;
  const char* fallback;  // for an empty cell
};

// The order must match the reads in loadDrivers, which goes by position and ignores the labels.
// Columns whose values the loader skips still have to be written.
const SSpreadsheetColumn kDriverColumns[] = {
    {"Name:", "Bot Racer"},           {"Team:", "0"},           {"Truck:", "0"},
    {"Tire Cut:", "1"},               {"Springs:", "0.5"},      {"Shocks:", "0.5"},
    {"Transfer Gear:", "0.5"},        {"Suspension Travel:", "0.5"}, {"Brake Balance:", "0.5"},
    {"Torque Split:", "0.6"},         {"Handling:", "0.5"},     {"Vehicle Color:", "0"},
    {"Driver Image:", "default.tif"}, {"Aggressiveness:", "0.5"}, {"Reaction:", "0.5"},
    {"Patience:", "0.5"},             {"Risk:", "0.5"},         {"Consistency:", "0.5"},
    {"Loyalty:", "0.5"},              {"Learning:", "0.5"},
};
// The index of "Vehicle Color:", counted from 0. Spreadsheets tend to put quotes round a cell with
// commas such as 255,0,0, and loadDrivers could not read the number behind a quote.
constexpr int kDriverColourColumn = 11;

// The order in which loadTeams reads its values; both truck columns are needed although it skips
// them.
const SSpreadsheetColumn kTeamColumns[] = {{"Name:", "Zoom Zoom Racing"}, {"Track:", "0"},    {"Make:", "0"},
                                           {"Truck #1:", "0"},             {"Truck #2:", "1"}, {"Budget:", "100000.00"}};

// The spreadsheet's rows (the heading line skipped), each cut to the limit.
bool readSpreadsheetRows(const char* inputPath, std::vector<std::string>& rows) {
  CInStreamFile in;
  if (!inputPath || !in.open(inputPath, false)) {
    CEditorTools::warningBox("Could not open %s for reading", inputPath ? inputPath : "");
    return false;
  }
  std::string text;
  char block[4096];
  // The whole file is gathered before it is split, so a line that crosses a block boundary stays
  // in one piece.
  for (int32_t got; (got = in.read(block, sizeof block)) > 0;) text.append(block, size_t(got));
  in.close();
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line break still counts. A blank line in between becomes a row as well
    // and will be written with the fallback values.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The heading is counted before it is skipped, so the number in the warning below is the
    // line's number in the file.
    if (++lineNumber == 1) continue;
    if (int(line.size()) > kSpreadsheetLineLimit) {
      CEditorTools::warningBox("Table entry too long on line %d", lineNumber);
      line.resize(size_t(kSpreadsheetLineLimit));
    }
    rows.push_back(line);
  }
  return true;
}

// Splits at tabs and keeps empty cells, so later columns do not move up: two tabs in a row give an
// empty cell between them. An empty row gives one empty cell.
std::vector<std::string> spreadsheetCells(const std::string& row) {
  std::vector<std::string> cells;
  size_t start = 0;
  while (true) {
    const size_t tab = row.find('\t', start);
    cells.push_back(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return cells;
}

// N comes from the column table, so the table alone sets how many values each entry has.
// entryHeading is a format that takes the entry's number, counted from 1. Returns 1 on success and
// 0 on failure.
template <size_t N>
int convertSpreadsheet(const char* inputPath, const char* outputName, const char* countHeading,
                       const char* entryHeading, const SSpreadsheetColumn (&columns)[N], int quotedColumn) {
  std::vector<std::string> rows;
  if (!readSpreadsheetRows(inputPath, rows)) return 0;
  // The output is a file of the data folder: a plain name, ".txt" when it has no extension.
  std::string name = outputName ? outputName : "";
  if (name.find('.') == std::string::npos) name += ".txt";
  COutStreamFile out;
  if (!isPlainFileName(name.c_str()) || !out.openInDir(kDataFolder, name.c_str(), "wt")) {
    CEditorTools::warningBox("Could not open %s for writing", name.c_str());
    return 0;
  }
  bool ok = streamPrintf(&out, "%s\n%d\n", countHeading, int(rows.size())) >= 0;
  for (size_t r = 0; r < rows.size() && ok; ++r) {
    ok = streamPrintf(&out, entryHeading, int(r) + 1) >= 0;
    const std::vector<std::string> cells = spreadsheetCells(rows[r]);
    for (size_t c = 0; c < N && ok; ++c) {
      // Cells missing at the end of a short row count as empty and get the fallback; cells beyond
      // the last column are ignored.
      std::string cell = c < cells.size() ? cells[c] : std::string();
      if (int(c) == quotedColumn) cell.erase(std::remove(cell.begin(), cell.end(), '"'), cell.end());
      ok = streamPrintf(&out, "%s\n%s\n", columns[c].label, cell.empty() ? columns[c].fallback : cell.c_str()) >= 0;
    }
  }
  // close comes first in the test so that the file is closed even after a failed write, and a
  // failing close counts as an error too.
  if (!out.close() || !ok) {
    CEditorTools::warningBox("Could not open %s for writing", name.c_str());
    return 0;
  }
  return 1;
}

}  // namespace

int convertDriverSpreadsheet(const char* inputPath, const char* outputName) {
  return convertSpreadsheet(inputPath, outputName, "Number of AI Drivers:", "--- Driver %d ---\n", kDriverColumns,
                            kDriverColourColumn);
}

// No column has the index -1, so quotes are left in all team cells.
int convertTeamSpreadsheet(const char* inputPath, const char* outputName) {
  return convertSpreadsheet(inputPath, outputName, "Number of Teams:", "--- Team %d ---\n", kTeamColumns, -1);
}
