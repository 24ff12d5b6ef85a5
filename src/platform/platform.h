// Every operating-system service the game uses, behind one header.
//
// Game code includes this and never SDL, POSIX or GL headers. The program
// speaks Windows-style paths (".\system\stone.ini"); every path argument here
// is such a program path and is turned into a host path by hostPath().
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- paths

// Host path of a program path: '\' becomes '/', and each component that does
// not exist under its exact name is matched without regard to case. A
// component that exists in no case is kept as written (so a file or folder
// about to be created keeps the name it was given), and so is the rest.
// The look-up reads a folder's names once and again only after the folder
// changed (through this layer, or as its last-change time shows).
std::string hostPath(const char* programPath);
// How many times the look-up has read a folder's names, since the start.
uint64_t folderReadCount();

// fopen() of a program path.
FILE* openFile(const char* programPath, const char* mode);

struct FileStat {
  int64_t size = 0;      // bytes
  int64_t mtime = 0;     // last write, seconds since 1970
  int64_t atime = 0;     // last access, seconds since 1970
  bool isFolder = false;
  bool readOnly = false;  // not writable by this process
  bool hidden = false;    // name starts with '.'
};
bool statFile(const char* programPath, FileStat& out);  // false when absent
bool makeFolder(const char* programPath);                // one level; true if created
bool removeFile(const char* programPath);
// Renames, replacing the destination atomically when it exists.
bool renameFile(const char* fromProgramPath, const char* toProgramPath);
bool setFileTimes(const char* programPath, int64_t mtime, int64_t atime);
// Absolute host path of a program path; false when it cannot be made.
bool absolutePath(const char* programPath, std::string& out);
std::string currentFolder();
bool setCurrentFolder(const char* programPath);
std::string executablePath();  // absolute host path of the running program

// Entries of the folder named by the pattern's folder part whose names match
// the pattern's last component ('*' and '?', without regard to case), sorted
// by name. "." and ".." are never listed.
struct FolderEntry {
  std::string name;
  FileStat stat;
};
bool listFolder(const char* programPattern, std::vector<FolderEntry>& out);

// '*' and '?' matching of a whole name.
bool wildcardMatchName(const char* pattern, const char* name, bool ignoreCase);

// ---------------------------------------------------------------- clock

uint64_t counterNow();        // monotonic high-resolution counter
uint64_t counterFrequency();  // counts per second
uint32_t millisecondsNow();   // monotonic milliseconds (wraps at 2^32)
void sleepMilliseconds(uint32_t ms);
void yieldThread();

// ---------------------------------------------------------------- threads

using ThreadRoutine = unsigned (*)(void* parameter);
void* createThread(ThreadRoutine routine, void* parameter);  // null on failure
bool setThreadPriority(void* thread, int level);              // 0 below normal .. 3 highest
void closeThread(void* thread);                               // detaches and frees the handle

// Recursive mutexes with timed waits.
void* createMutex();
bool lockMutex(void* mutex);
bool lockMutexFor(void* mutex, uint32_t milliseconds);
bool unlockMutex(void* mutex);
void closeMutex(void* mutex);
// True when the handle came from createMutex (closeSystemHandle needs to know).
bool isMutex(void* handle);

// ---------------------------------------------------------------- libraries

// Loads a shared library by absolute host path only; anything else is refused.
void* loadLibrary(const char* absoluteHostPath);
void* libraryFunction(void* library, const char* name);
void freeLibrary(void* library);

// ---------------------------------------------------------------- system

struct MemoryStatus {
  uint64_t totalPhysical = 0;
  uint64_t availablePhysical = 0;
  uint64_t totalSwap = 0;
  uint64_t availableSwap = 0;
};
bool memoryStatus(MemoryStatus& out);

// The C heap as the system allocator reports it. No allocator here lets a
// program walk its blocks one by one, so the report is in regions: the bytes
// in use in the heap arenas, the bytes in use in blocks mapped on their own,
// and the free bytes the arenas keep. The allocator checks its own lists as it
// works (a broken one ends the process). False when it reports nothing.
struct HeapRegion {
  uint64_t size = 0;
  bool used = false;
};
bool heapRegions(std::vector<HeapRegion>& out);

std::string userName();      // empty when unknown
std::string computerName();  // empty when unknown
const char* environment(const char* name);  // null when unset

// Debug output: standard error, or the file named by DUNECREST_DEBUG_LOG.
void debugOutput(const char* text);
bool debuggerAttached();
void debugBreak();

// Processor identification (family, model, stepping, vendor flag, MMX).
struct CpuInfo {
  int family = 6;
  int model = 0;
  int stepping = 0;
  bool intel = false;
  bool mmx = false;
};
CpuInfo cpuInfo();

// Single-instance lock keyed by name. The first holder keeps it until exit.
// When another process holds it, asks that process to come to the front and
// returns false.
bool acquireInstanceLock(const char* name);

// Called from SIGTERM and SIGINT: the next pump reports a close request.
void installTerminationHandler();

[[noreturn]] void exitProcess(int code);   // flushes stdio, then _exit
[[noreturn]] void abortProcess();          // "ABNORMAL TERMINATION", exit 255

// ---------------------------------------------------------------- sockets

// IPv4 sockets over handles (-1: none). Addresses are four bytes, first octet
// first, and a port in host order. Nothing here waits unless the socket was
// left blocking.
struct NetAddress {
  uint8_t bytes[4] = {0, 0, 0, 0};
  uint16_t port = 0;
};

enum : int { kSocketStream = 1, kSocketDatagram = 2 };
enum : int { kSocketReadable = 1, kSocketWritable = 2, kSocketError = 4 };

int openSocket(int kind);                               // a new handle, -1 on failure
bool closeSocket(int handle);
bool bindSocket(int handle, uint16_t port);             // on 0.0.0.0; port 0 lets the system choose
// 1 connected or under way (non-blocking), 0 failed.
int connectSocket(int handle, const NetAddress& to);
// Readiness right now (never waits): kSocketReadable | kSocketWritable, or
// kSocketError alone for a failed connection or a bad handle.
int socketReadiness(int handle);
// Bytes received; 0 when nothing waits (or the socket is not connected); -2
// when a stream ended or an empty datagram came; -1 on any other error. A
// datagram longer than size is cut. With from, the sender is stored when
// bytes arrived.
int receiveSocket(int handle, void* buffer, int size, NetAddress* from);
// Bytes sent (to the address, or on the connected stream), -1 on error.
// Never raises a signal for a closed peer.
int sendSocket(int handle, const void* data, int length, const NetAddress* to);
bool listenSocket(int handle, int backlog);
int acceptSocket(int handle, NetAddress* peer);         // the new handle, -1 on failure
bool socketLocalAddress(int handle, NetAddress& out);
bool setSocketNonBlocking(int handle, bool nonBlocking);
bool setSocketBroadcast(int handle, int value);
// The receive and send buffer sizes; false when they cannot be read.
bool socketBufferSizes(int handle, int* receiveSize, int* sendSize);
bool setSocketBufferSize(int handle, bool receiveBuffer, int size);
int lastSocketError();                                  // the last error code of this thread
bool localHostName(char* buffer, int size);

// A host as the system's resolver gives it.
constexpr int kAddressFamilyInet = 2;
struct HostAnswer {
  std::string name;                  // official (canonical) name
  std::vector<std::string> aliases;  // the resolver here gives none
  int addressType = kAddressFamilyInet;
  int addressLength = 4;
  std::vector<NetAddress> addresses;  // in the resolver's order (ports 0)
};
// Blocking IPv4 lookups; false when the name or address does not resolve.
bool resolveHostName(const char* name, HostAnswer& out);
bool resolveHostAddress(const NetAddress& address, HostAnswer& out);

// An identifier of the file system that holds the folder (a host path); 0
// when it cannot be read.
uint32_t fileSystemId(const char* hostFolder);

// ---------------------------------------------------------------- audio

// Wave-out and wave-in devices over SDL audio playback and capture, shaped
// the way the sound system's wave devices expect them: a device opens with an
// exact PCM format (8-bit unsigned or 16-bit signed, interleaved channels,
// frames per second) that nothing may change; buffers are prepared, queued in
// turn and marked done by the driver once played (wave-out) or filled
// (wave-in). No callback reaches the caller: it polls the done flags. A
// playing device with nothing queued plays silence; a capturing device with
// nothing queued drops what it hears. The audio service starts on first use
// with the driver SDL_AUDIODRIVER names.

enum : uint32_t {
  kWaveDone = 0x1,      // played or filled
  kWavePrepared = 0x2,  // prepared and not yet unprepared
  kWaveQueued = 0x10,   // in the device's queue
};

// One buffer as the driver sees it.
struct WaveHeader {
  uint8_t* data = nullptr;
  uint32_t length = 0;         // bytes to play, or room to fill
  uint32_t bytesRecorded = 0;  // wave-in: bytes filled so far
  uintptr_t user = 0;          // the caller's own value
  std::atomic<uint32_t> flags{0};
};

using WaveHandle = void*;

// The playback (capture false) or capture devices of the audio service; 0
// when no audio service runs.
int audioDeviceCount(bool capture);
// The name of a device; index -1 is the system's default device. False when
// the index names no device.
bool audioDeviceName(bool capture, int index, std::string& out);
// The capture formats a device declares, one bit per format in the order of
// the wave-in format table (bit 0 8-bit mono 11025 Hz ... bit 11 16-bit
// stereo 44100 Hz). Every format is declared (SDL converts), unless
// declareWaveInFormats has narrowed them (tests; 0 declares all again).
uint32_t waveInFormats(int device);
void declareWaveInFormats(uint32_t flags);
// Opens a device (-1 the default) with that exact format; null when the
// device or the format is refused. A playback device plays at once.
WaveHandle openWave(bool capture, int device, int bits, int channels, int rate);
bool prepareWave(WaveHandle wave, WaveHeader* header);
// False while the buffer is still queued.
bool unprepareWave(WaveHandle wave, WaveHeader* header);
// Queues a prepared buffer: wave-out plays it after the queued ones, wave-in
// fills it after them. Clears its done flag.
bool queueWave(WaveHandle wave, WaveHeader* header);
// Wave-in: starts capturing into the queued buffers.
bool startWave(WaveHandle wave);
// Stops at once: every queued buffer is marked done and leaves the queue
// (wave-in also stops capturing).
bool resetWave(WaveHandle wave);
// Closes the device; false while buffers are queued.
bool closeWave(WaveHandle wave);
// Stops the audio service when no device is open, so that the next use
// starts it again with the driver SDL_AUDIODRIVER then names (tests).
void stopAudioService();

// ---------------------------------------------------------------- CD audio

// Media-control calls for CD audio, shaped the way the CD player expects
// them. No CD drive exists here: opening the CD audio device fails with
// kMciNoDevice ("no CD audio device"), every other command finds no open
// device, and the system mixer has no CD line.
enum : uint32_t {
  kMciOk = 0,
  kMciInvalidDevice = 257,
  kMciNoDevice = 263,
};
enum : int {
  kMciTimeMilliseconds = 0,
  kMciTimeTmsf = 10,  // track, minutes, seconds, frames
  kMciStatusLength = 1,
  kMciStatusPosition = 2,
  kMciStatusMediaPresent = 5,
  kMciCdaStatusTypeTrack = 0x4001,
  kMciCdaTrackAudio = 1088,
};
// Opens the CD audio device, shareable; the device number goes to *device.
uint32_t mciOpenCdAudio(uint32_t* device);
uint32_t mciCloseAll();  // closes every media device of the program
uint32_t mciClose(uint32_t device);
uint32_t mciSetTimeFormat(uint32_t device, int format);
// A status item (of a track, where the item concerns one) into *value.
uint32_t mciStatus(uint32_t device, int item, int track, uint32_t* value);
// Plays from/to (the ends of the disc when not given); with notify, a
// kMsgMediaNotify message goes to the window when the play ends.
uint32_t mciPlay(uint32_t device, const uint32_t* from, const uint32_t* to, bool notify, void* window);
uint32_t mciPause(uint32_t device);
uint32_t mciStop(uint32_t device);
// The text of an error code.
void mciErrorText(uint32_t error, char* out, size_t size);
// Sets the volume (0..65535, every channel alike) of the system mixer's CD
// line: 0 done, 1 no mixer, 2 no CD line, 3 no volume control, 4 refused.
int setCdLineVolume(uint32_t value);

// ---------------------------------------------------------------- window

// Windows-style message numbers that the window procedure understands.
enum : uint32_t {
  kMsgDestroy = 0x0002,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgActivateApp = 0x001C,
  kMsgSetCursor = 0x0020,
  kMsgDisplayChange = 0x007E,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,
  kMsgSysKeyDown = 0x0104,
  kMsgSysKeyUp = 0x0105,
  kMsgSysCommand = 0x0112,
  kMsgMouseMove = 0x0200,
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgMButtonDown = 0x0207,
  kMsgMButtonUp = 0x0208,
  kMsgQueryNewPalette = 0x030F,
  kMsgPaletteChanged = 0x0311,
  kMsgMediaNotify = 0x03B9,
};

using WindowHandle = void*;
using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t first,
                                     intptr_t second);

struct Message {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  uintptr_t first = 0;
  intptr_t second = 0;
};

// Starts the window system (SDL video, or its offscreen or dummy driver when
// no display exists). False when none can be started.
bool startWindowSystem();
void stopWindowSystem();
bool hasRealDisplay();  // false under the offscreen and dummy drivers

// Creates the one main window with the given caption; null on failure.
WindowHandle createWindow(const char* caption, WindowProcedure procedure);
void destroyWindow(WindowHandle window);  // delivers kMsgDestroy first
void raiseWindow(WindowHandle window);
void setWindowSize(WindowHandle window, int width, int height, bool fullscreen);
void* sdlWindow(WindowHandle window);     // for the screen and GL parts of this layer
// Shows a black frame in the window (used before the screen module draws).
void presentBlankFrame(WindowHandle window);

// Message queue: translates pending system events into messages. peekMessage
// removes and returns the next one; false when the queue is empty.
bool peekMessage(Message& out);
void postMessage(WindowHandle window, uint32_t message, uintptr_t first, intptr_t second);
void postQuitMessage(int code);
// Calls the window's procedure (or the default one for other windows).
intptr_t dispatchMessage(const Message& msg);
// What the system does with a message the procedure did not consume.
intptr_t defaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t first,
                                intptr_t second);

// Display name of a key whose set-1 scan code (bit 8 = extended) is given; empty when unknown.
std::string keyName(int scanCode);
// System toggle state of Caps Lock / Num Lock.
bool capsLockOn();
bool numLockOn();

// ---------------------------------------------------------------- dialogs, cursor, clipboard

enum : int { kBoxOk = 0, kBoxOkCancel = 1 };
enum : int { kIconNone = 0, kIconWarning = 0x30, kIconError = 0x10, kIconInfo = 0x40 };
enum : int { kAnswerOk = 1, kAnswerCancel = 2 };
// A modal message box; with no display (or DUNECREST_MESSAGES=stderr) the
// text goes to standard error and the first button is the answer.
int messageBox(const char* text, const char* title, int buttons, int icon);

void showCursor(bool show);
void setCursorPosition(int x, int y);  // in window pixels
bool getClipboardText(std::string& out);
bool setClipboardText(const char* text);

}  // namespace plat
