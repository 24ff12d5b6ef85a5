// Helpers shared by the benchmark programs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// Allocations the program has made so far: every operator new of a benchmark
// program is counted (bench_support.cpp replaces them).
uint64_t allocationCount();

// A repeatable number in [0, 1) from a linear congruential sequence.
inline float unitRandom(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return float(seed >> 8) / float(1 << 24);
}

// Once per program: terrain of rolling hills (refined by spline) whose tiles
// take four surfaces in turn: cement, water, gravel and rock.
void prepareRollingTerrain();

// A new folder under /tmp whose name starts with `prefix`, removed with all
// it holds when the program ends; "" when it cannot be made.
std::string temporaryInstallFolder(const char* prefix);

// `text` in single quotes for the shell.
std::string shellQuoted(const std::string& text);

// A sample game folder "game" in a new temporary folder (see above), written
// by the named makers of `toolsFolder`, with `driverFile` (a renderer driver
// path, or nullptr) copied into it. Returns the game folder, or "" with the
// reason printed.
std::string writeSampleGame(const char* prefix, const char* toolsFolder, std::initializer_list<const char*> makers,
                            const char* driverFile);

// A renderer driver that draws nothing: it counts the polygon lists (plain,
// lit and screen) and their triangles, and accepts transforms and clears.
struct SDrawCount {
  int64_t lists = 0;
  int64_t triangles = 0;
};
extern SDrawCount gDrawCount;
// Binds that driver as the active one and zeroes the counts.
void installCountingDriver();
