// Makes the sample install ready to race, with the game's own code: the
// sample situation goes into an archive of its own, "sample.pod" (listed in
// pod.ini), which is how the track list accepts a newer situation file, and
// the settings file gains the default player profile that the race object
// writes after reading the install's trucks and parts. The mission form of
// the sample situation goes into the same archive, and the sample missions
// with their scripts into "missions" and "scripts". The network game's two
// arenas on the sample level, bomb tag and king of the hill, go into
// archives of their own ("sample_tag.pod", "sample_hill.pod"). The career gets one
// series of two events on the sample level ("series"), and the computer
// drivers their roster and racing teams ("data\drivers.txt", "data\teams.txt").
//
//   make_sample_race <game folder>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/files/pod_manager.h"
#include "foundation/files/pod_writer.h"
#include "app/game_hooks.h"
#include "platform/platform.h"
#include "race/race.h"
#include "sample_drivers.h"
#include "tool_options.h"

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "make_sample_race: %s\n", what.c_str());
  return 1;
}

bool readFile(const char* path, std::string& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  out.clear();
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(char(c));
  std::fclose(f);
  return true;
}

bool writeText(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// The sample missions on the mission form of the sample level: "gates"
// (a lap of the four gates, then the marker on the last straight within the
// time limit; one secret; $5,000 and the second mission as rewards) and
// "gates2", locked until the first is completed; "gates3", a lap of honour
// closed until the career's "Lake Cup" is completed. (A mission's script is
// named after it, and "sample.sc" would be the sample level's own script in
// every race on it: hence the other name.)
bool writeSampleMissions() {
  std::error_code ignored;
  std::filesystem::create_directories("missions", ignored);
  std::filesystem::create_directories("scripts", ignored);
  auto msn = [](const char* required, const char* series, int unlocked, int minutes) {
    std::string s = "version\n2\nunused, then the track\n0\nsample_m.sit\nrequired missions\n";
    s += required ? std::string("1\n") + required + "\n" : std::string("0\n");
    s += "required series\n";
    s += series ? std::string("1\n") + series + "\n" : std::string("0\n");
    s += "weather\nClear\ntime of day\nMidday\ninitially unlocked\n" + std::to_string(unlocked) +
         "\ntime limit (minutes)\n" + std::to_string(minutes) + "\n";
    return s;
  };
  const std::string firstText =
      "version\n1\ntitle\nLake Gates\ndetailedDescription\n"
      "Drive a lap of the four checkpoint gates round the lake, then find the\n"
      "marker on the last straight before the time runs out.\n"
      "completionText\nWell driven: the gates are passed and the marker is found.\n"
      "objectiveCount\n2\nobjectiveDescription1\nPass the four checkpoints.\n"
      "objectiveDescription2\nReach the marker on the last straight.\n";
  const std::string firstScript =
      "// The sample mission: a lap of the four gates, then the marker.\n"
      "!started -> raise(started, forever); Message(\"Pass the four checkpoints\")\n"
      "reachedCheckpoint(VEHICLE1, 2) & !half -> raise(half, forever); Message(\"Two gates to go\")\n"
      "// Passing the fourth gate completes the lap.\n"
      "reachedLap(VEHICLE1, 2) & !lap -> raise(lap, forever); completedObjective(1); displayObjective(2)\n"
      "lap & !marker & objectsIntersect(MARKER, VEHICLE1) -> goto found\n"
      "objectsIntersect(SECRET, VEHICLE1) & !secret -> raise(secret, forever); foundSecret(1)\n"
      "goto end\n"
      ":found raise(marker, forever); completedObjective(2); giveMoney(5000); unlockMission(gates2.msn)\n"
      ":end\n";
  const std::string secondText =
      "version\n1\ntitle\nLake Lap\ndetailedDescription\nOne more lap of the lake, for the fun of it.\n"
      "completionText\nDone.\nobjectiveCount\n1\nobjectiveDescription1\nDrive a lap.\n";
  const std::string secondScript =
      "reachedLap(VEHICLE1, 2) & !lap -> raise(lap, forever); completedObjective(1); giveMoney(1000)\n";
  const std::string thirdText =
      "version\n1\ntitle\nLake Cup Lap of Honour\ndetailedDescription\n"
      "Open to the drivers who completed the Lake Cup: a lap of the lake for the crowd.\n"
      "completionText\nThe crowd cheers the Lake Cup driver.\nobjectiveCount\n1\n"
      "objectiveDescription1\nDrive a lap.\n";
  const std::string thirdScript =
      "reachedLap(VEHICLE1, 2) & !lap -> raise(lap, forever); completedObjective(1); giveMoney(2000)\n";
  return writeText("missions/gates.msn", msn(nullptr, nullptr, 1, 5)) && writeText("missions/gates.loc", firstText) &&
         writeText("scripts/gates.sc", firstScript) && writeText("missions/gates2.msn", msn("gates.msn", nullptr, 0, 0)) &&
         writeText("missions/gates2.loc", secondText) && writeText("scripts/gates2.sc", secondScript) &&
         writeText("missions/gates3.msn", msn(nullptr, "Lake Cup", 1, 0)) &&
         writeText("missions/gates3.loc", thirdText) && writeText("scripts/gates3.sc", thirdScript);
}

// The sample career: "Lake Cup", two events on the sample level (one lap, then two),
// open to every truck, with a purse of its own and the events'.
bool writeSampleSeries() {
  std::error_code ignored;
  std::filesystem::create_directories("series", ignored);
  const std::string list = "1\nseries files\nlakecup.ini\n";
  const std::string series =
      "[Series]\n"
      "type=Series\n"
      "instructions=lakecup.txt\n"
      "allowedClasses=\n"
      "allowedModels=open\n"
      "purse=20000\n"
      "eventCount=2\n"
      "\n[Event01]\ntrack=sample.sit\nlaps=1\nweather=0\ntime=0\npurse=10000\ndifficulty=0.5\n"
      "\n[Event02]\ntrack=sample.sit\nlaps=2\nweather=0\ntime=0\npurse=16000\ndifficulty=0.6\n";
  // The description the series list shows is the second line of its instructions file.
  return writeText("series/series.vox", list) && writeText("series/lakecup.ini", series) &&
         writeText("series/lakecup.loc", "Lake Cup\nTwo races round the lake.\n") &&
         writeText("series/lakecup.txt",
                   "Lake Cup\nTwo races round the lake, open to every truck: a one-lap sprint, then a two-lap "
                   "final. The purse grows with each race; finish both to complete the series.\n");
}

// The roster of computer drivers and their racing teams, in the files'
// label and value lines. Every driver races the sample pickup.
bool writeSampleDrivers() {
  std::error_code ignored;
  std::filesystem::create_directories("data", ignored);
  struct STeam {
    const char* name;
    const char* make;
    float budget;
  };
  const STeam teams[] = {{"Dust Devils", "Ford", 250000.0f}, {"Lakeside Racing", "Chevrolet", 180000.0f},
                         {"Gravel Works", "Toyota", 90000.0f}};
  std::string teamText = "Number of Teams:\n" + std::to_string(std::size(teams)) + "\n";
  int number = 0;
  for (const STeam& t : teams) {
    char budget[32];
    std::snprintf(budget, sizeof budget, "%.2f", double(t.budget));
    teamText += "--- Team " + std::to_string(++number) + " ---\nName:\n" + t.name + "\nTrack:\nsample.sit\nMake:\n" +
                t.make + "\nTruck #1:\n0\nTruck #2:\n1\nBudget:\n" + budget + "\n";
  }
  const auto& drivers = sample_drivers::kDrivers;
  std::string driverText = "Number of AI Drivers:\n" + std::to_string(std::size(drivers)) + "\n";
  number = 0;
  for (const sample_drivers::SDriver& d : drivers) {
    char values[512];
    std::snprintf(values, sizeof values,
                  "Tire Cut:\n1\nSprings:\n%.2f\nShocks:\n0.50\nTransfer Gear:\n0.50\nSuspension Travel:\n0.50\n"
                  "Brake Balance:\n0.50\nTorque Split:\n0.60\nHandling:\n0.50\nVehicle Color:\n%s\nDriver Image:\n%s\n"
                  "Aggressiveness:\n%.2f\nReaction:\n0.50\nPatience:\n0.50\nRisk:\n0.50\nConsistency:\n0.50\n"
                  "Loyalty:\n0.50\nLearning:\n0.50\n",
                  double(d.springs), d.colour, d.portrait, double(d.aggressiveness));
    driverText += "--- Driver " + std::to_string(++number) + " ---\nName:\n" + d.name + "\nTeam:\n" + d.team +
                  "\nTruck:\nsample.trk\n" + values;
  }
  return writeText("data/teams.txt", teamText) && writeText("data/drivers.txt", driverText);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> arguments;
  const int refused = readToolArguments(argc, argv, "make_sample_race",
                                        "usage: make_sample_race <game folder>\n"
                                        "Packs the sample situation into sample.pod and writes the default profile.\n",
                                        {}, arguments, 1, 1);
  if (refused >= 0) return refused;
  registerGameLibraryHooks();  // the game's libraries reach each other through their hooks
  if (!plat::setCurrentFolder(arguments[0])) return fail(std::string("cannot enter ") + arguments[0]);

  std::string situation, mission;
  if (!readFile("world/sample.sit", situation) || !readFile("world/sample_m.sit", mission))
    return fail("world/sample.sit or sample_m.sit is missing (run make_sample_level first)");
  SPodWriteOptions options;
  options.comment = "Dunecrest 2 sample track";
  const std::vector<SPodSourceFile> files = {
      {"WORLD\\SAMPLE.SIT", std::vector<uint8_t>(situation.begin(), situation.end()), 0},
      {"WORLD\\SAMPLE_M.SIT", std::vector<uint8_t>(mission.begin(), mission.end()), 0}};
  if (!writeSampleMissions()) return fail("cannot write the sample missions");
  if (!writeSampleSeries()) return fail("cannot write the sample series");
  if (!writeSampleDrivers()) return fail("cannot write the sample drivers and teams");
  std::string error;
  if (!writePodFile("sample.pod", options, files, error)) return fail("sample.pod: " + error);
  std::vector<std::string> pods = {"sample.pod"};
  for (const char* arena : {"sample_tag", "sample_hill"}) {
    std::string text;
    const std::string sit = std::string("world/") + arena + ".sit";
    if (!readFile(sit.c_str(), text)) return fail(sit + " is missing (run make_sample_level first)");
    std::string entry = std::string("WORLD\\") + arena + ".SIT";
    for (char& c : entry) c = char(std::toupper(static_cast<unsigned char>(c)));
    SPodWriteOptions arenaOptions;
    arenaOptions.comment = "Dunecrest 2 sample arena";
    const std::string pod = std::string(arena) + ".pod";
    if (!writePodFile(pod.c_str(), arenaOptions, {{entry, std::vector<uint8_t>(text.begin(), text.end()), 0}}, error))
      return fail(pod + ": " + error);
    pods.push_back(pod);
  }

  // pod.ini: a count line, then one archive a line.
  std::string list;
  if (!readFile("pod.ini", list)) return fail("pod.ini is missing (run make_sample_install first)");
  std::vector<std::string> archives;
  size_t start = list.find('\n');
  while (start != std::string::npos && start + 1 < list.size()) {
    const size_t end = list.find('\n', start + 1);
    std::string line = list.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) archives.push_back(line);
    start = end;
  }
  for (const std::string& pod : pods) {
    bool listed = false;
    for (const std::string& a : archives) listed = listed || a == pod;
    if (!listed) archives.push_back(pod);
  }
  std::string text = std::to_string(archives.size()) + "\n";
  for (const std::string& a : archives) text += a + "\n";
  if (!writeText("pod.ini", text)) return fail("cannot write pod.ini");

  // The default profile, as the game makes it at its first start.
  readSettings();
  CPod::init(gPod);
  addGetFileInfoHook(getArchiveFileInfo);
  addGetFileInfoHook(getDiskFileInfo);
  gRace.init();
  gSettings.setSection("Players");
  gRace.readProfiles(gSettings);
  gSettings.setSection("Game");
  gRace.writeRaceSettings(gSettings);
  gSettings.setSection("Players");
  gRace.writeProfiles(gSettings);
  std::printf("sample race ready: %d tracks, %d trucks, %d parts, %d series, %d drivers, %d teams; profile \"%s\" drives %s\n",
              gRace.trackCount, gRace.truckCount, gPartsCatalogue.partCount, gRace.seriesCount, gRace.rosterCount,
              gRace.teamCount, gRace.currentProfile(0).name, gRace.myTruck(0).fileName);
  return gRace.trackCount > 0 ? 0 : fail("the sample track is not listed");
}
