// The editor toolkit's file pickers and progress window.
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"
#include "ui/editor_tools.h"
#include "ui/editor_tools_internal.h"
#include "ui/pick_list.h"

using namespace edtools;

namespace {

// In getTicks() units: 4 x 1179648. An update whose percentage has not changed is dropped until
// this much time has passed since the last repaint.
constexpr int32_t kRedrawInterval = 4718592;  // 4 s
constexpr double kTicksPerSecondD = 1179648.0;
constexpr int kTypedPathSize = 261;

// A file name from an entry's first two fields ("NAME", "TXT" -> "NAME.TXT").
std::string entryFileName(const CStrList& list, int i) {
  char name[kMaxPathLength], extension[kMaxPathLength];
  list.getColumn(i, name, sizeof name, 0);
  list.getColumn(i, extension, sizeof extension, 1);
  std::string file = name;
  // An entry with an empty second field gets no dot, so the ".." entry comes back as "..".
  if (extension[0]) file += std::string(".") + extension;
  return file;
}

// Only a to z change; every other byte is kept, so multi-byte characters pass through intact.
std::string upperCased(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// Name and extension (without its dot) of a file name.
void splitName(const std::string& file, std::string& name, std::string& extension) {
  splitPath(file.c_str(), nullptr, nullptr, &name, &extension);
  // The dot goes because the list keeps the extension in its own column, and entryFileName puts
  // one back when it joins the two.
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
}

std::string joinHost(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // A folder that already ends in a slash, such as the root, gets no second one.
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

// The absolute folder a path names (relative paths from base), or empty when it is no folder.
std::string folderAt(const std::string& base, const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // Without this test an empty path would be joined to base and name base itself. browseFile
  // relies on the empty result when the remembered path has no file name.
  if (p.empty()) return std::string();
  if (p[0] != '/') p = joinHost(base, p);
  std::string full;
  if (!plat::absolutePath(p.c_str(), full)) return std::string();
  plat::FileStat stat;
  if (!plat::statFile(full.c_str(), stat) || !stat.isFolder) return std::string();
  return full;
}

std::string parentOf(const std::string& folder) {
  // Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and the root or a path without a
  // slash comes back unchanged.
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos || folder == "/") return folder;
  return slash == 0 ? std::string("/") : folder.substr(0, slash);
}

}  // namespace

// ---------------------------------------------------------------- picking a game file

int CEditorTools::pickFile(const char* title, const char* folder, const char* pattern, char* name, size_t nameSize,
                           int flags) {
  if (!name || nameSize == 0) return 0;
  CPickList list;
  list.addFileEntries(folder, pattern);
  if (list.getCount() == 0) {
    errorBox("%s", translateMessage("No files found"));
    return 0;
  }
  // Sorting comes before the search below, since the preselected index must be the entry's final
  // position.
  list.sortAll();
  int preselect = -1;
  // With bit 0 set, name is also an input: the first entry that matches it is preselected. With no
  // match the index stays -1.
  if (flags & 1)
    for (int i = 0; i < list.getCount() && preselect < 0; ++i)
      if (comparePodNames(entryFileName(list, i).c_str(), name) == 0) preselect = i;
  const int chosen = list.pick(title, preselect, 0);
  // Cancelling leaves the caller's name untouched.
  if (chosen < 0) return 0;
  copyText(name, nameSize, entryFileName(list, chosen).c_str());
  return 1;
}

// ---------------------------------------------------------------- browsing the disk

int CEditorTools::browseFile(const char* title, const char* pattern, char* path, size_t pathSize, int flags) {
  if (!path || pathSize == 0) return 0;
  if (!interactive()) {
    debugPrintf("%s: no display to ask on; cancelled\n", title ? title : "");
    return 0;
  }
  if (!pattern || !*pattern) pattern = "*.*";
  // The folder being shown; the process's working folder is never changed.
  std::string folder = plat::currentFolder();
  if (folder.empty()) {
    errorBox("Error getting current directory.");
    return 0;
  }
  std::string remembered;
  // With bit 0 set, the incoming path chooses the starting folder and the entry to preselect. A
  // folder part that cannot be resolved leaves the current folder in place.
  if ((flags & 1) && path[0]) {
    std::string drive, pathFolder, name, extension;
    splitPath(path, &drive, &pathFolder, &name, &extension);
    if (!pathFolder.empty()) {
      const std::string there = folderAt(folder, drive + pathFolder);
      if (!there.empty()) folder = there;
    }
    remembered = name + extension;
    // The last part of the path may itself be a folder: "/data/maps" splits into "/data" and
    // "maps", and if "maps" is a folder the browser opens inside it.
    const std::string inside = folderAt(folder, remembered);
    if (!inside.empty()) folder = inside;
  }

  // The remembered name is looked up only in the first list, so moving to another folder starts
  // without a file preselected.
  bool firstPass = true;
  for (;;) {
    const std::string listTitle = formatString("%s\n%s", title ? title : "", folder.c_str());
    CPickList list;
    std::vector<plat::FolderEntry> entries;
    plat::listFolder(joinHost(folder, pattern).c_str(), entries);
    for (const plat::FolderEntry& e : entries) {
      // Folders are gathered separately below with "*", so the caller's pattern filters files
      // only.
      if (e.stat.isFolder) continue;
      std::string name, extension;
      splitName(e.name, name, extension);
      const std::time_t t = std::time_t(e.stat.mtime);
      char stamp[64] = "";
      if (const std::tm* local = std::localtime(&t)) std::strftime(stamp, sizeof stamp, "\t%m/%d/%y %I:%M:%S %p", local);
      // The size is capped because it is printed as an int: a 3 GB file shows 2147483647. If the
      // time cannot be converted, stamp stays empty and the entry has no date.
      list.add(upperCased(formatString("%s\t%s\t%d%s", name.c_str(), extension.c_str(),
                                       int(e.stat.size > 0x7FFFFFFF ? 0x7FFFFFFF : e.stat.size), stamp))
                   .c_str());
    }
    // Files are sorted before any folder is added, so they keep indices 0 to files - 1. The choice
    // below is told apart by index alone, and this order must hold.
    list.sortAll();
    const int files = list.getCount();
    int preselect = -1;
    if (firstPass && !remembered.empty())
      for (int i = 0; i < files && preselect < 0; ++i)
        if (comparePodNames(entryFileName(list, i).c_str(), remembered.c_str()) == 0) preselect = i;
    firstPass = false;

    if (folder != "/") list.add("..\t\t(DIR)");
    plat::listFolder(joinHost(folder, "*").c_str(), entries);
    for (const plat::FolderEntry& e : entries) {
      if (!e.stat.isFolder || e.name == ".") continue;
      std::string name, extension;
      splitName(e.name, name, extension);
      list.add(upperCased(formatString("%s\t%s\t(DIR)", name.c_str(), extension.c_str())).c_str());
    }
    // Sorts only the part after the files, ".." included. "(Change Path)" is added afterwards so
    // that it stays last.
    list.sort(files, list.getCount() - 1);
    // With 3 files and 3 folder entries, 0 to 2 are files, 3 to 5 are folders and 6 is "(Change
    // Path)".
    const int changePath = list.getCount();
    list.add("(Change Path)");

    const int chosen = list.pick(listTitle.c_str(), preselect, 0);
    if (chosen < 0) return 0;
    if (chosen < files) {
      const std::string full = plat::hostPath(joinHost(folder, entryFileName(list, chosen)).c_str());
      // The strict comparison leaves room for the terminating null. A path that does not fit is
      // reported and the list is shown again; it is never returned cut short.
      if (full.size() < pathSize) {
        copyText(path, pathSize, full.c_str());
        return 1;
      }
      errorBox("%s", translateMessage("The path is too long."));
    } else if (chosen < changePath) {
      const std::string name = entryFileName(list, chosen);
      const std::string next = name == ".." ? parentOf(folder) : folderAt(folder, name);
      // A folder that cannot be opened leaves the current one in place, and the loop lists it
      // again.
      if (!next.empty()) folder = next;
    } else {
      char typed[kTypedPathSize] = "";
      // Asks again until the text names a folder; relative paths start from the folder shown.
      // Cancelling the prompt returns to the list, not to the caller.
      while (promptString("Enter new path", typed, kTypedPathSize - 1, 1)) {
        const std::string next = folderAt(folder, typed);
        if (!next.empty()) {
          folder = next;
          break;
        }
        errorBox("Can't change to %s", typed);
      }
    }
  }
}

// ---------------------------------------------------------------- progress

void CEditorTools::formatSize(double value, char* buffer, size_t size) {
  // Units step by 1024, so 1536 gives "1.5KB". Negative values also give "0". The unit is chosen
  // before rounding, so 1048575 prints as "1024.0KB".
  if (value < 1.0)
    formatText(buffer, size, "0");
  else if (value < 1024.0)
    formatText(buffer, size, "%db", int(value));
  else if (value < 1048576.0)
    formatText(buffer, size, "%.1lfKB", value / 1024.0);
  else if (value < 1073741824.0)
    formatText(buffer, size, "%.1lfMB", value / 1048576.0);
  else
    formatText(buffer, size, "%.1lfGB", value / 1073741824.0);
}

void CEditorTools::openPercentageWindow(const char* title, int flags) {
  font();
  int width = screenW() / 2;
  if (measureWidth(title) > width) width = measureWidth(title);
  // Six lines, seven with the amounts, and one more for the caption line: eight with both.
  const int height = gLineHeight * ((flags & kEdProgressAmounts) ? 7 : 6) + ((flags & kEdProgressTextLine) ? gLineHeight : 0);
  openWindow(width, height, title, flags);
  SWindow& w = gWindows[gWindowCount - 1];
  w.startTime = getTicks();
  // No real percentage equals -1, so the first update below always paints, even at 0 percent.
  w.lastPercent = -1;
  w.flags = flags;
  updatePercentageWindow(0.0, 1.0, nullptr);
}

void CEditorTools::updatePercentageWindow(double done, double total, const char* caption) {
  SWindow& w = topWindow("CEditorTools::updatePercentageWindow - no window open!");
  font();
  // The fraction counts done within 0..total; the amounts show it as given.
  const double counted = done < 0.0 ? 0.0 : done > total ? total : done;
  // A total of zero or less counts as no progress, which avoids dividing by zero.
  const double fraction = total > 0.0 ? counted / total : 0.0;
  const int percent = int(fraction * 100.0 + 0.5);
  const int32_t now = getTicks();
  // Callers may update as often as they like, as only a new percentage or the timeout repaints. A
  // changed caption alone therefore waits for one of the two.
  if (percent == w.lastPercent && int32_t(now - w.lastDrawTime) < kRedrawInterval) return;

  int left, top, right, bottom;
  contentArea(&left, &top, &right, &bottom);
  const uint32_t ink = gEditorColours[kEdProgressText];
  beginFrame();
  paintWindow();
  printBetween(left, right, top, ink, formatString("%d%% complete", percent).c_str());
  if ((w.flags & kEdProgressTextLine) && caption) printBetween(left, right, top + gLineHeight, ink, caption);

  // The bar starts one line lower when the window has a caption line, whether or not a caption was
  // passed.
  const int barTop = top + gLineHeight * ((w.flags & kEdProgressTextLine) ? 3 : 2);
  const int barBottom = barTop + 2 * gLineHeight - 1;
  const int width = right - left + 1;
  outline(left, barTop, right, barBottom, gEditorColours[kEdProgressOutline]);
  fill(left + 1, barTop + 1, right - 1, barBottom - 1, gEditorColours[kEdProgressBack]);
  hline(left + 1, barTop + 1, right - 1, gEditorColours[kEdProgressInner]);
  vline(left + 1, barTop + 1, barBottom - 1, gEditorColours[kEdProgressInner]);
  const int length = int((width - 1) * fraction + 0.5);
  int doneRight = left + 1 + length - 1;
  // Keeps the filled part off the outline. With left 0 and right 200, a full bar has length 200
  // and would end at 200; it is cut to 198.
  if (doneRight > right - 2) doneRight = right - 2;
  // Runs from 0 to 255 with the percentage, lowering bits 16 to 23 and raising the low byte of the
  // bar's colour. At 50 percent f is 127 and the colour 0xFF80007F.
  const uint32_t f = uint32_t(int(percent * 0.01 * 255.0));
  if (length > 0) fill(left + 1, barTop + 1, doneRight, barBottom - 1, 0xFF000000u + (255u - f) * 65536u + f);

  if (w.flags & kEdProgressAmounts) {
    const double elapsed = double(int32_t(now - w.startTime)) / kTicksPerSecondD;
    char doneText[32], totalText[32], rateText[32];
    formatSize(done, doneText, sizeof doneText);
    formatSize(total, totalText, sizeof totalText);
    std::string amounts;
    // The rate is left out for the first second, when elapsed may be zero or too small to divide
    // by.
    if (elapsed <= 1.0) {
      amounts = formatString("%s of %s", doneText, totalText);
    } else {
      formatSize(done / elapsed, rateText, sizeof rateText);
      amounts = formatString("%s of %s, %s/s", doneText, totalText, rateText);
    }
    // The amounts and the time line are placed from the bottom of the content area, on its last
    // two lines.
    printBetween(left, right, bottom + 1 - 2 * gLineHeight, ink, amounts.c_str());
    if (percent > 0 && elapsed > 5.0 && done > 0.0) {
      // Assumes the average rate so far continues: 25 of 100 done in 10 seconds leaves 75 * 10 /
      // 25 = 30 seconds. Because done is not clamped here, it can exceed total; the result is then
      // not positive and no time line is drawn.
      const int remaining = int((total - done) * elapsed / done + 0.5);
      const int seconds = int(elapsed + 0.5);
      if (remaining > 0)
        printBetween(left, right, bottom + 1 - gLineHeight, ink,
                    formatString("%d:%02d elapsed, approximately %d:%02d remaining", seconds / 60, seconds % 60,
                                 remaining / 60, remaining % 60)
                        .c_str());
    }
  }
  endFrame(true);
  w.lastPercent = percent;
  w.lastDrawTime = now;
}
