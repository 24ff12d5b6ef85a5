// Makes the sample install ready to race, with the game's own code: the
// sample situation goes into an archive of its own, "sample.pod" (listed in
// pod.ini), which is how the track list accepts a newer situation file, and
// the settings file gains the default player profile that the race object
// writes after reading the install's trucks and parts. The mission form of
// the sample situation goes into the same archive, and the sample missions
// with their scripts into "missions" and "scripts".
//
//   make_sample_race <game folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/files/pod_manager.h"
#include "foundation/files/pod_writer.h"
#include "app/game_hooks.h"
#include "platform/platform.h"
#include "race/race.h"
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
// "gates2", locked until the first is completed. (A mission's script is
// named after it, and "sample.sc" would be the sample level's own script in
// every race on it: hence the other name.)
bool writeSampleMissions() {
  std::error_code ignored;
  std::filesystem::create_directories("missions", ignored);
  std::filesystem::create_directories("scripts", ignored);
  auto msn = [](const char* required, int unlocked, int minutes) {
    std::string s = "version\n2\nunused, then the track\n0\nsample_m.sit\nrequired missions\n";
    s += required ? std::string("1\n") + required + "\n" : std::string("0\n");
    s += "required series\n0\nweather\nClear\ntime of day\nMidday\ninitially unlocked\n" + std::to_string(unlocked) +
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
  return writeText("missions/gates.msn", msn(nullptr, 1, 5)) && writeText("missions/gates.loc", firstText) &&
         writeText("scripts/gates.sc", firstScript) && writeText("missions/gates2.msn", msn("gates.msn", 0, 0)) &&
         writeText("missions/gates2.loc", secondText) && writeText("scripts/gates2.sc", secondScript);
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
  std::string error;
  if (!writePodFile("sample.pod", options, files, error)) return fail("sample.pod: " + error);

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
  bool listed = false;
  for (const std::string& a : archives) listed = listed || a == "sample.pod";
  if (!listed) archives.push_back("sample.pod");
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
  std::printf("sample race ready: %d tracks, %d trucks, %d parts; profile \"%s\" drives %s\n", gRace.trackCount,
              gRace.truckCount, gPartsCatalogue.partCount, gRace.currentProfile(0).name, gRace.myTruck(0).fileName);
  return gRace.trackCount > 0 ? 0 : fail("the sample track is not listed");
}
