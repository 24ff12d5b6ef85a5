// The parts catalogue: every optional truck part the career sells, read once
// at start-up from "parts\parts.txt" (codes, categories, prices, modifiers,
// models, prerequisites, incompatibilities, team) and "parts\parts.loc" (the
// names and descriptions shown to the player). Everything else refers to a
// part by its index in the catalogue, and to its code in files. The race
// object owns the one catalogue (gPartsCatalogue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CInStream;

constexpr int kMaxParts = 126;
constexpr int kPartCodeSize = 32;    // at most 31 characters
constexpr int kPartNameSize = 64;    // at most 63 characters
constexpr int kPartDescriptionPoolSize = 58000;
constexpr int kMaxPartModels = 4;
constexpr int kMaxPrerequisiteTokens = 40;
constexpr int kMaxIncompatibleParts = 25;
constexpr int kMaxIncompatibleTrucks = 8;
constexpr int kPartCategoryCount = 11;

// Prerequisite tokens; any smaller value is a catalogue index, 0 ends the list.
enum : uint8_t {
  kPrerequisiteAnd = 0xFF,
  kPrerequisiteOr = 0xFE,
  kPrerequisiteOpen = 0xFD,
  kPrerequisiteClose = 0xFC,
};

struct SPartInfo {
  char name[kPartNameSize];
  char code[kPartCodeSize];  // compared ignoring case everywhere
  int32_t category;          // 0..10, findPartCategory
  int32_t price;             // dollars
  float aeroMod, brakeMod, cgMod, tireCfMod, torqueMod, weightMod;
  uint8_t models[kMaxPartModels];  // truck part name indices (getTruckPartName)
  uint8_t prerequisites[kMaxPrerequisiteTokens + 1];
  uint8_t incompatibleParts[kMaxIncompatibleParts];    // catalogue indices
  uint8_t incompatibleTrucks[kMaxIncompatibleTrucks];  // truck list indices
  uint8_t team;  // racing team whose members alone may buy it; 0 none
  uint8_t modelCount;
  uint8_t prerequisitePartCount;  // part tokens in prerequisites; 0: no prerequisite
  uint8_t incompatiblePartCount;
  uint8_t incompatibleTruckCount;
  const char* description;  // in the catalogue's pool, or null
};

class CPartsCatalogue {
 public:
  // No parts, every record and the pool cleared.
  void clear();
  // The index of the part with that code (ignoring case), -1 when none.
  int findPart(const char* code) const;

  int32_t partCount = 0;
  SPartInfo parts[kMaxParts] = {};
  char descriptionPool[kPartDescriptionPoolSize] = {};
  int32_t poolUsed = 0;
  // Each part's incompatible-truck line as read, so that it can be matched
  // again once the truck list exists.
  std::string truckLines[kMaxParts];
  // The first fault of the last load that left parts out of the catalogue
  // (a refused file, a cut code), as "<file> line <n>: <what>"; empty when
  // every part was read.
  std::string fault;
  // The whole catalogue was refused (it is empty, with its fault kept): no
  // part is in it, whatever its files hold.
  bool refused() const { return partCount == 0 && !fault.empty(); }
};

extern CPartsCatalogue gPartsCatalogue;  // the race object's catalogue

// What the catalogue and the truck files ask of the race object, which
// registers them: the racing team index of a name (0 when none) and the name
// of an index ("" for none), and the truck list (index 0 up; false past its
// end) with the key name of each truck's make, its name and its file name.
struct SRaceLookups {
  int (*findTeam)(const char* name) = nullptr;
  const char* (*teamName)(int index) = nullptr;
  bool (*truckAt)(int index, const char** makeKey, const char** name, const char** fileName) = nullptr;
};
void setRaceLookups(const SRaceLookups& lookups);
int findRacingTeam(const char* name);
const char* racingTeamName(int index);
// The file name of the first truck of the list, null when there is none.
const char* firstListedTruck();

// Whether text contains pattern, ignoring case (an empty pattern is in every text).
bool containsNoCase(const char* text, const char* pattern);

// The category value of a key name ("Custom" .. "Tires"), ignoring case; 0 for none.
int findPartCategory(const char* text);
// The key name of a category value, "Custom" outside 0..10.
const char* partCategoryName(int category);

// Empties the catalogue and loads it from "parts\parts.txt" and
// "parts\parts.loc". Messages go to the error and warning boxes; loading goes
// on after each. A file that ends before a part's record (or name), a count,
// price or modifier line that holds no number, a modifier that is not a
// finite number, a bad count or counts that differ leave the catalogue empty,
// with the fault kept. A malformed prerequisite
// expression is fatal.
void loadParts(CPartsCatalogue& catalogue);
// The same from two open streams; false with the expression engine's fatal
// text where loadParts stops the program (a malformed prerequisite expression).
bool loadPartsFrom(CPartsCatalogue& catalogue, CInStream* partsText, CInStream* partsLoc, char* error,
                   size_t errorSize);

// The four line readers: each fills one field of the record and its count.
void parsePartModels(SPartInfo& part, const char* line);
// False when the expression engine would stop on it, every part token taken
// as true (prerequisiteExpressionFault gives the text).
bool parsePartPrerequisites(const CPartsCatalogue& catalogue, SPartInfo& part, const char* line);
void parseIncompatibleParts(const CPartsCatalogue& catalogue, SPartInfo& part, const char* line,
                            const char* ownCode);
void parseIncompatibleTrucks(SPartInfo& part, const char* line);
// Matches every part's incompatible-truck line again against the truck list
// as it stands (the race start-up, once its truck list is built).
void rematchIncompatibleTrucks(CPartsCatalogue& catalogue);
