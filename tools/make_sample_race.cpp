// Makes the sample install ready to race, with the game's own code: the
// sample situation goes into an archive of its own, "sample.pod" (listed in
// pod.ini), which is how the track list accepts a newer situation file, and
// the settings file gains the default player profile that the race object
// writes after reading the install's trucks and parts.
//
//   make_sample_race <game folder>
#include <cstdio>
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

  std::string situation;
  if (!readFile("world/sample.sit", situation)) return fail("world/sample.sit is missing (run make_sample_level first)");
  SPodWriteOptions options;
  options.comment = "Dunecrest 2 sample track";
  const std::vector<SPodSourceFile> files = {
      {"WORLD\\SAMPLE.SIT", std::vector<uint8_t>(situation.begin(), situation.end()), 0}};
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
