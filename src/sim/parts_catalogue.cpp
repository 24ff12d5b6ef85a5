#include "sim/parts_catalogue.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "render/binary_model.h"
#include "sim/part_prerequisites.h"
#include "ui/editor_tools.h"
#include "world/box_properties.h"

CPartsCatalogue gPartsCatalogue;

namespace {

constexpr int kLineSize = 1024;  // at most 1023 characters of a line are read

SRaceLookups gLookups;
bool gPoolOverflowShown = false;

const char* const kCategoryNames[kPartCategoryCount] = {"Custom",     "Aerodynamics", "Appearance", "Brakes",
                                                        "Chassis",    "Drivetrain",   "Electronics", "Engine",
                                                        "Lights",     "Suspension",   "Tires"};

// Calls fn with each white-space separated word of line until it returns false.
template <class F>
void forEachWord(const char* line, F fn) {
  char word[kLineSize];
  const char* p = line;
  for (;;) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return;
    size_t n = 0;
    while (p[n] && !std::isspace(static_cast<unsigned char>(p[n]))) ++n;
    const size_t kept = n < sizeof word - 1 ? n : sizeof word - 1;
    std::memcpy(word, p, kept);
    word[kept] = 0;
    p += n;
    if (!fn(word)) return;
  }
}

int32_t readLine(CInStream* in, char* line) {
  const int32_t n = streamReadLine(in, line, kLineSize);
  if (n < 0) line[0] = 0;
  return n;
}

// One of the two catalogue files as the second pass reads it: line numbers
// for messages, and whether a read found the file ended.
class CCatalogueText {
 public:
  CCatalogueText(CInStream* in, const char* name) : mLines(in), mName(name) {}

  const char* name() const { return mName; }
  int line() const { return int(mLines.line()); }  // the line the next read starts on
  bool ended() const { return mEnded; }

  void skip(int32_t count) {
    if (streamSkipLines(&mLines, count) != count) mEnded = true;
  }
  // Passes over lines that may be missing at the end of the file.
  void skipOptional(int32_t count) { streamSkipLines(&mLines, count); }
  int32_t text(char* line) {
    const int32_t n = readLine(&mLines, line);
    if (n < 0) mEnded = true;
    return n;
  }
  // A line that may be missing at the end of the file (read as empty).
  int32_t optionalText(char* line) { return readLine(&mLines, line); }
  // A number as "%d\n" reads it: white space around it is consumed. False
  // when its value line holds something that is not a number (a blank value
  // line reads no number and leaves the value as it was).
  bool integer(int32_t& out) {
    int value = 0;
    const int32_t start = mLines.line();
    const int converted = streamScanf(&mLines, " %d ", &value);
    if (converted == 1) out = value;
    else if (converted < 0) mEnded = true;
    return converted != 0 || mLines.line() != start;
  }
  // What real found on its value line.
  enum class EReal { kRead, kNotANumber, kNotFinite };
  // As "%f\n": kNotANumber as integer gives false, kNotFinite when the
  // number converted to no finite value (out then keeps its value).
  EReal real(float& out) {
    float value = 0.0f;
    const int32_t start = mLines.line();
    const int converted = streamScanf(&mLines, " %f ", &value);
    if (converted < 0) mEnded = true;
    if (converted != 1) return converted != 0 || mLines.line() != start ? EReal::kRead : EReal::kNotANumber;
    if (!std::isfinite(value)) return EReal::kNotFinite;
    out = value;
    return EReal::kRead;
  }

 private:
  CInStreamLines mLines;
  const char* mName;
  bool mEnded = false;
};

// A fault that leaves parts out of the catalogue: kept with its file and
// line (the first one only) for the messages of what then cannot find a part.
void noteFault(CPartsCatalogue& c, const CCatalogueText& file, int line, const char* text) {
  if (!c.fault.empty()) return;
  char fault[kLineSize + 64];
  formatText(fault, sizeof fault, "%s line %d: %s", file.name(), line, text);
  c.fault = fault;
}

// Refuses the whole catalogue: the message box (with the file and line when
// showWhere is set), the fault, an empty catalogue.
void refuseCatalogue(CPartsCatalogue& c, const CCatalogueText& file, int line, const char* text,
                     bool showWhere = false) {
  char kept[kLineSize + 64];
  formatText(kept, sizeof kept, "%s line %d: %s", file.name(), line, text);
  CEditorTools::errorBox("%s", showWhere ? kept : text);
  c.clear();
  c.fault = kept;
}

// Refuses the catalogue for a value line that holds no number: read on, every
// later value would come from the line before its own.
void refuseNotANumber(CPartsCatalogue& c, const CCatalogueText& file, int line, const char* what) {
  char message[kLineSize];
  formatText(message, sizeof message, "%s is not a number", what);
  refuseCatalogue(c, file, line, message, true);
}

// The first 31 characters of text, the rest of the field zero.
void copyCode(char* out, const char* text) {
  std::memset(out, 0, kPartCodeSize);
  std::memcpy(out, text, strnlen(text, kPartCodeSize - 1));
}

// The first pass: the code of every part announced by a "Code" line, so that
// the list lines can name parts that come later in the file.
void collectCodes(CPartsCatalogue& c, CInStream* in) {
  char line[kLineSize];
  int slot = 0;
  while (slot < kMaxParts && readLine(in, line) >= 0) {
    if (line[0] != 'C' || !sameBoxName(line, "Code")) continue;
    if (readLine(in, line) > 0) copyCode(c.parts[slot].code, line);
    ++slot;
  }
}

}  // namespace

bool containsNoCase(const char* text, const char* pattern) {
  const size_t n = std::strlen(pattern);
  for (; *text; ++text) {
    size_t i = 0;
    while (i < n && std::toupper(static_cast<unsigned char>(text[i])) ==
                        std::toupper(static_cast<unsigned char>(pattern[i])))
      ++i;
    if (i == n) return true;
  }
  return n == 0;
}

void setRaceLookups(const SRaceLookups& lookups) { gLookups = lookups; }

int findRacingTeam(const char* name) { return name && gLookups.findTeam ? gLookups.findTeam(name) : 0; }

const char* racingTeamName(int index) {
  const char* name = gLookups.teamName ? gLookups.teamName(index) : nullptr;
  return name ? name : "";
}

const char* firstListedTruck() {
  const char *make = nullptr, *name = nullptr, *file = nullptr;
  return gLookups.truckAt && gLookups.truckAt(0, &make, &name, &file) ? file : nullptr;
}

void CPartsCatalogue::clear() {
  partCount = 0;
  std::memset(parts, 0, sizeof parts);
  std::memset(descriptionPool, 0, sizeof descriptionPool);
  poolUsed = 0;
  for (std::string& line : truckLines) line.clear();
  fault.clear();
}

int CPartsCatalogue::findPart(const char* code) const {
  if (!code) return -1;
  for (int i = 0; i < partCount && i < kMaxParts; ++i)
    if (sameBoxName(parts[i].code, code)) return i;
  return -1;
}

int findPartCategory(const char* text) {
  for (int i = 0; i < kPartCategoryCount; ++i)
    if (text && sameBoxName(text, kCategoryNames[i])) return i;
  return 0;
}

const char* partCategoryName(int category) {
  return category >= 0 && category < kPartCategoryCount ? kCategoryNames[category] : kCategoryNames[0];
}

void parsePartModels(SPartInfo& part, const char* line) {
  part.modelCount = 0;
  std::memset(part.models, 0, sizeof part.models);
  forEachWord(line, [&](const char* word) {
    if (part.modelCount >= kMaxPartModels) {
      CEditorTools::warningBox("Reached max truck part model limit: %d", kMaxPartModels);
      return false;
    }
    for (int i = 0; i < getTruckPartCount() && i < 256; ++i)
      if (sameBoxName(word, getTruckPartName(i))) {
        part.models[part.modelCount++] = uint8_t(i);
        break;
      }
    return true;
  });
}

bool parsePartPrerequisites(const CPartsCatalogue& c, SPartInfo& part, const char* line) {
  part.prerequisitePartCount = 0;
  std::memset(part.prerequisites, 0, sizeof part.prerequisites);
  int count = 0;
  forEachWord(line, [&](const char* word) {
    if (count >= kMaxPrerequisiteTokens) {
      CEditorTools::warningBox("Reached max truck prerequisite part token limit: %d", kMaxPrerequisiteTokens);
      return false;
    }
    switch (word[0]) {
      case '&': part.prerequisites[count++] = kPrerequisiteAnd; return true;
      case '|': part.prerequisites[count++] = kPrerequisiteOr; return true;
      case '(': part.prerequisites[count++] = kPrerequisiteOpen; return true;
      case ')': part.prerequisites[count++] = kPrerequisiteClose; return true;
      default: break;
    }
    for (int i = 0; i < kMaxParts; ++i)
      if (c.parts[i].code[0] && sameBoxName(word, c.parts[i].code)) {
        part.prerequisites[count++] = uint8_t(i);
        ++part.prerequisitePartCount;
        return true;
      }
    CEditorTools::warningBox("Invalid truck prerequisite part code: %s", word);
    return true;
  });
  part.prerequisites[kMaxPrerequisiteTokens] = 0;
  return prerequisiteExpressionFault(part) == nullptr;
}

void parseIncompatibleParts(const CPartsCatalogue& c, SPartInfo& part, const char* line, const char* ownCode) {
  part.incompatiblePartCount = 0;
  std::memset(part.incompatibleParts, 0, sizeof part.incompatibleParts);
  auto full = [&]() {
    if (part.incompatiblePartCount < kMaxIncompatibleParts) return false;
    CEditorTools::warningBox("Reached max truck incompatible part limit: %d", kMaxIncompatibleParts);
    return true;
  };
  forEachWord(line, [&](const char* word) {
    if (full()) return false;
    if (word[0] == '*') {
      bool matched = false;
      for (int i = 0; i < kMaxParts; ++i) {
        const char* code = c.parts[i].code;
        if (!code[0] || !containsNoCase(code, word + 1) || (ownCode && sameBoxName(code, ownCode))) continue;
        if (full()) return false;
        part.incompatibleParts[part.incompatiblePartCount++] = uint8_t(i);
        matched = true;
      }
      if (matched) return true;
    }
    for (int i = 0; i < kMaxParts; ++i)
      if (c.parts[i].code[0] && sameBoxName(word, c.parts[i].code)) {
        part.incompatibleParts[part.incompatiblePartCount++] = uint8_t(i);
        return true;
      }
    CEditorTools::warningBox("Invalid truck incompatible part code: %s", word);
    return true;
  });
}

void parseIncompatibleTrucks(SPartInfo& part, const char* line) {
  part.incompatibleTruckCount = 0;
  std::memset(part.incompatibleTrucks, 0, sizeof part.incompatibleTrucks);
  const char *make = nullptr, *name = nullptr, *file = nullptr;
  const auto truckAt = gLookups.truckAt;
  // Before the truck list exists nothing can match: the line waits for
  // rematchIncompatibleTrucks.
  if (!truckAt || !truckAt(0, &make, &name, &file)) return;
  forEachWord(line, [&](const char* word) {
    bool matched = false;
    for (int t = 0; t < 256 && truckAt(t, &make, &name, &file); ++t) {
      if (!(make && containsNoCase(make, word)) && !(name && containsNoCase(name, word))) continue;
      if (part.incompatibleTruckCount >= kMaxIncompatibleTrucks) {
        CEditorTools::warningBox("Reached max truck incompatible truck limit: %d", kMaxIncompatibleTrucks);
        return false;
      }
      part.incompatibleTrucks[part.incompatibleTruckCount++] = uint8_t(t);
      matched = true;
    }
    if (!matched) CEditorTools::warningBox("Invalid truck incompatible truck: %s", word);
    return true;
  });
}

void rematchIncompatibleTrucks(CPartsCatalogue& c) {
  for (int i = 0; i < c.partCount && i < kMaxParts; ++i) parseIncompatibleTrucks(c.parts[i], c.truckLines[i].c_str());
}

bool loadPartsFrom(CPartsCatalogue& c, CInStream* txtStream, CInStream* locStream, char* error, size_t errorSize) {
  c.clear();
  if (error && errorSize) error[0] = 0;
  collectCodes(c, txtStream);

  txtStream->seek(0, kSeekSet);
  CCatalogueText txt(txtStream, "parts\\parts.txt"), loc(locStream, "parts\\parts.loc");
  char message[kLineSize + 64];
  txt.skip(1);
  int32_t count = 0;
  int at = txt.line();
  const bool countRead = txt.integer(count);
  if (txt.ended()) {
    refuseCatalogue(c, txt, at, "The file ends before its part count", true);
    return true;
  }
  if (!countRead) {
    refuseNotANumber(c, txt, at, "The part count");
    return true;
  }
  if (count < 0 || count > kMaxParts) {
    formatText(message, sizeof message, "Invalid part count: %d (at most %d)", count, kMaxParts);
    refuseCatalogue(c, txt, at, message, true);
    return true;
  }
  // Codes announced past the count belong to no record: none can be named.
  for (int i = count; i < kMaxParts; ++i) std::memset(c.parts[i].code, 0, kPartCodeSize);
  c.partCount = count;

  char line[kLineSize];
  static const char* const kModifierNames[6] = {"aero", "brake", "CG", "tire CF", "torque", "weight"};
  for (int i = 0; i < count; ++i) {
    SPartInfo& p = c.parts[i];
    txt.skip(4);
    at = txt.line();
    txt.text(line);
    if (std::strlen(line) >= kPartCodeSize) {
      CEditorTools::errorBox("Part code string longer than %d characters: %s", kPartCodeSize - 1, line);
      formatText(message, sizeof message, "part code longer than %d characters: %.64s", kPartCodeSize - 1, line);
      noteFault(c, txt, at, message);
    }
    copyCode(p.code, line);
    txt.skip(1);
    txt.text(line);
    p.category = findPartCategory(line);
    txt.skip(1);
    at = txt.line();
    if (!txt.integer(p.price)) {
      formatText(message, sizeof message, "The price of part %s", p.code);
      refuseNotANumber(c, txt, at, message);
      return true;
    }
    float* const mods[6] = {&p.aeroMod, &p.brakeMod, &p.cgMod, &p.tireCfMod, &p.torqueMod, &p.weightMod};
    for (int m = 0; m < 6; ++m) {
      txt.skip(1);
      at = txt.line();
      const CCatalogueText::EReal read = txt.real(*mods[m]);
      if (read == CCatalogueText::EReal::kNotANumber) {
        formatText(message, sizeof message, "The %s modifier of part %s", kModifierNames[m], p.code);
        refuseNotANumber(c, txt, at, message);
        return true;
      }
      if (read == CCatalogueText::EReal::kNotFinite) {
        formatText(message, sizeof message, "The %s modifier of part %s is not a finite number", kModifierNames[m],
                   p.code);
        refuseCatalogue(c, txt, at, message, true);
        return true;
      }
    }
    txt.skip(1);
    txt.text(line);
    parsePartModels(p, line);
    txt.skip(1);
    txt.text(line);
    // The expression is tried once with every part present: the engine's
    // fault stops the load.
    if (!parsePartPrerequisites(c, p, line)) {
      formatText(error, errorSize, "%s", prerequisiteExpressionFault(p));
      c.clear();
      return false;
    }
    txt.skip(1);
    txt.text(line);
    parseIncompatibleParts(c, p, line, p.code);
    txt.skip(1);
    txt.text(line);
    c.truckLines[i] = line;
    parseIncompatibleTrucks(p, line);
    txt.skip(1);
    // A file cut short leaves its last parts without their records.
    if (txt.ended()) {
      formatText(message, sizeof message, "The file ends before part %d of its %d is read", i + 1, count);
      refuseCatalogue(c, txt, txt.line(), message, true);
      return true;
    }
    // The team line (empty for most parts) and the two lines after it may
    // be missing at the end of the file.
    txt.optionalText(line);
    const int team = line[0] ? findRacingTeam(line) : 0;
    p.team = team > 0 && team < 256 ? uint8_t(team) : 0;
    txt.skipOptional(2);
  }

  loc.skip(1);
  int32_t locCount = -1;
  at = loc.line();
  if (!loc.integer(locCount)) {
    refuseNotANumber(c, loc, at, "The part count");
    return true;
  }
  if (locCount != count) {
    refuseCatalogue(c, loc, at, "Localized and non-localized part counts do not match");
    return true;
  }
  for (int i = 0; i < count; ++i) {
    SPartInfo& p = c.parts[i];
    loc.skip(2);
    loc.text(line);
    if (loc.ended()) {
      formatText(message, sizeof message, "The file ends before the name of part %d of its %d", i + 1, count);
      refuseCatalogue(c, loc, loc.line(), message, true);
      return true;
    }
    if (std::strlen(line) >= kPartNameSize)
      CEditorTools::errorBox("Part name string longer than %d characters: %s", kPartNameSize - 1, line);
    copyText(p.name, sizeof p.name, line);
    // The description (an empty line for none) may be missing at the end of the file.
    loc.skipOptional(1);
    const int32_t n = loc.optionalText(line);
    if (n <= 0) continue;
    if (c.poolUsed + n + 1 > kPartDescriptionPoolSize) {
      if (!gPoolOverflowShown) CEditorTools::errorBox("Part description pool overflow");
      gPoolOverflowShown = true;
      continue;
    }
    std::memcpy(c.descriptionPool + c.poolUsed, line, size_t(n) + 1);
    p.description = c.descriptionPool + c.poolUsed;
    c.poolUsed += n + 1;
  }
  return true;
}

void loadParts(CPartsCatalogue& c) {
  c.clear();
  CInStreamFile txt, loc;
  // Without either file this install has no catalogue.
  if (!txt.openInDir("parts", "parts.txt", false)) return;
  if (!loc.openInDir("parts", "parts.loc", false)) return;
  char error[kLineSize + 128];
  if (!loadPartsFrom(c, &txt, &loc, error, sizeof error)) FATAL_ERROR_IN(kTruckPartsErrorFile, "%s", error);
}
