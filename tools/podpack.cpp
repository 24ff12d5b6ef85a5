// Packs a folder into a POD archive.
//
//   podpack [--format pod3|pod2|v1|epd] [--comment TEXT] [--author TEXT]
//           [--copyright TEXT] <archive> <folder>
//
// Every file below the folder is stored under its path relative to the folder
// ("DATA\TRUCK.INI"), in name order, with its modification time.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files/pod_writer.h"
#include "tool_options.h"

namespace {

constexpr const char* kUsage =
    "usage: podpack [--format pod3|pod2|v1|epd] [--comment TEXT] [--author TEXT]\n"
    "               [--copyright TEXT] <archive> <folder>\n"
    "Packs every file below the folder into a POD archive (POD3 unless --format says otherwise).\n";

bool parseFormat(const char* text, int& version) {
  struct SFormat {
    const char* name;
    int version;
  };
  static const SFormat kFormats[] = {{"pod3", 300}, {"pod2", 200}, {"v1", 1}, {"epd", 0}};
  for (const SFormat& f : kFormats)
    if (std::strcmp(text, f.name) == 0) {
      version = f.version;
      return true;
    }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  SPodWriteOptions options;
  const char* format = nullptr;
  const char* comment = nullptr;
  const char* author = nullptr;
  const char* copyright = nullptr;
  std::vector<const char*> positional;
  const int refused = readToolArguments(
      argc, argv, "podpack", kUsage,
      {{"--format", &format}, {"--comment", &comment}, {"--author", &author}, {"--copyright", &copyright}},
      positional, 2, 2);
  if (refused >= 0) return refused;
  if (format && !parseFormat(format, options.version)) {
    std::fprintf(stderr, "podpack: unknown format '%s'\n%s", format, kUsage);
    return 2;
  }
  if (comment) options.comment = comment;
  if (author) options.author = author;
  if (copyright) options.copyright = copyright;

  std::vector<SPodSourceFile> files;
  std::string error;
  if (!collectPodFolder(positional[1], files, error) || !writePodFile(positional[0], options, files, error)) {
    std::fprintf(stderr, "podpack: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu files\n", positional[0], files.size());
  return 0;
}
