// Kernel services over POSIX: paths, files, clock, threads, libraries, system.
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>
#include <unordered_map>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/platform.h"
#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this predefined macro and Clang through __has_feature, so
// both are tested. The switch decides whether heapRegions asks the sanitizer or the C library for
// its totals.
#define DC_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DC_SANITIZER_HEAP 1
#endif
#endif
#ifdef DC_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#endif
#include "platform/platform_internal.h"

namespace plat {

// ---------------------------------------------------------------- paths

namespace {

// lstat looks at the entry itself, so a symbolic link whose target is gone still counts as present
// and keeps its exact spelling in hostPath.
bool existsExact(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The case-blind look-up reads each folder once and keeps its names, folded
// to lower case, until the folder changes: a write, creation, rename or
// removal through this layer forgets the folder's listing, and a listing is
// read again when the folder's identity or last change differs from when it
// was read (another program, or code beside this layer, wrote into it). A
// listing read less than two seconds after the folder's last change is read
// again at its next use, since a change made in the same tick of the file
// system's clock leaves that time as it was.
struct SFolderListing {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec changed = {};
  // Whole seconds of the wall clock, taken just before the names are read; listingStillHolds
  // weighs it against the folder's modification time.
  time_t readAt = 0;
  std::unordered_map<std::string, std::string> names;  // folded name -> the first entry of that name
};

// When a new folder would exceed this count, findCaseBlind empties the whole map instead of
// choosing one listing to drop. The cost is only that folders are read again.
constexpr size_t kMaxFolderListings = 256;

// Guards gFolderListings, including the names inside each listing. The read counter is atomic and
// is read without it.
std::mutex gFolderListingLock;
std::unordered_map<std::string, SFolderListing> gFolderListings;  // by host folder as looked up
std::atomic<uint64_t> gFolderReads{0};

// Folds only ASCII letters. Bytes of accented UTF-8 letters pass unchanged, so names that differ
// in the case of such a letter stay different names.
std::string foldName(const char* name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The last test rejects listings read too soon after a change. With a change at second 100, a
// listing read at 101 fails (100 < 100 is false) and one read at 102 holds (100 < 101). Device and
// inode also catch a relative key that means another folder after setCurrentFolder.
bool listingStillHolds(const SFolderListing& listing, const struct stat& st) {
  return listing.device == st.st_dev && listing.inode == st.st_ino && listing.changed.tv_sec == st.st_mtim.tv_sec &&
         listing.changed.tv_nsec == st.st_mtim.tv_nsec && st.st_mtim.tv_sec < listing.readAt - 1;
}

// The folder part of a host path ("." for a bare name), as the look-up names it.
std::string hostFolderOf(std::string host) {
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // Trailing slashes are gone by now, so "a/b/" gives "a/", the folder holding b, and not "a/b/"
  // itself. "/a" gives "/" and "b" gives ".".
  size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash + 1);
}

// Forgets the listing of the folder that holds host (a path this layer has just changed).
void forgetFolderOf(const std::string& host) {
  std::string folder = hostFolderOf(host);
  std::lock_guard<std::mutex> lock(gFolderListingLock);
  // Two spellings are erased because one folder can be cached under both: "x" is looked up in "."
  // and "./x" in "./". Other spellings of the folder, such as one through "..", depend on the time
  // check in listingStillHolds.
  gFolderListings.erase(folder);
  // The look-up names a folder with its trailing '/' except "." and "/".
  if (folder.size() > 1 && folder.back() == '/') gFolderListings.erase(folder.substr(0, folder.size() - 1));
  else gFolderListings.erase(folder + "/");
}

// Finds an entry of folder whose name equals want without regard to case.
bool findCaseBlind(const std::string& folder, const std::string& want, std::string& found) {
  // An empty folder means the current one. The map key must be the spelling that forgetFolderOf
  // produces, or a change made through this layer would not drop the listing.
  const std::string key = folder.empty() ? "." : folder;
  struct stat st;
  // This stat comes before the folder is read. If an entry is added in between, the listing keeps
  // the older time, the next stat differs and the folder is read again. Taking the time afterwards
  // would hide such a change.
  if (::stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::lock_guard<std::mutex> lock(gFolderListingLock);
    gFolderListings.erase(key);
    return false;
  }
  const std::string folded = foldName(want.c_str());
  // Held through the folder read as well, so two threads missing on the same folder do not both
  // read it, and the iterator stays valid until the name is copied out.
  std::lock_guard<std::mutex> lock(gFolderListingLock);
  auto it = gFolderListings.find(key);
  if (it == gFolderListings.end() || !listingStillHolds(it->second, st)) {
    DIR* d = ::opendir(key.c_str());
    if (!d) {
      if (it != gFolderListings.end()) gFolderListings.erase(it);
      return false;
    }
    ++gFolderReads;
    SFolderListing listing;
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.changed = st.st_mtim;
    listing.readAt = ::time(nullptr);
    while (dirent* e = ::readdir(d)) listing.names.emplace(foldName(e->d_name), e->d_name);
    ::closedir(d);
    // Clearing is limited to the case where the key is absent, since replacing a stale listing
    // does not make the map grow. The clear invalidates iterators, so the next line must set it
    // afresh.
    if (it == gFolderListings.end() && gFolderListings.size() >= kMaxFolderListings) gFolderListings.clear();
    it = gFolderListings.insert_or_assign(key, std::move(listing)).first;
  }
  auto name = it->second.names.find(folded);
  if (name == it->second.names.end()) return false;
  found = name->second;
  return true;
}

}  // namespace

// Builds the path one component at a time. A component that exists as spelled is kept; otherwise
// its folder is searched without regard to case. With "data/maps" on disk, "Data\Maps\New.txt"
// becomes "data/maps/New.txt": the missing last part keeps the caller's spelling, which is the
// name a new file gets. Null gives an empty string.
std::string hostPath(const char* programPath) {
  if (!programPath) return std::string();
  std::string p(programPath);
  std::replace(p.begin(), p.end(), '\\', '/');
  // A drive prefix ("c:") has no meaning here: "c:/x" is "/x", "c:x" is "x".
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')))
    p.erase(0, 2);
  // Reached for an empty path and for a bare drive such as "c:". Returning here also keeps the
  // p[0] below within the string.
  if (p.empty()) return p;

  const bool absolute = p[0] == '/';
  const bool trailingSlash = p.size() > 1 && p.back() == '/';

  std::vector<std::string> parts;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    // Empty pieces are dropped, so repeated slashes collapse: "a//b" gives the parts "a" and "b".
    if (j > i) parts.emplace_back(p.substr(i, j - i));
    i = j + 1;
  }

  std::string out = absolute ? "/" : "";
  bool resolving = true;
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    std::string candidate = out + part;
    // The exact spelling is tried first, so when "Map" and "map" both exist the caller gets the
    // one asked for. "." and ".." are copied as they stand and left for the system to follow.
    if (resolving && part != "." && part != ".." && !existsExact(candidate)) {
      std::string found;
      std::string folder = out.empty() ? "." : out;
      if (findCaseBlind(folder, part, found)) {
        candidate = out + found;
      } else {
        resolving = false;  // nothing below a missing component can exist
      }
    }
    out = candidate;
    if (k + 1 < parts.size()) out += '/';
  }
  if (trailingSlash && !out.empty() && out.back() != '/') out += '/';
  if (out.empty()) out = absolute ? "/" : ".";
  return out;
}

// Counts folder reads, not look-ups: an exact hit or a listing that still holds leaves the number
// unchanged.
uint64_t folderReadCount() { return gFolderReads.load(); }

FILE* openFile(const char* programPath, const char* mode) {
  if (!programPath || !*programPath || !mode) return nullptr;
  const std::string host = hostPath(programPath);
  // Writing may create the file: its folder's listing is read again.
  const bool creates = std::strpbrk(mode, "wa") != nullptr;
  // The path is resolved before this call, so "w" on "SAVE.DAT" reopens and truncates an existing
  // "save.dat" instead of making a second file beside it. The listing is forgotten only
  // afterwards, once the new entry is there to be read.
  FILE* f = std::fopen(host.c_str(), mode);
  if (creates && f) forgetFolderOf(host);
  return f;
}

namespace {
void fillStat(const struct stat& st, const std::string& name, const std::string& host, FileStat& out) {
  out.size = st.st_size;
  out.mtime = st.st_mtime;
  out.atime = st.st_atime;
  out.isFolder = S_ISDIR(st.st_mode);
  // Asks whether this process may write, for its real user id, so ownership and a read-only mount
  // count as well as the mode bits.
  out.readOnly = ::access(host.c_str(), W_OK) != 0;
  out.hidden = !name.empty() && name[0] == '.';
}

std::string baseName(const std::string& path) {
  size_t s = path.find_last_of('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}
}  // namespace

bool statFile(const char* programPath, FileStat& out) {
  if (!programPath || !*programPath) return false;
  std::string host = hostPath(programPath);
  struct stat st;
  // stat follows symbolic links, so size, times and kind describe the target, while the hidden
  // flag comes from the name in the path.
  if (::stat(host.c_str(), &st) != 0) return false;
  fillStat(st, baseName(host), host, out);
  return true;
}

bool makeFolder(const char* programPath) {
  if (!programPath || !*programPath) return false;
  const std::string host = hostPath(programPath);
  // Makes one level only: a missing parent or an existing entry of that name makes this fail. The
  // process umask trims the 0777.
  const bool made = ::mkdir(host.c_str(), 0777) == 0;
  if (made) forgetFolderOf(host);
  return made;
}

bool removeFile(const char* programPath) {
  if (!programPath || !*programPath) return false;
  const std::string host = hostPath(programPath);
  const bool removed = ::unlink(host.c_str()) == 0;
  if (removed) forgetFolderOf(host);
  return removed;
}

bool renameFile(const char* fromProgramPath, const char* toProgramPath) {
  if (!fromProgramPath || !toProgramPath) return false;
  const std::string from = hostPath(fromProgramPath), to = hostPath(toProgramPath);
  // POSIX rename replaces an existing target file in one step. Both folders are forgotten below
  // because the entry leaves one and appears in the other.
  const bool renamed = ::rename(from.c_str(), to.c_str()) == 0;
  if (renamed) {
    forgetFolderOf(from);
    forgetFolderOf(to);
  }
  return renamed;
}

bool setFileTimes(const char* programPath, int64_t mtime, int64_t atime) {
  if (!programPath) return false;
  struct timespec ts[2];
  // utimensat wants the access time first and the modification time second, the reverse of this
  // function's parameters.
  ts[0].tv_sec = static_cast<time_t>(atime);
  ts[0].tv_nsec = 0;
  ts[1].tv_sec = static_cast<time_t>(mtime);
  ts[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, hostPath(programPath).c_str(), ts, 0) == 0;
}

// Resolves case through hostPath first, then prefixes the current folder if needed and folds the
// dots. "/a/./b/../c/" becomes "/a/c", without the trailing slash. Symbolic links are not
// resolved, so ".." after a link removes the link's name, not a level of its target.
bool absolutePath(const char* programPath, std::string& out) {
  if (!programPath || !*programPath) return false;
  std::string host = hostPath(programPath);
  if (host.empty()) return false;
  if (host[0] != '/') {
    std::string cwd = currentFolder();
    if (cwd.empty()) return false;
    host = cwd + (cwd.back() == '/' ? "" : "/") + host;
  }
  // Fold "." and ".." textually (the last components need not exist).
  std::vector<std::string> parts;
  // Starts after the leading '/', which the output puts back itself.
  size_t i = 1;
  while (i <= host.size()) {
    size_t j = host.find('/', i);
    if (j == std::string::npos) j = host.size();
    std::string part = host.substr(i, j - i);
    if (part == "..") {
      // A ".." above the root is dropped, so "/../x" gives "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  out = "/";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return true;
}

std::string currentFolder() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

bool setCurrentFolder(const char* programPath) {
  if (!programPath) return false;
  return ::chdir(hostPath(programPath).c_str()) == 0;
}

std::string executablePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  // readlink writes no terminator; the one byte held back in the size above leaves room for it.
  buf[n] = 0;
  return buf;
}

// '*' matches a run of characters, empty included, and '?' exactly one. On a mismatch only the
// latest star is widened by one character, so no recursion is needed. For "*bc" on "bbc", the star
// first takes nothing, 'c' fails against the second 'b', the star then takes one 'b' and the rest
// matches.
bool wildcardMatchName(const char* pattern, const char* name, bool ignoreCase) {
  auto fold = [ignoreCase](char c) {
    return ignoreCase && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  };
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && fold(*pattern) == fold(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // The name is used up, so what is left of the pattern after the trailing stars must be empty:
  // "ab*" matches "ab", "ab?" does not.
  return *pattern == 0;
}

// True means the folder could be opened, even when nothing matched; out is then empty. The
// wildcard applies to the last component alone, and the folder before it is resolved by hostPath.
bool listFolder(const char* programPattern, std::vector<FolderEntry>& out) {
  out.clear();
  if (!programPattern || !*programPattern) return false;
  std::string pat(programPattern);
  std::replace(pat.begin(), pat.end(), '\\', '/');
  size_t slash = pat.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : pat.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? pat : pat.substr(slash + 1);
  // "*.*" has to cover names without a dot too, which the matcher would refuse if the mask were
  // taken literally.
  if (mask.empty() || mask == "*.*") mask = "*";
  std::string hostFolder = hostPath(folder.c_str());
  DIR* d = ::opendir(hostFolder.empty() ? "." : hostFolder.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!wildcardMatchName(mask.c_str(), name.c_str(), true)) continue;
    std::string host = hostFolder + (hostFolder.back() == '/' ? "" : "/") + name;
    struct stat st;
    // An entry that vanished since it was read, or a link without a target, is left out and does
    // not fail the listing.
    if (::stat(host.c_str(), &st) != 0) continue;
    FolderEntry fe;
    fe.name = name;
    fillStat(st, name, host, fe.stat);
    out.push_back(std::move(fe));
  }
  ::closedir(d);
  // readdir gives no fixed order, so sorting makes the result repeatable. The comparison is by
  // bytes: "Zoo" comes before "apple".
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

// ---------------------------------------------------------------- clock

uint64_t counterNow() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Nanoseconds on the monotonic clock, which setting the system time does not move. Use it for
  // differences only, and keep the unit in step with counterFrequency.
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

uint64_t counterFrequency() { return 1000000000ull; }

// Wraps to 0 after 2^32 milliseconds, about 49.7 days. Compare times by unsigned subtraction: from
// 4294967290 to 4 is 10 ms.
uint32_t millisecondsNow() { return static_cast<uint32_t>(counterNow() / 1000000ull); }

void sleepMilliseconds(uint32_t ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = long(ms % 1000) * 1000000L;
  // A signal cuts the sleep short and nanosleep stores the remaining time in ts, so the loop
  // sleeps only the rest. 1500 ms starts as 1 s and 500000000 ns.
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void yieldThread() { ::sched_yield(); }

// ---------------------------------------------------------------- threads

namespace {

// Tags that let a void* handle tell its type. The tag must stay the first member of both boxes,
// because isMutex reads four bytes at the handle without knowing which box it has.
enum HandleKind : uint32_t { kThreadHandle = 0x54485244, kMutexHandle = 0x4D555458 };

struct ThreadBox {
  uint32_t kind = kThreadHandle;
  std::thread thread;
};

struct MutexBox {
  uint32_t kind = kMutexHandle;
  std::recursive_timed_mutex mutex;
};

}  // namespace

void* createThread(ThreadRoutine routine, void* parameter) {
  if (!routine) return nullptr;
  try {
    auto* box = new ThreadBox;
    // The new thread gets copies of the routine and its parameter and does not touch the box, so
    // closeThread may delete the box while the thread runs. Whatever parameter points to must
    // outlive its use there.
    box->thread = std::thread([routine, parameter] { routine(parameter); });
    return box;
  } catch (...) {
    return nullptr;
  }
}

bool setThreadPriority(void* thread, int /*level*/) {
  // Priorities are advisory on this system; the game's requests have no
  // visible effect, so they are accepted and ignored.
  return thread != nullptr;
}

void closeThread(void* thread) {
  auto* box = static_cast<ThreadBox*>(thread);
  if (!box || box->kind != kThreadHandle) return;
  // Destroying a joinable std::thread ends the whole program. Detaching first lets the thread run
  // on after its handle is closed; nothing here waits for it.
  if (box->thread.joinable()) box->thread.detach();
  box->kind = 0;
  delete box;
}

void* createMutex() {
  try {
    return new MutexBox;
  } catch (...) {
    return nullptr;
  }
}

bool lockMutex(void* mutex) {
  auto* box = static_cast<MutexBox*>(mutex);
  if (!box) return false;
  // The mutex is recursive: a thread may lock it again while holding it, and must unlock it once
  // for each lock, from that same thread.
  box->mutex.lock();
  return true;
}

bool lockMutexFor(void* mutex, uint32_t milliseconds) {
  auto* box = static_cast<MutexBox*>(mutex);
  if (!box) return false;
  // Zero milliseconds makes this a single try without waiting. False means the mutex was not
  // obtained, so the caller must not unlock it.
  return box->mutex.try_lock_for(std::chrono::milliseconds(milliseconds));
}

bool unlockMutex(void* mutex) {
  auto* box = static_cast<MutexBox*>(mutex);
  if (!box) return false;
  box->mutex.unlock();
  return true;
}

void closeMutex(void* mutex) {
  auto* box = static_cast<MutexBox*>(mutex);
  if (!box || box->kind != kMutexHandle) return;
  box->kind = 0;
  // No thread may hold the mutex or wait on it here; destroying a held standard mutex is
  // undefined.
  delete box;
}

bool isMutex(void* handle) {
  // The handle must be null or point to at least four readable bytes, such as one of the two
  // boxes.
  return handle && *static_cast<uint32_t*>(handle) == kMutexHandle;
}

// ---------------------------------------------------------------- libraries

void* loadLibrary(const char* absoluteHostPath) {
  // dlopen searches its library path for a name without a slash; insisting on an absolute path
  // rules that search out.
  if (!absoluteHostPath || absoluteHostPath[0] != '/') return nullptr;
  // RTLD_NOW binds functions at load, so a missing symbol fails here and not at the first call.
  // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded later.
  return ::dlopen(absoluteHostPath, RTLD_NOW | RTLD_LOCAL);
}

void* libraryFunction(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return ::dlsym(library, name);
}

void freeLibrary(void* library) {
  if (library) ::dlclose(library);
}

// ---------------------------------------------------------------- system

bool memoryStatus(MemoryStatus& out) {
  struct sysinfo si;
  if (::sysinfo(&si) != 0) return false;
  // sysinfo counts in blocks of mem_unit bytes. The counts are widened to 64 bits before the
  // multiplication, which could overflow a 32-bit long.
  uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  out.totalPhysical = uint64_t(si.totalram) * unit;
  // Free plus buffer memory only; sysinfo does not report the page cache, so the figure is below
  // what the system could free on demand.
  out.availablePhysical = uint64_t(si.freeram + si.bufferram) * unit;
  out.totalSwap = uint64_t(si.totalswap) * unit;
  out.availableSwap = uint64_t(si.freeswap) * unit;
  return true;
}

// Reports totals as at most three pseudo regions (used, mapped, free), not individual heap blocks.
// Zero totals are omitted, and false means there was nothing to report.
bool heapRegions(std::vector<HeapRegion>& out) {
  out.clear();
#ifdef DC_SANITIZER_HEAP
  // The sanitizer's allocator stands in for the C library's.
  const uint64_t used = __sanitizer_get_current_allocated_bytes();
  const uint64_t mapped = 0;
  const uint64_t unused = __sanitizer_get_free_bytes();
#else
  const struct mallinfo2 info = ::mallinfo2();
  const uint64_t used = info.uordblks;
  const uint64_t mapped = info.hblkhd;
  const uint64_t unused = info.fordblks;
#endif
  if (used) out.push_back({used, true});
  if (mapped) out.push_back({mapped, true});
  if (unused) out.push_back({unused, false});
  return !out.empty();
}

std::string userName() {
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[1024];
  // The name points into buf, so it must be copied into the returned string before buf goes away.
  // If there is no entry, or it does not fit, USER is the fallback.
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_name)
    return result->pw_name;
  const char* env = std::getenv("USER");
  return env ? env : "";
}

std::string computerName() {
  char buf[256] = {0};
  // The zeroed buffer and the byte held back guarantee a terminator even if a long name is cut
  // off.
  if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
  return buf;
}

// The pointer belongs to the process environment: do not free it, and copy the text if the
// variable may change later.
const char* environment(const char* name) { return name ? std::getenv(name) : nullptr; }

void debugOutput(const char* text) {
  if (!text) return;
  static std::mutex lock;
  // Keeps one text from mixing with another thread's and guards the two statics below.
  std::lock_guard<std::mutex> guard(lock);
  static FILE* log = nullptr;
  static bool opened = false;
  if (!opened) {
    // Set before the attempt, so a log that cannot be opened is tried once and later texts go to
    // stderr.
    opened = true;
    if (const char* name = std::getenv("DUNECREST_DEBUG_LOG"); name && *name)
      log = std::fopen(name, "a");
  }
  FILE* out = log ? log : stderr;
  std::fputs(text, out);
  // Flushed each time so that the last message survives a crash.
  std::fflush(out);
}

bool debuggerAttached() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, f)) {
    // Linux lists the tracing process here, 0 for none. Ten is the length of the label, and atoi
    // skips the tab after it.
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      traced = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(f);
  return traced;
}

// Without a debugger to catch it, SIGTRAP ends the process by default.
void debugBreak() { ::raise(SIGTRAP); }

CpuInfo cpuInfo() {
  CpuInfo info;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    // The vendor text is returned in the order b, d, c, which is why c is compared last.
    info.intel = b == 0x756E6547 && d == 0x49656E69 && c == 0x6C65746E;  // "GenuineIntel"
    // Leaf 0 leaves the highest supported leaf in a, so this check must come before a is
    // overwritten by leaf 1.
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
      // Takes the base four-bit fields only. A signature of 0x306A9 gives stepping 9, model 10 and
      // family 6; the extended model digit 3 is not added.
      info.stepping = int(a & 0xF);
      info.model = int((a >> 4) & 0xF);
      info.family = int((a >> 8) & 0xF);
      info.mmx = (d >> 23) & 1;
    }
  }
#endif
  return info;
}

// ---------------------------------------------------------------- process

namespace {

// Signal handlers may do very little, so these only set a flag, and the program picks it up later
// through the take functions.
std::atomic<bool> gCloseRequested{false};
std::atomic<bool> gRaiseRequested{false};
int gInstanceFd = -1;

void onTerminate(int) { gCloseRequested.store(true); }
void onRaise(int) { gRaiseRequested.store(true); }

// A folder that only this user can write: the one named by
// DUNECREST_LOCK_DIR or XDG_RUNTIME_DIR, else "dunecrest-<uid>" under
// TMPDIR (or /tmp), made with mode 0700. A shared folder is never used: a
// lock there could be planted by another user. Empty when there is none.
std::string lockFolder() {
  // A folder named by the environment is returned without a check. If it cannot be used, the open
  // in acquireInstanceLock fails and the program starts without a lock.
  if (const char* d = std::getenv("DUNECREST_LOCK_DIR"); d && *d) return d;
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) return d;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/dunecrest-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st;
  // mkdir accepts an entry that already existed, so its kind and owner are checked here. lstat
  // makes a symbolic link fail the folder test instead of being followed.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return "";
  // 077 covers the group and other bits: a folder left at 0755 is brought back to 0700, or refused
  // if that fails.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return "";
  return dir;
}

// True when the process is another copy of this program: the same user's
// process whose executable is the one running here.
bool isThisProgram(pid_t pid) {
  if (pid <= 0 || pid == ::getpid()) return false;
  struct stat st;
  const std::string proc = "/proc/" + std::to_string(pid);
  if (::stat(proc.c_str(), &st) != 0 || st.st_uid != ::getuid()) return false;
  char mine[PATH_MAX], theirs[PATH_MAX];
  ssize_t a = ::readlink("/proc/self/exe", mine, sizeof mine - 1);
  ssize_t b = ::readlink((proc + "/exe").c_str(), theirs, sizeof theirs - 1);
  if (a <= 0 || b <= 0) return false;
  // readlink gives lengths, not terminated strings, so the lengths are compared first and then
  // that many bytes.
  return a == b && std::memcmp(mine, theirs, size_t(a)) == 0;
}

}  // namespace

// exchange reads and clears in one step, so a request is reported once and one arriving just after
// is kept for the next call. Several signals before a call count as one.
bool takeCloseRequest() { return gCloseRequested.exchange(false); }
bool takeRaiseRequest() { return gRaiseRequested.exchange(false); }

// False means only that another copy holds the lock; every failure to set up a lock returns true.
bool acquireInstanceLock(const char* name) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  // Installed before the process id is written to the lock file, since another copy may signal as
  // soon as it can read that id, and SIGUSR1 ends a process that has no handler.
  sa.sa_handler = onRaise;
  ::sigaction(SIGUSR1, &sa, nullptr);

  const std::string folder = lockFolder();
  if (folder.empty()) return true;  // no safe place for a lock: do not stop the game for it
  std::string path = folder + "/" + (name ? name : "dunecrest") + "-" + std::to_string(::getuid()) + ".lock";
  // No O_TRUNC: the file may hold the running copy's id, which is cleared only once the lock is
  // ours. O_CLOEXEC keeps programs started by exec from inheriting the descriptor and with it the
  // lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;  // no lock can be made: do not stop the game for it
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);  // not a lock of ours
    return true;
  }
  // The lock, not the file's existence, marks a running copy. The system drops it when the process
  // ends, even by a crash, so a leftover file does not block the next start.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char buf[32] = {0};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    // Nothing is read if the other copy has the lock but has not yet written its id; this copy
    // then gives way without a signal.
    if (n > 0) {
      char* end = nullptr;
      long pid = std::strtol(buf, &end, 10);
      // Bring the running copy to the front; a stale or foreign id is left alone.
      if (end != buf && pid > 0 && pid <= INT_MAX && isThisProgram(pid_t(pid))) ::kill(pid_t(pid), SIGUSR1);
    }
    return false;
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  // Emptying first removes digits of a longer old id. A failed write is tolerated, because the
  // lock works without the id.
  if (::ftruncate(fd, 0) == 0) {
    ssize_t w = ::pwrite(fd, pid.data(), pid.size(), 0);
    (void)w;
  }
  gInstanceFd = fd;  // held until the process ends
  return true;
}

void installTerminationHandler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  // After this, SIGTERM and SIGINT no longer end the process by themselves; the program must poll
  // takeCloseRequest. Without SA_RESTART, blocking calls may return early with EINTR, which
  // sleepMilliseconds allows for.
  sa.sa_handler = onTerminate;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

void exitProcess(int code) {
  // _exit skips stdio flushing, atexit handlers and static destructors, so buffered output must be
  // written here and the window system stopped explicitly.
  std::fflush(nullptr);
  stopWindowSystem();
  ::_exit(code);
}

void abortProcess() {
  static const char text[] = "\nABNORMAL TERMINATION\n";
  // Uses write and _exit alone, with no stdio or allocation, so it works even when the heap is
  // damaged. Text still in stdio buffers is lost.
  ssize_t w = ::write(2, text, sizeof text - 1);
  (void)w;
  ::_exit(255);
}

}  // namespace plat
