// The tools' command lines, read the same way by every tool: "--help" (or
// "-h") prints the usage on standard output and ends the tool with code 0;
// an option the tool does not know, an option without its value or the
// wrong number of other arguments prints what was wrong and the usage on
// standard error and ends it with code 2. "--" ends the options, so that a
// name or a text that begins with "-" can still be given.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

// One option: a flag (flag set, value null) or an option with a value.
struct SToolOption {
  const char* name;  // "--format", "-f"
  const char** value = nullptr;
  bool* flag = nullptr;
};

// Reads argv into the options and the other arguments (between minimum and
// maximum of them). -1 when the tool goes on, otherwise its exit code.
inline int readToolArguments(int argc, char** argv, const char* tool, const char* usage,
                             std::initializer_list<SToolOption> options, std::vector<const char*>& arguments,
                             size_t minimum, size_t maximum) {
  auto refuse = [&](const char* what, const char* argument) {
    if (what) std::fprintf(stderr, "%s: %s '%s'\n", tool, what, argument);
    std::fprintf(stderr, "%s", usage);
    return 2;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
      arguments.push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::printf("%s", usage);
      return 0;
    }
    const SToolOption* found = nullptr;
    for (const SToolOption& option : options)
      if (std::strcmp(arg, option.name) == 0) found = &option;
    if (!found) return refuse("unknown option", arg);
    if (found->flag) {
      *found->flag = true;
    } else {
      if (i + 1 >= argc) return refuse("missing value after", arg);
      *found->value = argv[++i];
    }
  }
  if (arguments.size() < minimum || arguments.size() > maximum) return refuse(nullptr, nullptr);
  return -1;
}
