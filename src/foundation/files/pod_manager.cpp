/*
 * Keeps an ordered list of mounted archives and answers file lookups and pattern searches from it.
 * Position is precedence: find() and findArchive() return the first archive that holds a name, new
 * archives go to the end, and tryOrderByDependencies() rearranges the list by the records inside
 * the archives. The list owns its CPodFile objects. CTruckPod fills it from pod.ini, after the
 * language archive if a language is set, and getArchiveFileInfo() asks whichever list gPod points
 * to.
 */
#include "foundation/files/pod_manager.h"

#include "foundation/system/entry_point.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/system/fatal_error.h"
#include "foundation/config/language.h"
#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"

CTruckPod gTruckPod;
CPod* gPod = &gTruckPod;

namespace {

constexpr int kMaxOrderingRules = 500;

// File name of a path without folder and extension.
std::string baseName(const char* path) {
  std::string name;
  splitPath(path, nullptr, nullptr, &name, nullptr);
  return name;
}

// Disk paths of the same file, compared without regard to case.
bool samePath(const char* a, const char* b) { return comparePodNames(a, b) == 0; }

}  // namespace

int getArchiveFileInfo(SFileInfo* info) { return gPod ? gPod->find(info) : 0; }

CPod::CPod() = default;

CPod::~CPod() { close(); }

void CPod::init(CPod* pod) {
  if (!pod) FATAL_ERROR("CPod::init - No .POD to init!");
  // Does nothing once archives are mounted, so a repeated call does not load them again.
  if (pod->mCount == 0) pod->init();
}

void CPod::init() {}

int CPod::find(SFileInfo* info) {
  if (!info) return 0;
  for (int i = 0; i < mCount; ++i) {
    int index = mArchives[i]->lookup(info->name);
    if (index >= 0) {
      mArchives[i]->fillInfo(index, info);
      return 1;
    }
  }
  return 0;
}

int CPod::mount(const char* path, std::string* error) {
  CPodFile* pod = new (std::nothrow) CPodFile;
  if (!pod) {
    if (error) *error = translateMessage("Out of memory");
    return 0;
  }
  // The new archive is read before an old one of the same path is dropped, so a failure here
  // leaves the list as it was.
  if (!pod->mount(path, error)) {
    delete pod;
    return 0;
  }
  // Mounting a file again moves it to the end of the list.
  dismount(path);
  // Tested after the dismount, so an archive already listed can be mounted again even when the
  // list is full.
  if (mCount >= kMaxMountedPods) {
    delete pod;
    if (error) *error = translateMessage("Too many PODs already mounted");
    return 0;
  }
  mArchives[mCount++] = pod;
  return 1;
}

void CPod::dismount(const char* path) {
  SFileInfo info;
  copyText(info.name, sizeof info.name, path);
  if (!path || !getDiskFileInfo(&info)) return;
  // Runs from the end because dismountPod() moves later archives down; going up would pass over
  // the one that took the freed place.
  for (int i = mCount - 1; i >= 0; --i)
    if (samePath(mArchives[i]->path(), info.physicalPath)) dismountPod(i);
}

void CPod::dismountPod(int index) {
  if (index < 0 || index >= mCount) FATAL_ERROR("CPod::dismountPod - invalid index");
  // Pointers to this archive, such as those from findArchive(), and to its entries are invalid
  // after this.
  delete mArchives[index];
  for (int i = index; i + 1 < mCount; ++i) mArchives[i] = mArchives[i + 1];
  mArchives[--mCount] = nullptr;
}

void CPod::remount() {
  for (int i = 0; i < mCount; ++i) {
    // Has to be a copy, because CPodFile::mount() clears the archive's own path before it uses the
    // one it is given.
    std::string path = mArchives[i]->path();
    std::string reason;
    if (!mArchives[i]->mount(path.c_str(), &reason))
      FATAL_ERROR("Can't re-mount %s: %s", path.c_str(), reason.c_str());
  }
}

void CPod::close() {
  for (int i = 0; i < mCount; ++i) {
    delete mArchives[i];
    mArchives[i] = nullptr;
  }
  mCount = 0;
}

bool CPod::findFirst(const char* patternList, SPodSearch* search) {
  if (!search) return false;
  copyText(search->patternList, sizeof search->patternList, patternList);
  // The search keeps its whole position in these indexes, so mounting or dismounting between two
  // calls changes which archive they refer to.
  search->patternIndex = 0;
  search->archiveIndex = 0;
  search->entryIndex = 0;
  if (!getPathListItem(search->patternList, 0, search->pattern)) {
    search->info.name[0] = 0;
    return false;
  }
  return findNext(search);
}

bool CPod::findNext(SPodSearch* search) {
  if (!search) return false;
  for (;;) {
    if (!search->pattern[0]) break;
    for (; search->archiveIndex < mCount; ++search->archiveIndex, search->entryIndex = 0) {
      const CPodFile* pod = mArchives[search->archiveIndex];
      while (search->entryIndex < pod->entryCount()) {
        // Moves on before the match is returned, so the next call continues behind it. Duplicates
        // are not filtered: a name comes up for each archive that holds it, and again for a
        // further pattern that matches.
        int index = search->entryIndex++;
        const char* name = pod->entry(index).name;
        if (wildcardMatch(search->pattern, name, 0)) {
          copyText(search->info.name, sizeof search->info.name, name);
          pod->fillInfo(index, &search->info);
          return true;
        }
      }
    }
    if (!nextPattern(search)) break;
  }
  search->info.name[0] = 0;
  return false;
}

bool CPod::nextPattern(SPodSearch* search) {
  if (!search) return false;
  ++search->patternIndex;
  // A further pattern has to go through the archives again from the first entry.
  search->archiveIndex = 0;
  search->entryIndex = 0;
  return getPathListItem(search->patternList, search->patternIndex, search->pattern);
}

CPodFile* CPod::findArchive(const char* folder, const char* name, int* index) {
  char path[kMaxPathLength];
  joinPath(path, folder, name);
  for (int i = 0; i < mCount; ++i) {
    int at = mArchives[i]->lookup(path);
    if (at >= 0) {
      if (index) *index = at;
      return mArchives[i];
    }
  }
  return nullptr;
}

int CPod::listFilesWithSuffix(const char* suffix, char* table, int tableSize, int width) {
  if (!table || tableSize <= 0 || width <= 0) return 0;
  std::string upper = suffix ? suffix : "";
  // The suffix is folded to upper case and then compared byte for byte with the stored name: "trk"
  // finds "A.TRK".
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - ('a' - 'A'));
  int found = 0;
  for (int a = 0; a < mCount; ++a) {
    const CPodFile* pod = mArchives[a];
    for (int e = 0; e < pod->entryCount(); ++e) {
      const char* name = pod->entry(e).name;
      std::string_view view(name);
      if (view.size() < upper.size() || view.substr(view.size() - upper.size()) != upper) continue;
      bool earlier = false;
      // A name held by an earlier archive is skipped, since find() would answer with that one.
      for (int b = 0; b < a && !earlier; ++b) earlier = mArchives[b]->lookup(name) >= 0;
      if (earlier) continue;
      copyText(table + size_t(found) * size_t(width), size_t(width), name);
      // A result equal to tableSize can mean that more files match than the table has rows for.
      if (++found >= tableSize) return found;
    }
  }
  return found;
}

void CPod::orderByDependencies() {
  std::string error;
  if (!tryOrderByDependencies(error)) FATAL_ERROR("%s", error.c_str());
}

bool CPod::tryOrderByDependencies(std::string& error) {
  error.clear();
  auto mountedByName = [this](const char* name) -> CPodFile* {
    // Folder, extension and case do not count, so "a.pod" matches a mounted "A.POD" in another
    // folder. If two archives share the name, the first in the list answers.
    std::string wanted = baseName(name);
    for (int i = 0; i < mCount; ++i)
      if (comparePodNames(baseName(mArchives[i]->path()).c_str(), wanted.c_str()) == 0) return mArchives[i];
    return nullptr;
  };

  // 1. Drop archives whose required archives are missing, until nothing changes.
  for (bool changed = true; changed;) {
    // A dismount ends the scan, since it shifts the indexes and may take away what another archive
    // needs. If A requires B and B requires a missing C, the first pass drops B and the next drops
    // A. Archives dropped here stay dropped even when a later step fails.
    changed = false;
    for (int i = 0; i < mCount && !changed; ++i) {
      for (int d = 0; d < mArchives[i]->dependencyCount(); ++d) {
        SPodDependencyRecord record;
        mArchives[i]->getDependencyRecord(d, &record);
        if (record.required && !mountedByName(record.name)) {
          dismountPod(i);
          changed = true;
          break;
        }
      }
    }
  }

  // 2. Sort by the second order value; a bubble sort keeps equal values in order.
  for (int pass = 0; pass < mCount; ++pass)
    for (int i = 0; i + 1 < mCount - pass; ++i)
      if (mArchives[i]->secondOrder() > mArchives[i + 1]->secondOrder()) std::swap(mArchives[i], mArchives[i + 1]);

  // 3. Ordering rules: first must come before second.
  struct SRule {
    CPodFile* first;
    CPodFile* second;
  };
  std::vector<SRule> rules;
  for (int i = 0; i < mCount; ++i) {
    for (int d = 0; d < mArchives[i]->dependencyCount(); ++d) {
      SPodDependencyRecord record;
      mArchives[i]->getDependencyRecord(d, &record);
      CPodFile* other = mountedByName(record.name);
      if (!other || other == mArchives[i] || record.order == 0) continue;
      if (int(rules.size()) >= kMaxOrderingRules) {
        error = "Too many POD dependency ordering rules";
        return false;
      }
      // A record in X about Y gives the rule Y before X when its order is negative, and X before Y
      // when it is positive.
      if (record.order < 0)
        rules.push_back({other, mArchives[i]});
      else
        rules.push_back({mArchives[i], other});
    }
  }

  // 4. Fill the positions from the first with the first archive nothing must
  // precede; the list changes only once every position is filled.
  std::vector<CPodFile*> remaining(mArchives, mArchives + mCount);
  std::vector<CPodFile*> ordered;
  ordered.reserve(remaining.size());
  while (!remaining.empty()) {
    size_t pick = remaining.size();
    // A rule blocks only while its first archive is still waiting. From A, B, C with C before A,
    // the scan takes B, then C because A is still blocked, then A. Taking the first free archive
    // keeps the order of step 2 wherever the rules leave a choice.
    for (size_t r = 0; r < remaining.size() && pick == remaining.size(); ++r) {
      bool blocked = false;
      for (const SRule& rule : rules) {
        if (rule.second != remaining[r] || rule.first == remaining[r]) continue;
        for (CPodFile* other : remaining)
          if (other == rule.first) blocked = true;
        if (blocked) break;
      }
      if (!blocked) pick = r;
    }
    // If all that are left are blocked, their rules form a circle.
    if (pick == remaining.size()) {
      error = "Circular POD mount order dependency detected.";
      return false;
    }
    ordered.push_back(remaining[pick]);
    remaining.erase(remaining.begin() + long(pick));
  }
  std::copy(ordered.begin(), ordered.end(), mArchives);
  return true;
}

CTruckPod::~CTruckPod() { close(); }

bool CTruckPod::mountLanguageArchive(std::string& error) {
  error.clear();
  pickLanguageFromMarker(gLanguage, sizeof gLanguage);
  // No language chosen (by the settings, a marker or the setup screen): no
  // language archive; the texts are the program's own English ones.
  if (!gLanguage[0]) return true;
  char archive[32];
  std::string reason;
  if (!languageArchiveName(gLanguage, archive, sizeof archive)) {
    // A setting that is no plain code would name a path: nothing is opened.
    error = formatString("Error mounting %stxt.pod: %s", gLanguage, translateMessage("Not a language code"));
    return false;
  }
  if (!mount(archive, &reason)) {
    error = formatString("Error mounting %s: %s", archive, reason.c_str());
    return false;
  }
  return true;
}

void CTruckPod::init() {
  std::string error;
  if (!mountAll(error)) FATAL_ERROR("%s", error.c_str());
}

bool CTruckPod::mountAll(std::string& error) {
  error.clear();
  CInStreamFile list;
  if (!list.open("pod.ini", false)) {
    error = "Right now, you need a POD.INI file.";
    return false;
  }

  // Mounted before the listed archives, so its files are found ahead of theirs, unless pod.ini
  // names the same archive and thereby moves it to the end.
  if (!mountLanguageArchive(error)) return false;

  std::string reason;
  int count = 0;
  // The count comes first, then one path per line. A count of 0 or less adds nothing and succeeds.
  if (streamScanf(&list, "%d\n", &count) != 1) {
    error = "Error reading POD.INI";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    char line[256];
    if (streamReadLine(&list, line, sizeof line) < 0) {
      error = "Error reading POD.INI";
      return false;
    }
    // The first failure ends the loading; archives mounted before it stay in the list.
    if (!mount(line, &reason)) {
      error = formatString("Error mounting %s: %s", line, reason.c_str());
      return false;
    }
  }
  list.close();
  return true;
}
