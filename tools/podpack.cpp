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

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: podpack [--format pod3|pod2|v1|epd] [--comment TEXT] [--author TEXT]\n"
               "               [--copyright TEXT] <archive> <folder>\n");
  return 2;
}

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
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (std::strcmp(arg, "--format") == 0 && hasValue) {
      if (!parseFormat(argv[++i], options.version)) return usage();
    } else if (std::strcmp(arg, "--comment") == 0 && hasValue) {
      options.comment = argv[++i];
    } else if (std::strcmp(arg, "--author") == 0 && hasValue) {
      options.author = argv[++i];
    } else if (std::strcmp(arg, "--copyright") == 0 && hasValue) {
      options.copyright = argv[++i];
    } else if (arg[0] == '-' && arg[1] == '-') {
      return usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return usage();

  std::vector<SPodSourceFile> files;
  std::string error;
  if (!collectPodFolder(positional[1], files, error) || !writePodFile(positional[0], options, files, error)) {
    std::fprintf(stderr, "podpack: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu files\n", positional[0], files.size());
  return 0;
}
