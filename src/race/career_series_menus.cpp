// The career menu and what it leads to: the series selection that runs an
// event, the event's result table, the statistics page, the roster and team
// viewers and the testing menu. Every text shown passes through the message
// table; the lists are the editor toolkit's modal pick lists.
#include <algorithm>
#include <string>

#include "foundation/config/message_table.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "race/career_menus.h"
#include "race/category_names.h"
#include "race/part_queries.h"
#include "race/parts_shop.h"
#include "race/race.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "ui/editor_tools.h"
#include "ui/pick_list.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

// Leads the player through the career by nested modal lists, each redrawn in a loop until it is
// cancelled or its job is done. careerMenu puts the player on career trucks and opens seriesMenu,
// which narrows the choice from a series type to a series to an event, runs it and shows the
// results. The lists read from gRace and set trucks up on the vehicles of gSituation. A negative
// pick means cancelled; where row 0 is a heading, it counts as cancelled too.
constexpr int kCareerPlayer = 0;
constexpr int kCareerTruckType = 1;
constexpr int kCurrentTruckType = 3;
constexpr int kSeriesTypeCount = 4;
constexpr int kTestingMoney = 30000;
constexpr int kMillionaireMoney = 1000000;
constexpr const char* kCareerSeriesFolder = "series";

// Starts with null entries, so each call through it is guarded by a test.
SCareerMenuHooks gCareerHooks;

const char* careerText(const char* text) { return translateMessage(text); }
// Passed through "%s", so a percent sign in a translated text is not taken for a format.
void careerMessage(const char* text) { CEditorTools::messageBox("%s", careerText(text)); }

// Series types 1 (series) and 2 (special events) pay points.
bool seriesTypeHasPoints(int type) { return type == 1 || type == 2; }
// A special event and a performance test are a single event each: their
// lists leave the event count out.
bool seriesTypeListsEvents(int type) { return type == 0 || type == 1; }

const char* truckListName(int truck) {
  // An index out of range gives an empty name, so callers can pass whatever a driver or team entry
  // holds.
  return truck >= 0 && truck < gRace.truckCount ? gRace.trucks[truck].name : "";
}

const char* trackListName(int track) {
  if (track < 0 || track >= gRace.trackCount) return "-";
  const STrackInfo& t = gRace.tracks[track];
  // A track without a display name is listed under its file name.
  return t.displayName[0] ? t.displayName : t.fileName;
}

// A series event's time as the result table writes it: minutes ' seconds " milliseconds.
void appendResultTime(std::string& row, float seconds) {
  // Rounds to the nearest millisecond: 83.4567 s becomes 83457 and is written 1'23"457. Times of
  // zero or less show as 0'00"000.
  const int total = seconds > 0.0f && seconds < 1.0e7f ? int(seconds * 1000.0f + 0.5f) : 0;
  char cell[32];
  formatText(cell, sizeof cell, "\t%d'%02d\"%03d", total / 60000, total / 1000 % 60, total % 1000);
  row += cell;
}

// The figures of a series' power and weight rules: HP, lbs and lbs/HP ("Open" for none).
std::string seriesFigures(const SSeriesInfo& s) {
  char hp[16], lbs[16], ratio[16];
  if (s.minPower > 0) formatText(hp, sizeof hp, "%d", s.minPower);
  else copyText(hp, sizeof hp, careerText("Open"));
  if (s.minWeight > 0) formatText(lbs, sizeof lbs, "%d", s.minWeight);
  else copyText(lbs, sizeof lbs, careerText("Open"));
  if (s.maxPowerToWeightRatio > 0.0f) formatText(ratio, sizeof ratio, "%.1f", double(s.maxPowerToWeightRatio));
  else copyText(ratio, sizeof ratio, careerText("Open"));
  // Gives three cells even when no rule applies, so the columns behind them stay in line.
  return std::string(hp) + "\t" + lbs + "\t" + ratio;
}

// The first line of the series' instructions text, shown when there is one.
void showSeriesInstructions(const SSeriesInfo& s) {
  // The text is optional: without a name, a file or a first line no box appears.
  if (!s.instructions[0]) return;
  CInStreamFile file;
  if (!file.openInDir(kCareerSeriesFolder, s.instructions, false)) return;
  char line[512] = "";
  streamReadLine(&file, line, sizeof line);
  file.close();
  if (line[0]) CEditorTools::messageBox("%s", line);
}

// "Select <series> Event": the chosen event, or -1 when cancelled.
int pickSeriesEvent(int index) {
  const SSeriesInfo& s = gRace.series[index];
  // The number of events done is also the index of the next one to drive, and both uses occur
  // below.
  const int progress = gRace.getMySeriesProgress(kCareerPlayer, index);
  bool timed = false, measured = false;
  int missing = 0;
  // A first pass over the events settles the columns: if one event has a required time or
  // distance, every row gets that cell, so the rows match the heading.
  for (int e = 0; e < s.eventCount; ++e) {
    timed = timed || s.events[e].timeRequired > 0.0f;
    measured = measured || s.events[e].distanceRequired > 0.0f;
    if (s.events[e].track < 0 || s.events[e].track >= gRace.trackCount) ++missing;
  }
  // This only informs the player; the list opens all the same, and choosing such an event is
  // refused further down.
  if (missing > 0)
    CEditorTools::messageBox(translateFormat("%d event track%s not found"), missing, missing > 1 ? "s" : "");

  CPickList list;
  std::string heading = careerText("Track\tLaps\tWeather\tTime of Day");
  if (timed) heading += careerText("\tTime");
  if (measured) heading += careerText("\tDistance");
  heading += careerText("\tPurse");
  list.add(heading.c_str());
  // The greyed heading takes row 0, so event e stands in row e + 1.
  list.enableItem(0, 0);
  for (int e = 0; e < s.eventCount; ++e) {
    const SSeriesEvent& ev = s.events[e];
    char row[256];
    // Weather outside 0..4 or a time of day outside 0..3 leaves an empty cell instead of being
    // passed to the name lookups.
    formatText(row, sizeof row, "%s\t%d\t%s\t%s", trackListName(ev.track), ev.laps,
               ev.weather >= 0 && ev.weather <= 4 ? getWeatherName(unsigned(ev.weather)) : "",
               ev.timeOfDay >= 0 && ev.timeOfDay <= 3 ? getTimeOfDayName(unsigned(ev.timeOfDay)) : "");
    std::string text = row;
    char cell[32];
    if (timed) {
      formatText(cell, sizeof cell, "\t%.1f", double(ev.timeRequired));
      text += cell;
    }
    if (measured) {
      formatText(cell, sizeof cell, "\t%.1f", double(ev.distanceRequired));
      text += cell;
    }
    formatText(cell, sizeof cell, "\t$%d", ev.purse);
    text += cell;
    list.add(text.c_str());
    // The events after the next one wait until it is done.
    list.enableItem(list.getCount() - 1, e <= progress ? 1 : 0);
  }
  char title[160];
  formatText(title, sizeof title, translateFormat("Select %s%s"), s.displayName, careerText(" Event"));
  // Opens on the next event: a progress of 2 selects row 3. The inner maximum keeps the upper
  // bound from dropping below 0 when there are no events, which std::clamp doesn't allow.
  int last = std::clamp(progress, 0, std::max(s.eventCount - 1, 0)) + 1;
  for (;;) {
    const int row = list.pick(title, last, 0);
    if (row <= 0) return -1;
    last = row;
    const int event = row - 1;
    if (event >= s.eventCount) return -1;
    // An event can be open for choice although its track wasn't found. The player is told and
    // stays in the list.
    const int track = s.events[event].track;
    if (track >= 0 && track < gRace.trackCount) return event;
    careerMessage("Event track not found");
  }
}

// Runs the chosen event of a series and shows its result table.
void runChosenSeriesEvent(int index, int event) {
  // The series must be set before the event, because setCurrentSeriesEvent clamps to the events of
  // the current series.
  gRace.setCurrentSeries(index);
  gRace.setCurrentSeriesEvent(event);
  const SSeriesEvent& ev = gRace.series[index].events[event];
  // Weather and time of day are in place before the front end's hook and the race itself run.
  gWeather.setWeather(ev.weather);
  gWeather.setTimeOfDay(ev.timeOfDay);
  if (gCareerHooks.beforeEvent) gCareerHooks.beforeEvent();
  gRace.runSeriesEvent();
  // Called before the result table, so the front end's hook has finished by the time the table
  // opens.
  if (gCareerHooks.afterEvent) gCareerHooks.afterEvent();
  seriesResultsPage();
}

// "Select <type>" over the series of a type, those the truck may not enter
// greyed; true once an event has run.
bool chooseSeriesOfType(int type, const STruckInfo& mine) {
  // Returns false to go back to the choice of type and true to close the series menu altogether.
  const bool events = seriesTypeListsEvents(type);
  int last = 1;
  for (;;) {
    CPickList list;
    list.add(careerText(events ? "Name\tClasses\tTrucks\tDrive Types\tHP\tlbs\tlbs/HP\tSeries Required\tEvents\tPurse"
                               : "Name\tClasses\tTrucks\tDrive Types\tHP\tlbs\tlbs/HP\tSeries Required\tPurse"));
    list.enableItem(0, 0);
    for (int n = 0; n < gRace.countSeriesOfType(type); ++n) {
      const int index = gRace.findSeriesOfType(type, n);
      if (index < 0) break;
      SSeriesInfo& s = gRace.series[index];
      char classes[256], trucks[256], drives[128], required[256];
      formatNameMask(s.allowedClasses, truckClassDisplayName, kTruckClassCount, classes, sizeof classes);
      // Listed models take the place of the makes here, just as they do in the entry test.
      if (s.allowedModelCount > 0) formatModelList(s, trucks, sizeof trucks);
      else formatNameMask(s.allowedMakes, truckMakeDisplayName, kTruckMakeCount, trucks, sizeof trucks);
      formatNameMask(s.allowedDriveTypes, driveTypeDisplayName, 3, drives, sizeof drives);
      formatRequiredSeries(s, required, sizeof required);
      // Holds three cells in one string, so the eight placeholders of the longer row fill its ten
      // heading columns.
      const std::string figures = seriesFigures(s);
      if (events)
        list.addf("%s\t%s\t%s\t%s\t%s\t%s\t%d\t$%d", s.displayName, classes, trucks, drives, figures.c_str(), required,
                  s.eventCount, s.purse);
      else
        list.addf("%s\t%s\t%s\t%s\t%s\t%s\t$%d", s.displayName, classes, trucks, drives, figures.c_str(), required,
                  s.purse);
      const int row = list.getCount() - 1;
      // The row number counts only the series of this type, so the row carries the index into
      // gRace.series, which is read back after the pick.
      list.setItemHotKey(row, index);
      list.enableItem(row, gRace.isTruckAllowedInSeries(s, mine));
    }
    char title[128];
    formatText(title, sizeof title, translateFormat("Select %s"), seriesTypeDisplayName(type));
    const int row = list.pick(title, last, 0);
    if (row <= 0) return false;
    last = row;
    const int index = list.getItemHotKey(row);
    if (index < 0 || index >= gRace.seriesCount) return false;
    showSeriesInstructions(gRace.series[index]);
    const int event = pickSeriesEvent(index);
    // Cancelling the event list returns to the series list, with the same row still selected.
    if (event < 0) continue;
    runChosenSeriesEvent(index, event);
    return true;
  }
}

}  // namespace

// The struct is copied, so the caller's own may go out of use afterwards.
void setCareerMenuHooks(const SCareerMenuHooks& hooks) { gCareerHooks = hooks; }
const SCareerMenuHooks& careerMenuHooks() { return gCareerHooks; }

// Runs three checks before any list opens, each ending the menu with a message: missing required
// parts, incompatible parts, no career truck. The entry rules then use the truck as set up at this
// moment, since it is worked out once before the loop.
void seriesMenu() {
  if (hasUnmetPrerequisites(gRace)) return careerMessage("You don't have all required parts installed");
  if (hasIncompatibleParts(gRace)) return careerMessage("You have parts installed which are incompatible");
  if (gRace.getMyTruckCount(kCareerPlayer, kCareerTruckType) <= 0)
    return careerMessage("You don't have any career trucks to race");
  if (gCareerHooks.setLocalPlayerCount) gCareerHooks.setLocalPlayerCount(1);
  // The player's truck as it will race, for the entry rules.
  STruckInfo mine = {};
  gRace.applyMySetupToVehicle(kCareerPlayer, &gSituation.vehicles[0], &mine);
  int last = 0;
  for (;;) {
    CPickList list;
    // There is no heading here, so the row number is the series type itself.
    for (int type = 0; type < kSeriesTypeCount; ++type) list.add(seriesTypeDisplayName(type));
    const int type = list.pick(careerText("Select Race Option"), last, 0);
    if (type < 0 || type >= kSeriesTypeCount) return;
    last = type;
    if (chooseSeriesOfType(type, mine)) return;
  }
}

void seriesResultsPage() {
  const int count = std::clamp(gRace.driverCount, 0, kMaxDrivers);
  // Returns without a table when the player hasn't driven all laps, so callers may call this after
  // any event.
  if (count <= 0 || gRace.drivers[0].lapsDone < gRace.getLapCount()) return;
  const SSeriesInfo* s = gRace.currentSeriesInfo();
  // Without a current series the points column and the winnings line are left out.
  const bool points = s && seriesTypeHasPoints(s->type);
  const bool places = count > 1;
  // In a race of one lap the total says the same as the lap columns would, so they are dropped.
  const bool laps = gRace.getLapCount() > 1;
  std::string heading = careerText("Driver\tTruck");
  if (places) heading += careerText("\tPlace");
  if (points) heading += careerText("\tPoints");
  if (laps) heading += std::string(careerText("\tLaps")) + careerText("\tFastest (s)");
  heading += careerText("\tTotal (s)");
  CPickList list;
  list.add(heading.c_str());
  list.enableItem(0, 0);

  // The drivers in place order, then any driver without a place.
  int order[kMaxDrivers];
  // Places outside 1..count are gathered by the second pass, so each driver is listed exactly
  // once. Places 2, 0, 1 for slots 0, 1, 2 give the order 2, 0, 1.
  int rows = 0;
  for (int place = 1; place <= count; ++place)
    for (int n = 0; n < count; ++n)
      if (gRace.drivers[n].place == place) order[rows++] = n;
  for (int n = 0; n < count; ++n)
    if (gRace.drivers[n].place < 1 || gRace.drivers[n].place > count) order[rows++] = n;

  int mine = 0;
  char cell[64];
  for (int r = 0; r < rows && r < kMaxDrivers; ++r) {
    const SDriverInfo& d = gRace.drivers[order[r]];
    // Taken before the row is added, so it is the number that the player's row is about to get;
    // the list opens on it.
    if (order[r] == 0) mine = list.getCount();
    if (d.lapsDone <= 0) {
      list.addf(translateFormat("%s\tNo results"), d.name);
      continue;
    }
    std::string row = std::string(d.name) + "\t" + truckListName(d.truck);
    if (places) {
      formatText(cell, sizeof cell, "\t%d", d.place);
      row += cell;
    }
    if (points) {
      // scoreSeriesEvent adds to this value from event to event, so the column shows the standing
      // in the series and not this event's points.
      formatText(cell, sizeof cell, "\t%d", d.points);
      row += cell;
    }
    if (laps) {
      formatText(cell, sizeof cell, "\t%d", d.lapsDone);
      row += cell;
      appendResultTime(row, d.bestLap);
    }
    appendResultTime(row, d.raceTime);
    list.add(row.c_str());
  }
  if (points) {
    list.add("");
    list.enableItem(list.getCount() - 1, 0);
    // This is the player's share for the event alone; the prize for winning the series isn't
    // included.
    list.addf(translateFormat("You win $%d"), gRace.getMySeriesMoney());
    list.enableItem(list.getCount() - 1, 0);
  }
  list.pick(careerText("Results"), mine, 0);
}

void careerStatisticsPage() {
  CPickList list;
  if (gRace.getMyTruckCount(kCareerPlayer, kCurrentTruckType) > 0) {
    // The current truck with its parts and set-up, made on the second vehicle.
    STruckInfo t = {};
    gRace.applyMySetupToVehicle(kCareerPlayer, &gSituation.vehicles[1], &t);
    const int truck = gRace.getMyTruck(kCareerPlayer);
    if (truck >= 0 && truck < gRace.truckCount) {
      // Name, class and make come from the truck list and replace whatever the set-up left in the
      // copy.
      copyText(t.name, sizeof t.name, gRace.trucks[truck].name);
      t.truckClass = gRace.trucks[truck].truckClass;
      t.make = gRace.trucks[truck].make;
    }
    // A truck without power shows a ratio of 0.0 instead of dividing by zero.
    const float ratio = t.maxHP > 0.0f ? float(t.weight) / t.maxHP : 0.0f;
    list.addf(translateFormat("Truck\t%s"), t.name);
    list.addf(translateFormat("Class\t%s"), truckClassDisplayName(t.truckClass));
    list.addf(translateFormat("Make\t%s"), truckMakeDisplayName(t.make));
    list.addf(translateFormat("Power\t%.0fHP @ %.0frpm"), double(t.maxHP), double(t.maxHPRPM));
    list.addf(translateFormat("Torque\t%.0flb-ft @ %.0frpm"), double(t.maxTorque), double(t.maxTorqueRPM));
    list.addf(translateFormat("Weight\t%dlbs"), t.weight);
    list.addf(translateFormat("Power to Weight Ratio\t%.1flbs/HP"), double(ratio));
  }
  list.addf(translateFormat("Money\t$%d"), gRace.getMyMoney(kCareerPlayer));
  list.add(careerText(" \t \tCompleted\tPoints"));
  for (int type = 0; type < kSeriesTypeCount; ++type) {
    list.add(seriesTypeDisplayName(type));
    for (int n = 0; n < gRace.countSeriesOfType(type); ++n) {
      const int index = gRace.findSeriesOfType(type, n);
      if (index < 0) break;
      const SSeriesInfo& s = gRace.series[index];
      // Counts the events done in the current run of the series. scoreSeriesEvent sets it back to
      // 0 after the last one, so a series just completed reads 0 of its events again.
      const int done = gRace.getMySeriesProgress(kCareerPlayer, index);
      // The points of a series are not kept per profile: the column holds 0.
      if (seriesTypeHasPoints(type)) list.addf(translateFormat(" \t%s\t%d of %d\t%d"), s.displayName, done, s.eventCount, 0);
      else list.addf(translateFormat(" \t%s\t%d of %d"), s.displayName, done, s.eventCount);
    }
  }
  char title[64];
  formatText(title, sizeof title, translateFormat("Statistics For %s"),
             gRace.getProfileName(gRace.getLocalPlayerProfile(kCareerPlayer)));
  list.pick(title, 0, 0);
}

void driverInfoMenu() {
  CPickList list;
  for (int i = 0; i < gRace.rosterCount && i < kMaxRosterDrivers; ++i) {
    list.add(gRace.roster[i].name);
    // The roster index is stored before the sort below moves the rows, after which the row number
    // no longer tells which driver it is.
    list.setItemHotKey(list.getCount() - 1, i);
  }
  if (list.getCount() > 1) list.sort(0, list.getCount() - 1);
  int last = 0;
  for (;;) {
    const int row = list.pick(careerText("Select Driver"), last, 0);
    if (row < 0) return;
    last = row;
    const int index = list.getItemHotKey(row);
    if (index < 0 || index >= gRace.rosterCount) return;
    const SRosterDriver& d = gRace.roster[index];
    // A driver without a valid team gets an empty name in the box.
    const char* team = d.team >= 0 && d.team < gRace.teamCount ? gRace.teams[d.team].name : "";
    // Both figures are shown as percentages, so a stored 0.75 reads 75.000000.
    CEditorTools::messageBox(translateFormat("%s\n\nTeam: %s\nTruck: %s\nAggressiveness: %f\n Reaction: %f\n"), d.name,
                             team, truckListName(d.truck), double(d.aggressiveness * 100.0f),
                             double(d.reaction * 100.0f));
  }
}

void teamInfoMenu() {
  CPickList list;
  // The teams are not sorted, so the row number serves directly as the team index.
  for (int i = 0; i < gRace.teamCount && i < kMaxRacingTeams; ++i) list.add(gRace.teams[i].name);
  int last = 0;
  for (;;) {
    const int row = list.pick(careerText("Select Team"), last, 0);
    if (row < 0 || row >= gRace.teamCount) return;
    last = row;
    const STeamInfo& t = gRace.teams[row];
    CEditorTools::messageBox(translateFormat("%s\n\nMake : %s\nTrack : %s\nTruck #1 : %s\nTruck #2 : %s\n"), t.name,
                             truckMakeDisplayName(t.make), trackListName(t.track), truckListName(t.truck1),
                             truckListName(t.truck2));
  }
}

// The case numbers below are the row numbers in the order the rows are added, so a row put in or
// taken out means renumbering the cases.
void testingMenu() {
  int last = 0;
  for (;;) {
    CPickList list;
    list.add(careerText("Turn On All Optional Parts On All Trucks"));
    list.add(careerText("Turn Off All Optional Parts On All Trucks"));
    list.add(careerText("Put Stock Wheels On All Trucks"));
    list.add(careerText("Put Large Wheels On All Trucks"));
    list.add(careerText("Reset My Money"));
    list.add(careerText("Reset My Truck Parts"));
    list.add(careerText("Who Wants To Be A Millionaire?"));
    list.add(careerText("View Master Part List"));
    list.add(careerText("View Drivers List"));
    list.add(careerText("View Teams List"));
    // These two rows are greyed and have no case of their own, but they keep their places so the
    // numbers after them hold.
    list.enableItem(2, 0);
    list.enableItem(3, 0);
    const int choice = list.pick(careerText("Testing Menu"), last, 0);
    if (choice < 0) return;
    last = choice;
    switch (choice) {
      // A global switch, which stays as set after the menu is closed.
      case 0: gShowAllTruckParts = 1; break;
      case 1: gShowAllTruckParts = 0; break;
      case 4:
        gRace.setMyMoney(kCareerPlayer, kTestingMoney);
        // The amount is read back from the profile rather than repeated from the constant, so the
        // box shows what was really stored.
        CEditorTools::messageBox(translateFormat("You now have $%d"), gRace.getMyMoney(kCareerPlayer));
        break;
      case 5:
        gRace.setMyPartCount(kCareerPlayer, 0);
        careerMessage("Your truck parts have been reset");
        break;
      case 6:
        gRace.setMyMoney(kCareerPlayer, kMillionaireMoney);
        CEditorTools::messageBox(translateFormat("You now have $%d"), gRace.getMyMoney(kCareerPlayer));
        break;
      case 7: showPartList(); break;
      case 8: driverInfoMenu(); break;
      case 9: teamInfoMenu(); break;
      default: break;
    }
  }
}

void careerMenu() {
  // Kept for the whole stay in the menu and put back at its single exit, so nothing reached from
  // here should return past that point.
  const int kept = gRace.getMyTruckType(kCareerPlayer);
  gRace.setMyTruckType(kCareerPlayer, kCareerTruckType);
  if (gRace.getMyTruckCount(kCareerPlayer, kCareerTruckType) > 0) {
    // The first vehicle shows the current career truck; the models the
    // trucks shared go with theirs.
    releaseTruckModels();
    releaseTruckModelCaches();
    // Set up after the models are released; the other way round, the release would take away what
    // this call has just prepared.
    gRace.applyMySetupToVehicle(kCareerPlayer, &gSituation.vehicles[0]);
  }
  int last = 0;
  for (;;) {
    CPickList list;
    list.add(careerText("Race"));
    list.add(careerText("Showroom"));
    list.add(careerText("Garage"));
    list.add(careerText("Statistics"));
    list.add(careerText(">>> TESTING ONLY <<<"));
    // The garage row is greyed but stays in the list, so that the case numbers of the rows behind
    // it don't shift.
    list.enableItem(2, 0);
    const int choice = list.pick(careerText("Career Menu"), last, 0);
    if (choice < 0) {
      gRace.setMyTruckType(kCareerPlayer, kept);
      return;
    }
    last = choice;
    switch (choice) {
      case 0: seriesMenu(); break;
      case 1: showroomMenu(); break;
      case 3: careerStatisticsPage(); break;
      case 4: testingMenu(); break;
      default: break;
    }
  }
}
